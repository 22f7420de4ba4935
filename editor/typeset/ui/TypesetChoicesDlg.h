// The editor of one pass record of the typesetting options (a print,
// preview or formatter program), and the pages that list the records of
// one kind and output kind and keep the author's choice among them.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QWidget>

#include <string>
#include <vector>

#include "TypesetPassList.h"
#include "DialogControls.h"
#include "platform/res/Resources.h"

class QComboBox;
class QPushButton;

class CTypesetChoicesDlg : public QDialog {
public:
    // kind: 1 print, 2 preview, 3 formatter; outputKind "dvi" or "pdf".
    CTypesetChoicesDlg(QWidget* parent, lwp::ModuleHandle templates, int kind, const std::string& outputKind,
                       lw::typeset::PassSettings* settings);

    // The list whose current record is edited; the current record is the
    // list's cursor (none for an empty list).
    void AttachList(lw::typeset::TypesetPassList* list);
    // Fills the controls from the current record (OnInitDialog).
    int DoModal();
    void Start();

    bool IsModified() const { return modified_; }
    bool HasDefaultDefinition() const { return !defaults_.empty(); }
    // The current record reloaded from its default definition, name kept.
    void OnDefaults();
    // A program file chosen for browse button 6068 or 6069.
    void ChooseFile(unsigned button, const std::string& path);
    // Where the file browser of a button starts.
    std::string BrowseFolder(unsigned button) const;

    lw::typeset::TypesetPass* CurrentRecord() const;
    std::string KindName() const;
    // The control of a field's sub-entry, 0 when it has none.
    unsigned ControlForField(int field, int sub, bool keepName) const;
    std::vector<std::string> ReadControls() const;

    QLineEdit* Edit(unsigned id) const { return typesetui::Control<QLineEdit>(this, id); }
    QCheckBox* Check(unsigned id) const { return typesetui::Control<QCheckBox>(this, id); }
    QComboBox* CodePages() const { return codePages_; }

    void accept() override;

private:
    void RefreshControls(bool keepName);
    void FillCodePages();
    void SetCurrentRecord(lw::typeset::TypesetPass* record);
    lw::typeset::TypesetPass* FindRecord(const std::vector<std::string>& texts, std::uint32_t mask) const;
    void StoreIntoCurrent(const std::vector<std::string>& texts);

    int kind_;
    std::string outputKind_;
    lw::typeset::PassSettings* settings_;
    std::string caption_;
    bool modified_ = false;
    bool started_ = false;
    std::string defaults_;
    lw::typeset::TypesetPassList* list_ = nullptr;
    std::unique_ptr<lw::typeset::TypesetPass> working_;
    QComboBox* codePages_ = nullptr;
};

class CTypesetPrintChoicesDlg : public CTypesetChoicesDlg {
public:
    CTypesetPrintChoicesDlg(QWidget* parent, lwp::ModuleHandle templates, const std::string& outputKind,
                            lw::typeset::PassSettings* settings)
        : CTypesetChoicesDlg(parent, templates, lw::typeset::kPrintPass, outputKind, settings)
    {}
};

class CTypesetPreviewChoicesDlg : public CTypesetChoicesDlg {
public:
    CTypesetPreviewChoicesDlg(QWidget* parent, lwp::ModuleHandle templates, const std::string& outputKind,
                              lw::typeset::PassSettings* settings)
        : CTypesetChoicesDlg(parent, templates, lw::typeset::kPreviewPass, outputKind, settings)
    {}
};

class CTypesetFormatterChoicesDlg : public CTypesetChoicesDlg {
public:
    CTypesetFormatterChoicesDlg(QWidget* parent, lwp::ModuleHandle templates, const std::string& outputKind,
                                lw::typeset::PassSettings* settings)
        : CTypesetChoicesDlg(parent, templates, lw::typeset::kFormatterPass, outputKind, settings)
    {}
};

// One page of the options sheet: the records of its kind and output kind
// in a drop-down, the chosen one remembered by id.
class CTypesetChoicesPage : public QWidget {
public:
    CTypesetChoicesPage(QWidget* parent, lwp::ModuleHandle templates, int kind, const std::string& outputKind,
                        lw::typeset::PassSettings* settings);

    // The list shown and the chosen record id read from the settings (0
    // when none is stored); then fills the drop-down.
    void LoadChoice(lw::typeset::TypesetPassList* list, int chosenId);
    void FillList();
    void OnSelectionChanged();
    // Runs the record editor on the selected record (button 6068); its
    // modal result.
    int OnModify();
    void OnRemove();
    // False when the current record's program does not exist and the
    // author does not want it anyway (leaving the page, the sheet's OK).
    bool OnKillActive();

    int ChosenId() const { return chosenId_; }
    void SetChosenId(int id) { chosenId_ = id; }
    bool IsModified() const { return modified_; }
    const std::string& OutputKind() const { return outputKind_; }
    int Kind() const { return kind_; }
    QComboBox* Records() const { return combo_; }
    QPushButton* RemoveButton() const { return remove_; }

private:
    void UpdateRemoveButton();

    lwp::ModuleHandle templates_;
    int kind_;
    std::string outputKind_;
    lw::typeset::PassSettings* settings_;
    lw::typeset::TypesetPassList* list_ = nullptr;
    QComboBox* combo_ = nullptr;
    QPushButton* remove_ = nullptr;
    int chosenId_ = 0;
    bool modified_ = false;
};
