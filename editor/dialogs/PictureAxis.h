// The size, crop and scale of a picture in a frame along one direction:
// the picture's natural length, the length at which the whole picture is
// shown, and the crop window that selects the visible part. The picture
// page keeps one for each direction; whatever the author types (crop
// amounts, scales, visible sizes) goes through these setters, which keep the
// frame's limits and, with the aspect ratio kept, tie both directions.
//
// Lengths are twips; fractions are 16.16 (65536 the whole picture). Every
// product and quotient is rounded to nearest. Of the shown length of the
// whole picture and the visible length, the larger stays at most the
// maximum and the smaller at least the minimum.
#pragma once

#include <cstdint>

class PictureAxis {
public:
    static constexpr std::int32_t kWhole = 65536;
    // Result bits of the setters; 0: the value was taken as given.
    static constexpr std::uint16_t kHitMaximum = 1, kHitMinimum = 2;
    static constexpr std::uint16_t kMovedEnd = 4, kMovedStart = 8;  // crop setters
    static constexpr std::uint16_t kScalesDiffer = 16;

    std::int32_t natural = 0;
    std::int32_t maximum = 0;
    std::int32_t minimum = 0;
    std::int32_t cropStart = 0;
    std::int32_t cropEnd = kWhole;
    std::int32_t full = 0;

    // From a frame's record: the natural, largest and smallest lengths, the
    // crop window and the visible length. An empty window shows the whole
    // at the maximum; a picture of no natural length takes the full one.
    void Init(std::int32_t naturalLength, std::int32_t maximumLength, std::int32_t minimumLength, std::int32_t windowStart,
              std::int32_t windowEnd, std::int32_t visible);

    std::int32_t Window() const { return cropEnd - cropStart; }
    std::int32_t Visible() const;
    std::int32_t Ratio() const;  // 16.16
    std::int32_t Percentage() const;  // whole per cent

    // ratio and length are rewritten with what was taken when limited.
    std::uint16_t SetScale(std::int32_t& ratio);
    std::uint16_t SetVisible(std::int32_t& length);
    // Lengths cut from the start or the end edge (negative: blank margin).
    std::uint16_t SetCropStart(std::int32_t amount);
    std::uint16_t SetCropEnd(std::int32_t amount);
    // The window set to a length: mode 1 keeps its end, 2 its start, 3 its
    // centre.
    std::uint16_t SetCropWindow(std::int32_t length, int mode);
    std::uint16_t ResetToNatural();
    void Uncrop();
    // 2 when this ratio is above the other's by more than 256, 1 when below
    // by more, else 0.
    int CompareScales(const PictureAxis& other) const;
    bool IsNaturalScale(bool exact) const;

    // With the aspect ratio kept: one ratio for both axes. When the other
    // axis limits it and this axis cannot take the limited ratio either,
    // neither changes.
    std::uint16_t SetVisibleLinked(std::int32_t& length, PictureAxis& other);
    std::uint16_t SetScaleLinked(std::int32_t& ratio, PictureAxis& other);
};
