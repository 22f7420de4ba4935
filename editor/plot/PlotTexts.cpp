/*
 * Converts a plot's fonts, points and free-text placement to and from their comma-separated or
 * bracketed text forms, and merges animation settings. Reading splits a text into trimmed tokens
 * and looks style and alignment names up in the same tables that writing uses, so the two
 * directions agree. Names that match no table entry are skipped without an error. The setters
 * replace the whole stored value and return whether it changed, which means the comparison has to
 * come before the assignment. Header and footer placement is tied to the vertical alignment, which
 * goes back to baseline when either is chosen.
 */
#include "PlotTexts.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "BracketList.h"
#include "PlotColour.h"
#include "TextConvert.h"
#include "PlotStrings.h"

namespace {

using plottext::Number;
using plottext::TrimCopy;

struct StyleName {
    std::uint32_t value;
    const char* name;
};
// "normal" must stay first, since StyleText falls back on entry 0, and its value 0 adds no bit
// when read. The order of the others is the order in which styles are written.
constexpr StyleName kStyleNames[] = {{0, "normal"},
                                     {PlotFont::kItalic, "italic"},
                                     {PlotFont::kBold, "bold"},
                                     {PlotFont::kUnderlined, "underlined"},
                                     {PlotFont::kStrikeThrough, "strikeThrough"}};
// The index in these two tables is the stored alignment value, so reordering a table changes the
// meaning of existing values. "center" is in both, which SetAlignText has to resolve.
constexpr const char* kHorizontal[] = {"center", "left", "right"};
constexpr const char* kVertical[] = {"baseline", "bottom", "center", "top"};
constexpr const char* kHeader = "header";
constexpr const char* kFooter = "footer";
constexpr const char* kUseDefault = "useDefault";

// The result has at least one token, because an empty text gives one empty token; ParseText relies
// on this when it reads tokens[0]. Empty fields are kept, so later fields hold their positions.
std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<std::string> tokens;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        tokens.push_back(TrimCopy(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) return tokens;
        start = comma + 1;
    }
}

}  // namespace

// Fields go by position: face, size, colour, then styles. Trailing fields may be left out and keep
// the defaults of a new PlotFont.
PlotFont PlotFont::ParseText(const std::string& text, bool* namedDefault)
{
    PlotFont font;
    if (namedDefault) *namedDefault = false;
    const std::vector<std::string> tokens = Tokens(text);
    font.face = tokens[0];
    if (tokens.size() > 1) font.size = TextToInt(tokens[1].c_str());
    if (tokens.size() > 2) {
        PlotColourEntry colour;
        colour.SetFromText(tokens[2], PlotColourEntry::kRGB);
        colour.ToRGB(font.colour);
    }
    std::string styles;
    for (std::size_t i = 3; i < tokens.size(); ++i) {
        // "useDefault" is recognised only as the fourth field. Further back it is looked up as a
        // style name, matches none and has no effect.
        if (i == 3 && tokens[i] == kUseDefault) {
            if (namedDefault) *namedDefault = true;
            continue;  // a new font follows the default already
        }
        // The leading comma gives SetStyleFromText an empty first token, which matches no style.
        styles += "," + tokens[i];
    }
    font.SetStyleFromText(styles);
    return font;
}

std::string PlotFont::StyleText() const
{
    std::string out;
    // The test of s.value leaves out "normal", which is written only when no style bit produced a
    // name.
    for (const StyleName& s : kStyleNames)
        if (s.value && (style & s.value)) out += (out.empty() ? "" : ",") + std::string(s.name);
    return out.empty() ? kStyleNames[0].name : out;
}

std::string PlotFont::ToText() const
{
    PlotColourEntry entry;
    entry.value = colour;
    std::string out = face + "," + std::to_string(size) + "," + entry.ToText() + ",";
    if (useDefault) out += std::string(kUseDefault) + ",";
    return out + StyleText();
}

// The text replaces the old style and does not add to it, so an empty text or "normal" clears
// every bit.
bool PlotFont::SetStyleFromText(const std::string& text)
{
    std::uint32_t bits = 0;
    for (const std::string& token : Tokens(text))
        for (const StyleName& s : kStyleNames)
            if (token == s.name) bits |= s.value;
    const bool changed = bits != style;
    style = bits;
    return changed;
}

void PlotPoint::ParseText(const std::string& text)
{
    std::size_t at = 0;
    std::vector<std::string> parts;
    SplitBracketedList(text, at, parts, 3);
    // The coordinates are cleared first so that those the text leaves out become 0. "[1,2]" gives
    // 1, 2, 0 and a count of 2, whatever count was set before.
    x = y = z = 0;
    double* values[3] = {&x, &y, &z};
    for (std::size_t i = 0; i < parts.size() && i < 3; ++i) *values[i] = TextToDouble(parts[i].c_str());
    count = static_cast<int>(parts.size() < 3 ? parts.size() : 3);
}

std::string PlotPoint::ToText() const
{
    if (count == 2) return "[" + Number(x) + "," + Number(y) + "]";
    // Every count other than 2 is written with three numbers, so a point read from a single number
    // 4 comes out as "[4,0,0]".
    return "[" + Number(x) + "," + Number(y) + "," + Number(z) + "]";
}

PlotText::PlotText(int d) : dimension(d)
{
    position.count = d;
    orientation.count = d;
    // The default orientation points along the x axis: 1,0 or 1,0,0 depending on the dimension.
    orientation.x = 1;
}

std::string PlotText::AlignText() const
{
    // An index outside its table falls back to entry 0, giving "center" or "baseline".
    const int h = horizontalAlign >= 0 && horizontalAlign < 3 ? horizontalAlign : 0;
    const int v = verticalAlign >= 0 && verticalAlign < 4 ? verticalAlign : 0;
    return std::string(kHorizontal[h]) + "," + kVertical[v];
}

bool PlotText::SetAlignText(const std::string& text)
{
    int h = 0, v = 0;
    bool horizontalFound = false;
    for (const std::string& token : Tokens(text)) {
        bool taken = false;
        // The first token that fits a horizontal name takes that place, and later tokens are tried
        // only as vertical names. "center,center" therefore gives horizontal 0 and vertical 2,
        // while "center" alone leaves the vertical alignment at 0.
        for (int i = 0; i < 3 && !horizontalFound; ++i)
            if (token == kHorizontal[i]) {
                h = i;
                horizontalFound = taken = true;
            }
        if (taken) continue;
        for (int i = 0; i < 4; ++i)
            if (token == kVertical[i]) v = i;
    }
    const bool changed = h != horizontalAlign || v != verticalAlign;
    horizontalAlign = h;
    verticalAlign = v;
    return changed;
}

std::string PlotText::PositionText() const
{
    if (inHeader) return kHeader;
    if (inFooter) return kFooter;
    return position.ToText();
}

bool PlotText::SetPositionText(const std::string& text)
{
    PlotPoint point;
    // For "header" and "footer" no coordinates are parsed, so the stored position becomes the
    // origin with the text's own dimension.
    point.count = dimension;
    bool changed = false;
    auto place = [&](bool& mine, bool& other) {
        // `changed` has to be worked out before the lines below overwrite the fields it reads.
        changed = verticalAlign != 0 || other || !mine;
        if (verticalAlign == 0) other = false;
        verticalAlign = 0;
        mine = true;
    };
    if (text == kHeader) {
        place(inHeader, inFooter);
    } else if (text == kFooter) {
        place(inFooter, inHeader);
    } else {
        changed = inHeader || inFooter;
        inHeader = inFooter = false;
        point.ParseText(text);
    }
    // z counts only if the old position had three coordinates; a switch between two and three is
    // already caught by the count.
    changed = changed || point.count != position.count || point.x != position.x || point.y != position.y ||
              (position.count > 2 && point.z != position.z);
    position = point;
    return changed;
}

namespace {
bool Place(bool flag, bool& mine, bool& other, int& verticalAlign)
{
    bool changed = flag != mine;
    // Clearing a flag touches neither the alignment nor the other flag; only setting one does.
    if (flag) {
        if (verticalAlign != 0) {
            verticalAlign = 0;
            changed = true;
        } else {
            changed = changed || other;
            other = false;
        }
    }
    mine = flag;
    return changed;
}
}  // namespace

bool PlotText::SetHeader(bool flag) { return Place(flag, inHeader, inFooter, verticalAlign); }
bool PlotText::SetFooter(bool flag) { return Place(flag, inFooter, inHeader, verticalAlign); }

// Gives the span covering both animations at the higher frame rate: 0 to 10 at 5 with 2 to 15 at 3
// becomes 0 to 15 at 5. The visibility flags are left alone.
void PlotAnimation::Widen(const PlotAnimation& other)
{
    if (other.startTime < startTime) startTime = other.startTime;
    if (other.endTime > endTime) endTime = other.endTime;
    if (other.framesPerSecond > framesPerSecond) framesPerSecond = other.framesPerSecond;
}

// Keeps the time common to both at the lower frame rate: 0 to 10 at 5 with 2 to 15 at 3 becomes 2
// to 10 at 3.
void PlotAnimation::Narrow(const PlotAnimation& other)
{
    if (other.startTime > startTime) startTime = other.startTime;
    if (other.endTime < endTime) endTime = other.endTime;
    if (other.framesPerSecond < framesPerSecond) framesPerSecond = other.framesPerSecond;
}
