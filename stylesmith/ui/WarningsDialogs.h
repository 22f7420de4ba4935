// The recent warnings, shown one at a time oldest first, the ones seen
// dropped from the warnings file on OK; and the About box.
#pragma once

#include <deque>
#include <string>

#include <QDialog>

class QLabel;
class QPushButton;

class RecentWarningsDlg : public QDialog {
public:
    // path: the warnings file.
    explicit RecentWarningsDlg(std::string path);
    int DoModal();
    void OnNext();
    std::deque<std::string> m_warnings;
    QLabel* text = nullptr;
    QPushButton* nextButton = nullptr;
    QPushButton* okButton = nullptr;

private:
    void OnOK();
    std::string path_;
};

class CAboutDlg : public QDialog {
public:
    CAboutDlg();
    QLabel* version = nullptr;
};
