// The paragraph and page layout sheets on a style read from a file: what
// OK writes into the item, what Cancel leaves, and the margins page's
// recalculation while the user types.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QMouseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <QPushButton>
#include <QRadioButton>

#include "../../model/tests/StyleTestSupport.h"
#include "LayoutSheet.h"
#include "ParaSheet.h"

namespace {

// The static arguments must live as long as the application, which refers to them. It is created
// once and left in place for later tests.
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
    // The first character replaces the selection and the rest are appended, each with its own edit
    // signal. Typing "2in" thus passes through "2" and "2i", so recalculation code also sees
    // unfinished text.
    for (char c : text) {
        // The key code is 0 because the line edit inserts the event's text. Each char becomes one
        // QChar, which suits the plain ASCII texts used here.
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
        ASSERT_TRUE(Read(StyleText()));
        // Taken from the writer, not from the file, so differences in layout between the two do
        // not count as changes.
        original = WriteStyleText(style);
        body = dynamic_cast<CParagraph*>(style.FindItem("BodyText"));
        page = dynamic_cast<CPageSetup*>(style.FindItem("DefaultPageSetup"));
        ASSERT_NE(body, nullptr);
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        SetSheetRunner(nullptr);
        SetDialogRunner(nullptr);
        SetSheetHelp(nullptr);
        StyleTest::TearDown();
    }
    // SetUp calls this after construction, so a derived fixture's override decides which style is
    // loaded.
    virtual std::string StyleText() { return TestFile("article.sty"); }
    // The lines of the written style that differ from the file read, after
    // the collection of unreachable items that precedes every save.
    std::vector<std::string> ChangedLines()
    {
        CollectUnusedItems();
        std::vector<std::string> changed;
        std::istringstream before(original), after(WriteStyleText(style));
        std::string a, b;
        // Lines are compared by position. Changing a value gives one entry, while an inserted line
        // would also report the lines shifted after it. Lines past the end of the old text count
        // as changed.
        while (std::getline(after, b)) {
            if (!std::getline(before, a) || a != b) changed.push_back(b);
        }
        return changed;
    }
    // Runs a sheet: the work, then OK (true) or Cancel.
    int Run(CPropertySheet& sheet, const std::function<void()>& work, bool ok)
    {
        // The runner refers to this call's arguments, so it serves only the DoModal below.
        // TearDown clears it.
        SetSheetRunner([&](CPropertySheet& s) {
            s.show();
            work();
            if (ok) {
                s.OkButton()->click();
            } else {
                s.reject();
            }
            // The result is read from the sheet, not from `ok`. A sheet that refuses OK and stays
            // open therefore gives 2, the same as Cancel.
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
    // The fifth argument is the kind. With 0 the sheet has one tab; the label page tests pass 1
    // and get two.
    CParaSheet sheet("Body Text Paragraph Format", body, nullptr, 0, 0, nullptr, 0, nullptr);
    EXPECT_EQ(sheet.general.parSkip.text().toStdString(), "0pt plus 1pt");
    EXPECT_EQ(sheet.general.justification.GetSelection(), 2);
    EXPECT_EQ(sheet.Tabs()->count(), 1);
    const int result = Run(
        sheet,
        [&] {
            Retype(sheet.general.parSkip, "12pt plus 2pt");
            Retype(sheet.general.leftIndent, "1cm");
        },
        true);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Glue(body->ParSkip), "12pt plus 2pt");
    EXPECT_EQ(Dim(body->LeftIndent), "1cm");
    // The writer puts a blank between number and unit, so a typed "1cm" comes out as "1 cm". The
    // entries follow the order of the written style, not the order of typing.
    EXPECT_EQ(ChangedLines(), (std::vector<std::string>{"   \\LeftIndent{1 cm}", "   \\ParSkip{12 pt plus 2 pt}"}));
}

TEST_F(SheetsTest, ParagraphSheetCancelledOrGivenBadTextKeepsTheParagraph)
{
    {
        CParaSheet sheet("Body Text Paragraph Format", body, nullptr, 0, 0, nullptr, 0, nullptr);
        EXPECT_EQ(Run(
                      sheet, [&] { Retype(sheet.general.parIndent, "3cm"); }, false),
                  2);
    }
    EXPECT_TRUE(ChangedLines().empty());
    {
        // A field left invalid (framed red) stores its last valid value.
        CParaSheet sheet("Body Text Paragraph Format", body, nullptr, 0, 0, nullptr, 0, nullptr);
        // OK still succeeds with a bad field. The stored 1.5em shows that neither "2" nor "2x"
        // counted as valid on the way.
        EXPECT_EQ(Run(
                      sheet, [&] { Retype(sheet.general.parIndent, "2x"); }, true),
                  1);
        EXPECT_FALSE(sheet.general.parIndent.IsValid());
    }
    EXPECT_EQ(Dim(body->ParIndent), "1.5em");
}

TEST_F(SheetsTest, ChoosingAJustificationPictureSetsTheRagsAndParFill)
{
    CParaSheet sheet("Body Text Paragraph Format", body, nullptr, 0, 0, nullptr, 0, nullptr);
    // One choice writes four parameters. Equal 1fil rags on both sides with a par fill of 0pt
    // centre each line, including the last.
    Run(
        sheet, [&] { sheet.general.justification.Select(3, true); }, true);
    EXPECT_EQ(body->Justification.Int(), 3);
    EXPECT_EQ(Dim(body->LeftRag), "1fil");
    EXPECT_EQ(Dim(body->RightRag), "1fil");
    EXPECT_EQ(Glue(body->ParFill), "0pt");
}

TEST_F(SheetsTest, MarginsPageRecalculatesTheAutomaticDimensionAndOkStoresIt)
{
    CLayoutSheet sheet("Base Page Layout", page, style.FindItem("GlobalParameters"), nullptr, 0, 0);
    // The constructor defines a work copy of the page setup in the style under this name. The
    // pages edit that copy, and the real page setup changes only on OK.
    EXPECT_NE(style.FindItem("TEMP1234"), nullptr);
    const int result = Run(
        sheet,
        [&] {
            CMarginPage& m = sheet.margins;
            EXPECT_EQ(m.TrimHeightText()->text().toStdString(), "11in");
            // The type area height is calculated: its field is disabled.
            EXPECT_FALSE(m.Edit(kTypeHeight)->isEnabled());
            EXPECT_TRUE(m.Edit(kTopMargin)->isEnabled());
            // Type height is what remains of the trim height: 11in less the 2in top and 1in bottom
            // margins gives 8in. The typed field itself must keep its text, or recalculating would
            // disturb the typing.
            Retype(*m.Edit(kTopMargin), "2in");
            EXPECT_EQ(m.Edit(kTypeHeight)->text().toStdString(), "8in");
            EXPECT_EQ(m.Edit(kTopMargin)->text().toStdString(), "2in");
            Retype(*m.Edit(kLeftMargin), "1.5in");
            // The width works the same way: 8.5in of trim less 1.5in on the left and 1.25in on the
            // right.
            EXPECT_EQ(m.Edit(kTypeWidth)->text().toStdString(), "5.75in");
            // Nothing reaches the page setup before OK.
            EXPECT_EQ(Dim(page->TopMargin), "1in");
        },
        true);
    EXPECT_EQ(result, 1);
    // The sheet object still exists here, so it is the end of the modal run that removes the work
    // copy, not the destructor.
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
        // Typing here also recalculates the type height, so Cancel has to discard a derived value
        // as well as the typed one.
        Run(
            sheet, [&] { Retype(*sheet.margins.Edit(kBottomMargin), "3in"); }, false);
    }
    EXPECT_EQ(style.FindItem("TEMP1234"), nullptr);
    // Reports each changed line as its own failure, so a broken Cancel shows which parameters
    // leaked through.
    for (const std::string& line : ChangedLines()) ADD_FAILURE() << line;
}

TEST_F(SheetsTest, ChangingTheAutomaticChoiceMovesTheDisabledField)
{
    CLayoutSheet sheet("Base Page Layout", page, style.FindItem("GlobalParameters"), nullptr, 0, 0);
    Run(
        sheet,
        [&] {
            CMarginPage& m = sheet.margins;
            // Choice 2 makes the bottom margin the calculated dimension. Its field and label are
            // disabled, and the type height can be typed again.
            m.VerticalChoice(2)->click();
            EXPECT_TRUE(m.Edit(kTypeHeight)->isEnabled());
            EXPECT_FALSE(m.Edit(kBottomMargin)->isEnabled());
            EXPECT_FALSE(m.Label(kBottomMargin)->isEnabled());
            // No value changes until the next edit.
            EXPECT_EQ(m.Edit(kBottomMargin)->text().toStdString(), "1in");
            // The recalculation now solves for the bottom margin: 11in less the 1in top margin and
            // 7in of type leaves 3in.
            Retype(*m.Edit(kTypeHeight), "7in");
            EXPECT_EQ(m.Edit(kBottomMargin)->text().toStdString(), "3in");
        },
        true);
    EXPECT_EQ(page->AutoVert.Int(), 2);
    EXPECT_EQ(Dim(page->BottomMargin), "3in");
}

TEST_F(SheetsTest, HelpShowsTheTopicOfTheSheet)
{
    std::vector<int> topics;
    // The hook collects topics in click order. The help buttons work on sheets that were never run
    // modally.
    SetSheetHelp([&](int topic) { topics.push_back(topic); });
    CParaSheet para("Body Text Paragraph Format", body, nullptr, 0, 0, nullptr, 0, nullptr);
    para.HelpButton()->click();
    CLayoutSheet layout("Base Page Layout", page, style.FindItem("GlobalParameters"), nullptr, 0, 0);
    layout.HelpButton()->click();
    // The loop variable hides the fixture's `page`. Page 0 was already covered by the click before
    // the loop, so the five remaining pages give seven topics with the paragraph sheet's.
    for (int page = 1; page < 6; ++page) {
        layout.SetActivePage(page);
        layout.HelpButton()->click();
    }
    EXPECT_EQ(topics, (std::vector<int>{4, 229, 139, 91, 252, 131, 148}));
}

TEST_F(SheetsTest, TheColumnsPageAloneStoresItsValuesDisabledOrNot)
{
    // The fifth argument is the page the sheet opens on. The margins page is never shown here, so
    // it is never initialised, and OK must not write anything from it.
    CLayoutSheet sheet("Base Page Layout", page, style.FindItem("GlobalParameters"), nullptr, 1, 0);
    EXPECT_EQ(Run(
                  sheet,
                  [&] {
                      CColumnPage& c = sheet.columns;
                      EXPECT_FALSE(sheet.margins.IsInitialized());
                      EXPECT_FALSE(c.columnSep.isEnabled());
                      // A disabled widget receives no key events, so the separation can be typed
                      // only after two columns are chosen.
                      c.twoColumn->click();
                      EXPECT_TRUE(c.columnSep.isEnabled());
                      Retype(c.columnSep, "18pt");
                      c.marginColumn->click();
                      EXPECT_TRUE(c.marginParWidth.isEnabled());
                      Retype(c.marginParWidth, "1in");
                      // Turning the margin column off again disables the width field but does not
                      // drop its text: the 1in typed before is still stored on OK.
                      c.marginColumn->click();
                      EXPECT_FALSE(c.marginParWidth.isEnabled());
                      EXPECT_FALSE(c.reverse->isEnabled());
                  },
                  true),
              1);
    EXPECT_FALSE(sheet.margins.IsInitialized());
    EXPECT_EQ(Dim(page->ColumnSep), "18pt");
    EXPECT_TRUE(page->TwoColumn.Value());
    EXPECT_EQ(Dim(page->MarginParWidth), "1in");
    EXPECT_FALSE(page->MarginColumn.Value());
    // The values of the page never shown must come through unchanged, and the type height still
    // fits them: 11in less two 1in margins is 9in.
    EXPECT_EQ(Dim(page->TopMargin), "1in");
    EXPECT_EQ(Dim(page->TypeHeight), "9in");
}

// The head/foot places of the base page: two name an inline element, the
// odd footer's middle holds its own components.
class HeadFootTest : public SheetsTest {
protected:
    // Edits the style text before it is read. An inline element is added, and two header places
    // that were empty are made to refer to it.
    std::string StyleText() override
    {
        std::string text = TestFile("article.sty");
        const auto replace = [&](const std::string& from, const std::string& to) {
            // Only the first match is replaced. A missing pattern is reported as a failure and
            // leaves the text alone, so a changed test file does not go unnoticed.
            const std::size_t at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) text.replace(at, from.size(), to);
        };
        // The replacement ends with the text it matched, so the element is inserted in front of
        // the first page setup and is defined before the places that use it.
        replace("\\PageSetup{", "\\InlineElement{\n   \\Name{runningTitle}\n   \\Mode{0}\n   \\Font{BodyTextFont}\n"
                                "   \\Components{\\title }\n   \\FixedWidth{false}\n   \\Width{0 pt}\n"
                                "   \\RightJustified{false}\n   \\PrintColor{R:0 G:0 B:0}\n}\n\\PageSetup{");
        replace("\\EvenHeaderLeft{}", "\\EvenHeaderLeft{\\runningTitle }");
        replace("\\OddHeaderRight{}", "\\OddHeaderRight{\\runningTitle }");
        return text;
    }
    // Looks the element up anew on each call and gives null if the name is missing or belongs to
    // another type.
    CInline* Element() { return dynamic_cast<CInline*>(style.FindItem("runningTitle")); }
    std::string Components(const CCompListParam& p)
    {
        std::string t;
        p.GetText(t);
        return t;
    }
};

TEST_F(HeadFootTest, APlaceNamingAnElementEditsThatElementForEveryPlaceUsingIt)
{
    ASSERT_NE(Element(), nullptr);
    CLayoutSheet sheet("Base Page Layout", page, style.FindItem("GlobalParameters"), nullptr, 2, 0);
    EXPECT_EQ(Run(
                  sheet,
                  [&] {
                      CHeaders& h = sheet.headers;
                      // The page opens on place 0, the left head of even pages. Places 5 and 10
                      // used below are the right head and the middle foot of odd pages.
                      EXPECT_EQ(h.details->title().toStdString(), "Details for Even Page Left Head");
                      EXPECT_EQ(h.components.text().toStdString(), "title");
                      EXPECT_TRUE(h.font.isEnabled());
                      h.components.setText("title \" - \" PageNum");
                      // The odd head's right place names the same element: it shows the
                      // change.
                      h.placeButtons[5]->click();
                      EXPECT_EQ(h.details->title().toStdString(), "Details for Odd Page Right Head");
                      EXPECT_EQ(h.components.text().toStdString(), "title \" - \" PageNum");
                      // The odd foot's middle names no element: its own components,
                      // without font or colour.
                      h.placeButtons[10]->click();
                      EXPECT_EQ(h.Element(), nullptr);
                      EXPECT_EQ(h.components.text().toStdString(), "PageNum");
                      EXPECT_FALSE(h.font.isEnabled());
                      EXPECT_FALSE(h.colour.isEnabled());
                      // Place 10 has its own list, so emptying it must not touch the shared
                      // element, whose components are checked after OK.
                      h.builtInButtons[3]->click();  // Empty
                      EXPECT_EQ(h.components.text().toStdString(), "");
                  },
                  true),
              1);
    EXPECT_EQ(Components(Element()->Components), "title \" - \" PageNum ");
    EXPECT_EQ(Components(page->OddFooterMiddle), "");
    // The place still holds a reference to the element by name; the edited components went into
    // the element, not into the place.
    EXPECT_EQ(Components(page->EvenHeaderLeft), "runningTitle ");
}

TEST_F(HeadFootTest, CancelKeepsAPlacesOwnComponentsButNotTheSharedElement)
{
    CLayoutSheet sheet("Base Page Layout", page, style.FindItem("GlobalParameters"), nullptr, 2, 0);
    EXPECT_EQ(Run(
                  sheet,
                  [&] {
                      CHeaders& h = sheet.headers;
                      // Place 0 is current and names the shared element, so this button changes
                      // the element itself.
                      h.builtInButtons[2]->click();  // Page No.
                      h.placeButtons[10]->click();
                      h.builtInButtons[0]->click();  // Title
                      // Moving away stores the Title text in place 10 of the work copy. Without
                      // this step, Cancel would have no stored change to discard.
                      h.placeButtons[0]->click();
                  },
                  false),
              2);
    // The element is changed in place, as every item using it sees it; the
    // place's own list belonged to the work copy.
    EXPECT_EQ(Components(Element()->Components), "PageNum ");
    EXPECT_EQ(Components(page->OddFooterMiddle), "PageNum ");
}

TEST_F(HeadFootTest, AComponentTextThatDoesNotReadKeepsThePageOnItsPlace)
{
    CLayoutSheet sheet("Base Page Layout", page, style.FindItem("GlobalParameters"), nullptr, 2, 0);
    Run(
        sheet,
        [&] {
            CHeaders& h = sheet.headers;
            h.components.setText("\"unclosed");
            // The click must be refused: the text has an open quote and cannot be stored, and
            // moving on would lose it. The group title shows that the page stayed on the first
            // place.
            h.placeButtons[10]->click();
            EXPECT_EQ(h.details->title().toStdString(), "Details for Even Page Left Head");
            EXPECT_FALSE(warnings.empty());
        },
        false);
}

TEST_F(SheetsTest, HeadFootDimensionsRecalculateTheAutomaticOneWhileTyping)
{
    CLayoutSheet sheet("Base Page Layout", page, style.FindItem("GlobalParameters"), nullptr, 3, 0);
    EXPECT_EQ(Run(
                  sheet,
                  [&] {
                      CHeadFootDimPg& d = sheet.headFoot;
                      EXPECT_EQ(d.typeHeight->text().toStdString(), "9in");
                      // Text height (index 2) is the automatic one.
                      EXPECT_FALSE(d.edits[2].isEnabled());
                      EXPECT_TRUE(d.autoChoice[2]->isChecked());
                      // 9in (650.43pt) less 24pt and 18pt.
                      Retype(d.edits[0], "24pt");
                      EXPECT_EQ(d.edits[2].text().toStdString(), "8.41885in");
                      EXPECT_EQ(d.edits[0].text().toStdString(), "24pt");
                      // An invalid field suspends the recalculation.
                      Retype(d.edits[1], "x");
                      // Changes a valid field while another is invalid. The text height must keep
                      // its last result until both can be read.
                      Retype(d.edits[3], "36pt");
                      EXPECT_EQ(d.edits[2].text().toStdString(), "8.41885in");
                      // Making the field valid again brings in both pending changes: 650.43pt less
                      // 24pt, 6pt and 36pt is 584.43pt, or 8.08676in.
                      Retype(d.edits[1], "6pt");
                      EXPECT_EQ(d.edits[2].text().toStdString(), "8.08676in");
                      // Another automatic choice moves the disabled field.
                      d.autoChoice[4]->click();
                      EXPECT_TRUE(d.edits[2].isEnabled());
                      EXPECT_FALSE(d.edits[4].isEnabled());
                      EXPECT_EQ(d.typeHeight->text().toStdString(), "9in");
                  },
                  true),
              1);
    EXPECT_EQ(Dim(page->HeadHeight), "24pt");
    EXPECT_EQ(Dim(page->FootSkip), "36pt");
    // The stored choice is the index of the automatic field. The type height only bounds these
    // dimensions, so it stays 9in.
    EXPECT_EQ(page->AutoHead.Int(), 4);
    EXPECT_EQ(Dim(page->TypeHeight), "9in");
}

TEST_F(SheetsTest, FootnotesPageStoresOnlyItsOwnSettings)
{
    CLayoutSheet sheet("Base Page Layout", page, style.FindItem("GlobalParameters"), nullptr, 4, 0);
    EXPECT_EQ(Run(
                  sheet,
                  [&] {
                      CFNotePage& f = sheet.footnotes;
                      EXPECT_EQ(sheet.GetActiveIndex(), 4);
                      EXPECT_EQ(f.symbol->currentText().toStdString(), "arabic");
                      Retype(f.separation, "6pt");
                      Retype(f.ruleLength, "2in");
                      Retype(f.ruleWidth, "0.4pt");
                      // The combo is editable, so the name is set as text and does not depend on a
                      // row of the list.
                      f.symbol->setEditText("roman");
                  },
                  true),
              1);
    // Opening on page 4 leaves the other pages uninitialised, so OK takes nothing from them; the
    // two dimensions at the end confirm it.
    EXPECT_FALSE(sheet.margins.IsInitialized());
    EXPECT_FALSE(sheet.headers.IsInitialized());
    EXPECT_FALSE(sheet.headFoot.IsInitialized());
    EXPECT_EQ(Dim(page->FootnoteSeparation), "6pt");
    EXPECT_EQ(Dim(page->FootnoteRuleLength), "2in");
    EXPECT_EQ(Dim(page->FootnoteRuleWidth), "0.4pt");
    EXPECT_EQ(page->FootnoteSymbol.Value(), "roman");
    // The paragraph and font the page left alone stay shared.
    EXPECT_EQ(page->FootnotePar.ItemName(), "BodyText");
    EXPECT_EQ(page->FootnoteBodyFont.ItemName(), "BodyTextFont");
    EXPECT_EQ(Dim(page->TopMargin), "1in");
    EXPECT_EQ(Dim(page->HeadHeight), "12pt");
}

TEST_F(SheetsTest, AnEmptyFootnoteSymbolIsStoredAsNoname)
{
    CLayoutSheet sheet("Base Page Layout", page, style.FindItem("GlobalParameters"), nullptr, 4, 0);
    Run(
        sheet, [&] { sheet.footnotes.symbol->setEditText(""); }, true);
    // The empty name is replaced and not refused, so OK goes through with exactly one warning.
    EXPECT_EQ(page->FootnoteSymbol.Value(), "NONAME");
    EXPECT_EQ(warnings, std::vector<std::string>{"Found an invalid name.  Assuming 'NONAME'."});
}

TEST_F(SheetsTest, MarginNotesPageStoresTheSpacingAndShowsTheFormats)
{
    CLayoutSheet sheet("Base Page Layout", page, style.FindItem("GlobalParameters"), nullptr, 5, 0);
    EXPECT_EQ(Run(
                  sheet,
                  [&] {
                      CMarNotePage& m = sheet.marginNotes;
                      EXPECT_FALSE(m.paragraphText->text().isEmpty());
                      EXPECT_FALSE(m.fontText->text().isEmpty());
                      // Only this field is touched. The single changed line below shows that
                      // displaying the paragraph and font formats does not alter the style.
                      Retype(m.push, "5pt");
                  },
                  true),
              1);
    EXPECT_EQ(Dim(page->MarginParPush), "5pt");
    EXPECT_EQ(page->MarginParPar.ItemName(), "BodyText");
    EXPECT_EQ(ChangedLines(), std::vector<std::string>{"   \\MarginParPush{5 pt}"});
}

}  // namespace

// The label page of a paragraph sheet of kind 1, on the body text paragraph
// with the section counter.
class LabelPageTest : public SheetsTest {
protected:
    // Gives null when the name is missing or is not a counter.
    CCounter* Counter(const std::string& name) { return dynamic_cast<CCounter*>(style.FindItem(name)); }
    // Runs the list label wizard from the page: clicks picture `item` (none:
    // -1), then OK (true) or Cancel. Whether the first cell showed a picture.
    bool RunWizard(CParaLabel& page, int item, bool ok)
    {
        bool pictured = false;
        SetDialogRunner([&](QDialog& d) {
            auto& wizard = dynamic_cast<CListWizardDlg&>(d);
            // The wizard is shown first so that its widgets are laid out before a cell is measured
            // and grabbed.
            wizard.show();
            const QImage cell = wizard.pictures.grab(wizard.pictures.GetItemRect(0)).toImage();
            // A pixel darker than 64 on the 0 to 255 grey scale counts as drawn content. The scan
            // stops at the first one, so a blank cell is the case that reads every pixel.
            for (int y = 0; y < cell.height() && !pictured; ++y)
                for (int x = 0; x < cell.width() && !pictured; ++x) pictured = qGray(cell.pixel(x, y)) < 64;
            if (item >= 0) {
                QMouseEvent click(QEvent::MouseButtonPress, QPointF(wizard.pictures.GetItemRect(item).center()),
                                  QPointF(wizard.pictures.mapToGlobal(wizard.pictures.GetItemRect(item).center())), Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier);
                // A press alone is sent, with no release, because the picture is selected on the
                // press.
                QApplication::sendEvent(&wizard.pictures, &click);
            }
            if (ok) {
                wizard.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            } else {
                wizard.reject();
            }
            return wizard.result() == QDialog::Accepted ? 1 : 2;
        });
        page.wizard->click();
        // The runner refers to the local `pictured`, so it must be removed before this function
        // returns.
        SetDialogRunner(nullptr);
        return pictured;
    }
};

TEST_F(LabelPageTest, TheShownPageStoresTheLabelAndAlwaysSetsHasLabel)
{
    CParaSheet sheet("Head paragraph format", body, nullptr, 0, 1, Counter("sectionCount"), 0, nullptr);
    ASSERT_EQ(sheet.Tabs()->count(), 2);
    const int result = Run(
        sheet,
        [&] {
            // The label page is stored only if it has been shown, so it is opened before anything
            // is edited.
            sheet.SetActivePage(1);
            CParaLabel& l = sheet.label;
            EXPECT_EQ(l.counterName->text().toStdString(), "sectionCount");
            // The width, its label and right justification follow "Fixed width".
            EXPECT_FALSE(l.fixedWidth->isChecked());
            EXPECT_FALSE(l.labelWidth.isEnabled());
            EXPECT_FALSE(l.rightJust->isEnabled());
            l.fixedWidth->click();
            EXPECT_TRUE(l.labelWidth.isEnabled());
            EXPECT_TRUE(l.rightJust->isEnabled());
            l.rightJust->click();
            // The missing blank is deliberate: reading and writing the list normalises the text to
            // `sectionCount "."`, with a blank after the name and none after the quoted part.
            l.components.setText("sectionCount\".\"");
            Retype(l.labelWidth, "2em");
            Retype(l.labelSep, "6pt");
            Retype(l.labelParIndent, "-2em");
        },
        true);
    EXPECT_EQ(result, 1);
    // No control on the page was used to set this. Saving a label page that was shown turns it on.
    EXPECT_TRUE(body->HasLabel.Value());
    EXPECT_TRUE(body->FixedWidth.Value());
    EXPECT_TRUE(body->RightJust.Value());
    std::string components;
    body->LabelComponents.GetText(components);
    EXPECT_EQ(components, "sectionCount \".\"");
    EXPECT_EQ(Dim(body->LabelWidth), "2em");
    EXPECT_EQ(Dim(body->LabelSep), "6pt");
    EXPECT_EQ(Dim(body->LabelParIndent), "-2em");
}

TEST_F(LabelPageTest, APageNeverShownLeavesEveryLabelParameter)
{
    CParaSheet sheet("Head paragraph format", body, nullptr, 0, 1, Counter("sectionCount"), 0, nullptr);
    // The sheet has the label page but OK is pressed on the first one. HasLabel stays false and
    // the written style is identical.
    EXPECT_EQ(Run(
                  sheet, [] {}, true),
              1);
    EXPECT_FALSE(body->HasLabel.Value());
    for (const std::string& line : ChangedLines()) ADD_FAILURE() << line;
}

TEST_F(LabelPageTest, AnUnclosedQuoteKeepsTheSheetOpen)
{
    CParaSheet sheet("Head paragraph format", body, nullptr, 0, 1, Counter("sectionCount"), 0, nullptr);
    const int result = Run(
        sheet,
        [&] {
            sheet.SetActivePage(1);
            // The quote opened before the parenthesis never ends, so the component list cannot be
            // read.
            sheet.label.components.setText("sectionCount \")");
        },
        true);
    // Run did press OK. The 2 comes from a sheet that was not accepted, with the text still there
    // to correct.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(warnings, (std::vector<std::string>{"Missing quote"}));
}

TEST_F(LabelPageTest, TheWizardBuildsTheComponentsOfThePictureChosen)
{
    struct Case {
        const char* appearance;
        int item;  // -1: no picture clicked
        bool ok;
        const char* components;
        bool pictures;
    };
    // With no picture clicked the first one counts as chosen, giving the bare counter name.
    // "ROMAN" is not an appearance key, so no pictures are drawn, yet OK still builds that same
    // first form. The last row cancels and must leave the text alone.
    const Case cases[] = {
        {"arabic", 0, true, "sectionCount", true},
        {"Alph", 1, true, "sectionCount\".\"", true},
        {"alph", 2, true, "sectionCount\")\"", true},
        {"Roman", 3, true, "\"(\"sectionCount\")\"", true},
        {"roman", -1, true, "sectionCount", true},
        {"ROMAN", -1, true, "sectionCount", false},
        {"roman", 3, false, "keep", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.appearance) + " " + std::to_string(c.item));
        // The pictures depend on the counter's appearance, so it is set before the sheet and
        // wizard are created.
        Counter("sectionCount")->Appearance.SetValue(c.appearance);
        CParaSheet sheet("Head paragraph format", body, nullptr, 0, 1, Counter("sectionCount"), 0, nullptr);
        sheet.SetActivePage(1);
        // A recognisable text shows whether the wizard replaced the components or left them.
        sheet.label.components.setText("keep");
        EXPECT_EQ(RunWizard(sheet.label, c.item, c.ok), c.pictures);
        EXPECT_EQ(sheet.label.components.text().toStdString(), c.components);
        // The paragraph changes only when the sheet is saved.
        std::string stored;
        body->LabelComponents.GetText(stored);
        EXPECT_EQ(stored, "");
    }
}

TEST_F(LabelPageTest, TheWizardButtonFollowsTheDisabledFlag)
{
    // A nonzero flag disables the wizard button. The second sheet passes null, which leaves the
    // button enabled.
    int disabled = 1;
    CParaSheet sheet("Head paragraph format", body, nullptr, 0, 1, Counter("sectionCount"), 0, &disabled);
    sheet.SetActivePage(1);
    EXPECT_FALSE(sheet.label.wizard->isEnabled());
    CParaSheet enabled("Head paragraph format", body, nullptr, 0, 1, Counter("sectionCount"), 0, nullptr);
    enabled.SetActivePage(1);
    EXPECT_TRUE(enabled.label.wizard->isEnabled());
}
