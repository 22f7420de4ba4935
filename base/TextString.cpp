/*
 * Implements a byte string that holds its own length, so it can carry zero bytes, plus a few
 * C-string helpers. Constructors start at the shared empty text and then fill a fresh buffer.
 * Assignments go through AssignBytes, joins through ConcatInto, appends through AppendBytes and
 * substrings through CopyRange. AllocText, SetEmpty and ConcatInto overwrite the buffer pointer
 * without freeing it, so a caller that owns a buffer must free it first or save the pointer.
 * Searches look only at the text before the first zero byte.
 */
#include "TextString.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {
// The one static empty text every empty string points at. It is written to
// only by callers that trust their own length (ReleaseBuffer(0) on an empty
// string writes a zero over the zero), so it stays a valid empty C string.
char gSharedEmpty[1] = {0};

// Capacity counts characters only; the extra byte holds the terminating zero, so text_[capacity_]
// can be written in an owned buffer.
char* NewBuffer(int n) { return static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1)); }

int BoundedLength(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

// Length of the text as the search family sees it: up to the first zero.
int SearchLength(const char* text, int length)
{
    const void* z = std::memchr(text, 0, static_cast<size_t>(length));
    return z ? static_cast<int>(static_cast<const char*>(z) - text) : length;
}

char OtherCase(char c)
{
    // The C library's character functions take an int in the unsigned char range, so a negative
    // char must be converted first.
    unsigned char u = static_cast<unsigned char>(c);
    if (std::islower(u)) return static_cast<char>(std::toupper(u));
    if (std::isupper(u)) return static_cast<char>(std::tolower(u));
    return c;
}
}  // namespace

const TextString EmptyTextString;

const char* SharedEmptyText() { return gSharedEmpty; }

int TextLength(const char* text) { return BoundedLength(text); }

char* UpperCaseText(char* text)
{
    if (!text) return text;
    for (char* p = text; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return text;
}

char* LowerCaseText(char* text)
{
    if (!text) return text;
    for (char* p = text; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return text;
}

void FreeTextBuffer(char* buffer)
{
    // The shared text is static storage, and passing it to free would be undefined behaviour; this
    // test lets callers release text_ without checking where it points.
    if (buffer && buffer != gSharedEmpty) std::free(buffer);
}

bool IsTrimSpace(unsigned char c) { return c == 32 || (c >= 9 && c <= 13); }

// ---------------------------------------------------------------------------
// Construction

TextString::TextString() : length_(0), capacity_(0), text_(gSharedEmpty) {}

TextString::TextString(const TextString& other) : TextString()
{
    // Only length_ bytes are copied, so the new string's capacity equals its length even when the
    // source has room to spare. An empty source leaves the shared text in place.
    if (other.length_ > 0) {
        AllocText(other.length_);
        std::memcpy(text_, other.text_, static_cast<size_t>(other.length_));
    }
}

TextString::TextString(TextString&& other) noexcept : length_(other.length_), capacity_(other.capacity_), text_(other.text_)
{
    // Without this both objects would point at one buffer and both destructors would free it.
    other.SetEmpty();
}

TextString::TextString(const char* text) : TextString()
{
    int n = BoundedLength(text);
    if (n > 0) {
        AllocText(n);
        std::memcpy(text_, text, static_cast<size_t>(n));
    }
}

TextString::TextString(const char* bytes, int count) : TextString()
{
    if (count > 0 && bytes) {
        AllocText(count);
        std::memcpy(text_, bytes, static_cast<size_t>(count));
    }
}

TextString::TextString(char ch, int count) : TextString()
{
    if (count > 0) {
        AllocText(count);
        std::memset(text_, ch, static_cast<size_t>(count));
    }
}

TextString TextString::CutText(const char* text, int n)
{
    TextString s;
    int have = BoundedLength(text);
    if (n <= 0 || have == 0) return s;
    // Room for n characters is reserved even when the text is shorter: CutText("abc", 10) gives
    // length 3 and capacity 10. AllocText sets the length to n, so it is corrected below.
    s.AllocText(n);
    int take = have < n ? have : n;
    std::memcpy(s.text_, text, static_cast<size_t>(take));
    s.text_[take] = 0;
    s.length_ = take;
    return s;
}

TextString::~TextString() { FreeTextBuffer(text_); }

TextString& TextString::operator=(const TextString& other)
{
    if (this != &other) Assign(other);
    return *this;
}

TextString& TextString::operator=(TextString&& other) noexcept
{
    // On self-move the buffer would be freed and then kept as the current text, hence the check.
    if (this != &other) {
        FreeTextBuffer(text_);
        length_ = other.length_;
        capacity_ = other.capacity_;
        text_ = other.text_;
        other.SetEmpty();
    }
    return *this;
}

TextString& TextString::operator=(const char* text)
{
    AssignText(text);
    return *this;
}

// This differs from IsEmpty: a string that was assigned nothing may hold no characters and still
// own its buffer.
bool TextString::UsesSharedEmpty() const { return text_ == gSharedEmpty; }

// ---------------------------------------------------------------------------
// Buffer management

void TextString::AllocText(int n)
{
    if (n <= 0) {
        SetEmpty();
        return;
    }
    // The old pointer is overwritten here. The characters are left uninitialised for the caller to
    // fill; only the terminator is set.
    text_ = NewBuffer(n);
    text_[n] = 0;
    length_ = n;
    capacity_ = n;
}

void TextString::SetEmpty()
{
    text_ = gSharedEmpty;
    length_ = 0;
    capacity_ = 0;
}

void TextString::Empty()
{
    FreeTextBuffer(text_);
    SetEmpty();
}

// Gives room for at least n characters and keeps the current text and length. A caller that writes
// through the pointer calls ReleaseBuffer afterwards to bring length_ back in step; the pointer
// goes stale once the string reallocates or frees its buffer.
char* TextString::GetBuffer(int n)
{
    if (capacity_ >= n) return text_;
    char* old = text_;
    int len = length_;
    text_ = NewBuffer(n);
    // Here n exceeds capacity_, which is at least the length, so the old text fits.
    std::memcpy(text_, old, static_cast<size_t>(len));
    text_[len] = 0;
    capacity_ = n;
    length_ = len;
    FreeTextBuffer(old);
    return text_;
}

void TextString::ReleaseBuffer(int n)
{
    // With -1 the length is measured up to the first zero, so text with embedded zeros needs an
    // explicit n. An explicit n must not exceed the capacity, because the terminator is written at
    // that index.
    if (n == -1) n = BoundedLength(text_);
    if (text_ == gSharedEmpty) {
        // Nothing can have been written into the shared text; keep it empty.
        length_ = 0;
        return;
    }
    length_ = n;
    text_[n] = 0;
}

char* TextString::GetBufferSetLength(int n)
{
    GetBuffer(n);
    // The shared text is still in use here only when n was 0 or less, and then the length stays 0.
    // Otherwise any characters between the old length and n are uninitialised until the caller
    // writes them.
    if (text_ != gSharedEmpty) {
        length_ = n;
        text_[n] = 0;
    }
    return text_;
}

// ---------------------------------------------------------------------------
// Assignment and concatenation

void TextString::AssignBytes(int count, const char* bytes)
{
    if (count <= 0) {
        // Keep an owned buffer (spare capacity stays) but hold no characters.
        length_ = 0;
        text_[0] = 0;
        return;
    }
    if (capacity_ < count) {
        // The source may live in our own buffer: copy before freeing.
        char* fresh = NewBuffer(count);
        std::memcpy(fresh, bytes, static_cast<size_t>(count));
        FreeTextBuffer(text_);
        text_ = fresh;
        capacity_ = count;
    } else {
        // The source may overlap the destination, for example when a string is assigned a tail of
        // its own text, so memmove is needed.
        std::memmove(text_, bytes, static_cast<size_t>(count));
    }
    length_ = count;
    text_[count] = 0;
}

void TextString::Assign(const TextString& other)
{
    if (this == &other) return;
    AssignBytes(other.length_, other.text_);
}

// A null text has length 0, so AssignBytes returns before it reads the pointer.
void TextString::AssignText(const char* text) { AssignBytes(BoundedLength(text), text); }

// Builds the joined text in a new buffer of exactly count1 + count2 characters. The old buffer is
// neither read as such nor freed, which lets AppendBytes pass it in as the first part.
void TextString::ConcatInto(int count1, const char* text1, int count2, const char* text2)
{
    int total = count1 + count2;
    if (total <= 0) {
        SetEmpty();
        return;
    }
    AllocText(total);
    if (count1 > 0) std::memcpy(text_, text1, static_cast<size_t>(count1));
    if (count2 > 0) std::memcpy(text_ + count1, text2, static_cast<size_t>(count2));
}

TextString TextString::Concat(const TextString& a, const TextString& b)
{
    TextString s;
    s.ConcatInto(a.length_, a.text_, b.length_, b.text_);
    return s;
}

TextString TextString::ConcatText(const TextString& a, const char* b)
{
    TextString s;
    s.ConcatInto(a.length_, a.text_, BoundedLength(b), b);
    return s;
}

TextString TextString::TextConcat(const char* a, const TextString& b)
{
    TextString s;
    s.ConcatInto(BoundedLength(a), a, b.length_, b.text_);
    return s;
}

TextString TextString::CharConcat(char a, const TextString& b)
{
    TextString s;
    s.ConcatInto(1, &a, b.length_, b.text_);
    return s;
}

TextString TextString::ConcatChar(const TextString& a, char b)
{
    TextString s;
    s.ConcatInto(a.length_, a.text_, 1, &b);
    return s;
}

int TextString::AppendBytes(int count, const char* bytes)
{
    if (count <= 0 || !bytes) return length_;
    // A full "hello" (length 5, capacity 5) plus one character needs 6, so a new buffer of exactly
    // 6 is made. Building a long text by single appends therefore reallocates each time unless
    // GetBuffer has reserved room.
    if (length_ + count > capacity_) {
        char* old = text_;
        ConcatInto(length_, old, count, bytes);
        // The old buffer is freed only after the join, because it supplies the first part and
        // bytes may point into it too.
        FreeTextBuffer(old);
    } else {
        std::memmove(text_ + length_, bytes, static_cast<size_t>(count));
        length_ += count;
        text_[length_] = 0;
    }
    return length_;
}

int TextString::AppendText(const char* text) { return AppendBytes(BoundedLength(text), text); }

int TextString::Append(const TextString& other)
{
    // Appending a string to itself reads from a separate copy, so the source stays put while this
    // buffer is written or replaced.
    if (this == &other) {
        TextString copy(other);
        return AppendBytes(copy.length_, copy.text_);
    }
    return AppendBytes(other.length_, other.text_);
}

int TextString::AppendChar(char ch) { return AppendBytes(1, &ch); }

TextString operator+(const TextString& a, const TextString& b) { return TextString::Concat(a, b); }
TextString operator+(const TextString& a, const char* b) { return TextString::ConcatText(a, b); }
TextString operator+(const char* a, const TextString& b) { return TextString::TextConcat(a, b); }
TextString operator+(const TextString& a, char b) { return TextString::ConcatChar(a, b); }
TextString operator+(char a, const TextString& b) { return TextString::CharConcat(a, b); }

// ---------------------------------------------------------------------------
// Substrings

void TextString::CopyRange(TextString& target, int count, int position) const
{
    if (count <= 0) {
        target.Empty();
        return;
    }
    // AllocText does not free, so the target is emptied first. The target must be a different
    // object from this one, or the source would be freed before the copy.
    target.Empty();
    target.AllocText(count);
    std::memcpy(target.text_, text_ + position, static_cast<size_t>(count));
}

TextString TextString::MidCount(int position, int count) const
{
    if (position < 0) position = 0;
    if (count < 0) count = 0;
    TextString s;
    if (position > length_) return s;
    // On "hello", MidCount(3, 10) reaches 13, past the length 5, so count becomes 2 and the result
    // is "lo". A position equal to the length gives count 0 and an empty result.
    if (position + count > length_) count = length_ - position;
    CopyRange(s, count, position);
    return s;
}

TextString TextString::Mid(int position) const { return MidCount(position, length_ - position); }

TextString TextString::Left(int n) const
{
    if (n < 0) n = 0;
    if (n > length_) n = length_;
    TextString s;
    CopyRange(s, n, 0);
    return s;
}

TextString TextString::Right(int n) const
{
    if (n < 0) n = 0;
    if (n > length_) n = length_;
    TextString s;
    CopyRange(s, n, length_ - n);
    return s;
}

TextString TextString::SpanIncluding(const char* set) const
{
    int n = set ? static_cast<int>(std::strspn(text_, set)) : 0;
    return Left(n);
}

// ---------------------------------------------------------------------------
// Search

bool TextString::StartValid(int start) const { return start == 0 || (start > 0 && start < length_); }

int TextString::Find(char ch, int start) const
{
    if (!StartValid(start)) return -1;
    int n = SearchLength(text_, length_);
    // The terminator counts as the match for a zero character, so the answer is the search length
    // whatever the valid start.
    if (ch == 0) return n;
    if (start >= n) return -1;
    const void* p = std::memchr(text_ + start, ch, static_cast<size_t>(n - start));
    return p ? static_cast<int>(static_cast<const char*>(p) - text_) : -1;
}

// Runs one search for each case of the letter and returns the nearer hit; a character without
// another case needs only the first search.
int TextString::FindCharNoCase(char ch, int start) const
{
    int a = Find(ch, start);
    char other = OtherCase(ch);
    if (other == ch) return a;
    int b = Find(other, start);
    if (a < 0) return b;
    if (b < 0) return a;
    return a < b ? a : b;
}

int TextString::ReverseFind(char ch) const
{
    // strrchr also matches the terminator, so looking for a zero character gives the position of
    // the first zero rather than -1.
    const char* p = std::strrchr(text_, ch);
    return p ? static_cast<int>(p - text_) : -1;
}

int TextString::FindText(const char* sub, int start) const
{
    if (!StartValid(start) || !sub) return -1;
    int n = SearchLength(text_, length_);
    // A start beyond the first zero would make strstr search text that lies behind an embedded
    // zero. An empty sub matches at start itself.
    if (start > n) return -1;
    const char* p = std::strstr(text_ + start, sub);
    return p ? static_cast<int>(p - text_) : -1;
}

int TextString::FindTextNoCase(const char* sub, int start) const
{
    if (!sub) return -1;
    int subLen = BoundedLength(sub);
    // A nonzero start must leave room for the whole of sub: with length 5, a two-character sub
    // from position 4 would end at 6, so there is no match.
    if (start != 0 && (start < 0 || start + subLen > length_)) return -1;
    if (subLen == 0) return SearchLength(text_, length_);
    int n = SearchLength(text_, length_);
    int pos = start;
    while (true) {
        if (pos > 0 && pos >= length_) return -1;
        int cand = FindCharNoCase(sub[0], pos);
        // Candidates come in rising order, so once one is too close to the end no later one can
        // fit.
        if (cand < 0 || cand + subLen > n) return -1;
        if (strncasecmp(text_ + cand, sub, static_cast<size_t>(subLen)) == 0) return cand;
        pos = cand + 1;
    }
}

int TextString::FindOneOf(const char* set, int start) const
{
    if (!StartValid(start) || !set) return -1;
    int n = SearchLength(text_, length_);
    if (start >= n) return -1;
    // strcspn counts the characters before the first member of set; if it runs to the end, pos
    // equals n and the result is -1.
    size_t k = std::strcspn(text_ + start, set);
    int pos = start + static_cast<int>(k);
    return pos < n ? pos : -1;
}

int TextString::FindNotOf(const char* set, int start) const
{
    if (!StartValid(start) || !set) return -1;
    int n = SearchLength(text_, length_);
    if (start >= n) return -1;
    size_t k = std::strspn(text_ + start, set);
    int pos = start + static_cast<int>(k);
    return pos < n ? pos : -1;
}

// Tests membership only: order and repetition do not matter, so "cab" spans "abca". A null or
// empty other gives true.
bool TextString::SpansText(const char* other) const
{
    if (!other) return true;
    for (const char* p = other; *p; ++p)
        if (!std::strchr(text_, *p)) return false;
    return true;
}

int TextString::CompareNoCase(const char* other) const { return strcasecmp(text_, other ? other : ""); }

// ---------------------------------------------------------------------------
// Editing in place

int TextString::Replace(const char* oldText, const char* newText, int start)
{
    int oldLen = BoundedLength(oldText);
    int newLen = BoundedLength(newText);
    if (oldLen == 0 || !StartValid(start)) return 0;
    int n = SearchLength(text_, length_);
    if (start > n) return 0;

    // Equal lengths allow overwriting in place, with no new buffer and no change of length.
    if (oldLen == newLen) {
        int count = 0;
        char* p = text_ + start;
        while ((p = std::strstr(p, oldText)) != nullptr) {
            std::memcpy(p, newText, static_cast<size_t>(newLen));
            // Stepping past the inserted text keeps it from being matched again, so replacing "a"
            // with "a" still ends.
            p += newLen;
            ++count;
        }
        return count;
    }

    int count = 0;
    // Counts the hits first so that the new buffer can be sized exactly. The copy loop below
    // starts at the same place and steps the same way, so it finds the same hits.
    for (const char* p = text_ + start; (p = std::strstr(p, oldText)) != nullptr; p += oldLen) ++count;
    if (count == 0) return 0;

    // For "aXbX" with "X" replaced by "yy" this is 4 + (2 - 1) * 2 = 6.
    int newLength = length_ + (newLen - oldLen) * count;
    char* old = text_;
    int oldLength = length_;
    if (newLength <= 0) {
        SetEmpty();
        FreeTextBuffer(old);
        return count;
    }
    char* fresh = NewBuffer(newLength);
    char* out = fresh;
    std::memcpy(out, old, static_cast<size_t>(start));
    out += start;
    const char* from = old + start;
    const char* hit;
    while ((hit = std::strstr(from, oldText)) != nullptr) {
        size_t before = static_cast<size_t>(hit - from);
        std::memcpy(out, from, before);
        out += before;
        if (newLen) std::memcpy(out, newText, static_cast<size_t>(newLen));
        out += newLen;
        from = hit + oldLen;
    }
    // The tail is measured from the stored length, not from the first zero, so bytes behind an
    // embedded zero are kept.
    size_t rest = static_cast<size_t>(old + oldLength - from);
    std::memcpy(out, from, rest);
    out += rest;
    *out = 0;
    text_ = fresh;
    length_ = newLength;
    capacity_ = newLength;
    // Freed last, because from and the final copy still read the old buffer.
    FreeTextBuffer(old);
    return count;
}

void TextString::TrimRight()
{
    // Start of the current run of blanks, or -1. For "ab  c  " it becomes 2, is reset at the c,
    // then ends as 5, which is the new length.
    int runStart = -1;
    for (int i = 0; i < length_; ++i) {
        if (IsTrimSpace(static_cast<unsigned char>(text_[i]))) {
            if (runStart < 0) runStart = i;
        } else {
            runStart = -1;
        }
    }
    if (runStart >= 0) {
        text_[runStart] = 0;
        length_ = runStart;
    }
}

void TextString::TrimLeft()
{
    int i = 0;
    while (i < length_ && IsTrimSpace(static_cast<unsigned char>(text_[i]))) ++i;
    if (i == 0) return;
    // The extra byte moves the terminator along with the text; memmove is needed because the
    // ranges overlap.
    std::memmove(text_, text_ + i, static_cast<size_t>(length_ - i) + 1);
    length_ -= i;
}
