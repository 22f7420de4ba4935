/*
 * Reads, lays out, draws, edits and writes back the frames of a document, which are boxes holding
 * a picture or a kept piece of markup. ReadContent splits the markup into brace groups,
 * ReadProperties and ApplyProperty take the last one, and GetRangeText with WriteProperties puts
 * the same text together again, preferring the wording that was read. PlaceOnLine measures a frame
 * into a record kept per device key, and Draw, GetExtent, TrackMouse and PositionFromPoint rely on
 * that record. Edits come in through TrackMouse, which gives a drag's result to the frame, or
 * through ApplyRequestAt, which takes a property block.
 */
#include "FrameNode.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ByteBuffer.h"
#include "DimenDevice.h"
#include "DocumentContext.h"
#include "DrawFacade.h"
#include "FrameCaption.h"
#include "FrameProperties.h"
#include "FrameTrackers.h"
#include "IncludedGraphic.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "NodeFactory.h"
#include "ObjectText.h"
#include "PropList.h"
#include "RequestCodes.h"
#include "RequestRouting.h"
#include "TextConvert.h"
#include "TextDrawState.h"
#include "TextRun.h"

namespace {

// The control word that GetRangeText writes ahead of the brace groups.
constexpr char16_t kFrameCode = 0xF693;
constexpr std::int32_t kKindFrameNode = 5;
constexpr unsigned kAnsiCodePage = 1252;
// The display mode shared by all frames, as an index into the names in AppendDisplayKey: 0 ICON, 1
// FRAME, 2 PICT, 3 FULL. It is copied into a frame's flags_ when the frame is made or when USEDEF
// is read, so a later change does not reach flags already set.
int gDefaultDisplayMode = 2;

// Compares by setting bit 0x20 on both characters, which folds ASCII letters only, so word has to
// consist of letters. Text may go on after the word: "USEDEFAULT" begins with "USEDEF". The end of
// text is tested first, so the comparison never runs past its terminator.
bool BeginsNoCase(const char* text, const char* word)
{
    for (; *word; ++text, ++word) {
        if (!*text) return false;
        if ((*text | 0x20) != (*word | 0x20)) return false;
    }
    return true;
}

// A length in hundredths of a millimetre as a dimension text in mm.
TextString MillimetreText(std::int32_t hundredths)
{
    char text[32];
    // 2540 gives "25.40mm" and 1005 gives "10.05mm", the remainder being padded to two digits. The
    // abs keeps a second minus sign out of the fraction.
    std::snprintf(text, sizeof text, "%d.%02dmm", hundredths / 100, std::abs(hundredths % 100));
    return TextString(text);
}

// Without a drawing state there is no device to convert for, and the answer is 0. Callers
// therefore have to read 0 as "unknown" when their state may be null, as ApplyProperties does by
// skipping its size comparison.
std::int32_t ToDevice(const DimenValue& value, TextDrawState* state)
{
    if (!state) return 0;
    DimenDevice device(*state);
    return value.ToDevice(&device);
}

}  // namespace

// ---- FramePlacement --------------------------------------------------------------------

void FramePlacement::Parse(const char* text, std::uint16_t figureKind, std::int32_t kind, bool inMath)
{
    *this = FramePlacement();
    // The letters may come in any order, and of d, f and i the last one wins. For an ordinary
    // frame "htbpF" gives floatWhere 1|2|4|8 = 15 and, with no mode letter, mode 3 from the
    // default below. Letters that Format adds for captions (U, O) and for extraFlag (x) are
    // ignored here; ReadContent sets the caption bits from the groups themselves.
    for (const char* p = text ? text : ""; *p; ++p) {
        switch (*p) {
        // The star lives in the top bit of floatKind and the kind in the bits under it, so F and T
        // mask the old value to keep a star that came before them.
        case '*': floatKind |= 0x8000; break;
        case 'F': floatKind = static_cast<std::uint16_t>((floatKind & 0x8000) | figureKind); break;
        case 'T': floatKind = static_cast<std::uint16_t>((floatKind & 0x8000) | 2); break;
        case 'X': options |= 2; break;
        case 'b': floatWhere |= 4; break;
        case 'd': mode = 2; break;
        case 'f': mode = 3; break;
        case 'h': floatWhere |= 1; break;
        case 'i': mode = 1; break;
        case 'p': floatWhere |= 8; break;
        case 't': floatWhere |= 2; break;
        // A w clears bit 0 of options, and Format writes w back when it finds that bit clear.
        case 'w': options &= static_cast<std::uint16_t>(~1u); break;
        default: break;
        }
    }
    // The defaults are filled in only after all letters are read, so that an explicit mode or kind
    // is kept. Kinds 7 and 9 stand in the line by default, the others float.
    if (!mode) mode = (kind == 7 || kind == 9) ? 1 : 3;
    if (!(floatKind & 0x7FFF)) floatKind = static_cast<std::uint16_t>((floatKind & 0x8000) | figureKind);
    // This comes last because a frame in mathematics has to stand in the line whatever its letters
    // say.
    if (inMath) mode = 1;
}

// Builds the letters in one fixed order, so equal placements give equal text. Mode 1 with
// floatWhere 6, kind 1 and options bit 0 set gives "itbF". Kind 3 is also written as F;
// ReadContent tells it apart again by the node's kind.
TextString FramePlacement::Format() const
{
    TextString out(mode == 2 ? "d" : mode == 3 ? "f" : "i");
    if (floatWhere & 2) out += "t";
    if (floatWhere & 4) out += "b";
    if (floatWhere & 8) out += "p";
    if (floatWhere & 1) out += "h";
    if (extraFlag) out += "x";
    out += (floatKind & 0x7FFF) == 2 ? "T" : "F";
    if (floatKind & 0x8000) out += "*";
    if (captionAndLabel & 1) out += "U";
    if (captionAndLabel & 2) out += "O";
    if (options & 2) out += "X";
    if (!(options & 1)) out += "w";
    return out;
}

// Keeps value and text in step. Sixteen significant digits are written without trailing zeros, so
// 0.25 becomes "0.25" and 1 becomes "1".
void CropEnd::Set(double v)
{
    value = v;
    char digits[40];
    std::snprintf(digits, sizeof digits, "%.16g", v);
    text = digits;
}

// Keeps the wording as it was read, so that an untouched crop is written back unchanged. Text that
// does not start with a number counts as 0 but is still kept.
void CropEnd::SetText(const char* t)
{
    text = t ? t : "";
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // strtod accepts "inf" and "nan", which would spoil all later crop arithmetic; Set(0) replaces
    // the number and its text together.
    if (!std::isfinite(value)) Set(0);
}

namespace {

// The captions group: "\\Qct" and the caption above, "\\Qcb" and the
// caption below (empty captions are left out).
std::string WrittenCaptions(const FrameCaption* above, const FrameCaption* below, bool floating = true)
{
    // Each present caption is preceded by its own marker, so the order above, then below, is the
    // only layout produced. ApplyProperties also compares two of these texts to find out whether
    // caption objects differ.
    ByteBuffer out;
    if (above && !above->IsEmpty(true)) {
        out.AppendText("\\Qct");
        above->Write(out, floating);
    }
    if (below && !below->IsEmpty(true)) {
        out.AppendText("\\Qcb");
        below->Write(out, floating);
    }
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetLength());
}

}  // namespace

// ---- FrameBaseNode ---------------------------------------------------------------------

FrameBaseNode::FrameBaseNode(std::int32_t kind, std::uint16_t style) : Element(kind, style)
{
    // Parsing no letters at all fills in the defaults for this kind. A nonzero high byte of the
    // style marks a frame inside mathematics, which forces the mode to 1.
    placement_.Parse(nullptr, 1, kind, (style >> 8) != 0);
}

// The caption objects are left out because copying them needs the document context; a derived copy
// constructor has to call CopyCaptionsFrom afterwards. The trackers and the remembered tracker
// origin belong to one node in one view and are not taken over either.
FrameBaseNode::FrameBaseNode(const FrameBaseNode& other)
    : Element(other.Kind(), other.Argument()), placement_(other.placement_), placementText_(other.placementText_), width_(other.width_),
      height_(other.height_), depth_(other.depth_), widthText_(other.widthText_), heightText_(other.heightText_),
      depthText_(other.depthText_), emptySizes_(other.emptySizes_), captions_(other.captions_), captionsEdited_(other.captionsEdited_),
      label_(other.label_), labelGroup_(other.labelGroup_), name_(other.name_)
{}

// Makes separate copies for the target's context, so the two frames never share a caption object.
// A caption missing in the other frame also removes the one held here.
void FrameBaseNode::CopyCaptionsFrom(const FrameBaseNode& other, DocumentContext* context)
{
    captionAbove_ = other.captionAbove_ ? std::make_unique<FrameCaption>(*other.captionAbove_, context) : nullptr;
    captionBelow_ = other.captionBelow_ ? std::make_unique<FrameCaption>(*other.captionBelow_, context) : nullptr;
}

// A floating frame (mode 3) can show both captions, each in its place. Any other frame shows at
// most one, always underneath: its lower caption or, failing that, the upper one. Layout, drawing
// and the writing of edited captions all ask here, so they agree on what is shown.
FrameCaption* FrameBaseNode::GetCaption(bool above) const
{
    const bool floating = placement_.mode == 3;
    if (above) return floating ? captionAbove_.get() : nullptr;
    if (captionBelow_ || floating) return captionBelow_.get();
    return captionAbove_.get();
}

// Defined here, where the types held by unique_ptr are complete, as deleting them requires.
FrameBaseNode::~FrameBaseNode() = default;

// Hands one mouse event to the frame's trackers and, once a drag has ended, applies what it left
// in the chain. Coordinates are relative to the frame with y growing upward from the baseline. The
// answer carries the trackers' status bits, with 0x100000 added when the frame changed; undoText
// is filled only in that case.
std::uint32_t FrameBaseNode::TrackMouse(TextDrawState& state, std::int32_t x, std::int32_t y, std::int32_t code, TextString* undoText)
{
    // A frame that was never measured for this view has no box to track in.
    const KeyedRecord* record = FindRecord(state.Key());
    if (!record) return 0;
    // In order left, top, right, bottom: with a height of 80 and a depth of 20 the box runs from
    // 80 down to -20.
    const TrackRect box{0, record->extent.height, record->extent.width, -record->extent.depth};
    std::unique_ptr<TrackParam> chain = TrackParam::Event(&state, x, y, code, false, static_cast<std::uint32_t>(state.Key()));
    // The origin comes from the last Draw, so it is only good for the view that was drawn last.
    // For another key the chain says that it has none.
    chain->hasOrigin = trackerOriginKnown_ && trackerOriginKey_ == state.Key();
    chain->originX = trackerOrigin_.x;
    chain->originY = trackerOrigin_.y;
    auto frameRect = std::make_unique<TrackParam>(kTrackFrameRect, box, 0x8000, 0, 0);
    chain->Append(frameRect);
    BuildTrackParams(*chain, box);
    const bool inside = x >= box.left && x < box.right && y >= box.bottom && y < box.top;
    // Trackers serve one view at a time. They are built only by a press inside the box, and a
    // press in another view replaces them; any other event there leaves the frame alone. Once they
    // exist, events outside the box reach them too, so a drag may leave the frame.
    if (!trackers_ || trackers_->Key() != static_cast<std::uint32_t>(state.Key())) {
        if (!inside || (code & 0xFF) != kTrackPress) return 0;
        // The trackers of the frame: its area, the handles inside it.
        std::int32_t unit = 1;
        // Sizes of handles and palette cells are scaled from this unit, so it must not drop to 0
        // on a coarse device.
        if (state.Facade()) unit = std::max<std::int32_t>(1, state.Facade()->ScaleToDevice(state.Key(), 1));
        BuildTrackers(*chain, static_cast<std::uint32_t>(state.Key()), unit);
    }
    trackers_->Update(*chain);
    std::uint32_t status = 0;
    trackers_->HandleEvent(*chain, status);
    // While a drag shows, the frame itself is not drawn.
    if (status & 0x200) stateFlags_ |= 0x800;
    // The drag is over: the frame may be drawn again, and the rectangle and other items in the
    // chain hold the outcome. The resulting rectangle is compared with the starting box, so a drag
    // that comes back to its start is no resize.
    if (status & 0x0400) {
        stateFlags_ &= static_cast<std::uint16_t>(~0x800);
        TrackRect result;
        const bool resized = chain->GetRect(kTrackFrameRect, result) &&
                             (result.left != box.left || result.top != box.top || result.right != box.right || result.bottom != box.bottom);
        ByteBuffer before;
        TextWriterState writer;
        // The undo text has to be taken before anything below touches the frame. It is the full
        // markup, the form that RestoreFrom reads.
        if (undoText) GetRangeText(before, writer, nullptr, nullptr);
        // A zoom, or else a moved picture, in the box it was made in; then
        // the turned view; then the box.
        const TrackParam* span = chain->Find(kTrackZoomSpan);
        // The two corners of the zoom may have been dragged in either direction, so min and max
        // put them in order, with the larger y as the top. Only without a complete zoom span is
        // the content rectangle examined for a moved picture.
        bool changed = span && span->hasFirst && span->hasSecond
                           ? ApplyZoom(box, TrackRect{std::min(span->firstX, span->secondX), std::max(span->firstY, span->secondY),
                                                      std::max(span->firstX, span->secondX), std::min(span->firstY, span->secondY)})
                           : CropFromItem(*chain, box);
        // ApplyViewAngles stands on the left of the || so that it still runs when the zoom or the
        // crop has already changed something.
        if (OffersRotation())
            if (const TrackParam* angles = chain->Find(kTrackViewAngles)) changed = ApplyViewAngles(angles->theta, angles->phi) || changed;
        if (resized) {
            // The new box: height above the baseline and depth below it.
            const std::int32_t depth = std::max(0, -result.bottom);
            // The height passed is the whole box, depth included. A result from 80 down to -20
            // gives height 100 and depth 20, which PlaceOnLine splits again into 80 above the
            // baseline and 20 below.
            SetBoxSize(result.right - result.left, result.top - result.bottom, depth, state);
            changed = true;
        }
        if (changed) {
            if (undoText) *undoText = TextString(before.GetData() ? before.GetData() : "", static_cast<int>(before.GetLength()));
            status |= 0x100000;
        }
    }
    // The handles show again after a drag that changed nothing; a changed
    // frame is painted afresh by the view, and its trackers with it.
    if (!(status & 0x100000)) trackers_->Draw(*chain, 3);
    return status;
}

// The defaults for a frame without a picture of its own. Answering false tells TrackMouse and
// BuildTrackParams that there is nothing to place or change.
bool FrameBaseNode::PictureRectIn(const TrackRect&, TrackRect&) const { return false; }
bool FrameBaseNode::ApplyViewAngles(std::int32_t, std::int32_t) { return false; }
bool FrameBaseNode::ApplyZoom(const TrackRect&, const TrackRect&) { return false; }
bool FrameBaseNode::SetPictureRect(const TrackRect&, const TrackRect&) { return false; }

// Adds to the chain the items that BuildTrackers and the trackers look up: the choice lists for
// the two palettes and the picture's rectangle. It runs for every event, before the trackers are
// updated, so the items follow the frame's present state.
void FrameBaseNode::BuildTrackParams(TrackParam& chain, const TrackRect& box) const
{
    if (OffersTools()) {
        auto tools = std::make_unique<TrackParam>(kTrackChoiceList, TrackRect{}, 0x8000, 0, 4);
        if (OffersPictureMove()) tools->labels.emplace_back(11509, 11510);
        if (OffersRotation()) tools->labels.emplace_back(11507, 11508);
        if (OffersZoom()) {
            tools->labels.emplace_back(11501, 11502);
            tools->labels.emplace_back(11503, 11504);
        }
        // The order of adding decides the starting tool: moving the picture if it is offered, else
        // rotation, else zoom. With nothing to offer the list is left out altogether.
        if (!tools->labels.empty()) {
            tools->currentId = tools->labels.front().first;
            chain.Append(tools);
        }
    }
    auto second = std::make_unique<TrackParam>(kTrackChoiceList, TrackRect{}, 0x8000, 0, 2);
    second->labels.emplace_back(11505, 11506);
    if (OffersExtraChoice()) second->labels.emplace_back(11516, 11517);
    chain.Append(second);
    TrackRect picture;
    // The rectangle starts where the picture stands now. CropFromItem later compares it with the
    // same calculation to see whether it was dragged.
    if (PictureRectIn(box, picture)) {
        auto content = std::make_unique<TrackParam>(kTrackContentRect, picture, 0x8000, 0, 0);
        chain.Append(content);
    }
}

// Builds the tree for one view and replaces an earlier one. The chain must already have been
// through BuildTrackParams, since the palettes and the picture drag take their lists and rectangle
// from it.
void FrameBaseNode::BuildTrackers(TrackParam& chain, std::uint32_t key, std::int32_t unit)
{
    trackers_ = std::make_unique<FrameTracker>(*this, key, unit);
    auto area = std::make_unique<FrameAreaTracker>(trackers_.get());
    area->AddChild(std::make_unique<SizingHandles>(area.get()));
    // The tools come after the handles: a press on the frame still moves
    // and sizes it; the palettes and tools take what the handles leave.
    if (OffersTools()) {
        const std::int32_t cell = 16 * std::max<std::int32_t>(1, unit);
        auto tools = std::make_unique<ToolArea>(6, chain, area.get());
        // The palette shows the first tool chosen; the area uses it as its
        // default tool until another is chosen.
        auto add = [&](std::unique_ptr<Tracker> tool) { tools->AddChild(std::move(tool)); };
        tools->AddChild(std::make_unique<ToolPalette>(4, chain, cell, cell, tools.get()));
        TrackRect picture;
        // The drag needs a start rectangle, so a frame that offers the move but has no picture
        // rectangle in the chain gets no such tracker.
        if (OffersPictureMove() && chain.GetRect(kTrackContentRect, picture))
            add(std::make_unique<RectDragTracker>(10, picture, TrackRect{INT_MIN, INT_MAX, INT_MAX, INT_MIN}, 0x0101, tools.get()));
        if (OffersRotation()) add(std::make_unique<RotationTracker>(chain, tools.get()));
        if (OffersZoom()) add(std::make_unique<ZoomBoxTracker>(chain, tools.get()));
        if (OffersPictureArea()) add(std::make_unique<PictureAreaTracker>(chain, tools.get()));
        tools->AddChild(std::make_unique<ToolPalette>(2, chain, cell, cell, tools.get()));
        area->AddChild(std::move(tools));
    }
    trackers_->AddChild(std::move(area));
}

// Turns a dragged picture rectangle into a new crop. The picture's place is calculated afresh and
// compared first, so a click that moved nothing leaves the crop and its wording alone.
bool FrameBaseNode::CropFromItem(TrackParam& chain, const TrackRect& box)
{
    TrackRect content, picture;
    if (!chain.GetRect(kTrackContentRect, content) || !PictureRectIn(box, picture)) return false;
    if (content.left == picture.left && content.top == picture.top && content.right == picture.right && content.bottom == picture.bottom)
        return false;
    return SetPictureRect(box, content);
}

// Clearing happens before setting, so a bit given in both ends up set. Options 6 with set 1 and
// clear 2 become 5. The old value is returned so that a caller can put it back.
std::uint16_t FrameBaseNode::ChangeOptions(std::uint16_t set, std::uint16_t clear)
{
    const std::uint16_t previous = options_;
    options_ = static_cast<std::uint16_t>(set | (options_ & ~clear));
    return previous;
}

// Where floating or displayed frames are not allowed, modes 2 and 3 fall back to 1. The placement
// text is renewed as well, because GetRangeText prefers it and would otherwise write the old mode.
// Allowing placement again does not bring the former mode back.
void FrameBaseNode::SetPlacementAllowed(bool allowed)
{
    placementAllowed_ = allowed ? 1 : 0;
    if (!allowed && (placement_.mode == 2 || placement_.mode == 3)) {
        placement_.mode = 1;
        placementText_ = placement_.Format();
        SetRecordValueTree(0, 0, true);
    }
}

FrameBaseNode::SizeRecord FrameBaseNode::Size() const
{
    // The dimension read in millimetres, times 100 plus one half, truncated.
    auto hundredths = [](const DimenValue& value) {
        const double millimetres = DimenFromScaled(kUnitMm, value.Value()) / 65536.0;
        return static_cast<std::int64_t>(millimetres * 100 + 0.5);
    };
    SizeRecord record;
    record.width = hundredths(width_);
    record.height = hundredths(height_);
    return record;
}

// Fills a block with the present state, and ApplyProperties later compares against it to find what
// was edited. Sizes are in device units of the given state and are 0 without one, so the block
// should be applied with the same state. Captions go over as copies owned by the block.
void FrameBaseNode::FillProperties(FrameProperties& block, TextDrawState* state) const
{
    const TextString placement = placementText_.IsEmpty() ? placement_.Format() : placementText_;
    block.SetPlacementText(placement.c_str());
    block.width = ToDevice(width_, state);
    block.height = ToDevice(height_, state);
    block.depth = ToDevice(depth_, state);
    block.unit = static_cast<std::uint16_t>(width_.Unit() & 0x7FFF);
    // The frame may float only outside mathematics, the same test of the style's high byte that
    // the constructor uses.
    block.mayFloat = (Argument() >> 8) == 0 ? 1 : 0;
    block.captions = captions_;
    block.captionAbove = captionAbove_ ? std::make_unique<FrameCaption>(*captionAbove_, block.context) : nullptr;
    block.captionBelow = captionBelow_ ? std::make_unique<FrameCaption>(*captionBelow_, block.context) : nullptr;
    block.fileBase.reset();
    block.fileExtension.reset();
    block.fileFlags = 0;
    block.SetNameIfDifferent(&name_);
    block.SetLabelIfDifferent(&label_);
}

// Takes over what differs between an accepted block and the frame, and reports through changed
// whether anything did. The answer is 1 normally, 17 when the mode became 1 and 25 when it became
// another one. A block that was not accepted changes nothing.
int FrameBaseNode::ApplyProperties(const FrameProperties& block, TextDrawState* state, bool& changed)
{
    changed = false;
    if ((block.changes & FrameProperties::kAccepted) != FrameProperties::kAccepted) return 1;
    int result = 1;
    if (block.PlacementText()) {
        const FramePlacement before = placement_;
        placement_.Parse(block.PlacementText(), 1, Kind(), (Argument() >> 8) != 0);
        if (placement_.mode != before.mode) {
            result = placement_.mode == 1 ? 17 : 25;
            changed = true;
        } else if (placement_.floatWhere != before.floatWhere || placement_.options != before.options) {
            changed = true;
        }
        // A text that is only worded differently is kept for writing, although by itself it does
        // not count as a change.
        if (changed || placementText_.str() != block.PlacementText()) placementText_ = block.PlacementText();
    }
    // Both sides are compared in device units, so a size nobody touched matches exactly and keeps
    // its unit and wording. Writing it back regardless would round it to whole device units.
    if (state &&
        (block.width != ToDevice(width_, state) || block.height != ToDevice(height_, state) || block.depth != ToDevice(depth_, state))) {
        SetBoxSize(block.width, block.height, block.depth, *state);
        changed = true;
    }
    if (block.changes & FrameProperties::kCaptionsChanged) {
        // Captions can come back edited in two ways. A changed text wins and is parsed anew, and
        // is then also what gets written. Otherwise the caption objects are compared by their
        // written form, and if they differ they are copied and captionsEdited_ makes GetRangeText
        // write from the objects rather than from captions_.
        if (block.captions.str() != captions_.str()) {
            // The pages changed the captions' text.
            captions_ = block.captions;
            captionsEdited_ = false;
            ParseCaptions(captions_, block.context, captionAbove_, captionBelow_);
            changed = true;
        } else if (WrittenCaptions(block.captionAbove.get(), block.captionBelow.get()) !=
                   WrittenCaptions(captionAbove_.get(), captionBelow_.get())) {
            auto copy = [&block](const FrameCaption* caption) {
                // An empty caption is stored as none at all, so the bits set below depend only on
                // whether a pointer is there.
                return caption && !caption->IsEmpty(true) ? std::make_unique<FrameCaption>(*caption, block.context) : nullptr;
            };
            captionAbove_ = copy(block.captionAbove.get());
            captionBelow_ = copy(block.captionBelow.get());
            captionsEdited_ = true;
            changed = true;
        }
        placement_.captionAndLabel &= static_cast<std::uint16_t>(~3);
        if (captionBelow_) placement_.captionAndLabel |= 1;
        if (captionAbove_) placement_.captionAndLabel |= 2;
    }
    // The old label group is dropped because GetRangeText would write it in place of the new
    // label. Bits 4 and 8 tell the two label forms apart; an edited label takes the \Qlb form, and
    // an empty one leaves both bits clear.
    if (block.label.str() != label_.str()) {
        label_ = block.label;
        labelGroup_.Empty();
        placement_.captionAndLabel &= static_cast<std::uint16_t>(~0xC);
        if (!label_.IsEmpty()) placement_.captionAndLabel |= 4;
        changed = true;
    }
    if (block.name.str() != name_.str()) {
        name_ = block.name;
        changed = true;
    }
    if (changed) SetRecordValueTree(0, 0, true);
    return result;
}

// Reads a whole frame back from markup as GetRangeText writes it, such as the undo text of
// TrackMouse. The first token has to be the control word; on anything else the frame is untouched
// and the answer is false. The frame's own style is kept.
bool FrameBaseNode::RestoreFrom(const TextString& native, DocumentContext* context)
{
    TextRun scanner(native.c_str(), native.GetLength(), context ? context->DocumentTags() : nullptr);
    const int kind = scanner.Next();
    if (kind != kTokControlWord && kind != kTokCommand) return false;
    scanner.Token().consumed = 1;
    const std::uint16_t answer = ReadContent(context, Argument(), &scanner);
    SetRecordValueTree(0, 0, true);
    return answer == 0;
}

std::unique_ptr<KeyedRecord> FrameBaseNode::NewRecord(DeviceKey key) const { return std::make_unique<KeyedValueRecord>(key); }

// Puts the size into slots 3 to 6, where ApplyRequestAt looks for it. Unlike the device sizes of
// the block these need no drawing state and suffer no device rounding.
void FrameBaseNode::PutExactSize(EngineRequest& pages) const
{
    // Values are in 1/65536 of a point with 72.27 points to the inch, so one inch, 72.27 * 65536,
    // comes out as 1440.
    auto twips = [](const DimenValue& v) { return static_cast<std::int32_t>(std::lround(v.Value() / 65536.0 / 72.27 * 1440)); };
    const std::int32_t code = width_.UnitCode();
    pages.SetInteger(3, twips(width_));
    pages.SetInteger(4, twips(height_));
    pages.SetInteger(5, code == kUnitCm || code == kUnitMm ? 2 : code == kUnitPc ? 3 : code == kUnitPt || code == kUnitBp ? 4 : 1);
    pages.SetInteger(6, twips(depth_));
}

// Stores a size given in twips in the page's own unit. 1440 twips are 2.54 centimetres, 6 picas or
// 72 points; in inches 1000 twips are 0.6944 and are stored as 0.69. The old texts are dropped so
// that the new values are the ones written.
void FrameBaseNode::SetSizeFromTwips(std::int32_t width, std::int32_t height, int unit, std::int32_t depth)
{
    // The page's units: 1 inches, 2 centimetres, 3 picas, 4 points.
    const std::int32_t dimenUnit = unit == 2 ? kUnitCm : unit == 3 ? kUnitPc : unit == 4 ? kUnitBp : kUnitIn;
    const double perTwip = unit == 2 ? 2.54 / 1440 : unit == 3 ? 1.0 / 240 : unit == 4 ? 1.0 / 20 : 1.0 / 1440;
    auto fixed = [perTwip](std::int32_t twips) {
        // Hundredths of the unit, as the page shows them.
        const double value = std::round(twips * perTwip * 100) / 100;
        return static_cast<std::int32_t>(std::lround(value * 65536));
    };
    width_.SetValue(dimenUnit, fixed(width));
    height_.SetValue(dimenUnit, fixed(height));
    // An offset left as it was keeps the unit it was written in.
    if (std::lround(depth_.Value() / 65536.0 / 72.27 * 1440) != depth) {
        depth_.SetValue(dimenUnit, fixed(depth));
        depthText_.Empty();
    }
    widthText_.Empty();
    heightText_.Empty();
    emptySizes_ = 0;
    SetRecordValueTree(0, 0, true);
}

bool FrameBaseNode::PictureNaturalSize(std::int32_t&, std::int32_t&) const { return false; }

// Takes the detour through a dimension text so that the picture's size is converted by the same
// route as the frame's own sizes. On false both results are 0.
bool FrameBaseNode::PictureExtentInView(TextDrawState& state, std::int32_t& width, std::int32_t& height) const
{
    width = height = 0;
    std::int32_t pw = 0, ph = 0;
    if (!PictureNaturalSize(pw, ph) || pw <= 0 || ph <= 0) return false;
    width = ToDevice(DimenValue(MillimetreText(pw), 0), &state);
    height = ToDevice(DimenValue(MillimetreText(ph), 0), &state);
    return true;
}
void FrameBaseNode::DrawPicture(TextDrawState&, const DrawRect&) {}
void FrameBaseNode::WriteProperties(ByteBuffer&) const {}
std::uint16_t FrameBaseNode::ReadProperties(DocumentContext*, const TextString&) { return 0; }

// The output is overwritten even when the answer is false; it is then empty.
bool FrameBaseNode::GetKeyText(TextString& out) const
{
    out = label_;
    return !label_.IsEmpty();
}

// Reads up to seven brace groups in the order placement, width, height, depth, captions, label,
// name, and after them the derived frame's properties. Reading stops at the first group that is
// missing, and the later fields then get their empty values, except for the sizes, which stay as
// they are. Without a scanner the answer is kReadMalformed.
std::uint16_t FrameBaseNode::ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner)
{
    if (!scanner) return kReadMalformed;
    scanner->Token().consumed = 1;
    const char* text = scanner->Text();
    const int length = scanner->Length();
    int pos = scanner->Position();
    TextString groups[7];
    int count = 0;
    for (; count < 7; ++count)
        if (!objtext::ReadBracedArgument(text, length, pos, groups[count], false)) break;
    // Placement
    placementText_ = count > 0 ? groups[0] : TextString();
    // Plot frames are figures of their own kind.
    placement_.Parse(count > 0 ? groups[0].c_str() : nullptr, Kind() == kKindGeoSpace ? 3 : 1, Kind(), (style >> 8) != 0);
    // Width, height, depth: kept as written.
    TextString* texts[3] = {&widthText_, &heightText_, &depthText_};
    // Group i + 1 belongs to size i, since group 0 is the placement. The two arrays have to stay
    // in the same order, which is also the order of the bits in emptySizes_.
    DimenValue* values[3] = {&width_, &height_, &depth_};
    emptySizes_ = 0;
    for (int i = 0; i < 3; ++i) {
        if (count > i + 1) {
            *texts[i] = groups[i + 1];
            *values[i] = groups[i + 1].IsEmpty() ? DimenValue() : DimenValue(groups[i + 1], 0);
            // Remembers that a size was written as {}, with bit 1 for width, 2 for height and 4
            // for depth. GetRangeText then writes {} again and not a formatted zero.
            if (groups[i + 1].IsEmpty()) emptySizes_ |= static_cast<std::uint8_t>(1u << i);
        }
    }
    captions_ = count > 4 ? groups[4] : TextString();
    captionsEdited_ = false;
    ParseCaptions(captions_, context, captionAbove_, captionBelow_);
    if (captionBelow_) placement_.captionAndLabel |= 1;
    if (captionAbove_) placement_.captionAndLabel |= 2;
    labelGroup_ = count > 5 ? groups[5] : TextString();
    label_.Empty();
    if (!labelGroup_.IsEmpty()) {
        int at = 4;
        TextString inner;
        // The four characters of the marker are skipped, so the braces are read from index 4:
        // "\\Qlt{fig1}" gives the label fig1 and bit 8. A group in any other form is taken whole
        // as the label, with bit 4. The group itself is kept for writing.
        if ((std::strncmp(labelGroup_.c_str(), "\\Qlb", 4) == 0 || std::strncmp(labelGroup_.c_str(), "\\Qlt", 4) == 0) &&
            objtext::ReadBracedArgument(labelGroup_.c_str(), labelGroup_.GetLength(), at, inner, false)) {
            label_ = inner;
            placement_.captionAndLabel |= labelGroup_[3] == 't' ? 8 : 4;
        } else {
            label_ = labelGroup_;
            placement_.captionAndLabel |= 4;
        }
    }
    name_ = count > 6 ? groups[6] : TextString();
    // The position is set before the eighth group is tried, so a frame without one leaves the
    // scanner just behind the name.
    scanner->SetPosition(pos);
    if (count < 7) return 0;
    // The eighth group: the derived frame's properties.
    TextString argument;
    if (!objtext::ReadBracedArgument(text, length, pos, argument, false)) return 0;
    scanner->SetPosition(pos);
    return ReadProperties(context, argument);
}

// Writes the control word and eight groups in the order ReadContent reads them. Wherever the text
// that was read is still there it is used, so an unedited frame keeps its wording. Empty groups
// are written as {}, because the reader knows the groups only by their position. The answer is the
// number of characters added.
int FrameBaseNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain*, AttrChain*)
{
    const std::uint32_t before = buffer.GetLength();
    objtext::AppendControlWord(buffer, kFrameCode);
    TextString placement = placementText_;
    if (placement.IsEmpty()) placement = placement_.Format();
    buffer.AppendText("{");
    objtext::Append(buffer, placement);
    auto dimension = [this](const TextString& text, const DimenValue& value, int bit) {
        // Text that was read comes first, then a size known to have been empty; only otherwise is
        // the number formatted. Every change of size must therefore clear both the texts and
        // emptySizes_.
        if (!text.IsEmpty() || (emptySizes_ & bit)) return text;
        TextString formatted;
        value.FormatText(formatted, false);
        return formatted;
    };
    buffer.AppendText("}{");
    objtext::Append(buffer, dimension(widthText_, width_, 1));
    buffer.AppendText("}{");
    objtext::Append(buffer, dimension(heightText_, height_, 2));
    buffer.AppendText("}{");
    objtext::Append(buffer, dimension(depthText_, depth_, 4));
    buffer.AppendText("}{");
    // The captions are passed in the places where they are shown. For a frame that does not float
    // this writes its single caption as the lower one.
    if (captionsEdited_) buffer.AppendText(WrittenCaptions(GetCaption(true), GetCaption(false), placement_.mode == 3).c_str());
    else objtext::Append(buffer, captions_);
    buffer.AppendText("}{");
    if (!labelGroup_.IsEmpty()) {
        objtext::Append(buffer, labelGroup_);
    } else if (!label_.IsEmpty()) {
        buffer.AppendText((placement_.captionAndLabel & 8) ? "\\Qlt{" : "\\Qlb{");
        objtext::Append(buffer, label_);
        buffer.AppendText("}");
    }
    buffer.AppendText("}{");
    objtext::Append(buffer, name_);
    buffer.AppendText("}");
    ByteBuffer properties;
    WriteProperties(properties);
    buffer.AppendText("{");
    buffer.AppendBuffer(properties);
    buffer.AppendText("}");
    state.separator = 0;
    return static_cast<int>(buffer.GetLength() - before);
}

// Stores a size in device units, the height including the depth. The width's unit is used for all
// three values, with points in place of a unit outside 0 to 10. The old texts have to go, or
// GetRangeText would still write them.
void FrameBaseNode::SetBoxSize(std::int32_t width, std::int32_t height, std::int32_t depth, TextDrawState& state)
{
    DimenDevice device(state);
    const std::int32_t unit = width_.Unit() >= 0 && width_.Unit() <= 10 ? width_.Unit() : kUnitPt;
    width_.SetFromDevice(width, unit, &device);
    height_.SetFromDevice(height, unit, &device);
    depth_.SetFromDevice(depth, unit, &device);
    widthText_.Empty();
    heightText_.Empty();
    depthText_.Empty();
    emptySizes_ = 0;
    SetRecordValueTree(0, 0, true);
}

// Tells which side of the frame a point belongs to. With a width of 100 and a point within the
// box's rows, x = 30 gives 0 with the offset at the left end, x = 70 gives 1 with 100 added, and x
// = 120 gives -1 with 100 added. An unknown key counts as a width of 0.
int FrameBaseNode::PositionFromPoint(DeviceKey key, std::int32_t& x, std::int32_t y, bool horizontalOnly, std::int32_t& offset) const
{
    const KeyedRecord* record = FindRecord(key);
    // The frame draws no border (B = C = 0) and its captions are kept as
    // text, so the content span is the box.
    const std::int32_t width = record ? record->extent.width : 0;
    const std::int32_t border = 0, second = 0;
    const std::int32_t start = border;
    const std::int32_t span = width - 2 * border;
    const bool apart = placement_.mode == 2 || placement_.mode == 3;
    if (horizontalOnly) {
        // Looking only at the horizontal place, a frame in the line always answers -1: in the
        // right half its width goes to the offset, in the left half it is taken off x.
        if (!apart) {
            if (x > start + span / 2) offset += width;
            else x -= width;
            return -1;
        }
        if (x > start + span / 2) {
            offset = start + span;
            return 1;
        }
        offset += start;
        return 0;
    }
    const std::int32_t height = record ? record->extent.height : 0;
    const std::int32_t depth = record ? record->extent.depth : 0;
    // Here y grows upward from the baseline. The rows matter only for a displayed or floating
    // frame; a frame in the line accepts a point at any height.
    const bool inRows = y <= height && y >= -depth;
    const std::int32_t s = apart ? start - 4 * second : start;
    const std::int32_t e = apart ? span + 4 * second : span;
    if (x < s) return -1;
    if (x < s + e / 2 && (!apart || inRows)) {
        offset += s - second;
        return 0;
    }
    if (x > s + e || (apart && !inRows)) {
        offset += width;
        return -1;
    }
    offset += start + span + second;
    return 1;
}

// The box in drawing coordinates, where y grows downward from the baseline, so the top is
// negative. Captions are not included, and an unknown key gives an empty rectangle.
DrawRect FrameBaseNode::BoxOf(DeviceKey key) const
{
    const KeyedRecord* record = FindRecord(key);
    if (!record) return DrawRect{};
    return DrawRect{0, -record->extent.height, record->extent.width, record->extent.depth};
}

// Measures the frame for one device key, or reuses the record when it is valid and the style has
// not changed. A new style is stored first, since the next call compares against it. Each of
// extent and line may be null and is then left out.
void FrameBaseNode::PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line, void*)
{
    KeyedRecord* record = GetRecord(key);
    if (record->valid && style == Argument()) {
        if (line) line->AddWidth(record->extent.width + 2 * record->Value3());
    } else {
        SetArgument(style);
        Extent measured;
        std::int32_t w = ToDevice(width_, drawState);
        std::int32_t h = ToDevice(height_, drawState);
        const std::int32_t d = ToDevice(depth_, drawState);
        // Only the missing side is replaced; a width that was given stays when the height has to
        // come from the picture.
        if ((w <= 0 || h <= 0) && drawState) {
            // No size given: the picture's size in the view, else one inch.
            std::int32_t pw = 0, ph = 0;
            if (!PictureExtentInView(*drawState, pw, ph) || pw <= 0 || ph <= 0) pw = ph = ToDevice(DimenValue("1in", 3), drawState);
            if (w <= 0) w = pw;
            if (h <= 0) h = ph;
        }
        measured.width = std::max(0, w);
        // The stored height includes the depth: 100 with a depth of 20 becomes 80 above the
        // baseline and 20 below. Clamping the depth to the height keeps the part above from
        // turning negative.
        measured.depth = std::clamp(d, 0, std::max(0, h));
        measured.height = std::max(0, h) - measured.depth;
        record->SetExtent(measured, 1);
        record->valid = 1;
        // This has to follow SetExtent, because the captions are laid out to the width stored in
        // the record.
        LayoutCaptions(record, drawState);
        if (line) {
            line->useWidthB = 1;
            line->widthB = 0;
        }
    }
    if (extent) {
        Extent whole;
        GetExtent(whole, key);
        extent->Set(whole, 0, 0, 0);
    }
}

void FrameBaseNode::LayoutCaptions(KeyedRecord* record, TextDrawState* state)
{
    // values: 0 the room the caption above takes, 1 the room the caption
    // below takes, 2 the box's offset from the left end of the whole.
    record->SetValue1(0);
    record->SetValue2(0);
    record->SetValue3(0);
    FrameCaption* above = GetCaption(true);
    FrameCaption* below = GetCaption(false);
    // The three values were cleared first, so a frame whose captions were removed gives up their
    // room here.
    if ((!above || above->IsEmpty(true)) && (!below || below->IsEmpty(true))) return;
    const bool floating = placement_.mode == 3;
    const std::int32_t width = record->extent.width;
    const std::int32_t gap = ToDevice(DimenValue("4pt", 3), state);
    // A narrow frame still gives its caption the room of a few words.
    std::int32_t room = width;
    if (state) {
        DrawExtent sample;
        // The font has to be selected before the sample is measured, or the width would belong to
        // whatever font was in use.
        state->RealizeFont();
        objtext::MeasureLabel(*state, "Sample text width", sample);
        room = std::max(room, sample.width);
    }
    std::int32_t widest = width;
    for (FrameCaption* caption : {above, below}) {
        if (!caption || caption->IsEmpty(true)) continue;
        // The caption is broken to the room found above, which may be wider than the frame, and
        // its height, depth and the gap make up the space it takes.
        const Extent extent = caption->Measure(record->key, state, room, floating);
        widest = std::max(widest, extent.width);
        const std::int32_t room = extent.height + extent.depth + gap;
        if (caption == above) record->SetValue1(room);
        else record->SetValue2(room);
    }
    // With a box 100 wide and a caption 160 wide the offset is 30 on each side, and GetExtent then
    // reports 160.
    record->SetValue3((widest - width) / 2);
}

// Gives the size of the whole: the box with the room of its captions added above, below and on
// both sides. A key that was never measured gives an empty extent.
void FrameBaseNode::GetExtent(Extent& out, DeviceKey key)
{
    const KeyedRecord* record = FindRecord(key);
    out = record ? record->extent : Extent{};
    if (!record) return;
    out.height += record->Value1();
    out.depth += record->Value2();
    out.width += 2 * record->Value3();
}

// Paints the captions, the picture and any trackers of this view, then moves the point past the
// frame. The coordinates grow downward with whole.y on the baseline. Without a state or a record
// nothing is painted, but the point, skip and room are still updated.
void FrameBaseNode::Draw(TextDrawState* state, DrawPoint& whole, AttrChain*, std::int32_t& skip, std::int32_t& room)
{
    const KeyedRecord* record = FindRecord(state ? state->Key() : 0);
    const std::int32_t width = record ? record->extent.width : 0;
    // The box stands centred under and over the captions.
    const std::int32_t offset = record ? record->Value3() : 0;
    DrawPoint origin = whole;
    origin.x += offset;
    if (state && record) {
        const FrameCaption* above = GetCaption(true);
        const FrameCaption* below = GetCaption(false);
        const std::int32_t centre = origin.x + width / 2;
        if (above && record->Value1() > 0) {
            Extent shown;
            if (const ListNode* list = above->Shown(); list && list->FindRecord(state->Key()))
                shown = list->FindRecord(state->Key())->extent;
            // Puts the top of the caption at the top of its room, so the gap included in that room
            // ends up between the caption and the box. The extent is looked up by key, and without
            // one the caption is placed as if it had no size.
            above->Draw(state, DrawPoint{centre - shown.width / 2, origin.y - record->extent.height - record->Value1() + shown.height});
        }
        if (below && record->Value2() > 0) {
            Extent shown;
            if (const ListNode* list = below->Shown(); list && list->FindRecord(state->Key()))
                shown = list->FindRecord(state->Key())->extent;
            // The same from the other side: the caption's lowest edge meets the end of its room
            // and the gap lies directly under the box.
            below->Draw(state, DrawPoint{centre - shown.width / 2, origin.y + record->extent.depth + record->Value2() - shown.depth});
        }
    }
    // While a sizing drag shows, the frame itself is not drawn.
    if (state && record && width > 0 && !(stateFlags_ & 0x800)) {
        const DrawRect box{origin.x, origin.y - record->extent.height, origin.x + width, origin.y + record->extent.depth};
        DrawPicture(*state, box);
    }
    if (state && record) {
        // TrackMouse gets no position of its own and takes it from here, matched by key, for
        // events that follow this painting.
        trackerOriginKnown_ = true;
        trackerOriginKey_ = state->Key();
        trackerOrigin_ = origin;
    }
    if (state && record && trackers_ && trackers_->Key() == static_cast<std::uint32_t>(state->Key())) {
        // The view was painted afresh: the trackers' images are drawn anew.
        std::unique_ptr<TrackParam> chain = TrackParam::Event(state, 0, 0, 0, false, static_cast<std::uint32_t>(state->Key()));
        chain->hasOrigin = true;
        chain->originX = origin.x;
        chain->originY = origin.y;
        auto frameRect = std::make_unique<TrackParam>(kTrackFrameRect, TrackRect{0, record->extent.height, width, -record->extent.depth},
                                                      0x8000, 0, 0);
        chain->Append(frameRect);
        trackers_->Update(*chain);
        trackers_->Draw(*chain, 7);
    }
    // The advance includes the overhang of the captions on both sides, in agreement with
    // GetExtent. What was to be skipped is settled against the remaining room and then cleared.
    const std::int32_t advance = width + 2 * offset;
    whole.x += advance;
    room += skip - advance;
    skip = 0;
}

// ---- FrameNode ---------------------------------------------------------------------------

FrameNode::FrameNode(std::uint16_t style) : FrameNode(kKindFrameNode, style) {}

FrameNode::FrameNode(std::int32_t kind, std::uint16_t style) : FrameBaseNode(kind, style)
{
    // The crop starts as the whole picture, 0 to 1 on both axes. The two marks that an axis is
    // cropped are not set here, so a new frame writes no crop keys.
    horizontal_[0].Set(0);
    horizontal_[1].Set(1);
    vertical_[0].Set(0);
    vertical_[1].Set(1);
    // A new frame follows the document's display mode.
    flags_ = kUseDefaultDisplay | static_cast<std::uint32_t>(gDefaultDisplayMode & 3);
}

FrameNode::FrameNode(const FrameNode& other, DocumentContext* context)
    : FrameBaseNode(other), flags_(other.flags_), hasHorizontal_(other.hasHorizontal_), hasVertical_(other.hasVertical_),
      originalWidth_(other.originalWidth_), originalHeight_(other.originalHeight_), aliasSeen_(other.aliasSeen_)
{
    // The base constructor leaves the caption objects empty, so they are copied here.
    CopyCaptionsFrom(other, context);
    for (int i = 0; i < 2; ++i) {
        horizontal_[i] = other.horizontal_[i];
        vertical_[i] = other.vertical_[i];
    }
    if (other.link_) {
        // The table's context word is 0 only while the link is copied, and is restored afterwards
        // so that later work on the table does not notice.
        FrameGraphicsTable* table = other.link_->Table();
        const std::uint32_t previous = table ? table->SetContextWord(0) : 0;
        link_ = std::make_unique<FrameGraphicLink>(*other.link_, context);
        if (table) table->SetContextWord(previous);
    } else if (other.rawArgument_) {
        flags_ &= ~0x303u;
    }
    // A kept argument goes with the copy (a link that holds no picture
    // keeps one too).
    if (other.rawArgument_) rawArgument_ = std::make_unique<TextString>(*other.rawArgument_);
    if (other.shown_) {
        std::unique_ptr<Element> copy = other.shown_->Clone(context);
        // The picture shown is always a FrameNode or a class derived from it, as FindShownPicture
        // makes no other, which is what the cast relies on. Ownership passes to the copy.
        shown_.reset(static_cast<FrameNode*>(copy.release()));
    }
}

FrameNode::~FrameNode()
{
    // The link lets go of its graphics object before the pointer deletes the link itself.
    if (link_) link_->Release();
}

// Masked to two bits because the mode serves as an index into four names.
void FrameNode::SetDefaultDisplayMode(int mode) { gDefaultDisplayMode = mode & 3; }
int FrameNode::DefaultDisplayMode() { return gDefaultDisplayMode; }

std::unique_ptr<Element> FrameNode::Clone(DocumentContext* context) const { return std::make_unique<FrameNode>(*this, context); }

// The label comes first; a frame without one is known by the path of its picture file.
bool FrameNode::GetKeyText(TextString& out) const
{
    if (FrameBaseNode::GetKeyText(out)) return true;
    return link_ && link_->GetFilePath(out);
}

// Creates the link on first use. Having a link does not mean having a picture: ReadProperties
// makes one for any \special block, so users ask HoldsObject as well.
FrameGraphicLink& FrameNode::EnsureLink(DocumentContext* context)
{
    if (!link_) link_ = std::make_unique<FrameGraphicLink>(FrameGraphicsOf(context));
    return *link_;
}

void FrameNode::TakePictureFile(const TextString& path, DocumentContext* context)
{
    FrameGraphicLink& link = EnsureLink(context);
    link.SetFileFromText(path, false, false, context);
    link.AddFileProperty(30);
    // Without this flag WriteProperties would leave out valid_file, and on reading the file name
    // would then be passed over by ApplyProperty.
    flags_ |= kFileValid;
}

// Reads the last group in one of two forms, a \special block of keys or an older \GRAPHICS command
// that names a file. Anything else is kept as raw text and searched for a picture to show. The
// answer is always 0, so an unknown argument does not make the frame unreadable.
std::uint16_t FrameNode::ReadProperties(DocumentContext* context, const TextString& argument)
{
    const char* text = argument.c_str();
    const int length = argument.GetLength();
    int at = 0;
    while (at < length && static_cast<unsigned char>(text[at]) <= ' ') ++at;
    if (at < length && text[at] == '\\') {
        // The word with its backslash is 8 characters long, so the braces are looked for from
        // there.
        if (at + 8 <= length && BeginsNoCase(text + at + 1, "special")) {
            int p = at + 8;
            TextString block;
            if (objtext::ReadBracedArgument(text, length, p, block, false)) {
                // The block with its braces, as the parser reads lists.
                const TextString full = TextString("{") + block + "}";
                EnsureLink(context).AddFileProperty(30);
                // The parser's callback receives only the node and a value, so the context is
                // passed through this member, which is set just for the time of parsing.
                readContext_ = context;
                auto consumer = [](void* self, const PropListValue& value) { return static_cast<FrameNode*>(self)->ApplyProperty(value); };
                PropListParser parser(full.c_str(), full.GetLength(), 0, 0, this, consumer, kAnsiCodePage);
                parser.Parse();
                readContext_ = nullptr;
            }
        } else if (at + 11 <= length && (BeginsNoCase(text + at + 1, "GRAPHICSPS") || BeginsNoCase(text + at + 1, "GRAPHICSHP"))) {
            // The older form: \GRAPHICSxx{... \FILENAME{path} or \ALIAS{n} ...}
            int p = at + 11;
            TextString inner;
            if (objtext::ReadBracedArgument(text, length, p, inner, false)) {
                const char* s = inner.c_str();
                // Looks for the first \FILENAME or \ALIAS and stops there, whether or not its
                // braces can be read. Other commands are passed over one backslash at a time.
                for (int i = 0; i < inner.GetLength(); ++i) {
                    if (s[i] != '\\') continue;
                    const bool file = BeginsNoCase(s + i + 1, "FILENAME");
                    const bool alias = !file && BeginsNoCase(s + i + 1, "ALIAS");
                    if (!file && !alias) continue;
                    int q = i + 1 + (file ? 8 : 5);
                    TextString name;
                    if (objtext::ReadBracedArgument(s, inner.GetLength(), q, name, false)) {
                        FrameGraphicLink& link = EnsureLink(context);
                        link.SetFileFromText(name, alias, false, context);
                        link.AddFileProperty(30);
                        flags_ |= kFileValid;
                    }
                    break;
                }
            }
        }
    }
    // A frame without a link is a container for text: the argument is kept whole for
    // WriteProperties, and the first picture found in it is shown.
    if (!link_) {
        rawArgument_ = std::make_unique<TextString>(argument);
        flags_ &= ~0x303u;
        FindShownPicture(argument, context);
    } else if (!link_->HoldsObject()) {
        // Nothing of the block could be given to a graphics object (no
        // valid picture key, or no graphics table): the text is kept and
        // written back as it was, so that nothing of it is lost.
        rawArgument_ = std::make_unique<TextString>(argument);
    }
    return 0;
}

// Takes one key of the \special block. The order of keys matters: valid_file has to come before
// the file name or alias, since these act only when the matching flag is set, and WriteProperties
// writes them in that order.
bool FrameNode::ApplyProperty(const PropListValue& value)
{
    using namespace propkey;
    const char* text = value.Text() ? value.Text() : "";
    DocumentContext* context = readContext_;
    switch (value.id) {
    // Sizes are not taken from the block, because the frame's own groups have already supplied
    // them.
    case 0:
    case kWidth:
    case kHeight:
    case kDepth:
    case kType:
    case kLanguage: return false;
    case kDisplay:
        if (BeginsNoCase(text, "USEDEF")) {
            flags_ = (flags_ & ~kDisplayMask) | static_cast<std::uint32_t>(gDefaultDisplayMode) | kUseDefaultDisplay;
        } else {
            flags_ &= ~kUseDefaultDisplay;
            // Any name other than the three listed counts as 3, which AppendDisplayKey writes as
            // FULL.
            const std::uint32_t mode = BeginsNoCase(text, "FRAME")  ? 1
                                       : BeginsNoCase(text, "PICT") ? 2
                                       : BeginsNoCase(text, "ICON") ? 0
                                                                    : 3;
            flags_ = (flags_ & ~kDisplayMask) | mode;
        }
        break;
    case kMaintainAspectRatio: flags_ = value.Boolean() ? (flags_ | kKeepAspect) : (flags_ & ~kKeepAspect); break;
    case kPlotSnapshots:
    case kPlotSnapshots2: flags_ = value.Boolean() ? (flags_ | kSnapshots) : (flags_ & ~kSnapshots); break;
    case kValidFile:
    case kValidFile2:
        if (std::strchr(text, 'F')) flags_ |= kFileValid;
        else if (std::strchr(text, 'T')) flags_ |= kTempValid;
        else if (std::strchr(text, 'P')) flags_ |= kFileValid;
        break;
    // One key is enough to mark the axis as cropped; the other end then keeps its starting value
    // of 0 or 1.
    case kCropLeft:
        hasHorizontal_ = true;
        horizontal_[0].SetText(text);
        break;
    case kCropRight:
        hasHorizontal_ = true;
        horizontal_[1].SetText(text);
        break;
    case kCropBottom:
        hasVertical_ = true;
        vertical_[0].SetText(text);
        break;
    case kCropTop:
        hasVertical_ = true;
        vertical_[1].SetText(text);
        break;
    case kFileName:
        // A plain name is used only while no graphics object is held, so it does not displace one
        // that an earlier key supplied. An alias below has no such condition and replaces it.
        if ((flags_ & kFileValid) && !(link_ && link_->HoldsObject()))
            EnsureLink(context).SetFileFromText(TextString(text), false, false, context);
        break;
    case kFileAlias:
    case kFileAlias2:
        if (flags_ & kFileValid) {
            aliasSeen_ = true;
            EnsureLink(context).SetFileFromText(TextString(text), true, false, context);
        }
        break;
    case kTempFileName:
        if ((flags_ & kTempValid) && !(link_ && link_->HoldsObject()))
            EnsureLink(context).SetFileFromText(TextString(text), false, true, context);
        break;
    case kTempAlias:
    case kTempAlias2:
        if (flags_ & kTempValid) {
            aliasSeen_ = true;
            EnsureLink(context).SetFileFromText(TextString(text), true, true, context);
        }
        break;
    case kFileProperties:
    case kTempFileProperties:
        // Within the mask the letters replace the old properties: those named are set and the rest
        // are cleared, while bits outside the mask stay. Once an alias has been seen the letters
        // are ignored.
        if (!aliasSeen_ && link_)
            link_->ChangeFileProperties(FrameGraphicLink::ParsePropertyLetters(text) & 0x11DFu,
                                        0x11DFu & ~FrameGraphicLink::ParsePropertyLetters(text), value.id == kFileProperties ? 1 : 2);
        break;
    case kOriginalWidth: originalWidth_ = value.Dimension() ? *value.Dimension() : TextString(); break;
    case kOriginalHeight: originalHeight_ = value.Dimension() ? *value.Dimension() : TextString(); break;
    default: break;
    }
    return true;
}

// Writes the text of the last group. A frame that holds no picture returns its kept argument word
// for word; otherwise a \special block is built from the fields.
void FrameNode::WriteProperties(ByteBuffer& out) const
{
    if (!link_ || (!link_->HoldsObject() && rawArgument_)) {
        if (rawArgument_) objtext::Append(out, *rawArgument_);
        return;
    }
    out.AppendText("\\special{language \"Lumenwrite\";type \"GRAPHIC\";");
    if (flags_ & kKeepAspect) out.AppendText("maintain-aspect-ratio TRUE;");
    AppendDisplayKey(out);
    // Only one of the two is written, the temporary file first. It stands ahead of the file keys
    // because ApplyProperty needs the flag before it meets a name.
    if (flags_ & kTempValid) out.AppendText("valid_file \"T\";");
    else if (flags_ & kFileValid) out.AppendText("valid_file \"F\";");
    auto dimension = [&out](const char* key, const TextString& text, const DimenValue& value) {
        AppendDimensionKey(out, key, text, value);
    };
    dimension("width", widthText_, width_);
    dimension("height", heightText_, height_);
    dimension("depth", depthText_, depth_);
    std::int32_t pw = 0, ph = 0;
    const bool natural = PictureNaturalSize(pw, ph);
    // The size that was read is preferred, then the picture's own size. With neither, a default
    // dimension is formatted.
    const TextString ow = !originalWidth_.IsEmpty() ? originalWidth_ : natural ? MillimetreText(pw) : TextString();
    const TextString oh = !originalHeight_.IsEmpty() ? originalHeight_ : natural ? MillimetreText(ph) : TextString();
    dimension("original-width", ow, DimenValue());
    dimension("original-height", oh, DimenValue());
    auto crop = [&out](const char* key, const CropEnd& end) {
        out.AppendText(key);
        out.AppendText(" \"");
        out.AppendText(end.text.c_str());
        out.AppendText("\";");
    };
    if (hasHorizontal_) crop("cropleft", horizontal_[0]);
    if (hasVertical_) crop("croptop", vertical_[1]);
    if (hasHorizontal_) crop("cropright", horizontal_[1]);
    if (hasVertical_) crop("cropbottom", vertical_[0]);
    link_->WriteFileKeys(out);
    out.AppendText("}");
}

void FrameNode::AppendDisplayKey(ByteBuffer& out) const
{
    if (flags_ & kUseDefaultDisplay) {
        out.AppendText("display \"USEDEF\";");
        return;
    }
    static const char* const kModes[] = {"ICON", "FRAME", "PICT", "FULL"};
    out.AppendText("display \"");
    out.AppendText(kModes[flags_ & kDisplayMask]);
    out.AppendText("\";");
}

// Falls back to the number when no text is there, and cuts the result to 32 characters. The text
// is written without quotation marks.
void FrameNode::AppendDimensionKey(ByteBuffer& out, const char* key, const TextString& text, const DimenValue& value)
{
    out.AppendText(key);
    out.AppendText(" ");
    TextString formatted = text;
    if (formatted.IsEmpty()) value.FormatText(formatted, false);
    out.AppendText(formatted.Left(32).c_str());
    out.AppendText(";");
}

// Adds the crop, the picture's size, the flags and the file to the base block. Crop ends go over
// as 16.16 fixed numbers, 0.25 as 16384, in the order left, top, right, bottom; an axis without a
// crop is given as 0 to 1.
void FrameNode::FillProperties(FrameProperties& block, TextDrawState* state) const
{
    FrameBaseNode::FillProperties(block, state);
    auto fixed = [](double v) { return static_cast<std::int32_t>(std::lround(v * 65536.0)); };
    block.SetCrop(fixed(hasHorizontal_ ? horizontal_[0].value : 0), fixed(hasVertical_ ? vertical_[1].value : 1),
                  fixed(hasHorizontal_ ? horizontal_[1].value : 1), fixed(hasVertical_ ? vertical_[0].value : 0));
    block.pictureWidth = block.width;
    block.pictureHeight = block.height;
    // The picture's own size (hundredths of a millimetre) in the block's
    // sixteenths of a point.
    std::int32_t naturalWidth = 0, naturalHeight = 0;
    if (PictureNaturalSize(naturalWidth, naturalHeight)) {
        // 2540 hundredths of a millimetre are one inch, or 72.27 * 16 = 1156.32 sixteenths, stored
        // as 1156.
        auto sixteenths = [](std::int32_t v) { return static_cast<std::int32_t>(std::lround(v * 72.27 * 16 / 2540.0)); };
        block.naturalWidth = sixteenths(naturalWidth);
        block.naturalHeight = sixteenths(naturalHeight);
    }
    block.displayFlags = static_cast<std::int32_t>(flags_);
    TextString file;
    if (link_ && link_->GetFilePath(file)) block.SetFileName(&file);
}

// The base has to run first, because it sets changed to false before looking at anything; the
// parts below only ever raise it.
int FrameNode::ApplyProperties(const FrameProperties& block, TextDrawState* state, bool& changed)
{
    const int result = FrameBaseNode::ApplyProperties(block, state, changed);
    if ((block.changes & FrameProperties::kAccepted) != FrameProperties::kAccepted) return result;
    auto fraction = [](std::int32_t v) { return v / 65536.0; };
    // The crop as the block was given it: only a changed one is written
    // (a frame read without crop keys keeps none).
    auto fixed = [](double v) { return static_cast<std::int32_t>(std::lround(v * 65536.0)); };
    // Compares in the block's fixed numbers with the same defaults as FillProperties, so rounding
    // alone never counts as an edit.
    const bool cropChanged = block.cropLeft != fixed(hasHorizontal_ ? horizontal_[0].value : 0) ||
                             block.cropTop != fixed(hasVertical_ ? vertical_[1].value : 1) ||
                             block.cropRight != fixed(hasHorizontal_ ? horizontal_[1].value : 1) ||
                             block.cropBottom != fixed(hasVertical_ ? vertical_[0].value : 0);
    if ((block.changes & FrameProperties::kPictureChanged) && cropChanged) {
        hasHorizontal_ = hasVertical_ = true;
        horizontal_[0].Set(fraction(block.cropLeft));
        horizontal_[1].Set(fraction(block.cropRight));
        vertical_[0].Set(fraction(block.cropBottom));
        vertical_[1].Set(fraction(block.cropTop));
        changed = true;
    }
    if (block.changes & FrameProperties::kFileChanged) {
        const TextString file = block.GetFileName();
        if (!file.IsEmpty() && link_) {
            link_->SetFileFromPath(file, 0, readContext_);
            // The kept argument described the old contents. With the new file named in the link,
            // WriteProperties builds a fresh block.
            rawArgument_.reset();
            flags_ |= kFileValid;
            changed = true;
        }
    }
    if ((block.changes & FrameProperties::kPictureChanged) && static_cast<std::uint32_t>(block.displayFlags) != flags_) {
        flags_ = static_cast<std::uint32_t>(block.displayFlags);
        changed = true;
    }
    if (changed) SetRecordValueTree(0, 0, true);
    return result;
}

// Finds a picture inside a kept argument so that DrawPicture has something to show. The node made
// here is only for display: writing still uses the kept text. An earlier one is dropped first, so
// a failed search leaves none.
void FrameNode::FindShownPicture(const TextString& argument, DocumentContext* context)
{
    shown_.reset();
    const std::string text = argument.str();
    // The first picture of the kept text: a command kept as TeX, or a
    // frame of its own.
    const std::size_t included = text.find("\\QTO{includegraphics}");
    const std::size_t frame = text.find("\\FRAME{");
    std::size_t at = std::string::npos;
    std::unique_ptr<FrameNode> node;
    // Whichever of the two stands first in the text is taken. The start is moved past "\\QTO" or
    // "\\FRAME", so that the text handed on begins with an opening brace, as ReadContent expects.
    if (included != std::string::npos && (frame == std::string::npos || included < frame)) {
        at = included + 4;
        node = std::make_unique<IncludedGraphicNode>(0);
    } else if (frame != std::string::npos) {
        at = frame + 6;
        node = std::make_unique<FrameNode>(0);
    }
    if (!node) return;
    const std::string rest = text.substr(at);
    TextRun run(rest.c_str(), static_cast<int>(rest.size()), context ? context->DocumentTags() : nullptr);
    // Only a picture that names a file is shown; anything else leaves the
    // figure as it was.
    if (node->ReadContent(context, 0, &run) != 0 || !node->Link()) return;
    shown_ = std::move(node);
}

// Proportions are kept unless the view has the setting and it is 0; with no view, or a setting
// that cannot be read, the answer is true.
bool FrameNode::KeepPictureProportions(TextDrawState& state)
{
    std::int32_t keep = 1;
    CLumenwriteView* view = state.Facade() ? state.Facade()->View() : nullptr;
    if (view && !view->GetIntSetting(721, 723, keep)) keep = 1;
    return keep != 0;
}

// Gives the size for a frame whose own size is missing. A held picture is fitted to the visible
// area of the view; without one, or without a drawing facade, the base converts the natural size.
bool FrameNode::PictureExtentInView(TextDrawState& state, std::int32_t& width, std::int32_t& height) const
{
    if (!link_ || !link_->HoldsObject() || !state.Facade()) return FrameBaseNode::PictureExtentInView(state, width, height);
    // The room: the drawing device's visible area (the view's window on
    // the screen), and a centimetre there.
    PictureViewArea area;
    DrawRect shown;
    state.Facade()->ViewRect(shown, state.Key());
    area.width = std::abs(shown.right - shown.left);
    area.height = std::abs(shown.bottom - shown.top);
    area.cmX = area.cmY = ToDevice(DimenValue("1cm", 3), &state);
    // Both bits are set going in and tested again afterwards; if neither is left, the size is
    // reported as unknown and PlaceOnLine uses its one inch.
    std::uint32_t flags = 0x300;
    link_->GetPictureExtent(area, flags, KeepPictureProportions(state), width, height);
    return (flags & 0x300) != 0;
}

bool FrameNode::PictureNaturalSize(std::int32_t& width, std::int32_t& height) const
{
    width = height = 0;
    // A frame that only shows a picture from its kept text takes that frame's written size, and
    // asks for the natural size only if a side is missing.
    if (!link_ && shown_) {
        // A figure shows its picture at the size the picture takes.
        const SizeRecord size = shown_->Size();
        width = static_cast<std::int32_t>(size.width);
        height = static_cast<std::int32_t>(size.height);
        if (width <= 0 || height <= 0) return shown_->PictureNaturalSize(width, height);
        return true;
    }
    if (!link_) return false;
    link_->GetPictureSize(width, height);
    return width > 0 && height > 0;
}

namespace {

// The picture as drawn: never smaller than this many device units across,
// nor larger than the drawing coordinates reach.
constexpr double kSmallestPicture = 8, kLargestPicture = 32767;

// A crop interval as drawn in a box of that side: moved (keeping its width)
// so that it still meets the picture, and its width kept within the bounds
// above, widened or narrowed by half the difference at each end. A crop
// the author dragged to nothing (or read from a file) would otherwise put
// the picture's edges beyond any coordinate.
void BoundCrop(double side, double& first, double& second)
{
    // An interval from 1.5 to 2 lies wholly beyond the picture and is moved to 1 to 1.5, so that
    // it just touches the far edge. The next step does the same at 0.
    if (first > 1) {
        second -= first - 1;
        first = 1;
    }
    if (second < 0) {
        first -= second;
        second = 0;
    }
    if (side <= 0) return;
    const double width = second - first;
    // The picture is drawn side / width units across, so the bounds turn around: the largest
    // picture gives the smallest width. For a side of 100 the width stays between about 0.003 and
    // 12.5; for a side of 4 it is at most 0.5, which draws the picture 8 units across.
    const double least = side / kLargestPicture, most = side / kSmallestPicture;
    const double bounded = std::clamp(width, least, std::max(least, most));
    if (bounded == width) return;
    first -= (bounded - width) / 2;
    second += (bounded - width) / 2;
}

}  // namespace

// Finds where the whole picture has to lie so that its cropped part fills the box. With a crop
// from 0.25 to 0.75 and a box 100 wide, the picture runs from -50 to 150 relative to the box's
// left edge. The crop is bounded on copies, so the stored values stay as written.
DrawRect FrameNode::PictureRect(const DrawRect& box) const
{
    const double W = box.right - box.left;
    const double H = box.bottom - box.top;
    double l = hasHorizontal_ ? horizontal_[0].value : 0, r = hasHorizontal_ ? horizontal_[1].value : 1;
    double b = hasVertical_ ? vertical_[0].value : 0, t = hasVertical_ ? vertical_[1].value : 1;
    BoundCrop(W, l, r);
    BoundCrop(H, b, t);
    DrawRect out = box;
    if (r - l != 0) {
        out.left = box.left + static_cast<std::int32_t>(std::lround(-l * W / (r - l)));
        out.right = box.left + static_cast<std::int32_t>(std::lround((1 - l) * W / (r - l)));
    }
    // Vertically the fractions count from the bottom; view rows grow down.
    if (t - b != 0) {
        // For a crop from 0 to 0.5 and a box 100 high the picture's bottom stays on the box's and
        // its top lies 200 above it.
        out.bottom = box.bottom + static_cast<std::int32_t>(std::lround(b * H / (t - b)));
        out.top = box.bottom - static_cast<std::int32_t>(std::lround((1 - b) * H / (t - b)));
    }
    return out;
}

// Changes the crop to suit a new box while the picture keeps its scale. If the right edge of a box
// 100 wide moves in by 50, a crop of 0 to 1 becomes 0 to 0.5. Only axes that already have a crop
// take part, and the answer tells whether one changed.
bool FrameNode::CropToRect(const DrawRect& oldBox, const DrawRect& newBox)
{
    bool moved = false;
    const double ow = oldBox.right - oldBox.left, oh = oldBox.bottom - oldBox.top;
    if (hasHorizontal_ && ow != 0 && (newBox.left != oldBox.left || newBox.right != oldBox.right)) {
        // The old width is taken before either end is set, as both new ends are calculated from
        // it.
        const double width = horizontal_[1].value - horizontal_[0].value;
        const double left = horizontal_[0].value + (newBox.left - oldBox.left) / ow * width;
        const double right = horizontal_[1].value + (newBox.right - oldBox.right) / ow * width;
        horizontal_[0].Set(left);
        horizontal_[1].Set(right);
        moved = true;
    }
    if (hasVertical_ && oh != 0 && (newBox.top != oldBox.top || newBox.bottom != oldBox.bottom)) {
        const double height = vertical_[1].value - vertical_[0].value;
        // Rows grow downward: a bottom edge moved down lowers the first end.
        const double bottom = vertical_[0].value - (newBox.bottom - oldBox.bottom) / oh * height;
        const double top = vertical_[1].value - (newBox.top - oldBox.top) / oh * height;
        vertical_[0].Set(bottom);
        vertical_[1].Set(top);
        moved = true;
    }
    if (moved) SetRecordValueTree(0, 0, true);
    return moved;
}

// Passes the document's saving, reverting, moving and copying on to the picture's link; a frame
// without one has nothing to do.
void FrameNode::Notify(int notice, DocumentContext* context)
{
    if (!link_) return;
    switch (notice) {
    case kNoticeSaved: link_->KeepWorking(); break;
    case kNoticeReverted: link_->RestoreKept(); break;
    case kNoticeMoved:
    case kNoticeCopied: link_->MoveToDocument(context); break;
    default: break;
    }
}

std::uint32_t FrameNode::OnDocumentNotification(std::int32_t code, std::uint32_t* change, DocumentContext* context)
{
    Notify(code, context);
    return FrameBaseNode::OnDocumentNotification(code, change, context);
}

std::unique_ptr<EngineRequest> FrameNode::MakeRequest(DocumentContext* context, AttrChain*, std::int32_t, std::int32_t, std::int32_t)
{
    return MakePagesRequest(context, nullptr);
}

// Packs the frame for the property pages: the block in slot 1, owned by the request, and the exact
// size in slots 3 to 6. With a null state the block's own sizes are 0, and the slots alone carry
// the size.
std::unique_ptr<EngineRequest> FrameNode::MakePagesRequest(DocumentContext* context, TextDrawState* state) const
{
    auto request = std::make_unique<EngineRequest>(req::ReqFrameProperties, nullptr);
    request->SetInteger(0, 1);
    auto block = std::make_unique<FrameProperties>(nullptr, link_ && link_->HoldsObject() ? 1 : 4, context);
    FillProperties(*block, state);
    // Without a picture the pages edit the kept argument as the contents.
    if (!link_ && rawArgument_) {
        block->extraData = std::make_unique<ByteBuffer>();
        block->extraData->AppendText(rawArgument_->c_str());
    }
    request->SetOwnedPointer(1, std::move(block));
    PutExactSize(*request);
    return request;
}

// Answers 1 for a request it has dealt with, even if nothing changed, and 0 for one that is not
// its own. Modified is only ever set to true, so a caller can collect it over several nodes.
std::uint16_t FrameNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain*, std::uint16_t, DocumentContext* context,
                                        TextDrawState* tagState, bool* modified, int, AttrChain**, std::uint32_t* flags)
{
    IdPair pair;
    const bool hasPair = request.GetPair(0, pair);
    bool changed = false;
    // Applies a block's changes for both requests that carry one. Kept contents are replaced
    // first, or removed if the block brings none; then the properties follow, and last the display
    // flags, which are compared here whatever kind of change the block reports.
    auto take = [&](FrameProperties& block) {
        if (!(block.changes & FrameProperties::kChangeMask)) return;
        if (block.changes & FrameProperties::kContentsChanged) {
            if (block.extraData && block.extraData->GetLength() > 0)
                rawArgument_ = std::make_unique<TextString>(block.extraData->GetData(), static_cast<int>(block.extraData->GetLength()));
            else rawArgument_.reset();
            if (flags) *flags |= 0x8000;
            changed = true;
        }
        bool applied = false;
        ApplyProperties(block, tagState, applied);
        changed = changed || applied;
        if (static_cast<std::uint32_t>(block.displayFlags) != flags_) {
            flags_ = static_cast<std::uint32_t>(block.displayFlags);
            changed = true;
        }
    };
    void* pointer = nullptr;
    switch (request.Code()) {
    case req::ReqModifyObject: {
        if (!where || !hasPair || !(pair == IdPair(13, 1)) || !request.GetPointer(1, pointer) || !pointer) return 0;
        auto& block = *static_cast<FrameProperties*>(pointer);
        // A block that was not accepted still counts as handled, so the answer is 1 without any
        // change.
        if ((block.changes & FrameProperties::kAccepted) != FrameProperties::kAccepted) break;
        std::int32_t width = 0, height = 0, unit = 0, depth = 0;
        if ((block.changes & FrameProperties::kFrameChanged) && request.GetInteger(3, width) && request.GetInteger(4, height) &&
            request.GetInteger(5, unit) && width > 0 && height > 0) {
            // The size as the pages gave it, in their unit exactly.
            request.GetInteger(6, depth);
            // Kept so that a size which comes back the same is not reported as a change. Values
            // are compared, and the width's unit as well, since the same length in another unit is
            // written differently.
            const DimenValue before[3] = {width_, height_, depth_};
            SetSizeFromTwips(width, height, unit, depth);
            changed = before[0].Value() != width_.Value() || before[1].Value() != height_.Value() || before[2].Value() != depth_.Value() ||
                      before[0].UnitCode() != width_.UnitCode();
            // Without a state the base leaves its comparison of device sizes out. Otherwise it
            // would overwrite the exact size just set with one rounded to device units.
            tagState = nullptr;
        }
        take(block);
        break;
    }
    case req::ReqProperties: {
        if (!where) return 0;
        bool replace = false;
        // One pair asks for the pages in their replacing mode, which is passed on in the block. Of
        // the other pairs with second number 1, only the one for this frame's own properties is
        // let through.
        if (hasPair && pair == IdPair(17, 1)) replace = true;
        else if (hasPair && pair.Second() == 1 && !(pair == IdPair(13, 1))) return 0;
        std::unique_ptr<EngineRequest> pages = MakePagesRequest(context, tagState);
        void* made = nullptr;
        if (pages->GetPointer(1, made) && made) static_cast<FrameProperties*>(made)->mode = replace ? 2 : 0;
        RouteRequest(*pages, true);
        return 1;
    }
    case req::ReqCopy:
        // A plot's copy is its markup alone.
        return where && Kind() == kKindFrame && CopyPictureToClipboard() ? 1 : 0;
    case req::ReqNodeAction63: {
        if (!request.GetPointer(5, pointer) || !pointer) return 0;
        take(*static_cast<FrameProperties*>(pointer));
        break;
    }
    default: return 0;
    }
    if (changed) {
        SetRecordValueTree(0, 0, true);
        if (modified) *modified = true;
    }
    return 1;
}

// The order is left, top, right, bottom, as in the block, with the whole picture for an axis that
// has no crop.
void FrameNode::CropAsReals(double out[4]) const
{
    out[0] = hasHorizontal_ ? horizontal_[0].value : 0;
    out[1] = hasVertical_ ? vertical_[1].value : 1;
    out[2] = hasHorizontal_ ? horizontal_[1].value : 1;
    out[3] = hasVertical_ ? vertical_[0].value : 0;
}

bool FrameNode::CopyPictureToClipboard() const
{
    if (!link_ || !link_->HoldsObject()) return false;
    double crop[4];
    CropAsReals(crop);
    const SizeRecord size = Size();
    return link_->CopyToClipboard(crop, static_cast<std::int32_t>(size.width), static_cast<std::int32_t>(size.height));
}

// The link's state decides when there is one, otherwise the frame's own flags do.
bool FrameNode::OffersPictureMove() const
{
    const std::uint32_t state = link_ ? link_->GetState() : flags_;
    return (state & 0x200) != 0;
}

bool FrameNode::PictureRectIn(const TrackRect& box, TrackRect& out) const
{
    if (!link_ || !link_->HoldsObject()) return false;
    // The view rectangle (y downwards) of the same box.
    const DrawRect view = PictureRect(DrawRect{box.left, -box.top, box.right, -box.bottom});
    out = TrackRect{view.left, -view.top, view.right, -view.bottom};
    return true;
}

// The reverse of PictureRect: a picture from -50 to 150 over a box from 0 to 100 gives 50/200 =
// 0.25 and 150/200 = 0.75. An empty picture rectangle is refused before it could be divided by.
bool FrameNode::SetPictureRect(const TrackRect& box, const TrackRect& picture)
{
    const double pw = picture.right - picture.left, ph = picture.top - picture.bottom;
    if (pw <= 0 || ph <= 0 || !link_) return false;
    // The box's edges as fractions of the picture, the bottom counting 0.
    const double left = (box.left - picture.left) / pw, right = (box.right - picture.left) / pw;
    const double bottom = (box.bottom - picture.bottom) / ph, top = (box.top - picture.bottom) / ph;
    auto differs = [](const CropEnd& end, double v) { return std::fabs(end.value - v) > 1e-9; };
    // Differences up to 1e-9 count as none, so the wording of a crop is not replaced because of
    // calculation noise. If an axis had no crop yet, the result is stored in any case.
    if (hasHorizontal_ && hasVertical_ && !differs(horizontal_[0], left) && !differs(horizontal_[1], right) &&
        !differs(vertical_[0], bottom) && !differs(vertical_[1], top))
        return false;
    hasHorizontal_ = hasVertical_ = true;
    horizontal_[0].Set(left);
    horizontal_[1].Set(right);
    vertical_[0].Set(bottom);
    vertical_[1].Set(top);
    SetRecordValueTree(0, 0, true);
    return true;
}

// Tries the frame's own picture, then one found in its kept text, and ends with a placeholder.
// Modes 0 and 1 go to the placeholder when there is a link, and so does a picture that fails to
// draw.
void FrameNode::DrawPicture(TextDrawState& state, const DrawRect& box)
{
    DrawFacade* facade = state.Facade();
    if (!facade) return;
    const std::uint32_t mode = flags_ & kDisplayMask;
    bool drawn = false;
    if (link_ && mode != 0 && mode != 1) drawn = link_->DrawStretched(state, box, PictureRect(box));
    if (drawn) return;
    if (!link_ && shown_) {
        shown_->DrawPicture(state, box);
        return;
    }
    // A placeholder: the box with its diagonals and the frame's name (or
    // its picture file's).
    const DrawExtent extent{0, box.bottom - box.top, box.right - box.left};
    facade->DrawBox(state.Key(), DrawPoint{box.left, box.top}, extent, 0x808080, 0);
    // Two pairs of points, one for each diagonal. The right and bottom edges lie just outside the
    // box, hence the 1 taken off.
    const DrawPoint corners[4] = {
        {box.left, box.top}, {box.right - 1, box.bottom - 1}, {box.left, box.bottom - 1}, {box.right - 1, box.top}};
    const PenRecord pen{0, 0, 0xC0C0C0};
    facade->DrawLines(state.Key(), corners, &pen, 13, false);
    TextString label = name_;
    if (label.IsEmpty() && link_) link_->GetFilePath(label);
    if (!label.IsEmpty()) {
        const std::u16string wide = objtext::Widen(label + " ");
        state.RealizeFont();
        DrawExtent text;
        objtext::MeasureLabel(state, label, text);
        facade->DrawTextAt(state.Key(), state.Font(), DrawPoint{box.left + 4, box.top + text.height + 4}, wide.data(),
                           static_cast<int>(wide.size()), nullptr);
    }
}

// ---- The node maker ---------------------------------------------------------------------------

namespace {
// Makes the node that a seed asks for. A picture file is taken from the seed only when a request
// and a context come with it; otherwise the frame starts empty and is filled by reading.
std::unique_ptr<Element> MakeFrame(NodeSeed& seed)
{
    // A picture placed by \includegraphics (kept by the LaTeX reader as raw TeX).
    if (seed.flag && !seed.request) return std::make_unique<IncludedGraphicNode>(seed.style);
    auto frame = std::make_unique<FrameNode>(seed.style);
    if (seed.request && seed.context && !seed.texts[8].IsEmpty()) frame->TakePictureFile(seed.texts[8], seed.context);
    return frame;
}
}  // namespace

// Hooks MakeFrame into the node factory; it has to run before frames are to be made through that
// route.
void RegisterFrameNodeMaker() { SetNodeMaker(NodeClass::Frame, &MakeFrame); }
