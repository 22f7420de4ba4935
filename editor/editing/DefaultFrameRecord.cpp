/*
 * Converts the default frame record between its stored texts and the twip lengths and bit words
 * the editor uses. Loading splits the stored text at commas, cuts the unit names off the three
 * lengths and parses them in the width's unit; saving formats them again with that one unit behind
 * each. Flag letters use one table in both directions, while placement letters are read from a
 * table and written in an order of their own. The measure arithmetic stays in integers, so no
 * floating point error enters.
 */
#include "DefaultFrameRecord.h"

#include <cctype>
#include <cstdlib>

#include "EditCommand.h"
#include "editor/requests/SettingKeys.h"

std::int32_t frameunit::TwipsPerUnit(int unitType)
{
    switch (unitType) {
    case kTypeInch: return 1440;
    case kTypeCentimetre: return 567;
    case kTypePica: return 240;
    case kTypePoint: return 20;
    default: return 1;
    }
}

namespace {

// A letter may cover several bits: s stands for 0x3000, so reading it sets both bits, and writing
// needs just one of them set.
struct Letter {
    char letter;
    std::uint16_t bits;
};
// Written in this order.
constexpr Letter kFlagLetters[] = {{'f', 0x0008}, {'m', 0x0004}, {'b', 0x0001}, {'c', 0x0002}, {'D', 0x0040}, {'s', 0x3000}};
constexpr Letter kPlaceLetters[] = {{'i', 0x0001}, {'d', 0x0002}, {'f', 0x0004}, {'h', 0x0010}, {'p', 0x0020}, {'t', 0x0040},
                                    {'b', 0x0080}, {'X', 0x0100}, {'w', 0x0200}, {'T', 0x4000}, {'*', 0x8000}};
constexpr std::uint16_t kPositionBits = 0x00F0, kDefaultPositions = 0x00E0;

// Longest texts a load takes; longer stored values are cut.
constexpr std::size_t kLettersLimit = 15, kLengthLimit = 31;

// Returns false with out untouched when there is no store or no stored text, so a caller's empty
// string stays empty.
bool ReadText(CommandSettings* settings, int section, int key, std::string& out)
{
    if (!settings) settings = GetCommandSettings();
    TextString text;
    if (!settings || !settings->ReadText(section, key, text)) return false;
    out = text.c_str();
    return true;
}

}  // namespace

std::string FormatMeasure(std::int32_t twips, int unitType)
{
    const std::int64_t f = frameunit::TwipsPerUnit(unitType);
    // Widened before negating, because the negative of the smallest 32-bit value does not fit in
    // 32 bits.
    const std::int64_t v = twips < 0 ? -static_cast<std::int64_t>(twips) : twips;
    std::int64_t whole = v / f;
    const std::int64_t scaled = (v % f) * 100;
    std::int64_t hundredths = scaled / f;
    if (scaled % f > f / 2) ++hundredths;
    // 1439 twips in inches give 99 hundredths, rounded up to 100. That has to carry into the whole
    // part, giving 1.00, since only two digits are written.
    if (hundredths >= 100) {
        hundredths = 0;
        ++whole;
    }
    char digits[3] = {static_cast<char>('0' + hundredths / 10), static_cast<char>('0' + hundredths % 10), 0};
    std::string text = std::to_string(whole) + "." + digits;
    if (twips < 0 && (whole != 0 || hundredths != 0)) text.insert(0, "-");
    return text;
}

std::int32_t ParseMeasure(const std::string& text, int unitType)
{
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) at = 1;
    const std::int32_t failed = negative ? -32768 : 65535;
    std::int64_t whole = 0, hundredths = 0;
    int wholeDigits = 0, fractionDigits = 0;
    bool point = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && !point) {
            point = true;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            if (!point) {
                whole = whole * 10 + (c - '0');
                // Stops a long run of digits before the 64-bit value can overflow; such a length
                // fails the limit below in whatever unit.
                if (whole > 1000000) return failed;
                ++wholeDigits;
            } else {
                // Digits after the second are checked but not counted: 2.509 reads as 2.50.
                if (fractionDigits < 2) hundredths += (c - '0') * (fractionDigits == 0 ? 10 : 1);
                ++fractionDigits;
            }
        } else {
            return failed;
        }
    }
    if (wholeDigits == 0 && fractionDigits == 0) return failed;
    if (point && fractionDigits == 0) return failed;
    const std::int64_t f = frameunit::TwipsPerUnit(unitType);
    // 2.5 inches give 1440 * 2 + (1440 * 50 + 50) / 100 = 3600 twips; the added 50 rounds the
    // division.
    const std::int64_t value = f * whole + (f * hundredths + 50) / 100;
    if (value >= 31681) return failed;
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::uint16_t UnitCodeFromText(std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && !std::isalpha(static_cast<unsigned char>(text[at]))) ++at;
    // A text "3.00in" leaves "3.00" behind and the name "in"; without a letter the name is empty
    // and the text stays whole.
    std::string name = text.substr(at, 2);
    text.erase(at);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "cm") return frameunit::kCentimetre;
    if (name == "pc") return frameunit::kPica;
    if (name == "pt" || name == "bp") return frameunit::kPoint;
    return frameunit::kInch;
}

const char* UnitNameFromCode(std::uint16_t code)
{
    switch (code) {
    case frameunit::kInch: return "in";
    case frameunit::kCentimetre: return "cm";
    case frameunit::kPica: return "pc";
    // kPoint ends here as well; UnitCodeFromText reads bp back as kPoint.
    default: return "bp";
    }
}

std::uint16_t PlacementFromLetters(const std::string& letters)
{
    std::uint16_t bits = 0;
    for (char c : letters)
        for (const Letter& l : kPlaceLetters)
            if (l.letter == c) bits |= l.bits;
    // Without a word on where it may float, a frame may float anywhere but here.
    if ((bits & kPositionBits) == 0) bits |= kDefaultPositions;
    return bits;
}

std::string PlacementToLetters(std::uint16_t bits)
{
    std::string out;
    // Just one kind letter is written: floating wins over displayed, and displayed over in line.
    if (bits & 0x4) out += 'f';
    else if (bits & 0x2) out += 'd';
    else if (bits & 0x1) out += 'i';
    for (const auto& [letter, bit] : {std::pair{'h', 0x10}, std::pair{'p', 0x20}, std::pair{'t', 0x40}, std::pair{'b', 0x80}})
        if (bits & bit) out += letter;
    // A lone kind letter has no position behind it: 0x0004 gives f, then ftbp.
    if (out.size() <= 1) out += "tbp";
    for (const auto& [letter, bit] : {std::pair{'w', 0x200}, std::pair{'X', 0x100}, std::pair{'T', 0x4000}, std::pair{'*', 0x8000}})
        if (bits & bit) out += letter;
    return out;
}

std::uint16_t FrameFlagsFromLetters(const std::string& letters)
{
    std::uint16_t flags = 0;
    for (char c : letters)
        for (const Letter& l : kFlagLetters)
            if (l.letter == c) flags |= l.bits;
    return flags;
}

std::string FrameFlagsToLetters(std::uint16_t flags)
{
    std::string out;
    for (const Letter& l : kFlagLetters)
        if (flags & l.bits) out += l.letter;
    return out;
}

std::uint16_t ReadDefaultFrameFlags(CommandSettings* settings)
{
    std::string letters;
    return ReadText(settings, 992, 997, letters) ? FrameFlagsFromLetters(letters.substr(0, kLettersLimit)) : 0;
}

void DefaultFrameSettings::Load(CommandSettings* settings)
{
    flags_ = ReadDefaultFrameFlags(settings);
    std::string stored;
    ReadText(settings, 992, 995, stored);
    // Placement letters, width, height, offset; missing fields count as empty.
    std::string fields[4];
    int at = 0;
    for (char c : stored) {
        // Commas after the third stay in the last field, so the index cannot leave the array.
        if (c == ',' && at < 3) ++at;
        else fields[at] += c;
    }
    fields[0] = fields[0].substr(0, kLettersLimit);
    const char* const fallback[4] = {"", "3.00in", "2.00in", "0.00in"};
    for (int i = 1; i < 4; ++i) {
        fields[i] = fields[i].substr(0, kLengthLimit);
        if (fields[i].empty()) fields[i] = fallback[i];
    }
    placement_ = PlacementFromLetters(fields[0]);
    unit_ = UnitCodeFromText(fields[1]);
    // Called to cut the unit off the text, which ParseMeasure would otherwise reject; the returned
    // code is dropped because the width's unit rules.
    UnitCodeFromText(fields[2]);
    UnitCodeFromText(fields[3]);
    const int type = frameunit::TypeOf(unit_);
    width_ = ParseMeasure(fields[1], type);
    height_ = ParseMeasure(fields[2], type);
    offset_ = ParseMeasure(fields[3], type);
    // A freshly loaded record counts as unchanged, whatever the object held before.
    changed_ = 0;
}

std::string DefaultFrameSettings::PlacementText() const
{
    const int type = frameunit::TypeOf(unit_);
    const std::string unit = UnitNameFromCode(unit_);
    return PlacementToLetters(placement_) + "," + FormatMeasure(width_, type) + unit + "," + FormatMeasure(height_, type) + unit + "," +
           FormatMeasure(offset_, type) + unit;
}

void DefaultFrameSettings::Save(CommandSettings* settings) const
{
    if (!settings) settings = GetCommandSettings();
    if (!settings) return;
    settings->WriteText(setting::kNewFrames, setting::kNewFramesPlacement, TextString(PlacementText().c_str()));
    settings->WriteText(setting::kNewFrames, setting::kNewFramesDisplayFlags, TextString(FrameFlagsToLetters(flags_).c_str()));
}
