// The plot's keys in the brace property list: written in one fixed order
// with nothing between entries, read back key by key into the attribute
// stores. Keys after a "function" key belong to that item; keys before the
// first belong to item 0, the defaults.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "PlotAttributes.h"
#include "PlotLights.h"
#include "PlotNames.h"
#include "PlotObject.h"
#include "PlotStrings.h"
#include "PropList.h"

using namespace plotattr;

namespace {

void AddNumber(std::string& out, const char* key, long value)
{
    out += key;
    out += ' ';
    out += std::to_string(value);
    out += ';';
}

void AddQuoted(std::string& out, const char* key, const std::string& value)
{
    out += key;
    out += " \"";
    out += value;
    out += "\";";
}

void AddFlag(std::string& out, const char* key, bool on)
{
    out += key;
    out += on ? " TRUE;" : " FALSE;";
}

using plottext::Number;

void AddReal(std::string& out, const char* key, double x) { AddQuoted(out, key, Number(x)); }

void AddTexux(std::string& out, const char* key, const std::string& value)
{
    out += key;
    out += " \\TEXUX{";
    out += value;
    out += "};";
}

std::string Bound(const NumberText& t) { return plottext::BoundText(t, 16); }

void AddPair(std::string& out, const char* lowKey, const char* highKey, const NumberValue& r)
{
    AddQuoted(out, lowKey, Bound(r.low));
    AddQuoted(out, highKey, Bound(r.high));
}

void AddLetters(std::string& out, const char* key, std::uint32_t flags, const char* letters, int shift)
{
    std::string set;
    for (int i = 0; letters[i]; ++i)
        if (flags & (1u << (i + shift))) set += letters[i];
    if (set.empty()) return;
    out += key;
    out += '"' + set + "\";";
}

// Letters to range bits: A, X, Y, Z in either case give 8, 1, 2, 4.
std::uint32_t RangeLetters(const char* text)
{
    std::uint32_t bits = 0;
    for (const char* p = text; *p; ++p) {
        switch (*p | 0x20) {
        case 'x': bits |= 1; break;
        case 'y': bits |= 2; break;
        case 'z': bits |= 4; break;
        case 'a': bits |= 8; break;
        default: break;
        }
    }
    return bits;
}

bool HasValue(const NumberValue& r) { return !r.low.IsEmpty() || !r.high.IsEmpty(); }

const char* const kRangeKeys[4][2] = {{"xmin", "xmax"}, {"ymin", "ymax"}, {"zmin", "zmax"}, {"animationParamMin", "animationParamMax"}};
const char* const kViewKeys[3][2] = {{"xviewmin", "xviewmax"}, {"yviewmin", "yviewmax"}, {"zviewmin", "zviewmax"}};
const char* const kItemRangeKeys[4] = {"var1range", "var2range", "var3range", "animationParamRange"};
const char* const kGridKeys[3] = {"num-x-gridlines", "num-y-gridlines", "num-z-gridlines"};
const char* const kTickKeys[3] = {"num-x-ticks", "num-y-ticks", "num-z-ticks"};
const char* const kLabelKeys[3] = {"x-label", "y-label", "z-label"};
const char* const kAxisKeys[4] = {"xis", "yis", "zis", "animationParam"};
const char* const kVarKeys[4] = {"var1name", "var2name", "var3name", "animationParamList"};

const std::int32_t* Numbers(const PlotAttributeValue& v, int& n)
{
    n = 0;
    return v.Kind() == plotvalue::kNumber || v.Kind() == plotvalue::kList ? v.GetNumbers(n) : nullptr;
}

void AddAnimation(std::string& out, const PlotAnimation& a, bool times, bool flags)
{
    if (times)
        out += "animationStartTime \"" + Number(a.startTime) + "\"; animationEndTime \"" + Number(a.endTime) +
               "\"; animationFramesPerSecond \"" + Number(a.framesPerSecond) + "\";";
    if (flags && !a.visibleBeforeStart) out += "animationVisibleBeforeStart FALSE;";
    if (flags && !a.visibleAfterEnd) out += "animationVisibleAfterEnd FALSE;";
}

// Whether an item's value is written with the item.
bool ShouldWriteItemAttribute(const PlotObject& plot, int item, const PlotAttributeValue& v, const PlotItemShape& shape)
{
    const int id = v.AttributeId();
    if (id == kCoordinateSystem) {
        const PlotCoordinateSystem* system = v.GetCoordinateSystem();
        return system == nullptr || (system->kind != coordsys::kCartesian2d && system->kind != coordsys::kCartesian3d);
    }
    if (id == kFillColor2) {
        if (shape.objectKind == plotkind::kInequality) return true;
        if (shape.objectKind != plotkind::kStepped) return false;
        const PlotAttributeValue* box = plot.FindItemAttribute(item, kApproxIntBoxType);
        int type = -1;
        if (box != nullptr) {
            int n = 0;
            const std::int32_t* p = box->GetChoices(n);
            std::string text;
            if (n > 0) type = *p;
            else if (box->GetText(text)) type = PlotNameValue(plotnames::kBoxTypes, text);
        }
        return type == 3 || type == 7 || type == 10;
    }
    return PlotAttributeScope(shape, id) != 0;
}

// Whether reading the plot style name into the defaults sets exactly the
// style values they hold.
bool PlotStyleNameIsExact(const PlotObject& plot, const std::string& name)
{
    PlotObject scratch;
    scratch.plotType = plot.plotType;
    scratch.animated = plot.animated;
    scratch.SetPlotStyleByName(0, name);
    const PlotItemShape shape = plot.GetItemKind(0);
    for (int id : {kCurveStyle, kSurfaceStyle, kSurfaceMesh})
        if (PlotAttributeScope(shape, id) != 0 && scratch.GetItemIntAttribute(0, id) != plot.GetItemIntAttribute(0, id)) return false;
    return true;
}

}  // namespace

// The property text of one item value; empty when it has no key or text.
std::string FormatItemAttributeProperty(const PlotAttributeValue& v)
{
    std::string out;
    auto quoted = [&](const char* key, const std::string& text) {
        if (!text.empty()) AddQuoted(out, key, text);
    };
    auto named = [&](unsigned table) {
        if (v.Kind() == plotvalue::kList) {
            int n = 0;
            const std::int32_t* p = v.GetChoices(n);
            return n > 0 ? PlotNameText(table, *p) : std::string();
        }
        std::string text;
        v.GetText(text);
        return text;
    };
    int n = 0;
    switch (v.AttributeId()) {
    case kPointStyle: quoted("pointstyle", named(plotnames::kPointStyles)); break;
    case kLineWidth:
        if (const std::int32_t* p = Numbers(v, n); n > 0) AddNumber(out, "linethickness", *p);
        break;
    case kLineStyle:
        if (v.Kind() == plotvalue::kList) quoted("lineAttributes", named(plotnames::kLineStyles));
        break;
    case kNumApproxIntBoxes:
        if (v.Kind() == plotvalue::kNumber)
            if (const std::int32_t* p = v.GetNumbers(n); n > 0) AddNumber(out, "numboxes", *p);
        break;
    case kApproxIntBoxType: quoted("approxIntBoxType", named(plotnames::kBoxTypes)); break;
    case kApproxIntShowInfo: quoted("approxIntShowInfo", named(plotnames::kBoxInfo)); break;
    case kCoordinateSystem:
        if (const PlotCoordinateSystem* s = v.GetCoordinateSystem()) quoted("coordinateSystem", s->ToText());
        break;
    case kRange2d:
    case kRange3d: {
        const NumberValue* r = v.GetRanges(n);
        for (int i = 0; i < 4 && i < n; ++i)
            if (HasValue(r[i])) AddQuoted(out, kItemRangeKeys[i], Bound(r[i].low) + "," + Bound(r[i].high));
        break;
    }
    case kGridSize2d:
    case kGridSize3d:
        // Only the sizes the reader keeps: one per axis of the dimension.
        if (const std::int32_t* p = Numbers(v, n))
            for (int i = 0; i < (v.AttributeId() == kGridSize2d ? 2 : 3) && i < n; ++i)
                if (p[i]) AddNumber(out, kGridKeys[i], p[i]);
        break;
    case kPtsPerImageCurve:
        if (const std::int32_t* p = Numbers(v, n))
            for (int i = 0; i < 2 && i < n; ++i)
                if (p[i]) AddNumber(out, i == 0 ? "numpts-xgridline" : "numpts-ygridline", p[i]);
        break;
    case kCurveColor: quoted("curveColor", PlotColourText(&v)); break;
    case kCurveStyle: quoted("curveStyle", named(plotnames::kCurveStyles)); break;
    case kFillColor: quoted("fillColor", PlotColourText(&v)); break;
    case kFillColor2: quoted("fillColor2", PlotColourText(&v)); break;
    case kFillStyle: quoted("fillStyle", named(plotnames::kFillStyles)); break;
    case kFillStyle2: quoted("fillStyle2", named(plotnames::kFillStyles)); break;
    case kCurveColor2: quoted("curveColor2", PlotColourText(&v)); break;
    case kDiscont:
        if (const std::int32_t* p = Numbers(v, n); n > 0 && (*p & 6)) AddFlag(out, "discont", (*p & 4) != 0);
        break;
    case kSurfaceColor: quoted("surfaceColor", PlotColourText(&v)); break;
    case kSurfaceStyle: quoted("surfaceStyle", named(plotnames::kSurfaceStyles)); break;
    case kSurfaceMesh: quoted("surfaceMesh", named(plotnames::kSurfaceMeshes)); break;
    case kAnimation:
        if (const PlotAnimation* a = v.GetAnimation()) AddAnimation(out, *a, true, true);
        break;
    default: break;
    }
    return out;
}

std::size_t PlotObject::WriteProperties(std::string& out) const
{
    const std::size_t start = out.size();
    const bool plane = IsPlane();
    AddFlag(out, "mustRecompute", mustRecompute);
    AddQuoted(out, "lastEngine", EngineName(lastEngine));
    if (animated) {
        out += "animated TRUE;";
        if (currentAnimationTime != 0) AddReal(out, "currentAnimationTime", currentAnimationTime);
        if (const PlotAnimation* a = GetAnimation(0)) AddAnimation(out, *a, true, false);
    }
    // Data ranges of item 1, else of the defaults.
    const int rangeId = plane ? kRange2d : kRange3d;
    const PlotAttributeValue* ranges = FindItemAttribute(1, rangeId);
    if (ranges == nullptr) ranges = items[0].store.Find(rangeId);
    if (ranges != nullptr) {
        int n = 0;
        const NumberValue* r = ranges->GetRanges(n);
        for (int slot = 0; slot < 4 && slot < n; ++slot)
            if (HasValue(r[slot])) AddPair(out, kRangeKeys[slot][0], kRangeKeys[slot][1], r[slot]);
    }
    for (int slot = 0; slot < (plane ? 2 : 3); ++slot) {
        NumberValue view;
        const NumberValue* r = FindRange(slot + 4, 0);
        if (r == nullptr || !HasValue(*r)) continue;
        view = *r;
        if (IsLogAxisSlot(slot + 4)) GetRange(slot + 4, 0, view, false);
        // Logarithms beyond the doubles' range have no plain bound.
        if (HasValue(view)) AddPair(out, kViewKeys[slot][0], kViewKeys[slot][1], view);
    }
    AddLetters(out, "viewset", rangeViewFlags, "XYZ", 8);
    AddLetters(out, "rangeset", rangeViewFlags, "XYZA", 0);
    if (!plane) {
        AddNumber(out, "phi", GetPhi());
        AddNumber(out, "theta", GetTheta());
        if (const PlotCamera* c = GetCamera()) {
            auto triple = [](const PlotXYZ& p) { return "[" + Number(p[0]) + "," + Number(p[1]) + "," + Number(p[2]) + "]"; };
            PlotXYZ p{};
            if (c->givenMask & PlotCamera::kDistanceGiven) AddReal(out, "cameraDistance", c->GetDistance());
            if ((c->givenMask & PlotCamera::kOrientationGiven) && c->GetUpVector(p, c->System()))
                AddQuoted(out, "cameraOrientation", triple(p));
            if (c->givenMask & PlotCamera::kViewingAngleGiven) AddReal(out, "viewingAngle", c->viewingAngle);
            if ((c->givenMask & PlotCamera::kFocalPointGiven) && c->GetFocalPoint(p, c->System())) AddQuoted(out, "focalPoint", triple(p));
            if (c->orientationFixed) out += "cameraOrientationFixed TRUE;";
            if (c->orthogonalProjection) out += "orthogonalProjection TRUE;";
        }
    }
    AddNumber(out, "plottype", plotType);
    if (plotTicks) AddNumber(out, "plotticks", plotTicks);
    if (ticksDisabled) out += "plottickdisable TRUE;";
    for (int i = 0; i < 3; ++i)
        if (numTicks[i]) AddNumber(out, kTickKeys[i], numTicks[i]);
    if (labelOverrides) AddNumber(out, "labeloverrides", labelOverrides);
    for (int i = 0; i < 3; ++i)
        if ((labelOverrides & (1 << i)) && !labels[i].empty()) AddQuoted(out, kLabelKeys[i], labels[i]);
    AddQuoted(out, "axesFont", axesFont.ToText());
    if (constrained) out += "constrained TRUE;";
    // A single grid size, or a second one of 0, is the number of points.
    int count = 0;
    if (const std::int32_t* grid = GetGridSize(0, count))
        for (int i = 0; i < (plane ? 2 : 3) && i < count; ++i)
            if (grid[i]) AddNumber(out, i == 0 && (count < 2 || grid[1] == 0) ? "numpoints" : kGridKeys[i], grid[i]);
    if (const PlotAttributeValue* pts = FindItemAttribute(0, kPtsPerImageCurve)) {
        const std::int32_t* p = Numbers(*pts, count);
        if (count >= 1) AddNumber(out, "numpts-xgridline", p[0]);
        if (count >= 2) AddNumber(out, "numpts-ygridline", p[1]);
    }
    // The plot style and the shading are those of the defaults, which they
    // are read back into (item 1's, as the key order has it, would become
    // the defaults of every item without a style of its own on the next
    // save).
    // Written only when its name sets again what the defaults hold: the
    // defaults' styles follow below in full, and a name that set more
    // (a mesh the defaults do not have) would write more on the next save.
    const std::string style = GetPlotStyleName(0);
    if (!style.empty() && PlotStyleNameIsExact(*this, style)) AddQuoted(out, "plotstyle", style);
    const std::string axes = GetAxesStyleText();
    if (!axes.empty()) AddQuoted(out, "axesstyle", axes);
    AddFlag(out, "axestips", GetAxesArrows());
    if (GetGridLines()) out += "gridLines TRUE;";
    if (const PlotAttributeValue* background = viewStore.Find(14)) {
        const std::string text = PlotColourText(background);
        if (!text.empty()) AddQuoted(out, "backgroundColor", text);
    }
    if (!plane) {
        // Only a shading: a colour's name would not read back as one.
        unsigned table = 0;
        GetColorIndex(0, table);
        const std::string shading = table == plotnames::kSurfaceColours ? GetShadingName(0) : std::string();
        if (!shading.empty()) AddQuoted(out, "plotshading", shading);
        const PlotAttributeValue* lights = viewStore.Find(41);
        if (lights != nullptr && lights->GetLightingSchemeIndex() < 0 && !lights->GetLightsText().empty())
            AddQuoted(out, "lightingScheme", lights->GetLightsText());
        else AddNumber(out, "lighting", lights != nullptr ? std::max(0, lights->GetLightingSchemeIndex()) : 0);
    }
    for (int i = 0; i < 4; ++i)
        if (!axisNames[i].empty() && (i < 3 || animated)) AddTexux(out, kAxisKeys[i], axisNames[i]);
    for (int i = 0; i < 4; ++i)
        if (!varNames[i].empty() && (i < 3 || animated)) AddTexux(out, kVarKeys[i], varNames[i]);
    // Boxes only for items that have them: the item itself would not
    // write them, and read back here they would be lost on the next save.
    const int boxes = PlotAttributeScope(GetItemKind(1), kNumApproxIntBoxes) != 0 ? GetNumApproxIntBoxes(1) : 0;
    const int boxType = boxes > 0 ? GetApproxIntBoxType(1) : 0;
    if (boxes > 0) {
        if (boxType) AddNumber(out, "boxtype", boxType);
        AddNumber(out, "numboxes", boxes);
    }
    if (!snapshotResolutionDefault) AddNumber(out, "snapshot-resolution", snapshotResolution);
    // The defaults' own settings that the keys above do not carry: written
    // here, where they read back into the defaults, so nothing read is lost.
    // Those the keys above carry (ranges, grids, the boxes, the animation
    // times) are not written twice; the styles and the surface colour are,
    // as the plot style and shading names fold them.
    const PlotItemShape defaultsShape = GetItemKind(0);
    for (const auto& [id, value] : items[0].store.Values()) {
        if (id == kRange2d || id == kRange3d || id == kGridSize2d || id == kGridSize3d || id == kPtsPerImageCurve ||
            (id == kNumApproxIntBoxes && boxes > 0 && GetNumApproxIntBoxes(0) == boxes) ||
            (id == kApproxIntBoxType && boxType != 0 && GetItemIntAttribute(0, id) == boxType) || (id == kAnimation && animated))
            continue;
        if (ShouldWriteItemAttribute(*this, 0, value, defaultsShape)) out += FormatItemAttributeProperty(value);
    }
    for (int i = 1; i <= ItemCount(); ++i) {
        const PlotItem& item = items[static_cast<std::size_t>(i)];
        AddTexux(out, "function", item.function);
        unsigned table = 0;
        const int swatch = GetColorIndex(i, table);
        if (table == plotnames::kColours && swatch > 0) {
            const std::string name = PlotNameText(plotnames::kColours, swatch);
            if (!name.empty()) AddQuoted(out, "linecolor", name);
        }
        AddNumber(out, "linestyle", GetLineStyle(i));
        if (IsPointCurveStyle(i)) out += "pointplot TRUE;";
        if (plotType == 13 && !item.radius.empty()) AddTexux(out, "radius", item.radius);
        if (const int d = GetDiscont(i); d & 6) AddFlag(out, "discont", (d & 4) != 0);
        const PlotItemShape shape = GetItemKind(i);
        // What went with "linestyle", "discont", "linecolor" (a colour
        // choice) and "pointplot" above is not written twice: those keys
        // read back into the item's own values, so a second save writes
        // what the first did.
        for (const auto& [id, value] : item.store.Values()) {
            const bool carried = id == kLineStyle || id == kDiscont || (id == kCurveColor && value.Kind() == plotvalue::kList) ||
                                 (id == kCurveStyle && IsPointCurveStyle(i));
            if (!carried && ShouldWriteItemAttribute(*this, i, value, shape)) out += FormatItemAttributeProperty(value);
        }
        AddLetters(out, "rangeset", item.rangeFlags, "XYZA", 0);
    }
    for (int i = 0; i < PlotTextCount(); ++i) {
        // "plotText" even for an empty text: the keys after it belong to it.
        std::string part;
        GetPlotText(i, part);
        AddQuoted(out, "plotText", part);
        if (GetPlotTextFont(i, part)) AddQuoted(out, "plotTextFont", part);
        if (GetPlotTextAlign(i, part)) AddQuoted(out, "plotTextAlign", part);
        if (GetPlotTextPosition(i, part)) AddQuoted(out, "plotTextPosition", part);
        if (GetPlotTextOrientation(i, part)) AddQuoted(out, "plotTextOrientation", part);
    }
    if (!viewerFile.empty()) {
        if (viewerFileIsAlias) AddQuoted(out, "VCamAlias", viewerFile);
        else out += "VCamFile '" + viewerFile + "';";
    }
    return out.size() - start;
}

namespace {

bool Consume(void* context, const PropListValue& v) { return static_cast<PlotObject*>(context)->ApplyProperty(v); }

double TextToDouble(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

}  // namespace

bool PlotObject::SetRangeBound(int slot, int item, const std::string& text, bool upper)
{
    const bool log = IsLogAxisSlot(slot);
    NumberText bound(text.c_str());
    if (log) bound = PlotLog10Bound(bound);
    const NumberValue* found = FindRange(slot, item);
    if (found != nullptr) {
        NumberValue r = *found;
        (upper ? r.high : r.low) = bound;
        r.ComputeSpan();
        return SetRange(slot, item, r, log);
    }
    // A bound without a number ("" or no digits) leaves the range without
    // that bound: the other one, read next, must not make a range a unit
    // wide, or a half range written would read back as a whole one.
    if (bound.IsEmpty()) return SetRange(slot, item, NumberValue{}, log);
    // A new range one unit wide on the other side of the bound.
    NumberValue r;
    r.Set(text.c_str(), text.c_str());
    if (upper) r.low.Subtract(NumberText(1, 0));
    else r.high.Add(NumberText(1, 0));
    r.ComputeSpan();
    return SetRange(slot, item, r, false);
}

bool PlotObject::ApplyProperty(const PropListValue& v)
{
    // Only text values make a text: numbers and flags, most of a block's
    // keys, skip the copy. The texts that are kept are moved into place.
    std::string text;
    if (const char* raw = v.Text()) text.assign(raw, v.length > 0 && v.length < 0xFFFF ? v.length - 1u : std::strlen(raw));
    const int n = v.Number();
    const bool on = v.Boolean();
    const int item = ItemCount();
    const int id = v.id;
    if (id >= 17 && id <= 24) {  // xmin ... animationParamMax
        SetRangeBound((id - 17) / 2, item, text, (id - 17) % 2 != 0);
        return true;
    }
    if (id >= 25 && id <= 30) {  // xviewmin ... zviewmax
        SetRangeBound(4 + (id - 25) / 2, 0, text, (id - 25) % 2 != 0);
        return true;
    }
    if (id >= 31 && id <= 37) {  // xrange ... var3range
        NumberValue r;
        PlotAttributeValue::ParseRangeText(text, r, id <= 33 ? ".." : ",");
        SetRange(id <= 33 ? id - 31 : id == 34 ? 3 : id - 35, item, r, false);
        return true;
    }
    if (id >= 42 && id <= 45) {
        axisNames[static_cast<std::size_t>(id - 42)] = std::move(text);
        if (id == 45) animationParamGiven = true;
        return true;
    }
    if (id >= 46 && id <= 49) {
        varNames[static_cast<std::size_t>(id - 46)] = text;
        SetPlotVariableNodeFromText(id - 46, text);
        return true;
    }
    if (id >= 53 && id <= 55) {
        numTicks[static_cast<std::size_t>(id - 53)] = n;
        return true;
    }
    if (id >= 57 && id <= 59) {
        labels[static_cast<std::size_t>(id - 57)] = std::move(text);
        return true;
    }
    switch (id) {
    case 5:
        items.emplace_back();
        items.back().function = std::move(text);
        break;
    case 6:
        if (item > 0) items.back().radius = std::move(text);
        break;
    case 8: animated = on; break;
    case 9: SetPhi(n); break;
    case 10: SetTheta(n); break;
    case 11:
        SetCameraDistanceText(text);
        SetCameraGiven(PlotCamera::kDistanceGiven, true);
        break;
    case 12:
        SetCameraOrientationText(text);
        SetCameraGiven(PlotCamera::kOrientationGiven, true);
        break;
    case 13: SetOrientationFixed(on); break;
    case 14:
        SetFocalPointText(text);
        SetCameraGiven(PlotCamera::kFocalPointGiven, true);
        break;
    case 15:
        SetViewingAngleText(text);
        SetCameraGiven(PlotCamera::kViewingAngleGiven, true);
        break;
    case 16: SetOrthogonalProjection(on); break;
    case 38: rangeViewFlags = (rangeViewFlags & ~0x700u) | (RangeLetters(text.c_str()) & 7) << 8; break;
    case 39:
        if (item == 0) rangeViewFlags = (rangeViewFlags & ~0xFu) | RangeLetters(text.c_str());
        else items.back().rangeFlags = RangeLetters(text.c_str());
        break;
    case 40:
    case 41: SetMustRecompute(on); break;
    case 50:
        // A type outside 1-25 is refused: no table knows what it draws.
        if (n >= 1 && n <= 25) plotType = n;
        break;
    case 51: plotTicks = n; break;
    case 52: ticksDisabled = on; break;
    case 56: labelOverrides = n; break;
    case 60:
    case 61: SetGridSizeAt(item, 0, n); break;
    case 62: SetGridSizeAt(item, 1, n); break;
    case 63: SetGridSizeAt(item, 2, n); break;
    case 64:
    case 65:
        if (plotType == 9) SetPtsPerImageCurveAt(item, id - 64, n);
        break;
    case 66:
        // Only the box types that have a name: another could not be written
        // with its item.
        if (!PlotNameText(plotnames::kBoxTypes, n).empty()) SetApproxIntBoxType(item, n);
        break;
    case 67: SetApproxIntBoxTypeText(item, text); break;
    case 68: SetNumApproxIntBoxes(item, n); break;
    case 69: SetApproxIntShowInfoText(item, text); break;
    case 70: SetPlotStyleByName(item, text); break;
    case 71: SetSurfaceStyleByName(item, text); break;
    case 72: SetSurfaceMeshByName(item, text); break;
    case 73:
        if (v.Text() != nullptr) SetLightingText(text);
        else SetLightingIndex(n);
        break;
    case 74: SetLightingText(text); break;
    case 75: SetBackgroundColorText(text); break;
    case 76:
        if (IsPlane()) SetAxesStyle2dByName(text);
        else SetAxesStyle3dByName(text);
        break;
    case 77: SetAxesStyle2dByName(text); break;
    case 78: SetAxesStyle3dByName(text); break;
    case 79: SetAxesArrows(on); break;
    case 80: SetGridLines(on); break;
    case 81: SetShadingByName(item, text); break;
    case 82:
    case 84: SetColorAttributeText(item, text, kCurveColor); break;
    case 83: SetCurveStyleByName(item, text); break;
    case 85: SetColorAttributeText(item, text, kSurfaceColor); break;
    case 86: SetColorAttributeText(item, text, kFillColor); break;
    case 87: SetColorAttributeText(item, text, kFillColor2); break;
    case 88: SetFillStyleByName(item, text); break;
    case 89: SetFillStyle2ByName(item, text); break;
    case 90: SetColorAttributeText(item, text, kCurveColor2); break;
    case 91:
        // Plots saved by earlier builds counted solid as 0; their other
        // values are drawn as they were.
        SetLineStyle(item, n > 0 ? n : 1);
        break;
    case 92: SetLineStyleByName(item, text); break;
    case 93: SetLineWidth(item, n); break;
    case 94: SetPointStyleByName(item, text); break;
    case 95: SetCurveStyle(item, on ? 2 : 1); break;
    case 96: constrained = on; break;
    case 102:
        snapshotResolution = n;
        snapshotResolutionDefault = false;
        break;
    case 123: SetDiscontFlags(item, on ? 4 : 2); break;
    case 124: SetCoordinateSystemText(item, text); break;
    case 125: SetLastEngineFromName(text); break;
    case 126: SetCurrentAnimationTime(TextToDouble(text)); break;
    // Times are read as stored, without keeping the records in step: the
    // block was written in step, and synchronising while reading made the
    // defaults depend on the order of the items' keys.
    case 127:
        if (PlotAnimation* a = AnimationRecord(item)) a->startTime = TextToDouble(text);
        break;
    case 128:
        if (PlotAnimation* a = AnimationRecord(item)) a->endTime = TextToDouble(text);
        break;
    case 129: SetAnimationFrameRateText(item, text); break;
    case 130: SetAnimationVisibleBeforeStart(item, on); break;
    case 131: SetAnimationVisibleAfterEnd(item, on); break;
    case 132: AddPlotText(text); break;
    // A text's settings apply to the last text; without one they are
    // passed over.
    case 133: SetPlotTextFont(PlotTextCount() - 1, text); break;
    case 134: SetPlotTextAlign(PlotTextCount() - 1, text); break;
    case 135: SetPlotTextPosition(PlotTextCount() - 1, text); break;
    case 136: SetPlotTextOrientation(PlotTextCount() - 1, text); break;
    case 137: axesFont = PlotFont::ParseText(text); break;
    case 138:
    case 139:
        // The viewer engine's scene file.
        viewerFile = text;
        viewerFileIsAlias = id == 139;
        SetEngineEntryText(plotengine::kThird, text);
        break;
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 7: return false;
    default: break;  // the frame's own keys
    }
    return true;
}

namespace {

// Values kept under the attribute of the other dimension move to this one,
// cut to the number of entries this dimension's readers keep: a list that
// held more would write keys the next read drops (a plane item's z grid
// size), and the save after that would differ.
void MoveList(PlotAttributeStore& store, int from, int to, int keep)
{
    const PlotAttributeValue* v = store.Find(from);
    if (v == nullptr || store.Find(to) != nullptr) return;
    int n = 0;
    if (const NumberValue* ranges = v->GetRanges(n)) {
        const std::vector<NumberValue> copy(ranges, ranges + std::min(n, keep));
        store.Slot(to).SetList(to, plotvalue::kRange, copy.data(), static_cast<int>(copy.size()));
    } else if (const std::int32_t* numbers = v->GetNumbers(n)) {
        const std::vector<std::int32_t> copy(numbers, numbers + std::min(n, keep));
        store.Slot(to).SetList(to, plotvalue::kNumber, copy.data(), static_cast<int>(copy.size()));
    }
    store.Remove(from);
}

}  // namespace

void PlotObject::ReadProperties(const std::string& block)
{
    // The type first: where ranges, views and grid sizes are kept depends
    // on it, and they come before it.
    // One parser for both passes: it keeps its own copy of the block.
    // Room for the items at once: growing the list one "function" at a
    // time moved every item read so far, again and again. (A count of the
    // word, so texts holding it only reserve a little more.)
    std::size_t functions = 0;
    for (std::size_t at = block.find("function"); at != std::string::npos && functions < 4096; at = block.find("function", at + 8))
        ++functions;
    items.reserve(items.size() + functions);
    PropListParser parser(block.data(), static_cast<int>(block.size()), 0, 0, this, Consume, 1252);
    PropListValue type;
    if (parser.FindKey(50, type, false) && type.Number() >= 1 && type.Number() <= 25) plotType = type.Number();
    const bool assumedPlane = IsPlane();
    parser.Reset();
    parser.Parse();
    // A type the first look did not take ("plottype 0", a second key)
    // can change the dimension: what was kept for the other one moves.
    // (Types outside 1-25 draw plane items in a plot taken as solid: their
    // values stay where they were read.)
    if (IsPlane() != assumedPlane && plotType >= 1 && plotType <= 25) {
        const bool plane = IsPlane();
        const int view2d = 26, view3d = 33;
        // Views and ranges keep every entry (a plane plot keeps a z view,
        // unwritten, as SetRange does); grid sizes one per axis.
        const int all = std::numeric_limits<int>::max();
        MoveList(viewStore, plane ? view3d : view2d, plane ? view2d : view3d, all);
        for (PlotItem& item : items) {
            MoveList(item.store, plane ? kRange3d : kRange2d, plane ? kRange2d : kRange3d, all);
            MoveList(item.store, plane ? kGridSize3d : kGridSize2d, plane ? kGridSize2d : kGridSize3d, plane ? 2 : 3);
        }
    }
}
