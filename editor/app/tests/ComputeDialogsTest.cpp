// The computation commands that ask something, through the running program
// with the engine: each dialog's answer is what the engine is asked (the
// bounds and rule of an area, the variable solved for), and a refused
// answer is told and computes nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cstdlib>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "ComputeDialogs.h"
#include "DocumentWindowFixture.h"
#include "EngineDialogFixture.h"
#include "EngineManager.h"
#include "HostEngine.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "platform/afx/Afx.h"
#include "ViewCommands.h"
#include "ViewDialogs.h"
#include "settings/IniDbase.h"
#include "DialogIds.h"

namespace {


// What the author does in a dialog: a row of its list, a radio button,
// texts typed into fields (by control id), then OK.
struct Answer {
    int row = -1;
    unsigned radio = 0;
    std::vector<std::pair<unsigned, std::string>> fields;
};

class ComputeDialogs : public app_test::EngineDialogWindows {
protected:
    // A refused or impossible OK leaves the dialog open: it is cancelled.
    int Respond(QDialog& dialog) override
    {
        auto* compute = dynamic_cast<ComputeDialog*>(&dialog);
        if (!compute) return 2;
        templates_.push_back(compute->TemplateId());
        if (answers_.empty()) return 2;
        const Answer answer = answers_.front();
        answers_.pop_front();
        if (answer.row >= 0) compute->Control<QListWidget>(6064)->setCurrentRow(answer.row);
        if (answer.radio) compute->Control<QRadioButton>(answer.radio)->click();
        for (const auto& [id, text] : answer.fields) {
            QLineEdit* field = compute->Control<QLineEdit>(id);
            if (!field) {
                ADD_FAILURE() << "no field " << id << " in dialog " << compute->TemplateId();
                return 2;
            }
            field->setText(QString::fromStdString(text));
        }
        compute->setObjectName(QString("template%1-").arg(compute->TemplateId()));
        Picture(*compute, "answered");
        okEnabled_.push_back(compute->OkButton()->isEnabled());
        compute->OkButton()->click();
        if (compute->result() == QDialog::Accepted) return 1;
        compute->reject();
        return 2;
    }

    // With LW_DIALOG_PICTURES naming a folder, each dialog is kept there as
    // a picture (for review; the tests check the widgets themselves).
    static void Picture(QWidget& dialog, const std::string& what)
    {
        const char* folder = std::getenv("LW_DIALOG_PICTURES");
        if (!folder || !*folder) return;
        static int count = 0;
        dialog.adjustSize();
        const std::string name = std::string(folder) + "/" + std::to_string(++count) + "-" + dialog.objectName().toStdString() + what +
                                 ".png";
        dialog.grab().save(QString::fromStdString(name));
    }

    LumenwriteView* SelectAllWithMaple(const std::string& text)
    {
        const std::string path = WriteDocument("compute.tex", text);
        if (!Start({path}) || !app_->ActiveView() || !host_test::StartMaple(engine_) || !app_->MainFrame()->OnCommand(viewcmd::kSelectAll))
            return nullptr;
        return app_->ActiveView();
    }
    // Runs a command and the requests it queued (a computation asking for
    // more comes back queued).
    void Run(unsigned command)
    {
        ASSERT_TRUE(app_->MainFrame()->OnCommand(command));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    std::string Tex(LumenwriteView& view)
    {
        ByteBuffer text;
        view.GetDocument().File()->GetPartAsTeX(view.GetDocument().Identity(), text);
        return std::string(text.GetData() ? text.GetData() : "", text.GetLength());
    }
    static bool Shown(const std::vector<std::string>& shown, const std::string& part)
    {
        for (const std::string& text : shown)
            if (text.find(part) != std::string::npos) return true;
        return false;
    }
    std::string SettingText(int section, int key)
    {
        TextString text;
        app_->Settings()->GetString(section, key, text, 6);
        return text.c_str();
    }

    host_test::FolderSettings engine_;
    std::deque<Answer> answers_;
    std::vector<unsigned> templates_;
    std::vector<bool> okEnabled_;
};

// Each answer changes what the engine computes: the area's bounds, rule
// and number of subintervals (an expression asks its bounds, an integral
// brings its own).
TEST_F(ComputeDialogs, TheAnswerIsWhatTheEngineIsAsked)
{
    struct Case {
        const char* name;
        const char* document;
        unsigned command;
        unsigned dialog;  // the template that asked
        Answer answer;
        const char* expected;  // in the document after the computation
    };
    const Case cases[] = {
        {"area by midpoints",
         "$x^{2}$\n",
         viewcmd::kApproximateIntegral,
         6325,
         {2, 0, {{6038, "2"}, {6039, "0"}, {6040, "1"}}},
         "approximately $\\frac{5}{16}$"},
        {"area by left endpoints",
         "$x^{2}$\n",
         viewcmd::kApproximateIntegral,
         6325,
         {0, 0, {{6038, "2"}, {6039, "0"}, {6040, "1"}}},
         "approximately $\\frac{1}{8}$"},
        {"area over other bounds",
         "$x^{2}$\n",
         viewcmd::kApproximateIntegral,
         6325,
         {0, 0, {{6038, "2"}, {6039, "1"}, {6040, "3"}}},
         "approximately $5$"},
        {"an integral's own bounds, right endpoints",
         "$\\int_{0}^{1}x^{2}dx$\n",
         viewcmd::kApproximateIntegral,
         6325,
         {1, 0, {{6038, "2"}}},
         "by right sums the area is approximately $\\frac{5}{8}$"},
        {"an integral by four midpoints",
         "$\\int_{0}^{1}x^{2}dx$\n",
         viewcmd::kApproximateIntegral,
         6325,
         {2, 0, {{6038, "4"}}},
         "approximately $\\frac{21}{64}$"},
        // Fewer equations than unknowns: the unknowns are asked, and the
        // equations are solved for those alone.
        {"solve for y only", "$x+y=3$\n", viewcmd::kSolveExact, 6331, {-1, 0, {{6219, "y"}}}, "\\left\\{ y=-x+3\\right\\}"},
        {"solve for x only", "$x+y=3$\n", viewcmd::kSolveExact, 6331, {-1, 0, {{6219, "x"}}}, "\\left\\{ x=-y+3\\right\\}"},
        {"iterates of a square", "$t$\n", viewcmd::kIterates, 6337, {-1, 0, {{6219, "x^{2}"}, {6039, "3"}, {6040, "2"}}}, "256"},
        {"iterates from another start", "$t$\n", viewcmd::kIterates, 6337, {-1, 0, {{6219, "x^{2}"}, {6039, "2"}, {6040, "3"}}}, "81"},
        {"solve two of three unknowns",
         "$x+y+z=3,x-y=1$\n",
         viewcmd::kSolveExact,
         6331,
         {-1, 0, {{6219, "x,y"}}},
         "\\left\\{ x=-\\frac{1}{2}z+2,y=-\\frac{1}{2}z+1\\right\\}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumenwriteView* view = SelectAllWithMaple(c.document);
        ASSERT_NE(view, nullptr);
        templates_.clear();
        answers_.push_back(c.answer);
        Run(c.command);
        ASSERT_EQ(templates_.size(), 1u);
        EXPECT_EQ(templates_[0], c.dialog);
        const std::string tex = Tex(*view);
        EXPECT_NE(tex.find(c.expected), std::string::npos) << tex;
        // The answer is an edit like any other: the document is changed,
        // undo takes it away and redo brings it back.
        EXPECT_TRUE(view->GetDocument().IsModified());
        EXPECT_TRUE(view->CommandStateOf(viewcmd::kEditUndo).enabled);
        Run(viewcmd::kEditUndo);
        EXPECT_EQ(Tex(*view).find(c.expected), std::string::npos) << Tex(*view);
        Run(viewcmd::kEditRedo);
        EXPECT_NE(Tex(*view).find(c.expected), std::string::npos) << Tex(*view);
        host_test::StopMaple();
        app_.reset();
    }
}

// A computation's answer is a new edit whatever request carried it: what
// was undone before cannot be redone over it.
TEST_F(ComputeDialogs, AnAnswerEndsWhatCouldBeRedone)
{
    struct Case {
        const char* name;
        unsigned command;
        Answer answer;
        const char* expected;
    };
    const Case cases[] = {
        {"solved for an unknown asked", viewcmd::kSolveExact, {-1, 0, {{6219, "y"}}}, "\\left\\{ y=-x+3\\right\\}"},
        {"an area by midpoints", viewcmd::kApproximateIntegral, {2, 0, {{6038, "2"}, {6039, "0"}, {6040, "1"}}}, "approximately"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumenwriteView* view = SelectAllWithMaple("$x+y=3$\n");
        ASSERT_NE(view, nullptr);
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(view, "q");
        Run(viewcmd::kEditUndo);
        ASSERT_TRUE(view->CommandStateOf(viewcmd::kEditRedo).enabled);
        ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kSelectAll));
        answers_.push_back(c.answer);
        Run(c.command);
        EXPECT_NE(Tex(*view).find(c.expected), std::string::npos) << Tex(*view);
        EXPECT_FALSE(view->CommandStateOf(viewcmd::kEditRedo).enabled);
        host_test::StopMaple();
        app_.reset();
    }
}

// A matrix filled through its dialog is the engine's matrix of the kind,
// size and fill chosen, put at the caret; the size is remembered.
TEST_F(ComputeDialogs, AMatrixIsFilledAsTheDialogSays)
{
    struct Case {
        const char* name;
        Answer answer;  // the kind's row, rows 6038, columns 6039, fill 6219
        const char* size;  // the matrix's columns and rows
        const char* cells;  // its cells, row by row
    };
    const Case cases[] = {
        {"a zero matrix", {0, 0, {{6038, "2"}, {6039, "3"}}}, "\\MATRIX{3,2}{c}", "\\CELL{0}\\CELL{0}\\CELL{0}\\CELL{0}\\CELL{0}\\CELL{0}$"},
        {"an identity matrix",
         {1, 0, {{6038, "3"}, {6039, "3"}}},
         "\\MATRIX{3,3}{c}",
         "\\CELL{1}\\CELL{0}\\CELL{0}\\CELL{0}\\CELL{1}\\CELL{0}\\CELL{0}\\CELL{0}\\CELL{1}$"},
        {"a Jordan block", {3, 0, {{6038, "2"}, {6039, "2"}, {6219, "5"}}}, "\\MATRIX{2,2}{c}", "\\CELL{5}\\CELL{1}\\CELL{0}\\CELL{5}$"},
        {"a band matrix",
         {5, 0, {{6038, "3"}, {6039, "3"}, {6219, "1,2,3"}}},
         "\\MATRIX{3,3}{c}",
         "\\CELL{2}\\CELL{3}\\CELL{0}\\CELL{1}\\CELL{2}\\CELL{3}\\CELL{0}\\CELL{1}\\CELL{2}$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumenwriteView* view = SelectAllWithMaple("Text.\n");
        ASSERT_NE(view, nullptr);
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        templates_.clear();
        answers_.push_back(c.answer);
        Run(viewcmd::kMatrixFill);
        ASSERT_EQ(templates_.size(), 1u);
        EXPECT_EQ(templates_[0], dialogid::kMatrixFillDialog);
        const std::string tex = Tex(*view);
        EXPECT_NE(tex.find(std::string("Text.$") + c.size), std::string::npos) << tex;
        EXPECT_NE(tex.find(c.cells), std::string::npos) << tex;
        int rows = 0, columns = 0;
        ASSERT_TRUE(app_->Settings()->GetInt(1257, 1258, rows, 6));
        ASSERT_TRUE(app_->Settings()->GetInt(1257, 1259, columns, 6));
        EXPECT_EQ(std::to_string(rows), c.answer.fields[0].second);
        EXPECT_EQ(std::to_string(columns), c.answer.fields[1].second);
        host_test::StopMaple();
        app_.reset();
    }
}

// Random numbers of the distribution chosen, as many as asked, at the
// caret; a distribution of one parameter asks no second.
TEST_F(ComputeDialogs, RandomNumbersAreOfTheDistributionAndCountAsked)
{
    struct Case {
        const char* name;
        Answer answer;  // the distribution's row, count 6038, parameters 6039 and 6040
        int count;
        double low, high;  // where the numbers lie
    };
    const Case cases[] = {
        {"uniform between 2 and 3", {10, 0, {{6038, "5"}, {6039, "2"}, {6040, "3"}}}, 5, 2, 3},
        {"binomial of 4 trials", {1, 0, {{6038, "3"}, {6039, "4"}, {6040, "0.5"}}}, 3, 0, 4},
        {"Poisson, one parameter", {8, 0, {{6038, "4"}, {6039, "2"}}}, 4, 0, 1e9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumenwriteView* view = SelectAllWithMaple("Text.\n");
        ASSERT_NE(view, nullptr);
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        answers_.push_back(c.answer);
        Run(viewcmd::kRandomNumbers);
        const std::string tex = Tex(*view);
        const std::size_t open = tex.find("Text.$\\left[ "), close = tex.find("\\right]");
        ASSERT_NE(open, std::string::npos) << tex;
        ASSERT_NE(close, std::string::npos) << tex;
        // The digits come in groups of three with thin spaces between.
        std::string list = tex.substr(open + 13, close - open - 13);
        for (std::size_t thin; (thin = list.find("\\,")) != std::string::npos;) list.erase(thin, 2);
        std::vector<double> numbers;
        for (const char* p = list.c_str(); p < list.c_str() + list.size();) {
            char* end = nullptr;
            numbers.push_back(std::strtod(p, &end));
            if (end == p) break;
            p = end + 1;
        }
        EXPECT_EQ(static_cast<int>(numbers.size()), c.count) << tex;
        for (double v : numbers) EXPECT_TRUE(v >= c.low && v <= c.high) << tex;
        host_test::StopMaple();
        app_.reset();
    }
}

// A random matrix is made by the engine of the size, kind and range of
// entries asked, at the caret; the bounds 2.9 and 2 are whole numbers 2.
TEST_F(ComputeDialogs, ARandomMatrixIsOfTheSizeKindAndRangeAsked)
{
    struct Case {
        const char* name;
        Answer answer;  // rows 6038, columns 6039, lowest 6040, highest 6041, the kind's radio
        const char* size;  // its columns and rows
        const char* cells;  // its cells, row by row
    };
    const Case cases[] = {
        {"any entries",
         {-1, 6079, {{6038, "2"}, {6039, "3"}, {6040, "5"}, {6041, "5"}}},
         "\\MATRIX{3,2}{c}",
         "\\CELL{5}\\CELL{5}\\CELL{5}\\CELL{5}\\CELL{5}\\CELL{5}\\right) $"},
        {"antisymmetric",
         {-1, 6081, {{6038, "2"}, {6039, "2"}, {6040, "2.9"}, {6041, "2"}}},
         "\\MATRIX{2,2}{c}",
         "\\CELL{0}\\CELL{2}\\CELL{-2}\\CELL{0}\\right) $"},
        {"upper triangular",
         {-1, 6082, {{6038, "2"}, {6039, "2"}, {6040, "7"}, {6041, "7"}}},
         "\\MATRIX{2,2}{c}",
         "\\CELL{7}\\CELL{7}\\CELL{0}\\CELL{7}\\right) $"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumenwriteView* view = SelectAllWithMaple("Text.\n");
        ASSERT_NE(view, nullptr);
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        templates_.clear();
        answers_.push_back(c.answer);
        Run(viewcmd::kRandomMatrix);
        ASSERT_EQ(templates_.size(), 1u);
        EXPECT_EQ(templates_[0], dialogid::kRandomMatrixDialog);
        const std::string tex = Tex(*view);
        EXPECT_NE(tex.find(std::string("Text.$\\left( ") + c.size), std::string::npos) << tex;
        EXPECT_NE(tex.find(c.cells), std::string::npos) << tex;
        int rows = 0;
        ASSERT_TRUE(app_->Settings()->GetInt(1145, 1146, rows, 6));
        EXPECT_EQ(std::to_string(rows), c.answer.fields[0].second);
        host_test::StopMaple();
        app_.reset();
    }
}

// The computation tool bar of the main frame: its buttons run the
// commands on the selection, asking first where the command asks.
TEST_F(ComputeDialogs, TheToolBarsButtonsRunTheirCommands)
{
    struct Case {
        const char* name;
        int button;  // the place in the bar, separators counted
        const char* document;
        std::vector<Answer> answers;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"evaluate", 0, "$2+3\\cdot 4$\n", {}, "=14"},
        {"evaluate numerically", 1, "$\\frac{1}{4}$\n", {}, "0.25"},
        {"solve, asking the unknown", 2, "$x+y=3$\n", {{-1, 0, {{6219, "y"}}}}, "\\left\\{ y=-x+3\\right\\}"},
        {"expand", 5, "$(x+1)^{2}$\n", {}, "x^{2}+2x+1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumenwriteView* view = SelectAllWithMaple(c.document);
        ASSERT_NE(view, nullptr);
        // The bar's buttons follow their rules after input, as a selection
        // made with the keyboard is.
        QTest::keyClick(view, Qt::Key_Shift);
        QCoreApplication::processEvents();
        auto* bar = dynamic_cast<afx::CToolBar*>(app_->MainFrame()->FindBar(viewcmd::kComputeBar));
        ASSERT_NE(bar, nullptr);
        QAction* action = bar->ButtonAction(c.button);
        ASSERT_NE(action, nullptr);
        for (const Answer& a : c.answers) answers_.push_back(a);
        action->trigger();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        const std::string tex = Tex(*view);
        EXPECT_NE(tex.find(c.expected), std::string::npos) << tex;
        EXPECT_TRUE(answers_.empty());
        answers_.clear();
        host_test::StopMaple();
        app_.reset();
    }
}

// The area's answers are remembered and offered the next time; in the
// integral form no bounds are asked and the stored ones stay.
TEST_F(ComputeDialogs, TheAreaRemembersItsAnswers)
{
    LumenwriteView* view = SelectAllWithMaple("$x^{2}$\n");
    ASSERT_NE(view, nullptr);
    answers_.push_back({3, 0, {{6038, "7"}, {6039, "-1"}, {6040, "2e-1"}}});
    Run(viewcmd::kApproximateIntegral);
    // Simpson's rule takes pairs of subintervals: 7 becomes 8.
    int number = 0, method = -1;
    ASSERT_TRUE(app_->Settings()->GetInt(1151, 1152, number, 6));
    ASSERT_TRUE(app_->Settings()->GetInt(1151, 1153, method, 6));
    EXPECT_EQ(number, 8);
    EXPECT_EQ(method, 3);
    EXPECT_EQ(SettingText(1151, 1154), "-1");
    EXPECT_EQ(SettingText(1151, 1155), "2e-1");
    // Offered again as they were left.
    AreaIntegralDialog again(view, false, number, method, SettingText(1151, 1154), SettingText(1151, 1155));
    EXPECT_EQ(again.Control<QListWidget>(6064)->currentRow(), 3);
    EXPECT_EQ(again.Control<QLineEdit>(6039)->text(), "-1");
    AreaIntegralDialog integral(view, true, number, method, "", "");
    EXPECT_FALSE(integral.Control<QLineEdit>(6039)->isEnabled());
}

// Bad input is told in the dialog's own words and nothing is computed: a
// bound that is not a number, bounds in the wrong order, an empty bound
// (OK stays off), a variable that is not a name, a probability outside
// (0, 1), a bound with a plus sign in its exponent.
TEST_F(ComputeDialogs, BadAnswersAreToldAndComputeNothing)
{
    struct Case {
        const char* name;
        const char* document;
        unsigned command;
        Answer answer;
        const char* message;  // part of the message shown; null: OK stays off
    };
    const Case cases[] = {
        {"a bound that is not a number",
         "$x^{2}$\n",
         viewcmd::kApproximateIntegral,
         {0, 0, {{6039, "a"}, {6040, "1"}}},
         "each bound must be a number"},
        {"a bound with a plus sign",
         "$x^{2}$\n",
         viewcmd::kApproximateIntegral,
         {0, 0, {{6039, "+1"}, {6040, "2"}}},
         "each bound must be a number"},
        {"reversed bounds",
         "$x^{2}$\n",
         viewcmd::kApproximateIntegral,
         {0, 0, {{6039, "2"}, {6040, "1"}}},
         "the lower bound is above the upper bound"},
        {"too many subintervals",
         "$x^{2}$\n",
         viewcmd::kApproximateIntegral,
         {0, 0, {{6038, "1001"}, {6039, "0"}, {6040, "1"}}},
         "from 1 to 1000 for the number of subintervals"},
        {"an empty bound", "$x^{2}$\n", viewcmd::kApproximateIntegral, {0, 0, {{6039, ""}, {6040, "1"}}}, nullptr},
        {"a variable that is not a name",
         "$x^{2}+y^{2}=1$\n",
         viewcmd::kImplicitDifferentiation,
         {-1, 0, {{6219, "2x"}}},
         "cannot be used for this computation"},
        {"an unknown the equation lacks", "$x+y=3$\n", viewcmd::kSolveExact, {-1, 0, {{6219, "w"}}}, "do not contain"},
        {"unknowns of which one is lacking", "$x+y=3$\n", viewcmd::kSolveExact, {-1, 0, {{6219, "x,w"}}}, "do not contain all of x,w:"},
        {"an unknown that is not a name", "$x+y=3$\n", viewcmd::kSolveExact, {-1, 0, {{6219, "x+1"}}}, "Only a name"},
        {"iterates from a word",
         "$x$\n",
         viewcmd::kIterates,
         {-1, 0, {{6219, "x^{2}"}, {6040, "two"}}},
         "the starting value must be a number"},
        {"iterates of nothing", "$x$\n", viewcmd::kIterates, {-1, 0, {{6040, "1"}}}, nullptr},
        {"too many iterates", "$x$\n", viewcmd::kIterates, {-1, 0, {{6219, "x"}, {6039, "1001"}, {6040, "1"}}}, "the number of iterates"},
        {"a matrix of no rows", "$x$\n", viewcmd::kMatrixFill, {0, 0, {{6038, "0"}, {6039, "2"}}}, "the number of rows"},
        {"columns in words", "$x$\n", viewcmd::kMatrixFill, {1, 0, {{6038, "2"}, {6039, "two"}}}, "the number of columns"},
        {"a Jordan block without its value", "$x$\n", viewcmd::kMatrixFill, {3, 0, {{6038, "2"}, {6039, "2"}}}, nullptr},
        {"probability 1", "$x$\n", viewcmd::kProbability, {-1, 0, {{6038, "1"}}}, "between 0 and 1"},
        {"probability 0", "$x$\n", viewcmd::kProbability, {-1, 0, {{6038, "0"}}}, "between 0 and 1"},
        {"probability in words", "$x$\n", viewcmd::kProbability, {-1, 0, {{6038, "half"}}}, "must be a number"},
        {"a bound 1e+3", "$x$\n", viewcmd::kCountBound, {-1, 6080, {{6039, "1e+3"}}}, "the count"},
        {"a lone point as bound", "$x$\n", viewcmd::kCountBound, {-1, 6080, {{6039, "."}}}, "the count"},
        // The entries' bounds compared as whole numbers: 3 and 2.9 are 3 and 2.
        {"a random matrix's reversed range",
         "$x$\n",
         viewcmd::kRandomMatrix,
         {-1, 0, {{6038, "2"}, {6039, "2"}, {6040, "3"}, {6041, "2.9"}}},
         "the highest entry is below the lowest"},
        {"binomial trials of 10.5", "$x$\n", viewcmd::kRandomNumbers, {1, 0, {{6039, "10.5"}, {6040, "0.5"}}}, "the number of trials"},
        {"a binomial probability of 1.5", "$x$\n", viewcmd::kRandomNumbers, {1, 0, {{6039, "10"}, {6040, "1.5"}}}, "between 0 and 1"},
        {"t of 2.5 degrees of freedom", "$x$\n", viewcmd::kRandomNumbers, {9, 0, {{6039, "2.5"}}}, "a whole number above 0"},
        {"a reversed uniform range", "$x$\n", viewcmd::kRandomNumbers, {10, 0, {{6039, "3"}, {6040, "2"}}}, "above the lowest"},
        {"1001 random numbers",
         "$x$\n",
         viewcmd::kRandomNumbers,
         {7, 0, {{6038, "1001"}, {6039, "0"}, {6040, "1"}}},
         "the number of random numbers"},
        {"a mean in words", "$x$\n", viewcmd::kRandomNumbers, {7, 0, {{6039, "zero"}, {6040, "1"}}}, "each parameter must be a number"},
        {"a random matrix of too many columns",
         "$x$\n",
         viewcmd::kRandomMatrix,
         {-1, 0, {{6038, "2"}, {6039, "1001"}}},
         "the number of rows and columns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumenwriteView* view = SelectAllWithMaple(c.document);
        ASSERT_NE(view, nullptr);
        const std::string before = Tex(*view);
        shown_.clear();
        okEnabled_.clear();
        answers_.push_back(c.answer);
        Run(c.command);
        EXPECT_EQ(Tex(*view), before);
        ASSERT_EQ(okEnabled_.size(), 1u);
        if (c.message) {
            EXPECT_TRUE(Shown(shown_, c.message)) << (shown_.empty() ? "nothing shown" : shown_.front());
        } else {
            EXPECT_FALSE(okEnabled_[0]);
        }
        host_test::StopMaple();
        app_.reset();
    }
}

// New plots are drawn in the variables the Plot Variables dialog was given;
// the next opening offers them again. A list that is not of names is told
// with its message and changes nothing (the dialog stays to be mended,
// and the next plot keeps the variables it had); a variable the
// expression does not hold is told by the engine and no plot is put in.
TEST_F(ComputeDialogs, PlotsAreDrawnInTheVariablesAsked)
{
    LumenwriteView* view = SelectAllWithMaple("$\\sin t$\n");
    ASSERT_NE(view, nullptr);
    auto frames = [&] {
        const std::string tex = Tex(*view);
        std::size_t count = 0;
        for (std::size_t at = tex.find("\\FRAME{"); at != std::string::npos; at = tex.find("\\FRAME{", at + 1)) ++count;
        return count;
    };
    answers_.push_back({-1, 0, {{6219, "t"}}});
    Run(viewcmd::kPlotVariables);
    ASSERT_EQ(templates_.size(), 1u);
    EXPECT_EQ(templates_[0], 6328u);
    EXPECT_EQ(EngineManager::Instance().PlotVariables(), "[t]");
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kSelectAll));
    Run(viewcmd::kPlot2D);
    ASSERT_EQ(frames(), 1u) << Tex(*view);
    EXPECT_NE(Tex(*view).find("var1name \\TEXUX{t}"), std::string::npos) << Tex(*view);

    struct Case {
        const char* name;
        const char* typed;
        const char* message;  // part of the message shown; null: OK stays off
    };
    const Case bad[] = {
        {"a number before the name", "2x", "Only a name"},
        {"a sum", "x+1", "Only a name"},
        {"two names without a comma", "x y", "Only a name"},
        {"nothing", "", nullptr},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        okEnabled_.clear();
        answers_.push_back({-1, 0, {{6219, c.typed}}});
        Run(viewcmd::kPlotVariables);
        ASSERT_EQ(okEnabled_.size(), 1u);
        if (c.message) EXPECT_TRUE(Shown(shown_, c.message)) << ::testing::PrintToString(shown_);
        else EXPECT_FALSE(okEnabled_[0]);
        EXPECT_EQ(EngineManager::Instance().PlotVariables(), "[t]");
    }
    // The expression does not hold the variable asked for.
    answers_.push_back({-1, 0, {{6219, "q"}}});
    Run(viewcmd::kPlotVariables);
    EXPECT_EQ(EngineManager::Instance().PlotVariables(), "[q]");
    shown_.clear();
    const std::string before = Tex(*view);
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kSelectAll));
    Run(viewcmd::kPlot2D);
    EXPECT_EQ(Tex(*view), before);
    EXPECT_TRUE(Shown(shown_, "could not make this plot")) << ::testing::PrintToString(shown_);
    // The engine's reason stays on the status line.
    TextString status;
    app_->AppOptionSlots().Message(status);
    EXPECT_NE(status.str().find("reports an error"), std::string::npos) << status.c_str();
    EngineManager::Instance().SetPlotVariables("[x,y,z]");
}

// The answers the engine is not asked to check are kept: a probability
// inside (0, 1) and a bound with a negative exponent; Cancel keeps the
// stored ones.
TEST_F(ComputeDialogs, AcceptedValuesAreKeptAndCancelKeepsTheOld)
{
    ASSERT_NE(SelectAllWithMaple("$x$\n"), nullptr);
    answers_.push_back({-1, 0, {{6038, "0.5"}}});
    Run(viewcmd::kProbability);
    EXPECT_EQ(SettingText(1138, 1139), "0.5");
    answers_.push_back({-1, 6080, {{6038, "12"}, {6039, "1e-3"}}});
    Run(viewcmd::kCountBound);
    EXPECT_EQ(SettingText(1135, 1137), "1e-3");
    int count = 0;
    ASSERT_TRUE(app_->Settings()->GetInt(1135, 1136, count, 6));
    EXPECT_EQ(count, 12);
    Run(viewcmd::kProbability);  // cancelled: no answer
    EXPECT_EQ(SettingText(1138, 1139), "0.5");
    // The stored bound opens the dialog on it; "M" on no bound.
    CountBoundDialog bounded(app_->ActiveView(), 12, "1e-3");
    EXPECT_TRUE(bounded.Control<QRadioButton>(6080)->isChecked());
    EXPECT_EQ(bounded.Control<QLineEdit>(6039)->text(), "1e-3");
    CountBoundDialog unbounded(app_->ActiveView(), 12, "M");
    EXPECT_TRUE(unbounded.Control<QRadioButton>(6079)->isChecked());
    EXPECT_FALSE(unbounded.Control<QLineEdit>(6039)->isEnabled());
}

// The argument dialog shows the heading and prompts of its mode: three
// texts for extrema, two for every other mode; OK waits for mathematics.
TEST_F(ComputeDialogs, TheArgumentDialogShowsItsModesTexts)
{
    ASSERT_TRUE(Start({WriteDocument("empty.tex", "Text.\n")}));
    struct Case {
        int mode;
        const char* heading;
        const char* first;  // the upper prompt
        const char* second;  // the prompt above the field
    };
    const Case cases[] = {
        {0, "Implicit Differentiation", "", "Differentiate with respect to the variable:"},
        {3, "Solve", "", "Solve for the variables:"},
        {7, "Extrema", "The constraints are taken from the selection.", "The variables:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ComputeArgumentDialog dialog(app_->ActiveView(), c.mode, nullptr, {});
        dialog.setObjectName(QString("argument-mode%1").arg(c.mode));
        EXPECT_EQ(dialog.Control<QLabel>(6210)->text().toStdString(), c.heading);
        EXPECT_EQ(dialog.Control<QLabel>(6011)->text().toStdString(), c.first);
        EXPECT_EQ(dialog.Control<QLabel>(6012)->text().toStdString(), c.second);
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        dialog.Control<QLineEdit>(ComputeArgumentDialog::kField)->setText("x");
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        Picture(dialog, "");
    }
    // The other dialogs, for their pictures.
    DimensionDialog dimension(app_->ActiveView(), 3, 10);
    dimension.setObjectName("dimension");
    Picture(dimension, "");
    SubstitutionChoiceDialog choice(app_->ActiveView());
    choice.setObjectName("substitution");
    Picture(choice, "");
    AreaIntegralDialog integral(app_->ActiveView(), true, 10, 0, "", "");
    integral.setObjectName("integral");
    Picture(integral, "");
    AreaIntegralDialog area(app_->ActiveView(), false, 10, 0, "0", "1");
    area.setObjectName("area");
    Picture(area, "");
    EXPECT_LT(integral.sizeHint().height(), area.sizeHint().height());
}

// A function of the document bound to one of the engine: the engine
// computes it under its own name; a head that does not fit the engine's
// name is told and binds nothing.
TEST_F(ComputeDialogs, AFunctionBoundToTheEnginesIsComputedByIt)
{
    struct Case {
        const char* name;
        const char* document;
        Answer answer;
        const char* told;  // a part of the message; null: bound
        const char* expected;  // in the document after evaluating
    };
    const Case cases[] = {
        {"f as the cosine", "$f(0)$\n", {-1, 0, {{6219, "f(x)"}, {6039, "cos(x)"}}}, nullptr, "$f(0)=\\cos 0$"},
        {"a Greek letter as the cosine", "$\\alpha (0)$\n", {-1, 0, {{6219, "\\alpha (x)"}, {6039, "cos(x)"}}}, nullptr, "=\\cos 0$"},
        {"other arguments", "$f(0)$\n", {-1, 0, {{6219, "f(x)"}, {6039, "cos(y)"}}}, "same arguments", "$f(0)=0$"},
        {"two letters for a name", "$f(0)$\n", {-1, 0, {{6219, "ab(x)"}, {6039, "cos(x)"}}}, "cannot name a function", "$f(0)=0$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        LumenwriteView* view = SelectAllWithMaple(c.document);
        ASSERT_NE(view, nullptr);
        templates_.clear();
        answers_.push_back(c.answer);
        Run(viewcmd::kEngineName);
        ASSERT_EQ(templates_.size(), 1u);
        EXPECT_EQ(templates_[0], 6335u);
        if (c.told) { EXPECT_TRUE(Shown(shown_, c.told)) << ::testing::PrintToString(shown_); }
        ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kSelectAll));
        Run(viewcmd::kEvaluate);
        const std::string tex = Tex(*view);
        EXPECT_NE(tex.find(c.expected), std::string::npos) << tex;
        host_test::StopMaple();
        app_.reset();
    }
}

// The head of a document's function against the engine's name for it.
TEST(EngineFunctionHeads, TheHeadMustFitTheEnginesName)
{
    struct Case {
        const char* head;
        const char* engine;
        int alert;
    };
    const Case cases[] = {
        {"f(x)", "g(x)", 0},
        {"f(x)", "g(y)", 5300},
        {"f(x)", "g", 5300},
        {"f", "g", 0},
        {"ab", "g", 5318},
        {"\\alpha", "g", 0},
        {"\\alpha (t)", "g(t)", 0},
        {"\\func{Si2}(x)", "Si(x)", 0},
        {"\\func{2a}(x)", "g(x)", 5318},
        {"f\\left(x\\right)", "g(x)", 0},
        {"f(x", "g(x)", 5317},
        {"f(x)", "g(x", 5317},
        {"$f(x,y)$", "g(x,y)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.head) + " / " + c.engine);
        EXPECT_EQ(CheckDefinitionHead(c.head, c.engine), c.alert);
    }
}

}  // namespace
