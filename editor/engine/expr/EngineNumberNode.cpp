#include "EngineNumberNode.h"

#include "DocMath.h"
#include "ExprHelpers.h"

std::unique_ptr<EngineExprNode> EngineNumberNode::Clone() const { return std::make_unique<EngineNumberNode>(*this); }

bool EngineNumberNode::IsEqual(const EngineExprNode& other) const
{
    if (other.Kind() != kind_)
        return false;
    const auto& number = static_cast<const EngineNumberNode&>(other);
    return number.text_ == text_ && number.hasAngleMarks_ == hasAngleMarks_;
}

void EngineNumberNode::WriteEngineInput(ByteBuffer& out, MathTranslator&, int) const { expr_text::Put(out, text_); }

namespace {

// Removes the leading run of one character from a script's superscript;
// answers how many went.
unsigned TakeLeading(DocNode* super, char16_t mark)
{
    unsigned count = 0;
    while (super && super->ChildCount() && super->ChildAt(1)->Char() == mark) {
        super->RemoveChild(1);
        ++count;
    }
    return count;
}

}  // namespace

int EngineNumberNode::BuildFromDocument(ComputeContext*, DocNode& list, unsigned& position, MathTranslator&, int)
{
    std::string buffer;
    bool pointAllowed = true;
    while (position <= list.ChildCount()) {
        DocNode* doc = list.ChildAt(position);
        const char16_t c = expr_family::DigitOrPointCode(doc);
        if (c == u'.' && expr_family::DigitOrPointCode(list.ChildAt(position + 1)) == u'.')
            break;   // a range: the dots are not this numeral's
        if (!c) {
            // Degrees (rings) and minutes or seconds (primes) written as a
            // superscript without a subscript.
            if (doc->Kind() != docmath::kScript || (doc->Part(1) && doc->Part(1)->ChildCount()))
                break;
            DocNode* super = doc->Part(2);
            if (TakeLeading(super, u'\u2218')) {
                if (buffer.empty() || buffer.back() != 'd')
                    buffer += 'd';
            } else if (const unsigned primes = TakeLeading(super, u'\u2032')) {
                buffer.append(primes, 'p');
            } else {
                break;
            }
            hasAngleMarks_ = true;
            if (super && super->ChildCount())
                break;   // the rest of the script stays to be read
            ++position;
            pointAllowed = true;
            continue;
        }
        if (c == u'.') {
            isInteger_ = false;
            if (!pointAllowed)
                break;
            pointAllowed = false;
            if (buffer.empty())
                buffer += '0';
        }
        buffer += static_cast<char>(c);
        ++position;
    }
    if (!buffer.empty() && buffer.back() == '.')
        buffer += '0';
    text_ = buffer;
    return 0;
}
