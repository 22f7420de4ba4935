// The mathematics people type, through each engine (1 Maple, 4 MuPAD) over
// the engine host: unknowns of every naming kind, functions defined and
// used, a sum to a power of ten, matrices of LaTeX's environments, systems
// in cases, an integer factored, a logarithm to a base. Each answer as the
// document gets it.
#include <gtest/gtest.h>

#include <string>

#include "ComputeOperations.h"
#include "AlertRecorder.h"
#include "ComputeContext.h"
#include "EngineManager.h"
#include "EngineRequest.h"
#include "HostEngine.h"

namespace {

class ComputeClasses : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ASSERT_TRUE(host_test::StartEngine(settings_, GetParam())); }
    void TearDown() override
    {
        EngineManager::Instance().Forget(TextString("f"));
        EngineManager::Instance().Forget(TextString("h"));
        host_test::StopEngine(GetParam());
    }
    // The answer's document text; "<failed>" when there is none.
    static std::string Compute(const std::string& tex, std::int32_t command)
    {
        EngineRequest request(126, nullptr);
        request.SetInteger(4, command);
        ComputeContext context(request);
        context.SetText(TextString(tex.c_str()));
        if (!EngineManager::Instance().Evaluate(context)) {
            EngineManager::Instance().ResetError();
            return "<failed>";
        }
        return context.Reply().str();
    }
    host_test::FolderSettings settings_;
};

TEST_P(ComputeClasses, TheMathematicsPeopleTypeComputes)
{
    struct Case {
        const char* name;
        const char* define;  // a definition made first (20082), or null
        const char* tex;
        std::int32_t command;
        const char* answer;
    } cases[] = {
        {"a subscripted unknown", nullptr, "x_{1}+3=5", compute::kSolveExact, "\\left\\{ x_{1}=2\\right\\} "},
        {"a Greek unknown", nullptr, "\\theta +1=3", compute::kSolveExact, "\\left\\{ \\theta =2\\right\\} "},
        {"a system in cases", nullptr, "\\begin{cases}x+y=3\\\\x-y=1\\end{cases}", compute::kSolveExact, "\\left\\{ x=2,y=1\\right\\} "},
        {"a function defined and used", "f(x)=x^{2}", "f(3)+1", compute::kEvaluate, "10"},
        {"a piecewise function", "h(x)=\\begin{cases}-x & x<0\\\\x^{2} & x\\geq 0\\end{cases}", "h(-2)+h(3)", compute::kEvaluate, "11"},
        {"a sum to a power of ten", nullptr, "\\sum_{k=1}^{10^{3}}k", compute::kEvaluate, "500\\,500"},
        {"an integer factored into primes", nullptr, "360", compute::kFactor, "2^{3} 3^{2} 5"},
        {"a logarithm to base two", nullptr, "\\log_{2}8", compute::kEvaluate, "3"},
        {"eigenvalues of a Bmatrix", nullptr, "\\begin{Bmatrix}2&0\\\\0&3\\end{Bmatrix}", compute::kEigenvalues, "3,2"},
        {"determinant of a vmatrix", nullptr, "\\begin{vmatrix}1&2\\\\3&4\\end{vmatrix}", compute::kEvaluate, "-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlertRecorder alerts;
        if (c.define) {
            EngineRequest request(126, nullptr);
            request.SetInteger(4, compute::kNewDefinition);
            ComputeContext context(request);
            context.SetText(TextString(c.define));
            EXPECT_TRUE(EngineManager::Instance().Evaluate(context));
        }
        EXPECT_EQ(Compute(c.tex, c.command), c.answer);
        EXPECT_TRUE(alerts.ids.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(BothEngines, ComputeClasses, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(info.param == 1 ? "Maple" : "MuPAD"); });

}  // namespace
