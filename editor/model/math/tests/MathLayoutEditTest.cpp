// Layout of operators, scripts and decorations on the fixed-metrics
// device, and their editing requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "AttrChain.h"
#include "EngineRequest.h"
#include "FixedMetricsDevice.h"
#include "LineLayout.h"
#include "MathTestNames.h"
#include "math/DecorNode.h"
#include "math/OperatorNode.h"
#include "math/ScriptNode.h"

using namespace math_test;

namespace {

// The fixed device with chosen mathematics metrics.
class MathMetricsFacade : public FixedMetricsFacade {
public:
    std::map<int, std::int32_t> metrics;
    // The sizes of the fonts selected, in order.
    std::vector<std::int32_t> sizes;
    int SelectFont(DeviceKey key, const char* face, std::int32_t slant, std::int32_t weight, std::int32_t size) override
    {
        sizes.push_back(size);
        return FixedMetricsFacade::SelectFont(key, face, slant, weight, size);
    }
    std::int32_t FontMetric(DeviceKey key, int font, int id) override
    {
        auto it = metrics.find(id);
        return it != metrics.end() ? it->second : FixedMetricsFacade::FontMetric(key, font, id);
    }
};

struct MathDevice {
    static constexpr DeviceKey kKey = 1;
    MathMetricsFacade facade;
    FixedTagProperties tags;
    TextDrawState state{&tags, &facade, kKey};
};

class MathLayoutTest : public ::testing::Test {
protected:
    MathNamesScope names;
    MathDevice device;

    // The first node of the first formula of the text (kept alive by para).
    template <class T> T* FirstInMath(const char* text)
    {
        para = ReadPara(text);
        Element* math = para->ChildAt(1);
        return math ? dynamic_cast<T*>(math->ChildAt(1)) : nullptr;
    }
    Extent PartExtent(Element* part)
    {
        Extent e;
        part->GetExtent(e, MathDevice::kKey);
        return e;
    }
    std::unique_ptr<ListNode> para;
};

// A large operator's glyph is measured in the operator size of its style
// (the tags' percentages of the mathematics size): the larger one in the
// display styles, the other from the text style on; the normal size comes
// back afterwards.
TEST_F(MathLayoutTest, LargeOperatorsTakeTheOperatorSizes)
{
    device.tags.ints[5638] = 100;  // the mathematics size
    device.tags.ints[5662] = 120;
    device.tags.ints[5663] = 150;
    struct Case {
        std::uint16_t style;
        std::int32_t operatorSize;
    };
    for (const Case& c : {Case{0x0302, 120}, Case{0x0102, 150}, Case{0x0502, 120}}) {
        SCOPED_TRACE(c.style);
        auto* op = FirstInMath<OperatorNode>("$\\sum_{i}x$");
        ASSERT_NE(op, nullptr);
        device.facade.sizes.clear();
        device.state.SetDirty(true);
        ExtentRecord placed;
        op->PlaceOnLine(MathDevice::kKey, &device.state, c.style, &placed, nullptr, nullptr);
        ASSERT_FALSE(device.facade.sizes.empty());
        EXPECT_NE(std::find(device.facade.sizes.begin(), device.facade.sizes.end(), c.operatorSize), device.facade.sizes.end());
        // The last font selected is the style's own again.
        EXPECT_NE(device.facade.sizes.back(), c.operatorSize);
    }
}

TEST_F(MathLayoutTest, OperatorLimitsAboveAndBelow)
{
    device.facade.metrics = {{12, 3}, {14, 2}, {15, 3}, {16, 5}, {17, 6}, {18, 1}};
    auto* op = FirstInMath<OperatorNode>("$\\sum_{i}^{nn}a$");
    ASSERT_NE(op, nullptr);
    LineState line;
    line.Init();
    ExtentRecord extent;
    op->PlaceOnLine(MathDevice::kKey, &device.state, 0x0102, &extent, &line, nullptr);
    auto* record = static_cast<OperatorRecord*>(op->FindRecord(MathDevice::kKey));
    ASSERT_NE(record, nullptr);
    const Extent lower = PartExtent(op->Lower());
    const Extent upper = PartExtent(op->Upper());
    // The glyph (8 high, 2 deep, 10 wide) centred on the axis 3.
    const std::int32_t glyphHeight = 3 + 5, glyphDepth = 5 - 3;
    const std::int32_t upperGap = std::max(2, 5 - upper.depth);
    const std::int32_t lowerGap = std::max(3, 6 - lower.height);
    const std::int32_t width = std::max({10, lower.width, upper.width});
    EXPECT_EQ(record->upperAt.y, -(glyphHeight + upperGap + upper.depth));
    EXPECT_EQ(record->lowerAt.y, glyphDepth + lowerGap + lower.height);
    EXPECT_EQ(record->upperAt.x, (width - upper.width) / 2);
    EXPECT_EQ(record->lowerAt.x, (width - lower.width) / 2);
    EXPECT_EQ(record->glyphX, (width - 10) / 2);
    EXPECT_EQ(extent.extent.height, glyphHeight + upperGap + upper.depth + upper.height + 1);
    EXPECT_EQ(extent.extent.depth, glyphDepth + lowerGap + lower.height + lower.depth + 1);
    EXPECT_EQ(extent.extent.width, width);
}

TEST_F(MathLayoutTest, LimitsPlacementByStyleAndSetting)
{
    struct Case {
        const char* text;
        std::uint16_t style;
        bool above;
    };
    const Case cases[] = {
        {"$\\sum_{i}a$", 0x0102, true},  // display: a sum puts them above and below
        {"$\\int_{i}a$", 0x0102, false},  // an integral keeps them beside
        {"$\\int\\limits_{i}a$", 0x0102, true},  // unless the text asks
        {"$\\sum\\nolimits_{i}a$", 0x0102, false},
        {"$\\sum_{i}a$", 0x0302, false},  // inline: both beside
        {"$\\int_{i}a$", 0x0302, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto* op = FirstInMath<OperatorNode>(c.text);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->LimitsAbove(c.style), c.above);
    }
}

TEST_F(MathLayoutTest, OperatorPartStyles)
{
    const struct {
        std::int32_t size;
        std::uint16_t style, parts;
    } cases[] = {{0, 0x0101, 0x0102}, {2, 0x0101, 0x0302}, {1, 0x0402, 0x0202},
                 {0, 0x0000, 0x0300}, {0, 0x0502, 0x0302}, {0, 0x0602, 0x0402}};
    for (const auto& c : cases) {
        OperatorNode op(0x2211, c.size, 0);
        EXPECT_EQ(op.ChildStyle(c.style), c.parts) << c.size << " " << c.style;
    }
}

TEST_F(MathLayoutTest, ScriptPlacedAgainstItsBase)
{
    device.facade.metrics = {{14, 3}, {15, 3}, {13, 1}, {44, 5}};
    auto para2 = ReadPara("$x_{i}^{2}$");
    Element* math = para2->ChildAt(1);
    auto* script = dynamic_cast<ScriptNode*>(math->ChildAt(2));
    ASSERT_NE(script, nullptr);
    ExtentRecord base;
    base.extent = {8, 2, 10};
    base.code = 2;  // one blank after the scripts
    LineState line;
    line.Init();
    script->PlaceOnLine(MathDevice::kKey, &device.state, 0x0302, &base, &line, nullptr);
    auto* record = static_cast<ScriptRecord*>(script->FindRecord(MathDevice::kKey));
    ASSERT_NE(record, nullptr);
    const Extent lower = PartExtent(script->Lower());
    const Extent upper = PartExtent(script->Upper());
    std::int32_t down = std::max(3, lower.height - 4);
    const std::int32_t up = std::max(3, upper.depth + 1);
    const std::int32_t gap = (up - upper.depth) - (lower.height - down);
    if (gap < 4) down += 4 - gap;
    EXPECT_EQ(record->lowerAt.y, down);
    EXPECT_EQ(record->upperAt.y, -up);
    EXPECT_EQ(base.extent.width, std::max(lower.width, upper.width) + 10);
    EXPECT_EQ(base.extent.height, std::max(8, up + upper.height));

    // A base of another height lays the script out again.
    ExtentRecord taller;
    taller.extent = {20, 2, 10};
    script->PlaceOnLine(MathDevice::kKey, &device.state, 0x0302, &taller, &line, nullptr);
    EXPECT_EQ(record->baseHeight, 20);
    EXPECT_EQ(taller.extent.height, std::max(20, up + upper.height));
}

TEST_F(MathLayoutTest, DecorationPlacement)
{
    struct Case {
        const char* text;
        bool inMath;
        std::int32_t height, depth, width, contentX;
    };
    // The device: characters 8 high, 2 deep, 10 wide; rule thickness
    // (metric 13) 1, the frame margin (metric 28) 10, metric 20 is 2.
    const Case cases[] = {
        {"$\\overline{x}$", true, 8 + 10 + 2, 2, 10, 0},
        {"$\\underbrace{xy}$", true, 8, 2 + 10 + 2, 10, -5},
        // A brace takes its mark's width (stretched over the content where
        // the view has the stretchy form); wide hats and tildes are at
        // least as wide as their content.
        {"$\\overbrace{xyz}$", true, 8 + 12, 2, 10, -10},
        {"$\\widehat{xyz}$", true, 8 + 12, 2, 30, -10},
        {"$\\widetilde{xyz}$", true, 8 + 12, 2, 30, -10},
        {"\\fbox{ab}", false, 8 + 2 + 2, 2 + 2 + 2, 20 + 4 + 20, 12},
        {"\\frame{ab}", false, 8 + 2 + 2, 2 + 2 + 2, 20 + 4, 2},
        // An accent over a structure stands on its content (the accent
        // character 8 high and 2 deep over content 8 high), centred over
        // content wider than itself; the node holds both.
        {"$\\^{ab}$", true, 8 + 8, 2, 20, -5},
        {"$\\~{xyz}$", true, 8 + 8, 2, 30, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        para = ReadPara(c.text);
        Element* holder = c.inMath ? para->ChildAt(1) : para.get();
        auto* decor = dynamic_cast<DecorNode*>(holder->ChildAt(1));
        ASSERT_NE(decor, nullptr);
        ExtentRecord extent;
        LineState line;
        line.Init();
        decor->PlaceOnLine(MathDevice::kKey, &device.state, c.inMath ? 0x0302 : 1, &extent, &line, nullptr);
        auto* record = static_cast<DecorRecord*>(decor->FindRecord(MathDevice::kKey));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(extent.extent.height, c.height);
        EXPECT_EQ(extent.extent.depth, c.depth);
        EXPECT_EQ(extent.extent.width, c.width);
        EXPECT_EQ(record->contentX, c.contentX);
        // Drawing draws the mark or the frame and the content.
        device.facade.calls.clear();
        DrawPoint pen{100, 50};
        std::int32_t skip = 0, room = 0;
        decor->Draw(&device.state, pen, nullptr, skip, room);
        EXPECT_EQ(pen.x, 100 + c.width);
        EXPECT_FALSE(device.facade.calls.empty());
        if (decor->Code() == DecorNode::kAccent) {
            // The accent on the content's top (y grows downwards), at the
            // middle of the content.
            Extent content;
            decor->Child()->GetExtent(content, MathDevice::kKey);
            const auto mark = std::find_if(device.facade.calls.begin(), device.facade.calls.end(),
                                           [&](const RecordedDraw& d) { return d.text == std::u16string(1, decor->Accent()); });
            ASSERT_NE(mark, device.facade.calls.end());
            EXPECT_EQ(mark->point.x, 100 + (content.width - 10) / 2);
            EXPECT_EQ(mark->point.y, 50 - content.height);
        }
    }
}

// ---- Editing ----------------------------------------------------------------------------------------------------

TEST_F(MathLayoutTest, OperatorSettingsAndParts)
{
    auto* op = FirstInMath<OperatorNode>("$\\sum_{i}a$");
    ASSERT_NE(op, nullptr);
    EngineRequest settings(14, nullptr);
    settings.SetPair(0, IdPair(6, 1));
    settings.SetInteger(1, 0x222B);
    settings.SetInteger(2, 2);
    settings.SetInteger(3, 0);
    bool modified = false;
    EXPECT_EQ(op->ApplyRequestAt(settings, 2, nullptr, 0x302, nullptr, nullptr, &modified, 0, nullptr, nullptr), 1);
    EXPECT_TRUE(modified);
    EXPECT_EQ(Write(*para), "$\\int\\nolimits_{i}a$");

    // Switching to the missing upper part makes it, empty.
    AttrChain caret(op, 2);
    caret.SetNext(op->Lower()->CreatePosition(0, 0, 0));
    EngineRequest toUpper(44, nullptr);
    modified = false;
    EXPECT_EQ(op->ApplyRequestAt(toUpper, 3, &caret, 0x302, nullptr, nullptr, &modified, 0, nullptr, nullptr), 1);
    ASSERT_NE(op->Upper(), nullptr);
    EXPECT_EQ(op->Upper()->Kind(), kKindSuper);
    EXPECT_EQ(caret.Index(), 1);
    EXPECT_TRUE(modified);
    EXPECT_EQ(Write(*para), "$\\int\\nolimits_{i}^{}a$");

    // Deleting in the empty part removes it; the caret goes before the node.
    EngineRequest remove(8, nullptr);
    EXPECT_EQ(op->ApplyRequestAt(remove, 3, &caret, 0x302, nullptr, nullptr, &modified, 0, nullptr, nullptr), 5);
    EXPECT_EQ(op->Upper(), nullptr);
    EXPECT_EQ(caret.Index(), 0);
    EXPECT_EQ(Write(*para), "$\\int\\nolimits_{i}a$");

    // Describe and the properties request.
    EngineRequest describe(48, nullptr);
    op->AddToRequest(describe, 0, 0, 0);
    std::int32_t value = 0;
    ASSERT_TRUE(describe.GetInteger(0, value));
    EXPECT_EQ(value, 6);
    std::unique_ptr<EngineRequest> props = op->MakeRequest(nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(props->Code(), 87);
}

TEST_F(MathLayoutTest, ScriptGainsItsOtherPart)
{
    para = ReadPara("$x_{i}$");
    auto* script = dynamic_cast<ScriptNode*>(para->ChildAt(1)->ChildAt(2));
    ASSERT_NE(script, nullptr);
    EngineRequest insert(11, nullptr);
    insert.SetPair(0, IdPair(1, 1));
    AttrChain* out = nullptr;
    bool modified = false;
    EXPECT_EQ(script->ApplyRequestAt(insert, 2, nullptr, 0x302, nullptr, nullptr, &modified, 0, &out, nullptr), 9);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Index(), 1);
    delete out;
    EXPECT_EQ(Write(*para), "$x_{i}^{}$");
    // A factory subscript starts with an empty lower part only.
    ScriptNode made(nullptr, true, 0x302);
    EXPECT_NE(made.Lower(), nullptr);
    EXPECT_EQ(made.Upper(), nullptr);
    EXPECT_TRUE(made.IsEmpty());
}

// A prime typed after a script or an operator goes to the end of its upper
// part (made when missing); with bit 0 of the flags set it is not taken.
TEST_F(MathLayoutTest, APrimeGoesIntoTheUpperPart)
{
    struct Case {
        const char* text;
        const char* primed;
        const char* twice;
    };
    const Case cases[] = {
        {"$x_{i}$", "$x_{i}^{'}$", "$x_{i}^{''}$"},
        {"$\\sum_{i}x$", "$\\sum_{i}^{'}x$", "$\\sum_{i}^{''}x$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        para = ReadPara(c.text);
        Element* math = para->ChildAt(1);
        Element* node = nullptr;
        for (int i = 1; i <= math->ChildCount() && !node; ++i)
            if (math->ChildAt(i)->Kind() == kKindScript || math->ChildAt(i)->Kind() == kKindOperator) node = math->ChildAt(i);
        ASSERT_NE(node, nullptr);
        EngineRequest prime(11, nullptr);
        prime.SetPair(0, IdPair(8, 1));
        prime.SetWord(1, 39);
        bool modified = false;
        std::uint32_t flags = 0;
        EXPECT_EQ(node->ApplyRequestAt(prime, 2, nullptr, 0x302, nullptr, nullptr, &modified, 0, nullptr, &flags), 1);
        EXPECT_TRUE(modified);
        EXPECT_EQ(Write(*para), c.primed);
        EXPECT_EQ(node->ApplyRequestAt(prime, 2, nullptr, 0x302, nullptr, nullptr, &modified, 0, nullptr, &flags), 1);
        EXPECT_EQ(Write(*para), c.twice);
        flags = 1;
        EXPECT_EQ(node->ApplyRequestAt(prime, 2, nullptr, 0x302, nullptr, nullptr, &modified, 0, nullptr, &flags), 0);
        EXPECT_EQ(Write(*para), c.twice);
        // The primes read back as written.
        EXPECT_EQ(Write(*ReadPara(c.twice)), c.twice);
    }
}

// A prime typed inside a superscript stays at the superscript's level, as
// the one typed after the script does: it is not a script of its own on
// nothing, which stood a level higher ("R^{^{'}}").
TEST_F(MathLayoutTest, APrimeTypedInsideASuperscriptStaysThere)
{
    struct Case {
        const char* text;
        int at;  // the caret's place in the upper part
        const char* primed;
    };
    const Case cases[] = {
        {"$R^{'}$", 1, "$R^{''}$"},
        {"$R^{}$", 0, "$R^{'}$"},
        {"$x_{i}^{2}$", 1, "$x_{i}^{2'}$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        para = ReadPara(c.text);
        Element* math = para->ChildAt(1);
        auto* script = dynamic_cast<ScriptNode*>(math->ChildAt(2));
        ASSERT_NE(script, nullptr);
        ASSERT_NE(script->Upper(), nullptr);
        AttrChain position(para.get(), 1);
        auto* inMath = new AttrChain(math, 2);
        auto* inScript = new AttrChain(script, 1);
        inScript->SetNext(new AttrChain(script->Upper(), static_cast<std::uint32_t>(c.at)));
        inMath->SetNext(inScript);
        position.SetNext(inMath);
        EngineRequest prime(11, nullptr);  // the apostrophe typed
        prime.SetPair(0, IdPair(u'\'', 0));
        bool modified = false;
        AttrChain* out = nullptr;
        std::uint32_t flags = 0;
        EXPECT_NE(para->ApplyRequestAt(prime, 3, &position, para->Argument(), nullptr, nullptr, &modified, 0, &out, &flags), 0);
        delete out;
        EXPECT_TRUE(modified);
        EXPECT_EQ(Write(*para), c.primed);
        ASSERT_EQ(math->ChildAt(2), script);
        for (int i = 1; i <= script->Upper()->ChildCount(); ++i) EXPECT_NE(script->Upper()->ChildAt(i)->Kind(), kKindScript);
    }
}

TEST_F(MathLayoutTest, DecorationCodeChange)
{
    para = ReadPara("\\underline{t}");
    auto* decor = dynamic_cast<DecorNode*>(para->ChildAt(1));
    ASSERT_NE(decor, nullptr);
    EngineRequest change(14, nullptr);
    change.SetPair(0, IdPair(9, 1));
    change.SetInteger(1, DecorNode::kUnderline);
    change.SetInteger(2, 0);
    bool modified = false;
    EXPECT_EQ(decor->ApplyRequestAt(change, 2, nullptr, 1, nullptr, nullptr, &modified, 0, nullptr, nullptr), 1);
    EXPECT_FALSE(modified);
    change.SetInteger(1, DecorNode::kFrame);
    EXPECT_EQ(decor->ApplyRequestAt(change, 2, nullptr, 1, nullptr, nullptr, &modified, 0, nullptr, nullptr), 1);
    EXPECT_TRUE(modified);
    EXPECT_EQ(decor->Child()->Kind(), kKindFramed);
    EXPECT_EQ(Write(*para), "\\fbox{t}");
    // A new frame has an empty FRAMED child and writes "{}".
    DecorNode frame(nullptr, DecorNode::kFrame, true, 1);
    EXPECT_EQ(frame.Child()->Kind(), kKindFramed);
    EXPECT_EQ(Write(frame), "\\fbox{}");
    EXPECT_EQ(frame.RangeDepth(nullptr, nullptr), frame.Child()->RangeDepth(nullptr, nullptr) + 1);
}

TEST_F(MathLayoutTest, OperatorTakesAFollowingScript)
{
    para = ReadPara("$\\sum x_{i}^{n}$");
    Element* math = para->ChildAt(1);
    auto* op = dynamic_cast<OperatorNode*>(math->ChildAt(1));
    auto* script = dynamic_cast<ScriptNode*>(math->ChildAt(3));
    ASSERT_NE(op, nullptr);
    ASSERT_NE(script, nullptr);
    AttrChain* out = nullptr;
    EXPECT_TRUE(op->AbsorbScript(script, &out));
    EXPECT_TRUE(script->IsEmpty());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Index(), 2);
    delete out;
    ASSERT_NE(op->Upper(), nullptr);
    ASSERT_NE(op->Lower(), nullptr);
    EXPECT_FALSE(op->AbsorbScript(script, nullptr));
}

// An operator or a script takes the parts of a following script that is not
// empty: a part it lacks whole, the children of a part it has appended.
TEST_F(MathLayoutTest, OperatorsAndScriptsAttachAFollowingScript)
{
    struct Case {
        const char* text;
        int taker, script;  // indexes in the formula
        bool taken;
        const char* written;  // the taker's text afterwards
    };
    const Case cases[] = {
        {"$\\sum_{i}x_{j}^{k}$", 1, 3, true, "\\sum_{ij}^{k}"},
        {"$x_{i}y^{2}$", 2, 4, true, "_{i}^{2}"},
        {"$x_{i}y^{2}_{3}$", 2, 4, true, "_{i3}^{2}"},
        {"$x_{i}y^{}$", 2, 4, false, "_{i}"},
        {"$\\sum_{i}xy$", 1, 2, false, "\\sum_{i}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        para = ReadPara(c.text);
        Element* math = para->ChildAt(1);
        Element* taker = math->ChildAt(c.taker);
        Element* script = math->ChildAt(c.script);
        ASSERT_NE(taker, nullptr);
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(taker->AttachScripts(script, nullptr), c.taken);
        EXPECT_EQ(Write(*taker), c.written);
        if (c.taken) { EXPECT_TRUE(script->IsEmpty()); }
    }
    // A node never takes its own parts.
    para = ReadPara("$x_{i}$");
    Element* script = para->ChildAt(1)->ChildAt(2);
    EXPECT_FALSE(script->AttachScripts(script, nullptr));
    EXPECT_EQ(Write(*script), "_{i}");
}

}  // namespace
