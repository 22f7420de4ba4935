// Font commands, math alphabets, character forms and the escaping of the
// characters TeX treats specially.
#include "FontCommands.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "AuthorTex.h"
#include "DocumentMacros.h"
#include "ByteBuffer.h"
#include "DocumentKeys.h"
#include "InputEncoding.h"
#include "ShortEquations.h"
#include "TextConvert.h"
#include "TextString.h"

namespace {

// Tests a prefix, not equality: a longer text that begins with the candidate matches too. The
// length is compared first, so memcmp stays within a text that need not be zero-terminated.
bool Starts(const char* text, int length, std::string_view candidate)
{
    return length >= static_cast<int>(candidate.size()) && std::memcmp(text, candidate.data(), candidate.size()) == 0;
}

// For zero-terminated texts: the candidate compared over its own length.
bool StartsZ(const char* text, std::string_view candidate) { return std::strncmp(text, candidate.data(), candidate.size()) == 0; }

// Pairs a font command's name, without its backslash, with the numeric code that FontCommandCode
// returns for it.
struct FontDeclaration {
    std::string_view name;
    int code;
};

// The size names here have four or more letters and the style names fewer, except "frak" and
// "mathfrak", which share code 5333. FontCommandCode tells sizes from styles by this, so a new
// style of four or more letters needs an exception there. Lookup is by whole name and case matters
// ("large", "Large" and "LARGE" are three codes), so the row order is free.
constexpr FontDeclaration kFontDeclarations[] = {
    {"rm", 5227},    {"em", 5074},         {"bf", 5024},           {"it", 5123},    {"sl", 5248},         {"sc", 5233},
    {"sf", 5243},    {"tt", 5290},         {"Bbb", 5332},          {"cal", 5035},   {"frak", 5333},       {"mathfrak", 5333},
    {"tiny", 5283},  {"scriptsize", 5234}, {"footnotesize", 5091}, {"small", 5250}, {"normalsize", 5187}, {"large", 5132},
    {"Large", 5133}, {"LARGE", 5134},      {"huge", 5112},         {"Huge", 5113},
};

// One row of the tables that translate between a command name and the reader's short style name.
// The value is handed out as a plain zero-terminated string, while the name is compared over its
// own length.
struct StylePair {
    std::string_view name;
    const char* value;
};

// Styles for commands met in mathematics. "textrm" yields "\\text" here, a value with its
// backslash, whereas kTextStyles gives "rm" for the same name; the mode therefore decides what the
// caller gets.
constexpr StylePair kMathAlphabets[] = {
    {"mathbb", "Bbb"}, {"mathbf", "bf"}, {"mathcal", "cal"},   {"mathit", "it"},     {"mathnormal", "nf"}, {"mathrm", "rm"},
    {"mathsf", "sf"},  {"mathtt", "tt"}, {"textrm", "\\text"}, {"mathfrak", "frak"}, {"boldsymbol", "bs"},
};
// Styles for commands met in text. "mathfrak" and "boldsymbol" stand in both mode tables with the
// same value, so those two read alike whatever the mode.
constexpr StylePair kTextStyles[] = {
    {"textrm", "rm"}, {"textsf", "sf"}, {"texttt", "tt"}, {"textmd", "md"},     {"textbf", "bf"},     {"textup", "up"},
    {"textit", "it"}, {"textsl", "sl"}, {"textsc", "sc"}, {"textnormal", "nf"}, {"mathfrak", "frak"}, {"boldsymbol", "bs"},
};
// Names whose style does not depend on the mode. MathAlphabetStyle tries them after the current
// mode's table and before the other mode's.
constexpr StylePair kEitherMode[] = {
    {"emph", "em"},
    {"Bbb", "Bbb"},
    {"cal", "cal"},
    {"frak", "frak"},
};

// Returns the value of the first row whose name begins the given text, or null. Because the match
// is by prefix, a row whose name begins another row's name would have to stand after it; no table
// has such a pair now. The result points at static text and needs no release.
template <std::size_t N> const char* FindStyle(const StylePair (&list)[N], const char* name, int length)
{
    for (const auto& pair : list) {
        if (Starts(name, length, pair.name)) return pair.value;
    }
    return nullptr;
}

// Styles that can be written as an old-style declaration such as "\\bf". StyleCommandName returns
// the data of these views as C strings, which works because each view covers a whole literal and
// so ends at its zero byte.
constexpr std::string_view kOldDeclarations[] = {"Bbb", "bf", "cal", "em", "frak", "it", "rm", "sc", "sf", "sl", "tt"};
// Goes from style back to command for mathematics. The styles "md", "up", "sl" and "sc" have no
// row here, so StyleCommandName gives null for them in command form. "bs" is missing from this
// table and the next because that function handles it itself.
constexpr StylePair kMathCommands[] = {
    {"Bbb", "mathbb"}, {"bf", "mathbf"},     {"cal", "mathcal"}, {"em", "emph"},   {"frak", "mathfrak"}, {"mathfrak", "mathfrak"},
    {"it", "mathit"},  {"nf", "mathnormal"}, {"rm", "mathrm"},   {"sf", "mathsf"}, {"tt", "mathtt"},
};
// The text counterpart, keyed by the same short styles. "Bbb", "cal" and "frak" are absent: they
// have no text command here.
constexpr StylePair kTextCommands[] = {
    {"rm", "textrm"}, {"sf", "textsf"}, {"tt", "texttt"}, {"md", "textmd"}, {"bf", "textbf"},     {"up", "textup"},
    {"it", "textit"}, {"sl", "textsl"}, {"sc", "textsc"}, {"em", "emph"},   {"nf", "textnormal"},
};

// Character forms: "m,t," then the mathematics form (m characters) and the
// text form (t characters). Accented letters of U+00C0-U+017F follow one
// rule: the mathematics accent over the letter in braces, and the text
// accent likewise (\imath, \jmath, \i and \j for i and j).
struct CharacterForm {
    // The search key; the rows must ascend strictly by it.
    std::uint32_t codePoint;
    // For U+00B1 the entry "4,6,\\pm $\\pm $" splits into the four characters "\\pm " for
    // mathematics and the six of "$\\pm $" for text. The counts are of characters after C++
    // escapes are resolved, blanks included. A count of 0 means that mode has no form, as for
    // U+0104 in mathematics.
    const char* entry;
};

// When editing a form, recount it: a count that is too small cuts the form or shifts the text
// form's start. A form may itself begin with a comma, as in "1,16,,\\quotesinglbase " for U+201A:
// the second comma ends the count and the third is the whole mathematics form. U+F8FF has two zero
// counts and so is treated as having no form.
constexpr CharacterForm kCharacterForms[] = {
    {0x00A0, "1,1,~~"},
    {0x00A1, "16,16,\\textexclamdown \\textexclamdown "},
    {0x00A2, "7,7,\\cents \\cents "},
    {0x00A3, "8,8,\\pounds \\pounds "},
    {0x00A4, "14,14,\\textcurrency \\textcurrency "},
    {0x00A5, "5,5,\\yen \\yen "},
    {0x00A7, "3,3,\\S \\S "},
    {0x00A9, "11,11,\\copyright \\copyright "},
    {0x00AB, "15,15,\\guillemotleft \\guillemotleft "},
    {0x00AC, "6,8,\\lnot $\\lnot $"},
    {0x00AD, "1,1,--"},
    {0x00AE, "12,12,\\registered \\registered "},
    {0x00B1, "4,6,\\pm $\\pm $"},
    {0x00B6, "3,3,\\P \\P "},
    {0x00B7, "20,20,\\textperiodcentered \\textperiodcentered "},
    {0x00BB, "16,16,\\guillemotright \\guillemotright "},
    {0x00BF, "18,18,\\textquestiondown \\textquestiondown "},
    {0x00C0, "9,5,\\grave{A}\\`{A}"},
    {0x00C1, "9,5,\\acute{A}\\'{A}"},
    {0x00C2, "7,5,\\hat{A}\\^{A}"},
    {0x00C3, "9,5,\\tilde{A}\\~{A}"},
    {0x00C4, "8,5,\\ddot{A}\\\"{A}"},
    {0x00C5, "12,4,\\mathring{A}\\AA "},
    {0x00C6, "4,4,\\AE \\AE "},
    {0x00C7, "5,5,\\c{C}\\c{C}"},
    {0x00C8, "9,5,\\grave{E}\\`{E}"},
    {0x00C9, "9,5,\\acute{E}\\'{E}"},
    {0x00CA, "7,5,\\hat{E}\\^{E}"},
    {0x00CB, "8,5,\\ddot{E}\\\"{E}"},
    {0x00CC, "9,5,\\grave{I}\\`{I}"},
    {0x00CD, "9,5,\\acute{I}\\'{I}"},
    {0x00CE, "7,5,\\hat{I}\\^{I}"},
    {0x00CF, "8,5,\\ddot{I}\\\"{I}"},
    {0x00D0, "4,4,\\DH \\DH "},
    {0x00D1, "9,5,\\tilde{N}\\~{N}"},
    {0x00D2, "9,5,\\grave{O}\\`{O}"},
    {0x00D3, "9,5,\\acute{O}\\'{O}"},
    {0x00D4, "7,5,\\hat{O}\\^{O}"},
    {0x00D5, "9,5,\\tilde{O}\\~{O}"},
    {0x00D6, "8,5,\\ddot{O}\\\"{O}"},
    {0x00D7, "7,9,\\times $\\times $"},
    {0x00D8, "3,3,\\O \\O "},
    {0x00D9, "9,5,\\grave{U}\\`{U}"},
    {0x00DA, "9,5,\\acute{U}\\'{U}"},
    {0x00DB, "7,5,\\hat{U}\\^{U}"},
    {0x00DC, "8,5,\\ddot{U}\\\"{U}"},
    {0x00DD, "9,5,\\acute{Y}\\'{Y}"},
    {0x00DE, "4,4,\\TH \\TH "},
    {0x00DF, "4,4,\\ss \\ss "},
    {0x00E0, "9,5,\\grave{a}\\`{a}"},
    {0x00E1, "9,5,\\acute{a}\\'{a}"},
    {0x00E2, "7,5,\\hat{a}\\^{a}"},
    {0x00E3, "9,5,\\tilde{a}\\~{a}"},
    {0x00E4, "8,5,\\ddot{a}\\\"{a}"},
    {0x00E5, "12,4,\\mathring{a}\\aa "},
    {0x00E6, "4,4,\\ae \\ae "},
    {0x00E7, "5,5,\\c{c}\\c{c}"},
    {0x00E8, "9,5,\\grave{e}\\`{e}"},
    {0x00E9, "9,5,\\acute{e}\\'{e}"},
    {0x00EA, "7,5,\\hat{e}\\^{e}"},
    {0x00EB, "8,5,\\ddot{e}\\\"{e}"},
    {0x00EC, "14,6,\\grave{\\imath}\\`{\\i}"},
    {0x00ED, "14,6,\\acute{\\imath}\\'{\\i}"},
    {0x00EE, "12,6,\\hat{\\imath}\\^{\\i}"},
    {0x00EF, "13,6,\\ddot{\\imath}\\\"{\\i}"},
    {0x00F0, "5,4,\\eth \\dh "},
    {0x00F1, "9,5,\\tilde{n}\\~{n}"},
    {0x00F2, "9,5,\\grave{o}\\`{o}"},
    {0x00F3, "9,5,\\acute{o}\\'{o}"},
    {0x00F4, "7,5,\\hat{o}\\^{o}"},
    {0x00F5, "9,5,\\tilde{o}\\~{o}"},
    {0x00F6, "8,5,\\ddot{o}\\\"{o}"},
    {0x00F7, "5,7,\\div $\\div $"},
    {0x00F8, "3,3,\\o \\o "},
    {0x00F9, "9,5,\\grave{u}\\`{u}"},
    {0x00FA, "9,5,\\acute{u}\\'{u}"},
    {0x00FB, "7,5,\\hat{u}\\^{u}"},
    {0x00FC, "8,5,\\ddot{u}\\\"{u}"},
    {0x00FD, "9,5,\\acute{y}\\'{y}"},
    {0x00FE, "4,4,\\th \\th "},
    {0x00FF, "8,5,\\ddot{y}\\\"{y}"},
    {0x0100, "7,5,\\bar{A}\\={A}"},
    {0x0101, "7,5,\\bar{a}\\={a}"},
    {0x0102, "9,5,\\breve{A}\\u{A}"},
    {0x0103, "9,5,\\breve{a}\\u{a}"},
    {0x0104, "0,5,\\k{A}"},
    {0x0105, "0,5,\\k{a}"},
    {0x0106, "9,5,\\acute{C}\\'{C}"},
    {0x0107, "9,5,\\acute{c}\\'{c}"},
    {0x0108, "7,5,\\hat{C}\\^{C}"},
    {0x0109, "7,5,\\hat{c}\\^{c}"},
    {0x010A, "7,5,\\dot{C}\\.{C}"},
    {0x010B, "7,5,\\dot{c}\\.{c}"},
    {0x010C, "9,5,\\check{C}\\v{C}"},
    {0x010D, "9,5,\\check{c}\\v{c}"},
    {0x010E, "9,5,\\check{D}\\v{D}"},
    {0x010F, "9,5,\\check{d}\\v{d}"},
    {0x0110, "4,4,\\DJ \\DJ "},
    {0x0111, "4,4,\\dj \\dj "},
    {0x0112, "7,5,\\bar{E}\\={E}"},
    {0x0113, "7,5,\\bar{e}\\={e}"},
    {0x0114, "9,5,\\breve{E}\\u{E}"},
    {0x0115, "9,5,\\breve{e}\\u{e}"},
    {0x0116, "7,5,\\dot{E}\\.{E}"},
    {0x0117, "7,5,\\dot{e}\\.{e}"},
    {0x0118, "0,5,\\k{E}"},
    {0x0119, "0,5,\\k{e}"},
    {0x011A, "9,5,\\check{E}\\v{E}"},
    {0x011B, "9,5,\\check{e}\\v{e}"},
    {0x011C, "7,5,\\hat{G}\\^{G}"},
    {0x011D, "7,5,\\hat{g}\\^{g}"},
    {0x011E, "9,5,\\breve{G}\\u{G}"},
    {0x011F, "9,5,\\breve{g}\\u{g}"},
    {0x0120, "7,5,\\dot{G}\\.{G}"},
    {0x0121, "7,5,\\dot{g}\\.{g}"},
    {0x0122, "5,5,\\c{G}\\c{G}"},
    {0x0123, "5,5,\\c{g}\\c{g}"},
    {0x0124, "7,5,\\hat{H}\\^{H}"},
    {0x0125, "7,5,\\hat{h}\\^{h}"},
    {0x0128, "9,5,\\tilde{I}\\~{I}"},
    {0x0129, "14,6,\\tilde{\\imath}\\~{\\i}"},
    {0x012A, "7,5,\\bar{I}\\={I}"},
    {0x012B, "12,6,\\bar{\\imath}\\={\\i}"},
    {0x012C, "9,5,\\breve{I}\\u{I}"},
    {0x012D, "14,6,\\breve{\\imath}\\u{\\i}"},
    {0x012E, "5,5,\\k{I}\\k{I}"},
    {0x012F, "10,6,\\k{\\imath}\\k{\\i}"},
    {0x0130, "7,5,\\dot{I}\\.{I}"},
    {0x0131, "7,3,\\imath \\i "},
    {0x0134, "7,5,\\hat{J}\\^{J}"},
    {0x0135, "12,6,\\hat{\\jmath}\\^{\\j}"},
    {0x0136, "5,5,\\c{K}\\c{K}"},
    {0x0137, "5,5,\\c{k}\\c{k}"},
    {0x0139, "9,5,\\acute{L}\\'{L}"},
    {0x013A, "9,5,\\acute{l}\\'{l}"},
    {0x013B, "5,5,\\c{L}\\c{L}"},
    {0x013C, "5,5,\\c{l}\\c{l}"},
    {0x013D, "9,5,\\check{L}\\v{L}"},
    {0x013E, "9,5,\\check{l}\\v{l}"},
    {0x0141, "3,3,\\L \\L "},
    {0x0142, "3,3,\\l \\l "},
    {0x0143, "9,5,\\acute{N}\\'{N}"},
    {0x0144, "9,5,\\acute{n}\\'{n}"},
    {0x0145, "5,5,\\c{N}\\c{N}"},
    {0x0146, "5,5,\\c{n}\\c{n}"},
    {0x0147, "9,5,\\check{N}\\v{N}"},
    {0x0148, "9,5,\\check{n}\\v{n}"},
    {0x014A, "4,4,\\NG \\NG "},
    {0x014B, "4,4,\\ng \\ng "},
    {0x014C, "7,5,\\bar{O}\\={O}"},
    {0x014D, "7,5,\\bar{o}\\={o}"},
    {0x014E, "9,5,\\breve{O}\\u{O}"},
    {0x014F, "9,5,\\breve{o}\\u{o}"},
    {0x0150, "5,5,\\H{O}\\H{O}"},
    {0x0151, "5,5,\\H{o}\\H{o}"},
    {0x0152, "4,4,\\OE \\OE "},
    {0x0153, "4,4,\\oe \\oe "},
    {0x0154, "9,5,\\acute{R}\\'{R}"},
    {0x0155, "9,5,\\acute{r}\\'{r}"},
    {0x0156, "5,5,\\c{R}\\c{R}"},
    {0x0157, "5,5,\\c{r}\\c{r}"},
    {0x0158, "9,5,\\check{R}\\v{R}"},
    {0x0159, "9,5,\\check{r}\\v{r}"},
    {0x015A, "9,5,\\acute{S}\\'{S}"},
    {0x015B, "9,5,\\acute{s}\\'{s}"},
    {0x015C, "7,5,\\hat{S}\\^{S}"},
    {0x015D, "7,5,\\hat{s}\\^{s}"},
    {0x015E, "5,5,\\c{S}\\c{S}"},
    {0x015F, "5,5,\\c{s}\\c{s}"},
    {0x0160, "9,5,\\check{S}\\v{S}"},
    {0x0161, "9,5,\\check{s}\\v{s}"},
    {0x0162, "5,5,\\c{T}\\c{T}"},
    {0x0163, "5,5,\\c{t}\\c{t}"},
    {0x0164, "9,5,\\check{T}\\v{T}"},
    {0x0165, "9,5,\\check{t}\\v{t}"},
    {0x0168, "9,5,\\tilde{U}\\~{U}"},
    {0x0169, "9,5,\\tilde{u}\\~{u}"},
    {0x016A, "7,5,\\bar{U}\\={U}"},
    {0x016B, "7,5,\\bar{u}\\={u}"},
    {0x016C, "9,5,\\breve{U}\\u{U}"},
    {0x016D, "9,5,\\breve{u}\\u{u}"},
    {0x016E, "12,5,\\mathring{U}\\r{U}"},
    {0x016F, "12,5,\\mathring{u}\\r{u}"},
    {0x0170, "5,5,\\H{U}\\H{U}"},
    {0x0171, "5,5,\\H{u}\\H{u}"},
    {0x0172, "5,5,\\k{U}\\k{U}"},
    {0x0173, "5,5,\\k{u}\\k{u}"},
    {0x0174, "7,5,\\hat{W}\\^{W}"},
    {0x0175, "7,5,\\hat{w}\\^{w}"},
    {0x0176, "7,5,\\hat{Y}\\^{Y}"},
    {0x0177, "7,5,\\hat{y}\\^{y}"},
    {0x0178, "8,5,\\ddot{Y}\\\"{Y}"},
    {0x0179, "9,5,\\acute{Z}\\'{Z}"},
    {0x017A, "9,5,\\acute{z}\\'{z}"},
    {0x017B, "7,5,\\dot{Z}\\.{Z}"},
    {0x017C, "7,5,\\dot{z}\\.{z}"},
    {0x017D, "9,5,\\check{Z}\\v{Z}"},
    {0x017E, "9,5,\\check{z}\\v{z}"},
    {0x2013, "2,12,--\\textendash "},
    {0x2014, "3,12,---\\textemdash "},
    {0x2018, "1,15,`\\textquoteleft "},
    {0x2019, "1,16,'\\textquoteright "},
    {0x201A, "1,16,,\\quotesinglbase "},
    {0x201C, "2,18,``\\textquotedblleft "},
    {0x201D, "1,19,\"\\textquotedblright "},
    {0x201E, "2,14,,,\\quotedblbase "},
    {0x2020, "5,5,\\dag \\dag "},
    {0x2021, "6,6,\\ddag \\ddag "},
    {0x2039, "15,15,\\guilsinglleft \\guilsinglleft "},
    {0x203A, "16,16,\\guilsinglright \\guilsinglright "},
    {0x20A3, "11,11,\\textfranc \\textfranc "},
    {0x20A4, "10,10,\\textlira \\textlira "},
    {0x20A7, "12,12,\\textpeseta \\textpeseta "},
    {0x20AC, "16,10,\\mbox{\\texteuro}\\texteuro "},
    {0x2112, "12,12,\\wyrLaplace \\wyrLaplace "},
    {0x2131, "12,12,\\wyrFourier \\wyrFourier "},
    {0xF8FF, "0,0,"},
    {0xFB01, "2,2,fifi"},
    {0xFB02, "2,2,flfl"},
};

// Checks at compile time that the code points ascend strictly. The comparison is >=, so a
// duplicated code point fails as well as a misplaced one.
constexpr bool FormsSorted()
{
    // Starts at 1 because each row is compared with the one before it.
    for (std::size_t i = 1; i < std::size(kCharacterForms); ++i) {
        if (kCharacterForms[i - 1].codePoint >= kCharacterForms[i].codePoint) return false;
    }
    return true;
}
// CharacterFormEntry searches this table by halves, and a row out of order could be missed without
// a sign. This turns such an edit into a build error.
static_assert(FormsSorted());

// Written in decimal, unlike the hexadecimal tables above: 8221 is U+201D and 305 is U+0131. The
// 16-bit element type cannot hold a code point above 65535. The letters 197 and 229 are left out
// on purpose of NeedsSeparator's flag, which decides about them.
constexpr std::uint16_t kSeparatorSet[] = {
    42,  92,  161, 162, 163, 164, 165, 167, 169, 171, 174, 182,  183,  187,  191,  198,  208,  216,  222,  223,  230,  240,
    248, 254, 272, 273, 305, 321, 322, 330, 331, 338, 339, 8221, 8224, 8225, 8249, 8250, 8355, 8356, 8359, 8364, 8466, 8497,
};

// One-byte texts for the bytes of an input encoding.
constexpr std::array<std::array<char, 2>, 256> MakeSingleBytes()
{
    // Value-initialised first, because a constant expression may not read indeterminate array
    // elements. Each row then becomes its byte followed by a zero, so it can be used as a C
    // string.
    std::array<std::array<char, 2>, 256> bytes{};
    for (int i = 0; i < 256; ++i) bytes[i] = {static_cast<char>(i), '\0'};
    return bytes;
}
// Static storage lets UnicodeToLaTeX return a pointer to a single byte without allocating or
// leaving it dangling. Row 0 is an empty string, which is why that function refuses byte 0.
constexpr auto kSingleBytes = MakeSingleBytes();

// A substitute for a character, with separate forms for text and mathematics. A null in one field
// makes UnicodeFallbackForm fail for that mode alone.
struct FallbackForm {
    std::uint32_t codePoint;
    const char* text;  // null: none
    const char* math;  // null: none
};

// None of these code points is in kCharacterForms, so the two tables do not compete. The rows are
// scanned one after another and need no order. The empty groups around the double-struck text
// forms, as in "{}$\\mathbb{C}${}", keep their dollar signs from touching a neighbouring one,
// which TeX would read as the start of display mathematics.
constexpr FallbackForm kFallbackForms[] = {
    {0x00A6, "$\\vert$", "{\\vert}"},
    {0x00A8, "\\\"{}", "\\ddot{}"},
    {0x00AA, "${{}^a}$", "{{}^a}"},
    {0x00AF, "\\={}", "\\bar{}"},
    {0x00B0, "${{}^\\circ}$", "{{}^\\circ}"},
    {0x00B2, "${{}^2}$", "{{}^2}"},
    {0x00B3, "${{}^3}$", "{{}^3}"},
    {0x00B4, "\\'{}", "{\\acute{}}"},
    {0x00B5, "$\\mu$", "{\\mu}"},
    {0x00B8, "\\c{}", nullptr},
    {0x00B9, "${{}^1}$", "{{}^1}"},
    {0x00BA, "${{}^o}$", "{{}^o}"},
    {0x00BC, "$\\frac14$", "{\\frac14}"},
    {0x00BD, "$\\frac12$", "{\\frac12}"},
    {0x00BE, "$\\frac34$", "{\\frac34}"},
    {0x0126, "H\\llap{\\protect\\rule[1.1ex]{.735em}{.1ex}}", "H\\llap{\\protect\\rule[1.1ex]{.735em}{.1ex}}"},
    {0x0127, "h{\\hskip-.2em}\\llap{\\protect\\rule[1.1ex]{.325em}{.1ex}}{\\hskip.2em}",
     "h{\\hskip-.2em}\\llap{\\protect\\rule[1.1ex]{.325em}{.1ex}}{\\hskip.2em}"},
    {0x0132, "\\symbol{156}", "\\symbol{156}"},
    {0x0133, "\\symbol{188}", "\\symbol{188}"},
    {0x013F, "L{\\hskip-.05em}\\llap{\\raise.5ex\\hbox{$\\cdot$}}{\\hskip.05em}",
     "L{\\hskip-.05em}\\llap{\\raise.5ex\\hbox{$\\cdot$}}{\\hskip.05em}"},
    {0x0140, "l{\\hskip.15em}\\llap{\\raise.25ex\\hbox{$\\cdot$}}", "l{\\hskip.15em}\\llap{\\raise.25ex\\hbox{$\\cdot$}}"},
    {0x0149, "n{\\hskip-.3em}\\llap{\\raise1.5ex\\hbox{,}}{\\hskip.3em}", "n{\\hskip-.3em}\\llap{\\raise1.5ex\\hbox{,}}{\\hskip.3em}"},
    {0x0166, "T{\\hskip-.05em}\\llap{\\protect\\rule[.7ex]{.6em}{.1ex}}{\\hskip.05em}",
     "T{\\hskip-.05em}\\llap{\\protect\\rule[.7ex]{.6em}{.1ex}}{\\hskip.05em}"},
    {0x0167, "t{\\hskip-.05em}\\llap{\\protect\\rule[.7ex]{.36em}{.1ex}}{\\hskip.05em}",
     "t{\\hskip-.05em}\\llap{\\protect\\rule[.7ex]{.36em}{.1ex}}{\\hskip.05em}"},
    {0x03A9, nullptr, "\\Omega"},
    {0x03BC, nullptr, "\\mu"},
    {0x2032, "${}^{\\prime }$", "{}^{\\prime }"},
    {0x2033, "${}^{\\prime \\prime}$", "{}^{\\prime \\prime}"},
    {0x2102, "{}$\\mathbb{C}${}", "\\mathbb{C}"},
    {0x2103, "${}^{\\circ}{\\rm C}$", "{}^{\\circ}{\\rm C}"},
    {0x2109, "${}^{\\circ}{\\rm F}$", "{}^{\\circ}{\\rm F}"},
    {0x210D, "{}$\\mathbb{H}${}", "\\mathbb{H}"},
    {0x2115, "{}$\\mathbb{N}${}", "\\mathbb{N}"},
    {0x2119, "{}$\\mathbb{P}${}", "\\mathbb{P}"},
    {0x211A, "{}$\\mathbb{Q}${}", "\\mathbb{Q}"},
    {0x211D, "{}$\\mathbb{R}${}", "\\mathbb{R}"},
    {0x2124, "{}$\\mathbb{Z}${}", "\\mathbb{Z}"},
    {0x212B, "{\\AA}", "\\text{\\AA}"},
};

// Lists the code points whose rows in kFallbackForms use \\mathbb. The two must be kept in step: a
// new \\mathbb row without a case here would be converted but not counted.
bool IsDoubleStruck(std::uint32_t codePoint)
{
    switch (codePoint) {
    case 0x2102:
    case 0x210D:
    case 0x2115:
    case 0x2119:
    case 0x211A:
    case 0x211D:
    case 0x2124: return true;
    default: return false;
    }
}

// Raised by UnicodeFallbackForm and shared by the whole program. Nothing here sets it back to
// zero; callers reach it through the reference that DoubleStruckLetterCount returns.
int g_doubleStruckLetters = 0;

// Reads the decimal number at text[pos] up to the comma; -1 when malformed.
int ReadFormLength(const char* text, int& pos)
{
    int value = 0;
    int digits = 0;
    // Six digits at most keep the value below 1,000,000, far from overflow. With a seventh digit
    // the loop stops in front of it, the comma test fails and the result is -1.
    while (text[pos] >= '0' && text[pos] <= '9' && digits < 6) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits == 0 || text[pos] != ',') return -1;
    // Steps over the comma, so that a second call with the same pos reads the next count and then
    // leaves pos at the first form. After a -1, pos may already have moved and is of no further
    // use.
    ++pos;
    return value;
}

// One pair for ConvertTextEscapes, which reads it in either direction.
struct EscapeRow {
    std::string_view escaped;
    std::string_view plain;
    // When 1, one blank after the escaped form is swallowed on the way to plain text, since it
    // merely ended the control word.
    int escapedFlag;
    // When 2, a blank is written after the escaped form unless the plain text has a blank next, so
    // the control word does not run into what follows.
    int plainFlag;
};

// The first matching row wins. Output is never scanned again, so the backslash that "\\{" adds is
// not escaped in turn by the backslash row. The quote rows take two characters, '' or ``; a single
// quote matches no row and is copied as it is.
constexpr EscapeRow kEscapeRows[] = {
    {"\\TEXTsymbol{\\backslash}", "\\", 0, 0},
    {"\\{", "{", 0, 0},
    {"\\}", "}", 0, 0},
    {"\\$", "$", 0, 0},
    {"\\%", "%", 0, 0},
    {"\\_", "_", 0, 0},
    {"\\symbol{94}", "^", 0, 0},
    {"\\symbol{126}", "~", 0, 0},
    {"\\&", "&", 0, 0},
    {"\\TEXTsymbol{\\vert}", "|", 0, 0},
    {"\\#", "#", 0, 0},
    {"\\TEXTsymbol{<}", "<", 0, 0},
    {"\\TEXTsymbol{>}", ">", 0, 0},
    {"\\textquotedblright", "''", 1, 2},
    {"\\textquotedblleft", "``", 1, 2},
    {"\\ ", " ", 0, 0},
};

}  // namespace

// Looks the name up by exact comparison, unlike the style lookups, which match prefixes. Returns 0
// for an unknown, null or empty name.
int FontCommandCode(const char* name, int length, bool* isSize)
{
    // Cleared before the early return, so the caller's flag is defined even when the name is
    // rejected.
    if (isSize != nullptr) *isSize = false;
    if (name == nullptr || length <= 0) return 0;
    const std::string_view key(name, static_cast<std::size_t>(length));
    for (const auto& declaration : kFontDeclarations) {
        if (declaration.name == key) {
            // "tiny" has four letters and is a size, and "cal" has three and is not. "frak" also
            // has four, so its code, shared with "mathfrak", is excluded by value.
            if (isSize != nullptr) *isSize = length >= 4 && declaration.code != 5333;
            return declaration.code;
        }
    }
    return 0;
}

// Searches the current mode's table, then kEitherMode, then the other mode's table. The last step
// lets a command used in the wrong mode still find a style: "textbf" in mathematics is missing
// from the first two and gives "bf" from kTextStyles. Null means that the name is no style
// command.
const char* MathAlphabetStyle(const char* name, int length, bool math)
{
    if (name == nullptr || length <= 0) return nullptr;
    const char* style = math ? FindStyle(kMathAlphabets, name, length) : FindStyle(kTextStyles, name, length);
    if (style == nullptr) style = FindStyle(kEitherMode, name, length);
    if (style == nullptr) { style = math ? FindStyle(kTextStyles, name, length) : FindStyle(kMathAlphabets, name, length); }
    return style;
}

// The way back from a style to a command name without its backslash. For "bf" it gives "bf" as a
// declaration, "mathbf" as a command in mathematics and "textbf" in text. Null tells the caller
// that the style has no name in the requested form, as with "md" as a declaration. The style must
// be zero-terminated.
const char* StyleCommandName(const char* style, bool math, bool commandForm)
{
    if (style == nullptr || style[0] == '\0') return nullptr;
    if (!commandForm) {
        for (std::string_view declaration : kOldDeclarations) {
            if (StartsZ(style, declaration)) return declaration.data();
        }
        return nullptr;
    }
    // Both tables have eleven rows and therefore the same array type, which is what lets the
    // conditional yield an array. Adding a row to just one makes it yield a pointer, and the loop
    // below no longer compiles.
    const auto& list = math ? kMathCommands : kTextCommands;
    for (const auto& pair : list) {
        if (StartsZ(style, pair.name)) return pair.value;
    }
    // Has the same name in both modes. It is reached in command form alone: the declaration branch
    // has already returned null for it.
    if (StartsZ(style, "bs")) return "boldsymbol";
    return nullptr;
}

// Tells whether the character's text form needs something after it to part it from the following
// text. With flag false the two ring letters count as well.
bool NeedsSeparator(std::uint32_t codePoint, bool flag)
{
    // U+00C5 and U+00E5 have the control words "\\AA " and "\\aa " as text forms but a braced
    // \\mathring in mathematics. They are in no other list, so with flag true they need no
    // separator.
    if (!flag && (codePoint == 197 || codePoint == 229)) return true;
    for (std::uint16_t member : kSeparatorSet) {
        if (member == codePoint) return true;
    }
    return false;
}

// Returns the raw entry with its counts still in front, for the caller to split, or null when the
// character has no row.
const char* CharacterFormEntry(std::uint32_t codePoint)
{
    const auto* begin = std::begin(kCharacterForms);
    const auto* end = std::end(kCharacterForms);
    const auto* it = std::lower_bound(begin, end, codePoint,
                                      [](const CharacterForm& form, std::uint32_t cp) { return form.codePoint < cp; });
    // The search stops at the first row not below the code point, which need not be the one
    // wanted. U+0126, for instance, lands on the row of U+0128 and must be refused.
    return (it != end && it->codePoint == codePoint) ? it->entry : nullptr;
}

// Maps a text symbol command to its character, or to 0 when it is unknown. The name is given with
// its backslash and without a trailing blank: "\\dag" gives U+2020.
std::uint32_t TextFormCharacter(std::string_view name)
{
    // LaTeX's own text symbol commands (its kernel defines them for every
    // text font encoding) print their character, as the form table's do;
    // the writer writes the character back in the form table's form or as
    // the character itself.
    static constexpr std::pair<std::string_view, std::uint32_t> kKernelSymbols[] = {
        {"\\textcopyright", 0x00A9},
        {"\\textregistered", 0x00AE},
        {"\\texttrademark", 0x2122},
        {"\\textservicemark", 0x2120},
        {"\\textdagger", 0x2020},
        {"\\textdaggerdbl", 0x2021},
        {"\\textsection", 0x00A7},
        {"\\textparagraph", 0x00B6},
        {"\\textbullet", 0x2022},
        {"\\textellipsis", 0x2026},
        {"\\textdegree", 0x00B0},
        {"\\textsterling", 0x00A3},
        {"\\textordfeminine", 0x00AA},
        {"\\textordmasculine", 0x00BA},
        {"\\textonehalf", 0x00BD},
        {"\\textonequarter", 0x00BC},
        {"\\textthreequarters", 0x00BE},
        {"\\textmu", 0x00B5},
        {"\\textpm", 0x00B1},
        {"\\texttimes", 0x00D7},
        {"\\textdiv", 0x00F7},
        {"\\textminus", 0x2212},
        {"\\textcent", 0x00A2},
        {"\\textyen", 0x00A5},
        {"\\textnumero", 0x2116},
        {"\\textcelsius", 0x2103},
        {"\\textohm", 0x2126},
        {"\\textleftarrow", 0x2190},
        {"\\textrightarrow", 0x2192},
        {"\\textuparrow", 0x2191},
        {"\\textdownarrow", 0x2193},
        {"\\textperthousand", 0x2030},
        {"\\textcircledP", 0x2117},
        {"\\textasteriskcentered", 0x2217},
        {"\\textlangle", 0x27E8},
        {"\\textrangle", 0x27E9},
    };
    // Built once from the form table (each text form that is one control
    // word, the first character that has it) and the kernel's symbols.
    static const std::map<std::string, std::uint32_t, std::less<>> kByName = [] {
        // The transparent comparison std::less<> lets the later find take the string_view
        // directly, without building a string for every lookup.
        std::map<std::string, std::uint32_t, std::less<>> names;
        for (const CharacterForm& form : kCharacterForms) {
            const std::string_view entry(form.entry);
            const std::size_t first = entry.find(',');
            const std::size_t second = first == std::string_view::npos ? first : entry.find(',', first + 1);
            if (second == std::string_view::npos) continue;
            // std::atoi stops at the comma, so it reads the first count here and, from the offset
            // after the first comma, the second one below.
            const std::size_t mathLength = static_cast<std::size_t>(std::atoi(form.entry));
            const std::size_t textLength = static_cast<std::size_t>(std::atoi(form.entry + first + 1));
            // Skips an entry whose counts reach past its end, so the substr below always cuts a
            // complete text form.
            if (second + 1 + mathLength + textLength > entry.size()) continue;
            std::string_view text = entry.substr(second + 1 + mathLength, textLength);
            // Drops the blank that ends a control word in the table, so "\\S " is stored under the
            // key "\\S".
            if (text.ends_with(' ')) text.remove_suffix(1);
            // Keeps just a backslash followed by letters. Accents such as "\\'{A}", formulas such
            // as "$\\pm $" and plain texts such as "fi" drop out, since they are no single command
            // name.
            if (text.size() < 2 || text[0] != '\\' ||
                !std::all_of(text.begin() + 1, text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
                continue;
            names.emplace(std::string(text), form.codePoint);
        }
        // The kernel's after the form table's: a form-table entry of the
        // same name stands.
        for (const auto& [command, character] : kKernelSymbols) names.emplace(std::string(command), character);
        return names;
    }();
    const auto it = kByName.find(name);
    return it == kByName.end() ? 0 : it->second;
}

// Reads TeX's \\char with a decimal, hexadecimal (\"), octal (') or character (`) constant. For
// \\char\"41 followed by a blank it returns 0x41, the letter A, and a length of 9: five for the
// command, three for the constant and one for the blank. The result is 0, with length left
// untouched, for other commands, missing digits and codes outside printable ASCII.
std::uint32_t CharCommandCharacter(std::string_view text, std::size_t* length)
{
    // A letter directly after the five characters makes it a different, longer command name.
    if (!text.starts_with("\\char") || (text.size() > 5 && std::isalpha(static_cast<unsigned char>(text[5])))) return 0;
    std::size_t i = 5;
    while (i < text.size() && (text[i] == ' ' || text[i] == '=')) ++i;
    if (i >= text.size()) return 0;
    std::uint32_t code = 0;
    if (text[i] == '`') {
        // A character constant: the character itself, or a control symbol's.
        ++i;
        if (i < text.size() && text[i] == '\\') ++i;
        if (i >= text.size()) return 0;
        // The cast keeps bytes from 0x80 up positive; the range test at the end then turns them
        // down.
        code = static_cast<unsigned char>(text[i]);
        ++i;
    } else {
        int base = 10;
        if (text[i] == '"') base = 16, ++i;
        else if (text[i] == '\'') base = 8, ++i;
        // Remembered so that a base mark or blank with no digit after it can be told from the
        // number zero.
        const std::size_t digits = i;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            int value = -1;
            if (c >= '0' && c <= '9') value = c - '0';
            else if (base == 16 && c >= 'A' && c <= 'F') value = c - 'A' + 10;
            // A character that is no digit of this base ends the number. An 8 after an octal mark
            // is such a character, and so is a lower-case letter in hexadecimal, as in TeX.
            if (value < 0 || value >= base) break;
            code = code * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(value);
            // Tested after every digit, so code is at most 0x10FFFF before the next multiplication
            // by 16 and cannot overflow 32 bits.
            if (code > 0x10FFFF) return 0;
        }
        if (i == digits) return 0;
        // TeX takes one blank after a number as its end. It is counted as part of the command, so
        // the caller does not print it.
        if (i < text.size() && text[i] == ' ') ++i;
    }
    // Printable ASCII: the codes every text font encoding shares.
    if (code < 0x20 || code > 0x7E) return 0;
    // Written on success alone; a caller that does not need the length may pass null.
    if (length) *length = i;
    return code;
}

// Turns a kept \\char command into ordinary LaTeX that prints the same character: \\char65 becomes
// "A" and \\char37 becomes "\\%". The result is empty when the text is not exactly one such
// command with blanks after it.
std::string CharCommandText(std::string_view kept)
{
    std::size_t length = 0;
    const std::uint32_t code = CharCommandCharacter(kept, &length);
    // Anything but white space after the command would be lost by the replacement, so such a text
    // is refused.
    if (code == 0 || kept.find_first_not_of(" \t\r\n", length) != std::string_view::npos) return {};
    const char c = static_cast<char>(code);
    if (c == '\\') return "\\textbackslash{}";
    if (c == '^') return "\\textasciicircum{}";
    if (c == '~') return "\\textasciitilde{}";
    if (std::string_view("{}$&#_%").find(c) != std::string_view::npos) return std::string("\\") + c;
    return std::string(1, c);
}

// Recognises the commands for the dashes and quotation marks, the ones that kCharacterForms writes
// for these same characters in text. The name must include its backslash and match as a whole; 0
// means that it is another command.
std::uint32_t PunctuationCommandCharacter(std::string_view name)
{
    static constexpr std::pair<std::string_view, std::uint32_t> kCommands[] = {
        {"\\textendash", 0x2013},     {"\\textemdash", 0x2014},       {"\\textquoteleft", 0x2018},     {"\\textquoteright", 0x2019},
        {"\\quotesinglbase", 0x201A}, {"\\textquotedblleft", 0x201C}, {"\\textquotedblright", 0x201D}, {"\\quotedblbase", 0x201E},
    };
    for (const auto& [command, character] : kCommands) {
        if (name == command) return character;
    }
    return 0;
}

// Prefers a single byte of the active input encoding and otherwise takes the form table. For
// U+00B1 without such a byte it gives "\\pm " with length 4 in mathematics and "$\\pm $" with
// length 6 in text. The text points at static storage and is bounded by length alone, because in a
// table entry the text form follows directly on the mathematics one.
bool UnicodeToLaTeX(std::uint32_t codePoint, const char*& text, int& length, bool math, bool& separator)
{
    // Set before anything can fail, so every false return leaves an empty text, length 0 and no
    // separator.
    text = "";
    length = 0;
    separator = false;
    if (const InputEncoding* encoding = ActiveInputEncoding()) {
        std::uint8_t byte = 0;
        char mode = 0;
        // Byte 0 would give an empty C string, so it falls through to the form table. A character
        // written as a byte leaves separator false, since no control word is involved.
        if (encoding->ToByte(codePoint, byte, mode) && byte != 0) {
            text = kSingleBytes[byte].data();
            length = 1;
            return true;
        }
    }
    const char* entry = CharacterFormEntry(codePoint);
    if (entry == nullptr) return false;
    const int size = static_cast<int>(std::strlen(entry));
    // The shortest entry with a usable form has five characters: two one-digit counts, two commas
    // and one character. This turns away U+F8FF, whose entry is "0,0,".
    if (size < 5) return false;
    int pos = 0;
    const int m = ReadFormLength(entry, pos);
    const int t = m < 0 ? -1 : ReadFormLength(entry, pos);
    // Both counts must fit in the entry, or the returned length would reach past the literal.
    if (m < 0 || t < 0 || pos + m + t > size) return false;
    if (math) {
        // A zero count fails the call although the other mode may have a form, as with U+0104,
        // which has a text form alone.
        if (m == 0) return false;
        text = entry + pos;
        length = m;
        return true;
    }
    if (t == 0) return false;
    text = entry + pos + m;
    length = t;
    separator = NeedsSeparator(codePoint, false);
    return true;
}

// Looks up a substitute for a character and assigns it to out. On false, whether the character has
// no row or has no form for this mode, out is left as it was.
bool UnicodeFallbackForm(std::uint32_t codePoint, TextString& out, bool math)
{
    for (const auto& form : kFallbackForms) {
        if (form.codePoint != codePoint) continue;
        const char* text = math ? form.math : form.text;
        if (text == nullptr) return false;
        out.AssignText(text);
        // Counted after the form is assigned, in text and mathematics alike, so a failed lookup
        // does not raise the number.
        if (IsDoubleStruck(codePoint)) ++g_doubleStruckLetters;
        return true;
    }
    return false;
}

// Returns a reference rather than a value, so a caller can set the counter as well as read it.
int& DoubleStruckLetterCount() { return g_doubleStruckLetters; }

// Direction 1 turns plain text into TeX and any other value turns TeX back into plain text. "a_b"
// becomes "a\\_b" and returns as "a_b". Line ends differ by direction: the first drops one final
// CR LF and the second adds one. The result is appended to out, and outLength is the whole length
// of the buffer, earlier content included.
void ConvertTextEscapes(int direction, const char* text, int length, ByteBuffer& out, int& outLength, int& inputLength)
{
    // Reports the length as passed in, before a null text or a negative length is reduced to zero
    // below.
    inputLength = length;
    const std::uint32_t startLength = out.GetLength();
    if (text == nullptr || length < 0) length = 0;
    const std::string_view input(text == nullptr ? "" : text, static_cast<std::size_t>(length));
    std::size_t i = 0;
    if (direction == 1) {
        while (i < input.size()) {
            const EscapeRow* match = nullptr;
            for (const auto& row : kEscapeRows) {
                // substr stops at the end of the input, so a single quote in last place cannot
                // match the two-character rows or read beyond it.
                if (input.substr(i, row.plain.size()) == row.plain) {
                    match = &row;
                    break;
                }
            }
            if (match == nullptr) {
                out.AppendByte(static_cast<std::uint8_t>(input[i]));
                ++i;
                continue;
            }
            out.Append(match->escaped.data(), static_cast<std::uint32_t>(match->escaped.size()));
            i += match->plain.size();
            // A control word needs a blank before what follows; a blank that
            // follows is escaped by its own row.
            if (match->plainFlag == 2 && (i >= input.size() || input[i] != ' ')) { out.AppendByte(' '); }
        }
        const std::uint32_t end = out.GetLength();
        const char* data = out.GetData();
        // Measured from startLength, so a CR LF that was in the buffer before this call is not
        // removed. The size test comes first and also protects the two reads when nothing was
        // written.
        if (end >= startLength + 2 && data[end - 2] == '\r' && data[end - 1] == '\n') { out.SetLength(end - 2); }
    } else {
        while (i < input.size()) {
            const char c = input[i];
            // Zero bytes are dropped in this direction, while direction 1 copies them.
            if (c == '\0') {
                ++i;
                continue;
            }
            const EscapeRow* match = nullptr;
            // Every escaped form begins with a backslash, so other characters need no search of
            // the table.
            if (c == '\\') {
                for (const auto& row : kEscapeRows) {
                    if (input.substr(i, row.escaped.size()) == row.escaped) {
                        match = &row;
                        break;
                    }
                }
            }
            if (match == nullptr) {
                out.AppendByte(static_cast<std::uint8_t>(c));
                ++i;
                continue;
            }
            out.Append(match->plain.data(), static_cast<std::uint32_t>(match->plain.size()));
            i += match->escaped.size();
            // The blank that ended the control word is not text; an escaped
            // blank after it becomes a blank through its own row.
            if (match->escapedFlag == 1 && i < input.size() && input[i] == ' ') ++i;
        }
        // Added even when the input is empty or null, so this direction always yields at least a
        // line end.
        out.Append("\r\n", 2);
    }
    outLength = static_cast<int>(out.GetLength());
}

namespace {
// The marks stand for a lone brace and end in a balanced pair themselves, so a text that contains
// them still counts as balanced.
constexpr std::string_view kOpenMark = "\\QOB{}";
constexpr std::string_view kCloseMark = "\\QCB{}";
}  // namespace

// Replaces braces without a partner by marks so that the text can stand inside a brace group;
// RestoreUnpairedBraces undoes it. "a}b{c" becomes "a\\QCB{}b\\QOB{}c", while in "{a{b}" the inner
// pair stays and just the first brace is marked.
std::string MarkUnpairedBraces(std::string_view text)
{
    // Pairs are counted as the writer counts a group: a backslash takes
    // the character after it, a comment sign does not hide a brace.
    std::vector<std::size_t> open;
    std::vector<std::size_t> unpaired;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '{') {
            open.push_back(i);
        } else if (text[i] == '}') {
            if (open.empty()) unpaired.push_back(i);
            else open.pop_back();
        }
    }
    // What is left on the stack are opening braces that were never closed.
    unpaired.insert(unpaired.end(), open.begin(), open.end());
    if (unpaired.empty()) return std::string(text);
    // The copying loop below cuts the text between neighbouring offsets and relies on their
    // ascending order.
    std::sort(unpaired.begin(), unpaired.end());
    std::string out;
    // Enough for the worst case, as each marked brace grows from one character to the six of a
    // mark.
    out.reserve(text.size() + unpaired.size() * kOpenMark.size());
    std::size_t from = 0;
    for (std::size_t at : unpaired) {
        out.append(text.substr(from, at - from));
        out.append(text[at] == '{' ? kOpenMark : kCloseMark);
        from = at + 1;
    }
    out.append(text.substr(from));
    return out;
}

// Undoes MarkUnpairedBraces in one pass from the left. Reading a backslash together with its next
// character keeps the scan in step with the way the marks were set.
std::string RestoreUnpairedBraces(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\\') {
            if (text.substr(i, kOpenMark.size()) == kOpenMark) {
                out.push_back('{');
                i += kOpenMark.size();
                continue;
            }
            if (text.substr(i, kCloseMark.size()) == kCloseMark) {
                out.push_back('}');
                i += kCloseMark.size();
                continue;
            }
            // A backslash keeps the character after it ("\\QOB{}" is a
            // line break and text).
            out.append(text.substr(i, 2));
            // With a lone backslash at the very end substr copies just that one, and i passes the
            // size; the loop's < test still ends it.
            i += 2;
            continue;
        }
        out.push_back(text[i++]);
    }
    return out;
}

namespace {

// The listing's characters in a kept field's text: those between the
// delimiters after \lstinline and its options, or, for a short verb, after
// the field's first character. None when the text is not that shape.
std::optional<std::string_view> InlineListingBody(std::string_view name, std::string_view kept)
{
    // A short verb has no command in front, so its delimiter is the first character of the field.
    std::size_t p = 0;
    if (name == "lstinline") {
        constexpr std::string_view kCommand = "\\lstinline";
        if (!kept.starts_with(kCommand)) return std::nullopt;
        p = kCommand.size();
        // An option list runs to the first closing bracket, so \\lstinline[language=C]|a%b| has
        // its delimiter after that bracket and the body a%b. An unclosed list gives no body.
        if (p < kept.size() && kept[p] == '[') {
            const std::size_t close = kept.find(']', p);
            if (close == std::string_view::npos) return std::nullopt;
            p = close + 1;
        }
    }
    // An opening and a closing delimiter must both be there; this also protects the read of
    // kept[p] and the subtraction in the last line.
    if (p + 2 > kept.size()) return std::nullopt;
    const char closing = kept[p] == '{' ? '}' : kept[p];
    // The closing delimiter must be the last character, which rules out fields with anything after
    // the listing.
    if (kept.back() != closing) return std::nullopt;
    return kept.substr(p + 1, kept.size() - p - 2);
}

}  // namespace

// Rewrites kept inline listings as counted blocks: \\QTO{verb}{|a%b|} becomes \\QTv{3}{a%b}. With
// kWithCommentSign just the listings that contain a percent sign are changed. Fields of another
// shape stay as they are.
void KeptInlineListingsAsVerbatim(std::string& text, KeptListings which)
{
    for (const std::string_view name : {std::string_view("lstinline"), std::string_view("verb")}) {
        const std::string opening = "\\QTO{" + std::string(name) + "}{";
        for (std::size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1)) {
            // The reader marks a listing's lone braces, so the field's own braces pair.
            const std::size_t end = filtercore::BraceGroupEnd(text, at + opening.size() - 1);
            if (end == std::string::npos) continue;
            // end is the offset after the field's closing brace, so the field runs from the end of
            // the opening to end - 1.
            const std::string_view kept = std::string_view(text).substr(at + opening.size(), end - 1 - at - opening.size());
            const auto body = InlineListingBody(name, kept);
            if (!body || (which == KeptListings::kWithCommentSign && body->find('%') == std::string_view::npos)) continue;
            const std::string restored = RestoreUnpairedBraces(*body);
            // The count is taken after the braces are restored, because the marks are longer than
            // the braces they stand for. It also gives the body's extent where lone braces would
            // upset brace matching.
            const std::string block = "\\QTv{" + std::to_string(restored.size()) + "}{" + restored + "}";
            text.replace(at, end - at, block);
            // Leaves at on the block's last byte, so the search goes on behind it and does not
            // look into the listing just written.
            at += block.size() - 1;
        }
    }
}

// Turns \\footnote[3]{See x} in kept TeX into \\FOOTNOTE[3]{b}{\\PARA{..See x}}, with a paragraph
// header before the text. Notes in formulas, verbatim text, tables or \\QTO{footnote} fields are
// passed over, as are those whose number or argument does not have the plain shape.
void KeptFootnotesAsNotes(std::string& tex)
{
    constexpr std::string_view kNote = "\\footnote";
    if (tex.find(kNote) == std::string::npos) return;
    const std::vector<bool> apart = filtercore::FormulaOrVerbatimBytes(tex);
    // TeX loses the text of a footnote inside a table's cells: the reader
    // keeps such a note as a command of its own (\QTO{footnote}), and one
    // inside a table of kept text stays as written too.
    std::vector<bool> inTable(tex.size() + 1, false);
    for (const std::string_view table : {"tabular", "tabular*", "array", "tabularx", "tabulary"}) {
        // The closing brace is part of the search text, so "tabular" does not also find "tabular*"
        // or "tabularx".
        const std::string begin = "\\begin{" + std::string(table) + "}", end = "\\end{" + std::string(table) + "}";
        for (std::size_t at = tex.find(begin); at != std::string::npos; at = tex.find(begin, at + 1)) {
            // A table without its end marks all the rest of the text, so notes there are left
            // alone.
            const std::size_t close = tex.find(end, at);
            std::fill(inTable.begin() + static_cast<long>(at),
                      inTable.begin() + static_cast<long>(close == std::string::npos ? tex.size() : close), true);
        }
    }
    constexpr std::string_view kKeptNote = "\\QTO{footnote}{";
    // The result is built apart because apart and inTable are indexed by offsets in the unchanged
    // tex, which must hold until the loop is done.
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = tex.find(kNote); at != std::string::npos; at = tex.find(kNote, at + 1)) {
        std::size_t i = at + kNote.size();
        // A letter after the name means another command, such as \\footnotemark or \\footnotesize.
        // The last test looks back for the opening of a field that already holds this note.
        if (apart[at] || inTable[at] || (i < tex.size() && std::isalpha(static_cast<unsigned char>(tex[i]))) ||
            (at >= kKeptNote.size() && tex.compare(at - kKeptNote.size(), kKeptNote.size(), kKeptNote) == 0))
            continue;
        std::string number;
        if (i < tex.size() && tex[i] == '[') {
            const std::size_t close = tex.find(']', i);
            if (close == std::string::npos) continue;
            // Kept with its brackets, so it can be put behind \\FOOTNOTE unchanged; it stays empty
            // when the note has no number.
            number = tex.substr(i, close + 1 - i);
            if (number.find_first_not_of("[0123456789 ]") != std::string::npos) continue;  // a computed number: TeX's
            i = close + 1;
        }
        while (i < tex.size() && (tex[i] == ' ' || tex[i] == '\t')) ++i;
        if (i >= tex.size() || tex[i] != '{') continue;
        const std::size_t end = filtercore::BraceGroupEnd(tex, i);
        if (end == std::string::npos) continue;
        // The note's paragraph, as the reader writes one.
        char header[64];
        // Gives 038 followed by the tag, 38 characters with the three digits included, so it fits
        // in the 64 bytes of header.
        std::snprintf(header, sizeof header, "%03d<p type=\"texpara\" tag=\"Body Text\" >", 38);
        out.append(tex, from, at - from);
        out += "\\FOOTNOTE" + number + "{b}{\\PARA{" + header + tex.substr(i + 1, end - i - 2) + "}}";
        from = end;
        // Continues behind the note, so a note nested in its text is copied as written and not
        // converted a second time.
        at = end - 1;
    }
    // A conversion always moves from past 0, so 0 means that nothing was replaced and tex can stay
    // as it is.
    if (from == 0) return;
    out.append(tex, from);
    tex = std::move(out);
}

// Names are compared exactly and with case: "Verbatim" is listed separately from what
// VerbatimEnvironmentCode recognises. SetKeptVerbatimAside uses this to choose which environments
// it takes out.
bool IsKeptVerbatimEnvironment(std::string_view name)
{
    return VerbatimEnvironmentCode(name.data(), static_cast<int>(name.size())) == kVerbatimEnvironmentCode || name == "Verbatim" ||
           name == "lstlisting";
}

void KeptUrlsAsCharacters(std::string& text, const std::function<bool(std::string_view name)>& isUrl)
{
    constexpr std::string_view kKept = "\\QTO{";
    for (std::size_t at = text.find(kKept); at != std::string::npos; at = text.find(kKept, at + 1)) {
        const std::size_t nameEnd = text.find('}', at + kKept.size());
        // Guarantees that nameEnd + 2 is at most the text's size, so the compare below cannot
        // throw for a start out of range.
        if (nameEnd == std::string::npos || nameEnd + 1 >= text.size() || text[nameEnd + 1] != '{') continue;
        const std::string name = text.substr(at + kKept.size(), nameEnd - at - kKept.size());
        const std::string call = "\\" + name;
        // The field must start with the very command it is named after; isUrl is asked after that
        // cheaper test has passed.
        if (text.compare(nameEnd + 2, call.size(), call) != 0 || !isUrl(name)) continue;
        const std::size_t end = filtercore::BraceGroupEnd(text, nameEnd + 1);
        if (end == std::string::npos) continue;
        // The argument: what stands between its braces or its delimiters.
        std::size_t open = nameEnd + 2 + call.size();
        while (open < end - 1 && (text[open] == ' ' || text[open] == '\t')) ++open;
        if (open >= end - 1) continue;
        const char close = text[open] == '{' ? '}' : text[open];
        const std::size_t last = text[open] == '{' ? filtercore::BraceGroupEnd(text, open) - 1 : text.find(close, open + 1);
        // If the inner group has no end, last is npos - 1 rather than npos, and the comparison
        // with end - 1 catches it. The same test keeps a delimiter found beyond this field from
        // being used.
        if (last == std::string::npos || last >= end - 1 || last <= open) continue;
        std::string printed;
        // A backslash before a letter is kept, so a control word in the address stays one. The
        // other special characters become commands or get a backslash, with an empty group after
        // the named ones so that they do not join the letters behind them.
        for (std::size_t i = open + 1; i < last; ++i) {
            const char c = text[i];
            if (c == '~') printed += "\\textasciitilde{}";
            else if (c == '^') printed += "\\textasciicircum{}";
            else if (c == '\\' && i + 1 < last && std::isalpha(static_cast<unsigned char>(text[i + 1]))) printed += c;
            else if (c == '\\') printed += "\\textbackslash{}";
            else if (std::strchr("%$#&_{}", c) != nullptr) printed += std::string("\\") + c;
            else printed += c;
        }
        const std::string replaced = call + "{" + printed + "}";
        // Replaces from the command through its closing delimiter and keeps what follows in the
        // field. The offset end is out of date from here on.
        text.replace(nameEnd + 2, last + 1 - (nameEnd + 2), replaced);
        // The last character of the new call, so the search goes on behind it.
        at = nameEnd + 1 + replaced.size();
    }
}

// Takes verbatim environments out of the text and leaves numbered placeholders, with the contents
// appended to bodies. With the mark "V" and two bodies already stored, the next becomes " V2x ",
// its number being its index in bodies. The closing x keeps number 1 from being taken for the
// start of 10.
std::string SetKeptVerbatimAside(std::string_view latex, std::string_view mark, std::vector<std::string>& bodies)
{
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = latex.find("\\begin{"); at != std::string_view::npos; at = latex.find("\\begin{", at + 1)) {
        const std::size_t open = at + 7;
        const std::size_t close = latex.find('}', open);
        // Without a closing brace from here on, no later \\begin can be complete either, so the
        // remaining text is copied as it is.
        if (close == std::string_view::npos) break;
        const std::string name(latex.substr(open, close - open));
        if (!IsKeptVerbatimEnvironment(name)) continue;
        const std::string endText = "\\end{" + name + "}";
        const std::size_t end = latex.find(endText, close + 1);
        // An environment that never ends stops the search, and everything from it on stays in the
        // output.
        if (end == std::string_view::npos) break;
        std::string_view body = latex.substr(close + 1, end - close - 1);
        // The rest of the opening line (an option list, blanks) is no line
        // of the body.
        const std::size_t lineEnd = body.find('\n');
        // For "verbatim" the opening line is dropped just when it is blank, because text on it
        // belongs to the body. The other environments may have options there, such as
        // [language=C], so their first line goes in any case. A body without a line break is kept
        // whole.
        if (lineEnd != std::string_view::npos &&
            (name != "verbatim" || body.substr(0, lineEnd).find_first_not_of(" \t\r") == std::string_view::npos))
            body.remove_prefix(lineEnd + 1);
        while (!body.empty() && (body.back() == '\n' || body.back() == '\r' || body.back() == ' ')) body.remove_suffix(1);
        out.append(latex, from, at - from);
        // The number must be read before push_back, so that it is the index the body is about to
        // get.
        out += " " + std::string(mark) + std::to_string(bodies.size()) + "x ";
        // Brace marks are undone first, so that AuthorTex receives the body with its lone braces
        // back in place.
        bodies.push_back(filtercore::AuthorTex(RestoreUnpairedBraces(body)));
        from = end + endText.size();
        at = from - 1;
    }
    out.append(latex, from);
    return out;
}

// Reads a number of the given length and keeps its low 16 bits: a value of 0x1F600 comes back as
// 0xF600. A null or empty text gives 0, which cannot be told from a real zero.
std::uint16_t HexCode(const char* text, int length)
{
    if (text == nullptr || length <= 0) return 0;
    // The copy is bounded by length and supplies the C string that HexTextToInt takes, so the
    // input itself need not be zero-terminated.
    const TextString copy(text, length);
    return static_cast<std::uint16_t>(HexTextToInt(copy.c_str()) & 0xFFFF);
}
