// lwtypeset: typesets a saved LaTeX file through the editor's typesetting
// command (the pass records, the runner with its time limit, the macro
// package from the program folder), as the editor's Compile command does.
//
//   lwtypeset [--dvi] [--bibtex] [--makeindex] [--time-limit SECONDS] FILE.tex
//
// The PDF (or DVI) goes next to the file. Exits with 0 when the command went
// through and TeX reported no error, 1 otherwise, 2 on bad use; alerts are
// written to standard error.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "SavedFileDocument.h"
#include "TypesetCommands.h"

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    using namespace lw::typeset;
    bool pdf = true;
    CompileChoice choice;
    int limitSeconds = 600;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dvi") pdf = false;
        else if (arg == "--bibtex") choice.bibtex = true;
        else if (arg == "--makeindex") choice.makeindex = true;
        else if (arg == "--time-limit" && i + 1 < argc) limitSeconds = std::atoi(argv[++i]);
        else if (file.empty() && !arg.empty() && arg[0] != '-') file = arg;
        else {
            file.clear();
            break;
        }
    }
    if (file.empty() || !fs::exists(file)) {
        std::fprintf(stderr, "usage: lwtypeset [--dvi] [--bibtex] [--makeindex] [--time-limit SECONDS] FILE.tex\n");
        return 2;
    }
    FactoryPassSettings settings;
    TypesetHost host;
    host.settings = &settings;
    host.programFolder = fs::canonical("/proc/self/exe").parent_path().string();
    host.tempFolder = fs::temp_directory_path().string();
    host.timeLimitMs = limitSeconds * 1000;
    SavedFileDocument document(fs::absolute(file).string());
    TypesetCommands commands(document, host);
    const bool ok = commands.Compile(pdf, 0, choice);
    // The typesetting file and its by-products go; the result was
    // copied next to the document.
    const std::string typesetFile = document.TypesetFile();
    if (!typesetFile.empty()) {
        const fs::path stem = fs::path(typesetFile).stem();
        std::error_code e;
        for (const auto& entry : fs::directory_iterator(fs::path(typesetFile).parent_path(), e))
            if (entry.path().stem() == stem) fs::remove(entry.path(), e);
        // The folder made for it in the temporary folder goes too, once
        // empty (a folder holding anything else stays).
        const fs::path folder = fs::path(typesetFile).parent_path();
        if (folder != fs::path(host.tempFolder)) fs::remove(folder, e);
    }
    return ok && commands.LastTexError().empty() ? 0 : 1;
}
