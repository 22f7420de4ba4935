/*
 * Edits a link made of a text, a kind, an optional file and a key, and turns it into one engine
 * request for the owner view. OpenTexLinkDialog reads the starting values from a request or takes
 * the selection as the link's text, and SetOpening must store them before RunInFrame, as
 * OnInitDialog fills the controls from them. While the dialog is open, a change of kind or of the
 * embedded text leads to UpdateControls, which decides whether the file controls and OK are
 * enabled. OnOK packs the controls through MakeRequest, closes the dialog and only then lets the
 * owner execute the request.
 */
#include "TexLinkDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "AppResources.h"
#include "DialogHelpers.h"
#include "EngineRequest.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "TextConvert.h"
#include "TextString.h"
#include "text/ObjectText.h"
#include "DialogIds.h"

namespace {

constexpr unsigned kTextCaption = 6020, kKindCaption = 6021, kFileCaption = 6022, kKeyCaption = 6023;
// The kinds' names.
constexpr unsigned kKeyLinkText = 4701, kFileLinkText = 4702, kNoFileLinkText = 4704;
// A node's kind of a link to a key written with a file.
constexpr std::int32_t kFileLinkToLabel = 63266;
// The file dialog: the files a link may name.
constexpr unsigned kFilterText = 4349;
constexpr FileFilterEntry kFilters[] = {{1, kFilterText}, {0, 0}};
// Read-only hidden, the path must exist.
constexpr int kFileDialogFlags = 2052;

}  // namespace

CTexLinkDlg::CTexLinkDlg(LumenwriteView* ownerView, bool editing) : CDlgView(dialogid::kTexLinkDlg, ownerView, 1), editing_(editing) {}

// Maps a node's kind to one of the three the box can offer. A kNoFileLink that does name a file,
// say "a.tex", is shown as kFileLink, and so is kFileLinkToLabel; a kind not known here becomes
// kKeyLink.
std::int32_t CTexLinkDlg::KindShown(std::int32_t kind, const std::string& file)
{
    if (kind == kNoFileLink) return file.empty() ? kNoFileLink : kFileLink;
    if (kind == kFileLink || kind == kFileLinkToLabel) return kFileLink;
    return kKeyLink;
}

void CTexLinkDlg::SetOpening(const std::string& file, const std::string& key, std::int32_t kind)
{
    openingFile_ = file;
    openingKey_ = key;
    // The mapped kind is stored, not the raw one: findData would not find kFileLinkToLabel in the
    // box, and the first row would be chosen instead.
    openingKind_ = KindShown(kind, file);
}

void CTexLinkDlg::BuildControls()
{
    const DialogTexts texts(dialogid::kTexLinkDlg);
    auto* column = new QVBoxLayout(this);
    textLabel_ = new QLabel(texts.QText(kTextCaption), this);
    textLabel_->setObjectName(QString::number(kTextCaption));
    column->addWidget(textLabel_);
    // The link text's editing view takes this placeholder's place.
    placeholder_ = new QWidget(this);
    placeholder_->setObjectName(QString::number(kFirstViewControl));
    placeholder_->setMinimumSize(320, 70);
    placeholder_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(placeholder_, 1);
    kind_ = new QComboBox(this);
    kind_->setObjectName(QString::number(kKind));
    for (const auto& [text, value] :
         {std::pair{kKeyLinkText, kKeyLink}, std::pair{kFileLinkText, kFileLink}, std::pair{kNoFileLinkText, kNoFileLink}}) {
        const TextString name = GetResText(text);
        // The box is filled before its change signal is connected, so the first item becoming
        // current does not run UpdateControls on a half-built dialog.
        if (!name.IsEmpty()) kind_->addItem(QString::fromUtf8(name.c_str()), value);
    }
    column->addWidget(texts.MakeLabel(kKindCaption, this, kind_));
    column->addWidget(kind_);
    auto* fileRow = new QHBoxLayout;
    file_ = new QLineEdit(this);
    file_->setObjectName(QString::number(kFile));
    browse_ = new QPushButton(texts.QText(kBrowse), this);
    browse_->setObjectName(QString::number(kBrowse));
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse_);
    column->addWidget(texts.MakeLabel(kFileCaption, this, file_));
    column->addLayout(fileRow);
    // The callback leaves reading the document's keys to FillKeys instead of doing it while the
    // controls are built.
    key_ = new CFillOnOpenCombo(this, [this] { FillKeys(); });
    key_->setObjectName(QString::number(kKey));
    key_->setEditable(true);
    key_->setInsertPolicy(QComboBox::NoInsert);
    column->addWidget(texts.MakeLabel(kKeyCaption, this, key_));
    column->addWidget(key_);
    column->addWidget(MakeOkCancelButtons(texts, ok_, cancel_));
    connect(kind_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { UpdateControls(); });
    connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
}

QWidget* CTexLinkDlg::ViewPlaceholder(unsigned index) { return index == 0 ? placeholder_ : nullptr; }

// Fills the controls from the opening values after the base's own setup, which must succeed first.
// A kind that is not offered falls back to the first row.
bool CTexLinkDlg::OnInitDialog()
{
    if (!CDlgView::OnInitDialog()) return false;
    textLabel_->setBuddy(GetEmbeddedView(0));
    const int at = kind_->findData(openingKind_);
    kind_->setCurrentIndex(at >= 0 ? at : 0);
    field_.Attach(FileSpec(openingFile_.c_str()), file_, true, kFileDialogFlags, kFilters, 1, 1);
    // Set after Attach, so the field ends up showing the opening file exactly as the link has it,
    // a relative path included.
    file_->setText(QString::fromStdString(openingFile_));
    key_->setEditText(QString::fromStdString(openingKey_));
    // Needed even though the kind box has a change signal: choosing the row that is already
    // current emits none, and the buttons would keep their built state.
    UpdateControls();
    return true;
}

// Titles the frame itself, part 1 when editing and part 0 for a new link, and so tells the base
// that the title is given. Typing starts in the link's text.
bool CTexLinkDlg::RunInFrame(bool show, bool)
{
    if (!CDlgView::RunInFrame(show, true)) return false;
    TitleFrameWithPart(dialogid::kTexLinkDlg, editing_ ? 1 : 0);
    RestoreFramePosition(kSection);
    if (LumenwriteView* view = GetEmbeddedView(0)) view->setFocus();
    return true;
}

// Reads the keys at most once. The list is only a help for picking: MakeRequest does not check the
// typed key against it.
void CTexLinkDlg::FillKeys()
{
    if (filled_) return;
    filled_ = true;
    if (LumenwriteView* owner = Owner()) AddDocumentNames(*key_, owner->GetDocument(), kNameList);
}

// Falls back to kKeyLink when the box is empty and has no current data.
std::int32_t CTexLinkDlg::Kind() const
{
    const QVariant value = kind_ ? kind_->currentData() : QVariant();
    return value.isValid() ? value.toInt() : kKeyLink;
}

// Only enables and disables. The file's name stays in the disabled field, so switching to
// kNoFileLink and back does not lose it; MakeRequest is what leaves it out.
void CTexLinkDlg::UpdateControls()
{
    // A plain address has no file.
    const bool withFile = Kind() != kNoFileLink;
    if (file_) file_->setEnabled(withFile);
    if (browse_) browse_->setEnabled(withFile);
    // A link wants some text.
    if (ok_) ok_->setEnabled(!EmbeddedMarkup(0).empty());
}

// OK depends on the embedded text, so each change there is checked again. The index is not needed,
// as the dialog is constructed with a single view.
void CTexLinkDlg::OnEmbeddedChange(unsigned) { UpdateControls(); }

// Gives the path as seen from the document's folder: "/work/img/a.tex" chosen for
// "/work/doc/main.tex" becomes "../img/a.tex". The work is done on the names alone, without
// looking at the disk. When either path is empty, or no relative path exists, as between two
// Windows drives, the chosen path comes back unchanged; a relative result is written with forward
// slashes.
std::string CTexLinkDlg::RelativeToDocument(const std::string& chosen, const std::string& documentPath)
{
    if (chosen.empty() || documentPath.empty()) return chosen;
    // One parent step for each level of the document's folder the file is
    // not under.
    const std::filesystem::path relative = std::filesystem::path(chosen).lexically_relative(
        std::filesystem::path(documentPath).parent_path());
    return relative.empty() ? chosen : relative.generic_string();
}

void CTexLinkDlg::Browse()
{
    // A false result leaves the field as it was. Otherwise the chosen path is read back from the
    // field and rewritten relative to the document.
    if (!field_.Browse(this)) return;
    LumenwriteView* owner = Owner();
    // An untitled document has no folder: the path stays absolute.
    const std::string document = owner && !owner->GetDocument().IsUntitled() ? std::string(owner->GetDocument().GetPathName().c_str()) : "";
    file_->setText(QString::fromStdString(RelativeToDocument(file_->text().toStdString(), document)));
}

// Returns null, which keeps the dialog open, when there is no owner, OK is disabled or the view
// yields no list. The text goes in pointer 1, the file in text 2, the key in text 3 and the kind
// in integer 4, matching what OpenTexLinkDialog reads.
std::unique_ptr<EngineRequest> CTexLinkDlg::MakeRequest()
{
    LumenwriteView* owner = Owner();
    if (!owner || !ok_->isEnabled()) return nullptr;
    std::unique_ptr<Element> text = EmbeddedNodeList(0, false);
    if (!text) return nullptr;
    auto request = std::make_unique<EngineRequest>(editing_ ? 14 : 11, owner->GetDocument().CommandTarget());
    request->SetPair(0, IdPair(19, 1));
    request->SetOwnedPointer(1, std::move(text));
    const std::int32_t kind = Kind();
    request->SetInteger(4, kind);
    const std::string file = file_->text().toStdString();
    // The field may still hold a file typed before the kind was changed; with kNoFileLink it is
    // not sent. The key below is sent for every kind, even when empty.
    if (kind != kNoFileLink && !file.empty()) request->SetTextString(2, TextString(file.c_str()));
    request->SetTextString(3, TextString(key_->currentText().toStdString().c_str()));
    return request;
}

// Everything the request needs is read while the dialog is still open, and the owner is fetched
// before closing, so that only local values are used afterwards.
void CTexLinkDlg::OnOK()
{
    std::unique_ptr<EngineRequest> request = MakeRequest();
    if (!request) return;
    LumenwriteView* owner = Owner();
    SaveFramePosition(kSection);
    OnOkCancel();
    if (owner) owner->ExecuteRequest(*request);
}

// The frame's position is kept on cancelling too, not just on OK.
void CTexLinkDlg::OnCancel()
{
    SaveFramePosition(kSection);
    OnOkCancel();
}

bool OpenTexLinkDialog(LumenwriteView& view, const EngineRequest* request)
{
    TextString file, key;
    std::int32_t kind = CTexLinkDlg::kKeyLink;
    std::string text;
    if (request) {
        request->GetTextString(2, file);
        request->GetTextString(3, key);
        request->GetInteger(4, kind);
        void* list = nullptr;
        // Copied into a local string as markup, so nothing in the dialog refers to the request's
        // list.
        if (request->GetPointer(1, list) && list) text = objtext::ListText(static_cast<Element*>(list)).c_str();
    } else {
        text = SelectionMarkup(view);
    }
    auto* dialog = new CTexLinkDlg(&view, request != nullptr);
    dialog->SetOpening(file.c_str(), key.c_str(), kind);
    dialog->DefineEmbeddedView(0, CTexLinkDlg::kViewKind, nullptr, false);
    if (!dialog->RunInFrame(true, false)) {
        delete dialog;
        return false;
    }
    // An empty text is skipped and the view stays as the run left it; OK is then disabled until
    // something is typed.
    if (!text.empty()) dialog->SetEmbeddedMarkup(0, text);
    return true;
}
