// Every object kind reads from a paragraph's native text and writes back
// byte for byte: the forms the LaTeX reader produces from real documents,
// and the kinds nested and mixed with words and spaces.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "EngineRequest.h"
#include "LineLayout.h"
#include "TexDimension.h"
#include "ObjectTestSupport.h"
#include "TextTestNames.h"
#include "math/FormulaNode.h"
#include "text/IndexEntryNode.h"
#include "text/ResultItem.h"
#include "text/TargetNode.h"
#include "text/TexButtonNode.h"
#include "text/TexLinkNode.h"
#include "text/ZksLinkNode.h"

using namespace object_test;

namespace {

const std::string kNoteHeader = "038<p type=\"texpara\" tag=\"Body Text\" >";

struct Case {
    const char* what;
    std::string text;
};

class ObjectRoundTripTest : public ::testing::Test {
protected:
    ObjectNames names;
    ObjectMakers makers;
    NamingDocument document;
};

TEST_F(ObjectRoundTripTest, ParagraphsWriteBackByteForByte)
{
    const Case cases[] = {
        // As the LaTeX reader writes them (testdata/latex/golden).
        {"references and a citation", "See Figure~\\QTSN{ref}{fig:one}, page \\QTSN{pageref}{fig:one} and the work "
                                      "\\QCITE{cite}{p.~3}{knuth84}."},
        {"label, index entry, link and target", "A label\\QTSN{label}{sec:here} here, an index entry\\index{reader} and a link "
                                                "\\HREF{http://example.org}{}{to a site}. A target \\HYPERTARGET{top}{here}."},
        {"footnote with a number", "a footnote\\FOOTNOTE[3]{b}{\\PARA{" + kNoteHeader + "The note text.}} inside"},
        {"footnote mark", "a mark\\FOOTNOTE{m}{\\PARA{" + kNoteHeader + "}} and"},
        {"footnote of two paragraphs",
         "A long note\\FOOTNOTE{b}{\\PARA{" + kNoteHeader + "First.}\\PARA{" + kNoteHeader + "Second.}} ends"},
        {"margin note", "a margin note\\marginpar{\\PARA{" + kNoteHeader + "In the margin.}} too."},
        {"comment kept as counted raw TeX", "\\QCOM{00037}{% a comment line before a paragraph\r\n}Text after a comment"},
        {"raw TeX of a command", "Done \\QTO{today}{\\today}."},
        // A no-break space read as the character stays the character; a
        // tie stays a tie.
        {"no-break space and tie", "2\\U{a0}cm and a~tie"},
        // \verb as a command's argument is a control word only; at the
        // paragraph's level it keeps its delimited text, lone braces and all.
        {"raw TeX with \\verb as an argument", "(like \\QTO{cmd}{\\cmd{\\verb}}) may not be used."},
        {"raw TeX with \\verb and a lone brace", "a \\QTO{TeX}{\\verb|{|} brace, and more."},
        {"bibliography", "\\QBIBTEX{BIBTEX}{alpha,refs}"},
        {"nocite", "x\\QNOCITE{nocite}{all}"},
        {"TeX button", "\\TeXButton{name}{\\vspace{1cm}}"},
        {"cross-document link", "\\ZKSHYPERREF{a}{b}{c}{d.tex}{x}"},
        {"link to a label", "\\HREFTOLABEL{sec:a}{see}"},
        {"hyperlink", "go \\HYPERLINK{n}{there} now"},
        {"hyperref with a category", "\\HYPERREF{u.tex}{cat}{nm}{text}"},
        {"target with a category", "\\HYPERDEF{cat}{nm}{x}"},
        {"empty target", "\\HYPERTARGET{only}{}"},
        {"index entry with levels", "\\index{a@b!c@c}"},
        {"index entry with a page format", "\\index{x|textbf} \\index{y|textit}"},
        {"index entry with a see form", "\\index{y|see{z}}"},
        // Page formats of the index program's own are kept as written.
        {"index entry with a format of its own", "\\index{type|seealso\\QTR{group}{typeface}} \\index{a|(} \\index{a|)} \\index{b|emph}"},
        {"index entry with quoted characters", "\\index{q\"@r\"!s\"\"t}"},
        {"URL with an escape", "\\HREF{http://h/a%20b}{}{t}"},
        // Nested and mixed.
        {"object inside a link", "\\HREF{u}{n}{a \\QTSN{ref}{x} b}"},
        {"index entry inside a target", "\\HYPERTARGET{t}{word \\index{k}}"},
        {"link inside a note", "n\\FOOTNOTE{b}{\\PARA{" + kNoteHeader + "see \\HYPERLINK{t}{here}.}}"},
        {"objects side by side", "\\QTSN{ref}{a}\\QCITE{cite}{}{b}\\index{c}"},
    };
    for (const Case& c : cases) {
        Paragraph paragraph(document, c.text);
        ASSERT_TRUE(paragraph.loaded) << c.what;
        EXPECT_EQ(paragraph.Written(), c.text) << c.what;
        document.names.clear();
    }
}

// A counted block's body is taken by its count, never by balancing its
// braces: verbatim text holds lone braces, and the text after the block
// belongs to the paragraph.
TEST_F(ObjectRoundTripTest, CountedBodiesWithLoneBracesKeepTheRestOfTheParagraph)
{
    struct Counted {
        const char* what;
        std::string text;
        std::string body;
    };
    const Counted cases[] = {
        {"closing brace", "A \\QTv{00003}{a}b} and more text here.", "a}b"},
        {"opening brace", "A \\QTvs{00003}{a{b} and more text here.", "a{b"},
        {"both, reversed", "A \\QTv{00004}{}x{y} and more text here.", "}x{y"},
        {"a lone closing brace", "A \\QTv{00001}{}} and more text here.", "}"},
        {"inside a link", "\\HREF{u}{n}{see \\QTv{00003}{a}b} and} more text here.", "a}b"},
        {"inside a note", "n\\FOOTNOTE{b}{\\PARA{" + kNoteHeader + "x \\QTvs{00002}{{a}.}} and more text here.", ""},
        {"comment with a brace", "\\QCOM{00005}{% }\r\n} and more text here.", "% }\r\n"},
    };
    for (const Counted& c : cases) {
        Paragraph paragraph(document, c.text);
        ASSERT_TRUE(paragraph.loaded) << c.what;
        EXPECT_EQ(paragraph.Written(), c.text) << c.what;
        ListNode& root = paragraph.Root();
        const TexButtonNode* block = nullptr;
        std::function<void(Element&)> find = [&](Element& node) {
            for (int i = 1; i <= node.ChildCount() && !block; ++i) {
                Element* child = node.ChildAt(i);
                if (!child) continue;
                const auto* button = dynamic_cast<const TexButtonNode*>(child);
                if (button && button->IsCounted()) block = button;
                else find(*child);
            }
        };
        find(root);
        // A note keeps its paragraphs out of the tree walked here: its
        // text is checked by the byte-identical writing above.
        if (!c.body.empty()) {
            ASSERT_NE(block, nullptr) << c.what;
            EXPECT_EQ(block->Body().str(), c.body) << c.what;
        }
        EXPECT_NE(objtext::ListText(&root).str().find("more text here."), std::string::npos) << c.what;
    }
}

// Each form is read into the node class its command names, with its
// arguments in their fields.
TEST_F(ObjectRoundTripTest, FormsReadIntoTheirClasses)
{
    Paragraph paragraph(document, "\\HYPERREF{u.tex}{cat}{nm}{text}\\HYPERDEF{c}{n}{x}\\QCITE{cite}{p.~3}{k1,k2}"
                                  "\\index{a@b!c}\\ZKSHYPERREF{t}{}{}{d.tex}{x}");
    ListNode& root = paragraph.Root();
    auto* link = dynamic_cast<TexLinkNode*>(root.ChildAt(1));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Command(), linkcode::kHyperref);
    EXPECT_EQ(link->Url().str(), "u.tex");
    EXPECT_EQ(link->TargetKey().str(), "cat.nm");
    auto* target = dynamic_cast<TargetNode*>(root.ChildAt(2));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->KeyText().str(), "c.n");
    auto* cite = dynamic_cast<TexButtonNode*>(root.ChildAt(3));
    ASSERT_NE(cite, nullptr);
    EXPECT_EQ(cite->Code(), texobj::kCitation);
    EXPECT_EQ(cite->StringId(), texobj::kIdCite);
    EXPECT_EQ(cite->Option().str(), "p.~3");
    EXPECT_EQ(cite->Body().str(), "k1,k2");
    auto* entry = dynamic_cast<IndexEntryNode*>(root.ChildAt(4));
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->ListAt(IndexEntryNode::kDisplay1), nullptr);
    EXPECT_NE(entry->ListAt(IndexEntryNode::kKey2), nullptr);
    EXPECT_EQ(entry->ListAt(IndexEntryNode::kDisplay2), nullptr);
    auto* zks = dynamic_cast<ZksLinkNode*>(root.ChildAt(5));
    ASSERT_NE(zks, nullptr);
    EXPECT_EQ(zks->TargetDocument().str(), "d.tex");
    EXPECT_EQ(zks->PartList1(), nullptr);
}

// A command the editor does not know is kept as raw TeX with everything it
// takes as written: a definition's star, brackets and parameters never
// become words of the paragraph (an edited paragraph wrote "[1][\#1]").
TEST_F(ObjectRoundTripTest, UnknownCommandsKeepTheirArgumentsAsWritten)
{
    const struct {
        const char* text;
        const char* body;
    } cases[] = {
        {"\\renewcommand*{\\tagit}[1]{[#1]} then", "\\renewcommand*{\\tagit}[1]{[#1]}"},
        {"\\newcommand{\\pair}[2][x]{(#1,#2)} then", "\\newcommand{\\pair}[2][x]{(#1,#2)}"},
        {"\\def\\twice#1{#1 and #1} then", "\\def\\twice#1{#1 and #1}"},
        {"\\gdef\\unit{feet} then", "\\gdef\\unit{feet}"},
        // The name defined without braces: the body's braces stay (its line
        // breaks were once written loose after the name).
        {"\\newcommand\\n{\\\\\\\\[-1ex]} then", "\\newcommand\\n{\\\\\\\\[-1ex]}"},
        {"\\providecommand*\\half[1]{#1/2} then", "\\providecommand*\\half[1]{#1/2}"},
        {"\\mycommand{a}{b} then", "\\mycommand{a}{b}"},
        // A brace in a comment of the body does not count (TeX drops the
        // comment before it reads braces).
        {"\\renewcommand*{\\@f}[1]{%\n\\do {% % the space after the {\n\\@n}%\n\\fi} then",
         "\\renewcommand*{\\@f}[1]{%\n\\do {% % the space after the {\n\\@n}%\n\\fi}"},
        // What is not an argument stays text.
        {"\\mycommand then", "\\mycommand"},
        {"\\def then", "\\def"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Paragraph paragraph(document, c.text);
        ASSERT_TRUE(paragraph.loaded);
        auto* command = dynamic_cast<TexButtonNode*>(paragraph.Root().ChildAt(1));
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->Body().str(), c.body);
        EXPECT_GT(paragraph.Root().ChildCount(), 1);
        document.names.clear();
    }
}

TEST_F(ObjectRoundTripTest, NoteParagraphsAreResultItems)
{
    Paragraph paragraph(document, "n\\FOOTNOTE[2]{b}{\\PARA{" + kNoteHeader + "One.}\\PARA{" + kNoteHeader + "Two.}}");
    auto* note = dynamic_cast<ResultNode*>(paragraph.Root().ChildAt(2));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->Number(), 2);
    const ResultItem* first = note->Items();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Header().str(), kNoteHeader);
    ASSERT_NE(first->Next(), nullptr);
    EXPECT_EQ(objtext::ListText(first->Next()->Content()).str(), "Two.");
    EXPECT_EQ(first->Next()->Next(), nullptr);
    // A copy carries the chain in order.
    std::unique_ptr<ResultItem> copy = CloneChain(first, nullptr);
    ASSERT_NE(copy->Next(), nullptr);
    EXPECT_EQ(copy->Next()->Header().str(), kNoteHeader);
}

// A note made again from its request carries its paragraphs as they stand
// after an edit; freed, it has none and writes an empty group; a search
// of its paragraphs finds what they hold.
TEST_F(ObjectRoundTripTest, NoteParagraphsFollowEditsSearchesAndFreeing)
{
    const std::string one = "\\PARA{" + kNoteHeader + "One.}";
    Paragraph paragraph(document, "n\\FOOTNOTE[2]{b}{" + one + "\\PARA{" + kNoteHeader + "see \\HYPERLINK{t}{here}.}}");
    auto* note = dynamic_cast<ResultNode*>(paragraph.Root().ChildAt(2));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->MatchesAttached(NodeMatcher(kKindTexLink)));
    EXPECT_FALSE(note->MatchesAttached(NodeMatcher(kKindMath)));

    ListNode* second = note->Items()->Next()->Content();
    while (second->ChildCount() > 0) second->RemoveChild(1, true, false);
    EXPECT_FALSE(note->MatchesAttached(NodeMatcher(kKindTexLink)));
    std::unique_ptr<EngineRequest> request = note->MakeRequest(&paragraph.context, nullptr, 0, 0, 0);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->Code(), 78);
    std::int32_t subType = 0, number = 0;
    EXPECT_TRUE(request->GetInteger(1, subType) && request->GetInteger(2, number));
    EXPECT_EQ(subType, 9);
    EXPECT_EQ(number, 2);
    const std::string edited = one + "\\PARA{" + kNoteHeader + "}";
    TextString items;
    ASSERT_TRUE(request->GetTextString(4, items));
    EXPECT_EQ(items.str(), edited);
    ResultNode remade(&paragraph.context, 0, *request);
    ASSERT_NE(remade.Items(), nullptr);
    ASSERT_NE(remade.Items()->Next(), nullptr);
    EXPECT_TRUE(remade.Items()->Next()->Content()->IsEmpty());

    note->FreeAttached();
    EXPECT_EQ(note->Items(), nullptr);
    EXPECT_EQ(paragraph.Written(), "n\\FOOTNOTE[2]{b}{}");
}

// A font known by its name only.
class NamedFont : public FontHandleSet {
public:
    explicit NamedFont(const char* name) : name_(name) {}
    std::unique_ptr<FontHandleSet> Clone() const override { return std::make_unique<NamedFont>(*this); }
    void CopyFrom(const FontHandleSet& other) override { name_ = other.Name().str(); }
    bool Equals(const FontHandleSet& other) const override { return other.Name().str() == name_; }
    bool MeasureText(const DimenDeviceContext*, Extent&, int, int) const override { return false; }
    bool GetMetrics(const DimenDeviceContext*, Extent&, int) const override { return false; }
    TextString Name() const override { return TextString(name_.c_str()); }

private:
    std::string name_;
};

std::string AppearanceText(Element& node)
{
    ByteBuffer buffer;
    node.WriteAttachedText(buffer);
    return paragraph_test::BufferText(buffer);
}

// A note given an appearance of its own (font and box) keeps it through the request that makes it again; a note
// in its tag's appearance hands none on.
TEST_F(ObjectRoundTripTest, ANoteKeepsItsOwnAppearanceThroughItsRequest)
{
    Paragraph paragraph(document, "n\\FOOTNOTE[2]{b}{\\PARA{" + kNoteHeader + "One.}}");
    auto* note = dynamic_cast<ResultNode*>(paragraph.Root().ChildAt(2));
    ASSERT_NE(note, nullptr);
    std::unique_ptr<EngineRequest> plain = note->MakeRequest(&paragraph.context, nullptr, 0, 0, 0);
    void* carried = nullptr;
    EXPECT_FALSE(plain->GetPointer(9, carried));

    NamedFont font("cmss10");
    DimenTriple box(TextString("1pt,2pt,3pt"));
    AttachedAttributes own;
    own.font = &font;
    own.box = &box;
    plain->SetPointer(9, &own);
    ResultNode styled(&paragraph.context, 0, *plain);
    ASSERT_TRUE(styled.OwnAppearance());
    const std::string appearance = AppearanceText(styled);
    EXPECT_NE(appearance.find("{cmss10}{1pt}{2pt}{3pt}"), std::string::npos) << appearance;

    std::unique_ptr<EngineRequest> again = styled.MakeRequest(&paragraph.context, nullptr, 0, 0, 0);
    ASSERT_TRUE(again->GetPointer(9, carried) && carried);
    ResultNode remade(&paragraph.context, 0, *again);
    EXPECT_TRUE(remade.OwnAppearance());
    EXPECT_EQ(AppearanceText(remade), appearance);
    ASSERT_NE(remade.Items(), nullptr);
    EXPECT_EQ(objtext::ListText(remade.Items()->Content()).str(), objtext::ListText(note->Items()->Content()).str());
}

// A walk reaching into a note's paragraphs tells the caller that an item
// flagged (a formula there asked to be computed again); a note whose
// paragraphs flag nothing adds nothing.
TEST_F(ObjectRoundTripTest, AWalkSaysWhenANoteParagraphFlagged)
{
    for (const bool formula : {true, false}) {
        SCOPED_TRACE(formula ? "formula in the note" : "words only");
        Paragraph paragraph(document, "n\\FOOTNOTE{b}{\\PARA{" + kNoteHeader + "x and y}}");
        auto* note = dynamic_cast<ResultNode*>(paragraph.Root().ChildAt(2));
        ASSERT_NE(note, nullptr);
        ListNode* content = note->Items()->Content();
        if (formula) { ASSERT_TRUE(content->InsertChild(new FormulaNode(1), 1, &paragraph.context)); }
        std::uint32_t flags = 0;
        note->ForEachChildUntil(0, 7, &flags, &paragraph.context);
        EXPECT_EQ(flags, formula ? 0x100 | ResultNode::kItemFlagged : 0u);
    }
}

TEST_F(ObjectRoundTripTest, ResultItemHeaderLengthComesFromItsFirstDigits)
{
    ResultItem item("005abcdefgh", 11, nullptr, nullptr);
    EXPECT_EQ(item.Header().str(), "005ab");
    EXPECT_EQ(objtext::ListText(item.Content()).str(), "cdefgh");
    EXPECT_EQ(ReadResultItems("abc{x}", 6, nullptr, nullptr), nullptr);
}

// Writing normalises what the reader leaves open: a new link writes \HREF,
// a link with a URL cannot stay a label link, a category makes \HYPERREF.
TEST_F(ObjectRoundTripTest, LinkCommandsAreNormalisedWhenWritten)
{
    const Case cases[] = {
        {"\\HYPERLINK{n}{t}", "\\HYPERLINK{n}{t}"},
        {"\\HREFTOLABEL{n}{t}", "\\HREFTOLABEL{n}{t}"},
    };
    for (const Case& c : cases) {
        Paragraph paragraph(document, c.what);
        EXPECT_EQ(paragraph.Written(), c.text);
    }
    TexLinkNode fresh(1);
    ByteBuffer buffer;
    TextWriterState state;
    fresh.GetRangeText(buffer, state, nullptr, nullptr);
    EXPECT_EQ(paragraph_test::BufferText(buffer), "\\HREF{}{}{}");
}

}  // namespace

namespace {

// A paragraph line of the fixtures: "\xHH" stands for the byte HH.
std::string UnescapeLine(const std::string& line)
{
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
        if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x' && hex(line[i + 2]) && hex(line[i + 3])) {
            out.push_back(static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16)));
            i += 3;
        } else {
            out.push_back(line[i]);
        }
    }
    return out;
}

// With every text kind of the model installed, as the application has them.
class RealParagraphsTest : public ::testing::Test {
protected:
    ObjectNames names;
    text_test::TextNames text;
    NamingDocument document;
};

TEST_F(RealParagraphsTest, WriteBackByteForByte)
{
    std::ifstream in(std::string(LW_TESTDATA_DIR) + "/text-objects/paragraphs.txt", std::ios::binary);
    ASSERT_TRUE(in.is_open());
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const std::string text = UnescapeLine(line.substr(tab + 1));
        document.names.clear();
        Paragraph paragraph(document, text);
        ASSERT_TRUE(paragraph.loaded) << line;
        EXPECT_EQ(paragraph.Written(), text) << line.substr(0, tab);
        ++count;
    }
    EXPECT_GT(count, 60);
}

}  // namespace

// Raw TeX whose comments hold braces is written with those braces marked
// (the document's writer counts every brace that is not), and the marked
// form reads back to a field that writes the same.
TEST_F(ObjectRoundTripTest, BracesInCommentsOfRawTeXAreMarked)
{
    const Case cases[] = {
        {"\\renewcommand*{\\@f}[1]{%\nx % the {\n  y} then",
         "\\QTO{renewcommand*}{\\renewcommand*{\\@f}[1]{%\nx % the \\QOB{}\n  y}} then"},
        {"\\def\\a{% } and\nb} then", "\\QTO{def}{\\def\\a{% \\QCB{} and\nb}} then"},
        // Braces that pair up counted all alike stay as they are.
        {"\\def\\a{% } and {\nb} then", "\\QTO{def}{\\def\\a{% } and {\nb}} then"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Paragraph paragraph(document, c.what);
        ASSERT_TRUE(paragraph.loaded);
        EXPECT_EQ(paragraph.Written(), c.text);
        Paragraph again(document, c.text);
        EXPECT_EQ(again.Written(), c.text);
    }
}
