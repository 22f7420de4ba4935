#include "DocumentTemplate.h"

#include <QMdiArea>

#include "ChildFrame.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"

DocumentTemplate::DocumentTemplate(unsigned resourceId, const TextString& docName, QMdiArea* client)
    : resourceId_(resourceId), docName_(docName), client_(client) {}

DocumentTemplate::~DocumentTemplate() { CloseAllDocuments(); }

LumenwriteDoc* DocumentTemplate::OpenDocumentFile(const TextString& path, bool maximized) {
    documents_.push_back(std::make_unique<LumenwriteDoc>(this));
    LumenwriteDoc* document = documents_.back().get();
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

WYRMDIChildWnd* DocumentTemplate::CreateNewFrame(LumenwriteDoc& document, bool maximized) {
    if (!client_) return nullptr;
    auto* frame = new WYRMDIChildWnd(document);
    auto* view = new LumenwriteView(document, frame);
    frame->setWidget(view);
    client_->addSubWindow(frame);
    view->OnInitialUpdate();
    if (maximized) frame->showMaximized();
    else frame->show();
    client_->setActiveSubWindow(frame);
    view->setFocus();
    return frame;
}

void DocumentTemplate::RemoveDocument(LumenwriteDoc* document) {
    for (auto it = documents_.begin(); it != documents_.end(); ++it) {
        if (it->get() == document) {
            std::unique_ptr<LumenwriteDoc> gone = std::move(*it);
            documents_.erase(it);
            return;
        }
    }
}

LumenwriteDoc* DocumentTemplate::FindDocument(const FileSpec& path) const {
    for (const auto& document : documents_) {
        if (!document->IsUntitled() &&
            FileSpec(document->GetPathName()).GetText().CompareNoCase(path.GetText().c_str()) == 0)
            return document.get();
        const FileSpec& external = document->Format().externalPath;
        if (!external.IsEmpty() && external.GetText().CompareNoCase(path.GetText().c_str()) == 0) return document.get();
    }
    return nullptr;
}

void DocumentTemplate::CloseAllDocuments() {
    while (!documents_.empty()) documents_.back()->OnCloseDocument();
}
