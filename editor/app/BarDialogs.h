// The dialogs that change the frame's bars: the tool bar dialog (which bars
// show, the default arrangement, large buttons, tool tips) and the
// customisation of a symbol palette's buttons.
#pragma once

#include <QDialog>

#include <cstdint>
#include <vector>

#include "platform/afx/Afx.h"

class CMainFrame;
class QCheckBox;
class QListWidget;
class SymbolPalette;
enum class PaletteEvent;

// A dialog template of the secondary resources, else of the main ones.
bool LoadProgramDialogTemplate(unsigned templateId, afx::DialogTemplate& out);

// The tool bar dialog: a check list of the frame's bars in the order of
// its bar list.
class ToolBarDialog : public QDialog {
public:
    static constexpr unsigned kBarList = 6408;
    static constexpr unsigned kLargeButtons = 6409;
    static constexpr unsigned kToolTips = 6410;
    static constexpr unsigned kReset = 6411;

    explicit ToolBarDialog(CMainFrame& frame);
    // False when the template is missing.
    bool IsBuilt() const { return list_ != nullptr; }
    QListWidget* BarList() const { return list_; }
    QCheckBox* LargeButtonsBox() const { return large_; }
    QCheckBox* ToolTipsBox() const { return tips_; }
    // The reset button: the default arrangement, then the list again.
    void Reset();

private:
    void ReadBars();
    CMainFrame& frame_;
    QListWidget* list_ = nullptr;
    QCheckBox* large_ = nullptr;
    QCheckBox* tips_ = nullptr;
    bool reading_ = false;
};

// Customising a palette: every symbol on offer on one side, the palette's
// buttons on the other; each change goes to the palette at once and is
// asked of the frame first (may it go in, may it go out).
class PaletteCustomiseDialog : public QDialog {
public:
    PaletteCustomiseDialog(CMainFrame& frame, SymbolPalette& palette);
    ~PaletteCustomiseDialog() override;
    QListWidget* Offered() const { return offered_; }
    QListWidget* Buttons() const { return buttons_; }
    // Symbol `symbol` (0 to 657) put in before button `at` (at the end
    // past the last); false when refused or out of range.
    bool InsertSymbol(int symbol, int at);
    bool RemoveButton(int at);
    bool MoveButton(int from, int to);
    // Back to the buttons the palette had when customising began, where
    // the frame keeps that set.
    void Reset();
    void Help();

private:
    int Ask(PaletteEvent event, unsigned command);
    void Apply(std::vector<std::uint16_t> commands);
    void ReadButtons();
    CMainFrame& frame_;
    SymbolPalette& palette_;
    QListWidget* offered_ = nullptr;
    QListWidget* buttons_ = nullptr;
};
