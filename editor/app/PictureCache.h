// The picture cache: small pictures the editor draws many times (button and
// form-field images, the built-in named pictures, snapshots of parts of the
// screen) shared by key. A caller acquires a handle with a reference count
// and asks the cache to draw or measure the picture on a device context;
// the picture (a BitmapHolder) is made the first time a device context
// needs it and kept until the last reference goes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HandleTable.h"
#include "TextString.h"
#include "platform/gdi/DeviceContext.h"

class BitmapHolder;

// What a picture is: kind 1 a bitmap resource id of the user-interface
// resources, kind 2 a picture file, kind 3 a numbered snapshot (number 0
// in a request: a new one). Ordered by kind, then id, path (byte by byte)
// or number.
struct PictureKey {
    int kind = 0;
    std::uint16_t id = 0;
    std::string path;
    std::int32_t number = 0;

    static PictureKey Resource(std::uint16_t id) { return {1, id, {}, 0}; }
    static PictureKey File(std::string path) { return {2, 0, std::move(path), 0}; }
    static PictureKey Snapshot(std::int32_t number) { return {3, 0, {}, number}; }
    // A copy; any kind but 1, 2 and 3 becomes kind 0.
    void Assign(const PictureKey& other);
    bool Less(const PictureKey& other) const;
    bool Equals(const PictureKey& other) const;
};

// A name with its list of pictures.
struct NamedPictures {
    TextString name;
    std::vector<PictureKey> keys;
};

class PictureCache : public HandleTable {
public:
    static constexpr int kBuckets = 8;
    // What GetResourceId answers for a picture file.
    static constexpr unsigned kFilePictureId = 11704;

    PictureCache();
    ~PictureCache() override;

    // The handle of an equal key, made when there is none (a snapshot key
    // numbered 0 gets the next number), with its count raised; 0 when the
    // key cannot be stored. With a device context the picture is made at
    // once (a snapshot copies rect, in logical units, from it).
    int Acquire(lwp::DeviceContext* dc, const PictureKey& key, const lwp::LRect* rect = nullptr);
    // A new snapshot of rect of the device context.
    int AcquireSnapshot(lwp::DeviceContext& dc, const lwp::LRect& rect);
    // False for a handle not in the table.
    bool AddRef(int handle);
    // At 0 or below the picture and its item go.
    void Release(int handle);
    // The picture scaled onto placement (logical units); false when it
    // cannot be made.
    bool Draw(int handle, lwp::DeviceContext& dc, const lwp::LRect& placement, unsigned flags = 0);
    // The item's picture, made on dc when it has none yet; null for a bad
    // handle or a picture that cannot be made.
    BitmapHolder* Holder(int handle, lwp::DeviceContext* dc);
    // The size in pixels, and in logical units of the device context.
    bool GetSize(int handle, lwp::DeviceContext& dc, lwp::LPoint& size, unsigned flags = 0);
    bool GetExtent(int handle, lwp::DeviceContext& dc, lwp::LPoint& size, unsigned flags = 0);
    int FindHandle(const PictureKey& key) const;
    // Appends the id, the path or the number; the bytes appended.
    int AppendName(int handle, std::string& out) const;
    // The id of kind 1, kFilePictureId for a file, else 0.
    unsigned GetResourceId(int handle) const;
    bool IsFilePicture(int handle) const;
    // Whether the item has its pixels, and how many items have.
    bool IsRealised(int handle) const;
    int RealisedCount() const { return realised_; }
    // The handle whose picture was used last (0 when none has one).
    int MostRecent() const;
    int RefCount(int handle) const;

    static int BucketOf(const PictureKey& key);

protected:
    void CreateItem() override;
    void CloneItem(void* item) override;
    void DeleteItem(void* item) override;

private:
    struct Item;
    Item* ItemOf(int handle) const;
    Item* Find(const PictureKey& key) const;
    void Link(Item* item);
    void Unlink(Item* item);
    void Realise(Item& item, lwp::DeviceContext* dc, const lwp::LRect* rect);
    void ToFront(Item& item);
    void DropFromRecent(Item& item);

    Item* buckets_[kBuckets] = {};
    Item* recent_ = nullptr;  // the most-recently-used list
    int realised_ = 0;
    std::int32_t nextSnapshot_ = 1;
};

// The program's one cache, made on first use and kept until exit.
PictureCache& GetPictureCache();

// The built-in named pictures (names are string ids, pictures bitmap
// resources): all 31 in their order without a filter, else only those
// whose name equals the filter without regard to case. The count.
int BuildNamedPictures(std::vector<NamedPictures>& out, const char* filter = nullptr);
