// The equations' numbers through undo and redo: a step that takes a
// numbered equation away or brings one back numbers the equations after it
// again; a step of plain text leaves every number as it was and does not
// walk the document to count them again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditingFixture.h"
#include "GridTestSupport.h"
#include "RequestCodes.h"
#include "TextNodeMakers.h"
#include "grid/GridKinds.h"
#include "math/MathNodeMakers.h"

using namespace editing_test;

namespace {

// A single numbered equation.
const std::string kEquation = "\\EQN{0}{1}{}{}{\\RD{\\CELL{a}}{1}{}{}{}}";

class EquationUndo : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterTextNodeMakers();
        RegisterMathNodeMakers();
    }
    // A view of the paragraphs whose equations are counted from the
    // paragraphs' texts, laid out.
    static std::unique_ptr<View> Open(const std::vector<std::string>& paragraphs)
    {
        auto view = std::make_unique<View>(paragraphs, false);
        view->file.recordTexts = true;
        view->controller->Attach(&view->facade, ViewExtent{200, 0, 400});
        return view;
    }
    // The numbers the paragraphs' displays show, one field per paragraph
    // ("|(1)||(2)": the second and fourth paragraphs hold a display).
    static std::string Numbers(const View& view)
    {
        std::string out;
        for (int i = 0; i < view.file.PartCount(); ++i) {
            if (i) out += "|";
            std::vector<DisplayNode*> displays;
            if (Element* root = view.file.PartAt(i)->Context()->Root()) CollectDisplays(*root, displays);
            for (DisplayNode* display : displays) {
                const std::u16string number = display->RowNumberText(0);
                out += std::string(number.begin(), number.end());
            }
        }
        return out;
    }
    // The caret at the start of paragraph `index` (from 0).
    static void CaretAtStartOf(View& view, int index)
    {
        EngineRequest go(req::ReqGoToPart, nullptr);
        go.SetInteger(0, 0);
        go.SetWord(1, static_cast<std::uint32_t>(index + 1));
        ASSERT_TRUE(view.Run(go));
    }
    // The caret at the end of paragraph `index` (of one line).
    static void CaretAtEndOf(View& view, int index)
    {
        CaretAtStartOf(view, index);
        ASSERT_TRUE(view.Run(req::ReqEndOfLine));
    }

    grid_test::GridNamesScope names;
};

TEST_F(EquationUndo, AStepThatTakesAnEquationAwayOrBringsItBackNumbersTheOnesAfterIt)
{
    auto view = Open({"Intro", kEquation, "Between", kEquation});
    ASSERT_EQ(Numbers(*view), "|(1)||(2)");
    ASSERT_TRUE(GetEditClipboard().SetText(kEquation.data(), static_cast<std::uint32_t>(kEquation.size()), false));
    struct Step {
        const char* name;
        std::int32_t code;
        std::int32_t value;
        const char* numbers;
    };
    // An equation pasted at the end of "Between", the paste undone and
    // redone, and undone again.
    const Step steps[] = {
        {"the paste", req::ReqPaste, -1, "|(1)|(2)|(3)"},
        {"its undo", req::ReqUndo, -1, "|(1)||(2)"},
        {"its redo", req::ReqUndo, EditController::kRedo, "|(1)|(2)|(3)"},
        {"the redo undone", req::ReqUndo, -1, "|(1)||(2)"},
    };
    CaretAtEndOf(*view, 2);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.value < 0 ? view->Run(step.code) : view->RunInt(step.code, step.value));
        EXPECT_EQ(Numbers(*view), step.numbers);
    }
}

TEST_F(EquationUndo, AnEquationTypedOverComesBackWithItsNumberOnUndo)
{
    auto view = Open({"Intro", kEquation, "Between " + kEquation + " after", kEquation});
    ASSERT_EQ(Numbers(*view), "|(1)|(2)|(3)");
    // "Between " and the equation selected and typed over.
    CaretAtStartOf(*view, 2);
    for (int i = 0; i < 9; ++i) view->RunInt(req::ReqExtend, req::caret::kRight);
    ASSERT_TRUE(view->Type(u"y"));
    ASSERT_EQ(view->file.Text(2), "y after");
    EXPECT_EQ(Numbers(*view), "|(1)||(2)");
    ASSERT_TRUE(view->Run(req::ReqUndo));
    EXPECT_EQ(Numbers(*view), "|(1)|(2)|(3)");
}

TEST_F(EquationUndo, UndoingPlainTextKeepsTheNumbersWithoutCountingAgain)
{
    std::vector<std::string> paragraphs;
    for (int i = 0; i < 12; ++i) paragraphs.push_back(i % 4 == 1 ? kEquation : "Paragraph " + std::to_string(i));
    auto view = Open(paragraphs);
    const std::string numbered = Numbers(*view);
    ASSERT_EQ(numbered, "|(1)||||(2)||||(3)||");
    // Typing in the paragraph between the first two equations, then undone.
    CaretAtEndOf(*view, 2);
    ASSERT_TRUE(view->Type(u"x"));
    ASSERT_EQ(view->file.Text(2), "Paragraph 2x");
    const int reads = view->file.recordTextReads;
    ASSERT_TRUE(view->Run(req::ReqUndo));
    EXPECT_EQ(view->file.Text(2), "Paragraph 2");
    EXPECT_EQ(Numbers(*view), numbered);
    // Only the paragraph the undo put back was read, not the document.
    EXPECT_LE(view->file.recordTextReads - reads, 1);
    // And redone.
    ASSERT_TRUE(view->RunInt(req::ReqUndo, EditController::kRedo));
    EXPECT_EQ(view->file.Text(2), "Paragraph 2x");
    EXPECT_EQ(Numbers(*view), numbered);
    EXPECT_LE(view->file.recordTextReads - reads, 2);
}

}  // namespace
