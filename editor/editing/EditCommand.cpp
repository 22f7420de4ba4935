/*
 * Turns numbered command kinds into engine requests, settings writes and value queries. An
 * EditCommand checks the kind and holds a KindCommand, to which it passes the calls on. Arguments
 * come first, through SetArgument or SetArguments, which check them; Execute then sorts the kind
 * into editing, computation or settings and does not repeat most of those checks. Requests are
 * filled by slot number and routed by DispatchRequest. An argument list is kept as a pointer, so
 * it has to live until Execute is done, and the kinds for default frames work on a record loaded
 * when the command is constructed.
 */
#include "EditCommand.h"

#include "DefaultFrameRecord.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CommandKinds.h"
#include "ComputeOperations.h"
#include "CommandTarget.h"
#include "DocumentContext.h"
#include "EngineManager.h"
#include "EngineRequest.h"
#include "ListNode.h"
#include "RequestCodes.h"
#include "MarkupText.h"
#include "OptionSlots.h"
#include "PositionRunners.h"
#include "RequestRouting.h"
#include "TextConvert.h"
#include "TextRun.h"
#include "editor/requests/SettingKeys.h"

// ---- Settings and limits ------------------------------------------------------------------------

CommandSettings::~CommandSettings() = default;

namespace {

// Upper limits CheckList puts on rows and columns when a matrix is inserted or filled; they are
// shared by the commands of the whole process.
int g_maxRows = 10;
int g_maxColumns = 10;

// False means that there is no settings store or that the read failed. Callers that ignore the
// result give the variable its default beforehand.
bool ReadSetting(int section, int key, std::int32_t& out)
{
    return GetCommandSettings() && GetCommandSettings()->ReadInt(section, key, out);
}

std::int32_t SettingOr(int section, int key, std::int32_t fallback)
{
    // The fallback is chosen again after a failed read, so the result does not depend on what the
    // read left in value.
    std::int32_t value = fallback;
    return ReadSetting(section, key, value) ? value : fallback;
}

void WriteSetting(int section, int key, std::int32_t value)
{
    // Without a settings store the value is dropped silently.
    if (GetCommandSettings()) GetCommandSettings()->WriteInt(section, key, value);
}

std::int32_t AppValue(int index)
{
    // Without option slots the answer is 0, which the callers below take as text mode and as no
    // part to go to.
    OptionSlots* slots = AppOptionSlots();
    return slots ? slots->Value(index) : 0;
}

int ToInt(const TextString& text) { return TextToInt(text.c_str()); }

// The real value of a text read as far as it goes (0 when it does not
// begin as a number).
double RealValue(const TextString& text) { return std::strtod(text.c_str(), nullptr); }

bool IsWhole(const TextString& text)
{
    // A text that is no number reads as 0 and so passes as whole; callers check IsNumberText
    // first. "3.0" passes, "3.5" does not.
    const double value = RealValue(text);
    return std::trunc(value) == value;
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace


void SetMatrixLimits(int rows, int columns)
{
    // The limits act when arguments are checked. A list that SetArguments has already accepted is
    // not measured against them again.
    g_maxRows = rows;
    g_maxColumns = columns;
}

// ---- Dimensions and the default frame record ----------------------------------------------------

std::int32_t DimensionTextToTwips(const char* text, int units)
{
    // A null text counts as a length of 0, which the size check of the default frame refuses as
    // too small.
    if (!text) return 0;
    // Reading stops at the first character that is not part of the number, so a unit name in the
    // text is ignored: "2.5in" with inches as units gives 3600 twips. The units argument alone
    // decides the scale.
    const double value = std::strtod(text, nullptr) * frameunit::TwipsPerUnit(units);
    // Capped at one twip above 31680, the largest size CheckList accepts, so an oversized length
    // still fails there. The cap also comes before the rounding, which keeps huge values out of
    // the integer conversion.
    if (value >= 31681.0) return 31681;
    return static_cast<std::int32_t>(std::lround(value));
}

TextString TwipsToDimensionText(std::int32_t twips, int units)
{
    // Indexed by unit type, so the order follows frameunit::Type; the empty first entry only fills
    // place 0. Points are called pt here, while the stored record calls them bp.
    static const char* const names[] = {"", "in", "cm", "pc", "pt"};
    char buffer[64];
    // 4320 twips in inches become "3.00in". A type outside 1 to 4 divides by 1 and gets no name,
    // so the same length gives "4320.00".
    std::snprintf(buffer, sizeof buffer, "%.2f%s", static_cast<double>(twips) / frameunit::TwipsPerUnit(units),
                  units >= 1 && units <= 4 ? names[units] : "");
    return TextString(buffer);
}


// ---- Shared operations --------------------------------------------------------------------------

EditCommandImpl::~EditCommandImpl() = default;

// The result tells whether the request was taken; splitting and moving to the next field use it to
// try something else.
bool DispatchRequest(EngineRequest& request) { return RouteRequest(request, false); }

bool InsertCharacter(char16_t code, DocumentCommandTarget* context, std::uint32_t flag)
{
    EngineRequest request(context);
    // False comes only from a code that could not be made into a request. The outcome of the
    // dispatch is not reported, so true does not prove that a character was inserted.
    if (!CharRequest(request, code, flag)) return false;
    DispatchRequest(request);
    return true;
}

namespace {

// A LIST node that read the expression (handed over with the request).
std::unique_ptr<ListNode> ListFromText(const TextString& text)
{
    auto list = std::make_unique<ListNode>(27, 0);
    // An empty text gives an empty list node rather than null, so the receiver gets a node in
    // either case.
    if (text.GetLength() > 0) {
        // The scanner works on the characters of the text itself, which outlives it because both
        // end with this call.
        TextRun scanner(text.c_str(), text.GetLength(), ActiveTagProperties());
        list->ReadContent(nullptr, 1, &scanner);
    }
    return list;
}

// A detached paragraph context that took the text.
std::unique_ptr<DocumentContext> ContextFromText(const TextString& text)
{
    // Created without a parent or an owner; the caller hands it over with a request.
    auto context = std::make_unique<DocumentContext>(DocumentContext::kParagraphContextKind, nullptr, nullptr);
    ByteBuffer buffer;
    // The length is passed along, so the buffer holds the characters without a closing zero, and
    // the load below covers exactly that range.
    buffer.Append(text.c_str(), static_cast<std::uint32_t>(text.GetLength()));
    context->LoadContent(1, &buffer, 0, buffer.GetLength(), nullptr);
    return context;
}

// Asked anew at each Execute, so a change of engine takes effect on commands that already exist.
bool EngineIsMaple() { return EngineManager::Instance().EngineKind() == 1; }

// Plots (169) are not among them: the plot frame is made by either engine
// that plots, and another engine is told that it cannot.
bool NeedsMaple(int kind) { return kind == cmd::CmdEngineSetting || (kind >= 106 && kind <= 126) || kind == cmd::CmdSolveODENumeric; }

// One integer slot of a request and its value, letting Send take a request's contents as a brace
// list.
struct Fill {
    int slot;
    std::int32_t value;
};

// For requests made of integers alone. The result of the dispatch is dropped, so a command that
// has to react to a refusal, or that carries texts or pointers, builds its request itself.
void Send(std::int32_t code, DocumentCommandTarget* context, std::initializer_list<Fill> ints)
{
    EngineRequest request(code, context);
    for (const Fill& fill : ints) request.SetInteger(fill.slot, fill.value);
    DispatchRequest(request);
}

// ---- Id tables of the computation kinds ---------------------------------------------------------

// The flag family (ReqCompute with int 8 from the text).
std::int32_t FlagFamilyId(int kind)
{
    // The result serves two purposes: the operation id and the test for membership. 0 means that
    // the kind is not in the family, so an operation with id 0 could not be listed here.
    switch (kind) {
    case cmd::CmdEvaluate: return compute::kEvaluate;
    case cmd::CmdEvaluateNumeric: return compute::kEvaluateNumeric;
    case cmd::CmdSimplify: return compute::kSimplify;
    case cmd::CmdCombineExponentials: return compute::kCombineExponentials;
    case cmd::CmdCombineLogs: return compute::kCombineLogs;
    case cmd::CmdCombinePowers: return compute::kCombinePowers;
    case cmd::CmdCombineTrigFuncs: return compute::kCombineTrigFuncs;
    case cmd::CmdSolveInteger: return compute::kSolveInteger;
    case cmd::CmdColumnBasis: return compute::kColumnBasis;
    case cmd::CmdDefiniteTests: return compute::kDefiniteTests;
    case cmd::CmdFFGauss: return compute::kFFGauss;
    case cmd::CmdFrobenius: return compute::kFrobenius;
    case cmd::CmdMatrixInverse: return compute::kMatrixInverse;
    case cmd::CmdJordan: return compute::kJordan;
    case cmd::CmdOrthogonality: return compute::kOrthogonality;
    case cmd::CmdRank: return compute::kRank;
    case cmd::CmdRowBasis: return compute::kRowBasis;
    case cmd::CmdSmithNormal: return compute::kSmithNormal;
    case cmd::CmdFactor: return compute::kFactor;
    case cmd::CmdCompute20004: return compute::kExpand;
    case cmd::CmdRewrite: return compute::kRewrite;
    case cmd::CmdSolveNumeric: return compute::kSolveNumeric;
    case cmd::CmdSolveRecursion: return compute::kSolveRecursion;
    case cmd::CmdAdjugate: return compute::kAdjugate;
    case cmd::CmdConcatenate: return compute::kConcatenate;
    case cmd::CmdConditionNo: return compute::kConditionNo;
    case cmd::CmdDeterminant: return compute::kDeterminant;
    case cmd::CmdEigenvalues: return compute::kEigenvalues;
    case cmd::CmdEigenvectors: return compute::kEigenvectors;
    case cmd::CmdGauss: return compute::kGauss;
    case cmd::CmdHermitian: return compute::kHermitian;
    case cmd::CmdNorm: return compute::kNorm;
    case cmd::CmdNullspace: return compute::kNullspace;
    case cmd::CmdPermanent: return compute::kPermanent;
    case cmd::CmdQRDecomp: return compute::kQRDecomp;
    case cmd::CmdCompute20029: return compute::kCompute20029;
    case cmd::CmdRedRowEchelon: return compute::kRedRowEchelon;
    case cmd::CmdSingularVals: return compute::kSingularVals;
    case cmd::CmdCompute20036: return compute::kStack;
    case cmd::CmdSVD: return compute::kSVD;
    case cmd::CmdTrace: return compute::kTrace;
    case cmd::CmdTranspose: return compute::kTranspose;
    case cmd::CmdHessian: return compute::kHessian;
    case cmd::CmdVectorPotential: return compute::kVectorPotential;
    case cmd::CmdSimplexDual: return compute::kSimplexDual;
    case cmd::CmdSimplexFeasible: return compute::kSimplexFeasible;
    case cmd::CmdSimplexMaximize: return compute::kSimplexMaximize;
    case cmd::CmdSimplexMinimize: return compute::kSimplexMinimize;
    case cmd::CmdSimplexStandard: return compute::kSimplexStandard;
    default: return 0;
    }
}

// Kinds with an optional expression: the code with a text, and the id.
bool OptionalExpression(int kind, std::int32_t& code, std::int32_t& id)
{
    // The code written here is for the case with an expression. With an empty text
    // ExecuteComputation sends ReqCompute under the same id instead. For other kinds both outputs
    // stay untouched.
    switch (kind) {
    case cmd::CmdSolveODELaplace:
        code = req::ReqSolveODE;
        id = compute::kSolveODELaplace;
        return true;
    case cmd::CmdSolveODESeries:
        code = req::ReqSolveODE;
        id = compute::kSolveODESeries;
        return true;
    case cmd::CmdMinpoly:
        code = req::ReqAskVariable;
        id = compute::kMinpoly;
        return true;
    case cmd::CmdSolveExact:
        code = req::ReqSolveExact;
        id = compute::kSolveExact;
        return true;
    case cmd::CmdSolveODEExact:
        code = req::ReqSolveODE;
        id = compute::kSolveODEExact;
        return true;
    case cmd::CmdSolveODENumeric:
        code = req::ReqSolveODE;
        id = compute::kSolveODENumeric;
        return true;
    case cmd::CmdCharpoly:
        code = req::ReqAskVariable;
        id = compute::kCharpoly;
        return true;
    case cmd::CmdCompanionMatrix:
        code = req::ReqAskVariable;
        id = compute::kCompanionMatrix;
        return true;
    case cmd::CmdPolyDivide:
        code = req::ReqAskVariable;
        id = compute::kPolyDivide;
        return true;
    case cmd::CmdPolyRoots:
        code = req::ReqAskVariable;
        id = compute::kPolyRoots;
        return true;
    case cmd::CmdPolySort:
        code = req::ReqAskVariable;
        id = compute::kPolySort;
        return true;
    default: return false;
    }
}

// Kinds with an expression always.
bool AlwaysExpression(int kind, std::int32_t& code, std::int32_t& id)
{
    // Unlike the table above, the code is used even when the text is empty; the request then
    // carries an empty list. SetArgument uses just the returned bool, to learn that the kind takes
    // a text.
    switch (kind) {
    case cmd::CmdPolyCollect:
        code = req::ReqAskVariable;
        id = compute::kPolyCollect;
        return true;
    case cmd::CmdImplicitDiff:
        code = req::ReqImplicitDiff;
        id = compute::kImplicitDiff;
        return true;
    case cmd::CmdIntegrateParts:
        code = req::ReqCompute134;
        id = compute::kIntegrateParts;
        return true;
    case cmd::CmdChangeVariable:
        code = req::ReqChangeVariable;
        id = compute::kChangeVariable;
        return true;
    case cmd::CmdGradient:
        code = req::ReqCompute;
        id = compute::kGradient;
        return true;
    case cmd::CmdDivergence:
        code = req::ReqCompute;
        id = compute::kDivergence;
        return true;
    case cmd::CmdCurl:
        code = req::ReqCompute;
        id = compute::kCurl;
        return true;
    case cmd::CmdLaplacian:
        code = req::ReqCompute;
        id = compute::kLaplacian;
        return true;
    case cmd::CmdJacobian:
        code = req::ReqCompute;
        id = compute::kJacobian;
        return true;
    case cmd::CmdWronskian:
        code = req::ReqCompute;
        id = compute::kWronskian;
        return true;
    case cmd::CmdScalarPotential:
        code = req::ReqCompute;
        id = compute::kScalarPotential;
        return true;
    default: return false;
    }
}

// Plain computation kinds: code and integer slots.
bool PlainComputation(int kind, DocumentCommandTarget* context)
{
    // These kinds need no argument, so ExecuteComputation tries them first; true means that the
    // request has gone out and nothing more is to be done.
    switch (kind) {
    case cmd::CmdComputeWithoutEngine:
        Send(req::ReqSendMathString, context, {{4, compute::kComputeWithoutEngine}, {0, 1}, {2, 1}});
        return true;
    case cmd::CmdSendMathString:
        // Differs from the case above by its operation id and by slot 8, which is set to 0
        // explicitly.
        Send(req::ReqSendMathString, context, {{4, compute::kSendMathString}, {0, 1}, {2, 1}, {8, 0}});
        return true;
    case cmd::CmdNewDefinition: Send(req::ReqCompute, context, {{4, compute::kNewDefinition}}); return true;
    case cmd::CmdUndefine: Send(req::ReqCompute, context, {{4, compute::kUndefine}}); return true;
    case cmd::CmdSaveDefinitions: Send(req::ReqSaveDefinitions, context, {{4, compute::kSaveDefinitions}}); return true;
    // The id is the one a new definition uses as well; the request code keeps the two apart.
    case cmd::CmdRestoreDefinitions: Send(req::ReqRestoreDefinitions, context, {{4, compute::kNewDefinition}}); return true;
    case cmd::CmdCheckEquality: Send(req::ReqCompute, context, {{4, compute::kCheckEquality}}); return true;
    case cmd::CmdClearDefinitions: Send(req::ReqClearDefinitions, context, {{4, compute::kClearDefinitions}}); return true;
    case cmd::CmdMean: Send(req::ReqCompute, context, {{4, compute::kMean}}); return true;
    case cmd::CmdMedian: Send(req::ReqCompute, context, {{4, compute::kMedian}}); return true;
    case cmd::CmdMode: Send(req::ReqCompute, context, {{4, compute::kMode}}); return true;
    case cmd::CmdCorrelation: Send(req::ReqCompute, context, {{4, compute::kCorrelation}}); return true;
    case cmd::CmdCovariance: Send(req::ReqCompute, context, {{4, compute::kCovariance}}); return true;
    case cmd::CmdMeanDeviation: Send(req::ReqCompute, context, {{4, compute::kMeanDeviation}}); return true;
    case cmd::CmdStdDeviation: Send(req::ReqCompute, context, {{4, compute::kStdDeviation}}); return true;
    case cmd::CmdVariance: Send(req::ReqCompute, context, {{4, compute::kVariance}}); return true;
    default: return false;
    }
}

// ---- The kinds ----------------------------------------------------------------------------------

class KindCommand : public EditCommandImpl {
public:
    // Reads the settings a kind starts from, so a command can be executed or queried without
    // arguments. These are snapshots: a setting changed elsewhere later is not seen by this
    // object.
    explicit KindCommand(int kind) : kind_(kind)
    {
        // Without SetWordArgument the command goes to item 1.
        if (kind == cmd::CmdGoToItem) number_ = 1;
        if (kind == cmd::CmdInsertMatrix) {
            // Builds the five arguments from the stored defaults: rows and columns fall back to 2,
            // the other three to 0. SetArguments replaces the pointer, and the kind without sizes
            // never gets one here.
            for (int key = 1077; key <= 1081; ++key)
                defaults_.emplace_back(std::to_string(SettingOr(1076, key, key <= 1078 ? 2 : 0)).c_str());
            list_ = &defaults_;
        }
        if (kind == cmd::CmdEngineSetting) {
            // Each value is read where Execute writes it, so that a value
            // set is the one the next query reports.
            const int sections[7] = {980, 953, 953, 980, 980, 980, 980};
            const int keys[7] = {981, 955, 956, 982, 983, 984, 985};
            // The places follow the cases of ExecuteSettings; GetIndexedValue counts them from 1,
            // and CheckList uses place 0 as a ceiling for two other values.
            for (int i = 0; i < 7; ++i) engineValues_[i] = SettingOr(sections[i], keys[i], 0);
        }
        if (kind >= 164 && kind <= 168) {
            frame_.Load();
            // Turns the unit code into a unit type, 4152 for inches becoming 1 and 4155 for points
            // 4, as the dimension functions expect.
            if (kind == cmd::CmdSetDefaultFrameSize) cached_ = frame_.Unit() - 4151;
            if (kind == cmd::CmdSetDefaultFrameFlags) cached_ = frame_.Flags();
            if (kind == cmd::CmdSetDefaultFrameMode || kind == cmd::CmdSetDefaultFrameStyle) cached_ = frame_.Placement();
        }
    }

    void Execute(DocumentCommandTarget* context) override;
    bool SetWordArgument(std::uint32_t value) override
    {
        if (kind_ != cmd::CmdGoToItem) return false;
        number_ = static_cast<std::int32_t>(value);
        return true;
    }
    bool SetArgument(const TextString& text) override;
    bool SetArguments(const std::vector<TextString>* list) override;
    // Other kinds ignore the id; for a plot it ends up in slot 4 of the request.
    void SetCommandId(std::int32_t value) override
    {
        if (kind_ == cmd::CmdPlot) number_ = value;
    }
    TextString GetIndexedValue(DocumentCommandTarget* context, int index) override;
    TextString GetValue(DocumentCommandTarget* context) override;

private:
    // A missing list or a place past its end reads as an empty text, so optional trailing
    // arguments need no test of their own. The index has to be 0 or more.
    const TextString& Entry(int index) const
    {
        static const TextString empty;
        return list_ && index < static_cast<int>(list_->size()) ? (*list_)[static_cast<std::size_t>(index)] : empty;
    }
    bool ListSize(std::size_t size) const { return list_ && list_->size() >= size; }
    bool CheckList();
    void ExecuteEditing(DocumentCommandTarget* context);
    void ExecuteComputation(DocumentCommandTarget* context);
    void ExecuteSettings(DocumentCommandTarget* context);
    // Runs another kind in this one's place, through a new holder, so the kind gets its own
    // constructor defaults and passes the same checks in Execute. No arguments are handed on.
    void RunKind(int kind, DocumentCommandTarget* context)
    {
        EditCommand other(kind);
        other.Execute(context);
        other.Release();
    }

    int kind_;
    // The UTF-16 unit that CmdInsertChar inserts; 0 until a text has been given.
    std::uint16_t character_ = 0;
    // The item number, the listed part or the plot's id, depending on the kind.
    std::int32_t number_ = 0;
    TextString text_;
    // Not owned. It points at the caller's vector or at defaults_, so a copied or moved object
    // would still refer to the first one's entries.
    const std::vector<TextString>* list_ = nullptr;
    std::vector<TextString> defaults_;
    std::int32_t engineValues_[7] = {};
    DefaultFrameSettings frame_;
    // Depends on the kind: the unit type for the size, the flag word for the flags, the placement
    // word for mode and style. The last two are updated on Execute so that GetValue reports the
    // new state.
    std::int32_t cached_ = 0;
};

// Returns whether the kind takes a text and whether the text is in range. The text is stored
// before the range is checked, so a refused one stays in place, and a caller that gets false
// should not go on to Execute.
bool KindCommand::SetArgument(const TextString& text)
{
    switch (kind_) {
    case cmd::CmdInsertChar:
        // An empty text is accepted and leaves the character as it was; larger codes are cut to 16
        // bits.
        if (text.GetLength() > 0) character_ = static_cast<std::uint16_t>(ToInt(text));
        return true;
    case cmd::CmdGoToListedPart: number_ = ToInt(text); return true;
    // Text and result are separate here: the number is converted again on Execute, from the same
    // stored text.
    case cmd::CmdMatrixReshape: text_ = text; return InRange(ToInt(text), 1, 50);
    case cmd::CmdSetDefaultFrameUnits: text_ = text; return InRange(ToInt(text), 1, 4);
    case cmd::CmdSetDefaultFrameFlags: text_ = text; return InRange(ToInt(text), 0, 3);
    case cmd::CmdSetDefaultFrameMode:
    case cmd::CmdSetDefaultFrameStyle: text_ = text; return InRange(ToInt(text), 0, 2);
    // Kept as text on purpose of the request, which carries the number in a text slot, so it is
    // checked but not converted.
    case cmd::CmdQuantile: text_ = text; return IsNumberText(text.c_str());
    case cmd::CmdFKeyTag:
    case cmd::CmdInsertTeXChar:
    case cmd::CmdInsertDisplay:
    case cmd::CmdInsertFraction:
    case cmd::CmdInsertRadical:
    case cmd::CmdInsertSum:
    case cmd::CmdInsertProduct:
    case cmd::CmdInsertIntegral:
    case cmd::CmdSetEngineOption1:
    case cmd::CmdSetEngineOption0:
    case cmd::CmdEngineOptionNoop:
    case cmd::CmdSetEngineOption4:
    case cmd::CmdSetEngineOption6:
    case cmd::CmdSetEngineOption5: text_ = text; return true;
    default: break;
    }
    // Filled by the tables but not used; only the membership of the kind counts here.
    std::int32_t code = 0, id = 0;
    if (FlagFamilyId(kind_) || OptionalExpression(kind_, code, id) || AlwaysExpression(kind_, code, id) || kind_ == cmd::CmdVectorBasis) {
        text_ = text;
        return true;
    }
    return false;
}

// Stores the pointer first, because CheckList reads the arguments through list_. A refused list
// remains set, and a null list clears an earlier one and gives false.
bool KindCommand::SetArguments(const std::vector<TextString>* list)
{
    switch (kind_) {
    case cmd::CmdInsertMatrix:
    case cmd::CmdInsertMatrixUnsized:
    case cmd::CmdEngineSetting:
    case cmd::CmdApproxArea:
    case cmd::CmdApproxInt:
    case cmd::CmdFillMatrix:
    case cmd::CmdSetDefaultFrameSize:
    case cmd::CmdRandomNumber:
    case cmd::CmdMoment:
    case cmd::CmdFitcurve:
    case cmd::CmdPowerSeries:
    case cmd::CmdIterates:
    case cmd::CmdExtrema: list_ = list; return CheckList();
    default: return false;
    }
}

bool KindCommand::CheckList()
{
    if (!list_) return false;
    // Converts an entry on demand; a missing entry is converted as an empty text, which is why the
    // size is tested first in the cases below.
    auto i = [this](int index) { return ToInt(Entry(index)); };
    switch (kind_) {
    case cmd::CmdInsertMatrix:
    case cmd::CmdInsertMatrixUnsized:
        // Rows and columns, then two choices of 0 to 3 that are sent one higher, and a last one of
        // 0 to 5.
        return ListSize(5) && InRange(i(0), 1, g_maxRows) && InRange(i(1), 1, g_maxColumns) && InRange(i(2), 0, 3) && InRange(i(3), 0, 3) &&
               InRange(i(4), 0, 5);
    case cmd::CmdEngineSetting: {
        if (!ListSize(2)) return false;
        const int value = i(1);
        switch (i(0)) {
        case cmd::enginesetting::kComputeDigits: return InRange(value, 1, 1000);
        case cmd::enginesetting::kDisplayDigits:
        // Neither value may exceed the first stored one, as it was when the command was
        // constructed: with 20 there, 15 passes and 25 does not.
        case cmd::enginesetting::kPlainNumberLimit: return InRange(value, 1, 1000) && value <= engineValues_[0];
        case cmd::enginesetting::kMessageLevel: return InRange(value, 1, 100);
        case cmd::enginesetting::kErrorReport: return InRange(value, 0, 3);
        default: return false;
        }
    }
    case cmd::CmdApproxArea:
        // Method 1 takes odd counts only: (1, 11) passes and (1, 10) does not, while (0, 10) does.
        // The last two entries are the bounds; they may be equal but not reversed.
        return ListSize(4) && InRange(i(0), 0, 2) && InRange(i(1), 1, 1000) && (i(0) != 1 || (i(1) & 1)) &&
               IsNumberText(Entry(2).c_str()) && IsNumberText(Entry(3).c_str()) && RealValue(Entry(3)) >= RealValue(Entry(2));
    // The same rule for method and count as above, without bounds.
    case cmd::CmdApproxInt: return ListSize(2) && InRange(i(0), 0, 2) && InRange(i(1), 1, 1000) && (i(0) != 1 || (i(1) & 1));
    // The fourth entry has to be present but may be empty; its text is used for fill types 3 and
    // up.
    case cmd::CmdFillMatrix: return ListSize(4) && InRange(i(0), 1, g_maxRows) && InRange(i(1), 1, g_maxColumns) && InRange(i(2), 0, 5);
    case cmd::CmdSetDefaultFrameSize: {
        // One of width and height may be left empty to keep its value, but not both.
        if (!ListSize(2) || (Entry(0).GetLength() == 0 && Entry(1).GetLength() == 0)) return false;
        for (int k = 0; k < 2; ++k) {
            if (Entry(k).GetLength() == 0) continue;
            if (!IsNumberText(Entry(k).c_str())) return false;
            // cached_ holds the unit type here. With inches "22" gives 31680 and passes, while
            // "22.5" is capped to 31681 and fails; the smallest size, 20 twips, is one point.
            const std::int32_t twips = DimensionTextToTwips(Entry(k).c_str(), cached_);
            if (twips < 20 || twips > 31680) return false;
        }
        return true;
    }
    case cmd::CmdRandomNumber: {
        if (!ListSize(4) || !InRange(i(0), 1, 1000) || !InRange(i(1), 0, 11) || !IsNumberText(Entry(2).c_str())) return false;
        const int kind = i(1);
        using namespace cmd::distribution;
        // These four take a single parameter, and the fourth entry has to be empty for them; the
        // other distributions need a number there.
        const bool secondEmpty = kind == kChiSquare || kind == kExponential || kind == kPoisson || kind == kStudentT;
        if (secondEmpty ? Entry(3).GetLength() != 0 : !IsNumberText(Entry(3).c_str())) return false;
        // An empty second parameter reads as 0; the cases of the single-parameter distributions do
        // not look at it.
        const double p1 = RealValue(Entry(2)), p2 = RealValue(Entry(3));
        switch (kind) {
        case kBeta:
        case kGamma:
        case kWeibull: return p1 > 0 && p2 > 0;
        // The first parameter is a whole count of trials, the second a probability, with 0 and 1
        // both allowed.
        case kBinomial: return IsWhole(Entry(2)) && p1 >= 0 && p2 >= 0 && p2 <= 1;
        case kCauchy:
        case kNormal: return p2 > 0;
        case kChiSquare: return p1 > 0;
        case kExponential: return true;
        case kFRatio: return IsWhole(Entry(2)) && IsWhole(Entry(3)) && p1 > 0 && p2 > 0;
        case kPoisson:
        case kStudentT: return IsWhole(Entry(2)) && p1 > 0;
        case kUniform: return p2 > p1;
        default: return false;
        }
    }
    // The second entry is a number or the single letter M, which travels on as text.
    case cmd::CmdMoment: return ListSize(2) && InRange(i(0), 1, 1000) && (IsNumberText(Entry(1).c_str()) || Entry(1) == "M");
    // The middle entry is compared as text, so "01" is refused although its value would be 1.
    case cmd::CmdFitcurve: return ListSize(3) && InRange(i(0), 1, 1000) && (Entry(1) == "0" || Entry(1) == "1") && InRange(i(2), 0, 2);
    case cmd::CmdPowerSeries: return ListSize(2) && InRange(i(0), 1, 999);
    case cmd::CmdIterates: return ListSize(3) && InRange(i(0), 1, 1000) && IsNumberText(Entry(1).c_str());
    // Nothing is checked, not even the size; entries that are not there read as empty texts on
    // Execute.
    case cmd::CmdExtrema: return true;
    default: return false;
    }
}

void KindCommand::Execute(DocumentCommandTarget* context)
{
    // Under another engine these kinds end here without a message or a request.
    if (NeedsMaple(kind_) && !EngineIsMaple()) return;
    // The number ranges decide the handler, so a new kind has to fall into the right range or be
    // named here. CmdRestoreDefinitions lies among the settings kinds by number but sends a
    // computation request. Whatever matches neither test goes to the computations.
    if ((kind_ >= 1 && kind_ <= 87) || kind_ >= 203) ExecuteEditing(context);
    else if (kind_ == cmd::CmdEngineSetting || (kind_ >= 96 && kind_ <= 102 && kind_ != cmd::CmdRestoreDefinitions) ||
             (kind_ >= 164 && kind_ <= 168))
        ExecuteSettings(context);
    else ExecuteComputation(context);
}

void KindCommand::ExecuteEditing(DocumentCommandTarget* context)
{
    const int k = kind_;
    // The space number of the kind for slot 1; the remaining caller, the new line, gets 39 by the
    // default.
    auto spaceKind = [](int kind) {
        switch (kind) {
        case cmd::CmdInsertSpace: return 0;
        case cmd::CmdInsertThinSpace: return 5;
        case cmd::CmdInsertThickSpace: return 6;
        case cmd::CmdInsertQuadSpace: return 3;
        case cmd::CmdInsertSpaceType1: return 1;
        case cmd::CmdInsertSpaceType2: return 2;
        default: return 39;
        }
    };
    switch (k) {
    case cmd::CmdInsertChar: InsertCharacter(static_cast<char16_t>(character_), context, 0); return;
    case cmd::CmdRefreshView: Send(req::ReqRefresh, context, {{0, 1}}); return;
    case cmd::CmdRelayoutView: Send(req::ReqRefresh, context, {}); return;
    case cmd::CmdSendRequest51: Send(req::ReqReserved51, context, {}); return;
    case cmd::CmdSendRequest60: Send(req::ReqReserved60, context, {}); return;
    case cmd::CmdInsertSpace:
    case cmd::CmdInsertThinSpace:
    case cmd::CmdInsertThickSpace:
    case cmd::CmdInsertQuadSpace:
    case cmd::CmdInsertSpaceType1:
    case cmd::CmdInsertSpaceType2:
    case cmd::CmdInsertNewLine: {
        EngineRequest request(req::ReqInsertNode, context);
        // The pair (10, 1) names the node for spaces and new lines alike; slot 1 tells them apart.
        request.SetPair(0, IdPair(10, 1));
        request.SetInteger(1, spaceKind(k));
        DispatchRequest(request);
        return;
    }
    // Prepares a plain space, then looks at the object at hand. If that is already a space, the
    // second one is replaced by a mode switch or a preset; otherwise the space is inserted, in
    // math with the stored kind.
    case cmd::CmdInsertSmartSpace: {
        EngineRequest request(req::ReqInsertNode, context);
        request.SetPair(0, IdPair(10, 1));
        request.SetInteger(1, 0);
        const std::int32_t s = SettingOr(setting::kPrinting, setting::kPrintingMathSpaceKind, 0);
        const bool toggle = SettingOr(setting::kPrinting, setting::kPrintingSecondSpaceSwitches, 0) == 1;
        const bool math = AppValue(0) != 0;
        EngineRequest query(req::ReqQueryObjectKind, context);
        query.SetInteger(0, 1);
        RouteRequest(query, false);
        std::int32_t objectKind = 0, subKind = 0;
        query.GetInteger(0, objectKind);
        query.GetInteger(1, subKind);
        // Numbers up to 6 cover the spaces CmdInsertSpace and its relatives insert, 0 to 6, but
        // not a new line with 39, so a space typed after a line break is inserted normally.
        if (objectKind == 10 && subKind <= 6) {
            // The request is reused under another code, so the slots filled for the insertion have
            // to go first.
            request.ClearAll();
            if (toggle) {
                request.SetCode(req::ReqSetMathMode);
                // 1 is text mode and 2 math mode, so this switches to the other one.
                request.SetInteger(0, math ? 1 : 2);
            } else {
                request.SetCode(req::ReqSpacePreset);
                request.SetInteger(0, 3);
            }
        } else if (math && s > 0) {
            // With nothing stored, or 0, slot 2 stays unset and math gets the same space as text.
            request.SetInteger(2, s);
        }
        DispatchRequest(request);
        return;
    }
    case cmd::CmdProperties: Send(req::ReqProperties, context, {}); return;
    case cmd::CmdSplit: {
        EngineRequest split(req::ReqSplit, context);
        // The first attempt usually ends it; a refusal leads to one of two ways on, depending on
        // whether the document is busy.
        if (DispatchRequest(split)) return;
        if (context && context->IsDocumentBusy()) {
            Send(req::ReqNodeAction121, context, {});
            return;
        }
        Send(req::ReqSpacePreset, context, {{0, 5}});
        // The split is tried a second time after the preset has been applied, and this time the
        // result is not looked at. Without a context the document counts as not busy, so that case
        // comes here too.
        split.SetCode(req::ReqSplit);
        DispatchRequest(split);
        return;
    }
    case cmd::CmdCopy: Send(req::ReqCopy, context, {}); return;
    case cmd::CmdPaste: {
        // 1 stands for a picture and 0 for nothing to paste; the remaining types are left to the
        // paste request.
        const int best = GetEditClipboard().BestType();
        if (best == 1) {
            // A picture from another program: a new frame showing it.
            const TextString picture = GetEditClipboard().PastePicture();
            // Without picture text no frame is inserted, so no empty one is left behind.
            if (picture.IsEmpty()) return;
            EngineRequest frame(req::ReqInsertNode, context);
            frame.SetPair(0, IdPair(17, 1));
            frame.SetTextString(8, picture);
            DispatchRequest(frame);
        } else if (best != 0) {
            // Slot 1 carries the lowest bit of the document kind, and 0 without a context.
            Send(req::ReqPaste, context, {{1, context ? (context->DocumentKind() & 1) : 0}});
        }
        return;
    }
    case cmd::CmdCut: Send(req::ReqCut, context, {}); return;
    case cmd::CmdEditUndo: Send(req::ReqUndo, context, {}); return;
    case cmd::CmdDeleteRight: Send(req::ReqDeleteRight, context, {}); return;
    case cmd::CmdDeleteLeft: Send(req::ReqDeleteLeft, context, {}); return;
    case cmd::CmdDeleteNextStop: Send(req::ReqDeleteNextStop, context, {}); return;
    case cmd::CmdDeletePreviousStop: Send(req::ReqDeletePreviousStop, context, {}); return;
    case cmd::CmdMoveLeft: Send(req::ReqMoveLeft, context, {}); return;
    case cmd::CmdMoveRight: Send(req::ReqMoveRight, context, {}); return;
    case cmd::CmdMoveUp: Send(req::ReqMoveUp, context, {}); return;
    case cmd::CmdMoveDown: Send(req::ReqMoveDown, context, {}); return;
    case cmd::CmdMoveObjectLeft: Send(req::ReqMoveObjectLeft, context, {}); return;
    case cmd::CmdMoveObjectRight: Send(req::ReqMoveObjectRight, context, {}); return;
    case cmd::CmdPreviousParagraph:
    case cmd::CmdNextParagraph:
    case cmd::CmdGoToItem: {
        EngineRequest request(req::ReqGoToPart, context);
        // Slot 0 chooses between a numbered item (0) and a step by paragraph (1). Slot 1 is the
        // item's number or a step of 1, and slot 2, set for steps alone, is 1 for forward.
        request.SetInteger(0, k == cmd::CmdGoToItem ? 0 : 1);
        request.SetWord(1, k == cmd::CmdGoToItem ? static_cast<std::uint32_t>(number_) : 1u);
        if (k != cmd::CmdGoToItem) request.SetInteger(2, k == cmd::CmdNextParagraph ? 1 : 0);
        DispatchRequest(request);
        return;
    }
    case cmd::CmdPreviousField: Send(req::ReqPreviousField, context, {}); return;
    case cmd::CmdNextField: {
        EngineRequest request(req::ReqNextField, context);
        // When there is no next field, a preset is applied instead, unless the document is busy.
        // The same request object is used again with a new code.
        if (!DispatchRequest(request) && !(context && context->IsDocumentBusy())) {
            request.SetCode(req::ReqSpacePreset);
            request.SetInteger(0, 4);
            DispatchRequest(request);
        }
        return;
    }
    case cmd::CmdStartOfLine: Send(req::ReqStartOfLine, context, {}); return;
    case cmd::CmdEndOfLine: Send(req::ReqEndOfLine, context, {}); return;
    // Slot 0 is the direction, 1 for down; slot 1 is 1 when the selection is extended.
    case cmd::CmdPageUp: Send(req::ReqPage, context, {{0, 0}, {1, 0}}); return;
    case cmd::CmdPageDown: Send(req::ReqPage, context, {{0, 1}, {1, 0}}); return;
    case cmd::CmdExtendPageUp: Send(req::ReqPage, context, {{0, 0}, {1, 1}}); return;
    case cmd::CmdExtendPageDown: Send(req::ReqPage, context, {{0, 1}, {1, 1}}); return;
    case cmd::CmdStartOfDocument: Send(req::ReqDocumentEdge, context, {{0, 1}}); return;
    case cmd::CmdEndOfDocument: Send(req::ReqDocumentEdge, context, {{0, 2}}); return;
    // 65536 + 1: the number of the plain move with bit 16 added for extending. The end of the
    // document follows the same pattern with 65536 + 2.
    case cmd::CmdExtendStartOfDocument: Send(req::ReqDocumentEdge, context, {{0, 65537}}); return;
    case cmd::CmdExtendEndOfDocument: Send(req::ReqDocumentEdge, context, {{0, 65538}}); return;
    case cmd::CmdExtendLeft:
    case cmd::CmdExtendRight:
    case cmd::CmdExtendUp:
    case cmd::CmdExtendDown:
    case cmd::CmdExtendObjectLeft:
    case cmd::CmdExtendObjectRight:
    case cmd::CmdExtendStartOfLine:
    case cmd::CmdExtendEndOfLine: {
        // Indexed by kind, starting at 43, so these eight kinds have to stay consecutive and in
        // this order.
        static const int movements[] = {req::caret::kLeft,       req::caret::kRight,       req::caret::kUp,        req::caret::kDown,
                                        req::caret::kObjectLeft, req::caret::kObjectRight, req::caret::kLineStart, req::caret::kLineEnd};
        Send(req::ReqExtend, context, {{0, movements[k - 43]}});
        return;
    }
    case cmd::CmdNegate:
    case cmd::CmdAddAccentAcuteLeft:
    case cmd::CmdAddAccentUmlauteLeft:
    case cmd::CmdAddAccentCircumflexLeft:
    case cmd::CmdAddAccentGraveLeft:
    case cmd::CmdAddAccentTildeLeft:
    case cmd::CmdAddAccentBarLeft:
    case cmd::CmdAddAccentVectorLeft:
    case cmd::CmdAddAccentDotLeft: {
        // Combining characters in the order of the kinds from 55 on, beginning with the stroke for
        // negation: kind 57 takes 0x308, the two dots.
        static const char16_t marks[] = {0x338, 0x301, 0x308, 0x302, 0x300, 0x303, 0x304, 0x20D7, 0x307};
        EngineRequest request(req::ReqModifyObject, context);
        request.SetPair(0, IdPair(0, 0));
        // The first unit is 0, so the text cannot be treated as ending at a zero; its length of 2
        // is passed along for that reason.
        const char16_t text[2] = {0, marks[k - 55]};
        request.SetWideString(1, text, 2);
        request.SetInteger(2, 2);
        DispatchRequest(request);
        return;
    }
    case cmd::CmdFKeyTag:
        // Without a text there is no tag number, and nothing is sent.
        if (text_.GetLength() > 0) Send(req::ReqApplyKeyTag, context, {{0, ToInt(text_)}});
        return;
    case cmd::CmdToggleMathMode: Send(req::ReqSetMathMode, context, {{0, AppValue(0) != 0 ? 1 : 2}}); return;
    case cmd::CmdSetMathMode: Send(req::ReqSetMathMode, context, {{0, 2}}); return;
    case cmd::CmdSetTextMode: Send(req::ReqSetMathMode, context, {{0, 1}}); return;
    case cmd::CmdMathKey: {
        // A key whose meaning is a setting: 2 sets math mode, 1 toggles, and another value turns
        // the key off. It toggles when nothing is stored.
        std::int32_t value = 1;
        ReadSetting(setting::kPrinting, setting::kPrintingMathKey, value);
        if (value == 2) RunKind(cmd::CmdSetMathMode, context);
        else if (value == 1) RunKind(cmd::CmdToggleMathMode, context);
        return;
    }
    case cmd::CmdTextKey: {
        // As for the math key, but text mode is chosen by 3, and 2 does nothing.
        std::int32_t value = 1;
        ReadSetting(setting::kPrinting, setting::kPrintingTextKey, value);
        if (value == 3) RunKind(cmd::CmdSetTextMode, context);
        else if (value == 1) RunKind(cmd::CmdToggleMathMode, context);
        return;
    }
    case cmd::CmdInsertKey: {
        // Starts as 3, so the key moves to the next field until a setting says otherwise; 1
        // toggles the mode and 2 pastes.
        std::int32_t value = 3;
        ReadSetting(setting::kPrinting, setting::kPrintingInsertKey, value);
        if (value == 1) RunKind(cmd::CmdToggleMathMode, context);
        else if (value == 2) RunKind(cmd::CmdPaste, context);
        else if (value == 3) RunKind(cmd::CmdNextField, context);
        return;
    }
    case cmd::CmdInsertTeXChar: InsertTexName(text_.c_str(), context); return;
    case cmd::CmdInsertDisplay: {
        EngineRequest request(req::ReqInsertNode, context);
        request.SetPair(0, IdPair(14, 1));
        request.SetInteger(1, 6);
        DispatchRequest(request);
        return;
    }
    case cmd::CmdInsertMatrix:
    case cmd::CmdInsertMatrixUnsized: {
        EngineRequest request(req::ReqInsertNode, context);
        request.SetPair(0, IdPair(2, 1));
        // Without a list the request names only the node, and sizes are left to whoever handles
        // it. CmdInsertMatrix has its defaults in any case.
        if (list_) {
            request.SetInteger(1, ToInt(Entry(0)));
            request.SetInteger(2, ToInt(Entry(1)));
            // The arguments count from 0 and the request from 1, so 0 to 3 are sent as 1 to 4; the
            // last argument goes unchanged.
            request.SetInteger(3, ToInt(Entry(2)) + 1);
            request.SetInteger(4, ToInt(Entry(3)) + 1);
            request.SetInteger(5, ToInt(Entry(4)));
        }
        DispatchRequest(request);
        return;
    }
    case cmd::CmdInsertFraction: {
        EngineRequest request(req::ReqInsertNode, context);
        request.SetPair(0, IdPair(3, 1));
        // The look of a new fraction comes from the settings at the moment it is inserted, with 1
        // and 0 when nothing is stored.
        request.SetInteger(1, SettingOr(setting::kFractionStyle, setting::kFractionStyleLine, 1));
        request.SetInteger(2, SettingOr(setting::kFractionStyle, setting::kFractionStyleSize, 0));
        DispatchRequest(request);
        return;
    }
    case cmd::CmdInsertRadical: {
        EngineRequest request(req::ReqInsertNode, context);
        request.SetPair(0, IdPair(5, 1));
        request.SetInteger(1, SettingOr(setting::kRadical, setting::kRadicalValue, 0));
        DispatchRequest(request);
        return;
    }
    case cmd::CmdInsertSuperscript:
    case cmd::CmdInsertSubscript: {
        EngineRequest request(req::ReqInsertNode, context);
        request.SetPair(0, IdPair(k == cmd::CmdInsertSuperscript ? 1 : 0, 1));
        DispatchRequest(request);
        return;
    }
    case cmd::CmdInsertExpandingParens:
    case cmd::CmdInsertExpandingBrackets:
    case cmd::CmdInsertExpandingBraces:
    case cmd::CmdInsertExpandingVerts:
    case cmd::CmdInsertExpandingDoubleVerts:
    case cmd::CmdInsertExpandingAngles: {
        // Left and right signs share one index, the kind less 79, so both tables have to keep the
        // order of the kinds. Single and double bars have the same code on both sides: kind 82
        // sends 0xE086 twice.
        static const std::int32_t left[] = {0xE080, 0xE081, 0xE082, 0xE086, 0xE087, 0xE083};
        static const std::int32_t right[] = {0xE096, 0xE095, 0xE094, 0xE086, 0xE087, 0xE093};
        EngineRequest request(req::ReqInsertNode, context);
        request.SetPair(0, IdPair(4, 1));
        request.SetInteger(1, left[k - 79]);
        request.SetInteger(2, right[k - 79]);
        DispatchRequest(request);
        return;
    }
    case cmd::CmdInsertSum:
    case cmd::CmdInsertProduct:
    case cmd::CmdInsertIntegral: {
        // The Unicode signs for sum, product and integral, for kinds 85, 86 and 87.
        static const std::int32_t symbols[] = {0x2211, 0x220F, 0x222B};
        EngineRequest request(req::ReqInsertNode, context);
        request.SetPair(0, IdPair(6, 1));
        request.SetInteger(1, symbols[k - 85]);
        // Slots 2 and 3 belong to the integral; the other two signs leave them unset.
        if (k == cmd::CmdInsertIntegral) {
            request.SetInteger(2, 0);
            request.SetInteger(3, 0);
        }
        DispatchRequest(request);
        return;
    }
    case cmd::CmdGoBack: Send(req::ReqGoTo55, context, {{0, 1}}); return;
    case cmd::CmdGoForward: Send(req::ReqGoTo55, context, {{0, 0}}); return;
    case cmd::CmdGoToListedPart:
    case cmd::CmdGoToPart1:
    case cmd::CmdGoToPart2: {
        // One bit for each of the three targets in application value 6; while the bit is clear,
        // the command does nothing.
        const int mask = k == cmd::CmdGoToListedPart ? 4 : k == cmd::CmdGoToPart1 ? 2 : 1;
        if ((AppValue(6) & mask) == 0) return;
        // The listed part takes its number from SetArgument, the other two from application value
        // 5.
        Send(req::ReqGoToChosenPart, context, {{0, k - 205}, {1, k == cmd::CmdGoToListedPart ? number_ : AppValue(5)}});
        return;
    }
    default:
        if (k >= 208 && k <= 217) {
            // Not a plain offset from the kind: 211 sends 173, while 212 and 213 send 171 and 172.
            // The range test above matches the ten entries.
            static const std::int32_t codes[] = {168, 169, 170, 173, 171, 172, 174, 175, 176, 177};
            Send(codes[k - 208], context, {});
        }
        return;
    }
}

void KindCommand::ExecuteComputation(DocumentCommandTarget* context)
{
    // The tables are tried in turn, and the first that knows the kind sends the request. What is
    // left has a form of its own, handled in two steps: kinds with a text, a number or no argument
    // first, then those with a list.
    const int k = kind_;
    if (PlainComputation(k, context)) return;
    if (const std::int32_t id = FlagFamilyId(k)) {
        const int number = ToInt(text_);
        // For these three the number itself matters; for the others slot 8 is a plain switch. A
        // text "5" sends 5 for CmdRewrite but 1 for CmdSimplify.
        const bool itself = k == cmd::CmdRewrite || k == cmd::CmdConditionNo || k == cmd::CmdEigenvalues;
        Send(req::ReqCompute, context, {{4, id}, {8, itself ? number : (number != 0 ? 1 : 0)}});
        return;
    }
    std::int32_t code = 0, id = 0;
    if (OptionalExpression(k, code, id)) {
        // Without an expression the general request goes out, with the same operation id and no
        // slot 6.
        if (text_.GetLength() == 0) {
            Send(req::ReqCompute, context, {{4, id}});
            return;
        }
        EngineRequest request(code, context);
        request.SetInteger(4, id);
        // The request takes over the list, so nothing is freed here after the dispatch.
        request.SetOwnedPointer(6, ListFromText(text_));
        DispatchRequest(request);
        return;
    }
    if (AlwaysExpression(k, code, id)) {
        EngineRequest request(code, context);
        request.SetInteger(4, id);
        request.SetOwnedPointer(6, ListFromText(text_));
        DispatchRequest(request);
        return;
    }
    switch (k) {
    case cmd::CmdVectorBasis: {
        EngineRequest request(req::ReqVectorBasis, context);
        request.SetInteger(4, compute::kVectorBasis);
        // This kind wants a whole paragraph context in slot 3, where the tables above send a list
        // node in slot 6.
        request.SetOwnedPointer(3, ContextFromText(text_));
        DispatchRequest(request);
        return;
    }
    case cmd::CmdMatrixReshape: Send(req::ReqMatrixReshape, context, {{4, compute::kMatrixReshape}, {5, ToInt(text_)}}); return;
    case cmd::CmdQuantile: {
        EngineRequest request(req::ReqQuantile, context);
        // The number stays a text, so its digits reach the receiver as they were typed.
        request.SetTextString(6, text_);
        DispatchRequest(request);
        return;
    }
    case cmd::CmdPlot: Send(req::ReqPlot, context, {{4, number_}}); return;
    default: break;
    }
    // The argument-list kinds send nothing before SetArguments.
    if (!list_) return;
    auto i = [this](int index) { return ToInt(Entry(index)); };
    switch (k) {
    case cmd::CmdApproxArea: {
        EngineRequest request(req::ReqApproxArea, context);
        // The method is turned into an operation id of its own here, while CmdApproxInt sends its
        // method as a plain number in slot 0.
        request.SetInteger(4, compute::ApproxAreaOperation(i(0)));
        request.SetInteger(5, i(1));
        request.SetTextString(6, Entry(2));
        request.SetTextString(7, Entry(3));
        DispatchRequest(request);
        return;
    }
    case cmd::CmdApproxInt: Send(req::ReqApproxInt, context, {{0, i(0)}, {1, i(1)}}); return;
    case cmd::CmdFillMatrix: {
        EngineRequest fill(req::ReqFillMatrix, context);
        // Set once the size has been taken from the object at hand; the rows and columns of the
        // list are then ignored.
        bool fromMatrix = false;
        // The query is skipped without a product name for the active view, and the list's size is
        // used.
        if (ActiveViewProductName() != nullptr) {
            EngineRequest query(req::ReqQueryObjectKind, context);
            query.SetInteger(0, 1);
            RouteRequest(query, false);
            std::int32_t kind = 0;
            // Only the value of this constant counts, compared with the object kind the query
            // returned; no view is refreshed. Renumbering the command kinds would change what
            // matches here.
            if (query.GetInteger(0, kind) && kind == cmd::CmdRefreshView) {
                std::int32_t v = 0;
                // Moves the answers into the slots of the fill request: 2 to 6, 3 to 7, 4 to 1 and
                // 5 to 9. An answer that is missing leaves its slot unset.
                if (query.GetInteger(2, v)) fill.SetInteger(6, v);
                if (query.GetInteger(3, v)) fill.SetInteger(7, v);
                if (query.GetInteger(4, v)) fill.SetInteger(1, v);
                if (query.GetInteger(5, v)) fill.SetInteger(9, v);
                fromMatrix = true;
            }
        }
        fill.SetInteger(5, i(2));
        if (!fromMatrix) {
            // A new matrix starts at 1 and 1 and takes its rows and columns from the first two
            // arguments, for example 3 and 4 in slots 1 and 9.
            fill.SetInteger(6, 1);
            fill.SetInteger(7, 1);
            fill.SetInteger(1, i(0));
            fill.SetInteger(9, i(1));
        }
        // Fill types 3 to 5 use the expression of the fourth entry; for the lower ones the slot is
        // set to null, even when a text was given.
        fill.SetOwnedPointer(3, i(2) >= 3 ? ContextFromText(Entry(3)) : nullptr);
        DispatchRequest(fill);
        return;
    }
    case cmd::CmdRandomNumber: {
        EngineRequest request(req::ReqRandomNumbers, context);
        request.SetInteger(4, compute::kRandomNumber);
        request.SetInteger(3, i(0));
        request.SetInteger(5, i(1));
        if (Entry(2).GetLength() > 0) request.SetTextString(6, Entry(2));
        // Stays unset for the distributions with one parameter, whose fourth entry CheckList
        // requires to be empty.
        if (Entry(3).GetLength() > 0) request.SetTextString(7, Entry(3));
        DispatchRequest(request);
        return;
    }
    case cmd::CmdMoment: {
        EngineRequest request(req::ReqMoment, context);
        request.SetInteger(5, i(0));
        request.SetTextString(6, Entry(1));
        DispatchRequest(request);
        return;
    }
    case cmd::CmdFitcurve: {
        // The third entry selects the operation id, the first two go along as numbers.
        Send(req::ReqFitCurve, context, {{5, i(0)}, {6, i(1)}, {4, compute::FitCurveOperation(i(2))}});
        return;
    }
    case cmd::CmdPowerSeries: {
        EngineRequest request(req::ReqPowerSeries, context);
        request.SetInteger(4, compute::kPowerSeries);
        request.SetInteger(5, i(0));
        // Slot 6 gets a paragraph context here, not the list node that other kinds put there.
        request.SetOwnedPointer(6, ContextFromText(Entry(1)));
        DispatchRequest(request);
        return;
    }
    case cmd::CmdIterates: {
        EngineRequest request(req::ReqIterates, context);
        request.SetInteger(4, compute::kIterates);
        request.SetInteger(5, i(0));
        request.SetTextString(6, Entry(1));
        // Slots 5 and 6 hold the count and the starting number, and the expression goes apart from
        // them into slot 3.
        request.SetOwnedPointer(3, ContextFromText(Entry(2)));
        DispatchRequest(request);
        return;
    }
    case cmd::CmdExtrema: {
        EngineRequest request(req::ReqExtrema, context);
        request.SetInteger(4, compute::kExtrema);
        // The list was not checked, so both entries may be missing; the request is sent even then,
        // with an empty list node.
        request.SetInteger(7, i(0));
        request.SetOwnedPointer(6, ListFromText(Entry(1)));
        DispatchRequest(request);
        return;
    }
    default: return;
    }
}

void KindCommand::ExecuteSettings(DocumentCommandTarget*)
{
    EngineManager& engine = EngineManager::Instance();
    switch (kind_) {
    case cmd::CmdEngineSetting: {
        // Execute can be called without arguments or after a refused list, so the size is tested
        // again before both entries are read.
        if (!list_ || !ListSize(2)) return;
        const int index = ToInt(Entry(0));
        const int value = ToInt(Entry(1));
        switch (index) {
        // The cases store the value and pass it to the engine too, so the running engine and the
        // next start agree. The values kept in section setting::kMaple go through SetEngineOption,
        // those of setting::kEngines through SetOption.
        case cmd::enginesetting::kComputeDigits:
            WriteSetting(setting::kMaple, setting::kMapleDigits, value);
            engine.SetEngineOption(8, value);
            break;
        case cmd::enginesetting::kDisplayDigits:
            WriteSetting(setting::kEngines, setting::kEnginesSignificantDigits, value);
            engine.SetOption(2, value);
            break;
        case cmd::enginesetting::kPlainNumberLimit:
            WriteSetting(setting::kEngines, setting::kEnginesPlainNumberLimit, value);
            engine.SetOption(3, value);
            break;
        case cmd::enginesetting::kMessageLevel:
            WriteSetting(setting::kMaple, setting::kMapleMessageLevel, value);
            engine.SetEngineOption(9, value);
            break;
        case cmd::enginesetting::kErrorReport:
            WriteSetting(setting::kMaple, setting::kMapleErrorReport, value);
            engine.SetEngineOption(13, value);
            break;
        case cmd::enginesetting::kWarnings:
            WriteSetting(setting::kMaple, setting::kMapleWarnings, value);
            engine.SetEngineOption(14, value);
            break;
        case cmd::enginesetting::kLogFlags:
            WriteSetting(setting::kMaple, setting::kMapleLogFlags, value);
            engine.SetEngineOption(15, value);
            break;
        default: break;
        }
        return;
    }
    case cmd::CmdSetEngineOption1:
    case cmd::CmdSetEngineOption0:
    case cmd::CmdSetEngineOption4:
    case cmd::CmdSetEngineOption6:
    case cmd::CmdSetEngineOption5: {
        // Any number other than 0 turns the option on.
        const int n = ToInt(text_);
        int option = 0, key = 0;
        std::int32_t v = 0;
        switch (kind_) {
        case cmd::CmdSetEngineOption1:
            option = 1;
            key = 959;
            // On is 2 for options 0 and 1, but 1 for options 4, 5 and 6.
            v = n ? 2 : 0;
            break;
        case cmd::CmdSetEngineOption0:
            option = 0;
            key = 958;
            v = n ? 2 : 0;
            break;
        case cmd::CmdSetEngineOption4:
            option = 4;
            key = 957;
            v = n ? 1 : 0;
            break;
        case cmd::CmdSetEngineOption6:
            option = 6;
            key = 962;
            v = n ? 1 : 0;
            break;
        default:
            option = 5;
            key = 961;
            v = n ? 1 : 0;
            break;
        }
        std::int32_t stored = 0;
        // An unchanged value disturbs neither the engine nor the store. When nothing is stored the
        // value is written even if it is 0, so switching off for the first time leaves a record
        // too.
        if (!ReadSetting(953, key, stored) || stored != v) {
            engine.SetOption(option, v);
            WriteSetting(953, key, v);
        }
        return;
    }
    case cmd::CmdEngineOptionNoop: return;
    case cmd::CmdSetDefaultFrameUnits:
    case cmd::CmdSetDefaultFrameSize:
    case cmd::CmdSetDefaultFrameFlags:
    case cmd::CmdSetDefaultFrameMode:
    case cmd::CmdSetDefaultFrameStyle: {
        const int n = ToInt(text_);
        std::int32_t f = cached_;
        switch (kind_) {
        // Types 1 to 4 become the codes 4152 to 4155. The lengths are kept in twips and do not
        // change: a width of 4320 goes from 3.00in to 7.62cm.
        case cmd::CmdSetDefaultFrameUnits: frame_.SetUnit(static_cast<std::uint16_t>(n + 4151)); break;
        case cmd::CmdSetDefaultFrameSize:
            if (!list_) return;
            // An empty entry leaves its side as loaded, so one side can be changed alone.
            if (Entry(0).GetLength()) frame_.SetWidth(DimensionTextToTwips(Entry(0).c_str(), cached_));
            if (Entry(1).GetLength()) frame_.SetHeight(DimensionTextToTwips(Entry(1).c_str(), cached_));
            break;
        case cmd::CmdSetDefaultFrameFlags:
            // The argument's bits are the reverse of the stored ones: bit 1 clears flag 2 and bit
            // 2 clears flag 1. So 3 clears both flags, 0 sets both, and 1 leaves flag 1 alone set;
            // GetValue turns this around again.
            f = (n & 1) ? (f & ~2) : (f | 2);
            f = (n & 2) ? (f & ~1) : (f | 1);
            frame_.SetFlags(static_cast<std::uint16_t>(f));
            cached_ = f;
            break;
        case cmd::CmdSetDefaultFrameMode:
            // Mode 2 sets 0x100, mode 0 sets 0x200, and mode 1 clears both, so the two bits are
            // not set together by this command. The rest of the placement stays.
            if (n == 2) f = (f & ~0x200) | 0x100;
            else if (n == 1) f &= ~0x300;
            else f = (f & ~0x100) | 0x200;
            frame_.SetPlacement(static_cast<std::uint16_t>(f & 0xFFFF));
            cached_ = f;
            break;
        default:
            // Swaps the three kind bits for a single one: 0 gives 0x1, 1 gives 0x2 and 2 gives
            // 0x4. The shift binds before the final mask, which keeps larger numbers from touching
            // the position bits.
            f = (f & ~7) | (1 << (n & 31) & 7);
            frame_.SetPlacement(static_cast<std::uint16_t>(f));
            cached_ = f;
            break;
        }
        // Writes the whole record, including parts that did not change, as they were when this
        // command was constructed. The refresh after it goes out without a context, since it
        // concerns no single document.
        frame_.Save();
        Send(req::ReqRefresh, nullptr, {});
        return;
    }
    default: return;
    }
}

TextString KindCommand::GetIndexedValue(DocumentCommandTarget*, int index)
{
    // The values are those read by the constructor, so a value this same object has just set is
    // reported by the next command, not by this one.
    if (kind_ == cmd::CmdEngineSetting)
        return index >= 1 && index <= 7 ? TextString(std::to_string(engineValues_[index - 1]).c_str()) : TextString();
    // Index 0 is the width and another index the height, written in the unit type loaded with the
    // record.
    if (kind_ == cmd::CmdSetDefaultFrameSize) return TwipsToDimensionText(index ? frame_.Height() : frame_.Width(), cached_);
    return TextString();
}

TextString KindCommand::GetValue(DocumentCommandTarget* context)
{
    // Engine options are asked from the engine at the time of the call, unlike the frame values,
    // which come from this object's own record.
    EngineManager& engine = EngineManager::Instance();
    auto number = [](std::int32_t v) { return TextString(std::to_string(v).c_str()); };
    switch (kind_) {
    case cmd::CmdSetEngineOption1: return number(engine.GetOption(1, context));
    case cmd::CmdSetEngineOption0: return number(engine.GetOption(0, context));
    case cmd::CmdEngineOptionNoop: return TextString("0");
    case cmd::CmdSetEngineOption4: return number(engine.GetOption(4, context));
    case cmd::CmdSetEngineOption6: return number(engine.GetOption(6, context));
    case cmd::CmdSetEngineOption5: return number(engine.GetOption(5, context));
    case cmd::CmdSetDefaultFrameUnits: return number(frame_.Unit() - 4151);
    // The reverse of what Execute stores: with flag 1 set and flag 2 clear the answer is 1.
    case cmd::CmdSetDefaultFrameFlags: return number(((cached_ & 2) == 0 ? 1 : 0) | ((cached_ & 1) == 0 ? 2 : 0));
    // Reads 0x200 before 0x100, so a stored placement that has both is reported as 0.
    case cmd::CmdSetDefaultFrameMode: return number((cached_ & 0x200) ? 0 : (cached_ & 0x100) ? 2 : 1);
    case cmd::CmdSetDefaultFrameStyle:
        // Looks from the highest bit down, so floating wins when several kind bits are stored, in
        // the same order PlacementToLetters uses. With no kind bit the answer is -1.
        for (int bit = 2; bit >= 0; --bit)
            if (cached_ & (1 << bit)) return number(bit);
        return number(-1);
    default: return TextString();
    }
}

}  // namespace

// ---- The holder ---------------------------------------------------------------------------------

EditCommand::EditCommand(int kind) : kind_(kind)
{
    // Kinds outside 1 to 217, and the numbers without a command in between, leave an empty holder
    // of kind 0. It can still be called: it does nothing, refuses arguments and returns empty
    // texts.
    if (kind < 1 || kind > 217 || kind == 13 || kind == 14 || kind == 88 || kind == 89 || kind == 162) {
        kind_ = 0;
        return;
    }
    // If there is no memory for the object, impl_ stays null while kind_ keeps its number, so the
    // calls below test impl_ and not the kind.
    impl_.reset(new (std::nothrow) KindCommand(kind));
}

EditCommand::~EditCommand() = default;

void EditCommand::Execute(DocumentCommandTarget* context)
{
    if (impl_) impl_->Execute(context);
}

// False has two meanings for the caller: there is no command behind the holder, or the command
// refused the argument.
bool EditCommand::SetArgument(const TextString& text) { return impl_ && impl_->SetArgument(text); }
bool EditCommand::SetArguments(const std::vector<TextString>* list) { return impl_ && impl_->SetArguments(list); }
bool EditCommand::SetWordArgument(std::uint32_t value) { return impl_ && impl_->SetWordArgument(value); }

void EditCommand::SetCommandId(std::int32_t value)
{
    if (impl_) impl_->SetCommandId(value);
}

TextString EditCommand::GetIndexedValue(DocumentCommandTarget* context, int index)
{
    return impl_ ? impl_->GetIndexedValue(context, index) : TextString();
}

TextString EditCommand::GetValue(DocumentCommandTarget* context) { return impl_ ? impl_->GetValue(context) : TextString(); }
