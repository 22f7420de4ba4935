// What the paragraph's editing requests and searches ask of objects that
// the layers around the model supply: the lead-in's tag-driven operations,
// and the matcher and found-text record of "find next".
#pragma once

#include <cstdint>

#include "ByteBuffer.h"

class DocumentContext;
class DocumentServices;

// The lead-in node implements this beside the node operations, so that the
// paragraph can keep the lead-in in step with its text tags. A lead-in
// without it is treated as showing every text tag: it stays while text tags
// remain and goes with the last one.
class LeadinControl {
public:
    virtual ~LeadinControl();
    // Rebuilds the lead-in from the context's text tags; false when no text
    // tag is left to show.
    virtual bool RefreshFromContext(DocumentContext* context, DocumentServices* services) = 0;
    // Sets the levels from the context's text tags; value 0 keeps the
    // current level's text (a new tag of the same lead-in kind). False
    // refuses the new tag.
    virtual bool SetLevelsFromContext(DocumentContext* context, DocumentServices* services, std::int32_t value) = 0;
    // Whether the lead-in's text is shown (0 or 1).
    virtual std::uint8_t Shown() const = 0;
    virtual void SetShown(std::uint8_t shown) = 0;
};

// Find next: the record that collects what the search passed and the text
// of the piece last looked at (pointer argument 2 of request ReqFind).
class FoundTextRecord {
public:
    virtual ~FoundTextRecord();
    // The characters passed so far are counted here.
    virtual void AddPassed(std::int32_t count) { passed += count; }
    // The plain text of a piece (16-bit units, high byte first).
    virtual void SetPiece(const ByteBuffer& text);

    std::int32_t passed = 0;
    ByteBuffer piece;
};

// Find next: the matcher of pointer argument 0 of request ReqFind, asked about
// each piece once the record holds its text.
class FoundTextMatcher {
public:
    virtual ~FoundTextMatcher();
    virtual bool Matches(const FoundTextRecord& record) = 0;
};
