// The settings of a fraction and the routines its node calls: the code
// that follows from the bar and the delimiters, the style of its two parts
// and the placement of numerator, denominator, bar and delimiters. The
// fraction node (with its NUM and DENOM lists) keeps a FractionSettings
// and a FractionRecord per drawing context and calls these.
#pragma once

#include <cstdint>
#include <memory>

#include "Element.h"
#include "TexDimension.h"

class TextDrawState;

// Private codes of the fraction kinds.
enum FractionCode : std::uint16_t {
    kFractionBar = 63000,
    kFractionBinomial = 63001,  // no bar, round delimiters
    kFractionNoBar = 63002,
    kFractionThickBar = 63003,
    kFractionBarDelimited = 63004,
    kFractionNoBarDelimited = 63005,
    kFractionThickDelimited = 63006,
};

struct FractionSettings {
    std::uint16_t code = kFractionBar;
    std::int32_t form = 0;  // 0 the fraction's style, 1 as under display, 2 as under text
    std::int32_t barKind = 1;  // 0 none, 2 with thickness, else ordinary
    std::uint32_t delimiters = 0;  // left << 16 | right; 0 without
    std::unique_ptr<DimenValue> thickness;

    // Stores the settings; a single delimiter is dropped. The thickness
    // becomes the fraction's (a former one is replaced).
    void Set(std::int32_t newForm, std::int32_t newBarKind, std::uint16_t newCode, std::uint32_t left, std::uint32_t right,
             std::unique_ptr<DimenValue> newThickness);
    // The code that a bar kind and delimiters give.
    static std::uint16_t CodeFor(std::int32_t barKind, std::uint16_t left, std::uint16_t right);
    static bool PlacesDelimiters(std::uint16_t code);
    // The style word of both parts for the fraction's style.
    std::uint16_t PartStyle(std::uint16_t style) const;
};

// The fraction's keyed record: offsets from its left edge, heights up from
// its baseline, in device units.
class FractionRecord : public KeyedRecord {
public:
    explicit FractionRecord(DeviceKey key) : KeyedRecord(key) {}
    std::unique_ptr<KeyedRecord> Clone() const override;
    std::int32_t barLength = 0;
    std::int32_t numX = 0;
    std::int32_t numBase = 0;
    std::int32_t denomX = 0;
    std::int32_t denomBase = 0;
    std::int32_t leftWidth = 0;
    std::int32_t leftHalf = 0;
    std::int32_t rightWidth = 0;
    std::int32_t rightHalf = 0;
    std::int32_t rightX = 0;
};

// The font values the placement uses: the axis height, the gap, and the
// clearances of numerator and denominator from the axis.
struct FractionMetrics {
    std::int32_t axis = 0;  // metric 12
    std::int32_t gap = 0;  // metric 35
    std::int32_t numGap = 0;  // metric 1
    std::int32_t denGap = 0;  // metric 3
    static FractionMetrics Read(TextDrawState* state);
};

// Places the parts (and, for the codes with delimiters, the delimiters,
// measured by the callback for the box they must cover) into the record,
// whose extent is written.
using DelimiterMeasure = Extent (*)(void* context, char16_t delimiter, const Extent& cover);
void PlaceFraction(FractionRecord& record, const FractionSettings& settings, const FractionMetrics& metrics, const Extent& numerator,
                   const Extent& denominator, DelimiterMeasure measure, void* context);
