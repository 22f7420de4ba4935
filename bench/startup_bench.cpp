// Start to main frame shown and back to exit: the whole lumenwrite process,
// off screen, asked to quit as soon as its frame is shown. A first run
// (fresh settings) and later runs (settings and bar arrangement kept) are
// measured apart.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

const std::string kProgram = std::string(LW_RUNTIME_DIR) + "/lumenwrite";

std::string MakeFolder() {
    char pattern[] = "/tmp/lw-startbench-XXXXXX";
    if (!mkdtemp(pattern)) return std::string();
    const std::string root = pattern;
    for (const char* sub : {"/config", "/run", "/tmp"}) mkdir((root + sub).c_str(), 0700);
    return root;
}

// Runs the program once; false when it did not end with 0.
bool RunOnce(const std::string& root) {
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) vars.emplace_back(*e);
    vars.push_back("QT_QPA_PLATFORM=offscreen");
    vars.push_back("LW_QUIT_WHEN_SHOWN=1");
    vars.push_back("XDG_CONFIG_HOME=" + root + "/config");
    vars.push_back("XDG_RUNTIME_DIR=" + root + "/run");
    vars.push_back("TMPDIR=" + root + "/tmp");
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = kProgram;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_StartShowAndExit_FirstRun(benchmark::State& state) {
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

void BM_StartShowAndExit(benchmark::State& state) {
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
