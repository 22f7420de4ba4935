// The menus of the running program: every command of every menu, opened
// as the user opens them, enabled or disabled by its rule with no
// document, with a read-only document, with a selection in text, with a
// selection in mathematics and with a computation engine running; and the
// items the frame rewrites when a menu opens.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AppResources.h"
#include "DocumentWindowFixture.h"
#include "EngineManager.h"
#include "IntegerEngine.h"
#include "LumenwriteApp.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "OptionSlots.h"
#include "TextConvert.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"

namespace {

using app_test::DocumentWindows;

// The states of the table, in its column order.
enum State { kNoDocument, kReadOnly, kTextSelection, kMathSelection, kComputing, kStateCount };

// What the menus show: command -> '1' enabled, '0' disabled.
using MenuStates = std::map<unsigned, char>;

// Opens each menu as the user does (a cascading menu after the menu that
// holds it) and records every command's item.
void OpenAll(QMenu* menu, MenuStates& out)
{
    Q_EMIT menu->aboutToShow();
    for (QAction* item : menu->actions()) {
        if (item->menu()) {
            OpenAll(item->menu(), out);
            continue;
        }
        bool ok = false;
        const unsigned id = item->data().toUInt(&ok);
        if (ok && id) out[id] = item->isEnabled() ? '1' : '0';
    }
}

MenuStates OpenEveryMenu(CMainFrame& frame)
{
    MenuStates states;
    for (QAction* item : frame.menuBar()->actions())
        if (item->menu()) OpenAll(item->menu(), states);
    return states;
}

// The texts of a menu's items, separators as "-".
std::vector<std::string> Texts(QMenu* menu)
{
    std::vector<std::string> texts;
    for (QAction* item : menu->actions()) texts.push_back(item->isSeparator() ? "-" : item->text().toStdString());
    return texts;
}

QMenu* BarMenu(CMainFrame& frame, int index)
{
    const QList<QAction*> items = frame.menuBar()->actions();
    return index < items.size() ? items[index]->menu() : nullptr;
}

std::string Res(unsigned id) { return GetResText(id).c_str(); }

class MenuRules : public DocumentWindows {
protected:
    void TearDown() override
    {
        EngineManager::Instance().Stop();
        for (const std::string& path : readOnly_) chmod(path.c_str(), 0644);
        DocumentWindows::TearDown();
    }
    LumenwriteView* OpenDocument(const std::string& path)
    {
        dialogAnswers_ = {path};
        app_->MainFrame()->OnCommand(57601);
        return app_->ActiveView();
    }
    std::vector<std::string> readOnly_;
};

TEST_F(MenuRules, EveryCommandOfEveryMenuFollowsItsRuleInEachState)
{
    ASSERT_TRUE(Start({"/N"}));
    // Text from another program waits on the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted words"));
    CMainFrame& frame = *app_->MainFrame();
    MenuStates seen[kStateCount];
    seen[kNoDocument] = OpenEveryMenu(frame);

    const std::string locked = Copy("docview/viewcmds.tex", "locked.tex");
    chmod(locked.c_str(), 0444);
    readOnly_.push_back(locked);
    LumenwriteView* view = OpenDocument(locked);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->GetDocument().IsReadOnly());
    seen[kReadOnly] = OpenEveryMenu(frame);

    const std::string path = documents_ + "/mixed.tex";
    std::ofstream(path) << "\\documentclass{article}\n\\begin{document}\nWords $xyz+abc$ more\n\\end{document}\n";
    view = OpenDocument(path);
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->GetDocument().IsReadOnly());
    // The caret's context reaches the frame while its window is active.
    frame.show();
    QApplication::setActiveWindow(&frame);
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_TRUE(view->HasSelection());
    ASSERT_EQ(app_->AppOptionSlots().Value(0), 0);
    seen[kTextSelection] = OpenEveryMenu(frame);

    // Into the formula, then two of its characters.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    for (int step = 0; step < 12 && app_->AppOptionSlots().Value(0) == 0; ++step) QTest::keyClick(view, Qt::Key_Right);
    ASSERT_NE(app_->AppOptionSlots().Value(0), 0) << "the caret reached the formula";
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_TRUE(view->HasSelection());
    seen[kMathSelection] = OpenEveryMenu(frame);

    ASSERT_TRUE(EngineManager::Instance().StartEngine(1, std::make_unique<IntegerEngine>()));
    seen[kComputing] = OpenEveryMenu(frame);

    // Each command's item in the five states: 1 enabled, 0 disabled, - not
    // in any menu.
    struct Row {
        unsigned command;
        const char* states;
    };
    const Row rows[] = {
        // File; the second recent file came with the read-only document.
        {57600, "11111"},
        {57601, "11111"},
        {6505, "11111"},
        {6513, "11111"},
        {57602, "01111"},
        {57603, "00000"},
        {57604, "01111"},
        {6507, "01111"},
        {57605, "00111"},
        {57607, "01111"},
        {57609, "01111"},
        {57616, "01111"},
        {57617, "--111"},
        {57665, "11111"},
        // Edit: nothing to undo; cut, copy and the pictures need a selection,
        // paste a document that may change; nothing to redo; Find with a
        // document, Replace with one that may change.
        {57643, "00000"},
        {57644, "00000"},
        {57635, "00111"},
        {57634, "00111"},
        {57637, "00111"},
        {57639, "00111"},
        {6520, "00111"},
        {6508, "00111"},
        {6519, "01111"},
        {57636, "01111"},
        {57641, "00111"},
        // Go to a marker or a number, and the link history (the
        // opened documents' places), with a document window.
        {6574, "01111"},
        {6575, "01111"},
        {6576, "01111"},
        // Insert: the switch is Mathematics in text and Text in mathematics;
        // the symbols' items are left as they are.
        {6526, "001--"},
        {6527, "---11"},
        {6532, "00111"},
        {6533, "00111"},
        {6545, "00111"},
        {6535, "00111"},
        {6536, "00111"},
        {6537, "00111"},
        {6538, "00111"},
        {6546, "00111"},
        {6547, "00111"},
        {6544, "00111"},
        {6541, "00111"},
        {6542, "00111"},
        {6543, "00111"},
        {6539, "00111"},
        {6540, "00111"},  // Insert > Quantity Unit Name
        {6551, "00111"},  // Insert > Hypertext Link
        {6553, "00111"},  // Insert > Index Entry
        {6549, "00111"},  // Insert > Note
        {6550, "00001"},  // Insert > Formula: with the computation only
        {6512, "00111"},
        {6510, "00111"},
        {6511, "00111"},
        {6509, "00111"},
        {6559, "00111"},
        {6556, "00111"},
        {6555, "00111"},
        {6554, "00111"},
        {6560, "00111"},
        {6561, "00111"},
        {6680, "-1111"},
        {6681, "-1111"},
        {6682, "-1111"},
        {6683, "-1111"},
        {6684, "-1111"},
        {6685, "-1111"},
        {6686, "-1111"},
        {6687, "-1111"},
        {6688, "-1111"},
        {6689, "-1111"},
        {6690, "-1111"},
        // View.
        {6570, "11111"},
        {59393, "11111"},
        {6567, "01111"},
        {6568, "01111"},
        {6569, "01111"},
        // Format (the tag appearance and function keys with a document window), Document (the
        // class options and Properties need a document that may change),
        // Tools.
        {6581, "00111"},
        {6579, "01111"},
        {6580, "01111"},
        {6515, "01111"},
        {6606, "00111"},
        {6607, "00111"},
        {6608, "00111"},
        {6609, "01111"},
        {6610, "00111"},
        {6514, "00111"},
        {6583, "00111"},
        {6584, "11111"},
        {6592, "11111"},
        {6593, "11111"},
        {6591, "00111"},
        // The computation settings always; the engine's own setup with an
        // engine that has one.
        {6589, "11111"},
        {6590, "00001"},
        // The user setup and the export settings always.
        {6587, "11111"},
        {6588, "11111"},
        // The author's commands always.
        {6604, "11111"},
        // Typeset, from the first document window on.
        {6611, "-1111"},
        {6612, "-1111"},
        {6613, "-1111"},
        {6614, "-1111"},
        {6615, "-1111"},
        {6616, "-1111"},
        {6624, "-1111"},
        {6625, "-1111"},
        {6617, "-1111"},
        {6618, "-1111"},
        {6619, "-1111"},
        {6620, "-1111"},
        {6621, "-1111"},
        {6622, "-1111"},
        {6626, "-1111"},
        {6627, "-1111"},
        {6629, "-1111"},
        {6628, "-1111"},
        // Compute: only with an engine, and not in a read-only document.
        {6791, "-0001"},
        {6792, "-0001"},
        {6793, "-0001"},
        {6794, "-0001"},
        {6795, "-0001"},
        {6815, "-0001"},
        {6909, "-0001"},
        {6777, "-0001"},
        {6775, "-0001"},
        {6774, "-0001"},
        {6776, "-0001"},
        {6772, "-0001"},
        {6898, "-0001"},
        {6786, "-0001"},
        {6789, "-0001"},
        {6836, "-0001"},
        {6837, "-0001"},
        {6899, "-0001"},
        {6778, "-0001"},
        {6779, "-0001"},
        {6878, "-0001"},
        {6885, "-0001"},
        {6880, "-0001"},
        {6928, "-0001"},
        {6785, "-0001"},
        {6771, "-0001"},
        // Window: with a document window.
        {57648, "01111"},
        {57650, "01111"},
        {57651, "01111"},
        // Help: no help documents and no index installed; the outside
        // document and About always.
        {57666, "00000"},
        {6632, "00000"},
        {6637, "00000"},
        {6639, "00000"},
        {6640, "00000"},
        {6638, "11111"},
        {57664, "11111"},
    };
    std::map<unsigned, std::string> expected;
    for (const Row& row : rows) expected[row.command] = row.states;
    // Insert > Greek Letter: each letter like the other Insert items.
    for (unsigned letter = 9000; letter <= 9041; ++letter) expected[letter] = "00111";
    std::map<unsigned, std::string> actual;
    for (int state = 0; state < kStateCount; ++state)
        for (const auto& [command, item] : seen[state]) actual[command].resize(kStateCount, '-');
    for (int state = 0; state < kStateCount; ++state)
        for (const auto& [command, item] : seen[state]) actual[command][state] = item;
    std::ostringstream table;
    for (const auto& [command, states] : actual) table << "        {" << command << ", \"" << states << "\"},\n";
    EXPECT_EQ(actual, expected) << table.str();

    // While a modal dialog runs over the frame, its window commands and
    // Exit cannot be chosen.
    QDialog modal(&frame);
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    const MenuStates hosted = OpenEveryMenu(frame);
    modal.hide();
    for (unsigned command : {57648u, 57650u, 57651u, 57665u}) EXPECT_EQ(hosted.at(command), '0') << command;
    EXPECT_EQ(OpenEveryMenu(frame).at(57665), '1');
}

TEST_F(MenuRules, TheSubDocumentCommandNeedsADocumentSavedUnderAName)
{
    constexpr unsigned kSubDocument = 6559;
    ASSERT_TRUE(Start({"/N"}));
    CMainFrame& frame = *app_->MainFrame();
    ASSERT_NE(app_->NewDocument(), nullptr);  // untitled
    ASSERT_NE(app_->ActiveView(), nullptr);
    EXPECT_EQ(OpenEveryMenu(frame)[kSubDocument], '0');
    ASSERT_NE(OpenDocument(Copy("docview/viewcmds.tex")), nullptr);
    EXPECT_EQ(OpenEveryMenu(frame)[kSubDocument], '1');
}

TEST_F(MenuRules, MenusAreCompletedWhenTheyOpen)
{
    ASSERT_TRUE(Start({"/N"}));
    CMainFrame& frame = *app_->MainFrame();
    IniDbase& settings = *app_->Settings();
    constexpr int kUser = RegistryStore::kHiveUser;
    // Two user tools with a file, one with a caption only.
    settings.WriteString(1342, 1344, "Count words", kUser);
    settings.WriteString(1342, 1345, "/usr/bin/wc", kUser);
    settings.WriteString(1342, 1349, "Caption only", kUser);
    settings.WriteString(1342, 1354, "Sort", kUser);
    settings.WriteString(1342, 1356, "-r", kUser);
    // Help documents: a web address, an existing file, a missing one.
    const std::string guide = documents_ + "/guide.pdf";
    app_test::WriteFile(guide, "%PDF");
    settings.WriteString(650, 652, "https://example.org/help", kUser);
    settings.WriteString(650, 654, guide.c_str(), kUser);
    settings.WriteString(650, 656, (documents_ + "/missing.pdf").c_str(), kUser);
    settings.WriteString(650, 653, "", kUser);
    // The help index in the help folder.
    settings.WriteString(650, 651, documents_.c_str(), kUser);
    app_test::WriteFile(documents_ + "/index.dat", "matrix\n Matrices,%guide.pdf\n");
    // The two commands of auxiliary files: only A's file is there.
    settings.WriteString(1333, 1334, guide.c_str(), kUser);
    settings.WriteString(1309, 1310, (documents_ + "/missing.exe").c_str(), kUser);
    const int barSize = static_cast<int>(frame.menuBar()->actions().size());
    EXPECT_FALSE(frame.Menu23Inserted());

    ASSERT_NE(OpenDocument(Copy("docview/viewcmds.tex", "first.tex")), nullptr);
    ASSERT_NE(OpenDocument(Copy("docview/viewcmds.tex", "second.tex")), nullptr);
    // The typesetting menu, the symbols and the engine's menu came in once.
    const QList<QAction*> bar = frame.menuBar()->actions();
    ASSERT_EQ(bar.size(), barSize + 2);
    EXPECT_EQ(bar[6]->text().toStdString(), Res(CMainFrame::kTypesetMenuTitle));
    EXPECT_EQ(bar[8]->text().toStdString(), Res(CMainFrame::kEngineMenuTitle));
    // A maximised document window leaves the places as they are.
    frame.MDIClient()->activeSubWindow()->showMaximized();
    frame.InsertEngineMenu();
    EXPECT_EQ(frame.menuBar()->actions().at(8)->text().toStdString(), Res(CMainFrame::kEngineMenuTitle));
    QMenu* insert = BarMenu(frame, 2);
    ASSERT_NE(insert, nullptr);
    ASSERT_NE(insert->actions().last()->menu(), nullptr);
    EXPECT_EQ(insert->actions().last()->text().toStdString(), Res(CMainFrame::kSymbolsMenuTitle));
    int symbols = 0;
    for (QAction* item : insert->actions())
        symbols += item->menu() && item->text().toStdString() == Res(CMainFrame::kSymbolsMenuTitle) ? 1 : 0;
    EXPECT_EQ(symbols, 1);

    // The Edit menu shows the caret's context once however often it
    // opens, in its own order; the Undo item names the last change.
    OptionSlots& slots = app_->AppOptionSlots();
    slots.AddKey(1);
    slots.AddKey(6);
    QMenu* edit = BarMenu(frame, 1);
    ASSERT_NE(edit, nullptr);
    const std::vector<std::string> plain = Texts(edit);
    Q_EMIT edit->aboutToShow();
    Q_EMIT edit->aboutToShow();
    std::vector<std::string> expected = plain;
    expected.insert(expected.end(), {"-", Res(6652), Res(6647)});
    expected[0] = FormatText(Res(6670).c_str(), "").c_str();
    EXPECT_EQ(Texts(edit), expected);
    // Insert starts with the switch into mathematics, or out of it.
    for (const bool inMathematics : {false, true, false}) {
        slots.SetValue(0, inMathematics ? 1 : 0);
        Q_EMIT insert->aboutToShow();
        EXPECT_EQ(insert->actions().first()->text().toStdString(), Res(inMathematics ? 6705 : 6704));
        EXPECT_EQ(insert->actions().first(), frame.FindCommandAction(inMathematics ? 6527 : 6526));
    }
    // The Tools menu lists the tools with a file or parameters, once; the
    // command of the missing auxiliary file went when the menus first
    // opened.
    QMenu* tools = BarMenu(frame, 7);
    ASSERT_NE(tools, nullptr);
    Q_EMIT tools->aboutToShow();
    Q_EMIT tools->aboutToShow();
    EXPECT_TRUE(tools->actions().contains(frame.FindCommandAction(6586)));
    EXPECT_FALSE(tools->actions().contains(frame.FindCommandAction(6585)));
    const std::vector<std::string> toolTexts = Texts(tools);
    ASSERT_GE(toolTexts.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(toolTexts.end() - 3, toolTexts.end()), (std::vector<std::string>{"-", "Count words", "Sort"}));
    // About names the product.
    QMenu* help = BarMenu(frame, bar.size() - 1);
    ASSERT_NE(help, nullptr);
    Q_EMIT help->aboutToShow();
    EXPECT_EQ(frame.FindCommandAction(57664)->text().toStdString(), FormatText(Res(4605).c_str(), "Lumenwrite").c_str());
    // The help documents: a web address or an existing file.
    const std::pair<unsigned, bool> helpItems[] = {{0x19E8, true}, {0x19ED, true}, {0x19EF, false}, {0xE142, false}, {0x19F0, true}};
    for (const auto& [command, enabled] : helpItems) EXPECT_EQ(frame.FindCommandAction(command)->isEnabled(), enabled) << command;

    // The status bar tells a read-only document.
    const std::string locked = Copy("docview/viewcmds.tex", "locked.tex");
    chmod(locked.c_str(), 0444);
    readOnly_.push_back(locked);
    for (const auto& [path, pane] : {std::pair<std::string, unsigned>{locked, 93}, {documents_ + "/first.tex", 4088}}) {
        ASSERT_NE(OpenDocument(path), nullptr);
        frame.UpdateStatusPanes();
        EXPECT_EQ(frame.StatusBar().PaneText(4), Res(pane)) << path;
    }
}

}  // namespace
