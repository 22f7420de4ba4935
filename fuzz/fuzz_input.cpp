// An input filter's reader on any file: the whole file read paragraph by
// paragraph through the token frame, as the filter library does. Built
// once per reader (LW_FUZZ_READER: 0 plain text, 1 calcfx, 2 calcgraph,
// 3 calcrpn, 4 qv7import). For the readers with a character map, input that begins
// with byte 1 carries a map file up to the first zero byte.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FxReader.h"
#include "GraphReader.h"
#include "InputShell.h"
#include "Qv7Reader.h"
#include "RpnReader.h"
#include "TextReader.h"

namespace {

std::string TempPath(const char* name) { return "/tmp/lw_fuzz_input_" + std::to_string(::getpid()) + "_" + name; }

void WriteFile(const std::string& path, const char* bytes, std::size_t size)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes, 1, size, f);
        std::fclose(f);
    }
}

void CheckToken(const TokenRecord* record)
{
    if (record->code == kTokenEnd) return;
    const ByteBuffer& text = *record->text;
    if (text.GetLength() > kTokenBufferSize || std::memcmp(text.GetData(), lwinput::kParagraphHeader, lwinput::kHeaderLength) != 0)
        std::abort();
}

template <typename Reader, typename OpenFn> void Drain(OpenFn open)
{
    Reader reader;
    if (!open(reader)) return;
    lwinput::TokenFrame frame;
    for (int guard = 0; guard < 1000000; ++guard) {
        TokenRecord* record = frame.Next(&reader);
        CheckToken(record);
        if (record->code == kTokenEnd) return;
    }
    std::abort();  // a reader that never reaches the end
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::string file = TempPath("in.txt");
    const std::string map = TempPath("map.dat");
    std::remove(map.c_str());
    if (size > 0 && bytes[0] == 1) {
        const void* zero = std::memchr(bytes, 0, size);
        const std::size_t mapSize = zero ? static_cast<const char*>(zero) - bytes : size;
        WriteFile(map, bytes + 1, mapSize > 0 ? mapSize - 1 : 0);
        const std::size_t skip = zero ? mapSize + 1 : size;
        bytes += skip;
        size -= skip;
    }
    WriteFile(file, bytes, size);
    const FileSpec path{TextString(file.c_str())};
    const FileSpec settings{TextString(map.c_str())};
#if LW_FUZZ_READER == 0
    Drain<lwinput::TextReader>([&](lwinput::TextReader& r) { return r.Open(path, settings); });
#elif LW_FUZZ_READER == 1
    Drain<lwinput::FxReader>([&](lwinput::FxReader& r) { return r.Open(path, settings); });
#elif LW_FUZZ_READER == 2
    lwinput::GraphReader reader;
    if (reader.Open(path)) {
        lwinput::TokenFrame frame;
        CheckToken(reader.ReadAll(frame));
        if (reader.ReadAll(frame)->code != kTokenEnd) std::abort();
    }
#elif LW_FUZZ_READER == 3
    Drain<lwinput::RpnReader>([&](lwinput::RpnReader& r) { return r.Open(path); });
#else
    // The source must load qv7totex to be read at all.
    WriteFile(file, "\\input qv7totex\n", 16);
    if (FILE* f = std::fopen(file.c_str(), "ab")) {
        std::fwrite(bytes, 1, size, f);
        std::fclose(f);
    }
    lwinput::Qv7Reader reader;
    if (reader.Open(path)) {
        lwinput::TokenFrame frame;
        for (int guard = 0;; ++guard) {
            TokenRecord* record = reader.NextToken(frame);
            CheckToken(record);
            if (record->code == kTokenEnd) break;
            if (guard > 1000000) std::abort();
        }
    }
#endif
    return 0;
}
