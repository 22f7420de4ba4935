// The computation lock: a document that forbids computation blocks it for
// every view while it is open; and the file switches of the settings.
#include <gtest/gtest.h>

#include <fstream>

#include "ComputationLock.h"
#include "DibImage.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "DocumentProperties.h"
#include "DocumentWindowFixture.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"

namespace {

using app_test::DocumentWindows;

TEST(ComputationLock, BlockedWhileAnyOtherDocumentForbidsIt)
{
    const struct {
        std::vector<std::uint32_t> others;
        bool blocked;
    } cases[] = {
        {{}, false},
        {{0, 0x8000}, false},
        {{0, kNoComputationFlag}, true},
        {{kNoComputationFlag | 1, kNoComputationFlag}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(ComputationBlockedBy(c.others), c.blocked) << c.others.size();
}

class ComputationLockProgram : public DocumentWindows {};

TEST_F(ComputationLockProgram, FlaggedDocumentsBlockUntilTheLastOneClosesAndFileSwitchesAreKept)
{
    std::vector<std::string> files;
    for (const char* name : {"a.tex", "b.tex", "c.tex"}) files.push_back(WriteDocument(name, "Text.\n"));
    ASSERT_TRUE(Start(files));
    ASSERT_EQ(app_->Documents().size(), 3u);
    EXPECT_FALSE(app_->IsComputationBlocked());
    LumenwriteDoc* plain = app_->FindOpenDocument(files[0]);
    LumenwriteDoc* first = app_->FindOpenDocument(files[1]);
    LumenwriteDoc* second = app_->FindOpenDocument(files[2]);
    for (LumenwriteDoc* flagged : {first, second}) {
        ASSERT_NE(flagged->GetDocumentProperties(), nullptr);
        flagged->GetDocumentProperties()->SetFlags(flagged->GetDocumentProperties()->Flags() | kNoComputationFlag);
    }
    app_->NoteDocumentOpened(*plain);
    EXPECT_FALSE(app_->IsComputationBlocked());
    app_->NoteDocumentOpened(*first);
    EXPECT_TRUE(app_->IsComputationBlocked());
    app_->NoteDocumentOpened(*second);
    EXPECT_TRUE(app_->IsComputationBlocked());
    // Blocked: no engine is asked, and the view's computation commands
    // cannot be chosen.
    EXPECT_FALSE(app_->CanCompute());
    LumenwriteView* view = plain->FirstEditView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->CommandStateOf(0x1A73).enabled);
    // Closing either flagged document keeps the block; the last one lifts it.
    first->OnCloseDocument();
    EXPECT_TRUE(app_->IsComputationBlocked());
    EXPECT_EQ(app_->MainFrame()->FileCheckEnabled(), 1) << "the file check runs again";
    second->OnCloseDocument();
    EXPECT_FALSE(app_->IsComputationBlocked());

    // The switches for files on network and removable drives.
    EXPECT_EQ(LumenwriteApp::GetDocTemplateResourceId(), 14u);
    const struct {
        bool network;
        bool removable;
    } switches[] = {{true, false}, {false, true}, {false, false}};
    for (const auto& c : switches) {
        app_->SetNetworkFilesSwitch(c.network);
        app_->SetRemovableFilesSwitch(c.removable);
        EXPECT_EQ(app_->IsNetworkFilesSwitchOn(), c.network);
        EXPECT_EQ(app_->IsRemovableFilesSwitchOn(), c.removable);
    }
}

TEST_F(ComputationLockProgram, ThePaletteModeComesFromTheSettingsAtStart)
{
    // Only 1 chooses the pictures' own palette; any other value is mode 0.
    const struct {
        int stored;
        int mode;
    } cases[] = {{1, 1}, {2, 0}, {0, 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Start({}));
        app_->Settings()->WriteInt(706, 717, c.stored, RegistryStore::kHiveUser);
        ASSERT_TRUE(Start({}));
        ASSERT_NE(app_->Palette(), nullptr);
        EXPECT_EQ(app_->Palette()->Mode(), c.mode) << c.stored;
    }
}

}  // namespace
