// The sheets driven as a user would (offscreen): files left out, moved and
// renamed on the pages, existing files confirmed at OK, then the operation
// run on a scratch copy of the paper fixture.
#include "SheetFixture.h"
#include "WrapArchive.h"

namespace {

using namespace paper;
using sheets::SheetTest;

// Runs complete operations through their sheets: each test collects the paper's files, plans their
// targets where needed, builds a sheet on the operation, makes choices by control id, presses OK
// and then runs the operation itself. The sheet only edits the operation's entries and reports
// Accepted, so the files on disk show whether the choices reached them. Questions about existing
// files go to the fixture's host, whose preset answer decides how PressOk ends. Page 0 holds the
// documents, page 1 the pictures and, for unwrap, page 2 the macro files.
TEST_F(SheetTest, CopySheetCopiesWhatWasChosen)
{
    // The answer to "replace the existing chap1.tex?" decides the rest.
    struct Case {
        int answer;
        bool accepted;
        bool replaced;
    } cases[] = {{steward::kIdYes, true, true}, {steward::kNoToAll, true, false}, {steward::kIdCancel, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each answer gets its own destination, so files copied in one case cannot raise questions
        // in the next.
        const fs::path destination = dir / ("copy" + std::to_string(c.answer));
        fs::create_directories(destination);
        // The only file already in the destination, hence exactly one question at OK. Its content
        // "old" later tells whether it was replaced.
        WriteScratch(destination, "chap1.tex", "old");
        host.answer = c.answer;
        host.messages.clear();
        host.questions.clear();
        CopyOperation copy;
        ASSERT_TRUE(copy.Collect(Spec(source / "main.tex")));
        copy.target = Spec(destination.string() + "/");
        // Targets must be planned before the sheet is built, since its folder list shows the
        // destination folders: the first folder chosen below is the destination's own name.
        copy.PlanTargets();

        SheetDialogs dialogs;
        // Answers the move command with a folder that does not exist yet; the copy has to create
        // it.
        dialogs.chooseFolder = [&](FileSpec& folder, int) {
            folder = Spec(destination / "moved");
            return true;
        };
        OperationSheet sheet("Copy", copy, false, dialogs);
        FileListPage& documents = *sheet.Page(0);
        ChooseFolder(documents, destination.filename().string());
        SelectFile(documents, "main.bib");
        // Leaves main.bib out of the copy, which is why it is missing from the expected files.
        Click(documents, "1045");
        ChooseFolder(documents, "sub");
        SelectFile(documents, "part.tex");
        Click(documents, "1009");
        // Leaving the documents page writes its exclusion and its move into the entries before the
        // pictures are touched.
        sheet.ShowPage(1);
        FileListPage& pictures = *sheet.Page(1);
        ChooseFolder(pictures, "pics");
        FileRow(pictures, "fig4.png")->setCheckState(0, Qt::Unchecked);
        sheet.PressOk();

        EXPECT_EQ(host.questions.size(), 1u);
        EXPECT_EQ(sheet.result() == QDialog::Accepted, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(host.messages, std::vector<std::string>{"1266"});
            // Cancelling the question brings the documents page back, although the pictures page
            // was the current one when OK was pressed.
            EXPECT_EQ(sheet.findChild<QTabWidget*>()->currentIndex(), 0);
            continue;
        }
        ASSERT_TRUE(copy.Run());
        // The same set holds for Yes and No to all, because chap1.tex exists either way; only its
        // content differs. main.bib and fig4.png were left out, and part.tex went from "sub" to
        // "moved".
        std::set<std::string> expected = {"chap1.tex", "fig2.png", "main.tex", "moved/part.tex", "pics/fig1.png", "pics/sub/fig3.png"};
        EXPECT_EQ(Tree(destination), expected);
        EXPECT_EQ(ReadBytes((destination / "chap1.tex").string()) != "old", c.replaced);
        // The copied main.tex must name the moved file by its new path, or the copy would no
        // longer find its part.
        EXPECT_NE(ReadBytes((destination / "main.tex").string()).find("moved/part"), std::string::npos);
    }
}

TEST_F(SheetTest, RenameSheetRenamesThroughTheRenameDialog)
{
    CopyOperation rename;
    ASSERT_TRUE(rename.Collect(Spec(source / "main.tex")));
    // A rename works in place, so the target is the document itself and PrepareRename takes the
    // place of PlanTargets.
    rename.target = Spec(source / "main.tex");
    rename.PrepareRename();
    OperationSheet sheet("Rename", rename, true);
    FileListPage& documents = *sheet.Page(0);
    ChooseFolder(documents, "paper");
    SelectFile(documents, "chap1.tex");
    std::string prompt;
    // The sheet uses the default dialogs, so the click on 1047 opens a real modal dialog and
    // returns only when that closes. The timer therefore has to be set before the click.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<RenameFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Read before it is overwritten, to show that the field starts with the file's present
        // name.
        prompt = dialog->findChild<QLineEdit*>("1053")->text().toStdString();
        dialog->findChild<QLineEdit*>("1053")->setText("chapter.tex");
        dialog->accept();
    });
    Click(documents, "1047");
    EXPECT_EQ(prompt, "chap1.tex");
    // A renamed row shows the new name with the old one in brackets. Nothing has changed on disk
    // yet; RunRename does that after OK.
    EXPECT_EQ(FileRow(documents, "chapter.tex")->text(0).toStdString(), "chapter.tex(chap1.tex)");
    sheet.PressOk();
    ASSERT_EQ(sheet.result(), QDialog::Accepted);
    ASSERT_TRUE(rename.RunRename());
    EXPECT_FALSE(fs::exists(source / "chap1.tex"));
    EXPECT_TRUE(fs::exists(source / "chapter.tex"));
    EXPECT_NE(ReadBytes((source / "main.tex").string()).find("chapter"), std::string::npos);
}

}  // namespace

namespace {

using namespace paper;
using sheets::SheetTest;

// Wrap without the pictures, after the output checks, then unwrap with the
// macro page opened (its files start left out).
TEST_F(SheetTest, WrapAndUnwrapSheetsLeaveOutWhatWasChosen)
{
    // The output exists beforehand, so that OK has something to ask about.
    const fs::path output = dir / "old.rap";
    WriteScratch(dir, "old.rap", "an older wrapped document");
    WrapOperation wrap;
    ASSERT_TRUE(wrap.Collect(Spec(source / "main.tex")));
    host.messages.clear();  // the class file the collection could not find
    {
        OperationSheet sheet("Wrap", wrap);
        sheet.ShowPage(1);
        FileListPage& pictures = *sheet.Page(1);
        EXPECT_FALSE(pictures.findChild<QCheckBox*>("1021")->isEnabled());
        EXPECT_FALSE(pictures.findChild<QCheckBox*>("1022")->isEnabled());
        // One box leaves out the whole page and disables the file list with it.
        pictures.findChild<QCheckBox*>("1035")->setChecked(true);
        EXPECT_FALSE(pictures.findChild<QTreeWidget*>("1002")->isEnabled());
        sheet.ShowPage(0);
        auto* name = sheet.Page(0)->findChild<QLineEdit*>("1048");
        EXPECT_EQ(fs::path(name->text().toStdString()).filename(), "main.rap");

        // An empty output name is refused with a message and no question, so it adds nothing to
        // the two questions counted below.
        name->setText("");
        sheet.PressOk();
        EXPECT_EQ(host.messages, std::vector<std::string>{"1265"});
        name->setText(QString::fromStdString(output.string()));
        // No keeps the sheet open with the name still in the field, so OK can be pressed again on
        // the same sheet.
        host.answer = steward::kIdNo;
        sheet.PressOk();
        EXPECT_NE(sheet.result(), QDialog::Accepted);
        host.answer = steward::kIdYes;
        sheet.PressOk();
        EXPECT_EQ(host.questions.size(), 2u);
        ASSERT_EQ(sheet.result(), QDialog::Accepted);
    }
    // The name typed on the page must have reached the operation, because Run writes to
    // wrap.output.
    EXPECT_EQ(wrap.output.FormatPath(kPathStyleUnix).str(), output.string());
    ASSERT_TRUE(wrap.Run());

    const fs::path out = dir / "out";
    UnwrapOperation unwrap;
    unwrap.archive = Spec(output);
    unwrap.documentFolder = Spec(out.string() + "/");
    // The listing supplies the entries that PlanTargets then gives their places below
    // documentFolder, so the order matters.
    ASSERT_TRUE(unwrap.ReadFileList());
    unwrap.PlanTargets();
    {
        OperationSheet sheet("Unwrap", unwrap);
        sheet.ShowPage(2);
        EXPECT_TRUE(sheet.Page(2)->findChild<QCheckBox*>("1035")->isChecked());
        sheet.PressOk();
        ASSERT_EQ(sheet.result(), QDialog::Accepted);
    }
    ASSERT_TRUE(unwrap.Run());
    CloseWrapArchive();
    // No pictures, since they never went into the wrapped document, and no macro files, since
    // their page was left as it started.
    EXPECT_EQ(Tree(out), (std::set<std::string>{"chap1.tex", "main.bib", "main.tex", "sub/part.tex"}));
}

}  // namespace

namespace {

using namespace paper;
using sheets::SheetTest;

// Every file of a delete is asked about; the pictures' warning comes once
// and undoes the documents' yes-to-all.
TEST_F(SheetTest, DeleteSheetAsksBeforeEveryFileItDeletes)
{
    // Cancel stops at the first file with 1272. Yes to all asks twice: once for the first
    // document, and once more for the pictures after warning 1275.
    const struct {
        int answer;
        std::vector<std::string> messages;
        std::size_t questions;
        bool accepted;
    } cases[] = {
        {steward::kIdCancel, {"1272"}, 1, false},  // first: nothing is deleted
        {steward::kYesToAll, {"1275"}, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        host.answer = c.answer;
        host.messages.clear();
        host.questions.clear();
        DeleteOperation remove;
        ASSERT_TRUE(remove.Collect(Spec(source / "main.tex"), false));
        OperationSheet sheet("Delete", remove);
        sheet.PressOk();
        EXPECT_EQ(host.messages, c.messages);
        EXPECT_EQ(host.questions.size(), c.questions);
        // Must stop the test on a mismatch, since the lines after it delete files.
        ASSERT_EQ(sheet.result() == QDialog::Accepted, c.accepted);
        if (c.accepted) {
            ASSERT_TRUE(remove.Run());
            // The class of files collected with false does not include these three, so they
            // outlive the delete.
            EXPECT_EQ(Tree(source), (std::set<std::string>{"defs.tex", "mymacros.sty", "notes.txt"}));
        }
    }
}

}  // namespace
