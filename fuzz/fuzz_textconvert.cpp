// Markup to readable text on any input: every text kind and objects mode,
// as a paragraph and as an argument. Nothing may read outside the input or
// loop; the converter never fails.
#include <cstddef>
#include <cstdint>
#include <string>

#include "LatexTextConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string markup(reinterpret_cast<const char*>(data), size);
    lw::typeset::LatexTextConverter converter(1252);
    ByteBuffer wide;
    converter.ConvertToUnicode(markup.c_str(), 0, wide);
    ByteBuffer bytes;
    converter.ConvertToCodePage(markup.c_str(), 1, bytes);
    TextString argument;
    converter.ConvertArgument(markup.c_str(), argument, 256);
    return 0;
}
