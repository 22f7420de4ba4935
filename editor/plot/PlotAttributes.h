// The vocabulary of plot settings: every setting a plot or plot item can
// hold is an attribute with a small id, a name, the kinds of value it
// carries, how many values it takes and, for list-valued attributes, the
// names of its choices ("|"-separated, positions counted from 0). Also the
// kinds of mathematical object a plot item draws, and which attributes
// apply to an item of a given kind.
#pragma once

#include <cstdint>

#include <string>
#include <string_view>

struct PlotAttributeInfo {
    const char* name;
    int id;
    unsigned valueType;  // plotvalue bits
    int minCount;
    int maxCount;  // -1: no upper limit
    const char* valueNames;
};

namespace plotvalue {
inline constexpr unsigned kList = 0x1, kText = 0x2, kNumber = 0x4, kWord = 0x8, kReal = 0x10, kColor = 0x20, kRange = 0x40,
                          kPosition = 0x80, kFlag = 0x100, kLights = 0x200, kCamera = 0x400, kCoordinates = 0x800, kAnimation = 0x1000,
                          kPlotText = 0x2000, kFont = 0x4000;
}

namespace plotattr {
// Ids the model switches on.
inline constexpr int kPointStyle = 16, kLineWidth = 17, kLineStyle = 18, kNumApproxIntBoxes = 19, kApproxIntBoxType = 20,
                     kApproxIntShowInfo = 21, kCoordinateSystem = 46, kRange2d = 47, kGridSize2d = 48, kPtsPerImageCurve = 50,
                     kCurveColor = 51, kCurveStyle = 52, kFillColor = 53, kFillColor2 = 54, kFillStyle = 55, kFillStyle2 = 56,
                     kCurveColor2 = 57, kDiscont = 58, kRange3d = 59, kSurfaceColor = 60, kSurfaceStyle = 61, kGridSize3d = 62,
                     kSurfaceMesh = 64, kAnimation = 66, kUnknown = 67, kEnd = 68;
}  // namespace plotattr

// The table's rows in their fixed order; the row count before the first
// row with id 67 (the end of the named rows).
const PlotAttributeInfo* PlotAttributeTable();
int PlotAttributeRowCount();

// Lookups begin at the second row, so the first row (the scene title) is
// reached only by position. Id 67 finds the unknown-attribute row; an id
// without a row gives null. Names compare without regard to case.
const PlotAttributeInfo* FindPlotAttributeById(int id);
const PlotAttributeInfo* FindPlotAttributeByName(std::string_view name);
int PlotAttributeIdFromName(std::string_view name);  // 67 when none
int NextPlotAttributeId(int& id);  // stops at 68

// The field at a position of "|"-separated names, trimmed; empty when the
// names have fewer fields.
std::string GetValueNameAt(std::string_view names, int position);
// The first field that, trimmed, equals the name ignoring case (the name
// itself is not trimmed; empty fields never match); -1 when none.
int FindValueName(std::string_view name, std::string_view names);
std::string GetAttributeValueName(int attributeId, int position);
int FindAttributeValueName(int attributeId, std::string_view name);

// What kind of object a plot item draws.
namespace plotkind {
inline constexpr int kNull = 0, kExplicitList = 1, kFunctionGraph = 2, kFunctionImage = 3, kComplexImage = 4, kEquality = 5,
                     kInequality = 6, kCrossSection = 7, kCurviLinear = 8, kVectorField = 9, kStepped = 10, kUnknown = 11;
}
// The kind of an exact (case-sensitive) name; 11 when none.
int PlotKindFromName(std::string_view name);
// The name of a kind 0-10; empty otherwise.
const char* PlotKindName(int kind);

// The shape of a plot item, fixed by the plot type when the item is made.
struct PlotItemShape {
    int objectKind = plotkind::kFunctionGraph;
    int dimension = 2;
    int variables = 1;  // independent variables
    bool animated = false;
    int componentCount = 1;  // 2 for tube plots
    bool fieldVariant = false;
    bool conformal = false;
    bool parametric = false;

    // Equal in everything but the parametric flag.
    bool Equals(const PlotItemShape& other) const;
    // The number of range variables and (mask) the range-set bits of the
    // data ranges used: X 1, Y 2, Z 4, animation parameter 8.
    int VariableCount(std::uint32_t* mask) const;
    // The highest bit of that mask; 0 when it is empty.
    int TopRangeIndex() const;

    bool Implicit() const { return objectKind == plotkind::kEquality || objectKind == plotkind::kInequality; }
    bool ParametricItem() const
    {
        return parametric &&
               (objectKind == plotkind::kFunctionImage || objectKind == plotkind::kComplexImage || objectKind == plotkind::kCurviLinear);
    }
};
// The shape of the items of a plot type.
PlotItemShape ItemShapeForType(int plotType, bool animated);

// Default names by plot type. Greek letters are the engine's names
// "v58130" (theta), "v58144" (phi) and "v58139" (rho); an empty text is no
// name. Coordinates: axis 0-2; variables and labels: slot 1-4 (4 the
// animation parameter).
std::string GetCoordinateName(int plotType, int axis, int variant);
std::string GetAxisVariableName(int plotType, const PlotItemShape& shape, int slot, int variant);
std::string GetAxisLabelTeX(int plotType, const PlotItemShape& shape, int slot, int variant);
int ItemColourAttribute(const PlotItemShape& shape);
int ItemStyleAttribute(const PlotItemShape& shape);
// 0 when the attribute does not apply to the item, else 1 or 2.
int PlotAttributeScope(const PlotItemShape& shape, int attributeId);

// Choice numbering of the attributes against positions in the dialogs'
// choice lists.
int CheckShadingCode(int code);
int AxesStyleFromListPosition(int position);
int AxesStyleToListPosition(int style);
int PointStyleToListPosition(int style);
int PointStyleFromListPosition(int position);
