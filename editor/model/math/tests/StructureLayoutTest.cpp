// Layout of fences, fractions, radicals and functions on the fixed-metrics
// device (every character 10 wide, 8 high and 2 deep; most metrics 2, the
// rule 1, the x-height 5, the spaces 5, 10 and 15), the pattern matcher
// over formulas, and the caret moving into and out of scripts and parts.
#include <gtest/gtest.h>

#include <vector>

#include "ComputeOperations.h"
#include "AttrChain.h"
#include "DocumentContext.h"
#include "DocumentContextFixture.h"
#include "EngineManager.h"
#include "EngineRequest.h"
#include "IntegerEngine.h"
#include "ListNodeLayout.h"
#include "StructureTestNames.h"
#include "math/Delimiters.h"
#include "math/FenceNode.h"
#include "math/FormulaNode.h"
#include "math/FractionNode.h"
#include "math/FunctionNode.h"
#include "math/RadicalNode.h"
#include "math/ScriptNode.h"
#include "math/SpanEditor.h"

using namespace structure_test;

namespace {

class StructureLayout : public ::testing::Test {
protected:
    Scope names;
    FixedMetricsDevice device;

    // The first item of the formula's zone, laid out alone.
    Extent LayOut(const std::string& formula, Element** item = nullptr)
    {
        paras_.push_back(math_test::ReadPara(formula));
        Element* zone = Zone(*paras_.back());
        LayOutZone(*zone, device.state);
        Extent e;
        zone->ChildAt(1)->GetExtent(e, device.state.Key());
        if (item) *item = zone->ChildAt(1);
        return e;
    }

    std::vector<std::unique_ptr<ListNode>> paras_;
};

TEST_F(StructureLayout, BoxesOnTheFixedDevice)
{
    struct Case {
        const char* formula;
        Extent box;  // height, depth, width
    };
    const Case cases[] = {
        // a over b: raises A + n + dN = 6 and A - d - hD = -8; width W + 4g.
        {"$\\frac{a}{b}$", {14, 10, 18}},
        // The wider part sets the width: 20 + 8.
        {"$\\frac{a}{bc}$", {14, 10, 28}},
        // A binomial: no bar, parentheses grown to the fraction's reach
        // about the axis (12 above and below it): 14 + 2 + 2 and widths.
        {"$\\binom{n}{k}$", {14, 10, 18 + 2 * 11}},
        // Parentheses around one letter reach 6 about the axis: the glyph
        // (8 + 2) grows to 12, the depth to 4.
        {"$\\left( x\\right) $", {8, 4, 10 + 10 + 1 + 10}},
        // Around a fraction they grow to its reach (12 about the axis 2).
        {"$\\left( \\frac{a}{b}\\right) $", {14, 10, 18 + 11 + 1 + 11}},
        // A square root: the sign covers H = 2 + 8 + 2/4 = 10 and the depth
        // 2 + 2; radicand at ws + G + w = 14, then its width, r and w.
        {"$\\sqrt{x}$", {12, 4, 14 + 10 + 2 + 2}},
        // A function name (three characters), an Op atom: thin spaces (5)
        // on both sides.
        {"$\\sin x$", {8, 2, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const Extent box = LayOut(c.formula);
        EXPECT_EQ(box.height, c.box.height);
        EXPECT_EQ(box.depth, c.box.depth);
        EXPECT_EQ(box.width, c.box.width);
    }
}

TEST_F(StructureLayout, FractionPlacesItsPartsAndBar)
{
    Element* node = nullptr;
    LayOut("$\\frac{a}{bc}$", &node);
    auto* record = static_cast<FractionRecord*>(node->FindRecord(device.state.Key()));
    ASSERT_NE(record, nullptr);
    // The narrower numerator is centred: 2g + (20 - 10) / 2.
    EXPECT_EQ(record->numX, 4 + 5);
    EXPECT_EQ(record->denomX, 4);
    EXPECT_EQ(record->numBase, 6);
    EXPECT_EQ(record->denomBase, -8);
    EXPECT_EQ(record->barLength, 24);
    // Drawn: the bar is a rule on the axis from x + g.
    device.facade.calls.clear();
    DrawPoint pen{100, 200};
    std::int32_t skip = 0, room = 0;
    node->Draw(&device.state, pen, nullptr, skip, room);
    bool bar = false;
    for (const RecordedDraw& call : device.facade.calls) {
        if (call.kind == RecordedDraw::kRule && call.point.x == 102 && call.point.y == 198 && call.extent.width == 24) bar = true;
    }
    EXPECT_TRUE(bar);
    EXPECT_EQ(pen.x, 128);
}

// The bar's thickness on the device (a unit a point, the font's rule 1; the
// thick form is "fracrule" here): a
// thick bar that rounds to the normal one's pixel is drawn a pixel thicker;
// a stated thickness that is larger anyway, or no larger than the rule,
// is drawn as it rounds.
TEST_F(StructureLayout, AThickBarIsDrawnThickerThanTheNormalOne)
{
    struct Case {
        const char* formula;
        std::int32_t thickness;
    };
    const Case cases[] = {
        {"$\\frac{a}{b}$", 1},          {"$\\fracrule{1.2pt}{a}{b}$", 2}, {"$\\fracrule{1pt}{a}{b}$", 1},
        {"$\\fracrule{3pt}{a}{b}$", 3}, {"$\\fracrule{0.5pt}{a}{b}$", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        Element* node = nullptr;
        LayOut(c.formula, &node);
        device.facade.calls.clear();
        DrawPoint pen{100, 200};
        std::int32_t skip = 0, room = 0;
        node->Draw(&device.state, pen, nullptr, skip, room);
        std::vector<std::int32_t> bars;
        for (const RecordedDraw& call : device.facade.calls)
            if (call.kind == RecordedDraw::kRule) bars.push_back(call.extent.height + call.extent.depth);
        EXPECT_EQ(bars, std::vector<std::int32_t>{c.thickness});
    }
}

TEST_F(StructureLayout, FenceGrowsWithItsBody)
{
    Element* small = nullptr;
    Element* tall = nullptr;
    const Extent a = LayOut("$\\left( x\\right) $", &small);
    const Extent b = LayOut("$\\left( \\frac{\\frac{a}{b}}{c}\\right) $", &tall);
    auto* low = static_cast<FenceRecord*>(small->FindRecord(device.state.Key()));
    auto* high = static_cast<FenceRecord*>(tall->FindRecord(device.state.Key()));
    ASSERT_TRUE(low && high);
    // TeX's \left and \right need not reach the body's far edge: they
    // cover 901/1000 of twice its farther reach from the axis, or all of it
    // but 5pt, whichever is more. x reaches 6 about the axis: 12 * 0.901 =
    // 10 is what the glyph (8 + 2) already covers, so it is not grown.
    EXPECT_EQ(low->leftHalf, 5);
    EXPECT_GT(high->leftHalf, low->leftHalf);
    EXPECT_EQ(high->leftHalf, high->rightHalf);
    // Centred on the axis: as far above it as below.
    EXPECT_EQ(b.height - 2, b.depth + 2);
    EXPECT_GT(b.height, a.height);
}

// The size of \left and \right by TeX's rule: max(901/1000 of 2r, 2r - 5pt)
// where r is the body's farther reach from the axis (2); the fixed device's
// unit is a point and its glyph covers 10.
TEST_F(StructureLayout, FencesAreSizedByTeXsDelimiterRule)
{
    struct Case {
        const char* formula;
        std::int32_t half;  // half the delimiters' height
    };
    const Case cases[] = {
        // Reach 6: 10.8 -> 10, covered by the glyph as it is.
        {"$\\left( x\\right) $", 5},
        // A fraction reaches 12: 2r = 24, 901/1000 of it 21 (> 24 - 5):
        // the delimiters stop short of the fraction's edges, by less than
        // 5pt.
        {"$\\left( \\frac{a}{b}\\right) $", 11},
        // A fraction of fractions reaches 26: 52 - 5 = 47 > 46.85: 5pt
        // short in all.
        {"$\\left( \\frac{\\frac{a}{b}}{\\frac{c}{d}}\\right) $", 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        Element* node = nullptr;
        LayOut(c.formula, &node);
        auto* record = static_cast<FenceRecord*>(node->FindRecord(device.state.Key()));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->leftHalf, c.half);
        EXPECT_EQ(record->rightHalf, c.half);
    }
}

// A superscript after a slanted letter stands right of the letter's italic
// correction (its ink past the advance), as in TeX; a subscript does not.
TEST_F(StructureLayout, SuperscriptClearsTheItalicCorrection)
{
    struct Case {
        const char* formula;  // its script node follows the word
        std::int32_t upperShift;
    };
    const Case cases[] = {
        {"$f^{2}$", 3},
        {"$f_{1}^{2}$", 3},
        {"$af^{2}$", 3},
        // Only the last letter of the base counts.
        {"$fa^{2}$", 0},
        {"$x^{2}$", 0},
        // An upright f leans over nothing.
        {"$\\mathrm{f}^{2}$", 0},
    };
    struct Placed {
        std::int32_t upperX = 0, lowerX = 0, width = 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const auto scripts = [&](std::int32_t overhang) {
            device.facade.overhang = overhang;
            paras_.push_back(math_test::ReadPara(c.formula));
            Element* zone = Zone(*paras_.back());
            LayOutZone(*zone, device.state);
            for (int i = 1; i <= zone->ChildCount(); ++i) {
                Element* child = zone->ChildAt(i);
                if (child && child->Kind() == kKindScript) {
                    auto* record = static_cast<ScriptRecord*>(child->FindRecord(device.state.Key()));
                    if (record) return Placed{record->upperAt.x, record->lowerAt.x, record->extent.width};
                }
            }
            ADD_FAILURE() << "no script node";
            return Placed{};
        };
        const Placed plain = scripts(0);
        const Placed leaning = scripts(3);
        EXPECT_EQ(leaning.upperX - plain.upperX, c.upperShift);
        EXPECT_EQ(leaning.lowerX, plain.lowerX);
        EXPECT_EQ(leaning.width - plain.width, c.upperShift);
    }
    device.facade.overhang = 0;
}

// Accents over one letter: each mark's ink bottom stands a rule and a half
// (1 + 1/2, 1 in whole units) over what is below it: the letter's ink (8
// high) or the mark below (marks float 6 to 9 over their baseline on the
// fixed device), where the font would set them all at one height.
TEST_F(StructureLayout, StackedAccentsStandEachOverTheOneBelow)
{
    struct Case {
        const char16_t* chars;
        std::vector<std::int32_t> raises;  // of each drawn piece, in order
        std::int32_t height;
    };
    const Case cases[] = {
        {u"x\u0302", {0, 3}, 12},
        {u"x\u0304\u0302", {0, 3, 7}, 16},
        {u"y\u0307\u0303\u0302", {0, 3, 7, 11}, 20},
        // A new letter starts a new stack.
        {u"x\u0302y\u0302", {0, 3, 0, 3}, 12},
        {u"xy", {0}, 8},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << index++);
        const int count = static_cast<int>(std::char_traits<char16_t>::length(c.chars));
        device.facade.calls.clear();
        const DrawPoint at{100, 50};
        const DrawExtent measured = MathLayout::StackedMarks(device.state, 1, c.chars, count, nullptr);
        const DrawExtent drawn = MathLayout::StackedMarks(device.state, 1, c.chars, count, &at);
        EXPECT_EQ(measured.height, c.height);
        EXPECT_EQ(drawn.height, c.height);
        EXPECT_EQ(drawn.width, measured.width);
        std::vector<std::int32_t> raises;
        std::u16string text;
        for (const RecordedDraw& call : device.facade.calls) {
            raises.push_back(50 - call.point.y);
            text += call.text;
        }
        EXPECT_EQ(raises, c.raises);
        EXPECT_EQ(text, std::u16string(c.chars));
    }
}

// Marks below a letter (the low line, the macron below) hang under it,
// the letter's height kept; the macron below and the dot below keep two
// rules more from it (the rule is 1 on the fixed device).
TEST_F(StructureLayout, MarksBelowHangUnderTheirLetter)
{
    const DrawExtent plain = MathLayout::StackedMarks(device.state, 1, u"x", 1, nullptr);
    const DrawExtent low = MathLayout::StackedMarks(device.state, 1, u"x\u0332", 2, nullptr);
    const DrawExtent macron = MathLayout::StackedMarks(device.state, 1, u"x\u0331", 2, nullptr);
    EXPECT_EQ(low.height, plain.height);
    EXPECT_GT(low.depth, plain.depth);
    EXPECT_EQ(macron.depth - low.depth, 2);
    device.facade.calls.clear();
    const DrawPoint at{100, 50};
    MathLayout::StackedMarks(device.state, 1, u"x\u0333", 2, &at);
    ASSERT_EQ(device.facade.calls.size(), 2u);
    EXPECT_EQ(device.facade.calls[0].point.y, 50);
    EXPECT_GT(device.facade.calls[1].point.y, 50) << "the double low line is lowered under the letter";
}

TEST_F(StructureLayout, RootIndexSitsInTheCrook)
{
    Element* node = nullptr;
    LayOut("$\\root{3} \\of{x}$", &node);
    auto* record = static_cast<RadicalRecord*>(node->FindRecord(device.state.Key()));
    ASSERT_NE(record, nullptr);
    // An index wider than two thirds of the sign (10 > 6) moves the
    // radicand right by the excess: G = 3w - u + wi = 6 - 6 + 10. Its foot
    // (raise 5 less depth 2) stands halfway up the sign (14 from foot to
    // top), where the long stroke is at G + 5 + 2 = 17: the index ends two
    // rules short of it, at 15.
    EXPECT_EQ(record->indexRaise, 5);
    EXPECT_EQ(record->indexX, 5);
    EXPECT_EQ(record->radicandX, 10 + 10 + 2);
    EXPECT_EQ(record->signHeight, 10);
}

// ---- Pattern matcher -----------------------------------------------------------------------------------------

TEST_F(StructureLayout, PatternMatcherFindsFormulas)
{
    struct Case {
        const char* document;
        const char* pattern;
        int mode;
        bool backward;
        bool found;
        int startIndex;  // position before the first matched item of the zone
    };
    const Case cases[] = {
        {"$\\frac{a}{b}+x$", "$\\frac{a}{b}$", 3, false, true, 0},
        {"$x+\\frac{a}{b}$", "$\\frac{a}{b}$", 3, false, true, 2},
        {"$x+\\frac{a}{b}$", "$\\frac{a}{c}$", 3, false, false, 0},
        // Anchored modes look at the start of the stretch only.
        {"$x+\\frac{a}{b}$", "$\\frac{a}{b}$", 0, false, false, 0},
        {"$\\sqrt{y}+1$", "$\\sqrt{y}$", 0, false, true, 0},
        {"$\\sqrt{y}+\\sqrt{z}$", "$\\sqrt{z}$", 3, false, true, 2},
        {"$\\sqrt{y}+\\sqrt{z}$", "$\\sqrt{y}$", 3, true, true, 0},
        {"$\\root{3} \\of{y}$", "$\\sqrt{y}$", 3, false, false, 0},
        {"$\\left( x\\right) $", "$\\left( x\\right) $", 3, false, true, 0},
        {"$\\left[ x\\right] $", "$\\left( x\\right) $", 3, false, false, 0},
        {"$\\sin x+\\cos x$", "$\\cos $", 3, false, true, 3},
        // Two items in sequence.
        {"$a+\\frac{1}{2}$", "$+\\frac{1}{2}$", 3, false, true, 1},
        // Inside a structure's part: found, with a position in the part.
        {"$\\sqrt{\\frac{1}{2}}$", "$\\frac{1}{2}$", 3, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.document) + " / " + c.pattern);
        auto doc = math_test::ReadPara(c.document);
        auto pat = math_test::ReadPara(c.pattern);
        Element* zone = Zone(*doc);
        Element* pattern = Zone(*pat);
        SpanEditor editor(pattern, c.backward ? SpanEditor::kBackward : 0, c.mode);
        AttrChain* start = nullptr;
        AttrChain* end = nullptr;
        const bool found = editor.Run(zone, nullptr, nullptr, &start, &end, nullptr);
        EXPECT_EQ(found, c.found);
        if (found && start) { EXPECT_EQ(start->Index(), c.startIndex); }
        delete start;
        delete end;
    }
}

TEST_F(StructureLayout, CompareModesFollowTheMatchMode)
{
    auto one = math_test::ReadPara("$x$");
    auto two = math_test::ReadPara("$x+y$");
    EXPECT_EQ(SpanEditor(Zone(*one), 0, 3).CompareMode(), 3);
    EXPECT_EQ(SpanEditor(Zone(*one), SpanEditor::kBackward, 3).CompareMode(), 3);
    EXPECT_EQ(SpanEditor(Zone(*two), 0, 3).CompareMode(), 2);
    EXPECT_EQ(SpanEditor(Zone(*two), SpanEditor::kBackward, 3).CompareMode(), 1);
    EXPECT_EQ(SpanEditor(Zone(*two), 0, 0).CompareMode(), 0);
    // An empty pattern matches at once, where the stretch begins.
    auto empty = std::make_unique<ListNode>(kKindMath, 0x0302);
    auto doc = math_test::ReadPara("$x+y$");
    SpanEditor editor(empty.get(), 0, 0);
    AttrChain* start = nullptr;
    AttrChain* end = nullptr;
    EXPECT_TRUE(editor.Run(Zone(*doc), nullptr, nullptr, &start, &end, nullptr));
    ASSERT_TRUE(start && end);
    EXPECT_EQ(start->Index(), 0);
    delete start;
    delete end;
}

// ---- Carets in scripts and parts -----------------------------------------------------------------------------

// Steps the caret through a structure from outside; the part index at each
// stop while it is inside.
std::vector<int> PartsVisited(Element* node, bool forward)
{
    std::vector<int> parts;
    AttrChain* position = nullptr;
    int guard = 0;
    while (node->StepCharacter(&position, nullptr, forward, 0) && position && ++guard < 40) {
        if (parts.empty() || parts.back() != position->Index()) parts.push_back(position->Index());
    }
    delete position;
    return parts;
}

TEST_F(StructureLayout, CaretMovesIntoAndOutOfScriptsAndParts)
{
    struct Case {
        const char* formula;
        int item;
        std::vector<int> forward;
        std::vector<int> backward;
    };
    const Case cases[] = {
        {"$x_{i}^{2}$", 2, {1, 2}, {2, 1}},  // superscript first, then subscript
        {"$\\frac{a}{b}$", 1, {1, 2}, {2, 1}},  // numerator, denominator
        {"$\\root{3} \\of{x}$", 1, {2, 1}, {1, 2}},  // index, radicand
        {"$\\left( x\\right) $", 1, {1}, {1}},      {"$\\lim_{n}x$", 1, {2}, {2}},  // a function's own subscript
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        auto para = math_test::ReadPara(c.formula);
        Element* node = Zone(*para)->ChildAt(c.item);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(PartsVisited(node, true), c.forward);
        EXPECT_EQ(PartsVisited(node, false), c.backward);
    }
}

TEST_F(StructureLayout, UpAndDownMoveBetweenScripts)
{
    auto para = math_test::ReadPara("$x_{i}^{2}$");
    Element* script = Zone(*para)->ChildAt(2);
    // The caret at the end of the subscript.
    auto* position = new AttrChain(script, 2);
    position->SetNext(script->PeekChild(2)->CreatePosition(0, 0, 0));
    EngineRequest up(33, nullptr);
    bool modified = false;
    EXPECT_EQ(script->ApplyRequestAt(up, 3, position, 0x0302, nullptr, nullptr, &modified, 0, nullptr, nullptr), 1);
    EXPECT_EQ(position->Index(), 1);
    EngineRequest down(34, nullptr);
    EXPECT_EQ(script->ApplyRequestAt(down, 3, position, 0x0302, nullptr, nullptr, &modified, 0, nullptr, nullptr), 1);
    EXPECT_EQ(position->Index(), 2);
    // Down from the subscript goes nowhere.
    EXPECT_EQ(script->ApplyRequestAt(down, 3, position, 0x0302, nullptr, nullptr, &modified, 0, nullptr, nullptr), 0);
    delete position;
}

TEST_F(StructureLayout, TypingAfterFunctions)
{
    auto para = math_test::ReadPara("$\\sin x$");
    auto* sine = static_cast<FunctionNode*>(Zone(*para)->ChildAt(1));
    ASSERT_EQ(sine->Kind(), kKindFunction);
    std::uint32_t flags = 0;
    bool modified = false;
    // "h" right after sin makes sinh.
    EngineRequest h(11, nullptr);
    h.SetPair(0, IdPair(u'h', 0));
    EXPECT_EQ(sine->ApplyRequestAt(h, 2, nullptr, 0x0302, nullptr, nullptr, &modified, 0, nullptr, &flags), 1);
    EXPECT_EQ(sine->FunctionCode(), 63221);
    EXPECT_EQ(math_test::Write(*para), "$\\sinh x$");
    // A second "h" is ordinary text.
    EXPECT_EQ(sine->ApplyRequestAt(h, 2, nullptr, 0x0302, nullptr, nullptr, &modified, 0, nullptr, &flags), 0);

    auto other = math_test::ReadPara("$\\cos x$");
    auto* cosine = static_cast<FunctionNode*>(Zone(*other)->ChildAt(1));
    EngineRequest blank(11, nullptr);
    blank.SetPair(0, IdPair(32, 0));
    EXPECT_EQ(cosine->ApplyRequestAt(blank, 2, nullptr, 0x0302, nullptr, nullptr, &modified, 0, nullptr, &flags), 1);
    EXPECT_EQ(cosine->ApplyRequestAt(h, 2, nullptr, 0x0302, nullptr, nullptr, &modified, 0, nullptr, &flags), 0);
    EXPECT_EQ(cosine->FunctionCode(), 63195);
}

TEST_F(StructureLayout, DeletingIntoStructures)
{
    // Backspace at the end of (x) leaves x; delete before a fraction with
    // an empty denominator leaves its numerator; with both parts empty
    // nothing happens.
    struct Case {
        const char* formula;
        int code;
        int where;
        std::uint16_t answer;
    };
    const Case cases[] = {
        {"$\\left( x\\right) $", 8, 2, 32}, {"$\\left( x\\right) $", 6, 2, 0}, {"$\\frac{x}{}$", 6, 1, 32},
        {"$\\frac{}{}$", 6, 1, 0},          {"$\\sqrt{x}$", 8, 2, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        auto para = math_test::ReadPara(c.formula);
        Element* node = Zone(*para)->ChildAt(1);
        EngineRequest request(c.code, nullptr);
        AttrChain* out = nullptr;
        bool modified = false;
        EXPECT_EQ(node->ApplyRequestAt(request, c.where, nullptr, 0x0302, nullptr, nullptr, &modified, 0, &out, nullptr), c.answer);
        if (c.answer == 32) {
            ASSERT_NE(out, nullptr);
            Element* part = out->Node();
            EXPECT_EQ(math_test::Write(*part).find('x') != std::string::npos, true);
            part->Destroy(1);
        }
        delete out;
    }
}

}  // namespace

namespace {

TEST_F(StructureLayout, ScriptEditing)
{
    bool modified = false;
    // Backspace in the empty subscript of x_{}^{2}: the subscript goes, the
    // caret lands at the start of the superscript, answer 3.
    auto para = math_test::ReadPara("$x_{}^{2}$");
    Element* script = Zone(*para)->ChildAt(2);
    auto* position = new AttrChain(script, 2);
    position->SetNext(script->PeekChild(2)->CreatePosition(1, 0, 0));
    EngineRequest back(8, nullptr);
    EXPECT_EQ(script->ApplyRequestAt(back, 3, position, 0x0302, nullptr, nullptr, &modified, 0, nullptr, nullptr), 3);
    EXPECT_EQ(position->Index(), 1);
    EXPECT_EQ(math_test::Write(*para), "$x^{2}$");
    // The last script, empty, is the container's to remove.
    auto other = math_test::ReadPara("$x_{}$");
    Element* lone = Zone(*other)->ChildAt(2);
    AttrChain at(lone, 2);
    at.SetNext(lone->PeekChild(2)->CreatePosition(1, 0, 0));
    EXPECT_EQ(lone->ApplyRequestAt(back, 3, &at, 0x0302, nullptr, nullptr, &modified, 0, nullptr, nullptr), 0);
    delete position;

    // An apostrophe after x^{2} and after x_{1}.
    struct Case {
        const char* formula;
        int superscriptItems;  // after the prime
    };
    const Case cases[] = {
        {"$x^{2}$", 2},
        {"$x_{1}$", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        auto p = math_test::ReadPara(c.formula);
        Element* s = Zone(*p)->ChildAt(2);
        EngineRequest prime(11, nullptr);
        prime.SetPair(0, IdPair(8, 1));
        const char16_t apostrophe[] = u"'";
        prime.SetWideString(1, apostrophe, 1);
        std::uint32_t flags = 0;
        EXPECT_EQ(s->ApplyRequestAt(prime, 2, nullptr, 0x0302, nullptr, nullptr, &modified, 0, nullptr, &flags), 1);
        ASSERT_NE(s->PeekChild(1), nullptr);
        const int count = s->PeekChild(1)->ChildCount();
        ASSERT_EQ(count, c.superscriptItems);
        EXPECT_EQ(s->PeekChild(1)->ChildAt(count)->Kind(), kKindSpecChar);
    }
}

}  // namespace

namespace {

TEST_F(StructureLayout, PointsFindTheirPartsByHeight)
{
    // y is the height above the node's baseline; the axis is at 2. The
    // pen q ends at the caret's x: the part's left edge plus the place in
    // it (every character 10 wide).
    struct Case {
        const char* formula;
        HitPoint point;
        int part;  // 0: no position
        std::int32_t q;  // with no position: the width when past the node, else -1 (x made negative)
    };
    const Case cases[] = {
        // a over bc (width 28, g 2): numerator at x 9, denominator at x 4.
        {"$\\frac{a}{bc}$", {1, 8}, 0, -1},
        {"$\\frac{a}{bc}$", {10, 8}, 1, 9},
        {"$\\frac{a}{bc}$", {10, 3}, 1, 9},
        {"$\\frac{a}{bc}$", {10, 2}, 2, 4},
        {"$\\frac{a}{bc}$", {17, -8}, 2, 14},
        {"$\\frac{a}{bc}$", {27, 0}, 0, 28},
        // The fence's body takes every height between the delimiters.
        {"$\\left( x\\right) $", {3, 0}, 0, -1},
        {"$\\left( x\\right) $", {12, 20}, 1, 10},
        {"$\\left( x\\right) $", {12, -5}, 1, 10},
        {"$\\left( x\\right) $", {29, 0}, 0, 31},
        // The radicand from its left edge (14) on, the index before it.
        {"$\\sqrt{x}$", {1, 0}, 0, -1},
        {"$\\sqrt{x}$", {15, 0}, 1, 14},
        {"$\\sqrt{x}$", {8, 0}, 0, -1},
        {"$\\root{3} \\of{x}$", {8, 10}, 2, 5},
        {"$\\root{3} \\of{x}$", {23, 0}, 1, 22},
        // Scripts of a function beside the name: over the name no part.
        {"$\\max_{n}^{m}$", {5, 10}, 0, -1},
        {"$\\max_{n}^{m}$", {36, 10}, 1, 37},
        {"$\\max_{n}^{m}$", {36, -6}, 2, 37},
        // Limits above and below: the height alone chooses.
        {"$\\max\\limits_{n}^{m}$", {12, 20}, 1, 15},
        {"$\\max\\limits_{n}^{m}$", {12, -10}, 2, 15},
        {"$\\max\\limits_{n}$", {12, 20}, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.formula) + " at " + std::to_string(c.point.x) + "," + std::to_string(c.point.y));
        Element* node = nullptr;
        LayOut(c.formula, &node);
        HitPoint point = c.point;
        std::int32_t q = 0;
        std::unique_ptr<AttrChain> at(node->PositionFromPoint(point, nullptr, &device.state, 0, 0, q, nullptr));
        if (c.part == 0) {
            EXPECT_EQ(at, nullptr);
            if (c.q >= 0) {
                EXPECT_EQ(q, c.q);
            } else {
                EXPECT_LT(point.x, 0);
            }
            continue;
        }
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(at->Index(), c.part);
        ASSERT_NE(at->Next(), nullptr);
        EXPECT_EQ(q, c.q);
        // The offset of the position found agrees with the pen.
        OffsetPair offset;
        node->RangeOffset(offset, &device.state, nullptr, at.get());
        EXPECT_EQ(offset.first, c.q);
    }
}

TEST_F(StructureLayout, OffsetsAndBoxesOfPositionsInParts)
{
    // a over bc: the numerator at (9, raise 6), the denominator at (4, -8);
    // the box is 14 high, 10 deep and 28 wide.
    Element* node = nullptr;
    LayOut("$\\frac{a}{bc}$", &node);
    auto in = [&](int part, int index) {
        auto* at = new AttrChain(node, part);
        at->SetNext(new AttrChain(node->ChildAt(part), index));
        return std::unique_ptr<AttrChain>(at);
    };
    auto num = in(1, 1);
    auto den = in(2, 0);
    auto denEnd = in(2, 1);
    struct Case {
        AttrChain* from;
        AttrChain* to;
        OffsetPair offset;
    };
    const Case cases[] = {
        {nullptr, num.get(), {19, 6}},  // after "a"
        {nullptr, den.get(), {4, -8}},  // before "bc"
        {num.get(), nullptr, {28 - 19, -6}},  // from there to the node's end
        {den.get(), denEnd.get(), {20, 0}},  // within one part
        {num.get(), den.get(), {-15, -14}},  // between the parts
        {nullptr, nullptr, {28, 0}},
    };
    for (const Case& c : cases) {
        OffsetPair offset;
        node->RangeOffset(offset, &device.state, c.from, c.to);
        EXPECT_EQ(offset.first, c.offset.first);
        EXPECT_EQ(offset.second, c.offset.second);
    }

    // A range in the denominator is boxed about the denominator's baseline;
    // one across the parts covers the whole node from its left edge.
    PositionBoxResult box;
    ASSERT_TRUE(node->PositionBox(den.get(), denEnd.get(), 104, 124, {100, 50}, box, &device.state, 0, 0));
    EXPECT_EQ(box.top, 50 - 8 + 8);
    EXPECT_EQ(box.bottom, 50 - 8 - 2);
    PositionBoxResult across;
    ASSERT_TRUE(node->PositionBox(num.get(), den.get(), 119, 104, {100, 50}, across, &device.state, 0, 0));
    EXPECT_EQ(across.left, 100);
    EXPECT_EQ(across.right, 128);
    EXPECT_EQ(across.top, 50 + 14);
    EXPECT_EQ(across.bottom, 50 - 10);
}

}  // namespace

namespace {

TEST_F(StructureLayout, FunctionsTakeOverTheScriptsOfAScriptNode)
{
    struct Case {
        const char* function;
        const char* script;  // its zone's second item is the script node
        bool merge;  // MergeWith with flag 0, else AttachScripts
        int answer;
        const char* written;
        int caretPart;  // MergeWith: the part the caret lands in
    };
    const Case cases[] = {
        // An existing subscript gets the material, a missing superscript is
        // taken over whole (the answer of AttachScripts).
        {"$\\lim_{n}$", "$a_{k}^{2}$", false, 1, "$\\lim_{nk}^{2}$", 0},
        {"$\\lim_{n}^{m}$", "$a^{2}$", false, 0, "$\\lim_{n}^{m2}$", 0},
        {"$\\lim_{n}$", "$a^{2}$", true, 1, "$\\lim_{n}^{2}$", 1},
        {"$\\lim_{n}$", "$a_{k}$", true, 1, "$\\lim_{nk}$", 2},
        // A function without limits has no scripts to take them.
        {"$\\sin $", "$a^{2}$", false, 0, "$\\sin $", 0},
        {"$\\sin $", "$a^{2}$", true, 0, "$\\sin $", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " + " + c.script);
        auto para = math_test::ReadPara(c.function);
        auto scriptPara = math_test::ReadPara(c.script);
        Element* function = Zone(*para)->ChildAt(1);
        Element* script = Zone(*scriptPara)->ChildAt(2);
        ASSERT_TRUE(function && script);
        ASSERT_EQ(script->Kind(), kKindScript);
        if (c.merge) {
            AttrChain* caret = nullptr;
            EXPECT_EQ(function->MergeWith(script, nullptr, 0, &caret), c.answer);
            if (c.answer) {
                ASSERT_NE(caret, nullptr);
                EXPECT_EQ(caret->Index(), c.caretPart);
                // Another flag than 0 never joins.
                EXPECT_EQ(function->MergeWith(script, nullptr, 1, nullptr), 0);
            }
            delete caret;
        } else {
            EXPECT_EQ(function->AttachScripts(script, nullptr), c.answer != 0);
        }
        EXPECT_EQ(math_test::Write(*para), c.written);
    }
}

TEST_F(StructureLayout, FormulaShowsItsSourceWithoutAnEngine)
{
    std::uint16_t code = 0;
    auto para = math_test::ReadPara("\\FORMULA{x+1}{}{20001}", &code);
    Element* node = para->ChildAt(1);
    ASSERT_NE(node, nullptr) << code << " " << math_test::Write(*para);
    ASSERT_EQ(node->Kind(), kKindFormula);
    auto* formula = static_cast<FormulaNode*>(node);
    EXPECT_EQ(formula->Computation(), compute::kEvaluate);
    EXPECT_EQ(math_test::Write(*para), "\\FORMULA{x+1}{}{20001}");
    // Laid out, the result is built from the source and framed.
    LineState line;
    line.Init();
    node->PlaceOnLine(device.state.Key(), &device.state, 1, nullptr, &line, nullptr);
    ASSERT_NE(formula->Result(), nullptr);
    EXPECT_EQ(math_test::Write(*formula->Result()), "x+1");
    EXPECT_EQ(math_test::Write(*para), "\\FORMULA{x+1}{x+1}{20001}");
    device.facade.calls.clear();
    DrawPoint pen{0, 50};
    std::int32_t skip = 0, room = 0;
    node->Draw(&device.state, pen, nullptr, skip, room);
    ASSERT_FALSE(device.facade.calls.empty());
    EXPECT_EQ(device.facade.calls.front().kind, RecordedDraw::kBox);
    // A recompute event rebuilds it from the former result and says so.
    std::uint32_t flags = 0;
    node->ForEachChildUntil(0, 7, &flags, nullptr);
    EXPECT_NE(flags & 0x100, 0u);
    EXPECT_EQ(math_test::Write(*formula->Result()), "x+1");
    // The caret never enters it.
    EXPECT_EQ(node->NewPosition(0), nullptr);
}

// The document's own definitions reach a formula, also when it is laid out
// (which computes without a context) and in a copy: another document's
// definition of the same name is not used.
TEST_F(StructureLayout, FormulasComputeWithTheirDocumentsDefinitions)
{
    struct NumberedDocument : doccontext_test::FakeDocument {
        std::uint16_t EngineDocumentNumber() const override { return 7; }
    } document;
    DocumentContext context(DocumentContext::kParagraphContextKind, nullptr, &document);
    EngineManager& engines = EngineManager::Instance();
    ServicesScope scope;
    Services().engines = &engines;
    engines.StartEngine(1, std::make_unique<IntegerEngine>());
    ASSERT_TRUE(engines.Define(TextString("a = 1"), 0));
    ASSERT_TRUE(engines.Define(TextString("a = 41"), 7));
    const std::string text = "\\FORMULA{a+1}{}{20001}";
    ListNode para(kKindPara, 1);
    TextRun scanner(text.data(), static_cast<int>(text.size()), nullptr);
    para.ReadContent(&context, 1, &scanner);
    auto* formula = dynamic_cast<FormulaNode*>(para.ChildAt(1));
    ASSERT_NE(formula, nullptr);
    LineState line;
    line.Init();
    formula->PlaceOnLine(device.state.Key(), &device.state, 1, nullptr, &line, nullptr);
    ASSERT_NE(formula->Result(), nullptr);
    EXPECT_EQ(math_test::Write(*formula->Result()), "42");
    std::unique_ptr<Element> copy = formula->Clone(nullptr);
    copy->ForEachChildUntil(0, 7, nullptr, nullptr);
    ASSERT_NE(static_cast<FormulaNode*>(copy.get())->Result(), nullptr);
    EXPECT_EQ(math_test::Write(*static_cast<FormulaNode*>(copy.get())->Result()), "42");
    engines.ClearDefinitions(0);
    engines.ClearDefinitions(7);
    engines.Stop();
}

// The fixed device, hiding helper frames when asked to (display flag 2).
class FramingFacade : public FixedMetricsFacade {
public:
    void DeviceFlags(DeviceKey, bool read, std::uint32_t& flags) override
    {
        if (read) flags = displayFlags;
    }
    std::uint32_t displayFlags = 0;
};

// The fixed device with a stretchy form of every delimiter (7 wide), whose
// drawing is recorded.
class StretchyFacade : public FramingFacade {
public:
    bool MeasureStretchy(DeviceKey, int, char16_t, DrawExtent& box) override
    {
        box.width = 7;
        return true;
    }
    bool DrawStretchy(DeviceKey, int, char16_t code, DrawPoint, const DrawExtent&) override
    {
        drawn.push_back(code);
        return true;
    }
    std::vector<char16_t> drawn;
};

// An empty delimiter takes the room of its dotted bar and draws it, unless
// the device's display flag 0x2 hides it: then it has no width and draws
// nothing.
TEST_F(StructureLayout, AnEmptyDelimiterIsShownUnlessTheDeviceHidesIt)
{
    StretchyFacade facade;
    FixedTagProperties tags;
    TextDrawState state{&tags, &facade, FixedMetricsDevice::kKey};
    for (const std::uint32_t flags : {0u, 2u}) {
        SCOPED_TRACE(flags);
        facade.displayFlags = flags;
        facade.drawn.clear();
        const Extent cover{20, 5, 0};
        const Extent box = mathdelim::Measure(&state, mathdelim::kNone, cover);
        EXPECT_EQ(box.width, flags ? 0 : 7);
        EXPECT_EQ(box.height, 20);
        EXPECT_EQ(box.depth, 5);
        mathdelim::Draw(&state, mathdelim::kNone, 0, 40, 12, box.width);
        EXPECT_EQ(facade.drawn, flags ? std::vector<char16_t>{} : std::vector<char16_t>{mathdelim::kNone});
    }
}

TEST_F(StructureLayout, FormulasComputeThroughTheRunningEngine)
{
    auto made = std::make_unique<IntegerEngine>();
    IntegerEngine* engine = made.get();
    EngineManager::Instance().StartEngine(1, std::move(made));
    ServicesScope scope;
    Services().engines = &EngineManager::Instance();
    struct Case {
        const char* text;
        const char* written;  // after layout
    };
    const Case cases[] = {
        {"\\FORMULA{6*7}{}{20001}", "\\FORMULA{6*7}{42}{20001}"},
        // A stale result is computed again from the source.
        {"\\FORMULA{2+3}{4}{20001}", "\\FORMULA{2+3}{5}{20001}"},
        // The engine fails: the source is shown.
        {"\\FORMULA{7/0}{}{20001}", "\\FORMULA{7/0}{7/0}{20001}"},
        // An engine that asks for more has no result either.
        {"\\FORMULA{n+1}{}{20070}", "\\FORMULA{n+1}{n+1}{20070}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto para = math_test::ReadPara(c.text);
        Element* node = para->ChildAt(1);
        ASSERT_TRUE(node && node->Kind() == kKindFormula);
        const int before = engine->evaluations;
        LineState line;
        line.Init();
        node->PlaceOnLine(device.state.Key(), &device.state, 1, nullptr, &line, nullptr);
        EXPECT_EQ(math_test::Write(*para), c.written);
        EXPECT_EQ(engine->evaluations, before + 1);
    }
    EngineManager::Instance().Stop();

    // A device that shows helper frames (display flag 2 clear) gives the
    // result 10 on every side; one that hides them, none.
    FramingFacade facade;
    FixedTagProperties tags;
    TextDrawState state{&tags, &facade, FixedMetricsDevice::kKey};
    for (std::uint32_t flags : {0u, 2u}) {
        facade.displayFlags = flags;
        auto para = math_test::ReadPara("\\FORMULA{x}{}{20001}");
        Element* node = para->ChildAt(1);
        LineState line;
        line.Init();
        node->PlaceOnLine(state.Key(), &state, 1, nullptr, &line, nullptr);
        Extent e;
        node->GetExtent(e, state.Key());
        const std::int32_t room = flags ? 0 : 10;
        EXPECT_EQ(e.width, 10 + 2 * room);
        EXPECT_EQ(e.height, 8 + room);
        EXPECT_EQ(e.depth, 2 + room);
        // The result is drawn inside the frame.
        facade.calls.clear();
        DrawPoint pen{0, 50};
        std::int32_t skip = 0, spare = 0;
        node->Draw(&state, pen, nullptr, skip, spare);
        bool drewChar = false;
        for (const RecordedDraw& call : facade.calls) {
            if (call.kind == RecordedDraw::kBox) continue;
            EXPECT_EQ(call.point.x, room);
            drewChar = true;
        }
        EXPECT_TRUE(drewChar);
    }
}

}  // namespace
