// Reading and writing the paragraphs of real documents: every paragraph
// text the LaTeX reader hands out for lyx-Math.tex, amsldoc.tex and
// testmath.tex (375 KB of paragraph text, testdata/model/paragraphs-400k.txt)
// read into paragraph trees with every text node kind registered, and the
// trees written back. The figures are bytes of paragraph text per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "ListNode.h"
#include "TextRun.h"
#include "editor/model/text/tests/TextTestNames.h"

namespace {

namespace fs = std::filesystem;
// Times turning stored paragraph texts into ListNode trees and, separately, turning such trees
// back into text. Both benchmarks draw on one list loaded on first use, and both keep a TextNames
// object alive for as long as they handle trees. The data folder is found from this source file's
// own path, two levels up: /src/bench/x.cpp leads to /src/testdata.
const fs::path kTestData = fs::path(__FILE__).parent_path().parent_path() / "testdata";

// Each line of the file is one paragraph, unescaped on loading. The list is a function static, so
// the file is read once and the strings stay put while scanners point into them.
const std::vector<std::string>& Paragraphs()
{
    static const std::vector<std::string> paragraphs = [] {
        std::vector<std::string> out;
        std::ifstream in(kTestData / "model" / "paragraphs-400k.txt", std::ios::binary);
        std::string line;
        while (std::getline(in, line)) out.push_back(text_test::Unescape(line));
        return out;
    }();
    return paragraphs;
}

// Counts the unescaped text, which is what the scanner gets, not the size of the file on disk.
std::int64_t TotalBytes()
{
    std::int64_t total = 0;
    for (const std::string& p : Paragraphs()) total += static_cast<std::int64_t>(p.size());
    return total;
}

void BM_ReadParagraphs(benchmark::State& state)
{
    text_test::TextNames names;
    const auto& paragraphs = Paragraphs();
    for (auto _ : state) {
        for (const std::string& text : paragraphs) {
            // A new tree for each paragraph, so building and destroying it is part of the measured
            // time.
            ListNode para(kKindPara, 1);
            TextRun scanner(text.data(), static_cast<int>(text.size()), nullptr);
            benchmark::DoNotOptimize(para.ReadContent(nullptr, 1, &scanner));
        }
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes());
}
BENCHMARK(BM_ReadParagraphs)->Unit(benchmark::kMillisecond);

void BM_WriteParagraphs(benchmark::State& state)
{
    text_test::TextNames names;
    // The trees are built before the timed loop, so only writing is measured. They are declared
    // after names and are therefore destroyed before it.
    std::vector<std::unique_ptr<ListNode>> trees;
    std::int64_t written = 0;
    for (const std::string& text : Paragraphs()) {
        trees.push_back(std::make_unique<ListNode>(kKindPara, 1));
        TextRun scanner(text.data(), static_cast<int>(text.size()), nullptr);
        trees.back()->ReadContent(nullptr, 1, &scanner);
    }
    ByteBuffer buffer(1 << 16);
    for (auto _ : state) {
        written = 0;
        for (auto& tree : trees) {
            // One buffer serves all trees; it is emptied each time so that it holds one
            // paragraph's text at a time.
            buffer.SetLength(0);
            TextWriterState writer = text_test::StoredState();
            written += tree->GetRangeText(buffer, writer, nullptr, nullptr);
        }
        benchmark::DoNotOptimize(written);
    }
    // The total is reset in every iteration, so it is the size of one pass. The rate is thus in
    // bytes written, whereas the reading benchmark counts source bytes; the two counters below
    // show how far these differ.
    state.SetBytesProcessed(state.iterations() * written);
    state.counters["written_bytes"] = static_cast<double>(written);
    state.counters["source_bytes"] = static_cast<double>(TotalBytes());
}
BENCHMARK(BM_WriteParagraphs)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
