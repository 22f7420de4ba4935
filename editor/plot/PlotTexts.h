// The text records of a plot with their text forms: the font of the axes
// and of free texts ("Arial,10,0x00ff0000,useDefault,italic,bold"), a
// point ("[1,2]"), a free text placed in the plot (alignment "right,top",
// position or "header"/"footer", orientation), and an item's animation
// settings.
#pragma once

#include <cstdint>
#include <string>

struct PlotFont {
    static constexpr std::uint32_t kItalic = 1, kBold = 2, kUnderlined = 4, kStrikeThrough = 8;
    int size = 0;
    std::uint32_t style = 0;
    std::uint32_t colour = 0;  // 0x00RRGGBB
    std::string face;
    bool useDefault = true;  // follows the document's default plot font

    // Every font read follows the default; callers that need otherwise
    // clear the flag. namedDefault (may be null) tells whether the text
    // said "useDefault".
    static PlotFont ParseText(const std::string& text, bool* namedDefault = nullptr);
    std::string ToText() const;
    std::string StyleText() const;
    // The OR of the comma-separated style names (exact case); true when
    // the style changed.
    bool SetStyleFromText(const std::string& text);
    bool operator==(const PlotFont& other) const = default;
};

struct PlotPoint {
    double x = 0, y = 0, z = 0;
    int count = 3;

    // At most three numbers of a bracketed list; a text without a bracket
    // is one number.
    void ParseText(const std::string& text);
    std::string ToText() const;
};

struct PlotText {
    explicit PlotText(int dimension = 2);

    std::string text;
    PlotFont font;
    int horizontalAlign = 0;  // 0 center, 1 left, 2 right
    int verticalAlign = 0;  // 0 baseline, 1 bottom, 2 center, 3 top
    PlotPoint position;
    PlotPoint orientation;
    bool orientationDefault = true;
    int dimension = 2;
    bool inHeader = false;
    bool inFooter = false;

    std::string AlignText() const;
    bool SetAlignText(const std::string& text);  // true when either changed
    std::string PositionText() const;
    bool SetPositionText(const std::string& text);
    bool SetHeader(bool flag);
    bool SetFooter(bool flag);
};

struct PlotAnimation {
    double startTime = 0, endTime = 10, framesPerSecond = 5;
    bool visibleBeforeStart = true, visibleAfterEnd = true;

    void Widen(const PlotAnimation& other);
    void Narrow(const PlotAnimation& other);
};
