// The 16-bit character string of the platform layer (UTF-16 code units).
#pragma once

#include <string>
#include <string_view>

namespace lwp {

using WideChar = char16_t;
using WideString = std::u16string;
using WideStringView = std::u16string_view;

// Length of a zero-terminated 16-bit text; 0 for null.
inline std::size_t WideLength(const WideChar* text) { return text ? std::char_traits<char16_t>::length(text) : 0; }

}  // namespace lwp
