// mbconvert: copies a LaTeX file and writes each \U{xxxx} (and
// \UNICODE[...]{xxxx}) escape as the character's bytes in a multibyte code
// page, so that a TeX system for that code page can typeset the file. The
// first line of every converted file names the program and the code page;
// the latex filter reads that line and decodes the file by it, so its form
// must not change.
//
// Files are never written in place: the output goes to a temporary file in
// the output's folder that replaces the output only when the whole file was
// written, and an output that names the input is refused.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace mbconvert {

inline constexpr const char* kVersion = "5.50.0.2953";
inline constexpr int kInvalidCodePage = -1;

// Settings::flags.
inline constexpr unsigned kNoBuffering = 0x01;
inline constexpr unsigned kInputEnded = 0x02;
inline constexpr unsigned kBestFit = 0x04;
inline constexpr unsigned kPassedOn = 0x08;
inline constexpr unsigned kInBody = 0x10;
inline constexpr unsigned kSubDocument = 0x20;
inline constexpr unsigned kSubDocuments = 0x40;

struct Settings {
    int codePage = 0;
    std::optional<std::string> input;
    std::optional<std::string> output;
    std::optional<std::string> modifier;
    std::optional<std::string> driver;
    unsigned unconvertedPolicy = 0;  // -upl, 0 to 4
    unsigned invalidCodePagePolicy = 0;  // -ivcpb, 0 to 2
    unsigned flags = 0;
};

// The log file: every message is appended to it, the file being opened and
// closed each time; a file that cannot be opened ends logging for the run.
class Log {
public:
    void SetPath(std::string path) { path_ = std::move(path); }
    bool Enabled() const { return !path_.empty(); }
    void Message(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    std::string path_;
};

// Where the program reports, besides the log: problems that stop or change
// a conversion go to the error stream (standard error in the program).
struct Reporter {
    Log log;
    std::FILE* errors = nullptr;
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// The command line; true when the usage text is to be printed instead of
// a run. The log path is given to the reporter's log as it is read.
bool ProcessCommandLine(const std::vector<std::string>& arguments, Settings& settings, Log& log);
void PrintUsage(std::FILE* out);

// Settles the code page: an installed one is kept; otherwise policy 0
// takes the ANSI code page, policies 1 and 2 the invalid code page -1.
void CheckCodePage(Settings& settings, Reporter& reporter);

// "%mbconvert Version: 5.50.0.2953 CodePage: n" and a line feed.
std::string HeaderLine(int codePage);

// folder + "/" (unless empty or already ending in one) + the file's name
// before its extension + insert + the extension. The extension starts at
// the last dot after the last slash; a leading "/" of the file is dropped
// when a folder is given. An empty file gives an empty name.
std::string BuildName(const std::string& folder, const std::string& file, const std::string& insert);
// The folder of a path with "\" turned into "/" (trail bytes of the code
// page left alone), up to and including the last "/"; empty for none.
std::string GetPath(const std::string& path, int codePage);
// "\" to "/", trail bytes of the code page left alone.
std::string SlashPath(const std::string& path, int codePage);
// "/name", "c:/name" or anything with "://".
bool IsAbsoluteName(const std::string& name);

// The replacement for an escape that is not converted: 2 a black square,
// 3 "?", 4 nothing; 0 and 1 none (the escape is copied).
std::optional<std::string> UnconvertedText(unsigned policy);

// Converts one file into another (the output through a temporary file).
// Returns 1 when the header and every later write succeeded, else 0.
int ConvertFile(const std::string& input, const std::string& output, const Settings& settings, const std::string& modifier,
                Reporter& reporter);

// The whole run of the program: command line, code page, names and
// conversion; returns the exit code (1 after a successful conversion, 0
// otherwise and after the usage text).
int Run(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* errors);

}  // namespace mbconvert
