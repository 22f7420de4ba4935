// libFuzzer target over the whole unwrap of a wrapped document: the input is
// unwrapped into a fresh folder of its own. Nothing may be written outside
// the document, macro and style folders, and no temporary file may remain.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BatchOptions.h"
#include "Services.h"
#include "Transfer.h"
#include "WrapArchive.h"

namespace fs = std::filesystem;

namespace {

// Aborting is what makes libFuzzer save the input as a failure; the message and path go to stderr
// first.
void Check(bool condition, const char* what, const std::string& path = "")
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_unwrap: %s %s\n", what, path.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 200000) return 0;
    // Worked out once per process. The process id in the name keeps parallel fuzzers from deleting
    // each other's folders.
    static const fs::path root = fs::path(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") /
                                 ("lw_fuzz_unwrap_" + std::to_string(getpid()));
    steward::SetQuietMode(true);
    steward::Options().quiet = true;
    // The checks below look at the folder's whole content, so anything left by the previous input
    // would be blamed on this one.
    fs::remove_all(root);
    fs::create_directories(root);
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // unwrap opens the file.
    std::ofstream(root / "in.rap", std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    UnwrapOperation unwrap;
    unwrap.archive = FileSpec(TextString((root / "in.rap").string().c_str()));
    unwrap.documentFolder = FileSpec(TextString((root / "out/").string().c_str()));
    unwrap.macroFolder = FileSpec(TextString((root / "macros/").string().c_str()));
    unwrap.styleFolder = FileSpec(TextString((root / "styles/").string().c_str()));
    // An input whose list is refused skips planning and writing, but still goes through the close
    // and both checks.
    if (unwrap.ReadFileList()) {
        unwrap.PlanTargets();
        unwrap.Run();
    }
    CloseWrapArchive();
    // Looks at direct children of the root only: the input itself and the three target folders may
    // stand there.
    for (const auto& entry : fs::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        Check(name == "in.rap" || name == "out" || name == "macros" || name == "styles", "written outside:", entry.path().string());
    }
    // Walks every level, since a leftover may lie deep in a target folder; a tilde anywhere in a
    // name counts as temporary.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        Check(name.find("~") == std::string::npos, "a temporary file remains:", entry.path().string());
    }
    return 0;
}
