#include "EngineCharNode.h"

#include "ExprHelpers.h"
#include "MathTranslator.h"

using namespace engine_expr;
using namespace expr_text;

std::unique_ptr<EngineExprNode> EngineCharNode::Clone() const { return std::make_unique<EngineCharNode>(*this); }

bool EngineCharNode::IsEqual(const EngineExprNode& other) const
{
    return other.Kind() == kind_ && static_cast<const EngineCharNode&>(other).GetChar() == ch_;
}

bool EngineCharNode::IsLetter() const { return IsAsciiLetter(ch_) || (ch_ >= 0x0391 && ch_ <= 0x03C9); }

bool EngineCharNode::CanBeVariable() const
{
    if (ch_ <= 255)
        return ch_ != u'e' && IsAsciiLetter(ch_);
    return ch_ != 0x221E && ch_ != 0xE31A;
}

void EngineCharNode::SetVariableFlag(std::uint8_t flag) { dependent_ = CanBeVariable() ? flag : 0; }

int EngineCharNode::SyntaxClass() const
{
    switch (ch_) {
    case u'(': case u'[': case u'{':
        return kOpening;
    case u')': case u']': case u'}': case u'!': case u'\'':
        return kClosing;
    default:
        return IsLetter() || ch_ == u'\u2202' ? kOperand : kOperator;
    }
}

void EngineCharNode::WriteBracketInput(ByteBuffer& out, MathTranslator& translator) const
{
    WriteEngineInput(out, translator, kDialectMaple);
}

void EngineCharNode::WriteTeX(ByteBuffer& out, MathTranslator&) const
{
    if (const char* word = TeXWordOf(ch_)) {
        Put(out, std::string("\\") + word + " ");
        return;
    }
    if (ch_ == u'{' || ch_ == u'}') {
        Put(out, ch_ == u'{' ? "\\{" : "\\}");
        return;
    }
    PutUtf8(out, ch_);
}

void EngineCharNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    if (dialect == kDialectBracket) {
        WriteBracketInput(out, translator);
        return;
    }
    if (dialect == kDialectTeX) {
        WriteTeX(out, translator);
        return;
    }
    switch (ch_) {
    case u'\u22C5': case u'\u00D7': Put(out, "*"); return;
    case u'\u2212': Put(out, "-"); return;
    case u'\u2264': Put(out, "<="); return;
    case u'\u2265': Put(out, ">="); return;
    case u'\u2260': Put(out, "<>"); return;
    default: break;
    }
    if (IsLetter() && ch_ < 0x80) {
        const std::string registered = translator.RegisteredName(std::string(1, static_cast<char>(ch_)));
        if (!registered.empty()) {
            Put(out, registered);
            return;
        }
    }
    if (ch_ == u'D' || ch_ == u'E' || ch_ == u'I' || ch_ == u'W' || ch_ >= 0x80) {
        PutVName(out, ch_);
        return;
    }
    PutUtf8(out, ch_);
}
