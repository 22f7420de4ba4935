/*
 * Edits one lead-in by keeping a copy of the request that describes it and sending a changed copy
 * back. OpenLeadinDialog creates the dialog, defines its one embedded view, runs it in a frame and
 * then fills the view from the list in slot 2, while OnInitDialog takes the title from slot 1. On
 * OK, MakeRequest checks the title and writes title and content into the same two slots, and OnOK
 * has the owner view execute the result once the dialog has closed.
 */
#include "LeadinDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "AppAlerts.h"
#include "DialogHelpers.h"
#include "EngineRequest.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "TextString.h"
#include "text/ObjectText.h"
#include "AlertIds.h"
#include "DialogIds.h"
#include "RequestCodes.h"

namespace {

constexpr unsigned kNameCaption = 6020, kContentCaption = 6021;

}  // namespace

CLeadinDlg::CLeadinDlg(LumenwriteView* ownerView, const EngineRequest& request)
    : CDlgView(dialogid::kLeadinDlg, ownerView, 1), request_(std::make_unique<EngineRequest>(request))
{}

CLeadinDlg::~CLeadinDlg() = default;

// Tests byte by byte as unsigned, so the bytes of a UTF-8 letter pass: "é" is 195 and 169, both
// accepted. "50%" is refused at its last character, and an empty title passes because the loop
// never runs.
bool CLeadinDlg::IsTitle(const std::string& text)
{
    for (unsigned char c : text)
        if (c < 32 || c == 127 || std::string("#$%~\\{}").find(static_cast<char>(c)) != std::string::npos) return false;
    return true;
}

void CLeadinDlg::BuildControls()
{
    const DialogTexts texts(dialogid::kLeadinDlg);
    auto* column = new QVBoxLayout(this);
    name_ = new QComboBox(this);
    name_->setObjectName(QString::number(kName));
    name_->setEditable(true);
    name_->setInsertPolicy(QComboBox::NoInsert);
    name_->setMinimumWidth(300);
    column->addWidget(texts.MakeLabel(kNameCaption, this, name_));
    column->addWidget(name_);
    contentLabel_ = new QLabel(texts.QText(kContentCaption), this);
    contentLabel_->setObjectName(QString::number(kContentCaption));
    column->addWidget(contentLabel_);
    // The content's editing view takes this placeholder's place.
    placeholder_ = new QWidget(this);
    placeholder_->setObjectName(QString::number(kFirstViewControl));
    placeholder_->setMinimumSize(300, 70);
    placeholder_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(placeholder_, 1);
    column->addWidget(MakeOkCancelButtons(texts, ok_, cancel_));
}

QWidget* CLeadinDlg::ViewPlaceholder(unsigned index) { return index == 0 ? placeholder_ : nullptr; }

bool CLeadinDlg::OnInitDialog()
{
    if (!CDlgView::OnInitDialog()) return false;
    contentLabel_->setBuddy(GetEmbeddedView(0));
    if (LumenwriteView* owner = Owner()) AddDocumentNames(*name_, owner->GetDocument(), kNameList);
    TextString title;
    request_->GetTextString(1, title);
    // Set after the names are added, because inserting into an empty combo box selects its first
    // item and would overwrite the edit text.
    name_->setEditText(QString::fromUtf8(title.c_str()));
    return true;
}

bool CLeadinDlg::RunInFrame(bool show, bool)
{
    if (!CDlgView::RunInFrame(show, true)) return false;
    TitleFrameWithPart(dialogid::kLeadinDlg, 1);
    name_->setFocus();
    return true;
}

std::unique_ptr<EngineRequest> CLeadinDlg::MakeRequest()
{
    const std::string title = name_->currentText().toStdString();
    if (!IsTitle(title)) {
        ShowAlert(AlertInfo, alertid::kNotPlain);
        name_->setFocus();
        return nullptr;
    }
    // Working on a copy keeps the slots the dialog does not edit and leaves request_ as it was
    // opened.
    auto request = std::make_unique<EngineRequest>(*request_);
    request->SetCode(req::ReqModifyObject);
    request->SetPair(0, IdPair(15, 1));
    request->SetTextString(1, TextString(title.c_str()));
    // An emptied content is sent as none: the lead-in then has none.
    if (std::unique_ptr<Element> content = EmbeddedNodeList(0, false)) request->SetOwnedPointer(2, std::move(content));
    else request->ClearSlot(2);
    return request;
}

void CLeadinDlg::OnOK()
{
    // A refused title gives null, and the dialog then stays open with the focus on the name.
    // Request and owner are held in locals, so nothing after the close reads the dialog.
    std::unique_ptr<EngineRequest> request = MakeRequest();
    if (!request) return;
    LumenwriteView* owner = Owner();
    // The dialog closes before the owner changes: its view gives the typing
    // back to the owner first.
    OnOkCancel();
    if (owner) owner->ExecuteRequest(*request);
}

bool OpenLeadinDialog(LumenwriteView& view, const EngineRequest& request)
{
    std::string content;
    void* list = nullptr;
    if (request.GetPointer(2, list) && list) content = objtext::ListText(static_cast<Element*>(list)).c_str();
    auto* dialog = new CLeadinDlg(&view, request);
    dialog->DefineEmbeddedView(0, CLeadinDlg::kViewKind, nullptr, false);
    if (!dialog->RunInFrame(true, false)) {
        delete dialog;
        return false;
    }
    // The markup goes in last, once RunInFrame has succeeded. On failure the dialog is deleted
    // above and the content is dropped.
    if (!content.empty()) dialog->SetEmbeddedMarkup(0, content);
    return true;
}
