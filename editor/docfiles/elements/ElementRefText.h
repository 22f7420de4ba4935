// Element reference texts in record buffers: how the element index writes
// the references of its entries and reads them back.
//
// ElementRefCodec is what the index needs of the document file; the
// PartTableRefCodec answers it from a document's part table, resolving the
// text "part;keylen;key;recno;undo;" by part name.
#pragma once

#include <cstdint>

#include "ByteBuffer.h"

class ElementRef;
class PartTable;

class ElementRefCodec {
public:
    virtual ~ElementRefCodec();
    // Appends the reference's text and its zero; the bytes appended (0 when
    // the reference stands on no table).
    virtual int AppendElementRef(const ElementRef& ref, ByteBuffer& buffer) = 0;
    // Resolves the zero-terminated text at position into out and moves
    // position past its zero; false (position unchanged) when it cannot.
    virtual bool ReadElementRef(const ByteBuffer& buffer, std::uint32_t& position, std::uint32_t version, ElementRef& out) = 0;
};

// Resolves a reference text against the parts: the part by name (nothing
// consumed when there is none), the key by its length (so it may hold ";"),
// the record number and, when present, the undo flag (else the slot's own
// flag stays). text and length move past the last ";" read.
bool ResolveElementRef(PartTable& parts, const char*& text, int& length, ElementRef& out);

class PartTableRefCodec : public ElementRefCodec {
public:
    explicit PartTableRefCodec(PartTable& parts) : parts_(parts) {}
    int AppendElementRef(const ElementRef& ref, ByteBuffer& buffer) override;
    bool ReadElementRef(const ByteBuffer& buffer, std::uint32_t& position, std::uint32_t version, ElementRef& out) override;

private:
    PartTable& parts_;
};
