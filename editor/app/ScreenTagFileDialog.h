// Document > Style: the screen tag file the document takes its tags' look
// from. The files of the style folder of the document's class are listed;
// another name can be typed or browsed. A new choice is stored in the
// document information, and the document is saved, closed and opened again
// for it to take effect.
#pragma once

#include <QDialog>

#include "TextString.h"

class DocumentProperties;
class QLineEdit;
class QListWidget;
class QPushButton;
class TagPropertyStore;

// The document's screen tag file becomes name: relative to the style folder
// (as the tag store reads it) or a whole path; the saved document names it
// so that the reader finds that file again: by its file name in the
// class's or the special folder, else by its whole path.
void SetDocumentStyleFile(DocumentProperties& properties, const TextString& name, const std::string& styleFolder);
// A path as the document names its screen tag file: relative to the style
// folder when it lies in it, else the whole path.
TextString StyleFileName(const std::string& path, const std::string& styleFolder);

class CScreenTagFileDlg : public QDialog {
public:
    // The answers: 0 nothing changed, 1 the current file kept, 2 a new file
    // named (the document is to be saved and opened again).
    CScreenTagFileDlg(DocumentProperties& properties, const TagPropertyStore& store, QWidget* parent = nullptr);
    int Answer() const { return answer_; }
    void accept() override;
    // Browse: the name dialog, then the question; true when it ended the
    // dialog.
    bool OnBrowse();
    QListWidget* List() const { return list_; }
    QPushButton* OkButton() const;
    const TextString& ClassFolder() const { return classFolder_; }

private:
    // Stores the name as the document's screen tag file and asks whether to
    // go on; true (answer 2) on OK.
    bool ChooseName(const TextString& name);

    DocumentProperties& properties_;
    const TagPropertyStore& store_;
    TextString className_;
    TextString classFolder_;
    QListWidget* list_ = nullptr;
    int answer_ = 0;
};

// The name of a screen tag file, typed or browsed.
class CScreenTagNameDlg : public QDialog {
public:
    // folder: where browsing starts; styleFolder: what a browsed name is
    // taken relative to.
    CScreenTagNameDlg(const TextString& name, const TextString& folder, const TextString& styleFolder, QWidget* parent = nullptr);
    QPushButton* BrowseButton() const;
    TextString Name() const;
    QLineEdit* Edit() const { return edit_; }

private:
    QLineEdit* edit_ = nullptr;
    TextString folder_;
};

// Runs the dialog over the document's information and tag store: its
// answer (0 without either).
int RunScreenTagFileDialog(QWidget* parent, DocumentProperties* properties, const TagPropertyStore* store);
