// Stretchy glyphs: the sizes they take from their base glyphs and stroke
// unit, the shapes' point forms at their thresholds, and the ink they leave
// inside their box on an image.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "StretchyGlyphs.h"

namespace {

using Box = StretchyGlyphs::Box;

// A host with base glyphs of fixed sizes.
class FixedGlyphs : public StretchyGlyphHost {
public:
    explicit FixedGlyphs(std::int32_t t) : t_(t) {}
    std::int32_t StrokeUnit() override { return t_; }
    Box MeasureBase(char16_t code) override
    {
        const auto it = bases.find(code);
        return it == bases.end() ? Box{} : it->second;
    }
    void DrawBase(char16_t code, lwp::LPoint baseline) override { drawn.push_back({code, baseline}); }

    std::map<char16_t, Box> bases;
    struct Drawn {
        char16_t code;
        lwp::LPoint at;
    };
    std::vector<Drawn> drawn;

private:
    std::int32_t t_;
};

TEST(StretchyGlyphs, MeasuredBoxesFollowTheirBaseGlyphAndStrokeUnit)
{
    FixedGlyphs host(1);
    host.bases[0xE0A2] = {60, 20, 8};  // parenthesis
    host.bases[0xE0A4] = {60, 20, 6};  // bracket
    host.bases[0xE0A6] = {60, 20, 10};  // brace
    host.bases[0x2329] = {60, 20, 7};
    host.bases[u'/'] = {60, 20, 5};
    host.bases[0x222B] = {70, 31, 20};
    host.bases[0x22EF] = {10, 0, 30};
    host.bases[0x221A] = {80, 20, 12};
    host.bases[0xE0AF] = {40, 0, 9};
    struct Case {
        char16_t code;
        Box in;
        Box out;
    };
    const Case cases[] = {
        // n = 20; 8, then 20, then at most 16, plus 4t.
        {0xE080, {50, 50, 0}, {50, 50, 20}},  {0xE096, {10, 10, 0}, {10, 10, 12}},  // n = 4: the base width
        {0xE081, {50, 50, 0}, {50, 50, 16}},  // n = 21, capped at 12
        {0xE082, {30, 30, 0}, {30, 30, 17}},  // n = 13
        {0xE083, {50, 50, 0}, {50, 50, 23}},  // n = 20 (under 3w = 21), plus 3t
        {0xE088, {50, 50, 0}, {50, 50, 17}},  // 2*100+2 / 5 = 40, capped at 15, plus 2t
        {0xE086, {50, 50, 3}, {50, 50, 7}},  // bars: plus 4t
        {0xE099, {50, 50, 40}, {1, 0, 40}},   {0xE09F, {30, 10, 40}, {80, 0, 40}},
        {0xE09A, {30, 10, 40}, {30, 10, 40}},  // horizontal arrows keep their box
        {0x222C, {0, 0, 0}, {51, 51, 38}},  // 20 + 18
        {0x222D, {0, 0, 0}, {51, 51, 56}},    {0xE070, {0, 0, 0}, {51, 51, 74}},
        {0xE071, {0, 0, 0}, {51, 51, 68}},  // 20 + 18 + 30
        {0xE0A1, {40, 40, 0}, {50, 50, 12}},  // the sign covers: centred
        {0xE0A1, {90, 40, 0}, {90, 40, 12}},  // it does not: the span stays
        {0xE0B0, {30, 10, 0}, {30, 10, 9}},   {0xE097, {30, 10, 5}, {30, 10, 5}},  // not stretchy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << static_cast<int>(c.code) << " " << std::dec << c.in.height);
        Box box = c.in;
        StretchyGlyphs::Measure(host, c.code, box);
        EXPECT_EQ(box.height, c.out.height);
        EXPECT_EQ(box.depth, c.out.depth);
        EXPECT_EQ(box.width, c.out.width);
    }
}

TEST(StretchyGlyphs, GridPointsRoundToTheNearestAndInsetsMoveEveryEdgeInward)
{
    const GlyphRect box = StretchyGlyphs::InsetBox({0, 100, 200, 0}, 4, 6, 10, 20);
    EXPECT_EQ(box.left, 4);
    EXPECT_EQ(box.right, 94);
    EXPECT_EQ(box.top, 190);
    EXPECT_EQ(box.bottom, 20);
    // w = 90, h = -170: 90 * 3 / 32 = 8.44 -> 8; 90 * 29 / 32 = 81.56 -> 82.
    lwp::LPoint points[3] = {{3, 0}, {29, 32}, {16, 16}};
    StretchyGlyphs::MapGridPoints(points, 3, box);
    EXPECT_EQ(points[0].x, 4 + 8);
    EXPECT_EQ(points[1].x, 4 + 82);
    EXPECT_EQ(points[0].y, 190);
    EXPECT_EQ(points[1].y, 20);
    EXPECT_EQ(points[2].y, 105);
}

TEST(StretchyGlyphs, ShapesSwitchTheirPointFormAtTheRatioOfTheirBox)
{
    lwp::LPoint points[19];
    struct Case {
        char16_t code;
        GlyphRect box;
        int count;
    };
    const Case cases[] = {
        {0xE082, {0, 49, 100, 0}, 19},  // narrower than half its height
        {0xE082, {0, 50, 100, 0}, 13},  // exactly half
        {0xE094, {0, 49, 100, 0}, 19}, {0xE080, {0, 20, 100, 0}, 10},  // exactly five times as high as wide
        {0xE080, {0, 21, 100, 0}, 7},  {0xE096, {0, 20, 100, 0}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << static_cast<int>(c.code) << std::dec << " " << c.box.right);
        const bool brace = c.code == 0xE082 || c.code == 0xE094;
        const int n = brace ? StretchyGlyphs::BracePoints(c.code, c.box, points) : StretchyGlyphs::ParenthesisPoints(c.code, c.box, points);
        ASSERT_EQ(n, c.count);
        // Every form runs from the top end to the bottom end, and its bow
        // lies on the side its opening faces away from.
        EXPECT_EQ(points[0].y, c.box.top);
        EXPECT_EQ(points[n - 1].y, c.box.bottom);
        const bool left = c.code == 0xE080 || c.code == 0xE082;
        EXPECT_EQ(points[0].x, left ? c.box.right : c.box.left);
        const lwp::LPoint bow = points[n / 2];
        EXPECT_EQ(bow.x, left ? c.box.left : c.box.right);
    }
    // The right brace mirrors the left one.
    lwp::LPoint mirrored[19];
    const GlyphRect tall{0, 40, 100, 0};
    StretchyGlyphs::BracePoints(0xE082, tall, points);
    StretchyGlyphs::BracePoints(0xE094, tall, mirrored);
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(points[i].x + mirrored[i].x, 40) << i;
        EXPECT_EQ(points[i].y, mirrored[i].y) << i;
    }
}

// The columns and rows of an image's ink (not white) inside and outside a
// pixel rectangle.
struct Ink {
    int inside = 0;
    int outside = 0;
};

Ink InkAround(const lwp::DeviceContext& dc, int left, int top, int right, int bottom)
{
    Ink ink;
    for (int y = 0; y < dc.HeightPixels(); ++y)
        for (int x = 0; x < dc.WidthPixels(); ++x) {
            lwp::Colour c = 0;
            if (!dc.PixelAt(x, y, c) || c == 0xFFFFFF) continue;
            (x >= left && x < right && y >= top && y < bottom ? ink.inside : ink.outside)++;
        }
    return ink;
}

TEST(StretchyGlyphs, EveryGlyphDrawsInkInsideItsBoxOnly)
{
    // 1152 dpi: one logical unit a pixel.
    auto dc = lwp::DeviceContext::CreateRaster(200, 300, 1152);
    ASSERT_NE(dc, nullptr);
    FixedGlyphs host(4);
    // Vertical glyphs in a tall box, horizontal ones in a wide one: each
    // box's left, top, width and height on the device, baseline in the middle.
    struct Case {
        std::vector<char16_t> codes;
        int left, top, width, height;
    };
    const Case cases[] = {
        {{0xE080, 0xE081, 0xE082, 0xE083, 0xE084, 0xE085, 0xE086, 0xE087, 0xE088, 0xE089, 0xE08A, 0xE08B, 0xE08C,
          0xE08D, 0xE08E, 0xE08F, 0xE090, 0xE091, 0xE092, 0xE093, 0xE094, 0xE095, 0xE096, 0xE0A1, 0xE0AD, 0xE0B0},
         70,
         50,
         60,
         200},
        {{0xE099, 0xE09A, 0xE09B, 0xE09C, 0xE09D, 0xE09E, 0xE09F, 0xE0A0}, 10, 120, 180, 40},
    };
    for (const Case& c : cases)
        for (const char16_t code : c.codes) {
            SCOPED_TRACE(testing::Message() << std::hex << static_cast<int>(code));
            dc->FillRect({0, 0, 200, 300}, 0xFFFFFF);
            StretchyGlyphs::Draw(*dc, host, code, 0, {c.left, c.top + c.height / 2}, {c.height / 2, c.height / 2, c.width});
            const Ink ink = InkAround(*dc, c.left - 3, c.top - 3, c.left + c.width + 3, c.top + c.height + 3);
            EXPECT_GT(ink.inside, 20);
            EXPECT_EQ(ink.outside, 0);
        }
    // Integrals are base glyphs set side by side, centred on the baseline.
    host.bases[0x222B] = {70, 30, 20};
    StretchyGlyphs::Draw(*dc, host, 0x222D, 0, {10, 150}, {50, 50, 56});
    ASSERT_EQ(host.drawn.size(), 3u);
    EXPECT_EQ(host.drawn[1].at.x - host.drawn[0].at.x, 18);
    EXPECT_EQ(host.drawn[0].at.y, 150 - 30 + 50);
}

}  // namespace
