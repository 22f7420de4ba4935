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

#include "LongDocument.h"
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
using bench_document::MakeFolder;
using bench_document::ReadAll;
using bench_document::WriteLongDocument;

bool RunOnce(const std::string& root, const std::string& document) { return bench_program::RunOnce(kProgram, root, {"/Q", document}); }

void BM_StartWithLongDocumentShowAndExit(benchmark::State& state)
{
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

void BM_FileOpenLongDocument(benchmark::State& state)
{
    const bench_document::ProgramFolder folder;
    const std::string& document = folder.document;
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
}
BENCHMARK(BM_FileOpenLongDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

// The open long document printed to a PDF through the view's print steps
// (every page laid out for the page and drawn); the file removed between
// runs, untimed.
void BM_PrintLongDocumentToPdf(benchmark::State& state)
{
    const bench_document::ProgramFolder folder;
    const std::string& document = folder.document;
    const std::string& root = folder.root;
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
}
BENCHMARK(BM_PrintLongDocumentToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) { return bench_document::RunWindowBenchmarks(argc, argv); }
