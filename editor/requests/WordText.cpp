/*
 * Holds a word of UTF-16 text, edits and searches it, and writes it out as TeX or as Unicode
 * bytes. Callers count in stops, a stop being a base character with the combining marks after it,
 * while chars_ is a plain array of units; UnitOfStop converts by scanning. units_, stops_ and
 * classes_ describe chars_, so an edit either adjusts them itself or ends in Normalize or
 * Classify. Decomposing() decides whether accented letters are split into base and mark when text
 * is read, inserted or appended.
 */
#include "WordText.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ByteBuffer.h"
#include "MarkupText.h"
#include "TextConvert.h"
#include "TextRun.h"
#include "TextString.h"

namespace {

bool IsMark(char16_t ch) { return IsCombiningMark(ch); }

// Asked of the services on each call and not stored with the text.
bool Decomposing() { return GetMarkupServices().AccentDecomposition(); }

bool InEastAsianRanges(char16_t ch)
{
    return (ch >= 0x3000 && ch <= 0x33FF) || (ch >= 0x4E00 && ch <= 0x9FFF) || (ch >= 0xAC00 && ch <= 0xD7A3) ||
           (ch >= 0xD800 && ch <= 0xDFFF) || (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFE30 && ch <= 0xFE6F) ||
           (ch >= 0xFF00 && ch <= 0xFFEF);
}

int RoundUpCapacity(int n) { return (n + WordText::kGranularity - 1) / WordText::kGranularity * WordText::kGranularity; }

}  // namespace

// ---- Free functions ---------------------------------------------------------

bool IsExtendedSymbol(char16_t ch)
{
    // 0xE042 lies inside the range 0xE000 to 0xF8FF below, so it has to be excepted first;
    // IsAllowed then accepts it in both modes.
    if (ch == 0xE042) return false;
    return (ch >= 0xE300 && ch <= 0xE32A) || (ch >= 0x2190 && ch <= 0x22FF) || (ch >= 0x2100 && ch <= 0x214F) ||
           (ch >= 0x2300 && ch <= 0x23FF) || (ch >= 0x20D0 && ch <= 0x20FF) || (ch >= 0x25A0 && ch <= 0x25FF) ||
           (ch >= 0x2600 && ch <= 0x27BF) || (ch >= 0xE000 && ch <= 0xF8FF) || ch == 0x2016 || (ch >= 0x2032 && ch <= 0x2037);
}

bool IsTextOnlyChar(char16_t ch)
{
    if (ch >= 0x0100 && ch <= 0x017F) {
        static const char16_t kLatinA[] = {0x0104, 0x0105, 0x0110, 0x0111, 0x0118, 0x0119, 0x0122, 0x0123, 0x0126, 0x0127, 0x012E, 0x012F,
                                           0x0132, 0x0133, 0x0136, 0x0137, 0x0138, 0x013B, 0x013C, 0x013F, 0x0140, 0x0141, 0x0142, 0x0145,
                                           0x0146, 0x0149, 0x014A, 0x014B, 0x0150, 0x0151, 0x0152, 0x0153, 0x0156, 0x0157, 0x015E, 0x015F,
                                           0x0162, 0x0163, 0x0166, 0x0167, 0x0170, 0x0171, 0x0172, 0x0173, 0x017F};
        // Letters of this block that are not listed, such as 0x0107, are not bound to text, and
        // IsAllowed accepts them in both modes.
        return std::find(std::begin(kLatinA), std::end(kLatinA), ch) != std::end(kLatinA);
    }
    switch (ch) {
    // Accents that text alone places: double acute, dot below, cedilla,
    // ogonek, macron below.
    case 0x030B:
    case 0x0323:
    case 0x0327:
    case 0x0328:
    case 0x0331:
    case 0x00A1:
    case 0x00AB:
    case 0x00B7:
    case 0x00B8:
    case 0x00BB:
    case 0x00BF:
    case 0x00C6:
    case 0x00C7:
    case 0x00D0:
    case 0x00D8:
    case 0x00DE:
    case 0x00DF:
    case 0x00E6:
    case 0x00E7:
    case 0x00F8:
    case 0x00FE:
    case 0x2013:
    case 0x2014:
    case 0x2020:
    case 0x2021:
    case 0x2022: return true;
    default: return false;
    }
}

bool IsKind5to9(int kind) { return kind >= 5 && kind <= 9; }
bool IsKind3or4(int kind) { return kind == 3 || kind == 4; }
bool IsKind4(int kind) { return kind == 4; }
bool IsKind1or2(int kind) { return kind == 1 || kind == 2; }

// ---- Construction -----------------------------------------------------------

WordText::WordText() : chars_(nullptr), stops_(0), units_(0), capacity_(0), classes_(0) {}

WordText::WordText(TextRun& scanner, bool appendAll) : WordText()
{
    for (;;) {
        const int kind = scanner.Next();
        TextToken& token = scanner.Token();
        if (kind == kTokChar) {
            if (!(token.charClass == 0 || token.charClass == 10 || appendAll)) break;
            // Room for the character and all its accents is made in one step, so a word at its
            // size limit never takes a character without its accents.
            if (!Reserve(units_ + 1 + token.accentCount, true)) break;
            AppendChar(token.ch);
            for (int i = 0; i < token.accentCount; ++i) AppendChar(token.accents[i]);
        } else if (kind == kTokRun) {
            if (token.textLength == 0) break;
            if (!Reserve(units_ + token.textLength, true)) break;
            // The cast keeps bytes from 0x80 up from being sign-extended where char is signed:
            // 0xE9 would otherwise become 0xFFE9.
            for (int i = 0; i < token.textLength; ++i) AppendChar(static_cast<unsigned char>(token.text[i]));
        } else {
            break;
        }
        // Reached only when the token's units were appended. The breaks above skip it, which
        // leaves the token that ended the word to the next reader.
        token.consumed = 1;
        if (!scanner.WordMode()) break;
    }
    // The loop fills only chars_ and units_; this call counts the stops and sets the classes.
    Normalize(Decomposing() ? 1 : 2);
}

WordText::WordText(const TextString& text) : WordText()
{
    const int n = std::min(text.GetLength(), kMaxCapacity);
    if (n > 0 && Reserve(n, false)) {
        // Bytes are taken as character codes 0 to 255, each a stop of its own; text beyond
        // kMaxCapacity is cut off.
        for (int i = 0; i < n; ++i) chars_[i] = static_cast<unsigned char>(text[i]);
        units_ = static_cast<std::uint16_t>(n);
        stops_ = static_cast<std::uint16_t>(n);
    }
    Classify();
}

WordText::WordText(const WordText& source, int firstStop, int lastStop) : WordText()
{
    if (firstStop >= 0 && firstStop <= lastStop && firstStop < source.stops_) {
        // A span that runs past the end is shortened: stops 3 to 9 of a five-stop source give
        // stops 3 and 4. A start outside the source gives an empty text.
        lastStop = std::min(lastStop, source.stops_ - 1);
        int firstUnit = 0;
        int lastUnit = 0;
        source.StopSpan(firstStop, lastStop, firstUnit, lastUnit);
        const int n = lastUnit - firstUnit + 1;
        if (n > 0 && Reserve(n, false)) {
            std::memcpy(chars_, source.chars_ + firstUnit, sizeof(char16_t) * n);
            units_ = static_cast<std::uint16_t>(n);
            stops_ = static_cast<std::uint16_t>(lastStop - firstStop + 1);
        }
    }
    Classify();
}

WordText::WordText(const WordText& other) : chars_(nullptr), stops_(other.stops_), units_(0), capacity_(0), classes_(other.classes_)
{
    if (other.capacity_ > 0 && Reserve(other.capacity_, false)) {
        std::memcpy(chars_, other.chars_, sizeof(char16_t) * other.units_);
        units_ = other.units_;
        // Set after Reserve, which clears both counts when it makes a new block without keeping
        // the contents.
        stops_ = other.stops_;
    } else {
        stops_ = 0;
    }
}

WordText::~WordText() { delete[] chars_; }

// Makes room for n units and never shrinks. On failure, be it the size limit or lack of memory,
// the text is unchanged. With keep clear, the contents are dropped only if a new block is needed;
// when the capacity suffices, the counts stay as they are.
bool WordText::Reserve(int n, bool keep)
{
    if (capacity_ >= n) return true;
    const int capacity = RoundUpCapacity(n);
    if (capacity > kMaxCapacity) return false;
    char16_t* block = new (std::nothrow) char16_t[capacity]();
    if (!block) return false;
    if (keep && chars_) {
        std::memcpy(block, chars_, sizeof(char16_t) * std::min<int>(units_, capacity));
    } else {
        units_ = 0;
        stops_ = 0;
    }
    delete[] chars_;
    chars_ = block;
    capacity_ = static_cast<std::uint16_t>(capacity);
    return true;
}

bool WordText::AppendChar(char16_t ch)
{
    if (units_ >= capacity_ && !Reserve(units_ + 1, true)) return false;
    chars_[units_++] = ch;
    return true;
}

// ---- Stops ------------------------------------------------------------------

int WordText::UnitOfStop(int stop) const
{
    // Unit 0 starts stop 0 even if it is a mark; after that each unit that is not a mark starts a
    // stop. With units a, mark, b, c, stop 1 is at unit 2. A stop past the last one gives units_,
    // which callers rely on when they ask for stop + 1 to find an end.
    if (stop <= 0) return 0;
    int count = 0;
    for (int i = 1; i < units_; ++i) {
        if (!IsMark(chars_[i]) && ++count == stop) return i;
    }
    return units_;
}

void WordText::StopSpan(int firstStop, int lastStop, int& firstUnit, int& lastUnit) const
{
    firstUnit = UnitOfStop(firstStop);
    // The last unit is inclusive and takes in the marks of lastStop: for a, mark, b, c, stops 0 to
    // 1 are units 0 to 2.
    lastUnit = UnitOfStop(lastStop + 1) - 1;
}

const char16_t* WordText::StopUnits(int stop, int& n) const
{
    const int first = UnitOfStop(stop);
    n = UnitOfStop(stop + 1) - first;
    if (n < 0) n = 0;
    // Points into chars_, so it holds only until the next edit. Past the last stop n is 0 and
    // there is nothing to read.
    return chars_ ? chars_ + first : nullptr;
}

char16_t WordText::CharAt(int stop) const
{
    if (stop < 0 || stop >= stops_) return 0;
    const int unit = UnitOfStop(stop);
    return unit < units_ ? chars_[unit] : 0;
}

// ---- Editing ----------------------------------------------------------------

bool WordText::InsertChar(int stop, char16_t ch, bool symbolMode, bool skipCheck)
{
    if (!skipCheck && !IsAllowed(symbolMode, ch)) return false;
    if (stop < 0) stop = 0;
    // The character goes in front of the base of this stop, or at the end for a stop past the
    // last. A mark put here therefore joins the stop before.
    const int at = UnitOfStop(stop);
    const bool isMark = IsMark(ch);
    const bool beforeMark = at < units_ && IsMark(chars_[at]);

    char16_t inserted[2] = {ch, 0};
    int count = 1;
    if (Decomposing() && !isMark) {
        char16_t base = 0;
        const char16_t mark = DecomposeAccented(ch, base, false);
        if (mark) {
            inserted[0] = base;
            inserted[1] = mark;
            count = 2;
        }
    }
    if (!Reserve(units_ + count, true)) return false;
    std::memmove(chars_ + at + count, chars_ + at, sizeof(char16_t) * (units_ - at));
    std::memcpy(chars_ + at, inserted, sizeof(char16_t) * count);
    units_ = static_cast<std::uint16_t>(units_ + count);
    if (isMark) {
        // The mark may fuse with the base before it or just lengthen that stop, so stops and
        // classes are worked out anew for the whole text.
        Normalize(2);
        return true;
    }
    // UnitOfStop lands on a mark only at unit 0. The new base then takes over the stop which that
    // leading mark had formed, and the count stays the same.
    if (!beforeMark) ++stops_;
    // An insertion can only add class bits, so the new units alone are enough; a deletion needs
    // the full Classify.
    for (int i = 0; i < count; ++i) ClassifyChar(inserted[i]);
    return true;
}

bool WordText::DeleteStops(int firstStop, int n)
{
    if (firstStop < 0 || firstStop >= stops_ || units_ == 0 || n <= 0) return false;
    n = std::min(n, stops_ - firstStop);
    const int first = UnitOfStop(firstStop);
    // The start of the stop after the span, or units_ at the end, so the marks of the last deleted
    // stop go with it.
    const int end = UnitOfStop(firstStop + n);
    std::memmove(chars_ + first, chars_ + end, sizeof(char16_t) * (units_ - end));
    units_ = static_cast<std::uint16_t>(units_ - (end - first));
    stops_ = static_cast<std::uint16_t>(stops_ - n);
    Classify();
    return true;
}

bool WordText::ReplaceStop(int stop, char16_t ch, bool symbolMode)
{
    if (stop < 0 || stop >= stops_) return false;
    // Refused characters leave the text as it was.
    if (!IsAllowed(symbolMode, ch)) return false;
    // The old stop goes together with its marks. What followed it moves down to this index, so the
    // new character is inserted in front of that.
    if (!DeleteStops(stop, 1)) return false;
    return InsertChar(stop, ch, symbolMode, false);
}

bool WordText::AppendUnits(const WordUnitsRun& run)
{
    if (!run.units || run.count == 0) return true;
    // Reserve may free the old block before the copy, so run.units must not point into this text.
    if (!Reserve(units_ + run.count, true)) return false;
    std::memcpy(chars_ + units_, run.units, sizeof(char16_t) * run.count);
    units_ = static_cast<std::uint16_t>(units_ + run.count);
    // The run may begin with marks that belong to the last stop here, so the stops are recounted
    // over the whole text.
    Normalize(Decomposing() ? 1 : 2);
    return true;
}

bool WordText::AddAccents(int stop, const char16_t* units, int count, bool symbolMode)
{
    if (!units || count <= 0 || stop < 0 || stop >= stops_) return false;
    for (int i = 0; i < count; ++i) {
        const char16_t u = units[i];
        // All units are checked before the first change, so a refusal leaves the text as it was.
        // Symbol mode refuses the accents that IsTextOnlyChar lists, text mode three marks from
        // the extended symbols.
        const bool refused = symbolMode ? (u == 0x030B || u == 0x0323 || u == 0x0327 || u == 0x0328 || u == 0x0331)
                                        : (u == 0x20D7 || u == 0x20DB || u == 0x20DC);
        if (refused) return false;
    }
    if (GetMarkupServices().AccentReplacesBase()) {
        char16_t base = 0;
        // An accented letter held as one unit is cut back to its base, so the new accent takes the
        // place of the old one. ReplaceStop also drops further marks of that stop.
        if (DecomposeAccented(CharAt(stop), base, false) && !ReplaceStop(stop, base, symbolMode)) return false;
    }
    int stopUnits = 0;
    StopUnits(stop, stopUnits);
    int from = 0;
    const int at = UnitOfStop(stop);
    // Only a stop without marks can fuse, and only with the first accent. With two accents and a
    // successful fusion, from is 1 and one mark is left to insert.
    if (!Decomposing() && stopUnits == 1) {
        const char16_t composed = ComposeAccented(chars_[at], units[0]);
        if (composed) {
            chars_[at] = composed;
            from = 1;
        }
    }
    const int n = count - from;
    if (n > 0) {
        if (!Reserve(units_ + n, true)) return false;
        // New marks go behind those already there. stops_ is not recounted, so the units passed in
        // have to be combining marks.
        const int end = at + stopUnits;
        std::memmove(chars_ + end + n, chars_ + end, sizeof(char16_t) * (units_ - end));
        std::memcpy(chars_ + end, units + from, sizeof(char16_t) * n);
        units_ = static_cast<std::uint16_t>(units_ + n);
    }
    Classify();
    return true;
}

// ---- Acceptance and kinds ---------------------------------------------------

bool WordText::IsAllowed(bool symbolMode, char16_t ch)
{
    if (IsExtendedSymbol(ch)) return symbolMode;
    if (IsTextOnlyChar(ch)) return !symbolMode;
    return true;
}

bool WordText::AllAllowed(bool symbolMode, int stop) const
{
    int n = 0;
    const char16_t* p = StopUnits(stop, n);
    // The marks are tested along with the base, so one refused mark rejects the stop. A stop past
    // the end has no units and passes.
    for (int i = 0; i < n; ++i) {
        if (!IsAllowed(symbolMode, p[i])) return false;
    }
    return true;
}

bool WordText::AllowedSpan(bool symbolMode, int& first, int& last) const
{
    for (int stop = std::max(first, 0); stop <= last && stop < stops_; ++stop) {
        if (!AllAllowed(symbolMode, stop)) {
            // Both ends are set to the first refused stop: a span 0 to 5 with a refused character
            // at 3 comes back as 3 and 3. On success they are unchanged.
            first = last = stop;
            return false;
        }
    }
    return true;
}

int WordText::CharacterKind(char16_t ch)
{
    if (IsExtendedSymbol(ch)) return 2;
    char16_t base = 0;
    return DecomposeAccented(ch, base, false) ? 1 : 0;
}

int WordText::TextKind() const
{
    for (int i = 0; i < units_; ++i) {
        const int kind = CharacterKind(chars_[i]);
        // The first unit with a kind decides: an accented letter ahead of an extended symbol gives
        // 1, the reverse order gives 2.
        if (kind) return kind;
    }
    return 0;
}

// ---- Writing ----------------------------------------------------------------

int WordText::WriteStops(ByteBuffer& buffer, int option, int firstStop, int count, bool math) const
{
    if (count <= 0 || firstStop < 0 || firstStop >= stops_) return 0;
    const MarkupServices& services = GetMarkupServices();
    const int lastStop = std::min(firstStop + count, static_cast<int>(stops_)) - 1;
    int written = 0;
    // With no class bit set there is no mark in the text, since ClassifyChar gives marks a bit, so
    // units can be written one by one without looking for accents.
    if (classes_ == 0 && option == 0) {
        int firstUnit = 0;
        int lastUnit = 0;
        StopSpan(firstStop, lastStop, firstUnit, lastUnit);
        for (int i = firstUnit; i <= lastUnit; ++i) written += services.AppendTextAsTeX(buffer, chars_[i], option);
        return written;
    }
    for (int stop = firstStop; stop <= lastStop; ++stop) {
        int n = 0;
        const char16_t* units = StopUnits(stop, n);
        if (n <= 0) continue;
        char16_t base = units[0];
        int font = 0;
        services.CharToEntry(base, nullptr, font);
        const bool mathForm = math || font == 3;
        // A TeX accent command stands before its argument, so the outermost mark goes first: base,
        // m1, m2 is written as m2, m1, base.
        for (int i = n - 1; i >= 1; --i) written += services.AppendAccentedAsTeX(buffer, &units[i], 1, option, mathForm);
        if (option) {
            char16_t letter = 0;
            // With option set, the accent of a precomposed base is written separately. It is the
            // innermost one and so follows the loose marks.
            const char16_t mark = DecomposeAccented(base, letter, true);
            if (mark) {
                written += services.AppendAccentedAsTeX(buffer, &mark, 1, option, mathForm);
                base = letter;
            }
        }
        written += services.AppendTextAsTeX(buffer, base, option);
    }
    return written;
}

int WordText::WriteTeXRange(ByteBuffer& buffer, int option, int firstStop, int count, bool math) const
{
    return WriteStops(buffer, option, firstStop, count, math);
}

int WordText::WriteTeX(ByteBuffer& buffer, int font, int option) const { return WriteStops(buffer, option, 0, stops_, font == 3); }

bool WordText::NeedsWideForm() const
{
    // A single unit outside the ranges is enough. For an empty or wholly East Asian text the
    // answer is false, and WriteUnicode then writes nothing.
    for (int i = 0; i < units_; ++i) {
        if (!InEastAsianRanges(chars_[i])) return true;
    }
    return false;
}

bool WordText::WriteUnicode(ByteBuffer& buffer) const
{
    if (!chars_ || !NeedsWideForm()) return false;
    auto put = [&buffer](char16_t u) {
        // High byte first, whatever the byte order of the machine.
        buffer.AppendByte(static_cast<std::uint8_t>(u >> 8));
        buffer.AppendByte(static_cast<std::uint8_t>(u & 0xFF));
    };
    for (int stop = 0; stop < stops_; ++stop) {
        int n = 0;
        const char16_t* units = StopUnits(stop, n);
        int i = 0;
        if (n >= 2) {
            // The base is joined with its first mark where a composed character exists, even if
            // the text is held decomposed; remaining marks follow as they are.
            const char16_t composed = ComposeAccented(units[0], units[1]);
            if (composed) {
                put(composed);
                i = 2;
            }
        }
        for (; i < n; ++i) put(units[i]);
    }
    return true;
}

// ---- Search -----------------------------------------------------------------

bool WordText::FindPattern(const WordText& target, int start, int limit, int mode, int flags, int& first, int& last) const
{
    first = 0;
    last = 0;
    if (flags & 2) mode = 0;
    if (limit == 0 || limit < stops_ + start) return false;
    int firstStart = start;
    switch (mode) {
    case 0:
        if (stops_ != target.stops_ && units_ != target.units_) return false;
        break;
    case 1:
        if (start != 0) return false;
        break;
    case 2:
        // The only start at which the pattern ends with the target: 2 stops in a target of 7 must
        // start at stop 5.
        firstStart = target.stops_ - stops_;
        if (stops_ + limit < target.stops_) return false;
        break;
    default: break;
    }
    if (firstStart < 0) return false;
    const int lastStart = (mode == 0 || mode == 1) ? 1 : limit - stops_;

    auto matchesAt = [&](int s) {
        if (s < 0 || s >= target.stops_) return false;
        const int unit = target.UnitOfStop(s);
        // Keeps the comparison below from reading past the target's last unit.
        if (unit + units_ > target.units_) return false;
        // An empty pattern matches at every existing stop; its chars_ may be null and must not be
        // compared.
        if (units_ == 0) return true;
        // Units are compared as stored, so a composed letter does not match the same letter held
        // as base and mark.
        if (flags & 1) return std::memcmp(chars_, target.chars_ + unit, sizeof(char16_t) * units_) == 0;
        return WideCompareNoCase(chars_, target.chars_ + unit, units_) == 0;
    };
    auto found = [&](int s) {
        first = s;
        // One past the last matching stop: a match of 3 stops at 2 gives 2 and 5.
        last = s + stops_;
        return true;
    };
    const bool singleStart = mode == 0 || mode == 1;
    // Bit 4 searches from the far end, so the match with the highest start is found first.
    if (flags & 4) {
        for (int s = lastStart; s >= firstStart; --s) {
            if (matchesAt(s)) return found(s);
        }
    } else if (singleStart) {
        if (matchesAt(firstStart)) return found(firstStart);
    } else {
        for (int s = firstStart; s <= lastStart; ++s) {
            if (matchesAt(s)) return found(s);
        }
    }
    return false;
}

// ---- Normal forms and classes -----------------------------------------------

bool WordText::Normalize(int mode)
{
    // Bit 1 decomposes, bit 2 composes, and 3 does both in that order. The result is false only if
    // Decompose found no room; composing still goes ahead.
    bool result = true;
    if (mode & 1) {
        result = Decompose();
        if (mode == 1) Classify();
    }
    if (mode & 2) {
        Compose();
        Classify();
    }
    return result;
}

bool WordText::Decompose()
{
    if (units_ == 0) {
        stops_ = 0;
        return true;
    }
    int needed = 0;
    char16_t base = 0;
    for (int i = 0; i < units_; ++i) needed += (!IsMark(chars_[i]) && DecomposeAccented(chars_[i], base, false)) ? 2 : 1;
    // Room is secured before a unit is moved, so a failure leaves the units and the stop count
    // untouched.
    if (needed > units_ && !Reserve(needed, true)) return false;
    // Work from the end so that every unit is read before it is overwritten.
    int out = needed;
    int stops = 0;
    // out stays ahead of i by the number of letters still to be split. If X splits into a and m,
    // the units X, b need 3 places: b goes to 2, m to 1, a to 0.
    for (int i = units_ - 1; i >= 0; --i) {
        const char16_t ch = chars_[i];
        if (IsMark(ch)) {
            chars_[--out] = ch;
            continue;
        }
        ++stops;
        const char16_t mark = DecomposeAccented(ch, base, false);
        if (mark) {
            chars_[--out] = mark;
            chars_[--out] = base;
        } else {
            chars_[--out] = ch;
        }
    }
    units_ = static_cast<std::uint16_t>(needed);
    stops_ = static_cast<std::uint16_t>(stops);
    return true;
}

void WordText::Compose()
{
    int out = 0;
    int stops = 0;
    // Each unit is asked once whether it is a mark (every word read is
    // composed): the answer for the next unit is carried to its turn. The
    // units are written back at or before the one being read, so a unit
    // asked about ahead is still the one read at its turn.
    bool mark = units_ > 0 && IsMark(chars_[0]);
    for (int i = 0; i < units_; ++i) {
        const char16_t ch = chars_[i];
        const bool nextMark = i + 1 < units_ && IsMark(chars_[i + 1]);
        if (!mark && nextMark) {
            // Only the first mark after a base is fused: if a and m1 make X, then a, m1, m2
            // becomes X, m2, still one stop.
            const char16_t composed = ComposeAccented(ch, chars_[i + 1]);
            if (composed) {
                chars_[out++] = composed;
                ++stops;
                ++i;
                mark = i + 1 < units_ && IsMark(chars_[i + 1]);
                continue;
            }
        }
        // A mark at the very start counts as a stop, to agree with UnitOfStop.
        if (!mark || out == 0) ++stops;
        chars_[out++] = ch;
        mark = nextMark;
    }
    units_ = static_cast<std::uint16_t>(out);
    stops_ = static_cast<std::uint16_t>(stops);
}

void WordText::Classify()
{
    classes_ = 0;
    for (int i = 0; i < units_; ++i) ClassifyChar(chars_[i]);
}

void WordText::ClassifyChar(char16_t ch)
{
    auto in = [ch](char16_t a, char16_t b) { return ch >= a && ch <= b; };
    std::uint32_t bit = 0;
    // The first matching range wins, so 0xE310 counts as an own symbol and not as private.
    // Characters without a range, such as plain ASCII letters, add no bit, which is what opens the
    // short path in WriteStops.
    if (in(0xE300, 0xE32A)) bit = kWordClassOwnSymbols;
    else if (in(0x0400, 0x04FF)) bit = kWordClassCyrillic;
    else if (in(0x0370, 0x03FF)) bit = kWordClassGreek;
    else if (in(0x0030, 0x003D)) bit = kWordClassDigits;
    else if (IsMark(ch)) bit = kWordClassMark;
    else if (in(0x2000, 0x206F) || in(0x2100, 0x214F)) bit = kWordClassPunctuation;
    else if (in(0x2150, 0x218F)) bit = kWordClassNumberForms;
    else if (in(0x2190, 0x21FF)) bit = kWordClassArrows;
    else if (in(0x2200, 0x22FF)) bit = kWordClassOperators;
    else if (in(0x2460, 0x24FF)) bit = kWordClassEnclosed;
    else if (in(0x25A0, 0x25FF)) bit = kWordClassShapes;
    else if (in(0x2600, 0x27BF)) bit = kWordClassSymbols;
    else if (in(0xE000, 0xF8FF)) bit = kWordClassPrivate;
    else if (in(0x0180, 0x024F)) bit = kWordClassLatinB;
    else if (in(0x0080, 0x00FF) && Decomposing()) bit = kWordClassLatin1;
    else if (in(0x0100, 0x017F) && Decomposing()) bit = kWordClassLatinA;
    else if (in(0x3000, 0x33FF) || in(0x4E00, 0x9FFF) || in(0xAC00, 0xD7A3) || in(0xD800, 0xDFFF) || in(0xF900, 0xFAFF) ||
             in(0xFE30, 0xFE4F) || in(0xFE50, 0xFE6F) || in(0xFF00, 0xFFEF))
        bit = kWordClassEastAsian;
    classes_ |= bit;
}
