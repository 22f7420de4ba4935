/*
 * Keeps shared picture objects in a list ordered by use and takes them away from their pictures
 * when the total size reaches a limit. A node is identified by object pointer and kind together,
 * and it lists the handles of the pictures using it. Pictures are reached only through the lookup
 * callback, both to read what they hold and to clear their fields on eviction. Adding or
 * recounting an object may start a trim, which walks from the head and evicts what does not fit.
 * The running total has to equal the sum of the node sizes, so each change to a node adjusts it.
 */
#include "PictureMemoryCache.h"

#include <algorithm>

// Any kind other than the first three yields the palette, kCachedAll included, so callers check
// the range first.
PictureObjectPtr& PictureObjects::Field(int kind)
{
    switch (kind) {
    case kCachedMetafile: return metafile;
    case kCachedBitmap: return bitmap;
    case kCachedDib: return dib;
    default: return palette;
    }
}

PictureMemoryCache::PictureMemoryCache(HolderLookup lookup, std::int32_t limitKB) : lookup_(std::move(lookup)), limitKB_(limitKB) {}

// Eviction calls the lookup for each holder, so the callback must still be usable when the cache
// is destroyed.
PictureMemoryCache::~PictureMemoryCache() { EvictAll(); }

// The shifts round to the nearest kilobyte: 1536 bytes give 3, then 4, then 2. Fewer than 512
// bytes count as 0.
std::int32_t PictureMemoryCache::SizeKB(int kind, const PictureObject& object)
{
    std::uint64_t bytes = 0;
    switch (kind) {
    // An enhanced metafile's bits are not asked for: it counts nothing.
    case kCachedMetafile: bytes = object.enhanced ? 0 : object.bytes.size(); break;
    case kCachedBitmap:
        // Four bytes are counted per pixel, for the bitmap and its stretched copy alike; 100 by 50
        // pixels are 20000 bytes, or 20 KB. Negative dimensions count as 0, and the 64-bit product
        // cannot overflow as an int would.
        for (const lwp::RasterImage* image : {&object.bitmap.image, &object.display})
            bytes += static_cast<std::uint64_t>(std::max(image->width, 0)) * 4u * static_cast<std::uint64_t>(std::max(image->height, 0));
        break;
    case kCachedDib: {
        // What the header declares, when it can be read; else the block.
        DibImage dib;
        bytes = dib.Attach(object.bytes.data(), object.bytes.size()) ? dib.TotalSize(nullptr, nullptr, nullptr) : object.bytes.size();
        break;
    }
    // Four bytes per entry plus four more, with at most 256 entries counted: 1028 bytes at the
    // most, which is 1 KB.
    case kCachedPalette: bytes = 4 * std::min<std::size_t>(object.palette.size(), 256) + 4; break;
    default: break;
    }
    return static_cast<std::int32_t>(((bytes >> 9) + 1) >> 1);
}

PictureMemoryCache::Iterator PictureMemoryCache::Find(const PictureObject* object, int kind)
{
    return std::find_if(nodes_.begin(), nodes_.end(), [&](const Node& node) { return node.object.get() == object && node.kind == kind; });
}

// Splicing relinks the node without copying it, so iterators to it and to its neighbours stay
// valid.
void PictureMemoryCache::ToHead(Iterator node) { nodes_.splice(nodes_.begin(), nodes_, node); }

// Nodes that exist already gain the handle and move to the head; the others are created. A handle
// without a picture, or a kind outside 1 to 3, is ignored.
void PictureMemoryCache::AddPicture(std::uint32_t handle, int kind, bool withPalette)
{
    PictureObjects* holder = lookup_ ? lookup_(handle) : nullptr;
    if (!holder || kind < kCachedMetafile || kind > kCachedDib) return;
    const PictureObjectPtr object = holder->Field(kind);
    const PictureObjectPtr palette = withPalette ? holder->palette : nullptr;
    if (!object && !palette) return;
    // A form the picture does not hold counts as found, so no node is made for it and the walk can
    // end early.
    bool haveObject = !object, havePalette = !palette;
    for (auto it = nodes_.begin(); it != nodes_.end() && !(haveObject && havePalette);) {
        // The successor is taken before the node moves; from the head, the walk would start over.
        const auto next = std::next(it);
        const bool isObject = !haveObject && it->object == object && it->kind == kind;
        const bool isPalette = !havePalette && it->object == palette && it->kind == kCachedPalette;
        if (isObject || isPalette) {
            (isObject ? haveObject : havePalette) = true;
            auto& users = it->users;
            // A handle is listed once per node, however often the picture is added.
            if (std::find(users.begin(), users.end(), handle) == users.end()) {
                // After the last slot in use; freed slots before it stay.
                while (!users.empty() && users.back() == 0) users.pop_back();
                users.push_back(handle);
            }
            ToHead(it);
        }
        it = next;
    }
    // Objects cached already add nothing: only a new node makes it trim.
    bool grew = false;
    if (!haveObject) {
        nodes_.push_front(Node{static_cast<std::uint16_t>(kind), object, SizeKB(kind, *object), {handle}});
        usedKB_ += nodes_.front().sizeKB;
        grew = true;
    }
    if (!havePalette) {
        // Pushed after the object, so a new palette ends up in front of it.
        nodes_.push_front(Node{kCachedPalette, palette, SizeKB(kCachedPalette, *palette), {handle}});
        usedKB_ += nodes_.front().sizeKB;
        grew = true;
    }
    if (grew && usedKB_ >= limitKB_) Trim(*holder);
}

void PictureMemoryCache::Trim(const PictureObjects& forms)
{
    // What the picture just added draws with stays, whatever its size.
    const PictureObject* kept = nullptr;
    int keptKind = 0;
    // The first form present is the one protected, in the order bitmap, metafile, packed bitmap;
    // the picture's other forms may be evicted.
    if (forms.bitmap) kept = forms.bitmap.get(), keptKind = kCachedBitmap;
    else if (forms.metafile) kept = forms.metafile.get(), keptKind = kCachedMetafile;
    else if (forms.dib) kept = forms.dib.get(), keptKind = kCachedDib;
    TrimKeeping(kept, keptKind, forms.palette.get());
}

void PictureMemoryCache::Recount(const PictureObject* object, int kind)
{
    const auto node = Find(object, kind);
    if (node == nodes_.end()) return;
    const std::int32_t size = SizeKB(kind, *object);
    // Only the difference is added: a node going from 20 to 50 KB raises the total by 30.
    usedKB_ += size - node->sizeKB;
    node->sizeKB = size;
    if (usedKB_ >= limitKB_) TrimKeeping(object, kind, nullptr);
}

// Walks from the most recently used node and keeps each one that still fits under the limit. With
// a limit of 100 and sizes 60, 50 and 30, the 50 goes because 110 is too much, but the older 30
// stays at 90. The head and the protected objects are kept and counted even beyond the limit, so
// the total can remain above it.
void PictureMemoryCache::TrimKeeping(const PictureObject* kept, int keptKind, const PictureObject* keptPalette)
{
    std::int32_t staying = 0;
    for (auto it = nodes_.begin(); it != nodes_.end();) {
        const auto next = std::next(it);
        const bool isProtected = (it->object.get() == kept && it->kind == keptKind) ||
                                 (keptPalette && it->object.get() == keptPalette && it->kind == kCachedPalette);
        if (it == nodes_.begin() || isProtected || staying + it->sizeKB < limitKB_) {
            staying += it->sizeKB;
        } else {
            Evict(it, true);
        }
        it = next;
    }
    usedKB_ = staying;
}

bool PictureMemoryCache::Evict(Iterator node, bool force)
{
    if (!force && std::any_of(node->users.begin(), node->users.end(), [](std::uint32_t h) { return h != 0; })) return false;
    // Freed slots hold 0 and are skipped. A field is cleared only while it still points at this
    // object, because the picture may have been given another one since.
    for (std::uint32_t handle : node->users) {
        if (handle == 0 || !lookup_) continue;
        if (PictureObjects* holder = lookup_(handle)) {
            PictureObjectPtr& field = holder->Field(node->kind);
            if (field == node->object) field.reset();
        }
    }
    usedKB_ -= node->sizeKB;
    nodes_.erase(node);
    return true;
}

bool PictureMemoryCache::DropPicture(std::uint32_t handle, int kind)
{
    PictureObjects* holder = lookup_ ? lookup_(handle) : nullptr;
    if (!holder) return false;
    if (kind == kCachedAll) {
        bool any = false;
        // The recursive call stands first in the condition, so the remaining forms are dropped
        // even after one has succeeded.
        for (int k : {kCachedMetafile, kCachedBitmap, kCachedDib, kCachedPalette})
            if (holder->Field(k)) any = DropPicture(handle, k) || any;
        return any;
    }
    if (kind < kCachedMetafile || kind > kCachedPalette) return false;
    PictureObjectPtr& field = holder->Field(kind);
    if (!field) return false;
    const auto node = Find(field.get(), kind);
    // An object the picture holds but the cache does not know is left in place.
    if (node == nodes_.end()) return false;
    auto& users = node->users;
    const auto slot = std::find(users.begin(), users.end(), handle);
    // The slot is zeroed and only zeros at the end are removed: dropping 7 from 5, 0, 7 leaves
    // just 5.
    if (slot != users.end()) {
        *slot = 0;
        while (!users.empty() && users.back() == 0) users.pop_back();
    }
    // The node still shares the object, so it survives this reset; the unforced eviction then
    // removes the node only if no other handle is left.
    field.reset();
    Evict(node, false);
    return true;
}

// A null object or palette counts as found. Whichever node is found moves to the head even when
// the other is missing and the result is false.
bool PictureMemoryCache::TouchPicture(const PictureObject* object, int kind, const PictureObject* palette)
{
    bool foundObject = !object, foundPalette = !palette;
    for (auto it = nodes_.begin(); it != nodes_.end() && !(foundObject && foundPalette);) {
        const auto next = std::next(it);
        if (!foundObject && it->object.get() == object && it->kind == kind) {
            foundObject = true;
            ToHead(it);
        } else if (!foundPalette && it->object.get() == palette && it->kind == kCachedPalette) {
            foundPalette = true;
            ToHead(it);
        }
        it = next;
    }
    return foundObject && foundPalette;
}

// Holders lose their fields as their nodes go, so no picture reachable through the lookup keeps a
// cached form.
void PictureMemoryCache::EvictAll()
{
    while (!nodes_.empty()) Evict(nodes_.begin(), true);
    usedKB_ = 0;
}
