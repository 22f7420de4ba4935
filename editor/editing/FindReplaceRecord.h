// The find record of a find/replace sequence (requests ReqBeginFind, ReqFindReplace, ReqEndFind): the
// dialog owns it and passes it in pointer slot 2 (as a FindRecord, its
// first base). The pattern and the replacement are paragraphs of their own
// (DocumentContext) in pointer slots 0 and 1 of request ReqFindReplace; each part's
// step compares and replaces through the paragraph's pattern matcher.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "EditPosition.h"
#include "EngineRequest.h"
#include "SearchCounters.h"

struct FindReplaceRecord : FindRecord {
    // Bit 0x04 of the direction searches backward.
    static constexpr std::uint32_t kBackward = 0x04;
    // Option bits: 0x01 matches the case exactly, 0x02 matches whole
    // words only, 0x04 wraps to the document's edge.
    static constexpr std::uint16_t kExactCase = 0x01;
    static constexpr std::uint16_t kWholeWords = 0x02;
    static constexpr std::uint16_t kWrap = 0x04;
    // Statuses of the last step (besides the paragraph's 0 not found,
    // 1 found, 2 replaced, 5 stopped): the search reached its limit, which
    // lies at the edge of the document in the search direction (3) or
    // inside it (4).
    static constexpr std::int32_t kStatusAtDocumentEdge = 3;
    static constexpr std::int32_t kStatusAtLimit = 4;

    std::uint32_t direction = 0;
    std::uint16_t options = 0;
    std::uint8_t started = 0;
    std::uint8_t restart = 0;
    std::uint8_t keepOrigin = 0;
    // The step goes on with a replace all that stopped for a confirmation:
    // its replacements join the sequence's last undo record, so that one
    // Undo still takes back the whole replace all.
    std::uint8_t joinUndo = 0;
    // The undo record this sequence made last (only compared, never used
    // once it is not the document's current record).
    const void* undoRecord = nullptr;
    // Where caret and range go when the sequence ends (mode 0).
    std::unique_ptr<EditPosition> savedCaret;
    std::unique_ptr<EditPosition> savedOtherEnd;
    std::int32_t status = 0;
    // Occurrences replaced in this sequence.
    std::int32_t replaced = 0;
    // The paragraphs' counters and tag matching.
    FindState state;

    bool Backward() const { return (direction & kBackward) != 0; }
};
