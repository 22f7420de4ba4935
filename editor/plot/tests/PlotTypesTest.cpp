// What the plot type fixes: the shape of its items and the default names
// of coordinates, variables and axis labels.
#include <gtest/gtest.h>

#include <string>

#include "PlotAttributes.h"

namespace {

// The names that the variable and coordinate functions return for the angles and the radius. The
// label function gives TeX for the same quantities, such as `$\theta$` for `kTheta`.
const std::string kTheta = "v58130", kPhi = "v58144", kRho = "v58139";

TEST(PlotTypes, ItemShapes)
{
    struct Case {
        int type, kind, dimension, variables;
    };
    // Types outside the known range still get a shape: 0 gets the same one as type 3, and 40 the
    // same as types 4 and 7.
    const Case cases[] = {{0, 10, 2, 1}, {3, 10, 2, 1}, {4, 2, 2, 1},  {7, 2, 2, 1},  {5, 2, 3, 2},
                          {9, 4, 2, 1},  {10, 9, 2, 2}, {12, 5, 2, 2}, {13, 8, 3, 1}, {16, 9, 3, 3},
                          {18, 5, 3, 3}, {22, 3, 2, 1}, {24, 3, 3, 2}, {25, 6, 2, 2}, {40, 2, 2, 1}};
    for (const Case& c : cases) {
        const PlotItemShape s = ItemShapeForType(c.type, false);
        EXPECT_EQ(s.objectKind, c.kind) << c.type;
        EXPECT_EQ(s.dimension, c.dimension) << c.type;
        EXPECT_EQ(s.variables, c.variables) << c.type;
    }
    EXPECT_TRUE(ItemShapeForType(9, false).conformal);
    EXPECT_EQ(ItemShapeForType(13, false).componentCount, 2);
    // The second argument tells whether the plot is animated, and the shape carries it on.
    EXPECT_TRUE(ItemShapeForType(16, true).fieldVariant);
    EXPECT_TRUE(ItemShapeForType(16, true).animated);
    EXPECT_TRUE(ItemShapeForType(23, false).ParametricItem());
}

TEST(PlotTypes, DefaultNames)
{
    // Names depend on the item's shape as well as on the plot type, so the shape is made by hand
    // here with just its kind set.
    PlotItemShape implicit;
    implicit.objectKind = plotkind::kEquality;
    const PlotItemShape explicitCurve = ItemShapeForType(8, false);
    const PlotItemShape parametric = ItemShapeForType(22, false);
    struct Case {
        const char* what;
        int type;
        // A reference, so the shape has to outlive the table. For one made inside the braces, as
        // for type 24, aggregate initialisation extends its life to that of the array; giving
        // `Case` a constructor would end that.
        const PlotItemShape& shape;
        int variant;
        std::string names[4];
    };
    // Slot 4 is the animation variable, normally t. A parametric curve already uses t in slot 1,
    // so its animation variable is s. Variant 1 of type 14 swaps r and z.
    const Case variables[] = {
        {"implicit cylindrical, variant 1", 14, implicit, 1, {kTheta, "z", "r", "t"}},
        {"implicit cylindrical", 14, implicit, 0, {kTheta, "r", "z", "t"}},
        {"implicit spherical", 15, implicit, 0, {kTheta, kPhi, kRho, "t"}},
        {"polar curve", 8, explicitCurve, 0, {kTheta, "", "", "t"}},
        {"implicit plane", 12, implicit, 0, {"x", "y", "", "t"}},
        {"semi-logarithmic implicit", 20, implicit, 0, {"x", "y", "", "t"}},
        {"parametric", 22, parametric, 0, {"t", "", "", "s"}},
        {"parametric surface", 24, ItemShapeForType(24, false), 0, {"", "", "", ""}},
        {"no such type", 30, explicitCurve, 0, {"", "", "", ""}},
    };
    for (const Case& c : variables)
        for (int slot = 1; slot <= 4; ++slot)
            EXPECT_EQ(GetAxisVariableName(c.type, c.shape, slot, c.variant), c.names[slot - 1]) << c.what << " " << slot;

    // The first case pairs type 4 with a parametric shape and expects t, not x: the shape decides
    // before the type does.
    const Case labels[] = {
        {"parametric plane", 4, parametric, 0, {"$t$", "", "", "$s$"}},
        {"polar", 8, explicitCurve, 0, {"$\\theta$", "", "", "$t$"}},
        {"spherical", 15, ItemShapeForType(15, false), 0, {"$\\theta$", "$\\phi$", "$t$", "$t$"}},
        {"plane curve of type 7", 7, explicitCurve, 0, {"$x$", "", "", "$t$"}},
    };
    for (const Case& c : labels)
        for (int slot = 1; slot <= 4; ++slot)
            EXPECT_EQ(GetAxisLabelTeX(c.type, c.shape, slot, c.variant), c.names[slot - 1]) << c.what << " " << slot;

    struct Coordinate {
        int type, variant;
        std::string names[3];
    };
    // Axes count from 0 here, while the slots above count from 1. The order also differs from that
    // of the variables: type 14 with variant 0 gives z before r here and r before z there. An
    // empty name means that the type has no such coordinate.
    const Coordinate coordinates[] = {{5, 0, {"x", "y", "z"}},       {9, 0, {"z", "w", ""}},        {14, 0, {kTheta, "z", "r"}},
                                      {15, 1, {kTheta, kPhi, kRho}}, {15, 0, {kRho, kTheta, kPhi}}, {8, 1, {kTheta, "r", ""}},
                                      {22, 0, {"r", kTheta, ""}},    {23, 0, {"", "", ""}},         {1, 0, {"x", "y", ""}},
                                      {26, 0, {"", "", ""}}};
    for (const Coordinate& c : coordinates)
        for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(GetCoordinateName(c.type, axis, c.variant), c.names[axis]) << c.type << " " << axis;
}

}  // namespace
