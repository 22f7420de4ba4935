// The style editor's main window: the status bar's messages and warnings
// against the framework's prompts, and the recent styles of the File menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QTabWidget>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QMenu>
#include <QStatusBar>
#include <QStatusTipEvent>

#include <filesystem>
#include <unistd.h>

#include "CounterDialogs.h"
#include "FormViews.h"
#include "ItemChooser.h"
#include "ParaSheet.h"
#include "ItemParamsView.h"
#include "LayoutSheet.h"
#include "PropertySheet.h"
#include "StatusMessages.h"
#include "StyleItems.h"
#include "StyleSettings.h"
#include "StyleDocument.h"
#include "SectionViews.h"
#include "StylesmithFrame.h"
#include "platform/registry/Registry.h"
#include "UiTestSupport.h"

namespace {

using stylesmith_ui_test::App;
using stylesmith_ui_test::Contents;

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        char pattern[] = "/tmp/stylesmith-ui-XXXXXX";
        folder = mkdtemp(pattern);
        // A save writes the screen tags and the shell document beside the
        // style, never in the folder the tests run in.
        SetCstFolder(folder);
        SetShellsFolder(folder);
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (folder + "/user.reg").c_str());
        SetWarningSink([this](const std::string& t) { warnings.push_back(t); });
        afx::SetMessageBoxHook([this](const std::string& text, const std::string&, unsigned) {
            boxes.push_back(text);
            return afx::IDNO;
        });
        RegisterStandardHandlers();
        SetStyleFileVersion(0);
    }
    void TearDown() override
    {
        afx::SetMessageBoxHook(nullptr);
        SetWarningSink(nullptr);
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), "");
        std::filesystem::remove_all(folder);
        DestroyAllStyleItems();
    }
    std::string Style(const std::string& name)
    {
        const std::string path = folder + "/" + name;
        WriteFileAtomically(path, Contents(std::string(LW_TESTDATA_DIR) + "/stylesmith/" + name));
        return path;
    }
    // The text of the message pane and the colour it is drawn on.
    static QLabel* MessagePane() { return GetStatusBar() ? GetStatusBar()->findChild<QLabel*>() : nullptr; }
    static QColor Background()
    {
        QLabel* pane = MessagePane();
        pane->ensurePolished();
        return pane->grab().toImage().pixelColor(1, 1);
    }
    // A prompt of the framework, as a hovered menu item sends it.
    static void Prompt(QWidget& frame, const char* tip)
    {
        QStatusTipEvent event{QString(tip)};
        QApplication::sendEvent(&frame, &event);
    }
    std::vector<std::string> MenuTexts(CStylesmithFrame& frame)
    {
        std::vector<std::string> texts;
        Q_EMIT frame.FileMenu()->aboutToShow();
        for (QAction* action : frame.FileMenu()->actions())
            if (action->isVisible()) texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        return texts;
    }

    std::string folder;
    std::vector<std::string> warnings;
    std::vector<std::string> boxes;
};

TEST_F(MainWindowTest, AWarningOutlivesTheNextPromptAndOnlyThat)
{
    CStylesmithDoc doc;
    CStylesmithFrame frame(doc, nullptr, nullptr);
    frame.show();
    ASSERT_NE(MessagePane(), nullptr);
    const QColor grey(192, 192, 192), red(255, 192, 192);
    EXPECT_EQ(Background(), grey);

    ShowStatusWarning("Converting old style (see Help, Recent Warnings)");
    EXPECT_EQ(Background(), red);
    Prompt(frame, "Opens a style");  // the first prompt is dropped
    EXPECT_EQ(MessagePane()->text().toStdString(), "Converting old style (see Help, Recent Warnings)");
    EXPECT_EQ(Background(), red);
    Prompt(frame, "Saves the style");  // the second one replaces it
    EXPECT_EQ(MessagePane()->text().toStdString(), "Saves the style");
    EXPECT_EQ(Background(), grey);

    // A message after a warning is grey at once, but the hold stays: the
    // next prompt is still dropped.
    ShowStatusWarning("Save path doesn't exist (see Help, Recent Warnings)");
    ShowStatusMessage("Saved /x/a.sty");
    EXPECT_EQ(Background(), grey);
    Prompt(frame, "Opens a style");
    EXPECT_EQ(MessagePane()->text().toStdString(), "Saved /x/a.sty");
    Prompt(frame, "Opens a style");
    EXPECT_EQ(MessagePane()->text().toStdString(), "Opens a style");
    EXPECT_FALSE(TakeWarningHold());
}

TEST_F(MainWindowTest, TheFileMenuListsRecentStylesAndOpensThem)
{
    const std::string article = Style("article.sty"), report = Style("report.sty");
    afx::CRecentFileList recent("Software\\Korvane Software\\Style Editor", 4);
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(article));
    std::string chosen;
    CStylesmithFrame frame(doc, &recent, [&chosen](QWidget*) { return chosen; });
    const std::vector<std::string> empty = {"&Open...", "&Save", "Save &As...", "-", "A&bandon Changes", "-", "E&xit"};
    EXPECT_EQ(MenuTexts(frame), empty);

    ASSERT_TRUE(frame.OpenStyle(article));
    chosen = report;
    ASSERT_TRUE(frame.OnCommand(kCommandOpen));
    EXPECT_EQ(doc.GetPathName(), report);
    EXPECT_EQ(frame.windowTitle().toStdString(), "report.sty - Style Editor");
    EXPECT_EQ(MenuTexts(frame), (std::vector<std::string>{"&Open...", "&Save", "Save &As...", "-", "A&bandon Changes", "-", "&1 " + report,
                                                          "&2 " + article, "-", "E&xit"}));

    // The second entry opens the article again and moves it to the top.
    ASSERT_TRUE(frame.OnCommand(kCommandRecentFirst + 1));
    EXPECT_EQ(doc.GetPathName(), article);
    EXPECT_EQ(recent.Entries(), (std::vector<std::string>{article, report}));

    // A style that no longer exists leaves the list; the open one stays.
    std::filesystem::remove(report);
    frame.OnCommand(kCommandRecentFirst + 1);
    EXPECT_EQ(doc.GetPathName(), article);
    EXPECT_EQ(recent.Entries(), std::vector<std::string>{article});
    EXPECT_EQ(MenuTexts(frame).size(), 9u);

    // The list survives in the user's registry.
    ASSERT_TRUE(recent.WriteList());
    afx::CRecentFileList again("Software\\Korvane Software\\Style Editor", 4);
    again.ReadList();
    EXPECT_EQ(again.Entries(), std::vector<std::string>{article});
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, ItemCommandsListEditAddAndDeleteItems)
{
    for (const char* sub : {"/cst", "/shells"}) std::filesystem::create_directory(folder + sub);
    SetCstFolder(folder + "/cst");
    SetShellsFolder(folder + "/shells");
    WriteFileAtomically(folder + "/standard.cst", Contents(std::string(LW_TESTDATA_DIR) + "/stylesmith/standard.cst"));
    SetStandardCstFile(folder + "/standard.cst");
    const std::string report = Style("report.sty");
    const std::string original = Contents(report);
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(report));
    CStylesmithFrame frame(doc, nullptr, nullptr);
    frame.show();
    EXPECT_FALSE(frame.IsItemPaneShown());  // a white area until a command

    // Division...: the divisions in name order, the last one shown.
    ASSERT_TRUE(frame.OnCommand(32777));
    EXPECT_TRUE(frame.IsItemPaneShown());
    EXPECT_EQ(frame.CurrentKind(), kKindDivision);
    QListWidget* list = frame.Chooser()->List();
    std::vector<std::string> names;
    for (int i = 0; i < list->count(); ++i) names.push_back(list->item(i)->text().toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"chapter", "section", "subsection"}));
    auto* division = dynamic_cast<CVDivision*>(frame.ItemView());
    ASSERT_NE(division, nullptr);
    ASSERT_NE(division->Division(), nullptr);
    EXPECT_EQ(division->Division()->Name(), "subsection");
    EXPECT_TRUE(frame.Chooser()->Button(kChooserPreview)->isEnabled());

    // An edit is stored when another item is chosen; a head that does not
    // read keeps the view, the item and the chooser's selection, and
    // nothing typed on the pages is stored.
    EXPECT_EQ(division->counters->level.text().toStdString(), "2");
    CDivision* subsection = division->Division();
    std::string skipBefore;
    subsection->SkipBefore.GetText(skipBefore);
    const QString head = division->general->components.text();
    division->general->spaceAbove.setText("31 pt");
    division->general->components.setText(head + " }");
    warnings.clear();
    list->setCurrentRow(1);
    EXPECT_EQ(frame.Chooser()->Current(), 2);
    EXPECT_EQ(division->Division()->Name(), "subsection");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings.back(), "'}' is not allowed in this context");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(frame.OnItemCommand(32781));  // nor another command
    std::string stored;
    subsection->SkipBefore.GetText(stored);
    EXPECT_EQ(stored, skipBefore);
    division->general->spaceAbove.setText(QString::fromStdString(skipBefore));
    division->general->components.setText(head);
    division->counters->level.setText("3");
    list->setCurrentRow(1);
    EXPECT_EQ(division->Division()->Name(), "section");
    EXPECT_TRUE(doc.IsModified());
    CItemParamsView* view = nullptr;

    // A single-item command: the chooser is disabled and keeps its list.
    ASSERT_TRUE(frame.OnCommand(32788));  // Math...: the view finds its item itself
    ASSERT_NE(dynamic_cast<FVMath*>(frame.ItemView()), nullptr);
    EXPECT_TRUE(frame.ItemView()->isEnabled());
    ASSERT_TRUE(frame.OnCommand(32784));  // a style without a bibliography
    view = dynamic_cast<CItemParamsView*>(frame.ItemView());
    EXPECT_EQ(view, nullptr);  // the bibliography's own view, disabled
    EXPECT_NE(dynamic_cast<FVBibliog*>(frame.ItemView()), nullptr);
    EXPECT_FALSE(frame.ItemView()->isEnabled());
    EXPECT_FALSE(list->isEnabled());
    EXPECT_EQ(list->count(), 3);

    // New item: a name in use is refused with its message; a placeholder's
    // name is taken.
    ASSERT_TRUE(frame.OnCommand(32779));  // Theorem...
    std::vector<std::string> answers = {"lemma", "conjecture"};
    ASSERT_NE(doc.Style()->FindItem("lemma"), nullptr);
    doc.Style()->FindItemRef("conjecture");  // referred to, never defined
    ASSERT_NE(doc.Style()->FindItem("conjecture"), nullptr);
    std::size_t asked = 0;
    frame.SetItemNameFunction([&](QWidget*, std::string& name) {
        if (asked >= answers.size()) return false;
        name = answers[asked++];
        return true;
    });
    warnings.clear();
    frame.Chooser()->Button(kChooserNew)->click();
    EXPECT_EQ(asked, 2u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "That name is already in use.");
    CStyleItem* added = doc.Style()->FindItem("conjecture");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetKind(), kKindTheorem);
    EXPECT_EQ(frame.ItemView()->m_pItem, added);
    EXPECT_EQ(frame.Chooser()->GetCurrentItem(), added);

    // Delete item: the entry goes, its neighbour is shown.
    const int before = list->count();
    frame.Chooser()->Button(kChooserDelete)->click();
    EXPECT_EQ(list->count(), before - 1);
    EXPECT_EQ(doc.Style()->FindItem("conjecture"), nullptr);
    EXPECT_EQ(frame.ItemView()->m_pItem, frame.Chooser()->GetCurrentItem());

    // Saved: the one change made, and nothing else.
    ASSERT_TRUE(frame.OnCommand(kCommandSave));
    // The new level, and the counter reset by the division a level up.
    std::string expected = original;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\\Name{subsection}\n   \\Mode{0}\n   \\Level{2}",
                                                                       "\\Name{subsection}\n   \\Mode{0}\n   \\Level{3}"},
                                   {"\\Name{subsectionCount}\n   \\Mode{0}\n   \\ResetOn{sectionCount}",
                                    "\\Name{subsectionCount}\n   \\Mode{0}\n   \\ResetOn{LevelTwoDiv}"}}) {
        const std::size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    }
    EXPECT_EQ(Contents(doc.GetPathName()), expected);
}

TEST_F(MainWindowTest, ThePageLayoutSheetSavesOnlyWhatItsPagesChanged)
{
    const std::string article = Style("article.sty");
    const std::string original = Contents(article);
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(article));
    CStylesmithFrame frame(doc, nullptr, nullptr);
    // First the footnotes and margin notes pages are opened and left as
    // they are, then the margins page gets a new left margin; OK each time.
    const char* leftMargin = nullptr;
    SetSheetRunner([&](CPropertySheet& sheet) {
        sheet.show();
        if (auto* layout = dynamic_cast<CLayoutSheet*>(&sheet); layout && leftMargin) {
            StylesmithEdit& edit = *layout->margins.Edit(kLeftMargin);
            edit.setText(leftMargin);
            Q_EMIT edit.textEdited(edit.text());
        }
        sheet.OkButton()->click();
        return sheet.result() == QDialog::Accepted ? 1 : 2;
    });
    EXPECT_TRUE(frame.OnCommand(kCommandFootnotes));
    EXPECT_TRUE(frame.OnCommand(kCommandMarginNotes));
    leftMargin = "2in";
    EXPECT_TRUE(frame.OnCommand(kCommandMargins));
    SetSheetRunner(nullptr);
    ASSERT_TRUE(frame.OnCommand(kCommandSave));

    // The left margin and the type width it leaves (the automatic one);
    // the paragraphs of footnotes and margin notes still name BodyText.
    // The margins page recalculates every automatic dimension: the text
    // height is the type area's 9in less the head's 30pt.
    std::string expected = original;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\\OddLeftMargin{1.25 in}", "\\OddLeftMargin{2 in}"},
                                   {"\\TypeWidth{6 in}", "\\TypeWidth{5.25 in}"},
                                   {"\\TextHeight{8.5 in}", "\\TextHeight{8.58489 in}"}}) {
        const std::size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    }
    EXPECT_EQ(Contents(article), expected);
    EXPECT_TRUE(warnings.empty());
}

}  // namespace

namespace {

TEST_F(MainWindowTest, ADivisionsHeadLabelAndCounterOverridesAreEditedThroughTheirDialogs)
{
    const std::string article = Style("article.sty");
    CStylesmithDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(article));
    CStylesmithFrame frame(doc, nullptr, nullptr);
    frame.show();
    ASSERT_TRUE(frame.OnCommand(32777));  // Items > Division
    auto* view = dynamic_cast<CVDivision*>(frame.ItemView());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Division(), nullptr);
    const std::string division = view->Division()->Name();
    CDivision* shown = view->Division();
    const std::string counter = shown->UseCounter.Value();

    // Head paragraph: the Label page, its wizard's "number." picture, OK.
    SetSheetRunner([&](CPropertySheet& sheet) {
        auto& para = dynamic_cast<CParaSheet&>(sheet);
        sheet.show();
        EXPECT_EQ(sheet.Tabs()->count(), 2);
        sheet.SetActivePage(1);
        EXPECT_EQ(para.label.counterName->text().toStdString(), counter);
        SetDialogRunner([](QDialog& d) {
            auto& wizard = dynamic_cast<CListWizardDlg&>(d);
            wizard.pictures.Select(1, false);
            wizard.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            return 1;
        });
        para.label.wizard->click();
        SetDialogRunner(nullptr);
        sheet.OkButton()->click();
        return sheet.result() == QDialog::Accepted ? 1 : 2;
    });
    view->general->paragraph.click();
    SetSheetRunner(nullptr);
    auto* paragraph = dynamic_cast<CParagraph*>(shown->HeadParagraph.Item());
    ASSERT_NE(paragraph, nullptr);
    EXPECT_EQ(paragraph->Name()[0], '@');
    EXPECT_TRUE(paragraph->HasLabel.Value());
    // The body text the division shared is left as it was.
    EXPECT_FALSE(dynamic_cast<CParagraph*>(doc.Style()->FindItem("BodyText"))->HasLabel.Value());

    // Figure counter overrides: Roman numerals.
    SetDialogRunner([](QDialog& d) {
        auto& overrides = dynamic_cast<CCountOverride&>(d);
        overrides.appearanceCombo.setCurrentIndex(overrides.appearanceCombo.findText("I, II, III"));
        overrides.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return 1;
    });
    // Its button on the counters page opens once the override is checked.
    EXPECT_FALSE(view->counters->overrideButtons[1]->isEnabled());
    view->counters->overrides[1]->click();
    ASSERT_TRUE(view->counters->overrideButtons[1]->isEnabled());
    view->counters->overrideButtons[1]->click();
    // Cross references opened and cancelled: the counter keeps sharing its font.
    SetDialogRunner([](QDialog&) { return 2; });
    view->counters->crossReferences->click();
    SetDialogRunner(nullptr);
    EXPECT_EQ(shown->FigAppearance.Value(), "Roman");
    ASSERT_TRUE(frame.OnCommand(kCommandSave));

    const std::string saved = Contents(article);
    const std::size_t at = saved.find("\\Name{" + division + "}");
    ASSERT_NE(at, std::string::npos);
    const std::string item = saved.substr(at, saved.find("\n}", at) - at);
    EXPECT_NE(item.find("\\FigAppearance{Roman}"), std::string::npos);
    EXPECT_NE(item.find("\\HeadParagraph{" + paragraph->Name() + "}"), std::string::npos);
    EXPECT_NE(saved.find("\\LabelComponents{\\" + counter + " .}"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("\\RefFont{@"), std::string::npos);
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
