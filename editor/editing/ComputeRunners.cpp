// Computation over the range: where the result goes, what the engine asks
// back, plots.
#include "PositionRunners.h"

#include <algorithm>
#include <cstring>

#include "AppAlerts.h"
#include "CommandTarget.h"
#include "ComputeOperations.h"
#include "DocumentContext.h"
#include "EditDisplay.h"
#include "EngineManager.h"
#include "FindReplaceRecord.h"
#include "FrameNode.h"
#include "ListNode.h"
#include "MarkupText.h"
#include "ParagraphPart.h"
#include "RequestCodes.h"
#include "RequestRouting.h"
#include "RunnerSupport.h"

using namespace runners;

// ---- Computation --------------------------------------------------------------------------------

void ClassifyPlacement(const EngineRequest& request, int& placement, bool& inPlace)
{
    const std::int32_t code = request.Code();
    std::int32_t command = 0;
    request.GetInteger(4, command);
    inPlace = false;
    switch (code) {
    case req::ReqRandomNumbers:
    case req::ReqCompute114:
    case req::ReqFillMatrix:
    case req::ReqIterates:
    case req::ReqVectorBasis:
    case req::ReqRestoreDefinitions:
    case req::ReqCompute141:
    case req::ReqSaveDefinitions:
    case req::ReqClearDefinitions:
        placement = 0;
        inPlace = true;
        return;
    case req::ReqSendMathString:
    case req::ReqPlot:
    case req::ReqCompute:
        switch (command) {
        case compute::kExpressionDialogFirst:
        case compute::kCheckEquality:
        case compute::kSolveExact:
        case compute::kSolveInteger:
        case compute::kSolveNumeric:
        case compute::kSolveODEExact:
        case compute::kSolveODELaplace:
        case compute::kSolveODENumeric:
        case compute::kSolveODESeries:
        case compute::kSolvePDE:
        case compute::kSolveRecursion:
        case compute::kNewDefinition:
        case compute::kUndefine:
        case compute::kPlot2DImplicit:
        case compute::kPlot3DImplicit:
        case compute::kPlot2DInequality: placement = 1; return;
        default: placement = 2; return;
        }
    case req::ReqImplicitDiff:
    case req::ReqCompute142:
    case req::ReqSolveExact:
    case req::ReqSolveODE:
    case req::ReqCompute147:
    case req::ReqCompute164: placement = 1; return;
    case req::ReqCompute139: placement = command == compute::kExpressionDialogFirst ? 1 : 2; return;
    default: placement = 2; return;
    }
}

namespace {

// The request that asks the author for what a computation's reply says it
// needs (the variables, the bounds of an area, how to substitute); 0 when
// the reply asks nothing or the command has no dialog for it.
std::int32_t AskingCode(const std::string& reply, std::int32_t command)
{
    if (reply == "needarea") return command == compute::kApproximateIntegral ? req::ReqAskAreaBounds : 0;
    if (reply == "needint") return command == compute::kApproximateIntegral ? req::ReqAskIntegralRule : 0;
    if (reply == "needsubstatus") return command == compute::kNewDefinition ? req::ReqAskSubstitution : 0;
    if (reply == "needconstrainedvars") return command == compute::kExtrema ? req::ReqAskExtremaVariables : 0;
    if (reply != "needvars") return 0;
    switch (command) {
    case compute::kSolveExact: return req::ReqAskSolveVariables;
    case compute::kExtrema: return req::ReqAskExtremaVariables;
    case compute::kSolveODEExact:
    case compute::kSolveODELaplace:
    case compute::kSolveODENumeric:
    case compute::kSolveODESeries: return req::ReqAskODEVariables;
    case compute::kWronskian: return req::ReqAskComputeVariables;
    default: return req::ReqAskVariables;
    }
}

// The objects the computation commands hand over with their requests (a
// LIST node that read the command's argument, a paragraph context that
// took an expression) reach the computation as their text, in the slot
// they came in.
void ObjectsAsText(EngineRequest& request)
{
    auto list = [&request](int slot) {
        void* object = nullptr;
        if (!request.GetPointer(slot, object) || !object) return;
        ByteBuffer text;
        TextWriterState state;
        static_cast<ListNode*>(object)->GetRangeText(text, state, nullptr, nullptr);
        request.SetTextString(slot, TextString(text.GetData() ? text.GetData() : "", static_cast<int>(text.GetLength())));
    };
    auto paragraph = [&request](int slot) {
        void* object = nullptr;
        if (request.GetPointer(slot, object) && object) request.SetTextString(slot, ContentText(static_cast<DocumentContext*>(object)));
    };
    switch (request.Code()) {
    case req::ReqChangeVariable:
    case req::ReqCompute134:
    case req::ReqImplicitDiff:
    case req::ReqSolveExact:
    case req::ReqExtrema:
    case req::ReqAskVariable:
    case req::ReqSolveODE:
    case req::ReqCompute147: list(6); break;
    case req::ReqPowerSeries: paragraph(6); break;
    case req::ReqIterates:
    case req::ReqVectorBasis: paragraph(3); break;
    default: break;
    }
}

// Plot 2D and Plot 3D: the selected mathematics is plotted by the engine
// into a new plot frame, placed after the selection (outside its formula)
// as one pasted step, so that undo takes the frame away again.
bool PlotOnRange(EditPosition& start, EditPosition& end, EngineRequest& request, EditDisplay& display, std::uint32_t& flags)
{
    DocumentContext* context = ContextOf(start);
    std::int32_t command = 0;
    request.GetInteger(4, command);
    if (end.Precedes(&start)) std::swap(start, end);
    ByteBuffer text;
    std::int32_t done = 0;
    context->CopyRangeText(static_cast<int>(start.Handle()), static_cast<int>(end.Handle()), done, text, 0);
    const std::string tex(text.GetData() ? text.GetData() : "", text.GetLength());
    const std::string frame = EngineManager::Instance().MakePlotFrame(command, tex, request.Context());
    if (frame.empty()) return false;
    // The paste runs at the caller's own end: the undo step is kept by the
    // position it was made at, and a copy would take it along when it goes.
    context->LeaveFormulaAfter(static_cast<int>(end.Handle()));
    EngineRequest paste(req::ReqPaste, request.Context());
    paste.SetInteger(3, 1);
    paste.SetTextString(4, TextString(frame.c_str()));
    paste.SetInteger(kPasteArgKeepFormula, 1);
    if (!RunAt(end, paste, display)) return false;
    start.Cursor()->MarkModified();
    flags |= 0x4001;
    return true;
}

}  // namespace

bool ComputeOnRange(EditPosition& start, EditPosition& end, EngineRequest& request, EditDisplay& display, std::uint32_t& flags)
{
    DocumentContext* context = ContextOf(start);
    if (!context || start.Part() != end.Part()) return false;
    EngineManager& engine = EngineManager::Instance();
    std::int32_t code = request.Code();
    std::int32_t command = 0;
    request.GetInteger(4, command);
    if (!engine.IsRunning() && !(code == req::ReqSendMathString && command == compute::kComputeWithoutEngine)) return false;
    std::int32_t replace = 0;
    request.GetInteger(8, replace);
    if (command == compute::kComputeWithoutEngine) request.ClearSlot(8);
    if (code != req::ReqSendMathString) request.SetInteger(2, 1);

    int resultMode = 0;
    switch (code) {
    case req::ReqFitCurve:
    case req::ReqMoment:
    case req::ReqQuantile:
    case req::ReqApproxArea:
    case req::ReqApproxInt:
    case req::ReqChangeVariable:
    case req::ReqCompute134:
    case req::ReqImplicitDiff:
    case req::ReqCompute139:
    case req::ReqSolveExact:
    case req::ReqExtrema:
    case req::ReqAskVariable:
    case req::ReqSolveODE:
    case req::ReqCompute147: resultMode = 3; break;
    case req::ReqRandomNumbers:
    case req::ReqCompute114: resultMode = 1; break;
    case req::ReqCompute:
        code = req::ReqSendMathString;
        request.SetCode(req::ReqSendMathString);
        request.SetInteger(0, 1);
        [[fallthrough]];
    case req::ReqSendMathString:
    case req::ReqCompute142:
    case req::ReqCompute164: {
        std::int32_t evaluate = 0;
        request.GetInteger(0, evaluate);
        if (evaluate != 1) return false;
        if (command == compute::kComputeWithoutEngine) return true;
        resultMode = command == compute::kNewDefinition || command == compute::kUndefine ? 0 : 2;
        break;
    }
    case req::ReqPlot: return PlotOnRange(start, end, request, display, flags);
    case req::ReqFillMatrix: {
        EditPosition a(start), b(end);
        resultMode = a.Equals(&b) ? 1 : 4;
        break;
    }
    case req::ReqMatrixReshape: {
        // The reshape's column count (the user's engine options stay as
        // they are).
        std::int32_t columns = 0;
        request.GetInteger(5, columns);
        engine.SetFillColumns(columns);
        resultMode = 3;
        break;
    }
    case req::ReqVectorBasis: resultMode = 0; break;
    case req::ReqRestoreDefinitions: engine.UpdateNameTable(); return true;
    case req::ReqSaveDefinitions:
    case req::ReqClearDefinitions: {
        ByteBuffer text;
        std::int32_t done = 0;
        context->CopyRangeText(static_cast<int>(start.Handle()), static_cast<int>(end.Handle()), done, text, 0);
        const TextString name(text.GetData() ? text.GetData() : "", static_cast<int>(text.GetLength()));
        const std::uint16_t document = DocumentNumberOf(request.Context());
        const bool ok = code == req::ReqSaveDefinitions ? engine.Define(name, document) : engine.Forget(name, document);
        if (ok && code == req::ReqSaveDefinitions) start.Cursor()->MarkModified();
        return ok;
    }
    default: resultMode = 3; break;
    }

    // The mathematics of the range, as the engine reads it.
    ObjectsAsText(request);
    ComputeContext compute(request);
    if (compute.Failed()) {
        // The selection could not be read as mathematics for the engine.
        FormatMessageText(5306);
        engine.ResetError();
        return false;
    }
    {
        EditPosition a(start), b(end);
        if (b.Precedes(&a)) std::swap(a, b);
        ByteBuffer text;
        std::int32_t done = 0;
        context->CopyRangeText(static_cast<int>(a.Handle()), static_cast<int>(b.Handle()), done, text, 0);
        compute.SetText(TextString(text.GetData() ? text.GetData() : "", static_cast<int>(text.GetLength())));
    }
    if (!engine.Evaluate(compute)) return false;
    const TextString& reply = compute.Reply();
    if (const std::int32_t asking = AskingCode(reply.str(), command)) {
        // The computation needs more from the author: the view asks it in
        // the dialog of the code and sends the computation again.
        EngineRequest ask(asking, request.Context());
        ask.SetInteger(4, command);
        if (asking == 159) ask.SetInteger(7, reply == "needconstrainedvars" ? 1 : 0);
        RouteRequest(ask, true);
        return true;
    }
    if (resultMode == 0) return true;

    // The result goes behind the range (or replaces it).
    if (end.Precedes(&start)) std::swap(start, end);
    const bool inPlace = replace == 1 || resultMode == 1 || resultMode == 4;
    std::uint32_t mode = 0;
    if (inPlace) mode |= ComputeContext::kRenderReplace;
    const TextString rendered = compute.Render(mode);
    // The answer is mathematics: after or inside a formula it goes to the
    // end of that formula, never into its middle; at text level it comes
    // as a formula of its own (its items alone would be saved outside any
    // "$").
    // Pasted at the caller's own position: the undo step belongs to the
    // position it was made at, and a copy would take it along when it goes.
    EditPosition& at = inPlace ? start : end;
    const bool sentence = !inPlace && compute.ResultIsSentence();
    if (sentence) context->LeaveFormulaAfter(static_cast<int>(at.Handle()));
    else if (!inPlace) context->EnterFormulaBefore(static_cast<int>(at.Handle()));
    EngineRequest paste(req::ReqPaste, request.Context());
    paste.SetInteger(3, 1);
    if (sentence) {
        // Text with its own formulas.
        paste.SetTextString(4, rendered);
        paste.SetInteger(kPasteArgKeepFormula, 1);
    } else if (context->IsCaretInMathematics(static_cast<int>(at.Handle()))) {
        paste.SetTextString(4, rendered);
    } else {
        paste.SetTextString(4, TextString("$") + rendered + TextString("$"));
        paste.SetInteger(kPasteArgKeepFormula, 1);
    }
    bool done = false;
    if (inPlace) {
        done = RunOnRange(start, end, paste, display);
    } else {
        done = RunAt(at, paste, display);
    }
    flags |= 0x4001;
    return done;
}
