/*
 * Runs the dialog that makes or changes a hypertext link. OpenZksLinkDialog takes the opening
 * values from a request or from the selection, defines the view slots, runs the dialog and then
 * puts the texts into its views. Changes in the views come back through OnEmbeddedChange, which
 * decides whether OK is enabled. On OK, MakeRequest packs the controls into the same numbered
 * slots that OpenZksLinkDialog reads, the dialog closes, and the owner view executes the request.
 */
#include "ZksLinkDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogHelpers.h"
#include "EngineRequest.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "TexLinkDialog.h"
#include "TextString.h"
#include "text/ObjectText.h"
#include "DialogIds.h"

namespace {

// The labels of the three texts' views, of the file and of the name.
constexpr unsigned kTextCaptions[CZksLinkDlg::kViews] = {6011, 6012, 6013};
constexpr unsigned kFileCaption = 6022, kNameCaption = 6023;
// The file dialog: the files a link may name (as for the TeX link).
constexpr unsigned kFilterText = 4349;
constexpr FileFilterEntry kFilters[] = {{1, kFilterText}, {0, 0}};
// Read-only hidden, the path must exist.
constexpr int kFileDialogFlags = 2052;

}  // namespace

CZksLinkDlg::CZksLinkDlg(LumenwriteView* ownerView, bool editing) : CDlgView(dialogid::kZksLinkDlg, ownerView, kViews), editing_(editing) {}

void CZksLinkDlg::SetOpening(const std::string& file, const std::string& name)
{
    openingFile_ = file;
    openingName_ = name;
}

void CZksLinkDlg::BuildControls()
{
    const DialogTexts texts(dialogid::kZksLinkDlg);
    auto* column = new QVBoxLayout(this);
    for (unsigned i = 0; i < kViews; ++i) {
        labels_[i] = new QLabel(texts.QText(kTextCaptions[i]), this);
        labels_[i]->setObjectName(QString::number(kTextCaptions[i]));
        column->addWidget(labels_[i]);
        // Each text's editing view takes its placeholder's place; the
        // screen text is the one that matters most, so it gets the room.
        placeholders_[i] = new QWidget(this);
        placeholders_[i]->setObjectName(QString::number(kFirstViewControl + i));
        placeholders_[i]->setMinimumSize(340, i == 0 ? 60 : 40);
        placeholders_[i]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The stretch factors are 2, 1 and 1, so the screen text gets about half of the height the
        // three texts share.
        column->addWidget(placeholders_[i], i == 0 ? 2 : 1);
    }
    auto* fileRow = new QHBoxLayout;
    file_ = new QLineEdit(this);
    file_->setObjectName(QString::number(kFile));
    browse_ = new QPushButton(texts.QText(kBrowse), this);
    browse_->setObjectName(QString::number(kBrowse));
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse_);
    column->addWidget(texts.MakeLabel(kFileCaption, this, file_));
    column->addLayout(fileRow);
    // The combo is handed FillNames as a callback instead of being filled here, so building the
    // dialog does not read the document's names.
    name_ = new CFillOnOpenCombo(this, [this] { FillNames(); });
    name_->setObjectName(QString::number(kName));
    name_->setEditable(true);
    // A typed name that is not in the list stays in the edit field and is not added to the list on
    // Enter.
    name_->setInsertPolicy(QComboBox::NoInsert);
    column->addWidget(texts.MakeLabel(kNameCaption, this, name_));
    column->addWidget(name_);
    column->addWidget(MakeOkCancelButtons(texts, ok_, cancel_));
    connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
}

QWidget* CZksLinkDlg::ViewPlaceholder(unsigned index) { return index < kViews ? placeholders_[index] : nullptr; }

bool CZksLinkDlg::OnInitDialog()
{
    if (!CDlgView::OnInitDialog()) return false;
    // The buddies are set here and not in BuildControls because the labels point at the editing
    // views, which take the place of the placeholders later.
    for (unsigned i = 0; i < kViews; ++i) labels_[i]->setBuddy(GetEmbeddedView(i));
    field_.Attach(FileSpec(openingFile_.c_str()), file_, true, kFileDialogFlags, kFilters, 1, 1);
    // Set after Attach, so the field shows the opening file as it was given, whatever Attach wrote
    // there.
    file_->setText(QString::fromStdString(openingFile_));
    name_->setEditText(QString::fromStdString(openingName_));
    // OpenZksLinkDialog sets the texts after the run has started, so this is just the starting
    // state; later changes update it through OnEmbeddedChange.
    UpdateOk();
    return true;
}

bool CZksLinkDlg::RunInFrame(bool show, bool)
{
    // The base class is told that the title is given, whatever the caller passed, because the next
    // line sets it: part 1 for a link being changed, part 0 for a new one.
    if (!CDlgView::RunInFrame(show, true)) return false;
    TitleFrameWithPart(dialogid::kZksLinkDlg, editing_ ? 1 : 0);
    RestoreFramePosition(kSection);
    if (LumenwriteView* view = GetEmbeddedView(0)) view->setFocus();
    return true;
}

void CZksLinkDlg::FillNames()
{
    if (filled_) return;
    // Set before the owner is looked up, so the document is asked for its names at most once per
    // dialog, even when there is no owner.
    filled_ = true;
    if (LumenwriteView* owner = Owner()) AddDocumentNames(*name_, owner->GetDocument(), kNameList);
}

// A link wants some text on screen.
void CZksLinkDlg::UpdateOk()
{
    // The null check allows a change notice that comes before BuildControls has made the button.
    if (ok_) ok_->setEnabled(!EmbeddedMarkup(0).empty());
}

// The index is ignored because the first text alone decides about OK; a change in another view
// merely repeats the check.
void CZksLinkDlg::OnEmbeddedChange(unsigned) { UpdateOk(); }

void CZksLinkDlg::Browse()
{
    if (!field_.Browse(this)) return;
    LumenwriteView* owner = Owner();
    // An untitled document has no folder: the path stays absolute.
    const std::string document = owner && !owner->GetDocument().IsUntitled() ? std::string(owner->GetDocument().GetPathName().c_str()) : "";
    // The chosen path is read back from the line edit that Attach tied to the field, then replaced
    // there by its relative form.
    file_->setText(QString::fromStdString(CTexLinkDlg::RelativeToDocument(file_->text().toStdString(), document)));
}

// Returns null, and sends nothing, when there is no owner, OK is disabled or the screen text
// yields no node list. Slot 0 holds a pair, 1 to 3 the texts, 4 the file and 5 the name; an empty
// file or name leaves its slot unset.
std::unique_ptr<EngineRequest> CZksLinkDlg::MakeRequest()
{
    LumenwriteView* owner = Owner();
    if (!owner || !ok_->isEnabled()) return nullptr;
    std::unique_ptr<Element> text = EmbeddedNodeList(0, false);
    if (!text) return nullptr;
    auto request = std::make_unique<EngineRequest>(editing_ ? 14 : 11, owner->GetDocument().CommandTarget());
    request->SetPair(0, IdPair(24, 1));
    request->SetOwnedPointer(1, std::move(text));
    // An emptied printed text is sent as none: the link then has none.
    for (unsigned i = 1; i < kViews; ++i)
        if (std::unique_ptr<Element> part = EmbeddedNodeList(i, false)) request->SetOwnedPointer(static_cast<int>(i) + 1, std::move(part));
    const std::string file = file_->text().toStdString();
    if (!file.empty()) request->SetTextString(4, TextString(file.c_str()));
    const std::string name = name_->currentText().toStdString();
    if (!name.empty()) request->SetTextString(5, TextString(name.c_str()));
    return request;
}

void CZksLinkDlg::OnOK()
{
    // Built while the views still hold their text. Without a request the dialog simply stays open.
    std::unique_ptr<EngineRequest> request = MakeRequest();
    if (!request) return;
    // Fetched before closing; after OnOkCancel the code uses local variables alone and does not
    // depend on the dialog still existing.
    LumenwriteView* owner = Owner();
    SaveFramePosition(kSection);
    // The dialog closes before the owner changes: its views give the typing
    // back to the owner first.
    OnOkCancel();
    if (owner) owner->ExecuteRequest(*request);
}

void CZksLinkDlg::OnCancel()
{
    SaveFramePosition(kSection);
    OnOkCancel();
}

bool OpenZksLinkDialog(LumenwriteView& view, const EngineRequest* request)
{
    TextString file, name;
    std::string texts[CZksLinkDlg::kViews];
    if (request) {
        request->GetTextString(4, file);
        request->GetTextString(5, name);
        for (unsigned i = 0; i < CZksLinkDlg::kViews; ++i) {
            void* list = nullptr;
            if (request->GetPointer(static_cast<int>(i) + 1, list) && list)
                texts[i] = objtext::ListText(static_cast<Element*>(list)).c_str();
        }
    } else {
        // A new link starts with the selection as its screen text; the two printed texts start
        // empty.
        texts[0] = SelectionMarkup(view);
    }
    auto* dialog = new CZksLinkDlg(&view, request != nullptr);
    dialog->SetOpening(file.c_str(), name.c_str());
    // The slots must be defined before the run, since the views are made along with the window.
    for (unsigned i = 0; i < CZksLinkDlg::kViews; ++i) dialog->DefineEmbeddedView(i, CZksLinkDlg::kViewKind, nullptr, false);
    if (!dialog->RunInFrame(true, false)) {
        // A dialog that did not start is deleted here; one that did is left running when this
        // function returns.
        delete dialog;
        return false;
    }
    // Markup can go in only now that the run has created the views; empty texts are skipped.
    for (unsigned i = 0; i < CZksLinkDlg::kViews; ++i)
        if (!texts[i].empty()) dialog->SetEmbeddedMarkup(i, texts[i]);
    return true;
}
