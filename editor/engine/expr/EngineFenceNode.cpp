#include "EngineFenceNode.h"

#include "ExprHelpers.h"
#include "MathTranslator.h"

using namespace engine_expr;
using namespace expr_text;

EngineFenceNode::EngineFenceNode(char16_t open, char16_t close)
    : EnginePartsNode(kFence, 1), open_(open), close_(close)
{
}

std::unique_ptr<EngineExprNode> EngineFenceNode::Clone() const { return std::make_unique<EngineFenceNode>(*this); }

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
