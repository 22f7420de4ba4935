/*
 * Edits the lead-ins of up to four nested levels through one set of controls and one editing view.
 * The constructor unpacks the request into arrays with an entry per level; ShowState copies the
 * current level's entries to the controls, and StateChosen and SaveLevel bring the author's
 * choices back. A level must be saved before current_ changes, since until then its tick and typed
 * markup exist only in the controls. On OK, MakeRequest packs the arrays into a copy of the
 * request, which the owner view executes after the dialog has closed.
 */
#include "LeadinLevelsDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

#include "DialogHelpers.h"
#include "EngineRequest.h"
#include "LumenwriteView.h"
#include "SpinEdit.h"
#include "text/LeadinNode.h"
#include "text/ObjectText.h"
#include "DialogIds.h"
#include "RequestCodes.h"

namespace {

constexpr unsigned kLevelCaption = 6020;
constexpr int kPlainNumber = 5;  // the spin edit's unit of whole numbers
constexpr int kNamesLimit = 128;
constexpr std::int32_t kLeadinObject = 15;

// These three codes may replace one another in SaveLevel as the author's choices change. A level
// with another code, such as kTitled, keeps it unless its second code is kNumbered.
bool IsCounted(char16_t code)
{
    return code == CLeadinLevelsDlg::kOuter || code == CLeadinLevelsDlg::kFirstContent || code == CLeadinLevelsDlg::kSecondContent;
}

}  // namespace

CLeadinLevelsDlg::CLeadinLevelsDlg(LumenwriteView* ownerView, const EngineRequest& request)
    : CDlgView(dialogid::kLeadinLevelsDlg, ownerView, 1), request_(std::make_unique<EngineRequest>(request))
{
    std::int32_t count = 0;
    request_->GetInteger(1, count);
    // Keeps every later index inside the arrays: a count of 0 becomes 1 and a count of 7 becomes
    // 4. The dialog opens on the last level.
    count_ = std::clamp(count, 1, kMaxLevels);
    current_ = count_;
    char16_t codes[kMaxLevels + 1] = {}, seconds[kMaxLevels + 1] = {};
    // Each code string holds a code per level.
    request_->GetWideString(2, codes, kMaxLevels + 1);
    request_->GetWideString(6, seconds, kMaxLevels + 1);
    char names[kNamesLimit + 1] = {};
    request_->GetString(3, names, kNamesLimit);
    void* lists = nullptr;
    request_->GetPointer(4, lists);
    auto* const* array = static_cast<Element* const*>(lists);
    const char* name = names;
    for (int i = 0; i < count_; ++i) {
        code_[i] = codes[i];
        second_[i] = seconds[i];
        // The names lie one after another, each ended by a null character. With "Part" first,
        // level 1 takes it and level 2 starts 5 bytes further on. A level whose name would start
        // at or past kNamesLimit keeps an empty one.
        if (name < names + kNamesLimit) {
            name_[i] = name;
            name += name_[i].size() + 1;
        }
        if (array && array[i] && !array[i]->IsEmpty()) content_[i] = objtext::ListText(array[i]).c_str();
        const char16_t code = code_[i];
        const bool last = IsLast(i + 1);
        // Three codes open with the box ticked. The tick is kept even where the box is disabled,
        // so the last level can show a tick that cannot be changed.
        carryTicked_[i] = code == kSecondContent || code == kNumbered || code == kTitled;
        // The last level has no next one to carry on into; a numbered
        // level keeps its code.
        carryEnabled_[i] = !last && second_[i] != kNumbered;
        state_[i] = !content_[i].empty() ? kStateTyped : code == kOuter ? kStateNone : kStateAutomatic;
    }
}

CLeadinLevelsDlg::~CLeadinLevelsDlg() = default;

void CLeadinLevelsDlg::BuildControls()
{
    const DialogTexts texts(dialogid::kLeadinLevelsDlg);
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    level_ = new CSpinEdit(this);
    level_->CreateSpinButton(kLevelEdit, this, kLevelArrows);
    // Levels count from 1 here, while the arrays count from 0. One character is enough for the
    // field because kMaxLevels is 4.
    level_->SetRange(1, count_, count_, false, 0, kPlainNumber);
    level_->setMaxLength(1);
    level_->Holder()->setFixedWidth(60);
    row->addWidget(texts.MakeLabel(kLevelCaption, this, level_));
    row->addWidget(level_->Holder());
    levelName_ = new QLabel(this);
    levelName_->setObjectName(QString::number(kLevelName));
    levelName_->setMinimumWidth(180);
    row->addWidget(levelName_, 1);
    column->addLayout(row);
    auto* group = new QButtonGroup(this);
    const unsigned ids[3] = {kNone, kAutomatic, kTyped};
    // Button i stands for state i + 1, because kStateNone is 1; elsewhere a state's button is
    // therefore radios_[state - 1]. The clicked signal comes from the user's click and not from
    // setChecked, so ShowState can check a button without running StateChosen.
    for (int i = 0; i < 3; ++i) {
        radios_[i] = new QRadioButton(texts.QText(ids[i]), this);
        radios_[i]->setObjectName(QString::number(ids[i]));
        group->addButton(radios_[i]);
        column->addWidget(radios_[i]);
        connect(radios_[i], &QRadioButton::clicked, this, [this, i] { StateChosen(static_cast<State>(i + 1)); });
    }
    carryOn_ = new QCheckBox(texts.QText(kCarryOn), this);
    carryOn_->setObjectName(QString::number(kCarryOn));
    column->addWidget(carryOn_);
    // The typed lead-in's editing view takes this placeholder's place.
    placeholder_ = new QWidget(this);
    placeholder_->setObjectName(QString::number(kFirstViewControl));
    placeholder_->setMinimumSize(320, 70);
    placeholder_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(placeholder_, 1);
    column->addWidget(MakeOkCancelButtons(texts, ok_, cancel_));
    connect(level_, &QLineEdit::textChanged, this, [this] {
        int level = 0;
        // ShowLevel writes the field itself, and updating_ stops that change from coming back
        // here. Text that does not parse, such as an emptied field, leaves the current level
        // shown.
        if (updating_ || !level_->ParseText() || !level_->GetValue(&level)) return;
        ShowLevel(level);
    });
}

QWidget* CLeadinLevelsDlg::ViewPlaceholder(unsigned index) { return index == 0 ? placeholder_ : nullptr; }

bool CLeadinLevelsDlg::OnInitDialog()
{
    if (!CDlgView::OnInitDialog()) return false;
    // The view keeps its room while hidden: the dialog does not change
    // size from level to level.
    if (LumenwriteView* view = GetEmbeddedView(0)) {
        QSizePolicy policy = view->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        view->setSizePolicy(policy);
    }
    current_ = count_;
    ShowState();
    level_->setFocus();
    level_->selectAll();
    // Asked to start with a lead-in to type.
    std::int32_t typed = 0;
    if (request_->GetInteger(5, typed) && typed != 0) {
        // Checking the button in code emits no clicked signal, so StateChosen is called by hand to
        // store the state and show the view.
        radios_[kStateTyped - 1]->setChecked(true);
        StateChosen(kStateTyped);
    }
    return true;
}

bool CLeadinLevelsDlg::RunInFrame(bool show, bool)
{
    if (!CDlgView::RunInFrame(show, true)) return false;
    TitleFrameWithPart(dialogid::kLeadinLevelsDlg, 1);
    level_->setFocus();
    return true;
}

void CLeadinLevelsDlg::ShowLevel(int level)
{
    if (level < 1 || level > count_ || level == current_) return;
    // The order matters: going from level 3 to level 2, SaveLevel writes entry 2 of the arrays
    // while current_ is still 3, and ShowState then reads entry 1.
    SaveLevel();
    current_ = level;
    updating_ = true;
    level_->SetValue(level, true);
    updating_ = false;
    ShowState();
}

void CLeadinLevelsDlg::ShowState()
{
    const int i = current_ - 1;
    // While the controls are being loaded, updating_ keeps the view's change notices from updating
    // OK; UpdateOk runs once at the end instead.
    updating_ = true;
    levelName_->setText(QString::fromUtf8(name_[i].c_str()));
    // The last level always shows a lead-in: it is what the paragraph is.
    radios_[0]->setEnabled(!IsLast(current_));
    State state = state_[i];
    if (state == kStateNone && IsLast(current_)) state = kStateAutomatic;
    // The corrected state is stored, so that SaveLevel treats the last level as automatic and not
    // as having no lead-in.
    state_[i] = state;
    radios_[state - 1]->setChecked(true);
    carryOn_->setEnabled(state != kStateNone && carryEnabled_[i]);
    carryOn_->setChecked(state != kStateNone && carryTicked_[i]);
    if (state == kStateTyped) {
        // All levels share the one view. Without clearing it, a typed level that has no content
        // yet would show the text of the level before.
        ClearEmbeddedView(0);
        if (!content_[i].empty()) SetEmbeddedMarkup(0, content_[i]);
    }
    if (LumenwriteView* view = GetEmbeddedView(0)) view->setVisible(state == kStateTyped);
    updating_ = false;
    UpdateOk();
}

void CLeadinLevelsDlg::StateChosen(State state)
{
    const int i = current_ - 1;
    state_[i] = state;
    LumenwriteView* view = GetEmbeddedView(0);
    if (state == kStateNone) {
        // Only the box is unticked; carryTicked_ keeps its value until SaveLevel. Choosing None
        // and then Automatic on the same level therefore brings the stored tick back.
        carryOn_->setChecked(false);
        carryOn_->setEnabled(false);
        if (view) view->setVisible(false);
    } else {
        carryOn_->setEnabled(carryEnabled_[i]);
        carryOn_->setChecked(carryTicked_[i]);
        if (view) view->setVisible(state == kStateTyped);
        if (state == kStateTyped && view) {
            if (EmbeddedMarkup(0).empty() && !content_[i].empty()) SetEmbeddedMarkup(0, content_[i]);
            view->setFocus();
        }
    }
    UpdateOk();
}

// Turns the controls into the level's code and content. For a counted level, a tick gives
// kSecondContent and no tick gives kFirstContent; without a lead-in it becomes kOuter, unless it
// is the last level. A level whose second code is kNumbered switches between kNumbered and kOuter,
// whatever the tick.
void CLeadinLevelsDlg::SaveLevel()
{
    const int i = current_ - 1;
    carryTicked_[i] = carryOn_->isChecked();
    const bool inRange = IsCounted(code_[i]);
    if (state_[i] == kStateNone) {
        content_[i].clear();
        if (second_[i] == kNumbered || (inRange && !IsLast(current_))) code_[i] = kOuter;
        return;
    }
    // Content is kept only for a typed level, so saving a level as automatic drops what was typed
    // for it.
    content_[i] = state_[i] == kStateTyped ? EmbeddedMarkup(0) : std::string();
    if (second_[i] == kNumbered) code_[i] = kNumbered;
    else if (inRange) code_[i] = carryTicked_[i] ? kSecondContent : kFirstContent;
}

void CLeadinLevelsDlg::UpdateOk()
{
    if (!ok_) return;
    // A lead-in to be typed must have been typed.
    ok_->setEnabled(state_[current_ - 1] != kStateTyped || !EmbeddedMarkup(0).empty());
}

void CLeadinLevelsDlg::OnEmbeddedChange(unsigned index)
{
    if (index == 0 && !updating_) UpdateOk();
}

std::unique_ptr<EngineRequest> CLeadinLevelsDlg::MakeRequest()
{
    // The level on show has its latest choices only in the controls, so it is saved before the
    // arrays are read.
    SaveLevel();
    auto request = std::make_unique<EngineRequest>(*request_);
    request->SetCode(req::ReqModifyObject);
    request->SetPair(0, IdPair(kLeadinObject, 1));
    // The length is passed because code_ has no terminating character when all four levels are
    // used.
    request->SetWideString(2, code_.data(), count_);
    // Each level's typed lead-in as a list the lead-in copies; the request
    // frees them.
    auto** lists = new Element*[leadin::kLevels]();
    for (int i = 0; i < count_; ++i) {
        if (content_[i].empty()) continue;
        // The view serves as the converter from markup to nodes, one level after another. This
        // overwrites what it shows, which is harmless only because SaveLevel has already stored
        // the shown level and OnOK closes the dialog next.
        ClearEmbeddedView(0);
        SetEmbeddedMarkup(0, content_[i]);
        if (std::unique_ptr<Element> list = EmbeddedNodeList(0, false)) lists[i] = list.release();
    }
    // Slot 3 brought the level names in and now carries the lists out. Slot 4 brought the old
    // lists in, so it is emptied in the copy.
    request->SetOwnedPointer(3, lists, &leadin::DestroyLevelLists);
    request->ClearSlot(4);
    return request;
}

void CLeadinLevelsDlg::OnOK()
{
    // A level set to typed with nothing in the view keeps the dialog open.
    if (ok_ && !ok_->isEnabled()) return;
    std::unique_ptr<EngineRequest> request = MakeRequest();
    LumenwriteView* owner = Owner();
    // The dialog closes before the owner changes: its view gives the typing
    // back to the owner first.
    OnOkCancel();
    if (owner) owner->ExecuteRequest(*request);
}

bool OpenLeadinLevelsDialog(LumenwriteView& view, const EngineRequest& request)
{
    auto* dialog = new CLeadinLevelsDlg(&view, request);
    // Nothing is put into the view after the frame runs: the constructor has read the typed
    // lead-ins from the request, and OnInitDialog loads the shown one through ShowState.
    dialog->DefineEmbeddedView(0, CLeadinLevelsDlg::kViewKind, nullptr, false);
    if (!dialog->RunInFrame(true, false)) {
        delete dialog;
        return false;
    }
    return true;
}
