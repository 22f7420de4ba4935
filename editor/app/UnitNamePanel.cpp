/*
 * Offers units of measure in two lists, the categories and the units of the chosen one, and sends
 * the chosen unit to the active document as an engine request. Picking a category runs
 * CategoryChanged, which sets first_ and last_ and refills the unit list; ChosenUnit searches that
 * range for the selected text, so the range and the list must change together. Synchronise goes
 * the other way, from a unit's text to its category and row, and passes the unit's name to
 * CategoryChanged in pending_.
 */
#include "UnitNamePanel.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include <utility>

#include "BarDialogs.h"
#include "CommandKinds.h"
#include "EditCommand.h"
#include "EngineRequest.h"
#include "MarkupText.h"
#include "RequestRouting.h"
#include "TextConvert.h"
#include "UnitNames.h"
#include "platform/afx/Afx.h"
#include "DialogIds.h"

namespace {

constexpr unsigned kCategoryList = 6064, kUnitList = 6065, kInsertButton = 6068, kReplaceButton = 6069;
constexpr int kInsertObject = 11, kModifyObject = 14, kQueryObjectKind = 48;
constexpr int kFunctionObject = 7;
constexpr int kNameLimit = 100;

struct CategoryUnits {
    unsigned category;
    int first, last;
};
// Both ends belong to a range, and no two ranges overlap, so a unit id leads to one category at
// most. The ranges do not rise with the category ids: 4569 has 21100 to 21109, but 4570 has 21000
// to 21007.
constexpr CategoryUnits kCategories[] = {
    {4564, 20500, 20513}, {4565, 20600, 20608}, {4566, 20700, 20710}, {4567, 20800, 20807}, {4568, 20900, 20913}, {4569, 21100, 21109},
    {4570, 21000, 21007}, {4571, 21200, 21204}, {4572, 21300, 21304}, {4573, 21400, 21400}, {4574, 21500, 21502}, {4575, 22300, 22304},
    {4576, 21700, 21706}, {4577, 21800, 21802}, {4578, 21900, 21905}, {4579, 22000, 22000}, {4580, 22100, 22101}, {4581, 22200, 22206},
    {4582, 21600, 21605}, {4583, 22400, 22400}, {4584, 22500, 22502}, {4585, 22600, 22600}, {4586, 23000, 23012}, {4587, 22800, 22804},
    {4588, 22900, 22903}, {4589, 22700, 22700}, {4590, 23100, 23104}, {4591, 23200, 23207},
};

std::string Text(unsigned id) { return GetResText(id).c_str(); }

// The power a unit is written with: a squared or cubed unit is the plain
// unit with a superscript 2 or 3; 0 for the others.
int PowerOfUnit(int unit)
{
    if (unit == 23100 || unit == 23101 || unit == 23103) return 2;
    if (unit == 23200 || unit == 23201 || unit == 23202) return 3;
    return 0;
}

void RunKind(int kind, DocumentCommandTarget* target, const char* argument = nullptr)
{
    EditCommand command(kind);
    if (argument) command.SetArgument(TextString(argument));
    command.Execute(target);
    command.Release();
}

// The superscript of a power, typed after the unit, and the caret out of it.
void AppendPower(int power, DocumentCommandTarget* target)
{
    // The digit has to be typed while the caret is still in the new superscript, hence the order.
    // The argument is a character code in decimal: 50 is the digit 2, 51 the digit 3.
    RunKind(cmd::CmdInsertSuperscript, target);
    RunKind(cmd::CmdInsertChar, target, power == 2 ? "50" : "51");
    RunKind(cmd::CmdMoveRight, target);
}

// Insert and Replace both describe the unit through these slots: 1 carries the markup text, 2 the
// form by which Replace recognises a unit object.
void SetUnitSlots(EngineRequest& request, const std::string& text)
{
    request.SetPair(0, IdPair(kFunctionObject, 1));
    request.SetString(1, text.c_str(), static_cast<int>(text.size()));
    request.SetInteger(2, CUnitNamePanel::kUnitForm);
    request.SetInteger(3, 0);
}

}  // namespace

CUnitNamePanel::CUnitNamePanel(QWidget* parent, std::function<DocumentCommandTarget*()> target)
    : QDialog(parent), target_(std::move(target))
{
    setObjectName(QStringLiteral("Dialog%1").arg(dialogid::kUnitNamePanel));
    afx::DialogTemplate layout;
    if (!LoadProgramDialogTemplate(dialogid::kUnitNamePanel, layout)) return;
    setWindowTitle(QString::fromUtf8(layout.caption.c_str()));
    setFixedSize(afx::BuildDialogControls(layout, this));
    // Close hides it for the next showing.
    if (auto* close = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 2))) connect(close, &QPushButton::clicked, this, &QDialog::hide);
    if (auto* insert = qobject_cast<QPushButton*>(afx::GetDlgItem(this, kInsertButton)))
        connect(insert, &QPushButton::clicked, this, [this] { Insert(); });
    if (auto* replace = qobject_cast<QPushButton*>(afx::GetDlgItem(this, kReplaceButton)))
        connect(replace, &QPushButton::clicked, this, [this] { Replace(); });
    categories_ = qobject_cast<QListWidget*>(afx::GetDlgItem(this, kCategoryList));
    units_ = qobject_cast<QListWidget*>(afx::GetDlgItem(this, kUnitList));
    if (!IsBuilt()) return;
    for (unsigned id = kFirstCategory; id <= kLastCategory; ++id) {
        const std::string name = Text(id);
        if (!name.empty()) categories_->addItem(QString::fromStdString(name));
    }
    // Connected before the first row is chosen below, since that selection fills the unit list for
    // the first time.
    connect(categories_, &QListWidget::currentRowChanged, this, [this] { CategoryChanged(); });
    connect(units_, &QListWidget::itemDoubleClicked, this, [this] { Insert(); });
    setModal(false);
    hide();
    if (categories_->count() > 0) categories_->setCurrentRow(0);
}

bool CUnitNamePanel::UnitRange(unsigned category, int& first, int& last)
{
    // first and last keep their old values when the category is not in the table.
    for (const CategoryUnits& c : kCategories)
        if (c.category == category) {
            first = c.first;
            last = c.last;
            return true;
        }
    return false;
}

unsigned CUnitNamePanel::CategoryOfUnit(int unit)
{
    // 23103 falls in 23100 to 23104 and gives 4590; 20550 falls between two ranges and gives 0.
    for (const CategoryUnits& c : kCategories)
        if (unit >= c.first && unit <= c.last) return c.category;
    return 0;
}

void CUnitNamePanel::CategoryChanged()
{
    const std::string chosen = categories_->currentItem() ? categories_->currentItem()->text().toStdString() : std::string();
    // The category by its text; one not found lists the first category's
    // units.
    unsigned category = kFirstCategory;
    for (unsigned id = kFirstCategory; id <= kLastCategory; ++id) {
        const std::string name = Text(id);
        if (name.empty()) break;
        if (name == chosen) {
            category = id;
            break;
        }
    }
    UnitRange(category, first_, last_);
    const QSignalBlocker quiet(units_);
    units_->clear();
    // Ids without a string get no row, so a row number cannot be turned into an id by adding
    // first_; ChosenUnit compares texts instead.
    for (int id = first_; id <= last_; ++id) {
        const std::string name = Text(static_cast<unsigned>(id));
        if (!name.empty()) units_->addItem(QString::fromStdString(name));
    }
    int row = units_->count() > 0 ? 0 : -1;
    // A name left by Synchronise picks the first unit whose text begins with it, in any letter
    // case. It is cleared even when no row matches, so a later change of category starts at the
    // first row.
    if (!pending_.empty()) {
        const QString wanted = QString::fromStdString(pending_);
        for (int i = 0; i < units_->count(); ++i)
            if (units_->item(i)->text().startsWith(wanted, Qt::CaseInsensitive)) {
                row = i;
                break;
            }
        pending_.clear();
    }
    units_->setCurrentRow(row);
}

int CUnitNamePanel::ChosenUnit()
{
    const std::string chosen = units_ && units_->currentItem() ? units_->currentItem()->text().toStdString() : std::string();
    // With no matching text the loop runs out and the result is last_ + 1, for example 22102 for
    // the range 22100 to 22101.
    int id = first_;
    for (; id <= last_; ++id)
        if (Text(static_cast<unsigned>(id)) == chosen) break;
    return id;
}

std::string CUnitNamePanel::ChosenUnitText()
{
    char name[kNameLimit + 1] = {};
    if (LookupUnitName(ChosenUnit(), name, sizeof name) <= 0) return std::string();
    TextString text(name);
    UnitNamesToSymbols(text);
    return text.c_str();
}

void CUnitNamePanel::Synchronise(const EngineRequest& request)
{
    TextString text;
    if (!IsBuilt() || !request.GetTextString(1, text)) return;
    UnitSymbolsToNames(text);
    const int unit = LookupUnitCode(text.c_str(), text.GetLength());
    // A code outside the table's ranges ends here, before pending_ or either list is touched.
    const unsigned category = CategoryOfUnit(unit);
    if (category == 0) return;
    const QString name = QString::fromStdString(Text(category));
    pending_ = Text(static_cast<unsigned>(unit));
    for (int i = 0; i < categories_->count(); ++i)
        if (categories_->item(i)->text() == name) {
            // Unblocked, the signal would run CategoryChanged and use up pending_, and the call
            // below would then select the first row. That direct call is needed in any case:
            // choosing the row that is already current sends no signal.
            const QSignalBlocker quiet(categories_);
            categories_->setCurrentRow(i);
            break;
        }
    CategoryChanged();
}

void CUnitNamePanel::Insert()
{
    DocumentCommandTarget* target = target_ ? target_() : nullptr;
    const std::string text = ChosenUnitText();
    if (!target || text.empty()) return;
    const int unit = ChosenUnit();
    EngineRequest request(kInsertObject, target);
    SetUnitSlots(request, text);
    RouteRequest(request, false);
    if (const int power = PowerOfUnit(unit)) AppendPower(power, target);
}

void CUnitNamePanel::Replace()
{
    DocumentCommandTarget* target = target_ ? target_() : nullptr;
    const std::string text = ChosenUnitText();
    if (!target || text.empty()) return;
    const int unit = ChosenUnit();
    // Only a unit at the caret is replaced.
    EngineRequest request(kQueryObjectKind, target);
    RouteRequest(request, false);
    std::int32_t kind = 0, form = 0;
    // The answers come back in the request's own slots, the kind in 0 and the form in 2. A missing
    // answer or a function object of another form leaves the document as it is.
    if (!request.GetInteger(0, kind) || kind != kFunctionObject || !request.GetInteger(2, form) || form != kUnitForm) return;
    // The same request is used again, so the query's answers are cleared before its slots are
    // refilled.
    request.ClearAll();
    request.SetCode(kModifyObject);
    SetUnitSlots(request, text);
    RouteRequest(request, false);
    if (const int power = PowerOfUnit(unit)) {
        RunKind(cmd::CmdMoveLeft, target);
        RunKind(cmd::CmdMoveRight, target);
        AppendPower(power, target);
    }
}
