/*
 * Edits the kind of a space and converts it to and from a stored line of comma-separated fields.
 * LoadSpaceSpec fills a SpaceSpec from the line, CSpaceDlg changes it, and StoreSpaceSpec merges
 * it back into the old line. In the dialog a click on a radio button changes the kind or the star
 * at once, while the width text is written only on OK. The width and star groups are shown only
 * for a custom space.
 */
#include "BreakSpaceDialog.h"

#include "DialogHelpers.h"
#include "MeasureValue.h"
#include "SpaceSpec.h"
#include "SpinEdit.h"
#include "UnitCombos.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdlib>
#include <vector>
#include "DialogIds.h"

namespace {

// Indexed by a radio button's distance from the first one. Kind 39 stands twice because two
// buttons share it, one fixed and one custom. The type alone cannot tell them apart, so custom_
// does.
constexpr int kKinds[] = {36, 12, 35, 41, 40, 38, 39, 39};
constexpr int kCustomKind = 39;

// Empty fields are kept, so positions stay true: "39,2cm,,,1" gives five fields. Empty text gives
// one empty field, not none.
std::vector<std::string> SplitFields(const std::string& text)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        fields.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return fields;
}

// Field n (from 1) as a number; fallback when missing, empty or -1.
int NumberField(const std::vector<std::string>& fields, std::size_t n, int fallback)
{
    if (n > fields.size() || fields[n - 1].empty()) return fallback;
    // atoi gives 0 for text that is not a number, so such a field counts as 0 and not as the
    // fallback.
    const int value = std::atoi(fields[n - 1].c_str());
    return value == -1 ? fallback : value;
}

QLabel* MakeLabel(const QString& text, unsigned id, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::number(id));
    return label;
}

}  // namespace

// Field 1 is the kind, field 2 the width text and field 5 the star. "39,2cm,,,1" gives kind 39,
// width "2cm" and starred 1. For other kinds the width and star in spec are left as they were.
void LoadSpaceSpec(SpaceSpec& spec, const std::string& stored)
{
    const std::vector<std::string> fields = SplitFields(stored);
    spec.type = NumberField(fields, 1, 36);
    if (spec.type == kCustomKind) {
        spec.thirdText = TextString(fields.size() >= 2 ? fields[1].c_str() : "");
        const int option = NumberField(fields, 5, 0);
        spec.starred = static_cast<std::uint8_t>(option != 0 ? 1 : 0);
    }
}

std::string StoreSpaceSpec(const SpaceSpec& spec, bool custom, const std::string& stored)
{
    // Starting from the stored fields keeps those that this code does not write, such as 3 and 4.
    std::vector<std::string> fields = stored.empty() ? std::vector<std::string>{} : SplitFields(stored);
    auto set = [&fields](std::size_t n, const std::string& value) {
        // Fields skipped over are created empty, so setting field 5 on a line with two fields
        // gives "39,2cm,,,1".
        if (fields.size() < n) fields.resize(n);
        fields[n - 1] = value;
    };
    set(1, std::to_string(spec.type));
    // For other kinds only field 1 changes: "39,2cm,,,1" stored as kind 12 becomes "12,2cm,,,1".
    // The fixed form of kind 39 gets a width of "0in" and leaves field 5 alone.
    if (spec.type == kCustomKind) {
        if (spec.IsSpecialType() && custom) {
            set(2, spec.thirdText.c_str());
            set(5, spec.starred ? "1" : "0");
        } else {
            set(2, "0in");
        }
    }
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) text += ',';
        text += fields[i];
    }
    return text;
}

CSpaceDlg::CSpaceDlg(QWidget* parent, SpaceSpec& spec, bool edit) : QDialog(parent), spec_(spec), edit_(edit)
{
    const DialogTexts texts(dialogid::kSpaceDlg);
    setWindowTitle(QString::fromStdString(texts.Caption(edit_ ? 1 : 0, 30)));

    auto* column = new QVBoxLayout(this);
    // Ties the dialog's size to its layout, so it shrinks and grows as Expand hides and shows the
    // groups.
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto* kinds = new QGroupBox(texts.QText(6099), this);
    kinds->setObjectName("6099");
    auto* kindColumn = new QVBoxLayout(kinds);
    auto* kindGroup = new QButtonGroup(this);
    for (unsigned id = kFirstKindRadio; id <= kCustomRadio; ++id) {
        auto* radio = new QRadioButton(texts.QText(id), kinds);
        // Radio() finds the buttons by this name, so it must remain the plain decimal id.
        radio->setObjectName(QString::number(id));
        kindGroup->addButton(radio, static_cast<int>(id));
        kindColumn->addWidget(radio);
        // Qt sends clicked for the user's clicks but not for setChecked, so the first selection
        // made below does not run OnKindRadio.
        connect(radio, &QRadioButton::clicked, this, [this, id] { OnKindRadio(id); });
    }

    customGroup_ = new QGroupBox(texts.QText(kCustomGroup), this);
    customGroup_->setObjectName(QString::number(kCustomGroup));
    auto* customGrid = new QGridLayout(customGroup_);
    auto* hint = MakeLabel(texts.QText(6010), 6010, customGroup_);
    hint->setWordWrap(true);
    customGrid->addWidget(hint, 0, 0, 1, 4);
    auto* widthLabel = MakeLabel(texts.QText(kWidthLabel), kWidthLabel, customGroup_);
    customGrid->addWidget(widthLabel, 1, 0);
    width_ = new CSpinEdit(customGroup_);
    width_->CreateSpinButton(kWidthEdit, this, kWidthArrows);
    widthLabel->setBuddy(width_);
    customGrid->addWidget(width_->Holder(), 1, 1);
    auto* unitLabel = MakeLabel(texts.QText(6011), 6011, customGroup_);
    customGrid->addWidget(unitLabel, 1, 2);
    unitCombo_ = new CLabelCombo(customGroup_);
    unitCombo_->setObjectName(QString::number(kUnitCombo));
    unitLabel->setBuddy(unitCombo_);
    customGrid->addWidget(unitCombo_, 1, 3);

    optionGroup_ = new QGroupBox(texts.QText(kOptionGroup), this);
    optionGroup_->setObjectName(QString::number(kOptionGroup));
    auto* optionColumn = new QVBoxLayout(optionGroup_);
    auto* optionGroup = new QButtonGroup(this);
    for (unsigned id : {kOptionOff, kOptionOn}) {
        auto* radio = new QRadioButton(texts.QText(id), optionGroup_);
        radio->setObjectName(QString::number(id));
        optionGroup->addButton(radio, static_cast<int>(id));
        optionColumn->addWidget(radio);
        connect(radio, &QRadioButton::clicked, this, [this, id] { spec_.starred = static_cast<std::uint8_t>(id == kOptionOn ? 1 : 0); });
    }
    auto* optionHint = MakeLabel(texts.QText(6012), 6012, optionGroup_);
    optionHint->setWordWrap(true);
    optionColumn->addWidget(optionHint);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    // Qt's own button captions stay when the dialog's texts have none.
    if (!texts.Text(1).empty()) buttons->button(QDialogButtonBox::Ok)->setText(texts.QText(1));
    if (!texts.Text(2).empty()) buttons->button(QDialogButtonBox::Cancel)->setText(texts.QText(2));
    connect(buttons, &QDialogButtonBox::accepted, this, &CSpaceDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSpaceDlg::reject);

    column->addWidget(kinds);
    column->addWidget(customGroup_);
    column->addWidget(optionGroup_);
    column->addWidget(buttons);

    // The unit named by the width text, else inches.
    const std::string widthText = spec_.thirdText.c_str();
    if (!widthText.empty()) {
        // The constructor overwrites unit with the one named in the text, so starting from 1 gives
        // inches when none is named. The value itself is thrown away.
        int unit = 1;
        MeasureValue(widthText, unit);
        if (unit >= 1 && unit <= 4) unit_ = unit;
    }
    unitCombo_->FillAndSelectUnit(unit_);
    // Connected only after the list is filled and selected. Otherwise the first selection would
    // call OnUnitChange before the width field has its range.
    connect(unitCombo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { OnUnitChange(); });

    width_->SetRangeFromText("-22in", "22in", widthText, false, MeasureFlags::kMinus | MeasureFlags::kPoint, 0);
    width_->ApplyUnit(unit_, -1, 0);
    int twips = 0;
    // Kind 39 counts as custom when it is starred or its width reads as non-zero, so "0in" without
    // a star selects the fixed button.
    custom_ = spec_.starred != 0 || (width_->GetValue(&twips) && twips != 0);

    unsigned radio = kFirstKindRadio;
    // The loop stops before the last entry, and kind 39 is settled on the line after it.
    for (unsigned i = 0; i < 7; ++i)
        if (kKinds[i] == spec_.type) radio = kFirstKindRadio + i;
    if (spec_.type == kCustomKind) radio = custom_ ? kCustomRadio : kCustomRadio - 1;
    // The first button is still chosen either because the kind is 36 or because it is not in the
    // table. Both end as 36.
    if (radio == kFirstKindRadio) spec_.type = 36;  // any unknown kind
    Radio(radio)->setChecked(true);
    Radio(spec_.starred ? kOptionOn : kOptionOff)->setChecked(true);
    Expand(spec_.type == kCustomKind && custom_);
}

QRadioButton* CSpaceDlg::Radio(unsigned id) const { return findChild<QRadioButton*>(QString::number(id)); }

void CSpaceDlg::Expand(bool expand)
{
    expanded_ = expand;
    customGroup_->setVisible(expand);
    optionGroup_->setVisible(expand);
    width_->Show(expand);
    adjustSize();
}

void CSpaceDlg::OnKindRadio(unsigned id)
{
    if (id == kCustomRadio) {
        spec_.type = kCustomKind;
        // A second click while the groups are open must not take the focus back to the width.
        if (!expanded_) {
            custom_ = true;
            Expand(true);
            width_->FocusAndSelect();
        }
        return;
    }
    // The id gives the index into kKinds, so the buttons' ids must be consecutive and in the
    // table's order.
    spec_.SetType(kKinds[id - kFirstKindRadio]);
    if (expanded_) {
        custom_ = false;
        Expand(false);
    }
}

void CSpaceDlg::OnUnitChange()
{
    const int unit = unitCombo_->GetUnit();
    if (unit == 0) return;
    // The typed text has to be read before the unit changes, or the number would be taken in the
    // new unit instead of converted.
    width_->ParseText();
    unit_ = unit;
    width_->ApplyUnit(unit_, -1, 0);
}

void CSpaceDlg::accept()
{
    spec_.starred = static_cast<std::uint8_t>(Radio(kOptionOn)->isChecked() ? 1 : 0);
    std::string text;
    if (!Radio(kCustomRadio)->isChecked() || !custom_) {
        // Without a custom width the field is set to zero first, so the formatting yields a zero
        // width whatever was typed before.
        width_->SetValue(0, true, 0);
        width_->FormatValueWithUnit(text, 2);
    } else if (!width_->FormatValueWithUnit(text, 2)) {
        // The dialog stays open with the alert, and thirdText keeps its old text.
        width_->ReportOutOfRange(this, kWidthLabel);
        return;
    }
    spec_.thirdText = TextString(text.c_str());
    // The base class's accept closes the dialog, so it comes after the spec is complete.
    QDialog::accept();
}
