// Reading the document's TeX text of a formula into an engine tree: the
// first reader of document mathematics, working on the text the document
// writes for the selected mathematics.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "EngineDelimiters.h"
#include "EngineNodes.h"
#include "TeXScanner.h"
#include "platform/codepage/CodePage.h"

using namespace engine_expr;

namespace {

struct Greek {
    const char* word;
    char16_t code;
};
// Matched against the control word without its backslash, after ReadItem has dealt with the words
// that have a structure of their own, such as frac, sqrt, int and func. Several words may share a
// code: leq and le both give U+2264, and cdot and times both give a plain '*'. A word missing here
// goes on to EngineFunctionNode::CodeOfTeX, so an entry added here hides a function of the same
// name.
constexpr Greek kWords[] = {
    {"alpha", u'\u03B1'},   {"beta", u'\u03B2'},   {"gamma", u'\u03B3'},  {"delta", u'\u03B4'},
    {"epsilon", u'\u03B5'}, {"varepsilon", u'\u03B5'}, {"zeta", u'\u03B6'}, {"eta", u'\u03B7'},
    {"theta", u'\u03B8'},   {"kappa", u'\u03BA'},  {"lambda", u'\u03BB'}, {"mu", u'\u03BC'},
    {"nu", u'\u03BD'},      {"xi", u'\u03BE'},     {"rho", u'\u03C1'},    {"sigma", u'\u03C3'},
    {"tau", u'\u03C4'},     {"phi", u'\u03C6'},    {"varphi", u'\u03C6'}, {"chi", u'\u03C7'},
    {"psi", u'\u03C8'},     {"omega", u'\u03C9'},  {"Gamma", u'\u0393'},  {"Delta", u'\u0394'},
    {"Theta", u'\u0398'},   {"Lambda", u'\u039B'}, {"Sigma", u'\u03A3'},  {"Phi", u'\u03A6'},
    {"Psi", u'\u03A8'},     {"Omega", u'\u03A9'},  {"leq", u'\u2264'},    {"le", u'\u2264'},
    {"geq", u'\u2265'},     {"ge", u'\u2265'},     {"neq", u'\u2260'},    {"ne", u'\u2260'},
    {"cdot", u'*'},         {"times", u'*'},       {"pm", u'\u00B1'},     {"partial", u'\u2202'},
    {"rightarrow", u'\u2192'}, {"to", u'\u2192'},  {"lt", u'<'},          {"gt", u'>'},
};

// Control words that take no room in the mathematics.
bool IsSpacing(const std::string& word)
{
    // ReadItem steps over these words and answers true without appending anything, so its success
    // does not mean that the list grew.
    static const char* const kSpaces[] = {",", ";", ":", "!", " ", "quad", "qquad", "displaystyle",
                                          "textstyle", "limits", "nolimits", "allowbreak", "left.", "right."};
    for (const char* s : kSpaces)
        if (word == s)
            return true;
    return false;
}

// Recursive descent over one string. The methods share the read position i_ and append what they
// read to the list they are given. A failed method does not move i_ back. ReadTerm alone absorbs
// the failure of an item: it keeps the items before it and leaves its caller to judge the result.
class TeXReader : public TeXScanner {
public:
    explicit TeXReader(const std::string& text) : TeXScanner(text) {}

    bool ReadInto(EngineExprList& list, const char* stop);

private:
    std::unique_ptr<EngineExprList> Group(int role);
    std::unique_ptr<EngineExprList> Argument(int role);
    bool ReadItem(EngineExprList& list);
    bool ReadBigOp(EngineExprList& list, EngineBigOpNode::Op op);
    bool ReadMatrix(EngineExprList& list, const std::string& environment);
    void ReadTerm(EngineExprList& into);
    bool AttachPower(EngineExprList& list);
    bool ReadFence(EngineExprList& list, char16_t open, const char* closeWord);
    bool ReadNativeMatrix(EngineExprList& list);

};

std::unique_ptr<EngineExprList> TeXReader::Group(int role)
{
    auto list = std::make_unique<EngineExprList>(role);
    if (!Take("{"))
        return nullptr;
    if (!ReadInto(*list, "}"))
        return nullptr;
    // ReadInto also succeeds when the text runs out or another closer turns up, so this test is
    // what refuses an unclosed "{x".
    if (!Take("}"))
        return nullptr;
    return list;
}

// A braced group, or one character or control word as TeX takes it.
std::unique_ptr<EngineExprList> TeXReader::Argument(int role)
{
    SkipBlanks();
    if (Peek("{"))
        return Group(role);
    auto list = std::make_unique<EngineExprList>(role);
    if (i_ >= s_.size())
        return nullptr;
    // An unbraced argument is one digit, where ReadItem would take the whole number: "\frac12" is
    // 1 over 2, and in "x^23" the exponent is 2 while the 3 stays behind as the next item.
    if (std::isdigit(static_cast<unsigned char>(s_[i_]))) {
        list->Append(std::make_unique<EngineNumberNode>(s_.substr(i_++, 1)));
        return list;
    }
    // A control word comes with its own arguments, so "x^\frac12" gets the whole fraction as its
    // exponent.
    if (!ReadItem(*list))
        return nullptr;
    return list;
}

bool TeXReader::AttachPower(EngineExprList& list)
{
    // The base is the one item before the caret: for "2x^3" the list holds 2 and x, and only x is
    // taken into the power. The caller has passed the caret and checked that the list is not
    // empty.
    auto base = list.TakeLast();
    auto exponent = Argument(28);
    if (!base || !exponent)
        return false;
    auto power = std::make_unique<EngineScriptOpNode>();
    // A kParen fence gives up its brackets because the part itself marks where the base ends:
    // "(x+1)^2" gets a base list of x, + and 1. Any other base, other kinds of fence included,
    // goes in as a single item.
    auto baseList = std::make_unique<EngineExprList>(12);
    // A fenced base is the fence's content.
    if (base->Kind() == kFence && static_cast<EngineFenceNode&>(*base).Open() == engine_delim::kParen &&
        static_cast<EngineFenceNode&>(*base).Part(1))
        baseList.reset(static_cast<EngineExprList*>(static_cast<EngineFenceNode&>(*base).Part(1)->Clone().release()));
    else
        baseList->Append(std::move(base));
    power->SetPart(1, std::move(baseList));
    power->SetPart(2, std::move(exponent));
    // The power takes the place of its base at the end of the list, so a second caret would find
    // the finished power as its own base.
    list.Append(std::move(power));
    return true;
}

// The rest of a term: items up to a "+", "-", relation or "," at this level.
void TeXReader::ReadTerm(EngineExprList& into)
{
    // The ending character stays unread for the caller. After "\sum_{k=1}^{n}", the text "kx+1"
    // gives the term k and x, and "+1" goes to the list that holds the sum. A ")" or "]" is not
    // named in the test, but ReadItem refuses it without moving, which ends the term too.
    for (;;) {
        SkipBlanks();
        if (i_ >= s_.size() || s_[i_] == '}' || s_[i_] == '+' || s_[i_] == '-' || s_[i_] == '=' || s_[i_] == ',' ||
            s_[i_] == '<' || s_[i_] == '>' || s_[i_] == '&' || Peek("\\right") || Peek("\\\\") || Peek("\\end"))
            return;
        if (Peek("\\,") || Peek("\\;")) {
            i_ += 2;
            continue;
        }
        // An item that succeeds without moving i_ would repeat forever, so it ends the term as a
        // failed one does. Neither is reported, which is why the callers look at whether the list
        // is empty.
        const std::size_t before = i_;
        if (!ReadItem(into) || i_ == before)
            return;
    }
}

bool TeXReader::ReadBigOp(EngineExprList& list, EngineBigOpNode::Op op)
{
    auto node = std::make_unique<EngineBigOpNode>(op);
    std::unique_ptr<EngineExprList> below;
    std::unique_ptr<EngineExprList> above;
    // Three passes cover one \limits or \nolimits word and both scripts, in whatever order they
    // are written.
    for (int n = 0; n < 3; ++n) {
        if (Take("\\limits") || Take("\\nolimits"))
            continue;
        if (Take("_"))
            below = Argument(28);
        else if (Take("^"))
            above = Argument(28);
        else
            break;
    }
    auto variable = std::make_unique<EngineExprList>(12);
    auto low = std::make_unique<EngineExprList>(12);
    auto body = std::make_unique<EngineExprList>(12);
    if (op == EngineBigOpNode::kIntegral) {
        // The body runs to the differential "d<letter>" at its end.
        ReadTerm(*body);
        auto& items = body->Items();
        // Searches from the end backwards; k is one past the candidate letter, so k >= 2 keeps k -
        // 2 in range and a list of fewer than two items is not searched. For "x^2 dx" the items
        // are the power, d and x: at k = 3 the d is item 1 and the x item 2, so x becomes the
        // variable and the erase leaves just the power.
        for (std::size_t k = items.size(); k >= 2; --k) {
            const EngineExprNode& d = *items[k - 2];
            if (d.Kind() == kChar && static_cast<const EngineCharNode&>(d).Code() == u'd' && items[k - 1]->Kind() == kChar &&
                static_cast<const EngineCharNode&>(*items[k - 1]).IsLetter()) {
                variable->Append(items[k - 1]->Clone());
                items.erase(items.begin() + static_cast<long>(k - 2), items.end());
                break;
            }
        }
        // An integral without a differential is refused. An empty body is allowed, since "\int dx"
        // is a complete integral and EngineBigOpNode writes its empty operand as 1.
        if (variable->IsEmpty())
            return false;
        if (below)
            low = std::move(below);
    } else {
        // Sums and products: "k=1" below; limits: "x \rightarrow 0".
        if (below) {
            auto& items = below->Items();
            // The first "=" or arrow divides the lower script and is itself dropped: "k=1" gives
            // the variable k and the lower limit 1. A split equal to the size means that no
            // relation was found, and the reading fails.
            std::size_t split = items.size();
            for (std::size_t k = 0; k < items.size(); ++k)
                if (items[k]->Kind() == kChar && (static_cast<const EngineCharNode&>(*items[k]).Code() == u'=' ||
                                                  static_cast<const EngineCharNode&>(*items[k]).Code() == u'\u2192')) {
                    split = k;
                    break;
                }
            if (split == items.size())
                return false;
            for (std::size_t k = 0; k < split; ++k)
                variable->Append(std::move(items[k]));
            for (std::size_t k = split + 1; k < items.size(); ++k)
                low->Append(std::move(items[k]));
        }
        ReadTerm(*body);
        // This also refuses a sum, product or limit that has no lower script, as its variable is
        // then empty.
        if (variable->IsEmpty() || body->IsEmpty())
            return false;
    }
    // A body that a group gave signs or relations of its own is fenced, as
    // the operator's body is one term.
    for (const auto& item : body->Items()) {
        // The cast keeps the low byte alone, so U+222B would pass for "+" (0x2B) if codes above
        // 0x7F were not excluded as well. ReadTerm stops at a bare sign; one reaches this list
        // from a braced group, whose items are spliced in.
        if (item->Kind() != kChar || !std::strchr("+-=<>,", static_cast<char>(static_cast<EngineCharNode&>(*item).Code())) ||
            static_cast<EngineCharNode&>(*item).Code() > 0x7F)
            continue;
        auto fence = std::make_unique<EngineFenceNode>(u'(', u')');
        fence->SetPart(1, std::move(body));
        body = std::make_unique<EngineExprList>(12);
        // The loop is walking the list that has just moved into the fence, so it has to end here.
        // Going on with "x+y-z" would meet the second sign and wrap the body again.
        body->Append(std::move(fence));
        break;
    }
    // The numbers are those EngineBigOpNode uses: 1 operand, 2 variable, 3 lower limit, 4 upper
    // limit. A missing limit is an empty list here, which the node treats like a null one.
    node->SetPart(1, std::move(body));
    node->SetPart(2, std::move(variable));
    node->SetPart(3, std::move(low));
    node->SetPart(4, above ? std::move(above) : std::make_unique<EngineExprList>(12));
    list.Append(std::move(node));
    return true;
}

bool TeXReader::ReadMatrix(EngineExprList& list, const std::string& environment)
{
    if (environment == "array")
        GroupText();   // the column letters
    std::vector<std::vector<std::unique_ptr<EngineExprList>>> rows;
    const bool read = EnvironmentRows(
        rows,
        [this]() {
            auto entry = std::make_unique<EngineExprList>(12);
            return ReadInto(*entry, "&") ? std::move(entry) : nullptr;
        },
        [](const EngineExprList& cell) { return cell.IsEmpty(); });
    if (!read)
        return false;
    // The width comes from the first row, and the index below runs on from row to row, so that in
    // a 2 by 2 matrix the first cell of the second row is part 3. This depends on EnvironmentRows
    // giving at least one row and rows of equal length.
    const std::size_t columns = rows[0].size();
    auto matrix = std::make_unique<EngineMatrixNode>(static_cast<unsigned>(rows.size()), static_cast<unsigned>(columns));
    unsigned index = 1;
    for (auto& row : rows)
        for (auto& entry : row)
            matrix->SetPart(index++, std::move(entry));
    list.Append(std::move(matrix));
    return true;
}

// The document's own matrix: \MATRIX{columns,rows}{alignment}, the rules
// (\VR and \HR groups) and the cells in reading order (\CELL{...}).
bool TeXReader::ReadNativeMatrix(EngineExprList& list)
{
    int columns = 0;
    int rows = 0;
    if (!MatrixShape(columns, rows))
        return false;
    // The document gives columns first but the node takes rows first: "\MATRIX{3,2}" makes 2 rows
    // of 3 and then needs six \CELL groups. One cell too few fails the reading.
    auto matrix = std::make_unique<EngineMatrixNode>(static_cast<unsigned>(rows), static_cast<unsigned>(columns));
    for (unsigned index = 1; index <= static_cast<unsigned>(rows * columns); ++index) {
        if (!Take("\\CELL"))
            return false;
        auto cell = Group(12);
        if (!cell)
            return false;
        matrix->SetPart(index, std::move(cell));
    }
    list.Append(std::move(matrix));
    return true;
}

bool TeXReader::ReadFence(EngineExprList& list, char16_t open, const char* closeWord)
{
    auto content = std::make_unique<EngineExprList>(12);
    // The caller has already passed the opening delimiter. Brackets inside the content are read
    // whole by ReadItem, so the closer that ends this list belongs to this fence.
    if (!ReadInto(*content, closeWord))
        return false;
    char16_t close = u')';
    // After \right the delimiter is whatever the text gives and need not match the opening one:
    // "\left( x\right]" keeps "(" and "]". The backslash forms are tried first, as the
    // one-character branch would take the backslash itself for the delimiter.
    if (std::strcmp(closeWord, "\\right") == 0) {
        if (!Take("\\right"))
            return false;
        if (Take("\\}"))
            close = u'}';
        else if (Take("\\rbrace"))
            close = u'}';
        else if (Take("\\vert") || Take("|"))
            close = u'|';
        else if (i_ < s_.size())
            close = static_cast<char16_t>(s_[i_++]);
    } else {
        if (!Take(closeWord))
            return false;
        close = static_cast<char16_t>(closeWord[0]);
    }
    // A fenced matrix is the matrix.
    if (content->ChildCount() == 1 && content->ChildAt(1)->Kind() == kMatrix) {
        list.Append(content->TakeLast());
        return true;
    }
    auto fence = std::make_unique<EngineFenceNode>(open, close);
    fence->SetPart(1, std::move(content));
    list.Append(std::move(fence));
    return true;
}

// Chooses by the first byte. Most branches append one item, but a braced group may add several or
// none, a spacing word adds none, and a caret replaces the last item. That is why the list has to
// be the one holding the preceding items.
bool TeXReader::ReadItem(EngineExprList& list)
{
    SkipBlanks();
    if (i_ >= s_.size())
        return false;
    const unsigned char c = static_cast<unsigned char>(s_[i_]);
    // A dot starts a number only when a digit follows, so ".5" is a number and a lone dot is left
    // to the operator characters at the end.
    if (std::isdigit(c) || (c == '.' && i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
        std::size_t end = i_;
        while (end < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[end])) || s_[end] == '.'))
            ++end;
        list.Append(std::make_unique<EngineNumberNode>(s_.substr(i_, end - i_)));
        i_ = end;
        return true;
    }
    // Letters are taken one at a time: "ab" makes two character nodes. ReadBigOp needs this to see
    // the d and the x of "dx" as two items.
    if (std::isalpha(c)) {
        list.Append(std::make_unique<EngineCharNode>(static_cast<char16_t>(c)));
        ++i_;
        // A subscript makes a name of its own ("x_1" is the name x1).
        if (Peek("_")) {
            ++i_;
            if (i_ >= s_.size())
                return false;
            const std::string sub = Peek("{") ? GroupText() : s_.substr(i_++, 1);
            // The plain letter appended above gives way to a function node with code 0, named by
            // the letter and the letters and digits of the subscript: "x_{i,2}" becomes xi2.
            list.TakeLast();
            std::string name(1, static_cast<char>(c));
            for (char ch : sub)
                if (std::isalnum(static_cast<unsigned char>(ch)))
                    name += ch;
            list.Append(std::make_unique<EngineFunctionNode>(0, name));
        }
        return true;
    }
    if (c == '{') {
        auto group = Group(12);
        if (!group)
            return false;
        // The braces leave no node: "{x+1}y" adds x, +, 1 and y to the same list.
        for (auto& item : group->Items())
            list.Append(std::move(item));
        return true;
    }
    if (c == '^') {
        ++i_;
        return !list.IsEmpty() && AttachPower(list);
    }
    if (c == '(' || c == '[') {
        ++i_;
        return ReadFence(list, static_cast<char16_t>(c), c == '(' ? ")" : "]");
    }
    if (c == '\'') {
        ++i_;
        list.Append(std::make_unique<EngineCharNode>(u'\''));
        return true;
    }
    if (c == '\\') {
        const std::string word = ControlWord();
        if (word.empty())
            return false;
        // Steps over the backslash and the word together, five characters for "\frac", so that
        // arguments are read from just after it.
        i_ += 1 + word.size();
        if (IsSpacing(word))
            return true;
        if (word == "frac" || word == "dfrac" || word == "tfrac") {
            auto node = std::make_unique<EngineFractionNode>();
            auto top = Argument(kNumerator);
            auto bottom = Argument(kDenominator);
            if (!top || !bottom)
                return false;
            // d over d and a letter: the derivative of the term after it.
            if (top->ChildCount() == 1 && bottom->ChildCount() == 2 && top->ChildAt(1)->Kind() == kChar &&
                static_cast<EngineCharNode*>(top->ChildAt(1))->Code() == u'd' && bottom->ChildAt(1)->Kind() == kChar &&
                static_cast<EngineCharNode*>(bottom->ChildAt(1))->Code() == u'd' && bottom->ChildAt(2)->Kind() == kChar) {
                // For "\frac{d}{dx} x^2+1" the term x^2 is read as the first argument, then a
                // comma and x are added, and "+1" stays outside the derivative. With no term after
                // it there is nothing to differentiate, and the reading fails.
                auto derivative = std::make_unique<EngineFunctionNode>(EngineFunctionNode::kDerivative, "diff");
                ReadTerm(derivative->Arguments());
                if (derivative->Arguments().IsEmpty())
                    return false;
                derivative->Arguments().Append(std::make_unique<EngineCharNode>(u','));
                derivative->Arguments().Append(bottom->ChildAt(2)->Clone());
                list.Append(std::move(derivative));
                return true;
            }
            node->SetPart(1, std::move(top));
            node->SetPart(2, std::move(bottom));
            list.Append(std::move(node));
            return true;
        }
        if (word == "sqrt") {
            auto node = std::make_unique<EngineRootNode>();
            // The index stays an empty list for a plain square root. "\sqrt[3]{x}" puts 3 into it;
            // the index is written first but stored as part 2, after the radicand.
            auto index = std::make_unique<EngineExprList>(12);
            if (Take("[")) {
                if (!ReadInto(*index, "]") || !Take("]"))
                    return false;
            }
            auto radicand = Argument(kRadicand);
            if (!radicand)
                return false;
            node->SetPart(1, std::move(radicand));
            node->SetPart(2, std::move(index));
            list.Append(std::move(node));
            return true;
        }
        if (word == "left") {
            SkipBlanks();
            char16_t open = u'(';
            if (Take("\\{") || Take("\\lbrace"))
                open = u'{';
            else if (Take("\\vert") || Take("|"))
                open = u'|';
            else if (i_ < s_.size())
                open = static_cast<char16_t>(s_[i_++]);
            return ReadFence(list, open, "\\right");
        }
        if (word == "int")
            return ReadBigOp(list, EngineBigOpNode::kIntegral);
        if (word == "sum")
            return ReadBigOp(list, EngineBigOpNode::kSum);
        if (word == "prod")
            return ReadBigOp(list, EngineBigOpNode::kProduct);
        if (word == "lim")
            return ReadBigOp(list, EngineBigOpNode::kLimit);
        if (word == "begin") {
            const std::string environment = GroupText();
            if (environment == "pmatrix" || environment == "bmatrix" || environment == "matrix" ||
                environment == "array" || environment == "vmatrix")
                return ReadMatrix(list, environment);
            return false;
        }
        if (word == "MATRIX")
            return ReadNativeMatrix(list);
        if (word == "QTO") {
            // A TeX object: its name, then the TeX it stands for.
            GroupText();
            auto content = Group(12);
            if (!content)
                return false;
            for (auto& item : content->Items())
                list.Append(std::move(item));
            return true;
        }
        if (word == "func" || word == "limfunc" || word == "operatorname" || word == "mathrm") {
            const std::string name = GroupText();
            // Here a name that gives code 0 is accepted and kept by its text, unlike a bare
            // control word below. No argument is read either, so brackets after the name become a
            // fence of their own in the list.
            const int code = EngineFunctionNode::CodeOfTeX(name);
            list.Append(std::make_unique<EngineFunctionNode>(code, name));
            return true;
        }
        if (word == "TEXTsymbol") {
            const std::string symbol = GroupText();
            // The first character stands for the symbol and an empty group gives a blank. "\vert"
            // needs its own test, since its first character is the backslash.
            char16_t code = symbol.empty() ? u' ' : static_cast<char16_t>(symbol[0]);
            if (symbol == "\\vert")
                code = u'|';
            list.Append(std::make_unique<EngineCharNode>(code));
            return true;
        }
        if (word == "{" || word == "}") {
            list.Append(std::make_unique<EngineCharNode>(word == "{" ? u'{' : u'}'));
            return true;
        }
        for (const Greek& g : kWords)
            if (word == g.word) {
                list.Append(std::make_unique<EngineCharNode>(g.code));
                return true;
            }
        const int code = EngineFunctionNode::CodeOfTeX(word);
        if (code == 0)
            return false;
        auto function = std::make_unique<EngineFunctionNode>(code, word);
        // "\sin 2x+1" takes 2 and x as the argument and leaves "+1" outside. In "\sin(x)y" the
        // brackets end the argument, so y is a separate item.
        if (!EngineFunctionNode::IsConstant(code)) {
            // Its argument: a fence's content, or the rest of the term.
            SkipBlanks();
            if (Peek("\\left(") || Peek("(")) {
                // The fence is read into a list of its own so that its content can be moved into
                // the arguments without the brackets.
                EngineExprList fenced(12);
                if (!ReadItem(fenced) || fenced.IsEmpty() || fenced.ChildAt(1)->Kind() != kFence)
                    return false;
                auto* fence = static_cast<EngineFenceNode*>(fenced.ChildAt(1));
                for (auto& item : fence->Part(1)->Items())
                    function->Arguments().Append(std::move(item));
            } else {
                ReadTerm(function->Arguments());
                if (function->Arguments().IsEmpty())
                    return false;
            }
        }
        list.Append(std::move(function));
        return true;
    }
    if (c >= 0x80) {
        // One UTF-8 character.
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        char16_t units[2] = {};
        // The length comes from the first byte, and the count is cut to what is left so that a
        // broken character at the end is not read past the text. Anything but one UTF-16 unit is
        // refused: a character above U+FFFF needs two, and a character node is built from one.
        const int count = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(length), s_.size() - i_));
        if (lwp::MultiByteToWide(lwp::kCodePageUtf8, s_.data() + i_, count, units, 2) != 1)
            return false;
        i_ += static_cast<std::size_t>(count);
        char16_t code = units[0];
        if (code == u'\u2212')
            code = u'-';
        if (code == u'\u22C5' || code == u'\u00D7')
            code = u'*';
        list.Append(std::make_unique<EngineCharNode>(code));
        return true;
    }
    // std::strchr also finds the terminating zero of its string, so a zero byte has to be ruled
    // out first.
    if (c != 0 && std::strchr("+-*/=<>,!|.", static_cast<int>(c))) {
        ++i_;
        list.Append(std::make_unique<EngineCharNode>(static_cast<char16_t>(c)));
        return true;
    }
    return false;
}

bool TeXReader::ReadInto(EngineExprList& list, const char* stop)
{
    // Groups, fences and matrix cells come back through here, so text nested more than 200 lists
    // deep fails instead of using up the stack.
    if (++depth_ > 200)
        return false;
    for (;;) {
        SkipBlanks();
        if (i_ >= s_.size())
            break;
        // With a stop given, the closers of enclosing structures end the list as well, and none is
        // consumed. The caller then takes the one it expects: "(x}" ends at the brace, and
        // ReadFence fails when it finds no ")".
        if (stop && (Peek(stop) || Peek("}") || Peek("\\right") || Peek("\\\\") || Peek("\\end") ||
                     (std::strcmp(stop, "&") == 0 && Peek("&"))))
            break;
        if (!stop && Peek("}"))
            return false;
        if (!ReadItem(list)) {
            --depth_;
            return false;
        }
    }
    --depth_;
    return true;
}

}  // namespace

std::unique_ptr<EngineExprList> ReadDocumentMath(const std::string& tex, int role)
{
    auto list = std::make_unique<EngineExprList>(role);
    TeXReader reader(tex);
    // All or nothing: the text must be read to its end and must leave at least one item. "x)"
    // gives null because ReadItem refuses the bracket, and text of spaces alone gives null because
    // the list stays empty.
    if (!reader.ReadInto(*list, nullptr) || !reader.AtEnd() || list->IsEmpty())
        return nullptr;
    return list;
}

