// FixedVector3: the three-component 16.16 vector of the plot geometry with
// the cross product and normalisation. Construction, scaling, the dot
// product and the length are Vector3's.
#pragma once

#include <cstdint>

#include "Vector3.h"

struct FixedVector3 : Vector3 {
    FixedVector3() = default;
    FixedVector3(std::int32_t vx, std::int32_t vy, std::int32_t vz)
    {
        x = vx;
        y = vy;
        z = vz;
    }

    // out = this × other, each product MulDivRound(…, scale). out may be
    // this vector or other.
    FixedVector3& Cross(FixedVector3& out, const Vector3& other, std::int32_t scale) const;
    // Scaled to length 1.0; a zero vector stays zero.
    FixedVector3& Normalize();
};
