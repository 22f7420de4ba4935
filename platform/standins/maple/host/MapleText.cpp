#include "platform/standins/maple/host/MapleText.h"

#include <cctype>
#include <unordered_map>

namespace lw::enginehost {

namespace {

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Skips a quoted run starting at i (on the opening quote); i ends after the
// closing quote, or at the end when there is none.
std::size_t SkipQuoted(std::string_view s, std::size_t i)
{
    const char q = s[i++];
    while (i < s.size() && s[i] != q) {
        if (s[i] == '\\' && q == '"' && i + 1 < s.size()) ++i;
        ++i;
    }
    return i < s.size() ? i + 1 : i;
}

// When a quoted run (string or back-quoted name) starts at i, copies it to
// out unchanged, moves i past it and answers true.
bool CopyQuoted(std::string_view s, std::size_t& i, std::string& out)
{
    if (s[i] != '"' && s[i] != '`') return false;
    const std::size_t j = SkipQuoted(s, i);
    out.append(s.substr(i, j - i));
    i = j;
    return true;
}

std::size_t SkipSpace(std::string_view s, std::size_t i)
{
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

}  // namespace

std::vector<Statement> SplitStatements(std::string_view s)
{
    std::vector<Statement> out;
    std::string current;
    int brackets = 0;
    int blocks = 0;
    auto finish = [&](bool show) {
        std::size_t a = 0;
        while (a < current.size() && std::isspace(static_cast<unsigned char>(current[a]))) ++a;
        std::size_t b = current.size();
        while (b > a && std::isspace(static_cast<unsigned char>(current[b - 1]))) --b;
        if (b > a) out.push_back({current.substr(a, b - a), show});
        current.clear();
    };
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"' || c == '`' || c == '\'') {
            const std::size_t j = c == '\'' ? i + 1 : SkipQuoted(s, i);
            current.append(s.substr(i, j - i));
            i = j;
            continue;
        }
        if (c == '#') {
            while (i < s.size() && s[i] != '\n') ++i;
            continue;
        }
        if (IsNameStart(c)) {
            std::size_t j = i;
            while (j < s.size() && IsNameChar(s[j])) ++j;
            const std::string_view word = s.substr(i, j - i);
            current.append(word);
            if (word == "proc" || word == "if" || word == "do" || word == "module") {
                ++blocks;
            } else if (word == "fi" || word == "od") {
                if (blocks > 0) --blocks;
            } else if (word == "end") {
                if (blocks > 0) --blocks;
                // "end proc", "end if", ...: the second word belongs to the end.
                std::size_t k = SkipSpace(s, j);
                std::size_t e = k;
                while (e < s.size() && IsNameChar(s[e])) ++e;
                const std::string_view next = s.substr(k, e - k);
                if (next == "proc" || next == "if" || next == "do" || next == "module") {
                    current.append(s.substr(j, e - j));
                    j = e;
                }
            }
            i = j;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') ++brackets;
        if ((c == ')' || c == ']' || c == '}') && brackets > 0) --brackets;
        const bool top = brackets == 0 && blocks == 0;
        if (top && c == ';') {
            finish(true);
            ++i;
            continue;
        }
        if (top && c == ':' && !(i + 1 < s.size() && (s[i + 1] == '=' || s[i + 1] == ':' || s[i + 1] == '-'))) {
            if (i > 0 && s[i - 1] == ':') {  // the second colon of "::"
                current.push_back(c);
                ++i;
                continue;
            }
            finish(false);
            ++i;
            continue;
        }
        current.push_back(c);
        ++i;
    }
    finish(true);
    return out;
}

std::string ReadFileName(std::string_view s)
{
    std::size_t i = SkipSpace(s, 0);
    if (s.substr(i, 4) != "read") return {};
    i += 4;
    if (i < s.size() && IsNameChar(s[i])) return {};
    i = SkipSpace(s, i);
    if (i >= s.size() || (s[i] != '`' && s[i] != '"')) return {};
    const std::size_t j = SkipQuoted(s, i);
    if (j < 2 || s[j - 1] != s[i] || j == i + 1) return {};
    if (SkipSpace(s, j) != s.size()) return {};
    return std::string(s.substr(i + 1, j - i - 2));
}

// Names that start with '_' are units to giac; Maple's own (_EnvExplicit,
// _C1) travel under this prefix instead, and get their '_' back in output.
constexpr std::string_view kUnderscoreName = "lwU_";

// The editor's document names are "q", the document's number and the name
// (q2a is document 2's a). Some of them are names giac reserves (q2a is one
// of its commands), so every such name travels under this prefix and loses
// it again in output.
constexpr std::string_view kDocumentName = "lwQ_";

bool IsDocumentName(std::string_view word)
{
    if (word.size() < 3 || word[0] != 'q') return false;
    std::size_t i = 1;
    while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) ++i;
    return i > 1 && i < word.size();
}

// From after "statevalf" at i: "[kind,distribution[parameters]](" or
// "[kind,distribution](" rewritten as the opening of the library's call,
// the parameters translated; answers the position after the "(", or 0
// (nothing written) when the text has another form.
static std::size_t StatevalfCall(std::string_view s, std::size_t i, std::string& call)
{
    auto name = [&](std::size_t& at) {
        at = SkipSpace(s, at);
        const std::size_t start = at;
        while (at < s.size() && IsNameChar(s[at])) ++at;
        return s.substr(start, at - start);
    };
    auto expect = [&](std::size_t& at, char c) {
        at = SkipSpace(s, at);
        if (at >= s.size() || s[at] != c) return false;
        ++at;
        return true;
    };
    std::size_t at = i;
    if (!expect(at, '[')) return 0;
    const std::string_view kind = name(at);
    if (kind.empty() || !expect(at, ',')) return 0;
    const std::string_view distribution = name(at);
    if (distribution.empty()) return 0;
    std::string parameters;
    at = SkipSpace(s, at);
    if (at < s.size() && s[at] == '[') {
        int depth = 0;
        const std::size_t open = at;
        for (; at < s.size(); ++at) {
            if (s[at] == '[' || s[at] == '(') ++depth;
            if ((s[at] == ']' || s[at] == ')') && --depth == 0) break;
        }
        if (at >= s.size()) return 0;
        parameters = TranslateInput(s.substr(open + 1, at - open - 1));
        ++at;
    }
    if (!expect(at, ']') || !expect(at, '(')) return 0;
    call = "wyrstatevalf(\"" + std::string(kind) + "\",\"" + std::string(distribution) + "\",[" + parameters + "],";
    return at;
}

// root(x, n) at i (just after the name): the engine's root(n, x), each
// argument translated; 0 when no call of two arguments follows.
static std::size_t SwappedRootCall(std::string_view s, std::size_t i, std::string& call)
{
    std::size_t at = SkipSpace(s, i);
    if (at >= s.size() || s[at] != '(') return 0;
    const std::size_t open = at;
    std::size_t comma = std::string_view::npos;
    int depth = 0;
    for (; at < s.size(); ++at) {
        const char c = s[at];
        if (c == '(' || c == '[' || c == '{') ++depth;
        else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) break;
        } else if (c == ',' && depth == 1) {
            if (comma != std::string_view::npos) return 0;
            comma = at;
        }
    }
    if (at >= s.size() || comma == std::string_view::npos) return 0;
    call = "root(" + TranslateInput(s.substr(comma + 1, at - comma - 1)) + "," + TranslateInput(s.substr(open + 1, comma - open - 1)) + ")";
    return at + 1;
}

std::string TranslateInput(std::string_view s)
{
    static const std::unordered_map<std::string_view, std::string_view> names = {
        {"infinity", "(+infinity)"},
        // Maple's solve finds complex roots too.
        {"solve", "csolve"},
        {"Matrix", "matrix"},
        {"Determinant", "det"},
        {"MatrixInverse", "inverse"},
        {"Transpose", "transpose"},
        {"RowDimension", "rowdim"},
        {"ColumnDimension", "coldim"},
        {"GAMMA", "Gamma"},
        {"Re", "re"},
        {"Im", "im"},
        {"conjugate", "conj"},
        {"signum", "sign"},
        {"crossprod", "cross"},
        // The engine's own "vector" is a geometric object.
        {"vector", "wyrvector"},
        {"gausselim", "wyrgausselim"},
        {"gaussjord", "rref"},
        {"standarddeviation", "stddev"},
        {"linearcorrelation", "correlation"},
        // Maple's linear algebra the engine has no word for (or another
        // meaning of the word): the library's procedures answer.
        {"adjoint", "wyradjoint"},
        {"orthog", "wyrorthog"},
        {"permanent", "wyrpermanent"},
        {"norm", "wyrmatnorm"},
        {"jacobian", "wyrjacobian"},
        {"wronskian", "wyrwronskian"},
        {"ffgausselim", "wyrffgausselim"},
        {"singularvals", "wyrsingularvals"},
        {"maximize", "wyrmaximize"},
        {"minimize", "wyrminimize"},
        {"feasible", "wyrfeasible"},
        {"frobenius", "wyrfrobenius"},
        {"cond", "wyrcond"},
        {"dual", "wyrdual"},
        {"standardize", "wyrstandardize"},
        {"eigenvects", "wyreigenvects"},
        {"QRdecomp", "wyrQRdecomp"},
        {"stack", "wyrstack"},
    };
    std::string out;
    out.reserve(s.size() + 16);
    std::size_t i = 0;
    while (i < s.size()) {
        if (CopyQuoted(s, i, out)) continue;
        const char c = s[i];
        if (c == '*' && i + 1 < s.size() && s[i + 1] == '*') {
            out.push_back('^');
            i += 2;
            continue;
        }
        if (IsNameStart(c) && (i == 0 || !IsNameChar(s[i - 1]))) {
            std::size_t j = i;
            while (j < s.size() && IsNameChar(s[j])) ++j;
            std::string_view word = s.substr(i, j - i);
            // statevalf[kind, distribution[parameters]](x): the library's
            // wyrstatevalf("kind", "distribution", [parameters], x).
            if (word == "statevalf") {
                std::string call;
                const std::size_t after = StatevalfCall(s, j, call);
                if (after != 0) {
                    out += call;
                    i = after;
                    continue;
                }
            }
            // linalg[f], LinearAlgebra[f] and describe[f]: the plain function f.
            if ((word == "linalg" || word == "LinearAlgebra" || word == "describe") && j < s.size() && s[j] == '[') {
                std::size_t k = SkipSpace(s, j + 1);
                std::size_t e = k;
                while (e < s.size() && IsNameChar(s[e])) ++e;
                const std::size_t close = SkipSpace(s, e);
                if (e > k && close < s.size() && s[close] == ']') {
                    word = s.substr(k, e - k);
                    j = close + 1;
                }
            }
            // Maple's root(x, n) is the n-th root of x; the engine's root
            // takes its two arguments the other way round.
            if (word == "root") {
                std::string call;
                const std::size_t after = SwappedRootCall(s, j, call);
                if (after != 0) {
                    out += call;
                    i = after;
                    continue;
                }
            }
            auto it = names.find(word);
            if (it != names.end()) out.append(it->second);
            else if (word[0] == '_') out.append(kUnderscoreName).append(word.substr(1));
            else if (IsDocumentName(word)) out.append(kDocumentName).append(word);
            else out.append(word);
            i = j;
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

namespace {

// giac's spellings of functions that Maple spells otherwise.
std::string_view MapleName(std::string_view word)
{
    static const std::unordered_map<std::string_view, std::string_view> names = {
        {"undef", "undefined"}, {"integrate", "int"},  // an integral left unevaluated
        {"asin", "arcsin"},     {"acos", "arccos"},   {"atan", "arctan"},   {"acot", "arccot"},    {"asec", "arcsec"}, {"acsc", "arccsc"},
        {"asinh", "arcsinh"},   {"acosh", "arccosh"}, {"atanh", "arctanh"}, {"acoth", "arccoth"},  {"Gamma", "GAMMA"}, {"rootof", "RootOf"},
        {"function_diff", "D"}, {"re", "Re"},         {"im", "Im"},         {"conj", "conjugate"}, {"sign", "signum"},
    };
    auto it = names.find(word);
    return it != names.end() ? it->second : word;
}

// A truncated series ends in "+T*order_size(x)"; Maple writes O(T).
std::string OrderTerm(std::string s)
{
    static const std::string marker = "*order_size(";
    for (std::size_t p = s.find(marker); p != std::string::npos; p = s.find(marker)) {
        std::size_t close = p + marker.size();
        int depth = 1;
        while (close < s.size() && depth > 0) {
            if (s[close] == '(') ++depth;
            if (s[close] == ')') --depth;
            ++close;
        }
        std::size_t start = p;
        depth = 0;
        while (start > 0) {
            const char c = s[start - 1];
            if (c == ')') ++depth;
            if (c == '(') {
                if (depth == 0) break;
                --depth;
            }
            if (depth == 0 && (c == '+' || c == '-' || c == ',') && start - 1 > 0 && s[start - 2] != '^' && s[start - 2] != 'e') break;
            --start;
        }
        s = s.substr(0, start) + "O(" + s.substr(start, p - start) + ")" + s.substr(close);
    }
    return s;
}

}  // namespace

std::string TidyOutput(std::string_view printed)
{
    const std::string whole = OrderTerm(std::string(printed));
    const std::string_view s = whole;
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (CopyQuoted(s, i, out)) continue;
        const char c = s[i];
        // A range after '=' is bare in Maple: "x=(0 .. 1)" is "x=0..1".
        if (c == '(' && !out.empty() && out.back() == '=') {
            int depth = 0;
            std::size_t close = i, dots = std::string_view::npos;
            for (; close < s.size(); ++close) {
                if (s[close] == '(') ++depth;
                if (s[close] == ')' && --depth == 0) break;
                if (depth == 1 && s.compare(close, 4, " .. ") == 0 && dots == std::string_view::npos) dots = close;
            }
            if (close < s.size() && dots != std::string_view::npos) {
                out += TidyOutput(s.substr(i + 1, dots - i - 1));
                out += "..";
                out += TidyOutput(s.substr(dots + 4, close - dots - 4));
                i = close + 1;
                continue;
            }
        }
        if (c == '+' && s.substr(i + 1, 8) == "infinity" && (i + 9 >= s.size() || !IsNameChar(s[i + 9]))) {
            const char before = out.empty() ? '(' : out.back();
            if (before == '(' || before == ',' || before == '[' || before == '{' || before == '=' || before == ' ') {
                ++i;  // a positive infinity standing alone
                continue;
            }
        }
        if (IsNameStart(c) && (i == 0 || !IsNameChar(s[i - 1]))) {
            std::size_t j = i;
            while (j < s.size() && IsNameChar(s[j])) ++j;
            const std::string_view word = s.substr(i, j - i);
            if (MapleName(word) != word) out.append(MapleName(word));
            else if (word.size() > 2 && word.substr(0, 2) == "c_" && word.find_first_not_of("0123456789", 2) == std::string_view::npos &&
                     word.size() < 9)
                // The constants of a solved differential equation: _C1, _C2, ...
                out.append("_C").append(std::to_string(std::stol(std::string(word.substr(2))) + 1));
            else if (word.size() > kUnderscoreName.size() && word.substr(0, kUnderscoreName.size()) == kUnderscoreName)
                out.append("_").append(word.substr(kUnderscoreName.size()));
            else if (word.size() > kDocumentName.size() && word.substr(0, kDocumentName.size()) == kDocumentName)
                out.append(word.substr(kDocumentName.size()));
            else out.append(word);
            i = j;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            // A numeral: digits and a point, then an exponent without '+' and
            // without leading zeros.
            std::size_t j = i;
            while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
            out.append(s.substr(i, j - i));
            if (j < s.size() && (s[j] == 'e' || s[j] == 'E') && j + 1 < s.size() &&
                (std::isdigit(static_cast<unsigned char>(s[j + 1])) || s[j + 1] == '+' || s[j + 1] == '-')) {
                std::size_t k = j + 1;
                bool negative = false;
                if (s[k] == '+' || s[k] == '-') negative = s[k++] == '-';
                std::size_t d = k;
                while (d < s.size() && std::isdigit(static_cast<unsigned char>(s[d]))) ++d;
                if (d > k) {
                    std::size_t z = k;
                    while (z + 1 < d && s[z] == '0') ++z;
                    out.push_back('e');
                    if (negative) out.push_back('-');
                    out.append(s.substr(z, d - z));
                    j = d;
                }
            }
            i = j;
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

std::string ProcedureForm(std::string_view printed)
{
    // One line: every run of blanks and line breaks becomes one space.
    std::string s;
    for (char c : printed) {
        const bool blank = std::isspace(static_cast<unsigned char>(c));
        if (blank && (s.empty() || s.back() == ' ')) continue;
        s.push_back(blank ? ' ' : c);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == ';')) s.pop_back();
    // "(x)->body" and "(x,y)->body" as arrows with Maple's spacing.
    if (!s.empty() && s[0] == '(') {
        int depth = 0;
        std::size_t close = std::string::npos;
        for (std::size_t i = 0; i < s.size() && close == std::string::npos; ++i) {
            if (s[i] == '(') ++depth;
            if (s[i] == ')' && --depth == 0) close = i;
        }
        if (close != std::string::npos && s.compare(close + 1, 2, "->") == 0) {
            std::string params = s.substr(1, close - 1);
            const std::string body = s.substr(close + 3);
            std::string spaced;
            for (char c : params) {
                spaced.push_back(c);
                if (c == ',') spaced.push_back(' ');
            }
            const bool one = params.find(',') == std::string::npos && !params.empty();
            return (one ? spaced : "(" + spaced + ")") + " -> " + body;
        }
    }
    return s;
}

}  // namespace lw::enginehost
