// The start of the document manager: its resource module, settings file
// and command line, and the two operations it runs without a window
// (unwrap or list a wrapped document, wrap a document).
#pragma once

#include <functional>
#include <memory>

#include "BatchOptions.h"
#include "TextString.h"

namespace lwp {
class ResModule;
}

namespace steward {

// Takes the next token off the rest of a command line: blanks skipped, a
// quoted token without its quotation marks. False when the token is empty.
bool NextCommandLineToken(TextString& token, TextString& rest);

// Fills the options from a command line; settingsFile receives the path of
// "/i" when it names an existing file.
void ParseCommandLine(const TextString& line, BatchOptions& options, FileSpec& settingsFile);

// Whether the command line holds a plain argument (the trigger of a batch
// run): a token that is no switch, or the argument of one, and does not
// begin with "-".
bool HasPlainArgument(const TextString& line);

bool RunBatchUnwrap();
bool RunBatchWrap();

class DocstewardApp {
public:
    // The window's start, installed by the window's library; answers the
    // program's exit code.
    using WindowStart = std::function<int()>;

    DocstewardApp();
    ~DocstewardApp();

    // Runs the program for a command line (the arguments after the
    // program name); answers the exit code.
    int Run(const TextString& commandLine, const WindowStart& window);

    bool batch = false;

private:
    bool InitInstance(const TextString& commandLine, const WindowStart& window, int& exitCode);
    void ExitInstance();

    std::unique_ptr<lwp::ResModule> resources_;
};

}  // namespace steward
