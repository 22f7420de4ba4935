#include "TexUnits.h"

#include <charconv>

#include "AsciiText.h"

namespace texunits {

namespace {

struct UnitEntry {
    const char* name;
    Ratio ratio;
};

// By code.
constexpr UnitEntry kUnits[] = {
    {"in", {7227, 100}},  {"cm", {7227, 254}}, {"mm", {7227, 2540}},  {"pc", {12, 1}},      {"pt", {1, 1}},
    {"bp", {7227, 7200}}, {"sp", {1, 65536}},  {"cc", {14856, 1157}}, {"dd", {1238, 1157}}, {"em", {0, 1}},
    {"ex", {0, 1}},       {"fil", {0, 1}},     {"fill", {0, 1}},      {"filll", {0, 1}},
};
constexpr int kCount = static_cast<int>(sizeof kUnits / sizeof kUnits[0]);

// The order in which names are tried: a longer name before its prefix.
constexpr Unit kTryOrder[] = {kFilll, kFill, kFil, kIn, kCm, kMm, kPc, kPt, kBp, kSp, kCc, kDd, kEm, kEx};

bool BeginsWithNoCase(std::string_view text, const char* name)
{
    std::size_t i = 0;
    for (; name[i]; ++i)
        if (i >= text.size() || asciitext::ToLower(text[i]) != name[i]) return false;
    return true;
}

// Blanks inside a length: spaces and tabs (a line end ends it).
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
using asciitext::IsDigit;

}  // namespace

Ratio PointRatio(Unit unit) { return unit >= 0 && unit < kCount ? kUnits[unit].ratio : Ratio{0, 1}; }

double Points(Unit unit)
{
    const Ratio r = PointRatio(unit);
    return static_cast<double>(r.num) / r.den;
}

const char* Name(std::int32_t unit) { return unit >= 0 && unit < kCount ? kUnits[unit].name : ""; }

bool IsAbsolute(Unit unit) { return unit >= kIn && unit <= kDd; }

bool UnitAt(std::string_view text, Unit& unit, std::size_t& length)
{
    for (const Unit u : kTryOrder) {
        if (BeginsWithNoCase(text, kUnits[u].name)) {
            unit = u;
            length = std::string_view(kUnits[u].name).size();
            return true;
        }
    }
    return false;
}

bool ReadLength(std::string_view text, Length& out)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // The digits with their point, read correctly rounded and whatever
    // the locale's decimal sign.
    const std::size_t first = i;
    bool digits = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) digits = true;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && IsDigit(text[i]); ++i) digits = true;
    double value = 0;
    if (digits) std::from_chars(text.data() + first, text.data() + i, value, std::chars_format::fixed);
    if (!digits) return false;
    while (i < text.size() && IsBlank(text[i])) ++i;
    Unit unit = kPt;
    std::size_t length = 0;
    if (!UnitAt(text.substr(i), unit, length)) return false;
    out.value = negative ? -value : value;
    out.unit = unit;
    out.end = i + length;
    return true;
}

}  // namespace texunits
