// The editor's overhead around the TeX passes: the Compile command on a
// saved 200 KB document (writing the typesetting file, starting the pass
// from its argument vector, polling it, reading the log, copying the PDF
// back) against pdflatex started by hand on the same file. One pass each
// (the document has no references), so the two differ only by the editor's
// own work.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "SavedFileDocument.h"
#include "TypesetCommands.h"
#include "platform/proc/Process.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path path;
    Folder()
    {
        std::string pattern = (fs::temp_directory_path() / "lw_typeset_bench_XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~Folder()
    {
        std::error_code e;
        fs::remove_all(path, e);
    }
};

// A saved document of about 200 KB: paragraphs of text and mathematics in
// the editor's markup, after the head the writer writes.
fs::path MakeDocument(const fs::path& folder)
{
    std::ostringstream text;
    text << "\\documentclass{article}\n\\usepackage{amsmath}\n\\input{wyrlatex}\n\\begin{document}\n";
    int n = 0;
    while (text.tellp() < 200 * 1024) {
        ++n;
        text << "\\section{Part " << n << "}\n"
             << "The \\QTR{em}{first} paragraph of part " << n << " holds text, a formula $a_{" << n
             << "}^{2}+b^{2}=c^{2}$ and a character \\U{3b1}.\n"
             << "A displayed equation follows:\n\\begin{equation}\n\\int_{0}^{1}x^{" << n << "}\\,dx=\\frac{1}{" << n + 1
             << "}\n\\end{equation}\n"
             << "More words to fill the line with ordinary prose, as a paper would have; "
                "the typesetting pass reads them all and breaks them into lines and pages.\n\n";
    }
    text << "\\end{document}\n";
    const fs::path file = folder / "doc.tex";
    std::ofstream(file, std::ios::binary) << text.str();
    return file;
}

bool Available() { return !lw::proc::FindProgram("pdflatex").empty(); }

void BM_PdflatexByHand(benchmark::State& state)
{
    if (!Available()) {
        state.SkipWithError("pdflatex is not installed");
        return;
    }
    Folder folder;
    const fs::path doc = MakeDocument(folder.path);
    const std::string texinputs = std::string(LW_RUNTIME_DIR) + ":";
    for (auto _ : state) {
        lw::proc::StartOptions options;
        options.argv = {"pdflatex", "-interaction=nonstopmode", "doc.tex"};
        options.workingDir = folder.path.string();
        options.setEnv.emplace_back("TEXINPUTS", texinputs);
        auto p = lw::proc::Process::Start(options);
        if (!p || !p->Wait(600000)) state.SkipWithError("pdflatex did not run");
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(doc));
}

void BM_CompileCommand(benchmark::State& state)
{
    if (!Available()) {
        state.SkipWithError("pdflatex is not installed");
        return;
    }
    Folder folder;
    const fs::path doc = MakeDocument(folder.path);
    fs::create_directories(folder.path / "tmp");
    lw::typeset::FactoryPassSettings settings;
    lw::typeset::TypesetHost host;
    host.settings = &settings;
    host.programFolder = LW_RUNTIME_DIR;
    host.tempFolder = (folder.path / "tmp").string();
    for (auto _ : state) {
        lw::typeset::SavedFileDocument document(doc.string());
        lw::typeset::TypesetCommands commands(document, host);
        if (!commands.Compile(true, 0, {})) state.SkipWithError("the command failed");
    }
}

}  // namespace

BENCHMARK(BM_PdflatexByHand)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CompileCommand)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
