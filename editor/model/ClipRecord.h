// ClipRecord: content that an edit removed (or an old paragraph tag) with
// the positions where it belongs. The range operations of the containers
// fill it; undo information is kept as its text form.
#pragma once

#include <cstdint>
#include <memory>

class AttrChain;
class DocumentContext;
class Element;
class TagProperties;
class TextString;
struct TagRef;

class ClipRecord {
public:
    // Kinds of record.
    static constexpr std::int32_t kForwardDeletion = 1;
    static constexpr std::int32_t kBackwardDeletion = 2;
    static constexpr std::int32_t kReplaced = 3;
    static constexpr std::int32_t kParagraphTag = 5;

    ClipRecord() = default;
    // Clear(true).
    virtual ~ClipRecord();
    ClipRecord(const ClipRecord&) = delete;
    ClipRecord& operator=(const ClipRecord&) = delete;

    // Kind and partial become 0; with free the list, both positions and the
    // tag are destroyed; all four pointers become null either way (without
    // free their owner is whoever took them).
    void Clear(bool free);
    // Stores the four values (taking ownership) and nulls the tag.
    void Set(std::int32_t kind, Element* list, AttrChain* start, AttrChain* end);
    // Clear(true), then the partial flag and either the tag (kind 5) or
    // kind, list, start and end taken over as they are; the caller then
    // clears other with Clear(false).
    void CopyFrom(const ClipRecord& other);

    // The text form: "TAG:" (kind 5) or "LST:", the payload (the tag's name
    // or the list's storage text) behind its length, then the start and the
    // end position texts behind theirs. A record whose payload or position
    // text does not fit a length field writes nothing (empty text).
    TextString WriteText() const;
    // Reads a text of that form into this record (cleared first, kind 0):
    // the list as a LIST read from the payload, the tag by its name, the
    // positions resolved on root. False for another prefix, a field that is
    // cut short or malformed, text left over behind the end position, an
    // unreadable list, an unknown tag name or a position that does not
    // resolve; the record is then empty.
    bool ReadText(const TextString& text, DocumentContext* context, TagProperties* tagProperties, Element* root);

    Element* list = nullptr;
    TagRef* tag = nullptr;
    AttrChain* start = nullptr;
    AttrChain* end = nullptr;
    std::int32_t kind = 0;
    std::uint8_t partial = 0;
};
