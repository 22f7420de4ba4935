/*
 * Builds, scales, projects and measures vectors in 16.16 fixed point. FromPackedAngles reduces its
 * angles to degrees and minutes and hands them to FromAngles; ProjectOnto is made of two Dot calls
 * and one Scaled. Intermediate sums are kept in 64 bits, and Dot and Length saturate instead of
 * wrapping.
 */
#include "Vector3.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "DateStamp.h"

namespace {

// Sine and cosine of an angle in degrees and minutes, 16.16.
void FixedSinCos(std::int32_t degrees, std::int32_t minutes, std::int32_t& sine, std::int32_t& cosine)
{
    // Whole turns are taken off first so that large angles keep their precision.
    const std::int64_t totalMinutes = (static_cast<std::int64_t>(degrees) * 60 + minutes) % (360 * 60);
    // 370 degrees 30 minutes, for example, has been reduced to 630 minutes, so 10.5 degrees; a
    // negative total stays negative.
    const double radians = static_cast<double>(totalMinutes) / 60.0 * (std::numbers::pi / 180.0);
    sine = static_cast<std::int32_t>(std::lround(std::sin(radians) * Vector3::kOne));
    cosine = static_cast<std::int32_t>(std::lround(std::cos(radians) * Vector3::kOne));
}

}  // namespace

Vector3& Vector3::FromAngles(std::int32_t phi, std::int32_t theta, std::int32_t length, std::int32_t phiMinutes, std::int32_t thetaMinutes)
{
    std::int32_t sinPhi, cosPhi, sinTheta, cosTheta;
    FixedSinCos(phi, phiMinutes, sinPhi, cosPhi);
    FixedSinCos(theta, thetaMinutes, sinTheta, cosTheta);
    // Length 1.0 with theta 90 and phi 0 gives radial 0x10000, hence x = 0x10000 and y = z = 0.
    const std::int32_t radial = MulDivRound(length, sinTheta, kOne);
    x = MulDivRound(radial, cosPhi, kOne);
    y = MulDivRound(radial, sinPhi, kOne);
    z = MulDivRound(length, cosTheta, kOne);

    const std::int64_t actual = static_cast<std::int64_t>(Length()) * 16;
    const std::int64_t given = length;
    // The bounds 17/16 and 15/16 are tested in whole numbers. A zero length gets in here as well,
    // and the check of current keeps it from dividing by zero.
    if (actual >= given * 17 || actual <= given * 15) {
        const std::int32_t current = Length();
        if (current != 0) Scaled(*this, kOne, current);
    }
    return *this;
}

Vector3& Vector3::FromPackedAngles(std::int32_t phi, std::int32_t theta, std::int32_t length)
{
    // |value| degrees in 16.16 to whole minutes, rounded, with the sign kept.
    auto toMinutes = [](std::int32_t value) {
        const std::int64_t magnitude = std::llabs(static_cast<long long>(value));
        // Adding 0x8000, half of 1.0, rounds to the nearest minute: 1.5 degrees is 0x18000 and
        // gives 90.
        const std::int64_t minutes = (magnitude * 60 + 0x8000) >> 16;
        return value < 0 ? -minutes : minutes;
    };
    const std::int64_t phiMinutes = toMinutes(phi);
    const std::int64_t thetaMinutes = toMinutes(theta);
    // Division and remainder both truncate toward zero, so -90 minutes becomes -1 degree and -30
    // minutes, which add up again in FixedSinCos.
    return FromAngles(static_cast<std::int32_t>(phiMinutes / 60), static_cast<std::int32_t>(thetaMinutes / 60), length,
                      static_cast<std::int32_t>(phiMinutes % 60), static_cast<std::int32_t>(thetaMinutes % 60));
}

Vector3& Vector3::ProjectOnto(const Vector3& direction)
{
    const std::int32_t along = Dot(direction, kOne);
    const std::int32_t square = direction.Dot(direction, kOne);
    // Squares of components up to 181 round to zero, so a very short direction also ends here.
    if (square == 0) return *this;
    return direction.Scaled(*this, along, square);
}

Vector3& Vector3::Scaled(Vector3& out, std::int32_t numerator, std::int32_t denominator) const
{
    const Vector3 from = *this;  // out may be this vector
    out.x = MulDivRound(from.x, numerator, denominator);
    out.y = MulDivRound(from.y, numerator, denominator);
    out.z = MulDivRound(from.z, numerator, denominator);
    return out;
}

std::int32_t Vector3::Dot(const Vector3& other, std::int32_t unit) const
{
    const std::int64_t sum = static_cast<std::int64_t>(MulDivRound(x, other.x, unit)) + MulDivRound(y, other.y, unit) +
                             MulDivRound(z, other.z, unit);
    if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (sum < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(sum);
}

std::int32_t Vector3::Length() const
{
    // Each square is at most 2^62, so three of them overflow a signed 64-bit sum but fit an
    // unsigned one. The root of raw 16.16 squares is again 16.16.
    const std::uint64_t sum = static_cast<std::uint64_t>(static_cast<std::int64_t>(x) * x) +
                              static_cast<std::uint64_t>(static_cast<std::int64_t>(y) * y) +
                              static_cast<std::uint64_t>(static_cast<std::int64_t>(z) * z);
    // Integer square root, rounded down.
    std::uint64_t root = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(sum)));
    while (root * root > sum) --root;
    while ((root + 1) * (root + 1) <= sum) ++root;
    return root > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ? std::numeric_limits<std::int32_t>::max()
                                                                                       : static_cast<std::int32_t>(root);
}
