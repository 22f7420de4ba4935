#include "ComputeDialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdlib>

#include "AppAlerts.h"
#include "AppResources.h"
#include "EngineRequest.h"
#include "RequestRouting.h"
#include "platform/res/Resources.h"

namespace {

constexpr unsigned kRefusedValue = 5343;  // "This value cannot be used: %s"
constexpr unsigned kBadNumber = 5344;     // a whole number out of its range
constexpr int kAlertInfo = 1;

QString Q(const std::string& text) { return QString::fromUtf8(text.c_str()); }
std::string S(const QString& text) { return text.toUtf8().toStdString(); }

// At most limit characters of a field, as the dialogs read them.
std::string FieldText(const QLineEdit* edit, int limit) {
    return edit ? S(edit->text().left(limit)) : std::string();
}

bool IsNumber(const std::string& text) { return !text.empty() && IsNumberText(text.c_str()); }

}  // namespace

std::vector<std::string> LoadTextList(unsigned id) {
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

ComputeDialog::ComputeDialog(QWidget* parent, unsigned templateId) : QDialog(parent), templateId_(templateId) {
    if (lwp::ModuleHandle module = GetAppResourceHandle()) afx::LoadDialogTemplate(module, templateId, template_);
    setWindowTitle(Q(template_.caption));
    layout_ = new QVBoxLayout(this);
    form_ = new QFormLayout;
    layout_->addLayout(form_);
}

std::string ComputeDialog::TemplateText(unsigned id) const {
    for (const afx::DialogControlTemplate& control : template_.controls)
        if (control.id == id) return control.text;
    return {};
}

QLabel* ComputeDialog::AddLabel(unsigned id) {
    auto* label = new QLabel(Q(TemplateText(id)), this);
    label->setObjectName(QString::number(id));
    label->setWordWrap(true);
    form_->addRow(label);
    return label;
}

QLineEdit* ComputeDialog::AddEdit(unsigned id, unsigned labelId, const std::string& text) {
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

QLineEdit* ComputeDialog::AddNumberField(unsigned id, unsigned labelId, int value) {
    QLineEdit* edit = AddEdit(id, labelId, std::to_string(value));
    edit->setMaxLength(10);
    return edit;
}

QListWidget* ComputeDialog::AddList(unsigned id, unsigned labelId) {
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

QRadioButton* ComputeDialog::AddRadio(unsigned id) {
    auto* radio = new QRadioButton(Q(TemplateText(id)), this);
    radio->setObjectName(QString::number(id));
    form_->addRow(radio);
    return radio;
}

void ComputeDialog::AddButtons() {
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
    connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

bool ComputeDialog::ReadNumber(QLineEdit* field, int low, int high, unsigned labelId, int& value) {
    const std::string text = FieldText(field, 10);
    char* end = nullptr;
    const long number = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
    const bool whole = !text.empty() && end && *end == '\0';
    if (whole && number >= low && number <= high) {
        value = static_cast<int>(number);
        return true;
    }
    ShowAlert(kAlertInfo, kBadNumber, low, high, TemplateText(labelId).c_str());
    if (field) {
        field->setFocus();
        field->selectAll();
    }
    return false;
}

void ComputeDialog::Refuse(QWidget* field, unsigned labelId) {
    ShowAlert(kAlertInfo, kRefusedValue, TemplateText(labelId).substr(0, 63).c_str());
    if (!field) return;
    field->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
}

// ---- The approximate integral --------------------------------------------------------------------

namespace {
constexpr unsigned kRuleList = 6064, kNumberEdit = 6038, kLowerEdit = 6039, kUpperEdit = 6040;
constexpr unsigned kNumberLabel = 6178, kReversedLabel = 6179, kNotNumberLabel = 6180;
constexpr unsigned kRulesList = 10013;
}  // namespace

AreaIntegralDialog::AreaIntegralDialog(QWidget* parent, bool integralForm, int number, int method,
                                       const std::string& lower, const std::string& upper)
    : ComputeDialog(parent, kTemplate), integral_(integralForm), number_(number), method_(method), lower_(lower),
      upper_(upper) {
    QListWidget* rules = AddList(kRuleList, 6176);
    // The rules by their place in the list: the method index is the row.
    for (const std::string& rule : LoadTextList(kRulesList)) rules->addItem(Q(rule));
    rules->setCurrentRow(method_ >= 0 && method_ < rules->count() ? method_ : -1);
    AddNumberField(kNumberEdit, 6177, number_);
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
    connect(rules, &QListWidget::currentRowChanged, this, [this] { MethodChanged(); });
    connect(rules, &QListWidget::itemDoubleClicked, this, [this] { OkButton()->click(); });
    connect(lowerEdit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(upperEdit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    UpdateOk();
}

void AreaIntegralDialog::UpdateOk() {
    if (integral_) return;
    OkButton()->setEnabled(!Control<QLineEdit>(kLowerEdit)->text().isEmpty() &&
                           !Control<QLineEdit>(kUpperEdit)->text().isEmpty());
}

void AreaIntegralDialog::MethodChanged() {
    method_ = Control<QListWidget>(kRuleList)->currentRow();
    QLineEdit* field = Control<QLineEdit>(kNumberEdit);
    bool valid = false;
    int number = field->text().toInt(&valid);
    if (!valid || number < 1 || number > 1000) number = 1;
    if (method_ == kEvenRule && number % 2 != 0) field->setText(QString::number(number + 1));
}

bool AreaIntegralDialog::Confirm() {
    method_ = Control<QListWidget>(kRuleList)->currentRow();
    int number = 0;
    if (!ReadNumber(Control<QLineEdit>(kNumberEdit), 1, 1000, kNumberLabel, number)) return false;
    if (method_ == kEvenRule && number % 2 != 0) ++number;
    number_ = number;
    if (integral_) return true;
    QLineEdit* lowerEdit = Control<QLineEdit>(kLowerEdit);
    QLineEdit* upperEdit = Control<QLineEdit>(kUpperEdit);
    const std::string lower = S(lowerEdit->text());
    const std::string upper = S(upperEdit->text());
    if (!IsNumber(lower) || !IsNumber(upper)) {
        Refuse(IsNumber(lower) ? upperEdit : lowerEdit, kNotNumberLabel);
        return false;
    }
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
    : ComputeDialog(parent, kTemplate), value_(value) {
    QLineEdit* edit = AddEdit(6038, 6176, value_);
    AddButtons();
    auto update = [this, edit] { OkButton()->setEnabled(!edit->text().left(32).isEmpty()); };
    connect(edit, &QLineEdit::textChanged, this, update);
    update();
}

bool ProbabilityDialog::Confirm() {
    QLineEdit* edit = Control<QLineEdit>(6038);
    const std::string text = FieldText(edit, 16);
    if (!IsNumber(text)) {
        Refuse(edit, 6179);
        return false;
    }
    const double p = std::strtod(text.c_str(), nullptr);
    if (!(p > 0 && p < 1)) {
        Refuse(edit, 6178);
        return false;
    }
    value_ = text;
    return true;
}

namespace {
constexpr unsigned kNoBound = 6079, kWithBound = 6080, kBoundEdit = 6039;
}

CountBoundDialog::CountBoundDialog(QWidget* parent, int count, const std::string& bound)
    : ComputeDialog(parent, kTemplate), count_(count), bound_(bound) {
    AddNumberField(6038, 6176, count_);
    QRadioButton* none = AddRadio(kNoBound);
    QRadioButton* with = AddRadio(kWithBound);
    const bool bounded = bound_ != "M";
    QLineEdit* edit = AddEdit(kBoundEdit, 0, bounded ? bound_ : std::string());
    AddButtons();
    (bounded ? with : none)->setChecked(true);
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

void CountBoundDialog::UpdateOk() {
    const bool bounded = Control<QRadioButton>(kWithBound)->isChecked();
    OkButton()->setEnabled(!bounded || !Control<QLineEdit>(kBoundEdit)->text().left(31).isEmpty());
}

bool CountBoundDialog::Confirm() {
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
    : ComputeDialog(parent, kTemplate), value_(value), maximum_(maximum) {
    AddNumberField(6038, 6176, value_);
    AddButtons();
}

bool DimensionDialog::Confirm() { return ReadNumber(Control<QLineEdit>(6038), 1, maximum_, 6178, value_); }

SubstitutionChoiceDialog::SubstitutionChoiceDialog(QWidget* parent) : ComputeDialog(parent, kTemplate) {
    AddRadio(6079)->setChecked(true);
    AddRadio(6080);
    AddButtons();
}

bool SubstitutionChoiceDialog::Confirm() {
    choice_ = Control<QRadioButton>(6079)->isChecked() ? 1 : 2;
    return true;
}

// ---- The argument of a computation ---------------------------------------------------------------

namespace {
constexpr unsigned kHeading = 6210, kFirstPrompt = 6011, kSecondPrompt = 6012, kModeTexts = 6232;
struct ModeRequest {
    std::int32_t code;
    std::int32_t operation;  // 0: kept from the request that asked
};
constexpr ModeRequest kModeRequests[] = {{137, 20101}, {134, 20090}, {133, 20091}, {143, 0},
                                         {145, 0},     {146, 0},     {147, 0},     {144, 0}};
}  // namespace

ComputeArgumentDialog::ComputeArgumentDialog(QWidget* parent, int mode, const EngineRequest* request,
                                             ComputeSender sender)
    : ComputeDialog(parent, kTemplate), mode_(mode < 0 || mode > 7 ? 0 : mode), sender_(std::move(sender)) {
    request_ = request ? std::make_unique<EngineRequest>(*request)
                       : std::make_unique<EngineRequest>(0, static_cast<DocumentCommandTarget*>(sender_.context));
    // The heading and prompts of the mode, from the hidden texts.
    const unsigned a = kModeTexts + 2 * static_cast<unsigned>(mode_);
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
    connect(field, &QLineEdit::textChanged, this,
            [this, field] { OkButton()->setEnabled(!field->text().trimmed().isEmpty()); });
    field->setFocus();
}

ComputeArgumentDialog::~ComputeArgumentDialog() = default;

bool ComputeArgumentDialog::Confirm() {
    // One request at most, however often OK is pressed.
    if (sent_) return false;
    const std::string mathematics = S(Control<QLineEdit>(kField)->text().trimmed());
    if (mathematics.empty()) return false;
    sent_ = true;
    const ModeRequest& how = kModeRequests[mode_];
    request_->SetCode(how.code);
    if (how.operation) request_->SetInteger(4, how.operation);
    request_->SetTextString(6, TextString(mathematics.c_str()));
    OkButton()->setEnabled(false);
    if (sender_.send) sender_.send(*request_);
    return true;
}
