// The window layer: resources compiled by the resource compiler come back
// as menus, accelerators and dialog controls; frames route commands; the
// application's loop runs idle work and ends when its main frame closes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "RcCompiler.h"
#include "platform/afx/Afx.h"
#include "platform/registry/Registry.h"

namespace {

// Qt allows one application object per process and needs it before any widget, so the tests call
// this first. The object is never deleted, and argc and argv are static because QApplication keeps
// referring to them.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "afx_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Takes a script through the compiler, the bundle format and the module loader, so the tests read
// real resource bytes. A compile error is only an EXPECT, because ASSERT cannot be used in a
// function that returns a value; callers check the module instead.
std::unique_ptr<lwp::ResModule> Compile(const std::string& script)
{
    std::vector<lwp::BundleItem> items;
    std::string error;
    EXPECT_TRUE(rescomp::CompileScript(script, "test.rc", items, error)) << error;
    return lwp::LoadResourceModuleBytes(lwp::BuildBundle(items));
}

// The menu and the accelerators can both be number 9, because resources are looked up by type as
// well as id. The command ids tie the parts together: 57600 is a menu item, a key and a string.
const char kScript[] = R"(
9 MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&New\tCtrl+N", 57600
        MENUITEM SEPARATOR
        POPUP "&Recent"
        BEGIN
            MENUITEM "None", 57616, GRAYED
        END
        MENUITEM "E&xit", 57665
    END
    POPUP "&Help"
    BEGIN
        MENUITEM "&About", 57664, CHECKED
    END
END
9 ACCELERATORS
BEGIN
    "N", 57600, VIRTKEY, CONTROL
    VK_F1, 57664, VIRTKEY
    VK_DELETE, 57632, VIRTKEY, SHIFT
END
8003 DIALOG 0, 0, 200, 14 CAPTION "Tags"
BEGIN
    LTEXT "Tag:", -1, 2, 2, 20, 10
    COMBOBOX 6738, 24, 1, 60, 80
    CONTROL "Go", 6741, "Button", 0, 90, 1, 30, 12
END
STRINGTABLE
BEGIN
    57600, "Makes a new document\nNew"
    57664, "About"
END
)";

TEST(AfxResources, MenusAcceleratorsAndDialogsComeBackAsWritten)
{
    App();
    auto module = Compile(kScript);
    ASSERT_TRUE(module);

    std::vector<afx::MenuItemTemplate> menu;
    ASSERT_TRUE(afx::LoadMenuTemplate(module.get(), 9, menu));
    ASSERT_EQ(menu.size(), 2u);
    // New, the separator, Recent and Exit. What is inside Recent belongs to that pop-up and is not
    // counted here.
    ASSERT_EQ(menu[0].items.size(), 4u);
    EXPECT_EQ(menu[0].items[0].id, 57600);
    EXPECT_TRUE(menu[0].items[1].IsSeparator());
    ASSERT_TRUE(menu[0].items[2].IsPopup());
    // The flag is masked out, so other bits in the word do not disturb the check.
    EXPECT_EQ(menu[0].items[2].items[0].flags & lwp::kMenuGrayed, lwp::kMenuGrayed);
    EXPECT_EQ(menu[1].items[0].flags & lwp::kMenuChecked, lwp::kMenuChecked);

    std::vector<afx::AccelEntry> keys;
    ASSERT_TRUE(afx::LoadAccelTable(module.get(), 9, keys));
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(afx::AccelKeyText(keys[0]), "Ctrl+N");
    EXPECT_EQ(afx::AccelKeyText(keys[1]), "F1");
    // Qt's portable name for the Delete key is "Del".
    EXPECT_EQ(afx::AccelKeyText(keys[2]), "Shift+Del");

    afx::DialogTemplate dialog;
    ASSERT_TRUE(afx::LoadDialogTemplate(module.get(), 8003, dialog));
    EXPECT_EQ(dialog.caption, "Tags");
    ASSERT_EQ(dialog.controls.size(), 3u);
    EXPECT_EQ(dialog.controls[1].kind, lwp::kCtlComboBox);
    EXPECT_EQ(dialog.controls[2].className, "Button");

    QWidget parent;
    const QSize size = afx::BuildDialogControls(dialog, &parent);
    EXPECT_GT(size.width(), 0);
    // The cast checks the kind of widget as well as the id: a label under the same number would
    // give null too.
    EXPECT_NE(qobject_cast<QComboBox*>(afx::GetDlgItem(&parent, 6738)), nullptr);

    EXPECT_EQ(afx::CommandTipText(module.get(), 57600), "New");
    EXPECT_EQ(afx::CommandTipText(module.get(), 57664), "About");
    // The table has no string 1, and a missing string gives an empty tip.
    EXPECT_EQ(afx::CommandTipText(module.get(), 1), "");
}

// A text with an access key gets the next control as its partner (so the
// "&" is not shown and the key moves there); a text without one, or one
// followed only by texts, gets none.
TEST(AfxResources, ATextWithAnAccessKeyLeadsToTheNextControl)
{
    App();
    auto module = Compile(R"(
7001 DIALOG 0, 0, 200, 80 CAPTION "Words"
BEGIN
    LTEXT "Repeated word:", 6011, 8, 8, 180, 10
    LTEXT "Change &to:", 6013, 8, 24, 60, 10
    EDITTEXT 6038, 8, 36, 180, 12
    LTEXT "Tom && Jerry", 6014, 8, 50, 60, 10
    LISTBOX 6064, 8, 54, 180, 20
    LTEXT "&Last", 6015, 8, 70, 60, 10
END
)");
    ASSERT_TRUE(module);
    afx::DialogTemplate dialog;
    ASSERT_TRUE(afx::LoadDialogTemplate(module.get(), 7001, dialog));
    QWidget parent;
    afx::BuildDialogControls(dialog, &parent);
    const auto label = [&](unsigned id) { return qobject_cast<QLabel*>(afx::GetDlgItem(&parent, id)); };
    ASSERT_NE(label(6013), nullptr);
    // The edit box is the first control after the text that is not itself a text, so it becomes
    // the partner.
    EXPECT_EQ(label(6013)->buddy(), afx::GetDlgItem(&parent, 6038));
    // Three different reasons for having no partner: 6011 has no access key, 6014 has only a
    // doubled ampersand although a list box follows it, and 6015 has a key but is the last
    // control.
    for (unsigned id : {6011u, 6014u, 6015u}) {
        SCOPED_TRACE(id);
        ASSERT_NE(label(id), nullptr);
        EXPECT_EQ(label(id)->buddy(), nullptr);
    }
}

TEST(AfxResources, DamagedOrMissingResourcesAreRefused)
{
    // The accelerator entry has flags, key and command but lacks its fourth word. The dialog gives
    // a version, a position and a size, then ends where the four bytes of style should begin.
    std::vector<lwp::BundleItem> items = {
        {lwp::kResTypeMenu, 9, {0, 0, 0x10, 0, 'F', 0}},  // a pop-up with no items
        {lwp::kResTypeAccelerator, 9, {1, 0, 'N', 0, 1, 0}},  // cut short
        {lwp::kResTypeDialog, 5, {1, 0, 0, 0, 0, 0, 10, 0, 10, 0}},  // no style or caption
    };
    auto module = lwp::LoadResourceModuleBytes(lwp::BuildBundle(items));
    ASSERT_TRUE(module);
    std::vector<afx::MenuItemTemplate> menu;
    EXPECT_FALSE(afx::LoadMenuTemplate(module.get(), 9, menu));
    // There is no menu 10, so the reader is empty and the very first word fails.
    EXPECT_FALSE(afx::LoadMenuTemplate(module.get(), 10, menu));
    std::vector<afx::AccelEntry> keys;
    EXPECT_FALSE(afx::LoadAccelTable(module.get(), 9, keys));
    afx::DialogTemplate dialog;
    EXPECT_FALSE(afx::LoadDialogTemplate(module.get(), 5, dialog));
    EXPECT_TRUE(afx::LoadBitmapResource(module.get(), 31).isNull());
}

TEST(AfxMessageBox, DefaultButtonsFollowTheStyle)
{
    // Without a MB_DEFBUTTON flag the first button answers; MB_DEFBUTTON2 and MB_DEFBUTTON3 move
    // the answer along the row, so Yes/No with the second button as default gives No.
    struct Case {
        unsigned style;
        int answer;
    } cases[] = {
        {afx::MB_OK, afx::IDOK},
        {afx::MB_YESNO, afx::IDYES},
        {afx::MB_YESNO | afx::MB_DEFBUTTON2, afx::IDNO},
        {afx::MB_YESNOCANCEL | afx::MB_DEFBUTTON3, afx::IDCANCEL},
        {afx::MB_OKCANCEL | afx::MB_DEFBUTTON2, afx::IDCANCEL},
        {afx::MB_RETRYCANCEL, afx::IDRETRY},
    };
    App();
    for (const Case& c : cases) {
        // Off screen nobody can answer: the default button is the answer.
        EXPECT_EQ(afx::MessageBoxWithCaption(nullptr, "text", "caption", c.style), c.answer) << c.style;
    }
}

// Closes itself on the second tick of timer 7. This is what ends the application's loop in the
// test below; without it Run would have no reason to return.
class TestFrame : public afx::CMDIFrameWnd {
public:
    int timerTicks = 0;
    void OnTimer(unsigned id) override
    {
        if (id == 7) ++timerTicks;
        // Compared with ==, so a third tick of the timer would not ask for another close.
        if (timerTicks == 2) close();
    }
};

// Counts idle calls and notes the exit. A round of idle work starting at count 0 takes four calls:
// 0, 1 and 2 ask for more, and 3 ends the round.
class TestApp : public afx::CWinApp {
public:
    long idleCalls = 0;
    bool exited = false;
    bool OnIdle(long count) override
    {
        ++idleCalls;
        return count < 3;
    }
    int ExitInstance() override
    {
        exited = true;
        // The base class still has to run, and its result is passed on unchanged.
        return CWinApp::ExitInstance();
    }
};

TEST(AfxFrame, CommandsRouteByIdAndClosingTheMainFrameEndsTheLoop)
{
    App();
    auto module = Compile(kScript);
    TestApp app;
    // A raw pointer, because the test still reads the frame after its window has closed and
    // deletes it only at the very end.
    auto* frame = new TestFrame;
    // Makes this the main frame, the one whose closing ends the loop. It has to be set before Run.
    app.m_pMainWnd = frame;
    ASSERT_TRUE(frame->LoadMenuBar(module.get(), 9));
    ASSERT_TRUE(frame->LoadAccelerators(module.get(), 9));
    EXPECT_EQ(frame->menuBar()->actions().size(), 2);
    // The shortcut comes from the accelerator table and the action from the menu; they meet
    // through the id 57600.
    EXPECT_EQ(frame->CommandAction(57600)->shortcut().toString(), "Ctrl+N");

    int chosen = 0;
    frame->SetCommandHandler(57600, [&] { ++chosen; });
    frame->CommandAction(57600)->trigger();
    EXPECT_EQ(chosen, 1);
    // Exit is in the menu, but nobody has set a handler for it, so the command is reported as not
    // handled.
    EXPECT_FALSE(frame->OnCommand(57665));

    // Started before Run, since the loop depends on its ticks to come to an end.
    frame->SetTimer(7, 1);
    frame->show();
    const int code = app.Run();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(app.exited);
    EXPECT_TRUE(frame->IsDestroyed());
    EXPECT_EQ(frame->timerTicks, 2);
    // At least one full idle round of four calls. How many more there are depends on timing, so no
    // exact number is checked.
    EXPECT_GE(app.idleCalls, 4);
    delete frame;
}

TEST(AfxFrame, BarStateRoundTripsAndForeignTextIsRefused)
{
    App();
    afx::CFrameWnd frame;
    auto* bar = new afx::CToolBar(&frame, 8001);
    // The 0 in the list makes a separator. It takes up a position, as the last checks show: index
    // 1 has no action, and index 2 is the button 57601.
    ASSERT_TRUE(bar->Create(afx::CBRS_TOOLTIPS, {57600, 0, 57601}, 25, 55, false));
    frame.DockControlBar(bar, afx::CBRS_ALIGN_BOTTOM);
    EXPECT_EQ(bar->DockedSide(), afx::CBRS_ALIGN_BOTTOM);
    const std::string state = frame.SaveBarState();
    // Moves the bar away after saving. Otherwise the check after loading would pass even if
    // LoadBarState did nothing.
    frame.DockControlBar(bar, afx::CBRS_ALIGN_TOP);
    EXPECT_EQ(bar->DockedSide(), afx::CBRS_ALIGN_TOP);
    EXPECT_TRUE(frame.LoadBarState(state));
    EXPECT_EQ(bar->DockedSide(), afx::CBRS_ALIGN_BOTTOM);
    EXPECT_FALSE(frame.LoadBarState("not a bar state!"));
    EXPECT_FALSE(frame.LoadBarState(""));
    EXPECT_EQ(bar->ButtonAction(1), nullptr);
    ASSERT_NE(bar->ButtonAction(2), nullptr);
    EXPECT_EQ(bar->ButtonAction(2)->data().toUInt(), 57601u);
}

TEST(AfxFrame, BarsDockedOnASideTakeRowsOfTheirOwnAndRightOfABarItsRow)
{
    App();
    afx::CFrameWnd frame;
    frame.resize(900, 500);
    std::map<unsigned, afx::CToolBar*> bars;
    for (unsigned id : {1u, 2u, 3u, 4u, 5u}) {
        bars[id] = new afx::CToolBar(&frame, id);
        ASSERT_TRUE(bars[id]->Create(0, {57600, 57601}, 25, 55, false));
    }
    frame.DockControlBar(bars[1], afx::CBRS_ALIGN_TOP);
    frame.DockControlBar(bars[2], afx::CBRS_ALIGN_TOP);
    // Bar 3 joins the row of bar 1 although bar 2 was docked in between, and bar 4 then follows
    // bar 3 on that same row.
    frame.DockControlBarAfter(bars[3], bars[1]);
    frame.DockControlBarAfter(bars[4], bars[3]);
    frame.DockControlBar(bars[5], afx::CBRS_ALIGN_BOTTOM);
    frame.show();
    QApplication::processEvents();
    // Positions mean something only once the frame is shown and laid out. The helper below reads
    // the geometry afresh on each call, so every change of docking needs a RecalcLayout before it
    // is used.
    frame.RecalcLayout();
    const auto at = [&](unsigned id) { return bars[id]->geometry(); };
    // Rows: 1 3 4 on the first, 2 below, 5 alone at the bottom.
    const struct {
        // For a pair in one row, the first must also stand further left. For pairs in different
        // rows only the row is compared.
        unsigned left, right;
        bool sameRow;
    } cases[] = {{1, 3, true}, {3, 4, true}, {1, 2, false}, {3, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.right);
        EXPECT_EQ(at(c.left).top() == at(c.right).top(), c.sameRow);
        if (c.sameRow) { EXPECT_LT(at(c.left).left(), at(c.right).left()); }
    }
    // Qt's bottom() is top + height - 1, the last line inside the bar. A bar of height 30 at top 0
    // has bottom 29, and the next row has to start at 29 or lower down.
    EXPECT_GT(at(2).top(), at(1).bottom() - 1);
    EXPECT_EQ(bars[5]->DockedSide(), afx::CBRS_ALIGN_BOTTOM);
    // Docked again on top, a bar leaves its row for a new last one.
    frame.DockControlBar(bars[3], afx::CBRS_ALIGN_TOP);
    frame.RecalcLayout();
    EXPECT_GT(at(3).top(), at(2).top());
    // Taking bar 3 out from between them leaves bars 1 and 4 together in their row.
    EXPECT_EQ(at(4).top(), at(1).top());
    // The rows come back with a saved arrangement.
    const std::string state = frame.SaveBarState();
    // Bar 3 joins the row of bar 2, so that loading the saved state has something to undo; the
    // next check proves that the move took place.
    frame.DockControlBarAfter(bars[3], bars[2]);
    frame.RecalcLayout();
    EXPECT_EQ(at(3).top(), at(2).top());
    ASSERT_TRUE(frame.LoadBarState(state));
    frame.RecalcLayout();
    EXPECT_GT(at(3).top(), at(2).top());
}

// The recent-file list of an application: newest first, an entry added
// again moves up, the oldest falls off, and the list comes back from the
// user's registry in the next run (ExitInstance writes it).
TEST(AfxRecentFiles, TheListKeepsTheNewestFilesAcrossRuns)
{
    // A writable array, because mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/afx-recent-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string hive = folder + "/user.reg";
    // Sends the current user's registry to a file in the temporary folder, so the test leaves the
    // user's own settings alone. This must come before any list is read or written.
    lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), hive.c_str());
    {
        afx::CWinApp app;
        app.m_pszAppName = "Tool";
        app.SetRegistryKey("Some Company");
        EXPECT_EQ(app.RegistryKey(), "Software\\Some Company\\Tool");
        app.LoadStdProfileSettings(3);
        ASSERT_NE(app.GetRecentFileList(), nullptr);
        EXPECT_TRUE(app.GetRecentFileList()->Entries().empty());
        // After the fourth add the list is one, R&D, two, because the repeated file moves up. The
        // fifth add puts four in front and pushes two out of the three places.
        for (const char* path : {"/a/one.sty", "/a/two.sty", "/b/R&D.sty", "/a/one.sty", "/a/four.sty"}) app.AddToRecentFileList(path);
        EXPECT_EQ(app.GetRecentFileList()->Entries(), (std::vector<std::string>{"/a/four.sty", "/a/one.sty", "/b/R&D.sty"}));
        // Index 2 shows as 3, with the digit as access key, and the ampersand in the file name is
        // doubled.
        EXPECT_EQ(app.GetRecentFileList()->MenuText(2), "&3 /b/R&&D.sty");
        EXPECT_EQ(app.GetRecentFileList()->MenuText(3), "");
        // Writes the list while the application object still exists; the next block reads it back
        // through a new one.
        app.ExitInstance();
    }
    {
        afx::CWinApp app;
        app.m_pszAppName = "Tool";
        app.SetRegistryKey("Some Company");
        app.LoadStdProfileSettings(2);  // a shorter list reads the first entries
        ASSERT_NE(app.GetRecentFileList(), nullptr);
        EXPECT_EQ(app.GetRecentFileList()->Entries(), (std::vector<std::string>{"/a/four.sty", "/a/one.sty"}));
        app.GetRecentFileList()->Remove(0);
        app.GetRecentFileList()->Remove(5);  // no such entry: nothing happens
        EXPECT_TRUE(app.GetRecentFileList()->WriteList());
        app.LoadStdProfileSettings(3);
        // The list of two entries wrote "File1" and deleted "File2", but never touched the "File3"
        // of the first run. Reading three places now finds one.sty in the first and R&D.sty in the
        // third, and closes the gap.
        EXPECT_EQ(app.GetRecentFileList()->Entries(), (std::vector<std::string>{"/a/one.sty", "/b/R&D.sty"}));
        app.LoadStdProfileSettings(0);  // no list: adding does nothing
        EXPECT_EQ(app.GetRecentFileList(), nullptr);
        // With the list gone, this checks that the call copes with a null list.
        app.AddToRecentFileList("/a/five.sty");
    }
    // An unwritable registry: the write says so and nothing breaks.
    lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), "/proc/no-such-folder/user.reg");
    afx::CRecentFileList list("Software\\Some Company\\Tool", 2);
    // Add changes only the list in memory, so an unwritable registry first shows in WriteList.
    list.Add("/x.sty");
    EXPECT_FALSE(list.WriteList());
    lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), "");
    std::filesystem::remove_all(folder);
}

}  // namespace
