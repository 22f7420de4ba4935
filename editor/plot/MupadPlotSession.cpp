/*
 * Ties plot objects to the files that hold their pictures and to a small pool of external viewers.
 * A plot carries a handle and a file key; the handle finds the session's item, which keeps the
 * edit copy's alias, the last known view and the state flags. To open a plot, AcquireLink binds a
 * pooled link to its handle, and a watcher stays until PollViewers finds the viewer closed and
 * reads its view back. Drawing works from the plot's file and starts no viewer.
 */
#include "MupadPlotSession.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "EngineManager.h"
#include "EngineSettings.h"
#include "FileSpec.h"
#include "FileUtil.h"
#include "PlotAttrMapper.h"
#include "PlotObject.h"
#include "RequestCodes.h"
#include "RequestRouting.h"
#include "EngineRequest.h"
#include "TextString.h"
#include "ViewerWait.h"
#include "maple/PlotSceneDrawing.h"
#include "platform/gdi/GdiUnits.h"

// Qt last: its keyword macros must not reach our headers.
#include <QImage>

namespace fs = std::filesystem;

namespace {

// Shared by the sessions. A new value counts only for sessions built later, as the links are made
// in the constructor.
int gPoolSize = MupadPlotSession::kDefaultPoolSize;

// The sessions that exist: a queued request ReqWaitForViewer may outlive its session.
// Never destroyed, so that plot objects that go at the program's exit can
// still ask it.
std::vector<MupadPlotSession*>& LiveSessions()
{
    static auto* sessions = new std::vector<MupadPlotSession*>;
    return *sessions;
}

// Its address travels in the wait request, so it has to outlive the call that sends it.
const ViewerOpenTest kViewerOpenTest{&MupadPlotSession::IsViewerOpenTest};

}  // namespace

// The mapper is borrowed and may be null; the file methods then give an empty path or false.
MupadPlotSession::MupadPlotSession(std::string viewerProgram, PlotAttrMapper* mapper)
    : viewerProgram_(std::move(viewerProgram)), mapper_(mapper)
{
    // The pool size is read once per session; every later session keeps
    // the last value read.
    std::int32_t size = 0;
    if (EngineSettings* settings = EngineManager::Instance().Settings(); settings && settings->GetInt(964, 977, size)) SetPoolSize(size);
    for (int i = 0; i < gPoolSize; ++i) links_.push_back(std::make_unique<PlotViewerLink>(viewerProgram_));
    LiveSessions().push_back(this);
    // A plot that goes while its viewer is open for work takes no view back.
    PlotObject::SetGoneHook([](const PlotObject* plot) {
        // The hook holds no session and walks the live ones, so it still works when the session
        // that set it is gone. Without it PollViewers would follow a pointer to a deleted plot.
        for (MupadPlotSession* session : LiveSessions())
            std::erase_if(session->watchers_, [plot](const ViewerWatcher& w) { return w.plot == plot; });
    });
}

MupadPlotSession::~MupadPlotSession()
{
    // Leaves the list first, so that neither the hook nor IsViewerOpenTest reaches a session that
    // is being taken down.
    std::erase(LiveSessions(), this);
    watchers_.clear();
    RemoveAll();
}

void MupadPlotSession::SetPoolSize(int size)
{
    // Zero and negative sizes are ignored, and the former size stays.
    if (size > 0) gPoolSize = size;
}

int MupadPlotSession::PoolSize() { return gPoolSize; }

// A dimension other than 3 counts as 2. Remove does not give handles back, so a handle left behind
// in a plot finds no item instead of another plot's. The caller has to store the handle in the
// plot.
int MupadPlotSession::CreatePlot(int dimension, bool animated)
{
    auto item = std::make_unique<MupadPlotItem>();
    item->dimension = dimension == 3 ? 3 : 2;
    item->animated = animated;
    const int handle = ++lastHandle_;
    items_[handle] = std::move(item);
    return handle;
}

// Undoes what hangs on the handle before the item itself goes: the watcher, the viewer link, the
// edit copy and the private file. The item is erased last because its alias and file name are
// needed until then. A failed file removal is ignored.
bool MupadPlotSession::Remove(int handle)
{
    const auto found = items_.find(handle);
    if (found == items_.end()) return false;
    std::erase_if(watchers_, [handle](const ViewerWatcher& w) { return w.handle == handle; });
    if (PlotViewerLink* link = LinkOf(handle)) link->Release();
    MupadPlotItem& item = *found->second;
    if (mapper_ && !item.editAlias.empty()) mapper_->ClearEditCopy(item.editAlias);
    std::error_code ec;
    if (!item.privateCopy.empty()) fs::remove(item.privateCopy, ec);
    items_.erase(found);
    return true;
}

void MupadPlotSession::RemoveAll()
{
    while (!items_.empty()) Remove(items_.begin()->first);
    // Covers links that are bound to no item; the loop above released only those of the items.
    for (auto& link : links_) link->Release();
}

const MupadPlotItem* MupadPlotSession::Item(int handle) const
{
    const auto found = items_.find(handle);
    return found == items_.end() ? nullptr : found->second.get();
}

MupadPlotItem* MupadPlotSession::Item(int handle)
{
    const auto found = items_.find(handle);
    return found == items_.end() ? nullptr : found->second.get();
}

int MupadPlotSession::HandleOf(const PlotObject& plot) { return plot.GetEngineHandle(kEngineKind); }
std::string MupadPlotSession::KeyOf(const PlotObject& plot) { return plot.GetEngineEntryText(kEngineKind); }

void MupadPlotSession::SetKey(PlotObject& plot, const std::string& key) { plot.SetEngineEntryText(kEngineKind, key); }

// Chooses the file that the engine is to write and stores the resulting key and alias back in the
// plot and its item. If need is set, the target is an edit copy: the present one, one in a new
// entry, or a copy of the key's file. Otherwise it is the working file, after a pending edit copy
// has been committed. copied is true only when CopyOnWrite was called.
std::string MupadPlotSession::PlotFileTarget(PlotObject& plot, DocumentGraphics* graphics, const ElementRef* element, bool engineChanged,
                                             bool copyRequest, bool& copied)
{
    copied = false;
    if (!mapper_) return {};
    MupadPlotItem* item = Item(HandleOf(plot));
    std::string key = KeyOf(plot);
    std::string alias = item ? item->editAlias : std::string();
    bool need = copyRequest;
    if (!key.empty()) {
        const bool isPrivate = mapper_->IsPrivate(key);
        // For a key that is not private engineChanged alone decides, whatever copyRequest says. A
        // private key asks for an edit copy by itself only after the viewer has failed to open the
        // picture.
        if (!isPrivate) need = !engineChanged;
        else if (item && item->openFailures > 0) need = true;
    }
    std::string target;
    if (need) {
        if (!alias.empty()) target = mapper_->EditCopyPath(alias);
        if (target.empty()) {
            if (key.empty()) {
                target = mapper_->NewEntryWithEditCopy(graphics, element, alias);
            } else {
                alias = key;
                target = mapper_->CopyOnWrite(alias);
                copied = true;
            }
        }
    } else if (!alias.empty()) {
        CommitEditCopy(plot);
        // The commit has changed both the plot's key and the item's alias, so the local copies
        // must be read again; the old ones would be written back below.
        key = KeyOf(plot);
        alias = item ? item->editAlias : std::string();
        if (alias.empty() && item) alias.clear();
        target = mapper_->WorkingPath(key);
    } else if (key.empty()) {
        target = mapper_->NewEntryWithWorkingFile(graphics, element, key);
    } else {
        target = mapper_->EnsureWorkingFile(key);
    }
    SetKey(plot, key);
    if (item) item->editAlias = alias;
    return target;
}

// Makes the edit copy the plot's file: its alias becomes the key, and the working file of a
// different former key is cleared first. If CommitEdit fails, the alias stays in the item and the
// next call tries again; the result is true all the same. Without an edit copy the result tells
// whether the plot has a private key.
bool MupadPlotSession::CommitEditCopy(PlotObject& plot)
{
    MupadPlotItem* item = Item(HandleOf(plot));
    std::string key = KeyOf(plot);
    if (!mapper_) return false;
    if (!item || item->editAlias.empty()) return !key.empty() && mapper_->IsPrivate(key);
    std::string alias = item->editAlias;
    if (!key.empty() && key != alias) mapper_->ClearWorkingFile(key);
    key = alias;
    if (mapper_->CommitEdit(alias)) alias.clear();
    item->editAlias = alias;
    SetKey(plot, key);
    return true;
}

// Prefers the edit copy and turns to the working file of a private key when the copy is not on
// disk. The returned path may be empty or name a file that does not exist.
std::string MupadPlotSession::PlotFileForViewer(const PlotObject& plot)
{
    if (!mapper_) return {};
    const MupadPlotItem* item = Item(HandleOf(plot));
    std::string file;
    if (item && !item->editAlias.empty()) {
        std::string alias = item->editAlias;
        file = mapper_->EditCopyPath(alias);
    }
    std::error_code ec;
    std::string key = KeyOf(plot);
    if ((file.empty() || !fs::exists(file, ec)) && !key.empty() && mapper_->IsPrivate(key)) file = mapper_->WorkingPath(key);
    return file;
}

bool MupadPlotSession::GetFileTime(const PlotObject& plot, std::int64_t& time)
{
    if (!mapper_) return false;
    const MupadPlotItem* item = Item(HandleOf(plot));
    const std::string key = KeyOf(plot);
    // The edit copy's time comes first, as it is the file being changed; the working file counts
    // only without an alias.
    if (item && !item->editAlias.empty()) return mapper_->EditCopyTime(item->editAlias, time);
    return !key.empty() && mapper_->WorkingFileTime(key, time);
}

// ---- Viewers ----------------------------------------------------------------------------------

PlotViewerLink* MupadPlotSession::LinkOf(int handle) const
{
    // The test for a positive handle keeps a plot without one from matching a link that is bound
    // to no plot.
    for (const auto& link : links_)
        if (handle > 0 && link->PlotHandle() == handle) return link.get();
    return nullptr;
}

// Returns 1 only if a link was released. A viewer open for work is left alone and the item is
// marked stale instead, so that AcquireLink releases it once the work is over. In the other cases
// the mark is cleared.
int MupadPlotSession::ReleaseViewer(int handle)
{
    PlotViewerLink* link = LinkOf(handle);
    MupadPlotItem* item = Item(handle);
    bool kept = false;
    int released = 0;
    if (link && !link->IsEditing()) {
        link->Release();
        released = 1;
    } else if (link) {
        kept = true;
    }
    if (item) item->flags = kept ? item->flags | MupadPlotItem::kViewerStale : item->flags & ~MupadPlotItem::kViewerStale;
    return released;
}

// Gives the plot's link with the picture opened in it, or null without an item, a picture or a
// pool. A link open for work comes back untouched, as opening the picture again would disturb it.
// Each other call opens the picture under a new serial, which also marks the link as the latest
// used.
PlotViewerLink* MupadPlotSession::AcquireLink(const PlotObject& plot, const std::string& picture)
{
    const int handle = HandleOf(plot);
    MupadPlotItem* item = Item(handle);
    std::error_code ec;
    if (!item || picture.empty() || links_.empty()) return nullptr;
    PlotViewerLink* link = LinkOf(handle);
    if (link && link->IsEditing()) return link;
    if (item->flags & MupadPlotItem::kViewerStale) {
        ReleaseViewer(handle);
        link = LinkOf(handle);
    }
    if (!link) {
        // The least recently used link that is not open for work.
        PlotViewerLink* oldest = nullptr;
        for (const auto& l : links_) {
            if (l->IsEditing()) continue;
            if (!oldest || l->Serial() < oldest->Serial()) oldest = l.get();
            // No later link can have a lower serial than 0, so the search ends.
            if (oldest->Serial() == 0) break;
        }
        // If all links are open for work, the first one is taken even so. The plot that loses it
        // has no link any more, and PollViewers then treats its viewer as closed.
        link = oldest ? oldest : links_.front().get();
        if (link->PlotHandle() != handle) link->Release();
        link->SetPlotHandle(handle);
    }
    if (!link->Open(picture, nextSerial_++)) {
        // The first three failures in a row are counted, and each closes the link. The edit copy
        // is given up only if the plot also has a key and so another file. From the fourth on only
        // null is returned, and the count stays at 3 until an open succeeds.
        if (item->openFailures < 3) {
            ++item->openFailures;
            if (mapper_ && !item->editAlias.empty() && !KeyOf(plot).empty()) {
                mapper_->ClearEditCopy(item->editAlias);
                item->editAlias.clear();
            }
            link->Close();
        }
        return nullptr;
    }
    item->openFailures = 0;
    return link;
}

// Gives 0 for a plot without a handle, 3 for a viewer open for work and running, 2 for another
// link or an existing picture file, and 1 if there is neither.
int MupadPlotSession::GetViewerState(const PlotObject& plot, const std::string& picture)
{
    const int handle = HandleOf(plot);
    if (handle <= 0) return 0;
    if (PlotViewerLink* link = LinkOf(handle)) return link->IsEditing() && link->IsRunning() ? 3 : 2;
    std::error_code ec;
    return picture.empty() || !fs::exists(picture, ec) ? 1 : 2;
}

// Opens the plot for work and registers a watcher for its close. A viewer already open for work
// and running is enough: the call returns true and sends nothing. The order below matters, because
// SyncCamera asks the viewer for the ranges that were put just before.
bool MupadPlotSession::OpenInViewer(PlotObject& plot, const std::string& picture, DocumentCommandTarget* context)
{
    const int handle = HandleOf(plot);
    MupadPlotItem* item = Item(handle);
    if (!item) return false;
    PlotViewerLink* link = LinkOf(handle);
    if (link && link->IsEditing() && link->IsRunning()) return true;
    if (link && link->IsGone()) ReleaseViewer(handle);
    link = AcquireLink(plot, picture);
    if (!link || !link->ActivateForEditing(picture, handle)) return false;
    // The view the viewer starts with: the plot's ranges, then all values.
    if ((item->view.flags & PlotViewState::kRanges) != 0) link->PutViewValues(item->view, item->dimension, PlotViewState::kRanges);
    // A 3-D plot's viewer looks at it with the frame's camera.
    SyncCamera(plot, picture);
    link->SendViewCalls(item->view, item->dimension, item->animated, PlotViewState::kAll);
    // One watcher for each handle: a second one would read the view back and handle the close
    // twice.
    std::erase_if(watchers_, [handle](const ViewerWatcher& w) { return w.handle == handle; });
    watchers_.push_back(ViewerWatcher{handle, &plot, false});
    if (context) {
        // The view waits while the viewer is open.
        EngineRequest wait(req::ReqWaitForViewer, context);
        // The session goes out as a bare pointer and may be gone when the request is looked at;
        // IsViewerOpenTest therefore compares it with the live sessions before using it.
        wait.SetPointer(1, const_cast<ViewerOpenTest*>(&kViewerOpenTest));
        wait.SetPointer(2, this);
        wait.SetInteger(3, handle);
        wait.SetTextString(4, TextString(kViewerClosedEvent));
        RouteRequest(wait, true);
    }
    return true;
}

// Handles each watched viewer that has closed: takes its view back if it still answers, marks the
// picture outdated and closes the link. The link is closed last, since reading back needs it.
void MupadPlotSession::PollViewers()
{
    for (std::size_t i = 0; i < watchers_.size();) {
        // A copy, because the entry is erased before its values are used. After the erase i stays,
        // as the next watcher has moved into its place.
        const ViewerWatcher watcher = watchers_[i];
        PlotViewerLink* link = LinkOf(watcher.handle);
        int code = 0, parameter = 0;
        // A missing link or a viewer that has stopped counts as closed. Otherwise notifications
        // are taken until one has code 2 with a parameter other than 2, or none is left.
        bool closed = !link || !link->IsEditing() || !link->IsRunning();
        while (!closed && link->TakeNotification(code, parameter)) closed = code == 2 && parameter != 2;
        if (!closed) {
            ++i;
            continue;
        }
        // The window closed; a viewer that still answers gives the view
        // the user left. (No named event is signalled: nothing here waits
        // on one; request ReqWaitForViewer asks IsViewerOpen.)
        watchers_.erase(watchers_.begin() + static_cast<std::ptrdiff_t>(i));
        if (!watcher.noReadBack && link && link->IsRunning()) ReadBackAfterClose(*watcher.plot);
        SetPictureOutdated(watcher.handle, true);
        ViewerClosed(*watcher.plot);
        if (link) link->Close();
    }
}

// Not a plain query: it polls first, so a close is handled here, with changes to the plot's ranges
// and the item's view.
bool MupadPlotSession::IsViewerOpen(int handle)
{
    PollViewers();
    const PlotViewerLink* link = LinkOf(handle);
    return link && link->IsEditing() && link->IsRunning();
}

// The pointer is only compared until it is found among the live sessions. A session that is gone
// answers like a closed viewer.
bool MupadPlotSession::IsViewerOpenTest(void* session, std::int32_t handle)
{
    auto& live = LiveSessions();
    auto* self = static_cast<MupadPlotSession*>(session);
    return std::find(live.begin(), live.end(), self) != live.end() && self->IsViewerOpen(handle);
}

void MupadPlotSession::ViewerClosed(const PlotObject& plot)
{
    MupadPlotItem* item = Item(HandleOf(plot));
    if (!item) return;
    std::error_code ec;
    // With a private copy on disk that file is marked as the newer one, and the view is dropped.
    // Otherwise the stale mark makes the next AcquireLink release the link and bind one anew.
    if (!item->privateCopy.empty() && fs::exists(item->privateCopy, ec)) {
        item->flags |= MupadPlotItem::kPrivateCopyNewer;
        item->view.Clear();
    } else {
        item->flags |= MupadPlotItem::kViewerStale;
    }
}

bool MupadPlotSession::ReadBackAfterClose(PlotObject& plot)
{
    const int handle = HandleOf(plot);
    MupadPlotItem* item = Item(handle);
    if (!item) return false;
    // Commits first, so that the plot's key already leads to the edited file, then empties the
    // view so that only the viewer's values get into the plot.
    CommitEditCopy(plot);
    item->view.Clear();
    return ReadBackView(handle, plot);
}

bool MupadPlotSession::ReadBackView(int handle, PlotObject& plot)
{
    MupadPlotItem* item = Item(handle);
    PlotViewerLink* link = LinkOf(handle);
    if (!item || !link) return false;
    // Cleared so that the flags set afterwards show what this viewer has answered. Ranges alone
    // are enough to go on, even if SendViewCalls reports failure.
    item->view.flags = 0;
    if (!link->SendViewCalls(item->view, item->dimension, item->animated, PlotViewState::kAll) &&
        (item->view.flags & PlotViewState::kRanges) == 0)
        return false;
    // A 3-D plot takes the viewer's ranges and camera; an animated plot
    // its time.
    if (item->dimension == 3 && (item->view.flags & PlotViewState::kRanges)) {
        // Ranges lie in pairs of lower and upper, so axis 2 uses entries 4 and 5. A number in
        // %.15g takes at most 22 characters, as in -1.23456789012345e-308, and three with commas
        // take 68, so the buffers here are large enough.
        char lower[40], upper[40];
        for (int axis = 0; axis < 3; ++axis) {
            std::snprintf(lower, sizeof lower, "%.15g", item->view.ranges[2 * axis]);
            std::snprintf(upper, sizeof upper, "%.15g", item->view.ranges[2 * axis + 1]);
            plot.SetRangeText(axis, 0, lower, upper, false);
        }
        if (item->view.flags & PlotViewState::kFocal) {
            char text[120];
            std::snprintf(text, sizeof text, "%.15g,%.15g,%.15g", item->view.focal[0], item->view.focal[1], item->view.focal[2]);
            plot.SetFocalPointText(text);
        }
        if (item->view.flags & PlotViewState::kAngle) {
            char text[40];
            std::snprintf(text, sizeof text, "%.15g", item->view.angle);
            plot.SetViewingAngleText(text);
        }
    }
    return true;
}

int MupadPlotSession::WriteRangesText(int handle, std::string& out)
{
    MupadPlotItem* item = Item(handle);
    return item ? item->view.WriteRangesText(out) : -1;
}

// Turns a point of the frame into plot coordinates as text. A point outside the frame gives 0 with
// an empty text; -1 means that there is no item or no usable view.
int MupadPlotSession::PointToPlotText(const PlotObject& plot, int x, int y, int width, int height, std::string& text, bool polar)
{
    text.clear();
    const MupadPlotItem* item = Item(HandleOf(plot));
    if (!item) return -1;
    if (x < 0 || y < 0 || x > width || y > height) return 0;
    const PlotViewState& v = item->view;
    if (!(v.flags & PlotViewState::kSize) || v.width <= 0 || v.height <= 0 || width <= 0 || height <= 0) return -1;
    double left, right, top, bottom;
    // The edges are kept as fractions, so the frame may differ in size from the viewer's window.
    // With a width of 400 and edges at 40 and 360, left is 0.1 and right 0.9; in a frame 200 wide,
    // x = 100 lies at (100 - 20) / 160, the middle of the range.
    if (v.flags & PlotViewState::kPlotRect) {
        left = static_cast<double>(v.rect[0]) / v.width;
        right = static_cast<double>(v.rect[2]) / v.width;
        top = static_cast<double>(v.rect[1]) / v.height;
        bottom = static_cast<double>(v.rect[3]) / v.height;
    } else {
        // Without a plot rectangle the plot's default margins serve, in 65536ths of the frame:
        // 16384 on the left and on the right gives 0.25 and 0.75.
        std::int32_t margins[4];
        plot.GetDefaultRect(margins, kEngineKind);
        left = margins[0] / 65536.0;
        right = 1 - margins[2] / 65536.0;
        top = 1 - margins[1] / 65536.0;
        bottom = margins[3] / 65536.0;
    }
    // Both differences are divisors below. The top may lie on either side of the bottom, but the
    // right edge must be beyond the left.
    if (right <= left || top == bottom) return -1;
    // y counts upward from the frame's bottom.
    const double up = static_cast<double>(y) / height;
    double X = v.ranges[0] + (v.ranges[1] - v.ranges[0]) * (x - width * left) / (width * (right - left));
    double Y = v.ranges[2] + (v.ranges[3] - v.ranges[2]) * (up - bottom) / (top - bottom);
    // The ranges of these types hold powers of ten: a value of 2 on such an axis becomes 100. Type
    // 20 has them on the y axis only.
    if (plot.plotType == 21) {
        X = std::pow(10.0, X);
        Y = std::pow(10.0, Y);
    } else if (plot.plotType == 20) {
        Y = std::pow(10.0, Y);
    }
    if (polar) {
        // Works on the values after the powers of ten. The angle is in radians: the point 0,2
        // gives 2,1.570796.
        const double r = std::hypot(X, Y), a = std::atan2(Y, X);
        X = r;
        Y = a;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.7g,%.7g", X, Y);
    text = buffer;
    return 0;
}

// ---- Drawing ----------------------------------------------------------------------------------

std::string MupadPlotSession::SceneFile(const PlotObject& plot) const
{
    // An edit copy counts only while its file is there. The working file is taken for any key,
    // private or not, unlike in PlotFileForViewer.
    if (!mapper_) return {};
    const MupadPlotItem* item = Item(HandleOf(plot));
    std::error_code ec;
    if (item && !item->editAlias.empty()) {
        std::string alias = item->editAlias;
        const std::string copy = mapper_->EditCopyPath(alias);
        if (!copy.empty() && fs::exists(copy, ec)) return copy;
    }
    std::string key = KeyOf(plot);
    return key.empty() ? std::string() : mapper_->WorkingPath(key);
}

bool MupadPlotSession::DrawPlotScaled(const PlotObject& plot, const PlotFrameMetrics& frame) const
{
    const std::string file = SceneFile(plot);
    if (!frame.device || file.empty() || frame.scale <= 0) return false;
    std::int64_t width = frame.box.right - frame.box.left, height = frame.box.bottom - frame.box.top;
    // The scale is a percentage that is taken out of the size again, rounded to the nearest unit:
    // 500 at 150 gives (50000 + 75) / 150 = 333. The left and top edges stay.
    if (frame.scale != 100) {
        width = (width * 100 + frame.scale / 2) / frame.scale;
        height = (height * 100 + frame.scale / 2) / frame.scale;
    }
    const lwp::LRect box{frame.box.left, frame.box.top, static_cast<std::int32_t>(frame.box.left + width),
                         static_cast<std::int32_t>(frame.box.top + height)};
    std::string error;
    return DrawPlotSceneFile(file, *frame.device, box, error);
}

// Draws at scale 100, so the box is used as it is. If drawing fails, the view is emptied, as it
// would describe a picture that is not there, and the picture stays outdated.
bool MupadPlotSession::DrawPlot(const PlotObject& plot, const PlotFrameMetrics& frame)
{
    const int handle = HandleOf(plot);
    MupadPlotItem* item = Item(handle);
    if (!item) return false;
    PlotFrameMetrics own = frame;
    own.scale = 100;
    const bool drawn = DrawPlotScaled(plot, own);
    // No viewer is started only to draw: the plot's file is drawn here,
    // and a viewer already showing the plot gives the view it shows.
    PlotViewerLink* link = LinkOf(handle);
    if (!drawn) item->view.Clear();
    else if (link && link->IsRunning()) link->SendViewCalls(item->view, item->dimension, item->animated, PlotViewState::kAll);
    SetPictureOutdated(handle, !drawn);
    return drawn;
}

// Tries a second time if the program behind the link is gone. The second link is returned without
// that test, so there is no endless loop.
PlotViewerLink* MupadPlotSession::AcquireLiveLink(const PlotObject& plot, const std::string& picture)
{
    PlotViewerLink* link = AcquireLink(plot, picture);
    if (link && link->IsGone()) {
        ReleaseViewer(HandleOf(plot));
        link = AcquireLink(plot, picture);
    }
    return link;
}

// Writes the plot as a PNG file into the folder and puts its path into frame.snapshot, which stays
// empty on failure. A link is needed even for the drawing that stands in for a failed export;
// without one no picture is made.
bool MupadPlotSession::MakeSnapshot(const PlotObject& plot, const std::string& picture, const std::string& folder, PlotFrameMetrics& frame)
{
    const int handle = HandleOf(plot);
    MupadPlotItem* item = Item(handle);
    if (!frame.snapshot || !item) return false;
    frame.snapshot->clear();
    PlotViewerLink* link = AcquireLiveLink(plot, picture);
    FileSpec file;
    bool made = false;
    // The name is held by its (empty) file until the picture replaces it:
    // a picture is there when the file is no longer empty.
    if (link && ReserveFreeFileName(file, FileSpec(TextString(folder.c_str())), TextString(("tmpSnap" + std::to_string(handle)).c_str()),
                                    TextString(".png"))) {
        const std::string path = file.DisplayText().str();
        std::error_code ec;
        // Size 0 means that only the reserved name is there, so an export that reports success
        // must still pass this test.
        auto written = [&] {
            const std::uintmax_t size = fs::file_size(path, ec);
            return !ec && size > 0;
        };
        for (int attempt = 0; attempt < 3 && !made; ++attempt)
            made = link->ExportSnapshot(path, frame.exportValue, frame.dpi, PlotViewerLink::ExportQuality(path, 0)) && written();
        if (!made) {
            // The viewer could not export its view: the plot's own file
            // drawn at the frame's size in its place.
            const std::int64_t wide = frame.box.right - frame.box.left, high = frame.box.bottom - frame.box.top;
            // The raster's size follows from the box and the resolution: a box one inch wide at 96
            // dpi gives 96 pixels. An empty box gives no raster, and the snapshot fails.
            std::unique_ptr<lwp::DeviceContext> raster = wide > 0 && high > 0
                                                             ? lwp::DeviceContext::CreateRaster(
                                                                   static_cast<int>(wide * frame.dpi / lwp::kLogicalPerInch),
                                                                   static_cast<int>(high * frame.dpi / lwp::kLogicalPerInch), frame.dpi)
                                                             : nullptr;
            PlotFrameMetrics own = frame;
            own.device = raster.get();
            // Moved to the origin, because the raster covers the frame alone.
            own.box = lwp::LRect{0, 0, static_cast<std::int32_t>(wide), static_cast<std::int32_t>(high)};
            own.scale = 100;
            // Saved under another name and then renamed, so a half-written picture never stands
            // under the final path. The format is named in the call, as .part does not tell it.
            const std::string part = path + ".part";
            made = raster && DrawPlotScaled(plot, own) && raster->Image() && raster->Image()->save(QString::fromStdString(part), "PNG");
            if (made) fs::rename(part, path, ec);
            made = made && !ec;
            if (!made) fs::remove(part, ec);
        }
        // Gives the reserved name free again.
        if (!made) fs::remove(path, ec);
        if (made) *frame.snapshot = path;
        link->SendViewCalls(item->view, item->dimension, item->animated, PlotViewState::kAll);
    }
    if (!made) item->view.Clear();
    return made;
}

// Brings a 3-D plot's camera and the viewer's into agreement: the viewer's known values go into
// the plot's camera, then the position worked out from that camera goes back. A 2-D plot or a view
// that already has all four known parts needs nothing and gives true.
bool MupadPlotSession::SyncCamera(PlotObject& plot, const std::string& picture)
{
    using V = PlotViewState;
    const int handle = HandleOf(plot);
    MupadPlotItem* item = Item(handle);
    constexpr std::uint32_t kKnown = V::kRanges | V::kCamera | V::kFocal | V::kAngle;
    if (item && (item->dimension != 3 || (item->view.flags & kKnown) == kKnown)) return true;
    PlotViewerLink* link = item ? AcquireLink(plot, picture) : nullptr;
    if (!link) return false;
    V& view = item->view;
    link->SendViewCalls(view, 3, item->animated, kKnown);
    // The box the camera looks at: the viewer's ranges, else the plot's.
    double ranges[6];
    for (int i = 0; i < 6; ++i) {
        if (view.flags & V::kRanges) {
            ranges[i] = view.ranges[i];
            continue;
        }
        // Index 3, for example, is the upper bound of axis 1. The whole text must be a number:
        // "2*PI" stops at the asterisk and ends the call with false.
        const std::string text = i % 2 ? plot.GetRangeUpperText(i / 2, 0, 15, false) : plot.GetRangeLowerText(i / 2, 0, 15, false);
        char* end = nullptr;
        ranges[i] = std::strtod(text.c_str(), &end);
        if (text.empty() || *end) return false;
    }
    // The camera's offsets count in the box's widths, the height's by 1.5.
    const double extent[3] = {ranges[1] - ranges[0], ranges[3] - ranges[2], 1.5 * (ranges[5] - ranges[4])};
    // The extents are divisors below. Written as a negated test, the condition turns away NaN as
    // well as zero and reversed ranges. It comes before the camera is fetched, so a failure here
    // creates none.
    for (double e : extent)
        if (!(e > 0) || !std::isfinite(e)) return false;
    PlotCamera& camera = plot.GetOrCreateCamera();
    PlotXYZ focal;
    if (view.flags & V::kFocal) {
        std::copy(view.focal, view.focal + 3, focal);
        camera.SetFocalPoint(focal, coordsys::kCartesian3d);
        camera.givenMask |= PlotCamera::kFocalPointGiven;
    } else if (!(camera.givenMask & PlotCamera::kFocalPointGiven)) {
        // No focal point anywhere: the middle of the box.
        for (int i = 0; i < 3; ++i) focal[i] = (ranges[2 * i] + ranges[2 * i + 1]) / 2;
        camera.SetFocalPoint(focal, coordsys::kCartesian3d);
    }
    // Read back because a focal point already given in the plot has not been put into focal above.
    camera.GetFocalPoint(focal, coordsys::kCartesian3d);
    if (view.flags & V::kCamera) {
        double sum = 0;
        // The distance is measured in extents: offsets of 3 and 8 along extents of 1 and 2 count
        // as 3 and 4, which gives 5. A camera right on the focal point has no distance, and the
        // old one stays.
        for (int i = 0; i < 3; ++i) sum += std::pow((focal[i] - view.camera[i]) / extent[i], 2);
        if (sum > 0) camera.SetDistance(std::sqrt(sum));
    }
    if (view.flags & V::kUp) camera.SetUpVector(view.up, coordsys::kCartesian3d);
    if (view.flags & V::kAngle) {
        camera.viewingAngle = view.angle;
        camera.givenMask |= PlotCamera::kViewingAngleGiven;
    }

    PlotXYZ offset, up;
    if (!camera.GetPosition(offset, coordsys::kCartesian3d) || !camera.GetUpVector(up, coordsys::kCartesian3d)) return false;
    double position[3];
    // The viewer gets the position only if it gave none itself or if a coordinate moved by more
    // than 0.1, so small rounding differences do not shift its view.
    bool changed = !(view.flags & V::kCamera);
    for (int i = 0; i < 3; ++i) {
        // The way back from the relative offset: with z from 0 to 10 the extent is 15, and an
        // offset of 2 puts the camera 30 above the focal point.
        position[i] = focal[i] + offset[i] * extent[i];
        if (!std::isfinite(position[i])) return false;
        changed = changed || std::fabs(position[i] - view.camera[i]) > 0.1;
    }
    // Stored even if nothing is sent, and only after the comparison above, which needs the
    // viewer's old position.
    std::copy(position, position + 3, view.camera);
    std::copy(up, up + 3, view.up);
    view.flags |= V::kCamera | V::kUp;
    if (changed) link->PutViewValues(view, 3, V::kCamera | V::kUp);
    return true;
}

bool MupadPlotSession::IsPictureOutdated(int handle) const
{
    const MupadPlotItem* item = Item(handle);
    return item && (item->flags & MupadPlotItem::kPictureOutdated);
}

bool MupadPlotSession::IsViewerStale(int handle) const
{
    const MupadPlotItem* item = Item(handle);
    // A handle without an item counts as stale, while IsPictureOutdated gives false for it.
    return !item || (item->flags & MupadPlotItem::kViewerStale);
}

void MupadPlotSession::SetPictureOutdated(int handle, bool flag)
{
    if (MupadPlotItem* item = Item(handle))
        item->flags = flag ? item->flags | MupadPlotItem::kPictureOutdated : item->flags & ~MupadPlotItem::kPictureOutdated;
}

void InstallMupadPlots()
{
    PlotAttrMapper::Instance();
    // The settings are read when a session is made, not at installation. Without a program folder
    // the bare program name is used. The sessions share one mapper.
    Services().plotSessions = []() -> std::unique_ptr<EnginePlotSession> {
        EngineSettings* settings = EngineManager::Instance().Settings();
        const std::string folder = settings ? settings->ProgramFolder().str() : std::string();
        const std::string program = folder.empty() ? std::string("VCamLWX.exe") : (fs::path(folder) / "VCamLWX.exe").string();
        return std::make_unique<MupadPlotSession>(program, &PlotAttrMapper::Instance());
    };
}
