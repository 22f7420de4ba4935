// The symbol palettes: small floating bars whose buttons insert one
// character each, and the docked palette of collected symbols that grows
// by drag and drop. The frame keeps them (MainFrame.h); this is the bar.
#pragma once

#include <QIcon>
#include <QPoint>

#include <cstdint>
#include <string>
#include <utility>
#include <memory>
#include <vector>

#include "SymbolChars.h"
#include "platform/afx/Afx.h"

class CMainFrame;
struct PaletteNotify;
class QGridLayout;
class QMenu;
class QToolButton;
class QWidget;

// What a customisation list shows of symbol i (0 to 657).
struct SymbolButtonInfo {
    unsigned command = 0;
    int image = 0;
    std::string text;  // the command's string up to its first line break, at most 255 bytes
};
// False for an index outside the symbols.
bool GetSymbolButtonInfo(int index, SymbolButtonInfo& out);

// What a palette's bar tells the frame (the frame's answer in its result).
enum class PaletteEvent {
    ToolbarChange,  // its buttons changed: lay it out again
    BeginDrag,  // a symbol is being dragged off a button
    EndDrag,  // the drag ended at screenPoint
    GetButtonInfo,  // a customisation list asks for button index
    Click,  // a button was clicked
    QueryInsert,
    QueryDelete,
    CustomHelp,  // help asked for while customising
    Reset,  // customising: back to the set saved when it began
    BeginAdjust,
    EndAdjust,
};
struct PaletteNotify {
    unsigned barId = 0;
    PaletteEvent event = PaletteEvent::Click;
    unsigned command = 0;  // the item's command (click, drag)
    int index = 0;  // the button asked for (GetButtonInfo)
    QPoint screenPoint;  // where the mouse is (EndDrag)
    SymbolButtonInfo info;  // the answer to GetButtonInfo
};
inline constexpr unsigned kCachePaletteHelp = 5967;
inline constexpr unsigned kSymbolDragCursor = 10501;

// The picture of a symbol: image (command - 9000) of the symbol strip, 31
// for small buttons and 61 for large ones.
inline constexpr unsigned kSymbolStripSmall = 31;
inline constexpr unsigned kSymbolStripLarge = 61;

class SymbolPalette : public afx::CControlBar {
public:
    // The MIME type a dragged symbol travels as (its command in decimal).
    static constexpr char kSymbolMime[] = "application/x-lumenwrite-symbol";

    SymbolPalette(afx::CFrameWnd* frame, unsigned id);
    // A palette of the range first..last, perRow buttons a row unless the
    // saved value (savedPerRow > 0) says otherwise; the saved button set
    // under its name replaces the range when there is one.
    bool Create(std::uint32_t style, const std::string& name, unsigned first, unsigned last, int perRow, int savedPerRow, bool large);
    // A palette of a fixed set of commands, all on one row.
    bool Create(std::uint32_t style, const std::string& name, const std::vector<std::uint16_t>& commands, bool large);

    const std::string& Name() const { return name_; }
    const std::vector<std::uint16_t>& Commands() const { return commands_; }
    // A new button set; the palette shows it at its next layout.
    void SetCommands(std::vector<std::uint16_t> commands) { commands_ = std::move(commands); }
    // The default per-row count before any rows exist, else the buttons
    // divided by the rows, rounded up.
    int ButtonsPerRow() const;
    void Relayout();
    void SetLargeButtons(bool on);
    bool LargeButtons() const { return large_; }
    // The button set kept under the palette's name, and read back; false
    // when none is kept or it is not a set of symbols.
    void SaveState() const;
    bool RestoreState();
    // A button for the command before the button under the screen point;
    // at the start when the point lies left of the palette, else at the end.
    void AddDroppedSymbol(QPoint screenPoint, unsigned command);
    // The button of the command (the first one), null when absent.
    QToolButton* ButtonOf(unsigned command) const;
    // Back to the palette's first buttons (its range, or the first set of
    // collected symbols) at its first row width; the kept set changes only
    // when the bars are saved next.
    void ResetButtons();
    // The palette's own menu: Reset, and for the collected symbols
    // Customize, which opens the customising dialog.
    std::unique_ptr<QMenu> MakeContextMenu();
    // A notification to the frame: the palettes' own handler, or the
    // collected symbols' one.
    static void Notify(CMainFrame& frame, PaletteNotify& notify, int& result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // A double click beside the buttons customises the palette.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Build();
    int rows_ = 0;
    int defaultPerRow_ = 1;
    int firstPerRow_ = 1;
    std::vector<std::uint16_t> firstCommands_;
    bool large_ = false;
    bool oneRow_ = false;
    std::string name_;
    std::vector<std::uint16_t> commands_;
    std::vector<QToolButton*> buttons_;
    QWidget* grid_ = nullptr;
    QPoint pressAt_;
};

// The picture of one symbol for the buttons: cut from the strip when it
// holds it, else drawn from the mathematics fonts.
QIcon SymbolIcon(unsigned command, bool large);
