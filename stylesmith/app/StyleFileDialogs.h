// The style editor's own open and save-as dialogs: styles are found by
// their type and description rather than by file name, and a style saved
// under a new name is given its description, type and shell document.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The file and folder prompts the dialogs' Browse buttons run (Qt's file
// dialogs by default; tests install their own). folder: a folder is
// chosen, else a file name to save under. Returns false when cancelled.
using FilePrompt = std::function<bool(bool folder, const std::string& title, std::string& path)>;
void SetFilePrompt(FilePrompt prompt);

class OpenStyleDlg : public QDialog {
public:
    explicit OpenStyleDlg(bool atStartup, QWidget* parent = nullptr);
    // Loads the lists and runs the dialog: 1 for OK.
    int DoModal();
    void OnInitDialog();
    std::string GetStylePath() const { return stylePath_; }

    void OnTypeChanged();
    void OnStyleChanged();
    void OnBrowse();

    QListWidget* types = nullptr;
    QListWidget* styles = nullptr;
    QLineEdit* fileName = nullptr;
    QLineEdit* path = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* browseButton = nullptr;

private:
    void FillTypes();
    void FillStyles(const QString& type);
    void SelectStyle(int row);
    void OnOK();
    void OnCancel();

    std::string startFolder_;
    int style_ = -1;
    bool atStartup_;
    std::string stylePath_;
};

class CSavAsDlg : public QDialog {
public:
    explicit CSavAsDlg(QWidget* parent = nullptr);
    int DoModal();
    void OnInitDialog();
    void OnBrowse();

    // Set by the caller before DoModal, read after OK.
    bool saveAs = false;
    std::string type, description, fileName, shellFile;
    bool browseOk = false;
    bool writeCst = false, writeShell = false;

    QLineEdit* fileNameEdit = nullptr;
    QLineEdit* descriptionEdit = nullptr;
    QComboBox* typeCombo = nullptr;
    QCheckBox* writeCstBox = nullptr;
    QCheckBox* writeShellBox = nullptr;
    QLabel* shellsFolder = nullptr;
    QLineEdit* shellEdit = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* browseButton = nullptr;

private:
    void TakeControls();
    void ShowMembers();
    bool OnOK();

    std::string origDescription_, origFileName_;
};

// The modeless "Please wait ..." notice shown while a chosen style opens.
std::unique_ptr<QWidget> ShowWaitNotice();
