// The settings file "stylesmith.ini" beside the program and the folders it
// names; the style catalogue of the style folder; context help.
#pragma once

#include <string>
#include <vector>


// Opens the settings file beside the program file (its path with the
// extension ".ini"); reads [Paths] LWZDir into the main folder.
void OpenSettingsFile(const std::string& programPath);
void CloseSettingsFile();
std::string ReadSetting(const char* section, const char* key, const char* defaultValue, const std::string& file = std::string());
bool WriteSetting(const char* section, const char* key, const char* value, const std::string& file = std::string());
// True when every required folder and file was found (messages through
// ReportWarning otherwise).
bool LoadIniPaths();

// Paths as the system spells them ("/" between folders).
std::string JoinPath(const std::string& folder, const std::string& name);
// The last name of a path, with or without its extension.
std::string FileNameOf(const std::string& path, bool withoutExtension);
// The path with the extension of its last name replaced (or added).
std::string WithExtension(const std::string& path, const std::string& extension);
std::string FolderOf(const std::string& path);

const std::string& GetProgramFolder();
const std::string& GetWarningsFile();
const std::string& GetCstFolder();
void SetCstFolder(const std::string& f);
const std::string& GetDocsFolder();
void SetDocsFolder(const std::string& f);
const std::string& GetHelpFolder();
const std::string& GetShellsFolder();
void SetShellsFolder(const std::string& f);
const std::string& GetFontSchemeFolder();
const std::string& GetStandardCstFile();
void SetStandardCstFile(const std::string& f);
const std::string& GetMacrosFolder();
void SetMacrosFolder(const std::string& f);

// ---- Style catalogue ----------------------------------------------------------------
void ScanStyleFiles();
int GetDocumentTypeCount();
std::string GetDocumentType(int i);
int FindDocumentType(const std::string& text);
void AddDocumentType(const std::string& text);
int GetStyleCount();
std::string GetStyleFileName(int i);
std::string GetStyleDescription(int i);
std::string GetStyleDocumentType(int i);
std::string ExtractBracedText(const std::string& line);

// The help topic file (with its anchor) of a topic number.
std::string HelpTopicFile(int topic);
void ShowContextHelp(int topic);
