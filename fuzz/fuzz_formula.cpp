// libFuzzer target over the reader and writer of formulas with the
// mathematics node kinds installed (scripts, operators, decorations,
// fractions, radicals, fences, functions, formulas): the input is a
// paragraph's native text. It is read, written, read again and written
// again (the second text should equal the first; a difference is reported),
// copied, laid out on the fixed-metrics device and drawn, and points over
// each item must find positions inside the item's reach (FormulaChecks.h).
//
// Seeds: testdata/model/math/structures.txt, one formula a line, written
// into the folder named by LW_FUZZ_FORMULA_SEEDS on start.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "math/tests/FormulaChecks.h"

namespace {

struct World {
    structure_test::Scope names;
    FixedMetricsDevice device;
};

void WriteSeeds()
{
    const char* folder = std::getenv("LW_FUZZ_FORMULA_SEEDS");
    if (!folder) return;
    int n = 0;
    for (const std::string& line : structure_test::Formulas("structures.txt")) {
        std::ofstream out(std::string(folder) + "/seed" + std::to_string(n++));
        out << line;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static World* world = [] {
        WriteSeeds();
        return new World;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string fault = structure_test::CheckFormula(text, world->device, std::getenv("LW_FUZZ_FORMULA_STRICT") != nullptr);
    if (!fault.empty()) {
        std::fprintf(stderr, "fuzz_formula: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
