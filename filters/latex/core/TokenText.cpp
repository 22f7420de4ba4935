/*
 * Reads and edits a paragraph header at the front of a token: three decimal digits, then "<p",
 * attributes written as name="value", and ">". The digits count the whole header, themselves
 * included, so reading goes by them and an edit must bring them up to date after moving bytes.
 * Reading works on a buffer or on plain text, while editing needs a buffer that is not locked for
 * writing. A header has to be begun before attributes can be added, and setting an attribute is
 * built from a search, a removal and an addition at the end.
 */
#include "TokenText.h"

#include <cstring>

#include "ByteBuffer.h"
#include "TextString.h"

namespace {

// An attribute name may not be empty or hold a character that the header's own syntax uses, since
// the search relies on the blank before a name and the "=" after it.
bool IsValidName(const char* name)
{
    if (!name || !*name) return false;
    for (const char* p = name; *p; ++p) {
        if (*p == ' ' || *p == '=' || *p == '"' || *p == '>' || *p == '<') return false;
    }
    return true;
}

// An empty value is allowed, but a quote inside would end the value early and upset the quote
// tracking in GetAttribute.
bool IsValidValue(const char* value) { return value && !std::strchr(value, '"'); }

}  // namespace

// Anything but a digit counts as 0 and keeps its place, so "0a7" gives 7. The three bytes must
// exist, because no end of text is checked here.
int ReadLength3(const char* text, int offset)
{
    int value = 0;
    for (int i = 0; i < 3; ++i) {
        const char c = text[offset + i];
        value = value * 10 + ((c >= '1' && c <= '9') ? c - '0' : 0);
    }
    return value;
}

// The value wraps to 0 to 999, so 1042 is written as "042" and -1 as "999". Callers that must not
// wrap check the length first.
void WriteLength3(char* text, int offset, int value)
{
    value %= 1000;
    if (value < 0) value += 1000;
    text[offset] = static_cast<char>('0' + value / 100);
    text[offset + 1] = static_cast<char>('0' + value / 10 % 10);
    text[offset + 2] = static_cast<char>('0' + value % 10);
}

int CompareText(const char* a, const char* b)
{
    const int r = std::strcmp(a, b);  // compares as unsigned characters
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

TaggedStreamWriter::TaggedStreamWriter(ByteBuffer* buffer) : buffer_(buffer) {}

TaggedStreamWriter::TaggedStreamWriter(const char* text) : text_(text), detached_(1) {}

const char* TaggedStreamWriter::Data(int& available) const
{
    if (detached_) {
        if (!text_) {
            available = 0;
            return nullptr;
        }
        // Never look past the text's zero nor past the longest header.
        available = static_cast<int>(strnlen(text_, kMaxHeaderLength + 1));
        return text_;
    }
    if (!buffer_ || !buffer_->GetData()) {
        available = 0;
        return nullptr;
    }
    available = static_cast<int>(buffer_->GetLength());
    return buffer_->GetData();
}

int TaggedStreamWriter::HeaderLength() const
{
    int available = 0;
    const char* data = Data(available);
    if (!data || available < 3) return 0;
    return ReadLength3(data, 0);
}

// Occurrences count from 1. On failure the value is empty, and both positions keep what the caller
// put in them. In 022<p type="texpara" > the "=" is at 10, so the name starts at 6 and the closing
// quote, given as valueEnd, is at 19.
bool TaggedStreamWriter::GetAttribute(const char* name, int occurrence, TextString& value, int& nameStart, int& valueEnd) const
{
    value.Empty();
    int available = 0;
    const char* data = Data(available);
    if (!data || !name || !*name || occurrence < 1 || available < 3) return false;
    int length = ReadLength3(data, 0);
    if (length > available) length = available;  // a header that claims more than is there
    const int nameLength = static_cast<int>(std::strlen(name));

    bool quoted = false;
    int found = 0;
    for (int pos = 3; pos < length; ++pos) {
        const char c = data[pos];
        // An "=" inside a quoted value must not be taken for the end of a name.
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (c != '=' || quoted) continue;
        // The name must end just before "=" and have a blank in front.
        const int start = pos - nameLength;
        // The blank in front keeps a search for "tag" from matching the end of a longer name.
        if (start < 1 || data[start - 1] != ' ') continue;
        if (std::memcmp(data + start, name, static_cast<size_t>(nameLength)) != 0) continue;
        if (++found != occurrence) continue;
        int open = pos + 1;
        while (open < length && data[open] != '"') ++open;
        int close = open + 1;
        while (close < length && data[close] != '"') ++close;
        if (close >= length) return false;  // the value is not closed inside the header
        value = TextString(data + open + 1, close - open - 1);
        nameStart = start;
        valueEnd = close;
        return true;
    }
    return false;
}

bool TaggedStreamWriter::GetAttribute(const char* name, int occurrence, TextString& value) const
{
    int nameStart = 0;
    int valueEnd = 0;
    return GetAttribute(name, occurrence, value, nameStart, valueEnd);
}

bool TaggedStreamWriter::CanWrite() const { return !detached_ && buffer_ && !buffer_->IsLocked(ByteBuffer::kLockWrite); }

// Gives -1 unless the digits, the "<p" and the final ">" agree, so edits that rely on length - 1
// being the ">" can go ahead.
int TaggedStreamWriter::EditableHeaderLength() const
{
    if (!CanWrite()) return -1;
    int available = 0;
    const char* data = Data(available);
    if (!data || available < 6) return -1;
    const int length = ReadLength3(data, 0);
    if (length < 6 || length > available || data[3] != '<' || data[4] != 'p' || data[length - 1] != '>') return -1;
    return length;
}

bool TaggedStreamWriter::WriteDigits(int length)
{
    char* data = buffer_->LockWrite();
    if (!data) return false;
    WriteLength3(data, 0, length);
    buffer_->UnlockWrite();
    return true;
}

// n is the total capacity wanted, not the room to add.
bool TaggedStreamWriter::Reserve(int n)
{
    if (!CanWrite() || n < 0) return false;
    if (buffer_->GetCapacity() >= static_cast<std::uint32_t>(n)) return true;
    return buffer_->Reserve(static_cast<std::uint32_t>(n));
}

// Starts the token anew: the buffer's length becomes that of the header. The digits are filled in
// once the length is known, so a plain header is "007<p >". A tag is used only with the texpara
// kind.
bool TaggedStreamWriter::BeginParagraph(int kind, const char* tag)
{
    if (!CanWrite() || (kind != kHeaderPlain && kind != kHeaderTextPara)) return false;
    std::string header = "000<p ";
    if (kind == kHeaderTextPara) {
        header += "type=\"texpara\" ";
        if (tag && *tag) {
            if (!IsValidValue(tag)) return false;
            header += "tag=\"";
            header += tag;
            header += "\" ";
        }
    }
    header += '>';
    const int length = static_cast<int>(header.size());
    if (length > kMaxHeaderLength || !Reserve(length)) return false;
    WriteLength3(header.data(), 0, length);
    char* data = buffer_->LockWrite();
    if (!data) return false;
    std::memcpy(data, header.data(), header.size());
    buffer_->UnlockWrite();
    buffer_->SetLength(static_cast<std::uint32_t>(length));
    return true;
}

// Does not look for an attribute of the same name, so a repeated call adds another occurrence.
// Adding tag with value x to "007<p >" inserts 8 bytes and gives 015<p tag="x" >.
bool TaggedStreamWriter::AddAttribute(const char* name, const char* value)
{
    if (!IsValidName(name) || !IsValidValue(value)) return false;
    const int length = EditableHeaderLength();
    if (length < 0) return false;
    const char* data = buffer_->GetData();
    const bool blankBefore = data[length - 2] == ' ';

    std::string piece;
    if (!blankBefore) piece += ' ';
    piece += name;
    piece += "=\"";
    piece += value;
    piece += "\" ";
    const int newLength = length + static_cast<int>(piece.size());
    if (newLength > kMaxHeaderLength) return false;
    if (!Reserve(static_cast<int>(buffer_->GetLength()) + static_cast<int>(piece.size()))) return false;
    // Insert before the closing ">", which then follows the new blank.
    if (!buffer_->Splice(static_cast<std::uint32_t>(length - 1), 0, piece.data(), static_cast<std::uint32_t>(piece.size()))) return false;
    return WriteDigits(newLength);
}

bool TaggedStreamWriter::RemoveAttribute(const char* name, int occurrence)
{
    TextString value;
    int nameStart = 0;
    int valueEnd = 0;
    const int length = EditableHeaderLength();
    if (length < 0 || !GetAttribute(name, occurrence, value, nameStart, valueEnd)) return false;
    // From the blank before the name up to and including the closing quote.
    const int from = nameStart - 1;
    // The blank after the value stays and separates what follows. In 015<p tag="x" > bytes 5 to 12
    // go, which leaves "007<p >".
    const int count = valueEnd + 1 - from;
    if (!buffer_->Splice(static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(count), nullptr, 0)) return false;
    return WriteDigits(length - count);
}

// An occurrence that is not found is added. A changed one becomes the last of its name, which
// renumbers any others.
bool TaggedStreamWriter::SetAttribute(const char* name, int occurrence, const char* value)
{
    if (!IsValidName(name) || !IsValidValue(value)) return false;
    const int length = EditableHeaderLength();
    if (length < 0) return false;
    TextString old;
    int nameStart = 0;
    int valueEnd = 0;
    if (!GetAttribute(name, occurrence, old, nameStart, valueEnd)) return AddAttribute(name, value);
    if (CompareText(old.c_str(), value) == 0) return true;

    // The attribute leaves its place (with the blank that follows it) and
    // is added again at the end, after the attributes that followed it.
    int restStart = valueEnd + 1;
    if (restStart < length - 1 && buffer_->GetData()[restStart] == ' ') ++restStart;
    const int removed = restStart - nameStart;
    const int nameLength = static_cast<int>(std::strlen(name));
    const int valueLength = static_cast<int>(std::strlen(value));
    // The 4 stands for "=", two quotes and the blank after them; one more is needed when no blank
    // will precede the ">". Changing x to yy in 015<p tag="x" > gives 15 - 8 + 3 + 2 + 4 = 16.
    const int newLength = length - removed + nameLength + valueLength + 4 +
                          (buffer_->GetData()[length - 2] == ' ' || restStart == length - 1 ? 0 : 1);
    if (newLength > kMaxHeaderLength) return false;
    // Make all the room first, so that the edit cannot fail half-way.
    if (!Reserve(static_cast<int>(buffer_->GetLength()) + nameLength + valueLength + 5)) return false;
    if (!buffer_->Splice(static_cast<std::uint32_t>(nameStart), static_cast<std::uint32_t>(removed), nullptr, 0)) return false;
    // The digits must be right before AddAttribute runs, as it finds the closing ">" through them.
    if (!WriteDigits(length - removed)) return false;
    return AddAttribute(name, value);
}
