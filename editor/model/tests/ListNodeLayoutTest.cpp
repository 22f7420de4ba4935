// Layout, line breaking and drawing of containers on a fixed-metrics device
// (every character 10 wide, a blank 10 wide, ascent 8, descent 2).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AttrChain.h"
#include "DimenDevice.h"
#include "FixedMetricsDevice.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "ParagraphTestSupport.h"
#include "SpaceNode.h"
#include "WordNode.h"
#include "WordText.h"

namespace {

// A leaf with the answers a line breaker asks of special characters: its
// width, whether a break may follow it, and its break penalties. Drawing
// paints its label.
class BoxItem : public Element {
public:
    BoxItem(char16_t label, std::int32_t width, bool breakAfter, std::int16_t breakPenalty, std::int16_t penaltyAfter = 0)
        : Element(kKindSpecChar, 1), label_(label), width_(width), breakAfter_(breakAfter), breakPenalty_(breakPenalty),
          penaltyAfter_(penaltyAfter)
    {}

    void PlaceOnLine(DeviceKey key, TextDrawState*, std::uint16_t style, ExtentRecord* extent, LineState* line, void*) override
    {
        KeyedRecord* record = GetRecord(key);
        if (!record->valid || style != Argument()) {
            SetArgument(style);
            record->SetExtent(Extent{8, 2, width_}, 1);
            if (line != nullptr) {
                line->useWidthB = 1;
                line->widthB = 0;
            }
        } else if (line != nullptr) {
            line->AddWidth(width_);
        }
        if (extent != nullptr) extent->Set(record->extent, 0, 0, 0);
    }
    void Draw(TextDrawState* state, DrawPoint& origin, AttrChain*, std::int32_t& skip, std::int32_t& room) override
    {
        state->Facade()->DrawChars(state->Key(), state->Font(), origin, &label_, 1);
        origin.x += width_;
        room += skip - width_;
        skip = 0;
    }
    bool IsSpaceOrDisplayKind(std::int32_t) const override { return breakAfter_; }
    std::int16_t BreakPenalty() override { return breakPenalty_; }
    std::int16_t PenaltyAfter() override { return penaltyAfter_; }

private:
    char16_t label_;
    std::int32_t width_;
    bool breakAfter_;
    std::int16_t breakPenalty_;
    std::int16_t penaltyAfter_;
};

// East Asian characters as the special characters answer for them: a break
// may follow any of them except those of the no-break-after list (opening
// brackets); none may precede those of the no-break-before list (closing
// punctuation).
bool NoBreakAfter(char16_t c) { return c == u'「' || c == u'（'; }
bool NoBreakBefore(char16_t c) { return c == u'。' || c == u'、' || c == u'」' || c == u'）'; }

std::unique_ptr<Element> MakeWord(const std::u16string& text)
{
    const std::string ascii(text.begin(), text.end());
    return paragraph_test::MakeWord(ascii.c_str());
}

// A paragraph from a compact text: letters form words, ' ' is a blank (a
// break point), '~' an unbreakable blank, '\n' a forced line break, '|'
// a new line (\\), '!' a line break that justifies (\linebreak), '%' a
// box before which no break may be taken, other characters East Asian
// characters. The end item closes it.
std::unique_ptr<ListNode> MakeParagraph(const std::u16string& text)
{
    auto para = std::make_unique<ListNode>(kKindPara, 1);
    std::u16string word;
    auto add = [&](std::unique_ptr<Element> node) { para->InsertChild(node.release(), para->ChildCount() + 1, nullptr); };
    auto flush = [&] {
        if (!word.empty()) add(MakeWord(word));
        word.clear();
    };
    for (char16_t c : text) {
        if (c >= u'a' && c <= u'z') {
            word += c;
            continue;
        }
        flush();
        switch (c) {
        case u' ': add(std::make_unique<SpaceNode>(0, 1)); break;
        case u'~': add(std::make_unique<SpaceNode>(2, 1)); break;
        case u'\n': add(std::make_unique<SpaceNode>(40, 1)); break;
        case u'|': add(std::make_unique<SpaceNode>(37, 1)); break;
        case u'!': add(std::make_unique<SpaceNode>(38, 1)); break;
        case u'%': add(std::make_unique<BoxItem>(u'%', 10, false, ListNode::kForbidBreakPenalty)); break;
        default: add(std::make_unique<BoxItem>(c, 10, !NoBreakAfter(c), NoBreakBefore(c) ? ListNode::kForbidBreakPenalty : 0)); break;
        }
    }
    flush();
    add(std::make_unique<SpaceNode>(10, 1));
    return para;
}

// One line as the document context asks for it.
struct LineResult {
    bool inside = false;
    std::unique_ptr<AttrChain> end;
    std::int16_t before = 0;
    std::int16_t after = 0;
    std::int32_t width = 0;
    int fillOrder = 0;  // of the line's stretch
};

class ListNodeLayoutTest : public ::testing::Test {
protected:
    LineResult BreakLine(ListNode& root, AttrChain* start, std::int32_t lineWidth, std::int16_t afterBefore = 0)
    {
        LineState line;
        line.Init();
        line.lineBase = lineWidth;
        LineResult result;
        AttrChain* end = nullptr;
        result.after = afterBefore;
        result.inside = root.FindLineEnd(device.Key(), &device.state, 1, &line, start, &end, &result.before, &result.after, nullptr);
        result.end.reset(end);
        result.width = line.lineExtent.width;
        result.fillOrder = line.glueA ? line.glueA->Stretch().FilOrder() : 0;
        return result;
    }

    // The text forms of the line ends of a whole paragraph.
    std::vector<std::string> LineEnds(ListNode& root, std::int32_t lineWidth)
    {
        std::vector<std::string> ends;
        std::unique_ptr<AttrChain> start;
        std::int16_t after = 0;
        for (int guard = 0; guard < 50; ++guard) {
            LineResult line = BreakLine(root, start.get(), lineWidth, after);
            if (!line.inside || !line.end) {
                ends.push_back("(none)");
                break;
            }
            ends.push_back(line.end->ToText().c_str());
            after = line.after;
            if (line.end->Next() == nullptr && line.end->Index() >= root.ChildCount()) break;
            start = std::move(line.end);
        }
        return ends;
    }

    FixedMetricsDevice device;
};

TEST_F(ListNodeLayoutTest, BreaksParagraphsAtTheExpectedPlaces)
{
    struct Case {
        const char* name;
        std::u16string text;
        std::int32_t width;
        std::vector<std::string> ends;
    };
    const Case cases[] = {
        // aaa(30) blank(10) bbb(30) blank: the blank that overflows stays
        // on the line, ccc goes to the next.
        {"first fit", u"aaa bbb ccc", 75, {"PARA:4", "PARA:6"}},
        {"everything fits", u"aaa bbb ccc", 200, {"PARA:6"}},
        {"long word alone on its line", u"aaaaaaaaaa bb", 50, {"PARA:2", "PARA:4"}},
        {"long word between short ones", u"aa bbbbbbbbbb cc", 50, {"PARA:2", "PARA:4", "PARA:6"}},
        {"forced break", u"aa\nbb cc", 1000, {"PARA:2", "PARA:6"}},
        {"forced break before the end item", u"aa bb\n", 1000, {"PARA:5"}},
        {"two forced breaks", u"aa\n\nbb", 1000, {"PARA:2", "PARA:3", "PARA:5"}},
        {"breakable blanks", u"aa bb cc", 45, {"PARA:2", "PARA:4", "PARA:6"}},
        {"unbreakable blank keeps its words together", u"aa~bb cc", 45, {"PARA:4", "PARA:6"}},
        {"no break before a forbidding item", u"aa %bb", 35, {"PARA:5"}},
        {"break after the forbidding item's word", u"aa %bb cc", 35, {"PARA:5", "PARA:7"}},
        // Every ideograph is a break point, but not before "。".
        {"East Asian text", u"中文字。好", 35, {"PARA:2", "PARA:6"}},
        // Not after "「", not before "」".
        {"East Asian brackets", u"中中「文」", 35, {"PARA:2", "PARA:6"}},
        {"East Asian text that fits", u"中文字。好", 100, {"PARA:6"}},
    };
    for (const Case& c : cases) {
        auto para = MakeParagraph(c.text);
        EXPECT_EQ(LineEnds(*para, c.width), c.ends) << c.name;
        // Breaking again with the records laid out gives the same lines.
        EXPECT_EQ(LineEnds(*para, c.width), c.ends) << c.name << " (again)";
    }
}

TEST_F(ListNodeLayoutTest, ReportsTheForcingPenaltyOfTheBreak)
{
    auto para = MakeParagraph(u"aa\nbb");
    LineResult first = BreakLine(*para, nullptr, 1000);
    ASSERT_TRUE(first.inside);
    EXPECT_EQ(first.after, ListNode::kForceBreakPenalty);
    LineResult second = BreakLine(*para, first.end.get(), 1000, first.after);
    ASSERT_TRUE(second.inside);
    EXPECT_GT(second.after, -10000);
}

// A line ended by \\ or \newline is set at its natural width, as TeX's
// \hfil\break sets it: its blanks are not stretched to the margin. A
// \linebreak justifies its line.
TEST_F(ListNodeLayoutTest, ANewLineFillsTheLineBeforeIt)
{
    struct Case {
        const char* name;
        std::u16string text;
        bool filled;
    };
    const Case cases[] = {
        {"new line", u"aa bb|cc", true},
        {"line break", u"aa bb!cc", false},
        {"new line, two words after it", u"aa bb|cc dd", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto para = MakeParagraph(c.text);
        LineResult first = BreakLine(*para, nullptr, 65);
        ASSERT_TRUE(first.inside);
        EXPECT_EQ(first.fillOrder >= 1, c.filled);
    }
}

TEST_F(ListNodeLayoutTest, TrimModeDiscardsTheBlanksThatEndALine)
{
    for (const std::int32_t trim : {0, 3, 4}) {
        FixedMetricsDevice local;
        if (trim != 0) local.tags.ints[5659] = trim;
        auto para = MakeParagraph(u"aa bb cc");
        LineState line;
        line.Init();
        line.lineBase = 45;
        AttrChain* end = nullptr;
        std::int16_t before = 0, after = 0;
        ASSERT_TRUE(para->FindLineEnd(local.Key(), &local.state, 1, &line, nullptr, &end, &before, &after, nullptr));
        std::unique_ptr<AttrChain> owned(end);
        EXPECT_EQ(owned->Index(), 2);
        // The blank at the line end: no width in trim mode, its own width
        // otherwise; the line is measured the same way.
        const std::int32_t blank = trim != 0 ? 0 : 10;
        EXPECT_EQ(para->ChildAt(2)->RecordValue(local.Key()), blank) << trim;
        EXPECT_EQ(line.lineExtent.width, 20 + blank) << trim;
    }
}

TEST_F(ListNodeLayoutTest, ABlankDiscardedAtALineEndCountsAgainWhenItMovesInside)
{
    device.tags.ints[5659] = 3;
    auto para = MakeParagraph(u"aa bb cc");
    (void)BreakLine(*para, nullptr, 45);
    ASSERT_EQ(para->ChildAt(2)->RecordValue(device.Key()), 0);
    LineResult wide = BreakLine(*para, nullptr, 1000);
    ASSERT_TRUE(wide.end);
    EXPECT_EQ(wide.end->Index(), 6);
    EXPECT_EQ(para->ChildAt(2)->RecordValue(device.Key()), 10);
    EXPECT_EQ(wide.width, 80);
}

TEST_F(ListNodeLayoutTest, ALineEndsInsideANestedRunAndGoesOnFromThere)
{
    // aa blank MATH[bb blank cc blank dd] blank ee
    auto para = std::make_unique<ListNode>(kKindPara, 1);
    auto math = std::make_unique<ListNode>(kKindMath, 0x0300);
    for (const char16_t* w : {u"bb", u" ", u"cc", u" ", u"dd"}) {
        std::unique_ptr<Element> item = w[0] == u' ' ? std::unique_ptr<Element>(std::make_unique<SpaceNode>(0, 1)) : MakeWord(w);
        math->InsertChild(item.release(), math->ChildCount() + 1, nullptr);
    }
    std::vector<std::unique_ptr<Element>> items;
    items.push_back(MakeWord(u"aa"));
    items.push_back(std::make_unique<SpaceNode>(0, 1));
    items.push_back(std::move(math));
    items.push_back(std::make_unique<SpaceNode>(0, 1));
    items.push_back(MakeWord(u"ee"));
    items.push_back(std::make_unique<SpaceNode>(10, 1));
    for (auto& item : items) para->InsertChild(item.release(), para->ChildCount() + 1, nullptr);

    EXPECT_EQ(LineEnds(*para, 65), (std::vector<std::string>{"PARA:3,MATH:2", "PARA:4", "PARA:6"}));
}

TEST_F(ListNodeLayoutTest, BadArgumentsAreRefused)
{
    auto para = MakeParagraph(u"aa bb");
    std::int16_t before = 0, after = 0;
    AttrChain* end = nullptr;
    EXPECT_FALSE(para->FindLineEnd(device.Key(), &device.state, 1, nullptr, nullptr, &end, &before, &after, nullptr));
    LineState line;
    line.Init();
    line.lineBase = 100;
    EXPECT_FALSE(para->FindLineEnd(device.Key(), &device.state, 1, &line, nullptr, nullptr, &before, &after, nullptr));
    // A start past the last child is taken as the end of the paragraph.
    AttrChain past(para.get(), 99);
    EXPECT_TRUE(para->FindLineEnd(device.Key(), &device.state, 1, &line, &past, &end, &before, &after, nullptr));
    std::unique_ptr<AttrChain> owned(end);
    ASSERT_TRUE(owned);
    EXPECT_EQ(owned->Index(), para->ChildCount());
    // An empty container has no line to end.
    ListNode empty(kKindList, 1);
    end = nullptr;
    EXPECT_FALSE(empty.FindLineEnd(device.Key(), &device.state, 1, &line, nullptr, &end, &before, &after, nullptr));
    EXPECT_EQ(end, nullptr);
}

TEST_F(ListNodeLayoutTest, DrawsTheChildrenOfALineInOrder)
{
    struct Case {
        const char* name;
        std::int32_t skip;
        std::int32_t room;
        std::vector<std::u16string> texts;
        std::vector<std::int32_t> xs;
    };
    // Line 2 of "aaaa bb cc" at width 55 is "bb cc" (bb at 0, blank, cc at 30).
    const Case cases[] = {
        {"whole line", 0, 1000, {u"bb", u"cc"}, {100, 130}},
        {"first child passed over", 25, 1000, {u"cc"}, {130}},
        {"room used up", 0, 15, {u"bb"}, {100}},
    };
    for (const Case& c : cases) {
        FixedMetricsDevice local;
        auto para = MakeParagraph(u"aaaa bb cc");
        // Every line is laid out before one is drawn.
        std::unique_ptr<AttrChain> start;
        for (int n = 0; n < 2; ++n) {
            LineState line;
            line.Init();
            line.lineBase = 55;
            AttrChain* end = nullptr;
            std::int16_t before = 0, after = 0;
            ASSERT_TRUE(
                para->FindLineEnd(local.Key(), &local.state, 1, &line, n == 0 ? nullptr : start.get(), &end, &before, &after, nullptr));
            if (n == 0) start.reset(end);
            else delete end;
        }
        ASSERT_EQ(start->Index(), 2);
        local.facade.calls.clear();

        DrawPoint origin{100, 50};
        std::int32_t skip = c.skip;
        std::int32_t room = c.room;
        para->Draw(&local.state, origin, start.get(), skip, room);
        EXPECT_EQ(local.facade.DrawnTexts(), c.texts) << c.name;
        std::vector<std::int32_t> xs;
        for (const RecordedDraw& call : local.facade.calls) {
            if (call.kind == RecordedDraw::kChars) {
                xs.push_back(call.point.x);
                EXPECT_EQ(call.point.y, 50) << c.name;
            }
        }
        EXPECT_EQ(xs, c.xs) << c.name;
    }
}

TEST_F(ListNodeLayoutTest, DrawingFromInsideAChildFinishesThatChildFirst)
{
    // aa LIST[bb cc] dd: from inside the list after bb.
    auto para = std::make_unique<ListNode>(kKindPara, 1);
    auto list = std::make_unique<ListNode>(kKindList, 1);
    list->InsertChild(MakeWord(u"bb").release(), 1, nullptr);
    list->InsertChild(MakeWord(u"cc").release(), 2, nullptr);
    para->InsertChild(MakeWord(u"aa").release(), 1, nullptr);
    para->InsertChild(list.release(), 2, nullptr);
    para->InsertChild(MakeWord(u"dd").release(), 3, nullptr);
    para->InsertChild(new SpaceNode(10, 1), 4, nullptr);
    ASSERT_EQ(BreakLine(*para, nullptr, 1000).end->Index(), 4);
    device.facade.calls.clear();

    AttrChain start(para.get(), 2);
    start.SetNext(new AttrChain(para->ChildAt(2), 1));
    DrawPoint origin{0, 0};
    std::int32_t skip = 0;
    std::int32_t room = 1000;
    para->Draw(&device.state, origin, &start, skip, room);
    EXPECT_EQ(device.facade.DrawnTexts(), (std::vector<std::u16string>{u"cc", u"dd"}));
    EXPECT_EQ(origin.x, 40);
}

TEST_F(ListNodeLayoutTest, AnEmptyPartDrawsItsBoxAndAdvances)
{
    ListNode part(kKindNum, 1);
    ExtentRecord placed;
    part.PlaceOnLine(device.Key(), &device.state, 0x0300, &placed, nullptr, nullptr);
    EXPECT_EQ(placed.extent, (Extent{8, 2, 10}));

    DrawPoint origin{100, 50};
    std::int32_t skip = 0;
    std::int32_t room = 1000;
    part.Draw(&device.state, origin, nullptr, skip, room);
    ASSERT_EQ(device.facade.calls.size(), 1u);
    const RecordedDraw& box = device.facade.calls[0];
    EXPECT_EQ(box.kind, RecordedDraw::kBox);
    EXPECT_EQ(box.point, (DrawPoint{100, 50}));
    EXPECT_EQ(box.extent.width, 10);
    EXPECT_EQ(box.extent.height, 8);
    EXPECT_EQ(origin.x, 110);
    EXPECT_EQ(room, 990);
}

TEST_F(ListNodeLayoutTest, PlacingAListMeasuresItsChildrenOnceForTheStyle)
{
    auto list = std::make_unique<ListNode>(kKindList, 1);
    list->InsertChild(MakeWord(u"aa").release(), 1, nullptr);
    list->InsertChild(new SpaceNode(0, 1), 2, nullptr);
    list->InsertChild(MakeWord(u"bbb").release(), 3, nullptr);
    ExtentRecord placed;
    list->PlaceOnLine(device.Key(), &device.state, 1, &placed, nullptr, nullptr);
    EXPECT_EQ(placed.extent, (Extent{8, 2, 60}));
    EXPECT_TRUE(list->TestRecordTree(device.Key(), true));

    // A reused record is added to the line as a width only.
    LineState line;
    line.Init();
    list->SetKind(kKindGroup);
    list->PlaceOnLine(device.Key(), &device.state, 1, &placed, &line, nullptr);
    EXPECT_EQ(line.widthA, 60);

    // After a change the children are measured again.
    static_cast<WordNode*>(list->ChildAt(3))->Chars()->DeleteStops(0, 1);
    list->ChildAt(3)->SetRecordValueTree(0, 0, false);
    list->SetRecordValueTree(0, 0, false);
    list->PlaceOnLine(device.Key(), &device.state, 1, &placed, nullptr, nullptr);
    EXPECT_EQ(placed.extent.width, 50);
}

TEST_F(ListNodeLayoutTest, ExtentsWithSkips)
{
    ListNode list(kKindList, 1);
    KeyedRecord* record = list.GetRecord(device.Key());
    record->SetExtent(Extent{8, 2, 30}, 1);
    record->SetValue1(7);  // leftSkipWidth
    record->SetValue2(12);  // rightMeasure
    record->SetValue3(-4);  // rightBase

    Extent extent;
    list.GetExtent(extent, device.Key());
    EXPECT_EQ(extent, (Extent{8, 2, 30})) << "no skips: the stored extent";

    TexGlue skip(kUnitPt, 5 * 65536);
    list.SetLeftSkip(&skip);
    list.SetRightSkip(&skip);
    list.GetExtent(extent, device.Key());
    EXPECT_EQ(extent, (Extent{8, 16, 37}));
    EXPECT_EQ(list.RecordValue(device.Key()), 37);
    list.ContentExtent(extent, device.Key());
    EXPECT_EQ(extent, (Extent{8, 2, 30}));

    ListNode unmeasured(kKindList, 1);
    unmeasured.GetExtent(extent, device.Key());
    EXPECT_EQ(extent, Extent{});
    EXPECT_EQ(unmeasured.RecordValue(device.Key()), 0);
}

TEST_F(ListNodeLayoutTest, RecordValueOfRunsSumsTheChildrenUpToTheCap)
{
    for (const std::int32_t kind : {kKindMath, kKindTagdRun}) {
        ListNode run(kind, 0x0300);
        for (int i = 0; i < 3; ++i) {
            auto item = std::make_unique<BoxItem>(u'x', 600000000, false, 0);
            item->GetRecord(device.Key())->SetExtent(Extent{0, 0, 600000000}, 1);
            run.InsertChild(item.release(), i + 1, nullptr);
        }
        // 600000000 is below 2^30, 1200000000 above: the third is not added.
        EXPECT_EQ(run.RecordValue(device.Key()), 1200000000) << kind;
    }
}

TEST_F(ListNodeLayoutTest, RangeExtentNeedsValidRecords)
{
    auto para = MakeParagraph(u"aa bb cc");
    (void)BreakLine(*para, nullptr, 1000);
    AttrChain from(para.get(), 1);
    AttrChain to(para.get(), 3);
    Extent extent;
    ASSERT_TRUE(para->RangeExtent(device.Key(), &from, &to, extent));
    EXPECT_EQ(extent, (Extent{8, 2, 30}));

    para->ChildAt(3)->SetRecordValueTree(0, 0, false);
    Extent untouched{1, 1, 1};
    EXPECT_FALSE(para->RangeExtent(device.Key(), &from, &to, untouched));
    EXPECT_EQ(untouched, (Extent{1, 1, 1}));
}

TEST_F(ListNodeLayoutTest, TheLeftSkipBecomesStretchableUnlessTheLineKeepsIt)
{
    struct Case {
        const char* name;
        std::uint8_t markA;
        std::uint8_t breakMark;
        std::int32_t property;  // 5659, 0 for none
        bool stretchable;
    };
    const Case cases[] = {
        {"plain line", 0, 0, 0, true},
        {"marked line keeps it", 1, 0, 0, false},
        {"value 2 cancels the mark", 1, 0, 2, true},
        {"justified paragraph keeps it", 0, 1, 4, false},
        {"4 outside a paragraph walk", 0, 0, 4, true},
    };
    for (const Case& c : cases) {
        FixedMetricsDevice local;
        if (c.property != 0) local.tags.ints[5659] = c.property;
        LineState line;
        line.Init();
        line.markA = c.markA;
        line.breakMark = c.breakMark;
        ListNode para(kKindPara, 1);
        EXPECT_EQ(para.StartsWithPlainSkip(&line, &local.state, nullptr), c.stretchable) << c.name;
        EXPECT_EQ(line.glueA->Stretch().FilOrder(), c.stretchable ? 1 : 0) << c.name;
    }
}

}  // namespace

namespace {

// A leaf that leaves glue pending at the two edges of the line it is placed
// on, as spaces do: natural widths before and after in points.
class EdgeGlueItem : public Element {
public:
    EdgeGlueItem(std::int32_t before, std::int32_t after) : Element(kKindSpecChar, 1), before_(before), after_(after) {}
    void PlaceOnLine(DeviceKey key, TextDrawState*, std::uint16_t style, ExtentRecord* extent, LineState* line, void*) override
    {
        SetArgument(style);
        GetRecord(key)->SetExtent(Extent{8, 2, 10}, 1);
        if (line != nullptr) {
            const TexGlue before(kUnitPt, before_ * 65536);
            const TexGlue after(kUnitPt, after_ * 65536);
            line->AddGlueA(&before, nullptr);
            line->AddGlueB(&after, nullptr);
        }
        if (extent != nullptr) extent->Set(GetRecord(key)->extent, 0, 0, 0);
    }

private:
    std::int32_t before_;
    std::int32_t after_;
};

std::int32_t PointsOnDevice(FixedMetricsDevice& device, std::int32_t points)
{
    const TexGlue glue(kUnitPt, points * 65536);
    const DimenDevice converter(device.state);
    return glue.Natural().ToDevice(&converter);
}

}  // namespace

// A list laid out afresh keeps the glue its children leave at the line's
// edges as its spaces before and after (the trailing one's width in the
// record); the caller's pending glue is the same afterwards. An empty part
// measures like "M" and keeps no spaces.
TEST_F(ListNodeLayoutTest, AListKeepsThePendingSpacesOfItsChildren)
{
    struct Case {
        const char* name;
        std::int32_t kind;
        std::vector<std::pair<std::int32_t, std::int32_t>> items;  // glue before, after (pt)
        std::int32_t before, after;  // the list's skips (pt)
        Extent extent;
    };
    const Case cases[] = {
        {"empty subscript", kKindSub, {}, 0, 0, Extent{8, 2, 10}}, {"empty superscript", kKindSuper, {}, 0, 0, Extent{8, 2, 10}},
        {"one item", kKindList, {{3, 4}}, 3, 4, Extent{8, 2, 10}}, {"glue adds up", kKindNum, {{3, 0}, {2, 5}}, 5, 5, Extent{8, 2, 20}},
        {"no glue", kKindGroup, {{0, 0}}, 0, 0, Extent{8, 2, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListNode list(c.kind, 1);
        int at = 1;
        for (auto [before, after] : c.items) list.InsertChild(new EdgeGlueItem(before, after), at++, nullptr);
        // Spaces left from an earlier layout go.
        const TexGlue stale(kUnitPt, 9 * 65536);
        list.SetLeftSkip(&stale);
        list.SetRightSkip(&stale);

        LineState line;
        line.Init();
        const TexGlue callerBefore(kUnitPt, 7 * 65536);
        const TexGlue callerAfter(kUnitPt, 11 * 65536);
        line.SetGlueA(&callerBefore, nullptr);
        line.SetGlueB(&callerAfter, nullptr);

        ExtentRecord placed;
        list.PlaceOnLine(device.Key(), &device.state, 0x0300, &placed, &line, nullptr);
        Extent content;
        list.ContentExtent(content, device.Key());
        EXPECT_EQ(content, c.extent);
        const auto skipPoints = [](const TexGlue* glue) { return glue == nullptr ? 0 : glue->Natural().Value() / 65536; };
        EXPECT_EQ(skipPoints(list.Skips().LeftSkip()), c.before);
        EXPECT_EQ(skipPoints(list.Skips().RightSkip()), c.after);
        EXPECT_EQ(list.GetRecord(device.Key())->Value2(), PointsOnDevice(device, c.after));
        // The caller's pending spaces are untouched.
        EXPECT_EQ(line.glueA->Natural().Value(), 7 * 65536);
        EXPECT_EQ(line.glueB->Natural().Value(), 11 * 65536);
    }
}

// A paragraph laid out on a line that ends the paragraph gets its tag's
// space after it: the line grows by it and the record keeps it as the
// trailing space.
TEST_F(ListNodeLayoutTest, AParagraphEndingTheLineTakesItsTagsSpaceAfter)
{
    constexpr int kSpaceAfterParagraph = 5635;
    device.tags.ints[kSpaceAfterParagraph] = 6;
    const std::int32_t six = PointsOnDevice(device, 6);
    ASSERT_GT(six, 0);
    for (const bool ends : {false, true}) {
        SCOPED_TRACE(ends ? "ends the paragraph" : "inside the paragraph");
        ListNode para(kKindPara, 1);
        para.InsertChild(new EdgeGlueItem(0, 0), 1, nullptr);
        LineState line;
        line.Init();
        line.lineExtent = Extent{8, 2, 0};
        line.markB = ends ? 1 : 0;
        ExtentRecord placed;
        para.PlaceOnLine(device.Key(), &device.state, 1, &placed, &line, nullptr);
        EXPECT_EQ(line.lineExtent.height, ends ? 8 + six : 8);
        EXPECT_EQ(para.GetRecord(device.Key())->Value2(), ends ? six : 0);
        const TexGlue* after = para.Skips().RightSkip();
        EXPECT_EQ(after != nullptr ? after->Natural().Value() : 0, ends ? 6 * 65536 : 0);
    }
}

namespace {

// A leaf of a given atom class that keeps the classes it was told it sits
// between.
class AtomItem : public Element {
public:
    explicit AtomItem(std::int32_t atomClass) : Element(kKindSpecChar, 1), class_(atomClass) {}
    void PlaceOnLine(DeviceKey key, TextDrawState*, std::uint16_t style, ExtentRecord* extent, LineState*, void*) override
    {
        SetArgument(style);
        GetRecord(key)->SetExtent(Extent{8, 2, 10}, 1);
        if (extent != nullptr) {
            seen = {extent->code, static_cast<std::int32_t>(extent->reserved)};
            extent->Set(GetRecord(key)->extent, 0, 0, 0);
        }
    }
    std::int32_t AtomClass() const override { return class_; }

    std::pair<std::int32_t, std::int32_t> seen{-1, -1};

private:
    std::int32_t class_;
};

class TaggedList : public ListNode {
public:
    TaggedList(std::int32_t kind, std::int32_t tagId) : ListNode(kind, 1), tag_(TagRef::Make(nullptr, tagId, 1)) {}
    TagRef* GetTag() const override { return const_cast<TagRef*>(&tag_); }

private:
    TagRef tag_;
};

}  // namespace

// Each child of a row learns the atom classes of its neighbours: the first
// sits after an opening (nothing for a displayed row), the last before a
// closing.
TEST_F(ListNodeLayoutTest, ChildrenAreLaidOutBetweenTheirNeighboursAtomClasses)
{
    struct Case {
        const char* name;
        std::int32_t kind;
        std::vector<std::int32_t> classes;
        std::vector<std::pair<std::int32_t, std::int32_t>> seen;
    };
    const Case cases[] = {
        {"one atom", kKindMath, {2}, {{4, 5}}},
        {"bin ord rel", kKindList, {2, 0, 3}, {{4, 0}, {2, 3}, {0, 5}}},
        {"displayed row", kKindDisplayed, {1, 6}, {{0, 6}, {1, 5}}},
        {"inner part", kKindSub, {7, 7}, {{4, 7}, {7, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListNode list(c.kind, 1);
        std::vector<AtomItem*> items;
        for (std::int32_t cls : c.classes) {
            items.push_back(new AtomItem(cls));
            list.InsertChild(items.back(), list.ChildCount() + 1, nullptr);
        }
        ExtentRecord placed;
        list.PlaceOnLine(device.Key(), &device.state, 0x0300, &placed, nullptr, nullptr);
        for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->seen, c.seen[i]) << "child " << i + 1;
    }
}

// A list with a tag is measured with the tag's style pushed: a paragraph
// that ends takes the space after that its own tag sets, and the style is
// popped again afterwards.
TEST_F(ListNodeLayoutTest, AListIsMeasuredWithItsTagsStyleInForce)
{
    constexpr int kSpaceAfterParagraph = 5635;
    constexpr std::int32_t kTag = 7;
    device.tags.tagInts[kTag][kSpaceAfterParagraph] = 6;
    const std::int32_t six = PointsOnDevice(device, 6);
    struct Case {
        const char* name;
        bool tagged;
        std::int32_t tagId;
        std::int32_t spaceAfter;  // pt
    };
    const Case cases[] = {
        {"own tag sets the space", true, kTag, 6},
        {"a tag without the property", true, kTag + 1, 0},
        {"no tag", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ListNode> para;
        if (c.tagged) {
            para = std::make_unique<TaggedList>(kKindPara, c.tagId);
        } else {
            para = std::make_unique<ListNode>(kKindPara, 1);
        }
        para->InsertChild(new EdgeGlueItem(0, 0), 1, nullptr);
        LineState line;
        line.Init();
        line.lineExtent = Extent{8, 2, 0};
        line.markB = 1;
        ExtentRecord placed;
        para->PlaceOnLine(device.Key(), &device.state, 1, &placed, &line, nullptr);
        const TexGlue* after = para->Skips().RightSkip();
        EXPECT_EQ(after != nullptr ? after->Natural().Value() : 0, c.spaceAfter * 65536);
        EXPECT_EQ(para->GetRecord(device.Key())->Value2(), c.spaceAfter != 0 ? six : 0);
        EXPECT_TRUE(device.tags.pushed.empty());
    }
}
