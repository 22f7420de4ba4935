/*
 * Creates or changes a note, and shows a result text in a window of its own. OpenNoteDialog turns
 * a request into an Opening, runs CTexButtonNoteDlg in a frame and then puts the text into its
 * embedded view; without a request the dialog makes a new note. The kind, number and part live in
 * the dialog's members, which KindChosen and the modal CNoteOptionsDlg change and MakeRequest
 * reads on OK. OpenResultViewer follows the same steps for CResultViewDlg, which sends no request
 * back.
 */
#include "NoteDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "AsciiText.h"
#include "DialogHelpers.h"
#include "EngineRequest.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "TextConvert.h"
#include "SpinEdit.h"
#include "TextString.h"
#include "ViewDialogs.h"
#include "TagPropertyStore.h"
#include "DialogIds.h"

namespace {

constexpr int kWholeNumbers = 5;  // the spin edit's unit of plain whole numbers
constexpr unsigned kKindCaption = 6020, kTextCaption = 6021;
constexpr std::size_t kTitleLimit = 77;

std::string Lower(std::string text) { return asciitext::Lowered(std::move(text)); }

std::string StringText(unsigned id) { return GetResText(id).c_str(); }

// The built-in kinds are recognised by their resource text, ignoring letter case, so a name counts
// as built in only if it matches the text the resources hold.
bool SameName(const std::string& a, unsigned id) { return Lower(a) == Lower(StringText(id)); }

// A note's text is paragraphs (a note may hold several); text from
// elsewhere may be a line of markup, shown as the view's one paragraph.
void ShowText(CDlgView& dialog, const std::string& text)
{
    if (text.empty()) return;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for a prefix. Text with \PARA{ further in still goes in as markup.
    if (text.rfind("\\PARA{", 0) == 0) dialog.SetEmbeddedContent(0, text.data(), static_cast<std::uint32_t>(text.size()));
    else dialog.SetEmbeddedMarkup(0, text);
}

std::string RequestText(const EngineRequest& request, int slot)
{
    // A slot without text reads as an empty string, so callers need no separate test.
    TextString text;
    return request.GetTextString(slot, text) ? std::string(text.c_str()) : std::string();
}

}  // namespace

// ---- Options ----------------------------------------------------------------------------------

CNoteOptionsDlg::CNoteOptionsDlg(QWidget* parent, int number, char part) : QDialog(parent), number_(number), part_(part)
{
    const DialogTexts texts(dialogid::kNoteOptionsDlg);
    setWindowTitle(QString::fromStdString(texts.Caption()));
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto* row = new QHBoxLayout;
    numbered_ = new QCheckBox(texts.QText(kNumbered), this);
    numbered_->setObjectName(QString::number(kNumbered));
    field_ = new CSpinEdit(this);
    field_->CreateSpinButton(kNumber, this, kArrows);
    // No number of its own: the field offers 1 and waits for the check.
    field_->SetRange(1, kLargest, number == 0 ? 1 : number, false, 0, kWholeNumbers);
    // Done before toggled is connected, so opening with a number does not move the focus to the
    // field. UpdateNumber at the end of the constructor sets the field's first state instead.
    numbered_->setChecked(number != 0);
    row->addWidget(numbered_);
    row->addWidget(field_->Holder());
    row->addStretch(1);
    column->addLayout(row);
    auto* label = texts.MakeLabel(kLabel, this, field_);
    label->hide();  // named by the field's alerts only
    parts_ = new QButtonGroup(this);
    // Each button's control id is also its id in the group, so accept can compare checkedId with
    // these constants directly.
    for (unsigned id : {kMarkOnly, kTextOnly, kBoth}) {
        auto* radio = new QRadioButton(texts.QText(id), this);
        radio->setObjectName(QString::number(id));
        parts_->addButton(radio, static_cast<int>(id));
        column->addWidget(radio);
    }
    // Any part other than 'm' and 't' counts as both, so one button is always checked.
    const unsigned chosen = part == 'm' ? kMarkOnly : part == 't' ? kTextOnly : kBoth;
    parts_->button(static_cast<int>(chosen))->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    // The dialog's own accept is connected, so the number is checked before the dialog can close.
    connect(buttons, &QDialogButtonBox::accepted, this, &CNoteOptionsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    connect(numbered_, &QCheckBox::toggled, this, [this](bool on) {
        UpdateNumber();
        // Asked for a number of its own: the number is typed next.
        if (on) field_->FocusAndSelect();
    });
    UpdateNumber();
}

void CNoteOptionsDlg::UpdateNumber() { field_->Holder()->setEnabled(numbered_->isChecked()); }

// Number 0 means the note has no number of its own: with the box unticked the result is 0 even if
// the field shows 7. The members change only after the field has passed, so a refused or cancelled
// dialog still holds the values it was opened with.
void CNoteOptionsDlg::accept()
{
    int number = 0;
    if (numbered_->isChecked()) {
        // A number out of range or no number keeps the dialog.
        if (!field_->Validate() || !field_->GetValue(&number)) {
            field_->ReportInvalidValue(this, kLabel);
            field_->FocusAndSelect();
            return;
        }
    }
    number_ = number;
    const int chosen = parts_->checkedId();
    part_ = chosen == static_cast<int>(kMarkOnly) ? 'm' : chosen == static_cast<int>(kTextOnly) ? 't' : 'b';
    QDialog::accept();
}

// ---- Note dialog ------------------------------------------------------------------------------

CTexButtonNoteDlg::CTexButtonNoteDlg(LumenwriteView* ownerView, const Opening& opening)
    : CDlgView(dialogid::kTexButtonNoteDlg, ownerView, 1), opening_(opening), subtype_(opening.subtype), number_(opening.number),
      part_(opening.part), name_(opening.name)
{
    // Only a footnote has a number and parts.
    if (subtype_ != kFootnote) {
        number_ = 0;
        part_ = 'b';
    }
}

// A name that is neither built-in kind counts as a tag's note, an empty name included.
std::int32_t CTexButtonNoteDlg::SubtypeOfName(const std::string& name)
{
    if (SameName(name, kFootnoteName)) return kFootnote;
    if (SameName(name, kMarginNoteName)) return kMarginNote;
    return kTagNote;
}

void CTexButtonNoteDlg::BuildControls()
{
    const DialogTexts texts(dialogid::kTexButtonNoteDlg);
    auto* column = new QVBoxLayout(this);
    kind_ = new QComboBox(this);
    kind_->setObjectName(QString::number(kKind));
    column->addWidget(texts.MakeLabel(kKindCaption, this, kind_));
    auto* row = new QHBoxLayout;
    row->addWidget(kind_, 1);
    options_ = new QPushButton(texts.QText(kOptions), this);
    options_->setObjectName(QString::number(kOptions));
    row->addWidget(options_);
    column->addLayout(row);
    textLabel_ = new QLabel(texts.QText(kTextCaption), this);
    textLabel_->setObjectName(QString::number(kTextCaption));
    column->addWidget(textLabel_);
    // The note's editing view takes this placeholder's place.
    placeholder_ = new QWidget(this);
    placeholder_->setObjectName(QString::number(kFirstViewControl));
    placeholder_->setMinimumSize(340, 90);
    placeholder_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(placeholder_, 1);
    column->addWidget(MakeOkCancelButtons(texts, ok_, cancel_));
    connect(options_, &QPushButton::clicked, this, [this] { RunOptions(); });
    // The activated signal comes only from the user's choice, so setCurrentIndex in FillKinds does
    // not run KindChosen.
    connect(kind_, &QComboBox::activated, this, [this] { KindChosen(); });
}

QWidget* CTexButtonNoteDlg::ViewPlaceholder(unsigned index) { return index == 0 ? placeholder_ : nullptr; }

// Fills the list and finds the entry for the note's kind, trying the built-in kinds, then the
// style's tags, then the note's own name added as an entry, and last the footnote. It may change
// subtype_ and name_, so it must run before anything that depends on them.
void CTexButtonNoteDlg::FillKinds()
{
    kind_->clear();
    int selected = -1;
    for (unsigned id : {kFootnoteName, kMarginNoteName}) {
        kind_->addItem(QString::fromStdString(StringText(id)));
        const std::int32_t subtype = id == kFootnoteName ? kFootnote : kMarginNote;
        // A note without a name is matched by its kind alone; one with a name must match that too.
        // The name then takes the spelling of the resource text.
        if (subtype_ == subtype && (name_.empty() || SameName(name_, id))) {
            selected = kind_->count() - 1;
            name_ = StringText(id);
        }
    }
    // The style's note tags; one named as a built-in kind shares its entry.
    LumenwriteView* owner = Owner();
    TagPropertyStore* tags = owner ? owner->GetDocument().Tags() : nullptr;
    if (tags) {
        const int kinds[] = {kNoteTagClass, 0};
        ByteBuffer names;
        std::vector<int> ids;
        const int count = tags->CollectTagsByFlags(kinds, 0, names, ids);
        const char* at = names.GetData();
        const char* end = at ? at + names.GetLength() : nullptr;
        // The names lie one after another, each ended by a null character, so the step is the
        // length plus 1. The walk ends at the buffer's end, at an empty name or after count names,
        // whichever comes first.
        for (int i = 0; at && at < end && *at && i < count; ++i) {
            const std::string name = at;
            at += name.size() + 1;
            if (SameName(name, kFootnoteName) || SameName(name, kMarginNoteName)) continue;
            kind_->addItem(QString::fromStdString(name));
            if (selected < 0 && Lower(name) == Lower(name_)) selected = kind_->count() - 1;
        }
    }
    // A tag's note whose tag the style no longer has keeps its name.
    if (selected < 0 && subtype_ == kTagNote && !name_.empty()) {
        kind_->addItem(QString::fromStdString(name_));
        selected = kind_->count() - 1;
    }
    if (selected < 0) {
        // Nothing matched, as for a tag's note without a name. Index 0 is the footnote, because
        // the built-in kinds are added first.
        selected = 0;
        subtype_ = kFootnote;
        name_ = StringText(kFootnoteName);
    }
    kind_->setCurrentIndex(selected);
}

bool CTexButtonNoteDlg::OnInitDialog()
{
    if (!CDlgView::OnInitDialog()) return false;
    textLabel_->setBuddy(GetEmbeddedView(0));
    // Comes before the title and the options button, which both use the kind that FillKinds
    // settles on.
    FillKinds();
    // The kind of a note is what it is: it changes only by a new note.
    kind_->setEnabled(!opening_.editing);
    if (opening_.editing) {
        std::string title = DialogTexts(dialogid::kTexButtonNoteDlg).Text(kTitleControl);
        if (subtype_ != kFootnote && !name_.empty()) title += " - " + name_;
        // Passing 'b' says that the title holds no part yet. With another value TitleWithPart
        // would cut at the last " - " and lose the tag's name just added.
        titleBase_ = TitleWithPart(title, 'b');
    }
    options_->setEnabled(subtype_ == kFootnote);
    UpdateOk();
    return true;
}

bool CTexButtonNoteDlg::RunInFrame(bool show, bool)
{
    if (!CDlgView::RunInFrame(show, true)) return false;
    // A new note is titled by the dialog's caption, an edited one by its
    // kind (and its part).
    const std::string title = titleBase_.empty() ? TitleWithPart(DialogTexts(dialogid::kTexButtonNoteDlg).Caption(), 'b') : titleBase_;
    if (Frame()) Frame()->setWindowTitle(QString::fromStdString(title));
    if (LumenwriteView* view = GetEmbeddedView(0)) view->setFocus();
    return true;
}

// Replaces the part at the end of a title: the old one is cut at the last " - ", then part_ is
// added unless it is 'b'. If the texts were "Mark" and "Text", "Note - Mark" with oldPart 'm' and
// part_ 't' becomes "Note - Text", and with part_ 'b' it becomes "Note".
std::string CTexButtonNoteDlg::TitleWithPart(std::string title, char oldPart) const
{
    const DialogTexts texts(dialogid::kTexButtonNoteDlg);
    if (oldPart != 'b') {
        const std::size_t dash = title.rfind(" - ");
        if (dash != std::string::npos) title.erase(dash);
    }
    if (part_ != 'b') title += " - " + texts.Text(part_ == 'm' ? kMarkOnlyText : kTextOnlyText);
    if (title.size() > kTitleLimit) title.resize(kTitleLimit);
    return title;
}

void CTexButtonNoteDlg::KindChosen()
{
    const std::string name = kind_->currentText().toStdString();
    subtype_ = SubtypeOfName(name);
    name_ = name;
    // Leaving a footnote that had a part resets the options, so the title loses the part and OK
    // asks for text again. If the part is already 'b', number_ may keep its value, but MakeRequest
    // sends it for a footnote only.
    if (subtype_ != kFootnote && part_ != 'b') TakeOptions(0, 'b');
    options_->setEnabled(subtype_ == kFootnote);
    UpdateOk();
}

void CTexButtonNoteDlg::TakeOptions(int number, char part)
{
    // TitleWithPart reads the new part from part_ and needs the old one to know whether there is
    // an ending to cut, so the old value is kept before the members change.
    const char old = part_;
    number_ = number;
    part_ = part;
    if (old != part && Frame()) {
        const std::string title = TitleWithPart(Frame()->windowTitle().toStdString(), old);
        Frame()->setWindowTitle(QString::fromStdString(title));
    }
    UpdateOk();
}

void CTexButtonNoteDlg::RunOptions()
{
    if (subtype_ != kFootnote) return;
    CNoteOptionsDlg options(this, number_, part_);
    // Cancelling leaves number, part and title as they were.
    if (RunViewModal(options) != QDialog::Accepted) return;
    TakeOptions(options.Number(), options.Part());
}

// A footnote's mark alone has no text; every other note wants one.
void CTexButtonNoteDlg::UpdateOk()
{
    if (ok_) ok_->setEnabled(part_ == 'm' || !EmbeddedMarkup(0).empty());
}

void CTexButtonNoteDlg::OnEmbeddedChange(unsigned) { UpdateOk(); }

std::unique_ptr<EngineRequest> CTexButtonNoteDlg::MakeRequest()
{
    LumenwriteView* owner = Owner();
    // Null here makes OnOK leave the dialog open, so a note that still lacks its text is not sent.
    if (!owner || !ok_->isEnabled()) return nullptr;
    // The first code changes the note the dialog was opened on, the second inserts a new one.
    // Slots 1 to 5 are laid out as OpenNoteDialog reads them.
    auto request = std::make_unique<EngineRequest>(opening_.editing ? 14 : 11, owner->GetDocument().CommandTarget());
    request->SetPair(0, IdPair(12, 1));
    request->SetInteger(1, subtype_);
    if (subtype_ == kFootnote) {
        // Slot 2 stays unset for a footnote without a number of its own; OpenNoteDialog would
        // likewise keep the opening's default for it.
        if (number_ != 0) request->SetInteger(2, number_);
        const char letter[2] = {part_, 0};
        request->SetTextString(3, TextString(letter));
    }
    // The note's text as its paragraphs; none when the view is empty (the
    // changed note then keeps no text).
    ByteBuffer paragraphs;
    std::string text;
    if (!EmbeddedMarkup(0).empty() && ReadEmbeddedContent(0, paragraphs) && paragraphs.GetData())
        text.assign(paragraphs.GetData(), paragraphs.GetLength());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    // A new note without text leaves the slot unset, as with a footnote's mark alone. An edited
    // note sends even an empty text, so that the change reaches the request.
    if (!text.empty() || opening_.editing) request->SetTextString(4, TextString(text.c_str()));
    request->SetTextString(5, TextString(name_.c_str()));
    return request;
}

void CTexButtonNoteDlg::OnOK()
{
    std::unique_ptr<EngineRequest> request = MakeRequest();
    if (!request) return;
    // Owner and request are in locals before the close, so no member is read afterwards.
    LumenwriteView* owner = Owner();
    // The dialog closes before the owner changes: its view gives the typing
    // back to the owner first.
    OnOkCancel();
    if (owner) owner->ExecuteRequest(*request);
}

bool OpenNoteDialog(LumenwriteView& view, const EngineRequest* request)
{
    CTexButtonNoteDlg::Opening opening;
    if (request) {
        opening.editing = true;
        std::int32_t value = 0;
        if (request->GetInteger(1, value)) opening.subtype = value;
        if (request->GetInteger(2, value)) opening.number = value;
        const std::string part = RequestText(*request, 3);
        // The whole string must be "m" or "t"; an empty or longer text gives 'b'.
        opening.part = part == "m" || part == "t" ? part[0] : 'b';
        opening.text = RequestText(*request, 4);
        TextString name;
        if (request->GetTextString(5, name) && !name.IsEmpty()) {
            opening.name = name.c_str();
            // The name outweighs the kind in slot 1: a request that says footnote but names a tag
            // opens as that tag's note.
            opening.subtype = CTexButtonNoteDlg::SubtypeOfName(opening.name);
        }
    }
    auto* dialog = new CTexButtonNoteDlg(&view, opening);
    dialog->DefineEmbeddedView(0, CTexButtonNoteDlg::kViewKind, nullptr, false);
    if (!dialog->RunInFrame(true, false)) {
        delete dialog;
        return false;
    }
    // The text goes in only after the frame has run. If the frame fails, the dialog is deleted
    // above and no text is set.
    ShowText(*dialog, opening.text);
    return true;
}

// ---- Result viewer ----------------------------------------------------------------------------

CResultViewDlg::CResultViewDlg(LumenwriteView* ownerView, std::int32_t kind, const std::string& caption)
    : CDlgView(dialogid::kResultViewDlg, ownerView, 1), kind_(kind), caption_(caption)
{
    if (caption_.empty()) {
        // Kinds 9, 10 and 11 pick captions 0, 1 and 2. Any other kind, say 20, gets caption 1, the
        // same as kind 10, so the index stays in range.
        const std::int32_t index = kind_ >= 9 && kind_ <= 11 ? kind_ - 9 : 1;
        caption_ = StringText(kCaptions[index]);
    }
}

// The reverse of the constructor's choice: it returns one of the three kinds that the constructor
// maps to a caption, with 11 for every name that is not built in.
std::int32_t CResultViewDlg::KindOfCaption(const std::string& caption)
{
    if (SameName(caption, CTexButtonNoteDlg::kFootnoteName)) return 9;
    if (SameName(caption, CTexButtonNoteDlg::kMarginNoteName)) return 10;
    return 11;
}

void CResultViewDlg::BuildControls()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    placeholder_ = new QWidget(this);
    placeholder_->setObjectName(QString::number(kFirstViewControl));
    placeholder_->setMinimumSize(360, 160);
    placeholder_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(placeholder_, 1);
}

QWidget* CResultViewDlg::ViewPlaceholder(unsigned index) { return index == 0 ? placeholder_ : nullptr; }

bool CResultViewDlg::RunInFrame(bool show, bool)
{
    if (!CDlgView::RunInFrame(show, true)) return false;
    if (Frame()) Frame()->setWindowTitle(QString::fromStdString(caption_));
    // Uses the same section as OnCancel, so the window comes back where it was last closed.
    RestoreFramePosition(kSection);
    if (LumenwriteView* view = GetEmbeddedView(0)) view->setFocus();
    return true;
}

void CResultViewDlg::resizeEvent(QResizeEvent* event)
{
    CDlgView::resizeEvent(event);
    // The text fills the window as it grows.
    if (LumenwriteView* view = GetEmbeddedView(0)) view->setGeometry(placeholder_->geometry());
}

void CResultViewDlg::OnCancel()
{
    // Saved before OnOkCancel, while the frame is still there to give its position.
    SaveFramePosition(kSection);
    OnOkCancel();
}

bool OpenResultViewer(LumenwriteView& view, const EngineRequest& request)
{
    // The kind used when the request gives neither a kind nor a caption. A caption that is not
    // empty overrides the kind in slot 1 through KindOfCaption.
    std::int32_t kind = 10;
    request.GetInteger(1, kind);
    TextString caption;
    const bool named = request.GetTextString(5, caption) && !caption.IsEmpty();
    if (named) kind = CResultViewDlg::KindOfCaption(caption.c_str());
    auto* dialog = new CResultViewDlg(&view, kind, named ? std::string(caption.c_str()) : std::string());
    dialog->DefineEmbeddedView(0, CResultViewDlg::kViewKind, nullptr, false);
    if (!dialog->RunInFrameWith(true, true, true)) {
        delete dialog;
        return false;
    }
    ShowText(*dialog, RequestText(request, 4));
    return true;
}
