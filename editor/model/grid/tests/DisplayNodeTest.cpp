// Displays: reading their environments and rows, Enter and deletes between
// equation lines, numbering switched per row, alignment marks and the
// cell alignment each environment gives.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "AttrChain.h"
#include "EngineRequest.h"
#include "FixedMetricsDevice.h"
#include "GridTestSupport.h"
#include "ParagraphTestSupport.h"
#include "DocumentContextFixture.h"
#include "text/ObjectText.h"

using namespace grid_test;

namespace {

class DisplayNodeTest : public ::testing::Test {
protected:
    DisplayNode* Read(const std::string& text)
    {
        para_ = ReadPara(text);
        return dynamic_cast<DisplayNode*>(FindKind(para_.get(), kKindDisplay));
    }
    std::uint16_t Send(DisplayNode& display, std::int32_t code, AttrChain* position, AttrChain** out = nullptr)
    {
        EngineRequest request(code, nullptr);
        bool modified = false;
        std::uint32_t flags = 0;
        return display.ApplyRequestAt(request, 3, position, 1, nullptr, &device.state, &modified, 0, out, &flags);
    }
    static AttrChain* At(GridNode& grid, int index, int inner)
    {
        auto* position = new AttrChain(&grid, index);
        position->SetNext(new AttrChain(grid.PeekChild(index), inner));
        return position;
    }

    GridNamesScope names;
    paragraph_test::AppAlertRecorder alerts;
    FixedMetricsDevice device;
    std::unique_ptr<ListNode> para_;
};

TEST_F(DisplayNodeTest, EnterMakesRowsAndDeleteJoinsThem)
{
    DisplayNode* display = Read("\\EQN{0}{1}{}{}{\\RD{\\CELL{a=b}}{1}{}{}{}}");
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->Environment(), 0);
    EXPECT_EQ(display->BreakPenalty(), -10000);
    std::unique_ptr<AttrChain> caret(At(*display, 1, 1));
    EXPECT_EQ(Send(*display, 26, caret.get()), 1);
    EXPECT_EQ(display->Environment(), 1);
    EXPECT_EQ(display->RowCount(), 2);
    EXPECT_EQ(display->Rows().size(), 2u);
    EXPECT_EQ(display->CheckInvariants(), "");
    EXPECT_EQ(Write(*para_), "\\EQN{1}{1}{}{}{\\RD{\\CELL{a}}{1}{}{}{}\\RD{\\CELL{=b}}{1}{}{}{}}");
    // Delete at the start of the second row joins the rows again.
    ASSERT_EQ(caret->Index(), 2);
    ASSERT_NE(caret->Next(), nullptr);
    EXPECT_EQ(caret->Next()->Index(), 0);
    EXPECT_EQ(caret->Next()->Node(), display->PeekChild(2));
    EXPECT_EQ(Send(*display, 8, caret.get()), 1);
    EXPECT_EQ(display->RowCount(), 1);
    EXPECT_EQ(display->Environment(), 0);
    EXPECT_EQ(Write(*para_), "\\EQN{0}{1}{}{}{\\RD{\\CELL{a=b}}{1}{}{}{}}");
    // At the start of the first row there is nothing to join with.
    std::unique_ptr<AttrChain> middle(At(*display, 1, 0));
    EXPECT_EQ(Send(*display, 8, middle.get()), 1);
    EXPECT_EQ(Write(*para_), "\\EQN{0}{1}{}{}{\\RD{\\CELL{a=b}}{1}{}{}{}}");
}

TEST_F(DisplayNodeTest, NumberingPerRow)
{
    DisplayNode* display = Read("\\EQN{2}{1}{}{}{\\RD{\\CELL{a&=b}}{1}{}{}{}\\RD{\\CELL{c&=d}}{0}{}{}{}}");
    ASSERT_NE(display, nullptr);
    // The only numbered row loses its number: "align" becomes "align*" and
    // every row goes back to state 1.
    display->ToggleNumbering(0);
    EXPECT_EQ(display->Environment(), 8);
    EXPECT_EQ(display->Rows()[0].numbering, "1");
    EXPECT_EQ(display->Rows()[1].numbering, "1");
    // Numbering one row of "align*" numbers that row only.
    display->ToggleNumbering(1);
    EXPECT_EQ(display->Environment(), 2);
    EXPECT_EQ(display->Rows()[0].numbering, "0");
    EXPECT_EQ(display->Rows()[1].numbering, "1");
    // "equation" and "equation*".
    DisplayNode* single = Read("\\EQN{0}{1}{}{}{\\RD{\\CELL{x}}{1}{}{}{}}");
    ASSERT_NE(single, nullptr);
    single->ToggleNumbering(0);
    EXPECT_EQ(single->Environment(), 6);
}

TEST_F(DisplayNodeTest, AlignmentsAndMarks)
{
    DisplayNode* multline = Read("\\EQN{5}{1}{}{}{\\RD{\\CELL{a}}{1}{}{}{}\\RD{\\CELL{b}}{1}{}{}{}\\RD{\\CELL{c}}{1}{}{}{}}");
    ASSERT_NE(multline, nullptr);
    EXPECT_EQ(multline->Cell(1)->AlignmentType(), 1);
    EXPECT_EQ(multline->Cell(2)->AlignmentType(), 2);
    EXPECT_EQ(multline->Cell(3)->AlignmentType(), 3);
    DisplayNode* gather = Read("\\EQN{4}{1}{}{}{\\RD{\\CELL{a}}{1}{}{}{}}");
    ASSERT_NE(gather, nullptr);
    EXPECT_EQ(gather->Cell(1)->AlignmentType(), 2);
    // An alignment mark typed at the caret.
    DisplayNode* align = Read("\\EQN{2}{1}{}{}{\\RD{\\CELL{a=b}}{1}{}{}{}}");
    ASSERT_NE(align, nullptr);
    std::unique_ptr<AttrChain> caret(At(*align, 1, 1));
    EXPECT_EQ(Send(*align, 2, caret.get()), 1);
    EXPECT_EQ(Write(*para_), "\\EQN{2}{1}{}{}{\\RD{\\CELL{a&=b}}{1}{}{}{}}");
    // A single column of "alignat" is written as "align".
    DisplayNode* alignat = Read("\\EQN{3}{2}{}{}{\\RD{\\CELL{a&=b}\\CELL{c&=d}}{1}{}{}{}}");
    ASSERT_NE(alignat, nullptr);
    ByteBuffer out;
    TextWriterState state;
    std::unique_ptr<AttrChain> first(new AttrChain(alignat, 1)), second(new AttrChain(alignat, 1));
    first->SetNext(nullptr);
    // Both ends in cell 1 but at the grid level: the one-column rectangle.
    alignat->GetRangeText(out, state, first.get(), second.get());
    EXPECT_EQ(std::string(out.GetData(), out.GetLength()), "\\EQN{2}{1}{}{}{\\RD{\\CELL{a&=b}}{1}{}{}{}}");
}

TEST_F(DisplayNodeTest, BadRowsAndHeaders)
{
    // A row the display cannot hold is dropped with alert 5052.
    DisplayNode* display = Read("\\EQN{2}{1}{}{}{\\RD{\\RDSKIP{x}}{1}{}{}{}\\RD{\\CELL{a}}{1}{}{}{}}");
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->RowCount(), 1);
    EXPECT_EQ(display->CheckInvariants(), "");
    ASSERT_FALSE(alerts.alerts.empty());
    EXPECT_EQ(alerts.alerts.back().second, 5052u);
    // Ragged, empty and broken displays stay well formed.
    for (const char* bad : {"\\EQN{2}{2}{}{}{\\RD{\\CELL{a}}{1}{}{}{}}", "\\EQN{2}{0}{}{}{}", "\\EQN{2}{1}{}{}{}",
                            "\\EQN{2}{1}{}{}{\\RD{\\CELL{a}", "\\EQN{2}{1}", "\\EQN{2}{3}{}{}{\\RD{x}{1}{}{}{}}"}) {
        SCOPED_TRACE(bad);
        auto para = ReadPara(bad);
        std::vector<GridNode*> grids;
        CollectGrids(para.get(), grids);
        for (GridNode* grid : grids) EXPECT_EQ(grid->CheckInvariants(), "");
        Write(*para);
    }
}

// A display whose rows the formula reader cannot read (text set with $..$
// inside a formula) is kept as written: the row, or the short form's body,
// writes back its text, the rows it can read stay cells, and the words after
// the display stay in the paragraph. A failed reading lost the whole display
// when its paragraph was saved.
TEST_F(DisplayNodeTest, RowsTheFormulaReaderCannotReadAreKeptAsWritten)
{
    const std::string array = "\\CELL{\\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{a}\\CELL{$b$}\\CELL{c}\\CELL{d} }";
    const struct {
        const char* what;
        std::string text;
        int rows;
        int cellsWithText;
    } cases[] = {
        {"one row", "\\EQN{6}{1}{}{0}{\\RD{" + array + "}{1}{}{}{}}", 1, 0},
        {"after a row read as cells", "\\EQN{2}{1}{}{}{\\RD{\\CELL{a=b}}{1}{}{}{}\\RD{" + array + "}{0}{}{}{}}", 2, 1},
        {"short form", "\\EQN{x \\mbox{$y$} $z$}{}", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = c.text + " after";
        std::uint16_t code = 0xFFFF;
        para_ = ReadPara(text, &code);
        EXPECT_NE(code, kReadMalformed);
        auto* display = dynamic_cast<DisplayNode*>(FindKind(para_.get(), kKindDisplay));
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->RowCount(), c.rows);
        EXPECT_EQ(display->CheckInvariants(), "");
        int cellsWithText = 0;
        for (const auto& cell : display->Cells())
            if (cell->Content() && !cell->Content()->IsEmpty()) ++cellsWithText;
        EXPECT_EQ(cellsWithText, c.cellsWithText);
        EXPECT_EQ(Write(*para_), text);
        // Read again, the kept text writes itself.
        auto again = ReadPara(Write(*para_), &code);
        EXPECT_EQ(Write(*again), text);
    }
}

// The display's properties go out in request 70 and come back in request
// 14 with the pair (14, 1): environment, labels, and the rows' numbering and
// labels (a row without a number keeps no label).
TEST_F(DisplayNodeTest, PropertiesGoOutAndComeBack)
{
    DisplayNode* display = Read("\\EQN{0}{1}{}{}{\\RD{\\CELL{a}}{1}{}{x}{}\\RD{\\CELL{b}}{1}{}{y}{}}");
    ASSERT_NE(display, nullptr);
    std::unique_ptr<AttrChain> caret(At(*display, 2, 0));
    std::unique_ptr<EngineRequest> out = display->MakeRequest(nullptr, caret.get(), 0, 0, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Code(), 70);
    std::int32_t first = 0, end = 0;
    EXPECT_TRUE(out->GetInteger(2, first));
    EXPECT_TRUE(out->GetInteger(3, end));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(end, 2);
    void* block = nullptr;
    ASSERT_TRUE(out->GetPointer(1, block));
    const auto* properties = static_cast<const DisplayProperties*>(block);
    EXPECT_EQ(properties->environment, 0);
    ASSERT_EQ(properties->rows.size(), 2u);
    EXPECT_EQ(properties->rows[1].label, "y");

    struct Case {
        const char* what;
        std::int32_t environment;
        const char* secondNumbering;
        std::int32_t apply;
        const char* written;
    };
    const Case cases[] = {
        {"not applied without the flag", 2, "1", 0, "\\EQN{0}{1}{}{}{\\RD{\\CELL{a}}{1}{}{x}{}\\RD{\\CELL{b}}{1}{}{y}{}}"},
        {"a row loses its number and label", 0, "0", 1, "\\EQN{0}{1}{}{}{\\RD{\\CELL{a}}{1}{}{x}{}\\RD{\\CELL{b}}{0}{}{}{}}"},
        {"an unnumbered environment", 7, "0", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        display = Read("\\EQN{0}{1}{}{}{\\RD{\\CELL{a}}{1}{}{x}{}\\RD{\\CELL{b}}{1}{}{y}{}}");
        auto back = std::make_unique<DisplayProperties>(*properties);
        back->environment = c.environment;
        back->rows[1].numbering = c.secondNumbering;
        EngineRequest request(14, nullptr);
        request.SetPair(0, IdPair(14, 1));
        request.SetOwnedPointer(1, std::move(back));
        request.SetInteger(4, c.apply);
        EXPECT_EQ(display->ApplyRequestAt(request, 1, nullptr, 1, nullptr, &device.state, nullptr, 0, nullptr, nullptr), 1);
        EXPECT_EQ(display->Environment(), c.apply ? c.environment : 0);
        EXPECT_EQ(display->CheckInvariants(), "");
        if (c.written) { EXPECT_EQ(Write(*para_), c.written); }
        if (c.environment >= 6 && c.apply) {
            for (const DisplayRow& row : display->Rows()) EXPECT_EQ(row.numbering, "1");
        }
    }
    // The properties request at the display's edge is answered.
    EngineRequest ask(45, nullptr);
    EXPECT_EQ(display->ApplyRequestAt(ask, 1, nullptr, 1, nullptr, &device.state, nullptr, 0, nullptr, nullptr), 1);
}


// A document that keeps the label reports it is sent and refuses the keys
// it is told to.
class LabelDocument : public doccontext_test::FakeDocument {
public:
    std::int32_t OnContentChange(EditContext&, std::int32_t type, std::int32_t code, void* item, void*) override
    {
        if (type != objtext::kChangeNames || !item) return 0;
        const auto* record = static_cast<const objtext::NameKeyRecord*>(item);
        const std::string key = record->key.c_str();
        said.push_back(std::to_string(code) + ":" + key);
        return refused.count(key) ? 1 : 0;
    }
    std::vector<std::string> said;
    std::set<std::string> refused;
};

// The display's labels (its own and each row's) go to the document when it
// is read, copied and walked, and when its properties change; a label the
// document refuses is cleared.
TEST_F(DisplayNodeTest, LabelsAreOfferedToTheDocument)
{
    LabelDocument document;
    document.refused = {"taken"};
    DocumentContext context(DocumentContext::kParagraphContextKind, nullptr, &document);
    auto read = [&](const std::string& text) {
        para_ = std::make_unique<ListNode>(kKindPara, 1);
        TextRun scanner(text.data(), static_cast<int>(text.size()), nullptr);
        para_->ReadContent(&context, 1, &scanner);
        return dynamic_cast<DisplayNode*>(FindKind(para_.get(), kKindDisplay));
    };
    // Read: the header's label is offered (2) and, refused, dropped.
    DisplayNode* display = read("\\EQN{2}{1}{taken}{}{\\RD{\\CELL{a}}{1}{}{r1}{}\\RD{\\CELL{b}}{1}{}{r2}{}}");
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(document.said, (std::vector<std::string>{"2:taken"}));
    EXPECT_TRUE(display->Label().IsEmpty());
    EXPECT_TRUE(display->HasLabel(TextString("r2")));
    EXPECT_FALSE(display->HasLabel(TextString("taken")));

    // The walks report every label: removed (1), new (2), updated (3, 4).
    struct Walk {
        std::int32_t type;
        std::vector<std::string> said;
    };
    const Walk walks[] = {{1, {"6:r1", "6:r2"}}, {2, {"1:r1", "1:r2"}}, {3, {"5:r1", "5:r2"}}, {0, {}}, {7, {}}};
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.type);
        document.said.clear();
        std::uint32_t flags = 0;
        display->ForEachChildUntil(0, w.type, &flags, &context);
        EXPECT_EQ(document.said, w.said);
    }

    // Properties: a new label refused is cleared, a changed row label
    // accepted is kept, a removed one is reported.
    document.said.clear();
    DisplayProperties properties;
    properties.environment = 2;
    properties.label = " taken ";
    properties.labelOptions = "opt,own";
    properties.rows = display->Rows();
    properties.rows[0].label = "r1new";
    properties.rows[1].label = "";
    display->ApplyProperties(properties, &context);
    EXPECT_EQ(document.said, (std::vector<std::string>{"1:taken", "1:own", "3:r1new", "6:r2"}));
    EXPECT_TRUE(display->Label().IsEmpty());
    EXPECT_EQ(display->Rows()[0].label, "r1new");
    EXPECT_TRUE(display->HasLabel(TextString("own")));

    // A copy offers its labels as new ones.
    document.said.clear();
    document.refused.insert("own");
    std::unique_ptr<Element> copy = display->Clone(&context);
    EXPECT_EQ(document.said, (std::vector<std::string>{"1:own"}));
    EXPECT_FALSE(static_cast<DisplayNode*>(copy.get())->HasLabel(TextString("own")));
}

}  // namespace
