/*
 * Joins, intersects, subtracts and compares rectangles axis by axis. Union, Intersect and Subtract
 * reduce each axis to a low and a high bound and write the result into the rectangle itself;
 * Intersect and Subtract also note the side order first and restore it when writing back. The
 * overlap tests compare the sides as they stand, so they expect the usual order in both
 * rectangles.
 */
#include "Rect.h"

#include <algorithm>
#include <utility>

namespace {

bool Between(std::int32_t value, std::int32_t a, std::int32_t b) { return value >= std::min(a, b) && value <= std::max(a, b); }

// Cuts the extent [low, high] back where [otherLow, otherHigh] covers one
// end of it; true when something is left.
bool CutExtent(std::int32_t& low, std::int32_t& high, std::int32_t otherLow, std::int32_t otherHigh)
{
    // [0, 10] cut by [6, 12] leaves [0, 6]. An extent covered whole gets crossed ends, which the
    // last test reports as nothing left: [3, 5] cut by [0, 10] becomes low 10, high 0. A cover
    // strictly inside moves neither end.
    if (high > otherLow && high <= otherHigh) high = otherLow;
    if (low >= otherLow && low < otherHigh) low = otherHigh;
    return low < high;
}

}  // namespace

bool Span::Contains(DrawPoint point, DrawPoint a, DrawPoint b) { return Between(point.x, a.x, b.x) && Between(point.y, a.y, b.y); }

void Rect::Union(const Rect& other)
{
    const std::int32_t lo = std::min({left, right, other.left, other.right});
    const std::int32_t hi = std::max({left, right, other.left, other.right});
    const std::int32_t up = std::max({top, bottom, other.top, other.bottom});
    const std::int32_t down = std::min({top, bottom, other.top, other.bottom});
    left = lo;
    right = hi;
    top = up;
    bottom = down;
}

bool Rect::Intersect(const Rect& other)
{
    const std::int32_t xLow = std::max(std::min(left, right), std::min(other.left, other.right));
    const std::int32_t xHigh = std::min(std::max(left, right), std::max(other.left, other.right));
    const std::int32_t yLow = std::max(std::min(top, bottom), std::min(other.top, other.bottom));
    const std::int32_t yHigh = std::min(std::max(top, bottom), std::max(other.top, other.bottom));
    // Equal bounds pass, so rectangles sharing just an edge still meet, with a result of zero
    // width or height.
    if (xLow > xHigh || yLow > yHigh) {
        *this = Rect();
        return false;
    }
    const bool xUsual = left <= right;
    const bool yUsual = top >= bottom;
    left = xUsual ? xLow : xHigh;
    right = xUsual ? xHigh : xLow;
    top = yUsual ? yHigh : yLow;
    bottom = yUsual ? yLow : yHigh;
    return true;
}

bool Rect::Subtract(const Rect& other)
{
    const bool xUsual = left <= right;
    const bool yUsual = top >= bottom;
    std::int32_t xLow = std::min(left, right), xHigh = std::max(left, right);
    std::int32_t yLow = std::min(top, bottom), yHigh = std::max(top, bottom);
    const bool xLeft = CutExtent(xLow, xHigh, std::min(other.left, other.right), std::max(other.left, other.right));
    const bool yLeft = CutExtent(yLow, yHigh, std::min(other.top, other.bottom), std::max(other.top, other.bottom));

    if (xLeft && yLeft) return true;  // the other leaves more than a rectangle: unchanged
    if (!xLeft && !yLeft) {
        *this = Rect();
        return false;
    }
    // The axis that was covered whole keeps its sides and the other one shrinks: {0, 10, 10, 0}
    // less {6, 12, 12, -1} gives {0, 10, 6, 0}.
    if (xLeft) {
        left = xUsual ? xLow : xHigh;
        right = xUsual ? xHigh : xLow;
    } else {
        top = yUsual ? yHigh : yLow;
        bottom = yUsual ? yLow : yHigh;
    }
    return true;
}

bool Rect::OverlapsX(const Rect& other) const
{
    // The strict comparisons keep rectangles that merely touch from overlapping: 0 to 5 and 5 to 9
    // do not.
    return (left >= other.left && left < other.right) || (right > other.left && right <= other.right) ||
           (left <= other.left && right >= other.right);
}

bool Rect::OverlapsY(const Rect& other) const
{
    return (top > other.bottom && top <= other.top) || (bottom >= other.bottom && bottom < other.top) ||
           (top >= other.top && bottom <= other.bottom);
}
