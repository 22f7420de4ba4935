// The document's TeX text of a selection read into the computation's
// document list: the same elements the document holds for it (words,
// special characters, fractions, radicals, fences, matrices, scripts,
// operators, named functions).
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "DocMath.h"
#include "ExprHelpers.h"
#include "TeXScanner.h"
#include "platform/codepage/CodePage.h"

using namespace docmath;

namespace {

// Control words that take no room in the mathematics.
bool IsSpacing(const std::string& word)
{
    // One-character names such as the comma of \, are listed beside the words. A match makes
    // ReadItem succeed without appending anything, so in \sum\limits_{i} the script still lands
    // directly after the operator node.
    static const char* const kSpaces[] = {",",         ";",      ":",        "!",          " ",       "quad",     "qquad", "displaystyle",
                                          "textstyle", "limits", "nolimits", "allowbreak", "medskip", "thinspace"};
    for (const char* s : kSpaces)
        if (word == s) return true;
    return false;
}

// Words the document writes for characters beyond the TeX words of the
// character table.
struct WordChar {
    // The name without its backslash, in the form ControlWord gives it to ReadItem.
    const char* word;
    char16_t code;
};
// ReadItem looks here last, after the words it handles itself and after CharOfTeXWord, so an entry
// counts only when that table answers 0 for the word. A match becomes a SPECCHAR node.
constexpr WordChar kMoreChars[] = {
    {"varepsilon", u'\u03B5'},
    {"varphi", u'\u03C6'},
    {"le", u'\u2264'},
    {"ge", u'\u2265'},
    {"ne", u'\u2260'},
    {"to", u'\u2192'},
    {"lt", u'<'},
    {"gt", u'>'},
    {"infty", u'\u221E'},
    {"pi", 0xE31A},
    {"nabla", u'\u2207'},
    {"circ", u'\u2218'},
    {"wedge", u'\u2227'},
    {"vee", u'\u2228'},
    {"in", u'\u2208'},
    {"prime", u'\u2032'},
    {"mp", u'\u2213'},
    {"div", u'\u00F7'},
    {"Vert", u'\u2016'},
    {"{", u'{'},
    {"}", u'}'},
    {"|", u'\u2016'},
    {"ldots", 9004},
    {"cup", u'\u222A'},
    {"cap", u'\u2229'},
    {"setminus", u'\u2216'},
};

struct OperatorWord {
    const char* word;
    char16_t code;
};
// The code is stored on an OPERATOR node that gets no parts: limits such as _{0}^{1} follow it in
// the list as a separate SCRIPT node. The engine reading knows the sum and product codes apart and
// takes the others as integrals.
constexpr OperatorWord kOperators[] = {
    {"int", u'\u222B'}, {"iint", u'\u222C'}, {"iiint", u'\u222D'}, {"sum", u'\u2211'}, {"prod", u'\u220F'},
};

// Function names the document writes as control words of their own.
constexpr const char* kFunctionWords[] = {
    "sin", "cos", "tan", "cot", "sec", "csc", "sinh", "cosh", "tanh", "coth", "arcsin", "arccos", "arctan", "ln",
    "log", "exp", "det", "max", "min", "gcd", "deg",  "dim",  "ker",  "arg",  "lim",    "sup",    "inf",
};

// Reads one text from front to back through the inherited position i_. A method that answers false
// may have moved i_ and filled part of its list, so a failure has to be passed up until the whole
// reading is given up.
class Reader : public TeXScanner {
public:
    explicit Reader(const std::string& text) : TeXScanner(text) {}

    // Items up to the end, a '}' or one of the closing words; false on
    // text that cannot be read.
    bool ReadList(DocNode& list, bool stopAtBracket);

private:
    std::unique_ptr<DocNode> Group();
    std::unique_ptr<DocNode> Argument();
    bool ReadItem(DocNode& list);
    bool ReadScript(DocNode& list);
    bool ReadFence(DocNode& list, char16_t left);
    bool ReadNativeMatrix(DocNode& list);
    bool ReadEnvironmentMatrix(DocNode& list, const std::string& environment);
    // Adds the matrix to the list as the LaTeX environment it was typed in
    // shows it: fenced, a determinant, cases, or plain.
    void AppendMatrix(DocNode& list, std::unique_ptr<DocNode> matrix, const std::string& environment);
    // Gives 0 when no known delimiter stands at the position, so callers must test the code before
    // they use it.
    char16_t Delimiter(bool left);
    bool Utf8Char(char16_t& code);
};

std::unique_ptr<DocNode> Reader::Group()
{
    // ReadList stops before the '}' without taking it, so the closing brace is taken here and a
    // missing one fails the group. Empty braces give an empty list, not null; callers rely on null
    // meaning failure.
    if (!Take("{")) return nullptr;
    auto list = DocNode::List();
    if (!ReadList(*list, false) || !Take("}")) return nullptr;
    return list;
}

// A braced group, or one character or control word as TeX takes it.
std::unique_ptr<DocNode> Reader::Argument()
{
    SkipBlanks();
    if (Peek("{")) return Group();
    if (i_ >= s_.size()) return nullptr;
    auto list = DocNode::List();
    // A digit is taken alone because ReadItem would take the whole run. So \frac12 is 1 over 2,
    // and x^23 gives the superscript 2 with the word 3 after the script.
    if (std::isdigit(static_cast<unsigned char>(s_[i_]))) {
        list->Append(DocNode::Word(std::u16string(1, static_cast<char16_t>(s_[i_++]))));
        return list;
    }
    if (!ReadItem(*list)) return nullptr;
    return list;
}

bool Reader::Utf8Char(char16_t& code)
{
    const unsigned char c = static_cast<unsigned char>(s_[i_]);
    // The lead byte gives the length of the sequence, cut to the bytes that are left. Exactly one
    // UTF-16 unit must come out, so a character that needs a surrogate pair is refused. The
    // position moves only on success: CE B1 gives 0x03B1 and moves it by two.
    const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    char16_t units[2] = {};
    const int count = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(length), s_.size() - i_));
    if (lwp::MultiByteToWide(lwp::kCodePageUtf8, s_.data() + i_, count, units, 2) != 1) return false;
    i_ += static_cast<std::size_t>(count);
    code = units[0];
    return true;
}

// A script after the item before it: subscript and superscript parts.
bool Reader::ReadScript(DocNode& list)
{
    auto script = std::make_unique<DocNode>(kScript);
    // The two marks may come in either order, so x_1^2 and x^2_1 give the same node. The same mark
    // twice in a row, as in x_1_2, finds its part already filled and fails.
    for (int n = 0; n < 2; ++n) {
        if (Take("_")) {
            if (script->Part(1)) return false;
            auto sub = Argument();
            if (!sub) return false;
            script->SetPart(1, std::move(sub));
        } else if (Take("^")) {
            if (script->Part(2)) return false;
            auto super = Argument();
            if (!super) return false;
            script->SetPart(2, std::move(super));
        } else {
            break;
        }
    }
    // A missing superscript is set as a null part, just as the prime branch of ReadItem sets a
    // null subscript. Users of a script must test both parts before reading them.
    if (!script->Part(2)) script->SetPart(2, nullptr);
    list.Append(std::move(script));
    return true;
}

char16_t Reader::Delimiter(bool left)
{
    SkipBlanks();
    // The side matters only for \{, which is the opening brace code after \left and the closing
    // one after \right. The other delimiters give one code on both sides.
    if (Take("\\{") || Take("\\lbrace")) return left ? kDelimBrace : kDelimCloseBrace;
    if (Take("\\}") || Take("\\rbrace")) return kDelimCloseBrace;
    if (Take("\\vert") || Take("|")) return kDelimBar;
    if (Take("\\Vert") || Take("\\|")) return kDelimDoubleBar;
    // The empty delimiter has a nonzero code of its own, so a fence open on one side is not
    // mistaken for the failure answer 0.
    if (Take(".")) return kDelimNone;
    if (Take("/")) return kDelimSlash;
    if (Take("(")) return kDelimParen;
    if (Take(")")) return kDelimCloseParen;
    if (Take("[")) return kDelimBracket;
    if (Take("]")) return kDelimCloseBracket;
    if (Take("\\langle")) return 0x2329;
    if (Take("\\rangle")) return 0x232A;
    if (Take("\\lfloor")) return 0x230A;
    if (Take("\\rfloor")) return 0x230B;
    if (Take("\\lceil")) return 0x2308;
    if (Take("\\rceil")) return 0x2309;
    return 0;
}

bool Reader::ReadFence(DocNode& list, char16_t left)
{
    auto content = DocNode::List();
    // An inner \left is read with its own \right by a nested call, so the \right that stops this
    // list belongs to this fence. The fence is appended only once its right delimiter is known.
    if (!ReadList(*content, false) || !Take("\\right")) return false;
    const char16_t right = Delimiter(false);
    if (!right) return false;
    auto fence = std::make_unique<DocNode>(kFence);
    fence->SetDelimiters(left, right);
    fence->SetPart(1, std::move(content));
    list.Append(std::move(fence));
    return true;
}

// The document's own matrix: \MATRIX[fence]{columns,rows}{alignment}, the
// rules (\VR and \HR groups) and the cells in reading order (\CELL{...}).
// The optional fence letter is the LaTeX environment the matrix was typed
// in (p pmatrix, b bmatrix, v vmatrix, B Bmatrix, V Vmatrix, m matrix,
// c cases): the matrix means what that environment means.
bool Reader::ReadNativeMatrix(DocNode& list)
{
    std::string environment;
    SkipBlanks();
    if (i_ < s_.size() && s_[i_] == '[') {
        const std::size_t close = s_.find(']', i_);
        if (close == std::string::npos) return false;
        const std::string letter = s_.substr(i_ + 1, close - i_ - 1);
        i_ = close + 1;
        static const std::pair<const char*, const char*> kFences[] = {
            {"p", "pmatrix"}, {"b", "bmatrix"}, {"v", "vmatrix"}, {"B", "Bmatrix"}, {"V", "Vmatrix"}, {"m", "matrix"}, {"c", "cases"}};
        // A letter outside the table leaves the environment empty, which AppendMatrix treats as a
        // plain matrix.
        for (const auto& [key, name] : kFences)
            if (letter == key) environment = name;
    }
    int columns = 0;
    int rows = 0;
    if (!MatrixShape(columns, rows)) return false;
    auto matrix = std::make_unique<DocNode>(kMatrix);
    matrix->SetShape(static_cast<unsigned>(rows), static_cast<unsigned>(columns));
    // Cells are stored by rows and counted from 1: with 2 rows and 3 columns, part 4 is the first
    // cell of the second row. Exactly rows times columns \CELL groups must follow, and a missing
    // one fails the text.
    for (unsigned index = 1; index <= static_cast<unsigned>(rows * columns); ++index) {
        if (!Take("\\CELL")) return false;
        auto cell = Group();
        if (!cell) return false;
        matrix->SetPart(index, std::move(cell));
    }
    AppendMatrix(list, std::move(matrix), environment);
    return true;
}

bool Reader::ReadEnvironmentMatrix(DocNode& list, const std::string& environment)
{
    // The column specification of an array comes before its cells. It is read and dropped here so
    // that it does not become part of the first cell.
    if (environment == "array") GroupText();
    std::vector<std::vector<std::unique_ptr<DocNode>>> rows;
    const bool read = EnvironmentRows(
        rows,
        [this]() {
            auto entry = DocNode::List();
            return ReadList(*entry, false) ? std::move(entry) : nullptr;
        },
        [](const DocNode& cell) { return cell.ChildCount() == 0; });
    if (!read) return false;
    // This relies on a successful EnvironmentRows giving at least one row and rows of equal
    // length: the shape comes from the first row, and the parts are then numbered straight through
    // all of them.
    const std::size_t columns = rows[0].size();
    auto matrix = std::make_unique<DocNode>(kMatrix);
    matrix->SetShape(static_cast<unsigned>(rows.size()), static_cast<unsigned>(columns));
    unsigned index = 1;
    for (auto& row : rows)
        for (auto& entry : row) matrix->SetPart(index++, std::move(entry));
    AppendMatrix(list, std::move(matrix), environment);
    return true;
}

void Reader::AppendMatrix(DocNode& list, std::unique_ptr<DocNode> matrix, const std::string& environment)
{
    // The matrix of Vmatrix keeps code 0, since its double bars are put around it as a fence
    // below. The engine reading can then lift the plain matrix out of those bars for the matrix
    // commands.
    matrix->SetCode(environment == "vmatrix" ? kDeterminantMatrix : environment == "cases" ? kPiecewiseMatrix : 0);
    // Parentheses and brackets are the matrix's own; double bars are its
    // norm. Braces around a matrix (Bmatrix) only show it.
    if (environment == "pmatrix" || environment == "bmatrix" || environment == "Vmatrix") {
        auto fence = std::make_unique<DocNode>(kFence);
        if (environment == "Vmatrix") fence->SetDelimiters(kDelimDoubleBar, kDelimDoubleBar);
        else
            fence->SetDelimiters(environment == "pmatrix" ? kDelimParen : kDelimBracket,
                                 environment == "pmatrix" ? kDelimCloseParen : kDelimCloseBracket);
        auto content = DocNode::List();
        content->Append(std::move(matrix));
        fence->SetPart(1, std::move(content));
        list.Append(std::move(fence));
    } else {
        list.Append(std::move(matrix));
    }
}

bool Reader::ReadItem(DocNode& list)
{
    // One call usually appends one node, but a spacing word appends none, and \QTO or leading
    // primes may append several. Callers therefore cannot count items by calls.
    SkipBlanks();
    if (i_ >= s_.size()) return false;
    const unsigned char c = static_cast<unsigned char>(s_[i_]);
    if (std::isdigit(c) || std::isalpha(c)) {
        // Runs of digits and of letters are words, as the document keeps
        // them; the reader splits them into characters.
        std::size_t end = i_;
        const bool digits = std::isdigit(c) != 0;
        // A point belongs to the number unless another point follows it. So 3.14 is one word,
        // while 1..5 gives the word 1, two point characters and the word 5.
        while (end < s_.size() && (digits ? std::isdigit(static_cast<unsigned char>(s_[end])) ||
                                                (s_[end] == '.' && s_.compare(end, 2, "..") != 0 && (end == 0 || s_[end - 1] != '.'))
                                          : std::isalpha(static_cast<unsigned char>(s_[end])) != 0))
            ++end;
        list.Append(
            DocNode::Word(std::u16string(s_.begin() + static_cast<std::ptrdiff_t>(i_), s_.begin() + static_cast<std::ptrdiff_t>(end))));
        i_ = end;
        return true;
    }
    if (c == '_' || c == '^') return ReadScript(list);
    if (c == '{') {
        auto group = Group();
        if (!group) return false;
        // The braces are kept as a GROUP node here. The engine reading splices such groups into
        // their list before it looks at the items.
        auto node = std::make_unique<DocNode>(kGroup);
        while (group->ChildCount()) node->Append(group->TakeChild(1));
        list.Append(std::move(node));
        return true;
    }
    if (c == '\'') {
        // Primes with nothing before them (y^{'}: the superscript's own
        // text) are the prime characters themselves.
        if (list.ChildCount() == 0) {
            while (i_ < s_.size() && s_[i_] == '\'') {
                ++i_;
                list.Append(DocNode::SpecChar(u'\u2032'));
            }
            return true;
        }
        ++i_;
        // Primes are a superscript of the item before them.
        auto script = std::make_unique<DocNode>(kScript);
        auto primes = DocNode::List();
        // A run of primes becomes one superscript, so y'' is y followed by a single script holding
        // two prime characters. The order of a derivative can then be read from one script.
        primes->Append(DocNode::SpecChar(u'\u2032'));
        while (i_ < s_.size() && s_[i_] == '\'') {
            ++i_;
            primes->Append(DocNode::SpecChar(u'\u2032'));
        }
        script->SetPart(1, nullptr);
        script->SetPart(2, std::move(primes));
        list.Append(std::move(script));
        return true;
    }
    if (c == '\\') {
        const std::string word = ControlWord();
        if (word.empty()) return false;
        // ControlWord leaves the position on the backslash, so the word is stepped over here,
        // before a branch reads its arguments.
        i_ += 1 + word.size();
        if (IsSpacing(word)) return true;
        if (word == "frac" || word == "dfrac" || word == "tfrac" || word == "binom") {
            auto top = Argument();
            // The second argument is read only after the first succeeded, because both come from
            // the same moving position.
            auto bottom = top ? Argument() : nullptr;
            if (!bottom) return false;
            auto node = std::make_unique<DocNode>(kFraction);
            node->SetCode(word == "binom" ? kBinomial : kPlainFraction);
            node->SetPart(1, std::move(top));
            node->SetPart(2, std::move(bottom));
            list.Append(std::move(node));
            return true;
        }
        if (word == "sqrt") {
            // Without [..] the index stays an empty list, not null. The index stops at the first
            // ']' of its own level; lists nested in it are read without that rule, so a ']' inside
            // braces does not end it. For \sqrt[3]{x}, part 1 is x and part 2 is 3.
            auto index = DocNode::List();
            if (Take("[")) {
                if (!ReadList(*index, true) || !Take("]")) return false;
            }
            auto radicand = Argument();
            if (!radicand) return false;
            auto node = std::make_unique<DocNode>(kRadical);
            node->SetPart(1, std::move(radicand));
            node->SetPart(2, std::move(index));
            list.Append(std::move(node));
            return true;
        }
        if (word == "root") {
            // The document's own radical: \root{index}\of{radicand}.
            auto index = Argument();
            if (!index || !Take("\\of")) return false;
            auto radicand = Argument();
            if (!radicand) return false;
            auto node = std::make_unique<DocNode>(kRadical);
            node->SetPart(1, std::move(radicand));
            node->SetPart(2, std::move(index));
            list.Append(std::move(node));
            return true;
        }
        if (word == "left") {
            // The left delimiter is taken first and handed on, as ReadFence starts at the content.
            // An unknown delimiter gives 0 and fails the item.
            const char16_t left = Delimiter(true);
            return left && ReadFence(list, left);
        }
        for (const OperatorWord& op : kOperators)
            if (word == op.word) {
                auto node = std::make_unique<DocNode>(kOperator);
                node->SetCode(op.code);
                list.Append(std::move(node));
                return true;
            }
        if (word == "begin") {
            // An environment outside this list makes the whole text unreadable; its content is not
            // taken as ordinary items.
            const std::string environment = GroupText();
            if (environment == "pmatrix" || environment == "bmatrix" || environment == "matrix" || environment == "array" ||
                environment == "vmatrix" || environment == "cases" || environment == "Bmatrix" || environment == "Vmatrix" ||
                environment == "smallmatrix")
                return ReadEnvironmentMatrix(list, environment);
            return false;
        }
        if (word == "MATRIX") return ReadNativeMatrix(list);
        if (word == "QTO") {
            // A TeX object: its name, then the TeX it stands for.
            GroupText();
            auto content = Group();
            if (!content) return false;
            while (content->ChildCount()) list.Append(content->TakeChild(1));
            return true;
        }
        if (word == "func" || word == "limfunc" || word == "operatorname" || word == "mathrm" || word == "operatornamewithlimits" ||
            word == "unit") {
            const std::string name = GroupText();
            auto node = std::make_unique<DocNode>(kFunction);
            // The document's unit object is a function name of its own.
            node->SetCode(word == "limfunc" || word == "operatornamewithlimits" ? kLimFuncName : word == "unit" ? kUnitName : kFuncName);
            node->SetText(std::u16string(name.begin(), name.end()));
            list.Append(std::move(node));
            return true;
        }
        for (const char* f : kFunctionWords)
            if (word == f) {
                auto node = std::make_unique<DocNode>(kFunction);
                // \lim is the limit function the computation reads as a big
                // operator.
                node->SetCode(word == "lim" ? 63210 : kFuncName);
                node->SetText(std::u16string(word.begin(), word.end()));
                list.Append(std::move(node));
                return true;
            }
        if (word == "TEXTsymbol") {
            const std::string symbol = GroupText();
            // An empty group stands for a space and otherwise the first character counts. The name
            // \vert needs its own test, because its first character would be the backslash.
            char16_t code = symbol.empty() ? u' ' : static_cast<char16_t>(symbol[0]);
            if (symbol == "\\vert") code = u'|';
            list.Append(DocNode::SpecChar(code));
            return true;
        }
        if (word == "U" || word == "UNICODE") {
            // A character by its code: the document writes \U{2112}, the
            // engine trees \UNICODE{0x2112}.
            const std::string text = GroupText();
            // \U is hexadecimal by definition, while \UNICODE is so only with a 0x prefix.
            // \U{2112}, \UNICODE{0x2112} and \UNICODE{8466} all give the same character.
            const bool hex = word == "U" || text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0;
            const std::string digits = word == "U" || !hex ? text : text.substr(2);
            // Checking the digits and allowing at most six of them keeps std::stoul from throwing
            // on an empty, malformed or overflowing number.
            if (digits.empty() || digits.size() > 6 ||
                digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
                return false;
            const unsigned long code = std::stoul(digits, nullptr, hex ? 16 : 10);
            // The code must fit one UTF-16 unit, as a SPECCHAR holds just one.
            if (code == 0 || code > 0xFFFF) return false;
            const char16_t ch = static_cast<char16_t>(code);
            // Codes from 0x0391 to 0x03C9, the Greek letters, become WORD nodes so that they are
            // read as names like Latin letters: \U{03B1} is the word alpha. The same split is made
            // for table words and for UTF-8 input.
            const bool letter = ch >= 0x0391 && ch <= 0x03C9;
            list.Append(letter ? DocNode::Word(std::u16string(1, ch)) : DocNode::SpecChar(ch));
            return true;
        }
        if (word == "text" || word == "mbox" || word == "textrm") {
            const std::string text = GroupText();
            auto node = std::make_unique<DocNode>(kText);
            node->SetText(std::u16string(text.begin(), text.end()));
            list.Append(std::move(node));
            return true;
        }
        if (const char16_t code = expr_text::CharOfTeXWord(word)) {
            const bool letter = code >= 0x0391 && code <= 0x03C9;
            list.Append(letter ? DocNode::Word(std::u16string(1, code)) : DocNode::SpecChar(code));
            return true;
        }
        for (const WordChar& w : kMoreChars)
            if (word == w.word) {
                list.Append(DocNode::SpecChar(w.code));
                return true;
            }
        return false;
    }
    if (c >= 0x80) {
        char16_t code = 0;
        if (!Utf8Char(code)) return false;
        const bool letter = (code >= 0x0391 && code <= 0x03C9);
        list.Append(letter ? DocNode::Word(std::u16string(1, code)) : DocNode::SpecChar(code));
        return true;
    }
    // std::strchr also finds the terminating zero of its string, so a zero byte must be ruled out
    // first. A character that is not listed fails the item.
    if (c != 0 && std::strchr("+-*/=<>,!|.()[];:", static_cast<int>(c))) {
        ++i_;
        list.Append(DocNode::SpecChar(static_cast<char16_t>(c)));
        return true;
    }
    return false;
}

bool Reader::ReadList(DocNode& list, bool stopAtBracket)
{
    if (++depth_ > 200) return false;
    bool ok = true;
    for (;;) {
        // The stopping marks are left in place for the caller, who knows which one it expects.
        // Stopping at once is a success with an empty list, which is how {} and empty cells are
        // read.
        SkipBlanks();
        if (i_ >= s_.size() || Peek("}") || Peek("\\right") || Peek("\\\\") || Peek("\\end") || Peek("&") || (stopAtBracket && Peek("]")))
            break;
        if (!ReadItem(list)) {
            ok = false;
            break;
        }
    }
    --depth_;
    return ok;
}

}  // namespace

std::unique_ptr<DocNode> DocMathFromTeX(const std::string& tex)
{
    auto list = DocNode::List();
    Reader reader(tex);
    // ReadList also succeeds when it stops at a stray } or &, so the end of the text must be
    // checked as well. A text of nothing but spacing leaves no children and gives null.
    if (!reader.ReadList(*list, false) || !reader.AtEnd() || list->ChildCount() == 0) return nullptr;
    return list;
}
