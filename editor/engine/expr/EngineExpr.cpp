#include "EngineExpr.h"

#include <cstdio>
#include <cstring>

#include "MathTranslator.h"
#include "platform/codepage/CodePage.h"

using namespace engine_expr;

int engine_expr::EngineKindToDialect(int kind) { return kind == 1 || kind == 2 || kind == 4 ? kind : 0; }

EngineExprNode::~EngineExprNode() = default;

bool EngineExprNode::IsEqual(const EngineExprNode& other) const
{
    if (kind_ != other.kind_)
        return false;
    for (unsigned i = 1; i <= ChildCount(); ++i) {
        const EngineExprNode* a = ChildAt(i);
        const EngineExprNode* b = other.ChildAt(i);
        if (!a != !b)
            return false;
        if (a && !a->IsEqual(*b))
            return false;
    }
    return true;
}

bool EngineExprNode::ContainsChar(char16_t code) const
{
    for (unsigned i = 1; i <= ChildCount(); ++i)
        if (const EngineExprNode* child = ChildAt(i); child && child->ContainsChar(code))
            return true;
    return false;
}

namespace {

void Put(ByteBuffer& out, const char* text) { out.AppendText(text); }
void Put(ByteBuffer& out, const std::string& text) { out.Append(text.data(), static_cast<std::uint32_t>(text.size())); }

void PutUtf8(ByteBuffer& out, char16_t code)
{
    char bytes[4];
    const int n = lwp::WideToMultiByte(lwp::kCodePageUtf8, &code, 1, bytes, sizeof bytes);
    out.Append(bytes, static_cast<std::uint32_t>(n));
}

// Characters with a TeX word of their own, in both directions.
struct TeXChar {
    char16_t code;
    const char* word;   // without the backslash
};
constexpr TeXChar kTeXChars[] = {
    {u'\u03B1', "alpha"},   {u'\u03B2', "beta"},     {u'\u03B3', "gamma"},   {u'\u03B4', "delta"},
    {u'\u03B5', "epsilon"}, {u'\u03B6', "zeta"},     {u'\u03B7', "eta"},     {u'\u03B8', "theta"},
    {u'\u03BA', "kappa"},   {u'\u03BB', "lambda"},   {u'\u03BC', "mu"},      {u'\u03BD', "nu"},
    {u'\u03BE', "xi"},      {u'\u03C1', "rho"},      {u'\u03C3', "sigma"},   {u'\u03C4', "tau"},
    {u'\u03C6', "phi"},     {u'\u03C7', "chi"},      {u'\u03C8', "psi"},     {u'\u03C9', "omega"},
    {u'\u0393', "Gamma"},   {u'\u0394', "Delta"},    {u'\u0398', "Theta"},   {u'\u039B', "Lambda"},
    {u'\u03A3', "Sigma"},   {u'\u03A6', "Phi"},      {u'\u03A8', "Psi"},     {u'\u03A9', "Omega"},
    {u'\u2264', "leq"},     {u'\u2265', "geq"},      {u'\u2260', "neq"},     {u'\u2192', "rightarrow"},
    {u'\u22C5', "cdot"},    {u'\u00D7', "times"},    {u'\u00B1', "pm"},      {u'\u2202', "partial"},
};

// Functions and constants: the code, the document's control word, the
// Maple word and the MuPAD word.
struct FunctionWord {
    int code;
    const char* tex;
    const char* maple;
    const char* mupad;
};
constexpr FunctionWord kFunctions[] = {
    {1, "sin", "sin", "sin"},        {2, "cos", "cos", "cos"},        {3, "tan", "tan", "tan"},
    {4, "ln", "ln", "ln"},           {5, "log", "log", "log"},        {6, "exp", "exp", "exp"},
    {7, "sinh", "sinh", "sinh"},     {8, "cosh", "cosh", "cosh"},     {9, "tanh", "tanh", "tanh"},
    {10, "arcsin", "arcsin", "arcsin"}, {11, "arccos", "arccos", "arccos"}, {12, "arctan", "arctan", "arctan"},
    {13, "cot", "cot", "cot"},       {14, "sec", "sec", "sec"},       {15, "csc", "csc", "csc"},
    {16, "det", "det", "linalg::det"},
    // Constants (no arguments).
    {50, "pi", "Pi", "PI"},          {51, "infty", "infinity", "infinity"},
    // The derivative of its first argument by its second.
    {60, "", "diff", "diff"},
};

const FunctionWord* FindFunction(int code)
{
    for (const FunctionWord& f : kFunctions)
        if (f.code == code)
            return &f;
    return nullptr;
}

// A number, a power of a number or a fraction: after a number it would
// read as part of that number.
bool StartsWithNumber(const EngineExprNode& node)
{
    if (node.Kind() == kNumber || node.Kind() == kFraction)
        return true;
    if (node.Kind() == kScriptOp && node.ChildAt(1) && node.ChildAt(1)->ChildCount() > 0)
        return StartsWithNumber(*node.ChildAt(1)->ChildAt(1));
    return false;
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Writes a list with its parts' text in parentheses when it is more than
// one atom.
void WriteGrouped(ByteBuffer& out, const EngineExprList* list, MathTranslator& translator, int dialect)
{
    if (!list)
        return;
    const bool single = list->ChildCount() == 1 && list->ChildAt(1)->Kind() != kFraction &&
                        list->ChildAt(1)->Kind() != kScriptOp;
    if (!single)
        Put(out, "(");
    list->WriteEngineInput(out, translator, dialect);
    if (!single)
        Put(out, ")");
}

void WriteBraced(ByteBuffer& out, const EngineExprList* list, MathTranslator& translator)
{
    Put(out, "{");
    if (list)
        list->WriteEngineInput(out, translator, kDialectTeX);
    Put(out, "}");
}

}  // namespace

// ---- Lists ------------------------------------------------------------------------------------

std::unique_ptr<EngineExprNode> EngineExprList::Clone() const
{
    auto copy = std::make_unique<EngineExprList>(kind_);
    for (const auto& item : items_)
        copy->Append(item->Clone());
    return copy;
}

EngineExprNode* EngineExprList::ChildAt(unsigned index) const
{
    return index >= 1 && index <= items_.size() ? items_[index - 1].get() : nullptr;
}

void EngineExprList::Append(std::unique_ptr<EngineExprNode> node)
{
    if (node)
        items_.push_back(std::move(node));
}

std::unique_ptr<EngineExprNode> EngineExprList::TakeLast()
{
    if (items_.empty())
        return nullptr;
    std::unique_ptr<EngineExprNode> last = std::move(items_.back());
    items_.pop_back();
    return last;
}

std::unique_ptr<EngineExprNode> EngineExprList::TakeAt(unsigned index)
{
    if (index < 1 || index > items_.size())
        return nullptr;
    std::unique_ptr<EngineExprNode> node = std::move(items_[index - 1]);
    items_.erase(items_.begin() + (index - 1));
    return node;
}

void EngineExprList::InsertAt(unsigned index, std::unique_ptr<EngineExprNode> node)
{
    if (!node)
        return;
    if (index < 1)
        index = 1;
    if (index > items_.size() + 1)
        index = static_cast<unsigned>(items_.size() + 1);
    items_.insert(items_.begin() + (index - 1), std::move(node));
}

void EngineExprList::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    if (kind_ == kTopLevel && dialect != kDialectTeX && WriteCommandInput(*this, out, translator, dialect))
        return;
    // Implicit multiplication: an operand or closing item followed by an
    // operand or opening item. In TeX the product sign of a reply is
    // left out where the reader would put it back, and written as a dot
    // between two numbers.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const EngineExprNode& item = *items_[i];
        if (i > 0) {
            const int before = items_[i - 1]->SyntaxClass();
            const int now = item.SyntaxClass();
            if ((before == 1 || before == 2) && (now == 0 || now == 2) && dialect != kDialectTeX)
                Put(out, "*");
            else if ((before == 1 || before == 2) && (now == 0 || now == 2) && dialect == kDialectTeX)
                Put(out, " ");
        }
        if (dialect == kDialectTeX && item.Kind() == kChar && static_cast<const EngineCharNode&>(item).Code() == u'*') {
            const EngineExprNode* next = i + 1 < items_.size() ? items_[i + 1].get() : nullptr;
            const EngineExprNode* prev = i > 0 ? items_[i - 1].get() : nullptr;
            // Before a number the sign stays (a dot), else the product
            // is written as the reader takes it, side by side.
            const bool dot = !next || !prev || StartsWithNumber(*next) ||
                             (prev->Kind() == kChar && static_cast<const EngineCharNode*>(prev)->SyntaxClass() == 3);
            if (dot)
                Put(out, "\\cdot ");
            continue;
        }
        item.WriteEngineInput(out, translator, dialect);
    }
}

// ---- Characters and numbers ---------------------------------------------------------------

std::unique_ptr<EngineExprNode> EngineCharNode::Clone() const { return std::make_unique<EngineCharNode>(code_); }

bool EngineCharNode::IsEqual(const EngineExprNode& other) const
{
    return other.Kind() == kind_ && static_cast<const EngineCharNode&>(other).code_ == code_;
}

bool EngineCharNode::IsLetter() const { return IsAsciiLetter(code_) || (code_ >= 0x0391 && code_ <= 0x03C9); }

int EngineCharNode::SyntaxClass() const
{
    switch (code_) {
    case u'(': case u'[': case u'{':
        return 0;
    case u')': case u']': case u'}': case u'!': case u'\'':
        return 1;
    default:
        return IsLetter() || code_ == u'\u2202' ? 2 : 3;
    }
}

void EngineCharNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    if (dialect == kDialectTeX) {
        for (const TeXChar& c : kTeXChars)
            if (c.code == code_) {
                Put(out, std::string("\\") + c.word + " ");
                return;
            }
        if (code_ == u'{' || code_ == u'}') {
            Put(out, code_ == u'{' ? "\\{" : "\\}");
            return;
        }
        PutUtf8(out, code_);
        return;
    }
    // Engine input.
    switch (code_) {
    case u'\u22C5': case u'\u00D7': Put(out, "*"); return;
    case u'\u2212': Put(out, "-"); return;
    case u'\u2264': Put(out, "<="); return;
    case u'\u2265': Put(out, ">="); return;
    case u'\u2260': Put(out, "<>"); return;
    default: break;
    }
    if (IsLetter()) {
        const std::string name(1, static_cast<char>(code_ < 0x80 ? code_ : '?'));
        if (code_ < 0x80) {
            const std::string registered = translator.RegisteredName(name);
            if (!registered.empty()) {
                Put(out, registered);
                return;
            }
        }
        if (code_ == u'D' || code_ == u'E' || code_ == u'I' || code_ == u'W' || code_ >= 0x80) {
            char text[16];
            std::snprintf(text, sizeof text, "v%d", static_cast<int>(code_));
            Put(out, text);
            return;
        }
    }
    if (code_ >= 0x80) {
        char text[16];
        std::snprintf(text, sizeof text, "v%d", static_cast<int>(code_));
        Put(out, text);
        return;
    }
    PutUtf8(out, code_);
}

std::unique_ptr<EngineExprNode> EngineNumberNode::Clone() const { return std::make_unique<EngineNumberNode>(text_); }

bool EngineNumberNode::IsEqual(const EngineExprNode& other) const
{
    return other.Kind() == kind_ && static_cast<const EngineNumberNode&>(other).text_ == text_;
}

void EngineNumberNode::WriteEngineInput(ByteBuffer& out, MathTranslator&, int) const { Put(out, text_); }

// ---- Functions ----------------------------------------------------------------------------

EngineFunctionNode::EngineFunctionNode(int code, std::string name)
    : EngineExprNode(kFunction), code_(code), name_(std::move(name))
{
}

EngineExprList& EngineFunctionNode::Arguments()
{
    if (!arguments_)
        arguments_ = std::make_unique<EngineExprList>(kArguments);
    return *arguments_;
}

std::unique_ptr<EngineExprNode> EngineFunctionNode::Clone() const
{
    auto copy = std::make_unique<EngineFunctionNode>(code_, name_);
    if (arguments_)
        copy->arguments_.reset(static_cast<EngineExprList*>(arguments_->Clone().release()));
    return copy;
}

bool EngineFunctionNode::IsEqual(const EngineExprNode& other) const
{
    if (other.Kind() != kind_)
        return false;
    const auto& f = static_cast<const EngineFunctionNode&>(other);
    return f.code_ == code_ && f.name_ == name_ && EngineExprNode::IsEqual(other);
}

int EngineFunctionNode::CodeOfTeX(const std::string& word)
{
    for (const FunctionWord& f : kFunctions)
        if (word == f.tex)
            return f.code;
    return 0;
}

int EngineFunctionNode::CodeOfEngine(const std::string& word)
{
    for (const FunctionWord& f : kFunctions)
        if (word == f.maple)
            return f.code;
    return 0;
}

bool EngineFunctionNode::IsConstant(int code) { return code >= 50; }

void EngineFunctionNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    const FunctionWord* word = FindFunction(code_);
    if (dialect == kDialectTeX && code_ == kDerivative && arguments_ && arguments_->ChildCount() >= 3) {
        const unsigned n = arguments_->ChildCount();
        Put(out, "\\frac{d}{d");
        arguments_->ChildAt(n)->WriteEngineInput(out, translator, dialect);
        Put(out, "}\\left( ");
        for (unsigned i = 1; i + 1 < n; ++i)
            arguments_->ChildAt(i)->WriteEngineInput(out, translator, dialect);
        Put(out, "\\right) ");
        return;
    }
    if (dialect == kDialectTeX) {
        if (word)
            Put(out, std::string("\\") + word->tex + " ");
        else if (name_.size() == 1 && IsAsciiLetter(static_cast<char16_t>(name_[0])))
            Put(out, name_);
        else
            Put(out, "\\func{" + name_ + "}");
        if (arguments_) {
            Put(out, "\\left( ");
            arguments_->WriteEngineInput(out, translator, dialect);
            Put(out, "\\right) ");
        }
        return;
    }
    if (word) {
        Put(out, dialect == kDialectMaple ? word->maple : word->mupad);
    } else {
        const std::string registered = translator.RegisteredName(name_);
        Put(out, registered.empty() ? name_ : registered);
    }
    if (arguments_) {
        Put(out, "(");
        arguments_->WriteEngineInput(out, translator, dialect);
        Put(out, ")");
    }
}

// ---- Nodes of several parts ---------------------------------------------------------------

EnginePartsNode::EnginePartsNode(int kind, unsigned parts) : EngineExprNode(kind), parts_(parts) {}

EngineExprNode* EnginePartsNode::ChildAt(unsigned index) const { return Part(index); }

EngineExprList* EnginePartsNode::Part(unsigned index) const
{
    return index >= 1 && index <= parts_.size() ? parts_[index - 1].get() : nullptr;
}

void EnginePartsNode::SetPart(unsigned index, std::unique_ptr<EngineExprList> list)
{
    if (index >= 1 && index <= parts_.size())
        parts_[index - 1] = std::move(list);
}

void EnginePartsNode::CopyPartsInto(EnginePartsNode& copy) const
{
    for (std::size_t i = 0; i < parts_.size(); ++i)
        if (parts_[i])
            copy.parts_[i].reset(static_cast<EngineExprList*>(parts_[i]->Clone().release()));
}

EngineFractionNode::EngineFractionNode() : EnginePartsNode(kFraction, 2) {}

std::unique_ptr<EngineExprNode> EngineFractionNode::Clone() const
{
    auto copy = std::make_unique<EngineFractionNode>();
    CopyPartsInto(*copy);
    return copy;
}

void EngineFractionNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    if (dialect == kDialectTeX) {
        Put(out, "\\frac");
        WriteBraced(out, Part(1), translator);
        WriteBraced(out, Part(2), translator);
        return;
    }
    Put(out, "(");
    if (Part(1))
        Part(1)->WriteEngineInput(out, translator, dialect);
    Put(out, ")/(");
    if (Part(2))
        Part(2)->WriteEngineInput(out, translator, dialect);
    Put(out, ")");
}

EngineRootNode::EngineRootNode() : EnginePartsNode(kRoot, 2) {}

std::unique_ptr<EngineExprNode> EngineRootNode::Clone() const
{
    auto copy = std::make_unique<EngineRootNode>();
    CopyPartsInto(*copy);
    return copy;
}

void EngineRootNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    const bool square = !Part(2) || Part(2)->IsEmpty();
    if (dialect == kDialectTeX) {
        Put(out, "\\sqrt");
        if (!square) {
            Put(out, "[");
            Part(2)->WriteEngineInput(out, translator, dialect);
            Put(out, "]");
        }
        WriteBraced(out, Part(1), translator);
        return;
    }
    if (square) {
        Put(out, "sqrt(");
        if (Part(1))
            Part(1)->WriteEngineInput(out, translator, dialect);
        Put(out, ")");
        return;
    }
    Put(out, "(");
    if (Part(1))
        Part(1)->WriteEngineInput(out, translator, dialect);
    Put(out, ")^(1/(");
    Part(2)->WriteEngineInput(out, translator, dialect);
    Put(out, "))");
}

EngineFenceNode::EngineFenceNode(char16_t open, char16_t close)
    : EnginePartsNode(kFence, 1), open_(open), close_(close)
{
}

std::unique_ptr<EngineExprNode> EngineFenceNode::Clone() const
{
    auto copy = std::make_unique<EngineFenceNode>(open_, close_);
    CopyPartsInto(*copy);
    return copy;
}

bool EngineFenceNode::IsEqual(const EngineExprNode& other) const
{
    if (other.Kind() != kind_)
        return false;
    const auto& f = static_cast<const EngineFenceNode&>(other);
    return f.open_ == open_ && f.close_ == close_ && EngineExprNode::IsEqual(other);
}

void EngineFenceNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    if (dialect == kDialectTeX) {
        const char* open = open_ == u'[' ? "[" : open_ == u'{' ? "\\{" : open_ == u'|' ? "|" : "(";
        const char* close = close_ == u']' ? "]" : close_ == u'}' ? "\\}" : close_ == u'|' ? "|" : ")";
        Put(out, std::string("\\left") + open + " ");
        if (Part(1))
            Part(1)->WriteEngineInput(out, translator, dialect);
        Put(out, std::string("\\right") + close + " ");
        return;
    }
    if (open_ == u'|' && close_ == u'|') {
        Put(out, "abs(");
        if (Part(1))
            Part(1)->WriteEngineInput(out, translator, dialect);
        Put(out, ")");
        return;
    }
    // Sets and lists keep their brackets; any other fence groups.
    Put(out, open_ == u'{' ? "{" : open_ == u'[' ? "[" : "(");
    if (Part(1))
        Part(1)->WriteEngineInput(out, translator, dialect);
    Put(out, close_ == u'}' ? "}" : close_ == u']' ? "]" : ")");
}

EngineMatrixNode::EngineMatrixNode(unsigned rows, unsigned columns)
    : EnginePartsNode(kMatrix, rows * columns), rows_(rows), columns_(columns)
{
}

std::unique_ptr<EngineExprNode> EngineMatrixNode::Clone() const
{
    auto copy = std::make_unique<EngineMatrixNode>(rows_, columns_);
    CopyPartsInto(*copy);
    return copy;
}

bool EngineMatrixNode::IsEqual(const EngineExprNode& other) const
{
    if (other.Kind() != kind_)
        return false;
    const auto& m = static_cast<const EngineMatrixNode&>(other);
    return m.rows_ == rows_ && m.columns_ == columns_ && EngineExprNode::IsEqual(other);
}

void EngineMatrixNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    if (dialect == kDialectTeX) {
        // The document's matrix, in round brackets: \MATRIX{columns,rows},
        // centred columns without rules, then the cells row by row.
        Put(out, "\\left( \\MATRIX{" + std::to_string(columns_) + "," + std::to_string(rows_) + "}{c}\\VR");
        for (unsigned c = 0; c < columns_; ++c)
            Put(out, "{,,c,,,}");
        Put(out, "{,,,,,}\\HR{");
        for (unsigned r = 0; r < rows_; ++r)
            Put(out, " ,");
        Put(out, "}");
        for (unsigned r = 0; r < rows_; ++r)
            for (unsigned c = 0; c < columns_; ++c) {
                Put(out, "\\CELL{");
                if (EngineExprList* entry = Entry(r, c))
                    entry->WriteEngineInput(out, translator, dialect);
                Put(out, "}");
            }
        Put(out, "\\right) ");
        return;
    }
    Put(out, dialect == kDialectMaple ? "matrix([" : "matrix([");
    for (unsigned r = 0; r < rows_; ++r) {
        Put(out, r ? ",[" : "[");
        for (unsigned c = 0; c < columns_; ++c) {
            if (c)
                Put(out, ",");
            if (EngineExprList* entry = Entry(r, c); entry && !entry->IsEmpty())
                entry->WriteEngineInput(out, translator, dialect);
            else
                Put(out, "0");
        }
        Put(out, "]");
    }
    Put(out, "])");
}

EngineScriptOpNode::EngineScriptOpNode() : EnginePartsNode(kScriptOp, 2) {}

std::unique_ptr<EngineExprNode> EngineScriptOpNode::Clone() const
{
    auto copy = std::make_unique<EngineScriptOpNode>();
    CopyPartsInto(*copy);
    return copy;
}

void EngineScriptOpNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    if (dialect == kDialectTeX) {
        const EngineExprList* base = Part(1);
        const bool group = base && (base->ChildCount() != 1 || base->ChildAt(1)->Kind() == kFraction ||
                                    base->ChildAt(1)->Kind() == kScriptOp || base->ChildAt(1)->Kind() == kRoot);
        if (group)
            Put(out, "\\left( ");
        if (base)
            base->WriteEngineInput(out, translator, dialect);
        if (group)
            Put(out, "\\right) ");
        Put(out, "^");
        WriteBraced(out, Part(2), translator);
        return;
    }
    WriteGrouped(out, Part(1), translator, dialect);
    Put(out, "^");
    WriteGrouped(out, Part(2), translator, dialect);
}

EngineBigOpNode::EngineBigOpNode(Op op) : EnginePartsNode(kBigOp, 4), op_(op) {}

std::unique_ptr<EngineExprNode> EngineBigOpNode::Clone() const
{
    auto copy = std::make_unique<EngineBigOpNode>(op_);
    CopyPartsInto(*copy);
    return copy;
}

bool EngineBigOpNode::IsEqual(const EngineExprNode& other) const
{
    return other.Kind() == kind_ && static_cast<const EngineBigOpNode&>(other).op_ == op_ &&
           EngineExprNode::IsEqual(other);
}

void EngineBigOpNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    const EngineExprList* body = Part(1);
    const EngineExprList* variable = Part(2);
    const EngineExprList* low = Part(3);
    const EngineExprList* high = Part(4);
    const bool bounded = low && !low->IsEmpty();
    if (dialect == kDialectTeX) {
        static const char* const kWords[] = {"", "\\int", "\\sum", "\\prod", "\\lim"};
        Put(out, kWords[op_]);
        if (op_ == kLimit) {
            Put(out, "_{");
            if (variable)
                variable->WriteEngineInput(out, translator, dialect);
            Put(out, "\\rightarrow ");
            if (low)
                low->WriteEngineInput(out, translator, dialect);
            Put(out, "}");
        } else if (bounded) {
            Put(out, "_{");
            if (op_ != kIntegral && variable) {
                variable->WriteEngineInput(out, translator, dialect);
                Put(out, "=");
            }
            low->WriteEngineInput(out, translator, dialect);
            Put(out, "}");
            if (high && !high->IsEmpty()) {
                Put(out, "^");
                WriteBraced(out, high, translator);
            }
        }
        Put(out, " ");
        if (body)
            body->WriteEngineInput(out, translator, dialect);
        if (op_ == kIntegral && variable) {
            Put(out, "\\,d");
            variable->WriteEngineInput(out, translator, dialect);
        }
        return;
    }
    static const char* const kMaple[] = {"", "int(", "sum(", "product(", "limit("};
    Put(out, kMaple[op_]);
    if (body)
        body->WriteEngineInput(out, translator, dialect);
    Put(out, ",");
    if (variable)
        variable->WriteEngineInput(out, translator, dialect);
    if (op_ == kLimit) {
        Put(out, "=");
        if (low)
            low->WriteEngineInput(out, translator, dialect);
    } else if (bounded) {
        Put(out, "=");
        low->WriteEngineInput(out, translator, dialect);
        Put(out, "..");
        if (high)
            high->WriteEngineInput(out, translator, dialect);
    }
    Put(out, ")");
}

std::string WriteExpr(const EngineExprNode& node, MathTranslator& translator, int dialect)
{
    ByteBuffer out;
    node.WriteEngineInput(out, translator, dialect);
    return out.GetLength() ? std::string(out.GetData(), out.GetLength()) : std::string();
}
