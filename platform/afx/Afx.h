// The application, frame, command, menu, bar, dialog-template and message
// layer of the editor's windows, over Qt Widgets.
//
// It keeps the shapes the editor's code is written against: one
// application object with InitInstance, Run, OnIdle and ExitInstance;
// frame windows that route commands by numeric id; menus, accelerator
// tables, tool-bar bitmaps, cursors and dialog templates loaded by id from
// the user-interface resource module; message boxes with the numeric
// styles and answers. Nothing more than the editor uses.
#pragma once

#include <QMainWindow>
#include <QToolBar>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/res/Resources.h"

class QAction;
class QComboBox;
class QCursor;
class QImage;
class QLabel;
class QMdiArea;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTimer;

namespace afx {

// ---- Message boxes ------------------------------------------------------------
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_TYPEMASK = 0xF;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_ICONMASK = 0xF0;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_DEFMASK = 0xF00;
inline constexpr unsigned MB_TASKMODAL = 0x2000;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Show commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// The buttons of a style, in order, and the one that is the default.
std::vector<int> MessageBoxButtons(unsigned style);
int MessageBoxDefaultButton(unsigned style);

// Opens a message box and returns the button pressed (IDOK ...). When no
// one can see it (no user-interface application, or the off-screen
// platform) the caption and text are written to standard error as one
// line, and the default button is the answer.
int MessageBoxWithCaption(QWidget* owner, const std::string& text, const std::string& caption, unsigned style);

// Where message boxes went while a test watches: each shown box is
// reported here instead of being opened when a hook is set (the hook's
// answer is returned).
using MessageBoxHook = std::function<int(const std::string& text, const std::string& caption, unsigned style)>;
void SetMessageBoxHook(MessageBoxHook hook);

// ---- The application ----------------------------------------------------------
class CRecentFileList;

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual bool InitInstance() { return true; }
    // Runs the message loop until the main window is gone or a quit is
    // posted, then ExitInstance; its result is the exit code.
    virtual int Run();
    // Idle work: called with 0, 1, 2 ... while the queue is empty, until it
    // answers false; new input starts the count again.
    virtual bool OnIdle(long count);
    virtual int ExitInstance();
    virtual int DoMessageBox(const std::string& text, unsigned type, unsigned helpId);

    // The program's settings in the registry live under
    // "Software\<company>\<application name>".
    void SetRegistryKey(const std::string& company);
    std::string RegistryKey() const;
    // Makes the recent-file list with that many entries (none for 0) and
    // reads it; ExitInstance writes it back.
    void LoadStdProfileSettings(int maxRecentFiles);
    // Puts a path at the top of the recent-file list (when there is one).
    void AddToRecentFileList(const std::string& path);
    CRecentFileList* GetRecentFileList() const { return recentFiles_.get(); }

    // Ends the message loop with the code.
    void PostQuitMessage(int code);
    int QuitCode() const { return quitCode_; }
    bool QuitPosted() const { return quitPosted_; }

    std::string m_pszAppName;
    QMainWindow* m_pMainWnd = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    // The command line after the program's name, as one text, and the
    // program file's path.
    std::string m_lpCmdLine;
    std::string m_programPath;

private:
    void RunIdle();

    std::string registryCompany_;
    std::unique_ptr<CRecentFileList> recentFiles_;

    int quitCode_ = 0;
    bool quitPosted_ = false;
    long idleCount_ = 0;
    bool inIdle_ = false;
};

CWinApp* AfxGetApp();
int AfxMessageBox(const std::string& text, unsigned type = MB_OK, unsigned helpId = 0);

// The program's entry: the command line goes into the application, a Qt
// application must exist. Runs InitInstance; when it refuses, returns
// failureCode; otherwise returns Run's code.
int AfxWinMain(CWinApp& app, int argc, char** argv, int failureCode);

// Runs handler on the user-interface thread when the process is asked to
// end (SIGTERM, SIGINT, SIGHUP). Installed once; later calls replace the
// handler.
void InstallTerminationHandler(std::function<void()> handler);

// ---- The recent-file list -------------------------------------------------------
// The files a program opened or saved last, newest first, kept in the
// current user's registry under the program's own key in the subkey
// "Recent Files" as the values "File1", "File2" ... (absent values for
// empty places). An entry added again moves to the top; the oldest falls
// off the end.
class CRecentFileList {
public:
    // key: the program's key below the current user's root
    // ("Software\Company\Program"); size: the number of entries kept.
    CRecentFileList(std::string key, int size);

    int GetSize() const { return size_; }
    const std::vector<std::string>& Entries() const { return entries_; }
    void Add(const std::string& path);
    void Remove(int index);
    // Reads the list from the registry (a missing key gives an empty list);
    // writes it back, false when the registry cannot be written.
    void ReadList();
    bool WriteList() const;
    // The menu text of entry index: "&n " and the path, with "&" doubled.
    std::string MenuText(int index) const;

private:
    std::string key_;
    int size_;
    std::vector<std::string> entries_;
};

// ---- Resources ------------------------------------------------------------------
struct MenuItemTemplate {
    std::uint16_t flags = 0;
    std::uint16_t id = 0;  // 0 for pop-ups and separators
    std::string text;
    std::vector<MenuItemTemplate> items;  // a pop-up's items
    bool IsPopup() const { return (flags & lwp::kMenuPopup) != 0; }
    bool IsSeparator() const { return !IsPopup() && id == 0 && text.empty(); }
};
// The items of menu resource id; false when it is missing or malformed.
bool LoadMenuTemplate(lwp::ModuleHandle module, unsigned id, std::vector<MenuItemTemplate>& out);

struct AccelEntry {
    std::uint16_t flags;
    std::uint16_t key;
    std::uint16_t command;
};
bool LoadAccelTable(lwp::ModuleHandle module, unsigned id, std::vector<AccelEntry>& out);
// The key sequence of an accelerator ("Ctrl+N"); empty for a key without one.
std::string AccelKeyText(const AccelEntry& entry);

struct DialogControlTemplate {
    std::uint16_t kind = 0;
    std::uint16_t id = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::uint32_t style = 0;
    std::string text;
    std::string className;
};
struct DialogTemplate {
    std::uint16_t x = 0, y = 0, cx = 0, cy = 0;
    std::uint32_t style = 0;
    std::string caption;
    std::vector<DialogControlTemplate> controls;
};
bool LoadDialogTemplate(lwp::ModuleHandle module, unsigned id, DialogTemplate& out);
// Builds the controls of a template as children of parent, each named by
// its id (objectName "6738"); dialog units scale with the parent's font.
// Returns the size in pixels.
QSize BuildDialogControls(const DialogTemplate& dialog, QWidget* parent);
// The child control with that id, or null.
QWidget* GetDlgItem(QWidget* parent, unsigned id);

// Bitmap resource id as an image; a null image when missing or unreadable.
QImage LoadBitmapResource(lwp::ModuleHandle module, unsigned id);
// Cursor resource id; false when missing or unreadable.
bool LoadCursorResource(lwp::ModuleHandle module, unsigned id, QCursor& out);

// The tip of a command: the part of its string after "\n", else the whole
// string; empty when the command has no string.
std::string CommandTipText(lwp::ModuleHandle module, unsigned command);

// ---- Frames -----------------------------------------------------------------------
class CFrameWnd;

// Bar styles.
inline constexpr std::uint32_t CBRS_TOOLTIPS = 0x0010;
inline constexpr std::uint32_t CBRS_FLYBY = 0x0020;
inline constexpr std::uint32_t CBRS_SIZE_DYNAMIC = 0x0040;

// Docking sides.
inline constexpr std::uint32_t CBRS_ALIGN_TOP = 0x1000;
inline constexpr std::uint32_t CBRS_ALIGN_BOTTOM = 0x2000;
inline constexpr std::uint32_t CBRS_ALIGN_LEFT = 0x4000;
inline constexpr std::uint32_t CBRS_ALIGN_RIGHT = 0x8000;
inline constexpr std::uint32_t CBRS_ALIGN_ANY = 0xF000;

// A tool bar or dialog bar with a control id.
class CControlBar : public QToolBar {
public:
    CControlBar(CFrameWnd* frame, unsigned id);
    unsigned BarId() const { return id_; }
    std::uint32_t BarStyle() const { return style_; }
    void SetBarStyle(std::uint32_t style);
    void EnableDocking(std::uint32_t sides);
    std::uint32_t DockingSides() const { return docking_; }
    CFrameWnd* Frame() const { return frame_; }
    // The dock side the bar stands on (CBRS_ALIGN_...), 0 when floating or
    // not docked.
    std::uint32_t DockedSide() const;

protected:
    CFrameWnd* frame_;
    unsigned id_;
    std::uint32_t style_ = 0;
    std::uint32_t docking_ = 0;
};

// A tool bar whose buttons are command ids (0: separator) with images cut
// from a bitmap strip: small buttons 24 by 22 with images of 16 by 15,
// large ones 32 by 30 with images of 24 by 23.
class CToolBar : public CControlBar {
public:
    CToolBar(CFrameWnd* frame, unsigned id);
    bool Create(std::uint32_t style, const std::vector<std::uint16_t>& buttons, unsigned smallBitmap, unsigned largeBitmap,
                bool largeButtons);
    void SetLargeButtons(bool large);
    bool LargeButtons() const { return large_; }
    const std::vector<std::uint16_t>& Buttons() const { return buttons_; }
    unsigned SmallBitmap() const { return smallBitmap_; }
    unsigned LargeBitmap() const { return largeBitmap_; }
    // The button's action, null for a separator or an index out of range.
    QAction* ButtonAction(int index) const;
    // Puts a widget (a combo box) after the buttons.
    void AddControl(QWidget* control);
    // The button at index (separators counted) runs command with image
    // slot image of the bar's bitmap; a button that has both already, a
    // separator or an index out of range is left alone.
    void SetButton(int index, unsigned command, int image);
    int ButtonImage(int index) const;

private:
    void LoadImages();

    std::vector<std::uint16_t> buttons_;
    std::vector<QAction*> actions_;
    std::vector<int> images_;  // image slot of each button, -1 for a separator
    unsigned smallBitmap_ = 0;
    unsigned largeBitmap_ = 0;
    bool large_ = false;
};

// A bar that holds the controls of a dialog template.
class CDialogBar : public CControlBar {
public:
    CDialogBar(CFrameWnd* frame, unsigned id);
    bool Create(unsigned templateId, std::uint32_t style);
    QWidget* Body() const { return body_; }
    QWidget* GetDlgItem(unsigned id) const;
    virtual void EnableControls(bool on);
    virtual void RelayoutForButtonSize(bool large);

private:
    QWidget* body_ = nullptr;
};

// The status bar: panes by indicator id (0 for a pane of the frame's own).
class CStatusBarPanes {
public:
    CStatusBarPanes() = default;
    bool Create(CFrameWnd* frame, unsigned id);
    // Indicator texts come from the strings of their ids.
    bool SetIndicators(const std::vector<unsigned>& ids);
    void SetPaneStretch(int index, bool stretch);
    void SetPaneText(int index, const std::string& text);
    std::string PaneText(int index) const;
    int PaneCount() const { return static_cast<int>(panes_.size()); }
    unsigned PaneId(int index) const;
    QStatusBar* Bar() const { return bar_; }

private:
    QStatusBar* bar_ = nullptr;
    std::vector<QLabel*> panes_;
    std::vector<unsigned> ids_;
};

// A top-level frame: routes its menu, accelerator and tool-bar commands by
// id to OnCommand, runs timers by id, keeps its bars.
class CFrameWnd : public QMainWindow {
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // The action of a command id (made on first use); its trigger calls
    // OnCommand(id).
    QAction* CommandAction(unsigned id);
    QAction* FindCommandAction(unsigned id) const;
    // Runs a command as if chosen; false when the frame does not handle it.
    virtual bool OnCommand(unsigned id);
    // Command handlers by id.
    void SetCommandHandler(unsigned id, std::function<void()> handler);
    // Called before a pop-up opens so that its items can be enabled.
    virtual void OnUpdateCommand(unsigned id, QAction* action);
    // A pop-up is about to open: OnInitMenu with the menu bar when it is
    // one of the bar's own pop-ups, then OnInitMenuPopup with the pop-up
    // and its index (in the bar, else in its parent menu; -1 when
    // neither). The default of OnInitMenuPopup updates every item of the
    // pop-up through OnUpdateCommand.
    void OnMenuAboutToShow(QMenu* menu);
    virtual void OnInitMenu(QMenuBar* bar);
    virtual void OnInitMenuPopup(QMenu* popup, int index, bool systemMenu);

    // Replaces the menu bar by menu resource id; false when it is missing.
    bool LoadMenuBar(lwp::ModuleHandle module, unsigned id);
    // Puts the first pop-up of menu resource id into the menu bar at
    // position (at the end past it), titled title; its menu, or null when
    // the resource is missing or holds no pop-up (the bar unchanged).
    QMenu* InsertMenuPopup(lwp::ModuleHandle module, unsigned id, int position, const std::string& title);
    // Appends the first pop-up of menu resource id to parent as a
    // cascading item titled title; null as InsertMenuPopup.
    QMenu* AppendMenuPopup(QMenu* parent, lwp::ModuleHandle module, unsigned id, const std::string& title);
    // Deletes the first pop-up of the menu bar from position from on whose
    // title is title; false when there is none.
    bool RemoveMenuPopup(int from, const std::string& title);
    // Gives the commands of the accelerator table their keys.
    bool LoadAccelerators(lwp::ModuleHandle module, unsigned id);

    // Timers.
    void SetTimer(unsigned id, int milliseconds);
    void KillTimer(unsigned id);
    virtual void OnTimer(unsigned id);

    // Bars.
    void EnableDocking(std::uint32_t sides);
    void DockControlBar(CControlBar* bar, std::uint32_t side);
    // Docks bar on leftBar's row, just after it.
    void DockControlBarAfter(CControlBar* bar, CControlBar* leftBar);
    void FloatControlBar(CControlBar* bar, QPoint at);
    void ShowControlBar(CControlBar* bar, bool show);
    void RecalcLayout();
    // The bar arrangement as text (empty when there are no bars), and
    // setting it again; false when the text is not an arrangement of
    // these bars.
    std::string SaveBarState() const;
    bool LoadBarState(const std::string& state);

    // Closing: the window's close asks OnClose, whose default destroys the
    // window. Destroying the application's main window ends the loop.
    virtual void OnClose();
    void DestroyWindow();
    bool IsDestroyed() const { return destroyed_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The first pop-up of menu resource id as a menu of parent; null when
    // the resource is missing or holds no pop-up.
    QMenu* LoadMenuPopup(lwp::ModuleHandle module, unsigned id, const std::string& title, QWidget* parent);

    std::map<unsigned, QAction*> actions_;
    std::map<unsigned, std::function<void()>> handlers_;
    std::map<unsigned, QTimer*> timers_;
    std::uint32_t dockSides_ = 0;
    bool destroyed_ = false;
    bool closing_ = false;
};

// A frame whose client area holds document windows.
class CMDIFrameWnd : public CFrameWnd {
public:
    CMDIFrameWnd();
    QMdiArea* MDIClient() const { return client_; }

private:
    QMdiArea* client_;
};

}  // namespace afx
