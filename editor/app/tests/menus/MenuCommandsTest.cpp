// Every command a menu offers with a document open does something the user
// can see: it changes the document, the view, the windows, the bars or the
// clipboard, opens a dialog, or says why it cannot (an alert or the status
// line). An enabled command that does none of these leaves the user
// guessing; the table names each such command.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DocumentWindowFixture.h"
#include "EditController.h"
#include "EditDisplay.h"
#include "LumenwriteApp.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"

namespace {

using app_test::DocumentWindows;

// The enabled commands of every menu, opened as the user opens them.
void EnabledCommands(QMenu* menu, std::vector<std::pair<unsigned, std::string>>& out)
{
    Q_EMIT menu->aboutToShow();
    for (QAction* item : menu->actions()) {
        if (item->menu()) {
            EnabledCommands(item->menu(), out);
            continue;
        }
        bool ok = false;
        const unsigned id = item->data().toUInt(&ok);
        // A checked choice already in force (Zoom 100% at 100%) shows its
        // state by its mark.
        if (ok && id && item->isEnabled() && item->isVisible() && !item->isChecked())
            out.emplace_back(id, menu->title().remove('&').toStdString() + " > " + item->text().remove('&').toStdString());
    }
}

// What the user sees of the program, as far as a command can change it.
struct Seen {
    std::vector<std::string> documents;  // each document's text and changed mark
    std::vector<std::string> windows;  // document windows: title, place, state
    std::set<const QWidget*> topLevels;  // shown top-level windows
    std::string view;  // the active view: selection, caret, zoom, scroll
    std::string bars;  // shown bars and the status line's texts
    std::string clipboard;
    bool operator==(const Seen&) const = default;
};

Seen Look(LumenwriteApp& app, const std::function<std::string(LumenwriteView&)>& text)
{
    Seen seen;
    CMainFrame& frame = *app.MainFrame();
    for (LumenwriteDoc* document : app.Documents())
        seen.documents.push_back(std::to_string(document->IsModified()) + document->GetPathName().c_str());
    for (QMdiSubWindow* window : frame.MDIClient()->subWindowList()) {
        std::ostringstream out;
        out << window->windowTitle().toStdString() << ' ' << window->geometry().x() << ',' << window->geometry().y() << ' '
            << window->width() << 'x' << window->height() << ' ' << window->windowState() << ' ' << window->isVisible();
        seen.windows.push_back(out.str());
    }
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible()) seen.topLevels.insert(widget);
    if (LumenwriteView* view = app.ActiveView()) {
        std::ostringstream out;
        out << view->HasSelection() << ' ' << view->GetZoom() << ' ' << view->CaretRect().x() << ',' << view->CaretRect().y() << ' '
            << (view->VerticalBar() ? view->VerticalBar()->value() : -1) << ' '
            << (view->HorizontalBar() ? view->HorizontalBar()->value() : -1) << '\n'
            << text(*view);
        // The ends of the selection, where its highlight runs.
        if (EditController* controller = view->Controller()) {
            const auto place = [&out, controller](const EditPosition* position) {
                DrawPoint point;
                DrawExtent box;
                if (position && controller->Display()->PositionBox(*position, point, box)) out << ' ' << point.x << ',' << point.y;
                else out << " -";
            };
            place(&controller->Caret());
            place(controller->OtherEnd());
        }
        seen.view = out.str();
    }
    std::ostringstream bars;
    for (QToolBar* bar : frame.findChildren<QToolBar*>()) bars << bar->isVisible();
    if (QStatusBar* status = frame.StatusBar().Bar()) {
        bars << ' ' << status->isVisible() << ' ' << status->currentMessage().toStdString();
        for (int i = 0; i < frame.StatusBar().PaneCount(); ++i) bars << '|' << frame.StatusBar().PaneText(i);
    }
    seen.bars = bars.str();
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
        seen.clipboard = data->formats().join(',').toStdString() + ':' + data->text().toStdString();
    return seen;
}

class MenuCommands : public DocumentWindows {
protected:
    // The program with the document open, two characters of its text
    // selected, the frame shown and active.
    LumenwriteView* Prepare(const std::string& path)
    {
        app_.reset();
        if (!Start({path}) || !app_->ActiveView()) return nullptr;
        CMainFrame& frame = *app_->MainFrame();
        frame.resize(900, 700);
        frame.show();
        QApplication::setActiveWindow(&frame);
        LumenwriteView* view = app_->ActiveView();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
        QGuiApplication::clipboard()->setText(QStringLiteral("words from another program"));
        QApplication::processEvents();
        return view;
    }
};

// File > Exit ends the program and is tried by a person's hand
// (app_desktop_exit).

TEST_F(MenuCommands, EveryEnabledCommandDoesSomethingTheUserSees)
{
    const std::string path = WriteDocument("mixed.tex", "Words $xyz+abc$ more words.\n\nA second paragraph.\n");
    ASSERT_NE(Prepare(path), nullptr);
    std::vector<std::pair<unsigned, std::string>> commands;
    for (QAction* item : app_->MainFrame()->menuBar()->actions())
        if (item->menu()) EnabledCommands(item->menu(), commands);
    ASSERT_GT(commands.size(), 20u);

    int fileDialogs = 0;
    SetFileDialogHook([&fileDialogs](bool, const std::string&, std::string&) {
        ++fileDialogs;
        return false;
    });
    std::vector<std::string> silent;
    for (const auto& [command, name] : commands) {
        if (command == viewcmd::kAppExit) continue;
        SCOPED_TRACE(name);
        ASSERT_NE(Prepare(path), nullptr);
        // The document manager is a program of its own, which would stay
        // open after the test: one that ends at once stands in for it.
        if (command == viewcmd::kDocumentManager) app_->Settings()->WriteString(1317, 1318, TextString("true"), RegistryStore::kHiveUser);
        const auto text = [](LumenwriteView& view) { return MarkupText(view); };
        const Seen before = Look(*app_, text);
        const std::size_t alerts = shown_.size();
        const int dialogs = fileDialogs;
        // A dialog the command opens is seen and cancelled.
        bool dialogShown = false;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&dialogShown, &before] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(widget);
                if (dialog && dialog->isVisible() && !before.topLevels.count(dialog)) {
                    dialogShown = true;
                    dialog->reject();
                }
            }
        });
        watcher.start(20);
        const QPointer<QWidget> frame = app_->MainFrame();
        app_->MainFrame()->OnCommand(command);
        // What the command starts may answer a moment later; a typesetting
        // run answers when its programs have ended.
        const bool typesetting = command >= viewcmd::kFirstTypesetCommand && command <= viewcmd::kLastTypesetCommand;
        bool visible = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(typesetting ? 30 : 3);
        do {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            visible = dialogShown || shown_.size() != alerts || fileDialogs != dialogs || !frame || !frame->isVisible() ||
                      !(Look(*app_, text) == before);
        } while (!visible && std::chrono::steady_clock::now() < end);
        watcher.stop();
        if (!visible) silent.push_back(name + " (" + std::to_string(command) + ")");
    }
    std::ostringstream list;
    for (const std::string& name : silent) list << "\n  " << name;
    EXPECT_TRUE(silent.empty()) << "enabled, and nothing to be seen:" << list.str();
}

}  // namespace
