// The controls of the item forms on a style read from a file: the
// component list edit and its name picker, the reference buttons that edit
// private copies, the colour button and the keyed combos.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>

#include "../../model/tests/StyleTestSupport.h"
#include "ItemControls.h"
#include "LayoutSheet.h"
#include "ParaSheet.h"

namespace {

// QApplication keeps referring to the argc and argv it is given, so both are static. The object is
// made only when no instance exists yet and is never deleted, since widgets need it before they
// are constructed and a process can hold just one.
QApplication& ControlsApp()
{
    static int argc = 1;
    static char name[] = "stylesmith_sheets_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    return *qApp;
}

// Joins the row texts with commas in row order, so one comparison checks both content and order;
// an empty list gives an empty string.
std::string Names(QListWidget& list)
{
    std::string names;
    for (int i = 0; i < list.count(); ++i) names += (i ? "," : "") + list.item(i)->text().toStdString();
    return names;
}

// sendEvent delivers the key directly and returns after it is handled. A dialog opened by the key
// has therefore already run and closed, and the widget needs no focus.
void PressF2(QWidget& widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

class ItemControlsTest : public StyleTest {
protected:
    void SetUp() override
    {
        ControlsApp();
        StyleTest::SetUp();
        // A fatal failure here makes gtest skip the test body, so tests can rely on the style
        // being loaded.
        ASSERT_TRUE(Read(TestFile("article.sty")));
    }
    void TearDown() override
    {
        // The hooks hold lambdas that refer to locals of the test body, which are gone by now.
        // Clearing them keeps a later test from calling into them.
        SetDialogRunner(nullptr);
        SetSheetRunner(nullptr);
        SetColourChooser(nullptr);
        StyleTest::TearDown();
    }
};

TEST_F(ItemControlsTest, ComponentDialogOffersTheMaskedListsAndInsertsADoubleClickedName)
{
    CCompEdit edit;
    // 63 lacks the bit worth 64 that the next test's 127 has. That bit decides whether the
    // kDisplay list is enabled; the other lists are enabled under both masks.
    edit.Attach(63);
    edit.setText("Title ");
    edit.setCursorPosition(0);
    int runs = 0;
    SetDialogRunner([&](QDialog& dialog) {
        // If F2 inside the dialog opened another one, this same runner would be entered again and
        // the count would reach 2.
        ++runs;
        // A cast to a reference throws std::bad_cast if some other dialog was opened, so the test
        // fails instead of using a null pointer.
        auto& d = dynamic_cast<CCompListDlg&>(dialog);
        EXPECT_EQ(d.windowTitle().toStdString(), "Component List");
        for (int i = 0; i < CCompListDlg::kListCount; ++i) {
            EXPECT_EQ(d.List(i)->isEnabled(), i != CCompListDlg::kDisplay) << i;
            EXPECT_TRUE(d.List(i)->selectedItems().isEmpty()) << i;
        }
        // Sorted counters, then the three fixed ones in their order.
        EXPECT_EQ(Names(*d.List(CCompListDlg::kCounter)),
                  "figureCount,sectionCount,subsectionCount,tableCount,figureCount,tableCount,itemCount");
        EXPECT_EQ(d.Edit()->text().toStdString(), "Title ");
        // F2 in the dialog's own edit opens nothing.
        PressF2(*d.Edit());
        // "Title " is six characters long, so position 6 puts the inserted name at the end,
        // although the form's own edit had its cursor at 0.
        d.Edit()->setCursorPosition(6);
        // A name selected in one list, then a double click in another:
        // the second list's name is taken, the first list's selection gone.
        d.OnListFocus(CCompListDlg::kDocVariable);
        d.List(CCompListDlg::kDocVariable)->setCurrentRow(0);
        d.OnListFocus(CCompListDlg::kCounter);
        EXPECT_TRUE(d.List(CCompListDlg::kDocVariable)->selectedItems().isEmpty());
        // Row 1 of the sorted counters is sectionCount, which is the name PickedText must give.
        d.List(CCompListDlg::kCounter)->setCurrentRow(1);
        d.OnListDoubleClick(CCompListDlg::kCounter);
        EXPECT_EQ(d.PickedText(), "sectionCount");
        // Emits the button box's signal by name, as a click on OK would, so the dialog's own
        // accept path runs before its result is read.
        QMetaObject::invokeMethod(d.findChild<QDialogButtonBox*>(), "accepted");
        return d.result() == QDialog::Accepted ? 1 : 2;
    });
    PressF2(edit);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(edit.text().toStdString(), "Title sectionCount");
}

TEST_F(ItemControlsTest, ComponentDialogCancelledLeavesTheTextAndMask127EnablesAll)
{
    CCompEdit edit;
    edit.Attach(127);
    edit.setText("PageNum");
    SetDialogRunner([&](QDialog& dialog) {
        auto& d = dynamic_cast<CCompListDlg&>(dialog);
        for (int i = 0; i < CCompListDlg::kListCount; ++i) EXPECT_TRUE(d.List(i)->isEnabled()) << i;
        d.OnListFocus(CCompListDlg::kCounter);
        d.List(CCompListDlg::kCounter)->setCurrentRow(0);
        // Both double clicks change only the dialog's own edit. The form's edit would take that
        // text over on acceptance, so the reject below must leave "PageNum" there.
        d.OnListDoubleClick(CCompListDlg::kCounter);
        d.OnListDoubleClick(CCompListDlg::kCounter);
        EXPECT_NE(d.Edit()->text().toStdString(), "PageNum");
        d.reject();
        return 2;
    });
    edit.OpenDialog();
    EXPECT_EQ(edit.text().toStdString(), "PageNum");
}

TEST_F(ItemControlsTest, ItemNameListsLeaveAnonymousItemsOutButCountThem)
{
    QListWidget list;
    // The return value counts the items of the kind, not the rows. Once the '@' counter is defined
    // it is 5 while the list still shows four names.
    EXPECT_EQ(FillItemNameList(list, kKindCounter), 4);
    EXPECT_EQ(list.currentRow(), 0);
    style.DefineItem(new CCounter("@9"));
    EXPECT_EQ(FillItemNameList(list, kKindCounter), 5);
    EXPECT_EQ(Names(list), "figureCount,sectionCount,subsectionCount,tableCount");
    // A kind with no items must also remove the rows left from the previous fill.
    EXPECT_EQ(FillItemNameList(list, kKindBibliography), 0);
    EXPECT_EQ(list.count(), 0);
}

TEST_F(ItemControlsTest, FontControlEditsAPrivateCopyAndCancelChangesNothing)
{
    auto* page = dynamic_cast<CPageSetup*>(style.FindItem("DefaultPageSetup"));
    ASSERT_NE(page, nullptr);
    CFontNFSS* named = dynamic_cast<CFontNFSS*>(style.FindItem("BodyTextFont"));
    ASSERT_NE(named, nullptr);
    CFontControl control;
    // Loading the control is enough to swap the reference for a private copy, whose name starts
    // with '@'. The copy has the same values as BodyTextFont, so its description matches the named
    // font's.
    control.SetParam(&page->FootnoteBodyFont);
    const std::string copy = page->FootnoteBodyFont.ItemName();
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(copy[0], '@');
    EXPECT_EQ(control.Item(), page->FootnoteBodyFont.Item());
    EXPECT_NE(control.Item(), named);
    std::string described;
    named->Describe(described);
    EXPECT_EQ(control.text().toStdString(), described);
    // Loading again keeps the copy.
    control.SetParam(&page->FootnoteBodyFont);
    EXPECT_EQ(page->FootnoteBodyFont.ItemName(), copy);
    std::vector<std::string> titles;
    // Returning 2 stands for Cancel. The runner touches nothing in the dialog, so the control must
    // show the same description afterwards.
    SetDialogRunner([&](QDialog& dialog) {
        titles.push_back(dialog.windowTitle().toStdString());
        return 2;
    });
    control.SetTitle("Footnote font");
    control.click();
    EXPECT_EQ(titles, std::vector<std::string>{"Footnote font"});
    EXPECT_EQ(control.text().toStdString(), described);
}

TEST_F(ItemControlsTest, ParagraphControlChangesTheCopyNotTheNamedParagraph)
{
    auto* page = dynamic_cast<CPageSetup*>(style.FindItem("DefaultPageSetup"));
    auto* body = dynamic_cast<CParagraph*>(style.FindItem("BodyText"));
    ASSERT_TRUE(page && body);
    QLabel shown;
    CParControl control("Margin Note Paragraph Format", 0, 0, nullptr);
    control.Attach(&shown);
    control.SetParam(&page->MarginParPar);
    ASSERT_NE(control.Item(), body);
    EXPECT_EQ(page->MarginParPar.ItemName()[0], '@');
    std::vector<std::string> captions;
    // The runner plays the user inside control.click(): it fills the field, presses OK and reports
    // 1. The click returns only after the control has handled that result.
    SetSheetRunner([&](CPropertySheet& sheet) {
        captions.push_back(sheet.windowTitle().toStdString());
        auto& para = dynamic_cast<CParaSheet&>(sheet);
        para.general.leftIndent.setText("2cm");
        para.OkButton()->click();
        return 1;
    });
    control.click();
    EXPECT_EQ(captions, std::vector<std::string>{"Margin Note Paragraph Format"});
    std::string indent;
    control.Item()->LeftIndent.GetText(indent);
    EXPECT_EQ(indent, "2cm");
    // GetText replaces the string's content, so the variable can be reused. BodyText must still
    // have 0pt while the copy has 2cm.
    body->LeftIndent.GetText(indent);
    EXPECT_EQ(indent, "0pt");
    std::string description;
    control.Item()->Describe(description);
    // The attached label is refreshed after OK and describes the changed copy.
    EXPECT_EQ(shown.text().toStdString(), description);
}

TEST_F(ItemControlsTest, PageControlOpensTheDivisionSheetOnAPrivateCopy)
{
    auto* global = dynamic_cast<CGlobalParams*>(style.FindItem("GlobalParameters"));
    ASSERT_NE(global, nullptr);
    // A separate parameter that starts with the same reference as the global one. Swapping in a
    // private copy here leaves GenericPageSetup itself pointing at DefaultPageSetup.
    CPageParam param("PageSetup");
    param.SetRef(global->GenericPageSetup.GetRef());
    // The caption passed here is not the one shown: the sheet opens as "Division Subsequent Page
    // Layout".
    CPageControl control("Whatever caption", 0, 0);
    control.SetParam(&param);
    EXPECT_TRUE(warnings.empty());
    // The sheet edits a private copy; cancelled, the copy goes and the
    // division keeps the page setup it named; changed, the copy stays.
    std::vector<std::string> captions, edited;
    bool change = false;
    SetSheetRunner([&](CPropertySheet& sheet) {
        captions.push_back(sheet.windowTitle().toStdString());
        edited.push_back(param.ItemName());
        auto* layout = dynamic_cast<CLayoutSheet*>(&sheet);
        // On the first click `change` is false, so the sheet is left untouched and reports Cancel.
        // The second click goes on to edit the margin.
        if (!layout || !change) return 2;
        sheet.show();
        StylesmithEdit& edit = *layout->margins.Edit(kLeftMargin);
        edit.setText("2in");
        // QLineEdit emits textEdited only for user input, not for setText, so the signal is sent
        // by hand to make the page treat the text as typed.
        Q_EMIT edit.textEdited(edit.text());
        sheet.OkButton()->click();
        return sheet.result() == QDialog::Accepted ? 1 : 2;
    });
    control.click();
    EXPECT_EQ(captions, std::vector<std::string>{"Division Subsequent Page Layout"});
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0][0], '@');
    // After Cancel the parameter must name the shared setup again, although it pointed to an '@'
    // copy while the sheet ran.
    EXPECT_EQ(param.ItemName(), "DefaultPageSetup");
    change = true;
    control.click();
    ASSERT_EQ(param.ItemName()[0], '@');
    auto* copy = dynamic_cast<CPageSetup*>(param.Item());
    ASSERT_NE(copy, nullptr);
    std::string left;
    copy->OddLeftMargin.GetText(left);
    EXPECT_EQ(left, "2in");
    static_cast<CPageSetup*>(global->GenericPageSetup.Item())->OddLeftMargin.GetText(left);
    EXPECT_EQ(left, "1.25in");
    EXPECT_EQ(global->GenericPageSetup.ItemName(), "DefaultPageSetup");

    CPageParam empty("PageSetup");
    empty.SetRef(nullptr);
    control.SetParam(&empty);
    // A parameter without an item gives one warning. Comparing the whole vector also shows that
    // neither earlier click warned.
    EXPECT_EQ(warnings, std::vector<std::string>{"Internal Style Editor Error."});
}

TEST_F(ItemControlsTest, ColourTextsReadModulo256AndWriteBack)
{
    const struct {
        const char* text;
        unsigned red, green, blue;
        const char* written;
    } cases[] = {
        {"R:255 G:128 B:0", 255, 128, 0, "R:255 G:128 B:0"},
        {"R:300 G:0 B:0", 44, 0, 0, "R:44 G:0 B:0"},
        {"R:0 G:0 B:0", 0, 0, 0, "R:0 G:0 B:0"},
        {"R:1 G:2 B:3x", 1, 2, 3, "R:1 G:2 B:3"},
        {"garbage", 0, 0, 0, "R:0 G:0 B:0"},
    };
    // Red is the lowest byte: 255, 128, 0 packs to 255 + 256 * 128 = 33023. 300 wraps to 300 - 256
    // = 44, the "x" after 3 is ignored, and text without numbers reads as black. Writing back
    // gives the normalised form, not the text that was read.
    for (const auto& c : cases) {
        CColorParam param("PrintColor");
        param.SetValue(c.text);
        CColorControl control;
        control.ReadText(&param);
        EXPECT_EQ(control.Colour(), c.red + 256 * c.green + 65536 * c.blue) << c.text;
        control.WriteText();
        EXPECT_EQ(param.Value(), c.written) << c.text;
    }
}

TEST_F(ItemControlsTest, ColourDialogChangesTheParameterOnlyWhenTheFormWrites)
{
    CColorParam param("PrintColor");
    param.SetValue("R:10 G:20 B:30");
    QWidget swatch;
    CColorControl control;
    control.Attach(&swatch);
    control.ReadText(&param);
    // A chooser returning false means cancelled, so the colour stays 10 + 5120 + 1966080 =
    // 1971210.
    SetColourChooser([](QWidget*, unsigned&) { return false; });
    control.click();
    EXPECT_EQ(control.Colour(), 10u + 256 * 20 + 65536 * 30);
    SetColourChooser([](QWidget*, unsigned& colour) {
        colour = 255;
        return true;
    });
    control.click();
    EXPECT_EQ(control.Colour(), 255u);
    EXPECT_EQ(swatch.palette().color(QPalette::Window), QColor(255, 0, 0));
    // The control and its swatch already show red, but the parameter keeps its old text until
    // WriteText.
    EXPECT_EQ(param.Value(), "R:10 G:20 B:30");
    control.WriteText();
    EXPECT_EQ(param.Value(), "R:255 G:0 B:0");
}

TEST_F(ItemControlsTest, CounterAppearanceComboSelectsByExactKey)
{
    CounterAppCombo combo;
    combo.Fill();
    EXPECT_EQ(combo.count(), 6);
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.GetValue(), "");
    const struct {
        const char* key;
        int index;
        const char* shown;
    } cases[] = {
        {"Roman", 1, "I, II, III"}, {"roman", 2, "i, ii, iii"}, {"unnumberedapp", 5, "Unnumbered"}, {"ROMAN", -1, ""}, {"", -1, ""}};
    for (const auto& c : cases) {
        combo.SetValue(c.key);
        // Filling after SetValue must select the row for the value set before. Keys are case
        // sensitive: "Roman" is row 1 and "roman" row 2, while "ROMAN" selects nothing and is not
        // handed back by GetValue.
        combo.Fill();
        EXPECT_EQ(combo.currentIndex(), c.index) << c.key;
        EXPECT_EQ(combo.currentText().toStdString(), c.shown) << c.key;
        EXPECT_EQ(combo.GetValue(), c.index < 0 ? "" : c.key) << c.key;
    }
}

}  // namespace
