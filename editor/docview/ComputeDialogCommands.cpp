// The computation commands of the view that ask something first, and the
// view's answers to a computation that asks for more (the bounds of an
// area, the variables to solve for, what a substitution should give).
#include <QPointer>

#include <algorithm>

#include "ChildFrame.h"
#include "ComputeDialogs.h"
#include "ComputeOperations.h"
#include "ComputeSettings.h"
#include "EngineManager.h"
#include "EngineRequest.h"
#include "RequestCodes.h"
#include "ViewCommands.h"
#include "FrameProperties.h"
#include "PlotDefaults.h"
#include "PlotFrameNode.h"
#include "PropertySlots.h"
#include "PlotPropertiesSheet.h"
#include "DocumentFileObject.h"
#include "DocumentProperties.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "ViewDialogs.h"
#include "ViewFiles.h"

using namespace viewfiles;

namespace {


// The largest matrix the commands make (the user setup may change it).
constexpr int kMatrixSection = 706, kMaxRowsKey = 711, kMaxColumnsKey = 712, kDefaultMatrixSize = 10;
// The size of the last matrix filled.
constexpr int kFillSection = 1257, kFillRowsKey = 1258, kFillColumnsKey = 1259;

// The approximate area's settings.
constexpr int kAreaSection = 1151, kAreaNumberKey = 1152, kAreaMethodKey = 1153, kAreaLowerKey = 1154, kAreaUpperKey = 1155;

// Qt's exec gives 1 for an accepted dialog. Any other result, a closed window included, counts as
// a cancel.
constexpr bool Accepted(int result) { return result == 1; }

}  // namespace

// Takes over a dialog made with new: it is either deleted here or passed on to RunViewFrameDialog.
// Callers must not use the pointer after this call, since they are not told which of the two
// happened.
void LumenwriteView::StartComputeDialog(QDialog* dialog)
{
    // A minimised window, or a view that has lost its document, starts
    // nothing: the dialog goes at once.
    if (detached_ || (frame_ && frame_->isMinimized())) {
        delete dialog;
        return;
    }
    RunViewFrameDialog(dialog);
}

// Tells whether the command is one of those handled here, not whether anything was computed: a
// cancelled dialog, a missing properties object or an unsuitable engine still gives true. Some
// commands start a dialog that sends its own request through sender. Others run a modal dialog,
// offer the answers stored last time, store the new ones and execute a request themselves.
bool LumenwriteView::RunComputeDialogCommand(unsigned id)
{
    // The dialogs that receive sender may call it after this function has returned. The guarded
    // pointer turns null when the view is destroyed, and sending then gives false instead of
    // reaching a dead view. The command target is taken now, when the command starts, not when the
    // request is sent.
    const QPointer<LumenwriteView> self(this);
    const ComputeSender sender{[self](EngineRequest& request) { return self && self->ExecuteRequest(request); }, document_.CommandTarget()};
    switch (id) {
    case viewcmd::kComputeDocumentSettings: {
        // The document's own values go into its properties, which it
        // saves with itself.
        DocumentProperties* properties = document_.GetDocumentProperties();
        // Without properties there is nothing to edit, but the command still counts as handled.
        if (!properties) return true;
        // Both slots as one string, to find out whether the sheet changed anything. The line break
        // keeps the two apart: "ab" with an empty second slot would otherwise look the same as "a"
        // with "b".
        auto slots = [properties] {
            TextString numbers, options;
            properties->GetSlotString(CDefVarsPage::kSlot, numbers);
            properties->GetSlotString(CDefOptsPage::kSlot, options);
            return std::string(numbers.c_str()) + '\n' + options.c_str();
        };
        // Taken before the sheet is made, because the sheet works on the same properties object
        // and there would be no old value left to compare with.
        const std::string before = slots();
        CDocCompSettingsDlg sheet(CDocCompSettingsDlg::kCaption, this, *properties);
        sheet.ChooseStartPage();
        // The slots are read again only after the sheet has run and been accepted. Accepting it
        // without a change leaves the document unmodified and its plots alone.
        if (Accepted(DoModalFromView([&] { return RunViewModal(sheet); })) && slots() != before) {
            document_.SetModifiedFlag(true);
            // The plots follow the new settings when the plot defaults
            // ask for it.
            const PropertySlots documentSlots(*properties);
            if (GetPlotFlag(&documentSlots, 2) && document_.File()) {
                document_.File()->NotifyOpenParagraphs(PlotFrameNode::kNoticeRecompute, nullptr);
                update();
            }
        }
        return true;
    }
    case viewcmd::kChangeVariable:
    case viewcmd::kImplicitDifferentiation:
    case viewcmd::kIntegrateByParts: {
        // The same dialog class also serves the questions in AnswerComputeRequest, which use modes
        // 3 to 7. These three commands start from the menu's id alone, so no asking request is
        // passed.
        const int mode = id == viewcmd::kChangeVariable ? 2 : id == viewcmd::kImplicitDifferentiation ? 0 : 1;
        StartComputeDialog(new ComputeArgumentDialog(this, mode, nullptr, sender));
        return true;
    }
    case viewcmd::kMatrixFill: {
        // A matrix selected in the document gives its size: the probe
        // answers in place (argument 0 becomes 2 inside a matrix).
        EngineRequest probe(req::ReqQueryObjectKind, document_.CommandTarget());
        probe.SetInteger(0, 1);
        ExecuteRequest(probe);
        std::int32_t inMatrix = 0;
        // Both conditions are needed: the argument must be readable and must have changed from the
        // 1 set above to 2. In any other case the dialog gets no probe and relies on the stored
        // size.
        const bool held = probe.GetInteger(0, inMatrix) && inMatrix == 2;
        // A stored limit of 0 or less is raised to 1, so the dialog always has room for at least
        // one row and one column.
        const int maxRows = std::max(1, ReadInt(kMatrixSection, kMaxRowsKey, kDefaultMatrixSize));
        const int maxColumns = std::max(1, ReadInt(kMatrixSection, kMaxColumnsKey, kDefaultMatrixSize));
        StartComputeDialog(new MatrixFillDialog(this, held ? &probe : nullptr, ReadInt(kFillSection, kFillRowsKey, 2),
                                                ReadInt(kFillSection, kFillColumnsKey, 2), maxRows, maxColumns, sender,
                                                [](int rows, int columns) {
                                                    // Keeps the size for the next fill, which otherwise
                                                    // starts at 2 by 2. The function captures nothing,
                                                    // so it does not depend on the view still being
                                                    // there when the dialog calls it.
                                                    WriteInt(kFillSection, kFillRowsKey, rows);
                                                    WriteInt(kFillSection, kFillColumnsKey, columns);
                                                }));
        return true;
    }
    case viewcmd::kComputeDefinitions:
        // The list is shown by the dialogs that hold editing views,
        // made above this library.
        OpenViewDialogFor(*this, id);
        return true;
    case viewcmd::kIterates: StartComputeDialog(new ExprCountDialog(this, sender)); return true;
    case viewcmd::kPlotVariables: {
        // The list typed last, else the engine's plot variables without
        // their brackets.
        std::string initial = VariablesDialog::LastTyped();
        if (initial.empty()) {
            initial = EngineManager::Instance().PlotVariables();
            // "[x,y]" becomes "x,y" and "[]" becomes empty; a list without both brackets is left
            // as it is. The size is tested first because front and back must not be called on an
            // empty string.
            if (initial.size() >= 2 && initial.front() == '[' && initial.back() == ']') initial = initial.substr(1, initial.size() - 2);
        }
        StartComputeDialog(new VariablesDialog(this, initial, sender));
        return true;
    }
    case viewcmd::kEngineName: {
        // Only the two engines that read function libraries bind names.
        const int kind = EngineManager::Instance().EngineKind();
        // With any other engine no dialog opens, yet the command is still reported as handled.
        if (kind == 1 || kind == 4) StartComputeDialog(new EngineNameDialog(this, kind, sender));
        return true;
    }
    case viewcmd::kMatrixDimension: {
        constexpr int kSection = 1156, kKey = 1157;
        // The limit is the matrix column limit, at least 1. The clamp below needs this, as its
        // upper bound must not be less than its lower one. With a limit of 10, a stored 15 is
        // offered as 10.
        const int maximum = std::max(1, ReadInt(kMatrixSection, kMaxColumnsKey, kDefaultMatrixSize));
        DimensionDialog dialog(this, std::clamp(ReadInt(kSection, kKey, 1), 1, maximum), maximum);
        const int result = DoModalFromView([&] { return RunViewModal(dialog); });
        // The value is kept whatever the answer.
        WriteInt(kSection, kKey, dialog.Value());
        if (!Accepted(result)) return true;
        EngineRequest request(req::ReqMatrixReshape, document_.CommandTarget());
        // In the requests built in these functions argument 4 names the operation. What the other
        // numbers hold differs from one operation to the next, so they cannot be copied between
        // cases: argument 5 is a dimension here and the kind of matrix for a random matrix.
        request.SetInteger(4, compute::kMatrixReshape);
        request.SetInteger(5, dialog.Value());
        ExecuteRequest(request);
        return true;
    }
    case viewcmd::kProbability: {
        constexpr int kSection = 1138, kKey = 1139;
        ProbabilityDialog dialog(this, ReadText(kSection, kKey));
        if (!Accepted(DoModalFromView([&] { return RunViewModal(dialog); }))) return true;
        EngineRequest request(req::ReqQuantile, document_.CommandTarget());
        request.SetInteger(4, compute::kQuantile);
        // An empty value is neither stored nor sent: the request goes out without argument 6, and
        // the value stored earlier is offered again next time.
        if (!dialog.Value().empty()) {
            WriteText(kSection, kKey, dialog.Value());
            request.SetTextString(6, TextString(dialog.Value().c_str()));
        }
        ExecuteRequest(request);
        return true;
    }
    case viewcmd::kCountBound: {
        constexpr int kSection = 1135, kCountKey = 1136, kBoundKey = 1137;
        const std::string stored = ReadText(kSection, kBoundKey);
        // With nothing stored the dialog starts with the bound M. The count is brought into 1 to
        // 1000 as well, so a stored 0 is offered as 1 and a stored 5000 as 1000.
        const std::string bound = stored.empty() ? std::string(1, 'M') : stored;
        CountBoundDialog dialog(this, std::clamp(ReadInt(kSection, kCountKey, 1), 1, 1000), bound);
        if (!Accepted(DoModalFromView([&] { return RunViewModal(dialog); }))) return true;
        WriteInt(kSection, kCountKey, dialog.Count());
        EngineRequest request(req::ReqMoment, document_.CommandTarget());
        request.SetInteger(4, compute::kMoment);
        request.SetInteger(5, dialog.Count());
        // The count is always stored and sent once the dialog is accepted, the bound only when it
        // is not empty. An emptied bound leaves argument 6 unset and the stored text unchanged.
        if (!dialog.Bound().empty()) {
            WriteText(kSection, kBoundKey, dialog.Bound());
            request.SetTextString(6, TextString(dialog.Bound().c_str()));
        }
        ExecuteRequest(request);
        return true;
    }
    case viewcmd::kRandomNumbers: {
        constexpr int kSection = 1140, kDistributionKey = 1141, kCountKey = 1142, kFirstKey = 1143, kSecondKey = 1144;
        RandomNumbersDialog dialog(this, ReadInt(kSection, kDistributionKey, 7), ReadInt(kSection, kCountKey, 10),
                                   ReadText(kSection, kFirstKey), ReadText(kSection, kSecondKey));
        if (!Accepted(DoModalFromView([&] { return RunViewModal(dialog); }))) return true;
        WriteInt(kSection, kDistributionKey, dialog.Distribution());
        WriteInt(kSection, kCountKey, dialog.Count());
        EngineRequest request(req::ReqRandomNumbers, document_.CommandTarget());
        request.SetInteger(4, compute::kRandomNumber);
        request.SetInteger(3, dialog.Distribution());
        request.SetInteger(5, dialog.Count());
        // The two parameters are handled separately, so either can be left empty. An empty one
        // keeps its stored text, and its argument, 6 or 7, stays unset.
        if (!dialog.First().empty()) {
            WriteText(kSection, kFirstKey, dialog.First());
            request.SetTextString(6, TextString(dialog.First().c_str()));
        }
        if (!dialog.Second().empty()) {
            WriteText(kSection, kSecondKey, dialog.Second());
            request.SetTextString(7, TextString(dialog.Second().c_str()));
        }
        ExecuteRequest(request);
        return true;
    }
    case viewcmd::kRandomMatrix: {
        constexpr int kSection = 1145, kRowsKey = 1146, kColumnsKey = 1147, kKindKey = 1148, kLowerKey = 1149, kUpperKey = 1150;
        RandomMatrixDialog dialog(this, ReadInt(kSection, kRowsKey, 3), ReadInt(kSection, kColumnsKey, 3),
                                  ReadInt(kMatrixSection, kMaxRowsKey, kDefaultMatrixSize),
                                  ReadInt(kMatrixSection, kMaxColumnsKey, kDefaultMatrixSize), ReadInt(kSection, kKindKey, 1),
                                  ReadText(kSection, kLowerKey), ReadText(kSection, kUpperKey));
        if (!Accepted(DoModalFromView([&] { return RunViewModal(dialog); }))) return true;
        WriteInt(kSection, kRowsKey, dialog.Rows());
        WriteInt(kSection, kColumnsKey, dialog.Columns());
        WriteInt(kSection, kKindKey, dialog.Kind());
        EngineRequest request(req::ReqCompute114, document_.CommandTarget());
        request.SetInteger(4, compute::kRandomMatrix);
        // Rows go into argument 7 and columns into argument 1. The random numbers request above
        // uses argument 7 for a text, so the layouts must not be mixed up.
        request.SetInteger(7, dialog.Rows());
        request.SetInteger(1, dialog.Columns());
        request.SetInteger(5, dialog.Kind());
        // The lower bound decides for both: when it is filled in, the two are stored and sent
        // together, and when it is empty, neither is.
        if (!dialog.Lower().empty()) {
            WriteText(kSection, kLowerKey, dialog.Lower());
            WriteText(kSection, kUpperKey, dialog.Upper());
            request.SetTextString(3, TextString(dialog.Lower().c_str()));
            request.SetTextString(6, TextString(dialog.Upper().c_str()));
        }
        ExecuteRequest(request);
        return true;
    }
    default: return false;
    }
}

// Answers a question that a running computation asks the view. The result tells whether the
// question was taken, so a cancelled dialog still gives true, and false leaves the request to the
// caller. The direct answers go out as a new request through ExecuteRequest; the variable
// questions and the plot sheet instead pass the asking request on to a window that stays open.
bool LumenwriteView::AnswerComputeRequest(EngineRequest& asking)
{
    const std::int32_t code = asking.Code();
    switch (code) {
    case req::ReqFrameProperties: {
        // A plot frame's pages: its properties sheet, modeless beside
        // the document. Other frames' pages are not the computation's.
        void* block = nullptr;
        void* plot = nullptr;
        // The order matters: both pointers are read and checked for null before the block is used
        // as FrameProperties. The cast checks nothing itself, so argument 1 of this request must
        // really point to such a block.
        if (!asking.GetPointer(1, block) || !block || !asking.GetPointer(2, plot) || !plot ||
            static_cast<FrameProperties*>(block)->frameClass != PlotFrameNode::kPlotFrameClass)
            return false;
        // The question counts as answered although no sheet opens. This comes before the request
        // is copied, so nothing has been taken over yet.
        if (detached_ || (frame_ && frame_->isMinimized())) return true;
        // The sheet keeps the request: the block and the plot's copy are
        // its until it hands them back.
        auto* sheet = new CPlotPropertiesSheet(std::make_unique<EngineRequest>(asking), this);
        // A sheet that could not be created is deleted here, along with the request copy it owns.
        // After a success this function no longer touches it.
        if (!sheet->CreateInFrame(this)) delete sheet;
        return true;
    }
    case req::ReqAskAreaBounds:
    case req::ReqAskIntegralRule: {
        // The area of an expression asks its bounds; an integral
        // brings its own and asks only the rule.
        const bool integral = code == req::ReqAskIntegralRule;
        AreaIntegralDialog dialog(this, integral, std::clamp(ReadInt(kAreaSection, kAreaNumberKey, 10), 1, 1000),
                                  ReadInt(kAreaSection, kAreaMethodKey, 0),
                                  integral ? std::string() : ReadText(kAreaSection, kAreaLowerKey),
                                  integral ? std::string() : ReadText(kAreaSection, kAreaUpperKey));
        if (!Accepted(DoModalFromView([&] { return RunViewModal(dialog); }))) return true;
        WriteInt(kAreaSection, kAreaNumberKey, dialog.Number());
        WriteInt(kAreaSection, kAreaMethodKey, dialog.Method());
        const std::int32_t operation = compute::ApproxAreaOperation(dialog.Method());
        // Request 131 carries the bounds in arguments 6 and 7; 132 goes without them, since the
        // integral has its own. The chosen method is not sent as such but turned into the
        // operation in argument 4.
        EngineRequest request(integral ? 132 : 131, document_.CommandTarget());
        request.SetInteger(4, operation);
        request.SetInteger(5, dialog.Number());
        // For an integral the dialog was given empty bounds. Storing them would wipe out those
        // remembered from the last area, so both the storing and the sending are skipped.
        if (!integral) {
            WriteText(kAreaSection, kAreaLowerKey, dialog.Lower());
            WriteText(kAreaSection, kAreaUpperKey, dialog.Upper());
            request.SetTextString(6, TextString(dialog.Lower().c_str()));
            request.SetTextString(7, TextString(dialog.Upper().c_str()));
        }
        ExecuteRequest(request);
        return true;
    }
    case req::ReqAskSolveVariables:
    case req::ReqAskExtremaVariables:
    case req::ReqAskVariables:
    case req::ReqAskODEVariables:
    case req::ReqAskComputeVariables: {
        // Indexed by the distance from ReqAskSolveVariables, which itself gives mode 3. This works
        // only while the five codes follow one another from there, in the order of this table: a
        // code moved elsewhere would pick the wrong mode or read outside the array.
        static constexpr int kModes[] = {3, 7, 4, 5, 6};
        const QPointer<LumenwriteView> self(this);
        const ComputeSender sender{[self](EngineRequest& request) { return self && self->ExecuteRequest(request); },
                                   document_.CommandTarget()};
        // The dialog keeps its own copy: the asking request may go at once.
        StartComputeDialog(new ComputeArgumentDialog(this, kModes[code - req::ReqAskSolveVariables], &asking, sender));
        return true;
    }
    case req::ReqAskSubstitution: {
        SubstitutionChoiceDialog dialog(this);
        if (!Accepted(DoModalFromView([&] { return RunViewModal(dialog); }))) {
            // The other questions simply return when cancelled. This one also has to set the
            // engine's pending mode back to 0, as no request follows that would carry the
            // substitution on.
            EngineManager::Instance().SetPendingMode(0);
            return true;
        }
        EngineRequest request(req::ReqCompute164, document_.CommandTarget());
        request.SetInteger(4, compute::kNewDefinition);
        request.SetInteger(0, 1);
        // The choice travels in argument 5, next to the operation in 4 and a fixed 1 in argument
        // 0.
        request.SetInteger(5, dialog.Choice());
        ExecuteRequest(request);
        return true;
    }
    default: return false;
    }
}
