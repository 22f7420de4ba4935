// The space dialogs of the view: horizontal and vertical spaces, rules and
// breaks. Each edits a space record; a new space starts from the record its
// dialog saved last (or from a preset), and the dialog saves it back.
#include <sstream>

#include <QDialog>

#include "BreakSpaceDialog.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "SpaceSpec.h"
#include "TextConvert.h"
#include "ViewCommands.h"
#include "ViewDialogs.h"
#include "ViewFiles.h"

namespace viewcmd {

// "type,first,second,third,fill,star,isFill,leader"; a missing field leaves
// the record's own.
void LoadSpaceText(SpaceSpec& space, const std::string& text) {
    std::stringstream in(text);
    std::string field;
    for (int i = 0; std::getline(in, field, ','); ++i) {
        const int number = TextToInt(field.c_str());
        switch (i) {
            case 0: if (!field.empty()) space.type = number; break;
            case 1: space.firstText = TextString(field.c_str()); break;
            case 2: space.secondText = TextString(field.c_str()); break;
            case 3: space.thirdText = TextString(field.c_str()); break;
            case 4: if (!field.empty()) space.fillFactor = number; break;
            case 5: space.starred = static_cast<std::uint8_t>(number != 0); break;
            case 6: space.isFill = static_cast<std::uint8_t>(number != 0); break;
            case 7: space.leader = static_cast<std::uint16_t>(number); break;
            default: break;
        }
    }
}

std::string SaveSpaceText(const SpaceSpec& space) {
    return std::to_string(space.type) + "," + space.firstText.c_str() + "," + space.secondText.c_str() + "," +
           space.thirdText.c_str() + "," + std::to_string(space.fillFactor) + "," + std::to_string(space.starred) + "," +
           std::to_string(space.isFill) + "," + std::to_string(space.leader);
}

}  // namespace viewcmd

using namespace viewcmd;

void LumenwriteView::SpaceDialog(unsigned id, EngineRequest* invoking) {
    std::int32_t spaceClass = 0;
    if (invoking) invoking->GetInteger(0, spaceClass);
    // Rules and breaks have no classes: any value changes the space.
    const bool classes = id == kHorizontalSpace || id == kVerticalSpace;
    const bool change = classes ? spaceClass == 1 : spaceClass != 0;
    int section = 1088;
    int key = id == kHorizontalSpace ? 1089 : id == kVerticalSpace ? 1090 : id == kRule ? 1091 : 1092;
    if (classes && (spaceClass == 2 || spaceClass == 3 || spaceClass == 5 || spaceClass == 9)) {
        section = 904;
        key = spaceClass == 2 ? 911 : spaceClass == 3 ? 913 : 910;
    }
    void* given = nullptr;
    if (change && (!invoking->GetPointer(2, given) || !given)) return;
    // A record of the request stays the request's; one made here goes with
    // the command.
    std::unique_ptr<SpaceSpec> made;
    SpaceSpec* space = static_cast<SpaceSpec*>(given);
    if (id == kBreak) {
        BreakDialog(space, change, section, key);
        return;
    }
    if (!space) {
        made = std::make_unique<SpaceSpec>();
        if (id == kRule) {
            made->type = 34;
            made->firstText = TextString("1pt");
            made->secondText = TextString("12pt");
        }
        LoadSpaceText(*made, viewfiles::ReadText(section, key));
        space = made.get();
    }
    std::vector<DialogField> fields(5);
    fields[0] = {DialogField::kNumber, "Type", space->type, 0, 0, {}, {}};
    fields[1] = {DialogField::kText, id == kRule ? "Width" : "Amount", 0, 0, 0, space->firstText.c_str(), {}};
    fields[2] = {DialogField::kText, "Height", 0, 0, 0, space->secondText.c_str(), {}};
    fields[3] = {DialogField::kText, id == kRule ? "Lift" : "Natural amount", 0, 0, 0, space->thirdText.c_str(), {}};
    fields[4] = {DialogField::kFlag, "Starred", space->starred, 0, 0, {}, {}};
    static const unsigned kTemplates[] = {6292, 6294, 6295};
    static const char* const kTitles[] = {"Horizontal Space", "Vertical Space", "Rule"};
    const std::size_t which = id - kHorizontalSpace;
    if (DoModalFromView([&] { return AskViewForm(this, kTemplates[which], kTitles[which], fields); }) != 1) return;
    space->type = fields[0].number;
    space->firstText = TextString(fields[1].text.c_str());
    space->secondText = TextString(fields[2].text.c_str());
    space->thirdText = TextString(fields[3].text.c_str());
    space->starred = static_cast<std::uint8_t>(fields[4].number != 0);
    viewfiles::WriteText(section, key, SaveSpaceText(*space));
    EngineRequest request(change ? 14 : 11, document_.CommandTarget());
    request.SetPair(0, IdPair(10, 1));
    request.SetInteger(1, space->type);
    request.SetPointer(2, space);
    ExecuteRequest(request);
}

bool LumenwriteView::BreakDialog(SpaceSpec* given, bool change, int section, int key) {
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
        EngineRequest after(26, document_.CommandTarget());
        ExecuteRequest(after);
    }
    return true;
}
