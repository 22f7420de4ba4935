/*
 * Lets the user choose horizontal and vertical spaces, rules and the handling of automatic spaces,
 * and turns the choices into stored strings and back. A stored string is a row of comma-separated
 * fields numbered from 1; the Load functions read it into a SpaceSpec and the Store functions
 * write it out. The space dialogs change spec_ as kinds and options are clicked, while lengths are
 * checked and copied in accept, which keeps the dialog open on a bad one. Radio buttons carry
 * their id as object name, through which the Radio methods find them.
 */
#include "SpaceDialogs.h"

#include "DialogHelpers.h"
#include "MeasureValue.h"
#include "SpaceSpec.h"
#include "SpinEdit.h"
#include "UnitCombos.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>
#include "DialogIds.h"

namespace {

// The horizontal kind that carries its own measurements: with it alone fields 4 to 8 of the record
// are read and the custom group is shown.
constexpr int kCustomKind = 17;
constexpr int kPercentUnit = 7;  // plain numbers with two implied decimals

std::vector<std::string> SplitFields(const std::string& text)
{
    // Empty fields are kept, so numbers stay in place: "1,,2" gives three fields and "5," two,
    // while an empty text gives none. A field must not hold a comma itself, as nothing here
    // escapes one.
    std::vector<std::string> fields;
    if (text.empty()) return fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        fields.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return fields;
}

std::string JoinFields(const std::vector<std::string>& fields)
{
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) text += ',';
        text += fields[i];
    }
    return text;
}

// Field n (from 1) as a whole number: false when missing or not a number.
bool NumberField(const std::vector<std::string>& fields, std::size_t n, int& value)
{
    // value is written only on success, so a caller's preset default survives a missing or bad
    // field.
    if (n > fields.size() || fields[n - 1].empty()) return false;
    char* end = nullptr;
    const long number = std::strtol(fields[n - 1].c_str(), &end, 10);
    // strtol stops at the first character it cannot use; anything left over, as in "12pt", rejects
    // the field.
    if (!end || *end != '\0') return false;
    value = static_cast<int>(number);
    return true;
}

std::string TextField(const std::vector<std::string>& fields, std::size_t n) { return n <= fields.size() ? fields[n - 1] : std::string(); }

// A flag field is on for any number but 0 and -1.
bool FlagField(const std::vector<std::string>& fields, std::size_t n)
{
    int value = 0;
    return NumberField(fields, n, value) && value != 0 && value != -1;
}

// The unit named by a dimension text (1 to 4), or fallback.
int UnitOfText(const std::string& text, int fallback)
{
    if (text.empty()) return fallback;
    int unit = fallback;
    // The object serves just to find the unit, which is read from unit afterwards; a result
    // outside 1 to 4 gives the fallback.
    MeasureValue value(text, unit);
    return unit >= 1 && unit <= 4 ? unit : fallback;
}

QRadioButton* AddRadio(QWidget* box, QLayout* layout, QButtonGroup* group, const DialogTexts& texts, unsigned id)
{
    auto* radio = new QRadioButton(texts.QText(id), box);
    // The id is both the object name, by which the dialogs' Radio methods find the button, and the
    // id in the group. Radio(id) must therefore not be called before the button is made.
    radio->setObjectName(QString::number(id));
    group->addButton(radio, static_cast<int>(id));
    layout->addWidget(radio);
    return radio;
}

QGroupBox* AddGroup(QWidget* dialog, const DialogTexts& texts, unsigned id)
{
    auto* box = new QGroupBox(texts.QText(id), dialog);
    box->setObjectName(QString::number(id));
    return box;
}

QLabel* AddHint(QWidget* parent, const DialogTexts& texts, unsigned id)
{
    auto* hint = new QLabel(texts.QText(id), parent);
    hint->setObjectName(QString::number(id));
    hint->setWordWrap(true);
    return hint;
}

// OK and Cancel with the template's texts.
QDialogButtonBox* AddButtons(QDialog* dialog, const DialogTexts& texts)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    if (!texts.Text(1).empty()) buttons->button(QDialogButtonBox::Ok)->setText(texts.QText(1));
    if (!texts.Text(2).empty()) buttons->button(QDialogButtonBox::Cancel)->setText(texts.QText(2));
    // accept is virtual, so the connection reaches the checks in the dialog's own override.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// A length field: its label, the edit with its arrows, in a row of a grid.
CSpinEdit* AddLengthRow(QDialog* dialog, QGridLayout* grid, int row, const DialogTexts& texts, unsigned labelId, unsigned editId,
                        unsigned arrowsId)
{
    auto* edit = new CSpinEdit(dialog);
    edit->CreateSpinButton(editId, dialog, arrowsId);
    grid->addWidget(texts.MakeLabel(labelId, dialog, edit), row, 0);
    grid->addWidget(edit->Holder(), row, 1);
    return edit;
}

// "a" and "b" with the chosen space between them.
class SpacePreview : public QWidget {
public:
    // The kind is asked for at each painting, so after a change of spec_.type an update is enough
    // and no copy can go stale.
    SpacePreview(QWidget* parent, std::function<int()> kind) : QWidget(parent), kind_(std::move(kind)) { setMinimumSize(120, 36); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().base());
        painter.setPen(palette().text().color());
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        const int gap = CHSpaceDlg::PreviewGap(kind_());
        if (gap == -2) return;
        const QFontMetrics metrics(font());
        // Gaps count eighteenths of the width of M, and multiplying comes before dividing to keep
        // whole pixels: with M 12 wide, a gap of 3 is 36 / 18 = 2, while 3 / 18 first would give
        // 0.
        const int pixels = gap == -1 ? metrics.horizontalAdvance(' ') : metrics.horizontalAdvance('M') * gap / 18;
        const int baseline = height() / 2 + metrics.ascent() / 2;
        painter.drawText(20, baseline, QStringLiteral("a"));
        painter.drawText(20 + metrics.horizontalAdvance('a') + pixels, baseline, QStringLiteral("b"));
    }

private:
    std::function<int()> kind_;
};

}  // namespace

// ---- Horizontal spaces --------------------------------------------------------------------

void LoadHSpaceSetting(SpaceSpec& spec, const std::string& stored)
{
    const std::vector<std::string> fields = SplitFields(stored);
    int kind = 1;
    if (!NumberField(fields, 1, kind)) kind = 1;
    spec.type = kind;
    // Other kinds have no measurements; what spec held in these members stays.
    if (kind != kCustomKind) return;
    // Fields 2 and 3 are passed over: they hold the insert and ask flags that AutoSpaceInserts and
    // AutoSpaceAsks read from the same string.
    spec.firstText = TextString(TextField(fields, 4).c_str());
    int factor = SpaceSpec::kUnitFactor;
    if (!NumberField(fields, 5, factor)) factor = SpaceSpec::kUnitFactor;
    spec.fillFactor = factor;
    spec.isFill = FlagField(fields, 6) ? 1 : 0;
    spec.starred = FlagField(fields, 7) ? 1 : 0;
    int fill = 0;
    // The dialog has three fill radios, 0 to 2; another number falls back to the first.
    if (!NumberField(fields, 8, fill) || fill < 0 || fill > 2) fill = 0;
    spec.leader = static_cast<std::uint16_t>(fill);
}

std::string StoreHSpaceSetting(const SpaceSpec& spec, const std::string& stored)
{
    // Fields 2 and 3 are carried over from the old string, or saving a space would wipe the
    // automatic-space flags. With "1,1,0" stored and kind 3 chosen the result begins "3,1,0".
    const std::vector<std::string> old = SplitFields(stored);
    return JoinFields({std::to_string(spec.type), TextField(old, 2), TextField(old, 3), spec.firstText.c_str(),
                       std::to_string(spec.fillFactor), spec.isFill ? "1" : "0", spec.starred ? "1" : "0", std::to_string(spec.leader)});
}

int CHSpaceDlg::PreviewGap(int kind)
{
    // -2 stands for no preview, which takes in the custom kind 17 and the non-breaking 27. -1 asks
    // for the width of a normal space; the rest are eighteenths of an em, so kind 3 is one em,
    // kind 4 two, and kinds 7 to 10 set the letters side by side.
    if (kind < 0 || kind >= 11) return -2;
    switch (kind) {
    case 0:
    case 1:
    case 2: return -1;
    case 3: return 18;
    case 4: return 36;
    case 5: return 3;
    case 6: return 5;
    default: return 0;
    }
}

// Builds the controls first, then fills them from spec_, then settles which radio stands for its
// kind. ShowOptions comes last because EnableOptions, which it calls, reads the stretch field.
// Mode 2 and above takes away "no space" and the stretch.
CHSpaceDlg::CHSpaceDlg(QWidget* parent, SpaceSpec& spec, int mode) : QDialog(parent), spec_(spec), mode_(mode)
{
    const DialogTexts texts(dialogid::kCHSpaceDlg);
    setWindowTitle(QString::fromStdString(texts.Caption(mode_ == 1 ? 1 : 0, 30)));
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* top = new QHBoxLayout;
    auto* kinds = AddGroup(this, texts, 6000);
    auto* kindGrid = new QGridLayout(kinds);
    auto* kindGroup = new QButtonGroup(this);
    for (unsigned id = kNoSpace; id <= kCustom; ++id) {
        const unsigned index = id - kNoSpace;
        auto* radio = new QRadioButton(texts.QText(id), kinds);
        radio->setObjectName(QString::number(id));
        kindGroup->addButton(radio, static_cast<int>(id));
        kindGrid->addWidget(radio, static_cast<int>(index % 6), static_cast<int>(index / 6));
        connect(radio, &QRadioButton::clicked, this, [this, id] {
            // For the other radios the distance from kNoSpace is the kind itself, so their ids
            // must stay in the order of the kinds.
            if (id == kCustom) SetKind(kCustomKind);
            else if (id == kNonBreaking) SetKind(27);
            else SetKind(static_cast<int>(id - kNoSpace));
        });
    }
    top->addWidget(kinds);
    auto* previewColumn = new QVBoxLayout;
    previewColumn->addWidget(texts.MakeLabel(6020, this));
    preview_ = new SpacePreview(this, [this] { return spec_.type; });
    preview_->setObjectName(QString::number(kPreview));
    previewColumn->addWidget(preview_);
    previewColumn->addStretch();
    top->addLayout(previewColumn);
    column->addLayout(top);

    // The custom space: a dimension or a stretch, how a fill is drawn and
    // whether the space stays at a line break.
    custom_ = AddGroup(this, texts, kCustomGroup);
    auto* customColumn = new QVBoxLayout(custom_);
    auto* optionGroup = new QButtonGroup(this);
    auto* optionRow = new QHBoxLayout;
    AddRadio(custom_, optionRow, optionGroup, texts, kDimension);
    AddRadio(custom_, optionRow, optionGroup, texts, kStretch);
    customColumn->addLayout(optionRow);
    connect(Radio(kDimension), &QRadioButton::clicked, this, [this] {
        spec_.isFill = 0;
        ShowOptions();
    });
    connect(Radio(kStretch), &QRadioButton::clicked, this, [this] {
        spec_.isFill = 1;
        if (spec_.leader != 0) spec_.starred = 1;
        ShowOptions();
    });

    dimensionRow_ = new QWidget(custom_);
    auto* dimensionGrid = new QGridLayout(dimensionRow_);
    dimensionGrid->setContentsMargins(0, 0, 0, 0);
    dimension_ = AddLengthRow(this, dimensionGrid, 0, texts, kDimensionLabel, kDimensionEdit, 6211);
    unitCombo_ = new CLabelCombo(dimensionRow_);
    unitCombo_->setObjectName(QString::number(kUnitCombo));
    dimensionGrid->addWidget(texts.MakeLabel(6012, dimensionRow_, unitCombo_), 0, 2);
    dimensionGrid->addWidget(unitCombo_, 0, 3);
    dimensionGrid->addWidget(AddHint(dimensionRow_, texts, 6010), 1, 0, 1, 4);
    customColumn->addWidget(dimensionRow_);

    stretchRow_ = new QWidget(custom_);
    auto* stretchGrid = new QGridLayout(stretchRow_);
    stretchGrid->setContentsMargins(0, 0, 0, 0);
    stretch_ = AddLengthRow(this, stretchGrid, 0, texts, kStretchLabel, kStretchEdit, 6212);
    stretchGrid->addWidget(AddHint(stretchRow_, texts, 6011), 1, 0, 1, 2);
    customColumn->addWidget(stretchRow_);
    connect(stretch_, &QLineEdit::textEdited, this, [this] { OnStretchEdited(); });

    fill_ = AddGroup(this, texts, kFillGroup);
    auto* fillRow = new QHBoxLayout(fill_);
    auto* fillGroup = new QButtonGroup(this);
    for (unsigned id = kFirstFill; id < kFirstFill + 3; ++id) {
        AddRadio(fill_, fillRow, fillGroup, texts, id);
        connect(Radio(id), &QRadioButton::clicked, this, [this, id] {
            spec_.leader = static_cast<std::uint16_t>(id - kFirstFill);
            // A drawn fill must stay at a line break, so starred goes on with it; SetOptionRadios
            // shows that before EnableOptions locks the keep group.
            if (id != kFirstFill) spec_.starred = 1;
            SetOptionRadios();
            EnableOptions();
        });
    }
    customColumn->addWidget(fill_);

    keep_ = AddGroup(this, texts, kKeepGroup);
    auto* keepRow = new QHBoxLayout(keep_);
    auto* keepGroup = new QButtonGroup(this);
    for (unsigned id : {kDiscard, kKeep}) {
        AddRadio(keep_, keepRow, keepGroup, texts, id);
        connect(Radio(id), &QRadioButton::clicked, this, [this, id] {
            spec_.starred = id == kKeep ? 1 : 0;
            SetOptionRadios();
            EnableOptions();
        });
    }
    customColumn->addWidget(keep_);
    column->addWidget(custom_);
    column->addWidget(AddButtons(this, texts));

    // A kind above 27 is a custom space; the unit is the dimension's own.
    if (spec_.type > 27) spec_.type = kCustomKind;
    unit_ = UnitOfText(spec_.firstText.c_str(), 1);
    // Selected before the connection below, so that OnUnitChange does not run while dimension_ has
    // no range yet.
    unitCombo_->FillAndSelectUnit(unit_);
    connect(unitCombo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { OnUnitChange(); });
    dimension_->SetRangeFromText("-22in", "22in", spec_.firstText.c_str(), false, MeasureFlags::kMinus | MeasureFlags::kPoint, 0);
    dimension_->ApplyUnit(unit_, 3, 0);
    // The field counts hundredths, so 10000 is 100.00 and a factor of one and a half units shows
    // as 150. The product is formed in long long because a factor above about 21 million, times
    // 100, does not fit an int.
    stretch_->SetRange(0, 10000, static_cast<int>(static_cast<long long>(spec_.fillFactor) * 100 / SpaceSpec::kUnitFactor), false,
                       MeasureFlags::kPoint, kPercentUnit);
    stretch_->ApplyUnit(kPercentUnit, 2, 0);

    // The fallback for kinds without a radio. In mode 0 a kind of 12 checks "no space" but stays
    // 12; in mode 2 it checks the first fixed space and becomes 1.
    unsigned radio = mode_ >= 2 ? kFirstFixed : kNoSpace;
    const int kind = spec_.type;
    // Kinds 21, 23, 25 and 26 share the custom radio with 17 and are turned into 17 below.
    if (kind >= 1 && kind <= 9) radio = kNoSpace + static_cast<unsigned>(kind);
    else if (kind == 27) radio = kNonBreaking;
    else if (kind == 17 || kind == 21 || kind == 23 || kind == 25 || kind == 26) radio = kCustom;
    else if (kind == 0 && mode_ < 2) radio = kNoSpace;
    // setChecked does not emit clicked, so checking a radio here leaves spec_.type alone.
    Radio(radio)->setChecked(true);
    // A kind the dialog does not offer stays as it is until a radio is
    // chosen, except where "no space" cannot be: there it is the normal one.
    if (radio == kCustom) spec_.type = kCustomKind;
    else if (radio == kFirstFixed && kind != 1) spec_.type = 1;
    if (mode_ >= 2) Radio(kNoSpace)->setEnabled(false);
    SetOptionRadios();
    ShowOptions();
}

// The id must be one the constructor made, since callers use the result directly.
QRadioButton* CHSpaceDlg::Radio(unsigned id) const { return findChild<QRadioButton*>(QString::number(id)); }

void CHSpaceDlg::SetKind(int kind)
{
    spec_.type = kind;
    SetOptionRadios();
    ShowOptions();
    if (kind == kCustomKind) (spec_.isFill ? stretch_ : dimension_)->FocusAndSelect();
}

void CHSpaceDlg::SetOptionRadios()
{
    Radio(spec_.isFill ? kStretch : kDimension)->setChecked(true);
    Radio(kFirstFill + (spec_.leader <= 2 ? spec_.leader : 0))->setChecked(true);
    Radio(spec_.starred ? kKeep : kDiscard)->setChecked(true);
}

void CHSpaceDlg::EnableOptions()
{
    // A fill is drawn only for a plain fill of factor 1.00; the space may
    // stay at a line break unless it is a drawn fill.
    int factor = 0;
    // GetValue gives hundredths, so 100 is 1.00; an unreadable text counts as not whole and
    // switches the fills off.
    const bool whole = stretch_->GetValue(&factor) && factor == 100;
    fill_->setEnabled(spec_.isFill && whole);
    keep_->setEnabled(!(spec_.leader != 0 && spec_.isFill));
    if (mode_ >= 2) Radio(kStretch)->setEnabled(false);
    preview_->update();
}

void CHSpaceDlg::ShowOptions()
{
    // What is visible follows from spec_.type and spec_.isFill, so both must be set before the
    // call. The dimension and stretch rows exclude each other, and with a kind other than 17
    // neither is shown.
    expanded_ = spec_.type == kCustomKind;
    custom_->setVisible(expanded_);
    const bool stretch = spec_.isFill != 0;
    dimensionRow_->setVisible(expanded_ && !stretch);
    dimension_->Show(expanded_ && !stretch);
    stretchRow_->setVisible(expanded_ && stretch);
    stretch_->Show(expanded_ && stretch);
    fill_->setVisible(expanded_ && stretch);
    const bool preview = PreviewGap(spec_.type) != -2;
    preview_->setVisible(preview);
    if (auto* caption = findChild<QLabel*>(QString::number(6020))) caption->setVisible(preview);
    EnableOptions();
    adjustSize();
}

void CHSpaceDlg::OnStretchEdited()
{
    int factor = 0;
    // Hundredths back to units: 250 gives two and a half times kUnitFactor. A half-typed,
    // unreadable text leaves the last good factor.
    if (stretch_->GetValue(&factor)) spec_.fillFactor = static_cast<int>(static_cast<long long>(factor) * SpaceSpec::kUnitFactor / 100);
    EnableOptions();
}

void CHSpaceDlg::OnUnitChange()
{
    const int unit = unitCombo_->GetUnit();
    if (unit == 0) return;
    // The typed text is read before the unit changes; otherwise a number typed in the old unit
    // would be taken for the new one.
    dimension_->ParseText();
    unit_ = unit;
    dimension_->ApplyUnit(unit_, 3, 0);
}

void CHSpaceDlg::accept()
{
    spec_.isFill = Radio(kStretch)->isChecked() ? 1 : 0;
    spec_.starred = Radio(kKeep)->isChecked() ? 1 : 0;
    for (unsigned i = 0; i < 3; ++i)
        if (Radio(kFirstFill + i)->isChecked()) spec_.leader = static_cast<std::uint16_t>(i);
    // The field that belongs to the choice is the one checked; kinds other than 17 close without
    // looking at either.
    if (spec_.type == kCustomKind && spec_.isFill) {
        int factor = 0;
        if (!stretch_->GetValue(&factor)) {
            stretch_->ReportOutOfRange(this, kStretchLabel);
            return;
        }
        spec_.fillFactor = static_cast<int>(static_cast<long long>(factor) * SpaceSpec::kUnitFactor / 100);
        // Only a fill of factor 1.00 is drawn with a rule or dots.
        if (factor != 100) spec_.leader = 0;
    } else if (spec_.type == kCustomKind) {
        std::string text;
        if (!dimension_->FormatValueWithUnit(text, 2)) {
            dimension_->ReportOutOfRange(this, kDimensionLabel);
            return;
        }
        // The text keeps its unit, from which UnitOfText finds it when the dialog opens again.
        spec_.firstText = TextString(text.c_str());
    }
    QDialog::accept();
}

// ---- Vertical spaces ----------------------------------------------------------------------

namespace {
// In the order of the radios from kFirstKind to kCustom: kind 29 at place 3 belongs to kFirstKind
// + 3. The last, 28, is the one with an amount of its own; a change of order here must go with the
// ids.
constexpr int kVerticalKinds[] = {31, 32, 33, 29, 30, 28};
}

int CSpaceKindDlg::KindOfRadio(unsigned id)
{
    return id >= kFirstKind && id <= kCustom ? kVerticalKinds[id - kFirstKind] : kVerticalKinds[0];
}

unsigned CSpaceKindDlg::RadioOfKind(int kind)
{
    for (unsigned i = 0; i < 6; ++i)
        if (kVerticalKinds[i] == kind) return kFirstKind + i;
    // An unknown kind shows as the first radio; accept then stores kind 31 unless another is
    // chosen.
    return kFirstKind;
}

void LoadSpaceKindDefault(SpaceSpec& spec, const std::string& stored, int mode)
{
    const std::vector<std::string> fields = SplitFields(stored);
    int kind = 0;
    if (!NumberField(fields, 1, kind)) return;
    // -1 asks for a default by mode: 29 in mode 5, else 32.
    if (kind == -1) kind = mode == 5 ? 29 : 32;
    spec.type = kind;
    if (kind != 28) return;
    spec.thirdText = TextString(TextField(fields, 2).c_str());
    int value = 0;
    if (!NumberField(fields, 3, value) || value == -1) value = 0;
    spec.fillFactor = value;
    spec.isFill = FlagField(fields, 4) ? 1 : 0;
    spec.starred = FlagField(fields, 5) ? 1 : 0;
    // The record has no field for it, so a value left from another space is cleared.
    spec.leader = 0;
}

std::string StoreSpaceKindDefault(const SpaceSpec& spec)
{
    // Writes the five fields of the space and nothing after them, so flags in fields 6 and 7 have
    // to be added afterwards with WithAutoSpaceFlags.
    return JoinFields({std::to_string(spec.type), spec.thirdText.c_str(), std::to_string(spec.fillFactor), spec.isFill ? "1" : "0",
                       spec.starred ? "1" : "0"});
}

CSpaceKindDlg::CSpaceKindDlg(QWidget* parent, SpaceSpec& spec, int mode) : QDialog(parent), spec_(spec)
{
    const DialogTexts texts(dialogid::kSpaceKindDlg);
    setWindowTitle(QString::fromStdString(texts.Caption(mode == 1 ? 1 : 0, 30)));
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* kinds = AddGroup(this, texts, 6000);
    auto* kindColumn = new QVBoxLayout(kinds);
    auto* kindGroup = new QButtonGroup(this);
    for (unsigned id = kFirstKind; id <= kCustom; ++id) {
        AddRadio(kinds, kindColumn, kindGroup, texts, id);
        connect(Radio(id), &QRadioButton::clicked, this, [this, id] {
            spec_.SetType(KindOfRadio(id));
            Expand(id == kCustom);
            if (id == kCustom) amount_->FocusAndSelect();
        });
    }
    column->addWidget(kinds);

    custom_ = AddGroup(this, texts, kCustomGroup);
    auto* grid = new QGridLayout(custom_);
    grid->addWidget(AddHint(custom_, texts, 6010), 0, 0, 1, 4);
    amount_ = AddLengthRow(this, grid, 1, texts, kAmountLabel, kAmountEdit, 6211);
    unitCombo_ = new CLabelCombo(custom_);
    unitCombo_->setObjectName(QString::number(kUnitCombo));
    grid->addWidget(texts.MakeLabel(6011, custom_, unitCombo_), 1, 2);
    grid->addWidget(unitCombo_, 1, 3);
    column->addWidget(custom_);

    keep_ = AddGroup(this, texts, kKeepGroup);
    auto* keepColumn = new QVBoxLayout(keep_);
    auto* keepGroup = new QButtonGroup(this);
    for (unsigned id : {kDiscard, kKeep}) {
        AddRadio(keep_, keepColumn, keepGroup, texts, id);
        connect(Radio(id), &QRadioButton::clicked, this, [this, id] { spec_.starred = id == kKeep ? 1 : 0; });
    }
    keepColumn->addWidget(AddHint(keep_, texts, 6012));
    column->addWidget(keep_);
    column->addWidget(AddButtons(this, texts));

    Radio(RadioOfKind(spec_.type))->setChecked(true);
    Radio(spec_.starred ? kKeep : kDiscard)->setChecked(true);
    unit_ = UnitOfText(spec_.thirdText.c_str(), 1);
    unitCombo_->FillAndSelectUnit(unit_);
    // Connected after the first selection, as OnUnitChange works on amount_, which gets its range
    // just below.
    connect(unitCombo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { OnUnitChange(); });
    amount_->SetRangeFromText("-22in", "22in", spec_.thirdText.c_str(), false, MeasureFlags::kMinus | MeasureFlags::kPoint, 0);
    amount_->ApplyUnit(unit_, -1, 0);
    Expand(spec_.type == 28);
}

QRadioButton* CSpaceKindDlg::Radio(unsigned id) const { return findChild<QRadioButton*>(QString::number(id)); }

void CSpaceKindDlg::Expand(bool expand)
{
    expanded_ = expand;
    custom_->setVisible(expand);
    keep_->setVisible(expand);
    amount_->Show(expand);
    adjustSize();
}

void CSpaceKindDlg::OnUnitChange()
{
    const int unit = unitCombo_->GetUnit();
    if (unit == 0) return;
    amount_->ParseText();
    unit_ = unit;
    amount_->ApplyUnit(unit_, -1, 0);
}

void CSpaceKindDlg::accept()
{
    // SetType comes before the amount is kept, because IsSpecialType below looks at the new kind.
    for (unsigned id = kFirstKind; id <= kCustom; ++id)
        if (Radio(id)->isChecked()) spec_.SetType(KindOfRadio(id));
    spec_.starred = Radio(kKeep)->isChecked() ? 1 : 0;
    // The amount is checked even when hidden: a bad one is never kept.
    std::string text;
    if (!amount_->FormatValueWithUnit(text, 2)) {
        amount_->ReportOutOfRange(this, kAmountLabel);
        return;
    }
    // For a kind that is not special the checked text is dropped and thirdText is not written
    // here.
    if (spec_.IsSpecialType()) spec_.thirdText = TextString(text.c_str());
    QDialog::accept();
}

// ---- Automatic spaces ------------------------------------------------------------------------

namespace {
constexpr int kAutoSpaceSection = 904;
// The flags' fields: after the space for the vertical record (it has five
// fields of its own), second and third otherwise.
std::size_t InsertField(bool vertical) { return vertical ? 6 : 2; }
}  // namespace

// Contexts 3 and 7, 4 and 8, 5 and 9 share a record, so a choice stored for one holds for the
// other; 2 has its own. The last value is true for 5 and 9 only, whose record has the vertical
// layout. Other contexts return false and leave out untouched.
bool AutoSpaceSettingOf(int context, AutoSpaceSetting& out)
{
    switch (context) {
    case 2: out = {kAutoSpaceSection, 911, false}; return true;
    case 3:
    case 7: out = {kAutoSpaceSection, 913, false}; return true;
    case 4:
    case 8: out = {kAutoSpaceSection, 912, false}; return true;
    case 5:
    case 9: out = {kAutoSpaceSection, 910, true}; return true;
    default: return false;
    }
}

// Just the text "1" turns inserting on; a missing field means no.
bool AutoSpaceInserts(const std::string& stored, bool vertical) { return TextField(SplitFields(stored), InsertField(vertical)) == "1"; }

// Here just "0" turns asking off, so a horizontal record of plain "3" reads as not inserting but
// asking.
bool AutoSpaceAsks(const std::string& stored, bool vertical) { return TextField(SplitFields(stored), InsertField(vertical) + 1) != "0"; }

std::string WithAutoSpaceFlags(const std::string& stored, bool vertical, bool insert, bool ask)
{
    std::vector<std::string> fields = SplitFields(stored);
    // first counts from 1, so first - 1 is the index of the insert flag and first that of the ask
    // flag.
    const std::size_t first = InsertField(vertical);
    // Missing fields in between are added empty: the vertical "32" with insert on and ask off
    // becomes "32,,,,,1,0", the horizontal "3" becomes "3,1,0". Fields after the flags are kept.
    if (fields.size() < first + 1) fields.resize(first + 1);
    fields[first - 1] = insert ? "1" : "0";
    fields[first] = ask ? "1" : "0";
    return JoinFields(fields);
}

void LoadAutoSpace(SpaceSpec& spec, const std::string& stored, int context, bool vertical)
{
    if (!vertical) {
        LoadHSpaceSetting(spec, stored);
        return;
    }
    // context goes in as the mode, so a stored -1 becomes 29 in context 5.
    LoadSpaceKindDefault(spec, stored, context);
    // A kind of another group is put in as the dialog would show it.
    if (spec.type < 28 || spec.type > 33) spec.SetType(CSpaceKindDlg::KindOfRadio(CSpaceKindDlg::kFirstKind));
}

unsigned CSpaceAskDlg::TextOf(int context)
{
    // The pairs are those of AutoSpaceSettingOf, so contexts that share a record show the same
    // text; a new context has to be considered in both, and in CaptionOf.
    switch (context) {
    case 3:
    case 7: return 6011;
    case 4:
    case 8: return 6012;
    case 5:
    case 9: return 6013;
    default: return 6010;
    }
}

int CSpaceAskDlg::CaptionOf(int context)
{
    if (context == 4 || context == 8) return 1;
    if (context == 5 || context == 9) return 2;
    return 0;
}

CSpaceAskDlg::CSpaceAskDlg(QWidget* parent, int context, bool insert, bool dontAsk) : QDialog(parent)
{
    const DialogTexts texts(dialogid::kSpaceAskDlg);
    setWindowTitle(QString::fromStdString(texts.Caption(CaptionOf(context), 40)));
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    // One situation's text; the others are not made at all.
    auto* text = AddHint(this, texts, TextOf(context));
    text->setMinimumWidth(360);
    column->addWidget(text);
    // Each pair names a group and its first radio, and the second radio is taken as the next id:
    // kInsert must follow kNothing and kDontAsk must follow kAskAgain.
    const std::pair<unsigned, unsigned> groups[2] = {{6000, kNothing}, {6001, kAskAgain}};
    for (const auto& [groupId, first] : groups) {
        auto* box = AddGroup(this, texts, groupId);
        auto* boxColumn = new QVBoxLayout(box);
        auto* group = new QButtonGroup(this);
        AddRadio(box, boxColumn, group, texts, first);
        AddRadio(box, boxColumn, group, texts, first + 1);
        column->addWidget(box);
    }
    column->addWidget(AddButtons(this, texts));
    Radio(insert ? kInsert : kNothing)->setChecked(true);
    Radio(dontAsk ? kDontAsk : kAskAgain)->setChecked(true);
    Radio(insert ? kInsert : kNothing)->setFocus();
}

QRadioButton* CSpaceAskDlg::Radio(unsigned id) const { return findChild<QRadioButton*>(QString::number(id)); }

void CSpaceAskDlg::accept()
{
    insert_ = Radio(kInsert)->isChecked();
    // The reverse of the ask flag that WithAutoSpaceFlags takes, so it has to be negated on the
    // way there.
    dontAsk_ = Radio(kDontAsk)->isChecked();
    QDialog::accept();
}

// ---- Rules --------------------------------------------------------------------------------

void LoadRuleSetting(SpaceSpec& spec, const std::string& stored)
{
    const std::vector<std::string> fields = SplitFields(stored);
    // Lift, width, height: the order in which StoreRuleSetting writes them; the two must change
    // together.
    TextString* texts[3] = {&spec.thirdText, &spec.firstText, &spec.secondText};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string field = TextField(fields, i + 1);
        // An empty field keeps what spec held: "0pt,,1cm" sets lift and height and leaves the
        // width.
        if (!field.empty()) *texts[i] = TextString(field.c_str());
    }
}

std::string StoreRuleSetting(const SpaceSpec& spec)
{
    return JoinFields({spec.thirdText.c_str(), spec.firstText.c_str(), spec.secondText.c_str()});
}

CRuleObjectDlg::CRuleObjectDlg(QWidget* parent, SpaceSpec& spec, bool edit) : QDialog(parent), spec_(spec)
{
    const DialogTexts texts(dialogid::kRuleObjectDlg);
    setWindowTitle(QString::fromStdString(texts.Caption(edit ? 1 : 0, 30)));
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto* grid = new QGridLayout;
    lift_ = AddLengthRow(this, grid, 0, texts, kLiftLabel, kLiftEdit, 6211);
    width_ = AddLengthRow(this, grid, 1, texts, kWidthLabel, kWidthEdit, 6212);
    height_ = AddLengthRow(this, grid, 2, texts, kHeightLabel, kHeightEdit, 6213);
    unitCombo_ = new CLabelCombo(this);
    unitCombo_->setObjectName(QString::number(kUnitCombo));
    grid->addWidget(texts.MakeLabel(6011, this, unitCombo_), 3, 0);
    grid->addWidget(unitCombo_, 3, 1);
    column->addLayout(grid);
    column->addWidget(AddHint(this, texts, 6010));
    column->addWidget(AddButtons(this, texts));

    // The unit of the first length given, height first.
    unit_ = 1;
    // With a height of "1cm" and a width of "2in" the dialog opens in the height's unit; if all
    // three are empty it opens in unit 1.
    for (const TextString* text : {&spec_.secondText, &spec_.firstText, &spec_.thirdText}) {
        if (!text->IsEmpty()) {
            unit_ = UnitOfText(text->c_str(), 1);
            break;
        }
    }
    unitCombo_->FillAndSelectUnit(unit_);
    connect(unitCombo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { OnUnitChange(); });
    // The lift may go below zero and so allows a minus sign; width and height start at 0.
    lift_->SetRangeFromText("-22in", "22in", spec_.thirdText.c_str(), false, MeasureFlags::kMinus | MeasureFlags::kPoint, 0);
    width_->SetRangeFromText("0in", "22in", spec_.firstText.c_str(), false, MeasureFlags::kPoint, 0);
    height_->SetRangeFromText("0in", "22in", spec_.secondText.c_str(), false, MeasureFlags::kPoint, 0);
    for (CSpinEdit* edit : {lift_, width_, height_}) edit->ApplyUnit(unit_, -1, 0);
}

void CRuleObjectDlg::OnUnitChange()
{
    const int unit = unitCombo_->GetUnit();
    if (unit == 0) return;
    unit_ = unit;
    for (CSpinEdit* edit : {lift_, width_, height_}) {
        // Each field is read in the old unit before it is shown in the new one, so a length keeps
        // its size when the unit changes.
        edit->ParseText();
        edit->ApplyUnit(unit_, -1, 0);
    }
}

void CRuleObjectDlg::accept()
{
    struct Length {
        CSpinEdit* edit;
        TextString* text;
        unsigned label;
    };
    // Ties each field to the text it fills and the label its message names, in the order of the
    // rows, so the topmost bad field is the one reported.
    const Length lengths[] = {
        {lift_, &spec_.thirdText, kLiftLabel}, {width_, &spec_.firstText, kWidthLabel}, {height_, &spec_.secondText, kHeightLabel}};
    std::string texts[3];
    for (std::size_t i = 0; i < 3; ++i) {
        if (!lengths[i].edit->FormatValueWithUnit(texts[i], 2)) {
            lengths[i].edit->ReportOutOfRange(this, lengths[i].label);
            return;
        }
    }
    // Nothing is kept unless all three are good.
    for (std::size_t i = 0; i < 3; ++i) *lengths[i].text = TextString(texts[i].c_str());
    QDialog::accept();
}
