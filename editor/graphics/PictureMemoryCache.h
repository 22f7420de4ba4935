// The memory cache of drawable pictures: a most-recently-used list of the
// objects the graphics service's pictures hold (metafile bits, decoded
// bitmaps, packed bitmaps, palettes), each with its size in kilobytes and
// the handles of the pictures holding it. Several pictures may share one
// object. When the total reaches the limit the least recently used objects
// go and the pictures that held them lose that form; it is made again from
// the file when it is needed.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "DibImage.h"
#include "platform/imaging/PictureDecoder.h"

// Kinds of cached objects, and the kind that names all of them.
enum CachedPictureKind : std::uint16_t {
    kCachedMetafile = 1,
    kCachedBitmap = 2,
    kCachedDib = 3,
    kCachedPalette = 4,
    kCachedAll = 4096,
};

// One drawable object. Which member is used follows the kind it is cached
// under: the bits of a metafile (enhanced when marked), a decoded bitmap,
// a packed bitmap, a palette.
struct PictureObject {
    std::vector<std::uint8_t> bytes;
    bool enhanced = false;
    lwp::DecodedPicture bitmap;
    // The bitmap stretched to the size it was last drawn at on a screen,
    // so that drawing it there again is a copy; counted with the bitmap.
    lwp::RasterImage display;
    LogicalPalette palette;
};
using PictureObjectPtr = std::shared_ptr<PictureObject>;

// The forms one picture holds; the cache clears a field when it lets its
// object go.
struct PictureObjects {
    PictureObjectPtr metafile;
    PictureObjectPtr bitmap;
    PictureObjectPtr dib;
    PictureObjectPtr palette;

    PictureObjectPtr& Field(int kind);
    bool Empty() const { return !metafile && !bitmap && !dib && !palette; }
};

class PictureMemoryCache {
public:
    // The forms held by the picture of a handle; null when the handle names
    // no picture any more.
    using HolderLookup = std::function<PictureObjects*(std::uint32_t handle)>;

    struct Node {
        std::uint16_t kind = 0;
        PictureObjectPtr object;
        std::int32_t sizeKB = 0;
        // Handles of the holders; a removed holder leaves 0, except that
        // the list shrinks when its last slot is freed.
        std::vector<std::uint32_t> users;
    };

    PictureMemoryCache(HolderLookup lookup, std::int32_t limitKB);
    ~PictureMemoryCache();
    PictureMemoryCache(const PictureMemoryCache&) = delete;
    PictureMemoryCache& operator=(const PictureMemoryCache&) = delete;

    // Registers the picture's object of the kind (1-3) and, when asked,
    // its palette for the handle; both go to the head. A new object may
    // make the cache trim.
    void AddPicture(std::uint32_t handle, int kind, bool withPalette);
    // Moves the object's node (and the palette's) to the head; true when
    // the nodes asked for were found.
    bool TouchPicture(const PictureObject* object, int kind, const PictureObject* palette);
    // The picture stops holding its object of the kind (1-4, or kCachedAll
    // for each form then the palette); an object nobody holds goes. False
    // when the picture held no such object in the cache.
    bool DropPicture(std::uint32_t handle, int kind);
    // Every node goes, holders or not (exit).
    void EvictAll();
    // The object's size changed (a form was added to it): its node counts
    // the new size, and the cache trims when it grew past the limit,
    // keeping that object.
    void Recount(const PictureObject* object, int kind);

    std::int32_t UsedKB() const { return usedKB_; }
    std::int32_t LimitKB() const { return limitKB_; }
    void SetLimitKB(std::int32_t limit) { limitKB_ = limit; }
    const std::list<Node>& Nodes() const { return nodes_; }

    // The size a node of the kind counts, in kilobytes rounded to the
    // nearest: ((bytes >> 9) + 1) >> 1.
    static std::int32_t SizeKB(int kind, const PictureObject& object);

private:
    using Iterator = std::list<Node>::iterator;
    Iterator Find(const PictureObject* object, int kind);
    void ToHead(Iterator node);
    // Unlinks and frees the node, clearing the field of every holder;
    // without force nothing happens while a holder remains.
    bool Evict(Iterator node, bool force);
    void Trim(const PictureObjects& protectedForms);
    // Evicts from the least recently used end down to the limit; the head
    // and the objects named stay.
    void TrimKeeping(const PictureObject* kept, int keptKind, const PictureObject* keptPalette);

    HolderLookup lookup_;
    std::int32_t limitKB_;
    std::int32_t usedKB_ = 0;
    std::list<Node> nodes_;  // the head is the most recently used
};
