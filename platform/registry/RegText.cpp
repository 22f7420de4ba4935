/*
 * Converts between single lines of registry text and typed values, keeping no state between calls.
 * ParseLine decides the kind of line and hands its data to the quoted-text, byte or number reader.
 * When it answers kContinues, the caller adds the next line with JoinContinued and parses the
 * whole joined line again. The writing functions return or append pieces that the caller puts
 * together into a line, in forms that ParseLine reads back.
 */
#include "platform/registry/RegText.h"

#include <cstdio>
#include "AsciiText.h"

namespace lwp::regtext {

namespace {

constexpr std::uint32_t kText = 1;
constexpr std::uint32_t kBinary = 3;
constexpr std::uint32_t kDword = 4;

using asciitext::IsSpaceOrTab;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A quoted text from just after its opening quote: a backslash makes the
// next character literal. False when the closing quote is missing.
bool ReadQuoted(std::string_view line, std::size_t& pos, std::string& out)
{
    // On success pos is left just after the closing quote. Characters are added to out as they
    // come, so after a false answer it holds a partial text.
    for (;;) {
        if (pos >= line.size()) return false;
        const char c = line[pos++];
        if (c == '"') return true;
        if (c == '\\') {
            if (pos >= line.size()) return false;
            out += line[pos++];
        } else {
            out += c;
        }
    }
}

// Bytes of one or two hexadecimal digits, separated by commas; blanks and
// control characters are skipped; a backslash where a byte is expected
// (with nothing but blanks after it) continues the value.
LineKind ReadBytes(std::string_view text, std::vector<std::uint8_t>& bytes)
{
    // Starting with a byte expected lets an empty text pass as a value without data; a comma at
    // the very end passes too.
    bool expectByte = true;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
        // skipped as blanks.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) {
            ++i;
            continue;
        }
        if (!expectByte) {
            if (c != ',') return LineKind::kBad;
            expectByte = true;
            ++i;
            continue;
        }
        if (c == '\\') {
            for (std::size_t j = i + 1; j < text.size(); ++j)
                if (static_cast<unsigned char>(text[j]) > 0x20) return LineKind::kBad;
            return LineKind::kContinues;
        }
        int value = HexDigit(c);
        if (value < 0) return LineKind::kBad;
        ++i;
        // Takes a second digit if there is one: "4f" gives 4 * 16 + 15 = 79, and "a,b" gives 10
        // and 11. In "abc" the c stands where a comma is expected, so the value is bad.
        if (i < text.size() && HexDigit(text[i]) >= 0) value = value * 16 + HexDigit(text[i++]);
        bytes.push_back(static_cast<std::uint8_t>(value));
        expectByte = false;
    }
    return LineKind::kValue;
}

// Up to eight hexadecimal digits from pos; false on a ninth.
bool ReadHexNumber(std::string_view text, std::size_t& pos, std::uint32_t& value, std::size_t& digits)
{
    value = 0;
    digits = 0;
    for (; pos < text.size() && HexDigit(text[pos]) >= 0; ++pos, ++digits) {
        // Eight digits fill the 32 bits, so refusing the ninth keeps value from overflowing. No
        // digits at all is a success with digits at 0, which callers check where it matters.
        if (digits == 8) return false;
        value = value * 16 + static_cast<std::uint32_t>(HexDigit(text[pos]));
    }
    return true;
}

bool OnlyBlanksFrom(std::string_view text, std::size_t pos)
{
    for (; pos < text.size(); ++pos)
        if (!IsSpaceOrTab(text[pos])) return false;
    return true;
}

}  // namespace

LineKind ParseLine(std::string_view line, std::string& keyPath, ValueLine& value)
{
    std::size_t p = 0;
    while (p < line.size() && IsSpaceOrTab(line[p])) ++p;
    if (p >= line.size()) return LineKind::kBad;
    if (line[p] == '[') {
        // Searching from the end keeps brackets inside the path: "[a]b]" gives "a]b". Text after
        // the last bracket is ignored.
        const std::size_t close = line.rfind(']');
        if (close == std::string_view::npos || close < p) return LineKind::kBadKey;
        keyPath.assign(line.substr(p + 1, close - p - 1));
        return LineKind::kKey;
    }

    // Name, type and data are gathered in locals and moved to value only at the end, so a bad or
    // unfinished line leaves value as it was. For "@" the name stays empty.
    std::string name;
    if (line[p] == '"') {
        ++p;
        if (!ReadQuoted(line, p, name)) return LineKind::kBad;
    } else if (line[p] == '@') {
        ++p;
    } else {
        return LineKind::kBad;
    }
    while (p < line.size() && IsSpaceOrTab(line[p])) ++p;
    if (p >= line.size() || line[p] != '=') return LineKind::kBad;
    ++p;
    while (p < line.size() && IsSpaceOrTab(line[p])) ++p;
    const std::string_view rest = line.substr(p);

    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    if (!rest.empty() && rest[0] == '"') {
        type = kText;
        std::size_t i = 1;
        std::string text;
        if (!ReadQuoted(rest, i, text) || !OnlyBlanksFrom(rest, i)) return LineKind::kBad;
        data.assign(text.begin(), text.end());
        data.push_back(0);
    } else if (rest.substr(0, 6) == "dword:") {
        type = kDword;
        std::size_t i = 6;
        while (i < rest.size() && IsSpaceOrTab(rest[i])) ++i;
        std::uint32_t number = 0;
        std::size_t digits = 0;
        if (!ReadHexNumber(rest, i, number, digits) || !OnlyBlanksFrom(rest, i)) return LineKind::kBad;
        // The lowest byte goes first: dword:00000102 is stored as 02 01 00 00.
        if (digits > 0)
            for (int b = 0; b < 4; ++b) data.push_back(static_cast<std::uint8_t>(number >> (8 * b)));
    } else if (rest.substr(0, 4) == "hex:") {
        type = kBinary;
        if (const LineKind k = ReadBytes(rest.substr(4), data); k != LineKind::kValue) return k;
    } else if (rest.substr(0, 4) == "hex(") {
        std::size_t i = 4;
        std::size_t digits = 0;
        // The type is itself hexadecimal, at least one digit and at most eight, and "):" must
        // follow directly.
        if (!ReadHexNumber(rest, i, type, digits) || digits == 0 || rest.substr(i, 2) != "):") return LineKind::kBad;
        if (const LineKind k = ReadBytes(rest.substr(i + 2), data); k != LineKind::kValue) return k;
    } else {
        return LineKind::kBad;
    }
    value.name = std::move(name);
    value.type = type;
    value.data = std::move(data);
    return LineKind::kValue;
}

void JoinContinued(std::string& line, std::string_view next)
{
    // After kContinues only blanks follow the last backslash, so the search from the end finds the
    // continuation mark even if the name holds backslashes. The blanks go with it.
    const std::size_t slash = line.rfind('\\');
    if (slash != std::string::npos) line.erase(slash);
    line += next;
}

std::string Quoted(std::string_view text)
{
    // Line breaks are not escaped, so a text holding one would be split over two lines;
    // Registry.cpp writes such data in hex form.
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

std::string NamePart(std::string_view name) { return name.empty() ? std::string("@=") : Quoted(name) + "="; }

std::string DwordData(const std::vector<std::uint8_t>& data)
{
    std::string out = "dword:";
    if (data.empty()) return out;
    std::uint32_t value = 0;
    // Missing high bytes count as zero, so the bytes 02 01 give dword:00000102; bytes after the
    // fourth are left out.
    for (std::size_t i = 0; i < data.size() && i < 4; ++i) value |= std::uint32_t(data[i]) << (8 * i);
    char digits[12];
    std::snprintf(digits, sizeof digits, "%08x", value);
    return out + digits;
}

void AppendHexData(std::string& line, std::uint32_t type, const std::vector<std::uint8_t>& bytes, std::size_t count)
{
    char text[24];
    if (type == kBinary) {
        line += "hex:";
    } else {
        std::snprintf(text, sizeof text, "hex(%x):", type);
        line += text;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // With a name part of 5 characters, 25 bytes at 3 each bring the count to 80, so the 26th
        // starts a new line. The "hex:" prefix is not counted. The break always follows a comma,
        // the place where ReadBytes accepts a backslash.
        if (count >= 80) {
            line += "\\\n";
            count = 0;
        }
        std::snprintf(text, sizeof text, "%02x", bytes[i]);
        line += text;
        if (i + 1 < bytes.size()) {
            line += ',';
            count += 3;
        } else {
            count += 2;
        }
    }
}

}  // namespace lwp::regtext
