/*
 * Turns text such as "[[ambient,0.2,...],[distant,...]]" into lists of lights and back, and keeps
 * a table of named lighting schemes defined in the same form. ParseLights splits a list and hands
 * each entry to PlotLight::ParseText; LightsText and ToText write it out again. Lookups by name or
 * index share one map, filled with the built-in schemes on first use and extended or overwritten
 * by AddUserLightingSchemes. SetLighting takes a list, an index or a scheme name, while
 * LightingSchemeNameOf goes the other way and finds the stored scheme that matches a list.
 */
#include "PlotLights.h"

#include <strings.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "BracketList.h"
#include "TextConvert.h"
#include "PlotStrings.h"

namespace {

using plottext::Number;
using plottext::TrimCopy;

// The position of a name is the light's numeric kind in both directions, so the order must agree
// with PlotLight's kind constants.
constexpr std::array<const char*, 6> kKindNames{"defaultLight", "flat", "ambient", "distant", "point", "spot"};

struct BuiltIn {
    const char* name;
    const char* definition;
};
// The position in this table is the scheme's index, and entry 0 is the fallback for an index out
// of range. An entry inserted before others changes what their indexes mean.
constexpr BuiltIn kBuiltIn[] = {
    {"Normal", "[[defaultLight]]"},
    {"None", "[[flat]]"},
    {"Bright", "[[ambient,0.2,[0,0,0],[0,0,0],[flat::RGB:0x00ffffff]],[distant,0.6,[2.121,3.67,6.363],[0,0,0],[flat::RGB:"
               "0x00ffffff]],[distant,0.6,[2.121,-3.67,6.363],[0,0,0],[flat::RGB:0x00ffffff]],[distant,0.6,[-4.242,0,6.363],"
               "[0,0,0],[flat::RGB:0x00ffffff]],[distant,0.6,[2.121,3.67,-6.363],[0,0,0],[flat::RGB:0x00ffffff]],[distant,0.6,"
               "[2.121,-3.67,-6.363],[0,0,0],[flat::RGB:0x00ffffff]],[distant,0.6,[-4.242,0,-6.363],[0,0,0],[flat::RGB:"
               "0x00ffffff]]]"},
    {"Dimmed", "[[ambient,0.2,[0,0,0],[0,0,0],[flat::RGB:0x00ffffff]],[distant,0.7,[0,4,-4],[0,0,0],[flat::RGB:0x00ffffff]],"
               "[distant,0.7,[3,-3,3],[0,0,0],[flat::RGB:0x00ffffff]],[distant,0.7,[4,4,4],[0,0,0],[flat::RGB:0x00ffffff]]]"},
    {"Warm", "[[ambient,0.2,[0,0,0],[0,0,0],[flat::RGB:0x00ffe0e0]],[distant,0.5,[4.5,4.5,4.5],[0,0,0],[flat::RGB:0x00ffe0e0]],"
             "[distant,0.5,[-4.5,-4.5,-4.5],[0,0,0],[flat::RGB:0x00ffe0e0]],[distant,0.5,[5.693,0,-5.693],[0,0,0],[flat::RGB:"
             "0x00ffe0e0]],[distant,0.5,[-5.693,0,-5.693],[0,0,0],[flat::RGB:0x00ffe0e0]],[distant,0.5,[3.182,-6.364,3.182],"
             "[0,0,0],[flat::RGB:0x00ffe0e0]],[distant,0.5,[-3.182,6.364,-3.182],[0,0,0],[flat::RGB:0x00ffe0e0]]]"},
    {"Cool", "[[ambient,0.2,[0,0,0],[0,0,0],[flat::RGB:0x00e0e0ff]],[distant,0.5,[7.5,0,0],[0,0,0],[flat::RGB:0x00e0e0ff]],"
             "[distant,0.5,[-7.5,0,0],[0,0,0],[flat::RGB:0x00e0e0ff]],[distant,0.5,[0,7.5,0],[0,0,0],[flat::RGB:0x00e0e0ff]],"
             "[distant,0.5,[0,-7.5,0],[0,0,0],[flat::RGB:0x00e0e0ff]],[distant,0.5,[0,0,7.5],[0,0,0],[flat::RGB:0x00e0e0ff]],"
             "[distant,0.5,[0,0,-7.5],[0,0,0],[flat::RGB:0x00e0e0ff]]]"},
};
constexpr int kBuiltInCount = static_cast<int>(sizeof kBuiltIn / sizeof kBuiltIn[0]);

std::string Point(const double p[3]) { return "[" + Number(p[0]) + "," + Number(p[1]) + "," + Number(p[2]) + "]"; }

// The schemes by name (byte order), built on first use.
std::map<std::string, PlotLights>& Schemes()
{
    static std::map<std::string, PlotLights> schemes;
    static std::once_flag built;
    // The callback must not reach Schemes() again, since call_once would then wait for itself;
    // ParseLights does not use the map.
    std::call_once(built, [] {
        for (const BuiltIn& b : kBuiltIn) {
            PlotLights lights;
            ParseLights(b.definition, lights);
            schemes[b.name] = lights;
        }
    });
    // Map entries stay in place when others are added, so pointers from LightingSchemeByName stay
    // valid; replacing a scheme changes the lights they point at.
    return schemes;
}

}  // namespace

// Case does not matter, and a name that is not in the table, the empty one included, counts as
// ambient.
int LightKindFromName(const std::string& name)
{
    const std::string trimmed = TrimCopy(name);
    for (std::size_t i = 0; i < kKindNames.size(); ++i)
        if (strcasecmp(trimmed.c_str(), kKindNames[i]) == 0) return static_cast<int>(i);
    return PlotLight::kAmbient;
}

const char* LightKindName(int kind)
{
    return kind >= 0 && kind < static_cast<int>(kKindNames.size()) ? kKindNames[static_cast<std::size_t>(kind)]
                                                                   : kKindNames[PlotLight::kAmbient];
}

void PlotLight::ResetKeepKind()
{
    const int keep = kind;
    *this = PlotLight();
    kind = keep;
}

// Stops where the text runs out and leaves the remaining members as they were, so a reused light
// keeps its earlier values for them. The default and flat kinds carry no values and reset
// everything but the kind.
void PlotLight::ParseText(const std::string& source)
{
    std::string text = source;
    if (!text.empty() && text[0] == '[') {
        // The outer brackets go only when the one closing the first is the last character;
        // otherwise the text is read as it stands.
        std::size_t close = 1;
        if (FindClosing(text, close, ']') && close == text.size() - 1) text = text.substr(1, close - 1);
    }
    std::size_t at = 0;
    std::size_t comma = 0;
    const bool more = FindClosing(text, comma, ',');
    kind = LightKindFromName(more ? text.substr(0, comma) : text);
    if (kind == kDefault || kind == kFlat) {
        ResetKeepKind();
        return;
    }
    if (!more) return;
    at = comma + 1;
    std::size_t next = at;
    const bool another = FindClosing(text, next, ',');
    intensity = TextToDouble(text.substr(at, (another ? next : text.size()) - at).c_str());
    if (!another) return;
    at = next + 1;
    // A doubled comma after the intensity is tolerated: "ambient,0.2,,[1,2,3]" gives the same
    // position as with one comma.
    if (at < text.size() && text[at] == ',') ++at;
    // Relies on ParseTriple moving the read position past the triple, so that the target is read
    // after the position and not from the same place.
    auto triple = [&](double p[3]) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        if (at >= text.size()) return false;
        ParseTriple(text, at, p[0], p[1], p[2]);
        return true;
    };
    auto optionalComma = [&] {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        if (at < text.size() && text[at] == ',') ++at;
    };
    if (!triple(position)) return;
    optionalComma();
    if (!triple(target)) return;
    optionalComma();
    const std::size_t open = text.find('[', at);
    if (open == std::string::npos) return;
    std::size_t close = open + 1;
    if (FindClosing(text, close, ']')) {
        const std::string field = text.substr(open, close - open + 1);
        colour.ParseText(field);
        // A light without a colour writes one without entries; read back,
        // it stays without (a colour list without entries would read black).
        if (field == PlotValueList{}.ToText()) colour.entries.clear();
    }
}

std::string PlotLight::ToText() const
{
    if (kind == kDefault || kind == kFlat) return std::string("[") + LightKindName(kind) + "]";
    std::string out = std::string("[") + LightKindName(kind) + "," + Number(intensity) + "," + Point(position) + "," + Point(target) + "," +
                      colour.ToText();
    if (kind == kSpot) out += ",spotAngle " + Number(spotAngle);
    return out + "]";
}

// Compares only what matters for the kind: ambient lights ignore position, default and flat lights
// need just the same kind, and the target takes no part. Coordinates and spot angle may differ by
// 0.1, so 2.121 matches 2.2 but not 2.25; intensity must be exactly equal.
bool PlotLight::Equals(const PlotLight& other) const
{
    if (kind != other.kind) return false;
    auto near = [](double a, double b) { return std::fabs(a - b) <= 0.1; };
    switch (kind) {
    case kAmbient: return intensity == other.intensity && colour.Equals(other.colour);
    case kDistant:
    case kPoint:
    case kSpot:
        for (int i = 0; i < 3; ++i)
            if (!near(position[i], other.position[i])) return false;
        if (intensity != other.intensity || !colour.Equals(other.colour)) return false;
        return kind != kSpot || near(spotAngle, other.spotAngle);
    default: return true;
    }
}

// Empties the result first, so a failed call leaves no lights in it. False means that no entry was
// found.
bool ParseLights(const std::string& source, PlotLights& out)
{
    out.clear();
    std::string text = source;
    if (!text.empty() && (text[0] == '(' || text[0] == '[' || text[0] == '{')) {
        const char closer = text[0] == '(' ? ')' : text[0] == '[' ? ']' : '}';
        std::size_t close = 1;
        // Text behind the closing bracket is dropped, and a list that is never closed counts as
        // empty.
        text = FindClosing(text, close, closer) ? text.substr(1, close - 1) : std::string();
    }
    // One light serves all entries, so an entry that ends early takes its missing values from the
    // entry before it.
    PlotLight working;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t cut = start;
        const bool more = FindClosing(text, cut, ',');
        const std::string field = text.substr(start, (more ? cut : text.size()) - start);
        // Empty entries, as after a trailing comma, add no light.
        if (!field.empty()) {
            working.ParseText(field);
            out.push_back(working);
        }
        if (!more) break;
        start = cut + 1;
    }
    return !out.empty();
}

std::string LightsText(const PlotLights& lights)
{
    std::string out = "[";
    for (std::size_t i = 0; i < lights.size(); ++i) {
        if (i) out += ',';
        out += lights[i].ToText();
    }
    return out + "]";
}

// Order does not matter, but each light of b can be matched once: two equal lights in a need two
// in b. Empty lists match nothing, not even each other.
bool LightsEqual(const PlotLights& a, const PlotLights& b)
{
    if (a.empty() || a.size() != b.size()) return false;
    std::vector<bool> matched(b.size(), false);
    for (const PlotLight& light : a) {
        bool found = false;
        for (std::size_t j = 0; j < b.size() && !found; ++j)
            if (!matched[j] && light.Equals(b[j])) matched[j] = found = true;
        if (!found) return false;
    }
    return true;
}

const char* BuiltInLightingSchemeName(int index) { return index >= 0 && index < kBuiltInCount ? kBuiltIn[index].name : ""; }

int BuiltInLightingSchemeIndex(const std::string& name)
{
    for (int i = 0; i < kBuiltInCount; ++i)
        if (name == kBuiltIn[i].name) return i;
    return -1;
}

const PlotLights* LightingSchemeByName(const std::string& name)
{
    const auto& schemes = Schemes();
    const auto at = schemes.find(name);
    return at == schemes.end() ? nullptr : &at->second;
}

// Goes through the name, so a user scheme that replaced a built-in one is also what its index
// returns.
const PlotLights* LightingSchemeByIndex(int index)
{
    return LightingSchemeByName(BuiltInLightingSchemeName(index >= 0 && index < kBuiltInCount ? index : 0));
}

std::string LightingSchemeNameOf(const PlotLights& lights)
{
    std::string name;
    // The search runs on after a match, so of several equal schemes the last in byte order gives
    // the name.
    for (const auto& [schemeName, schemeLights] : Schemes())
        if (LightsEqual(schemeLights, lights)) name = schemeName;
    return name;
}

// Gives -1 also when the matching name belongs to a user scheme outside the built-in table.
int LightingSchemeIndexOf(const PlotLights& lights)
{
    const std::string name = LightingSchemeNameOf(lights);
    return name.empty() ? -1 : BuiltInLightingSchemeIndex(name);
}

// The names come in byte order, starting with "Bright", so a position in this list is not a scheme
// index.
std::vector<std::string> ListLightingSchemeNames()
{
    std::vector<std::string> names;
    for (const auto& entry : Schemes()) names.push_back(entry.first);
    return names;
}

// Each text is a name, a comma and a definition that may use braces: "Mine,{{flat}}" stores one
// flat light as "Mine". Texts without a comma or a name are skipped, and an existing name,
// built-in or not, is replaced.
void AddUserLightingSchemes(const std::vector<std::string>& settingTexts)
{
    auto& schemes = Schemes();
    for (const std::string& text : settingTexts) {
        const std::size_t comma = text.find(',');
        if (comma == std::string::npos || comma == 0) continue;
        std::string definition = text.substr(comma + 1);
        for (char& c : definition) c = c == '{' ? '[' : c == '}' ? ']' : c;
        PlotLights lights;
        ParseLights(definition, lights);
        schemes[text.substr(0, comma)] = lights;
    }
}

bool SetLighting(const std::string& source, PlotLights& out)
{
    const std::string text = TrimCopy(source);
    if (!text.empty() && text[0] == '[' && ParseLights(text, out)) return true;
    // With an index out of range the result is still filled, from scheme 0, but the answer is
    // false: "3" gives "Dimmed" and true, "9" gives "Normal" and false.
    auto byIndex = [&out](int index) {
        const bool exists = index >= 0 && index < kBuiltInCount && LightingSchemeByName(kBuiltIn[index].name);
        const PlotLights* scheme = LightingSchemeByIndex(exists ? index : 0);
        out = scheme ? *scheme : PlotLights();
        return exists;
    };
    // The digit test precedes the name lookup, so a scheme whose name starts with a digit cannot
    // be chosen by name here.
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) return byIndex(TextToInt(text.c_str()));
    if (const PlotLights* scheme = LightingSchemeByName(text)) {
        out = *scheme;
        return true;
    }
    return byIndex(TextToInt(text.c_str()));
}
