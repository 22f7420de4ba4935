/*
 * Checks how nodes are made from requests and from native text, how new nodes are placed, and how
 * nodes are passed to a compute engine. Makers registered per node class are replaced by doubles:
 * a recording maker copies the seed it is given into a global, so a test can compare the arguments
 * the factory worked out without needing the real node classes. Text tests feed one scanner
 * through repeated ReadNode calls and write the nodes back to compare bytes. The fixture resets
 * the recording globals before a test and clears makers and service pointers after it, because
 * both are process-wide and would otherwise leak into the next test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ComputeOperations.h"
#include "AttrChain.h"
#include "ByteBuffer.h"
#include "EditContext.h"
#include "EngineRequest.h"
#include "ListNode.h"
#include "MarkupText.h"
#include "NodeFactory.h"
#include "TextRun.h"
#include "WordNode.h"
#include "WordText.h"

namespace {

// ---- Doubles ---------------------------------------------------------------------------

// A character-name table of a few entries: control words and their codes.
class TableServices : public MarkupServices {
public:
    // Names are stored without their backslash, as the lookup is given the bare word.
    struct Entry {
        const char* name;
        std::uint16_t code;
        int font;
    };
    explicit TableServices(std::vector<Entry> entries) : entries_(std::move(entries)) {}
    // Lengths are compared before bytes, so the name needs no terminator and a longer word cannot
    // match by its prefix: "plotfiles" has 9 characters and misses the 8 of "plotfile". A miss
    // answers 0 and sets the font to 0.
    std::uint16_t NameToChar(const char* name, int length, int& font) const override
    {
        for (const Entry& e : entries_) {
            if (static_cast<int>(std::strlen(e.name)) == length && std::memcmp(e.name, name, length) == 0) {
                font = e.font;
                return e.code;
            }
        }
        font = 0;
        return 0;
    }
    // The first entry with the code wins. The name may be null when the caller wants just the
    // font, and on a miss it is left as it was.
    bool CharToEntry(std::uint16_t code, TextString* name, int& font) const override
    {
        for (const Entry& e : entries_) {
            if (e.code == code) {
                if (name) *name = e.name;
                font = e.font;
                return true;
            }
        }
        font = 0;
        return false;
    }

private:
    std::vector<Entry> entries_;
};

// What the factory handed to the last maker called.
struct SeedRecord {
    // Count is no real class, so it still standing here after a call means that no maker ran.
    NodeClass nodeClass = NodeClass::Count;
    std::uint16_t style = 0;
    std::int32_t code = 0;
    std::int32_t values[6] = {};
    bool flag = false;
    std::string text1;
    int charCount = 0;
    char16_t firstChar = 0;
    // Stays -1 when the seed carried no array, which tells that apart from an array with zero
    // stops.
    int arrayStops = -1;
    bool fromRequest = false;
    int calls = 0;
};
// Makers are registered as plain function pointers and have no object to report to, so what they
// see has to go through globals.
SeedRecord gSeed;
// The code each SeedNode gives as the result of its reading; a test sets it before calling
// ReadNode.
std::uint16_t gReadAnswer = 0;
// The place given to the last ApplyRequestAt, or 0 if no request was applied since SetUp.
int gAppliedWhere = 0;

// A node of any class as the recording makers build it. It reads nothing
// but answers what the test asks.
class SeedNode : public Element {
public:
    explicit SeedNode(std::int32_t kind) : Element(kind, 1) {}
    // The scanner is not touched, so a command's arguments are still waiting in the text after its
    // node has answered.
    std::uint16_t ReadContent(DocumentContext*, std::uint16_t, TextRun*) override { return gReadAnswer; }
    // The new chain belongs to the caller, which has to delete it.
    AttrChain* NewPosition(std::int32_t) override { return new AttrChain(this, 1); }
    // Reports success but writes none of its out parameters, so a caller sees those as it set them
    // itself.
    std::uint16_t ApplyRequestAt(EngineRequest&, int where, AttrChain*, std::uint16_t, DocumentContext*, TextDrawState*, bool*, int,
                                 AttrChain**, std::uint32_t*) override
    {
        gAppliedWhere = where;
        return 1;
    }
    std::unique_ptr<Element> Clone(DocumentContext*) const override { return std::make_unique<SeedNode>(Kind()); }
};

std::unique_ptr<Element> RecordingMaker(NodeSeed& seed)
{
    gSeed.nodeClass = seed.nodeClass;
    gSeed.style = seed.style;
    gSeed.code = seed.code;
    std::memcpy(gSeed.values, seed.values, sizeof gSeed.values);
    gSeed.flag = seed.flag;
    gSeed.text1 = seed.texts[1].str();
    gSeed.charCount = seed.charCount;
    gSeed.firstChar = seed.chars[0];
    gSeed.arrayStops = seed.array ? seed.array->Stops() : -1;
    gSeed.fromRequest = seed.request != nullptr;
    ++gSeed.calls;
    return std::make_unique<SeedNode>(kKindTexButton);
}

// A run (TEXT, MATH or TAGDRUN) that holds one node.
class RunDouble : public Element {
public:
    // The mode is fixed here and does not follow from the child, so a test can pick a run's mode
    // freely.
    RunDouble(std::int32_t kind, std::int32_t mode) : Element(kind, 1), mode_(mode) {}
    std::int32_t GetMode() override { return mode_; }
    bool IsGroupKind() const override { return true; }
    // Takes ownership and ignores the index. There is one slot, so a second insert deletes the
    // first child.
    bool InsertChild(Element* node, int, DocumentContext*) override
    {
        child_.reset(node);
        return true;
    }
    // Lets the child go without deleting it and ignores the new children. The caller must already
    // hold the pointer, or the child leaks.
    void SetChildren(Element*, DocumentContext*, std::int32_t) override { child_.release(); }
    Element* PeekChild(int index) const override { return index == 1 ? child_.get() : nullptr; }
    int PeekChildCount() const override { return child_ ? 1 : 0; }

private:
    std::int32_t mode_;
    std::unique_ptr<Element> child_;
};

// One maker serves all three runs and picks by the seed's code: 1 gives TEXT, 2 gives MATH and
// anything else TAGDRUN.
std::unique_ptr<Element> RunMaker(NodeSeed& seed)
{
    switch (seed.code) {
    case 1: return std::make_unique<RunDouble>(kKindText, 1);
    case 2: return std::make_unique<RunDouble>(kKindMath, 2);
    default: return std::make_unique<RunDouble>(kKindTagdRun, 0);
    }
}

// A group that reads its braces and keeps what it read as one word.
class GroupDouble : public Element {
public:
    GroupDouble() : Element(kKindGroup, 1) {}
    // Reads the open brace, one word and the close brace. A token stays current until it is marked
    // consumed, so the brace has to be marked before the word can read on. If something other than
    // a close follows the word, it is left for the next reader.
    std::uint16_t ReadContent(DocumentContext*, std::uint16_t style, TextRun* scanner) override
    {
        scanner->Next();
        scanner->Token().consumed = 1;  // the "{"
        child_ = std::make_unique<WordNode>(style);
        child_->ReadContent(nullptr, style, scanner);
        if (scanner->Next() == kTokGroupClose) scanner->Token().consumed = 1;
        return 0;
    }
    int ChildCount() const override { return child_ ? 1 : 0; }
    Element* ChildAt(int index) override { return index == 1 ? child_.get() : nullptr; }
    // Releases instead of deleting, so that a child lifted out of the group survives when the
    // group is destroyed.
    void SetChildren(Element*, DocumentContext*, std::int32_t) override { child_.release(); }

private:
    std::unique_ptr<Element> child_;
};

std::unique_ptr<Element> GroupMaker(NodeSeed&) { return std::make_unique<GroupDouble>(); }

class FactoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSeed = SeedRecord{};
        gReadAnswer = 0;
        gAppliedWhere = 0;
    }
    // A null maker makes its class unavailable again. The services are locals of the test bodies,
    // so the global pointers to them must not be left for the next test.
    void TearDown() override
    {
        for (int i = 0; i < static_cast<int>(NodeClass::Count); ++i) SetNodeMaker(static_cast<NodeClass>(i), nullptr);
        Services().markup = nullptr;
        Services().nodeFactory = nullptr;
    }
    // With a maker for every class, a null result in a test cannot come from a class that is
    // merely unavailable.
    static void RecordAll()
    {
        for (int i = 0; i < static_cast<int>(NodeClass::Count); ++i) SetNodeMaker(static_cast<NodeClass>(i), &RecordingMaker);
    }
};

// Each call starts from a fresh writer state, so nothing carries over from one node to the next.
// The data pointer may be null for an empty buffer, hence the "" in its place.
std::string Write(Element& node)
{
    ByteBuffer buffer;
    TextWriterState state;
    node.GetRangeText(buffer, state, nullptr, nullptr);
    return std::string(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength());
}

// Reads a paragraph's text node by node, as a container does, and writes the
// nodes back. The codes that ended the reading are collected.
struct ReadResult {
    std::vector<std::unique_ptr<Element>> nodes;
    // The code of the last ReadNode call; 0 if the reading stopped because a call gave neither a
    // node nor a code.
    std::uint16_t lastCode = 0;
    std::string written;
};

// The block is new for each node while the scanner is shared, since the scanner holds the place in
// the text. It reads straight from the string's bytes, so the text must outlive the loop.
ReadResult ReadAll(const std::string& text, EditContext* context = nullptr, std::uint16_t style = 1)
{
    ReadResult result;
    TextRun scanner(text.data(), static_cast<int>(text.size()), nullptr);
    for (;;) {
        ReadNodeBlock block;
        block.editContext = context;
        block.style = style;
        block.scanner = &scanner;
        const std::uint16_t code = ReadNode(block);
        // Noted before the move below, which leaves block.node null. The node is kept before the
        // code is looked at, because ReadNode can return a node together with a nonzero code.
        const bool gotNode = block.node != nullptr;
        if (gotNode) {
            result.written += Write(*block.node);
            result.nodes.push_back(std::move(block.node));
        }
        // Stopping on a missing node as well as on a code keeps the loop from running forever if
        // ReadNode makes no progress.
        if (code != 0 || !gotNode) {
            result.lastCode = code;
            return result;
        }
    }
}

// ---- Codes --------------------------------------------------------------------------------

TEST_F(FactoryTest, BigOperatorCodesMapBothWays)
{
    struct Case {
        char16_t ch;
        int size;
        std::int32_t code;
    };
    // The codes form three blocks 19 apart: size 0 starts at 63021, size 2 at 63040 and size 1 at
    // 63059. U+2211 has offset 6, giving 63027, 63046 and 63065. A character that is no big
    // operator falls back to offset 0, so u'A' at size 2 gives 63040.
    const Case cases[] = {
        {0x2211, 1, 63065}, {0x2211, 0, 63027}, {0x2211, 2, 63046}, {0x222B, 0, 63021},
        {0xE076, 1, 63076}, {u'A', 0, 63021},   {u'A', 2, 63040},
    };
    for (const Case& c : cases) EXPECT_EQ(BigOperatorCode(c.ch, c.size), c.code) << std::hex << static_cast<int>(c.ch);
    EXPECT_EQ(BigOperatorCharacter(63046), 0x2211);
    EXPECT_EQ(BigOperatorCharacter(63021), 0x222B);
    EXPECT_EQ(BigOperatorCharacter(63076), 0xE076);
    // 63077 is offset 18 in the block from 63059, one past the last operator at offset 17. Codes
    // that stand for no operator come back unchanged, here and for the two values just outside the
    // blocks.
    EXPECT_EQ(BigOperatorCharacter(63077), 63077);  // the blocks hold 18 operators
    EXPECT_EQ(BigOperatorCharacter(63020), 63020);
    EXPECT_EQ(BigOperatorCharacter(63078), 63078);
}

TEST_F(FactoryTest, SpecialSpaceTypes)
{
    // The range runs past both ends of the special types, 17 and 41, and includes -1, so values
    // that are no type at all are checked too.
    for (int type = -1; type <= 43; ++type) {
        const bool expected = type == 17 || type == 21 || type == 23 || type == 25 || type == 26 || (type >= 28 && type <= 34) ||
                              type == 38 || type == 39 || type == 41;
        EXPECT_EQ(IsSpecialSpaceType(type), expected) << type;
    }
}

TEST_F(FactoryTest, ReadDelimiterConsumesOnlyADelimiter)
{
    {
        // A delimiter may stand in braces. The length 4 leaves out the literal's terminator.
        const char text[] = "{(}x";
        TextRun scanner(text, 4, nullptr);
        EXPECT_EQ(ReadDelimiter(scanner), 0xE080);
        EXPECT_EQ(scanner.Next(), kTokRun);  // all three tokens were taken
    }
    {
        const char text[] = "{a}";
        TextRun scanner(text, 3, nullptr);
        EXPECT_EQ(ReadDelimiter(scanner), 0);
        EXPECT_EQ(scanner.Next(), kTokGroupOpen);  // the group open was given back
    }
    struct Case {
        const char* text;
        std::uint16_t code;
    };
    // A period counts as a delimiter, and an escape such as \U{230a} is recognised by the
    // character it stands for. A letter gives 0.
    const Case cases[] = {{"]", 0xE095}, {".", 0xE08B}, {"|", 0xE086}, {"\\U{230a}", 0xE084}, {"<", 0xE083}, {"a", 0}};
    for (const Case& c : cases) {
        TextRun scanner(c.text, static_cast<int>(std::strlen(c.text)), nullptr);
        scanner.SetWordMode(false);
        EXPECT_EQ(ReadDelimiter(scanner), c.code) << c.text;
    }
}

TEST_F(FactoryTest, PlotSpecialNeedsTheFourWordsInOrder)
{
    // The words are recognised through the markup services, so they must be in this table.
    // "surface" is matched as quoted text and not as a control word.
    TableServices services({{"plotfile", 63253, 1}, {"plotopts", 63254, 1}, {"plottype", 63255, 1}, {"surface", 63256, 0}});
    Services().markup = &services;
    struct Case {
        const char* text;
        bool plot;
    };
    // The refused cases each break one thing: a missing word, another quoted name, an unclosed
    // quote or a longer first word. The accepted ones show that "," and ";" both end the options
    // and that the blanks between words are optional.
    const Case cases[] = {
        {" \\plotfile \\plotopts 3, \\plottype \"surface\"", true},
        {"\\plotfile\\plotopts;\\plottype\"surface\"", true},
        {"\\plotfile \\plotopts \\plottype \"surface\"", false},  // without "," the skip eats the backslash
        {"\\plotfile \\plottype \"surface\"", false},
        {"\\plotfile \\plotopts 3, \\plottype \"other\"", false},
        {"\\plotfile \\plotopts 3, \\plottype \"surface", false},
        {"\\plotfiles \\plotopts 3, \\plottype \"surface\"", false},
        {"no words here", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPlotSpecial(TextString(c.text), 100), c.plot) << c.text;
    // The first word must start within the limit.
    EXPECT_FALSE(IsPlotSpecial(TextString("xxxxx\\plotfile \\plotopts 3, \\plottype \"surface\""), 4));
    // Without markup services the control words cannot be looked up, so even the text accepted as
    // the first case is refused.
    Services().markup = nullptr;
    EXPECT_FALSE(IsPlotSpecial(TextString(cases[0].text), 100));
}

// ---- From requests ---------------------------------------------------------------------------

TEST_F(FactoryTest, StructureRequestsReadTheirArgumentsWithDefaults)
{
    RecordAll();
    struct Case {
        std::int32_t type;
        // Slot and value pairs set on the request; a slot that is not listed is unset and must get
        // its default.
        std::vector<std::pair<int, std::int32_t>> ints;
        NodeClass expected;
        std::vector<std::int32_t> values;  // values[1..]
        bool flag;
    };
    // Each default stands on its own: with type 4, setting slot 1 to 0xE080 leaves the second
    // delimiter at 0xE095. Type 12 chooses its class by slot 1, where 8 and 9 have classes of
    // their own and 3 gives a TeX button. Types 0 and 1 share the Script class and differ by the
    // flag.
    const Case cases[] = {
        {4, {}, NodeClass::Fence, {0xE081, 0xE095}, false},
        {4, {{1, 0xE080}}, NodeClass::Fence, {0xE080, 0xE095}, false},
        {6, {}, NodeClass::Operator, {0x222B, 0, 0}, false},
        {11, {{1, 1}}, NodeClass::Label, {kKindLblUnder}, false},
        {11, {}, NodeClass::Label, {kKindLblOver}, false},
        {12, {{1, 8}}, NodeClass::IndexEntry, {8}, false},
        {12, {{1, 9}}, NodeClass::ComputeResult, {9}, false},
        {12, {{1, 3}}, NodeClass::TexButton, {3}, false},
        {3, {}, NodeClass::Fraction, {1, 0, 0, 0}, false},
        {2, {{5, 7}}, NodeClass::Matrix, {2, 2, 2, 2, 7}, false},
        {9, {}, NodeClass::Decor, {0xE099, 1}, true},
        {9, {{2, 0}}, NodeClass::Decor, {0xE099, 0}, false},
        {0, {}, NodeClass::Script, {}, true},
        {1, {}, NodeClass::Script, {}, false},
        {10, {{1, 21}}, NodeClass::Space, {21}, false},
        {18, {}, NodeClass::TableGrid, {2, 2, 2, 2}, false},
        {24, {}, NodeClass::ZksLink, {}, false},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a maker that is not called cannot pass on the seed of the
        // case before.
        gSeed = SeedRecord{};
        EngineRequest request(11, nullptr);
        // The second half of the pair tells what the first half is: 1 for a structure type, 0 for
        // a character code.
        request.SetPair(0, IdPair(c.type, 1));
        for (const auto& [slot, value] : c.ints) request.SetInteger(slot, value);
        AttrChain* position = nullptr;
        std::unique_ptr<Element> node = CreateNodeFromRequest(request, 0x0302, &position, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(node) << c.type;
        EXPECT_EQ(gSeed.nodeClass, c.expected) << c.type;
        EXPECT_EQ(gSeed.style, 0x0302);
        EXPECT_TRUE(gSeed.fromRequest);
        // The expected list starts at values[1], hence the shift by one. An empty list checks just
        // the class and the flag.
        for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(gSeed.values[i + 1], c.values[i]) << c.type << " " << i;
        EXPECT_EQ(gSeed.flag, c.flag) << c.type;
        // A structure gives the caller its initial position.
        ASSERT_NE(position, nullptr);
        EXPECT_EQ(position->Node(), node.get());
        // The chain is the caller's and is not freed with the node.
        delete position;
    }
}

TEST_F(FactoryTest, RequestsThatNameNoNodeGiveNone)
{
    RecordAll();
    EngineRequest noPair(11, nullptr);
    // 4 would name a fence as a pair, but a plain integer in slot 0 is not taken as a type.
    noPair.SetInteger(0, 4);
    EXPECT_EQ(CreateNodeFromRequest(noPair, 1, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
    // 20 and 25 lie next to types that do make nodes, while -1 and 1000 are far outside them.
    for (std::int32_t type : {20, 25, -1, 1000}) {
        EngineRequest request(11, nullptr);
        request.SetPair(0, IdPair(type, 1));
        EXPECT_EQ(CreateNodeFromRequest(request, 1, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr) << type;
    }
    // A function needs its text.
    EngineRequest function(11, nullptr);
    function.SetPair(0, IdPair(7, 1));
    EXPECT_EQ(CreateNodeFromRequest(function, 1, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
    // The refusals come before any maker is called, also for the function that lacks its text.
    EXPECT_EQ(gSeed.calls, 0);
    // A class that is not available yet is refused.
    SetNodeMaker(NodeClass::Fence, nullptr);
    EngineRequest fence(11, nullptr);
    fence.SetPair(0, IdPair(4, 1));
    EXPECT_EQ(CreateNodeFromRequest(fence, 1, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(FactoryTest, FunctionRequestReadsItsNameAndSetting)
{
    RecordAll();
    class Settings : public NodeFactoryServices {
    public:
        // Answers for one section and key and refuses the rest, so the 5 expected below proves
        // that exactly this setting was asked for.
        bool GetIntSetting(int section, int key, std::int32_t& out) override
        {
            if (section != 1027 || key != 1030) return false;
            out = 5;
            return true;
        }
    } settings;
    Services().nodeFactory = &settings;
    EngineRequest request(11, nullptr);
    request.SetPair(0, IdPair(7, 1));
    request.SetTextString(1, TextString("sin"));
    // Slot 3 is left unset on purpose, so that values[3] has to come from the setting.
    request.SetInteger(2, 0xF6FF);
    ASSERT_TRUE(CreateNodeFromRequest(request, 1, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(gSeed.nodeClass, NodeClass::Function);
    EXPECT_EQ(gSeed.text1, "sin");
    EXPECT_EQ(gSeed.arrayStops, 3);
    EXPECT_TRUE(gSeed.flag);
    EXPECT_EQ(gSeed.values[3], 5);
    // The request is used again with its type and name still in place. A value in slot 3 now wins
    // over the setting, giving 9 instead of 5, and a 0 in slot 2 turns the flag off.
    request.SetInteger(3, 9);
    request.SetInteger(2, 0);
    ASSERT_TRUE(CreateNodeFromRequest(request, 1, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(gSeed.values[3], 9);
    EXPECT_FALSE(gSeed.flag);
}

TEST_F(FactoryTest, PrimeInMathematicsBecomesASuperscript)
{
    RecordAll();
    // The apostrophe can arrive as a character pair or as a type 8 structure with its text in slot
    // 1; both must end in the same script.
    for (bool asCharacter : {false, true}) {
        gSeed = SeedRecord{};
        EngineRequest request(11, nullptr);
        if (asCharacter) {
            request.SetPair(0, IdPair(u'\'', 0));
        } else {
            request.SetPair(0, IdPair(8, 1));
            const char16_t prime[] = {u'\''};
            request.SetWideString(1, prime, 1);
            request.SetInteger(2, 1);
        }
        AttrChain* position = nullptr;
        bool handled = false;
        std::unique_ptr<Element> node = CreateNodeFromRequest(request, 0x0302, &position, nullptr, nullptr, &handled, nullptr);
        ASSERT_TRUE(node);
        EXPECT_EQ(gSeed.nodeClass, NodeClass::Script);
        EXPECT_FALSE(gSeed.flag);  // the second part
        // The factory makes an empty script and then passes the request on to its second part,
        // which SeedNode records as place 2.
        EXPECT_EQ(gAppliedWhere, 2);
        EXPECT_TRUE(handled);
        // Unlike the structures above, this path hands out no initial position.
        EXPECT_EQ(position, nullptr);
    }
    // In text the apostrophe is a special character.
    EngineRequest request(11, nullptr);
    request.SetPair(0, IdPair(8, 1));
    ASSERT_TRUE(CreateNodeFromRequest(request, 1, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(gSeed.nodeClass, NodeClass::SpecChar);
    EXPECT_EQ(gSeed.firstChar, u'!');  // no characters given
}

TEST_F(FactoryTest, CharacterRequestsMakeWordsSpacesAndSpecialCharacters)
{
    RecordAll();
    // Being in this table is what sets U+00A7 and U+2002 apart from the characters that become
    // words.
    TableServices services({{"S", 0x00A7, 13}, {"enspace", 0x2002, 15}});
    Services().markup = &services;
    struct Case {
        char16_t ch;
        std::uint16_t flags;
        bool word;
        NodeClass cls;
    };
    // The class in the word rows is a filler and is not checked. U+2002 has to stay last, because
    // its seed is examined after the loop.
    const Case cases[] = {
        {u'a', 1, true, NodeClass::Count},        {0x2200, 1, true, NodeClass::Count},  // refused in text, taken in mathematics
        {0x2013, 0x0302, true, NodeClass::Count}, {0x00A7, 1, false, NodeClass::SpecChar}, {0x2002, 1, false, NodeClass::Space},
    };
    for (const Case& c : cases) {
        gSeed = SeedRecord{};
        EngineRequest request(11, nullptr);
        request.SetPair(0, IdPair(c.ch, 0));
        std::unique_ptr<Element> node = CreateNodeFromRequest(request, c.flags, nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(node) << std::hex << static_cast<int>(c.ch);
        if (c.word) {
            // Recording makers give kKindTexButton, so this kind also shows that words are built
            // without going through a maker.
            ASSERT_EQ(node->Kind(), kKindWord);
            EXPECT_EQ(node->Argument(), c.flags);
            EXPECT_EQ(static_cast<WordNode&>(*node).Chars()->CharAt(0), c.ch);
            EXPECT_EQ(node->ChildCount(), 1);
        } else {
            EXPECT_EQ(gSeed.nodeClass, c.cls);
        }
    }
    // gSeed still holds the last case here, since the loop clears it at the start of a turn and
    // not at the end.
    EXPECT_EQ(gSeed.values[1], 15);  // the space type of U+2002
    bool accent = false;
    EngineRequest accented(11, nullptr);
    accented.SetPair(0, IdPair(u'e', 0));
    // Slot 1 of a character request carries a combining accent, here the acute; the caller learns
    // of it through the last out parameter.
    accented.SetInteger(1, 0x0301);
    ASSERT_TRUE(CreateNodeFromRequest(accented, 1, nullptr, nullptr, nullptr, nullptr, &accent));
    EXPECT_TRUE(accent);
}

// ---- From native text -----------------------------------------------------------------------

TEST_F(FactoryTest, ParagraphsOfWordsReadAndWriteTheSameBytes)
{
    const std::string longWord(600, 'w');
    // Escapes must come back with the same lower-case digits and no added zeros, and the byte 0xE9
    // must stay a single byte and not become an escape.
    const std::string cases[] = {
        "word",
        "Hello,world.",
        "x\\U{f600}y",
        "\\U{f6bc}",
        "\\U{e000}\\U{e001}\\U{f8ff}",
        "caf\xe9",
        "a1b2c3",
        "ab;cd:ef!?",
        "\\U{3b1}\\U{3b2}\\U{3b3}",
        "a--b---c",
        "``quoted''",
        longWord,
        "x\\U{f618}\\U{f700}z",
    };
    for (const std::string& text : cases) {
        EditContext context(2, nullptr, nullptr);
        ReadResult result = ReadAll(text, &context);
        EXPECT_EQ(result.written, text);
        EXPECT_EQ(result.lastCode, kReadEndOfText) << text;
        // The flag is raised when something in the text had to be dropped, so it must stay down
        // for text that is kept whole.
        EXPECT_FALSE(context.TimeStampFlag()) << text;
        for (const auto& node : result.nodes) EXPECT_EQ(node->Kind(), kKindWord);

        // A paragraph container reads the same nodes.
        std::unique_ptr<Element> para = MakeListOfKind(kKindPara, 1, nullptr, nullptr);
        TextRun scanner(text.data(), static_cast<int>(text.size()), nullptr);
        // The container turns the end of its text into kReadOk, where ReadNode itself answers
        // kReadEndOfText.
        EXPECT_EQ(para->ReadContent(nullptr, 1, &scanner), kReadOk) << text;
        // Equal counts show that the container splits the text at the same places, which the
        // joined text alone would not.
        ASSERT_EQ(para->ChildCount(), static_cast<int>(result.nodes.size())) << text;
        std::string children;
        for (int i = 1; i <= para->ChildCount(); ++i) children += Write(*para->ChildAt(i));
        EXPECT_EQ(children, text);
    }
}

TEST_F(FactoryTest, AMegabyteWordIsKeptWhole)
{
    std::string text;
    text.reserve(1 << 20);
    for (int i = 0; text.size() < (1u << 20); ++i) text += static_cast<char>('a' + i % 26);
    EditContext context(2, nullptr, nullptr);
    ReadResult result = ReadAll(text, &context);
    EXPECT_EQ(result.lastCode, kReadEndOfText);
    EXPECT_EQ(result.written.size(), text.size());
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of a megabyte each.
    EXPECT_TRUE(result.written == text);
    // Each word holds as much as a character array takes.
    ASSERT_GT(result.nodes.size(), 1u);
    EXPECT_LE(result.nodes.front()->ChildCount(), WordText::kMaxCapacity);
}

TEST_F(FactoryTest, KindsWithoutTheirClassAreDroppedAndTheContextStamped)
{
    struct Case {
        const char* text;
        const char* kept;
        std::uint16_t code;
    };
    // No maker is set in this test, so words are all that can survive. Dropping a node does not
    // end the reading: what follows is joined on, and the contents of groups, zones and scripts
    // stay while their marks go.
    const Case cases[] = {
        {"a b", "ab", kReadEndOfText},  // a space
        {"a\\foo b", "ab", kReadEndOfText},  // a control word (TeX button)
        {"a-b", "ab", kReadEndOfText},  // a special character
        {"{ab}c", "abc", kReadEndOfText},  // a group is read through
        {"{{a}b}c", "abc", kReadEndOfText}, {"a$x$b", "axb", kReadEndOfText},  // a mathematics zone
        {"a\\\\*b", "ab", kReadEndOfText},  // a line break, starred
        {"x^y", "xy", kReadEndOfText},  // a script
    };
    for (const Case& c : cases) {
        // A new context for each case, so that a flag raised by one case cannot vouch for the
        // next.
        EditContext context(2, nullptr, nullptr);
        ReadResult result = ReadAll(c.text, &context);
        EXPECT_EQ(result.written, c.kept) << c.text;
        EXPECT_EQ(result.lastCode, c.code) << c.text;
        EXPECT_TRUE(context.TimeStampFlag()) << c.text;
    }
}

TEST_F(FactoryTest, MalformedTextEndsCleanlyAndKeepsWhatWasRead)
{
    struct Case {
        // A std::string with its own length, because one case has a zero byte in the middle that
        // would cut a C string short.
        std::string text;
        std::string kept;
        std::uint16_t code;
    };
    // A cut-off escape uses the digits it has, so \U{12 gives the character 0x12, while one
    // without digits gives "?". So does \U{fffff}, as 1048575 is above 65535. An unmatched close
    // and an alignment tab stop the reading with codes of their own, and the text after them is
    // not read.
    const Case cases[] = {
        {"{abc", "abc", kReadEndOfText},  // unbalanced open
        {"abc}def", "abc", kReadGroupEnd},  // unbalanced close ends the body
        {"ab\\U{12", "ab\x12", kReadEndOfText},  // truncated escape
        {"ab\\U{", "ab?", kReadEndOfText},
        {"ab\\", "ab\\TEXTsymbol{\\backslash}", kReadEndOfText},
        {"ab\\U{fffff}", "ab?", kReadEndOfText},  // beyond 16 bits
        {std::string("a\0b", 3), "ab", kReadEndOfText},
        {"%only a comment", "", kReadEndOfText},
        {"", "", kReadEndOfText},
        {"a&b", "a", kReadAlignTab},
    };
    for (const Case& c : cases) {
        EditContext context(2, nullptr, nullptr);
        ReadResult result = ReadAll(c.text, &context);
        EXPECT_EQ(result.written, c.kept) << c.text;
        EXPECT_EQ(result.lastCode, c.code) << c.text;
    }
    // Many unknown control words in a row are passed over without recursion.
    std::string many;
    for (int i = 0; i < 200000; ++i) many += "\\zz";
    // The blank ends the last control word; without it the text would close with the single
    // unknown word \zzend and nothing would be written.
    many += " end";
    EditContext context(2, nullptr, nullptr);
    ReadResult result = ReadAll(many, &context);
    EXPECT_EQ(result.written, "end");
}

TEST_F(FactoryTest, NodesAnswerTheirReaderCodes)
{
    TableServices services({{"frac", 63000, 1}, {"dfrac", 63017, 1}, {"left", 63183, 1}, {"mbox", 63120, 1}, {"nextline", 63119, 1}});
    Services().markup = &services;
    RecordAll();
    struct Case {
        const char* text;
        std::uint16_t answer;  // what the node's reader answers
        std::uint16_t code;  // ReadNode's out code
        bool node;
    };
    // 47 and 49 from the node's reader are passed on along with the node. \nextline makes no node
    // and gives its own table code, and \left gives the code of the delimiter after it, 0xE080 for
    // "(", instead of its own 63183.
    const Case cases[] = {
        {"\\frac{a}{b}", 0, 0, true},    {"\\frac{a}{b}", 47, 47, true},  // malformed: the node goes back with the code
        {"\\frac{a}{b}", 49, 49, true},  {"\\nextline x", 0, 63119, false},
        {"\\left( x", 0, 0xE080, false},  // a delimiter after the command
    };
    for (const Case& c : cases) {
        gSeed = SeedRecord{};
        gReadAnswer = c.answer;
        TextRun scanner(c.text, static_cast<int>(std::strlen(c.text)), nullptr);
        ReadNodeBlock block;
        block.style = 1;
        block.scanner = &scanner;
        EXPECT_EQ(ReadNode(block), c.code) << c.text;
        EXPECT_EQ(block.node != nullptr, c.node) << c.text;
    }
    // The fraction's forms come from its code.
    gReadAnswer = 0;
    const char dfrac[] = "\\dfrac{a}{b}";
    TextRun scanner(dfrac, static_cast<int>(std::strlen(dfrac)), nullptr);
    ReadNodeBlock block;
    block.style = 1;
    block.scanner = &scanner;
    ReadNode(block);
    EXPECT_EQ(gSeed.nodeClass, NodeClass::Fraction);
    // The same class gets 1 and 0 here when a request without arguments makes it, so 2 and 1 must
    // have been derived from the command.
    EXPECT_EQ(gSeed.values[1], 2);
    EXPECT_EQ(gSeed.values[2], 1);
    EXPECT_EQ(gSeed.code, 63017);

    // A node that does not belong here is dropped; the next token is read.
    gReadAnswer = 48;
    const char text[] = "\\mbox{a}xy";
    TextRun second(text, static_cast<int>(std::strlen(text)), nullptr);
    EditContext context(2, nullptr, nullptr);
    ReadNodeBlock drop;
    drop.style = 1;
    drop.scanner = &second;
    drop.editContext = &context;
    // SeedNode consumed nothing, so after \mbox is dropped its "{a}" is still in the text. The
    // group maker's node answers 48 as well and is dropped in turn. Words do not come from a maker
    // and so are not affected by gReadAnswer, which is how the call still ends with a node and
    // code 0.
    EXPECT_EQ(ReadNode(drop), 0);
    EXPECT_TRUE(context.TimeStampFlag());
    EXPECT_EQ(gSeed.nodeClass, NodeClass::Group);  // "{a}" was tried next and dropped too
    ASSERT_TRUE(drop.node);
    EXPECT_EQ(drop.node->Kind(), kKindWord);
}

TEST_F(FactoryTest, AGroupOfOneChildIsReplacedByTheChild)
{
    SetNodeMaker(NodeClass::Group, &GroupMaker);
    const char text[] = "{ab}";
    TextRun scanner(text, 4, nullptr);
    ReadNodeBlock block;
    block.style = 1;
    block.scanner = &scanner;
    EXPECT_EQ(ReadNode(block), 0);
    ASSERT_TRUE(block.node);
    // ReadNode hands back the word itself and not the group that was built around it.
    EXPECT_EQ(block.node->Kind(), kKindWord);
    EXPECT_EQ(Write(*block.node), "ab");
}

TEST_F(FactoryTest, MathematicsStyleSetsTheScannerAndEndsAtTheDollar)
{
    const char text[] = "x $";
    TextRun scanner(text, 3, nullptr);
    ReadNodeBlock block;
    block.style = 0x0302;
    block.scanner = &scanner;
    EXPECT_EQ(ReadNode(block), 0);
    ASSERT_TRUE(block.node);
    // The block is used a second time with the first node still in it, so ReadNode has to clear
    // it: the null checked next is the result of this call.
    EXPECT_EQ(ReadNode(block), kReadMathEnd);  // blanks are skipped in mathematics
    EXPECT_FALSE(block.node);
}

// ---- Placing new nodes ----------------------------------------------------------------------

TEST_F(FactoryTest, PlaceNewNodeWrapsWhatThePlaceDoesNotAllow)
{
    // Registered under Math alone, as runs of each kind are asked for through that class.
    SetNodeMaker(NodeClass::Math, &RunMaker);
    struct Case {
        const char* word;  // mode 0 plain, 2 with a symbol
        std::uint16_t style;  // what the place allows
        std::int32_t place;
        std::uint32_t tagFlags;
        int answer;
        // The kind of run put around the node, or 0 if it was placed as it is.
        std::int32_t group;
    };
    const Case cases[] = {
        {"ab", 1, kKindPara, 0, 1, 0},
        {"\xe2", 1, kKindPara, 0, 1, 0},  // a letter that only text takes: text place, no group
        {"\xe2", 2, kKindPara, 0, 1, kKindText},  // a place of mathematics only
        {"ab", 2, kKindPara, 1, 1, kKindText},  // an open TEXT group that the place does not allow
    };
    for (const Case& c : cases) {
        auto node = std::make_unique<WordNode>(std::make_unique<WordText>(TextString(c.word)), 1);
        TagState tags;
        tags.flags = c.tagFlags;
        // Goes in as the kind of the place and comes back as the kind of the group that was added.
        std::int32_t kind = c.place;
        Element* out = nullptr;
        EXPECT_EQ(PlaceNewNode(node.get(), nullptr, c.style, nullptr, kind, &out, tags, false), c.answer) << c.word;
        EXPECT_EQ(kind, c.group) << c.word;
        // A group that was added owns the word, so the unique_ptr must give it up before the group
        // is deleted, or the word would be freed twice. Without a group, out is the word and the
        // unique_ptr frees it.
        if (out != node.get()) {
            node.release();
            delete out;
        }
    }
    // A symbol word in a place of text only gets a MATH group; in a TEXT
    // run that group is refused.
    for (std::int32_t place : {kKindPara, kKindText}) {
        auto symbol = std::make_unique<WordNode>(std::make_unique<WordText>(), 0x0302);
        symbol->Chars()->InsertChar(0, 0x2200, true);
        // The rest of the loop means something only if the symbol makes this a word of
        // mathematics, so that is checked first.
        ASSERT_EQ(symbol->GetMode(), 2);
        TagState tags;
        std::int32_t kind = place;
        Element* out = nullptr;
        const int answer = PlaceNewNode(symbol.get(), nullptr, 1, nullptr, kind, &out, tags, false);
        if (place == kKindPara) {
            EXPECT_EQ(answer, 1);
            EXPECT_EQ(kind, kKindMath);
            ASSERT_NE(out, symbol.get());
            // The run holds the very same node and not a copy, which is why ownership is given up
            // before the delete.
            EXPECT_EQ(out->PeekChild(1), symbol.get());
            symbol.release();
            delete out;
        } else {
            // On refusal the caller gets its own node back without a group and still owns it, so
            // nothing is released here.
            EXPECT_EQ(answer, 128);
            EXPECT_EQ(out, symbol.get());
            EXPECT_EQ(kind, 0);
        }
    }
}

TEST_F(FactoryTest, RefreshTagStateFollowsRunsAtBothEnds)
{
    RunDouble math(kKindMath, 2);
    RunDouble text(kKindText, 1);
    TagState tags;
    // Carried from call to call: math as the first argument sets 2, math as the second brings that
    // back to 0, and text as the second then gives 2.
    std::uint32_t flags = 0;
    RefreshTagState(&math, nullptr, nullptr, tags, flags);
    EXPECT_EQ(flags, 2u);
    RefreshTagState(nullptr, &math, nullptr, tags, flags);
    EXPECT_EQ(flags, 0u);
    RefreshTagState(nullptr, &text, nullptr, tags, flags);
    EXPECT_EQ(flags, 2u);
    // Cleared so that the 1 expected next can come from the text run in the third argument alone.
    flags = 0;
    RefreshTagState(nullptr, nullptr, &text, tags, flags);
    EXPECT_EQ(flags, 1u);
}

// ---- Computation -------------------------------------------------------------------------------

class EngineDouble : public NodeFactoryServices {
public:
    class Translation : public ComputeTranslation {
    public:
        // Takes the failure setting by value, so changing the engine's fail affects translations
        // made later and not this one.
        Translation(EngineDouble& engine, bool failed) : engine_(engine), failed_(failed) {}
        bool Failed() const override { return failed_; }
        // Appends the same text whatever the node holds, so "x+1" in a result proves that it came
        // through the engine and was not written by the node.
        bool Translate(int& status, ByteBuffer& buffer, int mode) override
        {
            status = 0;
            engine_.modes.push_back(mode);
            buffer.AppendText("x+1");
            return true;
        }

    private:
        EngineDouble& engine_;
        bool failed_;
    };
    // Notes what the request carried: the node pointer from slot 3 and the mode from slot 4. The
    // three lists grow together, so index i in each belongs to the same request.
    std::unique_ptr<ComputeTranslation> MakeComputeContext(EngineRequest& request) override
    {
        void* source = nullptr;
        request.GetPointer(3, source);
        sources.push_back(source);
        std::int32_t mode = 0;
        request.GetInteger(4, mode);
        requestModes.push_back(mode);
        codes.push_back(request.Code());
        return std::make_unique<Translation>(*this, fail);
    }
    bool LoadSupportLibrary(ComputeTranslation&) override
    {
        ++loads;
        return true;
    }
    // Replaces the buffer instead of adding to it, so a result of "2" shows that evaluation ran
    // after the translation to "x+1".
    bool Evaluate(ByteBuffer& buffer, bool) override
    {
        buffer.AssignText("2");
        return true;
    }

    bool fail = false;
    int loads = 0;
    std::vector<void*> sources;
    std::vector<std::int32_t> requestModes;
    std::vector<std::int32_t> codes;
    // The modes passed to Translate, which are separate from the ones in the requests.
    std::vector<int> modes;
};

TEST_F(FactoryTest, NodesAreHandedToTheEngineAsClones)
{
    auto word = std::make_unique<WordNode>(std::make_unique<WordText>(TextString("x")), 0x0302);
    // Filled beforehand to show that the output is emptied when there is no engine, and not just
    // left alone.
    TextString out("stale");
    NodeToEngineText(out, *word, nullptr, nullptr);
    EXPECT_TRUE(out.IsEmpty());  // no engine

    EngineDouble engine;
    Services().nodeFactory = &engine;
    NodeToEngineText(out, *word, nullptr, nullptr);
    EXPECT_EQ(out.str(), "x+1");
    ASSERT_EQ(engine.codes.size(), 1u);
    EXPECT_EQ(engine.codes[0], 126);
    EXPECT_EQ(engine.requestModes[0], compute::kToEngineText);
    EXPECT_NE(engine.sources[0], nullptr);
    // Compared as an address and not read through, since the clone need not exist any more after
    // the call.
    EXPECT_NE(engine.sources[0], word.get());
    EXPECT_EQ(engine.modes[0], 2);

    EvaluateNodeText(out, *word, nullptr, nullptr, compute::kIterates);
    EXPECT_EQ(out.str(), "2");
    // One load over both calls so far.
    EXPECT_EQ(engine.loads, 1);
    EXPECT_EQ(engine.requestModes[1], compute::kIterates);

    // The output still holds "2", so finding it empty shows that a failed translation clears the
    // earlier result.
    engine.fail = true;
    EvaluateNodeText(out, *word, nullptr, nullptr, compute::kIterates);
    EXPECT_TRUE(out.IsEmpty());
}

}  // namespace
