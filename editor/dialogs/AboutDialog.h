// The About box: the product's name and what it is, and the program's
// version.
#pragma once

#include <QDialog>

#include <string>

class CAppAboutDlg : public QDialog {
public:
    // The two layouts of the box.
    static constexpr unsigned kNameField = 6013;
    static constexpr unsigned kVersionField = 6015;

    // version: the program's version text.
    CAppAboutDlg(QWidget* parent, unsigned templateId, const std::string& version);
    int DoModal();

private:
    void OnInitDialog(const std::string& version);
};
