// The library's three entry points, found by name by the RTF export filter.
#include "EqBridge.h"

#include "TexToMtef.h"

#include <cstring>
#include <string>

namespace {

// Hexadecimal data goes out in pieces of this many digits.
constexpr std::size_t kPieceDigits = 512;

int Convert(char* tex, EqBridgeOutput output, const EqBridgeArguments* /*arguments*/)
{
    if (!tex || !output) return -1;
    const eqbridge::Conversion c = eqbridge::ConvertTex(std::string_view(tex, std::strlen(tex)));
    if (!c.ok) {
        output(kEqBridgeRefusedCode, ("not converted: " + c.reason).c_str());
        return 1;
    }
    const std::string hex = eqbridge::ToHex(c.data);
    for (std::size_t at = 0; at < hex.size(); at += kPieceDigits) output(kEqBridgeDataCode, hex.substr(at, kPieceDigits).c_str());
    return 0;
}

}  // namespace

extern "C" {

// Nothing to prepare: the conversion needs no files or settings. The
// arguments are checked so that a caller of another interface fails here.
__attribute__((visibility("default"))) int Initialize(const char* folder, const char* prefix, int /*reserved*/, const char* /*text*/,
                                                      int /*kind*/, const EqBridgeArguments* /*arguments*/)
{
    return folder && prefix ? 0 : -1;
}

__attribute__((visibility("default"))) int ConvertInline(char* tex, EqBridgeOutput output, const EqBridgeArguments* arguments)
{
    return Convert(tex, output, arguments);
}

__attribute__((visibility("default"))) int ConvertDisplay(char* tex, EqBridgeOutput output, const EqBridgeArguments* arguments)
{
    return Convert(tex, output, arguments);
}

}  // extern "C"
