// The trackers' images on a raster device: the sizing handles around an
// active frame, the rectangle that follows a drag, the tool palette's
// cells, the zoom box and the rotation cube. Every image is drawn with the
// not-xor pen, so drawing it again takes it off and leaves the view as it
// was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DrawTestDoubles.h"
#include "FixedMetricsDevice.h"
#include "FrameNode.h"
#include "FrameTrackers.h"
#include "LineLayout.h"
#include "ParagraphTestSupport.h"
#include "TextDrawState.h"
#include "TextTestNames.h"
#include "platform/gdi/DeviceContext.h"

namespace {

constexpr lwp::Colour kWhite = 0xFFFFFF;
constexpr lwp::Colour kDark = 0x404040;
constexpr lwp::Colour kLight = 0xC0C0C0;

constexpr std::int32_t kPress = kTrackLeft | kTrackPress;
constexpr std::int32_t kDrag = kTrackLeft | kTrackMove;
constexpr std::int32_t kRelease = kTrackLeft | kTrackRelease;

// A white raster device at one logical unit a pixel behind a facade whose
// layout metrics are one unit a point.
struct Canvas {
    std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreateRaster(320, 240, 1152);
    FakeView view;
    FixedMetricsFacade facade{&view};
    TextDrawState state{nullptr, &facade, 1};

    Canvas()
    {
        view.record.dc = dc.get();
        view.record.highlightColour = 0xFFFFFF;
        Clear();
    }
    void Clear() { dc->FillRect({0, 0, 320, 240}, kWhite); }
    lwp::Colour At(int x, int y) const
    {
        lwp::Colour c = 0;
        dc->PixelAt(x, y, c);
        return c;
    }
    std::vector<lwp::Colour> Pixels() const
    {
        std::vector<lwp::Colour> all;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) all.push_back(At(x, y));
        return all;
    }
    // The box around the pixels that differ from a snapshot; false when
    // none does.
    bool Changed(const std::vector<lwp::Colour>& before, TrackRect& box) const
    {
        bool any = false;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                if (At(x, y) == before[static_cast<std::size_t>(y * 320 + x)]) continue;
                if (!any) box = TrackRect{x, y, x, y};
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
                any = true;
            }
        return any;
    }
    // A chain whose trackers paint with the frame origin at (ox, oy).
    std::unique_ptr<TrackParam> Chain(std::int32_t ox, std::int32_t oy, std::int32_t x, std::int32_t y, std::int32_t code)
    {
        std::unique_ptr<TrackParam> chain = TrackParam::Event(&state, x, y, code, false, 1);
        chain->hasOrigin = true;
        chain->originX = ox;
        chain->originY = oy;
        return chain;
    }
};

// 100 x 50 points, 40 above the baseline and 10 below.
const char* kFrame = "\\FRAME{dtbpF}{100pt}{50pt}{10pt}{}{}{Figure}{}";
// The frame's baseline origin on the device.
constexpr int kOx = 100, kOy = 150;

struct FrameOnCanvas {
    text_test::TextNames names;
    Canvas canvas;
    std::unique_ptr<ListNode> list = paragraph_test::ReadList(kKindPara, kFrame);
    FrameNode* frame = dynamic_cast<FrameNode*>(list->ChildAt(1));

    void Paint()
    {
        canvas.Clear();
        ExtentRecord extent;
        frame->PlaceOnLine(canvas.state.Key(), &canvas.state, 1, &extent, nullptr, nullptr);
        DrawPoint origin{kOx, kOy};
        std::int32_t skip = 0, room = 1000;
        frame->Draw(&canvas.state, origin, nullptr, skip, room);
    }
    std::uint32_t Mouse(std::int32_t x, std::int32_t y, std::int32_t code) { return frame->TrackMouse(canvas.state, x, y, code, nullptr); }
};

TEST(TrackerDrawing, HandlesShowOnAnActiveFrameAndADragDrawsItsRectangle)
{
    FrameOnCanvas f;
    ASSERT_NE(f.frame, nullptr);
    f.Paint();
    // Handles are 8 x 8 outside the box: the right middle one spans x
    // 100..108 and y 11..19 in frame units.
    const int rightMiddleX = kOx + 104, rightMiddleY = kOy - 15;
    const int topLeftX = kOx - 4, topLeftY = kOy - 44;
    EXPECT_EQ(f.canvas.At(rightMiddleX, rightMiddleY), kWhite);
    f.Mouse(20, 20, kPress);
    f.Mouse(20, 20, kRelease);
    // Active: the handles are selected, so filled dark.
    EXPECT_EQ(f.canvas.At(rightMiddleX, rightMiddleY), kDark);
    EXPECT_EQ(f.canvas.At(topLeftX, topLeftY), kDark);
    // A repaint of the view draws them once, not twice (which would take
    // them off again).
    f.Paint();
    EXPECT_EQ(f.canvas.At(rightMiddleX, rightMiddleY), kDark);

    // Dragging the right handle by 10: the handles go, the drag rectangle
    // shows with its right edge at x 110.
    f.Mouse(103, 16, kPress);
    f.Mouse(113, 16, kDrag);
    EXPECT_EQ(f.canvas.At(topLeftX, topLeftY), kWhite);
    EXPECT_EQ(f.canvas.At(kOx + 110, kOy - 15), kDark);
    EXPECT_EQ(f.canvas.At(kOx + 50, kOy - 40), kDark);  // its top edge
    // Further: the old edge is taken off, the new one drawn.
    f.Mouse(123, 16, kDrag);
    EXPECT_EQ(f.canvas.At(kOx + 110, kOy - 15), kWhite);
    EXPECT_EQ(f.canvas.At(kOx + 120, kOy - 15), kDark);
    // The release takes the rectangle off; the frame is 120 wide now and
    // the repaint shows the handles around it.
    EXPECT_NE(f.Mouse(123, 16, kRelease) & 0x100000, 0u);
    EXPECT_EQ(f.canvas.At(kOx + 120, kOy - 15), kWhite);
    EXPECT_EQ(f.canvas.At(kOx + 50, kOy - 40), kWhite);
    f.Paint();
    EXPECT_EQ(f.canvas.At(kOx + 124, kOy - 15), kDark);
    EXPECT_EQ(f.canvas.At(rightMiddleX, rightMiddleY), kWhite);
}

// A press where the chain's point stands, then a drag to (x, y).
void PressAndDrag(Tracker& tracker, TrackParam& chain, std::int32_t x, std::int32_t y)
{
    std::uint32_t status = 0;
    tracker.HandleEvent(chain, status);
    chain.code = kDrag;
    chain.x = x;
    chain.y = y;
    tracker.HandleEvent(chain, status = 0);
}

TEST(TrackerDrawing, EveryImageComesOffWhenDrawnAgain)
{
    // Each case builds a tracker, brings its image on screen through the
    // chain, and says where the image must lie and one pixel it colours.
    struct Case {
        const char* what;
        std::function<void(Canvas&, std::vector<std::unique_ptr<Tracker>>&, std::unique_ptr<TrackParam>&)> show;
        TrackRect within;  // device box (left, top, right, bottom) the image stays in
        int x, y;
        lwp::Colour colour;  // 0: any colour but white
    };
    const TrackRect area{0, 80, 160, 0};
    auto withArea = [area](std::unique_ptr<TrackParam>& chain) {
        auto frame = std::make_unique<TrackParam>(kTrackFrameRect, area, 0x8000, 0, 0);
        chain->Append(frame);
    };
    const Case cases[] = {
        {"palette in the top-right corner, second choice selected",
         [&](Canvas& c, std::vector<std::unique_ptr<Tracker>>& keep, std::unique_ptr<TrackParam>& chain) {
             chain = c.Chain(40, 200, 0, 0, kTrackMove);
             withArea(chain);
             auto list = std::make_unique<TrackParam>(kTrackChoiceList, area, 0x8000, 0, 4);
             for (int k = 0; k < 6; ++k) list->labels.emplace_back(11501 + 2 * k, 11502 + 2 * k);
             list->currentId = 11504;
             chain->Append(list);
             auto palette = std::make_unique<ToolPalette>(4, *chain, 20, 10, nullptr);
             palette->Update(*chain);
             palette->Draw(*chain, 1);
             keep.push_back(std::move(palette));
         },
         // One column of six rows, 20 x 10 each, in the top-right corner:
         // x 140..160, y 20..80 in frame units; the second choice is the
         // second row from the top.
         {180, 120, 200, 180},
         40 + 150,
         200 - 65,
         kDark},
        {"zoom box after a drag",
         [&](Canvas& c, std::vector<std::unique_ptr<Tracker>>& keep, std::unique_ptr<TrackParam>& chain) {
             chain = c.Chain(40, 200, 10, 10, kPress);
             withArea(chain);
             auto zoom = std::make_unique<ZoomBoxTracker>(*chain, nullptr);
             zoom->SetMode(1);
             PressAndDrag(*zoom, *chain, 60, 40);
             keep.push_back(std::move(zoom));
         },
         {50, 160, 100, 190},
         0,
         0,
         0},
        {"rotation cube after a drag",
         [&](Canvas& c, std::vector<std::unique_ptr<Tracker>>& keep, std::unique_ptr<TrackParam>& chain) {
             chain = c.Chain(40, 200, 50, 20, kPress);
             withArea(chain);
             auto cube = std::make_unique<RotationTracker>(*chain, nullptr);
             PressAndDrag(*cube, *chain, 60, 25);
             keep.push_back(std::move(cube));
         },
         {0, 0, 319, 239},
         0,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas;
        const std::vector<lwp::Colour> blank = canvas.Pixels();
        std::vector<std::unique_ptr<Tracker>> keep;
        std::unique_ptr<TrackParam> chain;
        c.show(canvas, keep, chain);
        ASSERT_FALSE(keep.empty());
        TrackRect box;
        ASSERT_TRUE(canvas.Changed(blank, box));
        EXPECT_GE(box.left, c.within.left);
        EXPECT_GE(box.top, c.within.top);
        EXPECT_LE(box.right, c.within.right);
        EXPECT_LE(box.bottom, c.within.bottom);
        if (c.colour) { EXPECT_EQ(canvas.At(c.x, c.y), c.colour); }
        // Asked again to show: nothing changes.
        const std::vector<lwp::Colour> shown = canvas.Pixels();
        keep.back()->Draw(*chain, 1);
        EXPECT_FALSE(canvas.Changed(shown, box));
        // Hidden: the view is as it was.
        keep.back()->Draw(*chain, 0);
        EXPECT_FALSE(canvas.Changed(blank, box));
    }
}

TEST(TrackerDrawing, APaletteRedrawsItsCellsAroundANewSelection)
{
    Canvas canvas;
    const TrackRect area{0, 80, 160, 0};
    std::unique_ptr<TrackParam> chain = canvas.Chain(40, 200, 0, 0, kTrackMove);
    auto list = std::make_unique<TrackParam>(kTrackChoiceList, area, 0x8000, 0, 1);
    for (int k = 0; k < 4; ++k) list->labels.emplace_back(11501 + 2 * k, 11502 + 2 * k);
    chain->Append(list);
    ToolPalette palette(1, *chain, 20, 10, nullptr);
    palette.Update(*chain);
    palette.Draw(*chain, 1);
    // Bottom-left corner, one column of four rows: nothing selected, so
    // every cell is light; the first is at the bottom.
    EXPECT_EQ(canvas.At(40 + 10, 200 - 5), kLight);
    EXPECT_EQ(canvas.At(40 + 10, 200 - 25), kLight);
    chain->x = 10;
    chain->y = 25;
    chain->code = kPress;
    std::uint32_t status = 0;
    palette.HandleEvent(*chain, status);
    EXPECT_EQ(canvas.At(40 + 10, 200 - 25), kDark);
    EXPECT_EQ(canvas.At(40 + 10, 200 - 5), kLight);
    // Hidden as drawn: the view is white again.
    const std::vector<lwp::Colour> white(320 * 240, kWhite);
    palette.Draw(*chain, 0);
    TrackRect box;
    EXPECT_FALSE(canvas.Changed(white, box));
}

}  // namespace
