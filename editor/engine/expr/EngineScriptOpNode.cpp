/*
 * Attaches an exponent, a subscript or a derivative mark to an operand that was read before it,
 * and writes the result for the engines or as TeX. The operand comes in through TakeOperand and
 * becomes part 1; the readers then add the exponent as part 2 and the subscript as part 3. In the
 * document, primes under an ODE command set order_ and leave the exponent out, and the engine
 * writers turn that into a derivative. The writers test special exponents (star, transpose, matrix
 * power, power of e) before the ordinary power, so the order of those tests decides the output.
 */
#include "EngineScriptOpNode.h"

#include <string>

#include "ComputeOperations.h"
#include "DocMath.h"
#include "EngineCharNode.h"
#include "EngineDelimiters.h"
#include "EngineFenceNode.h"
#include "EngineFractionNode.h"
#include "EngineNumberNode.h"
#include "EngineScriptNode.h"
#include "EngineWords.h"
#include "ExprHelpers.h"
#include "MathTranslator.h"

using namespace engine_expr;
using namespace expr_text;

namespace {
constexpr int kBaseList = 12;
constexpr int kExponentList = 29;
constexpr int kMatrixPowerWord = 11000;

// Gives null for a missing list and for one with no node or several, so the tests built on it need
// no checks of their own.
const EngineExprNode* SingleChild(const EngineExprList* list) { return list && list->ChildCount() == 1 ? list->ChildAt(1) : nullptr; }

// The exponent's only node is this character.
bool IsSingleChar(const EngineExprList* list, char16_t c)
{
    const EngineExprNode* only = SingleChild(list);
    return only && only->Kind() == kChar && static_cast<const EngineCharNode*>(only)->Code() == c;
}

bool IsSingleNumber(const EngineExprList* list)
{
    const EngineExprNode* only = SingleChild(list);
    return only && only->Kind() == kNumber;
}

// Checks nothing itself: call it only after IsSingleNumber has held for the same list, as
// IsRootForm does.
const std::string& NumberText(const EngineExprList* list) { return static_cast<const EngineNumberNode*>(list->ChildAt(1))->Text(); }

void WriteList(ByteBuffer& out, const EngineExprList* list, MathTranslator& translator, int dialect)
{
    if (list) list->WriteEngineInput(out, translator, dialect);
}

// The first variable of the translator serves as the variable of differentiation and as the
// argument of the unknown function. The callers allow for null.
const EngineExprNode* IndependentVariable(MathTranslator& translator) { return translator.VariableAt(1); }
}  // namespace

EngineScriptOpNode::EngineScriptOpNode() : EnginePartsNode(kScriptOp, 3) {}

std::unique_ptr<EngineExprNode> EngineScriptOpNode::Clone() const { return std::make_unique<EngineScriptOpNode>(*this); }

// Children run opposite to the parts: child 1 is the subscript (part 3), child 2 the exponent
// (part 2) and child 3 the base (part 1).
EngineExprNode* EngineScriptOpNode::ChildAt(unsigned index) const
{
    switch (index) {
    case 1: return Subscript();
    case 2: return Exponent();
    case 3: return Base();
    default: return nullptr;
    }
}

std::unique_ptr<EngineExprNode> EngineScriptOpNode::ReleaseChild(unsigned index)
{
    // The index is unsigned, so the range is checked before the subtraction, which would wrap for
    // 5. Then 4 - index turns child 1 into part 3 and child 3 into part 1, in step with ChildAt.
    if (index < 1 || index > 3) return nullptr;
    return TakePart(4 - index);
}

// Null also when the base holds several nodes, so the special cases that look at one base node
// don't apply to a sum.
EngineExprNode* EngineScriptOpNode::BaseNode() const { return Base() && Base()->ChildCount() == 1 ? Base()->ChildAt(1) : nullptr; }

void EngineScriptOpNode::TakeOperand(std::unique_ptr<EngineExprNode> operand)
{
    // A null operand changes nothing; a base set earlier stays.
    if (!operand) return;
    // A fence has to be told that it is a power base before it is moved into the list, since the
    // pointer is given away there.
    if (operand->IsFenced()) static_cast<EngineFenceNode*>(operand.get())->SetPowerBase(true);
    auto base = std::make_unique<EngineExprList>(kBaseList);
    base->Append(std::move(operand));
    SetPart(1, std::move(base));
}

// True when the exponent is nothing but a fraction with numeral 1 over another numeral. So 1/2 and
// 1/3 qualify, while 2/3 and 1/n don't. The numerator is compared as text, so 1.0 doesn't count as
// 1.
bool EngineScriptOpNode::IsRootForm() const
{
    const EngineExprNode* only = SingleChild(Exponent());
    if (!only || only->Kind() != kFraction) return false;
    const auto* top = static_cast<const EngineExprList*>(only->ChildAt(1));
    const auto* bottom = static_cast<const EngineExprList*>(only->ChildAt(2));
    return IsSingleNumber(top) && IsSingleNumber(bottom) && NumberText(top) == "1";
}

// A root form is excluded because its TeX opens with a root command: 2^{1/2} is written as
// \sqrt{2}, whereas 2^{x} does begin with the digit.
bool EngineScriptOpNode::StartsWithNumber() const { return Base() && !IsRootForm() && Base()->StartsWithNumber(); }

const EngineExprNode* EngineScriptOpNode::FindVariable(ComputeContext* context, MathTranslator& translator, const ExprCell* excluded) const
{
    // The letter e is a variable only when nothing else is.
    const EngineExprNode* fallback = nullptr;
    // The base is searched before the exponent and the subscript. For e^x the base yields e, which
    // is put aside, and the exponent then yields x; for e^2 nothing else turns up and e is
    // returned.
    for (const EngineExprList* part : {Base(), Exponent(), Subscript()}) {
        if (!part) continue;
        const EngineExprNode* found = part->FindVariable(context, translator, excluded);
        if (!found) continue;
        if (found->Kind() == kChar && static_cast<const EngineCharNode*>(found)->Code() == u'e') {
            if (!fallback) fallback = found;
            continue;
        }
        return found;
    }
    return fallback;
}

// ---- Reading ----

int EngineScriptOpNode::BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int)
{
    DocNode* doc = list.ChildAt(position);
    ++position;
    // The position has already advanced, so a node of another kind is passed over without setting
    // a part.
    if (!doc || doc->Kind() != docmath::kScript) return 0;
    int result = 0;
    if (DocNode* sub = doc->Part(1); sub && sub->ChildCount() > 0) {
        auto subscript = std::make_unique<EngineExprList>(kScriptList);
        unsigned own = 1;
        result = subscript->BuildFromDocument(context, *sub, own, translator, 0);
        SetPart(3, std::move(subscript));
    }
    if (DocNode* super = doc->Part(2); super && super->ChildCount() > 0) {
        DocNode marks(*super);
        bool counted = false;
        // The mark is read from a copy, which leaves the superscript whole for the exponent list
        // below. Unlike in EngineScriptNode, the value of counted isn't consulted here.
        order_ = expr_family::ReadOrderMark(marks, counted);
        if (order_ > 0 && compute::IsSolveODE(translator.Command())) {
            // For an ODE the marks are a derivative, so no exponent is stored. If the base is one
            // fence, the names directly inside it are unknowns: (y+z)'' adds both y and z as
            // targets. This needs the base to be in place, so TakeOperand has to come before this
            // call.
            const EngineExprNode* base = BaseNode();
            if (base && base->Kind() == kFence && base->ChildAt(1))
                for (const auto& item : static_cast<const EngineExprList*>(base->ChildAt(1))->Items())
                    if (item->Kind() == kChar || item->Kind() == kScript || item->Kind() == kFunction) translator.AddTarget(*item);
            return result;
        }
        // A negative order means no derivative here. A positive one may stay beside the exponent,
        // because the writers test the command again before they use it.
        if (order_ < 0) order_ = 0;
        auto exponent = std::make_unique<EngineExprList>(kExponentList);
        unsigned own = 1;
        result = exponent->BuildFromDocument(context, *super, own, translator, 0);
        SetPart(2, std::move(exponent));
    }
    // A result of 1 from an inner list isn't passed on to the caller; other values go up
    // unchanged.
    return result == 1 ? 0 : result;
}

int EngineScriptOpNode::ReadExponent(ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                                     MathTranslator& translator, int stop)
{
    auto exponent = std::make_unique<EngineExprList>(kExponentList);
    const int result = ParseMapleReply(*exponent, context, text, position, end, translator, stop);
    // The group is unwrapped only after a successful read. On failure the list is stored just as
    // far as it was read, and the result goes up to the caller.
    SetPart(2, result == 0 ? expr_family::UnwrapGroup(std::move(exponent), false) : std::move(exponent));
    return result;
}

int EngineScriptOpNode::ReadMapleArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                                      MathTranslator& translator, int)
{
    if (position >= end) return 0;
    char c = text[position];
    // "[SUB" arrives with the position on its last letter.
    const bool subscriptMark = c == 'B' && position >= 3 && text[position - 3] == '[';
    // Here ** is another spelling of ^. For "**2" the position goes from 0 to 1 here and to 2 in
    // the next step, where the exponent starts.
    if (c == '*' && position + 1 < end && text[position + 1] == '*') {
        ++position;
        c = '^';
    }
    if (c == '^' || c == '$') {
        ++position;
        // After $ the count runs up to a comma, as in x$2 within an argument list, while ^ reads
        // with kStopOneItem.
        return ReadExponent(context, text, position, end, translator, c == '$' ? kStopComma : kStopOneItem);
    }
    if (c == '[' || subscriptMark) {
        ++position;
        auto subscript = std::make_unique<EngineExprList>(kScriptList);
        const int result = ParseMapleReply(*subscript, context, text, position, end, translator, kStopClose);
        SetPart(3, result == 0 ? expr_family::UnwrapGroup(std::move(subscript), false) : std::move(subscript));
        // Whether the parser has consumed the closing bracket or not, the position is behind it
        // after this line.
        if (position < end && text[position] == ']') ++position;
        // The closing mark "]SUB" is recognised by the bracket just passed, and its three letters
        // are skipped. The length test comes first, so the three characters read lie before the
        // end.
        if (position + 3 <= end && text[position - 1] == ']' && std::string(text + position, 3) == "SUB") position += 3;
        // An exponent right after the subscript goes into the same node: a[1]^2 gives subscript 1
        // and exponent 2 on one base.
        if (result == 0 && position < end && text[position] == '^') {
            ++position;
            return ReadExponent(context, text, position, end, translator, kStopOneItem);
        }
        return result;
    }
    // Another character is stepped over without setting a part, so the caller still gets ahead.
    ++position;
    return 0;
}

int EngineScriptOpNode::ReadMupadArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                                      MathTranslator& translator, int code)
{
    // Read with the Maple parser, MuPAD reply or not.
    ReplyDialectScope maple(kDialectMaple);
    return ReadMapleArgs(context, text, position, end, translator, code);
}

int EngineScriptOpNode::ReadBracketArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                                        MathTranslator& translator, int code)
{
    if (position >= end) return 0;
    const char c = text[position];
    if (c == 'p') {
        // The fixed skips in this branch are held to the end, so a reply that is cut short can't
        // push the position past it.
        position = std::min(end, position + 4);
        auto number = std::make_unique<EngineNumberNode>(std::string());
        const int result = number->ReadBracketArgs(context, text, position, end, translator, kStopComma);
        // The number is stored as the base before its result is tested, so a failed read still
        // leaves it in the node.
        auto base = std::make_unique<EngineExprList>(kBaseList);
        base->Append(std::move(number));
        SetPart(1, std::move(base));
        position = std::min(end, position + 2);
        if (result != 0) return result;
        // An exponent of exactly 1 changes nothing and isn't stored. The test includes the
        // bracket, so 10 or 12 goes to the parser. The position then stands on ']', which the step
        // after both branches passes.
        if (position + 2 <= end && text[position] == '1' && text[position + 1] == ']') {
            ++position;
        } else {
            auto exponent = std::make_unique<EngineExprList>(kExponentList);
            const int read = ParseMapleReply(*exponent, context, text, position, end, translator, kStopClose);
            SetPart(2, std::move(exponent));
            if (read != 0) return read;
        }
        position = std::min(end, position + 1);
        return 0;
    }
    // These two are only stepped over here, whereas ReadMapleArgs would read an exponent after $.
    // The forms ^ and [ are shared with it through the call below.
    if (c == '$' || c == '*') {
        ++position;
        return 0;
    }
    return ReadMapleArgs(context, text, position, end, translator, code);
}

// ---- Writing ----

void EngineScriptOpNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    if (dialect == kDialectBracket) {
        WriteBracket(out, translator);
        return;
    }
    if (dialect == kDialectTeX) {
        WriteTeX(out, translator);
        return;
    }
    const EngineExprList* base = Base();
    const EngineExprList* exponent = Exponent();
    const EngineExprNode* independent = IndependentVariable(translator);
    if (order_ > 0 && compute::IsSolveODE(translator.Command())) {
        // A second derivative of y by x takes the form wyrdiff(y,x$2). This is tested before the
        // exponent, which is missing in this case.
        Put(out, "wyrdiff(");
        WriteList(out, base, translator, dialect);
        Put(out, ",");
        if (independent) independent->WriteEngineInput(out, translator, dialect);
        Put(out, "$" + std::to_string(order_) + ")");
        return;
    }
    auto writeSubscript = [&]() { WriteIndex(out, translator, dialect); };
    // A base of several nodes or one that is itself a scripted operand needs parentheses, since
    // x+1^2 would square only the 1: (x+1)^2, (x^2)^3.
    const bool groupBase = base && (base->ChildCount() > 1 || (BaseNode() && BaseNode()->Kind() == kScriptOp));
    auto writeBase = [&]() {
        if (groupBase) Put(out, "(");
        WriteList(out, base, translator, dialect);
        if (groupBase) Put(out, ")");
    };
    if (!exponent || exponent->IsEmpty()) {
        writeBase();
        writeSubscript();
        return;
    }
    // e to a power is the exponential function while e is Euler's number.
    if (base && base->ChildCount() == 1 && IsSingleChar(base, u'e') && translator.Flag().exp && !exponent->HasVectorNode() &&
        !(exponent->ChildCount() == 1 && exponent->ChildAt(1)->Kind() == kNumber)) {
        // A lone number as exponent doesn't get here, so e^2 is written as a power and e^x as
        // exp(x). A matrix exponent calls exponential instead.
        Put(out, exponent->IsMatrix() ? "exponential(" : "exp(");
        WriteList(out, exponent, translator, dialect);
        Put(out, ")");
        return;
    }
    if (IsSingleChar(exponent, u'*')) {
        Put(out, "conjugate(");
        WriteList(out, base, translator, dialect);
        Put(out, ")");
        return;
    }
    const bool matrixBase = base && base->IsMatrix();
    // T and H mean transpose and conjugate transpose only over a matrix; over other bases they are
    // ordinary exponents. This must precede the matrix power below, which would take them as the
    // power.
    if (matrixBase && (IsSingleChar(exponent, u'T') || IsSingleChar(exponent, u'H'))) {
        if (IsSingleChar(exponent, u'T')) Put(out, dialect == kDialectMaple ? "transpose(" : "linalg::transpose(");
        else Put(out, dialect == kDialectMaple ? "htranspose(" : "wyrhtranspose(");
        WriteList(out, base, translator, dialect);
        Put(out, ")");
        return;
    }
    const EngineExprNode* only = SingleChild(exponent);
    // A single letter or number can follow ^ directly, as in x^2. Anything else is enclosed, as in
    // x^(n+1) or x^(1/2).
    const bool bracketExponent = !(only && (only->Kind() == kChar || only->Kind() == kNumber));
    if (matrixBase || exponent->IsVector()) {
        engine_words::WriteEngineWord(out, dialect, kMatrixPowerWord);
        Put(out, "(");
        WriteList(out, base, translator, dialect);
        Put(out, ",");
        WriteList(out, exponent, translator, dialect);
        Put(out, ")");
        writeSubscript();
        return;
    }
    writeBase();
    const EngineExprNode* target = translator.FirstTarget();
    // When the base is the first target, the unknown is written as a function of the independent
    // variable before the power: y^2 becomes y(x)^2.
    if (target && independent && BaseNode() && BaseNode()->Kind() == kChar && BaseNode()->IsEqual(*target)) {
        Put(out, "(");
        independent->WriteEngineInput(out, translator, dialect);
        Put(out, ")");
    }
    Put(out, "^");
    if (bracketExponent) Put(out, "(");
    exponent->WriteEngineInput(out, translator, dialect);
    if (bracketExponent) Put(out, ")");
    writeSubscript();
}

void EngineScriptOpNode::WriteIndex(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    // A missing or empty subscript writes nothing, so callers needn't test for one.
    if (Subscript() && !Subscript()->IsEmpty()) {
        Put(out, "[");
        Subscript()->WriteEngineInput(out, translator, dialect);
        Put(out, "]");
    }
}

void EngineScriptOpNode::WriteBracket(ByteBuffer& out, MathTranslator& translator) const
{
    const EngineExprList* base = Base();
    const EngineExprList* exponent = Exponent();
    const EngineExprNode* independent = IndependentVariable(translator);
    if (order_ > 0 && compute::IsSolveODE(translator.Command())) {
        // With order 2, y and x this gives D[y,{x,2}].
        Put(out, "D[");
        WriteList(out, base, translator, kDialectBracket);
        Put(out, ",{");
        if (independent) independent->WriteEngineInput(out, translator, kDialectBracket);
        Put(out, "," + std::to_string(order_) + "}]");
        return;
    }
    auto writeSubscript = [&]() { WriteIndex(out, translator, kDialectBracket); };
    if (!exponent || exponent->IsEmpty()) {
        WriteList(out, base, translator, kDialectBracket);
        writeSubscript();
        return;
    }
    // These exponents apply to whatever base there is, without the matrix test of
    // WriteEngineInput. The text chosen here opens one bracket for T, two for the star and three
    // for H, and the closing text below must match it.
    const char* wrap = IsSingleChar(exponent, u'*')   ? "ComplexExpand[Conjugate["
                       : IsSingleChar(exponent, u'T') ? "Transpose["
                       : IsSingleChar(exponent, u'H') ? "ComplexExpand[Conjugate[Transpose["
                                                      : nullptr;
    if (wrap) {
        Put(out, wrap);
        WriteList(out, base, translator, kDialectBracket);
        Put(out, IsSingleChar(exponent, u'T') ? "]" : IsSingleChar(exponent, u'*') ? "]]" : "]]]");
        return;
    }
    if (base && base->IsMatrix()) {
        Put(out, "wyrpwr[");
        WriteList(out, base, translator, kDialectBracket);
        Put(out, ",");
        WriteList(out, exponent, translator, kDialectBracket);
        Put(out, "]");
        return;
    }
    WriteList(out, base, translator, kDialectBracket);
    Put(out, "^");
    // Several nodes or a nested power are grouped so that the whole exponent stays above the base:
    // x^(n+1), x^(a^b).
    const bool group = exponent->ChildCount() > 1 || (SingleChild(exponent) && SingleChild(exponent)->Kind() == kScriptOp);
    if (group) Put(out, "(");
    exponent->WriteEngineInput(out, translator, kDialectBracket);
    if (group) Put(out, ")");
    writeSubscript();
}

void EngineScriptOpNode::WriteTeX(ByteBuffer& out, MathTranslator& translator) const
{
    const EngineExprList* base = Base();
    const EngineExprList* exponent = Exponent();
    const bool root = IsRootForm();
    const EngineExprNode* baseNode = BaseNode();
    if (root) {
        // IsRootForm has already shown that the exponent is one fraction over a numeral, so the
        // casts and NumberText hold. A denominator of 2 gives \sqrt{x}, and 3 gives
        // \root{3}\of{x}. The brace opened here is closed by the last step of the method.
        const auto* fraction = static_cast<const EngineFractionNode*>(exponent->ChildAt(1));
        const auto* index = static_cast<const EngineExprList*>(fraction->ChildAt(2));
        if (NumberText(index) == "2") {
            Put(out, "\\sqrt{");
        } else {
            Put(out, "\\root{");
            index->WriteEngineInput(out, translator, kDialectTeX);
            Put(out, "}\\of{");
        }
    }
    const bool hasExponent = exponent && !exponent->IsEmpty();
    if (!root && hasExponent && baseNode && baseNode->Kind() == kScript &&
        !static_cast<const EngineScriptNode*>(baseNode)->Prime().empty()) {
        // A primed name under a power: (y')^{2}.
        Put(out, "(");
        baseNode->WriteEngineInput(out, translator, kDialectTeX);
        Put(out, ")^{");
        exponent->WriteEngineInput(out, translator, kDialectTeX);
        Put(out, "}");
        return;
    }
    const bool bigOp = baseNode && baseNode->Kind() == kBigOp;
    // TeX rejects a second superscript on the same base, so a nested power goes in braces:
    // {x^{2}}^{3}.
    const bool braced = !root && baseNode && baseNode->Kind() == kScriptOp;
    const bool grouped = !root && base && base->ChildCount() > 1;
    if (bigOp || grouped) engine_delim::PutSized(out, true, engine_delim::kParen);
    if (braced) Put(out, "{");
    // The root sign already groups its content, so a fence below it is dropped and only what it
    // encloses is written. Absolute value bars carry a meaning and stay.
    if (root && baseNode && baseNode->Kind() == kFence && !static_cast<const EngineFenceNode*>(baseNode)->IsAbsBars())
        WriteList(out, static_cast<const EngineExprList*>(baseNode->ChildAt(1)), translator, kDialectTeX);
    else WriteList(out, base, translator, kDialectTeX);
    if (braced) Put(out, "}");
    if (bigOp || grouped) engine_delim::PutSized(out, false, engine_delim::kCloseParen);
    // Under a root this still comes before the closing brace, so the subscript stays with the
    // radicand.
    if (Subscript() && !Subscript()->IsEmpty()) {
        Put(out, "_{");
        Subscript()->WriteEngineInput(out, translator, kDialectTeX);
        Put(out, "}");
    }
    // In the root form the exponent has already been expressed by the root sign and must not
    // appear again.
    if (!root && hasExponent) {
        Put(out, "^{");
        exponent->WriteEngineInput(out, translator, kDialectTeX);
        Put(out, "}");
    }
    if (root) Put(out, "}");
}

void EngineScriptOpNode::MarkScriptedUses(const EngineExprNode& node)
{
    // Passes the node on to the parts, where a scripted name such as a_n can set its own index
    // flag.
    for (EngineExprList* part : {Base(), Subscript(), Exponent()})
        if (part) part->MarkScriptedUses(node);
}

void EngineScriptOpNode::SetVariableFlag(std::uint8_t flag)
{
    // Only the base takes the flag; the exponent and the subscript are left as they are.
    if (Base()) Base()->SetVariableFlag(flag);
}

int EngineScriptOpNode::SizeEstimate() const
{
    // The estimate is the sum of the parts, with nothing added for the node itself, so it is 0
    // while no part is set.
    int size = 0;
    for (const EngineExprList* part : {Base(), Exponent(), Subscript()})
        if (part) size += part->SizeEstimate();
    return size;
}
