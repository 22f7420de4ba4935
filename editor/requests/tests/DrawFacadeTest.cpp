/*
 * Runs the drawing facade against a FakeView and, where something must be measured or painted, a
 * real device context on an image or a PDF page. Each call reaches the view for its
 * DeviceMetricsList record, and the record supplies the scale, the flags, the origins and the
 * device context. A test therefore sets fields of the record or the view, calls the facade, and
 * then reads back pixels, font data or the changed record. Text measurements are compared with
 * what Qt or the device context reports for the same font, not with fixed numbers, so they hold
 * for whichever release of the fonts is installed.
 */
#include "DrawFacade.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRawFont>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "DateStamp.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiUnits.h"
#include "tests/DrawTestDoubles.h"

namespace {

// A made-up key. Some tests cast it to an EditController pointer, so there is no object behind
// that address and it may be compared but not followed.
constexpr DeviceKey kScreen = 0x1000;
// Fixed point with 16 fraction bits. At 72 points an inch this makes 1152 logical units an inch,
// the number behind the raster and page sizes below.
constexpr std::int32_t kScale = 16 << 16;  // 16 logical units per point

// Joins a view and a facade that points at it. The view is declared first, so it outlives the
// facade.
class DrawFacadeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt's font classes need a running GUI application, so this comes before any font is made.
        lwp::EnsureGuiApplication();
        view.record.scale = kScale;
        view.record.resolution = 96 << 16;
        view.ownKey = kScreen;
    }
    // The record keeps a plain pointer. The test owns the context and must keep it alive for as
    // long as the facade draws.
    void Attach(lwp::DeviceContext* dc) { view.record.dc = dc; }

    FakeView view;
    DrawFacade facade{&view};
};

// Counts pixels in a box whose right and bottom limits are excluded. Only the red channel is
// looked at, and points for which PixelAt fails, such as those off the image, are not counted.
int DarkPixels(const lwp::DeviceContext& dc, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            lwp::Colour c = 0;
            if (dc.PixelAt(x, y, c) && lwp::RedOf(c) < 128) ++n;
        }
    return n;
}

// The measured extents of the facade against the face's own metrics at the
// same size: Times New Roman is served by Liberation Serif, 12 pt is 192
// logical units.
void ExpectExtentsOfLiberationSerif(DrawFacade& facade, int font)
{
    QFont q("Liberation Serif");
    q.setPixelSize(192);
    const QFontMetricsF fm(q);
    const QRawFont raw = QRawFont::fromFont(q);
    // A substituted family would make the reference figures meaningless. The assertion leaves only
    // this helper; the calling test runs on with a recorded failure.
    ASSERT_EQ(raw.familyName(), "Liberation Serif");
    DrawExtent e;
    facade.TextExtent(e, kScreen, font, u"Lumen rules", 11);
    EXPECT_EQ(e.width, std::lround(fm.horizontalAdvance("Lumen rules")));
    EXPECT_EQ(e.height, std::lround(raw.ascent()));
    EXPECT_EQ(e.depth, std::lround(raw.descent()));
    // Metrics 19 and 20 are the same ascent and descent that TextExtent reports, so the two ways
    // of asking must agree.
    EXPECT_EQ(facade.FontMetric(kScreen, font, 19), e.height);
    EXPECT_EQ(facade.FontMetric(kScreen, font, 20), e.depth);
    EXPECT_EQ(facade.FontMetric(kScreen, font, 33), std::lround(fm.horizontalAdvance('M')));
}

TEST_F(DrawFacadeTest, DrawsTextAndARuleOnAnImage)
{
    auto dc = lwp::DeviceContext::CreateRaster(400, 100, 96);  // 12 logical units a pixel
    ASSERT_TRUE(dc);
    Attach(dc.get());
    const int font = facade.SelectFont(kScreen, "Times New Roman", 0, 400, 12);
    ASSERT_GT(font, 0);
    EXPECT_EQ(dc->ServedFace(font), "Liberation Serif");
    ExpectExtentsOfLiberationSerif(facade, font);

    // Text on a baseline at pixel 40, a rule 2 px under it from x 10 to 210.
    facade.SetTextColour(kScreen, 0);
    const std::int32_t width = facade.DrawChars(kScreen, font, {120, 480}, u"Lumen rules", 11);
    DrawExtent text;
    facade.TextExtent(text, kScreen, font, u"Lumen rules", 11);
    EXPECT_EQ(width, text.width);
    const int textRight = static_cast<int>(lwp::LogicalToPixels(120 + width, 96));
    // Twelve points at 96 pixels an inch are 16 pixels, hence the band of 16 rows above the
    // baseline.
    EXPECT_GT(DarkPixels(*dc, 10, 40 - 16, textRight, 40), 100);
    // Two pixels are left free for ink or smoothing that spills past the measured width.
    EXPECT_EQ(DarkPixels(*dc, textRight + 2, 0, 400, 100), 0);

    // At 12 units a pixel the rule starts at pixel (10, 45), is 24 / 12 = 2 pixels thick and 2400
    // / 12 = 200 long. It thus covers rows 45 and 46 and columns 10 to 209.
    facade.DrawRule(kScreen, {120, 540}, {0, 24, 2400}, PenRecord{0, 0, 0}, 0, 0);
    EXPECT_EQ(DarkPixels(*dc, 10, 45, 210, 47), 200 * 2);  // the rule's pixels are all painted
    EXPECT_EQ(DarkPixels(*dc, 0, 47, 400, 100), 0);  // nothing below it
    EXPECT_EQ(DarkPixels(*dc, 211, 45, 400, 47), 0);

    // A rule whose flags the record's display flags share is skipped.
    view.record.displayFlags = 0x4;
    // If it were drawn, this rule would cover rows 75 and 76, which is the band counted next.
    facade.DrawRule(kScreen, {120, 900}, {0, 24, 2400}, PenRecord{0, 0, 0}, 0x4, 0);
    EXPECT_EQ(DarkPixels(*dc, 0, 75, 400, 77), 0);
}

TEST_F(DrawFacadeTest, DrawsTextAndARuleOnAPdfPage)
{
    // The process number in the name keeps test runs that happen at the same time out of each
    // other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("lw_facade_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "page.pdf";
    // The page size is given in logical units, so this is 8 by 4 inches.
    auto dc = lwp::DeviceContext::CreatePdf(path.string(), 8 * 1152, 4 * 1152);
    ASSERT_TRUE(dc);
    Attach(dc.get());
    const int font = facade.SelectFont(kScreen, "Times New Roman", 0, 400, 12);
    ASSERT_GT(font, 0);
    ExpectExtentsOfLiberationSerif(facade, font);
    EXPECT_GT(facade.DrawChars(kScreen, font, {1152, 1152}, u"Lumen rules", 11), 0);
    facade.DrawRule(kScreen, {1152, 1200}, {0, 16, 4000}, PenRecord{0, 0, 0}, 0, 0);
    // The document has to be finished before the file is read back, since the checks below work on
    // the bytes on disk.
    ASSERT_TRUE(dc->Finish());
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A backward search that may only start at position 0 is a test for the beginning of the text.
    EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
    // The font name is looked for as plain bytes, so the check relies on the PDF writer leaving
    // the font's description uncompressed.
    EXPECT_NE(bytes.find("LiberationSerif"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST_F(DrawFacadeTest, FontMetricsByIdFollowTheReferenceCharacters)
{
    auto dc = lwp::DeviceContext::CreateRaster(10, 10, 96);
    ASSERT_TRUE(dc);
    Attach(dc.get());
    const int font = facade.SelectFont(kScreen, "Arial", 0, 400, 10);
    const lwp::FontMetrics m = dc->Metrics(font);
    const std::int32_t space = dc->MeasureGlyph(font, u' ').advance;
    const std::int32_t i = dc->MeasureGlyph(font, u'i').advance;
    const std::int32_t m_ = dc->MeasureGlyph(font, u'm').advance;
    // The expected values repeat the facade's integer arithmetic, where the order of operations
    // counts: a space of 7 units gives 7 / 2 = 3 for id 30 and 7 * 3 / 2 = 10 for id 32. Ids 45
    // and -1 have no metric and give 0.
    const struct {
        int id;
        std::int32_t expected;
    } cases[] = {
        {22, (m.ascent + m.descent) / 2},
        {23, (m.ascent + m.descent) / 16},
        {26, space},
        {30, space / 2},
        {32, space * 3 / 2},
        {29, dc->MeasureGlyph(font, u'.').advance},
        {34, i / 4},
        {35, i / 2},
        {24, m_},
        {36, m_},
        {40, m_},
        {37, dc->MeasureGlyph(font, u'x').above},
        {41, dc->MeasureGlyph(font, u'y').below},
        {45, 0},
        {-1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(facade.FontMetric(kScreen, font, c.id), c.expected) << "id " << c.id;
    // The overhang, not the leading: the ink of an italic f reaches past
    // its advance, and the metric takes at least that.
    const int italic = facade.SelectFont(kScreen, "DejaVu Serif", 1, 400, 40);
    const lwp::GlyphInk f = dc->MeasureGlyph(italic, u'f');
    // Makes sure that this f really overhangs; otherwise the comparison below would hold even for
    // a metric of 0.
    ASSERT_GT(f.right, f.advance);
    EXPECT_GE(facade.FontMetric(kScreen, italic, 21), f.right - f.advance);

    // Mathematics parameters are fractions of ascent + descent.
    view.mathParameter = 0x8000;
    // The parameter is fixed point with 16 fraction bits, so 0x8000 is one half.
    EXPECT_EQ(facade.FontMetric(kScreen, font, 13), MulDivRound(m.ascent + m.descent, 1, 2));
    // Twice the metric after rounding, so the result is even although ascent + descent may be odd.
    EXPECT_EQ(facade.DoubleMetric13(kScreen, font), 2 * facade.FontMetric(kScreen, font, 13));
    // The axis sits between the baseline and the x-height.
    const std::int32_t axis = facade.FontMetric(kScreen, font, 12);
    EXPECT_GT(axis, 0);
    EXPECT_LT(axis, facade.FontMetric(kScreen, font, 44));
    // A handle the device never made measures nothing.
    EXPECT_EQ(facade.FontMetric(kScreen, 99, 19), 0);
}

TEST_F(DrawFacadeTest, SelectFontKeepsWhatItIsNotGiven)
{
    auto dc = lwp::DeviceContext::CreateRaster(10, 10, 96);
    ASSERT_TRUE(dc);
    Attach(dc.get());
    facade.SelectFont(kScreen, "Courier New", 1, 700, 10);
    // An empty face and -1 for italic and weight mean "keep the current one". The size is always
    // given: 20 points at 16 units each make the height of 320.
    const int font = facade.SelectFont(kScreen, "", -1, -1, 20);
    const lwp::FontSpec spec = dc->SpecOf(font);
    EXPECT_EQ(spec.face, "Courier New");
    EXPECT_TRUE(spec.italic);
    EXPECT_EQ(spec.weight, 700);
    EXPECT_EQ(spec.height, 320);
    // The record follows the latest selection, so it holds the second handle and not the first.
    EXPECT_EQ(view.record.metrics.currentFont, font);
}

TEST_F(DrawFacadeTest, ScaleArithmetic)
{
    view.record.scale = 0x8000;  // below one
    // The scale is 0.5 here and 2.5 below. They give 1 and 3, so halves go up and not to the
    // nearest even number.
    EXPECT_EQ(facade.ScaleRounded(kScreen), 1);
    view.record.scale = 0x2'8000;
    EXPECT_EQ(facade.ScaleRounded(kScreen), 3);
    view.record.scale = kScale;
    // The record's 96 is converted with 72 points an inch and 16 units a point, which gives 432.
    EXPECT_EQ(facade.Resolution(kScreen), 96 * 72 / 16);
    EXPECT_EQ(facade.ScaleToDevice(kScreen, 3), 48);
    EXPECT_EQ(facade.DeviceToPoints(kScreen, 0x10000), 16);
    // Both conversions end in whole numbers, so a value may come back one off. The list includes
    // 0, a negative value and values that need more than 16 bits.
    for (std::int32_t v : {0, 1, 100, -250, 65536, 100000}) {
        const std::int32_t back = facade.DeviceToPoints(kScreen, facade.PointsToDevice(kScreen, v));
        EXPECT_LE(std::abs(back - v), 1) << v;
    }
}

TEST_F(DrawFacadeTest, OriginsComeFromTheRecord)
{
    // There is no entry for kScreen yet, so the default origin answers. The left edge is 40 - 15 =
    // 25, and the y of -900 is reported without its sign.
    view.record.defaultOrigin = {40, -900};
    view.record.leftMargin = 15;
    EXPECT_EQ(facade.OriginX(kScreen), 40);
    EXPECT_EQ(facade.OriginYMagnitude(kScreen), 900);
    EXPECT_EQ(facade.LeftEdge(kScreen), 25);
    EXPECT_EQ(facade.NegatedMargin(kScreen), -15);
    // From here on the entry answers. Its page origin is derived as {0, -300} until SetPageOrigin
    // stores a point of its own and sets the flag.
    facade.SetOrigin(kScreen, {10, 300});
    DrawPoint page;
    facade.PageOrigin(page, kScreen);
    EXPECT_EQ(page, (DrawPoint{0, -300}));
    facade.SetPageOrigin(kScreen, {1, 2});
    facade.PageOrigin(page, kScreen);
    EXPECT_EQ(page, (DrawPoint{1, 2}));
    EXPECT_EQ(view.record.FindDevice(kScreen)->flags, DeviceEntry::kPagePointSet);
}

TEST_F(DrawFacadeTest, ACharacterTheFontLacksIsDrawnInTheFaceTheTablesGiveIt)
{
    auto dc = lwp::DeviceContext::CreateRaster(400, 100, 96);
    ASSERT_TRUE(dc);
    Attach(dc.get());
    // Bold italic on purpose: with a plain font the style comparisons below could pass although
    // nothing was carried over to the table face.
    const int font = facade.SelectFont(kScreen, "Times New Roman", 1, 700, 12);
    ASSERT_GT(font, 0);
    constexpr char16_t kCircledPlus = 0x2A01;  // n-ary circled plus: no text face has it
    // The rest of the test means something only if the served font lacks this character and has
    // the x.
    ASSERT_FALSE(dc->HoldsCharacter(font, kCircledPlus));
    ASSERT_TRUE(dc->HoldsCharacter(font, u'x'));

    // Without a face from the tables the font stays (the font system borrows).
    EXPECT_EQ(facade.FontHolding(kScreen, font, kCircledPlus), font);

    view.tableFace = "Latin Modern Math";
    // Earlier answers are kept in this map. It is emptied so that the answer from before the
    // tables had a face is not used again.
    view.record.metrics.font->glyphFonts.clear();
    const int table = facade.FontHolding(kScreen, font, kCircledPlus);
    ASSERT_NE(table, font);
    EXPECT_EQ(dc->ServedFace(table), "Latin Modern Math");
    const lwp::FontSpec asked = dc->SpecOf(font), given = dc->SpecOf(table);
    EXPECT_EQ(given.height, asked.height);
    EXPECT_EQ(given.weight, asked.weight);
    EXPECT_EQ(given.italic, asked.italic);
    // A character of the font's own stays with it; one that the table face
    // lacks too stays with the font.
    EXPECT_EQ(facade.FontHolding(kScreen, font, u'x'), font);
    EXPECT_EQ(facade.FontHolding(kScreen, font, 0xE0FF), font);
    // A character beyond the first plane is asked about whole; a half
    // alone stays with the font.
    const int doubleStruckA = facade.FontHolding(kScreen, font, U'\U0001D538');
    EXPECT_EQ(dc->ServedFace(doubleStruckA), "Latin Modern Math");
    EXPECT_EQ(facade.FontHolding(kScreen, font, 0xD835), font);
    // The choice is kept: the tables are not asked again for it.
    const int asked0 = view.tableFaceAsked;
    EXPECT_EQ(facade.FontHolding(kScreen, font, kCircledPlus), table);
    EXPECT_EQ(view.tableFaceAsked, asked0);
}

TEST(DrawFacadeMarks, MarkClasses)
{
    // Many codes sit on either side of a change of class: 0x031A gives 0 and 0x031C gives 2,
    // 0x032B gives 1 and 0x032C gives 2, 0x0333 gives 2 and 0x0334 gives 4.
    const struct {
        char16_t code;
        int expected;
    } cases[] = {
        {0x0300, 1}, {0x0315, 1}, {0x20E1, 1}, {0xE0CA, 1}, {0x0316, 2}, {0x031A, 0}, {0x031C, 2}, {0x0338, 4},
        {0x20D2, 4}, {0x20DD, 5}, {0x20E0, 5}, {0x0041, 0}, {0x0342, 0}, {0x031B, 0}, {0x032A, 1}, {0x032B, 1},
        {0x032C, 2}, {0x0331, 2}, {0x0332, 2}, {0x0333, 2}, {0x0334, 4}, {0x0339, 2},
    };
    // The cast makes a failure print the code as a hexadecimal number; a char16_t is not streamed
    // as one.
    for (const auto& c : cases) EXPECT_EQ(DrawFacade::MarkClass(c.code), c.expected) << std::hex << static_cast<int>(c.code);
}

TEST(DrawFacadeMarks, LettersOfMathematicsTakeTheSelectorsFont)
{
    // Latin letters and Greek lower case take the selector's font; digits,
    // signs, Greek capitals and private-use symbols keep the run's.
    const struct {
        char16_t code;
        int needs;
        int selected;
    } cases[] = {
        {u'f', 128, 2}, {u'Z', 128, 2}, {0x00E9, 128, 2}, {0x03B1, 128, 2}, {0x03F4, 128, 2}, {0x0416, 128, 2}, {u'1', 0, 0},
        {u'(', 0, 0},   {u',', 0, 0},   {0x0393, 0, 0},   {0x2212, 0, 0},   {0x03F5, 0, 0},   {0xE080, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DrawFacade::NeedsTextFont(c.code), c.needs) << std::hex << static_cast<int>(c.code);
        // For a character that needs a text font, selector -2 comes back as 2, while 0x8000
        // further down comes back unchanged. The other characters give 0 with either.
        EXPECT_EQ(DrawFacade::FontSelectorFor(-2, c.code), c.selected) << std::hex << static_cast<int>(c.code);
    }
    // Digits are letters of no font of their own, whatever the selector.
    EXPECT_EQ(DrawFacade::FontSelectorFor(0x8000, u'7'), 0);
    EXPECT_EQ(DrawFacade::FontSelectorFor(0x8000, u'x'), 0x8000);
}

TEST_F(DrawFacadeTest, PointerShapes)
{
    EditController* controller = reinterpret_cast<EditController*>(kScreen);
    // The return value is the shape that was set before. A new record starts with shape 1.
    EXPECT_EQ(facade.SetPointerShape(controller, 2), 1);
    EXPECT_EQ(view.cursor, kCursorBeam);
    // Reset to a value that no expected cursor has, so any call of SetCursor by the next line
    // would show.
    view.cursor = -1;
    EXPECT_EQ(facade.SetPointerShape(controller, 15), 2);  // no change
    EXPECT_EQ(view.cursor, -1);
    EXPECT_EQ(view.record.pointerShape, 2);
    EXPECT_EQ(facade.SetPointerShape(controller, 13), 2);
    EXPECT_EQ(view.cursorResource, 10502);
    // Shape 14 depends on this setting: 2 selects the resource 10508, and 7 ends at the plain
    // arrow.
    view.settings[{693, 701}] = 2;
    facade.SetPointerShape(controller, 14);
    EXPECT_EQ(view.cursorResource, 10508);
    view.settings[{693, 701}] = 7;
    facade.SetPointerShape(controller, 14);
    EXPECT_EQ(view.cursor, kCursorArrow);
}

TEST_F(DrawFacadeTest, RectanglesInNotXorVanishWhenDrawnTwice)
{
    auto dc = lwp::DeviceContext::CreateRaster(60, 60, 1152);  // one unit a pixel
    ASSERT_TRUE(dc);
    Attach(dc.get());
    const DrawPoint corners[] = {{10, 10}, {30, 30}};
    const PenRecord pen{1, 0, 0x404040};
    // Not-xor gives NOT (source XOR target). Over white, 0xFF0000 gives itself, and its red of 0
    // counts as dark. The second pass meets its own colour and gives 0xFFFFFF again, so the same
    // call both draws and removes.
    facade.DrawRects(kScreen, corners, &pen, 0x40000000 | 0xFF0000, 10);
    // The filled square covers 19 by 19 = 361 pixels, from 10 to 28 each way; the bound of 300
    // leaves some room.
    EXPECT_GT(DarkPixels(*dc, 10, 10, 29, 29), 300);
    // The right and bottom edges are pulled in by a pixel.
    EXPECT_EQ(DarkPixels(*dc, 29, 0, 60, 60), 0);
    EXPECT_EQ(DarkPixels(*dc, 0, 29, 60, 60), 0);
    facade.DrawRects(kScreen, corners, &pen, 0x40000000 | 0xFF0000, 10);
    EXPECT_EQ(DarkPixels(*dc, 0, 0, 60, 60), 0);
    lwp::Colour c = 0;
    ASSERT_TRUE(dc->PixelAt(20, 20, c));
    EXPECT_EQ(c, 0xFFFFFFu);
}

TEST_F(DrawFacadeTest, LinesConnectedOrInPairs)
{
    auto dc = lwp::DeviceContext::CreateRaster(60, 60, 1152);
    ASSERT_TRUE(dc);
    Attach(dc.get());
    // Three sides of a square in drawing order. With an open path there is no line from the last
    // point back to the first.
    const DrawPoint points[] = {{5, 5}, {50, 5}, {50, 50}, {5, 50}};
    facade.DrawLines(kScreen, points, nullptr, 0, true);  // three sides
    // The counted band is 35 pixels long, so more than 30 dark ones means the line runs through
    // without a large gap.
    EXPECT_GT(DarkPixels(*dc, 10, 4, 45, 7), 30);
    EXPECT_GT(DarkPixels(*dc, 10, 48, 45, 52), 30);
    EXPECT_EQ(DarkPixels(*dc, 3, 10, 8, 45), 0);  // the left side stays open

    // A fresh image for each mode, because lines left from the call before would hide a missing or
    // an extra segment.
    auto dc2 = lwp::DeviceContext::CreateRaster(60, 60, 1152);
    Attach(dc2.get());
    facade.DrawLines(kScreen, points, nullptr, 0, false);  // segments 0-1 and 2-3
    EXPECT_GT(DarkPixels(*dc2, 10, 4, 45, 7), 30);
    EXPECT_GT(DarkPixels(*dc2, 10, 48, 45, 52), 30);
    EXPECT_EQ(DarkPixels(*dc2, 48, 10, 52, 45), 0);

    // An odd last point has no partner and draws nothing.
    auto dc3 = lwp::DeviceContext::CreateRaster(60, 60, 1152);
    Attach(dc3.get());
    facade.DrawLines(kScreen, std::span(points, 3), nullptr, 0, false);
    EXPECT_GT(DarkPixels(*dc3, 10, 4, 45, 7), 30);
    EXPECT_EQ(DarkPixels(*dc3, 0, 10, 60, 60), 0);
}

TEST_F(DrawFacadeTest, ColoursFollowTheRecordFlags)
{
    auto dc = lwp::DeviceContext::CreateRaster(10, 10, 96);
    ASSERT_TRUE(dc);
    Attach(dc.get());
    facade.SetTextColour(kScreen, 0x0000FF);
    EXPECT_EQ(dc->TextColour(), 0x0000FFu);
    view.record.displayFlags = 0x80;  // monochrome
    facade.SetTextColour(kScreen, 0x0000FF);
    EXPECT_EQ(dc->TextColour(), 0u);
    ASSERT_TRUE(view.record.textColourHolder);
    // The holder keeps the colour that was applied, black, and not the one that was asked for.
    EXPECT_EQ(*view.record.textColourHolder, 0);
    facade.SetBackColour(kScreen, 0x00FF00);
    // Monochrome changes the text colour only; the background is still set as given.
    EXPECT_EQ(dc->BackColour(), 0x00FF00u);
    view.record.displayFlags = 0x200;  // no background
    facade.SetBackColour(kScreen, 0x0000FF);
    // The call is dropped, so the green from before remains.
    EXPECT_EQ(dc->BackColour(), 0x00FF00u);
}

TEST_F(DrawFacadeTest, ViewStateTests)
{
    std::uint32_t flags = 0x104;
    // With false the flags are stored and the view is redrawn; with true they are read back into
    // the argument and no redraw follows.
    facade.DeviceFlags(kScreen, false, flags);
    EXPECT_EQ(view.redraws, 1);
    flags = 0;
    facade.DeviceFlags(kScreen, true, flags);
    EXPECT_EQ(flags, 0x104u);
    // 0x104 contains the bit 0x4, so the answer is false; 0x2 is not among its bits.
    EXPECT_FALSE(facade.HasNoFlag(kScreen, 0x4));
    EXPECT_TRUE(facade.HasNoFlag(kScreen, 0x2));

    EXPECT_TRUE(facade.MayActNow());
    view.frameOptions = 4;
    EXPECT_FALSE(facade.MayActNow());

    // Busy documents block drawing on the screen, not on print devices.
    EditController* controller = reinterpret_cast<EditController*>(kScreen);
    view.busy = true;
    EXPECT_FALSE(facade.ControllerDrawTest(controller));
    // A kind can be stored only on an existing entry, so the origin has to be set first.
    view.record.SetOrigin(kScreen, {}, false);
    view.record.SetDeviceKind(kScreen, 0x2);
    EXPECT_TRUE(facade.IsPrintDevice(kScreen));
    // Kind 0x2 makes a print device but does not count as a printing kind; the two questions look
    // at different bits.
    EXPECT_FALSE(facade.PrintingDeviceKind(kScreen));
    EXPECT_TRUE(facade.ControllerDrawTest(controller));
    // The controller's own test blocks drawing even on a print device.
    view.controllerTest = true;
    EXPECT_FALSE(facade.ControllerDrawTest(controller));

    facade.Invalidate(kScreen + 1);  // not the view's own controller
    EXPECT_EQ(view.redraws, 1);
    facade.Invalidate(kScreen);
    EXPECT_EQ(view.redraws, 2);
}

TEST_F(DrawFacadeTest, WithoutARecordOrDeviceNothingHappens)
{
    view.hasRecord = false;
    // Starts with other values than 0, so the width of 0 below shows that the extent is cleared
    // even when nothing can be measured.
    DrawExtent e{1, 2, 3};
    facade.TextExtent(e, kScreen, 1, u"abc", 3);
    EXPECT_EQ(e.width, 0);
    EXPECT_EQ(facade.SelectFont(kScreen, "Arial", 0, 400, 12), 0);
    EXPECT_EQ(facade.FontMetric(kScreen, 1, 19), 0);
    EXPECT_EQ(facade.DrawChars(kScreen, 1, {}, u"abc", 3), 0);
    EXPECT_EQ(facade.SetPointerShape(nullptr, 2), 0);
    // The second stage of the same rule: the record is found, but its device context pointer is
    // null.
    view.hasRecord = true;  // a record without a device context
    EXPECT_EQ(facade.SelectFont(kScreen, "Arial", 0, 400, 12), 0);
    // These two calls have no result to compare. They pass by returning without touching the
    // missing context.
    facade.DrawRects(kScreen, {}, nullptr, 0, 0);
    facade.FillRange(kScreen, {0, 0}, {10, 10});
    DrawRect r{1, 1, 1, 1};
    facade.ViewRect(r, kScreen);
    EXPECT_EQ(r.right, 0);
}

}  // namespace
