#include "platform/mlbridge/SmallFormula.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace mlbridge {
namespace {

// A command of the symbol table: the element MathJax makes of it, its
// attributes and its text (characters beyond ASCII as the converter writes
// them, character references).
struct Symbol {
    const char* name;
    const char* element;
    const char* attributes;
    const char* text;
};

constexpr Symbol kSymbols[] = {
    // Greek letters: small ones italic, capitals upright.
    {"alpha", "mi", "", "&#x3B1;"},
    {"beta", "mi", "", "&#x3B2;"},
    {"gamma", "mi", "", "&#x3B3;"},
    {"delta", "mi", "", "&#x3B4;"},
    {"epsilon", "mi", "", "&#x3F5;"},
    {"varepsilon", "mi", "", "&#x3B5;"},
    {"zeta", "mi", "", "&#x3B6;"},
    {"eta", "mi", "", "&#x3B7;"},
    {"theta", "mi", "", "&#x3B8;"},
    {"vartheta", "mi", "", "&#x3D1;"},
    {"iota", "mi", "", "&#x3B9;"},
    {"kappa", "mi", "", "&#x3BA;"},
    {"lambda", "mi", "", "&#x3BB;"},
    {"mu", "mi", "", "&#x3BC;"},
    {"nu", "mi", "", "&#x3BD;"},
    {"xi", "mi", "", "&#x3BE;"},
    {"pi", "mi", "", "&#x3C0;"},
    {"varpi", "mi", "", "&#x3D6;"},
    {"rho", "mi", "", "&#x3C1;"},
    {"varrho", "mi", "", "&#x3F1;"},
    {"sigma", "mi", "", "&#x3C3;"},
    {"varsigma", "mi", "", "&#x3C2;"},
    {"tau", "mi", "", "&#x3C4;"},
    {"upsilon", "mi", "", "&#x3C5;"},
    {"phi", "mi", "", "&#x3D5;"},
    {"varphi", "mi", "", "&#x3C6;"},
    {"chi", "mi", "", "&#x3C7;"},
    {"psi", "mi", "", "&#x3C8;"},
    {"omega", "mi", "", "&#x3C9;"},
    {"Gamma", "mi", " mathvariant=\"normal\"", "&#x393;"},
    {"Delta", "mi", " mathvariant=\"normal\"", "&#x394;"},
    {"Theta", "mi", " mathvariant=\"normal\"", "&#x398;"},
    {"Lambda", "mi", " mathvariant=\"normal\"", "&#x39B;"},
    {"Xi", "mi", " mathvariant=\"normal\"", "&#x39E;"},
    {"Pi", "mi", " mathvariant=\"normal\"", "&#x3A0;"},
    {"Sigma", "mi", " mathvariant=\"normal\"", "&#x3A3;"},
    {"Upsilon", "mi", " mathvariant=\"normal\"", "&#x3A5;"},
    {"Phi", "mi", " mathvariant=\"normal\"", "&#x3A6;"},
    {"Psi", "mi", " mathvariant=\"normal\"", "&#x3A8;"},
    {"Omega", "mi", " mathvariant=\"normal\"", "&#x3A9;"},
    // Letter-like symbols.
    {"infty", "mi", " mathvariant=\"normal\"", "&#x221E;"},
    {"nabla", "mi", " mathvariant=\"normal\"", "&#x2207;"},
    {"partial", "mi", "", "&#x2202;"},
    {"forall", "mi", " mathvariant=\"normal\"", "&#x2200;"},
    {"exists", "mi", " mathvariant=\"normal\"", "&#x2203;"},
    {"emptyset", "mi", " mathvariant=\"normal\"", "&#x2205;"},
    {"aleph", "mi", " mathvariant=\"normal\"", "&#x2135;"},
    {"ell", "mi", "", "&#x2113;"},
    {"hbar", "mi", "", "&#x210F;"},
    // Relations and binary operators.
    {"in", "mo", "", "&#x2208;"},
    {"notin", "mo", "", "&#x2209;"},
    {"le", "mo", "", "&#x2264;"},
    {"leq", "mo", "", "&#x2264;"},
    {"ge", "mo", "", "&#x2265;"},
    {"geq", "mo", "", "&#x2265;"},
    {"ne", "mo", "", "&#x2260;"},
    {"neq", "mo", "", "&#x2260;"},
    {"ll", "mo", "", "&#x226A;"},
    {"gg", "mo", "", "&#x226B;"},
    {"approx", "mo", "", "&#x2248;"},
    {"equiv", "mo", "", "&#x2261;"},
    {"sim", "mo", "", "&#x223C;"},
    {"simeq", "mo", "", "&#x2243;"},
    {"cong", "mo", "", "&#x2245;"},
    {"propto", "mo", "", "&#x221D;"},
    {"perp", "mo", "", "&#x22A5;"},
    {"mid", "mo", "", "&#x2223;"},
    {"subset", "mo", "", "&#x2282;"},
    {"subseteq", "mo", "", "&#x2286;"},
    {"supset", "mo", "", "&#x2283;"},
    {"supseteq", "mo", "", "&#x2287;"},
    {"prec", "mo", "", "&#x227A;"},
    {"succ", "mo", "", "&#x227B;"},
    {"times", "mo", "", "&#xD7;"},
    {"cdot", "mo", "", "&#x22C5;"},
    {"pm", "mo", "", "&#xB1;"},
    {"mp", "mo", "", "&#x2213;"},
    {"cup", "mo", "", "&#x222A;"},
    {"cap", "mo", "", "&#x2229;"},
    {"setminus", "mo", "", "&#x2216;"},
    {"circ", "mo", "", "&#x2218;"},
    {"ast", "mo", "", "&#x2217;"},
    {"star", "mo", "", "&#x22C6;"},
    {"wedge", "mo", "", "&#x2227;"},
    {"vee", "mo", "", "&#x2228;"},
    {"oplus", "mo", "", "&#x2295;"},
    {"otimes", "mo", "", "&#x2297;"},
    {"cdots", "mo", "", "&#x22EF;"},
    {"ldots", "mo", "", "&#x2026;"},
    // Arrows and angle brackets.
    {"to", "mo", " accent=\"false\" stretchy=\"false\"", "&#x2192;"},
    {"rightarrow", "mo", " stretchy=\"false\"", "&#x2192;"},
    {"leftarrow", "mo", " stretchy=\"false\"", "&#x2190;"},
    {"leftrightarrow", "mo", " stretchy=\"false\"", "&#x2194;"},
    {"mapsto", "mo", " stretchy=\"false\"", "&#x21A6;"},
    {"Rightarrow", "mo", " stretchy=\"false\"", "&#x21D2;"},
    {"Leftarrow", "mo", " stretchy=\"false\"", "&#x21D0;"},
    {"Leftrightarrow", "mo", " stretchy=\"false\"", "&#x21D4;"},
    {"langle", "mo", " fence=\"false\" stretchy=\"false\"", "&#x27E8;"},
    {"rangle", "mo", " fence=\"false\" stretchy=\"false\"", "&#x27E9;"},
};

// MathJax joins relations that stand side by side into one operator (or
// takes the space between them away): a formula with two in a row is
// MathJax's. These are the signs and commands of the grammar it counts as
// relations.
bool IsRelation(std::string_view name)
{
    static constexpr const char* kRelations[] = {
        "=",      "<",          ">",         ":",
        "in",     "notin",      "le",        "leq",
        "ge",     "geq",        "ne",        "neq",
        "ll",     "gg",         "approx",    "equiv",
        "sim",    "simeq",      "cong",      "propto",
        "perp",   "mid",        "subset",    "subseteq",
        "supset", "supseteq",   "prec",      "succ",
        "to",     "rightarrow", "leftarrow", "leftrightarrow",
        "mapsto", "Rightarrow", "Leftarrow", "Leftrightarrow",
    };
    for (const char* relation : kRelations)
        if (name == relation) return true;
    return false;
}

// The large operators: those whose scripts go under and over them (as
// MathJax writes them, in text as in displays), and the integrals, whose
// scripts stay scripts.
struct LargeOperator {
    const char* name;
    const char* text;
    bool limits;
};

constexpr LargeOperator kLargeOperators[] = {
    {"sum", "&#x2211;", true},    {"prod", "&#x220F;", true}, {"coprod", "&#x2210;", true}, {"bigcup", "&#x22C3;", true},
    {"bigcap", "&#x22C2;", true}, {"int", "&#x222B;", false}, {"iint", "&#x222C;", false},  {"oint", "&#x222E;", false},
};

// The spacing commands: their widths.
struct Spacing {
    const char* name;
    const char* width;
};

constexpr Spacing kSpacings[] = {
    {",", "0.167em"}, {":", "0.222em"}, {";", "0.278em"}, {"!", "-0.167em"}, {"quad", "1em"}, {"qquad", "2em"},
};

// One element of the result, and what may follow it: scripts go on it
// unless it is a space; a large operator's scripts go under and over it.
struct Item {
    std::string xml;
    bool space = false;
    bool limits = false;
    bool relation = false;
    // A large operator, with or without its scripts: under an accent
    // MathJax marks its limits as not movable.
    bool large = false;
};

bool GroupAt(std::string_view text, size_t& at, std::string_view& content);

class Parser {
public:
    Parser(std::string_view text, const std::string& prefix, bool display) : s_(text), prefix_(prefix), display_(display) {}

    // The whole text as one list of elements.
    bool Whole(std::string& out)
    {
        std::vector<Item> items;
        if (!List(items) || i_ != s_.size()) return false;
        for (const Item& item : items) out += item.xml;
        return true;
    }

private:
    std::string Element(const char* name, const std::string& attributes, const std::string& content) const
    {
        return "<" + prefix_ + name + attributes + ">" + content + "</" + prefix_ + name + ">";
    }

    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    void SkipBlanks()
    {
        while (i_ < s_.size() && s_[i_] == ' ') ++i_;
    }

    char Peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }

    // Elements up to the end of the text or a closing brace (left unread).
    // Groups, fractions, roots and scripts nested deeper than this are
    // MathJax's (the parser must not run out of stack on a malformed text).
    static constexpr int kDeepest = 32;

    bool List(std::vector<Item>& items)
    {
        if (depth_ >= kDeepest) return false;
        ++depth_;
        const bool ok = ListItems(items);
        --depth_;
        return ok;
    }

    bool ListItems(std::vector<Item>& items)
    {
        for (;;) {
            SkipBlanks();
            if (i_ >= s_.size() || s_[i_] == '}' || (fences_ > 0 && AtRight())) return true;
            if (cellDepth_ == depth_ && AtCellEnd()) return true;
            Item item;
            if (!Base(item) || !Scripts(item)) return false;
            if (item.relation && !items.empty() && items.back().relation) return false;
            items.push_back(std::move(item));
        }
    }

    // A braced group's elements; the braces are read.
    bool Group(std::vector<Item>& items)
    {
        if (Peek() != '{') return false;
        ++i_;
        if (!List(items) || Peek() != '}') return false;
        ++i_;
        return true;
    }

    static std::string Joined(const std::vector<Item>& items)
    {
        std::string out;
        for (const Item& item : items) out += item.xml;
        return out;
    }

    // A control word or symbol after its backslash; blanks after a word are
    // skipped, as TeX does.
    std::string_view Command()
    {
        const size_t start = i_;
        if (i_ < s_.size() && IsLetter(s_[i_])) {
            while (i_ < s_.size() && IsLetter(s_[i_])) ++i_;
            const std::string_view name = s_.substr(start, i_ - start);
            SkipBlanks();
            return name;
        }
        if (i_ < s_.size()) ++i_;
        return s_.substr(start, i_ - start);
    }

    static const Symbol* FindSymbol(std::string_view name)
    {
        for (const Symbol& symbol : kSymbols)
            if (name == symbol.name) return &symbol;
        return nullptr;
    }

    Item SymbolItem(const Symbol& symbol) const
    {
        Item item;
        item.xml = Element(symbol.element, symbol.attributes, symbol.text);
        item.relation = IsRelation(symbol.name);
        return item;
    }

    // The operator element of a sign; false for a character outside the
    // grammar.
    bool Sign(char c, Item& item) const
    {
        switch (c) {
        case '+':
        case '=':
        case ',':
        case ';':
        case ':':
        case '!':
        case '.':
            item.xml = Element("mo", "", std::string(1, c));
            item.relation = IsRelation(std::string_view(&c, 1));
            return true;
        case '-': item.xml = Element("mo", "", "&#x2212;"); return true;
        case '<':
            item.xml = Element("mo", "", "&lt;");
            item.relation = true;
            return true;
        case '>':
            item.xml = Element("mo", "", "&gt;");
            item.relation = true;
            return true;
        case '(':
        case ')':
        case '[':
        case ']':
        case '|': item.xml = Element("mo", " stretchy=\"false\"", std::string(1, c)); return true;
        case '/': item.xml = Element("mrow", "", Element("mo", "", "/")); return true;
        default: return false;
        }
    }

    // A number as MathJax reads one: digits with a decimal point and
    // digits, or a point and digits. Digits grouped with {,} are refused.
    bool Number(Item& item)
    {
        const size_t start = i_;
        while (i_ < s_.size() && IsDigit(s_[i_])) ++i_;
        if (i_ > start && s_.substr(i_, 2) == "{,") return false;
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            while (i_ < s_.size() && IsDigit(s_[i_])) ++i_;
        }
        item.xml = Element("mn", "", std::string(s_.substr(start, i_ - start)));
        return true;
    }

    // One element before its scripts.
    bool Base(Item& item)
    {
        const char c = Peek();
        if (IsLetter(c)) {
            item.xml = Element("mi", "", std::string(1, c));
            ++i_;
            return true;
        }
        if (IsDigit(c) || (c == '.' && i_ + 1 < s_.size() && IsDigit(s_[i_ + 1]))) return Number(item);
        if (c == '{') {
            std::vector<Item> items;
            if (!Group(items)) return false;
            item.xml = Element("mrow", "", Joined(items));
            return true;
        }
        if (c == '\\') {
            ++i_;
            const std::size_t nameStart = i_;
            const std::string_view name = Command();
            if (const Symbol* symbol = FindSymbol(name)) {
                item = SymbolItem(*symbol);
                return true;
            }
            for (const LargeOperator& op : kLargeOperators) {
                if (name != op.name) continue;
                item.xml = Element("mo", "", op.text);
                item.limits = op.limits;
                item.large = true;
                return true;
            }
            static constexpr const char* kNamedOperators[] = {"lim", "max", "min", "sup", "inf", "det", "gcd", "Pr"};
            for (const char* op : kNamedOperators) {
                // An operator named by its letters: its scripts go under and
                // over it, which a text may move beside it.
                if (name != op) continue;
                item.xml = Element("mo", " movablelimits=\"true\"", op);
                item.limits = true;
                item.large = true;
                return true;
            }
            for (const Spacing& space : kSpacings) {
                if (name != space.name) continue;
                item.xml = Element("mstyle", " scriptlevel=\"0\"", Element("mspace", " width=\"" + std::string(space.width) + "\"", ""));
                item.space = true;
                return true;
            }
            if (name == " ") {
                item.xml = Element("mtext", "", "&#xA0;");
                item.space = true;
                return true;
            }
            if (name == "frac" || name == "dfrac" || name == "tfrac") {
                std::string numerator, denominator;
                if (!FractionPart(numerator) || !FractionPart(denominator)) return false;
                item.xml = Element("mfrac", "", numerator + denominator);
                // A fraction in a style of its own: MathJax sets the style
                // around it, whatever the style it stands in.
                if (name != "frac") item.xml = Element("mstyle", StyleAttributes(name == "dfrac"), item.xml);
                return true;
            }
            if (name == "binom" || name == "dbinom" || name == "tbinom") {
                // A fraction without its line between parentheses sized for
                // the style: larger where the binomial stands in a display's
                // own style.
                const bool displayed = name == "binom" ? display_ : name == "dbinom";
                std::string upper, lower;
                if (!FractionPart(upper) || !FractionPart(lower)) return false;
                const std::string size = displayed ? "2.047em" : "1.2em";
                const std::string sized = " minsize=\"" + size + "\" maxsize=\"" + size + "\"";
                item.xml = Element("mrow", "",
                                   Element("mrow", "", Element("mo", sized, "(")) +
                                       Element("mfrac", " linethickness=\"0\"", upper + lower) +
                                       Element("mrow", "", Element("mo", sized, ")")));
                if (name != "binom") item.xml = Element("mstyle", StyleAttributes(displayed), item.xml);
                return true;
            }
            if (name == "begin") return Matrix(item);
            if (name == "sqrt") {
                SkipBlanks();
                if (Peek() == '[') return Root(item);
                std::vector<Item> items;
                if (Peek() == '{') {
                    if (!Group(items)) return false;
                } else {
                    Item single;
                    if (!SingleArgument(single)) return false;
                    items.push_back(std::move(single));
                }
                item.xml = Element("msqrt", "", Joined(items));
                return true;
            }
            static const struct {
                const char* name;
                const char* variant;
            } kFonts[] = {{"mathrm", "normal"}, {"mathbf", "bold"},      {"mathbb", "double-struck"}, {"mathcal", "script"},
                          {"mathit", "italic"}, {"mathfrak", "fraktur"}, {"mathsf", "sans-serif"},    {"mathtt", "monospace"}};
            for (const auto& font : kFonts)
                if (name == font.name) return FontLetter(font.variant, item);
            if (name == "QTR") {
                // The editor's tagged run: a letter in the tag's math font,
                // or a group of the run's text for another tag.
                static const struct {
                    const char* tag;
                    const char* variant;
                } kRuns[] = {{"bf", "bold"},       {"Bold", "bold"},       {"it", "italic"},        {"Italic", "italic"},
                             {"em", "italic"},     {"Emphasis", "italic"}, {"rm", "normal"},        {"Roman", "normal"},
                             {"sf", "sans-serif"}, {"Sans", "sans-serif"}, {"tt", "monospace"},     {"Typewriter", "monospace"},
                             {"cal", "script"},    {"frak", "fraktur"},    {"Bbb", "double-struck"}};
                std::string_view tag;
                if (!GroupAt(s_, i_, tag)) return false;
                SkipBlanks();
                for (const auto& run : kRuns)
                    if (tag == run.tag) return FontLetter(run.variant, item);
                std::vector<Item> items;
                if (!Group(items)) return false;
                item.xml = Element("mrow", "", Joined(items));
                return true;
            }
            if (name == "MATRIX") return nameStart + 6 < s_.size() && s_[nameStart + 6] != ' ' && NativeMatrix(item);
            if (name == "root") return PlainRoot(item);
            if (name == "text" || name == "textrm") return Text(item);
            static const struct {
                const char* name;
                const char* attributes;
                const char* text;
            } kAccents[] = {
                {"hat", " stretchy=\"false\"", "^"},
                {"vec", " stretchy=\"false\"", "&#x2192;"},
                {"tilde", " stretchy=\"false\"", "~"},
                {"bar", " stretchy=\"false\"", "&#xAF;"},
                {"check", " stretchy=\"false\"", "&#x2C7;"},
                {"dot", "", "&#x2D9;"},
                {"ddot", "", "&#xA8;"},
                {"breve", "", "&#x2D8;"},
                {"acute", "", "&#xB4;"},
                {"grave", "", "`"},
            };
            for (const auto& accent : kAccents) {
                if (name != accent.name) continue;
                std::string base;
                if (!AccentBase(base)) return false;
                item.xml = Element("mrow", "", Element("mover", "", base + Element("mo", accent.attributes, accent.text)));
                return true;
            }
            if (name == "overline" || name == "underline") {
                // A line over or under: MathJax writes no row around it.
                std::string base;
                if (!AccentBase(base)) return false;
                item.xml = Element(name == "overline" ? "mover" : "munder", "", base + Element("mo", " accent=\"true\"", "&#x2015;"));
                return true;
            }
            if (name == "left") {
                // A pair of fences around a row: MathJax's row with the two
                // delimiters as plain operators.
                std::string open, close;
                if (!Fence(open)) return false;
                std::vector<Item> items;
                ++fences_;
                const bool ok = List(items);
                --fences_;
                if (!ok || !AtRight()) return false;
                ++i_;
                Command();
                if (!Fence(close)) return false;
                item.xml = Element("mrow", "", open + Joined(items) + close);
                return true;
            }
            return false;
        }
        if (!Sign(c, item)) return false;
        ++i_;
        return true;
    }

    // An argument that is not a group: one letter, one digit, or a command
    // of the symbol table.
    bool SingleArgument(Item& item)
    {
        const char c = Peek();
        if (IsLetter(c)) {
            item.xml = Element("mi", "", std::string(1, c));
            ++i_;
            return true;
        }
        if (IsDigit(c)) {
            item.xml = Element("mn", "", std::string(1, c));
            ++i_;
            return true;
        }
        if (c == '\\') {
            ++i_;
            const Symbol* symbol = FindSymbol(Command());
            if (!symbol) return false;
            item = SymbolItem(*symbol);
            return true;
        }
        return false;
    }

    // The text is at \right (not a longer control word).
    bool AtRight() const { return s_.substr(i_, 6) == "\\right" && (i_ + 6 >= s_.size() || !IsLetter(s_[i_ + 6])); }

    // A delimiter after \left or \right: its operator element. Only those
    // MathJax writes as a plain operator (the double bar with its symmetry).
    bool Fence(std::string& out)
    {
        SkipBlanks();
        const char c = Peek();
        if (c == '(' || c == ')' || c == '[' || c == ']' || c == '|') {
            ++i_;
            out = Element("mo", "", std::string(1, c));
            return true;
        }
        if (c != '\\') return false;
        ++i_;
        const std::string_view name = Command();
        static const struct {
            const char* name;
            const char* attributes;
            const char* text;
        } kFences[] = {
            {"{", "", "{"},
            {"}", "", "}"},
            {"lvert", "", "|"},
            {"rvert", "", "|"},
            {"langle", "", "&#x27E8;"},
            {"rangle", "", "&#x27E9;"},
            {"lVert", " symmetric=\"true\"", "&#x2016;"},
            {"rVert", " symmetric=\"true\"", "&#x2016;"},
        };
        for (const auto& fence : kFences) {
            if (name != fence.name) continue;
            out = Element("mo", fence.attributes, fence.text);
            return true;
        }
        return false;
    }

    // An argument: a single one, or a group's one element alone, an empty
    // or longer group as a row. What an accent goes over may be neither
    // empty nor hold a large operator (MathJax writes those otherwise).
    bool ArgumentAsOne(std::string& out, bool accentBase)
    {
        SkipBlanks();
        if (Peek() != '{') {
            Item single;
            if (!SingleArgument(single)) return false;
            out = single.xml;
            return true;
        }
        std::vector<Item> items;
        if (!Group(items)) return false;
        if (accentBase) {
            if (items.empty()) return false;
            for (const Item& item : items)
                if (item.large) return false;
        }
        out = items.size() == 1 ? items[0].xml : Element("mrow", "", Joined(items));
        return true;
    }
    bool AccentBase(std::string& out) { return ArgumentAsOne(out, true); }
    // A fraction's or binomial's part is in the text style, whatever the
    // style of the fraction.
    bool FractionPart(std::string& out)
    {
        const bool display = display_;
        display_ = false;
        const bool ok = ArgumentAsOne(out, false);
        display_ = display;
        return ok;
    }

    static std::string StyleAttributes(bool display)
    {
        return display ? " displaystyle=\"true\" scriptlevel=\"0\"" : " displaystyle=\"false\" scriptlevel=\"0\"";
    }

    // A root with an index, after \sqrt: the index up to the first closing
    // bracket outside braces (as TeX reads an optional argument), then the
    // radicand. The index is read on its own.
    bool Root(Item& item)
    {
        std::size_t end = i_ + 1;
        for (int braces = 0; end < s_.size() && (braces > 0 || s_[end] != ']'); ++end) {
            if (s_[end] == '\\') ++end;
            else if (s_[end] == '{') ++braces;
            else if (s_[end] == '}' && --braces < 0) return false;
        }
        if (end >= s_.size()) return false;
        const std::string_view index = s_.substr(i_ + 1, end - i_ - 1);
        i_ = end + 1;
        return RootOf(index, item);
    }

    // TeX's \root index \of radicand, after \root: the index is all up to
    // \of outside braces.
    bool PlainRoot(Item& item)
    {
        std::size_t end = i_;
        for (int braces = 0; end < s_.size(); ++end) {
            if (braces == 0 && s_.substr(end, 3) == "\\of" && (end + 3 >= s_.size() || !IsLetter(s_[end + 3]))) break;
            if (s_[end] == '\\') ++end;
            else if (s_[end] == '{') ++braces;
            else if (s_[end] == '}' && --braces < 0) return false;
        }
        if (end >= s_.size()) return false;
        const std::string_view index = s_.substr(i_, end - i_);
        i_ = end + 3;
        return RootOf(index, item);
    }

    // The root of the radicand that follows, with the index read on its own.
    bool RootOf(std::string_view indexText, Item& item)
    {
        Parser index(indexText, prefix_, false);
        index.depth_ = depth_ + 1;
        std::vector<Item> items;
        if (!index.List(items) || index.i_ != index.s_.size() || items.empty()) return false;
        std::string radicand;
        if (!ArgumentAsOne(radicand, false)) return false;
        item.xml = Element("mroot", "", radicand + (items.size() == 1 ? items[0].xml : Element("mrow", "", Joined(items))));
        return true;
    }

    // A short text in a formula: letters, digits, single blanks and plain
    // signs MathJax keeps as they are (no quotes, which it turns, no
    // commands or groups). A blank at either end is a no-break space.
    bool Text(Item& item)
    {
        if (Peek() != '{') return false;
        const std::size_t close = s_.find('}', i_);
        if (close == std::string_view::npos) return false;
        const std::string_view text = s_.substr(i_ + 1, close - i_ - 1);
        if (text.find_first_not_of(' ') == std::string_view::npos || text.find("  ") != std::string_view::npos) return false;
        for (const char c : text)
            if (!IsLetter(c) && !IsDigit(c) && std::strchr(" ()/+=?!;:.,-[]|", c) == nullptr) return false;
        std::string content(text);
        if (content.front() == ' ') content.replace(0, 1, "&#xA0;");
        if (content.back() == ' ') content.replace(content.size() - 1, 1, "&#xA0;");
        item.xml = Element("mtext", "", content);
        i_ = close + 1;
        return true;
    }

    // One letter in a font of its own, as MathJax sets it: a group of one
    // letter in that variant.
    bool FontLetter(const char* variant, Item& item)
    {
        if (i_ + 2 >= s_.size() || s_[i_] != '{' || !IsLetter(s_[i_ + 1]) || s_[i_ + 2] != '}') return false;
        item.xml = Element("mrow", "", Element("mi", " mathvariant=\"" + std::string(variant) + "\"", std::string(1, s_[i_ + 1])));
        i_ += 3;
        return true;
    }

    // The editor's matrix after \MATRIX: [kind]{columns,rows}{position},
    // the columns' \VR{..}{..}.., the rows' \HR{..}, then a \CELL{..} for
    // each cell. The converter writes it as the matrix environment of its
    // kind before MathJax reads it, and so it is read here; a kind of no
    // matrix environment, a cell spanning columns or a malformed head is
    // MathJax's.
    bool NativeMatrix(Item& item)
    {
        std::string_view kind;
        if (Peek() == '[') {
            const std::size_t close = s_.find(']', i_);
            if (close == std::string_view::npos) return false;
            kind = s_.substr(i_ + 1, close - i_ - 1);
            i_ = close + 1;
        }
        static const struct {
            char letter;
            const char* environment;
        } kKinds[] = {{'p', "pmatrix"}, {'b', "bmatrix"}, {'B', "Bmatrix"}, {'v', "vmatrix"},
                      {'V', "Vmatrix"}, {'m', "matrix"},  {'s', nullptr},   {'c', nullptr}};
        const char* environment = nullptr;
        bool kindFound = false;
        for (const auto& k : kKinds) {
            if (kind.find(k.letter) == std::string_view::npos) continue;
            environment = k.environment;
            kindFound = true;
            break;
        }
        if (!kindFound || environment == nullptr) return false;
        std::string_view size, position;
        SkipBlanks();
        if (!GroupAt(s_, i_, size)) return false;
        SkipBlanks();
        if (!GroupAt(s_, i_, position)) return false;
        const std::size_t comma = size.find(',');
        if (comma == 0 || comma == std::string_view::npos || comma + 1 == size.size() ||
            size.find_first_not_of("0123456789,") != std::string_view::npos || size.find(',', comma + 1) != std::string_view::npos ||
            comma > 3 || size.size() - comma - 1 > 3)
            return false;
        const int columns = std::stoi(std::string(size.substr(0, comma)));
        const int rows = std::stoi(std::string(size.substr(comma + 1)));
        if (columns < 1 || rows < 1) return false;
        std::string_view group;
        SkipBlanks();
        if (s_.substr(i_, 3) == "\\VR") {
            i_ += 3;
            while (GroupAt(s_, i_, group)) {}
        }
        SkipBlanks();
        if (s_.substr(i_, 3) == "\\HR") {
            i_ += 3;
            if (!GroupAt(s_, i_, group)) return false;
        }
        std::string latex = "\\begin{" + std::string(environment) + "}";
        for (int r = 0; r < rows; ++r) {
            if (r > 0) latex += " \\\\ ";
            for (int c = 0; c < columns; ++c) {
                SkipBlanks();
                std::string_view cell;
                if (s_.substr(i_, 5) != "\\CELL") return false;
                i_ += 5;
                if (!GroupAt(s_, i_, cell)) return false;
                if (c > 0) latex += " & ";
                latex += cell;
            }
        }
        latex += "\\end{" + std::string(environment) + "}";
        Parser matrix(latex, prefix_, false);
        matrix.depth_ = depth_ + 1;
        std::vector<Item> items;
        if (!matrix.List(items) || matrix.i_ != matrix.s_.size() || items.size() != 1) return false;
        item.xml = items[0].xml;
        return true;
    }

    // At the end of a matrix's cell: a column sign, a row's end or the
    // environment's end.
    bool AtCellEnd() const
    {
        return Peek() == '&' || s_.substr(i_, 2) == "\\\\" ||
               (s_.substr(i_, 4) == "\\end" && (i_ + 4 >= s_.size() || !IsLetter(s_[i_ + 4])));
    }

    // The environment's name after \begin or \end.
    bool EnvironmentName(std::string_view& name)
    {
        SkipBlanks();
        if (Peek() != '{') return false;
        const std::size_t close = s_.find('}', i_);
        if (close == std::string_view::npos) return false;
        name = s_.substr(i_ + 1, close - i_ - 1);
        i_ = close + 1;
        return true;
    }

    // A matrix of amsmath's environments, after \begin: a table of cells in
    // the text style, between the environment's delimiters; an empty last
    // row is no row. A row's end with an argument (\\[2pt]) or a starred
    // one is MathJax's.
    bool Matrix(Item& item)
    {
        static const struct {
            const char* name;
            const char* attributes;
            const char* open;
            const char* close;
        } kMatrices[] = {
            {"matrix", "", "", ""},    {"pmatrix", "", "(", ")"}, {"bmatrix", "", "[", "]"},
            {"Bmatrix", "", "{", "}"}, {"vmatrix", "", "|", "|"}, {"Vmatrix", " symmetric=\"true\"", "&#x2016;", "&#x2016;"},
        };
        std::string_view name;
        if (!EnvironmentName(name)) return false;
        const auto* kind = std::find_if(std::begin(kMatrices), std::end(kMatrices), [&](const auto& m) { return name == m.name; });
        if (kind == std::end(kMatrices)) return false;
        const bool display = display_;
        const int cellDepth = cellDepth_;
        display_ = false;
        cellDepth_ = depth_ + 1;
        std::string rows;
        bool ok = true, ended = false;
        while (ok && !ended) {
            std::string row;
            bool rowEmpty = true;
            for (;;) {
                std::vector<Item> cell;
                const std::size_t start = i_;
                ok = List(cell);
                if (!ok) break;
                if (s_.substr(start, i_ - start).find_first_not_of(' ') != std::string_view::npos) rowEmpty = false;
                row += Element("mtd", "", Joined(cell));
                if (Peek() == '&') {
                    ++i_;
                    rowEmpty = false;
                    continue;
                }
                if (s_.substr(i_, 2) == "\\\\") {
                    i_ += 2;
                    SkipBlanks();
                    if (Peek() == '[' || Peek() == '*') ok = false;
                    break;
                }
                // The environment's end: a last row left empty is no row.
                ok = s_.substr(i_, 4) == "\\end";
                ended = true;
                if (rowEmpty) row.clear();
                break;
            }
            if (ok && !row.empty()) rows += Element("mtr", "", row);
            if (ok && !ended && i_ >= s_.size()) ok = false;
        }
        display_ = display;
        cellDepth_ = cellDepth;
        if (!ok) return false;
        i_ += 4;
        std::string_view endName;
        if (!EnvironmentName(endName) || endName != name) return false;
        const std::string table = Element("mtable", " columnspacing=\"1em\" rowspacing=\"4pt\"", rows);
        item.xml = *kind->open == '\0'
                       ? table
                       : Element("mrow", "",
                                 Element("mo", kind->attributes, kind->open) + table + Element("mo", kind->attributes, kind->close));
        return true;
    }

    // A script: a single argument, a sign + or -, or a group (always a row).
    bool Script(std::string& out)
    {
        const bool display = display_;
        display_ = false;
        const bool ok = ScriptText(out);
        display_ = display;
        return ok;
    }
    bool ScriptText(std::string& out)
    {
        SkipBlanks();
        const char c = Peek();
        if (c == '{') {
            std::vector<Item> items;
            if (!Group(items)) return false;
            out = Element("mrow", "", Joined(items));
            return true;
        }
        Item item;
        if (c == '+' || c == '-') {
            Sign(c, item);
            ++i_;
        } else if (!SingleArgument(item)) {
            return false;
        }
        out = item.xml;
        return true;
    }

    // The subscript, superscript and primes after an element. Two of the
    // same kind (an error), primes followed by a superscript, and scripts on
    // a space are refused.
    bool Scripts(Item& item)
    {
        std::string sub, sup;
        bool hasSub = false, hasSup = false;
        for (;;) {
            SkipBlanks();
            const char c = Peek();
            if (c == '_') {
                if (hasSub || item.space) return false;
                ++i_;
                if (!Script(sub)) return false;
                hasSub = true;
            } else if (c == '^') {
                if (hasSup || item.space) return false;
                ++i_;
                if (!Script(sup)) return false;
                hasSup = true;
            } else if (c == '\'') {
                if (hasSup || item.space || item.limits) return false;
                size_t count = 0;
                while (Peek() == '\'') {
                    ++count;
                    ++i_;
                }
                static const char* const kPrimes[] = {"&#x2032;", "&#x2033;", "&#x2034;", "&#x2057;"};
                if (count > 4) return false;
                sup = Element("mo", "", kPrimes[count - 1]);
                hasSup = true;
                SkipBlanks();
                if (Peek() == '^') return false;
            } else {
                break;
            }
        }
        if (!hasSub && !hasSup) return true;
        const bool under = item.limits;
        if (hasSub && hasSup) item.xml = Element(under ? "munderover" : "msubsup", "", item.xml + sub + sup);
        else if (hasSub) item.xml = Element(under ? "munder" : "msub", "", item.xml + sub);
        else item.xml = Element(under ? "mover" : "msup", "", item.xml + sup);
        item.limits = item.relation = false;
        return true;
    }

    std::string_view s_;
    const std::string& prefix_;
    size_t i_ = 0;
    int depth_ = 0;
    // The \left pairs open around the text read: \right ends their rows.
    int fences_ = 0;
    // Whether the text read is in a display's own style (not in a script,
    // a fraction's part or a matrix's cell).
    bool display_ = false;
    // The depth of the lists that are a matrix's cells (-1: none).
    int cellDepth_ = -1;
};

bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The content of the group opening at text[at], or false when it does not
// open or close there (a backslash escapes the next character).
bool GroupAt(std::string_view text, size_t& at, std::string_view& content)
{
    if (at >= text.size() || text[at] != '{') return false;
    int depth = 0;
    for (size_t k = at; k < text.size(); ++k) {
        if (text[k] == '\\') {
            ++k;
        } else if (text[k] == '{') {
            ++depth;
        } else if (text[k] == '}' && --depth == 0) {
            content = text.substr(at + 1, k - at - 1);
            at = k + 1;
            return true;
        }
    }
    return false;
}

// The formula of a display that is the editor's one-row equation, with
// nothing around it: unnumbered (\EQN{6}...) or LaTeX's equation
// (\EQN{0}...), \EQN{kind}{..}{..}{..}{\RD{\CELL{formula}}{type}{tag}{}{}}
// where the row has no tag (type 1) or a tag of letters, digits and points
// (type 2), which the converter sets after the formula, a quad away, in
// parentheses.
bool DisplayBody(std::string_view text, std::string_view& body, std::string_view& tag)
{
    if (text.substr(0, 4) != "\\EQN") return false;
    size_t at = 4;
    std::string_view groups[5];
    for (std::string_view& g : groups)
        if (!GroupAt(text, at, g)) return false;
    if (at != text.size() || (groups[0] != "6" && groups[0] != "0")) return false;
    const std::string_view rows = groups[4];
    if (rows.substr(0, 3) != "\\RD") return false;
    at = 3;
    std::string_view cells, type, label, end;
    if (!GroupAt(rows, at, cells) || !GroupAt(rows, at, type) || !GroupAt(rows, at, tag) || !GroupAt(rows, at, label) ||
        !GroupAt(rows, at, end) || at != rows.size() || !label.empty() || !end.empty())
        return false;
    if (type == "1") {
        if (!tag.empty()) return false;
    } else if (type != "2" || tag.empty() ||
               tag.find_first_not_of("0123456789.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") != std::string_view::npos) {
        return false;
    }
    if (cells.substr(0, 5) != "\\CELL") return false;
    at = 5;
    if (!GroupAt(cells, at, body) || at != cells.size()) return false;
    return true;
}

}  // namespace

bool SmallFormulaMathML(std::string_view tex, bool display, const std::string& prefix, std::string& mathml)
{
    // Every character must be printable ASCII or a blank: tabs, line breaks
    // and characters beyond ASCII go to MathJax.
    for (char c : tex)
        if (static_cast<unsigned char>(c) > 0x7e || (static_cast<unsigned char>(c) < 0x20 && !IsTrimmed(c))) return false;
    while (!tex.empty() && IsTrimmed(tex.front())) tex.remove_prefix(1);
    while (!tex.empty() && IsTrimmed(tex.back())) tex.remove_suffix(1);
    std::string_view body = tex, tag;
    if (display && tex.size() >= 4 && tex.substr(0, 2) == "$$" && tex.substr(tex.size() - 2) == "$$") {
        body = tex.substr(2, tex.size() - 4);
    } else if (tex.size() >= 2 && tex.front() == '$' && tex.back() == '$') {
        body = tex.substr(1, tex.size() - 2);
    } else if (display && !DisplayBody(tex, body, tag)) {
        return false;
    }
    // Inside the formula only blanks separate; an empty one is MathJax's.
    for (char c : body)
        if (static_cast<unsigned char>(c) < 0x20 || c == '$' || c == '%' || c == '#' || c == '~') return false;
    if (body.find_first_not_of(' ') == std::string_view::npos) return false;
    std::string out;
    if (!Parser(body, prefix, display).Whole(out)) return false;
    if (!tag.empty()) {
        const auto element = [&](const char* name, const char* attributes, const std::string& content) {
            return "<" + prefix + name + attributes + ">" + content + "</" + prefix + name + ">";
        };
        out += element("mstyle", " scriptlevel=\"0\"", element("mspace", " width=\"2em\"", "")) +
               element("mo", " stretchy=\"false\"", "(") + element("mtext", "", std::string(tag)) +
               element("mo", " stretchy=\"false\"", ")");
    }
    mathml = std::move(out);
    return true;
}

}  // namespace mlbridge
