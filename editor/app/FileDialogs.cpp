/*
 * Builds the Save As and Export dialogs on a shared base that turns a file type list into the name
 * filters of a Qt file dialog. The base keeps filters, type ids and extensions in parallel lists,
 * so one index leads from the chosen filter to the other two. Save As adds a code page list and a
 * read-only box; Export adds a button for the export settings and asks its own questions before
 * replacing a file. Both override accept() to check the chosen name first, and a refused name
 * leaves the dialog open because the base accept() is not called. The caller's finder reports
 * through a number how the name relates to other documents.
 */
#include "FileDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>

#include "AlertSink.h"
#include "AppAlerts.h"
#include "ExportSettingsSheet.h"
#include "LumenwriteView.h"
#include "ViewDialogs.h"
#include "TextConvert.h"
#include "platform/codepage/CodePage.h"
#include "DialogHelpers.h"
#include "FileSpec.h"
#include "FileTypeList.h"
#include "FileUtil.h"
#include "LumenwriteDoc.h"
#include "document/DocumentProperties.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "AlertIds.h"
#include "DialogIds.h"

namespace {

// Settings are read from the user's hive and then the machine's, but written only to the user's.
constexpr int kRead = RegistryStore::kHiveUserThenMachine;
constexpr int kWrite = RegistryStore::kHiveUser;

constexpr unsigned kCodePageLabel = 6015;
constexpr unsigned kTitle = 4224;
constexpr unsigned kReadOnlyText = 4225;
constexpr unsigned kNotInstalledSuffix = 4723;
// The entries from this id to the last are texts of the form "number name", one for each line of
// the list; FillCodePages takes them apart.
constexpr unsigned kFirstCodePageEntry = 4724;
constexpr unsigned kLastCodePageEntry = 4735;
constexpr int kSettingsSection = 737;
constexpr int kPreferredCodePage = 743;
// The document property slot that holds the code page, as decimal text.
constexpr int kSlotCodePage = 80;
constexpr unsigned kExportTitle = 4223;
constexpr unsigned kExportTypeLabel = 4736;
constexpr unsigned kExportButton = 4737;
constexpr unsigned kExportOptions = 4366, kExportOptionsButton = 6068;

QString Text(unsigned id) { return QString::fromUtf8(GetResText(id).c_str()); }

// For setDefaultSuffix: ".tex" gives "tex", and an extension without a dot is left alone.
QString WithoutDot(const std::string& extension) { return QString::fromUtf8(extension.c_str() + (extension.starts_with('.') ? 1 : 0)); }

// The path without its extension, and the extension ("" when none).
void SplitExtension(const std::string& path, std::string& stem, std::string& extension)
{
    const FileSpec spec{TextString(path.c_str())};
    extension = spec.GetExtension().GetText().c_str();
    // The extension keeps its dot, so "paper.tex" splits into "paper" and ".tex" and joining the
    // parts gives the path again. It is cut off by length, which needs it to be the very end of
    // the path.
    stem = path.substr(0, path.size() - extension.size());
}

// Ignores case, so ".TEX" and ".tex" count as the same extension.
bool SameText(const std::string& a, const std::string& b) { return TextString(a.c_str()).CompareNoCase(b.c_str()) == 0; }

// A missing or empty slot and a stored "0" both return 0; present tells them apart. Text that
// doesn't begin with a number also reads as 0, with present set.
int SlotNumber(LumenwriteDoc* document, bool& present)
{
    present = false;
    DocumentProperties* properties = document ? document->GetDocumentProperties() : nullptr;
    TextString text;
    if (!properties || !properties->GetSlotString(kSlotCodePage, text) || text.IsEmpty()) return 0;
    present = true;
    return std::atoi(text.c_str());
}

}  // namespace

ProgramFileDialog::ProgramFileDialog(QWidget* parent, const std::string& proposed, FileTypeList& types, int typeId) : QFileDialog(parent)
{
    // The program's own dialog: the controls the program adds live in it,
    // which a desktop's dialog cannot hold.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // The first type stays selected when no entry has the id typeId.
    int selected = 0;
    FileTypeCursor cursor;
    while (const ::FileType* entry = types.NextEntry(cursor)) {
        TextString description, extension;
        entry->GetField(1, description);
        entry->GetField(5, extension);
        // Read before this entry is pushed, so the size is the index it is about to get.
        if (entry->Id() == typeId) selected = static_cast<int>(typeIds_.size());
        // An extension ".tex" makes a filter ending in " (*.tex)". Filters are later looked up by
        // this whole text, so two types with equal description and extension would both lead to
        // the first.
        filters_ << QString::fromUtf8(description.c_str()) + QStringLiteral(" (*") + QString::fromUtf8(extension.c_str()) +
                        QStringLiteral(")");
        typeIds_.push_back(entry->Id());
        extensions_.push_back(extension.c_str());
    }
    setNameFilters(filters_);
    if (!filters_.isEmpty()) {
        selectNameFilter(filters_[selected]);
        // Qt appends this suffix to a name typed without one, so it must follow the selected type;
        // TypeChanged keeps it so.
        setDefaultSuffix(WithoutDot(extensions_[static_cast<size_t>(selected)]));
    }
    const FileSpec spec{TextString(proposed.c_str())};
    const FileSpec folder = spec.GetDirectory();
    if (!folder.IsEmpty()) setDirectory(QString::fromUtf8(NativePath(folder).c_str()));
    selectFile(QString::fromUtf8(proposed.c_str()));
    // Connected last, so that selecting the first filter above does not run TypeChanged.
    connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) { TypeChanged(filter); });
}

QString ProgramFileDialog::TypedName() const
{
    // This is the name Qt gives the edit field of its own dialog; a native dialog would have no
    // such child. If it isn't found, the name reads as empty and SetTypedName does nothing.
    const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return edit ? edit->text() : QString();
}

void ProgramFileDialog::SetTypedName(const QString& name)
{
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(name);
}

void ProgramFileDialog::TypeChanged(const QString& filter)
{
    const qsizetype index = filters_.indexOf(filter);
    if (index >= 0) setDefaultSuffix(WithoutDot(extensions_[static_cast<size_t>(index)]));
}

std::string ProgramFileDialog::ChosenPath() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? std::string() : files.front().toStdString();
}

int ProgramFileDialog::ChosenTypeId() const
{
    const qsizetype index = filters_.indexOf(selectedNameFilter());
    // Gives -1 when the selected filter is not one of the list.
    return index < 0 ? -1 : typeIds_[static_cast<size_t>(index)];
}

// ---- Save As ------------------------------------------------------------------------------------

SaveAsDialog::SaveAsDialog(QWidget* parent, LumenwriteDoc* document, IniDbase* settings, const std::string& proposed, FileTypeList& types,
                           int typeId, int options, RelatedDocumentFinder finder)
    : ProgramFileDialog(parent, proposed, types, typeId), document_(document), settings_(settings), options_(options),
      finder_(std::move(finder))
{
    const QString title = Text(kTitle);
    if (!title.isEmpty()) setWindowTitle(title);
    const DialogTexts texts(dialogid::kSaveAs);
    codePages_ = new QComboBox(this);
    // Object names are control numbers written as text.
    codePages_->setObjectName(QStringLiteral("6136"));
    readOnly_ = new QCheckBox(Text(kReadOnlyText), this);
    readOnly_->setObjectName(QStringLiteral("1040"));
    auto* label = new QLabel(texts.QText(kCodePageLabel), this);
    label->setObjectName(QString::number(kCodePageLabel));
    label->setBuddy(codePages_);
    // Qt's own dialog lays itself out in a grid, and the new controls go into rows below its last
    // one. They are created before this test, so later code can use them without null checks.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(codePages_, row, 1);
        grid->addWidget(readOnly_, row + 1, 1);
    }
    // Filled even when the list is about to be disabled, because StoreCodePage reads the current
    // entry either way.
    FillCodePages();
    codePages_->setEnabled(!(options_ & kCodePageDisabled));
}

void SaveAsDialog::FillCodePages()
{
    codePages_->clear();
    const bool noCodePage = (options_ & kNoCodePage) != 0;
    // The page to select: the stored preference at first, then the document's own page if it is
    // valid here. With 1250 preferred and 1252 in the document, 1252 is selected.
    int preferred = 0;
    if (settings_) settings_->GetInt(kSettingsSection, kPreferredCodePage, preferred, kRead);
    int documentPage = 0;
    bool present = false;
    const int slot = SlotNumber(document_, present);
    if (present && !noCodePage) {
        // Under kNoCodePage this is not reached, so documentPage stays 0 and the document's page
        // is not offered. A negative slot counts as 0.
        documentPage = slot < 0 ? 0 : slot;
        if (documentPage > 0 && lwp::IsValidCodePage(static_cast<unsigned>(documentPage))) {
            preferred = documentPage;
        } else if (documentPage > 0) {
            // Kept as the document has it, so that saving does not drop it.
            TextString text;
            document_->GetDocumentProperties()->GetSlotString(kSlotCodePage, text);
            codePages_->addItem(QString::fromUtf8(text.c_str()) + Text(kNotInstalledSuffix), documentPage);
            codePages_->setCurrentIndex(0);
        }
    }
    // True only when the document's uninstalled page was added above. It is already current, and
    // the loop must not move the selection away from it.
    const bool listedAlready = codePages_->count() > 0;
    bool carried = listedAlready;
    for (unsigned id = kFirstCodePageEntry; id <= kLastCodePageEntry; ++id) {
        const QString entry = Text(id);
        if (entry.isEmpty()) continue;
        const qsizetype space = entry.indexOf(QLatin1Char(' '));
        // "1252 Western" gives the number 1252 and the name "Western". An entry without a space is
        // all name, with the number 0.
        const int number = space < 0 ? 0 : entry.left(space).toInt();
        const QString name = space < 0 ? entry : entry.mid(space + 1);
        // Number 0 is listed in every case; other numbers need a code page valid here and no
        // kNoCodePage.
        const bool listed = number == 0 || (!noCodePage && lwp::IsValidCodePage(static_cast<unsigned>(number)));
        if (!listed) continue;
        codePages_->addItem(name, number);
        if (number == documentPage && documentPage > 0) carried = true;
        if (listedAlready) continue;
        if ((noCodePage && number == 0) || (!noCodePage && number == preferred)) codePages_->setCurrentIndex(codePages_->count() - 1);
    }
    // The document's page is valid here, but no entry names it. It is added as a bare number and
    // selected, or saving would replace it with another choice.
    if (documentPage > 0 && !carried) {
        codePages_->addItem(QString::number(documentPage), documentPage);
        codePages_->setCurrentIndex(codePages_->count() - 1);
    }
}

void SaveAsDialog::TypeChanged(const QString& filter)
{
    ProgramFileDialog::TypeChanged(filter);
    const qsizetype index = nameFilters().indexOf(filter);
    const QString typed = TypedName();
    if (index < 0 || typed.isEmpty()) return;
    std::string stem, old;
    SplitExtension(typed.toStdString(), stem, old);
    // The typed name follows the type: "paper.tex" becomes "paper.rap" when the new type's
    // extension is ".rap", and a name without an extension gains one. An empty field is left
    // empty.
    SetTypedName(QString::fromStdString(stem + ExtensionAt(static_cast<size_t>(index))));
}

bool SaveAsDialog::ReadOnlyChecked() const { return readOnly_->isChecked(); }

// Says whether the document may take this name. The document's own names are let through first,
// without asking the finder about them; then the finder decides, and a refusal it explains is
// shown as an alert here.
bool SaveAsDialog::NameAccepted(const std::string& path) const
{
    if (!document_) return true;
    std::string chosenStem, chosenExtension, ownStem, ownExtension;
    SplitExtension(path, chosenStem, chosenExtension);
    // Empty for a document without a path, which then has no name of its own to match.
    const std::string own = document_->GetPathName().IsEmpty() ? std::string() : NativePath(FileSpec(document_->GetPathName())).c_str();
    if (!own.empty()) {
        SplitExtension(own, ownStem, ownExtension);
        if (SameText(chosenStem, ownStem)) {
            // The document itself, or its wrapped twin.
            if (SameText(chosenExtension, ownExtension)) return true;
            if (SameText(chosenExtension, ".tex") && SameText(ownExtension, ".rap")) return true;
            if (SameText(chosenExtension, ".rap") && SameText(ownExtension, ".tex")) return true;
        }
    }
    // A document with an external source may also take that source's stem, whatever the extension.
    if (!document_->Format().externalPath.IsEmpty()) {
        std::string sourceStem, sourceExtension;
        SplitExtension(NativePath(document_->Format().externalPath).c_str(), sourceStem, sourceExtension);
        if (SameText(chosenStem, sourceStem)) return true;
    }
    if (!finder_) return true;
    std::string first, second;
    // Only 1 accepts. Codes 2 to 5 refuse with an alert that names the documents concerned, and
    // other values refuse silently.
    switch (finder_(path, first, second)) {
    case 1: return true;
    case 2: ShowAlert(AlertInfo, alertid::kOpenElsewhere, path.c_str()); return false;
    case 3:
    case 4: ShowAlert(AlertInfo, alertid::kTwinOpen, path.c_str(), first.c_str()); return false;
    case 5: ShowAlert(AlertInfo, alertid::kSourceTwinOpen, path.c_str(), second.c_str(), first.c_str()); return false;
    default: return false;
    }
}

void SaveAsDialog::StoreCodePage()
{
    DocumentProperties* properties = document_ ? document_->GetDocumentProperties() : nullptr;
    if (!properties) return;
    bool present = false;
    const int old = SlotNumber(document_, present);
    // The item data carries the number, not the name; a list with nothing selected counts as 0.
    const int chosen = codePages_->currentIndex() < 0 ? 0 : codePages_->currentData().toInt();
    if (chosen != old) {
        // Zero is stored as empty text, which SlotNumber reports as not present. Under kNoCodePage
        // the list offers only 0, so a document that held 1252 has its slot emptied here. The
        // modified flag is set only when the number really changes.
        const std::string text = chosen == 0 ? std::string() : std::to_string(chosen);
        properties->SetSlotData(kSlotCodePage, text.c_str(), static_cast<int>(text.size()));
        document_->SetModifiedFlag(true);
    }
    // Remembered as the preference for later dialogs, except for a page not valid here, or under
    // kNoCodePage, where the 0 was no choice of the user's.
    if (!(options_ & kNoCodePage) && settings_ && (chosen == 0 || lwp::IsValidCodePage(static_cast<unsigned>(chosen))))
        settings_->WriteInt(kSettingsSection, kPreferredCodePage, chosen, kWrite);
}

void SaveAsDialog::accept()
{
    const std::string path = ChosenPath();
    if (path.empty()) return QFileDialog::accept();
    const bool accepted = NameAccepted(path);
    // The code page is kept whether or not the name was taken: the user
    // chose it in this dialog.
    StoreCodePage();
    // After a refusal the dialog stays open for another name.
    if (accepted) QFileDialog::accept();
}

// ---- Export -------------------------------------------------------------------------------------

ExportFileDialog::ExportFileDialog(QWidget* parent, LumenwriteDoc* document, const std::string& proposed, FileTypeList& types, int typeId,
                                   RelatedDocumentFinder finder)
    : ProgramFileDialog(parent, proposed, types, typeId), document_(document), types_(types), finder_(std::move(finder))
{
    // The questions before a file is written over are this dialog's own.
    setOption(QFileDialog::DontConfirmOverwrite, true);
    const QString title = Text(kExportTitle);
    if (!title.isEmpty()) setWindowTitle(title);
    const QString typeLabel = Text(kExportTypeLabel), button = Text(kExportButton);
    if (!typeLabel.isEmpty()) setLabelText(QFileDialog::FileType, typeLabel);
    if (!button.isEmpty()) setLabelText(QFileDialog::Accept, button);
    // The export settings, from the dialog that exports: offered with a
    // document that has a view (its display options are the pictures').
    LumenwriteView* view = document_ && !document_->Views().empty() ? document_->Views().front() : nullptr;
    // The rest of the constructor serves the options button alone, so anything meant for every
    // export dialog belongs above this line.
    if (!view) return;
    auto* options = new QPushButton(Text(kExportOptions), this);
    options->setObjectName(QString::number(kExportOptionsButton));
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->addWidget(options, grid->rowCount(), 2);
    // The view is captured as a plain pointer and must outlive the dialog. A new sheet is made at
    // each click, so its pages read the settings afresh.
    connect(options, &QPushButton::clicked, this, [this, view] {
        CExportSettingsDlg sheet(this);
        sheet.SetView(view);
        sheet.ChooseStartPage();
        RunViewModal(sheet);
    });
}

int ExportFileDialog::SelectedExportType() const
{
    std::string stem, extension;
    SplitExtension(ChosenPath(), stem, extension);
    // Both spellings are looked up as ".htm", so "page.html" finds the type listed with ".htm".
    if (SameText(extension, ".html")) extension = ".htm";
    const int chosen = ChosenTypeId();
    const qsizetype index = nameFilters().indexOf(selectedNameFilter());
    // The chosen type wins when its extension agrees with the name, since several types may share
    // one extension and the search below would return the first.
    if (index >= 0 && SameText(ExtensionAt(static_cast<size_t>(index)), extension)) return chosen;
    // Otherwise the name outranks the filter: "a.htm" typed while a ".tex" type is selected gives
    // the first type with ".htm".
    for (size_t i = 0; i < TypeCount(); ++i)
        if (!extension.empty() && SameText(ExtensionAt(i), extension)) return TypeIdAt(i);
    // A name of an extension no type has: the type the user chose.
    return chosen;
}

// A ".rap" target gets special treatment, as it may belong to an open document or be the wrapped
// form of this one. The branches for the document's own stem return by themselves, so the user
// isn't asked twice; other names go on to the ordinary question at the end.
bool ExportFileDialog::NameAccepted(const std::string& path) const
{
    std::string chosenStem, chosenExtension;
    SplitExtension(path, chosenStem, chosenExtension);
    if (SameText(chosenExtension, ".rap") && document_) {
        std::string ownStem, ownExtension;
        const std::string own = document_->GetPathName().IsEmpty() ? std::string() : NativePath(FileSpec(document_->GetPathName())).c_str();
        SplitExtension(own, ownStem, ownExtension);
        if (own.empty() || !SameText(chosenStem, ownStem)) {
            std::string first, second;
            // Without a finder the name counts as unrelated. Results other than 2, 3 and 4 go on
            // to the ordinary replace question.
            const int related = finder_ ? finder_(path, first, second) : 1;
            if (related == 2) {
                ShowAlert(AlertInfo, alertid::kExportOpenDocument, path.c_str());
                return false;
            }
            if (related == 3 || related == 4) {
                ShowAlert(AlertInfo, alertid::kExportTwinOpen, path.c_str(), first.c_str());
                return false;
            }
        } else if (SameText(ownExtension, ".rap")) {
            // Written over the document's own wrapped file.
            if (ShowAlert(AlertWarnYesNo, alertid::kAskReplaceOwnWrapped, path.c_str()) != AlertAnswer::kYes) return false;
            const FileSpec target{TextString(path.c_str())};
            // TestFileAttributes with 0 fails for a read-only file. The protection is lifted only
            // after the user has agreed.
            if (FileExists(target) && !TestFileAttributes(target, 0)) SetFileWritable(target, kAccessWrite);
            return true;
        } else if (!SameText(ownExtension, ".tex")) {
            return true;
        } else {
            // The export writes the document's own .tex before it wraps it.
            if (ShowAlert(AlertWarnYesNo, alertid::kAskReplaceOwnFile, path.c_str(), own.c_str()) != AlertAnswer::kYes) return false;
            // The file made writable here is the document's own .tex, not the chosen .rap target.
            const FileSpec ownFile{TextString(own.c_str())};
            if (FileExists(ownFile) && !TestFileAttributes(ownFile, 0)) SetFileWritable(ownFile, kAccessWrite);
            return true;
        }
    }
    const FileSpec target{TextString(path.c_str())};
    if (!FileExists(target)) return true;
    // A read-only file gets a question of its own, so the user knows that a yes also lifts the
    // protection.
    const bool readOnly = !TestFileAttributes(target, 0);
    if (ShowAlert(AlertWarnYesNo, readOnly ? alertid::kAskReplaceReadOnly : alertid::kAskReplace, path.c_str()) != AlertAnswer::kYes)
        return false;
    if (readOnly) SetFileWritable(target, kAccessWrite);
    return true;
}

void ExportFileDialog::accept()
{
    const std::string path = ChosenPath();
    // An empty path goes straight to Qt's own accept(), as there is no name to check.
    if (path.empty() || NameAccepted(path)) QFileDialog::accept();
}
