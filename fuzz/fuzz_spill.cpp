// libFuzzer target over the record store's spill-file reader: the input is
// opened as the file of a database, and every record of every table is then
// walked in key order. A damaged file must be refused or read whole, never
// crash or yield records out of order.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "store/PagedStore.h"

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_spill: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 200000) return 0;
    static const std::string path = "/tmp/lw_fuzz_spill_" + std::to_string(getpid()) + ".db";
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) return 0;
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    PagedStore store;
    store.OpenDatabase(path.c_str(), 0, 0, 1);  // handle 1 is answered even without a file
    const int db = store.OpenDatabase(path.c_str(), 0, 0, 1);
    if (db != 0) {
        std::vector<char> buffer(1 << 16);
        for (int table = 0; table < 250; ++table) {
            char key[1024] = {};
            std::uint32_t value = 0;
            std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
            std::string previous;
            bool first = true;
            int ok = store.Execute(PagedStore::kFirst, db, table, key, &value, buffer.data(), &length);
            while (ok == 1) {
                const std::string current(key);
                Check(first || previous < current, "records out of key order");
                first = false;
                previous = current;
                length = static_cast<std::uint32_t>(buffer.size());
                ok = store.Execute(PagedStore::kNext, db, table, key, &value, buffer.data(), &length);
            }
        }
        store.CloseDatabase(db);  // deletes the file
    }
    std::remove(path.c_str());
    return 0;
}
