/*
 * Turns element references into text inside record buffers and back. Writing leaves the format to
 * ElementRef::Serialize; reading isolates one zero-terminated text, and ResolveElementRef takes it
 * apart field by field and attaches the result to the named part's cursor. Read positions advance
 * only after a complete success, so a caller can tell a refused text from a consumed one.
 */
#include "ElementRefText.h"

#include <cstring>
#include <string>
#include <vector>

#include "ElementRef.h"
#include "PartTable.h"
#include "store/TableCursor.h"

ElementRefCodec::~ElementRefCodec() = default;

namespace {

// A decimal number from at up to the next ";" (at least one digit, an
// optional "-"); false when there is none. at moves past the ";".
bool ReadNumberField(const char* text, int length, int& at, long long& value)
{
    int i = at;
    bool negative = false;
    if (i < length && text[i] == '-') {
        negative = true;
        ++i;
    }
    const int digits = i;
    long long number = 0;
    while (i < length && text[i] >= '0' && text[i] <= '9') {
        number = number * 10 + (text[i] - '0');
        // Tested at every digit, so number cannot overflow however long the digits run;
        // 4294967295, the largest 32-bit record number, still passes.
        if (number > 0xFFFFFFFFLL) return false;
        ++i;
    }
    // value and at are set only after this test, so a failed field leaves both as they were.
    if (i == digits || i >= length || text[i] != ';') return false;
    value = negative ? -number : number;
    at = i + 1;
    return true;
}

}  // namespace

bool ResolveElementRef(PartTable& parts, const char*& text, int& length, ElementRef& out)
{
    if (text == nullptr || length <= 0) return false;
    const char* semicolon = static_cast<const char*>(std::memchr(text, ';', static_cast<std::size_t>(length)));
    if (semicolon == nullptr) return false;
    const std::string name(text, static_cast<std::size_t>(semicolon - text));
    const int part = parts.FindPart(name.c_str());
    if (part == 0) return false;
    int at = static_cast<int>(semicolon - text) + 1;
    long long keyLength = 0;
    // The key is taken by its length and must be followed by a semicolon. In "T;2;ab;7;0;" at is 4
    // and the length 2, so position 6 has to hold the semicolon and the record number starts at 7.
    if (!ReadNumberField(text, length, at, keyLength) || keyLength < 0 || keyLength >= kKeySlotSize || at + keyLength >= length ||
        text[at + keyLength] != ';')
        return false;
    const std::string key(text + at, static_cast<std::size_t>(keyLength));
    at += static_cast<int>(keyLength) + 1;
    long long number = 0;
    if (!ReadNumberField(text, length, at, number) || number < 0) return false;
    // -1 tells SetSlot to keep the slot's flag when the text ends after the record number.
    int undo = -1;
    if (at < length && text[at] != '\0') {
        long long flag = 0;
        if (!ReadNumberField(text, length, at, flag)) return false;
        undo = flag != 0 ? 1 : 0;
    }
    // A zero inside the key would cut it short in c_str, so such a key is refused. Attach only
    // provides the slot here; the separate SetSlot makes a failed positioning count. All fields
    // are parsed before out is touched.
    if (key.find('\0') != std::string::npos || !out.Attach(parts.Part(part), 0, nullptr) ||
        !out.SetSlot(static_cast<std::uint32_t>(number), key.c_str(), undo))
        return false;
    text += at;
    length -= at;
    return true;
}

int PartTableRefCodec::AppendElementRef(const ElementRef& ref, ByteBuffer& buffer)
{
    const int size = ElementRef::SerializedSize(ref);
    if (size <= 0) return 0;
    // The 8 spare bytes leave room for key lengths and record numbers with more digits than
    // SerializedSize allows for.
    std::vector<char> text(static_cast<std::size_t>(size) + 8);
    const int written = ElementRef::Serialize(ref, text.data(), static_cast<int>(text.size()));
    if (written > 0) buffer.Append(text.data(), static_cast<std::uint32_t>(written));
    return written;
}

bool PartTableRefCodec::ReadElementRef(const ByteBuffer& buffer, std::uint32_t& position, std::uint32_t, ElementRef& out)
{
    if (position >= buffer.GetLength()) return false;
    const char* start = buffer.GetData() + position;
    const std::uint32_t left = buffer.GetLength() - position;
    const void* zero = std::memchr(start, '\0', left);
    if (zero == nullptr) return false;
    const char* text = start;
    int length = static_cast<int>(static_cast<const char*>(zero) - start);
    if (!ResolveElementRef(parts_, text, length, out)) return false;
    // Moves past the zero and not just to where the parsing stopped, so anything after the last
    // semicolon read is skipped and the next field starts cleanly.
    position += static_cast<std::uint32_t>(static_cast<const char*>(zero) - start) + 1;
    return true;
}
