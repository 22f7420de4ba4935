// The mathprep engine over arbitrary documents: the tokenizer with main
// control, macros, conditionals, groups and alignments, under the LaTeX
// format file (its definition commands, verbatim, text arguments).
// Formulas stay TeX (route "pass"), so no converter is started.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "mathprep/Program.h"
#include "mathprep/engine/Engine.h"
#include "mathprep/io/ByteFiles.h"

namespace {
std::string LatexFormat()
{
    std::ifstream in(LW_MATHPREP_FORMAT, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str() + "\\catcode`\\@=11 \\zks@inline@proc={pass}\\catcode`\\@=12\n";
}
const char kPlainFormat[] = "\\catcode`\\@=11 \\zks@dobraces=1 \\zks@dollar=36 \\zks@inline@proc={pass}\n"
                            "\\zks@everycellstart={\\zkstag{<td>}}\\zks@everycellend={\\zkstag{</td>}}\n"
                            "\\def\\begin#1{\\zkstag{\\begin{#1}}}\\def\\[{$$}\\def\\]{$$}\n";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string messages;
    messages.clear();
    mathprep::SetMessageCapture(&messages);
    // Runaways are stopped sooner than in a real run, to keep each input short.
    mathprep::g_limits.expansions = 200000;
    mathprep::g_limits.nodes = 200000;
    mathprep::g_limits.tokenListLength = 200000;
    mathprep::g_input.maxDepth = 2000;
    std::string doc(reinterpret_cast<const char*>(data), size);
    static const std::string latex = LatexFormat();
    std::string defs;
    // The first byte chooses the format: mostly the LaTeX one.
    mathprep::RunOnTexts(size > 0 && data[0] == '!' ? std::string(kPlainFormat) : latex, doc, &defs);
    return 0;
}
