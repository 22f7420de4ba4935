// The view's commands that move content between the document and files:
// insert a file of any readable type, insert a fragment file, save the
// selection as a fragment file, insert a picture file. Each remembers the
// folder (and where it applies the type) the user chose last.

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DefaultFrameRecord.h"
#include "AppAlerts.h"
#include "AsciiText.h"
#include "DocumentHost.h"
#include "EditController.h"
#include "FileSpec.h"
#include "FileTypeList.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "OutsidePrograms.h"
#include "StringIds.h"
#include "ViewCommands.h"
#include "ViewDialogs.h"
#include "ViewFiles.h"
#include "TextConvert.h"
#include "settings/IniDbase.h"
#include "settings/IniKey.h"
#include "settings/RegistryStore.h"
#include "editor/requests/SettingKeys.h"
#include "AlertIds.h"
#include "RequestCodes.h"

namespace {


// Null without a host, and possibly null with one, so callers test the result before they read or
// write.
IniDbase* Settings()
{
    DocumentHost* host = GetDocumentHost();
    return host ? host->Settings() : nullptr;
}

using viewfiles::ReadText;
using viewfiles::WriteText;

// Builds a key whose name is text instead of a number. InsertPictureCommand uses it to keep one
// folder per picture type, under the type's description.
IniKey NamedKey(int section, const std::string& name)
{
    IniKey key(section, 0);
    key.SetPart(IniKey::kKey, name.c_str(), -1);
    return key;
}

std::string Field(const FileType& type, int which)
{
    TextString out;
    type.GetField(which, out);
    return out.c_str();
}

// Only '/' separates folders. "a/b/c.tex" gives "a/b", and a bare file name gives an empty folder.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The dot stays in the result and the letters come out in lower case, so "x/PIC.EPS" gives ".eps".
// The slash is checked because a dot in a folder name is no extension: "a.b/c" gives an empty
// string.
std::string ExtensionOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return asciitext::Lowered(path.substr(dot));
}

using asciitext::Lowered;

// The filters of a type list: each type's description with its extension.
std::vector<std::pair<std::string, std::string>> TypeFilters(const FileTypeList& types)
{
    std::vector<std::pair<std::string, std::string>> filters;
    for (int i = 0; i < types.Count(); ++i) {
        int id = 0;
        const FileType* type = types.EntryAt(i + 1, id);
        // Field 5 carries its own dot, so ".tex" becomes the pattern "*.tex".
        if (type) filters.emplace_back(Field(*type, 1), "*" + Field(*type, 5));
    }
    return filters;
}

// Compares pointers, so wanted has to come from this same list. The result counts from 0 as the
// dialog's filters do, while EntryAt counts from 1. A type that is not found, or null, gives the
// first position.
int PositionOf(const FileTypeList& types, const FileType* wanted)
{
    for (int i = 0; i < types.Count(); ++i) {
        int id = 0;
        if (types.EntryAt(i + 1, id) == wanted) return i;
    }
    return 0;
}

// "description|pattern|..." of a resource string, as filters.
std::vector<std::pair<std::string, std::string>> ResourceFilters(unsigned id)
{
    std::vector<std::pair<std::string, std::string>> filters;
    std::stringstream parts(GetResText(id).c_str());
    std::string description, pattern;
    // Both reads must succeed, so a last description without a pattern is dropped. "A|*.a|B|*.b"
    // gives two filters; a pair with an empty description is read but left out.
    while (std::getline(parts, description, '|') && std::getline(parts, pattern, '|'))
        if (!description.empty()) filters.emplace_back(description, pattern);
    return filters;
}

// A file that cannot be opened for reading is told, naming it.
bool Readable(const std::string& path)
{
    std::error_code error;
    std::ifstream in(path, std::ios::binary);
    // A directory can open as a stream on some systems, hence the second test. With the error code
    // is_regular_file reports a failure as false instead of throwing.
    if (in && std::filesystem::is_regular_file(path, error)) return true;
    ShowAlert(AlertWarning, alertid::kCannotRead, path.c_str());
    return false;
}

}  // namespace

void LumenwriteView::InsertFileCommand()
{
    DocumentHost* host = GetDocumentHost();
    FileTypeList* types = host ? host->InsertTypes() : nullptr;
    if (!types || types->Count() == 0) return;
    // The type is remembered by its description (field 1). When none is stored, or the stored one
    // is no longer in the list, the first type is used.
    const std::string last = ReadText(setting::kInsertFileType, setting::kInsertFileTypeDescription);
    const FileType* type = last.empty() ? nullptr : types->FindEntry(TextString(last.c_str()), 1, -1);
    int id = 0;
    if (!type) type = types->EntryAt(1, id);
    if (!type) return;
    FileDialogChoice choice;
    choice.title = 4217;
    choice.filters = TypeFilters(*types);
    choice.filterIndex = PositionOf(*types, type);
    choice.folder = ReadText(setting::kEditing, setting::kEditingInsertFolder);
    const std::string extension = Field(*type, 5);
    // The dialog takes the extension without its dot; the empty case is kept apart because
    // substr(1) throws on an empty string.
    choice.defaultExtension = extension.empty() ? extension : extension.substr(1);
    if (DoModalFromView([&] { return AskViewFile(this, choice) ? 1 : 2; }) != 1) return;
    // The author may have switched the filter in the dialog, so the type is looked up again from
    // the returned index, moved from counting from 0 to counting from 1.
    const FileType* chosen = types->EntryAt(choice.filterIndex + 1, id);
    if (!chosen) chosen = type;
    std::string path = choice.path;
    if (!Readable(path)) return;
    // Types with "X" in field 3 go through an outside program first, and from then on path names
    // the program's result. Any ending other than kEnded leaves the document as it was.
    if (Field(*chosen, 3) == "X") {
        // The outside converter writes "pt0000.tex" in the current folder.
        std::vector<std::string> arguments;
        const std::string option = ReadText(setting::kInsertConverter, setting::kInsertConverterInputOption);
        if (!option.empty()) arguments.push_back("-i" + option);
        arguments.insert(arguments.end(), {"-fltxportlwx.tex", path, "pt0000.tex"});
        if (outside::Run({1329, 1330, 1331}, arguments, true) != outside::RunResult::kEnded) return;
        path = "pt0000.tex";
    }
    // Tested after the step above, so a file that was just converted to "pt0000.tex" is not
    // converted twice. A failed conversion ends the command before any request is made.
    if (ExtensionOf(path) == ".rtf" && !outside::ConvertRtfToTex(path)) return;
    // Paints at once, so the area the dialog covered is redrawn before the insertion starts.
    repaint();
    EngineRequest request(req::ReqPaste, document_.CommandTarget());
    request.SetTextString(0, TextString(path.c_str()));
    request.SetInteger(1, document_.GetKind() & 1);
    // Slot 3 tells the two pastes of this file apart: 2 goes with a path in slot 0, 3 in
    // InsertFragmentCommand goes with the text itself in slot 4.
    request.SetInteger(3, 2);
    request.SetTextString(4, TextString(Field(*chosen, 2).c_str()));
    ExecuteRequest(request);
    WriteText(setting::kEditing, setting::kEditingInsertFolder, FolderOf(path));
}

void LumenwriteView::InsertFragmentCommand()
{
    FileDialogChoice choice;
    choice.title = 4219;
    choice.filters = ResourceFilters(4165);
    choice.folder = ReadText(setting::kFiles, setting::kFilesFragmentFolder);
    choice.defaultExtension = "frg";
    if (DoModalFromView([&] { return AskViewFile(this, choice) ? 1 : 2; }) != 1) return;
    // Stored before the file is checked, so the next dialog opens in this folder even when the
    // file turns out to be unreadable or empty.
    WriteText(setting::kFiles, setting::kFilesFragmentFolder, FolderOf(choice.path));
    if (!Readable(choice.path)) return;
    // Binary mode keeps the line ends as they are in the file, so the byte count passed below fits
    // the text.
    std::ifstream in(choice.path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    const std::string bytes = content.str();
    if (bytes.empty()) return;
    // The fragment's marked-up text comes in as a paste of that text.
    EngineRequest request(req::ReqPaste, document_.CommandTarget());
    request.SetInteger(1, document_.GetKind() & 1);
    request.SetInteger(3, 3);
    request.SetString(4, bytes.data(), static_cast<int>(bytes.size()));
    request.SetInteger(7, static_cast<std::int32_t>(bytes.size()));
    ExecuteRequest(request);
}

void LumenwriteView::SaveFragmentCommand()
{
    FileDialogChoice choice;
    choice.save = true;
    choice.title = 4220;
    choice.filters = ResourceFilters(4165);
    choice.folder = ReadText(setting::kFragmentSave, setting::kFragmentSaveFolder);
    // Until a fragment has been saved, the dialog starts in the folder fragments were last
    // inserted from.
    if (choice.folder.empty()) choice.folder = ReadText(setting::kFiles, setting::kFilesFragmentFolder);
    choice.defaultExtension = "frg";
    if (DoModalFromView([&] { return AskViewFile(this, choice) ? 1 : 2; }) != 1) return;
    // An empty selection is noticed only after the dialog; then no file is written and the
    // remembered folder stays as it was.
    const std::string markup = SelectionMarkup();
    if (markup.empty()) return;
    // The second path lies in the target's own folder. The folder is remembered only after the
    // write has succeeded.
    if (!viewfiles::WriteWhole(choice.path, choice.path + ".lwtmp", markup)) {
        ShowAlert(AlertWarning, alertid::kCannotWrite, choice.path.c_str());
        return;
    }
    WriteText(setting::kFragmentSave, setting::kFragmentSaveFolder, FolderOf(choice.path));
}

void LumenwriteView::InsertPictureCommand()
{
    DocumentHost* host = GetDocumentHost();
    FileTypeList* types = host ? host->PictureTypes() : nullptr;
    // Without any picture type configured the dialog still opens (on all
    // pictures); the chosen file's type is then told as unknown.
    if (!types) return;
    const std::string allPictures = GetResText(stringid::kAllPicturesFilter).c_str();
    const std::string remembered = ReadText(setting::kInsertPicture, setting::kInsertPictureLastType);
    int id = 0;
    const FileType* type = nullptr;
    int filter = 0;
    // Three cases: the all-pictures text leaves type null and filter 0; a stored extension picks
    // its type; nothing stored, or an unknown extension, picks the first type. Filter 0 is all
    // pictures, so types start at 1: the third type has position 2 and filter 3.
    if (remembered.empty() || remembered != allPictures) {
        type = remembered.empty() ? nullptr : types->FindEntry(TextString(remembered.c_str()), 5, -1);
        if (!type) type = types->EntryAt(1, id);
        filter = type ? PositionOf(*types, type) + 1 : 0;
    }
    FileDialogChoice choice;
    choice.title = 4218;
    choice.filters.emplace_back(allPictures, "");
    for (const auto& entry : TypeFilters(*types)) {
        // Collects every type's pattern into the first filter, separated by blanks, as in "*.eps
        // *.png".
        choice.filters[0].second += (choice.filters[0].second.empty() ? "" : " ") + entry.second;
        choice.filters.push_back(entry);
    }
    choice.filterIndex = filter;
    const std::string description = type ? Field(*type, 1) : allPictures;
    TextString folder;
    // Each description has its own folder entry, all pictures included. Without an entry the
    // host's folder 10008 is used; host cannot be null here, since types came from it.
    if (IniDbase* settings = Settings()) settings->ReadValue(NamedKey(1008, description), folder, RegistryStore::kHiveUserThenMachine);
    choice.folder = folder.IsEmpty() ? std::string(host->FolderPath(10008).c_str()) : std::string(folder.c_str());
    if (type) {
        const std::string extension = Field(*type, 5);
        choice.defaultExtension = extension.empty() ? extension : extension.substr(1);
    }
    if (DoModalFromView([&] { return AskViewFile(this, choice) ? 1 : 2; }) != 1) return;
    const std::string extension = ExtensionOf(choice.path);
    // The file's extension decides the type, not the filter picked, because under all pictures the
    // filter says nothing about the file.
    const FileType* chosen = types->FindEntry(TextString(extension.c_str()), 5, -1);
    if (!chosen) {
        ShowAlert(AlertWarning, alertid::kUnknownPictureType, extension.c_str());
        return;
    }
    if (!Readable(choice.path)) return;
    EngineRequest request(req::ReqInsertNode, document_.CommandTarget());
    request.SetPair(0, IdPair(13, 1));
    // The placement of the user's default frame, once one is stored.
    if (!ReadText(setting::kNewFrames, setting::kNewFramesPlacement).empty()) {
        DefaultFrameSettings defaults;
        defaults.Load(&viewfiles::RecordSettings());
        // A placement without kind bits leaves slot 1 unset.
        if (defaults.Placement() & DefaultFrameSettings::kKindBits)
            request.SetTextString(1, TextString(PlacementToLetters(defaults.Placement()).c_str()));
    }
    for (int slot = 2; slot <= 4; ++slot) request.SetTextString(slot, TextString("0in"));
    const std::size_t slash = choice.path.rfind('/');
    // Slot 7 takes the bare file name in lower case, slot 8 the full path with its letters
    // unchanged, which matters where file names are case-sensitive.
    request.SetTextString(7, TextString(Lowered(slash == std::string::npos ? choice.path : choice.path.substr(slash + 1)).c_str()));
    request.SetTextString(8, TextString(choice.path.c_str()));
    const bool all = choice.filterIndex == 0;
    // Stores what the next call looks up: the all-pictures text, or the extension, from which the
    // type is found again. The folder below goes under that same type's description, so the two
    // entries have to stay in step.
    WriteText(setting::kInsertPicture, setting::kInsertPictureLastType, all ? allPictures : Field(*chosen, 5));
    if (IniDbase* settings = Settings())
        settings->WriteKey(NamedKey(1008, all ? allPictures : Field(*chosen, 1)), TextString(FolderOf(choice.path).c_str()),
                           RegistryStore::kHiveUser);
    repaint();
    ExecuteRequest(request);
}
