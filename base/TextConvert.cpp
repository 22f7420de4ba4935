// Text conversions and formatting.
#include "TextConvert.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "AppResources.h"
#include "platform/codepage/CodePage.h"
#include "platform/core/Error.h"

// ---- Numbers to text ----------------------------------------------------------

TextString IntToText(int value) { return FormatText("%d", value); }

TextString UIntToText(unsigned value) { return FormatText("%u", value); }

// The width given to printf includes the two characters of "0x", hence digits + 2. With value 255
// and digits 4 the width is 6 and the text "0x00ff"; without the prefix the first two characters
// are dropped, leaving "00ff".
TextString HexToText(unsigned value, int digits, bool withPrefix)
{
    // Widths beyond any use are cut so the width arithmetic cannot overflow.
    if (digits > 4096) digits = 4096;
    if (digits < -4096) digits = -4096;
    TextString text = FormatText("%#0*x", digits + 2, value);
    return withPrefix ? text : text.Mid(2);
}

// "%g" keeps six significant digits and may switch to an exponent: 1234567 becomes "1.23457e+06".
// The text is therefore not suited to reading the same value back.
TextString DoubleToText(double value) { return FormatText("%g", value); }

TextString CharToText(char character) { return TextString(character, 1); }

// Writes the digits from the right end of a fixed field, then keeps the part from the last one
// written. A positive width is also the largest number of digits: 4095 in base 16 with width 2
// gives "FF". With pad the whole field is filled, so 255 with width 4 gives "00FF". The minus sign
// comes on top of the width.
TextString IntToDigits(int value, int base, const char* alphabet, int width, bool pad)
{
    static const char kDefaultAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    if (base > 62) base = 62;
    if (!alphabet) alphabet = kDefaultAlphabet;
    // An alphabet shorter than the base cannot spell its digits: the base
    // is cut to it rather than reading past its end.
    const int alphabetLength = static_cast<int>(strnlen(alphabet, 62));
    if (base > alphabetLength) base = alphabetLength;
    // Also reached with an empty alphabet, which has cut the base to 0. It must come before the
    // loop, which divides by the base.
    if (base <= 0) return TextString();
    const bool fill = pad && width > 0;
    // 32 places are enough for any unsigned 32-bit magnitude in base 2, the longest case without a
    // width.
    const int field = width > 0 ? width : 32;

    std::string digits(static_cast<size_t>(field), '\0');
    // Negating in unsigned arithmetic is defined for INT_MIN too, where -value would overflow.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    int at = field;
    while (at > 0) {
        digits[static_cast<size_t>(--at)] = alphabet[magnitude % static_cast<unsigned>(base)];
        magnitude /= static_cast<unsigned>(base);
        // Tested after a digit has been written, so that 0 still gives one digit.
        if (!fill && magnitude == 0) break;
    }
    std::string out = value < 0 ? "-" : "";
    out.append(digits, static_cast<size_t>(at), std::string::npos);
    return TextString(out.data(), static_cast<int>(out.size()));
}

// Takes the thousands as a run of M and then the largest step that fits, again and again. 1994
// gives M, leaves 994, then CM leaves 94, XC leaves 4 and IV leaves 0: "MCMXCIV". A negative value
// gets a minus sign in front, and 0 gives the empty string.
TextString IntToRoman(int value, bool upperCase)
{
    // The numeral is built in 64 characters; longer ones (magnitudes from
    // about 60,000) are outside the range and give the empty string.
    constexpr size_t kRoom = 63;
    unsigned m = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    // Tested before the run of M is built, so a huge value never allocates a long string.
    if (m / 1000 > kRoom) return TextString();
    std::string out = value < 0 ? "-" : "";
    out.append(m / 1000, 'M');
    m %= 1000;
    // One symbol or subtractive pair with its amount; repeat marks the symbols that may occur
    // several times in a row.
    struct Step {
        unsigned amount;
        const char* text;
        bool repeat;
    };
    // The amounts must stay in falling order, with each pair in front of the smaller symbols. Were
    // 100 tried before 400, 400 would become "CCCC".
    static const Step kSteps[] = {
        {900, "CM", false}, {500, "D", false}, {400, "CD", false}, {100, "C", true}, {90, "XC", false}, {50, "L", false},
        {40, "XL", false},  {10, "X", true},   {9, "IX", false},   {5, "V", false},  {4, "IV", false},  {1, "I", true},
    };
    for (const Step& step : kSteps) {
        while (m >= step.amount) {
            out += step.text;
            m -= step.amount;
            if (!step.repeat) break;
        }
    }
    // The sign and the letters behind the thousands count as well: 63000 just fits with 63
    // letters, while -63000 needs 64 characters and gives the empty string.
    if (out.size() > kRoom) return TextString();
    if (!upperCase) {
        for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return TextString(out.data(), static_cast<int>(out.size()));
}

// Repeats one letter instead of counting in base 26: 1 is "a", 26 is "z", 27 is "aa", 28 is "bb".
// For 28, k is 27, so the letter is 27 % 26 = 1, "b", and the count 27 / 26 + 1 = 2. Zero has no
// letter and gives the empty string.
TextString IntToLetters(int value, bool upperCase)
{
    if (value == 0) return TextString();
    const unsigned m = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    const unsigned k = m - 1;
    const char letter = static_cast<char>((upperCase ? 'A' : 'a') + k % 26);
    unsigned count = k / 26 + 1;
    // Bounds the length, since a large value would otherwise ask for millions of letters. From
    // 2601 on the count no longer grows, so different values can share one text.
    if (count > 100) count = 100;
    std::string out = value < 0 ? "-" : "";
    out.append(count, letter);
    return TextString(out.data(), static_cast<int>(out.size()));
}

// ---- Text to numbers ----------------------------------------------------------

int TextToInt(const char* text)
{
    if (!text) return 0;
    // Text in front of the first sign or digit is passed over: "abc-12" gives -12. A sign not
    // followed by a number ends the search all the same, so "a-b5" gives 0.
    const char* start = std::strpbrk(text, "-+0123456789");
    if (!start) return 0;
    // Read in 64 bits so that the clamps below can see values beyond int. Beyond 64 bits strtoll
    // itself stops at its limits, which the clamps bring down to INT_MAX or INT_MIN.
    const long long v = std::strtoll(start, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Reads behind the first "0x" anywhere in the text, or else from the first hexadecimal digit, up
// to the first character that is none. "w=0x1F" gives 1 * 16 + 15 = 31.
int HexTextToInt(const char* text)
{
    if (!text) return 0;
    const char* start = std::strstr(text, "0x");
    if (start) start += 2;
    else start = std::strpbrk(text, "0123456789ABCDEFabcdef");
    if (!start) return 0;
    // Unsigned, so that more than eight digits wrap instead of overflowing: the low 32 bits
    // remain, and "FFFFFFFF" comes out as -1.
    uint32_t sum = 0;
    for (const char* p = start; std::isxdigit(static_cast<unsigned char>(*p)); ++p) {
        const char c = *p;
        const uint32_t digit = std::isdigit(static_cast<unsigned char>(c))
                                   ? static_cast<uint32_t>(c - '0')
                                   : static_cast<uint32_t>(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        sum = sum * 16u + digit;  // the same as summing from the right with weights 1, 16, 256 ...
    }
    return static_cast<int>(sum);
}

// A "0x" anywhere in the text selects the hexadecimal reading, not only one at its start.
int TextToIntAuto(const char* text)
{
    if (!text) return 0;
    return std::strstr(text, "0x") ? HexTextToInt(text) : TextToInt(text);
}

// Skips to the first digit, point or sign, as TextToInt does. strtod follows the C locale's
// decimal sign, so the result for "2.5" depends on the LC_NUMERIC setting.
double TextToDouble(const char* text)
{
    if (!text) return 0.0;
    const char* start = std::strpbrk(text, "0123456789.+-");
    return start ? std::strtod(start, nullptr) : 0.0;
}

// ---- Hexadecimal byte text ------------------------------------------------------

namespace {
// Does not reject anything: a character that is no hexadecimal digit still yields some value from
// 0 to 15 because of the mask, so callers that care must check their input first.
unsigned HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    return static_cast<unsigned>(std::toupper(static_cast<unsigned char>(c)) - 'A' + 10) & 0x0F;
}
}  // namespace

// The first character supplies the upper four bits: '4' and '1' give 4 * 16 + 1 = 65.
unsigned char HexPairToByte(char high, char low)
{
    return static_cast<unsigned char>(((HexDigitValue(high) << 4) | HexDigitValue(low)) & 0xFF);
}

TextString ByteToHex(unsigned char byte)
{
    static const char kDigits[] = "0123456789ABCDEF";
    // The two characters have no terminating zero, so the length must be passed with them.
    const char text[2] = {kDigits[byte >> 4], kDigits[byte & 0x0F]};
    return TextString(text, 2);
}

// Goes by the stored length and writes two upper-case digits for each byte, so zero bytes inside
// the text are kept as "00". HexToTextBytes turns the result back into the same bytes.
TextString TextToHex(const TextString& text)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(static_cast<size_t>(text.GetLength()) * 2);
    for (int i = 0; i < text.GetLength(); ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return TextString(out.data(), static_cast<int>(out.size()));
}

TextString HexToTextBytes(const TextString& hexText)
{
    std::string out;
    // The condition i + 1 < length leaves out a single last character when the number of digits is
    // odd.
    for (int i = 0; i + 1 < hexText.GetLength(); i += 2) { out += static_cast<char>(HexPairToByte(hexText[i], hexText[i + 1])); }
    return TextString(out.data(), static_cast<int>(out.size()));
}

// ---- String resources -----------------------------------------------------------

namespace {
// The largest buffer LoadResText grows to; string resources are far shorter.
constexpr int kMaxResTextBuffer = 1 << 17;
}  // namespace

// Loads into a growing buffer, because a result that nearly fills the buffer may have been cut.
// The size doubles from 256 until there is room to spare or the limit is reached; at the limit the
// text is kept as it came. The result is false when nothing was loaded.
bool LoadResText(TextString& target, unsigned id)
{
    lwp::ModuleHandle module = GetAppResourceHandle();
    int size = 256;
    int n = 0;
    for (;;) {
        char* buffer = target.GetBuffer(size);
        n = LoadResString(module, id, buffer, size);
        // The buffer is released before the next GetBuffer, so each round starts from a string in
        // a settled state.
        target.ReleaseBuffer(n);
        if (n < size - 2 || size >= kMaxResTextBuffer) break;
        size *= 2;
    }
    return n > 0;
}

// Differs from LoadResText at the limit: a text that still fills the buffer of 16384 is dropped,
// target is emptied and the result is false.
bool LoadResTextFrom(TextString& target, unsigned id, lwp::ResModule* module)
{
    for (int size = 256; size <= 16384; size *= 2) {
        char* buffer = target.GetBuffer(size);
        const int n = LoadResString(module, id, buffer, size);
        target.ReleaseBuffer(n);
        if (n < size - 1) return n > 0;
    }
    target.Empty();
    return false;
}

TextString GetResText(unsigned id)
{
    TextString text;
    LoadResText(text, id);
    return text;
}

// The resource text is the format, so the arguments must match its conversions in number and type;
// the compiler cannot check that. The format is loaded into 256 bytes, and a longer one does not
// fit.
TextString FormatResText(unsigned id, ...)
{
    char format[256];
    if (LoadResString(GetAppResourceHandle(), id, format, sizeof format) <= 0) return TextString();
    va_list args;
    va_start(args, id);
    TextString text = FormatTextV(format, args);
    va_end(args);
    return text;
}

// ---- Formatting -------------------------------------------------------------------

TextString FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    TextString text = FormatTextV(format, args);
    va_end(args);
    return text;
}

// Formats in one pass when FormatLengthEstimate gave enough room and in two when it did not. A
// va_list is used up by reading it, so the estimate and each pass work on a copy and args itself
// stays unread. A null format gives the empty string.
TextString FormatTextV(const char* format, va_list args)
{
    TextString text;
    if (!format) return text;
    va_list copy;
    va_copy(copy, args);
    int room = FormatLengthEstimate(format, copy);
    va_end(copy);

    char* buffer = text.GetBuffer(room);
    va_copy(copy, args);
    // vsnprintf never writes more than room + 1 bytes and returns the length the full output
    // needs, so n > room tells exactly that the text was cut.
    const int n = std::vsnprintf(buffer, static_cast<size_t>(room) + 1, format, copy);
    va_end(copy);
    // A negative result is a formatting error, for instance a wide character that cannot be
    // converted; the buffer's content is then not used.
    if (n < 0) {
        text.Empty();
        return text;
    }
    if (n > room) {
        // The estimate was short: format again into the room of the real output.
        room = n;
        buffer = text.GetBuffer(room);
        va_copy(copy, args);
        std::vsnprintf(buffer, static_cast<size_t>(room) + 1, format, copy);
        va_end(copy);
    }
    // The length is taken up to the first zero, so a zero byte written by "%c" ends the text
    // there.
    text.ReleaseBuffer(-1);
    return text;
}

namespace {

// The test for zero is needed because strchr also finds the terminating zero of its list.
bool IsConversionLetter(char c) { return c && std::strchr("cCdiouxXeEfFgGaAnpsS", c) != nullptr; }

}  // namespace

// Walks the format and the arguments together and adds up a rough length. It need not be exact,
// since FormatTextV formats again when it was short. What must be exact is the type taken for each
// argument: one wrong va_arg puts all later ones out of step, and a later "%s" would then follow a
// bad pointer.
int FormatLengthEstimate(const char* format, va_list args)
{
    if (!format) return 0;
    va_list ap;
    va_copy(ap, args);
    // Summed in 64 bits, so that several huge widths cannot overflow before the cap at the end.
    long long total = 0;
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            ++total;
            ++p;
            continue;
        }
        ++p;
        if (*p == '%') {
            ++total;
            ++p;
            continue;
        }
        long long extra = 0;
        int width = 0;
        bool widthFromStar = false;
        for (; *p && std::strchr(" +-0#*", *p); ++p) {
            if (*p == '#') extra += 2;
            if (*p == '*') {
                const int w = va_arg(ap, int);
                // A negative width from "*" means left alignment with the same size, so its
                // magnitude counts. INT_MIN has no positive counterpart in int and becomes
                // INT_MAX.
                width = w < 0 ? (w == INT_MIN ? INT_MAX : -w) : w;
                widthFromStar = true;
            }
        }
        if (!widthFromStar) {
            for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
                // Further digits are read but ignored once the width has nine of them; the largest
                // value, 999999999, still fits in int.
                if (width < 100000000) width = width * 10 + (*p - '0');
            }
        }
        int precision = -1;
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                precision = va_arg(ap, int);
                // C treats a negative precision from "*" as if none had been given.
                if (precision < 0) precision = -1;
                ++p;
            } else {
                precision = 0;
                for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
                    if (precision < 100000000) precision = precision * 10 + (*p - '0');
                }
            }
        }
        // Size letters. "F" and "N" are skipped only in front of a conversion
        // letter (alone, "F" is the upper-case "f"). The C library's sizes
        // are read too, so that the arguments are taken with their own types.
        int longs = 0;
        bool longDouble = false;
        bool sized = false;  // j, z, t: 64-bit here
        for (;;) {
            const char c = *p;
            if ((c == 'F' || c == 'N') && IsConversionLetter(p[1])) {
                ++p;
                continue;
            }
            if (c == 'h') {
                ++p;
                continue;
            }
            if (c == 'l') {
                ++longs;
                ++p;
                continue;
            }
            if (c == 'q') {
                longs = 2;
                ++p;
                continue;
            }
            if (c == 'L') {
                longDouble = true;
                ++p;
                continue;
            }
            if (c == 'j' || c == 'z' || c == 't') {
                sized = true;
                ++p;
                continue;
            }
            break;
        }
        const char conv = *p;
        // The format ended inside a conversion, so there is no argument to take.
        if (!conv) break;
        ++p;
        long long count = 0;
        switch (conv) {
        case 'c':
        case 'C':
            (void)va_arg(ap, int);
            count = 2;
            break;
        case 's':
        case 'S':
            if (conv == 'S' || longs > 0) {
                const wchar_t* ws = va_arg(ap, const wchar_t*);
                // Counts wide characters, although their converted text may take more bytes; the
                // second pass in FormatTextV covers the difference.
                count = ws ? static_cast<long long>(std::wcslen(ws)) : 6;
            } else {
                const char* s = va_arg(ap, const char*);
                count = s ? static_cast<long long>(std::strlen(s)) : 6;  // "(null)"
            }
            if (count < 1) count = 1;
            break;
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
        case 'p':
            if (conv == 'p') (void)va_arg(ap, void*);
            else if (longs >= 2 || sized) (void)va_arg(ap, long long);
            else if (longs == 1) (void)va_arg(ap, long);
            else (void)va_arg(ap, int);
            // 32 characters hold any 64-bit integer even in octal, which needs 22 digits. Width
            // and precision are added rather than compared, which can only make the estimate
            // larger.
            count = std::max<long long>(32, static_cast<long long>(width) + (precision > 0 ? precision : 0));
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (longDouble) (void)va_arg(ap, long double);
            else (void)va_arg(ap, double);
            // The 32 can be too small here: 1e300 with "%f" has 301 digits, a point and 6
            // decimals, 308 characters. FormatTextV then takes its second pass.
            count = std::max<long long>(32, static_cast<long long>(width) + (precision > 0 ? precision : 0));
            break;
        // Writes no text, but its pointer must still be taken to keep the later arguments in step.
        case 'n': (void)va_arg(ap, void*); continue;
        default: continue;  // not a conversion: nothing counted, nothing taken
        }
        if (conv == 'c' || conv == 'C' || conv == 's' || conv == 'S') {
            if (count < width) count = width;
            if (precision >= 0 && count > precision) count = precision;
        }
        total += count + extra;
    }
    va_end(ap);
    // The cap at half of INT_MAX leaves callers free to add 1 for the terminating zero without
    // overflow.
    return total > INT_MAX / 2 ? INT_MAX / 2 : static_cast<int>(total);
}

// ---- FormatTextArgs ----------------------------------------------------------------

namespace {

// The type of value a conversion needs, which decides both the converter called for its field and
// the type taken from the extra arguments.
enum class ArgKind { None, Char, WideChar, String, Int, Unsigned, Double, Pointer, Count };

// One conversion of FormatTextArgs, read with the grammar of the estimate.
struct Conversion {
    bool valid = false;
    int end = 0;  // index behind the conversion letter
    int stars = 0;  // 0 to 2
    std::string spec;  // the conversion as the C library is to see it
    ArgKind kind = ArgKind::None;
};

// Expects a "%" at f[at] and reads flags, width, precision, size and letter in that order.
// "%-*.2f" gives the flag "-", the width "*", the precision ".2", one star and the kind Double.
// Anything it does not accept comes back with valid false, and the caller then leaves the "%" in
// the text.
Conversion ReadConversion(const char* f, int at)
{
    Conversion c;
    int i = at + 1;
    std::string flags;
    while (f[i] && std::strchr(" +-0#", f[i])) flags += f[i++];
    std::string width;
    if (f[i] == '*') {
        width = "*";
        ++c.stars;
        ++i;
    } else {
        while (std::isdigit(static_cast<unsigned char>(f[i]))) width += f[i++];
    }
    std::string precision;
    if (f[i] == '.') {
        precision = ".";
        ++i;
        if (f[i] == '*') {
            precision += '*';
            ++c.stars;
            ++i;
        } else {
            while (std::isdigit(static_cast<unsigned char>(f[i]))) precision += f[i++];
        }
    }
    char size = 0;
    if (f[i] == 'h' || f[i] == 'l') size = f[i++];
    const char letter = f[i];
    // The text ended before a letter came; valid is still false.
    if (!letter) return c;
    c.end = i + 1;
    char out = letter;
    switch (letter) {
    case 'c':
    case 'C':
        c.kind = size == 'l' ? ArgKind::WideChar : ArgKind::Char;
        out = size == 'l' ? 's' : 'c';  // a wide character is written as converted text
        break;
    case 's':
    case 'S':
        // A sized string is refused, since the string converter delivers plain char text.
        if (size == 'l') return c;
        c.kind = ArgKind::String;
        out = 's';
        break;
    case 'd':
    case 'i':
    case 'o':
        // The converter for this kind fills a 32-bit value, so a conversion with a size letter is
        // refused rather than given an argument of another type.
        if (size) return c;
        c.kind = ArgKind::Int;
        break;
    case 'u':
    case 'x':
    case 'X':
        if (size) return c;
        c.kind = ArgKind::Unsigned;
        break;
    case 'e':
    case 'f':
    case 'g':
    case 'G':
        if (size) return c;
        c.kind = ArgKind::Double;
        break;
    case 'p':
        if (size) return c;
        c.kind = ArgKind::Pointer;
        break;
    case 'n':
        if (size) return c;
        c.kind = ArgKind::Count;
        break;
    default: return c;
    }
    c.valid = true;
    // Put together without the size letter, so that the conversion matches the plain types that
    // FormatTextArgs hands to FormatWithStars.
    c.spec = "%" + flags + width + precision + out;
    return c;
}

// Doubles every "%" of text that does not start a conversion of
// FormatTextArgs, so that the C library formats the text as it stands.
std::string EscapeLiteral(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An existing "%%" is copied as a pair and stepped over whole. Doubling each half would
        // print two signs instead of one; a single one, as in "100%", becomes "100%%".
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
            out += "%%";
            ++i;
        } else if (text[i] == '%') {
            out += "%%";
        } else {
            out += text[i];
        }
    }
    return out;
}

// What the C library makes of escaped literal text: every "%%" one "%".
TextString RenderLiteral(const std::string& escaped)
{
    std::string out;
    for (size_t i = 0; i < escaped.size(); ++i) {
        out += escaped[i];
        if (escaped[i] == '%' && i + 1 < escaped.size() && escaped[i + 1] == '%') ++i;
    }
    return TextString(out.data(), static_cast<int>(out.size()));
}

// Passes the star values before the value itself, the order in which printf takes them. The value
// goes through a variable argument list unchecked, so T must be the type the conversion in format
// expects. stars must be 0 to 2 and agree with the "*" in format.
template <typename T> TextString FormatWithStars(const std::string& format, int stars, const int* values, T value)
{
    switch (stars) {
    case 0: return FormatText(format.c_str(), value);
    case 1: return FormatText(format.c_str(), values[0], value);
    default: return FormatText(format.c_str(), values[0], values[1], value);
    }
}

// The values of the extra arguments, taken only while the caller said
// there are some; zero values after that.
struct Extras {
    int left;
    // A pointer, so that each Take moves on the one list owned by FormatTextArgs.
    va_list* args;
    template <typename T> T Take()
    {
        if (left <= 0) return T();
        --left;
        // T must be a type that survives argument promotion: a char is passed as int and has to be
        // taken as int.
        return va_arg(*args, T);
    }
};

}  // namespace

// The first field of argumentText is the format, the following ones supply the values. With ',' as
// delimiter and a decimal intConverter, "%d of %d,3,5" appends "3 of 5" to target. An empty or
// missing field takes the next extra argument instead, in the order of the conversions. A filled
// value field without a converter gives zero or empty text. target must not be argumentText
// itself, because the fields are still being read from it while target grows.
void FormatTextArgs(const FormatArgConverters& converters, TextString& target, const TextString& argumentText, int extraCount, ...)
{
    va_list args;
    va_start(args, extraCount);
    Extras extras{extraCount, &args};

    TextTokenizer tokenizer(argumentText, converters.delimiter);
    TextString formatText;
    // The format is trimmed like any other field, so blanks at its ends are lost, and it cannot
    // contain the delimiter.
    tokenizer.Next(formatText);
    const char* f = formatText.c_str();
    const int length = formatText.GetLength();
    const uintptr_t user = converters.userData;

    // Takes the next field; false when there is none.
    auto nextField = [&](TextString& field) { return tokenizer.Next(field); };

    // Start of the text not yet written to target. It moves only when a conversion has been
    // handled, so skipped "%" signs stay part of the next piece.
    int pieceStart = 0;
    int i = 0;
    while (i < length) {
        if (f[i] != '%') {
            ++i;
            continue;
        }
        if (f[i + 1] == '%') {
            i += 2;
            continue;
        }
        Conversion conv = ReadConversion(f, i);
        if (!conv.valid) {
            ++i;
            continue;
        }  // stays in the text, as text

        int starValues[2] = {0, 0};
        bool exhausted = false;
        // The stars take their fields before the value does, as printf takes its arguments: "%*d"
        // uses one field for the width and the next for the number.
        for (int s = 0; s < conv.stars; ++s) {
            TextString field;
            const bool have = nextField(field);
            if (!have) exhausted = true;
            if (have && !field.IsEmpty() && converters.intConverter) {
                int32_t v = 0;
                converters.intConverter(&v, field, user);
                starValues[s] = v;
            } else {
                // Reached for an empty or missing field and also when there is no intConverter.
                starValues[s] = extras.Take<int>();
            }
        }
        TextString field;
        // After a missing star field no more fields are asked for, and the value comes from the
        // extra arguments.
        if (!exhausted && !nextField(field)) exhausted = true;
        field.Trim();
        // Brackets let a field keep blanks at its ends: "< a >" becomes " a ", since nothing trims
        // it afterwards. A field "<>" becomes empty and so takes an extra argument.
        StripAngleBrackets(field);
        const bool fromField = !exhausted && !field.IsEmpty();

        // The text in front of this conversion, with its "%" sequences as
        // they will be read by the C library.
        const std::string before = EscapeLiteral(std::string(f + pieceStart, static_cast<size_t>(i - pieceStart)));
        // The text in front and the conversion are formatted in one call, so the "%" signs of that
        // text have to be escaped first.
        const std::string format = before + conv.spec;
        TextString piece;
        switch (conv.kind) {
        case ArgKind::Char: {
            char v = 0;
            if (fromField && converters.charConverter) converters.charConverter(&v, field, user);
            else if (!fromField) v = static_cast<char>(extras.Take<int>());
            // Goes through unsigned char so that a character above 127 is not passed as a negative
            // number.
            piece = FormatWithStars(format, conv.stars, starValues, static_cast<int>(static_cast<unsigned char>(v)));
            break;
        }
        case ArgKind::WideChar: {
            char16_t v = 0;
            if (fromField && converters.wideCharConverter) converters.wideCharConverter(&v, field, user);
            else if (!fromField) v = static_cast<char16_t>(extras.Take<int>());
            char bytes[8] = {};
            // The array starts zeroed and one byte is held back from the conversion, so the bytes
            // always end in a zero. A zero character is not converted and gives empty text.
            if (v != 0) lwp::WideToMultiByte(lwp::kCodePageAnsi, &v, 1, bytes, sizeof bytes - 1);
            piece = FormatWithStars(format, conv.stars, starValues, static_cast<const char*>(bytes));
            break;
        }
        case ArgKind::String: {
            // Declared outside the branch because v points into it until the piece has been
            // formatted.
            TextString text;
            const char* v = "";
            if (fromField && converters.stringConverter) {
                FillSizedText(converters.stringConverter, text, field, user);
                v = text.c_str();
            } else if (!fromField) {
                const char* extra = extras.Take<const char*>();
                // A null pointer is replaced by empty text, since "%s" must not be given null.
                v = extra ? extra : "";
            }
            piece = FormatWithStars(format, conv.stars, starValues, v);
            break;
        }
        case ArgKind::Int: {
            int32_t v = 0;
            if (fromField && converters.intConverter) converters.intConverter(&v, field, user);
            else if (!fromField) v = extras.Take<int>();
            piece = FormatWithStars(format, conv.stars, starValues, v);
            break;
        }
        case ArgKind::Unsigned: {
            uint32_t v = 0;
            if (fromField && converters.unsignedConverter) converters.unsignedConverter(&v, field, user);
            else if (!fromField) v = extras.Take<unsigned>();
            piece = FormatWithStars(format, conv.stars, starValues, v);
            break;
        }
        case ArgKind::Double: {
            double v = 0.0;
            if (fromField && converters.doubleConverter) converters.doubleConverter(&v, field, user);
            else if (!fromField) v = extras.Take<double>();
            piece = FormatWithStars(format, conv.stars, starValues, v);
            break;
        }
        case ArgKind::Pointer: {
            void* v = nullptr;
            if (fromField && converters.pointerConverter) converters.pointerConverter(&v, field, user);
            else if (!fromField) v = extras.Take<void*>();
            piece = FormatWithStars(format, conv.stars, starValues, v);
            break;
        }
        case ArgKind::Count:
            // Nothing is written for the count; the text in front stays.
            if (!fromField) extras.Take<void*>();
            piece = RenderLiteral(before);
            break;
        case ArgKind::None: break;
        }
        target += piece;
        pieceStart = conv.end;
        i = conv.end;
        // With the fields used up, this conversion was the last one handled; the text behind it is
        // appended below as it stands.
        if (exhausted) break;
    }
    if (pieceStart < length) target.AppendBytes(length - pieceStart, f + pieceStart);
    va_end(args);
}

// ---- Splitting and small text functions ------------------------------------------

TextTokenizer::TextTokenizer(const TextString& source, char delimiter)
    : position_(0), delimiter_(static_cast<unsigned char>(delimiter)), source_(&source)
{
    // One delimiter at the very start is skipped, so ",a,b" gives "a" first. A second one still
    // counts: ",,a" begins with an empty field. Only the address of source is kept, so the string
    // must outlive the tokenizer and stay unchanged.
    if (!source.IsEmpty() && source[0] == delimiter) position_ = 1;
}

// Fields are trimmed, and an empty one between two delimiters still returns true, so the result
// and not the text tells the end. A delimiter at the very end opens no further field: "a," gives
// "a" and then false. target must not be the source string, which is still being read.
bool TextTokenizer::Next(TextString& target)
{
    const int length = source_ ? source_->GetLength() : 0;
    if (position_ >= length) {
        target.Empty();
        return false;
    }
    const char* text = source_->c_str();
    const void* hit = std::memchr(text + position_, static_cast<unsigned char>(delimiter_), static_cast<size_t>(length - position_));
    const int end = hit ? static_cast<int>(static_cast<const char*>(hit) - text) : length;
    target.AssignBytes(end - position_, text + position_);
    target.Trim();
    position_ = hit ? end + 1 : length;
    return true;
}

// Counts from 0: index 1 of "a,b,c" is "b". A negative index or one behind the last field gives
// the empty string, just as an empty field does. Each call splits from the start again, so a loop
// over many fields is better served by one TextTokenizer.
TextString GetDelimitedField(const TextString& source, int index, char delimiter)
{
    TextString field;
    if (index < 0) return field;
    TextTokenizer tokenizer(source, delimiter);
    for (int i = 0; i <= index; ++i) {
        if (!tokenizer.Next(field)) return TextString();
    }
    return field;
}

void StripAngleBrackets(TextString& text)
{
    text.Trim();
    const int n = text.GetLength();
    // Removes one pair only, so "<<a>>" becomes "<a>", and does not trim what was inside. The
    // length test also keeps the index n - 1 valid for empty text.
    if (n >= 2 && text[0] == '<' && text[n - 1] == '>') text = text.MidCount(1, n - 2);
}

// Keeps the buffer when it is large enough and otherwise replaces it, so buffer must be null or
// come from new[], and the caller owns the result. size is passed by value: after a replacement
// the caller's own figure is out of date.
void CopyTextToBuffer(const TextString& text, char*& buffer, int size)
{
    const int length = text.GetLength();
    // The text needs length + 1 characters with its zero.
    if (!buffer || size < length + 1) {
        delete[] buffer;
        buffer = new char[static_cast<size_t>(length) + 1];
    }
    // Copies the terminating zero along with the text.
    std::memcpy(buffer, text.c_str(), static_cast<size_t>(length) + 1);
}

const char* TextOf(const TextString* string) { return string ? string->c_str() : nullptr; }

// Calls the converter twice: first without a buffer to learn the length n, then with a buffer and
// its room, n + 1 characters. Both calls get the same field and user data, and the converter must
// give the same length each time. Without a converter target becomes empty.
void FillSizedText(FormatStringConverter converter, TextString& target, const TextString& field, uintptr_t userData)
{
    if (!converter) {
        target.Empty();
        return;
    }
    int n = 0;
    converter(nullptr, &n, field, userData);
    if (n < 0) n = 0;
    char* buffer = target.GetBuffer(n + 1);
    // Leaves empty text if the second call writes nothing.
    buffer[0] = '\0';
    int room = n + 1;
    converter(buffer, &room, field, userData);
    // Ends the text even when the converter filled all n + 1 characters it was offered, one more
    // than n; ReleaseBuffer(-1) needs that zero.
    buffer[n + 1] = '\0';
    // The length is taken up to the zero, so that the string and its text agree.
    target.ReleaseBuffer(-1);
}

// ---- Wide characters and code pages -------------------------------------------------

int WideCompare(const char16_t* a, const char16_t* b, int count)
{
    static const char16_t kEmpty[1] = {0};
    // A null pointer compares as an empty string, so it equals "" and comes before any other text.
    if (!a) a = kEmpty;
    if (!b) b = kEmpty;
    for (int i = 0; i < count; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        // Both units are equal here, so a zero means both strings ended together; reading on would
        // pass their ends.
        if (a[i] == 0) return 0;
    }
    return 0;
}

// Folds both sides unit by unit before comparing, so the order is that of the upper-case codes:
// '_' (95) comes after 'a', which counts as 'A' (65).
int WideCompareNoCase(const char16_t* a, const char16_t* b, int count)
{
    static const char16_t kEmpty[1] = {0};
    if (!a) a = kEmpty;
    if (!b) b = kEmpty;
    for (int i = 0; i < count; ++i) {
        const char16_t x = FoldWideUpper(a[i]);
        const char16_t y = FoldWideUpper(b[i]);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
    return 0;
}

char16_t FoldWideUpper(char16_t unit)
{
    if (unit <= 127) return static_cast<char16_t>(std::toupper(unit));
    // The Latin-1 small letters lie 32 above their capitals, so 233 becomes 201. 247 is the
    // division sign and has no capital.
    if (unit >= 224 && unit <= 254 && unit != 247) return static_cast<char16_t>(unit - 32);
    // The capital of this letter lies outside Latin-1, so the offset of 32 does not apply.
    if (unit == 255) return 376;
    if (unit == 378) return 377;
    // Latin Extended-A pairs: the small letter follows its capital.
    if (unit >= 257 && unit < 311 && (unit & 1)) return static_cast<char16_t>(unit - 1);
    // In this stretch the capitals have odd codes and the small letters even ones, the reverse of
    // the ranges around it: 322 becomes 321.
    if (unit >= 314 && unit < 328 && !(unit & 1)) return static_cast<char16_t>(unit - 1);
    if (unit >= 331 && unit < 375 && (unit & 1)) return static_cast<char16_t>(unit - 1);
    return unit;
}

int MultiByteToWide(const char* text, int byteCount, char16_t* output, int outputCount, unsigned codePage)
{
    // The code page comes first here but last in this function's own parameters.
    return lwp::MultiByteToWide(codePage, text, byteCount, output, outputCount);
}

bool IsDbcsCodePage(unsigned codePage) { return lwp::IsDbcsCodePage(codePage); }

bool IsValidCodePageId(unsigned codePage) { return lwp::IsValidCodePage(codePage); }

bool IsLeadByte(unsigned char byte, unsigned codePage) { return lwp::IsDbcsLeadByte(byte, codePage); }

TextString SystemErrorText(unsigned code)
{
    // Code 0 stands for the calling thread's last error, so call this directly after the failing
    // call, before another one can change that value. If it is 0 as well, the result is the empty
    // string.
    if (code == 0) code = lwp::GetLastError();
    if (code == 0) return EmptyTextString;
    const std::string text = lwp::SystemMessageText(code);
    if (text.empty()) return EmptyTextString;
    return TextString(text.data(), static_cast<int>(text.size()));
}
