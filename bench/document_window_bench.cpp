// A long document in the program's window: the whole lumenwrite process
// started with a 300-page document on its command line, to its frame shown
// with the document open and exit; and File > Open of the same document in
// a running program (the document closed again between the runs, untimed);
// and the open document printed to PDF.
//
// The document is built from the bodies of testdata's structure and
// mathematics documents, repeated (their labels dropped, so that no label is
// defined twice) to about 3,200 characters a page.
#include <benchmark/benchmark.h>

#include "ProgramRun.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "platform/registry/Registry.h"

namespace {

const std::string kProgram = std::string(LW_RUNTIME_DIR) + "/lumenwrite";
constexpr int kPages = 300;
constexpr std::size_t kCharactersPerPage = 3200;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Body(const std::string& document) {
    const std::size_t begin = document.find("\\begin{document}");
    const std::size_t end = document.find("\\end{document}");
    if (begin == std::string::npos || end == std::string::npos) return std::string();
    const std::string body = document.substr(begin + 16, end - begin - 16);
    return std::regex_replace(body, std::regex("\\\\label\\{[^}]*\\}"), "");
}

std::string MakeFolder() {
    char pattern[] = "/tmp/lw-docbench-XXXXXX";
    if (!mkdtemp(pattern)) return std::string();
    const std::string root = pattern;
    for (const char* sub : {"/config", "/run", "/tmp", "/docs"}) mkdir((root + sub).c_str(), 0700);
    return root;
}

// The long document in the folder; its path.
std::string WriteLongDocument(const std::string& root) {
    const std::string data = std::string(LW_TESTDATA_DIR) + "/latex/golden/";
    const std::string piece = Body(ReadAll(data + "structure.tex")) + Body(ReadAll(data + "math.tex"));
    std::string text = "\\documentclass{article}\n\\usepackage{amsmath}\n\\begin{document}\n";
    while (text.size() < kPages * kCharactersPerPage) text += piece;
    text += "\\end{document}\n";
    const std::string path = root + "/docs/long.tex";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The program in this process keeps its settings and files in the folder.
void EnterFolder(const std::string& root) {
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    setenv("TMPDIR", (root + "/tmp").c_str(), 1);
    lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (root + "/config/lumenwrite/user.reg").c_str());
    lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), (root + "/machine.reg").c_str());
}

void LeaveFolder(const std::string& root) {
    lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), "");
    lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), "");
    (void)!std::system(("rm -rf '" + root + "'").c_str());
}

bool RunOnce(const std::string& root, const std::string& document) {
    return bench_program::RunOnce(kProgram, root, {"/Q", document});
}

void BM_StartWithLongDocumentShowAndExit(benchmark::State& state) {
    const std::string root = MakeFolder();
    const std::string document = WriteLongDocument(root);
    RunOnce(root, document);  // the first run writes the settings
    for (auto _ : state) {
        if (!RunOnce(root, document)) state.SkipWithError("lumenwrite did not end with 0");
    }
    state.counters["bytes"] = static_cast<double>(ReadAll(document).size());
    (void)!std::system(("rm -rf '" + root + "'").c_str());
}
BENCHMARK(BM_StartWithLongDocumentShowAndExit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

void BM_FileOpenLongDocument(benchmark::State& state) {
    const std::string root = MakeFolder();
    const std::string document = WriteLongDocument(root);
    EnterFolder(root);
    {
        LumenwriteApp app;
        app.m_lpCmdLine = "/Q /N";
        if (!app.InitInstance()) {
            state.SkipWithError("the program did not start");
            return;
        }
        SetFileDialogHook([&document](bool, const std::string&, std::string& chosen) {
            chosen = document;
            return true;
        });
        for (auto _ : state) {
            app.MainFrame()->OnCommand(57601);
            state.PauseTiming();
            if (app.Documents().size() != 1) state.SkipWithError("the document did not open");
            for (LumenwriteDoc* open : app.Documents()) open->OnCloseDocument();
            QApplication::processEvents();
            state.ResumeTiming();
        }
        SetFileDialogHook(nullptr);
    }
    LeaveFolder(root);
}
BENCHMARK(BM_FileOpenLongDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

// The open long document printed to a PDF through the view's print steps
// (every page laid out for the page and drawn); the file removed between
// runs, untimed.
void BM_PrintLongDocumentToPdf(benchmark::State& state) {
    const std::string root = MakeFolder();
    const std::string document = WriteLongDocument(root);
    EnterFolder(root);
    {
        LumenwriteApp app;
        app.m_lpCmdLine = "/Q \"" + document + "\"";
        LumenwriteView* view = app.InitInstance() ? app.ActiveView() : nullptr;
        if (!view) {
            state.SkipWithError("the document did not open");
            return;
        }
        const std::string pdf = root + "/docs/long.pdf";
        std::string error;
        for (auto _ : state) {
            if (!view->PrintToPdf(pdf, 612 * 16, 792 * 16, error)) state.SkipWithError(error.c_str());
            state.PauseTiming();
            std::remove(pdf.c_str());
            state.ResumeTiming();
        }
    }
    LeaveFolder(root);
}
BENCHMARK(BM_PrintLongDocumentToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
