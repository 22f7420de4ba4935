/*
 * Turns MuPAD commands into statements the Maple-speaking host can read, and renames words of its
 * printed replies back to MuPAD. Input is first cut by SplitStatements; each statement then has
 * its calls restructured by RewriteCalls, its names replaced by RenameWords, and finally a few
 * fixed phrases patched as plain text. That order matters, because the call rewriting recognises
 * MuPAD's own names, qualifiers included, which the renaming removes. Output takes the renaming
 * step alone, with a smaller table. Nothing is kept between calls except constant word tables.
 */
#include "platform/standins/maple/host/MupadText.h"

#include <cctype>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/standins/maple/host/MapleText.h"

namespace lw::enginehost {

namespace {

// The cast keeps bytes above 127 from reaching the ctype functions as negative values, for which
// their behaviour is undefined.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The end of the name starting at i: letters, digits, underscores, and a
// library qualifier "::" joining two names.
std::size_t NameEnd(std::string_view s, std::size_t i)
{
    // The caller has already checked that s[i] starts a name, so the first character is passed
    // without a test.
    ++i;
    for (;;) {
        while (i < s.size() && IsNameChar(s[i])) ++i;
        // A qualifier joins only when a name follows it: "linalg::det" is one word, while "x::1"
        // ends after x. The ":" of ":=" never joins.
        if (i + 2 < s.size() && s[i] == ':' && s[i + 1] == ':' && IsNameStart(s[i + 2])) {
            i += 3;
            continue;
        }
        return i;
    }
}

// Rewrites every name outside strings and back-quoted names through map;
// a name the map answers empty for is kept.
template <typename Map> std::string RenameWords(std::string_view s, Map map)
{
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        // Quoted text is copied whole. A backslash escapes the next character in double quotes
        // only, and a quote left open runs to the end of the text.
        if (c == '"' || c == '`') {
            std::size_t j = i + 1;
            while (j < s.size() && s[j] != c) {
                if (s[j] == '\\' && c == '"' && j + 1 < s.size()) ++j;
                ++j;
            }
            j = j < s.size() ? j + 1 : j;
            out.append(s.substr(i, j - i));
            i = j;
            continue;
        }
        // A name starts only where no name or number runs on.
        if (IsNameStart(c) && (i == 0 || !IsNameChar(s[i - 1]))) {
            // Letters directly after a digit never get here, so the E of "2E5" stays an exponent,
            // while an E standing alone becomes exp(1).
            const std::size_t j = NameEnd(s, i);
            const std::string_view word = s.substr(i, j - i);
            // The map also gets the whole text and the position after the word, so it can decide
            // by what follows. As an empty answer means "keep", a map cannot delete a name.
            std::string replaced = map(word, s, j);
            out += replaced.empty() ? std::string(word) : replaced;
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// Keys are compared with the whole word, qualifier included. A replacement is not looked up again,
// so gamma becomes GAMMA and stays so.
const std::unordered_map<std::string_view, std::string_view>& InputWords()
{
    static const std::unordered_map<std::string_view, std::string_view> words = {
        {"PI", "Pi"},
        {"E", "exp(1)"},
        {"DIGITS", "Digits"},
        {"TRUE", "true"},
        {"FALSE", "false"},
        {"UNKNOWN", "FAIL"},
        {"fact", "factorial"},
        {"gamma", "GAMMA"},
        {"zeta", "Zeta"},
        {"sign", "signum"},
        {"arg", "argument"},
        {"besselI", "BesselI"},
        {"besselJ", "BesselJ"},
        {"besselK", "BesselK"},
        {"besselY", "BesselY"},
        {"float", "evalf"},
        {"testtype", "type"},
        {"bool", "testeq"},
        {"Dom::Matrix", "matrix"},
        {"_or", "`or`"},
        {"_and", "`and`"},
        {"linalg::nrows", "rowdim"},
        {"linalg::ncols", "coldim"},
        {"linalg::scalarProduct", "dotprod"},
        {"linalg::crossProduct", "crossprod"},
        {"linalg::divergence", "diverge"},
        {"stats::stdev", "stddev"},
        {"stats::modal", "mode"},
        {"stats::geometricMean", "geomean"},
        {"stats::harmonicMean", "harmean"},
    };
    return words;
}

// Reverses only part of InputWords: exp(1), Digits and the functions that lost a qualifier are
// left in the host's spelling.
const std::unordered_map<std::string_view, std::string_view>& OutputWords()
{
    static const std::unordered_map<std::string_view, std::string_view> words = {
        {"Pi", "PI"},           {"true", "TRUE"},       {"false", "FALSE"},     {"GAMMA", "gamma"},
        {"Zeta", "zeta"},       {"signum", "sign"},     {"factorial", "fact"},  {"argument", "arg"},
        {"BesselI", "besselI"}, {"BesselJ", "besselJ"}, {"BesselK", "besselK"}, {"BesselY", "besselY"},
    };
    return words;
}

// The library qualifiers whose functions the host knows by their own names.
constexpr std::string_view kLibraries[] = {"linalg::", "stats::", "transform::", "numeric::", "student::"};

// Answers the host's word for one MuPAD name, or empty to keep it; after is the position just past
// the name. It serves as the map of RenameWords.
std::string InputWord(std::string_view word, std::string_view s, std::size_t after)
{
    const auto& words = InputWords();
    // The table goes before the general removal of qualifiers: linalg::scalarProduct must become
    // dotprod, not scalarProduct.
    if (auto found = words.find(word); found != words.end()) return std::string(found->second);
    // hold(f): the inert form of f.
    if (word == "hold" && after < s.size() && s[after] == '(') {
        // Only the word hold is replaced here, so hold(int)(f, x) becomes Int(int)(f, x) for now;
        // HostStatement removes the leftover "(int)". Without a closing bracket, inner is empty
        // and hold stays.
        const std::size_t close = s.find(')', after);
        const std::string_view inner = close == std::string_view::npos ? std::string_view() : s.substr(after + 1, close - after - 1);
        if (inner == "int") return "Int";
        if (inner == "sum") return "Sum";
    }
    // A name with no entry of its own just loses its qualifier: linalg::det becomes det.
    for (std::string_view library : kLibraries)
        if (word.size() > library.size() && word.substr(0, library.size()) == library) return std::string(word.substr(library.size()));
    return {};
}

// Declared ahead because CallArguments needs it before its definition.
std::string Trimmed(std::string_view s);

// The top-level arguments of the call whose '(' is at open; close is set
// to the matching ')'. Empty when the brackets do not close.
std::optional<std::vector<std::string>> CallArguments(std::string_view s, std::size_t open, std::size_t& close)
{
    std::vector<std::string> args;
    int depth = 0;
    std::size_t start = open + 1;
    // Starting on the opening bracket itself brings depth to 1, so commas at depth 1 separate
    // arguments and deeper ones do not: f(a, g(b,c)) gives "a" and "g(b,c)". The kinds of bracket
    // are counted together, which lets the same code read a "[...]" list.
    for (std::size_t i = open; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"' || c == '`') {
            const std::size_t q = s.find(c, i + 1);
            if (q == std::string_view::npos) return std::nullopt;
            i = q;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) {
                const std::string last = Trimmed(s.substr(start, i - start));
                // f() has no arguments, but f(a,) has two, the second empty.
                if (!last.empty() || !args.empty()) args.push_back(last);
                close = i;
                return args;
            }
        } else if (c == ',' && depth == 1) {
            args.push_back(Trimmed(s.substr(start, i - start)));
            start = i + 1;
        }
    }
    return std::nullopt;
}

// Joins the parts from from up to, but not including, to. A range past the end gives an empty
// string, as for a distribution without parameters.
std::string Joined(const std::vector<std::string>& parts, std::size_t from, std::size_t to)
{
    std::string out;
    for (std::size_t i = from; i < to && i < parts.size(); ++i) out += (i > from ? "," : "") + parts[i];
    return out;
}

// A distribution's value in the host's library: its kind and family from
// the MuPAD name (family, then PDF/PF/CDF/Quantile; a discrete family's
// distribution function and quantile have kinds of their own).
std::optional<std::string> DistributionCall(std::string_view name, const std::vector<std::string>& args)
{
    // The first name is MuPAD's, the second the host's. The whole family must match, so stdNormal
    // is never taken for normal.
    static const std::pair<std::string_view, std::string_view> kFamilies[] = {{"stdNormal", "normald"},   {"normal", "normald"},
                                                                              {"binomial", "binomiald"},  {"poisson", "poisson"},
                                                                              {"t", "studentst"},         {"stdUniform", "uniform"},
                                                                              {"chisquare", "chisquare"}, {"exponential", "exponential"},
                                                                              {"stdCauchy", "cauchy"},    {"f", "fratio"},
                                                                              {"gamma", "gamma"},         {"beta", "beta"},
                                                                              {"weibull", "weibull"},     {"uniform", "discreteuniform"}};
    static const std::pair<std::string_view, std::string_view> kKinds[] = {
        {"PDF", "pdf"}, {"PF", "pf"}, {"CDF", "cdf"}, {"Quantile", "icdf"}};
    // The test for empty arguments protects args[0] below. Cutting the prefix changes only this
    // function's own view of the name.
    if (name.substr(0, 7) != "stats::" || args.empty()) return std::nullopt;
    name.remove_prefix(7);
    for (const auto& [suffix, kind] : kKinds) {
        if (name.size() <= suffix.size() || name.substr(name.size() - suffix.size()) != suffix) continue;
        const std::string_view family = name.substr(0, name.size() - suffix.size());
        for (const auto& [mupad, maple] : kFamilies) {
            if (family != mupad) continue;
            const bool discrete = maple == "binomiald" || maple == "poisson";
            std::string k(kind);
            if (discrete && (k == "cdf" || k == "icdf")) k = k == "cdf" ? "dcdf" : "idcdf";
            // The first argument moves to the end and the rest become the parameters:
            // stats::binomialCDF(3, 10, 0.5) gives wyrstatevalf("dcdf","binomiald",[10,0.5],3).
            // The quotes also shield the family from the later renaming, which would turn a bare
            // gamma into GAMMA.
            return "wyrstatevalf(\"" + k + "\",\"" + std::string(maple) + "\",[" + Joined(args, 1, args.size()) + "]," + args[0] + ")";
        }
    }
    // Other stats functions, such as stats::mean, end here; RewriteCalls leaves them alone and
    // InputWord later removes the qualifier.
    return std::nullopt;
}

// In the equations of a numeric solution MuPAD names the functions solved
// for bare: each bare name of functions[k] becomes its application.
std::string ApplyBareNames(const std::string& equation, const std::string& names, const std::string& functions)
{
    std::size_t namesClose = 0, functionsClose = 0;
    // Both lists arrive in brackets, such as [y] and [y(t)]. The first character is swapped for
    // "(", and CallArguments accepts the unlike closing bracket. An empty string becomes a lone
    // "(", which never closes, so the equation is returned unchanged.
    const std::string bracketedNames = "(" + names.substr(names.empty() ? 0 : 1);
    const std::string bracketedFunctions = "(" + functions.substr(functions.empty() ? 0 : 1);
    const auto n = CallArguments(bracketedNames, 0, namesClose);
    const auto f = CallArguments(bracketedFunctions, 0, functionsClose);
    // Names and functions are paired by position, so lists of unequal length leave the equation as
    // it is.
    if (!n || !f || n->size() != f->size()) return equation;
    return RenameWords(equation, [&](std::string_view word, std::string_view s, std::size_t after) {
        // A name already applied is kept, or y(t) would turn into y(t)(t). With the lists above,
        // y+t becomes y(t)+t.
        if (after < s.size() && (s[after] == '(' || IsNameChar(s[after]))) return std::string();
        for (std::size_t k = 0; k < n->size(); ++k)
            if (word == (*n)[k]) return (*f)[k];
        return std::string();
    });
}

// MuPAD's piecewise([condition, value], ...) is the host's
// piecewise(condition, value, ...); a branch "[Otherwise, value]" is the
// value alone. Nothing when an argument is no such pair.
std::optional<std::string> PiecewiseCall(const std::vector<std::string>& args)
{
    // piecewise([x<0, -x], [Otherwise, x]) gives piecewise(x<0,-x,x).
    std::string out = "piecewise(";
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        std::size_t close = 0;
        if (a.empty() || a[0] != '[') return std::nullopt;
        const auto pair = CallArguments(a, 0, close);
        // The closing bracket must be the last character of the argument, so "[a,b]+1" is refused
        // although it begins with a pair. One refused branch leaves the whole call unrewritten.
        if (!pair || pair->size() != 2 || close + 1 != a.size()) return std::nullopt;
        if (k) out += ",";
        out += (*pair)[0] == "Otherwise" ? (*pair)[1] : (*pair)[0] + "," + (*pair)[1];
    }
    return out + ")";
}

// Calls whose arguments MuPAD orders or forms otherwise: subs(f, a=b) takes
// the expression first, the matrix procedure LWXmatrix(rows, columns, list)
// is its list, a distribution's parameters follow its argument. Inner calls
// first.
std::string RewriteCalls(std::string_view s)
{
    // Copies the text from left to right and replaces recognised calls as it meets them. A call
    // counts only when its bracket follows the name directly.
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"' || c == '`') {
            const std::size_t q = s.find(c, i + 1);
            const std::size_t j = q == std::string_view::npos ? s.size() : q + 1;
            out.append(s.substr(i, j - i));
            i = j;
            continue;
        }
        if (IsNameStart(c) && (i == 0 || !IsNameChar(s[i - 1]))) {
            const std::size_t j = NameEnd(s, i);
            const std::string_view name = s.substr(i, j - i);
            std::size_t close = 0;
            // f'(x), f''(x): the derivative of f at x, as the host writes it.
            std::size_t primes = j;
            while (primes < s.size() && s[primes] == '\'') ++primes;
            // The number of primes is the order: for f''(x), j is 1 and primes is 3, giving
            // wyrdiff(f(x),x$2). With more than one argument the text is copied as written.
            if (primes > j && primes < s.size() && s[primes] == '(') {
                if (auto args = CallArguments(s, primes, close); args && args->size() == 1) {
                    const std::string& x = args->front();
                    out += "wyrdiff(" + std::string(name) + "(" + x + ")," + x + "$" + std::to_string(primes - j) + ")";
                    i = close + 1;
                    continue;
                }
            }
            if (j < s.size() && s[j] == '(' &&
                (name == "subs" || name == "LWXmatrix" || name == "wyrodenum" || name == "log" || name == "piecewise" ||
                 name.substr(0, 7) == "stats::")) {
                if (auto args = CallArguments(s, j, close)) {
                    // The arguments must be rewritten here, because after a replacement the scan
                    // jumps past the closing bracket and would miss calls inside them.
                    for (std::string& a : *args) a = RewriteCalls(a);
                    std::optional<std::string> call;
                    // subs(x^2, x=3) becomes subs(x=3,x^2).
                    if (name == "subs" && args->size() >= 2) call = "subs(" + Joined(*args, 1, args->size()) + "," + (*args)[0] + ")";
                    else if (name == "LWXmatrix" && args->size() == 3) call = (*args)[2];
                    else if (name == "log" && args->size() == 2)
                        // log(b, x): the logarithm of x to the base b, exact
                        // where it is (log(2, 8) is 3, as in MuPAD).
                        call = "simplify(log[" + (*args)[0] + "](" + (*args)[1] + "))";
                    else if (name == "piecewise") call = PiecewiseCall(*args);
                    else if (name == "wyrodenum" && args->size() >= 4) {
                        // The last three arguments are not equations: the applied functions come
                        // third from the end and the bare names second from the end. Of five
                        // arguments, the first two are therefore changed.
                        const std::size_t count = args->size();
                        for (std::size_t k = 0; k + 3 < count; ++k)
                            (*args)[k] = ApplyBareNames((*args)[k], (*args)[count - 2], (*args)[count - 3]);
                        call = "wyrodenum(" + Joined(*args, 0, count) + ")";
                    } else call = DistributionCall(name, *args);
                    // With no replacement, as for the one-argument log(x), the rewritten arguments
                    // are dropped and the original text is scanned again from just after the name.
                    if (call) {
                        out += *call;
                        i = close + 1;
                        continue;
                    }
                }
            }
            // Only the name is copied, so the scan goes on into its brackets and still finds a
            // subs inside sin(...).
            out.append(name);
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

std::string Trimmed(std::string_view s)
{
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

// The word must end there: "delete a" matches "delete", but "deleted" does not.
bool StartsWithWord(std::string_view s, std::string_view word)
{
    return s.size() >= word.size() && s.substr(0, word.size()) == word && (s.size() == word.size() || !IsNameChar(s[word.size()]));
}

// One statement in the host's reading; empty when it does nothing there.
std::string HostStatement(const std::string& statement)
{
    // SplitStatements has already trimmed the text, so the prefix can be tested at position 0. An
    // empty answer drops the statement together with its terminator.
    if (statement.compare(0, 6, "Pref::") == 0) return {};
    if (StartsWithWord(statement, "delete")) {
        // delete a, b: the names forgotten.
        std::string names;
        // Starts just past the six letters of "delete".
        std::size_t i = 6;
        while (i < statement.size()) {
            while (i < statement.size() && (statement[i] == ',' || std::isspace(static_cast<unsigned char>(statement[i])))) ++i;
            std::size_t j = i;
            while (j < statement.size() && statement[j] != ',') ++j;
            const std::string name = Trimmed(std::string_view(statement).substr(i, j - i));
            // delete a, b becomes unassign('a','b'). The quotes pass the names themselves instead
            // of their values.
            if (!name.empty()) names += (names.empty() ? "'" : ",'") + name + "'";
            i = j;
        }
        return names.empty() ? std::string() : "unassign(" + names + ")";
    }
    if (StartsWithWord(statement, "fread")) {
        // fread("file"): the file read.
        const std::size_t open = statement.find('(');
        const std::size_t close = statement.rfind(')');
        // Keeps the quotes around the file name, since ReadFileName accepts only a quoted one:
        // fread("a.mu") becomes read "a.mu". Without a pair of brackets the statement takes the
        // ordinary path below.
        if (open != std::string::npos && close != std::string::npos && close > open)
            return "read " + Trimmed(std::string_view(statement).substr(open + 1, close - open - 1));
    }
    // Calls go first: DistributionCall looks for the "stats::" that InputWord strips. Renaming
    // afterwards also reaches the arguments that were moved, so a PI inside them still becomes Pi.
    std::string out = RenameWords(RewriteCalls(statement), InputWord);
    // hold(int) became Int(int): the bracket of the inert form goes.
    for (std::string_view inert : {"Int(int)", "Sum(sum)"}) {
        // Both inert names have three letters, so the first three characters of the pattern are
        // the replacement.
        for (std::size_t at = out.find(inert); at != std::string::npos; at = out.find(inert, at))
            out.replace(at, inert.size(), inert.substr(0, 3));
    }
    // The solving methods of an equation are options in MuPAD and words or
    // settings in the host's reading.
    static constexpr std::pair<std::string_view, std::string_view> kMethods[] = {{"Type=Series", "series"},
                                                                                 {"Type=Laplace", "method=laplace"}};
    for (const auto& [mupad, host] : kMethods) {
        // The search resumes after the inserted text, so a replacement is never examined again.
        for (std::size_t at = out.find(mupad); at != std::string::npos; at = out.find(mupad, at + host.size()))
            out.replace(at, mupad.size(), host);
    }
    return out;
}

}  // namespace

// Statements with no counterpart vanish, and the others keep their order: "a:=PI: subs(a*x,x=2)"
// becomes "a:=Pi:subs(x=2,a*x);".
std::string MupadToHostInput(std::string_view command)
{
    std::string out;
    for (const Statement& statement : SplitStatements(command)) {
        const std::string host = HostStatement(statement.text);
        if (host.empty()) continue;
        out += host;
        // A last statement without a terminator counts as shown, so it gets a ';' here.
        out += statement.showResult ? ';' : ':';
    }
    return out;
}

// Renames words only, with no regard to what follows them: 2*Pi becomes 2*PI, and quoted text
// stays as printed.
std::string HostToMupadOutput(std::string_view printed)
{
    return RenameWords(printed, [](std::string_view word, std::string_view, std::size_t) {
        const auto& words = OutputWords();
        const auto found = words.find(word);
        return found == words.end() ? std::string() : std::string(found->second);
    });
}

}  // namespace lw::enginehost
