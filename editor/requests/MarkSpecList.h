// MarkSpecList: the mark specifications a structural edit hands to the
// document file, one per part that holds marked positions: which range end
// lies in the part, and into which part its positions go back afterwards.
#pragma once

#include <cstdint>

class PartContext;
class EditPosition;

struct MarkSpec {
    // The part's fate in the edit.
    static constexpr std::int32_t kTypeNone = 0;
    static constexpr std::int32_t kTypeKeepHandle = 1;
    static constexpr std::int32_t kTypeJoined = 2;
    static constexpr std::int32_t kTypeReplaced = 3;
    static constexpr std::int32_t kTypeSplitOff = 4;
    // Which range end lies in the part.
    static constexpr std::uint16_t kFirstEnd = 1;
    static constexpr std::uint16_t kSecondEnd = 2;
    static constexpr std::uint16_t kBothEnds = 3;
    static constexpr std::uint16_t kNeitherEnd = 0x8000;

    MarkSpec* next = nullptr;
    PartContext* part = nullptr;
    PartContext* target = nullptr;
    std::int32_t type = 0;
    std::uint16_t flags = 0;
    std::int32_t extra = 0;
};

class MarkSpecList {
public:
    MarkSpecList() = default;
    ~MarkSpecList();
    MarkSpecList(const MarkSpecList&) = delete;
    MarkSpecList& operator=(const MarkSpecList&) = delete;

    // Finds (or, with create, appends) the mark entry of part and overwrites its
    // fields with the arguments that are non-zero. On the way, every spec
    // whose target is part is redirected to target when type is 2, 3 or 4.
    // Null when absent and not created (or when no spec could be made).
    MarkSpec* Note(PartContext* part, std::uint16_t flags, bool create, PartContext* target, std::int32_t type, std::int32_t extra);
    // Specs without a target take the part of second (flags 2 or with the
    // top bit) or else of first. A missing end leaves its specs alone.
    void ResolveTargets(const EditPosition* first, const EditPosition* second);
    void Clear();

    MarkSpec* Head() const { return head; }

private:
    MarkSpec* head = nullptr;
};
