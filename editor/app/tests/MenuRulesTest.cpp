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
        app_->MainFrame()->OnCommand(viewcmd::kFileOpen);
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
        {viewcmd::kFileNew, "11111"},
        {viewcmd::kFileOpen, "11111"},
        {viewcmd::kOpenLocation, "11111"},
        {viewcmd::kImportLatex, "11111"},
        {viewcmd::kFileClose, "01111"},
        {viewcmd::kFileSave, "00000"},
        {viewcmd::kFileSaveAs, "01111"},
        {viewcmd::kExport, "01111"},
        {viewcmd::kFilePageSetup, "00111"},
        {viewcmd::kFilePrint, "01111"},
        {viewcmd::kFilePrintPreview, "01111"},
        {viewcmd::kFirstRecentFile, "01111"},
        {viewcmd::kFirstRecentFile + 1, "--111"},
        {viewcmd::kAppExit, "11111"},
        // Edit: nothing to undo; cut, copy and the pictures need a selection,
        // paste a document that may change; nothing to redo; Find with a
        // document, Replace with one that may change.
        {viewcmd::kEditUndo, "00000"},
        {viewcmd::kEditRedo, "00000"},
        {viewcmd::kEditCut, "00111"},
        {viewcmd::kEditCopy, "00111"},
        {viewcmd::kEditPaste, "00111"},
        {viewcmd::kEditPasteSpecial, "00111"},
        {viewcmd::kCopyPicture, "00111"},
        {viewcmd::kSavePicture, "00111"},
        {viewcmd::kSelectAll, "01111"},
        {viewcmd::kEditFind, "01111"},
        {viewcmd::kEditReplace, "00111"},
        // Go to a marker or a number, and the link history (the
        // opened documents' places), with a document window.
        {viewcmd::kGoToMarker, "01111"},
        {viewcmd::kGoToNumber, "01111"},
        {viewcmd::kLinkHistoryList, "01111"},
        // Insert: the switch is Mathematics in text and Text in mathematics;
        // the symbols' items are left as they are.
        {viewcmd::kMathMode, "001--"},
        {viewcmd::kTextMode, "---11"},
        {viewcmd::kInsertObjectKind1, "00111"},
        {viewcmd::kInsertObjectKind0, "00111"},
        {viewcmd::kFraction, "00111"},
        {viewcmd::kBrackets, "00111"},
        {viewcmd::kOperator, "00111"},
        {viewcmd::kMatrix, "00111"},
        {viewcmd::kTable, "00111"},
        {viewcmd::kLabel, "00111"},
        {viewcmd::kDecoration, "00111"},
        {viewcmd::kBreak, "00111"},
        {viewcmd::kHorizontalSpace, "00111"},
        {viewcmd::kVerticalSpace, "00111"},
        {viewcmd::kRule, "00111"},
        {viewcmd::kFunctionName, "00111"},
        {viewcmd::kUnitPanel, "00111"},  // Insert > Quantity Unit Name
        {viewcmd::kHypertextLink, "00111"},  // Insert > Hypertext Link
        {viewcmd::kIndexEntry, "00111"},  // Insert > Index Entry
        {viewcmd::kNote, "00111"},  // Insert > Note
        {viewcmd::kFormula, "00001"},  // Insert > Formula: with the computation only
        {viewcmd::kInsertFile, "00111"},
        {viewcmd::kInsertFragment, "00111"},
        {viewcmd::kInsertPicture, "00111"},
        {viewcmd::kSaveFragment, "00111"},
        {viewcmd::kSubDocument, "00111"},
        {viewcmd::kBibliography, "00111"},
        {viewcmd::kCitation, "00111"},
        {viewcmd::kButtonKind, "00111"},
        {viewcmd::kTarget, "00111"},
        {viewcmd::kTexLink, "00111"},
        {viewcmd::kLowerGreekPalette, "-1111"},
        {viewcmd::kUpperGreekPalette, "-1111"},
        {viewcmd::kBinaryOperationsPalette, "-1111"},
        {viewcmd::kBinaryRelationsPalette, "-1111"},
        {viewcmd::kNegatedRelationsPalette, "-1111"},
        {viewcmd::kArrowsPalette, "-1111"},
        {viewcmd::kMiscellaneousSymbolsPalette, "-1111"},
        {viewcmd::kDelimitersPalette, "-1111"},
        {viewcmd::kLatin1Palette, "-1111"},
        {viewcmd::kLatinExtendedPalette, "-1111"},
        {viewcmd::kGeneralPunctuationPalette, "-1111"},
        // View.
        {viewcmd::kToolBars, "11111"},
        {viewcmd::kStatusBar, "11111"},
        {viewcmd::kZoom100, "01111"},
        {viewcmd::kZoom200, "01111"},
        {viewcmd::kZoomOther, "01111"},
        // Format (the tag appearance and function keys with a document window), Document (the
        // class options and Properties need a document that may change),
        // Tools.
        {viewcmd::kApplyTag, "00111"},
        {viewcmd::kTagAppearance, "01111"},
        {viewcmd::kTagKeys, "01111"},
        {viewcmd::kDocumentStyle, "01111"},
        {viewcmd::kPreamble, "00111"},
        {viewcmd::kBibliographyScheme, "00111"},
        {viewcmd::kClassOptions, "00111"},
        {viewcmd::kPortableSettings, "01111"},
        {viewcmd::kDocumentProperties, "00111"},
        {viewcmd::kDocumentInfo, "00111"},
        {viewcmd::kSpellCheck, "00111"},
        {viewcmd::kDocumentManager, "11111"},
        {viewcmd::kSaveSettings, "11111"},
        {viewcmd::kLoadSettings, "11111"},
        {viewcmd::kAutoSubstitution, "00111"},
        // The computation settings always; the engine's own setup with an
        // engine that has one.
        {viewcmd::kComputeSettings, "11111"},
        {viewcmd::kEngineSetup, "00001"},
        // The user setup and the export settings always.
        {viewcmd::kUserSetup, "11111"},
        {viewcmd::kExportSettings, "11111"},
        // The author's commands always.
        {viewcmd::kUserCommands, "11111"},
        // Typeset, from the first document window on.
        {viewcmd::kPreviewDvi, "-1111"},
        {viewcmd::kPrintDvi, "-1111"},
        {viewcmd::kCompileDvi, "-1111"},
        {viewcmd::kPreviewPdf, "-1111"},
        {viewcmd::kPrintPdf, "-1111"},
        {viewcmd::kCompilePdf, "-1111"},
        {viewcmd::kBibTeX, "-1111"},
        {viewcmd::kMakeIndex, "-1111"},
        {viewcmd::kPreviewDviSecondSet, "-1111"},
        {viewcmd::kPrintDviSecondSet, "-1111"},
        {viewcmd::kCompileDviSecondSet, "-1111"},
        {viewcmd::kPreviewPdfSecondSet, "-1111"},
        {viewcmd::kPrintPdfSecondSet, "-1111"},
        {viewcmd::kCompilePdfSecondSet, "-1111"},
        {viewcmd::kBibTeXSecondSet, "-1111"},
        {viewcmd::kMakeIndexSecondSet, "-1111"},
        {viewcmd::kTypesetOptionsSecondSet, "-1111"},
        {viewcmd::kTypesetOptions, "-1111"},
        // Compute: only with an engine, and not in a read-only document.
        {viewcmd::kEvaluate, "-0001"},
        {viewcmd::kEvaluateNumerically, "-0001"},
        {viewcmd::kSimplify, "-0001"},
        {viewcmd::kFactor, "-0001"},
        {viewcmd::kExpand, "-0001"},
        {viewcmd::kSolveExact, "-0001"},
        {viewcmd::kApproximateIntegral, "-0001"},
        {viewcmd::kIterates, "-0001"},
        {viewcmd::kImplicitDifferentiation, "-0001"},
        {viewcmd::kChangeVariable, "-0001"},
        {viewcmd::kIntegrateByParts, "-0001"},
        {viewcmd::kMatrixFill, "-0001"},
        {viewcmd::kRandomMatrix, "-0001"},
        {viewcmd::kFitCurve, "-0001"},
        {viewcmd::kRandomNumbers, "-0001"},
        {viewcmd::kDefine, "-0001"},
        {viewcmd::kUndefine, "-0001"},
        {viewcmd::kEngineName, "-0001"},
        {viewcmd::kComputeDefinitions, "-0001"},
        {computecmd::kClearDefinitions, "-0001"},
        {viewcmd::kPlot2D, "-0001"},
        {viewcmd::kPlot3D, "-0001"},
        {viewcmd::kPlot2DImplicit, "-0001"},
        {viewcmd::kPlot3DImplicit, "-0001"},
        {viewcmd::kPlotVariables, "-0001"},
        {viewcmd::kComputeDocumentSettings, "-0001"},
        // Window: with a document window.
        {viewcmd::kWindowNew, "01111"},
        {viewcmd::kWindowCascade, "01111"},
        {viewcmd::kWindowTile, "01111"},
        // Help: no help documents and no index installed; the outside
        // document and About always.
        {viewcmd::kHelpContents, "00000"},
        {viewcmd::kHelpDocumentFirst, "00000"},
        {viewcmd::kHelpDocumentSecond, "00000"},
        {viewcmd::kHelpDocumentThird, "00000"},
        {viewcmd::kHelpSearch, "00000"},
        {viewcmd::kOutsideDocument, "11111"},
        {viewcmd::kAppAbout, "11111"},
    };
    std::map<unsigned, std::string> expected;
    for (const Row& row : rows) expected[row.command] = row.states;
    // Insert > Greek Letter: each letter like the other Insert items.
    for (unsigned letter = viewcmd::kFirstLowerGreek; letter <= viewcmd::kLastUpperGreek; ++letter) expected[letter] = "00111";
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
    for (unsigned command : {viewcmd::kWindowNew, viewcmd::kWindowCascade, viewcmd::kWindowTile, viewcmd::kAppExit})
        EXPECT_EQ(hosted.at(command), '0') << command;
    EXPECT_EQ(OpenEveryMenu(frame).at(viewcmd::kAppExit), '1');
}

TEST_F(MenuRules, TheSubDocumentCommandNeedsADocumentSavedUnderAName)
{
    ASSERT_TRUE(Start({"/N"}));
    CMainFrame& frame = *app_->MainFrame();
    ASSERT_NE(app_->NewDocument(), nullptr);  // untitled
    ASSERT_NE(app_->ActiveView(), nullptr);
    EXPECT_EQ(OpenEveryMenu(frame)[viewcmd::kSubDocument], '0');
    ASSERT_NE(OpenDocument(Copy("docview/viewcmds.tex")), nullptr);
    EXPECT_EQ(OpenEveryMenu(frame)[viewcmd::kSubDocument], '1');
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
    expected.insert(expected.end(), {"-", Res(viewcmd::kContextRequest2), Res(viewcmd::kFirstContextItem)});
    expected[0] = FormatText(Res(6670).c_str(), "").c_str();
    EXPECT_EQ(Texts(edit), expected);
    // Insert starts with the switch into mathematics, or out of it.
    for (const bool inMathematics : {false, true, false}) {
        slots.SetValue(0, inMathematics ? 1 : 0);
        Q_EMIT insert->aboutToShow();
        EXPECT_EQ(insert->actions().first()->text().toStdString(), Res(inMathematics ? 6705 : 6704));
        EXPECT_EQ(insert->actions().first(), frame.FindCommandAction(inMathematics ? viewcmd::kTextMode : viewcmd::kMathMode));
    }
    // The Tools menu lists the tools with a file or parameters, once; the
    // command of the missing auxiliary file went when the menus first
    // opened.
    QMenu* tools = BarMenu(frame, 7);
    ASSERT_NE(tools, nullptr);
    Q_EMIT tools->aboutToShow();
    Q_EMIT tools->aboutToShow();
    EXPECT_TRUE(tools->actions().contains(frame.FindCommandAction(viewcmd::kRunProgramB)));
    EXPECT_FALSE(tools->actions().contains(frame.FindCommandAction(viewcmd::kRunProgramA)));
    const std::vector<std::string> toolTexts = Texts(tools);
    ASSERT_GE(toolTexts.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(toolTexts.end() - 3, toolTexts.end()), (std::vector<std::string>{"-", "Count words", "Sort"}));
    // About names the product.
    QMenu* help = BarMenu(frame, bar.size() - 1);
    ASSERT_NE(help, nullptr);
    Q_EMIT help->aboutToShow();
    EXPECT_EQ(frame.FindCommandAction(viewcmd::kAppAbout)->text().toStdString(), FormatText(Res(4605).c_str(), "Lumenwrite").c_str());
    // The help documents: a web address or an existing file.
    const std::pair<unsigned, bool> helpItems[] = {{viewcmd::kHelpDocumentFirst, true},
                                                   {viewcmd::kHelpDocumentSecond, true},
                                                   {viewcmd::kHelpDocumentThird, false},
                                                   {viewcmd::kHelpContents, false},
                                                   {viewcmd::kHelpSearch, true}};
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
