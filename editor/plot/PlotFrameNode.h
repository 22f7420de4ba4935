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
#include "PlotObject.h"

class DocumentCommandTarget;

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
    // The recomputation alone: true when the picture was rewritten.
    bool RecomputeWithEngine();
    // Opens the plot for work in the plot viewer of the running MuPAD
    // engine. False when there is nothing to show or the viewer cannot be
    // started (told); the document is unchanged either way. With a
    // context the view is asked to wait while the viewer is open.
    bool OpenInViewer(DocumentCommandTarget* context = nullptr);
    // A MuPAD plot that the running MuPAD engine can show answers request
    // 45 (a double click on the frame) by opening it in the viewer, as an
    // embedded object opens in its own window; other requests and other
    // plots are the frame's.
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                 DocumentContext* context, TextDrawState* tagState, bool* modified, int a,
                                 AttrChain** outPosition, std::uint32_t* flags) override;
    // The frame selected as a whole takes request 45 as a position
    // request, as the graphic frame does.
    std::uint32_t ApplyRequestToRange(EngineRequest& request, AttrChain* start, AttrChain* end, std::uint16_t style,
                                      TextDrawState* tagState, DocumentContext* context, bool* modified,
                                      AttrChain** outPosition, std::uint32_t* flags) override;

private:
    bool ApplyPlotProperty(const PropListValue& value);
    void AdoptPlotFile(DocumentContext* context);

    std::unique_ptr<PlotObject> plot_;
    bool valid_ = false;
    // The picture keys as read, written back when no graphics object took
    // them (no graphics table, a picture that is not there).
    std::string unheldFileKeys_;
};

// Registers the maker of plot frames with the node factory.
void RegisterPlotFrameNodeMaker();
