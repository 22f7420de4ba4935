// TypedValue: the value record that crosses every interface of the tag
// property store: nothing, a text, a 32-bit number or a decimal factor.
//
// A property can be present and still say "no value" (unset): a text equal
// to the unset word, the number 0x80000000 or a factor of positive
// infinity, each the marker of its own type.
#pragma once

#include <cstdint>
#include <limits>

#include "TextString.h"

struct TypedValue {
    enum Type : std::uint32_t { kNone = 0, kText = 1, kNumber = 2, kFactor = 3 };

    static constexpr std::int32_t kUnsetNumber = std::numeric_limits<std::int32_t>::min();
    static constexpr double kUnsetFactor = std::numeric_limits<double>::infinity();

    std::uint32_t type = kNone;
    TextString text;
    std::int32_t number = 0;
    double factor = 0.0;

    static TypedValue Text(const TextString& t)
    {
        TypedValue v;
        v.type = kText;
        v.text = t;
        return v;
    }
    static TypedValue Number(std::int32_t n)
    {
        TypedValue v;
        v.type = kNumber;
        v.number = n;
        return v;
    }
    static TypedValue Factor(double f)
    {
        TypedValue v;
        v.type = kFactor;
        v.factor = f;
        return v;
    }
    static TypedValue Of(std::uint32_t wanted)
    {
        TypedValue v;
        v.type = wanted;
        return v;
    }

    // The marker of the value's own type; false for type 0.
    bool IsUnset() const;
    // Gives the value the unset marker of a type (1, 2 or 3).
    void SetUnset(std::uint32_t asType);
    void Clear()
    {
        type = kNone;
        text.Empty();
        number = 0;
        factor = 0.0;
    }
};

// The unset word and the unset suffix (user-interface strings 5765 and
// 5766), loaded once per program.
const TextString& UnsetWord();
const TextString& UnsetSuffix();
