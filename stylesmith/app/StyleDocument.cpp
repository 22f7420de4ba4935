#include "StyleDocument.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "AsciiText.h"
#include "CstWriter.h"
#include "StyleSettings.h"
#include "base/FileSpec.h"
#include "base/FileUtil.h"

namespace {

std::string g_pendingType, g_pendingDescription;

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::string LowerCased(std::string text) { return asciitext::Lowered(std::move(text)); }


}  // namespace

void SetPendingStyleInfo(const std::string& type, const std::string& description)
{
    g_pendingType = type;
    g_pendingDescription = description;
}

void ApplyPendingStyleInfo()
{
    StyleItemSet* style = GetCurrentStyle();
    auto* info = style ? dynamic_cast<CStyleInfo*>(style->FindItem("StyleInfo")) : nullptr;
    if (!info) {
        ReportWarning("Something is wrong with the style info.");
        return;
    }
    if (!g_pendingType.empty()) info->DocumentType.SetValue(g_pendingType);
    if (!g_pendingDescription.empty()) info->StyleDescription.SetValue(g_pendingDescription);
}

void MakeBackupCopy(const std::string& path)
{
    // The backup is named by the text up to the first dot of the path.
    const size_t dot = path.find('.');
    const std::string backup = (dot == std::string::npos ? path : path.substr(0, dot)) + ".bak";
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    std::string text, line;
    while (std::getline(in, line)) text += line + "\n";
    WriteFileAtomically(backup, text);
}

CStylesmithDoc::CStylesmithDoc()
{
    SetCurrentStyle(nullptr);
    SetModifiedHook([this] { modified_ = true; });
}

CStylesmithDoc::~CStylesmithDoc()
{
    if (GetCurrentStyle() == style_.get()) SetCurrentStyle(nullptr);
    // The style goes first, so that the collection frees its items.
    style_.reset();
    CollectUnusedItems();
    SetModifiedHook(nullptr);
}

void CStylesmithDoc::ResetStyle()
{
    style_ = std::make_unique<StyleItemSet>();
    SetCurrentStyle(style_.get());
}

bool CStylesmithDoc::OnOpenDocument(const std::string& path)
{
    std::string text;
    if (!ReadWholeFile(path, text)) {
        ReportWarning("Cannot open the style file " + path + ".");
        return false;
    }
    // The file is read into a style of its own: when it turns out to be
    // malformed, the style that was open stays open with its changes (the
    // reader has said what is wrong, with its line).
    std::unique_ptr<StyleItemSet> previous = std::move(style_);
    const bool wasModified = modified_;
    const double wasVersion = GetStyleFileVersion();
    const ItemCell wasBodyFont = GetBodyTextFont();
    const ItemCell wasBodyParagraph = GetBodyTextParagraph();
    ResetStyle();
    try {
        ReadStyleFile(*style_, text);
    } catch (const LogicError&) {
        if (previous) {
            style_ = std::move(previous);
            SetCurrentStyle(style_.get());
        } else {
            ResetStyle();
        }
        modified_ = wasModified;
        SetStyleFileVersion(wasVersion);
        SetBodyTextFont(wasBodyFont);
        SetBodyTextParagraph(wasBodyParagraph);
        return false;
    }
    modified_ = false;
    pathName_ = path;
    title_ = FileNameOf(path, false);
    return true;
}

bool CStylesmithDoc::OnSaveDocument(const std::string& path)
{
    if (!style_) return false;
    CollectUnusedItems();
    std::string text;
    try {
        ApplyPendingStyleInfo();
        text = WriteStyleText(*style_);
    } catch (const LogicError&) {
        return false;
    }
    // The new text replaces the file in one step: a failed write leaves
    // the old file as it was.
    if (!WriteFileAtomically(path, text)) return false;
    WriteCstFile(path, *style_);
    modified_ = false;
    return true;
}

void CStylesmithDoc::GetStyleInfoTexts(std::string& type, std::string& description) const
{
    type.clear();
    description.clear();
    auto* info = style_ ? dynamic_cast<CStyleInfo*>(style_->FindItem("StyleInfo")) : nullptr;
    if (!info) {
        ReportWarning("Something is wrong with the style info.");
        return;
    }
    type = info->DocumentType.Value();
    description = info->StyleDescription.Value();
}

bool CStylesmithDoc::RunSaveAsDialog(const std::string& initial, std::string& chosen, std::string& shell)
{
    SaveAsChoice choice;
    choice.fileName = WithExtension(initial, ".sty");
    GetStyleInfoTexts(choice.type, choice.description);
    const std::string currentType = choice.type;
    if (!saveAsDialog_ || !saveAsDialog_(choice)) return false;
    if (!choice.browseOk) return false;
    if (choice.type != currentType && Exists(choice.fileName)) {
        ReportWarning("The file name you selected is already in use.");
        return false;
    }
    SetPendingStyleInfo(choice.type, choice.description);
    chosen = choice.fileName;
    shell = choice.shellFile;
    return true;
}

bool CStylesmithDoc::DoSave(const std::string& given)
{
    const bool saveAs = given.empty();
    std::string path = given, shell;
    if (saveAs) {
        const std::string initial = pathName_.empty() ? title_ : pathName_;
        if (!RunSaveAsDialog(initial, path, shell)) return false;
    }
    if (Exists(path)) {
        MakeBackupCopy(path);
        if (CheckFileAccess(FileSpec(TextString(path.c_str())), 2) != 0) {
            ReportWarning("File exists and is read-only.");
            return false;
        }
    }
    // Lower-casing leaves the folders alone: on this system they are
    // case-sensitive, and a folder of capitals would not be found again.
    const std::string folder = FolderOf(path);
    path = folder + LowerCased(path.substr(folder.size()));
    if (OnSaveDocument(path)) {
        WriteShellFile(shell, path, *style_);
        pathName_ = path;
        title_ = FileNameOf(path, false);
        if (savedHook_) savedHook_(path);
        return true;
    }
    // The style is written through a temporary file and a rename, so a
    // failed write leaves no new file behind, and an older file of that
    // name is still the user's: nothing is deleted here.
    return false;
}
