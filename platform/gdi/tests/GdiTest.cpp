/*
 * Checks unit conversion, face substitution and drawing by comparing results with Qt's metrics,
 * reading pixels back or inspecting a written PDF. A shared environment makes the GUI application
 * before the tests run, since fonts and drawing depend on it. Each drawing test makes its own
 * device, so no ink or state carries over. The font tests need the substitute faces installed.
 */
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/FontSubst.h"
#include "platform/gdi/GdiUnits.h"

#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override { lwp::EnsureGuiApplication(); }
};
// Registered during static initialisation, ahead of the test run; googletest takes ownership of
// the object and deletes it.
const auto* const kGui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

constexpr lwp::Colour kWhite = 0xFFFFFF;

// A point outside the image also gives false, so a check for ink must use coordinates within it.
bool IsWhite(const lwp::DeviceContext& dc, int x, int y)
{
    lwp::Colour c = 0;
    return dc.PixelAt(x, y, c) && c == kWhite;
}

// Right and bottom are exclusive. Red alone decides darkness, which is enough for black ink on
// white; points outside the image are not counted.
int DarkPixelsIn(const lwp::DeviceContext& dc, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            lwp::Colour c = 0;
            if (dc.PixelAt(x, y, c) && lwp::RedOf(c) < 128) ++n;
        }
    return n;
}

std::filesystem::path TempDir()
{
    // The process id keeps test runs in parallel from sharing files; calling this again returns
    // the same directory.
    auto dir = std::filesystem::temp_directory_path() / ("lw_gdi_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(GdiUnits, ConversionsMeetAtWholeInchesAndPoints)
{
    EXPECT_EQ(lwp::LogicalToPixels(1152, 96), 96);
    EXPECT_EQ(lwp::PixelsToLogical(96, 96), 1152);
    EXPECT_EQ(lwp::LogicalToPixels(-1152, 300), -300);
    // 6 * 96 / 1152 is exactly 0.5, the case that tells rounding from truncation.
    EXPECT_EQ(lwp::LogicalToPixels(6, 96), 1);  // half a pixel rounds up
    EXPECT_EQ(lwp::PointsToLogical(12), 192);
    EXPECT_EQ(lwp::LogicalToPoints(192), 12);
    // 72.27 TeX points make an inch.
    const std::int64_t inchInSp = std::int64_t{7227} * 65536 / 100;
    // The integer division dropped 0.72 of a scaled point, far too little to change either rounded
    // result.
    EXPECT_EQ(lwp::ScaledPointsToLogical(inchInSp), 1152);
    EXPECT_EQ(lwp::ScaledPointsToPixels(inchInSp, 600), 600);
    EXPECT_EQ(lwp::ScaledPointsToLogical(65536), 16);  // 15.94 rounds to 16
    // A logical unit is about 4111 scaled points, so rounding to one loses at most some 2056; the
    // tolerance is 4096. Here 10,000,000 becomes 2432 units and returns as 9,998,828.
    EXPECT_NEAR(static_cast<double>(lwp::LogicalToScaledPoints(lwp::ScaledPointsToLogical(10'000'000))), 10'000'000.0, 65536.0 / 16);
    // Large values do not overflow on the way.
    EXPECT_EQ(lwp::LogicalToPixels(2'000'000'000, 1152), 2'000'000'000);
}

TEST(FontSubst, EveryInstalledFaceIsServedByFontconfig)
{
    int entries = 0;
    for (const lwp::FaceSubstitute* e = lwp::FaceSubstitutes(); e->requested; ++e, ++entries) {
        // A missing family makes the font system serve another one, whose different name fails
        // this comparison.
        EXPECT_EQ(lwp::ServedFamily(e->installed), e->installed) << "for " << e->requested;
        // Also catches an entry hidden by an earlier one with the same requested name.
        EXPECT_EQ(lwp::ResolveFaceName(e->requested), e->installed);
    }
    // An empty table would otherwise pass without a single check.
    EXPECT_GT(entries, 0);
}

TEST(FontSubst, ResolvesByNameWithoutCase)
{
    struct Case {
        const char* requested;
        const char* expected;
    } cases[] = {
        {"Times New Roman", "Liberation Serif"},
        {"times new roman", "Liberation Serif"},
        {"ARIAL", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},
        {"cmr10", "Latin Modern Roman"},
        {"cmex10", "Latin Modern Math"},
        {"", "Liberation Serif"},
        {"Times New Romanesque", "Times New Romanesque"},
    };
    // The last case begins with a table name but is longer, so it must come back unchanged.
    for (const Case& c : cases) EXPECT_EQ(lwp::ResolveFaceName(c.requested), c.expected) << c.requested;
}

TEST(DeviceContext, RefusesBadSizes)
{
    EXPECT_EQ(lwp::DeviceContext::CreateRaster(0, 10, 96), nullptr);
    EXPECT_EQ(lwp::DeviceContext::CreateRaster(10, -1, 96), nullptr);
    EXPECT_EQ(lwp::DeviceContext::CreateRaster(10, 10, 0), nullptr);
    // A positive size can be refused too: this width is 1,048,576 pixels.
    EXPECT_EQ(lwp::DeviceContext::CreateRaster(1 << 20, 10, 96), nullptr);
    EXPECT_EQ(lwp::DeviceContext::CreatePdf((TempDir() / "x.pdf").string(), 0, 100), nullptr);
    // The temporary file goes beside the target, so a missing directory already fails at creation.
    EXPECT_EQ(lwp::DeviceContext::CreatePdf("/nonexistent-dir/x.pdf", 100, 100), nullptr);
}

TEST(DeviceContext, MeasuresWithTheServedFace)
{
    auto dc = lwp::DeviceContext::CreateRaster(200, 100, 96);
    ASSERT_TRUE(dc);
    const int font = dc->CreateFont({"Times New Roman", 192, 400, false});
    ASSERT_GT(font, 0);
    EXPECT_EQ(dc->CreateFont({"Times New Roman", 192, 400, false}), font);
    EXPECT_NE(dc->CreateFont({"Times New Roman", 192, 700, false}), font);
    EXPECT_EQ(dc->ServedFace(font), "Liberation Serif");

    QFont q("Liberation Serif");
    // At 192 pixels per em one pixel equals one logical unit, so Qt's figures compare directly
    // with the device's, whatever its resolution.
    q.setPixelSize(192);
    const QFontMetricsF fm(q);
    const lwp::TextSize size = dc->MeasureText(font, u"Hello, world");
    EXPECT_EQ(size.width, std::lround(fm.horizontalAdvance("Hello, world")));
    EXPECT_EQ(size.ascent, std::lround(fm.ascent()));
    EXPECT_EQ(size.descent, std::lround(fm.descent()));

    // Ink of x sits on the baseline; y reaches below it.
    const lwp::GlyphInk x = dc->MeasureGlyph(font, u'x');
    const lwp::GlyphInk y = dc->MeasureGlyph(font, u'y');
    EXPECT_GT(x.above, 60);
    // Depth can be slightly positive or negative around the baseline, hence the absolute value.
    EXPECT_LE(std::abs(x.below), 2);
    EXPECT_GT(y.below, 20);

    // A bad handle measures nothing.
    EXPECT_EQ(dc->MeasureText(99, u"abc").width, 0);
    // Handle 0 means no font, while 99 was never given out; both must be harmless to measure with.
    EXPECT_EQ(dc->Metrics(0).ascent, 0);
    EXPECT_FALSE(dc->SelectFont(99));
}

TEST(DeviceContext, MathematicsFormsOfDelimitersAreDrawnAsTheDelimiters)
{
    auto dc = lwp::DeviceContext::CreateRaster(300, 100, 96);
    ASSERT_TRUE(dc);
    const int font = dc->CreateFont({"cmmi10", 96, 400, false});
    ASSERT_GT(font, 0);
    // The private codes of ( ) [ ] { } measure, ink and draw as the
    // delimiters do; the codes around them stay as they are.
    EXPECT_EQ(dc->MeasureText(font, u"\uE0A2x\uE0A3").width, dc->MeasureText(font, u"(x)").width);
    EXPECT_EQ(dc->MeasureText(font, u"\uE0A4\uE0A5\uE0A6\uE0A7").width, dc->MeasureText(font, u"[]{}").width);
    EXPECT_EQ(dc->MeasureGlyph(font, 0xE0A2).above, dc->MeasureGlyph(font, u'(').above);
    // U+E0A1 lies inside the lookup range and maps to itself; U+E0A8 is just past its end.
    EXPECT_EQ(lwp::DrawnCharacter(0xE0A1), 0xE0A1);
    EXPECT_EQ(lwp::DrawnCharacter(0xE0A8), 0xE0A8);
    // The fences' own codes: the first, the angles, the null fence, the last.
    const std::pair<char16_t, char16_t> fences[] = {{0xE080, u'('}, {0xE083, 0x27E8}, {0xE08B, 0x2506}, {0xE093, 0x27E9},
                                                    {0xE096, u')'}, {0xE09C, 0x2194}, {0xE07F, 0xE07F}, {0xE097, 0xE097}};
    for (const auto& [code, drawn] : fences) EXPECT_EQ(lwp::DrawnCharacter(code), drawn) << std::hex << int(code);
    ASSERT_TRUE(dc->SelectFont(font));
    // The width returned by drawing must match the measured one, so both have to substitute the
    // characters alike.
    EXPECT_EQ(dc->DrawText({10, 60}, u"\uE0A2x\uE0A3"), dc->MeasureText(font, u"(x)").width);
}

TEST(DeviceContext, FillsRulesInLogicalUnits)
{
    // 96 dpi: 12 logical units per pixel.
    auto dc = lwp::DeviceContext::CreateRaster(100, 100, 96);
    ASSERT_TRUE(dc);
    dc->FillRect({120, 240, 600, 360}, 0);  // pixels 10..49 x 20..29
    EXPECT_FALSE(IsWhite(*dc, 10, 20));
    EXPECT_FALSE(IsWhite(*dc, 49, 29));
    EXPECT_TRUE(IsWhite(*dc, 9, 25));
    EXPECT_TRUE(IsWhite(*dc, 50, 25));
    EXPECT_TRUE(IsWhite(*dc, 30, 30));

    // With the window origin moved, the same logical rectangle lands elsewhere.
    dc->SetWindowOrigin({120, 0});
    // The origin is subtracted before scaling: (240 - 120) / 12 = 10. The way back adds it: 10 *
    // 12 + 120 = 240.
    EXPECT_EQ(dc->LogicalToDevice({240, 24}).x, 10);
    EXPECT_EQ(dc->DeviceToLogical({10, 2}).x, 240);
    dc->FillRect({120, 600, 240, 720}, lwp::Rgb(255, 0, 0));  // pixels 0..9 x 50..59
    lwp::Colour c = 0;
    ASSERT_TRUE(dc->PixelAt(5, 55, c));
    EXPECT_EQ(c, lwp::Rgb(255, 0, 0));
}

TEST(DeviceContext, RulesThinnerThanAPixelStillShow)
{
    // 96 dpi: a pixel is 12 logical units; these rules are one unit thick
    // and cover no pixel's centre.
    struct Case {
        lwp::LRect rule;
        int x, y0, y1;  // a column and the rows one of which must be inked
    } cases[] = {
        {{120, 241, 600, 242}, 30, 20, 21},  // horizontal
        {{241, 120, 242, 600}, 20, 30, 30},  // vertical: column 20 or 21 at row 30
    };
    for (const Case& c : cases) {
        // A fresh image for each rule, so ink from the horizontal one cannot satisfy the vertical
        // case.
        auto dc = lwp::DeviceContext::CreateRaster(100, 100, 96);
        ASSERT_TRUE(dc);
        dc->FillRect(c.rule, 0);
        bool inked = false;
        // The rule spans about 20.08 to 20.17 in pixels; either neighbouring pixel is accepted, as
        // only its visibility matters.
        for (int x = c.x; x <= c.x + 1; ++x)
            for (int y = c.y0; y <= c.y1; ++y) inked = inked || !IsWhite(*dc, x, y);
        EXPECT_TRUE(inked) << c.rule.left << "," << c.rule.top;
        EXPECT_TRUE(IsWhite(*dc, 60, 60));
    }
}

TEST(DeviceContext, ClipRectangleLimitsDrawing)
{
    auto dc = lwp::DeviceContext::CreateRaster(50, 50, 1152);  // one logical unit per pixel
    ASSERT_TRUE(dc);
    dc->SetClipRect({10, 10, 20, 20});
    dc->FillRect({0, 0, 50, 50}, 0);
    EXPECT_FALSE(IsWhite(*dc, 15, 15));
    EXPECT_TRUE(IsWhite(*dc, 5, 5));
    EXPECT_TRUE(IsWhite(*dc, 25, 15));
    dc->ClearClip();
    // This square lies wholly outside the former clip, so any ink shows that the clip is gone.
    dc->FillRect({30, 30, 40, 40}, 0);
    EXPECT_FALSE(IsWhite(*dc, 35, 35));
}

TEST(DeviceContext, NotXorDrawnTwiceLeavesNoTrace)
{
    auto dc = lwp::DeviceContext::CreateRaster(60, 60, 1152);
    ASSERT_TRUE(dc);
    dc->FillRect({0, 0, 30, 60}, lwp::Rgb(200, 100, 50));
    // Not-xor gives ~(D ^ P), which undoes itself. With red 200 and pen 64 the first pass leaves
    // 119 and the second restores 200; over white the first pass leaves the pen's own 64.
    dc->SetRasterOp(lwp::kRopNotXorPen);
    dc->SetPen({0, lwp::PenStyle::Solid, lwp::Rgb(64, 64, 64)});
    // Without a fill, only the outline takes part in the raster operation.
    dc->SetBrush({true, 0});
    for (int pass = 0; pass < 2; ++pass) {
        dc->Rectangle({10, 10, 50, 50});
        if (pass == 0) { EXPECT_FALSE(IsWhite(*dc, 40, 10)); }
    }
    EXPECT_TRUE(IsWhite(*dc, 40, 10));
    lwp::Colour c = 0;
    // This point is on the left edge over the coloured half; the one above is on the top edge over
    // white.
    ASSERT_TRUE(dc->PixelAt(10, 20, c));
    EXPECT_EQ(c, lwp::Rgb(200, 100, 50));
    // Inverting twice likewise, over both colours.
    dc->InvertRect({20, 2, 40, 8});
    // The white part of the inverted area is 10 by 6 pixels, and all 60 must turn dark.
    EXPECT_EQ(DarkPixelsIn(*dc, 30, 2, 40, 8), 60);
    ASSERT_TRUE(dc->PixelAt(25, 5, c));
    // Each channel becomes 255 minus itself: 200, 100, 50 give 55, 155, 205.
    EXPECT_EQ(c, lwp::Rgb(55, 155, 205));
    dc->InvertRect({20, 2, 40, 8});
    EXPECT_TRUE(IsWhite(*dc, 35, 5));
    ASSERT_TRUE(dc->PixelAt(25, 5, c));
    EXPECT_EQ(c, lwp::Rgb(200, 100, 50));
}

TEST(DeviceContext, TextLandsAboveItsBaseline)
{
    auto dc = lwp::DeviceContext::CreateRaster(200, 60, 96);
    ASSERT_TRUE(dc);
    ASSERT_TRUE(dc->SelectFont(dc->CreateFont({"Arial", 288, 400, false})));  // 24 pt, 32 px
    const std::int32_t width = dc->DrawText({120, 480}, u"HHHH");  // baseline at pixel 40
    EXPECT_GT(width, 0);
    // The returned width is logical, so the text's end is converted to pixels before the image is
    // searched.
    const int right = static_cast<int>(lwp::LogicalToPixels(120 + width, 96));
    EXPECT_GT(DarkPixelsIn(*dc, 10, 20, right, 40), 50);
    EXPECT_EQ(DarkPixelsIn(*dc, 0, 41, 200, 60), 0);  // capitals have no depth
    // Two pixels of slack allow for blended edges at the last letter.
    EXPECT_EQ(DarkPixelsIn(*dc, right + 2, 0, 200, 60), 0);
}

TEST(DeviceContext, PdfIsWrittenThroughATemporaryFile)
{
    const auto path = TempDir() / "page.pdf";
    // A file left from before would defeat the check that nothing exists at the path until Finish.
    std::filesystem::remove(path);
    auto dc = lwp::DeviceContext::CreatePdf(path.string(), 8 * 1152, 11 * 1152);
    ASSERT_TRUE(dc);
    EXPECT_TRUE(dc->IsPdf());
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(dc->SelectFont(dc->CreateFont({"Times New Roman", 192, 400, false})));
    EXPECT_GT(dc->DrawText({1152, 1152}, u"Page one"), 0);
    dc->FillRect({1152, 1300, 4000, 1320}, 0);
    EXPECT_TRUE(dc->NewPage());
    EXPECT_GT(dc->DrawText({1152, 1152}, u"Page two"), 0);
    EXPECT_TRUE(dc->Finish());
    // The first call ended the document, so a second has nothing to finish and reports false.
    EXPECT_FALSE(dc->Finish());
    ASSERT_TRUE(std::filesystem::exists(path));
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Searching backwards from position 0 can match only at the very start, where a PDF has its
    // signature.
    EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
    EXPECT_NE(bytes.find("LiberationSerif"), std::string::npos);
    // One NewPage after the initial page makes two in the page tree.
    EXPECT_NE(bytes.find("/Count 2"), std::string::npos);
    int leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        if (entry.path().filename().string().find(".tmp") != std::string::npos) ++leftovers;
    // The temporary file must have been renamed, not copied and left behind.
    EXPECT_EQ(leftovers, 0);
    std::filesystem::remove_all(path.parent_path());
}

}  // namespace
