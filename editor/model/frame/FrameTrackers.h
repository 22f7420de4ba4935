// The trackers with which a frame is sized and moved with the mouse, and
// the parameter chain through which the frame and its trackers talk.
//
// The chain is a singly linked list of typed records, each addressed to an
// owner key and a tracker id; a question is answered by the first record
// of the right kind whose key and id match (0 matches any). It is kept as
// a tagged property list. Coordinates are document units in frame
// coordinates, y upwards: the frame box runs from (0, -depth) to (width,
// height above the baseline).
//
// The trackers built here are the frame's root (type 3), its outer area
// (4), the sizing handles with the move area (5) and the rectangle that
// follows a drag (8 resize, 9 move).
//
// Trackers paint over the view with the not-xor pen, so a second drawing
// erases the first; each keeps whether its image is on screen (kDrawn) and
// every draw toggles it. Draw modes: bit 0 asks for the image, bit 1 draws
// a group's children too, bit 2 forgets that an image is on screen (the
// view was painted afresh).
#pragma once

#include <climits>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class DrawFacade;
class TextDrawState;

enum TrackParamKind : int {
    kTrackEvent = 0,
    kTrackContentRect = 1,
    kTrackFrameRect = 2,
    kTrackDragLimit = 4,
    kTrackDragRect = 5,
    kTrackViewAngles = 6,
    kTrackZoomSpan = 7,
    kTrackContentLimit = 8,
    kTrackChoiceList = 9,
};

struct TrackRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Event codes: bits 0-7 the event, 0x100 left button, 0x200 right.
enum TrackEventCode : std::int32_t {
    kTrackMove = 1,
    kTrackPress = 2,
    kTrackRelease = 4,
    kTrackDoubleClick = 8,
    kTrackLeft = 0x100,
};

class TrackParam {
public:
    TrackParam(int kind, const TrackRect& rect, std::uint16_t options, std::uint32_t key, std::int16_t id);
    // An event record.
    static std::unique_ptr<TrackParam> Event(TextDrawState* state, std::int32_t x, std::int32_t y, std::int32_t code, bool readOnly,
                                             std::uint32_t key);

    int Kind() const { return kind_; }
    TrackParam* Next() const { return next_.get(); }
    bool Matches(std::uint32_t key, std::int16_t id) const;
    // The first record of the kind that matches; null when none.
    TrackParam* Find(int kind, std::uint32_t key = 0, std::int16_t id = 0);
    bool GetRect(int kind, TrackRect& out, std::uint32_t key = 0, std::int16_t id = 0);
    bool SetRect(int kind, const TrackRect& rect, std::uint32_t key = 0, std::int16_t id = 0);
    bool IntersectLimit(int kind, const TrackRect& limit, std::uint32_t key = 0, std::int16_t id = 0);
    // Adds a record (and its chain) at the end; refused (false, the record
    // stays the caller's, left in place) for another key.
    bool Append(std::unique_ptr<TrackParam>& record);
    // Removes the first matching record of the kind from the chain.
    static bool Remove(std::unique_ptr<TrackParam>& chain, int kind, std::uint32_t key = 0, std::int16_t id = 0);

    std::uint32_t key = 0;
    std::int16_t id = 0;
    TrackRect rect;
    std::uint16_t options = 0x8000;
    std::uint16_t dragPart = 0;
    // Event records.
    TextDrawState* drawState = nullptr;
    // The device point of the frame's origin (its box's left end on the
    // baseline) where the frame was last painted; trackers draw only when
    // it is known.
    bool hasOrigin = false;
    std::int32_t originX = 0, originY = 0;
    std::int32_t x = 0, y = 0;
    std::int32_t code = 0;
    std::uint16_t eventFlags = 0;
    std::int32_t cursor = 0;
    bool readOnly = false;
    // Choice lists (kind 9): per choice its two label ids (normal,
    // selected), and the current label id.
    std::vector<std::pair<std::int32_t, std::int32_t>> labels;
    std::int32_t currentId = 0;
    // Zoom spans (kind 7): the two corners (present flags), mode (1 in, 2
    // out) and options.
    bool hasFirst = false, hasSecond = false;
    std::int32_t firstX = 0, firstY = 0, secondX = 0, secondY = 0;
    std::uint16_t zoomMode = 0;
    // View angles (kind 6): 16.16 degrees, the polar angle first.
    std::int32_t theta = 0, phi = 0;

private:
    int kind_;
    std::unique_ptr<TrackParam> next_;
};

class TrackerGroup;
class FrameBaseNode;

class Tracker {
public:
    // flags
    static constexpr std::uint16_t kShown = 0x8000;
    static constexpr std::uint16_t kDormant = 0x0800;
    static constexpr std::uint16_t kCapturing = 0x0400;
    static constexpr std::uint16_t kSelected = 0x0200;
    static constexpr std::uint16_t kDrawn = 0x0100;
    static constexpr std::uint16_t kTracking = 0x0008;

    Tracker(int type, std::int16_t id, TrackerGroup* parent);
    virtual ~Tracker();
    int Type() const { return type_; }
    std::uint16_t Flags() const { return flags_; }
    TrackerGroup* Parent() const { return parent_; }

    // The dispatch of one mouse event; status collects what happened.
    virtual void HandleEvent(TrackParam& chain, std::uint32_t& status);
    virtual std::uint16_t HitTest(TrackParam& chain, std::int32_t& cursor, std::uint32_t& status);
    virtual void OnPress(TrackParam& chain, std::uint32_t& status, Tracker* origin, std::uint16_t part);
    virtual void OnTrack(TrackParam& chain, std::uint32_t& status, Tracker* origin);
    virtual void OnEndTrack(TrackParam& chain, std::uint32_t& status, Tracker* origin);
    virtual void OnCancel(TrackParam& chain, std::uint32_t& status, Tracker* origin);
    // A drag started below origin moves for the first time.
    virtual void OnButtonMove(TrackParam& chain, std::uint32_t& status, Tracker* origin);
    virtual bool Constrain(int kind, std::uint16_t part, TrackRect& limit);
    virtual void Update(TrackParam& chain);
    virtual std::int32_t Unit() const;
    // Shows (mode bit 0) or hides the tracker's image on the chain's view.
    virtual void Draw(TrackParam& chain, int mode);
    // Takes the mouse and becomes its group's current child; the child
    // that was current gives its capture and selection up.
    void StartTracking();
    void StopTracking();
    void LeaveTracking(TrackParam& chain, std::uint32_t& status, Tracker* origin);
    // Shown and selected: it has the focus within its group.
    void Select() { flags_ |= kShown | kSelected; }
    // Gives the mouse and the selection up.
    void ReleaseCapture() { flags_ &= static_cast<std::uint16_t>(~(kCapturing | kSelected | kTracking)); }
    bool IsCapturing() const { return (flags_ & kCapturing) != 0; }
    bool IsTracking() const { return (flags_ & kTracking) != 0; }

    Tracker* next = nullptr;  // owned by the parent's child list

protected:
    // Whether a draw in this mode changes the image (wanted: mode bit 0
    // and may; on screen: kDrawn unless mode bit 2); the flag follows.
    bool ToggleImage(int mode, bool may);

    int type_;
    std::int16_t id_;
    std::uint16_t flags_ = 0;
    std::uint16_t options_ = 0;
    TrackerGroup* parent_;
};

class TrackerGroup : public Tracker {
public:
    using Tracker::Tracker;
    ~TrackerGroup() override;
    void HandleEvent(TrackParam& chain, std::uint32_t& status) override;
    void Update(TrackParam& chain) override;
    void Draw(TrackParam& chain, int mode) override;
    void AddChild(std::unique_ptr<Tracker> child);
    Tracker* FindChild(int type) const;
    Tracker* Current() const { return current_; }
    Tracker* FirstChild() const { return first_; }
    void SetCurrent(Tracker* child) { current_ = child; }
    // The focus goes to a child: it becomes current and selected, the
    // child that was current gives its capture and selection up.
    void TakeFocus(Tracker* child);
    // The own part of the dispatch after the children.
    virtual void HandleOwnEvent(TrackParam& chain, std::uint32_t& status) { Tracker::HandleEvent(chain, status); }
    // Whether a child that does not hold the mouse is offered an event.
    virtual bool Hears(const Tracker*) const { return true; }

protected:
    Tracker* first_ = nullptr;
    Tracker* current_ = nullptr;
};

// The root of one frame in one view; results go to the frame node.
class FrameTracker : public TrackerGroup {
public:
    FrameTracker(FrameBaseNode& frame, std::uint32_t key, std::int32_t unit);
    std::uint32_t Key() const { return key_; }
    std::int32_t Unit() const override { return unit_; }
    bool Constrain(int, std::uint16_t, TrackRect&) override { return false; }

private:
    FrameBaseNode& frame_;
    std::uint32_t key_;
    std::int32_t unit_;
};

// The frame's outer area: keeps a moved frame inside its height and
// places the tool palettes in its corners.
class FrameAreaTracker : public TrackerGroup {
public:
    explicit FrameAreaTracker(TrackerGroup* parent) : TrackerGroup(4, 0, parent) {}
    void Update(TrackParam& chain) override;
    bool Constrain(int kind, std::uint16_t part, TrackRect& limit) override;
    // Palette id k + 1 sits in corner k (bottom-left, bottom-right,
    // top-left, top-right) with its natural size; when a pair on one side
    // is wider or taller than half the frame, that half is shared by the
    // pair in proportion to their choice counts. Each placed rectangle goes
    // to the palette's choice list in the chain.
    void PlacePalettes(const std::int32_t (&widths)[4], const std::int32_t (&heights)[4], const std::int32_t (&counts)[4],
                       TrackParam& chain);

private:
    TrackRect frame_;
};

// The eight handles around the frame and the move area inside it.
class SizingHandles : public TrackerGroup {
public:
    explicit SizingHandles(TrackerGroup* parent) : TrackerGroup(5, 0, parent) {}
    void Update(TrackParam& chain) override;
    std::uint16_t HitTest(TrackParam& chain, std::int32_t& cursor, std::uint32_t& status) override;
    void OnPress(TrackParam& chain, std::uint32_t& status, Tracker* origin, std::uint16_t part) override;
    // A drag of a child begins: the handles hide and stay dormant, the
    // frame's place is cleared.
    void OnButtonMove(TrackParam& chain, std::uint32_t& status, Tracker* origin) override;
    void OnEndTrack(TrackParam& chain, std::uint32_t& status, Tracker* origin) override;
    bool Constrain(int kind, std::uint16_t part, TrackRect& limit) override;
    void HandleOwnEvent(TrackParam& chain, std::uint32_t& status) override;
    // The eight handles (dark while selected, light otherwise), then the
    // children under mode bit 1.
    void Draw(TrackParam& chain, int mode) override;
    std::uint16_t ActivePart() const { return activePart_; }
    // Lays the handles out around a frame rectangle.
    void Layout(const TrackRect& frame);
    static std::int32_t CursorOf(std::uint16_t part);

private:
    TrackRect frame_;
    std::int32_t columns_[3] = {};  // middle, left, right
    std::int32_t rows_[3] = {};  // middle, bottom, top
    std::int32_t width_ = 0, height_ = 0;
    std::uint16_t activePart_ = 0;
    std::int32_t offsetX_ = 0, offsetY_ = 0;
};

// The area in which a frame's tools work (type 6; type 15 the same with
// its own cursor): its children are the tools (the picture mover 10, the
// zoom box 11, the rotation cube 12, the picture area 14) and their
// palettes. A label chosen on a palette selects its tool; a press on the
// area itself (type 6) starts the picture mover's drag.
class ToolArea : public TrackerGroup {
public:
    ToolArea(int type, TrackParam& chain, TrackerGroup* parent);
    void HandleEvent(TrackParam& chain, std::uint32_t& status) override;
    bool Hears(const Tracker* child) const override;
    std::uint16_t HitTest(TrackParam& chain, std::int32_t& cursor, std::uint32_t& status) override;
    void OnPress(TrackParam& chain, std::uint32_t& status, Tracker* origin, std::uint16_t part) override;
    void OnEndTrack(TrackParam& chain, std::uint32_t& status, Tracker* origin) override;
    void Update(TrackParam& chain) override;
    // The tool used when none was chosen: the picture mover, else the
    // rotation cube, else the picture area.
    int DefaultTool() const;
    const TrackRect& Area() const { return area_; }

private:
    // The area's cursor: its own (12 for type 15, else the given one),
    // or the current tool's.
    std::int32_t Cursor(std::int32_t own) const;
    TrackRect area_, frame_;
};

// The picture's area (type 14): shows the arrow cursor over the picture.
class PictureAreaTracker : public Tracker {
public:
    PictureAreaTracker(TrackParam& chain, TrackerGroup* parent);
    void Update(TrackParam& chain) override;
    std::uint16_t HitTest(TrackParam& chain, std::int32_t& cursor, std::uint32_t& status) override;

private:
    TrackRect area_;
};

// The rectangle that follows a drag: type 8 resizes by a handle, 9 moves
// the frame, 10 moves the picture inside it (its result is the content
// rectangle).
class RectDragTracker : public Tracker {
public:
    RectDragTracker(int type, const TrackRect& rect, const TrackRect& limits, std::uint16_t part, TrackerGroup* parent);
    void Update(TrackParam& chain) override;
    void OnTrack(TrackParam& chain, std::uint32_t& status, Tracker* origin) override;
    void OnEndTrack(TrackParam& chain, std::uint32_t& status, Tracker* origin) override;
    // The rectangle, only while the drag holds the mouse.
    void Draw(TrackParam& chain, int mode) override;
    const TrackRect& Rect() const { return rect_; }
    void SetPart(std::uint16_t part);
    std::int32_t pressX = 0, pressY = 0;  // the pressed point

private:
    TrackRect rect_;
    TrackRect limits_;
    TrackRect start_;
    std::int32_t startWidth_ = 0, startHeight_ = 0;
    int column_ = 0, row_ = 0;  // 0 none, 1 left/bottom, 2 right/top
};

// A grid of labelled choices in a corner of the frame (tracker type 7; its
// id 1-4 is the corner: bottom-left, bottom-right, top-left, top-right).
// The choices come from the chain's choice list of the palette's id; each
// choice has a natural size of choiceWidth by choiceHeight units.
class ToolPalette : public Tracker {
public:
    ToolPalette(std::int16_t id, TrackParam& chain, std::int32_t choiceWidth, std::int32_t choiceHeight, TrackerGroup* parent);
    void Update(TrackParam& chain) override;
    std::uint16_t HitTest(TrackParam& chain, std::int32_t& cursor, std::uint32_t& status) override;
    void OnPress(TrackParam& chain, std::uint32_t& status, Tracker* origin, std::uint16_t part) override;
    void OnEndTrack(TrackParam& chain, std::uint32_t& status, Tracker* origin) override;
    // The choices' cells (the selected one dark), while the palette is
    // shown, not dormant and its choices at least a third of their size.
    void Draw(TrackParam& chain, int mode) override;
    // The natural size (columns and rows of unscaled choices).
    void GetSize(std::int32_t& width, std::int32_t& height) const;
    // Raises the entry of the palette's corner (ids 1-4) to its natural,
    // unscaled size and choice count.
    void MeasurePalettes(std::int32_t (&widths)[4], std::int32_t (&heights)[4], std::int32_t (&counts)[4]);
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    std::int32_t Scale() const { return scale_; }
    const TrackRect& Rect() const { return rect_; }
    // The label id the selected choice shows; 0 without a selection.
    std::int32_t SelectedLabel() const;
    // The tool type the last release chose (11 zoom box, 12 rotation cube,
    // 10 picture mover, 15 the second tool area), 0 for none; the zoom mode.
    // The chosen tool, found among the palette's siblings, takes the focus
    // (a zoom box its mode); with none, the tool current before the press
    // takes it back.
    int ChosenTool() const { return chosenTool_; }
    int ZoomMode() const { return zoomMode_; }

private:
    int Corner() const { return id_ - 1; }
    // The choice under a point of the palette; -1 outside.
    int ChoiceAt(std::int32_t x, std::int32_t y) const;
    void Select(std::int32_t label);
    void CountRule();

    std::vector<std::pair<std::int32_t, std::int32_t>> choices_;
    int selected_ = -1;
    int rows_ = 0, columns_ = 0;
    std::int32_t choiceWidth_, choiceHeight_;
    std::int32_t scale_ = 0x10000;
    TrackRect rect_;
    int chosenTool_ = 0;
    int zoomMode_ = 0;
    // The tool that gets the focus back at the release: the group's current
    // child from before the press, or the tool the release chooses.
    Tracker* keptTool_ = nullptr;
};

// The rubber-band zoom box (tracker type 11): a drag over the picture area
// hands back a zoom span (mode 1 zoom in: show the dragged region; mode 2
// zoom out: the whole area shrinks into it). Options: bit 0 keeps the
// area's aspect ratio, bit 1 spans the full width, bit 2 the full height.
class ZoomBoxTracker : public Tracker {
public:
    ZoomBoxTracker(TrackParam& chain, TrackerGroup* parent);
    void Update(TrackParam& chain) override;
    std::uint16_t HitTest(TrackParam& chain, std::int32_t& cursor, std::uint32_t& status) override;
    void OnPress(TrackParam& chain, std::uint32_t& status, Tracker* origin, std::uint16_t part) override;
    void OnTrack(TrackParam& chain, std::uint32_t& status, Tracker* origin) override;
    void OnEndTrack(TrackParam& chain, std::uint32_t& status, Tracker* origin) override;
    // The dotted box between the two points while a drag holds the mouse.
    void Draw(TrackParam& chain, int mode) override;
    void SetMode(int mode) { mode_ = static_cast<std::uint16_t>(mode); }
    void SetOptions(std::uint16_t options) { options_ = options; }
    // The span as a rectangle (mode 2: the area mapped into it); false
    // without a first point.
    bool GetResultRect(TrackRect& out) const;

private:
    bool hasFirst_ = false, hasSecond_ = false;
    std::int32_t firstX_ = 0, firstY_ = 0, secondX_ = 0, secondY_ = 0;
    TrackRect area_{INT_MIN, INT_MAX, INT_MAX, INT_MIN};
    TrackRect frame_;
    std::uint16_t mode_ = 0;
};

// The rotation cube (tracker type 12): a wire box turned by dragging; the
// drag's end hands back the polar angle and the azimuth of the view.
class RotationTracker : public Tracker {
public:
    RotationTracker(TrackParam& chain, TrackerGroup* parent);
    void Update(TrackParam& chain) override;
    std::uint16_t HitTest(TrackParam& chain, std::int32_t& cursor, std::uint32_t& status) override;
    void OnPress(TrackParam& chain, std::uint32_t& status, Tracker* origin, std::uint16_t part) override;
    void OnTrack(TrackParam& chain, std::uint32_t& status, Tracker* origin) override;
    void OnEndTrack(TrackParam& chain, std::uint32_t& status, Tracker* origin) override;
    // The visible edges of the box, dotted, while a drag holds the mouse.
    void Draw(TrackParam& chain, int mode) override;
    std::int32_t Theta() const { return theta_; }
    std::int32_t Phi() const { return phi_; }
    // The projected corners of the box (c0 and its seven neighbours).
    const std::int32_t (&Corners() const)[8][2] { return corners_; }

private:
    void ComputeAxes(bool upFromTheta);
    void ComputeCorners();
    TrackRect area_, frame_;
    std::int32_t lastX_ = 0, lastY_ = 0;
    std::int32_t theta_ = 45 * 65536, phi_ = 45 * 65536;
    std::int32_t dir_[3] = {}, up_[3] = {}, right_[3] = {};
    std::int32_t corners_[8][2] = {};
};
