// Format > Tag Function Keys: function keys (alone or with Shift, Ctrl and
// Alt) that apply the document's tags. A key belongs to the style's set,
// kept in the document's screen-tag file, or to the program's set, kept in
// the settings; the dialog shows a tag's keys in both, takes a new key from
// the keyboard, says which tags own it already, and assigns and removes
// keys.
#pragma once

#include <QDialog>

#include <string>

class QLineEdit;
class QListWidget;
class TagPropertyStore;

class CTagKeysDlg : public QDialog {
public:
    // The sets as the store names them when assigning.
    static constexpr int kStyleSet = 0, kProgramSet = 1;
    // Modifier bits of a key code.
    static constexpr int kAlt = 1, kCtrl = 2, kShift = 4;
    // What the check of the screen-tag file answers.
    static constexpr int kRefused = 1, kGoAhead = 2, kGoAheadReadOnlyAgain = 3;

    CTagKeysDlg(QWidget* parent, TagPropertyStore& tags);

    // A key's text ("Shift+Ctrl+F5") and back (a modifier counts when its
    // name occurs anywhere in the text); -1 for a text without a key.
    std::string KeyText(int code) const;
    int KeyCode(const std::string& text) const;
    // Refused keys: reserved for the program (alert) or never taken.
    static bool IsReservedKey(int code);

    // The buttons, as their ids drive them.
    void Assign(int set);
    void RemoveSelected();
    void RemoveAll();
    // Whether the screen-tag file may be written (asking the author when it
    // is read-only).
    int CheckTagFile();

    QListWidget* Tags() const { return tagList_; }
    QListWidget* Keys() const { return keyList_; }
    QLineEdit* Capture() const { return capture_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string Label(unsigned id) const;
    std::string SelectedTag() const;
    void FillKeys();
    void CaptureChanged();
    void EnableAssignment(bool on);
    void EnableRemoval();
    // Removes the entry of the key list at row; false when it was refused.
    void RemoveRow(int row);

    TagPropertyStore& store_;
    QListWidget* tagList_ = nullptr;
    QListWidget* keyList_ = nullptr;
    QLineEdit* capture_ = nullptr;
    std::string ctrl_, shift_, alt_, programSuffix_, styleSuffix_;
};
