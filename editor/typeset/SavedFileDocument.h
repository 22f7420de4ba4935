// A document that is a saved LaTeX file on disk, typeset as it stands: its
// typesetting file is a copy of the file. The typesetting tool and the
// checks of saved files use it; the editor's document class implements
// TypesetDocument itself.
#pragma once

#include <string>
#include <vector>

#include "TypesetCommands.h"

namespace lw::typeset {

class SavedFileDocument : public TypesetDocument {
public:
    explicit SavedFileDocument(std::string path);

    std::string PathName() const override { return path_; }
    bool IsUntitled() const override { return false; }
    bool CanSaveInPlace() const override { return false; }
    bool HasChanges() const override { return false; }
    unsigned FlagsWord() const override { return flags_; }
    std::string TypesettingName() const override { return "LaTeX"; }
    int StoredPassCount() const override { return passCount_; }
    void SetStoredPassCount(int count) override { passCount_ = count; }
    int SaveForMode() const override { return 0; }
    std::string LastCodePage() const override { return {}; }
    bool UsesHyperref() const override { return hyperref_; }
    std::string TypesetFile() const override { return typesetFile_; }
    void SetTypesetFile(const std::string& path) override { typesetFile_ = path; }
    int LastDialogResult() const override { return 0; }
    bool WriteTypesetFile(const std::string& path, bool pdf, const std::string& codePage, unsigned flagsWord, int& featureFlags) override;
    std::vector<std::string> TakeWrittenFiles() override { return {}; }
    bool ConfirmNotice(unsigned, unsigned, int, int) override { return true; }
    // Typeset without a window: there is nobody to tell.
    void TellNotice(unsigned, unsigned, const std::string&, int, int) override {}
    bool AskLatexParent() override { return true; }

private:
    std::string path_;
    unsigned flags_ = 0;
    int passCount_ = 1;
    bool hyperref_ = false;
    std::string typesetFile_;
};

}  // namespace lw::typeset
