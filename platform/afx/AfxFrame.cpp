// Frames, control bars and the status bar.
#include "Afx.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QStatusBar>
#include <QTimer>

#include "AppResources.h"

namespace afx {
namespace {

// Builds a main window's menus, tool bars, status panes and shortcuts from program resources and
// ties them together through one QAction per command id. CommandAction makes that action on first
// demand, so a menu item, a tool button and a key with the same id share its text, icon and
// enabled state, and triggering it reaches OnCommand, which looks up the handler. Opening a menu
// leads through OnMenuAboutToShow to OnUpdateCommand, which refreshes the shared action. Closing
// runs through closeEvent, OnClose and DestroyWindow, with destroyed_ and closing_ keeping a
// nested close from starting over.
Qt::ToolBarArea AreaOf(std::uint32_t side)
{
    switch (side) {
    case CBRS_ALIGN_BOTTOM: return Qt::BottomToolBarArea;
    case CBRS_ALIGN_LEFT: return Qt::LeftToolBarArea;
    case CBRS_ALIGN_RIGHT: return Qt::RightToolBarArea;
    default: return Qt::TopToolBarArea;
    }
}

// Tests each side bit separately, so sides combine: top and left together give both areas, and 0
// gives none.
Qt::ToolBarAreas AreasOf(std::uint32_t sides)
{
    Qt::ToolBarAreas areas;
    if (sides & CBRS_ALIGN_TOP) areas |= Qt::TopToolBarArea;
    if (sides & CBRS_ALIGN_BOTTOM) areas |= Qt::BottomToolBarArea;
    if (sides & CBRS_ALIGN_LEFT) areas |= Qt::LeftToolBarArea;
    if (sides & CBRS_ALIGN_RIGHT) areas |= Qt::RightToolBarArea;
    return areas;
}

// Fills the menu recursively, one level of QMenu per pop-up item. Command items reuse the frame's
// shared action, so the text set here also replaces the text that an earlier menu gave the same
// command.
void BuildMenu(CFrameWnd* frame, QMenu* menu, const std::vector<MenuItemTemplate>& items)
{
    for (const MenuItemTemplate& item : items) {
        if (item.IsSeparator()) {
            menu->addSeparator();
        } else if (item.IsPopup()) {
            QMenu* sub = menu->addMenu(QString::fromUtf8(item.text.c_str()));
            BuildMenu(frame, sub, item.items);
        } else {
            QAction* action = frame->CommandAction(item.id);
            action->setText(QString::fromUtf8(item.text.c_str()));
            if (item.flags & lwp::kMenuChecked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            // Only the starting state: OnUpdateCommand sets the enabled state again when the menu
            // opens.
            if (item.flags & lwp::kMenuGrayed) action->setEnabled(false);
            menu->addAction(action);
        }
    }
    // Each level is connected for itself, so a cascading menu refreshes its own items when it
    // opens.
    QObject::connect(menu, &QMenu::aboutToShow, frame, [frame, menu] { frame->OnMenuAboutToShow(menu); });
}

}  // namespace

// ---- Control bars -----------------------------------------------------------------------

CControlBar::CControlBar(CFrameWnd* frame, unsigned id) : QToolBar(frame), frame_(frame), id_(id)
{
    // QMainWindow's saveState and restoreState recognise tool bars by object name, so the name has
    // to be unique in the frame and stay the same between runs for a saved layout to fit.
    setObjectName(QStringLiteral("Bar%1").arg(id));
}

void CControlBar::SetBarStyle(std::uint32_t style)
{
    style_ = style;
    setToolTipDuration((style & CBRS_TOOLTIPS) ? -1 : 0);
    for (QAction* action : actions()) {
        if (!(style & CBRS_TOOLTIPS)) action->setToolTip(QString());
    }
}

// With no sides at all the bar also stops being movable, so the user cannot drag it out of its
// place.
void CControlBar::EnableDocking(std::uint32_t sides)
{
    docking_ = sides;
    setAllowedAreas(AreasOf(sides));
    setMovable(sides != 0);
}

// Returns 0 for a floating bar, for a bar without a frame and for one that the frame has in no
// tool bar area; DockControlBarAfter relies on this to tell whether there is a row to join.
std::uint32_t CControlBar::DockedSide() const
{
    if (isWindow() || !frame_) return 0;
    switch (frame_->toolBarArea(const_cast<CControlBar*>(this))) {
    case Qt::TopToolBarArea: return CBRS_ALIGN_TOP;
    case Qt::BottomToolBarArea: return CBRS_ALIGN_BOTTOM;
    case Qt::LeftToolBarArea: return CBRS_ALIGN_LEFT;
    case Qt::RightToolBarArea: return CBRS_ALIGN_RIGHT;
    default: return 0;
    }
}

CToolBar::CToolBar(CFrameWnd* frame, unsigned id) : CControlBar(frame, id) {}

// Keeps buttons_, actions_ and images_ parallel, one entry per button, so an index means the same
// in all three. Command 0 is a separator, held as a null action and image -1.
bool CToolBar::Create(std::uint32_t style, const std::vector<std::uint16_t>& buttons, unsigned smallBitmap, unsigned largeBitmap,
                      bool largeButtons)
{
    buttons_ = buttons;
    smallBitmap_ = smallBitmap;
    largeBitmap_ = largeBitmap;
    large_ = largeButtons;
    const lwp::ModuleHandle module = GetAppResourceHandle();
    int slot = 0;
    for (std::uint16_t command : buttons_) {
        if (!command) {
            addSeparator();
            actions_.push_back(nullptr);
            images_.push_back(-1);
            continue;
        }
        QAction* action = frame_->CommandAction(command);
        const std::string tip = CommandTipText(module, command);
        if (!tip.empty()) action->setToolTip(QString::fromUtf8(tip.c_str()));
        addAction(action);
        actions_.push_back(action);
        // Separators use up no picture in the strip: commands {A, 0, B} get images {0, -1, 1}.
        images_.push_back(slot++);
    }
    // Must follow the loop, because widgetForAction finds a button to size only once its action is
    // in the bar.
    LoadImages();
    // Comes last because SetBarStyle walks the actions already added, and overrides the tips set
    // above when the style lacks CBRS_TOOLTIPS.
    SetBarStyle(style);
    return true;
}

// Cuts the icons out of one horizontal strip of equal pictures and sizes the buttons to match. It
// can run again after any change of size or image, since it works only from large_, the bitmap ids
// and the parallel lists.
void CToolBar::LoadImages()
{
    const QSize image = large_ ? QSize(24, 23) : QSize(16, 15);
    const QSize button = large_ ? QSize(32, 30) : QSize(24, 22);
    const QImage strip = LoadBitmapResource(GetAppResourceHandle(), large_ ? largeBitmap_ : smallBitmap_);
    setIconSize(image);
    for (size_t i = 0; i < actions_.size(); ++i) {
        QAction* action = actions_[i];
        if (!action) continue;
        const int slot = images_[i];
        // The whole picture must lie inside the strip: small slot 2 covers x from 32 up to 48, so
        // the strip needs at least 48 pixels of width. Otherwise the action keeps the icon it had.
        if (!strip.isNull() && (slot + 1) * image.width() <= strip.width()) {
            action->setIcon(
                QIcon(QPixmap::fromImage(strip.copy(slot * image.width(), 0, image.width(), std::min(image.height(), strip.height())))));
        }
        if (QWidget* w = widgetForAction(action)) w->setFixedSize(button);
    }
}

// The new size is remembered even when a bitmap id is 0, but the pictures and button sizes change
// only when both bitmaps were given.
void CToolBar::SetLargeButtons(bool large)
{
    if (large == large_) return;
    large_ = large;
    if (smallBitmap_ && largeBitmap_) LoadImages();
}

// Null means either an index out of range or a separator, so callers have to check before using
// the result.
QAction* CToolBar::ButtonAction(int index) const
{
    if (index < 0 || index >= static_cast<int>(actions_.size())) return nullptr;
    return actions_[static_cast<size_t>(index)];
}

// The control gets no entry in actions_, so it does not shift the indexes used by ButtonAction,
// SetButton and ButtonImage.
void CToolBar::AddControl(QWidget* control) { addWidget(control); }

void CToolBar::SetButton(int index, unsigned command, int image)
{
    if (index < 0 || index >= static_cast<int>(actions_.size()) || !actions_[static_cast<size_t>(index)]) return;
    const size_t at = static_cast<size_t>(index);
    // Leaves the bar untouched when nothing changes, so repeated calls with the same command and
    // image cost no relayout.
    if (buttons_[at] == command && images_[at] == image) return;
    QAction* old = actions_[at];
    QAction* action = frame_->CommandAction(command);
    const std::string tip = CommandTipText(GetAppResourceHandle(), command);
    if (!tip.empty()) action->setToolTip(QString::fromUtf8(tip.c_str()));
    insertAction(old, action);
    removeAction(old);
    actions_[at] = action;
    buttons_[at] = static_cast<std::uint16_t>(command);
    images_[at] = image;
    LoadImages();
}

// Returns -1 for a separator as well as for an index out of range.
int CToolBar::ButtonImage(int index) const
{
    return index >= 0 && index < static_cast<int>(images_.size()) ? images_[static_cast<size_t>(index)] : -1;
}

CDialogBar::CDialogBar(CFrameWnd* frame, unsigned id) : CControlBar(frame, id) {}

// Loads the template before making any widget, so a failed load returns false with body_
// unchanged.
bool CDialogBar::Create(unsigned templateId, std::uint32_t style)
{
    DialogTemplate dialog;
    if (!LoadDialogTemplate(GetAppResourceHandle(), templateId, dialog)) return false;
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("Body%1").arg(templateId));
    const QSize size = BuildDialogControls(dialog, body_);
    // The controls sit at places taken from the template, so the body is held at the size
    // BuildDialogControls returned instead of stretching with the bar.
    body_->setFixedSize(size);
    addWidget(body_);
    SetBarStyle(style);
    return true;
}

QWidget* CDialogBar::GetDlgItem(unsigned id) const { return afx::GetDlgItem(body_, id); }

void CDialogBar::EnableControls(bool on)
{
    if (body_) body_->setEnabled(on);
}

// The button size is ignored because the body has a fixed size; the layout around it is only told
// to look at it again.
void CDialogBar::RelayoutForButtonSize(bool)
{
    if (body_) body_->updateGeometry();
}

// ---- Status bar ---------------------------------------------------------------------------

bool CStatusBarPanes::Create(CFrameWnd* frame, unsigned id)
{
    bar_ = new QStatusBar(frame);
    bar_->setObjectName(QStringLiteral("Bar%1").arg(id));
    bar_->setSizeGripEnabled(true);
    frame->setStatusBar(bar_);
    return true;
}

// Needs Create first, as the panes are children of bar_. Panes are appended to panes_ and ids_
// together, so one index serves both, and a second call adds after the existing panes.
bool CStatusBarPanes::SetIndicators(const std::vector<unsigned>& ids)
{
    if (!bar_) return false;
    const lwp::ModuleHandle module = GetAppResourceHandle();
    for (unsigned id : ids) {
        auto* pane = new QLabel(bar_);
        pane->setObjectName(QStringLiteral("Pane%1").arg(panes_.size()));
        // Id 0 makes a pane with no minimum width. For other ids the resource string only sets the
        // width; the text itself comes later through SetPaneText.
        if (id) {
            char buffer[64];
            if (lwp::LoadString(module, id, buffer, sizeof buffer) > 0) {
                // An indicator's pane is as wide as its text.
                pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QString::fromUtf8(buffer)) + 8);
            }
        }
        bar_->addPermanentWidget(pane, 0);
        panes_.push_back(pane);
        ids_.push_back(id);
    }
    return true;
}

void CStatusBarPanes::SetPaneStretch(int index, bool stretch)
{
    if (index < 0 || index >= PaneCount()) return;
    QLabel* pane = panes_[static_cast<size_t>(index)];
    bar_->removeWidget(pane);
    // Permanent widgets keep their order; re-adding all keeps it too.
    for (size_t i = 0; i < panes_.size(); ++i) bar_->removeWidget(panes_[i]);
    // The "stretch" property remembers each pane's setting while all are added again. Stretching
    // pane 0 and then pane 2 therefore leaves both wide until SetPaneStretch(0, false) is called.
    for (size_t i = 0; i < panes_.size(); ++i) {
        const bool wide = static_cast<int>(i) == index ? stretch : panes_[i]->property("stretch").toBool();
        panes_[i]->setProperty("stretch", wide);
        bar_->addPermanentWidget(panes_[i], wide ? 1 : 0);
        // QStatusBar hides a widget when it removes it, so each pane has to be shown again after
        // it is added back.
        panes_[i]->show();
    }
}

void CStatusBarPanes::SetPaneText(int index, const std::string& text)
{
    if (index < 0 || index >= PaneCount()) return;
    // The panes are set after every keystroke, mostly to what they show:
    // a label given its own text again still lays the status bar out anew.
    const QString shown = QString::fromUtf8(text.c_str());
    if (panes_[static_cast<size_t>(index)]->text() != shown) panes_[static_cast<size_t>(index)]->setText(shown);
}

std::string CStatusBarPanes::PaneText(int index) const
{
    if (index < 0 || index >= PaneCount()) return std::string();
    return panes_[static_cast<size_t>(index)]->text().toStdString();
}

// Returns 0 for an index out of range, which looks the same as a pane created with id 0.
unsigned CStatusBarPanes::PaneId(int index) const
{
    if (index < 0 || index >= PaneCount()) return 0;
    return ids_[static_cast<size_t>(index)];
}

// ---- Frames ---------------------------------------------------------------------------------

CFrameWnd::CFrameWnd() { setAttribute(Qt::WA_DeleteOnClose, false); }

// The timers are created without a parent, so Qt does not delete them with the frame and they are
// freed here.
CFrameWnd::~CFrameWnd()
{
    for (auto& [id, timer] : timers_) delete timer;
}

// Returns the same action for an id each time, created on first use and owned by the frame. Menus
// and bars only borrow it, so deleting one of them leaves the command working elsewhere.
QAction* CFrameWnd::CommandAction(unsigned id)
{
    if (QAction* found = FindCommandAction(id)) return found;
    auto* action = new QAction(this);
    action->setData(id);
    action->setObjectName(QStringLiteral("Command%1").arg(id));
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    actions_[id] = action;
    return action;
}

// Looks up without creating, so null means that no menu, bar or shortcut has asked for the command
// yet.
QAction* CFrameWnd::FindCommandAction(unsigned id) const
{
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

void CFrameWnd::SetCommandHandler(unsigned id, std::function<void()> handler) { handlers_[id] = std::move(handler); }

// Returns false when no handler is set for the id or the stored function is empty, so a caller can
// tell that nothing ran.
bool CFrameWnd::OnCommand(unsigned id)
{
    const auto found = handlers_.find(id);
    if (found == handlers_.end() || !found->second) return false;
    found->second();
    return true;
}

void CFrameWnd::OnMenuAboutToShow(QMenu* menu)
{
    // A pop-up of the menu bar opens the menu first; its index counts the
    // bar's items from 0. Cascading pop-ups have their place in their
    // parent menu.
    int index = -1;
    QMenuBar* bar = menuBar();
    // Gives -1 for a menu that is not directly on the bar, which sends the search on to the parent
    // menu below.
    if (bar) index = static_cast<int>(bar->actions().indexOf(menu->menuAction()));
    if (index >= 0) OnInitMenu(bar);
    if (index < 0)
        if (auto* parent = qobject_cast<QMenu*>(menu->parentWidget()))
            index = static_cast<int>(parent->actions().indexOf(menu->menuAction()));
    // Runs even when neither place was found, so a free-standing context menu has its commands
    // refreshed too, with index -1.
    OnInitMenuPopup(menu, index, false);
}

void CFrameWnd::OnInitMenu(QMenuBar*) {}

void CFrameWnd::OnInitMenuPopup(QMenu* popup, int, bool)
{
    for (QAction* action : popup->actions()) {
        bool ok = false;
        const unsigned id = action->data().toUInt(&ok);
        // Separators and submenu entries carry no id in their data, so the conversion fails and
        // they are skipped.
        if (ok && id) OnUpdateCommand(id, action);
    }
}

void CFrameWnd::OnUpdateCommand(unsigned id, QAction* action)
{
    // A command nobody handles cannot be chosen.
    action->setEnabled(handlers_.count(id) != 0);
}

// The template is read first, so a failure leaves the present menu bar in place. On success
// setMenuBar disposes of the old bar, while the command actions survive because the frame owns
// them.
bool CFrameWnd::LoadMenuBar(lwp::ModuleHandle module, unsigned id)
{
    std::vector<MenuItemTemplate> items;
    if (!LoadMenuTemplate(module, id, items)) return false;
    QMenuBar* bar = new QMenuBar(this);
    for (const MenuItemTemplate& item : items) {
        if (item.IsPopup()) {
            QMenu* menu = bar->addMenu(QString::fromUtf8(item.text.c_str()));
            BuildMenu(this, menu, item.items);
        } else if (!item.IsSeparator()) {
            QAction* action = CommandAction(item.id);
            action->setText(QString::fromUtf8(item.text.c_str()));
            bar->addAction(action);
        }
    }
    setMenuBar(bar);
    return true;
}

// Takes the contents of the template's first pop-up and shows them under the given title instead
// of the template's text. Returns null when the template cannot be loaded or has no pop-up;
// otherwise the menu belongs to parent.
QMenu* CFrameWnd::LoadMenuPopup(lwp::ModuleHandle module, unsigned id, const std::string& title, QWidget* parent)
{
    std::vector<MenuItemTemplate> items;
    if (!LoadMenuTemplate(module, id, items)) return nullptr;
    auto popup = std::find_if(items.begin(), items.end(), [](const MenuItemTemplate& item) { return item.IsPopup(); });
    if (popup == items.end()) return nullptr;
    auto* menu = new QMenu(QString::fromUtf8(title.c_str()), parent);
    BuildMenu(this, menu, popup->items);
    return menu;
}

QMenu* CFrameWnd::InsertMenuPopup(lwp::ModuleHandle module, unsigned id, int position, const std::string& title)
{
    QMenuBar* bar = menuBar();
    QMenu* menu = LoadMenuPopup(module, id, title, bar);
    if (!menu) return nullptr;
    const QList<QAction*> actions = bar->actions();
    // The menu goes before the item now at position. On a bar of 4 items, position 1 makes it the
    // second, while -1 or 4 puts it at the end.
    if (position >= 0 && position < actions.size()) bar->insertMenu(actions[position], menu);
    else bar->addMenu(menu);
    return menu;
}

QMenu* CFrameWnd::AppendMenuPopup(QMenu* parent, lwp::ModuleHandle module, unsigned id, const std::string& title)
{
    // Giving the menu its parent here also lets OnMenuAboutToShow find its index through
    // parentWidget.
    QMenu* menu = parent ? LoadMenuPopup(module, id, title, parent) : nullptr;
    if (menu) parent->addMenu(menu);
    return menu;
}

// Removes the first menu at or after from whose title matches exactly, including any & mnemonic
// mark. A negative from counts as 0.
bool CFrameWnd::RemoveMenuPopup(int from, const std::string& title)
{
    QMenuBar* bar = menuBar();
    const QList<QAction*> actions = bar->actions();
    for (int i = std::max(from, 0); i < actions.size(); ++i) {
        QMenu* menu = actions[i]->menu();
        if (!menu || actions[i]->text() != QString::fromUtf8(title.c_str())) continue;
        bar->removeAction(actions[i]);
        // Takes its submenus along, as they are its children, but not the command actions, which
        // the frame owns.
        delete menu;
        return true;
    }
    return false;
}

bool CFrameWnd::LoadAccelerators(lwp::ModuleHandle module, unsigned id)
{
    std::vector<AccelEntry> entries;
    if (!LoadAccelTable(module, id, entries)) return false;
    // Keys are gathered per command first because setShortcuts replaces the whole list: with two
    // keys for one command, setting them one by one would keep only the last.
    std::map<unsigned, QList<QKeySequence>> keys;
    for (const AccelEntry& entry : entries) {
        const std::string text = AccelKeyText(entry);
        if (!text.empty()) keys[entry.command].append(QKeySequence(QString::fromStdString(text)));
    }
    for (auto& [command, sequences] : keys) {
        QAction* action = CommandAction(command);
        action->setShortcuts(sequences);
        action->setShortcutContext(Qt::WindowShortcut);
        // The frame keeps every command's action, so that the key works
        // whether or not a menu shows the command.
        addAction(action);
    }
    return true;
}

void CFrameWnd::SetTimer(unsigned id, int milliseconds)
{
    // A reference into the map, so the timer made below is stored at once. Calling again with the
    // same id reuses that timer and restarts it with the new interval.
    QTimer*& timer = timers_[id];
    if (!timer) {
        timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    timer->start(milliseconds);
}

// Only stops the timer; it stays in the map for a later SetTimer and is deleted with the frame.
void CFrameWnd::KillTimer(unsigned id)
{
    const auto found = timers_.find(id);
    if (found != timers_.end()) found->second->stop();
}

void CFrameWnd::OnTimer(unsigned) {}

void CFrameWnd::EnableDocking(std::uint32_t sides)
{
    dockSides_ = sides;
    setDockNestingEnabled(true);
}

void CFrameWnd::DockControlBar(CControlBar* bar, std::uint32_t side)
{
    if (!bar) return;
    // A floating bar is a window of its own and has to become a plain child widget again before it
    // can sit in a tool bar area.
    if (bar->isWindow()) bar->setWindowFlags(Qt::Widget);
    // A bar docked on a side starts a row of its own there, below (or
    // beside) the rows already on that side: bars docked one after the
    // other do not crowd into one row.
    const Qt::ToolBarArea area = AreaOf(side);
    bool rowsThere = false;
    for (QToolBar* other : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        rowsThere = rowsThere || (other != bar && !other->isWindow() && toolBarArea(other) == area);
    // The break goes after what the area already holds, so it must be added before the bar to put
    // the bar on the new row.
    if (rowsThere) addToolBarBreak(area);
    addToolBar(area, bar);
}

void CFrameWnd::DockControlBarAfter(CControlBar* bar, CControlBar* leftBar)
{
    if (!bar || !leftBar || bar == leftBar) return;
    RecalcLayout();
    if (!leftBar->DockedSide()) {
        DockControlBar(bar, CBRS_ALIGN_TOP);
        return;
    }
    if (bar->isWindow()) bar->setWindowFlags(Qt::Widget);
    // On leftBar's row just after it: put in before leftBar, then leftBar
    // again before it.
    insertToolBar(leftBar, bar);
    // Qt only inserts before a given bar, hence the two steps: a row [left] becomes [bar, left]
    // and then [left, bar].
    insertToolBar(bar, leftBar);
}

void CFrameWnd::FloatControlBar(CControlBar* bar, QPoint at)
{
    if (!bar) return;
    removeToolBar(bar);
    // Makes the bar a tool window that the frame still owns, so DockedSide reports 0. Changing the
    // parent hides a widget in Qt, so the bar has to be shown afterwards, for example with
    // ShowControlBar.
    bar->setParent(this, Qt::Tool);
    bar->move(at);
}

void CFrameWnd::ShowControlBar(CControlBar* bar, bool show)
{
    if (bar) bar->setVisible(show);
}

void CFrameWnd::RecalcLayout()
{
    if (QLayout* l = layout()) l->activate();
}

std::string CFrameWnd::SaveBarState() const { return saveState(1).toBase64().toStdString(); }

// Returns false without touching the layout for an empty string or bad base64. The version 1 must
// equal the one in SaveBarState, or restoreState refuses the data.
bool CFrameWnd::LoadBarState(const std::string& state)
{
    if (state.empty()) return false;
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(state), QByteArray::AbortOnBase64DecodingErrors);
    if (bytes.isEmpty()) return false;
    return restoreState(bytes, 1);
}

void CFrameWnd::OnClose() { DestroyWindow(); }

void CFrameWnd::DestroyWindow()
{
    if (destroyed_) return;
    // Set before close(), so that the closeEvent it sends accepts at once instead of calling
    // OnClose again.
    destroyed_ = true;
    for (auto& [id, timer] : timers_) timer->stop();
    close();
    CWinApp* app = AfxGetApp();
    // Only the application's main window ends the message loop; other frames just close.
    if (app && app->m_pMainWnd == this) app->PostQuitMessage(0);
}

void CFrameWnd::closeEvent(QCloseEvent* event)
{
    if (destroyed_ || closing_) {
        event->accept();
        return;
    }
    // Refused until OnClose decides: if it returns without calling DestroyWindow, the event stays
    // ignored and the window remains open.
    event->ignore();
    closing_ = true;
    OnClose();
    closing_ = false;
    // OnClose destroyed the window: its close() met the close under way,
    // which Qt does not run twice, so this event is the one that closes it.
    if (destroyed_) event->accept();
}

// The MDI area is the frame's child and central widget, so Qt deletes it together with the frame.
CMDIFrameWnd::CMDIFrameWnd() : client_(new QMdiArea(this))
{
    client_->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(client_);
}

}  // namespace afx
