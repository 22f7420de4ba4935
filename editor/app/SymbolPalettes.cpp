// The symbol palette bar: its buttons in rows, its pictures, its saved
// button set, and the drag of a symbol onto the palette of collected
// symbols.
#include "SymbolPalettes.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>

#include "AlertSink.h"
#include "AppResources.h"
#include "BarDialogs.h"
#include "CommandKinds.h"
#include "EditCommand.h"
#include "EngineRequest.h"
#include "MarkupText.h"
#include "RequestCodes.h"
#include "RequestRouting.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "ListNode.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "TextConvert.h"
#include "settings/IniDbase.h"
#include "AlertIds.h"

namespace {

// The settings section for the button sets; each bar's set lies there under its own name, written
// by SaveState and read by RestoreState.
constexpr char kButtonSetSection[] = "Toolbars";
// A paste request whose text is the document's own markup.
constexpr std::int32_t kPasteMarkup = 3;

// The picture sizes are also the cell sizes by which SymbolIcon cuts the strip, so they must
// change together with the strip's bitmaps.
QSize ImageSize(bool large) { return large ? QSize(24, 23) : QSize(16, 15); }
// In both sizes the button is 8 pixels wider and 7 higher than its picture.
QSize ButtonSize(bool large) { return large ? QSize(32, 30) : QSize(24, 22); }

// The strip once it could be read (none is kept before the resources are).
const QImage& Strip(bool large)
{
    // One strip is kept for each size. A map keeps its entries in place, so the reference handed
    // out stays valid when the other size is added. A strip that failed to load stays null and is
    // tried again at the next call.
    static std::map<bool, QImage> strips;
    QImage& strip = strips[large];
    if (strip.isNull()) strip = afx::LoadBitmapResource(GetAppResourceHandle(), large ? kSymbolStripLarge : kSymbolStripSmall);
    return strip;
}

}  // namespace

// The index counts from the first symbol command, and the same number picks the picture in the
// strip. An index outside the range gives false and leaves the result untouched.
bool GetSymbolButtonInfo(int index, SymbolButtonInfo& out)
{
    if (index < 0 || index >= static_cast<int>(kSymbolCount)) return false;
    out.command = viewcmd::kFirstSymbolCommand + static_cast<unsigned>(index);
    out.image = index;
    std::string text = GetResText(out.command).str();
    // The first line of the command's text is the button's text, cut at 255 bytes. Without a line
    // break find gives the largest value there is, and the minimum turns that into 255.
    text = text.substr(0, std::min(text.find('\n'), std::string::size_type{255}));
    out.text = text;
    return true;
}

// The picture is cut from the strip when the strip reaches that far, and is otherwise drawn from
// the fonts, so a short or unloaded strip still gives each symbol a picture.
QIcon SymbolIcon(unsigned command, bool large)
{
    const QSize size = ImageSize(large);
    const int index = static_cast<int>(command) - static_cast<int>(viewcmd::kFirstSymbolCommand);
    const QImage& strip = Strip(large);
    // The whole cell must lie inside the strip. For index 2 at the large size the cell starts at
    // 48 and is 24 wide, so the strip must be at least 72 pixels wide.
    if (index >= 0 && strip.height() >= size.height() && (index + 1) * size.width() <= strip.width())
        return QIcon(QPixmap::fromImage(strip.copy(index * size.width(), 0, size.width(), size.height())));
    return QIcon(QPixmap::fromImage(DrawSymbolImage(SymbolCommandToChar(command), size)));
}

// Each palette takes part in drops; the drag handlers then let in only the bar of collected
// symbols, by its id.
SymbolPalette::SymbolPalette(afx::CFrameWnd* frame, unsigned id) : afx::CControlBar(frame, id) { setAcceptDrops(true); }

// Sets up a palette whose first set is the whole range from first to last, both included. A range
// that leaves the symbol commands or runs backwards is refused before anything is changed.
bool SymbolPalette::Create(std::uint32_t style, const std::string& name, unsigned first, unsigned last, int perRow, int savedPerRow,
                           bool large)
{
    if (first < viewcmd::kFirstSymbolCommand || last > viewcmd::kLastSymbolCommand || first > last) return false;
    // The name is the key of the saved set. It is cut here once, so saving and restoring use the
    // same key; two palettes' names must therefore differ within their first 31 bytes.
    name_ = name.substr(0, 31);
    large_ = large;
    // A saved number of buttons per row wins over the default; 0 means none was saved. The minimum
    // of 1 keeps the divisions in Build valid.
    defaultPerRow_ = std::max(1, savedPerRow > 0 ? savedPerRow : perRow);
    // The default is kept apart from the saved number because ResetButtons goes back to it.
    firstPerRow_ = std::max(1, perRow);
    firstCommands_.clear();
    for (unsigned command = first; command <= last; ++command) firstCommands_.push_back(static_cast<std::uint16_t>(command));
    // RestoreState leaves commands_ alone when it fails, so the first set is filled in here. This
    // must come before Build, which makes the buttons from commands_.
    if (!RestoreState()) commands_ = firstCommands_;
    SetBarStyle(style);
    Build();
    return true;
}

// Sets up a palette from a free list of commands instead of a range, with all its buttons on one
// row however many there are.
bool SymbolPalette::Create(std::uint32_t style, const std::string& name, const std::vector<std::uint16_t>& commands, bool large)
{
    name_ = name.substr(0, 31);
    large_ = large;
    // Set before Build, which asks ButtonsPerRow for the width of the grid.
    oneRow_ = true;
    firstCommands_ = commands;
    if (!RestoreState()) commands_ = commands;
    SetBarStyle(style);
    Build();
    return true;
}

// Once the grid has been built, its number of rows is kept and the width follows the number of
// buttons. With 18 buttons, 6 per row, there are 3 rows; a 19th gives (19 + 2) / 3 = 7 per row,
// still 3 rows.
int SymbolPalette::ButtonsPerRow() const
{
    // An empty set still counts as 1 per row, since Build divides by this number.
    if (oneRow_) return std::max<int>(1, static_cast<int>(commands_.size()));
    // No rows means not built yet, built empty, or just reset: then the default width applies.
    if (rows_ <= 0) return defaultPerRow_;
    const int count = static_cast<int>(commands_.size());
    return std::max(1, (count + rows_ - 1) / rows_);
}

// Makes all buttons anew from commands_. Pointers to buttons taken before a call must not be used
// to find symbols after it, as buttons_ is filled afresh.
void SymbolPalette::Build()
{
    // Taken before rows_ is worked out again below, because it depends on the row count of the
    // grid being replaced.
    const int perRow = ButtonsPerRow();
    // The old grid goes with the bar's action that holds it, later: this
    // may run under one of its buttons (a symbol dropped on its own bar).
    for (QAction* old : actions()) {
        removeAction(old);
        old->deleteLater();
    }
    // The old grid may live on until its deferred deletion, so the bar forgets it and its buttons
    // at once.
    grid_ = nullptr;
    buttons_.clear();
    grid_ = new QWidget(this);
    auto* layout = new QGridLayout(grid_);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    setIconSize(ImageSize(large_));
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        const unsigned command = commands_[i];
        auto* button = new QToolButton(grid_);
        QAction* action = frame_->CommandAction(command);
        action->setIcon(SymbolIcon(command, large_));
        action->setToolTip(QString::fromUtf8(GetResText(command).c_str()).section(QLatin1Char('\n'), 0, 0));
        // The button takes its picture and tooltip from the action, which is why both were set on
        // the action first.
        button->setDefaultAction(action);
        button->setIconSize(ImageSize(large_));
        button->setFixedSize(ButtonSize(large_));
        button->setAutoRaise(true);
        button->setObjectName(QStringLiteral("Symbol%1").arg(command));
        // Lets eventFilter see the presses and moves on the button, from which it starts a drag.
        button->installEventFilter(this);
        // Filled row by row: with 7 per row, the button at index 8 goes to row 1, column 1, both
        // counted from 0.
        layout->addWidget(button, static_cast<int>(i) / perRow, static_cast<int>(i) % perRow);
        // buttons_ runs parallel to commands_, one button for each command in the same order;
        // ButtonOf and AddDroppedSymbol rely on it.
        buttons_.push_back(button);
    }
    const int count = static_cast<int>(commands_.size());
    // Rounded up so that a part-filled last row counts: 19 buttons at 7 per row make (19 + 6) / 7
    // = 3 rows.
    rows_ = count == 0 ? 0 : (count + perRow - 1) / perRow;
    addWidget(grid_);
    adjustSize();
}

// To be called after any change to commands_ or the button size. The frame lays out its bars again
// because this one may have changed its size.
void SymbolPalette::Relayout()
{
    Build();
    update();
    if (frame_) frame_->RecalcLayout();
}

void SymbolPalette::SetLargeButtons(bool on)
{
    if (on == large_) return;
    // The button set is written out before the rebuild; the size itself is not part of what
    // SaveState writes.
    SaveState();
    large_ = on;
    Relayout();
}

// Writes the commands as decimal numbers with one space between them, such as "9000 9005 9012". An
// empty set is written as an empty text, which RestoreState takes as nothing saved. The number per
// row is saved apart, by SavePaletteSettings.
void SymbolPalette::SaveState() const
{
    LumenwriteApp* app = GetShellApp();
    if (!app || name_.empty()) return;
    std::ostringstream out;
    for (std::size_t i = 0; i < commands_.size(); ++i) out << (i ? " " : "") << commands_[i];
    app->WriteProfileString(kButtonSetSection, name_.c_str(), out.str().c_str());
}

// Takes the saved set whole or not at all: the numbers gather in a local list, and commands_ is
// replaced only when the entire text was good. On false the caller's current set stands.
bool SymbolPalette::RestoreState()
{
    LumenwriteApp* app = GetShellApp();
    if (!app || name_.empty()) return false;
    const std::string text = app->GetProfileString(kButtonSetSection, name_.c_str(), "").str();
    std::istringstream in(text);
    std::vector<std::uint16_t> commands;
    long command = 0;
    // The loop stops at the end of the text or at the first thing that is no number. Only the
    // first case leaves the stream at its end, so "9001 x" is refused by the test after the loop.
    while (in >> command) {
        // Checked before the cast to 16 bits: 74536 would otherwise wrap round to 9000 and pass as
        // a symbol. One number out of range drops the whole set.
        if (command < static_cast<long>(viewcmd::kFirstSymbolCommand) || command > static_cast<long>(viewcmd::kLastSymbolCommand))
            return false;
        commands.push_back(static_cast<std::uint16_t>(command));
    }
    // A damaged set is dropped; an empty one counts as none.
    if (!in.eof() || commands.empty()) return false;
    commands_ = std::move(commands);
    return true;
}

// A symbol can stand in the set more than once; the first of its buttons is returned, or null when
// it has none.
QToolButton* SymbolPalette::ButtonOf(unsigned command) const
{
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (commands_[i] == command) return buttons_[i];
    return nullptr;
}

// Puts the symbol before the button under the point, or at the front for a point left of the bar,
// or else at the end. A symbol already in the set is added again.
void SymbolPalette::AddDroppedSymbol(QPoint screenPoint, unsigned command)
{
    if (command < viewcmd::kFirstSymbolCommand || command > viewcmd::kLastSymbolCommand) return;
    const QPoint local = mapFromGlobal(screenPoint);
    std::size_t at = local.x() < 0 ? 0 : commands_.size();
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        // Each button is asked in its own coordinates, so its place inside the grid does not
        // matter.
        if (buttons_[i]->rect().contains(buttons_[i]->mapFromGlobal(screenPoint))) {
            at = i;
            break;
        }
    }
    commands_.insert(commands_.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint16_t>(command));
    Relayout();
}

// Turns a press and a long enough move on a button into a drag. All other events go on to the base
// class, so an ordinary click still works.
bool SymbolPalette::eventFilter(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QToolButton*>(watched);
    if (!button) return afx::CControlBar::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        // Kept in the button's own coordinates, as are the positions of the moves it is compared
        // with.
        pressAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
    } else if (event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        if ((move->buttons() & Qt::LeftButton) &&
            (move->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
            // A symbol dragged away from its button: a copy of it can be
            // dropped on the palette of collected symbols.
            const QVariant command = button->defaultAction() ? button->defaultAction()->data() : QVariant();
            // Qt disposes of the drag object itself once the drag is over, so it is not deleted
            // here.
            auto* drag = new QDrag(button);
            auto* data = new QMimeData;
            data->setData(kSymbolMime, QByteArray::number(command.toUInt()));
            drag->setMimeData(data);
            drag->setPixmap(button->icon().pixmap(ImageSize(large_)));
            // The drag takes the release of the mouse, so the button would otherwise stay pressed.
            button->setDown(false);
            // The frame hears of the drag's start and end: the end over the
            // palette of collected symbols adds the symbol there.
            auto* frame = dynamic_cast<CMainFrame*>(frame_);
            PaletteNotify notify;
            notify.barId = BarId();
            notify.command = command.toUInt();
            int result = 0;
            notify.event = PaletteEvent::BeginDrag;
            if (frame) Notify(*frame, notify, result);
            // Does not return until the symbol is dropped or the drag is given up; the end notice
            // therefore goes out in either case.
            drag->exec(Qt::CopyAction);
            notify.event = PaletteEvent::EndDrag;
            // The pointer's place at the end of the drag is what the frame tests against the
            // palette of collected symbols.
            notify.screenPoint = QCursor::pos();
            if (frame) Notify(*frame, notify, result);
            return true;
        }
    }
    return afx::CControlBar::eventFilter(watched, event);
}

void SymbolPalette::dragEnterEvent(QDragEnterEvent* event)
{
    // Without this acceptance Qt would send the bar no drop and would show the pointer as refused.
    if (BarId() == viewcmd::kCollectedSymbolsBar && event->mimeData()->hasFormat(kSymbolMime)) event->acceptProposedAction();
}

void SymbolPalette::dropEvent(QDropEvent* event)
{
    // The end of the drag adds the symbol (CMainFrame::OnPaletteNotify).
    if (BarId() == viewcmd::kCollectedSymbolsBar && event->mimeData()->hasFormat(kSymbolMime)) event->acceptProposedAction();
}

void SymbolPalette::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (auto* frame = dynamic_cast<CMainFrame*>(frame_)) {
        PaletteCustomiseDialog dialog(*frame, *this);
        dialog.exec();
    }
    // Accepted even when no dialog opened, so the double click does not go on to the window behind
    // the bar.
    event->accept();
}

// Brings back the set and width given at Create, on the screen only; the saved set changes when
// SaveState next runs.
void SymbolPalette::ResetButtons()
{
    commands_ = firstCommands_;
    defaultPerRow_ = firstPerRow_;
    // Clearing the row count makes ButtonsPerRow return the default again; otherwise the old
    // number of rows would shape the first set.
    rows_ = 0;
    Relayout();
}

// The caller owns the menu although the palette is its parent; deleting it takes it off the
// parent, so it is not deleted twice. The customise item is there for a one-row palette alone.
std::unique_ptr<QMenu> SymbolPalette::MakeContextMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    QAction* reset = menu->addAction(QString::fromUtf8(GetResText(viewcmd::kPaletteReset).c_str()));
    reset->setData(viewcmd::kPaletteReset);
    connect(reset, &QAction::triggered, this, [this] { ResetButtons(); });
    if (oneRow_) {
        QAction* customise = menu->addAction(QString::fromUtf8(GetResText(viewcmd::kPaletteCustomise).c_str()));
        customise->setData(viewcmd::kPaletteCustomise);
        connect(customise, &QAction::triggered, this, [this] {
            if (auto* frame = dynamic_cast<CMainFrame*>(frame_)) {
                PaletteCustomiseDialog dialog(*frame, *this);
                dialog.exec();
            }
        });
    }
    return menu;
}

void SymbolPalette::contextMenuEvent(QContextMenuEvent* event)
{
    // The palette's own menu, not the frame's list of bars.
    std::unique_ptr<QMenu> menu = MakeContextMenu();
    // Runs until the menu closes, so the menu outlives the choice made in it.
    menu->exec(event->globalPos());
    event->accept();
}

// The bar's id in the notice decides which of the frame's two handlers gets it.
void SymbolPalette::Notify(CMainFrame& frame, PaletteNotify& notify, int& result)
{
    if (notify.barId == viewcmd::kCollectedSymbolsBar) frame.OnCachePaletteNotify(notify, result);
    else frame.OnPaletteNotify(notify, result);
}

// ---- The frame's palettes ------------------------------------------------------------------

SymbolPalette* CMainFrame::CreateCachePalette()
{
    auto* palette = new SymbolPalette(this, viewcmd::kCollectedSymbolsBar);
    const auto& symbols = CachePaletteSymbols();
    if (!palette->Create(ToolBarStyle(false), kCachePaletteName, {symbols.begin(), symbols.end()}, largeButtons_)) {
        delete palette;
        return nullptr;
    }
    // This bar may dock at any side, unlike the palettes of CreatePalettes, which only float.
    palette->EnableDocking(afx::CBRS_ALIGN_ANY);
    cachePalette_ = palette;
    return palette;
}

// Creates the palettes in the order of PaletteTable. That order is a rule: one index serves for
// the table, palettes_, paletteButtonDown_ and the buttons of the symbol palettes bar.
bool CMainFrame::CreatePalettes()
{
    LumenwriteApp* app = GetShellApp();
    IniDbase* settings = app ? app->Settings() : nullptr;
    std::uint32_t style = afx::CBRS_SIZE_DYNAMIC;
    if (toolTips_) style |= afx::CBRS_TOOLTIPS;
    for (const PaletteSpec& spec : PaletteTable()) {
        int saved = 0;
        // A failed read counts as 0, for which Create uses the table's own number per row.
        if (!settings || !settings->GetInt(936, spec.settingKey, saved, RegistryStore::kHiveUserThenMachine)) saved = 0;
        auto* palette = new SymbolPalette(this, spec.id);
        if (!palette->Create(style, spec.name, spec.first, spec.last, spec.perRow, saved, largeButtons_)) {
            delete palette;
            return false;
        }
        palette->setWindowTitle(QString::fromUtf8(GetResText(spec.title).c_str()));
        palette->EnableDocking(0);
        // Floated far off the screen before it is hidden; TogglePalette gives it its real place
        // when it is first dropped down.
        FloatControlBar(palette, QPoint(-10000, -10000));
        palette->hide();
        auto entry = std::make_unique<BarEntry>();
        entry->bar = palette;
        entry->id = spec.id;
        entry->smallBitmap = kSymbolStripSmall;
        entry->largeBitmap = kSymbolStripLarge;
        entry->title = spec.title;
        palettes_.push_back(std::move(entry));
    }
    // The flags need their full size first, because SetPaletteButton ignores an index beyond them.
    paletteButtonDown_.assign(palettes_.size(), false);
    for (int i = 0; i < static_cast<int>(palettes_.size()); ++i) SetPaletteButton(i, false);
    return true;
}

SymbolPalette* CMainFrame::Palette(int index) const
{
    if (index < 0 || index >= static_cast<int>(palettes_.size())) return nullptr;
    // The cast is unchecked, so nothing but a SymbolPalette may be put into palettes_.
    return static_cast<SymbolPalette*>(palettes_[static_cast<std::size_t>(index)]->bar);
}

bool CMainFrame::PaletteButtonDown(int index) const
{
    return index >= 0 && index < static_cast<int>(paletteButtonDown_.size()) && paletteButtonDown_[static_cast<std::size_t>(index)];
}

// The flag is the frame's own record and is set even when the bar or its button does not exist;
// the button on the screen merely follows it.
void CMainFrame::SetPaletteButton(int index, bool down)
{
    if (index < 0 || index >= static_cast<int>(paletteButtonDown_.size())) return;
    paletteButtonDown_[static_cast<std::size_t>(index)] = down;
    auto* bar = dynamic_cast<afx::CToolBar*>(FindBar(viewcmd::kSymbolPalettesBar));
    if (QAction* action = bar ? bar->ButtonAction(index) : nullptr) {
        action->setCheckable(true);
        action->setChecked(down);
    }
}

// The button's rectangle on the screen; empty when the bar has no such button.
QRect CMainFrame::PaletteButtonRect(int index) const
{
    auto* bar = dynamic_cast<afx::CToolBar*>(FindBar(viewcmd::kSymbolPalettesBar));
    QAction* action = bar ? bar->ButtonAction(index) : nullptr;
    QWidget* button = action ? bar->widgetForAction(action) : nullptr;
    if (!button) return QRect();
    return QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
}

namespace {

// A symbol the document knows by its control word alone: typed by its name
// as the keyboard types one when the character names hold it, else the
// word goes in as the reader takes it from a file, by a paste of its
// markup, in a formula of its own when the caret is in text.
void InsertSymbolWord(const char* word, CLumenwriteDoc& document, bool inMath)
{
    int font = 0;
    // A result other than 0 means the name is known, and the word is then typed as a command; the
    // paste below serves the rest.
    if (GetMarkupServices().NameToChar(word, static_cast<int>(std::strlen(word)), font) != 0) {
        EditCommand command(cmd::CmdInsertTeXChar);
        command.SetArgument(TextString(word));
        command.Execute(document.CommandTarget());
        command.Release();
        return;
    }
    // In a formula the space ends the control word, so that a letter after it is not read as part
    // of the name. In text the dollar signs make the formula.
    const std::string markup = inMath ? "\\" + std::string(word) + " " : "$\\" + std::string(word) + "$";
    EngineRequest request(req::ReqPaste, document.CommandTarget());
    request.SetInteger(1, 1);  // one symbol: never a paragraph to split
    request.SetInteger(3, kPasteMarkup);
    request.SetString(4, markup.data(), static_cast<int>(markup.size()));
    request.SetInteger(7, static_cast<std::int32_t>(markup.size()));
    // In text the formula stays a formula, not its content alone.
    if (!inMath) request.SetInteger(kPasteArgKeepFormula, 1);
    RouteRequest(request, false);
}

}  // namespace

// Ends in one of three ways: a control word goes to InsertSymbolWord, a character goes in by a
// command, and a symbol with neither leaves the document alone.
void CMainFrame::InsertSymbolChar(int code)
{
    LumenwriteApp* app = GetShellApp();
    CLumenwriteDoc* document = app ? app->GetRequestTarget() : nullptr;
    // Code 0 is what SymbolCommandToChar gives for a command that is no symbol.
    if (code <= 0 || code > 0xFFFF || !document) return;
    // The palettes' codes are the editor's own; the document gets the
    // character it keeps for the symbol, as typing it would give.
    const DocumentSymbol form = DocumentFormOfSymbol(static_cast<std::uint16_t>(code));
    if (form.word) {
        // The caret's place, as the frame last heard it (slot 0: in a formula).
        InsertSymbolWord(form.word, *document, app->AppOptionSlots().Value(0) != 0);
        return;
    }
    if (form.code == 0) return;
    EditCommand command(cmd::CmdInsertChar);
    // The character travels as its decimal number in text: U+2211 goes in as "8721".
    command.SetArgument(TextString(std::to_string(form.code).c_str()));
    command.Execute(document->CommandTarget());
    command.Release();
}

void CMainFrame::TogglePalette(unsigned toggleCommand)
{
    const int index = PaletteOfToggle(toggleCommand);
    // An unknown toggle gives index -1, for which Palette returns null, so the test below covers
    // it too.
    SymbolPalette* palette = Palette(index);
    if (!FindBar(viewcmd::kSymbolPalettesBar) || !palette) return;
    // The button's flag decides between closing and opening, not whether the palette can be seen.
    if (PaletteButtonDown(index)) {
        SetPaletteButton(index, false);
        ShowControlBar(palette, false);
        return;
    }
    SetPaletteButton(index, true);
    // Dropped down under its button, its top-left corner at the button's
    // bottom-left corner.
    const QRect button = PaletteButtonRect(index);
    // QRect's bottom is the last row inside the button: with top 100 and height 22 it is 121, so
    // the palette starts at 122. ClosePaletteAfterUse compares with this same point, so the two
    // must change together.
    FloatControlBar(palette, QPoint(button.left(), button.bottom() + 1));
    ShowControlBar(palette, true);
    palette->raise();
    palette->setFocus();
}

void CMainFrame::ClosePaletteAfterUse(unsigned, unsigned toggleCommand)
{
    const int index = PaletteOfToggle(toggleCommand);
    SymbolPalette* palette = Palette(index);
    afx::CControlBar* bar = FindBar(viewcmd::kSymbolPalettesBar);
    // The palette must be shown and still float as a window of its own, and the bar with its
    // button must be visible; otherwise there is no drop-down to close.
    if (!palette || !bar || !palette->isVisible() || !palette->isWindow() || !bar->isVisible()) return;
    // Only a palette still where it dropped down: one the user moved stays.
    const QRect button = PaletteButtonRect(index);
    if (palette->pos() != QPoint(button.left(), button.bottom() + 1)) return;
    ShowControlBar(palette, false);
    SetPaletteButton(index, false);
    // The palette's window took the keyboard when it dropped down: the main
    // window has it back, and typing goes on in the document the symbol
    // went into.
    activateWindow();
    LumenwriteApp* app = GetShellApp();
    if (LumenwriteView* view = app ? app->ActiveView() : nullptr) view->setFocus();
}

// What can be seen wins over the flag: a palette closed in some other way releases its button, and
// one shown in some other way presses it. When they agree, the state is set again so that the
// button's check mark matches the flag.
void CMainFrame::SyncPaletteButton(SymbolPalette* palette, int buttonIndex)
{
    if (!palette) return;
    const bool down = PaletteButtonDown(buttonIndex);
    if (down && !palette->isVisible()) SetPaletteButton(buttonIndex, false);
    else if (!down && palette->isVisible()) SetPaletteButton(buttonIndex, true);
    else SetPaletteButton(buttonIndex, down);
}

// Only releases buttons; a visible palette whose button is up is left to SyncPaletteButton.
void CMainFrame::ReleaseHiddenPaletteButtons()
{
    for (int i = 0; i < static_cast<int>(palettes_.size()); ++i) {
        SymbolPalette* palette = Palette(i);
        const auto& table = PaletteTable();
        const auto spec = std::find_if(table.begin(), table.end(), [palette](const PaletteSpec& s) { return s.id == palette->BarId(); });
        if (spec != table.end() && !palette->isVisible()) SetPaletteButton(PaletteOfToggle(spec->toggle), false);
    }
}

void CMainFrame::SetPaletteLargeButtons(int index, bool on)
{
    if (SymbolPalette* palette = Palette(index)) palette->SetLargeButtons(on);
}

void CMainFrame::SavePaletteSettings()
{
    // The collected symbols need no number per row, since they all stand on one.
    if (cachePalette_) cachePalette_->SaveState();
    LumenwriteApp* app = GetShellApp();
    IniDbase* settings = app ? app->Settings() : nullptr;
    for (int i = 0; i < static_cast<int>(palettes_.size()); ++i) {
        SymbolPalette* palette = Palette(i);
        // Without settings just the button sets are saved. The number goes to the user's hive,
        // which CreatePalettes reads before the machine's.
        if (settings)
            settings->WriteInt(936, PaletteTable()[static_cast<std::size_t>(i)].settingKey, palette->ButtonsPerRow(),
                               RegistryStore::kHiveUser);
        palette->SaveState();
    }
}

void CMainFrame::HidePalettesAtReset()
{
    for (int i = 0; i < static_cast<int>(palettes_.size()); ++i) {
        BarEntry& entry = *palettes_[static_cast<std::size_t>(i)];
        if (!entry.bar->isVisible()) continue;
        // Marks just the palettes hidden here, so those already hidden can be told from them
        // later.
        entry.shownAtReset = 1;
        ShowControlBar(entry.bar, false);
        SetPaletteButton(i, false);
    }
}

namespace {
// The cursor shown before a symbol drag began: the drag cursor is set over it.
bool dragCursorSet = false;
}  // namespace

void CMainFrame::OnPaletteNotify(PaletteNotify& header, int& result)
{
    // Clicks and drops act only for commands that belong to a palette.
    const bool symbol = PaletteOfSymbol(header.command) >= 0;
    switch (header.event) {
    case PaletteEvent::ToolbarChange:
        for (int i = 0; i < static_cast<int>(palettes_.size()); ++i)
            if (palettes_[static_cast<std::size_t>(i)]->id == header.barId) Palette(i)->Relayout();
        break;
    case PaletteEvent::BeginDrag: {
        QCursor cursor;
        // Qt stacks override cursors, so each one set needs one restore; the flag keeps a second
        // start from setting another. No drag cursor appears while there is no visible palette to
        // drop on.
        if (cachePalette_ && cachePalette_->isVisible() && !dragCursorSet &&
            afx::LoadCursorResource(GetAppResourceHandle(), kSymbolDragCursor, cursor)) {
            QApplication::setOverrideCursor(cursor);
            dragCursorSet = true;
        }
        break;
    }
    case PaletteEvent::EndDrag:
        // The cursor is restored before and apart from the drop test, so it also goes back when
        // the drag ended elsewhere.
        if (dragCursorSet) {
            QApplication::restoreOverrideCursor();
            dragCursorSet = false;
        }
        if (cachePalette_ && cachePalette_->isVisible() && symbol &&
            cachePalette_->rect().contains(cachePalette_->mapFromGlobal(header.screenPoint)))
            cachePalette_->AddDroppedSymbol(header.screenPoint, header.command);
        break;
    case PaletteEvent::GetButtonInfo: result = GetSymbolButtonInfo(header.index, header.info) ? 1 : 0; break;
    case PaletteEvent::Click:
        if (symbol) InsertSymbolChar(SymbolCommandToChar(header.command));
        else result = 1;
        break;
    case PaletteEvent::QueryInsert:
    case PaletteEvent::QueryDelete: result = 1; break;
    default: break;
    }
}

void CMainFrame::OnCachePaletteNotify(PaletteNotify& header, int& result)
{
    if (!cachePalette_) return;
    switch (header.event) {
    case PaletteEvent::CustomHelp: ShowAlert(AlertInfo, kCachePaletteHelp); break;
    case PaletteEvent::ToolbarChange: cachePalette_->Relayout(); break;
    case PaletteEvent::Reset:
        // Goes back to the last saved set; when none can be read, the present buttons stay and are
        // only laid out again.
        cachePalette_->RestoreState();
        cachePalette_->Relayout();
        result = 1;
        break;
    case PaletteEvent::BeginAdjust:
        // Saving at the start of an adjustment gives the Reset above a set to return to.
        cachePalette_->SaveState();
        result = 0;
        break;
    case PaletteEvent::GetButtonInfo: result = GetSymbolButtonInfo(header.index, header.info) ? 1 : 0; break;
    case PaletteEvent::Click:
        if (PaletteOfSymbol(header.command) >= 0) InsertSymbolChar(SymbolCommandToChar(header.command));
        break;
    case PaletteEvent::QueryInsert:
    case PaletteEvent::QueryDelete: result = 1; break;
    default: break;
    }
}

// Handles both the buttons that drop palettes down and the symbols themselves; false means the
// command is not for the palettes, or that a toggle came without an active view.
bool CMainFrame::OnPaletteCommand(unsigned id)
{
    LumenwriteApp* app = GetShellApp();
    const bool view = app && app->ActiveView();
    if (PaletteOfToggle(id) >= 0) {
        // The editing view answers these: without one they are nobody's.
        if (!view) return false;
        TogglePalette(id);
        return true;
    }
    const int palette = PaletteOfSymbol(id);
    if (palette < 0) return false;
    // A read-only document is told and left alone, as the view does with
    // its own changing commands.
    LumenwriteView* active = app ? app->ActiveView() : nullptr;
    if (active && !active->MayChange()) {
        ShowAlert(AlertWarning, alertid::kReadOnly, active->GetDocument().GetDocumentPath(true).c_str());
        return true;
    }
    // The click inserts the symbol; the command then closes a dropped-down
    // palette.
    PaletteNotify click;
    click.barId = PaletteTable()[static_cast<std::size_t>(palette)].id;
    click.command = id;
    int result = 0;
    OnPaletteNotify(click, result);
    // Closed after the insertion, using the toggle of the palette that holds the symbol, whether
    // or not that palette was the source of the command.
    if (view) ClosePaletteAfterUse(id, PaletteTable()[static_cast<std::size_t>(palette)].toggle);
    return true;
}

bool CMainFrame::OnUpdatePaletteCommand(unsigned id, QAction* action)
{
    if (PaletteOfSymbol(id) >= 0) {
        // A symbol's item (Insert > Greek Letter) goes into a document that
        // may change, as the other Insert items do.
        LumenwriteApp* app = GetShellApp();
        LumenwriteView* view = app ? app->ActiveView() : nullptr;
        // Without an active view there is no document to change, so the item is disabled as well.
        action->setEnabled(view && view->MayChange());
        return true;
    }
    const int index = PaletteOfToggle(id);
    if (index < 0) return false;
    // The button follows its palette; the enabled state is left alone.
    SyncPaletteButton(Palette(index), index);
    return true;
}
