// Function applications written as Maple and MuPAD input and as the
// document's TeX.
#include <cstdio>
#include <cstring>

#include "ComputeOperations.h"
#include "AppAlerts.h"
#include "EngineCharNode.h"
#include "EngineDelimiters.h"
#include "EngineFractionNode.h"
#include "EngineFunctionNode.h"
#include "EngineManager.h"
#include "EngineWords.h"
#include "ExprHelpers.h"
#include "MarkupText.h"
#include "MathTranslator.h"
#include "UnitNames.h"
#include "AlertIds.h"

using namespace engine_expr;
using namespace expr_text;

namespace {

// Calls with these codes take angles: WriteMapleOrMupad wraps them in a substitution that sets
// radQU to 1, unless the node carries a derivative order.
bool IsCircular(int c) { return c == 8004 || c == 8006 || c == 8008 || c == 8028 || c == 8029 || c == 8032; }
bool IsTransform(int c) { return (c >= 8142 && c <= 8145) || c == 8155 || c == 8156; }
bool IsDistribution(int c) { return c >= 8089 && c <= 8127; }
bool IsStatistics(int c) { return c >= 8079 && c <= 8088; }
// These codes lie inside the range of IsDistribution. Their Maple name opens no parameter
// brackets, so a second operand is written after the argument, as it is for MuPAD.
bool WithoutParameters(int c) { return c == 8094 || c == 8096 || (c >= 8101 && c <= 8103) || (c >= 8110 && c <= 8112); }
// For these codes a subscript beside an argument is the range of the terms, written inside the
// call and not as an index.
bool IsNary(int c) { return c == 8024 || c == 8025 || c == 8167; }
// The argument is put between double quotes and is not mapped over a vector in Maple or MuPAD
// input.
bool IsStringArgument(int c) { return c == 8150 || c == 8151; }
bool IsVectorProduct(int c) { return c == 11013 || c == 11014; }
bool IsVectorCalculus(int c) { return (c >= 11010 && c <= 11012) || c == 11033; }
// The subscript of these functions is the first argument of the call, so the index step has to
// skip them.
bool IsBessel(int c) { return c >= 8130 && c <= 8133; }
bool IsPlaceholderCode(int c) { return c == EngineFunctionNode::kFuncName || c == EngineFunctionNode::kLimFuncName; }
// WriteUnit finds the engine's word for such a unit 4000 codes higher, so 20500 is looked up as
// 24500.
bool IsUnitCode(int c) { return c >= 20500 && c <= 23207; }

// A unit's internal name in the document's markup (its symbols escaped).
std::string UnitMarkup(const std::string& name)
{
    TextString text(name.c_str());
    UnitNamesToSymbols(text);
    return std::string(text.c_str(), static_cast<std::size_t>(text.GetLength()));
}

// The unit of a reply's variable "<name>QU": the unit of that name, else
// the base unit the variable stands for (tmpKQU is the kelvin), else the
// name itself.
std::string ReplyUnitName(const std::string& variable)
{
    // The text must end in the two letters of the suffix: "kgQU" gives "kg". A shorter string
    // would make the length wrap around, so WriteTeX checks for more than two characters before it
    // calls.
    const std::string name = variable.substr(0, variable.size() - 2);
    if (LookupUnitCode(name.data(), static_cast<int>(name.size())) != 0) return name;
    if (const int unit = engine_words::UnitOfDefinition(variable.data(), variable.size())) {
        char buffer[50];
        if (LookupUnitName(unit, buffer, sizeof buffer) > 0) return buffer;
    }
    return name;
}

// Every dialect other than Maple counts as MuPAD here. WriteBracketInput therefore does not use
// this helper and names its own word table.
int EngineKind(int dialect) { return dialect == kDialectMaple ? engine_words::kMaple : engine_words::kMupad; }

// The engine's word of a code.
void EngineName(ByteBuffer& out, int dialect, int code) { engine_words::WriteEngineWord(out, EngineKind(dialect), code); }

// A null list writes nothing, so callers can pass an optional operand without a test of their own.
void Write(ByteBuffer& out, const EngineExprList* list, MathTranslator& translator, int dialect)
{
    if (list) list->WriteEngineInput(out, translator, dialect);
}

bool Empty(const EngineExprList* list) { return !list || list->IsEmpty(); }

bool HasComma(const EngineExprList* list) { return list && list->ContainsComma(); }

// The comparison is made on the written digits and not on a value. A scratch translator takes the
// write, so the caller's translator keeps its state.
bool IsNumberText(const EngineExprList* list, const char* text)
{
    if (!list || list->ChildCount() != 1 || list->ChildAt(1)->Kind() != kNumber) return false;
    ByteBuffer digits;
    MathTranslator scratch;
    list->ChildAt(1)->WriteEngineInput(digits, scratch, kDialectMaple);
    return std::string(digits.GetData() ? digits.GetData() : "", digits.GetLength()) == text;
}

// Exactly the fraction 1/2.
bool IsHalf(const EngineExprList* power)
{
    // Children are counted from 1, so the only child of a one-item list is ChildAt(1).
    if (!power || power->ChildCount() != 1 || power->ChildAt(1)->Kind() != kFraction) return false;
    const auto* f = static_cast<const EngineFractionNode*>(power->ChildAt(1));
    return IsNumberText(f->Part(1), "1") && IsNumberText(f->Part(2), "2");
}

// A fraction 1/n.
bool IsUnitFraction(const EngineExprList* power)
{
    // Only the numerator is tested; the denominator may be any expression. 1/2 therefore passes
    // both this test and IsHalf.
    if (!power || power->ChildCount() != 1 || power->ChildAt(1)->Kind() != kFraction) return false;
    return IsNumberText(static_cast<const EngineFractionNode*>(power->ChildAt(1))->Part(1), "1");
}

bool FirstIsChar(const EngineExprList* list, char16_t c)
{
    const EngineExprNode* first = list ? list->ChildAt(1) : nullptr;
    return first && first->Kind() == kChar && static_cast<const EngineCharNode*>(first)->GetChar() == c;
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const std::size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// The document's control words of a named function (63229) and of a
// named function with limits (63230): the document reads these, and a
// word it does not know would land as a raw TeX object.
constexpr const char* kFuncWord = "func";
constexpr const char* kLimFuncWord = "limfunc";

// The document's control word of a function code (the named function's
// when the table has none).
const char* CommonWord(int code)
{
    // The result is never null, so callers can put it straight after a backslash.
    const char* word = engine_words::LookupEngineName(0, engine_words::kNoEngine, code);
    return word ? word : kFuncWord;
}

// A single floating-point number.
bool IsSingleFloat(const EngineExprList* list)
{
    if (!list || list->ChildCount() != 1 || list->ChildAt(1)->Kind() != kNumber) return false;
    ByteBuffer text;
    MathTranslator scratch;
    list->ChildAt(1)->WriteEngineInput(text, scratch, kDialectMaple);
    const std::string digits(text.GetData() ? text.GetData() : "", text.GetLength());
    // A point or an F in the Maple text marks a float: "3.5" passes and "3" does not.
    return digits.find_first_of(".F") != std::string::npos;
}

void OpenParen(ByteBuffer& out) { engine_delim::PutSized(out, true, engine_delim::kParen); }
void CloseParen(ByteBuffer& out) { engine_delim::PutSized(out, false, engine_delim::kCloseParen); }

}  // namespace

// Each dialect has its own writer. Whatever is neither TeX nor bracket syntax goes to
// WriteMapleOrMupad, which treats all but Maple as MuPAD.
void EngineFunctionNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    if (dialect == kDialectTeX) {
        WriteTeX(out, translator);
    } else if (dialect == kDialectBracket) {
        WriteBracketInput(out, translator);
    } else {
        WriteMapleOrMupad(out, translator, dialect);
    }
}

void EngineFunctionNode::WriteUnit(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    if (!IsUnitCode(code_)) {
        // A unit the table lacks: the engine variable of its own name.
        Put(out, engineName_.empty() ? "NoName" : engineName_.c_str());
        // The suffix marks the name as a unit variable. WriteTeX looks for the same two letters in
        // a reply to turn the variable back into a unit.
        Put(out, "QU");
        return;
    }
    // Names win over the temperature form, and the plain definition comes last. In the temperature
    // form 68 before code 21801 gives 68/1.8 - 160/9 + 273.15 = 293.15 kelvin, and 20 before code
    // 21800 gives 20 + 273.15, the same point.
    if (translator.UnitsAsNames() || translator.Command() == compute::kNewDefinition) {
        engine_words::WriteUnitName(out, code_);
        Put(out, "QU");
    } else if (translator.TemperatureFlag() && (code_ == 21800 || code_ == 21801)) {
        // Temperatures alone are points of the kelvin scale: the number
        // before the unit multiplies the first term only.
        Put(out, code_ == 21801 ? "1.0/1.8*tmpKQU - 160.0/9*tmpKQU+273.15*tmpKQU" : "tmpKQU + 273.15*tmpKQU");
    } else {
        // The brackets keep the unit's definition together as one factor when a number or a power
        // stands next to it.
        Put(out, "(");
        EngineName(out, dialect, code_ + 4000);
        Put(out, ")");
    }
}

// Nodes with a form of their own are written first and return. The others pass through fixed
// steps: packages and wrappers, name, index, opening bracket, arguments, closing bracket, power.
// The order matters because several steps leave brackets that a later one closes.
void EngineFunctionNode::WriteMapleOrMupad(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    const bool maple = dialect == kDialectMaple;
    const int command = translator.Command();
    const EngineExprList* argument = argument_.get();

    // The derivative node of the whole-text reader: diff(f, x).
    if (code_ == kDerivative) {
        // The argument list holds the expression, the comma and the variable, so the separator
        // comes out with the list.
        Put(out, "diff(");
        Write(out, argument, translator, dialect);
        Put(out, ")");
        return;
    }
    if (IsConstant(code_)) {
        EngineName(out, dialect, code_);
        return;
    }
    if (expr_family::IsUnsupportedFunction(code_)) {
        // The text gets a plain word in place of the call, the user is alerted for the engine in
        // use, and the translator is marked as failed.
        Put(out, "unknown");
        ShowAlert(AlertWarning, maple ? alertid::kUnknownToMaple : alertid::kUnknownToMupad);
        translator.SetFailed(true);
        return;
    }
    if (code_ == kFactorial) {
        // A sum or product before "!" keeps its brackets.
        WriteGrouped(out, argument, translator, dialect);
        Put(out, "!");
        return;
    }
    if (code_ == kComposition) {
        Put(out, "(");
        Write(out, argument, translator, dialect);
        Put(out, "@");
        Write(out, operand2_.get(), translator, dialect);
        Put(out, ")");
        return;
    }
    // A matrix exponential has its own engine word. The test must come before the map form below,
    // which would apply the function to the entries one by one. With a power the node goes on to
    // the general steps.
    if (code_ == kExp && argument && argument->IsMatrix() && !power_) {
        EngineName(out, dialect, 11042);
        Put(out, "(");
        Write(out, argument, translator, dialect);
        Put(out, ")");
        return;
    }
    // The power is written inside the substitution, so that radQU is replaced there too. Maple
    // takes the rule first, as in S(radQU=1,f(x)^(2)), and MuPAD takes it last, as in
    // S(f(x)^(2),radQU=1), where S is the word for substitution.
    if (IsCircular(code_) && order_.empty()) {
        // Angle units are names the engine knows; the radian is 1.
        EngineName(out, dialect, kSubstitution);
        Put(out, maple ? "(radQU=1," : "(");
        EngineName(out, dialect, code_);
        if (argument) {
            Put(out, "(");
            Write(out, argument, translator, dialect);
            Put(out, ")");
            if (power_) {
                Put(out, "^(");
                Write(out, power_.get(), translator, dialect);
                Put(out, ")");
            }
        }
        Put(out, maple ? ")" : ",radQU=1)");
        return;
    }
    // The second operand is the lower limit and the power the upper one, written as upper minus
    // lower. For x^2 between x=1 and x=3 Maple gets (S(x=3,x^2)-S(x=1,x^2)), with S the
    // substitution word. Without a power only the one substitution is written.
    if (code_ == kSubstitution && operand2_) {
        // The two engines take the operands in opposite order: the rule comes first for Maple and
        // last for MuPAD.
        auto substitute = [&](const EngineExprList* limit) {
            EngineName(out, dialect, kSubstitution);
            Put(out, "(");
            if (maple) {
                Write(out, limit, translator, dialect);
                Put(out, ",");
                Write(out, argument, translator, dialect);
            } else {
                Write(out, argument, translator, dialect);
                Put(out, ",");
                Write(out, limit, translator, dialect);
            }
            Put(out, ")");
        };
        Put(out, "(");
        if (power_) {
            substitute(power_.get());
            Put(out, "-");
        }
        substitute(operand2_.get());
        Put(out, ")");
        return;
    }
    if (code_ == kMod) {
        // While factoring, only the pair "a,m" is written, with no call around it. Other commands
        // get wyrmod(a,m).
        if (command != compute::kFactor) Put(out, "wyrmod(");
        Write(out, argument, translator, dialect);
        Put(out, ",");
        Write(out, operand2_.get(), translator, dialect);
        if (command != compute::kFactor) Put(out, ")");
        return;
    }

    const std::string placeholderText = FunctionPlaceholderText(translator);
    if (IsDistribution(code_) || IsStatistics(code_)) translator.NeedPackage(4);
    if (IsStatistics(code_) || code_ == 8010 || code_ == 8153 || IsVectorProduct(code_) || IsVectorCalculus(code_) || code_ == kNorm)
        translator.NeedPackage(2);
    EngineManager* manager = translator.Manager();
    // An explicit base needs a subscript with content. Base 10 is assumed only when there is no
    // subscript at all and option 6 is on; with no manager the option counts as off.
    const bool logBase = code_ == kLogBase && !Empty(subscript_.get());
    const bool log10 = code_ == kLogBase && !subscript_ && manager && manager->GetOption(6, nullptr) != 0;
    bool logWrapper = false;
    // In Maple a logarithm with an explicit base gets another engine function around it, except
    // when its argument is one float. The flag remembers the bracket that is still open, which
    // must be closed on the way out.
    if (logBase && maple && !IsSingleFloat(argument)) {
        EngineName(out, dialect, 10010);
        Put(out, "(");
        logWrapper = true;
    }
    if (IsTransform(code_)) {
        // The transform code is set before the argument is written, so that nested nodes can see
        // it through the translator. It goes back to 0 right after the argument.
        translator.SetTransformCode(code_);
        translator.NeedPackage(22);
    }
    int kind = 0;
    // Only a node with a name of its own asks for its registered kind. The kind is used again
    // below, where kinds 7 and 19 keep a function out of the map form.
    if (!engineName_.empty()) {
        const std::string pending = manager ? manager->PendingName() : std::string();
        kind = RegisteredNameKind(translator, pending.empty() ? nullptr : pending.c_str());
        // Kind 13 uses up the pending name. Name, flag and mode are cleared together, so the next
        // function does not meet the same pending name again.
        if (kind == 13 && !pending.empty()) {
            manager->SetPendingName(std::string());
            manager->SetPendingFlag(false);
            manager->SetPendingMode(0);
        }
    }
    // The node's own name wins over its code. The steps are kept in a lambda because MuPAD's map
    // needs the name after the argument, while the other forms need it before.
    auto writeName = [&]() {
        if (!engineName_.empty()) {
            if (IsPlaceholderCode(code_) && usePlaceholder_) {
                WriteFunctionPlaceholder(out, translator);
            } else if (code_ == kUnitName) {
                WriteUnit(out, translator, dialect);
            } else if (code_ == 0) {
                // A name of several letters the document may have defined
                // (a name already written in the engine's form stays).
                char prefix[16];
                // With placeholder number 3 the prefix is "q3", so "q3f" is written unchanged,
                // while "speed" is first looked up among the registered names.
                std::snprintf(prefix, sizeof prefix, "q%d", translator.PlaceholderNumber());
                const bool prefixed = engineName_.compare(0, std::strlen(prefix), prefix) == 0;
                const std::string registered = prefixed ? std::string() : translator.RegisteredName(engineName_);
                Put(out, registered.empty() ? engineName_ : registered);
            } else {
                Put(out, engineName_);
            }
        } else if (code_ == 0) {
            Put(out, "NoName");
        } else if (IsUnitCode(code_)) {
            WriteUnit(out, translator, dialect);
        } else if (code_ < 8000 && !engine_words::LookupEngineName(1, EngineKind(dialect), code_)) {
            EngineCharNode(static_cast<char16_t>(code_)).WriteEngineInput(out, translator, dialect);
        } else {
            EngineName(out, dialect, code_);
        }
    };
    // A vector argument is applied entry by entry: Maple gets map(f,v) and MuPAD map(v,f). Left
    // out are functions that take the vector as a whole, such as norms, vector products and
    // statistics, and derivatives, which have their own call. MuPAD transforms are left out too.
    const bool mapForm = argument && argument->IsVector() && order_.empty() && !IsMatrix() && !IsNary(code_) && !IsVectorCalculus(code_) &&
                         !IsVectorProduct(code_) && code_ != kNorm && !IsStatistics(code_) && !IsStringArgument(code_) && kind != 19 &&
                         kind != 7 && (maple || !IsTransform(code_));
    if (mapForm) {
        Put(out, "map(");
        if (maple) {
            writeName();
            Put(out, ",");
            Write(out, argument, translator, dialect);
        } else {
            Write(out, argument, translator, dialect);
            Put(out, ",");
            writeName();
        }
        // The pair of transform variables is added only when the argument has no comma, since a
        // comma means that further operands are already in the list. In this form the pair follows
        // as extra arguments of map.
        if (IsTransform(code_) && !HasComma(argument)) expr_family::WriteTransformPair(out, code_, translator.PlaceholderNumber());
        Put(out, ")");
        if (logWrapper) Put(out, ")");
        return;
    }
    if (!order_.empty()) {
        // The arguments go into a list of their own, so several of them still count as one operand
        // before the order. The second derivative of f at x is wyrprime(f,[x],2).
        Put(out, "wyrprime(");
        if (IsPlaceholderCode(code_)) {
            Put(out, placeholderText);
        } else if (!engineName_.empty()) {
            Put(out, engineName_);
        } else if (code_ != 0) {
            writeName();
        }
        Put(out, ",[");
        Write(out, argument, translator, dialect);
        Put(out, "],");
        Put(out, order_);
        Put(out, ")");
        return;
    }
    // From here on the text is built from left to right, and the name must be out before the
    // suffix, index and brackets that attach to it.
    writeName();
    if (maple && IsDistribution(code_) && !WithoutParameters(code_)) {
        // The engine's name opens the brackets of the parameters.
        Write(out, operand2_.get(), translator, dialect);
        // With parameters 0,1 the engine's name is followed by "0,1]]", and the argument comes
        // after that in round brackets.
        Put(out, "]]");
    }
    // The suffix is joined to the placeholder name, so it must be written before any index or
    // bracket. It applies to numeric ODE solving in both engines, and to the two ODE plot commands
    // in Maple only.
    if (!engineName_.empty() && IsPlaceholderCode(code_) && usePlaceholder_ && argument &&
        (command == compute::kSolveODENumeric || (maple && (command == compute::kPlot2DODE || command == compute::kPlot2DODEPhase))))
        Put(out, "ODE");
    // Maple takes the base as an index, as in name[2](x). MuPAD gets it as the first argument
    // further down, as in name(2,x).
    if (maple && (logBase || log10)) {
        Put(out, "[");
        if (log10) Put(out, "10");
        else Write(out, subscript_.get(), translator, dialect);
        Put(out, "]");
    }
    // A placeholder name with a one-letter index and no argument: the
    // engine's function of the index.
    if (IsPlaceholderCode(code_) && !argument && subscript_ && subscript_->ChildCount() == 1 && subscript_->ChildAt(1)->Kind() == kChar &&
        command != compute::kUndefine) {
        // The name f with the index n becomes f(n). When a name is being undefined this step is
        // skipped, and the index form f[n] is written below.
        Put(out, "(");
        Write(out, subscript_.get(), translator, dialect);
        Put(out, ")");
        return;
    }
    // An index comes right after the name (before any argument list).
    if (!Empty(subscript_.get()) && !IsBessel(code_) && !logBase && !(IsNary(code_) && argument)) {
        // Bessel orders, logarithm bases and the ranges of n-ary functions are also subscripts,
        // but they have their own places in the call. Writing them here would put them out twice.
        Put(out, "[");
        Write(out, subscript_.get(), translator, dialect);
        Put(out, "]");
    }
    // Categories of 2 and above are written without brackets around the argument. The same flag
    // decides on the closing bracket, so the two stay paired.
    const bool brackets = argument && category_ < 2;
    if (brackets) {
        Put(out, "(");
        if (IsStringArgument(code_)) Put(out, "\"");
    }
    // Terms a over the range i=1..n become name(seq(a,i=1..n)) in Maple and name(a $ i=1..n) in
    // MuPAD. The call's bracket is already open, so Maple needs two closing brackets and MuPAD
    // one.
    if (IsNary(code_) && subscript_ && argument) {
        if (maple) {
            Put(out, "seq(");
            Write(out, argument, translator, dialect);
            Put(out, ",");
            Write(out, subscript_.get(), translator, dialect);
            Put(out, "))");
        } else {
            Write(out, argument, translator, dialect);
            Put(out, " $ ");
            Write(out, subscript_.get(), translator, dialect);
            Put(out, ")");
        }
        return;
    }
    // The order comes before the argument: index 0 and argument x give name(0,x).
    if (IsBessel(code_) && !Empty(subscript_.get())) {
        Write(out, subscript_.get(), translator, dialect);
        Put(out, ",");
    }
    if (!maple && (logBase || log10)) {
        if (log10) Put(out, "10");
        else Write(out, subscript_.get(), translator, dialect);
        Put(out, ",");
    }
    // The flag is on just while the operands are written, and off again before the closing bracket
    // and the power.
    translator.SetArgumentsFlag(true);
    Write(out, argument, translator, dialect);
    if (IsTransform(code_)) {
        translator.SetTransformCode(0);
        if (!HasComma(argument)) expr_family::WriteTransformPair(out, code_, translator.PlaceholderNumber());
    }
    // An empty second operand means the 2-norm. The letter F and the infinity sign have engine
    // words of their own, and anything else is written as it stands.
    if (code_ == kNorm) {
        Put(out, ",");
        if (Empty(operand2_.get())) Put(out, "2");
        else if (FirstIsChar(operand2_.get(), u'F')) EngineName(out, dialect, 11040);
        else if (FirstIsChar(operand2_.get(), u'\u221E')) EngineName(out, dialect, 11041);
        else Write(out, operand2_.get(), translator, dialect);
    } else if (!Empty(operand2_.get()) &&
               (IsNary(code_) || IsVectorProduct(code_) || (IsDistribution(code_) && (!maple || WithoutParameters(code_))))) {
        // The condition leaves out Maple distributions with parameters, whose second operand
        // already stands in the brackets after the name.
        Put(out, ",");
        Write(out, operand2_.get(), translator, dialect);
    }
    translator.SetArgumentsFlag(false);
    // The three variables are fixed and stand inside the call, so an argument f gives
    // name(f,[x,y,z]).
    if (IsVectorCalculus(code_)) Put(out, ",[x,y,z]");
    if (brackets) {
        if (IsStringArgument(code_)) Put(out, "\"");
        Put(out, ")");
    }
    // The wrapper closes before the power is written, so the power applies to the wrapped
    // logarithm as a whole.
    if (logWrapper) Put(out, ")");
    if (power_) {
        Put(out, "^(");
        Write(out, power_.get(), translator, dialect);
        Put(out, ")");
    }
}

// The bracket syntax: calls with square brackets, rules with "/.", the
// argument of a definition's head a pattern ("_").
void EngineFunctionNode::WriteBracketInput(ByteBuffer& out, MathTranslator& translator) const
{
    const int d = kDialectBracket;
    const int command = translator.Command();
    const EngineExprList* argument = argument_.get();
    auto name = [&](int code) { engine_words::WriteEngineWord(out, engine_words::kBracket, code); };

    if (IsConstant(code_)) {
        name(code_);
        return;
    }
    if (expr_family::IsUnsupportedFunction(code_)) {
        Put(out, "unknown");
        ShowAlert(AlertWarning, alertid::kUnknownToMaple);
        translator.SetFailed(true);
        return;
    }
    if (code_ == kFactorial) {
        Write(out, argument, translator, d);
        Put(out, "!");
        return;
    }
    if (code_ == kMod) {
        // The translator's modulus, when one is set, is the second operand.
        const bool call = command != compute::kExpand && command != compute::kFactor;
        // The call is left out when expanding or factoring, and only the pair "a,m" is written.
        if (call) Put(out, "PolynomialMod[");
        Write(out, argument, translator, d);
        Put(out, ",");
        if (const EngineExprNode* modulus = translator.Modulus()) modulus->WriteEngineInput(out, translator, d);
        else Write(out, operand2_.get(), translator, d);
        if (call) Put(out, "]");
        // The modulus serves one node only. Once it is cleared, a later node of this kind uses its
        // own second operand.
        translator.SetModulus(nullptr);
        return;
    }
    if (code_ == kSubstitution && operand2_) {
        // Each limit is a rule: its '=' is written as "->".
        auto apply = [&](const EngineExprList* limit) {
            Write(out, argument, translator, d);
            Put(out, " /. {");
            // The former setting is put back afterwards, so an equation outside the limit keeps
            // its own form even when substitutions are nested.
            const bool rule = translator.Rule();
            translator.SetRule(true);
            Write(out, limit, translator, d);
            translator.SetRule(rule);
            Put(out, "}");
        };
        // With both limits the two results are bracketed and subtracted: x^2 from x=1 to x=3
        // becomes (x^2 /. {x->3})-(x^2 /. {x->1}).
        if (power_) {
            Put(out, "(");
            apply(power_.get());
            Put(out, ")-(");
        }
        apply(operand2_.get());
        if (power_) Put(out, ")");
        return;
    }
    if (!order_.empty()) {
        // The order comes first, then the function, then the argument: the second derivative of f
        // at x is Derivative[2][f][x].
        Put(out, "Derivative[");
        Put(out, order_);
        Put(out, "][");
        // A function of one letter is named by its character.
        if (engineName_.empty() && code_ > ' ' && code_ < 127) out.AppendByte(static_cast<std::uint8_t>(code_));
        else Put(out, engineName_);
        Put(out, "][");
        Write(out, argument, translator, d);
        Put(out, "]");
        return;
    }
    if (code_ == kNorm) {
        // Unlike the Maple and MuPAD form, an empty second operand adds nothing here, and wyrnorm
        // gets one argument.
        Put(out, "wyrnorm[");
        Write(out, argument, translator, d);
        if (!Empty(operand2_.get())) {
            Put(out, ",");
            Write(out, operand2_.get(), translator, d);
        }
        Put(out, "]");
        return;
    }
    auto writeName = [&]() {
        if (!engineName_.empty()) Put(out, engineName_);
        else if (code_ == 0) Put(out, "NoName");
        else name(code_);
    };
    // A vector argument is applied entry by entry. Norms have already returned, and vector
    // products and vector calculus take the vector whole.
    if (argument && argument->IsVector() && !IsVectorCalculus(code_) && !IsVectorProduct(code_)) {
        Put(out, "Map[");
        writeName();
        Put(out, ",");
        Write(out, argument, translator, d);
        Put(out, "]");
        return;
    }
    writeName();
    // While solving a recursion, a function whose name contains REC and whose argument is one
    // character shows which variable the recursion runs over. The translator gets a clone, so it
    // does not hold on to a node of this tree.
    if (command == compute::kSolveRecursion && engineName_.find("REC") != std::string::npos && argument && argument->ChildCount() == 1 &&
        argument->ChildAt(1)->Kind() == kChar)
        translator.SetRecurrenceVariable(argument->ChildAt(1)->Clone());
    // A distribution's word opens its bracket; its parameters come first,
    // in brackets of their own.
    const bool distribution = IsDistribution(code_);
    if (distribution && !Empty(operand2_.get())) {
        Put(out, "[");
        Write(out, operand2_.get(), translator, d);
        Put(out, "],");
    }
    translator.SetArgumentsFlag(true);
    // A distribution gets no second opening bracket, because its word has brought one. The closing
    // bracket below is shared: parameters 0,1 and argument x give the word, then "[0,1],x]".
    const bool brackets = argument && category_ < 2 && !distribution;
    if (brackets) Put(out, "[");
    EngineManager* manager = translator.Manager();
    // The base or order is the first argument. A subscript that is present but empty counts as
    // missing here, so option 6 then supplies the base 10.
    if (code_ == kLogBase && Empty(subscript_.get()) && manager && manager->GetOption(6, nullptr) != 0) {
        Put(out, "10,");
    } else if ((IsBessel(code_) || code_ == kLogBase) && !Empty(subscript_.get())) {
        Write(out, subscript_.get(), translator, d);
        Put(out, ",");
    }
    // These two functions take their arguments as one set: a,b is written as name[{a,b}].
    const bool set = code_ == 8013 || code_ == 8062;
    if (set) Put(out, "{");
    // The translator keeps a copy of the argument to which the unknown function is applied, for
    // the series command.
    if (appliedVariable_ && command == compute::kSolveODESeries && argument) translator.SetAppliedArgument(argument->Clone());
    // A missing argument only raises an alert; writing goes on. Iterating and plotting accept a
    // bare function name, so they raise none.
    if (!Empty(argument)) Write(out, argument, translator, d);
    else if (category_ < 2 && command != compute::kIterates && !compute::IsPlot(command))
        ShowAlert(AlertWarning, alertid::kMissingArgument);
    if (set) Put(out, "}");
    if (!Empty(operand2_.get()) && (IsVectorProduct(code_) || IsNary(code_))) {
        Put(out, ",");
        Write(out, operand2_.get(), translator, d);
    }
    translator.SetArgumentsFlag(false);
    if (category_ < 2) {
        if (translator.Flag().definitionState == 1) {
            // The head of a definition: its argument is a pattern.
            Put(out, "_]:");
            // The argument is already out, so f[x becomes f[x_]: here. The state is then reset,
            // which leaves later functions in the same definition as ordinary calls.
            translator.Flag().definitionState = 0;
        } else if (argument) {
            Put(out, "]");
        }
    } else if (!subscript_ && !power_) {
        // A function without brackets needs a space after it, or what follows would run into its
        // text.
        Put(out, " ");
    }
    if (power_) {
        Put(out, "^(");
        Write(out, power_.get(), translator, d);
        Put(out, ")");
    }
}

// Codes with a notation of their own come first and return. The rest are built from outside in:
// brackets or root for the power, backslash, word, order, power or index on the name, argument.
// The outer parts are then closed in reverse order.
void EngineFunctionNode::WriteTeX(ByteBuffer& out, MathTranslator& translator) const
{
    const int d = kDialectTeX;
    const EngineExprList* argument = argument_.get();
    const unsigned items = argument ? argument->ChildCount() : 0;

    // Three items are the least that make sense: the expression, a comma and the variable, which
    // is the last one.
    if (code_ == kDerivative && argument && items >= 3) {
        Put(out, "\\frac{d}{d");
        argument->ChildAt(items)->WriteEngineInput(out, translator, d);
        Put(out, "}\\left( ");
        // The loop stops before the comma in front of the variable. With three items only the
        // first is written, with five items the first three.
        for (unsigned i = 1; i + 1 < items; ++i) argument->ChildAt(i)->WriteEngineInput(out, translator, d);
        Put(out, "\\right) ");
        return;
    }
    if (code_ == 9000 || code_ == 9001) {
        Put(out, code_ == 9000 ? "\\pi " : "\\infty ");
        return;
    }
    if (code_ == 8003 && argument && !power_) {
        // The square root of the document takes its radicand in braces.
        Put(out, "\\sqrt{");
        Write(out, argument, translator, d);
        Put(out, "}");
        return;
    }
    if (code_ == 10017 || code_ == 8071) {
        Write(out, argument, translator, d);
        return;
    }
    if (code_ == kNorm) {
        engine_delim::PutSized(out, true, engine_delim::kDoubleBar);
        Put(out, " ");
        Write(out, argument, translator, d);
        engine_delim::PutSized(out, false, engine_delim::kDoubleBar);
        Put(out, " ");
        if (!Empty(operand2_.get())) {
            Put(out, "_{");
            Write(out, operand2_.get(), translator, d);
            Put(out, "}");
        }
        return;
    }
    if (code_ == kConjugate) {
        // TeX rejects two superscripts on one base, so a starred term with a power goes into
        // brackets: (z^{*})^{2}. The inner pair is needed only when the argument has several
        // items, as in (a+b)^{*}.
        if (power_) Put(out, "(");
        if (items > 1) Put(out, "(");
        Write(out, argument, translator, d);
        if (items > 1) Put(out, ")");
        Put(out, "^{*}");
        if (power_) {
            Put(out, ")^{");
            Write(out, power_.get(), translator, d);
            Put(out, "}");
        }
        return;
    }
    if (repeat_ > 0) {
        if (code_ == 68) {
            // The order is moved to the function inside, which then writes the primes itself; this
            // node adds nothing but its argument.
            if (!order_.empty() && argument && items && argument->ChildAt(1)->Kind() == kFunction)
                static_cast<EngineFunctionNode*>(argument->ChildAt(1))->AddToOrder(std::atoi(order_.c_str()));
            Write(out, argument, translator, d);
            return;
        }
        // The name is nested once per repetition, so a count of 2 gives \name(\name(x)), and the
        // second loop closes as many brackets.
        for (int i = 0; i < repeat_; ++i) {
            Put(out, "\\");
            Put(out, CommonWord(code_));
            Put(out, "(");
        }
        Write(out, argument, translator, d);
        for (int i = 0; i < repeat_; ++i) Put(out, ")");
        return;
    }
    // Only short exponents are set as powers of e: an argument size up to 9 and, if there is a
    // power, a power size up to 3. Anything larger goes on to the general form with a function
    // word.
    if (code_ == kExp && argument && argument->SizeEstimate() <= 9 && (!power_ || power_->SizeEstimate() <= 3)) {
        translator.SetArgumentsFlag(false);
        // The exponent is written aside first, because its text decides the form: "1" without a
        // power gives a plain e with no superscript.
        ByteBuffer scratch;
        // A power multiplies the exponent, so an exponent of several items needs brackets: the
        // square of e^{a+b} becomes 2 times the bracketed a+b.
        const bool bracket = power_ && items >= 2;
        if (bracket) OpenParen(scratch);
        argument->WriteEngineInput(scratch, translator, d);
        if (bracket) CloseParen(scratch);
        const std::string exponent(scratch.GetData() ? scratch.GetData() : "", scratch.GetLength());
        Put(out, "e");
        if (power_ || exponent != "1") {
            Put(out, "^{");
            if (power_) {
                // A function at the start of the power is bracketed, otherwise the exponent after
                // it would read as part of its argument.
                const bool group = power_->ChildCount() && power_->ChildAt(1)->Kind() == kFunction;
                if (group) OpenParen(out);
                Write(out, power_.get(), translator, d);
                if (group) CloseParen(out);
                // Two numbers side by side would read as one: the square of e^{3} must be
                // e^{2\times 3} and not e^{23}.
                if (items == 1 && argument->ChildAt(1)->Kind() == kNumber && power_->ChildCount() == 1 &&
                    power_->ChildAt(1)->Kind() == kNumber)
                    Put(out, "\\times ");
            }
            Put(out, exponent);
            Put(out, "}");
        }
        return;
    }
    if (IsVectorProduct(code_)) {
        translator.SetArgumentsFlag(false);
        translator.SetProductFlag(true);
        Write(out, argument, translator, d);
        Put(out, code_ == 11013 ? "\\times " : "\\cdot ");
        // A second factor of several items is bracketed, so the product sign applies to all of it:
        // a times (b+c).
        const bool group = operand2_ && operand2_->ChildCount() > 1;
        if (group) OpenParen(out);
        Write(out, operand2_.get(), translator, d);
        if (group) CloseParen(out);
        return;
    }
    if (code_ == kFactorial) {
        translator.SetArgumentsFlag(false);
        translator.SetProductFlag(true);
        if (items > 1) OpenParen(out);
        Write(out, argument, translator, d);
        if (items > 1) CloseParen(out);
        Put(out, "!");
        if (power_) {
            Put(out, "^{");
            Write(out, power_.get(), translator, d);
            Put(out, "}");
        }
        return;
    }
    if (code_ >= 11034 && code_ <= 11036) {
        translator.SetArgumentsFlag(false);
        translator.SetProductFlag(true);
        const char* sign = code_ == 11034 ? "\\cap " : code_ == 11035 ? "\\setminus " : "\\cup ";
        for (unsigned i = 1; i <= items; ++i) {
            const EngineExprNode* item = argument->ChildAt(i);
            // The operands come as one comma list, and each comma is replaced by the sign: A,B
            // with code 11034 gives A\cap B.
            if (expr_family::IsCommaNode(item)) Put(out, sign);
            else item->WriteEngineInput(out, translator, d);
        }
        return;
    }
    if (code_ == kMod) {
        Write(out, argument, translator, d);
        Put(out, std::string("\\") + kFuncWord + "{mod}");
        if (!Empty(operand2_.get())) {
            OpenParen(out);
            Write(out, operand2_.get(), translator, d);
            CloseParen(out);
        }
        return;
    }

    // An arbitrary constant: numbered by its argument, the same
    // argument the same number.
    if (code_ == 10006 && argument_) {
        Put(out, "\\");
        expr_family::WriteArbitraryConstant(out, translator.DistinctExpression(*argument_));
        return;
    }
    // Every other node.
    if (category_ == 0) translator.SetArgumentsFlag(true);
    const bool distribution = IsDistribution(code_);
    // These are the limits of Unicode's private use area. Such codes get no backslash and are not
    // looked up as engine words.
    const bool isPrivate = code_ >= 0xE000 && code_ <= 0xF8FF;
    const bool objectCode = !distribution && ((code_ >= 8000 && code_ <= 8036) || (code_ >= 0xE300 && code_ <= 0xE32A));
    const bool engineWord = !distribution && code_ > 8993 && !isPrivate;
    const bool backslash = code_ >= 8000 && !isPrivate && code_ != 8146;
    const bool unitCode = IsUnitCode(code_);
    const bool sqrtPower = IsHalf(power_.get());
    // A category 1 function carries its power on the name, as in \sin ^{2}x. A power 1/n goes
    // around the whole call instead, and 1/2 becomes a root.
    const bool scriptPower = category_ == 1 && power_ && !IsUnitFraction(power_.get());
    std::string word;
    // The engine's word is looked up only for nodes without a name of their own. With no manager,
    // or no engine chosen, Maple's table is used.
    if (engineName_.empty() && texName_.empty() && engineWord) {
        EngineManager* manager = translator.Manager();
        const int kind = manager && manager->EngineKind() ? manager->EngineKind() : engine_words::kMaple;
        if (unitCode) {
            ByteBuffer name;
            engine_words::WriteUnitName(name, code_);
            word = UnitMarkup(std::string(name.GetData() ? name.GetData() : "", name.GetLength()));
        } else if (const char* w = engine_words::LookupEngineName(1, kind, code_)) {
            word = w;
        }
    }
    // A reply's unit variable: the name of its unit, as the document shows it.
    if (word.empty() && texName_.empty() && EndsWith(engineName_, "QU") && engineName_.size() > 2)
        word = UnitMarkup(ReplyUnitName(engineName_));
    // The primes are a superscript already, so a power on top of them needs a bracketed base. The
    // bracket closes right after the order.
    if (!order_.empty() && power_) Put(out, "(");
    if (sqrtPower) Put(out, "\\sqrt{");
    else if (power_ && !scriptPower && code_ != 10006) OpenParen(out);
    // The branches below write their words without the leading backslash, so "Gamma " comes out as
    // \Gamma. The last branch takes it back for the macros that bring their own.
    if (backslash) Put(out, "\\");
    if (code_ == 8051 || code_ == 8049) {
        Put(out, code_ == 8049 ? "Gamma " : "zeta ");
    } else if (code_ == 11012 || code_ == 11033 || code_ == 11010 || code_ == 11011) {
        Put(out, "\\nabla ");
        if (code_ == 11033) Put(out, "^{2}");
        else if (code_ == 11010) Put(out, "\\times ");
        else if (code_ == 11011) Put(out, "\\cdot ");
    } else if (code_ == 8146) {
        Put(out, "O");
    } else if (IsTransform(code_)) {
        // Codes 0x2112 and 0x2131 are the script capitals L and F. The inverse transforms add a
        // superscript -1 and the last two an index.
        switch (code_) {
        case 8142: Put(out, "UNICODE{0x2112}"); break;
        case 8143: Put(out, "UNICODE{0x2112}^{-1}"); break;
        case 8144: Put(out, "UNICODE{0x2131}"); break;
        case 8145: Put(out, "UNICODE{0x2131}^{-1}"); break;
        case 8155: Put(out, "UNICODE{0x2131}_{c}"); break;
        default: Put(out, "UNICODE{0x2131}_{s}"); break;
        }
    } else if (objectCode && backslash) {
        // The document's own function word (\sin, \ln ...).
        Put(out, CommonWord(code_));
        // The space ends the control word, so a letter after it does not become part of the word.
        Put(out, " ");
    } else {
        // Code 8996 is written as a bare name, with neither a macro around it nor the closing
        // brace further down.
        if (code_ != 8996) {
            if (backslash) out.SetLength(out.GetLength() - 1);  // the macro brings its own backslash
            if (EndsWith(engineName_, "QLF") || code_ == kLimFuncName) Put(out, std::string("\\") + kLimFuncWord + "{");
            else if (EndsWith(engineName_, "QU") || unitCode || code_ == kUnitName || isUnit_)
                Put(out, "\\unit{");  // the document's unit object (63231)
            else Put(out, std::string("\\") + kFuncWord + "{");
            // A name that is only the suffix stays a name.
            for (const char* suffix : {"QLF", "QVF", "QU"})
                if (EndsWith(engineName_, suffix) && engineName_.size() > std::strlen(suffix)) {
                    // The suffix has already chosen the macro, so it must not be cut before that
                    // point. At most one is removed: "speedQVF" leaves "speed".
                    engineName_.resize(engineName_.size() - std::strlen(suffix));
                    break;
                }
        }
        // The most specific name wins: the node's TeX name, then the word found above, then the
        // document's form of its engine name, then the document's word for the code. The character
        // of the code itself is the last resort.
        if (!texName_.empty()) Put(out, texName_);
        else if (!word.empty()) Put(out, word);
        else if (!engineName_.empty() && (code_ == 0 || engineWord || IsPlaceholderCode(code_) || code_ == kUnitName || code_ < 8000))
            Put(out, translator.DocumentName(engineName_));
        else if (const char* common = engine_words::LookupEngineName(0, engine_words::kNoEngine, code_)) Put(out, common);
        else if (!(code_ == 68 && !subscript_) && code_ > 0 && code_ < 0x10000)
            EngineCharNode(static_cast<char16_t>(code_)).WriteEngineInput(out, translator, d);
        if (code_ != 8996) Put(out, "}");
    }
    // Orders 1 and 2 are shown as primes; any other order is put in brackets, so 3 gives ^{(3)}.
    if (!order_.empty()) {
        Put(out, "^{");
        if (order_ == "1") Put(out, "\\prime ");
        else if (order_ == "2") Put(out, "\\prime \\prime ");
        else Put(out, "(" + order_ + ")");
        Put(out, "}");
        if (power_) Put(out, ")");
    }
    if (scriptPower && !sqrtPower) {
        Put(out, "^{");
        Write(out, power_.get(), translator, d);
        Put(out, "}");
    }
    if (!Empty(subscript_.get())) {
        Put(out, "_{");
        Write(out, subscript_.get(), translator, d);
        Put(out, "}");
    }
    if (argument) {
        // A category 1 function of a single term goes without brackets, as in \sin x. A sum, or a
        // term with a function in it, is bracketed to show where the argument ends.
        const bool bare = code_ == 68 || (category_ == 1 && argument->IsSingleTerm() && argument->HasNoFunctionNode());
        if (!bare) OpenParen(out);
        Write(out, argument, translator, d);
        if (!Empty(operand2_.get())) {
            // A semicolon sets a distribution's parameters apart from its variable: x with
            // parameters 0,1 is shown as (x;0,1).
            Put(out, distribution ? ";" : ",");
            Write(out, operand2_.get(), translator, d);
        }
        if (!bare) CloseParen(out);
    }
    // This closes what was opened before the name: the root's brace, or the bracket around the
    // whole call, whose power then follows as a superscript.
    if (sqrtPower) {
        Put(out, "}");
    } else if (power_ && !scriptPower) {
        CloseParen(out);
        Put(out, "^{");
        Write(out, power_.get(), translator, d);
        Put(out, "}");
    }
}
