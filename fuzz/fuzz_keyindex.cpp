// libFuzzer target over the index file reader: the input is opened as an
// index file by a reading client, every table is walked forwards and
// backwards and searched, and then a writing client stores and deletes
// records in it. A damaged file must be refused or answered with failures
// (or with what its pages hold), never crash, hang or overrun a buffer.
//
// With KEYINDEX_FUZZ_SEEDS naming a folder, the target first writes a few
// index files made by the library there, as a starting corpus.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KeyIndex.h"

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_keyindex: %s\n", what);
        std::abort();
    }
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

int InsertText(int h, int table, const char* key, int position, const char* data, unsigned length, bool counted)
{
    unsigned char k[256] = {};
    if (counted) {
        k[0] = static_cast<unsigned char>(std::strlen(key));
        std::memcpy(k + 1, key, k[0]);
    } else {
        std::strcpy(reinterpret_cast<char*>(k), key);
    }
    return KeyIndexFunc(1, h, table, k, &position, reinterpret_cast<unsigned char*>(const_cast<char*>(data)), &length);
}

// Walks a table with ops 3 and 5, then 6 and 4. The keys come back in
// the order the pages hold them: a damaged page may hold them in any order.
void Walk(int h, int table, bool counted)
{
    static unsigned char record[30000];
    unsigned char key[256] = {};
    int position = 0;
    unsigned length = sizeof record;
    int ok = KeyIndexFunc(3, h, table, key, &position, record, &length);
    for (int i = 0; ok && i < 300; ++i) {
        Check(length <= sizeof record, "record length beyond the buffer");
        Check(counted || std::memchr(key, 0, 240) != nullptr, "key without its end");
        length = sizeof record;
        ok = KeyIndexFunc(5, h, table, key, &position, record, &length);
    }
    length = 0;
    ok = KeyIndexFunc(6, h, table, key, &position, record, &length);
    for (int i = 0; ok && i < 100; ++i) {
        length = 0xFFFFFFFFu;
        ok = KeyIndexFunc(4, h, table, key, &position, record, &length);
    }
}

void Exercise(const std::string& path, int access, bool counted)
{
    const int h = libNewClient(path.c_str(), counted ? 7 : 0, 1, access);
    if (h == 0) return;
    for (int table = 1; table <= 20; ++table) Walk(h, table, counted);
    static unsigned char record[30000];
    const char* keys[] = {"a", "k1", "zz", "mmmmmmmm"};
    for (const char* k : keys) {
        unsigned char key[256] = {};
        if (counted) {
            key[0] = static_cast<unsigned char>(std::strlen(k));
            std::memcpy(key + 1, k, key[0]);
        } else {
            std::strcpy(reinterpret_cast<char*>(key), k);
        }
        int position = 0;
        unsigned length = sizeof record;
        KeyIndexFunc(8, h, 1, key, &position, record, &length);
    }
    if (access == 2) {
        char key[32];
        static const char data[600] = {'d'};
        for (int i = 0; i < 40; ++i) {
            std::snprintf(key, sizeof key, "n%03d", (i * 37) % 40);
            InsertText(h, 1 + i % 3, key, i, data, static_cast<unsigned>(i * 15 % 600), counted);
        }
        for (int i = 0; i < 40; i += 3) {
            std::snprintf(key, sizeof key, "n%03d", (i * 37) % 40);
            unsigned char k[64] = {};
            if (counted) {
                k[0] = static_cast<unsigned char>(std::strlen(key));
                std::memcpy(k + 1, key, k[0]);
            } else {
                std::strcpy(reinterpret_cast<char*>(k), key);
            }
            int position = i;
            unsigned length = 0;
            KeyIndexFunc(9, h, 1 + i % 3, k, &position, nullptr, &length);
        }
        Walk(h, 1, counted);
        libClose(h);
        Walk(h, 2, counted);
    }
    libFreeClient(h);
}

void WriteSeeds(const char* folder)
{
    for (int kind = 0; kind < 3; ++kind) {
        const std::string path = std::string(folder) + "/seed" + std::to_string(kind) + ".kix";
        unlink(path.c_str());
        const bool counted = kind == 2;
        const int h = libNewClient(path.c_str(), counted ? 7 : 0, 1, 2);
        if (h == 0) continue;
        static char data[2000];
        std::memset(data, 'x', sizeof data);
        const int records = kind == 0 ? 5 : 300;
        for (int i = 0; i < records; ++i) {
            char key[32];
            std::snprintf(key, sizeof key, "k%d", (i * 7919) % records);
            InsertText(h, 1 + i % 2, key, i, data, static_cast<unsigned>(kind == 1 && i % 50 == 0 ? 1500 : i % 40), counted);
        }
        libFreeClient(h);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("KEYINDEX_FUZZ_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 400000) return 0;
    // In memory where possible: the writing client flushes.
    static const std::string path = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/lw_fuzz_keyindex_" +
                                    std::to_string(getpid()) + ".kix";
    const bool counted = size > 173 && data[173] == 2;
    WriteFile(path, data, size);
    Exercise(path, 1, counted);
    WriteFile(path, data, size);
    Exercise(path, 2, counted);
    unlink(path.c_str());
    return 0;
}
