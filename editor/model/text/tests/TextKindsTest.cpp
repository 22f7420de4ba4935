// The text kinds beyond reading and writing: malformed text, the editing
// operations at a node, and layout and drawing on the fixed-metrics device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AttrChain.h"
#include "CellListNode.h"
#include "DocumentContext.h"
#include "DocumentContextFixture.h"
#include "EngineRequest.h"
#include "FixedMetricsDevice.h"
#include "LineLayout.h"
#include "MathNode.h"
#include "NodeFactory.h"
#include "SpaceNode.h"
#include "SpecCharNode.h"
#include "TextTestNames.h"
#include "WordNode.h"

using namespace text_test;

namespace {

class TextKinds : public ::testing::Test {
protected:
    TextNames names;

    // One node read from the text with the reader's answer.
    std::unique_ptr<Element> ReadOne(const std::string& text, std::uint16_t& code, std::uint16_t style = 1)
    {
        TextRun scanner(text.data(), static_cast<int>(text.size()), nullptr);
        ReadNodeBlock block;
        block.scanner = &scanner;
        block.style = style;
        code = ReadNode(block);
        return std::move(block.node);
    }
};

// ---- Malformed text -----------------------------------------------------------------------

struct Malformed {
    const char* text;
    std::uint16_t code;  // the reader's answer
    std::int32_t kind;  // the node made
    const char* kept;  // what it holds (written), "" for nothing
};

TEST_F(TextKinds, MalformedTextGivesTheErrorCodeAndKeepsWhatWasRead)
{
    const Malformed cases[] = {
        {"$x+y", kReadMalformed, kKindMath, "$x+y$"},  // unclosed zone
        {"\\QTR{em}{ab cd", kReadMalformed, kKindTagdRun, "\\QTR{em}{ab cd}"},  // unclosed content
        {"\\QTR{em} ab", kReadMalformed, kKindTagdRun, "\\QTR{em}{}"},  // no content group
        {"\\QTR{em", kReadMalformed, kKindTagdRun, "\\QTR{}{}"},  // unclosed name
        {"\\QTR", kReadMalformed, kKindTagdRun, "\\QTR{}{}"},  // no arguments at all
        {"{ab cd", kReadOk, kKindGroup, "{ab cd}"},  // the text ends the group
        {"a\\hspace b", kReadOk, kKindWord, "a"},  // the word before it
        {"\\hspace b", kReadMalformed, kKindSpace, "\\hspace{0pt}"},  // no argument group
        {"{ab $x}", kReadMalformed, kKindGroup, "{ab $x$}"},  // a zone left open inside
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint16_t code = 0;
        std::unique_ptr<Element> node = ReadOne(c.text, code);
        EXPECT_EQ(code, c.code);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Kind(), c.kind);
        EXPECT_EQ(WriteNode(*node), c.kept);
    }
}

TEST_F(TextKinds, SpaceArgumentsOfWrongFormAreReadAsTheyCan)
{
    // A missing, empty or wrong argument leaves the space's defaults; the
    // text after it is read on as text.
    const std::pair<const char*, const char*> cases[] = {
        {"a\\linebreak[]b", "a\\linebreak b"},
        {"a\\linebreak[9]b", "a\\linebreak b"},
        {"a\\hspace{\\stretch{500}}b", "a\\hspace{\\stretch{100}}b"},
    };
    for (const auto& [text, written] : cases) {
        SCOPED_TRACE(text);
        std::uint16_t code = 0;
        auto para = ReadParagraph(text, &code);
        EXPECT_NE(code, kReadMalformed);
        EXPECT_EQ(WriteNode(*para), written);
    }
}

// An alignment tab outside an alignment (an environment of the document's
// own that TeX sets as a table) is kept as TeX; it once ended the reading
// and the rest of the paragraph was lost.
TEST_F(TextKinds, AnAlignmentTabInRunningTextKeepsTheRestOfTheParagraph)
{
    const std::pair<const char*, const char*> cases[] = {
        {"first & one, second & two", "first \\QTO{TeX}{&} one, second \\QTO{TeX}{&} two"},
        {"a&b", "a\\QTO{TeX}{&}b"},
        {"x &{y} z", "x \\QTO{TeX}{&{y}} z"},
    };
    for (const auto& [text, written] : cases) {
        SCOPED_TRACE(text);
        std::uint16_t code = 0;
        auto para = ReadParagraph(text, &code);
        EXPECT_NE(code, kReadMalformed);
        EXPECT_EQ(WriteNode(*para), written);
    }
}

// ---- Editing at a node ------------------------------------------------------------------------

struct Typed {
    char16_t current;
    char16_t typed;
    char16_t result;  // 0: no merge
};

TEST_F(TextKinds, TypedPunctuationMergesIntoItsLigature)
{
    const Typed cases[] = {
        {u'-', u'-', 0x2013}, {0x2013, u'-', 0x2014}, {u'!', u'`', 0x00A1}, {u'?', u'`', 0x00BF},
        {u'`', u'`', 0x201C}, {u'\'', u'\'', 0x201D}, {u'-', u'+', 0},      {0x2014, u'-', 0},
    };
    for (const Typed& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.current) * 1000 + c.typed);
        SpecCharNode node(c.current, 13, 1);
        EngineRequest request(11, nullptr);
        request.SetPair(0, IdPair(c.typed, 0));
        bool modified = false;
        const std::uint16_t answer = node.ApplyRequestAt(request, 2, nullptr, 1, nullptr, nullptr, &modified, 0, nullptr, nullptr);
        EXPECT_EQ(answer, c.result ? 1 : 0);
        EXPECT_EQ(modified, c.result != 0);
        if (c.result) { EXPECT_EQ(node.Current(), c.result); }
    }
    // Quotes made from the ASCII characters turn into typographic ones.
    EXPECT_EQ(SpecCharNode(u'\'', 13, 1).Current(), 0x2019);
    EXPECT_EQ(SpecCharNode(u'\'', 13, 1).CharClass(), 6);
    // In mathematics only an opening quote merges.
    SpecCharNode minus(u'-', 2, 0x0302);
    EngineRequest request(11, nullptr);
    request.SetPair(0, IdPair(u'-', 0));
    EXPECT_EQ(minus.ApplyRequestAt(request, 2, nullptr, 0x0302, nullptr, nullptr, nullptr, 0, nullptr, nullptr), 0);
}

TEST_F(TextKinds, CharacterModesAndMathematicsForms)
{
    EXPECT_EQ(SpecCharNode::ModeOf(u'+'), 0);
    EXPECT_EQ(SpecCharNode::ModeOf(0x00B1), 2);
    EXPECT_EQ(SpecCharNode::ModeOf(0x20AC), 1);
    EXPECT_EQ(SpecCharNode::ModeOf(0x4E2D), 0);
    EXPECT_EQ(SpecCharNode::ModeOf(0xE050), 2);

    // A "-" laid out in mathematics is measured and drawn as the minus
    // sign and written as "-"; back in text it is "-" again.
    FixedMetricsDevice device;
    SpecCharNode dash(u'-', 2, 0x0302);
    dash.PlaceOnLine(device.Key(), &device.state, 0x0302, nullptr, nullptr, nullptr);
    EXPECT_EQ(dash.Current(), 0x2212);
    EXPECT_EQ(WriteNode(dash), "-");
    dash.PlaceOnLine(device.Key(), &device.state, 1, nullptr, nullptr, nullptr);
    EXPECT_EQ(dash.Current(), u'-');
}

TEST_F(TextKinds, MarksAreAddedOrReplacedAsTheSettingSays)
{
    struct Setting : NodeFactoryServices {
        std::int32_t value = 0;
        bool GetIntSetting(int section, int key, std::int32_t& out) override
        {
            if (section != kMarkSettingSection || key != kMarkSettingKey) return false;
            out = value;
            return true;
        }
    } setting;
    Services().nodeFactory = &setting;
    const char16_t base[] = {u'a', 0x0301};
    const char16_t more[] = {0, 0x0308};
    SpecCharNode appended(base, 2, 13, 1);
    appended.SetCodes(more, 2);
    EXPECT_EQ(appended.Codes(), (std::vector<char16_t>{u'a', 0x0301, 0x0308}));
    setting.value = 1;
    SpecCharNode replaced(base, 2, 13, 1);
    replaced.SetCodes(more, 2);
    EXPECT_EQ(replaced.Codes(), (std::vector<char16_t>{u'a', 0x0308}));
    Services().nodeFactory = nullptr;
}

TEST_F(TextKinds, RunsMergeOnlyWithTheirOwnKindAndTag)
{
    auto para = ReadParagraph("\\QTR{em}{ab}\\QTR{em}{cd}\\QTR{bf}{ef}$x$");
    ASSERT_EQ(KindsOf(*para), "TAGDRUN TAGDRUN TAGDRUN MATH");
    Element* first = para->ChildAt(1);
    AttrChain* seam = nullptr;
    EXPECT_EQ(first->MergeWith(para->ChildAt(2), nullptr, 0, &seam), 1);
    ASSERT_NE(seam, nullptr);
    EXPECT_EQ(seam->Index(), 1);
    delete seam;
    para->RemoveChild(2, true, false);
    EXPECT_EQ(WriteNode(*first), "\\QTR{em}{abcd}");
    EXPECT_EQ(first->MergeWith(para->ChildAt(2), nullptr, 0, nullptr), 0);  // another tag
    EXPECT_EQ(first->MergeWith(para->ChildAt(3), nullptr, 0, nullptr), 0);  // another kind
}

TEST_F(TextKinds, ConvertingRunsTakesOutTheInnerRuns)
{
    auto para = ReadParagraph("$a\\text{if}b$");
    auto* zone = static_cast<MathNode*>(para->ChildAt(1));
    std::unique_ptr<Element> list = zone->ConvertRun(MathNode::kTakeOutText, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Kind(), kKindList);
    EXPECT_EQ(KindsOf(*list), "MATH WORD MATH");
    EXPECT_EQ(zone->ChildCount(), 0);
    // Nothing to take out: no list, the run unchanged.
    auto plain = ReadParagraph("$ab$");
    auto* plainZone = static_cast<MathNode*>(plain->ChildAt(1));
    EXPECT_EQ(plainZone->ConvertRun(MathNode::kTakeOutText, nullptr, nullptr), nullptr);
    EXPECT_EQ(WriteNode(*plainZone), "$ab$");
}

TEST_F(TextKinds, ASealedCellIsOneItem)
{
    CellListNode cell(kKindEntry, 0x0302);
    cell.InsertChild(new SpecCharNode(u'x', 13, 0x0302), 1, nullptr);
    cell.InsertChild(new SpecCharNode(u'y', 13, 0x0302), 2, nullptr);
    EXPECT_EQ(cell.ChildCount(), 2);
    cell.SetSealed(1);
    EXPECT_EQ(cell.ChildCount(), 1);
    EXPECT_EQ(cell.ChildAt(1), nullptr);
    EXPECT_TRUE(cell.IsValidIndex(1));
    EXPECT_FALSE(cell.IsValidIndex(2));
    AttrChain* position = new AttrChain(&cell, 0);
    EXPECT_TRUE(cell.MovePosition(&position, 2, 0, 0, 0));
    EXPECT_EQ(position->Index(), 1);
    EXPECT_FALSE(cell.MovePosition(&position, 2, 0, 0, 0));
    delete position;
    EXPECT_EQ(WriteNode(cell), "xy");
    EngineRequest typing(11, nullptr);
    EXPECT_EQ(cell.ApplyRequestAt(typing, 2, nullptr, 0x0302, nullptr, nullptr, nullptr, 0, nullptr, nullptr), 1);
    EXPECT_EQ(WriteNode(cell), "xy");
    cell.SetSealed(0);
    EXPECT_EQ(cell.ChildCount(), 2);
}

// ---- Layout and drawing ------------------------------------------------------------------------

// The line ends of a paragraph at a width, as position texts.
std::vector<std::string> LineEnds(ListNode& para, FixedMetricsDevice& device, std::int32_t width)
{
    std::vector<std::string> ends;
    std::unique_ptr<AttrChain> start;
    std::int16_t after = 0;
    for (int guard = 0; guard < 20; ++guard) {
        LineState line;
        line.Init();
        line.lineBase = width;
        AttrChain* end = nullptr;
        std::int16_t before = 0;
        if (!para.FindLineEnd(device.Key(), &device.state, 1, &line, start.get(), &end, &before, &after, nullptr) || !end) {
            delete end;
            break;
        }
        ends.push_back(end->ToText().c_str());
        if (end->Index() >= para.ChildCount()) {
            delete end;
            break;
        }
        start.reset(end);
    }
    return ends;
}

std::unique_ptr<ListNode> Paragraph(const std::string& text)
{
    auto para = ReadParagraph(text);
    para->InsertChild(new SpaceNode(10, 1), para->ChildCount() + 1, nullptr);
    return para;
}

TEST_F(TextKinds, LinesBreakAroundEachKind)
{
    struct Case {
        const char* text;
        std::int32_t width;
        std::vector<std::string> ends;
    };
    // Characters are 10 wide, a blank 10.
    const Case cases[] = {
        {"aa $xy$ bb", 1000, {"PARA:6"}},
        {"aa $xy$ bb", 55, {"PARA:4", "PARA:6"}},  // the zone fits with its blank
        {"aa $xy$ bb", 45, {"PARA:2", "PARA:4", "PARA:6"}},  // the zone starts line 2
        {"aa \\QTR{em}{bb cc} dd", 1000, {"PARA:6"}},
        {"aa~bb cc", 45, {"PARA:4", "PARA:6"}},  // no break at the tie
        {"aa\\newline bb", 1000, {"PARA:2", "PARA:4"}},  // a forced break
        {"aa, bb", 35, {"PARA:3", "PARA:5"}},  // the comma stays with its word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FixedMetricsDevice device;
        auto para = Paragraph(c.text);
        EXPECT_EQ(LineEnds(*para, device, c.width), c.ends);
    }
}

TEST_F(TextKinds, DrawingPlacesEachKindAfterTheOneBefore)
{
    FixedMetricsDevice device;
    auto para = Paragraph("ab, $x$ (c)");
    LineEnds(*para, device, 1000);
    device.facade.calls.clear();
    DrawPoint origin{100, 50};
    std::int32_t skip = 0;
    std::int32_t room = 10000;
    para->Draw(&device.state, origin, nullptr, skip, room);
    std::vector<std::u16string> texts;
    std::vector<std::int32_t> xs;
    for (const RecordedDraw& call : device.facade.calls) {
        if (call.kind != RecordedDraw::kChars) continue;
        texts.push_back(call.text);
        xs.push_back(call.point.x);
    }
    // "ab" 20, "," 10, blank 10, "x" 10, blank 10, "(" 10, "c" 10, ")".
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"ab", u",", u"x", u"(", u"c", u")"}));
    EXPECT_EQ(xs, (std::vector<std::int32_t>{100, 120, 140, 160, 170, 180}));
}

}  // namespace
