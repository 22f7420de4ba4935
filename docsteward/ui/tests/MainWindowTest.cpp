// The window: which buttons a name enables, the status dots, the preview
// text, the window's place kept between runs, and the commands run from
// the window with their folder dialog and sheet.
#include <fstream>

#include "MainWindow.h"
#include "SheetFixture.h"
#include "WrapArchive.h"

namespace {

using namespace paper;
using sheets::SheetTest;

// Checks the name classifier, the dot counter and the preview reader against fixed inputs, then
// drives a whole DocstewardWindow through its public commands. The window tests use the fixture's
// recording host, so a message or status without a fixture text is compared as the decimal id of
// its string. A command that opens a sheet blocks in that sheet's own event loop, so
// PressOkOnSheet has to be called before the command. In the long command test later steps work on
// the files that earlier steps left behind.
TEST(DocumentNameKind, FollowsTheTextAfterTheLastDot)
{
    // Letter case and a trailing blank do not matter, and the last dot decides: "paper.tex.bak" is
    // kind 1 although ".tex" occurs in it. Only the empty name gives 0.
    const struct {
        const char* name;
        int kind;
    } cases[] = {
        {"", 0},          {"paper", 1},      {"notes.txt", 1},
        {"paper.tex", 2}, {"PAPER.TEX ", 2}, {"/home/my.files/paper", 1},  // the dot of the folder counts: "files/paper"
        {"mail.msg", 3},  {"paper.Rap", 3},  {"paper.tex.bak", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(DocumentNameKind(c.name), c.kind) << c.name;
}

TEST(StatusDots, CountUpToSixteenThenStartAgain)
{
    StatusDots dots;
    dots.SetText("Copying");
    // Sixteen steps fill the row, the seventeenth empties it and the eighteenth shows one dot
    // again, so a full round takes 17 steps. SetText also drops the dots counted so far.
    for (int i = 0; i < 16; ++i) dots.Step();
    EXPECT_EQ(dots.Shown().str(), "Copying" + std::string(16, '.'));
    dots.Step();
    EXPECT_EQ(dots.Shown().str(), "Copying");
    dots.Step();
    EXPECT_EQ(dots.Shown().str(), "Copying.");
    dots.SetText("Done");
    EXPECT_EQ(dots.Shown().str(), "Done");
}

TEST(PreviewText, ShowsTheFirstHundredFiftyPieces)
{
    const auto dir = ScratchDir();
    std::string many;
    for (int i = 0; i < 400; ++i) many += "line " + std::to_string(i) + "\n";
    const std::string longLine = std::string(600, 'x') + "\nnext\n";
    std::string expectedMany;
    for (int i = 0; i < 150; ++i) expectedMany += "line " + std::to_string(i) + "\r\n";
    const struct {
        std::string bytes, shown;
    } cases[] = {
        {many, expectedMany},
        {longLine, std::string(600, 'x') + "\r\nnext\r\n"},  // three pieces of one line
        {"no line end", "no line end"},
    };
    for (const auto& c : cases) {
        const std::string path = WriteScratch(dir, "preview.txt", c.bytes);
        EXPECT_EQ(PreviewText(FileSpec(path.c_str())).str(), c.shown);
    }
    EXPECT_EQ(PreviewText(FileSpec((dir / "missing.txt").string().c_str())).str(), "");
}

class WindowTest : public SheetTest {
protected:
    // Presses OK on the sheet the window is about to show.
    static void PressOkOnSheet()
    {
        // A zero timer fires only when an event loop runs. Here that is the loop of the modal
        // sheet, which by then is the active modal widget.
        QTimer::singleShot(0, [] {
            if (auto* sheet = dynamic_cast<OperationSheet*>(QApplication::activeModalWidget())) sheet->PressOk();
            else if (auto* dialog = dynamic_cast<CleanupDialog*>(QApplication::activeModalWidget())) dialog->PressOk();
            else ADD_FAILURE() << "no sheet shown";
        });
    }
};

TEST_F(WindowTest, ButtonsFollowTheName)
{
    DocstewardWindow window;
    // A wrapped document enables 1006 but not 1003; the .tex name typed below turns this round, so
    // the buttons must follow edits of the field as well as SetDocumentName.
    window.SetDocumentName("paper.rap");
    EXPECT_FALSE(window.findChild<QPushButton*>("1003")->isEnabled());
    EXPECT_TRUE(window.findChild<QPushButton*>("1006")->isEnabled());
    window.findChild<QLineEdit*>("1000")->setText("paper.tex");
    for (const char* id : {"1002", "1003", "1004", "1005", "1046", "1047"})
        EXPECT_TRUE(window.findChild<QPushButton*>(id)->isEnabled()) << id;
    EXPECT_FALSE(window.findChild<QPushButton*>("1006")->isEnabled());
}

TEST_F(WindowTest, ExitKeepsThePlaceForTheNextRun)
{
    {
        DocstewardWindow window;
        window.move(123, 45);
        // OnExit has to run before the block destroys the window, since the second window takes
        // its place from the settings written here.
        window.OnExit();
    }
    const std::string settings = ReadBytes((dir / "docsteward.ini").string());
    EXPECT_NE(settings.find("1214=" + std::to_string(123)), std::string::npos) << settings;
    DocstewardWindow next;
    next.RestorePosition();
    EXPECT_EQ(next.pos(), QPoint(123, 45));
}

TEST_F(WindowTest, CommandsReportWhatHappened)
{
    DocstewardWindow window;
    const fs::path destination = dir / "copy";
    fs::create_directories(destination);
    bool chooseAnswer = true;
    // Replaces the folder dialog. It captures chooseAnswer by reference, so changing the variable
    // later switches between an accepted and a cancelled choice without setting a new chooser.
    window.SetTargetChooser([&](FileSpec& folder, bool, const TextString&) {
        folder = Spec(destination);
        return chooseAnswer;
    });

    window.SetDocumentName((source / "missing.tex").string().c_str());
    // No sheet is answered here: a missing document must end the command before one opens.
    window.OnCopyDocument();
    EXPECT_EQ(host.messages, std::vector<std::string>{"1250"});
    EXPECT_EQ(window.StatusText().toStdString(), "1268");

    host.messages.clear();
    window.SetDocumentName((source / "main.tex").string().c_str());
    chooseAnswer = false;
    window.OnCopyDocument();
    EXPECT_EQ(host.messages, std::vector<std::string>{"1259"});
    EXPECT_TRUE(Tree(destination).empty());

    host.messages.clear();
    chooseAnswer = true;
    PressOkOnSheet();
    window.OnCopyDocument();
    EXPECT_EQ(host.messages, std::vector<std::string>{"1264"});
    EXPECT_EQ(window.StatusText().toStdString(), "1264");
    EXPECT_EQ(Tree(destination).count("pics/sub/fig3.png"), 1u);

    // Clean-up deletes the leftovers chosen in its dialog, then finds none.
    host.messages.clear();
    PressOkOnSheet();
    window.OnCleanupDocument();
    EXPECT_FALSE(fs::exists(source / "main.aux"));
    EXPECT_TRUE(fs::exists(source / "main.tex"));
    // Nothing is armed this time, because without leftovers the command reports 1276 and opens no
    // dialog. The 1264 below comes from the first clean-up.
    window.OnCleanupDocument();
    EXPECT_EQ(host.messages, (std::vector<std::string>{"1264", "1276"}));

    // Unwrap: a cancelled folder dialog releases the listed wrapped document.
    WrapOperation wrap;
    // A real wrapped document is needed, so that the command gets as far as listing it before the
    // folder is refused.
    ASSERT_TRUE(wrap.Collect(Spec(source / "main.tex")));
    wrap.output = Spec(dir / "paper.rap");
    ASSERT_TRUE(wrap.Run());
    host.messages.clear();
    chooseAnswer = false;
    window.SetDocumentName((dir / "paper.rap").string().c_str());
    window.OnUnwrapDocument();
    EXPECT_EQ(host.messages, std::vector<std::string>{"1259"});
    EXPECT_EQ(OpenArchive(), nullptr);
}

}  // namespace
