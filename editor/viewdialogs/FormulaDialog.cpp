/*
 * Runs the dialog that inserts a new formula or changes an existing one: the mathematics is typed
 * in embedded view 0 and a combo box picks the computation. OpenFormulaDialog builds the dialog,
 * may hand it the current selection as a seed, and calls RunInFrame, which fills the view from the
 * request or from the seed. OnEmbeddedChange keeps OK enabled while the view has markup. OnOK
 * collects the content and the computation, closes the dialog and then sends one request to the
 * owner view. Holding a request_ is what marks an edit.
 */
#include "FormulaDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "AppAlerts.h"
#include "DialogHelpers.h"
#include "Element.h"
#include "EngineRequest.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "OptionSlots.h"
#include "RcDataCombo.h"
#include "RequestRouting.h"
#include "TextString.h"
#include "ViewFiles.h"
#include "text/ObjectText.h"
#include "AlertIds.h"
#include "DialogIds.h"
#include "RequestCodes.h"

namespace {

constexpr unsigned kKindCaption = 6020, kMathCaption = 6021;
// The list's entries in the order of their values 1-5.
constexpr std::int32_t kComputations[] = {compute::kEvaluate, compute::kEvaluateNumeric, compute::kExpand, compute::kFactor,
                                          compute::kSimplify};
// What the view answers for its selection: a copy of it in pointer 0.

}  // namespace

// Entry values start at 1 and the table at 0, so entry 4 reads kComputations[3], kFactor. Anything
// outside 1-5 gives 0, which ChosenComputation replaces by its default.
std::int32_t CFormulaDlg::ComputationOfEntry(int entry) { return entry >= 1 && entry <= 5 ? kComputations[entry - 1] : 0; }

int CFormulaDlg::EntryOfComputation(std::int32_t code)
{
    for (int entry = 1; entry <= 5; ++entry)
        if (kComputations[entry - 1] == code) return entry;
    return 0;
}

CFormulaDlg::CFormulaDlg(LumenwriteView* ownerView, const EngineRequest* request)
    : CDlgView(dialogid::kFormulaDlg, ownerView, 1), request_(request ? std::make_unique<EngineRequest>(*request) : nullptr)
{}

// Defined here because EngineRequest is only forward declared in the header, and unique_ptr needs
// the complete type to delete it.
CFormulaDlg::~CFormulaDlg() = default;

void CFormulaDlg::SetSeed(std::unique_ptr<Element> seed) { seed_ = std::move(seed); }

void CFormulaDlg::BuildControls()
{
    const DialogTexts texts(dialogid::kFormulaDlg);
    auto* column = new QVBoxLayout(this);
    mathLabel_ = new QLabel(texts.QText(kMathCaption), this);
    mathLabel_->setObjectName(QString::number(kMathCaption));
    column->addWidget(mathLabel_);
    // The formula's editing view takes this placeholder's place.
    placeholder_ = new QWidget(this);
    placeholder_->setObjectName(QString::number(kFirstViewControl));
    placeholder_->setMinimumSize(320, 80);
    placeholder_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(placeholder_, 1);
    kind_ = new QComboBox(this);
    kind_->setObjectName(QString::number(kKind));
    column->addWidget(texts.MakeLabel(kKindCaption, this, kind_));
    column->addWidget(kind_);
    column->addWidget(MakeOkCancelButtons(texts, ok_, cancel_));
}

QWidget* CFormulaDlg::ViewPlaceholder(unsigned index) { return index == 0 ? placeholder_ : nullptr; }

bool CFormulaDlg::OnInitDialog()
{
    if (!CDlgView::OnInitDialog()) return false;
    mathLabel_->setBuddy(GetEmbeddedView(0));
    kind_->setUpdatesEnabled(false);
    FillComboFromRcData(*kind_, kKindList);
    kind_->setUpdatesEnabled(true);
    if (request_) {
        std::int32_t code = 0;
        request_->GetInteger(2, code);
        openingKind_ = code;
        // A code outside the table looks up entry value 0; when the list holds no such value,
        // findData gives -1 and the first row is chosen.
        const int at = kind_->findData(EntryOfComputation(code));
        kind_->setCurrentIndex(at >= 0 ? at : 0);
    } else {
        // What is stored is the row, not the computation code, so reordering the list changes what
        // a saved number selects. A row past the end falls back to 0.
        const int position = viewfiles::ReadInt(kSection, kKey, 0);
        kind_->setCurrentIndex(position >= 0 && position < kind_->count() ? position : 0);
    }
    UpdateOk();
    return true;
}

bool CFormulaDlg::RunInFrame(bool show, bool)
{
    // Passes true for titleGiven because the title is set here, in its edit or new form.
    if (!CDlgView::RunInFrame(show, true)) return false;
    TitleFrameWithPart(dialogid::kFormulaDlg, request_ ? 1 : 0);
    void* source = nullptr;
    if (request_ && request_->GetPointer(1, source) && source) {
        SetEmbeddedMarkup(0, objtext::ListText(static_cast<Element*>(source)).c_str());
    } else if (seed_) {
        SetEmbeddedMarkup(0, objtext::ListText(seed_.get()).c_str());
        seed_.reset();
    }
    UpdateOk();
    if (LumenwriteView* view = GetEmbeddedView(0)) view->setFocus();
    return true;
}

void CFormulaDlg::UpdateOk()
{
    if (ok_) ok_->setEnabled(!EmbeddedMarkup(0).empty());
}

void CFormulaDlg::OnEmbeddedChange(unsigned) { UpdateOk(); }

std::int32_t CFormulaDlg::ChosenComputation() const
{
    const std::int32_t code = kind_->currentIndex() >= 0 ? ComputationOfEntry(kind_->currentData().toInt()) : 0;
    return code != 0 ? code : kFirstComputation;
}

void CFormulaDlg::OnOK()
{
    LumenwriteView* owner = Owner();
    if (!owner || !ok_->isEnabled()) return;
    std::unique_ptr<Element> content = EmbeddedNodeList(0, false);
    if (!content) return;
    // A formula is mathematics within a line: a display cannot be one.
    if (content->RangeContainsKind(kKindDisplay, nullptr, nullptr, true)) {
        ShowAlert(AlertWarning, alertid::kCannotInsertHere);
        return;
    }
    const std::int32_t code = ChosenComputation();
    // The row is remembered even when the formula itself turns out unchanged.
    if (kind_->currentIndex() >= 0) viewfiles::WriteInt(kSection, kKey, kind_->currentIndex());
    // Nothing changed: nothing to send.
    const bool changed = !request_ || IsEmbeddedViewModified(0) || code != openingKind_;
    EngineRequest request(request_ ? 14 : 11, owner->GetDocument().CommandTarget());
    request.SetPair(0, IdPair(22, 1));
    request.SetOwnedPointer(1, std::move(content));
    request.SetInteger(2, code);
    request.SetInteger(3, 1);
    // The dialog closes before the owner changes: its view gives the typing
    // back to the owner first.
    OnOkCancel();
    // request, owner and changed are locals, so nothing of the dialog is read after it has closed.
    if (changed) owner->ExecuteRequest(request);
}

bool OpenFormulaDialog(LumenwriteView& view, const EngineRequest* request)
{
    auto* dialog = new CFormulaDlg(&view, request);
    dialog->DefineEmbeddedView(0, CFormulaDlg::kViewKind, nullptr, false);
    // A new formula starts from the mathematics selected, when there is.
    const OptionSlots* slots = AppOptionSlots();
    if (!request && slots && slots->Value(3) == 1 && slots->Value(0) != 0) {
        EngineRequest selected(req::ReqGetSelectedObject, view.GetDocument().CommandTarget());
        void* content = nullptr;
        // The dialog must own its seed, while selected ends with this block; hence the clone.
        if (view.ExecuteRequest(selected) && selected.GetPointer(0, content) && content)
            dialog->SetSeed(static_cast<Element*>(content)->Clone(nullptr));
    }
    // DefineEmbeddedView and SetSeed come before this call, since RunInFrame fills the view and
    // uses up the seed. On failure the dialog is still owned here and must be deleted.
    if (!dialog->RunInFrame(true, false)) {
        delete dialog;
        return false;
    }
    return true;
}
