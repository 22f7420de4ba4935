#include "TextAccents.h"
#include "Utf8Text.h"

#include <unicode/unorm2.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "BodyDefinitions.h"
#include "ShortEquations.h"
#include "AsciiText.h"

namespace filtercore {

namespace {

struct Accent {
    std::string_view name;
    char32_t mark;
};
// LaTeX's text accents and the combining mark each sets.
constexpr Accent kAccents[] = {
    {"'", 0x0301}, {"`", 0x0300}, {"^", 0x0302}, {"\"", 0x0308}, {"~", 0x0303}, {"=", 0x0304}, {".", 0x0307}, {"u", 0x0306},
    {"v", 0x030C}, {"H", 0x030B}, {"r", 0x030A}, {"c", 0x0327},  {"k", 0x0328}, {"d", 0x0323}, {"b", 0x0331}, {"t", 0x0361},
};

struct Letter {
    std::string_view name;
    char32_t character;
};
// The letters LaTeX names with a control word.
constexpr Letter kLetters[] = {
    {"i", 0x0131},  {"j", 0x0237},  {"ae", 0x00E6}, {"AE", 0x00C6}, {"oe", 0x0153}, {"OE", 0x0152}, {"o", 0x00F8},
    {"O", 0x00D8},  {"aa", 0x00E5}, {"AA", 0x00C5}, {"ss", 0x00DF}, {"l", 0x0142},  {"L", 0x0141},  {"dh", 0x00F0},
    {"DH", 0x00D0}, {"th", 0x00FE}, {"TH", 0x00DE}, {"ng", 0x014B}, {"NG", 0x014A}, {"dj", 0x0111}, {"DJ", 0x0110},
};

const Accent* FindAccent(std::string_view name)
{
    for (const Accent& a : kAccents)
        if (a.name == name) return &a;
    return nullptr;
}

const Letter* FindLetter(std::string_view name)
{
    for (const Letter& l : kLetters)
        if (l.name == name) return &l;
    return nullptr;
}

using asciitext::IsLetter;

// The control word or symbol after the backslash at text[at].
std::string_view WordAt(std::string_view text, std::size_t at)
{
    std::size_t e = at + 1;
    while (e < text.size() && IsLetter(text[e])) ++e;
    if (e == at + 1 && e < text.size()) ++e;
    return text.substr(at + 1, e - at - 1);
}

// The blanks TeX passes over after a control word (a line end among them).
std::size_t PassBlanks(std::string_view text, std::size_t i)
{
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    return i;
}

std::string Character(char32_t c)
{
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "\\U{%x}", static_cast<unsigned>(c));
    return buffer;
}

// The letter with the accent: one precomposed character when Unicode has
// it (ï of a dotless i, as TeX sets \"\i), else the letter and the mark.
std::string Accented(char32_t letter, char32_t mark)
{
    const char32_t base = letter == 0x0131 ? U'i' : letter == 0x0237 ? U'j' : letter;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_SUCCESS(status) && nfc) {
        const UChar32 composed = unorm2_composePair(nfc, static_cast<UChar32>(base), static_cast<UChar32>(mark));
        if (composed > 0) return Character(static_cast<char32_t>(composed));
    }
    return Character(letter) + Character(mark);
}

// A letter an accent can take at text[i]: an ASCII letter or \i, \j (the
// blanks after it passed over). Its character and the position after it.
bool LetterAt(std::string_view text, std::size_t i, char32_t& letter, std::size_t& end)
{
    if (i >= text.size()) return false;
    if (IsLetter(text[i])) {
        letter = static_cast<unsigned char>(text[i]);
        end = i + 1;
        return true;
    }
    if (text[i] != '\\') return false;
    const std::string_view word = WordAt(text, i);
    if (word != "i" && word != "j") return false;
    letter = word == "i" ? 0x0131 : 0x0237;
    end = PassBlanks(text, i + 1 + word.size());
    return true;
}

// The accent's argument from i on (the blanks before it passed over): a
// letter, or one braced; the tie's two letters braced. The text it sets and
// the position after it; false for any other argument.
bool AccentArgument(std::string_view text, std::size_t i, char32_t mark, std::string& shown, std::size_t& end)
{
    i = PassBlanks(text, i);
    char32_t letter = 0;
    if (i < text.size() && text[i] == '{') {
        const std::size_t close = BraceGroupEnd(text, i);
        if (close == std::string_view::npos) return false;
        const std::string_view inner = text.substr(i + 1, close - i - 2);
        std::size_t after = 0;
        if (mark == 0x0361 && inner.size() == 2 && IsLetter(inner[0]) && IsLetter(inner[1])) {
            shown = Character(static_cast<unsigned char>(inner[0])) + Character(mark) + Character(static_cast<unsigned char>(inner[1]));
            end = close;
            return true;
        }
        const std::size_t first = PassBlanks(inner, 0);
        if (!LetterAt(inner, first, letter, after) || PassBlanks(inner, after) != inner.size()) return false;
        end = close;
    } else if (mark == 0x0361 || !LetterAt(text, i, letter, end)) {
        return false;
    }
    shown = Accented(letter, mark);
    return true;
}

// Kept environments and commands whose text is not TeX's text (verbatim,
// listings) or in which the accents mean something else (tabbing's \= \'
// \` set and move tab stops).
bool KeptAsItIs(std::string_view name)
{
    return name.find("erb") != std::string_view::npos || name.substr(0, 3) == "lst" || name == "minted" || name == "mintinline" ||
           name == "comment" || name == "tabbing" || name == "url" || name == "href" || name == "path" || FindAccent(name) ||
           FindLetter(name);
}

// Commands whose first argument is a name or an address, not text.
bool TakesKey(std::string_view name)
{
    return name == "url" || name == "href" || name == "label" || name == "ref" || name == "eqref" || name == "pageref" ||
           name.substr(0, 4) == "cite" || name == "QTSN" || name == "QCITE" || name == "hyperref" || name == "QTR" || name == "QTO" ||
           name == "QTAGDEF" || name == "includegraphics" || name == "input" || name == "include";
}

// The end of a counted block (\QTv{N}{...}) whose braces start at i; i when none.
std::size_t CountedEnd(std::string_view text, std::size_t i)
{
    if (i >= text.size() || text[i] != '{') return i;
    const std::size_t close = text.find('}', i);
    if (close == std::string_view::npos || close == i + 1 || close + 1 >= text.size() || text[close + 1] != '{') return i;
    std::size_t count = 0;
    for (std::size_t d = i + 1; d < close; ++d) {
        if (text[d] < '0' || text[d] > '9') return i;
        count = std::min(text.size(), count * 10 + static_cast<std::size_t>(text[d] - '0'));
    }
    return std::min(text.size(), close + 2 + count + 1);
}

}  // namespace

std::string Utf8Character(char32_t c) { return utf8text::Of(c); }

std::string AccentedLetter(std::string_view accent, std::string_view letter)
{
    const Accent* a = FindAccent(accent);
    if (a == nullptr || letter.empty()) return {};
    const char32_t base = letter.size() == 1 && IsLetter(letter[0]) ? static_cast<char32_t>(letter[0]) : 0;
    if (base == 0) return {};
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_SUCCESS(status) && nfc) {
        const UChar32 composed = unorm2_composePair(nfc, static_cast<UChar32>(base), static_cast<UChar32>(a->mark));
        if (composed > 0) return Utf8Character(static_cast<char32_t>(composed));
    }
    return Utf8Character(base) + Utf8Character(a->mark);
}

std::string NamedLetter(std::string_view name)
{
    const Letter* l = FindLetter(name);
    return l == nullptr ? std::string() : Utf8Character(l->character);
}

void TextAccentsAsCharacters(std::string& text)
{
    std::size_t i = 0;
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
        const std::size_t header = text.find('>');
        if (header == std::string::npos) return;
        if (std::string_view(text).substr(0, header).find("tag=\"verbatim") != std::string_view::npos) return;
        i = header + 1;
    }
    if (text.find('\\', i) == std::string::npos) return;
    std::string out = text.substr(0, i);
    bool changed = false;
    while (i < text.size()) {
        const char c = text[i];
        std::size_t next = i + 1;
        if (c == '$') {
            // A formula is left to the converters.
            const bool display = text.compare(i, 2, "$$") == 0;
            std::size_t close = i + (display ? 2 : 1);
            while (close < text.size() && text[close] != '$') close += text[close] == '\\' ? 2 : 1;
            next = std::min(text.size(), close + (display ? 2 : 1));
        } else if (c == '%') {
            const std::size_t end = text.find('\n', i);
            next = end == std::string::npos ? text.size() : end + 1;
        } else if (c == '\\' && i + 1 < text.size()) {
            const std::string_view word = WordAt(text, i);
            next = i + 1 + word.size();
            std::string shown;
            std::size_t end = 0;
            if (const std::size_t definition = BodyDefinitionEnd(text, i); definition != std::string::npos) {
                // A definition's names are no letters (\let\b=\d, \def\c{...}).
                next = definition;
            } else if (word == "QTv" || word == "QTvs" || word == "QCOM") {
                next = std::max(next, CountedEnd(text, next));
            } else if (word == "(" || word == "[") {
                const std::size_t close = text.find(word == "(" ? "\\)" : "\\]", next);
                next = close == std::string::npos ? text.size() : close + 2;
            } else if (word == "EQN") {
                while (next < text.size() && text[next] == '{') {
                    const std::size_t close = BraceGroupEnd(text, next);
                    if (close == std::string_view::npos) break;
                    next = close;
                }
            } else if (word == "verb" && next < text.size()) {
                std::size_t d = next;
                if (text[d] == '*' && d + 1 < text.size()) ++d;
                const std::size_t close = text.find(text[d], d + 1);
                next = close == std::string::npos ? text.size() : close + 1;
            } else if (TakesKey(word)) {
                // Its name or key; a kept command whose text is no TeX text goes whole.
                const std::size_t open = PassBlanks(text, next);
                const std::size_t close = open < text.size() && text[open] == '{' ? BraceGroupEnd(text, open) : std::string::npos;
                if (close != std::string::npos) {
                    next = close;
                    const std::string_view name = std::string_view(text).substr(open + 1, close - open - 2);
                    const std::size_t body = PassBlanks(text, close);
                    if (word == "QTO" && KeptAsItIs(name) && body < text.size() && text[body] == '{') {
                        const std::size_t bodyEnd = BraceGroupEnd(text, body);
                        if (bodyEnd != std::string::npos) next = bodyEnd;
                    }
                }
            } else if (const Accent* accent = FindAccent(word); accent &&
                                                                (!IsLetter(word[0]) || next >= text.size() || !IsLetter(text[next])) &&
                                                                AccentArgument(text, next, accent->mark, shown, end)) {
                out += shown;
                changed = true;
                i = end;
                continue;
            } else if (const Letter* letter = FindLetter(word)) {
                // The blanks after the control word end it; so does an empty group.
                end = PassBlanks(text, next);
                if (text.compare(end, 2, "{}") == 0) end += 2;
                out += Character(letter->character);
                changed = true;
                i = end;
                continue;
            }
        }
        out.append(text, i, next - i);
        i = next;
    }
    if (changed) text = std::move(out);
}

}  // namespace filtercore
