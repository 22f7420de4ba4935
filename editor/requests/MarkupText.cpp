/*
 * Translates between the editor's characters and TeX markup, and turns typed characters or TeX
 * names into insert requests. Outgoing text passes through CharToTex or ByteToTex a character at a
 * time; the \U{hex} escape carries codes without a shorter form, and EscapesToCodePage and
 * CodePageToEscapes convert between it and code page bytes. Incoming markup is cut into groups by
 * one nesting scanner, ScanToClose. Knowledge of fonts and symbol names comes from MarkupServices,
 * whose base answers here mean "unknown". The character set tables are shared state that
 * SetCharSetTables must supply before a lookup can find anything.
 */
#include "MarkupText.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "ByteBuffer.h"
#include "EngineRequest.h"
#include "RequestRouting.h"
#include "TextConvert.h"
#include "TextRun.h"
#include "platform/codepage/CodePage.h"
#include "AsciiText.h"
#include "RequestCodes.h"

// ---- Services ---------------------------------------------------------------

MarkupServices::~MarkupServices() = default;

// Code 0 makes InsertTexName return false, and false from CharToEntry below makes CharRequest
// insert a plain character. font is set as well, so it can be read after a failed lookup.
std::uint16_t MarkupServices::NameToChar(const char*, int, int& font) const
{
    font = 0;
    return 0;
}

bool MarkupServices::CharToEntry(std::uint16_t, TextString*, int& font) const
{
    font = 0;
    return false;
}

// Falls back to CharToTex and ignores the option. The result counts bytes of markup, not
// characters: U+2014 becomes "---" and returns 3.
int MarkupServices::AppendTextAsTeX(ByteBuffer& buffer, char16_t ch, int) const
{
    TextString text;
    CharToTex(ch, text);
    buffer.AppendText(text.c_str());
    return text.GetLength();
}

int MarkupServices::AppendAccentedAsTeX(ByteBuffer& buffer, const char16_t* accents, int count, int option, bool) const
{
    int written = 0;
    for (int i = 0; i < count; ++i) written += AppendTextAsTeX(buffer, accents[i], option);
    return written;
}

int MarkupServices::WideToKeyboardBytes(char16_t, char*, int) const { return 0; }
bool MarkupServices::AccentDecomposition() const { return false; }
bool MarkupServices::AccentReplacesBase() const { return false; }
char16_t MarkupServices::CompatibilityChar(char16_t) const { return 0; }
std::int32_t MarkupServices::OperatorNumber(std::uint16_t) const { return 0; }
SpaceSpec* MarkupServices::MakeSpaceSpec(int) const { return nullptr; }
void MarkupServices::DestroySpaceSpec(SpaceSpec*) const {}

namespace {

const std::uint16_t* gCharSetA = nullptr;
const std::uint16_t* gCharSetB = nullptr;

using asciitext::IsHexDigit;

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

using asciitext::IsLetter;

bool IsLeadByte(unsigned char b) { return b >= 0x80 && lwp::IsDbcsLeadByte(b, lwp::kCodePageAnsi); }

}  // namespace


const MarkupServices markup_detail::kDefaultServices;

// ---- Attribute list ---------------------------------------------------------

AttributeList::~AttributeList() { Clear(); }

void AttributeList::Clear()
{
    while (head_) {
        AttributeNode* next = head_->next;
        delete head_;
        head_ = next;
    }
}

// Puts the new node in front, so of two attributes with the same name the later one is found first
// and hides the earlier.
void AttributeList::Add(const TextString& name, const TextString& value)
{
    auto* node = new AttributeNode{name, value, head_};
    head_ = node;
}

// An attribute without a value is stored with an empty one. Find then returns the same as for a
// missing name; Contains tells the two apart.
void AttributeList::AddName(const TextString& name) { Add(name, TextString()); }

// Compares without regard to case. The node stays the list's own and is gone after Clear.
const AttributeNode* AttributeList::FindNode(const char* name) const
{
    for (const AttributeNode* node = head_; node; node = node->next) {
        if (node->name.CompareNoCase(name ? name : "") == 0) return node;
    }
    return nullptr;
}

TextString AttributeList::Find(const char* name) const
{
    const AttributeNode* node = FindNode(name);
    return node ? node->value : TextString();
}

bool AttributeList::Contains(const char* name) const { return FindNode(name) != nullptr; }

// ---- Character and text conversion ------------------------------------------

void ByteToTex(unsigned char byte, TextString& out)
{
    // The space after \qquad ends the command's name, so a letter that follows does not become
    // part of it. A lone carriage return or line feed gives a full line break, so callers must
    // catch the pair themselves or it would become two breaks.
    switch (byte) {
    case 0: out = ""; return;
    case 9: out = "\\qquad "; return;
    case 10:
    case 13: out = "\r\n"; return;
    case '#': out = "\\#"; return;
    case '$': out = "\\$"; return;
    case '%': out = "\\%"; return;
    case '&': out = "\\&"; return;
    case '<': out = "\\TEXTsymbol{<}"; return;
    case '>': out = "\\TEXTsymbol{>}"; return;
    case '\\': out = "\\TEXTsymbol{\\backslash}"; return;
    case '^': out = "\\symbol{94}"; return;
    case '_': out = "\\_"; return;
    case '{': out = "\\{"; return;
    case '|': out = "\\TEXTsymbol{\\vert}"; return;
    case '}': out = "\\}"; return;
    case '~': out = "\\symbol{126}"; return;
    case 160: out = "~"; return;
    default: out = TextString(static_cast<char>(byte), 1); return;
    }
}

// Codes below 256 are taken as byte values: U+00E9 leaves as the single byte 0xE9. Above that,
// signs with a TeX spelling get it and the rest become an escape of lower-case hex digits without
// padding, so U+03B1 gives \U{3b1}.
void CharToTex(char16_t code, TextString& out)
{
    if (code == 0) {
        out = "";
        return;
    }
    if (code < 256) {
        ByteToTex(static_cast<unsigned char>(code), out);
        return;
    }
    switch (code) {
    case 0x2001:
    case 0x2003: out = "\\quad "; return;
    case 0x2009: out = "\\thinspace "; return;
    case 0x2010: out = "-"; return;
    case 0x2013: out = "--"; return;
    case 0x2014: out = "---"; return;
    case 0x2018: out = "`"; return;
    case 0x2019: out = "'"; return;
    case 0x201C: out = "``"; return;
    case 0x201D: out = "''"; return;
    default: {
        char text[16];
        std::snprintf(text, sizeof text, "\\U{%x}", static_cast<unsigned>(code));
        out = text;
        return;
    }
    }
}

// Returns the number of characters the form breaks into, 0 if no parts are known. The number comes
// back even when out is null or too small and nothing was stored, so a caller must compare it with
// capacity before reading out. U+FB03 gives 3 with f, f, i; U+FB01 gives 2.
int DecomposePresentationForm(char16_t code, char16_t* out, int capacity)
{
    static const char16_t kLigatures[7][3] = {
        {u'f', u'f', 0}, {u'f', u'i', 0}, {u'f', u'l', 0}, {u'f', u'f', u'i'}, {u'f', u'f', u'l'}, {0x017F, u't', 0}, {u's', u't', 0},
    };
    char16_t parts[3] = {0, 0, 0};
    int count = 0;
    if (code >= 0xFB00 && code <= 0xFB06) {
        const char16_t* lig = kLigatures[code - 0xFB00];
        count = lig[2] ? 3 : 2;
        for (int i = 0; i < count; ++i) parts[i] = lig[i];
    } else if ((code >= 0xF900 && code <= 0xFA2D) || (code >= 0xFE30 && code <= 0xFE6F)) {
        parts[0] = GetMarkupServices().CompatibilityChar(code);
        count = parts[0] ? 1 : 0;
    }
    if (out && count > 0 && count <= capacity) {
        for (int i = 0; i < count; ++i) out[i] = parts[i];
    }
    return count;
}

void WideTextToTex(const char16_t* chars, int count, ByteBuffer& out)
{
    if (!chars || count <= 0) return;
    out.Reserve(out.GetLength() + 4u * static_cast<std::uint32_t>(count));
    TextString piece;
    for (int i = 0; i < count; ++i) {
        char16_t ch = chars[i];
        // The pair is taken as one line break; passed on singly, its two characters would give one
        // each.
        if (ch == u'\r' && i + 1 < count && chars[i + 1] == u'\n') {
            out.AppendText("\r\n");
            ++i;
            continue;
        }
        // The range is wider than the forms that can be broken up: a code in it without known
        // parts yields 0 and goes on to CharToTex below.
        if (ch >= 0xF900 && ch <= 0xFFEE) {
            char16_t parts[8];
            int n = DecomposePresentationForm(ch, parts, 8);
            if (n > 0 && n <= 8) {
                for (int k = 0; k < n; ++k) {
                    if (parts[k] == 0) continue;
                    CharToTex(parts[k], piece);
                    out.AppendText(piece.c_str());
                }
                continue;
            }
        }
        CharToTex(ch, piece);
        out.AppendText(piece.c_str());
    }
}

void ByteTextToTex(const char* bytes, int count, ByteBuffer& out)
{
    if (!bytes || count <= 0) return;
    TextString piece;
    for (int i = 0; i < count; ++i) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == '\r' && i + 1 < count && bytes[i + 1] == '\n') {
            out.AppendText("\r\n");
            ++i;
            continue;
        }
        ByteToTex(b, piece);
        out.AppendText(piece.c_str());
    }
}

// Replaces the \U{hex} escapes that the service can express by their bytes and copies the rest.
// \U{e9} is read as code 0xE9; if WideToKeyboardBytes returns 1, that one byte takes the place of
// all six characters.
TextString EscapesToCodePage(const TextString& text)
{
    TextString result;
    const char* s = text.c_str();
    const int n = text.GetLength();
    int i = 0;
    while (i < n) {
        if (s[i] == '\\' && i + 2 < n && s[i + 1] == 'U' && s[i + 2] == '{') {
            // The closing brace must come within five characters.
            int close = -1;
            for (int k = i + 3; k < n && k <= i + 8; ++k) {
                if (s[k] == '}') {
                    close = k;
                    break;
                }
            }
            bool converted = false;
            if (close > i + 3) {
                unsigned code = 0;
                bool valid = true;
                for (int k = i + 3; k < close; ++k) {
                    if (!IsHexDigit(s[k])) {
                        valid = false;
                        break;
                    }
                    code = code * 16 + static_cast<unsigned>(HexValue(s[k]));
                }
                char bytes[5];
                int count = 0;
                // Five digits fit the search for the brace, so a code above 0xFFFF can get here.
                // It is turned down because the cast to one UTF-16 unit would cut it.
                if (valid && code <= 0xFFFF) { count = GetMarkupServices().WideToKeyboardBytes(static_cast<char16_t>(code), bytes, 5); }
                if (count > 0 && count <= 5) {
                    result.AppendBytes(count, bytes);
                    i = close + 1;
                    converted = true;
                }
            }
            if (!converted) {
                // Copying just the opening \U{ steps past the failed escape's start; its digits
                // follow as ordinary text and a later escape is still found.
                result.AppendBytes(3, s + i);
                i += 3;
            }
            continue;
        }
        result.AppendChar(s[i]);
        ++i;
    }
    return result;
}

namespace {

// The length of the well-formed UTF-8 sequence of more than one byte at s
// (n bytes left), or 0.
int Utf8SequenceAt(const char* s, int n)
{
    // The first byte is read before n is looked at, so at least one byte must be left. E2 82 AC
    // gives 3; with just two of those bytes left the result is 0.
    const auto byte = [s](int k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(0);
    const int length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (length == 0 || length > n) return 0;
    // The second byte's range excludes the overlong forms, the surrogates
    // and what lies beyond U+10FFFF.
    const unsigned char low = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
    if (byte(1) < low || byte(1) > high) return 0;
    for (int k = 2; k < length; ++k)
        if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
    return length;
}

}  // namespace

// Escapes characters of the ANSI code page whose code is 256 or more and keeps the bytes of the
// others. With code page 1252, the byte 0x80 is U+20AC and becomes \U{20ac}, while a lone 0xE9 is
// U+00E9 and stays a byte.
TextString CodePageToEscapes(const TextString& text)
{
    TextString result;
    const char* s = text.c_str();
    const int n = text.GetLength();
    int i = 0;
    while (i < n) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            result.AppendChar(s[i]);
            ++i;
            continue;
        }
        // Raw TeX of a document read as UTF-8 keeps its characters' bytes:
        // escaped one byte at a time, a character whose second byte falls
        // among the code page's signs (0x80-0x9F) was cut in two.
        if (const int sequence = lwp::IsDbcsCodePage(lwp::GetAnsiCodePage()) ? 0 : Utf8SequenceAt(s + i, n - i)) {
            // Reached with a single-byte code page only: in a double-byte one, ordinary character
            // pairs can look like UTF-8, so the test is skipped there.
            result.AppendBytes(sequence, s + i);
            i += sequence;
            continue;
        }
        int len = (IsLeadByte(b) && i + 1 < n) ? 2 : 1;
        char16_t wide[2] = {0, 0};
        int units = lwp::MultiByteToWide(lwp::kCodePageAnsi, s + i, len, wide, 2);
        // A conversion that fails or gives two units also ends in the copying branch, so its bytes
        // are kept.
        if (units == 1 && wide[0] >= 256) {
            char esc[16];
            std::snprintf(esc, sizeof esc, "\\U{%x}", static_cast<unsigned>(wide[0]));
            result.AppendText(esc);
        } else {
            result.AppendBytes(len, s + i);
        }
        i += len;
    }
    return result;
}

// Rests on the font the services report: 10 is the value kFontAccent has further down. Null is
// passed for the text because just the font matters here.
bool IsCombiningMark(char16_t code)
{
    int font = 0;
    return GetMarkupServices().CharToEntry(code, nullptr, font) && font == 10;
}

namespace {

struct AccentedLetter {
    char16_t code;
    char16_t letter;
    char16_t mark;
};

// The 161 canonical compositions of an ASCII letter and one combining mark
// that lie in U+00C0-U+017E, in code order.
const AccentedLetter kAccented[] = {
    {0x00C0, 0x41, 0x300}, {0x00C1, 0x41, 0x301}, {0x00C2, 0x41, 0x302}, {0x00C3, 0x41, 0x303}, {0x00C4, 0x41, 0x308},
    {0x00C5, 0x41, 0x30A}, {0x00C7, 0x43, 0x327}, {0x00C8, 0x45, 0x300}, {0x00C9, 0x45, 0x301}, {0x00CA, 0x45, 0x302},
    {0x00CB, 0x45, 0x308}, {0x00CC, 0x49, 0x300}, {0x00CD, 0x49, 0x301}, {0x00CE, 0x49, 0x302}, {0x00CF, 0x49, 0x308},
    {0x00D1, 0x4E, 0x303}, {0x00D2, 0x4F, 0x300}, {0x00D3, 0x4F, 0x301}, {0x00D4, 0x4F, 0x302}, {0x00D5, 0x4F, 0x303},
    {0x00D6, 0x4F, 0x308}, {0x00D9, 0x55, 0x300}, {0x00DA, 0x55, 0x301}, {0x00DB, 0x55, 0x302}, {0x00DC, 0x55, 0x308},
    {0x00DD, 0x59, 0x301}, {0x00E0, 0x61, 0x300}, {0x00E1, 0x61, 0x301}, {0x00E2, 0x61, 0x302}, {0x00E3, 0x61, 0x303},
    {0x00E4, 0x61, 0x308}, {0x00E5, 0x61, 0x30A}, {0x00E7, 0x63, 0x327}, {0x00E8, 0x65, 0x300}, {0x00E9, 0x65, 0x301},
    {0x00EA, 0x65, 0x302}, {0x00EB, 0x65, 0x308}, {0x00EC, 0x69, 0x300}, {0x00ED, 0x69, 0x301}, {0x00EE, 0x69, 0x302},
    {0x00EF, 0x69, 0x308}, {0x00F1, 0x6E, 0x303}, {0x00F2, 0x6F, 0x300}, {0x00F3, 0x6F, 0x301}, {0x00F4, 0x6F, 0x302},
    {0x00F5, 0x6F, 0x303}, {0x00F6, 0x6F, 0x308}, {0x00F9, 0x75, 0x300}, {0x00FA, 0x75, 0x301}, {0x00FB, 0x75, 0x302},
    {0x00FC, 0x75, 0x308}, {0x00FD, 0x79, 0x301}, {0x00FF, 0x79, 0x308}, {0x0100, 0x41, 0x304}, {0x0101, 0x61, 0x304},
    {0x0102, 0x41, 0x306}, {0x0103, 0x61, 0x306}, {0x0104, 0x41, 0x328}, {0x0105, 0x61, 0x328}, {0x0106, 0x43, 0x301},
    {0x0107, 0x63, 0x301}, {0x0108, 0x43, 0x302}, {0x0109, 0x63, 0x302}, {0x010A, 0x43, 0x307}, {0x010B, 0x63, 0x307},
    {0x010C, 0x43, 0x30C}, {0x010D, 0x63, 0x30C}, {0x010E, 0x44, 0x30C}, {0x010F, 0x64, 0x30C}, {0x0112, 0x45, 0x304},
    {0x0113, 0x65, 0x304}, {0x0114, 0x45, 0x306}, {0x0115, 0x65, 0x306}, {0x0116, 0x45, 0x307}, {0x0117, 0x65, 0x307},
    {0x0118, 0x45, 0x328}, {0x0119, 0x65, 0x328}, {0x011A, 0x45, 0x30C}, {0x011B, 0x65, 0x30C}, {0x011C, 0x47, 0x302},
    {0x011D, 0x67, 0x302}, {0x011E, 0x47, 0x306}, {0x011F, 0x67, 0x306}, {0x0120, 0x47, 0x307}, {0x0121, 0x67, 0x307},
    {0x0122, 0x47, 0x327}, {0x0123, 0x67, 0x327}, {0x0124, 0x48, 0x302}, {0x0125, 0x68, 0x302}, {0x0128, 0x49, 0x303},
    {0x0129, 0x69, 0x303}, {0x012A, 0x49, 0x304}, {0x012B, 0x69, 0x304}, {0x012C, 0x49, 0x306}, {0x012D, 0x69, 0x306},
    {0x012E, 0x49, 0x328}, {0x012F, 0x69, 0x328}, {0x0130, 0x49, 0x307}, {0x0134, 0x4A, 0x302}, {0x0135, 0x6A, 0x302},
    {0x0136, 0x4B, 0x327}, {0x0137, 0x6B, 0x327}, {0x0139, 0x4C, 0x301}, {0x013A, 0x6C, 0x301}, {0x013B, 0x4C, 0x327},
    {0x013C, 0x6C, 0x327}, {0x013D, 0x4C, 0x30C}, {0x013E, 0x6C, 0x30C}, {0x0143, 0x4E, 0x301}, {0x0144, 0x6E, 0x301},
    {0x0145, 0x4E, 0x327}, {0x0146, 0x6E, 0x327}, {0x0147, 0x4E, 0x30C}, {0x0148, 0x6E, 0x30C}, {0x014C, 0x4F, 0x304},
    {0x014D, 0x6F, 0x304}, {0x014E, 0x4F, 0x306}, {0x014F, 0x6F, 0x306}, {0x0150, 0x4F, 0x30B}, {0x0151, 0x6F, 0x30B},
    {0x0154, 0x52, 0x301}, {0x0155, 0x72, 0x301}, {0x0156, 0x52, 0x327}, {0x0157, 0x72, 0x327}, {0x0158, 0x52, 0x30C},
    {0x0159, 0x72, 0x30C}, {0x015A, 0x53, 0x301}, {0x015B, 0x73, 0x301}, {0x015C, 0x53, 0x302}, {0x015D, 0x73, 0x302},
    {0x015E, 0x53, 0x327}, {0x015F, 0x73, 0x327}, {0x0160, 0x53, 0x30C}, {0x0161, 0x73, 0x30C}, {0x0162, 0x54, 0x327},
    {0x0163, 0x74, 0x327}, {0x0164, 0x54, 0x30C}, {0x0165, 0x74, 0x30C}, {0x0168, 0x55, 0x303}, {0x0169, 0x75, 0x303},
    {0x016A, 0x55, 0x304}, {0x016B, 0x75, 0x304}, {0x016C, 0x55, 0x306}, {0x016D, 0x75, 0x306}, {0x016E, 0x55, 0x30A},
    {0x016F, 0x75, 0x30A}, {0x0170, 0x55, 0x30B}, {0x0171, 0x75, 0x30B}, {0x0172, 0x55, 0x328}, {0x0173, 0x75, 0x328},
    {0x0174, 0x57, 0x302}, {0x0175, 0x77, 0x302}, {0x0176, 0x59, 0x302}, {0x0177, 0x79, 0x302}, {0x0178, 0x59, 0x308},
    {0x0179, 0x5A, 0x301}, {0x017A, 0x7A, 0x301}, {0x017B, 0x5A, 0x307}, {0x017C, 0x7A, 0x307}, {0x017D, 0x5A, 0x30C},
    {0x017E, 0x7A, 0x30C},
};
static_assert(sizeof kAccented / sizeof kAccented[0] == 161);

}  // namespace

// Returns 0 when the table has no such composition. A dotless i counts as a plain i, so U+0131
// with mark U+0301 gives U+00ED. Letters outside ASCII are turned away first, as the table holds
// none.
char16_t ComposeAccented(char16_t letter, char16_t mark)
{
    if (letter == 0x0131) letter = u'i';
    if (letter >= 0x80) return 0;
    for (const AccentedLetter& entry : kAccented) {
        if (entry.letter == letter && entry.mark == mark) return entry.code;
    }
    return 0;
}

// The bounds are the table's first and last code. A code between them without a row, such as
// U+00D7, returns 0 and leaves letter untouched, so letter has meaning after a non-zero result
// only.
char16_t DecomposeAccented(char16_t code, char16_t& letter, bool dotless)
{
    if (code < 0x00C0 || code > 0x017E) return 0;
    for (const AccentedLetter& entry : kAccented) {
        if (entry.code == code) {
            // With dotless, U+00EC to U+00EF yield the i without its dot, leaving room for the
            // mark: U+00ED gives U+0131 and returns U+0301.
            letter = (dotless && code >= 0x00EC && code <= 0x00EF) ? char16_t(0x0131) : entry.letter;
            return entry.mark;
        }
    }
    return 0;
}

// ---- Unit names -------------------------------------------------------------

namespace {

// Two codes share the name angstrom, the letter with ring and the unit sign. UnitNamesToSymbols
// turns the name back into the unit sign, so U+00C5 does not come back from a round trip.
const char* UnitNameOf(unsigned code)
{
    switch (code) {
    case 0x00B0: return "deg";
    case 0x00C5:
    case 0x212B: return "angstrom";
    case 0x03A9: return "ohm";
    case 0x03BC: return "micro";
    case 0x2032: return "minarc";
    case 0x2033: return "secarc";
    case 0x2103: return "tmpC";
    case 0x2109: return "tmpF";
    default: return "";
    }
}

}  // namespace

// Rewrites text in place: \U{2103} becomes tmpC, and an escape whose code has no unit name drops
// out. An opener without its closing brace is copied as plain characters. Returns the new length.
int UnitSymbolsToNames(TextString& text)
{
    TextString result;
    const char* s = text.c_str();
    const int n = text.GetLength();
    int i = 0;
    while (i < n) {
        if (s[i] == '\\' && i + 2 < n && s[i + 1] == 'U' && s[i + 2] == '{') {
            int k = i + 3;
            unsigned code = 0;
            while (k < n && IsHexDigit(s[k])) {
                // Once code has passed 0xFFFFF further digits are skipped, so a long run of them
                // cannot wrap around to the code of a unit.
                if (code <= 0xFFFFF) code = code * 16 + static_cast<unsigned>(HexValue(s[k]));
                ++k;
            }
            if (k < n && s[k] == '}') {
                result.AppendText(UnitNameOf(code));
                i = k + 1;
                continue;
            }
        }
        result.AppendChar(s[i]);
        ++i;
    }
    result.Replace("Ci", "curie");
    text = result;
    return text.GetLength();
}

void UnitNamesToSymbols(TextString& text)
{
    static const char* const kPairs[][2] = {
        {"angstrom", "\\U{212b}"},
        {"minarc", "\\U{2032}"},
        {"secarc", "\\U{2033}"},
        {"tmpC", "\\U{2103}"},
        {"tmpF", "\\U{2109}"},
        {"ohm", "\\U{03a9}"},
        {"deg", "\\U{00b0}"},
        {"micro", "\\U{03bc}"},
        {"ft2", "ft"},
        {"ft3", "ft"},
        {"in2", "in"},
        {"in3", "in"},
        {"m2", "m"},
        {"m3", "m"},
        {"curie", "Ci"},
    };
    // The pairs are applied in table order, each to the result of the ones before it. Units with a
    // power lose their digit here, m2 becoming m.
    for (const auto& pair : kPairs) text.Replace(pair[0], pair[1]);
}

// ---- Reading markup ---------------------------------------------------------

namespace {

// From index i (just behind an opener, depth 1) to the closer that brings the
// nesting back to zero: the index of that closer, or -1 at the end. Comments,
// backslash escapes, \verb arguments and double-byte characters never count.
int ScanToClose(const char* s, int i, int end, std::string_view openers, std::string_view closers, bool hexEscapes)
{
    // Depth starts at 1 for the opener the caller has already passed. One counter serves all
    // openers and closers, so the kinds are not matched with each other. In a{b}c} the depth is 2
    // at the opener, 1 at the first closer and 0 at index 5, which is returned.
    int depth = 1;
    while (i < end) {
        const char c = s[i];
        if (c == '%') {
            // With hexEscapes, % and two hex digits are one encoded character and are skipped
            // whole. Any other % opens a comment, whose braces do not count.
            if (hexEscapes && i + 2 < end && IsHexDigit(s[i + 1]) && IsHexDigit(s[i + 2])) {
                i += 3;
                continue;
            }
            while (i < end && s[i] != '\n' && s[i] != '\r') ++i;
            continue;
        }
        if (c == '\\') {
            // \verb takes its text between two equal delimiters, so the brace in \verb|}| is plain
            // text. A letter behind the name means a longer command, which is left to the
            // two-character skip below.
            if (end - i >= 5 && std::memcmp(s + i, "\\verb", 5) == 0) {
                int j = i + 5;
                if (j < end && s[j] == '*') ++j;
                if (j < end && !IsLetter(s[j]) && s[j] != ' ' && s[j] != '*') {
                    const char delimiter = s[j++];
                    while (j < end && s[j] != delimiter) ++j;
                    i = j < end ? j + 1 : end;
                    continue;
                }
            }
            i = (end - i >= 2) ? i + 2 : end;
            continue;
        }
        // In some double-byte code pages the second byte can have the value of a backslash or a
        // brace, so the pair is stepped over together.
        if (IsLeadByte(static_cast<unsigned char>(c))) {
            i = (end - i >= 2) ? i + 2 : end;
            continue;
        }
        if (openers.find(c) != std::string_view::npos) {
            ++depth;
        } else if (closers.find(c) != std::string_view::npos) {
            if (--depth == 0) return i;
        }
        ++i;
    }
    return -1;
}

// Skips to the first opener, finds its closer and hands out what lies between. On x{a{b}c}y the
// group opens at 1 and closes at 7, so out is a{b}c, the result 5, and cursor points at y. Without
// a closer the group runs to the end; without an opener the whole input is consumed and 0
// returned.
int ReadBalanced(const char*& cursor, int length, TextString* out, std::string_view firsts, bool hexEscapes,
                 std::string_view (*openersFor)(char), std::string_view (*closersFor)(char))
{
    if (!cursor || length <= 0) {
        if (out) *out = "";
        return 0;
    }
    const char* s = cursor;
    int open = 0;
    while (open < length && firsts.find(s[open]) == std::string_view::npos) ++open;
    if (open >= length) {
        cursor = s + length;
        if (out) *out = "";
        return 0;
    }
    const char opener = s[open];
    int close = ScanToClose(s, open + 1, length, openersFor(opener), closersFor(opener), hexEscapes);
    int contentEnd = close >= 0 ? close : length;
    int count = contentEnd - (open + 1);
    if (count > length - 1) count = length - 1;
    if (out) *out = TextString(s + open + 1, count);
    cursor = close >= 0 ? s + close + 1 : s + length;
    return count;
}

}  // namespace

// In a group opened by a brace, square brackets are ordinary characters. In one opened by a square
// bracket, both kinds share the depth count, so [a{b}c] closes at its last character.
int ReadGroup(const char*& cursor, int length, TextString* out, bool hexEscapes)
{
    auto openers = [](char opener) -> std::string_view { return opener == '[' ? std::string_view("{[") : std::string_view("{"); };
    auto closers = [](char opener) -> std::string_view { return opener == '[' ? std::string_view("}]") : std::string_view("}"); };
    return ReadBalanced(cursor, length, out, "{[", hexEscapes, openers, closers);
}

int ReadGroupText(const char*& cursor, int length, TextString* out) { return ReadGroup(cursor, length, out, false); }

int ReadGroupHex(const char*& cursor, int length, TextString* out) { return ReadGroup(cursor, length, out, true); }

// Like ReadGroup, but the caller's whole set of closers is in force whichever opener came first.
// ScanToClose tests openers before closers, so a character in both strings deepens the nesting and
// cannot end a group.
int ReadDelimited(const char*& source, int length, TextString* token, const char* openers, const char* closers)
{
    if (!source || length <= 0 || !openers || !closers) {
        if (token) *token = "";
        return 0;
    }
    const std::string_view opens(openers);
    const std::string_view closes(closers);
    const char* s = source;
    int open = 0;
    while (open < length && opens.find(s[open]) == std::string_view::npos) ++open;
    if (open >= length) {
        source = s + length;
        if (token) *token = "";
        return 0;
    }
    int close = ScanToClose(s, open + 1, length, opens, closes, false);
    int contentEnd = close >= 0 ? close : length;
    int count = contentEnd - (open + 1);
    if (count > length - 1) count = length - 1;
    if (token) *token = TextString(s + open + 1, count);
    source = close >= 0 ? s + close + 1 : s + length;
    return count;
}

// Builds matrix markup from a comma-separated list, with n \CELL groups filled in order. Missing
// entries give empty cells and surplus ones are ignored: a,b,c with n = 4 gives the cells a, b, c
// and an empty one. Commas inside braces separate entries too.
void MatrixMarkup(TextString& text, int n)
{
    if (n < 0) n = 0;
    const int half = n / 2;
    TextString result = "$\\MATRIX{2,";
    result += IntToText(half);
    result += "}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{";
    result += TextString(',', half);
    result += "}";
    int start = 0;
    for (int i = 0; i < n; ++i) {
        int comma = start <= text.GetLength() ? text.Find(',', start) : -1;
        TextString entry;
        if (start < text.GetLength()) { entry = comma >= 0 ? text.MidCount(start, comma - start) : text.Mid(start); }
        // Once the last entry is taken, start lies one past the length, so later rounds search
        // nothing and yield empty cells.
        start = comma >= 0 ? comma + 1 : text.GetLength() + 1;
        result += "\\CELL{";
        result += entry;
        result += "}";
    }
    result += "}$";
    text = result;
}

// Compares text, ignoring case, with the resource strings 4141 to 4147 and returns the id of the
// first match, or 0. An id whose string cannot be loaded is passed over.
unsigned KeywordId(const char* text)
{
    if (!text) return 0;
    for (unsigned id = 4141; id <= 4147; ++id) {
        TextString candidate;
        if (LoadResText(candidate, id) && candidate.CompareNoCase(text) == 0) return id;
    }
    return 0;
}

// False is kept for a .tex name whose parts hold just letters, digits, hyphens and dots.
// C:\docs\a1.tex gives false, while C:\docs\a_1.tex gives true because of the underscore. Null and
// names shorter than the extension give true.
bool NeedsSafeTexName(const char* path)
{
    if (!path) return true;
    std::string_view p(path);
    if (p.size() < 4) return true;
    std::string_view ext = p.substr(p.size() - 4);
    if (!(ext[0] == '.' && (ext[1] | 0x20) == 't' && (ext[2] | 0x20) == 'e' && (ext[3] | 0x20) == 'x')) return true;
    // The drive is cut off first, as its colon would fail the character test below.
    if (p.size() >= 2 && IsLetter(p[0]) && p[1] == ':') p.remove_prefix(2);
    // Documents name folders with backslashes; on this system "/" separates
    // folders the same way.
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = p.size();
        std::string_view part = p.substr(start, end - start);
        // A part that is just .. names the parent folder and is accepted; two dots inside a longer
        // name are not. An empty part, as before a leading separator, passes.
        if (part != "..") {
            if (part.find("..") != std::string_view::npos) return true;
            for (char c : part) {
                bool ok = IsLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
                if (!ok) return true;
            }
        }
        start = end + 1;
    }
    return false;
}

LatexTextConverter::~LatexTextConverter() = default;


// A result of 0 with out untouched can mean that no converter is installed or that none could be
// made. The converter is made for this call and destroyed on return.
int ConvertLatexText(const TextString& text, int flags, TextString& out)
{
    if (!Services().latexConverter) return 0;
    std::unique_ptr<LatexTextConverter> converter = Services().latexConverter();
    if (!converter) return 0;
    return converter->Convert(text, flags, out);
}

// Keeps the pointers without copying, so the tables must outlive their use. Each must be ascending
// and end with an entry that no code exceeds, such as 0xFFFF, because the search knows no length.
void SetCharSetTables(const std::uint16_t* tableA, const std::uint16_t* tableB)
{
    gCharSetA = tableA;
    gCharSetB = tableB;
}

namespace {

bool InSortedTable(const std::uint16_t* table, char16_t code)
{
    if (!table) return false;
    const std::uint16_t* p = table;
    while (*p < code) ++p;
    // The scan has stopped at the first entry not below code. With 5, 9, 0xFFFF the code 7 stops
    // at 9 and gives false.
    return *p == code;
}

}  // namespace

bool InCharSetA(char16_t code) { return InSortedTable(gCharSetA, code); }
bool InCharSetB(char16_t code) { return InSortedTable(gCharSetB, code); }

// ---- Requests for characters and TeX names ------------------------------------

namespace {


// Node classes of insert requests.
constexpr std::int32_t kClassFraction = 3;
constexpr std::int32_t kClassOperator = 6;
constexpr std::int32_t kClassFunction = 7;
constexpr std::int32_t kClassCharObject = 8;
constexpr std::int32_t kClassDecoration = 9;
constexpr std::int32_t kClassSpace = 10;

// The space kind of the blank between words.
constexpr std::int32_t kInterwordSpace = 0;

constexpr int kFontPlainText = 1;
constexpr int kFontAccent = 10;
constexpr int kFontSpace = 15;

// The space kind of a private space code; -1 for a code without one.
int TexSpaceKind(unsigned code)
{
    // The kinds follow no formula, and codes such as 63110 and 63113 lie within the range without
    // one, so the caller has to handle -1.
    switch (code) {
    case 63093: return 5;
    case 63094: return 8;
    case 63095: return 3;
    case 63096: return 4;
    case 63105: return 29;
    case 63106: return 30;
    case 63107: return 31;
    case 63108: return 32;
    case 63109: return 33;
    case 63111: return 36;
    case 63112: return 39;
    case 63114: return 38;
    case 63115: return 35;
    case 63116: return 40;
    case 63117: return 41;
    default: return -1;
    }
}

}  // namespace

// Fills in the request without sending it; the caller routes it. In the first pair, 1 as the
// second half goes with a node class and 0 with a character code.
bool CharRequest(EngineRequest& request, char16_t code, std::uint32_t flags)
{
    request.SetCode(req::ReqInsertNode);
    // A blank typed as text is the space between words that the Space key
    // and the reader make (a break point of lines), not a letter of the
    // word before it.
    if (code == u' ') {
        request.SetPair(0, IdPair(kClassSpace, 1));
        request.SetInteger(1, kInterwordSpace);
        return true;
    }
    int font = 0;
    if (!GetMarkupServices().CharToEntry(code, nullptr, font)) font = 0;
    const int spaceKind = SpaceKindOf(code);
    // Both conditions are needed: a character of the space font without a space kind moves on to
    // the next branch and is inserted as a character object.
    if (font == kFontSpace && spaceKind >= 0) {
        request.SetPair(0, IdPair(kClassSpace, 1));
        request.SetInteger(1, spaceKind);
    } else if (font != 0) {
        request.SetPair(0, IdPair(kClassCharObject, 1));
        request.SetWideString(1, &code, 1);
        request.SetInteger(2, 1);
        request.SetInteger(3, font);
    } else {
        request.SetPair(0, IdPair(code, 0));
        request.SetInteger(1, static_cast<std::int32_t>(flags & 0xFF));
    }
    return true;
}

// Looks the name up and picks the request by code range and font. False means that nothing was
// sent: the name is null or unknown, stands for plain text, or names a space that could not be
// made. True means the request went to RouteRequest, whose outcome is not examined here.
bool InsertTexName(const char* name, DocumentCommandTarget* context)
{
    if (!name) return false;
    const MarkupServices& services = GetMarkupServices();
    const int length = static_cast<int>(std::strlen(name));
    int font = 0;
    const unsigned code = services.NameToChar(name, length, font);
    if (code == 0) return false;

    EngineRequest request(context);
    // The space object of a space request stays ours until the request ran.
    std::unique_ptr<SpaceSpec, void (*)(SpaceSpec*)> space(nullptr, [](SpaceSpec* spec) { GetMarkupServices().DestroySpaceSpec(spec); });
    const char16_t ch = static_cast<char16_t>(code);

    // The ranges of functions, operators and decorations must be tested before the general case
    // above 63000, which takes its code for a space and would refuse them with kind -1.
    if (code >= 63191 && code <= 63228) {
        request.SetCode(req::ReqInsertNode);
        request.SetPair(0, IdPair(kClassFunction, 1));
        request.SetString(1, name, length);
        request.SetInteger(2, static_cast<std::int32_t>(code));
    } else if (font == kFontAccent) {
        // An accent is the one case sent as a change to an object rather than as the insertion of
        // a node.
        request.SetCode(req::ReqModifyObject);
        request.SetPair(0, IdPair(0, 0));
        request.SetWideString(1, &ch, 1);
        request.SetInteger(2, 2);
    } else if (code >= 63021 && code <= 63039) {
        request.SetCode(req::ReqInsertNode);
        request.SetPair(0, IdPair(kClassOperator, 1));
        request.SetInteger(1, services.OperatorNumber(static_cast<std::uint16_t>(code)));
    } else if (code >= 63078 && code <= 63092) {
        request.SetCode(req::ReqInsertNode);
        request.SetPair(0, IdPair(kClassDecoration, 1));
        request.SetInteger(1, static_cast<std::int32_t>(code));
        request.SetInteger(2, (code >= 63085 && code <= 63089) ? 0 : 1);
    } else if (code == 63000) {
        request.SetCode(req::ReqInsertNode);
        request.SetPair(0, IdPair(kClassFraction, 1));
    } else if (code > 63000) {
        const int kind = TexSpaceKind(code);
        if (kind < 0) return false;
        space.reset(services.MakeSpaceSpec(kind));
        if (!space) return false;
        request.SetCode(req::ReqInsertNode);
        request.SetPair(0, IdPair(kClassSpace, 1));
        request.SetInteger(1, kind);
        request.SetPointer(2, space.get());
    } else if (font == kFontPlainText) {
        return false;
    } else {
        // Typed as a character, as the keyboard does.
        CharRequest(request, ch, 0);
    }
    // The space object is still in scope here; declared inside its branch, it would be destroyed
    // before the request runs.
    RouteRequest(request, false);
    return true;
}
