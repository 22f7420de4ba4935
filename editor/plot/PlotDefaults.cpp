/*
 * Turns comma-separated lists, kept in a document slot or in the settings store, into defaults for
 * plot frames and new plot items. A document list replaces the settings list as a whole, and its
 * leading flag field pushes the other fields up by one, which is why an offset travels with the
 * parsed fields. Frame and plot lists reach FrameDefaults through the loader installed here, so
 * that has to be installed before LoadAlignment can deliver them. For plot items, a selector or
 * plot type leads to a settings key, the key to a document slot, and the field found there to an
 * attribute. Styles and colours are written first, then ranges and grid sizes, into attributes the
 * item does not have yet.
 */
#include "PlotDefaults.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "DocumentSlots.h"
#include "EngineManager.h"
#include "EngineSettings.h"
#include "PlotAttributes.h"
#include "PlotNames.h"
#include "PlotObject.h"
#include "ResIdTable.h"
#include "TextString.h"

namespace {

constexpr int kSection = 1180, kFrameKey = 1181, kPlotKey = 1184;
constexpr int kFrameSlot = 45, kPlotSlot = 48;
constexpr unsigned kUnitNames = 10044, kPlacementNames = 10046, kFloatNames = 10048;

// Empty fields are kept so that positions stay fixed: "5,,7" gives three fields with the second
// empty. An empty text gives one empty field, never an empty vector.
std::vector<std::string> Fields(const std::string& text)
{
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == ',') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

// Field k (1-based), empty when missing.
std::string FieldAt(const std::vector<std::string>& fields, int k)
{
    return k >= 1 && k <= static_cast<int>(fields.size()) ? fields[static_cast<std::size_t>(k - 1)] : std::string();
}

// Empty or non-numeric fields count as 0 and a fraction is cut off, so a missing field cannot be
// told from a written 0.
int Number(const std::string& field) { return std::atoi(field.c_str()); }

// An empty word answers 0 without a lookup; FillFrameDefaults treats 0 as unset and puts its own
// choice there.
std::uint16_t NamePosition(unsigned table, const std::string& word)
{
    return static_cast<std::uint16_t>(word.empty() ? 0 : FindRcDataId(table, word.c_str()));
}

// The document's list when its slot holds one whose first field is 0.
bool DocumentList(const DocumentSlots* document, int slot, std::string& out)
{
    // The flag must be present as well as 0, since Number alone would also read an empty first
    // field as 0. On a rejected flag, out already holds the document's text, so callers overwrite
    // it with the settings list.
    TextString text;
    if (document == nullptr || !document->ReadSlotText(slot, text) || text.GetLength() == 0) return false;
    out.assign(text.c_str(), static_cast<std::size_t>(text.GetLength()));
    const std::string first = FieldAt(Fields(out), 1);
    return !first.empty() && Number(first) == 0;
}

// Without settings or without a stored text the list is empty, which the parsers see as all fields
// missing.
std::string SettingsList(EngineSettings* settings, int key)
{
    TextString text;
    if (settings == nullptr || !settings->GetText(kSection, key, text)) return {};
    return std::string(text.c_str(), static_cast<std::size_t>(text.GetLength()));
}

}  // namespace

// Field 1 + offset is skipped: it is the "0" that FormatFrameList writes before the width. A
// settings list "0,4320,3240" has its width in field 2, a document list "0,0,4320,3240" in field
// 3. Every member read here is overwritten, so missing fields become 0 or false rather than
// keeping earlier values.
void ParseFrameList(FrameDefaults& d, const std::string& text, int offset)
{
    const std::vector<std::string> f = Fields(text);
    d.width = Number(FieldAt(f, 2 + offset));
    d.height = Number(FieldAt(f, 3 + offset));
    d.unit = NamePosition(kUnitNames, FieldAt(f, 4 + offset));
    d.verticalPlacement = NamePosition(kPlacementNames, FieldAt(f, 5 + offset));
    d.wrapPlacement = NamePosition(kPlacementNames, FieldAt(f, 6 + offset));
    d.floatPlacement = NamePosition(kFloatNames, FieldAt(f, 7 + offset));
    d.extraValue = Number(FieldAt(f, 8 + offset));
    d.here = Number(FieldAt(f, 9 + offset)) != 0;
    d.page = Number(FieldAt(f, 10 + offset)) != 0;
    d.top = Number(FieldAt(f, 11 + offset)) != 0;
    d.bottom = Number(FieldAt(f, 12 + offset)) != 0;
}

// Works on a parsed record and replaces each out-of-range member separately, so a valid height
// survives a bad width. Sizes are twips: 20 to 31680 is one point to 22 inches, and 4320 by 3240
// is 3 by 2.25 inches.
void FillFrameDefaults(FrameDefaults& d)
{
    // Has to be taken before the corrections below, which make all four of these members non-zero.
    const bool none = d.width <= 0 && d.height <= 0 && d.unit == 0 && d.floatPlacement == 0;
    if (d.width < 20 || d.width > 31680) d.width = 4320;
    if (d.height < 20 || d.height > 31680) d.height = 3240;
    if (d.unit < 1 || d.unit > 4) d.unit = 1;
    if (d.verticalPlacement < 1 || d.verticalPlacement > 4) d.verticalPlacement = 4;
    if (d.wrapPlacement < 1 || d.wrapPlacement > 4) d.wrapPlacement = 2;
    if (d.floatPlacement < 1 || d.floatPlacement > 3) d.floatPlacement = 1;
    if (none) d.page = d.top = d.bottom = true;
}

std::string FormatFrameList(const FrameDefaults& d, bool withFlag)
{
    // An id without a text gives an empty name, but its comma is still written, so the later
    // fields keep their positions when the list is parsed again.
    auto name = [](unsigned table, unsigned id) {
        TextString text;
        return LoadRcDataText(table, id, text) ? std::string(text.c_str()) : std::string();
    };
    std::string out = withFlag ? "0," : "";
    out += "0," + std::to_string(d.width) + "," + std::to_string(d.height) + ",";
    out += name(kUnitNames, d.unit) + "," + name(kPlacementNames, d.verticalPlacement) + ",";
    out += name(kPlacementNames, d.wrapPlacement) + "," + name(kFloatNames, d.floatPlacement) + ",";
    out += std::to_string(d.extraValue);
    for (bool flag : {d.here, d.page, d.top, d.bottom}) out += flag ? ",1" : ",0";
    return out;
}

// Prints up to four significant digits: 4320 twips give "3in" in unit 1, "7.62cm" in unit 2 and
// "216pt" in unit 4. Entry 0 of both tables only keeps the unit numbers usable as indexes; units
// outside 1-4 are written in inches.
std::string TwipsLength(int twips, int unit)
{
    // Twips per unit: an inch is 1440, a centimetre 1440 / 2.54, a pica 240,
    // a point 20.
    static const char* const kNames[5] = {"in", "in", "cm", "pc", "pt"};
    static const double kPer[5] = {1440.0, 1440.0, 1440.0 / 2.54, 240.0, 20.0};
    const int u = unit >= 1 && unit <= 4 ? unit : 1;
    char text[40];
    std::snprintf(text, sizeof text, "%.4g", twips / kPer[u]);
    return std::string(text) + kNames[u];
}

// Unlike the resolution, the three flags are overwritten even when their fields are missing, and
// then become false.
void ParsePlotList(FrameDefaults& d, const std::string& text, int offset)
{
    const std::vector<std::string> f = Fields(text);
    d.plotFlag1 = Number(FieldAt(f, 1 + offset)) != 0;
    d.plotFlag2 = Number(FieldAt(f, 2 + offset)) != 0;
    d.plotFlag3 = Number(FieldAt(f, 3 + offset)) != 0;
    const int resolution = Number(FieldAt(f, 4 + offset));
    if (resolution != 0) d.plotNumber = resolution;
}

// The loader holds the bare settings pointer and uses it at each later load, so a non-null object
// must stay alive as long as the loader is installed.
void InstallFrameDefaultsLoader(EngineSettings* settings)
{
    FrameDefaults::SetLoader([settings](FrameDefaults& d, const DocumentSlots* document) {
        EngineSettings* source = settings != nullptr ? settings : EngineManager::Instance().Settings();
        std::string list;
        // The two lists are looked up independently, so a document may supply one while the
        // settings supply the other. The offset has to match the source: 1 skips the document's
        // flag field, 0 fits the settings list.
        if (DocumentList(document, kPlotSlot, list)) ParsePlotList(d, list, 1);
        else ParsePlotList(d, SettingsList(source, kPlotKey), 0);
        const bool fromDocument = DocumentList(document, kFrameSlot, list);
        if (fromDocument) ParseFrameList(d, list, 1);
        else ParseFrameList(d, SettingsList(source, kFrameKey), 0);
        // Reports the origin of the frame list only; a plot list taken from the document does not
        // make this true.
        return fromDocument;
    });
}

bool GetPlotFlag(const DocumentSlots* document, int which)
{
    FrameDefaults d;
    d.LoadAlignment(document);  // loads both lists
    switch (which) {
    case 1: return d.plotFlag1;
    case 2: return d.plotFlag2;
    case 3: return d.plotFlag3;
    default: return false;
    }
}

int GetDefaultSnapshotResolution(const DocumentSlots* document)
{
    FrameDefaults d;
    d.LoadAlignment(document);
    return d.plotNumber;
}

// ---- Defaults of new plot items ----

namespace {

// Settings-store keys of the plot setting groups and their document slots.
constexpr int kPlot2dKey = 1182, kPlot3dKey = 1183, kApproxKey = 1236, kInequalityKey = 1237, kConformalKey = 1238;

// One setting's place in its list. The field number is 1-based and leaves out the document's flag
// field, which GetPlotSetting adds through the offset.
struct SelectorRow {
    int field;
    unsigned table;  // 0: a number
};

// Field and value-name table of selectors 1-25 in the 2-D and 3-D getters;
// field 0: no row.
constexpr SelectorRow kRows2d[26] = {{0, 0},     {2, 10032}, {3, 10034}, {4, 10036}, {1, 10020}, {6, 10022}, {5, 0}, {7, 0}, {1, 10038},
                                     {3, 10040}, {2, 0},     {4, 0},     {5, 0},     {6, 10042}, {7, 10042}, {1, 0}, {2, 0}, {3, 10042},
                                     {1, 0},     {2, 0},     {3, 0},     {4, 0},     {0, 0},     {0, 0},     {0, 0}, {0, 0}};
// The same selector can sit in a different field than in the 2-D table: selector 1 reads field 2
// there and field 1 here. Both tables are indexed directly by selector, so row 0 has to stay as a
// filler.
constexpr SelectorRow kRows3d[26] = {{0, 0}, {1, 10032}, {2, 10034}, {3, 10036}, {0, 0},     {0, 0},     {7, 0},     {0, 0}, {0, 0},
                                     {0, 0}, {0, 0},     {0, 0},     {0, 0},     {0, 0},     {0, 0},     {0, 0},     {0, 0}, {0, 0},
                                     {0, 0}, {0, 0},     {0, 0},     {0, 0},     {4, 10030}, {5, 10024}, {6, 10026}, {0, 0}};

// Several settings keys can share one document slot: 1190 to 1192, the two axes and the animation
// range of type 12, are all kept in slot 51. Answers 0 for a key without a slot, which callers
// take as settings only.
int DocumentSlotOfKey(int key)
{
    switch (key) {
    case kPlot2dKey: return 46;
    case kPlot3dKey: return 47;
    case kApproxKey: return 84;
    case kInequalityKey: return 85;
    case kConformalKey: return 88;
    default: break;
    }
    struct Span {
        int first, last, slot;
    };
    static constexpr Span kSpans[] = {
        {1186, 1187, 49}, {1188, 1189, 50}, {1190, 1192, 51}, {1193, 1195, 86}, {1196, 1197, 52}, {1198, 1200, 53}, {1201, 1203, 54},
        {1204, 1206, 55}, {1207, 1209, 56}, {1210, 1213, 57}, {1214, 1216, 58}, {1217, 1220, 59}, {1221, 1222, 60}, {1223, 1223, 62},
        {1224, 1224, 63}, {1225, 1225, 64}, {1226, 1226, 87}, {1227, 1227, 65}, {1228, 1228, 66}, {1229, 1229, 67}, {1230, 1230, 68},
        {1231, 1231, 69}, {1232, 1232, 70}, {1233, 1233, 71}, {1234, 1234, 72}, {1235, 1235, 73}};
    for (const Span& s : kSpans)
        if (key >= s.first && key <= s.last) return s.slot;
    return 0;
}

// The list of a key: the document's when its slot holds one whose first
// field is 0 (then offset 1), else the settings'.
std::vector<std::string> SettingFields(const DocumentSlots* document, int key, int& offset)
{
    // The offset tells the caller which source was used and must be added to every field number
    // read from the result.
    std::string text;
    const int slot = DocumentSlotOfKey(key);
    offset = slot != 0 && DocumentList(document, slot, text) ? 1 : 0;
    if (offset == 0) text = SettingsList(EngineManager::Instance().Settings(), key);
    return Fields(text);
}

// The settings keys of a family of plot types. Unused entries in types and axes are 0; the used
// axis keys come first, so their index is also the axis number. animationRange is the key of the
// parameter's bounds and points, animation that of its times and frame rate.
struct TypeKeys {
    int types[6];
    int axes[3];
    int animationRange, animation;
};
constexpr TypeKeys kTypeKeys[] = {{{1, 2, 3, 4, 20, 21}, {1186, 0, 0}, 1187, 1223},
                                  {{19}, {1188, 0, 0}, 1189, 1224},
                                  {{12}, {1190, 1191, 0}, 1192, 1225},
                                  {{25}, {1193, 1194, 0}, 1195, 1226},
                                  {{8}, {1196, 0, 0}, 1197, 1227},
                                  {{10, 11}, {1198, 1199, 0}, 1200, 1228},
                                  {{9}, {1201, 1202, 0}, 1203, 1229},
                                  {{5}, {1204, 1205, 0}, 1206, 1230},
                                  {{15}, {1207, 1208, 0}, 1209, 1231},
                                  {{18}, {1210, 1211, 1212}, 1213, 1232},
                                  {{14}, {1214, 1215, 0}, 1216, 1233},
                                  {{16, 17}, {1217, 1218, 1219}, 1220, 1234},
                                  {{13}, {1221, 0, 0}, 1222, 1235}};

// The test against 0 keeps plot type 0 from matching the zeros that pad the shorter type lists.
// Types in no row, such as 6 and 7, give null.
const TypeKeys* KeysOfType(int plotType)
{
    for (const TypeKeys& k : kTypeKeys)
        for (int type : k.types)
            if (type == plotType && type != 0) return &k;
    return nullptr;
}

// A name the table does not know comes back negative and is turned into 0, the same answer as for
// position 0.
int NameValue(unsigned table, const std::string& text)
{
    const int value = PlotNameValue(table, text);
    return value < 0 ? 0 : value;
}

}  // namespace

// Only selectors 1, 2, 3 and 6 depend on threeD; the others belong to one fixed group. For a
// selector outside 1-25 both key and slot are set to 0.
bool GetPlotSettingsGroup(int selector, bool threeD, int& key, int& slot)
{
    key = 0;
    if (selector >= 1 && selector <= 3) key = threeD ? kPlot3dKey : kPlot2dKey;
    else if (selector == 4 || selector == 5 || selector == 7) key = kPlot2dKey;
    else if (selector == 6) key = threeD ? kPlot3dKey : kPlot2dKey;
    else if (selector >= 8 && selector <= 14) key = kApproxKey;
    else if (selector >= 15 && selector <= 17) key = kInequalityKey;
    else if (selector >= 18 && selector <= 21) key = kConformalKey;
    else if (selector >= 22 && selector <= 25) key = kPlot3dKey;
    slot = key != 0 ? DocumentSlotOfKey(key) : 0;
    return key != 0;
}

int GetPlotSetting(const DocumentSlots* document, int selector, bool threeD, std::string* text)
{
    int key = 0, slot = 0;
    if (!GetPlotSettingsGroup(selector, threeD, key, slot)) return 0;
    // The group check above has already limited the selector to 1-25, which keeps this index
    // inside the 26 rows.
    const SelectorRow& row = (threeD ? kRows3d : kRows2d)[selector];
    // text is left untouched here, as it is for a selector without a group. Selector 4 in the 3-D
    // getter ends here with 1, because only the 2-D table has a row for it.
    if (row.field == 0) return 1;
    int offset = 0;
    const std::vector<std::string> fields = SettingFields(document, key, offset);
    const std::string field = FieldAt(fields, row.field + offset);
    // Colour settings are used through this text; for them the returned number has no use.
    if (text != nullptr) *text = field;
    return row.table != 0 ? NameValue(row.table, field) : Number(field);
}

int GetRangeSettingKeys(const PlotItemShape& shape, int plotType, int keys[4], std::uint32_t& mask)
{
    keys[0] = keys[1] = keys[2] = keys[3] = 0;
    mask = 0;
    const TypeKeys* k = KeysOfType(plotType);
    if (k == nullptr) return 0;
    int axes = 0;
    for (int i = 0; i < 3; ++i)
        if (k->axes[i] != 0) keys[axes++] = k->axes[i];
    // Filled in even when the shape is not animated; only bit 3 of the mask and the returned count
    // tell whether the animation axis applies. Type 18 gives mask 7 and count 3, or mask 15 and
    // count 4 when animated.
    keys[3] = k->animationRange;
    mask = axes >= 3 ? 7 : axes == 2 ? 3 : 1;
    if (shape.animated) {
        mask |= 8;
        ++axes;
    }
    return axes;
}

bool GetAnimationSettingKey(int plotType, int& key)
{
    const TypeKeys* k = KeysOfType(plotType);
    key = k != nullptr ? k->animation : 0;
    return key != 0;
}

namespace {

// The lower and upper bound and the points of one axis' default as
// written: the document's own when it keeps them, else the user's.
void DefaultRangeFields(const DocumentSlots* document, int key, int axis, std::string& low, std::string& high, std::string& points)
{
    std::string text;
    const int slot = DocumentSlotOfKey(key);
    // A settings key holds one axis, so its bounds and points are fields 1 to 3. A document slot
    // holds all axes behind the flag, three fields each: axis 0 at fields 2 to 4, axis 1 at 5 to
    // 7, and axis 3 at 11 to 13 even for a type with fewer axes.
    int first = 1;
    if (slot != 0 && DocumentList(document, slot, text)) first = 2 + 3 * axis;
    else text = SettingsList(EngineManager::Instance().Settings(), key);
    const std::vector<std::string> fields = Fields(text);
    low = FieldAt(fields, first);
    high = FieldAt(fields, first + 1);
    points = FieldAt(fields, first + 2);
}

}  // namespace

bool GetDefaultRangeTexts(const DocumentSlots* document, int plotType, int axis, std::string& low, std::string& high)
{
    int keys[4];
    std::uint32_t mask = 0;
    GetRangeSettingKeys(ItemShapeForType(plotType, false), plotType, keys, mask);
    // The axis is checked before it indexes keys. The animation axis is answered for any listed
    // type, since its key is set regardless of the shape. When a bound turns out to be missing,
    // low and high may still have been changed.
    if (axis < 0 || axis > 3 || keys[axis] == 0) return false;
    std::string points;
    DefaultRangeFields(document, keys[axis], axis, low, high, points);
    return !low.empty() && !high.empty();
}

void GetDefaultRange(const DocumentSlots* document, int key, int axis, NumberValue& range, int& count, bool positive)
{
    std::string low, high, points;
    DefaultRangeFields(document, key, axis, low, high, points);
    // A range of "-5" to "5" becomes 1 to 11, since 5 - (-5) + 1 = 11. An empty lower bound is
    // left alone.
    if (positive && !low.empty() && std::atof(low.c_str()) <= 0) {
        // Moved to start at 1 with the same length.
        char moved[40];
        std::snprintf(moved, sizeof moved, "%.15g", std::atof(high.c_str()) - std::atof(low.c_str()) + 1);
        low = "1";
        high = moved;
    }
    // Bounds and point count are decided separately: a range that already has either bound keeps
    // both, yet can still receive a default count.
    if (range.low.IsEmpty() && range.high.IsEmpty() && (!low.empty() || !high.empty())) range.Set(low.c_str(), high.c_str());
    if (count == 0) count = Number(points);
}

PlotAnimation GetDefaultAnimation(const DocumentSlots* document, int plotType)
{
    PlotAnimation animation;
    int key = 0;
    if (!GetAnimationSettingKey(plotType, key)) return animation;
    int offset = 0;
    const std::vector<std::string> fields = SettingFields(document, key, offset);
    // An empty list parses to one empty field; returning here keeps the defaults of PlotAnimation,
    // which the reads below would replace with zeros.
    if (fields.size() == 1 && fields[0].empty()) return animation;
    animation.startTime = std::atof(FieldAt(fields, 1 + offset).c_str());
    animation.endTime = std::atof(FieldAt(fields, 2 + offset).c_str());
    animation.framesPerSecond = std::atof(FieldAt(fields, 3 + offset).c_str());
    return animation;
}

// The helpers below write an attribute only when the store has none, so values the item already
// has are kept and, among the calls here, the first to write an attribute wins. For an inequality
// of type 1-3, the fill colours come from selectors 11 and 12, not 15 and 16.
void ApplyItemDefaults(const DocumentSlots* document, int plotType, const PlotItemShape& shape, PlotAttributeStore& store, int variant)
{
    const bool threeD = shape.dimension >= 3;
    auto choice = [&](int id, int selector, bool inThreeD) {
        if (store.Find(id) == nullptr) store.Slot(id).SetInteger(id, GetPlotSetting(document, selector, inThreeD));
    };
    auto number = [&](int id, int value) {
        if (store.Find(id) == nullptr) store.Slot(id).SetNumber(id, value);
    };
    auto colour = [&](int id, int selector) {
        if (store.Find(id) != nullptr) return;
        std::string text;
        GetPlotSetting(document, selector, threeD, &text);
        SetPlotColourText(store.Slot(id), id, text);
    };
    auto system = [&](int kind) {
        if (store.Find(plotattr::kCoordinateSystem) == nullptr) store.Slot(plotattr::kCoordinateSystem).SetCoordinateKind(kind);
    };
    const int kind = shape.objectKind;
    if (!threeD) {
        // Type 9 and complex images take their colour from the group of key 1238, other 2-D items
        // from the general 2-D group.
        colour(plotattr::kCurveColor, plotType == 9 || kind == plotkind::kComplexImage ? 18 : 6);
        const bool lines = (plotType >= 1 && plotType <= 3) || plotType == 6 || plotType == 7 || (plotType >= 9 && plotType <= 12) ||
                           plotType == 25;
        if (store.Find(plotattr::kCurveStyle) == nullptr)
            store.Slot(plotattr::kCurveStyle).SetInteger(plotattr::kCurveStyle, lines ? 1 : GetPlotSetting(document, 4, false));
        choice(plotattr::kLineStyle, 1, false);
        number(plotattr::kLineWidth, GetPlotSetting(document, 2, false));
        choice(plotattr::kPointStyle, 3, false);
        const bool logPlot = plotType == 4 || plotType == 20 || plotType == 21;
        // Logarithmic types keep bits 1 and 2 of the setting and always set bit 0: 0 becomes 1, 4
        // becomes 5 and 8 becomes 1. Other types store 0 whatever the setting says.
        number(plotattr::kDiscont, logPlot ? (GetPlotSetting(document, 7, false) & 6) | 1 : 0);
        if (plotType >= 1 && plotType <= 3) {
            choice(plotattr::kApproxIntBoxType, 8, false);
            choice(plotattr::kApproxIntShowInfo, 9, false);
            number(plotattr::kNumApproxIntBoxes, GetPlotSetting(document, 10, false));
            colour(plotattr::kFillColor, 11);
            colour(plotattr::kFillColor2, 12);
            choice(plotattr::kFillStyle, 13, false);
            choice(plotattr::kFillStyle2, 14, false);
        }
        if (plotType == 8 || plotType == 22) system(coordsys::kPolar);
        if (kind == plotkind::kInequality) {
            colour(plotattr::kFillColor, 15);
            colour(plotattr::kFillColor2, 16);
            choice(plotattr::kFillStyle, 17, false);
        }
        if (kind == plotkind::kComplexImage) colour(plotattr::kCurveColor2, 19);
    } else {
        // A 3-D item is styled as a curve or as a surface, not both; a function image counts as a
        // curve up to one variable.
        const bool curve = kind == plotkind::kExplicitList || kind == plotkind::kVectorField ||
                           (kind == plotkind::kFunctionImage && shape.variables <= 1);
        if (curve) {
            if (store.Find(plotattr::kCurveStyle) == nullptr) {
                // Read through the 2-D getter on purpose: the 3-D table has no row for selector 4
                // and would always answer 1. A 0 is replaced by 1 for space curves, while the 2-D
                // branch stores it as it is.
                const int style = GetPlotSetting(document, 4, false);
                store.Slot(plotattr::kCurveStyle).SetInteger(plotattr::kCurveStyle, style == 0 ? 1 : style);
            }
            choice(plotattr::kLineStyle, 1, true);
            number(plotattr::kLineWidth, GetPlotSetting(document, 2, true));
        } else {
            choice(plotattr::kSurfaceStyle, 23, true);
            if (store.Find(plotattr::kSurfaceMesh) == nullptr) {
                const int mesh = GetPlotSetting(document, 24, true);
                // Type 13 does not take mesh 1 from the settings and gets 2 in its place.
                store.Slot(plotattr::kSurfaceMesh).SetInteger(plotattr::kSurfaceMesh, mesh == 1 && plotType == 13 ? 2 : mesh);
            }
        }
        colour(ItemColourAttribute(shape), 6);
        choice(plotattr::kPointStyle, 3, true);
        if (plotType == 14) system(coordsys::kCylindrical);
        if (plotType == 15) system(coordsys::kSpherical);
    }
    ApplyItemDefaultsFinal(document, store, shape, plotType, variant);
}

void ApplyItemDefaultsFinal(const DocumentSlots* document, PlotAttributeStore& store, const PlotItemShape& shape, int plotType,
                            int /*variant*/)
{
    int keys[4];
    std::uint32_t mask = 0;
    // keys[3] and the animation count are not grid axes, so the animated one is taken off again.
    // For an animated type without keys this gives 0 - 1 = -1, which the clamp on gridValues turns
    // into 0.
    const int axisCount = GetRangeSettingKeys(shape, plotType, keys, mask) - (shape.animated ? 1 : 0);
    std::array<NumberValue, 4> ranges;
    std::array<int, 4> counts{};
    // A conformal shape counts each variable twice, so one variable covers axes 0 and 1. The cap
    // of 3 keeps index 3 for the animation parameter.
    const int variables = std::min(3, shape.variables * (shape.conformal ? 2 : 1));
    for (int axis = 0; axis < 4; ++axis) {
        const bool considered = axis < variables || (axis == 3 && shape.animated);
        if (!considered || keys[axis] == 0 || !(mask & (1u << axis))) continue;
        // For type 21 a default of "-5" to "5" is therefore stored as 1 to 11.
        const bool positive = (plotType == 20 && axis == 1) || (plotType == 21 && axis <= 1);
        GetDefaultRange(document, keys[axis], axis, ranges[static_cast<std::size_t>(axis)], counts[static_cast<std::size_t>(axis)],
                        positive);
    }
    // Fallbacks for a store that has not been through the 2-D branch of ApplyItemDefaults, which
    // sets these three attributes from the settings for the same types.
    if (plotType >= 1 && plotType <= 3) {
        if (store.Find(plotattr::kNumApproxIntBoxes) == nullptr)
            store.Slot(plotattr::kNumApproxIntBoxes).SetNumber(plotattr::kNumApproxIntBoxes, 10);
        if (store.Find(plotattr::kApproxIntBoxType) == nullptr)
            store.Slot(plotattr::kApproxIntBoxType).SetInteger(plotattr::kApproxIntBoxType, 4);
        if (store.Find(plotattr::kApproxIntShowInfo) == nullptr)
            store.Slot(plotattr::kApproxIntShowInfo).SetInteger(plotattr::kApproxIntShowInfo, 0);
    }
    if (plotType == 9 && store.Find(plotattr::kPtsPerImageCurve) == nullptr) {
        // Fifteen points when the settings give none.
        std::int32_t points[2] = {GetPlotSetting(document, 20, false), GetPlotSetting(document, 21, false)};
        for (std::int32_t& p : points)
            if (p <= 0) p = 15;
        store.Slot(plotattr::kPtsPerImageCurve).SetList(plotattr::kPtsPerImageCurve, plotvalue::kNumber, points, 2);
    }
    int gridValues = std::max(0, std::min(3, axisCount));
    // These cases must follow the loop, whose results they override or complete. Types 6 and 7
    // have no settings keys, so their range and count are fixed here. Type 13 has a key for one
    // axis only; its second count is set to 10, so a first count of 25 gives the grid list 25, 10.
    if (plotType == 6 || plotType == 7) {
        ranges[0].Set("0", "5");
        counts[0] = 25;
        gridValues = 1;
    } else if (plotType == 13) {
        counts[1] = 10;
        gridValues = 2;
    }
    const int gridId = shape.dimension >= 3 ? plotattr::kGridSize3d : plotattr::kGridSize2d;
    // Nothing is stored when there are no grid values, so the attribute stays absent instead of
    // holding an empty list.
    if (store.Find(gridId) == nullptr && gridValues > 0) store.Slot(gridId).SetList(gridId, plotvalue::kNumber, counts.data(), gridValues);
    const int rangeId = shape.dimension >= 3 ? plotattr::kRange3d : plotattr::kRange2d;
    // All four ranges are stored, with empty ones for axes that were skipped, so that index 3 is
    // the animation parameter whatever the number of axes.
    if (store.Find(rangeId) == nullptr) store.Slot(rangeId).SetList(rangeId, plotvalue::kRange, ranges.data(), 4);
}
