// One line of text to edit: the caller hands the text in and reads it back
// after OK (the option text of a class or package, typed in whole).
#pragma once

#include <QDialog>

#include <string>

#include "platform/res/Resources.h"

class QLineEdit;

class CTextEntryDlg : public QDialog {
public:
    static constexpr unsigned kEdit = 6039;

    CTextEntryDlg(QWidget* parent, lwp::ModuleHandle templates);
    // Before the dialog runs; shown when not empty.
    void SetText(const std::string& text);
    // The text typed, after OK; the text handed in otherwise.
    const std::string& Text() const { return text_; }
    // 1 on OK, 2 on Cancel.
    int DoModal();

    QLineEdit* Edit() const { return edit_; }

    void accept() override;

private:
    std::string text_;
    QLineEdit* edit_ = nullptr;
};
