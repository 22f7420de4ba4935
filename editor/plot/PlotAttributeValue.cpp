/*
 * Turns plain inputs (numbers, text, colours, cameras, lights) into one typed attribute value,
 * reads them back, and keeps such values in an id-ordered store. The single-element setters end in
 * Reset, which takes the id, the kind and a list whose element type must be the one EmptyFor pairs
 * with that kind. Readers ask by kind and get null with count 0 on a mismatch, so they test the
 * count before using the pointer. In the store, lookup, insertion and removal share one binary
 * search and depend on the vector staying sorted by id.
 */
#include "PlotAttributeValue.h"

#include <algorithm>

#include <cstring>

#include "PlotAttributes.h"

using namespace plotvalue;

// Pairs each kind with its variant alternative. Choices, numbers and words share the integers;
// kText and any unlisted kind fall to strings, which matches a default-constructed value. A kind
// with its own element type needs a case here, or clearing would leave it holding strings.
PlotAttributeValue::Elements PlotAttributeValue::EmptyFor(std::uint32_t kind)
{
    switch (kind) {
    case kList:
    case kNumber:
    case kWord: return List<std::int32_t>{};
    case kReal: return List<double>{};
    case kColor: return List<PlotValueList>{};
    case kRange: return List<NumberValue>{};
    case kPosition: return List<PlotFixedPair>{};
    case kFlag: return List<std::uint8_t>{};
    case kLights: return List<PlotLight>{};
    case kCamera: return List<PlotCamera>{};
    case kCoordinates: return List<PlotCoordinateSystem>{};
    case kAnimation: return List<PlotAnimation>{};
    case kPlotText: return List<PlotText>{};
    case kFont: return List<PlotFont>{};
    default: return List<std::string>{};
    }
}

void PlotAttributeValue::Clear() { elements_ = EmptyFor(kind_); }

void PlotAttributeValue::SetText(int id, const std::string& text) { Reset(id, kText, List<std::string>(text)); }
void PlotAttributeValue::SetInteger(int id, int position) { Reset(id, kList, List<std::int32_t>(position)); }
void PlotAttributeValue::SetNumber(int id, int n) { Reset(id, kNumber, List<std::int32_t>(n)); }
// Only the low eight bits are kept: 256 is stored as 0 and reads as unset, while -1 is stored as
// 255 and reads as set.
void PlotAttributeValue::SetFlag(int id, int flag) { Reset(id, kFlag, List<std::uint8_t>(static_cast<std::uint8_t>(flag & 0xFF))); }
void PlotAttributeValue::SetReal(int id, double x) { Reset(id, kReal, List<double>(x)); }
void PlotAttributeValue::SetColour(int id, const PlotValueList& colour) { Reset(id, kColor, List<PlotValueList>(colour)); }

void PlotAttributeValue::SetColourText(int id, std::string_view text)
{
    PlotValueList colour;
    colour.ParseText(text);
    Reset(id, kColor, List<PlotValueList>(std::move(colour)));
}

void PlotAttributeValue::SetColourFromRGB(int id, const std::uint32_t* rgb, int n, int scheme, std::uint32_t axes)
{
    PlotValueList colour;
    colour.scheme = scheme;
    colour.axes = axes;
    // A null rgb or an n of 0 or less adds no entries, yet a colour with the given scheme and axes
    // is still stored; FirstColourEntry then returns null.
    for (int i = 0; rgb != nullptr && i < n; ++i) {
        PlotColourEntry e;
        e.model = PlotColourEntry::kRGB;
        e.value = rgb[i];
        colour.entries.push_back(e);
    }
    SetColour(id, colour);
}

void PlotAttributeValue::SetShading(int id, int code, const std::uint32_t* rgb, int n)
{
    struct Shade {
        int scheme;
        std::uint32_t axes;
    };
    static const Shade kShades[] = {{PlotValueList::kLinear, 7},
                                    {PlotValueList::kLinear, 3},
                                    {PlotValueList::kLinear, 4},
                                    {PlotValueList::kRainbow, 4},
                                    {PlotValueList::kMonochrome, 4}};
    // Must come before the table lookup, since code - 1 is used as an index into five rows.
    if (code < 1 || code > 5) {
        SetColourFromRGB(id, rgb, n, PlotValueList::kFlat, 0);
        return;
    }
    const Shade& s = kShades[code - 1];
    // Code 5 uses at most the first colour: n = 3 passes 1, and n = 0 passes 0 so that nothing is
    // read from rgb. The other codes pass n through.
    SetColourFromRGB(id, rgb, code == 5 ? (n > 0 ? 1 : 0) : n, s.scheme, s.axes);
}

void PlotAttributeValue::SetRange(int id, const NumberValue& range) { Reset(id, kRange, List<NumberValue>(range)); }

void PlotAttributeValue::ParseRangeText(const std::string& text, NumberValue& range, const char* separator)
{
    // Clearing first means that text without a separator leaves the upper bound cleared rather
    // than holding the caller's previous one.
    range.Clear();
    const char* start = text.c_str();
    range.low.Parse(start);
    // Searched from the start: the number reader takes the first dot of
    // "1..5" as a decimal point, and no bound's text holds a separator.
    const std::size_t at = text.find(separator);
    // For "1..5" with separator "..", at is 1, so the upper bound is parsed from offset 3, the
    // "5".
    if (at != std::string::npos) range.high.Parse(start + at + std::strlen(separator));
    range.ComputeSpan(3);
}

void PlotAttributeValue::SetCoordinateSystem(const PlotCoordinateSystem& system)
{
    Reset(kCoordinateSystemId, kCoordinates, List<PlotCoordinateSystem>(system));
}

void PlotAttributeValue::SetCoordinateKind(int kind)
{
    PlotCoordinateSystem system;
    system.kind = kind;
    SetCoordinateSystem(system);
}

void PlotAttributeValue::SetCoordinateSystemText(const std::string& text)
{
    PlotCoordinateSystem system;
    // Set before parsing, so kind 0 stands unless ParseText writes another.
    system.kind = 0;
    system.ParseText(text);
    SetCoordinateSystem(system);
}

// Returns the stored camera itself, so the caller can adjust it in place. Don't hold the reference
// across another setter or Clear, which replace the elements.
PlotCamera& PlotAttributeValue::SetDefaultCamera(int id)
{
    Reset(id, kCamera, List<PlotCamera>(PlotCamera::CreateDefault()));
    return std::get<List<PlotCamera>>(elements_).front();
}

void PlotAttributeValue::SetAnimation(const PlotAnimation& animation) { Reset(kAnimationId, kAnimation, List<PlotAnimation>(animation)); }

void PlotAttributeValue::SetPlotText(int id, const PlotText& text) { Reset(id, kPlotText, List<PlotText>(text)); }
void PlotAttributeValue::SetFont(int id, const PlotFont& font) { Reset(id, kFont, List<PlotFont>(font)); }

bool PlotAttributeValue::SetLighting(int id, const std::string& text)
{
    PlotLights lights;
    // The text is parsed into a local list, so a failure returns before this value is touched. The
    // leading :: is needed because the member of the same name hides the free function.
    if (!::SetLighting(text, lights) || lights.empty()) return false;
    SetList(id, kLights, lights.data(), static_cast<int>(lights.size()));
    return true;
}

const PlotColourEntry* PlotAttributeValue::FirstColourEntry() const
{
    const PlotValueList* colour = GetColour();
    return colour != nullptr && !colour->entries.empty() ? &colour->entries.front() : nullptr;
}

// The kind decides success, not the content: a choice without a name, or a cleared text, still
// returns true with an empty string.
bool PlotAttributeValue::GetText(std::string& out) const
{
    if (kind_ == kList) {
        out = GetChoiceName();
        return true;
    }
    if (kind_ != kText) return false;
    int n = 0;
    const std::string* t = GetTexts(n);
    out = n > 0 ? *t : std::string();
    return true;
}

std::string PlotAttributeValue::GetChoiceName() const
{
    int n = 0;
    const std::int32_t* p = GetChoices(n);
    if (n == 0) return {};
    // For example, attribute 18 at position 1 gives "Dashed".
    return GetAttributeValueName(attributeId_, *p);
}

bool PlotAttributeValue::GetFlag(bool& out) const
{
    // A choice answers true without looking at its position, even when it has been cleared.
    if (kind_ == kList) {
        out = true;
        return true;
    }
    int n = 0;
    const std::uint8_t* p = GetFlags(n);
    if (n == 0) return false;
    out = *p != 0;
    return true;
}

std::string PlotAttributeValue::GetLightsText() const
{
    int n = 0;
    const PlotLight* p = GetLights(n);
    if (n == 0) return {};
    PlotLights lights(p, p + n);
    std::string name = LightingSchemeNameOf(lights);
    // The lights are spelled out only when they match no named scheme.
    return name.empty() ? LightsText(lights) : name;
}

int PlotAttributeValue::GetLightingSchemeIndex() const
{
    int n = 0;
    const PlotLight* p = GetLights(n);
    return n == 0 ? -1 : LightingSchemeIndexOf(PlotLights(p, p + n));
}

// ---- Stores ----
// A store holds a handful of values: a vector kept in id order costs one
// allocation where a tree costs one per value.

namespace {
// Gives the first entry whose id is not below the wanted one, which is also where a missing id
// belongs: with ids 3 and 9, asking for 5 yields the entry for 9. Callers must therefore check for
// end, then compare the id. Values deduces to const or non-const, so both Find overloads can use
// it.
template <class Values> auto LowerBound(Values& values, int id)
{
    return std::lower_bound(values.begin(), values.end(), id, [](const auto& entry, int wanted) { return entry.first < wanted; });
}
}  // namespace

PlotAttributeValue* PlotAttributeStore::Find(int id)
{
    auto it = LowerBound(values_, id);
    return it == values_.end() || it->first != id ? nullptr : &it->second;
}

const PlotAttributeValue* PlotAttributeStore::Find(int id) const
{
    auto it = LowerBound(values_, id);
    return it == values_.end() || it->first != id ? nullptr : &it->second;
}

// Files the value under its own AttributeId. Slot by itself does not write the id into a value it
// creates; that stays 0 until a setter or this assignment fills it.
PlotAttributeValue& PlotAttributeStore::Set(const PlotAttributeValue& value) { return Slot(value.AttributeId()) = value; }

PlotAttributeValue& PlotAttributeStore::Slot(int id)
{
    // Reserving comes before the search because it may reallocate, which would invalidate the
    // iterator.
    if (values_.empty()) values_.reserve(4);
    auto it = LowerBound(values_, id);
    // Inserting at the lower bound keeps the ids sorted and unique. The iterator is taken anew
    // from emplace, as the old one does not survive the insertion.
    if (it == values_.end() || it->first != id) it = values_.emplace(it, id, PlotAttributeValue{});
    return it->second;
}

// Erasing shifts later entries down, so pointers to the removed value or to those after it no
// longer hold.
bool PlotAttributeStore::Remove(int id)
{
    auto it = LowerBound(values_, id);
    if (it == values_.end() || it->first != id) return false;
    values_.erase(it);
    return true;
}
