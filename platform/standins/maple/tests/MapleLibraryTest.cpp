// The Maple engine library through its entry points, bound by name as the
// editor binds them: each answer is compared as mathematics by asking the
// engine whether it equals the expected value.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <cstring>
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

void OnText(void* data, int kind, const char* text)
{
    auto* out = static_cast<Output*>(data);
    if (kind == kMapleTextResult || kind == kMapleTextPrinted) out->text += text;
}
void OnError(void* data, long, const char* text) { static_cast<Output*>(data)->errors.push_back(text); }
void OnStatus(void* data, long a, long b, long c, long d) { static_cast<Output*>(data)->status = {a, b, c, d}; }
int OnInterrupt(void* data)
{
    auto* out = static_cast<Output*>(data);
    ++out->queries;
    return out->interruptAfter >= 0 && out->queries > out->interruptAfter ? 1 : 0;
}

const MapleCallbacks kCallbacks = {OnText, OnError, OnStatus, nullptr, nullptr, nullptr, nullptr, nullptr, OnInterrupt};

class MapleLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Start(LW_MAPLE_DIR); }

    // Binds the library by name and starts the kernel of that library folder.
    static void Start(std::string folder)
    {
        lib_ = lwp::LoadLibraryPath(std::string(LW_MAPLE_DIR) + "/lwmaple.dll");
        ASSERT_NE(lib_, nullptr) << lwp::LastLibraryError();
        init_ = reinterpret_cast<MapleInitializeFn>(lwp::GetProcByName(lib_, "MapleInitialize"));
        eval_ = reinterpret_cast<MapleEvaluateFn>(lwp::GetProcByName(lib_, "MapleEvaluate"));
        quit_ = reinterpret_cast<MapleQuitFn>(lwp::GetProcByName(lib_, "MapleQuit"));
        ASSERT_TRUE(init_ && eval_ && quit_);
        kernel_ = Init(folder);
        ASSERT_GT(kernel_, 0) << error_;
    }
    static long Init(std::string folder)
    {
        char maple[] = "maple", b[] = "-b";
        char* argv[] = {maple, b, folder.data(), nullptr};
        return init_(3, argv, error_);
    }
    static void TearDownTestSuite()
    {
        if (kernel_ > 0) quit_(kernel_);
        lwp::FreeLibrary(lib_);
    }

    static Output Eval(const std::string& command, int interruptAfter = -1)
    {
        Output out;
        out.interruptAfter = interruptAfter;
        eval_(kernel_, command.c_str(), &kCallbacks, &out);
        return out;
    }
    // True when the engine finds the reply equal to the expected value.
    static bool SameMath(const std::string& reply, const std::string& expected)
    {
        const Output check = Eval("testeq(" + reply + ", " + expected + ");");
        return check.errors.empty() && check.text == "true";
    }

    static inline lwp::LibraryHandle lib_ = nullptr;
    static inline MapleInitializeFn init_ = nullptr;
    static inline MapleEvaluateFn eval_ = nullptr;
    static inline MapleQuitFn quit_ = nullptr;
    static inline long kernel_ = 0;
    static inline char error_[256] = "";
};

TEST_F(MapleLibrary, BindsEveryEntryPointByName)
{
    for (const char* name : {"MapleInitialize", "MapleEvaluate", "MapleQuit", "PlotSetAttribute", "PlotGetAttribute", "PlotGetDimensions",
                             "PlotDispose", "PlotGetAxisRanges", "PlotRender", "PlotGetFont"})
        EXPECT_NE(lwp::GetProcByName(lib_, name), nullptr) << name;
}

TEST_F(MapleLibrary, EvaluatesFirstCommands)
{
    EXPECT_EQ(Eval("1+1;").text, "2");
    const Output integral = Eval("int(x^2,x=0..1);");
    EXPECT_TRUE(integral.errors.empty());
    EXPECT_EQ(integral.text, "1/3");
    EXPECT_TRUE(SameMath("{" + Eval("solve(x^2-1=0,x);").text + "}", "{1,-1}"));
}

// Each command's reply is read back by the engine and compared with the
// expected value as mathematics (sets and lists member by member).
TEST_F(MapleLibrary, ComputationTable)
{
    struct Case {
        const char* command;
        const char* expected;
    };
    const Case cases[] = {
        {"2*(3+4)-5^2;", "-11"},
        {"1/3+1/6;", "1/2"},
        {"sqrt(8);", "2*sqrt(2)"},
        {"(-8)^(1/3)*0+27^(1/3);", "3"},
        {"root(27,3)+surd(-8,3)+root(16,4);", "3"},
        {"expand((x+1)^3);", "x^3+3*x^2+3*x+1"},
        {"factor(x^2-1);", "(x-1)*(x+1)"},
        {"simplify(sin(x)^2+cos(x)^2);", "1"},
        {"solve(x^2+1=0,x);", "{I,-I}"},
        {"solve({x+y=3,x-y=1},{x,y});", "{{x=2,y=1}}"},
        {"solve({x^2=y,y=4},{x,y});", "{{x=2,y=4},{x=-2,y=4}}"},
        {"solve(x^2-1=0);", "{{x=1},{x=-1}}"},
        {"solve({x+2*y=5,x-y=2});", "{{x=3,y=1}}"},
        {"fsolve(x^2-4=0);", "{2.0,-2.0}"},
        {"fsolve({x+y=3,x-y=1},{x,y});", "{{x=2.0,y=1.0}}"},
        {"diff(x^3*sin(x),x);", "3*x^2*sin(x)+x^3*cos(x)"},
        {"diff(x^3,x$2);", "6*x"},
        {"int(x*exp(x),x);", "(x-1)*exp(x)"},
        {"int(exp(-x^2),x=0..infinity);", "sqrt(Pi)/2"},
        {"limit(sin(x)/x,x=0);", "1"},
        {"limit((1+1/n)^n,n=infinity);", "exp(1)"},
        {"sum(k^2,k=1..n);", "n*(n+1)*(2*n+1)/6"},
        {"sum(1/k^2,k=1..infinity);", "Pi^2/6"},
        {"linalg[det](matrix([[1,2],[3,4]]));", "-2"},
        {"linalg[inverse](matrix([[1,2],[3,4]]));", "matrix([[-2,1],[3/2,-1/2]])"},
        {"LinearAlgebra[Determinant](Matrix([[2,0],[0,5]]));", "10"},
        {"LinearAlgebra[MatrixInverse](Matrix([[2,0],[0,5]]));", "matrix([[1/2,0],[0,1/5]])"},
        {"a*b+c;", "c+b*a"},
    };
    for (const Case& c : cases) {
        const Output out = Eval(c.command);
        EXPECT_TRUE(out.errors.empty()) << c.command << ": " << (out.errors.empty() ? "" : out.errors[0]);
        // A sequence of answers (solve) is compared as a set.
        const std::string reply = c.expected[0] == '{' ? "{" + out.text + "}" : out.text;
        EXPECT_TRUE(SameMath(reply, c.expected)) << c.command << " gave " << out.text;
    }
}

TEST_F(MapleLibrary, SolveAnswersInMapleForms)
{
    // One unknown given as a name: the values; unknowns in a set: one set
    // of equations per solution.
    EXPECT_EQ(Eval("solve(x^2-4=0,x);").text.find('{'), std::string::npos);
    const std::string sets = Eval("solve({x+y=3,x-y=1},{x,y});").text;
    EXPECT_EQ(sets.front(), '{');
    EXPECT_TRUE(SameMath("{" + sets + "}", "{{x=2,y=1}}")) << sets;
    EXPECT_EQ(Eval("linalg[inverse](matrix([[1,2],[3,4]]));").text.rfind("matrix([[", 0), 0u);
    // An inequality between two bounds: the set of its conditions, each
    // written with "<" or "<=" as Maple keeps them.
    EXPECT_EQ(Eval("solve(x^2<4,x);").text, "{-2 < x, x < 2}");
    EXPECT_EQ(Eval("solve(x^2<=4,x);").text, "{-2 <= x, x <= 2}");
}

TEST_F(MapleLibrary, EvaluatesFloatsToTheDigitsAsked)
{
    const std::string pi = Eval("evalf(Pi,20);").text;
    EXPECT_NEAR(std::strtod(pi.c_str(), nullptr), 3.14159265358979323846, 1e-15);
    std::size_t digits = 0;
    for (char c : pi) digits += std::isdigit(static_cast<unsigned char>(c)) ? 1 : 0;
    EXPECT_EQ(digits, 20u) << pi;
    // Exponents are written without '+' (the reply parser reads e and -).
    const std::string big = Eval("evalf(exp(40));").text;
    EXPECT_EQ(big.find('+'), std::string::npos) << big;
    EXPECT_NEAR(std::strtod(big.c_str(), nullptr), 2.353852668e17, 1e8);
}

TEST_F(MapleLibrary, DefinitionsHoldForLaterCommandsAndUndefinedNamesStaySymbolic)
{
    EXPECT_TRUE(Eval("defa:=5: deff:=t->t^2+1:").errors.empty());
    EXPECT_TRUE(SameMath(Eval("deff(defa)+defb;").text, "26+defb"));
    EXPECT_TRUE(Eval("unassign('defa');").errors.empty());
    EXPECT_EQ(Eval("defa;").text, "defa");
    // Documents' names, also those that are names giac keeps for itself.
    EXPECT_EQ(Eval("q2a:=7;").text, "q2a := 7");
    EXPECT_TRUE(SameMath(Eval("q2a+q1a;").text, "7+q1a"));
    EXPECT_TRUE(Eval("unassign('q2a');").errors.empty());
    EXPECT_EQ(Eval("q2a;").text, "q2a");
    // An assignment with a result is echoed as Maple does.
    EXPECT_EQ(Eval("defd:=2;").text, "defd := 2");
    EXPECT_EQ(Eval("defg:=(s,t)->s*t;").text, "defg := (s, t) -> s*t");
    // Two results of one command come on two lines.
    EXPECT_EQ(Eval("1+1; 2+2;").text, "2\n4");
    // restart forgets every definition.
    EXPECT_TRUE(Eval("defc:=3: restart;").errors.empty());
    EXPECT_EQ(Eval("defc;").text, "defc");
}

TEST_F(MapleLibrary, RefusesACommandFromInsideACallback)
{
    struct Nested {
        Output inner;
        bool called = false;
    } nested;
    const MapleCallbacks reentering = {[](void* data, int, const char*) {
                                           auto* n = static_cast<Nested*>(data);
                                           if (n->called) return;
                                           n->called = true;
                                           eval_(kernel_, "2+2;", &kCallbacks, &n->inner);
                                       },
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};
    eval_(kernel_, "1+1;", &reentering, &nested);
    ASSERT_EQ(nested.inner.errors.size(), 1u);
    EXPECT_NE(nested.inner.errors[0].find("busy"), std::string::npos);
    EXPECT_EQ(Eval("3+3;").text, "6");
}

TEST_F(MapleLibrary, ReportsErrorsAndKeepsWorking)
{
    struct Case {
        const char* command;
        const char* errorPart;
    };
    const Case cases[] = {
        {"1+;", "syntax error"},
        {"x:=(2;", "syntax error"},
        // Longer than a short string: the parser's message reads a copy of
        // the text it has freed, which the address checker stops on.
        {"x+*y+1234567890123456;", "syntax error"},
        {"QPLT1:=plot({sin(q1x},q1x=-5..5,color=COLOR(RGB, 1, 0, 0)):display([QPLT1]);", "syntax error"},
        {"1/0;", "division by zero"},
        {"x/(y-y);", "division by zero"},
        {"type(3,nosuchtype);", "not known"},
        {"lwbad:=proc(f) local t; t+f end: lwbad(1);", "Uninitialized local variable"},
    };
    for (const Case& c : cases) {
        Output out;
        EXPECT_EQ(eval_(kernel_, c.command, &kCallbacks, &out), kMapleEvaluateError) << c.command;
        ASSERT_EQ(out.errors.size(), 1u) << c.command;
        EXPECT_NE(out.errors[0].find(c.errorPart), std::string::npos) << c.command << ": " << out.errors[0];
        EXPECT_TRUE(out.text.empty()) << c.command;
    }
    EXPECT_EQ(Eval("2+3;").text, "5");
}

TEST_F(MapleLibrary, AnswersTheBindingsOwnQuestions)
{
    EXPECT_TRUE(Eval("qm1:=matrix([[1,2],[3,4]]): qm2:=matrix([[1,2,3]]):").errors.empty());
    EXPECT_EQ(Eval("type(eval(qm1),matrix);").text, "true");
    EXPECT_EQ(Eval("type(7,matrix);").text, "false");
    EXPECT_EQ(Eval("type(x+1,scalar);").text, "true");
    EXPECT_EQ(Eval("testeq(rowdim(eval(qm1))=1) or testeq(coldim(eval(qm1))=1);").text, "false");
    EXPECT_EQ(Eval("testeq(rowdim(eval(qm2))=1) or testeq(coldim(eval(qm2))=1);").text, "true");
    // gc() reports the kernel's state through the status callback.
    const Output gc = Eval("gc();");
    ASSERT_EQ(gc.status.size(), 4u);
    EXPECT_GT(gc.status[0], 0);
    // Options and packages the binding sends are taken without complaint.
    EXPECT_TRUE(Eval("_EnvExplicit:=true:").errors.empty());
    EXPECT_TRUE(Eval("_EnvAllSolutions:=NULL:").errors.empty());
    EXPECT_TRUE(Eval("with(linalg):").errors.empty());
}

TEST_F(MapleLibrary, ReadsTheProcedureLibrary)
{
    const Output read = Eval(std::string("read `") + LW_RUNTIME_DIR + "/wyrmaple.mpl`:");
    ASSERT_TRUE(read.errors.empty()) << read.errors[0];
    EXPECT_TRUE(SameMath(Eval("wyrint(x^2,x,0,1);").text, "1/3"));
    EXPECT_TRUE(SameMath(Eval("wyrint(x^2,x);").text, "x^3/3"));
    EXPECT_TRUE(SameMath(Eval("wyrsum('k','k',1,n);").text, "n*(n+1)/2"));
    EXPECT_TRUE(SameMath(Eval("wyrdiff(x^3,x$2);").text, "6*x"));
    EXPECT_EQ(Eval("wyrsortedindets(z+y*x);").text, "[x, y, z]");
    EXPECT_EQ(Eval("wyrmod(17,5);").text, "2");
    EXPECT_TRUE(SameMath(Eval("wyrpwr(matrix([[1,1],[0,1]]),3);").text, "matrix([[1,3],[0,1]])"));
    const Output missing = Eval("read `/nonexistent/none.mpl`:");
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_NE(missing.errors[0].find("could not open"), std::string::npos);
}

// The procedures the editor's commands call by name, read from the
// library: each answer compared with the expected value as mathematics.
TEST_F(MapleLibrary, TheLibrarysProceduresAnswer)
{
    ASSERT_TRUE(Eval(std::string("read `") + LW_RUNTIME_DIR + "/wyrmaple.mpl`:").errors.empty());
    struct Case {
        const char* command;
        const char* expected;  // as the engine reads it
        const char* printed;  // the reply itself, when its form matters
    };
    const Case cases[] = {
        {"wyrmixnum(7/2);", "7/2", "3+1/2"},
        {"wyrmixnum(-10/4);", "-5/2", "-(2+1/2)"},
        {"wyrmixnum(1/3);", "1/3", "1/3"},
        {"wyrmixnum(6/3);", "2", "2"},
        {"wyrprime(sin, [x], 3);", "-cos(x)", nullptr},
        {"wyrprime(t -> t^4, [y], 2);", "12*y^2", nullptr},
        {"wyrJBmat(lambda, 3, 3);", "matrix([[lambda,1,0],[0,lambda,1],[0,0,lambda]])", nullptr},
        {"wyrJBmat(2, 2, 3);", "matrix([[2,1,0],[0,2,1]])", nullptr},
        {"wyrBand([a, b, c], 3, 4);", "matrix([[b,c,0,0],[a,b,c,0],[0,a,b,c]])", nullptr},
        {"wyrBand([d], 2, 2);", "matrix([[d,0],[0,d]])", nullptr},
        {"wyraprxarea(x^2, x, 0..1, 4, 1);", "7/32", nullptr},
        {"wyraprxarea(x^2, 0, 0..1, 4, 2);", "15/32", nullptr},
        {"wyraprxarea(x^2, x, 0..1, 4, 3);", "21/64", nullptr},
        {"wyraprxarea(x^3, x, 0..2, 4, 4);", "4", nullptr},
        {"wyraprxarea(y^2, 0, 0..1, 4, 5);", "11/32", nullptr},
        // Eigenvectors: eigenvalue, multiplicity and a basis of columns.
        {"eigenvects(matrix([[2,0],[0,3]]));", "[3,1,{matrix([[0],[1]])}],[2,1,{matrix([[1],[0]])}]",
         "[3, 1, {matrix([[0], [1]])}], [2, 1, {matrix([[1], [0]])}]"},
        {"eigenvects(matrix([[2,1],[0,2]]));", "[2,2,{matrix([[1],[0]])}]", nullptr},
        // Relations as Maple keeps them: "<" and "<=" only.
        {"standardize({x+y>=2, x<=4, y=1});", "{-x-y<=-2, x<=4, y<=1, -y<=-1}", nullptr},
        {"dual(x+y, {x<=4, y<=3}, s);", "4*s1+3*s2, {s1>=1, s2>=1}", "4*s1+3*s2, {1 <= s1, 1 <= s2}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const Output out = Eval(c.command);
        ASSERT_TRUE(out.errors.empty()) << out.errors[0];
        // In brackets: a sequence of answers compares member by member.
        EXPECT_TRUE(SameMath("[" + out.text + "]", "[" + std::string(c.expected) + "]")) << out.text;
        if (c.printed) { EXPECT_EQ(out.text, c.printed); }
    }
    // Random matrices: the entries lie in the range; the kinds hold their shape.
    struct Shape {
        int kind;
        const char* holds;  // asked of A, the matrix made
    };
    for (const Shape& c : {Shape{1, "true"}, Shape{2, "testeq(A, transpose(A))"}, Shape{3, "testeq(A, -transpose(A))"},
                           Shape{4, "testeq(A[2,1]+A[3,1]+A[3,2], 0)"}}) {
        SCOPED_TRACE(c.kind);
        const Output made = Eval("A := wyrrandmat(3, 3, " + std::to_string(c.kind) + ", 1..9);");
        ASSERT_TRUE(made.errors.empty()) << made.errors[0];
        EXPECT_EQ(Eval(std::string(c.holds) + ";").text, "true");
        std::vector<int> entries;
        for (std::size_t i = made.text.find("[["); i < made.text.size(); ++i) {
            if (std::isdigit(static_cast<unsigned char>(made.text[i])) || made.text[i] == '-') {
                std::size_t used = 0;
                entries.push_back(std::stoi(made.text.substr(i), &used));
                i += used - 1;
            }
        }
        ASSERT_EQ(entries.size(), 9u) << made.text;
        // Kind 3 negates the entries above the diagonal, 4 leaves zeros below it.
        const int low = c.kind == 3 ? -9 : c.kind == 4 ? 0 : 1;
        for (int v : entries) EXPECT_TRUE(v >= low && v <= 9) << made.text;
    }
    // Every distribution of the editor's list gives as many numbers as asked.
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        const std::string command = "wyrrandnum(" + std::to_string(k) + ", 4, 2, " + (k == 1 ? "0.5" : "3") + ")";
        const Output out = Eval("nops(" + command + ");");
        ASSERT_TRUE(out.errors.empty()) << out.errors[0];
        EXPECT_EQ(out.text, "4");
    }
    // The uniform ones lie in their range.
    EXPECT_EQ(Eval("evalb(min(op(wyrrandnum(10, 20, 2, 3))) >= 2 and max(op(wyrrandnum(10, 20, 2, 3))) <= 3);").text, "true");
    // Random numbers of a distribution: as many as asked, in its range.
    for (const char* command : {"wyrrandbin(10, 0.5, 6);", "wyrrandpoisson(3, 6);"}) {
        SCOPED_TRACE(command);
        const Output out = Eval(command);
        ASSERT_TRUE(out.errors.empty()) << out.errors[0];
        EXPECT_EQ(Eval(std::string("nops(") + std::string(command).substr(0, std::strlen(command) - 1) + ");").text, "6");
        EXPECT_EQ(out.text.find('-'), std::string::npos) << out.text;
        EXPECT_EQ(out.text.find('.'), std::string::npos) << out.text;
    }
}

// A command that never ends.
constexpr const char* kEndless = "lwloop:=proc() local i; i:=0; while true do i:=i+1 od end: lwloop();";

// A kernel whose time limit is one second, started from a library folder
// of its own.
class MapleLibraryLimits : public MapleLibrary {
protected:
    static void SetUpTestSuite()
    {
        folder_ = ::testing::TempDir() + "lwmaple-limits-" + std::to_string(::getpid());
        std::filesystem::create_directories(folder_);
        std::ofstream(folder_ + "/maple.lib") << "#MVR5\ntimelimit=1\nhost=" << LW_MAPLE_DIR << "/lwenginehost\n";
        Start(folder_);
    }
    static void TearDownTestSuite()
    {
        MapleLibrary::TearDownTestSuite();
        std::filesystem::remove_all(folder_);
    }
    static inline std::string folder_;
};

// Stops that are not the time limit: the kernel of the program's library
// folder, whose limit of a minute never comes first, so that a stop or a
// killed host is told as what it is however slowly the host ends (a
// sanitizer build on a loaded machine needs more than a second).
class MapleLibraryStops : public MapleLibrary {};

// Starting and ending the kernel: the suite starts none of its own.
class MapleLibraryStart : public MapleLibrary {
protected:
    static void SetUpTestSuite()
    {
        Start(LW_MAPLE_DIR);
        quit_(kernel_);
        kernel_ = 0;
    }
};

TEST_F(MapleLibraryStart, TheLibraryFolderCarriesAReleaseFiveLibraryHeader)
{
    // The binding starts the kernel only when bytes 2 to 4 are "MVR" and
    // byte 5 is the digit 5.
    std::ifstream in(std::string(LW_MAPLE_DIR) + "/maple.lib", std::ios::binary);
    char head[5] = {};
    ASSERT_TRUE(in.read(head, 5));
    EXPECT_EQ(std::string(head + 1, 3), "MVR");
    EXPECT_EQ(head[4], '5');
}

TEST_F(MapleLibraryStart, ReportsAHostThatCannotStartAndStartsAgainAfterQuit)
{
    const std::string broken = ::testing::TempDir() + "lwmaple-nohost-" + std::to_string(::getpid());
    std::filesystem::create_directories(broken);
    std::ofstream(broken + "/maple.lib") << "#MVR5\nhost=no-such-host-program\n";
    EXPECT_LE(Init(broken), 0);
    EXPECT_NE(std::string(error_).find("no-such-host-program"), std::string::npos) << error_;
    std::filesystem::remove_all(broken);

    const long kernel = Init(LW_MAPLE_DIR);
    ASSERT_GT(kernel, 0) << error_;
    EXPECT_LE(Init(LW_MAPLE_DIR), 0);  // one kernel per process
    quit_(kernel);
    kernel_ = Init(LW_MAPLE_DIR);  // the suite quits it
    EXPECT_GT(kernel_, 0) << error_;
}

// The engine host is our only child of that name.
pid_t HostPid()
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm, state;
        long ppid = 0;
        if (stat >> pid >> comm >> state >> ppid && ppid == ::getpid() && comm == "(lwenginehost)")
            return static_cast<pid_t>(std::stol(pid));
    }
    return -1;
}

// Callbacks whose interrupt query kills the host.
int KillHost(void*)
{
    if (pid_t pid = HostPid(); pid > 0) ::kill(pid, SIGKILL);
    return 0;
}
const MapleCallbacks kKillingCallbacks = {OnText, OnError, OnStatus, nullptr, nullptr, nullptr, nullptr, nullptr, KillHost};

TEST_F(MapleLibraryLimits, StopsAComputationPastTheTimeLimitAndGoesOn)
{
    ASSERT_TRUE(Eval("keep:=41:").errors.empty());
    const pid_t before = HostPid();
    Output out;
    EXPECT_EQ(eval_(kernel_, kEndless, &kCallbacks, &out), kMapleEvaluateError);
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_NE(out.errors[0].find("time limit"), std::string::npos) << out.errors[0];
    EXPECT_NE(out.errors[0].find("restarted"), std::string::npos) << out.errors[0];
    EXPECT_NE(HostPid(), before);
    // The new engine works and still knows the definitions made before.
    EXPECT_EQ(Eval("keep+1;").text, "42");
}

TEST_F(MapleLibraryStops, TheUserStopsAComputation)
{
    ASSERT_TRUE(Eval("keep2:=7:").errors.empty());
    const Output out = Eval(kEndless, 3);
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_NE(out.errors[0].find("interrupted"), std::string::npos) << out.errors[0];
    EXPECT_EQ(Eval("keep2*6;").text, "42");
}

TEST_F(MapleLibraryStops, AHostKilledInTheMiddleIsDetectedAndRestarted)
{
    ASSERT_TRUE(Eval("keep3:=6:").errors.empty());
    Output out;
    EXPECT_EQ(eval_(kernel_, kEndless, &kKillingCallbacks, &out), kMapleEvaluateKernelFailed);
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_NE(out.errors[0].find("ended unexpectedly"), std::string::npos) << out.errors[0];
    EXPECT_NE(out.errors[0].find("restarted"), std::string::npos) << out.errors[0];
    EXPECT_EQ(Eval("keep3*7;").text, "42");
}

TEST_F(MapleLibraryStops, DefinitionsSurviveOneRestartAfterAnother)
{
    Output out;
    ASSERT_TRUE(Eval("first:=2:").errors.empty());
    EXPECT_EQ(eval_(kernel_, kEndless, &kKillingCallbacks, &out), kMapleEvaluateKernelFailed);
    ASSERT_TRUE(Eval("second:=3:").errors.empty());
    EXPECT_EQ(eval_(kernel_, kEndless, &kKillingCallbacks, &out), kMapleEvaluateKernelFailed);
    EXPECT_EQ(Eval("first*second*7;").text, "42");
}

}  // namespace
