// The tag list: any tag of the document's tag store chosen by its name.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;

class CTagListDlg : public QDialog {
public:
    static constexpr unsigned kList = 6064;

    // lines: one per tag, its name, a tab and further text.
    CTagListDlg(QWidget* parent, const std::vector<std::string>& lines);
    // The chosen line (empty when none was chosen).
    const std::string& Chosen() const { return chosen_; }
    QListWidget* List() const { return list_; }

    void accept() override;

private:
    QListWidget* list_ = nullptr;
    std::string chosen_;
};
