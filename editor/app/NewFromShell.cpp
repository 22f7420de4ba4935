/*
 * Lets the user pick a shell document in two steps, a category folder and then a file in it, and
 * remembers the pick. Choose runs in a fixed order: it checks the root, builds map_ from disk,
 * fills both lists, restores the last pick and then shows the dialog. The rows of the two lists
 * are used as indices into map_ and its shells, so lists and map_ must keep the same order. Accept
 * turns the selected rows into chosen_, which Choose hands out once the dialog has closed.
 */
#include "NewFromShell.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "AlertSink.h"
#include "AppAlerts.h"
#include "DialogHelpers.h"
#include "FileUtil.h"
#include "LumenwriteDoc.h"
#include "TextConvert.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "AlertIds.h"
#include "DialogIds.h"

namespace {

constexpr int kShellSection = 733;
constexpr int kLastShell = 735;

QString ShellLabel(const FileSpec& shell) { return QString::fromUtf8(shell.GetFileName(true).GetText().c_str()); }

}  // namespace

std::vector<ShellCategory> BuildShellMap(const FileSpec& root)
{
    std::vector<ShellCategory> map;
    std::vector<FileSpec> entries;
    CollectFiles(entries, root, TextString("*"), false, true);
    for (const FileSpec& entry : entries) {
        if (!IsDirectory(entry)) continue;
        ShellCategory category;
        category.name = entry.GetFileName(false).GetText();
        CollectFiles(category.shells, entry, TextString("*.shl"), true, false);
        // A folder without shells is dropped, so a category in the map has at least one shell to
        // select.
        if (!category.shells.empty()) map.push_back(std::move(category));
    }
    return map;
}

NewFromShellDialog::NewFromShellDialog(QWidget* parent, IniDbase& settings, const FileSpec& root)
    : QDialog(parent), settings_(settings), root_(root), categories_(new QListWidget), shells_(new QListWidget)
{
    const DialogTexts texts(dialogid::kNewFromShell);
    setWindowTitle(QString::fromStdString(texts.Caption()));
    categories_->setObjectName("6064");
    shells_->setObjectName("6065");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* lists = new QGridLayout;
    const std::pair<unsigned, QListWidget*> columns[] = {{6020, categories_}, {6021, shells_}};
    for (int column = 0; column < 2; ++column) {
        auto* label = new QLabel(texts.QText(columns[column].first), this);
        label->setObjectName(QString::number(columns[column].first));
        label->setBuddy(columns[column].second);
        lists->addWidget(label, 0, column);
        lists->addWidget(columns[column].second, 1, column);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addWidget(buttons);
    // OK and a double click on a shell both go through Accept, which sets chosen_ before the
    // dialog closes; Cancel goes straight to reject.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(categories_, &QListWidget::currentRowChanged, this, [this](int row) { FillShellList(row); });
    connect(shells_, &QListWidget::itemDoubleClicked, this, [this] { Accept(); });
}

bool NewFromShellDialog::Choose(FileSpec& chosen)
{
    if (root_.IsEmpty()) {
        ShowAlert(AlertWarning, alertid::kNoShellFolder);
        return false;
    }
    root_.AddTrailingSeparator();
    map_ = BuildShellMap(root_);
    if (map_.empty()) {
        ShowAlert(AlertWarning, alertid::kNoShells, ".shl", NativePath(root_).c_str());
        return false;
    }
    // The last choice: its first folder is the category, its name the shell.
    TextString last;
    settings_.GetString(kShellSection, kLastShell, last, RegistryStore::kHiveUserThenMachine);
    const FileSpec lastShell(last);
    const std::string lastText = lastShell.GetText().c_str();
    // Either separator is accepted: "Letters\Memo.shl" is cut at index 7 and gives the category
    // "Letters". Text without a separator gives an empty category name.
    const size_t separator = lastText.find_first_of("\\/");
    const TextString lastCategory(separator == std::string::npos ? "" : lastText.substr(0, separator).c_str());
    for (const ShellCategory& category : map_) categories_->addItem(QString::fromUtf8(category.name.c_str()));
    // Row 0 stands when no category matches the remembered one; case is ignored in the comparison.
    int row = 0;
    for (int i = 0; i < static_cast<int>(map_.size()); ++i)
        if (map_[static_cast<size_t>(i)].name.CompareNoCase(lastCategory.c_str()) == 0) row = i;
    categories_->setCurrentRow(row);
    // The row signal fires only on a change of row, so the list is filled directly as well. It
    // must be full before the search for the last shell below.
    FillShellList(row);
    const QString lastName = ShellLabel(lastShell);
    // Both sides come from ShellLabel, so they are compared in the same form. Without a match the
    // first row, selected by FillShellList, stays.
    for (int i = 0; i < shells_->count(); ++i)
        if (shells_->item(i)->text() == lastName) shells_->setCurrentRow(i);
    if (exec() != QDialog::Accepted) return false;
    chosen = chosen_;
    return true;
}

void NewFromShellDialog::FillShellList(int category)
{
    shells_->clear();
    // Qt reports row -1 when no category is current; the list is then left empty.
    if (category < 0 || category >= static_cast<int>(map_.size())) return;
    for (const FileSpec& shell : map_[static_cast<size_t>(category)].shells) shells_->addItem(ShellLabel(shell));
    shells_->setCurrentRow(0);
}

void NewFromShellDialog::Accept()
{
    // Cleared first, so that accepting without a selected shell yields an empty result and not an
    // earlier one.
    chosen_.Clear();
    const int category = categories_->currentRow();
    const int shell = shells_->currentRow();
    if (category >= 0 && category < static_cast<int>(map_.size()) && shell >= 0 &&
        shell < static_cast<int>(map_[static_cast<size_t>(category)].shells.size())) {
        chosen_ = map_[static_cast<size_t>(category)].shells[static_cast<size_t>(shell)];
        // A copy is made relative, so chosen_ keeps the path as it was collected. If the copy
        // cannot be made relative, nothing is written and the earlier remembered choice stays.
        FileSpec relative = chosen_;
        if (relative.SetBasePath(root_) && relative.MakeRelativeToBase())
            settings_.WriteString(kShellSection, kLastShell, relative.GetText(), RegistryStore::kHiveUser);
    }
    accept();
}
