// libFuzzer target over the frame text scanner: the walk the graphics
// table makes over document text (each frame, its eighth argument, its
// property block or its older file command). The scanner must stay inside
// the text and move forward on every frame.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ByteBuffer.h"
#include "FrameTextScanner.h"

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_frametext: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 100000) return 0;
    // An exact copy, so that the sanitizer sees a read past the end.
    std::vector<char> copy(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    const char* begin = copy.data();
    const char* end = begin + size;
    for (unsigned codePage : {1252u, 932u}) {
        FrameTextScanner scanner(begin, end, codePage);
        int frames = 0;
        while (scanner.FindCommand(FrameTextScanner::kFrameWords) && frames++ < 10000) {
            const char* before = scanner.position;
            Check(scanner.position >= begin && scanner.position <= end, "position outside the text");
            const int kind = scanner.FindGraphicCommand();
            if (kind == 1) {
                ByteBuffer block;
                const bool read = scanner.ReadBlock(block);
                Check(read || block.IsEmpty(), "an unclosed block appended text");
                Check(block.GetLength() <= size, "a block longer than the text");
            } else if (kind > 1) {
                const char* name = nullptr;
                const char* command = nullptr;
                int length = 0;
                if (scanner.FindFileName(name, length, command))
                    Check(name >= begin && name + length <= end && command >= begin && command < end, "a file name outside the text");
            }
            Check(scanner.position >= before && scanner.position <= end, "the scanner went back");
        }
    }
    return 0;
}
