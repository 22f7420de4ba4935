// Font family and scheme files, the scheme catalogue, the scheme editor
// page, choosing a font from the scheme, and switching a style to another
// scheme with substitutes for the fonts it lacks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

#include <filesystem>
#include <unistd.h>

#include "../../model/tests/StyleTestSupport.h"
#include "ExpertDialogs.h"
#include "FontDialogs.h"
#include "FontSchemes.h"
#include "StyleSettings.h"
#include "platform/afx/Afx.h"

namespace {

namespace fs = std::filesystem;

QApplication& FontsApp()
{
    static int argc = 1;
    static char name[] = "stylesmith_sheets_tests";
    static char* argv[] = {name, nullptr};
    // One QApplication serves the whole process, so it is created only if no earlier test has done
    // so.
    if (!QApplication::instance()) new QApplication(argc, argv);
    return *qApp;
}

// Reads a file back so that tests can compare its exact content, line ends included.
std::string Bytes(const std::string& path)
{
    std::string text;
    ReadWholeFile(path, text);
    return text;
}

// After the header come the descriptor, the encoding and one line per font: shape, weight, logical
// size, scaled size, leading, font file. The selection tests depend on this mix: Upright Medium
// exists in two sizes, Upright Bold in Large only, and Italic in Medium only.
const std::string kSerif = std::string(kFamilyHeader) + "\nSerif\nT1\n"
                                                        "Upright,Medium,normalsize,10pt,12pt,ptmr8t\n"
                                                        "Italic,Medium,normalsize,10pt,12pt,ptmri8t\n"
                                                        "Upright,Bold,Large,14pt,18pt,ptmb8t\n"
                                                        "Upright,Medium,Large,14.4pt,18pt,ptmr8t\n";
// Holds a single font. The heading font of article.sty uses it, so a scheme without this family
// forces a substitute.
const std::string kSans = std::string(kFamilyHeader) + "\nSansSerif\nT1\nUpright,Bold,Large,14pt,18pt,phvb8t\n";

// Gives each test its own folder with two families, two schemes and a settings file that points to
// them. Message boxes are recorded in boxes and answered with Yes unless a test sets another hook.
class FontSchemesTest : public StyleTest {
protected:
    void SetUp() override
    {
        FontsApp();
        StyleTest::SetUp();
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // string literal. The folder name is unique, which keeps test runs apart.
        char pattern[] = "/tmp/stylesmith-fonts-XXXXXX";
        folder = mkdtemp(pattern);
        fonts = folder + "/fonts";
        macros = folder + "/macros";
        fs::create_directory(fonts);
        fs::create_directory(macros);
        // Written before the settings are opened, because the font folder is found through its
        // Location entry.
        WriteFileAtomically(folder + "/stylesmith.ini", "[FontScheme]\nLocation=" + fonts + "\n[Paths]\nMacros=" + macros + "\n");
        // The path is given without the .ini ending that the file on disk has.
        OpenSettingsFile(folder + "/stylesmith");
        SetMacrosFolder(macros);
        WriteFileAtomically(fonts + "/serif.fam", kSerif);
        WriteFileAtomically(fonts + "/sans.fam", kSans);
        // A scheme names its families by file name without .fam. The two schemes differ in the
        // case of their ending, .FS and .fs, and both must be found.
        WriteFileAtomically(fonts + "/standard.FS", std::string(kSchemeHeader) + "\nStandard fonts\nserif\nsans\n");
        WriteFileAtomically(fonts + "/plain.fs", std::string(kSchemeHeader) + "\nPlain fonts\nserif\n");
        afx::SetMessageBoxHook([this](const std::string& text, const std::string&, unsigned) {
            boxes.push_back(text);
            return afx::IDYES;
        });
    }
    void TearDown() override
    {
        // The runners and the message box hook may refer to this fixture or to locals of the test,
        // so they go first.
        SetDialogRunner(nullptr);
        SetSheetRunner(nullptr);
        afx::SetMessageBoxHook(nullptr);
        // The family library and the settings are shared by the whole process. Left in place, they
        // would show the next test the families of a folder that is about to be removed.
        FreeFamilyLibrary();
        CloseSettingsFile();
        SetMacrosFolder("");
        fs::remove_all(folder);
        StyleTest::TearDown();
    }
    std::string folder, fonts, macros;
    std::vector<std::string> boxes;
};

TEST_F(FontSchemesTest, AFamilyFileIsReadAndWrittenWithItsFontDefinitions)
{
    // Same shape and weight apart in the list, two fonts of one logical
    // size, a file name holding commas, and an empty line ending the list.
    WriteFileAtomically(fonts + "/mixed.fam", std::string(kFamilyHeader) + "\r\nMixed\r\nOT1\r\n"
                                                                           "Upright,Medium,normalsize,10pt,12pt,a\r\n"
                                                                           "Italic,Medium,normalsize,11pt,13pt,b,c,d\r\n"
                                                                           "Upright,Medium,small,9pt,11pt,e\r\n"
                                                                           "Slanted,only one comma\r\n"
                                                                           "\r\nUpright,Bold,huge,20pt,25pt,lost\r\n");
    FontFamily family;
    ASSERT_TRUE(ReadFontFamily(family, "mixed.fam"));
    EXPECT_EQ(family.GetDescriptor(), "Mixed");
    EXPECT_EQ(family.GetEncoding(), "OT1");
    // The TeX file takes its name from the family file and its place from the macros folder, not
    // from the fonts folder.
    EXPECT_EQ(family.GetTexPath(), macros + "/mixed.tex");
    // Three full lines and the Slanted one. The Bold line stands after the empty line that ends
    // the list, so it is not read.
    ASSERT_EQ(family.EntryCount(), 4);
    // Only the first five commas separate fields. Whatever follows the fifth is the file name, so
    // "b,c,d" stays whole.
    EXPECT_EQ(family.GetEntry(1).fontFile, "b,c,d");
    // With one comma, the text before it is the shape and the rest becomes the font file. The four
    // fields between them stay empty, which the joined string checks in one go.
    const FontFamilyEntry odd = family.GetEntry(3);
    EXPECT_EQ(odd.shape, "Slanted");
    EXPECT_EQ(odd.weight + odd.logicalSize + odd.scaledSize + odd.leading, "");
    EXPECT_EQ(odd.fontFile, "only one comma");

    ASSERT_TRUE(WriteFontFamily(family));
    // The CRLF ends are written back as plain newlines, and the lost Bold line does not return.
    // The Slanted line gets all five commas, so reading it again gives the same entry.
    EXPECT_EQ(Bytes(fonts + "/mixed.fam"), std::string(kFamilyHeader) + "\nMixed\nOT1\n"
                                                                        "Upright,Medium,normalsize,10pt,12pt,a\n"
                                                                        "Italic,Medium,normalsize,11pt,13pt,b,c,d\n"
                                                                        "Upright,Medium,small,9pt,11pt,e\n"
                                                                        "Slanted,,,,,only one comma\n");
    // Each logical size is defined once, from its first entry: normalsize is 10pt on 12pt, and the
    // 11pt Italic does not change it. Fonts of equal weight and shape share one declaration, so a
    // and e stand together although Italic lies between them in the list. Empty fields are written
    // as empty names.
    EXPECT_EQ(Bytes(macros + "/mixed.tex"), std::string("% ") + kFamilyHeader +
                                                "\n% Mixed\n% OT1\n\\def\\Mixed@enc{OT1}\n"
                                                "\\expandafter\\def\\csname normalsize@fsize\\endcsname{10pt}\n"
                                                "\\expandafter\\def\\csname normalsize@lead\\endcsname{12pt}\n"
                                                "\\expandafter\\def\\csname small@fsize\\endcsname{9pt}\n"
                                                "\\expandafter\\def\\csname small@lead\\endcsname{11pt}\n"
                                                "\\expandafter\\def\\csname @fsize\\endcsname{}\n"
                                                "\\expandafter\\def\\csname @lead\\endcsname{}\n"
                                                "\\DeclareFontFamily{OT1}{Mixed}{}\n"
                                                "\\DeclareFontShape{OT1}{Mixed}{Medium}{Upright}{%\n"
                                                "     <10pt>a\n     <9pt>e\n}{}\n"
                                                "\\DeclareFontShape{OT1}{Mixed}{Medium}{Italic}{%\n"
                                                "     <11pt>b,c,d\n}{}\n"
                                                "\\DeclareFontShape{OT1}{Mixed}{}{Slanted}{%\n"
                                                "     <>only one comma\n}{}\n");

    // The first line is not the family header, so reading fails with a warning.
    WriteFileAtomically(fonts + "/broken.fam", "not a family\nX\nY\n");
    FontFamily broken;
    EXPECT_FALSE(ReadFontFamily(broken, "broken.fam"));
    EXPECT_EQ(warnings, (std::vector<std::string>{"Error in font family"}));
    // The library lists every family file, the broken one with no descriptor.
    EXPECT_EQ(FamilyListTexts(),
              (std::vector<std::string>{" (broken.fam)", "Mixed (mixed.fam)", "SansSerif (sans.fam)", "Serif (serif.fam)"}));
    // The lookup by file name is case-sensitive: serif.fam is in the list, Serif.fam is not.
    EXPECT_EQ(FindFamilyByFile("Serif.fam"), nullptr);
}

TEST_F(FontSchemesTest, TheCatalogueListsSchemesInUpperCaseAndASchemeLoadsItsReadableFamilies)
{
    // One scheme has no header and is left out of the catalogue. The other is valid but names a
    // family with no file, which matters only when the scheme is loaded.
    WriteFileAtomically(fonts + "/junk.FS", "no header\nJunk\n");
    WriteFileAtomically(fonts + "/gappy.FS", std::string(kSchemeHeader) + "\nGappy\nserif\nmissing\nsans\n");
    std::vector<std::string> descriptions;
    ASSERT_TRUE(FillSchemeList(descriptions));
    EXPECT_EQ(descriptions, (std::vector<std::string>{"Gappy", "Plain fonts", "Standard fonts"}));
    // The index is the position in the description list, so 1 is "Plain fonts". Its file on disk
    // is plain.fs, but the catalogue gives the name in upper case.
    EXPECT_EQ(SchemeFileName(1), "PLAIN.FS");
    std::string description;
    // The name is given in lower case and without its ending, and still matches PLAIN.FS.
    EXPECT_TRUE(FindSchemeDescription("plain", description));
    EXPECT_EQ(description, "Plain fonts");
    EXPECT_FALSE(FindSchemeDescription("nothing", description));

    ASSERT_TRUE(LoadSchemeByName("GAPPY"));
    FontScheme& scheme = GetCurrentFontScheme();
    // The scheme names three families and loads two: the missing one is passed over and sans,
    // listed after it, is still read.
    ASSERT_EQ(scheme.FamilyCount(), 2);
    FontFamily* sans = nullptr;
    // Families are found by their descriptor, not by their file name.
    EXPECT_TRUE(scheme.FindFamily("SansSerif", sans));
    // Each size appears once, in the order first met. Serif supplies normalsize and Large, and the
    // Large of SansSerif adds nothing.
    EXPECT_EQ(SchemeSizes(scheme), (std::vector<std::string>{"normalsize", "Large"}));
    // The first warning comes from the scheme without a header, the second from the missing family
    // file. The lookups in between add none.
    EXPECT_EQ(warnings, (std::vector<std::string>{"Error in font schemes.", "Error in font family"}));
}

TEST_F(FontSchemesTest, TheSchemeEditorPageCreatesModifiesAndDeletesSchemes)
{
    // The file is standard.FS; the match with the style's scheme ignores case.
    SetFontSchemeName("Standard");
    CFSSheet sheet("Font Scheme", nullptr, 0);
    CFSEdPg& page = sheet.schemes;
    ASSERT_EQ(page.schemes->count(), 2);

    // Create: the new scheme is listed; the selection goes back to the
    // style's own scheme.
    SetDialogRunner([](QDialog& dialog) {
        auto& name = dynamic_cast<CSchemeName&>(dialog);
        name.fileName->setText("Book");
        name.description->setText("Book fonts");
        return 1;
    });
    page.OnCreate();
    // A new scheme holds no families yet, only its header and description.
    EXPECT_EQ(Bytes(fonts + "/Book.FS"), std::string(kSchemeHeader) + "\nBook fonts\n");
    ASSERT_EQ(page.schemes->count(), 3);
    EXPECT_EQ(page.schemes->currentItem()->text().toStdString(), "Standard fonts");

    // Modify the new one: its (empty) selection plus the serif family.
    page.schemes->setCurrentRow(0);
    std::vector<std::string> questions;
    // Modifying opens two kinds of dialog, the editor and the question about saving, and one
    // runner serves both. The pointer cast tells them apart. The reference cast further down
    // throws if some third dialog appears.
    SetDialogRunner([&](QDialog& dialog) {
        if (auto* question = dynamic_cast<CVerifyDlg*>(&dialog)) {
            questions.push_back(question->findChild<QLabel*>()->text().toStdString());
            return 1;
        }
        auto& editor = dynamic_cast<CFSEditor&>(dialog);
        // Nothing is selected because the new scheme names no family.
        EXPECT_TRUE(editor.families->selectedItems().isEmpty());
        editor.families->item(1)->setSelected(true);  // "Serif (serif.fam)"
        QMetaObject::invokeMethod(editor.findChild<QDialogButtonBox*>(), "accepted");
        return dialog.result() == QDialog::Accepted ? 1 : 2;
    });
    page.OnModify();
    // The catalogue's upper-case name writes the folder's own file.
    EXPECT_EQ(Bytes(fonts + "/Book.FS"), std::string(kSchemeHeader) + "\nBook fonts\nserif\n");
    // On a case-sensitive file system a write under the catalogue's name would leave a second
    // scheme file beside Book.FS.
    EXPECT_FALSE(fs::exists(fonts + "/BOOK.FS"));
    // The companion in the macros folder does carry the upper-case name. It holds one input line
    // per family.
    EXPECT_EQ(Bytes(macros + "/BOOK.FS"), "\\input serif\n");
    EXPECT_EQ(questions, (std::vector<std::string>{"Save changes in font scheme?"}));

    // The style's scheme is refused; another one goes, its companion stays.
    page.schemes->setCurrentRow(2);
    // Row 2 is "Standard fonts", as the list now reads Book, Plain, Standard.
    page.OnDelete();
    EXPECT_TRUE(fs::exists(fonts + "/standard.FS"));
    EXPECT_EQ(warnings.back(), "I cannot delete the font scheme. It is in use by the style.");
    page.schemes->setCurrentRow(0);
    page.OnDelete();
    EXPECT_FALSE(fs::exists(fonts + "/Book.FS"));
    EXPECT_TRUE(fs::exists(macros + "/BOOK.FS"));
    // The list is refilled after the deletion, back to the two schemes of the fixture.
    EXPECT_EQ(page.schemes->count(), 2);
}

TEST_F(FontSchemesTest, FontSelectionOffersWhatTheSchemeHolds)
{
    ASSERT_TRUE(Read(TestFile("article.sty")));
    auto* body = dynamic_cast<CFontNFSS*>(style.FindItem("BodyTextFont"));
    ASSERT_NE(body, nullptr);
    SetFontSchemeName("standard");
    // Each list depends on the choices before it: the shapes on the family, the weights also on
    // the shape, the sizes on all three. The dialog starts from the style's own font, here Serif,
    // Upright, Medium, normalsize.
    CFontSelect dialog("Body Text Font", body);
    // Returns the entries of a combo box in the order shown.
    auto texts = [](QComboBox* combo) {
        std::vector<std::string> t;
        for (int i = 0; i < combo->count(); ++i) t.push_back(combo->itemText(i).toStdString());
        return t;
    };
    EXPECT_EQ(texts(dialog.familyCombo), (std::vector<std::string>{"Serif", "SansSerif", "Inherit"}));
    // Upright occurs three times in the family but is listed once, and "Inherit" comes last in
    // each list.
    EXPECT_EQ(texts(dialog.shapeCombo), (std::vector<std::string>{"Upright", "Italic", "Inherit"}));
    EXPECT_EQ(texts(dialog.weightCombo), (std::vector<std::string>{"Medium", "Bold", "Inherit"}));
    // Both Upright Medium fonts count here, the normalsize one and the Large one.
    EXPECT_EQ(texts(dialog.sizeCombo), (std::vector<std::string>{"normalsize", "Large", "Inherit"}));
    EXPECT_EQ(dialog.sizeCombo->currentText().toStdString(), "normalsize");
    // Bold upright comes in Large only.
    dialog.weightCombo->setCurrentIndex(1);
    // A change of index made by code is not a user's choice to QComboBox, so the test calls the
    // handler itself.
    dialog.OnWeightChosen();
    EXPECT_EQ(texts(dialog.sizeCombo), (std::vector<std::string>{"Large", "Inherit"}));
    // The size shown is the first, but the current one is kept until chosen.
    EXPECT_EQ(dialog.sizeCombo->currentIndex(), 0);
    EXPECT_EQ(dialog.size, "normalsize");
    // Takes the shown "Large" into the size member. Without this call the member would still hold
    // "normalsize", a size in which the scheme has no Upright Bold.
    dialog.OnSizeChosen();
    QMetaObject::invokeMethod(dialog.findChild<QDialogButtonBox*>(), "accepted");
    // OK writes the choice straight into the style's font object.
    EXPECT_EQ(body->Series.Value(), "Bold");
    EXPECT_EQ(body->Size.Value(), "Large");

    // This scheme holds Serif only, while the heading font is SansSerif.
    SetFontSchemeName("plain");
    auto* heading = dynamic_cast<CFontNFSS*>(style.FindItem("HeadingFont"));
    CFontSelect missing("Heading", heading);
    EXPECT_EQ(warnings.back(), "Can't find font family SansSerif.\nThe font scheme may be inappropriate for the style");
    // For an unknown family the shape list stays empty, without even "Inherit".
    EXPECT_EQ(missing.shapeCombo->count(), 0);
}

// Switching compares the fonts the style uses with the new scheme, announces how many are lacking,
// and opens one font selection for each of them. The chosen substitute replaces the lacking font
// in the style.
TEST_F(FontSchemesTest, MakingASchemeCurrentSubstitutesTheFontsItLacks)
{
    ASSERT_TRUE(Read(TestFile("article.sty")));
    SetFontSchemeName("standard");
    CFSSelect select;
    ASSERT_EQ(select.m_listSchemes->currentRow(), 1);  // "Standard fonts"
    select.m_listSchemes->setCurrentRow(0);  // "Plain fonts": no sans serif
    std::vector<std::string> titles;
    // Family, shape, weight and size are chosen in this order because each handler refills the
    // lists after it. "Bold" can be picked only once the weights of Serif Upright are listed.
    SetDialogRunner([&](QDialog& dialog) {
        auto& font = dynamic_cast<CFontSelect&>(dialog);
        titles.push_back(font.windowTitle().toStdString());
        font.familyCombo->setCurrentText("Serif");
        font.OnFamilyChosen();
        font.shapeCombo->setCurrentText("Upright");
        font.OnShapeChosen();
        font.weightCombo->setCurrentText("Bold");
        font.OnWeightChosen();
        font.sizeCombo->setCurrentText("Large");
        font.OnSizeChosen();
        QMetaObject::invokeMethod(font.findChild<QDialogButtonBox*>(), "accepted");
        return 1;
    });
    // The click carries out the whole switch, with the message box and the substitute dialog,
    // before it returns.
    select.okButton->click();
    EXPECT_EQ(select.result(), QDialog::Accepted);
    // The scheme name comes from the catalogue: upper case and without the file's ending.
    EXPECT_EQ(std::string(GetFontSchemeName()), "PLAIN");
    EXPECT_EQ(boxes, (std::vector<std::string>{"This style uses 1 distinct fonts that are not in the new font scheme.\n"
                                               "You will now be asked to provide a substitute for each."}));
    // The title names the lacking font by family, shape, weight and size, which are the values of
    // the only line in sans.fam.
    EXPECT_EQ(titles, (std::vector<std::string>{"Substitute for SansSerif, Upright, Bold, Large"}));
    auto* heading = dynamic_cast<CFontNFSS*>(style.FindItem("HeadingFont"));
    EXPECT_EQ(heading->Family.Value(), "Serif");
    EXPECT_EQ(heading->Series.Value(), "Bold");
    // No item of this name may remain in the style once the switch is done.
    EXPECT_EQ(style.FindItem("@@@"), nullptr);
    // The new scheme name also reaches the text that is written for the style.
    EXPECT_NE(WriteStyleText(style).find("\\FontScheme{PLAIN}"), std::string::npos);
}


// Dialogs answered in turn: each step works the dialog it is given and
// returns its result.
class DialogQueue {
public:
    // The runner keeps a pointer to this object, so the queue must stay where it is and outlive
    // the dialogs it answers.
    explicit DialogQueue(std::vector<std::function<int(QDialog&)>> steps) : steps_(std::move(steps))
    {
        SetDialogRunner([this](QDialog& d) {
            // A dialog beyond the last step fails the test and is answered with 2, so the code
            // under test can go on instead of reading past the end.
            if (next_ >= steps_.size()) {
                ADD_FAILURE() << "unexpected dialog " << d.windowTitle().toStdString();
                return 2;
            }
            d.show();
            // The counter moves on before the step runs. A step may therefore open another dialog,
            // which gets the following step. For this reason steps are listed in the order the
            // dialogs open, not the order they close.
            return steps_[next_++](d);
        });
    }
    ~DialogQueue() { SetDialogRunner(nullptr); }
    // False when an expected dialog never opened, a case the runner itself cannot notice.
    bool Done() const { return next_ == steps_.size(); }

private:
    std::vector<std::function<int(QDialog&)>> steps_;
    std::size_t next_ = 0;
};

// Clicks the real button, so the dialog's own checks run. The result is 2 if the dialog refused
// and stays open.
int PressOk(QDialog& d)
{
    d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    return d.result() == QDialog::Accepted ? 1 : 2;
}

// Joins the six columns of each row with commas. The columns show the font file before the two
// sizes, unlike the family file: "14pt,18pt,phvb8t" on disk reads "phvb8t,14pt,18pt" here.
std::vector<std::string> Lines(CEditFamily& dialog)
{
    std::vector<std::string> lines;
    for (int i = 0; i < dialog.fonts->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < 6; ++c) cells << dialog.fonts->topLevelItem(i)->text(c);
        lines.push_back(cells.join(",").toStdString());
    }
    return lines;
}

TEST_F(FontSchemesTest, TheFamilyPageCreatesAFamilyWithTheChosenEncodingAndNoFonts)
{
    // Encodings are read under the numbers 1, 2 and so on up to the first number without an entry.
    WriteSetting("Encoding", "1", "OT1");
    WriteSetting("Encoding", "2", "T1");
    WriteSetting("Encoding", "4", "LY1");  // after the gap: not offered
    CFSSheet sheet("Font Scheme", nullptr, 1);
    CFamEdPg& page = sheet.families;
    ASSERT_EQ(sheet.Tabs()->count(), 2);
    ASSERT_EQ(page.families->count(), 2);
    EXPECT_EQ(page.families->currentRow(), 0);
    DialogQueue queue({[](QDialog& d) {
        auto& create = dynamic_cast<CCreateFamilyDlg&>(d);
        EXPECT_EQ(create.windowTitle().toStdString(), "Create Font Family");
        EXPECT_EQ(create.encodings->count(), 2);
        // T1 is preselected although OT1 stands first, so the choice of row 0 below is a real
        // change.
        EXPECT_EQ(create.encodings->currentItem()->text().toStdString(), "T1");
        create.descriptor->setText("Typewriter");
        create.name->setFocus();
        // The letters are sent as single key presses so that the name goes through the field's
        // handling of typed input. Of the eight letters in "cmttlong" the first five remain, which
        // gives cmttl.fam.
        for (char c : std::string("cmttlong")) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
            QApplication::sendEvent(create.name, &key);
        }
        create.encodings->setCurrentRow(0);
        return PressOk(d);
    }});
    page.OnCreate();
    EXPECT_TRUE(queue.Done());
    // Five characters at most; no fonts and no definitions until first saved.
    EXPECT_EQ(Bytes(fonts + "/cmttl.fam"), std::string(kFamilyHeader) + "\nTypewriter\nOT1\n");
    EXPECT_FALSE(fs::exists(macros + "/cmttl.tex"));
    ASSERT_EQ(page.families->count(), 3);
    std::vector<std::string> texts;
    for (int i = 0; i < page.families->count(); ++i) texts.push_back(page.families->item(i)->text().toStdString());
    // Only the presence of the new family is checked, not its place in the list.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Typewriter (cmttl.fam)"), texts.end());
}

TEST_F(FontSchemesTest, EditingAFamilyAddsChangesAndDeletesFontsAndSavesOnYes)
{
    ASSERT_TRUE(LoadSchemeByName("standard"));
    CFSSheet sheet("Font Scheme", nullptr, 1);
    CFamEdPg& page = sheet.families;
    const std::string sans = "SansSerif (sans.fam)";
    // The family is found by its text, so the test does not depend on its row.
    page.families->setCurrentItem(page.families->findItems(sans.c_str(), Qt::MatchExactly).front());
    std::vector<std::string> shapesOffered;
    std::vector<std::string> questions;
    // The steps follow the order of opening: the family editor, Add Font and Edit Font from inside
    // it, and last the question about saving. The second and third run while the first is still at
    // work.
    DialogQueue queue({[&](QDialog& d) {
                           auto& edit = dynamic_cast<CEditFamily&>(d);
                           EXPECT_EQ(edit.familyText->text().toStdString(), sans);
                           EXPECT_EQ(Lines(edit), (std::vector<std::string>{"Upright,Bold,Large,phvb8t,14pt,18pt", ",,,,,"}));
                           // The blank last line: Edit and Delete do nothing.
                           edit.SelectLine(1);
                           edit.deleteButton->click();
                           edit.editButton->click();
                           // Still the one font and the blank line.
                           EXPECT_EQ(Lines(edit).size(), 2u);
                           // Add with line 0 selected: appended, the selection back on line 0.
                           edit.SelectLine(0);
                           // The click opens Add Font, which the next step fills in. It returns
                           // once that dialog has closed, so the new line can be checked at once.
                           edit.addButton->click();
                           EXPECT_EQ(Lines(edit)[1], "Italic,Medium,normalsize,phvro8t,10pt,12pt");
                           EXPECT_EQ(edit.SelectedLine(), 0);
                           edit.editButton->click();
                           EXPECT_EQ(Lines(edit)[0], "Upright,Bold,Large,phvb8t,14.4pt,18pt");
                           edit.SelectLine(0);
                           edit.deleteButton->click();
                           EXPECT_EQ(Lines(edit), (std::vector<std::string>{"Italic,Medium,normalsize,phvro8t,10pt,12pt", ",,,,,"}));
                           return PressOk(d);
                       },
                       [&](QDialog& d) {
                           auto& add = dynamic_cast<CFontEntry&>(d);
                           EXPECT_EQ(add.windowTitle().toStdString(), "Add Font");
                           for (int i = 0; i < add.shape->count(); ++i) shapesOffered.push_back(add.shape->itemText(i).toStdString());
                           EXPECT_TRUE(add.shape->isEnabled());
                           // The combo boxes take free text, so a value need not be one of those
                           // offered.
                           add.shape->setEditText("Italic");
                           add.weight->setEditText("Medium");
                           add.logicalSize->setEditText("normalsize");
                           add.fontFile->setText("phvro8t");
                           add.scaledSize->setText("10pt");
                           // One field left blank: the warning, the dialog stays.
                           EXPECT_EQ(PressOk(d), 2);
                           EXPECT_EQ(warnings.back(), "Don't leave anything blank");
                           // The other five fields kept their text after the refusal, so only the
                           // leading is missing before OK can succeed.
                           add.leading->setText("12pt");
                           return PressOk(d);
                       },
                       [&](QDialog& d) {
                           auto& change = dynamic_cast<CFontEntry&>(d);
                           EXPECT_EQ(change.windowTitle().toStdString(), "Edit Font");
                           EXPECT_EQ(change.fontFile->text().toStdString(), "phvb8t");
                           // When a font is changed, its shape and logical size are fixed. The
                           // scaled size can still be edited.
                           EXPECT_FALSE(change.shape->isEnabled());
                           EXPECT_FALSE(change.logicalSize->isEnabled());
                           change.scaledSize->setText("14.4pt");
                           return PressOk(d);
                       },
                       [&](QDialog& d) {
                           questions.push_back(d.findChild<QLabel*>()->text().toStdString());
                           return 1;
                       }});
    page.OnModify();
    EXPECT_TRUE(queue.Done());
    // The edited family has only Upright, so Italic was offered from outside it. The list is in
    // alphabetical order, not in the order of the files.
    EXPECT_EQ(shapesOffered, (std::vector<std::string>{"Italic", "Upright"}));
    EXPECT_EQ(questions, std::vector<std::string>{"Do you want to save changes to the font family?"});
    // The file holds only the added font, with the sizes again before the font file. The changed
    // Bold line was deleted before saving, so it leaves no trace.
    EXPECT_EQ(Bytes(fonts + "/sans.fam"), std::string(kFamilyHeader) + "\nSansSerif\nT1\nItalic,Medium,normalsize,10pt,12pt,phvro8t\n");
    // The family is read back from disk, so the TeX text is compared with what was really saved
    // and not with the dialog's state.
    FontFamily saved;
    ASSERT_TRUE(ReadFontFamily(saved, "sans.fam"));
    EXPECT_EQ(Bytes(macros + "/sans.tex"), FontDefinitionText(saved));
}

TEST_F(FontSchemesTest, AnsweringNoKeepsTheFamilyFileAndAnUnknownFamilyDisablesTheCommands)
{
    CFSSheet sheet("Font Scheme", nullptr, 1);
    CFamEdPg& page = sheet.families;
    page.families->setCurrentRow(page.families->row(page.families->findItems("Serif (serif.fam)", Qt::MatchExactly).front()));
    // The editor itself is confirmed with OK; only the question after it is answered with 2, which
    // means No.
    DialogQueue queue({[&](QDialog& d) {
                           auto& edit = dynamic_cast<CEditFamily&>(d);
                           edit.SelectLine(0);
                           edit.deleteButton->click();
                           return PressOk(d);
                       },
                       [](QDialog&) { return 2; }});
    page.OnModify();
    EXPECT_TRUE(queue.Done());
    // The deleted line is still in the file, so editing works on data that reaches the disk only
    // after a Yes.
    EXPECT_EQ(Bytes(fonts + "/serif.fam"), kSerif);
    EXPECT_FALSE(fs::exists(macros + "/serif.tex"));

    // A family missing from the library gives a warning and a null Family(). The command buttons
    // are disabled, since there is no family for them to work on.
    CEditFamily lost("Gone (gone.fam)");
    EXPECT_EQ(warnings.back(), "Internal Error. Can't find font family");
    EXPECT_EQ(lost.Family(), nullptr);
    EXPECT_FALSE(lost.addButton->isEnabled());
    EXPECT_FALSE(lost.editButton->isEnabled());
}

TEST_F(FontSchemesTest, DeletingAFamilyAsksFirst)
{
    CFSSheet sheet("Font Scheme", nullptr, 1);
    CFamEdPg& page = sheet.families;
    const int row = page.families->row(page.families->findItems("Serif (serif.fam)", Qt::MatchExactly).front());
    page.families->setCurrentRow(row);
    // Replaces the fixture's hook, which would answer Yes.
    afx::SetMessageBoxHook([this](const std::string& text, const std::string&, unsigned) {
        boxes.push_back(text);
        return afx::IDNO;
    });
    page.OnDelete();
    EXPECT_TRUE(fs::exists(fonts + "/serif.fam"));
    afx::SetMessageBoxHook([this](const std::string& text, const std::string&, unsigned) {
        boxes.push_back(text);
        return afx::IDYES;
    });
    // Selected again, so the test does not depend on where the refused deletion left the
    // selection.
    page.families->setCurrentRow(row);
    page.OnDelete();
    EXPECT_FALSE(fs::exists(fonts + "/serif.fam"));
    EXPECT_TRUE(fs::exists(fonts + "/sans.fam"));
    EXPECT_EQ(page.families->count(), 1);
    // Two equal entries: the question came up both times, before the refused deletion and before
    // the one carried out.
    EXPECT_EQ(boxes, std::vector<std::string>(2, "This will delete the selected font family\nfrom your hard drive.  Proceed?"));
}

}  // namespace
