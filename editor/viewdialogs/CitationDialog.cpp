/*
 * Lets the user enter or edit a citation, a key in a combo box plus an optional remark in an
 * embedded editing view, and turns it into an engine request. OpenCitationDialog takes key and
 * remark from slots 2 and 3 of the given request and puts the remark into the view once the frame
 * runs. On OK, MakeRequest checks the key and writes both values back to the same slots, and the
 * owner view executes the result after the dialog has closed.
 */
#include "CitationDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cctype>
#include <cstring>
#include <functional>

#include "AppAlerts.h"
#include "AsciiText.h"
#include "AutoSubstDialog.h"
#include "DialogHelpers.h"
#include "EngineRequest.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "TextString.h"
#include "AlertIds.h"
#include "DialogIds.h"

namespace {

// Each id serves twice: it looks up the label's text and becomes the widget's object name.
constexpr unsigned kKeyLabel = 6020, kRemarkLabel = 6021;

std::string Trimmed(const std::string& text) { return asciitext::Trimmed(text, asciitext::kWhiteSpace); }


}  // namespace

CCitationDlg::CCitationDlg(LumenwriteView* ownerView, int section, bool editing)
    : CDlgView(dialogid::kCitationDlg, ownerView, 1), section_(section), editing_(editing)
{}

void CCitationDlg::BuildControls()
{
    const DialogTexts texts(dialogid::kCitationDlg);
    setWindowTitle(QString::fromStdString(texts.Caption()));
    auto* column = new QVBoxLayout(this);
    auto* keyLabel = new QLabel(texts.QText(kKeyLabel), this);
    keyLabel->setObjectName(QString::number(kKeyLabel));
    column->addWidget(keyLabel);
    combo_ = new CFillOnOpenCombo(this, [this] { FillKeys(); });
    combo_->setObjectName(QString::number(kKey));
    combo_->setEditable(true);
    // Typed keys stay in the edit field; pressing Enter does not add them to the list.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setMinimumWidth(280);
    keyLabel->setBuddy(combo_);
    column->addWidget(combo_);
    remarkLabel_ = new QLabel(texts.QText(kRemarkLabel), this);
    remarkLabel_->setObjectName(QString::number(kRemarkLabel));
    column->addWidget(remarkLabel_);
    // The remark's editing view takes this placeholder's place.
    placeholder_ = new QWidget(this);
    placeholder_->setObjectName(QString::number(kFirstViewControl));
    placeholder_->setMinimumSize(280, 80);
    placeholder_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(placeholder_, 1);
    QDialogButtonBox* buttons = MakeOkCancelButtons(texts, ok_, cancel_);
    column->addWidget(buttons);
    connect(combo_, &QComboBox::editTextChanged, this, [this] { UpdateOk(); });
    connect(combo_, qOverload<int>(&QComboBox::activated), this, [this] { UpdateOk(); });
}

QWidget* CCitationDlg::ViewPlaceholder(unsigned index) { return index == 0 ? placeholder_ : nullptr; }

bool CCitationDlg::OnInitDialog()
{
    if (!CDlgView::OnInitDialog()) return false;
    remarkLabel_->setBuddy(GetEmbeddedView(0));
    if (!key_.empty()) combo_->setEditText(QString::fromStdString(key_));
    // Needed even without a key: no text change is signalled then, so OK would not be disabled for
    // the empty field.
    UpdateOk();
    combo_->setFocus();
    return true;
}

bool CCitationDlg::RunInFrame(bool show, bool)
{
    if (!CDlgView::RunInFrame(show, true)) return false;
    // The frame's caption: the first field of the title text for a new
    // citation, the second when one is edited.
    TitleFrameWithPart(dialogid::kCitationDlg, editing_ ? 1 : 0);
    RestoreFramePosition(section_);
    combo_->setFocus();
    return true;
}

// Gathers the document's names once per dialog. Later calls return at once, so the list does not
// follow changes made to the document meanwhile.
void CCitationDlg::FillKeys()
{
    if (filled_) return;
    filled_ = true;
    if (LumenwriteView* owner = Owner()) AddDocumentNames(*combo_, owner->GetDocument(), kItemKind);
}

// Tests for emptiness only, without trimming; whether the key is acceptable is decided in
// MakeRequest.
void CCitationDlg::UpdateOk()
{
    if (ok_ && combo_) ok_->setEnabled(!combo_->currentText().isEmpty());
}

std::string CCitationDlg::RemarkText()
{
    ByteBuffer text;
    if (!ConvertEmbeddedContent(0, text)) return std::string();
    return Trimmed(std::string(text.GetData() ? text.GetData() : "", text.GetLength()));
}

// The remark "a{b}" goes on as "a\{b\}", so its braces cannot open or close a group in the markup
// around it.
std::string CCitationDlg::RemarkParagraph(const std::string& header, const std::string& remark)
{
    // Braces and backslashes of the remark are kept as characters.
    std::string escaped;
    for (char c : remark) {
        if (c == '{' || c == '}' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return CAutoSubstDlg::ParagraphsOf(header, escaped);
}

// Builds the request from the current controls, with code 14 for an edited citation and 11 for a
// new one. Returns null without an owner, or when the trimmed key is not a plain name; in the
// latter case the user gets an alert and the focus returns to the key.
std::unique_ptr<EngineRequest> CCitationDlg::MakeRequest()
{
    LumenwriteView* owner = Owner();
    if (!owner) return nullptr;
    const std::string key = Trimmed(combo_->currentText().toStdString());
    if (!IsPlainName(key)) {
        ShowAlert(AlertInfo, alertid::kBadLinkText);
        combo_->setFocus();
        return nullptr;
    }
    auto request = std::make_unique<EngineRequest>(editing_ ? 14 : 11, owner->GetDocument().CommandTarget());
    request->SetPair(0, IdPair(12, 1));
    request->SetInteger(1, 2);
    request->SetTextString(2, TextString(key.c_str()));
    const std::string remark = RemarkText();
    // Slot 3 stays unset when the remark is empty or all white space, since RemarkText trims it.
    if (!remark.empty()) request->SetTextString(3, TextString(remark.c_str()));
    return request;
}

void CCitationDlg::OnOK()
{
    // Must come before closing, because it reads the combo box and the embedded view. A refused
    // key leaves the dialog open for correction.
    std::unique_ptr<EngineRequest> request = MakeRequest();
    if (!request) return;
    LumenwriteView* owner = Owner();
    SaveFramePosition(section_);
    // The dialog closes before the owner changes: its view gives the typing
    // back to the owner first.
    OnOkCancel();
    if (owner) owner->ExecuteRequest(*request);
}

// A null request starts a new citation. True means that the dialog is open, not that a citation
// was made; the dialog is deleted here only if its frame fails to run.
bool OpenCitationDialog(LumenwriteView& view, const EngineRequest* request)
{
    TextString key, remark;
    const bool editing = request != nullptr;
    if (request) {
        request->GetTextString(2, key);
        request->GetTextString(3, remark);
    }
    auto* dialog = new CCitationDlg(&view, CCitationDlg::kSection, editing);
    // The key has to be set before the frame runs, as OnInitDialog copies it into the combo box.
    dialog->SetKeyText(key.c_str());
    dialog->DefineEmbeddedView(0, CCitationDlg::kViewKind, nullptr, false);
    if (!dialog->RunInFrame(true, false)) {
        delete dialog;
        return false;
    }
    if (!remark.IsEmpty()) {
        // The remark goes into a paragraph like the one the view's empty
        // document starts with.
        ByteBuffer empty;
        std::string header;
        if (dialog->ReadEmbeddedContent(0, empty))
            CAutoSubstDlg::ReplacementOf(std::string(empty.GetData() ? empty.GetData() : "", empty.GetLength()), &header);
        const std::string paragraph = CCitationDlg::RemarkParagraph(header, remark.c_str());
        dialog->SetEmbeddedContent(0, paragraph.data(), static_cast<std::uint32_t>(paragraph.size()));
    }
    return true;
}
