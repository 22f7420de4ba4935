// Tools > User Commands: the ten commands of the author's own that the
// Tools menu ends with (a program, a document or an address, with the
// selection in place of a placeholder). The dialog edits the ten
// definitions; OK writes them in their new order, Cancel nothing.
#pragma once

#include <QDialog>

#include <string>

class QListWidget;

class CUserCommandsDlg : public QDialog {
public:
    static constexpr int kCount = 10, kSection = 1342;

    struct Entry {
        std::string caption, program, parameters, codePage;
        int hidden = 0;
    };

    explicit CUserCommandsDlg(QWidget* parent);
    int InUse() const { return inUse_; }
    const Entry& At(int i) const { return entries_[i]; }
    void accept() override;

    // Buttons, as the template's ids drive them.
    void Add();
    void Delete();
    void Move(int by);

private:
    void ShowEntry(int index, bool select);
    void StoreCurrent();
    void Enable();
    Entry entries_[kCount];
    int inUse_ = 0;
    int current_ = -1;
    QListWidget* list_ = nullptr;
};
