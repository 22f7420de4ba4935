/*
 * Holds one integral, sum, product or limit and carries it between the document tree, the text of
 * an engine's reply, the input sent to an engine, and TeX. The readers fill four parts (1 operand,
 * 2 variable, 3 lower limit, 4 upper limit), and the writers work from those parts, op_ and side_.
 * op_ has to be settled before the limits are interpreted, because a limit reads and writes them
 * differently. From the document, an integral gets its variable from the differential of its
 * operand, the others from the front of the lower limit. Errors shown to the user also set the
 * translator's failed flag.
 */
#include "EngineBigOpNode.h"

#include <cstring>

#include "ComputeOperations.h"
#include "AppAlerts.h"
#include "DocMath.h"
#include "EngineCharNode.h"
#include "EngineScriptNode.h"
#include "EngineScriptOpNode.h"
#include "EngineWords.h"
#include "ExprHelpers.h"
#include "MathTranslator.h"
#include "AsciiText.h"
#include "AlertIds.h"

using namespace engine_expr;
using namespace expr_text;

namespace {
// The first five numbers are roles given to the part lists. An integrand read from the document
// gets 45 where the operand of the other operators gets 42.
constexpr int kOperandList = 42;
constexpr int kIntegrandList = 45;
constexpr int kVariableList = 25;
constexpr int kUpperList = 29;
constexpr int kLowerList = 28;
// These three are word numbers for WriteEngineWord, which is given the dialect along with them.
// 10005 is also one of the two codes that ReadMapleArgs takes as an integral.
constexpr int kInertIntegralWord = 10005;
constexpr int kLeftWord = 11038;
constexpr int kRightWord = 11039;

bool InertIntegralCommand(int command)
{
    // For these commands WriteEngineInput puts the engine's inert word in place of "wyrint" and
    // joins the limits as "=a..b" instead of ",a,b".
    return command == compute::kEvaluateNumeric || command == compute::kNewDefinition || command == compute::kIntegrateParts ||
           command == compute::kChangeVariable;
}

char16_t CharOf(const EngineExprNode* node)
{
    // Zero means "no character", so callers can compare the result with a sign without testing the
    // node first. A script node answers with the character that carries its scripts; the cast
    // requires its class to derive from EngineCharNode.
    return node && (node->Kind() == kChar || node->Kind() == kScript) ? static_cast<const EngineCharNode*>(node)->GetChar() : 0;
}

// The first item of a lower limit names the bound variable.
bool CanBeBoundVariable(const EngineExprNode* node)
{
    if (!node) return false;
    if (node->Kind() == kFunction) return true;
    const char16_t c = CharOf(node);
    if (!c) return false;
    // Below 256 the letters other than e qualify, so neither "e" nor a digit can be bound. Above
    // that, all codes pass but the infinity sign (8734) and 0xE31A.
    if (c < 256) return asciitext::IsLetter(c) && c != u'e';
    return c != 8734 && c != 0xE31A;
}

// A character at the top level of the operand that needs brackets around
// it after an operator sign.
bool HoldsTopLevelOperator(const EngineExprList* list)
{
    if (!list) return false;
    for (const auto& item : list->Items()) {
        // Only character items of this list count, so the sign inside a fraction or a fence is not
        // seen. The range test comes before the cast, which would otherwise cut a wide code down
        // to one of these signs, and zero is excluded because std::strchr finds the end of its
        // string.
        const char16_t c = item->Kind() == kChar ? CharOf(item.get()) : 0;
        if (c && c < 128 && std::strchr("+,-:<=>", static_cast<char>(c))) return true;
    }
    return false;
}

void WriteList(ByteBuffer& out, const EngineExprList* list, MathTranslator& translator, int dialect)
{
    if (list) list->WriteEngineInput(out, translator, dialect);
}

void WriteOperandOrOne(ByteBuffer& out, const EngineExprList* list, MathTranslator& translator, int dialect)
{
    // An empty operand means 1: the integral with nothing but dx is written as "wyrint(1,x)".
    if (list && !list->IsEmpty()) list->WriteEngineInput(out, translator, dialect);
    else Put(out, "1");
}

// Null and empty both count as absent: reading from the document leaves a missing limit null,
// while the TeX reader stores an empty list.
bool Present(const EngineExprList* list) { return list && !list->IsEmpty(); }

void PassSpaces(const char* text, std::size_t& position, std::size_t end)
{
    while (position < end && text[position] == ' ') ++position;
}
}  // namespace

EngineBigOpNode::EngineBigOpNode(Op op) : EnginePartsNode(kBigOp, 4), op_(op) {}

std::unique_ptr<EngineExprNode> EngineBigOpNode::Clone() const { return std::make_unique<EngineBigOpNode>(*this); }

bool EngineBigOpNode::IsEqual(const EngineExprNode& other) const
{
    if (other.Kind() != kind_) return false;
    const auto& op = static_cast<const EngineBigOpNode&>(other);
    if (op.op_ != op_ || op.side_ != side_) return false;
    // ChildAt does not give out the variable, so it is compared on its own; otherwise two
    // integrals that differ in dx and dy alone could pass for equal. The first test settles the
    // case where one side has no variable.
    const EngineExprNode* a = Variable();
    const EngineExprNode* b = op.Variable();
    if ((a == nullptr) != (b == nullptr) || (a && !a->IsEqual(*b))) return false;
    return EngineExprNode::IsEqual(other);
}

EngineExprNode* EngineBigOpNode::ChildAt(unsigned index) const
{
    // The order of the children is not that of the parts: children 1, 2 and 3 are parts 3, 4 and
    // 1, and the variable is no child at all. A valid index may still give null when that limit is
    // absent.
    switch (index) {
    case 1: return Lower();
    case 2: return Upper();
    case 3: return Operand();
    default: return nullptr;
    }
}

void EngineBigOpNode::SetVariable(std::unique_ptr<EngineExprNode> variable)
{
    if (!variable) {
        SetPart(2, nullptr);
        return;
    }
    // The parts are lists, so the single node is wrapped in one.
    auto list = std::make_unique<EngineExprList>(kVariableList);
    list->Append(std::move(variable));
    SetPart(2, std::move(list));
}

const EngineExprNode* EngineBigOpNode::FindVariable(ComputeContext* context, MathTranslator& translator, const ExprCell* excluded) const
{
    if (!context) return nullptr;
    // The bound variable is never the answer below the operator. The
    // chain is the caller's; a cell of our own goes in front for the
    // search and out again after it.
    const EngineExprNode* variable = Variable();
    ExprCell own(variable ? variable->Clone() : nullptr);
    own.SetNext(const_cast<ExprCell*>(excluded));
    const ExprCell* chain = variable ? &own : excluded;
    const EngineExprNode* found = nullptr;
    // The operand is searched before the limits, and the first find ends the search.
    for (const EngineExprList* part : {Operand(), Upper(), Lower()}) {
        if (part && (found = part->FindVariable(context, translator, chain))) break;
    }
    own.SetNext(nullptr);
    if (found) return found;
    // Without limits the result still depends on the bound variable, so it is the answer when
    // nothing else is found: the integral of x dx gives x. With either limit present the same
    // search gives null.
    return !Present(Lower()) && !Present(Upper()) ? variable : nullptr;
}

// ---- From the document ----

void EngineBigOpNode::ReadLimitsFromScript(ComputeContext* context, const DocNode* script, MathTranslator& translator)
{
    // The document keeps the lower script as part 1 and the upper as part 2; here they become
    // parts 3 and 4. A script box without children leaves its part unset, so it counts as no
    // limit. Each script is read from position 1, as its list counts from one.
    if (!script) return;
    if (DocNode* upper = script->Part(2); upper && upper->ChildCount() > 0) {
        auto list = std::make_unique<EngineExprList>(kUpperList);
        unsigned own = 1;
        list->BuildFromDocument(context, *upper, own, translator, 0);
        SetPart(4, std::move(list));
    }
    if (DocNode* lower = script->Part(1); lower && lower->ChildCount() > 0) {
        auto list = std::make_unique<EngineExprList>(kLowerList);
        unsigned own = 1;
        list->BuildFromDocument(context, *lower, own, translator, 0);
        SetPart(3, std::move(list));
    }
}

int EngineBigOpNode::BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop)
{
    DocNode* doc = list.ChildAt(position);
    if (!doc) {
        // The position moves on even when there is nothing at it, so a caller looping over
        // positions does not stand still.
        ++position;
        return 1;
    }
    // Among operators, 0x2211 is the sum sign and 0x220F the product sign; any other one is read
    // as an integral.
    if (doc->Kind() == docmath::kFunction) op_ = kLimit;
    else if (doc->Kind() == docmath::kOperator) op_ = doc->Code() == 0x2211 ? kSum : doc->Code() == 0x220F ? kProduct : kIntegral;
    else op_ = kIntegral;
    ++position;
    // The operand list must exist before the reading goes on, since ReadSumOrLimit fills it
    // without a null test. ReadIntegrand puts a list with its own role in its place.
    SetPart(1, std::make_unique<EngineExprList>(kOperandList));
    // The limits: the operator's own parts, else the SCRIPT after it.
    const DocNode* script = doc;
    if (!doc->Part(1) && !doc->Part(2)) {
        const DocNode* next = list.ChildAt(position);
        script = next && next->Kind() == docmath::kScript ? next : nullptr;
        // The script is counted as read; otherwise the operand would begin with the limits.
        if (script) ++position;
    }
    ReadLimitsFromScript(context, script, translator);

    int result = op_ == kIntegral ? ReadIntegrand(context, list, position, translator)
                                  : ReadSumOrLimit(context, list, position, translator, stop);
    // After a failure the reader's result is passed on unchanged. Otherwise 2 reports an operator
    // with neither operand nor variable, while an integral with only dx after it has a variable
    // and passes.
    if (translator.Failed()) return result;
    if (Operand()->IsEmpty() && !Variable()) return 2;
    return result;
}

int EngineBigOpNode::ReadIntegrand(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator)
{
    // The operand ends at its differential, which the reading offers as
    // a variable; it is this integral's own and goes out of the list again.
    const unsigned start = position;
    // Comparing this count with the one after the reading shows whether the integrand offered a
    // new variable, and the last one offered is then taken back out.
    const unsigned before = translator.VariableCount();
    SetPart(1, std::make_unique<EngineExprList>(kIntegrandList));
    Operand()->BuildFromDocument(context, list, position, translator, 3);
    if (translator.VariableCount() > before) {
        SetVariable(translator.TakeLastVariable());
    } else {
        // The differential named a variable the command already had; of
        // nested integrals' differentials the last is the outermost's.
        for (unsigned i = start; i + 1 <= list.ChildCount(); ++i) {
            const DocNode* d = list.ChildAt(i);
            const DocNode* name = list.ChildAt(i + 1);
            if (d->Kind() == docmath::kWord && d->Char() == u'd' && name->Kind() == docmath::kWord &&
                expr_family::IsVariableLetter(name->Char()))
                SetVariable(std::make_unique<EngineCharNode>(name->Char()));
        }
    }
    // For numeric evaluation an integral without a differential still needs a variable, so the
    // first one found in the operand is used.
    if (!Variable() && translator.Command() == compute::kEvaluateNumeric) {
        if (const EngineExprNode* found = Operand()->FindVariable(context, translator, nullptr)) {
            std::unique_ptr<EngineExprNode> copy = found->Clone();
            // The find may carry a power: from x^2 the variable must be x. The cut is made on a
            // copy, so the operand keeps its exponent.
            if (copy->Kind() == kScript) static_cast<EngineScriptNode*>(copy.get())->SetSuperscript(nullptr);
            SetVariable(std::move(copy));
        }
        if (!Variable()) {
            // The return value is still 0 after this, so the failed flag is what tells the caller.
            ShowAlert(AlertWarning, alertid::kNoVariable);
            translator.SetFailed(true);
        }
    }
    return 0;
}

int EngineBigOpNode::ReadSumOrLimit(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop)
{
    // An integrand is read with stop 3. Passing it on (and 8 likewise) lets a sum inside an
    // integral end where the integrand does; other stops are replaced by 2.
    const int result = Operand()->BuildFromDocument(context, list, position, translator, stop == 3 || stop == 8 ? stop : 2);
    SetPart(1, expr_family::UnwrapGroup(TakePart(1), false));
    EngineExprList* lower = Lower();
    if (!lower || lower->IsEmpty() || !CanBeBoundVariable(lower->ChildAt(1))) return result;
    const char16_t relation = lower->ChildCount() >= 2 ? CharOf(lower->ChildAt(2)) : 0;
    // An equals sign serves all the operators read here, while the two arrow characters count for
    // a limit alone.
    const bool arrow = relation == u'=' || (op_ == kLimit && (relation == 0x2192 || relation == 0x21D2));
    // A sum with only k below it and nothing above has a variable but no range, so k moves to part
    // 2 and the lower limit is cleared.
    if (lower->ChildCount() == 1 && !Present(Upper())) {
        SetVariable(lower->TakeAt(1));
        SetPart(3, nullptr);
    } else if (arrow && (op_ == kLimit || Present(Upper()))) {
        // Taking the variable moves the relation to the front, where the next line removes it:
        // "k=1" leaves the variable k and the lower limit 1. With nothing after the relation there
        // is no value to start from or tend to, hence the alert.
        SetVariable(lower->TakeAt(1));
        lower->RemoveAt(1);
        if (lower->IsEmpty()) {
            ShowAlert(AlertWarning, alertid::kEmptyLowerLimit);
            translator.SetFailed(true);
            return result;
        }
    } else {
        // A sum with "k=1" below and nothing above ends here: its lower limit stays unsplit and no
        // variable is set.
        return result;
    }
    // An upper limit that repeats "y =" loses it.
    if (EngineExprList* upper = Upper();
        upper && upper->ChildCount() > 2 && CanBeBoundVariable(upper->ChildAt(1)) && CharOf(upper->ChildAt(2)) == u'=') {
        // The first removal brings the "=" to the front for the second, so "k=10" becomes 10. The
        // test for more than two items makes sure that something is left.
        upper->RemoveAt(1);
        upper->RemoveAt(1);
    }
    // Comes after the variable and the relation are gone, so that the lower limit holds just the
    // value approached, with its possible side sign.
    if (op_ == kLimit) ReadLimitSide();
    if (Variable() && Variable()->Kind() == kChar) Operand()->MarkScriptedUses(*Variable());
    return result;
}

void EngineBigOpNode::ReadLimitSide()
{
    EngineExprList* lower = Lower();
    if (!lower || lower->IsEmpty()) return;
    // kBothSides also serves as "no sign found". The script must be the sign and nothing else: an
    // exponent of "+1" is not a side.
    auto sideOf = [](const EngineExprList* script) {
        const char16_t c = script && script->ChildCount() == 1 ? CharOf(script->ChildAt(1)) : 0;
        return c == u'+' ? kFromRight : c == u'-' ? kFromLeft : kBothSides;
    };
    EngineExprNode* last = lower->Last();
    const char16_t c = last->Kind() == kChar ? CharOf(last) : 0;
    // A sign written in line: "0+" holds 0 and "+", so the side becomes kFromRight and the sign is
    // removed, leaving 0.
    if (c == u'+' || c == u'-') {
        side_ = c == u'+' ? kFromRight : kFromLeft;
        lower->RemoveAt(lower->ChildCount());
        return;
    }
    if (last->Kind() == kScriptOp) {
        auto* power = static_cast<EngineScriptOpNode*>(last);
        // For a value such as 0 with a raised "+" the exponent is tried first and then the
        // subscript.
        Side side = sideOf(power->Exponent());
        if (side == kBothSides) side = sideOf(power->Subscript());
        if (side != kBothSides && power->Base()) {
            side_ = side;
            // The base is copied before the removal, because the power that owns it is destroyed
            // with the last item. Its items then take the power's place, so 0 with a raised "+"
            // ends as a plain 0.
            std::unique_ptr<EngineExprList> base = power->Base()->CloneList();
            lower->RemoveAt(lower->ChildCount());
            for (auto& item : base->Items()) lower->Append(std::move(item));
        }
        return;
    }
    if (last->Kind() == kScript) {
        auto* script = static_cast<EngineScriptNode*>(last);
        Side side = sideOf(script->Superscript());
        if (side == kBothSides) side = sideOf(script->Subscript());
        if (side != kBothSides) {
            side_ = side;
            // A character with its own scripts is replaced by the bare character: a with a raised
            // "-" becomes a, approached from the left.
            lower->ReplaceAt(lower->ChildCount(), std::make_unique<EngineCharNode>(script->GetChar()));
        }
    }
}

// ---- From a reply ----

// The operator's opening bracket, its operand and the comma after it.
int EngineBigOpNode::ReadReplyOperand(ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                                      MathTranslator& translator, char open)
{
    // Without the opening bracket nothing is consumed and the result is 1; 0 means success here
    // and in the callers.
    if (position >= end || text[position] != open) return 1;
    ++position;
    SetPart(1, std::make_unique<EngineExprList>(kOperandList));
    const int result = ParseMapleReply(*Operand(), context, text, position, end, translator, kStopComma);
    // Passing the comma puts the position at the variable or range that follows. A missing comma
    // is not an error at this point.
    if (result == 0 && position < end && text[position] == ',') ++position;
    return result;
}

int EngineBigOpNode::ReadMapleArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                                   int code)
{
    // A code outside this list leaves op_ as it was, so the node must then have been made with the
    // right operator.
    switch (code) {
    case 10001: op_ = kProduct; break;
    case 10002:
    case 10013: op_ = kSum; break;
    case 10004:
    case 10005: op_ = kIntegral; break;
    case 10015: op_ = kLimit; break;
    default: break;
    }
    int result = ReadReplyOperand(context, text, position, end, translator, '(');
    if (result != 0) return result;
    auto lower = std::make_unique<EngineExprList>(kLowerList);
    // For "(k^2,k=1..3)" this list takes k, = and 1 and ends before the dots. k then becomes the
    // variable, the relation is dropped, 1 stays as the lower limit and 3 is read after the dots.
    // A limit ends at the entry's comma instead, where its side may follow.
    result = ParseMapleReply(*lower, context, text, position, end, translator, op_ == kLimit ? kStopEntry : kStopRange);
    if (result != 0) return result;
    if (!lower->IsEmpty()) SetVariable(lower->TakeAt(1));
    // A lone variable, as in "(x^2,x)", means no limits, so just the closing bracket is left to
    // pass.
    if (lower->IsEmpty()) {
        if (position < end && text[position] == ')') ++position;
        return 0;
    }
    lower->RemoveAt(1);  // the relation
    // Determined before the list moves into part 3, since the local pointer is null afterwards.
    const bool infinite = lower->ChildCount() == 1 && CharOf(lower->ChildAt(1)) == 8734;
    SetPart(3, std::move(lower));
    if (op_ == kLimit && position < end && text[position] == ',') {
        ++position;
        PassSpaces(text, position, end);
        const char side = position < end ? text[position] : 0;
        if (side == 'l' || side == 'L' || side == 'r' || side == 'R') {
            while (position < end && asciitext::IsLetter(static_cast<unsigned char>(text[position]))) ++position;
            // The word for the side has been passed in either case, but at infinity it is ignored.
            if (!infinite) side_ = side == 'l' || side == 'L' ? kFromLeft : kFromRight;
        }
    }
    if (position + 1 < end && text[position] == '.' && text[position + 1] == '.') {
        position += 2;
        auto upper = std::make_unique<EngineExprList>(kUpperList);
        result = ParseMapleReply(*upper, context, text, position, end, translator, kStopClose);
        SetPart(4, std::move(upper));
    }
    if (position < end && text[position] == ')') ++position;
    return result;
}

int EngineBigOpNode::ReadBracketArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                                     MathTranslator& translator, int)
{
    // Nothing in this reader sets op_, so the operator must be known before the call.
    auto at = [&](char c) { return position < end && text[position] == c; };
    auto pass = [&](char c) {
        if (at(c)) ++position;
    };
    // A reply cut short of its closing bracket is not read.
    auto close = [&](int result) {
        if (result != 0) return result;
        if (!at(']')) return 1;
        ++position;
        return 0;
    };
    int result = ReadReplyOperand(context, text, position, end, translator, '[');
    if (result != 0) return result;
    PassSpaces(text, position, end);
    if (op_ == kLimit) {
        auto lower = std::make_unique<EngineExprList>(kLowerList);
        result = ParseMapleReply(*lower, context, text, position, end, translator, kStopEntry);
        if (!lower->IsEmpty()) SetVariable(lower->TakeAt(1));
        // With only a variable, or after a failed reading, no limit value is stored and the
        // closing bracket decides.
        if (lower->IsEmpty() || result != 0) return close(result);
        lower->RemoveAt(1);  // the arrow
        const bool infinite = lower->ChildCount() == 1 && CharOf(lower->ChildAt(1)) == 8734;
        SetPart(3, std::move(lower));
        if (at(',')) {
            ++position;
            PassSpaces(text, position, end);
            if (position + 9 <= end && std::memcmp(text + position, "Direction", 9) == 0) position += 9;
            PassSpaces(text, position, end);
            if (position + 2 <= end && text[position] == '-' && text[position + 1] == '>') position += 2;
            PassSpaces(text, position, end);
            // The counterpart of WriteLimitTail: "Direction -> 1" is from the left. "-1" starts
            // with a minus sign, so it fails the test and gives the right side; the loop below
            // then passes whatever is left before the bracket.
            if (!infinite) side_ = at('1') ? kFromLeft : kFromRight;
        }
        while (position < end && text[position] != ']') ++position;
        return close(0);
    }
    // A brace announces a range: "[x^2,{x,0,1}]" gives the variable x and the limits 0 and 1,
    // while "[x^2,x]" has a variable alone and closes at once.
    const bool range = at('{');
    pass('{');
    auto variable = std::make_unique<EngineCharNode>(u'x');
    result = variable->ReadMapleArgs(context, text, position, end, translator, kStopEntry);
    SetVariable(std::move(variable));
    if (!range || result != 0) return close(result);
    // Commas and the closing brace are passed if they are there and not missed otherwise; the
    // final "]" is required.
    pass(',');
    auto lower = std::make_unique<EngineExprList>(kLowerList);
    result = ParseMapleReply(*lower, context, text, position, end, translator, kStopComma);
    SetPart(3, std::move(lower));
    if (result != 0) return result;
    pass(',');
    auto upper = std::make_unique<EngineExprList>(kUpperList);
    result = ParseMapleReply(*upper, context, text, position, end, translator, kStopClose);
    SetPart(4, std::move(upper));
    pass('}');
    return close(result);
}

int EngineBigOpNode::ReadMupadArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                                   int code)
{
    return ReadMapleArgs(context, text, position, end, translator, code);
}

// ---- Writing ----

void EngineBigOpNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    // TeX comes before the test of the failed flag, so a formula can still be shown after an
    // error.
    if (dialect == kDialectTeX) {
        WriteTeX(out, translator);
        return;
    }
    if (translator.Failed()) return;
    const int command = translator.Command();
    const bool both = Present(Lower()) && Present(Upper());
    if (command == compute::kApproximateIntegral) {
        // One word is the entire output here: it tells whether both limits are present, and the
        // operand is not written.
        Put(out, both ? "needint" : "needarea");
        return;
    }
    const EngineExprNode* variable = Variable();
    if (compute::IsApproxArea(command) && op_ == kIntegral) {
        // Just the arguments go out, with no operator name or brackets around them: "x^2,x,0..1",
        // or "0" in the variable's place when there is none.
        WriteOperandOrOne(out, Operand(), translator, dialect);
        Put(out, ",");
        if (variable) variable->WriteEngineInput(out, translator, dialect);
        else Put(out, "0");
        if (both) {
            Put(out, ",");
            Lower()->WriteEngineInput(out, translator, dialect);
            Put(out, "..");
            Upper()->WriteEngineInput(out, translator, dialect);
        }
        return;
    }
    if (dialect == kDialectBracket) {
        WriteBracket(out, translator);
        return;
    }
    const bool inert = op_ == kIntegral && InertIntegralCommand(command);
    // Single quotes delay evaluation in Maple, so the operand and the index reach the sum
    // unevaluated even if k has a value: "wyrsum('k^2','k',1,3)".
    const bool quote = op_ == kSum && dialect == kDialectMaple && quoteSum_;
    switch (op_) {
    case kProduct: Put(out, "wyrprod("); break;
    case kSum: Put(out, "wyrsum("); break;
    case kLimit: Put(out, "limit("); break;
    default:
        if (inert) {
            engine_words::WriteEngineWord(out, dialect, kInertIntegralWord);
            Put(out, "(");
        } else {
            Put(out, "wyrint(");
        }
        break;
    }
    if (quote) Put(out, "'");
    WriteOperandOrOne(out, Operand(), translator, dialect);
    if (quote) Put(out, "'");
    if (op_ == kLimit) {
        // The tail writes the closing bracket itself, so nothing may be added after it.
        WriteLimitTail(out, translator, dialect);
        return;
    }
    if (variable) {
        Put(out, quote ? ",'" : ",");
        variable->WriteEngineInput(out, translator, dialect);
        if (quote) Put(out, "'");
    } else if (command == compute::kIntegrateParts) {
        // Integration by parts without a known variable sends the operand a second time inside
        // "getvar(", in the place where the variable would stand.
        Put(out, ",getvar(");
        WriteOperandOrOne(out, Operand(), translator, dialect);
        Put(out, ")");
    }
    // Limits are written as a pair or not at all. The usual form is "wyrint(x^2,x,0,1)", while the
    // inert one ends in "x=0..1)".
    if (both) {
        Put(out, inert ? "=" : ",");
        Lower()->WriteEngineInput(out, translator, dialect);
        Put(out, inert ? ".." : ",");
        Upper()->WriteEngineInput(out, translator, dialect);
    }
    Put(out, ")");
}

void EngineBigOpNode::WriteLimitTail(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    // Serves both notations: x tending to 0 from the left ends as "x->0, Direction -> 1]" in the
    // bracket dialect, and as "x=0", the engine's word for left and ")" in the others.
    const bool bracket = dialect == kDialectBracket;
    Put(out, ",");
    if (const EngineExprNode* variable = Variable()) variable->WriteEngineInput(out, translator, dialect);
    else Put(out, "vfake");
    Put(out, bracket ? "->" : "=");
    if (Present(Lower())) {
        Lower()->WriteEngineInput(out, translator, dialect);
    } else {
        // The value approached cannot be left out, so its absence warns the user and sets the
        // failed flag; the brackets are still closed.
        ShowAlert(AlertWarning, alertid::kEmptyLowerLimit);
        translator.SetFailed(true);
    }
    if (side_ != kBothSides && bracket) {
        Put(out, side_ == kFromLeft ? ", Direction -> 1" : ", Direction -> -1");
    } else if (side_ != kBothSides) {
        Put(out, ", ");
        engine_words::WriteEngineWord(out, dialect, side_ == kFromLeft ? kLeftWord : kRightWord);
    }
    Put(out, bracket ? "]" : ")");
    // Something above a limit is treated as a power of the whole result, so it follows the closing
    // bracket.
    if (Present(Upper())) {
        Put(out, "^(");
        Upper()->WriteEngineInput(out, translator, dialect);
        Put(out, ")");
    }
}

void EngineBigOpNode::WriteBracket(ByteBuffer& out, MathTranslator& translator) const
{
    const int command = translator.Command();
    // Numeric evaluation uses the engine's plain names such as "Integrate[", and other commands
    // the "wyr" names.
    const bool e = command == compute::kEvaluateNumeric;
    // For these two commands neither the name nor the closing bracket of an integral is written,
    // just its arguments.
    const bool g = command == compute::kIntegrateParts || command == compute::kChangeVariable;
    const EngineExprNode* variable = Variable();
    if (!g) {
        switch (op_) {
        case kProduct: Put(out, e ? "Product[" : "wyrprod["); break;
        case kSum: Put(out, e ? "Sum[" : "wyrsum["); break;
        case kLimit: Put(out, "Limit["); break;
        default: Put(out, e ? "Integrate[" : "wyrint["); break;
        }
    }
    WriteOperandOrOne(out, Operand(), translator, kDialectBracket);
    if (op_ == kLimit) {
        WriteLimitTail(out, translator, kDialectBracket);
        return;
    }
    if (Present(Lower()) && Present(Upper())) {
        // The brace moves with the command. Numeric evaluation gives "Integrate[x^2,{x,0,1}]",
        // with the variable inside the braces, and the "wyr" form gives "wyrint[x^2,x,{0,1}]",
        // with it outside.
        Put(out, e || g ? ",{" : ",");
        if (variable) variable->WriteEngineInput(out, translator, kDialectBracket);
        else Put(out, "0");
        Put(out, e || g ? "," : ",{");
        Lower()->WriteEngineInput(out, translator, kDialectBracket);
        Put(out, ",");
        Upper()->WriteEngineInput(out, translator, kDialectBracket);
        Put(out, "}");
    } else if (variable) {
        Put(out, ",");
        variable->WriteEngineInput(out, translator, kDialectBracket);
    }
    if (!g) Put(out, "]");
}

void EngineBigOpNode::WriteTeX(ByteBuffer& out, MathTranslator& translator) const
{
    // op_ is the index, so the entries must stay in the order of the Op values; the empty one
    // holds place 0.
    static const char* const kWords[] = {"", "\\int ", "\\sum ", "\\prod ", "\\lim "};
    Put(out, kWords[op_]);
    const EngineExprNode* variable = Variable();
    auto writeVariable = [&]() {
        if (variable) variable->WriteEngineInput(out, translator, kDialectTeX);
        else Put(out, "?");
    };
    if (op_ == kLimit) {
        if (Present(Upper())) {
            Put(out, "^{");
            Upper()->WriteEngineInput(out, translator, kDialectTeX);
            Put(out, "}");
        }
        Put(out, "_{");
        writeVariable();
        Put(out, "\\rightarrow ");
        WriteList(out, Lower(), translator, kDialectTeX);
        // The side goes directly after the value, "0+" or "0-", the in-line form that
        // ReadLimitSide recognizes.
        Put(out, side_ == kFromLeft ? "-" : side_ == kFromRight ? "+" : "");
        Put(out, "}");
    } else if (op_ == kSum || op_ == kProduct) {
        Put(out, "_{");
        writeVariable();
        if (Present(Lower())) {
            Put(out, "=");
            Lower()->WriteEngineInput(out, translator, kDialectTeX);
        }
        if (Present(Upper())) {
            // This closes the subscript and opens the superscript, so the single brace written
            // afterwards closes whichever is open: "_{k=1}^{3}" with an upper limit, "_{k=1}"
            // without.
            Put(out, "}^{");
            Upper()->WriteEngineInput(out, translator, kDialectTeX);
        }
        Put(out, "}");
    } else if (Present(Lower()) && Present(Upper())) {
        Put(out, "_{");
        Lower()->WriteEngineInput(out, translator, kDialectTeX);
        Put(out, "}^{");
        Upper()->WriteEngineInput(out, translator, kDialectTeX);
        Put(out, "}");
    }
    // Without the brackets the sum of k+1 would read as the sum of k, plus 1. TeXReader likewise
    // ends an operator's body at a bare sign.
    const bool group = HoldsTopLevelOperator(Operand());
    if (group) Put(out, "\\left( ");
    WriteOperandOrOne(out, Operand(), translator, kDialectTeX);
    if (group) Put(out, "\\right) ");
    if (op_ == kIntegral) {
        // The differential closes the operand and names the variable, and it is what
        // TeXReader::ReadBigOp searches for when it reads an integral.
        Put(out, "\\,d");
        writeVariable();
    }
}

void EngineBigOpNode::MarkScriptedUses(const EngineExprNode& node)
{
    // Absent limits are null, hence the test. The variable itself is not passed the mark.
    for (EngineExprList* part : {Operand(), Lower(), Upper()})
        if (part) part->MarkScriptedUses(node);
}

int EngineBigOpNode::SizeEstimate() const
{
    // Adds up the operand and the limits that exist; the operator sign and the variable are not
    // counted.
    int size = 0;
    for (const EngineExprList* part : {Operand(), Lower(), Upper()})
        if (part) size += part->SizeEstimate();
    return size;
}
