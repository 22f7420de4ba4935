// A plot in a document: a frame of its own node kind (7, "GEOSPACE") that
// owns the plot model and, like the graphic frame, may hold a picture of
// the plot in the document's graphics table. Its eighth group holds a
// \special whose property block carries the frame's own keys (type
// "MAPLEPLOT", sizes, display, snapshots, picture files) and the plot's.
// Without an engine to compute the plot, the frame shows the stored
// picture, or a placeholder when there is none; with the Maple or MuPAD
// engine, a plot that must be computed again is redrawn into its picture
// file first. A MuPAD plot's file ("VCamFile") is kept by the store of the
// document's graphics from the moment the frame is read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "FrameNode.h"
#include "FrameTrackers.h"
#include "PlotObject.h"

class DocumentCommandTarget;
class TagProperties;

class PlotFrameNode : public FrameNode {
public:
    explicit PlotFrameNode(std::uint16_t style);
    PlotFrameNode(const PlotFrameNode& other, DocumentContext* context);
    ~PlotFrameNode() override;

    // The plot model; null until a property block was read, and when the
    // block was empty.
    PlotObject* Plot() const { return plot_.get(); }
    // The last property block read was accepted: the frame may draw.
    bool Valid() const { return valid_; }

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    void WriteProperties(ByteBuffer& out) const override;
    std::uint16_t ReadProperties(DocumentContext* context, const TextString& argument) override;
    // Draws the picture; a plot that must be computed again is first
    // recomputed by the running engine and its picture rewritten.
    void DrawPicture(TextDrawState& state, const DrawRect& box) override;
    // The font the frame's tag gives the plot's texts that follow the
    // default: the tag's face, size, slant, weight and text colour in the
    // state's tag context. False when the state has no tags to read.
    static bool GetTagPlotFont(TextDrawState& state, PlotFont& out);
    // The plot's default-following texts and its axes font take the tag's
    // font; a plot that changed is marked to be drawn again by the engine
    // (not here: the engine's answer may run the event loop, which a paint
    // must not). True when the plot changed.
    bool ApplyTagPlotFont(TextDrawState& state);
    // The recomputation alone: true when the picture was rewritten (with
    // newFile, into a new file beside it, which the frame then shows).
    bool RecomputeWithEngine(bool newFile = false);
    // Opens the plot for work in the plot viewer of the running MuPAD
    // engine. False when there is nothing to show or the viewer cannot be
    // started (told); the document is unchanged either way. With a
    // context the view is asked to wait while the viewer is open.
    bool OpenInViewer(DocumentCommandTarget* context = nullptr);
    // A MuPAD plot that the running MuPAD engine can show answers request
    // 45 (a double click on the frame) by opening it in the viewer, as an
    // embedded object opens in its own window; any other plot answers it
    // with its properties sheet (request ReqFrameProperties with a plot frame's block and
    // a copy of the plot in pointer argument 2). Other requests are the
    // frame's.
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;
    // The frame selected as a whole takes request ReqProperties as a position
    // request, as the graphic frame does.
    std::uint32_t ApplyRequestToRange(EngineRequest& request, AttrChain* start, AttrChain* end, std::uint16_t style,
                                      TextDrawState* tagState, DocumentContext* context, bool* modified, AttrChain** outPosition,
                                      std::uint32_t* flags) override;

    // The notice that the document's computation settings changed and its
    // plots are to be computed again (the view sends it only when the plot
    // defaults ask for it).
    static constexpr std::int32_t kNoticeRecompute = 7;
    // The plot is computed again on that notice, at once (not from a
    // paint: the engine's answer may run the event loop).
    std::uint32_t OnDocumentNotification(std::int32_t code, std::uint32_t* change, DocumentContext* context) override;

    // The notice that the document's tags changed: the plot takes its
    // frame tag's font at its next layout, where the tag in force is known
    // (a plot that changed is drawn again after that layout, on the next
    // notice).
    static constexpr std::int32_t kNoticeTagFont = 10;
    // The notice that draws again a plot that took its tag's new font.
    static constexpr std::int32_t kNoticeTagFontRedraw = 11;
    // Told of every change of a document's tags: a plot of those tags that
    // stood in no open paragraph then (deleted and brought back by Undo, on
    // the clipboard) takes its tag's font at its next layout too.
    static void TagsChanged(const TagProperties* tags);
    void PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                     void* extra) override;

    // The frame class of the block a plot frame hands its sheet.
    static constexpr std::uint16_t kPlotFrameClass = 2;

    // ---- Working on the plot with the mouse ----
    // The rotation cube is offered for plots in space while an engine runs
    // (it draws them turned).
    bool OffersRotation() const override;
    // The plot area: the picture's rectangle (the box itself without a
    // picture) less the margins the running engine draws with.
    bool PictureRectIn(const TrackRect& box, TrackRect& out) const override;
    // The plot area moved: the picture moves with it.
    bool SetPictureRect(const TrackRect& box, const TrackRect& picture) override;
    // The frame's records, with the plot area's options word, then the
    // plot's own (AppendPlotTrackParams) for the running engine.
    void BuildTrackParams(TrackParam& chain, const TrackRect& box) const override;
    // The plot turned to the angles (whole degrees) and to be computed
    // again; false when it already looks that way.
    bool ApplyViewAngles(std::int32_t theta, std::int32_t phi) override;
    // The zoom box's rectangle (frame coordinates) becomes the plot's x and
    // y views, as parts of the views the plot area shows now; the plot is
    // computed again. False when the plot has no range to zoom.
    bool ApplyZoom(const TrackRect& box, const TrackRect& shown) override;

    // The plot coordinates ("x,y") of a point of the frame (x from the
    // box's left, y upward from the baseline), read from the plot's view
    // and the margins of the engine that drew its picture; false for a
    // plot in space, a frame without a picture and a point outside it.
    bool PointText(const TrackRect& box, std::int32_t x, std::int32_t y, std::string& out) const;
    // The point under the pointer goes to the point coordinates window
    // (request ReqPlotPoint, queued), recorded in its list when record is set.
    bool ReportPoint(DeviceKey key, std::int32_t x, std::int32_t y, bool record, DocumentCommandTarget* context) const;

private:
    // Request 14 of the plot's sheet (pair (16, 1)): the frame's block in
    // pointer argument 1, the edited plot in 2. Only an accepted sheet
    // changes the frame; the plot is drawn again from its new settings.
    std::uint16_t ApplyPlotSheet(EngineRequest& request, TextDrawState* tagState, bool* modified);
    std::uint16_t PasteAsPlotItem(EngineRequest& request, DocumentContext* context, bool* modified);
    bool ApplyPlotProperty(const PropListValue& value);
    void AdoptPlotFile(DocumentContext* context);

    std::unique_ptr<PlotObject> plot_;
    bool valid_ = false;
    // Set by the tags' change until the next layout; then, when the plot
    // took the new font, until it is drawn again.
    bool tagFontCheck_ = false;
    bool tagFontRedraw_ = false;
    // The changes of its tags this plot has taken its font after (a copy
    // keeps its original's).
    std::uint32_t tagChangesSeen_ = 0;
    // The picture keys as read, written back when no graphics object took
    // them (no graphics table, a picture that is not there).
    std::string unheldFileKeys_;
};

// The plot area of a frame rectangle (y upwards) inside the margins the
// engine of that kind (0: none) draws with.
TrackRect PlotAreaIn(const PlotObject& plot, const TrackRect& rect, int engineKind);
// What a plot adds to a tracker chain whose plot area is `area`, for the
// running engine's kind (0: none): with an engine, the area as the limit
// of the picture's movement, narrowed (except for plot type 5) to no
// horizontal movement without an x range and no vertical movement
// without a y view; with an engine and a plot in space, its view angles
// (16.16 degrees, the polar angle first).
void AppendPlotTrackParams(TrackParam& chain, const PlotObject& plot, const TrackRect& area, int engineKind);

// Registers the maker of plot frames with the node factory.
void RegisterPlotFrameNodeMaker();
