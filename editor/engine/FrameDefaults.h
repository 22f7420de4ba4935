// FrameDefaults: the default settings of new frames and plots (graphic frame
// size, unit and placement, three computation-plot flags and a plot
// number), loaded from the document or, when it has none, from the
// settings, and turned into placement letters and an alignment bit set.
// Loading belongs to the frame model, which installs the loader.
#pragma once

#include <cstdint>
#include <functional>

#include "TextString.h"

class DocumentSlots;

class FrameDefaults {
public:
    // Fills the record from the document (or the settings); answers
    // whether the graphics set came from the document.
    using Loader = std::function<bool(FrameDefaults& defaults, const DocumentSlots* document)>;
    static void SetLoader(Loader loader);

    FrameDefaults() = default;

    // Kind 1: "f", the vertical placement's letters, "s" for plot flag 1,
    // "D" when the graphics set came from the document. Kind 2: the float
    // placement's letter, the permissions, the wrap letters. Other kinds
    // leave the text as it is.
    void FormatPlacement(const DocumentSlots* document, int kind, TextString& out);
    int LoadAlignment(const DocumentSlots* document);
    // The letters of kind 2 from the record as it stands.
    TextString FloatLetters() const;

    TextString firstText;
    TextString secondText;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t unit = 0;
    std::uint16_t verticalPlacement = 0;
    std::uint16_t wrapPlacement = 0;
    std::uint16_t floatPlacement = 0;
    std::int32_t extraValue = 0;
    bool here = false;
    bool page = false;
    bool top = false;
    bool bottom = false;
    bool plotFlag1 = false;
    bool plotFlag2 = false;
    bool plotFlag3 = false;
    std::int32_t plotNumber = 300;

private:
    bool Load(const DocumentSlots* document);
    bool fromDocument_ = false;
};
