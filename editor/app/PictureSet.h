// The pictures one document object or control shows: handles of the
// program's picture cache with the index of the one shown (a check box
// shows one of two), the copy of the screen taken under the picture at the
// last draw that asked for one, and the name of the built-in list the set
// was made from. The set holds a cache reference on every handle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LineLayout.h"
#include "PictureCache.h"
#include "TextString.h"

class PictureSet : public FontHandleSet {
public:
    static constexpr std::uint16_t kNone = 0xFFFF;
    // Raster operation index of a plain copy.
    static constexpr int kCopy = 1;

    // One picture of the cache for a source (made on dc when given).
    PictureSet(PictureCache& cache, lwp::DeviceContext* dc, const PictureKey& source);
    // One picture per source of the list, the list's name kept.
    PictureSet(PictureCache& cache, lwp::DeviceContext* dc, const NamedPictures& list, std::uint16_t current);
    // The built-in list of that name (case ignored); empty for an unknown
    // name.
    PictureSet(PictureCache& cache, lwp::DeviceContext* dc, const char* listName, std::uint16_t current);
    PictureSet(const PictureSet& other);
    PictureSet& operator=(const PictureSet& other);
    ~PictureSet() override;

    // Releases every handle and the background copy.
    void Release();

    // The size of the current picture on dc: logical units scaled by a
    // zoom other than 0 and 100 percent, or twips (no zoom). 0 x 0 and
    // false without a picture.
    bool MeasureSize(lwp::DeviceContext& dc, int zoomPercent, lwp::LPoint& size, bool inTwips);
    // The same from the source rectangle; true whenever there is a current
    // picture.
    bool MeasureSourceSize(lwp::DeviceContext& dc, int zoomPercent, lwp::LPoint& size, bool inTwips);
    bool GetSize(lwp::DeviceContext& dc, lwp::LPoint& size, bool inTwips);
    // The current picture at origin with the size (its own when null). With
    // saveBackground the screen under it is copied first (the previous copy
    // released); when that fails nothing is drawn.
    bool Draw(lwp::DeviceContext& dc, lwp::LPoint origin, const lwp::LPoint* size, int rasterOp, bool saveBackground);
    // Draws the background copy back (at its own size when none is given).
    bool RestoreBackground(lwp::DeviceContext& dc, lwp::LPoint origin, const lwp::LPoint* size);

    // The index of the cache's handle for the source (none is made), or
    // kNone; SelectSource makes the last matching index current.
    std::uint16_t IndexOf(const PictureKey& source) const;
    bool SelectSource(const PictureKey& source);
    // The string id naming the current picture: a resource picture's id,
    // PictureCache::kFilePictureId for a file, else 0.
    unsigned CurrentNameId() const;
    int FilePictureCount() const;
    // With a name, string 4006 and the name; else the cache's text of each
    // picture, separated by "|". The bytes appended.
    int AppendNames(std::string& out) const;

    const std::vector<int>& Handles() const { return handles_; }
    int Background() const { return background_; }
    int Current() const { return current_; }

    // As a box of a document object.
    std::unique_ptr<FontHandleSet> Clone() const override;
    void CopyFrom(const FontHandleSet& other) override;
    bool Equals(const FontHandleSet& other) const override;
    // The current picture's size in twips (at the screen's 96 pixels per
    // inch), no depth.
    bool MeasureText(const DimenDeviceContext* context, Extent& out, int from, int to) const override;
    bool GetMetrics(const DimenDeviceContext* device, Extent& out, int flag) const override;
    TextString Name() const override { return name_; }
    int Count() const override { return static_cast<int>(handles_.size()); }
    int CurrentIndex() const override { return current_; }
    void SetCurrentIndex(int index) override { current_ = static_cast<std::uint16_t>(index); }
    bool DrawInto(TextDrawState& state, DrawPoint at, const Extent& box) const override;

private:
    // The handle shown: the current index, the first one when it is kNone
    // or beyond the count; 0 when empty.
    int CurrentHandle() const;
    void Acquire(lwp::DeviceContext* dc, const std::vector<PictureKey>& keys);
    void TakeReferences();

    PictureCache* cache_;
    std::vector<int> handles_;
    std::uint16_t current_ = 0;
    int background_ = 0;
    TextString name_;
};

// The maker the document objects get their picture sets from: a file
// picture, or a built-in list by name; null when there is none.
std::unique_ptr<FontHandleSet> MakeProgramPictureSet(const TextString& name, bool fromFile);
