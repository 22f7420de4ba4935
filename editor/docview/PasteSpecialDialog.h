// Edit > Paste Special: which of the clipboard's forms is pasted, and for
// the program's own form and plain text whether the text is read as markup
// or as the characters it shows. The list names the forms the clipboard
// holds, in the clipboard's own order; the view turns the choice into a
// paste (or, for a picture, an insertion).
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QMimeData;

class CPasteSpecialDlg : public QDialog {
public:
    // The form chosen.
    enum Kind { kNothing = 0, kPicture = 1, kText = 2, kUnicodeText = 3, kOwnForm = 4 };
    // How text is read: as markup, or as the characters it shows.
    static constexpr int kAsMarkup = 1, kAsCharacters = 2;

    // The forms of data (null: an empty clipboard) are read at once.
    explicit CPasteSpecialDlg(const QMimeData* data, QWidget* parent = nullptr);
    // The entries listed, in order.
    std::vector<std::string> Entries() const;
    // After OK.
    int ChosenKind() const { return kind_; }
    int Option() const { return option_; }
    void accept() override;

private:
    std::string LabelText(unsigned id) const;
    void SelectionChanged();
    int kind_ = kNothing;
    int option_ = kAsCharacters;
};
