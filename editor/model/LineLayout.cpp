/*
 * Converts measurements of the view, keeps the running totals of a line under construction and
 * measures the box of an attached font. A LineState holds current, pending and saved values:
 * CommitPending adds the pending width and glue to the current totals, SaveFrom copies another
 * state's current and pending values into the saved fields here, and RestoreFrom copies another
 * state's saved values back as current and pending ones. BoxMetrics owns a clone of its font and
 * takes its box either from given dimensions or by measuring that font. Both conversions share one
 * resolution for the whole process.
 */
#include "LineLayout.h"

#include "DateStamp.h"

// ---- Unit conversion of the view ----------------------------------------------

namespace {
std::int32_t gResolution = 96;
}

void SetUnitConvertResolution(std::int32_t dotsPerInch)
{
    // The resolution is a factor of the divisor in UnitConvertForward, so it must stay at least 1;
    // with 0, MulDivRound would answer 0 for each value.
    if (dotsPerInch >= 1) gResolution = dotsPerInch;
}

std::int32_t UnitConvertResolution() { return gResolution; }

// At 96 dots per inch the divisor is 96 * 7227 = 693792, so 100 becomes 14400000 / 693792 = 20.76,
// rounded to 21.
void UnitConvertForward(std::int32_t* values, int count)
{
    if (!values) return;
    for (int i = 0; i < count; ++i) values[i] = MulDivRound(values[i], 144000, gResolution * 7227);
}

// Rounding makes the round trip inexact: at 96 dots per inch 100 goes forward to 21, and 21 comes
// back as 101. Repeated conversion of a stored value can therefore drift.
void UnitConvertBack(std::int32_t* values, int count)
{
    if (!values) return;
    for (int i = 0; i < count; ++i) values[i] = MulDivRound(values[i], gResolution * 7227, 144000);
}

FontHandleSet::~FontHandleSet() = default;

// ---- LineState -------------------------------------------------------------------

namespace {

// A deep copy, since each state owns its glues; an empty slot is copied as empty, not as zero
// glue.
std::unique_ptr<TexGlue> CopyGlue(const std::unique_ptr<TexGlue>& glue) { return glue ? std::make_unique<TexGlue>(*glue) : nullptr; }

// Sets the glue slot to a copy of source, or to zero glue for none.
void AssignGlue(std::unique_ptr<TexGlue>& slot, const TexGlue* source)
{
    // A glue already in the slot is overwritten in place. Unlike CopyGlue, this leaves the slot
    // filled even when there is no source.
    if (source) {
        if (slot) *slot = *source;
        else slot = std::make_unique<TexGlue>(*source);
    } else {
        slot = std::make_unique<TexGlue>();
    }
}

// An empty slot stays empty, so clearing a state whose glues were freed does not create them
// again.
void ZeroGlue(std::unique_ptr<TexGlue>& slot)
{
    if (slot) *slot = TexGlue();
}

void AddGlue(std::unique_ptr<TexGlue>& slot, const TexGlue* source)
{
    // The slot is filled even when source is null, so after the call it can be dereferenced.
    if (!slot) slot = std::make_unique<TexGlue>();
    if (source) slot->Add(*source);
}

}  // namespace

LineState::LineState() = default;

// The default member initialisers run first, so the assignment starts from empty glue slots.
LineState::LineState(const LineState& other) { *this = other; }

LineState& LineState::operator=(const LineState& other)
{
    if (this == &other) return *this;
    lineBase = other.lineBase;
    lineExtent = other.lineExtent;
    useWidthB = other.useWidthB;
    counter = other.counter;
    widthA = other.widthA;
    widthB = other.widthB;
    lineValue = other.lineValue;
    lineFlags = other.lineFlags;
    glueA = CopyGlue(other.glueA);
    glueB = CopyGlue(other.glueB);
    countA = other.countA;
    countB = other.countB;
    markA = other.markA;
    markB = other.markB;
    savedExtent = other.savedExtent;
    savedUseWidthB = other.savedUseWidthB;
    savedCounter = other.savedCounter;
    savedWidthA = other.savedWidthA;
    savedWidthB = other.savedWidthB;
    breakMark = other.breakMark;
    savedGlueA = CopyGlue(other.savedGlueA);
    savedGlueB = CopyGlue(other.savedGlueB);
    pendingGlue = CopyGlue(other.pendingGlue);
    savedPendingGlue = CopyGlue(other.savedPendingGlue);
    pendingWidth = other.pendingWidth;
    carriedWidth = other.carriedWidth;
    pendingFlags = other.pendingFlags;
    pendingMark = other.pendingMark;
    savedPendingWidth = other.savedPendingWidth;
    savedCarriedWidth = other.savedCarriedWidth;
    savedPendingFlags = other.savedPendingFlags;
    savedPendingMark = other.savedPendingMark;
    return *this;
}

LineState::~LineState() = default;

void LineState::Init()
{
    // Only the glues are touched; widths, counts and flags keep their values, which Reset clears.
    for (auto* slot : {&glueA, &glueB, &savedGlueA, &savedGlueB, &pendingGlue, &savedPendingGlue}) {
        if (*slot) **slot = TexGlue();
        else *slot = std::make_unique<TexGlue>();
    }
}

void LineState::Free()
{
    for (auto* slot : {&glueA, &glueB, &savedGlueA, &savedGlueB, &pendingGlue, &savedPendingGlue}) slot->reset();
}

void LineState::ClearGlue(bool all)
{
    ZeroGlue(glueA);
    ZeroGlue(glueB);
    countA = 0;
    countB = 0;
    counter = 0;
    if (all) {
        ZeroGlue(savedGlueA);
        ZeroGlue(savedGlueB);
        ZeroGlue(savedPendingGlue);
        savedCounter = 0;
    }
}

void LineState::ClearPending(bool addPending, bool clearSaved)
{
    ZeroGlue(pendingGlue);
    // The dropped width is remembered in carriedWidth without reaching the line: pending 40 with
    // 10 carried gives 50, while lineExtent, widthA and widthB stay the same. CommitPending is the
    // path that adds it to the line.
    if (addPending) carriedWidth += pendingWidth;
    pendingWidth = 0;
    pendingFlags = 0;
    pendingMark = 0;
    if (clearSaved) {
        ZeroGlue(savedPendingGlue);
        savedPendingWidth = 0;
        savedPendingFlags = 0;
        savedPendingMark = 0;
        savedCarriedWidth = 0;
    }
}

// lineBase, breakMark, savedExtent, savedUseWidthB, savedWidthA and savedWidthB keep their values.
// Glues are zeroed only where they exist, so Init is still what creates them.
void LineState::Reset()
{
    lineExtent = Extent{};
    lineValue = 0;
    lineFlags = 0;
    markA = 0;
    markB = 0;
    countA = 0;
    countB = 0;
    carriedWidth = 0;
    ClearGlue(true);
    ClearPending(false, true);
    useWidthB = 0;
    widthA = 0;
    widthB = 0;
}

// Takes over glue and counters only; extents, widths and the pending width and flags stay. Where
// other has no glue, glueA and glueB become zero glue but the remaining four slots become empty.
void LineState::CopyGlueFrom(const LineState& other)
{
    if (&other == this) return;
    AssignGlue(glueA, other.glueA.get());
    AssignGlue(glueB, other.glueB.get());
    countA = other.countA;
    countB = other.countB;
    counter = other.counter;
    savedCounter = other.savedCounter;
    savedGlueA = CopyGlue(other.savedGlueA);
    savedGlueB = CopyGlue(other.savedGlueB);
    pendingGlue = CopyGlue(other.pendingGlue);
    savedPendingGlue = CopyGlue(other.savedPendingGlue);
}

// Reads only current and pending fields and writes only saved ones, so other may be this same
// state.
void LineState::SaveFrom(const LineState& other)
{
    savedExtent = other.lineExtent;
    savedUseWidthB = other.useWidthB;
    savedCounter = other.counter;
    savedWidthA = other.widthA;
    savedWidthB = other.widthB;
    AssignGlue(savedGlueA, other.glueA.get());
    AssignGlue(savedGlueB, other.glueB.get());
    AssignGlue(savedPendingGlue, other.pendingGlue.get());
    savedPendingWidth = other.pendingWidth;
    savedPendingFlags = other.pendingFlags;
    savedPendingMark = other.pendingMark;
    savedCarriedWidth = other.carriedWidth;
}

void LineState::RestoreFrom(const LineState& other)
{
    // These four have no saved counterpart, so the other's present values are taken. countA,
    // countB, markA and markB are not saved either and stay as they are here.
    lineBase = other.lineBase;
    lineValue = other.lineValue;
    lineFlags = other.lineFlags;
    breakMark = other.breakMark;
    lineExtent = other.savedExtent;
    useWidthB = other.savedUseWidthB;
    counter = other.savedCounter;
    widthA = other.savedWidthA;
    widthB = other.savedWidthB;
    AssignGlue(glueA, other.savedGlueA.get());
    AssignGlue(glueB, other.savedGlueB.get());
    AssignGlue(pendingGlue, other.savedPendingGlue.get());
    pendingWidth = other.savedPendingWidth;
    pendingFlags = other.savedPendingFlags;
    pendingMark = other.savedPendingMark;
    carriedWidth = other.savedCarriedWidth;
}

void LineState::SetGlueA(const TexGlue* glue, const std::int32_t* count)
{
    AssignGlue(glueA, glue);
    if (count) countA = *count;
}

void LineState::SetGlueB(const TexGlue* glue, const std::int32_t* count)
{
    AssignGlue(glueB, glue);
    if (count) countB = *count;
}

void LineState::AddGlueA(const TexGlue* glue, const std::int32_t* count)
{
    AddGlue(glueA, glue);
    if (count) countA += *count;
}

void LineState::AddGlueB(const TexGlue* glue, const std::int32_t* count)
{
    AddGlue(glueB, glue);
    if (count) countB += *count;
}

// Pending glue goes to glueA whatever useWidthB says, but the width follows useWidthB through
// AddWidth. With an extent width of 100, widthB 20, useWidthB set and 30 pending, the result is
// 130 and 50; with pendingMark set it is 130 and 0. The pending fields are cleared last because
// they are read above.
void LineState::CommitPending()
{
    AddGlue(glueA, pendingGlue.get());
    ZeroGlue(pendingGlue);
    lineExtent.width += pendingWidth;
    if (pendingMark) {
        widthB = 0;
    } else {
        AddWidth(pendingWidth);
    }
    pendingWidth = 0;
    pendingFlags = 0;
    pendingMark = 0;
}

// ---- BoxMetrics ----------------------------------------------------------------------

BoxMetrics::BoxMetrics(const FontHandleSet* font, const DimenTriple* box, const DimenDeviceContext* context) { Update(font, box, context); }

BoxMetrics::~BoxMetrics() { Release(); }

void BoxMetrics::Release() { font_.reset(); }

// Answers whether the kept font changed. A null font drops the kept one, and the first font is
// cloned, so the caller's object need not outlive this one.
bool BoxMetrics::TakeFont(const FontHandleSet* font)
{
    if (!font) {
        if (!font_) return false;
        font_.reset();
        return true;
    }
    if (!font_) {
        font_ = font->Clone();
        return true;
    }
    // The pointer test comes first: it covers a caller passing back the result of Font() and
    // spares the comparison of handles.
    if (font_.get() == font || font_->Equals(*font)) return false;
    font_->CopyFrom(*font);
    return true;
}

bool BoxMetrics::Update(const FontHandleSet* font, const DimenTriple* box, const DimenDeviceContext* ctx)
{
    return UpdateWith(font, box, ctx, false);
}

bool BoxMetrics::UpdateForDevice(const FontHandleSet* font, const DimenTriple* box, const DimenDeviceContext* device)
{
    return UpdateWith(font, box, device, true);
}

bool BoxMetrics::UpdateWith(const FontHandleSet* font, const DimenTriple* box, const DimenDeviceContext* ctx, bool onDevice)
{
    bool changed = TakeFont(font);
    if (!font_) return changed;
    context = ctx;

    // A given box takes precedence over measuring: the font is kept but not asked for its size,
    // and a different unit alone counts as a change.
    if (box) {
        const DimenTripleDevice device = box->ToDevice(ctx);
        converted = 0;
        // The triple is (width, height, depth).
        const std::int32_t newWidth = device.first;
        const std::int32_t newHeight = device.second;
        const std::int32_t newDepth = device.third;
        if (newWidth == 0 || newHeight == 0) return false;
        const std::int32_t newUnit = box->First().Unit();
        if (newWidth != width || newHeight != height || newDepth != depth || newUnit != unit) changed = true;
        width = newWidth;
        height = newHeight;
        depth = newDepth;
        unit = newUnit;
        return changed;
    }

    Extent measured;
    const bool ok = onDevice ? font_->GetMetrics(ctx, measured, 0) : font_->MeasureText(ctx, measured, 0, -1);
    // Measuring yields no depth, so the one already stored is brought into the form that fits the
    // context, device units with one and the view's measure without, before it is subtracted
    // below. The converted flag keeps it from being converted twice in the same direction.
    if (ctx) {
        if (converted) UnitConvertBack(&depth, 1);
        converted = 0;
    } else {
        if (!converted) UnitConvertForward(&depth, 1);
        converted = 1;
    }
    if (ok) {
        // The stored height is the measured one made positive, less the
        // depth; it is compared in that form so that measuring the same
        // text again reports no change.
        const std::int32_t newHeight = (measured.height < 0 ? -measured.height : measured.height) - depth;
        // A measured height of -20 with depth 4 is stored as 16.
        if (measured.width != width || newHeight != height) changed = true;
        width = measured.width;
        height = newHeight;
    }
    return changed;
}

bool BoxMetrics::Normalize()
{
    // The flag makes a repeated call harmless: at 96 dots per inch a width of 100 becomes 21, and
    // a second conversion would shrink it to 4.
    if (converted) return false;
    std::int32_t values[3] = {width, height, depth};
    UnitConvertForward(values, 3);
    width = values[0];
    height = values[1];
    depth = values[2];
    converted = 1;
    return true;
}
