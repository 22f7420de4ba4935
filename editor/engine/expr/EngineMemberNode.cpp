/*
 * Reads an interval, with or without the variable it restricts, and writes it in the form each
 * dialect expects. Two readers take it from a document list and one from reply text; they fill the
 * same lower, upper and element parts, which the writer then joins with separators. The shared
 * position moves on as parts are read, so the ends must be read in order, lower before upper. Only
 * the reply reader changes the delimiters from their defaults.
 */
#include "EngineMemberNode.h"

#include "DocMath.h"
#include "EngineDelimiters.h"
#include "ExprHelpers.h"
#include "MathTranslator.h"

using namespace engine_expr;
using namespace expr_text;

namespace {
constexpr int kEndList = 19;

bool SkipSpaces(const char* text, std::size_t& position, std::size_t end)
{
    while (position < end && text[position] == ' ') ++position;
    return position < end;
}
}  // namespace

// The parts are uniquely owned, so each one present is cloned; a part that was never read stays
// null in the copy.
EngineMemberNode::EngineMemberNode(const EngineMemberNode& other) : EngineExprNode(other), left_(other.left_), right_(other.right_)
{
    if (other.lower_) lower_ = other.lower_->CloneList();
    if (other.upper_) upper_ = other.upper_->CloneList();
    if (other.element_) element_ = other.element_->Clone();
}

// Indexes start at 1. The fourth child that ChildCount reports has no part behind it, so callers
// must expect null.
EngineExprNode* EngineMemberNode::ChildAt(unsigned index) const
{
    switch (index) {
    case 1: return lower_.get();
    case 2: return upper_.get();
    case 3: return element_.get();
    default: return nullptr;
    }
}

int EngineMemberNode::ReadChain(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator)
{
    lower_ = std::make_unique<EngineExprList>(kEndList);
    upper_ = std::make_unique<EngineExprList>(kEndList);
    lower_->BuildFromDocument(context, list, position, translator, 18);
    // The lower end is read up to the relation but does not consume it; without this step the
    // element would start on the sign.
    ++position;  // the relation
    if (list.ChildAt(position)) {
        element_ = expr_family::NewCharOrScriptNode(list, position);
        element_->BuildFromDocument(context, list, position, translator, 7);
    }
    ++position;  // the second relation
    return upper_->BuildFromDocument(context, list, position, translator, 0);
}

int EngineMemberNode::ReadAfterElement(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator,
                                       std::unique_ptr<EngineExprNode> element)
{
    element_ = std::move(element);
    ++position;  // the sign
    lower_ = std::make_unique<EngineExprList>(kEndList);
    upper_ = std::make_unique<EngineExprList>(kEndList);
    DocNode* doc = list.ChildAt(position);
    // Nothing follows the sign: 1 is returned with the element kept and both ends left as empty
    // lists.
    if (!doc) return 1;
    const char16_t c = expr_family::DocCharCode(doc);
    if (doc->Kind() == docmath::kSpecChar && (c == u'(' || c == u'[' || c == u'{' || c == 0xE0A2 || c == 0xE0A4 || c == 0xE0A6)) {
        // Loose brackets are ordinary items of the same list, so the bracket, the comma and the
        // closing bracket are each stepped over here.
        ++position;
        lower_->BuildFromDocument(context, list, position, translator, 5);
        ++position;  // the comma
        const int result = upper_->BuildFromDocument(context, list, position, translator, 1);
        ++position;  // the closing bracket
        return result;
    }
    if (doc->Kind() == docmath::kFence && doc->ContentList()) {
        // A fence holds both ends in a list of its own, counted from 1, while the outer position
        // moves past the fence as a single item.
        DocNode& content = *doc->ContentList();
        unsigned own = 1;
        lower_->BuildFromDocument(context, content, own, translator, 5);
        ++own;
        upper_->BuildFromDocument(context, content, own, translator, 0);
        ++position;
    }
    return 0;
}

int EngineMemberNode::ReadMupadArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                                    int)
{
    // Its parts are read with the Maple parser.
    ReplyDialectScope maple(kDialectMaple);
    // The character at the position is skipped as the opening parenthesis. For "([0], 1)" the "["
    // then sets left_ to 0xE081, while the right end has no "[" and keeps its default.
    if (position < end) ++position;
    if (position < end && text[position] == '[') left_ = 0xE081;
    auto lower = std::make_unique<EngineExprList>(kEndList);
    int result = ParseMapleReply(*lower, context, text, position, end, translator, kStopComma);
    // The lower end is stored before the result is checked, so a failed read keeps it and returns
    // with upper_ untouched.
    lower_ = expr_family::UnwrapGroup(std::move(lower), true);
    if (result != 0) return result;
    if (position < end && text[position] == ',') ++position;
    SkipSpaces(text, position, end);
    if (position < end && text[position] == '[') right_ = 0xE095;
    auto upper = std::make_unique<EngineExprList>(kEndList);
    result = ParseMapleReply(*upper, context, text, position, end, translator, kStopClose);
    upper_ = expr_family::UnwrapGroup(std::move(upper), true);
    if (position < end && text[position] == ')') ++position;
    return result;
}

void EngineMemberNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    auto write = [&](const EngineExprNode* node) {
        if (node) node->WriteEngineInput(out, translator, dialect);
    };
    // TeX shows the interval between its own delimiters, and the element is optional because a
    // reply may hold a bare interval.
    if (dialect == kDialectTeX) {
        if (element_) {
            write(element_.get());
            Put(out, "\\in ");
        }
        engine_delim::PutSized(out, true, left_);
        write(lower_.get());
        Put(out, ",");
        write(upper_.get());
        engine_delim::PutSized(out, false, right_);
        return;
    }
    // With x, 0 and 1 the bracket dialect gets "x,0,1" and the others "x=0..1".
    write(element_.get());
    Put(out, dialect == kDialectBracket ? "," : "=");
    write(lower_.get());
    Put(out, dialect == kDialectBracket ? "," : "..");
    write(upper_.get());
}

int EngineMemberNode::SizeEstimate() const
{
    int size = 0;
    for (unsigned i = 1; i <= 3; ++i)
        if (const EngineExprNode* child = ChildAt(i)) size += child->SizeEstimate();
    return size;
}
