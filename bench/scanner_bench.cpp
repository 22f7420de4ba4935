// Speed of the command scanner and the macro reader over a 5 MB LaTeX
// document: every command is found with its arguments, definitions are
// stored and user macros expanded in the input buffer, as the reader does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "CommandScanner.h"
#include "KeywordTables.h"
#include "MacroReader.h"

namespace {

constexpr std::size_t kDocumentSize = 5u << 20;

// Sections, paragraphs, inline and display mathematics, lists, comments
// and the document's own macros, repeated up to the size.
const std::string& Document()
{
    static const std::string document = [] {
        std::string text = "\\documentclass{article}\n"
                           "\\newcommand{\\vect}[1]{\\mathbf{#1}}\n"
                           "\\newcommand{\\pair}[2][0]{(#1,#2)}\n"
                           "\\def\\norm#1{\\left\\| #1 \\right\\|}\n"
                           "\\begin{document}\n";
        const char* chunk = "\\section{Results for $n \\geq 2$}\\label{sec:results}\n"
                            "We now show that the sequence $\\{a_n\\}$ converges. Let $\\vect{x} \\in "
                            "\\mathbb{R}^n$ and write \\pair{a} for the pair and \\pair[b]{c} for the other; "
                            "the norm \\norm{\\vect{x}} is \\emph{finite} by Lemma~\\ref{lem:bound}.\n"
                            "% a remark on the proof\n"
                            "\\begin{equation}\n"
                            "  \\int_0^1 \\frac{f(x)}{1+x^2}\\,dx = \\sum_{k=1}^{\\infty} \\frac{(-1)^k}{k^2}\n"
                            "\\end{equation}\n"
                            "\\begin{itemize}\n"
                            "\\item[a)] first case, see \\cite{knuth84};\n"
                            "\\item second case \\\\[2pt] with a break.\n"
                            "\\end{itemize}\n"
                            "$$ \\sqrt[3]{\\alpha + \\beta} = {1 \\over 2} $$\n"
                            "\n";
        while (text.size() < kDocumentSize) text += chunk;
        text += "\\end{document}\n";
        return text;
    }();
    return document;
}

// The document is fed line by line as the reader feeds it: the input buffer
// holds the lines not yet consumed, and is emptied when they are.
void BM_ScanDocument(benchmark::State& state)
{
    const std::string& document = Document();
    CommandScanner scanner(0x10000);
    ArgumentExtent arguments[CommandScanner::kMaxArguments + 1];
    std::size_t commands = 0;
    for (auto _ : state) {
        ReaderDictionary& dictionary = CreateReaderDefinitions();
        MacroReader macros(scanner, dictionary);
        MemoryLineSource source(document);
        scanner.Reset();
        scanner.SetSource(&source);
        int position = 0;
        for (;;) {
            char* text = scanner.Buffer();
            int bufferEnd = scanner.Length();
            int start = 0;
            int end = 0;
            const int code = scanner.NextCommand(text, position, false, start, end, arguments, bufferEnd, 0);
            if (code == ScanCode::kEndOfText) {
                scanner.Reset(scanner.FilePosition(scanner.Length()));
                position = 0;
                if (scanner.ReadMoreInput() == CommandScanner::kInputEnd) break;
                continue;
            }
            ++commands;
            int last = end;
            for (int i = 0; arguments[i].kind != ArgumentKind::kEnd; ++i) {
                if (arguments[i].start >= 0) last = std::max(last, arguments[i].end);
            }
            position = last + 1;
            if (code == 1172 || code == 1509) {
                macros.DefineMacro(0, text, start, arguments);
            } else if (code == ScanCode::kUserMacro) {
                const auto* record = static_cast<const MacroRecord*>(scanner.LastRecord());
                if (record->keep == 0 && !record->body.IsEmpty()) {
                    macros.ExpandMacro(text, start, last, arguments, *record, bufferEnd);
                    position = start;
                }
            }
        }
        if (scanner.Error() != 0) state.SkipWithError("the scanner raised an error");
        macros.ResetExpansionBudget();
        FreeReaderDefinitions();
    }
    benchmark::DoNotOptimize(commands);
    state.counters["commands"] = static_cast<double>(commands) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(document.size()));
}
BENCHMARK(BM_ScanDocument)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
