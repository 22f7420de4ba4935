/*
 * Cross product and in-place normalisation in 16.16 fixed point, each product rounded before the
 * subtraction.
 */
#include "FixedVector3.h"

#include "DateStamp.h"

FixedVector3& FixedVector3::Cross(FixedVector3& out, const Vector3& other, std::int32_t scale) const
{
    // Both operands are copied first, since writing out.x could otherwise change a component that
    // out.y and out.z still read.
    const Vector3 a = *this;
    const Vector3 b = other;
    out.x = MulDivRound(a.y, b.z, scale) - MulDivRound(a.z, b.y, scale);
    out.y = MulDivRound(a.z, b.x, scale) - MulDivRound(a.x, b.z, scale);
    out.z = MulDivRound(a.x, b.y, scale) - MulDivRound(a.y, b.x, scale);
    return out;
}

FixedVector3& FixedVector3::Normalize()
{
    const std::int32_t length = Length();
    // MulDivRound answers 0 for a zero divisor: the zero vector stays zero.
    Scaled(*this, kOne, length);
    return *this;
}
