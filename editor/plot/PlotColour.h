// A plot colour: flat, or a gradient or colouring function over chosen
// axes, with an ordered list of entries each given as RGB, HSL, a colour
// name or a function text. Its text form, as plot blocks and lighting
// schemes carry it, is like "[flat::RGB:0x00ffffff]" or
// "[linear:Z:RGB:0x00ff0000:0x000000ff]".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "EditorServices.h"

struct PlotColourEntry {
    enum Model : int { kRGB = 0, kHSL = 1, kName = 2, kFunction = 3 };
    int model = kRGB;
    std::uint32_t value = 0;  // RGB 0x00RRGGBB, HSL 0x00HHSSLL (each 0-240)
    std::string text;  // Name and Function

    // A known colour name becomes its RGB value; RGB and HSL texts are
    // read as hexadecimal.
    void SetFromText(std::string_view text, int model);
    // False for a name no table knows (out 0) and for functions (out
    // untouched).
    bool ToRGB(std::uint32_t& out) const;
    std::string ToText() const;
    bool IsTransparent() const;
    // RGB equals RGB by value, Name equals Name by name (any case); HSL and
    // function entries never compare equal.
    bool Equals(const PlotColourEntry& other) const;
};

struct PlotValueList {
    enum Scheme : int { kFlat = 0, kLinear = 1, kPolynomial = 2, kMonochrome = 3, kRainbow = 4, kCustom = 5 };
    int scheme = kFlat;
    std::uint32_t axes = 0;  // bit n: the n-th letter of "XYZUVW"
    std::vector<PlotColourEntry> entries;

    static PlotValueList FromRGB(std::uint32_t rgb);
    // Never fails: unknown schemes read as flat, texts before any model
    // are skipped, and a colour without entries gets black.
    void ParseText(std::string_view text);
    std::string ToText() const;  // empty for a custom colour
    bool GetAt(std::uint32_t& out, int index) const;
    bool IsTransparentAt(int index) const;
    // Writes the entries that resolve to RGB (at most capacity); returns
    // how many resolve.
    int GetRGBs(std::uint32_t* out, int capacity) const;
    int GetComponents(int capacity, double* red, double* green, double* blue) const;
    bool Equals(const PlotValueList& other) const;
};

// The colour-name table the program keeps in its settings; until one is
// installed, no name is known and names stay name entries.

std::uint32_t HslToRgb(std::uint32_t hsl);
// Fractions 0..1 (wrapped into that range) packed as 0x00RRGGBB.
std::uint32_t PackFractions(double red, double green, double blue);

// The dialog choice of a colour attribute's colour: the shading choices
// 1-6 for the surface colour (60), else one of the twelve named colours
// 1-12; 0 when there is no colour or the attribute has no swatch.
int ColourSwatch(int attributeId, const PlotValueList* colour);
