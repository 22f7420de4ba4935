// Reading grids from native text and writing them back byte for byte: every
// matrix, table, cases and display the LaTeX reader makes of the test
// documents, and the header, format, separator and cell forms one by one.
#include <gtest/gtest.h>

#include <string>

#include "GridTestSupport.h"

using namespace grid_test;

namespace {

class GridRoundTrip : public ::testing::Test {
protected:
    GridNamesScope names;
};

// The grids themselves (headers, formats, separators, cells, display rows,
// nested grids) and what their cells hold write back byte for byte, and so
// does a copy; the fixture's third column, where a line has one, gives the
// editor's own form instead, which reads back to itself.
TEST_F(GridRoundTrip, EveryGridOfTheReaderWritesBack)
{
    const auto grids = ReaderGrids();
    ASSERT_GE(grids.size(), 30u);
    for (const ReaderGrid& g : grids) {
        SCOPED_TRACE(g.document + ": " + g.text.substr(0, 120));
        std::uint16_t code = 0xFFFF;
        auto para = ReadPara(g.text, &code);
        EXPECT_NE(code, kReadMalformed);
        std::vector<GridNode*> found;
        CollectGrids(para.get(), found);
        ASSERT_FALSE(found.empty());
        for (GridNode* grid : found) EXPECT_EQ(grid->CheckInvariants(), "");
        const std::string written = Write(*para);
        EXPECT_EQ(written, g.written);
        EXPECT_EQ(GridSkeleton(written), GridSkeleton(g.text));
        EXPECT_EQ(Write(*ReadPara(written)), written);
        std::unique_ptr<Element> copy = para->Clone(nullptr);
        EXPECT_EQ(Write(*copy), written);
    }
}

// A cell writes back the text its content was read from for as long as the
// content stands as read; once the content changes it is written in its own
// form (blanks inside mathematics passed over, script parts braced), the
// blanks at the edges of the group kept where they were read, also when the
// content ends in blanks of its own (a delimiter's). Text cells keep their
// blanks in their lists. The edit here: the content's first child taken
// again at its end; or the content's last child removed.
TEST_F(GridRoundTrip, CellsWriteTheirTextUntilEdited)
{
    const struct {
        const char* text;
        bool append;
        const char* edited;
    } cases[] = {
        {"\\EQN{ A=B }{e}", true, "\\EQN{ A=BA }{e}"},
        {"\\EQN{  x + y  }{}", true, "\\EQN{  x+yx  }{}"},
        {"\\EQN{ x^2 + 1 }{}", false, "\\EQN{ x^{2}+ }{}"},
        {"\\EQN{6}{1}{}{0}{\\RD{\\CELL{ a\\ }}{1}{}{}{}}", false, "\\EQN{6}{1}{}{0}{\\RD{\\CELL{ a}}{1}{}{}{}}"},
        {"\\EQN{6}{1}{}{0}{\\RD{\\CELL{ \\left( a \\right) }}{1}{}{}{}}", true,
         "\\EQN{6}{1}{}{0}{\\RD{\\CELL{ \\left( a\\right) \\left( a\\right) }}{1}{}{}{}}"},
        {"\\EQN{2}{1}{}{}{\\RD{\\CELL{a &= b + c}}{1}{}{}{}}", false, "\\EQN{2}{1}{}{}{\\RD{\\CELL{a&=b+}}{1}{}{}{}}"},
        {"$\\MATRIX{1,2}{c}\\VR{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{ }\\CELL{\t b_1 < c\r\n}$", true,
         "$\\MATRIX{1,2}{c}\\VR{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{ }\\CELL{\t b_{1}\\TEXTsymbol{<}cb\r\n}$"},
        // Letters, digits and plain signs are written as they stand.
        {"$\\MATRIX{1,1}{c}\\VR{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{(a+b)=c,d.5}$", true,
         "$\\MATRIX{1,1}{c}\\VR{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{(a+b)=c,d.5(}$"},
        {"\\TABLE{1,1}{c}\\VR{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{Name,Value.2}", true,
         "\\TABLE{1,1}{c}\\VR{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{Name,Value.2Name}"},
        {"\\TABLE{1,1}{c}\\VR{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{ a  b }", false, "\\TABLE{1,1}{c}\\VR{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{ a b}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto para = ReadPara(c.text);
        EXPECT_EQ(Write(*para), c.text);
        std::vector<GridNode*> grids;
        CollectGrids(para.get(), grids);
        ASSERT_FALSE(grids.empty());
        GridNode* grid = grids.back();
        GridCell* cell = grid->Cell(grid->ChildCount());
        ASSERT_NE(cell, nullptr);
        Element* content = cell->Content();
        ASSERT_NE(content, nullptr);
        ASSERT_GT(content->PeekChildCount(), 0);
        // A copy of the grid keeps the text as read.
        std::unique_ptr<Element> copy = para->Clone(nullptr);
        if (c.append) content->InsertChild(content->PeekChild(1)->Clone(nullptr).release(), content->PeekChildCount() + 1, nullptr);
        else content->RemoveChild(content->PeekChildCount(), true, false);
        const std::string edited = Write(*para);
        EXPECT_EQ(edited, c.edited);
        EXPECT_EQ(Write(*ReadPara(edited)), edited);
        EXPECT_EQ(Write(*copy), c.text);
    }
}

// The grid pieces' control words come from the application's table.
TEST_F(GridRoundTrip, NameTableHoldsTheGridWords)
{
    for (char16_t code : {gridcode::kDisplay, gridcode::kMlSub, gridcode::kMlSuper, gridcode::kTable, gridcode::kMatrix, gridcode::kCell,
                          gridcode::kRow, gridcode::kDroppedRow, gridcode::kRowRules, gridcode::kColumnRules, gridcode::kFullRule,
                          gridcode::kSpanRule, gridcode::kMultiCell}) {
        SCOPED_TRACE(static_cast<int>(code));
        TextString name;
        int font = 0;
        ASSERT_TRUE(GetMarkupServices().CharToEntry(code, &name, font));
        EXPECT_EQ(font, 1);
        int back = 0;
        EXPECT_EQ(GetMarkupServices().NameToChar(name.c_str(), name.GetLength(), back), code);
    }
}

// What the reader builds of a grid: kind, size, style and cell ranges.
TEST_F(GridRoundTrip, ReaderBuildsGrids)
{
    auto para = ReadPara("\\TABLE{2,2}{c}\\VR{1,,l,,,}{1,,c,,,}{1,,,,,}\\HR{\\hline , ,\\hline }"
                         "\\CELL{Name}\\CELL{Value}\\CELL[2,1,,,,,c,,]{Both}");
    auto* table = dynamic_cast<GridNode*>(FindKind(para.get(), kKindTable));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->RowCount(), 2);
    EXPECT_EQ(table->ColumnCount(), 2);
    ASSERT_EQ(table->ChildCount(), 3);
    EXPECT_EQ(table->Cell(3)->Range(), (CellRange{0, 1, 2, 2}));
    EXPECT_EQ(table->Cell(1)->AlignmentType(), 1);
    EXPECT_EQ(table->Cell(2)->AlignmentType(), 2);
    EXPECT_EQ(table->Cell(1)->LeftRuleCount(), 1);
    EXPECT_EQ(table->Cell(2)->RightRuleCount(), 1);
    EXPECT_EQ(table->PeekChild(1)->Kind(), kKindTableCell);
    const auto* top = table->Separators().Segments(0);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->size(), 1u);
    EXPECT_EQ((*top)[0].fullWidth, 1);

    auto cases = ReadPara("$\\MATRIX[c]{2,2}{c}\\VR{,,l,,,}{,,l,,,}{,,l,,,}\\HR{ , ,}\\CELL{x}\\CELL{y}\\CELL{-x}\\CELL{z}$");
    auto* matrix = dynamic_cast<GridNode*>(FindKind(cases.get(), kKindMatrix));
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->GridStyle(), 6);
    EXPECT_EQ(matrix->PeekChild(4)->Kind(), kKindEntry);
    EXPECT_EQ(matrix->VerticalPosition(), 2);

    auto display = ReadPara("\\EQN{2}{1}{}{}{\\RD{\\CELL{a &= b + c}}{1}{}{}{}\\RD{\\CELL{d &= e}}{1}{}{x}{}}");
    auto* eqn = dynamic_cast<DisplayNode*>(FindKind(display.get(), kKindDisplay));
    ASSERT_NE(eqn, nullptr);
    EXPECT_EQ(eqn->Environment(), 2);
    EXPECT_EQ(eqn->RowCount(), 2);
    ASSERT_EQ(eqn->Rows().size(), 2u);
    EXPECT_EQ(eqn->Rows()[1].label, "x");
    EXPECT_EQ(eqn->PeekChild(1)->Kind(), kKindDisplayed);
}

// The pieces of the form one at a time, each read and written back.
TEST_F(GridRoundTrip, FormsReadAndWriteBack)
{
    const char* const forms[] = {
        // Styles b, B, v, V, p, c, s, m; positions t, c, b.
        "$\\MATRIX[b]{1,1}{t}\\VR{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{a}$",
        "$\\MATRIX[B]{1,1}{b}\\VR{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{a}$",
        "$\\MATRIX[v]{1,1}{c}\\VR{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{a}$",
        "$\\MATRIX[V]{1,1}{c}\\VR{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{a}$",
        "$\\MATRIX[s]{1,1}{c}\\VR{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{a}$",
        "$\\MATRIX[m]{1,1}{c}\\VR{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{a}$",
        // Rules, widths, a rule pattern and the texts of the fields.
        "\\TABLE{2,2}{c}[5cm]\\VR{,,,p{2cm},,}{,@{x},r,,>{\\bf},<{!}}{,,,,,}\\HR{ , [2pt],}\\CELL{a}\\CELL{b}\\CELL{c}\\CELL{d}",
        "\\TABLE{3,2}{c}\\VR{,,l,,,}{,,l,,,}{,,l,,,}{,,,,,}\\HR{\\hline\\cline{1-2} , ,}\\CELL{x}\\CELL[2,1,1,1,,,c,,]{y}"
        "\\CELL{a}\\CELL{b}\\CELL{c}",
        "\\TABLE{2,1}{c}\\VR{10,,c,,,}{2,,c,,,}{1,,,,,}\\HR{ *[3pt],}\\CELL{a}\\CELL{b}",
        // Cells: spans over rows, right rules, paragraph cells, empty cells.
        "\\TABLE{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL[1,2,,,,,l,,]{tall}\\CELL{b}\\CELL{d}",
        "\\TABLE{1,1}{c}\\VR{,,c,,,}{,,,,,}\\HR{ ,}\\CELL[1,1,,,,,,,p{2in}]{text}",
        "\\TABLE{2,1}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{}\\CELL[1,1,,2,,,r,,]{}",
        // A one-column \\multicolumn that repeats its column's alignment.
        "\\TABLE{2,1}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{a}\\CELL[1,1,,,,,c,,]{$A{=}B$}",
        // Displays: every group, labels, numbering, marks after rows.
        "\\EQN{1}{1}{}{1,}{\\RD{\\CELL{A&=&B}}{1}{}{}{}\\RD{\\CELL{D&=&C}}{1}{}{e:middle}{*[2pt]}}",
        "\\EQN{11}{1}{}{}{\\RD{\\CELL{x}}{3}{[a]}{}{}\\RD{\\CELL{=y}}{1}{}{}{}}",
        "\\EQN{8}{2}{}{}{\\RD{\\CELL{A&=B}\\CELL{C&=D}}{1}{}{}{}\\RD{\\CELL{C&=A}\\CELL{B&=D}}{1}{}{}{}}",
        "\\EQN{x+y=z}{e1}",
        // Words between the rows stay in their place.
        "\\EQN{2}{1}{}{}{\\RD{\\CELL{a&=b}}{1}{}{}{}\\RD{\\intertext{so $x$ and}}{1}{}{}{}"
        "\\RD{\\CELL{c&=d}}{1}{}{r}{}}",
    };
    for (const char* form : forms) {
        SCOPED_TRACE(form);
        std::uint16_t code = 0xFFFF;
        auto para = ReadPara(form, &code);
        EXPECT_NE(code, kReadMalformed);
        std::vector<GridNode*> found;
        CollectGrids(para.get(), found);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]->CheckInvariants(), "");
        EXPECT_EQ(Write(*para), form);
    }
}

// Words in a formula (\text{...}) are a text run, with the formulas they
// hold, in a display's cell as in an inline formula: the control word the
// reader writes is the one the model reads and writes (it was read as TeX
// it did not know and shown as a field). The text writes back as written.
TEST_F(GridRoundTrip, WordsInAFormulaAreATextRunWithTheirFormulas)
{
    const struct {
        const char* text;
        const char* run;  // the text run as the model writes it
    } cases[] = {
        {"\\EQN{6}{1}{}{0}{\\RD{\\CELL{ x = y \\text{ for all $G$ in } H }}{1}{}{}{}}", "\\text{ for all $G$ in }"},
        {"\\EQN{6}{1}{}{0}{\\RD{\\CELL{ x = y \\text{ for all } G }}{1}{}{}{}}", "\\text{ for all }"},
        {"$a\\text{ if $b$ }c$", "\\text{ if $b$ }"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint16_t code = 0xFFFF;
        auto para = ReadPara(c.text, &code);
        EXPECT_NE(code, kReadMalformed);
        EXPECT_EQ(FindKind(para.get(), kKindTexButton), nullptr) << "no part of the formula is kept as unknown TeX";
        Element* run = FindKind(para.get(), kKindText);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(Write(*run), c.run);
        const bool nested = std::string(c.run).find('$') != std::string::npos;
        EXPECT_EQ(FindKind(run, kKindMath) != nullptr, nested);
        EXPECT_EQ(Write(*para), c.text);
    }
}

// Ragged rows, missing and extra cells, spans past the edges and broken
// headers: the Part's error where the text is malformed, and always a grid
// whose cells tile it.
TEST_F(GridRoundTrip, BadGridsStayWellFormed)
{
    struct Case {
        const char* text;
        bool malformed;
        int columns, rows, cells;
    };
    const Case cases[] = {
        // Missing cells are filled with empty ones.
        {"\\TABLE{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{a}\\CELL{b}\\CELL{c}", false, 2, 2, 4},
        // Extra cells open further rows.
        {"\\TABLE{2,1}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{a}\\CELL{b}\\CELL{c}", false, 2, 2, 4},
        // A span past the right edge stops there; one past the last row too.
        {"\\TABLE{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{a}\\CELL[5,1,,,,,c,,]{b}\\CELL{c}\\CELL{d}", false, 2, 2, 4},
        {"\\TABLE{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL[1,18030,,,,,c,,]{a}\\CELL{b}\\CELL{d}", false, 2, 2, 3},
        // A cell below a row-spanning one takes the next free place.
        {"\\TABLE{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL[1,2,,,,,l,,]{a}\\CELL{b}\\CELL{d}", false, 2, 2, 3},
        // Unknown rules end the separators, not the grid.
        {"\\TABLE{1,1}{c}\\VR{,,c,,,}{,,,,,}\\HR{\\vline ,}\\CELL{a}", false, 1, 1, 1},
        // Malformed: no formats, missing groups, an unclosed cell.
        {"\\TABLE{2,2}{c}\\HR{ , ,}\\CELL{a}", true, 2, 2, 0},
        {"\\TABLE{2,2}{c}\\VR{,,c,,,}{,,c,,,}\\HR{ , ,}", true, 2, 2, 0},
        {"\\TABLE{2,1}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{a}\\CELL{b", true, 2, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint16_t code = 0;
        auto para = ReadPara(c.text, &code);
        auto* grid = dynamic_cast<GridNode*>(FindKind(para.get(), kKindTable));
        EXPECT_EQ(code == kReadMalformed, c.malformed);
        if (c.malformed) {
            // What was read stays with the paragraph's reader; a grid kept is
            // whole.
            if (grid) { EXPECT_EQ(grid->CheckInvariants(), ""); }
            Write(*para);
            continue;
        }
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->ColumnCount(), c.columns);
        EXPECT_EQ(grid->RowCount(), c.rows);
        if (c.cells) {
            EXPECT_EQ(grid->ChildCount(), c.cells);
            EXPECT_EQ(grid->CheckInvariants(), "");
        }
        Write(*para);
    }
    // Headers: zero rows or columns, no comma, a bracket never closed.
    for (const char* header : {"\\TABLE{0,3}{c}", "\\TABLE{3,0}{c}", "\\TABLE{3}{c}", "\\MATRIX[bx{2,2}{c}", "\\MATRIX{2,2}{c"}) {
        std::uint16_t code = 0;
        auto para = ReadPara(std::string("$") + header + "$", &code);
        Write(*para);
    }
}

}  // namespace
