/*
 * Checks integer rectangle, span and vector arithmetic against results worked out by hand. Most
 * rectangle tests run a table of cases through a fresh copy, because Subtract, Intersect and Union
 * change the object they are called on and the first two also report whether anything is left. The
 * vector tests use fixed-point numbers in which Vector3::kOne is 1.0; they compare exactly where
 * rounding itself is the subject and within a small tolerance where sines and cosines come in.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Rect.h"
#include "Vector3.h"

namespace {

// Rectangles are {left, top, right, bottom} with y growing upwards.
TEST(Rect, Subtract)
{
    const Rect base{0, 10, 10, 0};
    struct Case {
        const char* name;
        Rect rect, other, expected;
        // False only when nothing remains, and the rectangle is then all zeros. A cut is made only
        // if the remainder is one rectangle: {5, 12, 15, -2} spans the full height, so the right
        // edge moves from 10 to 5. A corner or a middle band would leave another shape, so the
        // rectangle stays whole.
        bool left;
    } cases[] = {
        {"wholly inside the other", base, {-5, 20, 20, -5}, {0, 0, 0, 0}, false},
        {"right half over the whole height", base, {5, 12, 15, -2}, {0, 10, 5, 0}, true},
        {"left half over the whole height", base, {-5, 12, 5, -2}, {5, 10, 10, 0}, true},
        {"top half over the whole width", base, {-1, 15, 11, 4}, {0, 4, 10, 0}, true},
        {"a corner only", base, {5, 15, 15, 5}, base, true},
        {"a band through the middle", base, {3, 12, 6, -2}, base, true},
        {"disjoint", base, {20, 30, 30, 20}, base, true},
        {"reversed rectangle, right half", {10, 0, 0, 10}, {5, 12, 15, -2}, {5, 0, 0, 10}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Subtract works in place, so each case gets its own copy. In the reversed case the left
        // member holds the larger x, so cutting the right half moves left from 10 to 5 and the
        // order stays reversed.
        Rect r = c.rect;
        EXPECT_EQ(r.Subtract(c.other), c.left);
        EXPECT_EQ(r, c.expected);
    }
}

TEST(Rect, IntersectAcceptsEitherOrderAndKeepsThisOne)
{
    struct Case {
        Rect rect, other, expected;
        // False goes with an all-zero result. In the reversed case the shared area spans 5 to 10
        // on both axes and comes back as {10, 5, 5, 10}, in the order of the rectangle that was
        // changed.
        bool meets;
    } cases[] = {
        {{0, 10, 10, 0}, {5, 20, 20, 5}, {5, 10, 10, 5}, true},
        {{0, 10, 10, 0}, {20, 5, 5, 20}, {5, 10, 10, 5}, true},  // other reversed on both axes
        {{10, 0, 0, 10}, {5, 20, 20, 5}, {10, 5, 5, 10}, true},  // this reversed: result reversed
        {{0, 10, 10, 0}, {20, 30, 30, 20}, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        Rect r = c.rect;
        EXPECT_EQ(r.Intersect(c.other), c.meets);
        EXPECT_EQ(r, c.expected);
    }
}

TEST(Rect, Union)
{
    Rect r{0, 10, 10, 0};
    r.Union({5, 20, 30, 5});
    EXPECT_EQ(r, (Rect{0, 20, 30, 0}));
    // The second rectangle lies apart from the first, and the union takes in the gap: left goes to
    // -5 and bottom to -9, while top and right stay.
    r.Union({-5, -1, -2, -9});
    EXPECT_EQ(r, (Rect{-5, 20, 30, -9}));
}

TEST(Rect, Overlaps)
{
    const Rect base{0, 10, 10, 0};
    struct Case {
        Rect other;
        // The axes are judged separately and edges that only touch do not overlap: {10, 10, 20, 0}
        // shares the height of the base but meets it in x at 10 alone.
        bool x, y;
    } cases[] = {
        {{5, 15, 15, 5}, true, true},   {{10, 10, 20, 0}, false, true},  // touching at the right edge only
        {{-10, 10, 0, 0}, false, true},  // touching at the left edge only
        {{2, 8, 4, 6}, true, true},  // inside
        {{-5, 20, 20, -5}, true, true},  // spanning
        {{0, 20, 10, 10}, true, false},  // touching at the top
        {{0, 0, 10, -10}, true, false},  // touching at the bottom
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base.OverlapsX(c.other), c.x);
        EXPECT_EQ(base.OverlapsY(c.other), c.y);
        EXPECT_EQ(base.Overlaps(c.other), c.x && c.y);
    }
}

TEST(Span, ContainsWithBoundsInEitherOrder)
{
    EXPECT_TRUE(Span::Contains({5, 5}, {0, 10}, {10, 0}));
    // The bounds belong to the span, so a corner is inside. Each axis is put in order by itself,
    // as these corners run down in x and up in y.
    EXPECT_TRUE(Span::Contains({10, 0}, {10, 0}, {0, 10}));
    EXPECT_FALSE(Span::Contains({11, 5}, {0, 0}, {10, 10}));
    EXPECT_FALSE(Span::Contains({5, -1}, {10, 10}, {0, 0}));
}

// Allows 2 raw units a component, about 0.00003 of kOne, for the rounding of the trigonometry.
void ExpectNear(const Vector3& v, std::int32_t x, std::int32_t y, std::int32_t z)
{
    EXPECT_LE(std::abs(v.x - x), 2) << v.x;
    EXPECT_LE(std::abs(v.y - y), 2) << v.y;
    EXPECT_LE(std::abs(v.z - z), 2) << v.z;
}

TEST(Vector3, FromAngles)
{
    // The value of 1.0 is 65536, so the sine and cosine of 60 degrees appear below as 56756 and
    // 32768.
    constexpr std::int32_t one = Vector3::kOne;
    Vector3 v;
    // The first angle turns from the x axis towards y and the second is measured from the z axis,
    // so 0 and 90 point along x. The last two arguments are minutes added to these angles.
    ExpectNear(v.FromAngles(0, 90, one, 0, 0), one, 0, 0);
    ExpectNear(v.FromAngles(90, 90, one, 0, 0), 0, one, 0);
    ExpectNear(v.FromAngles(0, 0, 2 * one, 0, 0), 0, 0, 2 * one);
    ExpectNear(v.FromAngles(180, 90, one, 0, 0), -one, 0, 0);
    // 60 degrees as 59 degrees and 60 minutes.
    ExpectNear(v.FromAngles(0, 59, one, 0, 60), 56756, 0, 32768);
    // Length 3 rounds to (1, 1, 2), whose length 2 is off by more than a
    // sixteenth: the vector is scaled by 1.0 / 2.
    EXPECT_EQ(v.FromAngles(45, 45, 3, 0, 0), (Vector3{one / 2, one / 2, one}));
    // Length 40 rounds to (20, 20, 28), length 39: close enough to keep.
    EXPECT_EQ(v.FromAngles(45, 45, 40, 0, 0), (Vector3{20, 20, 28}));
}

TEST(Vector3, PackedAnglesRoundToTheMinute)
{
    constexpr std::int32_t one = Vector3::kOne;
    Vector3 packed, plain;
    // 30.5 degrees; -45.25 degrees.
    packed.FromPackedAngles(30 * one + one / 2, -(45 * one + one / 4), one);
    // The minutes take the sign of the angle: -45.25 degrees is -45 degrees and -15 minutes. With
    // +15 it would be -44.75.
    plain.FromAngles(30, -45, one, 30, -15);
    EXPECT_EQ(packed, plain);
    // A hundredth of a minute rounds away.
    packed.FromPackedAngles(10 * one + 18, 90 * one, one);
    // The extra 18 is 18 / 65536 of a degree, about 0.016 minutes, which rounds to 0.
    plain.FromAngles(10, 90, one, 0, 0);
    EXPECT_EQ(packed, plain);
}

TEST(Vector3, ProjectOnto)
{
    constexpr std::int32_t one = Vector3::kOne;
    Vector3 v{3 * one, 4 * one, 5 * one};
    // The length of the axis does not matter: twice the unit vector gives the same projection as
    // the unit vector would.
    v.ProjectOnto({0, 2 * one, 0});
    EXPECT_EQ(v, (Vector3{0, 4 * one, 0}));

    Vector3 w{one, one, 0};
    w.ProjectOnto({one, 0, one});
    // The dot product is 1 and the axis has a squared length of 2, so the result is half the axis.
    EXPECT_EQ(w, (Vector3{one / 2, 0, one / 2}));

    Vector3 u{one, 2, 3};
    // A zero axis has no direction, and the vector stays as it is.
    u.ProjectOnto({});
    EXPECT_EQ(u, (Vector3{one, 2, 3}));
}

TEST(Vector3, ScaledRoundsToNearest)
{
    Vector3 out;
    Vector3{10, -10, 7}.Scaled(out, 1, 4);
    // Halves round away from zero: 10 / 4 = 2.5 gives 3 and -2.5 gives -3, while 1.75 gives 2.
    EXPECT_EQ(out, (Vector3{3, -3, 2}));
    EXPECT_EQ((Vector3{3, 4, 0}).Length(), 5);
    // The length is cut, not rounded: the square root of 3 is about 1.73 and gives 1.
    EXPECT_EQ((Vector3{1, 1, 1}).Length(), 1);
}

}  // namespace
