// The spaces TeX sets between the atoms of a formula: one table for every
// node that spaces itself against its neighbours (the mathematics nodes
// and the special characters of a formula).
//
// Rows are the atom on the left, columns the atom on the right. A space is
// thin, medium or thick; only the thin spaces marked always stay in script
// and scriptscript styles, the others vanish there. Of the pairs TeX calls
// impossible, Rel-Bin is thick and Punct-Bin thin (both vanish in scripts);
// the rest are none.
#pragma once

#include <cstdint>

namespace mathatoms {

enum Atom : int { kOrd = 0, kOp = 1, kBin = 2, kRel = 3, kOpen = 4, kClose = 5, kPunct = 6, kInner = 7 };

enum class Space : int { kNone = 0, kThin = 1, kMedium = 2, kThick = 3 };

struct Entry {
    Space space = Space::kNone;
    bool always = false;  // kept in script sizes too
};

inline constexpr bool IsAtom(std::int32_t cls) { return cls >= kOrd && cls <= kInner; }

// Script and scriptscript styles: a style byte (the code's high byte) of 5
// or more.
inline constexpr bool IsScriptSize(std::uint16_t style) { return (style >> 8) >= 5; }

// The entry for two atoms (both 0-7).
inline constexpr Entry Between(int left, int right)
{
    constexpr Entry o{}, a{Space::kThin, true}, t{Space::kThin, false}, m{Space::kMedium, false}, k{Space::kThick, false};
    constexpr Entry table[8][8] = {
        // ord op bin rel open close punct inner
        {o, a, m, k, o, o, o, t},  // ord
        {a, a, o, k, o, o, o, t},  // op
        {m, m, o, o, m, o, o, m},  // bin
        {k, k, k, o, k, o, o, k},  // rel
        {o, o, o, o, o, o, o, o},  // open
        {o, a, m, k, o, o, o, t},  // close
        {t, t, t, t, t, t, t, t},  // punct
        {t, a, m, k, t, o, t, t},  // inner
    };
    return table[left][right];
}

// The font metric that measures a space: 30 thin, 31 medium, 32 thick.
inline constexpr int MetricOf(Space space) { return 29 + static_cast<int>(space); }

}  // namespace mathatoms
