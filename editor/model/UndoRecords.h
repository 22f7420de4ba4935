// Undo records as text. An edit of a paragraph leaves its undo information
// in an UndoStep as two texts: the clip text (ClipRecord::WriteText: the
// removed content or the old paragraph tag with the positions where it
// belongs) and, when the step asks for it, the tag-state text (the
// paragraph tag, the text tags and the lead-in's text). Undoing reads both
// back against the paragraph's current tree (DocumentContext::ApplyUndoStep).
//
// Every length in these texts is a six-character field: "0x" and four
// lower-case hexadecimal digits, or "000000" for zero.
#pragma once

#include <cstdint>
#include <memory>

#include "TextString.h"

class TagProperties;
class EditContext;
struct TagRef;

// One paragraph's part of an undo record. The editing executor makes and
// keeps these; the paragraph's document context fills and reads the texts.
class UndoStep {
public:
    UndoStep() = default;
    virtual ~UndoStep();
    UndoStep(const UndoStep&) = delete;
    UndoStep& operator=(const UndoStep&) = delete;

    std::int32_t kind = 0;
    std::unique_ptr<UndoStep> next;
    TextString clipText;
    TextString tagStateText;
    // Asks the editing operation to write the tag-state text.
    std::uint8_t recordTags = 0;
};

// Tag names, as the undo texts carry them. The document's tag store offers
// this beside its other interfaces; a tag reference finds it through its
// store, a reader through the tag properties it was given or the
// document's tag store.
class TagNameStore {
public:
    virtual ~TagNameStore();
    // The tag's name; false when the tag is not known.
    virtual bool TagName(const TagRef& tag, TextString& out) const = 0;
    // The tag of that name; false when there is none.
    virtual bool TagFromName(const TextString& name, TagRef& out) const = 0;
};

// The width of every length field of the undo texts.
inline constexpr int kUndoLengthWidth = 6;
// The largest length a field can express.
inline constexpr std::uint32_t kUndoMaxLength = 0xFFFF;

// Appends a length field; false (nothing appended) when the length does not
// fit the field.
bool AppendUndoLength(TextString& out, std::uint32_t length);
// Reads the length field at text[at]; false when fewer than six characters
// are left or the field is not a length field.
bool ReadUndoLength(const TextString& text, std::uint32_t at, std::uint32_t& length);

// The name of a tag (through its store); false when it has none.
bool TagNameOf(const TagRef& tag, TextString& out);
// The tag of a name, looked up in the tag properties when they name tags,
// else in the context's document tag store; false when not found.
bool TagOfName(const TextString& name, TagProperties* properties, const EditContext* context, TagRef& out);
