// Token text: one paragraph as it crosses the filter interface.
//
//   DDD<p name="value" name="value" >content
//
// DDD is the header's length in bytes (digits included), zero-padded; the
// header runs from offset 3 ("<p") to its closing ">", and the paragraph's
// marked-up LaTeX follows at once. TaggedStreamWriter writes and reads such
// a header; the editor and every filter share it.
#pragma once

#include <cstdint>

class ByteBuffer;
class TextString;

// Header kinds of BeginParagraph.
constexpr int kHeaderPlain = 0;  // "<p >"
constexpr int kHeaderTextPara = 2;  // "<p type="texpara" tag="NAME" >"

// Longest header the three digits can express.
constexpr int kMaxHeaderLength = 999;

class TaggedStreamWriter {
public:
    // Attached mode: the buffer's content is the header (any content after
    // the header is kept behind it by every edit).
    explicit TaggedStreamWriter(ByteBuffer* buffer);
    // Detached, read-only mode over a zero-terminated text.
    explicit TaggedStreamWriter(const char* text);

    bool IsDetached() const { return detached_ != 0; }

    // Starts a new header of kind 0 or 2 at offset 0, dropping whatever the
    // buffer held. False for another kind, in detached mode, or when the
    // tag cannot be written (it holds a double quote).
    bool BeginParagraph(int kind, const char* tag);

    // The number in the first three characters; 0 when there are fewer.
    int HeaderLength() const;

    // The occurrence-th (1-based) attribute called name: its value, the
    // offset where its name begins and the offset of its closing quote.
    bool GetAttribute(const char* name, int occurrence, TextString& value, int& nameStart, int& valueEnd) const;
    bool GetAttribute(const char* name, int occurrence, TextString& value) const;

    // Attribute edits (attached mode only). Names must be non-empty and
    // free of blanks, "=", quotes and ">"; values must hold no double quote.
    bool AddAttribute(const char* name, const char* value);
    bool SetAttribute(const char* name, int occurrence, const char* value);
    bool RemoveAttribute(const char* name, int occurrence);

    // Capacity of the attached buffer at least n.
    bool Reserve(int n);

private:
    // The header's bytes and the number of them that may be read.
    const char* Data(int& available) const;
    // The header length when the header is well formed for editing
    // (digits, "<p", closing ">" inside the buffer); -1 otherwise.
    int EditableHeaderLength() const;
    bool CanWrite() const;
    bool WriteDigits(int length);

    ByteBuffer* buffer_ = nullptr;
    const char* text_ = nullptr;
    std::uint8_t detached_ = 0;
};

// Three characters at offset as a decimal number; characters other than
// the digits 1 to 9 count as 0.
int ReadLength3(const char* text, int offset);
// The value's lowest three decimal digits, zero-padded, at offset.
void WriteLength3(char* text, int offset, int value);
// Byte-wise comparison as unsigned characters: -1, 0 or 1.
int CompareText(const char* a, const char* b);
