// Regrouping the flat list of paragraphs into environments, list items,
// note bodies and tables.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FileSpec.h"
#include "Parser.h"
#include "Restructure.h"
#include "StyleSections.h"
#include "TextString.h"

using namespace rtfemit;

namespace {

// A paragraph token: tag, enclosing environments (outermost first), lead-in.
std::string Token(const std::string& tag, const std::vector<std::string>& environments, const std::string& qit, const std::string& text)
{
    std::string header = "<p type=\"texpara\" tag=\"" + tag + "\"";
    // One et attribute for each environment, in the given order, so nesting is expressed by
    // repetition: {"itemize", "enumerate"} is an enumerate inside an itemize.
    for (const std::string& e : environments) header += " et=\"" + e + "\"";
    header += " >";
    // An empty lead-in leaves out \QIT altogether, which is how a paragraph that continues the
    // open item looks.
    return "000" + header + (qit.empty() ? "" : "\\QIT{" + qit + "}") + text;
}

// The shape: E(tag ...) environments, I(...) items, paragraphs by their text.
std::string Shape(const Node* node)
{
    if (const auto* e = dynamic_cast<const EnvironmentNode*>(node)) {
        std::string out = "E(" + e->Tag();
        // Children are counted from 1, and the first is not part of the shape, so the walk starts
        // at 2. The same holds for items below.
        for (int n = 2; n <= e->Count(); ++n) out += " " + Shape(e->ChildAt(n));
        return out + ")";
    }
    if (const auto* item = dynamic_cast<const ItemNode*>(node)) {
        std::string out = "I(";
        for (int n = 2; n <= item->Count(); ++n) out += (n > 2 ? " " : "") + Shape(item->ChildAt(n));
        return out + ")";
    }
    const auto* p = dynamic_cast<const Composite*>(node);
    // Child 5 of a paragraph is its text. The casts give null for anything built otherwise, and
    // the shape then shows "?" instead of crashing.
    const auto* text = p ? dynamic_cast<const Composite*>(p->ChildAt(5)) : nullptr;
    return text ? GetSourceText(text) : "?";
}

class RestructureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The style sections are global, so each test loads them afresh and clears them again,
        // whatever ran before.
        StyleSections().clear();
        ASSERT_TRUE(LoadStyleSections(FileSpec(TextString((std::string(LW_TESTDATA_DIR) + "/rtfemit/documents.cst").c_str()))));
    }
    void TearDown() override { StyleSections().clear(); }

    // Parses the tokens under one root and regroups it.
    std::string Regroup(const std::vector<std::string>& tokens)
    {
        texts_ = tokens;  // spans point into these texts
        root_ = std::make_unique<Composite>("<DOCUMENT>");
        // Each token gets a parser of its own, and its tree becomes one child of the root. This
        // gives the flat list that the passes below regroup.
        for (const std::string& t : texts_) {
            Parser parser;
            root_->AddChild(parser.Parse(t.c_str()));
        }
        // The three passes change the same tree in place: first the paragraphs at the top, then
        // the bodies of notes, then the table commands. The shape is read only after all of them,
        // so it shows the final tree.
        RtfBuildEnvironments(root_.get());
        RtfRestructureNotes(root_.get());
        RtfBuildTableNodes(root_.get());
        std::string out;
        for (const Node* child : root_->Children()) out += (out.empty() ? "" : " ") + Shape(child);
        return out;
    }

    // Declared before root_ on purpose to keep: members are destroyed in reverse order, so the
    // tree goes first and its spans do not outlive the texts.
    std::vector<std::string> texts_;
    // Kept after Regroup returns, because the note and table tests walk the tree itself.
    std::unique_ptr<Composite> root_;
};

}  // namespace

TEST_F(RestructureTest, EnvironmentsAndItems)
{
    const std::string body = "Body Text";
    struct Case {
        // Order matters, since a paragraph's place depends on the one before it.
        std::vector<std::string> tokens;
        const char* shape;
    };
    // \QLS starts a new list even right behind one of the same kind, \QLI opens the next item, and
    // a paragraph without a lead-in joins the open item, as "2b" joins "2". \QES gives an
    // environment without items. In the nested case 1.1 and 1.2 form a list inside item 1, and the
    // next paragraph, with only itemize around it, closes that list and becomes item 2. A style
    // such as quote groups by its own tag, so the "x" around q2 does not split it from q1.
    const Case cases[] = {
        {{Token(body, {}, "", "a"), Token("section", {}, "", "b")}, "a b"},
        {{Token("quote", {}, "", "q1"), Token("quote", {"x"}, "", "q2"), Token("verbatim", {}, "", "v")}, "E(quote q1 q2) E(verbatim v)"},
        {{Token(body, {"itemize"}, "\\QLS{}", "1"), Token(body, {"itemize"}, "\\QLI{}", "2"), Token(body, {"itemize"}, "", "2b"),
          Token(body, {"itemize"}, "\\QLI{}", "3"), Token(body, {}, "", "after")},
         "E(itemize I(1) I(2 2b) I(3)) after"},
        {{Token(body, {"itemize"}, "\\QLS{}", "1"), Token(body, {"itemize"}, "\\QLS{}", "new"),
          Token(body, {"itemize"}, "\\QES{}", "again")},
         "E(itemize I(1)) E(itemize I(new)) E(itemize again)"},
        {{Token(body, {"itemize"}, "\\QLS{}", "1"), Token(body, {"itemize", "enumerate"}, "\\QLN\\QLS{}", "1.1"),
          Token(body, {"itemize", "enumerate"}, "\\QLN\\QLI{}", "1.2"), Token(body, {"itemize"}, "\\QLI{}", "2")},
         "E(itemize I(1 E(enumerate I(1.1) I(1.2))) I(2))"},
        // Theorems in a row: each lead-in opens the next one; a paragraph
        // without one continues the theorem.
        {{Token(body, {"theorem"}, "\\QLS{}", "t1"), Token(body, {"theorem"}, "", "t1b"), Token(body, {"theorem"}, "\\QLI{}", "t2")},
         "E(theorem t1 t1b) E(theorem t2)"},
        {{Token(body, {"itemize", "theorem", "itemize"}, "\\QLS{}\\QLS{}\\QLS{}", "deep")}, "E(itemize I(E(theorem E(itemize I(deep)))))"},
    };
    for (const Case& c : cases) EXPECT_EQ(Regroup(c.tokens), c.shape) << c.shape;
}

TEST_F(RestructureTest, NoteBodiesAreGroupedToo)
{
    const std::string item = "\\PARA{000<p type=\"texpara\" tag=\"Body Text\" et=\"itemize\" >\\QIT{\\QLS{}}n1}"
                             "\\PARA{000<p type=\"texpara\" tag=\"Body Text\" et=\"itemize\" >\\QIT{\\QLI{}}n2}";
    // The returned shape is not used: it shows a paragraph by its source text, which would not
    // tell whether the note's body was regrouped.
    Regroup({Token("Body Text", {}, "", "x\\FOOTNOTE{}{" + item + "}")});
    const auto* text = dynamic_cast<const Composite*>(dynamic_cast<const Composite*>(root_->ChildAt(1))->ChildAt(5));
    // Child 1 of the text is the "x", so the note is child 2.
    const auto* note = dynamic_cast<const Composite*>(text->ChildAt(2));
    ASSERT_EQ(note->Name(), "\\FOOTNOTE");
    const auto* notes = dynamic_cast<const Composite*>(note->ChildAt(3));
    // The two paragraphs of the note have become one environment, hence a single child.
    ASSERT_EQ(notes->Count(), 1);
    EXPECT_EQ(Shape(notes->ChildAt(1)), "E(itemize I(n1) I(n2))");
}

TEST_F(RestructureTest, Tables)
{
    // Five cells fill the 3 by 2 grid because b spans two columns: a and b make up the first row,
    // 1 + 2 = 3, and c, d and e the second.
    const char* cells = "\\CELL{a}\\CELL[2]{b}\\CELL{c}\\CELL{d}\\CELL{e}";
    // The three commands stand in one text and become its children 1 to 3: a table with a span, a
    // table within a table, and one whose size is only "2".
    Regroup({Token("Body Text", {}, "",
                   std::string("\\TABLE{3,2}{c}\\VR{}\\HR{}") + cells +
                       "\\TABLE{1,1}{l}\\VR{}\\HR{}\\CELL{\\TABLE{1,1}{r}\\VR{}\\HR{}\\CELL{in}}"
                       "\\TABLE{2}{c}\\VR{}\\HR{}\\CELL{bad}")});
    const auto* text = dynamic_cast<const Composite*>(dynamic_cast<const Composite*>(root_->ChildAt(1))->ChildAt(5));
    const auto* table = dynamic_cast<const TableNode*>(text->ChildAt(1));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Columns(), 3);
    EXPECT_EQ(table->Rows(), 2);
    EXPECT_EQ(table->Alignment(), 'c');
    // The table's first child is the list of its rows, and each row is a list of its cells.
    const auto* rows = dynamic_cast<const Composite*>(table->ChildAt(1));
    ASSERT_EQ(rows->Count(), 2);
    const auto* row1 = dynamic_cast<const Composite*>(rows->ChildAt(1));
    ASSERT_EQ(row1->Count(), 3);
    // The cell keeps its span in front of the content, so the source text begins with "[2]".
    EXPECT_EQ(GetSourceText(row1->ChildAt(2)), "[2]{b}");
    EXPECT_EQ(row1->ChildAt(3), nullptr) << "the spanned column is an empty entry";
    EXPECT_EQ(dynamic_cast<const Composite*>(rows->ChildAt(2))->Count(), 3);
    // The second table holds a third one in its cell; both are converted.
    const auto* outer = dynamic_cast<const TableNode*>(text->ChildAt(2));
    ASSERT_NE(outer, nullptr);
    // From the inside out this takes the list of rows, its first row and that row's first cell.
    const auto* cell = dynamic_cast<const Composite*>(
        dynamic_cast<const Composite*>(dynamic_cast<const Composite*>(outer->ChildAt(1))->ChildAt(1))->ChildAt(1));
    // The cell's second child is its content, where the inner table comes first. It must be a
    // TableNode too, which shows that the conversion goes down into cells.
    EXPECT_NE(dynamic_cast<const TableNode*>(dynamic_cast<const Composite*>(cell->ChildAt(2))->ChildAt(1)), nullptr);
    // A size without its comma leaves the command as it was.
    EXPECT_EQ(dynamic_cast<const Composite*>(text->ChildAt(3))->Name(), "\\TABLE");
}
