// The docsteward program: the command line becomes one text (arguments
// holding blanks quoted) and the application runs it. Without a document
// to work on it opens its window.
#include <string>

#include "BatchRun.h"
#include "MainWindow.h"
#include "Services.h"

int main(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!line.empty()) line += ' ';
        line += argument.find_first_of(" \t") == std::string::npos && !argument.empty() ? argument : "\"" + argument + "\"";
    }
    steward::DocstewardApp app;
    return app.Run(TextString(line.c_str()), [] { return RunDocstewardWindow(); });
}
