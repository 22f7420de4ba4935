/*
 * Tracks mouse drags over an embedded frame: resizing and moving it, shifting its picture,
 * dragging a zoom box, turning a view and picking tools from palettes. Trackers form a tree, and a
 * linked chain of TrackParam records, headed by the event, carries rectangles, limits, labels and
 * results between them and the caller. Update pulls the current rectangles from the chain;
 * HandleEvent then runs down the tree, and the resulting OnPress, OnTrack and OnEndTrack calls
 * climb back through the parents. Status bit 0x8000 marks an event as taken and bit 1 a cursor as
 * chosen, so later trackers stand back. Images are painted in not-xor mode, where painting the
 * same shape again removes it, so each tracker erases with its old geometry before changing it.
 */
#include "FrameTrackers.h"

#include <algorithm>
#include <iterator>

#include "DrawFacade.h"
#include "FixedVector3.h"
#include "FrameNode.h"
#include "TextDrawState.h"

namespace {

// Computes a * b / c through a 64-bit product, rounding halves away from zero for a positive c.
// With c = 2, a product of 5 gives (5 + 1) / 2 = 3 and -5 gives (-5 - 1) / 2 = -3. A zero divisor
// yields 0, which callers with possibly empty rectangles rely on. The quotient must fit 32 bits.
std::int32_t MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c)
{
    if (c == 0) return 0;
    const std::int64_t p = a * b;
    return static_cast<std::int32_t>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

void Narrow(TrackRect& limit, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    limit.left = std::max(limit.left, left);
    limit.top = std::min(limit.top, top);
    limit.right = std::min(limit.right, right);
    limit.bottom = std::max(limit.bottom, bottom);
}

// The neutral start for Narrow, in the order left, top, right, bottom: any real limit met later is
// tighter than these.
constexpr TrackRect kOpen{INT_MIN, INT_MAX, INT_MAX, INT_MIN};

// Where trackers paint: the event's drawing state and the device point of
// the frame's origin. Frame coordinates run upwards, the device's down.
// Without one nothing is drawn and the trackers' drawn flags stay as they
// are, so that they keep saying what is on screen.
struct Canvas {
    // Borrowed from the event's drawing state, not owned, so a Canvas should live no longer than
    // the call that built it.
    DrawFacade* facade = nullptr;
    DeviceKey key = 0;
    std::int32_t x = 0, y = 0;

    // With the origin at device (10, 100), frame point (5, 30) lands at (15, 70).
    DrawPoint At(std::int32_t fx, std::int32_t fy) const { return DrawPoint{x + fx, y - fy}; }
};

// Fills the canvas from the event record, or returns false and leaves it untouched when the
// record, its origin, its drawing state or the facade is missing. Draw methods must ask this
// before ToggleImage, because ToggleImage changes the drawn flag while it answers.
bool CanvasOf(TrackParam& chain, Canvas& out)
{
    TrackParam* event = chain.Find(kTrackEvent);
    if (!event || !event->hasOrigin || !event->drawState || !event->drawState->Facade()) return false;
    out.facade = event->drawState->Facade();
    out.key = event->drawState->Key();
    out.x = event->originX;
    out.y = event->originY;
    return true;
}

// Every tracker image: one pixel wide, RGB 64, 64, 64, not-xor.
constexpr int kNotXor = 10;
constexpr PenRecord kSolidPen{0, 0, 0x404040};
constexpr PenRecord kDottedPen{0, 1, 0x404040};
// Stock brushes.
constexpr std::int32_t kLightGrey = 1;
constexpr std::int32_t kDarkGrey = 3;

// The closed outline of a rectangle in frame coordinates.
void DrawOutline(const Canvas& canvas, const TrackRect& r, const PenRecord& pen)
{
    // The first corner is repeated as the fifth point, which closes the outline.
    const DrawPoint points[5] = {canvas.At(r.left, r.top), canvas.At(r.right, r.top), canvas.At(r.right, r.bottom),
                                 canvas.At(r.left, r.bottom), canvas.At(r.left, r.top)};
    // The last argument is true for one connected run of points; RotationTracker::Draw passes
    // false with points that pair up into separate segments.
    canvas.facade->DrawLines(canvas.key, points, &pen, kNotXor, true);
}

}  // namespace

// ---- The parameter chain ----------------------------------------------------------

TrackParam::TrackParam(int kind, const TrackRect& r, std::uint16_t o, std::uint32_t k, std::int16_t i)
    : key(k), id(i), rect(r), options(o), kind_(kind)
{}

// Builds the record that heads a chain. The owner becomes its key, which Append hands to records
// that come without one. The drawing state is only pointed to and must outlive the record. The
// origin is not set here, and without hasOrigin CanvasOf refuses to draw.
std::unique_ptr<TrackParam> TrackParam::Event(TextDrawState* state, std::int32_t px, std::int32_t py, std::int32_t eventCode,
                                              bool isReadOnly, std::uint32_t owner)
{
    auto record = std::make_unique<TrackParam>(kTrackEvent, TrackRect{}, 0x8000, owner, 0);
    record->drawState = state;
    record->x = px;
    record->y = py;
    record->code = eventCode;
    record->readOnly = isReadOnly;
    return record;
}

// Zero is a wildcard in the request, not in the record: a record with id 0 is found only by asking
// for id 0, while asking for key 0 and id 3 takes id 3 under any key.
bool TrackParam::Matches(std::uint32_t k, std::int16_t i) const { return (k == 0 || k == key) && (i == 0 || i == id); }

// Searches from this record onwards, so it should be called on the head to see the whole chain.
// The first match wins, and the chain keeps ownership of what is returned.
TrackParam* TrackParam::Find(int kind, std::uint32_t k, std::int16_t i)
{
    for (TrackParam* p = this; p; p = p->next_.get())
        if (p->kind_ == kind && p->Matches(k, i)) return p;
    return nullptr;
}

// Leaves out unchanged when there is no such record. Callers build on that: they preset a default,
// keep their former rectangle, or try a second kind after the first has failed.
bool TrackParam::GetRect(int kind, TrackRect& out, std::uint32_t k, std::int16_t i)
{
    TrackParam* p = Find(kind, k, i);
    if (!p) return false;
    out = p->rect;
    return true;
}

// Changes an existing record only. A false answer is the callers' cue to build a record and Append
// it.
bool TrackParam::SetRect(int kind, const TrackRect& r, std::uint32_t k, std::int16_t i)
{
    TrackParam* p = Find(kind, k, i);
    if (!p) return false;
    p->rect = r;
    return true;
}

// Can only tighten a limit already on the chain, so a restriction put there by the caller survives
// whatever the trackers add. False means that there was no record to tighten.
bool TrackParam::IntersectLimit(int kind, const TrackRect& limit, std::uint32_t k, std::int16_t i)
{
    TrackParam* p = Find(kind, k, i);
    if (!p) return false;
    Narrow(p->rect, limit.left, limit.top, limit.right, limit.bottom);
    return true;
}

// Adds a record at the end and keeps one key along the chain. A record with key 0 takes the key of
// the records it passes: behind a head with key 7 it becomes 7, while a record that already has
// key 8 is refused. Ownership moves only on success; after a refusal the caller still holds the
// record.
bool TrackParam::Append(std::unique_ptr<TrackParam>& record)
{
    if (!record) return false;
    TrackParam* last = this;
    for (;;) {
        if (record->key == 0) record->key = last->key;
        if (record->key != last->key) return false;
        if (!last->next_) break;
        last = last->next_.get();
    }
    last->next_ = std::move(record);
    return true;
}

// Walks the links rather than the records, so the head can be removed like any other and the
// caller's pointer then names the new head. Only the first match goes.
bool TrackParam::Remove(std::unique_ptr<TrackParam>& chain, int kind, std::uint32_t k, std::int16_t i)
{
    for (std::unique_ptr<TrackParam>* link = &chain; *link; link = &(*link)->next_) {
        if ((*link)->kind_ == kind && (*link)->Matches(k, i)) {
            // The record is held apart until its successor has taken over the link, so that only
            // this one is destroyed and the rest of the chain stays.
            std::unique_ptr<TrackParam> gone = std::move(*link);
            *link = std::move(gone->next_);
            return true;
        }
    }
    return false;
}

// ---- Tracker -----------------------------------------------------------------------

Tracker::Tracker(int type, std::int16_t id, TrackerGroup* parent) : type_(type), id_(id), parent_(parent) {}
Tracker::~Tracker() = default;

// The unit comes down from the parents and scales handle sizes, smallest drag sizes and the zoom
// threshold; a tracker without a parent counts in ones.
std::int32_t Tracker::Unit() const { return parent_ ? parent_->Unit() : 1; }

// Takes the mouse. The sibling that was current is told to let go, and becoming current makes
// TrackerGroup::HandleEvent offer this tracker the following events first. kTracking is not set
// here: it comes with the first move, which is how a press alone is told from a drag.
void Tracker::StartTracking()
{
    flags_ |= kShown | kCapturing | kSelected;
    if (!parent_) return;
    Tracker* old = parent_->Current();
    if (old && old != this && old != parent_) old->ReleaseCapture();
    parent_->SetCurrent(this);
}

// The parent's current child stays as it is, so a tool remains the chosen one after its drag ends.
void Tracker::StopTracking() { flags_ &= static_cast<std::uint16_t>(~(kCapturing | kTracking)); }

std::uint16_t Tracker::HitTest(TrackParam&, std::int32_t&, std::uint32_t&) { return 0; }

// Passes the question up, so that each ancestor may narrow the same limit. The result says whether
// one of them had something to say.
bool Tracker::Constrain(int kind, std::uint16_t part, TrackRect& limit) { return parent_ && parent_->Constrain(kind, part, limit); }

void Tracker::Update(TrackParam&) {}

void Tracker::Draw(TrackParam&, int) {}

// Hands itself on as the origin, so a parent sees its direct child and not the tracker where the
// call began.
void Tracker::OnButtonMove(TrackParam& chain, std::uint32_t& status, Tracker*)
{
    if (parent_) parent_->OnButtonMove(chain, status, this);
}

// Decides whether the image must be painted now and records the new state. Mode bit 1 asks for the
// image, bit 4 says that nothing is on screen any more. With the flag set, mode 1 returns false,
// mode 0 returns true to erase, and mode 5 returns true to paint afresh. Since painting toggles, a
// caller must paint exactly when this returns true.
bool Tracker::ToggleImage(int mode, bool may)
{
    const bool wanted = (mode & 1) && may;
    const bool drawn = (flags_ & kDrawn) && !(mode & 4);
    if (wanted) flags_ |= kDrawn;
    else flags_ &= static_cast<std::uint16_t>(~kDrawn);
    return wanted != drawn;
}

// HandleEvent passes the tracker itself as origin; on the way up each parent receives its child
// instead, so the origin test holds only for the tracker that was hit.
void Tracker::OnPress(TrackParam& chain, std::uint32_t& status, Tracker* origin, std::uint16_t part)
{
    flags_ |= kShown;
    if (origin == this) {
        flags_ &= static_cast<std::uint16_t>(~kDormant);
        chain.eventFlags |= 0x1;
    }
    if (parent_) parent_->OnPress(chain, status, this, part);
}

void Tracker::OnTrack(TrackParam& chain, std::uint32_t& status, Tracker* origin)
{
    if (origin == this) status |= 0x9200;
    if (parent_) parent_->OnTrack(chain, status, this);
}

// A drag ends or is cancelled alike: the tracker that held the mouse lets
// it go; every tracker up the chain leaves its tracking state.
void Tracker::LeaveTracking(TrackParam& chain, std::uint32_t& status, Tracker* origin)
{
    if (origin == this) {
        StopTracking();
        // Takes back bits 0x1 and 0x8, which the press (0x8001) and the first move (0x8009) had
        // set; 0x8000 stays.
        chain.eventFlags &= 0xFFF6;
        status |= 0x8400;
    }
    flags_ &= static_cast<std::uint16_t>(~kTracking);
}

void Tracker::OnEndTrack(TrackParam& chain, std::uint32_t& status, Tracker* origin)
{
    LeaveTracking(chain, status, origin);
    if (parent_) parent_->OnEndTrack(chain, status, this);
}

// Unlike the ends of the drags below, this writes no result record to the chain.
void Tracker::OnCancel(TrackParam& chain, std::uint32_t& status, Tracker* origin)
{
    LeaveTracking(chain, status, origin);
    if (parent_) parent_->OnCancel(chain, status, this);
}

// Turns one event into calls of the virtual methods. The order matters: hit test, cancel, action,
// claim, cursor. A subclass normally changes only HitTest and the On... methods and leaves the
// sequence to this.
void Tracker::HandleEvent(TrackParam& chain, std::uint32_t& status)
{
    // Taken and with a cursor chosen: nothing is left to decide.
    if ((status & 0x8001) == 0x8001) return;
    const std::int32_t e = chain.code & 0x7FF;
    std::int32_t cursor = chain.cursor;
    std::uint16_t part = 0;
    const bool capturing = IsCapturing();
    // A tracker that holds the mouse is not hit-tested, so its drag goes on when the pointer
    // leaves its area; part then stays 0.
    if (!capturing && (e == 1 || e == 0x101 || e == 0x102 || e == 0x108)) part = HitTest(chain, cursor, status);
    // A cancel is reported in the status even by a tracker that had no drag, and no other action
    // follows it.
    if (e & 0x400) {
        if (capturing) OnCancel(chain, status, this);
        status |= 0x400;
        return;
    }
    // HitTest may itself have claimed the event, as ToolArea does for a point outside it, and then
    // no action is taken here.
    if (!(status & 0x8000)) {
        switch (e) {
        case 1:
            if (part) status |= 0x8000;
            break;
        case 0x101:
        case 0x111:
            if (capturing) OnTrack(chain, status, this);
            break;
        case 0x102:
            if (part) OnPress(chain, status, this, part);
            break;
        case 0x104:
        case 0x114:
        case 4:
            if (capturing) OnEndTrack(chain, status, this);
            break;
        case 0x108:
            if (part || capturing) status |= 0x8000;
            break;
        default: break;
        }
    }
    // Tested after the action, so a press that has just begun a drag claims the event as well.
    if (IsCapturing()) status |= 0x8000;
    // The first tracker to set bit 1 decides the cursor; those asked later leave it.
    if (!(status & 1) && part && (flags_ & kShown)) {
        chain.cursor = cursor;
        status |= 1;
    }
}

// ---- TrackerGroup -------------------------------------------------------------------

TrackerGroup::~TrackerGroup()
{
    // The group owns its children through the raw next links, so the link is read before the child
    // is deleted.
    for (Tracker* t = first_; t;) {
        Tracker* n = t->next;
        delete t;
        t = n;
    }
}

// Takes ownership and adds at the end. The order of adding is the order in which children are
// updated, drawn and asked about events, so an earlier child wins where two overlap.
void TrackerGroup::AddChild(std::unique_ptr<Tracker> child)
{
    Tracker* raw = child.release();
    Tracker** link = &first_;
    while (*link) link = &(*link)->next;
    *link = raw;
}

// Returns the first child of that type. Types looked up or compared below are 7 for a palette, 8
// and 9 for resizing and moving the frame, 10 for moving the picture, 11 for the zoom box, 12 for
// the rotation, 14 for the picture area and 15 for the nested tool area.
Tracker* TrackerGroup::FindChild(int type) const
{
    for (Tracker* t = first_; t; t = t->next)
        if (t->Type() == type) return t;
    return nullptr;
}

// Makes a child the chosen one without giving it the mouse; StartTracking does that at the next
// press. The group may itself be recorded as current, and is then not asked to release.
void TrackerGroup::TakeFocus(Tracker* child)
{
    if (!child || child == this) return;
    if (current_ && current_ != this && current_ != child) current_->ReleaseCapture();
    current_ = child;
    child->Select();
}

void TrackerGroup::Update(TrackParam& chain)
{
    for (Tracker* t = first_; t; t = t->next) t->Update(chain);
}

void TrackerGroup::Draw(TrackParam& chain, int mode)
{
    // Bit 2 sends the call on to the children. Mode 2 therefore erases them even in a hidden
    // group, mode 3 draws them only if the group is shown or of type 5, and modes 0 and 1 do not
    // reach them.
    if ((mode & 2) && (!(mode & 1) || (flags_ & kShown) || type_ == 5))
        for (Tracker* t = first_; t; t = t->next) t->Draw(chain, mode);
}

void TrackerGroup::HandleEvent(TrackParam& chain, std::uint32_t& status)
{
    // The child that holds the mouse gets the event first, then the others.
    Tracker* asked = nullptr;
    if (current_ && current_ != this && current_->IsCapturing()) {
        asked = current_;
        current_->HandleEvent(chain, status);
    }
    for (Tracker* t = first_; t && !(status & 0x8000); t = t->next)
        if (t != asked && Hears(t)) t->HandleEvent(chain, status);
    // An event claimed by a child ends here unless the group is capturing too. SizingHandles makes
    // use of that to set the cursor while its child drags.
    if (!(status & 0x8000) || IsCapturing()) HandleOwnEvent(chain, status);
}

// Only the palettes and the tool in use hear the mouse: a tool that is not
// chosen is not shown either, and would otherwise take every press inside
// the area.
bool ToolArea::Hears(const Tracker* child) const { return child->Type() == 7 || child == current_; }

// ---- FrameTracker, FrameAreaTracker ----------------------------------------------------

FrameTracker::FrameTracker(FrameBaseNode& frame, std::uint32_t key, std::int32_t unit)
    : TrackerGroup(3, 0, nullptr), frame_(frame), key_(key), unit_(unit > 0 ? unit : 1)
{
    flags_ |= kShown;
}

// Places the palettes before any child is updated. All of them are measured first, because the
// room for one corner depends on its neighbours; the places go into the choice list records, and
// each palette reads its own back during the group update at the end.
void FrameAreaTracker::Update(TrackParam& chain)
{
    frame_ = TrackRect{};
    chain.GetRect(kTrackFrameRect, frame_);
    flags_ |= kShown;
    // One slot for each corner, at the palette's id less one.
    std::int32_t widths[4] = {}, heights[4] = {}, counts[4] = {};
    bool palettes = false;
    // The palettes are the area's own or those of its tool area.
    auto measure = [&](Tracker* t) {
        if (auto* palette = dynamic_cast<ToolPalette*>(t)) {
            palette->MeasurePalettes(widths, heights, counts);
            palettes = true;
        }
    };
    for (Tracker* t = first_; t; t = t->next) {
        measure(t);
        if (auto* tools = dynamic_cast<ToolArea*>(t))
            for (Tracker* tool = tools->FirstChild(); tool; tool = tool->next) measure(tool);
    }
    if (palettes) PlacePalettes(widths, heights, counts, chain);
    TrackerGroup::Update(chain);
}

// Corner index bit 1 means the right side and bit 2 the top, so ids 1 to 4 are bottom left, bottom
// right, top left and top right.
void FrameAreaTracker::PlacePalettes(const std::int32_t (&widths)[4], const std::int32_t (&heights)[4], const std::int32_t (&counts)[4],
                                     TrackParam& chain)
{
    std::int32_t w[4], h[4];
    std::copy(std::begin(widths), std::end(widths), w);
    std::copy(std::begin(heights), std::end(heights), h);
    const std::int32_t halfWidth = (frame_.right - frame_.left) / 2;
    const std::int32_t halfHeight = (frame_.top - frame_.bottom) / 2;
    // Shares a half between the two corners of a pair by their counts.
    auto share = [&counts](std::int32_t half, int a, int b, std::int32_t(&size)[4]) {
        // The second corner gets the remainder, so the two always add up to the half. Counts 3 and
        // 1 sharing 100 give 75 and 25; a pair without choices gets nothing.
        const std::int32_t total = counts[a] + counts[b];
        size[a] = total ? MulDivRound(counts[a], half, total) : 0;
        size[b] = total ? half - size[a] : 0;
    };
    // Corners 0 and 1 lie side by side, as do 2 and 3, while 0 and 2 or 1 and 3 stand one above
    // the other. In a frame 400 wide, widths of 120 and 100 exceed the half of 200, and then both
    // widths and heights are shared out, even if only one direction was too tight.
    if (std::max(w[0] + w[1], w[2] + w[3]) > halfWidth || std::max(h[0] + h[2], h[1] + h[3]) > halfHeight) {
        share(halfWidth, 0, 1, w);
        share(halfWidth, 2, 3, w);
        share(halfHeight, 0, 2, h);
        share(halfHeight, 1, 3, h);
    }
    for (int k = 0; k < 4; ++k) {
        // A corner without choices gets no record, so no empty list appears on the chain.
        if (!counts[k]) continue;
        TrackRect r;
        r.left = (k & 1) ? frame_.right - w[k] : frame_.left;
        r.right = r.left + w[k];
        r.bottom = (k & 2) ? frame_.top - h[k] : frame_.bottom;
        r.top = r.bottom + h[k];
        const auto id = static_cast<std::int16_t>(k + 1);
        // Only the rectangle of an existing list is replaced; its labels and current choice stay.
        if (!chain.SetRect(kTrackChoiceList, r, 0, id)) {
            auto record = std::make_unique<TrackParam>(kTrackChoiceList, r, 0x8000, 0, id);
            chain.Append(record);
        }
    }
}

// Limits only a moving frame (kind 9). The parents may still narrow the limit for other kinds, but
// the answer is then false. The vertical bounds are positions of the moved bottom edge: a frame 50
// high may have it anywhere from -50 to 50.
bool FrameAreaTracker::Constrain(int kind, std::uint16_t part, TrackRect& limit)
{
    Tracker::Constrain(kind, part, limit);
    if (kind != 9) return false;
    const std::int32_t h = frame_.top - frame_.bottom;
    Narrow(limit, frame_.left, h, frame_.right, -h);
    return true;
}

// ---- SizingHandles ------------------------------------------------------------------

std::int32_t SizingHandles::CursorOf(std::uint16_t part)
{
    // The low byte is the column (1 left, 2 right) and the high byte the row (1 bottom, 2 top), 0
    // being the middle. Opposite handles share a cursor; the frame's inside, 0xFFFF, falls to the
    // default.
    switch (part) {
    case 0x0001:
    case 0x0002: return 9;
    case 0x0100:
    case 0x0200: return 7;
    case 0x0101:
    case 0x0202: return 6;
    case 0x0102:
    case 0x0201: return 8;
    default: return 1;
    }
}

// Places the handles outside the frame's edges. Index 0 is the middle, 1 left or bottom, 2 right
// or top, which are also the codes packed into a part. For a frame from 0 to 120 and unit 1 the
// width is 120 / 6 = 20, clamped to 8, and the columns start at -8, 56 and 120.
void SizingHandles::Layout(const TrackRect& f)
{
    frame_ = f;
    const std::int32_t unit = Unit();
    // The handle size is worked out once, while it is still zero, and stays the same when the
    // frame changes later.
    if (width_ == 0) width_ = std::clamp((f.right - f.left) / 6, 4 * unit, 8 * unit);
    if (height_ == 0) height_ = std::clamp((f.top - f.bottom) / 6, 4 * unit, 9 * unit);
    columns_[1] = f.left - width_;
    columns_[0] = (f.left + f.right - width_) / 2;
    columns_[2] = f.right;
    rows_[2] = f.top;
    rows_[1] = f.bottom - height_;
    rows_[0] = (f.top + f.bottom - height_) / 2;
}

void SizingHandles::Update(TrackParam& chain)
{
    TrackRect f;
    // Without a frame rectangle on the chain the last layout stays in force.
    if (chain.GetRect(kTrackFrameRect, f)) Layout(f);
    flags_ |= kShown | kSelected;
    TrackerGroup::Update(chain);
}

// Finds column and row separately and packs them into the part: the top right handle is 0x0202.
// Index 0 in both is the frame's middle, where no handle sits, so such a point is treated as the
// inside and gives 0xFFFF.
std::uint16_t SizingHandles::HitTest(TrackParam& chain, std::int32_t& cursor, std::uint32_t& status)
{
    if (!(flags_ & kShown)) return 0;
    int column = -1, row = -1;
    for (int c = 0; c < 3 && column < 0; ++c)
        if (chain.x >= columns_[c] && chain.x < columns_[c] + width_) column = c;
    for (int r = 0; r < 3 && row < 0; ++r)
        if (chain.y >= rows_[r] && chain.y < rows_[r] + height_) row = r;
    std::uint16_t part = 0;
    if (column >= 0 && row >= 0 && !(column == 0 && row == 0)) part = static_cast<std::uint16_t>(column | (row << 8));
    else if (chain.x >= frame_.left && chain.x < frame_.right && chain.y >= frame_.bottom && chain.y < frame_.top) part = 0xFFFF;
    if (part && !(status & 1)) cursor = CursorOf(part);
    return part;
}

// Narrows the limit for the dragged edge, after the parents have done so.
bool SizingHandles::Constrain(int kind, std::uint16_t part, TrackRect& limit)
{
    bool answer = Tracker::Constrain(kind, part, limit);
    int column = part & 0xFF, row = part >> 8;
    // The inside part 0xFFFF splits into 255 and 255; both fold to 1, the left and bottom edges.
    if (column > 2) column = 1;
    if (row > 2) row = 1;
    // A resized edge may go no further than the opposite edge: with a frame from 0 to 120, the
    // left handle is held at or below 120 and the right one at or above 0. A middle column or row
    // adds no bound.
    if (kind == 8) {
        if (column == 1) Narrow(limit, INT_MIN, INT_MAX, frame_.right, INT_MIN);
        if (column == 2) Narrow(limit, frame_.left, INT_MAX, INT_MAX, INT_MIN);
        if (row == 1) Narrow(limit, INT_MIN, frame_.top, INT_MAX, INT_MIN);
        if (row == 2) Narrow(limit, INT_MIN, INT_MAX, INT_MAX, frame_.bottom);
        answer = answer || column || row;
    } else if (kind == 9) {
        // A frame moves only vertically: x stays at its left edge.
        Narrow(limit, frame_.left, INT_MAX, frame_.left, INT_MIN);
        answer = true;
    }
    return answer;
}

// Starts a drag by handing it to a RectDragTracker child. The limits and the starting rectangle go
// onto the chain first, the child reads them in Update, and only then does it take the mouse.
void SizingHandles::OnPress(TrackParam& chain, std::uint32_t& status, Tracker* origin, std::uint16_t part)
{
    if (!(flags_ & kShown)) return;
    if (origin == this && part) {
        activePart_ = part;
        int type = 8;
        // A press inside moves the frame by its bottom left corner. activePart_ keeps 0xFFFF, so
        // the cursor and the resize test in OnEndTrack still tell a move from a resize.
        if (part == 0xFFFF) {
            type = 9;
            part = 0x0101;
        }
        TrackRect limit = kOpen;
        Constrain(type, part, limit);
        if (!chain.IntersectLimit(kTrackDragLimit, limit)) {
            auto record = std::make_unique<TrackParam>(kTrackDragLimit, limit, 0x8000, 0, 0);
            chain.Append(record);
        }
        // Read back, because the record may have held a tighter limit than the one worked out
        // here.
        chain.GetRect(kTrackDragLimit, limit);
        // One child for each drag type is made at the first press and used again later, hence the
        // part is set anew each time.
        auto* drag = static_cast<RectDragTracker*>(FindChild(type));
        if (!drag) {
            auto made = std::make_unique<RectDragTracker>(type, frame_, limit, part, this);
            drag = made.get();
            AddChild(std::move(made));
        }
        drag->SetPart(part);
        // The drag tracker prefers this record to the frame rectangle, so it must hold the present
        // frame before Update runs.
        if (!chain.SetRect(kTrackDragRect, frame_)) {
            auto record = std::make_unique<TrackParam>(kTrackDragRect, frame_, 0x8000, 0, 0);
            record->dragPart = part;
            chain.Append(record);
        } else if (TrackParam* r = chain.Find(kTrackDragRect)) {
            r->dragPart = part;
        }
        // Must come before StartTracking: a capturing drag tracker ignores Update and would keep
        // the rectangle of its last drag.
        drag->Update(chain);
        drag->pressX = chain.x;
        drag->pressY = chain.y;
        drag->StartTracking();
        // The handles count as capturing along with their child, so the group calls HandleOwnEvent
        // although the child has claimed the event.
        flags_ |= kCapturing;
        chain.eventFlags |= 0x8001;
        status |= 0x9002;
    }
    // With a null origin the base skips the steps meant for the tracker that was hit, and still
    // tells the parent.
    Tracker::OnPress(chain, status, origin == this ? nullptr : origin, part);
}

void SizingHandles::Draw(TrackParam& chain, int mode)
{
    Canvas canvas;
    if (CanvasOf(chain, canvas) && ToggleImage(mode, !(flags_ & kDormant))) {
        // Every cell but the middle one, each as its two corners.
        DrawPoint corners[16];
        // Eight handles with two corners each fill the sixteen points exactly.
        int n = 0;
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) {
                if (c == 0 && r == 0) continue;
                corners[n++] = canvas.At(columns_[c], rows_[r] + height_);
                corners[n++] = canvas.At(columns_[c] + width_, rows_[r]);
            }
        canvas.facade->DrawRects(canvas.key, std::span(corners, static_cast<std::size_t>(n)), &kSolidPen,
                                 (flags_ & kSelected) ? kDarkGrey : kLightGrey, kNotXor);
    }
    // The drag child is reached only if the mode has bit 2, so the erasing call in OnButtonMove
    // leaves it alone.
    TrackerGroup::Draw(chain, mode);
}

void SizingHandles::OnButtonMove(TrackParam& chain, std::uint32_t& status, Tracker* origin)
{
    if (origin != this && !IsTracking()) {
        // A drag begins: the handles go, the frame's place is cleared for
        // the drag rectangle, and the handles stay dormant until its end.
        Draw(chain, 0);
        Canvas canvas;
        if (CanvasOf(chain, canvas))
            canvas.facade->FillRange(canvas.key, canvas.At(frame_.left, frame_.top), canvas.At(frame_.right, frame_.bottom));
        // kTracking keeps this block to the first move; kDormant stops a repaint during the drag
        // from bringing the handles back.
        flags_ |= kTracking | kDormant;
        chain.eventFlags |= 0x8009;
        status |= 0x1204;
    }
    Tracker::OnButtonMove(chain, status, this);
}

// Ends the drag after the child has written the new frame rectangle to the chain, which is
// corrected here before the parents see it.
void SizingHandles::OnEndTrack(TrackParam& chain, std::uint32_t& status, Tracker* origin)
{
    // Mode 2 erases the child's outline if it is still marked as drawn; if it has gone already,
    // ToggleImage makes this a no-op.
    TrackerGroup::Draw(chain, 2);
    auto* drag = dynamic_cast<RectDragTracker*>(origin);
    if (drag && drag->Type() == 8 && (activePart_ >> 8) == 1) {
        // A resize from the bottom row: the frame grows or shrinks upwards.
        TrackRect r;
        if (chain.GetRect(kTrackFrameRect, r)) {
            // Keeps the old bottom and gives the change to the top. If the bottom was pulled from
            // 0 to -30 under a top of 100, d is 30 and the frame becomes 0 to 130.
            const std::int32_t d = frame_.bottom - r.bottom;
            chain.SetRect(kTrackFrameRect, TrackRect{r.left, r.top + d, r.right, frame_.bottom});
        }
    }
    // The handles may show again from the next Draw that asks for them.
    flags_ &= static_cast<std::uint16_t>(~(kCapturing | kDormant | kTracking));
    activePart_ = 0;
    status |= 0x8500;
    Tracker::OnEndTrack(chain, status, this);
}

void SizingHandles::HandleOwnEvent(TrackParam& chain, std::uint32_t& status)
{
    // Runs during a drag, when the child has claimed the event but no cursor is set. With both
    // bits then set, the base HandleEvent returns at once and the handles do not act on the same
    // move.
    if ((flags_ & kShown) && (status & 0x8000) && !(status & 1)) {
        chain.cursor = CursorOf(activePart_);
        status |= 1;
    }
    if (flags_ & kSelected) Tracker::HandleEvent(chain, status);
}

// ---- RectDragTracker -------------------------------------------------------------------

RectDragTracker::RectDragTracker(int type, const TrackRect& rect, const TrackRect& limits, std::uint16_t part, TrackerGroup* parent)
    : Tracker(type, 0, parent), rect_(rect), limits_(limits), start_(rect)
{
    SetPart(part);
    startWidth_ = rect.right - rect.left;
    startHeight_ = rect.top - rect.bottom;
}

// Splits a part into the edges that follow the pointer: 0x0201 is the left column and the top row,
// and 0 leaves that direction alone.
void RectDragTracker::SetPart(std::uint16_t part)
{
    column_ = part & 0xFF;
    row_ = part >> 8;
    if (column_ > 2) column_ = 1;
    if (row_ > 2) row_ = 1;
}

void RectDragTracker::Update(TrackParam& chain)
{
    // A drag in progress keeps its rectangle until it ends.
    if (IsCapturing()) return;
    TrackRect r;
    TrackRect limit;
    // The picture mover works on the content records; the frame drags take the drag rectangle and
    // fall back on the frame itself.
    if (type_ == 10) {
        if (chain.GetRect(kTrackContentRect, r)) rect_ = r;
        if (chain.GetRect(kTrackContentLimit, limit)) limits_ = limit;
    } else {
        if (chain.GetRect(kTrackDragRect, r) || chain.GetRect(kTrackFrameRect, r)) rect_ = r;
        if (chain.GetRect(kTrackDragLimit, limit)) limits_ = limit;
    }
    // The rectangle at the press is the base for every later move, so rounding does not add up
    // over a long drag.
    start_ = rect_;
    startWidth_ = rect_.right - rect_.left;
    startHeight_ = rect_.top - rect_.bottom;
}

void RectDragTracker::Draw(TrackParam& chain, int mode)
{
    Canvas canvas;
    // Shown from the first move on, not at the press.
    if (CanvasOf(chain, canvas) && ToggleImage(mode, IsCapturing() && IsTracking() && !(flags_ & kDormant)))
        DrawOutline(canvas, rect_, type_ == 10 ? kDottedPen : kSolidPen);
}

void RectDragTracker::OnTrack(TrackParam& chain, std::uint32_t& status, Tracker*)
{
    // The dragged edges follow the pointer by the distance it moved since
    // the press, within the limits.
    const std::int32_t edgeX = column_ == 1 ? start_.left : column_ == 2 ? start_.right : 0;
    const std::int32_t edgeY = row_ == 1 ? start_.bottom : row_ == 2 ? start_.top : 0;
    // The edge keeps its distance from the pointer: a left edge at 10, pressed at 12, goes to 10 +
    // (40 - 12) = 38 when the pointer is at 40. std::clamp needs the lower limit to be no greater
    // than the upper.
    const std::int32_t px = std::clamp(edgeX + (chain.x - pressX), limits_.left, limits_.right);
    const std::int32_t py = std::clamp(edgeY + (chain.y - pressY), limits_.bottom, limits_.top);
    TrackRect r = start_;
    // A move shifts both edges of a direction by the same clamped distance, so the size stays; a
    // zero column or row gives no shift.
    if (type_ == 9 || type_ == 10) {
        const std::int32_t dx = column_ ? px - edgeX : 0;
        const std::int32_t dy = row_ ? py - edgeY : 0;
        r = TrackRect{start_.left + dx, start_.top + dy, start_.right + dx, start_.bottom + dy};
    } else {
        // Applied after the limits, so the least size of 8 units has the last word.
        const std::int32_t minimum = 8 * Unit();
        std::int32_t x = px, y = py;
        if (column_ == 2) x = std::max(x, start_.left + minimum);
        if (column_ == 1) x = std::min(x, start_.right - minimum);
        if (row_ == 2) y = std::max(y, start_.bottom + minimum);
        if (row_ == 1) y = std::min(y, start_.top - minimum);
        // A corner handle always keeps the proportions; options bit 1 asks for the same.
        const bool lock = (options_ & 1) || (column_ && row_);
        if (column_ == 1) r.left = x;
        if (column_ == 2) r.right = x;
        if (!lock) {
            if (row_ == 1) r.bottom = y;
            if (row_ == 2) r.top = y;
        } else if (column_) {
            if (row_) {
                // At a corner only the pointer's x counts and the height follows from the starting
                // ratio. A 200 by 100 frame widened to 300 becomes 300 * 100 / 200 = 150 high. The
                // opposite corner stays in place.
                const std::int32_t opposite = column_ == 1 ? r.right : r.left;
                const std::int32_t edge = column_ == 1 ? r.left : r.right;
                const std::int32_t height = MulDivRound(std::abs(edge - opposite), startHeight_, startWidth_);
                if (row_ == 2) r.top = r.bottom + height;
                else r.bottom = r.top - height;
            }
        } else {
            if (row_ == 1) r.bottom = y;
            if (row_ == 2) r.top = y;
        }
    }
    // kTracking has to be set before Draw(chain, 1) below, since Draw shows no outline without it.
    if (!IsTracking()) {
        // The drag begins: the parent makes room for the rectangle first.
        flags_ |= kTracking;
        chain.eventFlags |= 0x8009;
        status |= 0x200;
        if (parent_) parent_->OnButtonMove(chain, status, this);
    }
    // Erasing needs the outline still on screen, so rect_ changes only between the two calls.
    Draw(chain, 0);
    rect_ = r;
    Draw(chain, 1);
    status |= 0x9000;
    if (parent_) parent_->OnTrack(chain, status, this);
}

// Erases the outline, writes the result and then tells the parent. That order is needed:
// SizingHandles::OnEndTrack reads and corrects the frame rectangle stored here. A press without a
// move writes the starting rectangle back.
void RectDragTracker::OnEndTrack(TrackParam& chain, std::uint32_t& status, Tracker* origin)
{
    Draw(chain, 0);
    const int kind = type_ == 10 ? kTrackContentRect : kTrackFrameRect;
    if (!chain.SetRect(kind, rect_)) {
        auto record = std::make_unique<TrackParam>(kind, rect_, 0x8000, 0, 0);
        chain.Append(record);
    }
    flags_ &= static_cast<std::uint16_t>(~kTracking);
    status |= 0x8500;
    chain.eventFlags &= 0xFFF6;
    StopTracking();
    (void)origin;
    if (parent_) parent_->OnEndTrack(chain, status, this);
}

// ---- ToolArea, PictureAreaTracker ---------------------------------------------------------

namespace {

// The content rectangle, else the frame rectangle, else zeros.
TrackRect AreaOf(TrackParam& chain)
{
    TrackRect area;
    if (!chain.GetRect(kTrackContentRect, area)) chain.GetRect(kTrackFrameRect, area);
    return area;
}

// Left and bottom belong to the rectangle, right and top do not, so touching rectangles never both
// contain a point and an empty one contains none.
bool Inside(const TrackRect& r, std::int32_t x, std::int32_t y) { return x >= r.left && x < r.right && y >= r.bottom && y < r.top; }

}  // namespace

ToolArea::ToolArea(int type, TrackParam& chain, TrackerGroup* parent) : TrackerGroup(type, 0, parent)
{
    flags_ |= kShown;
    area_ = AreaOf(chain);
    chain.GetRect(kTrackFrameRect, frame_);
}

// Keeps the former area when the chain has no content rectangle, unlike the constructor, which
// falls back on the frame.
void ToolArea::Update(TrackParam& chain)
{
    TrackRect content;
    if (chain.GetRect(kTrackContentRect, content)) area_ = content;
    chain.GetRect(kTrackFrameRect, frame_);
    TrackerGroup::Update(chain);
}

// The tool that answers a press while none is chosen: the picture mover if present, else the
// rotation, else type 14, whether or not such a child exists.
int ToolArea::DefaultTool() const { return FindChild(10) ? 10 : FindChild(12) ? 12 : 14; }

// The chosen tool decides the cursor. Other tools, or none, leave it to the area: 12 for type 15,
// otherwise the value the caller proposes.
std::int32_t ToolArea::Cursor(std::int32_t own) const
{
    if (current_ && current_ != this) {
        const int tool = current_->Type();
        if (tool == 7 || tool == 12) return 1;
        if (tool == 11 || tool == 15) return 12;
    }
    return type_ == 15 ? 12 : own;
}

std::uint16_t ToolArea::HitTest(TrackParam& chain, std::int32_t& cursor, std::uint32_t& status)
{
    if (!Inside(area_, chain.x, chain.y)) {
        // Outside, the second tool area with no tool asks the frame's
        // trackers; a hit there ends the event here.
        if (type_ == 15 && (!current_ || current_ == this) && parent_ && parent_->Parent()) {
            std::int32_t other = cursor;
            if (parent_->Parent()->HitTest(chain, other, status)) status |= 0x8000;
        }
        return 0;
    }
    if (flags_ & kShown) {
        cursor = Cursor(1);
        chain.cursor = cursor;
        status |= 1;
    }
    return 1;
}

// Sets a cursor after the group has finished, for an event that was claimed without anyone
// choosing one.
void ToolArea::HandleEvent(TrackParam& chain, std::uint32_t& status)
{
    TrackerGroup::HandleEvent(chain, status);
    if ((flags_ & kShown) && (status & 0x8000) && !(status & 1)) {
        chain.cursor = Cursor(10);
        status |= 1;
    }
}

// Serves two kinds of press: one passed up by a palette, whose part is a label, and one on the
// area itself, which starts the drag of the chosen tool.
void ToolArea::OnPress(TrackParam& chain, std::uint32_t& status, Tracker* origin, std::uint16_t part)
{
    if (origin && origin != this && origin->Type() == 7) {
        // A label chosen on a palette selects its tool.
        Tracker* tool = nullptr;
        bool acted = true;
        switch (part) {
        case 11501:
        case 11503:
            tool = FindChild(11);
            // Both zoom labels share one tracker and differ only in its mode; GetResultRect
            // reverses the scaling for mode 2.
            if (auto* zoom = dynamic_cast<ZoomBoxTracker*>(tool)) zoom->SetMode(part == 11501 ? 1 : 2);
            break;
        case 11505:
        // Some labels are commands, not tools: they leave a status bit for the caller and the
        // chosen tool stays.
        case 11506: status |= 0x80; break;
        case 11507: tool = FindChild(12); break;
        case 11509: tool = FindChild(10); break;
        case 11514:
            status |= 0x800;
            tool = FindChild(15);
            break;
        case 11516:
        case 11517: status |= 0x40; break;
        default: acted = false; break;
        }
        if (acted) {
            status |= 0x8001;
            if (tool && tool != current_) TakeFocus(tool);
        }
    } else if (origin == this) {
        // The nested area holds the mouse itself instead of passing the drag to a child.
        if (type_ == 15) {
            if (!(status & 1)) {
                chain.cursor = 12;
                status |= 1;
            }
            status |= 0x8009;
            StartTracking();
        } else {
            // The picture drag below starts only for tool 10, whether chosen or taken by default.
            const int tool = current_ && current_ != this ? current_->Type() : DefaultTool();
            if (tool == 10) {
                // The picture mover's drag: the picture's rectangle moves,
                // within open limits, from the pressed point.
                if (!chain.SetRect(kTrackContentRect, area_)) {
                    auto record = std::make_unique<TrackParam>(kTrackContentRect, area_, 0x8000, 0, 0);
                    chain.Append(record);
                }
                // As with the frame's handles, the parents narrow an open limit, which then
                // tightens any limit already on the chain.
                TrackRect limit = kOpen;
                Constrain(10, 0x0101, limit);
                if (!chain.IntersectLimit(kTrackContentLimit, limit)) {
                    auto record = std::make_unique<TrackParam>(kTrackContentLimit, limit, 0x8000, 0, 0);
                    chain.Append(record);
                }
                auto* drag = static_cast<RectDragTracker*>(FindChild(10));
                if (!drag) {
                    auto made = std::make_unique<RectDragTracker>(10, area_, kOpen, 0x0101, this);
                    drag = made.get();
                    AddChild(std::move(made));
                }
                drag->SetPart(0x0101);
                // Reads the rectangle and limit just stored, and must precede StartTracking
                // because a capturing drag ignores Update.
                drag->Update(chain);
                drag->pressX = chain.x;
                drag->pressY = chain.y;
                drag->StartTracking();
                chain.eventFlags |= 0x8001;
                status |= 0x9002;
            }
        }
    }
    // The parent gets part 0, so a palette's label goes no further than the area that understands
    // it.
    if (parent_) parent_->OnPress(chain, status, this, 0);
}

void ToolArea::OnEndTrack(TrackParam& chain, std::uint32_t& status, Tracker* origin)
{
    // The base end, and the area's own end says the view must be drawn.
    if (origin == this) status |= 0x0100;
    Tracker::OnEndTrack(chain, status, origin);
}

PictureAreaTracker::PictureAreaTracker(TrackParam& chain, TrackerGroup* parent) : Tracker(14, 0, parent)
{
    flags_ |= kShown;
    area_ = AreaOf(chain);
}

// With neither rectangle on the chain the area becomes empty and no point hits it.
void PictureAreaTracker::Update(TrackParam& chain) { area_ = AreaOf(chain); }

std::uint16_t PictureAreaTracker::HitTest(TrackParam& chain, std::int32_t& cursor, std::uint32_t& status)
{
    if (!Inside(area_, chain.x, chain.y)) return 0;
    cursor = 1;
    if ((flags_ & kShown) && !(status & 1)) {
        chain.cursor = 1;
        status |= 1;
    }
    return 1;
}

// ---- ToolPalette ------------------------------------------------------------------------

ToolPalette::ToolPalette(std::int16_t id, TrackParam& chain, std::int32_t choiceWidth, std::int32_t choiceHeight, TrackerGroup* parent)
    : Tracker(7, id, parent), choiceWidth_(std::max(1, choiceWidth)), choiceHeight_(std::max(1, choiceHeight))
{
    flags_ |= kShown;
    TrackParam* list = chain.Find(kTrackChoiceList, 0, id);
    // Without its choice list record the palette stays empty, and Update then returns at once.
    if (!list) return;
    choices_ = list->labels;
    rect_ = list->rect;
    if (list->currentId) Select(list->currentId);
    if (rect_.left == rect_.right && rect_.top == rect_.bottom) chain.GetRect(kTrackFrameRect, rect_);
    if (rect_.top == rect_.bottom) {
        CountRule();
    } else {
        const int count = static_cast<int>(choices_.size());
        // Allows for choices shrunk to a third of their height. In a rectangle 40 high, choices 20
        // high give 3 * 40 / 20 = 6 rows, so 8 choices need 2 columns.
        rows_ = std::min(count, 3 * (rect_.top - rect_.bottom) / choiceHeight_);
        columns_ = rows_ ? (count + rows_ - 1) / rows_ : 0;
    }
}

// Picks a grid taller than it is wide, with the fewest columns c for which c * (c + 4) holds all
// choices. Seven choices do not fit 1 * 5 but fit 2 * 6, which gives 2 columns and 4 rows.
void ToolPalette::CountRule()
{
    const int count = static_cast<int>(choices_.size());
    if (count == 0) {
        rows_ = columns_ = 0;
        return;
    }
    int c = 0;
    while (c * (c + 4) < count) ++c;
    columns_ = c;
    rows_ = (count + c - 1) / c;
}

// A choice has two labels, plain and selected, and either one finds it. An unknown label leaves
// the selection as it was.
void ToolPalette::Select(std::int32_t label)
{
    for (std::size_t i = 0; i < choices_.size(); ++i)
        if (choices_[i].first == label || choices_[i].second == label) {
            selected_ = static_cast<int>(i);
            return;
        }
}

std::int32_t ToolPalette::SelectedLabel() const
{
    // The selected choice shows its second (selected) label.
    return selected_ >= 0 ? choices_[static_cast<std::size_t>(selected_)].second : 0;
}

void ToolPalette::GetSize(std::int32_t& width, std::int32_t& height) const
{
    // The scale is a 16.16 fraction: at 32768 a choice 20 wide counts as 10. Each cell is rounded
    // before multiplying, as in Draw, so the size matches the painted grid.
    width = columns_ * MulDivRound(choiceWidth_, scale_, 65536);
    height = rows_ * MulDivRound(choiceHeight_, scale_, 65536);
}

// Reports the unscaled size wanted at this palette's corner. Taking the maximum lets several
// palettes share a corner; an id outside 1 to 4 has no slot in the arrays.
void ToolPalette::MeasurePalettes(std::int32_t (&widths)[4], std::int32_t (&heights)[4], std::int32_t (&counts)[4])
{
    if (id_ < 1 || id_ > 4) return;
    if (rows_ == 0 || columns_ == 0) CountRule();
    const int k = id_ - 1;
    widths[k] = std::max(widths[k], columns_ * choiceWidth_);
    heights[k] = std::max(heights[k], rows_ * choiceHeight_);
    counts[k] = std::max(counts[k], static_cast<std::int32_t>(choices_.size()));
}

// Fits the grid into the rectangle given by the choice list, or by the frame if there is no list,
// shrinking the choices evenly and anchoring the result at the palette's corner.
void ToolPalette::Update(TrackParam& chain)
{
    if (choices_.empty()) return;
    TrackRect area;
    TrackParam* list = chain.Find(kTrackChoiceList, 0, id_);
    if (list) {
        area = list->rect;
        if (list->currentId && (selected_ < 0 || (choices_[static_cast<std::size_t>(selected_)].first != list->currentId &&
                                                  choices_[static_cast<std::size_t>(selected_)].second != list->currentId)))
            Select(list->currentId);
    } else if (!chain.GetRect(kTrackFrameRect, area)) {
        return;
    }
    int R = rows_, C = columns_;
    const std::int32_t H = area.top - area.bottom, W = area.right - area.left;
    // Rows and columns are recounted only when the height or width has changed; a rectangle that
    // merely moved keeps its grid.
    if ((area.top != rect_.top || area.bottom != rect_.bottom) && H != rect_.top - rect_.bottom) R = 6 * H / choiceHeight_;
    if ((area.left != rect_.left || area.right != rect_.right) && W != rect_.right - rect_.left) C = 6 * W / choiceWidth_;
    const int count = static_cast<int>(choices_.size());
    std::int32_t width = W, height = H;
    if (R * C < count || R <= 0) {
        // Too small to draw: one 65536th.
        scale_ = 1;
    } else {
        // Past the test above, R and C are positive, so columns_ and rows_ are at least 1 and safe
        // to divide by.
        columns_ = (count + R - 1) / R;
        rows_ = std::min(R, count);
        const std::int32_t w = std::min(choiceWidth_, W / columns_);
        const std::int32_t h = std::min(choiceHeight_, H / rows_);
        // The smaller ratio applies to both directions and does not exceed 1. Six choices of 20 by
        // 20 in 30 by 30, with R = 3, get cells of 15 by 10; the scale is 32768, and the palette
        // becomes 20 wide and 30 high.
        scale_ = std::min(MulDivRound(w, 65536, choiceWidth_), MulDivRound(h, 65536, choiceHeight_));
        width = columns_ * MulDivRound(choiceWidth_, scale_, 65536);
        height = rows_ * MulDivRound(choiceHeight_, scale_, 65536);
    }
    const int k = Corner();
    rect_.left = (k & 1) ? area.right - width : area.left;
    rect_.right = rect_.left + width;
    if (k & 2) {
        rect_.top = area.top;
        rect_.bottom = area.top - height;
    } else {
        rect_.bottom = area.bottom;
        rect_.top = area.bottom + height;
    }
}

// Turns a point into a choice index, or -1 outside the palette and in the unused cells of the last
// column. It must follow the same filling order as Draw: with 3 rows, column 1 and row 2 give
// index 5.
int ToolPalette::ChoiceAt(std::int32_t x, std::int32_t y) const
{
    if (x < rect_.left || x >= rect_.right || y < rect_.bottom || y >= rect_.top || rows_ <= 0) return -1;
    // At the tiny scale set for a crowded palette a cell rounds to 0, so 1 is the least divisor.
    const std::int32_t w = std::max(1, MulDivRound(choiceWidth_, scale_, 65536));
    const std::int32_t h = std::max(1, MulDivRound(choiceHeight_, scale_, 65536));
    const int k = Corner();
    // Columns run inwards from the corner's side, rows from its edge.
    int column = (k & 1) ? (rect_.right - 1 - x) / w : (x - rect_.left) / w;
    int row = (k & 2) ? (rect_.top - 1 - y) / h : (y - rect_.bottom) / h;
    // A rectangle can be larger than its cells; points in the surplus count for the last column or
    // row.
    column = std::min(column, columns_ - 1);
    row = std::min(row, rows_ - 1);
    const int index = rows_ * column + row;
    return index < static_cast<int>(choices_.size()) ? index : -1;
}

// The part returned is the label itself, the second one if the choice is already selected, and
// OnPress receives it unchanged. A palette scaled below a third takes no hits.
std::uint16_t ToolPalette::HitTest(TrackParam& chain, std::int32_t& cursor, std::uint32_t& status)
{
    if (!(flags_ & kShown) || scale_ < 0x10000 / 3) return 0;
    const int index = ChoiceAt(chain.x, chain.y);
    if (index < 0) return 0;
    if (!(status & 1)) {
        cursor = 1;
        chain.cursor = 1;
        status |= 1;
    }
    const auto& choice = choices_[static_cast<std::size_t>(index)];
    return static_cast<std::uint16_t>(index == selected_ ? choice.second : choice.first);
}

void ToolPalette::Draw(TrackParam& chain, int mode)
{
    const bool may = (flags_ & kShown) && !(flags_ & kDormant) && !choices_.empty() && rows_ > 0 && scale_ >= (0x10000 + 2) / 3;
    Canvas canvas;
    if (!CanvasOf(chain, canvas) || !ToggleImage(mode, may)) return;
    const std::int32_t w = MulDivRound(choiceWidth_, scale_, 65536);
    const std::int32_t h = MulDivRound(choiceHeight_, scale_, 65536);
    const int k = Corner();
    // Columns from the corner's side inwards, rows from its edge; the
    // choices fill column by column.
    std::vector<DrawPoint> plain, chosen;
    for (int i = 0; i < static_cast<int>(choices_.size()); ++i) {
        // Choices fill a column before starting the next: with 3 rows, choice 4 is in column 1,
        // row 1.
        const int column = i / rows_, row = i % rows_;
        const std::int32_t left = (k & 1) ? rect_.right - (column + 1) * w : rect_.left + column * w;
        const std::int32_t bottom = (k & 2) ? rect_.top - (row + 1) * h : rect_.bottom + row * h;
        // Kept in two lists because the chosen cell is filled with a different brush, and each
        // DrawRects call takes one brush.
        std::vector<DrawPoint>& cells = i == selected_ ? chosen : plain;
        cells.push_back(canvas.At(left, bottom + h));
        cells.push_back(canvas.At(left + w, bottom));
    }
    if (!plain.empty()) canvas.facade->DrawRects(canvas.key, plain, &kSolidPen, kLightGrey, kNotXor);
    if (!chosen.empty()) canvas.facade->DrawRects(canvas.key, chosen, &kSolidPen, kDarkGrey, kNotXor);
}

void ToolPalette::OnPress(TrackParam& chain, std::uint32_t& status, Tracker* origin, std::uint16_t part)
{
    flags_ &= static_cast<std::uint16_t>(~kDormant);
    if (origin == this && part) {
        // Must be read before StartTracking, which makes the palette itself current. OnEndTrack
        // gives the focus back to this tool unless the label selects another.
        keptTool_ = parent_ ? parent_->Current() : nullptr;
        if (keptTool_ == this || keptTool_ == parent_) keptTool_ = nullptr;
        StartTracking();
        const int before = selected_;
        Select(part);
        if (selected_ != before && (flags_ & kDrawn)) {
            // The old image goes as it was drawn; the new one shows.
            const int now = selected_;
            selected_ = before;
            Draw(chain, 0);
            selected_ = now;
            Draw(chain, 1);
        }
        chain.eventFlags |= 0x8001;
        status |= 0x9002;
        // The group the palette serves switches its tool.
        if (parent_) parent_->OnPress(chain, status, this, part);
    }
}

// Settles which tool is in use once the button is up. The press has already selected the choice,
// so SelectedLabel gives its second label; the cases list both forms.
void ToolPalette::OnEndTrack(TrackParam& chain, std::uint32_t& status, Tracker*)
{
    StopTracking();
    chain.eventFlags &= 0xFFF6;
    chosenTool_ = 0;
    std::int32_t cursor = 1;
    switch (SelectedLabel()) {
    case 11501:
    case 11502:
        chosenTool_ = 11;
        zoomMode_ = 1;
        cursor = 12;
        break;
    case 11503:
    case 11504:
        chosenTool_ = 11;
        zoomMode_ = 2;
        cursor = 12;
        break;
    case 11505:
    case 11506: status |= 0x80; break;
    case 11507:
    case 11508:
        chosenTool_ = 12;
        cursor = 10;
        break;
    case 11509:
    case 11510:
        chosenTool_ = 10;
        cursor = 10;
        break;
    case 11514:
    case 11515:
        chosenTool_ = 15;
        status |= 0x800;
        break;
    case 11516:
    case 11517: status |= 0x40; break;
    default: break;
    }
    if (parent_) {
        // A tool found for the label replaces the remembered one. If the label is a command, or
        // the group has no such tool, the tool in use before the press returns.
        if (Tracker* tool = chosenTool_ ? parent_->FindChild(chosenTool_) : nullptr) {
            if (auto* zoom = dynamic_cast<ZoomBoxTracker*>(tool)) zoom->SetMode(zoomMode_);
            keptTool_ = tool;
        }
        if (keptTool_) parent_->TakeFocus(keptTool_);
    }
    ReleaseCapture();
    chain.cursor = cursor;
    status |= 0x8405;
}

// ---- ZoomBoxTracker ------------------------------------------------------------------------

ZoomBoxTracker::ZoomBoxTracker(TrackParam& chain, TrackerGroup* parent) : Tracker(11, 0, parent)
{
    // Resumes from a span left on the chain by an earlier zoom. Records made without options carry
    // 0x8000, and those leave options_ unchanged.
    if (TrackParam* span = chain.Find(kTrackZoomSpan)) {
        hasFirst_ = span->hasFirst;
        hasSecond_ = span->hasSecond;
        firstX_ = span->firstX;
        firstY_ = span->firstY;
        secondX_ = span->secondX;
        secondY_ = span->secondY;
        mode_ = span->zoomMode;
        if (!(span->options & 0x8000)) options_ = span->options;
    }
    Update(chain);
}

void ZoomBoxTracker::Update(TrackParam& chain)
{
    // With no rectangle at all the area is unbounded, which is why GetResultRect measures it in 64
    // bits.
    if (!chain.GetRect(kTrackContentRect, area_) && !chain.GetRect(kTrackFrameRect, area_))
        area_ = TrackRect{INT_MIN, INT_MAX, INT_MAX, INT_MIN};
    chain.GetRect(kTrackFrameRect, frame_);
}

// Takes presses anywhere in the frame, not just over the content; the cursor changes only while
// this tool is selected.
std::uint16_t ZoomBoxTracker::HitTest(TrackParam& chain, std::int32_t& cursor, std::uint32_t& status)
{
    if (chain.x < frame_.left || chain.x >= frame_.right || chain.y < frame_.bottom || chain.y >= frame_.top) return 0;
    if (flags_ & kSelected) {
        cursor = 12;
        if (!(status & 1)) {
            chain.cursor = 12;
            status |= 1;
        }
    }
    return 1;
}

void ZoomBoxTracker::OnPress(TrackParam& chain, std::uint32_t& status, Tracker* origin, std::uint16_t part)
{
    if (origin != this || !part) return;
    flags_ &= static_cast<std::uint16_t>(~kDormant);
    StartTracking();
    Update(chain);
    chain.eventFlags |= 0x8001;
    status |= 0x9002;
    // Both points start at the press, so the box has no extent until the pointer moves.
    hasFirst_ = hasSecond_ = true;
    firstX_ = secondX_ = chain.x;
    firstY_ = secondY_ = chain.y;
}

void ZoomBoxTracker::Draw(TrackParam& chain, int mode)
{
    Canvas canvas;
    // Draws straight from the two points, in whichever order they lie; the outline needs no sorted
    // edges.
    if (!CanvasOf(chain, canvas) || !ToggleImage(mode, IsCapturing() && !(flags_ & kDormant) && hasFirst_ && hasSecond_)) return;
    if (firstX_ == secondX_ || firstY_ == secondY_) {
        // A point or a line: one segment.
        const DrawPoint points[2] = {canvas.At(firstX_, firstY_), canvas.At(secondX_, secondY_)};
        canvas.facade->DrawLines(canvas.key, points, &kDottedPen, kNotXor, true);
        return;
    }
    DrawOutline(canvas, TrackRect{firstX_, firstY_, secondX_, secondY_}, kDottedPen);
}

// Moves the second point with the pointer. Options bit 2 stretches the box over the area's full
// width, bit 4 over its full height, and bit 1 alone gives it the area's proportions.
void ZoomBoxTracker::OnTrack(TrackParam& chain, std::uint32_t& status, Tracker*)
{
    const std::int32_t px = chain.x, py = chain.y;
    if (!hasFirst_) {
        hasFirst_ = true;
        firstX_ = px;
        firstY_ = py;
    }
    if (!hasSecond_) {
        hasSecond_ = true;
        secondX_ = px;
        secondY_ = py;
    }
    if (options_ & 2) firstX_ = area_.left;
    if (options_ & 4) firstY_ = area_.bottom;
    if (px != secondX_ || py != secondY_) {
        Draw(chain, 0);
        if (!(options_ & 1) || (options_ & 6)) {
            secondX_ = (options_ & 2) ? area_.right : px;
            secondY_ = (options_ & 4) ? area_.top : py;
        } else {
            const std::int32_t dx = px - firstX_, dy = py - firstY_;
            const bool opposite = (dx < 0) != (dy < 0);
            const std::int32_t w = area_.right - area_.left, h = area_.top - area_.bottom;
            if (dx != 0 && w != 0) {
                // The height follows from dx, and dy supplies only the direction. In an area of
                // 200 by 100, dx = -40 and dy = 10 give ey = -20; the signs differ, so the second
                // point lies 20 above the first.
                const std::int32_t ey = MulDivRound(dx, h, w);
                secondX_ = firstX_ + dx;
                secondY_ = opposite ? firstY_ - ey : firstY_ + ey;
            } else if (dy != 0 && h != 0) {
                const std::int32_t ex = MulDivRound(dy, w, h);
                secondX_ = opposite ? firstX_ - ex : firstX_ + ex;
                secondY_ = firstY_ + dy;
            }
        }
    }
    // Also runs when the pointer has not moved; ToggleImage then finds the image already shown and
    // nothing is painted twice.
    Draw(chain, 1);
    if (!IsTracking()) {
        flags_ |= kTracking;
        chain.eventFlags |= 0x8009;
    }
    status |= 0x9000;
    if (parent_) parent_->OnTrack(chain, status, this);
}

// Returns the rectangle the view should show, with sorted edges, or false before a first point
// exists.
bool ZoomBoxTracker::GetResultRect(TrackRect& r) const
{
    if (!hasFirst_) return false;
    const std::int32_t sx = hasSecond_ ? secondX_ : firstX_, sy = hasSecond_ ? secondY_ : firstY_;
    r = TrackRect{std::min(firstX_, sx), std::max(firstY_, sy), std::max(firstX_, sx), std::min(firstY_, sy)};
    const std::int64_t aw = static_cast<std::int64_t>(area_.right) - area_.left;
    const std::int64_t ah = static_cast<std::int64_t>(area_.top) - area_.bottom;
    // A box without width or height is given a hundredth of the area, rounded: 2 for an area 200
    // wide.
    if (r.right == r.left) r.left -= static_cast<std::int32_t>((aw + 50) / 100);
    if (r.top == r.bottom) r.bottom -= static_cast<std::int32_t>((ah + 50) / 100);
    // Mode 2 inverts the zoom, enlarging the area by the factor at which the box would fill it.
    // For an area from 0 to 100 and a box from 25 to 75 the result is 0 - 100 * 25 / 50 = -50 to
    // 150, twice as wide. The test also keeps the divisors from being zero.
    if (mode_ == 2 && r.right != r.left && r.top != r.bottom) {
        const TrackRect span = r;
        r.left = area_.left - MulDivRound(aw, span.left - area_.left, span.right - span.left);
        r.right = area_.right + MulDivRound(aw, area_.right - span.right, span.right - span.left);
        r.bottom = area_.bottom - MulDivRound(ah, span.bottom - area_.bottom, span.top - span.bottom);
        r.top = area_.top + MulDivRound(ah, area_.top - span.top, span.top - span.bottom);
    }
    return true;
}

void ZoomBoxTracker::OnEndTrack(TrackParam& chain, std::uint32_t& status, Tracker*)
{
    Draw(chain, 0);
    const std::int32_t least = 4 * Unit();
    TrackRect r;
    // Both sides must reach 4 units, so a plain click or a slight slip ends the drag without
    // leaving a zoom span.
    if (hasFirst_ && hasSecond_ && std::abs(secondX_ - firstX_) >= least && std::abs(secondY_ - firstY_) >= least && GetResultRect(r)) {
        TrackParam* span = chain.Find(kTrackZoomSpan);
        if (!span) {
            auto record = std::make_unique<TrackParam>(kTrackZoomSpan, TrackRect{}, 0x8000, 0, 0);
            // Taken before Append, which empties the unique_ptr when it accepts the record.
            span = record.get();
            chain.Append(record);
        }
        span->hasFirst = span->hasSecond = true;
        // The result is stored sorted, the lower left corner first, whichever way the box was
        // drawn.
        span->firstX = r.left;
        span->firstY = r.bottom;
        span->secondX = r.right;
        span->secondY = r.top;
        span->zoomMode = mode_;
        span->options = options_;
    }
    StopTracking();
    status |= 0x8500;
    chain.eventFlags &= 0xFFF6;
    hasFirst_ = hasSecond_ = false;
    if (parent_) parent_->OnEndTrack(chain, status, this);
}

// ---- RotationTracker ------------------------------------------------------------------------

namespace {
// Angles are degrees in 16.16 fixed point.
constexpr std::int32_t kDegrees180 = 180 * 65536;
constexpr std::int32_t kDegrees360 = 360 * 65536;
}  // namespace

RotationTracker::RotationTracker(TrackParam& chain, TrackerGroup* parent) : Tracker(12, 0, parent)
{
    if (TrackParam* angles = chain.Find(kTrackViewAngles)) {
        theta_ = angles->theta;
        phi_ = angles->phi;
    }
    // The corners are built from the axes, so ComputeAxes has to run before ComputeCorners, here
    // and after each change of the angles.
    ComputeAxes(true);
    if (!chain.GetRect(kTrackContentRect, area_)) chain.GetRect(kTrackFrameRect, area_);
    chain.GetRect(kTrackFrameRect, frame_);
    ComputeCorners();
}

// Builds the view's direction, up and right vectors from the two angles. With upFromTheta a
// negative theta turns up downwards, so a drag can carry the view past the pole.
void RotationTracker::ComputeAxes(bool upFromTheta)
{
    Vector3 dir;
    dir.FromPackedAngles(phi_, theta_, Vector3::kOne);
    FixedVector3 up;
    if (dir.x != 0 || dir.y != 0) {
        up = FixedVector3(0, 0, (upFromTheta && theta_ < 0) ? -Vector3::kOne : Vector3::kOne);
        // Removing the part of the z axis that lies along the view leaves a vector at right angles
        // to it. For a direction of (0.6, 0, 0.8) the projection is (0.48, 0, 0.64), what remains
        // is (-0.48, 0, 0.36), and normalized that is (-0.8, 0, 0.6).
        Vector3 projection = up;
        projection.ProjectOnto(dir);
        up.x -= projection.x;
        up.y -= projection.y;
        up.z -= projection.z;
        up.Normalize();
    } else {
        // Looking straight along z, the z axis would leave nothing after the subtraction, so up is
        // taken from phi instead and reversed when the view points the other way.
        Vector3 side;
        side.FromPackedAngles(phi_, 90 * 65536, Vector3::kOne);
        up = FixedVector3(side.x, side.y, side.z);
        if (dir.z < 0) up = FixedVector3(-up.x, -up.y, -up.z);
    }
    FixedVector3 right;
    up.Cross(right, dir, Vector3::kOne);
    const std::int32_t d[3] = {dir.x, dir.y, dir.z}, u[3] = {up.x, up.y, up.z}, r[3] = {right.x, right.y, right.z};
    for (int k = 0; k < 3; ++k) {
        dir_[k] = d[k];
        up_[k] = u[k];
        right_[k] = r[k];
    }
}

// Projects a box onto the screen axes and centres it in the area. A box of 12 by 6 by 4 has a
// space diagonal of 14, so scaling by s / 7 makes its diagonal 2 * s, the diagonal of the area.
void RotationTracker::ComputeCorners()
{
    Vector3 diagonal;
    diagonal.x = area_.right - area_.left;
    diagonal.y = area_.top - area_.bottom;
    const std::int32_t s = (diagonal.Length() + 1) / 2;
    const std::int32_t unit = Unit();
    static const std::int32_t kFactor[3] = {12, 6, 4};  // the box is 12 : 6 : 4
    std::int32_t edges[3][2] = {};
    for (int k = 0; k < 3; ++k) {
        // An axis with a negative component has its edge reversed, so the corners with that axis's
        // bit set lie on the side facing along dir_. Draw relies on this to pick the visible
        // faces.
        const int sigma = dir_[k] > 2 * unit ? 1 : dir_[k] < -2 * unit ? -1 : 0;
        edges[k][0] = MulDivRound(right_[k], static_cast<std::int64_t>(kFactor[k]) * s, 7 * 65536);
        edges[k][1] = MulDivRound(up_[k], static_cast<std::int64_t>(kFactor[k]) * s, 7 * 65536);
        if (sigma == -1) {
            edges[k][0] = -edges[k][0];
            edges[k][1] = -edges[k][1];
        }
    }
    const std::int32_t cx = (area_.left + area_.right) / 2, cy = (area_.top + area_.bottom) / 2;
    // Starting half the sum of the three edges back from the centre puts the middle of the box at
    // the middle of the area.
    const std::int32_t x0 = cx - (edges[0][0] + edges[1][0] + edges[2][0]) / 2;
    const std::int32_t y0 = cy - (edges[0][1] + edges[1][1] + edges[2][1]) / 2;
    // Bits 1, 2 and 4 of a corner's index add the edges of axes 0, 1 and 2: corner 5 is the start
    // plus edges 0 and 2.
    for (int i = 0; i < 8; ++i) {
        corners_[i][0] = x0 + ((i & 1) ? edges[0][0] : 0) + ((i & 2) ? edges[1][0] : 0) + ((i & 4) ? edges[2][0] : 0);
        corners_[i][1] = y0 + ((i & 1) ? edges[0][1] : 0) + ((i & 2) ? edges[1][1] : 0) + ((i & 4) ? edges[2][1] : 0);
    }
}

void RotationTracker::Update(TrackParam& chain)
{
    bool recompute = false;
    if (TrackParam* angles = chain.Find(kTrackViewAngles)) {
        theta_ = angles->theta;
        phi_ = angles->phi;
        ComputeAxes(false);
        recompute = true;
    }
    // The next move is measured from here, so OnPress calls Update to record the pressed point.
    lastX_ = chain.x;
    lastY_ = chain.y;
    if (chain.GetRect(kTrackContentRect, area_)) recompute = true;
    chain.GetRect(kTrackFrameRect, frame_);
    if (recompute) ComputeCorners();
}

std::uint16_t RotationTracker::HitTest(TrackParam& chain, std::int32_t& cursor, std::uint32_t& status)
{
    if (chain.x < frame_.left || chain.x >= frame_.right || chain.y < frame_.bottom || chain.y >= frame_.top) return 0;
    cursor = 10;
    if (!(status & 1)) {
        chain.cursor = 10;
        status |= 1;
    }
    return 1;
}

void RotationTracker::OnPress(TrackParam& chain, std::uint32_t& status, Tracker*, std::uint16_t)
{
    flags_ = static_cast<std::uint16_t>((flags_ | kShown) & ~kDormant);
    StartTracking();
    Update(chain);
    chain.eventFlags |= 0x8001;
    status |= 0x9002;
}

void RotationTracker::Draw(TrackParam& chain, int mode)
{
    Canvas canvas;
    if (!CanvasOf(chain, canvas) || !ToggleImage(mode, IsCapturing() && !(flags_ & kDormant))) return;
    // Which axes the view sees side-on: their faces show.
    const std::int32_t band = 2 * Unit();
    int outside = 0, last = 0, largest = 0;
    bool seen[3] = {};
    for (int k = 0; k < 3; ++k) {
        // The same band as in ComputeCorners: an axis whose component is that small counts as
        // side-on and its face is left out.
        seen[k] = std::abs(dir_[k]) > band;
        if (seen[k]) {
            ++outside;
            last = k;
        }
        if (std::abs(dir_[k]) > std::abs(dir_[largest])) largest = k;
    }
    auto at = [&](int corner) { return canvas.At(corners_[corner][0], corners_[corner][1]); };
    if (outside <= 1) {
        // One face, the one across the axis the view looks along.
        const int k = outside == 1 ? last : largest;
        // The base corner has only the bit of axis k, and the other two bits walk round its face.
        // For k = 2 the corners are 4, 5, 7, 6 and 4 again.
        const int a = 1 << ((k + 1) % 3), b = 1 << ((k + 2) % 3), base = 1 << k;
        const DrawPoint points[5] = {at(base), at(base | a), at(base | a | b), at(base | b), at(base)};
        canvas.facade->DrawLines(canvas.key, points, &kDottedPen, kNotXor, true);
        return;
    }
    // The edges of the faces whose normals the view sees (each face holds
    // the corners with its axis bit set), every edge once.
    DrawPoint segments[24];
    int n = 0;
    for (int from = 0; from < 8; ++from)
        for (int bit = 1; bit < 8; bit <<= 1) {
            // Taking each edge from its end without the bit lists it once. A box has 12 edges, so
            // 24 points suffice.
            if (from & bit) continue;
            const int to = from | bit;
            bool onFace = false;
            for (int k = 0; k < 3; ++k)
                if (seen[k] && (from & (1 << k)) && (to & (1 << k))) onFace = true;
            if (!onFace) continue;
            segments[n++] = at(from);
            segments[n++] = at(to);
        }
    canvas.facade->DrawLines(canvas.key, std::span(segments, static_cast<std::size_t>(n)), &kDottedPen, kNotXor, false);
}

// Turns the view by the distance since the last move, unlike the rectangle drags, which measure
// from the press.
void RotationTracker::OnTrack(TrackParam& chain, std::uint32_t& status, Tracker*)
{
    std::int32_t dx = chain.x - lastX_;
    const std::int32_t dy = chain.y - lastY_;
    if (dx == 0 && dy == 0) return;
    // For a negative theta ComputeAxes(true) turns up over, so the horizontal sense is reversed to
    // match.
    if (theta_ < 0) dx = -dx;
    const std::int32_t height = std::max(1, area_.top - area_.bottom);
    const std::int32_t width = std::max(1, area_.right - area_.left);
    const std::int32_t before = theta_;
    // A drag over the full height turns by 180 degrees: 50 in an area 200 high gives 45. The width
    // does the same for phi.
    theta_ += MulDivRound(dy, kDegrees180, height);
    phi_ -= MulDivRound(dx, kDegrees180, width);
    // Straight along the axis the view has no up: step past it.
    if ((dir_[0] != 0 || dir_[1] != 0) && theta_ == 0) theta_ = before <= 0 ? 1 : -1;
    // Phi is brought back towards -360 to 360 degrees and theta towards -180 to 180, by one turn
    // at most.
    if (phi_ > kDegrees360) phi_ -= kDegrees360;
    if (phi_ <= -kDegrees360) phi_ += kDegrees360;
    if (theta_ > kDegrees180) theta_ -= kDegrees360;
    if (theta_ <= -kDegrees180) theta_ += kDegrees360;
    lastX_ = chain.x;
    lastY_ = chain.y;
    // Must come before the axes and corners change, because the old box can only be erased from
    // its old corners.
    Draw(chain, 0);
    ComputeAxes(true);
    ComputeCorners();
    Draw(chain, 1);
    if (!IsTracking()) {
        flags_ |= kTracking;
        chain.eventFlags |= 0x8009;
    }
    status |= 0x9000;
    if (parent_) parent_->OnTrack(chain, status, this);
}

void RotationTracker::OnEndTrack(TrackParam& chain, std::uint32_t& status, Tracker*)
{
    Draw(chain, 0);
    TrackParam* angles = chain.Find(kTrackViewAngles);
    if (!angles) {
        auto record = std::make_unique<TrackParam>(kTrackViewAngles, TrackRect{}, 0x8000, 0, 0);
        angles = record.get();
        chain.Append(record);
    }
    // The angles reach the chain only here, so a cancelled turn leaves the stored ones as they
    // were, and the next Update reads them back.
    angles->theta = theta_;
    angles->phi = phi_;
    StopTracking();
    status |= 0x8500;
    chain.eventFlags &= 0xFFF6;
    if (parent_) parent_->OnEndTrack(chain, status, this);
}
