// Structural and range edits of grids: each edit as a request the way the
// dialogs and commands send it, the text written after it, the grid well
// formed, and undo (the caller's record of the grid as it was) giving the
// paragraph back byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AttrChain.h"
#include "ClipRecord.h"
#include "DocumentContext.h"
#include "DocumentContextFixture.h"
#include "EngineRequest.h"
#include "FixedMetricsDevice.h"
#include "GridTestSupport.h"
#include "ParagraphTestSupport.h"
#include "UndoRecords.h"

using namespace grid_test;
using namespace doccontext_test;
using namespace paragraph_test;

namespace {

// The first pair is columns, then rows, and the cells follow row by row: a b over c d. \VR has one
// group more than there are columns and \HR one entry more than there are rows, for the closing
// edge.
const char* const kTable = "\\TABLE{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{a}\\CELL{b}\\CELL{c}\\CELL{d}";

class GridEditTest : public ::testing::Test {
protected:
    // The returned context points at the fixture's document and must not outlive it. EXPECT is
    // used because ASSERT cannot return from a function that yields a value.
    std::unique_ptr<DocumentContext> Load(const std::string& content)
    {
        auto context = std::make_unique<DocumentContext>(DocumentContext::kParagraphContextKind, nullptr, &document);
        EXPECT_TRUE(LoadToken(*context, document.named, Token("Body", {}, content)));
        return context;
    }
    // A position in cell index of the grid at the root's first child.
    static AttrChain* InCell(GridNode& grid, int index, int where = 1)
    {
        // Cell indexes count from 1. The chain has the grid level first and the place in the
        // content second, and the caller owns it.
        auto* position = new AttrChain(&grid, index);
        if (Element* content = grid.PeekChild(index)) position->SetNext(content->CreatePosition(where, 0, 0));
        return position;
    }
    // The caller's undo record of a grid edit: the grid as it was, in the
    // place it stands in the paragraph.
    static std::unique_ptr<UndoStep> RecordGrid(DocumentContext& context, int index)
    {
        // This must run before the edit, because the clone is the only copy of the old grid. The
        // two positions bracket its place in the root: for index 1 they are 0 and 1. The step
        // keeps the clip as text, so it holds no pointer into the paragraph.
        Element* grid = context.Root()->ChildAt(index);
        auto list = std::make_unique<ListNode>(kKindList, 1);
        list->InsertChild(grid->Clone(&context).release(), 1, &context);
        ClipRecord clip;
        clip.Set(ClipRecord::kReplaced, list.release(), new AttrChain(context.Root(), index - 1), new AttrChain(context.Root(), index));
        auto step = std::make_unique<UndoStep>();
        step->kind = 2;
        step->clipText = clip.WriteText();
        return step;
    }

    // Members are destroyed in reverse order, and contexts are locals of the tests, so they go
    // before the document they refer to.
    SpaceMaker spaces;
    GridNamesScope names;
    NamedDocument document;
    AppAlertRecorder alerts;
    FixedMetricsDevice device;
};

// The end cell also picks the entry point: with one the request goes to the range method, without
// one to the single-position method.
struct EditCase {
    const char* name;
    const char* before;
    std::function<void(EngineRequest&)> fill;
    int startCell;  // 0: no position
    int endCell;
    const char* after;
};

// Operation codes and their slots as the dialogs fill them.
EngineRequest Structural(std::int32_t operation)
{
    // The pair in slot 0 names the kind of grid addressed, and a table passes over a request with
    // another pair. Slot 7 holds the operation, which a case may overwrite in its fill function.
    EngineRequest request(14, nullptr);
    request.SetPair(0, IdPair(18, 1));
    request.SetInteger(7, operation);
    return request;
}

TEST_F(GridEditTest, StructuralEditsWriteAndUndo)
{
    // The first cell spans both columns, so this 2x2 grid has three cells: ab is 1, c is 2 and d
    // is 3.
    const char* const spanned = "\\TABLE{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL[2,1,,,,,c,,]{ab}\\CELL{c}\\CELL{d}";
    // Cases with an end cell act on the selection between the two cells. Cells 1 and 3 cover the
    // first column, so deleting it leaves b and d. Merging cells 1 to 4 joins each row separately,
    // and as no row is divided any more, the grid is written with one column. Splitting the
    // spanning cell keeps ab on the left and adds an empty cell on the right.
    const EditCase cases[] = {
        {"insert a row before row 2", kTable,
         [](EngineRequest& r) {
             // Slot 8 is the line to insert before, counted from 1, and slot 9 the number of
             // lines. Two empty cells appear between b and c.
             r.SetInteger(8, 2);
             r.SetInteger(9, 1);
         },
         1, 0, "\\TABLE{2,3}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , , ,}\\CELL{a}\\CELL{b}\\CELL{}\\CELL{}\\CELL{c}\\CELL{d}"},
        {"insert two rows at the top", kTable,
         [](EngineRequest& r) {
             r.SetInteger(8, 1);
             r.SetInteger(9, 2);
         },
         1, 0,
         "\\TABLE{2,4}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , , , ,}\\CELL{}\\CELL{}\\CELL{}\\CELL{}\\CELL{a}\\CELL{b}"
         "\\CELL{c}\\CELL{d}"},
        {"append a column", kTable,
         [](EngineRequest& r) {
             // Column 3 of a two-column grid is one past the last, which appends. Each row gets
             // its empty cell at the end, after b and after d.
             r.SetInteger(7, 1);
             r.SetInteger(8, 3);
             r.SetInteger(9, 1);
         },
         1, 0,
         "\\TABLE{3,2}{c}\\VR{,,c,,,}{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{a}\\CELL{b}\\CELL{}\\CELL{c}\\CELL{d}"
         "\\CELL{}"},
        {"insert a column through a spanning cell", spanned,
         [](EngineRequest& r) {
             // The new column falls inside the span, so the first row gets no new cell and its
             // span grows from 2 to 3. Only the second row gets an empty cell.
             r.SetInteger(7, 1);
             r.SetInteger(8, 2);
             r.SetInteger(9, 1);
         },
         1, 0,
         "\\TABLE{3,2}{c}\\VR{,,c,,,}{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL[3,1,,,,,c,,]{ab}\\CELL{c}\\CELL{}"
         "\\CELL{d}"},
        {"delete the first column", kTable, [](EngineRequest& r) { r.SetInteger(7, 7); }, 1, 3,
         "\\TABLE{1,2}{c}\\VR{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{b}\\CELL{d}"},
        {"merge the first row", kTable, [](EngineRequest& r) { r.SetInteger(7, 5); }, 1, 2,
         "\\TABLE{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL[2,1,,,,,c,,]{ab}\\CELL{c}\\CELL{d}"},
        {"merge every column of every row", kTable, [](EngineRequest& r) { r.SetInteger(7, 5); }, 1, 4,
         "\\TABLE{1,2}{c}\\VR{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{ab}\\CELL{cd}"},
        {"split a spanning cell", spanned, [](EngineRequest& r) { r.SetInteger(7, 4); }, 1, 1,
         "\\TABLE{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{ab}\\CELL{}\\CELL{c}\\CELL{d}"},
        {"a rule above every row", kTable,
         [](EngineRequest& r) {
             // CellRange counts from 0 and leaves out its end: first column, first row, end
             // column, end row. In RuleCounts the second value is the rule above, and 255 leaves a
             // side as it was. Both rows get a rule on top and the bottom edge stays bare.
             r.SetInteger(7, 3);
             r.SetOwnedPointer(2, std::make_unique<CellRange>(CellRange{0, 0, 2, 2}));
             r.SetOwnedPointer(8, std::make_unique<RuleCounts>(RuleCounts{255, 1, 255, 255}));
         },
         0, 0, "\\TABLE{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{\\hline ,\\hline ,}\\CELL{a}\\CELL{b}\\CELL{c}\\CELL{d}"},
        {"a frame of two lines", kTable,
         [](EngineRequest& r) {
             // All four sides are left at 255 and the frame comes from slots 9 and 10. The two
             // lines go round the outside of the range only, so the inner boundaries stay empty.
             r.SetInteger(7, 3);
             r.SetOwnedPointer(2, std::make_unique<CellRange>(CellRange{0, 0, 2, 2}));
             r.SetOwnedPointer(8, std::make_unique<RuleCounts>(RuleCounts{255, 255, 255, 255}));
             r.SetInteger(9, 1);
             r.SetInteger(10, 2);
         },
         0, 0,
         "\\TABLE{2,2}{c}\\VR{2,,c,,,}{,,c,,,}{2,,,,,}\\HR{\\hline\\hline , ,\\hline\\hline }\\CELL{a}\\CELL{b}"
         "\\CELL{c}\\CELL{d}"},
        {"a rule under the first column only", kTable,
         [](EngineRequest& r) {
             // The range is the first cell alone, so the rule covers one of two columns and is
             // written as \cline{1-1}, not \hline.
             r.SetInteger(7, 3);
             r.SetOwnedPointer(2, std::make_unique<CellRange>(CellRange{0, 0, 1, 1}));
             r.SetOwnedPointer(8, std::make_unique<RuleCounts>(RuleCounts{255, 255, 255, 1}));
         },
         0, 0, "\\TABLE{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ ,\\cline{1-1} ,}\\CELL{a}\\CELL{b}\\CELL{c}\\CELL{d}"},
        {"right alignment everywhere", kTable,
         [](EngineRequest& r) {
             // The high half of slot 8 sets the alignment of the columns. The low half is 0, which
             // leaves the grid's vertical position at c.
             r.SetInteger(7, 2);
             r.SetOwnedPointer(2, std::make_unique<CellRange>(CellRange{0, 0, 2, 2}));
             r.SetInteger(8, 3 << 16);
         },
         0, 0, "\\TABLE{2,2}{c}\\VR{,,r,,,}{,,r,,,}{,,,,,}\\HR{ , ,}\\CELL{a}\\CELL{b}\\CELL{c}\\CELL{d}"},
        {"top position and no alignment change", kTable,
         [](EngineRequest& r) {
             // The reverse of the case above: the low half 1 sets position t, and the zero high
             // half keeps both columns centred.
             r.SetInteger(7, 2);
             r.SetOwnedPointer(2, std::make_unique<CellRange>(CellRange{0, 0, 2, 2}));
             r.SetInteger(8, 1);
         },
         0, 0, "\\TABLE{2,2}{t}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{a}\\CELL{b}\\CELL{c}\\CELL{d}"},
        {"a paragraph width for the first column", kTable,
         [](EngineRequest& r) {
             // The range is the first column through both rows. The width takes the place of that
             // column's alignment letter, so the c disappears from its group.
             r.SetInteger(7, 6);
             r.SetOwnedPointer(2, std::make_unique<CellRange>(CellRange{0, 0, 1, 2}));
             r.SetTextString(8, TextString("p{2cm}"));
         },
         1, 3, "\\TABLE{2,2}{c}\\VR{,,,p{2cm},,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{a}\\CELL{b}\\CELL{c}\\CELL{d}"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = Load(c.before);
        // The loaded text must write back unchanged before any edit, or the comparison after the
        // undo would prove nothing.
        const std::string original = Content(*context);
        ASSERT_EQ(original, c.before);
        auto* grid = dynamic_cast<GridNode*>(context->Root()->ChildAt(1));
        ASSERT_NE(grid, nullptr);
        std::unique_ptr<UndoStep> step = RecordGrid(*context, 1);
        ASSERT_FALSE(step->clipText.IsEmpty());

        EngineRequest request = Structural(0);
        c.fill(request);
        std::unique_ptr<AttrChain> start(c.startCell ? InCell(*grid, c.startCell) : nullptr);
        // The end position is at place 2, behind the cell's single letter, while the start is at
        // place 1, in front of it.
        std::unique_ptr<AttrChain> end(c.endCell ? InCell(*grid, c.endCell, 2) : nullptr);
        std::uint32_t answer;
        bool modified = false;
        if (end) {
            answer = grid->ApplyRequestToRange(request, start.get(), end.get(), 1, &device.state, context.get(), &modified, nullptr,
                                               nullptr);
        } else {
            // The second argument depends on the position: 3 when a start is given, 2 when it is
            // null.
            answer = grid->ApplyRequestAt(request, start ? 3 : 2, start.get(), 1, context.get(), &device.state, &modified, 0, nullptr,
                                          nullptr);
        }
        // The low 16 bits hold the answer. A nonzero one does not prove a change, so the modified
        // flag and the text are checked as well.
        EXPECT_NE(answer & 0xFFFF, 0u);
        EXPECT_TRUE(modified);
        EXPECT_EQ(grid->CheckInvariants(), "");
        EXPECT_EQ(Content(*context), c.after);

        // The undo replaces the edited grid with the recorded one, so the grid pointer is not used
        // after this.
        std::int32_t redraw = 0;
        EXPECT_TRUE(context->ApplyUndoStep(0, 0, step->kind, step.get(), &device.state, redraw));
        EXPECT_EQ(Content(*context), original);
    }
}

// Deleting every column is refused and leaves the grid as it was.
TEST_F(GridEditTest, DeletingEveryColumnIsRefused)
{
    auto context = Load(kTable);
    auto* grid = dynamic_cast<GridNode*>(context->Root()->ChildAt(1));
    ASSERT_NE(grid, nullptr);
    EngineRequest request = Structural(7);
    std::unique_ptr<AttrChain> start(InCell(*grid, 1));
    std::unique_ptr<AttrChain> end(InCell(*grid, 4));
    // Cells 1 to 4 take in both columns. The refusal answers 0x80, unlike the 0 of an unknown
    // operation, so a caller can tell them apart.
    EXPECT_EQ(grid->EditGrid(request, context.get(), start.get(), end.get()), 0x80);
    EXPECT_EQ(Content(*context), kTable);
    // An unknown operation does nothing.
    EngineRequest unknown = Structural(9);
    EXPECT_EQ(grid->EditGrid(unknown, context.get(), nullptr, nullptr), 0);
    EXPECT_EQ(Content(*context), kTable);
    // A request naming a matrix is not a table's business.
    EngineRequest other = Structural(0);
    // Slots 8 and 9 describe a valid row insertion, so the changed pair is the only reason for the
    // table to leave it alone. The answer is still 1; the modified flag shows that nothing
    // happened.
    other.SetPair(0, IdPair(2, 1));
    other.SetInteger(8, 1);
    other.SetInteger(9, 1);
    bool modified = false;
    EXPECT_EQ(grid->ApplyRequestAt(other, 2, nullptr, 1, context.get(), &device.state, &modified, 0, nullptr, nullptr), 1);
    EXPECT_FALSE(modified);
    EXPECT_EQ(Content(*context), kTable);
}

// Range edits: clearing cells, pasting a grid over a selection, lines
// deleted and joined, Enter in a one-column grid and in a matrix.
TEST_F(GridEditTest, RangeAndLineEdits)
{
    // The steps below work on this one grid in turn, so each expected text builds on the one
    // before.
    auto para = ReadPara(kTable);
    auto* grid = dynamic_cast<GridNode*>(para->ChildAt(1));
    ASSERT_NE(grid, nullptr);
    // The range is both columns of the first row. Clearing empties a and b but keeps their cells.
    EXPECT_TRUE(grid->ClearCells(CellRange{0, 0, 2, 1}, nullptr));
    EXPECT_EQ(Write(*para), "\\TABLE{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{}\\CELL{}\\CELL{c}\\CELL{d}");

    auto source = ReadPara("\\TABLE{1,2}{c}\\VR{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{x}\\CELL{y}");
    auto* from = dynamic_cast<GridNode*>(source->ChildAt(1));
    ASSERT_NE(from, nullptr);
    // The range is the second column, one wide and two high like the source. So x fills the
    // emptied cell and y replaces d.
    EXPECT_TRUE(grid->PasteCells(*from, CellRange{1, 0, 2, 2}, nullptr));
    EXPECT_EQ(grid->CheckInvariants(), "");
    EXPECT_EQ(Write(*para), "\\TABLE{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{}\\CELL{x}\\CELL{c}\\CELL{y}");
    // A rectangle of another size is refused.
    EXPECT_FALSE(grid->PasteCells(*from, CellRange{0, 0, 2, 2}, nullptr));

    // The first argument is false for rows and true for columns, followed by the first line,
    // counted from 1, and the number of lines. The row holding x goes.
    EXPECT_TRUE(grid->DeleteLines(false, 1, 1, nullptr));
    EXPECT_EQ(Write(*para), "\\TABLE{2,1}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{c}\\CELL{y}");
    // A table keeps its last cell; a matrix asks to be replaced by it.
    EXPECT_TRUE(grid->DeleteLines(true, 2, 1, nullptr));
    EXPECT_EQ(grid->CheckInvariants(), "");
    auto matrix = ReadPara("$\\MATRIX{2,1}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{a}\\CELL{b}$");
    auto* m = dynamic_cast<GridNode*>(FindKind(matrix.get(), kKindMatrix));
    ASSERT_NE(m, nullptr);
    // The same call answered true for the table. Here false tells the caller that one cell is left
    // and its content should take the matrix's place.
    EXPECT_FALSE(m->DeleteLines(true, 2, 1, nullptr));

    // Enter in a one-column matrix opens a row with the text after the caret.
    auto column = ReadPara("$\\MATRIX{1,1}{c}\\VR{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{x+y}$");
    // The matrix lies inside a formula and is not a direct child of the paragraph, so it is
    // searched for by kind.
    auto* one = dynamic_cast<GridNode*>(FindKind(column.get(), kKindMatrix));
    ASSERT_NE(one, nullptr);
    std::unique_ptr<AttrChain> caret(new AttrChain(one, 1));
    // Place 1 in the cell is after its first element, so the caret stands between x and "+".
    caret->SetNext(new AttrChain(one->PeekChild(1), 1));
    EngineRequest enter(26, nullptr);
    bool modified = false;
    EXPECT_EQ(one->ApplyRequestAt(enter, 3, caret.get(), 0x302, nullptr, &device.state, &modified, 0, nullptr, nullptr), 1);
    EXPECT_TRUE(modified);
    EXPECT_EQ(Write(*column), "$\\MATRIX{1,2}{c}\\VR{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{x}\\CELL{+y}$");
    // The request moves the caller's own chain, so the caret follows the text "+y" into the new
    // second cell.
    EXPECT_EQ(caret->Index(), 2);

    // A delete at the start of the second row joins the rows again.
    std::unique_ptr<AttrChain> join(new AttrChain(one, 2));
    // Place 1 from CreatePosition is the start of the content, so the delete has nothing before it
    // in this cell and reaches back to the row above.
    join->SetNext(one->PeekChild(2)->CreatePosition(1, 0, 0));
    EngineRequest back(8, nullptr);
    AttrChain* out = nullptr;
    const std::uint16_t joined = one->ApplyRequestAt(back, 3, join.get(), 0x302, nullptr, &device.state, &modified, 0, &out, nullptr);
    // The matrix is down to one cell and dissolves into its content.
    EXPECT_EQ(joined, 32);
    // The remaining content comes back through the out chain, and the test now owns both the chain
    // and its node.
    ASSERT_NE(out, nullptr);
    ASSERT_NE(out->Node(), nullptr);
    EXPECT_EQ(Write(*out->Node()), "x+y");
    // The node is reached through the chain, so it has to be destroyed before the chain is
    // deleted.
    out->Node()->Destroy(1);
    delete out;

    // Enter inside a 2x2 matrix stacks the halves; inside a table nothing.
    auto square = ReadPara("$\\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{x+y}\\CELL{b}\\CELL{c}\\CELL{d}$");
    auto* sq = dynamic_cast<GridNode*>(FindKind(square.get(), kKindMatrix));
    ASSERT_NE(sq, nullptr);
    std::unique_ptr<AttrChain> inside(new AttrChain(sq, 1));
    inside->SetNext(new AttrChain(sq->PeekChild(1), 1));
    // A new row in the outer matrix would affect the other column too. The cell's content becomes
    // a 1x2 matrix holding x and "+y" instead, and the outer grid keeps its size.
    EXPECT_EQ(sq->BreakLine(nullptr, inside.get()), 1);
    EXPECT_EQ(Write(*square), "$\\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{\\MATRIX{1,2}{c}\\VR{,,c,,,}{,,,,,}"
                              "\\HR{ , ,}\\CELL{x}\\CELL{+y}}\\CELL{b}\\CELL{c}\\CELL{d}$");
    auto table = ReadPara(kTable);
    auto* t = dynamic_cast<GridNode*>(table->ChildAt(1));
    std::unique_ptr<AttrChain> tableCaret(new AttrChain(t, 1));
    tableCaret->SetNext(new AttrChain(t->PeekChild(1), 1));
    // The caret is placed as in the matrix case, but a table answers 0 and its text stays the
    // same.
    EXPECT_EQ(t->BreakLine(nullptr, tableCaret.get()), 0);
    EXPECT_EQ(Write(*table), kTable);
}

}  // namespace
