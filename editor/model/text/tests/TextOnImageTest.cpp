// A paragraph of the text kinds laid out and drawn through the facade on a
// real raster image (Qt, offscreen): every kind leaves ink where its
// layout put it, and nothing is drawn past the paragraph's width.
#include <gtest/gtest.h>

#include <memory>

#include "AttrChain.h"
#include "DrawFacade.h"
#include "LineLayout.h"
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

}  // namespace
