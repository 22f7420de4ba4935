/*
 * Translates numeric codes into the words of the document, Maple, MuPAD and the bracket syntax,
 * and words back into codes, from one constant table. Both directions choose the column through
 * Pick, so a word is recognised in exactly the spelling in which it is written. The bracket syntax
 * has no column of its own: its words are derived from the common names on first use and kept in a
 * map. Unit definitions bypass the table and are reached by shifted codes. The Write functions
 * append what a lookup finds and leave the buffer unchanged for a missing word, except that the
 * spaced form still writes its spaces.
 */
#include "EngineWords.h"

#include <cstring>
#include <map>
#include <string>

#include "ByteBuffer.h"
#include "UnitNames.h"

namespace engine_words {

namespace {

// One code in the three tables: the editor's name, the Maple word, the
// MuPAD word (null where an engine has none).
struct Word {
    // The key of the row. LookupEngineName stops at the first match, so a second row with the same
    // code would never be reached by code.
    int code;
    // Also the source of the bracket syntax's word, so changing a name here changes that syntax
    // too unless the code is listed in kSpelled.
    const char* common;
    // Compared whole when read back, so a text with an open bracket such as
    // "statevalf[pdf,normald[" is found only if the caller passes it up to and including that last
    // bracket.
    const char* maple;
    // Not unique: "matrix" stands in rows 10007 and 10008, and "exp" in 8012 and 11042. Reading
    // such a word back gives the earlier row.
    const char* mupad;
};

// Kept in code order. The node classes that read and write a word add
// its row here.
constexpr Word kWords[] = {
    // Functions and function-like operators (8000-8177): the common name
    // is the document's control word for the functions it writes as one.
    {8000, "arcsin", "arcsin", "arcsin"},
    {8001, "arccos", "arccos", "arccos"},
    {8002, "arctan", "arctan", "arctan"},
    {8003, "sqrt", "sqrt", "sqrt"},
    {8004, "sin", "sin", "sin"},
    {8005, "sinh", "sinh", "sinh"},
    {8006, "sec", "sec", "sec"},
    {8007, "cosh", "cosh", "cosh"},
    {8008, "csc", "csc", "csc"},
    {8009, "deg", nullptr, nullptr},
    {8010, "det", "det", "linalg::det"},
    {8011, "dim", nullptr, nullptr},
    {8012, "exp", "exp", "exp"},
    {8013, "max", "max", "max"},
    {8014, "hom", nullptr, nullptr},
    {8015, "ker", nullptr, nullptr},
    {8016, "lg", nullptr, nullptr},
    {8017, "Pr", nullptr, nullptr},
    {8018, "sup", nullptr, nullptr},
    {8019, "arg", "argument", "arg"},
    {8020, "inf", nullptr, nullptr},
    {8021, "liminf", nullptr, nullptr},
    {8022, "ln", "ln", "ln"},
    {8023, "log", "log", "log"},
    {8024, "vee", "`or`", "_or"},
    {8025, "wedge", "`and`", "_and"},
    {8026, "limsup", nullptr, nullptr},
    {8027, "injlim", nullptr, nullptr},
    {8028, "cot", "cot", "cot"},
    {8029, "cos", "cos", "cos"},
    {8030, "tanh", "tanh", "tanh"},
    {8031, "projlim", nullptr, nullptr},
    {8032, "tan", "tan", "tan"},
    {8033, "coth", "coth", "coth"},
    {8038, "arcsinh", "arcsinh", "arcsinh"},
    {8039, "arcsec", "arcsec", "arcsec"},
    {8040, "arccosh", "arccosh", "arccosh"},
    {8041, "arccsc", "arccsc", "arccsc"},
    {8042, "arcsech", "arcsech", "arcsech"},
    {8043, "arccot", "arccot", "arccot"},
    {8044, "arccsch", "arccsch", "arccsch"},
    {8045, "arctanh", "arctanh", "arctanh"},
    {8046, "arccoth", "arccoth", "arccoth"},
    {8048, "sech", "sech", "sech"},
    {8049, "Gamma", "GAMMA", "gamma"},
    {8050, "csch", "csch", "csch"},
    {8051, "zeta", "Zeta", "zeta"},
    {8052, "binomial", "binomial", "binomial"},
    {8054, "erf", "erf", "erf"},
    {8055, "signum", "signum", "sign"},
    {8057, "abs", "abs", "abs"},
    {8058, "norm", "wyrnorm", "norm"},
    {8059, "Re", "Re", "Re"},
    {8060, "Im", "Im", "Im"},
    {8062, "min", "min", "min"},
    {8063, "mod", "mod", "mod"},
    {8066, "hypergeom", "hypergeom", "hypergeom"},
    {8074, "floor", "floor", "floor"},
    {8075, "ceil", "ceil", "ceil"},
    // A number's power, a word of the bracket syntax only.
    {8076, nullptr, nullptr, nullptr},
    // Statistics of data (8079-8088) and the values of distributions
    // (8089-8127): Maple's name of a distribution with parameters opens
    // the brackets of its parameters, which the writer closes.
    {8079, "mean", "describe[mean]", "stats::mean"},
    {8080, "median", "describe[median]", "stats::median"},
    {8081, "mode", "describe[mode]", "stats::modal"},
    {8082, "variance", "describe[variance]", "stats::variance"},
    {8083, "stddev", "describe[standarddeviation]", "stats::stdev"},
    {8084, "meandev", "describe[meandeviation]", "stats::meandev"},
    {8085, "covariance", "describe[covariance]", "stats::covariance"},
    {8086, "correlation", "describe[linearcorrelation]", "stats::correlation"},
    {8087, "geomean", "describe[geometricmean]", "stats::geometricMean"},
    {8088, "harmean", "describe[harmonicmean]", "stats::harmonicMean"},
    {8089, "normalpdf", "statevalf[pdf,normald[", "stats::normalPDF"},
    {8090, "normalcdf", "statevalf[cdf,normald[", "stats::normalCDF"},
    {8091, "normalicdf", "statevalf[icdf,normald[", "stats::normalQuantile"},
    {8092, "binomialpf", "statevalf[pf,binomiald[", "stats::binomialPF"},
    {8093, "binomialcdf", "statevalf[dcdf,binomiald[", "stats::binomialCDF"},
    {8094, "stdnormalpdf", "statevalf[pdf,normald]", "stats::stdNormalPDF"},
    {8095, "poissonpf", "statevalf[pf,poisson[", "stats::poissonPF"},
    {8096, "stdnormalcdf", "statevalf[cdf,normald]", "stats::stdNormalCDF"},
    {8097, "poissoncdf", "statevalf[dcdf,poisson[", "stats::poissonCDF"},
    {8098, "studentpdf", "statevalf[pdf,studentst[", "stats::tPDF"},
    {8099, "studentcdf", "statevalf[cdf,studentst[", "stats::tCDF"},
    {8100, "studenticdf", "statevalf[icdf,studentst[", "stats::tQuantile"},
    {8101, "uniformpdf", "statevalf[pdf,uniform]", "stats::stdUniformPDF"},
    {8102, "uniformcdf", "statevalf[cdf,uniform]", "stats::stdUniformCDF"},
    {8103, "uniformicdf", "statevalf[icdf,uniform]", "stats::stdUniformQuantile"},
    {8104, "chisquarepdf", "statevalf[pdf,chisquare[", "stats::chisquarePDF"},
    {8105, "chisquarecdf", "statevalf[cdf,chisquare[", "stats::chisquareCDF"},
    {8106, "chisquareicdf", "statevalf[icdf,chisquare[", "stats::chisquareQuantile"},
    {8107, "exponentialpdf", "statevalf[pdf,exponential[", "stats::exponentialPDF"},
    {8108, "exponentialcdf", "statevalf[cdf,exponential[", "stats::exponentialCDF"},
    {8109, "exponentialicdf", "statevalf[icdf,exponential[", "stats::exponentialQuantile"},
    {8110, "cauchypdf", "statevalf[pdf,cauchy]", "stats::stdCauchyPDF"},
    {8111, "cauchycdf", "statevalf[cdf,cauchy]", "stats::stdCauchyCDF"},
    {8112, "cauchyicdf", "statevalf[icdf,cauchy]", "stats::stdCauchyQuantile"},
    {8113, "fpdf", "statevalf[pdf,fratio[", "stats::fPDF"},
    {8114, "fcdf", "statevalf[cdf,fratio[", "stats::fCDF"},
    {8115, "ficdf", "statevalf[icdf,fratio[", "stats::fQuantile"},
    {8116, "gammapdf", "statevalf[pdf,gamma[", "stats::gammaPDF"},
    {8117, "gammacdf", "statevalf[cdf,gamma[", "stats::gammaCDF"},
    {8118, "gammaicdf", "statevalf[icdf,gamma[", "stats::gammaQuantile"},
    {8119, "betapdf", "statevalf[pdf,beta[", "stats::betaPDF"},
    {8120, "betacdf", "statevalf[cdf,beta[", "stats::betaCDF"},
    {8121, "betaicdf", "statevalf[icdf,beta[", "stats::betaQuantile"},
    {8122, "weibullpdf", "statevalf[pdf,weibull[", "stats::weibullPDF"},
    {8123, "weibullcdf", "statevalf[cdf,weibull[", "stats::weibullCDF"},
    {8124, "weibullicdf", "statevalf[icdf,weibull[", "stats::weibullQuantile"},
    {8125, "binomialicdf", "statevalf[idcdf,binomiald[", "stats::binomialQuantile"},
    {8126, "poissonicdf", "statevalf[idcdf,poisson[", "stats::poissonQuantile"},
    {8127, "uniformpf", "statevalf[pf,discreteuniform[", "stats::uniformPF"},
    {8130, "BesselI", "BesselI", "besselI"},
    {8131, "BesselK", "BesselK", "besselK"},
    {8132, "BesselJ", "BesselJ", "besselJ"},
    {8133, "BesselY", "BesselY", "besselY"},
    {8142, "laplace", "laplace", "transform::laplace"},
    {8143, "invlaplace", "invlaplace", "transform::invlaplace"},
    {8144, "fourier", "fourier", "transform::fourier"},
    {8145, "invfourier", "invfourier", "transform::invfourier"},
    {8146, "O", "O", "O"},
    {8147, "circ", "@", "@"},
    {8155, "fouriercos", "fouriercos", "transform::fouriercos"},
    {8156, "fouriersin", "fouriersin", "transform::fouriersin"},
    {8157, "conjugate", "conjugate", "conjugate"},
    {9000, "pi", "Pi", "PI"},
    {9001, "infinity", "infinity", "infinity"},
    {10000, "Float", "Float", "float"},
    {10001, "product", "product", "product"},
    {10002, "sum", "sum", "sum"},
    {10003, "diff", "diff", "diff"},
    {10004, "int", "int", "int"},
    {10005, "Int", "Int", "hold(int)"},
    {10007, "matrix", "matrix", "matrix"},
    {10008, "Matrix", "Matrix", "matrix"},
    {10010, "simplify", "simplify", "simplify"},
    {10013, "Sum", "Sum", "hold(sum)"},
    {10014, "list", "list", "DOM_LIST"},
    {10015, "limit", "limit", "limit"},
    {10016, "factorial", "factorial", "fact"},
    {10018, "root", "root", "surd"},
    {10019, "sqrt", "sqrt", "sqrt"},
    {10022, "member", "member", "contains"},
    {11000, "wyrpwr", "wyrpwr", "wyrpwr"},
    {11001, "wyrmatadd", "wyrmatadd", "wyrmatadd"},
    {11002, "wyrmatmul", "wyrmatmul", "wyrmatmul"},
    {11006, "subs", "subs", "subs"},
    {11008, "vector", "vector", "vector"},
    {11009, "Vector", "Vector", "Vector"},
    {11010, "curl", "curl", "linalg::curl"},
    {11011, "diverge", "diverge", "linalg::divergence"},
    {11012, "grad", "grad", "linalg::grad"},
    {11013, "crossprod", "crossprod", "linalg::crossProduct"},
    {11014, "dotprod", "dotprod", "linalg::scalarProduct"},
    {11019, ",method=laplace", ",method=laplace", ",Type=Laplace"},
    {11021, ",series", ",series", ",Type=Series"},
    {11029, "FAIL", "FAIL", "FAIL"},
    {11033, "laplacian", "laplacian", "linalg::laplacian"},
    {11034, "intersect", "intersect", "intersect"},
    {11035, "minus", "minus", "minus"},
    {11036, "union", "union", "union"},
    {11037, "piecewise", "piecewise", "piecewise"},
    {11038, "left", "left", "Left"},
    {11039, "right", "right", "Right"},
    {11040, "frobenius", "frobenius", "Frobenius"},
    {11041, "infinity", "infinity", "Infinity"},
    {11042, "exponential", "exponential", "exp"},
};

// The bracket syntax's word of a row: its own spelling, or the editor's
// name with a capital first letter (none where neither engine has a word).
const char* BracketWord(const Word& w)
{
    // Built once, on the first call, and never changed afterwards. The pointers returned below
    // point into the strings of this map, so they stay valid for callers that keep them.
    static const std::map<int, std::string> words = [] {
        // Words that the capital-letter rule would not give: 8075 would become "Ceil" but is
        // spelled "Ceiling", and 8058 keeps its lower-case "wyrnorm". 8076 has no common name and
        // gets its word only here. 8022 and 8023 share "Log", so reading "Log" back yields 8022.
        static const std::pair<int, const char*> kSpelled[] = {
            {8022, "Log"},    {8023, "Log"},         {8049, "Gamma"},       {8057, "Abs"},           {8058, "wyrnorm"},
            {8063, "Mod"},    {8075, "Ceiling"},     {9000, "Pi"},          {9001, "Infinity"},      {10004, "Integrate"},
            {10015, "Limit"}, {10003, "Derivative"}, {11006, "ReplaceAll"}, {11034, "Intersection"}, {8076, "pow"}};
        std::map<int, std::string> made;
        for (const Word& row : kWords) {
            // Skips rows such as 8009 "deg", which neither engine knows. The test of the common
            // name must also come before the string is made from it, since a std::string cannot be
            // built from null (row 8076).
            if (!row.common || (!row.maple && !row.mupad)) continue;
            std::string word = row.common;
            // Only a leading a-z is changed, so "arcsin" becomes "Arcsin" while "BesselI" and
            // ",series" stay as they are. For a distribution the bracket follows: 8090 "normalcdf"
            // ends up as "Normalcdf[".
            if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 'a' + 'A');
            // A distribution's word opens the bracket of its argument.
            if (row.code >= 8089 && row.code <= 8127) word += "[";
            made[row.code] = word;
        }
        // Must run after the loop, because it overwrites derived words: 8022 is first made "Ln"
        // and then replaced by "Log".
        for (const auto& [code, word] : kSpelled) made[code] = word;
        return made;
    }();
    // A code without a bracket word gives null, as an empty column does for the engines, so
    // callers need only one test.
    const auto found = words.find(w.code);
    return found == words.end() ? nullptr : found->second.c_str();
}

// The column of a row that applies; the result may be null. The test for no engine has to come
// first, because any kind other than bracket or MuPAD falls through to the Maple column at the
// end. Any table number except 0 means the engine's words.
const char* Pick(const Word& w, int table, int engineKind)
{
    if (table == 0 || engineKind == kNoEngine) return w.common;
    if (engineKind == kBracket) return BracketWord(w);
    return engineKind == kMupad ? w.mupad : w.maple;
}

}  // namespace

// Finds a word by its code with a linear scan of the table, after dealing with the units. A code
// in neither place gives null, and so does a row whose chosen column is empty.
const char* LookupEngineName(int table, int engineKind, int code)
{
    // Unit definitions are the same for every engine kind, so engineKind is not consulted. With
    // the unit codes 20500-23207 of the header, definitions answer to 24500-27207: code 24500 asks
    // for the definition of unit 20500. Table 0 never reaches them.
    if (table != 0 && code >= kFirstUnitCode + 4000 && code <= kLastUnitCode + 4000) return UnitDefinition(code - 4000);
    for (const Word& w : kWords)
        if (w.code == code) return Pick(w, table, engineKind);
    return nullptr;
}

// The reverse lookup, exact and case-sensitive. Where several rows share a spelling the first one
// wins, so row order matters: "sqrt" gives 8003 and never 10019. Unit definitions are not searched
// here. The 0 for a missing word cannot be confused with a row, as no row has code 0.
int FindEngineName(int table, int engineKind, const char* word, std::size_t length)
{
    for (const Word& w : kWords) {
        const char* text = Pick(w, table, engineKind);
        // The null test keeps strlen away from empty columns. Comparing the lengths first means
        // the word needs no terminating null, and that a mere prefix such as "sin" does not match
        // "sinh".
        if (text && std::strlen(text) == length && std::memcmp(text, word, length) == 0) return w.code;
    }
    return 0;
}

// Uses table 1, so with no engine running the common name is written, and a unit code plus 4000
// writes the unit's definition. An unknown code is passed over silently; a caller that must know
// has to ask LookupEngineName itself.
void WriteEngineWord(ByteBuffer& out, int engineKind, int code)
{
    if (const char* word = LookupEngineName(1, engineKind, code)) out.AppendText(word);
}

// For words that stand between operands, such as "union", which would otherwise run together with
// a name beside them. Both spaces are written even when the code has no word.
void WriteSpacedEngineWord(ByteBuffer& out, int engineKind, int code)
{
    out.AppendText(" ");
    WriteEngineWord(out, engineKind, code);
    out.AppendText(" ");
}

void WriteUnitName(ByteBuffer& out, int unitCode)
{
    // The name is written only when the lookup returns a positive result. It is then appended as a
    // null-terminated text, so the lookup has to leave a terminator within these 50 bytes.
    char name[50];
    if (LookupUnitName(unitCode, name, sizeof name) > 0) out.AppendText(name);
}

// Table 0 ignores the engine kind, so the kind passed here has no effect. Nothing is written for
// 8076, whose common name is null.
void WriteCommonWord(ByteBuffer& out, int code)
{
    if (const char* word = LookupEngineName(0, kNoEngine, code)) out.AppendText(word);
}

}  // namespace engine_words
