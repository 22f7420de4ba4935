/*
 * Answers callbacks by passing them on to the document, which must outlive the adapter because
 * only a reference is held.
 */
#include "RequestAdapter.h"

#include "DocumentHost.h"
#include "LumenwriteDoc.h"

TextString RequestAdapter::DocumentPathText() { return document_.GetDocumentPath(false); }

TextString RequestAdapter::DocumentTitle() { return document_.Title(); }

void RequestAdapter::ShowStatus(const TextString& text)
{
    // Without a host the text is dropped.
    if (DocumentHost* host = GetDocumentHost()) host->SetStatusText(text);
}

std::int32_t RequestAdapter::DocumentKind() { return document_.GetKind(); }

// A document with no file object counts as not busy.
bool RequestAdapter::IsDocumentBusy() { return document_.File() && document_.File()->IsLoading(); }

void RequestAdapter::PrepareFilterWrite(FilterLibrary& filter, const FileSpec& target) { document_.PrepareExportOptions(filter, target); }
