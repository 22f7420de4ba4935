/*
 * Keeps one open settings profile and a set of folder strings at file scope, and hands the strings
 * out through plain getters and setters. OpenSettingsFile has to run first, because it opens the
 * profile and derives the program folder and the main folder. LoadIniPaths then resolves the other
 * folders from the settings, with a path under the main folder as fallback for several of them.
 * ReadSetting and WriteSetting use the open profile unless the caller names another file, which is
 * opened for that one call. The setters change the strings in memory and leave the settings file
 * alone.
 */
#include "StyleSettings.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "StyleBase.h"
#include "StyleFile.h"
#include "base/FileUtil.h"
#include "base/ProfileFile.h"
#include "platform/proc/Process.h"

namespace {

// Null before OpenSettingsFile and after CloseSettingsFile; in that state ReadSetting returns its
// default and WriteSetting returns false.
std::unique_ptr<ProfileFile> g_settings;
std::string g_mainFolder, g_programFolder, g_warnings, g_cst, g_docs, g_help, g_shells, g_fontSchemes, g_standardCst, g_macros;

bool Exists(const std::string& path) { return !path.empty() && std::filesystem::exists(path); }

// The comparison is exact, so "none" in lower case counts as a path.
bool Missing(const std::string& value) { return value.empty() || value == "None"; }

std::string FolderText(const std::string& folder)
{
    // Default paths are made by plain concatenation, so "/a/b" must become "/a/b/". An empty
    // folder stays empty, or a relative default would turn into a path from the root.
    if (!folder.empty() && folder.back() != '/') return folder + "/";
    return folder;
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    // A name that is itself absolute replaces the folder: "/a" joined with "/b" gives "/b".
    return (std::filesystem::path(folder) / name).string();
}

std::string FileNameOf(const std::string& path, bool withoutExtension)
{
    const std::filesystem::path p(path);
    // The stem loses just the last extension: "a.b.sty" gives "a.b".
    return (withoutExtension ? p.stem() : p.filename()).string();
}

std::string WithExtension(const std::string& path, const std::string& extension)
{
    return std::filesystem::path(path).replace_extension(extension).string();
}

std::string FolderOf(const std::string& path)
{
    // The slash is kept, so a name can be appended directly: "/a/b.sty" gives "/a/", and a bare
    // "b.sty" gives an empty string.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void OpenSettingsFile(const std::string& givenPath)
{
    // A program started by a relative path still names its folders in full:
    // the programs it starts run in folders of their own.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(givenPath, error);
    // Normalising works on the text alone: "." and ".." are folded away, but symbolic links are
    // not followed.
    const std::string programPath = error ? givenPath : absolute.lexically_normal().string();
    const std::string ini = WithExtension(programPath, ".ini");
    g_settings = std::make_unique<ProfileFile>(FileSpec(TextString(ini.c_str())), false);
    g_programFolder = FolderOf(programPath);
    // This reads through g_settings, so it has to come after the profile is opened. Without the
    // setting, the folder holding the .ini file becomes the main folder.
    const std::string lwz = ReadSetting("Paths", "LWZDir", "NONE");
    if (lwz == "NONE" || lwz.empty()) g_mainFolder = FolderOf(ini);
    else g_mainFolder = lwz;
}

void CloseSettingsFile() { g_settings.reset(); }

std::string ReadSetting(const char* section, const char* key, const char* defaultValue, const std::string& file)
{
    // Owns a profile opened for this call; the raw pointer below just borrows from it or from
    // g_settings.
    std::unique_ptr<ProfileFile> temporary;
    ProfileFile* profile = g_settings.get();
    if (!file.empty()) {
        temporary = std::make_unique<ProfileFile>(FileSpec(TextString(file.c_str())), false);
        profile = temporary.get();
    }
    if (!profile) return defaultValue;
    char buffer[500];
    int length = 0;
    if (profile->GetString(section, key, buffer, sizeof buffer, length)) return std::string(buffer, length);
    return defaultValue;
}

bool WriteSetting(const char* section, const char* key, const char* value, const std::string& file)
{
    std::unique_ptr<ProfileFile> temporary;
    ProfileFile* profile = g_settings.get();
    if (!file.empty()) {
        temporary = std::make_unique<ProfileFile>(FileSpec(TextString(file.c_str())), false);
        profile = temporary.get();
    }
    return profile && profile->WriteString(section, key, value);
}

bool LoadIniPaths()
{
    // The steps run in a fixed order and stop at the first required path that is missing; strings
    // resolved later then keep their earlier values. The warnings file is set before the first
    // ReportWarning call.
    const std::string main = FolderText(g_mainFolder);
    auto setting = [&](const char* section, const char* key, const char* relative) {
        std::string value = ReadSetting(section, key, "None");
        // With a null fallback the value stays "None", and the Exists test after the call decides.
        if (Missing(value) && relative) value = main + relative;
        return value;
    };
    // Without a Warnings setting no warnings file is kept (rather than a
    // file named "None" in whatever folder the program started in).
    g_warnings = ReadSetting("Paths", "Warnings", "None");
    // Opening and at once closing the stream creates an empty file; one that exists keeps its
    // contents.
    if (Missing(g_warnings)) g_warnings.clear();
    else if (!Exists(g_warnings)) std::ofstream(g_warnings, std::ios::trunc);
    SetWarningsFilePath(g_warnings);
    g_cst = setting("Paths", "CSTDir", "styles/stylesmithbase");
    if (!Exists(g_cst)) {
        ReportWarning("Sorry. I can't find the CST path.  Check my .ini file");
        return false;
    }
    g_docs = setting("Paths", "DocsDir", "docs");
    if (!Exists(g_docs)) g_docs.assign(1, '.');  // not = ".": g++ 12 warns falsely (-Wrestrict) there
    g_help = setting("Paths", "HelpDir", "style editor/help");
    // Help is optional: the user is warned, but loading goes on.
    if (!Exists(g_help)) {
        ReportWarning("Sorry. I can't find the help path.\n\t\t\t    Online help may not work. Check my .ini file: stylesmith.ini");
    }
    g_shells = setting("Paths", "Shells", "Shells/Style Editor");
    if (!Exists(g_shells)) {
        ReportWarning("Sorry. I can't find shells path.  Check my .ini file");
        return false;
    }
    g_fontSchemes = setting("FontScheme", "Location", "styleeditor");
    if (!Exists(g_fontSchemes)) {
        ReportWarning("Sorry. I can't find the FontScheme path.  Check my .ini file");
        return false;
    }
    g_standardCst = setting("Paths", "StandardCST", nullptr);
    if (!Exists(g_standardCst)) {
        ReportWarning("Help! I need the file 'standard.cst' but can't find it.  Check my .ini file");
        return false;
    }
    const std::string macros = ReadSetting("Paths", "Macros", "None");
    if (macros == "None") {
        ReportWarning("Sorry, I can't find macros path.  Check my .ini file");
        return false;
    }
    g_macros = macros;
    return true;
}

const std::string& GetProgramFolder() { return g_programFolder; }
const std::string& GetWarningsFile() { return g_warnings; }
const std::string& GetCstFolder() { return g_cst; }
void SetCstFolder(const std::string& f) { g_cst = f; }
const std::string& GetDocsFolder() { return g_docs; }
void SetDocsFolder(const std::string& f) { g_docs = f; }
const std::string& GetHelpFolder() { return g_help; }
const std::string& GetShellsFolder() { return g_shells; }
void SetShellsFolder(const std::string& f) { g_shells = f; }
const std::string& GetFontSchemeFolder() { return g_fontSchemes; }
const std::string& GetStandardCstFile() { return g_standardCst; }
void SetStandardCstFile(const std::string& f) { g_standardCst = f; }
const std::string& GetMacrosFolder() { return g_macros; }
void SetMacrosFolder(const std::string& f) { g_macros = f; }
