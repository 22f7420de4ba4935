// The style editor's main window: its File menu (with the recent styles),
// its status bar and its title.
#pragma once

#include <functional>
#include <string>

#include "platform/afx/Afx.h"

class CStylesmithDoc;

// Command ids of the File menu.
inline constexpr unsigned kCommandOpen = 32853;
inline constexpr unsigned kCommandSave = 57603;
inline constexpr unsigned kCommandSaveAs = 57604;
inline constexpr unsigned kCommandAbandon = 32900;
inline constexpr unsigned kCommandExit = 57665;
inline constexpr unsigned kCommandRecentFirst = 57616;

// Asks for a style file to open; an empty text when cancelled.
using ChooseStyleFunction = std::function<std::string(QWidget* parent)>;

class CStylesmithFrame : public afx::CFrameWnd {
public:
    // recent: the application's recent-file list (may be null).
    CStylesmithFrame(CStylesmithDoc& doc, afx::CRecentFileList* recent, ChooseStyleFunction chooser);
    ~CStylesmithFrame() override;

    void UpdateTitle();
    // Opens a style in place of the open one (asking to save changes
    // first); false when it did not open.
    bool OpenStyle(const std::string& path);
    // The recent entries of the File menu, rebuilt from the list.
    void UpdateRecentFileMenu();
    QMenu* FileMenu() const { return file_; }

private:
    void Saved(bool ok);
    void OpenRecent(int index);

    CStylesmithDoc& doc_;
    afx::CRecentFileList* recent_;
    ChooseStyleFunction chooser_;
    QMenu* file_ = nullptr;
    QAction* recentSeparator_ = nullptr;
    QAction* exitSeparator_ = nullptr;
};
