// The one place where the three length units of the drawing layer meet:
//   logical units  the editor's device-independent unit, 1152 per inch
//                  (16 per printer's point of 1/72 inch);
//   device pixels  whatever the device has per inch;
//   scaled points  TeX's unit, 65536 per TeX point of 1/72.27 inch.
// Every conversion rounds to the nearest integer (halves away from zero)
// and works in 64 bits, so no value that fits 32 bits in both units can
// overflow on the way.
#pragma once

#include <cstdint>

namespace lwp {

inline constexpr std::int32_t kLogicalPerInch = 1152;
inline constexpr std::int32_t kLogicalPerPoint = 16;
inline constexpr std::int32_t kScaledPerTexPoint = 65536;

namespace units_detail {
// a * b / c rounded to nearest, halves away from zero; 0 when c is 0.
constexpr std::int64_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c)
{
    if (c == 0) return 0;
    const std::int64_t p = a * b;
    const bool negative = (p < 0) != (c < 0);
    const std::int64_t up = p < 0 ? -p : p;
    const std::int64_t uc = c < 0 ? -c : c;
    const std::int64_t q = (up + uc / 2) / uc;
    return negative ? -q : q;
}
}  // namespace units_detail

constexpr std::int64_t LogicalToPixels(std::int64_t logical, std::int32_t dpi)
{
    return units_detail::MulDiv(logical, dpi, kLogicalPerInch);
}
constexpr std::int64_t PixelsToLogical(std::int64_t pixels, std::int32_t dpi) { return units_detail::MulDiv(pixels, kLogicalPerInch, dpi); }
// The exact factor, for drawing with sub-pixel precision.
constexpr double PixelsPerLogical(std::int32_t dpi) { return static_cast<double>(dpi) / kLogicalPerInch; }

constexpr std::int64_t PointsToLogical(std::int64_t points) { return points * kLogicalPerPoint; }
constexpr std::int64_t LogicalToPoints(std::int64_t logical) { return units_detail::MulDiv(logical, 1, kLogicalPerPoint); }

// One TeX point is 1/72.27 inch: 1152 * 100 / 7227 logical units.
constexpr std::int64_t ScaledPointsToLogical(std::int64_t sp)
{
    return units_detail::MulDiv(sp, std::int64_t{kLogicalPerInch} * 100, std::int64_t{7227} * kScaledPerTexPoint);
}
constexpr std::int64_t LogicalToScaledPoints(std::int64_t logical)
{
    return units_detail::MulDiv(logical, std::int64_t{7227} * kScaledPerTexPoint, std::int64_t{kLogicalPerInch} * 100);
}
constexpr std::int64_t ScaledPointsToPixels(std::int64_t sp, std::int32_t dpi)
{
    return units_detail::MulDiv(sp, std::int64_t{dpi} * 100, std::int64_t{7227} * kScaledPerTexPoint);
}

}  // namespace lwp
