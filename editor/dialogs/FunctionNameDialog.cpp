/*
 * Lets the author pick, add or remove a named function and choose its option and placement. The
 * constructor fills the controls from setup_; after that OnNameChanged follows the name text and
 * derives from it which buttons and groups are enabled. Clicks in the list go through the name
 * field too, so that they take the same path. Add and Remove alter setup_.ownNames at once, and
 * accept settles the name, kind and placement that the getters return.
 */
#include "FunctionNameDialog.h"

#include "AppAlerts.h"
#include "DialogHelpers.h"
#include "TextConvert.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include "DialogIds.h"
#include "AlertIds.h"

namespace {

constexpr unsigned kEditedSuffix = 4231, kCloseText = 4234, kOptionTexts = 4258, kLimitLikeNames = 4259;
constexpr unsigned kLongestSubstitution = 30000;
// One less than the name field's limit of 30 characters, so a 30th character can be typed but
// makes the name invalid and disables OK.
constexpr std::size_t kLongestName = 29;

// Field n (from 1) of a comma list.
std::string ListField(const std::string& list, int n)
{
    // Each round moves start past one more comma. For "on,off" and n = 2 the comma is at 2, start
    // becomes 3, no further comma is found and the rest, "off", is returned. Asking for a field
    // beyond the last gives an empty string.
    std::size_t start = 0;
    for (int i = 1; i < n; ++i) {
        const std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) return {};
        start = comma + 1;
    }
    const std::size_t end = list.find(',', start);
    return list.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// An entry without a comma is all name: find gives npos and substr then takes the whole string.
std::string NamePart(const std::string& entry) { return entry.substr(0, entry.find(',')); }

// The option text of an entry; false when it has none.
bool OptionPart(const std::string& entry, std::string& option)
{
    const std::size_t comma = entry.find(',');
    if (comma == std::string::npos) return false;
    option = entry.substr(comma + 1);
    return true;
}

std::string Res(unsigned id) { return GetResText(id).c_str(); }

}  // namespace

bool CFunctionDlg::IsValidName(const std::string& name)
{
    if (name.empty() || name.size() > kLongestName) return false;
    // The parameter is an unsigned char because isalnum is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    return std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

bool CFunctionDlg::IsLimitLike(const std::string& name) const
{
    // A valid name holds no comma, which the search below relies on. With commas put around both
    // the list and the name, only a whole field can match: "li" does not match "lim".
    if (!IsValidName(name)) return false;
    if (("," + Res(kLimitLikeNames) + ",").find("," + name + ",") != std::string::npos) return true;
    for (const std::string& entry : setup_.ownNames) {
        if (NamePart(entry) != name) continue;
        std::string option;
        // The first entry with this name decides. An entry without option text counts as
        // limit-like, the same as one carrying the first option text.
        return !OptionPart(entry, option) || option == ListField(Res(kOptionTexts), 1);
    }
    return false;
}

int CFunctionDlg::BuiltinKind(const std::string& name) const
{
    // The loop runs on after a match, so the last built-in with this word wins. 0 means "not built
    // in", and the callers test for exactly that.
    int kind = 0;
    for (const Builtin& builtin : setup_.builtins)
        if (builtin.word == name) kind = builtin.kind;
    return kind;
}

std::string CFunctionDlg::WordOfKind(int kind) const
{
    // The built-in table is searched before the author's kinds and the first match wins. A kind in
    // neither table gives an empty word.
    for (const auto* table : {&setup_.builtins, &setup_.ownKinds})
        for (const Builtin& builtin : *table)
            if (builtin.kind == kind) return builtin.word;
    return {};
}

// Option 0 (limit-like) is field 1 of the resource list and option 1 (ordinary) is field 2.
std::string CFunctionDlg::OptionText() const { return ListField(Res(kOptionTexts), option_ == 0 ? 1 : 2); }

CFunctionDlg::CFunctionDlg(QWidget* parent, Setup setup) : QDialog(parent), setup_(std::move(setup))
{
    const DialogTexts texts(dialogid::kFunctionDlg);
    std::string caption = texts.Caption(0, 60);
    // When editing, the caption keeps just its first word and gets the suffix from the resources.
    if (setup_.edit) caption = caption.substr(0, caption.find(' ')) + Res(kEditedSuffix);
    setWindowTitle(QString::fromStdString(caption));

    auto* row = new QHBoxLayout(this);
    row->setSizeConstraint(QLayout::SetFixedSize);
    auto* left = new QVBoxLayout;
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName(QString::number(kNameEdit));
    nameEdit_->setMaxLength(30);
    left->addWidget(texts.MakeLabel(6010, this, nameEdit_));
    left->addWidget(nameEdit_);
    list_ = new QListWidget(this);
    list_->setObjectName(QString::number(kList));
    list_->setMinimumHeight(180);
    left->addWidget(list_);
    row->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* options = new QGroupBox(texts.QText(kOptionGroup), this);
    options->setObjectName(QString::number(kOptionGroup));
    optionGroup_ = options;
    auto* optionColumn = new QVBoxLayout(options);
    auto* optionRadios = new QButtonGroup(this);
    for (unsigned id : {kLimitLike, kOrdinary}) {
        auto* radio = new QRadioButton(texts.QText(id), options);
        radio->setObjectName(QString::number(id));
        optionRadios->addButton(radio);
        optionColumn->addWidget(radio);
        // The clicked signal comes from the user alone, so the setChecked calls elsewhere in this
        // class do not run SetOption.
        connect(radio, &QRadioButton::clicked, this, [this, id] { SetOption(id == kLimitLike ? 0 : 1); });
    }
    right->addWidget(options);
    auto* placement = new QGroupBox(texts.QText(kPlacementGroup), this);
    placement->setObjectName(QString::number(kPlacementGroup));
    placementGroup_ = placement;
    auto* placementColumn = new QVBoxLayout(placement);
    placements_ = new QButtonGroup(this);
    for (unsigned i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(texts.QText(kFirstPlacement + i), placement);
        radio->setObjectName(QString::number(kFirstPlacement + i));
        // The button's id in the group is the placement itself, which lets the code go from
        // placement_ to a button and from checkedId back.
        placements_->addButton(radio, static_cast<int>(i));
        placementColumn->addWidget(radio);
        connect(radio, &QRadioButton::clicked, this, [this, i] { placement_ = static_cast<int>(i); });
    }
    right->addWidget(placement);
    substitution_ = new QCheckBox(texts.QText(kAddSubstitution), this);
    substitution_->setObjectName(QString::number(kAddSubstitution));
    right->addWidget(substitution_);
    auto* listButtons = new QHBoxLayout;
    add_ = new QPushButton(texts.QText(kAdd), this);
    add_->setObjectName(QString::number(kAdd));
    remove_ = new QPushButton(texts.QText(kRemove), this);
    remove_->setObjectName(QString::number(kRemove));
    listButtons->addWidget(add_);
    listButtons->addWidget(remove_);
    right->addLayout(listButtons);
    right->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    cancel_ = buttons->button(QDialogButtonBox::Cancel);
    ok_->setObjectName("1");
    cancel_->setObjectName("2");
    if (!texts.Text(1).empty()) ok_->setText(texts.QText(1));
    if (!texts.Text(2).empty()) cancel_->setText(texts.QText(2));
    // Return in the name field confirms; Add is never the default.
    add_->setAutoDefault(false);
    remove_->setAutoDefault(false);
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFunctionDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFunctionDlg::reject);
    right->addWidget(buttons);
    row->addLayout(right);

    // The built-in names, then the author's own.
    for (const Builtin& builtin : setup_.builtins)
        if (!builtin.word.empty()) list_->addItem(QString::fromStdString(builtin.word));
    for (const std::string& entry : setup_.ownNames) list_->addItem(QString::fromStdString(NamePart(entry)));

    // The default placement stands unless the edited function is one that takes limits; then the
    // node's own placement replaces it below.
    placement_ = setup_.defaultPlacement;
    if (setup_.edit) {
        name_ = setup_.name;
        // Only the first blank is taken out: "lim inf" becomes "liminf", the form a control word
        // can have.
        if (const std::size_t blank = name_.find(' '); blank != std::string::npos) name_.erase(blank, 1);
        if (name_ == "lim") name_ = WordOfKind(setup_.kind);
        const bool listed = FindInList(name_) >= 0;
        // The node's placement is skipped for the author's ordinary kind and for a listed name
        // that is not limit-like. A name that is not in the list keeps the node's placement.
        if (setup_.kind != kOwnOrdinary && !(listed && !IsLimitLike(name_))) placement_ = setup_.placement;
        // An author's ordinary function stays ordinary, also when its name
        // is not in the list (a listed name takes its entry's option below).
        if (setup_.kind == kOwnOrdinary) option_ = 1;
    } else {
        name_ = setup_.lastName;
        if (!setup_.lastOption.empty()) option_ = setup_.lastOption == ListField(Res(kOptionTexts), 1) ? 0 : 1;
    }
    // The placement must be brought into 0 to 2 before it is used as a button id, since the group
    // returns null for an unknown id and the result is dereferenced.
    if (placement_ < 0 || placement_ > 2) placement_ = 0;
    if (name_.empty()) option_ = 0;
    kind_ = setup_.kind;
    placements_->button(placement_)->setChecked(true);
    Radio(option_ == 0 ? kLimitLike : kOrdinary)->setChecked(true);
    nameEdit_->setText(QString::fromStdString(name_));

    // The signals are connected after the first setText, so the state is worked out once, by the
    // explicit OnNameChanged below, when all the controls exist.
    connect(nameEdit_, &QLineEdit::textChanged, this, [this] { OnNameChanged(); });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { nameEdit_->setText(item->text()); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        nameEdit_->setText(item->text());
        accept();
    });
    connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove_, &QPushButton::clicked, this, [this] { OnRemove(); });
    OnNameChanged();
    nameEdit_->setFocus();
}

// Radio buttons are found by object name, so the names set in the constructor must stay the
// decimal ids. An unknown id gives null.
QRadioButton* CFunctionDlg::Radio(unsigned id) const { return findChild<QRadioButton*>(QString::number(id)); }

int CFunctionDlg::FindInList(const std::string& name) const
{
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->text().toStdString() == name) return i;
    return -1;
}

void CFunctionDlg::SetOption(int option)
{
    option_ = option;
    placementGroup_->setEnabled(option == 0);
}

void CFunctionDlg::OnNameChanged()
{
    const std::string name = nameEdit_->text().toStdString();
    const bool valid = IsValidName(name);
    const int at = FindInList(name);
    ok_->setEnabled(valid);
    // Built-in names cannot be removed. Remove needs a listed name, while Add, the option group
    // and the substitution box need a valid name that is not listed yet.
    remove_->setEnabled(valid && at >= 0 && BuiltinKind(name) == 0);
    const bool fresh = valid && at < 0;
    add_->setEnabled(fresh);
    optionGroup_->setEnabled(fresh);
    substitution_->setEnabled(fresh);
    // A listed name brings its own option. For a new name option_ keeps its last value, so the
    // choice survives while the name is being typed.
    if (at >= 0) {
        option_ = IsLimitLike(name) ? 0 : 1;
        Radio(option_ == 0 ? kLimitLike : kOrdinary)->setChecked(true);
    }
    // Row -1 clears the selection when the name is not listed. The list is connected through its
    // click signals, so this does not write back into the name field.
    list_->setCurrentRow(at);
    placementGroup_->setEnabled(IsLimitLike(name) || (option_ == 0 && valid));
}

void CFunctionDlg::AddOwnName(const std::string& name)
{
    for (const std::string& entry : setup_.ownNames)
        if (NamePart(entry) == name) return;
    // The entry takes the form "name,option text", which NamePart and OptionPart split again at
    // the first comma. A name that is there already keeps its old option and does not mark the
    // list as changed.
    setup_.ownNames.push_back(name + "," + OptionText());
    ownChanged_ = true;
}

void CFunctionDlg::RemoveOwnName(const std::string& name)
{
    const auto found = std::find_if(setup_.ownNames.begin(), setup_.ownNames.end(),
                                    [&name](const std::string& entry) { return NamePart(entry) == name; });
    if (found == setup_.ownNames.end()) return;
    setup_.ownNames.erase(found);
    ownChanged_ = true;
}

bool CFunctionDlg::AddSubstitution(const std::string& name, int kind)
{
    // For the word "abc" and the name "foo" the text is $\abc{foo}$.
    const std::string text = "$\\" + WordOfKind(kind) + "{" + name + "}$";
    if (text.size() < 3 || text.size() > kLongestSubstitution) {
        ShowAlert(AlertWarning, alertid::kMathTooLong, static_cast<int>(kLongestSubstitution));
        return false;
    }
    if (!setup_.addSubstitution) return false;
    const unsigned alert = setup_.addSubstitution(name, text);
    if (alert != 0) {
        ShowAlert(AlertWarning, alert, name.c_str());
        return false;
    }
    return true;
}

void CFunctionDlg::ListChanged()
{
    // The list has changed for good: Cancel now only closes.
    cancel_->setText(QString::fromStdString(Res(kCloseText)));
}

void CFunctionDlg::OnAdd()
{
    const std::string name = nameEdit_->text().toStdString();
    if (!IsValidName(name) || FindInList(name) >= 0) return;
    name_ = name;
    kind_ = option_ == 0 ? kOwnLimitLike : kOwnOrdinary;
    list_->addItem(QString::fromStdString(name));
    list_->setCurrentRow(list_->count() - 1);
    AddOwnName(name);
    // The name text has not changed, so OnNameChanged does not run here and these controls are
    // switched by hand.
    add_->setEnabled(false);
    optionGroup_->setEnabled(false);
    remove_->setEnabled(true);
    if (substitution_->isChecked()) AddSubstitution(name, kind_);
    ListChanged();
    nameEdit_->setFocus();
}

void CFunctionDlg::OnRemove()
{
    const int row = list_->currentRow();
    if (row < 0) return;
    const std::string name = list_->item(row)->text().toStdString();
    if (BuiltinKind(name) != 0) return;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete list_->takeItem(row);
    list_->setCurrentRow(std::min(row, list_->count() - 1));
    RemoveOwnName(name);
    ListChanged();
    nameEdit_->clear();
    // Clearing a field that is already empty sends no signal, so the state is refreshed
    // explicitly.
    OnNameChanged();
    nameEdit_->setFocus();
}

void CFunctionDlg::accept()
{
    const std::string name = nameEdit_->text().toStdString();
    if (!IsValidName(name)) return;
    name_ = name;
    kind_ = option_ == 0 ? kOwnLimitLike : kOwnOrdinary;
    const int builtin = BuiltinKind(name);
    // For a built-in name its table kind replaces the one derived from the option, and it is
    // neither remembered nor given a substitution.
    if (builtin != 0) {
        kind_ = builtin;
    } else {
        if (setup_.rememberNames) {
            if (FindInList(name) < 0) list_->addItem(QString::fromStdString(name));
            AddOwnName(name);
        }
        // The box is disabled for listed names but may still be checked, so both states are
        // tested.
        if (substitution_->isChecked() && substitution_->isEnabled()) AddSubstitution(name, kind_);
    }
    // checkedId is -1 when no button is checked, which becomes placement 0.
    placement_ = std::max(0, placements_->checkedId());
    QDialog::accept();
}
