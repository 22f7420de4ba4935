// Character classes and small helpers on text whose letters, digits and
// blanks are ASCII (commands, keywords, file extensions, settings): one
// rule of each, for every component. Characters outside ASCII are never
// letters, digits or blanks here, and case changes leave them as they are,
// whatever the locale.
#pragma once

#include <string>
#include <string_view>

namespace asciitext {

// Blanks and line ends; the C library's white space.
inline constexpr std::string_view kBlanks = " \t\r\n";
inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// For any character type (char, unsigned char, char16_t, or an int that
// may hold EOF).
template <class C> constexpr bool IsLetter(C c) { return (c >= C('a') && c <= C('z')) || (c >= C('A') && c <= C('Z')); }
template <class C> constexpr bool IsDigit(C c) { return c >= C('0') && c <= C('9'); }
// A blank or a line end: space, tab, carriage return, line feed.
template <class C> constexpr bool IsBlank(C c) { return c == C(' ') || c == C('\t') || c == C('\r') || c == C('\n'); }
// A blank inside a line: space or tab.
template <class C> constexpr bool IsSpaceOrTab(C c) { return c == C(' ') || c == C('\t'); }
// The C library's white space: blanks, line ends, vertical tab, form feed.
template <class C> constexpr bool IsWhiteSpace(C c) { return IsBlank(c) || c == C('\v') || c == C('\f'); }
template <class C> constexpr bool IsHexDigit(C c) { return IsDigit(c) || (c >= C('a') && c <= C('f')) || (c >= C('A') && c <= C('F')); }
// A letter of a TeX control word as packages and the document's own
// definitions write them: a letter or '@'.
template <class C> constexpr bool IsCommandLetter(C c) { return IsLetter(c) || c == C('@'); }

constexpr char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ToUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string Lowered(std::string text)
{
    for (char& c : text) c = ToLower(c);
    return text;
}
inline std::string Uppered(std::string text)
{
    for (char& c : text) c = ToUpper(c);
    return text;
}

inline bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ToLower(a[i]) != ToLower(b[i])) return false;
    return true;
}

inline bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The text without the given characters at either end.
inline std::string_view TrimView(std::string_view text, std::string_view blanks = kBlanks)
{
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}
inline std::string Trimmed(std::string_view text, std::string_view blanks = kBlanks) { return std::string(TrimView(text, blanks)); }

}  // namespace asciitext
