/*
 * Implements the kinds of space a text line can hold: glue, penalties, line-break skips, page
 * breaks, vertical skips and rules. Measure turns a kind's dimensions into device units, stores
 * the extent in the record and reports glue or marks to the line. AccumulateLine then places the
 * record in the line and, through AddToLineEdges, tracks which part of the line has changed. It
 * shares out the glue total gathered while measuring, so measuring comes first. Widths that depend
 * on the view come from a replaceable service object.
 */
#include "SpaceKinds.h"

#include <algorithm>

#include "DimenDevice.h"
#include "LineLayout.h"
#include "SpaceNode.h"
#include "SpaceSpec.h"
#include "TextConvert.h"
#include "TextDrawState.h"
#include "FontMetricIds.h"

namespace {

// These are TeX's limits: a penalty of -10000 or less forces a break, one of 10000 or more forbids
// it.
constexpr std::int16_t kForceBreak = -10000;
constexpr std::int16_t kForbidBreak = 10000;

// Stands in while no view service is installed, so callers need no null test.
SpaceViewServices gDefaultViewServices;

// Without a drawing facade each metric is 0, and the extents built from it collapse rather than
// fail.
std::int32_t Metric(TextDrawState& state, int id)
{
    DrawFacade* facade = state.Facade();
    return facade ? facade->FontMetric(state.Key(), state.Font(), id) : 0;
}

Extent LineExtentOf(TextDrawState& state, bool withBlank)
{
    DrawExtent e;
    state.LineExtent(e, withBlank);
    return Extent{e.height, e.depth, e.width};
}

// A dimension in device units of the state's context; an infinite order
// has no length.
std::int32_t DeviceLength(const TexDimension& dimension, TextDrawState& state)
{
    if (dimension.FilOrder() > 0) return 0;
    const DimenDevice device(state);
    return dimension.ToDevice(&device);
}

std::int32_t DeviceLength(const DimenValue& dimension, TextDrawState& state)
{
    const DimenDevice device(state);
    return dimension.ToDevice(&device);
}

// Tests for nonzero values, so negative glue counts as set.
bool GlueIsSet(const TexGlue& glue) { return glue.Natural().Value() != 0 || glue.Stretch().Value() != 0 || glue.Shrink().Value() != 0; }

// Exactly one of the discard bits: the discard state changed since the last
// placing.
bool DiscardChanged(const KeyedRecord& record)
{
    const bool now = (record.flags & kSpaceRecordDiscard) != 0;
    const bool seen = (record.flags & kSpaceRecordDiscardSeen) != 0;
    return now != seen;
}

// The bit is passed either as the one to set or as the one to clear, so a mark from an earlier
// measuring goes away once it is no longer wanted.
void SetShowsMarks(KeyedRecord& record, bool on) { record.UpdateFlags(on ? kSpaceRecordShowsMarks : 0, on ? 0 : kSpaceRecordShowsMarks); }

// Parses a glue text from position into a fresh glue; position is advanced.
void ParseGlue(TexGlue& glue, const TextString& text, int& position)
{
    // Parsing into a new object makes sure that no part of the old glue survives when the text
    // names only some of the parts.
    TexGlue parsed;
    position = parsed.Parse(text, position);
    glue = parsed;
}

// SetNatural of the glue classes.
void SetGlueNatural(TexGlue& glue, std::int32_t unit, std::int32_t value)
{
    // The true flag is masked out for the comparison only; the full unit is passed on. Units up to
    // kUnitEx are real lengths and set the natural size. The units above it have no fixed length,
    // so the natural size is cleared and the value becomes stretch.
    const std::int32_t code = unit & ~kUnitTrueFlag;
    if (code <= kUnitEx) {
        glue.Natural().SetValueEx(unit, value, true, 0);
    } else {
        glue.Natural() = TexDimension();
        glue.Stretch().SetValueEx(unit, value, true, 0);
    }
}

// Only the stretch is replaced; natural size and shrink stay as they are.
void SetFillStretch(TexGlue& glue, std::int32_t factor) { glue.Stretch().SetValueEx(kUnitFill, factor, true, 0); }

// The extent of a space whose record holds a vertical amount in word 2.
void VerticalExtent(Extent& out, const KeyedRecord& record)
{
    const bool discarded = (record.flags & kSpaceRecordDiscard) != 0;
    if (record.Value2() > 0) {
        // Word 3 holds minus the line's depth, so the space starts at the bottom of the line and
        // reaches down by the amount. With a line depth of 3 and an amount of 10, word 3 is -3,
        // the height -3 and the depth 13, which together make 10.
        out = Extent{record.Value3(), record.Value2() - record.Value3(), discarded ? 0 : record.extent.width};
    } else {
        out = record.extent;
    }
}

// Only the width is visible: the vertical amount counts in VerticalExtent but is left out here.
void VerticalVisibleExtent(Extent& out, const KeyedRecord& record)
{
    const bool discarded = (record.flags & kSpaceRecordDiscard) != 0;
    out = Extent{0, 0, discarded ? 0 : record.extent.width};
}

}  // namespace

// ---- View services ------------------------------------------------------------------

SpaceViewServices::~SpaceViewServices() = default;
// The defaults give spaces no width of their own, show no marks, hand amounts back unchanged and
// draw nothing.
std::int32_t SpaceViewServices::SpaceWidth(TextDrawState&, std::int32_t) { return 0; }
bool SpaceViewServices::ShowsMarks(TextDrawState&) { return false; }
std::int32_t SpaceViewServices::ViewCallC(TextDrawState&, std::int32_t amount) { return amount; }
void SpaceViewServices::DrawSpace(TextDrawState&, DrawPoint, const Extent&, std::int32_t) {}

// Looked up at each call, so a service installed later takes effect at once.
SpaceViewServices& GetSpaceViewServices() { return Services().spaceView ? *Services().spaceView : gDefaultViewServices; }

// ---- SpaceKind ------------------------------------------------------------------------

SpaceKind::~SpaceKind() = default;

// Makes a plain SpaceKind, so a kind with fields of its own has to override this or its copies
// lose them.
std::unique_ptr<SpaceKind> SpaceKind::Clone() const { return std::make_unique<SpaceKind>(); }

void SpaceKind::Extent(::Extent& out, const KeyedRecord& record) const
{
    // A discarded space gives up its width but keeps its height and depth. The type is written
    // ::Extent because inside the class the plain name means this method.
    out = record.extent;
    if (record.flags & kSpaceRecordDiscard) out.width = 0;
}

// Goes through the virtual Extent, so a kind that overrides only Extent changes both answers.
void SpaceKind::VisibleExtent(::Extent& out, const KeyedRecord& record) const { Extent(out, record); }

bool SpaceKind::AddGlueTo(TexGlue&) const { return false; }

void SpaceKind::StretchComponent(TexDimension& out, std::int32_t) const { out = TexDimension(); }

void SpaceKind::ResetRecord(KeyedRecord& record) { record.SetExtent(::Extent{}, 0); }

void SpaceKind::MarkRecord(KeyedRecord& record) { record.UpdateFlags(kSpaceRecordMarked, 0); }

// From here on the defaults answer false: the kind has no such property and the arguments are left
// untouched. A kind that has it overrides the method and answers true.
bool SpaceKind::SetStretch(std::int32_t, std::int32_t) { return false; }
bool SpaceKind::PrepareUnits(TextDrawState*) { return false; }
bool SpaceKind::SetNatural(std::int32_t, std::int32_t) { return false; }
bool SpaceKind::IsStarred() const { return false; }
bool SpaceKind::SetStarred(std::uint8_t) { return false; }
bool SpaceKind::ParseArgument(const SpaceNode&, const TextString&, int&) { return false; }
bool SpaceKind::FillWeight(std::int32_t&) const { return false; }
bool SpaceKind::SetPenalty(std::int16_t) { return false; }
bool SpaceKind::GetPenalty(std::int16_t&) const { return false; }

void SpaceKind::AddToLineEdges(const KeyedRecord& record, LineState& line, std::int32_t& edge, std::int32_t a, std::int32_t b,
                               std::int32_t widthBefore) const
{
    ::Extent e;
    Extent(e, record);
    // The line's width before this space is added, which is the position where the space begins.
    const std::int32_t t = line.lineExtent.width;
    if (b != 0) {
        // A nonzero b means the space changed, so the changed part begins no later than here. If
        // an earlier discard change set useWidthB and the edge lies beyond this space, the edge
        // moves by the difference in width: start 100, old width 20, new width 25 and edge 150
        // give 155. Otherwise the edge becomes the end of this space, 125.
        if (t < line.widthA) line.widthA = t;
        if (widthBefore + t < edge && line.useWidthB) edge = edge - widthBefore + e.width;
        else edge = e.width + t;
        if (b & 1) line.useWidthB = 1;
    } else if (a != 0) {
        // The space did not change but carries stretch, so bounds that lie behind its start are
        // shifted by that stretch.
        if (t < line.widthA) line.widthA += a;
        if (t <= edge) edge += a;
    }
    // Done last, because the tests above need the width as it was before this space.
    line.lineExtent.width += e.width;
    line.lineExtent.height = std::max(line.lineExtent.height, e.height);
    line.lineExtent.depth = std::max(line.lineExtent.depth, e.depth);
}

void SpaceKind::AccumulateLine(const SpaceNode&, KeyedRecord& record, LineState& line, std::int32_t& edge, std::int32_t, std::int32_t)
{
    // Plain spaces have no stretch to share, so a change of the discard state is the one thing
    // that marks them as changed.
    AddToLineEdges(record, line, edge, 0, DiscardChanged(record) ? 1 : 0, record.extent.width);
}

void SpaceKind::MeasureBase(const SpaceNode& node, KeyedRecord& record, TextDrawState& drawState, bool starred)
{
    SpaceViewServices& view = GetSpaceViewServices();
    // A starred space shows its mark even when the view hides marks.
    SetShowsMarks(record, view.ShowsMarks(drawState) || starred);
    const std::int32_t type = node.Type();
    const std::int32_t w = view.SpaceWidth(drawState, type);
    // The extent built below starts from the record's old one, so the cases that set just width
    // and height keep the old depth.
    const std::int32_t x = Metric(drawState, fontmetric::kXHeight);
    ::Extent e = record.extent;
    switch (type) {
    // One and a half x-heights above the baseline and a quarter below: an x-height of 8 gives 12
    // and 2, with the divisions rounding toward zero.
    case 36: e = ::Extent{x + x / 2, x / 4, w}; break;
    case 29:
    case 35:
    case 40:
    case 41:
        e = LineExtentOf(drawState, false);
        e.width = w;
        break;
    case 30: {
        // Only the height and depth of the parenthesis are used; the width comes from the view.
        DrawExtent paren;
        if (DrawFacade* facade = drawState.Facade()) facade->TextExtent(paren, drawState.Key(), drawState.Font(), u"(", 1);
        e = ::Extent{paren.height, paren.depth, w};
        break;
    }
    case 14:
        e.width = Metric(drawState, fontmetric::kBlank);
        e.height = x;
        break;
    default:
        e.width = w;
        e.height = x;
        break;
    }
    record.SetExtent(e, 1);
}

void SpaceKind::Measure(SpaceNode& node, KeyedRecord& record, TextDrawState& drawState, std::uint16_t, LineState*)
{
    MeasureBase(node, record, drawState, IsStarred());
}

// ---- GlueSpaceKind ------------------------------------------------------------------

bool GlueHolderKind::AddGlueTo(TexGlue& lineGlue) const
{
    // False tells the caller that nothing was added.
    if (!GlueIsSet(glue)) return false;
    lineGlue.Add(glue);
    return true;
}

bool GlueHolderKind::SetStretch(std::int32_t unit, std::int32_t value)
{
    glue.Stretch().SetValueEx(unit, value, true, 0);
    return true;
}

bool GlueHolderKind::SetNatural(std::int32_t unit, std::int32_t value)
{
    SetGlueNatural(glue, unit, value);
    return true;
}

bool GlueHolderKind::SetStarred(std::uint8_t flag)
{
    starred = flag;
    return true;
}

bool GlueHolderKind::ParseArgument(const SpaceNode&, const TextString& text, int& position)
{
    ParseGlue(glue, text, position);
    return true;
}

std::unique_ptr<GlueSpaceKind> GlueSpaceKind::FromSpec(std::int32_t type, const SpaceSpec& spec)
{
    auto kind = std::make_unique<GlueSpaceKind>();
    kind->starred = spec.starred;
    // Type 21 reads its glue from the first text, and a fill then replaces the stretch just
    // parsed. Types 23, 25 and 26 have fill stretch alone. Any other type starts with empty glue,
    // and Measure finds its size from the font or the view.
    if (type == 21) {
        int position = 0;
        ParseGlue(kind->glue, spec.firstText, position);
        if (spec.isFill) SetFillStretch(kind->glue, spec.fillFactor);
    } else if (type == 23 || type == 25 || type == 26) {
        SetFillStretch(kind->glue, spec.fillFactor);
    }
    return kind;
}

std::unique_ptr<SpaceKind> GlueSpaceKind::Clone() const { return std::make_unique<GlueSpaceKind>(*this); }

void GlueSpaceKind::Extent(::Extent& out, const KeyedRecord& record) const
{
    out = record.extent;
    // Word 1 is the share of the line's stretch that AccumulateLine stored: a measured width of 10
    // and a share of 4 give 14.
    out.width = (record.flags & kSpaceRecordDiscard) ? 0 : record.extent.width + record.Value1();
}

// Answers for a nonzero flag only, while VerticalSpaceKind answers for zero only, so the flag
// selects between horizontal and vertical stretch.
void GlueSpaceKind::StretchComponent(TexDimension& out, std::int32_t flag) const { out = flag ? glue.Stretch() : TexDimension(); }

// Clears the kind as well as the record: the glue and the star are gone afterwards.
void GlueSpaceKind::ResetRecord(KeyedRecord& record)
{
    glue = TexGlue();
    starred = 0;
    SpaceKind::ResetRecord(record);
}

void GlueSpaceKind::AccumulateLine(const SpaceNode& node, KeyedRecord& record, LineState& line, std::int32_t& edge, std::int32_t,
                                   std::int32_t)
{
    const std::int32_t before = record.extent.width;
    // Type 10 takes no part in stretching and never reports a change.
    if (node.Type() == 10) {
        AddToLineEdges(record, line, edge, 0, 0, before);
        return;
    }
    // Stays 0 for a discarded space or a line without glue, so such a space also gives back a
    // share it held before.
    std::int32_t a = 0;
    if (!(record.flags & kSpaceRecordDiscard) && line.glueA) {
        // This glue's share of what the line distributes over its stretch.
        a = glue.Stretch().Ratio(&line.glueA->Stretch(), line.lineValue);
    }
    std::int32_t b = 0;
    if (a != record.Value1()) {
        // The counter receives just the difference: a share going from 4 to 6 adds 2, and one
        // dropping from 4 to 0 subtracts 4. Adding the full share would count it again at each
        // pass.
        line.counter += a - record.Value1();
        record.SetValue1(a);
        b = 2;
    }
    // Bit 1 reports a changed discard state and 2 a changed share; AddToLineEdges treats any
    // nonzero value as a change but sets useWidthB for bit 1 alone.
    if (DiscardChanged(record)) b |= 1;
    AddToLineEdges(record, line, edge, a, b, before);
}

void GlueSpaceKind::Measure(SpaceNode& node, KeyedRecord& record, TextDrawState& drawState, std::uint16_t, LineState* line)
{
    SpaceViewServices& view = GetSpaceViewServices();
    SetShowsMarks(record, view.ShowsMarks(drawState));
    const std::uint16_t justify = node.JustifyClassFor(&drawState);
    if (line) line->pendingFlags = justify;
    const std::int32_t type = node.Type();
    ::Extent e = record.extent;
    if (type == 0 || type == 1 || type == 2) {
        e = LineExtentOf(drawState, true);
    } else if (type == 6) {
        e = LineExtentOf(drawState, false);
        e.width = Metric(drawState, fontmetric::kBlankAndAHalf);
    } else {
        // The view's width is a lower limit, so a space with zero or negative glue can still be
        // seen.
        e.width = std::max(DeviceLength(glue.Natural(), drawState), view.SpaceWidth(drawState, type));
        e.height = Metric(drawState, fontmetric::kXHeight);
    }
    record.SetExtent(e, 1);
    if (!line) return;
    // With a justify class the glue and width go to the line's pending totals; without one the
    // glue joins the total that AccumulateLine divides by.
    if (line->pendingFlags != 0) {
        if (line->pendingGlue) line->pendingGlue->Add(glue);
        line->pendingWidth += e.width;
    } else {
        line->AddGlueA(&glue, nullptr);
    }
}

bool GlueSpaceKind::FillWeight(std::int32_t& out) const
{
    // Pure stretch without natural size weighs 10000 and other glue 0. The result is true in both
    // cases, since a glue space always has a weight.
    out = (glue.Natural().Value() == 0 && glue.Stretch().Value() != 0) ? kForbidBreak : 0;
    return true;
}

// ---- PenaltySpaceKind ---------------------------------------------------------------

std::int16_t PenaltySpaceKind::PenaltyForType(std::int32_t type)
{
    // Types 12 and 36 leave the break neutral, 35 forbids it, and the remaining types force it.
    if (type == 12 || type == 36) return 0;
    if (type == 35) return kForbidBreak;
    return kForceBreak;
}

std::unique_ptr<PenaltySpaceKind> PenaltySpaceKind::FromSpec(std::int32_t type)
{
    auto kind = std::make_unique<PenaltySpaceKind>();
    kind->penalty = PenaltyForType(type);
    return kind;
}

std::unique_ptr<SpaceKind> PenaltySpaceKind::Clone() const { return std::make_unique<PenaltySpaceKind>(*this); }

bool PenaltySpaceKind::ParseArgument(const SpaceNode& node, const TextString& text, int& position)
{
    // The clamp keeps the start inside the text. An empty argument counts as priority 4, the
    // strongest.
    const int start = std::clamp(position, 0, text.GetLength());
    const int priority = start >= text.GetLength() ? 4 : TextToInt(text.c_str() + start);
    std::int16_t value = 0;
    switch (priority) {
    case 1: value = 51; break;
    case 2: value = 151; break;
    case 3: value = 301; break;
    case 4: value = kForbidBreak; break;
    default: value = 0; break;
    }
    // Type 35 discourages a break and the others encourage it, so "2" gives 151 for 35 and -151
    // otherwise. Priority 4 reaches the limits 10000 and -10000; values outside 1 to 4 give 0.
    penalty = node.SubKind() == 35 ? value : static_cast<std::int16_t>(-value);
    // The whole text counts as used, whatever follows the number.
    position = text.GetLength();
    return true;
}

void PenaltySpaceKind::Measure(SpaceNode& node, KeyedRecord& record, TextDrawState& drawState, std::uint16_t, LineState* line)
{
    // The line is told of types 37 and 38 here; the extent itself is measured as for a plain
    // space.
    if (line && (node.Type() == 37 || node.Type() == 38)) line->markA = 1;
    MeasureBase(node, record, drawState, IsStarred());
}

bool PenaltySpaceKind::SetPenalty(std::int16_t value)
{
    penalty = value;
    return true;
}

bool PenaltySpaceKind::GetPenalty(std::int16_t& out) const
{
    out = penalty;
    return true;
}

// ---- BreakSkipSpaceKind -------------------------------------------------------------

std::unique_ptr<BreakSkipSpaceKind> BreakSkipSpaceKind::FromSpec(std::int32_t type, const SpaceSpec& spec)
{
    auto kind = std::make_unique<BreakSkipSpaceKind>();
    kind->penalty = PenaltyForType(type);
    kind->starred = spec.starred;
    // Without a third text the glue stays empty and the break adds no vertical space.
    if (!spec.thirdText.IsEmpty()) {
        int position = 0;
        ParseGlue(kind->glue, spec.thirdText, position);
    }
    return kind;
}

std::unique_ptr<SpaceKind> BreakSkipSpaceKind::Clone() const { return std::make_unique<BreakSkipSpaceKind>(*this); }

void BreakSkipSpaceKind::Extent(::Extent& out, const KeyedRecord& record) const { VerticalExtent(out, record); }

void BreakSkipSpaceKind::VisibleExtent(::Extent& out, const KeyedRecord& record) const { VerticalVisibleExtent(out, record); }

bool BreakSkipSpaceKind::AddGlueTo(TexGlue& lineGlue) const
{
    if (!GlueIsSet(glue)) return false;
    lineGlue.Add(glue);
    return true;
}

// The penalty is not reset, so the space keeps its effect on breaking.
void BreakSkipSpaceKind::ResetRecord(KeyedRecord& record)
{
    glue = TexGlue();
    starred = 0;
    record.SetValue3(0);
    SpaceKind::ResetRecord(record);
}

bool BreakSkipSpaceKind::SetStretch(std::int32_t unit, std::int32_t value)
{
    glue.Stretch().SetValueEx(unit, value, true, 0);
    return true;
}

bool BreakSkipSpaceKind::PrepareUnits(TextDrawState*) { return true; }

bool BreakSkipSpaceKind::SetNatural(std::int32_t unit, std::int32_t value)
{
    SetGlueNatural(glue, unit, value);
    return true;
}

bool BreakSkipSpaceKind::SetStarred(std::uint8_t flag)
{
    starred = flag;
    return true;
}

bool BreakSkipSpaceKind::ParseArgument(const SpaceNode&, const TextString& text, int& position)
{
    ParseGlue(glue, text, position);
    // Whatever glue was read, a space with this argument forces the break.
    penalty = kForceBreak;
    return true;
}

void BreakSkipSpaceKind::AccumulateLine(const SpaceNode&, KeyedRecord& record, LineState& line, std::int32_t& edge, std::int32_t,
                                        std::int32_t)
{
    const std::int32_t before = record.extent.width;
    const std::int32_t dl = line.lineExtent.depth;
    std::int32_t b = 0;
    if (GlueIsSet(glue)) {
        // Word 3 still holds the line depth of the last pass, negated. A different depth now means
        // the skip starts elsewhere and has to be reported as changed.
        b = record.Value3() != -dl ? 1 : 0;
        if (record.Value2() > 0) {
            // The skip hangs below what the line holds so far: a depth of 4 and an amount of 12
            // give height -4 and depth 16, which also becomes the line's depth.
            record.extent.height = -dl;
            record.extent.depth = dl + record.Value2();
        }
        // Has to be stored before AddToLineEdges, which asks Extent and so reads word 3.
        record.SetValue3(-dl);
    } else {
        b = DiscardChanged(record) ? 1 : 0;
    }
    AddToLineEdges(record, line, edge, 0, b, before);
}

void BreakSkipSpaceKind::Measure(SpaceNode& node, KeyedRecord& record, TextDrawState& drawState, std::uint16_t, LineState* line)
{
    const std::int32_t amount = DeviceLength(glue.Natural(), drawState);
    record.SetValue2(amount);
    ::Extent e = record.extent;
    e.width = GetSpaceViewServices().SpaceWidth(drawState, node.Type());
    // Vertical glue is added to the line's B glue, apart from the horizontal glue in A. Its final
    // height and depth depend on the line and are set in AccumulateLine. Without a positive amount
    // the space is measured like a mark of x-height.
    if (amount > 0) {
        if (line) line->AddGlueB(&glue, nullptr);
    } else {
        e.height = Metric(drawState, fontmetric::kXHeight);
        e.depth = 0;
    }
    record.SetExtent(e, 1);
}

// ---- PageBreakSpaceKind --------------------------------------------------------------

std::unique_ptr<SpaceKind> PageBreakSpaceKind::Clone() const { return std::make_unique<PageBreakSpaceKind>(*this); }

void PageBreakSpaceKind::ResetRecord(KeyedRecord& record)
{
    value = 0;
    SpaceKind::ResetRecord(record);
}

void PageBreakSpaceKind::Measure(SpaceNode& node, KeyedRecord& record, TextDrawState& drawState, std::uint16_t, LineState* line)
{
    if (line) line->markB = 1;
    MeasureBase(node, record, drawState, IsStarred());
}

bool PageBreakSpaceKind::SetPenalty(std::int16_t newValue)
{
    // Kept as unsigned with the same 16 bits, so -10000 is stored as 55536.
    value = static_cast<std::uint16_t>(newValue);
    return true;
}

// ---- CharSpaceKind ------------------------------------------------------------------

std::unique_ptr<SpaceKind> CharSpaceKind::Clone() const { return std::make_unique<CharSpaceKind>(*this); }

void CharSpaceKind::ResetRecord(KeyedRecord& record)
{
    character = '?';
    SpaceKind::ResetRecord(record);
}

// ---- VerticalSpaceKind -----------------------------------------------------------------

std::unique_ptr<VerticalSpaceKind> VerticalSpaceKind::FromSpec(std::int32_t type, const SpaceSpec& spec)
{
    auto kind = std::make_unique<VerticalSpaceKind>();
    // Type 28 carries its own glue, either a fill or the third text. Types 31 to 33 are always
    // starred and start with empty glue, because Measure works out their amount from the tags.
    if (type == 28) {
        kind->starred = spec.starred;
        if (spec.isFill) {
            SetFillStretch(kind->glue, spec.fillFactor);
        } else {
            int position = 0;
            ParseGlue(kind->glue, spec.thirdText, position);
        }
    } else if (type >= 31 && type <= 33) {
        kind->starred = 1;
    }
    return kind;
}

std::unique_ptr<SpaceKind> VerticalSpaceKind::Clone() const { return std::make_unique<VerticalSpaceKind>(*this); }

void VerticalSpaceKind::Extent(::Extent& out, const KeyedRecord& record) const { VerticalExtent(out, record); }

void VerticalSpaceKind::VisibleExtent(::Extent& out, const KeyedRecord& record) const { VerticalVisibleExtent(out, record); }

void VerticalSpaceKind::StretchComponent(TexDimension& out, std::int32_t flag) const { out = flag ? TexDimension() : glue.Stretch(); }

void VerticalSpaceKind::ResetRecord(KeyedRecord& record)
{
    glue = TexGlue();
    starred = 0;
    record.SetValue3(0);
    SpaceKind::ResetRecord(record);
}

void VerticalSpaceKind::AccumulateLine(const SpaceNode&, KeyedRecord& record, LineState& line, std::int32_t& edge, std::int32_t,
                                       std::int32_t)
{
    const std::int32_t before = record.extent.width;
    const std::int32_t dl = line.lineExtent.depth;
    // Read before word 3 is overwritten, since the comparison below needs the value of the last
    // pass.
    const std::int32_t oldWord3 = record.Value3();
    record.SetValue3(-dl);
    if (record.Value2() > 0) {
        record.extent.height = -dl;
        record.extent.depth = dl + record.Value2();
        record.valid = 1;
    }
    const std::int32_t b = oldWord3 != -dl ? 1 : (DiscardChanged(record) ? 1 : 0);
    AddToLineEdges(record, line, edge, 0, b, before);
}

void VerticalSpaceKind::Measure(SpaceNode& node, KeyedRecord& record, TextDrawState& drawState, std::uint16_t, LineState* line)
{
    SpaceViewServices& view = GetSpaceViewServices();
    SetShowsMarks(record, view.ShowsMarks(drawState));
    const std::uint16_t justify = node.JustifyClassFor(&drawState);
    if (line) line->pendingFlags = justify;
    const std::int32_t type = node.Type();
    std::int32_t amount = 0;
    ::Extent e = record.extent;
    if (type == 28) {
        amount = DeviceLength(glue.Natural(), drawState);
        // A skip without a positive length takes the extent of the line, so that it still has a
        // height to show.
        if (amount <= 0) e = LineExtentOf(drawState, false);
    } else {
        // Stays 0 when there are no tags.
        std::int32_t tagAmount = 0;
        if (TagProperties* tags = drawState.Tags())
            tags->GetIntForContext(drawState.Context(), kSpaceTagAmountProperty, tagAmount, nullptr, 0);
        tagAmount = view.ViewCallC(drawState, tagAmount);
        // Type 31 takes a quarter of the tag amount, 32 a half and 33 all of it: 120 gives 30, 60
        // and 120.
        amount = type == 31 ? (tagAmount >> 2) : (type == 32 ? (tagAmount >> 1) : tagAmount);
        const DimenDevice device(drawState);
        // The amount is written back as glue, because AddGlueB below hands over the glue and not
        // the number. Measuring therefore changes the kind itself for these types.
        glue.Natural().SetFromDeviceEx(amount, kUnitPt, &device);
    }
    // Negative amounts are stored as 0, and the extent methods then fall back on the measured
    // extent.
    record.SetValue2(amount > 0 ? amount : 0);
    e.width = view.SpaceWidth(drawState, type);
    record.SetExtent(e, 1);
    if (!line) return;
    if (amount > 0) line->AddGlueB(&glue, nullptr);
    if (line->pendingFlags != 0) line->pendingWidth += e.width;
}

// ---- RuleSpaceKind ---------------------------------------------------------------------

std::unique_ptr<RuleSpaceKind> RuleSpaceKind::FromSpec(const SpaceSpec& spec)
{
    auto kind = std::make_unique<RuleSpaceKind>();
    // The lift is optional and stays at its default when the third text is empty; width and height
    // are read in any case.
    if (!spec.thirdText.IsEmpty()) kind->lift = DimenValue(spec.thirdText, 0);
    kind->width = DimenValue(spec.firstText, 0);
    kind->height = DimenValue(spec.secondText, 0);
    return kind;
}

std::unique_ptr<SpaceKind> RuleSpaceKind::Clone() const { return std::make_unique<RuleSpaceKind>(*this); }

void RuleSpaceKind::ResetRecord(KeyedRecord& record)
{
    height = DimenValue();
    lift = DimenValue();
    width = DimenValue();
    SpaceKind::ResetRecord(record);
}

bool RuleSpaceKind::PrepareUnits(TextDrawState*) { return true; }

void RuleSpaceKind::Measure(SpaceNode& node, KeyedRecord& record, TextDrawState& drawState, std::uint16_t, LineState*)
{
    const std::int32_t w = GetSpaceViewServices().SpaceWidth(drawState, node.Type());
    const std::int32_t h = DeviceLength(height, drawState);
    const std::int32_t l = DeviceLength(lift, drawState);
    const std::int32_t d = DeviceLength(width, drawState);
    // The lift moves the rule without resizing it: height 10 and lift 3 give 13 above and -3 below
    // the baseline, still 10 in all. A height or width that is not positive is replaced by the
    // view's width, so the space keeps a size on screen.
    record.SetExtent(::Extent{l + (h > 0 ? h : w), -l, d > 0 ? d : w}, 1);
}

DrawExtent RuleSpaceKind::Ink(TextDrawState& drawState) const
{
    const std::int32_t h = DeviceLength(height, drawState);
    const std::int32_t d = DeviceLength(width, drawState);
    // No substitute size here, unlike Measure: a rule without positive height and width has no ink
    // at all.
    if (h <= 0 || d <= 0) return DrawExtent{};
    const std::int32_t l = DeviceLength(lift, drawState);
    return DrawExtent{l + h, -l, d};
}
