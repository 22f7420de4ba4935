// The style editor's document: one open style, read from and saved to its
// style file, with a backup of the old file, the screen-tag file after every
// save and the shell document after the editor's own save commands.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "StyleFile.h"

// What the save-as dialog hands back.
struct SaveAsChoice {
    std::string fileName;  // the style file chosen
    std::string shellFile;  // the shell document's full path
    std::string type;  // document type
    std::string description;  // style description
    bool browseOk = true;  // false: its last Browse prompt was cancelled
};
// Runs the save-as dialog on the proposed choice; false when cancelled.
using SaveAsDialog = std::function<bool(SaveAsChoice& choice)>;

class CStylesmithDoc {
public:
    CStylesmithDoc();
    ~CStylesmithDoc();
    CStylesmithDoc(const CStylesmithDoc&) = delete;
    CStylesmithDoc& operator=(const CStylesmithDoc&) = delete;

    void ResetStyle();
    bool OnOpenDocument(const std::string& path);
    bool OnSaveDocument(const std::string& path);
    // None (an empty path) is a save under a new name.
    bool DoSave(const std::string& path);
    bool OnFileSave() { return DoSave(pathName_); }
    bool OnFileSaveAs() { return DoSave(std::string()); }

    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool on) { modified_ = on; }
    const std::string& GetPathName() const { return pathName_; }
    const std::string& GetTitle() const { return title_; }
    StyleItemSet* Style() const { return style_.get(); }

    void SetSaveAsDialog(SaveAsDialog dialog) { saveAsDialog_ = std::move(dialog); }
    // Called after a save under a new path (the frame's title and the
    // recent-file list).
    void SetSavedHook(std::function<void(const std::string&)> hook) { savedHook_ = std::move(hook); }

    void GetStyleInfoTexts(std::string& type, std::string& description) const;
    bool RunSaveAsDialog(const std::string& initial, std::string& chosen, std::string& shell);

private:
    std::unique_ptr<StyleItemSet> style_;
    bool modified_ = false;
    std::string pathName_;
    std::string title_ = "Untitled";
    SaveAsDialog saveAsDialog_;
    std::function<void(const std::string&)> savedHook_;
};

void SetPendingStyleInfo(const std::string& type, const std::string& description);
void ApplyPendingStyleInfo();
void MakeBackupCopy(const std::string& path);
