// Small text helpers the plot value readers and writers share.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "AsciiText.h"
#include "NumberText.h"

namespace plottext {

// The text without white space at either end.
inline std::string_view Trim(std::string_view s) { return asciitext::TrimView(s, asciitext::kWhiteSpace); }

inline std::string TrimCopy(std::string_view s) { return std::string(Trim(s)); }

// A number as "%g" writes it.
inline std::string Number(double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

// A range bound with at most `digits` significant digits. The digits are
// normalised first: a bound read with leading zeros ("0.0111...") would
// count them, and its text would change on every save.
inline std::string BoundText(const NumberText& bound, int digits)
{
    NumberText normal = bound;
    normal.Normalise();
    TextString text;
    normal.Format(text, digits, false);
    return std::string(text.c_str(), static_cast<std::size_t>(text.GetLength()));
}

}  // namespace plottext
