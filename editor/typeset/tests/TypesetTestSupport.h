// Helpers of the typesetting tests: a scratch folder, reading files, and
// running a TeX program on a file.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "PassRunner.h"
#include "platform/proc/Process.h"

namespace typesettest {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A fresh folder under the system's temporary folder, removed at the end.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "lw_typeset_XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

inline bool HaveProgram(const char* name) { return !lw::proc::FindProgram(name).empty(); }

// Runs pdflatex once on file (in its folder) with the program folder's
// macro package on the search path.
inline lw::typeset::RunReport RunPdfLatex(const fs::path& file)
{
    lw::typeset::RunSpec spec;
    spec.commandLine = "pdflatex -interaction=nonstopmode \"" + file.filename().string() + "\"";
    spec.workingDir = file.parent_path().string();
    spec.runsWanted = 1;
    spec.texInputs = {LW_RUNTIME_DIR};
    spec.timeLimitMs = 120000;
    return lw::typeset::RunPasses(spec);
}

}  // namespace typesettest
