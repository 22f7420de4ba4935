// The checks the formula fuzzer runs on each input, shared with the test
// that replays its finds: the text is read, written, read again and written
// again, copied, laid out on the fixed-metrics device and drawn; points
// over each item of the formula must find positions whose offsets lie in
// the item's reach.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "AttrChain.h"
#include "StructureTestNames.h"

namespace structure_test {

// The first fault found, or "" when the text passes. strict: the written
// text must read back to the same text.
inline std::string CheckFormula(const std::string& text, FixedMetricsDevice& device, bool strict)
{
    auto para = math_test::ReadPara(text);
    const std::string first = math_test::Write(*para);
    auto again = math_test::ReadPara(first);
    const std::string second = math_test::Write(*again);
    // "<", ">", "|" and "\\" in mathematics are written as \TEXTsymbol{...},
    // which the scanner does not read back as the character: left out of
    // the strict check.
    const bool symbol = first.find("\\TEXTsymbol") != std::string::npos;
    if (strict && first != second && !symbol) return "written text reads differently\n" + first + "\n" + second;
    std::unique_ptr<Element> copy = para->Clone(nullptr);
    if (math_test::Write(*copy) != first) return "a copy writes differently\n" + first;
    Element* zone = Zone(*para);
    TextDrawState* state = &device.state;
    LayOutZone(*zone, *state);
    DrawZone(*zone, *state, {0, 100});
    device.facade.calls.clear();
    // Points over each item, above, on and below its baseline.
    for (int i = 1; i <= zone->ChildCount(); ++i) {
        Element* item = zone->ChildAt(i);
        if (!item) continue;
        Extent box;
        item->GetExtent(box, state->Key());
        // A decoration is as wide as its mark and content wider than the
        // mark reaches past it: the reach is the item's width plus its
        // widest part.
        std::int32_t reach = box.width;
        for (int j = 1; j <= item->PeekChildCount(); ++j) {
            Extent part;
            if (Element* child = item->PeekChild(j)) child->GetExtent(part, state->Key());
            reach = std::max(reach, part.width + box.width);
        }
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
                if (offset.first < 0 || offset.first > reach) {
                    return "a hit at " + std::to_string(x) + " gives offset " + std::to_string(offset.first) + " outside " +
                           std::to_string(reach) + "\n" + first;
                }
            }
        }
    }
    return "";
}

}  // namespace structure_test
