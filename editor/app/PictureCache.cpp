// The picture cache: items in a handle table, found through eight hash
// chains sorted by key; the items with pixels in most-recently-used order.
#include "PictureCache.h"

#include <QImage>

#include <memory>

#include <strings.h>

#include "AppResources.h"
#include "BitmapHolder.h"
#include "TextConvert.h"
#include "platform/afx/Afx.h"
#include "platform/gdi/GdiUnits.h"
#include "platform/fs/FileSystem.h"
#include "platform/imaging/PictureDecoder.h"

// One cached picture. The handle table holds the item, its bucket chain links it by key, and the
// recent list links it only while it has a picture. All three must agree, so Release takes the
// item out of each.
struct PictureCache::Item {
    PictureKey key;
    std::unique_ptr<BitmapHolder> picture;
    Item* chainNext = nullptr;
    Item* recentPrev = nullptr;
    Item* recentNext = nullptr;
    std::int16_t refs = 0;
    int handle = 0;
};

// ---- Keys ----------------------------------------------------------------------------------

void PictureKey::Assign(const PictureKey& other)
{
    // Fields that the kind does not use are reset, so a stored key carries no stray values.
    kind = other.kind >= 1 && other.kind <= 3 ? other.kind : 0;
    id = kind == 1 ? other.id : 0;
    path = kind == 2 ? other.path : std::string();
    number = kind == 3 ? other.number : 0;
}

bool PictureKey::Less(const PictureKey& other) const
{
    // The kind decides first, so chains that mix kinds are still sorted. Two keys of kind 0 are
    // equal, as neither is less.
    if (kind != other.kind) return kind < other.kind;
    switch (kind) {
    case 1: return id < other.id;
    case 2: return path < other.path;  // byte by byte
    case 3: return number < other.number;
    default: return false;
    }
}

bool PictureKey::Equals(const PictureKey& other) const { return !Less(other) && !other.Less(*this); }

// ---- The cache -----------------------------------------------------------------------------

PictureCache::PictureCache() = default;

PictureCache::~PictureCache()
{
    // The items are deleted here because a base class destructor could no longer reach this
    // class's DeleteItem. Chains and recent list are not updated, since they go with the cache.
    for (int handle = NextHandle(0); handle != 0; handle = NextHandle(handle)) DeleteItem(Get(handle));
}

void PictureCache::CreateItem() { currentItem_ = new Item; }

void PictureCache::CloneItem(void* item)
{
    auto* copy = new Item;
    // Only the key is copied: the clone has no picture, no references, no handle and no place in a
    // chain or the recent list.
    copy->key.Assign(static_cast<Item*>(item)->key);
    currentItem_ = copy;
}

void PictureCache::DeleteItem(void* item) { delete static_cast<Item*>(item); }

int PictureCache::BucketOf(const PictureKey& key)
{
    // The path's bytes are summed and masked, which needs kBuckets to be a power of two: "ab"
    // gives 97 + 98 = 195, and 195 & 7 is bucket 3. The mask also brings a negative sum into
    // range. Ids and numbers use the remainder, so id 11803 lands in bucket 3 too.
    if (key.kind == 2) {
        int sum = 0;
        for (char c : key.path) sum += static_cast<signed char>(c);
        return sum & (kBuckets - 1);
    }
    const std::uint32_t value = key.kind == 1 ? key.id : static_cast<std::uint32_t>(key.number);
    return static_cast<int>((value & 0xFFFF) % kBuckets);
}

PictureCache::Item* PictureCache::ItemOf(int handle) const { return handle > 0 ? static_cast<Item*>(Get(handle)) : nullptr; }

PictureCache::Item* PictureCache::Find(const PictureKey& key) const
{
    Item* item = buckets_[BucketOf(key)];
    while (item && item->key.Less(key)) item = item->chainNext;
    // The chain is sorted, so the first key that is not less is either the wanted one or proof
    // that it is absent.
    return item && item->key.Equals(key) ? item : nullptr;
}

void PictureCache::Link(Item* item)
{
    // Bucket and position both come from the key, so it must be set before linking and must not
    // change while linked; Unlink computes the bucket from it again. Walking the address of each
    // link lets the head be replaced like any other link.
    Item** at = &buckets_[BucketOf(item->key)];
    while (*at && (*at)->key.Less(item->key)) at = &(*at)->chainNext;
    item->chainNext = *at;
    *at = item;
}

void PictureCache::Unlink(Item* item)
{
    for (Item** at = &buckets_[BucketOf(item->key)]; *at; at = &(*at)->chainNext) {
        if (*at == item) {
            *at = item->chainNext;
            return;
        }
    }
}

void PictureCache::ToFront(Item& item)
{
    if (!item.picture || recent_ == &item) return;
    // Clears the old links first; for an item not yet in the list this changes nothing.
    DropFromRecent(item);
    item.recentNext = recent_;
    if (recent_) recent_->recentPrev = &item;
    recent_ = &item;
}

void PictureCache::DropFromRecent(Item& item)
{
    // An item outside the list also has no predecessor, so the head is moved on only when it
    // really is this item.
    if (item.recentPrev) item.recentPrev->recentNext = item.recentNext;
    else if (recent_ == &item) recent_ = item.recentNext;
    if (item.recentNext) item.recentNext->recentPrev = item.recentPrev;
    item.recentPrev = item.recentNext = nullptr;
}

int PictureCache::Acquire(lwp::DeviceContext* dc, const PictureKey& key, const lwp::LRect* rect)
{
    if (key.kind < 1 || key.kind > 3) return 0;
    PictureKey wanted;
    wanted.Assign(key);
    // The number is settled before the lookup, so the first request numbered 0 searches for and
    // stores snapshot 1, the next one 2.
    if (wanted.kind == 3 && wanted.number == 0) wanted.number = nextSnapshot_++;
    Item* item = Find(wanted);
    if (!item) {
        const int handle = Add(0);
        item = ItemOf(handle);
        if (!item) return 0;
        item->key = std::move(wanted);
        item->handle = handle;
        Link(item);
    }
    // A failure here does not fail the call: the handle is valid without a picture, and Holder
    // tries again later. A snapshot is the exception, because Holder has no rectangle to pass.
    if (dc) Realise(*item, dc, rect);
    ++item->refs;
    return item->handle;
}

int PictureCache::AcquireSnapshot(lwp::DeviceContext& dc, const lwp::LRect& rect) { return Acquire(&dc, PictureKey::Snapshot(0), &rect); }

bool PictureCache::AddRef(int handle)
{
    Item* item = ItemOf(handle);
    if (!item) return false;
    ++item->refs;
    ToFront(*item);
    return true;
}

void PictureCache::Release(int handle)
{
    Item* item = ItemOf(handle);
    // The count drops even when references remain; only the last one continues.
    if (!item || --item->refs > 0) return;
    if (item->picture) {
        DropFromRecent(*item);
        --realised_;
    }
    // Unlink still reads the item's key and chain pointer, so it comes before Remove gives up the
    // table entry.
    Unlink(item);
    Remove(handle);
}

void PictureCache::Realise(Item& item, lwp::DeviceContext* dc, const lwp::LRect* rect)
{
    // Pixels are made once: a later call with another device context or rectangle keeps the first
    // picture.
    if (item.picture || !dc) return;
    auto holder = std::make_unique<BitmapHolder>();
    switch (item.key.kind) {
    case 1: holder->SetBitmap(afx::LoadBitmapResource(GetAppResourceHandle(), item.key.id)); break;
    case 2: {
        lwp::DecodedPicture decoded;
        // Paths as documents write them; the file is read natively.
        if (!lwp::DecodePictureFile(lwp::ToNativePath(item.key.path).value_or(item.key.path), decoded)) return;
        const lwp::RasterImage& pixels = decoded.image;
        // The QImage only wraps the decoder's buffer, which ends with this case, so copy() gives
        // the holder pixels of its own. Rows are packed at four bytes a pixel.
        holder->SetBitmap(QImage(reinterpret_cast<const uchar*>(pixels.pixels.data()), pixels.width, pixels.height, pixels.width * 4,
                                 QImage::Format_ARGB32)
                              .copy());
        break;
    }
    default:
        // A copy of the rectangle as the device shows it, at its device size.
        if (!rect || !holder->CreateScaled(*dc, *rect)) return;
        break;
    }
    // Every failure returns before the item is touched, so realised_ and the recent list cover
    // exactly the items with a picture.
    if (!holder->HasBitmap()) return;
    item.picture = std::move(holder);
    ++realised_;
    ToFront(item);
}

BitmapHolder* PictureCache::Holder(int handle, lwp::DeviceContext* dc)
{
    Item* item = ItemOf(handle);
    if (!item) return nullptr;
    Realise(*item, dc, nullptr);
    if (!item->picture) return nullptr;
    ToFront(*item);
    return item->picture.get();
}

bool PictureCache::Draw(int handle, lwp::DeviceContext& dc, const lwp::LRect& placement, unsigned)
{
    BitmapHolder* holder = Holder(handle, &dc);
    return holder && holder->Draw(dc, placement, BitmapHolder::kCopy);
}

bool PictureCache::GetSize(int handle, lwp::DeviceContext& dc, lwp::LPoint& size, unsigned)
{
    const BitmapHolder* holder = Holder(handle, &dc);
    if (!holder) return false;
    // Without a device the holder answers its pixel size.
    holder->GetSourceSize(nullptr, size, false);
    return true;
}

bool PictureCache::GetExtent(int handle, lwp::DeviceContext& dc, lwp::LPoint& size, unsigned flags)
{
    lwp::LPoint pixels;
    // The resolution is checked because it is the divisor below; on failure size is left as it
    // was.
    if (!GetSize(handle, dc, pixels, flags) || dc.Dpi() <= 0) return false;
    // Pixels divided by dots per inch give inches: 48 pixels at 96 dpi become half of
    // kLogicalPerInch.
    size = {static_cast<std::int32_t>(lwp::units_detail::MulDiv(pixels.x, lwp::kLogicalPerInch, dc.Dpi())),
            static_cast<std::int32_t>(lwp::units_detail::MulDiv(pixels.y, lwp::kLogicalPerInch, dc.Dpi()))};
    return true;
}

int PictureCache::FindHandle(const PictureKey& key) const
{
    const Item* item = Find(key);
    return item ? item->handle : 0;
}

int PictureCache::AppendName(int handle, std::string& out) const
{
    const Item* item = ItemOf(handle);
    if (!item) return 0;
    const std::string name = item->key.kind == 1   ? std::to_string(item->key.id)
                             : item->key.kind == 2 ? item->key.path
                                                   : std::to_string(item->key.number);
    out += name;
    // Counts only what was added, not the whole of out: resource 11801 adds five bytes. A bad
    // handle adds nothing and gives 0.
    return static_cast<int>(name.size());
}

unsigned PictureCache::GetResourceId(int handle) const
{
    const Item* item = ItemOf(handle);
    if (!item) return 0;
    return item->key.kind == 1 ? item->key.id : item->key.kind == 2 ? kFilePictureId : 0;
}

bool PictureCache::IsFilePicture(int handle) const
{
    const Item* item = ItemOf(handle);
    return item && item->key.kind == 2;
}

bool PictureCache::IsRealised(int handle) const
{
    const Item* item = ItemOf(handle);
    return item && item->picture;
}

int PictureCache::MostRecent() const { return recent_ ? recent_->handle : 0; }

int PictureCache::RefCount(int handle) const
{
    const Item* item = ItemOf(handle);
    return item ? item->refs : 0;
}

PictureCache& GetPictureCache()
{
    static PictureCache cache;
    return cache;
}

// ---- The built-in named pictures -----------------------------------------------------------

int BuildNamedPictures(std::vector<NamedPictures>& out, const char* filter)
{
    struct Named {
        unsigned name;
        std::vector<std::uint16_t> pictures;
    };
    static const std::vector<Named> kNamed = [] {
        std::vector<Named> table = {
            {4007, {11800, 11801}}, {4008, {11802, 11803}}, {4009, {11804}},        {4010, {11805}}, {4011, {11806}}, {4012, {11807}},
            {4013, {11808}},        {4014, {11809}},        {4015, {11810}},        {4016, {11811}}, {4017, {11812}}, {4018, {11813}},
            {4019, {11814}},        {4020, {11815}},        {4021, {11816}},        {4022, {11817}}, {4023, {11818}}, {4025, {11821}},
            {4026, {11820}},        {4141, {11822, 11823}}, {4145, {11824, 11825}},
        };
        // Completes the table with ten single-picture names in step, from 4027 with 11826 to 4036
        // with 11835.
        for (unsigned i = 0; i < 10; ++i) table.push_back({4027 + i, {static_cast<std::uint16_t>(11826 + i)}});
        return table;
    }();
    out.clear();
    int count = 0;
    for (const Named& named : kNamed) {
        // The table keeps string ids and the text is fetched on each call, so the filter is
        // compared with the resource text.
        const TextString name = GetResText(named.name);
        if (filter && strcasecmp(name.c_str(), filter) != 0) continue;
        NamedPictures entry;
        entry.name = name;
        for (std::uint16_t id : named.pictures) entry.keys.push_back(PictureKey::Resource(id));
        // With a filter every match takes the one slot: the last stays.
        if (filter) out.clear();
        out.push_back(std::move(entry));
        // Counts matches, not entries: two names equal to the filter return 2 while out holds one.
        ++count;
    }
    return count;
}
