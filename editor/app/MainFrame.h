// The main frame: the editor's one top-level window, a frame for document
// windows with its tool bars, dialog bars, status bar and the palette of
// collected symbols, its default bar arrangement, and the saving and
// restoring of that arrangement and of the window position.
#pragma once

#include <QRect>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/Afx.h"

class EngineRequest;
class QComboBox;
class CZoomCombo;
class QMenu;
class QMenuBar;
class QDialog;
class PlotPointsDialog;
class CUnitNamePanel;
class QKeyEvent;
class SymbolPalette;
struct PaletteNotify;
class QMdiSubWindow;

// One bar of the frame.
struct BarEntry {
    afx::CControlBar* bar = nullptr;  // not owned
    unsigned id = 0;
    unsigned smallBitmap = 0;  // 0 for dialog bars
    unsigned largeBitmap = 0;
    unsigned title = 0;  // string id
    std::uint8_t shownAtReset = 0;
    int kind = 0;  // 0 tool bar, 1 dialog bar
};

// Screen metrics the window placement depends on.
struct ScreenMetrics {
    int cx = 0, cy = 0;  // the primary screen
    int cxMax = 0, cyMax = 0;  // the largest size a window may take
};
ScreenMetrics CurrentScreenMetrics();

// The window rectangle from the saved settings (left, top, right, bottom)
// or the default; see CMainFrame::LoadWindowPlacement.
class IniDbase;
QRect LoadWindowPlacement(IniDbase* settings, const ScreenMetrics& screen);
// Writes the placement of a frame rectangle to the settings.
void SaveWindowPlacement(IniDbase* settings, const ScreenMetrics& screen, const QRect& frame, bool minimized, bool maximized);

class CMainFrame : public afx::CMDIFrameWnd {
public:
    // State flags.
    static constexpr std::uint32_t kClosing = 1;
    static constexpr std::uint32_t kPainting = 4;
    static constexpr std::uint32_t kPalettePending = 8;
    static constexpr std::uint32_t kPrinting = 256;

    CMainFrame();
    ~CMainFrame() override;

    // The frame's creation with all its bars; false when any part fails.
    bool Create(bool minimized);

    void RestoreBarLayout();
    void ResetBarLayout(bool noRecalc);
    void DockControlBarRightOf(afx::CControlBar* bar, afx::CControlBar* leftBar);
    void DockBarsAtHome();
    void ShowBar(afx::CControlBar* bar, bool show);
    void UndockHiddenBars();
    void KeepFloatingBarsOnScreen();
    void SetLargeButtons(bool on);
    void SetToolTips(bool on);
    void SaveBarSettings();
    void SetAutosaveInterval(int minutes);
    void OnClose() override;
    void OnTimer(unsigned id) override;
    // The active editing view answers its own commands first.
    bool OnCommand(unsigned id) override;
    void OnUpdateCommand(unsigned id, QAction* action) override;

    afx::CControlBar* FindBar(unsigned id) const;
    const std::vector<std::unique_ptr<BarEntry>>& Bars() const { return bars_; }
    afx::CStatusBarPanes& StatusBar() { return status_; }
    bool LargeButtons() const { return largeButtons_; }
    bool ToolTips() const { return toolTips_; }
    bool SecondEngineBar() const { return secondEngineBar_; }
    bool BarsPlaced() const { return barsPlaced_; }
    std::uint32_t StateFlags() const { return stateFlags_; }
    void SetStateFlags(std::uint32_t flags) { stateFlags_ = flags; }
    int FileCheckEnabled() const { return fileCheckEnabled_; }
    void SetFileCheckEnabled(int on) { fileCheckEnabled_ = on; }
    int ViewMode() const { return viewMode_; }
    void SetViewMode(int mode);
    // The active view's state: the zoom box's bounds (percent) and the
    // view mode (2 for a read-only document, else 0).
    void SetViewState(bool readOnly, int maximumZoom, int minimumZoom);
    int MaximumZoom() const { return maximumZoom_; }
    int MinimumZoom() const { return minimumZoom_; }
    int AutosaveInterval() const { return autosaveInterval_; }
    // The point coordinates window of plane plots (requests ReqShowPlotPoints and ReqPlotPoint).
    PlotPointsDialog* PointsDialog() const { return pointsDialog_; }
    CUnitNamePanel* Dialog6462() const { return dialog6462_; }
    void ShowPointsDialog();
    // A point of a plot ("x,y"): shown, and added to the list when record.
    void ReportPlotPoint(const std::string& text, bool record);
    // The unit panel: takes the unit of a properties request (its text
    // argument 1; null from the menu) and shows when hidden.
    void ShowDialog6462(const EngineRequest* request);

    // The menu of the running computation engine in the menu bar, put
    // there again after each engine change (an earlier one removed first);
    // nothing without an active document window. Removing takes it out.
    static constexpr unsigned kEngineMenuTitle = 4563;
    void InsertEngineMenu();
    void RemoveEngineMenu();
    bool EngineMenuInserted() const { return engineMenuInserted_; }

    // Symbol palettes: the eleven floating palettes opened from the bar 8004
    // and the palette of collected symbols.
    void InsertSymbolChar(int code);
    void TogglePalette(unsigned toggleCommand);
    void ClosePaletteAfterUse(unsigned symbolCommand, unsigned toggleCommand);
    void SyncPaletteButton(SymbolPalette* palette, int buttonIndex);
    void ReleaseHiddenPaletteButtons();
    void SetPaletteLargeButtons(int index, bool on);
    SymbolPalette* Palette(int index) const;
    SymbolPalette* CachePalette() const { return cachePalette_; }
    // The notifications of the palettes 8005-8015 and of the palette of
    // collected symbols; result as the bar expects it.
    void OnPaletteNotify(PaletteNotify& header, int& result);
    void OnCachePaletteNotify(PaletteNotify& header, int& result);
    // Whether the palette's button in the bar 8004 is pressed.
    bool PaletteButtonDown(int index) const;
    // The symbol and toggle commands: true when they were these.
    bool OnPaletteCommand(unsigned id);
    bool OnUpdatePaletteCommand(unsigned id, QAction* action);
    // The tool-bar buttons that the desktop's icon theme has pictures for
    // show those.
    void ApplyThemePictures();
    // Menus completed when they open and the frame's command rules (MainFrameMenus.cpp).
    static constexpr unsigned kTypesetMenuTitle = 4601;
    static constexpr unsigned kSymbolsMenuTitle = 4604;
    void InsertMenu23();
    void InsertMenu24();
    bool Menu23Inserted() const { return menu23Inserted_; }
    bool Menu24Inserted() const { return menu24Inserted_; }
    void OnInitMenu(QMenuBar* bar) override;
    void OnInitMenuPopup(QMenu* popup, int index, bool systemMenu) override;
    void FillToolEntries(QMenu* popup);
    // The frame's own rule for a command no view or document decided;
    // false when it has none.
    bool UpdateFrameCommand(unsigned id, QAction* action);
    // The read-only pane of the status bar, kept up to date when idle.
    void UpdateStatusPanes();
    // The handlers of the menu commands the frame itself carries out.
    void InstallMenuCommands();
    // ---- Frame messages, hosted dialog frames, combo boxes, window arrangement
    // A dialog frame that takes over the frame's commands while it is up.
    class HostedFrame {
    public:
        virtual ~HostedFrame() = default;
        // True when the dialog frame took the command.
        virtual bool OnHostedCommand(unsigned id) = 0;
        virtual void ActivateHostedFrame() = 0;
        // The update of a command (system commands too) and the help of a
        // command reach the dialog frame first; true when it took them.
        virtual bool OnHostedUpdate(unsigned id, QAction* action)
        {
            (void)id, (void)action;
            return false;
        }
        virtual bool OnHostedHelp(unsigned id)
        {
            (void)id;
            return false;
        }
        // The menu bar is the dialog frame's to set while it is up.
        virtual void UpdateHostedFrameMenu() {}
    };
    void BeginHostedFrame(HostedFrame* frame, bool modal);
    void EndHostedFrame(HostedFrame* frame, bool modal);
    bool HasNoHostedFrame() const { return hostedFrame_ == nullptr; }
    int HostedFrameCount() const { return hostedFrameCount_; }
    // The active view gets the keyboard focus back; true as well while a
    // combo box of the frame is in use, false without a view.
    bool RestoreFocusToView();
    // Once a menu has closed or the frame is active again after a dialog:
    // the keys go to the active view unless a person put the focus on a
    // field of the frame (the menu bar or nothing at all do not count).
    void ReturnKeysToView();
    // A drop-down list of the frame that is open, or the edit field of an
    // editable combo box of the frame (the focus window when null).
    bool IsComboBoxInUse(QWidget* window = nullptr) const;
    // False around painting and printing; the previous state.
    bool SetPaintIdle(bool idle);
    // No DDE partner is ever stored here: nothing to end.
    void TerminateDde() {}
    // The active document window, null without one.
    QMdiSubWindow* GetActiveFrame() const;
    // A later start's file: a name with an anchor opens at it; 1 when the
    // file opened, else 0.
    int OnOpenFileAtom(const std::string& name);
    int OnHandOverFile(bool permanent, int folderId);
    // An outside test program's query: 1 the cursor position packed as y in
    // the high and x in the low 16 bits, 2 the caret's rectangle written to
    // the shared memory "TestAppData" at offset; 0 otherwise.
    long OnTestQuery(unsigned query, long offset);
    int OnMessage542() { return 0; }
    // The text of a tag box (kinds 1-3), status pane 1 (4) or the message
    // pane (6).
    std::uint16_t SetBarText(int kind, const std::string& text);
    // The name of the tag in force at the caret as the tag bar shows it: the
    // environment's, else the text tag's, else the paragraph's.
    std::string CaretTagName() const;
    void ShowItemText(const std::string& text);
    void SetModeButtonMath();
    void SetModeButtonText();
    void OnCommand6741();
    // The chosen entry of a combo box of the bars (-1: none chosen).
    void OnComboChosen(unsigned box, int index);
    // The bar refills one of its boxes when it gets the focus.
    void RefillComboBox(unsigned box);
    bool IsOnBar8023Button(QPoint at) const;
    // The same test for a point in screen coordinates (the bar shown).
    bool IsOnStopButton(QPoint global) const;
    // The document windows from the bottom of the stacking order upwards,
    // minimised ones skipped; null after the last (and to start over).
    QMdiSubWindow* NextCascadeWindow(QMdiSubWindow* after) const;
    bool NothingToArrange();
    void OnWindowCascade();
    void OnWindowTile();
    void OnWindowArrangeIcons();
    // Where a new document window goes, and its size.
    QRect NextDocumentPosition(bool firstWindowOfDocument) const;
    void OnOpenAsQuiz();
    void OnPrintQuiz();
    void OnDropComboBox(unsigned box);
    QComboBox* BarComboBox(unsigned box) const;
    // ---- Activation, keys before the windows, help and the tool bar dialog
    // The program activated or deactivated; fromOutside when the window
    // that had the activation is not one of the frame's (another program).
    void OnActivate(bool active, bool fromOutside, bool minimised);
    bool InActivation() const { return inActivation_; }
    // Keys seen before the window they go to: Enter on a minimised
    // document window restores it and goes no further. True when eaten.
    bool PreTranslateKey(QObject* receiver, QKeyEvent* key);
    // Help asked for a command (the dialog frame first); false when
    // nothing answered it.
    bool OnCommandHelp(unsigned id);
    void OnUpdateFrameMenu();
    void OnToolbarsDialog();

private:
    bool CreateBars();
    void StartAutosaveTimer(int interval);
    std::uint32_t ToolBarStyle(bool flyOnly) const;

    std::vector<std::unique_ptr<BarEntry>> bars_;
    afx::CStatusBarPanes status_;
    CZoomCombo* zoomBox_ = nullptr;
    PlotPointsDialog* pointsDialog_ = nullptr;
    CUnitNamePanel* dialog6462_ = nullptr;
    // The typesetting menu is not put into the menu bar yet.
    bool menu23Inserted_ = false;
    bool engineMenuInserted_ = false;
    bool largeButtons_ = false;
    bool toolTips_ = true;
    bool secondEngineBar_ = false;
    bool barsPlaced_ = false;
    std::uint32_t stateFlags_ = 0;
    int fileCheckEnabled_ = 1;
    int autosaveInterval_ = 0;
    int minuteCount_ = 0;
    int fiveMinuteCount_ = 0;
    int viewMode_ = -1;
    int maximumZoom_ = 400;
    int minimumZoom_ = 50;

    // Symbol palettes.
    SymbolPalette* CreateCachePalette();
    bool CreatePalettes();
    void SavePaletteSettings();
    void HidePalettesAtReset();
    void SetPaletteButton(int index, bool down);
    QRect PaletteButtonRect(int index) const;
    std::vector<std::unique_ptr<BarEntry>> palettes_;
    SymbolPalette* cachePalette_ = nullptr;
    std::vector<bool> paletteButtonDown_;
    // Menus completed when they open.
    bool MenuBarShifted() const;
    bool ModalHosted() const;
    bool menu24Inserted_ = false;
    bool menuTestsDone_ = false;
    bool fileAPresent_ = false;
    bool fileBPresent_ = false;
    // ---- Frame messages, hosted dialog frames, combo boxes, window arrangement
    bool RouteHostedCommand(unsigned id);
    void ConnectComboBoxes();
    void SetModeButton(unsigned command, int image);
    bool eventFilter(QObject* watched, QEvent* event) override;
    HostedFrame* hostedFrame_ = nullptr;
    int hostedFrameCount_ = 0;
    // ---- Activation, keys before the windows, help and the tool bar dialog
    void WatchActivation();
    bool RouteHostedUpdate(unsigned id, QAction* action);
    bool inActivation_ = false;
};
