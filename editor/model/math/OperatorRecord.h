// The operator record of a large operator with limits: which operator
// character it shows, whether it takes limits and how they are placed.
#pragma once

#include <cstdint>

struct OperatorRecord {
    std::int32_t scriptA = 0;
    std::int32_t scriptB = 0;
    std::uint8_t hasLimits = 0;
    // 1 limits above and below, 2 as scripts, other: above and below
    // unless the script level is 3 or more.
    std::int32_t limitsMode = 0;
    char16_t character = 0;
    // The four operators with a stretched glyph above or below them.
    std::uint8_t integralLike = 0;

    void SetCharacter(char16_t code);
    void ClearIntegralLike() { integralLike = 0; }
    // Whether the limits go above and below at the script level.
    bool LimitsAboveBelow(int scriptLevel) const { return limitsMode == 1 || (limitsMode != 2 && scriptLevel < 3); }
};
