/*
 * Runs a small editor in one area of a page by driving a port, a display and a controller made by
 * a factory. Setup must succeed before Show, which fills the port and lays the content out; Paint
 * then sends the controller a request. The first layout makes the controller and sets started_,
 * and later layouts reuse it until Show brings new content.
 */
#include "EditPane.h"

#include "DrawFacade.h"
#include "EditController.h"
#include "EngineRequest.h"
#include "RequestCodes.h"

namespace {}  // namespace

EditPane::EditPane(std::unique_ptr<RenderOptions> options) : options_(std::move(options)) {}

EditPane::~EditPane()
{
    // The page's drawing records for the editor go with it.
    if (facade_ && controller_) facade_->FreeDrawContexts(key_);
}

bool EditPane::Setup(DrawFacade* facade, DeviceKey key, const ViewExtent& area, std::uint32_t flags, void* owner)
{
    PaneEditorFactory* factory = facade && facade->View() ? facade->View()->PaneEditors() : nullptr;
    // A port kept from an earlier call, even one that failed further down, makes a second Setup
    // return false.
    if (!factory || port_) return false;
    area_ = area;
    facade_ = facade;
    factory_ = factory;
    key_ = key;
    port_ = factory->CreatePort(flags, owner);
    if (!port_ || !port_->IsAttached()) return false;
    display_ = factory->CreateLayout(facade, key, *port_);
    if (!display_) return false;
    display_->SetRenderOptions(options_.get());
    return true;
}

bool EditPane::Show(const char* content, const ViewExtent& area, DrawFacade* facade)
{
    if (!port_ || !display_ || !content) return false;
    if (facade) facade_ = facade;
    // The content replaces all of the part's paragraphs: the editor's
    // positions and lines go before them, and it starts again at the new
    // content's beginning.
    if (started_) {
        // The controller was made on the display, so it goes before the assignment below destroys
        // that display.
        controller_.reset();
        display_ = factory_->CreateLayout(facade_, key_, *port_);
        if (!display_) return false;
        display_->SetRenderOptions(options_.get());
        started_ = false;
    }
    if (!port_->Attach(content)) return false;
    area_ = area;
    return LayOut(true);
}

bool EditPane::LayOut(bool relayout)
{
    if (!display_ || !factory_) return false;
    // Zeroed first, so that LaidOutSize does not report figures left from the previous layout.
    if (options_) {
        options_->widest = 0;
        options_->height = 0;
    }
    if (!started_) {
        controller_ = factory_->CreateController(*display_);
        if (!controller_) return false;
        controller_->Attach(facade_, area_);
        started_ = true;
        return display_->Layout() != nullptr;
    }
    display_->ShowFrom(area_, controller_->Caret(), false, relayout, false);
    return display_->Layout() != nullptr;
}

bool EditPane::Paint(DrawFacade* facade, DrawPoint origin, const DrawRect& rect)
{
    if (!started_ || !controller_ || !port_) return false;
    (void)facade;
    // The caller's origin holds for this request only; the old one is put back whether or not
    // Execute succeeds.
    const DrawPoint before = display_->Origin();
    display_->SetOrigin(origin);
    display_->DrawState()->SetDirty(false);
    EngineRequest paint(req::ReqPaint, port_->OwnerContext());
    // The words are unsigned, so a negative edge wraps: -1 is passed as 0xFFFFFFFF.
    paint.SetWord(1, static_cast<std::uint32_t>(rect.left));
    paint.SetWord(2, static_cast<std::uint32_t>(rect.top));
    paint.SetWord(3, static_cast<std::uint32_t>(rect.right));
    paint.SetWord(4, static_cast<std::uint32_t>(rect.bottom));
    paint.SetPointer(5, options_.get());
    const bool painted = controller_->Execute(paint);
    display_->SetOrigin(before);
    return painted;
}

bool EditPane::Redraw(bool relayout) { return LayOut(relayout); }

bool EditPane::SetArea(const ViewExtent& area, bool relayout)
{
    area_ = area;
    // Before the first layout the area is only stored; Redraw would start the controller with it,
    // while Show replaces it.
    return started_ ? LayOut(relayout) : true;
}

bool EditPane::LaidOutSize(std::int32_t& width, std::int32_t& height) const
{
    if (!options_) return false;
    width = options_->widest;
    height = options_->height;
    return true;
}
