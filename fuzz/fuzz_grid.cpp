// libFuzzer target over the grid reader: matrices, tables and displays with
// their cells, column formats and row separators. The input is a
// paragraph's native text (seeds: every grid the LaTeX reader makes of the
// test documents, testdata/model/grids/reader-grids.txt, written into the
// folder named by LW_FUZZ_GRID_SEEDS on start).
//
// Every grid read must be well formed (cells tiling the grid in row-major
// order, formats and separators matching the counts), write itself without
// fault, copy itself, lay itself out, and stay well formed through the
// structural edits (rows and columns inserted and deleted, cells merged and
// split, rules set, Enter and deletes across borders). Memory and
// undefined-behaviour faults stop the run, as does a grid that is not well
// formed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "EngineRequest.h"
#include "FixedMetricsDevice.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "grid/tests/GridTestSupport.h"
#include "RequestCodes.h"

using namespace grid_test;

namespace {

void Check(const GridNode& grid, const char* step, const std::string& input)
{
    const std::string fault = grid.CheckInvariants();
    if (fault.empty()) return;
    std::fprintf(stderr, "fuzz_grid: %s after %s\n%s\n", fault.c_str(), step, input.c_str());
    std::abort();
}

struct World {
    GridNamesScope names;
    FixedMetricsDevice device;
};

World& TheWorld()
{
    static World world;
    return world;
}

void LayOut(GridNode& grid, World& world)
{
    // On no line, then on a line wide enough to centre a display on (which
    // lays a display out again).
    for (const std::int32_t width : {0, 240}) {
        ExtentRecord extent;
        LineState line;
        line.Init();
        line.lineBase = width;
        grid.PlaceOnLine(world.device.Key(), &world.device.state, grid.Argument(), &extent, &line, nullptr);
        DrawPoint origin{0, 0};
        std::int32_t skip = 0, room = 100000;
        grid.Draw(&world.device.state, origin, nullptr, skip, room);
        world.device.facade.calls.clear();
        grid.CellAtPoint(world.device.Key(), 5, -5);
    }
    std::uint32_t flags = 0;
    grid.ForEachChildUntil(0, 2, &flags, nullptr);
    (void)grid.PartValueAt(nullptr);
    (void)grid.RangePartValue(nullptr, nullptr);
}

AttrChain* InCell(GridNode& grid, int index, int where)
{
    auto* position = new AttrChain(&grid, index);
    if (Element* content = grid.PeekChild(index)) position->SetNext(content->CreatePosition(where, 0, 0));
    return position;
}

void Edit(GridNode& grid, const std::string& input, std::uint8_t seed)
{
    const int cells = grid.ChildCount();
    if (cells == 0) return;
    const int a = 1 + seed % cells;
    const int b = 1 + (seed / 7) % cells;
    for (std::int32_t operation = 0; operation <= 7; ++operation) {
        EngineRequest request(req::ReqModifyObject, nullptr);
        request.SetPair(0, IdPair(grid.Kind() == kKindTable ? 18 : 2, 1));
        request.SetInteger(7, operation);
        request.SetInteger(8, operation == 2 ? (3 << 16) | 1 : 1 + seed % 3);
        request.SetInteger(9, 1);
        if (operation == 2 || operation == 3 || operation == 6)
            request.SetPointer(
                2, new CellRange{0, 0, static_cast<std::uint16_t>(grid.ColumnCount()), static_cast<std::uint16_t>(grid.RowCount())});
        if (operation == 3) request.SetPointer(8, new RuleCounts{1, 2, 1, 255});
        if (operation == 6) request.SetTextString(8, TextString("m{1cm}"));
        std::unique_ptr<AttrChain> start(InCell(grid, std::min(a, grid.ChildCount()), 1));
        std::unique_ptr<AttrChain> end(InCell(grid, std::min(b, grid.ChildCount()), 2));
        grid.EditGrid(request, nullptr, start.get(), end.get());
        Check(grid, "an edit", input);
    }
    if (grid.RowCount() > 1) grid.DeleteLines(false, 1 + seed % grid.RowCount(), 1, nullptr);
    Check(grid, "deleting a row", input);
    std::unique_ptr<AttrChain> caret(InCell(grid, 1, 2));
    grid.BreakLine(nullptr, caret.get());
    Check(grid, "Enter", input);
    std::unique_ptr<Element> out;
    AttrChain* place = nullptr;
    std::unique_ptr<AttrChain> join(InCell(grid, std::min(2, grid.ChildCount()), 1));
    if (grid.JoinCells(8, nullptr, join.get(), &out, &place) != 32) Check(grid, "a join", input);
    delete place;
}

void WriteSeeds()
{
    const char* folder = std::getenv("LW_FUZZ_GRID_SEEDS");
    if (!folder) return;
    std::ifstream in(LW_FUZZ_GRIDS, std::ios::binary);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::ofstream out(std::string(folder) + "/grid-" + std::to_string(++n), std::ios::binary);
        // The reader's text (a third field is what the editor writes back).
        const std::size_t second = line.find('\t', tab + 1);
        out << Unescape(line.substr(tab + 1, second == std::string::npos ? std::string::npos : second - tab - 1));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeeds();
    TheWorld();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    World& world = TheWorld();
    const std::string input(reinterpret_cast<const char*>(data), size);
    auto para = ReadPara(input);
    std::vector<GridNode*> grids;
    CollectGrids(para.get(), grids);
    for (GridNode* grid : grids) {
        Check(*grid, "reading", input);
        LayOut(*grid, world);
    }
    const std::string written = Write(*para);
    std::unique_ptr<Element> copy = para->Clone(nullptr);
    (void)Write(*copy);
    // What the writer makes reads again into well-formed grids.
    auto again = ReadPara(written);
    std::vector<GridNode*> reread;
    CollectGrids(again.get(), reread);
    for (GridNode* grid : reread) Check(*grid, "reading what was written", written);
    if (!grids.empty()) {
        Edit(*grids.front(), input, size ? data[0] : 0);
        LayOut(*grids.front(), world);
        (void)Write(*para);
    }
    return 0;
}
