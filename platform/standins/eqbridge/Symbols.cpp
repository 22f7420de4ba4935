/*
 * Maps the names of TeX commands, written without their backslash, to what is needed to set them:
 * a role, a typeface, a character code and, for big operators, a template with its settings. The
 * data is one constant table, and the lookup goes through a hash index over it that is built on
 * the first call and not changed afterwards. The index holds pointers into the table, so callers
 * receive the rows themselves and not copies. A new symbol therefore needs just a new row,
 * provided its name is not there already.
 */
#include "Symbols.h"

#include <unordered_map>

namespace eqbridge {
namespace {

// Covers more than letters: binary operators such as times, punctuation such as % and large
// operators without a template, such as bigoplus, are ordinary too. Among the Greek letters, mind
// epsilon and phi: the plain names take the symbol forms 0x03F5 and 0x03D5, while varepsilon and
// varphi take the basic letters 0x03B5 and 0x03C6. For theta, rho and sigma it is the plain name
// that has the basic letter.
constexpr Role O = Role::Ordinary;
// Arrows count as relations as well. The role belongs to the name and not to the character: perp
// is a relation and bot is ordinary, though both give 0x22A5, so a role cannot be found from the
// code alone.
constexpr Role R = Role::Relation;
// The role does not say which side a delimiter stands on: lvert and rvert have the same role, face
// and code and differ in name alone. Backslash and surd stand among the delimiters in the table
// but are ordinary, so the role has to be read from the row and not from the group it is listed
// in.
constexpr Role D = Role::Delimiter;
// These rows carry the code 0, because a name such as sin is a word and has no single character.
// Role, face and code are the same in all of them, so the name is the one thing that tells them
// apart, and the code must not be put out as a character.
constexpr Role F = Role::Function;

// Each row gives name, role, face and 16-bit character code; big operators add a template, a
// number and a flag, which the other rows leave at their defaults. The four integrals share
// kTmplIntegral and are told apart by the number: int 0, iint 1, iiint 2, oint 3. The flag is
// false for them and true for sum, prod, coprod, bigcup and bigcap. Several names may share a
// code, as le and leq do with 0x2264, and long arrows use the code of the short ones, so a code
// does not lead back to a single name.
constexpr Symbol kSymbols[] = {
    // Lower-case Greek.
    {"alpha", O, kFaceLowerGreek, 0x03B1}, {"beta", O, kFaceLowerGreek, 0x03B2},
    {"gamma", O, kFaceLowerGreek, 0x03B3}, {"delta", O, kFaceLowerGreek, 0x03B4},
    {"epsilon", O, kFaceLowerGreek, 0x03F5}, {"varepsilon", O, kFaceLowerGreek, 0x03B5},
    {"zeta", O, kFaceLowerGreek, 0x03B6}, {"eta", O, kFaceLowerGreek, 0x03B7},
    {"theta", O, kFaceLowerGreek, 0x03B8}, {"vartheta", O, kFaceLowerGreek, 0x03D1},
    {"iota", O, kFaceLowerGreek, 0x03B9}, {"kappa", O, kFaceLowerGreek, 0x03BA},
    {"lambda", O, kFaceLowerGreek, 0x03BB}, {"mu", O, kFaceLowerGreek, 0x03BC},
    {"nu", O, kFaceLowerGreek, 0x03BD}, {"xi", O, kFaceLowerGreek, 0x03BE},
    {"omicron", O, kFaceLowerGreek, 0x03BF}, {"pi", O, kFaceLowerGreek, 0x03C0},
    {"varpi", O, kFaceLowerGreek, 0x03D6}, {"rho", O, kFaceLowerGreek, 0x03C1},
    {"varrho", O, kFaceLowerGreek, 0x03F1}, {"sigma", O, kFaceLowerGreek, 0x03C3},
    {"varsigma", O, kFaceLowerGreek, 0x03C2}, {"tau", O, kFaceLowerGreek, 0x03C4},
    {"upsilon", O, kFaceLowerGreek, 0x03C5}, {"phi", O, kFaceLowerGreek, 0x03D5},
    {"varphi", O, kFaceLowerGreek, 0x03C6}, {"chi", O, kFaceLowerGreek, 0x03C7},
    {"psi", O, kFaceLowerGreek, 0x03C8}, {"omega", O, kFaceLowerGreek, 0x03C9},
    // Upper-case Greek, with the editor's upright spellings.
    {"Gamma", O, kFaceUpperGreek, 0x0393}, {"Delta", O, kFaceUpperGreek, 0x0394},
    {"Theta", O, kFaceUpperGreek, 0x0398}, {"Lambda", O, kFaceUpperGreek, 0x039B},
    {"Xi", O, kFaceUpperGreek, 0x039E}, {"Pi", O, kFaceUpperGreek, 0x03A0},
    {"Sigma", O, kFaceUpperGreek, 0x03A3}, {"Upsilon", O, kFaceUpperGreek, 0x03A5},
    {"Phi", O, kFaceUpperGreek, 0x03A6}, {"Psi", O, kFaceUpperGreek, 0x03A8},
    {"Omega", O, kFaceUpperGreek, 0x03A9},
    {"upGamma", O, kFaceUpperGreek, 0x0393}, {"upDelta", O, kFaceUpperGreek, 0x0394},
    {"upTheta", O, kFaceUpperGreek, 0x0398}, {"upLambda", O, kFaceUpperGreek, 0x039B},
    {"upXi", O, kFaceUpperGreek, 0x039E}, {"upPi", O, kFaceUpperGreek, 0x03A0},
    {"upSigma", O, kFaceUpperGreek, 0x03A3}, {"upUpsilon", O, kFaceUpperGreek, 0x03A5},
    {"upPhi", O, kFaceUpperGreek, 0x03A6}, {"upPsi", O, kFaceUpperGreek, 0x03A8},
    {"upOmega", O, kFaceUpperGreek, 0x03A9},
    // Relations.
    {"le", R, kFaceSymbol, 0x2264}, {"leq", R, kFaceSymbol, 0x2264},
    {"ge", R, kFaceSymbol, 0x2265}, {"geq", R, kFaceSymbol, 0x2265},
    {"ne", R, kFaceSymbol, 0x2260}, {"neq", R, kFaceSymbol, 0x2260},
    {"approx", R, kFaceSymbol, 0x2248}, {"equiv", R, kFaceSymbol, 0x2261},
    {"sim", R, kFaceSymbol, 0x223C}, {"simeq", R, kFaceSymbol, 0x2243},
    {"cong", R, kFaceSymbol, 0x2245}, {"propto", R, kFaceSymbol, 0x221D},
    {"in", R, kFaceSymbol, 0x2208}, {"notin", R, kFaceSymbol, 0x2209},
    {"ni", R, kFaceSymbol, 0x220B}, {"subset", R, kFaceSymbol, 0x2282},
    {"supset", R, kFaceSymbol, 0x2283}, {"subseteq", R, kFaceSymbol, 0x2286},
    {"supseteq", R, kFaceSymbol, 0x2287}, {"ll", R, kFaceSymbol, 0x226A},
    {"gg", R, kFaceSymbol, 0x226B}, {"prec", R, kFaceSymbol, 0x227A},
    {"succ", R, kFaceSymbol, 0x227B}, {"perp", R, kFaceSymbol, 0x22A5},
    {"parallel", R, kFaceSymbol, 0x2225}, {"mid", R, kFaceSymbol, 0x2223},
    {"to", R, kFaceSymbol, 0x2192}, {"rightarrow", R, kFaceSymbol, 0x2192},
    {"leftarrow", R, kFaceSymbol, 0x2190}, {"gets", R, kFaceSymbol, 0x2190},
    {"leftrightarrow", R, kFaceSymbol, 0x2194}, {"Rightarrow", R, kFaceSymbol, 0x21D2},
    {"Leftarrow", R, kFaceSymbol, 0x21D0}, {"Leftrightarrow", R, kFaceSymbol, 0x21D4},
    {"implies", R, kFaceSymbol, 0x21D2}, {"iff", R, kFaceSymbol, 0x21D4},
    {"longrightarrow", R, kFaceSymbol, 0x2192}, {"Longrightarrow", R, kFaceSymbol, 0x21D2},
    {"mapsto", R, kFaceSymbol, 0x21A6}, {"uparrow", R, kFaceSymbol, 0x2191},
    {"downarrow", R, kFaceSymbol, 0x2193}, {"updownarrow", R, kFaceSymbol, 0x2195},
    {"Uparrow", R, kFaceSymbol, 0x21D1}, {"Downarrow", R, kFaceSymbol, 0x21D3},
    {"nearrow", R, kFaceSymbol, 0x2197}, {"searrow", R, kFaceSymbol, 0x2198},
    {"nwarrow", R, kFaceSymbol, 0x2196}, {"swarrow", R, kFaceSymbol, 0x2199},
    {"hookrightarrow", R, kFaceSymbol, 0x21AA}, {"hookleftarrow", R, kFaceSymbol, 0x21A9},
    {"longleftarrow", R, kFaceSymbol, 0x2190}, {"longleftrightarrow", R, kFaceSymbol, 0x2194},
    {"Longleftarrow", R, kFaceSymbol, 0x21D0}, {"Longleftrightarrow", R, kFaceSymbol, 0x21D4},
    {"longmapsto", R, kFaceSymbol, 0x21A6}, {"rightleftharpoons", R, kFaceSymbol, 0x21CC},
    // Binary operators and other symbols.
    {"times", O, kFaceSymbol, 0x00D7}, {"div", O, kFaceSymbol, 0x00F7},
    {"pm", O, kFaceSymbol, 0x00B1}, {"mp", O, kFaceSymbol, 0x2213},
    {"cdot", O, kFaceSymbol, 0x22C5}, {"circ", O, kFaceSymbol, 0x2218},
    {"bullet", O, kFaceSymbol, 0x2022}, {"ast", O, kFaceSymbol, 0x2217},
    {"star", O, kFaceSymbol, 0x22C6}, {"oplus", O, kFaceSymbol, 0x2295},
    {"otimes", O, kFaceSymbol, 0x2297}, {"cup", O, kFaceSymbol, 0x222A},
    {"cap", O, kFaceSymbol, 0x2229}, {"setminus", O, kFaceSymbol, 0x2216},
    {"wedge", O, kFaceSymbol, 0x2227}, {"land", O, kFaceSymbol, 0x2227},
    {"vee", O, kFaceSymbol, 0x2228}, {"lor", O, kFaceSymbol, 0x2228},
    {"neg", O, kFaceSymbol, 0x00AC}, {"lnot", O, kFaceSymbol, 0x00AC},
    {"forall", O, kFaceSymbol, 0x2200}, {"exists", O, kFaceSymbol, 0x2203},
    {"emptyset", O, kFaceSymbol, 0x2205}, {"varnothing", O, kFaceSymbol, 0x2205},
    {"infty", O, kFaceSymbol, 0x221E}, {"partial", O, kFaceSymbol, 0x2202},
    {"nabla", O, kFaceSymbol, 0x2207}, {"angle", O, kFaceSymbol, 0x2220},
    {"triangle", O, kFaceSymbol, 0x25B3}, {"hbar", O, kFaceSymbol, 0x210F},
    {"ell", O, kFaceSymbol, 0x2113}, {"Re", O, kFaceSymbol, 0x211C},
    // Physics classes' own letters: the reduced wavelength (a barred lambda)
    // and the identity operator (a double-struck one, which has no 16-bit
    // code point of its own: the format keeps the digit).
    {"lambdabar", O, kFaceSymbol, 0x019B}, {"openone", O, kFaceSymbol, 0x0031},
    {"Im", O, kFaceSymbol, 0x2111}, {"aleph", O, kFaceSymbol, 0x2135},
    {"wp", O, kFaceSymbol, 0x2118}, {"prime", O, kFaceSymbol, 0x2032},
    {"ldots", O, kFaceSymbol, 0x2026}, {"dots", O, kFaceSymbol, 0x2026},
    {"cdots", O, kFaceSymbol, 0x22EF}, {"vdots", O, kFaceSymbol, 0x22EE},
    {"ddots", O, kFaceSymbol, 0x22F1}, {"top", O, kFaceSymbol, 0x22A4},
    {"bot", O, kFaceSymbol, 0x22A5}, {"lhd", O, kFaceSymbol, 0x22B2}, {"rhd", O, kFaceSymbol, 0x22B3}, {"colon", O, kFaceText, ':'},
    // The rest of LaTeX's binary operators, relations and symbols, and
    // the curly and small relations of the AMS fonts. Large operators
    // without a template of their own are set as symbols with scripts.
    {"sqcap", O, kFaceSymbol, 0x2293}, {"sqcup", O, kFaceSymbol, 0x2294},
    {"uplus", O, kFaceSymbol, 0x228E}, {"amalg", O, kFaceSymbol, 0x2A3F},
    {"diamond", O, kFaceSymbol, 0x22C4}, {"bigtriangleup", O, kFaceSymbol, 0x25B3},
    {"bigtriangledown", O, kFaceSymbol, 0x25BD}, {"triangleleft", O, kFaceSymbol, 0x25C3},
    {"triangleright", O, kFaceSymbol, 0x25B9}, {"ominus", O, kFaceSymbol, 0x2296},
    {"oslash", O, kFaceSymbol, 0x2298}, {"odot", O, kFaceSymbol, 0x2299},
    {"bigcirc", O, kFaceSymbol, 0x25EF}, {"dagger", O, kFaceSymbol, 0x2020},
    {"ddagger", O, kFaceSymbol, 0x2021}, {"wr", O, kFaceSymbol, 0x2240},
    {"preceq", R, kFaceSymbol, 0x2AAF}, {"succeq", R, kFaceSymbol, 0x2AB0},
    {"sqsubseteq", R, kFaceSymbol, 0x2291}, {"sqsupseteq", R, kFaceSymbol, 0x2292},
    {"sqsubset", R, kFaceSymbol, 0x228F}, {"sqsupset", R, kFaceSymbol, 0x2290},
    {"frown", R, kFaceSymbol, 0x2322}, {"smile", R, kFaceSymbol, 0x2323},
    {"smallfrown", R, kFaceSymbol, 0x2322}, {"smallsmile", R, kFaceSymbol, 0x2323},
    {"preccurlyeq", R, kFaceSymbol, 0x227C}, {"succcurlyeq", R, kFaceSymbol, 0x227D},
    {"vdash", R, kFaceSymbol, 0x22A2}, {"dashv", R, kFaceSymbol, 0x22A3},
    {"models", R, kFaceSymbol, 0x22A7}, {"bowtie", R, kFaceSymbol, 0x22C8},
    {"asymp", R, kFaceSymbol, 0x224D}, {"doteq", R, kFaceSymbol, 0x2250},
    {"bigwedge", O, kFaceSymbol, 0x22C0}, {"bigvee", O, kFaceSymbol, 0x22C1},
    {"bigsqcup", O, kFaceSymbol, 0x2A06}, {"bigoplus", O, kFaceSymbol, 0x2A01},
    {"bigotimes", O, kFaceSymbol, 0x2A02}, {"bigodot", O, kFaceSymbol, 0x2A00},
    {"biguplus", O, kFaceSymbol, 0x2A04}, {"ldotp", O, kFaceText, '.'},
    {"cdotp", O, kFaceSymbol, 0x22C5}, {"clubsuit", O, kFaceSymbol, 0x2663},
    {"diamondsuit", O, kFaceSymbol, 0x2662}, {"heartsuit", O, kFaceSymbol, 0x2661},
    {"spadesuit", O, kFaceSymbol, 0x2660}, {"flat", O, kFaceSymbol, 0x266D},
    {"natural", O, kFaceSymbol, 0x266E}, {"sharp", O, kFaceSymbol, 0x266F},
    {"%", O, kFaceText, '%'}, {"#", O, kFaceText, '#'}, {"&", O, kFaceText, '&'},
    {"_", O, kFaceText, '_'}, {"$", O, kFaceText, '$'},
    // Delimiters.
    {"{", D, kFaceSymbol, '{'}, {"}", D, kFaceSymbol, '}'},
    {"lbrace", D, kFaceSymbol, '{'}, {"rbrace", D, kFaceSymbol, '}'},
    {"lbrack", D, kFaceText, '['}, {"rbrack", D, kFaceText, ']'},
    {"langle", D, kFaceSymbol, 0x2329}, {"rangle", D, kFaceSymbol, 0x232A},
    {"lfloor", D, kFaceSymbol, 0x230A}, {"rfloor", D, kFaceSymbol, 0x230B},
    {"lceil", D, kFaceSymbol, 0x2308}, {"rceil", D, kFaceSymbol, 0x2309},
    {"lvert", D, kFaceSymbol, '|'}, {"rvert", D, kFaceSymbol, '|'},
    {"lVert", D, kFaceSymbol, 0x2016}, {"rVert", D, kFaceSymbol, 0x2016},
    {"backslash", O, kFaceSymbol, '\\'}, {"surd", O, kFaceSymbol, 0x221A},
    {"dotsb", O, kFaceSymbol, 0x22EF}, {"dotsm", O, kFaceSymbol, 0x22EF}, {"dotsc", O, kFaceSymbol, 0x2026},
    {"dotsi", O, kFaceSymbol, 0x22EF}, {"dotso", O, kFaceSymbol, 0x2026}, {"vert", D, kFaceSymbol, '|'}, {"|", D, kFaceSymbol, 0x2016}, {"Vert", D, kFaceSymbol, 0x2016},
    // Big operators.
    {"sum", Role::BigOp, kFaceSymbol, 0x2211, kTmplSum, 0, true},
    {"prod", Role::BigOp, kFaceSymbol, 0x220F, kTmplProduct, 0, true},
    {"coprod", Role::BigOp, kFaceSymbol, 0x2210, kTmplCoproduct, 0, true},
    {"bigcup", Role::BigOp, kFaceSymbol, 0x22C3, kTmplUnion, 0, true},
    {"bigcap", Role::BigOp, kFaceSymbol, 0x22C2, kTmplIntersection, 0, true},
    {"int", Role::BigOp, kFaceSymbol, 0x222B, kTmplIntegral, 0, false},
    {"iint", Role::BigOp, kFaceSymbol, 0x222C, kTmplIntegral, 1, false},
    {"iiint", Role::BigOp, kFaceSymbol, 0x222D, kTmplIntegral, 2, false},
    {"oint", Role::BigOp, kFaceSymbol, 0x222E, kTmplIntegral, 3, false},
    // Function names.
    {"sin", F, kFaceFunction, 0}, {"cos", F, kFaceFunction, 0}, {"tan", F, kFaceFunction, 0},
    {"cot", F, kFaceFunction, 0}, {"sec", F, kFaceFunction, 0}, {"csc", F, kFaceFunction, 0},
    {"sinh", F, kFaceFunction, 0}, {"cosh", F, kFaceFunction, 0}, {"tanh", F, kFaceFunction, 0},
    {"coth", F, kFaceFunction, 0}, {"arcsin", F, kFaceFunction, 0}, {"arccos", F, kFaceFunction, 0},
    {"arctan", F, kFaceFunction, 0}, {"log", F, kFaceFunction, 0}, {"ln", F, kFaceFunction, 0},
    {"lg", F, kFaceFunction, 0}, {"exp", F, kFaceFunction, 0}, {"det", F, kFaceFunction, 0},
    {"dim", F, kFaceFunction, 0}, {"ker", F, kFaceFunction, 0}, {"hom", F, kFaceFunction, 0},
    {"arg", F, kFaceFunction, 0}, {"deg", F, kFaceFunction, 0}, {"gcd", F, kFaceFunction, 0},
    {"max", F, kFaceFunction, 0}, {"min", F, kFaceFunction, 0}, {"sup", F, kFaceFunction, 0},
    {"inf", F, kFaceFunction, 0}, {"lim", F, kFaceFunction, 0}, {"Pr", F, kFaceFunction, 0},
    {"bmod", F, kFaceFunction, 0}, {"mod", F, kFaceFunction, 0},
};

}  // namespace

// Looks a name up exactly as spelled, with case counting: vert gives '|' while Vert gives 0x2016,
// and gamma and Gamma are different letters. The name must come without its backslash, so the
// command for a literal percent sign is looked up as "%". The view is read during the call and not
// kept, so the caller's text may go away afterwards.
const Symbol* FindSymbol(std::string_view name)
{
    // The lambda runs once, when the function is first called; C++ guarantees that for a local
    // static even if several threads arrive together. Later calls just read the finished map, and
    // since it is const they need no lock of their own.
    static const std::unordered_map<std::string_view, const Symbol*> table = [] {
        // The keys are views of the names in the table and the values are addresses of its rows.
        // Both stay valid because kSymbols is a namespace-scope constant that lives as long as the
        // program; a table built at run time inside the lambda would leave them dangling.
        std::unordered_map<std::string_view, const Symbol*> t;
        // The loop variable must be a reference: with a copy, &s would be the address of a local
        // that ends with each pass. emplace does not replace an existing key, so if a name were
        // listed twice the earlier row would win and the later one would be ignored without any
        // message.
        for (const Symbol& s : kSymbols) t.emplace(s.name, &s);
        return t;
    }();
    // find leaves the map as it is; operator[] would add an entry for an unknown name and does not
    // compile on a const map.
    const auto it = table.find(name);
    // Null means that the name is not in the table, and the caller has to test for it before
    // reading the row. Otherwise the pointer leads into kSymbols: it stays valid to the end of the
    // program, must not be freed, and is the same for repeated lookups of one name.
    return it == table.end() ? nullptr : it->second;
}

}  // namespace eqbridge
