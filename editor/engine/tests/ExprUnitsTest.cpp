// Units of measure and the values of distributions: the application's
// unit table, units of the document written for the engine in base units,
// as names and as temperatures, the engine's unit variables written back
// as the document's units; distributions read with their parameters after
// ";" and written in each engine's form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComputeOperations.h"
#include "MathTranslator.h"
#include "UnitNames.h"
#include "expr/DocMath.h"
#include "expr/EngineNodes.h"
#include "expr/EngineWords.h"
#include "expr/TranslateSelection.h"
#include "ExprTestText.h"

using namespace engine_expr;

namespace {

std::string UnitName(int code)
{
    char name[50];
    return LookupUnitName(code, name, sizeof name) > 0 ? name : "";
}

TEST(Units, EveryUnitOfEveryCategoryHasANameAndADefinition)
{
    // The code ranges of the unit categories, as the unit panel lists them.
    const std::pair<int, int> ranges[] = {{20500, 20513}, {20600, 20608}, {20700, 20710}, {20800, 20807}, {20900, 20913}, {21100, 21109},
                                          {21000, 21007}, {21200, 21204}, {21300, 21304}, {21400, 21400}, {21500, 21502}, {22300, 22304},
                                          {21700, 21706}, {21800, 21802}, {21900, 21905}, {22000, 22000}, {22100, 22101}, {22200, 22206},
                                          {21600, 21605}, {22400, 22400}, {22500, 22502}, {22600, 22600}, {23000, 23012}, {22800, 22804},
                                          {22900, 22903}, {22700, 22700}, {23100, 23104}, {23200, 23207}};
    int count = 0;
    for (const auto& [first, last] : ranges)
        for (int code = first; code <= last; ++code, ++count) {
            const std::string name = UnitName(code);
            ASSERT_FALSE(name.empty()) << code;
            EXPECT_EQ(LookupUnitCode(name.data(), static_cast<int>(name.size())), code) << name;
            EXPECT_NE(engine_words::LookupEngineName(1, engine_words::kMaple, code + 4000), nullptr) << name;
        }
    EXPECT_EQ(count, 166);
    EXPECT_EQ(UnitName(20514), "");
    EXPECT_EQ(UnitName(kLastUnitCode + 1), "");
    EXPECT_EQ(LookupUnitCode("furlong", 7), 0);
    EXPECT_EQ(LookupUnitCode("eject", 5), 0);  // an id of another table
    // The common table knows no unit definitions.
    EXPECT_EQ(engine_words::LookupEngineName(0, engine_words::kNoEngine, 24500), nullptr);
}

TEST(Units, DocumentUnitsAreWrittenForTheEngine)
{
    struct Case {
        const char* tex;
        int command;
        bool names;
        const char* maple;
    };
    const Case cases[] = {
        {"3\\unit{m}+20\\unit{cm}", 0, false, "3*(mQU)+20*(1/100*mQU)"},
        {"36\\unit{km}/\\unit{h}", 0, false, "36*((1000*mQU)/(3600*sQU))"},
        // The document's symbols are the table's words.
        {"2\\unit{k\\U{3a9}}", 0, false, "2*(1000*kgQU*mQU^2/(AQU^2*sQU^3))"},
        {"5\\unit{\\U{3bc}m}", 0, false, "5*(1/10^6*mQU)"},
        {"3\\unit{Ci}", 0, false, "3*(37*10^9/sQU)"},
        // Temperatures alone are points of the kelvin scale; beside other
        // units they are steps.
        {"20\\unit{\\U{2103}}", 0, false, "20*tmpKQU + 273.15*tmpKQU"},
        {"68\\unit{\\U{2109}}", 0, false, "68*1.0/1.8*tmpKQU - 160.0/9*tmpKQU+273.15*tmpKQU"},
        {"300\\unit{K}", 0, false, "300*(tmpKQU)"},
        {"20\\unit{\\U{2103}}/\\unit{m}", 0, false, "20*((tmpKQU)/(mQU))"},
        // Units as names, and in definitions.
        {"3\\unit{m}+20\\unit{cm}", 0, true, "3*mQU+20*cmQU"},
        {"5\\unit{\\U{3bc}m}", 0, true, "5*micromQU"},
        {"a=3\\unit{km}", compute::kNewDefinition, false, "q0a:=3*kmQU"},
        // A name the table lacks stays a unit of its own.
        {"2\\unit{furlong}", 0, false, "2*furlongQU"},
    };
    for (const Case& c : cases) EXPECT_EQ(Translate(c.tex, kDialectMaple, c.command, c.names), c.maple) << c.tex;
    // The engine knows degrees as radians of the circular functions.
    EXPECT_EQ(Translate("\\sin 30\\unit{\\U{b0}}", kDialectMaple), "subs(radQU=1,sin(30*(Pi/180*radQU)))");
}

TEST(Units, EngineUnitsComeBackAsTheDocumentsUnits)
{
    const std::pair<const char*, const char*> cases[] = {
        {"16/5*mQU", "\\frac{16}{5} \\unit{m}"},
        {"36*kmQU/hQU", "36 \\frac{\\unit{km}}{\\unit{h}}"},
        // The kelvin's variable, and symbols spelled out.
        {"293.15*tmpKQU", "293.15 \\unit{K}"},
        {"3*kohmQU", "3 \\unit{k\\U{03a9}}"},
        {"5*microcurieQU", "5 \\unit{\\U{03bc}Ci}"},
        {"2*furlongQU", "2 \\unit{furlong}"},
    };
    for (const auto& [reply, tex] : cases) EXPECT_EQ(Reply(reply), tex) << reply;
}

TEST(Distributions, ParametersFollowTheArgumentAfterASemicolon)
{
    struct Case {
        const char* tex;
        const char* maple;
        const char* mupad;
    };
    const Case cases[] = {
        {"\\func{normalcdf}\\left( 1.96;0,1\\right) ", "statevalf[cdf,normald[0,1]](1.96)", "stats::normalCDF(1.96,0,1)"},
        {"\\func{binomialpf}\\left( k;10,\\frac{1}{2}\\right) ", "statevalf[pf,binomiald[10,(1/2)]](q0k)",
         "stats::binomialPF(q0k,10,(1/2))"},
        // Without parameters, and with bracket characters.
        {"\\func{stdnormalpdf}\\left( x\\right) ", "statevalf[pdf,normald](q0x)", "stats::stdNormalPDF(q0x)"},
        {"\\func{poissonpf}(3;2)", "statevalf[pf,poisson[2]](3)", "stats::poissonPF(3,2)"},
        // Statistics of data.
        {"\\func{mean}\\left( 1,2,3\\right) ", "describe[mean](1,2,3)", "stats::mean(1,2,3)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Translate(c.tex, kDialectMaple), c.maple) << c.tex;
        EXPECT_EQ(Translate(c.tex, kDialectMupad), c.mupad) << c.tex;
    }
    EXPECT_EQ(Translate("\\func{normalcdf}\\left( 1.96;0,1\\right) ", kDialectTeX), "\\func{normalcdf}\\left( 1.96;0,1\\right) ");
}

TEST(Distributions, RepliesKeepTheirParameters)
{
    const std::pair<const char*, const char*> cases[] = {
        {"statevalf[pdf,normald[0,1]](x)", "\\func{normalpdf}\\left( x;0,1\\right) "},
        {"statevalf[cdf,normald](x)", "\\func{stdnormalcdf}\\left( x\\right) "},
        {"2*statevalf[icdf,studentst[3]](p)+1", "2 \\func{studenticdf}\\left( p;3\\right) +1"},
    };
    for (const auto& [reply, tex] : cases) EXPECT_EQ(Reply(reply), tex) << reply;
    // Cut short: read as far as it goes (mathematics the document reads
    // again) or refused.
    for (const char* reply : {"statevalf[pdf,normald[0,1", "statevalf[", "statevalf[cdf,normald](", "statevalf"}) {
        const std::string tex = Reply(reply);
        EXPECT_TRUE(tex == "<refused>" || DocMathFromTeX(tex)) << reply << " gave " << tex;
    }
}

}  // namespace
