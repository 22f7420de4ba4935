/*
 * Builds an expression node from a document fraction, a division sign, primes or a subscripted D,
 * or from an engine's reply text, and writes it out again in each dialect. Reading sets code_, and
 * the writers branch on it. A null part 2 means that nothing stands below, so part 1 is written
 * alone. A derivative's order lives in primeOrder_ when primes were counted, otherwise in the
 * exponents of part 2. Under the differential-equation commands reading also registers variables
 * and targets with the translator, and the derivative writers ask the translator for the variable,
 * so reading has to come before writing.
 */
#include "EngineFractionNode.h"

#include <cstdlib>
#include <string>

#include "ComputeOperations.h"
#include "DocMath.h"
#include "EngineCharNode.h"
#include "EngineFunctionNode.h"
#include "EngineNumberNode.h"
#include "EngineScriptNode.h"
#include "EngineScriptOpNode.h"
#include "ExprHelpers.h"
#include "MathTranslator.h"

using namespace engine_expr;
using namespace expr_text;

namespace {
// List role of what a derivative applies to; it replaces the numerator role when part 1 is rebuilt
// for a derivative.
constexpr int kAppliedTo = 42;
constexpr char16_t kPartial = 0x2202;

bool UnderEquationCommand(int command) { return compute::IsSolveODE(command) || command == compute::kSolvePDE; }

// A node that names a variable: a letter that can be one, a bare name, a
// power of such a letter (by its base) unless its exponent is one number.
bool NamesVariable(const EngineExprNode* node, bool powerNeedsSimpleExponent)
{
    if (!node) return false;
    switch (node->Kind()) {
    case kChar:
    case kScript: return expr_family::IsVariableLetter(static_cast<const EngineCharNode*>(node)->GetChar());
    case kFunction: return expr_family::FunctionCategory(static_cast<const EngineFunctionNode*>(node)->Code()) == 2;
    case kScriptOp: {
        const EngineExprNode* base = static_cast<const EngineScriptOpNode*>(node)->Base();
        const EngineExprNode* exponent = static_cast<const EngineScriptOpNode*>(node)->Exponent();
        const bool single = exponent && exponent->ChildCount() == 1;
        // The two callers want opposite things from a power. Below a fraction bar, x^2 or x^n
        // states an order and passes, while x^(n+1) has more than one exponent item and fails. In
        // the subscript of D, x^2 fails and only a non-numeric exponent passes.
        if (powerNeedsSimpleExponent) {
            const int kind = single ? exponent->ChildAt(1)->Kind() : 0;
            if (kind != kNumber && kind != kChar) return false;
        } else if (single && exponent->ChildAt(1)->Kind() == kNumber) {
            return false;
        }
        // The base must be exactly one node. It is tested again with the looser rule, so a power
        // inside the base is judged as a name, not as an order.
        return base && base->ChildCount() == 1 && NamesVariable(base->ChildAt(1), false);
    }
    default: return false;
    }
}

// The variable a denominator item differentiates by and how often: a
// power counts by its exponent.
const EngineExprNode* VariableOf(const EngineExprNode* node, const EngineExprList** exponent)
{
    *exponent = nullptr;
    if (node->Kind() == kScriptOp) {
        *exponent = static_cast<const EngineScriptOpNode*>(node)->Exponent();
        const EngineExprNode* base = static_cast<const EngineScriptOpNode*>(node)->Base();
        // The base list is unwrapped to its single item; a base of several items is returned as
        // the whole list.
        return base && base->ChildCount() == 1 ? base->ChildAt(1) : base;
    }
    // A script node carries its exponent inside itself, so the node returned here still includes
    // it. A caller that writes the variable has to strip the superscript first, or the order
    // appears twice.
    if (node->Kind() == kScript) {
        const EngineExprList* super = static_cast<const EngineScriptNode*>(node)->Superscript();
        if (super && !super->IsEmpty()) *exponent = super;
    }
    return node;
}

// The count an exponent states (a single number); 0 for anything else.
int ExponentCount(const EngineExprList* exponent)
{
    // Zero doubles as "no usable count", so callers treat a result below 1 as one differentiation.
    // An exponent "2" gives 2; a symbolic n gives 0.
    if (!exponent || exponent->ChildCount() != 1 || exponent->ChildAt(1)->Kind() != kNumber) return 0;
    return std::atoi(static_cast<const EngineNumberNode*>(exponent->ChildAt(1))->Text().c_str());
}

// How often a denominator read from a reply differentiates: every
// variable once, a power by its exponent.
int DerivativeOrder(const EngineExprList& denominator)
{
    int order = 0;
    for (const auto& item : denominator.Items()) {
        // Partial signs and commas separate variables and count for nothing. For the items x and
        // y^2 the sum is 1 + 2 = 3; a symbolic exponent adds 1. A plain letter d is not skipped
        // here and counts as a variable.
        if (EngineFractionNode::DerivativeMark(item.get()) == kPartial && item->Kind() == kChar) continue;
        if (item->Kind() == kChar && static_cast<const EngineCharNode*>(item.get())->Code() == u',') continue;
        const EngineExprList* exponent = nullptr;
        VariableOf(item.get(), &exponent);
        const int times = ExponentCount(exponent);
        order += times > 0 ? times : 1;
    }
    return order;
}

// The order of a derivative as the bracket syntax's primes count it: the
// exponent of the denominator's variable (after its derivative mark).
int BracketDerivativeOrder(const EngineExprList& denominator)
{
    const EngineExprNode* variable = denominator.ChildAt(1);
    // For the items d and x^2 the mark is stepped over and x^2 gives 2. Without a mark the first
    // item is the variable. One variable is looked at, so later ones do not add to the order, and
    // a missing or plain variable gives 1.
    if (variable && EngineFractionNode::DerivativeMark(variable)) variable = denominator.ChildAt(2);
    if (!variable || (variable->Kind() != kScript && variable->Kind() != kScriptOp)) return 1;
    const EngineExprList* exponent = nullptr;
    VariableOf(variable, &exponent);
    const int times = ExponentCount(exponent);
    return times > 0 ? times : 1;
}

// Clones each item into a new list, so the const writers can drop the derivative mark without
// changing the node. A null list gives an empty one.
std::unique_ptr<EngineExprList> RoleCopy(const EngineExprList* list, int role)
{
    auto copy = std::make_unique<EngineExprList>(role);
    if (list)
        for (const auto& item : list->Items()) copy->Append(item->Clone());
    return copy;
}

// The writer's independent variable: the command's first variable under
// the differential-equation commands.
const EngineExprNode* IndependentVariable(MathTranslator& translator)
{
    // Null outside the range commands, which tells the writers to use the variable found in the
    // denominator instead.
    return translator.IsRangeCommand() ? translator.VariableAt(1) : nullptr;
}

void WriteVariables(ByteBuffer& out, MathTranslator& translator, int dialect)
{
    // Variables are numbered from 1 in the translator, and the comma goes before each one but the
    // first.
    for (unsigned i = 1; i <= translator.VariableCount(); ++i) {
        if (i > 1) Put(out, ",");
        translator.VariableAt(i)->WriteEngineInput(out, translator, dialect);
    }
}

void WriteOperand(ByteBuffer& out, const EngineExprList* list, MathTranslator& translator, int dialect, bool emptyIsOne)
{
    // An empty numerator has to become 1 to keep the quotient readable for an engine; an empty
    // operand in any other place writes nothing.
    if (!list || list->IsEmpty()) {
        if (emptyIsOne) Put(out, "1");
        return;
    }
    // Several items need parentheses, or the operator written next to them would bind to just one
    // of them: a+1 over b must not turn into a+1/b.
    const bool group = list->ChildCount() > 1;
    if (group) Put(out, "(");
    list->WriteEngineInput(out, translator, dialect);
    if (group) Put(out, ")");
}
}  // namespace

EngineFractionNode::EngineFractionNode() : EnginePartsNode(kFraction, 2)
{
    // Both parts exist from the start, so the readers can fill them without a null test. Part 2
    // becomes null later when a reply derivative is turned into primes.
    SetPart(1, std::make_unique<EngineExprList>(kNumerator));
    SetPart(2, std::make_unique<EngineExprList>(kDenominator));
}

std::unique_ptr<EngineExprNode> EngineFractionNode::Clone() const { return std::make_unique<EngineFractionNode>(*this); }

char16_t EngineFractionNode::DerivativeMark(const EngineExprNode* node)
{
    if (!node) return 0;
    if (node->Kind() == kChar || node->Kind() == kScript) {
        // Script nodes are read through the character node type as well, so a d with its own
        // superscript is recognised like a plain d.
        const char16_t c = static_cast<const EngineCharNode*>(node)->GetChar();
        return c == u'd' || c == kPartial ? c : 0;
    }
    if (node->Kind() == kScriptOp) {
        const EngineExprNode* base = static_cast<const EngineScriptOpNode*>(node)->Base();
        // Covers d^2, where the mark is the base of a power. The base must be one plain character;
        // anything longer is an ordinary power and gives 0.
        if (base && base->ChildCount() == 1 && base->ChildAt(1)->Kind() == kChar) return DerivativeMark(base->ChildAt(1));
    }
    return 0;
}

bool EngineFractionNode::IsNumericFraction() const
{
    auto integer = [](const EngineExprList* list) {
        return list && list->ChildCount() == 1 && list->ChildAt(1)->Kind() == kNumber &&
               static_cast<const EngineNumberNode*>(list->ChildAt(1))->IsInteger();
    };
    // The binomial code is excluded because its two integers are not a quotient; code 63004 is
    // excluded in the same way.
    return integer(Part(1)) && integer(Part(2)) && code_ != kBinomial && code_ != 63004;
}

const EngineExprNode* EngineFractionNode::FindVariable(ComputeContext* context, MathTranslator& translator, const ExprCell* excluded) const
{
    if (!IsDerivative()) return EngineExprNode::FindVariable(context, translator, excluded);
    // Only what the derivative applies to, never its mark or the
    // variables it differentiates by.
    const EngineExprList* numerator = Part(1);
    // Runs from the last item back to the second, so the rightmost variable wins. With fewer than
    // two items the loop does not run and the result is null.
    for (unsigned i = numerator ? numerator->ChildCount() : 0; i >= 2; --i)
        if (const EngineExprNode* found = numerator->ChildAt(i)->EngineExprNode::FindVariable(context, translator, excluded)) return found;
    return nullptr;
}

// ---- From the document ----

int EngineFractionNode::BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop)
{
    // The cases are tried in order: division sign, fraction node, order marks, then a D with a
    // subscript. Positions count from 1, and running past the end still advances the position and
    // returns 1.
    DocNode* doc = list.ChildAt(position);
    if (!doc) {
        ++position;
        return 1;
    }
    const char16_t c = expr_family::DocCharCode(doc);
    if (doc->Kind() == docmath::kSpecChar && (c == u'/' || c == 0x00F7))
        return ReadDocumentDivision(context, list, position, translator, stop);
    if (doc->Kind() == docmath::kFraction) return ReadDocumentFraction(context, list, position, translator, stop);

    // The order marks of a primed function: counted, then taken out of
    // the document copy so that the name reads plainly.
    DocNode* marks = nullptr;
    DocNode* next = list.ChildAt(position + 1);
    // A plain word keeps its marks in the upper part of the script node that follows; a function
    // node keeps them in its own part 2. Either may be null, which leaves the order at 0.
    if (doc->Kind() == docmath::kWord && next && next->Kind() == docmath::kScript) marks = next->Part(2);
    else if (doc->Kind() == docmath::kFunction) marks = doc->Part(2);
    if (marks) {
        bool counted = false;
        primeOrder_ = expr_family::ReadOrderMark(*marks, counted);
        while (marks->ChildCount()) marks->RemoveChild(1);
        // A script left with nothing in it would read as a power; a node
        // every reader passes over takes its place, so that the list keeps
        // its length for the readers around.
        if (marks != doc->Part(2) && (!next->Part(1) || next->Part(1)->ChildCount() == 0)) {
            list.TakeChild(position + 1);
            list.InsertChild(std::make_unique<DocNode>(docmath::kLabel), position + 1);
        }
    }
    // With y'' the order is 2, and the now plain y is read from the same position into a fresh
    // part 1. Part 2 stays the empty list of the constructor rather than null, so the writers
    // still treat the node as a derivative.
    if (primeOrder_ >= 1) {
        code_ = kPrimed;
        SetPart(1, std::make_unique<EngineExprList>(kAppliedTo));
        const int result = Part(1)->BuildFromDocument(context, list, position, translator, 10);
        // The target is registered after the read, because the function node does not exist before
        // it.
        if (EngineExprNode* function = Part(1)->ChildAt(1)) translator.AddTarget(*function);
        return result;
    }
    if (doc->Kind() == docmath::kWord && next && next->Kind() == docmath::kScript && next->Part(1))
        return ReadSubscriptDerivative(context, list, position, translator, stop);
    ++position;
    return 0;
}

int EngineFractionNode::ReadDocumentDivision(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator,
                                             int stop)
{
    code_ = kQuotient;
    // The numerator was handed to part 1 before this call. Its outer group is taken off here
    // because WriteOperand adds parentheses again where several items need them.
    SetPart(1, expr_family::UnwrapGroup(TakePart(1), false));
    ++position;  // the sign
    const int result = Part(2)->BuildFromDocument(context, list, position, translator, stop == 3 || stop == 8 ? 14 : 4);
    // The denominator is unwrapped for results 0 and 1; any other result leaves the list as it was
    // read.
    if (result == 0 || result == 1) SetPart(2, expr_family::UnwrapGroup(TakePart(2), false));
    return result;
}

int EngineFractionNode::ReadSubscriptDerivative(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator,
                                                int stop)
{
    DocNode& subscript = *list.ChildAt(position + 1)->Part(1);
    // The subscript gets its own counter, so the caller's position stays on the D until it is
    // clear which reading applies.
    unsigned own = 1;
    const int read = Part(2)->BuildFromDocument(context, subscript, own, translator, 0);
    // All of the subscript must have been read and each item must name a variable. One failure,
    // such as the numeric power in x^2, makes the whole thing a D with a plain subscript.
    bool variables = read == 1 && !Part(2)->IsEmpty();
    for (const auto& item : Part(2)->Items()) variables = variables && NamesVariable(item.get(), false);
    if (!variables) {
        // Not a partial derivative: the D with its subscript.
        auto script = std::make_unique<EngineScriptNode>(u'D');
        script->SetSubscript(TakePart(2));
        // The translator takes over the substitute node, which now owns the subscript list.
        // Position passes both the word and its script, and 3 is returned in place of a read
        // result.
        translator.SetReplacement(std::move(script));
        position += 2;
        return 3;
    }
    code_ = kPrimed;
    position += 2;
    SetPart(1, std::make_unique<EngineExprList>(kAppliedTo));
    const int result = Part(1)->BuildFromDocument(context, list, position, translator, stop);
    const int command = translator.Command();
    if (UnderEquationCommand(command)) {
        for (const auto& item : Part(2)->Items()) {
            const EngineExprList* exponent = nullptr;
            translator.AddVariable(*VariableOf(item.get(), &exponent));
            // An ordinary equation has one independent variable, so the loop stops after the
            // first; a partial one registers them all.
            if (command != compute::kSolvePDE) break;
        }
        if (EngineExprNode* function = Part(1)->ChildAt(1)) translator.AddTarget(*function);
    }
    return result;
}

int EngineFractionNode::ReadDocumentFraction(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator,
                                             int stop)
{
    DocNode* doc = list.ChildAt(position);
    code_ = doc->Code() ? doc->Code() : kQuotient;
    // Starting at 1 lets a part that is absent from the document count as completely read.
    int topRead = 1;
    int bottomRead = 1;
    if (DocNode* top = doc->Part(1)) {
        unsigned own = 1;
        topRead = Part(1)->BuildFromDocument(context, *top, own, translator, stop == 3 || stop == 8 ? 8 : 0);
    }
    if (DocNode* bottom = doc->Part(2)) {
        unsigned own = 1;
        bottomRead = Part(2)->BuildFromDocument(context, *bottom, own, translator, 0);
    }
    int result = 0;
    EngineExprList* numerator = Part(1);
    EngineExprList* denominator = Part(2);
    // The derivative reading needs a mark at the start of both parts and at least one more item
    // below. So d over dx qualifies, while d over d stays a quotient.
    bool leibniz = topRead == 1 && bottomRead == 1 && DerivativeMark(numerator->ChildAt(1)) && denominator->ChildCount() > 1 &&
                   DerivativeMark(denominator->ChildAt(1));
    // One item that is neither a partial sign nor a variable turns the whole fraction back into a
    // quotient. The denominator ∂x∂y passes as four items: sign, x, sign, y.
    for (unsigned i = 2; leibniz && i <= denominator->ChildCount(); ++i) {
        const EngineExprNode* item = denominator->ChildAt(i);
        leibniz = DerivativeMark(item) == kPartial || NamesVariable(item, true);
    }
    if (leibniz) {
        code_ = kLeibniz;
        if (numerator->ChildCount() == 1) {
            // d/dx applied to what follows the fraction.
            std::unique_ptr<EngineExprNode> mark = numerator->TakeAt(1);
            // The operand stands after the fraction in the outer list, so the position must move
            // on before it is read.
            ++position;
            auto applied = std::make_unique<EngineExprList>(kAppliedTo);
            result = applied->BuildFromDocument(context, list, position, translator, stop == 3 ? 3 : 0);
            // The mark goes back in front, giving d/dx f the same layout as df/dx, which the code
            // below and the writers expect: mark first, function second.
            applied->InsertAt(1, std::move(mark));
            SetPart(1, std::move(applied));
            // Undone by the increment at the end that both paths share. With the fraction at 3 the
            // operand is read from 4; if that read stops at 5, the position drops to 4 and ends at
            // 5.
            --position;
        }
        const int command = translator.Command();
        if (UnderEquationCommand(command)) {
            for (unsigned i = 2; i <= Part(2)->ChildCount(); ++i) {
                const EngineExprList* exponent = nullptr;
                if (DerivativeMark(Part(2)->ChildAt(i)) != kPartial) translator.AddVariable(*VariableOf(Part(2)->ChildAt(i), &exponent));
                // Item 1 is the mark, so counting starts at 2 and an ordinary equation registers
                // just the item after it.
                if (command != compute::kSolvePDE) break;
            }
            const EngineExprNode* second = Part(1)->ChildAt(2);
            // A compound expression after the mark is not a function to solve for, so nothing is
            // registered for it.
            if (second && (second->Kind() == kChar || second->Kind() == kScript || second->Kind() == kFunction))
                translator.AddTarget(*second);
        }
    }
    ++position;
    return result;
}

// ---- From a reply ----

int EngineFractionNode::ReadMapleArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                                      MathTranslator& translator, int code)
{
    return ReadReplyArgs(context, text, position, end, translator, code, '(', ')');
}

int EngineFractionNode::ReadBracketArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                                        MathTranslator& translator, int code)
{
    // Returning before the text is touched leaves the position where it was for an unsupported
    // code.
    if (code != 0 && code != 8052 && code != 10003) return 0;
    return ReadReplyArgs(context, text, position, end, translator, code, '[', ']');
}

int EngineFractionNode::ReadReplyArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                                      MathTranslator& translator, int code, char open, char close)
{
    if (code == 0) return ReadReplyDivision(context, text, position, end, translator);
    // Steps over an expected character if it is there. A missing one is not an error, and the
    // position then stays put.
    auto pass = [&](char c) {
        if (position < end && text[position] == c) ++position;
    };
    if (code == 8052) {
        code_ = kBinomial;
        pass(open);
        int result = ParseMapleReply(*Part(1), context, text, position, end, translator, kStopComma);
        // A nonzero result ends the read early, leaving the second part unread and the position
        // where the parser stopped.
        if (result != 0) return result;
        pass(',');
        SetPart(2, std::make_unique<EngineExprList>(kArguments));
        result = ParseMapleReply(*Part(2), context, text, position, end, translator, kStopClose);
        pass(close);
        return result;
    }
    code_ = kLeibniz;
    pass(open);
    int result = ParseMapleReply(*Part(1), context, text, position, end, translator, kStopComma);
    if (result != 0) return result;
    EngineExprNode* first = Part(1)->ChildAt(1);
    // A missing second part is the trace of an inner derivative that this method already reduced
    // to an order. Lifting its numerator up puts the script node back at the front, where the next
    // step can raise its order again.
    if (first && first->Kind() == kFraction && !first->ChildAt(2)) {
        // A nested derivative already turned into primes.
        SetPart(1, static_cast<EngineFractionNode*>(first)->TakePart(1));
    }
    const bool primes = translator.Command() == compute::kImplicitDiff;
    if (primes && Part(1)->ChildAt(1) && Part(1)->ChildAt(1)->Kind() == kScript) {
        auto* script = static_cast<EngineScriptNode*>(Part(1)->ChildAt(1));
        // For diff(diff(y,x),x) the inner call raises the order of y by one and drops its
        // variables; the outer call lifts y up and raises it once more, so the nesting ends as
        // order 2 on a single node.
        script->AddToOrder(1);
    }
    pass(',');
    result = ParseMapleReply(*Part(2), context, text, position, end, translator, kStopDerivativeVars);
    // Has to be counted before part 2 is dropped below, since the order cannot be recovered
    // afterwards.
    variableOrder_ = DerivativeOrder(*Part(2));
    pass(close);
    if (primes) SetPart(2, nullptr);
    return result;
}

int EngineFractionNode::ReadMupadArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                                      MathTranslator& translator, int code)
{
    return ReadMapleArgs(context, text, position, end, translator, code);
}

int EngineFractionNode::ReadReplyDivision(ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                                          MathTranslator& translator)
{
    code_ = kQuotient;
    SetPart(1, expr_family::UnwrapGroup(TakePart(1), false));
    if (position < end && text[position] == '/') ++position;
    const int result = ParseMapleReply(*Part(2), context, text, position, end, translator, kStopQuotient);
    // The numerator is unwrapped before the parse, the denominator only if the parse returned 0;
    // on any other result it keeps its group.
    if (result == 0) SetPart(2, expr_family::UnwrapGroup(TakePart(2), false));
    return result;
}

// ---- Writing ----

void EngineFractionNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    const EngineExprList* numerator = Part(1);
    const EngineExprList* denominator = Part(2);
    // The bracket syntax goes first because its writer handles a missing denominator itself.
    if (dialect == kDialectBracket) {
        WriteBracket(out, translator);
        return;
    }
    if (!denominator) {
        if (numerator) numerator->WriteEngineInput(out, translator, dialect);
        return;
    }
    if (dialect == kDialectTeX) {
        Put(out, code_ == kBinomial ? "\\binom{" : "\\frac{");
        if (code_ == kLeibniz) {
            Put(out, "\\partial ");
            // The order belongs on the upper partial sign, and an order of 1 is left unwritten.
            // With variables x and y^2 the fraction starts with the sign raised to 3.
            if (variableOrder_ > 1) Put(out, "^{" + std::to_string(variableOrder_) + "}");
        }
        if (numerator) numerator->WriteEngineInput(out, translator, dialect);
        Put(out, "}{");
        denominator->WriteEngineInput(out, translator, dialect);
        Put(out, "}");
        return;
    }
    if (IsDerivative()) {
        WriteDerivative(out, translator, dialect);
        return;
    }
    WriteQuotient(out, translator, dialect);
}

void EngineFractionNode::WriteQuotient(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    const EngineExprList* numerator = Part(1);
    const EngineExprList* denominator = Part(2);
    if (code_ == kBinomial) {
        // Both callers have already ruled out a null denominator, so it is used here without a
        // test.
        Put(out, dialect == kDialectBracket ? "Binomial[" : "binomial(");
        if (numerator) numerator->WriteEngineInput(out, translator, dialect);
        Put(out, ",");
        denominator->WriteEngineInput(out, translator, dialect);
        Put(out, dialect == kDialectBracket ? "]" : ")");
        return;
    }
    // The outer parentheses keep the quotient whole next to other operators: a+1 over b comes out
    // as ((a+1)/b), and an empty numerator over b as (1/b).
    Put(out, "(");
    WriteOperand(out, numerator, translator, dialect, true);
    Put(out, "/");
    WriteOperand(out, denominator, translator, dialect, false);
    Put(out, ")");
}

void EngineFractionNode::WriteDerivative(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    const int command = translator.Command();
    // This one combination writes primes after the function, as in y''(x), rather than a
    // differentiation call. That is why the opening and closing of the call both depend on it.
    const bool mupadEquation = command == compute::kSolveODENumeric && dialect == kDialectMupad;
    const EngineExprList* denominator = Part(2);
    if (!mupadEquation) Put(out, "wyrdiff(");
    // What the derivative applies to, without its mark.
    std::unique_ptr<EngineExprList> applied = RoleCopy(Part(1), kAppliedTo);
    if (DerivativeMark(applied->ChildAt(1))) applied->RemoveAt(1);
    applied->WriteEngineInput(out, translator, dialect);
    const EngineExprNode* independent = IndependentVariable(translator);
    // Below 1 no primes were counted, so the order has to come from the denominator. For d^2y over
    // dx^2 the result is wyrdiff(y,x$2).
    if (primeOrder_ < 1) {
        if (mupadEquation && denominator->ChildCount() == 2 && DerivativeMark(denominator->ChildAt(1))) {
            Put(out, "'(");
            WriteVariables(out, translator, dialect);
            Put(out, ")");
            return;
        }
        for (unsigned i = 1; i <= denominator->ChildCount(); ++i) {
            const EngineExprNode* item = denominator->ChildAt(i);
            // The first item is dropped as a mark only in the d/dx form. In a D with a subscript
            // the first item is already a variable, even if it is the letter d.
            if ((i == 1 && code_ == kLeibniz && DerivativeMark(item)) ||
                (item->Kind() == kChar && static_cast<const EngineCharNode*>(item)->Code() == kPartial))
                continue;
            Put(out, ",");
            const EngineExprList* exponent = nullptr;
            const EngineExprNode* variable = VariableOf(item, &exponent);
            if (item->Kind() == kScript && !independent) {
                EngineScriptNode bare(*static_cast<const EngineScriptNode*>(item));
                // The superscript is the order and is written after the $ below, so it is removed
                // from a copy of the variable first; the subscript stays part of the name.
                bare.SetSuperscript(nullptr);
                bare.WriteEngineInput(out, translator, dialect);
            } else {
                (independent ? independent : variable)->WriteEngineInput(out, translator, dialect);
            }
            if (exponent) {
                Put(out, "$");
                WriteOperand(out, exponent, translator, dialect, false);
            }
        }
    } else if (mupadEquation) {
        // One quote per order, so order 2 gives two quotes followed by the variables in
        // parentheses.
        Put(out, std::string(static_cast<std::size_t>(primeOrder_), '\''));
        Put(out, "(");
        WriteVariables(out, translator, dialect);
        Put(out, ")");
        return;
    } else if (independent) {
        // A primed function names no variable of its own, so the command's variable is used: y''
        // with variable x becomes wyrdiff(y,x$2).
        Put(out, ",");
        independent->WriteEngineInput(out, translator, dialect);
        Put(out, "$" + std::to_string(primeOrder_));
    }
    if (!mupadEquation) Put(out, ")");
}

void EngineFractionNode::WriteBracket(ByteBuffer& out, MathTranslator& translator) const
{
    const EngineExprList* numerator = Part(1);
    const EngineExprList* denominator = Part(2);
    if (!denominator) {
        if (numerator) numerator->WriteEngineInput(out, translator, kDialectBracket);
        return;
    }
    if (IsDerivative()) {
        std::unique_ptr<EngineExprList> applied = RoleCopy(numerator, kAppliedTo);
        if (DerivativeMark(applied->ChildAt(1))) applied->RemoveAt(1);
        if (translator.IsRangeCommand()) {
            // The function solved for states the order in primes.
            // A derivative counted in primes keeps their count.
            translator.Flag().derivativeOrder = primeOrder_ > 0 ? primeOrder_ : BracketDerivativeOrder(*denominator);
            applied->WriteEngineInput(out, translator, kDialectBracket);
            return;
        }
        Put(out, "D[");
        applied->WriteEngineInput(out, translator, kDialectBracket);
        const EngineExprNode* independent = IndependentVariable(translator);
        for (const auto& item : denominator->Items()) {
            // Marks are skipped wherever they stand, so ∂x∂y gives D[f,x,y]. A power becomes a
            // pair in braces, so x^2 gives D[f,{x,2}].
            if (DerivativeMark(item.get())) continue;
            Put(out, ",");
            const EngineExprList* exponent = nullptr;
            const EngineExprNode* variable = VariableOf(item.get(), &exponent);
            if (exponent) {
                Put(out, "{");
                (independent ? independent : variable)->WriteEngineInput(out, translator, kDialectBracket);
                Put(out, ",");
                exponent->WriteEngineInput(out, translator, kDialectBracket);
                Put(out, "}");
            } else {
                (independent ? independent : variable)->WriteEngineInput(out, translator, kDialectBracket);
            }
        }
        Put(out, "]");
        return;
    }
    WriteQuotient(out, translator, kDialectBracket);
}

void EngineFractionNode::MarkScriptedUses(const EngineExprNode& node)
{
    if (Part(1)) Part(1)->MarkScriptedUses(node);
    if (Part(2)) Part(2)->MarkScriptedUses(node);
}

void EngineFractionNode::SetVariableFlag(std::uint8_t flag)
{
    // The flag reaches the numerator of a quotient or binomial; denominators and derivatives are
    // left untouched.
    if (!IsDerivative() && Part(1)) Part(1)->SetVariableFlag(flag);
}

int EngineFractionNode::SizeEstimate() const
{
    const int top = Part(1) ? Part(1)->SizeEstimate() : 0;
    const int bottom = Part(2) ? Part(2)->SizeEstimate() : 0;
    // The wider part decides, not the sum: parts of 5 and 3 give 5, and a missing part counts as
    // 0.
    return top > bottom ? top : bottom;
}
