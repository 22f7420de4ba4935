// The editor's container item: one object of another program held for an
// OleLink. It does not act on notifications itself: each is packed into an
// item request (kItemRequestCode) carrying an ItemRequestRecord and run through the
// editor's request path, so that the document node owning the object
// decides and writes its answer into the record. Beside each notification
// it offers the item's own default behaviour.
//
// Objects here are files of other programs: a link to the file, or a copy
// kept by the item. Opening one starts the program the desktop opens the
// file with (an argument vector, never a shell); the item watches the file
// and reports when it changes; the picture is the file's own when the
// picture readers can draw it, else a box with the file's name. There is
// no in-place activation, no object classes and no data transfer objects:
// those operations answer their failure values.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OleLink.h"
#include "platform/gdi/DeviceContext.h"

class QFileSystemWatcher;

namespace ole {

// Status codes of operations on the object (HResultToErrorCode's codes).
constexpr int kStatusOk = 0;
constexpr int kStatusNoInterface = 7;
constexpr int kStatusNoObject = 6;
constexpr int kStatusFailed = 20;

// Verbs.
constexpr std::int32_t kVerbPrimary = 0;
constexpr std::int32_t kVerbShow = -1;
constexpr std::int32_t kVerbOpen = -2;
constexpr std::int32_t kVerbHide = -3;

// The object an item holds: a file of another program.
class FileObject : public QObject {
public:
    // linked: the file itself; else the item keeps a copy of it.
    FileObject(std::string path, bool linked);
    ~FileObject() override;
    const std::string& Path() const { return path_; }
    bool Linked() const { return linked_; }
    // Starts the file's program on it; 0, or the launch's error number.
    int Open();
    // Reads the picture again; false when the file has none that draws.
    bool Refresh();
    bool HasPicture() const { return !picture_.pixels.empty(); }
    // Natural size in hundredths of a millimetre (0, 0 when unknown).
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    void Draw(lwp::DeviceContext& dc, const lwp::LRect& rectangle) const;
    // Called after the file changed on disk.
    void OnFileChanged(std::function<void()> changed) { changed_ = std::move(changed); }

private:
    void Watch();
    std::string path_;
    bool linked_;
    lwp::RasterImage picture_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::unique_ptr<QFileSystemWatcher> watcher_;
    std::function<void()> changed_;
};

class CLumenwriteCntrItem {
public:
    // The dynamic creator's item: no document and no link.
    CLumenwriteCntrItem();
    CLumenwriteCntrItem(OleLinkOwner* document, OleLink* link);
    CLumenwriteCntrItem(const CLumenwriteCntrItem&) = delete;
    CLumenwriteCntrItem& operator=(const CLumenwriteCntrItem&) = delete;
    // The link forgets the item.
    virtual ~CLumenwriteCntrItem();

    // ---- Notifications, each raised as a request ----
    virtual std::int32_t DoVerb(std::int32_t verb, DocumentCommandTarget* view, std::int32_t message);
    virtual void OnChange(std::int32_t code, std::int32_t param);
    // The rectangle (device units) the holder gives; false when it gave none.
    virtual bool OnGetItemPosition(lwp::LRect& rectangle);
    virtual bool OnScrollBy(const ItemSize& size);
    virtual void OnDeactivateUI(bool undoable);
    virtual void OnShowItem();
    virtual bool OnGetClipRect(lwp::LRect& rectangle);
    virtual bool CanActivate();
    virtual void OnActivate();
    virtual void OnActivateUI();
    virtual void OnDeactivate();
    virtual bool OnChangeItemPosition(const lwp::LRect& rectangle);

    // ---- Own operations ----
    virtual bool SetItemRects(const lwp::LRect* position, const lwp::LRect* clip);
    virtual bool ProbeInPlaceObject();
    virtual bool GetExtentLogical(ItemSize& size, std::int32_t aspect);
    virtual bool GetCachedExtentLogical(ItemSize& size, std::int32_t aspect);
    // The item's own verb: open the file in its program.
    virtual std::int32_t DefaultDoVerb(std::int32_t verb, DocumentCommandTarget* view, std::int32_t message);
    virtual void ForwardOnActivate() { OnActivate(); }
    virtual void ForwardOnActivateUI() { OnActivateUI(); }
    virtual bool DefaultCanActivate();
    virtual void ForwardOnDeactivate() { OnDeactivate(); }
    virtual bool DrawTo(lwp::DeviceContext& dc, const lwp::LRect& bounds, std::int32_t aspect);
    virtual void FillRequest(EngineRequest& request, const ItemRequestRecord& record) const;
    virtual bool ReadRecord(const EngineRequest& request, ItemRequestRecord& record) const;
    virtual int LoadFromFile(const std::string& path);
    virtual int UpdateCache();
    virtual int RunObject();
    virtual void RequestRecreate(std::int32_t area);
    virtual bool IsLinkQuiet() const;
    virtual bool IsLinkOpen() const;
    int InvokeCalls(std::vector<AutomationCall>& calls);

    // ---- The item's own state ----
    // Makes the object from the file: linked, or a copy the item keeps in
    // folder (the temporary folder when empty). False (nothing kept) when
    // the file cannot be read or copied.
    bool CreateFromFile(const std::string& path, bool link, const std::string& folder = {});
    // A copy of another item's object (a linked file stays linked).
    bool CreateCloneFrom(const CLumenwriteCntrItem& source);
    std::int32_t State() const { return state_; }
    void SetState(std::int32_t state);
    // "Embedding N", N the item's number in this process.
    TextString Name() const;
    std::int32_t DrawAspect() const { return drawAspect_; }
    void SetDrawAspect(std::int32_t aspect) { drawAspect_ = aspect; }
    FileObject* Object() const { return object_.get(); }
    // Gives the object up (the state becomes empty).
    void Release();
    void Close();
    OleLink* Link() const { return link_; }
    void ForgetLink() { link_ = nullptr; }
    OleLinkOwner* Document() const { return document_; }
    // The automation interface of the object; files have none.
    AutomationTarget* Automation() const { return nullptr; }

private:
    // Raises a record; answers whether a request was executed.
    bool Raise(ItemRequestRecord& record, bool throughView, bool readBack, std::int32_t argument5 = 0, bool queued = false);
    // A notification that carries nothing but its kind.
    void RaiseKind(std::int32_t kind, bool throughView);
    void TakeObject(std::unique_ptr<FileObject> object);

    OleLinkOwner* document_ = nullptr;
    OleLink* link_ = nullptr;
    std::unique_ptr<FileObject> object_;
    std::string keptCopy_;
    std::int32_t state_ = kStateEmpty;
    std::int32_t drawAspect_ = 1;
    unsigned long number_;
};

}  // namespace ole
