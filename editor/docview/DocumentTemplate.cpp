/*
 * Creates, opens, finds and destroys the documents of one kind. A document enters documents_
 * before anything is loaded into it, then gets its content, its title or path and, when there is
 * an area for frames, a window with a view. A load that fails takes the document out again and
 * gives the caller null. The list owns the documents, so a pointer handed out lasts only until its
 * document is removed.
 */
#include "DocumentTemplate.h"

#include <QMdiArea>

#include "ChildFrame.h"
#include "DocumentFormat.h"
#include "DocumentHost.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"

DocumentTemplate::DocumentTemplate(unsigned resourceId, const TextString& docName, QMdiArea* client, DocumentMaker maker)
    : resourceId_(resourceId), docName_(docName), client_(client), maker_(std::move(maker)), filterExt_(".tex")
{}

DocumentTemplate::~DocumentTemplate() { CloseAllDocuments(); }

LumenwriteDoc* DocumentTemplate::CreateDocument()
{
    documents_.push_back(maker_ ? maker_(this) : std::make_unique<LumenwriteDoc>(this));
    return documents_.back().get();
}

LumenwriteDoc* DocumentTemplate::NewDocument(const FileSpec& shell, bool maximized)
{
    LumenwriteDoc* document = CreateDocument();
    if (!document->OnNewDocument(shell)) {
        RemoveDocument(document);
        return nullptr;
    }
    TextString title = docName_;
    // The number is raised only once the shell has loaded, so a failed load uses up none: the
    // first success is docName_ followed by 1, the next by 2.
    title.AppendText(std::to_string(++untitledCount_).c_str());
    document->SetTitle(title);
    if (client_ && !CreateNewFrame(*document, maximized)) {
        document->OnCloseDocument();
        return nullptr;
    }
    return document;
}

int DocumentTemplate::MatchDocType(const TextString& path, const DocumentFormat& pending, LumenwriteDoc*& found) const
{
    found = nullptr;
    const FileSpec candidate = pending.path.IsEmpty() ? FileSpec(path) : pending.path;
    // The pending path stands in for the given one when it is set. Its foreign source is tried
    // second, so a converted file that is already open is found under either name.
    for (const FileSpec& name : {candidate, pending.externalPath}) {
        if (name.IsEmpty()) continue;
        if ((found = FindDocument(name)) != nullptr) return 5;
    }
    if (!filterExt_.IsEmpty() && candidate.GetExtension().GetText().CompareNoCase(filterExt_.c_str()) == 0) return 4;
    return 3;
}

LumenwriteDoc* DocumentTemplate::OpenDocumentFile(const TextString& path, bool maximized)
{
    LumenwriteDoc* document = CreateDocument();
    if (!document->OnOpenDocument(path)) {
        documents_.pop_back();
        return nullptr;
    }
    document->SetPathName(path, false);
    if (client_ && !CreateNewFrame(*document, maximized)) {
        document->OnCloseDocument();
        return nullptr;
    }
    return document;
}

WYRMDIChildWnd* DocumentTemplate::CreateNewFrame(LumenwriteDoc& document, bool maximized)
{
    if (!client_) return nullptr;
    // The first window of a document may take the whole area; later ones
    // go to the next free cascade place (the frame decides).
    DocumentHost* host = GetDocumentHost();
    // Asked before the view below is made, because an empty Views() is what marks this as the
    // document's first window.
    const QRect place = host ? host->NextDocumentPosition(document.Views().empty()) : QRect();
    auto* frame = new WYRMDIChildWnd(document);
    auto* view = new LumenwriteView(document, frame);
    frame->setWidget(view);
    client_->addSubWindow(frame);
    frame->PlaceFirst(place);
    view->OnInitialUpdate();
    if (maximized) frame->showMaximized();
    else frame->show();
    client_->setActiveSubWindow(frame);
    view->setFocus();
    return frame;
}

void DocumentTemplate::RemoveDocument(LumenwriteDoc* document)
{
    for (auto it = documents_.begin(); it != documents_.end(); ++it) {
        if (it->get() == document) {
            // Moved out before the erase, so the document is destroyed on return, when the list no
            // longer holds it and its destructor cannot meet a half-erased vector.
            std::unique_ptr<LumenwriteDoc> gone = std::move(*it);
            documents_.erase(it);
            return;
        }
    }
}

LumenwriteDoc* DocumentTemplate::FindDocument(const FileSpec& path) const
{
    for (const auto& document : documents_) {
        if (!document->IsUntitled() && FileSpec(document->GetPathName()).GetText().CompareNoCase(path.GetText().c_str()) == 0)
            return document.get();
        const FileSpec& external = document->Format().externalPath;
        if (!external.IsEmpty() && external.GetText().CompareNoCase(path.GetText().c_str()) == 0) return document.get();
    }
    return nullptr;
}

void DocumentTemplate::CloseAllDocuments()
{
    while (!documents_.empty()) documents_.back()->OnCloseDocument();
}
