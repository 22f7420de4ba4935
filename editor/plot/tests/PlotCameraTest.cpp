// Coordinate systems and the camera of a 3-D plot: points converted
// between systems, procedures of procedural systems, and the camera's
// angles, up vector and its test for a noticeable change.
#include <gtest/gtest.h>

#include <cmath>

#include "PlotCamera.h"

namespace {

void ExpectPoint(const PlotXYZ& p, double a, double b, double c)
{
    EXPECT_NEAR(p[0], a, 1e-9);
    EXPECT_NEAR(p[1], b, 1e-9);
    EXPECT_NEAR(p[2], c, 1e-9);
}

TEST(PlotCoordinates, PointsConvertBetweenSystems)
{
    struct Case {
        int from, to;
        double in[3];
        bool ok;
        double out[3];
    };
    const Case cases[] = {
        {0, 2, {0, 1, 0}, true, {1, 90, 0}},
        {0, 2, {0, -1, 0}, true, {1, -90, 0}},
        {0, 2, {0, 0, 0}, true, {0, 0, 0}},
        {1, 3, {1, 2, 3}, false, {1, 2, 3}},
        {4, 8, {0, 0, 5}, true, {5, 0, 0}},
        {4, 6, {1, 1, 7}, true, {std::sqrt(2.0), 45, 7}},
        {8, 6, {2, 90, 30}, true, {2, 30, 0}},
        {6, 8, {2, 30, 0}, true, {2, 90, 30}},
        {5, 6, {1, PlotConstant(0), 2}, true, {1, 180, 2}},
        {8, 7, {1, 180, 90}, true, {1, PlotConstant(0), PlotConstant(0) / 2}},
        {4, 1, {1, 2, 3}, false, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        PlotXYZ p = {c.in[0], c.in[1], c.in[2]};
        const bool ok = CoordinateSystemClass(c.from) == 2 ? ConvertAngleValue(c.from, c.to, p) : ConvertPoint3D(c.from, c.to, p);
        EXPECT_EQ(ok, c.ok);
        ExpectPoint(p, c.out[0], c.out[1], c.out[2]);
    }
    EXPECT_DOUBLE_EQ(PlotConstant(-3), PlotConstant(0));
    EXPECT_NEAR(PlotConstant(5), 2.718281828, 1e-9);
}

TEST(PlotCoordinates, SystemsAndTheirProcedures)
{
    struct Case {
        const char* text;
        int kind;
        const char* procedure;
        const char* written;
    };
    const Case cases[] = {
        {"polar", 1, "", "polar"},
        {"mine[(u,v)->(u,v^2)]", 3, "(u,v)->(u,v^2)", "proc2d[(u,v)->(u,v^2)]"},
        {" spherical [(r,s,t)->(r,s,t)] ", 7, "(r,s,t)->(r,s,t)", "spherical[(r,s,t)->(r,s,t)]"},
        {"nowhere", 0, "", "cartesian2d"},
    };
    for (const Case& c : cases) {
        PlotCoordinateSystem system;
        system.ParseText(c.text);
        EXPECT_EQ(system.kind, c.kind) << c.text;
        EXPECT_EQ(system.procedure, c.procedure) << c.text;
        EXPECT_EQ(system.ToText(), c.written) << c.text;
    }
}

TEST(PlotCamera, AnglesAndUpVectors)
{
    PlotCamera camera = PlotCamera::CreateDefault();
    EXPECT_EQ(camera.GetThetaDegrees(), 45);
    EXPECT_EQ(camera.GetPhiDegrees(), 45);
    const int normalised[][2] = {{190, -170}, {-180, 180}, {540, 180}, {45, 45}, {-179, -179}, {2147483647, 127}};
    for (const auto& c : normalised) {
        camera.SetThetaDegrees(c[0]);
        EXPECT_EQ(camera.GetThetaDegrees(), c[1]) << c[0];
    }
    EXPECT_NEAR(camera.GetDistance(), 1, 1e-9);
    camera.SetDistance(4);
    EXPECT_NEAR(camera.GetDistance(), 4, 1e-9);

    // Without an up vector of its own the camera derives one.
    struct Case {
        double at[3];
        double up[3];
    };
    for (const Case& c : {Case{{1, 1, 0}, {0, 0, 1}}, Case{{0, 0, -2}, {0, -1, 0}}}) {
        PlotCamera cartesian;
        cartesian.SetPosition(c.at, coordsys::kCartesian3d);
        PlotXYZ up;
        cartesian.GetUpVector(up, coordsys::kCartesian3d);
        ExpectPoint(up, c.up[0], c.up[1], c.up[2]);
    }
}

TEST(PlotCamera, NoticeableChanges)
{
    PlotCamera camera;
    const PlotXYZ at = {10, 60, 30};
    camera.SetPosition(at, coordsys::kSphericalDegrees);
    const PlotXYZ close = {10.5, 60.5, 30.5};
    const PlotXYZ far = {11.5, 60, 30};
    const PlotXYZ turned = {10, 62, 30};
    EXPECT_FALSE(camera.PositionDiffers(close, coordsys::kSphericalDegrees));
    EXPECT_TRUE(camera.PositionDiffers(far, coordsys::kSphericalDegrees));
    EXPECT_TRUE(camera.PositionDiffers(turned, coordsys::kSphericalDegrees));
    EXPECT_TRUE(camera.SetPosition(far, coordsys::kSphericalDegrees));
    EXPECT_FALSE(camera.SetPosition(far, coordsys::kSphericalDegrees));
    EXPECT_FALSE(camera.ViewingAngleDiffers(0));
    camera.viewingAngle = 30;
    EXPECT_FALSE(camera.ViewingAngleDiffers(30.05));
    EXPECT_TRUE(camera.ViewingAngleDiffers(30.2));
}

}  // namespace
