// TextString: the 8-bit string of the whole system.
//
// Length, capacity and a zero-terminated heap buffer. Every empty string
// points at one shared static empty text, so empty strings never allocate.
// Growth is exact: no spare capacity is ever added by appends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TextString {
public:
    TextString();
    TextString(const TextString& other);
    TextString(TextString&& other) noexcept;
    TextString(const char* text);  // null or "" gives the empty string
    TextString(const char* bytes, int count);  // exactly count bytes (zeros included)
    TextString(char ch, int count);  // count copies of ch
    static TextString CutText(const char* text, int n);  // capacity n, first min(n, strlen) chars
    ~TextString();

    TextString& operator=(const TextString& other);
    TextString& operator=(TextString&& other) noexcept;
    TextString& operator=(const char* text);

    // Fields.
    int GetLength() const { return length_; }
    int GetCapacity() const { return capacity_; }
    const char* c_str() const { return text_; }
    operator const char*() const { return text_; }
    bool IsEmpty() const { return length_ == 0; }
    char operator[](int i) const { return text_[i]; }
    char GetAt(int i) const { return text_[i]; }
    void SetAt(int i, char c) { text_[i] = c; }
    bool UsesSharedEmpty() const;
    std::string_view view() const { return std::string_view(text_, static_cast<size_t>(length_)); }
    std::string str() const { return std::string(text_, static_cast<size_t>(length_)); }

    // Buffer management.
    void AllocText(int n);  // does not free the previous buffer
    void SetEmpty();  // does not free
    void Empty();  // frees and empties
    char* GetBuffer(int n);
    void ReleaseBuffer(int n = -1);
    char* GetBufferSetLength(int n);

    // Assignment and concatenation.
    void AssignBytes(int count, const char* bytes);
    void Assign(const TextString& other);
    void AssignText(const char* text);
    void ConcatInto(int count1, const char* text1, int count2, const char* text2);
    static TextString Concat(const TextString& a, const TextString& b);
    static TextString ConcatText(const TextString& a, const char* b);
    static TextString TextConcat(const char* a, const TextString& b);
    static TextString CharConcat(char a, const TextString& b);
    static TextString ConcatChar(const TextString& a, char b);
    int AppendBytes(int count, const char* bytes);
    int AppendText(const char* text);
    int Append(const TextString& other);
    int AppendChar(char ch);
    TextString& operator+=(const TextString& other)
    {
        Append(other);
        return *this;
    }
    TextString& operator+=(const char* text)
    {
        AppendText(text);
        return *this;
    }
    TextString& operator+=(char ch)
    {
        AppendChar(ch);
        return *this;
    }

    // Substrings.
    TextString MidCount(int position, int count) const;
    TextString Mid(int position) const;
    TextString Left(int n) const;
    TextString Right(int n) const;
    TextString SpanIncluding(const char* set) const;

    // Search: 0-based positions or -1. Searches stop at the first zero byte.
    int Find(char ch, int start = 0) const;
    int FindCharNoCase(char ch, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindText(const char* sub, int start = 0) const;
    int FindTextNoCase(const char* sub, int start = 0) const;
    int FindOneOf(const char* set, int start = 0) const;
    int FindNotOf(const char* set, int start = 0) const;
    bool SpansText(const char* other) const;

    // Editing in place.
    int Replace(const char* oldText, const char* newText, int start = 0);
    void TrimRight();
    void TrimLeft();
    void Trim()
    {
        TrimRight();
        TrimLeft();
    }

    // Comparisons (bytewise over the whole length).
    bool operator==(const TextString& o) const { return view() == o.view(); }
    bool operator==(const char* o) const { return view() == std::string_view(o ? o : ""); }
    bool operator<(const TextString& o) const { return view() < o.view(); }
    int CompareNoCase(const char* other) const;

private:
    void CopyRange(TextString& target, int count, int position) const;
    bool StartValid(int start) const;

    int length_;
    int capacity_;
    char* text_;
};

TextString operator+(const TextString& a, const TextString& b);
TextString operator+(const TextString& a, const char* b);
TextString operator+(const char* a, const TextString& b);
TextString operator+(const TextString& a, char b);
TextString operator+(char a, const TextString& b);

// The one global empty string; routines that hand back "nothing" copy it.
extern const TextString EmptyTextString;

// C-string helpers used beside the class.
int TextLength(const char* text);  // 0 for null
char* UpperCaseText(char* text);  // in place, C library classes
char* LowerCaseText(char* text);
void FreeTextBuffer(char* buffer);  // never frees the shared empty text
const char* SharedEmptyText();
bool IsTrimSpace(unsigned char c);  // bytes 9..13 and 32 only
