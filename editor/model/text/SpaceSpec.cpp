/*
 * Folds a node's space type into the coarser record of the dialogs and unfolds it again. FromNode
 * reads the type, the glue or the rule sizes of a node; NodeType tells the horizontal types apart
 * by isFill, fillFactor and leader together, so these must be set before it is asked. Dimensions
 * travel as text, and a glue amount of zero leaves its text empty.
 */
#include "SpaceSpec.h"

#include "NodeFactory.h"
#include "SpaceNode.h"

namespace {

// The text form of a dimension for a settings text.
TextString DimensionText(const DimenValue& value)
{
    TextString text;
    value.FormatText(text, false);
    return text;
}

}  // namespace

SpaceSpec::SpaceSpec() = default;

void SpaceSpec::SetType(std::int32_t newType)
{
    if (newType == 0 || (newType >= 2 && newType <= 9) || newType == 12 || (newType >= 27 && newType <= 41)) {
        type = newType;
    } else if (newType == 17 || newType == 21) {
        type = 17;
    } else if (newType == 23 || newType == 25 || newType == 26) {
        type = 17;
        isFill = 1;
        if (newType != 23) starred = 1;
    } else if (newType == 42) {
        type = 17;
        isFill = 0;
        starred = 1;
    } else {
        type = 1;
    }
}

std::int32_t SpaceSpec::NodeType() const
{
    if (type != 17) return type;
    // Only a factor of exactly 1.0 has types of its own. A factor of 2.0 (0x20000) gives 21, an
    // explicit space whose glue carries the stretch.
    if (!isFill || fillFactor != kUnitFactor) return 21;
    if (leader == 1) return 25;
    if (leader == 2) return 26;
    return 23;
}

bool SpaceSpec::StarApplies() const
{
    switch (type) {
    case 28:
    case 39: return true;
    case 17:
    case 21:
    // A fill drawn with a rule or dots has no star choice: isFill 1 with leader 2 gives false,
    // with leader 0 true.
    case 23: return !(leader != 0 && isFill != 0);
    default: return false;
    }
}

bool SpaceSpec::IsFill() const
{
    switch (type) {
    case 23:
    case 25:
    case 26: return true;
    case 17:
    case 21: return isFill != 0 && fillFactor == kUnitFactor;
    default: return false;
    }
}

bool SpaceSpec::IsSpecialType() const { return IsSpecialSpaceType(type); }

SpaceSpec SpaceSpec::FromNode(const SpaceNode& node)
{
    SpaceSpec spec;
    const SpaceKind& kind = node.GetSpaceKind();
    const TexGlue* glue = kind.Glue();
    const std::int32_t nodeType = node.Type();
    const std::uint8_t starred = kind.IsStarred() ? 1 : 0;
    // Tests for a null glue itself, so that the cases below may call it before they look at the
    // glue.
    auto stretchIsFill = [glue] { return glue && glue->Stretch().FilOrder() == 2; };
    switch (nodeType) {
    case 21:
        spec.type = 17;
        spec.starred = starred;
        // A fill stretch takes precedence: the natural width is looked at only when there is none,
        // so the record never holds both.
        if (stretchIsFill()) {
            spec.isFill = 1;
            spec.fillFactor = glue->Stretch().Value();
        } else if (glue && glue->Natural().Value() != 0) {
            spec.firstText = DimensionText(glue->Natural());
        }
        break;
    case 23:
    case 25:
    case 26:
        spec.type = 17;
        spec.isFill = 1;
        if (glue) spec.fillFactor = glue->Stretch().Value();
        // Rule and dot fills are recorded as starred whatever the node says, in step with SetType.
        spec.starred = nodeType == 23 ? starred : 1;
        spec.leader = nodeType == 23 ? 0 : (nodeType == 25 ? 1 : 2);
        break;
    case 28:
        spec.type = 28;
        spec.starred = starred;
        if (glue && glue->Natural().Value() != 0) {
            spec.thirdText = DimensionText(glue->Natural());
        } else if (glue && glue->Stretch().Value() != 0 && stretchIsFill()) {
            spec.isFill = 1;
            spec.fillFactor = glue->Stretch().Value();
        }
        break;
    case 34: {
        spec.type = 34;
        spec.starred = 1;
        spec.isFill = 0;
        // With any other kind the three texts stay empty. The lift is left out when it is zero,
        // while width and height are written even then.
        if (const auto* rule = dynamic_cast<const RuleSpaceKind*>(&kind)) {
            spec.firstText = DimensionText(rule->width);
            spec.secondText = DimensionText(rule->height);
            if (rule->lift.Value() != 0) spec.thirdText = DimensionText(rule->lift);
        }
        break;
    }
    case 39:
        spec.type = 39;
        spec.starred = starred;
        spec.isFill = 0;
        if (glue && glue->Natural().Value() != 0) spec.thirdText = DimensionText(glue->Natural());
        break;
    default: spec.type = nodeType; break;
    }
    return spec;
}
