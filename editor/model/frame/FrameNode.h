// Frame nodes: a box of given width, height and depth in the text, placed
// in-line, displayed or floating, with captions, a label and a name.
// FrameBaseNode reads and writes the seven groups that follow the frame's
// command in native text ({placement}{width}{height}{depth}{captions}
// {label}{name}) and lays the box out; FrameNode (kind 5, "\FRAME") adds
// the picture: its property block in the eighth group, its link to the
// document's graphics table, its crop, and draws it.
#pragma once

#include <cstdint>
#include <memory>

#include "Element.h"
#include "FrameGraphicLink.h"
#include "TexDimension.h"
#include "TextString.h"

class FrameCaption;
class FrameProperties;
class FrameTracker;
class TrackParam;
struct TrackRect;
class PropListValue;

// The placement letters of a frame: mode i/d/f, float places t/b/p/h,
// x, the kind F/T and *, caption bits U/O, options X/w.
struct FramePlacement {
    std::int32_t mode = 0;  // 1 in-line, 2 displayed, 3 floating
    // The places t/b/p/h as bits 2/4/8/1; none: the document class's own
    // default, which a saved float leaves to the class.
    std::uint16_t floatWhere = 0;
    std::uint8_t extraFlag = 0;
    std::uint16_t floatKind = 0;
    std::uint16_t captionAndLabel = 0;
    std::uint16_t options = 1;

    // figureKind: 3 for plot frames, else 1; kind: the node kind; inMath:
    // the frame stands in mathematics.
    void Parse(const char* text, std::uint16_t figureKind, std::int32_t kind, bool inMath);
    TextString Format() const;
};

// One end of a crop interval: a decimal fraction of the picture, kept as
// written so that it is written back the same.
struct CropEnd {
    TextString text;
    double value = 0;
    void Set(double v);
    void SetText(const char* t);
};

class FrameBaseNode : public Element {
public:
    FrameBaseNode(std::int32_t kind, std::uint16_t style);
    FrameBaseNode(const FrameBaseNode& other);
    ~FrameBaseNode() override;

    const FramePlacement& Placement() const { return placement_; }
    const DimenValue& Width() const { return width_; }
    const DimenValue& Height() const { return height_; }
    const DimenValue& Depth() const { return depth_; }
    const TextString& Label() const { return label_; }
    const TextString& Name() const { return name_; }
    // The caption above (shown only while the frame floats) and below.
    FrameCaption* CaptionAbove() const { return captionAbove_.get(); }
    FrameCaption* CaptionBelow() const { return captionBelow_.get(); }
    // The caption shown in a place: above only for a floating frame; a
    // frame that does not float shows its caption above below it when it
    // has no caption below.
    FrameCaption* GetCaption(bool above) const;
    void SetName(const TextString& name) { name_ = name; }
    bool IsDisplayedFrame() const { return placement_.mode == 2 || placement_.mode == 3; }
    // The options word; ChangeOptions sets bits and clears others and
    // answers the previous word.
    std::uint16_t Options() const { return options_; }
    std::uint16_t ChangeOptions(std::uint16_t set, std::uint16_t clear);
    // Whether the frame may be displayed or float; refused, a displayed or
    // floating frame becomes in-line.
    bool PlacementAllowed() const { return placementAllowed_ != 0; }
    void SetPlacementAllowed(bool allowed);
    // The frame's width and height in hundredths of a millimetre, each with
    // 2540 (hundredths of a millimetre an inch) as its unit.
    struct SizeRecord {
        std::int64_t width = 0, widthUnit = 2540, height = 0, heightUnit = 2540;
    };
    SizeRecord Size() const;
    // The box size changed (trackers, property pages): new dimensions in
    // device units of the state; the records are reset.
    void SetBoxSize(std::int32_t width, std::int32_t height, std::int32_t depth, TextDrawState& state);
    // The frame box of the key relative to the baseline origin (top above
    // it negative); zero without a layout.
    DrawRect BoxOf(DeviceKey key) const;

    // Where a point over the frame puts the caret: x, y in frame
    // coordinates (x from the box's left edge, y upwards from the
    // baseline). -1 when the caret stands before or after the frame (x and
    // offset moved past it as the caller's line walk expects), else the
    // index of the new position in the frame: 0 its start, 1 its end (the
    // offset moved into the frame).
    int PositionFromPoint(DeviceKey key, std::int32_t& x, std::int32_t y, bool horizontalOnly, std::int32_t& offset) const;
    using Element::PositionFromPoint;  // the line's hit test stays callable

    // A mouse event over the frame in frame coordinates (x from the box's
    // left edge, y upwards from the baseline) and a tracker event code.
    // The frame's trackers follow it; at the end of a drag the frame takes
    // the new rectangle, and undoText (may be null) receives the frame's
    // native text from before the change. The trackers' status word.
    std::uint32_t TrackMouse(TextDrawState& state, std::int32_t x, std::int32_t y, std::int32_t code, TextString* undoText);
    // Fills a property block for the property pages (sizes in the state's
    // device units).
    virtual void FillProperties(FrameProperties& block, TextDrawState* state) const;
    // Takes a block back when the pages accepted it: 1, 17 when the frame
    // became in-line, 25 when it became displayed or floating; changed is
    // set when anything changed (the records are then reset).
    virtual int ApplyProperties(const FrameProperties& block, TextDrawState* state, bool& changed);

    // The tools the frame offers in its tool area besides the sizing
    // handles: the picture area, the picture mover, the zoom box, the
    // rotation cube, and an extra choice on the second palette.
    virtual bool OffersPictureArea() const { return false; }
    virtual bool OffersPictureMove() const { return true; }
    virtual bool OffersZoom() const { return true; }
    virtual bool OffersRotation() const { return false; }
    virtual bool OffersExtraChoice() const { return false; }
    bool OffersTools() const { return OffersPictureArea() || OffersPictureMove() || OffersZoom() || OffersRotation(); }
    // Adds what the frame's trackers read to an event's chain (frame box in
    // frame coordinates): the choice lists of the tool palette (corner 4:
    // mover 11509, rotation 11507, zoom in 11501 and out 11503, the first
    // one selected) and of the second palette (corner 2: 11505, and 11516
    // for the extra choice), and the picture's rectangle. A frame kind may
    // add records of its own (limits, view angles).
    virtual void BuildTrackParams(TrackParam& chain, const TrackRect& box) const;
    // The view angles a rotation left in the chain (16.16 degrees, the
    // polar angle first), asked of a frame that offers the rotation; true
    // when the frame changed.
    virtual bool ApplyViewAngles(std::int32_t theta, std::int32_t phi);
    // The zoom box's result: the frame is to show the part of its picture
    // that `shown` (frame coordinates) covers; true when the frame changed.
    virtual bool ApplyZoom(const TrackRect& box, const TrackRect& shown);
    // Makes the trackers for a view: the frame area with the sizing
    // handles, then, when the frame offers tools, the tool area with its
    // palettes and tools.
    void BuildTrackers(TrackParam& chain, std::uint32_t key, std::int32_t unit);
    // The picture's rectangle in frame coordinates (y upwards) for the box;
    // false when the frame shows no picture of its own.
    virtual bool PictureRectIn(const TrackRect& box, TrackRect& out) const;
    // The picture moved to a new rectangle in the box: the frame shows the
    // part of it the box covers (its crop); true when that changed.
    virtual bool SetPictureRect(const TrackRect& box, const TrackRect& picture);
    // The end of a drag: the chain's content rectangle, when it differs
    // from the picture's, becomes the picture's rectangle.
    bool CropFromItem(TrackParam& chain, const TrackRect& box);

    // Reads the frame back from its native text (the undo of a change).
    bool RestoreFrom(const TextString& native, DocumentContext* context);
    FrameTracker* Trackers() const { return trackers_.get(); }

    // The picture's natural size in hundredths of a millimetre.
    virtual bool PictureNaturalSize(std::int32_t& width, std::int32_t& height) const;
    // The size, in the state's device units, that a frame given no size
    // takes: its picture's natural size; false when it has none.
    virtual bool PictureExtentInView(TextDrawState& state, std::int32_t& width, std::int32_t& height) const;
    // Draws the content into the box (view coordinates).
    virtual void DrawPicture(TextDrawState& state, const DrawRect& box);
    // The eighth group's text (without its braces).
    virtual void WriteProperties(ByteBuffer& out) const;
    // Reads the eighth group; 0 or a read code.
    virtual std::uint16_t ReadProperties(DocumentContext* context, const TextString& argument);

    // ---- Element operations ----
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    void PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                     void* extra) override;
    void Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room) override;
    bool InsertsWhole() const override { return true; }
    bool GetKeyText(TextString& out) const override;
    // The box with the captions laid out above and below it.
    void GetExtent(Extent& out, DeviceKey key) override;

protected:
    // Deep copies of another frame's captions for a context.
    void CopyCaptionsFrom(const FrameBaseNode& other, DocumentContext* context);
    // Lays the shown captions out for the frame box of the record (which
    // keeps the box; the space the captions add is kept beside it).
    void LayoutCaptions(KeyedRecord* record, TextDrawState* state);
    std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const override;
    // The pages' request gets the frame's width, height and baseline offset
    // exactly, in twips (integer arguments 3, 4 and 6), and the unit the
    // pages show them in (5: 1 inches, 2 centimetres, 3 picas, 4 points):
    // the block's device units would round them.
    void PutExactSize(EngineRequest& pages) const;
    // The size the pages give back in twips, kept in their unit to its
    // hundredths.
    void SetSizeFromTwips(std::int32_t width, std::int32_t height, int unit, std::int32_t depth);

    FramePlacement placement_;
    TextString placementText_;  // as read; written back while the placement is unchanged
    DimenValue width_, height_, depth_;
    TextString widthText_, heightText_, depthText_;
    // Size groups read empty (bit 0 width, 1 height, 2 depth): written
    // back empty until the frame is sized.
    std::uint8_t emptySizes_ = 0;
    TextString captions_;  // the captions group as read: written back while the captions are unchanged
    std::unique_ptr<FrameCaption> captionAbove_, captionBelow_;
    bool captionsEdited_ = false;
    TextString label_;
    TextString labelGroup_;  // the label group as read
    TextString name_;
    std::uint16_t stateFlags_ = 0;
    // Where the frame was last painted for its trackers' view (device
    // point of the box's left end on the baseline).
    bool trackerOriginKnown_ = false;
    DeviceKey trackerOriginKey_ = 0;
    DrawPoint trackerOrigin_;
    std::uint16_t options_ = 0;
    std::uint8_t placementAllowed_ = 1;
    std::unique_ptr<FrameTracker> trackers_;
};

class FrameNode : public FrameBaseNode {
public:
    // flags
    static constexpr std::uint32_t kDisplayMask = 0x3;
    static constexpr std::uint32_t kKeepAspect = 0x4;
    static constexpr std::uint32_t kUseDefaultDisplay = 0x40;
    static constexpr std::uint32_t kPictureStates = 0x300;
    static constexpr std::uint32_t kFileValid = 0x400;
    static constexpr std::uint32_t kTempValid = 0x800;
    static constexpr std::uint32_t kSnapshots = 0x3000;

    explicit FrameNode(std::uint16_t style);
    FrameNode(const FrameNode& other, DocumentContext* context);
    ~FrameNode() override;

    std::uint32_t Flags() const { return flags_; }
    FrameGraphicLink* Link() const { return link_.get(); }
    const TextString* RawArgument() const { return rawArgument_.get(); }
    // The picture that a kept argument places (a figure's body holding an
    // \includegraphics or a \FRAME): the frame shows it, and writes the
    // kept text as it was.
    const FrameNode* ShownPicture() const { return shown_.get(); }
    // Left, right (horizontal) and bottom, top (vertical) crop ends.
    const CropEnd* HorizontalCrop() const { return hasHorizontal_ ? horizontal_ : nullptr; }
    const CropEnd* VerticalCrop() const { return hasVertical_ ? vertical_ : nullptr; }
    // The rectangle the whole, uncropped picture takes for the box.
    DrawRect PictureRect(const DrawRect& box) const;
    // Crops to a new box inside the old one (view coordinates); true when
    // an interval moved.
    bool CropToRect(const DrawRect& oldBox, const DrawRect& newBox);
    // Applies one property of the block; false for the keys the frame head
    // gives.
    bool ApplyProperty(const PropListValue& value);
    using FrameBaseNode::ApplyProperty;  // the node's own reading stays callable

    // A frame made by an insert request takes its picture from the file
    // the request names (text 8, as chosen); without a size of its own it
    // takes the picture's.
    void TakePictureFile(const TextString& path, DocumentContext* context);

    // The display mode used for "USEDEF" (the graphics display setting).
    static void SetDefaultDisplayMode(int mode);
    static int DefaultDisplayMode();

    // What the document tells its frames: the document was saved (the
    // picture kept as saved), reverted (the kept picture back), or the
    // frame moved into another element.
    enum Notice : int { kNoticeSaved = 1, kNoticeReverted = 2, kNoticeMoved = 3, kNoticeCopied = 4 };
    void Notify(int notice, DocumentContext* context);
    std::uint32_t OnDocumentNotification(std::int32_t code, std::uint32_t* change, DocumentContext* context) override;

    // Requests at the frame: 14 takes an accepted property block back from
    // the pages (pair argument 0 (13, 1), the block in pointer argument 1),
    // 45 asks for the pages (a request ReqFrameProperties carrying a filled block is queued;
    // pair (17, 1) replaces the picture, (13, 1) edits it), 63 takes a block
    // in pointer argument 5 without the pages. 41, the frame copied alone,
    // adds its picture to the clipboard beside the copied text.
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;
    // The pages' request: ReqFrameProperties, integer argument 0 = 1, pointer argument
    // 1 the frame's property block (owned by the request).
    std::unique_ptr<EngineRequest> MakeRequest(DocumentContext* context, AttrChain* position, std::int32_t a, std::int32_t b,
                                               std::int32_t c) override;

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    // The pages' request with the block filled in the state's units.
    std::unique_ptr<EngineRequest> MakePagesRequest(DocumentContext* context, TextDrawState* state) const;
    void FillProperties(FrameProperties& block, TextDrawState* state) const override;
    int ApplyProperties(const FrameProperties& block, TextDrawState* state, bool& changed) override;
    bool PictureNaturalSize(std::int32_t& width, std::int32_t& height) const override;
    // The picture's extent in the view (its link's), fitted into the view
    // when the settings keep picture proportions.
    bool PictureExtentInView(TextDrawState& state, std::int32_t& width, std::int32_t& height) const override;
    // The settings' keep picture proportions (section 721, key 723; on
    // when not set).
    static bool KeepPictureProportions(TextDrawState& state);
    // The picture mover is offered for pictures the link reports as kind
    // 0x200 (the frame-flags word).
    bool OffersPictureMove() const override;
    bool PictureRectIn(const TrackRect& box, TrackRect& out) const override;
    bool SetPictureRect(const TrackRect& box, const TrackRect& picture) override;
    void DrawPicture(TextDrawState& state, const DrawRect& box) override;
    void WriteProperties(ByteBuffer& out) const override;
    std::uint16_t ReadProperties(DocumentContext* context, const TextString& argument) override;
    bool GetKeyText(TextString& out) const override;
    // Adds the picture, cropped as the frame shows it, to what the
    // clipboard offers; false for a frame without a picture.
    bool CopyPictureToClipboard() const;
    // The crop as left, top, right and bottom fractions of the picture (0,
    // 1, 1, 0 for an axis without a crop).
    void CropAsReals(double out[4]) const;

protected:
    // A frame of another node kind that shows its picture the same way.
    FrameNode(std::int32_t kind, std::uint16_t style);
    FrameGraphicLink& EnsureLink(DocumentContext* context);
    // "display" and its value; "key dimension;" with the dimension as read
    // (at most 32 bytes), else formatted.
    void AppendDisplayKey(ByteBuffer& out) const;
    static void AppendDimensionKey(ByteBuffer& out, const char* key, const TextString& text, const DimenValue& value);
    // Reads the first picture a kept argument places into shown_.
    void FindShownPicture(const TextString& argument, DocumentContext* context);

    std::uint32_t flags_ = 0;
    std::unique_ptr<FrameGraphicLink> link_;
    std::unique_ptr<TextString> rawArgument_;
    std::unique_ptr<FrameNode> shown_;
    CropEnd horizontal_[2];  // cropleft, cropright
    CropEnd vertical_[2];  // cropbottom, croptop
    bool hasHorizontal_ = true;
    bool hasVertical_ = true;
    TextString originalWidth_, originalHeight_;
    bool aliasSeen_ = false;
    DocumentContext* readContext_ = nullptr;
};

// Registers the maker of the frame node class with the node factory.
void RegisterFrameNodeMaker();
