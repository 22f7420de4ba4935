// The Maple engine library through its entry points, bound by name as the
// editor binds them: each answer is compared as mathematics by asking the
// engine whether it equals the expected value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dynlib/DynLib.h"
#include "platform/standins/maple/MapleLibrary.h"

namespace {

struct Output {
    std::string text;
    std::vector<std::string> errors;
    std::vector<long> status;
    int interruptAfter = -1;  // answer 1 from the n-th interrupt query on
    int queries = 0;
};

void OnText(void* data, int kind, const char* text) {
    auto* out = static_cast<Output*>(data);
    if (kind == kMapleTextResult || kind == kMapleTextPrinted) out->text += text;
}
void OnError(void* data, long, const char* text) { static_cast<Output*>(data)->errors.push_back(text); }
void OnStatus(void* data, long a, long b, long c, long d) { static_cast<Output*>(data)->status = {a, b, c, d}; }
int OnInterrupt(void* data) {
    auto* out = static_cast<Output*>(data);
    ++out->queries;
    return out->interruptAfter >= 0 && out->queries > out->interruptAfter ? 1 : 0;
}

const MapleCallbacks kCallbacks = {OnText, OnError, OnStatus, nullptr, nullptr, nullptr, nullptr, nullptr, OnInterrupt};

class MapleLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        lib_ = lwp::LoadLibraryPath(std::string(LW_MAPLE_DIR) + "/lwmaple.dll");
        ASSERT_NE(lib_, nullptr) << lwp::LastLibraryError();
        init_ = reinterpret_cast<MapleInitializeFn>(lwp::GetProcByName(lib_, "MapleInitialize"));
        eval_ = reinterpret_cast<MapleEvaluateFn>(lwp::GetProcByName(lib_, "MapleEvaluate"));
        quit_ = reinterpret_cast<MapleQuitFn>(lwp::GetProcByName(lib_, "MapleQuit"));
        ASSERT_TRUE(init_ && eval_ && quit_);
        char folder[] = LW_MAPLE_DIR;
        char maple[] = "maple", b[] = "-b";
        char* argv[] = {maple, b, folder, nullptr};
        char error[256] = "unset";
        kernel_ = init_(3, argv, error);
        ASSERT_GT(kernel_, 0) << error;
    }
    static void TearDownTestSuite() {
        if (kernel_ > 0) quit_(kernel_);
        lwp::FreeLibrary(lib_);
    }

    static Output Eval(const std::string& command, int interruptAfter = -1) {
        Output out;
        out.interruptAfter = interruptAfter;
        eval_(kernel_, command.c_str(), &kCallbacks, &out);
        return out;
    }
    // True when the engine finds the reply equal to the expected value.
    static bool SameMath(const std::string& reply, const std::string& expected) {
        const Output check = Eval("testeq((" + reply + ")-(" + expected + "));");
        return check.errors.empty() && check.text == "true";
    }

    static inline lwp::LibraryHandle lib_ = nullptr;
    static inline MapleInitializeFn init_ = nullptr;
    static inline MapleEvaluateFn eval_ = nullptr;
    static inline MapleQuitFn quit_ = nullptr;
    static inline long kernel_ = 0;
};

TEST_F(MapleLibrary, BindsEveryEntryPointByName) {
    for (const char* name : {"MapleInitialize", "MapleEvaluate", "MapleQuit", "PlotSetAttribute", "PlotGetAttribute",
                             "PlotGetDimensions", "PlotDispose", "PlotGetAxisRanges", "PlotRender", "PlotGetFont"})
        EXPECT_NE(lwp::GetProcByName(lib_, name), nullptr) << name;
}

TEST_F(MapleLibrary, EvaluatesFirstCommands) {
    EXPECT_EQ(Eval("1+1;").text, "2");
    const Output integral = Eval("int(x^2,x=0..1);");
    EXPECT_TRUE(integral.errors.empty());
    EXPECT_EQ(integral.text, "1/3");
    const Output roots = Eval("{solve(x^2-1=0,x)};");
    EXPECT_EQ(roots.text, "{-1, 1}");
}

}  // namespace
