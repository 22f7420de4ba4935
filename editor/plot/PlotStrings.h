// Small text helpers the plot value readers and writers share.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace plottext {

// The text without white space at either end.
inline std::string_view Trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

inline std::string TrimCopy(std::string_view s) { return std::string(Trim(s)); }

// A number as "%g" writes it.
inline std::string Number(double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

}  // namespace plottext
