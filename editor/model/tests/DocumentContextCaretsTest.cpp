// Carets and line marks of a paragraph context on the fixed-metrics device
// (every character 10 wide, a blank 10 wide, ascent 8, descent 2).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "EngineRequest.h"
#include "FixedMetricsDevice.h"
#include "LineLayout.h"
#include "SavedMarks.h"
#include "SpaceNode.h"
#include "WordNode.h"
#include "WordText.h"

namespace {

// A space type that takes no width on the line.
constexpr std::int32_t kZeroWidthSpace = 9;

// A lead-in as far as carets see it: a leaf of kind LEADIN, 20 wide.
class TestLeadin : public Element {
public:
    TestLeadin() : Element(kKindLeadin, 1) {}
    void PlaceOnLine(DeviceKey key, TextDrawState*, std::uint16_t, ExtentRecord*, LineState* line, void*) override
    {
        KeyedRecord* record = GetRecord(key);
        record->SetExtent(Extent{8, 2, 20}, 1);
        if (line != nullptr) line->AddWidth(20);
    }
};

class CaretsTest : public ::testing::Test {
protected:
    CaretsTest() : context(DocumentContext::kParagraphContextKind, nullptr, nullptr) {}

    // The paragraph from a compact text: letters form words, ' ' is a
    // blank, '0' a space of no width, '\n' a forced break; the end item
    // closes it.
    void Build(const std::string& text)
    {
        context.LoadContent(1, nullptr, 0, 0, nullptr);
        ListNode& root = *context.Root();
        std::string word;
        auto add = [&](Element* node) { ASSERT_TRUE(root.InsertChild(node, root.ChildCount(), &context)); };
        auto flush = [&] {
            if (!word.empty()) add(new WordNode(std::make_unique<WordText>(TextString(word.c_str())), 1));
            word.clear();
        };
        for (char c : text) {
            if (c >= 'a' && c <= 'z') {
                word += c;
                continue;
            }
            flush();
            if (c == ' ') add(new SpaceNode(0, 1));
            if (c == '0') add(new SpaceNode(kZeroWidthSpace, 1));
            if (c == '\n') add(new SpaceNode(40, 1));
        }
        flush();
    }

    // Breaks the whole paragraph into lines of the width; the marks that
    // start them (the last one past the end).
    std::vector<int> BreakAll(std::int32_t width)
    {
        std::vector<int> marks{context.NewMark(0, false)};
        for (int guard = 0; guard < 20; ++guard) {
            int next = 0;
            Extent box;
            std::uint16_t flags = 0;
            std::uint8_t byte = 0;
            EXPECT_TRUE(context.BreakLine(marks.back(), &device.state, width, next, box, flags, byte));
            marks.push_back(next);
            if (context.IsMarkAtEnd(next)) break;
        }
        return marks;
    }

    std::string Where(int caret)
    {
        TextString text;
        context.CaretPositionText(text, caret);
        return text.c_str();
    }

    std::int32_t OffsetX(int caret)
    {
        DrawPoint point;
        Extent box;
        context.GetCaretGeometry(caret, point, box);
        return point.x;
    }

    FixedMetricsDevice device;
    DocumentContext context;
};

TEST_F(CaretsTest, StepsByCharacterAndOverWholeItems)
{
    struct Case {
        const char* name;
        std::string text;
        bool forward;
        int steps;  // steps that succeed
        std::vector<std::string> places;
        std::vector<std::int32_t> offsets;
    };
    const Case cases[] = {
        {"through words and a blank",
         "ab cd",
         true,
         5,
         {"PARA:1,WORD:1", "PARA:1", "PARA:2", "PARA:3,WORD:1", "PARA:3"},
         {10, 20, 30, 40, 50}},
        {"one-letter words are single stops", "a b", true, 3, {"PARA:1", "PARA:2", "PARA:3"}, {10, 20, 30}},
        {"two zero-width spaces take no stop", "ab00cd", true, 4, {"PARA:1,WORD:1", "PARA:3", "PARA:4,WORD:1", "PARA:4"}, {10, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        Build(c.text);
        BreakAll(1000);
        const int caret = context.NewCaret();
        int atEnd = -1;
        for (int i = 0; i < c.steps; ++i) {
            ASSERT_TRUE(context.CaretForward(caret, &device.state, atEnd, 0, 0)) << c.name << " step " << i;
            EXPECT_EQ(atEnd, 0);
            EXPECT_EQ(Where(caret), c.places[i]) << c.name << " step " << i;
            EXPECT_EQ(OffsetX(caret), c.offsets[i]) << c.name << " step " << i;
        }
        // The end item is no caret stop: the caret stays.
        const std::string last = Where(caret);
        EXPECT_FALSE(context.CaretForward(caret, &device.state, atEnd, 0, 0)) << c.name;
        EXPECT_EQ(Where(caret), last) << c.name;

        // And back to the start, the offset falling with every step.
        int atStart = 0;
        std::int32_t previous = OffsetX(caret);
        while (context.CaretBackward(caret, &device.state, atStart, 0, 0)) {
            EXPECT_LT(OffsetX(caret), previous) << c.name << " at " << Where(caret);
            previous = OffsetX(caret);
        }
        EXPECT_EQ(atStart, 1);
        EXPECT_EQ(Where(caret), "PARA:0") << c.name;
        EXPECT_EQ(OffsetX(caret), 0) << c.name;
        context.DeleteCaret(caret);
    }
}

TEST_F(CaretsTest, EdgesOfTheParagraph)
{
    Build("ab cd");
    const int caret = context.NewCaret();
    EXPECT_TRUE(context.IsCaretAtEdge(caret, true));
    EXPECT_TRUE(context.IsCaretAtStart(caret));
    ASSERT_TRUE(context.MoveCaretToEdge(caret, false));
    // Before the end item, never after it.
    EXPECT_EQ(Where(caret), "PARA:3");
    EXPECT_TRUE(context.IsCaretAtEdge(caret, false));
    EXPECT_FALSE(context.IsCaretAtEdge(caret, true));
    ASSERT_TRUE(context.MoveCaretToEdge(caret, true));
    EXPECT_EQ(Where(caret), "PARA:0");
}

TEST_F(CaretsTest, LinesStartAtTheirMarksAndHoldTheirCarets)
{
    Build("aaa bbb ccc");
    const std::vector<int> marks = BreakAll(75);
    // Two lines: "aaa bbb " and "ccc".
    ASSERT_EQ(marks.size(), 3u);
    TextString text;
    const int probe = context.NewCaretAtMark(marks[1]);
    EXPECT_EQ(Where(probe), "PARA:4");
    EXPECT_TRUE(context.IsMarkAtEnd(marks[2]));
    EXPECT_TRUE(context.IsMarkAtStart(marks[0]));
    EXPECT_EQ(context.CompareMarks(marks[0], marks[1]), 1);
    EXPECT_EQ(context.CompareMarks(marks[2], marks[1]), 3);
    EXPECT_TRUE(context.IsLineLaidOut(marks[0], marks[1], &device.state));

    // Walking forward the caret leaves the first line exactly at the
    // second line's start.
    const int caret = context.NewCaret();
    int atEnd = 0;
    std::vector<bool> inFirst;
    do {
        inFirst.push_back(context.IsCaretInLine(caret, marks[0], marks[1]));
        EXPECT_NE(context.IsCaretInLine(caret, marks[1], marks[2]), inFirst.back() && Where(caret) != "PARA:4") << Where(caret);
    } while (context.CaretForward(caret, &device.state, atEnd, 0, 0));
    // PARA:0, 1,1, 1,2, 1, 2, 3,1, 3,2, 3 | 4, 5,1, 5,2, 5
    const std::vector<bool> expected{true, true, true, true, true, true, true, true, false, false, false, false};
    EXPECT_EQ(inFirst, expected);

    // The caret placed at a line start, and at the end of the line before.
    ASSERT_TRUE(context.PlaceCaretAtMark(marks[1], 0, false, caret, &device.state));
    EXPECT_EQ(Where(caret), "PARA:4");
    EXPECT_EQ(OffsetX(caret), 0);
    ASSERT_TRUE(context.PlaceCaretAtMark(marks[0], marks[1], true, caret, &device.state));
    EXPECT_EQ(Where(caret), "PARA:3");
    EXPECT_EQ(OffsetX(caret), 70);
    // From a mark, limited to its line.
    EXPECT_EQ(context.SetCaretFromMark(caret, marks[2], 0), context.Root()->ChildCount());
    EXPECT_EQ(Where(caret), "PARA:5");
    EXPECT_TRUE(context.IsCaretBeforeMark(probe, marks[2]));
    EXPECT_TRUE(context.IsMarkBeforeCaret(marks[0], probe));

    // Drawing from the second line's mark draws that line's text only.
    device.facade.calls.clear();
    DrawPoint origin{0, 20};
    context.DrawFromMark(&device.state, origin, marks[1]);
    EXPECT_EQ(device.facade.DrawnTexts(), std::vector<std::u16string>{u"ccc"});
    EXPECT_EQ(origin.x, 30);
}

TEST_F(CaretsTest, AForcedBreakStartsALineMarkedAsForced)
{
    Build("aa\nbb");
    const std::vector<int> marks = BreakAll(1000);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(context.Marks().At(marks[1])->flags & LineMark::kForcedAfter, LineMark::kForcedAfter);
    const int caret = context.NewCaretAtMark(marks[1]);
    EXPECT_EQ(Where(caret), "PARA:2");
    EXPECT_TRUE(context.IsCaretInLine(caret, marks[1], marks[2]));
}

TEST_F(CaretsTest, NoCaretRestsBeforeALeadin)
{
    Build("ab");
    ASSERT_TRUE(context.Root()->InsertChild(new TestLeadin(), 1, &context));
    const std::vector<int> marks = BreakAll(1000);
    const int caret = context.NewCaret();
    ASSERT_TRUE(context.MoveCaretToEdge(caret, true));
    EXPECT_EQ(Where(caret), "PARA:1");
    int atStart = 0;
    EXPECT_FALSE(context.CaretBackward(caret, &device.state, atStart, 0, 0));
    EXPECT_EQ(Where(caret), "PARA:1");
    EXPECT_EQ(context.Carets().At(caret)->flags & CaretRecord::kOffsetXValid, CaretRecord::kOffsetXValid);

    // Placed at the first line's start, it lands behind the lead-in, its
    // offset the lead-in's width.
    ASSERT_TRUE(context.PlaceCaretAtMark(marks[0], 0, false, caret, &device.state));
    EXPECT_EQ(Where(caret), "PARA:1");
    EXPECT_EQ(OffsetX(caret), 20);

    // Asking for the point of a caret at index 0 moves it behind as well.
    const int stray = context.NewCaret();
    DrawPoint point;
    Extent box;
    EXPECT_EQ(context.CaretPoint(stray, marks[0], &device.state, point, Extent{8, 2, 1}, box), DocumentContext::kCaretPointBox);
    EXPECT_EQ(Where(stray), "PARA:1");
    EXPECT_EQ(point.x, 20);
}

TEST_F(CaretsTest, ASavedMarkPutsItsCaretBack)
{
    // ab(1) blank(2) cd(3) blank(4) ef(5) end item(6)
    Build("ab cd ef");
    const int start = context.NewCaret();
    const int end = context.NewCaret();
    const int caret = context.NewCaret();
    ASSERT_TRUE(context.SetCaretFromPositionText(start, "PARA:1"));
    ASSERT_TRUE(context.SetCaretFromPositionText(end, "PARA:3"));
    ASSERT_TRUE(context.SetCaretFromPositionText(caret, "PARA:2"));

    SavedMarkList list;
    EXPECT_TRUE(context.SaveMarks(list, start, end));
    ASSERT_NE(list.Find(caret), nullptr);
    EXPECT_EQ(list.Find(start), nullptr);

    // One record restored alone: inside the range, it goes to the end.
    SavedMark* mark = context.NewSavedMarkWithWhere(caret, kMarkAfterStart | kMarkBeforeEnd);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->markId, 0);
    EXPECT_TRUE(context.RestoreSavedMark(mark, start, end, caret));
    EXPECT_EQ(Where(caret), "PARA:3");
    context.FreeSavedMark(mark);
    EXPECT_EQ(context.NewSavedMark(77, nullptr), nullptr);
}

TEST_F(CaretsTest, HitTestingPlacesCaretsUnderPoints)
{
    Build("aaa bbb ccc");
    const std::vector<int> marks = BreakAll(75);
    ASSERT_EQ(marks.size(), 3u);
    // The view's box of the line: 100 wide.
    const Extent lineBox{8, 2, 100};
    const int caret = context.NewCaret();
    struct Case {
        int line;
        std::int32_t x;
        const char* place;
        std::int32_t offset;
    };
    const Case cases[] = {
        {0, 0, "PARA:0", 0},
        {0, 15, "PARA:1,WORD:1", 10},
        {0, 25, "PARA:1,WORD:2", 20},
        // 90 % of the line's width and beyond its content: the line's end,
        // before the trailing blank.
        {0, 90, "PARA:3", 70},
        {0, 500, "PARA:3", 70},
        // 89 %: the root's own lookup.
        {0, 89, "PARA:4", 80},
        {1, 12, "PARA:5,WORD:1", 10},
        {1, -40, "PARA:4", 0},
        // The last line ends before the end item.
        {1, 95, "PARA:5", 30},
    };
    for (const Case& c : cases) {
        DrawPoint point{c.x, 0};
        ASSERT_TRUE(context.PlaceCaretAtPoint(marks[c.line], marks[c.line + 1], &device.state, caret, lineBox, point, false)) << c.x;
        EXPECT_EQ(Where(caret), c.place) << "line " << c.line << " x " << c.x;
        EXPECT_EQ(point.x, c.offset) << "line " << c.line << " x " << c.x;
        EXPECT_EQ(OffsetX(caret), c.offset);
    }
}

TEST_F(CaretsTest, CaretPointIsTheOffsetFromTheLineStart)
{
    Build("aaa bbb ccc");
    const std::vector<int> marks = BreakAll(75);
    const int caret = context.NewCaret();
    int atEnd = 0;
    for (int i = 0; i < 9; ++i) context.CaretForward(caret, &device.state, atEnd, 0, 0);
    ASSERT_EQ(Where(caret), "PARA:5,WORD:1");
    // Measured against the second line's start: 10 into it.
    DrawPoint point{100, 50};
    Extent box;
    EXPECT_EQ(context.CaretPoint(caret, marks[1], &device.state, point, Extent{8, 2, 1}, box), DocumentContext::kCaretPointBox);
    EXPECT_EQ(point.x, 110);
    EXPECT_EQ(point.y, 50);
    EXPECT_EQ(box.width, 1);
    // A line that starts after the caret.
    const int early = context.NewCaret();
    EXPECT_EQ(context.CaretPoint(early, marks[1], &device.state, point, Extent{8, 2, 1}, box), DocumentContext::kCaretPointBefore);
}

TEST_F(CaretsTest, CaretsKeepTheirPlaceWhenOtherPartsChange)
{
    // a(1) blank(2) ab(3) blank(4) cd(5) end item(6); the caret inside cd.
    Build("a ab cd");
    BreakAll(1000);
    const int caret = context.NewCaret();
    ASSERT_TRUE(context.SetCaretFromPositionText(caret, "PARA:5,WORD:1"));
    const int editor = context.NewCaret();
    // Deleting backwards at the editor caret through the root.
    auto eraseAt = [&](const char* place) {
        EXPECT_TRUE(context.SetCaretFromPositionText(editor, place)) << place;
        EngineRequest erase(8, nullptr);
        bool modified = false;
        std::uint32_t flags = 0;
        Element* removed = nullptr;
        const std::uint16_t answer = context.Root()->ApplyRequestAt(erase, 3, context.CaretPosition(editor), 1, &context, &device.state,
                                                                    &modified, 0, ListNode::SlotForList(&removed), &flags);
        if (removed) removed->Destroy(1);
        return answer;
    };

    // The word before it goes: the caret follows its word.
    EXPECT_NE(eraseAt("PARA:1"), 0) << "remove a";
    EXPECT_EQ(context.Root()->ChildCount(), 5);
    EXPECT_EQ(Where(caret), "PARA:4,WORD:1");
    // A character of a word before it goes: nothing moves.
    EXPECT_NE(eraseAt("PARA:2,WORD:1"), 0) << "remove a of ab";
    EXPECT_EQ(Where(caret), "PARA:4,WORD:1");

    // The caret still steps through the same word and the text before it
    // is what is left.
    context.InvalidateLayout(0);
    BreakAll(1000);
    int atEnd = 0;
    ASSERT_TRUE(context.CaretForward(caret, &device.state, atEnd, 0, 0));
    EXPECT_EQ(Where(caret), "PARA:4");
    ByteBuffer text;
    std::int32_t done = 0;
    const int start = context.NewCaret();
    EXPECT_EQ(context.CopyRangeText(start, caret, done, text, 0), 5u);
    EXPECT_EQ(std::string(text.GetData(), text.GetLength()), " b cd");
}

TEST_F(CaretsTest, RangeTextIsTheSameInEitherOrder)
{
    Build("ab cd ef");
    const int a = context.NewCaret();
    const int b = context.NewCaret();
    ASSERT_TRUE(context.SetCaretFromPositionText(a, "PARA:1,WORD:1"));
    ASSERT_TRUE(context.SetCaretFromPositionText(b, "PARA:5,WORD:1"));
    ByteBuffer forward;
    ByteBuffer backward;
    std::int32_t done = 0;
    const std::uint32_t n = context.CopyRangeText(a, b, done, forward, 0);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(context.CopyRangeText(b, a, done, backward, 0), n);
    EXPECT_EQ(std::string(forward.GetData(), forward.GetLength()), "b cd e");
    EXPECT_EQ(std::string(backward.GetData(), backward.GetLength()), "b cd e");
    EXPECT_EQ(context.CompareCarets(a, b), 1);
    EXPECT_EQ(context.CompareCarets(b, a), 3);
    EXPECT_EQ(context.CompareCarets(a, a), 2);
}

TEST_F(CaretsTest, PathTextRoundTrips)
{
    // ab(1) blank(2) cde(3) blank(4) fgh(5) end item(6)
    Build("ab cde fgh");
    const int caret = context.NewCaret();
    ASSERT_TRUE(context.SetCaretFromPositionText(caret, "PARA:3,WORD:2"));
    ByteBuffer path;
    ASSERT_TRUE(context.CaretPathText(caret, path));
    EXPECT_STREQ(path.GetData(), "31,3;1,2;");

    struct Case {
        const char* text;
        const char* place;
        int rest;  // characters left unread
    };
    const Case cases[] = {
        {"31,5;1,1;", "PARA:5,WORD:1", 0},
        {"31,2;", "PARA:2", 0},
        // A path into no child starts over at the paragraph's start.
        {"31,40;1,1;", "PARA:0", 4},
        // A kind that does not match ends the path.
        {"31,3;2,1;", "PARA:3", 4},
        {"31,3;garbage", "PARA:3", 7},
    };
    for (const Case& c : cases) {
        const char* text = c.text;
        int count = static_cast<int>(std::string(c.text).size());
        ASSERT_TRUE(context.SetCaretFromPathText(caret, text, count)) << c.text;
        EXPECT_EQ(Where(caret), c.place) << c.text;
        EXPECT_EQ(count, c.rest) << c.text;
    }
    // Nothing readable: the caret stays where it was.
    const char* junk = "x";
    int count = 1;
    EXPECT_FALSE(context.SetCaretFromPathText(caret, junk, count));
    EXPECT_EQ(Where(caret), "PARA:3");
}

TEST_F(CaretsTest, SelectionDamageCoversTheChangedHighlight)
{
    Build("aaa bbb ccc");
    const std::vector<int> marks = BreakAll(1000);
    const int anchor = context.NewCaret();
    const int oldEnd = context.NewCaret();
    const int newEnd = context.NewCaret();
    ASSERT_TRUE(context.SetCaretFromPositionText(oldEnd, "PARA:2"));
    ASSERT_TRUE(context.SetCaretFromPositionText(newEnd, "PARA:4"));
    const Extent lineBox{8, 2, 110};
    DamageRects damage;
    // Extending the selection from 40 to 80: only the strip in between
    // changes.
    EXPECT_EQ(context.SelectionDamage(&device.state, marks[0], marks[1], DrawPoint{0, 100}, lineBox, anchor, 2, oldEnd, newEnd, false,
                                      false, 0, damage),
              2);
    DamageRects::Slot slot;
    ASSERT_TRUE(damage.GetFirst(slot));
    EXPECT_EQ(slot.topLeft.x, 40);
    EXPECT_EQ(slot.bottomRight.x, 80);
    EXPECT_EQ(slot.topLeft.y, 108);
    EXPECT_EQ(slot.bottomRight.y, 98);
    EXPECT_FALSE(damage.GetSecond(slot));
}

TEST_F(CaretsTest, BadHandlesAreRefused)
{
    Build("ab");
    const int caret = context.NewCaret();
    const int mark = context.NewMark(0, false);
    const int unknown = 77;
    int flag = 0;
    DrawPoint point;
    Extent box;
    ByteBuffer buffer;
    std::int32_t done = 0;
    EXPECT_FALSE(context.CaretForward(unknown, &device.state, flag, 0, 0));
    EXPECT_FALSE(context.CaretBackward(0, &device.state, flag, 0, 0));
    EXPECT_FALSE(context.MoveCaretToEdge(unknown, true));
    EXPECT_FALSE(context.DeleteCaret(unknown));
    EXPECT_FALSE(context.DeleteMark(unknown));
    EXPECT_EQ(context.CopyCaret(unknown), 0);
    EXPECT_EQ(context.CopyMark(unknown), 0);
    EXPECT_EQ(context.NewCaretAtMark(unknown), 0);
    EXPECT_EQ(context.CompareCarets(caret, unknown), 0);
    EXPECT_FALSE(context.IsCaretInLine(unknown, mark, 0));
    EXPECT_FALSE(context.PlaceCaretAtPoint(mark, 0, &device.state, unknown, Extent{}, point, false));
    EXPECT_FALSE(context.PlaceCaretAtMark(unknown, 0, false, caret, &device.state));
    EXPECT_EQ(context.CaretPoint(caret, unknown, &device.state, point, Extent{}, box), DocumentContext::kCaretPointNone);
    EXPECT_EQ(context.CopyRangeText(caret, unknown, done, buffer, 0), 0u);
    EXPECT_FALSE(context.CaretPathText(unknown, buffer));
    EXPECT_EQ(context.GetCaretGeometry(unknown, point, box), 0);
    int next = 0;
    std::uint16_t flags = 0;
    std::uint8_t byte = 0;
    EXPECT_FALSE(context.BreakLine(unknown, &device.state, 100, next, box, flags, byte));
    EXPECT_EQ(next, 0);

    // A caret whose position lies in another paragraph's tree is refused
    // as well.
    DocumentContext other(DocumentContext::kParagraphContextKind, nullptr, nullptr);
    other.LoadContent(1, nullptr, 0, 0, nullptr);
    context.Carets().At(caret)->SetPosition(new AttrChain(other.Root(), 0));
    EXPECT_FALSE(context.CaretForward(caret, &device.state, flag, 0, 0));
    EXPECT_FALSE(context.IsCaretAtStart(caret));
    TextString text;
    EXPECT_FALSE(context.CaretPositionText(text, caret));

    // A position text that names no child is not followed.
    const int fresh = context.NewCaret();
    EXPECT_FALSE(context.SetCaretFromPositionText(fresh, "PARA:9,WORD:1"));
    EXPECT_EQ(Where(fresh), "PARA:0");
    EXPECT_FALSE(context.SetCaretFromPositionText(fresh, "PARA:1,WORD:7"));
    EXPECT_EQ(Where(fresh), "PARA:0");
}

TEST_F(CaretsTest, FixedPointsFollowScrollsAndClips)
{
    Build("ab");
    const int caret = context.NewCaret();
    EXPECT_EQ(context.SetCaretOffset(caret, DrawPoint{30, 40}, 0x8003), 0x8003);
    ASSERT_TRUE(context.SetCaretBox(caret, Extent{8, 2, 1}));
    // In the scrolled area and still visible: moved, the box to be measured.
    EXPECT_EQ(
        context.ShiftCaretOffset(caret, DrawPoint{0, 0}, DrawPoint{100, 100}, DrawPoint{5, -10}, DrawPoint{0, 0}, DrawPoint{100, 100}),
        0x8003);
    DrawPoint point;
    Extent box;
    context.GetCaretGeometry(caret, point, box);
    EXPECT_EQ(point, (DrawPoint{35, 30}));
    // Clipped by a rectangle it meets: reduced to the mask.
    EXPECT_EQ(context.ClipCaret(caret, DrawPoint{30, 25}, DrawPoint{10, 10}, 0x8001), 0x8001);
    // Scrolled out of view: every cached value is dropped.
    context.SetCaretOffset(caret, DrawPoint{35, 30}, 0x8003);
    EXPECT_EQ(
        context.ShiftCaretOffset(caret, DrawPoint{0, 0}, DrawPoint{100, 100}, DrawPoint{500, 0}, DrawPoint{0, 0}, DrawPoint{100, 100}), 0);
}

}  // namespace
