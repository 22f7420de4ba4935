// What a paragraph parser hands its translator at every reduction: the
// production number, the span of text it covers and, per right-side
// symbol, its value and span. The translator answers the value of the new
// left-side symbol.
#pragma once

#include <cstdint>

namespace writerframe {

// Byte offsets into the paragraph text.
struct Span {
    std::int32_t begin = 0;
    std::int32_t end = 0;
};

// The right-hand side of a reduction: per symbol its value (what the sink
// returned for a nonterminal, -1 for a terminal) and its text span.
struct Symbols {
    const int* values = nullptr;
    const Span* spans = nullptr;
    int count = 0;
};

class ReductionSink {
public:
    virtual ~ReductionSink() = default;
    // Returns the value of the reduced nonterminal.
    virtual int Reduce(int production, Span span, const Symbols& rhs) = 0;
};

}  // namespace writerframe
