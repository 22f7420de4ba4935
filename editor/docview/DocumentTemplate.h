// A document template: the documents of one class, the frames and views it
// makes for them, and its document name (the title of untitled documents).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "FileSpec.h"
#include "TextString.h"

class LumenwriteDoc;
class LumenwriteView;
class QMdiArea;
class WYRMDIChildWnd;

class DocumentTemplate {
public:
    // docName: the name of untitled documents; client: where frames go.
    DocumentTemplate(unsigned resourceId, const TextString& docName, QMdiArea* client);
    ~DocumentTemplate();
    DocumentTemplate(const DocumentTemplate&) = delete;
    DocumentTemplate& operator=(const DocumentTemplate&) = delete;

    unsigned ResourceId() const { return resourceId_; }
    const TextString& DocName() const { return docName_; }
    // Makes a document and opens the path into it; on success the document
    // stands in a new frame with its view, on failure it is gone again.
    LumenwriteDoc* OpenDocumentFile(const TextString& path, bool maximized);
    // A further frame with a view for the document.
    WYRMDIChildWnd* CreateNewFrame(LumenwriteDoc& document, bool maximized);
    // Deletes a closed document.
    void RemoveDocument(LumenwriteDoc* document);
    // The open document of a file (compared without regard to case).
    LumenwriteDoc* FindDocument(const FileSpec& path) const;
    const std::vector<std::unique_ptr<LumenwriteDoc>>& Documents() const { return documents_; }
    void CloseAllDocuments();

private:
    unsigned resourceId_;
    TextString docName_;
    QMdiArea* client_;
    std::vector<std::unique_ptr<LumenwriteDoc>> documents_;
};
