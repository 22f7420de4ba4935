// The plot's keys in the brace property list: written in one fixed order
// with nothing between entries, read back key by key. Keys after a
// "function" key belong to that item; keys before the first belong to item 0.
#include <array>
#include <cstdio>
#include <string>

#include "PlotAttributes.h"
#include "PlotLights.h"
#include "PlotObject.h"
#include "PropList.h"

namespace {

void Add(std::string& out, const char* format, const char* a, const char* b = "", const char* c = "")
{
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, a, b, c);
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof buffer) {
        out += buffer;
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), format, a, b, c);
    big.resize(static_cast<std::size_t>(n));
    out += big;
}

void AddNumber(std::string& out, const char* key, int value)
{
    out += key;
    out += ' ';
    out += std::to_string(value);
    out += ';';
}

void AddQuoted(std::string& out, const char* key, const std::string& value)
{
    Add(out, "%s \"%s\";", key, value.c_str());
}

void AddTexux(std::string& out, const char* key, const std::string& value)
{
    out += key;
    out += " \\TEXUX{";
    out += value;
    out += "};";
}

void AddPair(std::string& out, const char* lowKey, const char* highKey, const PlotBounds& b)
{
    out += lowKey;
    out += " \"" + b.lower + "\";";
    out += highKey;
    out += " \"" + b.upper + "\";";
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

const char* const kRangeKeys[4][2] = {
    {"xmin", "xmax"}, {"ymin", "ymax"}, {"zmin", "zmax"}, {"animationParamMin", "animationParamMax"}};
const char* const kViewKeys[3][2] = {{"xviewmin", "xviewmax"}, {"yviewmin", "yviewmax"}, {"zviewmin", "zviewmax"}};
const char* const kItemRangeKeys[4] = {"var1range", "var2range", "var3range", "animationParamRange"};
const char* const kGridKeys[3] = {"num-x-gridlines", "num-y-gridlines", "num-z-gridlines"};
const char* const kTickKeys[3] = {"num-x-ticks", "num-y-ticks", "num-z-ticks"};
const char* const kLabelKeys[3] = {"x-label", "y-label", "z-label"};
const char* const kAxisKeys[4] = {"xis", "yis", "zis", "animationParam"};
const char* const kVarKeys[4] = {"var1name", "var2name", "var3name", "animationParamList"};

const char* KeptKeyName(int attribute)
{
    switch (attribute) {
    case plotattr::kPointStyle: return "pointstyle";
    case plotattr::kLineWidth: return "linethickness";
    case plotattr::kLineStyle: return "lineAttributes";
    case plotattr::kApproxIntBoxType: return "approxIntBoxType";
    case plotattr::kApproxIntShowInfo: return "approxIntShowInfo";
    case plotattr::kCoordinateSystem: return "coordinateSystem";
    case plotattr::kCurveStyle: return "curveStyle";
    case plotattr::kFillColor: return "fillColor";
    case plotattr::kFillColor2: return "fillColor2";
    case plotattr::kFillStyle: return "fillStyle";
    case plotattr::kFillStyle2: return "fillStyle2";
    case plotattr::kCurveColor2: return "curveColor2";
    case plotattr::kSurfaceColor: return "surfaceColor";
    case plotattr::kSurfaceStyle: return "surfaceStyle";
    case plotattr::kSurfaceMesh: return "surfaceMesh";
    default: return nullptr;
    }
}

void AddAnimationTimes(std::string& out, const PlotAnimationKeys& a)
{
    if (a.start.empty() && a.end.empty() && a.rate.empty()) return;
    out += "animationStartTime \"" + a.start + "\"; animationEndTime \"" + a.end +
           "\"; animationFramesPerSecond \"" + a.rate + "\";";
}

void AddAttribute(std::string& out, int id, const std::string& text)
{
    const char* key = KeptKeyName(id);
    if (!key || text.empty()) return;
    if (id == plotattr::kLineWidth) {
        out += key;
        out += ' ' + text + ';';
        return;
    }
    // The two cartesian systems are the default and not written.
    if (id == plotattr::kCoordinateSystem) {
        const int system = FindAttributeValueName(id, text);
        if (system == 0 || system == 4) return;
    }
    AddQuoted(out, key, text);
}

// The item's settings in ascending attribute id: its own ranges and grid
// sizes (the plane or the solid attributes), the kept attributes, and its
// animation.
void AddItemAttributes(std::string& out, const PlotItem& item, bool plane, bool animationTimes)
{
    const int rangeId = plane ? plotattr::kRange2d : plotattr::kRange3d;
    const int gridId = plane ? plotattr::kGridSize2d : plotattr::kGridSize3d;
    auto ranges = [&] {
        for (int slot = 0; slot < 4; ++slot) {
            const PlotBounds& b = item.ranges[static_cast<std::size_t>(slot)];
            if (b.HasValue()) Add(out, "%s \"%s,%s\";", kItemRangeKeys[slot], b.lower.c_str(), b.upper.c_str());
        }
    };
    auto grid = [&] {
        for (int g = 0; g < 3; ++g)
            if (item.gridSize[static_cast<std::size_t>(g)]) AddNumber(out, kGridKeys[g], item.gridSize[static_cast<std::size_t>(g)]);
    };
    bool rangesDone = false, gridDone = false;
    for (const auto& [id, text] : item.attributes) {
        if (!rangesDone && id > rangeId) ranges(), rangesDone = true;
        if (!gridDone && id > gridId) grid(), gridDone = true;
        AddAttribute(out, id, text);
    }
    if (!rangesDone) ranges();
    if (!gridDone) grid();
    const PlotAnimationKeys& a = item.animation;
    if (!a.Present()) return;
    if (animationTimes) AddAnimationTimes(out, a);
    if (!a.visibleBefore) out += "animationVisibleBeforeStart FALSE;";
    if (!a.visibleAfter) out += "animationVisibleAfterEnd FALSE;";
}

}  // namespace

void PlotItem::SetAttribute(int id, std::string text)
{
    auto at = attributes.begin();
    while (at != attributes.end() && at->first < id) ++at;
    if (at != attributes.end() && at->first == id)
        at->second = std::move(text);
    else
        attributes.emplace(at, id, std::move(text));
}

const std::string* PlotItem::Attribute(int id) const
{
    for (const auto& [key, text] : attributes)
        if (key == id) return &text;
    return nullptr;
}

std::size_t PlotObject::WriteProperties(std::string& out) const
{
    const std::size_t start = out.size();
    out += mustRecompute ? "mustRecompute TRUE;" : "mustRecompute FALSE;";
    AddQuoted(out, "lastEngine", EngineName(lastEngine));
    if (animated) {
        out += "animated TRUE;";
        if (!currentAnimationTime.empty()) AddQuoted(out, "currentAnimationTime", currentAnimationTime);
        AddAnimationTimes(out, items[0].animation);
    }
    const PlotItem& item0 = items[0];
    const PlotItem* ranged = &item0;
    if (items.size() > 1) {
        for (const PlotBounds& b : items[1].ranges)
            if (b.HasValue()) ranged = &items[1];
    }
    for (int slot = 0; slot < 4; ++slot)
        if (ranged->ranges[slot].HasValue())
            AddPair(out, kRangeKeys[slot][0], kRangeKeys[slot][1], ranged->ranges[slot]);
    for (int slot = 0; slot < 3; ++slot)
        if (views[slot].HasValue()) AddPair(out, kViewKeys[slot][0], kViewKeys[slot][1], views[slot]);
    AddLetters(out, "viewset", rangeViewFlags, "XYZ", 8);
    AddLetters(out, "rangeset", rangeViewFlags, "XYZA", 0);
    if (!IsPlane()) {
        AddNumber(out, "phi", phi);
        AddNumber(out, "theta", theta);
        if (!camera.distance.empty()) AddQuoted(out, "cameraDistance", camera.distance);
        if (!camera.orientation.empty()) AddQuoted(out, "cameraOrientation", camera.orientation);
        if (!camera.viewingAngle.empty()) AddQuoted(out, "viewingAngle", camera.viewingAngle);
        if (!camera.focalPoint.empty()) AddQuoted(out, "focalPoint", camera.focalPoint);
        if (camera.orientationFixed) out += "cameraOrientationFixed TRUE;";
        if (camera.orthogonal) out += "orthogonalProjection TRUE;";
    }
    AddNumber(out, "plottype", plotType);
    if (plotTicks) AddNumber(out, "plotticks", plotTicks);
    if (ticksDisabled) out += "plottickdisable TRUE;";
    for (int i = 0; i < 3; ++i)
        if (numTicks[i]) AddNumber(out, kTickKeys[i], numTicks[i]);
    if (labelOverrides) AddNumber(out, "labeloverrides", labelOverrides);
    for (int i = 0; i < 3; ++i)
        if ((labelOverrides & (1 << i)) && !labels[i].empty()) Add(out, "%s \"%s\";", kLabelKeys[i], labels[i].c_str());
    AddQuoted(out, "axesFont", axesFont.ToText());
    if (constrained) out += "constrained TRUE;";
    // A single grid size, or a second one of 0, is the number of points.
    const auto& grid = item0.gridSize;
    for (int i = 0; i < 3; ++i)
        if (grid[i]) AddNumber(out, i == 0 && grid[1] == 0 ? "numpoints" : kGridKeys[i], grid[i]);
    if (item0.ptsPerImageCurve[0]) AddNumber(out, "numpts-xgridline", item0.ptsPerImageCurve[0]);
    if (item0.ptsPerImageCurve[1]) AddNumber(out, "numpts-ygridline", item0.ptsPerImageCurve[1]);
    const std::string& style = items.size() > 1 && !items[1].plotStyle.empty() ? items[1].plotStyle : item0.plotStyle;
    if (!style.empty()) AddQuoted(out, "plotstyle", style);
    if (!axesStyle.empty()) AddQuoted(out, "axesstyle", axesStyle);
    out += axesArrows ? "axestips TRUE;" : "axestips FALSE;";
    if (gridLines) out += "gridLines TRUE;";
    if (!backgroundColor.empty()) AddQuoted(out, "backgroundColor", backgroundColor);
    if (!IsPlane()) {
        if (!shading.empty()) AddQuoted(out, "plotshading", shading);
        if (!lightingScheme.empty())
            AddQuoted(out, "lightingScheme", lightingScheme);
        else
            AddNumber(out, "lighting", lighting);
    }
    for (int i = 0; i < 4; ++i)
        if (!axisNames[i].empty() && (i < 3 || animated)) AddTexux(out, kAxisKeys[i], axisNames[i]);
    for (int i = 0; i < 4; ++i)
        if (!varNames[i].empty() && (i < 3 || animated)) AddTexux(out, kVarKeys[i], varNames[i]);
    if (numBoxes > 0) {
        if (boxType) AddNumber(out, "boxtype", boxType);
        AddNumber(out, "numboxes", numBoxes);
    }
    if (!snapshotResolutionDefault) AddNumber(out, "snapshot-resolution", snapshotResolution);
    // Settings read before the first item are kept here, where they read
    // back into the plot's default item.
    for (const auto& [id, text] : item0.attributes) AddAttribute(out, id, text);
    if (item0.animation.Present()) {
        const PlotAnimationKeys& a = item0.animation;
        if (!animated) AddAnimationTimes(out, a);
        if (!a.visibleBefore) out += "animationVisibleBeforeStart FALSE;";
        if (!a.visibleAfter) out += "animationVisibleAfterEnd FALSE;";
    }
    for (std::size_t i = 1; i < items.size(); ++i) {
        const PlotItem& item = items[i];
        AddTexux(out, "function", item.function);
        if (!item.lineColor.empty()) AddQuoted(out, "linecolor", item.lineColor);
        AddNumber(out, "linestyle", item.lineStyle);
        if (item.pointPlot) out += "pointplot TRUE;";
        if (plotType == 13 && !item.radius.empty()) AddTexux(out, "radius", item.radius);
        if (item.discont & 6) out += item.discont & 4 ? "discont TRUE;" : "discont FALSE;";
        AddItemAttributes(out, item, IsPlane(), true);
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
        if (viewerFileIsAlias)
            AddQuoted(out, "VCamAlias", viewerFile);
        else
            Add(out, "%s '%s';", "VCamFile", viewerFile.c_str());
    }
    return out.size() - start;
}

namespace {

// Splits "lower<sep>upper"; false when the separator is missing.
bool SplitRange(const std::string& text, const char* sep, PlotBounds& out)
{
    const std::size_t at = text.find(sep);
    if (at == std::string::npos) return false;
    out.lower = text.substr(0, at);
    out.upper = text.substr(at + std::char_traits<char>::length(sep));
    return true;
}

// Item keys kept as attribute texts: the key's id and the attribute's.
struct KeptKey {
    int key, attribute;
};
constexpr KeptKey kKeptKeys[] = {
    {67, plotattr::kApproxIntBoxType}, {69, plotattr::kApproxIntShowInfo}, {71, plotattr::kSurfaceStyle},
    {72, plotattr::kSurfaceMesh},      {83, plotattr::kCurveStyle},        {85, plotattr::kSurfaceColor},
    {86, plotattr::kFillColor},        {87, plotattr::kFillColor2},        {88, plotattr::kFillStyle},
    {89, plotattr::kFillStyle2},       {90, plotattr::kCurveColor2},       {92, plotattr::kLineStyle},
    {93, plotattr::kLineWidth},        {94, plotattr::kPointStyle},        {124, plotattr::kCoordinateSystem},
};

// The attribute a kept key sets; 0 for the other keys.
int KeptAttribute(int key)
{
    static const auto table = [] {
        std::array<int, 160> attributes{};
        for (const KeptKey& kept : kKeptKeys) attributes[static_cast<std::size_t>(kept.key)] = kept.attribute;
        return attributes;
    }();
    return key > 0 && key < static_cast<int>(table.size()) ? table[static_cast<std::size_t>(key)] : 0;
}

bool Consume(void* context, const PropListValue& v) { return static_cast<PlotObject*>(context)->ApplyProperty(v); }

}  // namespace

bool PlotObject::ApplyProperty(const PropListValue& v)
{
    PlotObject& plot = *this;
    const std::string text = v.Text() ? v.Text() : "";
    const int n = v.Number();
    const bool on = v.Boolean();
    PlotItem& item = plot.items.back();
    const bool atTop = plot.items.size() == 1;
    const int id = v.id;
    if (const int attribute = KeptAttribute(id)) {
        item.SetAttribute(attribute, id == 93 ? std::to_string(n) : text);
        return true;
    }
    if (id >= 17 && id <= 24) {  // xmin ... animationParamMax
        PlotBounds& b = item.ranges[(id - 17) / 2];
        ((id - 17) % 2 ? b.upper : b.lower) = text;
        return true;
    }
    if (id >= 25 && id <= 30) {  // xviewmin ... zviewmax
        PlotBounds& b = plot.views[(id - 25) / 2];
        ((id - 25) % 2 ? b.upper : b.lower) = text;
        return true;
    }
    if (id >= 42 && id <= 45) {
        plot.axisNames[id - 42] = text;
        return true;
    }
    if (id >= 46 && id <= 49) {
        plot.varNames[id - 46] = text;
        return true;
    }
    if (id >= 53 && id <= 55) {
        plot.numTicks[id - 53] = n;
        return true;
    }
    if (id >= 57 && id <= 59) {
        plot.labels[id - 57] = text;
        return true;
    }
    switch (id) {
    case 5: plot.items.emplace_back(); plot.items.back().function = text; break;
    case 6: item.radius = text; break;
    case 8: plot.animated = on; break;
    case 9: plot.phi = n; break;
    case 10: plot.theta = n; break;
    case 11: plot.camera.distance = text; break;
    case 12: plot.camera.orientation = text; break;
    case 13: plot.camera.orientationFixed = on; break;
    case 14: plot.camera.focalPoint = text; break;
    case 15: plot.camera.viewingAngle = text; break;
    case 16: plot.camera.orthogonal = on; break;
    case 31: case 32: case 33: SplitRange(text, "..", item.ranges[id - 31]); break;
    case 34: SplitRange(text, ",", item.ranges[3]); break;
    case 35: case 36: case 37: SplitRange(text, ",", item.ranges[id - 35]); break;
    case 38: plot.rangeViewFlags = (plot.rangeViewFlags & ~0x700u) | (RangeLetters(text.c_str()) & 7) << 8; break;
    case 39:
        if (atTop)
            plot.rangeViewFlags = (plot.rangeViewFlags & ~0xFu) | RangeLetters(text.c_str());
        else
            item.rangeFlags = RangeLetters(text.c_str());
        break;
    case 40: case 41: plot.SetMustRecompute(on); break;
    case 50: plot.plotType = n; break;
    case 51: plot.plotTicks = n; break;
    case 52: plot.ticksDisabled = on; break;
    case 56: plot.labelOverrides = n; break;
    case 60: case 61: item.gridSize[0] = n; break;
    case 62: item.gridSize[1] = n; break;
    case 63: item.gridSize[2] = n; break;
    case 64: case 65:
        if (plot.plotType == 9) item.ptsPerImageCurve[id - 64] = n;
        break;
    case 66: plot.boxType = n; break;
    case 68: plot.numBoxes = n; break;
    case 70: item.plotStyle = text; break;
    case 73: plot.lighting = n; break;
    case 74: {
        // Lights equal to a built-in scheme are that scheme's number.
        PlotLights lights;
        SetLighting(text, lights);
        const int scheme = LightingSchemeIndexOf(lights);
        if (scheme >= 0) {
            plot.lighting = scheme;
            plot.lightingScheme.clear();
        } else {
            plot.lightingScheme = text;
        }
        break;
    }
    case 75: plot.backgroundColor = text; break;
    case 76: case 77: case 78: plot.axesStyle = text; break;
    case 79: plot.axesArrows = on; break;
    case 80: plot.gridLines = on; break;
    case 81: plot.shading = text; break;
    case 82: case 84: item.lineColor = text; break;
    case 91: item.lineStyle = n; break;
    case 95: item.pointPlot = on; break;
    case 96: plot.constrained = on; break;
    case 102: plot.snapshotResolution = n; plot.snapshotResolutionDefault = false; break;
    case 123: item.discont = on ? 4 : 2; break;
    case 125: plot.SetLastEngineFromName(text); break;
    case 126: plot.currentAnimationTime = text; break;
    case 127: item.animation.start = text; break;
    case 128: item.animation.end = text; break;
    case 129: item.animation.rate = text; break;
    case 130: item.animation.visibleBefore = on; break;
    case 131: item.animation.visibleAfter = on; break;
    case 132: plot.AddPlotText(text); break;
    // A text's settings apply to the last text; without one they are
    // passed over.
    case 133: plot.SetPlotTextFont(plot.PlotTextCount() - 1, text); break;
    case 134: plot.SetPlotTextAlign(plot.PlotTextCount() - 1, text); break;
    case 135: plot.SetPlotTextPosition(plot.PlotTextCount() - 1, text); break;
    case 136: plot.SetPlotTextOrientation(plot.PlotTextCount() - 1, text); break;
    case 137: plot.axesFont = PlotFont::ParseText(text); break;
    case 138: case 139:
        // The viewer engine's scene file.
        plot.viewerFile = text;
        plot.viewerFileIsAlias = id == 139;
        plot.SetEngineEntryText(plotengine::kThird, text);
        break;
    case 0: case 1: case 2: case 3: case 4: case 7: return false;
    default: break;  // the frame's own keys
    }
    return true;
}

void PlotObject::ReadProperties(const std::string& block)
{
    PropListParser parser(block.data(), static_cast<int>(block.size()), 0, 0, this, Consume, 1252);
    parser.Parse();
}
