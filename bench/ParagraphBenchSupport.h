// The paragraph setup shared by the layout and typing benchmarks: the same
// words on every run, and breaking a whole paragraph into lines on the
// fixed-metrics device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "../editor/model/tests/FixedMetricsDevice.h"
#include "AttrChain.h"
#include "LineLayout.h"
#include "ListNode.h"

namespace paragraph_bench {

constexpr std::int32_t kLineWidth = 600;

// Words of 3 to 10 letters from a fixed seed, so that every run measures
// the same paragraph.
class WordSource {
public:
    std::string Next()
    {
        seed_ = seed_ * 1103515245u + 12345u;
        const int length = 3 + static_cast<int>((seed_ >> 16) % 8);
        std::string text;
        for (int k = 0; k < length; ++k) text += static_cast<char>('a' + (seed_ >> (k + 3)) % 26);
        return text;
    }

private:
    unsigned seed_ = 4711;
};

// Breaks the whole paragraph; the number of lines.
inline int BreakAll(ListNode& para, FixedMetricsDevice& device)
{
    std::unique_ptr<AttrChain> start;
    std::int16_t after = 0;
    int lines = 0;
    while (true) {
        LineState line;
        line.Init();
        line.lineBase = kLineWidth;
        AttrChain* end = nullptr;
        std::int16_t before = 0;
        const bool inside = para.FindLineEnd(device.Key(), &device.state, 1, &line, start.get(), &end, &before, &after, nullptr);
        ++lines;
        std::unique_ptr<AttrChain> owned(end);
        if (!inside || !owned || owned->Index() >= para.ChildCount()) break;
        start = std::move(owned);
    }
    return lines;
}

}  // namespace paragraph_bench
