// The document's commands beyond opening and saving, run through the
// program's own command path: Send Mail, Export into a wrapped file, the
// save of a wrapped document, the options every filter write is given,
// and the enabling of each command.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QTimer>

#include <filesystem>
#include <string>

#include "AppAlerts.h"
#include "DocumentClassSpec.h"
#include "DocumentCommands.h"
#include "DocumentExportRecords.h"
#include "DocumentFileObject.h"
#include "DocumentProperties.h"
#include "DocumentWindowFixture.h"
#include "FileTypeList.h"
#include "FilterLibrary.h"
#include "MainFrame.h"
#include "RequestRouting.h"
#include "TypesetGeneralSetDlg.h"
#include "FilterInterface.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"

namespace fs = std::filesystem;

namespace {

using app_test::DocumentWindows;


// Fixture for running document commands end to end. A test usually copies a sample into
// documents_, calls Start with its path, queues replies in dialogAnswers_ or answers_, and sends a
// command through the main frame; it then compares the files on disk, the document's state and the
// alerts gathered in shown_. The class adds a teardown that clears the hooks set outside the
// application object, and helpers that write and read settings by section and key number.
class DocumentCommands : public DocumentWindows {
protected:
    // The hooks are set through static or free functions, so they outlive the test that set them,
    // and several lambdas given to them capture that test's locals by reference. Clearing them
    // before the base teardown means nothing run during it, or in a later test, can call into
    // variables that are gone.
    void TearDown() override
    {
        LumenwriteDoc::SetMailSender(nullptr);
        SetHistoryDialogHook(nullptr);
        LumenwriteDoc::SetDialogRunner(nullptr);
        DocumentWindows::TearDown();
    }
    // The stand-in document manager of testdata as the program's.
    void UseDocumentManager()
    {
        // Key 1318 of section 1317 holds the program to run and 1320 the options put before the
        // others; the export test finds "/q" as the first line of the arguments the script wrote
        // down. Both need app_, so call this after Start.
        app_->Settings()->WriteString(1317, 1318, TextString((std::string(LW_TESTDATA_DIR) + "/docview/docmanager.sh").c_str()), 2);
        app_->Settings()->WriteString(1317, 1320, TextString("/q"), 2);
    }
    // Looks in the user's settings first and the machine's after. GetString's result is not
    // examined: value starts empty, and the export test counts on an unset key reading as "". The
    // returned string has its own copy of the characters, so value may go out of scope.
    std::string Setting(int section, int key)
    {
        TextString value;
        app_->Settings()->GetString(section, key, value, RegistryStore::kHiveUserThenMachine);
        return value.c_str();
    }
};

// Each row sets the document's flags, its modified mark and the mail sender directly, then asks
// IsCommandEnabled, so no file is written and no command runs. The expected values show that Save
// follows the modified mark, except where 0x8000 turns off both Save and Save As, and that mail
// depends on a sender being set.
TEST_F(DocumentCommands, EachCommandIsEnabledByItsRule)
{
    ASSERT_TRUE(Start({Copy("latex/golden/structure.tex")}));
    LumenwriteDoc* document = app_->Documents().front();
    DocumentProperties* properties = document->GetDocumentProperties();
    ASSERT_NE(properties, nullptr);
    // Each row builds on the flags the document had after opening, so the 0x8000 of the third row
    // does not carry over into the fourth.
    const std::uint32_t flags = properties->Flags();
    struct Case {
        const char* state;
        std::uint32_t flags;
        bool mailer;
        bool modified;
        bool save, saveAs, exportCmd, mail;
    } cases[] = {
        {"saved", flags, true, false, false, true, true, true},
        {"modified", flags, true, true, true, true, true, true},
        {"never saved (0x8000)", flags | 0x8000, true, true, false, false, true, true},
        {"no mail sender", flags, false, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        properties->SetFlags(c.flags);
        document->SetModifiedFlag(c.modified);
        // A sender is only taken away here, not put back. Rows with mailer true rely on the one
        // present after Start, so a row without a sender has to stay last.
        if (!c.mailer) LumenwriteDoc::SetMailSender(nullptr);
        EXPECT_EQ(document->IsCommandEnabled(viewcmd::kFileSave), c.save);
        EXPECT_EQ(document->IsCommandEnabled(viewcmd::kFileSaveAs), c.saveAs);
        EXPECT_EQ(document->IsCommandEnabled(viewcmd::kExport), c.exportCmd);
        EXPECT_EQ(document->IsCommandEnabled(viewcmd::kFileSendMail), c.mail);
    }
    // Puts the opening flags back and clears the modified mark, so the document the teardown meets
    // has no pretended changes.
    properties->SetFlags(flags);
    document->SetModifiedFlag(false);
}

TEST_F(DocumentCommands, SendMailSavesFirstAndHandsOverTheFile)
{
    const std::string path = Copy("latex/golden/structure.tex");
    ASSERT_TRUE(Start({path}));
    std::vector<std::string> mailed;
    std::string contentWhenMailed;
    // The sender reads the file at the moment it is called. Reading it after the command would
    // find the typed word even if the save had come after the mailing, so this is what proves the
    // order.
    LumenwriteDoc::SetMailSender([&](const TextString& file) {
        mailed.push_back(file.c_str());
        contentWhenMailed = app_test::ReadFile(file.c_str());
        return true;
    });
    ASSERT_TRUE(Type(*app_->ActiveView(), u"Zorilla"));
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSendMail));
    EXPECT_EQ(mailed, std::vector<std::string>{path});
    EXPECT_NE(contentWhenMailed.find("Zorilla"), std::string::npos) << "saved before it is mailed";
    EXPECT_FALSE(app_->Documents().front()->IsModified());
    // The in-save mark is raised for the length of the command; a mark left standing would make
    // the document look as if its save were still going on.
    EXPECT_FALSE(app_->Documents().front()->InSaveDialog());
    EXPECT_TRUE(shown_.empty()) << shown_.front();
}

TEST_F(DocumentCommands, SendMailStopsWhenTheSaveDoesNotHappen)
{
    const std::string path = Copy("latex/golden/structure.tex");
    ASSERT_TRUE(Start({path}));
    int mailed = 0;
    // The comma expression counts the call and still returns true, so a sender reached by mistake
    // would report success and show up in the count alone.
    LumenwriteDoc::SetMailSender([&](const TextString&) { return ++mailed, true; });
    // Typing comes before the file is made read-only, so the document is modified and the command
    // has something to save. That save then meets a file whose permissions changed while it was
    // open.
    ASSERT_TRUE(Type(*app_->ActiveView(), u"Zorilla"));
    // The file turned read-only: the save asks (5078) and is cancelled.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    answers_ = {AlertAnswer::kCancel};
    // OnCommand returns true although the mailing was called off: the result says that the command
    // was handled, not that it succeeded. The outcome has to be read from the counter and the
    // document's state.
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSendMail));
    EXPECT_EQ(mailed, 0);
    EXPECT_TRUE(app_->Documents().front()->IsModified());
    EXPECT_FALSE(app_->Documents().front()->InSaveDialog()) << "cleared on the early way out too";
    chmod(path.c_str(), 0644);
}

// An export to a .rap name works in two steps: the filter writes a .tex beside it under the same
// stem, and the document manager then wraps that file. The document keeps its own path, and the
// type and folder are remembered for the next export.
TEST_F(DocumentCommands, ExportToAWrappedNameWritesTheTexThenWrapsIt)
{
    const std::string path = Copy("latex/golden/structure.tex");
    ASSERT_TRUE(Start({path}));
    UseDocumentManager();
    // A cancelled dialog changes no setting.
    dialogAnswers_ = {""};
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kExport));
    // Key 750 keeps the extension of the last export type and 749 its folder. Both are still unset
    // here, so a cancelled dialog that stored anything would show.
    EXPECT_EQ(Setting(748, 750), "");
    EXPECT_EQ(Setting(748, 749), "");

    const std::string wrapped = documents_ + "/bundle.rap";
    dialogAnswers_ = {wrapped};
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kExport));
    EXPECT_TRUE(shown_.empty()) << shown_.front();
    // The intermediate name is the chosen one with its extension replaced: bundle.rap gives
    // bundle.tex in the same folder. It stays on disk after the wrap.
    const std::string tex = documents_ + "/bundle.tex";
    ASSERT_TRUE(fs::exists(tex));
    EXPECT_EQ(app_test::ReadFile(wrapped), app_test::ReadFile(tex));
    // The manager was given its options, the target and the file.
    EXPECT_EQ(app_test::ReadFile(wrapped + ".args"), "/q\n/o\n" + wrapped + "\n/w\n" + tex + "\n");
    // The remembered type is that of the file the filter wrote, .tex, and not the .rap extension
    // chosen in the dialog.
    EXPECT_EQ(Setting(748, 750), ".tex");
    // equivalent asks whether both paths lead to the same folder, so a trailing separator or
    // another spelling in the stored setting does not matter.
    EXPECT_TRUE(fs::equivalent(Setting(748, 749), documents_));
    EXPECT_EQ(std::string(app_->Documents().front()->GetPathName().c_str()), path);
}

// Three calls on one document, each building on the last: a save and wrap that succeed, one whose
// target cannot be written, and one without a manager. They show the order inside SaveAndWrap: the
// target is tested first, then the file is saved, then it is wrapped.
TEST_F(DocumentCommands, SaveAndWrapSavesTheFileAndWrapsItOrLeavesEverything)
{
    const std::string path = Copy("latex/golden/structure.tex");
    ASSERT_TRUE(Start({path}));
    UseDocumentManager();
    LumenwriteDoc* document = app_->Documents().front();
    ASSERT_TRUE(Type(*app_->ActiveView(), u"Zorilla"));
    const std::string wrapped = documents_ + "/structure.rap";
    ASSERT_TRUE(document->SaveAndWrap(FileSpec(TextString(wrapped.c_str())), FileSpec(TextString(path.c_str()))));
    EXPECT_NE(app_test::ReadFile(path).find("Zorilla"), std::string::npos);
    EXPECT_EQ(app_test::ReadFile(wrapped), app_test::ReadFile(path));
    EXPECT_FALSE(document->IsModified());

    // A folder that cannot be written: alert 5248, nothing saved.
    ASSERT_TRUE(Type(*app_->ActiveView(), u"Quagga"));
    // The target is refused before the document is saved, so the source file must not contain the
    // new word and the document must stay modified. Saving first would leave a changed .tex beside
    // a wrapped file that no longer matches it.
    EXPECT_FALSE(document->SaveAndWrap(FileSpec(TextString("/proc/structure.rap")), FileSpec(TextString(path.c_str()))));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].find("/proc/structure.rap"), std::string::npos) << shown_[0];
    EXPECT_EQ(app_test::ReadFile(path).find("Quagga"), std::string::npos);
    EXPECT_TRUE(document->IsModified());

    // No document manager set up: the file is saved, the wrap fails.
    app_->Settings()->WriteString(1317, 1318, TextString(""), 2);
    // The word typed for the refused call is still unsaved, and this call writes it. A failed wrap
    // does not take the save back: the .tex has the new word while the .rap keeps the bytes of the
    // first wrap.
    EXPECT_FALSE(document->SaveAndWrap(FileSpec(TextString(wrapped.c_str())), FileSpec(TextString(path.c_str()))));
    EXPECT_NE(app_test::ReadFile(path).find("Quagga"), std::string::npos);
    EXPECT_EQ(app_test::ReadFile(wrapped).find("Quagga"), std::string::npos);
}

// Calls WrapDocument directly, without a save before it. The setting names a program that does not
// exist in the documents folder, so the start itself fails; the user gets one alert and no target
// file appears.
TEST_F(DocumentCommands, AManagerThatCannotStartIsReported)
{
    ASSERT_TRUE(Start({Copy("latex/golden/structure.tex")}));
    app_->Settings()->WriteString(1317, 1318, TextString((documents_ + "/no-such-manager").c_str()), 2);
    LumenwriteDoc* document = app_->Documents().front();
    const std::string file = app_->Documents().front()->GetPathName().c_str();
    EXPECT_FALSE(document->WrapDocument(FileSpec(TextString(file.c_str())), FileSpec(TextString((documents_ + "/x.rap").c_str())), false));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].find("cannot be started"), std::string::npos) << shown_[0];
    EXPECT_FALSE(fs::exists(documents_ + "/x.rap"));
}

// PrepareExportOptions is run without an export after it, so the paths under /x serve as names
// alone. The test fills the settings, lets the document turn them into filter options, and
// compares the fields; a second filter set up for PDF shows when the written graphics files are
// listed.
TEST_F(DocumentCommands, AWriteIsGivenTheOptionsOfTheSettingsAndTheGraphicsRecords)
{
    ASSERT_TRUE(Start({Copy("latex/golden/structure.tex")}));
    LumenwriteDoc* document = app_->Documents().front();
    IniDbase* settings = app_->Settings();
    settings->WriteInt(769, 770, 1, 2);
    settings->WriteInt(769, 772, 0, 2);
    settings->WriteInt(769, 771, 1, 2);
    settings->WriteInt(751, 753, 0, 2);
    settings->WriteInt(807, 820, 1, 2);
    settings->WriteInt(789, 803, 0, 2);
    // Distinct values such as 7, "lead" and the 5 below make it visible which option a setting
    // ends up in; a mix-up of two keys would change the compared field.
    settings->WriteInt(789, 792, 7, 2);
    settings->WriteString(789, 794, TextString("lead"), 2);
    // 0x3201 is 0x2000, 0x1000, 0x200 and 0x1 together. Taking out 0x2000 and, for HTML, 0x200
    // leaves the 0x1001 expected in Word(1) below.
    settings->WriteInt(1013, 1018, 0x3201, 2);
    settings->WriteInt(1013, 1019, 5, 2);

    FilterLibrary filter(FileSpec(TextString((std::string(LW_RUNTIME_DIR) + "/latex.so").c_str())));
    FilterOptions& options = filter.Options();
    options.filterType = kExportTypeHtml;
    // The text is filled beforehand so that its clearing can be seen; an untouched empty text
    // would pass the check without proving anything.
    filter.ClearedText() = "old";
    document->PrepareExportOptions(filter, FileSpec(TextString("/x/paper.htm")));
    EXPECT_EQ(std::uint32_t(options.saveFlags & 0x1), 0x1u);
    EXPECT_EQ(std::uint32_t(options.exportFlags2), 0x2u | 0x4 | 0x8 | 0x10);
    EXPECT_EQ(std::uint32_t(options.exportFlags3), 0x1u);
    EXPECT_EQ(std::uint32_t(options.pdfFlags & 0x4), 0x4u);
    EXPECT_EQ(std::uint32_t(options.exportFlags5), 0u);
    EXPECT_EQ(std::uint32_t(options.exportValues[0]), 1u) << "unset: as it was";
    EXPECT_EQ(std::uint32_t(options.exportValues[1]), 7u);
    EXPECT_EQ(std::string(filter.ExportText().c_str()), "lead");
    EXPECT_TRUE(filter.ClearedText().IsEmpty());
    GraphicsExportNames& main = filter.GraphicsExport(0);
    // The pattern is made from the target's stem: paper.htm gives paper__%d, with the number of
    // the picture to be put in place of %d.
    EXPECT_EQ(std::string(main.Text(4).c_str()), "paper__%d");
    EXPECT_EQ(std::string(main.Text(0).c_str()), ".png");
    EXPECT_EQ(main.Word(6), 3);
    // 0x2000 never, 0x200 not for HTML.
    EXPECT_EQ(main.Word(1), 0x1001);
    EXPECT_EQ(main.Word(2), 5);
    // For the HTML write no list of written files is kept, so callers have to expect a null
    // pointer here.
    EXPECT_EQ(document->WrittenFiles(), nullptr);

    // A write for PDF by a filter that writes graphics files lists them.
    FilterLibrary pdf(FileSpec(TextString((std::string(LW_RUNTIME_DIR) + "/latex.so").c_str())));
    // These three options together describe a PDF write by a filter that puts out graphics files.
    // They must be set before PrepareExportOptions, which reads them to choose the .pdf extension
    // and to set up the list.
    pdf.Options().filterType = 1;
    pdf.Options().savePdf = 1;
    pdf.Options().saveFlags = 0x2;
    document->PrepareExportOptions(pdf, FileSpec(TextString("/x/paper.tex")));
    EXPECT_EQ(std::string(pdf.GraphicsExport(0).Text(0).c_str()), ".pdf");
    // The test reports the files as the filter would. The filter's graphics record passes each
    // name on to the document, where the list keeps them in the order reported.
    pdf.GraphicsExport(0).FileExported(TextString("paper__1.pdf"));
    pdf.GraphicsExport(0).FileExported(TextString("paper__2.pdf"));
    ASSERT_NE(document->WrittenFiles(), nullptr);
    EXPECT_EQ(document->WrittenFiles()->names.size(), 2u);
    EXPECT_EQ(std::string(document->WrittenFiles()->names[1].c_str()), "paper__2.pdf");
}

// The filter writes to a temporary name that the export renames after:
// the notes file and the formula pictures the editor draws still carry the
// page's own name, and the page links them by it.
TEST_F(DocumentCommands, AWebPagesNotesAndFormulaPicturesAreNamedAfterThePage)
{
    const std::string path = WriteDocument("paper.tex", "A sum $a+b$ and a note.\\footnote{Said once.}\n\n");
    // StartShown is used here, and not Start, in the tests whose pages need formula pictures drawn
    // by the editor.
    ASSERT_NE(StartShown(path), nullptr);
    // The web page's type (the last export type), formulas as pictures (the default).
    app_->Settings()->WriteString(748, 750, TextString(".htm"), 2);
    dialogAnswers_ = {documents_ + "/page.htm"};
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kExport));
    EXPECT_TRUE(shown_.empty()) << shown_.front();
    const std::string page = app_test::ReadFile(documents_ + "/page.htm");
    // The link must carry the stem of the page, page__note.htm, and not the temporary name under
    // which the filter worked; otherwise it would point to a file that is gone after the rename.
    EXPECT_NE(page.find("href=\"page__note.htm#Note_1\""), std::string::npos) << page;
    EXPECT_NE(page.find("src=\"page__1.png\""), std::string::npos) << page;
    // rfind with position 0 can match at the very start alone, so this checks that the file begins
    // with the PNG signature and not merely that it exists.
    EXPECT_NE(app_test::ReadFile(documents_ + "/page__1.png").rfind("\x89PNG", 0), std::string::npos);
    EXPECT_NE(app_test::ReadFile(documents_ + "/page__note.htm").find("Said once."), std::string::npos);
    // Looks through the whole folder for names that start with "lwz", the beginning of the
    // temporary names. A result of 0 would mean that such a file was left behind.
    for (const auto& entry : fs::directory_iterator(documents_))
        EXPECT_NE(entry.path().filename().string().rfind("lwz", 0), 0u) << entry.path();
}

// The HTML export's graphics settings name a folder for its pictures: the
// formula pictures go there too, and the page points into it.
TEST_F(DocumentCommands, AWebPagesFormulaPicturesGoToTheExportsPictureFolder)
{
    const std::string path = WriteDocument("paper.tex", "A sum $a+b$ here.\n\n");
    ASSERT_NE(StartShown(path), nullptr);
    app_->Settings()->WriteString(748, 750, TextString(".htm"), 2);
    // Key 783 names the picture folder relative to the page. The test does not create it, so the
    // export has to make it before it draws into it.
    app_->Settings()->WriteString(769, 783, TextString("pictures"), 2);
    dialogAnswers_ = {documents_ + "/page.htm"};
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kExport));
    EXPECT_TRUE(shown_.empty()) << shown_.front();
    const std::string page = app_test::ReadFile(documents_ + "/page.htm");
    EXPECT_NE(page.find("src=\"pictures/page__1.png\""), std::string::npos) << page;
    EXPECT_NE(app_test::ReadFile(documents_ + "/pictures/page__1.png").rfind("\x89PNG", 0), std::string::npos);
    // The picture must have gone to the folder instead of the place beside the page, not to both.
    EXPECT_FALSE(fs::exists(documents_ + "/page__1.png"));
}

// The template for pictures the program makes names the formula pictures
// of a web page, with their numbers; a name that would leave the picture
// folder, or that a picture before already has, is not taken.
TEST_F(DocumentCommands, AWebPagesFormulaPicturesAreNamedByTheExportsTemplate)
{
    // Two formulas are needed: the second shows that the number moves on and what happens when a
    // template gives the same name twice.
    const std::string path = WriteDocument("paper.tex", "A sum $a+b$ and a product $ab$ here.\n\n");
    ASSERT_NE(StartShown(path), nullptr);
    app_->Settings()->WriteString(748, 750, TextString(".htm"), 2);
    app_->Settings()->WriteString(769, 783, TextString("pictures"), 2);
    // A template is a format followed by its arguments, separated by bars.
    // "eq%03d|<graphicsIndex>" gives eq001 for picture 1. The fixed "formula" serves the first
    // picture, and the second would collide, so it falls back to page and number, c__2. "../out%d"
    // would leave the folder, so both pictures fall back to d__1 and d__2. The fallback keeps the
    // picture's own index, which is why c continues with 2.
    const struct {
        const char* page;
        const char* pattern;
        const char* first;
        const char* second;
    } cases[] = {
        {"a", "eq%03d|<graphicsIndex>", "eq001", "eq002"},
        {"b", "%s-formula-%d|<documentName>|<graphicsIndex>", "b-formula-1", "b-formula-2"},
        {"c", "formula", "formula", "c__2"},
        {"d", "../out%d|<graphicsIndex>", "d__1", "d__2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        // The template is set again for each page while the program keeps running, so it has to be
        // read at every export. All pages share one picture folder, and their expected names
        // differ so that no row can pass on another row's file.
        app_->Settings()->WriteString(769, 784, TextString(c.pattern), 2);
        dialogAnswers_ = {documents_ + "/" + c.page + ".htm"};
        ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kExport));
        EXPECT_TRUE(shown_.empty()) << shown_.front();
        const std::string page = app_test::ReadFile(documents_ + "/" + c.page + ".htm");
        for (const std::string name : {c.first, c.second}) {
            EXPECT_NE(page.find("src=\"pictures/" + name + ".png\""), std::string::npos) << name << "\n" << page;
            EXPECT_NE(app_test::ReadFile(documents_ + "/pictures/" + name + ".png").rfind("\x89PNG", 0), std::string::npos) << name;
        }
    }
    // From the pictures folder "../out1.png" would land here, beside the pages.
    EXPECT_FALSE(fs::exists(documents_ + "/out1.png"));
}

// The first document links to the second, which gives the history its entries. The list is then
// opened twice with the same hook, first cancelled and then answered with the oldest row, and the
// active document shows whether a visit took place.
TEST_F(DocumentCommands, TheLinkHistoryListsItsEntriesAndVisitsTheChosenOne)
{
    const std::string first = Copy("latex/golden/structure.tex");
    Copy("latex/golden/math.tex");
    ASSERT_TRUE(Start({first}));
    CMainFrame* frame = app_->MainFrame();
    QAction* list = frame->CommandAction(0x19B0);
    ASSERT_NE(list, nullptr);
    frame->OnUpdateCommand(0x19B0, list);
    // Compared with the count rather than with a fixed value, so the check holds whether or not
    // opening the first document already made an entry.
    EXPECT_EQ(list->isEnabled(), app_->LinkHistory()->Count() > 0);

    LumenwriteDoc* a = app_->Documents().front();
    // The target is given without a folder and is found beside the document of the view that holds
    // the link, which is why math.tex was copied there beforehand.
    LumenwriteDoc* b = app_->OpenLinkTarget(app_->ActiveView(), "math.tex", 61);
    ASSERT_NE(b, nullptr);
    frame->OnUpdateCommand(0x19B0, list);
    EXPECT_TRUE(list->isEnabled());

    std::vector<std::string> rows;
    // The hook captures answer by reference, so changing the variable later changes the reply
    // without setting the hook again. A value of -1 stands for Cancel, others are row numbers from
    // 0.
    int answer = -1;
    SetHistoryDialogHook([&](const std::vector<std::string>& shownRows) {
        rows = shownRows;
        return answer;
    });
    // Cancelled: nothing moves.
    ASSERT_TRUE(frame->OnCommand(0x19B0));
    ASSERT_EQ(static_cast<int>(rows.size()), app_->LinkHistory()->Count());
    EXPECT_EQ(app_->ActiveDocument(), b);
    // The newest row is the linked document; the oldest one of the first.
    EXPECT_EQ(rows.front().rfind(b->GetPathName().c_str(), 0), 0u) << rows.front();
    // Each row begins with the path of its document, hence the comparison at position 0. The
    // newest entry is first, so the last row leads back to the document opened at the start.
    EXPECT_EQ(rows.back().rfind(first, 0), 0u) << rows.back();
    answer = static_cast<int>(rows.size()) - 1;
    ASSERT_TRUE(frame->OnCommand(0x19B0));
    EXPECT_EQ(app_->ActiveDocument(), a);
    // rows was filled before the visit and the count is read after it. Equal numbers mean that
    // going back added no entry; otherwise every visit would make the list longer.
    EXPECT_EQ(static_cast<int>(rows.size()), app_->LinkHistory()->Count()) << "a visit records nothing";
}

// Display flags, print options and print zoom each come from the document's slots or from the
// settings, depending on what the slots hold and on bit 0x20. Each row sets up one mixture and
// checks all three getters.
TEST_F(DocumentCommands, OutputAndPrintOptionsComeFromTheDocumentOrTheSettings)
{
    ASSERT_TRUE(Start({Copy("latex/golden/structure.tex")}));
    LumenwriteDoc* document = app_->Documents().front();
    DocumentProperties* properties = document->GetDocumentProperties();
    // A null text empties the slot, and the rows rely on this because slots keep their contents
    // from one row to the next. The null test also guards strlen, which must not be given a null
    // pointer.
    auto slot = [&](int index, const char* text) {
        properties->SetSlot(index, text, text ? static_cast<int>(std::strlen(text)) : 0,
                            text ? DocumentProperties::kKindText : DocumentProperties::kKindEmpty, true);
    };
    struct Case {
        const char* name;
        // 9830403 is 150 times 65536 plus 3, so zoom 150 and flags 3. With the setting 0x3A, bit
        // 0x20 is set and the view's 3 takes the place of the low bits, giving 0x23; 0x1A lacks
        // that bit and is returned as it is.
        const char* viewSlot;  // slot 30: zoom << 16 | flags
        int outputSetting;  // 1013/1018
        // When slot 34 is present it wins over the setting: "3" gives 3 in spite of 0x2005. "37"
        // is 0x25, so its bit 0x20 again asks for the view's low bits; that row has no view slot,
        // and 0x20 alone is left.
        const char* printSlot;  // slot 34
        int printSetting;  // 706/720
        // Used together with the document's own print options: "80" counts in the row where slot
        // 34 is "3". In the row without slot 34 the same "80" is passed over and the view's 150 is
        // taken. Where neither applies, the zoom is 100.
        const char* zoomSlot;  // slot 35
        std::uint32_t display, print;
        std::int32_t printZoom;
    } cases[] = {
        {"the view's low bits", "9830403", 0x3A, nullptr, 0, nullptr, 0x23, 0, 100},
        {"the setting as it is", "9830403", 0x1A, nullptr, 0x4, nullptr, 0x1A, 0x4, 100},
        {"print zoom of the view", "9830403", 0, nullptr, 0x2005, "80", 0, 0x2005, 150},
        {"the document's print options", nullptr, 0, "3", 0x2005, "80", 0, 3, 80},
        {"print options with the view's flags", nullptr, 0, "37", 0, nullptr, 0, 0x20, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        slot(30, c.viewSlot);
        slot(34, c.printSlot);
        slot(35, c.zoomSlot);
        app_->Settings()->WriteInt(1013, 1018, c.outputSetting, 2);
        app_->Settings()->WriteInt(706, 720, c.printSetting, 2);
        EXPECT_EQ(document->GetOutputDisplayFlags(), c.display);
        EXPECT_EQ(document->GetPrintOptions(), c.print);
        EXPECT_EQ(document->GetPrintZoom(), c.printZoom);
    }
}

TEST_F(DocumentCommands, SaveAsAWrappedNameSavesTheTexAndWrapsItThenSaveWrapsAgain)
{
    const std::string path = Copy("latex/golden/structure.tex");
    ASSERT_TRUE(Start({path}));
    UseDocumentManager();
    LumenwriteDoc* document = app_->Documents().front();
    const std::string original = app_test::ReadFile(path);
    ASSERT_TRUE(Type(*app_->ActiveView(), u"Zorilla"));
    const std::string wrapped = documents_ + "/bundle.rap", tex = documents_ + "/bundle.tex";
    dialogAnswers_ = {wrapped};
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSaveAs));
    EXPECT_TRUE(shown_.empty()) << shown_.front();
    EXPECT_NE(app_test::ReadFile(tex).find("Zorilla"), std::string::npos);
    EXPECT_EQ(app_test::ReadFile(wrapped), app_test::ReadFile(tex));
    // The title path and the edited file part ways here. Save later writes to externalPath and
    // wraps the result into this path, so the two must change together.
    EXPECT_EQ(std::string(document->GetPathName().c_str()), wrapped);
    EXPECT_EQ(NativePath(document->Format().externalPath), TextString(tex.c_str()));
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(app_test::ReadFile(path), original) << "the old file is left alone";

    // Save: the edited .tex is saved and wrapped again.
    ASSERT_TRUE(Type(*app_->ActiveView(), u"Quagga"));
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));
    EXPECT_NE(app_test::ReadFile(tex).find("Quagga"), std::string::npos);
    EXPECT_EQ(app_test::ReadFile(wrapped), app_test::ReadFile(tex));

    // Another wrapped name whose .tex exists asks first; No writes nothing.
    const std::string other = Copy("latex/golden/math.tex", "other.tex");
    const std::string otherBefore = app_test::ReadFile(other);
    ASSERT_TRUE(Type(*app_->ActiveView(), u"Okapi"));
    answers_ = {AlertAnswer::kNo};
    // No other.rap exists, only other.tex. The question is therefore about the derived file, which
    // the save would replace although the user never chose that name.
    dialogAnswers_ = {documents_ + "/other.rap"};
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSaveAs));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].find(other), std::string::npos) << shown_[0];
    EXPECT_EQ(app_test::ReadFile(other), otherBefore);
    EXPECT_FALSE(fs::exists(documents_ + "/other.rap"));
    // After No, both names must still be the old pair and the document still modified. If one of
    // them had already moved on, the next Save would write one file and wrap into another.
    EXPECT_EQ(std::string(document->GetPathName().c_str()), wrapped);
    EXPECT_EQ(NativePath(document->Format().externalPath), TextString(tex.c_str()));
    EXPECT_TRUE(document->IsModified());
}

// The three commands need a dialog runner. Beyond that, the style stays available for a read-only
// document, class options need a document that is neither read-only nor marked open, and
// properties are blocked by read-only but not by the open mark.
TEST_F(DocumentCommands, TheDocumentDialogsAreEnabledByTheirRules)
{
    ASSERT_TRUE(Start({Copy("latex/golden/structure.tex")}));
    LumenwriteDoc* document = app_->Documents().front();
    struct Case {
        const char* state;
        bool runner, readOnly, openMark;
        bool style, classOptions, properties;
    } cases[] = {
        {"no dialogs layer", false, false, false, false, false, false},
        {"editable", true, false, false, true, true, true},
        {"read-only", true, true, false, true, false, false},
        {"open mark", true, false, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // The lambda is wrapped in DialogRunner so that both arms of the conditional have a common
        // type with nullptr. Its reply of 0 does not matter, as no command is run here.
        LumenwriteDoc::SetDialogRunner(c.runner ? LumenwriteDoc::DialogRunner([](LumenwriteDoc&, auto&) { return 0; }) : nullptr);
        // Read-only is set on the document's file object; the permissions on disk stay as they
        // are.
        document->File()->SetReadOnly(c.readOnly);
        document->SetOpenMark(c.openMark);
        EXPECT_EQ(document->IsCommandEnabled(viewcmd::kDocumentStyle), c.style);
        EXPECT_EQ(document->IsCommandEnabled(viewcmd::kClassOptions), c.classOptions);
        EXPECT_EQ(document->IsCommandEnabled(viewcmd::kDocumentProperties), c.properties);
    }
    document->File()->SetReadOnly(false);
    document->SetOpenMark(false);
}

// The runner changes the class in the request before it answers, even when the answer is Cancel.
// The document must therefore take over the request's values on OK and not be edited through them.
TEST_F(DocumentCommands, ClassOptionsAndPropertiesChangeTheDocumentOnlyOnOk)
{
    ASSERT_TRUE(Start({Copy("latex/golden/structure.tex")}));
    LumenwriteDoc* document = app_->Documents().front();
    int answer = 0;
    std::vector<unsigned> asked;
    LumenwriteDoc::SetDialogRunner([&](LumenwriteDoc&, LumenwriteDoc::DialogRequest& request) {
        asked.push_back(request.command);
        // The check allows for requests that carry no class specification, since the same runner
        // serves both commands. Text 2 is the class name.
        if (request.spec) request.spec->SetText("report", 2);
        return answer;
    });
    const std::string before = document->GetDocumentProperties()->ClassSpec()->Text(2).c_str();
    ASSERT_EQ(before, "article");
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kClassOptions));
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kDocumentProperties));
    EXPECT_EQ(std::string(document->GetDocumentProperties()->ClassSpec()->Text(2).c_str()), "article");
    EXPECT_FALSE(document->IsModified());
    // 1 is the answer for OK and 0 for Cancel; the runner reads the variable by reference, so it
    // applies from the next command on.
    answer = 1;
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kDocumentProperties));
    EXPECT_TRUE(document->IsModified());
    // Clears the mark left by the properties dialog, so that the check at the end can be met by
    // the class options alone.
    document->SetModifiedFlag(false);
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kClassOptions));
    EXPECT_EQ(std::string(document->GetDocumentProperties()->ClassSpec()->Text(2).c_str()), "report");
    EXPECT_TRUE(document->IsModified());
    // Four entries, including the two cancelled calls: the commands did reach the runner, so the
    // unchanged document above is not due to a dialog that was never asked for.
    EXPECT_EQ(asked, (std::vector<unsigned>{viewcmd::kClassOptions, viewcmd::kDocumentProperties, viewcmd::kDocumentProperties,
                                            viewcmd::kClassOptions}));
}

// A runner answer of 2 means that the new style takes effect by reading the file again. The
// document is saved with the new class, closed, and opened once more from the event loop; if the
// save is called off, none of this happens and the old class stays.
TEST_F(DocumentCommands, AStyleThatNeedsReadingAgainSavesClosesAndReopensTheDocument)
{
    const std::string path = Copy("latex/golden/structure.tex");
    ASSERT_TRUE(Start({path}));
    LumenwriteDoc::SetDialogRunner([&](LumenwriteDoc&, LumenwriteDoc::DialogRequest& request) {
        EXPECT_FALSE(request.untitled);
        request.spec->SetText("report", 2);
        return 2;
    });
    // The save does not happen (read-only file, Cancel): the style stays.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    answers_ = {AlertAnswer::kCancel};
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kDocumentStyle));
    chmod(path.c_str(), 0644);
    ASSERT_EQ(app_->Documents().size(), 1u);
    LumenwriteDoc* document = app_->Documents().front();
    // The runner had already put "report" into its request. With the save cancelled, neither the
    // document nor the file may show it.
    EXPECT_EQ(std::string(document->GetDocumentProperties()->ClassSpec()->Text(2).c_str()), "article");
    EXPECT_EQ(app_test::ReadFile(path).find("{report}"), std::string::npos);

    // Drops the question about the read-only file, so that the last check covers the second run
    // alone.
    shown_.clear();
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kDocumentStyle));
    // Only the class name changes in the line; the option 11pt from the file is kept.
    EXPECT_NE(app_test::ReadFile(path).find("\\documentclass[11pt]{report}"), std::string::npos);
    EXPECT_TRUE(app_->Documents().empty()) << "closed at once";
    // The reopening waits in the event queue, so it needs this call to happen. The earlier
    // document pointer belongs to the closed document and must not be used any more; the new one
    // is fetched from the list below.
    QCoreApplication::processEvents();
    ASSERT_EQ(app_->Documents().size(), 1u) << "and opened again";
    LumenwriteDoc* reopened = app_->Documents().front();
    EXPECT_EQ(std::string(reopened->GetPathName().c_str()), path);
    EXPECT_EQ(std::string(reopened->GetDocumentProperties()->ClassSpec()->Text(2).c_str()), "report");
    EXPECT_FALSE(reopened->IsModified());
    EXPECT_TRUE(shown_.empty()) << shown_.front();
}

// The general settings dialog, when it shows, answered by the test.
void AnswerSettingsDialog(std::function<void(CTypesetGeneralSetDlg&)> answer)
{
    // The command that opens the dialog blocks until it is closed, so the answer has to be
    // scheduled before it. The timer fires inside the dialog's own event loop; if another widget
    // or none is modal, it sets itself again for 20 ms later. The callback is captured by value
    // because this function has returned by then.
    QTimer::singleShot(20, [answer] {
        if (auto* dialog = dynamic_cast<CTypesetGeneralSetDlg*>(QApplication::activeModalWidget())) answer(*dialog);
        else AnswerSettingsDialog(answer);
    });
}

// Check box 6106 ends up as bit 0x4 of pdfFlags in the next export. The link between them is the
// settings: the dialog stores on OK, and PrepareExportOptions reads them anew.
TEST_F(DocumentCommands, ThePortableLatexSettingsDialogChangesWhatTheNextExportIsGiven)
{
    ASSERT_TRUE(Start({Copy("latex/golden/structure.tex")}));
    LumenwriteDoc* document = app_->Documents().front();
    ASSERT_TRUE(document->IsCommandEnabled(0x19D1));
    auto exportSwitch = [&] {
        // A new filter object for each call starts with its own options, so the bit can come from
        // the settings alone and not from an earlier call.
        FilterLibrary filter(FileSpec(TextString((std::string(LW_RUNTIME_DIR) + "/latex.so").c_str())));
        document->PrepareExportOptions(filter, FileSpec(TextString("/x/paper.tex")));
        return (filter.Options().pdfFlags & 0x4) != 0;
    };
    ASSERT_FALSE(exportSwitch());
    // Cancel has to come first. Once OK has stored the switch, a cancelled dialog could no longer
    // be told from one that saved.
    for (const bool ok : {false, true}) {
        AnswerSettingsDialog([ok](CTypesetGeneralSetDlg& dialog) {
            ASSERT_NE(dialog.Check(6106), nullptr);
            dialog.Check(6106)->setChecked(true);
            if (ok) dialog.accept();
            else dialog.reject();
        });
        ASSERT_TRUE(app_->MainFrame()->OnCommand(0x19D1));
        EXPECT_EQ(exportSwitch(), ok) << (ok ? "OK" : "Cancel");
    }
}

// Classifies a path against the open documents. The Save As in the middle turns one of two plain
// documents into a wrapped one, so that each kind of relation can be tried.
TEST_F(DocumentCommands, AChosenFileIsRelatedToTheOpenDocumentItBelongsTo)
{
    const std::string path = Copy("latex/golden/structure.tex");
    const std::string other = Copy("latex/golden/math.tex");
    ASSERT_TRUE(Start({path, other}));
    UseDocumentManager();
    // math.tex becomes a wrapped document: bundle.rap editing bundle.tex.
    LumenwriteDoc* wrappedDocument = app_->ActiveDocument();
    // Makes sure that the active document is the second of the two given at the start; the rows
    // below depend on math.tex being the one that is wrapped.
    ASSERT_EQ(std::string(wrappedDocument->GetPathName().c_str()), other);
    dialogAnswers_ = {documents_ + "/bundle.rap"};
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSaveAs));
    ASSERT_EQ(std::string(wrappedDocument->GetPathName().c_str()), documents_ + "/bundle.rap");
    const std::string d = documents_ + "/";
    // Code 2 means that the file is itself open, with case ignored. Code 3 is a wrapped name whose
    // .tex is open: structure.rap leads to structure.tex. Code 4 is the .tex behind an open
    // wrapped document: bundle.tex leads to bundle.rap. Code 1 means no relation, and math.tex is
    // among these since its document moved to bundle.rap.
    struct Case {
        std::string chosen;
        int code;
        std::string documentPath, sourcePath;
    } cases[] = {
        {d + "structure.tex", 2, "", ""},
        {d + "STRUCTURE.TEX", 2, "", ""},
        {d + "structure.rap", 3, d + "structure.tex", ""},
        {d + "bundle.rap", 2, "", ""},
        {d + "bundle.tex", 4, d + "bundle.rap", ""},
        {d + "math.tex", 1, "", ""},
        {d + "structure.htm", 1, "", ""},
    };
    for (const Case& c : cases) {
        // Both start as "x" so that the call has to overwrite them; an output left untouched would
        // fail against the empty strings expected.
        std::string documentPath = "x", sourcePath = "x";
        EXPECT_EQ(app_->FindRelatedOpenDocument(c.chosen, documentPath, sourcePath), c.code) << c.chosen;
        EXPECT_EQ(documentPath, c.documentPath) << c.chosen;
        EXPECT_EQ(sourcePath, c.sourcePath) << c.chosen;
    }
}

// The link's target is missing beside the page and lies in a second folder. It is found there only
// when the page itself is inside the first help folder, as the row with the folders set the wrong
// way round shows.
TEST_F(DocumentCommands, AHelpPagesLinkIsAlsoLookedUpInTheHelpFolders)
{
    const std::string help = documents_ + "/help", second = documents_ + "/second";
    fs::create_directories(help + "/pages");
    fs::create_directories(second);
    // The page lies one level down, in help/pages, so the test also covers that a help folder
    // includes its subfolders.
    fs::copy_file(std::string(LW_TESTDATA_DIR) + "/latex/golden/structure.tex", help + "/pages/page.tex");
    fs::copy_file(std::string(LW_TESTDATA_DIR) + "/latex/golden/math.tex", second + "/topic.tex");
    ASSERT_TRUE(Start({help + "/pages/page.tex"}));
    struct Case {
        // The row that opens the target must stay last: the rows before it expect the page to be
        // the single open document.
        const char* name;
        std::string first, secondFolder;
        bool opened;
    } cases[] = {
        {"no help folders", "", "", false},
        {"the page outside the help folder", second, "", false},
        {"found in the second help folder", help, second, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_->Settings()->WriteString(650, 651, TextString(c.first.c_str()), 2);
        app_->Settings()->WriteString(650, 655, TextString(c.secondFolder.c_str()), 2);
        // The page counts as help only when the first folder is set and contains it. An empty
        // setting must not match every path.
        EXPECT_EQ(app_->IsInHelpFolder(help + "/pages/page.tex"), !c.first.empty() && c.first == help);
        shown_.clear();
        LumenwriteView* page = app_->Documents().front()->FirstEditView();
        LumenwriteDoc* opened = app_->OpenLinkTarget(page, "topic.tex", 61);
        EXPECT_EQ(opened != nullptr, c.opened);
        if (opened) {
            EXPECT_EQ(std::string(opened->GetPathName().c_str()), second + "/topic.tex");
            EXPECT_TRUE(shown_.empty()) << shown_.front();
        } else {
            // A failed link leaves no second document behind, and the user is told.
            EXPECT_EQ(app_->Documents().size(), 1u);
            EXPECT_FALSE(shown_.empty()) << "reported";
        }
    }
}

// The Export command's types come from their own section (not the document
// types'), and a child of a LaTeX parent is not offered those marked "R" only.
TEST_F(DocumentCommands, TheExportTypesComeFromTheirOwnSectionByTheDocumentsFlags)
{
    ASSERT_TRUE(Start({Copy("latex/golden/structure.tex")}));
    // This type's codes include O and R, so it would be offered if the export list were read from
    // the document types' section. Its absence below shows that the sections are kept apart.
    app_->Settings()->WriteString(744, 745, TextString("Doc,T,latex.so,IOSR,doc,.doc"), 2);
    // O is offered whatever the parent. R alone is offered without a LaTeX parent and withheld
    // with one, while OR stays because of its O. Codes with neither letter, such as IS, are not
    // offered for export.
    struct Case {
        const char* codes;
        std::uint32_t flags;
        bool offered;
    } cases[] = {
        {"R", 0, true},   {"R", LumenwriteDoc::kFlagLatexParent, false}, {"OR", LumenwriteDoc::kFlagLatexParent, true}, {"O", 0, true},
        {"IS", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codes) + " " + std::to_string(c.flags));
        const std::string entry = std::string("Other,T,latex.so,") + c.codes + ",other,.oth";
        app_->Settings()->WriteString(LumenwriteApp::kExportTypesSection, 747, TextString(entry.c_str()), 2);
        // The list is asked for again after the setting was rewritten, so it must reflect the new
        // line and the flags given, not a list built earlier.
        FileTypeList* types = app_->ExportTypes(c.flags);
        ASSERT_NE(types, nullptr);
        int id = -1;
        // 5 is the field compared, counted from 0: in "Other,T,latex.so,R,other,.oth" that is the
        // extension .oth.
        EXPECT_EQ(types->Find(TextString(".oth"), 5, id, -1), c.offered);
        EXPECT_FALSE(types->Find(TextString(".doc"), 5, id, -1)) << "the document types' section";
    }
    // Settings stored before the export section existed: the document types
    // stand in for it.
    ASSERT_TRUE(app_->Settings()->DeleteKey(IniKey(LumenwriteApp::kExportTypesSection, 747)));
    // The other two entries of the section must go as well, or it would not be empty and the
    // document types would not take its place. Their results are not checked because only key 747
    // was written by this test.
    app_->Settings()->DeleteKey(IniKey(LumenwriteApp::kExportTypesSection, 1394));
    app_->Settings()->DeleteKey(IniKey(LumenwriteApp::kExportTypesSection, 1422));
    int id = -1;
    EXPECT_TRUE(app_->ExportTypes(0)->Find(TextString(".doc"), 5, id, -1));
}

// Reads export types from webemit.cfg in a given folder into an empty list. A missing file and a
// file without the right section add nothing and are no error.
TEST(ConfiguredExportTypes, TheLinesOfTheSectionAreAddedOnce)
{
    // mkdtemp replaces the X characters in place, so the name has to be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/lw-webemit-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    struct Case {
        // The last row puts the awkward cases into one file: CRLF line ends, a note, an empty
        // line, blanks around an entry, a repeated line and a following section. Three type lines
        // stand in the section, the repeated one is dropped, and .z belongs to the next section,
        // so two remain in file order.
        const char* content;  // null: no file
        std::vector<std::string> extensions;
    } cases[] = {
        {nullptr, {}},
        {"[Other]\nPage,T,webemit.so,X,html,.htm\n", {}},
        {"[exportfiletypes]\r\nPage,T,webemit.so,X,html,.htm\r\n; a note\r\n\r\n  Rich,T,rtfemit.so,X,rtf,.rtf  \r\n"
         "Page,T,webemit.so,X,html,.htm\r\n[Next]\r\nZ,T,z.so,X,z,.z\r\n",
         {".htm", ".rtf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "no file");
        // Removes the file of the row before, so that a row with null content really runs without
        // one. remove returns false when nothing is there, which suits the first row.
        fs::remove(folder + "/webemit.cfg");
        if (c.content) app_test::WriteFile(folder + "/webemit.cfg", c.content);
        FileTypeList list(nullptr, 0);
        // The result counts the types added, not the lines read: the repeated line does not raise
        // it.
        EXPECT_EQ(AddConfiguredExportTypes(list, folder), static_cast<int>(c.extensions.size()));
        std::vector<std::string> extensions;
        FileTypeCursor cursor;
        // The cursor keeps the position between calls, and a null entry ends the walk.
        for (const FileType* entry = list.NextEntry(cursor); entry; entry = list.NextEntry(cursor)) {
            TextString extension;
            entry->GetField(5, extension);
            extensions.push_back(extension.c_str());
        }
        EXPECT_EQ(extensions, c.extensions);
    }
    fs::remove_all(folder);
}

}  // namespace
