// A paragraph of the text kinds laid out and drawn through the facade on a
// real raster image (Qt, offscreen): every kind leaves ink where its
// layout put it, and nothing is drawn past the paragraph's width.
#include <gtest/gtest.h>

#include <memory>

#include "AttrChain.h"
#include "DrawFacade.h"
#include "LineLayout.h"
#include "ListNodeLayout.h"
#include "SpaceNode.h"
#include "TextDrawState.h"
#include "TextTestNames.h"
#include "editor/requests/tests/DrawTestDoubles.h"
#include "platform/gdi/DeviceContext.h"

using namespace text_test;

namespace {

constexpr DeviceKey kScreen = 0x1000;

int DarkPixels(lwp::DeviceContext& dc, int x0, int x1, int height)
{
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = x0; x < x1; ++x) {
            lwp::Colour c = 0;
            if (dc.PixelAt(x, y, c) && lwp::RedOf(c) < 128) ++n;
        }
    return n;
}

TEST(TextOnImage, EveryKindLeavesInkWhereItWasPlaced)
{
    TextNames names;
    lwp::EnsureGuiApplication();
    auto dc = lwp::DeviceContext::CreateRaster(600, 60, 96);
    ASSERT_TRUE(dc);
    FakeView view;
    view.record.dc = dc.get();
    view.record.scale = 16 << 16;
    view.record.resolution = 16 << 16;
    view.ownKey = kScreen;
    DrawFacade facade(&view);
    TextDrawState state(nullptr, &facade, kScreen);
    ASSERT_GT(facade.SelectFont(kScreen, "Times New Roman", 0, 400, 12), 0);

    auto para = ReadParagraph("Ab -- (c) $x+y$ \\QTR{em}{word}\\hfill z");
    para->InsertChild(new SpaceNode(10, 1), para->ChildCount() + 1, nullptr);
    LineState line;
    line.Init();
    line.lineBase = 100000;
    AttrChain* end = nullptr;
    std::int16_t before = 0;
    std::int16_t after = 0;
    ASSERT_TRUE(para->FindLineEnd(kScreen, &state, 1, &line, nullptr, &end, &before, &after, nullptr));
    delete end;

    // Logical units: 12 to a pixel at 96 dpi; the baseline 40 pixels down.
    DrawPoint origin{0, 40 * 12};
    std::int32_t skip = 0;
    std::int32_t room = 600 * 12;
    para->Draw(&state, origin, nullptr, skip, room);

    // Walk the children with their widths: each drawn item has ink in its
    // own columns.
    std::int32_t x = 0;
    int inked = 0;
    for (int i = 1; i <= para->ChildCount(); ++i) {
        Element* child = para->ChildAt(i);
        const std::int32_t width = child->RecordValue(kScreen);
        const int from = x / 12;
        const int to = (x + width) / 12;
        x += width;
        if (child->Kind() == kKindSpace || child->Kind() == kKindUbSpace || to <= from) continue;
        EXPECT_GT(DarkPixels(*dc, from, to + 1, 60), 0) << "child " << i << " " << child->KindName().c_str();
        ++inked;
    }
    EXPECT_GE(inked, 8);
    // Nothing beyond the laid-out width.
    EXPECT_EQ(DarkPixels(*dc, x / 12 + 2, 600, 60), 0);
}

// A symbol of mathematics that the text face has no glyph for is set in
// the face the mathematics font tables give it, at the run's size: its
// width and its ink are that face's, the letters around it keep theirs.
TEST(TextOnImage, ASymbolTheTextFaceLacksIsSetInTheFaceOfTheTables)
{
    lwp::EnsureGuiApplication();
    constexpr char16_t kRun[] = u"a\u2295b";  // a, circled plus, b
    const auto makeView = [](FakeView& view, lwp::DeviceContext* dc) {
        view.record.dc = dc;
        view.record.scale = 16 << 16;
        view.record.resolution = 16 << 16;
        view.ownKey = kScreen;
        view.tableFace = "Latin Modern Math";
    };
    auto dc = lwp::DeviceContext::CreateRaster(200, 40, 96);
    ASSERT_TRUE(dc);
    FakeView view;
    makeView(view, dc.get());
    DrawFacade facade(&view);
    TextDrawState state(nullptr, &facade, kScreen);
    const int font = facade.SelectFont(kScreen, "Times New Roman", 0, 400, 12);
    ASSERT_GT(font, 0);
    ASSERT_FALSE(dc->HoldsCharacter(font, kRun[1]));
    const DrawPoint at{24, 30 * 12};
    const DrawExtent drawn = MathLayout::StackedMarks(state, font, kRun, 3, &at);

    // The same three characters drawn piece by piece, the symbol in the
    // tables' face.
    auto expected = lwp::DeviceContext::CreateRaster(200, 40, 96);
    ASSERT_TRUE(expected);
    lwp::FontSpec spec = expected->SpecOf(expected->CreateFont(dc->SpecOf(font)));
    const int text = expected->CreateFont(spec);
    spec.face = "Latin Modern Math";
    const int symbol = expected->CreateFont(spec);
    ASSERT_EQ(expected->ServedFace(symbol), "Latin Modern Math");
    std::int32_t x = at.x;
    const int fonts[3] = {text, symbol, text};
    for (int i = 0; i < 3; ++i) {
        expected->SelectFont(fonts[i]);
        x += expected->DrawText({x, at.y}, std::u16string_view(kRun + i, 1));
    }
    EXPECT_EQ(drawn.width, x - at.x);
    EXPECT_EQ(drawn.height, expected->Metrics(text).ascent);
    int differing = 0;
    for (int py = 0; py < 40; ++py)
        for (int px = 0; px < 200; ++px) {
            lwp::Colour a = 0, b = 0;
            dc->PixelAt(px, py, a);
            expected->PixelAt(px, py, b);
            differing += a != b;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(DarkPixels(*dc, 0, 200, 40), 0);
}

}  // namespace
