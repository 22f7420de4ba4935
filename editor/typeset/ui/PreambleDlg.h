// The preamble of a document (slot 5 of its properties) in an editor of
// many lines. The slot keeps characters of 256 and above as "\U{hex}";
// the dialog shows those the code page has as characters and stores them
// back in that form.
#pragma once

#include <QDialog>

#include "TextString.h"
#include "platform/res/Resources.h"

class QPlainTextEdit;

class CPreambleDlg : public QDialog {
public:
    // preamble: the slot's text, replaced on OK (the caller then marks the
    // document's file as modified); untouched on Cancel.
    CPreambleDlg(QWidget* parent, lwp::ModuleHandle templates, TextString& preamble);
    // 1 on OK, 2 on Cancel.
    int DoModal();

    QPlainTextEdit* Editor() const { return editor_; }

    void accept() override;

private:
    TextString& preamble_;
    QPlainTextEdit* editor_ = nullptr;
};

// The slot's stored form and the text shown, both ways.
QString PreambleToShown(const TextString& stored);
TextString ShownToPreamble(const QString& shown);
