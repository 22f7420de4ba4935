// The small window shown while an outside program starts: the two lines of
// the program's launch file, no buttons. It stays beside the program's
// windows (modeless) until its owner closes it.
#pragma once

#include <QDialog>

#include <string>

class QLabel;

class CLaunchMessageDlg : public QDialog {
public:
    static constexpr unsigned kLine1 = 6010, kLine2 = 6011;
    explicit CLaunchMessageDlg(QWidget* parent = nullptr);

    // Builds the window; false when its template is missing.
    bool Create();
    bool Created() const { return created_; }
    void SetLine1(const std::string& text);
    void SetLine2(const std::string& text);

private:
    bool created_ = false;
    QLabel* line1_ = nullptr;
    QLabel* line2_ = nullptr;
};
