// The one form of the CGI form runner: what CGIStartForm, the pairs and
// CGIProcessForm build up, and the last error.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace wyrcgi {

struct FormState {
    std::optional<std::string> program;  // path of the program to run (document form)
    std::optional<std::string> action;  // the URL the fallback program was run for
    std::string body;  // URL-encoded pairs
    std::string answer;  // the program's output so far
    std::optional<std::string> errorText;  // only "no program" has one
    int errorCode = 0;

    void SetError(int code, std::optional<std::string> text = std::nullopt)
    {
        errorCode = code;
        errorText = std::move(text);
    }
};

// The process's form: made when the library is loaded, freed by EndForm or
// when the library is unloaded.
std::unique_ptr<FormState>& TheForm();

// The folder the library was loaded from, with its final "/"; empty when it
// cannot be found.
std::string LibraryFolder();

// A program text that is looked up in the library's folder: empty, or
// without "://" and either holding ".." or "./" or no "/" at all
// (backslashes count as "/").
bool IsLocalRelativeName(std::string_view text);

// The value as it is sent: blank, "%", "&" and backslash escaped; all else
// as it stands.
std::string EscapeValue(std::string_view value);

// The program as a native path for opening and running; nullopt when the
// path cannot be mapped.
std::optional<std::string> NativeProgramPath(const std::string& program);

// Whether the program exists: a path with "://" counts as existing, any
// other when it can be opened for reading.
bool ProgramExists(const std::string& program);

// Runs the program with the body on its standard input and appends its
// output to the form's answer; sets the form's error code on failure.
// False when the program could not be run.
bool RunProgram(FormState& form);

}  // namespace wyrcgi
