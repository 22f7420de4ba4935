// Line-by-line reading of a 50 MB text file: TextFile::ReadLine against
// std::getline over an std::ifstream on the same file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "FileSpec.h"
#include "TextFile.h"

namespace {

// A 50 MB file of mixed line lengths, made once in a temporary folder and
// removed at exit.
class SampleFile {
public:
    // Builds the file on the first call and returns the same object afterwards, so both benchmarks
    // read identical bytes and the cost of making the file stays outside their timed loops.
    static const SampleFile& Get()
    {
        static const SampleFile file;
        return file;
    }
    const std::string& Path() const { return path_; }
    std::int64_t Size() const { return size_; }
    std::int64_t Lines() const { return lines_; }

    ~SampleFile()
    {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

private:
    SampleFile()
    {
        char pattern[] = "/tmp/lw_textfile_bench_XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        dir_ = pattern;
        path_ = dir_ + "/sample.txt";
        // The fixed seed gives the same lines in every run, which keeps results comparable.
        std::mt19937 random(42);
        std::string content;
        const size_t target = 50u * 1024 * 1024;
        // The slack covers the last line: the loop can start one at target - 1 bytes, and the
        // longest is 8,399 characters plus its line end, so the string never has to grow.
        content.reserve(target + 10000);
        while (content.size() < target) {
            // Mostly short lines, some paragraphs, a few very long ones.
            const unsigned pick = random() % 100;
            // 70% of the lines have 0 to 79 characters, 25% have 80 to 399 and 5% have 400 to
            // 8,399. Length 0 gives an empty line, which the readers must count too.
            size_t length = pick < 70 ? random() % 80 : pick < 95 ? 80 + random() % 320 : 400 + random() % 8000;
            // Characters run from 32 to 126, so no line end can occur inside a line and the line
            // count stays exact.
            for (size_t i = 0; i < length; ++i) content += static_cast<char>(' ' + random() % 95);
            content += '\n';
            ++lines_;
        }
        // The stream is a temporary, closed at the end of this statement, so the whole file is
        // written before a reader opens it.
        std::ofstream(path_, std::ios::binary) << content;
        size_ = static_cast<std::int64_t>(content.size());
    }

    std::string dir_;
    std::string path_;
    std::int64_t size_ = 0;
    std::int64_t lines_ = 0;
};

// Runs once for each Arg value, which goes to TextFile as its third constructor argument. The file
// is opened anew in every iteration, so opening and closing are timed as well.
void BM_TextFileReadLine(benchmark::State& state)
{
    const SampleFile& sample = SampleFile::Get();
    const FileSpec spec{TextString(sample.Path().c_str())};
    for (auto _ : state) {
        TextFile file(spec, TextFile::kModeRead, static_cast<int>(state.range(0)));
        TextString line;
        std::int64_t lines = 0;
        // Any result other than kOk ends the loop, be it the end of the file or a failure; the
        // line count check below tells an early stop from a full read.
        while (file.ReadLine(line) == TextFile::kOk) {
            benchmark::DoNotOptimize(line.c_str());
            ++lines;
        }
        if (lines != sample.Lines()) state.SkipWithError("line count differs");
    }
    state.SetBytesProcessed(state.iterations() * sample.Size());
}
BENCHMARK(BM_TextFileReadLine)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

// The yardstick: same file, same count check, and also a fresh open in every iteration. Binary
// mode matches the way the file was written.
void BM_StdGetline(benchmark::State& state)
{
    const SampleFile& sample = SampleFile::Get();
    for (auto _ : state) {
        std::ifstream in(sample.Path(), std::ios::binary);
        std::string line;
        std::int64_t lines = 0;
        while (std::getline(in, line)) {
            benchmark::DoNotOptimize(line.data());
            ++lines;
        }
        if (lines != sample.Lines()) state.SkipWithError("line count differs");
    }
    state.SetBytesProcessed(state.iterations() * sample.Size());
}
BENCHMARK(BM_StdGetline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
