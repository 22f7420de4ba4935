/*
 * Lets the user edit a display of several rows on a working copy, properties_, and turns the
 * result into one request to the owner view. One set of controls serves each row in turn: ShowRow
 * loads a row into them, and ApplyRow writes them back before OnRowChange moves on or MakeRequest
 * builds the answer. Texts recorded when a field is loaded (spaceShown_, keyShown_) are compared
 * later, so that only a changed space or key is written anew. The key and alignment belong to the
 * whole display and are read in MakeRequest, where NewKind derives the final kind. A refused field
 * keeps the dialog open on the current row.
 */
#include "DisplayPropertiesDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "AppAlerts.h"
#include "AsciiText.h"
#include "AutoSubstDialog.h"
#include "CitationDialog.h"
#include "DialogHelpers.h"
#include "EngineRequest.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "SpinEdit.h"
#include "UnitCombos.h"
#include "ViewFiles.h"
#include "AlertIds.h"
#include "DialogIds.h"
#include "RequestCodes.h"

namespace {
// Counted in bytes of the UTF-8 name, not in characters; MakeRequest cuts a longer key name to
// this length before checking it.
constexpr std::size_t kKeyLimit = 127;
// The most space below a row: 22 inches.
constexpr int kMaxSpaceTwips = 31680;
// The unit index of whole numbers in a spin edit.
constexpr int kWholeNumberUnit = 5;

std::string Trimmed(const std::string& text) { return asciitext::Trimmed(text, asciitext::kWhiteSpace); }

// A row's numbering text as a mode: 0 none, 1 automatic, 2 a typed tag, 3 a typed tag with the
// star box checked. Empty or non-numeric text gives 0, and "7" is clamped to 3.
int ModeOf(const DisplayRow& row) { return std::clamp(std::atoi(row.numbering.c_str()), 0, 3); }

// The combo fills its list when it opens.
class FillingCombo : public QComboBox {
public:
    // The callback runs before each opening of the list, so it must itself notice when the list is
    // already filled; FillLabels does so through its flag.
    FillingCombo(QWidget* parent, std::function<void()> beforePopup) : QComboBox(parent), beforePopup_(std::move(beforePopup))
    {
        // The user may type a name that is not in the list, and NoInsert keeps Enter from adding
        // that name to it. The list thus holds just the document's names, which the label check in
        // ApplyRow relies on.
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
    }
    void showPopup() override
    {
        if (beforePopup_) beforePopup_();
        QComboBox::showPopup();
    }

private:
    std::function<void()> beforePopup_;
};

// The control's number becomes its object name, as for the other controls here, so that it can be
// looked up by number. The parent widget owns the label.
QLabel* MakeLabel(const QString& text, unsigned id, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::number(id));
    return label;
}

}  // namespace

CDisplayPropertiesDlg::CDisplayPropertiesDlg(LumenwriteView* ownerView, const DisplayProperties& properties, int firstRow, int lastRow)
    : CDlgView(dialogid::kDisplayPropertiesDlg, ownerView, 1), properties_(properties)
{
    // Every row can be reached; the dialog starts on the first row of the
    // selection.
    const int rows = static_cast<int>(properties_.rows.size());
    // At least 1 even without rows, because std::clamp below needs a lower bound that does not
    // exceed the upper one.
    lastRow_ = std::max(rows, 1);
    firstRow_ = 1;
    startRow_ = std::clamp(firstRow, 1, lastRow_);
    (void)lastRow;
    // An unnumbered kind numbers none of its rows, whatever their marks say.
    if (properties_.environment >= 6 && properties_.environment < 12)
        for (DisplayRow& row : properties_.rows) row.numbering = "0";
}

// Works in two steps: the alignment picks a kind, then the numbering moves it between the numbered
// form (0 to 5) and the unnumbered form six higher (6 to 11). For example, kind 8 with three rows,
// aligned, choice 1 and one numbered row becomes 5; with no numbered row it becomes 11. A choice
// of -1 skips the first step, so kind 3 without numbered rows becomes 9.
std::int32_t CDisplayPropertiesDlg::NewKind(std::int32_t oldKind, int rows, bool aligned, int choice, bool anyNumbered)
{
    if (oldKind >= 12) return oldKind;
    std::int32_t kind = oldKind;
    if (choice >= 0) {
        static constexpr std::int32_t kAlignedKinds[3] = {2, 5, 4};
        // The array order follows the order of the alignment radio buttons, and the switch in
        // OnInitDialog is its inverse; a change to one needs the same change in the other.
        if (aligned) kind = kAlignedKinds[std::clamp(choice, 0, 2)];
        else kind = rows < 2 ? 0 : 1;
    }
    // A kind whose rows line up in a way the dialog has no choice for keeps
    // its layout; the numbering decides between the two forms.
    const bool numberedForm = kind < 6;
    if (anyNumbered && !numberedForm) kind -= 6;
    if (!anyNumbered && numberedForm) kind += 6;
    return kind;
}

bool CDisplayPropertiesDlg::SpaceOf(const std::string& after, int& twips)
{
    // For "*[1cm]" the brackets are found at 1 and 5, and the three characters between them,
    // "1cm", are parsed. The search for the closing bracket starts at the opening one, so an
    // earlier "]" is ignored.
    const std::size_t open = after.find('[');
    const std::size_t close = after.find(']', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos) return false;
    int unit = 4;
    MeasureValue value;
    const std::uint16_t flags = value.ParseWithUnits(after.substr(open + 1, close - open - 1), unit);
    // A minus sign is refused like an unreadable character, and twips then keeps the caller's
    // value.
    if (flags & (MeasureFlags::kBadChar | MeasureFlags::kMinus)) return false;
    twips = value.ToInt(0);
    return true;
}

void CDisplayPropertiesDlg::BuildControls()
{
    const DialogTexts texts(dialogid::kDisplayPropertiesDlg);
    setWindowTitle(QString::fromStdString(texts.Caption()));
    auto* column = new QVBoxLayout(this);

    auto* rowLine = new QHBoxLayout;
    auto* rowLabel = MakeLabel(texts.QText(kRowLabel), kRowLabel, this);
    rowEdit_ = new CSpinEdit(this);
    rowEdit_->CreateSpinButton(kRowEdit, this, kRowArrows);
    rowLabel->setBuddy(rowEdit_);
    rowLine->addWidget(rowLabel);
    rowLine->addWidget(rowEdit_->Holder());
    rowLine->addStretch(1);
    column->addLayout(rowLine);

    auto* numbering = new QGroupBox(texts.QText(6099), this);
    numbering->setObjectName("6099");
    auto* numberingGrid = new QGridLayout(numbering);
    auto* numberingGroup = new QButtonGroup(this);
    for (int mode = 0; mode < 3; ++mode) {
        // The radio buttons' numbers must stay consecutive, since each is reached by adding the
        // mode to the first.
        const unsigned id = kNone + static_cast<unsigned>(mode);
        numbering_[mode] = new QRadioButton(texts.QText(id), numbering);
        numbering_[mode]->setObjectName(QString::number(id));
        numberingGroup->addButton(numbering_[mode], mode);
        numberingGrid->addWidget(numbering_[mode], mode, 0);
        // The clicked signal comes from the user and not from setChecked, which is why ShowRow
        // calls OnNumbering itself after checking a button.
        connect(numbering_[mode], &QRadioButton::clicked, this, [this, mode] { OnNumbering(mode); });
    }
    starred_ = new QCheckBox(texts.QText(kStarred), numbering);
    starred_->setObjectName(QString::number(kStarred));
    numberingGrid->addWidget(starred_, 2, 1);
    connect(starred_, &QCheckBox::clicked, this, [this] {
        // Clicking the star box takes the focus from the tag, so it is handed back and typing can
        // go on.
        if (LumenwriteView* tag = GetEmbeddedView(0)) tag->setFocus();
    });
    // The tag's editing view takes this placeholder's place.
    placeholder_ = new QWidget(numbering);
    placeholder_->setObjectName(QString::number(kFirstViewControl));
    placeholder_->setMinimumSize(300, 40);
    placeholder_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    numberingGrid->addWidget(placeholder_, 3, 0, 1, 2);
    column->addWidget(numbering);

    auto* fields = new QGridLayout;
    labelText_ = MakeLabel(texts.QText(kLabelText), kLabelText, this);
    labelCombo_ = new FillingCombo(this, [this] { FillLabels(*labelCombo_, labelsFilled_); });
    labelCombo_->setObjectName(QString::number(kLabelCombo));
    labelText_->setBuddy(labelCombo_);
    fields->addWidget(labelText_, 0, 0);
    fields->addWidget(labelCombo_, 0, 1, 1, 2);
    spaceText_ = MakeLabel(texts.QText(kSpaceText), kSpaceText, this);
    spaceEdit_ = new CSpinEdit(this);
    spaceEdit_->CreateSpinButton(kSpaceEdit, this, kSpaceArrows);
    spaceText_->setBuddy(spaceEdit_);
    unitCombo_ = new CLabelCombo(this);
    unitCombo_->setObjectName(QString::number(kUnitCombo));
    fields->addWidget(spaceText_, 1, 0);
    fields->addWidget(spaceEdit_->Holder(), 1, 1);
    fields->addWidget(unitCombo_, 1, 2);
    column->addLayout(fields);

    more_ = new QPushButton(texts.QText(kMore), this);
    more_->setObjectName(QString::number(kMore));
    more_->setAutoDefault(false);
    auto* moreLine = new QHBoxLayout;
    moreLine->addWidget(more_);
    moreLine->addStretch(1);
    column->addLayout(moreLine);
    // Expand disables this button, so the focus moves to OK rather than staying on a disabled
    // control.
    connect(more_, &QPushButton::clicked, this, [this] {
        Expand();
        if (ok_) ok_->setFocus();
    });

    whole_ = new QGroupBox(texts.QText(kWholeGroup), this);
    whole_->setObjectName(QString::number(kWholeGroup));
    auto* wholeGrid = new QGridLayout(whole_);
    aligned_ = new QCheckBox(texts.QText(kAligned), whole_);
    aligned_->setObjectName(QString::number(kAligned));
    wholeGrid->addWidget(aligned_, 0, 0);
    auto* alignmentGroup = new QButtonGroup(this);
    for (int choice = 0; choice < 3; ++choice) {
        const unsigned id = kAlignFirst + static_cast<unsigned>(choice);
        alignment_[choice] = new QRadioButton(texts.QText(id), whole_);
        alignment_[choice]->setObjectName(QString::number(id));
        alignmentGroup->addButton(alignment_[choice], choice);
        wholeGrid->addWidget(alignment_[choice], choice + 1, 0);
        connect(alignment_[choice], &QRadioButton::clicked, this, [this, choice] { choice_ = choice; });
    }
    connect(aligned_, &QCheckBox::clicked, this, [this] { UpdateAlignmentControls(); });
    hasKey_ = new QCheckBox(texts.QText(kHasKey), whole_);
    hasKey_->setObjectName(QString::number(kHasKey));
    wholeGrid->addWidget(hasKey_, 0, 1, 1, 2);
    keyMode_ = new QCheckBox(texts.QText(kKeyMode), whole_);
    keyMode_->setObjectName(QString::number(kKeyMode));
    wholeGrid->addWidget(keyMode_, 1, 1, 1, 2);
    keyText_ = MakeLabel(texts.QText(kKeyText), kKeyText, whole_);
    keyCombo_ = new FillingCombo(whole_, [this] { FillLabels(*keyCombo_, keysFilled_); });
    keyCombo_->setObjectName(QString::number(kKeyCombo));
    keyText_->setBuddy(keyCombo_);
    wholeGrid->addWidget(keyText_, 2, 1);
    wholeGrid->addWidget(keyCombo_, 2, 2);
    connect(hasKey_, &QCheckBox::clicked, this, [this] { UpdateKeyControls(); });
    column->addWidget(whole_);

    column->addWidget(MakeOkCancelButtons(texts, ok_, cancel_));

    // The signal comes with each change of the text, typed or set by code, so OnRowChange also
    // sees half-typed numbers and must ignore those out of range.
    connect(rowEdit_, &QLineEdit::textChanged, this, [this] { OnRowChange(); });
    connect(unitCombo_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { OnUnitChange(); });
}

QWidget* CDisplayPropertiesDlg::ViewPlaceholder(unsigned index) { return index == 0 ? placeholder_ : nullptr; }

// Loads the whole display's state first and the starting row last. The space texts must have their
// full size before a row is shown, because ShowRow writes into them by row index.
bool CDisplayPropertiesDlg::OnInitDialog()
{
    if (!CDlgView::OnInitDialog()) return false;
    labelCombo_->setEnabled(false);
    // The stored unit is clamped to the same 1 to 4 that OnUnitChange accepts, so a missing or odd
    // setting still selects a valid unit.
    unit_ = std::clamp(viewfiles::ReadInt(kUnitSection, kUnitKey, 1), 1, 4);
    const int rows = static_cast<int>(properties_.rows.size());
    const std::int32_t kind = properties_.environment;

    // The space shown for each row, and the key, as they were.
    spaceShown_.assign(properties_.rows.size(), std::string());
    spaceEdit_->SetRange(0, kMaxSpaceTwips, 0, false, MeasureFlags::kPoint, 0);
    unitCombo_->FillAndSelectUnit(unit_);
    spaceEdit_->ApplyUnit(unit_, -1, 0);

    // Kinds of 13 and above get no row controls; ApplyRow reads this enabled state and then leaves
    // the numbering alone. Kind 12 still has them, although NewKind never changes that kind.
    const bool rowControls = kind < 13 && rows > 0;
    for (QWidget* control : std::initializer_list<QWidget*>{numbering_[0], numbering_[1], numbering_[2], starred_, labelText_, rowEdit_})
        control->setEnabled(rowControls);
    rowEdit_->SetRange(firstRow_, lastRow_, startRow_, false, 0, kWholeNumberUnit);
    rowEdit_->setEnabled(rowControls && lastRow_ > firstRow_);
    if (LumenwriteView* tag = GetEmbeddedView(0)) tag->hide();

    // Alignment: the kinds the dialog offers a choice for.
    const bool alignedKind = !(kind == 0 || kind == 1 || kind == 6 || kind == 7);
    // The numbered and unnumbered forms of a layout share one choice, as 2 and 8 both give 0. An
    // aligned kind not listed here, such as 3 or 9, gives -1, which disables the alignment
    // controls and makes NewKind keep the layout.
    switch (kind) {
    case 2:
    case 8: choice_ = 0; break;
    case 5:
    case 11: choice_ = 1; break;
    case 4:
    case 10: choice_ = 2; break;
    default: choice_ = alignedKind ? -1 : 0; break;
    }
    aligned_->setChecked(alignedKind && choice_ >= 0);
    // A single row has nothing to line up with, so the box needs at least two rows.
    aligned_->setEnabled(rows > 1 && choice_ >= 0);
    if (choice_ >= 0) alignment_[choice_]->setChecked(true);
    UpdateAlignmentControls();

    // The key: "1,name" or "2,name".
    const std::string& key = properties_.labelOptions;
    const std::size_t comma = key.find(',');
    // "2,abc" gives number 2 and the name "abc", so both boxes are checked; "1,abc" checks just
    // the first. Without a comma the number is 0 and the key counts as absent.
    const int number = comma == std::string::npos ? 0 : std::atoi(key.substr(0, comma).c_str());
    hasKey_->setChecked(number != 0);
    keyMode_->setChecked(number == 2);
    keyCombo_->setEditText(QString::fromStdString(comma == std::string::npos ? std::string() : Trimmed(key.substr(comma + 1))));
    // Taken back from the combo rather than from the properties, so that MakeRequest later
    // compares two texts that went through the same trimming and conversion.
    keyShown_ = keyCombo_->currentText().toStdString();
    UpdateKeyControls();

    // The first row shows once the row number is written.
    current_ = -1;
    // With current_ at -1 there is no earlier row to check or store, and no row number equals it,
    // so the starting row is sure to be loaded.
    OnRowChange();

    // Aligned or keyed displays open with the whole display's part shown.
    whole_->setVisible(false);
    // Must follow the hiding above, which would otherwise undo the expansion.
    if ((alignedKind && choice_ >= 0) || number != 0) Expand();
    if (rowEdit_->isEnabled()) rowEdit_->setFocus();
    else ok_->setFocus();
    return true;
}

// Goes one way: nothing here hides the part again, so the More button is disabled for good. The
// dialog is resized before its frame, which surrounds it.
void CDisplayPropertiesDlg::Expand()
{
    expanded_ = true;
    whole_->setVisible(true);
    more_->setEnabled(false);
    adjustSize();
    if (Frame()) Frame()->adjustSize();
}

void CDisplayPropertiesDlg::UpdateKeyControls()
{
    const bool on = hasKey_->isChecked();
    keyMode_->setEnabled(on);
    keyText_->setEnabled(on);
    keyCombo_->setEnabled(on);
}

void CDisplayPropertiesDlg::UpdateAlignmentControls()
{
    const bool on = aligned_->isChecked();
    // The radio buttons stay disabled without a choice, even if the box were checked.
    for (QRadioButton* radio : alignment_) radio->setEnabled(on && choice_ >= 0);
}

// Fills a combo once, on first need. The flag is set before anything can fail, so a missing owner
// or an empty list is not tried again.
void CDisplayPropertiesDlg::FillLabels(QComboBox& combo, bool& filled)
{
    if (filled) return;
    filled = true;
    LumenwriteView* owner = Owner();
    if (!owner) return;
    ByteBuffer list;
    const int count = owner->GetDocument().ListTargets(list, kLabelMask);
    const char* at = list.GetData();
    const char* end = at ? at + list.GetLength() : nullptr;
    // Adding the first item to an empty editable combo makes it current and replaces the edit
    // text, so the typed text is saved here and put back at the end.
    const QString typed = combo.currentText();
    for (int i = 0; at && at < end && i < count; ++i) {
        // The list holds two null-terminated strings per entry. The first is the name; the second
        // is stepped over, so for "a", "x", "b", "y" the combo gets a and b. Empty and repeated
        // names are left out.
        const std::string name(at);
        at += name.size() + 1;
        if (at < end) at += std::strlen(at) + 1;
        if (!name.empty() && combo.findText(QString::fromStdString(name), Qt::MatchExactly) < 0)
            combo.addItem(QString::fromStdString(name));
    }
    combo.setEditText(typed);
}

// Follows a click as well as ShowRow. A label needs a numbered row, and the star box and the tag's
// view need a typed tag.
void CDisplayPropertiesDlg::OnNumbering(int mode)
{
    mode_ = mode;
    LumenwriteView* tag = GetEmbeddedView(0);
    labelText_->setEnabled(mode != 0);
    labelCombo_->setEnabled(mode != 0);
    starred_->setEnabled(mode == 2);
    if (tag) {
        tag->setVisible(mode == 2);
        tag->setEnabled(mode == 2);
        // While ShowRow loads a row, showing_ is set and the focus stays where it is; otherwise
        // stepping through the rows would pull it out of the row field.
        if (mode == 2 && !showing_) tag->setFocus();
    }
}

void CDisplayPropertiesDlg::OnUnitChange()
{
    const int unit = unitCombo_->GetUnit();
    if (unit < 1 || unit > 4 || unit == unit_) return;
    // Parsed while the old unit still applies, so that a number just typed is read in that unit
    // before the field changes to the new one.
    spaceEdit_->ParseText();
    unit_ = unit;
    spaceEdit_->ApplyUnit(unit_, -1, 0);
}

// Loads a 1-based row into the shared controls, replacing what they hold; the caller must have
// stored the previous row with ApplyRow first.
void CDisplayPropertiesDlg::ShowRow(int row)
{
    const DisplayRow& info = properties_.rows[static_cast<std::size_t>(row - 1)];
    const int stored = ModeOf(info);
    showing_ = true;
    // Modes 2 and 3 share the third button; the star box set below tells them apart.
    numbering_[std::min(stored, 2)]->setChecked(true);
    OnNumbering(std::min(stored, 2));
    showing_ = false;
    // The tag's view gets the row's tag and counts as unchanged.
    ClearEmbeddedView(0);
    if (!info.tag.empty()) {
        ByteBuffer empty;
        std::string header;
        // The cleared view's own content supplies the header from which the tag's paragraph is
        // built. If it cannot be read, the header stays empty.
        if (ReadEmbeddedContent(0, empty))
            CAutoSubstDlg::ReplacementOf(std::string(empty.GetData() ? empty.GetData() : "", empty.GetLength()), &header);
        const std::string paragraph = CCitationDlg::RemarkParagraph(header, info.tag);
        SetEmbeddedContent(0, paragraph.data(), static_cast<std::uint32_t>(paragraph.size()));
    }
    // Comes after the content is set, so that ApplyRow sees a modified view only when the user has
    // typed in it.
    MarkEmbeddedViewSaved(0);
    starred_->setChecked(stored == 3);
    labelCombo_->setEditText(QString::fromStdString(info.label));

    // No space below the last row.
    const bool last = row == static_cast<int>(properties_.rows.size());
    int twips = 0;
    if (last) {
        spaceEdit_->SetValue(0, true, 0);
        spaceEdit_->setText("0.0");
    } else {
        // A space too large for the field is shown at the limit: 40000 twips appears as 31680. The
        // row's own text stays as it was unless the field is changed. A missing or unreadable
        // space shows as 0.
        spaceEdit_->SetValue(SpaceOf(info.after, twips) ? std::min(twips, kMaxSpaceTwips) : 0, true, 0);
    }
    // Recorded after the field has formatted the value, so ApplyRow can tell an untouched field by
    // comparing texts.
    spaceShown_[static_cast<std::size_t>(row - 1)] = spaceEdit_->text().toStdString();
    for (QWidget* control : std::initializer_list<QWidget*>{spaceText_, spaceEdit_, unitCombo_})
        control->setEnabled(!last && properties_.environment < 13);
    spaceEdit_->UpdateArrows();
}

// A failed conversion gives an empty text, which ApplyRow treats like an empty tag.
std::string CDisplayPropertiesDlg::TagText()
{
    ByteBuffer text;
    if (!ConvertEmbeddedContent(0, text)) return std::string();
    return Trimmed(std::string(text.GetData() ? text.GetData() : "", text.GetLength()));
}

// Stores the controls in the row, in the order numbering, label, space. False means the label was
// refused: its alert has been shown, the numbering is already stored and the space is not yet. The
// row then stays current and is applied again later.
bool CDisplayPropertiesDlg::ApplyRow(int row)
{
    DisplayRow& info = properties_.rows[static_cast<std::size_t>(row - 1)];
    if (numbering_[1]->isEnabled()) {
        int mode = mode_;
        if (mode == 2) {
            if (starred_->isChecked()) mode = 3;
            // The view is read only after typing; otherwise the stored tag stands. Either way an
            // empty tag turns the row to automatic numbering, even with the star box checked.
            if (IsEmbeddedViewModified(0)) {
                const std::string tag = TagText();
                if (tag.empty()) mode = 1;
                else info.tag = tag;
            } else if (info.tag.empty()) {
                mode = 1;
            }
        }
        // The row's mark stays as written while its meaning stays.
        if (mode != ModeOf(info) || info.numbering.empty()) info.numbering = std::to_string(mode);
    }
    // An unnumbered row keeps its stored label, as its label field is disabled and not read.
    if (ModeOf(info) != 0) {
        const std::string typed = labelCombo_->currentText().toStdString();
        const std::string trimmed = Trimmed(typed);
        if (!trimmed.empty()) {
            // The check for a new name looks through the combo's list, which is still empty if the
            // user never opened it.
            FillLabels(*labelCombo_, labelsFilled_);
            // The row's own label is normally among the document's names, so checking it unchanged
            // would report it as taken.
            if (trimmed != info.label) {
                if (!CheckComboTextIsNew(*labelCombo_, trimmed)) return false;
                if (!IsPlainName(trimmed)) {
                    QApplication::beep();
                    ShowAlert(AlertInfo, alertid::kBadLabel);
                    labelCombo_->setFocus();
                    return false;
                }
                info.label = typed;
            }
        } else {
            info.label.clear();
        }
    }
    // The space below, when its field was changed.
    if (spaceEdit_->isEnabled() && spaceEdit_->text().toStdString() != spaceShown_[static_cast<std::size_t>(row - 1)]) {
        int twips = 0;
        // A leading star is kept through a change of the space: with a new text of "5pt", "*[1cm]"
        // becomes "*[5pt]", and a space of zero leaves just "*".
        const std::string star = !info.after.empty() && info.after[0] == '*' ? "*" : "";
        std::string text;
        if (spaceEdit_->GetValue(&twips) && twips != 0 && spaceEdit_->FormatValueWithUnit(text, 2)) {
            info.after = star;
            info.after.append(1, '[').append(text).append(1, ']');
        } else {
            info.after = star;
        }
    }
    return true;
}

bool CDisplayPropertiesDlg::SpaceAccepted()
{
    // The field is disabled on the last row and for kinds of 13 and above, where ApplyRow does not
    // read it either.
    if (!spaceEdit_->isEnabled()) return true;
    // An emptied field is no measure: it is asked for again rather than
    // taken as no space.
    if (spaceEdit_->text().trimmed().isEmpty()) {
        spaceEdit_->ReportInvalidValue(this, kSpaceName);
        spaceEdit_->FocusAndSelect();
        return false;
    }
    if (spaceEdit_->Validate()) return true;
    spaceEdit_->ReportOutOfRange(this, kSpaceName);
    spaceEdit_->FocusAndSelect();
    return false;
}

// Switches rows as the number changes. Unreadable and out-of-range numbers are ignored, so the old
// row stays loaded while the user is still typing.
void CDisplayPropertiesDlg::OnRowChange()
{
    int row = 0;
    if (!rowEdit_->GetValue(&row) || row == current_ || row < firstRow_ || row > lastRow_) return;
    if (current_ > 0) {
        const auto restore = [this] {
            // Signals are blocked so that putting the old number back does not run this method
            // again.
            const QSignalBlocker block(rowEdit_);
            rowEdit_->SetValue(current_, true, kWholeNumberUnit);
        };
        // Checked before ApplyRow, so that nothing of the row is stored while its space is
        // invalid.
        if (!SpaceAccepted()) {
            restore();
            return;
        }
        if (!ApplyRow(current_)) {
            restore();
            return;
        }
    }
    current_ = row;
    ShowRow(row);
}

// Checks the key first, then the space and label of the row on screen; the first refusal shows its
// alert and gives null. Nothing is sent from here.
std::unique_ptr<EngineRequest> CDisplayPropertiesDlg::MakeRequest()
{
    LumenwriteView* owner = Owner();
    if (!owner) return nullptr;
    // The key of the whole display.
    std::string key;
    if (hasKey_->isChecked()) {
        const std::string name = Trimmed(keyCombo_->currentText().toStdString()).substr(0, kKeyLimit);
        if (!name.empty() && !IsPlainName(name)) {
            QApplication::beep();
            ShowAlert(AlertInfo, alertid::kBadDisplayKey);
            keyCombo_->setFocus();
            return nullptr;
        }
        // An empty name is allowed and gives "1," or "2,". With the key box unchecked the key
        // stays empty, which removes an existing one.
        key.assign(keyMode_->isChecked() ? "2," : "1,");
        key.append(name);
    }
    const std::string& old = properties_.labelOptions;
    const std::size_t comma = old.find(',');
    const int oldNumber = comma == std::string::npos ? 0 : std::atoi(old.substr(0, comma).c_str());
    // Both boxes and the name must match what was shown at opening; the old text is then sent
    // exactly as it came, including spacing that the field does not show.
    const bool keyUnchanged = hasKey_->isChecked() == (oldNumber != 0) && keyMode_->isChecked() == (oldNumber == 2) &&
                              keyCombo_->currentText().toStdString() == keyShown_;
    // Other rows were stored when the user left them, but the one on screen exists only in the
    // controls until now.
    if (current_ > 0) {
        if (!SpaceAccepted()) return nullptr;
        if (!ApplyRow(current_)) return nullptr;
    }
    // A copy, so that properties_ keeps the original key and kind; a further call compares with
    // those again.
    DisplayProperties answer = properties_;
    if (!keyUnchanged) answer.labelOptions = key;
    viewfiles::WriteInt(kUnitSection, kUnitKey, unit_);

    bool anyNumbered = false;
    for (const DisplayRow& row : answer.rows) anyNumbered = anyNumbered || ModeOf(row) != 0;
    // Starts from the original kind and counts the rows as they now stand, so clearing the last
    // numbered row moves the display to its unnumbered form.
    answer.environment = NewKind(properties_.environment, static_cast<int>(answer.rows.size()), aligned_->isChecked(), choice_,
                                 anyNumbered);

    auto request = std::make_unique<EngineRequest>(req::ReqModifyObject, owner->GetDocument().CommandTarget());
    request->SetPair(0, IdPair(14, 1));
    // The request owns this copy, so it stays valid once the dialog has closed.
    request->SetOwnedPointer(1, std::make_unique<DisplayProperties>(std::move(answer)));
    request->SetInteger(4, 1);
    return request;
}

void CDisplayPropertiesDlg::OnOK()
{
    // Built while the controls still exist. Null leaves the dialog open with the focus on the
    // refused field.
    std::unique_ptr<EngineRequest> request = MakeRequest();
    if (!request) return;
    // Fetched before OnOkCancel, and no member is used after that call, because the dialog may be
    // gone by then.
    LumenwriteView* owner = Owner();
    // The dialog closes before the owner changes: its view gives the typing
    // back to the owner first.
    OnOkCancel();
    if (owner) owner->ExecuteRequest(*request);
}

// The request carries the properties in slot 1 and the first and last selected rows in slots 2 and
// 3. The dialog copies the properties, so the block must last only for this call.
bool OpenDisplayPropertiesDialog(LumenwriteView& view, const EngineRequest& request)
{
    void* block = nullptr;
    if (!request.GetPointer(1, block) || !block) return false;
    std::int32_t first = 1, last = 1;
    request.GetInteger(2, first);
    request.GetInteger(3, last);
    const auto& properties = *static_cast<const DisplayProperties*>(block);
    // ShowRow and ApplyRow index the rows without a check, so a display without rows is turned
    // away here.
    if (properties.rows.empty()) return false;
    auto* dialog = new CDisplayPropertiesDlg(&view, properties, first, last);
    dialog->DefineEmbeddedView(0, CDisplayPropertiesDlg::kViewKind, nullptr, false);
    // On failure the dialog is deleted here; after a successful start it must not be, as it goes
    // on running when this function returns.
    if (!dialog->RunInFrame(true, false)) {
        delete dialog;
        return false;
    }
    return true;
}
