// Moving and sizing a frame with the mouse through its trackers: a sizing
// handle dragged, the frame moved, the property list changed and the old
// one restored by undo; the parameter chain's matching and removal.
#include <gtest/gtest.h>

#include <string>

#include "FixedMetricsDevice.h"
#include "EngineRequest.h"
#include "FrameNode.h"
#include "FrameProperties.h"
#include "FrameTrackers.h"
#include "LineLayout.h"
#include "ParagraphTestSupport.h"
#include "TextDrawState.h"
#include "TextTestNames.h"

namespace {

// A graphics table that keeps the one file name a frame gives it.
class OneFileTable : public FrameGraphicsTable {
public:
    TextString file;
    std::uint32_t ContextWord() const override { return 0xFFFFFFFF; }
    std::uint32_t SetContextWord(std::uint32_t) override { return 0xFFFFFFFF; }
    int CreateObjectFromNamesForDrawing(const TextString&, std::uint32_t, const TextString& name, std::uint32_t, std::uint32_t,
                                        DocumentContext*) override
    {
        file = name;
        return 1;
    }
    int AttachByAliases(const TextString&, const TextString&, std::uint32_t, DocumentContext*) override { return 0; }
    int CloneSlotToNewObject(int, std::uint32_t, DocumentContext*) override { return 1; }
    void ReleaseSlot(int, std::uint32_t) override {}
    bool SetFileByHandle(int, const TextString&, std::uint32_t, bool, std::uint32_t) override { return true; }
    std::uint32_t ChangeFileProperties(int, std::uint32_t, std::uint32_t, int, std::uint32_t) override { return 1; }
    bool GetFileTexts(int, TextString& f, std::uint32_t& fw, TextString& t, std::uint32_t& tw, std::uint32_t, bool& aliases) override
    {
        f = file;
        fw = tw = 0;
        t = TextString();
        aliases = false;
        return true;
    }
    bool GetFilePath(int, TextString& path, std::uint32_t) override
    {
        path = file;
        return true;
    }
    void GetPictureSize(int, std::int32_t& w, std::int32_t& h, std::uint32_t) override { w = h = 0; }
    bool GetPictureExtent(int, const PictureViewArea&, bool, std::int32_t& w, std::int32_t& h, std::uint32_t) override
    {
        w = h = 0;
        return false;
    }
    std::uint32_t kind = 0x200;  // the picture kind the frame is told
    std::uint32_t GetPictureKind(int, std::uint32_t) override { return kind; }
    bool DrawStretched(int, TextDrawState&, const DrawRect&, const DrawRect&, std::uint32_t) override { return false; }
    bool CopySlotToClipboard(int, const double*, std::int32_t, std::int32_t, std::uint32_t) override { return false; }
    bool GetPictureFileTime(int, std::int64_t&, std::uint32_t) override { return false; }
    void KeepWorking(int) override {}
    void RestoreKept(int) override {}
    int MoveToElement(int handle, DocumentContext*, std::uint32_t) override { return handle; }
};
OneFileTable* gTable = nullptr;
FrameGraphicsTable* TableOf(DocumentContext*) { return gTable; }

// One unit a point on this facade.
struct Fixture {
    OneFileTable table;
    FrameGraphicsLookup previous;
    text_test::TextNames names;
    FixedMetricsFacade facade;
    TextDrawState state{nullptr, &facade, 1};
    std::unique_ptr<ListNode> list;
    FrameNode* frame = nullptr;

    explicit Fixture(const std::string& text)
    {
        gTable = &table;
        previous = std::exchange(Services().frameGraphics, &TableOf);
        list = paragraph_test::ReadList(kKindPara, text);
        frame = dynamic_cast<FrameNode*>(list->ChildAt(1));
        if (frame) Layout();
    }
    ~Fixture()
    {
        list.reset();
        Services().frameGraphics = previous;
        gTable = nullptr;
    }
    // A click inside makes the frame active (its handles show).
    void Activate()
    {
        Mouse(20, 20, kTrackLeft | kTrackPress);
        Mouse(20, 20, kTrackLeft | kTrackRelease);
    }
    void Layout()
    {
        ExtentRecord extent;
        frame->PlaceOnLine(state.Key(), &state, 1, &extent, nullptr, nullptr);
    }
    std::uint32_t Mouse(std::int32_t x, std::int32_t y, std::int32_t code, TextString* undo = nullptr)
    {
        return frame->TrackMouse(state, x, y, code, undo);
    }
    std::string Text() { return paragraph_test::NativeText(*list); }
};

const char* kFrame = "\\FRAME{dtbpF}{100pt}{50pt}{10pt}{}{}{Figure}{\\special{language \"Lumenwrite\";type "
                     "\"GRAPHIC\";display \"PICT\";valid_file \"F\";width 100pt;height 50pt;depth 10pt;"
                     "original-width 1in;original-height 1in;cropleft \"0\";croptop \"1\";cropright \"1\";"
                     "cropbottom \"0\";filename 'missing.png';}}";

constexpr std::int32_t kPress = kTrackLeft | kTrackPress;
constexpr std::int32_t kDrag = kTrackLeft | kTrackMove;
constexpr std::int32_t kRelease = kTrackLeft | kTrackRelease;

TEST(FrameTrackers, ASizingHandleDraggedResizesTheFrameAndUndoRestoresIt)
{
    Fixture f(kFrame);
    ASSERT_NE(f.frame, nullptr);
    const std::string before = f.Text();
    // The box: 100 wide, 40 above the baseline, 10 below. The right
    // handle's middle row lies outside the right edge.
    EXPECT_EQ(f.frame->BoxOf(f.state.Key()).right, 100);
    EXPECT_EQ(f.Mouse(300, 300, kPress), 0u);  // outside: nothing starts
    f.Activate();
    EXPECT_EQ(f.Text(), before);  // a click changes nothing
    EXPECT_NE(f.Mouse(103, 16, kPress) & 0x8000, 0u);
    EXPECT_NE(f.Mouse(113, 16, kDrag) & 0x200, 0u);  // the drag shows
    f.Mouse(123, 16, kDrag);
    TextString undo;
    const std::uint32_t status = f.Mouse(123, 16, kRelease, &undo);
    EXPECT_NE(status & 0x100000, 0u);
    EXPECT_EQ(undo.str(), before);
    f.Layout();
    EXPECT_EQ(f.frame->BoxOf(f.state.Key()).right, 120);
    const std::string after = f.Text();
    EXPECT_NE(after.find("\\FRAME{dtbpF}{120pt}{50pt}{10pt}"), std::string::npos) << after;
    EXPECT_NE(after.find("width 120pt;height 50pt;depth 10pt;"), std::string::npos) << after;
    // Undo: the frame reads its old text back.
    ASSERT_TRUE(f.frame->RestoreFrom(undo, nullptr));
    EXPECT_EQ(f.Text(), before);
}

TEST(FrameTrackers, ResizeAndMoveRules)
{
    struct Case {
        const char* what;
        std::int32_t pressX, pressY, toX, toY;
        const char* head;  // width, height, depth groups after the drag
    };
    const Case cases[] = {
        // A corner keeps the aspect ratio: 100 x 50 by +20 in x is 120 x 60.
        {"top-right corner", 103, 43, 123, 43, "{120pt}{60pt}{10pt}"},
        // The right edge stops 8 units right of the left edge.
        {"right edge to the left", 103, 16, 3 - 97, 16, "{8pt}{50pt}{10pt}"},
        // The bottom edge dragged down: the frame grows upwards, its bottom
        // stays.
        {"bottom edge", 46, -15, 46, -25, "{100pt}{60pt}{10pt}"},
        // The move area moves the frame only vertically: 5 down makes the
        // depth 15.
        {"move", 50, 20, 80, 15, "{100pt}{50pt}{15pt}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(kFrame);
        ASSERT_NE(f.frame, nullptr);
        f.Activate();
        f.Mouse(c.pressX, c.pressY, kPress);
        f.Mouse(c.toX, c.toY, kDrag);
        f.Mouse(c.toX, c.toY, kRelease);
        const std::string text = f.Text();
        EXPECT_NE(text.find(std::string("\\FRAME{dtbpF}") + c.head), std::string::npos) << text;
    }
}

TEST(TrackParam, MatchingAppendAndRemoval)
{
    std::unique_ptr<TrackParam> chain = TrackParam::Event(nullptr, 1, 2, kPress, false, 7);
    auto content = std::make_unique<TrackParam>(kTrackContentRect, TrackRect{0, 10, 10, 0}, 0x8000, 0, 2);
    auto limit = std::make_unique<TrackParam>(kTrackDragLimit, TrackRect{-5, 20, 20, -5}, 0x8000, 0, 4);
    ASSERT_TRUE(chain->Append(content));
    ASSERT_TRUE(chain->Append(limit));
    // A record of another key is refused and stays the caller's.
    auto foreign = std::make_unique<TrackParam>(kTrackFrameRect, TrackRect{}, 0x8000, 9, 0);
    EXPECT_FALSE(chain->Append(foreign));
    EXPECT_NE(foreign, nullptr);
    TrackRect r;
    EXPECT_TRUE(chain->GetRect(kTrackDragLimit, r));  // key 0, id 0: any
    EXPECT_FALSE(chain->GetRect(kTrackDragLimit, r, 0, 3));
    EXPECT_TRUE(chain->IntersectLimit(kTrackDragLimit, TrackRect{0, 15, 30, -10}));
    chain->GetRect(kTrackDragLimit, r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 15);
    EXPECT_EQ(r.right, 20);
    EXPECT_EQ(r.bottom, -5);
    EXPECT_FALSE(TrackParam::Remove(chain, kTrackZoomSpan));
    EXPECT_TRUE(TrackParam::Remove(chain, kTrackDragLimit));
    EXPECT_EQ(chain->Find(kTrackDragLimit), nullptr);
    EXPECT_NE(chain->Find(kTrackContentRect), nullptr);
    EXPECT_EQ(SizingHandles::CursorOf(0x0102), 8);
    EXPECT_EQ(SizingHandles::CursorOf(0xFFFF), 1);
}

}  // namespace

#include "math/OperatorRecord.h"

namespace {

TEST(OperatorRecord, CharacterSetsLimitsAndIntegralMarks)
{
    OperatorRecord r;
    r.hasLimits = 1;
    r.SetCharacter(0xF6F4);
    EXPECT_EQ(r.integralLike, 1);
    EXPECT_EQ(r.hasLimits, 0);
    r.SetCharacter(0xF6E1);
    EXPECT_EQ(r.hasLimits, 1);
    EXPECT_EQ(r.integralLike, 1);  // left as it was
    r.ClearIntegralLike();
    EXPECT_EQ(r.integralLike, 0);
    const OperatorRecord copy = r;
    EXPECT_EQ(copy.character, 0xF6E1);
    EXPECT_TRUE(r.LimitsAboveBelow(0));
    EXPECT_FALSE(r.LimitsAboveBelow(3));
    r.limitsMode = 1;
    EXPECT_TRUE(r.LimitsAboveBelow(3));
    r.limitsMode = 2;
    EXPECT_FALSE(r.LimitsAboveBelow(0));
}

}  // namespace

#include "FileSpec.h"
#include "FrameProperties.h"

namespace {

TEST(FrameProperties, BlockDefaultsAndOperations)
{
    FrameProperties block(nullptr, 1, nullptr);
    EXPECT_EQ(block.MaxWidth(), 31680);
    EXPECT_EQ(block.MinWidth(), 20);
    EXPECT_EQ(block.cropTop, 0x10000);
    EXPECT_EQ(block.changes, 0);
    const TextString label("fig:a");
    EXPECT_TRUE(block.SetLabelIfDifferent(&label));
    EXPECT_FALSE(block.SetLabelIfDifferent(&label));
    FrameProperties empty(nullptr, 4, nullptr);
    EXPECT_FALSE(empty.SetLabelIfDifferent(nullptr));
    const TextString file("pics/a.png");
    block.SetFileName(&file);
    EXPECT_EQ(block.GetFileName().str(), FileSpec(file).GetText().str());  // the name in the editor's form
    EXPECT_EQ(block.fileExtension->str(), ".png");
    block.SetFileName(nullptr);
    EXPECT_TRUE(block.GetFileName().IsEmpty());
    block.pictureWidth = 100;
    EXPECT_FALSE(block.SetPictureWidth(100));
    EXPECT_TRUE(block.SetPictureWidth(50));
    EXPECT_EQ(block.cropRight, 0x8000);  // half the picture shows
    EXPECT_TRUE(block.SetPlacementText(nullptr, "ftbpF"));
    EXPECT_TRUE(block.IsFloating());
    block.width = 7227;
    block.ScalePointsToTwips();
    EXPECT_EQ(block.width, 9000);
    block.ScaleTwipsToPoints();
    EXPECT_EQ(block.width, 7227);
}

TEST(FrameProperties, TheFrameFillsAndTakesABlock)
{
    Fixture f(kFrame);
    ASSERT_NE(f.frame, nullptr);
    const std::string before = f.Text();
    FrameProperties block(nullptr, 1, nullptr);
    f.frame->FillProperties(block, &f.state);
    EXPECT_STREQ(block.PlacementText(), "dtbpF");
    EXPECT_EQ(block.width, 100);
    EXPECT_EQ(block.height, 50);
    EXPECT_EQ(block.depth, 10);
    EXPECT_EQ(block.name.str(), "Figure");
    EXPECT_EQ(block.GetFileName().str(), "missing.png");
    // A block the pages did not accept changes nothing.
    bool changed = true;
    block.changes = FrameProperties::kCancelled;
    block.width = 300;
    EXPECT_EQ(f.frame->ApplyProperties(block, &f.state, changed), 1);
    EXPECT_FALSE(changed);
    EXPECT_EQ(f.Text(), before);
    // Accepted: floating with a crop and another name.
    block.changes = FrameProperties::kAccepted | FrameProperties::kFrameChanged | FrameProperties::kPictureChanged;
    block.SetPlacementText("ftbpF");
    block.cropLeft = 0x4000;
    const TextString name("Chart");
    block.SetNameIfDifferent(&name);
    EXPECT_EQ(f.frame->ApplyProperties(block, &f.state, changed), 25);
    EXPECT_TRUE(changed);
    const std::string after = f.Text();
    EXPECT_NE(after.find("\\FRAME{ftbpF}{300pt}{50pt}{10pt}{}{}{Chart}"), std::string::npos) << after;
    EXPECT_NE(after.find("cropleft \"0.25\";"), std::string::npos) << after;
}

// The pages' requests: 45 asks for the pages with a filled block, 14 takes
// the block the pages accepted, 63 takes a block without the pages.
TEST(FrameProperties, TheFrameAnswersThePagesRequests)
{
    enum class Block { kNone, kCancelled, kWider, kCropped, kUnmarked };
    struct Case {
        const char* what;
        std::int32_t code;
        IdPair pair;  // (0, 0): none
        int slot;  // the block's pointer argument
        Block block;
        std::uint16_t answer;
        bool modified;
        const char* written;  // text the frame then writes (null: unchanged)
    };
    const Case cases[] = {
        {"pages for an edit", 45, IdPair(13, 1), 1, Block::kNone, 1, false, nullptr},
        {"pages replacing the picture", 45, IdPair(17, 1), 1, Block::kNone, 1, false, nullptr},
        {"pages for another kind", 45, IdPair(12, 1), 1, Block::kNone, 0, false, nullptr},
        {"accepted block", 14, IdPair(13, 1), 1, Block::kWider, 1, true, "{300pt}{50pt}{10pt}"},
        {"cancelled block", 14, IdPair(13, 1), 1, Block::kCancelled, 1, false, nullptr},
        {"block of another kind", 14, IdPair(17, 1), 1, Block::kWider, 0, false, nullptr},
        {"block without pages", 63, IdPair(), 5, Block::kCropped, 1, true, "cropleft \"0.25\";"},
        {"block that changed nothing", 63, IdPair(), 5, Block::kUnmarked, 1, false, nullptr},
        {"no block", 63, IdPair(), 1, Block::kCropped, 0, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(kFrame);
        ASSERT_NE(f.frame, nullptr);
        const std::string before = f.Text();
        EngineRequest request(c.code, nullptr);
        if (c.pair.Second() != 0) request.SetPair(0, c.pair);
        FrameProperties block(nullptr, 1, nullptr);
        f.frame->FillProperties(block, &f.state);
        switch (c.block) {
        case Block::kNone: break;
        case Block::kCancelled:
            block.changes = FrameProperties::kCancelled;
            block.width = 300;
            break;
        case Block::kWider:
            block.changes = FrameProperties::kAccepted | FrameProperties::kFrameChanged;
            block.width = 300;
            break;
        case Block::kCropped:
            block.changes = FrameProperties::kAccepted | FrameProperties::kPictureChanged;
            block.cropLeft = 0x4000;
            break;
        case Block::kUnmarked:
            block.changes = FrameProperties::kAccepted;
            block.cropLeft = 0x4000;
            break;
        }
        if (c.block != Block::kNone) request.SetPointer(c.slot, &block);
        bool modified = false;
        std::uint32_t flags = 0;
        EXPECT_EQ(f.frame->ApplyRequestAt(request, 3, nullptr, 0, nullptr, &f.state, &modified, 0, nullptr, &flags), c.answer);
        EXPECT_EQ(modified, c.modified);
        const std::string after = f.Text();
        if (c.written) EXPECT_NE(after.find(c.written), std::string::npos) << after;
        else EXPECT_EQ(after, before);
    }
    // The pages' request carries the frame's block in the view's units.
    Fixture f(kFrame);
    std::unique_ptr<EngineRequest> pages = f.frame->MakePagesRequest(nullptr, &f.state);
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->Code(), 62);
    std::int32_t first = 0;
    EXPECT_TRUE(pages->GetInteger(0, first));
    EXPECT_EQ(first, 1);
    void* pointer = nullptr;
    ASSERT_TRUE(pages->GetPointer(1, pointer) && pointer);
    const auto* filled = static_cast<const FrameProperties*>(pointer);
    EXPECT_EQ(filled->frameClass, 1);
    EXPECT_EQ(filled->width, 100);
    EXPECT_EQ(filled->depth, 10);
    EXPECT_EQ(filled->GetFileName().str(), "missing.png");
}

}  // namespace

namespace {

TEST(FrameBase, OptionsPlacementAndSizeRecord)
{
    Fixture f("\\FRAME{ftbpF}{1in}{50pt}{10pt}{}{}{Figure}{}");
    ASSERT_NE(f.frame, nullptr);
    f.frame->ChangeOptions(0x6, 0xFFFF);
    EXPECT_EQ(f.frame->ChangeOptions(0x10, 0x4), 0x6);
    EXPECT_EQ(f.frame->Options(), 0x12);
    EXPECT_EQ(f.frame->Size().width, 2540);
    EXPECT_EQ(f.frame->Size().widthUnit, 2540);
    // A floating frame that may not float becomes in-line.
    f.frame->SetPlacementAllowed(false);
    EXPECT_EQ(f.frame->Placement().mode, 1);
    EXPECT_EQ(f.Text().rfind("\\FRAME{itbpF}", 0), 0u) << f.Text();
}

// Where a point over a frame 100 wide, 40 high and 10 deep puts the caret:
// an in-line frame and a displayed one, along the line and in both
// directions.
TEST(FrameBase, PositionFromPoint)
{
    struct Case {
        const char* placement;
        bool horizontalOnly;
        std::int32_t x, y;
        int index;
        std::int32_t offset, newX;
    };
    const Case cases[] = {
        // In-line, along the line: right of the middle after the frame,
        // else x is taken past it.
        {"i", true, 70, 0, -1, 100, 70},
        {"i", true, 30, 0, -1, 0, -70},
        // Displayed, along the line: its end or its start.
        {"d", true, 70, 0, 1, 100, 70},
        {"d", true, 30, 0, 0, 0, 30},
        // Both directions.
        {"i", false, -5, 0, -1, 0, -5},  // left of it: before
        {"i", false, 20, 0, 0, 0, 20},  // first half: its start
        {"i", false, 80, 0, 1, 100, 80},  // second half: its end
        {"i", false, 120, 0, -1, 100, 120},  // beyond: after
        {"d", false, 20, 30, 0, 0, 20},
        {"d", false, 20, 60, -1, 100, 20},  // above the rows of a displayed frame: after
        {"d", false, 20, -20, -1, 100, 20},  // below them
        {"i", false, 20, 60, 0, 0, 20},  // rows do not count in-line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.placement << " " << c.horizontalOnly << " " << c.x << "," << c.y);
        Fixture f(std::string("\\FRAME{") + c.placement + "tbpF}{100pt}{50pt}{10pt}{}{}{Figure}{}");
        ASSERT_NE(f.frame, nullptr);
        std::int32_t x = c.x, offset = 0;
        EXPECT_EQ(f.frame->PositionFromPoint(f.state.Key(), x, c.y, c.horizontalOnly, offset), c.index);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(x, c.newX);
    }
}

}  // namespace

namespace {

// A chain with one palette's choice list (n choices, labels 11501 +2k)
// placed in a rectangle.
std::unique_ptr<TrackParam> PaletteChain(int n, std::int16_t id, const TrackRect& rect)
{
    std::unique_ptr<TrackParam> chain = TrackParam::Event(nullptr, 0, 0, kTrackMove, false, 1);
    auto list = std::make_unique<TrackParam>(kTrackChoiceList, rect, 0x8000, 0, id);
    for (int k = 0; k < n; ++k) list->labels.emplace_back(11501 + 2 * k, 11502 + 2 * k);
    chain->Append(list);
    return chain;
}

TEST(FrameArea, PalettesArePlacedInTheirCornersAndShareAHalfThatIsTooSmall)
{
    struct Case {
        const char* what;
        std::int32_t widths[4], heights[4], counts[4];
        TrackRect expected[4];  // by corner; a corner without a count gets no rectangle
    };
    // The frame is 400 x 80: half its width is 200, half its height 40.
    const Case cases[] = {
        {"one palette that fits, top right", {0, 0, 0, 40}, {0, 0, 0, 30}, {0, 0, 0, 6}, {{}, {}, {}, {360, 80, 400, 50}}},
        {"two on the right, 60 high each, with 3 and 1 choices",
         {0, 20, 0, 20},
         {0, 60, 0, 60},
         {0, 3, 0, 1},
         {{}, {200, 30, 400, 0}, {}, {200, 80, 400, 70}}},
        {"all four corners fit",
         {30, 30, 30, 30},
         {20, 20, 20, 20},
         {1, 2, 3, 4},
         {{0, 20, 30, 0}, {370, 20, 400, 0}, {0, 80, 30, 60}, {370, 80, 400, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TrackParam> chain = TrackParam::Event(nullptr, 0, 0, kTrackMove, false, 1);
        auto frameRect = std::make_unique<TrackParam>(kTrackFrameRect, TrackRect{0, 80, 400, 0}, 0x8000, 0, 0);
        chain->Append(frameRect);
        // A choice list already there keeps its choices and takes the rectangle.
        auto list = std::make_unique<TrackParam>(kTrackChoiceList, TrackRect{}, 0x8000, 0, 4);
        list->labels.emplace_back(11501, 11502);
        chain->Append(list);
        FrameAreaTracker area(nullptr);
        area.Update(*chain);
        area.PlacePalettes(c.widths, c.heights, c.counts, *chain);
        for (int k = 0; k < 4; ++k) {
            TrackRect r;
            const bool placed = chain->GetRect(kTrackChoiceList, r, 0, static_cast<std::int16_t>(k + 1));
            if (!c.counts[k]) {
                EXPECT_FALSE(placed) << k;
                continue;
            }
            ASSERT_TRUE(placed) << k;
            EXPECT_EQ(r.left, c.expected[k].left) << k;
            EXPECT_EQ(r.top, c.expected[k].top) << k;
            EXPECT_EQ(r.right, c.expected[k].right) << k;
            EXPECT_EQ(r.bottom, c.expected[k].bottom) << k;
        }
        EXPECT_EQ(chain->Find(kTrackChoiceList, 0, 4)->labels.size(), 1u);
    }
}

// A palette in the top-right corner (choices 20 x 10), a zoom box and a
// rotation cube, added to a group in this order.
struct Tools {
    ToolPalette* palette;
    ZoomBoxTracker* zoom;
    RotationTracker* rotation;
};
Tools AddTools(TrackerGroup& group, TrackParam& chain)
{
    auto palette = std::make_unique<ToolPalette>(4, chain, 20, 10, &group);
    auto zoom = std::make_unique<ZoomBoxTracker>(chain, &group);
    auto cube = std::make_unique<RotationTracker>(chain, &group);
    palette->Update(chain);
    const Tools made{palette.get(), zoom.get(), cube.get()};
    group.AddChild(std::move(palette));
    group.AddChild(std::move(zoom));
    group.AddChild(std::move(cube));
    return made;
}

// A press at a point through a tracker; the press's status.
std::uint32_t PressAt(Tracker& target, TrackParam& chain, std::int32_t x, std::int32_t y)
{
    chain.x = x;
    chain.y = y;
    chain.code = kPress;
    std::uint32_t status = 0;
    target.HandleEvent(chain, status);
    return status;
}

void DragTo(Tracker& target, TrackParam& chain, std::int32_t x, std::int32_t y)
{
    chain.x = x;
    chain.y = y;
    chain.code = kDrag;
    std::uint32_t status = 0;
    target.HandleEvent(chain, status);
}

void Release(Tracker& target, TrackParam& chain)
{
    chain.code = kRelease;
    std::uint32_t status = 0;
    target.HandleEvent(chain, status);
}

TEST(ToolPalette, TheReleaseHandsTheFocusToTheChosenTool)
{
    // A group with a palette of zoom in, zoom out, rotate and finish, a
    // zoom box and a rotation cube; the rotation cube has the focus.
    const TrackRect area{0, 80, 160, 0};
    std::unique_ptr<TrackParam> chain = PaletteChain(4, 4, area);
    auto frameRect = std::make_unique<TrackParam>(kTrackFrameRect, area, 0x8000, 0, 0);
    chain->Append(frameRect);
    TrackerGroup group(6, 0, nullptr);
    const Tools tools = AddTools(group, *chain);
    ToolPalette* choices = tools.palette;
    ZoomBoxTracker* zoomBox = tools.zoom;
    RotationTracker* rotation = tools.rotation;
    group.TakeFocus(rotation);
    ASSERT_EQ(group.Current(), rotation);

    struct Case {
        const char* what;
        std::int32_t y;  // the choice's row: one column of four from the top right
        Tracker* focus;
        bool zoomSelected;
    };
    const Case cases[] = {
        {"zoom out", 65, zoomBox, true},
        // Finish chooses no tool: the zoom box keeps the focus.
        {"finish", 55, zoomBox, true},
        {"rotate", 45, rotation, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PressAt(*choices, *chain, 150, c.y);
        EXPECT_EQ(group.Current(), choices);  // the palette holds the mouse
        Release(*choices, *chain);
        EXPECT_EQ(group.Current(), c.focus);
        EXPECT_NE(c.focus->Flags() & Tracker::kSelected, 0);
        EXPECT_EQ((zoomBox->Flags() & Tracker::kSelected) != 0, c.zoomSelected);
        EXPECT_EQ(choices->Flags() & Tracker::kSelected, 0);
    }
    EXPECT_EQ(choices->ZoomMode(), 2);
}

TEST(ToolArea, PaletteLabelsSelectToolsAndThePictureMoverMovesThePicture)
{
    const TrackRect area{0, 80, 160, 0};
    auto chainFor = [&area](int choices) {
        std::unique_ptr<TrackParam> chain = PaletteChain(choices, 4, area);
        auto frameRect = std::make_unique<TrackParam>(kTrackFrameRect, area, 0x8000, 0, 0);
        chain->Append(frameRect);
        return chain;
    };
    // Zoom in, zoom out, finish, rotate; one column from the top right.
    std::unique_ptr<TrackParam> chain = chainFor(4);
    ToolArea tools(6, *chain, nullptr);
    const Tools made = AddTools(tools, *chain);
    ToolPalette* choices = made.palette;
    ZoomBoxTracker* zoomBox = made.zoom;
    RotationTracker* rotation = made.rotation;
    EXPECT_EQ(tools.DefaultTool(), 12);
    struct Case {
        const char* what;
        std::int32_t y;
        Tracker* atPress;  // the area hands the focus over at the press
        Tracker* tool;  // and after the release
        std::uint32_t status;  // bits the choice sets
        std::int32_t cursor;  // over the area afterwards
    };
    const Case cases[] = {
        {"rotate", 45, rotation, rotation, 0x8001, 1},
        {"zoom out", 65, zoomBox, zoomBox, 0x8001, 12},
        // Finish selects no tool: the palette holds the mouse until the
        // release gives the focus back to the zoom box.
        {"finish", 55, choices, zoomBox, 0x8081, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PressAt(tools, *chain, 150, c.y) & c.status, c.status);
        EXPECT_EQ(tools.Current(), c.atPress);
        Release(tools, *chain);
        EXPECT_EQ(tools.Current(), c.tool);
        std::int32_t cursor = 0;
        chain->x = 10;
        chain->y = 10;
        std::uint32_t status = 0;
        EXPECT_EQ(tools.HitTest(*chain, cursor, status), 1);
        EXPECT_EQ(cursor, c.cursor);
    }
    EXPECT_EQ(zoomBox->Flags() & Tracker::kSelected, Tracker::kSelected);
    EXPECT_EQ(rotation->Flags() & Tracker::kSelected, 0);

    // Only the picture mover: a press on the area moves the picture.
    std::unique_ptr<TrackParam> moving = chainFor(1);
    auto content = std::make_unique<TrackParam>(kTrackContentRect, TrackRect{20, 60, 120, 10}, 0x8000, 0, 0);
    moving->Append(content);
    ToolArea mover(6, *moving, nullptr);
    mover.AddChild(std::make_unique<RectDragTracker>(10, TrackRect{20, 60, 120, 10}, TrackRect{}, 0x0101, &mover));
    EXPECT_EQ(mover.DefaultTool(), 10);
    PressAt(mover, *moving, 50, 30);
    DragTo(mover, *moving, 60, 25);
    Release(mover, *moving);
    TrackRect moved;
    ASSERT_TRUE(moving->GetRect(kTrackContentRect, moved));
    EXPECT_EQ(moved.left, 30);
    EXPECT_EQ(moved.right, 130);
    EXPECT_EQ(moved.top, 55);
    EXPECT_EQ(moved.bottom, 5);
    // The frame's rectangle is not the mover's result.
    TrackRect frame;
    ASSERT_TRUE(moving->GetRect(kTrackFrameRect, frame));
    EXPECT_EQ(frame.right, 160);
}

TEST(ToolPalette, RowsColumnsCornersAndChoices)
{
    struct Case {
        int count, columns, rows;
    };
    for (const Case& c : {Case{6, 2, 3}, Case{13, 3, 5}, Case{5, 1, 5}}) {
        std::unique_ptr<TrackParam> chain = PaletteChain(c.count, 1, TrackRect{});
        ToolPalette palette(1, *chain, 10, 10, nullptr);
        EXPECT_EQ(palette.Columns(), c.columns) << c.count;
        EXPECT_EQ(palette.Rows(), c.rows) << c.count;
    }
    // In the top-right corner the first choice is the top-right cell and
    // the second lies directly below it.
    const TrackRect area{0, 100, 200, 0};
    std::unique_ptr<TrackParam> chain = PaletteChain(6, 4, area);
    ToolPalette palette(4, *chain, 10, 10, nullptr);
    palette.Update(*chain);
    EXPECT_EQ(palette.Scale(), 0x10000);
    EXPECT_EQ(palette.Rect().right, 200);
    EXPECT_EQ(palette.Rect().top, 100);
    std::uint32_t status = 0;
    std::int32_t cursor = 0;
    chain->x = 195;
    chain->y = 95;
    EXPECT_EQ(palette.HitTest(*chain, cursor, status), 11501);
    chain->y = 85;
    EXPECT_EQ(palette.HitTest(*chain, cursor, status), 11503);
    // Pressing and releasing the zoom-out choice chooses the zoom box.
    chain->code = kPress;
    palette.HandleEvent(*chain, status = 0);
    chain->code = kRelease;
    palette.HandleEvent(*chain, status = 0);
    EXPECT_EQ(palette.ChosenTool(), 11);
    EXPECT_EQ(palette.ZoomMode(), 2);
    EXPECT_EQ(chain->cursor, 12);
    // A rectangle too small for the choices: scale 1/65536, no hits.
    std::unique_ptr<TrackParam> tiny = PaletteChain(6, 1, TrackRect{0, 2, 2, 0});
    ToolPalette small(1, *tiny, 10, 10, nullptr);
    small.Update(*tiny);
    EXPECT_EQ(small.Scale(), 1);
    // Measured for placement: the natural size of 2 x 3 choices of 10 in
    // corner 0; another corner's entry is left alone.
    std::unique_ptr<TrackParam> six = PaletteChain(6, 1, TrackRect{});
    ToolPalette measured(1, *six, 10, 10, nullptr);
    std::int32_t widths[4] = {0, 5, 0, 0}, heights[4] = {}, counts[4] = {};
    measured.MeasurePalettes(widths, heights, counts);
    EXPECT_EQ(widths[0], 20);
    EXPECT_EQ(heights[0], 30);
    EXPECT_EQ(counts[0], 6);
    EXPECT_EQ(widths[1], 5);
}

}  // namespace

namespace {

TEST(ZoomBox, ADragGivesAZoomSpan)
{
    struct Case {
        int mode;
        std::int32_t toX, toY;
        bool span;
        TrackRect expected;  // left, top, right, bottom
    };
    const Case cases[] = {
        {1, 60, 40, true, {10, 40, 60, 10}},
        // Zoom out: the whole area (0..100 by 0..50) maps into the span.
        {2, 60, 35, true, {-20, 80, 180, -20}},
        // Less than four units in a direction: no span.
        {1, 12, 40, false, {}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TrackParam> chain = TrackParam::Event(nullptr, 10, 10, kPress, false, 1);
        auto frameRect = std::make_unique<TrackParam>(kTrackFrameRect, TrackRect{0, 50, 100, 0}, 0x8000, 0, 0);
        chain->Append(frameRect);
        ZoomBoxTracker zoom(*chain, nullptr);
        zoom.SetMode(c.mode);
        std::uint32_t status = 0;
        zoom.HandleEvent(*chain, status);
        chain->code = kDrag;
        chain->x = c.toX;
        chain->y = c.toY;
        zoom.HandleEvent(*chain, status = 0);
        chain->code = kRelease;
        zoom.HandleEvent(*chain, status = 0);
        TrackParam* span = chain->Find(kTrackZoomSpan);
        ASSERT_EQ(span != nullptr, c.span) << c.mode;
        if (!span) continue;
        EXPECT_EQ(span->zoomMode, c.mode);
        EXPECT_EQ(span->firstX, c.expected.left);
        EXPECT_EQ(span->firstY, c.expected.bottom);
        EXPECT_EQ(span->secondX, c.expected.right);
        EXPECT_EQ(span->secondY, c.expected.top);
    }
}

}  // namespace

namespace {

TEST(RotationCube, DraggingTurnsTheViewAndTheEndGivesItsAngles)
{
    std::unique_ptr<TrackParam> chain = TrackParam::Event(nullptr, 50, 20, kPress, false, 1);
    auto frameRect = std::make_unique<TrackParam>(kTrackFrameRect, TrackRect{0, 80, 160, 0}, 0x8000, 0, 0);
    chain->Append(frameRect);
    RotationTracker cube(*chain, nullptr);
    EXPECT_EQ(cube.Theta(), 45 * 65536);
    // The box is 12 : 6 : 4 and centred in the area.
    const auto& c = cube.Corners();
    EXPECT_EQ((c[0][0] + c[7][0] + 1) / 2, 80);
    std::uint32_t status = 0;
    cube.HandleEvent(*chain, status);
    // Half the width to the right turns the azimuth back by 90 degrees; a
    // quarter of the height up raises the polar angle by 45.
    chain->code = kDrag;
    chain->x = 130;
    chain->y = 40;
    cube.HandleEvent(*chain, status = 0);
    EXPECT_EQ(cube.Phi(), -45 * 65536);
    EXPECT_EQ(cube.Theta(), 90 * 65536);
    chain->code = kRelease;
    cube.HandleEvent(*chain, status = 0);
    TrackParam* angles = chain->Find(kTrackViewAngles);
    ASSERT_NE(angles, nullptr);
    EXPECT_EQ(angles->theta, 90 * 65536);
    EXPECT_EQ(angles->phi, -45 * 65536);
    // Far past the end the angles wrap.
    chain->code = kPress;
    cube.HandleEvent(*chain, status = 0);
    chain->code = kDrag;
    chain->y = 40 + 80;  // +180 degrees: 270 wraps to -90
    cube.HandleEvent(*chain, status = 0);
    EXPECT_EQ(cube.Theta(), -90 * 65536);
}

}  // namespace

namespace {

TEST(FrameBase, ACopyWritesTheSameText)
{
    for (const char* text : {kFrame,
                             "\\FRAME{itbpF}{2in}{1in}{0pt}{}{}{x}{\\special{language \"Lumenwrite\";type "
                             "\"GRAPHIC\";filename 'a.png';}}",
                             "\\FRAME{i}{1in}{1in}{0pt}{}{}{}{\\GRAPHICSPS{\\FILENAME{pics/a.eps}}}"}) {
        Fixture f(text);
        ASSERT_NE(f.frame, nullptr) << text;
        std::unique_ptr<Element> copy = f.frame->Clone(nullptr);
        ByteBuffer a, b;
        TextWriterState wa, wb;
        f.frame->GetRangeText(a, wa, nullptr, nullptr);
        copy->GetRangeText(b, wb, nullptr, nullptr);
        EXPECT_EQ(paragraph_test::BufferText(b), paragraph_test::BufferText(a)) << text;
    }
}

// A frame offers its tools: the picture mover only for pictures of kind
// 0x200, the zoom always; the second palette holds the finish choice. The
// mover of the frame's own tool area moves the picture, and the moved
// picture becomes the frame's crop.
TEST(FrameTools, TheFrameOffersItsToolsAndAMovedPictureBecomesItsCrop)
{
    struct Case {
        std::uint32_t kind;
        bool mover;
        std::int32_t firstChoice;
    };
    for (const Case& c : {Case{0x200, true, 11509}, Case{0x100, false, 11501}}) {
        SCOPED_TRACE(c.kind);
        Fixture f(kFrame);
        ASSERT_NE(f.frame, nullptr);
        f.table.kind = c.kind;
        EXPECT_EQ(f.frame->OffersPictureMove(), c.mover);
        const DrawRect view = f.frame->BoxOf(f.state.Key());
        const TrackRect box{view.left, -view.top, view.right, -view.bottom};
        std::unique_ptr<TrackParam> chain = TrackParam::Event(&f.state, 0, 0, kTrackMove, false, 1);
        auto frameRect = std::make_unique<TrackParam>(kTrackFrameRect, box, 0x8000, 0, 0);
        chain->Append(frameRect);
        f.frame->BuildTrackParams(*chain, box);
        const TrackParam* tools = chain->Find(kTrackChoiceList, 0, 4);
        ASSERT_NE(tools, nullptr);
        EXPECT_EQ(tools->labels.size(), c.mover ? 3u : 2u);
        EXPECT_EQ(tools->labels.front().first, c.firstChoice);
        EXPECT_EQ(tools->currentId, c.firstChoice);
        const TrackParam* second = chain->Find(kTrackChoiceList, 0, 2);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->labels.front().first, 11505);
        TrackRect picture;
        ASSERT_TRUE(chain->GetRect(kTrackContentRect, picture));
        EXPECT_EQ(picture.left, box.left);
        EXPECT_EQ(picture.right, box.right);

        // A click makes the trackers: the handles, then the tool area.
        f.Activate();
        ASSERT_NE(f.frame->Trackers(), nullptr);
        auto* area = dynamic_cast<TrackerGroup*>(f.frame->Trackers()->FindChild(4));
        ASSERT_NE(area, nullptr);
        EXPECT_NE(area->FindChild(5), nullptr);
        auto* toolArea = dynamic_cast<ToolArea*>(area->FindChild(6));
        ASSERT_NE(toolArea, nullptr);
        EXPECT_EQ(toolArea->FindChild(10) != nullptr, c.mover);
        EXPECT_NE(toolArea->FindChild(11), nullptr);
        if (!c.mover) continue;
        EXPECT_EQ(toolArea->DefaultTool(), 10);

        // The mover drags the picture 25 to the right; the frame shows
        // the part of it its box covers.
        const std::string before = f.Text();
        area->Update(*chain);  // places the palettes in their corners
        PressAt(*toolArea, *chain, box.left + 30, 20);
        DragTo(*toolArea, *chain, box.left + 55, 20);
        Release(*toolArea, *chain);
        TrackRect moved;
        ASSERT_TRUE(chain->GetRect(kTrackContentRect, moved));
        EXPECT_EQ(moved.left, picture.left + 25);
        EXPECT_TRUE(f.frame->CropFromItem(*chain, box));
        const std::string after = f.Text();
        EXPECT_NE(after.find("cropleft \"-0.25\";"), std::string::npos) << after;
        EXPECT_NE(after.find("cropright \"0.75\";"), std::string::npos) << after;
        EXPECT_NE(after.find("croptop \"1\";"), std::string::npos) << after;
        // The same rectangle again changes nothing.
        EXPECT_FALSE(f.frame->CropFromItem(*chain, box));
        EXPECT_NE(after, before);
    }
}

}  // namespace
