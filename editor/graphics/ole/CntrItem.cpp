/*
 * Keeps one file-backed object for a link and turns what happens to it into item requests. A
 * notification fills a record and goes through Raise, which routes it by the document and, where
 * asked, copies the answer back into the same record. The default operations work directly on the
 * FileObject, which decodes the picture, watches the file and calls back into OnChange when it
 * changes. State changes made through SetState also end in OnChange, which tells the link's
 * watchers first and the document second. Item and link point at each other, so whichever is
 * destroyed first has to cut the other's pointer.
 */
#include "CntrItem.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

#include <filesystem>

#include "EngineRequest.h"
#include "platform/gdi/GdiUnits.h"
#include "platform/imaging/PictureDecoder.h"
#include "platform/proc/Process.h"

namespace ole {

namespace {

// The largest side of an object's picture kept for drawing.
constexpr int kPictureSide = 1600;

// Counts from 1 and never reuses a number in this process, so item names and the names of kept
// copies differ between items.
unsigned long NextItemNumber()
{
    static unsigned long number = 0;
    return ++number;
}

// Uses words 1 to 4 and leaves word 0 for the kind; GetRect must read the same order.
void PutRect(ItemRequestRecord& record, const lwp::LRect& r)
{
    record.words[1] = r.left;
    record.words[2] = r.top;
    record.words[3] = r.right;
    record.words[4] = r.bottom;
}

lwp::LRect GetRect(const ItemRequestRecord& record) { return {record.words[1], record.words[2], record.words[3], record.words[4]}; }

// 2540 hundredths of a millimetre make an inch, so 2540 gives exactly kLogicalPerInch and 1270
// gives half of it. The product is formed in 64 bits because it can exceed 32 bits before the
// division, which drops the fraction.
std::int32_t ToLogical(std::int32_t hundredthsOfMm)
{
    return static_cast<std::int32_t>(static_cast<std::int64_t>(hundredthsOfMm) * lwp::kLogicalPerInch / 2540);
}

}  // namespace

// ---- The file object --------------------------------------------------------------------------

FileObject::FileObject(std::string path, bool linked) : path_(std::move(path)), linked_(linked)
{
    Refresh();
    Watch();
}

// A kept copy belongs to this object and is deleted with it, while a linked file belongs to the
// user and stays. The error code overload keeps a failed removal from throwing out of the
// destructor.
FileObject::~FileObject()
{
    if (!linked_) {
        std::error_code error;
        std::filesystem::remove(path_, error);
    }
}

void FileObject::Watch()
{
    watcher_ = std::make_unique<QFileSystemWatcher>();
    watcher_->addPath(QString::fromStdString(path_));
    QObject::connect(watcher_.get(), &QFileSystemWatcher::fileChanged, this, [this](const QString& changed) {
        // Programs often save by writing a new file over the old one: the
        // watch then has to be set again.
        if (QFileInfo::exists(changed) && !watcher_->files().contains(changed)) watcher_->addPath(changed);
        // The picture is read again before the callback, so whoever is told of the change already
        // draws the new contents.
        Refresh();
        if (changed_) changed_();
    });
}

int FileObject::Open() { return lw::proc::Launch({"xdg-open", path_}); }

bool FileObject::Refresh()
{
    lwp::DecodedPicture decoded;
    const bool drawn = lwp::DecodePictureFile(path_, decoded, kPictureSide);
    // When decoding fails the old picture is dropped too, so HasPicture turns false and Draw falls
    // back to the box instead of showing outdated contents.
    picture_ = drawn ? std::move(decoded.image) : lwp::RasterImage{};
    width_ = decoded.width;
    height_ = decoded.height;
    return drawn;
}

void FileObject::Draw(lwp::DeviceContext& dc, const lwp::LRect& rectangle) const
{
    if (HasPicture()) {
        dc.DrawImage(rectangle, rectangle, picture_);
        return;
    }
    // No picture of the file: a box with its name.
    dc.Rectangle(rectangle);
    const std::string name = std::filesystem::path(path_).filename().string();
    const QString text = QString::fromStdString(name);
    // The view points into text's own buffer, so text has to stay a named local until the call
    // returns.
    dc.DrawText(lwp::LPoint{rectangle.left + 20, (rectangle.top + rectangle.bottom) / 2},
                std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
}

// ---- The item ---------------------------------------------------------------------------------

CLumenwriteCntrItem::CLumenwriteCntrItem() : number_(NextItemNumber()) {}

CLumenwriteCntrItem::CLumenwriteCntrItem(OleLinkOwner* document, OleLink* link)
    : document_(document), link_(link), number_(NextItemNumber())
{}

// The link holds this item in a unique_ptr. Detach makes it give up that pointer without deleting,
// otherwise the item would be deleted a second time.
CLumenwriteCntrItem::~CLumenwriteCntrItem()
{
    if (link_) link_->Detach();
}

TextString CLumenwriteCntrItem::Name() const { return TextString(("Embedding " + std::to_string(number_)).c_str()); }

// Without a document nothing is sent and the record stays as the caller filled it. A queued
// request goes through Route even when throughView is set, and argument 5 is only set when it is
// not zero. With readBack the record is read whether or not the request ran, so callers that need
// to know must test the returned value.
bool CLumenwriteCntrItem::Raise(ItemRequestRecord& record, bool throughView, bool readBack, std::int32_t argument5, bool queued)
{
    if (!document_) return false;
    EngineRequest request(kItemRequestCode, document_->RequestTarget());
    FillRequest(request, record);
    if (argument5) request.SetInteger(5, argument5);
    const bool ran = throughView && !queued ? document_->ExecuteInView(request) : document_->Route(request, queued);
    if (readBack) ReadRecord(request, record);
    return ran;
}

void CLumenwriteCntrItem::RaiseKind(std::int32_t kind, bool throughView)
{
    ItemRequestRecord record;
    record.words[0] = kind;
    Raise(record, throughView, false);
}

void CLumenwriteCntrItem::FillRequest(EngineRequest& request, const ItemRequestRecord& record) const
{
    TextString name = Name();
    // The name is limited to 32 characters in the request. "Embedding " takes 10 and a 64-bit
    // number at most 20, so names built by Name() reach 30 and pass uncut.
    if (name.GetLength() > 32) name = TextString(name.c_str(), 32);
    request.SetTextString(1, name);
    request.SetBlock40(2, &record);
}

// On false the record is untouched and still holds the values that were sent.
bool CLumenwriteCntrItem::ReadRecord(const EngineRequest& request, ItemRequestRecord& record) const
{
    void* block = nullptr;
    if (!request.GetBlock40(2, block) || !block) return false;
    std::memcpy(&record, block, sizeof record);
    return true;
}

// Only asks: the request comes back to OleLink::HandleItemRequest, which calls DefaultDoVerb to do
// the work. Calling DoVerb from there would raise the same request again without end.
std::int32_t CLumenwriteCntrItem::DoVerb(std::int32_t verb, DocumentCommandTarget*, std::int32_t message)
{
    ItemRequestRecord record;
    record.words[0] = kItemDoVerb;
    record.words[1] = verb;
    record.words[6] = message;
    Raise(record, true, true);
    return record.Result();
}

// Watchers are told even when the link is quiet; quiet only holds back the request to the
// document. Leaving the open state marks the cached picture for a new reading at the next draw.
void CLumenwriteCntrItem::OnChange(std::int32_t code, std::int32_t param)
{
    const bool stateChange = code == kChangeState;
    if (link_) {
        // Watchers get their own event numbers: 3 for closed, 2 for a state change, 1 for
        // everything else. Number 4 is kept for the end of the link.
        const std::int32_t event = code == kChangeClosed ? 3 : stateChange ? 2 : 1;
        link_->NotifyWatchers(event, param, stateChange ? state_ : 0);
        if (stateChange && param != kStateOpen && link_->IsOpen()) link_->SetCacheUpdatePending(true);
    }
    if (!IsLinkQuiet()) {
        ItemRequestRecord record;
        record.words[0] = kItemChange;
        record.words[4] = code;
        record.words[5] = param;
        Raise(record, false, false);
    }
    // The open flag is cleared last, so watchers and the request's handler can still see that the
    // link was open. link_ is tested again because the calls above may have cut it.
    if (link_ && link_->IsOpen() && (code == kChangeClosed || (stateChange && param != kStateOpen))) link_->SetOpen(false);
}

// The caller's rectangle is sent along as the starting value, so a handler that leaves the record
// alone hands it back unchanged. On false the rectangle is not written.
bool CLumenwriteCntrItem::OnGetItemPosition(lwp::LRect& rectangle)
{
    ItemRequestRecord record;
    record.words[0] = kItemPosition;
    PutRect(record, rectangle);
    if (!Raise(record, false, true)) return false;
    rectangle = GetRect(record);
    return true;
}

bool CLumenwriteCntrItem::OnScrollBy(const ItemSize& size)
{
    ItemRequestRecord record;
    record.words[0] = kItemScroll;
    record.words[1] = size.cx;
    record.words[2] = size.cy;
    Raise(record, true, true);
    return record.Result() != 0;
}

void CLumenwriteCntrItem::OnDeactivateUI(bool undoable)
{
    ItemRequestRecord record;
    record.words[0] = kItemDeactivateUI;
    record.words[2] = undoable ? 1 : 0;
    Raise(record, false, false);
}

void CLumenwriteCntrItem::OnShowItem() { RaiseKind(kItemShow, true); }

bool CLumenwriteCntrItem::OnGetClipRect(lwp::LRect& rectangle)
{
    ItemRequestRecord record;
    record.words[0] = kItemClipRect;
    PutRect(record, rectangle);
    if (!Raise(record, true, true)) return false;
    rectangle = GetRect(record);
    return true;
}

bool CLumenwriteCntrItem::CanActivate()
{
    // A container that is itself active inside another program cannot
    // activate an object: there is no such container here, so the request
    // always goes out.
    ItemRequestRecord record;
    record.words[0] = kItemCanActivate;
    Raise(record, false, true);
    return record.Result() != 0;
}

void CLumenwriteCntrItem::OnActivate() { RaiseKind(kItemActivated, false); }

void CLumenwriteCntrItem::OnActivateUI() { RaiseKind(kItemActivatedUI, false); }

void CLumenwriteCntrItem::OnDeactivate() { RaiseKind(kItemDeactivated, false); }

bool CLumenwriteCntrItem::OnChangeItemPosition(const lwp::LRect& rectangle)
{
    ItemRequestRecord record;
    record.words[0] = kItemChangePosition;
    PutRect(record, rectangle);
    Raise(record, false, true);
    return record.Result() != 0;
}

// A rectangle that is not given is asked for by a request of its own, and the call fails if that
// request does not run.
bool CLumenwriteCntrItem::SetItemRects(const lwp::LRect* position, const lwp::LRect* clip)
{
    lwp::LRect where = position ? *position : lwp::LRect{};
    lwp::LRect within = clip ? *clip : lwp::LRect{};
    if (!position && !OnGetItemPosition(where)) return false;
    if (!clip && !OnGetClipRect(within)) return false;
    // Objects here are never shown inside the document's window: there is
    // no in-place object to place.
    return ProbeInPlaceObject();
}

bool CLumenwriteCntrItem::ProbeInPlaceObject() { return false; }

// A size of 0 by 0 means unknown and is refused. Height is made positive, so a picture that
// reports a negative height still yields a usable extent.
bool CLumenwriteCntrItem::GetExtentLogical(ItemSize& size, std::int32_t)
{
    if (!object_ || (object_->Width() == 0 && object_->Height() == 0)) return false;
    size.cx = ToLogical(object_->Width());
    size.cy = std::abs(ToLogical(object_->Height()));
    return true;
}

bool CLumenwriteCntrItem::GetCachedExtentLogical(ItemSize& size, std::int32_t aspect)
{
    // The picture read last is the cached presentation.
    return GetExtentLogical(size, aspect);
}

// Primary, show and open all launch the file's program; hide succeeds without doing anything, and
// other verbs fail. The state becomes open only after a successful launch, and a second launch
// while already open raises no further change.
std::int32_t CLumenwriteCntrItem::DefaultDoVerb(std::int32_t verb, DocumentCommandTarget*, std::int32_t)
{
    if (!object_) return kStatusNoObject;
    if (verb == kVerbHide) return kStatusOk;
    if (verb != kVerbPrimary && verb != kVerbShow && verb != kVerbOpen) return kStatusFailed;
    if (object_->Open() != 0) return kStatusFailed;
    SetState(kStateOpen);
    return kStatusOk;
}

bool CLumenwriteCntrItem::DefaultCanActivate() { return false; }

bool CLumenwriteCntrItem::DrawTo(lwp::DeviceContext& dc, const lwp::LRect& bounds, std::int32_t)
{
    if (!object_) return false;
    object_->Draw(dc, bounds);
    return true;
}

int CLumenwriteCntrItem::LoadFromFile(const std::string& path)
{
    if (!object_) return kStatusNoObject;
    if (!std::filesystem::is_regular_file(path)) return kStatusFailed;
    // The object takes the file's contents: a linked object is the file.
    if (object_->Linked()) {
        TakeObject(std::make_unique<FileObject>(path, true));
    } else {
        std::error_code error;
        // The copy is overwritten under its existing path, so the FileObject and its watch stay in
        // place; UpdateCache below then reads the new picture.
        std::filesystem::copy_file(path, object_->Path(), std::filesystem::copy_options::overwrite_existing, error);
        if (error) return kStatusFailed;
    }
    return UpdateCache();
}

int CLumenwriteCntrItem::UpdateCache()
{
    if (!object_) return kStatusNoObject;
    // The result is ignored on purpose of drawing: a file without a picture is still up to date
    // and is drawn as a box.
    object_->Refresh();
    return kStatusOk;
}

int CLumenwriteCntrItem::RunObject()
{
    // A file needs no program running to be drawn or read.
    return object_ ? kStatusOk : kStatusNoObject;
}

void CLumenwriteCntrItem::RequestRecreate(std::int32_t area)
{
    // Handling this kind destroys the item, so the request is queued instead of being run inside
    // the item's own call.
    ItemRequestRecord record;
    record.words[0] = kItemRecreate;
    Raise(record, false, false, area, true);
}

bool CLumenwriteCntrItem::IsLinkQuiet() const { return link_ && link_->IsQuiet(); }
bool CLumenwriteCntrItem::IsLinkOpen() const { return link_ && link_->IsOpen(); }

// The ole:: prefix selects the free function; the bare name would find this method.
int CLumenwriteCntrItem::InvokeCalls(std::vector<AutomationCall>& calls) { return ole::InvokeCalls(Automation(), calls); }

void CLumenwriteCntrItem::TakeObject(std::unique_ptr<FileObject> object)
{
    object_ = std::move(object);
    // The callback captures this item, which is sound because the item owns the object that holds
    // it. The state is set directly, so taking an object raises no change request.
    object_->OnFileChanged([this] { OnChange(kChangeChanged, 0); });
    state_ = kStateLoaded;
}

// The current object is replaced only at the end, by TakeObject, so a failure leaves the item as
// it was.
bool CLumenwriteCntrItem::CreateFromFile(const std::string& path, bool link, const std::string& folder)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    if (link) {
        // The path is made absolute so that the link still finds its file if the working directory
        // changes later.
        TakeObject(std::make_unique<FileObject>(std::filesystem::absolute(path, error).string(), true));
        return true;
    }
    // A copy of its own, made beside its final name and renamed.
    std::string where = folder;
    if (where.empty()) where = std::filesystem::temp_directory_path(error).string();
    if (where.empty()) return false;
    const std::filesystem::path source(path);
    std::string target;
    // Item 2 copying a.png tries object-2-0-a.png, then object-2-1-a.png, and gives up after 100
    // taken names. The counter matters because files from another process may carry the same item
    // number.
    for (int attempt = 0; attempt < 100 && target.empty(); ++attempt) {
        const std::string name = where + "/object-" + std::to_string(number_) + "-" + std::to_string(attempt) + "-" +
                                 source.filename().string();
        if (!std::filesystem::exists(name, error)) target = name;
    }
    if (target.empty()) return false;
    const std::string partial = target + ".part";
    std::filesystem::copy_file(source, partial, error);
    // Only a complete copy gets the final name; after a failure the partial file is removed.
    if (!error) std::filesystem::rename(partial, target, error);
    if (error) {
        std::filesystem::remove(partial, error);
        return false;
    }
    TakeObject(std::make_unique<FileObject>(target, false));
    return true;
}

bool CLumenwriteCntrItem::CreateCloneFrom(const CLumenwriteCntrItem& source)
{
    if (!source.object_) return false;
    if (source.object_->Linked()) return CreateFromFile(source.object_->Path(), true);
    return CreateFromFile(source.object_->Path(), false, std::filesystem::path(source.object_->Path()).parent_path().string());
}

void CLumenwriteCntrItem::SetState(std::int32_t state)
{
    if (state == state_) return;
    // Stored before notifying, so handlers that ask for the state see the new one.
    state_ = state;
    OnChange(kChangeState, state);
}

// Drops the object, and with it a kept copy's file, without any notification.
void CLumenwriteCntrItem::Release()
{
    object_.reset();
    state_ = kStateEmpty;
}

// Sends two changes in order, the state change to loaded and then closed. The program showing the
// file is not stopped.
void CLumenwriteCntrItem::Close()
{
    if (state_ == kStateOpen || state_ == kStateActive || state_ == kStateActiveUI) {
        SetState(kStateLoaded);
        OnChange(kChangeClosed, 0);
    }
}

}  // namespace ole
