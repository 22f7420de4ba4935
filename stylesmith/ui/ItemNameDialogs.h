// Small dialogs about item names: the name of a new item, a name the style
// uses but never defines, and a document variable created together with a
// display element that shows it.
#pragma once

#include <string>

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class CNewItemName : public QDialog {
public:
    explicit CNewItemName(QWidget* parent = nullptr);
    int DoModal();
    bool m_bHasText = false;
    std::string m_strName;
    QLineEdit* nameEdit = nullptr;
    QPushButton* okButton = nullptr;

private:
    void OnUpdateName();
    void OnOK();
};

class CUnknownDlg : public QDialog {
public:
    explicit CUnknownDlg(QWidget* parent = nullptr);
    int DoModal();
    std::string m_strName;
    QLabel* nameLabel = nullptr;
};

class CQuickEltDlg : public QDialog {
public:
    explicit CQuickEltDlg(QWidget* parent = nullptr);
    int DoModal();
    std::string m_strDocVarName;
    std::string m_strDispEltName;
    QLineEdit* docVarEdit = nullptr;
    QLineEdit* dispEltEdit = nullptr;
    QPushButton* okButton = nullptr;

private:
    void OnOK();
};
