#include "MupadPlotSession.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "EngineManager.h"
#include "EngineSettings.h"
#include "FileUtil.h"
#include "PlotAttrMapper.h"
#include "PlotObject.h"
#include "RequestRouting.h"
#include "EngineRequest.h"
#include "TextString.h"
#include "ViewerWait.h"

namespace fs = std::filesystem;

namespace {

int gPoolSize = MupadPlotSession::kDefaultPoolSize;

// The sessions that exist: a queued request 167 may outlive its session.
// Never destroyed, so that plot objects that go at the program's exit can
// still ask it.
std::vector<MupadPlotSession*>& LiveSessions()
{
    static auto* sessions = new std::vector<MupadPlotSession*>;
    return *sessions;
}

const ViewerOpenTest kViewerOpenTest{&MupadPlotSession::IsViewerOpenTest};

}  // namespace

MupadPlotSession::MupadPlotSession(std::string viewerProgram, PlotAttrMapper* mapper)
    : viewerProgram_(std::move(viewerProgram)), mapper_(mapper)
{
    // The pool size is read once per session; every later session keeps
    // the last value read.
    std::int32_t size = 0;
    if (EngineSettings* settings = EngineManager::Instance().Settings(); settings && settings->GetInt(964, 977, size))
        SetPoolSize(size);
    for (int i = 0; i < gPoolSize; ++i) links_.push_back(std::make_unique<PlotViewerLink>(viewerProgram_));
    LiveSessions().push_back(this);
    // A plot that goes while its viewer is open for work takes no view back.
    PlotObject::SetGoneHook([](const PlotObject* plot) {
        for (MupadPlotSession* session : LiveSessions())
            std::erase_if(session->watchers_, [plot](const ViewerWatcher& w) { return w.plot == plot; });
    });
}

MupadPlotSession::~MupadPlotSession()
{
    std::erase(LiveSessions(), this);
    watchers_.clear();
    RemoveAll();
}

void MupadPlotSession::SetPoolSize(int size)
{
    if (size > 0) gPoolSize = size;
}

int MupadPlotSession::PoolSize() { return gPoolSize; }

int MupadPlotSession::CreatePlot(int dimension, bool animated)
{
    auto item = std::make_unique<MupadPlotItem>();
    item->dimension = dimension == 3 ? 3 : 2;
    item->animated = animated;
    const int handle = ++lastHandle_;
    items_[handle] = std::move(item);
    return handle;
}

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

std::string MupadPlotSession::PlotFileTarget(PlotObject& plot, DocumentGraphics* graphics, const ElementRef* element,
                                             bool engineChanged, bool copyRequest, bool& copied)
{
    copied = false;
    if (!mapper_) return {};
    MupadPlotItem* item = Item(HandleOf(plot));
    std::string key = KeyOf(plot);
    std::string alias = item ? item->editAlias : std::string();
    bool need = copyRequest;
    if (!key.empty()) {
        const bool isPrivate = mapper_->IsPrivate(key);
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
    if ((file.empty() || !fs::exists(file, ec)) && !key.empty() && mapper_->IsPrivate(key))
        file = mapper_->WorkingPath(key);
    return file;
}

bool MupadPlotSession::GetFileTime(const PlotObject& plot, std::int64_t& time)
{
    if (!mapper_) return false;
    const MupadPlotItem* item = Item(HandleOf(plot));
    const std::string key = KeyOf(plot);
    if (item && !item->editAlias.empty()) return mapper_->EditCopyTime(item->editAlias, time);
    return !key.empty() && mapper_->WorkingFileTime(key, time);
}

// ---- Viewers ----------------------------------------------------------------------------------

PlotViewerLink* MupadPlotSession::LinkOf(int handle) const
{
    for (const auto& link : links_)
        if (handle > 0 && link->PlotHandle() == handle) return link.get();
    return nullptr;
}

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
            if (oldest->Serial() == 0) break;
        }
        link = oldest ? oldest : links_.front().get();
        if (link->PlotHandle() != handle) link->Release();
        link->SetPlotHandle(handle);
    }
    if (!link->Open(picture, nextSerial_++)) {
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

int MupadPlotSession::GetViewerState(const PlotObject& plot, const std::string& picture)
{
    const int handle = HandleOf(plot);
    if (handle <= 0) return 0;
    if (PlotViewerLink* link = LinkOf(handle)) return link->IsEditing() && link->IsRunning() ? 3 : 2;
    std::error_code ec;
    return picture.empty() || !fs::exists(picture, ec) ? 1 : 2;
}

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
    if ((item->view.flags & PlotViewState::kRanges) != 0)
        link->PutViewValues(item->view, item->dimension, PlotViewState::kRanges);
    link->SendViewCalls(item->view, item->dimension, item->animated, PlotViewState::kAll);
    std::erase_if(watchers_, [handle](const ViewerWatcher& w) { return w.handle == handle; });
    watchers_.push_back(ViewerWatcher{handle, &plot, false});
    if (context) {
        // The view waits while the viewer is open.
        EngineRequest wait(kRequestWaitForViewer, context);
        wait.SetPointer(1, const_cast<ViewerOpenTest*>(&kViewerOpenTest));
        wait.SetPointer(2, this);
        wait.SetInteger(3, handle);
        wait.SetTextString(4, TextString(kViewerClosedEvent));
        RouteRequest(wait, true);
    }
    return true;
}

void MupadPlotSession::PollViewers()
{
    for (std::size_t i = 0; i < watchers_.size();) {
        const ViewerWatcher watcher = watchers_[i];
        PlotViewerLink* link = LinkOf(watcher.handle);
        int code = 0, parameter = 0;
        bool closed = !link || !link->IsEditing() || !link->IsRunning();
        while (!closed && link->TakeNotification(code, parameter)) closed = code == 2 && parameter != 2;
        if (!closed) {
            ++i;
            continue;
        }
        // The window closed; a viewer that still answers gives the view
        // the user left. (No named event is signalled: nothing here waits
        // on one; request 167 asks IsViewerOpen.)
        watchers_.erase(watchers_.begin() + static_cast<std::ptrdiff_t>(i));
        if (!watcher.noReadBack && link && link->IsRunning()) ReadBackAfterClose(*watcher.plot);
        SetPictureOutdated(watcher.handle, true);
        ViewerClosed(*watcher.plot);
        if (link) link->Close();
    }
}

bool MupadPlotSession::IsViewerOpen(int handle)
{
    PollViewers();
    const PlotViewerLink* link = LinkOf(handle);
    return link && link->IsEditing() && link->IsRunning();
}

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
    CommitEditCopy(plot);
    item->view.Clear();
    return ReadBackView(handle, plot);
}

bool MupadPlotSession::ReadBackView(int handle, PlotObject& plot)
{
    MupadPlotItem* item = Item(handle);
    PlotViewerLink* link = LinkOf(handle);
    if (!item || !link) return false;
    item->view.flags = 0;
    if (!link->SendViewCalls(item->view, item->dimension, item->animated, PlotViewState::kAll) &&
        (item->view.flags & PlotViewState::kRanges) == 0)
        return false;
    // A 3-D plot takes the viewer's ranges and camera; an animated plot
    // its time.
    if (item->dimension == 3 && (item->view.flags & PlotViewState::kRanges)) {
        char lower[40], upper[40];
        for (int axis = 0; axis < 3; ++axis) {
            std::snprintf(lower, sizeof lower, "%.15g", item->view.ranges[2 * axis]);
            std::snprintf(upper, sizeof upper, "%.15g", item->view.ranges[2 * axis + 1]);
            plot.SetRangeText(axis, 0, lower, upper, false);
        }
        if (item->view.flags & PlotViewState::kFocal) {
            char text[120];
            std::snprintf(text, sizeof text, "%.15g,%.15g,%.15g", item->view.focal[0], item->view.focal[1],
                          item->view.focal[2]);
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

int MupadPlotSession::PointToPlotText(const PlotObject& plot, int x, int y, int width, int height, std::string& text,
                                      bool polar)
{
    text.clear();
    const MupadPlotItem* item = Item(HandleOf(plot));
    if (!item) return -1;
    if (x < 0 || y < 0 || x > width || y > height) return 0;
    const PlotViewState& v = item->view;
    if (!(v.flags & PlotViewState::kSize) || v.width <= 0 || v.height <= 0 || width <= 0 || height <= 0) return -1;
    double left, right, top, bottom;
    if (v.flags & PlotViewState::kPlotRect) {
        left = static_cast<double>(v.rect[0]) / v.width;
        right = static_cast<double>(v.rect[2]) / v.width;
        top = static_cast<double>(v.rect[1]) / v.height;
        bottom = static_cast<double>(v.rect[3]) / v.height;
    } else {
        std::int32_t margins[4];
        plot.GetDefaultRect(margins, kEngineKind);
        left = margins[0] / 65536.0;
        right = 1 - margins[2] / 65536.0;
        top = 1 - margins[1] / 65536.0;
        bottom = margins[3] / 65536.0;
    }
    if (right <= left || top == bottom) return -1;
    // y counts upward from the frame's bottom.
    const double up = static_cast<double>(y) / height;
    double X = v.ranges[0] + (v.ranges[1] - v.ranges[0]) * (x - width * left) / (width * (right - left));
    double Y = v.ranges[2] + (v.ranges[3] - v.ranges[2]) * (up - bottom) / (top - bottom);
    if (plot.plotType == 21) {
        X = std::pow(10.0, X);
        Y = std::pow(10.0, Y);
    } else if (plot.plotType == 20) {
        Y = std::pow(10.0, Y);
    }
    if (polar) {
        const double r = std::hypot(X, Y), a = std::atan2(Y, X);
        X = r;
        Y = a;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.7g,%.7g", X, Y);
    text = buffer;
    return 0;
}

bool MupadPlotSession::IsPictureOutdated(int handle) const
{
    const MupadPlotItem* item = Item(handle);
    return item && (item->flags & MupadPlotItem::kPictureOutdated);
}

bool MupadPlotSession::IsViewerStale(int handle) const
{
    const MupadPlotItem* item = Item(handle);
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
    SetEnginePlotSessionMaker([]() -> std::unique_ptr<EnginePlotSession> {
        EngineSettings* settings = EngineManager::Instance().Settings();
        const std::string folder = settings ? settings->ProgramFolder().str() : std::string();
        const std::string program = folder.empty() ? std::string("VCamLWX.exe") : (fs::path(folder) / "VCamLWX.exe").string();
        return std::make_unique<MupadPlotSession>(program, &PlotAttrMapper::Instance());
    });
}
