// libFuzzer target over the wrapped-document reader: the input is opened as
// a wrapped document, listed, and every entry is read and decoded. Listed
// names must stay below the archive root, and no entry may give more bytes
// than the file holds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "WrapArchive.h"

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_wraparchive: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 200000) return 0;
    static const std::string path = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/lw_fuzz_wrap_" +
                                    std::to_string(getpid()) + ".rap";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const FileSpec spec{TextString(path.c_str())};
    if (!OpenWrappedDocument(spec)) {
        Check(OpenArchive() == nullptr, "a refused archive stays open");
        return 0;
    }
    WrapArchive* archive = OpenArchive();
    FileSpec name;
    int kind = 0, entrySize = 0;
    lwp::SYSTEMTIME date{};
    TextString note;
    archive->RewindList();
    while (archive->NextListedFile(name, kind, entrySize, date, note)) {
        Check(IsSafeEntryName(name.GetText()), "an unsafe name is listed");
        Check(kind >= 0 && kind <= 7, "kind out of range");
    }
    int entries = 0;
    while (archive->FindNextEntry(name) && entries++ < 1000) {
        Check(archive->FindListedFile(name, kind, entrySize, date, note), "an entry found is not listed");
        BufferedLineReader reader;
        if (!reader.Open(name, &spec)) continue;
        std::string text;
        TextString line;
        while (reader.ReadLine(line) > 0) {
            text += line.str();
            Check(text.size() <= size, "an entry longer than the file");
        }
        reader.Close();
        std::string bytes;
        SixBitDecoder().Add(text.data(), text.size(), bytes);
        Check(bytes.size() <= text.size(), "decoded more than read");
    }
    CloseWrapArchive();
    return 0;
}
