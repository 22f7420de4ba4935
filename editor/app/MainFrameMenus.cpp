// The main frame's menus at run time: the typesetting menu and the symbol
// palettes' menu put in at the first activation of a document window, the
// items rewritten each time a menu opens (About, Undo and the caret's
// context section, the mathematics/text switch, the user's tools), and the
// rules by which the frame enables the commands that no view or document
// decides.
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <filesystem>
#include <system_error>

#include "AlertSink.h"
#include "AppResources.h"
#include "FileSpec.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "OptionSlots.h"
#include "RegistryEntry.h"
#include "StringIds.h"
#include "SymbolChars.h"
#include "TextConvert.h"
#include "ViewCommands.h"
#include "ViewFiles.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "editor/requests/SettingKeys.h"

namespace {

constexpr int kRead = RegistryStore::kHiveUserThenMachine;
constexpr unsigned kReadOnlyPane = 93;

QString ResText(unsigned id) { return QString::fromUtf8(GetResText(id).c_str()); }

TextString ReadSettingText(int section, int key) { return TextString(viewfiles::ReadText(section, key).c_str()); }

bool FileExists(const TextString& path)
{
    std::error_code error;
    return !path.IsEmpty() && std::filesystem::is_regular_file(path.c_str(), error);
}

// The command ids of an item (0 for separators, pop-ups and foreign items).
unsigned CommandOf(const QAction* action)
{
    if (action->isSeparator() || action->menu()) return 0;
    bool ok = false;
    const unsigned id = action->data().toUInt(&ok);
    return ok ? id : 0;
}

// Takes the command out of every menu of the bar, cascading ones too.
void RemoveCommandFrom(QMenu* menu, QAction* command)
{
    menu->removeAction(command);
    for (QAction* item : menu->actions())
        if (item->menu()) RemoveCommandFrom(item->menu(), command);
}

bool InRange(unsigned id, unsigned first, unsigned last) { return id >= first && id <= last; }

// The help document of a command: where its setting points, after the
// installation's variables are put in; 0 for other commands.
int HelpDocumentKey(unsigned id)
{
    switch (id) {
    case viewcmd::kHelpDocumentFirst: return 652;
    case viewcmd::kHelpDocumentSecond: return 654;
    case viewcmd::kHelpDocumentThird: return 656;
    case viewcmd::kHelpContents: return 653;
    default: return 0;
    }
}

}  // namespace

// Qt keeps a maximised document window's controls beside the menu bar, not
// in front of its pop-ups: the bar's positions never shift.
bool CMainFrame::MenuBarShifted() const { return false; }

// A dialog frame that holds the program modal runs over the frame: one
// hosted through BeginHostedFrame, or any modal dialog Qt runs.
bool CMainFrame::ModalHosted() const
{
    return (!HasNoHostedFrame() && HostedFrameCount() > 0) || QApplication::activeModalWidget() != nullptr;
}

void CMainFrame::InsertMenu23()
{
    if (menu23Inserted_) return;
    const int position = MenuBarShifted() ? 7 : 6;
    if (!InsertMenuPopup(GetAppResourceHandle(), 23, position, GetResText(kTypesetMenuTitle).str())) return;
    menu23Inserted_ = true;
}

void CMainFrame::InsertMenu24()
{
    if (menu24Inserted_) return;
    const QList<QAction*> items = menuBar()->actions();
    const int position = MenuBarShifted() ? 3 : 2;
    QMenu* parent = position < items.size() ? items[position]->menu() : nullptr;
    if (!AppendMenuPopup(parent, GetAppResourceHandle(), 24, GetResText(kSymbolsMenuTitle).str())) return;
    menu24Inserted_ = true;
}

void CMainFrame::OnInitMenu(QMenuBar* bar)
{
    if (!menuTestsDone_) {
        menuTestsDone_ = true;
        fileAPresent_ = FileExists(ReadSettingText(1333, 1334));
        fileBPresent_ = FileExists(ReadSettingText(1309, 1310));
    }
    const auto remove = [this, bar](unsigned id) {
        QAction* command = FindCommandAction(id);
        if (!command) return;
        bar->removeAction(command);
        for (QAction* item : bar->actions())
            if (item->menu()) RemoveCommandFrom(item->menu(), command);
    };
    if (!fileAPresent_) remove(viewcmd::kRunProgramB);
    if (!fileBPresent_) remove(viewcmd::kRunProgramA);
    if (QAction* about = FindCommandAction(viewcmd::kAppAbout)) {
        const TextString format = GetResText(stringid::kAboutMenuFormat);
        about->setText(QString::fromUtf8(FormatText(format.c_str(), kProductName).c_str()));
    }
}

void CMainFrame::OnInitMenuPopup(QMenu* popup, int index, bool systemMenu)
{
    if (systemMenu) {
        if (ModalHosted()) {
            ErrorBeep();
            return;
        }
        afx::CMDIFrameWnd::OnInitMenuPopup(popup, index, systemMenu);
        return;
    }
    LumenwriteApp* app = GetShellApp();
    QMdiSubWindow* active = MDIClient() ? MDIClient()->activeSubWindow() : nullptr;
    const QList<QAction*> bar = menuBar()->actions();
    if (app && active && index >= 0 && index < bar.size() && bar[index]->menu() == popup) {
        const int p = MenuBarShifted() ? index - 1 : index;
        OptionSlots& slots = app->AppOptionSlots();
        if (p == 1) {
            // The caret's context section of the previous opening goes first.
            while (!popup->actions().isEmpty()) {
                QAction* last = popup->actions().last();
                if (!last->isSeparator() && !InRange(CommandOf(last), viewcmd::kFirstContextItem, viewcmd::kLastContextItem)) break;
                popup->removeAction(last);
                if (last->isSeparator()) delete last;
            }
            LumenwriteDoc* document = app->ActiveDocument();
            // A read-only file's document takes typing too: its Undo item
            // names the edit like any other's.
            if (document) {
                if (QAction* undo = FindCommandAction(viewcmd::kEditUndo)) {
                    // The caret's context is not described again after
                    // every edit (a change made over a selection leaves it
                    // as it was): the view tells the last change as it is.
                    if (LumenwriteView* view = app->ActiveView()) slots.SetValue(1, std::max(view->LastChangeKind(), 0));
                    const unsigned name = viewcmd::UndoKindName(slots.Value(1));
                    const TextString what = name ? GetResText(name) : TextString();
                    const TextString format = GetResText(stringid::kUndoMenuFormat);
                    undo->setText(QString::fromUtf8(FormatText(format.c_str(), what.c_str()).c_str()));
                }
            }
            if (document && !document->IsReadOnly()) {
                if (slots.KeyCount() > 0) {
                    popup->addSeparator();
                    for (int key : {6, 1, 2, 4, 5, 3, 7}) {
                        if (!slots.HasKey(key)) continue;
                        const unsigned command = viewcmd::kFirstContextItem + static_cast<unsigned>(key - 1);
                        QAction* item = CommandAction(command);
                        item->setText(ResText(command));
                        popup->addAction(item);
                    }
                }
            }
        } else if (p == 2 && !popup->actions().isEmpty()) {
            const bool inMathematics = slots.Value(0) != 0;
            QAction* replacement = CommandAction(inMathematics ? viewcmd::kTextMode : viewcmd::kMathMode);
            replacement->setText(ResText(inMathematics ? 6705 : 6704));
            QAction* first = popup->actions().first();
            if (first != replacement) {
                popup->insertAction(first, replacement);
                popup->removeAction(first);
            }
        } else if (p == (menu23Inserted_ ? 7 : 6)) {
            FillToolEntries(popup);
        }
    }
    afx::CMDIFrameWnd::OnInitMenuPopup(popup, index, systemMenu);
}

void CMainFrame::FillToolEntries(QMenu* popup)
{
    for (QAction* item : popup->actions())
        if (InRange(CommandOf(item), viewcmd::kFirstUserTool, viewcmd::kLastUserTool)) popup->removeAction(item);
    if (!popup->actions().isEmpty() && popup->actions().last()->isSeparator()) {
        QAction* separator = popup->actions().last();
        popup->removeAction(separator);
        delete separator;
    }
    const std::vector<viewcmd::UserToolEntry> tools = viewcmd::ShownUserTools();
    if (!tools.empty()) popup->addSeparator();
    for (const viewcmd::UserToolEntry& tool : tools) {
        QAction* item = CommandAction(tool.command);
        item->setText(QString::fromUtf8(tool.caption.c_str()));
        popup->addAction(item);
    }
}

void CMainFrame::InstallMenuCommands()
{
    SetCommandHandler(viewcmd::kStatusBar, [this] {
        if (QStatusBar* bar = status_.Bar()) bar->setHidden(!bar->isHidden());
    });
    SetCommandHandler(viewcmd::kToolBars, [this] { OnToolbarsDialog(); });
}

bool CMainFrame::UpdateFrameCommand(unsigned id, QAction* action)
{
    LumenwriteApp* app = GetShellApp();
    // The status bar's item shows whether the bar is there.
    if (id == viewcmd::kStatusBar) {
        action->setEnabled(status_.Bar() != nullptr);
        action->setCheckable(true);
        action->setChecked(status_.Bar() && !status_.Bar()->isHidden());
        return true;
    }
    const bool modal = ModalHosted();
    const bool windowActive = MDIClient() && MDIClient()->activeSubWindow();
    if (id == viewcmd::kTagAppearance || id == viewcmd::kTagKeys || id == viewcmd::kWholeObject || id == viewcmd::kAutoSubstitution ||
        InRange(id, viewcmd::kFirstUserTool, viewcmd::kLastUserTool) || id == viewcmd::kCloseAll ||
        InRange(id, viewcmd::kFirstWindowCommand, viewcmd::kLastWindowCommand) || InRange(id, 0xFF00, 0xFF0A)) {
        action->setEnabled(!modal && windowActive);
        return true;
    }
    if (id == viewcmd::kSpellCheck) {
        int on = 0;
        IniDbase* settings = app ? app->Settings() : nullptr;
        LumenwriteView* view = app ? app->ActiveView() : nullptr;
        action->setEnabled(settings && settings->GetInt(setting::kSpellCheck, setting::kSpellCheckCurrentLanguage, on, kRead) && on != 0 &&
                           view && !view->GetDocument().IsReadOnly());
        return true;
    }
    if (InRange(id, viewcmd::kFirstComputeCommand, viewcmd::kLastComputeCommand)) {
        action->setEnabled(false);
        return true;
    }
    if (id == viewcmd::kOutsideDocument || InRange(id, 0xE135, 0xE13F) || id == viewcmd::kAppExit || InRange(id, 0xE150, 0xE151) ||
        id == 0xE803 || InRange(id, 0xE900, 0xEA21)) {
        action->setEnabled(!modal);
        return true;
    }
    // Search Help with an index of the help documents.
    if (id == viewcmd::kHelpSearch) {
        action->setEnabled(!modal && app && !app->HelpIndexPath().empty());
        return true;
    }
    if (const int key = HelpDocumentKey(id)) {
        bool enabled = false;
        if (!modal) {
            TextString path = ReadSettingText(650, key);
            if (IniDbase* settings = app ? app->Settings() : nullptr) settings->ExpandVariables(path, 650, "%INS_");
            enabled = !path.IsEmpty() && (FileSpec(path).IsUrl() || FileExists(path));
        }
        action->setEnabled(enabled);
        return true;
    }
    // Routed to a handler that leaves them as they are; the palette
    // commands keep their state too (their buttons follow the palettes).
    return id == viewcmd::kKeepStateCommand || InRange(id, viewcmd::kFirstKeepStateCommand, viewcmd::kLastKeepStateCommand) ||
           InRange(id, viewcmd::kFirstPaletteToggle, viewcmd::kLastPaletteToggle);
}

void CMainFrame::UpdateStatusPanes()
{
    if (!status_.Bar()) return;
    LumenwriteApp* app = GetShellApp();
    LumenwriteView* view = app ? app->ActiveView() : nullptr;
    if (!view) return;
    for (int pane = 0; pane < status_.PaneCount(); ++pane) {
        if (status_.PaneId(pane) != kReadOnlyPane) continue;
        status_.SetPaneText(pane, GetResText(view->GetDocument().IsReadOnly() ? kReadOnlyPane : 4088).str());
    }
}
