// The computation lock and the small switches of the application.
#include "ComputationLock.h"

#include "EngineManager.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "MainFrame.h"
#include "settings/IniDbase.h"

bool ComputationBlockedBy(const std::vector<std::uint32_t>& otherDocumentFlags) {
    for (std::uint32_t flags : otherDocumentFlags)
        if (flags & kNoComputationFlag) return true;
    return false;
}

void LumenwriteApp::NoteDocumentOpened(LumenwriteDoc& document) {
    if (!computationBlocked_) computationBlocked_ = (document.GetDocumentFlags() & kNoComputationFlag) != 0;
}

void LumenwriteApp::NoteDocumentClosing(LumenwriteDoc& document) {
    // The idle file check waits while the documents are walked.
    if (frame_) frame_->SetFileCheckEnabled(0);
    std::vector<std::uint32_t> others;
    for (LumenwriteDoc* open : Documents())
        if (open != &document) others.push_back(open->GetDocumentFlags());
    computationBlocked_ = ComputationBlockedBy(others);
    if (frame_) frame_->SetFileCheckEnabled(1);
}

bool LumenwriteApp::CanCompute() const { return !computationBlocked_ && EngineManager::Instance().IsRunning(); }

bool LumenwriteApp::ReadFileSwitch(int key) const {
    int value = 0;
    return settings_ && settings_->GetInt(629, key, value, RegistryStore::kHiveUserThenMachine) && value != 0;
}

void LumenwriteApp::WriteFileSwitch(int key, bool on) {
    if (settings_) settings_->WriteInt(629, key, on ? 1 : 0, RegistryStore::kHiveUser);
}
