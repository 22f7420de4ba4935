/*
 * Keeps a list of cache handles for the pictures of one object, and measures or draws the current
 * one. The constructors acquire a handle per source, copies add their own references, and Release
 * gives back the handles together with the background copy. Sizes and drawing go from
 * CurrentHandle to the cache's BitmapHolder and from there to the device. RestoreBackground works
 * only after a Draw that was asked to save the background, and Release ends that.
 */
#include "PictureSet.h"

#include "BitmapHolder.h"
#include "DateStamp.h"
#include "DrawFacade.h"
#include "StringIds.h"
#include "TextConvert.h"
#include "TextDrawState.h"

namespace {

// Twips per pixel of the screen the document objects are measured for.
constexpr int kScreenDpi = 96;

// Twips pass through unscaled, and a zoom of 0 counts as 100. 40 x 20 at 150 percent becomes 60 x
// 30.
lwp::LPoint Zoomed(lwp::LPoint size, int zoomPercent, bool inTwips)
{
    if (inTwips || zoomPercent == 0 || zoomPercent == 100) return size;
    return {MulDivRound(size.x, zoomPercent, 100), MulDivRound(size.y, zoomPercent, 100)};
}

}  // namespace

PictureSet::PictureSet(PictureCache& cache, lwp::DeviceContext* dc, const PictureKey& source) : cache_(&cache) { Acquire(dc, {source}); }

PictureSet::PictureSet(PictureCache& cache, lwp::DeviceContext* dc, const NamedPictures& list, std::uint16_t current)
    : cache_(&cache), current_(current), name_(list.name)
{
    Acquire(dc, list.keys);
}

PictureSet::PictureSet(PictureCache& cache, lwp::DeviceContext* dc, const char* listName, std::uint16_t current)
    : cache_(&cache), current_(current)
{
    std::vector<NamedPictures> lists;
    // A null or unknown name leaves both the handles and the name empty.
    if (listName && BuildNamedPictures(lists, listName) > 0) {
        name_ = lists.back().name;
        Acquire(dc, lists.back().keys);
    }
}

// The background copy is not taken over: background_ stays 0 in the new set, so a snapshot is
// released by the one set that made it.
PictureSet::PictureSet(const PictureSet& other)
    : FontHandleSet(), cache_(other.cache_), handles_(other.handles_), current_(other.current_), name_(other.name_)
{
    TakeReferences();
}

PictureSet& PictureSet::operator=(const PictureSet& other)
{
    if (this == &other) return *this;
    // Release clears handles_, which is why self-assignment has to return first. Handles common to
    // both sets survive it, as other still holds its references.
    Release();
    cache_ = other.cache_;
    handles_ = other.handles_;
    current_ = other.current_;
    name_ = other.name_;
    TakeReferences();
    return *this;
}

PictureSet::~PictureSet() { Release(); }

void PictureSet::Acquire(lwp::DeviceContext* dc, const std::vector<PictureKey>& keys)
{
    // A source that gives handle 0 keeps its place, so an index into the list also fits handles_;
    // a repeated source holds one reference per entry.
    for (const PictureKey& key : keys) handles_.push_back(cache_->Acquire(dc, key));
}

void PictureSet::TakeReferences()
{
    for (int handle : handles_)
        if (handle) cache_->AddRef(handle);
}

// Clears what it gives back, so the destructor can run after an explicit call without releasing
// twice.
void PictureSet::Release()
{
    for (int handle : handles_)
        if (handle) cache_->Release(handle);
    handles_.clear();
    if (background_) cache_->Release(background_);
    background_ = 0;
}

int PictureSet::CurrentHandle() const
{
    if (handles_.empty()) return 0;
    return current_ < handles_.size() ? handles_[current_] : handles_.front();
}

bool PictureSet::GetSize(lwp::DeviceContext& dc, lwp::LPoint& size, bool inTwips)
{
    size = {0, 0};
    BitmapHolder* holder = cache_->Holder(CurrentHandle(), &dc);
    return holder && holder->GetSize(&dc, size, inTwips);
}

bool PictureSet::MeasureSize(lwp::DeviceContext& dc, int zoomPercent, lwp::LPoint& size, bool inTwips)
{
    if (!GetSize(dc, size, inTwips)) return false;
    size = Zoomed(size, zoomPercent, inTwips);
    return true;
}

bool PictureSet::MeasureSourceSize(lwp::DeviceContext& dc, int zoomPercent, lwp::LPoint& size, bool inTwips)
{
    size = {0, 0};
    const BitmapHolder* holder = cache_->Holder(CurrentHandle(), &dc);
    if (!holder) return false;
    holder->GetSourceSize(&dc, size, inTwips);
    size = Zoomed(size, zoomPercent, inTwips);
    return true;
}

bool PictureSet::Draw(lwp::DeviceContext& dc, lwp::LPoint origin, const lwp::LPoint* size, int rasterOp, bool saveBackground)
{
    lwp::LPoint extent;
    if (size) extent = *size;
    else GetSize(dc, extent, false);
    const lwp::LRect target{origin.x, origin.y, origin.x + extent.x, origin.y + extent.y};
    if (saveBackground) {
        if (background_) cache_->Release(background_);
        // Taken before the picture is drawn, or the copy would contain the picture itself. A
        // snapshot that is not realised stays in background_ until the next saving Draw or Release
        // gives it back.
        background_ = cache_->AcquireSnapshot(dc, target);
        if (!background_ || !cache_->IsRealised(background_)) return false;
    }
    BitmapHolder* holder = cache_->Holder(CurrentHandle(), &dc);
    return holder && holder->Draw(dc, target, rasterOp);
}

// The copy is kept after drawing, so it can be put back more than once.
bool PictureSet::RestoreBackground(lwp::DeviceContext& dc, lwp::LPoint origin, const lwp::LPoint* size)
{
    BitmapHolder* holder = background_ ? cache_->Holder(background_, &dc) : nullptr;
    if (!holder) return false;
    lwp::LPoint extent;
    if (size) extent = *size;
    else holder->GetSize(&dc, extent, false);
    return holder->Draw(dc, {origin.x, origin.y, origin.x + extent.x, origin.y + extent.y}, kCopy);
}

std::uint16_t PictureSet::IndexOf(const PictureKey& source) const
{
    const int handle = cache_->FindHandle(source);
    // 0 must stop here, since handles_ may hold zeros that it would match.
    if (!handle) return kNone;
    for (std::size_t i = 0; i < handles_.size(); ++i)
        if (handles_[i] == handle) return static_cast<std::uint16_t>(i);
    return kNone;
}

bool PictureSet::SelectSource(const PictureKey& source)
{
    const int handle = cache_->FindHandle(source);
    if (!handle) return false;
    // Runs from the end, unlike IndexOf: with handles 7, 9, 7 a search for 7 selects index 2 where
    // IndexOf returns 0. Testing before the decrement lets the unsigned index end at 0 and skips
    // an empty list.
    for (std::size_t i = handles_.size(); i-- > 0;) {
        if (handles_[i] != handle) continue;
        current_ = static_cast<std::uint16_t>(i);
        return true;
    }
    return false;
}

unsigned PictureSet::CurrentNameId() const { return cache_->GetResourceId(CurrentHandle()); }

int PictureSet::FilePictureCount() const
{
    int count = 0;
    for (int handle : handles_)
        if (cache_->IsFilePicture(handle)) ++count;
    return count;
}

int PictureSet::AppendNames(std::string& out) const
{
    const std::size_t before = out.size();
    if (!name_.IsEmpty()) {
        out += GetResText(stringid::kAttachedFontWord).str();
        out += name_.str();
    } else {
        for (std::size_t i = 0; i < handles_.size(); ++i) {
            if (i) out += '|';
            cache_->AppendName(handles_[i], out);
        }
    }
    return static_cast<int>(out.size() - before);
}

std::unique_ptr<FontHandleSet> PictureSet::Clone() const { return std::make_unique<PictureSet>(*this); }

void PictureSet::CopyFrom(const FontHandleSet& other)
{
    // Another kind of set is ignored and leaves this one unchanged.
    if (const auto* set = dynamic_cast<const PictureSet*>(&other)) *this = *set;
}

// Compares the handles and their order only; sets that differ in current index or name are equal.
bool PictureSet::Equals(const FontHandleSet& other) const
{
    const auto* set = dynamic_cast<const PictureSet*>(&other);
    return set && set->handles_ == handles_;
}

bool PictureSet::MeasureText(const DimenDeviceContext*, Extent& out, int, int) const
{
    out = Extent{};
    // The size is the picture's own, whatever device the box is for: made
    // on a small image device when the cache has no pixels yet.
    const int handle = CurrentHandle();
    if (!handle) return false;
    BitmapHolder* holder = cache_->Holder(handle, nullptr);
    std::unique_ptr<lwp::DeviceContext> scratch;
    if (!holder) {
        scratch = lwp::DeviceContext::CreateRaster(1, 1, kScreenDpi);
        holder = scratch ? cache_->Holder(handle, scratch.get()) : nullptr;
    }
    if (!holder) return false;
    lwp::LPoint pixels;
    holder->GetSourceSize(nullptr, pixels, false);
    // 1440 / 96 is 15 twips per pixel, so 100 pixels measure 1500.
    out.width = MulDivRound(pixels.x, 1440, kScreenDpi);
    out.height = MulDivRound(pixels.y, 1440, kScreenDpi);
    return out.width > 0 && out.height > 0;
}

bool PictureSet::GetMetrics(const DimenDeviceContext* device, Extent& out, int) const { return MeasureText(device, out, 0, -1); }

bool PictureSet::DrawInto(TextDrawState& state, DrawPoint at, const Extent& box) const
{
    DrawFacade* facade = state.Facade();
    lwp::DeviceContext* dc = facade ? facade->DeviceOf(state.Key()) : nullptr;
    BitmapHolder* holder = dc ? cache_->Holder(CurrentHandle(), dc) : nullptr;
    // at.y is the baseline: with y 300, height 200 and depth 50 the picture is drawn over 100 to
    // 350.
    return holder && holder->Draw(*dc, {at.x, at.y - box.height, at.x + box.width, at.y + box.depth}, kCopy);
}

std::unique_ptr<FontHandleSet> MakeProgramPictureSet(const TextString& name, bool fromFile)
{
    PictureCache& cache = GetPictureCache();
    std::unique_ptr<PictureSet> set = fromFile ? std::make_unique<PictureSet>(cache, nullptr, PictureKey::File(name.str()))
                                               : std::make_unique<PictureSet>(cache, nullptr, name.c_str(), 0);
    // Only the first handle is tested; a list with a zero handle further on is still returned.
    // Dropping the set releases what it acquired.
    if (set->Count() == 0 || set->Handles().front() == 0) return nullptr;
    return set;
}
