/*
 * Reads, writes, compares and evaluates the colour values of plot items. A value is a scheme, a
 * mask of axes and a list of entries, each holding a number or a text according to its model.
 * ParseText splits the text and hands the parts to the entries, which turn known colour names into
 * RGB through the host's name service; the RGB readers and the fraction arrays then draw on ToRGB.
 * The functions at the end do the colour arithmetic and choose a swatch number for a colour
 * attribute.
 */
#include "PlotColour.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "TextConvert.h"
#include "PlotStrings.h"

namespace {

using plottext::TrimCopy;

// The position of a name is the scheme or model number, used both when reading and when writing,
// so the order of these two tables must match the constants.
constexpr std::array<std::string_view, 6> kSchemeNames{"flat", "linear", "polynomial", "monochrome", "rainbow", "custom"};
constexpr std::array<std::string_view, 4> kModelNames{"RGB", "HSL", "Name", "Function"};
// A letter's position is its bit in the axes mask: X 1, Y 2, Z 4, U 8 and so on. ColourSwatch
// relies on Z being 4.
constexpr const char* kAxisLetters = "XYZUVW";


bool BeginsHex(std::string_view s) { return s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'); }

// Equal ignoring ASCII case (the names are ASCII words).
bool SameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Setting bit 0x20 folds case for letters only; the range check keeps pairs such as '['
        // and '{', which also differ in just that bit, from matching.
        if (x != y && ((x | 0x20) != (y | 0x20) || (x | 0x20) < 'a' || (x | 0x20) > 'z')) return false;
    }
    return true;
}

}  // namespace


// The old text is cleared before the source is read, so the source must not be a view of this
// entry's own text. A name the service knows is stored as its RGB number and the name is dropped;
// an unknown one stays as text.
void PlotColourEntry::SetFromText(std::string_view source, int newModel)
{
    text.clear();
    value = 0;
    model = newModel;
    if (newModel == kName) {
        std::uint32_t rgb = 0;
        text = source;
        if (Services().plotColourNames && Services().plotColourNames(text.c_str(), rgb)) {
            model = kRGB;
            value = rgb;
            text.clear();
        }
    } else if (newModel == kFunction) {
        text = source;
    } else {
        // A short text needs no heap for its terminating zero.
        const std::string hex(source);
        value = static_cast<std::uint32_t>(HexTextToInt(hex.c_str()));
    }
}

bool PlotColourEntry::ToRGB(std::uint32_t& out) const
{
    switch (model) {
    case kRGB: out = value; return true;
    case kHSL: out = HslToRgb(value); return true;
    case kName: {
        std::uint32_t rgb = 0;
        // A known name delivers its colour yet still answers false, so GetRGBs leaves it out while
        // a caller that ignores the answer, such as ColourSwatch, can use the colour.
        out = Services().plotColourNames && Services().plotColourNames(text.c_str(), rgb) ? rgb : 0;
        return false;
    }
    default: return false;
    }
}

std::string PlotColourEntry::ToText() const
{
    if (model == kName || model == kFunction) return text;
    char buffer[16];
    // The width of 10 includes the prefix: 0xff0000 is written 0x00ff0000. Zero gets no prefix
    // from the # flag and becomes ten zeros, which ParseText takes as a number because the word
    // RGB precedes it.
    std::snprintf(buffer, sizeof buffer, "%#0*x", 10, value);
    return buffer;
}

bool PlotColourEntry::IsTransparent() const { return model == kName && strcasecmp(text.c_str(), "Transparent") == 0; }

// Two numbers compare by colour and two names by text ignoring case; a name never equals a number.
// Entries of the HSL and function models equal nothing, themselves included.
bool PlotColourEntry::Equals(const PlotColourEntry& other) const
{
    const bool plain = model == kRGB || model == kName;
    const bool otherPlain = other.model == kRGB || other.model == kName;
    if (!plain || !otherPlain) return false;
    std::uint32_t a = 0, b = 0;
    const bool ra = ToRGB(a), rb = other.ToRGB(b);
    if (ra && rb) return a == b;
    if (model == kName && other.model == kName) return strcasecmp(text.c_str(), other.text.c_str()) == 0;
    return false;
}

PlotValueList PlotValueList::FromRGB(std::uint32_t rgb)
{
    PlotValueList colour;
    colour.entries.push_back(PlotColourEntry{PlotColourEntry::kRGB, rgb, {}});
    return colour;
}

// The form "[linear:Z:RGB:0x00ff0000:0x000000ff]" gives scheme 1, axes 4 and two RGB entries. The
// old entries are cleared before the text is read, so the source must not point into them.
void PlotValueList::ParseText(std::string_view source)
{
    // Read in place over views: a plot block holds a colour per item, and
    // copying every part of each one cost more than the rest of its read.
    scheme = kFlat;
    axes = 0;
    entries.clear();
    const std::string_view text = plottext::Trim(source);
    auto add = [this](std::string_view t, int model) { entries.emplace_back().SetFromText(t, model); };
    if (text.empty() || text[0] != '[') {
        // Unbracketed text is one entry: a number if 0x occurs anywhere in it, otherwise a name.
        bool hex = false;
        for (std::size_t i = 0; i + 1 < text.size(); ++i)
            if (text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) hex = true;
        add(text, hex ? PlotColourEntry::kRGB : PlotColourEntry::kName);
    } else {
        // The first and last characters are dropped. The size check keeps a lone "[" from making
        // the length wrap below zero.
        std::string_view rest = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string_view();
        // The parts between colons, one at a time.
        std::size_t index = 0;
        int model = -1;
        for (bool more = true; more; ++index) {
            const std::size_t colon = rest.find(':');
            more = colon != std::string_view::npos;
            const std::string_view part = plottext::Trim(more ? rest.substr(0, colon) : rest);
            if (more) rest.remove_prefix(colon + 1);
            if (index == 0) {
                for (std::size_t i = 0; i < kSchemeNames.size(); ++i)
                    if (SameNoCase(part, kSchemeNames[i])) scheme = static_cast<int>(i);
                // The rest of a custom value is not read; it ends up with the single default entry
                // added below, and ToText writes it as empty text.
                if (scheme == kCustom) break;
                continue;
            }
            if (index == 1) {
                // Letters outside the table are ignored, lower case included. The test for a zero
                // character is needed because strchr would find the terminator and set a seventh
                // bit.
                for (char c : part)
                    if (const char* at = c ? std::strchr(kAxisLetters, c) : nullptr) axes |= 1u << static_cast<unsigned>(at - kAxisLetters);
                continue;
            }
            if (part.empty()) continue;
            if (BeginsHex(part)) {
                model = PlotColourEntry::kRGB;
                add(part, model);
                continue;
            }
            // A model word adds no entry but sets the model of the parts after it, until another
            // one comes. Parts ahead of the first model are skipped.
            bool named = false;
            for (std::size_t m = 0; m < kModelNames.size() && !named; ++m)
                if (SameNoCase(part, kModelNames[m])) {
                    model = static_cast<int>(m);
                    named = true;
                }
            if (!named && model >= 0) add(part, model);
        }
    }
    // Ensures that a parsed value has an entry at index 0.
    if (entries.empty()) entries.push_back(PlotColourEntry{});
}

std::string PlotValueList::ToText() const
{
    if (scheme == kCustom) return {};
    std::string out = "[";
    if (scheme >= 0 && scheme < static_cast<int>(kSchemeNames.size())) out += kSchemeNames[static_cast<std::size_t>(scheme)];
    out += ':';
    for (unsigned bit = 0; bit < 6; ++bit)
        if (axes & (1u << bit)) out += kAxisLetters[bit];
    out += ':';
    // The model word is written only where the model changes, so two RGB entries share one "RGB:".
    // Starting from -1 makes the first entry write its own.
    int previous = -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PlotColourEntry& e = entries[i];
        if (i) out += ':';
        if (e.model != previous && e.model >= 0 && e.model < static_cast<int>(kModelNames.size())) {
            out += kModelNames[static_cast<std::size_t>(e.model)];
            out += ':';
        }
        previous = e.model;
        out += e.ToText();
    }
    return out + "]";
}

bool PlotValueList::GetAt(std::uint32_t& out, int index) const
{
    out = 0;
    if (index < 0 || index >= static_cast<int>(entries.size())) return false;
    return entries[static_cast<std::size_t>(index)].ToRGB(out);
}

bool PlotValueList::IsTransparentAt(int index) const
{
    return index >= 0 && index < static_cast<int>(entries.size()) && entries[static_cast<std::size_t>(index)].IsTransparent();
}

// Returns how many entries have an RGB value, which can exceed the capacity; only the first ones
// that fit are stored. A null array just counts.
int PlotValueList::GetRGBs(std::uint32_t* out, int capacity) const
{
    int counted = 0;
    for (const PlotColourEntry& e : entries) {
        std::uint32_t rgb = 0;
        if (!e.ToRGB(rgb)) continue;
        if (counted < capacity && out) out[counted] = rgb;
        ++counted;
    }
    return counted;
}

int PlotValueList::GetComponents(int capacity, double* red, double* green, double* blue) const
{
    std::vector<std::uint32_t> values(static_cast<std::size_t>(capacity > 0 ? capacity : 0));
    const int counted = GetRGBs(values.data(), capacity);
    // Without a single RGB value the whole capacity is filled with black, and the answer is still
    // 0. Otherwise only the values found are written: two colours with capacity 4 leave the last
    // two places untouched.
    const int filled = counted == 0 ? capacity : std::min(counted, capacity);
    for (int i = 0; i < filled; ++i) {
        const std::uint32_t v = counted ? values[static_cast<std::size_t>(i)] : 0;
        red[i] = ((v >> 16) & 0xFF) / 255.0;
        green[i] = ((v >> 8) & 0xFF) / 255.0;
        blue[i] = (v & 0xFF) / 255.0;
    }
    return counted;
}

// The axes do not matter for flat colours and are compared for the other schemes. Custom values
// never compare equal.
bool PlotValueList::Equals(const PlotValueList& other) const
{
    if (entries.size() != other.entries.size() || scheme != other.scheme) return false;
    if (scheme == kCustom || scheme < 0 || scheme > kCustom) return false;
    if (scheme != kFlat && axes != other.axes) return false;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].Equals(other.entries[i])) return false;
    return true;
}

// Fractions outside 0 ... 1 wrap instead of being clamped: 1.25 becomes 0.25 and -0.25 becomes
// 0.75, while exactly 1 stays and gives 255. Scaling truncates, so 0.5 gives 127.
std::uint32_t PackFractions(double red, double green, double blue)
{
    auto wrap = [](double v) {
        if (v < 0) return v - std::trunc(v) + 1;
        if (v > 1) return v - std::trunc(v);
        return v;
    };
    auto byte = [&](double v) { return static_cast<std::uint32_t>(std::trunc(255 * wrap(v))) & 0xFF; };
    return byte(red) << 16 | byte(green) << 8 | byte(blue);
}

// Hue, saturation and lightness count to 240. The hue picks a third of the circle and t runs from
// 0 to 2 within it, fading one channel out as the next comes in. Hue 60, saturation 240, lightness
// 120 gives t = 1.5, channels 0.5, 1 and 0, and so 0x7fff00. The remainder by 3 wraps hues of 240
// and above to the start.
std::uint32_t HslToRgb(std::uint32_t hsl)
{
    const double h = ((hsl >> 16) & 0xFF) / 240.0, s = ((hsl >> 8) & 0xFF) / 240.0, l = (hsl & 0xFF) / 240.0;
    const int k = static_cast<int>(std::trunc(3 * h));
    const double t = 6 * h - 2 * k;
    const int sector = ((k % 3) + 3) % 3;
    double c[3] = {0, 0, 0};
    c[sector] = std::min(2 - t, 1.0);
    c[(sector + 1) % 3] = std::min(t, 1.0);
    // The base is the level of the weakest channel, and m * s the distance from there to the
    // strongest.
    double m, base;
    if (2 * l <= 1) {
        m = 2 * l;
        base = (1 - s) * l;
    } else {
        m = 2 - 2 * l;
        base = (1 - s) * l + (2 * l - 1) * s;
    }
    return PackFractions(base + m * s * c[0], base + m * s * c[1], base + m * s * c[2]);
}

int ColourSwatch(int attributeId, const PlotValueList* colour)
{
    const bool swatch = attributeId == 51 || attributeId == 53 || attributeId == 54 || attributeId == 57 || attributeId == 60;
    if (!swatch || !colour) return 0;
    if (attributeId == 60) {
        switch (colour->scheme) {
        case PlotValueList::kFlat: return 6;
        case PlotValueList::kLinear:
        case PlotValueList::kPolynomial:
            // Z alone gives 3, Z with other axes 1, and no Z at all 2.
            if (!(colour->axes & 4)) return 2;
            return colour->axes == 4 ? 3 : 1;
        case PlotValueList::kMonochrome: return 5;
        case PlotValueList::kRainbow: return 4;
        default: return 1;
        }
    }
    // The other attributes are judged by their first entry. If it yields no colour, rgb stays 0
    // and the final test answers 1.
    std::uint32_t rgb = 0;
    colour->GetAt(rgb, 0);
    const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF), b = static_cast<int>(rgb & 0xFF);
    // Channels count as different when more than 64 apart; red against blue is settled first, then
    // green. Pure red passes r > b + 64 and g < r - 64, and with g below 64 and r above 128 gives
    // 10.
    if (r < b - 64) {
        if (g < b - 64) return b >= 128 ? 2 : 9;
        return g <= b + 64 ? 4 : 6;
    }
    if (r > b + 64) {
        if (g < r - 64) return g >= 64 ? 11 : (r <= 128 ? 8 : 10);
        if (g > r + 64) return 6;
        return g < 128 ? 3 : 12;
    }
    // Red and blue are within 64 of each other here, so comparing green with red is enough. Near
    // greys are split by their sum: 0x404040 adds up to 192 and gives 1, 0x808080 to 384 and gives
    // 5.
    if (g < r - 64) return 7;
    if (g > r + 64) return 6;
    return r + g + b < 256 ? 1 : 5;
}
