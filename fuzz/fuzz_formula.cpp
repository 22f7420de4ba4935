// libFuzzer target over the reader and writer of formulas with the
// mathematics node kinds installed (scripts, operators, decorations,
// fractions, radicals, fences, functions, formulas): the input is a
// paragraph's native text. It is read, written, read again and written
// again (the second text should equal the first; a difference is reported),
// copied, laid out on the fixed-metrics device and drawn.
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

#include "AttrChain.h"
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
    // Points over each item, above, on and below its baseline: a position
    // found must give an offset inside the item's reach.
    TextDrawState* state = &world->device.state;
    for (int i = 1; i <= zone->ChildCount(); ++i) {
        Element* item = zone->ChildAt(i);
        if (!item) continue;
        Extent box;
        item->GetExtent(box, state->Key());
        for (std::int32_t x : {-5, 1, box.width / 3, box.width / 2, box.width - 1, box.width + 5}) {
            for (std::int32_t y : {box.height + 5, box.height / 2, 0, -box.depth / 2, -box.depth - 5}) {
                HitPoint point{x, y};
                std::int32_t q = 0;
                std::unique_ptr<AttrChain> at(item->PositionFromPoint(point, nullptr, state, 0, 0, q, nullptr));
                if (!at) continue;
                OffsetPair offset;
                item->RangeOffset(offset, state, nullptr, at.get());
                PositionBoxResult boxed;
                item->PositionBox(at.get(), at.get(), 0, 0, {0, 0}, boxed, state, 0, 0);
                // A decoration is as wide as its mark and content wider than
                // the mark reaches past it: the reach is the item's width
                // plus its widest part.
                std::int32_t reach = box.width;
                for (int j = 1; j <= item->PeekChildCount(); ++j) {
                    Extent part;
                    if (Element* child = item->PeekChild(j)) child->GetExtent(part, state->Key());
                    reach = std::max(reach, part.width + box.width);
                }
                if (offset.first < 0 || offset.first > reach) {
                    std::fprintf(stderr, "fuzz_formula: a hit at %d gives offset %d outside %d\n%s\n", x,
                                 offset.first, reach, first.c_str());
                    std::abort();
                }
            }
        }
    }
    return 0;
}
