/*
 * Makes the three parts of an editing pane on a printed page: a port on a part of the document, a
 * display that works under the port's key, and a controller on that display. Each needs the one
 * before it, so they are made in that order.
 */
#include "PaneEditors.h"

#include "EditController.h"
#include "PartPort.h"
#include "TagPropertyStore.h"

namespace {

class PaneFilePort : public PanePort {
public:
    PaneFilePort(std::uint32_t flags, DocumentFileObject* file, TagPropertyStore* tags, DocumentCommandTarget* context)
        : port_(flags | PartPort::kEmbeddedEditor, file, tags, nullptr), context_(context)
    {}
    bool Attach(const char* content) override { return port_.Attach(content); }
    bool IsAttached() const override { return port_.IsAttached(); }
    // CreateLayout hands this key to the display, so port and display go by the same owner.
    CursorOwner Key() const override { return reinterpret_cast<CursorOwner>(port_.Key()); }
    DocumentCommandTarget* OwnerContext() override { return context_; }

private:
    PartPort port_;
    DocumentCommandTarget* context_;
};

}  // namespace

std::unique_ptr<PanePort> DocumentPaneEditors::CreatePort(std::uint32_t flags, void*)
{
    // Without a document file there is no port, and the caller gets null.
    if (!file_) return nullptr;
    return std::make_unique<PaneFilePort>(flags, file_, tags_, context_);
}

std::unique_ptr<EditDisplay> DocumentPaneEditors::CreateLayout(DrawFacade* facade, DeviceKey key, PanePort& port)
{
    return std::make_unique<EditDisplay>(file_, tags_, facade, port.Key(), key);
}

std::unique_ptr<EditController> DocumentPaneEditors::CreateController(EditDisplay& display)
{
    // A pane on a printed page shows no caret and takes no pointer.
    return std::make_unique<EditController>(&display, true);
}
