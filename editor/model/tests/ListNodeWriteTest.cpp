// Writing a container back as native text: whole paragraphs read from text
// must come back byte for byte, and ranges between two positions write the
// parts of the children that hold the ends and the children between whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "ListNode.h"
#include "NodeFactory.h"
#include "SpaceNode.h"
#include "TextRun.h"
#include "WordNode.h"

namespace {

std::string Text(const ByteBuffer& buffer) { return std::string(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength()); }

// The writer state the paragraph writer starts with.
TextWriterState StorageState()
{
    TextWriterState state;
    state.taggedRun = 1;
    state.math = 1;
    return state;
}

std::unique_ptr<ListNode> ReadParagraph(const std::string& text, std::uint16_t* code = nullptr)
{
    std::unique_ptr<ListNode> para = MakeListOfKind(kKindPara, 1, nullptr, nullptr);
    TextRun scanner(text.data(), static_cast<int>(text.size()), nullptr);
    const std::uint16_t answer = para->ReadContent(nullptr, 1, &scanner);
    if (code) *code = answer;
    return para;
}

// Writes the range into a buffer that already holds a prefix, so that the
// answer must be the growth, not the buffer's length.
std::string WriteRange(Element& node, AttrChain* start, AttrChain* end, TextWriterState state = StorageState())
{
    ByteBuffer buffer;
    buffer.AppendText("<<");
    const int answer = node.GetRangeText(buffer, state, start, end);
    EXPECT_EQ(answer, static_cast<int>(buffer.GetLength()) - 2);
    return Text(buffer).substr(2);
}

// ---- Whole paragraphs --------------------------------------------------------------------------

TEST(ListNodeWriteTest, ParagraphsReadBackByteForByte)
{
    std::string longText;  // more than one word array holds: several words
    for (int i = 0; longText.size() < 70000; ++i) longText += static_cast<char>('a' + i % 26);
    const std::string cases[] = {
        "word",
        "Hello,world.",
        "x\\U{f600}y",
        "\\U{f6bc}",
        "\\U{e000}\\U{e001}\\U{f8ff}",
        "x\\U{f618}\\U{f700}z",
        "\\U{f600}\\U{f6a0}\\U{f7ff}\\U{f8fe}",
        "caf\xe9",
        "a1b2c3",
        "ab;cd:ef!?",
        "\\U{3b1}\\U{3b2}\\U{3b3}",
        "a--b---c",
        "``quoted''",
        std::string(600, 'w'),
        longText,
    };
    for (const std::string& text : cases) {
        std::uint16_t code = 0;
        std::unique_ptr<ListNode> para = ReadParagraph(text, &code);
        ASSERT_EQ(code, kReadOk) << text.substr(0, 40);
        ASSERT_GT(para->ChildCount(), 0) << text.substr(0, 40);
        EXPECT_TRUE(WriteRange(*para, nullptr, nullptr) == text) << text.substr(0, 40);
    }
    EXPECT_GT(ReadParagraph(longText)->ChildCount(), 1);
}

// Blanks between words are read as space nodes and written back as blanks.
class SpacedParagraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = GetNodeMaker(NodeClass::Space);
        RegisterSpaceNodeMaker();
    }
    void TearDown() override { SetNodeMaker(NodeClass::Space, previous_); }

    NodeMaker previous_ = nullptr;
};

TEST_F(SpacedParagraphTest, ParagraphsWithBlanksReadBackByteForByte)
{
    std::string many;  // many words, so that the children are walked in order
    for (int i = 0; i < 2000; ++i) many += (i ? " w" : "w") + std::to_string(i);
    const std::string cases[] = {
        "two words",
        "a b c d e f",
        "Hello, world.",
        "x\\U{f600} y\\U{f6bc} z",
        "\\U{e000} \\U{f8ff}",
        "caf\xe9 au lait",
        "a1 b2 c3",
        "a -- b --- c",
        "a\\ b",
        "a~b",
        " lead",
        "trail ",
        many,
    };
    for (const std::string& text : cases) {
        std::uint16_t code = 0;
        std::unique_ptr<ListNode> para = ReadParagraph(text, &code);
        EXPECT_TRUE(code == kReadOk || code == kReadEndOfText) << code << " " << text.substr(0, 40);
        bool hasSpace = false;
        for (int i = 1; i <= para->ChildCount(); ++i)
            hasSpace |= para->PeekChild(i)->IsSpaceOrDisplayKind() || para->PeekChild(i)->Kind() == kKindUbSpace;
        EXPECT_TRUE(hasSpace) << text.substr(0, 40);
        EXPECT_TRUE(WriteRange(*para, nullptr, nullptr) == text) << text.substr(0, 40);
    }
}

TEST(ListNodeWriteTest, EmptyContainersWriteAnEmptyGroupExceptAParagraph)
{
    struct Case {
        std::int32_t kind;
        const char* written;
    };
    const Case cases[] = {
        {kKindPara, ""}, {kKindNum, "{}"}, {kKindDenom, "{}"}, {kKindList, "{}"}, {kKindSub, "{}"},
    };
    for (const Case& c : cases) {
        ListNode list(c.kind, 1);
        EXPECT_EQ(WriteRange(list, nullptr, nullptr), c.written) << c.kind;
        // Ranges do not matter to an empty container.
        AttrChain from(&list, 0);
        AttrChain to(&list, 0);
        EXPECT_EQ(WriteRange(list, &from, &to), c.written) << c.kind;
    }
}

// ---- Ranges -------------------------------------------------------------------------------------------

std::unique_ptr<WordNode> Word(const std::string& text)
{
    auto word = std::make_unique<WordNode>(1);
    TextRun scanner(text.data(), static_cast<int>(text.size()), nullptr);
    EXPECT_EQ(word->ReadContent(nullptr, 1, &scanner), kReadOk);
    return word;
}

template <typename T> T* Add(ListNode& list, std::unique_ptr<T> node)
{
    T* raw = node.get();
    EXPECT_TRUE(list.InsertChild(node.release(), list.ChildCount() + 1, nullptr));
    return raw;
}

// A position from (node, index) levels, top first; null for no levels.
std::unique_ptr<AttrChain> At(std::initializer_list<std::pair<Element*, int>> levels)
{
    std::unique_ptr<AttrChain> top;
    AttrChain* last = nullptr;
    for (const auto& [node, index] : levels) {
        auto* level = new AttrChain(node, index);
        if (last) {
            last->SetNext(level);
        } else {
            top.reset(level);
        }
        last = level;
    }
    return top;
}

// PARA [alpha, beta, NUM [gamma, delta], epsilon, NUM []]
class RangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        alpha = Add(para, Word("alpha"));
        beta = Add(para, Word("beta"));
        num = Add(para, std::make_unique<ListNode>(kKindNum, 1));
        gamma = Add(*num, Word("gamma"));
        delta = Add(*num, Word("delta"));
        epsilon = Add(para, Word("epsilon"));
        Add(para, std::make_unique<ListNode>(kKindNum, 1));
    }

    ListNode para{kKindPara, 1};
    WordNode* alpha = nullptr;
    WordNode* beta = nullptr;
    ListNode* num = nullptr;
    WordNode* gamma = nullptr;
    WordNode* delta = nullptr;
    WordNode* epsilon = nullptr;
};

TEST_F(RangeTest, RangesWriteTheirPartsAndTheChildrenBetween)
{
    using Levels = std::initializer_list<std::pair<Element*, int>>;
    struct Case {
        const char* name;
        Levels from;
        Levels to;
        const char* written;
    };
    ListNode* p = &para;
    const Case cases[] = {
        {"whole", {}, {}, "alphabetagammadeltaepsilon{}"},
        {"between boundaries", {{p, 1}}, {{p, 3}}, "betagammadelta"},
        {"from a boundary to the end", {{p, 3}}, {}, "epsilon{}"},
        {"from the start to a boundary", {}, {{p, 1}}, "alpha"},
        {"inside two words", {{p, 1}, {alpha, 2}}, {{p, 4}, {epsilon, 3}}, "phabetagammadeltaeps"},
        {"inside one word", {{p, 2}, {beta, 1}}, {{p, 2}, {beta, 3}}, "et"},
        {"into a part list", {{p, 1}}, {{p, 3}, {num, 2}, {delta, 2}}, "betagammade"},
        {"out of a part list", {{p, 3}, {num, 2}, {delta, 2}}, {{p, 4}}, "ltaepsilon"},
        {"inside one part list", {{p, 3}, {num, 0}}, {{p, 3}, {num, 1}}, "gamma"},
        {"word tail from a boundary", {{p, 0}}, {{p, 2}, {beta, 2}}, "alphabe"},
        {"an empty range", {{p, 2}}, {{p, 2}}, ""},
        {"end past the last child", {{p, 4}}, {{p, 99}}, "{}"},
        {"reversed boundaries", {{p, 3}}, {{p, 1}}, ""},
        {"reversed inner ends", {{p, 4}, {epsilon, 1}}, {{p, 1}, {alpha, 2}}, ""},
        {"reversed around a boundary", {{p, 2}, {beta, 1}}, {{p, 1}}, ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<AttrChain> from = At(c.from);
        std::unique_ptr<AttrChain> to = At(c.to);
        EXPECT_EQ(WriteRange(para, from.get(), to.get()), c.written) << c.name;
    }
}

TEST_F(RangeTest, PositionsFromTheirTextForm)
{
    // The same sub-range as a caret pair written in the text form of
    // positions would give it.
    AttrChain from(&para, 0);
    AttrChain to(&para, 0);
    ASSERT_TRUE(from.FromText("PARA:1,WORD:3", &para));
    ASSERT_TRUE(to.FromText("PARA:3,NUM:2,WORD:1", &para));
    EXPECT_EQ(WriteRange(para, &from, &to), "habetagammad");
}

// ---- The writer state --------------------------------------------------------------------------------

// A leaf that writes its name and notes the writer state it was given.
class Probe : public Element {
public:
    Probe(std::string name, std::int32_t separatorClass) : Element(kKindSpecChar, 0), name(std::move(name)), separatorClass(separatorClass)
    {}
    std::int32_t SeparatorClass() override { return separatorClass; }
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override
    {
        seenFirst = state.first;
        seenPrevClass = state.prevClass;
        whole = start == nullptr && end == nullptr;
        buffer.AppendText(name.c_str());
        state.separator = 0;
        return static_cast<int>(name.size());
    }

    std::string name;
    std::int32_t separatorClass;
    int seenFirst = -1;
    int seenPrevClass = -1;
    bool whole = false;
};

TEST(ListNodeWriteTest, EachChildSeesTheClassOfTheOneBeforeIt)
{
    ListNode list(kKindList, 1);
    std::vector<Probe*> probes;
    const std::int32_t classes[] = {5, 0, 7, 9};
    for (int i = 0; i < 4; ++i) probes.push_back(Add(list, std::make_unique<Probe>(std::string(1, 'a' + i), classes[i])));

    TextWriterState state = StorageState();
    state.first = 1;
    EXPECT_EQ(WriteRange(list, nullptr, nullptr, state), "abcd");
    const int expected[] = {0, 5, 0, 7};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(probes[i]->seenPrevClass, expected[i]) << i;
        EXPECT_EQ(probes[i]->seenFirst, 0) << i;  // cleared for each whole child
        EXPECT_TRUE(probes[i]->whole) << i;
    }

    // A range that starts inside child 2 and ends inside child 4: the end
    // children get their parts with the class of the child before them.
    for (Probe* probe : probes) probe->seenPrevClass = -1;
    auto from = At({{&list, 2}, {probes[1], 0}});
    auto to = At({{&list, 4}, {probes[3], 0}});
    TextWriterState ranged = StorageState();
    ranged.first = 1;
    EXPECT_EQ(WriteRange(list, from.get(), to.get(), ranged), "bcd");
    EXPECT_EQ(probes[0]->seenPrevClass, -1);  // not written
    EXPECT_EQ(probes[1]->seenPrevClass, 5);
    EXPECT_EQ(probes[1]->seenFirst, 1);  // the start part keeps the caller's flag
    EXPECT_FALSE(probes[1]->whole);
    EXPECT_EQ(probes[2]->seenPrevClass, 0);
    EXPECT_TRUE(probes[2]->whole);
    EXPECT_EQ(probes[3]->seenPrevClass, 7);
    EXPECT_FALSE(probes[3]->whole);
}

}  // namespace
