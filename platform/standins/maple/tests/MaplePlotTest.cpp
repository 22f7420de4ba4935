// Plots through the Maple engine library: a plot command made by the
// editor's plot command writer, evaluated by the engine host, handed to the
// new plot callback, and drawn through recording render callbacks. The
// drawn coordinates are mapped back into plot coordinates and checked
// against the mathematics of each curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dynlib/DynLib.h"
#include "platform/standins/maple/MapleLibrary.h"
#include "platform/standins/maple/PlotScene.h"

namespace {

using lw::enginehost::PlotCurve;
using lw::enginehost::PlotScene;

struct Made {
    std::vector<void*> plots;
    std::vector<std::string> errors;
};

void OnError(void* data, long, const char* text) { static_cast<Made*>(data)->errors.push_back(text); }
void OnNewPlot(void* data, void* plot) { static_cast<Made*>(data)->plots.push_back(plot); }
const MapleCallbacks kCallbacks = {nullptr, OnError, nullptr, OnNewPlot, nullptr, nullptr, nullptr, nullptr, nullptr};

// What the render callbacks were asked to draw.
struct Drawn {
    struct Segment {
        double x1, y1, x2, y2;
        unsigned long colour;
    };
    std::vector<Segment> lines;
    std::vector<std::pair<double, double>> points;
    int polygons = 0;
    std::vector<unsigned long> polygonColours;
    std::vector<std::string> texts;
    // The free texts, in their fonts.
    struct Label {
        double x, y;
        std::string text;
        int flags;
        unsigned long colour;
        std::string family, style;
    };
    std::vector<Label> labels;
    int width = 1000, height = 800;
};
Drawn* D(void* r) { return static_cast<Drawn*>(r); }
void LineFn(void* r, long, long, double x1, double y1, double x2, double y2, unsigned long c)
{
    D(r)->lines.push_back({x1, y1, x2, y2, c});
}
void PointFn(void* r, long, long, double x, double y, unsigned long) { D(r)->points.push_back({x, y}); }
void PolygonFn(void* r, long, long, int, const double*, const double*, unsigned long colour)
{
    ++D(r)->polygons;
    D(r)->polygonColours.push_back(colour);
}
void TextFn(void* r, long, long, double, double, char* text, int, long, long) { D(r)->texts.push_back(text); }
// The library's font lookup, for the free texts' font values.
PlotGetFontFn g_font = nullptr;
void FontTextFn(void* r, long, long b, double x, double y, char* text, int flags, long colour, long font)
{
    Drawn::Label label{x, y, text, flags, static_cast<unsigned long>(colour), {}, {}};
    char family[100] = "", style[100] = "";
    int draw = 0;
    if (g_font && g_font(b, font, family, sizeof family, style, sizeof style, &draw) && draw) {
        label.family = family;
        label.style = style;
    }
    D(r)->labels.push_back(label);
}
int QueryFn(void* r, long, long, int code) { return code == 5 ? D(r)->width : code == 6 ? D(r)->height : 0; }

MapleRenderCallbacks Recorder()
{
    MapleRenderCallbacks t{};
    using Entry = void (*)(void);
    t.entry[kMapleRenderLine] = reinterpret_cast<Entry>(&LineFn);
    t.entry[kMapleRenderPoint] = reinterpret_cast<Entry>(&PointFn);
    t.entry[kMapleRenderPolygon] = reinterpret_cast<Entry>(&PolygonFn);
    t.entry[kMapleRenderText] = reinterpret_cast<Entry>(&TextFn);
    t.entry[kMapleRenderFontText] = reinterpret_cast<Entry>(&FontTextFn);
    t.entry[kMapleRenderQuery] = reinterpret_cast<Entry>(&QueryFn);
    return t;
}

class MaplePlots : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        lib_ = lwp::LoadLibraryPath(std::string(LW_MAPLE_DIR) + "/lwmaple.dll");
        ASSERT_NE(lib_, nullptr) << lwp::LastLibraryError();
        auto init = reinterpret_cast<MapleInitializeFn>(lwp::GetProcByName(lib_, "MapleInitialize"));
        eval_ = reinterpret_cast<MapleEvaluateFn>(lwp::GetProcByName(lib_, "MapleEvaluate"));
        quit_ = reinterpret_cast<MapleQuitFn>(lwp::GetProcByName(lib_, "MapleQuit"));
        render_ = reinterpret_cast<PlotRenderFn>(lwp::GetProcByName(lib_, "PlotRender"));
        ranges_ = reinterpret_cast<PlotGetAxisRangesFn>(lwp::GetProcByName(lib_, "PlotGetAxisRanges"));
        dispose_ = reinterpret_cast<PlotDisposeFn>(lwp::GetProcByName(lib_, "PlotDispose"));
        g_font = reinterpret_cast<PlotGetFontFn>(lwp::GetProcByName(lib_, "PlotGetFont"));
        ASSERT_TRUE(init && eval_ && g_font && quit_ && render_ && ranges_ && dispose_);
        std::string folder = LW_MAPLE_DIR;
        char maple[] = "maple", b[] = "-b";
        char* argv[] = {maple, b, folder.data(), nullptr};
        char error[256] = "";
        kernel_ = init(3, argv, error);
        ASSERT_GT(kernel_, 0) << error;
    }
    static void TearDownTestSuite()
    {
        if (kernel_ > 0) quit_(kernel_);
        lwp::FreeLibrary(lib_);
    }

    static inline lwp::LibraryHandle lib_ = nullptr;
    static inline MapleEvaluateFn eval_ = nullptr;
    static inline MapleQuitFn quit_ = nullptr;
    static inline PlotRenderFn render_ = nullptr;
    static inline PlotGetAxisRangesFn ranges_ = nullptr;
    static inline PlotDisposeFn dispose_ = nullptr;
    static inline long kernel_ = 0;
};

// Maps a drawn coordinate back into the plot's coordinates (a plane plot
// drawn with equal scales or not).
struct Mapping {
    double xmin, xmax, ymin, ymax, width, height;
    bool equalScales = false;
    lw::enginehost::PlotArea Area() const
    {
        PlotScene scene;
        scene.equalScales = equalScales;
        const double r[6] = {xmin, xmax, ymin, ymax, 0, 1};
        std::copy(r, r + 6, scene.range);
        return lw::enginehost::ScenePlotArea(scene, width, height);
    }
    double X(double px) const
    {
        const auto area = Area();
        return xmin + (px - area.x0) / (area.x1 - area.x0) * (xmax - xmin);
    }
    double Y(double py) const
    {
        const auto area = Area();
        return ymin + (py - area.y0) / (area.y1 - area.y0) * (ymax - ymin);
    }
};

// Evaluates the plot command (";" added) and draws the one plot it made
// into drawn; the plot, null when none was made (a failure then told).
void* DrawnPlot(MapleEvaluateFn eval, PlotRenderFn render, long kernel, const std::string& command, Drawn& drawn)
{
    Made made;
    EXPECT_EQ(eval(kernel, (command + ";").c_str(), &kCallbacks, &made), kMapleEvaluateOk);
    EXPECT_TRUE(made.errors.empty()) << (made.errors.empty() ? "" : made.errors.front());
    EXPECT_EQ(made.plots.size(), 1u);
    if (made.plots.size() != 1) return nullptr;
    const MapleRenderCallbacks table = Recorder();
    EXPECT_EQ(render(made.plots[0], &table, &drawn), nullptr);
    return made.plots[0];
}

TEST_F(MaplePlots, CurvesAreDrawnWhereTheirMathematicsPutsThem)
{
    struct Case {
        const char* name;
        const char* command;
        // Distance of a plot point from the curve (0 on it).
        std::function<double(double, double)> off;
        double tolerance;
        bool equalScales = false;  // a curve given by an equation
    };
    const std::vector<Case> cases = {
        {"function graph",
         "QPLT1:=plot({sin(q1x)},q1x=0..6.2832,color=COLOR(RGB, 1, 0, 0),linestyle=1,thickness=1):display([QPLT1],labels=[x,y])",
         [](double x, double y) { return std::fabs(y - std::sin(x)); }, 0.02},
        {"parametric curve", "QPLT1:=plot([2*cos(q1t),sin(q1t),q1t=0..6.2832],color=COLOR(RGB, 1, 0, 0)):display([QPLT1],labels=[``,``])",
         [](double x, double y) { return std::fabs(std::hypot(x / 2, y) - 1); }, 0.02},
        {"implicit circle", "QPLT1:=implicitplot({q1x^2+q1y^2=1},q1x=-2..2,q1y=-2..2,color=COLOR(RGB, 1, 0, 0)):display([QPLT1])",
         [](double x, double y) { return std::fabs(std::hypot(x, y) - 1); }, 0.02, true},
        {"implicit cubic", "QPLT1:=implicitplot({q1y^2=q1x^3-q1x},q1x=-2..2,q1y=-2..2,color=COLOR(RGB, 1, 0, 0)):display([QPLT1])",
         [](double x, double y) { return std::fabs(y * y - (x * x * x - x)); }, 0.15, true},
        {"implicit circle, scales chosen unequal",
         "QPLT1:=implicitplot({q1x^2+q1y^2=1},q1x=-2..2,q1y=-2..2,color=COLOR(RGB, 1, 0, 0)):display([QPLT1],scaling=unconstrained)",
         [](double x, double y) { return std::fabs(std::hypot(x, y) - 1); }, 0.02},
        {"function graph, scales chosen equal",
         "QPLT1:=plot({sin(q1x)},q1x=0..6.2832,color=COLOR(RGB, 1, 0, 0)):display([QPLT1],scaling=constrained)",
         [](double x, double y) { return std::fabs(y - std::sin(x)); }, 0.02, true},
        {"points joined", "QPLT1:=pointplot(subs(radQU=1,[[0,1],[1,2],[2,0]]),color=COLOR(RGB, 1, 0, 0),connect=true):display([QPLT1])",
         [](double x, double y) { return x <= 1 ? std::fabs(y - (1 + x)) : std::fabs(y - (2 - 2 * (x - 1))); }, 0.01},
        // Left boxes of x^2 on 0..2: the graph, the axis, the boxes' sides
        // at the quarters and their tops at the height of their left ends.
        {"left boxes", "leftbox(q1x^2,q1x=0..2,4,shading=white,color=COLOR(RGB, 1, 0, 0),linestyle=1,thickness=1,labels=[`x`,``])",
         [](double x, double y) {
             const double box = std::floor(std::clamp(x, 0.0, 1.999) * 2) / 2;
             const double side = std::fabs(x * 2 - std::round(x * 2)) / 2;
             return std::min({std::fabs(y - x * x), std::fabs(y), side, std::fabs(y - box * box)});
         },
         0.01},
        {"both boxes",
         "QBR:=rightbox(q1x,q1x=0..1,2,shading=white,color=COLOR(RGB, 1, 0, 0)):QBL:=leftbox(q1x,q1x=0..1,2,shading=white,color=COLOR(RGB, 1, 0, 0)):display([QBL,QBR])",
         [](double x, double y) {
             const double side = std::fabs(x * 2 - std::round(x * 2)) / 2;
             return std::min({std::fabs(y - x), std::fabs(y), side, std::fabs(y - 0.5), std::fabs(y - 1)});
         },
         0.01},
        // z -> z + 1 moves the square's grid lines by one.
        {"conformal map", "conformal(q1z+1,q1z=0+0*I..1+1*I,grid=[3,3],numxy=[5,5],color=COLOR(RGB, 1, 0, 0))",
         [](double x, double y) {
             const double gx = std::fabs(x * 2 - std::round(x * 2)) / 2, gy = std::fabs(y * 2 - std::round(y * 2)) / 2;
             return x < 0.99 || x > 2.01 || y < -0.01 || y > 1.01 ? 1.0 : std::min(gx, gy);
         },
         0.01},
        // A horizontal field: shafts along the grid's rows, heads within
        // a sixth of a step of them.
        {"vector field", "QPLT1:=fieldplot({[1,0]},q1x=0..1,q1y=0..1,color=COLOR(RGB, 1, 0, 0),grid=[3,3]):display([QPLT1])",
         [](double, double y) { return std::fabs(y * 2 - std::round(y * 2)) / 2; }, 0.5 * 0.16},
        // The gradient of x: the same field.
        {"gradient field", "QPLT1:=gradplot({q1x},q1x=0..1,q1y=0..1,color=COLOR(RGB, 1, 0, 0),grid=[3,3]):display([QPLT1])",
         [](double, double y) { return std::fabs(y * 2 - std::round(y * 2)) / 2; }, 0.5 * 0.16},
        // The numeric solution of y' = y, y(0) = 1 on both sides of its
        // initial point: e^x.
        {"differential equation",
         "wyrodenum(diff(q1y(q1x),q1x)=q1y(q1x),q1yODE(0)=1,[q1y(q1x)],['q1y'],7):"
         "QPLT1:=odeplot(ftp7,[[q1x,q1y(q1x)]],-1..1.5,color=COLOR(RGB, 1, 0, 0)):display([QPLT1])",
         [](double x, double y) { return std::fabs(y - std::exp(x)); }, 0.01},
        // y against z, where z' = -z, z(0) = 1: e^x e^-x = 1.
        {"two solutions against each other",
         "wyrodenum(diff(q1z(q1x),q1x)=-q1z(q1x),q1zODE(0)=1,[q1z(q1x)],['q1z'],8):"
         "QPLT1:=odeplot(ftp8,[q1y(q1x),q1z(q1x)],0..1,color=COLOR(RGB, 1, 0, 0)):display([QPLT1])",
         [](double x, double y) { return std::fabs(x * y - 1); }, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn drawn;
        void* plot = DrawnPlot(eval_, render_, kernel_, c.command, drawn);
        ASSERT_NE(plot, nullptr);
        double r[6];
        ranges_(plot, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5]);
        const Mapping map{r[0], r[1], r[2], r[3], double(drawn.width), double(drawn.height), c.equalScales};
        int red = 0;
        for (const auto& s : drawn.lines) {
            if ((s.colour & 0xFFFFFF) != 0xFF0000) continue;  // axes and ticks are black
            ++red;
            EXPECT_LE(c.off(map.X(s.x1), map.Y(s.y1)), c.tolerance) << map.X(s.x1) << ", " << map.Y(s.y1);
            EXPECT_LE(c.off(map.X(s.x2), map.Y(s.y2)), c.tolerance) << map.X(s.x2) << ", " << map.Y(s.y2);
        }
        EXPECT_GE(red, 2);
        EXPECT_FALSE(drawn.texts.empty());  // tick labels
        dispose_(plot);
        // Disposed: the handle is no longer a plot.
        const MapleRenderCallbacks table = Recorder();
        EXPECT_NE(render_(plot, &table, &drawn), nullptr);
    }
}

TEST_F(MaplePlots, SurfacesAreMeshesOfTheirGrid)
{
    Drawn drawn;
    void* plot = DrawnPlot(eval_, render_, kernel_, "QPLT1:=plot3d({q1x*q1y},q1x=-1..1,q1y=-1..1,grid=[11,9]):display([QPLT1])", drawn);
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(drawn.polygons, 10 * 8);
    double r[6];
    ranges_(plot, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5]);
    EXPECT_DOUBLE_EQ(r[4], -1);
    EXPECT_DOUBLE_EQ(r[5], 1);
    dispose_(plot);
}

// Plots in space: the ranges of what is drawn tell where it lies.
TEST_F(MaplePlots, SpacePlotsLieWhereTheirMathematicsPutsThem)
{
    struct Case {
        const char* name;
        const char* command;
        double range[6];  // xmin, xmax, ymin, ymax, zmin, zmax drawn
        bool meshes;
    };
    const std::vector<Case> cases = {
        // A tube of radius 0.5 around the unit circle.
        {"tube",
         "QPLT1:=tubeplot([cos(q1t),sin(q1t),0,q1t=0..6.2832,numpoints=40,radius=0.5]):display([QPLT1])",
         {-1.5, 1.5, -1.5, 1.5, -0.5, 0.5},
         true},
        // r = 1 over theta and phi: the unit sphere as a mesh.
        {"sphere in spherical coordinates",
         "QPLT1:=sphereplot({1},q1u=0..6.2832,q1v=0..3.1416):display([QPLT1])",
         {-1, 1, -1, 1, -1, 1},
         true},
        // The helix as the editor writes a space curve: its components
        // between the degree marker's substitutions, one parameter.
        {"space curve",
         "QPLT1:=spacecurve({[subs(radQU=1,cos(q1t)),subs(radQU=1,sin(q1t)),q1t]},q1t=0..6.2832,numpoints=60,style=LINE,linestyle=1,"
         "thickness=1):display([QPLT1],orientation=[45,45],labels=[x,y,z])",
         {-1, 1, -1, 1, 0, 6.2832},
         false},
        // r = 2 over theta and z: a cylinder of radius 2.
        {"cylinder", "QPLT1:=cylinderplot({2},q1u=0..6.2832,q1v=0..1):display([QPLT1])", {-2, 2, -2, 2, 0, 1}, true},
        // Angles in degrees (as MuPAD's coordinate systems give them): the
        // upper half of the sphere and half the cylinder, where radians
        // would go round many times.
        {"half sphere in degrees",
         "QPLT1:=sphereplot({1},q1u=0..360,q1v=0..90,coords=sphericalDegrees):display([QPLT1])",
         {-1, 1, -1, 1, 0, 1},
         true},
        {"half cylinder in degrees",
         "QPLT1:=cylinderplot({2},q1u=0..180,q1v=0..1,coords=cylindricalDegrees):display([QPLT1])",
         {-2, 2, 0, 2, 0, 1},
         true},
        // The unit sphere, its level circles on planes across each axis.
        {"implicit surface",
         "QPLT1:=implicitplot3d({q1x^2+q1y^2+q1z^2=1},q1x=-2..2,q1y=-2..2,q1z=-2..2,grid=[20,20,20]):display([QPLT1])",
         {-1, 1, -1, 1, -1, 1},
         false},
        // Arrows of the field (0,0,1) from the box's points, one step long,
        // their heads 0.15 to either side in x.
        {"field in space",
         "QPLT1:=fieldplot3d({[0,0,1]},q1x=0..1,q1y=0..1,q1z=0..1,grid=[2,2,2]):display([QPLT1])",
         {-0.15, 1.15, 0, 1, 0, 2},
         false},
        {"gradient in space",
         "QPLT1:=gradplot3d({q1z},q1x=0..1,q1y=0..1,q1z=0..1,grid=[2,2,2]):display([QPLT1])",
         {-0.15, 1.15, 0, 1, 0, 2},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn drawn;
        void* plot = DrawnPlot(eval_, render_, kernel_, c.command, drawn);
        ASSERT_NE(plot, nullptr);
        EXPECT_EQ(drawn.polygons > 0, c.meshes);
        double r[6];
        ranges_(plot, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5]);
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(r[i], c.range[i], 0.06) << "bound " << i;
        dispose_(plot);
    }
}

TEST_F(MaplePlots, PlotsTheEngineCannotMakeAreErrorsWithoutAPlot)
{
    for (const char* command : {
             "QPLT1:=plot({foo(q1x)},q1x=0..1):display([QPLT1]);",  // never a number
             "QPLT1:=plot({sin(q1x)},q1x=a..b):display([QPLT1]);",  // a range that is not numeric
             "QPLT1:=odeplot(ftp99,[[q1x,q1y(q1x)]],0..1):display([QPLT1]);",  // no such numeric solution
             "leftbox(q1x^2,q1x=0..1,0):",  // no box
             "display([QPLT7]);",  // not a plot part
         }) {
        SCOPED_TRACE(command);
        Made made;
        EXPECT_EQ(eval_(kernel_, command, &kCallbacks, &made), kMapleEvaluateError);
        EXPECT_TRUE(made.plots.empty());
        EXPECT_FALSE(made.errors.empty());
    }
    // The kernel still computes afterwards.
    Made made;
    EXPECT_EQ(eval_(kernel_, "QPLT1:=plot({q1x^2},q1x=0..1):display([QPLT1]);", &kCallbacks, &made), kMapleEvaluateOk);
    ASSERT_EQ(made.plots.size(), 1u);
    dispose_(made.plots[0]);
}

// A graph through a pole (1/x sampled across 0) keeps a height that shows
// the curve; a graph without one keeps its whole extent.
TEST(PlotSceneRanges, APoleDoesNotFlattenTheGraph)
{
    for (const bool pole : {true, false}) {
        SCOPED_TRACE(pole);
        PlotScene scene;
        std::vector<double> values;
        for (int i = -100; i <= 100; ++i) {
            const double x = (i + 0.5) / 100.0;
            values.push_back(x);
            values.push_back(pole ? 1 / x : x * x);
        }
        scene.curves.push_back({0xFF0000, 2, 1, false, 0, 2, values});
        scene.FitRanges();
        if (pole) {
            EXPECT_LT(scene.range[3], 100) << "the height";
            EXPECT_GT(scene.range[3], 5);
            EXPECT_GT(scene.range[2], -100);
            EXPECT_LT(scene.range[2], -5);
        } else {
            EXPECT_NEAR(scene.range[3], 1.01, 0.01);
            EXPECT_NEAR(scene.range[2], 0, 0.01);
        }
    }
}

// Through the engine: the graph of 1/x across its pole gets a height that
// shows both branches; tan x over a period likewise.
TEST_F(MaplePlots, GraphsThroughAPoleKeepAVisibleHeight)
{
    for (const char* command :
         {"QPLT1:=plot({1/q1x},q1x=-1..1,color=COLOR(RGB, 1, 0, 0)):display([QPLT1])",
          "QPLT1:=plot({tan(q1x)},q1x=-3..3,color=COLOR(RGB, 1, 0, 0)):display([QPLT1])",
          "QPLT1:=plot({1/q1x},q1x=-5..5,color=COLOR(RGB, 1, 0, 0),linestyle=1,thickness=1):display([QPLT1],labels=[x,y])"}) {
        SCOPED_TRACE(command);
        Drawn drawn;
        void* plot = DrawnPlot(eval_, render_, kernel_, command, drawn);
        ASSERT_NE(plot, nullptr);
        double r[6];
        ranges_(plot, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5]);
        EXPECT_LT(r[2], -2) << "the lower branch shows";
        EXPECT_GT(r[3], 2) << "the upper branch shows";
        EXPECT_LT(r[3] - r[2], 400) << "not flattened by the pole";
        dispose_(plot);
    }
}

// An implicit circle drawn into a wide rectangle is as wide as it is high:
// its scales are equal, whatever the rectangle.
TEST_F(MaplePlots, AnImplicitCircleIsRound)
{
    for (const auto& [width, height] : {std::pair{1000, 400}, std::pair{300, 900}}) {
        SCOPED_TRACE(width);
        Drawn drawn;
        drawn.width = width;
        drawn.height = height;
        void* plot = DrawnPlot(eval_, render_, kernel_,
                               "QPLT1:=implicitplot({q1x^2+q1y^2=1},q1x=-3..3,q1y=-1.5..1.5,color=COLOR(RGB, 1, 0, 0)):"
                               "display([QPLT1])",
                               drawn);
        ASSERT_NE(plot, nullptr);
        double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
        for (const auto& s : drawn.lines) {
            if ((s.colour & 0xFFFFFF) != 0xFF0000) continue;
            left = std::min({left, s.x1, s.x2});
            right = std::max({right, s.x1, s.x2});
            bottom = std::min({bottom, s.y1, s.y2});
            top = std::max({top, s.y1, s.y2});
        }
        ASSERT_GT(right - left, 10);
        EXPECT_NEAR((right - left) / (top - bottom), 1.0, 0.03);
        // Within the rectangle.
        EXPECT_GE(left, 0);
        EXPECT_LE(right, width);
        EXPECT_GE(bottom, 0);
        EXPECT_LE(top, height);
        dispose_(plot);
    }
}

// Tick marks as asked: none, about as many as given, or as many as fit;
// the numbers drawn at them tell.
TEST_F(MaplePlots, TickMarksFollowTheCountsAsked)
{
    const std::string plot = "QPLT1:=plot({sin(q1x)},q1x=-5..5,color=COLOR(RGB, 1, 0, 0)):display([QPLT1],labels=[x,y]";
    auto numbers = [&](const std::string& options) {
        Drawn drawn;
        void* made = DrawnPlot(eval_, render_, kernel_, plot + options + ")", drawn);
        EXPECT_NE(made, nullptr) << options;
        if (!made) return -1;
        dispose_(made);
        int count = 0;
        for (const std::string& text : drawn.texts) {
            char* rest = nullptr;
            std::strtod(text.c_str(), &rest);
            if (rest != text.c_str() && *rest == '\0') ++count;
        }
        return count;
    };
    const int automatic = numbers("");
    EXPECT_GT(automatic, 4);
    EXPECT_EQ(numbers(", tickmarks=[0,0]"), 0);
    EXPECT_GT(numbers(", tickmarks=[20,20]"), automatic);
    // The second count alone: the x axis keeps its own.
    const int yNone = numbers(", tickmarks=[20,0]");
    EXPECT_GT(yNone, 0);
    EXPECT_LT(yNone, numbers(", tickmarks=[20,20]"));
}

// Grid lines asked for cross the whole plot area at every tick, light and
// under the curve; without the option, and for a plot in space, none.
TEST_F(MaplePlots, GridLinesCrossThePlotAreaAtTheTicks)
{
    struct Case {
        const char* name;
        const char* options;
        bool lines;
    };
    for (const Case c : {Case{"asked", ",gridlines=true", true}, Case{"boxed", ",axes=BOXED,gridlines=true", true},
                         Case{"not asked", "", false}, Case{"turned off", ",gridlines=false", false}}) {
        SCOPED_TRACE(c.name);
        Drawn drawn;
        void* plot = DrawnPlot(eval_, render_, kernel_,
                               std::string("QPLT1:=plot({sin(q1x)},q1x=-5..5,color=COLOR(RGB, 1, 0, 0)):display([QPLT1]") + c.options + ")",
                               drawn);
        ASSERT_NE(plot, nullptr);
        double r[6];
        ranges_(plot, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5]);
        dispose_(plot);
        const Mapping map{r[0], r[1], r[2], r[3], double(drawn.width), double(drawn.height)};
        const auto area = map.Area();
        int across = 0, down = 0, firstCurve = -1, lastGrid = -1;
        for (std::size_t i = 0; i < drawn.lines.size(); ++i) {
            const auto& line = drawn.lines[i];
            if ((line.colour & 0xFFFFFF) == 0xFF0000 && firstCurve < 0) firstCurve = static_cast<int>(i);
            if ((line.colour & 0xFFFFFF) != 0xC8C8C8) continue;
            lastGrid = static_cast<int>(i);
            // A grid line spans the area from edge to edge.
            if (std::fabs(line.y1 - line.y2) < 1e-9 && std::fabs(line.x1 - area.x0) < 1e-6 && std::fabs(line.x2 - area.x1) < 1e-6) ++across;
            if (std::fabs(line.x1 - line.x2) < 1e-9 && std::fabs(line.y1 - area.y0) < 1e-6 && std::fabs(line.y2 - area.y1) < 1e-6) ++down;
        }
        if (c.lines) {
            EXPECT_GE(across, 3);
            EXPECT_GE(down, 4);
            EXPECT_LT(lastGrid, firstCurve) << "the grid is drawn over the curve";
        } else {
            EXPECT_EQ(across + down, 0);
        }
    }
}

// Graphs on logarithmic axes: the drawn curve lies where the logarithms
// of its points put it, the ticks are powers of ten, and a linear graph of
// the same function would be far off.
TEST_F(MaplePlots, LogarithmicAxesSpaceTheGraphByItsLogarithms)
{
    struct Case {
        const char* name;
        const char* command;
        bool logX, logY;
        // Distance of a point (in plot units) from the curve, measured
        // along the logarithmic scale.
        std::function<double(double, double)> off;
        const char* tick;  // a label that must be drawn
    };
    const std::vector<Case> cases = {
        {"vertical axis", "QPLT1:=logplot({q1x^2},q1x=1..100,color=COLOR(RGB, 1, 0, 0)):display([QPLT1])", false, true,
         [](double x, double y) { return y > 0 ? std::fabs(std::log10(y) - 2 * std::log10(x)) : 99.0; }, "1000"},
        {"both axes", "QPLT1:=loglogplot({q1x^3},q1x=0.01..10,color=COLOR(RGB, 1, 0, 0)):display([QPLT1])", true, true,
         [](double x, double y) { return x > 0 && y > 0 ? std::fabs(std::log10(y) - 3 * std::log10(x)) : 99.0; }, "1e-06"},
        // Exponential growth is a straight line on a logarithmic height.
        {"exponential", "QPLT1:=logplot({exp(q1x)},q1x=0..10,color=COLOR(RGB, 1, 0, 0)):display([QPLT1])", false, true,
         [](double x, double y) { return y > 0 ? std::fabs(std::log10(y) - x / std::log(10.0)) : 99.0; }, "100"},
        // Less than two orders of magnitude: ticks at 1, 2 and 5 times them.
        {"a short range", "QPLT1:=logplot({q1x^2+1},q1x=-5..5,color=COLOR(RGB, 1, 0, 0)):display([QPLT1])", false, true,
         [](double x, double y) { return y > 0 ? std::fabs(std::log10(y) - std::log10(x * x + 1)) : 99.0; }, "20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn drawn;
        void* plot = DrawnPlot(eval_, render_, kernel_, c.command, drawn);
        ASSERT_NE(plot, nullptr);
        double r[6];
        ranges_(plot, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5]);
        ASSERT_GT(r[2], 0);
        auto place = [](double v, bool log) { return log ? std::log10(v) : v; };
        const Mapping map{place(r[0], c.logX), place(r[1], c.logX), place(r[2], c.logY),
                          place(r[3], c.logY), double(drawn.width), double(drawn.height)};
        auto back = [](double v, bool log) { return log ? std::pow(10.0, v) : v; };
        int red = 0;
        for (const auto& s : drawn.lines) {
            if ((s.colour & 0xFFFFFF) != 0xFF0000) continue;
            ++red;
            for (const auto& [px, py] : {std::pair{s.x1, s.y1}, std::pair{s.x2, s.y2}}) {
                const double x = back(map.X(px), c.logX), y = back(map.Y(py), c.logY);
                EXPECT_LE(c.off(x, y), 0.02) << x << ", " << y;
            }
        }
        EXPECT_GE(red, 10);
        EXPECT_NE(std::find(drawn.texts.begin(), drawn.texts.end(), c.tick), drawn.texts.end());
        dispose_(plot);
    }
}

TEST(PlotSceneRanges, ALogarithmicAxisLeavesOutWhatItCannotShow)
{
    PlotScene scene;
    scene.logAxis[1] = true;
    scene.curves.push_back({0xFF0000, 0, 1, false, 0, 2, {-1, -5, 0, 0, 1, 0.01, 2, 100}});
    scene.FitRanges();
    // The points at heights -5 and 0 are not drawn: their places along the
    // linear axis take no part either.
    EXPECT_EQ(scene.range[0], 1);
    EXPECT_EQ(scene.range[1], 2);
    EXPECT_EQ(scene.range[2], 0.01);
    EXPECT_EQ(scene.range[3], 100);
    // A set range below 0 is refused with a reason, not drawn wrong.
    scene.range[2] = -1;
    Drawn drawn;
    const MapleRenderCallbacks table = Recorder();
    EXPECT_NE(lw::enginehost::RenderScene(scene, &table, &drawn), nullptr);
    EXPECT_TRUE(drawn.lines.empty());
}

// A plot's free texts: one at its point, in its font and colour, standing
// as asked; one outside the view is not drawn; the header above the plot
// area and the footer below it. In space the text stands where its point
// is seen.
TEST_F(MaplePlots, FreeTextsStandAtTheirPointsInTheirFonts)
{
    Drawn drawn;
    void* plot = DrawnPlot(eval_, render_, kernel_,
                           "QPLT1:=plot({sin(q1x)},q1x=-5..5,color=COLOR(RGB, 1, 0, 0)):"
                           "QTXT1:=textplot([1,0.5,\"peak\"],align={ABOVE,RIGHT},font=[\"Serif\",BOLD,14],color=COLOR(RGB, 0, 0, 1)):"
                           "QTXT2:=textplot([100,0,\"far\"]):"
                           "display([QPLT1,QTXT1,QTXT2],title=\"Head\",titlefont=[\"Serif\",ITALIC,20],caption=\"Fu\xC3\x9F \xCE\xA9\")",
                           drawn);
    ASSERT_NE(plot, nullptr);
    double r[6];
    ranges_(plot, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5]);
    dispose_(plot);
    const Mapping map{r[0], r[1], r[2], r[3], double(drawn.width), double(drawn.height)};
    const auto area = map.Area();
    ASSERT_EQ(drawn.labels.size(), 3u);
    const Drawn::Label& peak = drawn.labels[0];
    EXPECT_EQ(peak.text, "peak");
    EXPECT_NEAR(map.X(peak.x), 1, 1e-6);
    EXPECT_NEAR(map.Y(peak.y), 0.5, 1e-6);
    EXPECT_EQ(peak.flags, 2 | 8);
    EXPECT_EQ(peak.colour, 0x0000FFu);
    EXPECT_EQ(peak.family, "Serif");
    EXPECT_EQ(peak.style, "bold 14");
    const Drawn::Label& head = drawn.labels[1];
    EXPECT_EQ(head.text, "Head");
    EXPECT_GT(head.y, area.y1);
    EXPECT_NEAR(head.x, (area.x0 + area.x1) / 2, 1e-6);
    EXPECT_EQ(head.style, "italic 20");
    const Drawn::Label& foot = drawn.labels[2];
    // Words beyond Latin-1 come back as the UTF-8 they were given in.
    EXPECT_EQ(foot.text, "Fu\xC3\x9F \xCE\xA9");
    EXPECT_LT(foot.y, area.y0);
    EXPECT_EQ(foot.colour, 0u);

    Drawn space;
    plot = DrawnPlot(eval_, render_, kernel_,
                     "QPLT1:=plot3d({q1x*q1y},q1x=-1..1,q1y=-1..1):QTXT1:=textplot3d([0,0,0,\"middle\"]):display([QPLT1,QTXT1])", space);
    ASSERT_NE(plot, nullptr);
    dispose_(plot);
    ASSERT_EQ(space.labels.size(), 1u);
    EXPECT_EQ(space.labels[0].text, "middle");
    EXPECT_GT(space.labels[0].x, 0);
    EXPECT_LT(space.labels[0].x, space.width);
    EXPECT_GT(space.labels[0].y, 0);
    EXPECT_LT(space.labels[0].y, space.height);
}

// The lighting of a surface: an ambient light alone darkens every patch
// evenly; with a light from above the flat patches in the middle stay
// bright and the steep ones at the sides darken; a red light leaves only
// red. The lights are kept in the scene's text.
TEST_F(MaplePlots, SurfacesAreLitByTheLightsOfTheirCommand)
{
    const std::string surface = "QPLT1:=plot3d({q1x^2},q1x=-1..1,q1y=-1..1,grid=[9,9]):display([QPLT1]";
    auto patches = [&](const std::string& lights) {
        Drawn drawn;
        void* plot = DrawnPlot(eval_, render_, kernel_, surface + lights + ")", drawn);
        EXPECT_NE(plot, nullptr);
        if (plot) dispose_(plot);
        return drawn.polygonColours;
    };
    auto part = [](unsigned long v, int shift) { return double((v >> shift) & 0xFF); };
    const std::vector<unsigned long> unlit = patches("");
    ASSERT_EQ(unlit.size(), 64u);
    struct Case {
        const char* name;
        const char* lights;
        double least, most;  // the darkening of the patches, 1 unchanged
        bool onlyRed;
    };
    const Case cases[] = {
        {"ambient only", ",ambientlight=[.5,.5,.5]", 0.48, 0.52, false},
        {"white from above", ",ambientlight=[.2,.2,.2],light=[0,0,.8,.8,.8]", 0.5, 0.8, false},
        {"red from above", ",ambientlight=[0,0,0],light=[0,0,1,0,0]", 0.0, 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned long> lit = patches(c.lights);
        ASSERT_EQ(lit.size(), unlit.size());
        double least = 2, most = 0;
        for (std::size_t i = 0; i < lit.size(); ++i) {
            double before = 0, after = 0;
            for (int shift : {16, 8, 0}) before += part(unlit[i], shift), after += part(lit[i], shift);
            if (c.onlyRed) {
                EXPECT_EQ(lit[i] & 0xFFFF, 0u) << std::hex << lit[i];
                EXPECT_LE(part(lit[i], 16), part(unlit[i], 16));
            } else if (before > 100) {
                least = std::min(least, after / before);
                most = std::max(most, after / before);
            }
        }
        if (c.onlyRed) continue;
        // Evenly: every patch by the same; from above: some stay above
        // most, some fall below least.
        if (c.least > 0.4 && c.most - c.least < 0.1) {
            EXPECT_GE(least, c.least);
            EXPECT_LE(most, c.most);
        } else {
            EXPECT_LT(least, c.least);
            EXPECT_GT(most, c.most);
        }
    }
    PlotScene scene;
    scene.dimension = 3;
    scene.lit = true;
    scene.ambient[1] = 0.25;
    scene.lights.push_back({{0, 0.6, 0.8}, {1, 0.5, 0}});
    scene.meshes.push_back({0, 2, 2, {0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 2}});
    scene.FitRanges();
    PlotScene back;
    ASSERT_TRUE(PlotScene::Read(scene.Write(), back));
    EXPECT_EQ(back.Write(), scene.Write());
    ASSERT_TRUE(back.lit);
    ASSERT_EQ(back.lights.size(), 1u);
    EXPECT_EQ(back.lights[0].colour[1], 0.5);
    // A light without the ambient line before it, or one too bright, is no scene.
    EXPECT_FALSE(PlotScene::Read("scene 3\nlight 0 0 1 1 1 1\n", back));
    // A text's direction follows its text line, and only that.
    lw::enginehost::PlotLabel turned;
    turned.text = "up";
    turned.directed = true;
    turned.direction[1] = 2;
    scene.texts.push_back(turned);
    ASSERT_TRUE(PlotScene::Read(scene.Write(), back));
    ASSERT_EQ(back.texts.size(), 1u);
    EXPECT_TRUE(back.texts[0].directed);
    EXPECT_EQ(back.texts[0].direction[1], 2);
    EXPECT_FALSE(PlotScene::Read("scene 2\ntextdir 0 1 0\n", back));
    EXPECT_FALSE(PlotScene::Read("scene 3\nambient 0 0 0\nlight 0 0 1 2 1 1\n", back));
}

// The second engine's plot call: its free text object and its header are
// drawn from the plot file it writes, in the text's font and colour.
TEST_F(MaplePlots, TheSecondEnginesTextsAreDrawnFromItsPlotFile)
{
    const std::string file = testing::TempDir() + "texts.xvz";
    std::remove(file.c_str());
    Made made;
    eval_(kernel_,
          ("LWXplot30(Dimension=2,Labeling=TRUE, Scaling=UnConstrained,[Mode=Curve,[q1x,sin(q1x)],q1x=[-5,5],], "
           "[Mode=TextPlot, \"peak\", Position=[1,0.5], HorizontalAlignment=Left,VerticalAlignment=Top,"
           "TextFont=[\"Serif\",14,Bold,[0,0,1]]],Header=\"Head\",OutputFile=\"" +
           file + "\");")
              .c_str(),
          &kCallbacks, &made);
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << (made.errors.empty() ? "no plot file" : made.errors.front());
    const std::string text(std::istreambuf_iterator<char>(in), {});
    PlotScene scene;
    ASSERT_TRUE(PlotScene::Read(text, scene));
    Drawn drawn;
    const MapleRenderCallbacks table = Recorder();
    ASSERT_EQ(lw::enginehost::RenderScene(scene, &table, &drawn), nullptr);
    ASSERT_EQ(drawn.labels.size(), 2u);
    const Mapping map{scene.range[0], scene.range[1], scene.range[2], scene.range[3], double(drawn.width), double(drawn.height)};
    EXPECT_EQ(drawn.labels[0].text, "peak");
    EXPECT_NEAR(map.X(drawn.labels[0].x), 1, 1e-6);
    EXPECT_NEAR(map.Y(drawn.labels[0].y), 0.5, 1e-6);
    EXPECT_EQ(drawn.labels[0].flags, 2 | 4);
    EXPECT_EQ(drawn.labels[0].colour, 0x0000FFu);
    EXPECT_EQ(drawn.labels[0].family, "Serif");
    EXPECT_EQ(drawn.labels[0].style, "bold 14");
    EXPECT_EQ(drawn.labels[1].text, "Head");
    EXPECT_GT(drawn.labels[1].y, map.Area().y1);
}

// The second engine's scene attributes: its axes, its camera point and its
// explicit lights reach the scene drawn from its plot file.
TEST_F(MaplePlots, TheSecondEnginesAxesCameraAndLightsReachItsScene)
{
    struct Case {
        const char* name;
        const char* attributes;
        int axes;
        double theta, phi;  // the orientation in degrees
        bool lit;
    };
    const Case cases[] = {
        {"as it comes", "Lighting=Automatic", 1, 45, 45, false},
        {"no axes, seen from the side", "Axes=None, CameraPoint=[0,5,0]", 3, 90, 90, false},
        {"from above, lit",
         "CameraPoint=[0,0,7.5], Lighting=Explicit,plot::AmbientLight(0.25,LightColor=[1,1,1]),"
         "plot::DistantLight([0,0,10],[0,0,0],0.5,LightColor=[1,0,0])",
         1, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = testing::TempDir() + "scene.xvz";
        std::remove(file.c_str());
        Made made;
        eval_(kernel_,
              (std::string("LWXplot30(Dimension=3,Labeling=TRUE, ") + c.attributes +
               ",[Mode=Surface,[q1x, q1y,q1x*q1y],q1x=[-5,5], q1y=[-5,5],],OutputFile=\"" + file + "\");")
                  .c_str(),
              &kCallbacks, &made);
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << (made.errors.empty() ? "no plot file" : made.errors.front());
        PlotScene scene;
        ASSERT_TRUE(PlotScene::Read(std::string(std::istreambuf_iterator<char>(in), {}), scene));
        EXPECT_EQ(scene.axes, c.axes);
        EXPECT_NEAR(scene.orientation[0], c.theta, 1e-6);
        EXPECT_NEAR(scene.orientation[1], c.phi, 1e-6);
        EXPECT_EQ(scene.lit, c.lit);
        if (c.lit) {
            EXPECT_DOUBLE_EQ(scene.ambient[0], 0.25);
            ASSERT_EQ(scene.lights.size(), 1u);
            EXPECT_DOUBLE_EQ(scene.lights[0].colour[0], 0.5);
            EXPECT_DOUBLE_EQ(scene.lights[0].colour[1], 0);
            EXPECT_GT(scene.lights[0].direction[2], 0);
        }
    }
}

// The second engine's item attributes: a curve's line style and width,
// its points and their symbol, its colour and its number of points, a
// surface's grid, and the scene's grid lines reach the scene drawn from
// its plot file.
TEST_F(MaplePlots, TheSecondEnginesGridColoursAndStylesReachItsScene)
{
    auto scene = [&](const std::string& scene, const std::string& object, PlotScene& out) {
        const std::string file = testing::TempDir() + "styles.xvz";
        std::remove(file.c_str());
        Made made;
        eval_(kernel_, ("LWXplot30(" + scene + "," + object + ",OutputFile=\"" + file + "\");").c_str(), &kCallbacks, &made);
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            ADD_FAILURE() << (made.errors.empty() ? "no plot file" : made.errors.front());
            return false;
        }
        return PlotScene::Read(std::string(std::istreambuf_iterator<char>(in), {}), out);
    };
    const std::string plane = "Dimension=2,Labeling=TRUE";
    const std::string curve = "[Mode=Curve,[q1x,sin(q1x)],q1x=[-5,5]";
    PlotScene plain;
    ASSERT_TRUE(scene(plane, curve + "]", plain));
    ASSERT_EQ(plain.curves.size(), 1u);
    EXPECT_FALSE(plain.gridLines);
    struct Case {
        const char* name;
        const char* attributes;
        std::function<void(const PlotCurve&)> expect;
    };
    const Case cases[] = {
        {"dashed", "LineStyle=DashedLines", [](const PlotCurve& c) { EXPECT_EQ(c.lineStyle, 2); }},
        {"dotted and thick", "LineStyle=DottedLines, LineWidth=12",
         [](const PlotCurve& c) {
             EXPECT_EQ(c.lineStyle, 3);
             EXPECT_EQ(c.thickness, 3);
         }},
        {"blue squares", "PointStyle=Squares, Color=[Flat,[0,0,1]], Style=[Points]",
         [](const PlotCurve& c) {
             EXPECT_TRUE(c.points);
             EXPECT_EQ(c.symbol, 3);
             EXPECT_EQ(c.colour, 0x0000FFu);
         }},
        {"seven points", "Grid=[7]", [&](const PlotCurve& c) { EXPECT_LT(c.values.size(), plain.curves[0].values.size()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotScene drawn;
        ASSERT_TRUE(scene(plane, curve + "," + c.attributes + "]", drawn));
        ASSERT_EQ(drawn.curves.size(), 1u);
        c.expect(drawn.curves[0]);
    }
    // Dashes with points (the dash-dot styles): the dashed line, and a
    // symbol at each of its points.
    PlotScene dashDot;
    ASSERT_TRUE(scene(plane, curve + ",Style=[LinesPoints],PointStyle=FilledCircles,LineStyle=DashedLines]", dashDot));
    ASSERT_EQ(dashDot.curves.size(), 2u);
    EXPECT_FALSE(dashDot.curves[0].points);
    EXPECT_EQ(dashDot.curves[0].lineStyle, 2);
    EXPECT_TRUE(dashDot.curves[1].points);
    EXPECT_EQ(dashDot.curves[1].symbol, 4);  // circles
    EXPECT_EQ(dashDot.curves[1].values, dashDot.curves[0].values);
    // Labelled axes are titled by the graph's variable and y; unlabelled
    // ones are not.
    EXPECT_EQ(plain.labels[0], "x");
    EXPECT_EQ(plain.labels[1], "y");
    PlotScene inT;
    ASSERT_TRUE(scene(plane, "[Mode=Curve,[q1t,sin(q1t)],q1t=[-5,5]]", inT));
    EXPECT_EQ(inT.labels[0], "t");
    EXPECT_EQ(inT.labels[1], "y");
    PlotScene bare;
    ASSERT_TRUE(scene("Dimension=2,Labeling=FALSE", curve + "]", bare));
    EXPECT_TRUE(bare.labels[0].empty() && bare.labels[1].empty());
    PlotScene grid;
    ASSERT_TRUE(scene(plane + ",GridVisible=TRUE", curve + "]", grid));
    EXPECT_TRUE(grid.gridLines);
    PlotScene surface;
    ASSERT_TRUE(scene("Dimension=3", "[Mode=Surface,[q1x,q1y,q1x*q1y],q1x=[-5,5],q1y=[-5,5],Grid=[5,6]]", surface));
    ASSERT_EQ(surface.meshes.size(), 1u);
    EXPECT_EQ(surface.meshes[0].rows * surface.meshes[0].columns, 30);
}

TEST(PlotSceneText, ReadsWhatItWritesAndRefusesBrokenText)
{
    PlotScene scene;
    scene.dimension = 3;
    scene.labels[0] = "x";
    scene.ticks[1] = 0;
    scene.curves.push_back({0x00FF00, 2, 3, false, 0, 2, {0, 1, NAN, NAN, 2, 3}});
    scene.meshes.push_back({0, 2, 2, {0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 2}});
    scene.FitRanges();
    PlotScene back;
    ASSERT_TRUE(PlotScene::Read(scene.Write(), back));
    EXPECT_EQ(back.Write(), scene.Write());
    EXPECT_EQ(back.range[5], 2);
    EXPECT_EQ(back.ticks[1], 0);
    EXPECT_EQ(back.ticks[0], -1);
    EXPECT_FALSE(back.equalScales);
    EXPECT_FALSE(back.gridLines);
    scene.equalScales = true;
    scene.logAxis[1] = true;
    scene.gridLines = true;
    ASSERT_TRUE(PlotScene::Read(scene.Write(), back));
    EXPECT_TRUE(back.gridLines);
    EXPECT_TRUE(back.equalScales);
    EXPECT_FALSE(back.logAxis[0]);
    EXPECT_TRUE(back.logAxis[1]);
    EXPECT_TRUE(std::isnan(back.curves[0].values[2]));
    // A free text keeps its place, font and words; a "|" of the text
    // stays, one of the face goes.
    lw::enginehost::PlotLabel label;
    label.place = 2;
    label.flags = 9;
    label.colour = 0x123456;
    label.bold = true;
    label.size = 14;
    label.point[2] = -0.5;
    label.face = "Odd|Face";
    label.text = "a | b  c";
    scene.texts.push_back(label);
    ASSERT_TRUE(PlotScene::Read(scene.Write(), back));
    ASSERT_EQ(back.texts.size(), 1u);
    const auto& t = back.texts[0];
    EXPECT_EQ(t.place, 2);
    EXPECT_EQ(t.flags, 9);
    EXPECT_EQ(t.colour, 0x123456u);
    EXPECT_TRUE(t.bold && !t.italic);
    EXPECT_EQ(t.size, 14);
    EXPECT_EQ(t.point[2], -0.5);
    EXPECT_EQ(t.face, "Odd Face");
    EXPECT_EQ(t.text, "a | b  c");
    for (const char* broken : {"", "range 0 1 0 1 0 1\n", "scene 4\n", "scene 2\ncurve 0 0 1 0 0 2 4 1 2 3\n", "scene 2\nmesh 0 99999 2\n",
                               "scene 2\ncurve 0 0 1 0 0 2 2 1 x\n", "scene 2\nwhat 1\n", "scene 2\ntext 0 0 0 0 0 1 2 3 no bar\n",
                               "scene 2\ntext 3 0 0 0 0 1 2 3 |x\n"}) {
        SCOPED_TRACE(broken);
        EXPECT_FALSE(PlotScene::Read(broken, back));
        EXPECT_TRUE(back.curves.empty() && back.meshes.empty());
    }
}

}  // namespace
