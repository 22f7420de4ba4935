// What the engine plot writers ask of a plot: the values of the scene
// attributes and of one item's object attributes, each with the list of
// ids to ask; and the item dialog's settings applied to an item.
#include "PlotObject.h"

using namespace plotattr;

namespace {

// The ids from 26 to 32 are listed only for a plane plot and those from 33 to 42 only for the
// others, so each 2d id here has its 3d counterpart in the other range.
constexpr int kAxesLabeling = 3, kAxesFont = 7, kTitleText = 22, kFooterText = 23, kConstrained = 25, kView2d = 26, kNumAxesTicks2d = 29,
              kAxesLabelStrings2d = 30, kAxisScaling2d = 32, kView3d = 33, kNumAxesTicks3d = 36, kAxesLabelStrings3d = 37, kCamera = 40,
              kLighting = 41, kCurrentAnimationTime = 43, kAnimationParameter = 65;

// Reads the ranges of slots 4, 5 and, for a count of 3, 6. One missing range fails the whole call,
// and out is written only after all were read. The count must not exceed the 3 places of the
// array.
bool RangesOf(const PlotObject& plot, int count, PlotAttributeValue& out, int id)
{
    NumberValue ranges[3];
    for (int i = 0; i < count; ++i)
        if (!plot.GetRange(4 + i, 0, ranges[i], false)) return false;
    out.SetList(id, plotvalue::kRange, ranges, count);
    return true;
}

}  // namespace

// Appends without clearing what the caller already holds. An id in the list is only a question:
// GetSceneAttribute may still answer false for it, as it does for 1.
void PlotObject::SceneAttributeIds(std::vector<int>& ids) const
{
    for (int id = 1; id <= 25; ++id) ids.push_back(id);
    const int first = IsPlane() ? 26 : 33, last = IsPlane() ? 32 : 42;
    for (int id = first; id <= last; ++id) ids.push_back(id);
    if (animated) {
        ids.push_back(kCurrentAnimationTime);
        ids.push_back(kAnimation);
    }
    ids.push_back(kUnknown);
}

// Returns false when the plot has no value for the id. A value stored with the view goes before
// one derived from the plot's fields or taken from item 0.
bool PlotObject::GetSceneAttribute(int id, PlotAttributeValue& out) const
{
    const bool plane = IsPlane();
    auto copy = [&out](const PlotAttributeValue* v) {
        if (v == nullptr) return false;
        out = *v;
        return true;
    };
    switch (id) {
    case kAxesLabeling:
        if (!copy(viewStore.Find(id))) out.SetFlag(id, ticksDisabled ? 0 : 1);
        return true;
    case kAxesFont: out.SetFont(id, axesFont); return true;
    case 14:
    case 24:
    case 27:
    case 28:
    case 34:
    case 35: return copy(viewStore.Find(id));
    case 15:
    case 16:
    case 17:
    // The view's value wins; item 0, which holds the defaults of the items, is asked only when the
    // view has none.
    case 18: return copy(viewStore.Find(id)) || copy(items[0].store.Find(id));
    case kTitleText:
    case kFooterText:
        // Searched from the back, so of several header or footer texts the last one is the title
        // or footer.
        for (auto text = texts.rbegin(); text != texts.rend(); ++text)
            if (id == kTitleText ? text->inHeader : text->inFooter) {
                out.SetPlotText(id, *text);
                return true;
            }
        return false;
    case kConstrained: out.SetFlag(id, constrained ? 1 : 0); return true;
    // One axis with its view bit set is enough to send the view, but RangesOf then needs the
    // ranges of both axes: with only 0x200 set, slot 4 must still give a range.
    case kView2d: return plane && (rangeViewFlags & 0x300) != 0 && RangesOf(*this, 2, out, id);
    case kView3d: return !plane && (rangeViewFlags & 0x700) != 0 && RangesOf(*this, 3, out, id);
    case kNumAxesTicks2d:
    case kNumAxesTicks3d: {
        const int n = id == kNumAxesTicks2d ? 2 : 3;
        if (plane != (id == kNumAxesTicks2d) || plotTicks != 1) return false;
        out.SetList(id, plotvalue::kNumber, numTicks.data(), n);
        return true;
    }
    case kAxesLabelStrings2d:
    case kAxesLabelStrings3d: {
        const int n = id == kAxesLabelStrings2d ? 2 : 3;
        // One overridden label sends the labels of all the axes, since the list has a place for
        // each.
        if ((labelOverrides & (id == kAxesLabelStrings2d ? 3 : 7)) == 0) return false;
        out.SetList(id, plotvalue::kText, labels.data(), n);
        return true;
    }
    case kAxisScaling2d: {
        if (!plane || (plotType != 20 && plotType != 21)) return false;
        // Type 21 gives {1, 1} and type 20 gives {0, 1}: only the first entry depends on the type.
        const std::int32_t scaling[2] = {plotType == 21 ? 1 : 0, 1};
        out.SetList(id, plotvalue::kList, scaling, 2);
        return true;
    }
    case kCamera:
        if (copy(viewStore.Find(id))) return true;
        {
            PlotCamera& camera = out.SetDefaultCamera(id);
            camera.ChangeSystem(coordsys::kSphericalDegrees);
            // Without a stored camera the position comes from the view angles, at radius 1, with
            // phi before theta.
            const PlotXYZ point = {1.0, static_cast<double>(GetPhi()), static_cast<double>(GetTheta())};
            camera.SetPosition(point, coordsys::kSphericalDegrees);
        }
        return true;
    case kLighting:
        if (plane) return false;
        if (!copy(viewStore.Find(id))) {
            const std::int32_t normal = 0;
            out.SetList(id, plotvalue::kList, &normal, 1);
        }
        return true;
    case kCurrentAnimationTime:
        if (!animated) return false;
        out.SetReal(id, currentAnimationTime);
        return true;
    case 48:
    case 49:
    case 50:
    case 52:
    case 60:
    case 61:
    case 62:
    case 63:
    case 64: return copy(items[0].store.Find(id));
    case kDiscont:
        for (int i = 1; i <= ItemCount(); ++i)
            if (IsDiscontHandled(i)) {
                out.SetNumber(id, 1);
                return true;
            }
        return false;
    case kAnimation:
        if (!animated) return false;
        // An animated plot without an animation of its own still answers, with a default one.
        if (const PlotAnimation* a = GetAnimation(0)) out.SetAnimation(*a);
        else out.SetAnimation(PlotAnimation{});
        return true;
    default: return false;
    }
}

// Ids without a value leave the store as it was, so an older entry stays. Returns whether at least
// one value was set.
bool PlotObject::CollectSceneAttributes(const std::vector<int>& ids, PlotAttributeStore& store) const
{
    bool any = false;
    for (int id : ids) {
        PlotAttributeValue value;
        if (GetSceneAttribute(id, value)) {
            store.Set(value);
            any = true;
        }
    }
    return any;
}

void PlotObject::ObjectAttributeIds(std::vector<int>& ids, int item) const
{
    const PlotItemShape kind = GetItemKind(item);
    // These ids are added without a scope check; CollectObjectAttributes drops the ones that do
    // not apply to the item.
    for (int id : {15, 16, 17, 18, 44, 45, 46}) ids.push_back(id);
    if (IsPlane()) {
        for (int id = 47; id <= 58; ++id)
            if (PlotAttributeScope(kind, id) != 0) ids.push_back(id);
        if (plotType >= 1 && plotType <= 3)
            for (int id : {19, 20, 21}) ids.push_back(id);
        if (plotType == 9) ids.push_back(kPtsPerImageCurve);
    } else {
        for (int id = 51; id <= 64; ++id)
            if (PlotAttributeScope(kind, id) != 0) ids.push_back(id);
    }
    if (kind.animated) {
        ids.push_back(kAnimationParameter);
        ids.push_back(kAnimation);
    }
    ids.push_back(kUnknown);
}

// Looks in the item first, then in item 0, then in the scene. Item 0 without a value returns true
// and leaves out untouched, so a caller must check the id of the answer; other numbers outside the
// items return false.
bool PlotObject::GetObjectAttribute(int item, int id, PlotAttributeValue& out) const
{
    const bool exists = item >= 1 && item <= ItemCount();
    if ((exists && PlotAttributeScope(GetItemKind(item), id) == 0) || (!exists && item != 0)) return false;
    const PlotAttributeValue* v = FindItemAttribute(item, id);
    if (v == nullptr) {
        if (item == 0) return true;
        if (id == kAnimationParameter && items[static_cast<std::size_t>(item)].animatedItem) {
            out.SetText(id, items[static_cast<std::size_t>(item)].variableTexts[3]);
            return true;
        }
        v = items[0].store.Find(id);
        if (v == nullptr) return GetSceneAttribute(id, out);
    }
    out = *v;
    if (id == kDiscont) {
        int n = 0;
        const std::int32_t* flags = v->GetNumbers(n);
        const int d = n > 0 ? *flags : 0;
        // Bit 4, or a value of exactly 1, counts as on: 1, 4 and 5 give 1, while 2, 3 and an empty
        // list give 0.
        out.SetNumber(id, (d & 4) != 0 || d == 1 ? 1 : 0);
    }
    return true;
}

// Unlike the scene's collection, this one removes an id that does not apply to the item, so a
// store filled for another kind loses it.
bool PlotObject::CollectObjectAttributes(int item, const std::vector<int>& ids, PlotAttributeStore& store) const
{
    const bool exists = item >= 1 && item <= ItemCount();
    const PlotItemShape kind = GetItemKind(item);
    bool any = false;
    for (int id : ids) {
        if (exists && PlotAttributeScope(kind, id) == 0) {
            store.Remove(id);
            continue;
        }
        // An item 0 without a value of its own answers with an empty one:
        // nothing to store.
        PlotAttributeValue value;
        if (GetObjectAttribute(item, id, value) && value.AttributeId() == id) {
            store.Set(value);
            any = true;
        }
    }
    return any;
}

void PlotObject::PruneInapplicable(int item, PlotAttributeStore& store) const
{
    if (item < 1 || item > ItemCount()) return;
    const PlotItemShape kind = GetItemKind(item);
    // The ids are gathered first so that the store does not change while its values are walked.
    std::vector<int> drop;
    for (const auto& [id, value] : store.Values())
        if (PlotAttributeScope(kind, id) == 0) drop.push_back(id);
    for (int id : drop) store.Remove(id);
}

void PlotObject::ApplyItemSettings(const PlotItemSettings& settings)
{
    const int n = settings.item;
    if (n < 1 || n > ItemCount()) return;
    items[static_cast<std::size_t>(n)].function = settings.expression;
    // The node belongs to the old function text and is emptied with it.
    items[static_cast<std::size_t>(n)].expression = PlotNode();
    // Set before the values below are written, so that the dialog's settings replace whatever the
    // change of kind leaves in those slots.
    SetItemKind(n, settings.kind, settings.defaults);
    PlotAttributeStore& store = items[static_cast<std::size_t>(n)].store;
    store.Slot(kLineStyle).SetInteger(kLineStyle, settings.lineStyle);
    store.Slot(kPointStyle).SetInteger(kPointStyle, settings.pointStyle);
    // The style's id depends on the item. Being written after the line and point styles, the curve
    // style wins if it shares a slot with one of them.
    const int style = StyleAttributeOf(n);
    store.Slot(style).SetInteger(style, settings.curveStyle);
    const int colour = ColourAttributeOf(n);
    store.Slot(colour).SetColour(colour, settings.colour);
    store.Slot(kLineWidth).SetNumber(kLineWidth, settings.lineWidth);
    store.Slot(kCoordinateSystem).SetCoordinateSystem(settings.coordinateSystem);
    // Stored as the dialog gave it; GetObjectAttribute reduces it to 0 or 1 when it is read.
    store.Slot(kDiscont).SetNumber(kDiscont, settings.discont);
}
