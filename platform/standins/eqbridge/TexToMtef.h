// TeX of a formula (the TeX the editor writes for mathematics, with its
// \EQN and \MATRIX markup) to the binary equation format, version 3, that
// "Equation.3" objects hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eqbridge {

struct Conversion {
    bool ok = false;
    std::vector<std::uint8_t> data;  // the equation data when ok
    std::string reason;  // why not, when not ok
};

// Longest TeX text taken; longer formulas are refused.
inline constexpr std::size_t kMaxTexLength = 65536;

// Reads the formula and writes its equation data. A formula holding anything
// the format cannot carry faithfully (an unknown command, an unbalanced
// group, a font without a counterpart) is refused as a whole.
Conversion ConvertTex(std::string_view tex);

// Two lower-case hexadecimal digits per byte, high nibble first.
std::string ToHex(const std::vector<std::uint8_t>& bytes);

}  // namespace eqbridge
