// The runner window during the passes: it shows the run in progress, a
// raised run count makes more runs, and Cancel stops the running pass.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "AppResources.h"
#include "ProcessRunnerDlg.h"
#include "TypesetTestSupport.h"
#include "platform/afx/Afx.h"

namespace {

namespace fs = std::filesystem;


// Drives real shell commands through RunPasses with a dialog as the poll callback: the callback
// hands the runner to Poll and returns its answer, which tells RunPasses whether to go on. The
// tests act on the dialog's controls from inside that callback, because RunPasses returns only
// once the passes have ended. Spec fills the run description both tests share, and the command's
// files land in the scratch folder given as its working directory.
lw::typeset::RunSpec Spec(const std::string& line, unsigned runs, const fs::path& folder)
{
    lw::typeset::RunSpec spec;
    spec.commandLine = line;
    spec.title = "PDFLaTeX";
    spec.runsWanted = runs;
    spec.workingDir = folder.string();
    // Short against the 0.1 second sleep of the first test's command, so a run is polled several
    // times while it lasts.
    spec.pollMs = 20;
    return spec;
}

TEST(ProcessRunnerDlg, ShowsEachRunAndTakesARaisedCount)
{
    App();
    typesettest::ScratchFolder scratch;
    ProcessRunnerDlg dialog(nullptr, GetAppResourceHandle(), "Lumenwrite");
    std::vector<std::string> shown;
    bool raised = false;
    const auto report = lw::typeset::RunPasses(Spec("sh -c \"echo run >> runs.txt; sleep 0.1\"", 2, scratch.Path()),
                                               [&](lw::typeset::PassRunner& runner) {
                                                   const bool going = dialog.Poll(runner);
                                                   // Many polls see the same run, so a text is kept
                                                   // only when it differs from the last one kept.
                                                   if (shown.empty() || shown.back() != dialog.RunText()) shown.push_back(dialog.RunText());
                                                   if (!raised) {
                                                       // The author types 3 into the count while run 1 goes on.
                                                       auto* edit = qobject_cast<QLineEdit*>(afx::GetDlgItem(&dialog, 6038));
                                                       // An ASSERT would not compile here, since it returns
                                                       // void from a lambda that returns bool; hence the
                                                       // EXPECT followed by the null test.
                                                       EXPECT_NE(edit, nullptr);
                                                       if (edit) {
                                                           edit->setText("3");
                                                           // QLineEdit emits textEdited for user edits only,
                                                           // not for setText, so the signal is raised by hand.
                                                           Q_EMIT edit->textEdited("3");
                                                       }
                                                       raised = true;
                                                   }
                                                   return going;
                                               });
    EXPECT_EQ(report.end, lw::typeset::RunEnd::kFinished);
    // The spec asked for 2 runs; the third comes from the count typed during run 1.
    EXPECT_EQ(report.runsStarted, 3u);
    EXPECT_EQ(shown, (std::vector<std::string>{"Run 1", "Run 2", "Run 3"}));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "PDFLaTeX");
}

TEST(ProcessRunnerDlg, CancelStopsThePass)
{
    App();
    typesettest::ScratchFolder scratch;
    ProcessRunnerDlg dialog(nullptr, GetAppResourceHandle(), "Lumenwrite");
    int polls = 0;
    const auto report = lw::typeset::RunPasses(Spec("sh -c \"sleep 30; echo late > late.txt\"", 1, scratch.Path()),
                                               [&](lw::typeset::PassRunner& runner) {
                                                   // The first poll passes untouched, so the click
                                                   // falls on a pass already being polled, and the Poll
                                                   // below is the first to see it.
                                                   if (++polls == 2) {
                                                       auto* cancel = qobject_cast<QPushButton*>(afx::GetDlgItem(&dialog, 2));
                                                       EXPECT_NE(cancel, nullptr);
                                                       if (cancel) cancel->click();
                                                   }
                                                   return dialog.Poll(runner);
                                               });
    EXPECT_EQ(report.end, lw::typeset::RunEnd::kCancelled);
    EXPECT_TRUE(dialog.Cancelled());
    // The echo follows the 30 second sleep, so the file would exist had the command run to its
    // end.
    EXPECT_FALSE(fs::exists(scratch.Path() / "late.txt"));
}

}  // namespace
