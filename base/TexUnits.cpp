/*
 * Turns TeX unit codes into point sizes and names, and scans lengths in text without allocating.
 * One table, indexed by the unit code, serves the lookups and the name matching, so its rows must
 * keep the order of the Unit enum. ReadLength parses a strict number and unit into a value, while
 * QuantityEnd yields only the position behind a quantity. Both find the unit through UnitAt. The
 * scanners pass positions along and hand back the starting position when nothing matched.
 */
#include "TexUnits.h"

#include <algorithm>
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

// Only the text is folded, so name must be given in lower case. Text shorter than the name fails.
// What follows the name is not looked at: "ptx" begins with "pt".
bool BeginsWithNoCase(std::string_view text, const char* name)
{
    std::size_t i = 0;
    for (; name[i]; ++i)
        if (i >= text.size() || asciitext::ToLower(text[i]) != name[i]) return false;
    return true;
}

// Blanks inside a length: spaces and tabs (a line end ends it).
using asciitext::IsDigit;
using asciitext::IsSpaceOrTab;

}  // namespace

// A code outside the table gets {0, 1}, so Points divides by 1 and gives 0 for it.
Ratio PointRatio(Unit unit) { return unit >= 0 && unit < kCount ? kUnits[unit].ratio : Ratio{0, 1}; }

double Points(Unit unit)
{
    // The cast makes the division a floating one: for inches 7227 / 100 gives 72.27, not 72.
    const Ratio r = PointRatio(unit);
    return static_cast<double>(r.num) / r.den;
}

const char* Name(std::int32_t unit) { return unit >= 0 && unit < kCount ? kUnits[unit].name : ""; }

// Relies on the enum order: the fixed sizes run without a gap from kIn to kDd, and em, ex and the
// fil orders come after them.
bool IsAbsolute(Unit unit) { return unit >= kIn && unit <= kDd; }

bool UnitAt(std::string_view text, Unit& unit, std::size_t& length)
{
    for (const Unit u : kTryOrder) {
        // The first hit wins, which is why "fill" must be tried before "fil". On failure unit and
        // length keep the caller's values.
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
    while (i < text.size() && IsSpaceOrTab(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // The digits with their point, read correctly rounded and whatever
    // the locale's decimal sign.
    const std::size_t first = i;
    // Set by a digit on either side of the point, so "2." and ".5" pass while a lone "." is
    // refused.
    bool digits = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) digits = true;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && IsDigit(text[i]); ++i) digits = true;
    double value = 0;
    if (digits) std::from_chars(text.data() + first, text.data() + i, value, std::chars_format::fixed);
    if (!digits) return false;
    while (i < text.size() && IsSpaceOrTab(text[i])) ++i;
    Unit unit = kPt;
    std::size_t length = 0;
    if (!UnitAt(text.substr(i), unit, length)) return false;
    out.value = negative ? -value : value;
    out.unit = unit;
    out.end = i + length;
    return true;
}

namespace {

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Blanks as TeX's reading of source sees one space: spaces, tabs and a
// line end, but never the line end of a blank line (a paragraph's end).
std::size_t SkipSpaces(std::string_view text, std::size_t i)
{
    while (i < text.size()) {
        if (IsSpaceOrTab(text[i])) {
            ++i;
            continue;
        }
        if (!IsLineEnd(text[i])) break;
        // A CR LF pair counts as one line end. Taken singly, its LF would look like a second line
        // end and so like a blank line.
        std::size_t j = i + (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1);
        while (j < text.size() && IsSpaceOrTab(text[j])) ++j;
        // A second line end after nothing but blanks marks a blank line; i then stays in front of
        // the first line end.
        if (j < text.size() && IsLineEnd(text[j])) break;
        i = j;
    }
    return i;
}

// The keyword at i, letters in either case; its end, or i.
std::size_t KeywordEnd(std::string_view text, std::size_t i, const char* keyword)
{
    // The clamp matters because substr throws when its start lies behind the end of the text.
    return BeginsWithNoCase(text.substr(std::min(i, text.size())), keyword) ? i + std::string_view(keyword).size() : i;
}

// Returns at when nothing was read, which callers use as the test for failure. For "=-3pt x" from
// 0 the digits start at 2, the number ends at 3, the unit at 5, and the blank after it makes the
// result 6.
std::size_t DimensionEnd(std::string_view text, std::size_t at, bool numberOnly)
{
    std::size_t i = SkipSpaces(text, at);
    if (i < text.size() && text[i] == '=') i = SkipSpaces(text, i + 1);
    while (i < text.size() && (text[i] == '-' || text[i] == '+')) i = SkipSpaces(text, i + 1);
    const std::size_t digits = i;
    while (i < text.size() && (IsDigit(text[i]) || text[i] == '.' || text[i] == ',')) ++i;
    const bool number = i > digits;
    const std::size_t afterNumber = SkipSpaces(text, i);
    if (numberOnly) return number ? afterNumber : at;
    i = afterNumber;
    std::size_t end = i;
    if (i + 1 < text.size() && text[i] == '\\' && asciitext::IsCommandLetter(text[i + 1])) {
        for (end = i + 1; end < text.size() && asciitext::IsCommandLetter(text[end]);) ++end;
    } else {
        std::size_t from = i;
        // "true" is only tentative: end moves when a unit follows it, so without one the word is
        // left unread.
        if (const std::size_t t = KeywordEnd(text, i, "true"); t > i) from = SkipSpaces(text, t);
        Unit unit = kPt;
        std::size_t length = 0;
        if (UnitAt(text.substr(from), unit, length)) end = from + length;
        else if (const std::size_t mu = KeywordEnd(text, from, "mu"); mu > from) end = mu;
        else if (const std::size_t px = KeywordEnd(text, from, "px"); px > from) end = px;
    }
    if (end > i) return SkipSpaces(text, end);
    return number ? afterNumber : at;
}

}  // namespace

std::size_t QuantityEnd(std::string_view text, std::size_t at, Quantity what)
{
    std::size_t end = DimensionEnd(text, at, what == Quantity::kNumber);
    if (end == at || what != Quantity::kGlue) return end;
    for (const char* keyword : {"plus", "minus"}) {
        const std::size_t from = SkipSpaces(text, end);
        const std::size_t k = KeywordEnd(text, from, keyword);
        if (k == from) continue;
        // "plus" or "minus" counts only with a dimension behind it; otherwise end stays in front
        // of the keyword and the word remains ordinary text.
        if (const std::size_t after = DimensionEnd(text, k, false); after != k) end = after;
    }
    return end;
}

}  // namespace texunits
