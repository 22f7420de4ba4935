// Every edit a paragraph takes must leave a tree that writes native text
// which reads back to the same paragraph: random edit sequences (typing,
// deleting, inserting, replacing a range) on small paragraphs, each step
// followed by writing the paragraph, reading the text into a fresh context
// and writing that again. The sequences are seeded and repeat exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "AttrChain.h"
#include "DocumentContext.h"
#include "DocumentContextFixture.h"
#include "EngineRequest.h"
#include "KeptSourceForm.h"
#include "SpaceNode.h"
#include "TextRun.h"
#include "WordNode.h"
#include "text/tests/ObjectTestSupport.h"
#include "text/tests/TextTestNames.h"

using namespace doccontext_test;

namespace {

constexpr std::int32_t kTyping = 11;
constexpr std::int32_t kDeleteForward = 6;
constexpr std::int32_t kDeleteBackward = 8;

// A small deterministic generator (the same numbers on every platform).
class Sequence {
public:
    explicit Sequence(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
    int Below(int n)
    {
        state_ = state_ * 1664525u + 1013904223u;
        return n <= 0 ? 0 : static_cast<int>((state_ >> 8) % static_cast<std::uint32_t>(n));
    }

private:
    std::uint32_t state_;
};

const char* const kParagraphs[] = {"alpha beta", "one two three", "x", "", "caf\xe9 au lait.", "a, b; c.",
                                   // Inline objects among the words.
                                   "see \\QTSN{ref}{a} and \\HREF{u}{n}{the link} here", "x\\index{k@m} y \\QCITE{cite}{}{c}.",
                                   "a \\HYPERTARGET{t}{target text} b \\ZKSHYPERREF{z}{}{}{d.tex}{n}",
                                   // Runs, special characters and spaces of every form.
                                   "some \\QTR{em}{emphasised words} and $x+y=z$ here.", "a -- b, (c) d\\quad e\\hspace{2pt}f~g",
                                   "\\QTR{bf}{one $a\\text{if}b$ two}\\newline \\medskip{} end",
                                   // Characters in the author's forms: accent commands, codes, quote
                                   // and dash ligatures.
                                   "``caf\\'e'' na\\\"\\i ve, r\\U{e9}sum\\U{e9} `1--2' \\U{201c}x\\U{201d}"};
// Blanks are only typed inside words and never pasted alone: a blank
// typed beside a word and two plain spaces side by side do not survive the
// round trip yet (see the disabled tests below).
const char* const kInserts[] = {"new words", "z", "end.", "tw\xf6 w\xf6rds"};
const char16_t kTyped[] = {u'a', u'q', u'Z', u' ', u'.', u',', u'e', 0xE9};

// A position on the root, before the end item: a boundary, or a place
// inside a word.
AttrChain* RandomPosition(ListNode& root, Sequence& random)
{
    const int last = root.ChildCount() - 1;  // the end item is not edited
    const int index = random.Below(last + 1);
    auto* position = new AttrChain(&root, index);
    if (index >= 1 && random.Below(2) == 0) {
        if (auto* word = dynamic_cast<WordNode*>(root.ChildAt(index))) {
            const int length = word->Length();
            if (length > 1) position->SetNext(new AttrChain(word, 1 + random.Below(length - 1)));
        }
    }
    return position;
}

std::unique_ptr<ListNode> ReadList(const char* text)
{
    auto list = std::make_unique<ListNode>(kKindList, 1);
    const std::string content(text);
    TextRun reader(content.c_str(), static_cast<int>(content.size()), nullptr);
    list->ReadContent(nullptr, 1, &reader);
    return list;
}

class EditRoundTripTest : public ::testing::Test {
protected:
    // One edit of a kind chosen by the sequence; its description.
    std::string Edit(DocumentContext& context, Sequence& random)
    {
        ListNode& root = *context.Root();
        std::unique_ptr<AttrChain> position(RandomPosition(root, random));
        const std::string where = position->ToText().c_str();
        switch (random.Below(4)) {
        case 0:
        case 1: {
            const bool typing = random.Below(3) != 0;
            const std::int32_t code = typing ? kTyping : (random.Below(2) ? kDeleteForward : kDeleteBackward);
            EngineRequest request(code, nullptr);
            char16_t ch = kTyped[random.Below(static_cast<int>(std::size(kTyped)))];
            if (ch == u' ' && position->Next() == nullptr) ch = u'q';  // a space only inside a word
            if (typing) request.SetPair(0, IdPair(ch, 0));
            bool modified = false;
            AttrChain* out = nullptr;
            std::uint32_t flags = 0;
            root.ApplyRequestAt(request, 3, position.get(), root.Argument(), &context, nullptr, &modified, 0, &out, &flags);
            delete out;
            return (typing ? "type " + std::to_string(static_cast<int>(ch)) : "delete " + std::to_string(code)) + " at " + where;
        }
        case 2: {
            const char* text = kInserts[random.Below(static_cast<int>(std::size(kInserts)))];
            std::unique_ptr<ListNode> list = ReadList(text);
            AttrChain* end = nullptr;
            root.PlaceNodes(list.release(), position->Index() + 1, &context, &end, 2, false, false, false);
            delete end;
            return std::string("insert \"") + text + "\" at " + where;
        }
        default: {
            std::unique_ptr<AttrChain> other(RandomPosition(root, random));
            AttrChain* from = position.get();
            AttrChain* to = other.get();
            if (AttrChain::Compare(from, to) == kPositionAfter) std::swap(from, to);
            const char* text = kInserts[random.Below(static_cast<int>(std::size(kInserts)))];
            std::unique_ptr<ListNode> list = ReadList(text);
            const std::string what = std::string("replace ") + from->ToText().c_str() + ".." + to->ToText().c_str() + " by \"" + text +
                                     "\"";
            if (root.ReplaceRange(from, to, list.get(), &context)) list.release();
            return what;
        }
        }
    }

    SpaceMaker spaces;
    object_test::ObjectNames objectNames;
    object_test::ObjectMakers objectMakers;
    text_test::TextNames textNames;  // after the object names: it asks them for theirs
    FakeDocument document;
};

TEST_F(EditRoundTripTest, EveryEditWritesTextThatReadsBackTheSame)
{
    constexpr int kSeeds = 40;
    constexpr int kSteps = 30;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        Sequence random(static_cast<std::uint32_t>(seed));
        const char* start = kParagraphs[random.Below(static_cast<int>(std::size(kParagraphs)))];
        DocumentContext context(DocumentContext::kParagraphContextKind, nullptr, &document);
        ASSERT_TRUE(LoadToken(context, document.store, Token("Body", {}, start)));
        std::string history = std::string("start \"") + start + "\"";
        for (int step = 0; step < kSteps; ++step) {
            history += "\n  " + Edit(context, random);
            ListNode* root = context.Root();
            ASSERT_NE(root, nullptr);
            const auto* end = dynamic_cast<const SpaceNode*>(root->ChildAt(root->ChildCount()));
            ASSERT_TRUE(end != nullptr && end->Type() == DocumentContext::kEndItemSpaceType)
                << "seed " << seed << ": the end item is no longer last\n"
                << history;

            const std::string written = WriteToken(context, document.store);
            DocumentContext fresh(DocumentContext::kParagraphContextKind, nullptr, &document);
            ASSERT_TRUE(LoadToken(fresh, document.store, written));
            ASSERT_EQ(WriteToken(fresh, document.store), written) << "seed " << seed << "\n" << history;
        }
    }
}

// A word or a character keeps the form the author wrote it in while the
// user leaves it alone (the editor composes "\\'e" and "``" into one
// character each, and would write them in its own form); an edited word is
// written in the editor's form, which reads back to the same characters.
TEST_F(EditRoundTripTest, UntouchedWordsKeepTheAuthorsForm)
{
    struct Case {
        const char* text;
        int word;  // the child typed into (a word)
        const char* edited;  // the paragraph written after typing "x" behind the word's first character
    };
    const Case cases[] = {
        {"caf\\'e na\\\"\\i ve", 1, "cxaf\xe9 na\\\"\\i ve"},
        {"r\\U{e9}sum\\U{e9} and caf\\'{e}", 5, "r\\U{e9}sum\\U{e9} and cxaf\xe9"},
        {"``Quoted'' Fran\\c cois", 5, "``Quoted'' Fxran\xe7ois"},
        {"pages 1--2 and \\U{201c}x\\U{201d}", 3, "pages 1x--2 and \\U{201c}x\\U{201d}"},
        // A formula keeps the author's blanks, braces and primes.
        {"ab $ {x} ^{2} $ and $y$", 1, "axb $ {x} ^{2} $ and $y$"},
        {"ab $R''$ and $f'(x)$", 1, "axb $R''$ and $f'(x)$"},
        // A word may end in a control word: what follows it cannot join it.
        {"cos\\`\\i\\ fan", 1, "cxos\xec\\ fan"},
    };
    for (const Case& c : cases) {
        DocumentContext context(DocumentContext::kParagraphContextKind, nullptr, &document);
        {
            // Read as the document's file is.
            const StoredTextReading stored;
            ASSERT_TRUE(LoadToken(context, document.store, Token("Body", {}, c.text)));
        }
        const std::string header = Token("Body", {}, "");
        EXPECT_EQ(WriteToken(context, document.store), header + c.text) << c.text;

        ListNode& root = *context.Root();
        auto* word = dynamic_cast<WordNode*>(root.ChildAt(c.word));
        ASSERT_NE(word, nullptr) << c.text;
        EngineRequest request(kTyping, nullptr);
        request.SetPair(0, IdPair(u'x', 0));
        AttrChain position(&root, static_cast<std::uint32_t>(c.word));
        position.SetNext(new AttrChain(word, 1));
        bool modified = false;
        AttrChain* out = nullptr;
        std::uint32_t flags = 0;
        root.ApplyRequestAt(request, 3, &position, root.Argument(), &context, nullptr, &modified, 0, &out, &flags);
        delete out;
        const std::string written = WriteToken(context, document.store);
        EXPECT_EQ(written, header + c.edited) << c.text;
        // The editor's form reads back to the same characters and is written
        // the same again.
        DocumentContext fresh(DocumentContext::kParagraphContextKind, nullptr, &document);
        {
            const StoredTextReading stored;
            ASSERT_TRUE(LoadToken(fresh, document.store, written));
        }
        EXPECT_EQ(WriteToken(fresh, document.store), written) << c.text;
    }
}

// A formula the editor made itself (an engine's answer, a part put back
// after an undo) is not the author's: it is written in the editor's form.
TEST_F(EditRoundTripTest, FormulasNotReadFromTheFileAreWrittenInTheEditorsForm)
{
    DocumentContext context(DocumentContext::kParagraphContextKind, nullptr, &document);
    ASSERT_TRUE(LoadToken(context, document.store, Token("Body", {}, "ab $ {x} $")));
    EXPECT_EQ(WriteToken(context, document.store), Token("Body", {}, "ab $x$"));
}

// Two blanks in a row read as one, so a plain blank is never put beside
// another: typing a space next to a space is refused and the paragraph is
// unchanged.
TEST_F(EditRoundTripTest, ASpaceIsNotTypedBesideASpace)
{
    DocumentContext context(DocumentContext::kParagraphContextKind, nullptr, &document);
    ASSERT_TRUE(LoadToken(context, document.store, Token("Body", {}, "ab cd")));
    ListNode& root = *context.Root();
    const std::string before = WriteToken(context, document.store);
    for (int place : {1, 2}) {  // before and behind the blank between the words
        EngineRequest request(kTyping, nullptr);
        request.SetPair(0, IdPair(10, 1));
        AttrChain position(&root, static_cast<std::uint32_t>(place));
        bool modified = false;
        AttrChain* out = nullptr;
        std::uint32_t flags = 0;
        root.ApplyRequestAt(request, 3, &position, root.Argument(), &context, nullptr, &modified, 0, &out, &flags);
        delete out;
        EXPECT_EQ(root.ChildCount(), 4) << place;
        EXPECT_EQ(WriteToken(context, document.store), before) << place;
    }
}

// Two plain spaces can still meet (a paste of a blank beside a blank): the
// second is written as a control blank, so both survive the save.
TEST_F(EditRoundTripTest, AdjacentSpacesSurviveTheRoundTrip)
{
    DocumentContext context(DocumentContext::kParagraphContextKind, nullptr, &document);
    ASSERT_TRUE(LoadToken(context, document.store, Token("Body", {}, "ab cd")));
    ListNode& root = *context.Root();
    AttrChain* end = nullptr;
    root.PlaceNodes(ReadList(" ").release(), 3, &context, &end, 2, false, false, false);  // behind the space
    delete end;
    ASSERT_EQ(root.ChildCount(), 5);

    const std::string written = WriteToken(context, document.store);
    DocumentContext fresh(DocumentContext::kParagraphContextKind, nullptr, &document);
    ASSERT_TRUE(LoadToken(fresh, document.store, written));
    EXPECT_EQ(fresh.Root()->ChildCount(), root.ChildCount());
    EXPECT_EQ(WriteToken(fresh, document.store), written);
}

// The space bar types a space structure (type 10), not a blank character:
// it becomes a space item of its own, and the paragraph reads back as the
// same tree.
TEST_F(EditRoundTripTest, ABlankTypedBehindAWordReadsBackAsTheSameTree)
{
    DocumentContext context(DocumentContext::kParagraphContextKind, nullptr, &document);
    ASSERT_TRUE(LoadToken(context, document.store, Token("Body", {}, "ab cd")));
    ListNode& root = *context.Root();
    EngineRequest request(kTyping, nullptr);
    request.SetPair(0, IdPair(10, 1));
    AttrChain position(&root, 3);  // behind "cd"
    bool modified = false;
    AttrChain* out = nullptr;
    std::uint32_t flags = 0;
    root.ApplyRequestAt(request, 3, &position, root.Argument(), &context, nullptr, &modified, 0, &out, &flags);
    delete out;
    ASSERT_EQ(root.ChildCount(), 5);  // ab, blank, cd, the new blank, the end item
    EXPECT_EQ(root.ChildAt(4)->Kind(), root.ChildAt(2)->Kind());

    DocumentContext fresh(DocumentContext::kParagraphContextKind, nullptr, &document);
    ASSERT_TRUE(LoadToken(fresh, document.store, WriteToken(context, document.store)));
    ASSERT_EQ(fresh.Root()->ChildCount(), root.ChildCount());
    for (int i = 1; i <= root.ChildCount(); ++i) EXPECT_EQ(fresh.Root()->ChildAt(i)->Kind(), root.ChildAt(i)->Kind()) << i;
}

}  // namespace
