// The plot's typed settings: which store an operation addresses, the
// setters and getters of item and view attributes, the plot style code and
// the animation records.
#include <algorithm>
#include <cmath>

#include "PlotDefaults.h"
#include "PlotObject.h"

using namespace plotattr;

// Any index outside 1 to ItemCount() leads to entry 0, the plot's defaults. A setter that goes
// through here with a bad index therefore changes the defaults, while one that uses ItemStore does
// nothing.
PlotAttributeStore& PlotObject::StoreOrDefaults(int item)
{
    return items[item > 0 && item <= ItemCount() ? static_cast<std::size_t>(item) : 0].store;
}

const PlotAttributeStore& PlotObject::StoreOrDefaults(int item) const { return const_cast<PlotObject*>(this)->StoreOrDefaults(item); }

PlotAttributeStore* PlotObject::ItemStore(int item)
{
    // Index 0 is valid and means the defaults, so items holds ItemCount() + 1 entries. The pointer
    // refers into that vector and must not be kept across a change of its size.
    if (item < 0 || item > ItemCount()) return nullptr;
    return &items[static_cast<std::size_t>(item)].store;
}

const PlotAttributeStore* PlotObject::ItemStore(int item) const { return const_cast<PlotObject*>(this)->ItemStore(item); }

const PlotAttributeValue* PlotObject::FindItemAttribute(int item, int id) const
{
    const PlotAttributeStore* s = ItemStore(item);
    return s != nullptr ? s->Find(id) : nullptr;
}

// The defaults are read only when the index itself is out of range. A valid item that lacks the
// attribute gives null; FindItemAttributeFallback is the one that goes on to the defaults.
const PlotAttributeValue* PlotObject::FindItemAttributeOrDefault(int item, int id) const { return StoreOrDefaults(item).Find(id); }

const PlotAttributeValue* PlotObject::FindItemAttributeFallback(int item, int id) const
{
    const PlotAttributeValue* v = FindItemAttribute(item, id);
    // For item 0 the first lookup already searched the defaults, so a second one would find
    // nothing new. An out-of-range index also ends up at the defaults.
    return v != nullptr || item == 0 ? v : items[0].store.Find(id);
}

namespace {
// Returns -1 for an absent value as well as for an empty list, so callers can tell "not set" from
// a stored 0.
int FirstChoice(const PlotAttributeValue* v)
{
    int n = 0;
    const std::int32_t* p = v != nullptr ? v->GetChoices(n) : nullptr;
    return n > 0 ? *p : -1;
}

int ChoiceOr(const PlotAttributeValue* v, int fallback)
{
    int c = FirstChoice(v);
    // Only negative choices are replaced; a stored 0 is passed on, which is why GetLineStyle adds
    // its own lower bound.
    return c < 0 ? fallback : c;
}
}  // namespace

int PlotObject::GetItemIntAttribute(int item, int id) const { return FirstChoice(FindItemAttribute(item, id)); }
int PlotObject::GetViewIntAttribute(int id) const { return FirstChoice(viewStore.Find(id)); }

void PlotObject::SetItemChoice(int item, int id, int position) { StoreOrDefaults(item).Slot(id).SetInteger(id, position); }
void PlotObject::SetLineWidth(int item, int n) { StoreOrDefaults(item).Slot(kLineWidth).SetNumber(kLineWidth, n); }
void PlotObject::SetNumApproxIntBoxes(int item, int n) { StoreOrDefaults(item).Slot(kNumApproxIntBoxes).SetNumber(kNumApproxIntBoxes, n); }

void PlotObject::SetColorAttribute(int item, std::uint32_t rgb, int id)
{
    // A bad index is ignored here, so a colour meant for a missing item does not end up in the
    // defaults.
    if (PlotAttributeStore* s = ItemStore(item)) s->Slot(id).SetColourFromRGB(id, &rgb, 1, PlotValueList::kFlat, 0);
}

void PlotObject::SetColorAttributeText(int item, const std::string& text, int id)
{
    if (PlotAttributeStore* s = ItemStore(item)) SetPlotColourText(s->Slot(id), id, text);
}

void PlotObject::SetCoordinateSystemText(int item, const std::string& text)
{
    StoreOrDefaults(item).Slot(kCoordinateSystem).SetCoordinateSystemText(text);
}

void PlotObject::SetGridSize(int item, const std::int32_t* values, int count)
{
    // The attribute id for the grid size is asked of the plot, so getter and setters must all go
    // through GridSizeAttribute() to meet the same value.
    const int id = GridSizeAttribute();
    StoreOrDefaults(item).Slot(id).SetList(id, plotvalue::kNumber, values, count);
}

void PlotObject::SetPtsPerImageCurve(int item, const std::int32_t* values, int count)
{
    StoreOrDefaults(item).Slot(kPtsPerImageCurve).SetList(kPtsPerImageCurve, plotvalue::kNumber, values, count);
}

// Changes one axis of a number list and keeps the others. It works on the item's own value, not
// the inherited one, so a first change does not copy the sizes from the defaults.
void PlotObject::SetNumberAt(int item, int id, int axis, int n)
{
    const int axes = IsPlane() ? 2 : 3;
    if (axis < 0 || axis >= axes) return;
    PlotAttributeValue* v = StoreOrDefaults(item).Find(id);
    if (v != nullptr && v->Kind() == plotvalue::kNumber && v->IsList()) {
        v->SetElement<std::int32_t>(plotvalue::kNumber, axis, n);
        return;
    }
    // Without a usable list a new one is made with 0 for the other axes: in a plane plot, axis 1
    // with n = 50 stores {0, 50}.
    std::int32_t values[3] = {0, 0, 0};
    values[axis] = n;
    StoreOrDefaults(item).Slot(id).SetList(id, plotvalue::kNumber, values, axes);
}

void PlotObject::SetGridSizeAt(int item, int axis, int n) { SetNumberAt(item, GridSizeAttribute(), axis, n); }
void PlotObject::SetPtsPerImageCurveAt(int item, int axis, int n) { SetNumberAt(item, kPtsPerImageCurve, axis, n); }

const std::int32_t* PlotObject::GetGridSize(int item, int& count) const
{
    count = 0;
    const PlotAttributeValue* v = FindItemAttributeFallback(item, GridSizeAttribute());
    // The count stays 0 whenever null is returned for a missing value or one of another kind.
    return v != nullptr && v->Kind() == plotvalue::kNumber ? v->GetNumbers(count) : nullptr;
}

int PlotObject::GetLineStyle(int item) const
{
    // The styles count from 1 (solid); a 0 (a name no list knows, or a
    // plot saved by an earlier build) is drawn solid by both engines.
    return std::max(1, ChoiceOr(FindItemAttributeFallback(item, kLineStyle), 1));
}
int PlotObject::GetPointStyle(int item) const { return ChoiceOr(FindItemAttributeFallback(item, kPointStyle), 1); }

int PlotObject::GetLineWidth(int item) const
{
    int n = 0;
    const PlotAttributeValue* v = FindItemAttributeFallback(item, kLineWidth);
    const std::int32_t* p = v != nullptr ? v->GetNumbers(n) : nullptr;
    // The number is narrowed to 16 bits, so a stored 70000 would be read as 4464; a missing value
    // gives width 1.
    return n > 0 ? static_cast<std::int16_t>(*p) : 1;
}

bool PlotObject::IsPointCurveStyle(int item) const { return FirstChoice(FindItemAttributeFallback(item, kCurveStyle)) == 2; }

int PlotObject::GetNumApproxIntBoxes(int item) const
{
    int n = 0;
    // Only the item's own value counts here: an item without one reports 0 even if the defaults
    // have a number. The box type and fill style getters also skip the defaults, but answer 1.
    const PlotAttributeValue* v = FindItemAttribute(item, kNumApproxIntBoxes);
    const std::int32_t* p = v != nullptr && v->Kind() == plotvalue::kNumber ? v->GetNumbers(n) : nullptr;
    return n > 0 ? *p : 0;
}

int PlotObject::GetApproxIntBoxType(int item) const { return ChoiceOr(FindItemAttribute(item, kApproxIntBoxType), 1); }
int PlotObject::GetFillStyle(int item) const { return ChoiceOr(FindItemAttribute(item, kFillStyle), 1); }
int PlotObject::GetFillStyle2(int item) const { return ChoiceOr(FindItemAttribute(item, kFillStyle2), 1); }

const PlotCoordinateSystem* PlotObject::GetCoordinateSystem(int item) const
{
    const PlotAttributeValue* v = FindItemAttributeFallback(item, kCoordinateSystem);
    return v != nullptr ? v->GetCoordinateSystem() : nullptr;
}

int PlotObject::GetPlotStyleIndex(int item) const
{
    // Items styled as curves return the raw curve style, not a code from the 1 to 8 range used
    // below.
    if (ItemStyleAttributeId() == kCurveStyle) return FirstChoice(FindItemAttributeFallback(item, kCurveStyle));
    const int c = FirstChoice(FindItemAttributeFallback(item, kSurfaceStyle));
    if (c < 0) {
        const int curve = FirstChoice(FindItemAttributeFallback(item, kCurveStyle));
        // Without a surface style the curve style decides: 2 becomes code 7, any other set style
        // code 8, and none at all -1.
        return curve < 0 ? -1 : curve == 2 ? 7 : 8;
    }
    // A missing mesh counts as 1, so surface style 1 alone gives code 2, while style 1 with mesh 5
    // gives 3 and with mesh 2 gives 1.
    const int m = ChoiceOr(FindItemAttributeFallback(item, kSurfaceMesh), 1);
    switch (c) {
    case 1: return m == 5 ? 3 : m == 1 ? 2 : 1;
    case 2: return m == 5 ? 5 : 4;
    case 3: return 6;
    case 4: return 7;
    default: return -1;
    }
}

void PlotObject::SetPlotStyleIndex(int item, int code)
{
    // Surface style and mesh for codes 0-7; 7 and 8 are curve styles for
    // items drawn as curves.
    static const int kStyleMesh[8][2] = {{1, 2}, {1, 2}, {1, 1}, {1, 5}, {2, 2}, {2, 5}, {3, 2}, {4, 1}};
    // Codes above 8 change nothing, while negative ones are treated as 0 further down. Codes 0 and
    // 1 store the same pair, so a surface item given 0 reads back as 1.
    if (code > 8) return;
    // Code 7 has two meanings: an item with a surface style takes the table row {4, 1}, any other
    // item gets curve style 2. Code 8 sets curve style 1 for both.
    if (code == 8 || (code == 7 && ItemStyleAttributeId() != kSurfaceStyle)) {
        SetCurveStyle(item, code == 8 ? 1 : 2);
        return;
    }
    const int* sm = kStyleMesh[code < 0 ? 0 : code];
    SetSurfaceStyle(item, sm[0]);
    SetSurfaceMesh(item, sm[1]);
}

bool PlotObject::GetAttributeLimits(int id, int plotType, int& components, int minimum[3], int maximum[3])
{
    // All three places of both arrays are filled even when components is smaller, so callers must
    // use components to know how many count.
    auto fill = [&](int n, int lo, int hi) {
        components = n;
        for (int i = 0; i < 3; ++i) {
            minimum[i] = lo;
            maximum[i] = hi;
        }
    };
    switch (id) {
    case kNumApproxIntBoxes: fill(1, 1, 999); return true;
    case 29: fill(2, 0, 100); return true;
    case 36: fill(3, 0, 100); return true;
    case kGridSize2d: fill(2, plotType == 9 ? 2 : 1, plotType == 10 || plotType == 11 ? 99 : 999); return true;
    case kPtsPerImageCurve: fill(2, 2, 999); return true;
    case kGridSize3d:
        fill(plotType == 13 ? 2 : 3, 1, plotType >= 16 && plotType <= 18 ? 99 : 999);
        // Only the second component is raised: plot type 13 gets two components with minimums 1
        // and 2 and a maximum of 999 for both.
        if (plotType == 13) minimum[1] = 2;
        return true;
    // For an id without limits the outputs are not written, so they must not be read after false.
    default: return false;
    }
}

// ---- Animation records ----

const PlotAnimation* PlotObject::GetAnimation(int item) const
{
    const PlotAttributeValue* v = FindItemAttributeOrDefault(item, kAnimation);
    return v != nullptr ? v->GetAnimation() : nullptr;
}

PlotAnimation* PlotObject::AnimationRecord(int item)
{
    PlotAttributeStore* s = ItemStore(item);
    if (s == nullptr) return nullptr;
    PlotAttributeValue* v = s->Find(kAnimation);
    // An item without a record gets its own copy of the defaults' record, or an empty one if there
    // is none, so later edits through the pointer do not touch the defaults. The result is null
    // only for a bad index.
    if (v == nullptr || v->GetAnimation() == nullptr) {
        const PlotAnimation* base = item != 0 ? GetAnimation(0) : nullptr;
        s->Slot(kAnimation).SetAnimation(base != nullptr ? *base : PlotAnimation{});
        v = s->Find(kAnimation);
    }
    return v->GetAnimation();
}

PlotAnimation* PlotObject::GetOrCreateAnimation(int item, const DocumentSlots* document)
{
    // An existing record is returned as it is. For an out-of-range index this finds the defaults'
    // record if there is one; otherwise the ItemStore test below returns null.
    if (PlotAttributeValue* v = StoreOrDefaults(item).Find(kAnimation))
        if (PlotAnimation* a = v->GetAnimation()) return a;
    PlotAttributeStore* s = ItemStore(item);
    if (s == nullptr) return nullptr;
    PlotAnimation record = GetDefaultAnimation(document, plotType);
    // The defaults' record is made first and then copied, so item and defaults start out equal.
    // The recursion is one level deep, because item 0 does not enter this branch.
    if (item != 0)
        if (const PlotAnimation* defaults = GetOrCreateAnimation(0, document)) record = *defaults;
    s->Slot(kAnimation).SetAnimation(record);
    return s->Find(kAnimation)->GetAnimation();
}

// Keeps the defaults' record and the items' records in step after a change. A change to the
// defaults narrows each item's record by them; a change to an item widens the defaults by every
// item that has a record.
void PlotObject::SynchroniseAnimations(int changedItem)
{
    PlotAnimation* defaults = AnimationRecord(0);
    for (int i = 1; i <= ItemCount(); ++i) {
        PlotAttributeValue* v = items[static_cast<std::size_t>(i)].store.Find(kAnimation);
        PlotAnimation* a = v != nullptr ? v->GetAnimation() : nullptr;
        // Items without a record are passed over, so synchronising does not give them an
        // animation.
        if (a == nullptr) continue;
        if (changedItem == 0) a->Narrow(*defaults);
        else defaults->Widen(*a);
    }
}

void PlotObject::SetAnimation(int item, const PlotAnimation& record)
{
    // AnimationRecord may create the record, so setting also works on an item not animated so far.
    // Synchronising must come after the write, since it reads the new values.
    if (PlotAnimation* a = AnimationRecord(item)) {
        *a = record;
        SynchroniseAnimations(item);
    }
}

void PlotObject::SetAnimationStartTime(int item, double t)
{
    if (PlotAnimation* a = AnimationRecord(item)) {
        a->startTime = t;
        SynchroniseAnimations(item);
    }
}

void PlotObject::SetAnimationEndTime(int item, double t)
{
    if (PlotAnimation* a = AnimationRecord(item)) {
        a->endTime = t;
        SynchroniseAnimations(item);
    }
}

void PlotObject::RemoveAnimation(int item)
{
    // Item 0 keeps its record, because the other items' new records are copied from it. The
    // defaults are not synchronised here, so a range widened for this item stays.
    if (item != 0 && item <= ItemCount()) items[static_cast<std::size_t>(item)].store.Remove(kAnimation);
}

// ---- Item kinds ----

PlotItemShape PlotObject::GetItemKind(int item) const
{
    if (item == 0) return ItemShapeForType(plotType, animated);
    if (item > 0 && item <= ItemCount()) {
        const PlotItem& it = items[static_cast<std::size_t>(item)];
        // An item without a kind of its own follows the plot's type and animation flag, and so
        // changes with them.
        return it.kind ? *it.kind : ItemShapeForType(plotType, animated);
    }
    return PlotItemShape{};
}

void PlotObject::SetItemKind(int item, const PlotItemShape& kind, const PlotItemDefaults& defaults)
{
    // Item 0 is refused, as its kind is derived from the plot. An equal kind ends here too,
    // leaving the item's attributes untouched.
    if (item < 1 || item > ItemCount() || GetItemKind(item).Equals(kind)) return;
    PlotItem& it = items[static_cast<std::size_t>(item)];
    std::uint32_t mask = 0;
    kind.VariableCount(&mask);
    // The ids are gathered first and removed afterwards, since erasing from the store inside the
    // loop could invalidate its iterator.
    std::vector<int> drop;
    for (auto& [id, value] : it.store.Values()) {
        if (PlotAttributeScope(kind, id) == 0) drop.push_back(id);
    }
    for (int id : drop) it.store.Remove(id);
    for (int id : {kRange2d, kRange3d}) {
        PlotAttributeValue* v = it.store.Find(id);
        if (v == nullptr) continue;
        int n = 0;
        const NumberValue* old = v->GetRanges(n);
        std::array<NumberValue, 4> ranges;
        for (int i = 0; i < 4 && i < n; ++i) {
            // Bit i of the mask stands for variable slot i. With mask 9 slots 0 and 3 keep their
            // old range, or take the default if its low end is empty, while slots 1 and 2 stay
            // empty.
            if (mask & (1u << i))
                ranges[static_cast<std::size_t>(i)] = !old[i].low.IsEmpty() ? old[i] : defaults.ranges[static_cast<std::size_t>(i)];
        }
        v->SetList(id, plotvalue::kRange, ranges.data(), 4);
    }
    for (int id : {kGridSize2d, kGridSize3d}) {
        PlotAttributeValue* v = it.store.Find(id);
        if (v == nullptr) continue;
        int n = 0;
        const std::int32_t* old = v->GetNumbers(n);
        std::array<std::int32_t, 3> sizes{};
        // The count is held within 0 to 3 because sizes has three places. A missing or zero size
        // takes the default: old {20, 0} with three defaults of 25 becomes {20, 25, 25}.
        const int g = defaults.gridSizes < 0 ? 0 : defaults.gridSizes > 3 ? 3 : defaults.gridSizes;
        for (int i = 0; i < g; ++i)
            sizes[static_cast<std::size_t>(i)] = i < n && old[i] != 0 ? old[i] : defaults.gridSize[static_cast<std::size_t>(i)];
        v->SetList(id, plotvalue::kNumber, sizes.data(), g);
    }
    // The kind is stored last, after the attributes have been fitted to it.
    it.kind = kind;
}

void PlotObject::LoadDefaultSnapshotResolution(const DocumentSlots* document)
{
    // The flag records that the value came from the document's defaults and not from the plot
    // itself.
    snapshotResolutionDefault = true;
    snapshotResolution = GetDefaultSnapshotResolution(document);
}

// Replaces a bare shading code on a surface item by a shading with two colours, taken from the
// plot settings.
void PlotObject::ConvertShadingCodes(const DocumentSlots* document)
{
    for (int i = 1; i <= ItemCount(); ++i) {
        if (ColourAttributeOf(i) != kSurfaceColor) continue;
        PlotAttributeValue* value = ItemStore(i)->Find(kSurfaceColor);
        int n = 0;
        // Only a value of the list kind holds a bare code; for others n stays 0 and the item is
        // skipped.
        const std::int32_t* code = value != nullptr && value->Kind() == plotvalue::kList ? value->GetChoices(n) : nullptr;
        if (n == 0) continue;
        std::string text;
        GetPlotSetting(document, 6, true, &text);
        PlotValueList colour;
        colour.ParseText(text);
        std::uint32_t rgb[2] = {0, 0};
        // A shading needs both colours, so if the setting gives fewer than two the item keeps its
        // code.
        if (colour.GetRGBs(rgb, 2) < 2) continue;
        value->SetShading(kSurfaceColor, *code, rgb, 2);
    }
    // A resolution of 0 counts as not set and is filled from the defaults.
    if (snapshotResolution == 0) LoadDefaultSnapshotResolution(document);
}
