// Scanning speed of the text scanner over 10 MB of native marked-up text:
// words, spaces and line ends, groups, mathematics with scripts, "\U{hex}"
// escapes (many in the private range the nodes use), accents, ligatures,
// comments and control words looked up in a small name table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "MarkupText.h"
#include "TextRun.h"

namespace {

// Times TextRun over generated markup, with this class answering the scanner's name lookups.
// MakeNativeText mixes words, markup pieces and line ends at random from a fixed seed. The
// benchmark installs the name table in the shared Services() record before the first scan, pulls
// tokens until the text is used up, and takes the table out again at the end.
class BenchNames : public MarkupServices {
public:
    // Compares lengths first and then just that many bytes, so name need not end in a zero and
    // "alphabet" does not match "alpha". A miss returns 0, a code no entry has. Font is set either
    // way, but 0 there does not mean a miss, since "quad" has it too.
    std::uint16_t NameToChar(const char* name, int length, int& font) const override
    {
        static const struct {
            const char* name;
            std::uint16_t code;
            int font;
        } kEntries[] = {{"alpha", 0x03B1, 3}, {"beta", 0x03B2, 3}, {"sum", 0x2211, 4},  {"frac", 63000, 7},
                        {"quad", 63093, 0},   {"sin", 63200, 1},   {"ldots", 0x2026, 2}};
        for (const auto& e : kEntries) {
            if (static_cast<int>(std::strlen(e.name)) == length && std::memcmp(e.name, name, static_cast<size_t>(length)) == 0) {
                font = e.font;
                return e.code;
            }
        }
        font = 0;
        return 0;
    }
};

std::string MakeNativeText(size_t bytes)
{
    static const char* const kWords[] = {"the",    "function", "converges", "uniformly", "on",    "every", "compact",
                                         "subset", "Theorem",  "proof",     "Let",       "we",    "have",  "bounded",
                                         "x",      "n",        "2024",      "integral",  "since", "and",   "of"};
    static const char* const kPieces[] = {
        "\\U{f6a4}",
        "\\U{f6ac}{",
        "}\\U{f6ad}",
        "\\U{3b1}",
        "\\U{2211}",
        "$x^{2}_{i}$",
        "$$\\frac{a}{b}$$",
        "\\'e",
        "\\\"{o}",
        "--",
        "---",
        "``",
        "''",
        "~",
        "\\\\",
        "\\alpha",
        "\\quad ",
        "\\sin x",
        "\\ldots",
        "{\\em ",
        "}",
        "\\QTR{b}{",
        "\\unknown*",
        "%comment text\r\n",
        "\\U{e042}",
        "\\,",
        "\\{",
        "&",
        "\\U{f6c1}",
        ". ",
    };
    // A fixed seed, so every run scans the same text.
    std::mt19937 random(12345);
    std::string text;
    // The longest piece is 15 characters, so the last one added can overshoot by at most 14, well
    // within the 64 spare bytes.
    text.reserve(bytes + 64);
    while (text.size() < bytes) {
        const unsigned r = random() % 100;
        // About 60% words, 35% pieces and 5% line ends. Pieces are picked independently, so braces
        // and groups need not balance, and a word can follow a command directly: "\alpha" and then
        // "the " gives "\alphathe ".
        if (r < 60) {
            text += kWords[random() % (sizeof kWords / sizeof kWords[0])];
            text += ' ';
        } else if (r < 95) {
            text += kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
        } else {
            text += "\r\n";
        }
    }
    // Cuts the overshoot to give exactly the size asked for, which may split the last piece, as in
    // "\U{f6".
    text.resize(bytes);
    return text;
}

void BM_TextRunScan(benchmark::State& state)
{
    static BenchNames names;
    // The record keeps a plain pointer, so the table is static and outlives the scans.
    Services().markup = &names;
    const std::string text = MakeNativeText(10u * 1024u * 1024u);
    std::int64_t tokens = 0;
    for (auto _ : state) {
        TextRun run(text.data(), static_cast<int>(text.size()), nullptr);
        // An end token alone does not stop the loop: one returned before the position reaches the
        // length is counted like any other, and scanning goes on.
        while (run.Next() != kTokEnd || run.Position() < run.Length()) {
            run.Token().consumed = 1;
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    // The count runs on over all iterations, so it is divided to give the tokens of one pass.
    state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens) / static_cast<double>(state.iterations()));
    Services().markup = nullptr;
}
BENCHMARK(BM_TextRunScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
