/*
 * Turns typed numbers, dimensions and glue into values and back. The readers are stacked: ReadGlue
 * takes dimensions, a dimension is a real followed by a unit, and a real is a signed integer
 * followed by a fraction. They share the caller's cursor, and apart from MatchKeyword a failing
 * reader leaves it where it stopped, so a caller who wants to try another reading must save it
 * first. The writers append to the caller's string.
 */
#include "ValueText.h"

#include <cmath>
#include <cstdio>

#include "AsciiText.h"

namespace valuetext {

namespace {

using asciitext::IsDigit;
using asciitext::IsLetter;

}  // namespace

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

void SkipBlanks(const char*& cursor)
{
    while (IsBlank(*cursor)) ++cursor;
}

bool AtEndOfText(const char*& cursor)
{
    SkipBlanks(cursor);
    return *cursor == '\0';
}

bool MatchKeyword(const char*& cursor, const char* keyword)
{
    // Saved ahead of the blanks, so a mismatch gives those back too. The keyword is matched as a
    // prefix, which lets "plus4pt" through without a blank.
    const char* start = cursor;
    SkipBlanks(cursor);
    for (const char* k = keyword; *k != '\0'; ++k, ++cursor) {
        if (*cursor != *k) {
            cursor = start;
            return false;
        }
    }
    return true;
}

bool ReadSignedInteger(const char*& cursor, bool& negative, int& value)
{
    negative = false;
    SkipBlanks(cursor);
    if (*cursor == '+') {
        ++cursor;
    } else if (*cursor == '-') {
        ++cursor;
        negative = true;
    }
    // Blanks may follow the sign: "- 5" reads as -5. If no digit follows, the sign stays consumed
    // and negative stays set, which ReadReal needs for "-.5".
    SkipBlanks(cursor);
    if (!IsDigit(*cursor)) return false;
    int result = 0;
    bool first = true;
    while (IsDigit(*cursor)) {
        // Tested before multiplying, so the result cannot overflow a 32-bit int: 999999999 is the
        // largest value accepted, and a tenth significant digit is refused.
        if (!first && result > 99999999) return false;
        result = result * 10 + (*cursor - '0');
        first = false;
        ++cursor;
    }
    SkipBlanks(cursor);
    value = negative ? -result : result;
    return true;
}

bool ReadInteger(const char*& cursor, int& value)
{
    bool negative = false;
    return ReadSignedInteger(cursor, negative, value);
}

bool ReadFraction(const char*& cursor, double& fraction)
{
    fraction = 0;
    // A missing point means a fraction of zero, not a failure. ".25" adds 2 * 0.1 and then 5 *
    // 0.01, and a point without digits also gives zero.
    if (*cursor != '.') return true;
    ++cursor;
    double weight = 0.1;
    bool digits = false;
    while (IsDigit(*cursor)) {
        fraction += (*cursor - '0') * weight;
        weight /= 10;
        digits = true;
        ++cursor;
    }
    if (digits) SkipBlanks(cursor);
    return true;
}

bool ReadReal(const char*& cursor, double& value)
{
    bool negative = false;
    int whole = 0;
    if (!ReadSignedInteger(cursor, negative, whole)) {
        // ".5" has no integer part, yet it is a number. An integer that was too long stops on a
        // digit instead of a point and is refused here.
        if (*cursor != '.') return false;
        whole = 0;
    }
    double fraction = 0;
    ReadFraction(cursor, fraction);
    // "-0.5": the integer part carries no sign of its own.
    const double magnitude = std::abs(static_cast<double>(whole)) + fraction;
    value = negative ? -magnitude : magnitude;
    return true;
}

bool ReadUnit(const char*& cursor, int& unit)
{
    const char* start = cursor;
    while (IsLetter(*cursor)) ++cursor;
    // The whole run of letters is taken before the lookup, so "cmx" is an unknown unit and not
    // "cm" with a rest.
    const std::string name(start, static_cast<std::size_t>(cursor - start));
    for (int i = 0; i < kUnitCount; ++i) {
        if (name == DimensionUnits[i]) {
            unit = i;
            return true;
        }
    }
    return false;
}

bool ReadUnitAfterBlanks(const char*& cursor, int& unit)
{
    SkipBlanks(cursor);
    return ReadUnit(cursor, unit);
}

bool ReadDimension(const char*& cursor, Dimension& out)
{
    Dimension value;
    if (!ReadReal(cursor, value.value) || !ReadUnitAfterBlanks(cursor, value.unit)) return false;
    out = value;
    return true;
}

bool ReadRigidDimension(const char*& cursor, Dimension& out)
{
    Dimension value;
    if (!ReadDimension(cursor, value) || value.unit > kLastRigidUnit) return false;
    out = value;
    return true;
}

bool ReadGlue(const char*& cursor, Glue& out)
{
    Glue glue;
    if (!ReadRigidDimension(cursor, glue.natural)) return false;
    // Stretch and shrink may come in either order, and a repeated keyword replaces the earlier
    // value. Anything else ends the loop and must be the end of the text.
    for (;;) {
        if (MatchKeyword(cursor, "plus")) {
            if (!ReadDimension(cursor, glue.stretch)) return false;
        } else if (MatchKeyword(cursor, "minus")) {
            if (!ReadDimension(cursor, glue.shrink)) return false;
        } else {
            break;
        }
    }
    if (!AtEndOfText(cursor)) return false;
    out = glue;
    return true;
}

void AppendInteger(std::string& text, int value) { text += std::to_string(value); }

void AppendReal(std::string& text, double value)
{
    // Below this size "%.6g" would switch to exponent form such as "1e-05", which ReadReal does
    // not understand.
    if (std::abs(value) < 0.0001) {
        text += "0";
        return;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    text += buffer;
}

void AppendUnit(std::string& text, int unit)
{
    if (unit >= 0 && unit < kUnitCount) text += DimensionUnits[unit];
}

void AppendDimension(std::string& text, const Dimension& value)
{
    AppendReal(text, value.value);
    AppendUnit(text, value.unit);
}

void AppendGlue(std::string& text, const Glue& value)
{
    AppendDimension(text, value.natural);
    // A zero part is left out together with its unit, so "6pt plus 0fil" comes back as "6pt".
    if (value.stretch.value != 0) {
        text += " plus ";
        AppendDimension(text, value.stretch);
    }
    if (value.shrink.value != 0) {
        text += " minus ";
        AppendDimension(text, value.shrink);
    }
}

}  // namespace valuetext
