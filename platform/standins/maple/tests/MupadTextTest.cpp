// The engine host's MuPAD wording: MuPAD commands in the host's reading and
// printed results in MuPAD's words.
#include <gtest/gtest.h>

#include "platform/standins/maple/host/MupadText.h"

using namespace lw::enginehost;

TEST(MupadText, CommandsComeInTheHostsReading)
{
    const std::pair<const char*, const char*> cases[] = {
        // library-qualified names, constants and the kernel's own words
        {"linalg::det(matrix(2,2,[[1,2],[3,4]]));", "det(matrix(2,2,[[1,2],[3,4]]));"},
        {"linalg::nrows(A)=1:", "rowdim(A)=1:"},
        {"float(PI*E);", "evalf(Pi*exp(1));"},
        {"DIGITS:=20:", "Digits:=20:"},
        {"testtype(x, Dom::Matrix);", "type(x, matrix);"},
        {"bool(a=b) or bool(c=d);", "testeq(a=b) or testeq(c=d);"},
        // (surd is the host's too, with its arguments in the same order)
        {"fact(5)+surd(8,3)+gamma(x);", "factorial(5)+surd(8,3)+GAMMA(x);"},
        {"hold(int)(x^2,x);", "Int(x^2,x);"},
        // names inside strings and other names are left alone
        {"print(\"PI\"), PIE;", "print(\"PI\"), PIE;"},
        // forms of their own
        {"delete q0a, q0b;", "unassign('q0a','q0b');"},
        {"fread(\"/x/wyrmupad.mu\"):", "read \"/x/wyrmupad.mu\":"},
        {"Pref::floatFormat(\"e\"): 1+1;", "1+1;"},
        {"dsolve(e,y(x),Type=Series);dsolve(e,y(x),Type=Laplace);", "dsolve(e,y(x),series);dsolve(e,y(x),method=laplace);"},
        {"stats::geometricMean(1,2,4);", "geomean(1,2,4);"},
        {"subs(sin(x), radQU=1);", "subs(radQU=1,sin(x));"},
        {"subs(subs(f, a=1), b=2);", "subs(b=2,subs(a=1,f));"},
        {"log(2, 8);", "simplify(log[2](8));"},
        {"f:=(x)->piecewise([x<0, -x], [x>=0, x^2]);", "f:=(x)->piecewise(x<0,-x,x>=0,x^2);"},
        {"piecewise([x<0, 1], [Otherwise, 2]);", "piecewise(x<0,1,2);"},
        {"log(x);", "log(x);"},
        {"LWXmatrix(1,3,[x,y,z]);", "[x,y,z];"},
        {"stats::normalCDF(1,0,2);", "wyrstatevalf(\"cdf\",\"normald\",[0,2],1);"},
        {"stats::binomialCDF(1,2,1/2);", "wyrstatevalf(\"dcdf\",\"binomiald\",[2,1/2],1);"},
        {"stats::stdNormalPDF(0);", "wyrstatevalf(\"pdf\",\"normald\",[],0);"},
        {"stats::mean(1,2);", "mean(1,2);"},
        {"y''(x);", "wyrdiff(y(x),x$2);"},
        {"wyrodenum(y'(x)=y,yODE(0)=1,[y(x)],[y],1);", "wyrodenum(wyrdiff(y(x),x$1)=y(x),yODE(0)=1,[y(x)],[y],1);"},
        // brackets that do not close are left as they stand, for the
        // host's reader to refuse
        {"subs(x, a=1;", "subs(x, a=1;;"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(MupadToHostInput(in), out) << in;
}

TEST(MupadText, ResultsComeBackInMupadsWords)
{
    const std::pair<const char*, const char*> cases[] = {
        {"2*Pi", "2*PI"},
        {"true", "TRUE"},
        {"false or Pie", "FALSE or Pie"},
        {"GAMMA(x)+signum(y)+factorial(n)+surd(8,3)", "gamma(x)+sign(y)+fact(n)+surd(8,3)"},
        {"BesselJ(0,x)", "besselJ(0,x)"},
        {"\"true\"", "\"true\""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(HostToMupadOutput(in), out) << in;
}
