/*
 * Collects a target's name, kind and text and turns them into one engine request for the owner
 * view. OpenTargetDialog takes the starting values from a request or from the selection and hands
 * them over through SetOpening before RunInFrame, because OnInitDialog copies them into the
 * controls; the text is put into the embedded view once the run has succeeded. OnOK lets
 * MakeRequest check and pack the controls, closes the dialog, then has the owner execute the
 * result. The document's names are read at most once, and serve both the drop-down list and the
 * check for a name already taken.
 */
#include "TargetDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>
#include <functional>

#include "AppAlerts.h"
#include "AppResources.h"
#include "AsciiText.h"
#include "DialogHelpers.h"
#include "EngineRequest.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "TextConvert.h"
#include "TextString.h"
#include "text/ObjectText.h"
#include "AlertIds.h"
#include "DialogIds.h"

namespace {

constexpr unsigned kNameCaption = 6020, kKindCaption = 6021, kTextCaption = 6022;
// The kinds' names and the values they stand for.
constexpr unsigned kPlainTargetText = 4703, kDefinedTargetText = 4705;

// Strips spaces and tabs alone. UpdateOk uses it to tell a blank name from a real one, so a name
// of two spaces leaves OK disabled.
std::string Trimmed(const std::string& text) { return asciitext::Trimmed(text, " \t"); }


}  // namespace

CTargetDlg::CTargetDlg(LumenwriteView* ownerView, bool editing) : CDlgView(dialogid::kTargetDlg, ownerView, 1), editing_(editing) {}

// Call it before RunInFrame. Any kind but kDefinedTarget is taken as plain, so an unknown value
// such as 0 opens as a plain target.
void CTargetDlg::SetOpening(const std::string& name, std::int32_t kind)
{
    opening_ = name;
    openingKind_ = kind == kDefinedTarget ? kDefinedTarget : kPlainTarget;
}

void CTargetDlg::BuildControls()
{
    const DialogTexts texts(dialogid::kTargetDlg);
    auto* column = new QVBoxLayout(this);
    name_ = new CFillOnOpenCombo(this, [this] { FillNames(); });
    name_->setObjectName(QString::number(kName));
    name_->setEditable(true);
    // Typed text must not become an item: MakeRequest takes each name found in the list as used,
    // and would refuse a name that Enter had just added.
    name_->setInsertPolicy(QComboBox::NoInsert);
    name_->setMinimumWidth(300);
    column->addWidget(texts.MakeLabel(kNameCaption, this, name_));
    column->addWidget(name_);
    kind_ = new QComboBox(this);
    kind_->setObjectName(QString::number(kKind));
    // A kind whose name the resources lack is not offered.
    for (const auto& [text, value] : {std::pair{kPlainTargetText, kPlainTarget}, std::pair{kDefinedTargetText, kDefinedTarget}}) {
        // The value travels as the item's data, so Kind and findData work by value and do not
        // depend on the row when a kind is left out.
        const TextString name = GetResText(text);
        if (!name.IsEmpty()) kind_->addItem(QString::fromUtf8(name.c_str()), value);
    }
    column->addWidget(texts.MakeLabel(kKindCaption, this, kind_));
    column->addWidget(kind_);
    textLabel_ = new QLabel(texts.QText(kTextCaption), this);
    textLabel_->setObjectName(QString::number(kTextCaption));
    column->addWidget(textLabel_);
    // The text's editing view takes this placeholder's place.
    placeholder_ = new QWidget(this);
    placeholder_->setObjectName(QString::number(kFirstViewControl));
    placeholder_->setMinimumSize(300, 80);
    placeholder_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(placeholder_, 1);
    column->addWidget(MakeOkCancelButtons(texts, ok_, cancel_));
    connect(name_, &QComboBox::editTextChanged, this, [this] { UpdateOk(); });
}

QWidget* CTargetDlg::ViewPlaceholder(unsigned index) { return index == 0 ? placeholder_ : nullptr; }

// Fills the controls from the opening values once the base has set itself up. A kind that is not
// offered falls back to the first row.
bool CTargetDlg::OnInitDialog()
{
    if (!CDlgView::OnInitDialog()) return false;
    textLabel_->setBuddy(GetEmbeddedView(0));
    name_->setEditText(QString::fromStdString(opening_));
    const int at = kind_->findData(openingKind_);
    kind_->setCurrentIndex(at >= 0 ? at : 0);
    // Called directly because setting an empty name on an empty field emits no change signal, and
    // OK would stay enabled for a new, unnamed target.
    UpdateOk();
    name_->setFocus();
    return true;
}

// Passes true for the title whatever the caller gave, since the frame is titled here: part 1 when
// editing, part 0 for a new target.
bool CTargetDlg::RunInFrame(bool show, bool)
{
    if (!CDlgView::RunInFrame(show, true)) return false;
    TitleFrameWithPart(dialogid::kTargetDlg, editing_ ? 1 : 0);
    RestoreFramePosition(kSection);
    name_->setFocus();
    return true;
}

void CTargetDlg::FillNames()
{
    if (filled_) return;
    // Set before the names are added, so opening the list again or pressing OK again does not add
    // them twice.
    filled_ = true;
    if (LumenwriteView* owner = Owner()) AddDocumentNames(*name_, owner->GetDocument(), kNameList);
}

void CTargetDlg::UpdateOk()
{
    if (ok_ && name_) ok_->setEnabled(!Trimmed(name_->currentText().toStdString()).empty());
}

// With no kind offered the box has no current data, and the plain kind is the answer.
std::int32_t CTargetDlg::Kind() const
{
    const QVariant value = kind_ ? kind_->currentData() : QVariant();
    return value.isValid() ? value.toInt() : kPlainTarget;
}

// Returns null, and so keeps the dialog open, when there is no owner, OK is disabled or the name
// is taken. Otherwise the request carries the kind in integer 1, the name in text 2 and the text
// in pointer 3, the places OpenTargetDialog reads them from.
std::unique_ptr<EngineRequest> CTargetDlg::MakeRequest()
{
    LumenwriteView* owner = Owner();
    if (!owner || !ok_->isEnabled()) return nullptr;
    const std::string name = name_->currentText().toStdString();
    // Another target's name is refused; the target's own is not.
    if (!name.empty() && name != opening_) {
        // The list may never have been opened, so the names are read now; without this the search
        // would run on an empty box and find nothing.
        FillNames();
        // Case counts: "Fig" is accepted beside an existing "fig".
        if (name_->findText(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
            ShowAlert(AlertInfo, alertid::kNameUsed, name.c_str());
            name_->setFocus();
            return nullptr;
        }
    }
    auto request = std::make_unique<EngineRequest>(editing_ ? 14 : 11, owner->GetDocument().CommandTarget());
    request->SetPair(0, IdPair(23, 1));
    request->SetInteger(1, Kind());
    request->SetTextString(2, TextString(name.c_str()));
    // The text, as a list the target copies; an emptied text empties a
    // target's.
    if (std::unique_ptr<Element> list = EmbeddedNodeList(0, editing_)) request->SetOwnedPointer(3, std::move(list));
    return request;
}

// The request is built first because it reads the controls and the embedded view. The owner is
// fetched before closing too, so that only local values are used after OnOkCancel.
void CTargetDlg::OnOK()
{
    std::unique_ptr<EngineRequest> request = MakeRequest();
    if (!request) return;
    LumenwriteView* owner = Owner();
    SaveFramePosition(kSection);
    // The dialog closes before the owner changes: its view gives the typing
    // back to the owner first.
    OnOkCancel();
    if (owner) owner->ExecuteRequest(*request);
}

void CTargetDlg::OnCancel()
{
    SaveFramePosition(kSection);
    OnOkCancel();
}

bool OpenTargetDialog(LumenwriteView& view, const EngineRequest* request)
{
    TextString name;
    std::int32_t kind = CTargetDlg::kPlainTarget;
    std::string text;
    if (request) {
        request->GetTextString(2, name);
        request->GetInteger(1, kind);
        void* list = nullptr;
        // The list is turned into markup held in a local string, so the dialog keeps no pointer
        // into the request.
        if (request->GetPointer(3, list) && list) text = objtext::ListText(static_cast<Element*>(list)).c_str();
    } else {
        text = SelectionMarkup(view);
    }
    auto* dialog = new CTargetDlg(&view, request != nullptr);
    dialog->SetOpening(name.c_str(), kind);
    dialog->DefineEmbeddedView(0, CTargetDlg::kViewKind, nullptr, false);
    // A dialog that fails to run is deleted here; one that runs stays open after this function
    // returns.
    if (!dialog->RunInFrame(true, false)) {
        delete dialog;
        return false;
    }
    if (!text.empty()) dialog->SetEmbeddedMarkup(0, text);
    return true;
}
