// Plot 2D and Plot 3D through each engine (Maple, MuPAD) over the engine
// host: the
// plot frame made for an expression shows the curve where its mathematics
// puts it, is written and read back with its plot and picture, and a plot
// the engine cannot make leaves no frame and no file behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "AlertRecorder.h"
#include "DocumentGraphics.h"
#include "EnginePlotFrame.h"
#include "EngineWrapper.h"
#include "GraphicsService.h"
#include "HostEngine.h"
#include "MupadPlotFileStore.h"
#include "MupadPlotSession.h"
#include "PlotAttrMapper.h"
#include "PlotFileRegistry.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "ParagraphTestSupport.h"
#include "PictureFacade.h"
#include "PlotFrameNode.h"
#include "TextDrawState.h"
#include "TextNodeMakers.h"
#include "TextTestNames.h"
#include "platform/gdi/DeviceContext.h"

// Qt last: its keyword macros must not reach our headers.
#include <QImage>

namespace fs = std::filesystem;

namespace {

constexpr unsigned kAlertNoPlot = 5322;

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
        : left(image.width() * 5664 / 65536.0), right(image.width() * (1 - 6464 / 65536.0)),
          top(image.height() * 6848 / 65536.0), bottom(image.height() * (1 - 5280 / 65536.0)) {}
    double Column(double x, double x0, double x1) const { return left + (x - x0) / (x1 - x0) * (right - left); }
    double Row(double y, double y0, double y1) const { return bottom - (y - y0) / (y1 - y0) * (bottom - top); }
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
        previous_ = SetFrameGraphicsLookup(&TableOf);
    }
    void TearDown() override
    {
        host_test::StopEngine(GetParam());
        SetFrameGraphicsLookup(previous_);
        gTable = nullptr;
        fs::remove_all(root_);
    }
    EngineBase* Start()
    {
        if (!host_test::StartEngine(settings_, GetParam())) return nullptr;
        EngineWrapper* wrapper = EngineManager::Instance().CurrentWrapper();
        return wrapper ? wrapper->Engine() : nullptr;
    }
    EnginePlotRequest Request(EnginePlotKind kind, const std::string& tex, const std::string& engine,
                              const std::string& name)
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

    fs::path root_;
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
        {"points", EnginePlotKind::Points, "\\left[ 0,0\\right] ,\\left[ 3,1\\right] ,\\left[ 6,0\\right]",
         "[0,0],[3,1],[6,0]", 0, 6, 0, 1,
         [pi](double t) { const double x = t / (2 * pi) * 6; return std::make_pair(x, x <= 3 ? x / 3 : (6 - x) / 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnginePlotRequest request = Request(c.kind, c.tex, c.engineText, c.name);
        request.variables[0] = c.kind == EnginePlotKind::Parametric ? "t" : "x";
        request.lower[0] = c.kind == EnginePlotKind::Function || c.kind == EnginePlotKind::Parametric ? "0" : "-2";
        request.upper[0] = c.kind == EnginePlotKind::Function || c.kind == EnginePlotKind::Parametric ? "6.283185307179586" : "2";
        request.lower[1] = "-2";
        request.upper[1] = "2";
        AlertRecorder alerts;
        const std::string frame = MakeEnginePlotFrame(*engine, request, 1);
        ASSERT_FALSE(frame.empty());
        EXPECT_TRUE(alerts.ids.empty());
        const QImage image(QString::fromStdString(request.picturePath));
        ASSERT_FALSE(image.isNull());
        KeepForReview(request.picturePath, c.name);
        const Area area(image);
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
        // And no curve where the function is not: the mirror image.
        if (c.kind == EnginePlotKind::Function) {
            EXPECT_FALSE(InkNear(image, area.Column(pi / 2, c.x0, c.x1), area.Row(-1, c.y0, c.y1), 3));
        }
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

    GraphicsService service(nullptr, "", "");
    DocumentGraphics table(nullptr, &service);
    gTable = &table;
    table.SetGraphicsFolders(TextString((root_ / "doc.tex").string().c_str()), TextString());
    std::unique_ptr<ListNode> list = paragraph_test::ReadList(kKindPara, text);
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
    EXPECT_GT(DrawnRedInk(*static_cast<PlotFrameNode*>(again->ChildAt(1)), GetParam() == 4 ? "mupad-reopened" : "reopened",
                          placeholders),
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
    GraphicsService service(nullptr, "", "");
    DocumentGraphics table(nullptr, &service);
    gTable = &table;
    table.SetGraphicsFolders(TextString((root_ / "doc.tex").string().c_str()), TextString());
    std::unique_ptr<ListNode> list = paragraph_test::ReadList(kKindPara, text);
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
    EXPECT_EQ(alerts.ids, std::vector<unsigned>{kAlertNoPlot});
    EXPECT_EQ(QImage(QString::fromStdString(sine.picturePath)), period);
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
        SetEnginePlotSessionMaker([this] { return std::make_unique<MupadPlotSession>("no-such-plot-viewer", &mapper_); });
    }
    void TearDown() override
    {
        EnginePlotFrames::TearDown();
        SetEnginePlotSessionMaker(nullptr);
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
    GraphicsService service(nullptr, "", "");
    DocumentGraphics table(nullptr, &service);
    gTable = &table;
    table.SetGraphicsFolders(TextString((root_ / "doc.tex").string().c_str()), TextString());
    MupadPlotFileStore* store = mapper_.StoreOf(&table);
    ASSERT_NE(store, nullptr);
    std::unique_ptr<ListNode> list = paragraph_test::ReadList(kKindPara, text);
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

// A plot opened for work in the real viewer: the session gives the viewer
// the plot's ranges and reads its view back; the viewer's plot area then
// turns points of the frame into plot coordinates; closing reads back and
// leaves the viewer stale for the next use.
TEST(MupadPlotViewer, APlotOpenedForWorkTradesItsViewWithTheViewer)
{
    lwp::EnsureGuiApplication();
    const fs::path root = fs::temp_directory_path() / ("lw-plotsession-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    // Under a name of its own: the editor's exit stops viewers by name.
    const fs::path viewer = root / "plotviewer-under-test";
    fs::create_symlink(fs::path(LW_RUNTIME_DIR) / "VCamLWX.exe", viewer);
    const fs::path picture = root / "plot.png";
    QImage image(256, 128, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "PNG"));
    {
        MupadPlotSession session(viewer.string(), nullptr);
        PlotObject plot;
        plot.plotType = 4;
        const int handle = session.CreatePlot(2, false);
        plot.SetEngineHandle(4, handle);
        MupadPlotItem* item = session.Item(handle);
        item->view.flags = PlotViewState::kRanges;
        const double ranges[6] = {0, 10, -1, 1, 0, 0};
        std::copy(ranges, ranges + 6, item->view.ranges);

        AlertRecorder alerts;
        ASSERT_TRUE(session.OpenInViewer(plot, picture.string()));
        EXPECT_EQ(session.GetViewerState(plot, picture.string()), 3);
        // The view read back: the picture's size and plot area, and the
        // ranges the viewer was given.
        EXPECT_EQ(item->view.flags & (PlotViewState::kSize | PlotViewState::kPlotRect | PlotViewState::kRanges),
                  PlotViewState::kSize | PlotViewState::kPlotRect | PlotViewState::kRanges);
        EXPECT_EQ(item->view.width, 256);
        EXPECT_EQ(std::vector<double>(item->view.ranges, item->view.ranges + 4), std::vector<double>(ranges, ranges + 4));
        std::string text;
        EXPECT_EQ(session.PointToPlotText(plot, 128, 64, 256, 128, text, false), 0);
        EXPECT_EQ(text, "5,0");

        EXPECT_TRUE(session.ViewerClosed(plot));
        EXPECT_TRUE(session.IsViewerStale(handle));
        EXPECT_TRUE(session.IsPictureOutdated(handle));
        EXPECT_FALSE(session.LinkOf(handle)->IsRunning());
        EXPECT_TRUE(alerts.ids.empty());
        EXPECT_TRUE(session.Remove(handle));
    }
    fs::remove_all(root);
}

TEST_P(EnginePlotFrames, PlotsTheEngineCannotMakeLeaveNothingBehind)
{
    // A short time limit, so that the endless plot is stopped soon.
    const fs::path folder = root_ / "engine";
    fs::create_directories(folder);
    const std::string host = "timelimit=1\nhost=" LW_RUNTIME_DIR "/maple/lwenginehost\n";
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
    };
    const Case cases[] = {
        {"a function that is never a number", "foo(q1x)"},
        {"a plot that runs past the time limit", "lwslow(q1x)"},
        {"an expression the engine cannot read", "sin(q1x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnginePlotRequest request = Request(EnginePlotKind::Function, "f(x)", c.engineText, "bad");
        AlertRecorder alerts;
        EXPECT_EQ(MakeEnginePlotFrame(*engine, request, 1), "");
        EXPECT_EQ(alerts.ids, std::vector<unsigned>{kAlertNoPlot});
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
