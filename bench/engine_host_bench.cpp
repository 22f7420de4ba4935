// The Maple engine library over its engine host: one small evaluation's
// round trip through the entry points, and a start of the host (initialize
// and quit).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/dynlib/DynLib.h"
#include "platform/standins/maple/MapleLibrary.h"

namespace {

// Loads the engine library and looks up its three entry points. Members are initialized in the
// order they are declared, so handle must stay first: the lookups below it use it. A kernel number
// from Start goes to eval and finally to quit.
struct Library {
    lwp::LibraryHandle handle = lwp::LoadLibraryPath(std::string(LW_MAPLE_DIR) + "/lwmaple.dll");
    MapleInitializeFn init = reinterpret_cast<MapleInitializeFn>(lwp::GetProcByName(handle, "MapleInitialize"));
    MapleEvaluateFn eval = reinterpret_cast<MapleEvaluateFn>(lwp::GetProcByName(handle, "MapleEvaluate"));
    MapleQuitFn quit = reinterpret_cast<MapleQuitFn>(lwp::GetProcByName(handle, "MapleQuit"));

    // Returns the kernel number, or 0 when the MapleInitialize entry was not found; callers take 0
    // and below as failure. The count 3 leaves out the closing null of argv.
    long Start()
    {
        // Writable arrays, because argv holds char* and string literals are const.
        char maple[] = "maple", b[] = "-b";
        std::string folder = LW_MAPLE_DIR;
        char* argv[] = {maple, b, folder.data(), nullptr};
        char error[256];
        return init ? init(3, argv, error) : 0;
    }
};

// The library is loaded once for all benchmarks, so BM_HostStart does not time the loading.
Library& Lib()
{
    static Library lib;
    return lib;
}

// data is the last argument of eval, here the address of the iteration's reply string. OnError
// appends to the same string, so error text ends up in the reply too.
void OnText(void* data, int, const char* text) { *static_cast<std::string*>(data) += text; }
void OnError(void* data, long, const char* text) { *static_cast<std::string*>(data) += text; }
int OnInterrupt(void*) { return 0; }
// Filled by position, so the entries must follow the field order of MapleCallbacks.
const MapleCallbacks kCallbacks = {OnText, OnError, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, OnInterrupt};

void BM_EvaluateSmallExpression(benchmark::State& state, const char* command)
{
    Library& lib = Lib();
    const long kernel = lib.Start();
    if (kernel <= 0) {
        state.SkipWithError("the engine did not start");
        return;
    }
    for (auto _ : state) {
        // A fresh string for each evaluation, since the callbacks append and a shared one would
        // keep growing.
        std::string reply;
        lib.eval(kernel, command, &kCallbacks, &reply);
        benchmark::DoNotOptimize(reply);
    }
    lib.quit(kernel);
}
// Maple statements need their closing semicolon, so a new command must carry one as well.
BENCHMARK_CAPTURE(BM_EvaluateSmallExpression, sum, "1+1;")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EvaluateSmallExpression, integral, "int(x^2,x=0..1);")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EvaluateSmallExpression, solve, "solve(x^2-1=0,x);")->Unit(benchmark::kMillisecond);

void BM_HostStart(benchmark::State& state)
{
    Library& lib = Lib();
    for (auto _ : state) {
        // Start and quit are both timed, and each kernel is ended before the next is started.
        const long kernel = lib.Start();
        if (kernel <= 0) {
            state.SkipWithError("the engine did not start");
            return;
        }
        lib.quit(kernel);
    }
}
BENCHMARK(BM_HostStart)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
