// A plot's data ranges (per item, slots 0-3) and view ranges (slots 4-6)
// in its attribute stores, logarithmic view axes stored as logarithms.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "PlotObject.h"
#include "PlotStrings.h"

using namespace plotattr;

namespace {

// Which of the two ids holds the view ranges follows IsPlane() at the time of the call, so a plot
// that turns from plane to space looks in another list.
constexpr int kView2d = 26, kView3d = 33;

// One bound is enough to count as set, so code that needs both bounds must still test each one.
bool IsSet(const NumberValue& r) { return !r.low.IsEmpty() || !r.high.IsEmpty(); }

// An empty bound counts as not positive, so callers need no separate test for a missing one.
bool NotPositive(const NumberText& t) { return t.IsEmpty() || t.IsZero() || t.IsNegative(); }

// Bounds a logarithm can be taken of: the upper bound becomes `upper`
// when it cannot, the lower one the upper bound over 10^`below`.
void MakePositive(NumberValue& r, const NumberText& upper, int below)
{
    // The upper bound is settled first because the lower one is compared with it and may be
    // derived from it. With `below` 6, a range of -5 to 100 keeps 100 and gets 0.0001 as its lower
    // bound. A reversed or zero-width range also loses its lower bound here.
    if (NotPositive(r.high)) r.high = upper;
    if (NotPositive(r.low) || !r.low.Less(r.high)) {
        r.low = r.high;
        r.low.ShiftExponent(-below);
    }
}

// Logarithms and powers in double precision: a view bound read, stored
// as its logarithm and written again comes back as it was (the
// fixed-point logarithm of the number texts drifts by a digit on every
// save). Powers are kept to 15 digits; logarithms to 17, every digit of
// the double: a logarithm cut to 15 digits loses the last digits of a
// bound whose logarithm has an integer part (46.4158883361278 came back
// as ...282).
NumberText Precise(double x, int digits = 15)
{
    // The longest "%.17g" text has a sign, 17 digits, a point and a four- or five-character
    // exponent, so 40 characters hold it with its terminator.
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", digits, x);
    return NumberText(text);
}

NumberText PreciseLog10(double x) { return Precise(std::log10(x), 17); }

// Both bounds are filled in and made positive before std::log10 sees them, since zero would give
// minus infinity and a negative number NaN. A range of 0 to 100 first becomes 1e-14 to 100 and
// ends as -14 to 2. The span is computed last because it depends on the new bounds.
void ToLog10(NumberValue& r)
{
    MakePositive(r, NumberText(1, 16), 16);
    r.low = PreciseLog10(r.low.ToDouble());
    r.high = PreciseLog10(r.high.ToDouble());
    r.ComputeSpan();
}

// An empty bound stays empty, whereas ToLog10 fills it, so a half-open range survives this
// direction only.
void FromLog10(NumberValue& r)
{
    if (!r.low.IsEmpty()) r.low = Precise(std::pow(10.0, r.low.ToDouble()));
    if (!r.high.IsEmpty()) r.high = Precise(std::pow(10.0, r.high.ToDouble()));
    r.ComputeSpan();
}

std::string Text(const NumberText& t, int digits) { return plottext::BoundText(t, digits); }

}  // namespace

// A bound without a logarithm gives an empty text here; no substitute is made up as in ToLog10.
NumberText PlotLog10Bound(const NumberText& bound) { return NotPositive(bound) ? NumberText() : PreciseLog10(bound.ToDouble()); }

bool PlotObject::UsesViewRanges() const
{
    switch (plotType) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 10:
    case 11:
    case 12:
    case 16:
    case 17:
    case 18:
    case 20:
    case 21:
    case 25: return true;
    default: return false;
    }
}

// Bits 0 to 2 stand for data slots 0 to 2 and bit 3 for the animation slot. Type 5 gives 1 | 2 =
// 3, type 17 gives 1 | 6 = 7, and an animated type 17 gives 15.
std::uint32_t PlotObject::DataRangeMask() const
{
    std::uint32_t mask = 1;
    if (plotType == 5 || (plotType >= 9 && plotType <= 12) || plotType == 14 || plotType == 15 || plotType == 25) mask |= 2;
    if (plotType >= 16 && plotType <= 18) mask |= 6;
    if (animated) mask |= 8;
    return mask;
}

// The result points into the attribute store, so copy the range before calling SetRange, which can
// grow that list. A non-null result may still be an empty range; test it with IsSet. The item is
// ignored for view slots, which belong to the whole plot.
const NumberValue* PlotObject::FindRange(int slot, int item) const
{
    if (slot < 0 || slot > 6) return nullptr;
    const PlotAttributeStore* store = slot < 4 ? ItemStore(item) : &viewStore;
    const PlotAttributeValue* v = store != nullptr
                                      ? store->Find(slot < 4 ? (IsPlane() ? kRange2d : kRange3d) : (IsPlane() ? kView2d : kView3d))
                                      : nullptr;
    int n = 0;
    const NumberValue* ranges = v != nullptr ? v->GetRanges(n) : nullptr;
    const int element = slot < 4 ? slot : slot - 4;
    return element < n ? ranges + element : nullptr;
}

// The search goes from the item to the defaults in item 0, then to the view range of the same
// axis. That last step needs a type from UsesViewRanges and the axis's view flag, and slot 3 has
// no view to fall back on. When nothing is set, `out` is left untouched.
bool PlotObject::GetRange(int slot, int item, NumberValue& out, bool wantLog) const
{
    const NumberValue* r = FindRange(slot, item);
    if ((r == nullptr || !IsSet(*r)) && slot < 4 && item != 0) r = FindRange(slot, 0);
    // The scale belongs to the slot the range was found in, not to the one asked for. If slot 0 is
    // answered from a logarithmic slot 4 holding 0 to 2, a caller with wantLog false gets 1 to
    // 100.
    int stored = slot;
    if ((r == nullptr || !IsSet(*r)) && slot < 3 && UsesViewRanges() && (rangeViewFlags & (0x100u << slot))) {
        stored = slot + 4;
        r = FindRange(stored, 0);
    }
    if (r == nullptr || !IsSet(*r)) return false;
    out = *r;
    const bool isLog = IsLogAxisSlot(stored);
    if (wantLog && !isLog) ToLog10(out);
    else if (!wantLog && isLog) FromLog10(out);
    return true;
}

// `valueIsLog` describes the range passed in; what is stored follows the slot's own scale, and a
// conversion happens only when the two differ.
bool PlotObject::SetRange(int slot, int item, const NumberValue& range, bool valueIsLog)
{
    if (slot < 0 || slot > 6) return false;
    PlotAttributeStore* store = slot < 4 ? ItemStore(item) : &viewStore;
    if (store == nullptr) return false;
    const int id = slot < 4 ? (IsPlane() ? kRange2d : kRange3d) : (IsPlane() ? kView2d : kView3d);
    const int element = slot < 4 ? slot : slot - 4;
    // A plane plot keeps a z view it was given (a block can give it before
    // its type); it is not written while the plot is plane.
    const int count = slot < 4 ? 4 : std::max(IsPlane() ? 2 : 3, element + 1);
    // The copy is taken before the store is touched, so `range` itself is not altered by the
    // conversion.
    NumberValue stored = range;
    const bool isLog = IsLogAxisSlot(slot);
    if (valueIsLog && !isLog) {
        FromLog10(stored);
    } else if (!valueIsLog && isLog) {
        // Repairing the range here with 6 decades leaves ToLog10 nothing to repair, so its 16
        // decades do not apply. A range of -5 to 100 becomes 0.0001 to 100 and is stored as -4 to
        // 2.
        MakePositive(stored, NumberText(1, 1), 6);
        ToLog10(stored);
    }
    PlotAttributeValue& v = store->Slot(id);
    int n = 0;
    // A value of another kind, or one without a range list, is replaced by a fresh list; an
    // existing list keeps its other elements.
    if (v.Kind() != plotvalue::kRange || v.GetRanges(n) == nullptr) v.SetList<NumberValue>(id, plotvalue::kRange, nullptr, count);
    // SetElement grows a shorter list with empty ranges.
    v.SetElement(plotvalue::kRange, element, stored);
    return true;
}

bool PlotObject::SetRangeText(int slot, int item, const std::string& lower, const std::string& upper, bool valueIsLog)
{
    NumberValue range;
    range.Set(lower.c_str(), upper.c_str());
    return SetRange(slot, item, range, valueIsLog);
}

std::string PlotObject::FormatRange(int slot, int item, int separator, bool wantLog) const
{
    NumberValue r;
    if (!GetRange(slot, item, r, wantLog)) return {};
    const std::string low = Text(r.low, 16), high = Text(r.high, 16);
    // A range with only one bound gives no text at all, so the result holds either both bounds or
    // nothing.
    if (low.empty() || high.empty()) return {};
    return low + (separator == 1 ? ".." : ", ") + high;
}

namespace {
// The item's range, else the defaults', converted by the slot's own scale.
bool BoundsOf(const PlotObject& plot, int slot, int item, bool wantLog, NumberValue& out)
{
    const NumberValue* r = plot.FindRange(slot, item);
    // The defaults are used only when the item has no such element. A range that exists but is
    // empty is taken as it is, and view ranges are not consulted, so the answer can differ from
    // GetRange.
    if (r == nullptr && slot < 4) r = plot.FindRange(slot, 0);
    if (r == nullptr) return false;
    out = *r;
    const bool isLog = plot.IsLogAxisSlot(slot);
    if (wantLog && !isLog) ToLog10(out);
    else if (!wantLog && isLog) FromLog10(out);
    return true;
}
}  // namespace

std::string PlotObject::GetRangeLowerText(int slot, int item, int digits, bool wantLog) const
{
    NumberValue r;
    return BoundsOf(*this, slot, item, wantLog, r) ? Text(r.low, digits) : std::string();
}

std::string PlotObject::GetRangeUpperText(int slot, int item, int digits, bool wantLog) const
{
    NumberValue r;
    return BoundsOf(*this, slot, item, wantLog, r) ? Text(r.high, digits) : std::string();
}

void PlotObject::MakeRangeLogSafe(int axis)
{
    if (axis < 0 || axis > 6) return;
    // Items count from 1 and item 0 holds the defaults, hence the inclusive loop below. Slot 3 and
    // the view slots are visited once, with item 0.
    const int last = axis <= 2 ? ItemCount() : 0;
    for (int item = 0; item <= last; ++item) {
        const NumberValue* found = FindRange(axis, item);
        if (found == nullptr || !IsSet(*found)) continue;
        NumberValue r = *found;
        MakePositive(r, NumberText(1, 1), 6);
        // Less in both directions stands for "not equal". Empty bounds are tested separately, so a
        // range that needed no repair is not written again.
        if (r.low.Less(found->low) || found->low.Less(r.low) || r.high.Less(found->high) || found->high.Less(r.high) ||
            found->low.IsEmpty() || found->high.IsEmpty()) {
            r.ComputeSpan();
            SetRange(axis, item, r, IsLogAxisSlot(axis));
        }
    }
}

// The ranges that are set are copied even when the result is false; true means that all four slots
// were set in `from`. Item 0 is refused on either side, so the defaults are never copied or
// overwritten here.
bool PlotObject::CopyItemRanges(int to, int from)
{
    if (to == from || to == 0 || from == 0) return false;
    bool all = true;
    for (int slot = 0; slot < 4; ++slot) {
        const NumberValue* r = FindRange(slot, from);
        if (r == nullptr || !IsSet(*r)) {
            all = false;
            continue;
        }
        const NumberValue copy = *r;
        SetRange(slot, to, copy, false);
    }
    return all;
}

void PlotObject::InheritItemRanges(int newItem)
{
    // The nearest earlier item with all four ranges wins, because its copy overwrites what nearer,
    // incomplete items left. If no item is complete, each slot ends with the range of the
    // lowest-numbered item that had one.
    for (int n = newItem - 1; n >= 1; --n)
        if (CopyItemRanges(newItem, n)) return;
}

// Only logarithmic axes whose view is not set are filled, from the defaults or else from item 1.
// The result is the number of view axes, 2 or 3, whether or not anything was filled.
int PlotObject::FillLogViewRanges()
{
    const int axes = IsPlane() ? 2 : 3;
    for (int i = 0; i < axes; ++i) {
        const NumberValue* data = FindRange(i, 0);
        if (data == nullptr || !IsSet(*data)) data = FindRange(i, 1);
        const NumberValue* view = FindRange(4 + i, 0);
        if ((view == nullptr || !IsSet(*view)) && IsLogAxisSlot(4 + i) && data != nullptr && IsSet(*data)) {
            const NumberValue copy = *data;
            // The data range is passed as plain numbers and SetRange takes the logarithms: data
            // from 1 to 1000 gives a stored view of 0 to 3.
            SetRange(4 + i, 0, copy, false);
        }
    }
    // The derived fields of every view for 3 significant digits.
    const int id = IsPlane() ? kView2d : kView3d;
    if (PlotAttributeValue* v = viewStore.Find(id)) {
        int n = 0;
        const NumberValue* ranges = v->GetRanges(n);
        for (int i = 0; i < n; ++i) {
            if (!IsSet(ranges[i])) continue;
            NumberValue r = ranges[i];
            r.ComputeSpan(3);
            v->SetElement(plotvalue::kRange, i, r);
        }
    }
    return axes;
}

// Ranges flow both ways, axis by axis. A view the user set replaces the data range unless that
// item fixed its own, and `force` overrides even that. Otherwise a fixed data range widens the
// view, as long as the user has not set every view axis.
void PlotObject::SyncItemAndViewRanges(bool force)
{
    const std::uint32_t viewBits = IsPlane() ? 0x300u : 0x700u;
    const bool allViewSet = (rangeViewFlags & viewBits) == viewBits;
    const std::uint32_t mask = DataRangeMask();
    for (int i = 0; i <= ItemCount(); ++i) {
        // The defaults keep their "fixed" bits in the low four bits of rangeViewFlags, while each
        // item has its own flags.
        const std::uint32_t itemBits = i == 0 ? rangeViewFlags & 0xFu : items[static_cast<std::size_t>(i)].rangeFlags;
        for (int j = 0; j < 3; ++j) {
            const bool log = IsLogAxisSlot(4 + j);
            // The view is looked up again for every item because an earlier item may have created
            // or widened it; the widening adds up over all items.
            const NumberValue* view = FindRange(4 + j, 0);
            const NumberValue* data = FindRange(j, i);
            const bool viewSet = view != nullptr && IsSet(*view);
            if (viewSet && (mask & (1u << j)) && (rangeViewFlags & (0x100u << j)) && (force || !(itemBits & (1u << j)))) {
                // The user's view is the data range.
                NumberValue plain = *view;
                if (log) FromLog10(plain);
                SetRange(j, i, plain, false);
            } else if (data != nullptr && IsSet(*data) && (itemBits & (1u << j)) && !allViewSet) {
                // The view widens to hold the data the user fixed.
                NumberValue wanted = *data;
                // The data range is brought to the view's scale first, so the comparisons below
                // are between like numbers. On a linear axis, a view of 0 to 10 and data of -5 to
                // 8 give -5 to 10.
                if (log) ToLog10(wanted);
                if (viewSet) {
                    NumberValue wide = *view;
                    if (wide.high.Less(wanted.high) || wide.high.IsEmpty()) wide.high = wanted.high;
                    if (wanted.low.Less(wide.low) || wide.low.IsEmpty()) wide.low = wanted.low;
                    wide.ComputeSpan();
                    SetRange(4 + j, 0, wide, log);
                } else {
                    SetRange(4 + j, 0, wanted, log);
                }
            }
        }
    }
    // The user's view settings last only if they cover every axis of the plot. With just 0x100 set
    // on a plane plot, all three view bits are cleared; the data bits below them stay.
    if (!allViewSet) rangeViewFlags &= ~0x700u;
}
