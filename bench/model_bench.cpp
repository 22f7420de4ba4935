// Reading a paragraph of native text into nodes and writing it back: a
// paragraph of 100,000 words. The figures are bytes of native text per
// second: the node reader alone (nodes kept in a vector) and written back
// node by node, and the same through a PARA container.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "Element.h"
#include "ListNode.h"
#include "NodeFactory.h"
#include "SpaceNode.h"
#include "TextRun.h"

namespace {

constexpr int kWords = 100000;

// Words of 3 to 10 letters and digits, some with private-range characters,
// separated by blanks.
const std::string& ParagraphText()
{
    static const std::string text = [] {
        RegisterSpaceNodeMaker();  // blanks between words read as space nodes
        std::string out;
        out.reserve(kWords * 9);
        unsigned seed = 12345;
        for (int i = 0; i < kWords; ++i) {
            seed = seed * 1103515245u + 12345u;
            const int length = 3 + static_cast<int>((seed >> 16) % 8);
            for (int k = 0; k < length; ++k) out += static_cast<char>('a' + (seed >> (k + 3)) % 26);
            if (i % 50 == 0) out += "\\U{f600}";
            if (i + 1 < kWords) out += ' ';
        }
        return out;
    }();
    return text;
}

std::unique_ptr<Element> ReadParagraph(const std::string& text)
{
    std::unique_ptr<Element> para = MakeListOfKind(kKindPara, 1, nullptr, nullptr);
    TextRun scanner(text.data(), static_cast<int>(text.size()), nullptr);
    para->ReadContent(nullptr, 1, &scanner);
    return para;
}

std::vector<std::unique_ptr<Element>> ReadNodes(const std::string& text)
{
    std::vector<std::unique_ptr<Element>> nodes;
    nodes.reserve(kWords + kWords / 50);
    TextRun scanner(text.data(), static_cast<int>(text.size()), nullptr);
    for (;;) {
        ReadNodeBlock block;
        block.style = 1;
        block.scanner = &scanner;
        const std::uint16_t code = ReadNode(block);
        if (!block.node) break;
        nodes.push_back(std::move(block.node));
        if (code != 0) break;
    }
    return nodes;
}

void BM_ReadNodes(benchmark::State& state)
{
    const std::string& text = ParagraphText();
    for (auto _ : state) {
        std::vector<std::unique_ptr<Element>> nodes = ReadNodes(text);
        benchmark::DoNotOptimize(nodes.data());
        if (nodes.size() < static_cast<size_t>(kWords)) state.SkipWithError("words were lost");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_WriteNodes(benchmark::State& state)
{
    std::vector<std::unique_ptr<Element>> nodes = ReadNodes(ParagraphText());
    std::uint32_t written = 0;
    for (auto _ : state) {
        ByteBuffer buffer;
        TextWriterState writer;
        for (const auto& node : nodes) node->GetRangeText(buffer, writer, nullptr, nullptr);
        written = buffer.GetLength();
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * written);
}

void BM_ReadParagraph(benchmark::State& state)
{
    const std::string& text = ParagraphText();
    for (auto _ : state) {
        std::unique_ptr<Element> para = ReadParagraph(text);
        benchmark::DoNotOptimize(para.get());
        if (para->ChildCount() < kWords) state.SkipWithError("words were lost");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

// The paragraph written back through its container, as the document does
// when it saves.
void BM_WriteParagraph(benchmark::State& state)
{
    std::unique_ptr<Element> para = ReadParagraph(ParagraphText());
    std::uint32_t written = 0;
    for (auto _ : state) {
        ByteBuffer buffer;
        TextWriterState writer;
        writer.taggedRun = 1;
        writer.math = 1;
        para->GetRangeText(buffer, writer, nullptr, nullptr);
        written = buffer.GetLength();
        benchmark::DoNotOptimize(buffer.GetData());
    }
    if (written == 0) state.SkipWithError("nothing was written");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * written);
}

// Loading and saving a paragraph: the figure counts the bytes read.
void BM_ReadAndWriteParagraph(benchmark::State& state)
{
    const std::string& text = ParagraphText();
    for (auto _ : state) {
        std::unique_ptr<Element> para = ReadParagraph(text);
        ByteBuffer buffer;
        TextWriterState writer;
        writer.taggedRun = 1;
        writer.math = 1;
        para->GetRangeText(buffer, writer, nullptr, nullptr);
        benchmark::DoNotOptimize(buffer.GetData());
        if (buffer.GetLength() == 0) state.SkipWithError("nothing was written");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

BENCHMARK(BM_ReadNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadParagraph)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteParagraph)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndWriteParagraph)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
