// The left pane of the main window: the items of the kind chosen from the
// menus, and the buttons that act on the current item and view. The
// chooser creates neither views nor items: it tells the frame through the
// item messages, and the frame answers.
#pragma once

#include <functional>
#include <string>

#include "ItemFormView.h"

class QListWidget;
class QPushButton;

// Control ids of the chooser's buttons.
inline constexpr int kChooserList = 1003;
inline constexpr int kChooserNew = 32850;
inline constexpr int kChooserDelete = 32851;
inline constexpr int kChooserHelp = 57670;
inline constexpr int kChooserPreview = 1467;
inline constexpr int kChooserApply = 1548;
inline constexpr int kChooserRevert = 1549;

// Where the chooser's messages go: the frame (new, delete, help, preview,
// apply, revert) and the main window (another item selected).
using MessageSink = std::function<LRESULT(unsigned message, WPARAM wParam, LPARAM lParam)>;

class CVChooser : public CWYRFormView {
public:
    explicit CVChooser(QWidget* parent = nullptr);

    void SetFrameSink(MessageSink sink) { frame_ = std::move(sink); }
    void SetMainWindowSink(MessageSink sink) { mainWindow_ = std::move(sink); }

    void OnInitialUpdate() override;
    LRESULT LoadItem(WPARAM, LPARAM) override { return 0; }
    LRESULT SaveItem(WPARAM, LPARAM) override { return 0; }

    void ResetList();
    // Adds the entry in its sorted place (case ignored), selects it and
    // makes it the current one.
    void AddItem(const std::string& name, CStyleItem* item);
    void SetSingleMode(bool single);
    void EnablePreview(bool enable);
    CStyleItem* GetCurrentItem() const;

    // The list's selection was changed (by the user, or by a deletion).
    void OnSelChange();
    void OnDeleteItem();

    int Current() const { return current_; }
    bool IsSingle() const { return single_; }
    QListWidget* List() const { return list_; }
    QPushButton* Button(int id) const;
    // Whether a command of the chooser can run now.
    bool IsCommandEnabled(int id) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CStyleItem* EntryItem(int index) const;
    void UpdateButtons();
    LRESULT ToFrame(unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);

    QListWidget* list_ = nullptr;
    QPushButton* new_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* help_ = nullptr;
    QPushButton* preview_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* revert_ = nullptr;
    bool single_ = false;
    int current_ = -1;
    bool changingSelection_ = false;
    MessageSink frame_;
    MessageSink mainWindow_;
};
