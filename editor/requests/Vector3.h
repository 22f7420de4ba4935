// Vector3: a direction or point in space with three 16.16 fixed-point
// components (the viewing direction of three-dimensional plots). Every
// product goes through MulDivRound.
#pragma once

#include <cstdint>

struct Vector3 {
    static constexpr std::int32_t kOne = 0x10000;

    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;

    // The direction at azimuth phi and polar angle theta (whole degrees and
    // minutes) with the given length; a result whose length is off by a
    // sixteenth or more is scaled to length 1.0.
    Vector3& FromAngles(std::int32_t phi, std::int32_t theta, std::int32_t length, std::int32_t phiMinutes, std::int32_t thetaMinutes);
    // The same with each angle a signed 16.16 number of degrees, taken to
    // the nearest minute.
    Vector3& FromPackedAngles(std::int32_t phi, std::int32_t theta, std::int32_t length);
    // This vector becomes its projection onto the direction; a zero
    // direction leaves it unchanged.
    Vector3& ProjectOnto(const Vector3& direction);
    // out = this × numerator / denominator, each component to the nearest integer.
    Vector3& Scaled(Vector3& out, std::int32_t numerator, std::int32_t denominator) const;

    // Sum of MulDivRound(a_i, b_i, unit), saturated to 32 bits.
    std::int32_t Dot(const Vector3& other, std::int32_t unit) const;
    // The square root of the 64-bit sum of the squared components.
    std::int32_t Length() const;

    bool operator==(const Vector3& other) const = default;
};
