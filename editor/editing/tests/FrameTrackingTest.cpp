// A frame resized with the mouse through the editing executor: the drag is
// one step of the undo list, undo gives the paragraph's bytes from before
// and redo the resized frame again; a click that changes nothing leaves
// the list alone.
#include <gtest/gtest.h>

#include "EditingFixture.h"
#include "FrameNode.h"
#include "FrameTrackers.h"
#include "TextNodeMakers.h"
#include "TextTestNames.h"

using namespace editing_test;

namespace {

FrameBaseNode* FindFrame(Element* node)
{
    if (!node) return nullptr;
    if (auto* frame = dynamic_cast<FrameBaseNode*>(node)) return frame;
    for (int i = 0; i < node->ChildCount(); ++i)
        if (FrameBaseNode* found = FindFrame(node->ChildAt(i))) return found;
    return nullptr;
}

constexpr std::int32_t kPress = kTrackLeft | kTrackPress;
constexpr std::int32_t kDrag = kTrackLeft | kTrackMove;
constexpr std::int32_t kRelease = kTrackLeft | kTrackRelease;

TEST(FrameTracking, AResizeIsOneUndoableStep)
{
    RegisterTextNodeMakers();
    text_test::TextNames names;
    View view({"see \\FRAME{dtbpF}{100pt}{50pt}{10pt}{}{}{Figure}{}", "after"});
    const std::string original = view.file.AllText();
    view.CaretAt(0);
    FrameBaseNode* frame = FindFrame(view.file.PartAt(0)->Context()->Root());
    ASSERT_NE(frame, nullptr);
    const int records = view.file.UndoCount();
    auto mouse = [&](std::int32_t x, std::int32_t y, std::int32_t code) {
        return view.controller->TrackFrame(view.controller->Caret(), *frame, x, y, code);
    };

    // A click makes the frame active and changes nothing.
    mouse(20, 20, kPress);
    mouse(20, 20, kRelease);
    EXPECT_EQ(view.file.UndoCount(), records);
    EXPECT_EQ(view.file.AllText(), original);

    // The right handle dragged by 20 in two moves: one record.
    mouse(103, 16, kPress);
    mouse(113, 16, kDrag);
    mouse(123, 16, kDrag);
    EXPECT_NE(mouse(123, 16, kRelease) & 0x100000, 0u);
    const std::string resized = view.file.AllText();
    EXPECT_NE(resized.find("\\FRAME{dtbpF}{120pt}{50pt}{10pt}"), std::string::npos) << resized;
    EXPECT_EQ(view.file.UndoCount(), records + 1);

    EXPECT_TRUE(view.Run(12));
    EXPECT_EQ(view.file.AllText(), original);
    EXPECT_TRUE(view.RunInt(12, EditController::kRedo));
    EXPECT_EQ(view.file.AllText(), resized);
    EXPECT_TRUE(view.Run(12));
    EXPECT_EQ(view.file.AllText(), original);
}

}  // namespace
