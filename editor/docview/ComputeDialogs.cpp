/*
 * Collects the inputs of engine computations in a family of dialogs built on one base class. The
 * base takes the caption and label texts from a dialog template, lays the controls out as form
 * rows in the order they are added, and names each widget by its numeric id, the same id Control
 * is given later. OK runs the dialog's Confirm, which reads the fields, raises an alert on a bad
 * value and keeps the dialog open. Accepted values end up in members, in a request passed to the
 * sender, or in a definition registered with the engine manager.
 */
#include "ComputeDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

#include "AppAlerts.h"
#include "ComputeOperations.h"
#include "AppResources.h"
#include "EngineManager.h"
#include "EngineRequest.h"
#include "FileNameField.h"
#include "FileUtil.h"
#include "ResIdTable.h"
#include "RequestRouting.h"
#include "SpinEdit.h"
#include "TextConvert.h"
#include "platform/res/Resources.h"
#include "DialogIds.h"
#include "AlertIds.h"
#include "RequestCodes.h"

namespace {

// The std::string side is UTF-8 throughout. Going through c_str() ends the converted text at its
// first NUL byte.
QString Q(const std::string& text) { return QString::fromUtf8(text.c_str()); }
std::string S(const QString& text) { return text.toUtf8().toStdString(); }

// At most limit characters of a field, as the dialogs read them.
std::string FieldText(const QLineEdit* edit, int limit) { return edit ? S(edit->text().left(limit)) : std::string(); }

// The empty text is refused before IsNumberText sees it, so a blank field fails the same test as a
// malformed one and callers need no check of their own.
bool IsNumber(const std::string& text) { return !text.empty() && IsNumberText(text.c_str()); }

// The whole number a spin edit holds as typed, or false after the field's
// own message naming it by the label labelId.
bool ReadSpin(CSpinEdit* spin, QWidget* dialog, unsigned labelId, int& value)
{
    // The typed text has to be parsed before GetValue is asked, or the answer could belong to an
    // earlier content of the field. On failure value must not be used: the caller gives up its
    // Confirm and the dialog stays open.
    spin->ParseText();
    if (spin->GetValue(&value)) return true;
    spin->ReportInvalidValue(dialog, labelId);
    return false;
}

// A hidden text of the template as a hidden label: the spin edits' messages
// name their field by it.
void AddHiddenLabel(ComputeDialog& dialog, unsigned id)
{
    // The label belongs to the dialog, which deletes it, but it is not put into the form, so it
    // takes no row.
    auto* label = new QLabel(Q(dialog.TemplateText(id)), &dialog);
    label->setObjectName(QString::number(id));
    label->hide();
}

}  // namespace

// Splits a raw data resource into its NUL-terminated texts and keeps their order, because the
// dialogs use a text's position as the meaning of its row. The bytes a, NUL, b, c, NUL, NUL give
// "a" and "bc": the second text ends at offset 4, and the empty text at 5 stops the loop. A
// missing module or resource gives an empty list, and a last text without its NUL is dropped.
std::vector<std::string> LoadTextList(unsigned id)
{
    std::vector<std::string> list;
    lwp::ModuleHandle module = GetAppResourceHandle();
    lwp::ResourceHandle found = module ? lwp::FindResource(module, id, lwp::kResTypeRcData) : nullptr;
    if (!found) return list;
    const auto* bytes = reinterpret_cast<const char*>(lwp::LockResource(lwp::LoadResource(module, found)));
    const std::uint32_t size = lwp::SizeofResource(module, found);
    if (!bytes) return list;
    for (std::uint32_t at = 0; at < size;) {
        std::uint32_t end = at;
        while (end < size && bytes[end] != '\0') ++end;
        if (end == at || end == size) break;  // the empty text, or no ending
        list.emplace_back(bytes + at, end - at);
        at = end + 1;
    }
    return list;
}

// ---- The common frame ---------------------------------------------------------------------------

ComputeDialog::ComputeDialog(QWidget* parent, unsigned templateId) : QDialog(parent), templateId_(templateId)
{
    // Just the texts of the template are used here; the layouts decide the positions. Without a
    // resource module the template stays as constructed.
    if (lwp::ModuleHandle module = GetAppResourceHandle()) afx::LoadDialogTemplate(module, templateId, template_);
    setWindowTitle(Q(template_.caption));
    layout_ = new QVBoxLayout(this);
    form_ = new QFormLayout;
    // The form goes in first, so the button box that AddButtons appends to the outer layout sits
    // below every row.
    layout_->addLayout(form_);
}

// The first control with the id wins. An id the template lacks gives an empty text, so the label
// made from it is blank and the dialog still opens.
std::string ComputeDialog::TemplateText(unsigned id) const
{
    for (const afx::DialogControlTemplate& control : template_.controls)
        if (control.id == id) return control.text;
    return {};
}

// The label takes a whole form row. Its object name is the id in decimal, which allows a dialog to
// find it again and replace its text, as ShowDistribution and KindChanged do.
QLabel* ComputeDialog::AddLabel(unsigned id)
{
    auto* label = new QLabel(Q(TemplateText(id)), this);
    label->setObjectName(QString::number(id));
    label->setWordWrap(true);
    form_->addRow(label);
    return label;
}

// A labelId of 0 means no label: the field then spans the row. Otherwise label and field share one
// row, so hiding that row hides both, which the integral form of AreaIntegralDialog relies on.
QLineEdit* ComputeDialog::AddEdit(unsigned id, unsigned labelId, const std::string& text)
{
    auto* edit = new QLineEdit(Q(text), this);
    edit->setObjectName(QString::number(id));
    if (labelId) {
        auto* label = new QLabel(Q(TemplateText(labelId)), this);
        label->setObjectName(QString::number(labelId));
        label->setBuddy(edit);
        form_->addRow(label, edit);
    } else {
        form_->addRow(edit);
    }
    return edit;
}

// Ten characters are also what ReadNumber takes from the field, so nothing the user can type here
// is cut off unseen. They are enough for 2147483647.
QLineEdit* ComputeDialog::AddNumberField(unsigned id, unsigned labelId, int value)
{
    QLineEdit* edit = AddEdit(id, labelId, std::to_string(value));
    edit->setMaxLength(10);
    return edit;
}

// The label gets a row of its own above the list, unlike the label of an edit, which stands beside
// its field.
QListWidget* ComputeDialog::AddList(unsigned id, unsigned labelId)
{
    auto* list = new QListWidget(this);
    list->setObjectName(QString::number(id));
    if (labelId) {
        auto* label = new QLabel(Q(TemplateText(labelId)), this);
        label->setObjectName(QString::number(labelId));
        label->setBuddy(list);
        form_->addRow(label);
    }
    form_->addRow(list);
    return list;
}

// The radios share the dialog as their parent, so Qt treats them as one exclusive group: checking
// one clears the others. A dialog needing two independent choices would have to group them
// explicitly.
QRadioButton* ComputeDialog::AddRadio(unsigned id)
{
    auto* radio = new QRadioButton(Q(TemplateText(id)), this);
    radio->setObjectName(QString::number(id));
    form_->addRow(radio);
    return radio;
}

// Creates ok_, so a constructor must call this before it first enables, disables or clicks OK,
// which includes any call of UpdateOk. The box's own accepted signal is left unconnected; closing
// depends entirely on the two click handlers below.
void ComputeDialog::AddButtons()
{
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    ok_->setObjectName("1");
    ok_->setDefault(true);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName("2");
    layout_->addWidget(buttons);
    // OK is checked first: a refused value keeps the dialog open.
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (Confirm()) done(QDialog::Accepted);
    });
    // Cancel skips Confirm. Members that follow a list selection, such as method_ and
    // distribution_, may have changed by then, so the members count as a result only after
    // Accepted.
    connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

// Reads a whole decimal number within low and high, both included. The entire text must be
// consumed: "12a" stops at the a and is refused. A refusal shows the range with the field's label,
// selects the text for retyping and leaves value untouched, which DimensionDialog depends on.
bool ComputeDialog::ReadNumber(QLineEdit* field, int low, int high, unsigned labelId, int& value)
{
    const std::string text = FieldText(field, 10);
    char* end = nullptr;
    // For an empty text strtol is skipped and end stays null, so whole comes out false and the 0
    // is not taken for an entry. strtol itself accepts leading blanks and a sign, so "+5" reads as
    // 5.
    const long number = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
    const bool whole = !text.empty() && end && *end == '\0';
    // The range is tested on the long, before the cast to int. With a high of 1000, 9999999999 is
    // therefore refused rather than wrapped into some smaller number.
    if (whole && number >= low && number <= high) {
        value = static_cast<int>(number);
        return true;
    }
    ShowAlert(AlertWarning, alertid::kBadNumber, low, high, TemplateText(labelId).c_str());
    if (field) {
        field->setFocus();
        field->selectAll();
    }
    return false;
}

// The text of labelId is the alert's one argument, so callers choose it by the reason for
// refusing: ProbabilityDialog passes 6179 for a text that is no number and 6178 for a number out
// of range. The caller must still return false itself.
void ComputeDialog::Refuse(QWidget* field, unsigned labelId)
{
    ShowAlert(AlertWarning, alertid::kBadValue, TemplateText(labelId).substr(0, 63).c_str());
    if (!field) return;
    field->setFocus();
    // Selecting the text makes sense for line edits alone; any other widget just receives the
    // focus.
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
}

// ---- The approximate integral --------------------------------------------------------------------

namespace {
// An id may name a widget, a template text or both. The numbers are reused between dialogs, 6038
// for instance, so each has a meaning only within its own dialog.
constexpr unsigned kRuleList = 6064, kNumberEdit = 6038, kLowerEdit = 6039, kUpperEdit = 6040;
constexpr unsigned kNumberLabel = 6178, kReversedLabel = 6179, kNotNumberLabel = 6180;
constexpr unsigned kRulesList = 10013;
}  // namespace

AreaIntegralDialog::AreaIntegralDialog(QWidget* parent, bool integralForm, int number, int method, const std::string& lower,
                                       const std::string& upper)
    : ComputeDialog(parent, dialogid::kAreaIntegralDialog), integral_(integralForm), number_(number), method_(method), lower_(lower),
      upper_(upper)
{
    QListWidget* rules = AddList(kRuleList, 6176);
    // The rules by their place in the list: the method index is the row.
    for (const std::string& rule : LoadTextList(kRulesList)) rules->addItem(Q(rule));
    // A method with no matching row leaves the list without a selection instead of picking a rule
    // the caller did not ask for.
    rules->setCurrentRow(method_ >= 0 && method_ < rules->count() ? method_ : -1);
    AddNumberField(kNumberEdit, 6177, number_);
    // Both bound fields are created even for the integral form, so the connections below have
    // widgets to attach to. That form starts them empty and then hides them.
    QLineEdit* lowerEdit = AddEdit(kLowerEdit, 6012, integral_ ? std::string() : lower_);
    QLineEdit* upperEdit = AddEdit(kUpperEdit, 6013, integral_ ? std::string() : upper_);
    AddButtons();
    if (integral_) {
        // The integral brings its own bounds: no fields for them, and a
        // shorter dialog.
        for (QWidget* w : {static_cast<QWidget*>(lowerEdit), static_cast<QWidget*>(upperEdit)}) {
            w->setEnabled(false);
            Form()->setRowVisible(w, false);
        }
    }
    // Connected after the first setCurrentRow, so opening the dialog does not rewrite the caller's
    // number. Confirm does any rounding still needed.
    connect(rules, &QListWidget::currentRowChanged, this, [this] { MethodChanged(); });
    // A double click goes through the OK button, so Confirm still checks the fields; Qt ignores
    // click() on a disabled button, so a missing bound still blocks it.
    connect(rules, &QListWidget::itemDoubleClicked, this, [this] { OkButton()->click(); });
    connect(lowerEdit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(upperEdit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    UpdateOk();
}

void AreaIntegralDialog::UpdateOk()
{
    // In the integral form the hidden bounds are empty, and the test below would keep OK disabled
    // for good.
    if (integral_) return;
    OkButton()->setEnabled(!Control<QLineEdit>(kLowerEdit)->text().isEmpty() && !Control<QLineEdit>(kUpperEdit)->text().isEmpty());
}

// Keeps the shown number even while the kEvenRule row is selected: 7 becomes 8. Text that is no
// number, or lies outside 1 to 1000, counts as 1 and so becomes 2. The other rules leave the text
// as it is, and leaving kEvenRule does not bring the old number back.
void AreaIntegralDialog::MethodChanged()
{
    method_ = Control<QListWidget>(kRuleList)->currentRow();
    QLineEdit* field = Control<QLineEdit>(kNumberEdit);
    bool valid = false;
    int number = field->text().toInt(&valid);
    if (!valid || number < 1 || number > 1000) number = 1;
    if (method_ == kEvenRule && number % 2 != 0) field->setText(QString::number(number + 1));
}

bool AreaIntegralDialog::Confirm()
{
    method_ = Control<QListWidget>(kRuleList)->currentRow();
    int number = 0;
    if (!ReadNumber(Control<QLineEdit>(kNumberEdit), 1, 1000, kNumberLabel, number)) return false;
    // The user may type an odd number after choosing the rule, so the rounding is repeated here.
    // The largest odd entry is 999, which gives 1000 and stays in range.
    if (method_ == kEvenRule && number % 2 != 0) ++number;
    number_ = number;
    // The bounds below are neither checked nor stored for an integral, which leaves lower_ and
    // upper_ as the constructor set them.
    if (integral_) return true;
    QLineEdit* lowerEdit = Control<QLineEdit>(kLowerEdit);
    QLineEdit* upperEdit = Control<QLineEdit>(kUpperEdit);
    const std::string lower = S(lowerEdit->text());
    const std::string upper = S(upperEdit->text());
    if (!IsNumber(lower) || !IsNumber(upper)) {
        // The focus goes to the lower field if that one is bad, and to the upper field only when
        // the lower one is a number.
        Refuse(IsNumber(lower) ? upperEdit : lowerEdit, kNotNumberLabel);
        return false;
    }
    // Equal bounds pass: 2 and 2 are accepted, 2 and 1 are refused. The doubles serve for this
    // comparison alone.
    if (std::strtod(upper.c_str(), nullptr) < std::strtod(lower.c_str(), nullptr)) {
        Refuse(lowerEdit, kReversedLabel);
        return false;
    }
    // Kept as typed: the engine reads the numbers the author wrote.
    lower_ = lower;
    upper_ = upper;
    return true;
}

// ---- Probability, count and bound, dimension, substitution ---------------------------------------

ProbabilityDialog::ProbabilityDialog(QWidget* parent, const std::string& value)
    : ComputeDialog(parent, dialogid::kProbabilityDialog), value_(value)
{
    QLineEdit* edit = AddEdit(6038, 6176, value_);
    AddButtons();
    // Any text enables OK. Whether it is a number strictly between 0 and 1 is judged in Confirm,
    // so a half-typed value raises no alert.
    auto update = [this, edit] { OkButton()->setEnabled(!edit->text().left(32).isEmpty()); };
    connect(edit, &QLineEdit::textChanged, this, update);
    // textChanged has not fired for the initial text, so the button's first state is set by hand.
    update();
}

bool ProbabilityDialog::Confirm()
{
    QLineEdit* edit = Control<QLineEdit>(6038);
    const std::string text = FieldText(edit, 16);
    if (!IsNumber(text)) {
        Refuse(edit, 6179);
        return false;
    }
    const double p = std::strtod(text.c_str(), nullptr);
    // The test is written negated so that a NaN, for which both comparisons are false, is refused
    // too. 0 and 1 are refused as well; 0.5 passes.
    if (!(p > 0 && p < 1)) {
        Refuse(edit, 6178);
        return false;
    }
    // The text that was checked is stored, not the double, so the value keeps the digits the user
    // typed.
    value_ = text;
    return true;
}

namespace {
constexpr unsigned kNoBound = 6079, kWithBound = 6080, kBoundEdit = 6039;
}

CountBoundDialog::CountBoundDialog(QWidget* parent, int count, const std::string& bound)
    : ComputeDialog(parent, dialogid::kCountBoundDialog), count_(count), bound_(bound)
{
    AddNumberField(6038, 6176, count_);
    QRadioButton* none = AddRadio(kNoBound);
    QRadioButton* with = AddRadio(kWithBound);
    // "M" stands for no bound, on the way in and on the way out: Confirm writes it back when the
    // first radio is chosen. The field is left empty in that case so the letter does not show up
    // as a value.
    const bool bounded = bound_ != "M";
    QLineEdit* edit = AddEdit(kBoundEdit, 0, bounded ? bound_ : std::string());
    AddButtons();
    (bounded ? with : none)->setChecked(true);
    // setChecked does not emit clicked, so the handlers below do not run for the initial choice
    // and the field's state has to be set here.
    edit->setEnabled(bounded);
    connect(none, &QRadioButton::clicked, this, [this, edit] {
        edit->setEnabled(false);
        UpdateOk();
    });
    connect(with, &QRadioButton::clicked, this, [this, edit] {
        edit->setEnabled(true);
        UpdateOk();
    });
    connect(edit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    UpdateOk();
}

// A bound is required only while its radio is checked. The handlers call this after switching the
// field, and textChanged calls it while the user types.
void CountBoundDialog::UpdateOk()
{
    const bool bounded = Control<QRadioButton>(kWithBound)->isChecked();
    OkButton()->setEnabled(!bounded || !Control<QLineEdit>(kBoundEdit)->text().left(31).isEmpty());
}

// Count and bound are gathered in locals and stored together at the end, so a refused bound does
// not leave a new count beside an old bound. Text left in the disabled field is ignored when no
// bound is chosen.
bool CountBoundDialog::Confirm()
{
    int count = 0;
    if (!ReadNumber(Control<QLineEdit>(6038), 1, 1000, 6178, count)) return false;
    std::string bound = "M";
    if (Control<QRadioButton>(kWithBound)->isChecked()) {
        QLineEdit* edit = Control<QLineEdit>(kBoundEdit);
        bound = FieldText(edit, 15);
        if (!IsNumber(bound)) {
            Refuse(edit, 6178);
            return false;
        }
    }
    count_ = count;
    bound_ = bound;
    return true;
}

DimensionDialog::DimensionDialog(QWidget* parent, int value, int maximum)
    : ComputeDialog(parent, dialogid::kDimensionDialog), value_(value), maximum_(maximum)
{
    AddNumberField(6038, 6176, value_);
    AddButtons();
}

// value_ is passed straight in because ReadNumber writes it only on success; a refused entry
// leaves the earlier value in place.
bool DimensionDialog::Confirm() { return ReadNumber(Control<QLineEdit>(6038), 1, maximum_, 6178, value_); }

SubstitutionChoiceDialog::SubstitutionChoiceDialog(QWidget* parent) : ComputeDialog(parent, dialogid::kSubstitutionChoiceDialog)
{
    // One choice is checked from the start and a click can only move the mark, so Confirm may read
    // "not the first" as choice 2.
    AddRadio(6079)->setChecked(true);
    AddRadio(6080);
    AddButtons();
}

bool SubstitutionChoiceDialog::Confirm()
{
    choice_ = Control<QRadioButton>(6079)->isChecked() ? 1 : 2;
    return true;
}

// ---- Random numbers -------------------------------------------------------------------------------

namespace {
constexpr unsigned kRandomCount = 6038, kFirstParameter = 6039, kSecondParameter = 6040, kDistributionList = 6064;
constexpr unsigned kFirstLabel = 6012, kSecondLabel = 6013, kCountName = 6011, kNotNumbers = 6017;
constexpr unsigned kDistributionNames = 10011;
// Per distribution: the labels of its parameters (0: none) and the text
// that refuses them.
struct DistributionRow {
    // A second of 0 makes TakesTwo false, which hides the second field and ignores its text. A
    // refusal of 0 belongs to a row that has no check of its own.
    unsigned first, second, refusal;
};
// The index is the row in the list, so this table, the names in the kDistributionNames resource
// and the case numbers in Confirm must keep the same order. A distribution added or moved in one
// has to follow in the others.
constexpr DistributionRow kDistributionRows[RandomNumbersDialog::kDistributions] = {
    {6178, 6178, 6018},  // beta: both shapes above 0
    {6186, 6187, 6024},  // binomial: trials, a probability (trials checked apart)
    {6190, 6189, 6021},  // Cauchy: location, a scale above 0
    {6179, 0, 6023},  // chi-square: degrees of freedom above 0
    {6181, 0, 0},  // exponential: the rate, the engine's to judge
    {6179, 6179, 6019},  // F: whole degrees of freedom above 0
    {6189, 6188, 6018},  // gamma: scale and shape above 0
    {6183, 6182, 6021},  // normal: mean, a deviation above 0
    {6180, 0, 6023},  // Poisson: a mean above 0
    {6179, 0, 6025},  // Student's t: whole degrees of freedom above 0
    {6184, 6185, 6020},  // uniform: a range not reversed
    {6189, 6188, 6018},  // Weibull: scale and shape above 0
};
}  // namespace

// An index outside the table, such as the -1 of a list without a selection, answers false instead
// of reading past the rows.
bool RandomNumbersDialog::TakesTwo(int distribution)
{
    return distribution >= 0 && distribution < kDistributions && kDistributionRows[distribution].second != 0;
}

// Both numbers are brought into range on entry: a distribution of -1 becomes 0 and a count of 5000
// becomes 1000. The clamped distribution_ can then index the table directly.
RandomNumbersDialog::RandomNumbersDialog(QWidget* parent, int distribution, int count, const std::string& first, const std::string& second)
    : ComputeDialog(parent, dialogid::kRandomNumbersDialog), distribution_(std::clamp(distribution, 0, kDistributions - 1)),
      count_(std::clamp(count, 1, 1000)), first_(first), second_(second)
{
    AddNumberField(kRandomCount, 6176, count_);
    QListWidget* list = AddList(kDistributionList, 6177);
    for (const std::string& name : LoadTextList(kDistributionNames)) list->addItem(Q(name));
    AddEdit(kFirstParameter, kFirstLabel, first_);
    AddEdit(kSecondParameter, kSecondLabel, second_);
    AddButtons();
    list->setCurrentRow(distribution_);
    // The selection handler is not connected yet, so the labels and the second field of the
    // starting row are set up directly.
    ShowDistribution(distribution_);
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 means that nothing is selected; the last distribution and its labels stay.
        if (row < 0) return;
        distribution_ = row;
        ShowDistribution(row);
    });
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { OkButton()->click(); });
    connect(Control<QLineEdit>(kFirstParameter), &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(Control<QLineEdit>(kSecondParameter), &QLineEdit::textChanged, this, [this] { UpdateOk(); });
}

// Relabels the two parameter fields and hides the second one for distributions with a single
// parameter. The caller must set distribution_ first, because the closing UpdateOk tests that
// member and not the argument. Typed text is not cleared, so a second parameter reappears when the
// user returns to a distribution that needs it.
void RandomNumbersDialog::ShowDistribution(int distribution)
{
    const DistributionRow& row = kDistributionRows[std::clamp(distribution, 0, kDistributions - 1)];
    QLineEdit* second = Control<QLineEdit>(kSecondParameter);
    if (QLabel* label = Control<QLabel>(kFirstLabel)) label->setText(Q(TemplateText(row.first)));
    if (QLabel* label = Control<QLabel>(kSecondLabel)) {
        label->setText(row.second ? Q(TemplateText(row.second)) : QString());
        label->setVisible(row.second != 0);
    }
    second->setVisible(row.second != 0);
    UpdateOk();
}

// The second text counts only when the current distribution takes two parameters; otherwise its
// hidden, perhaps empty field would block OK.
void RandomNumbersDialog::UpdateOk()
{
    const bool first = !Control<QLineEdit>(kFirstParameter)->text().left(32).isEmpty();
    const bool second = !Control<QLineEdit>(kSecondParameter)->text().left(32).isEmpty();
    OkButton()->setEnabled(first && (!TakesTwo(distribution_) || second));
}

bool RandomNumbersDialog::Confirm()
{
    const int distribution = Control<QListWidget>(kDistributionList)->currentRow();
    int count = 0;
    if (!ReadNumber(Control<QLineEdit>(kRandomCount), 1, 1000, kCountName, count)) return false;
    QLineEdit* firstEdit = Control<QLineEdit>(kFirstParameter);
    const bool two = TakesTwo(distribution);
    const std::string first = FieldText(firstEdit, 63);
    // The "0" lets a single-parameter distribution pass through the number test and the conversion
    // without a special case. It goes no further: second_ is stored empty.
    const std::string second = two ? FieldText(Control<QLineEdit>(kSecondParameter), 63) : std::string("0");
    if (!IsNumber(first) || !IsNumber(second)) {
        Refuse(firstEdit, kNotNumbers);
        return false;
    }
    const double a = std::strtod(first.c_str(), nullptr), b = std::strtod(second.c_str(), nullptr);
    // A value is whole if it survives the trip through an integer: 3 comes back as 3, while 2.5
    // comes back as 2 and fails. "3.0" therefore counts as whole.
    const auto whole = [](double v) { return v == static_cast<double>(static_cast<long long>(v)); };
    bool good = true;
    unsigned refusal = distribution >= 0 && distribution < kDistributions ? kDistributionRows[distribution].refusal : 0;
    // The cases are the rows of kDistributionRows, grouped by the test they share. The refusal
    // text comes from the row unless a case replaces it.
    switch (distribution) {
    case 0:
    case 6:
    case 11: good = a > 0 && b > 0; break;
    case 1:
        // The probability is judged first, so a bad one is reported even if the trials are wrong
        // too. With 2.5 trials and probability 0.5 the first test passes and the refusal changes
        // from the row's 6024 to 6026. Zero trials are accepted, as are the probabilities 0 and 1.
        if (!(b >= 0 && b <= 1)) {
            good = false;
        } else if (!(whole(a) && a >= 0)) {
            good = false;
            refusal = 6026;
        }
        break;
    case 2:
    case 7: good = b > 0; break;
    case 3:
    case 8: good = a > 0; break;
    case 5: good = whole(a) && whole(b) && a > 0 && b > 0; break;
    case 9: good = whole(a) && a > 0; break;
    // The upper end must be strictly greater, so 1 and 1 are refused here, whereas the random
    // matrix accepts equal bounds.
    case 10: good = b > a; break;
    default: break;
    }
    if (!good) {
        Refuse(firstEdit, refusal);
        return false;
    }
    // Stored only after every check has passed, so the four members describe one consistent
    // choice.
    distribution_ = distribution;
    count_ = count;
    first_ = first;
    second_ = two ? second : std::string();
    return true;
}

// ---- A random matrix ------------------------------------------------------------------------------

namespace {
constexpr unsigned kRandomRows = 6038, kRandomColumns = 6039, kRandomLower = 6040, kRandomUpper = 6041;
constexpr unsigned kFirstKindRadio = 6079;  // kinds 1 to 4: 6079 to 6082
constexpr unsigned kSizeName = 6017, kReversedRange = 6020;
}  // namespace

// The maxima are raised to at least 1 before they are used, since std::clamp requires that its
// upper limit is not below its lower one. A maximum of 0 thus still allows a matrix of size 1.
RandomMatrixDialog::RandomMatrixDialog(QWidget* parent, int rows, int columns, int maxRows, int maxColumns, int kind,
                                       const std::string& lower, const std::string& upper)
    : ComputeDialog(parent, dialogid::kRandomMatrixDialog), rows_(rows), columns_(columns), maxRows_(std::max(1, maxRows)),
      maxColumns_(std::max(1, maxColumns)), kind_(kind), lower_(lower), upper_(upper)
{
    AddNumberField(kRandomRows, 6176, std::clamp(rows_, 1, maxRows_));
    AddNumberField(kRandomColumns, 6177, std::clamp(columns_, 1, maxColumns_));
    AddEdit(kRandomLower, 6178, lower_);
    AddEdit(kRandomUpper, 6179, upper_);
    for (unsigned id = kFirstKindRadio; id < kFirstKindRadio + 4; ++id) AddRadio(id);
    // Kind 3 checks the radio 6081. A kind outside 1 to 4 checks none, and Confirm then leaves
    // kind_ as it was given unless the user picks one.
    if (kind_ >= 1 && kind_ <= 4) Control<QRadioButton>(kFirstKindRadio + static_cast<unsigned>(kind_) - 1)->setChecked(true);
    AddButtons();
}

bool RandomMatrixDialog::Confirm()
{
    int rows = 0, columns = 0;
    if (!ReadNumber(Control<QLineEdit>(kRandomRows), 1, maxRows_, kSizeName, rows)) return false;
    if (!ReadNumber(Control<QLineEdit>(kRandomColumns), 1, maxColumns_, kSizeName, columns)) return false;
    QLineEdit* lowerEdit = Control<QLineEdit>(kRandomLower);
    const std::string lower = FieldText(lowerEdit, 63);
    const std::string upper = FieldText(Control<QLineEdit>(kRandomUpper), 63);
    // The bounds count only as a pair: unless both are numbers, both are stored empty and the
    // dialog still closes. The comparison drops fractions, so a lower bound of 2.9 with an upper
    // bound of 2.1 passes as 2 and 2.
    if (IsNumber(lower) && IsNumber(upper)) {
        // The entries are whole numbers: the bounds are compared as such.
        if (std::atoi(upper.c_str()) < std::atoi(lower.c_str())) {
            Refuse(lowerEdit, kReversedRange);
            return false;
        }
        lower_ = lower;
        upper_ = upper;
    } else {
        lower_.clear();
        upper_.clear();
    }
    rows_ = rows;
    columns_ = columns;
    for (int k = 1; k <= 4; ++k)
        if (Control<QRadioButton>(kFirstKindRadio + static_cast<unsigned>(k) - 1)->isChecked()) kind_ = k;
    return true;
}

// ---- The argument of a computation ---------------------------------------------------------------

namespace {
constexpr unsigned kHeading = 6210, kFirstPrompt = 6011, kSecondPrompt = 6012, kModeTexts = 6232;
struct ModeRequest {
    std::int32_t code;
    std::int32_t operation;  // 0: kept from the request that asked
};
// Indexed by mode_, which the constructor confines to 0 through 7, the eight rows here. A new mode
// needs a row, a wider range there and its texts in the template.
constexpr ModeRequest kModeRequests[] = {{137, compute::kImplicitDiff},
                                         {134, compute::kIntegrateParts},
                                         {133, compute::kChangeVariable},
                                         {143, 0},
                                         {145, 0},
                                         {146, 0},
                                         {147, 0},
                                         {144, 0}};
}  // namespace

ComputeArgumentDialog::ComputeArgumentDialog(QWidget* parent, int mode, const EngineRequest* request, ComputeSender sender)
    : ComputeDialog(parent, dialogid::kComputeArgumentDialog), mode_(mode < 0 || mode > 7 ? 0 : mode), sender_(std::move(sender))
{
    // The caller's request is copied, so filling in the code and the text later does not change
    // the original. Without one, a request with code 0 is made for the sender's context; Confirm
    // replaces that code by the mode's.
    request_ = request ? std::make_unique<EngineRequest>(*request)
                       : std::make_unique<EngineRequest>(0, static_cast<DocumentCommandTarget*>(sender_.context));
    // The heading and prompts of the mode, from the hidden texts.
    const unsigned a = kModeTexts + 2 * static_cast<unsigned>(mode_);
    // Each mode has two texts, a heading and a prompt: mode 3 uses 6238 and 6239. Mode 7 comes
    // last and takes three, 6246 to 6248, which is why it alone fills both prompt labels. A mode
    // placed after it would have to start beyond its third text.
    AddLabel(kHeading)->setText(Q(TemplateText(a)));
    QLabel* first = AddLabel(kFirstPrompt);
    QLabel* second = AddLabel(kSecondPrompt);
    if (mode_ == 7) {
        first->setText(Q(TemplateText(a + 1)));
        second->setText(Q(TemplateText(a + 2)));
    } else {
        first->clear();
        second->setText(Q(TemplateText(a + 1)));
    }
    QLineEdit* field = AddEdit(kField, 0, std::string());
    AddButtons();
    OkButton()->setEnabled(false);
    // Blanks alone do not enable OK, matching the trimmed text that Confirm reads.
    connect(field, &QLineEdit::textChanged, this, [this, field] { OkButton()->setEnabled(!field->text().trimmed().isEmpty()); });
    field->setFocus();
}

// Defined here, where EngineRequest is a complete type, as the unique_ptr needs in order to delete
// request_.
ComputeArgumentDialog::~ComputeArgumentDialog() = default;

bool ComputeArgumentDialog::Confirm()
{
    // One request at most, however often OK is pressed.
    if (sent_) return false;
    const std::string mathematics = S(Control<QLineEdit>(kField)->text().trimmed());
    if (mathematics.empty()) return false;
    // Set before the request goes out, so that a second OK arriving while send is still running is
    // dropped by the test at the top.
    sent_ = true;
    const ModeRequest& how = kModeRequests[mode_];
    request_->SetCode(how.code);
    if (how.operation) request_->SetInteger(4, how.operation);
    // Slot 6 takes the text as typed, without the dollar signs that the matrix, iterate and
    // variable dialogs put round theirs.
    request_->SetTextString(6, TextString(mathematics.c_str()));
    OkButton()->setEnabled(false);
    // The sender's answer is not looked at: the dialog closes once the request has been handed
    // over, unlike VariablesDialog, which stays open on a refusal.
    if (sender_.send) sender_.send(*request_);
    return true;
}

// ---- A matrix the engine fills ---------------------------------------------------------------------

namespace {
constexpr unsigned kKindsList = 10016;  // the kinds' names, in the order of their indices
constexpr unsigned kRowsArrows = 6211, kColumnsArrows = 6212;
constexpr unsigned kRowsLabel = 6178, kColumnsLabel = 6179;
constexpr unsigned kFirstKindPrompt = 6012;  // kinds 3, 4, 5: 6012, 6013, 6014
constexpr int kPlainNumber = 5;  // the spin edit's unit: whole numbers
}  // namespace

// maxColumns_ is at least 2 because the random kind limits the columns to one less, and that limit
// must not fall below 1.
MatrixFillDialog::MatrixFillDialog(QWidget* parent, const EngineRequest* probe, int rows, int columns, int maxRows, int maxColumns,
                                   ComputeSender sender, std::function<void(int, int)> remember)
    : ComputeDialog(parent, dialogid::kMatrixFillDialog), maxColumns_(std::max(2, maxColumns)), sender_(std::move(sender)),
      remember_(std::move(remember))
{
    if (probe) probe_ = std::make_unique<EngineRequest>(*probe);
    QListWidget* kinds = AddList(kKinds, 6176);
    for (const std::string& kind : LoadTextList(kKindsList)) kinds->addItem(Q(kind));
    kinds->setCurrentRow(0);
    // With a matrix selected its own size is shown and kept.
    std::int32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    // The size is taken over only when all four corners are present. They are inclusive: rows 2 to
    // 4 give 4 - 2 + 1 = 3 rows.
    if (probe_ && probe_->GetInteger(2, r1) && probe_->GetInteger(3, c1) && probe_->GetInteger(4, r2) && probe_->GetInteger(5, c2)) {
        rows = r2 - r1 + 1;
        columns = c2 - c1 + 1;
    }
    auto addSpin = [this](unsigned id, unsigned arrows, unsigned label, int maximum, int value) {
        auto* spin = new CSpinEdit(this);
        spin->CreateSpinButton(id, this, arrows);
        // The starting value is clamped into the range first, so a remembered size larger than
        // this dialog's maximum opens at the maximum.
        spin->SetRange(1, maximum, std::clamp(value, 1, maximum), false, 0, kPlainNumber);
        auto* text = new QLabel(Q(TemplateText(label + 2)), this);
        text->setObjectName(QString::number(label + 2));
        text->setBuddy(spin);
        Form()->addRow(text, spin->Holder());
        return spin;
    };
    // The visible labels are 6180 and 6181; 6178 and 6179 name the fields
    // in the messages.
    rows_ = addSpin(kRows, kRowsArrows, kRowsLabel, std::max(1, maxRows), rows);
    columns_ = addSpin(kColumns, kColumnsArrows, kColumnsLabel, maxColumns_, columns);
    if (probe_) {
        rows_->setEnabled(false);
        columns_->setEnabled(false);
    }
    QLabel* prompt = AddLabel(kPrompt);
    prompt->clear();
    QLineEdit* field = AddEdit(kField, 0, std::string());
    AddHiddenLabel(*this, kRowsLabel);
    AddHiddenLabel(*this, kColumnsLabel);
    AddButtons();
    connect(kinds, &QListWidget::currentRowChanged, this, [this] { KindChanged(); });
    connect(kinds, &QListWidget::itemDoubleClicked, this, [this, field] {
        if (Kind() >= kFirstFilledKind && field->text().trimmed().isEmpty()) return;
        OkButton()->click();
    });
    connect(field, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    // Run once by hand to show or hide the fill row and set the limits for the starting kind. It
    // has to follow AddButtons, since it ends in UpdateOk.
    KindChanged();
}

MatrixFillDialog::~MatrixFillDialog() = default;

// The kind is the selected row itself, so the order of the names in the list resource fixes the
// numbers sent to the engine. It is -1 when nothing is selected.
int MatrixFillDialog::Kind() const { return Control<QListWidget>(kKinds)->currentRow(); }

// Adapts the dialog to the selected kind: which rows show, how many columns are allowed, which
// prompt appears and whether OK is available. It uses the spin edits, the prompt and the field, so
// all of them must exist before the first call.
void MatrixFillDialog::KindChanged()
{
    const int kind = Kind();
    QLineEdit* field = Control<QLineEdit>(kField);
    QLabel* prompt = Control<QLabel>(kPrompt);
    const bool filled = kind >= kFirstFilledKind;
    // The fill's field only for the kinds that take one.
    Form()->setRowVisible(field, filled);
    Form()->setRowVisible(prompt, filled);
    int columns = 0;
    const bool read = columns_->GetValue(&columns);
    if (kind == 2) {
        // A random matrix is made one column narrower than the largest.
        if (read && columns == maxColumns_) columns_->SetValue(maxColumns_ - 1, true, kPlainNumber);
        // The value was lowered before the limit drops, so it does not end up outside it: with a
        // maximum of 20, a column count of 20 becomes 19 and the limits then become 1 to 19.
        columns_->SetLimits(1, maxColumns_ - 1);
        columnsLimited_ = true;
        prompt->clear();
    } else {
        // columnsLimited_ records that the random kind narrowed the range, so the full range is
        // restored once on leaving that kind. The column count itself is not raised again.
        if (columnsLimited_) columns_->SetLimits(1, maxColumns_);
        columnsLimited_ = false;
        if (filled) prompt->setText(Q(TemplateText(kFirstKindPrompt + static_cast<unsigned>(kind - kFirstFilledKind)).substr(0, 95)));
        else prompt->clear();
    }
    if (filled) field->setFocus();
    // Rows may have appeared or vanished, so the window is fitted to what is left.
    adjustSize();
    UpdateOk();
}

void MatrixFillDialog::UpdateOk()
{
    // After sending, OK must stay disabled; without this test, any edit of the field would switch
    // it on again.
    if (sent_) return;
    OkButton()->setEnabled(Kind() < kFirstFilledKind || !Control<QLineEdit>(kField)->text().trimmed().isEmpty());
}

bool MatrixFillDialog::Confirm()
{
    if (sent_) return false;
    const int kind = Kind();
    if (kind < 0) return false;
    int rows = 0, columns = 0;
    // The || stops at the first bad field, so one message appears at a time. Both spins are read
    // even when they are disabled for a selected matrix.
    if (!ReadSpin(rows_, this, kRowsLabel, rows) || !ReadSpin(columns_, this, kColumnsLabel, columns)) return false;
    const std::string fill = S(Control<QLineEdit>(kField)->text().trimmed());
    if (kind >= kFirstFilledKind && fill.empty()) return false;
    EngineRequest request(req::ReqFillMatrix, static_cast<DocumentCommandTarget*>(sender_.context));
    request.SetInteger(4, compute::kFillMatrix);
    request.SetInteger(5, kind);
    std::int32_t whole = 0;
    if (probe_ && probe_->GetInteger(1, whole) && whole) {
        // The selected matrix's own bounds.
        std::int32_t value = 0;
        // Each pair is the slot in the new request, then the slot in the probe. First row and
        // column go from 2 and 3 to 6 and 7, last row and column from 4 and 5 to 1 and 9. A probe
        // holding 2, 1, 4, 3 in slots 2 to 5 thus asks for rows 2 to 4 and columns 1 to 3. A slot
        // the probe lacks is not set.
        for (const auto& [to, from] : {std::pair{6, 2}, std::pair{7, 3}, std::pair{1, 4}, std::pair{9, 5}})
            if (probe_->GetInteger(from, value)) request.SetInteger(to, value);
    } else {
        // The range starts at row 1 and column 1, so the counts double as the last row and column.
        // The size is remembered in this branch alone; that of a selected matrix does not replace
        // the remembered one.
        request.SetInteger(6, 1);
        request.SetInteger(7, 1);
        request.SetInteger(1, rows);
        request.SetInteger(9, columns);
        if (remember_) remember_(rows, columns);
    }
    // The other kinds send no fill, even if text typed for an earlier kind is still in the hidden
    // field.
    if (kind >= kFirstFilledKind) request.SetTextString(3, TextString(("$" + fill + "$").c_str()));
    sent_ = true;
    OkButton()->setEnabled(false);
    if (sender_.send) sender_.send(request);
    return true;
}

// ---- The iterates of an expression ---------------------------------------------------------------

ExprCountDialog::ExprCountDialog(QWidget* parent, ComputeSender sender)
    : ComputeDialog(parent, dialogid::kExprCountDialog), sender_(std::move(sender))
{
    QLabel* prompt = AddLabel(6011);
    QLineEdit* field = AddEdit(kField, 0, std::string());
    prompt->setBuddy(field);
    count_ = new CSpinEdit(this);
    count_->CreateSpinButton(kCount, this, 6211);
    count_->SetRange(1, 1000, kStartCount, false, 0, kPlainNumber);
    auto* countLabel = new QLabel(Q(TemplateText(6012)), this);
    countLabel->setObjectName("6012");
    countLabel->setBuddy(count_);
    Form()->addRow(countLabel, count_->Holder());
    QLineEdit* value = AddEdit(kValue, 6013, std::string());
    // The same 63 characters that Confirm reads, so no typed digit is lost between the field and
    // the request.
    value->setMaxLength(63);
    // Confirm passes this id to ReadSpin, whose message names the count by it. The visible label
    // carries a different id, 6012.
    AddHiddenLabel(*this, 6178);
    AddButtons();
    connect(field, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(value, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    UpdateOk();
    field->setFocus();
}

ExprCountDialog::~ExprCountDialog() = default;

// OK needs both the expression and the value, but the value's form is left to Confirm. Once a
// request is sent the button is not touched again.
void ExprCountDialog::UpdateOk()
{
    if (sent_) return;
    OkButton()->setEnabled(!Control<QLineEdit>(kField)->text().trimmed().isEmpty() && !Control<QLineEdit>(kValue)->text().isEmpty());
}

// Checks the count, then the value, then the expression, and builds the request only when all
// three hold. A refusal therefore leaves sent_ false and the user can try again.
bool ExprCountDialog::Confirm()
{
    if (sent_) return false;
    int count = 0;
    if (!ReadSpin(count_, this, 6178, count)) return false;
    QLineEdit* valueEdit = Control<QLineEdit>(kValue);
    const std::string value = FieldText(valueEdit, 63);
    if (!IsNumber(value)) {
        Refuse(valueEdit, 6179);
        return false;
    }
    const std::string expression = S(Control<QLineEdit>(kField)->text().trimmed());
    if (expression.empty()) return false;
    EngineRequest request(req::ReqIterates, static_cast<DocumentCommandTarget*>(sender_.context));
    request.SetInteger(4, compute::kIterates);
    request.SetInteger(5, count);
    // The starting value travels as text, not as a double, so the engine receives the digits as
    // typed.
    request.SetTextString(6, TextString(value.c_str()));
    request.SetTextString(3, TextString(("$" + expression + "$").c_str()));
    sent_ = true;
    OkButton()->setEnabled(false);
    if (sender_.send) sender_.send(request);
    return true;
}

// ---- The variables of plots ----------------------------------------------------------------------

VariablesDialog::VariablesDialog(QWidget* parent, const std::string& initial, ComputeSender sender)
    : ComputeDialog(parent, dialogid::kVariablesDialog), sender_(std::move(sender))
{
    QLabel* prompt = AddLabel(6011);
    QLineEdit* field = AddEdit(kField, 0, initial);
    prompt->setBuddy(field);
    AddButtons();
    auto update = [this, field] { OkButton()->setEnabled(!field->text().trimmed().isEmpty()); };
    connect(field, &QLineEdit::textChanged, this, update);
    update();
    field->setFocus();
    // The initial text is selected, so typing replaces it at once while a cursor key keeps it for
    // editing.
    field->selectAll();
}

VariablesDialog::~VariablesDialog() = default;

// One text shared by all instances for as long as the program runs. It is returned by reference,
// so a caller can both read it and, like Confirm, overwrite it.
std::string& VariablesDialog::LastTyped()
{
    static std::string typed;
    return typed;
}

// The sender's answer decides whether the dialog closes, and a missing sender counts as a refusal.
// There is no sent_ flag here, because a refused list must be open to sending again after it is
// corrected.
bool VariablesDialog::Confirm()
{
    const std::string mathematics = S(Control<QLineEdit>(kField)->text().trimmed());
    if (mathematics.empty()) return false;
    // Kept whatever the engine says: the next opening starts from it.
    LastTyped() = mathematics;
    EngineRequest request(req::ReqVectorBasis, static_cast<DocumentCommandTarget*>(sender_.context));
    request.SetInteger(4, compute::kVectorBasis);
    request.SetTextString(3, TextString(("$" + mathematics + "$").c_str()));
    // A refused list (the computation has said why) stays to be mended.
    return sender_.send && sender_.send(request);
}

// ---- A function of the document bound to one of the engine --------------------------------------------

namespace {
constexpr int kUnbalanced = 5317, kOtherArguments = 5300;
constexpr unsigned kIntroduction = 6013;
constexpr unsigned kLibraryList = 10014;
// 6080 appears twice: it is a library choice in the first dialog and the file choice in the kind 4
// dialog. The id alone does not tell them apart, so code that uses it has to look at kind_ too.
constexpr unsigned kFixedLibrary = 6080, kListedLibrary = 6081, kFirstEngineFile = 6082, kSecondEngineFile = 6080;
constexpr const char* kFixedLibraryCode = "32";
constexpr int kOpenFlags = 0x804;  // no read-only box; the folder must exist
}  // namespace

// Accepts three forms. A plain name is a single letter, so f passes and fg does not. A braced name
// is letters and digits not starting with a digit, so f2 passes and 2f does not. A name with a
// leading backslash continues with letters only, such as \sin. Only ASCII letters count.
bool IsValidFunctionHead(const std::string& name, bool braced)
{
    if (name.empty()) return false;
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (braced) {
        if (name[0] >= '0' && name[0] <= '9') return false;
        return std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
    }
    if (name[0] != '\\') return name.size() == 1 && letter(name[0]);
    if (name.size() < 2) return false;
    // One blank is tolerated at the very end, and only after at least one letter: "\f " passes
    // because the blank is at index 2, while a backslash followed by just a blank has it at index
    // 1 and fails.
    for (std::size_t i = 1; i < name.size(); ++i)
        if (!letter(name[i]) && !(i + 1 == name.size() && name[i] == ' ' && i > 1)) return false;
    return true;
}

// Compares the document's function with the engine's and returns 0 if the head is well formed and
// the argument lists agree, otherwise the id of the alert to show. "f(x)" against "g(x)" gives 0;
// against "g(x,y)" it gives kOtherArguments.
int CheckDefinitionHead(const std::string& head, const std::string& engineName, std::string* nameOut)
{
    // The engine's argument list, between its parentheses.
    std::string engineArguments;
    // A name without parentheses and one with empty parentheses both leave the list empty, so "g"
    // and "g()" each match a head written as f or f().
    if (const std::size_t open = engineName.find('('); open != std::string::npos) {
        const std::size_t close = engineName.find(')', open);
        if (close == std::string::npos) return kUnbalanced;
        if (close - open - 1 >= 1 && close - open - 1 <= 127) engineArguments = engineName.substr(open + 1, close - open - 1);
    }
    std::string text = head;
    while (!text.empty() && text.front() == '$') text.erase(0, 1);
    while (!text.empty() && text.back() == '$') text.pop_back();
    bool braced = false;
    // Everything up to and including the opening brace is dropped. "func{area}(x)" leaves
    // "area}(x)"; the name is cut at the parenthesis as "area}" and loses its closing brace
    // further down.
    if (const std::size_t func = text.find("func{"); func != std::string::npos) {
        braced = true;
        text = text.substr(func + 5);
    }
    // The parenthesis inside "\left(" is also found by the plain search, five places later, so the
    // earlier position decides which form is in use. In "f\left(x\right)" left is 1 and paren is
    // 6: the name is f, the arguments start at 1 + 6 = 7 and end at 8. With neither form present,
    // the whole text is the name and the list is empty.
    const std::size_t left = text.find("\\left(");
    const std::size_t paren = text.find('(');
    const std::size_t end = left != std::string::npos && left <= paren ? left : paren;
    std::string name = text.substr(0, end);
    if (braced && name.size() > 1 && name.back() == '}') name.pop_back();
    // A blank between the name and its arguments is no part of it.
    while (name.size() > 1 && name.back() == ' ' && (braced || name[0] != '\\')) name.pop_back();
    // Handed out before the name is judged, because the caller's kNotAName alert shows it.
    if (nameOut) *nameOut = name.substr(0, 127);
    if (!IsValidFunctionHead(name, braced)) return alertid::kNotAName;
    std::string arguments;
    if (end != std::string::npos) {
        const std::size_t from = end + (end == left ? 6 : 1);
        std::size_t to = text.find("\\right)", from);
        if (to == std::string::npos) to = text.find(')', from);
        if (to == std::string::npos) return kUnbalanced;
        arguments = text.substr(from, to - from);
    }
    // The lists are compared character by character: "x, y" does not match "x,y", and the
    // variables must bear the same names on both sides.
    return arguments == engineArguments ? 0 : kOtherArguments;
}

// Kind 4 has a template, sources, support file and file filter of its own; any other kind gets
// those of the first engine.
EngineNameDialog::EngineNameDialog(QWidget* parent, int kind, ComputeSender sender)
    : ComputeDialog(parent, kind == 4 ? dialogid::kEngineNameDialogSecondEngine : dialogid::kEngineNameDialogFirstEngine), kind_(kind),
      sender_(std::move(sender))
{
    // The introduction names the product.
    QLabel* introduction = AddLabel(kIntroduction);
    {
        const std::string format = TemplateText(kIntroduction);
        const char* product = ActiveViewProductName();
        std::string text = format;
        // The first %s is replaced by hand rather than by a formatting call, so any other percent
        // sign in the text stays as it is. A null or empty product name falls back to the fixed
        // one.
        if (const std::size_t at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, product && *product ? product : "Lumenwrite");
        introduction->setText(Q(text));
    }
    QLineEdit* field = AddEdit(kField, 6010, std::string());
    QLineEdit* engineName = AddEdit(kEngineName, 6011, std::string());
    AddLabel(6012);
    const std::vector<unsigned> sources = kind_ == 4 ? std::vector<unsigned>{kNoSource, kSecondEngineFile}
                                                     : std::vector<unsigned>{kNoSource, kFixedLibrary, kListedLibrary, kFirstEngineFile};
    for (unsigned id : sources) {
        QRadioButton* radio = AddRadio(id);
        connect(radio, &QRadioButton::clicked, this, [this, id] { SourceChosen(id); });
        // Added right after its radio, so the combo box stands directly below the choice it
        // belongs to.
        if (kind_ != 4 && id == kListedLibrary) {
            auto* libraries = new QComboBox(this);
            libraries->setObjectName(QString::number(kLibraries));
            // Probes every code from 1 to 255 and skips those without a name, so an item's
            // position differs from its code wherever there are gaps. The code is stored as the
            // item's data, which is what Confirm reads.
            for (unsigned code = 1; code < 256; ++code) {
                TextString name;
                if (LoadRcDataText(kLibraryList, code, name) && !name.IsEmpty()) libraries->addItem(Q(name.str()), static_cast<int>(code));
            }
            libraries->setCurrentIndex(0);
            Form()->addRow(libraries);
        }
    }
    // The file the engine reads: by default its support library beside the
    // program.
    auto* fileRow = new QHBoxLayout;
    auto* fileEdit = new QLineEdit(this);
    fileEdit->setObjectName(QString::number(kFile));
    auto* browse = new QPushButton(Q(TemplateText(kBrowse)), this);
    browse->setObjectName(QString::number(kBrowse));
    fileRow->addWidget(fileEdit);
    fileRow->addWidget(browse);
    Form()->addRow(fileRow);
    static const FileFilterEntry kFirstFilter[] = {{1, 4542}, {0, 0}};
    static const FileFilterEntry kSecondFilter[] = {{1, 4543}, {0, 0}};
    const TextString folder = GetAppFolderPath(10002);
    const TextString supportName = GetResText(kind_ == 4 ? 4562 : 4541);
    file_ = std::make_unique<FileNameField>();
    file_->Attach(FileSpec(FileSpec(folder), supportName), fileEdit, true, kOpenFlags, kind_ == 4 ? kSecondFilter : kFirstFilter, 1, 1);
    connect(browse, &QPushButton::clicked, this, [this] { file_->Browse(this); });
    AddButtons();
    connect(field, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(engineName, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    if (auto* none = Control<QRadioButton>(kNoSource)) none->setChecked(true);
    // setChecked emits no clicked, so the handler is called directly to set source_ and to disable
    // the library and file controls.
    SourceChosen(kNoSource);
    UpdateOk();
    field->setFocus();
}

EngineNameDialog::~EngineNameDialog() = default;

// The id of the radio that means "from a file" depends on the kind: 6080 for kind 4, 6082
// otherwise. Other methods compare source_ with this rather than with a constant.
unsigned EngineNameDialog::FileSource() const { return kind_ == 4 ? kSecondEngineFile : kFirstEngineFile; }

// source_ is what Confirm goes by, not the radios, so a change of source in code should go through
// here. It also keeps the library box and the file controls enabled only for the source that uses
// them.
void EngineNameDialog::SourceChosen(unsigned id)
{
    source_ = id;
    if (auto* radio = Control<QRadioButton>(id)) radio->setChecked(true);
    if (auto* libraries = Control<QComboBox>(kLibraries)) libraries->setEnabled(kind_ != 4 && id == kListedLibrary);
    const bool file = id == FileSource();
    for (unsigned control : {kFile, kBrowse})
        if (auto* w = Control<QWidget>(control)) w->setEnabled(file);
}

// The source plays no part here: a file that cannot be used is reported by Confirm, not by a
// disabled button.
void EngineNameDialog::UpdateOk()
{
    const bool ready = !Control<QLineEdit>(kEngineName)->text().trimmed().isEmpty() &&
                       !Control<QLineEdit>(kField)->text().trimmed().isEmpty();
    OkButton()->setEnabled(ready);
}

// Takes the library or the file from the chosen source, checks the document's function against the
// engine's, and then registers the pair. source_ holds one id at a time, so at most one of library
// and file is filled.
bool EngineNameDialog::Confirm()
{
    std::string library;
    // Without the kind test, choosing the file in the kind 4 dialog would set this library code
    // too, since both radios have the id 6080.
    if (kind_ != 4 && source_ == kFixedLibrary) library = kFixedLibraryCode;
    if (kind_ != 4 && source_ == kListedLibrary)
        if (auto* libraries = Control<QComboBox>(kLibraries); libraries && libraries->currentIndex() >= 0)
            library = std::to_string(libraries->currentData().toInt());
    std::string file;
    if (source_ == FileSource()) {
        const FileSpec& chosen = file_->ReadFromWindow();
        // An empty path, or one that fails the access check, is refused before anything is
        // registered. The alert shows the text as it stands in the field.
        if (chosen.GetText().IsEmpty() || CheckFileAccess(chosen, 0) != kPathOk) {
            ShowAlert(AlertInfo, alertid::kLibraryMissing, Control<QLineEdit>(kFile)->text().toStdString().c_str());
            return false;
        }
        file = chosen.GetText().str();
    }
    // Dollar signs the user typed are removed so that the call below can add exactly one pair:
    // "f(x)" and "$f(x)$" are both registered as "$f(x)$".
    std::string head = S(Control<QLineEdit>(kField)->text().trimmed());
    while (!head.empty() && head.front() == '$') head.erase(0, 1);
    while (!head.empty() && head.back() == '$') head.pop_back();
    const std::string engineName = S(Control<QLineEdit>(kEngineName)->text().trimmed());
    std::string name;
    if (const int alert = CheckDefinitionHead(head, engineName, &name)) {
        // Only this alert takes the name as an argument. CheckDefinitionHead has filled name in by
        // the time it returns kNotAName.
        if (alert == alertid::kNotAName) ShowAlert(AlertWarning, alert, name.c_str());
        else ShowAlert(AlertWarning, alert);
        Control<QLineEdit>(kField)->setFocus();
        return false;
    }
    // The sender's context has to be a DocumentCommandTarget, as for the requests of the other
    // dialogs; here it supplies the number of the document the definition belongs to.
    auto* sendContext = static_cast<DocumentCommandTarget*>(sender_.context);
    // A null pointer, not an empty text, tells the engine manager that no library or file was
    // chosen.
    if (!EngineManager::Instance().DefineEngineName("$" + head + "$", engineName, library.empty() ? nullptr : library.c_str(),
                                                    file.empty() ? nullptr : file.c_str(), DocumentNumberOf(sendContext))) {
        ShowAlert(AlertWarning, alertid::kNotAName, name.c_str());
        return false;
    }
    // The binding is the engine's from now on: the definitions list shows
    // it, and computations write the document's function as the engine's.
    return true;
}
