// The document's callback adapter: what the document file and the requests
// built for the document reach of it (its path, title, status line and its
// busy state), with the document number that the engine keys its state by.
#pragma once

#include "CommandTarget.h"
#include "DocumentFileObject.h"

class LumenwriteDoc;

class RequestAdapter : public DocumentFileCallbacks, public DocumentCommandTarget {
public:
    explicit RequestAdapter(LumenwriteDoc& document) : document_(document) {}

    // ---- DocumentFileCallbacks ----
    TextString DocumentPathText() override;
    TextString DocumentTitle() override;
    void ShowStatus(const TextString& text) override;
    void PrepareFilterWrite(FilterLibrary& filter, const FileSpec& target) override;
    std::uint16_t EngineDocumentNumber() override { return DocumentNumber(); }

    // ---- DocumentCommandTarget ----
    // While the document file loads.
    bool IsDocumentBusy() override;
    std::int32_t DocumentKind() override;

private:
    LumenwriteDoc& document_;
};
