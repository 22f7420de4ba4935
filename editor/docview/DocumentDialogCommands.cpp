// The document commands that run a dialog over the document's class line
// (class and options) or properties: the style (which may read the document
// again), the class options and the document properties.
#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <vector>

#include "DocumentClassSpec.h"
#include "DocumentHost.h"
#include "DocumentProperties.h"
#include "LumenwriteDoc.h"
#include "ViewCommands.h"

namespace {

constexpr int kSlotClassLine = 3;
constexpr int kSlotStyleText = 32;

LumenwriteDoc::DialogRunner gDialogRunner;
std::vector<unsigned> gDialogCommands;

// A copy of the document's class and options (an empty one when it has
// none), owned by the caller.
std::unique_ptr<DocumentClassSpec> ClassSpecCopy(DocumentProperties* properties)
{
    const DocumentClassSpec* spec = properties ? properties->ClassSpec() : nullptr;
    return spec ? std::make_unique<DocumentClassSpec>(*spec) : std::make_unique<DocumentClassSpec>();
}

}  // namespace

void LumenwriteDoc::SetDialogRunner(DialogRunner runner, std::vector<unsigned> commands)
{
    gDialogRunner = std::move(runner);
    gDialogCommands = std::move(commands);
}

bool LumenwriteDoc::HasDialogRunner(unsigned command)
{
    if (!gDialogRunner) return false;
    return gDialogCommands.empty() || std::find(gDialogCommands.begin(), gDialogCommands.end(), command) != gDialogCommands.end();
}

void LumenwriteDoc::SetClassSpec(const DocumentClassSpec& spec)
{
    DocumentProperties* properties = GetDocumentProperties();
    if (!properties) return;
    properties->SetSlot(kSlotClassLine, &spec, 0, DocumentProperties::kKindClassSpec, true);
    if (documentFile_) documentFile_->MarkModifiedElement(0);
    modified_ = true;
}

void LumenwriteDoc::OnDocumentStyle()
{
    DocumentProperties* properties = GetDocumentProperties();
    if (!HasDialogRunner(viewcmd::kDocumentStyle) || !properties) return;
    std::unique_ptr<DocumentClassSpec> edited = ClassSpecCopy(properties);
    const DocumentClassSpec previous = *edited;
    DialogRequest request;
    request.command = viewcmd::kDocumentStyle;
    request.spec = edited.get();
    request.properties = properties;
    properties->GetSlotString(kSlotStyleText, request.styleText);
    if (request.styleText.GetLength() > 128) request.styleText = request.styleText.Left(128);
    request.latexParent = (GetDocumentFlags() & kFlagLatexParent) != 0;
    request.untitled = isUntitled_;
    request.modified = IsModified();
    lastDialogResult = gDialogRunner(*this, request);
    if (lastDialogResult != 1 && lastDialogResult != 2) return;
    SetClassSpec(*edited);
    if (lastDialogResult == 1) return;
    OnFileSave();
    if (isUntitled_ || IsModified()) {
        // Not saved: the style is not changed after all.
        SetClassSpec(previous);
        return;
    }
    modified_ = false;
    if (documentFile_) documentFile_->ResetModified(Identity());
    // The document is read again with its new style: closed now, opened
    // again once the command has returned.
    const TextString path = pathName_;
    DocumentHost* host = GetDocumentHost();
    OnCloseDocument();
    if (host)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [host, path] { host->FollowLink(nullptr, path, 0); }, Qt::QueuedConnection);
}

void LumenwriteDoc::OnClassOptions()
{
    DocumentProperties* properties = GetDocumentProperties();
    if (!HasDialogRunner(viewcmd::kClassOptions) || !properties) return;
    std::unique_ptr<DocumentClassSpec> edited = ClassSpecCopy(properties);
    DialogRequest request;
    request.command = viewcmd::kClassOptions;
    request.spec = edited.get();
    request.properties = properties;
    lastDialogResult = gDialogRunner(*this, request);
    if (lastDialogResult == 1) SetClassSpec(*edited);
}

void LumenwriteDoc::OnDocumentProperties()
{
    DocumentProperties* properties = GetDocumentProperties();
    if (!HasDialogRunner(viewcmd::kDocumentProperties) || !properties) return;
    DialogRequest request;
    request.command = viewcmd::kDocumentProperties;
    request.properties = properties;
    lastDialogResult = gDialogRunner(*this, request);
    if (lastDialogResult == 1) MarkPropertiesModified();
}

void LumenwriteDoc::MarkPropertiesModified()
{
    if (documentFile_) documentFile_->MarkModifiedElement(0);
    modified_ = true;
}
