// libFuzzer target over the whole reader of the native format: the input
// is written to a file, opened as the editor opens a document and read
// token by token to the end, then the document information, the front
// matter and the environment definitions are fetched and the file closed.
// Every token must carry a paragraph header or an end or error code, and
// the reader must come to an end.
// Seeds: the files of testdata/latex (LW_FUZZ_SEEDS).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ByteBuffer.h"
#include "EnvironmentStack.h"
#include "FileSpec.h"
#include "FilterFile.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "NativeReader.h"
#include "TextString.h"

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_reader: %s\n", what);
        std::abort();
    }
}

const std::string& InputPath()
{
    static const std::string path = "/tmp/lw_fuzz_reader_" + std::to_string(getpid()) + ".tex";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 200000) return 0;
    {
        std::FILE* file = std::fopen(InputPath().c_str(), "wb");
        if (file == nullptr) return 0;
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    const FileSpec document(TextString(InputPath().c_str()));
    const FileSpec settings(TextString("/tmp/latex.dat"));
    FilterOptions options;
    ByteBuffer hostBuffer;
    if (OpenFilterFile(document, settings, kFilterRead, TextString(), TextString(), &options, &hostBuffer, TextString()) > 0) {
        // A reader that never ends would hand out far more tokens than the
        // input has bytes.
        const std::size_t limit = size + 16;
        std::size_t count = 0;
        for (;; ++count) {
            Check(count <= limit, "the reader does not come to an end");
            TokenRecord* token = NextReaderToken();
            Check(token != nullptr && token->text != nullptr, "no token record");
            if (token->code == kTokenEnd || token->code >= kTokenUnreadable) break;
            if (token->code == kTokenEmpty) continue;
            const std::uint32_t length = token->text->GetLength();
            Check(length >= 4 && length <= kTokenBufferSize, "token length");
            const char* text = token->text->GetData();
            Check(text[0] >= '0' && text[0] <= '9' && text[3] == '<', "token without its header");
        }
        FilterInfo* info = nullptr;
        HandOutDocInfo(&info);
        for (TextNode* node = HandOutFrontMatter(); node != nullptr; node = node->next) { Check(node->code >= 100, "front-matter code"); }
        char name[1000];
        char text[1000];
        int kind = 0;
        std::intptr_t cursor = 0;
        for (int n = 0; n < 100000 && (cursor = NextEnvironmentDefinition(cursor, name, text, 1000, &kind)) != 0; ++n) {}
    }
    int value = 0;
    CloseFilterFile(kFilterRead, &value);
    return 0;
}
