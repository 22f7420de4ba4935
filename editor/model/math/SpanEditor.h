// SpanEditor: the pattern matcher of find and replace. It walks a stretch
// of the document forward or backward with a cursor in the pattern (a
// list) and reports where a complete occurrence starts and ends. Each
// document item is compared with the pattern item under the cursor through
// the items' own FindPattern, and the text tags in force at both must
// agree (SpanEditorState). Match mode 3 looks for an occurrence anywhere in
// the stretch and inside the items it passes; modes 0-2 look at the start
// of the stretch only (0 the whole of it).
#pragma once

#include <cstdint>

#include "text/SpanEditorState.h"

class AttrChain;
class DocumentContext;
class Element;

class SpanEditor {
public:
    static constexpr std::uint32_t kBackward = 4;
    // Whole words only: each word compares itself whole (the words' own
    // bit 2), while the stretch is still searched through.
    static constexpr std::uint32_t kWholeWords = 8;

    SpanEditor(Element* pattern, std::uint32_t flags, std::int32_t matchMode);

    // The compare mode handed to the items (see the modes of
    // WordText::FindPattern).
    std::int32_t CompareMode() const { return compareMode_; }
    std::int32_t PartCount() const { return partCount_; }

    // True when an occurrence lies in root between from and to (null: the
    // ends); its ends are new positions in root (the caller owns them).
    bool Run(Element* root, AttrChain* from, AttrChain* to, AttrChain** outStart, AttrChain** outEnd, DocumentContext* context);

    // Installs the matcher for ListNode::FindPattern.
    static void Install();

private:
    bool MatchAt(Element* root, int first, const SpanEditorState& path, DocumentContext* context, int& last, AttrChain** innerStart,
                 AttrChain** innerEnd);
    bool Search(Element* root, int from, int to, const SpanEditorState& path, AttrChain** outStart, AttrChain** outEnd,
                DocumentContext* context, int depth);

    Element* pattern_ = nullptr;
    std::uint32_t flags_;
    std::int32_t matchMode_;
    std::int32_t partCount_ = 0;
    std::int32_t compareMode_ = 0;
    SpanEditorState patternPath_;
};
