// Multi-line scripts: a line break inside a subscript or superscript makes
// one, further breaks add lines; their cell form reads back.
#include <gtest/gtest.h>

#include <string>

#include "AttrChain.h"
#include "EngineRequest.h"
#include "FixedMetricsDevice.h"
#include "GridTestSupport.h"
#include "LineLayout.h"

using namespace grid_test;

namespace {

class MultilineScriptTest : public ::testing::Test {
protected:
    GridNamesScope names;
    FixedMetricsDevice device;
};

// A chain of positions down a path of indexes from node.
AttrChain* Path(Element* node, std::initializer_list<int> path)
{
    AttrChain* head = nullptr;
    AttrChain* tail = nullptr;
    for (int index : path) {
        auto* level = new AttrChain(node, index);
        if (!head) head = level;
        else tail->SetNext(level);
        tail = level;
        node = node ? node->PeekChild(index) : nullptr;
    }
    return head;
}

TEST_F(MultilineScriptTest, LineBreakInAScriptMakesLines)
{
    struct Case {
        const char* text;
        int part;  // the script's part holding the caret
        std::int32_t kind;
        const char* written;  // after the break
    };
    const Case cases[] = {{"$x_{a+b}$", 2, kKindMlSub, "$x\\MLSUB{\\CELL{a}\\CELL{+b}}$"},
                          {"$x^{a+b}$", 1, kKindMlSuper, "$x\\MLSUP{\\CELL{a}\\CELL{+b}}$"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto para = ReadPara(c.text);
        std::unique_ptr<AttrChain> caret(Path(para.get(), {1, 2, c.part, 1}));
        EngineRequest enter(26, nullptr);
        bool modified = false;
        std::uint32_t flags = 0;
        AttrChain* out = nullptr;
        para->ApplyRequestAt(enter, 3, caret.get(), 1, nullptr, &device.state, &modified, 0, &out, &flags);
        delete out;
        auto* lines = dynamic_cast<MultilineScriptNode*>(FindKind(para.get(), c.kind));
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(lines->RowCount(), 2);
        EXPECT_EQ(lines->ColumnCount(), 1);
        EXPECT_EQ(lines->CheckInvariants(), "");
        EXPECT_EQ(Write(*lines->PeekChild(1)), "a");
        EXPECT_EQ(Write(*lines->PeekChild(2)), "+b");
        // The written form reads back as a script whose part is the lines.
        const std::string written = Write(*para);
        EXPECT_EQ(written, c.written);
        auto again = ReadPara(written);
        auto* script = FindKind(again.get(), kKindScript);
        ASSERT_NE(script, nullptr);
        Element* part = script->PeekChild(c.part);
        ASSERT_NE(part, nullptr);
        ASSERT_EQ(part->PeekChildCount(), 1);
        auto* readLines = dynamic_cast<MultilineScriptNode*>(part->PeekChild(1));
        ASSERT_NE(readLines, nullptr);
        EXPECT_EQ(readLines->Kind(), c.kind);
        EXPECT_EQ(readLines->RowCount(), 2);
        EXPECT_EQ(Write(*again), written);
        // A further break adds a line.
        std::unique_ptr<AttrChain> inLine(new AttrChain(lines, 2));
        inLine->SetNext(new AttrChain(lines->PeekChild(2), 1));
        EXPECT_EQ(lines->ApplyRequestAt(enter, 3, inLine.get(), 0x302, nullptr, &device.state, &modified, 0, nullptr, nullptr), 1);
        EXPECT_EQ(lines->RowCount(), 3);
        // Lay out: lines have no side margins; an empty line measures like M.
        ExtentRecord extent;
        LineState line;
        line.Init();
        lines->PlaceOnLine(device.Key(), &device.state, lines->Argument(), &extent, &line, nullptr);
        const GridLayoutRecord* record = lines->LayoutRecord(device.Key());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->marginLeft, 0);
        EXPECT_EQ(record->empty.width, device.facade.charWidth);
    }
}

TEST_F(MultilineScriptTest, CellFormReadsBack)
{
    MultilineScriptNode lines(kKindMlSub, 0x302);
    const std::string text = "{\\CELL{a}\\CELL{b}\\CELL{c}}";
    TextRun scanner(text.data(), static_cast<int>(text.size()), nullptr);
    ASSERT_EQ(lines.ReadContent(nullptr, 0x302, &scanner), kReadOk);
    EXPECT_EQ(lines.RowCount(), 3);
    EXPECT_EQ(lines.CheckInvariants(), "");
    ByteBuffer out;
    TextWriterState state;
    lines.GetRangeText(out, state, nullptr, nullptr);
    const std::string written(out.GetData(), out.GetLength());
    EXPECT_EQ(written.substr(written.find('{')), text);
    // An empty group is no script: 47, and one empty line stands in.
    MultilineScriptNode empty(kKindMlSuper, 0x302);
    TextRun none("{}", 2, nullptr);
    EXPECT_EQ(empty.ReadContent(nullptr, 0x302, &none), kReadMalformed);
    EXPECT_EQ(empty.CheckInvariants(), "");
    // Without an argument at all, likewise.
    for (const char* bad : {"", "x", "\\CELL{a}"}) {
        SCOPED_TRACE(bad);
        MultilineScriptNode lone(kKindMlSuper, 0x302);
        TextRun scan(bad, static_cast<int>(std::string(bad).size()), nullptr);
        EXPECT_EQ(lone.ReadContent(nullptr, 0x302, &scan), kReadMalformed);
        EXPECT_EQ(lone.RowCount(), 1);
        EXPECT_EQ(lone.CheckInvariants(), "");
    }
    // Objects inserted at the level of the lines are not kept.
    EngineRequest paste(18, nullptr);
    EXPECT_EQ(lines.ApplyRequestAt(paste, 2, nullptr, 0x302, nullptr, &device.state, nullptr, 0, nullptr, nullptr), 1);
    EXPECT_EQ(lines.MakeRequest(nullptr, nullptr, 0, 0, 0), nullptr);
}

}  // namespace
