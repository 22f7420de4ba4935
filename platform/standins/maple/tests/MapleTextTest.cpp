// The engine host's text-level Maple reading and writing.
#include <gtest/gtest.h>

#include "platform/standins/maple/host/MapleText.h"

using namespace lw::enginehost;

namespace {

// The array is taken by reference so that N is deduced from the table. EXPECT_EQ lets the loop run
// on after a mismatch, and the streamed input tells which row failed.
template <std::size_t N> void ExpectEach(std::string (*fn)(std::string_view), const std::pair<const char*, const char*> (&cases)[N])
{
    for (const auto& [in, out] : cases) EXPECT_EQ(fn(in), out) << in;
}

}  // namespace

// A colon ends a statement and hides its result, but the colons of := and :: do not. Semicolons
// between proc and end proc, or inside backquotes, do not split either, so this line gives four
// statements.
TEST(MapleText, SplitsStatementsAtTheirTerminators)
{
    const auto s = SplitStatements("a:=1: f:=proc(x) local y; y:=x; y end proc; `a;b`; g(x::integer);");
    // Fatal on purpose: the indexing below would run past the end of a shorter vector.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].text, "a:=1");
    EXPECT_FALSE(s[0].showResult);
    EXPECT_EQ(s[1].text, "f:=proc(x) local y; y:=x; y end proc");
    EXPECT_TRUE(s[1].showResult);
    EXPECT_EQ(s[2].text, "`a;b`");
    EXPECT_EQ(s[3].text, "g(x::integer)");
}

// The whole statement must be the word read and one closed quoted name. Anything more, such as +
// 1, gives an empty name.
TEST(MapleText, ReadsTheFileNameOfARead)
{
    EXPECT_EQ(ReadFileName("read `/a b/lib.mpl`"), "/a b/lib.mpl");
    EXPECT_EQ(ReadFileName("read \"x.mpl\""), "x.mpl");
    EXPECT_EQ(ReadFileName("readlib(f)"), "");
    EXPECT_EQ(ReadFileName("read `a` + 1"), "");
    EXPECT_EQ(ReadFileName("read `unclosed"), "");
}

// root swaps its two arguments and surd does not. The split is at the outer comma, so root(f(a,b),
// n+1) keeps f(a,b) whole. A q followed by a digit gets a prefix while plain q stays, and an
// unclosed statevalf bracket leaves the text unchanged.
TEST(MapleText, TranslatesMapleInput)
{
    const std::pair<const char*, const char*> cases[] = {
        {"int(f,x=0..infinity)", "int(f,x=0..(+infinity))"},
        {"linalg[det](A)+LinearAlgebra[ MatrixInverse ](B)", "det(A)+inverse(B)"},
        {"Matrix([[1]])", "matrix([[1]])"},
        {"x**2", "x^2"},
        {"_EnvExplicit:=true", "lwU_EnvExplicit:=true"},
        {"q2a:=q12b+q3+q+unassign('q2a')", "lwQ_q2a:=lwQ_q12b+q3+q+unassign('lwQ_q2a')"},
        {"solve(x=1,x)", "csolve(x=1,x)"},
        {"root(27,3)+surd(8,3)+root(f(a,b), n+1)", "root(3,27)+surd(8,3)+root( n+1,f(a,b))"},
        {"root(x)", "root(x)"},
        {"Re(z)+Im(z)+conjugate(z)", "re(z)+im(z)+conj(z)"},
        {"`infinity`+\"Matrix\"+myinfinity", "`infinity`+\"Matrix\"+myinfinity"},
        // Statistics and distributions: the library's procedures.
        {"describe[standarddeviation](1,2)", "stddev(1,2)"},
        {"statevalf[cdf,normald[q0m,1]](x)+1", "wyrstatevalf(\"cdf\",\"normald\",[lwQ_q0m,1],x)+1"},
        {"statevalf[ pdf , cauchy ](0)", "wyrstatevalf(\"pdf\",\"cauchy\",[],0)"},
        {"statevalf[pdf,normald[0,1](x)", "statevalf[pdf,normald[0,1](x)"},
        {"statevalf(x)", "statevalf(x)"},
    };
    ExpectEach(TranslateInput, cases);
}

// Constants move up by one, so c_0 becomes _C1, while abc_1 is a longer name and stays. In
// x+infinity the plus is a real sum and is kept.
TEST(MapleText, TidiesOutputIntoMapleForms)
{
    const std::pair<const char*, const char*> cases[] = {
        {"+infinity", "infinity"},
        {"[-infinity,+infinity]", "[-infinity,infinity]"},
        {"x+infinity", "x+infinity"},
        {"undef", "undefined"},
        {"1.23456789e+14", "1.23456789e14"},
        {"3.3e-06", "3.3e-6"},
        {"x2e+5", "x2e+5"},
        {"atan(x)+asinh(y)+Gamma(z)", "arctan(x)+arcsinh(y)+GAMMA(z)"},
        {"lwU_C1+1", "_C1+1"},
        {"lwQ_q2a+lwQ_q12b", "q2a+q12b"},
        {"x-1/6*x^3+x^5*order_size(x)", "x-1/6*x^3+O(x^5)"},
        {"integrate(f(x),x)", "int(f(x),x)"},
        {"c_0*exp(x)+c_1+abc_1", "_C1*exp(x)+_C2+abc_1"},
        {"re(z)-conj(z)", "Re(z)-conjugate(z)"},
        {"int(x^2,x=(0 .. 1))", "int(x^2,x=0..1)"},
        {"sum(k,k=(1 .. +infinity))", "sum(k,k=1..infinity)"},
        {"f(x=(a+b))", "f(x=(a+b))"},
        {"(function_diff(f))(x)", "(D(f))(x)"},
    };
    ExpectEach(TidyOutput, cases);
}

// One parameter loses its parentheses, two keep them.
TEST(MapleText, WritesProceduresOnOneLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {" (x)->x^2+1", "x -> x^2+1"},
        {" (x,y)->x*y", "(x, y) -> x*y"},
        {"proc(x) \n  local y; \n  y:=x^2;  \n end;", "proc(x) local y; y:=x^2; end"},
    };
    ExpectEach(ProcedureForm, cases);
}
