/*
 * Connects a document's object to its item, its watchers and the requests that come back from the
 * item. Calls are passed on to the item, with a fixed answer when there is none, and many of them
 * turn exceptions into failure values. Requests raised by the item return through
 * HandleItemRequest, which runs the item's default behaviour or replaces the item. Flags on the
 * link record quiet, open, a pending picture update and a requested recreation, and they outlast
 * the item itself. The two functions at the end judge from a change record whether the content
 * changed or a redraw is needed.
 */
#include "OleLink.h"

#include <algorithm>

#include "CntrItem.h"
#include "EngineRequest.h"
#include "RequestRouting.h"

namespace ole {

// ---- Owner, watchers, sources -----------------------------------------------------------------

OleLinkOwner::~OleLinkOwner() = default;
bool OleLinkOwner::Route(EngineRequest& request, bool queued) { return RouteRequest(request, queued); }
// Runs at once, exactly like an unqueued Route; the view makes no difference here.
bool OleLinkOwner::ExecuteInView(EngineRequest& request) { return Route(request, false); }

OleLinkWatcher::~OleLinkWatcher() { Detach(); }

void OleLinkWatcher::OnLinkEvent(std::int32_t code, std::int32_t, std::int32_t)
{
    // Event 4 comes from the link's destructor. Clearing both fields keeps a later Detach from
    // calling into a link that is gone.
    if (code == 4) {
        link = nullptr;
        attached = false;
    }
}

void OleLinkWatcher::Attach()
{
    if (!link) return;
    link->AddWatcher(this);
    attached = true;
}

// Can be called repeatedly: after the first call there is no link left to leave.
void OleLinkWatcher::Detach()
{
    if (attached && link) link->RemoveWatcher(this);
    link = nullptr;
    attached = false;
}

OleItemSource::OleItemSource(const TextString& fileName, std::int32_t kind, const TextString& classIdText, std::int32_t renderOption,
                             std::int32_t clipboardFormat)
    : fileName_(fileName), kind_(kind), renderOption_(renderOption), clipboardFormat_(clipboardFormat)
{
    // With empty text classId_ keeps its initial value.
    if (!classIdText.IsEmpty()) lwp::automation::ParseClassId(classIdText.c_str(), classId_);
}

OleItemSource::~OleItemSource() = default;

// ---- The link ---------------------------------------------------------------------------------

OleLink::OleLink(OleLinkOwner* owner) : item_(std::make_unique<CLumenwriteCntrItem>(owner, this)), owner_(owner) {}

// Watchers are told while the link is still whole. The item must forget the link before it is
// deleted, since its destructor would otherwise call back into Detach.
OleLink::~OleLink()
{
    NotifyWatchers(4, 0, 0);
    watchers_.clear();
    if (item_) item_->ForgetLink();
    item_.reset();
}

void OleLink::SetDrawAspect(std::int32_t aspect)
{
    if (item_) item_->SetDrawAspect(aspect);
}

// Gives the item up without deleting it. It is called from the item's own destructor, where
// deleting here would destroy it twice; any other caller leaves the item to someone else to
// delete.
void OleLink::Detach()
{
    // The item no longer reaches this link either: it may outlive it.
    if (item_) item_->ForgetLink();
    (void)item_.release();
}

void OleLink::DeactivateUI(bool undoable)
{
    if (item_ && item_->Object()) item_->OnDeactivateUI(undoable);
}

// Only the object goes; the item stays with an empty state and can take a new object.
void OleLink::ReleaseObject(std::int32_t)
{
    if (item_ && item_->Object()) item_->Release();
}

std::int32_t OleLink::DoVerb(std::int32_t verb, DocumentCommandTarget* context, std::int32_t message)
{
    return item_ ? item_->DoVerb(verb, context, message) : 0;
}

bool OleLink::IsDataAvailable(std::int32_t)
{
    // No data transfer objects: an object offers no formats here.
    return false;
}

bool OleLink::ConvertTo(const lwp::automation::ClassId&)
{
    // Files of other programs have no classes to convert between.
    return false;
}

void OleLink::NotifyChange(std::int32_t code, std::int32_t param)
{
    if (item_) item_->OnChange(code, param);
}

// The flag is set before the item raises its request, so repeated calls send just one until
// HandleItemRequest has cleared it. Open and pending update are dropped because they describe the
// object about to be replaced.
void OleLink::RequestRecreate(std::int32_t area)
{
    if (flags_ & kRecreateRequested) return;
    flags_ &= ~(kOpen | kCacheUpdatePending);
    flags_ |= kRecreateRequested;
    if (item_) item_->RequestRecreate(area);
}

bool OleLink::CanActivate() { return item_ && item_->CanActivate(); }

// Kind 8 keeps a copy of the file, kind 9 links to it, and kind 10 clones another item's object
// and fails without a source item. Copies for kind 8 go to the temporary folder, as no folder is
// passed.
bool OleLink::CreateItem(OleLinkOwner*, const OleItemSource& source)
{
    if (!item_) return false;
    try {
        switch (source.Kind()) {
        case 8: return item_->CreateFromFile(source.FileName().c_str(), false);
        case 9: return item_->CreateFromFile(source.FileName().c_str(), true);
        case 10: return source.SourceItem() && item_->CreateCloneFrom(*source.SourceItem());
        // New objects of a class, data objects and the clipboard's object
        // forms do not exist here.
        default: return false;
        }
    } catch (...) {
        return false;
    }
}

// Answers 6 without an item and 7 without a file name. An exception, such as a file system error
// while the path is tested, becomes 20.
int OleLink::LoadItem(const OleItemSource& source)
{
    if (!item_) return 6;
    try {
        if (!source.FileName().IsEmpty()) return item_->LoadFromFile(source.FileName().c_str());
        return 7;
    } catch (...) {
        return 20;
    }
}

int OleLink::UpdateCache()
{
    if (!item_) return 6;
    const int status = item_->UpdateCache();
    // The mark is cleared only on success, so a failed update is tried again at the next draw.
    if (status == 0) flags_ &= ~kCacheUpdatePending;
    return status;
}

// True means the request was dealt with here, not that it succeeded; the outcome is in the record.
// Kinds that merely return true leave the record as it came, and kinds not listed answer false.
bool OleLink::HandleItemRequest(ItemRequestRecord& record, DocumentCommandTarget* context)
{
    try {
        switch (record.Kind()) {
        case kItemDoVerb:
            // The item's own verb: the notification's request is what led here.
            record.Result() = item_ ? item_->DefaultDoVerb(record.words[1], context, record.words[6]) : 6;
            return true;
        case kItemActivate: record.Result() = item_ ? item_->DefaultDoVerb(record.words[1], context, record.words[6]) : 6; return true;
        case kItemSetRects: {
            const lwp::LRect position{record.words[1], record.words[2], record.words[3], record.words[4]};
            // No clip rectangle is passed, so the item asks for it with a further request while
            // this one is still being handled.
            record.Result() = SetItemRects(&position, nullptr) ? 1 : 0;
            return true;
        }
        case kItemClipboardData:
            // No data transfer objects here: nothing is offered.
            return true;
        case kItemPosition:
        case kItemDeactivateUI:
        case kItemShow:
        case kItemCanActivate:
        case kItemActivated:
        case kItemActivatedUI:
        case kItemDeactivated: return true;
        case kItemWindowContext:
            // No in-place windows here.
            record.Result() = 0;
            return true;
        case kItemRecreate:
            // A recreation that was not asked for, or was already carried out, is ignored, so a
            // repeated request cannot discard the new item.
            if (!(flags_ & kRecreateRequested)) return true;
            // reset() empties the pointer before it deletes the item, so the Detach called by the
            // item's destructor finds nothing to release.
            item_.reset();
            // The new item starts empty and has a new number, so its name differs from the old
            // one's. Without a context or an owner the link is left with no item.
            if (context || owner_) item_ = std::make_unique<CLumenwriteCntrItem>(owner_, this);
            flags_ &= ~kRecreateRequested;
            return true;
        default: return false;
        }
    } catch (...) {
        // Still counted as dealt with; the record keeps whatever was written before the exception.
        return true;
    }
}

// An empty name matches whatever item is present, but never a link without one.
bool OleLink::HasItemName(const TextString& name) const
{
    if (!item_) return false;
    if (name.IsEmpty()) return true;
    return std::string(name.c_str()) == std::string(item_->Name().c_str());
}

TextString OleLink::GetItemName() const { return item_ ? item_->Name() : TextString(); }

bool OleLink::GetExtent(ItemSize& size, std::int32_t aspect)
{
    if (!item_) return false;
    return item_->GetExtentLogical(size, aspect) || item_->GetCachedExtentLogical(size, aspect);
}

bool OleLink::SetItemRects(const lwp::LRect* position, const lwp::LRect* clip)
{
    if (!item_) return false;
    try {
        lwp::LRect p, c;
        if (position) p = *position;
        if (clip) c = *clip;
        // A missing rectangle stays null, which tells the item to ask for it.
        return item_->SetItemRects(position ? &p : nullptr, clip ? &c : nullptr);
    } catch (...) {
        return false;
    }
}

void OleLink::CloseItem(std::int32_t)
{
    if (item_) item_->Close();
}

int OleLink::RunItem() { return item_ ? item_->RunObject() : 6; }

bool OleLink::Draw(lwp::DeviceContext& dc, const lwp::LRect& rectangle, std::int32_t aspect)
{
    if (!item_) return false;
    try {
        // The picture is read again only when it is needed, so several changes between two draws
        // cost one reading.
        if (flags_ & kCacheUpdatePending) UpdateCache();
        return item_->DrawTo(dc, rectangle, aspect);
    } catch (...) {
        return false;
    }
}

// Returns the earlier setting, so a caller can put it back after a quiet stretch.
bool OleLink::SetQuiet(bool quiet)
{
    const bool was = flags_ & kQuiet;
    flags_ = quiet ? flags_ | kQuiet : flags_ & ~kQuiet;
    return was;
}

int OleLink::InvokeCalls(std::vector<AutomationCall>& calls)
{
    if (!item_) return 6;
    try {
        return item_->InvokeCalls(calls);
    } catch (...) {
        return 20;
    }
}

void OleLink::AddWatcher(OleLinkWatcher* watcher)
{
    if (!watcher || std::find(watchers_.begin(), watchers_.end(), watcher) != watchers_.end()) return;
    watchers_.push_back(watcher);
}

// During a walk the entry is only set to null: erasing it would shift the later ones, and the walk
// would skip a watcher or run past the end.
void OleLink::RemoveWatcher(OleLinkWatcher* watcher)
{
    const auto at = std::find(watchers_.begin(), watchers_.end(), watcher);
    if (at == watchers_.end()) return;
    if (notifying_) *at = nullptr;  // erased once the walk ends
    else watchers_.erase(at);
}

// Events can nest, as a watcher may cause another one while being told. notifying_ counts the
// depth, so with two walks running the inner one ends at 1 and leaves the null entries, and the
// outer one ends at 0 and erases them.
void OleLink::NotifyWatchers(std::int32_t code, std::int32_t param, std::int32_t state)
{
    ++notifying_;
    // Watchers added during the walk are told from the next event on.
    const std::size_t count = watchers_.size();
    // Walks by index because a watcher added meanwhile can make the vector move its storage, which
    // would break iterators.
    for (std::size_t i = 0; i < count; ++i)
        if (OleLinkWatcher* watcher = watchers_[i]) watcher->OnLinkEvent(code, param, state);
    if (--notifying_ == 0) watchers_.erase(std::remove(watchers_.begin(), watchers_.end(), nullptr), watchers_.end());
}

std::int32_t OleLink::GetItemState() const { return item_ ? item_->State() : kStateEmpty; }
bool OleLink::HasLoadedItem() const { return item_ && item_->State() != kStateEmpty; }
bool OleLink::IsItemOpen() const { return item_ && item_->State() == kStateOpen; }
bool OleLink::IsRunning() const { return item_ && item_->Object() != nullptr; }

// Sets the link's own flag, which is separate from the item's state that IsItemOpen reads.
void OleLink::SetOpen(bool open) { flags_ = open ? flags_ | kOpen : flags_ & ~kOpen; }
void OleLink::SetCacheUpdatePending(bool pending) { flags_ = pending ? flags_ | kCacheUpdatePending : flags_ & ~kCacheUpdatePending; }

// A save counts even on a quiet link, while a plain change counts only when the link is not quiet.
// Word 4 is the code, as packed by the item's OnChange.
bool IsContentChange(const ItemRequestRecord& record, const OleLink& link)
{
    if (record.Kind() != kItemChange) return false;
    const std::int32_t code = record.words[4];
    return code == kChangeSaved || (code == kChangeChanged && !link.IsQuiet());
}

bool NeedsRedraw(const ItemRequestRecord& record, const OleLink& link)
{
    if (record.Kind() == kItemRecreate) return true;
    if (record.Kind() != kItemChange) return false;
    const std::int32_t code = record.words[4];
    if (code == kChangeChanged || code == kChangeClosed || code == kChangeAspect) return true;
    // A state change matters only on the return to loaded, for example after the item's Close:
    // word 5 is then kStateLoaded and the item has already stored that state. A change to open
    // redraws nothing.
    return code == kChangeState && record.words[5] == kStateLoaded && (link.GetItemState() != kStateEmpty || link.IsCacheUpdatePending());
}

}  // namespace ole
