// The view towards its surroundings: what the main frame shows of the
// active view, the document's idle work that repaints views which waited
// after a change, and the editors of a printed page's header and footer
// panes.
#include "ChildFrame.h"
#include "DocumentFileObject.h"
#include "DocumentHost.h"
#include "EditController.h"
#include "EditDisplay.h"
#include "LumenwriteDoc.h"
#include "LumenwriteSubDoc.h"
#include "LumenwriteView.h"
#include "PaneEditors.h"
#include "RequestCodes.h"
#include "TagPropertyStore.h"
#include "ViewLayout.h"

namespace {

// The zoom bounds of a document's views (percent); a sub-document's
// window is a small one.
constexpr int kMaximumZoom = 400;
constexpr int kMaximumSubDocumentZoom = 150;
constexpr int kMinimumZoom = 50;

}  // namespace

void LumenwriteView::OnActivateView()
{
    if (detached_) return;
    // The window in front takes the keys.
    if (isActiveWindow() && !hasFocus()) setFocus(Qt::ActiveWindowFocusReason);
    DocumentHost* host = GetDocumentHost();
    if (!host) return;
    const bool sub = dynamic_cast<LumenwriteSubDoc*>(&document_) != nullptr;
    host->SetFrameViewState(document_.IsReadOnly(), sub ? kMaximumSubDocumentZoom : kMaximumZoom, kMinimumZoom);
    if (host->Settings() && controller_) SaveViewDefaults();
    host->UpdateKeyboardLayout();
}

bool LumenwriteView::IsWorkPending() { return controller_ && display_ && !idleStalled_ && display_->IdlePending(); }

void LumenwriteView::RunIdleSlice()
{
    // A minimised window lays out nothing: a slice now would only find the
    // work stalled and leave it resting once the window is restored.
    if (!IsWorkPending() || !TakesIdleWork()) return;
    const int before = display_->PendingLineCount();
    EngineRequest idle(req::ReqIdle, document_.CommandTarget());
    ExecuteRequest(idle);
    // A slice that left as many lines waiting as before would be asked for
    // again and again, keeping a processor busy for nothing: the idle work
    // rests until the view is used again.
    if (display_ && display_->PendingLineCount() >= before) idleStalled_ = true;
}

bool LumenwriteView::TakesIdleWork() { return !detached_ && !(frame_ && frame_->isMinimized()) && !IsAlertSinkBatching(); }

PaneEditorFactory* LumenwriteView::PaneEditors()
{
    auto* file = dynamic_cast<DocumentFileObject*>(document_.File());
    if (!file || detached_) return nullptr;
    // Made again when the document's file was replaced (a reload).
    if (!paneEditors_ || paneEditorsFile_ != file) {
        paneEditors_ = std::make_unique<DocumentPaneEditors>(file, dynamic_cast<TagPropertyStore*>(document_.Tags()),
                                                             document_.CommandTarget());
        paneEditorsFile_ = file;
    }
    return paneEditors_.get();
}

// ---- The document's side ------------------------------------------------------------------------

void LumenwriteDoc::UpdateAllViews(LumenwriteView* sender)
{
    for (LumenwriteView* view : views_) {
        if (view == sender) continue;
        view->OnUpdate();
        // What the change touched is gathered until the idle turn.
        view->update();
    }
}

bool LumenwriteDoc::OnIdle()
{
    // A copy: a request may open or close a view.
    const std::vector<LumenwriteView*> views = views_;
    bool more = false;
    for (LumenwriteView* view : views) {
        if (view->UpdatePending()) {
            view->OnIdleRefresh();
        } else if (view->IsWorkPending()) {
            // One slice a turn, so that a key pressed meanwhile is not
            // held up by a long document's layout.
            view->RunIdleSlice();
        }
        // Work that a view cannot take now (its window minimised, batch work
        // running) does not count: asking again at once would only spin the
        // loop; the event that ends the wait brings the next idle turn.
        more = more || (view->IsWorkPending() && view->TakesIdleWork());
    }
    return more;
}
