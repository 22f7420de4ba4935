// The long document of the window benchmarks: the bodies of testdata's
// structure and mathematics documents, repeated (their labels dropped, so
// that no label is defined twice) to about 3,200 characters a page, written
// into a scratch folder with the program's configuration folders.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "QtBenchmarkMain.h"
#include "platform/registry/Registry.h"

namespace bench_document {

constexpr int kPages = 300;
constexpr std::size_t kCharactersPerPage = 3200;

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string Body(const std::string& document)
{
    const std::size_t begin = document.find("\\begin{document}");
    const std::size_t end = document.find("\\end{document}");
    if (begin == std::string::npos || end == std::string::npos) return std::string();
    const std::string body = document.substr(begin + 16, end - begin - 16);
    return std::regex_replace(body, std::regex("\\\\label\\{[^}]*\\}"), "");
}

// A scratch folder with config, run, tmp and docs; empty when none.
inline std::string MakeFolder()
{
    char pattern[] = "/tmp/lw-docbench-XXXXXX";
    if (!mkdtemp(pattern)) return std::string();
    const std::string root = pattern;
    for (const char* sub : {"/config", "/run", "/tmp", "/docs"}) mkdir((root + sub).c_str(), 0700);
    return root;
}

// The long document in the folder; its path.
inline std::string WriteLongDocument(const std::string& root)
{
    const std::string data = std::string(LW_TESTDATA_DIR) + "/latex/golden/";
    const std::string piece = Body(ReadAll(data + "structure.tex")) + Body(ReadAll(data + "math.tex"));
    std::string text = "\\documentclass{article}\n\\usepackage{amsmath}\n\\begin{document}\n";
    while (text.size() < kPages * kCharactersPerPage) text += piece;
    text += "\\end{document}\n";
    const std::string path = root + "/docs/long.tex";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The program's folders in a scratch folder (settings, run time,
// temporary files, the registry hives) with the long document, for a
// program started in the benchmark's process; all gone at the end.
class ProgramFolder {
public:
    ProgramFolder() : root(MakeFolder()), document(WriteLongDocument(root))
    {
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("TMPDIR", (root + "/tmp").c_str(), 1);
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (root + "/config/lumenwrite/user.reg").c_str());
        lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), (root + "/machine.reg").c_str());
    }
    ~ProgramFolder()
    {
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), "");
        lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), "");
        (void)!std::system(("rm -rf '" + root + "'").c_str());
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::string root;
    const std::string document;
};

// The benchmarks of a program with windows, drawn off screen.
inline int RunWindowBenchmarks(int argc, char** argv) { return bench_qt::Main(argc, argv); }

}  // namespace bench_document
