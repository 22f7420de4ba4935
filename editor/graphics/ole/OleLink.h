// Objects of other programs held in a document. An OleLink owns one
// container item (CLumenwriteCntrItem), creates its object from a source,
// forwards the holder's operations to it with every failure caught, keeps a
// few state flags, draws the object and tells registered watchers about
// changes. Here an object is a file of another program, linked or copied
// into the document's keeping, edited in the program the desktop opens it
// with; its picture is the file's own when a picture reader can draw it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AutomationValue.h"
#include "TextString.h"
#include "platform/automation/ComValues.h"
#include "RequestCodes.h"

class DocumentCommandTarget;
class EngineRequest;
namespace lwp {
class DeviceContext;
struct LRect;
}  // namespace lwp

namespace ole {

class CLumenwriteCntrItem;
class OleLink;

// The item request record: ten 32-bit words; word 0 the kind, word 9 the
// answer of the handler. Rectangles travel as their four values in words 1
// to 4 (left, top, right, bottom), sizes in words 1 and 2, both in logical
// units; objects (views, frames) are not sent: the request's own context
// stands for them.
struct ItemRequestRecord {
    std::int32_t words[10] = {};
    std::int32_t Kind() const { return words[0]; }
    std::int32_t& Result() { return words[9]; }
};
static_assert(sizeof(ItemRequestRecord) == 40);

// Record kinds.
enum ItemRequestKind : std::int32_t {
    kItemDoVerb = 2,
    kItemActivate = 3,
    kItemSetRects = 7,
    kItemClipboardData = 8,
    kItemChange = 9,
    kItemPosition = 15,
    kItemScroll = 16,
    kItemDeactivateUI = 17,
    kItemShow = 20,
    kItemClipRect = 21,
    kItemCanActivate = 22,
    kItemActivated = 23,
    kItemActivatedUI = 24,
    kItemWindowContext = 25,
    kItemDeactivated = 26,
    kItemChangePosition = 27,
    kItemRecreate = 28,
};
// Item requests travel under the tag request's code, with the item's name
// in text 1 and its record in block 2.
constexpr std::int32_t kItemRequestCode = req::ReqApplyTag;

// Change codes the item reports.
enum ItemChange : std::int32_t {
    kChangeChanged = 0,
    kChangeSaved = 1,
    kChangeClosed = 2,
    kChangeState = 4,
    kChangeAspect = 5,
};
// Item states.
enum ItemState : std::int32_t { kStateEmpty = 0, kStateLoaded = 1, kStateOpen = 2, kStateActive = 3, kStateActiveUI = 4 };

// The editing context that made a link: its document holds the item, and
// the item's requests go through it.
class OleLinkOwner {
public:
    virtual ~OleLinkOwner();
    // The request context of the container document.
    virtual DocumentCommandTarget* RequestTarget() = 0;
    // Runs the request through the editor's request path (queued: later).
    virtual bool Route(EngineRequest& request, bool queued);
    // Runs the request through the owner's view; routed when it has none.
    virtual bool ExecuteInView(EngineRequest& request);
};

class OleLinkWatcher {
public:
    explicit OleLinkWatcher(OleLink* link = nullptr) : link(link) {}
    OleLinkWatcher(const OleLinkWatcher&) = delete;
    OleLinkWatcher& operator=(const OleLinkWatcher&) = delete;
    virtual ~OleLinkWatcher();
    // Code 4: the link is going away; the watcher forgets it.
    virtual void OnLinkEvent(std::int32_t code, std::int32_t param, std::int32_t state);
    virtual void Attach();
    virtual void Detach();

    OleLink* link = nullptr;
    bool attached = false;
};

// Where an item's object comes from. Kinds: 1 a new object of a class, 2
// to 4 from a data object (embedded, linked, static), 5 to 7 likewise from
// the clipboard, 8 a copy of a file kept with the document, 9 a link to a
// file, 10 a copy of another item.
class OleItemSource {
public:
    OleItemSource(const TextString& fileName, std::int32_t kind, const TextString& classIdText = {}, std::int32_t renderOption = 0,
                  std::int32_t clipboardFormat = 0);
    virtual ~OleItemSource();
    virtual std::int32_t Kind() const { return kind_; }
    virtual std::int32_t RenderOption() const { return renderOption_; }
    virtual std::int32_t ClipboardFormat() const { return clipboardFormat_; }
    virtual const lwp::automation::ClassId& ClassId() const { return classId_; }
    virtual const TextString& FileName() const { return fileName_; }
    // The item a kind-10 source copies.
    virtual CLumenwriteCntrItem* SourceItem() const { return sourceItem_; }
    void SetClassId(const lwp::automation::ClassId& id) { classId_ = id; }
    void SetSourceItem(CLumenwriteCntrItem* item) { sourceItem_ = item; }

private:
    TextString fileName_;
    std::int32_t kind_;
    lwp::automation::ClassId classId_;
    std::int32_t renderOption_;
    std::int32_t clipboardFormat_;
    CLumenwriteCntrItem* sourceItem_ = nullptr;
};

// Size in logical units (width, height).
struct ItemSize {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
};

class OleLink {
public:
    static constexpr std::uint32_t kQuiet = 1;
    static constexpr std::uint32_t kOpen = 2;
    static constexpr std::uint32_t kCacheUpdatePending = 4;
    static constexpr std::uint32_t kRecreateRequested = 8;

    explicit OleLink(OleLinkOwner* owner);
    OleLink(const OleLink&) = delete;
    OleLink& operator=(const OleLink&) = delete;
    // Tells every watcher code 4, then deletes the item.
    virtual ~OleLink();

    virtual void SetDrawAspect(std::int32_t aspect);
    // Forgets the item without deleting it.
    virtual void Detach();
    virtual void DeactivateUI(bool undoable);
    virtual void ReleaseObject(std::int32_t option);
    virtual std::int32_t DoVerb(std::int32_t verb, DocumentCommandTarget* context, std::int32_t message);
    virtual bool IsDataAvailable(std::int32_t format);
    virtual bool ConvertTo(const lwp::automation::ClassId& classId);
    virtual void NotifyChange(std::int32_t code, std::int32_t param);
    virtual void RequestRecreate(std::int32_t area);
    virtual bool IsQuiet() const { return flags_ & kQuiet; }
    virtual bool IsOpen() const { return flags_ & kOpen; }
    virtual bool IsCacheUpdatePending() const { return flags_ & kCacheUpdatePending; }
    virtual bool IsRecreateRequested() const { return flags_ & kRecreateRequested; }
    virtual bool CanActivate();

    bool CreateItem(OleLinkOwner* owner, const OleItemSource& source);
    int LoadItem(const OleItemSource& source);
    int UpdateCache();
    // Runs a record the item raised; false for kinds it does not know.
    bool HandleItemRequest(ItemRequestRecord& record, DocumentCommandTarget* context = nullptr);
    bool HasItemName(const TextString& name) const;
    TextString GetItemName() const;
    bool GetExtent(ItemSize& size, std::int32_t aspect);
    bool SetItemRects(const lwp::LRect* position, const lwp::LRect* clip);
    void CloseItem(std::int32_t option);
    int RunItem();
    bool Draw(lwp::DeviceContext& dc, const lwp::LRect& rectangle, std::int32_t aspect);
    // Returns whether the link was quiet.
    bool SetQuiet(bool quiet);
    int InvokeCalls(std::vector<AutomationCall>& calls);
    void AddWatcher(OleLinkWatcher* watcher);
    void RemoveWatcher(OleLinkWatcher* watcher);
    void NotifyWatchers(std::int32_t code, std::int32_t param, std::int32_t state);

    std::int32_t GetItemState() const;
    bool HasLoadedItem() const;
    bool IsItemOpen() const;
    bool IsRunning() const;

    // The holder marks the object open in its program; the item clears it.
    void SetOpen(bool open);
    void SetCacheUpdatePending(bool pending);
    CLumenwriteCntrItem* Item() const { return item_.get(); }
    OleLinkOwner* Owner() const { return owner_; }
    std::uint32_t Flags() const { return flags_; }

private:
    std::unique_ptr<CLumenwriteCntrItem> item_;
    std::uint32_t flags_ = 0;
    OleLinkOwner* owner_;
    std::vector<OleLinkWatcher*> watchers_;
    // Set while NotifyWatchers walks the list: a watcher removed meanwhile
    // is nulled, not erased, so that none is skipped.
    int notifying_ = 0;
};

// A change that alters the document's content: saved, or changed while the
// link is not quiet.
bool IsContentChange(const ItemRequestRecord& record, const OleLink& link);
// A record after which the holder draws the object again.
bool NeedsRedraw(const ItemRequestRecord& record, const OleLink& link);

}  // namespace ole
