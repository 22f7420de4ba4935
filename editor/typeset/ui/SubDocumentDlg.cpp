/*
 * Lets the user pick the folder and file name of a sub-document and checks the choice against the
 * master document before taking it. The constructor works out the starting folder and fills the
 * list; ChooseFolder moves to another folder and fills it again. accept turns the typed text into
 * fileName_, checks the resulting path, and sets the exclude flag and field text last, so the
 * results are meant to be read after OK. folder_ is shared by the list, the path functions and the
 * folder label.
 */
#include "SubDocumentDlg.h"

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <filesystem>

#include "AppAlerts.h"
#include "AsciiText.h"
#include "NoticeDialog.h"
#include "SubDocuments.h"
#include "platform/afx/Afx.h"
#include "DialogIds.h"
#include "AlertIds.h"

namespace fs = std::filesystem;

namespace {

std::string LabelText(QWidget* parent, unsigned id)
{
    auto* label = qobject_cast<QLabel*>(afx::GetDlgItem(parent, id));
    return label ? label->text().toStdString() : std::string();
}

void SetLabel(QWidget* parent, unsigned id, const std::string& text)
{
    if (auto* label = qobject_cast<QLabel*>(afx::GetDlgItem(parent, id))) label->setText(QString::fromStdString(text));
}

std::string Lower(std::string s) { return asciitext::Lowered(std::move(s)); }

// "/a/b//" becomes "/a/b", while the root "/" stays, since at least one character is kept.
std::string WithoutTrailingSeparator(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// A name TeX reads as it stands: ".tex", and letters, digits, "-", "."
// and separators only.
bool PlainTexPath(const std::string& path)
{
    // The whole path is tested, not just the file name, so "/home/my_docs/a.tex" fails on the
    // underscore in its folder. The case of the extension doesn't matter.
    if (path.size() < 4 || Lower(path.substr(path.size() - 4)) != ".tex") return false;
    return std::all_of(path.begin(), path.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '/'; });
}

}  // namespace

CSubDocumentDlg::CSubDocumentDlg(QWidget* parent, lwp::ModuleHandle templates, const std::string& master, bool editMode, bool exclude,
                                 const std::string& fileName, const std::string& folder)
    : QDialog(parent), master_(master), fileName_(fileName), exclude_(exclude)
{
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(templates, dialogid::kSubDocumentDlg, layout)) {
        resize(afx::BuildDialogControls(layout, this));
        // "|new field|edited field".
        const std::string& caption = layout.caption;
        // In "|New|Edit" the first bar is at 0 and gives "New"; in edit mode the search goes on to
        // the bar at 4 and gives "Edit". A part without a closing bar runs to the end of the
        // caption.
        std::size_t start = caption.find('|');
        if (start != std::string::npos && editMode) start = caption.find('|', start + 1);
        if (start != std::string::npos) {
            const std::size_t end = caption.find('|', start + 1);
            setWindowTitle(
                QString::fromStdString(caption.substr(start + 1, end == std::string::npos ? end : end - start - 1).substr(0, 254)));
        }
    }
    // These two labels are not for display: accept reads their texts as the field text of an
    // included (6014) or excluded (6015) sub-document.
    for (unsigned id : {6014u, 6015u})
        if (QWidget* w = afx::GetDlgItem(this, id)) w->hide();
    files_ = qobject_cast<QComboBox*>(afx::GetDlgItem(this, 6136));
    excludeBox_ = qobject_cast<QCheckBox*>(afx::GetDlgItem(this, 6104));
    if (!files_) files_ = new QComboBox(this);
    if (!excludeBox_) excludeBox_ = new QCheckBox(this);
    files_->setEditable(true);
    files_->setCurrentText(QString::fromStdString(fileName_));
    excludeBox_->setChecked(exclude_);
    SetLabel(this, 6012, master_);
    if (editMode) {
        // With a root folder "/doc", the folder "ch" becomes "/doc/ch", an empty one becomes the
        // root itself, and "/other" is kept as given.
        folder_ = folder.empty() || folder[0] != '/' ? (fs::path(lw::typeset::RootFolder(master_)) / folder).string() : folder;
    } else {
        folder_ = fs::path(master_).parent_path().string();
    }
    // Resolves "." and ".." in the text alone, without looking at the disk, so the folder need not
    // exist.
    folder_ = WithoutTrailingSeparator(fs::path(folder_).lexically_normal().string());
    SetLabel(this, 6017, folder_);
    if (auto* ok = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 1))) connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    if (auto* cancel = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 2)))
        connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    if (auto* browse = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 6068)))
        connect(browse, &QPushButton::clicked, this, [this] {
            const QString chosen = QFileDialog::getExistingDirectory(this, windowTitle(),
                                                                     QString::fromStdString(fs::path(master_).parent_path().string()));
            if (!chosen.isEmpty()) ChooseFolder(chosen.toStdString());
        });
    if (files_->lineEdit()) files_->lineEdit()->setSelection(0, 80);
    files_->setFocus();
    FillFiles();
}

int CSubDocumentDlg::DoModal() { return exec() == QDialog::Accepted ? 1 : 2; }

bool CSubDocumentDlg::ChooseFolder(const std::string& folder)
{
    const std::string masterFolder = fs::path(master_).parent_path().string();
    // Letter case is ignored in the comparison. A refusal leaves folder_, its label and the list
    // as they were.
    if (Lower(folder).rfind(Lower(masterFolder), 0) != 0) {
        ShowAlert(AlertWarning, alertid::kSubDocumentOutsideFolder, masterFolder.c_str());
        return false;
    }
    folder_ = WithoutTrailingSeparator(folder);
    SetLabel(this, 6017, folder_);
    FillFiles();
    return true;
}

void CSubDocumentDlg::FillFiles()
{
    // Clearing and refilling the box changes its edit text, so what the user typed is saved here
    // and put back at the end.
    const QString typed = files_->currentText();
    files_->clear();
    std::vector<std::string> names;
    std::error_code e;
    // With the error code, a folder that can't be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(folder_, e)) {
        const fs::path& p = entry.path();
        // Files the user may not write to are left out of the list.
        if (Lower(p.extension().string()) != ".tex" || ::access(p.c_str(), W_OK) != 0) continue;
        bool other = false;
        // The flag for another master is not used here; accept asks about it when such a file is
        // chosen.
        if (lw::typeset::IsSubDocumentOf(master_, p.string(), other)) names.push_back(p.filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) files_->addItem(QString::fromStdString(n));
    files_->setCurrentText(typed);
}

std::string CSubDocumentDlg::SubDocumentPath(bool folderOnly) const
{
    if (folderOnly) return folder_;
    // fileName_ is expected without its extension, which is added here.
    return (fs::path(folder_) / (fileName_ + ".tex")).string();
}

std::string CSubDocumentDlg::RelativePath() const
{
    const std::string root = lw::typeset::RootFolder(master_);
    std::string path = (fs::path(folder_) / files_->currentText().toStdString()).string();
    // The root is cut off by its length, not by comparison, so folder_ must lie below it. With
    // root "/doc", "/doc/ch/one" becomes "/ch/one", then "ch/one", and ends as "ch/one.tex".
    path = path.size() > root.size() ? path.substr(root.size()) : std::string();
    while (!path.empty() && path[0] == '/') path.erase(0, 1);
    if (Lower(path).find(".tex") == std::string::npos) path += ".tex";
    return path;
}

void CSubDocumentDlg::accept()
{
    const std::string typed = files_->currentText().toStdString();
    // On success this fills fileName_, which SubDocumentPath needs below. An empty entry gets the
    // beep but no message.
    if (!lw::typeset::SubDocumentName(typed, master_, fileName_)) {
        QApplication::beep();
        if (!typed.empty()) ShowAlert(AlertInfo, alertid::kBadSubDocumentName);
        files_->setFocus();
        return;
    }
    const std::string path = SubDocumentPath(false);
    // A plain path skips the question. Otherwise the caller's function decides if it is set, and
    // the notice's answer 1 if not.
    const bool confirmed = PlainTexPath(path) || (confirmTexName ? confirmTexName()
                                                                 : ShowDismissableNotice(CNoticeDlg::kWithCancel, kTexNameCaption,
                                                                                         kTexNameMessage, NoticeSetting(), this) == 1);
    if (!confirmed) {
        files_->setFocus();
        return;
    }
    std::error_code e;
    // An earlier OK that was refused may have left this set.
    otherMaster_ = false;
    // A file that doesn't exist yet has no parent link to check and is taken as it is.
    if (fs::exists(path, e)) {
        std::string link;
        bool numbered = false;
        // Tested before the match with the master, so that a file without a readable parent link
        // gets a message of its own.
        if (!lw::typeset::ReadParentLink(path, link, numbered)) {
            ShowAlert(AlertWarning, alertid::kNotASubDocument, path.c_str());
            files_->setFocus();
            return;
        }
        if (!lw::typeset::IsSubDocumentOf(master_, path, otherMaster_)) {
            ShowAlert(AlertWarning, alertid::kSubDocumentMismatch, path.c_str());
            files_->setFocus();
            return;
        }
        if (otherMaster_ && ShowAlert(AlertAskYesNo, alertid::kSubDocumentOfOther) != AlertAnswer::kYes) {
            files_->setFocus();
            return;
        }
    }
    // Reached when the checks have passed; a refused OK changes neither the exclude flag nor the
    // field text.
    exclude_ = excludeBox_->isChecked();
    fieldText_ = LabelText(this, exclude_ ? 6015 : 6014).substr(0, 254);
    QDialog::accept();
}
