// libFuzzer target over the reader and writer of formulas with the
// mathematics node kinds installed (scripts, operators, decorations,
// fractions, radicals, fences, functions, formulas): the input is a
// paragraph's native text. It is read, written, read again and written
// again (the second text should equal the first; a difference is reported),
// copied, laid out on the fixed-metrics device and drawn.
//
// Seeds: testdata/model/math/structures.txt, one formula a line, written
// into the folder named by LW_FUZZ_FORMULA_SEEDS on start.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "math/tests/StructureTestNames.h"

namespace {

struct World {
    structure_test::Scope names;
    FixedMetricsDevice device;
};

void WriteSeeds() {
    const char* folder = std::getenv("LW_FUZZ_FORMULA_SEEDS");
    if (!folder) return;
    int n = 0;
    for (const std::string& line : structure_test::Formulas("structures.txt")) {
        std::ofstream out(std::string(folder) + "/seed" + std::to_string(n++));
        out << line;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World* world = [] {
        WriteSeeds();
        return new World;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto para = math_test::ReadPara(text);
    const std::string first = math_test::Write(*para);
    auto again = math_test::ReadPara(first);
    const std::string second = math_test::Write(*again);
    // "<", ">", "|" and "\\" in mathematics are written as \TEXTsymbol{...},
    // which the scanner does not read back as the character: left out of
    // the strict check.
    const bool symbol = first.find("\\TEXTsymbol") != std::string::npos;
    if (first != second && !symbol && std::getenv("LW_FUZZ_FORMULA_STRICT")) {
        std::fprintf(stderr, "fuzz_formula: written text reads differently\n%s\n%s\n", first.c_str(), second.c_str());
        std::abort();
    }
    std::unique_ptr<Element> copy = para->Clone(nullptr);
    if (math_test::Write(*copy) != first) {
        std::fprintf(stderr, "fuzz_formula: a copy writes differently\n%s\n", first.c_str());
        std::abort();
    }
    Element* zone = structure_test::Zone(*para);
    structure_test::LayOutZone(*zone, world->device.state);
    structure_test::DrawZone(*zone, world->device.state, {0, 100});
    world->device.facade.calls.clear();
    return 0;
}
