// A long document in the program's window: the whole lumenwrite process
// started with a 300-page document on its command line, to its frame shown
// with the document open and exit; and File > Open of the same document in
// a running program (the document closed again between the runs, untimed).
#include <benchmark/benchmark.h>

#include "LongDocument.h"
#include "QtBenchmarkMain.h"
#include "ProgramRun.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include <cstdlib>
#include <string>
#include <vector>

#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "MainFrame.h"
#include "platform/registry/Registry.h"

namespace {

const std::string kProgram = std::string(LW_RUNTIME_DIR) + "/lumenwrite";
using bench_document::MakeFolder;
using bench_document::ReadAll;

std::string WriteLongDocument(const std::string& root) { return bench_document::WriteLongDocument(root, LW_TESTDATA_DIR); }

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
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    setenv("TMPDIR", (root + "/tmp").c_str(), 1);
    lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (root + "/config/lumenwrite/user.reg").c_str());
    lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), (root + "/machine.reg").c_str());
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
    lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), "");
    lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), "");
    (void)!std::system(("rm -rf '" + root + "'").c_str());
}
BENCHMARK(BM_FileOpenLongDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) { return bench_qt::Main(argc, argv); }
