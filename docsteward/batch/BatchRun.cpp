/*
 * Turns a command line into one run of the program: an unwrap, a wrap, or the window the caller
 * supplies. DocstewardApp::Run parses the switches into the shared Options() record, loads the
 * strings and the settings file, then picks the path. The two batch functions read that record,
 * fill an operation's file list, exclude the entries the switches rule out and run what is left.
 * Messages need the string source and folder defaults need the settings file, so InitInstance sets
 * up both before a batch starts.
 */
#include "BatchRun.h"

#include <cstdio>
#include <string>

#include "FileLists.h"
#include "FileUtil.h"
#include "Services.h"
#include "Transfer.h"
#include "WrapArchive.h"
#include "platform/res/Resources.h"

namespace steward {

namespace {

// String ids of the resource module. The text for a module that did not load has to be a literal,
// since no id can be looked up then.
constexpr int kWrappedExtension = 1206;
constexpr int kSettingsMissing = 1256;
constexpr int kFileNotFound = 1250;
constexpr int kOperationFailed = 1268;
constexpr char kNoResources[] = "Failed to load resources! Closing...";

bool IsSwitch(const TextString& token, const char* name) { return token.CompareNoCase(name) == 0; }

// Switches that take the next token as their argument.
const char* const kArgumentSwitches[] = {"/u", "/w", "/o", "/opsl", "/vm", "/dd", "/md", "/sd"};
// "/i" is in neither table because its path is part of the token; the prefix test in IsKnownSwitch
// covers it.
const char* const kPlainSwitches[] = {"/q", "/f", "+g", "-g", "+s", "-s", "/r", "/ro", "/ow", "/ops"};

bool TakesArgument(const TextString& token)
{
    for (const char* name : kArgumentSwitches)
        if (IsSwitch(token, name)) return true;
    return false;
}

bool IsKnownSwitch(const TextString& token)
{
    if (token.GetLength() >= 2 && token[0] == '/' && (token[1] == 'i' || token[1] == 'I')) return true;
    for (const char* name : kPlainSwitches)
        if (IsSwitch(token, name)) return true;
    return TakesArgument(token);
}

FileSpec Absolute(const TextString& text, bool folder)
{
    FileSpec path(text);
    if (folder) path.AddTrailingSeparator();
    MakeAbsoluteToCurrentFolder(path);
    return path;
}

// The fallback keeps a default archive name from ending up without an extension when the resource
// string is empty.
TextString WrappedExtension()
{
    TextString extension = LoadString(kWrappedExtension);
    return extension.IsEmpty() ? TextString(".rap") : extension;
}

// A folder from the command line, else from the settings file.
void GivenOrSettingsFolder(const FileSpec& given, int key, FileSpec& out)
{
    if (given.IsEmpty()) ReadSettingsFolder(key, out);
    else out = given;
}

bool Finish(bool ok)
{
    if (ok) ShowMessage(kInformation, kStatusFinished);
    else ShowMessage(kError, kOperationFailed);
    return ok;
}

}  // namespace

// Cuts the first token off rest. A quoted token runs to the next quote, or to the end if none
// closes it, and loses its quotes: /u "my doc.rap" /q yields /u, then my doc.rap, then /q. False
// means that nothing was left or the token was empty, so callers may read token[0] after true.
bool NextCommandLineToken(TextString& token, TextString& rest)
{
    rest.TrimLeft();
    token.Empty();
    if (rest.IsEmpty()) return false;
    if (rest[0] == '"') {
        const int close = rest.Find('"', 1);
        // With "ab" at the start of rest, close is 3 and two characters are taken from index 1.
        token = close < 0 ? rest.Mid(1) : rest.MidCount(1, close - 1);
        rest = close < 0 ? TextString() : rest.Mid(close + 1);
    } else {
        const int end = rest.FindOneOf(" \t");
        token = end < 0 ? rest : rest.Left(end);
        rest = end < 0 ? TextString() : rest.Mid(end);
    }
    return !token.IsEmpty();
}

// Fills options in place; tokens that are no switch are passed over. A switch with an argument
// takes the next token whatever it looks like: an absolute path begins with a slash too, so a
// slash cannot tell a switch from a path.
void ParseCommandLine(const TextString& line, BatchOptions& options, FileSpec& settingsFile)
{
    TextString rest = line, token, argument;
    while (NextCommandLineToken(token, rest)) {
        if (token.GetLength() >= 2 && token[0] == '/' && (token[1] == 'i' || token[1] == 'I')) {
            // "/i" with the settings file's path in the same token.
            const FileSpec path(token.Mid(2));
            // A path that fails the check leaves settingsFile empty, and InitInstance then falls
            // back to the program's own .ini file.
            settingsFile = !path.IsEmpty() && CheckFileAccess(path, 0) == kPathOk ? path : FileSpec();
            continue;
        }
        bool hasArgument = false;
        if (TakesArgument(token)) {
            // Looking ahead on a copy means rest moves on only if an argument was found.
            TextString copy = rest;
            hasArgument = NextCommandLineToken(argument, copy);
            if (hasArgument) rest = copy;
        }
        if (IsSwitch(token, "/u") || IsSwitch(token, "/w")) {
            (IsSwitch(token, "/u") ? options.unwrap : options.wrap) = true;
            if (hasArgument) options.document = Absolute(argument, false);
        } else if (IsSwitch(token, "/o")) {
            if (hasArgument) options.output = Absolute(argument, false);
        } else if (IsSwitch(token, "/q")) {
            options.quiet = true;
        } else if (IsSwitch(token, "/f")) {
            options.flat = true;
        } else if (IsSwitch(token, "+g") || IsSwitch(token, "-g")) {
            options.omitPictures = token[0] == '-';
        } else if (IsSwitch(token, "+s") || IsSwitch(token, "-s")) {
            options.omitMacrosAndStyles = token[0] == '-';
        } else if (IsSwitch(token, "/r")) {
            options.relativeReferences = true;
        } else if (IsSwitch(token, "/ro")) {
            options.readOnly = true;
        } else if (IsSwitch(token, "/ow")) {
            options.overwrite = true;
        } else if (IsSwitch(token, "/ops")) {
            options.plotPicturesOnly = true;
        } else if (IsSwitch(token, "/opsl")) {
            options.plotPicturesOnly = true;
            // The list file's path is kept as typed, while document, output and folders go through
            // Absolute.
            if (hasArgument) options.listFile = FileSpec(argument);
        } else if (IsSwitch(token, "/vm")) {
            options.listOnly = true;
            if (hasArgument) options.listFile = FileSpec(argument);
        } else if (IsSwitch(token, "/dd") || IsSwitch(token, "/md") || IsSwitch(token, "/sd")) {
            FileSpec& folder = IsSwitch(token, "/dd")   ? options.documentFolder
                               : IsSwitch(token, "/md") ? options.macroFolder
                                                        : options.styleFolder;
            if (hasArgument) folder = Absolute(argument, true);
        }
    }
}

// Decides between batch and window: InitInstance opens the window when this is false. An argument
// of a switch counts unless it starts with '-', as do "+g", "+s" and unknown tokens without a
// leading '-'. So /u paper.rap answers true, while /q /f, or /u alone, answers false.
bool HasPlainArgument(const TextString& line)
{
    TextString rest = line, token;
    bool argumentDue = false;
    while (NextCommandLineToken(token, rest)) {
        if (argumentDue) {
            argumentDue = false;
            if (token[0] != '-') return true;
            continue;
        }
        if (IsSwitch(token, "+g") || IsSwitch(token, "+s")) return true;
        if (TakesArgument(token)) {
            argumentDue = true;
            continue;
        }
        if (!IsKnownSwitch(token) && token[0] != '-') return true;
    }
    return false;
}

bool RunBatchUnwrap()
{
    BatchOptions& options = Options();
    FileSpec document = options.document;
    if (!FileExists(document)) {
        // Only a name without an extension gets a second try: paper becomes paper.rap with the
        // fallback extension.
        if (document.GetExtension().IsEmpty()) document.SetExtensionText(WrappedExtension());
        if (!FileExists(document)) {
            ShowMessage(kError, kFileNotFound, document.GetText().c_str());
            return false;
        }
    }
    UnwrapOperation unwrap;
    unwrap.archive = document;
    unwrap.documentFolder = options.documentFolder.IsEmpty() ? document.GetDirectory() : options.documentFolder;
    GivenOrSettingsFolder(options.macroFolder, kKeyUnwrapMacroFolder, unwrap.macroFolder);
    GivenOrSettingsFolder(options.styleFolder, kKeyUnwrapStyleFolder, unwrap.styleFolder);
    unwrap.readOnly = options.readOnly;
    unwrap.relativeReferences = options.relativeReferences;
    bool ok = unwrap.ReadFileList();
    if (ok) {
        // A flat run needs no planning, since the loop below sets the targets itself, directly
        // from the document folder.
        if (!options.flat) unwrap.PlanTargets();
        for (FileEntry& entry : unwrap.set.Entries()) {
            if (entry.Is(FC_OPENFAILED)) continue;
            if (options.flat) entry.target = FileSpec(unwrap.documentFolder, entry.name.GetFileName(false).GetText());
            if ((options.omitPictures && entry.Is(FC_PICTURES)) || (options.omitMacrosAndStyles && entry.Is(FC_MACRO | FC_STYLE)))
                entry.SetExcluded(true);
        }
        // Listing replaces unpacking, and comes after the loop so that targets and exclusions are
        // already settled.
        ok = options.listOnly ? WriteFileList(unwrap, options.listFile) : unwrap.Run();
    }
    // Reached after success and failure alike; only the early return above, before ReadFileList,
    // passes it by.
    CloseWrapArchive();
    return Finish(ok);
}

bool RunBatchWrap()
{
    BatchOptions& options = Options();
    FileSpec document = options.document;
    if (!FileExists(document)) {
        AddDefaultExtension(document, ".tex");
        if (!FileExists(document)) {
            ShowMessage(kError, kFileNotFound, document.GetText().c_str());
            return false;
        }
    }
    WrapOperation wrap;
    if (!options.output.IsEmpty()) {
        wrap.output = options.output;
        if (wrap.output.GetExtension().IsEmpty()) wrap.output.SetExtensionText(WrappedExtension());
    } else {
        // Without "/o" the archive goes beside the document: paper.tex gives paper.rap with the
        // fallback extension.
        wrap.output = document;
        wrap.output.SetExtensionText(WrappedExtension());
    }
    // Tested before Collect, so a run with nowhere to write ends before it gathers files.
    if (!IsFolderWritable(wrap.output.GetDirectory(), true)) {
        ShowMessage(kError, kFileNotFound, wrap.output.GetText().c_str());
        return false;
    }
    if (options.overwrite && FileExists(wrap.output)) SetFileWritable(wrap.output, 3);
    GivenOrSettingsFolder(options.macroFolder, kKeyWrapMacroFolder, wrap.macroFolder);
    GivenOrSettingsFolder(options.styleFolder, kKeyWrapStyleFolder, wrap.styleFolder);
    wrap.files.SetMacroFolder(wrap.macroFolder);
    bool ok = wrap.Collect(document);
    if (ok) {
        for (FileEntry& entry : wrap.files.Set().Entries()) {
            if (entry.Is(FC_OPENFAILED)) continue;
            // Entries are only ever excluded here, never included again, so the switches can just
            // narrow what Collect found.
            if ((options.plotPicturesOnly && !entry.Is(FC_PLOT_PICTURE)) || (options.omitPictures && entry.Is(FC_PICTURES)) ||
                (options.omitMacrosAndStyles && entry.Is(FC_MACRO | FC_STYLE)))
                entry.SetExcluded(true);
        }
        ok = wrap.Run();
        // Has to follow Run, which still writes the archive.
        if (ok && options.readOnly) SetFileWritable(wrap.output, 1);
    }
    return Finish(ok);
}

DocstewardApp::DocstewardApp() = default;

DocstewardApp::~DocstewardApp() { ExitInstance(); }

// The exit code is what window returned, and 0 on every other path.
int DocstewardApp::Run(const TextString& commandLine, const WindowStart& window)
{
    int exitCode = 0;
    InitInstance(commandLine, window, exitCode);
    ExitInstance();
    return exitCode;
}

// The order matters: quiet mode is set before the first step that can fail, and the string source
// before the first ShowMessage. True means that the window has run.
bool DocstewardApp::InitInstance(const TextString& commandLine, const WindowStart& window, int& exitCode)
{
    BatchOptions& options = Options();
    FileSpec settings;
    ParseCommandLine(commandLine, options, settings);
    SetQuietMode(options.quiet);
    resources_ = lwp::LoadResourceModule("docstewardres");
    if (!resources_) {
        if (!options.quiet) std::fprintf(stderr, "%s\n", kNoResources);
        return false;
    }
    lwp::ResModule* module = resources_.get();
    // The lambda holds a bare pointer to the module resources_ owns, so the source must be
    // withdrawn before that module is released.
    SetStringSource([module](int id) {
        char buffer[1024];
        const int n = lwp::LoadString(module, static_cast<std::uint32_t>(id), buffer, sizeof buffer);
        return TextString(buffer, n);
    });
    if (settings.IsEmpty()) ProgramFileSpec(settings, ".ini");
    if (!FileExists(settings)) {
        ShowMessage(kWarning, kSettingsMissing, settings.GetText().c_str());
        return false;
    }
    SetSettingsFile(settings);
    if (!HasPlainArgument(commandLine)) {
        if (!window) return false;
        exitCode = window();
        return true;
    }
    // Unwrapping wins when both "/u" and "/w" were given.
    if (options.unwrap) {
        batch = true;
        SetBatchMode(true);
        RunBatchUnwrap();
    } else if (options.wrap) {
        batch = true;
        SetBatchMode(true);
        RunBatchWrap();
    }
    // The batch run answers no document: the program ends here.
    return false;
}

// Runs at the end of Run and again from the destructor, so each step must bear repeating.
void DocstewardApp::ExitInstance()
{
    SetStringSource(nullptr);
    SetSettingsFile(FileSpec());
    resources_.reset();
}

}  // namespace steward
