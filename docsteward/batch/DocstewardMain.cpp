// The docsteward program: the command line becomes one text (arguments
// holding blanks quoted) and the application runs it. Without a document
// to work on it opens its window, when this build has one.
#include <cstdio>
#include <string>

#include "BatchRun.h"
#include "Services.h"

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!line.empty()) line += ' ';
        line += argument.find_first_of(" \t") == std::string::npos && !argument.empty() ? argument
                                                                                         : "\"" + argument + "\"";
    }
    steward::DocstewardApp app;
    return app.Run(TextString(line.c_str()), [] {
        std::fprintf(stderr, "docsteward: give a document with /u or /w; this build has no window.\n");
        return 1;
    });
}
