// Scanning of numbers, dimensions, glue, keywords and braced lists.
#include "mathprep/engine/Engine.h"

#include <algorithm>
#include <climits>
#include <string_view>
#include "TexUnits.h"

namespace mathprep {

namespace {
// Limits a 64-bit result to plus or minus 2147483647. The range is symmetric, so INT32_MIN never
// comes out and a result can be negated without overflow.
int32_t Clamp(int64_t v)
{
    if (v > INT32_MAX) return INT32_MAX;
    if (v < -INT32_MAX) return -INT32_MAX;
    return static_cast<int32_t>(v);
}

// At the end of input g_curTok is not a token just read, so nothing may be put back.
void BackCurrent()
{
    if (!g_endOfInput) g_input.BackInput(g_curTok);
}

// Tests the category as well as the character, so a minus sign that has been made a letter does
// not count. g_curCmd must be current, which is why the scanners call ClassifyToken after each
// GetExpandedToken.
bool IsOther(uint32_t c) { return g_curCmd == kOther && g_curTok.chr == c; }

// Gives -1 for anything that cannot continue the number, so an 8 ends an octal one. Hexadecimal
// takes capitals only, as letters or as other characters: C gives 12.
int DigitValue(int radix)
{
    uint32_t c = g_curTok.chr;
    if (g_curCmd == kOther && c >= '0' && c <= '9') {
        int d = static_cast<int>(c - '0');
        return d < radix ? d : -1;
    }
    if (radix == 16 && (g_curCmd == kOther || g_curCmd == kLetter) && c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

bool IsInternal()
{
    return g_curMeaning && g_curMeaning->kind == MeaningKind::Primitive && static_cast<Primitive*>(g_curMeaning)->internal &&
           (g_curTok.kind == ControlSequence || g_curTok.kind == ActiveChar);
}
}  // namespace

// Skips blanks and signs, each minus flipping the result, so "- -+5" gives 1. The first other
// token stays current and classified and is not put back; callers go on from it, after testing
// g_endOfInput.
int ScanSigns()
{
    int sign = 1;
    for (;;) {
        GetExpandedToken();
        ClassifyToken();
        if (g_endOfInput) return sign;
        if (g_curCmd == kSpacer) continue;
        if (IsOther('-')) {
            sign = -sign;
            continue;
        }
        if (IsOther('+')) continue;
        return sign;
    }
}

void ScanOptionalEquals()
{
    GetNonBlank();
    if (!IsOther('=')) BackCurrent();
}

void SkipOptionalSpace()
{
    GetExpandedToken();
    ClassifyToken();
    if (g_curCmd != kSpacer) BackCurrent();
}

// A missing brace is not reported: the token goes back and callers carry on as if the brace had
// been there.
void ScanLeftBrace()
{
    GetNonBlankNonRelax();
    if (g_curCmd != kLeftBrace) BackCurrent();
}

// Tries to read the keyword, which must be given in lower case; adding 32 lets a capital in the
// input match, as P (80) does p (112). On failure the matched tokens return to the input, so
// callers can try one keyword after another.
bool ScanKeyword(const char* keyword)
{
    TokenList* matched = nullptr;
    const char* k = keyword;
    while (*k) {
        GetExpandedToken();
        ClassifyToken();
        uint32_t c = static_cast<unsigned char>(*k);
        bool tokenIsChar = g_curTok.kind != ControlSequence && g_curTok.kind != ActiveChar;
        if (!g_endOfInput && tokenIsChar && (g_curTok.chr == c || g_curTok.chr + 32 == c) && g_curTok.chr != 0) {
            if (!matched) matched = new TokenList;
            matched->Append(g_curTok);
            ++k;
            continue;
        }
        // Blanks are skipped only before the first match, and they are not restored if the keyword
        // then fails.
        if (g_curCmd == kSpacer && !matched && !g_endOfInput) continue;
        BackCurrent();
        if (matched) {
            // The failing token went back first, so the matched ones now lie in front of it: for
            // "pt" against "px" the next reads give p, then x. A count of 0 after the push means
            // the input took no hold on the list, so it is freed here.
            g_input.PushTokenList(matched);
            if (matched->Refs() == 0) delete matched;
        }
        return false;
    }
    if (matched) delete matched;
    return true;
}

// Reads the value behind the current token, for which IsInternal must hold. Callers tell the
// result by its type: 0 integer, 1 dimension, 2 glue, 5 token list. The list is a raw pointer that
// stays owned by its register or parameter.
InternalValue ScanInternal()
{
    InternalValue v;
    // Saved first, because the ScanInt calls below read more tokens and replace g_curMeaning,
    // while p->num is still needed afterwards.
    auto* p = static_cast<Primitive*>(g_curMeaning);
    int cmd = g_curCmd;
    int32_t scratch = 0;
    switch (cmd) {
    case 5:
    case 6: v.value = p->num; break;
    case 66: {
        int32_t c = ScanInt();
        switch (p->num) {
        case 0: v.value = *CodeSlot(g_catcode, c, scratch); break;
        case 1: v.value = *CodeSlot(g_mathcode, c, scratch); break;
        case 2: v.value = *CodeSlot(g_lccode, c, scratch); break;
        case 3: v.value = *CodeSlot(g_uccode, c, scratch); break;
        default: v.value = 0; break;
        }
        break;
    }
    case 67: v.value = *static_cast<int32_t*>(p->ptr); break;
    case 68: v.value = *CountRegister(ScanInt()); break;
    case 70:
        v.type = 1;
        v.value = *static_cast<int32_t*>(p->ptr);
        break;
    case 71:
        v.type = 1;
        v.value = *DimenRegister(ScanInt());
        break;
    case 74:
        v.type = 2;
        v.value = *static_cast<int32_t*>(p->ptr);
        break;
    case 77:
        v.type = 2;
        v.value = *SkipRegister(ScanInt());
        break;
    case 78:
        v.type = 5;
        v.list = static_cast<TokenListRef*>(p->ptr)->get();
        break;
    case 79:
        v.type = 5;
        v.list = ToksRegister(ScanInt())->get();
        break;
    case 88:
        // The box number must still be taken from the input, though the size is 0 whichever box it
        // names.
        ScanInt();
        v.type = 1;
        v.value = 0;
        break;
    case 96:
        ScanInt();
        v.value = 0;
        break;
    default: break;
    }
    return v;
}

int32_t ScanInt()
{
    int sign = ScanSigns();
    if (g_endOfInput) return 0;
    if (IsInternal()) {
        InternalValue v = ScanInternal();
        return v.type == 0 ? Clamp(static_cast<int64_t>(sign) * v.value) : 0;
    }
    if (IsOther('`')) {
        // Read without expansion, so a macro after the backquote is not run. A control sequence
        // counts only if its name is one character long: `\A gives 65, a longer name 0.
        GetNext();
        int64_t value = 0;
        if (g_curTok.kind == ControlSequence) {
            StrNumber s = g_cstable.Text(g_curTok.cs);
            if (s != kNoString && g_pool.StringLength(s) == 1) value = g_pool.StringChar(s, 0);
        } else if (!g_endOfInput) {
            value = g_curTok.chr;
        }
        SkipOptionalSpace();
        return Clamp(sign * value);
    }
    int radix = 10;
    // The largest value that may still take another digit. With 214748364 an eighth unit gives
    // 2147483648, which fits in 64 bits and is then clamped to 2147483647.
    int64_t limit = 214748364;
    if (IsOther('\'')) {
        radix = 8;
        limit = 268435456;
        GetExpandedToken();
        ClassifyToken();
    } else if (IsOther('"')) {
        radix = 16;
        limit = 134217728;
        GetExpandedToken();
        ClassifyToken();
    }
    int64_t value = 0;
    for (;;) {
        int d = g_endOfInput ? -1 : DigitValue(radix);
        if (d < 0 || value > limit) break;
        value = value * radix + d;
        GetExpandedToken();
        ClassifyToken();
    }
    // One space ends the number and is swallowed with it; any other token goes back. With no
    // digits at all the result is 0.
    if (g_curCmd != kSpacer) BackCurrent();
    return Clamp(sign * value);
}

namespace {
// Reads the digits after a decimal point and returns the fraction in units of 1/65536. Digits
// beyond the seventeenth are read but ignored.
int32_t RoundDecimals()
{
    int digits[17];
    int k = 0;
    for (;;) {
        GetExpandedToken();
        ClassifyToken();
        if (g_endOfInput) break;
        if (g_curCmd == kOther && g_curTok.chr >= '0' && g_curTok.chr <= '9') {
            if (k < 17) digits[k++] = static_cast<int>(g_curTok.chr - '0');
            continue;
        }
        if (g_curCmd != kSpacer) BackCurrent();
        break;
    }
    // Works from the last digit to the first at double scale, 131072, so that the final halving
    // rounds. For .5 this gives 5 * 131072 / 10 = 65536, then 65537 / 2 = 32768, half a point.
    int64_t a = 0;
    while (k > 0) a = (a + digits[--k] * 131072LL) / 10;
    return static_cast<int32_t>((a + 1) / 2);
}

bool IsDecimalPoint() { return IsOther('.') || IsOther(','); }

// The units ScanDimen takes, in the order it tries them. The sizes of the
// fixed units are TeX's (one table for the whole system); the font's units
// (mu, em, ex) count as points here: no font is loaded.
const char* const kUnitNames[] = {"pt", "in", "pc", "cm", "mm", "bp", "dd", "cc", "sp", "mu", "em", "ex"};

int64_t InPoints(const char* name, int64_t value)
{
    texunits::Unit unit = texunits::kPt;
    std::size_t length = 0;
    if (!texunits::UnitAt(name, unit, length) || !texunits::IsAbsolute(unit)) return value;
    const texunits::Ratio ratio = texunits::PointRatio(unit);
    return value * ratio.num / ratio.den;
}
}  // namespace

// Returns scaled points, 65536 to the point. An internal dimension or glue is taken as it is, with
// no unit; an internal integer is a factor and still needs one. ScanGlue sets allowFil for stretch
// and shrink.
int32_t ScanDimen(bool allowFil)
{
    int sign = ScanSigns();
    if (g_endOfInput) return 0;
    int64_t integer = 0;
    int64_t fraction = 0;
    if (IsInternal()) {
        InternalValue v = ScanInternal();
        if (v.type == 1 || v.type == 2) return Clamp(static_cast<int64_t>(sign) * v.value);
        integer = v.type == 0 ? v.value : 0;
    } else {
        bool point = IsDecimalPoint();
        // Noted before ScanInt replaces the current token. Only a number that starts with a
        // decimal digit may have a fraction, so a point after an octal or hexadecimal one is left
        // alone.
        bool digit = g_curCmd == kOther && g_curTok.chr >= '0' && g_curTok.chr <= '9';
        if (point) {
            fraction = RoundDecimals();
        } else {
            BackCurrent();
            integer = ScanInt();
            if (digit) {
                GetExpandedToken();
                ClassifyToken();
                if (IsDecimalPoint()) fraction = RoundDecimals();
                else BackCurrent();
            }
        }
    }
    // An internal integer may be negative. Its sign moves to sign, so that the fraction is added
    // to a magnitude.
    if (integer < 0) {
        sign = -sign;
        integer = -integer;
    }
    // Scaled points are the integer itself (up to TeX's largest dimension,
    // the fraction dropped); any other unit takes no more than 16383
    // points and a bit.
    const int64_t scaledPoints = std::min<int64_t>(integer, 0x3FFFFFFF);
    if (integer > 0x7FFF) integer = 0x7FFF;
    // For "2.5pt" this is 2 * 65536 + 32768 = 163840.
    int64_t value = integer * 65536 + fraction;
    if (allowFil && ScanKeyword("fil")) {
        // Takes the further letters of fill and filll. The order of infinity is not kept.
        while (ScanKeyword("l")) {}
    } else {
        ScanKeyword("true");
        bool found = false;
        for (const char* name : kUnitNames) {
            if (ScanKeyword(name)) {
                value = std::string_view(name) == "sp" ? scaledPoints : InPoints(name, value);
                found = true;
                break;
            }
        }
        if (!found) {
            GetExpandedToken();
            ClassifyToken();
            if (IsInternal()) {
                InternalValue v = ScanInternal();
                // The number is a factor of the internal dimension: 1.5 times a register of 655360
                // (10pt) is 98304 * 655360 / 65536 = 983040, or 15pt.
                if (v.type == 1 || v.type == 2) value = value * v.value / 65536;
            } else {
                // No unit: points, as TeX assumes; the token stays in the
                // input.
                BackCurrent();
            }
            return Clamp(sign * value);
        }
    }
    SkipOptionalSpace();
    return Clamp(sign * value);
}

// Moves the input past a glue specification; the sizes are read and dropped, so nothing is
// returned.
void ScanGlue()
{
    ScanSigns();
    if (IsInternal()) {
        InternalValue v = ScanInternal();
        if (v.type == 0) {
            // An integer followed by units.
            ScanKeyword("true");
            for (const char* name : kUnitNames)
                if (ScanKeyword(name)) break;
        }
    } else {
        BackCurrent();
        ScanDimen(false);
    }
    if (ScanKeyword("plus")) ScanDimen(true);
    if (ScanKeyword("minus")) ScanDimen(true);
}

// Accepts the three keywords in any order and repeated, dropping their sizes, and stops at the
// first token that starts none of them.
void ScanRuleSpec(bool)
{
    for (;;) {
        if (ScanKeyword("width") || ScanKeyword("height") || ScanKeyword("depth")) {
            ScanDimen(false);
            continue;
        }
        return;
    }
}

// Collects a braced list. The outer braces are left out and inner ones kept, so {a{b}c} gives
// a{b}c. At the end of input the tokens gathered so far remain in the list.
void ScanToks(TokenList* list, bool expand)
{
    ScanLeftBrace();
    int depth = 1;
    for (;;) {
        if (expand) GetExpandedToken();
        else GetNext();
        if (g_endOfInput) return;
        if (g_curTok.kind == BeginGroup) {
            ++depth;
        } else if (g_curTok.kind == EndGroup) {
            if (--depth == 0) return;
        }
        list->Append(g_curTok);
        CheckListLength(*list);
    }
}

void ScanBoxSpec()
{
    if (ScanKeyword("to") || ScanKeyword("spread")) ScanDimen(false);
    ScanLeftBrace();
}

void InitKeywords()
{
    // The keywords are fixed texts compared in place; nothing to enter.
}

}  // namespace mathprep
