// Start to main frame shown and back to exit: the whole lumenwrite process,
// off screen, asked to quit as soon as its frame is shown. A first run
// (fresh settings) and later runs (settings and bar arrangement kept) are
// measured apart.
#include <benchmark/benchmark.h>

#include "ProgramRun.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string kProgram = std::string(LW_RUNTIME_DIR) + "/lumenwrite";

std::string MakeFolder()
{
    char pattern[] = "/tmp/lw-startbench-XXXXXX";
    if (!mkdtemp(pattern)) return std::string();
    const std::string root = pattern;
    for (const char* sub : {"/config", "/run", "/tmp"}) mkdir((root + sub).c_str(), 0700);
    return root;
}

// Runs the program once; false when it did not end with 0.
bool RunOnce(const std::string& root) { return bench_program::RunOnce(kProgram, root); }

void BM_StartShowAndExit_FirstRun(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const std::string root = MakeFolder();
        state.ResumeTiming();
        if (!RunOnce(root)) state.SkipWithError("lumenwrite did not end with 0");
        state.PauseTiming();
        (void)!std::system(("rm -rf '" + root + "'").c_str());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartShowAndExit_FirstRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

void BM_StartShowAndExit(benchmark::State& state)
{
    const std::string root = MakeFolder();
    RunOnce(root);  // the first run writes the settings
    for (auto _ : state) {
        if (!RunOnce(root)) state.SkipWithError("lumenwrite did not end with 0");
    }
    (void)!std::system(("rm -rf '" + root + "'").c_str());
}
BENCHMARK(BM_StartShowAndExit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
