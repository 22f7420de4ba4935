// The tool bar dialog and the customisation of a symbol palette.
#include "BarDialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "AppResources.h"
#include "LumenwriteApp.h"
#include "MainFrame.h"
#include "SymbolPalettes.h"
#include "TextConvert.h"
#include "DialogIds.h"

// The secondary resources, when the app has them, are tried first and the program's own resource
// handle second, so a template found in the secondary set hides the one with the same id in the
// program. The result is false when neither holds the template.
bool LoadProgramDialogTemplate(unsigned templateId, afx::DialogTemplate& out)
{
    LumenwriteApp* app = GetShellApp();
    return (app && app->SecondaryResources() && afx::LoadDialogTemplate(app->SecondaryResources(), templateId, out)) ||
           afx::LoadDialogTemplate(GetAppResourceHandle(), templateId, out);
}

// ---- The tool bar dialog ------------------------------------------------------------------

ToolBarDialog::ToolBarDialog(CMainFrame& frame) : QDialog(&frame), frame_(frame)
{
    afx::DialogTemplate dialog;
    // A return here or at the missing list leaves the dialog without its working controls, which
    // is why OnToolbarsDialog asks IsBuilt() before running it.
    if (!LoadProgramDialogTemplate(dialogid::kToolBarDialog, dialog)) return;
    setWindowTitle(QString::fromUtf8(dialog.caption.c_str()));
    setFixedSize(afx::BuildDialogControls(dialog, this));
    list_ = qobject_cast<QListWidget*>(afx::GetDlgItem(this, kBarList));
    large_ = qobject_cast<QCheckBox*>(afx::GetDlgItem(this, kLargeButtons));
    tips_ = qobject_cast<QCheckBox*>(afx::GetDlgItem(this, kToolTips));
    if (!list_) return;
    // One row per bar of the frame's list, by its title.
    for (const auto& entry : frame_.Bars()) {
        // Row n stands for frame_.Bars()[n]; ReadBars and the itemChanged handler both go from row
        // to bar by that index, so entries must not be skipped or sorted here.
        auto* item = new QListWidgetItem(QString::fromUtf8(GetResText(entry->title).c_str()), list_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    }
    // The check marks are set before the handler is connected, so filling the list shows or hides
    // no bar.
    ReadBars();
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // itemChanged also fires when code sets a check mark; without this test, ReadBars would
        // send each changed mark back to the frame as a ShowBar call.
        if (reading_) return;
        const auto index = static_cast<std::size_t>(list_->row(item));
        if (index < frame_.Bars().size()) frame_.ShowBar(frame_.Bars()[index]->bar, item->checkState() == Qt::Checked);
    });
    if (large_) {
        // Set before connecting, so that showing the current state does not call SetLargeButtons.
        // The tool tips box below keeps the same order.
        large_->setChecked(frame_.LargeButtons());
        connect(large_, &QCheckBox::toggled, this, [this](bool on) { frame_.SetLargeButtons(on); });
    }
    if (tips_) {
        tips_->setChecked(frame_.ToolTips());
        connect(tips_, &QCheckBox::toggled, this, [this](bool on) { frame_.SetToolTips(on); });
    }
    if (auto* reset = qobject_cast<QPushButton*>(afx::GetDlgItem(this, kReset)))
        connect(reset, &QPushButton::clicked, this, [this] { Reset(); });
    if (auto* close = qobject_cast<QPushButton*>(afx::GetDlgItem(this, afx::IDOK)))
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void ToolBarDialog::ReadBars()
{
    reading_ = true;
    for (int row = 0; row < list_->count() && row < static_cast<int>(frame_.Bars().size()); ++row) {
        // isHidden() tells whether the bar itself was hidden, so a bar still counts as shown while
        // its parent window is not on screen. An entry with no bar is left unchecked.
        const afx::CControlBar* bar = frame_.Bars()[static_cast<std::size_t>(row)]->bar;
        list_->item(row)->setCheckState(bar && !bar->isHidden() ? Qt::Checked : Qt::Unchecked);
    }
    reading_ = false;
}

void ToolBarDialog::Reset()
{
    frame_.ResetBarLayout(false);
    frame_.UndockHiddenBars();
    frame_.RecalcLayout();
    // The frame may have changed which bars are shown, so the marks are read again under the
    // reading_ guard.
    if (list_) ReadBars();
}

void CMainFrame::OnToolbarsDialog()
{
    ToolBarDialog dialog(*this);
    if (dialog.IsBuilt()) dialog.exec();
}

// ---- Customising a palette -------------------------------------------------------------------

PaletteCustomiseDialog::PaletteCustomiseDialog(CMainFrame& frame, SymbolPalette& palette)
    : QDialog(&frame), frame_(frame), palette_(palette)
{
    setWindowTitle(palette.windowTitle());
    offered_ = new QListWidget(this);
    buttons_ = new QListWidget(this);
    // Every symbol the frame describes is on offer.
    PaletteNotify ask;
    ask.barId = palette.BarId();
    ask.event = PaletteEvent::GetButtonInfo;
    // The frame is asked for index 0, 1, 2 and so on until it leaves one unanswered. That first
    // unanswered index ends the list, so a gap in the frame's numbering would hide the symbols
    // after it.
    for (ask.index = 0;; ++ask.index) {
        int answered = 0;
        SymbolPalette::Notify(frame_, ask, answered);
        if (!answered) break;
        auto* item = new QListWidgetItem(SymbolIcon(ask.info.command, false), QString::fromUtf8(ask.info.text.c_str()), offered_);
        // InsertSymbol gets a row number and reads the command back from this item data.
        item->setData(Qt::UserRole, ask.info.command);
    }
    auto* add = new QPushButton(QStringLiteral("&Add ->"), this);
    auto* remove = new QPushButton(QStringLiteral("<- &Remove"), this);
    auto* up = new QPushButton(QStringLiteral("Move &Up"), this);
    auto* down = new QPushButton(QStringLiteral("Move &Down"), this);
    auto* reset = new QPushButton(QStringLiteral("R&eset"), this);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    auto* middle = new QVBoxLayout;
    for (QPushButton* button : {add, remove, up, down, reset, help, close}) middle->addWidget(button);
    middle->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(offered_);
    layout->addLayout(middle);
    layout->addWidget(buttons_);
    connect(add, &QPushButton::clicked, this, [this] {
        // The new symbol goes before the selected button, or at the end when none is selected.
        // With row 2 selected, it becomes row 2 and the old button moves to row 3.
        const int at = buttons_->currentRow() < 0 ? buttons_->count() : buttons_->currentRow();
        if (offered_->currentRow() >= 0 && InsertSymbol(offered_->currentRow(), at)) buttons_->setCurrentRow(at);
    });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveButton(buttons_->currentRow()); });
    connect(up, &QPushButton::clicked, this, [this] {
        const int at = buttons_->currentRow();
        // At row 0 the target is -1, which MoveButton refuses, so the ends of the list need no
        // check here. Apply rebuilds the list, so the selection has to be set again on the moved
        // button.
        if (MoveButton(at, at - 1)) buttons_->setCurrentRow(at - 1);
    });
    connect(down, &QPushButton::clicked, this, [this] {
        const int at = buttons_->currentRow();
        if (MoveButton(at, at + 1)) buttons_->setCurrentRow(at + 1);
    });
    connect(reset, &QPushButton::clicked, this, [this] { Reset(); });
    connect(help, &QPushButton::clicked, this, [this] { Help(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Opens the adjustment with the frame; the destructor sends the matching EndAdjust, however
    // the dialog was closed.
    Ask(PaletteEvent::BeginAdjust, 0);
    ReadButtons();
}

PaletteCustomiseDialog::~PaletteCustomiseDialog() { Ask(PaletteEvent::EndAdjust, 0); }

// Sends one event for this palette to the frame and returns its answer. The result starts at 0, so
// a query the frame does not answer counts as a refusal.
int PaletteCustomiseDialog::Ask(PaletteEvent event, unsigned command)
{
    PaletteNotify notify;
    notify.barId = palette_.BarId();
    notify.event = event;
    notify.command = command;
    int result = 0;
    SymbolPalette::Notify(frame_, notify, result);
    return result;
}

void PaletteCustomiseDialog::ReadButtons()
{
    buttons_->clear();
    for (const std::uint16_t command : palette_.Commands()) {
        SymbolButtonInfo info;
        // Symbols are numbered from kFirstSymbolCommand: a command 3 above it asks for symbol 3.
        GetSymbolButtonInfo(static_cast<int>(command) - static_cast<int>(viewcmd::kFirstSymbolCommand), info);
        auto* item = new QListWidgetItem(SymbolIcon(command, false), QString::fromUtf8(info.text.c_str()), buttons_);
        item->setData(Qt::UserRole, command);
    }
}

// The palette takes the new list before the frame hears of the change, and the dialog then rereads
// the palette rather than trusting its own copy. The reread clears the selection, so callers that
// want one set it afterwards.
void PaletteCustomiseDialog::Apply(std::vector<std::uint16_t> commands)
{
    palette_.SetCommands(std::move(commands));
    Ask(PaletteEvent::ToolbarChange, 0);
    ReadButtons();
}

bool PaletteCustomiseDialog::InsertSymbol(int symbol, int at)
{
    if (symbol < 0 || symbol >= offered_->count()) return false;
    const auto command = static_cast<std::uint16_t>(offered_->item(symbol)->data(Qt::UserRole).toUInt());
    std::vector<std::uint16_t> commands = palette_.Commands();
    // A position out of range means the end, which also keeps the insert iterator valid.
    if (at < 0 || at > static_cast<int>(commands.size())) at = static_cast<int>(commands.size());
    if (!Ask(PaletteEvent::QueryInsert, command)) return false;
    commands.insert(commands.begin() + at, command);
    Apply(std::move(commands));
    return true;
}

bool PaletteCustomiseDialog::RemoveButton(int at)
{
    std::vector<std::uint16_t> commands = palette_.Commands();
    // A palette keeps one button at least.
    if (at < 0 || at >= static_cast<int>(commands.size()) || commands.size() < 2) return false;
    // Only a copy of the commands has been taken so far, so a refusal leaves the palette as it
    // was.
    if (!Ask(PaletteEvent::QueryDelete, commands[static_cast<std::size_t>(at)])) return false;
    commands.erase(commands.begin() + at);
    Apply(std::move(commands));
    return true;
}

// The target is the button's index in the finished list. Moving 1 to 2 in A B C D first gives A C
// D, then A C B D. The last index, 3, equals the size after the erase and so appends. Unlike
// inserting and removing, a move does not ask the frame first.
bool PaletteCustomiseDialog::MoveButton(int from, int to)
{
    std::vector<std::uint16_t> commands = palette_.Commands();
    const int count = static_cast<int>(commands.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) return false;
    const std::uint16_t command = commands[static_cast<std::size_t>(from)];
    commands.erase(commands.begin() + from);
    commands.insert(commands.begin() + to, command);
    Apply(std::move(commands));
    return true;
}

void PaletteCustomiseDialog::Reset()
{
    // The frame is left to put the buttons back; the dialog changes nothing itself and only
    // rereads what the palette then holds.
    Ask(PaletteEvent::Reset, 0);
    ReadButtons();
}

void PaletteCustomiseDialog::Help() { Ask(PaletteEvent::CustomHelp, 0); }
