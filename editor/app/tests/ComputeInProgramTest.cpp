// Computation as a user meets it in the running program: LaTeX documents
// opened in their windows, a formula selected and a Compute command run on
// it, through the Maple and the MuPAD engine over the engine host. Each
// answer that joins the document is compared with the engine's own answer
// to the same mathematics written by hand in the engine's language (giac
// behind the host, asked directly). Also: a long computation keeps the
// program painting and answering and can be stopped, from the window and
// through automation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <string>
#include <vector>

#include "ComputeOperations.h"
#include "Automation.h"
#include "DocumentWindowFixture.h"
#include "EngineManager.h"
#include "HostEngine.h"
#include "MainFrame.h"
#include "MathTranslator.h"
#include "ViewCommands.h"
#include "expr/EngineExpr.h"
#include "expr/EngineNodes.h"
#include "platform/automation/Dispatch.h"

namespace {

using lwp::automation::Variant;

std::string ComputeInProgramTex(LumenwriteView& view)
{
    ByteBuffer text;
    view.GetDocument().File()->GetPartAsTeX(view.GetDocument().Identity(), text);
    return std::string(text.GetData() ? text.GetData() : "", text.GetLength());
}

// The Maple text of each top-level item between commas, sorted.
std::vector<std::string> Members(const EngineExprList& list)
{
    MathTranslator translator;
    std::vector<std::string> members(1);
    for (const auto& item : list.Items()) {
        if (item->Kind() == engine_expr::kChar && static_cast<const EngineCharNode&>(*item).Code() == u',') {
            members.emplace_back();
            continue;
        }
        members.back() += WriteExpr(*item, translator, engine_expr::kDialectMaple) + " ";
    }
    std::sort(members.begin(), members.end());
    return members;
}

struct Case;

class ComputeInProgram : public app_test::DocumentWindows, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override
    {
        host_test::StopEngine(1);
        host_test::StopEngine(4);
        app_test::DocumentWindows::TearDown();
    }
    int Kind() const { return GetParam(); }
    // Each case of the table computed in its document, compared with the
    // engine's own answer.
    void ExpectTheEnginesAnswers(const std::vector<Case>& table);
    bool Run(unsigned command) { return app_->MainFrame()->OnCommand(command); }

    // The program started with no document and the engine of the test.
    bool StartWithEngine() { return Start({}) && host_test::StartEngine(engineSettings_, Kind()); }

    // A document of these formulas, one a paragraph, open in its window.
    LumenwriteView* Open(const std::vector<std::string>& formulas)
    {
        std::string body;
        for (const std::string& f : formulas) body += "$" + f + "$\n\n";
        const std::string path = WriteDocument("case" + std::to_string(++documents_) + ".tex", body);
        LumenwriteDoc* doc = app_->OpenDocumentFile(path);
        if (!doc) return nullptr;
        LumenwriteView* view = doc->FirstEditView();
        if (view && view->Frame()) view->Frame()->show();
        QApplication::processEvents();
        return view;
    }
    void Close(LumenwriteView* view)
    {
        if (view) view->GetDocument().OnCloseDocument();
    }
    // Selects the first or the last paragraph's formula with the keyboard.
    static void SelectParagraph(LumenwriteView& view, bool last)
    {
        QTest::keyClick(&view, last ? Qt::Key_End : Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(&view, last ? Qt::Key_Home : Qt::Key_End, Qt::ShiftModifier);
    }
    // Runs a computation command on the view's selection; the text the
    // answer added to the document (empty when nothing was added).
    std::string Compute(LumenwriteView& view, std::int32_t command)
    {
        const std::string before = Tex(view);
        EngineRequest request(128, view.GetDocument().CommandTarget());
        request.SetInteger(4, command);
        view.ExecuteRequest(request);
        QApplication::processEvents();
        const std::string after = Tex(view);
        lastDocument_ = after;
        if (after == before) return std::string();
        // The computed formula's paragraph is the document's last: an
        // answer in a sentence is its last formula; else the answer follows
        // the formula's last "=" outside braces.
        const std::size_t paragraph = after.rfind("\\PARA{");
        std::vector<std::string> formulas;
        for (std::size_t at = after.find('$', paragraph); at != std::string::npos;) {
            const std::size_t close = after.find('$', at + 1);
            if (close == std::string::npos) break;
            formulas.push_back(after.substr(at + 1, close - at - 1));
            at = after.find('$', close + 1);
        }
        if (formulas.empty()) return std::string();
        if (formulas.size() > 1) return formulas.back();
        const std::string& formula = formulas.front();
        int depth = 0;
        std::size_t equals = std::string::npos;
        for (std::size_t i = 0; i < formula.size(); ++i) {
            if (formula[i] == '\\' && i + 1 < formula.size()) {
                ++i;
                continue;
            }
            if (formula[i] == '{') ++depth;
            else if (formula[i] == '}') --depth;
            else if (formula[i] == '=' && depth == 0) equals = i;
        }
        return equals == std::string::npos ? std::string() : formula.substr(equals + 1);
    }
    static std::string Tex(LumenwriteView& view)
    {
        ByteBuffer text;
        view.GetDocument().File()->GetPartAsTeX(view.GetDocument().Identity(), text);
        return std::string(text.GetData() ? text.GetData() : "", text.GetLength());
    }
    // The engine's own answer to a command in its language, as document
    // mathematics.
    std::string Reference(const std::string& command, std::string& raw)
    {
        ByteBuffer buffer(command.c_str());
        raw.clear();
        if (!EngineManager::Instance().Evaluate(buffer, true)) return "<the engine refused " + command + ">";
        raw.assign(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength());
        MathTranslator translator;
        const auto tree = ReadEngineReply(raw, translator, nullptr, Kind() == 4 ? 4 : 1);
        return tree ? WriteExpr(*tree, translator, engine_expr::kDialectTeX) : "<unreadable " + raw + ">";
    }
    // The same mathematics: equal trees, the same members in any order, or
    // (single expressions) a difference the engine simplifies to 0.
    ::testing::AssertionResult Same(const std::string& actual, const std::string& expected)
    {
        auto a = ReadDocumentMath(actual);
        auto e = ReadDocumentMath(expected);
        if (!a) return ::testing::AssertionFailure() << "the answer \"" << actual << "\" is no mathematics";
        // The program shows a solved equation's right side ("y(x) = ..."
        // answered as "...").
        const std::size_t equals = expected.find('=');
        if (equals != std::string::npos && actual.find('=') == std::string::npos && expected.find('=', equals + 1) == std::string::npos &&
            expected.find("\\left\\{") == std::string::npos)
            return Same(actual, expected.substr(equals + 1));
        if (!e) return ::testing::AssertionFailure() << "the reference \"" << expected << "\" is no mathematics";
        if ((a->IsEqual(*e) && e->IsEqual(*a)) || Members(*a) == Members(*e)) return ::testing::AssertionSuccess();
        if (Members(*a).size() == 1 && Members(*e).size() == 1) {
            MathTranslator translator;
            const int dialect = Kind() == 4 ? engine_expr::kDialectMupad : engine_expr::kDialectMaple;
            std::string raw;
            Reference("simplify((" + WriteExpr(*a, translator, dialect) + ")-(" + WriteExpr(*e, translator, dialect) + "))", raw);
            if (raw == "0") return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "\"" << actual << "\" is not \"" << expected << "\"";
    }

    host_test::FolderSettings engineSettings_;
    int documents_ = 0;
    std::string lastDocument_;  // the document after the last computation
};

struct Case {
    const char* name;
    std::vector<std::string> formulas;  // the document; the last one is computed
    std::int32_t command;  // on the last formula (the first ones are defined before)
    const char* maple;  // the engine's own command for the same mathematics
    const char* mupad = nullptr;  // MuPAD's, where its words differ
};

using namespace compute;
// The engine templates' own expand, which no menu command sends.
constexpr std::int32_t kExpandByTemplate = 20007;

const char* const kPm = "\\begin{pmatrix}1&2\\\\3&4\\end{pmatrix}";

const std::vector<Case>& Table()
{
    static const std::vector<Case> cases = {
        // Arithmetic, exact and numeric.
        {"sum and product", {"2+3\\cdot 4"}, kEvaluate, "2+3*4"},
        {"fractions", {"\\frac{1}{2}+\\frac{1}{3}"}, kEvaluate, "1/2+1/3"},
        {"a big power", {"2^{100}"}, kEvaluate, "2^100"},
        {"a square root", {"\\sqrt{8}"}, kEvaluate, "sqrt(8)"},
        {"a cube root", {"\\sqrt[3]{27}"}, kEvaluate, "27^(1/3)"},
        {"a factorial", {"20!"}, kEvaluate, "20!"},
        {"a binomial", {"\\binom{10}{3}"}, kEvaluate, "binomial(10,3)"},
        {"pi numerically", {"\\pi"}, kEvaluateNumeric, "evalf(Pi)", "float(PI)"},
        {"a root numerically", {"\\sqrt{2}"}, kEvaluateNumeric, "evalf(sqrt(2))", "float(sqrt(2))"},
        {"e numerically", {"e"}, kEvaluateNumeric, "evalf(exp(1))", "float(exp(1))"},
        {"a sine", {"\\sin \\frac{\\pi}{6}"}, kEvaluate, "sin(Pi/6)", "sin(PI/6)"},
        {"a logarithm", {"\\ln e^{2}"}, kEvaluate, "ln(exp(2))"},
        {"a logarithm to base 2", {"\\log_{2}8"}, kEvaluate, "log[2](8)", "log(2,8)"},
        {"an absolute value", {"\\left| -7\\right|"}, kEvaluate, "abs(-7)"},
        // Simplify, expand, factor.
        {"simplify a fraction", {"\\frac{x^{2}-1}{x-1}"}, kSimplify, "simplify((x^2-1)/(x-1))"},
        {"simplify trigonometry", {"\\sin^{2}x+\\cos^{2}x"}, kSimplify, "simplify(sin(x)^2+cos(x)^2)"},
        {"expand a power", {"(x+1)^{5}"}, kExpandByTemplate, "expand((x+1)^5)"},
        {"expand a product", {"(a+b)(a-b)"}, kExpandByTemplate, "expand((a+b)*(a-b))"},
        {"factor a difference of squares", {"x^{2}-1"}, kFactor, "factor(x^2-1)"},
        {"factor a cubic", {"x^{3}-8"}, kFactor, "factor(x^3-8)"},
        {"factor an integer", {"360"}, kFactor, "ifactor(360)"},
        {"factor a product of primes", {"1001"}, kFactor, "ifactor(1001)"},
        // Solve: one unknown of each naming kind, systems.
        {"solve for x", {"x^{2}-5x+6=0"}, kSolveExact, "solve({x^2-5*x+6=0},{x})"},
        {"solve a linear equation", {"2y+3=7"}, kSolveExact, "solve({2*y+3=7},{y})"},
        // (Greek letters and subscripted names spelled as the engine host spells
        // them: v and the letter's code, QSUB and ESUB around the subscript.)
        {"solve for a Greek unknown", {"\\alpha^{2}=4"}, kSolveExact, "solve({v945^2=4},{v945})"},
        {"solve for theta", {"2\\theta -1=0"}, kSolveExact, "solve({2*v952-1=0},{v952})"},
        {"solve for a subscripted unknown", {"x_{1}+3=5"}, kSolveExact, "solve({xQSUB1ESUB+3=5},{xQSUB1ESUB})"},
        {"solve a system as a list", {"x+y=3,x-y=1"}, kSolveExact, "solve({x+y=3,x-y=1},{x,y})"},
        {"solve a system in cases", {"\\begin{cases}x+y=3\\\\x-y=1\\end{cases}"}, kSolveExact, "solve({x+y=3,x-y=1},{x,y})"},
        // Calculus.
        {"a derivative", {"\\frac{d}{dx}x^{3}"}, kEvaluate, "diff(x^3,x)"},
        {"a derivative of a composition", {"\\frac{d}{dx}\\sin (x^{2})"}, kEvaluate, "diff(sin(x^2),x)"},
        {"a partial derivative", {"\\frac{\\partial}{\\partial y}x^{2}y^{3}"}, kEvaluate, "diff(x^2*y^3,y)"},
        {"an indefinite integral", {"\\int x^{2}\\,dx"}, kEvaluate, "int(x^2,x)"},
        {"a definite integral", {"\\int_{0}^{1}x^{2}\\,dx"}, kEvaluate, "int(x^2,x=0..1)"},
        {"an integral of a sine", {"\\int_{0}^{\\pi}\\sin x\\,dx"}, kEvaluate, "int(sin(x),x=0..Pi)", "int(sin(x),x=0..PI)"},
        {"a limit", {"\\lim_{x\\rightarrow 0}\\frac{\\sin x}{x}"}, kEvaluate, "limit(sin(x)/x,x=0)"},
        {"a limit at infinity", {"\\lim_{x\\rightarrow \\infty}\\frac{2x+1}{x}"}, kEvaluate, "limit((2*x+1)/x,x=infinity)"},
        {"a limit of a power", {"\\lim_{n\\rightarrow \\infty}\\left(1+\\frac{1}{n}\\right)^{n}"}, kEvaluate, "limit((1+1/n)^n,n=infinity)"},
        // Sums and products.
        {"a sum of squares", {"\\sum_{k=1}^{10}k^{2}"}, kEvaluate, "sum(k^2,k=1..10)"},
        {"a sum up to a power of ten", {"\\sum_{k=1}^{10^{3}}k"}, kEvaluate, "sum(k,k=1..10^3)"},
        {"a sum up to a hundred", {"\\sum_{k=1}^{100}k"}, kEvaluate, "sum(k,k=1..100)"},
        {"a product", {"\\prod_{k=1}^{6}k"}, kEvaluate, "product(k,k=1..6)"},
        {"a geometric series", {"\\sum_{k=0}^{\\infty}\\frac{1}{2^{k}}"}, kEvaluate, "sum(1/2^k,k=0..infinity)"},
        // Matrices in each of LaTeX's matrix environments.
        {"determinant of a pmatrix", {kPm}, kDeterminant, "det(matrix([[1,2],[3,4]]))"},
        {"inverse of a bmatrix",
         {"\\begin{bmatrix}1&2\\\\3&4\\end{bmatrix}"},
         kMatrixInverse,
         "inverse(matrix([[1,2],[3,4]]))",
         "matrix([[1,2],[3,4]])^(-1)"},
        {"a vmatrix is a determinant", {"\\begin{vmatrix}1&2\\\\3&4\\end{vmatrix}"}, kEvaluate, "det(matrix([[1,2],[3,4]]))"},
        {"eigenvalues of a Bmatrix", {"\\begin{Bmatrix}2&0\\\\0&3\\end{Bmatrix}"}, kEigenvalues, "eigenvals(matrix([[2,0],[0,3]]))"},
        {"transpose of a plain matrix",
         {"\\left(\\begin{matrix}1&2\\\\3&4\\end{matrix}\\right)"},
         kTranspose,
         "transpose(matrix([[1,2],[3,4]]))"},
        {"determinant of an array", {"\\left(\\begin{array}{cc}1&2\\\\3&4\\end{array}\\right)"}, kDeterminant, "det(matrix([[1,2],[3,4]]))"},
        {"determinant of a Vmatrix's matrix", {"\\begin{Vmatrix}2&1\\\\1&2\\end{Vmatrix}"}, kDeterminant, "det(matrix([[2,1],[1,2]]))"},
        {"inverse of a vmatrix's matrix",
         {"\\begin{vmatrix}2&1\\\\1&1\\end{vmatrix}"},
         kMatrixInverse,
         "inverse(matrix([[2,1],[1,1]]))",
         "matrix([[2,1],[1,1]])^(-1)"},
        {"a product of matrices",
         {std::string(kPm) + "\\begin{pmatrix}0&1\\\\1&0\\end{pmatrix}"},
         kEvaluate,
         "matrix([[1,2],[3,4]])*matrix([[0,1],[1,0]])"},
        {"a matrix times a number", {std::string("2") + kPm}, kEvaluate, "2*matrix([[1,2],[3,4]])"},
        // Complex numbers.
        {"a complex product", {"(1+2i)(3-i)"}, kEvaluate, "(1+2*I)*(3-I)"},
        {"a complex modulus", {"\\left| 3+4i\\right|"}, kEvaluate, "abs(3+4*I)"},
        {"Euler's identity", {"e^{i\\pi}"}, kEvaluate, "exp(I*Pi)", "exp(I*PI)"},
        {"a complex quotient", {"\\frac{1}{1+i}"}, kEvaluate, "1/(1+I)"},
        // Definitions of variables and functions, and their use.
        {"a variable defined", {"a=5", "a^{2}+1"}, kEvaluate, "5^2+1"},
        {"a function defined", {"f(x)=x^{2}", "f(3)"}, kEvaluate, "3^2"},
        {"a function of two variables", {"g(x,y)=x+2y", "g(1,2)"}, kEvaluate, "1+2*2"},
        {"a piecewise function", {"h(x)=\\begin{cases}-x & x<0\\\\x^{2} & x\\geq 0\\end{cases}", "h(-2)+h(3)"}, kEvaluate, "2+9"},
        // Differential equations.
        {"an ODE with a derivative", {"\\frac{dy}{dx}=2x"}, kSolveODEExact, "dsolve(diff(y(x),x)=2*x,y(x))"},
        {"an ODE with a prime", {"y'=y"}, kSolveODEExact, "dsolve(diff(y(x),x)=y(x),y(x))"},
    };
    return cases;
}

void ComputeInProgram::ExpectTheEnginesAnswers(const std::vector<Case>& table)
{
    ASSERT_TRUE(StartWithEngine());
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        LumenwriteView* view = Open(c.formulas);
        ASSERT_NE(view, nullptr);
        if (c.formulas.size() > 1) {
            SelectParagraph(*view, false);
            EXPECT_EQ(Compute(*view, kNewDefinition), "");
            SelectParagraph(*view, true);
        } else {
            ASSERT_TRUE(view->OnViewCommand(viewcmd::kSelectAll));
        }
        const std::string answer = Compute(*view, c.command);
        std::string raw;
        const std::string reference = Reference(Kind() == 4 && c.mupad ? c.mupad : c.maple, raw);
        EXPECT_TRUE(Same(answer, reference)) << "engine: " << raw << "\ndocument: " << lastDocument_;
        EngineManager::Instance().ResetError();
        Close(view);
    }
}

TEST_P(ComputeInProgram, AnswersAreTheEnginesOwnAnswers) { ExpectTheEnginesAnswers(Table()); }

// Each kind of failure, met in a document window, shows the engine's own
// words (on the status line at the default error level, or in an alert)
// and leaves the document as it was.
TEST_P(ComputeInProgram, EveryFailureShowsTheEnginesReason)
{
    // A library folder whose kernel gives up after one second.
    const std::string folder = root_ + "/slow-kernel";
    std::filesystem::create_directories(folder);
    const std::string host = std::string("timelimit=1\nhost=") + LW_RUNTIME_DIR + "/maple/lwenginehost\n";
    std::ofstream(folder + "/maple.lib") << "#MVR5\n" << host;
    std::ofstream(folder + "/mupkern.ini") << host;
    engineSettings_.libraryFolder = folder;
    engineSettings_.mupadFolder = folder;
    ASSERT_TRUE(StartWithEngine());
    struct Failing {
        const char* name;
        const char* formula;
        const char* said;  // part of what the user is shown, in lower case
    } cases[] = {
        {"an engine error", "\\frac{1}{0}", "division by zero"},
        {"a time-out", "\\prod_{k=1}^{1000000}\\left(k^{2}+1\\right)", "time"},
        {"input the engine has no form for", "x\\star y", "no form"},
        {"an operator without its operand", "\\int", "no answer"},
        {"a root of nothing", "\\sqrt{}", "no answer"},
    };
    for (const Failing& c : cases) {
        SCOPED_TRACE(c.name);
        LumenwriteView* view = Open({c.formula});
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->OnViewCommand(viewcmd::kSelectAll));
        shown_.clear();
        const std::string before = Tex(*view);
        EXPECT_EQ(Compute(*view, kEvaluate), "");
        EXPECT_EQ(Tex(*view), before);
        TextString status;
        app_->AppOptionSlots().Message(status);
        std::string said = status.str();
        for (const std::string& alert : shown_) said += "\n" + alert;
        std::transform(said.begin(), said.end(), said.begin(), [](unsigned char ch) { return std::tolower(ch); });
        EXPECT_NE(said.find(c.said), std::string::npos) << "shown: " << said;
        EngineManager::Instance().ResetError();
        Close(view);
    }
}

INSTANTIATE_TEST_SUITE_P(BothEngines, ComputeInProgram, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(info.param == 1 ? "Maple" : "MuPAD"); });

// A computation that runs long: meanwhile the program paints its windows and
// answers its automation clients, and the user (Escape in the window) or an
// automation client (StopComputation) stops it; the document stays as it was
// and the engine computes again at once.
class LongComputation : public app_test::DocumentWindows {
protected:
    void TearDown() override
    {
        host_test::StopEngine(1);
        app_test::DocumentWindows::TearDown();
    }
    std::string Status()
    {
        TextString text;
        app_->AppOptionSlots().Message(text);
        return text.str();
    }
    host_test::FolderSettings engineSettings_;
};

TEST_F(LongComputation, TheProgramAnswersMeanwhileAndTheComputationCanBeStopped)
{
    const std::string product = "\\prod_{k=1}^{1000000}\\left(k^{2}+1\\right)";
    const std::string path = WriteDocument("long.tex", "$" + product + "$\n");
    ASSERT_TRUE(Start({path}));
    LumenwriteView* view = app_->ActiveView();
    ASSERT_NE(view, nullptr);
    app_->MainFrame()->show();
    ASSERT_TRUE(host_test::StartMaple(engineSettings_));
    automation::AutomationServer server(*app_);
    auto application = server.ApplicationDispatch();
    const std::string before = ComputeInProgramTex(*view);

    struct Way {
        const char* name;
        bool automation;
    };
    for (const Way& way : {Way{"through automation", true}, Way{"from the window", false}}) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(view->OnViewCommand(viewcmd::kSelectAll));
        bool painted = false, answered = false, stopAnswered = false;
        qint64 paintMs = -1, answerMs = -1;
        QElapsedTimer running;
        QTimer::singleShot(1000, view, [&] {
            QElapsedTimer t;
            t.start();
            view->repaint();
            paintMs = t.elapsed();
            painted = true;
            t.restart();
            Variant name;
            answered = application->Invoke(application->Table().IdOfName("Name"), lwp::automation::kCallGet, {}, name) == 0 &&
                       name.type == lwp::automation::VarType::Bstr;
            answerMs = t.elapsed();
            if (way.automation) {
                Variant stopped;
                application->Invoke(application->Table().IdOfName("StopComputation"), lwp::automation::kCallMethod, {}, stopped);
                stopAnswered = stopped.integer != 0;
            } else {
                QTest::keyClick(view, Qt::Key_Escape);
                stopAnswered = true;
            }
        });
        running.start();
        EngineRequest request(128, view->GetDocument().CommandTarget());
        request.SetInteger(4, compute::kEvaluate);
        view->ExecuteRequest(request);
        const qint64 total = running.elapsed();
        std::cout << "[ times ] " << way.name << ": paint " << paintMs << " ms, automation call " << answerMs << " ms, stopped after "
                  << total << " ms\n";
        EXPECT_TRUE(painted);
        EXPECT_TRUE(answered);
        EXPECT_TRUE(stopAnswered) << "StopComputation answers TRUE while a computation runs";
        EXPECT_EQ(ComputeInProgramTex(*view), before);
        EngineManager::Instance().ResetError();
    }
    // Nothing runs now: a stop asked does nothing, and the engine answers.
    Variant stopped;
    application->Invoke(application->Table().IdOfName("StopComputation"), lwp::automation::kCallMethod, {}, stopped);
    EXPECT_EQ(stopped.integer, 0);
    ByteBuffer sum("1+1");
    ASSERT_TRUE(EngineManager::Instance().Evaluate(sum, true));
    EXPECT_EQ(std::string(sum.GetData(), sum.GetLength()), "2");
}

}  // namespace
