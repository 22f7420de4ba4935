// Plays Windows and enhanced metafiles record by record onto a QPainter,
// keeping the picture inside the clipping the target had when the player
// was made, or measures a metafile that carries no size. Every record is
// read only inside its own bytes; a record whose size or counts run past
// its end, more records than any picture needs, or more bitmap pixels than
// any picture holds end the playing with false and an error text.
#pragma once

#include <QRegion>
#include <QTransform>
#include <memory>
#include <string>
#include <vector>

#include "Metafile.h"

class QPainter;

namespace lwp {

// A device context's mapping: mode (1 text, 2 .1 mm, 3 .01 mm, 4 .01 in,
// 5 .001 in, 6 twips, 7 isotropic, 8 anisotropic), window and viewport.
struct MetafileMapping {
    int mode = 1;
    LPoint windowOrg{0, 0};
    LPoint windowExt{1, 1};
    LPoint viewportOrg{0, 0};
    LPoint viewportExt{1, 1};
};

class MetafilePlayer {
public:
    enum Mode { kMeasure = 0, kPlay = 1, kPlayOffset = 3 };
    // Limits past which a metafile is refused.
    static constexpr std::uint32_t kMaxRecords = 2000000;
    static constexpr std::uint64_t kMaxBitmapPixels = 1ull << 26;
    static constexpr std::size_t kMaxSavedStates = 1024;

    // Measuring (mode 0): nothing is drawn; the extents are noted.
    MetafilePlayer();
    // Playing (mode 1) onto the painter, whose device gives the resolution
    // of the fixed mapping modes; the initial clipping region is the
    // painter's clip box, else the device's area. The painter's mapping
    // before the first record is initial.
    explicit MetafilePlayer(QPainter* target, const MetafileMapping& initial = {});
    ~MetafilePlayer();
    MetafilePlayer(const MetafilePlayer&) = delete;
    MetafilePlayer& operator=(const MetafilePlayer&) = delete;

    // Mode 3: the metafile's window origins are moved by offset and its
    // window extents applied relative to previousExtent (the size the
    // target's window was set up for).
    void SetOffsetMode(LPoint offset, LPoint previousExtent);

    Mode GetMode() const { return mode_; }
    // Measuring: the largest extent seen, and the last noted viewport and
    // window extents (with whether any was noted).
    LPoint LargestExtent() const { return largest_; }
    LPoint ViewportExtent() const { return viewportExt_; }
    LPoint WindowExtent() const { return windowExt_; }
    bool ViewportNoted() const { return viewportNoted_; }
    bool WindowNoted() const { return windowNoted_; }
    // The entries of the last palette the metafile selected.
    const std::vector<Colour>& SelectedPalette() const { return palette_; }
    const std::string& Error() const { return error_; }

    struct State;
    struct Object;

private:
    friend class MetafileRun;
    friend bool PlayMetafile(const Metafile& metafile, MetafilePlayer& player);
    friend bool PlayEnhancedMetafile(const Metafile& metafile, MetafilePlayer& player, const LRect& rect);
    friend bool MeasureMetafile(const Metafile& metafile, MetafilePlayer& measured);

    Mode mode_;
    QPainter* painter_ = nullptr;
    MetafileMapping initial_;
    QRegion initialRegion_;
    int dpiX_ = 96;
    int dpiY_ = 96;
    LPoint largest_{0, 0};
    LPoint viewportExt_{0, 0};
    LPoint windowExt_{0, 0};
    bool viewportNoted_ = false;
    bool windowNoted_ = false;
    bool viewportChanged_ = false;
    bool windowChanged_ = false;
    LPoint offset_{0, 0};
    LPoint previousExt_{0, 0};
    bool previousKnown_ = false;
    std::vector<Colour> palette_;
    std::string error_;
};

// Plays a Windows metafile; true when every record was played.
bool PlayMetafile(const Metafile& metafile, MetafilePlayer& player);
// Plays an enhanced metafile with its frame stretched onto rect (the
// painter's coordinates); true when every record was played.
bool PlayEnhancedMetafile(const Metafile& metafile, MetafilePlayer& player, const LRect& rect);

// The extent of a Windows metafile that carries no size: the largest
// window or viewport extent it sets (0 x 0 when it sets none); false for
// a malformed metafile.
bool MeasureMetafile(const Metafile& metafile, MetafilePlayer& measured);

// The natural size of a metafile file in hundredths of a millimetre (an
// enhanced metafile's frame, a placeable header's box, else the window the
// metafile sets at 96 pixels per inch) and the window a Windows metafile is
// drawn in; false when it tells no usable size.
bool MetafileFileSize(const MetafileFile& file, double& width, double& height, LPoint& window);
// The file's metafile played stretched onto rect, a Windows metafile in
// the window given.
bool PlayMetafileFile(QPainter& painter, const MetafileFile& file, LPoint window, const LRect& rect);

}  // namespace lwp
