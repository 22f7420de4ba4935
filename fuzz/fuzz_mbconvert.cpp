// libFuzzer target over mbconvert's scanner: the input is converted as a
// file, under a code page chosen by its first byte. Every conversion of a
// readable file must succeed and begin with the header; with the invalid
// code page and escapes kept the rest must be the input, but for the
// blanks written after control sequences that an escape follows.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MultibyteConverter.h"

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_mbconvert: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 100000) return 0;
    static const std::string base = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/lw_fuzz_mbconvert_" +
                                    std::to_string(getpid());
    static const std::string input = base + ".tex";
    static const std::string output = base + "-out.tex";
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::ofstream(input, std::ios::binary | std::ios::trunc) << text;

    static const char* const kCodePages[] = {"64999", "1252", "1253", "932", "936", "950", "65001"};
    const unsigned mode = data[0];
    const char* codePage = kCodePages[mode % 7];
    std::vector<std::string> arguments = {"-cp", codePage, "-ivcpb", "1", "-i", input, "-o", output};
    if (mode & 0x08) arguments.insert(arguments.end(), {"-upl", std::to_string((mode >> 4) % 5)});
    if (mode & 0x80) arguments.push_back("-ubf");
    const int result = mbconvert::Run(arguments, stdout, nullptr);
    Check(result == 1, "a readable file was not converted");

    std::ifstream in(output, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string written = s.str();
    const std::string header = mbconvert::HeaderLine(mode % 7 == 0 ? -1 : std::atoi(codePage));
    Check(written.compare(0, header.size(), header) == 0, "the header is missing");
    const bool escapesKept = !(mode & 0x08) || (mode >> 4) % 5 <= 1;
    if (mode % 7 == 0 && escapesKept && text.compare(0, header.size() - 1, header, 0, header.size() - 1) != 0) {
        auto withoutBlanks = [](std::string t) {
            t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
            return t;
        };
        Check(withoutBlanks(written.substr(header.size())) == withoutBlanks(text), "the invalid code page changed the text");
    }
    return 0;
}
