/*
 * Edits one line of text in a modal dialog, with a plain field of its own if the template has
 * none. SetText belongs before DoModal, and accept copies the field into text_, so after Cancel
 * Text still returns what was handed in.
 */
#include "TextEntryDlg.h"

#include <QLineEdit>
#include <QPushButton>

#include "platform/afx/Afx.h"
#include "DialogIds.h"

CTextEntryDlg::CTextEntryDlg(QWidget* parent, lwp::ModuleHandle templates) : QDialog(parent)
{
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(templates, dialogid::kTextEntryDlg, layout)) {
        setWindowTitle(QString::fromUtf8(layout.caption.c_str()));
        resize(afx::BuildDialogControls(layout, this));
    }
    edit_ = qobject_cast<QLineEdit*>(afx::GetDlgItem(this, kEdit));
    if (!edit_) {
        // Without its template the dialog still edits the text.
        edit_ = new QLineEdit(this);
        edit_->setGeometry(8, 8, 400, 24);
        resize(416, 80);
    }
    if (auto* ok = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 1))) connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    if (auto* cancel = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 2)))
        connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    edit_->setFocus();
}

void CTextEntryDlg::SetText(const std::string& text)
{
    // Kept even when empty and therefore not put in the field, because Text returns this value
    // unless the user presses OK.
    text_ = text;
    if (!text_.empty()) edit_->setText(QString::fromStdString(text_));
}

int CTextEntryDlg::DoModal() { return exec() == QDialog::Accepted ? 1 : 2; }

void CTextEntryDlg::accept()
{
    // Must come before the base call, after which the caller goes on and reads Text.
    text_ = edit_->text().toStdString();
    QDialog::accept();
}
