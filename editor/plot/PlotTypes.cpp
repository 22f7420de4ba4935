// What hangs on the plot type: the shape of its items and the default
// names of its coordinates, variables and axis labels.
#include <string>

#include "PlotAttributes.h"

namespace {

const std::string kTheta = "v58130", kPhi = "v58144", kRho = "v58139";

}  // namespace

// There is no failure result: a type without a case of its own gets the shape of a plane function
// graph with one variable.
PlotItemShape ItemShapeForType(int type, bool animated)
{
    using namespace plotkind;
    PlotItemShape s;
    s.animated = animated;
    // Sets the three fields every type needs; the flags not assigned in a case keep the defaults
    // of PlotItemShape.
    auto set = [&s](int kind, int dimension, int variables) {
        s.objectKind = kind;
        s.dimension = dimension;
        s.variables = variables;
    };
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 3: set(kStepped, 2, 1); break;
    case 5:
    case 14:
    case 15: set(kFunctionGraph, 3, 2); break;
    case 9:
        set(kComplexImage, 2, 1);
        s.conformal = true;
        break;
    case 10:
        set(kVectorField, 2, 2);
        s.fieldVariant = true;
        break;
    case 11: set(kVectorField, 2, 2); break;
    case 12: set(kEquality, 2, 2); break;
    case 13:
        set(kCurviLinear, 3, 1);
        s.componentCount = 2;
        break;
    // Types 16 to 18 repeat types 10 to 12 with three dimensions and three variables, so a change
    // to one group probably concerns the other.
    case 16:
        set(kVectorField, 3, 3);
        s.fieldVariant = true;
        break;
    case 17: set(kVectorField, 3, 3); break;
    case 18: set(kEquality, 3, 3); break;
    case 19:
    case 22:
        set(kFunctionImage, 2, 1);
        s.parametric = true;
        break;
    case 23:
        set(kFunctionImage, 3, 1);
        s.parametric = true;
        break;
    case 24:
        set(kFunctionImage, 3, 2);
        s.parametric = true;
        break;
    case 25: set(kInequality, 2, 2); break;
    default: set(kFunctionGraph, 2, 1); break;  // 4, 6-8, 20, 21 and the types outside 0-25
    }
    return s;
}

std::string GetCoordinateName(int type, int axis, int variant)
{
    // An axis outside 0 to 2 gives an empty name. Axes count from 0 here, while the variable and
    // label functions below count slots from 1.
    auto pick = [axis](const std::string& a, const std::string& b, const std::string& c) {
        return axis == 0 ? a : axis == 1 ? b : axis == 2 ? c : std::string();
    };
    switch (type) {
    case 5:
    case 13:
    case 16:
    case 17:
    case 18: return pick("x", "y", "z");
    case 9: return pick("z", "w", "");
    case 14: return pick(kTheta, "z", "r");
    // The variant changes the order of the coordinates, not their names: axis 0 is kTheta for
    // variant 1 and kRho otherwise.
    case 15: return variant == 1 ? pick(kTheta, kPhi, kRho) : pick(kRho, kTheta, kPhi);
    case 8:
    case 22: return variant == 1 ? pick(kTheta, "r", "") : pick("r", kTheta, "");
    // Type 0, types 23 and 24 and anything outside 0 to 25 have no coordinate names.
    default: return type >= 1 && type <= 25 && type != 23 && type != 24 ? pick("x", "y", "") : std::string();
    }
}

namespace {

// The names of one type's four slots; `param` and `implicit` choose the
// forms of parametric and implicit items.
struct SlotNames {
    std::string slot[4];
};

// One table serves both the plain names and the TeX labels, but `tex` can also choose a different
// variable, not just another spelling. Slots a type does not use are empty, and the last one
// usually holds the animation variable.
SlotNames VariableNames(int type, const PlotItemShape& s, int variant, bool tex)
{
    const bool param = s.ParametricItem(), implicit = s.Implicit();
    auto n = [tex](const char* plain, const char* texName) { return std::string(tex ? texName : plain); };
    const std::string x = n("x", "$x$"), y = n("y", "$y$"), z = n("z", "$z$"), t = n("t", "$t$"), sName = n("s", "$s$"), u = n("u", "$u$"),
                      v = n("v", "$v$"), r = n("r", "$r$");
    const std::string theta = tex ? "$\\theta$" : kTheta, phi = tex ? "$\\phi$" : kPhi, rho = tex ? "$\\rho$" : kRho;
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 6: return {{x, "", "", t}};
    // The plain names are t and the animation name s, while the labels show x and t.
    case 7: return {{tex ? x : t, "", "", tex ? t : sName}};
    case 4:
    case 20:
    // Parametric items get t and s only as labels; their plain names stay x and t.
    case 21: return {{tex && param ? t : x, implicit ? y : "", "", tex && param ? sName : t}};
    case 5:
        // In the labels a parametric item shows u and v and leaves the last slot empty. The plain
        // names ignore `param` and keep t there.
        if (tex) return {{param ? u : x, param ? v : y, implicit ? z : "", param ? "" : t}};
        return {{x, y, implicit ? z : "", t}};
    case 13:
    case 19:
    case 22: return {{t, "", "", sName}};
    case 8: return {{param ? t : theta, implicit ? r : "", "", param ? sName : t}};
    case 9: return {{z, "", "", t}};
    case 10:
    case 11:
    case 12:
    case 25: return {{x, y, "", t}};
    // Without the implicit form, the second variable is r, or z for variant 1. The implicit form
    // adds the other of the two as the third; otherwise that slot gets t.
    case 14: return {{param ? u : theta, param ? v : (variant == 1 ? z : r), implicit ? (variant == 1 ? r : z) : t, t}};
    case 15: return {{param ? u : theta, param ? v : phi, implicit ? rho : t, t}};
    case 16:
    case 17:
    case 18: return {{x, y, z, t}};
    default: return {};
    }
}

}  // namespace

std::string GetAxisVariableName(int type, const PlotItemShape& shape, int slot, int variant)
{
    // Slots run from 1 to 4 and are shifted to the array's 0 to 3; any other slot gives an empty
    // name.
    return slot >= 1 && slot <= 4 ? VariableNames(type, shape, variant, false).slot[slot - 1] : std::string();
}

std::string GetAxisLabelTeX(int type, const PlotItemShape& shape, int slot, int variant)
{
    return slot >= 1 && slot <= 4 ? VariableNames(type, shape, variant, true).slot[slot - 1] : std::string();
}

// `parametric` takes no part in the comparison, so two shapes that differ only there are equal.
bool PlotItemShape::Equals(const PlotItemShape& other) const
{
    return objectKind == other.objectKind && dimension == other.dimension && variables == other.variables &&
           componentCount == other.componentCount && fieldVariant == other.fieldVariant && conformal == other.conformal &&
           animated == other.animated;
}

// The count and the mask must describe the same slots. A plane vector field has 2 variables and
// mask 3, a function graph in three dimensions also has 2 and 3, and animation turns the latter
// into 3 and 11. `mask` may be null.
int PlotItemShape::VariableCount(std::uint32_t* mask) const
{
    using namespace plotkind;
    int count;
    std::uint32_t bits;
    if (objectKind == kComplexImage) {
        count = 1;
        bits = 1;
    } else if (objectKind == kEquality || objectKind == kInequality || objectKind == kVectorField || fieldVariant) {
        count = dimension;
        bits = dimension == 2 ? 3 : 7;
    } else {
        // These kinds have one variable fewer than dimensions: a plane graph has one, with mask 1.
        count = dimension - 1;
        bits = dimension == 2 ? 1 : 3;
    }
    if (animated) {
        ++count;
        bits |= 8;
    }
    if (mask != nullptr) *mask = bits;
    return count;
}

// The highest slot in use is not the count minus one, because animation always takes slot 3. An
// animated plane graph has 2 variables and mask 9, so the result is 3.
int PlotItemShape::TopRangeIndex() const
{
    std::uint32_t mask = 0;
    VariableCount(&mask);
    int top = 0;
    for (int i = 0; i < 4; ++i)
        if (mask & (1u << i)) top = i;
    return top;
}
