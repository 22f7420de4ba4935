// EditPane: a complete small editor for one editable region of a printed
// page (a header or a footer whose text is a part of the document). It
// owns the editor's controller, its display (the layout manager), the
// render options of its drawing passes and the port that holds its part
// open, and turns the page's events (show, paint, resize) into requests
// for the controller. The pieces are made by the view's editor factory,
// reached through the page's drawing facade, since the port belongs to
// the document file above this layer.
#pragma once

#include <cstdint>
#include <memory>

#include "DeviceMetrics.h"
#include "EditDisplay.h"
#include "RenderOptions.h"

class DocumentCommandTarget;
class DrawFacade;
class EditController;

// The pane's hold on its part: released when destroyed.
class PanePort {
public:
    virtual ~PanePort() = default;
    // Replaces the part's content (paragraph groups); null lets it go.
    virtual bool Attach(const char* content) = 0;
    virtual bool IsAttached() const = 0;
    // The part's key: the owner of the cursors the editor opens on it.
    virtual CursorOwner Key() const = 0;
    // The context the editor's requests run in (the port owner's).
    virtual DocumentCommandTarget* OwnerContext() = 0;
};

// What a pane asks of the view to make its editor (implemented on the
// view's side).
class PaneEditorFactory {
public:
    virtual ~PaneEditorFactory() = default;
    // A port on a new part of the view's document.
    virtual std::unique_ptr<PanePort> CreatePort(std::uint32_t flags, void* owner) = 0;
    // The layout manager of an editor on the port's part, drawing through
    // the facade under the device key.
    virtual std::unique_ptr<EditDisplay> CreateLayout(DrawFacade* facade, DeviceKey key, PanePort& port) = 0;
    virtual std::unique_ptr<EditController> CreateController(EditDisplay& display) = 0;
};

class EditPane {
public:
    explicit EditPane(std::unique_ptr<RenderOptions> options);
    ~EditPane();
    EditPane(const EditPane&) = delete;
    EditPane& operator=(const EditPane&) = delete;

    // Makes the editor through the facade's view's factory; false when the
    // view has none or it could not make the pieces.
    bool Setup(DrawFacade* facade, DeviceKey key, const ViewExtent& area, std::uint32_t flags, void* owner);
    // Puts the content (paragraph groups) into the part and lays it out in
    // the area: the first show attaches the controller, later ones lay out
    // again.
    bool Show(const char* content, const ViewExtent& area, DrawFacade* facade);
    // Draws the lines with the area's top left at origin, clipped to rect
    // (left, top, right, bottom).
    bool Paint(DrawFacade* facade, DrawPoint origin, const DrawRect& rect);
    bool Redraw(bool relayout);
    bool SetArea(const ViewExtent& area, bool relayout);
    // The widest line and the height of the lines laid out; false without
    // options.
    bool LaidOutSize(std::int32_t& width, std::int32_t& height) const;

    const ViewExtent& Area() const { return area_; }
    bool Started() const { return started_; }
    PanePort* Port() const { return port_.get(); }
    EditController* Controller() const { return controller_.get(); }
    EditDisplay* Display() const { return display_.get(); }

private:
    bool LayOut(bool relayout);

    ViewExtent area_;
    DrawFacade* facade_ = nullptr;
    PaneEditorFactory* factory_ = nullptr;
    DeviceKey key_ = 0;
    std::unique_ptr<RenderOptions> options_;
    std::unique_ptr<PanePort> port_;
    std::unique_ptr<EditDisplay> display_;
    std::unique_ptr<EditController> controller_;
    bool started_ = false;
};
