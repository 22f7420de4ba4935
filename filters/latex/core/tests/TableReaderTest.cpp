/*
 * Checks the readers that turn LaTeX display and table environments into the native \EQN, \TABLE
 * and \MATRIX forms. The helpers find an environment's end with FindEnvironmentEnd, build a reader
 * over that range, and flatten what it writes into strings, so a whole table can be compared in
 * one line. Equations are walked through their rows, cells and row attributes, arrays through
 * CellAt and the spans it returns. The last tests cover the search for the end itself, which may
 * ask its caller for more text, and the factories that choose a reader by the environment's name.
 */
#include "TableReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteBuffer.h"

namespace {

// Takes the length from WriteOpening's return value, not from a terminating zero, and allows for a
// buffer whose data pointer is null.
std::string Opening(MatrixLayout& layout)
{
    ByteBuffer out;
    const int n = layout.WriteOpening(out);
    return std::string(out.GetData() ? out.GetData() : "", static_cast<std::size_t>(n));
}

std::string Opening(TableLayout& layout)
{
    ByteBuffer out;
    const int n = layout.WriteOpening(out);
    return std::string(out.GetData() ? out.GetData() : "", static_cast<std::size_t>(n));
}

std::string RowEnd(MatrixLayout& layout, int row)
{
    ByteBuffer out;
    const int n = layout.WriteRowEnd(row, out);
    return std::string(out.GetData() ? out.GetData() : "", static_cast<std::size_t>(n));
}

// The rows of an equation as "cell|cell" + the row attributes.
std::vector<std::string> Rows(EquationReader& eq)
{
    std::vector<std::string> rows;
    for (int r = 0; r < eq.Rows(); ++r) {
        std::string row;
        // An intertext row has no cells to walk; its text stands alone, marked with "T:" so that
        // it can't pass for a one-cell row.
        if (eq.IsIntertextRow(r)) {
            row = "T:" + eq.Intertext(r).str();
        } else {
            for (int c = 0; c < eq.Columns(); ++c) {
                if (c > 0) row += "|";
                row += eq.CellText(r, c).str();
            }
        }
        rows.push_back(row + " " + RowEnd(eq, r));
    }
    return rows;
}

// Callers pass literals, so the string made from them is gone when the statement ends, while the
// reader is still used afterwards: the checks rely on it not needing the source once it is built.
std::unique_ptr<EquationReader> ReadEquation(const std::string& text, int subState = 0, const char* groupLabel = nullptr,
                                             std::vector<std::string>* labels = nullptr)
{
    LabelSink sink;
    // Without a list the sink stays empty. With one it holds a bare pointer, so the list must
    // outlive the reader, which still registers its group label when it is destroyed.
    if (labels != nullptr) sink = [labels](const TextString& key) { labels->push_back(key.str()); };
    // The empty callback means that there is no more text to fetch: the environment must be closed
    // within the given string.
    const int end = FindEnvironmentEnd(text.c_str(), 0, static_cast<int>(text.size()), {});
    EXPECT_GT(end, 0) << text;
    return std::make_unique<EquationReader>(text.c_str(), 0, end, subState, groupLabel, sink);
}

TEST(EquationReaderTest, SplitsRowsCellsAndAttributes)
{
    struct Case {
        const char* source;
        const char* head;
        std::vector<std::string> rows;
    };
    // The head holds the kind of display, the number of cells in a row, the display's label and
    // the numbering group. A row ends with its numbering (0 for \nonumber, 1 by default, 2 for
    // \tag, 3 for \tag*), its tag, its label and the space given after its line break. In the
    // align case the second row has six columns, hence three cells, so the first row gains an
    // empty third one.
    const Case cases[] = {
        {"\\begin{eqnarray}a &=& b \\\\ c &=& d\\end{eqnarray}", "\\EQN{1}{1}{}{}", {"a &=& b {1}{}{}{}", "c &=& d {1}{}{}{}"}},
        // align: pairs of columns make a cell; a later wider row widens all.
        {"\\begin{align}a &= b & c &= d \\\\ e &= f & g &= h & i &= j\\end{align}",
         "\\EQN{2}{3}{}{}",
         {"a &= b|c &= d| {1}{}{}{}", "e &= f|g &= h|i &= j {1}{}{}{}"}},
        {"\\begin{align*}x \\nonumber\\\\ y \\tag*{A}\\end{align*}", "\\EQN{8}{1}{}{}", {"x {0}{}{}{}", "y {3}{A}{}{}"}},
        {"\\begin{equation}\\label{e1} x=1 \\end{equation}", "\\EQN{0}{1}{e1}{}", {"x=1 {1}{}{}{}"}},
        {"\\begin{gather}a \\label{r1}\\\\[3pt] b\\end{gather}", "\\EQN{4}{1}{}{}", {"a {1}{}{r1}{[3pt]}", "b {1}{}{}{}"}},
        // Only a label opening the first row is the display's; one opening
        // a later row (after a tag too) labels that row.
        {"\\begin{gather}\\label{p}a\\\\ \\label{q}b\\\\ \\tag{t}\\label{r}c\\end{gather}",
         "\\EQN{4}{1}{p}{}",
         {"a {1}{}{}{}", "b {1}{}{q}{}", "c {2}{t}{r}{}"}},
        {"\\begin{alignat}{2}a&=b&c&=d\\end{alignat}", "\\EQN{3}{2}{}{}", {"a&=b|c&=d {1}{}{}{}"}},
        {"\\begin{align}a&=b\\\\ \\intertext{and so} c&=d\\end{align}",
         "\\EQN{2}{1}{}{}",
         {"a&=b {1}{}{}{}", "T:\\intertext{and so} {1}{}{}{}", "c&=d {1}{}{}{}"}},
        // Comments, nested groups and other environments stay in the cell.
        {"\\begin{multline}a % note\n {x \\\\ y} \\begin{array}{c}1\\\\2\\end{array}\\end{multline}",
         "\\EQN{5}{1}{}{}",
         {"a {x \\\\ y} \\begin{array}{c}1\\\\2\\end{array} {1}{}{}{}"}},
    };
    for (const Case& c : cases) {
        auto eq = ReadEquation(c.source);
        EXPECT_EQ(Opening(*eq), c.head) << c.source;
        EXPECT_EQ(Rows(*eq), c.rows) << c.source;
        // Each source ends with its \end, so the reader must have consumed all of it.
        EXPECT_EQ(eq->ConsumedLength(), static_cast<int>(std::string(c.source).size())) << c.source;
    }
}

TEST(EquationReaderTest, HeadCarriesNumberingGroupAndLabelsAreRegistered)
{
    std::vector<std::string> labels;
    {
        // The state 1 and the group "grp" come out together as the head's last field, {1,grp}; in
        // the cases above, with state 0 and no group, that field is empty.
        auto eq = ReadEquation("\\begin{align}a\\label{x} \\\\ \\label{y}b\\end{align}", 1, "grp", &labels);
        EXPECT_EQ(Opening(*eq), "\\EQN{2}{1}{}{1,grp}");
        EXPECT_EQ(labels, (std::vector<std::string>{"x", "y"}));
    }
    // The group label is registered when the reader goes.
    EXPECT_EQ(labels, (std::vector<std::string>{"x", "y", "grp"}));
    auto second = ReadEquation("\\begin{equation*}z\\end{equation*}", 2, nullptr);
    // A state without a group label keeps the comma: {2,}.
    EXPECT_EQ(Opening(*second), "\\EQN{6}{1}{}{2,}");
}

TEST(EquationReaderTest, CellAccessForTheMatrixWriter)
{
    // The intertext makes a row of its own though no line break follows it, so "a" is in row 1.
    auto eq = ReadEquation("\\begin{align}\\intertext{t}a\\end{align}");
    TextString text;
    const char* content = nullptr;
    int length = 0;
    ASSERT_EQ(eq->Rows(), 2);
    // Rows and columns count from 0 here, row first. A return of 1 means an ordinary cell, given
    // by content and length; an intertext row returns something else and hands its words over in
    // text; a row past the end returns 0.
    EXPECT_NE(eq->CellAt(0, 0, text, content, length), 1);
    EXPECT_EQ(text, "\\intertext{t}");
    EXPECT_EQ(eq->CellAt(1, 0, text, content, length), 1);
    EXPECT_EQ(std::string(content, static_cast<std::size_t>(length)), "a");
    EXPECT_EQ(eq->CellAt(5, 0, text, content, length), 0);
}

// When no end is found the reader gets the whole text, so that the tests can also see how it
// treats an unclosed table.
std::unique_ptr<ArrayReader> ReadArray(const std::string& text)
{
    const int end = FindEnvironmentEnd(text.c_str(), 0, static_cast<int>(text.size()), {});
    return std::make_unique<ArrayReader>(text.c_str(), 0, end < 0 ? static_cast<int>(text.size()) : end);
}

// Every cell as "[attributes]text", rows separated by " / ".
std::string Cells(ArrayReader& table)
{
    std::string out;
    for (int r = 1; r <= table.Rows(); ++r) {
        if (r > 1) out += " / ";
        // The loop has no step of its own: a cell moves it on by the columns it spans. Here
        // columns and rows count from 1 and the column comes first, unlike in the equation reader.
        for (int c = 1; c <= table.Columns();) {
            TextString opening;
            const char* content = nullptr;
            int length = 0;
            const int span = table.CellAt(c, r, opening, content, length);
            // Nothing starts at this position; moving on by one keeps the loop from standing
            // still.
            if (span <= 0) {
                ++c;
                continue;
            }
            // An empty cell may have no content pointer. A \multicolumn{2} cell shows its
            // attributes in the opening, as in <[2,1,1,1,,,c,,]y z>, and its span of 2 skips the
            // column it covers.
            out += "<" + opening.str() + (content ? std::string(content, static_cast<std::size_t>(length)) : "") + ">";
            c += span;
        }
    }
    return out;
}

TEST(ArrayReaderTest, WritesHeadsFormatsRulesAndCells)
{
    struct Case {
        const char* source;
        const char* head;
        const char* cells;
    };
    // The head gives columns before rows, then the vertical position. \VR has a group for each
    // column and one more for the right edge, each starting with the number of rules; \HR has an
    // entry above each row and one below the last. So {|c|l|} with two rows gives three groups and
    // three entries. In "*2c|" only the c is repeated, which leaves the single rule for the right
    // edge.
    const Case cases[] = {
        {"\\begin{tabular}{|c|l|}a & b\\\\ c & d\\end{tabular}", "\\TABLE{2,2}{c}\\VR{1,,c,,,}{1,,l,,,}{1,,,,,}\\HR{ , ,}",
         "<a><b> / <c><d>"},
        // Nothing after the last "\\\\" is no row (TeX adds none).
        {"\\begin{array}[t]{cc}a \\\\ \\end{array}", "\\MATRIX{2,1}{t}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ ,}", "<a><>"},
        {"\\begin{array}{c}a \\\\ \\hline \\end{array}", "\\MATRIX{1,1}{c}\\VR{,,c,,,}{,,,,,}\\HR{ ,\\hline }", "<a>"},
        {"\\begin{tabular}{lll}\\hline\\cline{1-2} x & \\multicolumn{2}{|c|}{y z}\\\\ a&b&c \\\\ \\protect\\end{tabular}",
         "\\TABLE{3,2}{c}\\VR{,,l,,,}{,,l,,,}{,,l,,,}{,,,,,}\\HR{\\hline\\cline{1-2} , ,}", "<x><[2,1,1,1,,,c,,]y z> / <a><b><c>"},
        {"\\begin{tabular*}{5cm}{p{2cm}@{x}>{\\bf}r<{!}}a&b\\\\[2pt]c&d\\end{tabular*}",
         "\\TABLE{2,2}{c}[5cm]\\VR{,,,p{2cm},,}{,@{x},r,,>{\\bf},<{!}}{,,,,,}\\HR{ , [2pt],}", "<a><b> / <c><d>"},
        {"\\begin{tabular}{*{2}{c|}}a&b\\end{tabular}", "\\TABLE{2,1}{c}\\VR{,,c,,,}{1,,c,,,}{1,,,,,}\\HR{ ,}", "<a><b>"},
        // A repetition's count and format as single tokens, as TeX reads them.
        {"\\begin{tabular}{*2c|}a&b\\end{tabular}", "\\TABLE{2,1}{c}\\VR{,,c,,,}{,,c,,,}{1,,,,,}\\HR{ ,}", "<a><b>"},
        {"\\begin{tabular}{l*2r}a&b&c\\end{tabular}", "\\TABLE{3,1}{c}\\VR{,,l,,,}{,,r,,,}{,,r,,,}{,,,,,}\\HR{ ,}", "<a><b><c>"},
        {"\\begin{cases} x & y>0 \\\\ -x & y \\le 0 \\end{cases}", "\\MATRIX[c]{2,2}{c}\\VR{,,l,,,}{,,l,,,}{,,l,,,}\\HR{ , ,}",
         "<x><y>0> / <-x><y \\le 0>"},
        {"\\begin{pmatrix}1&2&3\\\\4\\end{pmatrix}", "\\MATRIX[p]{3,2}{c}\\VR{,,c,,,}{,,c,,,}{,,c,,,}{,,c,,,}\\HR{ , ,}",
         "<1><2><3> / <4><><>"},
        // Rows wider than the template: the extra columns are left-aligned,
        // as the table is written back (it read back otherwise).
        {"\\begin{tabular}{@{}l@{}}a&b&c\\end{tabular}", "\\TABLE{3,1}{c}\\VR{,@{},l,,,}{,@{},l,,,}{,,l,,,}{,,,,,}\\HR{ ,}", "<a><b><c>"},
        // Cell texts are normalised; commands keep their arguments.
        {"\\begin{array}{c}  \\frac{a  b}{c}\n  d % comment\n e\\end{array}", "\\MATRIX{1,1}{c}\\VR{,,c,,,}{,,,,,}\\HR{ ,}",
         "<\\frac{a  b}{c} d e>"},
    };
    for (const Case& c : cases) {
        auto table = ReadArray(c.source);
        // Checked first because a table that can't be represented writes no head.
        ASSERT_TRUE(table->CanRepresent()) << c.source;
        EXPECT_EQ(Opening(*table), c.head) << c.source;
        EXPECT_EQ(Cells(*table), c.cells) << c.source;
    }
}

TEST(ArrayReaderTest, NotConvertibleEnvironmentsAreLeftAsLaTeX)
{
    // In turn: the column letter x, \hdotsfor with its count in braces, a missing end, and a p
    // column without its width.
    const char* sources[] = {
        "\\begin{tabular}{cx}a&b\\end{tabular}",
        "\\begin{array}{cc}\\hdotsfor{2}\\end{array}",
        "\\begin{tabular}{cc}a&b",  // no end
        "\\begin{tabular}{p}a\\end{tabular}",
    };
    for (const char* source : sources) {
        auto table = ReadArray(source);
        EXPECT_FALSE(table->CanRepresent()) << source;
        ByteBuffer out;
        EXPECT_EQ(table->WriteOpening(out), 0) << source;
    }
    // With the count in brackets the same command doesn't stop the conversion.
    auto dots = ReadArray("\\begin{array}{cc}\\hdotsfor[2] \\\\ a&b\\end{array}");
    EXPECT_TRUE(dots->CanRepresent());
}

TEST(TableReaderTest, FindsTheEndReadingMoreTextWhenNeeded)
{
    // The inner array is closed but the outer one isn't, so the search must count nesting and ask
    // for more.
    std::string text = "\\begin{array}{c}\\begin{array}{c}x\\end{array}";
    const std::string more = "\\\\ y\\end{array} tail";
    bool asked = false;
    const int end = FindEnvironmentEnd(text.data(), 0, static_cast<int>(text.size()), [&](int& length) -> char* {
        if (asked) return nullptr;
        asked = true;
        // Appending may move the string's storage, so the callback returns the new pointer and
        // sets the new length; the search must go on with these, not with the old ones.
        text += more;
        length = static_cast<int>(text.size());
        return text.data();
    });
    EXPECT_TRUE(asked);
    // The end lies just after the closing \end{array}, before the five characters of " tail".
    EXPECT_EQ(end, static_cast<int>(text.size()) - 5);
    // No more text: no end, no endless loop.
    const std::string open = "\\begin{align} a \\\\ ";
    EXPECT_EQ(FindEnvironmentEnd(open.c_str(), 0, static_cast<int>(open.size()), [](int&) -> char* { return nullptr; }), -1);
    // Text that doesn't start with an environment has no end either.
    EXPECT_EQ(FindEnvironmentEnd("text", 0, 4, {}), -1);
}

TEST(TableReaderTest, FactoriesChooseByName)
{
    const std::string display = "\\begin{align}a\\end{align}";
    const std::string matrix = "\\begin{bmatrix}a\\end{bmatrix}";
    const int n1 = static_cast<int>(display.size());
    const int n2 = static_cast<int>(matrix.size());
    // Each factory returns null for the other's environments, so a caller can tell from the result
    // which kind it has.
    EXPECT_NE(MakeDisplayLayout(display.c_str(), 0, n1, 0, nullptr), nullptr);
    EXPECT_EQ(MakeTableLayout(display.c_str(), 0, n1), nullptr);
    EXPECT_EQ(MakeDisplayLayout(matrix.c_str(), 0, n2, 0, nullptr), nullptr);
    auto table = MakeTableLayout(matrix.c_str(), 0, n2);
    ASSERT_NE(table, nullptr);
    // The letter tells the delimited matrices apart; pmatrix shows its own as [p] in the head
    // above.
    EXPECT_EQ(table->KindLetter(), 'b');
    EXPECT_EQ(table->ConsumedLength(), n2);
}

}  // namespace
