// libFuzzer target over the registry's own hive reader and the registry
// tools' registry-file reader: the input is taken once as a hive file (every
// key and value it yields is enumerated and read), and once as a registry
// file that is checked and then loaded into scratch hives. Neither may
// crash, read out of bounds or leave a hive file that is not whole.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LumenReg.h"
#include "platform/registry/Registry.h"

namespace {

const std::string& Folder()
{
    static const std::string folder = [] {
        const char* shm = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(shm) + "/lw_fuzz_regfile_" + std::to_string(getpid());
    }();
    return folder;
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

// Reads every key and value below key, as far as depth allows.
void Walk(lwp::HKEY key, int depth)
{
    char name[512];
    std::vector<std::uint8_t> data(4096);
    for (std::uint32_t i = 0;; ++i) {
        std::uint32_t nameLength = sizeof name;
        std::uint32_t type = 0;
        std::uint32_t size = static_cast<std::uint32_t>(data.size());
        const lwp::ErrorCode e = lwp::RegEnumValue(key, i, name, &nameLength, &type, data.data(), &size);
        if (e == lwp::ERROR_NO_MORE_ITEMS) break;
        if (e == lwp::ERROR_MORE_DATA && size > data.size()) data.resize(size);
    }
    if (depth == 0) return;
    for (std::uint32_t i = 0;; ++i) {
        std::uint32_t nameLength = sizeof name;
        if (lwp::RegEnumKeyEx(key, i, name, &nameLength) != lwp::ERROR_SUCCESS) break;
        lwp::HKEY sub = nullptr;
        if (lwp::RegOpenKeyEx(key, name, 0, lwp::KEY_READ, &sub) == lwp::ERROR_SUCCESS) {
            Walk(sub, depth - 1);
            lwp::RegCloseKey(sub);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 100000) return 0;
    static const bool made = [] {
        std::system(("mkdir -p " + Folder()).c_str());
        return true;
    }();
    (void)made;
    const std::string user = Folder() + "/user.reg";
    const std::string machine = Folder() + "/machine.reg";
    const std::string input = Folder() + "/input.reg";

    // As a hive file.
    WriteFile(user, data, size);
    lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), user.c_str());
    Walk(lwp::RegRootCurrentUser(), 16);

    // As a registry file, loaded into empty hives.
    std::remove(user.c_str());
    std::remove(machine.c_str());
    lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), user.c_str());
    lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), machine.c_str());
    WriteFile(input, data, size);
    LWXCheckRegFile(input.c_str());
    LWXSetDefaultRegistryFilter();
    LWXLoadRegFile(input.c_str());
    LWXSetRegistryFilter(nullptr);
    // What was loaded must read back from a fresh start of the hive.
    lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), user.c_str());
    Walk(lwp::RegRootCurrentUser(), 16);
    return 0;
}
