// Rectangles and spans of the editing layer's geometry, in document units
// with y growing upwards: a rectangle is {left, top, right, bottom} and is
// in the usual order when left <= right and top >= bottom.
#pragma once

#include <cstdint>

#include "DeviceMetrics.h"

struct Span {
    // True when the point lies between a and b on both axes, bounds in
    // either order, inclusive.
    static bool Contains(DrawPoint point, DrawPoint a, DrawPoint b);
};

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    // The smallest rectangle holding both. Sides in the other order are put
    // in the usual order first; the result is in the usual order.
    void Union(const Rect& other);
    // The common part; either side order is accepted on each axis of either
    // rectangle and the result keeps this rectangle's order. When the two do
    // not meet, all sides become 0 and the result is false.
    bool Intersect(const Rect& other);
    // What the other leaves uncovered, where that is a rectangle; false when
    // nothing is left (all sides 0).
    bool Subtract(const Rect& other);
    bool OverlapsX(const Rect& other) const;
    bool OverlapsY(const Rect& other) const;
    bool Overlaps(const Rect& other) const { return OverlapsX(other) && OverlapsY(other); }

    bool operator==(const Rect& other) const = default;
};
