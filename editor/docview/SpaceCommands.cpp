// The space dialogs of the view: horizontal and vertical spaces, rules and
// breaks. Each edits a space record; a new space starts from the record its
// dialog saved last (or from a preset), and the dialog saves it back.
#include <QDialog>

#include "BreakSpaceDialog.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "SpaceDialogs.h"
#include "SpaceSpec.h"
#include "ViewCommands.h"
#include "ViewDialogs.h"
#include "ViewFiles.h"
#include "RequestCodes.h"

using namespace viewcmd;

void LumenwriteView::SpaceDialog(unsigned id, EngineRequest* invoking)
{
    // Slot 0: 1 for a space of the document; 0 (or no request) for a new one;
    // 2-9 the editing situations of automatic spaces.
    std::int32_t mode = 0;
    if (invoking) invoking->GetInteger(0, mode);
    const bool change = mode == 1;
    if (id == kBreak) {
        void* given = nullptr;
        if (mode != 0 && (!invoking->GetPointer(2, given) || !given)) return;
        BreakDialog(static_cast<SpaceSpec*>(given), mode != 0, 1088, 1092);
        return;
    }
    void* given = nullptr;
    if (change && (!invoking->GetPointer(2, given) || !given)) return;
    // The dialog edits a copy: Cancel leaves the request's record as it was.
    SpaceSpec space;
    if (given) space = *static_cast<SpaceSpec*>(given);
    int section = 1088;
    int key = 1089;
    bool accepted = false;
    if (id == kRule) {
        key = 1091;
        if (!change) {
            space.type = 34;
            space.firstText = TextString("1pt");
            space.secondText = TextString("12pt");
            LoadRuleSetting(space, viewfiles::ReadText(section, key));
        }
        CRuleObjectDlg dialog(this, space, change);
        accepted = DoModalFromView([&] { return RunViewModal(dialog); }) == QDialog::Accepted;
        if (accepted) viewfiles::WriteText(section, key, StoreRuleSetting(space));
    } else if (id == kVerticalSpace) {
        if (mode == 5 || mode == 9) section = 904, key = 910;
        else key = 1090;
        if (!change) LoadSpaceKindDefault(space, viewfiles::ReadText(section, key), mode);
        CSpaceKindDlg dialog(this, space, mode);
        accepted = DoModalFromView([&] { return RunViewModal(dialog); }) == QDialog::Accepted;
        // The values of a changed space become the default of new ones.
        if (accepted) viewfiles::WriteText(section, key, StoreSpaceKindDefault(space));
    } else {
        if (mode == 2) section = 904, key = 911;
        else if (mode == 3 || mode == 7) section = 904, key = 913;
        else if (mode == 4 || mode == 8) section = 904, key = 912;
        if (!change) LoadHSpaceSetting(space, viewfiles::ReadText(section, key));
        CHSpaceDlg dialog(this, space, mode);
        accepted = DoModalFromView([&] { return RunViewModal(dialog); }) == QDialog::Accepted;
        if (accepted) viewfiles::WriteText(section, key, StoreHSpaceSetting(space, viewfiles::ReadText(section, key)));
    }
    if (!accepted) return;
    EngineRequest request(change ? 14 : 11, document_.CommandTarget());
    request.SetPair(0, IdPair(10, 1));
    request.SetInteger(1, space.NodeType());
    request.SetPointer(2, &space);
    ExecuteRequest(request);
}

void LumenwriteView::AutomaticSpace(EngineRequest& invoking)
{
    std::int32_t context = 0;
    invoking.GetInteger(0, context);
    AutoSpaceSetting setting;
    if (!AutoSpaceSettingOf(context, setting)) return;
    const bool asking = invoking.Code() == req::ReqSpacePresetOptions;
    // The editing commands send only the situations themselves (2-5).
    if (!asking && (context < 2 || context > 5)) return;
    std::string stored = viewfiles::ReadText(setting.section, setting.key);
    SpaceSpec space;
    if (!asking && !AutoSpaceAsks(stored, setting.vertical)) {
        // Answered before for good: put the remembered space in, or nothing.
        if (!AutoSpaceInserts(stored, setting.vertical)) return;
        LoadAutoSpace(space, stored, context, setting.vertical);
        InsertAutomaticSpace(space);
        return;
    }
    CSpaceAskDlg question(this, context, AutoSpaceInserts(stored, setting.vertical), !AutoSpaceAsks(stored, setting.vertical));
    if (DoModalFromView([&] { return RunViewModal(question); }) != QDialog::Accepted) return;
    if (question.Inserts()) {
        LoadAutoSpace(space, stored, context, setting.vertical);
        bool accepted = false;
        if (setting.vertical) {
            CSpaceKindDlg dialog(this, space, context);
            accepted = DoModalFromView([&] { return RunViewModal(dialog); }) == QDialog::Accepted;
            if (accepted) stored = WithAutoSpaceFlags(StoreSpaceKindDefault(space), true, true, true);
        } else {
            CHSpaceDlg dialog(this, space, context);
            accepted = DoModalFromView([&] { return RunViewModal(dialog); }) == QDialog::Accepted;
            if (accepted) stored = StoreHSpaceSetting(space, stored);
        }
        // No space chosen: nothing is remembered and nothing put in.
        if (!accepted) return;
    }
    viewfiles::WriteText(setting.section, setting.key,
                         WithAutoSpaceFlags(stored, setting.vertical, question.Inserts(), !question.DontAsk()));
    if (question.Inserts()) InsertAutomaticSpace(space);
}

void LumenwriteView::InsertAutomaticSpace(SpaceSpec& space)
{
    EngineRequest request(req::ReqInsertNode, document_.CommandTarget());
    request.SetPair(0, IdPair(10, 1));
    request.SetInteger(1, space.NodeType());
    request.SetPointer(2, &space);
    ExecuteRequest(request);
}

bool LumenwriteView::BreakDialog(SpaceSpec* given, bool change, int section, int key)
{
    // The dialog edits a copy: Cancel leaves the request's record as it was.
    SpaceSpec edited;
    if (given) edited = *given;
    else LoadSpaceSpec(edited, viewfiles::ReadText(section, key));
    CSpaceDlg dialog(this, edited, change);
    if (DoModalFromView([&] { return RunViewModal(dialog); }) != QDialog::Accepted) return false;
    SpaceSpec* space = given;
    std::unique_ptr<SpaceSpec> made;
    if (!space) {
        made = std::make_unique<SpaceSpec>();
        space = made.get();
    }
    *space = edited;
    viewfiles::WriteText(section, key, StoreSpaceSpec(*space, dialog.IsCustom(), viewfiles::ReadText(section, key)));
    EngineRequest request(change ? 14 : 11, document_.CommandTarget());
    request.SetPair(0, IdPair(10, 1));
    request.SetInteger(1, space->type);
    request.SetPointer(2, space);
    ExecuteRequest(request);
    if (space->type == 40) {
        EngineRequest after(req::ReqSplit, document_.CommandTarget());
        ExecuteRequest(after);
    }
    return true;
}
