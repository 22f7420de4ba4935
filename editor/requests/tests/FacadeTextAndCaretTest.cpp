// The facade's byte, run, clipped and fitted text, its scroll and frame
// arithmetic, the application's drawing mode and the nested caret box.
#include "DrawFacade.h"

#include <gtest/gtest.h>

#include <string>

#include "RequestRouting.h"
#include "TextDrawState.h"
#include "platform/codepage/CodePage.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiUnits.h"
#include "tests/AppTestDoubles.h"
#include "tests/DrawTestDoubles.h"

namespace {

// The caret test casts this same number to an EditController pointer, so that its key calls and
// its controller calls meet on one caret counter.
constexpr DeviceKey kScreen = 0x1000;

// A facade on a view whose record draws on a 400 x 100 pixel image at
// 96 dpi (12 logical units a pixel), 16 logical units a point.
class FacadeOnImage : public ::testing::Test {
protected:
    // The order matters: the application exists before the device context is made, and the record
    // points at that context before a font is selected, because the facade reaches the context
    // through the view.
    void SetUp() override
    {
        lwp::EnsureGuiApplication();
        dc = lwp::DeviceContext::CreateRaster(400, 100, 96);
        ASSERT_TRUE(dc);
        view.record.dc = dc.get();
        // Scale and resolution are fixed-point numbers with 16 fractional bits, so 16 << 16 means
        // 16.0. At 72 points an inch that gives 16 * 72 = 1152 logical units an inch, and 1152 /
        // 96 = 12 a pixel.
        view.record.scale = 16 << 16;
        view.record.resolution = 16 << 16;
        view.ownKey = kScreen;
        font = facade.SelectFont(kScreen, "Times New Roman", 0, 400, 12);
        ASSERT_GT(font, 0);
    }

    // Counts over a half-open box: x1 and y1 are outside it, so neighbouring boxes share no pixel.
    // Only a red part below 128 counts, which leaves out the light grey edges of smoothed glyphs.
    int DarkPixels(int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                lwp::Colour c = 0;
                if (dc->PixelAt(x, y, c) && lwp::RedOf(c) < 128) ++n;
            }
        return n;
    }
    // The facade's own measure serves as the yardstick for the clip and fit tests, so they hold no
    // widths that depend on the installed font.
    std::int32_t Width(const char16_t* text, int length)
    {
        DrawExtent e;
        facade.TextExtent(e, kScreen, font, text, length);
        return e.width;
    }

    // The fixture owns the image while the view's record keeps a bare pointer to it. Declared
    // first, it is destroyed last, after the facade and the view.
    std::unique_ptr<lwp::DeviceContext> dc;
    FakeView view;
    DrawFacade facade{&view};
    int font = 0;
};

TEST_F(FacadeOnImage, BytesAreDrawnAsTheCharactersOfTheCodePage)
{
    // The expected characters below hold for code page 1252 only, so under another one the test
    // stops here.
    ASSERT_EQ(lwp::GetAnsiCodePage(), 1252u);
    // A second image with its own view and facade takes the same text as characters, so the two
    // drawings can be compared pixel by pixel.
    auto other = lwp::DeviceContext::CreateRaster(400, 100, 96);
    ASSERT_TRUE(other);
    FakeView otherView;
    otherView.record.dc = other.get();
    otherView.record.scale = 16 << 16;
    DrawFacade otherFacade(&otherView);
    const int otherFont = otherFacade.SelectFont(kScreen, "Times New Roman", 0, 400, 12);

    const char bytes[] = "caf\xE9 \x80 na\xEFve";  // 0x80 is the euro sign in 1252
    const std::u16string chars = u"caf\u00E9 \u20AC na\u00EFve";
    // The length is passed without the terminating zero. Both texts have 12 characters, one byte
    // each in this code page.
    const std::int32_t width = facade.DrawBytes(kScreen, font, {120, 600}, bytes, sizeof bytes - 1);
    EXPECT_EQ(width, otherFacade.DrawChars(kScreen, otherFont, {120, 600}, chars.data(), static_cast<int>(chars.size())));
    // Two blank images would also be equal, so this makes sure that something was drawn.
    EXPECT_GT(DarkPixels(0, 0, 400, 100), 50);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x) {
            lwp::Colour a = 0, b = 0;
            dc->PixelAt(x, y, a);
            other->PixelAt(x, y, b);
            // The assertion ends the test at the first pixel that differs; an expectation could
            // report up to 40000 of them.
            ASSERT_EQ(a, b) << x << "," << y;
        }

    // A null text and a length of 0 both draw nothing and give a width of 0.
    EXPECT_EQ(facade.DrawBytes(kScreen, font, {0, 0}, nullptr, 5), 0);
    EXPECT_EQ(facade.DrawBytes(kScreen, font, {0, 0}, bytes, 0), 0);
}

TEST_F(FacadeOnImage, ARunIsDrawnInTheFontOfTheDrawingState)
{
    FakeTags tags;
    tags.defaultInts = {{5635, 20}, {5636, 700}, {5637, 0}, {5582, 0}};
    tags.defaultTexts = {{5559, "Arial"}};
    TextDrawState state(&tags, &facade, kScreen);
    const std::int32_t width = facade.DrawTextRun(state, {120, 600}, u"Run", 3);
    // If the state had ended up with the fixture's font, the width check below could not tell
    // which of the two was used.
    ASSERT_NE(state.Font(), font);
    // Arial is requested, but the context serves Liberation Sans for it, so the check names the
    // substitute. It depends on the fonts the platform layer provides.
    EXPECT_EQ(dc->ServedFace(state.Font()), "Liberation Sans");
    DrawExtent e;
    facade.TextExtent(e, kScreen, state.Font(), u"Run", 3);
    EXPECT_EQ(width, e.width);
    // Position 120 is pixel 10, and dividing the width by 12 turns logical units into pixels, so
    // the box covers the run's own extent.
    EXPECT_GT(DarkPixels(10, 20, 10 + width / 12, 50), 20);
}

TEST_F(FacadeOnImage, ClippedTextIsMeasuredWholeAndPaintedInsideTheClipOnly)
{
    const std::int32_t full = Width(u"WWWWWW", 6);
    // The clip holds the left half of the text's box, from pixel 10 to 40.
    const DrawRect clip{120, 120, 120 + full / 2, 600};
    DrawExtent e;
    facade.DrawTextClipped(e, kScreen, font, u"WWWWWW", 6, &clip);
    // The extent is that of all six letters, although only about half of them is painted.
    EXPECT_EQ(e.width, full);
    EXPECT_GT(e.height, 0);
    // The clip's left and top of 120 are pixel 10 and its bottom of 600 is pixel 50. The right
    // edge depends on the measured width, so it is converted here.
    const int clipRight = static_cast<int>(lwp::LogicalToPixels(clip.right, 96));
    EXPECT_GT(DarkPixels(10, 10, clipRight, 50), 20);
    EXPECT_EQ(DarkPixels(clipRight, 0, 400, 100), 0);
    EXPECT_EQ(DarkPixels(0, 50, 400, 100), 0);

    // Without a clip rectangle the text is only measured.
    auto blank = lwp::DeviceContext::CreateRaster(400, 100, 96);
    // The record is pointed at a fresh image, and the font is selected again for that context.
    view.record.dc = blank.get();
    const int blankFont = facade.SelectFont(kScreen, "Times New Roman", 0, 400, 12);
    facade.DrawTextClipped(e, kScreen, blankFont, u"WWWWWW", 6, nullptr);
    EXPECT_EQ(e.width, full);
    // The blank image is a local that goes before the fixture does, so the record must not keep
    // pointing at it.
    view.record.dc = dc.get();
    int dark = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x) {
            lwp::Colour c = 0;
            // Here a pixel that is not pure white counts, which is stricter than DarkPixels and
            // would also catch faint glyph edges.
            if (blank->PixelAt(x, y, c) && c != 0xFFFFFF) ++dark;
        }
    EXPECT_EQ(dark, 0);
}

TEST_F(FacadeOnImage, FitTextCountsTheLeadingCharactersThatFit)
{
    const char16_t text[] = u"Lumenwrite";
    const std::int32_t four = Width(text, 4);
    const struct {
        // The limit is inclusive: the exact width of four characters fits 4, one unit less fits 3.
        // Zero and negative widths fit none, and a huge one stops at the text's length of 10.
        std::int32_t width;
        int fit;
    } cases[] = {{four, 4}, {four - 1, 3}, {0, 0}, {-5, 0}, {1000000, 10}};
    for (const auto& c : cases) EXPECT_EQ(facade.FitText(kScreen, font, text, 10, c.width), c.fit) << c.width;
    EXPECT_EQ(facade.FitText(kScreen, font, nullptr, 10, 1000), 0);

    // The text is a writable array because FitTextShrink cuts it in place.
    char16_t source[] = u"Lumenwrite";
    int length = 10;
    // The result, the length and the buffer change together: 10 becomes 4, and a terminator now
    // follows the fourth character.
    EXPECT_EQ(facade.FitTextShrink(kScreen, font, source, length, four), 4);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::u16string(source), u"Lume");
    // A text that fits stays as it is.
    EXPECT_EQ(facade.FitTextShrink(kScreen, font, source, length, 1000000), 4);
    EXPECT_EQ(std::u16string(source), u"Lume");
}

TEST_F(FacadeOnImage, ScrollStepsAreTwentiethsOfThePageWithinThePage)
{
    view.record.defaultOrigin = {0, -2000};  // a page 2000 high: steps of 100
    // The image shows 1200 logical units: a page action moves by 12 steps.
    const struct {
        int type;
        // The amount is the position the action starts from, and the result is held between 0 and
        // 2000: 1950 + 100 gives 2000, 50 - 100 gives 0, and a page down from 500 gives 500 + 1200
        // = 1700. The last row's type 7 gives the position back as it came.
        std::int32_t amount, expected;
    } cases[] = {
        {kScrollLineUp, 500, 400},
        {kScrollLineDown, 500, 600},
        {kScrollLineUp, 50, 0},
        {kScrollLineDown, 1950, 2000},
        {kScrollPageUp, 1500, 300},
        {kScrollPageDown, 500, 1700},
        {kScrollPageDown, 1500, 2000},
        {kScrollToPosition, 777, 777},
        {kScrollToPosition, 2500, 2000},
        {kScrollToPosition, -5, 0},
        {7, 1234, 1234},
    };
    for (const auto& c : cases) EXPECT_EQ(facade.ScrollStep(kScreen, c.type, c.amount), c.expected) << c.type << " from " << c.amount;
}

TEST_F(FacadeOnImage, FrameMetricsInHundredthsOfAMillimetre)
{
    // 16 logical units a point: 1152 an inch, 2540 hundredths of a millimetre.
    const struct {
        std::int16_t zoom;
        bool print;
        // On the screen the zoom is divided out: 1152 units are 2540, and at zoom 200 they are
        // 1270. A negative width keeps its sign, so -576 at zoom 50 gives -1270 * 2 = -2540.
        std::int32_t width, expectedWidth, expectedHeight;
        // Printing ignores the zoom and reports 100, and a zoom of 0 is treated as 100 too.
        std::int16_t expectedZoom;
    } cases[] = {
        {100, false, 1152, 2540, 1270, 100}, {200, false, 1152, 1270, 635, 200}, {50, false, -576, -2540, 2540, 50},
        {200, true, 1152, 2540, 1270, 100},  {0, false, 1152, 2540, 1270, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << (c.print ? " print" : " screen"));
        view.record.zoom = c.zoom;
        view.record.SetOrigin(kScreen, {0, 0}, false);
        // The record carries over from one case to the next, so the device kind is written each
        // time, with 0 to undo a print case.
        view.record.SetDeviceKind(kScreen, c.print ? 0x02 : 0);
        FrameMetricsRecord out;
        facade.FrameMetrics(out, kScreen, {30, -40}, c.width, 576, 9);
        // The position passes through unscaled, and so does the value 9 below.
        EXPECT_EQ(out.position, (DrawPoint{30, -40}));
        EXPECT_EQ(out.width, c.expectedWidth);
        EXPECT_EQ(out.height, c.expectedHeight);
        EXPECT_EQ(out.zoom, c.expectedZoom);
        EXPECT_EQ(out.value, 9);
    }
    // With a resolution of 0 there is nothing to convert by, and the width comes out as 0.
    view.record.resolution = 0;
    FrameMetricsRecord out;
    facade.FrameMetrics(out, kScreen, {}, 1152, 1152, 0);
    EXPECT_EQ(out.width, 0);
}

TEST_F(FacadeOnImage, TheCaretBoxIsOnTheDeviceWhileTheCounterIsAboveZero)
{
    auto* controller = reinterpret_cast<EditController*>(kScreen);
    // A box from pixel (10, 10) to (20, 30).
    facade.SaveCaretBox(kScreen, {120, 120}, {120, 240});
    // The box is 10 by 20 pixels, hence the 200 expected below. The same count over the whole
    // image shows that nothing outside the box was touched.
    const auto boxDark = [&] { return DarkPixels(10, 10, 20, 30); };
    EXPECT_FALSE(facade.CaretHidden(controller));
    EXPECT_EQ(boxDark(), 0);

    facade.RestoreCaret(kScreen);  // 0 -> 1: drawn
    EXPECT_EQ(boxDark(), 200);
    EXPECT_EQ(DarkPixels(0, 0, 400, 100), 200);
    // The answer is true while the counter is above zero, which is while the box is on the image.
    EXPECT_TRUE(facade.CaretHidden(controller));

    facade.HideCaretNested(kScreen);  // 1 -> 0: taken off
    EXPECT_EQ(DarkPixels(0, 0, 400, 100), 0);
    // Hides nest: this second one takes the counter to -1, so one restore brings it only to 0 and
    // a second is needed before the box shows.
    facade.HideCaretNested(kScreen);  // 0 -> -1: nested
    facade.RestoreCaret(kScreen);  // -1 -> 0: still off
    EXPECT_EQ(DarkPixels(0, 0, 400, 100), 0);
    EXPECT_FALSE(facade.CaretHidden(controller));
    facade.RestoreCaret(kScreen);  // 0 -> 1: drawn again
    EXPECT_EQ(boxDark(), 200);

    // The paint sets the counter to 0 (its drawing replaced the box) and
    // restores the box afterwards.
    facade.SetCaretHidden(controller, 0);
    EXPECT_FALSE(facade.CaretHidden(controller));
    facade.RestoreCaret(kScreen);
    // The box is painted by inverting pixels, so painting it twice removes it. The counter was
    // zeroed here without repainting the image, and the restore therefore turned the dark box
    // white again.
    EXPECT_EQ(boxDark(), 0);  // inverted once more over the old image
    // The image is without a box now, so the counter is set to 0 to agree with it.
    facade.SetCaretHidden(controller, 0);

    // A height of 0 takes the rounded scale less one: 15 logical units.
    facade.SaveCaretBox(kScreen, {1200, 120}, {120, 0});
    EXPECT_EQ(view.record.caretBox.bottom - view.record.caretBox.top, 15);
}

TEST(FacadeGlobalMode, SetsTheApplicationsDrawingMode)
{
    FakeView view;
    DrawFacade facade(&view);
    facade.SetGlobalMode(3);  // without an application nothing happens
    BareApp app;
    AppInstalled installed(&app);
    facade.SetGlobalMode(5);
    // The mode is read back through the free function and through the application object, which
    // must agree.
    EXPECT_EQ(GetAppGlobal(), 5);
    EXPECT_EQ(app.AppGlobal(), 5);
}

}  // namespace
