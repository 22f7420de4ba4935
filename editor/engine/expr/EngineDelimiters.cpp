/*
 * Turns ASCII and Unicode fence characters into one set of private codes and writes those codes as
 * sized TeX. PutSized recognises private codes only, so a raw character goes through Normalise
 * first: a plain '(' would come out as the empty delimiter.
 */
#include "EngineDelimiters.h"

#include "ExprHelpers.h"

namespace engine_delim {

// Only '{' looks at closing. Unlisted codes, private ones among them, pass unchanged, so
// normalising twice gives the same result.
char16_t Normalise(char16_t code, bool closing)
{
    switch (code) {
    case u'(': return kParen;
    case u')': return kCloseParen;
    case u'[': return kBracket;
    case u']': return kCloseBracket;
    case u'{': return closing ? kCloseBrace : kBrace;
    case u'}': return kCloseBrace;
    case u'|': return kBar;
    case 0x2016: return kDoubleBar;
    case 0x230A: return kFloor;
    case 0x230B: return kCloseFloor;
    case 0x2308: return kCeiling;
    case 0x2309: return kCloseCeiling;
    case 0x2329: return kAngle;
    case 0x232A: return kCloseAngle;
    case u'.': return kNone;
    default: return code;
    }
}

bool IsBar(char16_t code) { return code == kBar || code == kDoubleBar; }

// kNone reaches the default and becomes '.', TeX's invisible delimiter, which keeps \left and
// \right paired.
void PutSized(ByteBuffer& out, bool opening, char16_t code)
{
    const char* tex = nullptr;
    switch (code) {
    case kParen: tex = "("; break;
    case kCloseParen: tex = ")"; break;
    case kBracket: tex = "["; break;
    case kCloseBracket: tex = "]"; break;
    case kBrace: tex = "\\{"; break;
    case kCloseBrace: tex = "\\}"; break;
    case kAngle: tex = "\\langle"; break;
    case kCloseAngle: tex = "\\rangle"; break;
    case kFloor: tex = "\\lfloor"; break;
    case kCloseFloor: tex = "\\rfloor"; break;
    case kCeiling: tex = "\\lceil"; break;
    case kCloseCeiling: tex = "\\rceil"; break;
    case kBar: tex = "|"; break;
    case kDoubleBar: tex = "\\Vert"; break;
    case 0xE088: tex = "/"; break;
    case 0xE089: tex = "\\backslash"; break;
    default: tex = "."; break;
    }
    expr_text::Put(out, opening ? "\\left" : "\\right");
    expr_text::Put(out, tex);
    expr_text::Put(out, " ");
}

}  // namespace engine_delim
