#include "CellContentDialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "DialogHelpers.h"
#include "EngineRequest.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "text/ObjectText.h"
#include "DialogIds.h"
#include "RequestCodes.h"

CCellContentDlg::CCellContentDlg(LumenwriteView* ownerView, std::string content)
    : CDlgView(dialogid::kCellContentDlg, ownerView, 1), content_(std::move(content))
{}

void CCellContentDlg::BuildControls()
{
    const DialogTexts texts(dialogid::kCellContentDlg);
    auto* column = new QVBoxLayout(this);
    placeholder_ = new QWidget(this);
    placeholder_->setObjectName(QString::number(kFirstViewControl));
    placeholder_->setMinimumSize(320, 100);
    placeholder_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(placeholder_, 1);
    column->addWidget(MakeOkCancelButtons(texts, ok_, cancel_));
}

QWidget* CCellContentDlg::ViewPlaceholder(unsigned index) { return index == 0 ? placeholder_ : nullptr; }

bool CCellContentDlg::RunInFrame(bool show, bool)
{
    if (!CDlgView::RunInFrame(show, true)) return false;
    TitleFrameWithPart(dialogid::kCellContentDlg, 0);
    // The cell's content, shown as it stands; only an edit counts as a
    // change.
    if (!content_.empty()) SetEmbeddedMarkup(0, content_);
    MarkEmbeddedViewSaved(0);
    if (LumenwriteView* view = GetEmbeddedView(0)) view->setFocus();
    return true;
}

std::unique_ptr<EngineRequest> CCellContentDlg::MakeRequest()
{
    LumenwriteView* owner = Owner();
    if (!owner || !IsEmbeddedViewModified(0)) return nullptr;
    auto request = std::make_unique<EngineRequest>(req::ReqModifyObject, owner->GetDocument().CommandTarget());
    request->SetInteger(0, 1);
    // An emptied view empties the cell.
    request->SetOwnedPointer(1, EmbeddedNodeList(0, true));
    return request;
}

void CCellContentDlg::OnOK()
{
    std::unique_ptr<EngineRequest> request = MakeRequest();
    LumenwriteView* owner = Owner();
    // The dialog closes before the owner changes: its view gives the typing
    // back to the owner first.
    OnOkCancel();
    if (request && owner) owner->ExecuteRequest(*request);
}

bool OpenCellContentDialog(LumenwriteView& view, const EngineRequest& request)
{
    // The request's copy of the cell stays the request's: the dialog keeps
    // its text.
    std::string content;
    void* cell = nullptr;
    if (request.GetPointer(1, cell) && cell) content = objtext::ListText(static_cast<Element*>(cell)).c_str();
    auto* dialog = new CCellContentDlg(&view, std::move(content));
    dialog->DefineEmbeddedView(0, CCellContentDlg::kViewKind, nullptr, false);
    if (!dialog->RunInFrame(true, false)) {
        delete dialog;
        return false;
    }
    return true;
}
