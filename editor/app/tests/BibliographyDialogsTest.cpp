// The BibTeX dialogs in the running program: the document's scheme from the
// Document menu, the bibliography object's style and databases from the
// folders of the settings, and a citation whose key is picked from a
// database through the browser and its search options.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>

#include "BibDialogs.h"
#include "DialogHelpers.h"
#include "DocumentProperties.h"
#include "DocumentWindowFixture.h"
#include "SpinEdit.h"
#include "ViewDialogs.h"
#include "platform/afx/Afx.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"

namespace {


// Exercises the BibTeX dialogs against real folders, and checks their lists, the markup they
// insert and the settings they keep. Open starts the program, then points the settings at small
// database and style folders made for the test. Modal dialogs do not wait for a user: Answer
// installs a hook that fills in the dialog and accepts or rejects it, so the call that opened it
// returns with the result. The citation dialog is not modal and is taken from the list of open
// dialogs. Some tests build a dialog directly and call accept on it.
std::vector<std::string> Rows(const QListWidget& list, bool selectedOnly = false)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list.count(); ++i)
        if (!selectedOnly || list.item(i)->isSelected()) rows.push_back(list.item(i)->text().toStdString());
    return rows;
}

class BibliographyDialogsTest : public app_test::DocumentWindows {
protected:
    void TearDown() override
    {
        // The installed hook may hold references to local variables of a test body that has
        // already ended, so it goes before the base class shuts anything down.
        SetViewModalHook(nullptr);
        DocumentWindows::TearDown();
    }
    // Database and style folders of the first BibTeX scheme, with the
    // small database and a few empty files.
    void MakeFolders()
    {
        databases_ = root_ + "/bibdata";
        styles_ = root_ + "/bibstyles";
        std::filesystem::create_directories(databases_);
        std::filesystem::create_directories(styles_);
        std::filesystem::copy_file(std::string(LW_TESTDATA_DIR) + "/bib/refs.bib", databases_ + "/refs.bib");
        // The empty files test the listing: alpha.bib comes before refs.bib, which puts refs.bib
        // at row 1 in the tests, and notes.txt must not be listed as a database.
        for (const char* name : {"alpha.bib", "notes.txt"}) std::ofstream(databases_ + "/" + name) << "";
        for (const char* name : {"alpha.bst", "plain.bst", "unsrt.bst"}) std::ofstream(styles_ + "/" + name) << "";
        // Setting 660 names the database folder and 659 the style folder, both in section 658.
        // They are written through app_, so the program has to be running by now.
        app_->Settings()->WriteString(658, 660, TextString(databases_.c_str()), RegistryStore::kHiveUser);
        app_->Settings()->WriteString(658, 659, TextString(styles_.c_str()), RegistryStore::kHiveUser);
    }
    LumenwriteView* Open(const std::string& body)
    {
        view_ = StartShown(WriteDocument("a.tex", body));
        // A failed start leaves view_ null and skips the folders, whose settings need the running
        // program; the caller's ASSERT_NE then stops the test.
        if (view_) MakeFolders();
        return view_;
    }
    // Reads the scheme from the document's properties, not from the settings default, which the
    // tests check separately.
    int Scheme() const { return bib::DocumentScheme(view_->GetDocument().GetDocumentProperties()); }
    // Answers the modal dialogs the view runs with `answer`, which gets the
    // dialog and says whether it is accepted.
    static void Answer(std::function<bool(QDialog&)> answer)
    {
        // The hook keeps its own copy of the answer, but variables the answer captured by
        // reference must live until the last dialog has been shown.
        SetViewModalHook([answer](QDialog& dialog) {
            if (answer(dialog)) dialog.accept();
            else dialog.reject();
            // The dialog's own result is returned because accept() can be refused: a dialog that
            // finds its input incomplete stays at Rejected although the answer said yes.
            return dialog.result();
        });
    }

    LumenwriteView* view_ = nullptr;
    std::string databases_, styles_;
};

// Works through the steps on one document, so each opening must show the choice of the last OK.
// Choosing kSecond and cancelling keeps the initial scheme, OK makes it 3, cancelling kFirst keeps
// 3, OK makes it 2, and kManual ends at 1.
TEST_F(BibliographyDialogsTest, TheSchemeChosenIsTheDocumentsAndCancelChangesNothing)
{
    ASSERT_NE(Open("Some text.\n\n"), nullptr);
    EXPECT_TRUE(view_->CommandStateOf(viewcmd::kBibliographyScheme).enabled);
    struct Step {
        unsigned radio;
        bool ok;
        unsigned checkedAtOpening;
        int scheme;
    };
    const int initial = Scheme();
    const Step steps[] = {
        {CBibSchemeDlg::kSecond, false, CBibSchemeDlg::kManual, initial}, {CBibSchemeDlg::kSecond, true, CBibSchemeDlg::kManual, 3},
        {CBibSchemeDlg::kFirst, false, CBibSchemeDlg::kSecond, 3},        {CBibSchemeDlg::kFirst, true, CBibSchemeDlg::kSecond, 2},
        {CBibSchemeDlg::kManual, true, CBibSchemeDlg::kFirst, 1},
    };
    ASSERT_FALSE(view_->GetDocument().IsModified());
    // Follows what the settings default should be. It changes only on OK and starts at 0, which is
    // also what now holds if there is no setting yet.
    int stored = 0;
    for (const Step& step : steps) {
        bool asked = false;
        Answer([&](QDialog& dialog) {
            auto* scheme = dynamic_cast<CBibSchemeDlg*>(&dialog);
            if (!scheme) return false;
            // Shows that the expected dialog really came up; otherwise a cancelled step could pass
            // without any dialog.
            asked = true;
            EXPECT_TRUE(dlgitem::Checked(scheme, step.checkedAtOpening)) << step.radio;
            dlgitem::Check(scheme, step.radio, true);
            return step.ok;
        });
        ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kBibliographyScheme));
        EXPECT_TRUE(asked);
        EXPECT_EQ(Scheme(), step.scheme);
        // Cancel leaves the document unchanged (the first step) and the
        // settings default as it was.
        if (&step == &steps[0]) { EXPECT_FALSE(view_->GetDocument().IsModified()); }
        if (step.ok) {
            EXPECT_TRUE(view_->GetDocument().IsModified());
            stored = step.scheme;
        }
        int now = 0;
        app_->Settings()->GetInt(916, 917, now, RegistryStore::kHiveUser);
        EXPECT_EQ(now, stored) << step.radio;
    }
}

TEST_F(BibliographyDialogsTest, TheBibliographyTakesTheStyleAndDatabasesChosen)
{
    ASSERT_NE(Open("Some text.\n\n"), nullptr);
    Answer([&](QDialog& dialog) {
        auto* object = dynamic_cast<CBibTeXObjectDlg*>(&dialog);
        if (!object) return false;
        EXPECT_EQ(object->windowTitle().toStdString(), "Insert BibTeX Bibliography");
        EXPECT_EQ(Rows(*object->Databases()), (std::vector<std::string>{"alpha.bib", "refs.bib"}));
        EXPECT_EQ(Rows(*object->Styles()), (std::vector<std::string>{"alpha", "plain", "unsrt"}));
        // A new bibliography starts with the first of each.
        EXPECT_EQ(Rows(*object->Databases(), true), std::vector<std::string>{"alpha.bib"});
        EXPECT_EQ(Rows(*object->Styles(), true), std::vector<std::string>{"alpha"});
        // Selecting item 1 adds refs.bib to the selected alpha.bib, while the new current row in
        // the style list replaces alpha with plain. The inserted text is therefore
        // plain,alpha,refs: the style first, then the databases without their extension.
        object->Databases()->item(1)->setSelected(true);
        object->Styles()->setCurrentRow(1);
        return true;
    });
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kBibliography));
    const std::string text = MarkupText(*view_);
    EXPECT_NE(text.find("\\QBIBTEX{BIBTEX}{plain,alpha,refs}"), std::string::npos) << text;
}

TEST_F(BibliographyDialogsTest, AnExistingBibliographyShowsItsStyleAndDatabasesAndOkNeedsBoth)
{
    ASSERT_NE(Open("Some text.\n\n"), nullptr);
    // Items name the beginnings of the names, in any case.
    CBibTeXObjectDlg editing(view_, 2, app_->Settings(), true, "Un,ref,ALPHA");
    EXPECT_EQ(editing.windowTitle().toStdString(), "BibTeX Bibliography");
    // The first item is the style and the others are databases: "Un" finds unsrt, "ref" finds
    // refs.bib and "ALPHA" finds alpha.bib.
    EXPECT_EQ(Rows(*editing.Styles(), true), std::vector<std::string>{"unsrt"});
    EXPECT_EQ(Rows(*editing.Databases(), true), (std::vector<std::string>{"alpha.bib", "refs.bib"}));
    // The databases come back in the order of the list, not in that of the text given, so alpha
    // now stands before refs.
    EXPECT_EQ(editing.SelectionText(), "unsrt,alpha,refs");

    editing.Databases()->clearSelection();
    // Called directly, without running the dialog. A dialog that has not been accepted has the
    // result Rejected, so a refused OK leaves that value.
    editing.accept();
    EXPECT_EQ(editing.result(), QDialog::Rejected) << "no database: the dialog stays";
    EXPECT_TRUE(editing.SelectionText().empty());

    // Scheme 3 without folders of its own uses the first scheme's.
    CBibTeXObjectDlg second(view_, 3, app_->Settings(), false, "");
    EXPECT_EQ(second.Scheme(), 2);
    EXPECT_EQ(Rows(*second.Databases()).size(), 2u);
}

TEST_F(BibliographyDialogsTest, ACitationKeyIsPickedFromTheDatabaseThroughTheBrowser)
{
    ASSERT_NE(Open("Some text.\n\n"), nullptr);
    // Gives the document scheme 2, the first BibTeX scheme, before the command is sent, since the
    // scheme decides which citation dialog opens. The number travels in the pointer argument
    // itself, not in memory it points to.
    view_->GetDocument().GetDocumentProperties()->SetSlot(8, reinterpret_cast<const void*>(std::uintptr_t{2}), 0,
                                                          DocumentProperties::kKindNumber, false);
    // Taken after the property is set, so a difference later on can come only from the citation.
    const std::string before = MarkupText(*view_);
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kCitation));
    QApplication::processEvents();
    ASSERT_EQ(CDlgView::Dialogs().size(), 1u);
    auto* dialog = dynamic_cast<CBibTeXCitationDlg*>(CDlgView::Dialogs().front());
    ASSERT_NE(dialog, nullptr) << "a BibTeX document gets the BibTeX citation dialog";
    EXPECT_EQ(Rows(*dialog->DatabaseList()), (std::vector<std::string>{"alpha.bib", "refs.bib"}));
    EXPECT_FALSE(dialog->BrowseButton()->isEnabled());
    EXPECT_FALSE(dialog->OkButton()->isEnabled());
    dialog->DatabaseList()->setCurrentRow(1);
    EXPECT_TRUE(dialog->BrowseButton()->isEnabled());

    // Filled while the browser is up and compared after it has closed, so that the whole list
    // appears in one failure message.
    std::vector<std::string> listed;
    Answer([&](QDialog& shown) {
        if (auto* browser = dynamic_cast<CBibBrowserDlg*>(&shown)) {
            for (int i = 0; i < browser->List()->count(); ++i)
                listed.push_back(browser->List()->item(i)->data(Qt::UserRole).toString().toStdString());
            EXPECT_FALSE(browser->PageControlsShown()) << "one page";
            EXPECT_EQ(browser->windowTitle().toStdString(), "BibTeX Database refs.bib");
            // Row 1 is lamport86, the key expected in the citation dialog's field afterwards.
            browser->List()->setCurrentRow(1);
            return true;
        }
        return false;
    });
    // The browser is opened, answered and closed within this click, so listed and the key field
    // can be checked right after it.
    QTest::mouseClick(dialog->BrowseButton(), Qt::LeftButton);
    // Each line is the key, a tab and the author as written in the database, with its braces or
    // quotes. An entry without an author, such as zeta99, is the key alone.
    EXPECT_EQ(listed, (std::vector<std::string>{"knuth84\t{Donald E. Knuth}", "lamport86\t{Leslie {Lamport} and Others}",
                                                "mittelbach04\t\"Frank Mittelbach\"", "zeta99"}));
    EXPECT_EQ(dialog->KeyEdit()->text().toStdString(), "lamport86");
    EXPECT_TRUE(dialog->OkButton()->isEnabled());

    // A key TeX cannot read is refused and the dialog stays.
    dialog->KeyEdit()->setText(" lam#port ");
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QApplication::processEvents();
    // The # inside the key brings up one message. The spaces around it are not the reason, as the
    // next key has them too and is accepted.
    EXPECT_EQ(shown_.size(), 1u);
    ASSERT_EQ(CDlgView::Dialogs().size(), 1u);
    EXPECT_EQ(MarkupText(*view_), before);

    dialog->KeyEdit()->setText("  lamport86 ");
    dialog->NoRemarkBox()->setChecked(true);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    const std::string after = MarkupText(*view_);
    // The key goes into the markup without the spaces typed around it.
    EXPECT_NE(after.find("{lamport86}"), std::string::npos) << after;
    EXPECT_EQ(bib::ReadSetting(app_->Settings(), 1162, 1163), "refs.bib") << "the next citation starts on this database";
}

TEST_F(BibliographyDialogsTest, TheSearchOptionsNarrowTheBrowserAndAreKept)
{
    ASSERT_NE(Open("Some text.\n\n"), nullptr);
    struct Case {
        const char* field;
        const char* text;
        bool matchCase;
        std::vector<std::string> keys;
        std::string counts;
    };
    // "knuth" finds the author Knuth only while case is ignored. With matchCase set nothing is
    // left, and a message takes the place of the counts. An empty text lifts the filter and lists
    // all four entries again.
    const Case cases[] = {
        {"author", "knuth", false, {"knuth84"}, "Entries: 1   Pages: 1"},
        {"author", "knuth", true, {}, "No entry contains \"knuth\""},
        {"year", "19", false, {"knuth84", "lamport86"}, "Entries: 2   Pages: 1"},
        {"author", "", false, {"knuth84", "lamport86", "mittelbach04", "zeta99"}, "Entries: 4   Pages: 1"},
    };
    for (const Case& c : cases) {
        // A new browser for each row, on the same settings. Each answer sets the field, the text
        // and the case box, so options kept from the row before do not affect the result.
        CBibBrowserDlg browser(nullptr, 2, app_->Settings(), "refs.bib");
        Answer([&](QDialog& shown) {
            auto* options = dynamic_cast<CBibSearchOptionsDlg*>(&shown);
            if (!options) return false;
            const auto found = options->Fields()->findItems(c.field, Qt::MatchExactly);
            if (!found.isEmpty()) options->Fields()->setCurrentItem(found.front());
            options->SearchText()->setText(c.text);
            options->MatchCase()->setChecked(c.matchCase);
            return true;
        });
        // Returns after the hook has answered the options dialog, with the list already narrowed.
        browser.SearchOptions();
        std::vector<std::string> keys;
        for (int i = 0; i < browser.List()->count(); ++i)
            keys.push_back(BibDatabase::KeyOfLine(browser.List()->item(i)->data(Qt::UserRole).toString().toStdString()));
        EXPECT_EQ(keys, c.keys) << c.text;
        auto* counts = qobject_cast<QLabel*>(afx::GetDlgItem(&browser, CBibBrowserDlg::kCounts));
        ASSERT_NE(counts, nullptr);
        EXPECT_EQ(counts->text().toStdString(), c.counts);
        // The options are kept as one text of field, search text and case flag; the first row
        // gives "author,knuth,0".
        EXPECT_EQ(bib::ReadSetting(app_->Settings(), 916, 919), std::string(c.field) + "," + c.text + (c.matchCase ? ",1" : ",0"));
    }
}

TEST_F(BibliographyDialogsTest, ALargeSortedDatabaseIsBrowsedByPageNumberOrLetter)
{
    ASSERT_NE(Open("Some text.\n\n"), nullptr);
    {
        // The inner block closes the stream, so the whole file is on disk before the browser reads
        // it.
        std::ofstream out(databases_ + "/big.bib");
        int n = 0;
        // n runs on across the letters: 17 entries each give bkey0 to bkey16, dkey17 to dkey33,
        // fkey34 to fkey50 and hkey51 to hkey67. Page 3 starts at fkey34 and page 4 at hkey51, so
        // a page holds 17 entries and each letter fills one.
        for (char initial : std::string("bdfh"))
            for (int i = 0; i < 17; ++i, ++n) out << "@book{" << initial << "key" << n << ", author = {W " << n << "}}\n";
    }
    CBibBrowserDlg browser(nullptr, 2, app_->Settings(), "big.bib");
    ASSERT_TRUE(browser.PageControlsShown());
    auto firstKey = [&] { return BibDatabase::KeyOfLine(browser.List()->item(0)->data(Qt::UserRole).toString().toStdString()); };
    EXPECT_EQ(firstKey(), "bkey0");
    struct Case {
        const char* typed;
        const char* shownInEdit;
        const char* firstKey;
    };
    // No entry starts with e, so "e" goes to the next letter, f, on page 3, and "H" finds h in
    // either case. The order of the rows matters because they share one browser: 9 is beyond the
    // last page, so the list stays where "a" left it, at bkey0.
    const Case cases[] = {{"3", "3", "fkey34"}, {"e", "3", "fkey34"}, {"H", "4", "hkey51"}, {"a", "1", "bkey0"}, {"9", "9", "bkey0"}};
    for (const Case& c : cases) {
        browser.PageEdit()->setText(c.typed);
        // A letter is replaced by its page number as soon as it is set, whereas the 9 stays in the
        // field as typed.
        EXPECT_EQ(browser.PageEdit()->text().toStdString(), c.shownInEdit) << c.typed;
        EXPECT_EQ(firstKey(), c.firstKey) << c.typed;
    }
}

// A damaged database: the browser lists the entries it can read (an entry
// left open does not swallow the next ones, a line that is no entry is
// passed over); a database with nothing readable lists nothing. Nothing is
// told, and OK without a chosen entry gives no key.
TEST_F(BibliographyDialogsTest, ADamagedDatabaseListsWhatCanBeReadAndChangesNothingElse)
{
    ASSERT_NE(Open("Some text.\n\n"), nullptr);
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // browser opens it. The title of good1 never closes its brace, and good3 has neither a comma
    // nor an end, yet both keys are expected.
    std::ofstream(databases_ + "/damaged.bib") << "@book{good1, author = {A}, title = {Open\n"
                                                  "@misc{good2, note = {fine}}\n"
                                                  "this line is no entry\n"
                                                  "@book{good3\n";
    std::ofstream(databases_ + "/nothing.bib") << "no entries at all {\n}\n";
    struct Case {
        const char* database;
        std::vector<std::string> keys;
    };
    const Case cases[] = {{"damaged.bib", {"good1", "good2", "good3"}}, {"nothing.bib", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database);
        CBibBrowserDlg browser(nullptr, 2, app_->Settings(), c.database);
        std::vector<std::string> keys;
        for (int i = 0; i < browser.List()->count(); ++i)
            keys.push_back(BibDatabase::KeyOfLine(browser.List()->item(i)->data(Qt::UserRole).toString().toStdString()));
        EXPECT_EQ(keys, c.keys);
        EXPECT_TRUE(shown_.empty()) << "nothing to tell: " << ::testing::PrintToString(shown_);
        // OK without a chosen line is Cancel: no key.
        browser.accept();
        EXPECT_EQ(browser.result(), QDialog::Rejected);
        // The empty key is what a caller gets when nothing was picked, even for damaged.bib, whose
        // list does have entries.
        EXPECT_TRUE(browser.Key().empty());
    }
}

}  // namespace
