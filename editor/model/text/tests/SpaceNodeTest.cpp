/*
 * Checks the space nodes of a TeX-like text model: reading them from text, writing them back,
 * building and changing them through requests and settings records, and measuring and drawing
 * them. The reading tests pass text through Read, which runs ReadNode on a scanner, and compare
 * what Write returns with the expected spelling. The fixtures hang their fakes on the shared
 * Services() before a test and take them off afterwards, because the fakes are members that die
 * with the fixture. Measurements live in records found by device key, so a node is placed, or its
 * record filled by hand, before it is drawn or its extent read. Glue amounts are 16.16 fixed
 * point, where 0x10000 is one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "DocumentContextFixture.h"
#include "EngineRequest.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "MarkupText.h"
#include "NodeFactory.h"
#include "SpaceKinds.h"
#include "SpaceNode.h"
#include "SpaceSpec.h"
#include "TextDrawState.h"
#include "TextRun.h"

namespace {

// A character-name table that names the space codes: "\sp" and the code's
// hex digits as letters (F677 -> "\spPGHH" style names, all letters).
std::string NameOf(std::uint16_t code)
{
    // A 16-bit code prints as exactly four hex digits, so eight bytes hold them and the
    // terminating zero.
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", code);
    std::string name = "sp";
    // Letters A to F stay and digits 0 to 9 become g to p, so 0xF677 gives "spFmnn". A TeX control
    // word ends at the first character that is no letter; a digit left in the name would cut it
    // short.
    for (const char* p = hex; *p; ++p) name += static_cast<char>(*p >= 'A' ? *p : 'g' + (*p - '0'));
    return name;
}

// Both directions of the lookup work on the one map built in the constructor, so a name written
// through CharToEntry is found again by NameToChar. The mapping of digits is one to one, hence two
// codes cannot share a name.
class SpaceMarkup : public MarkupServices {
public:
    SpaceMarkup()
    {
        // The upper bound is included: 0xF675 to 0xF68D are 25 codes. The two added below it stand
        // for words used inside an argument group, not for spaces of their own.
        for (std::uint16_t code = 0xF675; code <= 0xF68D; ++code) names[code] = NameOf(code);
        names[0xF6CB] = NameOf(0xF6CB);
        names[0xF6CC] = NameOf(0xF6CC);
    }
    std::uint16_t NameToChar(const char* name, int length, int& font) const override
    {
        // The name arrives with a length, so the comparison takes exactly that many characters and
        // does not rely on a terminating zero.
        const std::string wanted(name, static_cast<size_t>(length));
        for (const auto& [code, text] : names) {
            if (text == wanted) {
                font = 0;
                return code;
            }
        }
        // Zero means an unknown name, which works because no code in the table is zero; font is
        // left as it was.
        return 0;
    }
    bool CharToEntry(std::uint16_t code, TextString* name, int& font) const override
    {
        const auto it = names.find(code);
        if (it == names.end()) return false;
        // A null name turns the call into a plain test whether the code is known.
        if (name) *name = TextString(it->second.c_str());
        font = 0;
        return true;
    }
    std::map<std::uint16_t, std::string> names;
};

// "\" and the control word of a code.
std::string W(std::uint16_t code) { return "\\" + NameOf(code); }

// The state is taken by value, so whatever the node changes in it stays here. A test that needs
// the state afterwards, such as the one on separators, calls GetRangeText itself. The null check
// on the data lets a node that writes nothing compare equal to "".
std::string Write(Element& node, TextWriterState state = {})
{
    ByteBuffer buffer;
    node.GetRangeText(buffer, state, nullptr, nullptr);
    return std::string(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength());
}

// SetUp runs before each test, so the node maker is registered anew every time, while the markup
// service is set and cleared in pairs. A derived fixture that overrides SetUp or TearDown has to
// call these versions too, or the control words cannot be resolved.
class SpaceNodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterSpaceNodeMaker();
        Services().markup = &markup_;
    }
    // markup_ is destroyed with the fixture; leaving the pointer set would make the shared
    // services refer to a dead object in the next test.
    void TearDown() override { Services().markup = nullptr; }

    // Reads one node from the text; code receives ReadNode's answer.
    std::unique_ptr<Element> Read(const std::string& text, std::uint16_t style, std::uint16_t* code = nullptr, int* consumed = nullptr)
    {
        TextRun scanner(text.c_str(), static_cast<int>(text.size()), nullptr);
        ReadNodeBlock block;
        block.scanner = &scanner;
        block.style = style;
        const std::uint16_t answer = ReadNode(block);
        if (code) *code = answer;
        if (consumed) *consumed = scanner.Position();
        // The scanner and the block end with this call and only the node leaves it. The explicit
        // move is needed because a member of a local is not moved implicitly, and a unique_ptr
        // cannot be copied.
        return std::move(block.node);
    }

    SpaceMarkup markup_;
};

// Gives null both for an empty pointer and for a node of another class, so one check for null
// covers a failed read and a wrong kind.
SpaceNode* AsSpace(const std::unique_ptr<Element>& node) { return dynamic_cast<SpaceNode*>(node.get()); }

TEST_F(SpaceNodeTest, EveryTypeReadFromTextWritesItselfBack)
{
    struct Case {
        std::string text;
        std::uint16_t style;
        std::int32_t type;
        std::int32_t kind;
        std::string written;  // empty: the text itself
    };
    // The blank that ends a control word is part of the text here and must be consumed with it.
    // Types 5 and 8 appear in two spellings, each under its own style: "\," with 0 and 0xF675 with
    // 1, "\!" with 2 and 0xF676 with 0. Types 21, 28, 34, 35, 38 and 39 come with different
    // argument forms, since each form must survive the round trip.
    const Case cases[] = {
        {" ", 0, 0, kKindSpace, ""},
        {"\\ ", 0, 1, kKindSpace, ""},
        {"~", 0, 2, kKindUbSpace, ""},
        {W(0xF677) + " ", 0, 3, kKindSpace, ""},
        {W(0xF678) + " ", 0, 4, kKindSpace, ""},
        {"\\,", 0, 5, kKindUbSpace, ""},
        {W(0xF675) + " ", 1, 5, kKindUbSpace, ""},
        {"\\;", 2, 6, kKindSpace, ""},
        // Outside mathematics the medium space is written as a control blank.
        {"\\;", 0, 6, kKindSpace, "\\ "},
        {"\\/", 0, 7, kKindUbSpace, ""},
        {"\\!", 2, 8, kKindUbSpace, ""},
        {W(0xF676) + " ", 0, 8, kKindUbSpace, ""},
        {"{}", 0, 9, kKindUbSpace, ""},
        {"\\-", 1, 12, kKindSpace, ""},
        {"\\>", 2, 14, kKindSpace, ""},
        {W(0xF679) + "{3pt}", 0, 21, kKindSpace, ""},
        {W(0xF679) + "*{" + W(0xF6CB) + "}", 0, 21, kKindSpace, ""},
        {W(0xF679) + "{" + W(0xF6CC) + "{2.5}}", 0, 21, kKindSpace, ""},
        {W(0xF67B) + " ", 0, 23, kKindSpace, ""},
        {W(0xF67D) + " ", 0, 25, kKindSpace, ""},
        {W(0xF67E) + " ", 0, 26, kKindSpace, ""},
        {W(0xF67F) + " ", 0, 27, kKindUbSpace, ""},
        {W(0xF680) + "{1pt plus 2pt}", 0, 28, kKindSpace, ""},
        {W(0xF680) + "*{" + W(0xF6CB) + "}", 0, 28, kKindSpace, ""},
        {W(0xF681) + " ", 0, 29, kKindSpace, ""},
        {W(0xF682) + " ", 0, 30, kKindSpace, ""},
        {W(0xF683) + " ", 0, 31, kKindSpace, ""},
        {W(0xF684) + " ", 0, 32, kKindSpace, ""},
        {W(0xF685) + " ", 0, 33, kKindSpace, ""},
        {W(0xF686) + "{}{2pt}{3pt}", 0, 34, kKindSpace, ""},
        {W(0xF686) + "{1pt}{2pt}{3pt}", 0, 34, kKindSpace, ""},
        {W(0xF68B) + " ", 0, 35, kKindUbSpace, ""},
        {W(0xF68B) + "[2]", 0, 35, kKindUbSpace, ""},
        {W(0xF687) + " ", 0, 36, kKindSpace, ""},
        {W(0xF689) + " ", 0, 37, kKindSpace, ""},
        {W(0xF68A) + "[3]", 0, 38, kKindSpace, ""},
        {W(0xF68A) + " ", 0, 38, kKindSpace, ""},
        {W(0xF688) + "{}", 0, 39, kKindSpace, ""},
        {W(0xF688) + "*{2pt}", 0, 39, kKindSpace, ""},
        {"\\\\", 0, 39, kKindSpace, W(0xF688) + "{}"},
        {"\\\\*", 0, 39, kKindSpace, W(0xF688) + "*{}"},
        {W(0xF68C) + " ", 0, 40, kKindSpace, ""},
        {W(0xF68D) + " ", 0, 41, kKindSpace, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint16_t code = 99;
        int consumed = 0;
        std::unique_ptr<Element> node = Read(c.text, c.style, &code, &consumed);
        EXPECT_EQ(code, kReadOk);
        SpaceNode* space = AsSpace(node);
        // The lines below dereference the pointer, so this has to be an ASSERT; it leaves the
        // whole test, and the cases after a failing one are not run.
        ASSERT_NE(space, nullptr);
        EXPECT_EQ(space->Type(), c.type);
        EXPECT_EQ(space->Kind(), c.kind);
        // Consuming less would leave part of the space to be read again as text, and consuming
        // more would swallow what follows it.
        EXPECT_EQ(consumed, static_cast<int>(c.text.size()));
        // An empty expectation stands for the text itself, so this table cannot express a space
        // that writes nothing; such types are checked in other tests.
        EXPECT_EQ(Write(*space), c.written.empty() ? c.text : c.written);
    }
}

// Looks past the spelling at the values stored by the arguments: a penalty for a bracketed
// priority and a glue for a stretch factor.
TEST_F(SpaceNodeTest, ReadArgumentsSetTheSpaceKind)
{
    std::unique_ptr<Element> node = Read(W(0xF68B) + "[3]", 0);
    std::int16_t penalty = 0;
    ASSERT_TRUE(AsSpace(node)->GetSpaceKind().GetPenalty(penalty));
    EXPECT_EQ(penalty, 301);
    node = Read(W(0xF68A) + "[3]", 0);
    ASSERT_TRUE(AsSpace(node)->GetSpaceKind().GetPenalty(penalty));
    // The same digit gives the same size with the opposite sign: type 35 discourages a break with
    // 301 and type 38 invites one with -301, as positive and negative penalties do in TeX.
    EXPECT_EQ(penalty, -301);
    EXPECT_EQ(AsSpace(node)->PenaltyAfter(), -301);

    struct Factor {
        std::string number;
        std::int32_t stretch;
    };
    // Factors are scaled by 65536 and held within limits. 2.5 gives 163840; 500 is cut to 100,
    // which is 6553600; 0.0001 is raised to 0.001, whose 65.536 is truncated to 65. A missing
    // number gives zero stretch.
    const Factor factors[] = {{"{0.0001}", 65}, {"{500}", 6553600}, {"{2.5}", 163840}, {"", 0}};
    for (const Factor& f : factors) {
        SCOPED_TRACE(f.number);
        node = Read(W(0xF679) + "{" + W(0xF6CC) + f.number + "}", 0);
        const TexGlue* glue = AsSpace(node)->GetSpaceKind().Glue();
        ASSERT_NE(glue, nullptr);
        EXPECT_EQ(glue->Natural().Value(), 0);
        EXPECT_EQ(glue->Stretch().Value(), f.stretch);
        // Order 2 is TeX's "fill", which outweighs finite stretch and "fil" on the same line.
        EXPECT_EQ(glue->Stretch().FilOrder(), 2);
    }
}

// TeX skips blanks after a control word, so a plain blank written there would vanish on reading.
// The tests below fix how the node uses the separator left by the writer before it, and what it
// leaves for the next one.
TEST_F(SpaceNodeTest, BlankAfterControlWordBecomesControlBlank)
{
    struct Case {
        std::uint16_t argument;
        std::uint8_t separator;
        std::string before;
        std::string written;
    };
    const Case cases[] = {
        {1, 1, "\\foo ", "\\foo\\ "},
        {0, 1, "\\foo ", "\\foo  "},
        {0, 0, "x", "x "},
        {2, 0, "x", "x\\ "},
    };
    for (const Case& c : cases) {
        SpaceNode space(0, c.argument);
        ByteBuffer buffer;
        buffer.AppendText(c.before.c_str());
        TextWriterState state;
        state.separator = c.separator;
        space.GetRangeText(buffer, state, nullptr, nullptr);
        EXPECT_EQ(std::string(buffer.GetData(), buffer.GetLength()), c.written);
        // The separator describes the end of the buffer, so it has to be cleared once a blank was
        // written; otherwise the next node would treat that blank as the end of a control word.
        EXPECT_EQ(state.separator, 0);
    }
    // A control word with its blank tells the next writer so.
    SpaceNode quad(3, 0);
    TextWriterState state;
    ByteBuffer buffer;
    quad.GetRangeText(buffer, state, nullptr, nullptr);
    EXPECT_EQ(state.separator, 1);
}

TEST_F(SpaceNodeTest, AlignmentTabOnlyInsideColumns)
{
    SpaceNode tab(11, 2);
    TextWriterState inside;
    inside.columns = 2;
    EXPECT_EQ(Write(tab, inside), "&");
    // With the default state the tab writes nothing, because TeX rejects a bare "&" outside an
    // alignment.
    EXPECT_EQ(Write(tab), "");
}

// The word of type 23 is written without an argument and has no starred form in these tests, so a
// starred one borrows the spelling of type 21, with the star and the one-fill word inside the
// group.
TEST_F(SpaceNodeTest, StarredFillWritesAsExplicitSpace)
{
    SpaceNode fill(23, 0);
    fill.GetSpaceKind().SetStretch(kUnitFill, 0x10000);
    fill.SetStarred(1);
    SpaceNode explicitSpace(21, 0);
    explicitSpace.GetSpaceKind().SetStretch(kUnitFill, 0x10000);
    explicitSpace.SetStarred(1);
    EXPECT_EQ(Write(fill), Write(explicitSpace));
    EXPECT_EQ(Write(fill), W(0xF679) + "*{" + W(0xF6CB) + "}");
}

TEST_F(SpaceNodeTest, MalformedArgumentsKeepWhatWasRead)
{
    struct Case {
        std::string text;
        std::uint16_t code;
        std::string written;
        int consumed;  // -1: all of it
    };
    const std::string hspace = W(0xF679);
    const std::string rule = W(0xF686);
    // Each word is seven characters long, so in the first case eight are consumed: the word and
    // its blank, with "x{3pt}" left for the text. An unclosed group is consumed to the end, yet
    // its "3pt" is not used. The rule keeps the two arguments that were complete and fills in 0pt
    // for the third.
    const Case cases[] = {
        // No group: nothing after the word is taken.
        {hspace + " x{3pt}", kReadMalformed, hspace + "{0pt}", static_cast<int>(hspace.size()) + 1},
        {hspace, kReadMalformed, hspace + "{0pt}", -1},
        {hspace + "{3pt", kReadMalformed, hspace + "{0pt}", -1},
        {rule + "{1pt}{2pt}", kReadMalformed, rule + "{1pt}{2pt}{0pt}", -1},
        // An unclosed priority takes nothing after the word.
        {W(0xF68A) + "[2", kReadMalformed, W(0xF68A) + " ", static_cast<int>(W(0xF68A).size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint16_t code = 0;
        int consumed = 0;
        std::unique_ptr<Element> node = Read(c.text, 0, &code, &consumed);
        EXPECT_EQ(code, c.code);
        ASSERT_NE(AsSpace(node), nullptr);
        EXPECT_EQ(Write(*node), c.written);
        EXPECT_EQ(consumed, c.consumed < 0 ? static_cast<int>(c.text.size()) : c.consumed);
    }

    // Text that is no dimension is a problem; the space keeps its glue.
    struct Problem {
        std::int32_t type;
        std::string argument;
    };
    // Here the braces are in order but the content is no length, which gives kReadProblem instead
    // of kReadMalformed. In the rule's case one bad argument is enough: the valid "{1pt}" after it
    // must not change what is written either.
    const Problem problems[] = {{21, "{abc}"}, {28, "{x}"}, {39, "{pt}"}, {34, "{}{q}{1pt}"}, {21, "{" + W(0xF6CC) + "{zz}}"}};
    for (const Problem& p : problems) {
        SCOPED_TRACE(p.argument);
        SpaceNode space(p.type, 0);
        // Starting from 5pt and not from zero makes a glue that was reset by mistake visible in
        // the comparison below.
        space.GetSpaceKind().SetNatural(kUnitPt, 5 * 0x10000);
        const std::string before = Write(space);
        TextRun scanner(p.argument.c_str(), static_cast<int>(p.argument.size()), nullptr);
        // ReadContent is called on the node directly, so the scanner starts at the argument and
        // there is no control word in front.
        EXPECT_EQ(space.ReadContent(nullptr, 0, &scanner), kReadProblem);
        EXPECT_EQ(Write(space), before);
    }
}

// Nodes can also be made without text, from a request with the pair (10, 1) in slot 0, the type in
// slot 1 and, if wanted, a settings record in slot 2.
TEST_F(SpaceNodeTest, FromRequestPackets)
{
    struct Case {
        std::int32_t type;
        bool withType;
        std::int32_t kind;
        std::string written;
    };
    // Without a type the node becomes type 0, the plain blank. An unknown type such as 99 is kept
    // as it is, counts as a breakable space and writes nothing, so it does no harm to the text
    // around it.
    const Case cases[] = {
        {0, false, kKindSpace, " "},
        {2, true, kKindUbSpace, "~"},
        {10, true, kKindSpace, ""},
        {25, true, kKindSpace, W(0xF67D) + " "},
        {35, true, kKindUbSpace, W(0xF68B) + " "},
        {39, true, kKindSpace, W(0xF688) + "{}"},
        {99, true, kKindSpace, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EngineRequest request(11, nullptr);
        request.SetPair(0, IdPair(10, 1));
        if (c.withType) request.SetInteger(1, c.type);
        std::unique_ptr<Element> node = CreateNodeFromRequest(request, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(AsSpace(node), nullptr);
        EXPECT_EQ(AsSpace(node)->Type(), c.type);
        EXPECT_EQ(node->Kind(), c.kind);
        EXPECT_EQ(Write(*node), c.written);
    }

    // With settings: the SpaceSpec stays the caller's.
    SpaceSpec spec;
    spec.type = 21;
    spec.firstText = "3pt";
    spec.starred = 1;
    EngineRequest request(11, nullptr);
    request.SetPair(0, IdPair(10, 1));
    request.SetInteger(1, 21);
    // The record is a local object passed as a plain pointer, so neither the request nor the node
    // may delete it. Compare SetOwnedPointer further down, which takes the record over.
    request.SetPointer(2, &spec);
    std::unique_ptr<Element> node = CreateNodeFromRequest(request, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(AsSpace(node), nullptr);
    EXPECT_EQ(Write(*node), W(0xF679) + "*{3pt}");
}

// A settings record folds the horizontal glue types into the single type 17 and keeps the
// differences in its other fields; NodeType works the node type out again from those fields.
TEST_F(SpaceNodeTest, SettingsRecordTypes)
{
    struct Case {
        std::int32_t set;
        std::uint16_t leader;
        std::int32_t stored;
        std::int32_t nodeType;
    };
    // 21, 23, 25, 26 and 42 are stored as 17, while the unknown 13 and 99 fall back to 1. Type 25
    // shows the way back: leader 0 gives a plain fill, 23, and leader 1 gives 25 again; 26 needs
    // leader 2.
    const Case cases[] = {
        {0, 0, 0, 0},    {12, 0, 12, 12}, {34, 0, 34, 34}, {21, 0, 17, 21}, {23, 0, 17, 23}, {25, 0, 17, 23},
        {25, 1, 17, 25}, {26, 2, 17, 26}, {42, 0, 17, 21}, {1, 0, 1, 1},    {99, 0, 1, 1},   {13, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        SpaceSpec spec;
        spec.SetType(c.set);
        // The leader is assigned after SetType, so the value from the table decides what NodeType
        // returns, whatever SetType put there.
        spec.leader = c.leader;
        EXPECT_EQ(spec.type, c.stored);
        EXPECT_EQ(spec.NodeType(), c.nodeType);
    }
    SpaceSpec star;
    star.SetType(42);
    EXPECT_EQ(star.starred, 1);
    EXPECT_EQ(star.isFill, 0);

    SpaceSpec wide;
    wide.type = 17;
    wide.isFill = 1;
    // Only a fill of factor one matches type 23, whose word carries no number. Factor two
    // therefore needs the explicit type 21 and no longer counts as IsFill, but it can be starred,
    // until a leader is set.
    wide.fillFactor = 2 * 0x10000;
    EXPECT_EQ(wide.NodeType(), 21);
    EXPECT_FALSE(wide.IsFill());
    EXPECT_TRUE(wide.StarApplies());
    wide.leader = 1;
    EXPECT_FALSE(wide.StarApplies());
}

TEST_F(SpaceNodeTest, GlueSettingsRoundTrip)
{
    SpaceNode fill(21, 0);
    // A natural size given in fills is stored as stretch, since infinite units have no natural
    // width. That is why the record below has a fill factor and an empty firstText.
    fill.GetSpaceKind().SetNatural(kUnitFill, 3 * 0x10000);
    const SpaceSpec fromFill = SpaceSpec::FromNode(fill);
    EXPECT_EQ(fromFill.type, 17);
    EXPECT_EQ(fromFill.isFill, 1);
    EXPECT_EQ(fromFill.fillFactor, 3 * 0x10000);
    EXPECT_TRUE(fromFill.firstText.IsEmpty());

    // Every space with settings comes back unchanged through its record.
    const std::string texts[] = {
        W(0xF679) + "{3pt}",
        W(0xF679) + "*{" + W(0xF6CB) + "}",
        W(0xF679) + "{" + W(0xF6CC) + "{2.5}}",
        W(0xF67D) + " ",
        W(0xF67E) + " ",
        W(0xF680) + "{1.5pt}",
        W(0xF680) + "*{" + W(0xF6CB) + "}",
        W(0xF686) + "{1pt}{2pt}{3pt}",
        W(0xF686) + "{}{2pt}{3pt}",
        W(0xF688) + "{2pt}",
        W(0xF688) + "*{}",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::unique_ptr<Element> node = Read(text, 0);
        ASSERT_NE(AsSpace(node), nullptr);
        const SpaceSpec spec = SpaceSpec::FromNode(*AsSpace(node));
        // The node is rebuilt from NodeType() and not from spec.type, because the stored 17 stands
        // for several node types.
        SpaceNode rebuilt(spec.NodeType(), 0, &spec);
        EXPECT_EQ(Write(rebuilt), text);
    }
}

TEST_F(SpaceNodeTest, ApplySpecChangesTypeAndAnswers)
{
    SpaceNode same(0, 0);
    EngineRequest keep(14, nullptr);
    keep.SetInteger(1, 0);
    std::int32_t changes = 0;
    // Asking for the type the node already has is accepted with answer 1 but reports no change, so
    // a caller can tell that nothing needs updating.
    EXPECT_EQ(same.ApplySpec(keep, 0, &changes, 0, 0), 1);
    EXPECT_EQ(changes, 0);

    SpaceNode breakNode(37, 0);
    EngineRequest toGlue(14, nullptr);
    toGlue.SetPair(0, IdPair(10, 1));
    toGlue.SetInteger(1, 21);
    auto spec = std::make_unique<SpaceSpec>();
    spec->type = 17;
    spec->firstText = "4pt";
    // The request takes ownership here and the local pointer is null afterwards. The record says
    // 17 while slot 1 says 21; the node ends up as type 21 with the record's 4pt.
    toGlue.SetOwnedPointer(2, std::move(spec));
    const std::uint16_t answer = breakNode.ApplySpec(toGlue, 0, &changes, 0, 0);
    // The mask asks for both bits, 0x10 and 0x01, and leaves the other bits of the answer open.
    EXPECT_EQ(answer & 0x11, 0x11);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(breakNode.Type(), 21);
    EXPECT_EQ(Write(breakNode), W(0xF679) + "{4pt}");

    // Through the request entry, and to an unbreakable type.
    SpaceNode plain(0, 0);
    EngineRequest toTie(14, nullptr);
    toTie.SetPair(0, IdPair(10, 1));
    toTie.SetInteger(1, 2);
    EXPECT_EQ(plain.ApplyRequestAt(toTie, 2, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr) & 1, 1);
    // The kind has to follow the type: a node that became a tie but kept the breakable kind would
    // still allow a line break.
    EXPECT_EQ(plain.Kind(), kKindUbSpace);
    EXPECT_EQ(Write(plain), "~");
}

TEST_F(SpaceNodeTest, MakeRequestDescribesTheSpace)
{
    struct Case {
        std::int32_t type;
        std::int32_t code;
    };
    // Types 10 and 11 offer no request and give null. The others are sorted by request code: 94
    // for types 0 and 21, 95 for 28, 96 for 34, and 97 for 12 and 38.
    const Case cases[] = {{10, 0}, {11, 0}, {12, 97}, {38, 97}, {28, 95}, {34, 96}, {0, 94}, {21, 94}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SpaceNode space(c.type, 0);
        std::unique_ptr<EngineRequest> request = space.MakeRequest(nullptr, nullptr, 0, 0, 0);
        if (c.code == 0) {
            EXPECT_EQ(request, nullptr);
            continue;
        }
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->Code(), c.code);
        // Starting at -1 makes sure that an output left untouched cannot pass for one of the types
        // in the table.
        std::int32_t type = -1;
        EXPECT_TRUE(request->GetInteger(1, type));
        EXPECT_EQ(type, c.type);
        void* pointer = nullptr;
        ASSERT_TRUE(request->GetPointer(2, pointer));
        // The slot holds an untyped pointer, so this cast relies on MakeRequest putting a
        // SpaceSpec there; code that stores another record in slot 2 must change its readers too.
        EXPECT_EQ(static_cast<SpaceSpec*>(pointer)->NodeType(), c.type == 21 ? 21 : c.type);
    }
}

// TeX treats a run of blanks as one, so a second blank beside the first would be lost on reading.
// Answer 1 means the existing blank has dealt with the request, and 0 leaves the insertion to the
// caller.
TEST_F(SpaceNodeTest, InsertingABlankNextToABlankIsRefused)
{
    SpaceNode blank(0, 0);
    auto insert = [&](bool withSlot1, std::int32_t slot1, int where) {
        EngineRequest request(11, nullptr);
        request.SetPair(0, IdPair(10, 1));
        if (withSlot1) request.SetInteger(1, slot1);
        return blank.ApplyRequestAt(request, where, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    };
    // A missing type counts as type 0, so the first two calls are the same request. Position 1,
    // another type such as 5, or a tie as the neighbour are not refused.
    EXPECT_EQ(insert(false, 0, 2), 1);
    EXPECT_EQ(insert(true, 0, 2), 1);
    EXPECT_EQ(insert(true, 0, 1), 0);
    EXPECT_EQ(insert(true, 5, 2), 0);
    SpaceNode tie(2, 0);
    EngineRequest request(11, nullptr);
    request.SetPair(0, IdPair(10, 1));
    EXPECT_EQ(tie.ApplyRequestAt(request, 2, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr), 0);

    // A paragraph tag with flag 0x200 lets blanks follow each other; other
    // tags refuse the second blank as before.
    doccontext_test::FakeDocument document;
    for (const auto& [tag, answer] : {std::pair<const char*, int>{"Free", 0}, {"Body", 1}}) {
        SCOPED_TRACE(tag);
        // The context is built anew for each tag, so the flag loaded for "Free" cannot carry over
        // to "Body".
        DocumentContext context(DocumentContext::kParagraphContextKind, nullptr, &document);
        ASSERT_TRUE(doccontext_test::LoadToken(context, document.store, doccontext_test::Token(tag, {}, "a")));
        EngineRequest insertBlank(11, nullptr);
        insertBlank.SetPair(0, IdPair(10, 1));
        EXPECT_EQ(blank.ApplyRequestAt(insertBlank, 2, nullptr, 0, &context, nullptr, nullptr, 0, nullptr, nullptr), answer);
    }
}

TEST_F(SpaceNodeTest, BreakAnswersByType)
{
    SpaceNode pureFill(21, 0);
    pureFill.GetSpaceKind().SetStretch(kUnitFill, 0x10000);
    // In TeX's scale 10000 forbids a break and -10000 forces one. Glue that is nothing but fill
    // forbids it; adding 3pt of natural width, with the fill still there, brings the penalty to 0.
    EXPECT_EQ(pureFill.BreakPenalty(), 10000);
    pureFill.GetSpaceKind().SetNatural(kUnitPt, 3 * 0x10000);
    EXPECT_EQ(pureFill.BreakPenalty(), 0);

    SpaceNode hyphen(12, 0);
    EXPECT_TRUE(hyphen.IsWordKind());
    // The type stays 12 and only the kind changes, which shows that IsWordKind looks at both.
    hyphen.SetKind(kKindUbSpace);
    EXPECT_FALSE(hyphen.IsWordKind());

    EXPECT_EQ(SpaceNode(40, 0).PenaltyAfter(), -10000);
    EXPECT_EQ(SpaceNode(41, 0).PenaltyAfter(), 0);
    EXPECT_TRUE(SpaceNode(21, 0).IsSpaceOrDisplayKind());
    // The same type answers differently with 2 as the second constructor argument, so the type
    // alone does not decide.
    EXPECT_FALSE(SpaceNode(21, 2).IsSpaceOrDisplayKind());
    EXPECT_FALSE(SpaceNode(2, 0).IsSpaceOrDisplayKind());

    SpaceNode a(0, 0), b(1, 0), c(2, 0);
    // Types 0 and 1 match each other although they are written differently, which lets a search
    // for one blank find the other; the unbreakable type 2 does not match.
    EXPECT_EQ(a.FindPattern(&b, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(a.FindPattern(&c, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(SpaceNodeTest, GlueKindSettersAndReset)
{
    GlueSpaceKind glue;
    // The unit selects the field: fills go to the stretch with order 2, points to the natural
    // size. The second call sets 3pt and must leave the two fills alone.
    glue.SetNatural(kUnitFill, 2 * 0x10000);
    EXPECT_EQ(glue.glue.Natural().Value(), 0);
    EXPECT_EQ(glue.glue.Stretch().Value(), 2 * 0x10000);
    EXPECT_EQ(glue.glue.Stretch().FilOrder(), 2);
    glue.SetNatural(kUnitPt, 3 * 0x10000);
    EXPECT_EQ(glue.glue.Natural().Value(), 3 * 0x10000);
    EXPECT_EQ(glue.glue.Stretch().Value(), 2 * 0x10000);

    struct Weight {
        std::int32_t natural;
        std::int32_t fill;
        std::int32_t weight;
    };
    // A fill of one weighs 10000 only while the natural size is zero; 2pt of natural size or a
    // missing fill gives 0. The call returns true in these cases too, so the weight has to be read
    // from the output.
    for (const Weight& w : {Weight{0, 0x10000, 10000}, Weight{2 * 0x10000, 0x10000, 0}, Weight{0, 0, 0}}) {
        GlueSpaceKind kind;
        kind.SetNatural(kUnitPt, w.natural);
        kind.SetStretch(kUnitFill, w.fill);
        std::int32_t out = -1;
        EXPECT_TRUE(kind.FillWeight(out));
        EXPECT_EQ(out, w.weight);
    }

    GlueSpaceKind zero;
    TexGlue line;
    // Glue that is zero throughout reports false, meaning it added nothing to the line.
    EXPECT_FALSE(zero.AddGlueTo(line));

    ListRecord record(1);
    record.SetExtent(Extent{5, 2, 9}, 1);
    glue.SetStarred(1);
    // The reset clears two things at once: the extent and valid mark of the record passed in, and
    // the star, natural size and stretch of the glue itself. Code that only wants to drop a
    // measurement must not call it.
    glue.ResetRecord(record);
    EXPECT_EQ(record.extent, Extent{});
    EXPECT_EQ(record.valid, 0);
    EXPECT_FALSE(glue.IsStarred());
    EXPECT_EQ(glue.glue.Natural().Value(), 0);
    EXPECT_EQ(glue.glue.Stretch().Value(), 0);
}

TEST_F(SpaceNodeTest, PriorityDigits)
{
    struct Case {
        std::int32_t type;
        std::string text;
        std::int16_t penalty;
    };
    // The node passed in supplies the sign through its type, and the digit the size: 1 gives 51
    // and 2 gives 151. A digit outside the range, such as 9, gives 0 but still counts as parsed.
    // Type 37 has no digit and is a forced break, -10000.
    const Case cases[] = {{38, "2", -151}, {35, "2", 151}, {37, "", -10000}, {35, "1", 51}, {38, "9", 0}};
    for (const Case& c : cases) {
        SpaceNode node(c.type, 0);
        PenaltySpaceKind kind;
        int position = 0;
        EXPECT_TRUE(kind.ParseArgument(node, TextString(c.text.c_str()), position));
        EXPECT_EQ(kind.penalty, c.penalty) << c.type << " " << c.text;
    }
}

// A forced line break with extra space ("\\[2pt]" in the file, "{2pt}"
// right after the break's word here): the group is the break's, so it is
// neither shown as text nor lost when written; a group that is no length,
// or one after a blank, stays the paragraph's.
TEST_F(SpaceNodeTest, ALineBreakTakesItsExtraSpace)
{
    struct Case {
        std::string after;
        std::string taken;  // what the break takes of it
        std::string left;  // what is left for the paragraph
    };
    // For the first row the word takes 7 characters, the group 5 and the blank 1, so 13 are
    // consumed and "next" remains. With two blanks the count is again 13 and the second blank
    // stays in the text.
    const Case cases[] = {
        // The blank after the group ends the break, as after a control
        // word: TeX drops it at the start of the next line.
        {"{2pt} next", "{2pt}", "next"},
        {"{2pt}  two", "{2pt}", " two"},
        {"{-1.5ex}", "{-1.5ex}", ""},
        {"{\\baselineskip}x", "{\\baselineskip}", "x"},
        {"{2\\baselineskip}", "{2\\baselineskip}", ""},
        {"{}", "", "{}"},
        {"{word}", "", "{word}"},
        {" {2pt}", "", "{2pt}"},
        {"{\\bf x}", "", "{\\bf x}"},
    };
    for (const Case& c : cases) {
        const std::string word = W(0xF689);
        const std::string text = word + c.after;
        SCOPED_TRACE(text);
        std::uint16_t code = 0;
        int consumed = 0;
        const auto node = Read(text, 0, &code, &consumed);
        ASSERT_NE(AsSpace(node), nullptr);
        EXPECT_EQ(AsSpace(node)->Type(), 37);
        // Without a group the word's own blank goes with the word.
        std::string rest = text.substr(static_cast<std::size_t>(consumed));
        if (c.taken.empty() && !rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        EXPECT_EQ(rest, c.left);
        // Written back it reads as it was read.
        const std::string written = Write(*node);
        EXPECT_EQ(written, word + (c.taken.empty() ? " " : c.taken + " "));
        // The "x" puts text right behind the break. For a break without a group the written blank
        // is what keeps that letter from being read as part of the control word.
        EXPECT_EQ(Write(*Read(written + "x", 0)), written);
        // A copy keeps it.
        EXPECT_EQ(Write(*node->Clone(nullptr)), written);
    }
}

// ---- Measuring --------------------------------------------------------------------

// One device unit is one point.
class FakeFacade : public DrawFacade {
public:
    FakeFacade() : DrawFacade(nullptr) {}
    std::int32_t FontMetric(DeviceKey, int, int id) override { return id == 44 ? 6 : 4; }
    void LineExtent(DrawExtent& out, DeviceKey, int, bool withExtra) override { out = {10, 3, withExtra ? 4 : 0}; }
    // Three units for each character whatever the text, so a dot is 3 wide and two dots are 6.
    void TextExtent(DrawExtent& out, DeviceKey, int, const char16_t*, int length) override { out = {8, 2, 3 * length}; }
    // Multiplies by 65536, so 5 becomes 327680, and DeviceToPoints divides again and drops the
    // fraction. Sizes have to stay below 32768 here, since a larger product does not fit into 32
    // bits.
    std::int32_t PointsToDevice(DeviceKey, std::int32_t value) override { return value * 65536; }
    std::int32_t DeviceToPoints(DeviceKey, std::int32_t value) override { return value / 65536; }
    int SelectFont(DeviceKey, const char*, std::int32_t, std::int32_t, std::int32_t) override { return 1; }
};

// Answers a single property, the space amount, with 20 and reports the rest as not set, so the
// results below depend on that one number.
class FakeTags : public TagProperties {
public:
    int OpenContext() override { return 1; }
    void ReleaseContextEntry(int) override {}
    void BeginContextUpdate(int) override {}
    void EndContextUpdate(int) override {}
    bool GetIntForContext(int, int id, std::int32_t& out, const TagRef*, int) override
    {
        if (id != kSpaceTagAmountProperty) return false;
        out = 20;
        return true;
    }
    bool GetTextForContext(int, int, TextString&, const TagRef*, int) override { return false; }
    bool GetDefaultInt(int, std::int32_t&, int) override { return false; }
    std::int32_t PropertyByName(int, int, const TextString&) override { return 0; }
    bool PropertyByNameOut(int, int, const TextString&, TextString&) override { return false; }
    bool TestProperty(int, int, const void*) override { return false; }
};

class FixedWidthView : public SpaceViewServices {
public:
    // One width for all types makes it plain where a measured 7 comes from.
    std::int32_t SpaceWidth(TextDrawState&, std::int32_t) override { return 7; }
};

class SpaceMeasureTest : public SpaceNodeTest {
protected:
    void SetUp() override
    {
        // The base part must run first, so that markup is in place before the view is added;
        // TearDown undoes the two in reverse order.
        SpaceNodeTest::SetUp();
        Services().spaceView = &view_;
    }
    void TearDown() override
    {
        Services().spaceView = nullptr;
        SpaceNodeTest::TearDown();
    }
    FakeFacade facade_;
    FakeTags tags_;
    FixedWidthView view_;
    // The value itself does not matter, but placing and looking up must use the same key, or the
    // lookup finds no record.
    static constexpr DeviceKey kKey = 77;
};

TEST_F(SpaceMeasureTest, RuleTakesTheViewWidthForZeroSizes)
{
    SpaceSpec spec;
    spec.type = 34;
    spec.thirdText = "2pt";
    SpaceNode rule(34, 0, &spec);
    TextDrawState state(&tags_, &facade_, kKey);
    LineState line;
    line.Init();
    ExtentRecord out;
    rule.PlaceOnLine(kKey, &state, 0, &out, &line, nullptr);
    Extent extent;
    rule.GetExtent(extent, kKey);
    // Width and height were left empty, so both take the view's 7. The 2pt lift is added to the
    // height, 7 + 2 = 9, and makes the depth -2, as the box then starts 2 above the baseline.
    EXPECT_EQ(extent, (Extent{2 + 7, -2, 7}));
}

// A rule leaves its box in the window, raised by its lift; a strut (no
// width or no height) leaves none.
TEST_F(SpaceMeasureTest, RuleDrawsItsBoxAndAStrutNothing)
{
    class RuleRecorder : public FakeFacade {
    public:
        void DrawRule(DeviceKey, DrawPoint point, const DrawExtent& extent, const PenRecord&, std::uint32_t, int mode) override
        {
            drawn.push_back({point.x, point.y, extent.height, extent.depth, extent.width, mode});
        }
        std::vector<std::vector<std::int32_t>> drawn;
    };
    struct Case {
        const char* width;
        const char* height;
        const char* lift;
        std::vector<std::vector<std::int32_t>> drawn;  // x, y, height, depth, width, mode
    };
    // The lift moves the box without changing its total size: 3pt lifted by 2pt gives height 5 and
    // depth -2, and lowered by 1pt gives height 2 and depth 1. The sum stays 3 in both.
    const Case cases[] = {
        {"4pt", "3pt", "", {{10, 20, 3, 0, 4, 0}}},
        {"4pt", "3pt", "2pt", {{10, 20, 5, -2, 4, 0}}},
        {"4pt", "3pt", "-1pt", {{10, 20, 2, 1, 4, 0}}},
        {"0pt", "12pt", "", {}},
        {"4pt", "0pt", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " " + c.height + " " + c.lift);
        SpaceSpec spec;
        spec.type = 34;
        spec.firstText = c.width;
        spec.secondText = c.height;
        spec.thirdText = c.lift;
        SpaceNode rule(34, 0, &spec);
        RuleRecorder facade;
        TextDrawState state(&tags_, &facade, kKey);
        LineState line;
        line.Init();
        rule.PlaceOnLine(kKey, &state, 0, nullptr, &line, nullptr);
        // Draw may move the origin and change skip and room, so the three are set up again for
        // each case.
        DrawPoint origin{10, 20};
        std::int32_t skip = 0, room = 100;
        rule.Draw(&state, origin, nullptr, skip, room);
        EXPECT_EQ(facade.drawn, c.drawn);
    }
}

TEST_F(SpaceMeasureTest, TagAmountOfVerticalSkips)
{
    struct Case {
        std::int32_t type;
        std::int32_t word2;
    };
    // The tag amount is 20, and types 31, 32 and 33 take a quarter, a half and the whole of it: 5,
    // 10 and 20. The record keeps device units, while the line's glue holds the same amount times
    // 65536.
    for (const Case& c : {Case{31, 5}, Case{32, 10}, Case{33, 20}}) {
        SpaceNode skip(c.type, 0);
        TextDrawState state(&tags_, &facade_, kKey);
        LineState line;
        line.Init();
        skip.PlaceOnLine(kKey, &state, 0, nullptr, &line, nullptr);
        const KeyedRecord* record = skip.FindRecord(kKey);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Value2(), c.word2) << c.type;
        EXPECT_EQ(line.glueB->Natural().Value(), c.word2 * 65536) << c.type;
    }
}

TEST_F(SpaceMeasureTest, DiscardedSpaceHasNoWidth)
{
    SpaceNode blank(17, 0);
    TextDrawState state(&tags_, &facade_, kKey);
    LineState line;
    line.Init();
    blank.PlaceOnLine(kKey, &state, 0, nullptr, &line, nullptr);
    EXPECT_EQ(blank.RecordValue(kKey), 7);
    blank.SetDiscarded(kKey, true);
    // Discarding hides the width in the answer without measuring again, as for a blank that falls
    // at a line end.
    EXPECT_EQ(blank.RecordValue(kKey), 0);
    // Placing again notes the discard state and clears the request.
    blank.PlaceOnLine(kKey, &state, 0, nullptr, &line, nullptr);
    // The mask covers both flags, so equality demands that the request is gone and the seen mark
    // is set; the width of 7 then counts again.
    EXPECT_EQ(blank.FindRecord(kKey)->flags & (kSpaceRecordDiscard | kSpaceRecordDiscardSeen), kSpaceRecordDiscardSeen);
    EXPECT_EQ(blank.RecordValue(kKey), 7);
}

TEST_F(SpaceMeasureTest, DotLeadersCountTheDotsThatFit)
{
    struct Case {
        std::int32_t width;
        int dots;
    };
    // A dot is 3 wide, two dots 6: (W - 3) / 3 + 1 dots.
    for (const Case& c : {Case{0, 0}, Case{3, 1}, Case{20, 6}}) {
        SpaceNode leaders(26, 0);
        KeyedRecord* record = leaders.GetRecord(kKey);
        // The record is filled by hand in place of a call to PlaceOnLine, so the width can be
        // chosen freely.
        record->SetExtent(Extent{0, 0, c.width}, 1);
        TextDrawState state(&tags_, &facade_, kKey);
        DrawPoint pen{0, 0};
        std::int32_t skip = 5;
        std::int32_t room = 0;
        leaders.Draw(&state, pen, nullptr, skip, room);
        EXPECT_EQ(pen.x, c.width);
        // The pen moves by the full width, while the pending skip is used up and credited to the
        // room: with width 20 it ends at 0 + 5 - 20 = -15, and with width 0 at 5.
        EXPECT_EQ(room, 5 - c.width);
        EXPECT_EQ(skip, 0);
    }
}

}  // namespace
