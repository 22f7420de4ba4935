// A grid the fuzzer made, edited with every structural operation in turn as
// the fuzzer does: the grid stays whole after each (a merge that cannot
// keep the cells of the other rows apart is refused and changes nothing).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "AttrChain.h"
#include "EngineRequest.h"
#include "GridTestSupport.h"

using namespace grid_test;

namespace {

// The parameter is a file name under model/grids in the test data directory.
class GridEditSequence : public ::testing::TestWithParam<const char*> {};

TEST_P(GridEditSequence, EveryOperationKeepsTheGridWhole)
{
    GridNamesScope names;
    // Binary mode keeps the bytes as stored, which matters because the first one chooses the
    // edits.
    std::ifstream in(std::string(LW_TESTDATA_DIR) + "/model/grids/" + GetParam(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string input = text.str();
    // A file that cannot be opened also gives an empty string, so this stops the test before
    // input[0] is used.
    ASSERT_FALSE(input.empty());
    auto para = ReadPara(input);
    std::vector<GridNode*> grids;
    CollectGrids(para.get(), grids);
    ASSERT_FALSE(grids.empty());
    GridNode& grid = *grids.front();
    ASSERT_EQ(grid.CheckInvariants(), "");
    // The cast keeps the seed in 0 to 255, so no remainder below is negative. A backslash, 92,
    // gives 1 + 92 % 3 = 3 for slot 8.
    const int seed = static_cast<unsigned char>(input[0]);
    const int cells = grid.ChildCount();
    // The caller owns the returned chain. A cell without content gives a chain that ends at the
    // grid.
    auto at = [&grid](int index, int where) {
        auto* position = new AttrChain(&grid, index);
        if (Element* content = grid.PeekChild(index)) position->SetNext(content->CreatePosition(where, 0, 0));
        return position;
    };
    // The operations share one grid, so each starts from what the one before it left.
    for (std::int32_t operation = 0; operation <= 7; ++operation) {
        SCOPED_TRACE(operation);
        EngineRequest request(14, nullptr);
        request.SetPair(0, IdPair(18, 1));
        request.SetInteger(7, operation);
        // Operation 2 packs two values: 3 in the high half for right alignment, 1 in the low half
        // for top position.
        request.SetInteger(8, operation == 2 ? (3 << 16) | 1 : 1 + seed % 3);
        request.SetInteger(9, 1);
        // The range is taken from the current counts, since earlier operations may have added or
        // removed lines.
        if (operation == 2 || operation == 3 || operation == 6)
            request.SetOwnedPointer(2, std::make_unique<CellRange>(CellRange{0, 0, static_cast<std::uint16_t>(grid.ColumnCount()),
                                                                             static_cast<std::uint16_t>(grid.RowCount())}));
        if (operation == 3) request.SetOwnedPointer(8, std::make_unique<RuleCounts>(RuleCounts{1, 2, 1, 255}));
        if (operation == 6) request.SetTextString(8, TextString("m{1cm}"));
        // The cell count dates from before the loop, so the index is capped at the present child
        // count in case the grid has shrunk.
        std::unique_ptr<AttrChain> start(at(std::min(1 + seed % cells, grid.ChildCount()), 1));
        std::unique_ptr<AttrChain> end(at(std::min(1 + (seed / 7) % cells, grid.ChildCount()), 2));
        const std::string before = Write(*para);
        const std::uint16_t answer = grid.EditGrid(request, nullptr, start.get(), end.get());
        EXPECT_EQ(grid.CheckInvariants(), "");
        // Answer 0 means the merge was refused, and the text must then match the copy taken just
        // before the call.
        if (answer == 0 && operation == kGridEditMerge) { EXPECT_EQ(Write(*para), before); }
    }
    // Then a row goes, and Enter opens a line after the first cell.
    if (grid.RowCount() > 1) grid.DeleteLines(false, 1 + seed % grid.RowCount(), 1, nullptr);
    EXPECT_EQ(grid.CheckInvariants(), "");
    // The chain is made after the row deletion so that it points into the grid as it now stands.
    std::unique_ptr<AttrChain> caret(at(1, 2));
    grid.BreakLine(nullptr, caret.get());
    EXPECT_EQ(grid.CheckInvariants(), "");
}

INSTANTIATE_TEST_SUITE_P(FuzzerFinds, GridEditSequence, ::testing::Values("merge-overlap.txt", "enter-spanned.txt"));

}  // namespace
