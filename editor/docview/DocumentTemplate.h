// A document template: the documents of one class, the frames and views it
// makes for them, and its document name (the title of untitled documents).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "FileSpec.h"
#include "TextString.h"

struct DocumentFormat;
class LumenwriteDoc;
class LumenwriteView;
class QMdiArea;
class WYRMDIChildWnd;

class DocumentTemplate {
public:
    // Makes the template's kind of document (the editor's document unless
    // the template is given another).
    using DocumentMaker = std::function<std::unique_ptr<LumenwriteDoc>(DocumentTemplate*)>;
    // docName: the name of untitled documents; client: where frames go.
    DocumentTemplate(unsigned resourceId, const TextString& docName, QMdiArea* client, DocumentMaker maker = nullptr);
    ~DocumentTemplate();
    DocumentTemplate(const DocumentTemplate&) = delete;
    DocumentTemplate& operator=(const DocumentTemplate&) = delete;

    unsigned ResourceId() const { return resourceId_; }
    const TextString& DocName() const { return docName_; }
    // Makes a document and opens the path into it; on success the document
    // stands in a new frame with its view, on failure it is gone again.
    LumenwriteDoc* OpenDocumentFile(const TextString& path, bool maximized);
    // A new untitled document made from a shell document, titled with the
    // document name and the next number; on failure it is gone again.
    LumenwriteDoc* NewDocument(const FileSpec& shell, bool maximized);
    // A document of the template's kind that belongs to it, nothing loaded
    // and no frame made.
    LumenwriteDoc* CreateDocument();
    // How well a path fits this template: 5 when it (or the pending
    // format's file, or the foreign file it was made from) is open already
    // (found receives that document), 4 for the template's own extension,
    // else 3.
    int MatchDocType(const TextString& path, const DocumentFormat& pending, LumenwriteDoc*& found) const;
    // The extension of the template's own documents.
    const TextString& FilterExtension() const { return filterExt_; }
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
    DocumentMaker maker_;
    TextString filterExt_;
    int untitledCount_ = 0;
    std::vector<std::unique_ptr<LumenwriteDoc>> documents_;
};
