// The view's side of the printed page's editing panes: the editors of a
// header or footer are made on a part of their own in the view's document,
// held open by a port while the pane lives.
#pragma once

#include "EditPane.h"

class DocumentFileObject;
class TagPropertyStore;

class DocumentPaneEditors : public PaneEditorFactory {
public:
    DocumentPaneEditors(DocumentFileObject* file, TagPropertyStore* tags, DocumentCommandTarget* context)
        : file_(file), tags_(tags), context_(context)
    {}

    // Every pane's port takes its content as paragraph text, whatever
    // else flags ask for.
    std::unique_ptr<PanePort> CreatePort(std::uint32_t flags, void* owner) override;
    std::unique_ptr<EditDisplay> CreateLayout(DrawFacade* facade, DeviceKey key, PanePort& port) override;
    std::unique_ptr<EditController> CreateController(EditDisplay& display) override;

private:
    DocumentFileObject* file_;
    TagPropertyStore* tags_;
    DocumentCommandTarget* context_;
};
