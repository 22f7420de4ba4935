// Start-up in the test process: the steps in their order, the services,
// the main frame with its menus and bars from the resources, the settings
// kept at the end; the emergency exit; the window placement rules.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <map>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>

#include "AlertSink.h"
#include "AppResources.h"
#include "AutoSubstitutions.h"
#include "FileTypeList.h"
#include "CommandIds.h"
#include "FontTables.h"
#include "RecentFileList.h"
#include "SplashDialog.h"
#include "AppTestSupport.h"
#include "KeyboardLayout.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "MainFrame.h"
#include "MarkupText.h"
#include "RequestRouting.h"
#include "TextConvert.h"
#include "platform/crash/CrashReport.h"
#include "platform/res/Resources.h"
#include "EngineManager.h"
#include "settings/IniDbase.h"
#include "store/KeyedTableStore.h"

namespace {

// Gives a test a fresh application inside user folders of its own and keeps message boxes from
// stopping the run. The folders belong to the fixture and not to the application, so a test can
// write settings, destroy app_, make another one and see what the next start reads back. SetUp
// only constructs the application; the tests call InitInstance themselves, because some of them
// must first prepare what the start finds.
class StartUp : public app_test::UserFolders {
protected:
    void SetUp() override
    {
        UserFolders::SetUp();
        // The hook records the text and answers with the box's default button, so nothing waits
        // for a person. It captures this, which is why TearDown has to take it away before the
        // fixture goes.
        afx::SetMessageBoxHook([this](const std::string& text, const std::string&, unsigned style) {
            shown_.push_back(text);
            return afx::MessageBoxDefaultButton(style);
        });
        app_ = std::make_unique<LumenwriteApp>();
    }
    void TearDown() override
    {
        // The application goes first, while the hook still stands and the folders still exist: a
        // box raised during its destruction is then recorded like the others, and settings written
        // late still find their place.
        app_.reset();
        afx::SetMessageBoxHook(nullptr);
        UserFolders::TearDown();
    }
    // False for a bar the frame does not have. isVisibleTo asks whether the bar would show if the
    // frame did, so the answer does not depend on the frame itself being on the screen.
    bool Visible(unsigned bar) const
    {
        afx::CControlBar* found = app_->MainFrame()->FindBar(bar);
        return found && found->isVisibleTo(app_->MainFrame());
    }

    // Texts of the message boxes in the order they came. The list is not cleared when app_ is
    // replaced, so a count covers all the starts made so far in the test.
    std::vector<std::string> shown_;
    std::unique_ptr<LumenwriteApp> app_;
};

TEST_F(StartUp, TheStepsRunInOrderAndTheFrameHasItsMenusBarsAndPanes)
{
    ASSERT_TRUE(app_->InitInstance());
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(shown_.empty()) << shown_.front();
    const std::vector<StartStep>& steps = app_->StepsRun();
    // is_sorted accepts gaps and equal neighbours, so the order alone would not notice a step left
    // out. The count must therefore also equal the number of kShown; a step added to the
    // enumeration before it has to be run as well.
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_EQ(steps.size(), static_cast<size_t>(StartStep::kShown));
    EXPECT_TRUE(app_->StartupFinished());
    EXPECT_TRUE(app_->StartupEnded());

    // The services.
    EXPECT_NE(app_->Settings(), nullptr);
    EXPECT_NE(app_->PageCache(), nullptr);
    ASSERT_NE(app_->ContentStore(), nullptr);
    EXPECT_TRUE(app_->ContentStore()->IsOpen());
    // access gives 0 when the file exists. temp_ carries no slash at its end, unlike the folder
    // paths the application returns, so one is added here.
    EXPECT_EQ(access((temp_ + "/lwzd0000.tmp").c_str(), F_OK), 0) << "the content store's file";
    EXPECT_NE(app_->Keyboard(), nullptr);
    EXPECT_NE(app_->LinkHistory(), nullptr);
    EXPECT_NE(app_->FunctionKeys(), nullptr);
    EXPECT_NE(app_->NameTable(13000), nullptr);
    {
        // The model's character names are the application's table.
        int font = 0;
        // The 5 is the length of "alpha". The table is asked in both directions, and the same
        // question is put again after Run, where the answer must be 0.
        EXPECT_EQ(GetMarkupServices().NameToChar("alpha", 5, font), 0x03B1);
        TextString name;
        EXPECT_TRUE(GetMarkupServices().CharToEntry(0x03B1, &name, font));
        EXPECT_EQ(std::string(name.c_str()), "alpha");
    }
    EXPECT_NE(app_->ParserTables(), nullptr);
    EXPECT_NE(GetShellAlertSink(), nullptr);
    EXPECT_EQ(GetLumenwriteApp(), app_.get());
    EXPECT_NE(app_->SecondaryResources(), nullptr);
    EXPECT_EQ(std::string(app_->InstanceName().c_str()), "Lumenwrite550");
    EXPECT_EQ(std::string(app_->Caption(1).c_str()), "Lumenwrite Error");
    // The closing slash is part of the contract: a file name can be appended to a folder path
    // directly. An unknown number gives an empty string, not a lone slash.
    for (int id : {kFolderProgram, kFolderInstallation, kFolderTemporary, kFolderData}) {
        const std::string folder = app_->GetFolderPath(id).c_str();
        ASSERT_FALSE(folder.empty()) << id;
        EXPECT_EQ(folder.back(), '/') << id;
    }
    EXPECT_EQ(std::string(app_->GetFolderPath(kFolderTemporary).c_str()), temp_ + "/");
    EXPECT_EQ(app_->GetFolderPath(4711).GetLength(), 0);

    // The frame: its menus and keys from the resources.
    CMainFrame* frame = app_->MainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(app_->m_pMainWnd, frame);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->findChild<QWidget*>(QStringLiteral("Splash")), nullptr) << "the splash window goes when the frame shows";
    std::vector<std::string> menus;
    // QAction::text keeps the "&" that marks the access key, so the list fixes the keys as well as
    // the titles and their order: moving the mark in "F&ormat" fails here.
    for (QAction* action : frame->menuBar()->actions()) menus.push_back(action->text().toStdString());
    // A start without files shows a new empty document, whose active window
    // brings the typesetting menu and the engine's menu.
    EXPECT_EQ(menus, (std::vector<std::string>{"&File", "&Edit", "&Insert", "&View", "F&ormat", "&Document", "Ty&peset", "&Tools",
                                               "Co&mpute", "&Window", "&Help"}));
    ASSERT_NE(frame->FindCommandAction(viewcmd::kFileNew), nullptr);
    EXPECT_EQ(frame->FindCommandAction(viewcmd::kFileNew)->shortcut().toString(), "Ctrl+N");
    EXPECT_TRUE(frame->ToolTips());
    EXPECT_EQ(frame->FindCommandAction(viewcmd::kFileNew)->toolTip().toStdString(), "New");

    // Its bars: all but the second engine bar, only three of them shown.
    EXPECT_EQ(frame->Bars().size(), 17u);
    EXPECT_FALSE(frame->SecondEngineBar());
    EXPECT_TRUE(frame->BarsPlaced());
    for (const auto& entry : frame->Bars()) {
        // The comparison works both ways: these three must be visible and the other fourteen must
        // not be.
        const bool shown = entry->id == viewcmd::kStandardBar || entry->id == viewcmd::kStopBar || entry->id == viewcmd::kTagsBar;
        EXPECT_EQ(Visible(entry->id), shown) << entry->id;
        EXPECT_FALSE(entry->bar->windowTitle().isEmpty()) << entry->id;
    }
    auto* standard = dynamic_cast<afx::CToolBar*>(frame->FindBar(viewcmd::kStandardBar));
    ASSERT_NE(standard, nullptr);
    ASSERT_NE(standard->ButtonAction(0), nullptr);
    EXPECT_FALSE(standard->ButtonAction(0)->icon().isNull()) << "button images come from bitmap 25";
    EXPECT_EQ(standard->iconSize(), QSize(16, 15));
    auto* tags = dynamic_cast<afx::CDialogBar*>(frame->FindBar(viewcmd::kTagsBar));
    ASSERT_NE(tags, nullptr);
    for (unsigned box : {viewcmd::kTextTagBox, viewcmd::kParagraphTagBox, viewcmd::kEnvironmentTagBox})
        EXPECT_NE(tags->GetDlgItem(box), nullptr) << box;
    EXPECT_EQ(frame->FindBar(viewcmd::kTagsBar)->DockedSide(), afx::CBRS_ALIGN_BOTTOM);

    // The status bar's five panes.
    ASSERT_EQ(frame->StatusBar().PaneCount(), 5);
    EXPECT_EQ(frame->StatusBar().PaneId(2), 59137u);
    EXPECT_EQ(frame->StatusBar().PaneId(4), 93u);
    app_->SetStatusText(6, "typing", false);
    EXPECT_EQ(frame->StatusBar().PaneText(0), "typing");

    // Closing the frame ends the loop with 0 and keeps the settings.
    QTimer::singleShot(0, frame, [frame] { frame->close(); });
    EXPECT_EQ(app_->Run(), 0);
    // Read while app_ still exists, so the settings must be on the disk by the time Run returns
    // and not only after the destructor.
    const std::string hive = app_test::ReadFile(UserHive());
    EXPECT_NE(hive.find("\\MainWindow]"), std::string::npos) << hive;
    EXPECT_NE(hive.find("\"Maximized\"=\"0\""), std::string::npos);
    EXPECT_NE(hive.find("\"Bars\"=\"17\""), std::string::npos) << "the bar arrangement is kept";
    EXPECT_NE(hive.find("\"UILanguageID\"=\"ENU\""), std::string::npos) << "a first run records its language";
    EXPECT_EQ(app_->ContentStore(), nullptr) << "the content store is closed and its file deleted";
    int font = 0;
    EXPECT_EQ(GetMarkupServices().NameToChar("alpha", 5, font), 0) << "the exit takes the character names back";
}

TEST_F(StartUp, TheSavedArrangementComesBackAndAnUnreadableOneIsDropped)
{
    {
        ASSERT_TRUE(app_->InitInstance());
        CMainFrame* frame = app_->MainFrame();
        frame->ShowBar(frame->FindBar(viewcmd::kTextStyleBar), true);
        // The event loop is not entered in this test, so the arrangement is saved by a direct call
        // and not by the closing of the frame.
        frame->SaveBarSettings();
        // Destroyed explicitly before the next one is made: assigning a new object straight to
        // app_ would construct the second application while the first was still alive.
        app_.reset();
    }
    app_ = std::make_unique<LumenwriteApp>();
    ASSERT_TRUE(app_->InitInstance());
    EXPECT_TRUE(Visible(viewcmd::kTextStyleBar)) << "the bar shown before is shown again";
    EXPECT_TRUE(shown_.empty());
    // Written after the second start has read its bars, so it is the third start that meets the
    // bad value.
    app_->WriteProfileString("Toolbars\\TB", "State", "not a bar arrangement");
    app_.reset();

    app_ = std::make_unique<LumenwriteApp>();
    ASSERT_TRUE(app_->InitInstance());
    // shown_ was still empty after the second start, so this one text was raised after the value
    // had been spoilt.
    ASSERT_EQ(shown_.size(), 1u) << "alert 5169";
    EXPECT_EQ(shown_[0], GetResText(5169).c_str());
    EXPECT_FALSE(Visible(viewcmd::kTextStyleBar)) << "the default arrangement";
    EXPECT_TRUE(Visible(viewcmd::kStandardBar));
}

TEST_F(StartUp, TheEmergencyExitSavesDocumentsDropsTheSinkAndNamesTheReport)
{
    ASSERT_TRUE(app_->InitInstance());
    int saves = 0;
    // The mode is checked inside the callback because it matters while the documents are being
    // saved. The counter then shows that the callback really ran, since an expectation in a
    // callback that is not called cannot fail.
    app_->saveAllModified = [&] {
        ++saves;
        EXPECT_EQ(app_->SavingAllMode(), 2);
    };
    // The sink is in a mode when the emergency comes. The message must still reach the message box
    // hook, and the sink must be gone afterwards.
    GetShellAlertSink()->EnterMode(3);
    app_->EmergencySave();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(app_->Crashed());
    EXPECT_EQ(GetShellAlertSink(), nullptr);
    ASSERT_EQ(shown_.size(), 1u) << "the message goes straight to a box";
    // A search and not a comparison: the box may say more than the text of string 5167.
    EXPECT_NE(shown_[0].find(GetResText(5167).c_str()), std::string::npos);
    EXPECT_NE(app_->MainFrame()->StateFlags() & CMainFrame::kPainting, 0u);
}

TEST_F(StartUp, TheMinuteTimerRunsTheAutosaveAndDiskSpacePasses)
{
    ASSERT_TRUE(app_->InitInstance());
    std::vector<int> saves, checks;
    // Declared outside the loops because both callbacks read it: what they record is the minute in
    // which they were called.
    int tick = 0;
    app_->saveDocumentsIfPossible = [&] { saves.push_back(tick); };
    app_->checkWorkingDiskSpace = [&] { checks.push_back(tick); };
    struct Case {
        int interval;
        std::vector<int> saves;
    };
    // The cases follow one another on the same frame, so they also show that the autosave count
    // starts afresh. The last case begins after 30 ticks; a count that ran on would reach 35 and
    // 42, the multiples of 7, at its minutes 5 and 12, and not at 7 and 14. The disk space pass
    // comes out the same in each case because 15 ticks are three whole rounds of five.
    for (const Case& c : {Case{3, {3, 6, 9, 12, 15}}, Case{0, {}}, Case{7, {7, 14}}}) {
        saves.clear();
        checks.clear();
        app_->MainFrame()->SetAutosaveInterval(c.interval);
        // The handler is called directly with the timer's number, so fifteen minutes pass without
        // waiting.
        for (tick = 1; tick <= 15; ++tick) app_->MainFrame()->OnTimer(101);
        EXPECT_EQ(saves, c.saves) << c.interval;
        EXPECT_EQ(checks, (std::vector<int>{5, 10, 15})) << "every five minutes whatever the interval";
    }
    app_->MainFrame()->OnTimer(102);
    EXPECT_EQ(checks.size(), 3u) << "another timer runs no pass";
}

TEST_F(StartUp, ProfileValuesLiveInTheSettings)
{
    ASSERT_TRUE(app_->InitInstance());
    EXPECT_TRUE(app_->WriteProfileInt("Recent", "Count", -5));
    // The write of -5 succeeds; it is the reading that turns a negative value into the caller's
    // default. A caller cannot tell a stored negative number from a missing one.
    EXPECT_EQ(app_->GetProfileInt("Recent", "Count", 3), 3) << "a negative value gives the default";
    EXPECT_TRUE(app_->WriteProfileInt("Recent", "Count", 7));
    EXPECT_TRUE(app_->WriteProfileString("Recent", "Name", "x"));
    EXPECT_EQ(app_->GetProfileInt("Recent", "Count", 3), 7);
    // With a null entry the section goes as a whole: both Count and Name read their defaults
    // afterwards.
    EXPECT_TRUE(app_->WriteProfileString("Recent", nullptr, nullptr));
    EXPECT_EQ(app_->GetProfileInt("Recent", "Count", 3), 3) << "a null entry deletes the section";
    EXPECT_STREQ(app_->GetProfileString("Recent", "Name", "none").c_str(), "none");
    EXPECT_FALSE(app_->WriteProfileInt(nullptr, "Count", 1));
}

TEST_F(StartUp, WaitCursorsNest)
{
    ASSERT_TRUE(app_->InitInstance());
    app_->NestWaitCursor(true);
    app_->NestWaitCursor(true);
    // Two calls on and one off leave level 1, so the wait cursor must still be set.
    app_->NestWaitCursor(false);
    EXPECT_EQ(app_->WaitLevel(), 1);
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    app_->NestWaitCursor(false);
    // One call more than was nested. The level stops at 0 and does not go to -1, where the next
    // wait would only bring it back to 0.
    app_->NestWaitCursor(false);
    EXPECT_EQ(app_->WaitLevel(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(StartUp, KeyboardBytesFallBackToTheSystemCodePage)
{
    ASSERT_TRUE(app_->InitInstance());
    app_->SetKeyboardLayout("ru_RU");
    EXPECT_EQ(app_->GetKeyboardCodePage(), 1251u);
    char bytes[4] = {};
    // A Cyrillic letter through the keyboard's code page.
    EXPECT_EQ(app_->WideCharToKeyboardBytes(u'\u0416', bytes, 4, true, true), 1);
    // The cast is needed where char is signed: 0xC6 would otherwise compare as -58.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xC6);
    // The e acute is not in 1251: the system code page (1252) takes it.
    EXPECT_EQ(app_->WideCharToKeyboardBytes(u'\u00E9', bytes, 4, true, true), 1);
    // The same byte 0xE9 is a Cyrillic letter in 1251. The call returns only the count, so the
    // byte by itself does not tell which code page it came from.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xE9);
    // Neither has the Greek alpha: verified, it gives nothing.
    EXPECT_EQ(app_->WideCharToKeyboardBytes(u'\u03B1', bytes, 4, true, true), 0);
    // The buffer still held 0xE9 from the call before, so the 0 shows that a failed conversion
    // clears the first byte.
    EXPECT_EQ(bytes[0], 0);
}

TEST_F(StartUp, WindowPlacementKeepsItsShareOfTheScreenAndRejectsWhatDoesNotFit)
{
    ASSERT_TRUE(app_->InitInstance());
    IniDbase* settings = app_->Settings();
    const ScreenMetrics one{1000, 800, 1012, 812};
    // QRect takes both corners as inside the rectangle: this one is 970 by 770, thirty less than
    // the screen each way.
    const QRect fallback(QPoint(10, 10), QPoint(979, 779));
    // Nothing saved: the default rectangle.
    settings->DeleteKey(IniKey(680, 0));
    EXPECT_EQ(LoadWindowPlacement(settings, one), fallback);
    // Saved and read back on the same screen.
    SaveWindowPlacement(settings, one, QRect(QPoint(100, 50), QPoint(599, 449)), false, false);
    // The rectangle is 500 by 400. On the doubled screen below, position and size are doubled and
    // the far corner follows from them: 200 + 1000 - 1 = 1199, where doubling the corner itself
    // would give 1198.
    EXPECT_EQ(LoadWindowPlacement(settings, one), QRect(QPoint(100, 50), QPoint(599, 449)));
    // On a larger screen it keeps its share.
    EXPECT_EQ(LoadWindowPlacement(settings, ScreenMetrics{2000, 1600, 2012, 1612}), QRect(QPoint(200, 100), QPoint(1199, 899)));
    // Saved on a second monitor, read back with one: the default.
    const ScreenMetrics two{1000, 800, 2012, 812};
    SaveWindowPlacement(settings, two, QRect(QPoint(1200, 50), QPoint(1599, 449)), false, false);
    // Starts at -1 so that a value that was not read cannot pass for the expected 0.
    int flag = -1;
    settings->GetInt(680, 692, flag, 6);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(LoadWindowPlacement(settings, one), fallback);
    // A maximised frame keeps the normal rectangle but starts from the default.
    SaveWindowPlacement(settings, one, QRect(QPoint(100, 50), QPoint(599, 449)), false, false);
    // The last argument marks the frame as maximised. The full-screen rectangle given with it must
    // not replace the one saved just before.
    SaveWindowPlacement(settings, one, QRect(QPoint(0, 0), QPoint(999, 799)), false, true);
    int left = 0;
    settings->GetInt(680, 686, left, 6);
    // The left edge of 100 on a screen 1000 wide, in ten-thousandths. Had the maximised rectangle
    // been stored, its left edge of 0 would be here.
    EXPECT_EQ(left, 1000);
    EXPECT_EQ(LoadWindowPlacement(settings, one), fallback);
}

}  // namespace

namespace {

// The computation options come from section 953: restoring a document's
// definitions on opening (958) and saving them with it (959) among them.
TEST_F(StartUp, TheComputationOptionsComeFromTheSettings)
{
    ASSERT_TRUE(app_->InitInstance());
    // Key numbers do not follow the option numbers: 958 is option 0, 959 option 1 and 955 option
    // 2. The values are written in one run and read in the next, because the options are taken
    // over at the start.
    const int keys[] = {958, 959, 955};
    const char* values[] = {"1", "2", "12"};
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(app_->Settings()->WriteKey(IniKey(953, keys[i]), TextString(values[i]), 2));
    app_.reset();
    app_ = std::make_unique<LumenwriteApp>();
    ASSERT_TRUE(app_->InitInstance());
    EngineManager& engine = EngineManager::Instance();
    EXPECT_EQ(engine.GetOption(0, nullptr), 1);
    EXPECT_EQ(engine.GetOption(1, nullptr), 2);
    EXPECT_EQ(engine.GetOption(2, nullptr), 12);
    EXPECT_EQ(engine.GetOption(3, nullptr), 5) << "a key that is not set reads its default";
    // The engine manager is a single instance that outlives app_, so the options are put back to 0
    // for the tests that run after this one in the same process.
    for (int i = 0; i < EngineManager::kOptionCount; ++i) engine.SetOption(i, 0);
}

TEST_F(StartUp, TheDocumentServicesAndTheRecentFilesComeFromTheSettings)
{
    ASSERT_TRUE(app_->InitInstance());
    // The document types whose filter is beside the program: the LaTeX
    // filter for all three lists.
    for (auto which : {LumenwriteApp::kOpenTypes, LumenwriteApp::kOpenSaveTypes, LumenwriteApp::kExportTypes}) {
        FileTypeList* list = app_->FileTypes(which);
        ASSERT_NE(list, nullptr) << which;
        int id = 0;
        EXPECT_TRUE(list->Find(TextString(".tex"), 5, id, -1)) << which;
    }
    ASSERT_NE(app_->Substitutions(), nullptr);
    ASSERT_NE(app_->Graphics(), nullptr);
    // The font and character tables from the data files beside the program.
    FontTables* fonts = app_->Fonts();
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(fonts->RecordCount(), 1);
    const int rule = fonts->ScaleMetric(13, 1000);
    // Asked for a height of 1000, the metric reads as per mille. The bounds of 1 and 10 per cent
    // catch a wrong unit or an empty table without fixing the exact thickness.
    EXPECT_GT(rule, 10) << "the rule thickness of the mathematics face, per mille of its height";
    EXPECT_LT(rule, 100);
    const MappedGlyph sum = fonts->MapGlyph(0x2211);
    EXPECT_EQ(sum.face.str(), "Latin Modern Math");
    EXPECT_GT(sum.extent[0], 0);
    EXPECT_EQ(fonts->MapAccent(0xE0C0).glyph, 0x0301) << "the own accent codes draw with the combining marks";
    EXPECT_EQ(fonts->CoverageTable().Version(), 1);
    // Only bit 0 is tested for the euro sign; the other bits may be set or not.
    EXPECT_NE(fonts->Coverage(0x20AC) & 1u, 0u);
    std::uint32_t length = 0;
    EXPECT_NE(AutoSubstitutionTrie(length), nullptr);
    EXPECT_GE(length, 2u);

    // The recent files of the last run, without the one that is gone.
    for (const char* name : {"a.tex", "b.tex"}) app_test::WriteFile(root_ + "/" + name, "");
    // A stored entry is the path and the file type with a comma between them. Only a.tex and b.tex
    // exist, so the middle entry must fall out at the next start.
    const char* stored[] = {"a.tex,LaTeX Document", "gone.tex,LaTeX Document", "b.tex,Rich Text"};
    for (int n = 1; n <= 3; ++n) {
        IniKey key(617, 619);
        // The entries are numbered from 1 in the settings, while the array counts from 0.
        key.SetPart(IniKey::kKey, nullptr, n);
        ASSERT_TRUE(app_->Settings()->WriteKey(key, TextString((root_ + "/" + stored[n - 1]).c_str()), 2));
    }
    app_.reset();
    app_ = std::make_unique<LumenwriteApp>();
    ASSERT_TRUE(app_->InitInstance());
    RecentFileList* recent = app_->RecentFiles();
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->Size(), 4) << "the schema's count";
    EXPECT_EQ(recent->Path(0).str(), root_ + "/a.tex");
    // b.tex was stored third and moves up into the gap, taking its own type "Rich Text" with it.
    // The size stays 4, the number of places and not of files.
    EXPECT_EQ(recent->Path(1).str(), root_ + "/b.tex");
    EXPECT_EQ(recent->FileType(1).str(), "Rich Text");
    EXPECT_TRUE(recent->Path(2).IsEmpty());

    app_->openFileType = "LaTeX Document";
    // c.tex is not created on the disk: a file added during the run is listed as it is given. Its
    // type comes from openFileType, set just before, and is found again in the line written at
    // exit.
    app_->AddToRecentFileList(root_ + "/c.tex");
    // The File menu shows the list when it opens, each entry ready to open.
    QMenu* file = app_->MainFrame()->menuBar()->actions().at(0)->menu();
    ASSERT_NE(file, nullptr);
    // The signal is sent by hand, so the menu fills its list without being opened on the screen.
    Q_EMIT file->aboutToShow();
    std::vector<std::string> items;
    for (QAction* action : file->actions()) {
        // Picks out the recent files by the shape of their text, "&" and a digit. The newest comes
        // first, so a.tex moves from the first place to the second.
        if (action->text().startsWith('&') && action->text().at(1).isDigit()) {
            items.push_back(action->text().toStdString());
            EXPECT_TRUE(action->isEnabled());
        }
    }
    EXPECT_EQ(items, (std::vector<std::string>{"&1 " + root_ + "/c.tex", "&2 " + root_ + "/a.tex", "&3 " + root_ + "/b.tex"}));

    QTimer::singleShot(0, app_->MainFrame(), [this] { app_->MainFrame()->close(); });
    EXPECT_EQ(app_->Run(), 0);
    const std::string hive = app_test::ReadFile(UserHive());
    EXPECT_NE(hive.find(root_ + "/c.tex,LaTeX Document"), std::string::npos) << "the list is written at exit";
}

TEST_F(StartUp, AFirstRunOpensTheInstalledDocumentsWithTheirVariablesExpanded)
{
    // The installation names its documents with "%INS_" variables of the
    // same section; the first run opens them and is then over.
    app_test::WriteFile(root_ + "/welcome.tex", "\\documentclass{article}\n\\begin{document}\nHello.\n\\end{document}\n");
    {
        // A separate application prepares the settings while app_ is constructed but not started.
        // The block ends its life before the start that is tested.
        LumenwriteApp setup;
        ASSERT_TRUE(setup.InitInstance());
        IniDbase* settings = setup.Settings();
        // Marks the next start as a first run. That start must set the value back to 0, which the
        // last lines check.
        ASSERT_TRUE(settings->WriteInt(608, 612, 1, RegistryStore::kHiveUser));
        IniKey variable(614, 0);
        // The variable's name is itself the key and its value is the folder:
        // "%INS_DOCS%/welcome.tex" becomes root_ + "/welcome.tex".
        variable.SetPart(IniKey::kKey, "INS_DOCS", IniKey::kNone);
        ASSERT_TRUE(settings->WriteKey(variable, TextString(root_.c_str()), 2));
        IniKey document(614, 616);
        document.SetPart(IniKey::kKey, nullptr, 1);
        ASSERT_TRUE(settings->WriteKey(document, TextString("%INS_DOCS%/welcome.tex"), 2));
        setup.CloseAllDocuments();
    }
    app_.reset();
    app_ = std::make_unique<LumenwriteApp>();
    ASSERT_TRUE(app_->InitInstance());
    std::vector<std::string> open;
    for (LumenwriteDoc* document : app_->Documents()) open.push_back(document->GetPathName().str());
    // Exactly one document: the new empty one that a start without files shows must not stand
    // beside the installed one.
    EXPECT_EQ(open, std::vector<std::string>{root_ + "/welcome.tex"});
    int firstRun = -1;
    EXPECT_TRUE(app_->Settings()->GetInt(608, 612, firstRun, RegistryStore::kHiveUserThenMachine));
    EXPECT_EQ(firstRun, 0);
}

}  // namespace

namespace {

// The menus that the first document window adds: each with the title of
// its string and commands only (the typesetting commands, the palettes).
TEST(ShellMenus, TheDocumentMenusLoadWithTheirTitles)
{
    auto module = lwp::LoadResourceModule("lwz550ENU");
    ASSERT_NE(module, nullptr);
    // No application is started here, so the test itself sets the module from which GetResText
    // reads the titles.
    SetAppResourceHandle(module.get());
    struct Case {
        unsigned menu, title;
        unsigned first, last;
        size_t commands;
    };
    // A command added to one of these menus needs its count raised here and a number inside the
    // range of its case.
    const Case cases[] = {{23, 4601, viewcmd::kFirstTypesetCommand, viewcmd::kLastTypesetCommand, 18},
                          {24, 4604, viewcmd::kFirstPaletteToggle, viewcmd::kLastPaletteToggle, 11}};
    for (const Case& c : cases) {
        std::vector<afx::MenuItemTemplate> items;
        ASSERT_TRUE(afx::LoadMenuTemplate(module.get(), c.menu, items)) << c.menu;
        ASSERT_EQ(items.size(), 1u);
        EXPECT_TRUE(items[0].IsPopup());
        EXPECT_EQ(items[0].text, GetResText(c.title).str());
        std::vector<unsigned> commands;
        // A std::function, because a lambda declared with auto could not call itself by name.
        // Submenus are entered but not counted themselves.
        std::function<void(const std::vector<afx::MenuItemTemplate>&)> walk = [&](const auto& list) {
            for (const afx::MenuItemTemplate& item : list) {
                if (item.IsPopup()) walk(item.items);
                else if (!item.IsSeparator()) commands.push_back(item.id);
            }
        };
        walk(items[0].items);
        EXPECT_EQ(commands.size(), c.commands) << c.menu;
        for (unsigned id : commands) {
            EXPECT_GE(id, c.first);
            EXPECT_LE(id, c.last);
        }
    }
    // The module is a local variable, so the handle is withdrawn before the module goes.
    SetAppResourceHandle(nullptr);
}

// Within one menu an access key leads to one item only: a second one would
// make the key stop at the first and never reach the other.
TEST(ShellMenus, EachMenuGivesAnAccessKeyToOneItem)
{
    auto module = lwp::LoadResourceModule("lwz550ENU");
    ASSERT_NE(module, nullptr);
    // Finds the access key in lower case, or '\0' when there is none: "Ty&peset" gives 'p', and "A
    // && &B" gives 'b' because "&&" stands for a plain ampersand and is stepped over. An "&" at
    // the very end has no letter after it and is not looked at.
    const auto key = [](const std::string& text) {
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != '&') continue;
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
        }
        return '\0';
    };
    std::function<void(const std::vector<afx::MenuItemTemplate>&, const std::string&)> check = [&](const auto& list,
                                                                                                   const std::string& where) {
        // The map is made anew for each menu, so the same letter may serve again in a submenu or
        // in the next menu.
        std::map<char, std::string> seen;
        for (const afx::MenuItemTemplate& item : list) {
            // The text is cut at the tab, behind which the shortcut stands. Without a tab, find
            // gives npos and substr takes the whole text.
            const char k = key(item.text.substr(0, item.text.find('\t')));
            if (k != '\0') {
                // emplace leaves an entry that is already there as it was, so on a clash the
                // message names the first item together with the second.
                const auto [at, fresh] = seen.emplace(k, item.text);
                EXPECT_TRUE(fresh) << where << ": '" << k << "' in " << at->second << " and " << item.text;
            }
            if (item.IsPopup()) check(item.items, item.text);
        }
    };
    std::vector<afx::MenuItemTemplate> bar;
    ASSERT_TRUE(afx::LoadMenuTemplate(module.get(), 9, bar));
    // The computation menus (one per engine) stand on the bar beside the
    // typesetting and symbol menus.
    std::vector<afx::MenuItemTemplate> added;
    for (unsigned menu : {18u, 19u, 21u, 22u}) {
        std::vector<afx::MenuItemTemplate> items;
        ASSERT_TRUE(afx::LoadMenuTemplate(module.get(), menu, items)) << menu;
        check(items, "menu " + std::to_string(menu));
        // Only menu 18 joins the bar, standing for whichever engine's menu is there; the other
        // three are checked by themselves.
        if (menu == 18u) added.insert(added.end(), items.begin(), items.end());
    }
    for (unsigned menu : {23u, 24u}) {
        std::vector<afx::MenuItemTemplate> items;
        ASSERT_TRUE(afx::LoadMenuTemplate(module.get(), menu, items)) << menu;
        added.insert(added.end(), items.begin(), items.end());
    }
    // Joined into one list so that the titles compete for their keys as they do on the real bar.
    // The submenus of 23 and 24 are checked through it too.
    bar.insert(bar.end(), added.begin(), added.end());
    check(bar, "menu bar");
}

}  // namespace

namespace {

TEST_F(StartUp, AnExceptionFromAHandlerEndsTheLoopThroughTheEmergencyExit)
{
    namespace fs = std::filesystem;
    // The reports lie beside the program: the ones this test makes go with it.
    const auto logs = [] {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(LW_RUNTIME_DIR))
            if (entry.path().filename().string().rfind("ZKSException", 0) == 0) found.insert(entry.path().string());
        return found;
    };
    // Taken before the start, so that logs left by earlier runs are not counted as this one's or
    // removed at the end.
    const std::set<std::string> before = logs();
    ASSERT_TRUE(app_->InitInstance());
    int saves = 0;
    app_->saveAllModified = [&] { ++saves; };
    // Thrown from inside the event loop. Nothing closes the frame in this test, so it is the
    // exception that has to end Run, which still returns 0.
    QTimer::singleShot(0, app_->MainFrame(), [] { throw std::runtime_error("a handler failed"); });
    EXPECT_EQ(app_->Run(), 0);
    EXPECT_TRUE(app_->Crashed());
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(app_->ContentStore(), nullptr) << "the exit ran: the content store is gone";
    const std::string report = lwp::CrashReportFile();
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(access(report.c_str(), F_OK), 0) << report;
    ASSERT_FALSE(shown_.empty());
    EXPECT_NE(shown_.back().find(GetResText(5167).c_str()), std::string::npos) << shown_.back();
    std::vector<std::string> made;
    for (const std::string& log : logs())
        if (!before.count(log)) made.push_back(log);
    ASSERT_EQ(made.size(), 1u) << "one exception log";
    EXPECT_NE(app_test::ReadFile(made[0]).find("Lumenwrite"), std::string::npos);
    for (const std::string& log : made) fs::remove(log);
    fs::remove(report);
}

}  // namespace
