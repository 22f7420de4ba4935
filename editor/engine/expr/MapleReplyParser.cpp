// Reading a Maple reply into an engine tree: numbers, names (placeholder
// names lose their "q<doc>" prefix, "v<code>" names become their
// character), operators with Maple's precedence, function calls, lists,
// sets, ranges and the constructs that have a form of their own in the
// document (fractions, powers, roots, matrices, integrals and the like).
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "EngineDelimiters.h"
#include "EngineNodes.h"
#include "MathTranslator.h"

using namespace engine_expr;

namespace {

// Counts nested Expression and Atom calls, not brackets. One bracket level costs five: Expression
// at levels 1, 2, 3 and 4, then Atom. So 79 brackets around a single number still read (5 * 80 =
// 400) and an 80th refuses the reply.
constexpr int kDepthLimit = 400;

// A recursive-descent reader with one cursor over the reply. Each method skips blanks, takes the
// text it knows and appends nodes to the list it is given. A false answer is final: no caller goes
// back to try another reading, so a cursor left halfway and a partly filled list do no harm as
// long as every caller passes the false on. Keep to that when adding a form.
class MapleParser {
public:
    // The text is copied, so the reply need not outlive the parser. The translator is only
    // borrowed and may be null, in which case names stay as the engine wrote them.
    MapleParser(const std::string& text, MathTranslator* translator) : s_(text), translator_(translator) {}

    bool Sequence(EngineExprList& into);
    // Moves the cursor as it looks, so it belongs after the last read. "x+1;;" followed by a
    // newline is at its end; "x; y" is not, and the reply is then refused as a whole.
    bool AtEnd()
    {
        SkipBlanks();
        while (i_ < s_.size() && s_[i_] == ';')
            ++i_;
        SkipBlanks();
        return i_ >= s_.size();
    }

private:
    void SkipBlanks()
    {
        // The cast is needed because isspace and its relatives are undefined for negative values,
        // which a plain char can hold for bytes above 127.
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_])))
            ++i_;
        // A line continuation of the engine's printer.
        while (i_ < s_.size() && s_[i_] == '\\' && i_ + 1 < s_.size() && s_[i_ + 1] == '\n') {
            i_ += 2;
            while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_])))
                ++i_;
        }
    }
    // Tests a prefix, so "<" also matches the start of "<=" and "*" that of "**": longer signs
    // have to be tried first. Blanks are skipped even when the answer is false, so afterwards
    // s_[i_] is the next character that counts.
    bool Peek(const char* text)
    {
        SkipBlanks();
        return i_ < s_.size() && s_.compare(i_, std::strlen(text), text) == 0;
    }
    // On a mismatch only blanks are consumed, which lets callers try one sign after another.
    bool Take(const char* text)
    {
        if (!Peek(text))
            return false;
        i_ += std::strlen(text);
        return true;
    }
    // Precedence levels: 1 relations, 2 ranges, 3 sums, 4 products, 5
    // powers.
    bool Expression(EngineExprList& into, int level);
    bool Unary(EngineExprList& into);
    bool Power(EngineExprList& into);
    bool Atom(EngineExprList& into);
    bool Call(EngineExprList& into, const std::string& name);
    std::unique_ptr<EngineExprList> Sub(int role, int level);

    std::string s_;
    // The next character to read. It is moved only over text already checked to be there, so it
    // stays at or below s_.size().
    std::size_t i_ = 0;
    MathTranslator* translator_;
    // The number of Expression and Atom calls now open. A refused read may leave it too high,
    // which does not matter because the parse ends with it.
    int depth_ = 0;
};

void AppendChar(EngineExprList& list, char16_t code) { list.Append(std::make_unique<EngineCharNode>(code)); }

// A single fence of round brackets around a part is the part itself.
std::unique_ptr<EngineExprList> Unfenced(std::unique_ptr<EngineExprList> list, int role)
{
    // Children and parts count from 1. Only one layer goes: ((a)) becomes (a). A list with more
    // than the fence in it, such as (a)(b) or -(a), comes back as it was.
    if (list && list->ChildCount() == 1 && list->ChildAt(1)->Kind() == kFence) {
        auto* fence = static_cast<EngineFenceNode*>(list->ChildAt(1));
        if (fence->Open() == engine_delim::kParen && fence->Part(1)) {
            // A new list is built because the fence's content was read under another role. The
            // items move over before the old list and its emptied fence are destroyed on return.
            auto inner = std::make_unique<EngineExprList>(role);
            for (auto& item : fence->Part(1)->Items())
                inner->Append(std::move(item));
            return inner;
        }
    }
    return list;
}

// Null stands for a failed read, so the caller can tell it from an empty list.
std::unique_ptr<EngineExprList> MapleParser::Sub(int role, int level)
{
    auto list = std::make_unique<EngineExprList>(role);
    if (!Expression(*list, level))
        return nullptr;
    return list;
}

// Needs at least one expression, so a caller that accepts an empty bracket looks for the closing
// sign first. The items stay flat with comma characters between them, which the matrix test in
// Atom and the argument list of a function rely on. A trailing comma fails, because an expression
// must follow it.
bool MapleParser::Sequence(EngineExprList& into)
{
    if (!Expression(into, 1))
        return false;
    while (Take(",")) {
        AppendChar(into, u',');
        if (!Expression(into, 1))
            return false;
    }
    return true;
}

// Each level reads its operands at the next one, down to Unary. The nodes are appended flat: a+b*c
// gives a, +, b, *, c in one list. Precedence shows where a node has to enclose its operands: in
// a+b/c only b reaches Unary's product, so only b becomes the numerator.
bool MapleParser::Expression(EngineExprList& into, int level)
{
    if (++depth_ > kDepthLimit)
        return false;
    bool ok = true;
    if (level >= 4) {
        ok = Unary(into);
    } else if (level == 3) {
        // Sums: a leading sign, then terms.
        if (Take("-"))
            AppendChar(into, u'-');
        else
            Take("+");
        // The sign before the first term was handled above: a minus is kept as a character, a plus
        // is dropped. A second sign, as in a+-b, is not seen here; Atom reads it.
        ok = Expression(into, 4);
        while (ok) {
            if (Take("+"))
                AppendChar(into, u'+');
            else if (Take("-"))
                AppendChar(into, u'-');
            else
                break;
            ok = Expression(into, 4);
        }
    } else if (level == 2) {
        ok = Expression(into, 3);
        if (ok && Take("..")) {
            // The range becomes two separate point characters, which Call later uses to tell a
            // lower bound from an upper one. A range has at most two ends, since this is a test
            // and not a loop.
            AppendChar(into, u'.');
            AppendChar(into, u'.');
            ok = Expression(into, 3);
        }
    } else {
        ok = Expression(into, 2);
        while (ok) {
            char16_t relation = 0;
            // The two-character signs come first. With "<" tried before "<=", a<=b would leave
            // "=b" to be read as an operand, and that fails. Relations may be chained, as in
            // 0<x<1, and bind more loosely than ranges, so x=0..1 is x = (0..1).
            if (Take("<="))
                relation = u'\u2264';
            else if (Take(">="))
                relation = u'\u2265';
            else if (Take("<>"))
                relation = u'\u2260';
            else if (Take("="))
                relation = u'=';
            else if (Take("<"))
                relation = u'<';
            else if (Take(">"))
                relation = u'>';
            if (!relation)
                break;
            AppendChar(into, relation);
            ok = Expression(into, 2);
        }
    }
    --depth_;
    return ok;
}

// Products and quotients: a quotient becomes a fraction of the factors
// read so far in this product and the next factor.
bool MapleParser::Unary(EngineExprList& into)
{
    // The factors gather in a list of their own, so that a '/' can take just this product and not
    // the terms already in the caller's list.
    auto product = std::make_unique<EngineExprList>(12);
    if (!Power(*product))
        return false;
    for (;;) {
        // This power sign is refused and not read as a product. The test has to precede Take("*"),
        // which would match its first star.
        if (Peek("**"))
            return false;
        if (Take("*")) {
            AppendChar(*product, u'*');
            if (!Power(*product))
                return false;
        } else if (Peek("/")) {
            ++i_;
            auto denominator = std::make_unique<EngineExprList>(kDenominator);
            if (Take("-"))
                AppendChar(*denominator, u'-');
            // The denominator is a single power. a/b^2 puts b^2 below the line, a/b*c leaves c as
            // a factor after the fraction, and a/b/c makes the fraction a/b the numerator over c.
            if (!Power(*denominator))
                return false;
            auto fraction = std::make_unique<EngineFractionNode>();
            auto numerator = std::make_unique<EngineExprList>(kNumerator);
            for (auto& item : product->Items())
                numerator->Append(std::move(item));
            // The moved-from entries are still in the list and have to go before the fraction
            // takes their place.
            product->Items().clear();
            // The fraction bar groups by itself, so (a+b)/(c+d) loses both pairs of brackets.
            fraction->SetPart(1, Unfenced(std::move(numerator), kNumerator));
            fraction->SetPart(2, Unfenced(std::move(denominator), kDenominator));
            product->Append(std::move(fraction));
        } else {
            break;
        }
    }
    for (auto& item : product->Items())
        into.Append(std::move(item));
    return true;
}

// Reads an atom, its factorial signs and an optional exponent. The base is collected apart from
// the caller's list because it is known only afterwards whether it goes into a root, into a power
// or out as it stands.
bool MapleParser::Power(EngineExprList& into)
{
    auto base = std::make_unique<EngineExprList>(12);
    if (!Atom(*base))
        return false;
    // Factorials are read before '^', so x!^2 raises x! and not x. The signs stay plain characters
    // behind their operand.
    while (Take("!"))
        AppendChar(*base, u'!');
    if (Take("^")) {
        auto exponent = std::make_unique<EngineExprList>(28);
        if (Take("-"))
            AppendChar(*exponent, u'-');
        // The recursion makes powers group to the right: a^b^c is a^(b^c). It stops before '*', so
        // x^2*y leaves y to Unary.
        if (!Power(*exponent))
            return false;
        // This has to come before the root test: the exponent of x^(1/2) is read as a bracket
        // holding a fraction, and only without the bracket is the fraction the single child looked
        // for below.
        exponent = Unfenced(std::move(exponent), 28);
        // x^(1/2) is the square root of x, x^(1/n) its n-th root.
        if (exponent->ChildCount() == 1 && exponent->ChildAt(1)->Kind() == kFraction) {
            auto* f = static_cast<EngineFractionNode*>(exponent->ChildAt(1));
            // The numerator must be the number written "1". x^(1/3) becomes a root with index 3,
            // while x^(2/3) stays a power, and so does x^(-1/2), whose exponent has two children,
            // the sign and the fraction.
            if (f->Part(1) && f->Part(1)->ChildCount() == 1 && f->Part(1)->ChildAt(1)->Kind() == kNumber &&
                static_cast<EngineNumberNode*>(f->Part(1)->ChildAt(1))->Text() == "1") {
                auto root = std::make_unique<EngineRootNode>();
                root->SetPart(1, Unfenced(std::move(base), kRadicand));
                // The index list is set in either case and stays empty for a square root, as it
                // does for sqrt in Call.
                auto index = std::make_unique<EngineExprList>(12);
                const bool square = f->Part(2)->ChildCount() == 1 && f->Part(2)->ChildAt(1)->Kind() == kNumber &&
                                    static_cast<EngineNumberNode*>(f->Part(2)->ChildAt(1))->Text() == "2";
                if (!square)
                    for (auto& item : f->Part(2)->Items())
                        index->Append(std::move(item));
                root->SetPart(2, std::move(index));
                into.Append(std::move(root));
                return true;
            }
        }
        auto power = std::make_unique<EngineScriptOpNode>();
        power->SetPart(1, Unfenced(std::move(base), 12));
        power->SetPart(2, std::move(exponent));
        into.Append(std::move(power));
        return true;
    }
    for (auto& item : base->Items())
        into.Append(std::move(item));
    return true;
}

// Decides by the first character: a number, a name with what follows it, a bracket, or a minus
// standing where an operand is due. What it consumes can be several nodes, since 1.5e-7 becomes a
// product.
bool MapleParser::Atom(EngineExprList& into)
{
    SkipBlanks();
    if (i_ >= s_.size() || ++depth_ > kDepthLimit)
        return false;
    // The function has many exits, so a destructor takes the count back. The object is still alive
    // during the nested Call and Power at the return statements, so their depth counts too.
    struct Leave {
        int& d;
        ~Leave() { --d; }
    } leave{depth_};
    const unsigned char c = static_cast<unsigned char>(s_[i_]);
    // A point opens a number only before a digit, so the dots of a range are not taken for one.
    if (std::isdigit(c) || (c == '.' && i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
        std::size_t end = i_;
        // A point belongs to the number unless another follows it: 0.5..2 gives "0.5" here and
        // leaves ".." for the range level.
        while (end < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[end])) ||
                                   (s_[end] == '.' && s_.compare(end, 2, "..") != 0)))
            ++end;
        // A leading point gets its zero.
        std::string digits = c == '.' ? "0" : "";
        digits.append(s_, i_, end - i_);
        into.Append(std::make_unique<EngineNumberNode>(digits));
        i_ = end;
        // A float's exponent: 1.5e-7 or 1.5*10^(-7).
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E') && i_ + 1 < s_.size() &&
            (std::isdigit(static_cast<unsigned char>(s_[i_ + 1])) || s_[i_ + 1] == '-' || s_[i_ + 1] == '+')) {
            std::size_t at = i_ + 1;
            bool negative = false;
            // The increment steps over the sign whether it is plus or minus; only a minus is
            // remembered.
            if (s_[at] == '-' || s_[at] == '+')
                negative = s_[at++] == '-';
            std::size_t end2 = at;
            while (end2 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[end2])))
                ++end2;
            // For 1.5e-7 the nodes are 1.5, '*' and the power of 10 with exponent -7. Without a
            // digit after the 'e' and its sign nothing is consumed and the cursor stays on the
            // 'e'.
            if (end2 > at) {
                AppendChar(into, u'*');
                auto power = std::make_unique<EngineScriptOpNode>();
                auto base = std::make_unique<EngineExprList>(12);
                base->Append(std::make_unique<EngineNumberNode>("10"));
                auto exponent = std::make_unique<EngineExprList>(28);
                if (negative)
                    AppendChar(*exponent, u'-');
                exponent->Append(std::make_unique<EngineNumberNode>(s_.substr(at, end2 - at)));
                power->SetPart(1, std::move(base));
                power->SetPart(2, std::move(exponent));
                into.Append(std::move(power));
                i_ = end2;
            }
        }
        return true;
    }
    if (std::isalpha(c) || c == '_' || c == '`') {
        std::string name;
        if (c == '`') {
            const std::size_t close = s_.find('`', i_ + 1);
            if (close == std::string::npos)
                return false;
            name = s_.substr(i_ + 1, close - i_ - 1);
            i_ = close + 1;
            // A quoted name the document can carry: letters, digits, "_"
            // and blanks only.
            for (char ch : name)
                if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_' && ch != ' ')
                    return false;
            if (name.empty())
                return false;
        } else {
            std::size_t end = i_;
            // A qualifier such as "pkg::name" is kept in one word: the ++end inside the condition
            // passes the first colon and the one in the body the second. A single colon ends the
            // name.
            while (end < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[end])) || s_[end] == '_' ||
                                       s_[end] == '~' || (s_[end] == ':' && s_.compare(end, 2, "::") == 0 && ++end)))
                ++end;
            name = s_.substr(i_, end - i_);
            i_ = end;
        }
        // Maple prints a trailing tilde on a name that carries assumptions; it is not part of the
        // name.
        while (!name.empty() && name.back() == '~')
            name.pop_back();
        // The name goes on untranslated, because Call translates it itself. Blanks before the
        // bracket do not matter here, so "f (x)" is a call as well.
        if (Peek("("))
            return Call(into, name);
        if (Peek("[")) {
            // An indexed name: x[1] is the name x1.
            const std::size_t close = s_.find(']', i_);
            if (close == std::string::npos)
                return false;
            std::string index = s_.substr(i_ + 1, close - i_ - 1);
            i_ = close + 1;
            std::string joined = name;
            // Only letters and digits of the index survive: x[1,2] becomes the name x12.
            for (char ch : index)
                if (std::isalnum(static_cast<unsigned char>(ch)))
                    joined += ch;
            into.Append(std::make_unique<EngineFunctionNode>(0, joined));
            return true;
        }
        if (translator_)
            name = translator_->DocumentName(name);
        if (name == "I") {
            AppendChar(into, u'i');
            return true;
        }
        // "v<code>" is a character the engine must not see as such: one
        // above 127, or one of the letters D, E, I and W. Any other is a
        // name of its own.
        if (name.size() > 1 && name.size() <= 6 && name[0] == 'v' &&
            name.find_first_not_of("0123456789", 1) == std::string::npos) {
            // The name has at most five digits, so the conversion cannot overflow. v945 becomes
            // the character 945, a Greek alpha. v65 passes neither test and goes on as an ordinary
            // name. Surrogate codes are left out because one alone is not a character.
            const long code = std::atol(name.c_str() + 1);
            if ((code >= 128 && code <= 0xFFFD && (code < 0xD800 || code > 0xDFFF)) || code == 68 || code == 69 ||
                code == 73 || code == 87) {
                AppendChar(into, static_cast<char16_t>(code));
                return true;
            }
        }
        // Only a constant of the engine is recognised without brackets. A known function's bare
        // name falls through and becomes a plain name with code 0.
        if (const int code = EngineFunctionNode::CodeOfEngine(name); code && EngineFunctionNode::IsConstant(code)) {
            into.Append(std::make_unique<EngineFunctionNode>(code, name));
            return true;
        }
        if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
            AppendChar(into, static_cast<char16_t>(name[0]));
            return true;
        }
        into.Append(std::make_unique<EngineFunctionNode>(0, name));
        return true;
    }
    if (c == '(' || c == '[' || c == '{') {
        ++i_;
        const char close = c == '(' ? ')' : c == '[' ? ']' : '}';
        auto content = std::make_unique<EngineExprList>(12);
        // An empty bracket of each kind is accepted; the closing sign is tested first because
        // Sequence needs an expression.
        if (!Peek(std::string(1, close).c_str()) && !Sequence(*content))
            return false;
        if (!Take(std::string(1, close).c_str()))
            return false;
        // A list of rows of one length is a matrix.
        if (c == '[' && !content->IsEmpty() && content->ChildAt(1)->Kind() == kFence) {
            std::vector<EngineFenceNode*> rows;
            // Up to the end of this loop it says only that bracketed rows and commas alternate:
            // rows at odd places, commas at even ones. Whether the rows have one length is tested
            // after they are split.
            bool rectangular = true;
            for (unsigned k = 1; k <= content->ChildCount(); ++k) {
                EngineExprNode* item = content->ChildAt(k);
                if (k % 2 == 0) {
                    rectangular = rectangular && item->Kind() == kChar && static_cast<EngineCharNode*>(item)->Code() == u',';
                    continue;
                }
                if (item->Kind() != kFence || static_cast<EngineFenceNode*>(item)->Open() != engine_delim::kBracket) {
                    rectangular = false;
                    break;
                }
                rows.push_back(static_cast<EngineFenceNode*>(item));
            }
            if (rectangular && !rows.empty()) {
                std::vector<std::vector<std::unique_ptr<EngineExprList>>> cells;
                for (EngineFenceNode* row : rows) {
                    // Each row opens with one empty cell, so a row without items still counts as
                    // one cell. Only commas directly in the row split it; those of a function call
                    // lie inside that call's own node.
                    cells.emplace_back();
                    cells.back().push_back(std::make_unique<EngineExprList>(12));
                    for (auto& item : row->Part(1)->Items()) {
                        if (item->Kind() == kChar && static_cast<EngineCharNode&>(*item).Code() == u',')
                            cells.back().push_back(std::make_unique<EngineExprList>(12));
                        else
                            cells.back().back()->Append(std::move(item));
                    }
                }
                const std::size_t columns = cells[0].size();
                bool same = true;
                for (const auto& row : cells)
                    same = same && row.size() == columns;
                if (same) {
                    auto matrix = std::make_unique<EngineMatrixNode>(static_cast<unsigned>(cells.size()),
                                                                     static_cast<unsigned>(columns));
                    // The parts are numbered from 1, row by row. In a matrix of 2 rows and 3
                    // columns the first cell of the second row is part 4.
                    unsigned index = 1;
                    for (auto& row : cells)
                        for (auto& cell : row)
                            matrix->SetPart(index++, std::move(cell));
                    into.Append(std::move(matrix));
                    return true;
                }
                // The items have already moved out of the rows into the cells, so no plain list
                // can be made of them any more: [[1,2],[3]] refuses the whole reply.
                return false;
            }
        }
        auto fence = std::make_unique<EngineFenceNode>(static_cast<char16_t>(c), static_cast<char16_t>(close));
        fence->SetPart(1, std::move(content));
        into.Append(std::move(fence));
        return true;
    }
    // Reached where a factor is expected, as in x*-y^2. Reading a whole power after the sign keeps
    // the sign outside it: -(y^2).
    if (c == '-' ) {
        ++i_;
        AppendChar(into, u'-');
        return Power(into);
    }
    // An operator, a comma or a closing bracket at an operand's place ends here and makes the
    // reply unreadable.
    return false;
}

// Called with the cursor on the opening bracket. The arguments are read at the relation level, so
// x=0..1 can be one of them, and kept apart until the name decides which node takes them. f() is
// accepted; f(a,) is not.
bool MapleParser::Call(EngineExprList& into, const std::string& rawName)
{
    Take("(");
    std::vector<std::unique_ptr<EngineExprList>> arguments;
    if (!Peek(")")) {
        for (;;) {
            auto argument = Sub(43, 1);
            if (!argument)
                return false;
            arguments.push_back(std::move(argument));
            if (!Take(","))
                break;
        }
    }
    if (!Take(")"))
        return false;
    const std::string name = translator_ ? translator_->DocumentName(rawName) : rawName;
    const std::size_t n = arguments.size();
    // The second argument, where there is one, is the index: surd(x,3) is the cube root, and
    // sqrt(x) gets an empty index list.
    if ((name == "sqrt" || name == "surd" || name == "root") && n >= 1) {
        auto root = std::make_unique<EngineRootNode>();
        root->SetPart(1, std::move(arguments[0]));
        root->SetPart(2, n >= 2 ? std::move(arguments[1]) : std::make_unique<EngineExprList>(12));
        into.Append(std::move(root));
        return true;
    }
    // exp(1) is the letter e alone, and exp(2*x) the power of e with 2*x as its exponent.
    if (name == "exp" && n == 1) {
        auto exponent = std::move(arguments[0]);
        if (exponent->ChildCount() == 1 && exponent->ChildAt(1)->Kind() == kNumber &&
            static_cast<EngineNumberNode*>(exponent->ChildAt(1))->Text() == "1") {
            AppendChar(into, u'e');
            return true;
        }
        auto power = std::make_unique<EngineScriptOpNode>();
        auto base = std::make_unique<EngineExprList>(12);
        AppendChar(*base, u'e');
        power->SetPart(1, std::move(base));
        power->SetPart(2, std::move(exponent));
        into.Append(std::move(power));
        return true;
    }
    if (name == "abs" && n == 1) {
        auto fence = std::make_unique<EngineFenceNode>(u'|', u'|');
        fence->SetPart(1, std::move(arguments[0]));
        into.Append(std::move(fence));
        return true;
    }
    // Atom has already turned the list of rows into a matrix, so the wrapper is dropped. Other
    // shapes, such as matrix(2,2,...), stay ordinary calls.
    if ((name == "matrix" || name == "Matrix" || name == "array") && n == 1 && arguments[0]->ChildCount() == 1 &&
        arguments[0]->ChildAt(1)->Kind() == kMatrix) {
        into.Append(arguments[0]->TakeLast());
        return true;
    }
    if ((name == "int" || name == "Int" || name == "sum" || name == "Sum" || name == "product" || name == "limit" ||
         name == "Limit") && n == 2) {
        // The first letter is enough only because the condition above admits no other names.
        // Whoever adds a name there must check this choice too.
        const EngineBigOpNode::Op op = name[0] == 'i' || name[0] == 'I' ? EngineBigOpNode::kIntegral
                                       : name[0] == 's' || name[0] == 'S' ? EngineBigOpNode::kSum
                                       : name[0] == 'p' ? EngineBigOpNode::kProduct : EngineBigOpNode::kLimit;
        auto node = std::make_unique<EngineBigOpNode>(op);
        auto variable = std::make_unique<EngineExprList>(12);
        auto low = std::make_unique<EngineExprList>(12);
        auto high = std::make_unique<EngineExprList>(12);
        // Counts through the second argument: 0 is the variable, 1 the lower bound, 2 the upper.
        // For x=0..1 the x goes to the variable, '=' moves on to 1, 0 goes to low, both points set
        // 2, and 1 goes to high. Without an '=' everything lands in the variable.
        int part = 0;
        for (auto& item : arguments[1]->Items()) {
            if (item->Kind() == kChar && static_cast<EngineCharNode&>(*item).Code() == u'=' && part == 0) {
                part = 1;
                continue;
            }
            if (item->Kind() == kChar && static_cast<EngineCharNode&>(*item).Code() == u'.' && part >= 1) {
                part = 2;
                continue;
            }
            (part == 0 ? variable : part == 1 ? low : high)->Append(std::move(item));
        }
        // Only a single letter is a variable the document writes under the
        // operator; anything else stays a call of the engine's function.
        const bool letter = variable->ChildCount() == 1 && variable->ChildAt(1)->Kind() == kChar &&
                            static_cast<EngineCharNode*>(variable->ChildAt(1))->IsLetter();
        // A limit needs its point, and an upper bound must be there exactly when a range was
        // written. A false answer refuses the whole reply; the second argument has been emptied
        // into the three lists by now, so the general call below could not be built from it.
        if (!letter || (op == EngineBigOpNode::kLimit && low->IsEmpty()) || (part == 2) != !high->IsEmpty())
            return false;
        node->SetPart(1, std::move(arguments[0]));
        node->SetPart(2, std::move(variable));
        node->SetPart(3, std::move(low));
        node->SetPart(4, std::move(high));
        into.Append(std::move(node));
        return true;
    }
    const int code = EngineFunctionNode::CodeOfEngine(name);
    auto function = std::make_unique<EngineFunctionNode>(code, name);
    for (std::size_t k = 0; k < n; ++k) {
        // The commas were consumed while the arguments were read and are put back as characters,
        // because the function keeps its arguments in one flat list.
        if (k)
            AppendChar(function->Arguments(), u',');
        for (auto& item : arguments[k]->Items())
            function->Arguments().Append(std::move(item));
    }
    // Called for its effect alone. With no arguments the loop above has not touched the argument
    // list, and f() would not be told apart from a bare name here.
    if (n == 0)
        function->Arguments();
    into.Append(std::move(function));
    return true;
}

}  // namespace

// All or nothing: null if any part cannot be read or if text is left over, and also for an empty
// reply. The overload in MapleReplyTokens.cpp that takes the translator by reference together with
// a context is a separate reader, so the argument types choose between two grammars.
std::unique_ptr<EngineExprList> ReadMapleReply(const std::string& reply, MathTranslator* translator)
{
    auto list = std::make_unique<EngineExprList>(kReplyList);
    MapleParser parser(reply, translator);
    if (!parser.Sequence(*list) || !parser.AtEnd())
        return nullptr;
    return list;
}
