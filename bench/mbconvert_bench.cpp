// Throughput of mbconvert over a generated 16 MB document: a file through
// the whole program path (read, scan, convert, write through a temporary
// file and rename), for a single-byte, a double-byte and the UTF-8 code
// page, and for a document without escapes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "MultibyteConverter.h"

namespace {

constexpr std::size_t kTargetSize = 16 * 1024 * 1024;

class Folder {
public:
    static const Folder& Get()
    {
        static const Folder folder;
        return folder;
    }
    const std::string& Path() const { return path_; }
    ~Folder()
    {
        if (!path_.empty()) std::filesystem::remove_all(path_);
    }

private:
    Folder()
    {
        char pattern[] = "/tmp/lw_mbconvert_bench_XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        path_ = pattern;
    }
    std::string path_;
};

// A document of paragraphs in which words of plain text alternate with
// words written as escapes of the given characters, with commands,
// comments and mathematics between them; escapeShare of the words are
// escaped.
std::string MakeDocument(const std::vector<unsigned>& characters, double escapeShare)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    std::uniform_int_distribution<std::size_t> pick(0, characters.size() - 1);
    std::uniform_int_distribution<int> length(2, 8);
    std::string text = "\\documentclass{article}\n\\usepackage{amsmath}\n\\begin{document}\n";
    int words = 0;
    char escape[16];
    while (text.size() < kTargetSize) {
        if (share(random) < escapeShare) {
            for (int i = length(random); i > 0; --i) {
                std::snprintf(escape, sizeof escape, "\\U{%x}", characters[pick(random)]);
                text += escape;
            }
        } else {
            text.append(static_cast<std::size_t>(length(random)), static_cast<char>('a' + words % 26));
        }
        text += ++words % 13 == 0 ? "\n" : " ";
        if (words % 97 == 0) text += "\\textbf{bold} $x^{2}+\\alpha$ ";
        if (words % 211 == 0) text += "% a comment line\n";
        if (words % 1009 == 0) text += "\n\\section{Section}\n";
    }
    text += "\n\\end{document}\n";
    return text;
}

void BM_Convert(benchmark::State& state, const char* codePage, std::vector<unsigned> characters, double share)
{
    const std::string folder = Folder::Get().Path();
    const std::string input = folder + "/in" + codePage + ".tex";
    const std::string output = folder + "/out" + codePage + ".tex";
    const std::string document = MakeDocument(characters, share);
    std::ofstream(input, std::ios::binary) << document;
    const std::vector<std::string> arguments = {"-cp", codePage, "-i", input, "-o", output};
    for (auto _ : state) {
        if (mbconvert::Run(arguments, stdout, stderr) != 1) {
            state.SkipWithError("conversion failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(document.size()));
}

const std::vector<unsigned> kGreek = {0x3b1, 0x3b2, 0x3b3, 0x3b4, 0x3b5, 0x3c9, 0x391, 0x3a9};
const std::vector<unsigned> kJapanese = {0x65e5, 0x672c, 0x8868, 0x793a, 0x30bd, 0x3042, 0x6f22, 0x5b57};
const std::vector<unsigned> kMixed = {0x4e2d, 0x6587, 0xe9, 0x3b1, 0x20ac, 0x2200, 0xfb01, 0x5b57};

BENCHMARK_CAPTURE(BM_Convert, greek_1253, "1253", kGreek, 0.5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, japanese_932, "932", kJapanese, 0.5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, mixed_65001, "65001", kMixed, 0.5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, no_escapes_1252, "1252", kGreek, 0.0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
