// The timed check of open documents against their files: a file changed on
// disk is offered for reloading, a deleted one for closing; a No is not
// asked again until the file changes once more.
#include <gtest/gtest.h>

#include <QMdiArea>

#include <chrono>
#include <filesystem>
#include <thread>

#include "DocumentWindowFixture.h"
#include "MainFrame.h"

namespace {

namespace fs = std::filesystem;
using app_test::DocumentWindows;

// The file's time set to seconds before now.
void Age(const std::string& path, int seconds)
{
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

TEST_F(DocumentWindows, AFileChangedOnDiskIsOfferedForReloadingOnIdle)
{
    const std::string path = Copy("latex/golden/structure.tex");
    Age(path, 100);
    ASSERT_TRUE(Start({path}));
    // Nothing changed: the idle check asks nothing.
    app_->OnIdle(5);
    EXPECT_TRUE(shown_.empty());

    // Changed, and No: the document stays as it is, and the same change is
    // not asked about again.
    app_test::WriteFile(path, "\\documentclass{article}\n\\begin{document}\nChanged on disk.\n\\end{document}\n");
    Age(path, 50);
    answers_ = {afx::IDNO};
    app_->CheckOpenFiles();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_.front().find("has been changed on disk"), std::string::npos) << shown_.front();
    LumenwriteDoc* document = app_->Documents().front();
    // (A new document may take the freed one's address: serial numbers tell
    // them apart.)
    const std::uint16_t serial = document->SerialNumber();
    app_->CheckOpenFiles();
    EXPECT_EQ(shown_.size(), 1u);

    // A newer change (a second later than the question) asks again; Yes
    // opens the file anew in its window.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    Age(path, 0);
    answers_ = {afx::IDYES};
    app_->CheckOpenFiles();
    ASSERT_EQ(shown_.size(), 2u);
    ASSERT_EQ(app_->Documents().size(), 1u);
    EXPECT_NE(app_->Documents().front()->SerialNumber(), serial);
    document = app_->Documents().front();
    ByteBuffer text;
    ASSERT_TRUE(document->File()->GetPartAsTeX(document->Identity(), text));
    EXPECT_NE(std::string(text.GetData(), text.GetLength()).find("Changed on disk."), std::string::npos);
    EXPECT_EQ(app_->MainFrame()->MDIClient()->subWindowList().size(), 1);
    app_->CheckOpenFiles();
    EXPECT_EQ(shown_.size(), 2u) << "the reloaded document is in step with its file";
}

TEST_F(DocumentWindows, AFileDeletedOnDiskIsOfferedForClosing)
{
    const std::string path = Copy("latex/golden/structure.tex");
    ASSERT_TRUE(Start({path}));
    fs::remove(path);
    answers_ = {afx::IDNO};
    app_->CheckOpenFiles();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_.front().find("is no longer on disk"), std::string::npos) << shown_.front();
    EXPECT_EQ(app_->Documents().size(), 1u);
    app_->CheckOpenFiles();
    EXPECT_EQ(shown_.size(), 1u) << "asked once";
    app_.reset();

    // Yes closes it.
    Copy("latex/golden/structure.tex");
    shown_.clear();
    ASSERT_TRUE(Start({path}));
    fs::remove(path);
    answers_ = {afx::IDYES};
    app_->CheckOpenFiles();
    ASSERT_EQ(shown_.size(), 1u);
    app_test::Qt().processEvents();
    EXPECT_TRUE(app_->Documents().empty());
    EXPECT_TRUE(app_->MainFrame()->MDIClient()->subWindowList().isEmpty());
}

}  // namespace
