// The paragraph and page layout sheets on a style read from a file: what
// OK writes into the item, what Cancel leaves, and the margins page's
// recalculation while the user types.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <QPushButton>
#include <QRadioButton>

#include "../../model/tests/StyleTestSupport.h"
#include "LayoutSheet.h"
#include "ParaSheet.h"

namespace {

QApplication& SheetsApp()
{
    static int argc = 1;
    static char name[] = "stylesmith_sheets_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    return *qApp;
}

// Replaces a field's text the way a user does: select all, type.
void Retype(StylesmithEdit& edit, const std::string& text)
{
    edit.setFocus();
    edit.selectAll();
    for (char c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(&edit, &press);
    }
}

std::string Dim(const CDimensionParam& p)
{
    std::string t;
    p.GetText(t);
    return t;
}
std::string Glue(const CGlueParam& p)
{
    std::string t;
    p.GetText(t);
    return t;
}

class SheetsTest : public StyleTest {
protected:
    void SetUp() override
    {
        SheetsApp();
        StyleTest::SetUp();
        ASSERT_TRUE(Read(TestFile("article.sty")));
        original = WriteStyleText(style);
        body = dynamic_cast<CParagraph*>(style.FindItem("BodyText"));
        page = dynamic_cast<CPageSetup*>(style.FindItem("DefaultPageSetup"));
        ASSERT_NE(body, nullptr);
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        SetSheetRunner(nullptr);
        SetSheetHelp(nullptr);
        StyleTest::TearDown();
    }
    // The lines of the written style that differ from the file read, after
    // the collection of unreachable items that precedes every save.
    std::vector<std::string> ChangedLines()
    {
        CollectUnusedItems();
        std::vector<std::string> changed;
        std::istringstream before(original), after(WriteStyleText(style));
        std::string a, b;
        while (std::getline(after, b)) {
            if (!std::getline(before, a) || a != b) changed.push_back(b);
        }
        return changed;
    }
    // Runs a sheet: the work, then OK (true) or Cancel.
    int Run(CPropertySheet& sheet, const std::function<void()>& work, bool ok)
    {
        SetSheetRunner([&](CPropertySheet& s) {
            s.show();
            work();
            if (ok) {
                s.OkButton()->click();
            } else {
                s.reject();
            }
            return s.result() == QDialog::Accepted ? 1 : 2;
        });
        return sheet.DoModal();
    }
    std::string original;
    CParagraph* body = nullptr;
    CPageSetup* page = nullptr;
};

TEST_F(SheetsTest, ParagraphSheetWritesExactlyTheChangedSpacingOnOk)
{
    CParaSheet sheet("Body Text Paragraph Format", body, nullptr, 0, 0, nullptr, 0, nullptr);
    EXPECT_EQ(sheet.general.parSkip.text().toStdString(), "0pt plus 1pt");
    EXPECT_EQ(sheet.general.justification.GetSelection(), 2);
    EXPECT_EQ(sheet.Tabs()->count(), 1);
    const int result = Run(sheet, [&] {
        Retype(sheet.general.parSkip, "12pt plus 2pt");
        Retype(sheet.general.leftIndent, "1cm");
    }, true);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Glue(body->ParSkip), "12pt plus 2pt");
    EXPECT_EQ(Dim(body->LeftIndent), "1cm");
    EXPECT_EQ(ChangedLines(), (std::vector<std::string>{"   \\LeftIndent{1 cm}", "   \\ParSkip{12 pt plus 2 pt}"}));
}

TEST_F(SheetsTest, ParagraphSheetCancelledOrGivenBadTextKeepsTheParagraph)
{
    {
        CParaSheet sheet("Body Text Paragraph Format", body, nullptr, 0, 0, nullptr, 0, nullptr);
        EXPECT_EQ(Run(sheet, [&] { Retype(sheet.general.parIndent, "3cm"); }, false), 2);
    }
    EXPECT_TRUE(ChangedLines().empty());
    {
        // A field left invalid (framed red) stores its last valid value.
        CParaSheet sheet("Body Text Paragraph Format", body, nullptr, 0, 0, nullptr, 0, nullptr);
        EXPECT_EQ(Run(sheet, [&] { Retype(sheet.general.parIndent, "2x"); }, true), 1);
        EXPECT_FALSE(sheet.general.parIndent.IsValid());
    }
    EXPECT_EQ(Dim(body->ParIndent), "1.5em");
}

TEST_F(SheetsTest, ChoosingAJustificationPictureSetsTheRagsAndParFill)
{
    CParaSheet sheet("Body Text Paragraph Format", body, nullptr, 0, 0, nullptr, 0, nullptr);
    Run(sheet, [&] { sheet.general.justification.Select(3, true); }, true);
    EXPECT_EQ(body->Justification.Int(), 3);
    EXPECT_EQ(Dim(body->LeftRag), "1fil");
    EXPECT_EQ(Dim(body->RightRag), "1fil");
    EXPECT_EQ(Glue(body->ParFill), "0pt");
}

TEST_F(SheetsTest, MarginsPageRecalculatesTheAutomaticDimensionAndOkStoresIt)
{
    CLayoutSheet sheet("Base Page Layout", page, style.FindItem("GlobalParameters"), nullptr, 0, 0);
    EXPECT_NE(style.FindItem("TEMP1234"), nullptr);
    const int result = Run(sheet, [&] {
        CMarginPage& m = sheet.margins;
        EXPECT_EQ(m.TrimHeightText()->text().toStdString(), "11in");
        // The type area height is calculated: its field is disabled.
        EXPECT_FALSE(m.Edit(kTypeHeight)->isEnabled());
        EXPECT_TRUE(m.Edit(kTopMargin)->isEnabled());
        Retype(*m.Edit(kTopMargin), "2in");
        EXPECT_EQ(m.Edit(kTypeHeight)->text().toStdString(), "8in");
        EXPECT_EQ(m.Edit(kTopMargin)->text().toStdString(), "2in");
        Retype(*m.Edit(kLeftMargin), "1.5in");
        EXPECT_EQ(m.Edit(kTypeWidth)->text().toStdString(), "5.75in");
        // Nothing reaches the page setup before OK.
        EXPECT_EQ(Dim(page->TopMargin), "1in");
    }, true);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(style.FindItem("TEMP1234"), nullptr);
    EXPECT_EQ(Dim(page->TopMargin), "2in");
    EXPECT_EQ(Dim(page->TypeHeight), "8in");
    EXPECT_EQ(Dim(page->OddLeftMargin), "1.5in");
    EXPECT_EQ(Dim(page->TypeWidth), "5.75in");
}

TEST_F(SheetsTest, MarginsPageCancelLeavesThePageSetupAndDropsTheWorkCopy)
{
    {
        CLayoutSheet sheet("Base Page Layout", page, style.FindItem("GlobalParameters"), nullptr, 0, 0);
        Run(sheet, [&] { Retype(*sheet.margins.Edit(kBottomMargin), "3in"); }, false);
    }
    EXPECT_EQ(style.FindItem("TEMP1234"), nullptr);
    for (const std::string& line : ChangedLines()) ADD_FAILURE() << line;
}

TEST_F(SheetsTest, ChangingTheAutomaticChoiceMovesTheDisabledField)
{
    CLayoutSheet sheet("Base Page Layout", page, style.FindItem("GlobalParameters"), nullptr, 0, 0);
    Run(sheet, [&] {
        CMarginPage& m = sheet.margins;
        m.VerticalChoice(2)->click();
        EXPECT_TRUE(m.Edit(kTypeHeight)->isEnabled());
        EXPECT_FALSE(m.Edit(kBottomMargin)->isEnabled());
        EXPECT_FALSE(m.Label(kBottomMargin)->isEnabled());
        // No value changes until the next edit.
        EXPECT_EQ(m.Edit(kBottomMargin)->text().toStdString(), "1in");
        Retype(*m.Edit(kTypeHeight), "7in");
        EXPECT_EQ(m.Edit(kBottomMargin)->text().toStdString(), "3in");
    }, true);
    EXPECT_EQ(page->AutoVert.Int(), 2);
    EXPECT_EQ(Dim(page->BottomMargin), "3in");
}

TEST_F(SheetsTest, HelpShowsTheTopicOfTheSheet)
{
    std::vector<int> topics;
    SetSheetHelp([&](int topic) { topics.push_back(topic); });
    CParaSheet para("Body Text Paragraph Format", body, nullptr, 0, 0, nullptr, 0, nullptr);
    para.HelpButton()->click();
    CLayoutSheet layout("Base Page Layout", page, style.FindItem("GlobalParameters"), nullptr, 0, 0);
    layout.HelpButton()->click();
    layout.SetActivePage(1);
    layout.HelpButton()->click();
    EXPECT_EQ(topics, (std::vector<int>{4, 229, 139}));
}

TEST_F(SheetsTest, TheColumnsPageAloneStoresItsValuesDisabledOrNot)
{
    CLayoutSheet sheet("Base Page Layout", page, style.FindItem("GlobalParameters"), nullptr, 1, 0);
    EXPECT_EQ(Run(sheet, [&] {
        CColumnPage& c = sheet.columns;
        EXPECT_FALSE(sheet.margins.IsInitialized());
        EXPECT_FALSE(c.columnSep.isEnabled());
        c.twoColumn->click();
        EXPECT_TRUE(c.columnSep.isEnabled());
        Retype(c.columnSep, "18pt");
        c.marginColumn->click();
        EXPECT_TRUE(c.marginParWidth.isEnabled());
        Retype(c.marginParWidth, "1in");
        c.marginColumn->click();
        EXPECT_FALSE(c.marginParWidth.isEnabled());
        EXPECT_FALSE(c.reverse->isEnabled());
    }, true), 1);
    EXPECT_FALSE(sheet.margins.IsInitialized());
    EXPECT_EQ(Dim(page->ColumnSep), "18pt");
    EXPECT_TRUE(page->TwoColumn.Value());
    EXPECT_EQ(Dim(page->MarginParWidth), "1in");
    EXPECT_FALSE(page->MarginColumn.Value());
    EXPECT_EQ(Dim(page->TopMargin), "1in");
    EXPECT_EQ(Dim(page->TypeHeight), "9in");
}

}  // namespace
