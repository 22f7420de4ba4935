/*
 * Holds one delimited group as a content list plus a left and a right delimiter code, and converts
 * it between document mathematics, engine replies and output text. BuildFromDocument fills it from
 * a document fence, a matrix or a run of characters; the three reply readers share ReadReply. Each
 * reader sets the delimiters and then part 1, and the writers decide from both, together with the
 * translator's current command, what is put around the content. The same pair of bars means an
 * absolute value around an ordinary expression and a determinant around a matrix.
 */
#include "EngineFenceNode.h"

#include "ComputeOperations.h"
#include "DocMath.h"
#include "EngineDelimiters.h"
#include "EngineFunctionNode.h"
#include "EngineMatrixNode.h"
#include "EngineScriptNode.h"
#include "ExprHelpers.h"
#include "MathTranslator.h"

using namespace engine_expr;
using namespace expr_text;
namespace delim = engine_delim;

namespace {
constexpr int kContentList = 37;
}  // namespace

// A zero argument selects a parenthesis; other codes pass through Normalise, told whether they
// stand on the closing side. The flag is computed in the body because the three tests read left_
// and right_, which must be set first. EngineFenceNode(0, 0) therefore has parentheses and
// keepDelimiters_ false.
EngineFenceNode::EngineFenceNode(char16_t open, char16_t close)
    : EnginePartsNode(kFence, 1), left_(open ? delim::Normalise(open, false) : delim::kParen),
      right_(close ? delim::Normalise(close, true) : delim::kCloseParen)
{
    keepDelimiters_ = IsFloor() || IsCeiling() || IsAbsBars();
}

// The implicit copy constructor carries over the delimiters and the three flags, so a new plain
// member is copied without further work here. The content goes through the copy constructor of
// EnginePartsNode.
std::unique_ptr<EngineExprNode> EngineFenceNode::Clone() const { return std::make_unique<EngineFenceNode>(*this); }

// Both sides must be bars; one bar with another delimiter is no absolute value. The writers ask
// this first and then IsMatrix to tell a determinant from an absolute value.
bool EngineFenceNode::IsAbsBars() const { return delim::IsBar(left_) && delim::IsBar(right_); }
bool EngineFenceNode::IsFloor() const { return left_ == delim::kFloor && right_ == delim::kCloseFloor; }
bool EngineFenceNode::IsCeiling() const { return left_ == delim::kCeiling && right_ == delim::kCloseCeiling; }

// A fence is an ordinary operand, except when its only child is the function with code 8147: then
// it answers as an opening item.
int EngineFenceNode::SyntaxClass() const
{
    const EngineExprList* content = Part(1);
    if (content && content->ChildCount() == 1 && content->ChildAt(1)->Kind() == kFunction &&
        static_cast<const EngineFunctionNode*>(content->ChildAt(1))->Code() == 8147)
        return kOpening;
    return kOperand;
}

bool EngineFenceNode::StartsWithNumber() const
{
    const EngineExprList* content = Part(1);
    // Every test must pass: for (2x) the answer comes from the content list, while (2+x) answers
    // false because the '+' makes it more than a single term.
    return content && content->IsSingleTerm() && content->HasNoFunctionNode() && content->StartsWithNumber();
}

int EngineFenceNode::BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int)
{
    // The kind of the document node at the position picks one of three paths: a complete fence
    // node, a matrix node, or a character that opens a group whose content follows in the same
    // list.
    DocNode* doc = list.ChildAt(position);
    if (!doc) {
        ++position;
        return 1;
    }
    auto content = std::make_unique<EngineExprList>(kContentList);
    if (doc->Kind() == docmath::kFence) {
        left_ = delim::Normalise(doc->Left(), false);
        right_ = delim::Normalise(doc->Right(), true);
        keepDelimiters_ = left_ == delim::kFloor || left_ == delim::kCeiling || IsAbsBars();
        if (DocNode* inside = doc->ContentList()) {
            // The inner list is walked with a counter of its own, starting at 1. The outer
            // position moves by just one, since the whole fence is a single node there.
            unsigned own = 1;
            content->BuildFromDocument(context, *inside, own, translator, 0);
        }
        // A matrix's results are written in the fence it stood in.
        if (content->ChildCount() == 1 && content->ChildAt(1)->Kind() == kMatrix)
            translator.SetMatrixFence(left_ == delim::kBracket ? 1 : 2);
        SetPart(1, std::move(content));
        ++position;
        return 0;
    }
    if (doc->Kind() == docmath::kMatrix) {
        const unsigned before = position;
        auto matrix = std::make_unique<EngineMatrixNode>(doc->Rows(), doc->Columns());
        matrix->BuildFromDocument(context, list, position, translator, 0);
        // When the matrix reader leaves the position where it was, it is moved by hand, so that an
        // enclosing walk does not meet the same node again.
        if (position == before) ++position;
        // Cases need at least two columns. A narrower matrix gets the brace below but stays
        // unmarked, so HoldsPiecewise answers false and it is written like any other fence
        // content.
        if (doc->Code() == docmath::kPiecewiseMatrix && matrix->Columns() >= 2) matrix->SetPiecewise(true);
        content->Append(std::move(matrix));
        // No word for the determinant is stored: the bars around a matrix are what later makes
        // WriteEngineInput choose the determinant function.
        if (doc->Code() == docmath::kDeterminantMatrix) {
            left_ = right_ = delim::kBar;
            keepDelimiters_ = true;
        } else if (doc->Code() == docmath::kPiecewiseMatrix) {
            left_ = delim::kBrace;
            right_ = delim::kNone;
        }
        SetPart(1, std::move(content));
        return 0;
    }
    // An opening character: it chooses the delimiters and where the
    // content ends.
    const char16_t c = expr_family::DocCharCode(doc);
    // The stop mode tells the content list where to end. A bar, which opens and closes with the
    // same character, gets its own mode, and so does a leading minus.
    int contentStop = 1;
    left_ = delim::kParen;
    right_ = delim::kCloseParen;
    switch (c) {
    case 0x230A:
        left_ = delim::kFloor;
        right_ = delim::kCloseFloor;
        break;
    case 0x2308:
        left_ = delim::kCeiling;
        right_ = delim::kCloseCeiling;
        break;
    case u'[':
    case 0xE0A4:
        left_ = delim::kBracket;
        right_ = delim::kCloseBracket;
        break;
    case u'{':
    case 0xE0A6:
        left_ = delim::kBrace;
        right_ = delim::kCloseBrace;
        break;
    case u'|':
        left_ = right_ = delim::kBar;
        contentStop = 9;
        break;
    case u'-': contentStop = 7; break;
    default: break;
    }
    keepDelimiters_ = left_ == delim::kFloor || left_ == delim::kCeiling;
    // A minus belongs to the content and is left for the list to read; a real opening delimiter is
    // consumed here.
    if (c != u'-') ++position;
    const int result = content->BuildFromDocument(context, list, position, translator, contentStop);
    SetPart(1, std::move(content));
    // The content read has stopped at this node, if there is one. The closing character found can
    // replace the partner assumed from the opening one: "(0,1]" starts out with two parentheses
    // and ends with a closing square bracket on the right.
    if (const DocNode* closing = list.ChildAt(position)) {
        switch (expr_family::DocCharCode(closing)) {
        case 0x230B: right_ = delim::kCloseFloor; break;
        case 0x2309: right_ = delim::kCloseCeiling; break;
        case u']':
        case 0xE0A5: right_ = delim::kCloseBracket; break;
        case u'}':
        case 0xE0A7: right_ = delim::kCloseBrace; break;
        default: break;
        }
        // Only a closing delimiter or a bar is consumed; any other node that ended the content
        // stays for the enclosing read.
        if (expr_family::IsClosingDelimiterChar(expr_family::DocCharCode(closing)) || expr_family::DocCharCode(closing) == u'|') ++position;
    }
    // An answer of 1 from the content ends this group only, so it becomes 0 and the enclosing read
    // goes on. Other non-zero answers are passed up and stop it.
    return result == 1 ? 0 : result;
}

int EngineFenceNode::ReadMapleArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                                   int code)
{
    return ReadReply(context, text, position, end, translator, code, false);
}

// Expects the position on the opening bracket and leaves it behind the closing one. The content is
// attached even when its parse fails, and the parser's answer is returned unchanged.
int EngineFenceNode::ReadReply(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                               int code, bool bracket)
{
    // This must come before the switch on the code: in "Abs[x]" the '[' first sets a square
    // bracket, which the named case then replaces with a bar.
    if (position < end && text[position] == '[') left_ = delim::kBracket;
    else if (position < end && text[position] == '{') left_ = delim::kBrace;
    if (position < end) ++position;
    switch (code) {
    case 8057:
        left_ = right_ = delim::kBar;
        keepDelimiters_ = true;
        // An absolute value with a first argument 1 is Maple's derivative of it. For "(1,x)" the
        // position is on '1' here; the flag is set, "1," is skipped and the content becomes x
        // alone, which WriteTeX turns into a quotient.
        if (position + 1 < end && text[position] == '1' && text[position + 1] == ',') {
            absDerivative_ = true;
            position += 2;
        }
        break;
    case 8074:
        left_ = delim::kFloor;
        right_ = delim::kCloseFloor;
        keepDelimiters_ = true;
        break;
    case 8075:
        left_ = delim::kCeiling;
        right_ = delim::kCloseCeiling;
        keepDelimiters_ = true;
        break;
    default: break;
    }
    auto content = std::make_unique<EngineExprList>(kContentList);
    const int result = ParseMapleReply(*content, context, text, position, end, translator, kStopClose);
    SetPart(1, std::move(content));
    const bool named = code == 8057 || code == 8074 || code == 8075;
    if (position < end) {
        // In the bracket syntax the ']' of "Floor[x]" only ends the argument list. Without this
        // case it would overwrite the closing floor delimiter.
        if (bracket && named) {
            // The word's bracket closes it; its delimiters stay.
        } else if (text[position] == ']') {
            right_ = delim::kCloseBracket;
            // A literal "[1,2]" or "{1,2}" in a Maple or MuPAD reply marks its delimiters as kept;
            // in the bracket syntax the flag is cleared.
            keepDelimiters_ = !bracket;
        } else if (text[position] == '}') {
            right_ = delim::kCloseBrace;
            keepDelimiters_ = !bracket;
        }
        if (text[position] == ')' || text[position] == ']' || text[position] == '}') ++position;
    }
    return result;
}

int EngineFenceNode::ReadBracketArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                                     MathTranslator& translator, int code)
{
    return ReadReply(context, text, position, end, translator, code, true);
}

int EngineFenceNode::ReadMupadArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                                   int code)
{
    // The Maple reader serves both, because its nested ParseMapleReply call follows the dialect
    // set by the active ReplyDialectScope.
    return ReadMapleArgs(context, text, position, end, translator, code);
}

void EngineFenceNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    const EngineExprList* content = Part(1);
    const int command = translator.Command();
    const unsigned n = content ? content->ChildCount() : 0;
    // A lone matrix or vector gets no grouping parentheses or square brackets in engine input.
    const bool single = n == 1 && (content->ChildAt(1)->Kind() == kMatrix || content->ChildAt(1)->Kind() == kVector);
    const bool sets = compute::IsStatistics(command);
    if (HoldsPiecewise()) {
        // The piecewise matrix writes its own form.
        if (content) content->WriteEngineInput(out, translator, dialect);
        return;
    }
    auto writeContent = [&]() {
        if (content) content->WriteEngineInput(out, translator, dialect);
    };
    if (dialect == kDialectBracket) {
        // For solving, an absolute value that holds no matrix is written as a root of a square:
        // |x| becomes "Sqrt[(x)^2]" instead of "Abs[x]".
        const bool squared = IsAbsBars() && !IsMatrix() && compute::IsSolveEquation(command);
        const bool function = IsAbsBars() || IsFloor() || IsCeiling();
        // Square brackets apply functions in this syntax, so a fence [x+1] falls through to plain
        // parentheses.
        const bool plain = !single && command != compute::kPlot2DParametric;
        if (IsAbsBars()) Put(out, IsMatrix() ? "Det[" : squared ? "Sqrt[(" : "Abs[");
        else if (IsFloor()) Put(out, "Floor[");
        else if (IsCeiling()) Put(out, "Ceiling[");
        else if (left_ == delim::kBrace && !sets) Put(out, "{");
        else if (plain) Put(out, "(");
        writeContent();
        if (squared) Put(out, ")^2");
        if (function) Put(out, "]");
        else if (right_ == delim::kCloseBrace && !sets) Put(out, "}");
        else if (plain) Put(out, ")");
        return;
    }
    if (dialect == kDialectTeX) {
        WriteTeX(out, translator);
        return;
    }
    // Maple and MuPAD.
    const bool lists = ((command == compute::kJacobian || command == compute::kScalarPotential) && !IsAbsBars()) ||
                       (sets && left_ == delim::kBracket);
    const bool solve = compute::IsSolveEquation(command);
    // The order of the tests matters, and the closing chain below must follow it. A power base is
    // tested before square brackets, so [x+1] as a base gives "(x+1)" and not a one-element list;
    // when solving, square brackets also only group.
    if (IsAbsBars()) Put(out, IsMatrix() ? (dialect == kDialectMaple ? "det(" : "linalg::det(") : "abs(");
    else if (IsFloor()) Put(out, "floor(");
    else if (IsCeiling()) Put(out, "ceil(");
    else if (isPowerBase_) Put(out, "(");
    else if (!single && (lists || left_ == delim::kBracket) && !solve) Put(out, "[");
    else if (left_ == delim::kBrace && !sets) Put(out, "{");
    else if (!single) Put(out, "(");
    writeContent();
    if (IsAbsBars() || IsFloor() || IsCeiling() || isPowerBase_) Put(out, ")");
    else if (!single && (lists || right_ == delim::kCloseBracket) && !solve) Put(out, "]");
    else if (right_ == delim::kCloseBrace && !sets) Put(out, "}");
    else if (!single) Put(out, ")");
}

bool EngineFenceNode::HoldsPiecewise() const
{
    const EngineExprList* content = Part(1);
    return content && content->ChildCount() == 1 && content->ChildAt(1)->Kind() == kMatrix &&
           static_cast<const EngineMatrixNode*>(content->ChildAt(1))->IsPiecewise();
}

void EngineFenceNode::WriteTeX(ByteBuffer& out, MathTranslator& translator) const
{
    const EngineExprList* content = Part(1);
    const int command = translator.Command();
    const unsigned n = content ? content->ChildCount() : 0;
    auto writeContent = [&]() {
        if (content) content->WriteEngineInput(out, translator, kDialectTeX);
    };
    if (absDerivative_) {
        // The derivative of |x| reads as |x|/x.
        Put(out, "\\frac{");
        delim::PutSized(out, true, left_);
        writeContent();
        delim::PutSized(out, false, right_);
        Put(out, "}{");
        writeContent();
        Put(out, "}");
        return;
    }
    const bool lists = (command == compute::kJacobian || command == compute::kScalarPotential) ||
                       (compute::IsStatistics(command) && left_ == delim::kBracket);
    const EngineExprNode* last = n ? content->ChildAt(n) : nullptr;
    // The tests below run in order and a later one overrides an earlier one. In the last branch of
    // the first chain (2x) loses its parentheses as a single term without a function, while (x+1)
    // keeps them.
    bool keep;
    if ((left_ == delim::kBrace && right_ == delim::kCloseBrace) || IsFloor() || IsCeiling() || n == 0) keep = true;
    else if (command == compute::kSolveODENumeric) keep = false;
    else if (IsAbsBars() || lists || isPowerBase_ || (last && last->Kind() == kScriptOp)) keep = true;
    else keep = !(content->IsSingleTerm() && content->HasNoFunctionNode());
    if (isPowerBase_ && n == 1 && !IsAbsBars()) {
        // A scripted name keeps them when it carries a superscript or
        // primes of its own: x^{2}^{3} is no TeX.
        const EngineExprNode* only = content->ChildAt(1);
        const bool raised = only->Kind() == kScript && (static_cast<const EngineScriptNode*>(only)->Superscript() ||
                                                        !static_cast<const EngineScriptNode*>(only)->Prime().empty());
        if ((only->Kind() == kChar || only->Kind() == kNumber || only->Kind() == kScript) && !raised) keep = false;
    }
    // Placed after the power base test, so that this command gets the delimiters back even where
    // that test dropped them.
    if (command == compute::kMode) keep = true;
    if (n == 1 && content->ChildAt(1)->Kind() == kFunction && static_cast<const EngineFunctionNode*>(content->ChildAt(1))->Code() == 68)
        keep = false;
    if (keep) delim::PutSized(out, true, left_);
    writeContent();
    if (keep) delim::PutSized(out, false, right_);
}

// The fence has nothing of its own to mark and hands the call to its content, which may be missing
// if no reader has set it.
void EngineFenceNode::MarkScriptedUses(const EngineExprNode& node)
{
    if (Part(1)) Part(1)->MarkScriptedUses(node);
}

void EngineFenceNode::SetVariableFlag(std::uint8_t flag)
{
    if (Part(1)) Part(1)->SetVariableFlag(flag);
}
