// Picks the options of a document class (mode 1) or package (mode 2) from
// the groups of its option description file, editing the option text.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "ClassOptions.h"
#include "platform/res/Resources.h"

class QListWidget;
class QLineEdit;

class CClassOptionPickerDlg : public QDialog {
public:
    // descriptionFile: the option description file of the mode (the caller
    // finds it through the settings); empty or unreadable: no groups.
    CClassOptionPickerDlg(QWidget* parent, lwp::ModuleHandle templates, const std::string& name, int mode, const std::string& optionText,
                          const std::string& descriptionFile);
    // 1 on OK (OptionText then holds the edited text), 2 on Cancel.
    int DoModal();
    const std::string& OptionText() const { return optionText_; }

    QListWidget* Groups() const { return groups_; }
    QListWidget* Options() const { return options_; }
    QLineEdit* Text() const { return text_; }
    // The message shown when there are no groups ("" when there are).
    const std::string& Message() const { return message_; }

    void accept() override;
    // Button 6068: the option text edited whole in the text dialog.
    void EditWholeText();

private:
    void ShowGroup(int index);
    void OnOptionsChanged();

    lwp::ModuleHandle templates_;
    std::string name_;
    int mode_;
    std::string optionText_;
    std::string message_;
    std::vector<lw::typeset::ClassOptionGroup> model_;
    int current_ = -1;
    bool filling_ = false;
    QListWidget* groups_ = nullptr;
    QListWidget* options_ = nullptr;
    QLineEdit* text_ = nullptr;
};
