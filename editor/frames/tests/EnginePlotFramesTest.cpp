// Plot 2D and Plot 3D through each engine (Maple, MuPAD) over the engine
// host: the
// plot frame made for an expression shows the curve where its mathematics
// puts it, is written and read back with its plot and picture, and a plot
// the engine cannot make leaves no frame and no file behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "ComputeOperations.h"
#include "AlertRecorder.h"
#include "DocumentGraphics.h"
#include "ComputeContext.h"
#include "EngineManager.h"
#include "EngineRequest.h"
#include "EnginePlotFrame.h"
#include "EngineWrapper.h"
#include "GraphicsService.h"
#include "HostEngine.h"
#include "MupadPlotFileStore.h"
#include "MupadPlotSession.h"
#include "mupad/MupadEngine.h"
#include "PlotAttrMapper.h"
#include "PlotCamera.h"
#include "PlotFileRegistry.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "ParagraphTestSupport.h"
#include "PictureFacade.h"
#include "PlotFrameNode.h"
#include "RequestRouting.h"
#include "TagPropertyIds.h"
#include "TextDrawState.h"
#include "TextNodeMakers.h"
#include "TextTestNames.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiUnits.h"

// Qt last: its keyword macros must not reach our headers.
#include <QImage>
#include "AlertIds.h"

namespace fs = std::filesystem;

namespace {


DocumentGraphics* gTable = nullptr;
FrameGraphicsTable* TableOf(DocumentContext*) { return gTable; }

// The curves are red; a thin line is drawn with softened edges.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsRed(QRgb p) { return qRed(p) > 150 && qRed(p) - qGreen(p) > 60 && qRed(p) - qBlue(p) > 60; }

// The plot area of a picture of the given size (the Maple frame's margins).
struct Area {
    double left, right, top, bottom;
    explicit Area(const QImage& image)
        : left(image.width() * 5664 / 65536.0), right(image.width() * (1 - 6464 / 65536.0)), top(image.height() * 6848 / 65536.0),
          bottom(image.height() * (1 - 5280 / 65536.0))
    {}
    double Column(double x, double x0, double x1) const { return left + (x - x0) / (x1 - x0) * (right - left); }
    double Row(double y, double y0, double y1) const { return bottom - (y - y0) / (y1 - y0) * (bottom - top); }
    // The area of a picture drawn with one length per unit on both axes
    // (implicit curves): its longer side narrowed about its middle.
    Area WithEqualScales(double dx, double dy) const
    {
        Area a = *this;
        const double perUnit = std::min((right - left) / dx, (bottom - top) / dy);
        const double cx = (left + right) / 2, cy = (top + bottom) / 2;
        a.left = cx - perUnit * dx / 2, a.right = cx + perUnit * dx / 2;
        a.top = cy - perUnit * dy / 2, a.bottom = cy + perUnit * dy / 2;
        return a;
    }
};

// Red ink within `reach` pixels of (column, row).
bool InkNear(const QImage& image, double column, double row, int reach)
{
    for (int dx = -reach; dx <= reach; ++dx)
        for (int dy = -reach; dy <= reach; ++dy) {
            const int x = static_cast<int>(std::lround(column)) + dx, y = static_cast<int>(std::lround(row)) + dy;
            if (x >= 0 && y >= 0 && x < image.width() && y < image.height() && IsRed(image.pixel(x, y))) return true;
        }
    return false;
}

// One expression to plot: its kind, its mathematics and engine text.
struct Expression {
    const char* name;
    EnginePlotKind kind;
    const char* tex;
    const char* engineText;
};

class EnginePlotFrames : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite()
    {
        lwp::EnsureGuiApplication();
        RegisterTextNodeMakers();
        RegisterPlotFrameNodeMaker();
    }
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("lw-engineplots-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        previous_ = std::exchange(Services().frameGraphics, &TableOf);
    }
    void TearDown() override
    {
        host_test::StopEngine(GetParam());
        table_.reset();
        Services().frameGraphics = previous_;
        gTable = nullptr;
        fs::remove_all(root_);
    }
    EngineBase* Start()
    {
        if (!host_test::StartEngine(settings_, GetParam())) return nullptr;
        EngineWrapper* wrapper = EngineManager::Instance().CurrentWrapper();
        return wrapper ? wrapper->Engine() : nullptr;
    }
    EnginePlotRequest Request(EnginePlotKind kind, const std::string& tex, const std::string& engine, const std::string& name)
    {
        EnginePlotRequest r;
        r.kind = kind;
        r.expressionTex = tex;
        r.engineText = engine;
        r.pictureName = "plots/" + name + ".png";
        r.picturePath = (root_ / r.pictureName).string();
        return r;
    }
    // The sine from its TeX over one period.
    EnginePlotRequest SineOverAPeriod()
    {
        EnginePlotRequest sine = Request(EnginePlotKind::Function, "\\sin x", "", "sine");
        sine.lower[0] = "0";
        sine.upper[0] = "6.283185307179586";
        return sine;
    }
    // Review copies of the pictures, when asked for (MuPAD's named so).
    void KeepForReview(const std::string& path, const std::string& name) const
    {
        if (const char* folder = std::getenv("LW_PLOT_REVIEW_DIR"))
            fs::copy_file(path, fs::path(folder) / ((GetParam() == 4 ? "mupad-" : "") + name + ".png"),
                          fs::copy_options::overwrite_existing);
    }

    // The picture of the frame made for the request (kept for review);
    // null when no frame or picture was made. No alert is expected.
    QImage Picture(EngineBase& engine, const EnginePlotRequest& request, const std::string& name) const
    {
        AlertRecorder alerts;
        EXPECT_FALSE(MakeEnginePlotFrame(engine, request, 1).empty());
        EXPECT_TRUE(alerts.ids.empty());
        QImage image(QString::fromStdString(request.picturePath));
        if (!image.isNull()) KeepForReview(request.picturePath, name);
        return image;
    }

    // The frame drawn alone on a screen device: its red pixels, and the
    // placeholders drawn in place of pictures.
    static int DrawnRedInk(PlotFrameNode& frame, const std::string& reviewName, int& placeholders)
    {
        std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreateRaster(400, 300, 96);
        if (!dc) return -1;
        PictureFacade facade(*dc);
        TextDrawState state(nullptr, &facade, 1);
        ExtentRecord extent;
        frame.PlaceOnLine(state.Key(), &state, 1, &extent, nullptr, nullptr);
        DrawPoint origin{10 * kUnitsPerPixel, 250 * kUnitsPerPixel};
        std::int32_t skip = 0, room = 0;
        frame.Draw(&state, origin, nullptr, skip, room);
        if (const char* folder = std::getenv("LW_PLOT_REVIEW_DIR"))
            dc->Image()->save(QString::fromStdString(std::string(folder) + "/" + reviewName + ".png"));
        int red = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) {
                lwp::Colour c{};
                if (dc->PixelAt(x, y, c) && IsRed(qRgb(lwp::RedOf(c), lwp::GreenOf(c), lwp::BlueOf(c)))) ++red;
            }
        placeholders = facade.placeholders;
        return red;
    }

    // The text read into a paragraph of a document whose graphics table
    // (its folder root_) the frames find.
    std::unique_ptr<ListNode> ReadIntoDocument(const std::string& text)
    {
        table_ = std::make_unique<DocumentGraphics>(nullptr, &service_);
        gTable = table_.get();
        table_->SetGraphicsFolders(TextString((root_ / "doc.tex").string().c_str()), TextString());
        return paragraph_test::ReadList(kKindPara, text);
    }

    fs::path root_;
    GraphicsService service_{nullptr, "", ""};
    std::unique_ptr<DocumentGraphics> table_;
    FrameGraphicsLookup previous_ = nullptr;
    host_test::FolderSettings settings_;
    text_test::TextNames names_;
};

TEST_P(EnginePlotFrames, PicturesShowTheCurvesWhereTheirMathematicsPutsThem)
{
    EngineBase* engine = Start();
    ASSERT_NE(engine, nullptr);
    struct Case {
        const char* name;
        EnginePlotKind kind;
        const char* tex;
        const char* engineText;
        double x0, x1, y0, y1;  // the picture's axes (the fitted ranges)
        // Points of the curve to find ink at: x from t.
        std::function<std::pair<double, double>(double)> at;
    };
    const double pi = 3.14159265358979;
    const std::vector<Case> cases = {
        {"sine", EnginePlotKind::Function, "\\sin x", "sin(q1x)", 0, 2 * pi, -1, 1,
         [](double t) { return std::make_pair(t, std::sin(t)); }},
        // The item translated from the document's mathematics by a computation.
        {"sine from TeX", EnginePlotKind::Function, "\\sin x", "", 0, 2 * pi, -1, 1,
         [](double t) { return std::make_pair(t, std::sin(t)); }},
        {"ellipse", EnginePlotKind::Parametric, "\\cos t,\\sin t", "2*cos(q1t),sin(q1t)", -2, 2, -1, 1,
         [](double t) { return std::make_pair(2 * std::cos(t), std::sin(t)); }},
        {"circle", EnginePlotKind::Implicit, "x^{2}+y^{2}=4", "q1x^2+q1y^2=4", -2, 2, -2, 2,
         [](double t) { return std::make_pair(2 * std::cos(t), 2 * std::sin(t)); }},
        {"points", EnginePlotKind::Points, "\\left[ 0,0\\right] ,\\left[ 3,1\\right] ,\\left[ 6,0\\right]", "[0,0],[3,1],[6,0]", 0, 6, 0, 1,
         [pi](double t) {
             const double x = t / (2 * pi) * 6;
             return std::make_pair(x, x <= 3 ? x / 3 : (6 - x) / 3);
         }},
        // The graph of x^2 over 0..2 above its boxes.
        {"boxes", EnginePlotKind::Boxes, "x^{2}", "q1x^2", 0, 2, 0, 4,
         [pi](double t) {
             const double x = t / pi;
             return std::make_pair(x, x * x);
         }},
        // z -> z + 1 moves the unit square's lower edge to 1..2.
        {"conformal", EnginePlotKind::Conformal, "z+1", "q1z+1", 1, 2, 0, 1,
         [pi](double t) { return std::make_pair(1 + t / (2 * pi), 0.0); }},
        // The cardioid r = 1 + cos t.
        {"polar", EnginePlotKind::Polar, "1+\\cos t", "1+cos(q1t)", -0.25, 2, -0.75 * std::sqrt(3.0), 0.75 * std::sqrt(3.0),
         [](double t) { return std::make_pair((1 + std::cos(t)) * std::cos(t), (1 + std::cos(t)) * std::sin(t)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnginePlotRequest request = Request(c.kind, c.tex, c.engineText, c.name);
        const bool overT = c.kind == EnginePlotKind::Parametric || c.kind == EnginePlotKind::Polar;
        request.variables[0] = overT ? "t" : c.kind == EnginePlotKind::Conformal ? "z" : "x";
        request.lower[0] = c.kind == EnginePlotKind::Function || overT ? "0" : "-2";
        request.upper[0] = c.kind == EnginePlotKind::Function || overT ? "6.283185307179586" : "2";
        request.lower[1] = "-2";
        request.upper[1] = "2";
        if (c.kind == EnginePlotKind::Boxes) {
            request.lower[0] = "0";
            request.boxes = 4;
        }
        if (c.kind == EnginePlotKind::Conformal) request.lower[0] = request.lower[1] = "0", request.upper[0] = request.upper[1] = "1";
        AlertRecorder alerts;
        const std::string frame = MakeEnginePlotFrame(*engine, request, 1);
        ASSERT_FALSE(frame.empty());
        EXPECT_TRUE(alerts.ids.empty());
        const QImage image(QString::fromStdString(request.picturePath));
        ASSERT_FALSE(image.isNull());
        KeepForReview(request.picturePath, c.name);
        const Area area = c.kind == EnginePlotKind::Implicit ? Area(image).WithEqualScales(c.x1 - c.x0, c.y1 - c.y0) : Area(image);
        // MuPAD draws a list of points as its points, without joining them.
        if (GetParam() == 4 && c.kind == EnginePlotKind::Points) {
            for (const auto& [x, y] : {std::make_pair(0.0, 0.0), std::make_pair(3.0, 1.0), std::make_pair(6.0, 0.0)})
                EXPECT_TRUE(InkNear(image, area.Column(x, c.x0, c.x1), area.Row(y, c.y0, c.y1), 3))
                    << "no point at (" << x << ", " << y << ")";
            EXPECT_FALSE(InkNear(image, area.Column(1.5, c.x0, c.x1), area.Row(0.5, c.y0, c.y1), 3));
            continue;
        }
        for (int k = 1; k < 12; ++k) {
            const auto [x, y] = c.at(2 * pi * k / 12);
            EXPECT_TRUE(InkNear(image, area.Column(x, c.x0, c.x1), area.Row(y, c.y0, c.y1), 3))
                << "no curve near (" << x << ", " << y << ")";
        }
        // And no curve where the function is not: the mirror image; above
        // the graph no box.
        if (c.kind == EnginePlotKind::Function) {
            EXPECT_FALSE(InkNear(image, area.Column(pi / 2, c.x0, c.x1), area.Row(-1, c.y0, c.y1), 3));
        }
        if (c.kind == EnginePlotKind::Boxes) {
            // The left boxes' tops at the height of their left ends: the
            // first box (0..0.5) has none above the axis, the last
            // (1.5..2) its top at 2.25.
            EXPECT_TRUE(InkNear(image, area.Column(1.75, c.x0, c.x1), area.Row(2.25, c.y0, c.y1), 3));
            EXPECT_FALSE(InkNear(image, area.Column(1.75, c.x0, c.x1), area.Row(3.5, c.y0, c.y1), 3));
        }
    }
}

// Numeric solutions of differential equations, defined in the engine
// and plotted by their names: y' = y, y(0) = 1 against x on both sides of
// its initial point (e^x), and y against z' = -z, z(0) = 1 (e^x e^-x = 1).
TEST_P(EnginePlotFrames, NumericSolutionsAreDrawnWhereTheyLie)
{
    EngineBase* engine = Start();
    ASSERT_NE(engine, nullptr);
    EngineManager& manager = EngineManager::Instance();
    // Solved as the numeric solution command writes it; the solution
    // defines its function under the number the command gave it.
    for (const auto& [name, equations] : {std::make_pair("y", "y^{\\prime }=y,y(0)=1"), std::make_pair("z", "z^{\\prime }=-z,z(0)=1")}) {
        EngineRequest request(140, nullptr);
        request.SetInteger(0, 1);
        request.SetInteger(4, compute::kSolveODENumeric);
        ComputeContext context(request, &manager);
        context.SetDocument(1);
        TextString text;
        ASSERT_TRUE(context.SetText(TextString(("$" + std::string(equations) + "$").c_str())));
        ASSERT_GT(context.WriteCommand(2, text), 0);
        engine->LoadSupportLibrary(&context, TextString(LW_RUNTIME_DIR));
        ByteBuffer define(text.c_str());
        ASSERT_TRUE(engine->Evaluate(define, false)) << text.str();
        manager.DefineName((std::string("q1") + name).c_str(), 4, name, 0, manager.DefinitionsCounter(), 'x', 0, false);
    }
    struct Case {
        const char* name;
        EnginePlotKind kind;
        const char* tex;
        const char *lower, *upper;
        double x0, x1, y0, y1;  // the picture's axes (the fitted ranges)
        std::function<std::pair<double, double>(double)> at;  // t from 0 to 1
    };
    const double e = std::exp(1.0);
    const std::vector<Case> cases = {
        {"ode", EnginePlotKind::Ode, "y", "-1", "1.5", -1, 1.5, 1 / e, std::exp(1.5),
         [](double t) {
             const double x = -1 + 2.5 * t;
             return std::make_pair(x, std::exp(x));
         }},
        {"ode-phase", EnginePlotKind::OdePhase, "y,z", "0", "1", 1, e, 1 / e, 1,
         [](double t) { return std::make_pair(std::exp(t), std::exp(-t)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnginePlotRequest request = Request(c.kind, c.tex, "", c.name);
        request.lower[0] = c.lower;
        request.upper[0] = c.upper;
        const QImage image = Picture(*engine, request, c.name);
        ASSERT_FALSE(image.isNull());
        const Area area(image);
        for (int k = 1; k < 12; ++k) {
            const auto [x, y] = c.at(k / 12.0);
            EXPECT_TRUE(InkNear(image, area.Column(x, c.x0, c.x1), area.Row(y, c.y0, c.y1), 3))
                << "no curve near (" << x << ", " << y << ")";
        }
        // Not the line through the curve's ends.
        const auto [xa, ya] = c.at(0);
        const auto [xb, yb] = c.at(1);
        EXPECT_FALSE(InkNear(image, area.Column((xa + xb) / 2, c.x0, c.x1), area.Row((ya + yb) / 2, c.y0, c.y1), 2));
    }
    // The command that plots solutions against each other makes such a
    // frame of a selection.
    AlertRecorder alerts;
    const std::string frame = MakeSelectionPlotFrame(compute::kPlot2DODEPhase, "$y,z$", (root_ / "doc.tex").string(), 1);
    EXPECT_NE(frame.find("plottype 7;"), std::string::npos) << frame;
    EXPECT_TRUE(alerts.ids.empty());
    for (const char* name : {"q1y", "q1z"}) manager.RemoveDefinition(name);
}

// Gradient and vector fields in the plane: arrows from the grid's points
// (the host's 20 by 20 grid over -1..1), along the field.
TEST_P(EnginePlotFrames, FieldsAreArrowsFromTheGridsPoints)
{
    EngineBase* engine = Start();
    ASSERT_NE(engine, nullptr);
    const Expression cases[] = {
        {"field", EnginePlotKind::Field, "\\left[ 1,0\\right]", "[1,0]"},
        {"gradient", EnginePlotKind::Gradient, "x", "q1x"},
    };
    const double step = 2.0 / 19;
    for (const Expression& c : cases) {
        SCOPED_TRACE(c.name);
        EnginePlotRequest request = Request(c.kind, c.tex, c.engineText, c.name);
        for (int i = 0; i < 2; ++i) request.lower[i] = "-1", request.upper[i] = "1";
        const QImage image = Picture(*engine, request, c.name);
        ASSERT_FALSE(image.isNull());
        const Area area(image);
        // The arrows reach one step to the right; their heads 0.15 of a
        // step up and down.
        const double x0 = -1, x1 = 1 + step, y0 = -1 - 0.15 * step, y1 = 1 + 0.15 * step;
        for (int i = 1; i < 19; i += 4)
            for (int j = 1; j < 19; j += 4) {
                const double x = -1 + i * step, y = -1 + j * step;
                EXPECT_TRUE(InkNear(image, area.Column(x + step / 2, x0, x1), area.Row(y, y0, y1), 2))
                    << "no arrow at (" << x << ", " << y << ")";
                // Between two rows of arrows: nothing.
                EXPECT_FALSE(InkNear(image, area.Column(x + step / 2, x0, x1), area.Row(y + step / 2, y0, y1), 1));
            }
    }
}

// Plots in space (a tube, an implicit surface, fields, surfaces in
// cylindrical and spherical coordinates): a frame whose picture holds the
// drawing; the spheres' ink lies in their projected disc.
// Where the other plots' points lie is checked against the mathematics at
// the engine's level.
TEST_P(EnginePlotFrames, SpacePlotsAreDrawnIntoTheirFrames)
{
    EngineBase* engine = Start();
    ASSERT_NE(engine, nullptr);
    const Expression cases[] = {
        {"tube", EnginePlotKind::Tube, "\\left[ \\cos t,\\sin t,t\\right]", "cos(q1t),sin(q1t),q1t/4"},
        {"implicit-surface", EnginePlotKind::Implicit3D, "x^{2}+y^{2}+z^{2}=1", "q1x^2+q1y^2+q1z^2=1"},
        {"field-in-space", EnginePlotKind::Field3D, "\\left[ 0,0,1\\right]", "[0,0,1]"},
        {"gradient-in-space", EnginePlotKind::Gradient3D, "z", "q1z"},
        // r = 1 in cylindrical (theta, z) and spherical (theta, phi)
        // coordinates: a cylinder and the unit sphere.
        {"cylinder", EnginePlotKind::Cylinder, "1", "1"},
        {"sphere", EnginePlotKind::Sphere, "1", "1"},
    };
    for (const Expression& c : cases) {
        SCOPED_TRACE(c.name);
        EnginePlotRequest request = Request(c.kind, c.tex, c.engineText, c.name);
        request.variables[0] = c.kind == EnginePlotKind::Tube ? "t" : "x";
        request.radiusText = "0.25";
        for (int i = 0; i < 3; ++i) request.lower[i] = "-1.5", request.upper[i] = "1.5";
        if (c.kind == EnginePlotKind::Tube) request.lower[0] = "0", request.upper[0] = "12.566";
        if (c.kind == EnginePlotKind::Cylinder || c.kind == EnginePlotKind::Sphere) {
            request.variables[0] = "u", request.variables[1] = "v";
            request.lower[0] = "0", request.upper[0] = "6.283185307179586";
            request.lower[1] = c.kind == EnginePlotKind::Sphere ? "0" : "-1";
            request.upper[1] = c.kind == EnginePlotKind::Sphere ? "3.141592653589793" : "1";
        }
        const QImage image = Picture(*engine, request, c.name);
        ASSERT_FALSE(image.isNull());
        auto coloured = [&](int x, int y) {
            const QRgb p = image.pixel(x, y);
            return std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) > 60;
        };
        // The unit sphere, seen from 45 degrees up and round, fills a disc
        // about the middle of the plot area: its box's corners span
        // sqrt(2) across and 1 + sqrt(2)/2 up, its radius is half the
        // box's side. The ink of the spheres lies inside the disc.
        const Area area(image);
        const double scale = std::min((area.right - area.left) / std::sqrt(2.0), (area.bottom - area.top) / (1 + std::sqrt(0.5)));
        const double cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2, radius = scale / 2;
        const bool sphere = c.kind == EnginePlotKind::Implicit3D || c.kind == EnginePlotKind::Sphere;
        int inside = 0, outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                if (!coloured(x, y)) continue;
                const double d = std::hypot(x - cx, y - cy);
                inside += !sphere || d < radius * 1.06 + 2;
                outside += sphere && d >= radius * 1.06 + 2;
            }
        EXPECT_GT(inside, 200);
        EXPECT_EQ(outside, 0);
    }
}

TEST_P(EnginePlotFrames, FramesAreSavedAndReopenedWithTheirPlotAndPicture)
{
    EngineBase* engine = Start();
    ASSERT_NE(engine, nullptr);
    EnginePlotRequest surface = Request(EnginePlotKind::Surface, "x y", "q1x*q1y", "surface");
    surface.lower[0] = surface.lower[1] = "-1";
    surface.upper[0] = surface.upper[1] = "1";
    EnginePlotRequest sine = Request(EnginePlotKind::Function, "\\sin x", "sin(q1x)", "sine");
    const std::string text = MakeEnginePlotFrame(*engine, sine, 1) + MakeEnginePlotFrame(*engine, surface, 1);
    KeepForReview(surface.picturePath, "surface");

    std::unique_ptr<ListNode> list = ReadIntoDocument(text);
    ASSERT_EQ(list->ChildCount(), 2);
    const std::string written = paragraph_test::NativeText(*list);
    EXPECT_EQ(written, text);
    std::unique_ptr<ListNode> again = paragraph_test::ReadList(kKindPara, written);
    EXPECT_EQ(paragraph_test::NativeText(*again), written);

    const int types[] = {4, 5};
    for (int i = 1; i <= 2; ++i) {
        auto* frame = dynamic_cast<PlotFrameNode*>(again->ChildAt(i));
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->Plot(), nullptr);
        EXPECT_EQ(frame->Plot()->plotType, types[i - 1]);
        ASSERT_EQ(frame->Plot()->ItemCount(), 1);
        EXPECT_EQ(frame->Plot()->GetItem(1)->function, i == 1 ? "\\sin x" : "x y");
        EXPECT_TRUE(frame->Link() && frame->Link()->HoldsObject());
    }
    // The reopened sine frame draws its picture: red ink inside the frame.
    int placeholders = -1;
    EXPECT_GT(DrawnRedInk(*static_cast<PlotFrameNode*>(again->ChildAt(1)), GetParam() == 4 ? "mupad-reopened" : "reopened", placeholders),
              50);
    EXPECT_EQ(placeholders, 0);
}

// A reopened plot whose range was changed is computed again by the engine
// and its picture rewritten: the curve now spans the new range. A plot the
// engine cannot make is told and the picture stays as it was.
// Redrawing through the engine is the Maple engine's: MuPAD's plots keep
// their snapshot.
class MaplePlotRedraw : public EnginePlotFrames {};

TEST_P(MaplePlotRedraw, ARedrawComputesThePlotAgainWithItsNewSettings)
{
    EngineBase* engine = Start();
    ASSERT_NE(engine, nullptr);
    const EnginePlotRequest sine = SineOverAPeriod();
    const std::string text = MakeEnginePlotFrame(*engine, sine, 1);
    ASSERT_FALSE(text.empty());
    std::unique_ptr<ListNode> list = ReadIntoDocument(text);
    auto* frame = dynamic_cast<PlotFrameNode*>(list->ChildAt(1));
    ASSERT_TRUE(frame && frame->Plot());
    PlotObject& plot = *frame->Plot();

    // Half the period: the arch of the sine fills the plot area.
    plot.SetRangeText(0, 1, "0", "3.141592653589793", false);
    plot.SetMustRecompute(true);
    AlertRecorder alerts;
    ASSERT_TRUE(RedrawEnginePlot(*engine, plot, sine.width, sine.height, sine.dpi, sine.picturePath, 1));
    EXPECT_TRUE(alerts.ids.empty());
    EXPECT_EQ(plot.GetEngineHandle(1), -1) << "the engine's plot is disposed of";
    const QImage image(QString::fromStdString(sine.picturePath));
    ASSERT_FALSE(image.isNull());
    const Area area(image);
    const double pi = 3.14159265358979;
    for (int k = 1; k < 12; ++k) {
        const double x = pi * k / 12;
        EXPECT_TRUE(InkNear(image, area.Column(x, 0, pi), area.Row(std::sin(x), 0, 1), 3)) << "no curve at x " << x;
    }
    // The old picture's trough (x = 3 pi / 2) is no longer drawn.
    EXPECT_FALSE(InkNear(image, area.Column(pi / 2, 0, pi), area.Row(0.25, 0, 1), 3));

    // Drawn after its range changed again, the frame computes the plot
    // first: its picture now shows the whole period.
    plot.SetRangeText(0, 1, "0", "6.283185307179586", false);
    plot.SetMustRecompute(true);
    int placeholders = -1;
    EXPECT_GT(DrawnRedInk(*frame, "redrawn", placeholders), 50);
    EXPECT_FALSE(plot.mustRecompute);
    const QImage period(QString::fromStdString(sine.picturePath));
    ASSERT_FALSE(period.isNull());
    for (int k = 1; k < 12; ++k) {
        const double x = 2 * pi * k / 12;
        EXPECT_TRUE(InkNear(period, area.Column(x, 0, 2 * pi), area.Row(std::sin(x), -1, 1), 3)) << "no curve at x " << x;
    }

    // A function the engine never gets a number of: told, and the picture
    // stays.
    plot.SetMustRecompute(true);
    EXPECT_FALSE(RedrawEnginePlot(*engine, plot, sine.width, sine.height, sine.dpi, sine.picturePath, 1, "foo(q1x)"));
    EXPECT_EQ(alerts.ids, std::vector<unsigned>{alertid::kNoPlot});
    EXPECT_EQ(QImage(QString::fromStdString(sine.picturePath)), period);
}

// A plot another engine made, which the running one cannot make again:
// told once, the picture and its maker stay (the maker's margins place the
// zoom and the picked points), and it is not tried again at every paint;
// changed settings try again.
TEST_P(MaplePlotRedraw, AFailedRemakeKeepsThePicturesMaker)
{
    EngineBase* engine = Start();
    ASSERT_NE(engine, nullptr);
    const EnginePlotRequest sine = SineOverAPeriod();
    const std::string text = MakeEnginePlotFrame(*engine, sine, 1);
    ASSERT_FALSE(text.empty());
    std::unique_ptr<ListNode> list = ReadIntoDocument(text);
    auto* frame = dynamic_cast<PlotFrameNode*>(list->ChildAt(1));
    ASSERT_TRUE(frame && frame->Plot());
    PlotObject& plot = *frame->Plot();
    plot.lastEngine = plotengine::kThird;  // as if MuPAD had made it
    plot.GetItem(1)->function = "f\\left( x\\right) ";  // never a number
    const QImage before(QString::fromStdString(sine.picturePath));
    ASSERT_FALSE(before.isNull());

    AlertRecorder alerts;
    EXPECT_FALSE(frame->RecomputeWithEngine());
    EXPECT_EQ(alerts.ids, std::vector<unsigned>{alertid::kNoPlot});
    EXPECT_EQ(plot.lastEngine, plotengine::kThird);
    EXPECT_EQ(QImage(QString::fromStdString(sine.picturePath)), before);
    EXPECT_NE(paragraph_test::NativeText(*list).find("lastEngine \"viewer\""), std::string::npos);

    EXPECT_FALSE(frame->RecomputeWithEngine());
    EXPECT_EQ(alerts.ids.size(), 1u) << "tried again without a change";

    // A change of the plot tries again, and a success makes Maple the maker.
    plot.GetItem(1)->function = "\\sin x";
    plot.SetMustRecompute(true);
    EXPECT_TRUE(frame->RecomputeWithEngine());
    EXPECT_EQ(alerts.ids.size(), 1u);
    EXPECT_EQ(plot.lastEngine, plotengine::kFirst);
}

// A plot whose picture the disk no longer has is drawn again by the running
// engine at the frame's size; one the engine cannot make is told once, is
// not tried again at every paint, and the document keeps it as it was.
TEST_P(MaplePlotRedraw, APictureTheDiskLostIsMadeAgain)
{
    EngineBase* engine = Start();
    ASSERT_NE(engine, nullptr);
    const EnginePlotRequest sine = SineOverAPeriod();
    const std::string text = MakeEnginePlotFrame(*engine, sine, 1);
    ASSERT_FALSE(text.empty());
    std::unique_ptr<ListNode> list = ReadIntoDocument(text);
    auto* frame = dynamic_cast<PlotFrameNode*>(list->ChildAt(1));
    ASSERT_TRUE(frame && frame->Plot());
    const QImage before(QString::fromStdString(sine.picturePath));
    ASSERT_FALSE(before.isNull());
    EXPECT_FALSE(frame->RecomputeWithEngine()) << "its picture is there";

    AlertRecorder alerts;
    fs::remove(sine.picturePath);
    EXPECT_TRUE(frame->RecomputeWithEngine());
    const QImage after(QString::fromStdString(sine.picturePath));
    // The frame's 3in by 2.25in at the plot's snapshot resolution.
    const int dpi = frame->Plot()->snapshotResolution;
    ASSERT_GT(dpi, 0);
    EXPECT_NEAR(after.width(), 3 * dpi, 1);
    EXPECT_NEAR(after.height(), 2.25 * dpi, 1);
    EXPECT_TRUE(alerts.ids.empty());

    fs::remove(sine.picturePath);
    frame->Plot()->GetItem(1)->function = "f\\left( x\\right) ";  // never a number
    const std::string written = paragraph_test::NativeText(*list);
    EXPECT_FALSE(frame->RecomputeWithEngine());
    EXPECT_EQ(alerts.ids, std::vector<unsigned>{alertid::kNoPlot});
    EXPECT_FALSE(frame->RecomputeWithEngine());
    EXPECT_EQ(alerts.ids.size(), 1u) << "tried again without a change";
    EXPECT_EQ(paragraph_test::NativeText(*list), written);
}

// The tag properties in force where a frame stands: the face, size,
// weight, slant and colour of its text.
class TextFontTags : public TagProperties {
public:
    int OpenContext() override { return 1; }
    void ReleaseContextEntry(int) override {}
    void BeginContextUpdate(int) override {}
    void EndContextUpdate(int) override {}
    bool GetIntForContext(int, int id, std::int32_t& out, const TagRef*, int) override
    {
        const auto found = ints.find(id);
        if (found == ints.end()) return false;
        out = found->second;
        return true;
    }
    bool GetTextForContext(int, int id, TextString& out, const TagRef*, int) override
    {
        if (id != TagProp::kFace) return false;
        out = TextString(face.c_str());
        return true;
    }
    bool GetDefaultInt(int id, std::int32_t& out, int) override { return GetIntForContext(0, id, out, nullptr, 0); }
    std::int32_t PropertyByName(int, int, const TextString&) override { return 0; }
    bool PropertyByNameOut(int, int, const TextString&, TextString&) override { return false; }
    bool TestProperty(int, int, const void*) override { return false; }

    std::map<int, std::int32_t> ints;
    std::string face;
};

// Dark ink (neither the curve's red nor the paper) in the rows above the
// plot area, where the header stands.
int HeaderInk(const QImage& image)
{
    int ink = 0;
    const int rows = static_cast<int>(Area(image).top);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            ink += !IsRed(p) && qGray(p) < 128;
        }
    return ink;
}

// A plot's texts that follow the default font take the font of the tag
// where the frame stands and are drawn in it, again when the tag's font
// changed; a text with a font of its own keeps it.
TEST_P(MaplePlotRedraw, APlotsHeaderIsDrawnInTheFontOfItsFramesTag)
{
    EngineBase* engine = Start();
    ASSERT_NE(engine, nullptr);
    const EnginePlotRequest sine = SineOverAPeriod();
    const std::string text = MakeEnginePlotFrame(*engine, sine, 1);
    ASSERT_FALSE(text.empty());
    std::unique_ptr<ListNode> list = ReadIntoDocument(text);
    auto* frame = dynamic_cast<PlotFrameNode*>(list->ChildAt(1));
    ASSERT_TRUE(frame && frame->Plot());
    PlotObject& plot = *frame->Plot();
    plot.AddPlotText("HEADER");
    plot.texts.back().inHeader = true;
    plot.AddPlotText("own");
    plot.texts.back().font = PlotFont::ParseText("Serif,9,0x000000");
    plot.texts.back().font.useDefault = false;
    const PlotFont own = plot.texts.back().font;

    TextFontTags tags;
    tags.face = "Sans";
    tags.ints = {{TagProp::kSize, 8}, {TagProp::kWeight, 700}, {TagProp::kSlant, 0}, {TagProp::kTextColour, 0x0000FF}};
    // The sheet's OK applies the tag's font and draws the plot again.
    const auto draw = [&] {
        TextDrawState state(&tags, nullptr, 1);
        frame->ApplyTagPlotFont(state);
        EXPECT_TRUE(frame->RecomputeWithEngine());
        return QImage(QString::fromStdString(sine.picturePath));
    };
    AlertRecorder alerts;
    const QImage small = draw();
    ASSERT_FALSE(small.isNull());
    KeepForReview(sine.picturePath, "header-8pt");
    EXPECT_EQ(plot.texts[0].font.size, 8);
    EXPECT_EQ(plot.texts[0].font.face, "Sans");
    EXPECT_EQ(plot.texts[0].font.style, PlotFont::kBold);
    EXPECT_EQ(plot.texts[0].font.colour, 0xFF0000u) << "the tag's red, as the plot keeps colours";
    EXPECT_TRUE(plot.texts[0].font.useDefault);
    EXPECT_EQ(plot.axesFont, plot.texts[0].font);
    EXPECT_EQ(plot.texts[1].font, own);
    EXPECT_FALSE(plot.mustRecompute);

    // The tag's size changes: the header is drawn again, larger.
    tags.ints[TagProp::kSize] = 20;
    const QImage large = draw();
    KeepForReview(sine.picturePath, "header-20pt");
    EXPECT_EQ(plot.texts[0].font.size, 20);
    EXPECT_GT(HeaderInk(large), HeaderInk(small) * 2) << HeaderInk(small);
    EXPECT_TRUE(alerts.ids.empty());

    // The same font again changes nothing and draws nothing again.
    PlotFont font;
    TextDrawState same(&tags, nullptr, 1);
    ASSERT_TRUE(PlotFrameNode::GetTagPlotFont(same, font));
    EXPECT_FALSE(frame->ApplyTagPlotFont(same));
    EXPECT_FALSE(plot.mustRecompute);
    // Without tags there is no tag font.
    TextDrawState untagged(nullptr, nullptr, 1);
    EXPECT_FALSE(PlotFrameNode::GetTagPlotFont(untagged, font));
}

// A point of a plane plot's picture in plot coordinates, from the view and
// the margins of the engine that drew it; the pointer's point goes to the
// point coordinates window as request 166 (recorded or only shown).
TEST_P(MaplePlotRedraw, APointOfThePictureIsReportedInPlotCoordinates)
{
    EngineBase* engine = Start();
    ASSERT_NE(engine, nullptr);
    const std::string text = MakeEnginePlotFrame(*engine, SineOverAPeriod(), 1);
    ASSERT_FALSE(text.empty());
    std::unique_ptr<ListNode> list = ReadIntoDocument(text);
    auto* frame = dynamic_cast<PlotFrameNode*>(list->ChildAt(1));
    ASSERT_TRUE(frame && frame->Plot());
    PlotObject& plot = *frame->Plot();
    plot.SetRangeText(4, 0, "0", "8", false);
    plot.SetRangeText(5, 0, "-1", "1", false);
    // The plot area of a Maple picture filling a 1000 by 800 box.
    const TrackRect box{0, 800, 1000, 0};
    const double left = 1000 * 5664 / 65536.0, right = 1000 * (1 - 6464 / 65536.0);
    const double bottom = 800 * 5280 / 65536.0, top = 800 * (1 - 6848 / 65536.0);
    struct Case {
        const char* what;
        double x, y;
        const char* text;  // null: no point
    };
    const Case cases[] = {
        {"lower-left corner", left, bottom, "0,-1"},
        {"upper-right corner", right, top, "8,1"},
        {"the middle", (left + right) / 2, (bottom + top) / 2, "4,0"},
        {"outside the box", 1001, 400, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string point;
        const bool found = frame->PointText(box, static_cast<std::int32_t>(std::lround(c.x)), static_cast<std::int32_t>(std::lround(c.y)),
                                            point);
        EXPECT_EQ(found, c.text != nullptr);
        if (!c.text) continue;
        const std::size_t comma = point.find(',');
        ASSERT_NE(comma, std::string::npos) << point;
        double x = 0, y = 0;
        std::sscanf(c.text, "%lf,%lf", &x, &y);
        EXPECT_NEAR(std::strtod(point.c_str(), nullptr), x, 0.02) << point;
        EXPECT_NEAR(std::strtod(point.c_str() + comma + 1, nullptr), y, 0.02) << point;
    }
    // A plot in space has no point of the plane.
    plot.plotType = 5;
    std::string none;
    EXPECT_FALSE(frame->PointText(box, 500, 400, none));
    plot.plotType = 4;

    // The frame laid out on a line: the point under the pointer is routed
    // for the window, with the flag that records it.
    std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreateRaster(400, 300, 96);
    ASSERT_TRUE(dc);
    PictureFacade facade(*dc);
    TextDrawState state(nullptr, &facade, 1);
    ExtentRecord extent;
    frame->PlaceOnLine(state.Key(), &state, 1, &extent, nullptr, nullptr);
    for (const bool record : {false, true}) {
        RequestProbe probe;
        ASSERT_TRUE(
            frame->ReportPoint(state.Key(), extent.extent.width / 2, (extent.extent.height - extent.extent.depth) / 2, record, nullptr));
        ASSERT_EQ(probe.Routed().size(), 1u);
        const EngineRequest& routed = *probe.Routed().front();
        EXPECT_EQ(routed.Code(), 166);
        std::int32_t flag = -1;
        EXPECT_TRUE(routed.GetInteger(0, flag));
        EXPECT_EQ(flag, record ? 1 : 0);
        TextString point;
        EXPECT_TRUE(routed.GetTextString(1, point));
        EXPECT_NE(std::string(point.c_str()).find(','), std::string::npos);
    }
    RequestProbe outside;
    EXPECT_FALSE(frame->ReportPoint(state.Key(), extent.extent.width + 5, 0, true, nullptr));
    EXPECT_TRUE(outside.Routed().empty());
}

// A MuPAD plot's file: kept beside the document, taken over by the store
// of the document's graphics when the frame is read, written again in its
// place when the plot is computed again, and never deleted by the store.
class MupadPlotFiles : public EnginePlotFrames {
protected:
    void SetUp() override
    {
        EnginePlotFrames::SetUp();
        SetDocumentPlotHandler(4, &mapper_);
        Services().plotSessions = [this] { return std::make_unique<MupadPlotSession>("no-such-plot-viewer", &mapper_); };
    }
    void TearDown() override
    {
        EnginePlotFrames::TearDown();
        Services().plotSessions = nullptr;
        SetDocumentPlotHandler(4, nullptr);
    }
    PlotAttrMapper mapper_;
};

TEST_P(MupadPlotFiles, APlotKeepsItsFileThroughTheStoreWhenReopenedAndPlottedAgain)
{
    EngineBase* engine = Start();
    ASSERT_NE(engine, nullptr);
    const EnginePlotRequest sine = SineOverAPeriod();
    const std::string text = MakeEnginePlotFrame(*engine, sine, 1);
    ASSERT_NE(text.find("VCamFile 'plots/sine.xvz'"), std::string::npos) << text;
    const fs::path plotFile = root_ / "plots" / "sine.xvz";
    ASSERT_TRUE(fs::exists(plotFile));
    const std::string before = ReadAll(plotFile);

    // Reopened: the document's store keeps the file under the plot's key.
    std::unique_ptr<ListNode> list = ReadIntoDocument(text);
    MupadPlotFileStore* store = mapper_.StoreOf(table_.get());
    ASSERT_NE(store, nullptr);
    auto* frame = dynamic_cast<PlotFrameNode*>(list->ChildAt(1));
    ASSERT_TRUE(frame && frame->Plot());
    PlotObject& plot = *frame->Plot();
    std::string key = plot.GetEngineEntryText(4);
    EXPECT_EQ(key, store->Name() + "-1");
    EXPECT_EQ(mapper_.WorkingPath(key), plotFile.string());
    EXPECT_EQ(paragraph_test::NativeText(*list), text);

    // Plotted again over half the period: the same file, rewritten.
    plot.SetRangeText(0, 1, "0", "3.141592653589793", false);
    plot.SetMustRecompute(true);
    AlertRecorder alerts;
    ASSERT_TRUE(frame->RecomputeWithEngine());
    EXPECT_TRUE(alerts.ids.empty());
    EXPECT_EQ(plot.GetEngineEntryText(4), key);
    EXPECT_EQ(mapper_.WorkingPath(key), plotFile.string());
    const std::string after = ReadAll(plotFile);
    EXPECT_FALSE(after.empty());
    EXPECT_NE(after, before);
    EXPECT_NE(paragraph_test::NativeText(*list).find("VCamFile 'plots/sine.xvz'"), std::string::npos);

    // Opened for work without a viewer program: told, nothing changes.
    const std::string written = paragraph_test::NativeText(*list);
    EXPECT_FALSE(frame->OpenInViewer());
    EXPECT_EQ(alerts.ids, std::vector<unsigned>{5151});
    EXPECT_EQ(paragraph_test::NativeText(*list), written);
    EXPECT_EQ(ReadAll(plotFile), after);

    // The plot leaves the document: its entry goes, and the file, which
    // the document named, stays for the saved document.
    mapper_.ClearWorkingFile(key);
    EXPECT_EQ(store->EntryCount(), 0);
    mapper_.Registry()->Purge();
    EXPECT_TRUE(fs::exists(plotFile));
}

// A reopened MuPAD plot with settings the frame maker does not make:
// computed again, its picture shows the curve the settings ask for.
namespace {

// The plot made sin(a x), animated over a from 1 to 3, shown at the time.
void Animate(PlotObject& plot, double time)
{
    plot.GetItem(1)->function = "\\sin \\left( ax\\right) ";
    plot.animated = true;
    plot.axisNames[3] = "a";
    plot.SetItemText(1, 4, "a");
    plot.SetRangeText(3, 1, "1", "3", false);
    plot.currentAnimationTime = time;
}

}  // namespace

TEST_P(MupadPlotFiles, AnglesInDegreesAndAnimationsAreDrawnAsTheirSettingsSay)
{
    EngineBase* engine = Start();
    ASSERT_NE(engine, nullptr);
    GraphicsService service(nullptr, "", "");
    DocumentGraphics table(nullptr, &service);
    gTable = &table;
    table.SetGraphicsFolders(TextString((root_ / "doc.tex").string().c_str()), TextString());
    const double pi = 3.14159265358979;
    struct Case {
        const char* name;
        EnginePlotKind kind;
        const char* tex;
        std::function<void(PlotObject&)> set;
        std::function<std::pair<double, double>(double)> on, off;  // t from 0 to 2 pi
    };
    const std::vector<Case> cases = {
        // One turn of the spiral r = t / 360 with t in degrees; taken as
        // radians it would wind round 57 times and fill its disc.
        {"polar-degrees", EnginePlotKind::Polar, "\\frac{t}{360}",
         [](PlotObject& plot) {
             plot.SetCoordinateSystemText(1, "polarDegrees");
             plot.SetRangeText(0, 1, "0", "360", false);
         },
         [pi](double t) { return std::make_pair(t / (2 * pi) * std::cos(t), t / (2 * pi) * std::sin(t)); },
         [](double t) { return std::make_pair(0.9 * std::cos(0.6 * t), 0.9 * std::sin(0.6 * t)); }},
        // sin(a x) with a running from 1 to 3: the first frame is sin x;
        // at the end of its ten seconds (the time the viewer left it at)
        // sin 3x.
        {"animation", EnginePlotKind::Function, "\\sin x", [](PlotObject& plot) { Animate(plot, 0); },
         [](double t) { return std::make_pair(t, std::sin(t)); }, [](double t) { return std::make_pair(t, std::sin(3 * t)); }},
        {"animation-at-its-end", EnginePlotKind::Function, "\\sin x", [](PlotObject& plot) { Animate(plot, 10); },
         [](double t) { return std::make_pair(t, std::sin(3 * t)); }, [](double t) { return std::make_pair(t, std::sin(t)); }},
        // A plot of type 1 (boxes, as no command makes them, but a
        // document may hold): the graph of x^2 above its boxes.
        {"boxes-type-1", EnginePlotKind::Boxes, "x^{2}", [](PlotObject& plot) { plot.plotType = 1; },
         [](double t) { return std::make_pair(t, t * t); }, [](double t) { return std::make_pair(t, t * t + 8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnginePlotRequest request = Request(c.kind, c.tex, "", c.name);
        request.variables[0] = c.kind == EnginePlotKind::Polar ? "t" : "x";
        request.lower[0] = "0";
        request.upper[0] = "6.283185307179586";
        const std::string text = MakeEnginePlotFrame(*engine, request, 1);
        ASSERT_FALSE(text.empty());
        std::unique_ptr<ListNode> list = paragraph_test::ReadList(kKindPara, text);
        auto* frame = dynamic_cast<PlotFrameNode*>(list->ChildAt(1));
        ASSERT_TRUE(frame && frame->Plot());
        c.set(*frame->Plot());
        frame->Plot()->SetMustRecompute(true);
        AlertRecorder alerts;
        ASSERT_TRUE(frame->RecomputeWithEngine()) << (alerts.texts.empty() ? "" : alerts.texts.back());
        EXPECT_TRUE(alerts.ids.empty());
        const QImage image(QString::fromStdString(request.picturePath));
        ASSERT_FALSE(image.isNull());
        KeepForReview(request.picturePath, c.name);
        const Area area(image);
        // The picture's axes are the curve's extents.
        double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
        for (int k = 0; k <= 4000; ++k) {
            const auto [x, y] = c.on(2 * pi * k / 4000);
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
        int away = 0;
        for (int k = 1; k < 12; ++k) {
            const auto [x, y] = c.on(2 * pi * k / 12);
            EXPECT_TRUE(InkNear(image, area.Column(x, x0, x1), area.Row(y, y0, y1), 3)) << "no curve near (" << x << ", " << y << ")";
            const auto [u, v] = c.off(2 * pi * k / 12 + 0.3);
            away += !InkNear(image, area.Column(u, x0, x1), area.Row(v, y0, y1), 2);
        }
        EXPECT_GE(away, 8) << "the curve drawn in the wrong unit or frame";
    }
}

// A point plot reopened and computed again shows its points where they
// are: its list reaches the kernel as one list of points.
TEST_P(MupadPlotFiles, APointPlotComputedAgainOnReopeningShowsItsPoints)
{
    EngineBase* engine = Start();
    ASSERT_NE(engine, nullptr);
    const EnginePlotRequest points = Request(EnginePlotKind::Points, "\\left[ 0,0\\right] ,\\left[ 3,1\\right] ,\\left[ 6,0\\right]", "",
                                             "points");
    const std::string text = MakeEnginePlotFrame(*engine, points, 1);
    ASSERT_FALSE(text.empty());
    std::unique_ptr<ListNode> list = ReadIntoDocument(text);
    auto* frame = dynamic_cast<PlotFrameNode*>(list->ChildAt(1));
    ASSERT_TRUE(frame && frame->Plot());
    // The old picture blanked, so that only the new drawing can show points.
    QImage old(QString::fromStdString(points.picturePath));
    ASSERT_FALSE(old.isNull());
    old.fill(Qt::white);
    ASSERT_TRUE(old.save(QString::fromStdString(points.picturePath), "PNG"));

    frame->Plot()->SetMustRecompute(true);
    AlertRecorder alerts;
    ASSERT_TRUE(frame->RecomputeWithEngine());
    EXPECT_TRUE(alerts.ids.empty());
    const QImage image(QString::fromStdString(points.picturePath));
    const Area area(image);
    for (const auto& [x, y] : {std::make_pair(0.0, 0.0), std::make_pair(3.0, 1.0), std::make_pair(6.0, 0.0)})
        EXPECT_TRUE(InkNear(image, area.Column(x, 0, 6), area.Row(y, 0, 1), 3)) << "no point at (" << x << ", " << y << ")";
    EXPECT_FALSE(InkNear(image, area.Column(1.5, 0, 6), area.Row(0.5, 0, 1), 3));
}

// The session draws a plot from its file into any device at the frame's
// scale (a scale of 50 draws the frame's box twice as wide and high); a plot
// without a file is not drawn and its picture counts as out of date.
TEST_P(MupadPlotFiles, ThePlotsFileIsDrawnIntoADeviceAtTheFramesScale)
{
    EngineBase* engine = Start();
    ASSERT_NE(engine, nullptr);
    const std::string text = MakeEnginePlotFrame(*engine, SineOverAPeriod(), 1);
    std::unique_ptr<ListNode> list = ReadIntoDocument(text);
    auto* frame = dynamic_cast<PlotFrameNode*>(list->ChildAt(1));
    ASSERT_TRUE(frame && frame->Plot());
    PlotObject& plot = *frame->Plot();
    plot.SetMustRecompute(true);
    ASSERT_TRUE(frame->RecomputeWithEngine());
    auto* session = dynamic_cast<MupadPlotSession*>(dynamic_cast<MupadEngine*>(engine)->PlotSession());
    ASSERT_NE(session, nullptr);
    const int handle = plot.GetEngineHandle(4);
    ASSERT_NE(session->Item(handle), nullptr);
    EXPECT_FALSE(session->IsPictureOutdated(handle));

    struct Case {
        int scale;
        bool rightHalfInked;
    };
    for (const Case c : {Case{100, false}, Case{50, true}}) {
        SCOPED_TRACE(c.scale);
        std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreateRaster(400, 200, 96);
        ASSERT_TRUE(dc);
        PlotFrameMetrics metrics;
        metrics.device = dc.get();
        // The raster's top left quarter, in logical units.
        metrics.box = lwp::LRect{0, 0, 200 * lwp::kLogicalPerInch / 96, 100 * lwp::kLogicalPerInch / 96};
        metrics.scale = c.scale;
        ASSERT_TRUE(c.scale == 100 ? session->DrawPlot(plot, metrics) : session->DrawPlotScaled(plot, metrics));
        int left = 0, right = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 400; ++x) {
                lwp::Colour colour{};
                if (dc->PixelAt(x, y, colour) && IsRed(qRgb(lwp::RedOf(colour), lwp::GreenOf(colour), lwp::BlueOf(colour))))
                    ++(x < 200 ? left : right);
            }
        EXPECT_GT(left, 50);
        EXPECT_EQ(right > 50, c.rightHalfInked) << right;
    }

    // The plot's file gone: nothing drawn, the picture out of date.
    fs::remove(root_ / "plots" / "sine.xvz");
    std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreateRaster(100, 100, 96);
    PlotFrameMetrics metrics;
    metrics.device = dc.get();
    metrics.box = lwp::LRect{0, 0, lwp::kLogicalPerInch, lwp::kLogicalPerInch};
    EXPECT_FALSE(session->DrawPlot(plot, metrics));
    EXPECT_TRUE(session->IsPictureOutdated(handle));
}

namespace {

// The real viewer, under a name of its own (the editor's exit stops
// viewers by name), and a picture for it to show.
struct ViewerFixture {
    ViewerFixture()
    {
        lwp::EnsureGuiApplication();
        fs::remove_all(root);
        fs::create_directories(root);
        fs::create_symlink(fs::path(LW_RUNTIME_DIR) / "VCamLWX.exe", viewer);
        QImage image(256, 128, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.save(QString::fromStdString(picture.string()), "PNG");
    }
    ~ViewerFixture() { fs::remove_all(root); }
    // What the user does: the window's close button.
    static void CloseWindow(PlotViewerLink& link)
    {
        std::vector<AutomationCall> close(1);
        close[0].member = "Close";
        close[0].kind = AutomationCall::kMethod;
        link.Invoke(close);
    }
    const fs::path root = fs::temp_directory_path() / ("lw-plotsession-" + std::to_string(::getpid()));
    const fs::path viewer = root / "plotviewer-under-test";
    const fs::path picture = root / "plot.png";
};

// A plot of the session (type 4 in the plane, 5 in space).
PlotObject SessionPlot(MupadPlotSession& session, int plotType)
{
    PlotObject plot;
    plot.plotType = plotType;
    plot.SetEngineHandle(4, session.CreatePlot(plotType == 4 ? 2 : 3, false));
    return plot;
}

}  // namespace

// A plot opened for work in the real viewer: the session gives the viewer
// the plot's ranges and reads its view back; the viewer's plot area then
// turns points of the frame into plot coordinates. The viewer's window
// closed by the user is noticed by the watcher: the viewer is let go, left
// stale for the next use, the picture outdated.
TEST(MupadPlotViewer, APlotOpenedForWorkTradesItsViewWithTheViewer)
{
    ViewerFixture fixture;
    {
        MupadPlotSession session(fixture.viewer.string(), nullptr);
        PlotObject plot = SessionPlot(session, 4);
        const int handle = plot.GetEngineHandle(4);
        MupadPlotItem* item = session.Item(handle);
        item->view.flags = PlotViewState::kRanges;
        const double ranges[6] = {0, 10, -1, 1, 0, 0};
        std::copy(ranges, ranges + 6, item->view.ranges);

        AlertRecorder alerts;
        ASSERT_TRUE(session.OpenInViewer(plot, fixture.picture.string()));
        EXPECT_EQ(session.GetViewerState(plot, fixture.picture.string()), 3);
        // The view read back: the picture's size and plot area, and the
        // ranges the viewer was given.
        EXPECT_EQ(item->view.flags & (PlotViewState::kSize | PlotViewState::kPlotRect | PlotViewState::kRanges),
                  PlotViewState::kSize | PlotViewState::kPlotRect | PlotViewState::kRanges);
        EXPECT_EQ(item->view.width, 256);
        EXPECT_EQ(std::vector<double>(item->view.ranges, item->view.ranges + 4), std::vector<double>(ranges, ranges + 4));
        std::string text;
        EXPECT_EQ(session.PointToPlotText(plot, 128, 64, 256, 128, text, false), 0);
        EXPECT_EQ(text, "5,0");

        // Open while nobody closes it.
        EXPECT_TRUE(session.IsViewerOpen(handle));
        EXPECT_EQ(session.WatcherCount(), 1);
        EXPECT_FALSE(session.IsViewerStale(handle));
        PlotViewerLink* link = session.LinkOf(handle);
        const int pid = link->Pid();
        ViewerFixture::CloseWindow(*link);
        EXPECT_FALSE(session.IsViewerOpen(handle));
        EXPECT_EQ(session.WatcherCount(), 0);
        EXPECT_TRUE(session.IsViewerStale(handle));
        EXPECT_TRUE(session.IsPictureOutdated(handle));
        EXPECT_FALSE(link->IsRunning());
        EXPECT_NE(::kill(pid, 0), 0);
        EXPECT_TRUE(alerts.ids.empty());
        EXPECT_TRUE(session.Remove(handle));
    }
}

// A 3-D plot whose view the user changed in the viewer takes the view back
// when the window closes (its ranges here); a plot
// that goes while its viewer is open takes nothing and leaves no watcher.
TEST(MupadPlotViewer, ClosingTheViewerWindowTakesTheViewBackIntoThePlot)
{
    ViewerFixture fixture;
    MupadPlotSession session(fixture.viewer.string(), nullptr);
    auto plot = std::make_unique<PlotObject>();
    plot->plotType = 5;
    ASSERT_FALSE(plot->IsPlane());
    const int handle = session.CreatePlot(3, false);
    plot->SetEngineHandle(4, handle);
    ASSERT_TRUE(session.OpenInViewer(*plot, fixture.picture.string()));
    PlotViewerLink* link = session.LinkOf(handle);
    // The user turns and zooms.
    PlotViewState changed;
    changed.flags = PlotViewState::kRanges | PlotViewState::kFocal | PlotViewState::kAngle;
    const double ranges[6] = {-2, 2, -3, 3, 0, 4};
    std::copy(ranges, ranges + 6, changed.ranges);
    changed.focal[0] = 0.5, changed.focal[1] = 0.25, changed.focal[2] = 2;
    changed.angle = 0.75;
    ASSERT_TRUE(link->PutViewValues(changed, 3, changed.flags));
    ViewerFixture::CloseWindow(*link);
    session.PollViewers();
    EXPECT_EQ(plot->FormatRange(0, 0, 1, false), "-2..2");
    EXPECT_EQ(plot->FormatRange(1, 0, 1, false), "-3..3");
    EXPECT_EQ(plot->FormatRange(2, 0, 1, false), "0..4");
    EXPECT_TRUE(session.IsPictureOutdated(handle));
    EXPECT_FALSE(link->IsRunning());

    ASSERT_TRUE(session.OpenInViewer(*plot, fixture.picture.string()));
    EXPECT_EQ(session.WatcherCount(), 1);
    plot.reset();
    EXPECT_EQ(session.WatcherCount(), 0);
    session.PollViewers();
}

// A snapshot of the view is a picture file the viewer exports, under a
// free name of the plot's. Without a viewer no picture is made and the
// view is forgotten.
TEST(MupadPlotViewer, ASnapshotIsThePictureTheViewerExports)
{
    ViewerFixture fixture;
    MupadPlotSession session(fixture.viewer.string(), nullptr);
    PlotObject plot = SessionPlot(session, 4);
    const int handle = plot.GetEngineHandle(4);
    std::string file;
    PlotFrameMetrics metrics;
    metrics.box = lwp::LRect{0, 0, lwp::kLogicalPerInch, lwp::kLogicalPerInch};
    EXPECT_FALSE(session.MakeSnapshot(plot, fixture.picture.string(), fixture.root.string(), metrics));
    metrics.snapshot = &file;
    AlertRecorder alerts;
    const std::string prefix = "tmpSnap" + std::to_string(handle);
    for (const char* digits : {"0000", "0001"}) {
        ASSERT_TRUE(session.MakeSnapshot(plot, fixture.picture.string(), fixture.root.string(), metrics));
        EXPECT_EQ(file, (fixture.root / (prefix + digits + ".png")).string());
        EXPECT_EQ(QImage(QString::fromStdString(file)).size(), QSize(256, 128));
    }
    EXPECT_TRUE(alerts.ids.empty());
    EXPECT_EQ(session.Item(handle)->view.width, 256);
    EXPECT_EQ(session.GetViewerState(plot, fixture.picture.string()), 2);

    MupadPlotSession without((fixture.root / "no-viewer").string(), nullptr);
    const int other = without.CreatePlot(2, false);
    plot.SetEngineHandle(4, other);
    without.Item(other)->view.flags = PlotViewState::kSize;
    EXPECT_FALSE(without.MakeSnapshot(plot, fixture.picture.string(), fixture.root.string(), metrics));
    EXPECT_EQ(alerts.ids, std::vector<unsigned>{5151});
    EXPECT_EQ(without.Item(other)->view.flags, 0u);
    EXPECT_EQ(file, "");
}

// The camera of a 3-D plot and its viewer's kept in step: the viewer is
// given the camera the plot's settings put, in the plot's units (the
// distance counts in the box's widths, the height by 1.5); a focal point
// the user moved in the viewer becomes the plot's, and the camera keeps
// its distance from it. A 2-D plot trades nothing.
TEST(MupadPlotViewer, SyncCameraTradesTheCameraOfASpacePlotWithItsViewer)
{
    ViewerFixture fixture;
    MupadPlotSession session(fixture.viewer.string(), nullptr);
    PlotObject flat = SessionPlot(session, 4);
    EXPECT_TRUE(session.SyncCamera(flat, fixture.picture.string()));
    EXPECT_EQ(session.LinkOf(flat.GetEngineHandle(4)), nullptr);

    PlotObject plot = SessionPlot(session, 5);
    const int handle = plot.GetEngineHandle(4);
    const char* const ranges[3][2] = {{"-1", "1"}, {"-2", "2"}, {"0", "2"}};
    for (int axis = 0; axis < 3; ++axis) plot.SetRangeText(axis, 0, ranges[axis][0], ranges[axis][1], false);
    const double extent[3] = {2, 4, 1.5 * 2};
    // The camera's distance from a focal point in the box's widths.
    auto distance = [&](const double* camera, const double* focal) {
        double sum = 0;
        for (int i = 0; i < 3; ++i) sum += std::pow((camera[i] - focal[i]) / extent[i], 2);
        return std::sqrt(sum);
    };
    auto viewerValues = [&](const char* member) {
        std::vector<AutomationCall> get{AutomationCall{member, AutomationCall::kGet, {}, false, {}}};
        session.LinkOf(handle)->Invoke(get);
        std::vector<double> values;
        for (const std::string& v : get[0].result) values.push_back(std::stod(v));
        return values;
    };

    AlertRecorder alerts;
    ASSERT_TRUE(session.SyncCamera(plot, fixture.picture.string()));
    MupadPlotItem& item = *session.Item(handle);
    ASSERT_NE(session.LinkOf(handle), nullptr);
    const double middle[3] = {0, 0, 1};
    EXPECT_NEAR(distance(item.view.camera, middle), 1, 1e-9);
    EXPECT_EQ(viewerValues("10"), std::vector<double>(item.view.camera, item.view.camera + 3));
    EXPECT_EQ(viewerValues("12").size(), 3u);

    // The user moves the focal point; the view is read afresh.
    const std::vector<double> camera(item.view.camera, item.view.camera + 3);
    const double focal[3] = {0.5, 0, 1};
    PlotViewState moved;
    moved.flags = PlotViewState::kFocal;
    std::copy(focal, focal + 3, moved.focal);
    ASSERT_TRUE(session.LinkOf(handle)->PutViewValues(moved, 3, moved.flags));
    item.view.Clear();
    ASSERT_TRUE(session.SyncCamera(plot, fixture.picture.string()));
    EXPECT_NEAR(distance(item.view.camera, focal), distance(camera.data(), focal), 1e-9);
    EXPECT_EQ(viewerValues("10"), std::vector<double>(item.view.camera, item.view.camera + 3));
    PlotXYZ taken;
    ASSERT_TRUE(plot.GetCamera() && plot.GetCamera()->GetFocalPoint(taken, coordsys::kCartesian3d));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(taken[i], focal[i], 1e-9);
    EXPECT_TRUE(alerts.ids.empty());
}

TEST_P(EnginePlotFrames, PlotsTheEngineCannotMakeLeaveNothingBehind)
{
    // A short time limit, so that the endless plot is stopped soon.
    const fs::path folder = root_ / "engine";
    fs::create_directories(folder);
    const std::string host = std::string("timelimit=1\nhost=") + LW_RUNTIME_DIR + "/maple/lwenginehost\n";
    std::ofstream(folder / "maple.lib") << "#MVR5\n" << host;
    std::ofstream(folder / "mupkern.ini") << host;
    settings_.libraryFolder = folder.string();
    settings_.mupadFolder = folder.string();
    EngineBase* engine = Start();
    ASSERT_NE(engine, nullptr);
    ByteBuffer define("lwslow:=proc(x) local i; i:=0; while true do i:=i+1 od end");
    ASSERT_TRUE(engine->Evaluate(define, false));
    struct Case {
        const char* what;
        const char* engineText;
        EnginePlotKind kind;
    };
    const Case cases[] = {
        {"a function that is never a number", "foo(q1x)", EnginePlotKind::Function},
        {"a plot that runs past the time limit", "lwslow(q1x)", EnginePlotKind::Function},
        {"an expression the engine cannot read", "sin(q1x", EnginePlotKind::Function},
        {"a numeric solution the engine does not hold", "ftp99,[[q1x,q1y(q1x)]]", EnginePlotKind::Ode},
        {"a box count below one", "q1x^2", EnginePlotKind::Boxes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnginePlotRequest request = Request(c.kind, "f(x)", c.engineText, "bad");
        request.boxes = 0;
        AlertRecorder alerts;
        EXPECT_EQ(MakeEnginePlotFrame(*engine, request, 1), "");
        // Maple's command refuses boxes below one without a message.
        const bool silent = c.kind == EnginePlotKind::Boxes && GetParam() == 1;
        EXPECT_EQ(alerts.ids, silent ? std::vector<unsigned>{} : std::vector<unsigned>{alertid::kNoPlot});
        EXPECT_FALSE(fs::exists(request.picturePath));
        EXPECT_FALSE(fs::exists(root_ / "plots"));
    }
    // The engine plots again afterwards.
    EXPECT_FALSE(MakeEnginePlotFrame(*engine, Request(EnginePlotKind::Function, "x", "q1x", "line"), 1).empty());
}

INSTANTIATE_TEST_SUITE_P(BothEngines, EnginePlotFrames, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 4 ? "MuPAD" : "Maple"; });
INSTANTIATE_TEST_SUITE_P(Maple, MaplePlotRedraw, ::testing::Values(1));
INSTANTIATE_TEST_SUITE_P(MuPAD, MupadPlotFiles, ::testing::Values(4), [](const auto&) { return std::string("MuPAD"); });

}  // namespace
