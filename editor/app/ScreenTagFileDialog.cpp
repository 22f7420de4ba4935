/*
 * Lets the user choose the screen tag file of a document and records it in the document's
 * information slots. A row of the class folder's list and a name from the browse dialog meet in
 * ChooseName, which turns away an existing file that does not read as a well-formed profile,
 * writes the slots and asks for confirmation. Each way out leaves an answer for
 * RunScreenTagFileDialog to return. The tag store is only read: it gives the style folder and the
 * name of the file now in use.
 */
#include "ScreenTagFileDialog.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "AlertSink.h"
#include "AppAlerts.h"
#include "AppResources.h"
#include "DocumentProperties.h"
#include "FileSpec.h"
#include "LumenwriteApp.h"
#include "ProfileFile.h"
#include "TagPropertyStore.h"
#include "TextConvert.h"
#include "ViewDialogs.h"
#include "platform/afx/Afx.h"
#include "DialogIds.h"
#include "AlertIds.h"

namespace {

// Document information: the screen tag file the tag store reads (relative
// to the style folder, or a whole path), its file name (which the saved
// document names), the class name.
constexpr int kSlotStyleFile = 26;
constexpr int kSlotTagFileName = 31;
constexpr int kSlotClassName = 32;
// The document brings tag definitions of its own; they are dropped with a
// new screen tag file.
constexpr std::uint32_t kFlagOwnTags = 0x800, kFlagOwnTagsKept = 0x1000;
constexpr unsigned kFileFilter = 4347;
constexpr const char* kNoListClass = "stylesmithbase";

// Null when the control is missing or of another type, so callers test the result.
template <typename T> T* Item(QWidget* parent, unsigned id) { return qobject_cast<T*>(afx::GetDlgItem(parent, id)); }

QString Shown(const TextString& text) { return QString::fromUtf8(text.c_str()); }

void BuildFromTemplate(QDialog& dialog, unsigned templateId)
{
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(GetAppResourceHandle(), templateId, layout)) {
        dialog.setWindowTitle(QString::fromUtf8(layout.caption.c_str()));
        dialog.resize(afx::BuildDialogControls(layout, &dialog));
    }
    // Ids 1 and 2 are the standard OK and Cancel. accept is virtual, so the click reaches
    // CScreenTagFileDlg::accept although QDialog's is named here.
    if (auto* ok = Item<QPushButton>(&dialog, 1)) QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    if (auto* cancel = Item<QPushButton>(&dialog, 2)) QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
}

// Every character of part occurs somewhere in whole.
bool CharactersOccur(const std::string& part, const std::string& whole)
{
    // Order and repetition do not count, and an empty part passes.
    for (char c : part)
        if (whole.find(c) == std::string::npos) return false;
    return true;
}

// An empty folder stays empty; a slash added to it would name the root.
std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

void SetDocumentStyleFile(DocumentProperties& properties, const TextString& name, const std::string& styleFolder)
{
    properties.SetSlotData(kSlotStyleFile, name.c_str(), name.GetLength());
    // The saved document names the file for the reader, which finds a bare
    // file name only in the class's folder or in the special folder: a file
    // anywhere else is named by its whole path, or the document would come
    // back with another file's tags.
    const QString styles = Shown(WithSlash(styleFolder).c_str());
    // Cleaned of dot segments and doubled slashes, since the places below are compared as plain
    // paths.
    const QString whole = QDir::cleanPath(QFileInfo(Shown(name)).isAbsolute() ? Shown(name) : styles + Shown(name));
    const QString file = QFileInfo(whole).fileName();
    TextString className;
    properties.GetSlotString(kSlotClassName, className);
    className.Trim();
    // With the style folder /styles and the class article, article/my.cst is named my.cst, while
    // other/my.cst is named /styles/other/my.cst. Without a style folder the whole path is kept.
    bool found = !styles.isEmpty() && whole == QDir::cleanPath(styles + QStringLiteral("[Special]/") + file);
    if (!styles.isEmpty() && !className.IsEmpty())
        found = found || whole == QDir::cleanPath(styles + Shown(className) + QLatin1Char('/') + file);
    const QByteArray named = (found ? file : whole).toUtf8();
    properties.SetSlotData(kSlotTagFileName, named.constData(), static_cast<int>(named.size()));
}

TextString StyleFileName(const std::string& path, const std::string& styleFolder)
{
    const std::string styles = WithSlash(styleFolder);
    // The closing slash keeps /styles2/a.cst from counting as inside /styles. A folder that is
    // just the root is ruled out by the size test, so paths keep their leading slash.
    const bool inStyles = styles.size() > 1 && path.compare(0, styles.size(), styles) == 0;
    return (inStyles ? path.substr(styles.size()) : path).c_str();
}

CScreenTagFileDlg::CScreenTagFileDlg(DocumentProperties& properties, const TagPropertyStore& store, QWidget* parent)
    : QDialog(parent), properties_(properties), store_(store)
{
    BuildFromTemplate(*this, dialogid::kScreenTagFileDlg);
    list_ = Item<QListWidget>(this, 6065);
    // Without the list nothing further is set up; accept tests for this too.
    if (!list_) return;
    properties_.GetSlotString(kSlotClassName, className_);
    className_.Trim();
    if (className_.IsEmpty()) className_ = "article";
    const std::string className = className_.c_str();
    classFolder_ = (WithSlash(store_.StyleFolder().c_str()) + className + "/").c_str();

    const QString current = Shown(store_.FileName().DisplayText());
    const QFileInfo currentFile(current);
    // A loose test whether the current file comes from a folder of this class. When it fails, the
    // class label is hidden and the list is greyed, which leaves browsing.
    const bool match = CharactersOccur(className, currentFile.dir().dirName().toStdString());
    if (auto* label = Item<QLabel>(this, 6012)) {
        if (match) {
            QString name = QString::fromUtf8(className.c_str());
            if (!name.isEmpty()) name[0] = name[0].toUpper();
            label->setText(name + label->text());
        } else {
            label->hide();
        }
    }
    if (auto* path = Item<QLineEdit>(this, 6038)) {
        path->setReadOnly(true);
        path->setText(current);
    }
    // The class folder's screen tag files, by their names.
    const QDir folder(Shown(classFolder_));
    for (const QString& file : folder.entryList({QStringLiteral("*.cst")}, QDir::Files, QDir::Name))
        list_->addItem(file.section('.', 0, 0));
    if (match && list_->count() > 0 && current.contains(QString::fromUtf8(className.c_str()))) {
        const QList<QListWidgetItem*> same = list_->findItems(currentFile.fileName().section('.', 0, 0), Qt::MatchExactly);
        if (!same.isEmpty()) list_->setCurrentItem(same.front());
    }
    // Set by hand once, because the row was chosen before currentRowChanged is connected.
    if (QPushButton* ok = OkButton()) ok->setEnabled(list_->currentItem() != nullptr);
    // For the class stylesmithbase the rows are shown but cannot be picked.
    list_->setEnabled(match && className != kNoListClass);
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (QPushButton* ok = OkButton()) ok->setEnabled(row >= 0);
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    if (auto* browse = Item<QPushButton>(this, 6068)) connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

QPushButton* CScreenTagFileDlg::OkButton() const { return Item<QPushButton>(const_cast<CScreenTagFileDlg*>(this), 1); }

// True means the dialog has ended, also when the question is answered with Cancel; answer_ tells
// the two apart. False follows only a refused file and leaves the dialog open for another try.
bool CScreenTagFileDlg::ChooseName(const TextString& name)
{
    // A file that is there but is not a screen tag file is refused here:
    // taken, the document would be saved, closed and never opened again.
    // A name of no file yet is a new file, made when the tags are read.
    const QString styles = Shown(WithSlash(store_.StyleFolder().c_str()).c_str());
    const QString whole = QDir::cleanPath(QFileInfo(Shown(name)).isAbsolute() ? Shown(name) : styles + Shown(name));
    if (QFileInfo(whole).exists()) {
        ProfileFile profile(FileSpec(TextString(whole.toUtf8().constData())), true);
        const bool readable = profile.Open(ProfileFile::kOpenRead) && profile.IsWellFormed();
        // Open may have failed, and then there is nothing to close.
        if (profile.GetOpenCount() > 0) profile.Close();
        if (!readable) {
            ShowAlert(AlertWarning, alertid::kWarnCannotRead, whole.toUtf8().constData());
            return false;
        }
    }
    SetDocumentStyleFile(properties_, name, store_.StyleFolder().c_str());
    const bool ownTags = (properties_.Flags() & kFlagOwnTags) != 0;
    if (ShowAlert(AlertOkCancel, ownTags ? alertid::kAskNewFileOwnTags : alertid::kAskNewFile, name.c_str()) != AlertAnswer::kOk) {
        answer_ = 0;
        done(QDialog::Rejected);
        return true;
    }
    if (ownTags) properties_.SetFlags(properties_.Flags() & ~(kFlagOwnTags | kFlagOwnTagsKept));
    answer_ = 2;
    // done instead of accept, whose override here would lead back into this method.
    done(QDialog::Accepted);
    return true;
}

void CScreenTagFileDlg::accept()
{
    // A double click or OK without a current row does nothing and keeps the dialog open.
    if (!list_ || !list_->currentItem()) return;
    const std::string chosen = std::string(classFolder_.c_str()) + list_->currentItem()->text().toStdString() + ".cst";
    // Compared as files, not as text. Picking the file in use stores nothing and asks nothing;
    // answer 1 tells the caller so.
    if (QFileInfo(QString::fromUtf8(chosen.c_str())) == QFileInfo(Shown(store_.FileName().DisplayText()))) {
        answer_ = 1;
        QDialog::accept();
        return;
    }
    // Kept relative to the style folder, as the tag store reads it.
    ChooseName((std::string(className_.c_str()) + "/" + list_->currentItem()->text().toStdString() + ".cst").c_str());
}

// False after a cancelled name dialog, an empty name or a refused file, with this dialog still
// open.
bool CScreenTagFileDlg::OnBrowse()
{
    CScreenTagNameDlg names(store_.FileName().GetFileName(false).GetText(), classFolder_, WithSlash(store_.StyleFolder().c_str()).c_str(),
                            this);
    if (RunViewModal(names) != QDialog::Accepted) return false;
    const TextString name = names.Name();
    if (name.IsEmpty()) return false;
    return ChooseName(name);
}

CScreenTagNameDlg::CScreenTagNameDlg(const TextString& name, const TextString& folder, const TextString& styleFolder, QWidget* parent)
    : QDialog(parent), folder_(folder)
{
    BuildFromTemplate(*this, dialogid::kScreenTagNameDlg);
    edit_ = Item<QLineEdit>(this, 6038);
    // Name and Edit rely on edit_, so a field is made when the template brings none.
    if (!edit_) edit_ = new QLineEdit(this);
    edit_->setText(Shown(name));
    if (auto* browse = Item<QPushButton>(this, 6068)) {
        // A copy, as the lambda outlives the styleFolder reference.
        const std::string styles = styleFolder.c_str();
        connect(browse, &QPushButton::clicked, this, [this, styles] {
            const std::string chosen = AskOpenFilePath(folder_.c_str(), windowTitle().toStdString(), GetResText(kFileFilter).c_str());
            if (!chosen.empty()) edit_->setText(Shown(StyleFileName(chosen, styles)));
        });
    }
}

QPushButton* CScreenTagNameDlg::BrowseButton() const { return Item<QPushButton>(const_cast<CScreenTagNameDlg*>(this), 6068); }

// Trimmed, so a name of blanks is empty and OnBrowse drops it.
TextString CScreenTagNameDlg::Name() const { return TextString(edit_->text().trimmed().toUtf8().constData()); }

int RunScreenTagFileDialog(QWidget* parent, DocumentProperties* properties, const TagPropertyStore* store)
{
    if (!properties || !store) return 0;
    CScreenTagFileDlg dialog(*properties, *store, parent);
    // The modal result is not used: Accepted stands for both answer 1 and answer 2.
    RunViewModal(dialog);
    return dialog.Answer();
}
