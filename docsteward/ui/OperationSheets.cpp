/*
 * Builds the dialogs in which the user reviews the files of a copy, rename, delete, wrap, unwrap
 * or cleanup before the operation runs. A page turns the operation's file entries into rows of its
 * check list, and the widgets are redrawn from that list after a change. The entries themselves
 * stay as they are until the page is left: KillActive then writes targets and exclusions back into
 * them. The sheet calls it on a tab change and on OK, so a page must be marked as shown before its
 * edits count. After OK the sheet still asks about existing targets, and a refusal there brings
 * the user back to the page concerned.
 */
#include "OperationSheets.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "QtText.h"
#include "Services.h"
#include "WrapArchive.h"

namespace {

constexpr int kMsgNoOutputName = 1265;
constexpr int kStringOutputExtension = 1206;

// The Unix form of the path, as the exists and access calls in WrapOutputChecks need it.
std::string PathOf(const FileSpec& file) { return file.FormatPath(kPathStyleUnix).str(); }

// State 1 is ticked and 3 is the half-ticked box; any other value, such as 0 or 2, shows as
// unticked.
Qt::CheckState CheckOf(int state) { return state == 1 ? Qt::Checked : state == 3 ? Qt::PartiallyChecked : Qt::Unchecked; }

// The id becomes the object name. An id is not unique in the program: "1003" is Browse on the wrap
// page but Copy in the main window, so look a control up from its own parent.
QPushButton* Button(const char* id, const char* label, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(label), parent);
    button->setObjectName(QString::fromUtf8(id));
    return button;
}

QCheckBox* CheckBox(const char* id, const char* label, QWidget* parent)
{
    auto* box = new QCheckBox(QString::fromUtf8(label), parent);
    box->setObjectName(QString::fromUtf8(id));
    return box;
}

}  // namespace

// Both functions return false on cancel and then leave the caller's folder or name unchanged; the
// argument is written only after a choice was made.
SheetDialogs DefaultSheetDialogs()
{
    SheetDialogs dialogs;
    dialogs.chooseFolder = [](FileSpec& folder, int titleId) {
        const QString chosen = QFileDialog::getExistingDirectory(QApplication::activeWindow(), Q(steward::LoadString(titleId)),
                                                                 ShownPath(folder));
        if (chosen.isEmpty()) return false;
        folder = FileSpec(T(chosen));
        return true;
    };
    dialogs.askName = [](const TextString& prompt, TextString& name) {
        RenameFileDialog dialog(prompt, name, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted) return false;
        name = dialog.Name();
        return true;
    };
    return dialogs;
}

// ---------------------------------------------------------------- pages

FileListPage::FileListPage(PageKind kind, PageSource source, SheetDialogs dialogs, QWidget* parent)
    : QWidget(parent), kind_(kind), source_(source), dialogs_(std::move(dialogs))
{
    // others_ gathers the controls that LeaveOutAll disables, so a control that should go grey
    // with the "Leave out" box has to be put there as well as in a layout.
    auto* layout = new QVBoxLayout(this);
    if (kind_ == PageKind::WrapDocuments) {
        auto* row = new QHBoxLayout;
        output_ = new QLineEdit(this);
        output_->setObjectName(QStringLiteral("1048"));
        QPushButton* browse = Button("1003", "Browse...", this);
        row->addWidget(output_);
        row->addWidget(browse);
        layout->addLayout(row);
        others_.push_back(output_);
        others_.push_back(browse);
        // The output: the operation's, else the document with the wrapped
        // document's extension (none when the text is empty).
        FileSpec name = source_.wrap->output;
        if (name.IsEmpty()) {
            name = source_.wrap->files.SelectedDocument();
            name.SetExtensionText(steward::LoadString(kStringOutputExtension));
        }
        // This only fills the field. The operation's own output is set by WrapOutputChecks when
        // the page is left, so cancelling the sheet straight away changes nothing.
        output_->setText(ShownPath(name));
        // A confirmed overwrite holds for one name, so typing withdraws it. textEdited is not
        // emitted for setText, which is why the Browse handler has to clear the flag itself.
        connect(output_, &QLineEdit::textEdited, this, [this] { outputConfirmed_ = false; });
        connect(browse, &QPushButton::clicked, this, [this] {
            // The file dialog does not ask about overwriting, because WrapOutputChecks asks that
            // question for typed and chosen names alike.
            const QString chosen = QFileDialog::getSaveFileName(this, QString(), output_->text(), QString(), nullptr,
                                                                QFileDialog::DontConfirmOverwrite);
            if (chosen.isEmpty()) return;
            output_->setText(chosen);
            outputConfirmed_ = false;
        });
    }

    auto* lists = new QHBoxLayout;
    folders_ = new QListWidget(this);
    folders_->setObjectName(QStringLiteral("1001"));
    files_ = new QTreeWidget(this);
    files_->setObjectName(QStringLiteral("1002"));
    files_->setRootIsDecorated(false);
    files_->setColumnCount(4);
    files_->header()->hide();
    files_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lists->addWidget(folders_, 1);
    lists->addWidget(files_, 2);
    layout->addLayout(lists);
    others_.push_back(folders_);
    others_.push_back(files_);

    // KillActive repeats this set of kinds in setTargets. A new kind with a Move button must be
    // added in both places, or the folders chosen for it never reach the entries.
    const bool targets = kind_ == PageKind::CopyDocuments || kind_ == PageKind::CopyGraphics || kind_ == PageKind::UnwrapDocuments ||
                         kind_ == PageKind::UnwrapGraphics || kind_ == PageKind::UnwrapMacros;
    const bool rename = kind_ == PageKind::RenameDocuments || kind_ == PageKind::RenameGraphics;
    auto* buttons = new QHBoxLayout;
    auto add = [&](QWidget* widget) {
        buttons->addWidget(widget);
        others_.push_back(widget);
    };
    if (HasChecks()) {
        QPushButton* include = Button("1007", "Include", this);
        QPushButton* exclude = Button("1045", "Exclude", this);
        add(include);
        add(exclude);
        connect(include, &QPushButton::clicked, this, [this] {
            list_.SetIncluded(SelectedFileRows(), true);
            Redraw();
        });
        connect(exclude, &QPushButton::clicked, this, [this] {
            list_.SetIncluded(SelectedFileRows(), false);
            Redraw();
        });
    }
    if (targets) {
        QPushButton* move = Button("1009", "Move...", this);
        add(move);
        connect(move, &QPushButton::clicked, this, [this] {
            // The button serves both lists: it moves the selected files if the file list was used
            // last, otherwise the current folder. The double clicks below need no such choice, as
            // the list clicked decides.
            if (filesUsedLast_) list_.MoveSelectedFiles(SelectedFileRows(), dialogs_.chooseFolder);
            else list_.MoveFolder(dialogs_.chooseFolder);
            Redraw();
        });
        connect(folders_, &QListWidget::itemDoubleClicked, this, [this] {
            list_.MoveFolder(dialogs_.chooseFolder);
            Redraw();
        });
        connect(files_, &QTreeWidget::itemDoubleClicked, this, [this] {
            list_.MoveSelectedFiles(SelectedFileRows(), dialogs_.chooseFolder);
            Redraw();
        });
    }
    if (rename) {
        QPushButton* renameButton = Button("1047", "Rename...", this);
        add(renameButton);
        auto renameFile = [this] {
            // Renaming takes the current item, not the selection, so one file is renamed at a time
            // even when several are selected. Without a current item nothing happens.
            QTreeWidgetItem* caret = files_->currentItem();
            if (!caret) return;
            list_.RenameSelectedFile(files_->indexOfTopLevelItem(caret), dialogs_.askName);
            Redraw();
        };
        connect(renameButton, &QPushButton::clicked, this, renameFile);
        connect(files_, &QTreeWidget::itemDoubleClicked, this, renameFile);
    }
    if (IsGraphics()) {
        plots_ = CheckBox("1021", "Plot pictures", this);
        pasted_ = CheckBox("1022", "Pasted pictures", this);
        add(plots_);
        add(pasted_);
    }
    if (IsGraphics() || IsMacros()) {
        leaveOut_ = CheckBox("1035", IsGraphics() ? "Leave out all pictures" : "Leave out all macro files", this);
        // This box goes into the layout without add, and so stays out of others_; otherwise
        // ticking it would disable the box itself and it could not be unticked.
        buttons->addWidget(leaveOut_);
        connect(leaveOut_, &QCheckBox::toggled, this, [this](bool on) { LeaveOutAll(on); });
    }
    layout->addLayout(buttons);

    // Choosing a folder shows its files and makes the folder list the one
    // used last; selecting in the file list makes the file list it.
    connect(folders_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Redraw clears the list and sets the current row again, which emits this signal too.
        // Without the redrawing_ test the handler would call Redraw from inside Redraw. A row
        // below 0 means that no folder is current.
        if (redrawing_ || row < 0) return;
        list_.SelectFolder(row);
        list_.FocusFolders();
        filesUsedLast_ = false;
        Redraw();
    });
    connect(folders_, &QListWidget::itemClicked, this, [this] {
        // A click on the folder that is already current does not emit currentRowChanged, so the
        // click must also make the folder list the one used last.
        list_.FocusFolders();
        filesUsedLast_ = false;
    });
    connect(files_, &QTreeWidget::itemSelectionChanged, this, [this] {
        // An emptied selection is ignored, so losing the selection does not make the file list
        // count as used last.
        if (redrawing_ || files_->selectedItems().isEmpty()) return;
        list_.FocusFiles();
        filesUsedLast_ = true;
    });
    connect(folders_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (redrawing_) return;
        // The box the user clicked is only a request: the list works out the new states of folders
        // and files, and Redraw shows them in both widgets.
        list_.ClickFolderBox(folders_->row(item));
        Redraw();
    });
    connect(files_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        if (redrawing_) return;
        list_.ClickFileBox(files_->indexOfTopLevelItem(item));
        Redraw();
    });

    // Fill must come last. It sets check boxes and fills both lists, and on the unwrap macro page
    // its tick of the "Leave out" box has to reach LeaveOutAll through the connection made above.
    Fill();
}

// KillActive also reads this as "not a rename page": without check boxes it writes new targets and
// leaves the exclusion flags alone.
bool FileListPage::HasChecks() const { return kind_ != PageKind::RenameDocuments && kind_ != PageKind::RenameGraphics; }
// RenameGraphics is not among these, so the rename page gets no picture group boxes and no "Leave
// out" box; RowClasses therefore has to name it separately.
bool FileListPage::IsGraphics() const
{
    return kind_ == PageKind::CopyGraphics || kind_ == PageKind::DelGraphics || kind_ == PageKind::UnwrapGraphics ||
           kind_ == PageKind::WrapGraphics;
}
bool FileListPage::IsMacros() const { return kind_ == PageKind::UnwrapMacros || kind_ == PageKind::WrapMacros; }

// The classes of file that become rows. An entry of another class is not in the page's list, so
// reading the list back in KillActive does not touch it. Cleanup sets all bits.
FileClass FileListPage::RowClasses() const
{
    if (kind_ == PageKind::Cleanup) return ~FileClass(0);
    if (IsGraphics() || kind_ == PageKind::RenameGraphics) return FC_IMPORTED_PICTURE;
    if (IsMacros()) return FC_MACRO | FC_STYLE;
    return FC_DOCUMENT | FC_ASSOCIATE;
}

// Makes the page's list from the entries, once, at the end of the constructor. Entries that failed
// to open are passed over here and in the exclusion loops of KillActive and ApplyPictureGroups.
void FileListPage::Fill()
{
    const bool fromArchive = kind_ == PageKind::UnwrapDocuments || kind_ == PageKind::UnwrapGraphics || kind_ == PageKind::UnwrapMacros;
    // These kinds list a file under the folder where it was found. Copy, rename and unwrap list it
    // under its target, so that a move or a new name shows at once.
    const bool atFound = kind_ == PageKind::DelDocuments || kind_ == PageKind::DelGraphics || kind_ == PageKind::WrapDocuments ||
                         kind_ == PageKind::WrapGraphics || kind_ == PageKind::WrapMacros || kind_ == PageKind::Cleanup;
    WrapArchive* archive = fromArchive ? OpenArchive() : nullptr;
    for (FileEntry& entry : *source_.entries) {
        if (entry.Is(FC_OPENFAILED)) continue;
        // Both flags are taken before the class test below, since a pasted or plot picture counts
        // for its group box even when it is not a row of this page.
        if (entry.Is(FC_PASTED_PICTURE)) hasPasted_ = true;
        if (entry.Is(FC_PLOT_PICTURE)) hasPlots_ = true;
        if (!entry.Is(RowClasses())) continue;
        TextString row;
        if (fromArchive) {
            int kind = 0;
            std::int32_t size = 0;
            lwp::SYSTEMTIME date{};
            TextString note;
            // Without an archive, size and date keep their zero values and the row is still added,
            // so the file can be ticked or moved all the same.
            if (archive) archive->FindListedFile(entry.name, kind, size, date, note);
            row = FormatArchivedFileRow(entry.name, size, date);
        } else {
            row = FormatFileListRow(entry.found);
        }
        // Only the wrap macro page starts from the exclusion flags already in the entries; on the
        // other pages each row starts as included.
        const bool included = kind_ == PageKind::WrapMacros ? !entry.Is(FC_EXCLUDED) : true;
        // The list is given the entry's address, and NextFile hands an entry pointer back in
        // KillActive. The entry set must therefore not be rebuilt or grow while the page exists.
        list_.AddFile(atFound ? entry.found : entry.target, row, included, &entry);
    }
    if (IsGraphics()) {
        // A group box starts ticked when the document has such a picture; otherwise it is unticked
        // and disabled.
        pasted_->setEnabled(hasPasted_);
        pasted_->setChecked(hasPasted_);
        plots_->setEnabled(hasPlots_);
        plots_->setChecked(hasPlots_);
    }
    list_.Show();
    Redraw();
    // The unwrap macro page starts with every macro file left out.
    if (kind_ == PageKind::UnwrapMacros) leaveOut_->setChecked(true);
}

// Rebuilds both widgets from list_, which holds the real state. The items are new each time, so
// the selection in the file list is gone afterwards and item pointers must not be kept across this
// call.
void FileListPage::Redraw()
{
    // clear, setCurrentRow and setCheckState emit the same signals as the user's clicks. While
    // this flag is set the handlers ignore them; otherwise drawing a tick would count as clicking
    // it.
    redrawing_ = true;
    const Qt::ItemFlags checkable = HasChecks() ? Qt::ItemIsUserCheckable : Qt::NoItemFlags;
    folders_->clear();
    for (const CheckRow& row : list_.FolderRows()) {
        // The root of this system's absolute paths has an empty name.
        const QString name = row.text.IsEmpty() ? QStringLiteral("/") : Q(row.text);
        auto* item = new QListWidgetItem(QString(row.level * 2, QLatin1Char(' ')) + name, folders_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | checkable);
        if (HasChecks()) item->setCheckState(CheckOf(row.state));
    }
    if (list_.CurrentFolder() >= 0) folders_->setCurrentRow(list_.CurrentFolder());
    files_->clear();
    // A row's position in the widget is its index in the list: the handlers pass
    // indexOfTopLevelItem straight to list_. Sorting or filtering the widget would make them act
    // on the wrong file.
    for (const CheckRow& row : list_.FileRows()) {
        QString text = Q(row.text);
        // A leading tab would give an empty first column: "\tA\tB" becomes "A\tB" and fills
        // columns 0 and 1.
        if (text.startsWith(QLatin1Char('\t'))) text.remove(0, 1);
        auto* item = new QTreeWidgetItem(files_, text.split(QLatin1Char('\t')));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | checkable);
        if (HasChecks()) item->setCheckState(0, CheckOf(row.state));
    }
    redrawing_ = false;
}

std::vector<int> FileListPage::SelectedFileRows() const
{
    std::vector<int> rows;
    for (QTreeWidgetItem* item : files_->selectedItems()) rows.push_back(files_->indexOfTopLevelItem(item));
    // selectedItems does not promise row order, so the indexes are sorted before the list gets
    // them.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Greys the controls but leaves the list's ticks as they are, so unticking the box brings back the
// earlier choice.
void FileListPage::LeaveOutAll(bool on)
{
    for (QWidget* widget : others_) widget->setEnabled(!on);
    if (!on && IsGraphics()) {
        // The loop has just enabled everything, so a group box without any such picture must be
        // disabled again.
        pasted_->setEnabled(hasPasted_);
        plots_->setEnabled(hasPlots_);
    }
}

// Only for the WrapDocuments page, since output_ is created for that kind alone. False keeps the
// user on the page; true means that the output is stored in the operation.
bool FileListPage::WrapOutputChecks()
{
    if (output_->text().trimmed().isEmpty()) {
        steward::ShowMessage(steward::kWarning, kMsgNoOutputName);
        return false;
    }
    const FileSpec output(T(output_->text().trimmed()));
    // With an error code, exists does not throw. A path that cannot be examined counts as not
    // existing, and no question is asked.
    std::error_code error;
    if (!outputConfirmed_ && std::filesystem::exists(PathOf(output), error)) {
        // access returns 0 when the file may be written. The result only selects the wording of
        // the question; a read-only file can be confirmed too.
        const bool writable = ::access(PathOf(output).c_str(), W_OK) == 0;
        const int question = writable ? steward::kAskReplaceWritable : steward::kAskReplaceReadOnly;
        if (steward::AskConfirm(question, output, false) != steward::kIdYes) return false;
        // Remembered so that leaving the page again, or pressing OK later, does not repeat the
        // question for the same name.
        outputConfirmed_ = true;
    }
    source_.wrap->output = output;
    return true;
}

// Runs after the rows have been written back, so for an entry that is also a row the group box has
// the last word. With "Pasted pictures" unticked, for example, the pasted pictures are excluded.
void FileListPage::ApplyPictureGroups()
{
    if (!hasPasted_ && !hasPlots_) return;
    for (FileEntry& entry : *source_.entries) {
        if (entry.Is(FC_OPENFAILED)) continue;
        if (entry.Is(FC_PASTED_PICTURE)) entry.SetExcluded(!pasted_->isChecked());
        if (entry.Is(FC_PLOT_PICTURE)) entry.SetExcluded(!plots_->isChecked());
    }
}

// Writes the page's choices into the entries; false, possible only on the wrap document page,
// means that the page must stay. It may run many times, as each run writes the list's present
// state afresh.
bool FileListPage::KillActive()
{
    if (!shown_) return true;
    if (kind_ == PageKind::WrapDocuments && !WrapOutputChecks()) return false;
    const bool rename = !HasChecks();
    const bool setTargets = rename || kind_ == PageKind::CopyDocuments || kind_ == PageKind::CopyGraphics ||
                            kind_ == PageKind::UnwrapDocuments || kind_ == PageKind::UnwrapGraphics || kind_ == PageKind::UnwrapMacros;
    // The list is not read in this case, so its targets and ticks are not written. They reach the
    // entries if the box is unticked and the page is left again.
    if (leaveOut_ && leaveOut_->isChecked()) {
        const FileClass all = IsGraphics() ? FC_PICTURES : FileClass(FC_MACRO | FC_STYLE);
        for (FileEntry& entry : *source_.entries)
            if (entry.Is(all) && !entry.Is(FC_OPENFAILED)) entry.SetExcluded(true);
        return true;
    }
    list_.Rewind();
    FileSpec target;
    bool included = false;
    FileEntry* entry = nullptr;
    while (list_.NextFile(target, included, entry)) {
        if (setTargets) entry->SetTarget(target);
        // Written in both directions, so a file excluded on an earlier visit and ticked since is
        // included again.
        if (!rename) entry->SetExcluded(!included);
    }
    if (IsGraphics()) ApplyPictureGroups();
    return true;
}

// ---------------------------------------------------------------- sheets

namespace {

// One question round after OK. The mask, flags and warning go to ConfirmExistingTargets; if it
// answers false, the message is shown and the page with that index is opened.
struct SheetCheck {
    FileClass mask;
    int flags;
    int warning;
    int message;
    int page;
    bool keepPicturesFirst;  // copy: pictures follow their documents before this check
};

// The rounds run in the order given and the first refusal ends them. If the second copy round is
// refused, message 1270 appears, page 1 opens and the 0x30 round is not reached. Rename and wrap
// have no rounds, so their OK accepts at once.
const std::vector<SheetCheck>& ChecksOf(SheetKind kind)
{
    static const std::vector<SheetCheck> copy = {{0x6, 1, 0, 1266, 0, false}, {0x8, 1, 0, 1270, 1, false}, {0x30, 1, 0, 1269, 1, true}};
    static const std::vector<SheetCheck> del = {
        {0x6, 2, 0, 1272, 0, false}, {0x8, 2 | 4, 1275, 1273, 1, false}, {0x38, 2, 0, 1274, 1, false}};
    static const std::vector<SheetCheck> unwrap = {
        {0x6, 1, 0, 1266, 0, false}, {0x8, 1, 0, 1270, 1, false}, {0x30, 1, 0, 1269, 1, false}, {0xC0, 1, 0, 1271, 2, false}};
    static const std::vector<SheetCheck> none;
    switch (kind) {
    case SheetKind::Copy: return copy;
    case SheetKind::Delete: return del;
    case SheetKind::Unwrap: return unwrap;
    default: return none;
    }
}

}  // namespace

// Copy and rename share one operation type and differ in their pages and rounds. The sheet keeps
// pointers to the operation and its entries, so the operation must outlive it.
OperationSheet::OperationSheet(const TextString& title, CopyOperation& copy, bool rename, SheetDialogs dialogs)
    : kind_(rename ? SheetKind::Rename : SheetKind::Copy), copy_(&copy)
{
    PageSource source{&copy.files.Set().Entries()};
    Build(title, source,
          rename ? std::vector<PageKind>{PageKind::RenameDocuments, PageKind::RenameGraphics}
                 : std::vector<PageKind>{PageKind::CopyDocuments, PageKind::CopyGraphics},
          std::move(dialogs));
}

OperationSheet::OperationSheet(const TextString& title, DeleteOperation& del, SheetDialogs dialogs) : kind_(SheetKind::Delete)
{
    Build(title, PageSource{&del.files.Set().Entries()}, {PageKind::DelDocuments, PageKind::DelGraphics}, std::move(dialogs));
}

OperationSheet::OperationSheet(const TextString& title, WrapOperation& wrap, SheetDialogs dialogs) : kind_(SheetKind::Wrap)
{
    PageSource source{&wrap.files.Set().Entries(), nullptr, &wrap};
    Build(title, source, {PageKind::WrapDocuments, PageKind::WrapGraphics, PageKind::WrapMacros}, std::move(dialogs));
}

OperationSheet::OperationSheet(const TextString& title, UnwrapOperation& unwrap, SheetDialogs dialogs) : kind_(SheetKind::Unwrap)
{
    PageSource source{&unwrap.set.Entries(), &unwrap, nullptr};
    Build(title, source, {PageKind::UnwrapDocuments, PageKind::UnwrapGraphics, PageKind::UnwrapMacros}, std::move(dialogs));
}

// Tab names go by position, so kinds must come as documents, pictures, macro files, three at most.
// The page numbers in the SheetCheck tables rely on the same order.
void OperationSheet::Build(const TextString& title, PageSource source, std::vector<PageKind> kinds, SheetDialogs dialogs)
{
    static const char* const kTabNames[] = {"Documents", "Pictures", "Macro files"};
    entries_ = source.entries;
    setWindowTitle(Q(title));
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        auto* page = new FileListPage(kinds[i], source, dialogs, tabs_);
        pages_.push_back(page);
        tabs_->addTab(page, QString::fromUtf8(kTabNames[i]));
    }
    // The first page is in front without any tab change, so it is marked here. Otherwise
    // KillActive would return early for it and its edits would be lost.
    pages_[0]->MarkShown();
    layout->addWidget(tabs_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { PressOk(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Switching pages leaves the page shown; a page that refuses stays.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        // Qt reports the change after the new tab is in front, so a refusal has to set the old tab
        // again. That emits this signal once more, and the flag stops the second round.
        if (switching_) return;
        switching_ = true;
        if (!pages_[static_cast<std::size_t>(current_)]->KillActive()) {
            tabs_->setCurrentIndex(current_);
        } else {
            current_ = index;
            pages_[static_cast<std::size_t>(index)]->MarkShown();
        }
        switching_ = false;
    });
}

// Takes the same path as a click on the tab: the current page is written back first and may refuse
// to be left.
void OperationSheet::ShowPage(int index) { tabs_->setCurrentIndex(index); }

void OperationSheet::PressOk()
{
    // Pages visited earlier were written back when they were left, so only the current one remains
    // to be written.
    if (!pages_[static_cast<std::size_t>(current_)]->KillActive()) return;
    // One value serves all rounds of this press, and the next press starts again at 0.
    int toAll = 0;
    for (const SheetCheck& check : ChecksOf(kind_)) {
        // This has to come before the question, as it can change the targets that the question is
        // about.
        if (check.keepPicturesFirst && copy_) copy_->KeepPicturesWithDocuments();
        if (!ConfirmExistingTargets(*entries_, check.mask, toAll, check.flags, check.warning)) {
            steward::ShowMessage(steward::kInformation, check.message);
            // Here the flag keeps the tab handler from leaving the current page a second time. The
            // handler's own work, setting current_ and marking the page, is therefore done by
            // hand.
            switching_ = true;
            tabs_->setCurrentIndex(check.page);
            current_ = check.page;
            pages_[static_cast<std::size_t>(check.page)]->MarkShown();
            switching_ = false;
            return;
        }
    }
    accept();
}

// ---------------------------------------------------------------- dialogs

CleanupDialog::CleanupDialog(const TextString& title, DeleteOperation& del)
{
    setWindowTitle(Q(title));
    auto* layout = new QVBoxLayout(this);
    // The folder and name functions stay empty: a Cleanup page has neither Move nor Rename, so
    // nothing calls them.
    page_ = new FileListPage(PageKind::Cleanup, PageSource{&del.files.Set().Entries()}, SheetDialogs(), this);
    page_->MarkShown();
    layout->addWidget(page_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { PressOk(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CleanupDialog::PressOk()
{
    // The result can be ignored, because only a wrap document page refuses. Cleanup has no targets
    // and so no question rounds either.
    page_->KillActive();
    accept();
}

RenameFileDialog::RenameFileDialog(const TextString& prompt, const TextString& name, QWidget* parent) : QDialog(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(Q(prompt), this);
    label->setObjectName(QStringLiteral("1052"));
    name_ = new QLineEdit(Q(name), this);
    name_->setObjectName(QStringLiteral("1053"));
    layout->addWidget(label);
    layout->addWidget(name_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The text as typed; it can be read after exec has returned, as long as the dialog object exists.
TextString RenameFileDialog::Name() const { return T(name_->text()); }
