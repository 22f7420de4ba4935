// Wrapping and unwrapping a document of 200 files and 200 MB (a LaTeX
// document naming 199 pictures of 1 MB in subfolders) with the document
// manager, against tar creating and extracting an archive of the same files.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BatchOptions.h"
#include "Services.h"
#include "Transfer.h"

// POSIX leaves the declaration of environ to the program. Tar hands it to posix_spawnp so that the
// child tar runs with this process's own environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kPictures = 199;
// Must stay a multiple of 8: the constructor fills kPictureBytes / 8 words of 8 bytes (131,072 of
// them) and then writes kPictureBytes bytes from that block.
constexpr std::size_t kPictureBytes = 1024 * 1024;

FileSpec Spec(const fs::path& path) { return FileSpec(TextString(path.string().c_str())); }

// Builds the whole input tree in its constructor and removes the root folder, with the archives
// and extracted copies put there later, in its destructor.
struct Workspace {
    fs::path root;
    Workspace()
    {
        // The process id keeps two runs at the same time in separate folders; remove_all clears
        // what an ended run with the same id may have left.
        root = fs::temp_directory_path() / ("docsteward_bench_" + std::to_string(getpid()));
        fs::remove_all(root);
        const fs::path paper = root / "paper";
        fs::create_directories(paper);
        std::string text = "\\documentclass{article}\r\n\\begin{document}\r\n";
        // A fixed start value gives the same picture bytes in each run. It must not be zero,
        // because the shifts and xors below would then yield zeros forever.
        std::uint64_t state = 88172645463325252ull;
        std::vector<std::uint64_t> block(kPictureBytes / 8);
        for (int i = 0; i < kPictures; ++i) {
            // Spreads the pictures over ten subfolders by the last digit of the number: picture
            // 137 becomes pics/set7/p137.png.
            const std::string name = "pics/set" + std::to_string(i % 10) + "/p" + std::to_string(i) + ".png";
            fs::create_directories((paper / name).parent_path());
            for (std::uint64_t& word : block) {
                // The state carries on from one picture to the next, so the files differ from each
                // other and their noise leaves a compressor next to nothing to gain.
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                word = state;
            }
            // The temporary stream is closed at the end of this statement, so the picture is
            // written out before the next one is generated.
            std::ofstream(paper / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(kPictureBytes));
            text += "\\includegraphics{" + name + "}\r\n";
        }
        text += "\\end{document}\r\n";
        std::ofstream(paper / "main.tex", std::ios::binary) << text;
        steward::SetQuietMode(true);
        steward::SetBatchMode(true);
        steward::Options().quiet = true;
        steward::SetProgramPath(Spec(root / "docsteward"));
    }
    ~Workspace() { fs::remove_all(root); }
};

// The static is built on the first call, so whichever benchmark runs first pays for writing the
// files, before its timed loop. The destructor runs at program exit.
Workspace& Files()
{
    static Workspace workspace;
    return workspace;
}

bool Wrap(const fs::path& root)
{
    WrapOperation wrap;
    if (!wrap.Collect(Spec(root / "paper" / "main.tex"))) return false;
    wrap.output = Spec(root / "paper.rap");
    return wrap.Run();
}

// The archive and target folder are set first, then the file list is read, the targets are planned
// from it, and Run does the work. Expects the paper.rap that Wrap writes.
bool Unwrap(const fs::path& root)
{
    UnwrapOperation unwrap;
    unwrap.archive = Spec(root / "paper.rap");
    unwrap.documentFolder = Spec(root.string() + "/out/");
    if (!unwrap.ReadFileList()) return false;
    unwrap.PlanTargets();
    return unwrap.Run();
}

// Runs tar directly, without a shell, so spaces in paths need no quoting. The arguments are taken
// by value because argv needs writable strings that live until the child has ended.
bool Tar(std::vector<std::string> args)
{
    // Must come before the pointers are collected: inserting moves the strings and would leave
    // earlier pointers stale.
    args.insert(args.begin(), "tar");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp returns an error number instead of setting errno, so anything but 0 means no
    // child was started and there is nothing to wait for.
    if (posix_spawnp(&pid, "tar", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_WrapDocument(benchmark::State& state)
{
    const fs::path root = Files().root;
    for (auto _ : state)
        if (!Wrap(root)) state.SkipWithError("wrap failed");
    // Counts the picture bytes alone, 199 * 1,048,576 = 208,666,624 for each iteration; main.tex
    // is left out. The other benchmarks here use the same figure, so their rates compare directly.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kPictures * kPictureBytes));
}

void BM_UnwrapDocument(benchmark::State& state)
{
    const fs::path root = Files().root;
    // With a benchmark filter the wrap benchmark may not have run, so the archive is made here,
    // outside the timing.
    if (!fs::exists(root / "paper.rap") && !Wrap(root)) state.SkipWithError("wrap failed");
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(root / "out");
        state.ResumeTiming();
        if (!Unwrap(root)) state.SkipWithError("unwrap failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kPictures * kPictureBytes));
}

void BM_TarCreate(benchmark::State& state)
{
    const fs::path root = Files().root;
    for (auto _ : state)
        if (!Tar({"cf", (root / "paper.tar").string(), "-C", root.string(), "paper"})) state.SkipWithError("tar cf failed");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kPictures * kPictureBytes));
}

void BM_TarExtract(benchmark::State& state)
{
    const fs::path root = Files().root;
    if (!fs::exists(root / "paper.tar")) Tar({"cf", (root / "paper.tar").string(), "-C", root.string(), "paper"});
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(root / "tarout");
        // tar's -C needs an existing folder, so it is made again after the removal, while the
        // clock is stopped.
        fs::create_directories(root / "tarout");
        state.ResumeTiming();
        if (!Tar({"xf", (root / "paper.tar").string(), "-C", (root / "tarout").string()})) state.SkipWithError("tar xf failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kPictures * kPictureBytes));
}

}  // namespace

// Real time is needed for a fair comparison, since tar works in a child process whose processor
// time is not charged to this thread.
BENCHMARK(BM_WrapDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TarCreate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_UnwrapDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TarExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
