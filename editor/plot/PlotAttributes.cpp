/*
 * Describes the plot attributes in one constant table and answers questions about them: rows by id
 * or name, and choice names by position and back. Separate functions work out from an item's
 * dimension, object kind and variable count which colour and style attributes it uses and how each
 * id is scoped for it. Small mappings convert style codes to and from list positions. Nothing here
 * keeps mutable state, so calls may come in any order.
 */
#include "PlotAttributes.h"
#include "AsciiText.h"
#include "PlotStrings.h"

#include <strings.h>

#include <array>
#include <cctype>

namespace {

using plottext::Trim;

using namespace plotvalue;

// Names in these lists are separated by bars, and a name's position is the number of bars before
// it, so reordering a list changes what stored positions mean.
constexpr const char* kFontStyles = "Normal|Bold|Italic";
constexpr const char* kAxesStyles = "None|Origin|Boxed|Corner|Gridlines";
constexpr const char* kScaling = "Normal|Log";
// The leading bar makes position 0 an empty name, so "Solid" is position 1.
constexpr const char* kFillStyles = "|Solid|CrossedLines|DiagonalLines|FDiagonalLines|HorizontalLines|VerticalLines|XCrossedLines";

// Not sorted by id: readers walk the rows in this order.
constexpr PlotAttributeInfo kTable[] = {
    {"sceneTitle", 1, kText, 1, 1, ""},
    {"sceneTitlePosition", 2, kText | kPosition, 1, 1, ""},
    {"axesLabeling", 3, kFlag, 1, 1, ""},
    {"axisFontFamily", 4, kText, 1, 1, ""},
    {"axisFontSize", 5, kNumber, 1, 1, ""},
    {"axisFontStyle", 6, kList | kText, 1, 1, kFontStyles},
    {"fontFamily", 8, kText, 1, 1, ""},
    {"fontSize", 9, kNumber, 1, 1, ""},
    {"fontStyle", 10, kList | kText, 1, 1, kFontStyles},
    {"drawingColor", 13, kColor, 1, 1, ""},
    {"backgroundColor", 14, kColor, 1, 1, ""},
    {"pointWidth", 15, kNumber, 1, 1, ""},
    {"pointStyle", 16, kList, 1, 1, "Point|Circle|Cross|Diamond|Box|FilledBox"},
    {"lineWidth", 17, kNumber, 1, 1, ""},
    {"lineStyle", 18, kList, 1, 1, "Solid|Dashed|Dotted|DashDot|DashDotDot"},
    {"discontBehavior", 58, kNumber | kFlag, 1, 1, ""},
    {"numApproxIntBoxes", 19, kNumber, 1, 1, ""},
    {"approxIntBoxType", 20, kList, 1, 1, "|left|right|both|middle"},
    {"approxIntShowInfo", 21, kList, 1, 1, "noInfo"},
    {"constrained", 25, kFlag, 1, 1, ""},
    {"view2d", 26, kList | kRange, 2, 2, "Automatic"},
    {"axesArrows2d", 27, kFlag, 2, 2, ""},
    {"axesStyle2d", 28, kList, 1, 1, kAxesStyles},
    {"numAxesTicks2d", 29, kNumber, 2, 2, ""},
    {"axesLabelStrings2d", 30, kText, 2, 2, ""},
    {"axesOrigin2d", 31, kReal, 2, 2, ""},
    {"axisScaling2d", 32, kList, 2, 2, kScaling},
    {"view3d", 33, kList | kRange, 3, 3, "Automatic"},
    {"axesArrows3d", 34, kFlag, 3, 3, ""},
    {"axesStyle3d", 35, kList, 1, 1, kAxesStyles},
    {"numAxesTicks3d", 36, kNumber, 3, 3, ""},
    {"axesLabelStrings3d", 37, kText, 3, 3, ""},
    {"axesOrigin3d", 38, kReal, 3, 3, ""},
    {"axisScaling3d", 39, kList, 3, 3, kScaling},
    {"cameraPosition3d", 40, kCamera, 1, 1, ""},
    {"range3d", 59, kRange, 3, 3, ""},
    {"lighting3d", 41, kList | kLights, 0, -1, "Default|1|2|3|4"},
    {"focalPoint3d", 42, kReal, 3, 3, ""},
    {"objectTitle", 44, kText, 1, 1, ""},
    {"objectTitlePosition", 45, kText | kPosition, 0, 1, ""},
    {"coordinateSystem", 46, kCoordinates, 0, 1,
     "cartesian2d|polar|polarDegrees|proc2d|cartesian3d|cylindrical|cylindricalDegrees|spherical|sphericalDegrees|"
     "proc3d"},
    {"range2d", 47, kRange, 2, 2, ""},
    {"curveColor", 51, kColor, 0, 1, ""},
    {"curveStyle", 52, kList, 0, 1, "Point|Line"},
    {"fillColor", 53, kColor, 0, 1, ""},
    {"fillColor2", 54, kColor, 0, 1, ""},
    {"fillStyle", 55, kList, 0, 1, kFillStyles},
    {"fillStyle2", 56, kList, 0, 1, kFillStyles},
    {"curveColor2", 51, kColor, 0, 1, ""},
    {"gridSize2d", 48, kNumber, 1, 2, ""},
    {"smoothness2d", 49, kNumber, 2, 2, ""},
    {"ptsPerImageCurve", 50, kNumber, 2, 2, ""},
    {"surfaceColor", 60, kList | kColor, 0, 1, "XYZ|XY|Z|ZHUE|ZGREYSCALE|NONE"},
    {"surfaceStyle", 61, kList, 0, 1, "Points|WireFrame|HiddenLine|ColorPatch|Transparent"},
    {"gridSize3d", 62, kNumber, 1, 3, ""},
    {"smoothness3d", 63, kNumber, 1, 3, ""},
    {"surfaceMesh", 64, kList, 1, 1, "None|Mesh|ULine|VLine|Contour"},
    {"height", 11, kReal, 1, 1, ""},
    {"width", 12, kReal, 1, 1, ""},
    {"unknownAttribute", 67, kText, 0, 1, ""},
    {"lastAttribute", 67, 0, 0, 0, nullptr},
};

// Counts the rows ahead of the first one with id kUnknown, which is "unknownAttribute"; neither it
// nor "lastAttribute" is included. The lookups stop at that same row, so a row added after it
// would not be found.
constexpr int CountRows()
{
    int n = 0;
    while (kTable[n].id != plotattr::kUnknown) ++n;
    return n;
}
constexpr int kRowCount = CountRows();
// Adding or removing a row must be matched here, or the build stops.
static_assert(kRowCount == 59);

// The index is the kind number, from "nullObject" at 0 to "stepped" at 10, so the order must agree
// with the plotkind constants.
constexpr std::array<const char*, 11> kKindNames{"nullObject", "explicitList", "functionGraph", "functionImage", "complexImage", "equality",
                                                 "inequality", "crossSection", "curviLinear",   "vectorField",   "stepped"};

using asciitext::EqualNoCase;

}  // namespace

const PlotAttributeInfo* PlotAttributeTable() { return kTable; }
int PlotAttributeRowCount() { return kRowCount; }

// The first matching row wins: id 51 gives "curveColor", not the later "curveColor2". The match is
// tested before the end, so asking for kUnknown returns its own row, while an id without a row,
// such as 7, gives null.
const PlotAttributeInfo* FindPlotAttributeById(int id)
{
    for (const PlotAttributeInfo* row = kTable + 1;; ++row) {
        if (row->id == id) return row;
        if (row->id == plotattr::kUnknown) return nullptr;
    }
}

// Unlike the search by id, this one can reach "curveColor2", which leads to the same id 51.
// "lastAttribute" is not found, because the walk ends one row before it.
const PlotAttributeInfo* FindPlotAttributeByName(std::string_view name)
{
    for (const PlotAttributeInfo* row = kTable + 1;; ++row) {
        if (EqualNoCase(row->name, name)) return row;
        if (row->id == plotattr::kUnknown) return nullptr;
    }
}

// A failed search and the name "unknownAttribute" both give kUnknown, so the result can't tell
// them apart.
int PlotAttributeIdFromName(std::string_view name)
{
    const PlotAttributeInfo* row = FindPlotAttributeByName(name);
    return row ? row->id : plotattr::kUnknown;
}

// Advances the caller's id and returns the same number, staying at kEnd once there. It steps
// through numbers, not table rows, so the new id need not have a row.
int NextPlotAttributeId(int& id)
{
    id = id < plotattr::kEnd ? id + 1 : plotattr::kEnd;
    return id;
}

// Skips one bar per position, then takes the text up to the next bar or the end. In
// "Solid|Dashed|Dotted", position 2 moves start to 6 and then 13, giving "Dotted". A negative
// position, one past the last field and a blank field all give an empty string.
std::string GetValueNameAt(std::string_view names, int position)
{
    if (position < 0) return {};
    std::size_t start = 0;
    for (int i = 0; i < position; ++i) {
        const std::size_t bar = names.find('|', start);
        if (bar == std::string_view::npos) return {};
        start = bar + 1;
    }
    const std::size_t end = names.find('|', start);
    return std::string(Trim(names.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
}

int FindValueName(std::string_view name, std::string_view names)
{
    std::size_t start = 0;
    for (int position = 0;; ++position) {
        const std::size_t end = names.find('|', start);
        const std::string_view field = Trim(names.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        // Blank fields still count as positions but cannot match: in "|left|right|both|middle",
        // "left" is 1 and an empty name gives -1.
        if (!field.empty() && EqualNoCase(field, name)) return position;
        if (end == std::string_view::npos) return -1;
        start = end + 1;
    }
}

std::string GetAttributeValueName(int attributeId, int position)
{
    const PlotAttributeInfo* row = FindPlotAttributeById(attributeId);
    // Attributes without choices carry an empty list, so any position gives an empty name. The
    // null test must come first, since a string_view cannot be built from a null pointer.
    return row && row->valueNames ? GetValueNameAt(row->valueNames, position) : std::string();
}

int FindAttributeValueName(int attributeId, std::string_view name)
{
    const PlotAttributeInfo* row = FindPlotAttributeById(attributeId);
    return row && row->valueNames ? FindValueName(name, row->valueNames) : -1;
}

// The comparison is exact, case included, unlike the attribute name search.
int PlotKindFromName(std::string_view name)
{
    for (std::size_t kind = 0; kind < kKindNames.size(); ++kind)
        if (name == kKindNames[kind]) return static_cast<int>(kind);
    return plotkind::kUnknown;
}

const char* PlotKindName(int kind)
{
    // Both bounds are checked before the cast, as a negative kind would turn into a huge index.
    return kind >= 0 && kind < static_cast<int>(kKindNames.size()) ? kKindNames[static_cast<std::size_t>(kind)] : "";
}

int ItemColourAttribute(const PlotItemShape& shape) { return shape.dimension == 2 ? plotattr::kCurveColor : plotattr::kSurfaceColor; }

// The order of tests matters. Explicit lists take the curve style in every dimension, and a vector
// field takes the surface style only once dimension 2 has been ruled out.
int ItemStyleAttribute(const PlotItemShape& shape)
{
    using namespace plotkind;
    if (shape.dimension == 2 || shape.objectKind == kExplicitList) return plotattr::kCurveStyle;
    if (shape.objectKind == kVectorField) return plotattr::kSurfaceStyle;
    if (shape.dimension < 3) return plotattr::kCurveStyle;
    if (shape.objectKind != kFunctionImage) return plotattr::kSurfaceStyle;
    // With three or more dimensions, a function image of one variable is styled as a curve, and
    // one of two variables as a surface.
    return shape.variables <= 1 ? plotattr::kCurveStyle : plotattr::kSurfaceStyle;
}

// Answers 0, 1 or 2 for an id and an item's shape. For a function image with dimension 3 and one
// variable, id 52 gives 2, id 61 gives 0 and id 50 gives 1. The colour and style cases defer to
// the two functions above, so a change there changes the scope too.
int PlotAttributeScope(const PlotItemShape& shape, int id)
{
    using namespace plotkind;
    const int kind = shape.objectKind;
    // A dimension below 2 is neither, so ids 47 to 49, 58, 59, 62 and 63 all give 0 for it.
    const bool plane = shape.dimension == 2, solid = shape.dimension >= 3;
    switch (id) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 11:
    case 12:
    case 14:
    case 22:
    case 23: return 0;
    case 8:
    case 9:
    case 10:
    case 13:
    case 15:
    case 16:
    case 17:
    case 18:
    case 24:
    case 44:
    case 45:
    case 46: return 1;
    case 19:
    case 20:
    case 21: return kind == kStepped ? 2 : 0;
    case 47:
    case 48:
    case 58: return plane && kind != kExplicitList ? 2 : 0;
    case 49: return plane && kind != kExplicitList ? 1 : 0;
    case 50:
        // Complex images are settled before the dimension is looked at. From three dimensions up,
        // only a function image of at most one variable gets 1, the same shape that
        // ItemStyleAttribute treats as a curve.
        if (kind == kComplexImage) return 2;
        if (kind == kExplicitList || kind == kVectorField) return 0;
        if (shape.dimension < 3) return 1;
        return kind == kFunctionImage && shape.variables <= 1 ? 1 : 0;
    case 51:
    case 60: return id == ItemColourAttribute(shape) ? 2 : 0;
    case 52: return ItemStyleAttribute(shape) == plotattr::kCurveStyle ? 2 : 0;
    case 61:
    case 64: return ItemStyleAttribute(shape) == plotattr::kSurfaceStyle ? 2 : 0;
    case 53:
    case 54:
    case 55: return kind == kInequality || kind == kStepped ? 1 : 0;
    case 56: return kind == kStepped ? 1 : 0;
    case 57: return kind == kComplexImage ? 1 : 0;
    case 59:
    case 62: return solid && kind != kExplicitList ? 2 : 0;
    case 63: return solid && kind != kExplicitList ? 1 : 0;
    case 65:
    case 66: return shape.animated ? 1 : 0;
    // Ids 1 to 66 outside the range 25 to 43 have their own case, so the 1 here goes to numbers
    // beyond the known ids, such as 67.
    default: return id >= 25 && id <= 43 ? 0 : 1;
    }
}

// Code 6 passes unchanged, though SetShading gives it the same flat colour as 0.
int CheckShadingCode(int code) { return code >= 1 && code <= 6 ? code : 0; }

// Position 2 has no case because the default already gives its style, 1. Positions 1 to 5 come
// back unchanged through AxesStyleToListPosition, so the two switches must be edited together.
int AxesStyleFromListPosition(int position)
{
    switch (position) {
    case 1: return 2;
    case 3: return 4;
    case 4: return 5;
    case 5: return 3;
    default: return 1;
    }
}

int AxesStyleToListPosition(int style)
{
    switch (style) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 5;
    case 4: return 3;
    case 5: return 4;
    default: return 0;
    }
}

int PointStyleToListPosition(int style)
{
    // Indexed by style; entry 0 only fills the unused slot. Styles 4 and 5 swap places, while 6
    // and 7 share positions 3 and 4 with styles 3 and 5.
    static constexpr int kMap[] = {0, 1, 2, 3, 5, 4, 3, 4};
    return style >= 1 && style <= 7 ? kMap[style] : 0;
}

// Undoes the mapping above for styles 1 to 5. The shared positions lead back to the lower style: 7
// goes to position 4 and returns as 5.
int PointStyleFromListPosition(int position)
{
    switch (position) {
    case 2: return 2;
    case 3: return 3;
    case 4: return 5;
    case 5: return 4;
    default: return 1;
    }
}
