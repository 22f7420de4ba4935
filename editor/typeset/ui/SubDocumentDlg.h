// The folder and file of a sub-document of the active (master) document,
// included or left out. Only files whose parent link fits the master are
// offered, and a file that cannot be a sub-document of it is refused.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "platform/res/Resources.h"

class QComboBox;
class QCheckBox;

class CSubDocumentDlg : public QDialog {
public:
    // The notice of a name TeX cannot read.
    static constexpr unsigned kTexNameCaption = 4693, kTexNameMessage = 4692;

    // master: the active document's path. editMode: an existing field is
    // edited (fileName and folder come from it; a folder without a leading
    // "/" is taken relative to the root folder).
    CSubDocumentDlg(QWidget* parent, lwp::ModuleHandle templates, const std::string& master, bool editMode, bool exclude,
                    const std::string& fileName, const std::string& folder);
    int DoModal();

    // The folder button's choice (the browser calls it); false, with
    // message 5172, for a folder outside the master's folder tree.
    bool ChooseFolder(const std::string& folder);
    // Fills the drop-down with the folder's sub-documents of the master.
    void FillFiles();

    // Results after OK.
    bool Exclude() const { return exclude_; }
    const std::string& FieldText() const { return fieldText_; }
    bool OtherMaster() const { return otherMaster_; }
    std::string SubDocumentPath(bool folderOnly) const;
    std::string RelativePath() const;
    const std::string& FileName() const { return fileName_; }

    QComboBox* Files() const { return files_; }
    QCheckBox* ExcludeBox() const { return excludeBox_; }

    // Asked before a name TeX cannot read is taken (false keeps the
    // dialog): the caller's notice the author may switch off; unset, the
    // notice shows every time.
    std::function<bool()> confirmTexName;

    void accept() override;

private:
    std::string master_;
    std::string folder_;
    std::string fileName_;
    std::string fieldText_;
    bool exclude_ = false;
    bool otherMaster_ = false;
    QComboBox* files_ = nullptr;
    QCheckBox* excludeBox_ = nullptr;
};
