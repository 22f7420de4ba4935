// Plot frames in a document: read from native text into plot frame nodes
// with their plots, written back byte for byte (and again after reading
// what was written), drawing the stored picture of the plot or a
// placeholder when there is none.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DocumentGraphics.h"
#include "GraphicsService.h"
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
#include <QColor>
#include <QImage>

#include "TestPictures.h"

namespace fs = std::filesystem;

namespace {

// TableOf is a plain function pointer with no state of its own, so the table reaches it through
// this global. Null means there is no table, which FrameKeysAndEmptyBlocks relies on.
DocumentGraphics* gTable = nullptr;
FrameGraphicsTable* TableOf(DocumentContext*) { return gTable; }

// The three key strings are joined as they stand, so each one that is not empty must end in a
// semicolon. Their order here, frame then plot then file, is the order the nodes write, since the
// tests compare the text exactly.
std::string PlotFrame(const std::string& frameKeys, const std::string& plotKeys, const std::string& fileKeys = "")
{
    return "\\FRAME{itbpF}{2in}{1.3333in}{0pt}{}{}{}{\\special{language \"Lumenwrite\";type \"MAPLEPLOT\";width 2in;"
           "height 1.3333in;depth 0pt;" +
           frameKeys + plotKeys + fileKeys + "}}";
}

// The keys stand in the order and spelling they are written back in. Moving one, or leaving one
// out, breaks the exact comparisons even if the plot still reads the same.
const std::string kParabola =
    "mustRecompute FALSE;lastEngine \"symbolic\";xmin \"-2\";xmax \"2\";plottype 4;axesFont \"Sans,10\";"
    "axestips FALSE;function \\TEXUX{x^{2}};linestyle 0;var1range \"-2,2\";curveStyle \"Line\";";
const std::string kSurface =
    "mustRecompute TRUE;lastEngine \"none\";phi 30;theta 60;plottype 5;axesFont \"\";axestips FALSE;lighting 2;"
    "function \\TEXUX{x y};linestyle 0;surfaceStyle \"HiddenLine\";";

// Gives each test a fresh folder of pictures and routes graphics lookups to gTable while the test
// runs. The makers are registered once, before any text is read, so that reading yields
// PlotFrameNode children.
class PlotFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        lwp::EnsureGuiApplication();
        RegisterTextNodeMakers();
        RegisterPlotFrameNodeMaker();
    }
    void SetUp() override
    {
        // The process id keeps test processes running side by side apart. Tests within one process
        // share the path, hence the removal before and after.
        root_ = fs::temp_directory_path() / ("lw-plotframes-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        // An ASSERT that fails in MakePictures returns from that function only, so the lookup
        // below is still installed and saved for TearDown; gtest then skips the test body.
        MakePictures(root_);
        previous_ = SetFrameGraphicsLookup(&TableOf);
    }
    void TearDown() override
    {
        // The table was a local of the test body and is gone by now, so both the lookup and the
        // pointer are put back before the next test starts.
        SetFrameGraphicsLookup(previous_);
        gTable = nullptr;
        fs::remove_all(root_);
    }
    fs::path root_;
    FrameGraphicsLookup previous_ = nullptr;
    text_test::TextNames names_;
};

TEST_F(PlotFrames, ReadWriteBackAndDraw)
{
    GraphicsService service(nullptr, "", "");
    // Locals are destroyed in reverse order: the node lists declared below go first, then this
    // table, then the service it was given.
    DocumentGraphics table(nullptr, &service);
    gTable = &table;
    // The names in the frames, such as pics/red.png, are relative to the folder of the document.
    // Only the path of doc.tex matters; the file itself is not created.
    table.SetGraphicsFolders(TextString((root_ / "doc.tex").string().c_str()), TextString());

    const std::vector<std::string> frames = {
        // a snapshot picture in its file, shown as a picture
        PlotFrame("display \"PICT\";plot_snapshots TRUE;", kParabola,
                  "valid_file \"P\";filename 'pics/red.png';file-properties \"XNPEU\";"),
        // no picture: a placeholder
        PlotFrame("display \"FULL\";maintain-aspect-ratio TRUE;plot_snapshots FALSE;", kSurface),
        // a picture that is not there keeps its keys
        PlotFrame("display \"PICT\";plot_snapshots TRUE;", kParabola,
                  "valid_file \"P\";filename 'pics/gone.png';file-properties \"XNPEU\";"),
    };
    std::string text;
    // Nothing is put between the frames, so the paragraph must have exactly one child for each.
    for (const std::string& f : frames) text += f;
    std::unique_ptr<ListNode> list = paragraph_test::ReadList(kKindPara, text);
    ASSERT_EQ(list->ChildCount(), static_cast<int>(frames.size()));
    const std::string written = paragraph_test::NativeText(*list);
    EXPECT_EQ(written, text);
    // Saved, reopened and saved again: the same.
    std::unique_ptr<ListNode> again = paragraph_test::ReadList(kKindPara, written);
    EXPECT_EQ(paragraph_test::NativeText(*again), written);

    auto* parabola = dynamic_cast<PlotFrameNode*>(list->ChildAt(1));
    // ChildAt counts from 1, so child 2 is frames[1], the surface without a picture.
    auto* surface = dynamic_cast<PlotFrameNode*>(list->ChildAt(2));
    ASSERT_NE(parabola, nullptr);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(parabola->Kind(), kKindGeoSpace);
    ASSERT_NE(parabola->Plot(), nullptr);
    EXPECT_EQ(parabola->Plot()->plotType, 4);
    EXPECT_EQ(parabola->Plot()->ItemCount(), 1);
    EXPECT_TRUE(parabola->Link() && parabola->Link()->HoldsObject());
    // The mask keeps the low three bits and the two bits of 0x3000. A result of 0x7 needs the low
    // three set and both high ones clear.
    EXPECT_EQ(surface->Flags() & 0x3007u, 0x7u);  // full display, keep aspect, no snapshots
    EXPECT_EQ(surface->Plot()->phi, 30);
    // A copy is a plot frame with its own plot, which no engine holds yet.
    surface->Plot()->engineMarker = PlotObject::kEngineBuilt;
    // The source is given an engine state first. Otherwise the -1 and 0 expected of the copy would
    // also pass if Clone merely copied a plot that had never been built.
    surface->Plot()->SetEngineHandle(plotengine::kThird, 3);
    std::unique_ptr<Element> copy = surface->Clone(nullptr);
    auto* copied = dynamic_cast<PlotFrameNode*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied->Plot(), surface->Plot());
    EXPECT_EQ(copied->Plot()->GetEngineHandle(plotengine::kThird), -1);
    EXPECT_EQ(copied->Plot()->engineMarker, 0);
    EXPECT_EQ(paragraph_test::NativeText(*copied), paragraph_test::NativeText(*surface));

    std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreateRaster(700, 200, 96);
    ASSERT_NE(dc, nullptr);
    PictureFacade facade(*dc);
    TextDrawState state(nullptr, &facade, 1);
    // Logical units: 12 and 150 pixels become 144 and 1800. A frame of 1.3333in is 128 pixels high
    // at 96 dots per inch, so it fits above this y on a raster of 200 rows.
    DrawPoint origin{12 * kUnitsPerPixel, 150 * kUnitsPerPixel};
    DrawRect first{};
    for (int i = 1; i <= list->ChildCount(); ++i) {
        auto* frame = static_cast<PlotFrameNode*>(list->ChildAt(i));
        ExtentRecord extent;
        frame->PlaceOnLine(state.Key(), &state, 1, &extent, nullptr, nullptr);
        const DrawRect box = frame->BoxOf(state.Key());
        // BoxOf is relative to the drawing point, so the origin is added, and before Draw and the
        // gap below can change it.
        if (i == 1) first = {origin.x + box.left, origin.y + box.top, origin.x + box.right, origin.y + box.bottom};
        std::int32_t skip = 0, room = 0;
        frame->Draw(&state, origin, nullptr, skip, room);
        origin.x += 12 * kUnitsPerPixel;
    }
    // The stored picture fills the first frame; the other two show placeholders.
    lwp::Colour c{};
    // Dividing by 12 turns logical units back into pixels. The middle is sampled to stay clear of
    // the edges, and the tolerance of 12 allows for small colour shifts around the fill of red.png
    // (200, 30, 30).
    ASSERT_TRUE(dc->PixelAt((first.left + first.right) / 2 / kUnitsPerPixel,
                            (first.top + first.bottom) / 2 / kUnitsPerPixel, c));
    EXPECT_NEAR(static_cast<int>(lwp::RedOf(c)), 200, 12);
    EXPECT_NEAR(static_cast<int>(lwp::GreenOf(c)), 30, 12);
    EXPECT_EQ(facade.placeholders, 2);
}

TEST_F(PlotFrames, FrameKeysAndEmptyBlocks)
{
    // Without a graphics table nothing holds the picture: its keys stay.
    struct Case {
        const char* what;
        std::string text;
        std::string expected;  // empty: the text itself
    };
    // The third case also shows the defaults: of its two plot keys, plottype moves ahead of
    // numpts-xgridline, and mustRecompute, lastEngine, axesFont and axestips are added. The hyphen
    // in plot-snapshots is accepted on reading and written as an underscore.
    const Case cases[] = {
        {"display by its first letters", PlotFrame("display \"PICTURE\";plot_snapshots FALSE;", kSurface),
         PlotFrame("display \"PICT\";plot_snapshots FALSE;", kSurface)},
        {"any other display is full", PlotFrame("display \"XYZ\";plot_snapshots FALSE;", kSurface),
         PlotFrame("display \"FULL\";plot_snapshots FALSE;", kSurface)},
        {"the type is known before keys that come first",
         PlotFrame("display \"USEDEF\";plot-snapshots TRUE;", "numpts-xgridline 7;plottype 9;"),
         PlotFrame("display \"USEDEF\";plot_snapshots TRUE;",
                   "mustRecompute FALSE;lastEngine \"none\";plottype 9;axesFont \"\";numpts-xgridline 7;"
                   "axestips FALSE;")},
        {"temporary picture keys", PlotFrame("display \"PICT\";plot_snapshots TRUE;", kParabola,
                                             "valid_file \"T\";tempfilename 'snap.png';"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ListNode> list = paragraph_test::ReadList(kKindPara, c.text);
        ASSERT_EQ(list->ChildCount(), 1);
        ASSERT_NE(dynamic_cast<PlotFrameNode*>(list->ChildAt(1)), nullptr);
        EXPECT_EQ(paragraph_test::NativeText(*list), c.expected.empty() ? c.text : c.expected);
    }
    // A plot frame with neither plot nor picture writes an empty group.
    PlotFrameNode empty(0);
    // The empty special is read without creating a plot and is not written back, so {\special{}}
    // becomes {}.
    ASSERT_TRUE(empty.RestoreFrom(TextString("\\FRAME{itbpF}{1in}{1in}{0pt}{}{}{}{\\special{}}"), nullptr));
    EXPECT_EQ(empty.Plot(), nullptr);
    EXPECT_EQ(paragraph_test::NativeText(empty), "\\FRAME{itbpF}{1in}{1in}{0pt}{}{}{}{}");
}

}  // namespace
