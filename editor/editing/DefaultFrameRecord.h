// The defaults new graphics frames take (placement, size, offset and
// display flags), kept in the settings as letters and measure texts, and
// the functions that turn lengths into measure texts ("3.00") and back and
// placement and flag words into their letters. The user setup's frame page
// edits the record; the frame property pages use the letters as well.
#pragma once

#include <cstdint>
#include <string>

// Unit codes: also the ids of the strings naming the units.
namespace frameunit {
constexpr std::uint16_t kInch = 4152, kCentimetre = 4153, kPica = 4154, kPoint = 4155;
// The unit types of the measure functions and of the editor commands'
// dimension texts; any other type is plain numbers.
enum Type : int { kTypeInch = 1, kTypeCentimetre = 2, kTypePica = 3, kTypePoint = 4 };
inline int TypeOf(std::uint16_t code) { return (code & 0xFF) - 55; }
// Twips in one unit of a type (1 for plain numbers).
std::int32_t TwipsPerUnit(int unitType);
}  // namespace frameunit

// A length in twips as a measure number in the unit type: whole units, a
// point and two digits of hundredths ("-" only when the result is not 0).
std::string FormatMeasure(std::int32_t twips, int unitType);
// A measure number ("-"? digits ("." digits)?) in the unit type to twips,
// hundredths rounded half up; a text that is no such number or reaches
// 31681 twips gives 65535 (-32768 for a negative text).
std::int32_t ParseMeasure(const std::string& text, int unitType);
// The unit code named at the first letter of the text (cm, pc, pt or bp;
// anything else inches); the text is cut there.
std::uint16_t UnitCodeFromText(std::string& text);
const char* UnitNameFromCode(std::uint16_t code);

std::uint16_t PlacementFromLetters(const std::string& letters);
std::string PlacementToLetters(std::uint16_t bits);
std::uint16_t FrameFlagsFromLetters(const std::string& letters);
std::string FrameFlagsToLetters(std::uint16_t flags);
class CommandSettings;

// The display flags of the settings' default (0 without settings). The
// settings are those given, else the editor commands' ones.
std::uint16_t ReadDefaultFrameFlags(CommandSettings* settings = nullptr);

// The record, loaded from and saved to the settings (section 992: 995 the
// placement letters and the three lengths, 997 the flag letters).
class DefaultFrameSettings {
public:
    // The placement's kind bits: in line, displayed, floating.
    static constexpr std::uint16_t kInLine = 0x1, kDisplayed = 0x2, kFloating = 0x4, kKindBits = 0x7;

    // From and to the settings given, else the editor commands' ones;
    // nothing is written without a settings store.
    void Load(CommandSettings* settings = nullptr);
    void Save(CommandSettings* settings = nullptr) const;
    // The text stored under (992, 995).
    std::string PlacementText() const;

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    std::int32_t Offset() const { return offset_; }
    std::uint16_t Flags() const { return flags_; }
    std::uint16_t Placement() const { return placement_; }
    std::uint16_t Unit() const { return unit_; }
    bool Changed() const { return changed_ != 0; }
    void SetWidth(std::int32_t value) { Store(width_, value); }
    void SetHeight(std::int32_t value) { Store(height_, value); }
    void SetOffset(std::int32_t value) { Store(offset_, value); }
    void SetFlags(std::uint16_t value) { Store(flags_, value); }
    void SetPlacement(std::uint16_t value) { Store(placement_, value); }
    void SetUnit(std::uint16_t value) { Store(unit_, value); }

private:
    template <typename T> void Store(T& field, T value)
    {
        if (field != value) changed_ = 1;
        field = value;
    }
    std::uint16_t flags_ = 0;
    std::uint16_t placement_ = 0;
    std::uint16_t unit_ = frameunit::kInch;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t offset_ = 0;
    std::uint16_t changed_ = 0;
};
