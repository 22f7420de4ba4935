// The input filters' readers over large files: a 50 MB plain-text file
// paragraph by paragraph through the token frame, and a calculator file
// of long translation-code lines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "InputShell.h"
#include "RpnReader.h"
#include "TextReader.h"

namespace {

namespace fs = std::filesystem;

// Sample writes a temporary file by repeating a piece of text and removes it when destroyed. Drain
// opens a new reader on that file in each iteration and pulls tokens through a TokenFrame until
// kTokenEnd. The two benchmarks supply the reader type, the text to repeat and a lambda that opens
// the reader, since the Open calls take different arguments.
class Sample {
public:
    Sample(const char* name, const std::string& unit, std::size_t size)
        : path_(fs::temp_directory_path() / ("lw_input_bench_" + std::to_string(::getpid()) + name))
    {
        std::ofstream out(path_, std::ios::binary);
        // Only whole units are written, so the file may pass the asked size by less than one unit.
        // The unit must not be empty, or the loop would never end.
        for (std::size_t written = 0; written < size; written += unit.size()) out << unit;
        size_ = static_cast<std::int64_t>(fs::file_size(path_));
    }
    ~Sample() { fs::remove(path_); }
    FileSpec Spec() const { return FileSpec(TextString(path_.string().c_str())); }
    std::int64_t Size() const { return size_; }

private:
    fs::path path_;
    std::int64_t size_ = 0;
};

// Opening the file is part of the timing; the end token is not counted.
template <typename Reader, typename Open> void Drain(benchmark::State& state, const Sample& sample, Open open)
{
    std::int64_t tokens = 0;
    for (auto _ : state) {
        Reader reader;
        if (!open(reader, sample.Spec())) {
            state.SkipWithError("file does not open");
            return;
        }
        lwinput::TokenFrame frame;
        while (frame.Next(&reader)->code != kTokenEnd) ++tokens;
    }
    state.SetBytesProcessed(state.iterations() * sample.Size());
    // The count runs over all iterations; kAvgIterations divides it, giving the tokens of one
    // reading.
    state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kAvgIterations);
}

void BM_PlainText50MB(benchmark::State& state)
{
    // Static because the library may call this function several times while choosing the iteration
    // count; the file is written once.
    static const Sample sample("plain.txt",
                               "The quick brown fox jumps over the lazy dog, again and again.\r\n"
                               "    An indented line begins a paragraph of its own.\r\n"
                               "A line that carries on the paragraph above it.\r\n\r\n",
                               50u << 20);
    Drain<lwinput::TextReader>(
        state, sample, [](lwinput::TextReader& r, const FileSpec& f) { return r.Open(f, FileSpec(TextString("/nonexistent/ascii.dat"))); });
}
BENCHMARK(BM_PlainText50MB)->Unit(benchmark::kMillisecond);

void BM_TranslationCode5MB(benchmark::State& state)
{
    // The header line belongs to the unit, so it comes back before every formula.
    static const Sample sample("rpn.txt", "%%HP: T(3)A(R)F(.);\r\n'SIN(\\Ga*X)+\\v/(X+1)-INV(\\GD+Y)*COS(\\Gh)'\r\n\r\n", 5u << 20);
    Drain<lwinput::RpnReader>(state, sample, [](lwinput::RpnReader& r, const FileSpec& f) { return r.Open(f); });
}
BENCHMARK(BM_TranslationCode5MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
