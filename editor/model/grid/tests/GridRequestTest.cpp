// What grids tell the dialogs, menus and caret: property requests of a
// selection, the object query, command options, stepping from cell to cell
// and moving up and down, the box of a selection.
#include <gtest/gtest.h>

#include <string>

#include "AttrChain.h"
#include "EngineRequest.h"
#include "FixedMetricsDevice.h"
#include "GridTestSupport.h"
#include "LineLayout.h"
#include "OptionSlots.h"

using namespace grid_test;

namespace {

// Reads small grids from native text and checks the answers a grid gives about a caret or a
// selection. Each test loads a grid through the fixture, builds position chains naming a cell by
// its one-based index, passes them to the grid and reads back request slots, option keys, the
// moved chain or a box. The chains point at the loaded grid, so they are of use only while its
// paragraph lives.
const char* const kMatrix3 = "$\\MATRIX{3,3}{c}\\VR{,,c,,,}{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , , ,}\\CELL{a}\\CELL{b}\\CELL{c}\\CELL{d}\\CELL{e}"
                             "\\CELL{f}\\CELL{g}\\CELL{h}\\CELL{i}$";
// The doubled \hline ends up under the last row, so the bottom rule count is 1 for cell 1 but 2
// for cell 4.
const char* const kTable = "\\TABLE{2,2}{c}\\VR{1,,l,,,}{1,,r,,,}{1,,,,,}\\HR{\\hline ,\\hline ,\\hline\\hline }\\CELL{a}\\CELL{b}\\CELL{c}"
                           "\\CELL[1,1,,,,,,,m{1in}]{d}";

class GridRequestTest : public ::testing::Test {
protected:
    // The paragraph owns the grid returned; a second call destroys the earlier tree, so finish
    // with one grid before loading the next. The result is null when the kind is not found.
    GridNode* Grid(const char* text, std::int32_t kind)
    {
        para_ = ReadPara(text);
        return dynamic_cast<GridNode*>(FindKind(para_.get(), kind));
    }
    // The caller owns the chain returned. A cell without content gives a chain that stops at the
    // grid's level.
    static AttrChain* At(GridNode& grid, int index, int where = 1)
    {
        auto* position = new AttrChain(&grid, index);
        if (Element* content = grid.PeekChild(index)) position->SetNext(content->CreatePosition(where, 0, 0));
        return position;
    }
    // The -1 start value makes a slot that was never filled fail the comparison instead of passing
    // as 0.
    static std::int32_t Int(const EngineRequest& request, int slot)
    {
        std::int32_t value = -1;
        request.GetInteger(slot, value);
        return value;
    }

    // Members are destroyed in reverse order, so the paragraph goes before the device and the
    // names.
    GridNamesScope names;
    FixedMetricsDevice device;
    std::unique_ptr<ListNode> para_;
};

TEST_F(GridRequestTest, PropertyRequests)
{
    GridNode* matrix = Grid(kMatrix3, kKindMatrix);
    ASSERT_NE(matrix, nullptr);
    // All three lie in the second row: a and c are its ends (cells 4 and 6), b is its middle.
    std::unique_ptr<AttrChain> a(At(*matrix, 4)), c(At(*matrix, 6)), b(At(*matrix, 5));
    // One whole row of three cells: flags 8 + 4.
    auto row = matrix->MakePropertyRequest(nullptr, a.get(), c.get(), &device.state);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Code(), 91);
    EXPECT_EQ(Int(*row, 0), 12);
    EXPECT_EQ(Int(*row, 1), 3 * 65536 + 3);
    EXPECT_EQ(Int(*row, 3), 2 * 65536 + 2);
    void* pointer = nullptr;
    ASSERT_TRUE(row->GetPointer(2, pointer));
    // Zero-based edges with the end excluded: columns 0 to 3 and rows 1 to 2, which is the whole
    // second row.
    EXPECT_EQ(*static_cast<const CellRange*>(pointer), (CellRange{0, 1, 3, 2}));
    // A non-null marker goes in first, so a call that reports success passes only if it stored
    // null itself.
    pointer = reinterpret_cast<void*>(1);
    EXPECT_TRUE(!row->GetPointer(4, pointer) || pointer == nullptr);
    // Two cells of the row: a matrix describes only whole rows or columns.
    EXPECT_EQ(matrix->MakePropertyRequest(nullptr, a.get(), b.get(), &device.state), nullptr);

    GridNode* table = Grid(kTable, kKindTable);
    ASSERT_NE(table, nullptr);
    std::unique_ptr<AttrChain> one(At(*table, 1)), two(At(*table, 2)), four(At(*table, 4));
    // The same position at both ends stands for one cell.
    auto single = table->MakePropertyRequest(nullptr, one.get(), one.get(), &device.state);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->Code(), 72);
    EXPECT_EQ(Int(*single, 0), 1);
    // The upper 16 bits carry the alignment the cells share: 1 for l here, 2 for the centred
    // matrix above.
    EXPECT_EQ(Int(*single, 3) >> 16, 1);
    ASSERT_TRUE(single->GetPointer(4, pointer));
    const auto* rules = static_cast<const RuleCounts*>(pointer);
    EXPECT_EQ(rules->left, 1);
    EXPECT_EQ(rules->top, 1);
    EXPECT_EQ(rules->right, 1);
    EXPECT_EQ(rules->bottom, 1);
    // Left and right alignments in one row: no common alignment.
    auto mixed = table->MakePropertyRequest(nullptr, one.get(), two.get(), &device.state);
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(Int(*mixed, 3) >> 16, 0);
    EXPECT_EQ(Int(*mixed, 0), 8 + 4);
    // The paragraph cell: its vertical alignment in slot 5.
    auto paragraph = table->MakePropertyRequest(nullptr, four.get(), four.get(), &device.state);
    ASSERT_NE(paragraph, nullptr);
    EXPECT_EQ(Int(*paragraph, 5), 2);
    ASSERT_TRUE(paragraph->GetPointer(4, pointer));
    EXPECT_EQ(static_cast<const RuleCounts*>(pointer)->bottom, 2);
}

TEST_F(GridRequestTest, ObjectQuery)
{
    GridNode* matrix = Grid(kMatrix3, kKindMatrix);
    ASSERT_NE(matrix, nullptr);
    std::unique_ptr<AttrChain> a(At(*matrix, 5)), b(At(*matrix, 9));
    EngineRequest asked(48, nullptr);
    asked.SetInteger(0, 0);
    EXPECT_TRUE(matrix->AddSelectionToRequest(asked, a.get(), b.get()));
    // Cells 5 to 9 cover the second and third rows and columns. Slots 2 and 3 hold the one-based
    // start (2, 2), slots 4 and 5 the last row and column included (3, 3).
    EXPECT_EQ(Int(asked, 0), 2);
    EXPECT_EQ(Int(asked, 1), 0);
    EXPECT_EQ(Int(asked, 2), 2);
    EXPECT_EQ(Int(asked, 3), 2);
    EXPECT_EQ(Int(asked, 4), 3);
    EXPECT_EQ(Int(asked, 5), 3);
    // Without slot 0 the selection travels as a block in slot 1.
    EngineRequest fresh(48, nullptr);
    // The integer put here must give way to the pointer to the block.
    fresh.SetInteger(1, 7);
    EXPECT_TRUE(matrix->AddSelectionToRequest(fresh, nullptr, nullptr));
    void* pointer = nullptr;
    ASSERT_TRUE(fresh.GetPointer(1, pointer));
    const auto* info = static_cast<const GridSelectionInfo*>(pointer);
    EXPECT_EQ(info->rowCount, 3);
    // Without positions the range is the whole grid.
    EXPECT_EQ(info->range, (CellRange{0, 0, 3, 3}));
    EXPECT_EQ(info->verticalPosition, 2);
}

TEST_F(GridRequestTest, CommandOptions)
{
    GridNode* table = Grid("\\TABLE{2,1}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ ,}\\CELL{}\\CELL{b}", kKindTable);
    ASSERT_NE(table, nullptr);
    std::unique_ptr<AttrChain> empty(At(*table, 1));
    OptionSlots caret;
    table->ApplyPositionMode(caret, empty.get());
    EXPECT_TRUE(caret.HasKey(1));
    EXPECT_TRUE(caret.HasKey(2));
    EXPECT_TRUE(caret.HasKey(3));
    EXPECT_FALSE(caret.HasKey(5));
    std::unique_ptr<AttrChain> a(At(*table, 1)), b(At(*table, 2, 2));
    OptionSlots range;
    table->ApplyRangeMode(range, a.get(), b.get());
    for (int key : {1, 2, 3, 4}) EXPECT_TRUE(range.HasKey(key)) << key;
    OptionSlots node;
    // The call returns false and still sets key 1, so the result does not tell whether options
    // were written.
    EXPECT_FALSE(table->ApplyLeafMode(node));
    EXPECT_TRUE(node.HasKey(1));
}

// Stepping over the cells (cells without content are passed over) and
// moving up and down between rows.
TEST_F(GridRequestTest, CaretSteps)
{
    GridNode* matrix = Grid(kMatrix3, kKindMatrix);
    ASSERT_NE(matrix, nullptr);
    AttrChain* position = nullptr;
    // With no position to start from, direction 1 (backward) enters at the last cell.
    ASSERT_TRUE(matrix->StepBetweenParts(&position, 1, 0, 0));
    // Ownership is taken once, while later steps pass the raw pointer again; this relies on them
    // moving the same chain and not replacing it.
    std::unique_ptr<AttrChain> owned(position);
    EXPECT_EQ(position->Index(), 9);
    EXPECT_FALSE(matrix->StepBetweenParts(&position, 2, 0, 0));
    EXPECT_EQ(position->Index(), 9);
    // With cell 8 emptied, the step back from 9 has to land on 7.
    matrix->Cell(8)->SetContent(nullptr);
    ASSERT_TRUE(matrix->StepBetweenParts(&position, 1, 0, 0));
    EXPECT_EQ(position->Index(), 7);
    // No layout was made, so the moves follow the column: 7, 4, 1, then failure in the top row.
    EXPECT_TRUE(matrix->MoveVertically(position, true));
    EXPECT_EQ(position->Index(), 4);
    EXPECT_TRUE(matrix->MoveVertically(position, true));
    EXPECT_EQ(position->Index(), 1);
    EXPECT_FALSE(matrix->MoveVertically(position, true));
    std::unique_ptr<AttrChain> first(matrix->FirstContentPosition(nullptr));
    std::unique_ptr<AttrChain> last(matrix->LastContentPosition(nullptr));
    EXPECT_EQ(first->Index(), 1);
    EXPECT_EQ(last->Index(), 9);
    // Across a row: forward from the end of a row fails.
    std::unique_ptr<AttrChain> across(At(*matrix, 3));
    EXPECT_FALSE(matrix->MoveAcrossParts(across.get(), 2));
    // Reaching cell 2 also shows that the failed move left the chain at cell 3.
    EXPECT_TRUE(matrix->MoveAcrossParts(across.get(), 1));
    EXPECT_EQ(across->Index(), 2);
}

TEST_F(GridRequestTest, SelectionBox)
{
    GridNode* matrix = Grid(kMatrix3, kKindMatrix);
    ASSERT_NE(matrix, nullptr);
    ExtentRecord extent;
    LineState line;
    line.Init();
    // The box is computed from the layout kept under this device key, so the grid has to be placed
    // first.
    matrix->PlaceOnLine(device.Key(), &device.state, matrix->Argument(), &extent, &line, nullptr);
    // Cells 2 and 6 are opposite corners of a block: columns 1 to 3 and rows 0 to 2 as edges,
    // taking in cells 2, 3, 5 and 6.
    std::unique_ptr<AttrChain> a(At(*matrix, 2)), b(At(*matrix, 6));
    PositionBoxResult box;
    ASSERT_TRUE(matrix->SelectionBox(device.Key(), a.get(), b.get(), DrawPoint{100, 50}, box));
    const GridLayoutRecord* record = matrix->LayoutRecord(device.Key());
    EXPECT_EQ(box.left, 100 + record->X(1));
    EXPECT_EQ(box.right, 100 + record->X(3));
    // Row tops are measured upward but box coordinates grow downward, hence the subtraction from
    // the grid's lower edge, the drawing point's 50 plus the depth.
    EXPECT_EQ(box.top, 50 + record->extent.depth - record->RowTop(0));
    EXPECT_EQ(box.bottom, 50 + record->extent.depth - record->RowTop(2));
}

}  // namespace
