// The style editor's style files: reading and writing a style of 2,000
// items (paragraphs, fonts, counters and divisions, a quarter each).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "StyleFile.h"

namespace {

// Grows a sample style to 2,000 items, turns it into text once, then times parsing that text and
// writing it back. Letters supplies distinct item names by writing a number in base 26 with a to z
// as digits: 0 gives "a", 25 gives "z" and 26 gives "ba". Each style is made current before it is
// read, and the current style is cleared and the items destroyed before the next one is set up.
std::string Letters(int n)
{
    std::string s;
    do {
        s.insert(s.begin(), static_cast<char>('a' + n % 26));
        n /= 26;
    } while (n > 0);
    return s;
}

std::string BigStyle()
{
    // The sink and the handlers are set only here, so BigStyle has to run before the timed loop,
    // which reads with the same ones.
    SetWarningSink([](const std::string&) {});
    RegisterStandardHandlers();
    StyleItemSet style;
    SetCurrentStyle(&style);
    std::ifstream in(std::string(LW_TESTDATA_DIR) + "/stylesmith/article.sty", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    ReadStyleFile(style, text.str());
    const int base = static_cast<int>(style.Items().size());
    // The count starts from what the sample file gave: with 40 items read, i would run from 0 to
    // 1959, adding "xa", "xb", "xc" and so on.
    for (int i = 0; base + i < 2000; ++i) {
        const std::string name = "x" + Letters(i);
        switch (i % 4) {
        // The sample file has to define BodyText and HeadingFont, since the clones are made
        // straight from what FindItem returns.
        case 0: style.DefineItem(style.FindItem("BodyText")->Clone(name)); break;
        case 1: style.DefineItem(style.FindItem("HeadingFont")->Clone(name)); break;
        case 2: {
            auto* c = new CCounter(name);
            c->SetDefaults();
            style.DefineItem(c);
            break;
        }
        default: {
            auto* d = new CDivision(name);
            d->SetDefaults();
            style.DefineItem(d);
            break;
        }
        }
    }
    // The text is taken while the items still exist; the next two calls tear the style down.
    std::string result = WriteStyleText(style);
    SetCurrentStyle(nullptr);
    DestroyAllStyleItems();
    return result;
}

void BM_ReadAndWriteStyle(benchmark::State& state)
{
    const std::string text = BigStyle();
    size_t items = 0;
    for (auto _ : state) {
        StyleItemSet style;
        SetCurrentStyle(&style);
        ReadStyleFile(style, text);
        items = style.Items().size();
        std::string written = WriteStyleText(style);
        benchmark::DoNotOptimize(written);
        SetCurrentStyle(nullptr);
        DestroyAllStyleItems();
    }
    state.counters["items"] = static_cast<double>(items);
    // Only the text read is counted, not the text written, though both steps are timed.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadAndWriteStyle)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
