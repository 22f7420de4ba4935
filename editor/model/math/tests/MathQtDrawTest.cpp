// Drawing formulas once through Qt with a mathematics font onto an
// offscreen image: the layout's positions turned into ink. The image is
// written to "math-output/formulas.png" in the test's working folder so
// that it can be looked at.
#include <gtest/gtest.h>

#include "FixedMetricsDevice.h"
#include "LineLayout.h"
#include "MathTestNames.h"
#include "platform/gdi/DeviceContext.h"

// Qt last: its keyword macros (slots ...) must not reach our headers.
#include <QDir>
#include <QImage>

using namespace math_test;

namespace {

// A facade over a raster device with one mathematics font; logical units
// throughout (16 per point).
class QtMathFacade : public FixedMetricsFacade {
public:
    // Writes the font's measurements over the base class's own, with charWidth held at 1 or more
    // and xHeight simply half the height passed in. The device context is kept by reference, so it
    // must outlive the facade.
    QtMathFacade(lwp::DeviceContext& dc, const char* face, std::int32_t height) : dc_(dc)
    {
        lwp::FontSpec spec;
        spec.face = face;
        spec.height = height;
        font_ = dc_.CreateFont(spec);
        dc_.SelectFont(font_);
        const lwp::FontMetrics m = dc_.Metrics(font_);
        ascent = m.ascent;
        descent = m.descent;
        charWidth = std::max(1, m.averageWidth);
        blankWidth = dc_.MeasureText(font_, u" ").width;
        xHeight = height / 2;
        em_ = height;
    }
    std::string Served() const { return dc_.ServedFace(font_); }

    // Ignores the key and font and works from the construction height or the measured blank. At
    // the test's 448 units the axis is 112, the rule 17, the script shifts 56 and an unlisted id
    // gives 44. The floor of 1 keeps a rule visible when the height is under 25.
    std::int32_t FontMetric(DeviceKey, int, int id) override
    {
        switch (id) {
        case 12: return em_ / 4;  // the axis
        case 13: return std::max(1, em_ / 25);  // rule thickness
        case 14:
        case 15: return em_ / 8;  // script shifts
        case 16:
        case 17: return em_ / 6;  // limit clearances
        case 18: return em_ / 20;
        case 28: return blankWidth;
        case 31: return blankWidth;
        case 32: return blankWidth + blankWidth / 2;
        case 44: return xHeight;
        default: return em_ / 10;
        }
    }
    int CharExtent(DeviceKey, int, char16_t code, DrawExtent& out) override
    {
        const lwp::GlyphInk ink = dc_.MeasureGlyph(font_, code);
        // A single character is sized by its ink, floored at 0, but its width is the advance, so
        // drawing steps on by the font's own spacing.
        out = {std::max(ink.above, 0), std::max(ink.below, 0), ink.advance};
        return ink.advance;
    }
    void TextExtent(DrawExtent& out, DeviceKey, int, const char16_t* text, int length) override
    {
        // A negative length would become a huge unsigned count in the string view, so it is
        // clamped to an empty run.
        const lwp::TextSize size = dc_.MeasureText(font_, std::u16string_view(text, std::max(length, 0)));
        out = {size.ascent, size.descent, size.width};
    }
    std::int32_t DrawChars(DeviceKey key, int font, DrawPoint point, const char16_t* text, int length) override
    {
        // The base class runs first and its result is dropped; the caller gets the value from the
        // real drawing.
        FixedMetricsFacade::DrawChars(key, font, point, text, length);
        return dc_.DrawText({point.x, point.y}, std::u16string_view(text, std::max(length, 0)));
    }
    std::int32_t DrawCharAt(DeviceKey key, int font, DrawPoint point, char16_t code) override
    {
        FixedMetricsFacade::DrawCharAt(key, font, point, code);
        return dc_.DrawText({point.x, point.y}, std::u16string_view(&code, 1));
    }
    std::int32_t DrawTextRun(TextDrawState& state, DrawPoint point, const char16_t* text, int length) override
    {
        FixedMetricsFacade::DrawTextRun(state, point, text, length);
        return dc_.DrawText({point.x, point.y}, std::u16string_view(text, std::max(length, 0)));
    }
    void DrawTextAt(DeviceKey key, int font, DrawPoint point, const char16_t* text, int length, const DrawExtent* extent) override
    {
        FixedMetricsFacade::DrawTextAt(key, font, point, text, length, extent);
        dc_.DrawText({point.x, point.y}, std::u16string_view(text, std::max(length, 0)));
    }
    void DrawRule(DeviceKey key, DrawPoint point, const DrawExtent& extent, const PenRecord& pen, std::uint32_t colour, int mode) override
    {
        FixedMetricsFacade::DrawRule(key, point, extent, pen, colour, mode);
        // Height goes up from the point and depth down, as y grows downwards: point (100, 50) with
        // height 12, depth 6 and width 44 fills 100, 38 to 144, 56. Pen, colour and mode reach
        // only the base class.
        dc_.Rectangle({point.x, point.y - extent.height, point.x + extent.width, point.y + extent.depth});
    }

private:
    lwp::DeviceContext& dc_;
    int font_ = 0;
    std::int32_t em_ = 0;
};

TEST(MathQtDraw, FormulasDrawnWithAMathematicsFont)
{
    lwp::EnsureGuiApplication();
    MathNamesScope names;
    // At 96 dots per inch a pixel is 12 logical units, so the image spans 10800 by 3120 units and
    // the baseline at 1600 falls near pixel row 133.
    std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreateRaster(900, 260, 96);
    ASSERT_NE(dc, nullptr);
    QtMathFacade facade(*dc, "Latin Modern Math", 16 * 28);
    FixedTagProperties tags;
    TextDrawState state(&tags, &facade, 1);

    const char* const formulas[] = {"$\\sum_{i=1}^{n}x_{i}^{2}$", "$\\int_{0}^{1}f$", "\\fbox{ab}", "$\\^{ab}$"};
    std::int32_t x = 200;
    const std::int32_t baseline = 1600;
    std::vector<std::unique_ptr<ListNode>> paras;
    for (const char* text : formulas) {
        SCOPED_TRACE(text);
        paras.push_back(ReadPara(text));
        Element* para = paras.back().get();
        // The framed text is not a formula, so its paragraph holds the items itself and they are
        // placed in style 1.
        Element* holder = para->ChildAt(1)->Kind() == kKindMath ? para->ChildAt(1) : para;
        // Each item placed after the one before, as a line does; a script
        // gets the item before it as its base.
        ExtentRecord before;
        for (int i = 1; i <= holder->ChildCount(); ++i) {
            Element* item = holder->ChildAt(i);
            LineState line;
            line.Init();
            // A copy, because PlaceOnLine writes its result into the record it is given.
            ExtentRecord own = before;
            const std::uint16_t style = holder == para ? 1 : 0x0102;
            item->PlaceOnLine(1, &state, style, &own, &line, nullptr);
            Extent extent;
            item->GetExtent(extent, 1);
            before.extent = extent;
            before.code = 0;
            DrawPoint pen{x, baseline};
            std::int32_t skip = 0, room = 0;
            item->Draw(&state, pen, nullptr, skip, room);
            EXPECT_GT(pen.x, x);
            // Draw moves the pen past the item, and the next one starts there.
            x = pen.x;
        }
        x += 600;
    }
    // Ink landed on the image.
    int inked = 0;
    // Every second pixel both ways is enough to find ink, a quarter of the image.
    for (int py = 0; py < dc->HeightPixels(); py += 2) {
        for (int px = 0; px < dc->WidthPixels(); px += 2) {
            lwp::Colour c{};
            if (dc->PixelAt(px, py, c) && c != 0xFFFFFF) ++inked;
        }
    }
    EXPECT_GT(inked, 50);

    QImage image(dc->WidthPixels(), dc->HeightPixels(), QImage::Format_RGB32);
    for (int py = 0; py < dc->HeightPixels(); ++py) {
        for (int px = 0; px < dc->WidthPixels(); ++px) {
            lwp::Colour c{};
            dc->PixelAt(px, py, c);
            const std::uint32_t v = static_cast<std::uint32_t>(c);
            // The colour keeps red in its low byte, so 0x0000FF is red; qRgb puts the channels in
            // Qt's order.
            image.setPixel(px, py, qRgb(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF));
        }
    }
    // Saving does not create folders, so this must come first.
    QDir().mkpath("math-output");
    EXPECT_TRUE(image.save("math-output/formulas.png"));
    // Goes into the test report only; no expectation depends on the face.
    RecordProperty("served_face", facade.Served());
}

}  // namespace
