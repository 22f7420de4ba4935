// SearchCounters: the counters and switches of a find-and-replace walk as
// the document model reads and counts them. The walk marks each hit and
// counts each replacement here; a replacement that waits for the user's
// confirmation leaves its request in the pending slot.
#pragma once

#include <cstdint>
#include <memory>

#include "EditContext.h"
#include "EngineRequest.h"

class SearchCounters {
public:
    // The states that Mark and Step leave.
    static constexpr std::int32_t kStateFound = 1;
    static constexpr std::int32_t kStateReplaced = 2;
    // Decision codes of a confirmed replacement.
    static constexpr std::int32_t kDecisionNone = 0;
    static constexpr std::int32_t kDecisionSkip = 2;

    SearchCounters() = default;
    virtual ~SearchCounters();
    SearchCounters(const SearchCounters&) = delete;
    SearchCounters& operator=(const SearchCounters&) = delete;

    // Set: state 1 and one more counted mark. Clear: state 0.
    void Mark(bool flag);
    // Kind 1 clears the value and gives 0; kinds 3 and 4 (4 also clears the
    // further field) set state 2 and count one more step, giving the new
    // count; any other kind gives kind - 4.
    std::int32_t Step(std::int32_t kind);

    std::int32_t state = 0;
    std::int32_t value = 0;
    std::int32_t markCount = 0;
    std::int32_t stepCount = 0;
    std::int32_t further = 0;
    // Replacements wait for the user while this is set ...
    std::uint8_t confirm = 0;
    // ... until the user's decision arrives (0 none yet, 2 skip this one).
    std::int32_t decision = 0;
    // 2: replace the content as it stands, without rebuilding the groups
    // around the match.
    std::int32_t mode = 0;
    // The confirmation request of a replacement that waits.
    std::unique_ptr<EngineRequest> pending;
};

// The find state that the editing executor hands to the node operations;
// the node operations see only its counters.
class FindState : public SearchCounters {
public:
    // Phases of a find-and-replace step.
    static constexpr std::int32_t kPhaseFind = 1;
    static constexpr std::int32_t kPhaseReplace = 2;
    static constexpr std::int32_t kPhaseReplaceAll = 3;
    // The option bit that searches backwards.
    static constexpr std::uint32_t kOptionBackwards = 4;
    // Option bits the matcher reads: 1 matches the case exactly, 8 whole
    // words only.
    static constexpr std::uint32_t kOptionExactCase = 1;
    static constexpr std::uint32_t kOptionWholeWords = 8;

    FindState() = default;
    ~FindState() override;

    // What the paragraph's find-and-replace step reads and leaves (the
    // counters above are what the node operations see).
    std::int32_t phase = kPhaseFind;
    // 1: the search first steps one character from the start; 2 (with
    // the flag): it starts at the far end of the selection.
    std::int32_t findMode = 0;
    // The comparison and merging of the paragraph's tags with the
    // pattern's and the replacement's.
    MergeState tagMatch;
    // Set once this occurrence's tags and content were replaced; 2: the
    // selection collapses behind the replacement.
    std::int32_t replaceDone = 0;
    // 1 to 3 content, 4 and 6 a tag or mathematics, 5 remove tags.
    std::int32_t replaceKind = 0;
    std::uint32_t options = 0;
    std::uint8_t flag = 0;
    // Whether the last find found something.
    std::uint8_t found = 0;
};
