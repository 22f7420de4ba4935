// Fragile and moving commands, package lines and the counted commands that
// argument scans pass over whole.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FilterFile.h"
#include "NativeWriter.h"

// ------------------------------------------------ fragile and moving words

namespace {

// The set holds names without the backslash, and one trailing star is dropped, so "\section*" is
// looked up as "section". A missing table counts as "not in the set".
bool InSet(SettingsTable table, const char* text, int length)
{
    if (text == nullptr || length <= 0 || text[0] != '\\') return false;
    const CommandSet* set = CurrentFilterFile().Commands(table);
    if (set == nullptr) return false;
    int n = length - 1;
    if (n > 0 && text[length - 1] == '*') --n;
    return n > 0 && set->Contains(std::string_view(text + 1, static_cast<std::size_t>(n)));
}

}  // namespace

bool MovingCommand(const char* text, int length) { return InSet(SettingsTable::MovingCommand, text, length); }

bool DoProtect(const char* text, int length) { return InSet(SettingsTable::DoProtect, text, length); }

bool FragileCommand(const char* text, int length)
{
    if (text == nullptr || length <= 0 || text[0] != '\\') return false;
    // A star after a longer command is dropped, but "\*" itself stays whole: "\)*" becomes "\)"
    // and reaches the test below.
    if (length > 2 && text[length - 1] == '*') --length;
    // Two-character commands are decided here without the settings. strchr also finds the closing
    // null of its list, so a null character has to be ruled out separately.
    if (length == 2) return std::strchr("()[]\\", text[1]) != nullptr && text[1] != '\0';
    return InSet(SettingsTable::FragileCommand, text, length);
}

bool NeedsProtect(const char* text, int length) { return DoProtect(text, length) || FragileCommand(text, length); }

// ------------------------------------------------------------ counted commands

int SkipCountedCommand(const char* text, int available)
{
    // The default of 2 at the end would run past a text of one character.
    if (available <= 1) return available > 0 ? 1 : 0;
    auto starts = [&](const char* word) {
        const int n = static_cast<int>(std::strlen(word));
        return available >= n && std::memcmp(text, word, static_cast<std::size_t>(n)) == 0 &&
               (available == n || !std::isalpha(static_cast<unsigned char>(text[n])));
    };
    for (const char* word : {"\\QCOM", "\\QTV", "\\QTv"}) {
        if (!starts(word)) continue;
        int p = static_cast<int>(std::strlen(word));
        if (p >= available || text[p] != '{') return p;
        int q = p + 1;
        long count = 0;
        while (q < available && std::isdigit(static_cast<unsigned char>(text[q]))) {
            count = count * 10 + (text[q] - '0');
            // A count larger than the text stops the loop on a digit. The test for "}" then fails
            // and only the command word is passed over, long before the number could overflow.
            if (count > available) break;
            ++q;
        }
        if (q >= available || text[q] != '}') return p;
        ++q;
        // The count, not the braces, says where the body ends. In "\QTV{3}{a}b}" q is 7 here, the
        // character at 7 + 1 + 3 = 11 is "}", and the result is 12.
        if (q < available && text[q] == '{' && q + 1 + count < available && text[q + 1 + count] == '}') {
            return static_cast<int>(q + 2 + count);
        }
        return q;
    }
    if (starts("\\verb") || (available > 5 && std::memcmp(text, "\\verb*", 6) == 0)) {
        int p = 5;
        if (p < available && text[p] == '*') ++p;
        if (p >= available) return p;
        const char delimiter = text[p];
        if (std::isalpha(static_cast<unsigned char>(delimiter)) || delimiter == ' ' || delimiter == '{' || delimiter == '}') { return p; }
        const char* found = static_cast<const char*>(std::memchr(text + p + 1, delimiter, static_cast<std::size_t>(available - p - 1)));
        // Without a closing delimiter only "\verb" is passed over, and the caller's scan goes on
        // right behind it.
        return found ? static_cast<int>(found - text) + 1 : 5;
    }
    // Taking the backslash together with the next character keeps an escaped brace from being
    // counted as a brace.
    return 2;
}
