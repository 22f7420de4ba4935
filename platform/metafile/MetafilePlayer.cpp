/*
 * Plays metafile records onto a QPainter, or walks them without drawing to find the largest extent
 * they set. A player holds the target, the mode and the results; a run, made for one playing,
 * holds the drawing state, the saved states, the object table and the budgets. The record loops
 * check a record's size, then a record function reads its parameters and updates the state or
 * draws. Drawing goes through Prepare, which loads the current mapping, pen and brush into the
 * painter. Clips and gathered paths are kept in device units. Offset mode has to be set before
 * playing, since the run copies it.
 */
#include "MetafilePlayer.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace lwp {

// What a metafile's object table holds.
struct MetafilePlayer::Object {
    enum Kind { None, Pen, Brush, Font, Palette, Region } kind = None;
    QPen pen;
    QBrush brush;
    QFont font;
    // Height as the record gave it, kept apart from the font because the pixel size depends on the
    // mapping in force when text is drawn. Text takes a positive value as a cell height, a
    // negative one as a character height and 0 as twelve points.
    std::int32_t fontHeight = 0;
    // Tenths of a degree, counter-clockwise: 900 makes the text read upwards.
    std::int32_t escapement = 0;
    std::vector<Colour> palette;
    QRectF region;  // logical units
};

// The device context's state, saved and restored as a whole.
struct MetafilePlayer::State {
    MetafileMapping mapping;
    QTransform world;
    // Selected objects are copies, not indexes into the object table. Deleting or overwriting a
    // slot therefore leaves the current pen, brush and font as they were, and a saved state is
    // complete without the table.
    Object pen;
    Object brush;
    Object font;
    Colour textColour = 0;
    Colour backColour = 0xFFFFFF;
    // 2 is opaque; Prepare and Text take other values as transparent.
    int backMode = 2;
    // Bit flags that Text tests: 1 draws from the current position, 2 aligns right, 6 centres, 8
    // puts the reference point at the bottom and 24 on the baseline.
    int textAlign = 0;
    Qt::FillRule fill = Qt::OddEvenFill;
    LPoint position{0, 0};
    QRegion clip;  // device units
    // While this is false the player's initial region governs and clip must not be used; code that
    // combines clips picks between the two by this flag.
    bool clipped = false;
    // Mode 3: the previous window extent and the offset.
    LPoint previousExt{0, 0};
    // Until this is true there is no extent to scale against, so SetWindowExt takes the first
    // extent as it stands.
    bool previousKnown = false;
    // Added to the window origins that records set in offset mode. It is in logical units, so
    // rescaling the window extent rescales it too.
    LPoint offset{0, 0};
};

namespace {

// Coordinates from a metafile are 32-bit and may be anything: rectangles
// are kept in doubles, and device rectangles clamped far outside any
// device before they become integers.
constexpr double kFar = 1 << 24;

// Takes the edges as given: a right edge before the left one yields a negative width, which
// callers normalise where it matters.
QRectF Corners(double l, double t, double r, double b) { return QRectF(QPointF(l, t), QPointF(r, b)); }

// Turns a device rectangle into integers. Non-finite edges become 0 and the others are clamped to
// 16777216 either side, so the conversion to int cannot overflow. The corners are put in order and
// the box is widened outwards to whole pixels: 1.2 to 3.7 becomes 1 to 4.
QRect DeviceBox(const QRectF& r)
{
    auto c = [](double v) { return std::isfinite(v) ? std::clamp(v, -kFar, kFar) : 0.0; };
    return QRectF(QPointF(c(r.left()), c(r.top())), QPointF(c(r.right()), c(r.bottom()))).normalized().toAlignedRect();
}

// Clamps like DeviceBox, but the fraction of a coordinate is cut towards zero instead of widened:
// 3.7 becomes 3.
QPolygon DevicePolygon(const QPolygonF& polygon)
{
    QPolygon out;
    out.reserve(polygon.size());
    for (const QPointF& p : polygon) {
        const double x = std::isfinite(p.x()) ? std::clamp(p.x(), -kFar, kFar) : 0.0;
        const double y = std::isfinite(p.y()) ? std::clamp(p.y(), -kFar, kFar) : 0.0;
        out << QPoint(static_cast<int>(x), static_cast<int>(y));
    }
    return out;
}

// The absolute value of INT32_MIN does not fit in 32 bits and std::abs is undefined for it, so
// INT32_MAX is answered instead.
std::int32_t Magnitude(std::int32_t v) { return v == INT32_MIN ? INT32_MAX : std::abs(v); }

// Adds in 64 bits and pins the result to the 32-bit range: INT32_MAX plus 1 stays INT32_MAX. The
// parameters are wide so that a caller can pass the difference of two 32-bit values without it
// wrapping first.
std::int32_t AddSat(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(a + b, INT32_MIN, INT32_MAX));
}

// a times b over c, rounded with halves away from zero and pinned to 32 bits: 5, 1 and 2 give 3. A
// zero divisor, which a record may carry, leaves a unchanged.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c)
{
    if (c == 0) return a;
    const double v = std::round(static_cast<double>(a) * b / c);
    return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// A record's bytes: reads past its end are caught by the callers' Has.
struct Rec {
    const std::uint8_t* d;
    std::size_t n;
    // Testing at against n first keeps n - at from wrapping below zero, and subtracting instead of
    // adding at and len keeps a huge offset from the file from overflowing.
    bool Has(std::size_t at, std::size_t len) const { return at <= n && len <= n - at; }
    std::int32_t I32(std::size_t at) const { return ReadI32(d, n, at); }
    std::uint32_t U32(std::size_t at) const { return ReadU32(d, n, at); }
    std::int16_t I16(std::size_t at) const { return ReadI16(d, n, at); }
    std::uint16_t U16(std::size_t at) const { return ReadU16(d, n, at); }
    float F32(std::size_t at) const
    {
        const std::uint32_t bits = U32(at);
        float f;
        std::memcpy(&f, &bits, 4);
        // An infinite or undefined number would spread through the matrices it is used in, so it
        // reads as 0.
        return std::isfinite(f) ? f : 0.0f;
    }
};

QColor ToQColor(Colour c) { return QColor(static_cast<int>(RedOf(c)), static_cast<int>(GreenOf(c)), static_cast<int>(BlueOf(c))); }

// A packed bitmap (header and table, then bits) decoded through Qt's
// bitmap reader, after the declared size was checked; null when refused.
QImage DecodeDib(const std::uint8_t* info, std::size_t infoSize, const std::uint8_t* bits, std::size_t bitsSize, std::uint64_t& budget)
{
    if (infoSize < 12) return {};
    const std::uint32_t headerSize = ReadU32(info, infoSize, 0);
    if (headerSize < 12 || headerSize > infoSize) return {};
    std::int64_t w, h;
    // The 12-byte header stores width and height as unsigned 16-bit values. The longer headers use
    // signed 32-bit values, where a negative height means rows stored from the top.
    if (headerSize == 12) {
        w = ReadU16(info, infoSize, 4);
        h = ReadU16(info, infoSize, 6);
    } else {
        if (headerSize < 40) return {};
        w = ReadI32(info, infoSize, 4);
        h = ReadI32(info, infoSize, 8);
    }
    if (w <= 0 || h == 0 || h == INT32_MIN) return {};
    const std::uint64_t pixels = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(std::llabs(h));
    // The budget is shared by the bitmaps of one run and charged before decoding, so a small
    // record that declares a huge size is refused without memory being set aside. A bitmap that
    // then fails to decode has still been charged; 4000 by 3000 costs 12 million pixels.
    if (pixels > budget) return {};
    budget -= pixels;
    QByteArray file;
    file.reserve(static_cast<qsizetype>(14 + infoSize + bitsSize));
    const std::uint32_t total = static_cast<std::uint32_t>(14 + infoSize + bitsSize);
    // The pixels start after the 14-byte file header, the bitmap header and the colour table: a
    // 40-byte header with 256 four-byte entries gives 14 + 1064 = 1078.
    const std::uint32_t offset = static_cast<std::uint32_t>(14 + infoSize);
    // Qt's reader expects a bitmap file, so the file header that a metafile leaves out is built
    // here: two letters, the total length, four zero bytes and the pixel offset, low byte first.
    const std::uint8_t head[14] = {'B',
                                   'M',
                                   static_cast<std::uint8_t>(total),
                                   static_cast<std::uint8_t>(total >> 8),
                                   static_cast<std::uint8_t>(total >> 16),
                                   static_cast<std::uint8_t>(total >> 24),
                                   0,
                                   0,
                                   0,
                                   0,
                                   static_cast<std::uint8_t>(offset),
                                   static_cast<std::uint8_t>(offset >> 8),
                                   static_cast<std::uint8_t>(offset >> 16),
                                   static_cast<std::uint8_t>(offset >> 24)};
    file.append(reinterpret_cast<const char*>(head), 14);
    file.append(reinterpret_cast<const char*>(info), static_cast<qsizetype>(infoSize));
    if (bits) file.append(reinterpret_cast<const char*>(bits), static_cast<qsizetype>(bitsSize));
    QImage image;
    if (!image.loadFromData(file, "BMP")) return {};
    return image;
}

// A packed bitmap (header, table and bits in one block) split into its
// header with table and its bits; a null image when it does not fit.
QImage DecodePackedDib(const std::uint8_t* packed, std::size_t size, std::uint64_t& budget)
{
    // Fewer than four bytes read as 0 here, which the next test refuses.
    const std::uint32_t headerSize = ReadU32(packed, size, 0);
    if (headerSize < 12 || headerSize > size) return {};
    std::size_t table;
    if (headerSize == 12) {
        const std::uint16_t bits = ReadU16(packed, size, 10);
        // This header has three-byte table entries and no entry count, so the depth alone sets the
        // table: 8 bits give 3 * 256 = 768 bytes, and depths above 8 have no table.
        table = bits <= 8 ? 3u * (1u << bits) : 0;
    } else {
        if (headerSize < 40) return {};
        const std::uint16_t bits = ReadU16(packed, size, 14);
        const std::uint32_t compression = ReadU32(packed, size, 16);
        const std::uint32_t used = ReadU32(packed, size, 32);
        if (used > 256 && bits <= 8) return {};
        // Entries take four bytes here. A count of 0 means a full table up to 8 bits per pixel (4
        // bits give 16 entries, 64 bytes) and no table above that.
        table = 4u * (used ? used : (bits <= 8 ? 1u << bits : 0));
        // After a 40-byte header the colour masks follow separately, three for compression 3 and
        // four for 6. Longer headers hold the masks inside themselves, so nothing is added for
        // them.
        if (headerSize == 40 && (compression == 3 || compression == 6)) table += compression == 3 ? 12 : 16;
    }
    // headerSize is at most size by now, so the subtraction cannot wrap.
    if (table > size - headerSize) return {};
    const std::size_t info = headerSize + table;
    return DecodeDib(packed, info, packed + info, size - info, budget);
}

}  // namespace

// One playing of one metafile by a player.
class MetafileRun {
public:
    // Copies the starting mapping and, in offset mode, the offset and previous extent, so changes
    // made to them while playing end with the run. The painter's transform has to be taken before
    // ApplyClip, which resets it, and the save here pairs with the restore in the destructor.
    MetafileRun(MetafilePlayer& player, bool enhanced) : p_(player), enhanced_(enhanced)
    {
        // An enhanced metafile starts from a default mapping; its place on the target comes
        // through SetBase instead.
        s_.mapping = enhanced ? MetafileMapping{} : player.initial_;
        if (!enhanced && player.mode_ == MetafilePlayer::kPlayOffset) {
            s_.previousExt = player.previousExt_;
            s_.previousKnown = player.previousKnown_;
            s_.offset = player.offset_;
        }
        s_.pen.kind = MetafilePlayer::Object::Pen;
        // Width 0 is Qt's cosmetic pen, one pixel wide whatever the mapping.
        s_.pen.pen = QPen(Qt::black, 0);
        s_.brush.kind = MetafilePlayer::Object::Brush;
        s_.brush.brush = QBrush(Qt::white);
        s_.font.kind = MetafilePlayer::Object::Font;
        if (player.painter_) {
            base_ = player.painter_->transform();
            player.painter_->save();
            ApplyClip();
        }
    }
    // Gives the caller's painter back its own transform, clip, pen and font, however the playing
    // ended.
    ~MetafileRun()
    {
        if (p_.painter_) p_.painter_->restore();
    }

    // Replaces the transform taken from the painter. It has to come before the records are played,
    // because clips and paths already mapped would not follow a later change.
    void SetBase(const QTransform& base) { base_ = base; }
    // Makes empty slots up front, at most 65535. FreeSlot and Store can still grow the table to
    // that limit when a metafile uses more objects than its header declares.
    void SetObjectCount(std::size_t count) { objects_.assign(std::min<std::size_t>(count, 65535), {}); }
    // Leaves the message and the byte offset in the player and answers false, so a loop can end in
    // one statement. What was drawn before the failure stays on the target.
    bool Fail(const char* what, std::size_t at)
    {
        p_.error_ = std::string(what) + " at byte " + std::to_string(at);
        return false;
    }

    bool PlayWindows(const Metafile& m);
    bool PlayEnhanced(const Metafile& m);

private:
    using Object = MetafilePlayer::Object;
    bool Drawing() const { return p_.mode_ != MetafilePlayer::kMeasure && p_.painter_; }

    // Logical units to the painter's device.
    QTransform Mapping() const
    {
        const MetafileMapping& m = s_.mapping;
        double sx = 1, sy = 1;
        // Modes 2 to 6 have fixed units and a y axis that points up, hence the negative sy. Mode 2
        // counts tenths of a millimetre, 254 to the inch, so 254 units cover 96 pixels at 96 dots
        // per inch.
        switch (m.mode) {
        case 2: sx = p_.dpiX_ / 254.0, sy = -p_.dpiY_ / 254.0; break;
        case 3: sx = p_.dpiX_ / 2540.0, sy = -p_.dpiY_ / 2540.0; break;
        case 4: sx = p_.dpiX_ / 100.0, sy = -p_.dpiY_ / 100.0; break;
        case 5: sx = p_.dpiX_ / 1000.0, sy = -p_.dpiY_ / 1000.0; break;
        case 6: sx = p_.dpiX_ / 1440.0, sy = -p_.dpiY_ / 1440.0; break;
        case 7:
        case 8:
            // Modes 7 and 8 scale the window to the viewport: extents of 1000 and 500 give 0.5. A
            // window extent of 0 would divide by zero, so that axis falls back to 1.
            sx = m.windowExt.x ? static_cast<double>(m.viewportExt.x) / m.windowExt.x : 1.0;
            sy = m.windowExt.y ? static_cast<double>(m.viewportExt.y) / m.windowExt.y : 1.0;
            if (m.mode == 7) {
                // Mode 7 keeps proportions by using the smaller factor on both axes while leaving
                // their directions alone: 2 and -3 become 2 and -2.
                const double s = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(s, sx);
                sy = std::copysign(s, sy);
            }
            break;
        default: break;
        }
        // The translation puts the window origin on the viewport origin. With a factor of 0.5, a
        // window origin of 100 and a viewport origin of 20 it is 20 - 50 = -30, so x = 100 lands
        // on 20.
        QTransform t(sx, 0, 0, sy, m.viewportOrg.x - m.windowOrg.x * sx, m.viewportOrg.y - m.windowOrg.y * sy);
        // Qt applies the left factor first: the world transform, then window to viewport, then the
        // placement on the target. Another order would scale or turn the wrong distances.
        return s_.world * t * base_;
    }

    // Loads the current mapping, pen, brush and background into the painter, and answers false
    // when nothing is to be drawn. Drawing methods call it afresh because Text and ApplyClip leave
    // the painter with another transform. A mapping that is not finite or cannot be inverted is
    // refused here, so callers may rely on its inverse after success.
    bool Prepare()
    {
        if (!Drawing()) return false;
        const QTransform t = Mapping();
        if (!std::isfinite(t.m11()) || !std::isfinite(t.m22()) || !std::isfinite(t.dx()) || !std::isfinite(t.dy()) ||
            !std::isfinite(t.m12()) || !std::isfinite(t.m21()) || !t.isInvertible())
            return false;
        QPainter& g = *p_.painter_;
        g.setTransform(t);
        g.setPen(s_.pen.pen);
        g.setBrush(s_.brush.brush);
        g.setBackground(ToQColor(s_.backColour));
        g.setBackgroundMode(s_.backMode == 2 ? Qt::OpaqueMode : Qt::TransparentMode);
        return true;
    }

    // Regions are in device units, so the transform is reset before the clip is set. It stays
    // reset afterwards; Prepare sets the mapping again before the next drawing.
    void ApplyClip()
    {
        QPainter& g = *p_.painter_;
        g.resetTransform();
        if (s_.clipped) g.setClipRegion(s_.clip);
        else g.setClipRegion(p_.initialRegion_);
    }

    // Under a turning world transform this is the bounding box of the turned rectangle.
    QRect DeviceRect(const QRectF& logical) const { return DeviceBox(Mapping().mapRect(logical)); }

    // Combining with the initial region.
    void SelectClip(const QRegion& region)
    {
        // A record can widen the clip, by a union for instance, so the result is cut here to the
        // region the player started with.
        s_.clip = region.intersected(p_.initialRegion_);
        s_.clipped = true;
        if (Drawing()) ApplyClip();
    }

    void IntersectClip(const QRectF& logical)
    {
        // Without a clip of its own, the state combines with the initial region, since clip may
        // hold an old value.
        const QRegion current = s_.clipped ? s_.clip : p_.initialRegion_;
        SelectClip(current.intersected(DeviceRect(logical.normalized())));
    }

    void ExcludeClip(const QRectF& logical)
    {
        const QRegion current = s_.clipped ? s_.clip : p_.initialRegion_;
        SelectClip(current.subtracted(DeviceRect(logical.normalized())));
    }

    // Mapping two points and subtracting them keeps the scale and turn of the mapping but drops
    // its translation, so a logical distance becomes a device distance. At a factor of 0.5, dx =
    // 10 moves the clip by 5 pixels. Without a clip there is nothing to move, and the initial
    // region stays put.
    void OffsetClip(std::int32_t dx, std::int32_t dy)
    {
        if (!s_.clipped) return;
        const QTransform t = Mapping();
        const QPointF d = t.map(QPointF(dx, dy)) - t.map(QPointF(0, 0));
        if (!std::isfinite(d.x()) || !std::isfinite(d.y())) return;
        QRegion moved = s_.clip;
        moved.translate(static_cast<int>(std::clamp(d.x(), -1e6, 1e6)), static_cast<int>(std::clamp(d.y(), -1e6, 1e6)));
        SelectClip(moved);
    }

    void ResetClip()
    {
        s_.clipped = false;
        if (Drawing()) ApplyClip();
    }

    // The extent step of measuring.
    void ExtentStep()
    {
        // Called for records that count as drawing. An extent that is replaced before such a
        // record arrives leaves no trace in largest_.
        if (!p_.viewportChanged_ && !p_.windowChanged_) return;
        LPoint e{0, 0};
        // A viewport extent with both axes set wins over the window extent. If neither pair is
        // complete, e stays 0 and nothing grows.
        if (p_.viewportExt_.x && p_.viewportExt_.y) e = p_.viewportExt_;
        else if (p_.windowExt_.x && p_.windowExt_.y) e = p_.windowExt_;
        // The axes grow separately: steps with 1000 by 500 and then 400 by 800 give 1000 by 800.
        // Magnitudes are compared because an extent may be negative.
        p_.largest_.x = std::max(p_.largest_.x, Magnitude(e.x));
        p_.largest_.y = std::max(p_.largest_.y, Magnitude(e.y));
        p_.viewportChanged_ = p_.windowChanged_ = false;
    }

    // The changed flag arms the next ExtentStep; the extent itself is kept after that step, so a
    // later scaling record can multiply it.
    void NoteWindowExt(LPoint e)
    {
        p_.windowExt_ = e;
        p_.windowNoted_ = p_.windowChanged_ = true;
    }
    void NoteViewportExt(LPoint e)
    {
        p_.viewportExt_ = e;
        p_.viewportNoted_ = p_.viewportChanged_ = true;
    }

    // The mapping records, in the three modes.
    void SetWindowOrg(std::int32_t x, std::int32_t y)
    {
        if (p_.mode_ == MetafilePlayer::kMeasure) return;
        // In offset mode the origin from the record is shifted by the offset, saturating instead
        // of wrapping.
        if (p_.mode_ == MetafilePlayer::kPlayOffset && !enhanced_) {
            x = AddSat(x, s_.offset.x);
            y = AddSat(y, s_.offset.y);
        }
        s_.mapping.windowOrg = {x, y};
    }

    void SetWindowExt(std::int32_t x, std::int32_t y)
    {
        if (p_.mode_ == MetafilePlayer::kMeasure) return NoteWindowExt({x, y});
        if (p_.mode_ == MetafilePlayer::kPlayOffset && !enhanced_) {
            // The starting window extent is already in place, so the record's extent counts as a
            // ratio to the previous one, not as a value. With a window of 2000, a previous extent
            // of 1000 and a record giving 500, the window becomes 1000, an offset of 100 becomes
            // 50 and the window origin moves by -50.
            if (s_.previousKnown) {
                LPoint& ext = s_.mapping.windowExt;
                ext.x = MulDiv(ext.x, x, s_.previousExt.x);
                ext.y = MulDiv(ext.y, y, s_.previousExt.y);
                const LPoint old = s_.offset;
                s_.offset.x = MulDiv(s_.offset.x, x, s_.previousExt.x);
                s_.offset.y = MulDiv(s_.offset.y, y, s_.previousExt.y);
                s_.mapping.windowOrg.x = AddSat(s_.mapping.windowOrg.x, std::int64_t{s_.offset.x} - old.x);
                s_.mapping.windowOrg.y = AddSat(s_.mapping.windowOrg.y, std::int64_t{s_.offset.y} - old.y);
                // The next record's ratio is taken against this extent, so it may be stored only
                // after the divisions above have used the old one.
                s_.previousExt = {x, y};
                return;
            }
            // The first extent has nothing to be compared with. It is kept as the reference for
            // later ones and then set directly below.
            s_.previousExt = {x, y};
            s_.previousKnown = true;
        }
        s_.mapping.windowExt = {x, y};
    }

    // Multiplies the extent by xn/xd and yn/yd. In offset mode the offset, the window origin and
    // the previous extent follow by the same ratios, so a later SetWindowExt still compares like
    // with like.
    void ScaleWindowExt(std::int32_t xn, std::int32_t xd, std::int32_t yn, std::int32_t yd)
    {
        if (p_.mode_ == MetafilePlayer::kMeasure) {
            return NoteWindowExt({MulDiv(p_.windowExt_.x, xn, xd), MulDiv(p_.windowExt_.y, yn, yd)});
        }
        LPoint& ext = s_.mapping.windowExt;
        ext = {MulDiv(ext.x, xn, xd), MulDiv(ext.y, yn, yd)};
        if (p_.mode_ == MetafilePlayer::kPlayOffset && !enhanced_) {
            const LPoint old = s_.offset;
            s_.offset = {MulDiv(s_.offset.x, xn, xd), MulDiv(s_.offset.y, yn, yd)};
            s_.mapping.windowOrg.x = AddSat(s_.mapping.windowOrg.x, std::int64_t{s_.offset.x} - old.x);
            s_.mapping.windowOrg.y = AddSat(s_.mapping.windowOrg.y, std::int64_t{s_.offset.y} - old.y);
            if (s_.previousKnown) s_.previousExt = {MulDiv(s_.previousExt.x, xn, xd), MulDiv(s_.previousExt.y, yn, yd)};
            else s_.previousExt = {MulDiv(1, xn, xd), MulDiv(1, yn, yd)}, s_.previousKnown = true;
        }
    }

    void ScaleViewportExt(std::int32_t xn, std::int32_t xd, std::int32_t yn, std::int32_t yd)
    {
        if (p_.mode_ == MetafilePlayer::kMeasure)
            return NoteViewportExt({MulDiv(p_.viewportExt_.x, xn, xd), MulDiv(p_.viewportExt_.y, yn, yd)});
        LPoint& ext = s_.mapping.viewportExt;
        ext = {MulDiv(ext.x, xn, xd), MulDiv(ext.y, yn, yd)};
    }

    void SaveDC()
    {
        if (p_.mode_ == MetafilePlayer::kMeasure) return;
        // A save past the limit is dropped without an error, which bounds the memory that saves
        // can take. The restore that belongs to it then finds an older state.
        if (saved_.size() >= MetafilePlayer::kMaxSavedStates) return;
        saved_.push_back(s_);
    }

    // A negative level counts back from the newest state and a positive one up from the oldest,
    // starting at 1. With three saved states, -1 gives index 2 and 2 gives index 1; a level
    // outside the stack gives the oldest. The restored state and those above it leave the stack.
    // The clip has to be set on the painter again here, as Prepare does not load it.
    void RestoreDC(std::int32_t level)
    {
        if (p_.mode_ == MetafilePlayer::kMeasure || saved_.empty()) return;
        const auto count = static_cast<std::int64_t>(saved_.size());
        std::int64_t index;  // 0-based from the bottom
        if (level < 0) index = count + level;
        else index = static_cast<std::int64_t>(level) - 1;
        if (index < 0 || index >= count) index = 0;
        s_ = saved_[static_cast<std::size_t>(index)];
        saved_.resize(static_cast<std::size_t>(index));
        if (Drawing()) ApplyClip();
    }

    // Objects.
    std::size_t FreeSlot()
    {
        // The Windows records that create objects carry no index: a new object takes the lowest
        // free slot, and later select and delete records count on that. With slots 0 to 2 filled
        // and slot 1 deleted, the next object gets 1.
        for (std::size_t i = 0; i < objects_.size(); ++i)
            if (objects_[i].kind == Object::None) return i;
        if (objects_.size() < 65535) {
            objects_.emplace_back();
            return objects_.size() - 1;
        }
        // SIZE_MAX stands for no slot. Store ignores it, so the object is lost but playing goes
        // on.
        return SIZE_MAX;
    }
    // Enhanced metafiles name the slot themselves, perhaps past the count in their header, so the
    // table grows to fit, below the limit of 65535. A slot already in use is overwritten.
    void Store(std::size_t index, Object o)
    {
        if (index == SIZE_MAX) return;
        if (index >= objects_.size()) {
            if (index >= 65535) return;
            objects_.resize(index + 1);
        }
        objects_[index] = std::move(o);
    }
    // The kind stored in the object decides what it replaces, and an empty slot changes nothing. A
    // region becomes the clip under the mapping in force at this moment. A palette goes to the
    // player, not into the state, so RestoreDC does not bring back the one before.
    void Select(const Object& o)
    {
        switch (o.kind) {
        case Object::Pen: s_.pen = o; break;
        case Object::Brush: s_.brush = o; break;
        case Object::Font: s_.font = o; break;
        case Object::Palette: p_.palette_ = o.palette; break;
        case Object::Region: SelectClip(QRegion(DeviceRect(o.region))); break;
        default: break;
        }
    }
    // The top bit marks a stock object: 0x80000007 is stock object 7, the black pen. Indexes from
    // Windows metafiles are 16 bits wide and cannot have it set. An index past the table is
    // ignored.
    void SelectIndex(std::uint32_t index)
    {
        if (index & 0x80000000u) return SelectStock(index & 0x7FFFFFFFu);
        if (index < objects_.size()) Select(objects_[index]);
    }
    // 0 to 4 are solid brushes from white to black, 5 is the empty brush, 6 and 7 are the white
    // and black pens and 8 is the empty pen. Higher numbers, such as the stock fonts, leave the
    // selection as it is.
    void SelectStock(std::uint32_t stock)
    {
        Object o;
        if (stock <= 5) {
            static const int greys[] = {255, 192, 128, 64, 0};
            o.kind = Object::Brush;
            o.brush = stock == 5 ? QBrush(Qt::NoBrush) : QBrush(QColor(greys[stock], greys[stock], greys[stock]));
        } else if (stock <= 8) {
            o.kind = Object::Pen;
            o.pen = stock == 8 ? QPen(Qt::NoPen) : QPen(stock == 6 ? Qt::white : Qt::black, 0);
        } else {
            return;
        }
        Select(o);
    }
    // Empties the slot so that it can be filled again; a copy already selected stays in use.
    void Delete(std::uint32_t index)
    {
        if (index < objects_.size()) objects_[index] = {};
    }

    // The low four bits of the style choose the pattern: 0 to 4 index the table below, 5 means no
    // line and others stay solid. The bits above them are ignored, and the width is held to
    // 1048576.
    static Object MakePen(std::uint32_t style, std::int32_t width, Colour colour)
    {
        Object o;
        o.kind = Object::Pen;
        const std::uint32_t kind = style & 0xF;
        if (kind == 5) {
            o.pen = QPen(Qt::NoPen);
            return o;
        }
        o.pen = QPen(ToQColor(colour), std::min(Magnitude(width), 1 << 20));
        static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
        // Dashes only on thin pens, as the system draws them.
        if (kind < 5 && width <= 1) o.pen.setStyle(styles[kind]);
        o.pen.setCapStyle(Qt::FlatCap);
        return o;
    }
    // Style 1 is empty and style 2 is hatched. Other styles become a solid fill of the colour, as
    // does a hatch number above 5, which would otherwise read past the table.
    static Object MakeBrush(std::uint32_t style, Colour colour, std::uint32_t hatch)
    {
        Object o;
        o.kind = Object::Brush;
        if (style == 1) {
            o.brush = QBrush(Qt::NoBrush);
        } else if (style == 2) {
            static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                     Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
            o.brush = QBrush(ToQColor(colour), hatch < 6 ? hatches[hatch] : Qt::SolidPattern);
        } else {
            o.brush = QBrush(ToQColor(colour));
        }
        return o;
    }
    // A weight of 0 means the default and becomes 400; other weights are held to the 1 to 1000
    // that Qt accepts. The size is left to Text, which knows the mapping.
    Object MakeFont(std::int32_t height, std::int32_t escapement, std::int32_t weight, bool italic, bool underline, bool strikeout,
                    const QString& face)
    {
        Object o;
        o.kind = Object::Font;
        o.font = QFont(face.isEmpty() ? QStringLiteral("Liberation Sans") : face);
        o.fontHeight = height;
        o.escapement = escapement;
        o.font.setWeight(static_cast<QFont::Weight>(std::clamp(weight == 0 ? 400 : weight, 1, 1000)));
        o.font.setItalic(italic);
        o.font.setUnderline(underline);
        o.font.setStrikeOut(strikeout);
        return o;
    }

    // Drawing in logical units.
    void AddToPath(const QPainterPath& logical)
    {
        // A path is gathered in device units because the mapping may change between the records
        // that build it.
        const QTransform t = Mapping();
        if (t.isInvertible()) path_.addPath(t.map(logical));
    }
    // Charges points to a budget of 16777216 for the whole run. A shape that does not fit is
    // skipped whole and costs nothing, so smaller ones after it can still be drawn.
    bool Spend(std::size_t points)
    {
        if (points > pointBudget_) return false;
        pointBudget_ -= points;
        return true;
    }
    void Polygon(const QPolygonF& poly)
    {
        if (!Spend(static_cast<std::size_t>(poly.size()))) return;
        // While a path is open the shape is added to it and nothing is drawn yet. The other shape
        // methods branch the same way.
        if (inPath_) {
            QPainterPath path;
            path.addPolygon(poly);
            path.closeSubpath();
            return AddToPath(path);
        }
        if (Prepare()) p_.painter_->drawPolygon(poly, s_.fill);
    }
    void Polyline(const QPolygonF& poly)
    {
        if (!Spend(static_cast<std::size_t>(poly.size()))) return;
        if (inPath_) {
            QPainterPath path;
            path.addPolygon(poly);
            return AddToPath(path);
        }
        if (Prepare()) p_.painter_->drawPolyline(poly);
    }
    void PolyPolygon(const std::vector<QPolygonF>& polys)
    {
        // One path holds the polygons together, so the fill rule decides what happens where they
        // overlap: two nested squares leave a hole under the odd-even rule. Drawn one by one, the
        // inner square would be filled.
        QPainterPath path;
        path.setFillRule(s_.fill);
        std::size_t points = 0;
        for (const QPolygonF& poly : polys) {
            path.addPolygon(poly);
            path.closeSubpath();
            points += static_cast<std::size_t>(poly.size());
        }
        if (!Spend(points)) return;
        if (inPath_) return AddToPath(path);
        if (Prepare()) p_.painter_->drawPath(path);
    }
    // A curve needs three more points after its start. With the start in the list, 7 points give
    // two curves; from the current position, 6 do. Points left over at the end are ignored. With
    // fromCurrent the position moves to the end of the last curve, even while a path is being
    // gathered.
    void Bezier(const QPolygonF& poly, bool fromCurrent)
    {
        if (!Spend(static_cast<std::size_t>(poly.size()))) return;
        QPainterPath path;
        int i = 0;
        if (fromCurrent) {
            path.moveTo(s_.position.x, s_.position.y);
        } else {
            if (poly.isEmpty()) return;
            path.moveTo(poly[0]);
            i = 1;
        }
        for (; i + 2 < poly.size(); i += 3) path.cubicTo(poly[i], poly[i + 1], poly[i + 2]);
        const QPointF end = path.currentPosition();
        if (fromCurrent) s_.position = {static_cast<std::int32_t>(end.x()), static_cast<std::int32_t>(end.y())};
        if (inPath_) return AddToPath(path);
        // drawPath would also fill the area under the curve with the brush, so the path is stroked
        // instead.
        if (Prepare()) p_.painter_->strokePath(path, s_.pen.pen);
    }
    void LineTo(std::int32_t x, std::int32_t y)
    {
        QPolygonF line;
        line << QPointF(s_.position.x, s_.position.y) << QPointF(x, y);
        s_.position = {x, y};
        Polyline(line);
    }
    // Kind 0 is a rectangle, 1 an ellipse and 2 a rounded rectangle. rw and rh are the full width
    // and height of the corner ellipse while Qt takes radii, so they are halved.
    void Shape(int kind, QRectF r, std::int32_t rw = 0, std::int32_t rh = 0)
    {
        QPainterPath path;
        const QRectF box = r.normalized();
        if (kind == 0) path.addRect(box);
        else if (kind == 1) path.addEllipse(box);
        else path.addRoundedRect(box, std::fabs(static_cast<double>(rw)) / 2.0, std::fabs(static_cast<double>(rh)) / 2.0);
        if (inPath_) return AddToPath(path);
        if (Prepare()) p_.painter_->drawPath(path);
    }
    // Arc (0), chord (1) or pie (2) on the ellipse in r from the start
    // point's angle counter-clockwise to the end point's.
    void ArcShape(int kind, QRectF r, QPointF start, QPointF end)
    {
        const QRectF box = r.normalized();
        if (box.isEmpty()) return;
        const QPointF c = box.center();
        // Qt counts angles counter-clockwise from three o'clock while y grows downwards, so the y
        // difference is taken the other way round. A point straight above the centre gives 90
        // degrees.
        const double a0 = std::atan2(c.y() - start.y(), start.x() - c.x()) * 180 / M_PI;
        double a1 = std::atan2(c.y() - end.y(), end.x() - c.x()) * 180 / M_PI;
        double sweep = a1 - a0;
        // A sweep that is not positive goes the long way round: from 90 to 0 degrees gives -90 +
        // 360 = 270. Equal angles give the full ellipse.
        if (sweep <= 0) sweep += 360;
        QPainterPath path;
        if (kind == 2) {
            path.moveTo(c);
            path.arcTo(box, a0, sweep);
            path.closeSubpath();
        } else {
            path.arcMoveTo(box, a0);
            path.arcTo(box, a0, sweep);
            if (kind == 1) path.closeSubpath();
        }
        if (inPath_) return AddToPath(path);
        if (!Prepare()) return;
        if (kind == 0) p_.painter_->strokePath(path, s_.pen.pen);
        else p_.painter_->drawPath(path);
    }

    void FillRect(const QRectF& logical, const QBrush& brush)
    {
        if (!Prepare()) return;
        p_.painter_->fillRect(logical.normalized(), brush);
    }

    // A block transfer: the raster operations that only fill (black,
    // white, the brush) fill; any other copies the source.
    void Blit(std::uint32_t rop, const QRectF& dest, const QImage& image, QRectF source)
    {
        // The upper 16 bits name the operation: 0x00CC0020 gives 0xCC, which falls through to the
        // copy. 0xAA leaves the target as it is. The filling operations come before the image test
        // because they need no image.
        const std::uint32_t op = rop >> 16;
        if (op == 0x00) return FillRect(dest, Qt::black);
        if (op == 0xFF) return FillRect(dest, Qt::white);
        if (op == 0xF0) return FillRect(dest, s_.brush.brush);
        if (op == 0xAA) return;
        if (image.isNull() || !Prepare()) return;
        QImage picture = image;
        // A negative width or height asks for a mirrored picture. The image is flipped and the
        // source rectangle moved to the matching place: in a picture 100 wide, a part at 10 with
        // width 30 is found at 100 - 10 - 30 = 60 after the flip.
        const bool flipX = dest.width() < 0, flipY = dest.height() < 0;
        if (flipX || flipY) {
            picture = picture.mirrored(flipX, flipY);
            if (flipX) source.moveLeft(picture.width() - source.left() - source.width());
            if (flipY) source.moveTop(picture.height() - source.top() - source.height());
        }
        p_.painter_->drawImage(dest.normalized(), picture, source.normalized());
    }

    // Text at a reference point in logical units, upright whatever way
    // the axes point.
    void Text(std::int32_t x, std::int32_t y, const QString& text, std::uint32_t options, const QRectF* box)
    {
        if (inPath_ || text.isEmpty() || !Prepare()) return;
        // FillRect works in logical units, so this has to come before the transform is reset
        // below.
        if ((options & 2) && box) FillRect(*box, QBrush(ToQColor(s_.backColour)));
        QPainter& g = *p_.painter_;
        const QTransform t = Mapping();
        bool updateCp = (s_.textAlign & 1) != 0;
        const QPointF origin = t.map(updateCp ? QPointF(s_.position.x, s_.position.y) : QPointF(x, y));
        // The lengths of the mapped axes give the scale without direction or turn. Text is then
        // drawn under a reset transform with a font sized in device pixels, which keeps the
        // letters upright when the y axis points up.
        const double sx = std::hypot(t.m11(), t.m12());
        const double sy = std::hypot(t.m21(), t.m22());
        QFont font = s_.font.font;
        const std::int32_t height = s_.font.fontHeight;
        // Height 0 takes twelve points, which is 16 pixels at 96 dots per inch. Other heights are
        // logical and scale with the mapping.
        const double pixels = height == 0 ? 12.0 * p_.dpiY_ / 72.0 : std::fabs(static_cast<double>(height)) * sy;
        // Written as a negated range so that a value that is not a number is refused too.
        if (!(pixels >= 0.5 && pixels < 20000)) return;
        // A positive height covers the whole cell, so four fifths of it is used for the
        // characters: 20 at scale 1 gives 16 pixels, while -20 gives 20.
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels * (height > 0 ? 0.8 : 1.0)))));
        g.resetTransform();
        g.setFont(font);
        g.setPen(ToQColor(s_.textColour));
        const QFontMetricsF metrics(font);
        const double width = metrics.horizontalAdvance(text);
        double dx = 0, dy = 0;
        switch (s_.textAlign & 6) {
        case 2: dx = -width; break;
        case 6: dx = -width / 2; break;
        default: break;
        }
        // drawText takes the baseline. A reference point at the top puts the baseline one ascent
        // lower, one at the bottom puts it one descent higher, and otherwise the point lies on the
        // baseline.
        if ((s_.textAlign & 24) == 0) dy = metrics.ascent();
        else if ((s_.textAlign & 24) == 8) dy = -metrics.descent();
        g.translate(origin);
        // Moving to the origin first makes the text turn about its reference point. Qt turns
        // clockwise for positive angles, hence the minus sign: 900 gives -90 degrees.
        if (s_.font.escapement) g.rotate(-s_.font.escapement / 10.0);
        // With option 2 the box has been filled above, so the background behind the letters is not
        // painted a second time.
        if (s_.backMode == 2 && !(options & 2))
            g.fillRect(QRectF(dx, dy - metrics.ascent(), width, metrics.height()), ToQColor(s_.backColour));
        g.drawText(QPointF(dx, dy), text);
        // The width is in device pixels and the position is logical, so the width is divided by
        // the scale: 80 pixels at 0.5 move it by 160.
        if (updateCp && sx > 0) s_.position.x = AddSat(s_.position.x, static_cast<std::int64_t>(std::clamp(width / sx, 0.0, kFar)));
    }

    bool WindowsRecord(std::uint16_t function, const Rec& r);
    bool EnhancedRecord(std::uint32_t type, const Rec& r);

    MetafilePlayer& p_;
    bool enhanced_;
    MetafilePlayer::State s_;
    std::vector<MetafilePlayer::State> saved_;
    std::vector<Object> objects_;
    QTransform base_;
    QPainterPath path_;
    bool inPath_ = false;
    // Shared by the pattern brushes and block transfers of the run; DecodeDib lowers it through a
    // reference.
    std::uint64_t bitmapBudget_ = MetafilePlayer::kMaxBitmapPixels;
    std::size_t pointBudget_ = 1u << 24;
};

// A Windows metafile record's parameters start after its size and number.
bool MetafileRun::WindowsRecord(std::uint16_t function, const Rec& r)
{
    const bool measuring = p_.mode_ == MetafilePlayer::kMeasure;
    // Reads parameter word i, signed, after the six bytes of size and number. The mapping records
    // store their parameters last first, so an origin has its y in W(0) and its x in W(1).
    auto W = [&](std::size_t i) { return static_cast<std::int32_t>(r.I16(6 + 2 * i)); };
    auto need = [&](std::size_t words) { return r.Has(6, 2 * words); };
    // This switch holds the records that measuring handles in its own way or ignores; they return
    // here and do not reach the extent step below. Answering false means that a record is too
    // short for its parameters, which ends the playing as malformed.
    switch (function) {
    case 0x001E: SaveDC(); return true;
    case 0x0127:
        if (!need(1)) return false;
        RestoreDC(W(0));
        return true;
    case 0x012C:  // select clip region
        if (measuring) return true;
        if (!need(1)) return false;
        // Slot numbers are unsigned, so the signed word is cast back: -1 stands for slot 65535,
        // not for a negative index. A slot that holds no region takes the clip back to the initial
        // region.
        if (static_cast<std::uint16_t>(W(0)) < objects_.size() && objects_[static_cast<std::uint16_t>(W(0))].kind == Object::Region)
            Select(objects_[static_cast<std::uint16_t>(W(0))]);
        else ResetClip();
        return true;
    case 0x020B:
        if (!need(2)) return false;
        SetWindowOrg(W(1), W(0));
        return true;
    case 0x020C:
        if (!need(2)) return false;
        SetWindowExt(W(1), W(0));
        return true;
    case 0x020D:
        if (!need(2)) return false;
        if (!measuring) s_.mapping.viewportOrg = {W(1), W(0)};
        return true;
    case 0x020E:
        if (!need(2)) return false;
        if (measuring) NoteViewportExt({W(1), W(0)});
        else s_.mapping.viewportExt = {W(1), W(0)};
        return true;
    case 0x020F:
        if (!need(2)) return false;
        if (!measuring) {
            s_.mapping.windowOrg.x = AddSat(s_.mapping.windowOrg.x, W(1));
            s_.mapping.windowOrg.y = AddSat(s_.mapping.windowOrg.y, W(0));
        }
        return true;
    case 0x0220:
        if (!need(2)) return false;
        if (!measuring) OffsetClip(W(1), W(0));
        return true;
    case 0x0234:
        if (!need(1)) return false;
        if (!measuring) SelectIndex(static_cast<std::uint16_t>(W(0)));
        return true;
    case 0x0410:
        if (!need(4)) return false;
        // The stored order is yd, yn, xd, xn, so the words are passed from last to first.
        ScaleWindowExt(W(3), W(2), W(1), W(0));
        return true;
    case 0x0412:
        if (!need(4)) return false;
        ScaleViewportExt(W(3), W(2), W(1), W(0));
        return true;
    case 0x0416:
        if (!need(4)) return false;
        // Measuring takes the size of the clip rectangle as a window extent: a left edge of 10 and
        // a right edge of 110 give 100.
        if (measuring) NoteWindowExt({W(1) - W(3), W(0) - W(2)});
        else IntersectClip(Corners(W(3), W(2), W(1), W(0)));
        return true;
    case 0x0626: {
        if (!need(2)) return false;
        if (measuring) return ExtentStep(), true;
        const std::uint16_t escape = static_cast<std::uint16_t>(W(0));
        const std::uint16_t bytes = static_cast<std::uint16_t>(W(1));
        if (!r.Has(10, bytes)) return false;
        // PostScript data, PostScript ignore and pass-through are dropped;
        // other escapes have nothing to draw here.
        (void)escape;
        return true;
    }
    default: break;
    }
    // While measuring, a record that gets this far counts as drawing, so the extents noted before
    // it are now taken in.
    if (measuring) {
        ExtentStep();
        return true;
    }
    switch (function) {
    case 0x0103:
        if (!need(1)) return false;
        s_.mapping.mode = W(0);
        return true;
    case 0x0211:
        if (!need(2)) return false;
        s_.mapping.viewportOrg.x = AddSat(s_.mapping.viewportOrg.x, W(1));
        s_.mapping.viewportOrg.y = AddSat(s_.mapping.viewportOrg.y, W(0));
        return true;
    case 0x0201:
    case 0x0209:
        if (!r.Has(6, 4)) return false;
        (function == 0x0201 ? s_.backColour : s_.textColour) = r.U32(6) & 0xFFFFFF;
        return true;
    case 0x0102:
        if (!need(1)) return false;
        s_.backMode = W(0);
        return true;
    case 0x0106:
        if (!need(1)) return false;
        s_.fill = W(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        return true;
    case 0x012E:
        if (!need(1)) return false;
        s_.textAlign = static_cast<std::uint16_t>(W(0));
        return true;
    case 0x02FA:
        if (!r.Has(6, 10)) return false;
        // The pen's width is stored as a point. Its x is W(1) at byte 8; the y after it is not
        // used but puts the colour at byte 12.
        Store(FreeSlot(), MakePen(static_cast<std::uint16_t>(W(0)), W(1), r.U32(12) & 0xFFFFFF));
        return true;
    case 0x02FC:
        if (!r.Has(6, 8)) return false;
        Store(FreeSlot(), MakeBrush(static_cast<std::uint16_t>(W(0)), r.U32(8) & 0xFFFFFF, r.U16(12)));
        return true;
    case 0x02FB: {
        if (!r.Has(6, 18)) return false;
        QString face;
        // The face name starts at byte 24 and takes up to 32 bytes. The record may end sooner and
        // the name may lack a closing zero, so the loop stops at whichever limit comes first.
        for (std::size_t i = 24; i < std::min<std::size_t>(r.n, 56) && r.d[i]; ++i) face += QChar(r.d[i]);
        Store(FreeSlot(), MakeFont(W(0), W(2), W(4), r.d[16] != 0, r.d[17] != 0, r.d[18] != 0, face));
        return true;
    }
    case 0x00F7: {
        if (!need(2)) return false;
        const std::uint16_t count = static_cast<std::uint16_t>(W(1));
        // The entries start at byte 10, after two words, and take four bytes apiece; the fourth
        // byte is not kept.
        if (!r.Has(10, 4 * static_cast<std::size_t>(count))) return false;
        Object o;
        o.kind = Object::Palette;
        for (std::size_t i = 0; i < count; ++i) o.palette.push_back(Rgb(r.d[10 + 4 * i], r.d[11 + 4 * i], r.d[12 + 4 * i]));
        Store(FreeSlot(), std::move(o));
        return true;
    }
    case 0x06FF: {
        // A region: its bounding box stands for it.
        if (!need(11)) return false;
        Object o;
        o.kind = Object::Region;
        o.region = Corners(W(7), W(8), W(9) - 1.0, W(10) - 1.0);
        Store(FreeSlot(), std::move(o));
        return true;
    }
    case 0x0142:
    case 0x01F9: {
        // Pattern brushes: the pattern's bitmap when it can be read, else grey.
        Object o = MakeBrush(0, Rgb(128, 128, 128), 0);
        if (function == 0x0142 && need(2)) {
            // need(2) has made sure of the first 10 bytes, so r.n - 10 cannot wrap.
            const QImage pattern = DecodePackedDib(r.d + 10, r.n - 10, bitmapBudget_);
            if (!pattern.isNull()) o.brush = QBrush(pattern);
        }
        // The brush is stored even when its bitmap could not be read. Leaving the slot free would
        // shift the numbers of the objects created after it.
        Store(FreeSlot(), std::move(o));
        return true;
    }
    case 0x012D:
        if (!need(1)) return false;
        SelectIndex(static_cast<std::uint16_t>(W(0)));
        return true;
    case 0x01F0:
        if (!need(1)) return false;
        Delete(static_cast<std::uint16_t>(W(0)));
        return true;
    case 0x0214:
        if (!need(2)) return false;
        s_.position = {W(1), W(0)};
        return true;
    case 0x0213:
        if (!need(2)) return false;
        LineTo(W(1), W(0));
        return true;
    case 0x041B:
    case 0x0418:
        if (!need(4)) return false;
        Shape(function == 0x041B ? 0 : 1, Corners(W(3), W(2), W(1), W(0)));
        return true;
    case 0x061C:
        if (!need(6)) return false;
        Shape(2, Corners(W(5), W(4), W(3), W(2)), W(1), W(0));
        return true;
    case 0x0817:
    case 0x0830:
    case 0x081A:
        if (!need(8)) return false;
        ArcShape(function == 0x0817   ? 0
                 : function == 0x0830 ? 1
                                      : 2,
                 Corners(W(7), W(6), W(5), W(4)), QPointF(W(3), W(2)), QPointF(W(1), W(0)));
        return true;
    case 0x0324:
    case 0x0325: {
        if (!need(1)) return false;
        const std::int32_t count = W(0);
        // The points start at byte 8, after the count, and take four bytes apiece, so a triangle
        // needs a record of at least 20 bytes.
        if (count < 0 || !r.Has(8, 4 * static_cast<std::size_t>(count))) return false;
        QPolygonF poly;
        for (std::int32_t i = 0; i < count; ++i) poly << QPointF(W(1 + 2 * i), W(2 + 2 * i));
        function == 0x0324 ? Polygon(poly) : Polyline(poly);
        return true;
    }
    case 0x0538: {
        if (!need(1)) return false;
        const std::int32_t polys = W(0);
        if (polys < 0 || !need(1 + static_cast<std::size_t>(polys))) return false;
        // A word index that starts after the counts and moves on with the points. With two
        // polygons of 3 and 4 points the first starts at word 3 and the second at 3 + 6 = 9.
        std::size_t at = 1 + static_cast<std::size_t>(polys);
        std::vector<QPolygonF> all;
        for (std::int32_t k = 0; k < polys; ++k) {
            const std::int32_t count = W(1 + static_cast<std::size_t>(k));
            // Tested before reading, because a read past the end answers 0 and would put false
            // points at the origin.
            if (count < 0 || !need(at + 2 * static_cast<std::size_t>(count))) return false;
            QPolygonF poly;
            for (std::int32_t i = 0; i < count; ++i, at += 2) poly << QPointF(W(at), W(at + 1));
            all.push_back(std::move(poly));
        }
        PolyPolygon(all);
        return true;
    }
    case 0x0521: {
        if (!need(1)) return false;
        const std::int32_t count = W(0);
        // The text is padded to an even length: 5 characters take 6 bytes, which puts y at byte 14
        // and x at byte 16.
        const std::size_t padded = (static_cast<std::size_t>(std::max(count, 0)) + 1) & ~std::size_t(1);
        if (count < 0 || !r.Has(8, padded + 4)) return false;
        QString text = QString::fromLatin1(reinterpret_cast<const char*>(r.d + 8), count);
        Text(r.I16(8 + padded + 2), r.I16(8 + padded), text, 0, nullptr);
        return true;
    }
    case 0x0A32: {
        if (!need(4)) return false;
        const std::int32_t count = W(2);
        const std::uint16_t options = static_cast<std::uint16_t>(W(3));
        std::size_t at = 14;
        QRectF box;
        // The record holds a rectangle only with option 2 or 4. Its eight bytes move the text from
        // byte 14 to byte 22.
        const bool hasBox = (options & 6) != 0;
        if (hasBox) {
            if (!r.Has(at, 8)) return false;
            box = Corners(r.I16(at), r.I16(at + 2), r.I16(at + 4) - 1.0, r.I16(at + 6) - 1.0);
            at += 8;
        }
        if (count < 0 || !r.Has(at, static_cast<std::size_t>(count))) return false;
        Text(W(1), W(0), QString::fromLatin1(reinterpret_cast<const char*>(r.d + at), count), options, hasBox ? &box : nullptr);
        return true;
    }
    case 0x0F43:
    case 0x0B41:
    case 0x0940:
    case 0x061D: {
        // Stretched and plain bitmaps from packed bitmaps, and pattern fills.
        if (!r.Has(6, 4)) return false;
        const std::uint32_t rop = r.U32(6);
        std::size_t words;  // parameter words after the raster operation
        bool bitmap = true;
        if (function == 0x0F43) words = 9;
        else if (function == 0x0B41) words = 8;
        else if (function == 0x0940) words = 6;
        else words = 4, bitmap = false;
        const std::size_t fixed = 10 + 2 * words;
        if (!r.Has(10, 2 * words)) return false;
        // The smallest bitmap header takes 12 bytes, so a record with less room after its
        // parameters has no bitmap. The reserved word lies before the size and position, which are
        // therefore still found by counting back from the last word.
        if (function != 0x061D && r.n < fixed + 12) bitmap = false, words += 1;  // no bitmap: a reserved word
        if (!r.Has(10, 2 * words)) return false;
        auto P = [&](std::size_t i) { return static_cast<std::int32_t>(r.I16(10 + 2 * i)); };
        QRectF dest;
        QRectF source;
        // The four layouts end alike, with height, width, y and x, so the target is read backwards
        // from the last word.
        std::size_t last = words - 1;
        dest = QRectF(P(last), P(last - 1), 0, 0);
        if (function == 0x0940 || function == 0x061D) {
            dest.setWidth(P(last - 2));
            dest.setHeight(P(last - 3));
        } else {
            dest.setWidth(P(last - 2));
            dest.setHeight(P(last - 3));
        }
        if (!bitmap) {
            Blit(rop, dest, QImage(), QRectF());
            return true;
        }
        const std::size_t dib = 10 + 2 * words;
        const QImage image = DecodePackedDib(r.d + dib, r.n - dib, bitmapBudget_);
        // A bitmap that cannot be read, or that exceeds the budget, is left out and the playing
        // goes on.
        if (image.isNull()) return true;
        std::int32_t sx, sy, sw, sh;
        if (function == 0x0940) {
            sx = P(1), sy = P(0), sw = dest.width(), sh = dest.height();
        } else {
            // 0x0F43 has one more word in front of the source rectangle, which moves its fields by
            // one.
            const std::size_t base = function == 0x0F43 ? 1 : 0;
            sh = P(base), sw = P(base + 1), sy = P(base + 2), sx = P(base + 3);
        }
        // Rows of the source count from the bitmap's bottom.
        source = QRectF(sx, static_cast<double>(image.height()) - sy - sh, sw, sh);
        Blit(rop, dest, image, source);
        return true;
    }
    case 0x0415:
        if (!need(4)) return false;
        ExcludeClip(Corners(W(3), W(2), W(1), W(0)));
        return true;
    default: return true;  // records with nothing to draw here
    }
}

// Walks the records that follow the header. A record begins with its size in words, as 32 bits,
// and a 16-bit function number; function 0 ends the picture. A failure stops at the offending
// record and reports its byte offset.
bool MetafileRun::PlayWindows(const Metafile& m)
{
    WmfHeader header;
    if (!ReadWmfHeader(m, header)) return Fail("not a Windows metafile", 0);
    SetObjectCount(header.objects);
    const std::uint8_t* d = m.bytes.data();
    const std::size_t size = m.bytes.size();
    std::size_t at = static_cast<std::size_t>(header.headerWords) * 2;
    std::uint32_t records = 0;
    while (at < size) {
        if (++records > MetafilePlayer::kMaxRecords) return Fail("too many records", at);
        if (size - at < 6) return Fail("record cut short", at);
        // Widened to 64 bits before doubling, since a large 32-bit word count could otherwise wrap
        // to a small, plausible size.
        const std::uint64_t bytes = static_cast<std::uint64_t>(ReadU32(d, size, at)) * 2;
        const std::uint16_t function = ReadU16(d, size, at + 4);
        // The size includes the six bytes of size and number, so a smaller one is malformed; a
        // size of 0 would also keep the loop in place for ever.
        if (bytes < 6 || bytes > size - at) return Fail("record size past the end", at);
        if (function == 0) return true;
        const Rec rec{d + at, static_cast<std::size_t>(bytes)};
        if (!WindowsRecord(function, rec)) return Fail("malformed record", at);
        at += static_cast<std::size_t>(bytes);
    }
    // No end record: everything there was has been played.
    return true;
}

bool MetafileRun::EnhancedRecord(std::uint32_t type, const Rec& r)
{
    const bool measuring = p_.mode_ == MetafilePlayer::kMeasure;
    // L(i) is the 32-bit value i places after the eight bytes of type and size, so L(4) is at byte
    // 24. In these records x comes before y.
    auto L = [&](std::size_t i) { return r.I32(8 + 4 * i); };
    auto need = [&](std::size_t longs) { return r.Has(8, 4 * longs); };
    auto rect = [&](std::size_t i) { return Corners(L(i), L(i + 1), L(i + 2), L(i + 3)); };
    switch (type) {
    case 9:
    case 10:
    case 11:
    case 12:
        if (!need(2)) return false;
        if (type == 9) SetWindowExt(L(0), L(1));
        if (type == 10) SetWindowOrg(L(0), L(1));
        // Both arms of the conditional have to be void, hence the cast around the assignment.
        if (type == 11) measuring ? NoteViewportExt({L(0), L(1)}) : void(s_.mapping.viewportExt = {L(0), L(1)});
        if (type == 12 && !measuring) s_.mapping.viewportOrg = {L(0), L(1)};
        return true;
    case 26:
        if (!need(2)) return false;
        if (!measuring) OffsetClip(L(0), L(1));
        return true;
    case 30:
        if (!need(4)) return false;
        if (!measuring) IntersectClip(Corners(L(0), L(1), L(2), L(3)));
        return true;
    case 31:
    case 32:
        if (!need(4)) return false;
        type == 32 ? ScaleWindowExt(L(0), L(1), L(2), L(3)) : ScaleViewportExt(L(0), L(1), L(2), L(3));
        return true;
    case 33: SaveDC(); return true;
    case 34:
        if (!need(1)) return false;
        RestoreDC(L(0));
        return true;
    case 48:
        if (!need(1)) return false;
        if (!measuring) SelectIndex(r.U32(8));
        return true;
    default: break;
    }
    if (measuring) {
        // The record types that count as drawing while measuring. Others, such as those that
        // create or select objects, leave a noted extent waiting for the next of these.
        static const std::uint8_t stepping[] = {2,  3,  4,  5,  6,  7,  8,  15, 27, 28, 41, 42, 43, 44, 45, 46, 47,
                                                53, 54, 55, 56, 59, 60, 61, 62, 63, 64, 65, 66, 71, 72, 73, 74, 76,
                                                77, 78, 79, 80, 81, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 96, 97};
        if (std::find(std::begin(stepping), std::end(stepping), type) != std::end(stepping)) ExtentStep();
        return true;
    }
    switch (type) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 85:
    case 86:
    case 87:
    case 88:
    case 89: {
        // Types 85 to 89 are types 2 to 6 with 16-bit coordinates. Taking 83 off maps one onto the
        // other below: 86 becomes 3, a polygon.
        const bool small = type >= 85;
        if (!need(5)) return false;
        const std::uint32_t count = r.U32(24);
        const std::size_t each = small ? 4 : 8;
        // Dividing the room that is left, instead of multiplying the count, cannot overflow.
        // need(5) has made sure of the 28 bytes before the points, so the subtraction cannot wrap.
        if (count > (r.n - 28) / each) return false;
        QPolygonF poly;
        poly.reserve(static_cast<qsizetype>(count));
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t at = 28 + each * i;
            poly << (small ? QPointF(r.I16(at), r.I16(at + 2)) : QPointF(r.I32(at), r.I32(at + 4)));
        }
        const std::uint32_t kind = small ? type - 83 : type;
        if (kind == 2 || kind == 5) {
            Bezier(poly, kind == 5);
        } else if (kind == 3) {
            Polygon(poly);
        } else if (kind == 4) {
            Polyline(poly);
        } else {
            // Lines drawn from the current position: it becomes the first point, and the last
            // point of the record becomes the new position.
            QPolygonF from;
            from << QPointF(s_.position.x, s_.position.y) << poly;
            if (!poly.isEmpty()) s_.position = {static_cast<std::int32_t>(poly.back().x()), static_cast<std::int32_t>(poly.back().y())};
            Polyline(from);
        }
        return true;
    }
    case 7:
    case 8:
    case 90:
    case 91: {
        const bool small = type >= 90;
        if (!need(6)) return false;
        // The number of polygons and the total of points are followed by a count per polygon and
        // then the points. Both numbers are tested against the room left before anything is read
        // by them.
        const std::uint32_t polys = r.U32(24);
        const std::uint32_t total = r.U32(28);
        const std::size_t each = small ? 4 : 8;
        if (polys > (r.n - 32) / 4) return false;
        const std::size_t points = 32 + 4 * static_cast<std::size_t>(polys);
        if (total > (r.n - points) / each) return false;
        std::vector<QPolygonF> all;
        std::size_t used = 0;
        for (std::uint32_t k = 0; k < polys; ++k) {
            const std::uint32_t count = r.U32(32 + 4 * static_cast<std::size_t>(k));
            // The total has been checked against the record but the separate counts have not, so
            // together they must stay within it. used is at most total, so the subtraction cannot
            // wrap.
            if (count > total - used) return false;
            QPolygonF poly;
            for (std::uint32_t i = 0; i < count; ++i, ++used) {
                const std::size_t at = points + each * used;
                poly << (small ? QPointF(r.I16(at), r.I16(at + 2)) : QPointF(r.I32(at), r.I32(at + 4)));
            }
            all.push_back(std::move(poly));
        }
        // Polygons form one shape, so that inner ones can leave holes; open lines are drawn one
        // after another.
        if (type == 8 || type == 91) {
            PolyPolygon(all);
        } else {
            for (const QPolygonF& poly : all) Polyline(poly);
        }
        return true;
    }
    case 17:
        if (!need(1)) return false;
        s_.mapping.mode = L(0);
        return true;
    case 18:
        if (!need(1)) return false;
        s_.backMode = L(0);
        return true;
    case 19:
        if (!need(1)) return false;
        s_.fill = L(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        return true;
    case 22:
        if (!need(1)) return false;
        s_.textAlign = L(0);
        return true;
    case 24:
    case 25:
        if (!need(1)) return false;
        (type == 24 ? s_.textColour : s_.backColour) = r.U32(8) & 0xFFFFFF;
        return true;
    case 27:
        if (!need(2)) return false;
        s_.position = {L(0), L(1)};
        return true;
    case 29:
        if (!need(4)) return false;
        ExcludeClip(Corners(L(0), L(1), L(2), L(3)));
        return true;
    case 35:
    case 36: {
        if (!need(6)) return false;
        const QTransform x(r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28));
        // Type 35 sets the transform outright, which is the same as mode 4. A type 36 record too
        // short for its mode reads as 0 and changes nothing.
        const std::uint32_t how = type == 35 ? 4 : (need(7) ? r.U32(32) : 0);
        // Mode 1 goes back to identity, 2 puts the new matrix before the present one and 3 puts it
        // after. With a present shift of 10 and a new scale of 2, x = 5 becomes 20 in mode 2 and
        // 30 in mode 3.
        if (how == 1) s_.world = QTransform();
        else if (how == 2) s_.world = x * s_.world;
        else if (how == 3) s_.world = s_.world * x;
        else if (how == 4) s_.world = x;
        return true;
    }
    case 37:
        if (!need(1)) return false;
        SelectIndex(r.U32(8));
        return true;
    case 38:
        if (!need(5)) return false;
        Store(r.U32(8), MakePen(r.U32(12), L(2), r.U32(20) & 0xFFFFFF));
        return true;
    case 95:
        if (!need(11)) return false;
        Store(r.U32(8), MakePen(r.U32(28), L(6), r.U32(36) & 0xFFFFFF));
        return true;
    case 39:
        if (!need(4)) return false;
        Store(r.U32(8), MakeBrush(r.U32(12), r.U32(16) & 0xFFFFFF, r.U32(20)));
        return true;
    case 94: {
        if (!need(6)) return false;
        Object o = MakeBrush(0, Rgb(128, 128, 128), 0);
        const std::uint32_t offInfo = r.U32(16), cbInfo = r.U32(20), offBits = r.U32(24), cbBits = r.U32(28);
        // The offsets count from the start of the record. Bitmap bytes that do not fit in it leave
        // the grey brush in place and do not end the playing.
        if (r.Has(offInfo, cbInfo) && r.Has(offBits, cbBits)) {
            const QImage pattern = DecodeDib(r.d + offInfo, cbInfo, r.d + offBits, cbBits, bitmapBudget_);
            if (!pattern.isNull()) o.brush = QBrush(pattern);
        }
        Store(r.U32(8), std::move(o));
        return true;
    }
    case 82: {
        if (!r.Has(12, 92)) return false;
        QString face;
        for (std::size_t i = 0; i < 32; ++i) {
            // The face name has up to 32 two-byte characters from byte 40 and may fill the field
            // without a closing zero.
            const char16_t c = r.U16(12 + 28 + 2 * i);
            if (!c) break;
            face += QChar(c);
        }
        Store(r.U32(8), MakeFont(r.I32(12), r.I32(20), r.I32(28), r.d[32] != 0, r.d[33] != 0, r.d[34] != 0, face));
        return true;
    }
    case 49: {
        if (!r.Has(12, 4)) return false;
        const std::uint16_t count = r.U16(14);
        // The count is at byte 14 and the four-byte entries start at byte 16, so 256 entries need
        // 1040 bytes.
        if (!r.Has(16, 4 * static_cast<std::size_t>(count))) return false;
        Object o;
        o.kind = Object::Palette;
        for (std::size_t i = 0; i < count; ++i) o.palette.push_back(Rgb(r.d[16 + 4 * i], r.d[17 + 4 * i], r.d[18 + 4 * i]));
        Store(r.U32(8), std::move(o));
        return true;
    }
    case 40:
        if (!need(1)) return false;
        Delete(r.U32(8));
        return true;
    case 42:
    case 43:
        if (!need(4)) return false;
        Shape(type == 43 ? 0 : 1, rect(0));
        return true;
    case 44:
        if (!need(6)) return false;
        Shape(2, rect(0), L(4), L(5));
        return true;
    case 45:
    case 46:
    case 47:
    case 55:
        if (!need(8)) return false;
        ArcShape(type == 46 ? 1 : type == 47 ? 2 : 0, rect(0), QPointF(L(4), L(5)), QPointF(L(6), L(7)));
        if (type == 55) s_.position = {L(6), L(7)};
        return true;
    case 54:
        if (!need(2)) return false;
        LineTo(L(0), L(1));
        return true;
    case 59:
        // Starting a path drops one left from before. Shapes go into it until type 60 ends it; it
        // then takes no more and waits for a fill, stroke or clip record.
        inPath_ = true;
        path_ = QPainterPath();
        return true;
    case 60: inPath_ = false; return true;
    case 61: path_.closeSubpath(); return true;
    case 68:
        inPath_ = false;
        path_ = QPainterPath();
        return true;
    case 62:
    case 63:
    case 64:
        // A path still open is not drawn. Prepare has to succeed first, because stroking below
        // needs the inverse of the mapping.
        if (inPath_ || !Prepare()) return true;
        p_.painter_->resetTransform();
        path_.setFillRule(s_.fill);
        if (type == 62) {
            p_.painter_->fillPath(path_, s_.brush.brush);
        } else if (type == 64) {
            // The path is in device units but the pen's width is logical. Mapping the path back
            // and drawing it under the mapping leaves the outline where it was and lets the width
            // scale: a pen of 10 at a factor of 0.5 is 5 pixels wide.
            p_.painter_->setTransform(Mapping());
            p_.painter_->strokePath(Mapping().inverted().map(path_), s_.pen.pen);
        } else {
            p_.painter_->fillPath(path_, s_.brush.brush);
            p_.painter_->setTransform(Mapping());
            p_.painter_->strokePath(Mapping().inverted().map(path_), s_.pen.pen);
        }
        // Drawing uses the path up, so the next fill or stroke needs a new one.
        path_ = QPainterPath();
        return true;
    case 67:
        // The gathered path is already in device units, so it becomes a region without another
        // mapping; the fill rule decides what lies inside.
        SelectClip(QRegion(DevicePolygon(path_.toFillPolygon()), s_.fill));
        path_ = QPainterPath();
        return true;
    case 75: {
        if (!need(2)) return false;
        const std::uint32_t bytes = r.U32(8);
        const std::uint32_t how = r.U32(12);
        // Without region data, operation 5 takes the clip back to the initial region and other
        // operations change nothing.
        if (bytes == 0) {
            if (how == 5) ResetClip();
            return true;
        }
        // The region data starts at byte 16 with a 32-byte header, so its rectangles start at byte
        // 48 and take 16 bytes apiece. Two rectangles need 32 + 32 = 64 bytes of data.
        if (!r.Has(16, bytes) || bytes < 32) return false;
        const std::uint32_t count = r.U32(24);
        if (count > (bytes - 32) / 16) return false;
        QRegion region;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t at = 48 + 16 * static_cast<std::size_t>(i);
            // Region rectangles are in the metafile's device units, so the base transform alone
            // places them. Putting them through Mapping would apply the world and window scaling
            // as well.
            region += DeviceBox(base_.mapRect(Corners(r.I32(at), r.I32(at + 4), r.I32(at + 8) - 1.0, r.I32(at + 12) - 1.0)));
        }
        const QRegion current = s_.clipped ? s_.clip : p_.initialRegion_;
        switch (how) {
        case 1: region = current.intersected(region); break;
        case 2: region = current.united(region); break;
        case 3: region = current.xored(region); break;
        case 4: region = current.subtracted(region); break;
        // Other operations, 5 among them, replace the clip with the region as it stands.
        default: break;
        }
        SelectClip(region);
        return true;
    }
    case 76:
    case 77:
    case 81:
    case 80: {
        // Block transfers of packed bitmaps.
        std::size_t fixed = type == 76 ? 100 : type == 77 ? 108 : type == 81 ? 80 : 76;
        // fixed is the length of the type's fixed fields, and the reads below stay inside it: the
        // last one of type 77, L(24), ends at byte 108.
        if (r.n < fixed) return false;
        QRectF dest, source;
        std::uint32_t rop, offInfo, cbInfo, offBits, cbBits;
        if (type == 76 || type == 77) {
            dest = QRectF(L(4), L(5), L(6), L(7));
            rop = r.U32(40);
            // Type 76 copies without scaling, so its source has the size of the destination; type
            // 77 carries a source size of its own.
            source = QRectF(L(9), L(10), type == 77 ? L(23) : L(6), type == 77 ? L(24) : L(7));
            offInfo = r.U32(84), cbInfo = r.U32(88), offBits = r.U32(92), cbBits = r.U32(96);
        } else if (type == 81) {
            dest = QRectF(L(4), L(5), L(16), L(17));
            source = QRectF(L(6), L(7), L(8), L(9));
            offInfo = r.U32(48), cbInfo = r.U32(52), offBits = r.U32(56), cbBits = r.U32(60);
            rop = r.U32(68);
        } else {
            dest = QRectF(L(4), L(5), L(8), L(9));
            source = QRectF(L(6), L(7), L(8), L(9));
            offInfo = r.U32(48), cbInfo = r.U32(52), offBits = r.U32(56), cbBits = r.U32(60);
            // Type 80 carries no raster operation. The upper half of this value, 0xCC, makes Blit
            // copy the image.
            rop = 0x00CC0020;
        }
        // Without a bitmap Blit can still fill the rectangle; an operation that needs a source
        // draws nothing.
        if (cbInfo == 0) {
            Blit(rop, dest, QImage(), QRectF());
            return true;
        }
        if (!r.Has(offInfo, cbInfo) || !r.Has(offBits, cbBits)) return false;
        const QImage image = DecodeDib(r.d + offInfo, cbInfo, r.d + offBits, cbBits, bitmapBudget_);
        if (image.isNull()) return true;
        // A bottom-up bitmap counts its source rows from the bottom.
        if (ReadI32(r.d + offInfo, cbInfo, 8) > 0 && ReadU32(r.d + offInfo, cbInfo, 0) >= 40)
            source.moveTop(image.height() - source.top() - source.height());
        Blit(rop, dest, image, source);
        return true;
    }
    case 83:
    case 84: {
        if (r.n < 76) return false;
        const std::uint32_t chars = r.U32(44);
        const std::uint32_t offset = r.U32(48);
        const std::uint32_t options = r.U32(52);
        const std::size_t each = type == 84 ? 2 : 1;
        // The count is held to the record's length before it is multiplied, and the whole text has
        // to lie inside the record before it is read.
        if (chars > r.n || !r.Has(offset, each * chars)) return false;
        QString text;
        for (std::uint32_t i = 0; i < chars; ++i) text += type == 84 ? QChar(r.U16(offset + 2 * i)) : QChar(r.d[offset + i]);
        const QRectF box = Corners(L(11), L(12), L(13) - 1.0, L(14) - 1.0);
        Text(L(7), L(8), text, options, &box);
        return true;
    }
    default: return true;  // records with nothing to draw here
    }
}

// Unlike the Windows loop, this one starts at byte 0, because the header is itself a record; it is
// passed over as type 1. Type 14 ends the picture, and so does the end of the bytes.
bool MetafileRun::PlayEnhanced(const Metafile& m)
{
    EmfHeader header;
    if (!ReadEmfHeader(m, header)) return Fail("not an enhanced metafile", 0);
    SetObjectCount(header.handles);
    const std::uint8_t* d = m.bytes.data();
    const std::size_t size = m.bytes.size();
    std::size_t at = 0;
    std::uint32_t records = 0;
    while (at < size) {
        if (++records > MetafilePlayer::kMaxRecords) return Fail("too many records", at);
        if (size - at < 8) return Fail("record cut short", at);
        const std::uint32_t type = ReadU32(d, size, at);
        const std::uint32_t bytes = ReadU32(d, size, at + 4);
        // Sizes are in bytes, include the eight bytes of type and size, and are multiples of 4.
        // The lower limit also keeps the loop moving.
        if (bytes < 8 || bytes % 4 || bytes > size - at) return Fail("record size past the end", at);
        if (type == 14) return true;
        const Rec rec{d + at, bytes};
        if (type != 1 && !EnhancedRecord(type, rec)) return Fail("malformed record", at);
        at += bytes;
    }
    return true;
}

MetafilePlayer::MetafilePlayer() : mode_(kMeasure) {}

// A null target gives a measuring player. Otherwise the resolution and the region that may be
// drawn in are read from the painter as it stands, so its transform and clip have to be set up
// before the player is made.
MetafilePlayer::MetafilePlayer(QPainter* target, const MetafileMapping& initial)
    : mode_(target ? kPlay : kMeasure), painter_(target), initial_(initial)
{
    if (!painter_) return;
    QPaintDevice* device = painter_->device();
    if (device) {
        // Held to at least 1, so that the modes with fixed units do not get a scale of zero.
        dpiX_ = std::max(1, device->logicalDpiX());
        dpiY_ = std::max(1, device->logicalDpiY());
    }
    // The painter's clip comes in its logical units and is mapped to the device; a clip that is
    // not a rectangle is represented by its bounding box. Without a clip the whole device is open.
    if (painter_->hasClipping()) initialRegion_ = QRegion(painter_->transform().mapRect(painter_->clipBoundingRect()).toAlignedRect());
    else if (device) initialRegion_ = QRegion(0, 0, device->width(), device->height());
    else initialRegion_ = QRegion(0, 0, 0x7FFF, 0x7FFF);
}

MetafilePlayer::~MetafilePlayer() = default;

// Has to be called before playing, since a run copies these values when it is made; a measuring
// player ignores it. A previous extent of 0 by 0 counts as unknown, and the metafile's first
// window extent is then taken as it stands.
void MetafilePlayer::SetOffsetMode(LPoint offset, LPoint previousExtent)
{
    if (!painter_) return;
    mode_ = kPlayOffset;
    offset_ = offset;
    previousExt_ = previousExtent;
    previousKnown_ = previousExtent.x != 0 || previousExtent.y != 0;
}

bool PlayMetafile(const Metafile& metafile, MetafilePlayer& player)
{
    player.error_.clear();
    MetafileRun run(player, false);
    return run.PlayWindows(metafile);
}

bool PlayEnhancedMetafile(const Metafile& metafile, MetafilePlayer& player, const LRect& rect)
{
    player.error_.clear();
    EmfHeader header;
    if (!ReadEmfHeader(metafile, header)) {
        player.error_ = "not an enhanced metafile";
        return false;
    }
    MetafileRun run(player, true);
    if (player.painter_) {
        // The frame, in the reference device's pixels, onto rect.
        const double px = header.deviceWidthUm > 0   ? header.deviceWidth * 10.0 / header.deviceWidthUm
                          : header.deviceWidthMm > 0 ? header.deviceWidth / (header.deviceWidthMm * 100.0)
                                                     : 96 / 2540.0;
        // Pixels in a hundredth of a millimetre, by the same order of preference as px:
        // micrometres, whole millimetres, then 96 to the inch. 1080 pixels over 285750 micrometres
        // give 10800 / 285750 = 0.0378.
        const double py = header.deviceHeightUm > 0   ? header.deviceHeight * 10.0 / header.deviceHeightUm
                          : header.deviceHeightMm > 0 ? header.deviceHeight / (header.deviceHeightMm * 100.0)
                                                      : 96 / 2540.0;
        const double fl = header.frame.left * px, ft = header.frame.top * py;
        // The frame is inclusive, hence the 1: 0 to 2539 is 2540 hundredths, one inch, which is 96
        // pixels at 0.0378. Widening to double first keeps the subtraction from overflowing.
        const double fw = (static_cast<double>(header.frame.right) - header.frame.left + 1) * px;
        const double fh = (static_cast<double>(header.frame.bottom) - header.frame.top + 1) * py;
        QTransform base = player.painter_->transform();
        // A frame with no usable size would divide by zero, so the picture then keeps the
        // painter's own transform.
        if (fw > 0 && fh > 0 && std::isfinite(fw) && std::isfinite(fh)) {
            QTransform fit;
            // Qt applies the last of these calls first: the frame's corner moves to the origin,
            // the frame is scaled to the size of rect, and the result moves to rect's corner.
            fit.translate(rect.left, rect.top);
            fit.scale((rect.right - rect.left) / fw, (rect.bottom - rect.top) / fh);
            fit.translate(-fl, -ft);
            base = fit * base;
        }
        run.SetBase(base);
    }
    return run.PlayEnhanced(metafile);
}

bool MeasureMetafile(const Metafile& metafile, MetafilePlayer& measured)
{
    // A player made for drawing is refused, since walking the records with it would paint. The
    // empty rectangle below is not used, as a measuring player has no painter.
    if (measured.mode_ != MetafilePlayer::kMeasure) return false;
    return metafile.kind == MetafileKind::Enhanced ? PlayEnhancedMetafile(metafile, measured, {}) : PlayMetafile(metafile, measured);
}

// Answers the size in hundredths of a millimetre and, for a Windows metafile, the window extent to
// play it with. For an enhanced metafile the window stays 0, since PlayMetafileFile does not use
// it there. The outputs are reset first, so a failure does not leave old values behind.
bool MetafileFileSize(const MetafileFile& file, double& width, double& height, LPoint& window)
{
    width = height = 0;
    window = {0, 0};
    const Metafile& m = file.metafile;
    if (m.kind == MetafileKind::Enhanced) {
        EmfHeader h;
        if (!ReadEmfHeader(m, h)) return false;
        width = static_cast<double>(h.frame.right) - h.frame.left;
        height = static_cast<double>(h.frame.bottom) - h.frame.top;
    } else {
        MetafilePlayer measured;
        if (!MeasureMetafile(m, measured)) return false;
        if (file.kind == MetafileFileKind::Placeable && file.unitsPerInch > 0) {
            window = {SpanOf(file.box.left, file.box.right), SpanOf(file.box.top, file.box.bottom)};
            // The box divided by its units per inch gives inches, and 2540 hundredths of a
            // millimetre make one: 1440 units at 1440 to the inch give 2540. The size drops the
            // sign of a box that runs backwards, while the window keeps it.
            width = std::fabs(static_cast<double>(window.x)) * 2540.0 / file.unitsPerInch;
            height = std::fabs(static_cast<double>(window.y)) * 2540.0 / file.unitsPerInch;
        }
        // The metafile's own window wins over the header's box, which
        // gives only the size.
        if (measured.LargestExtent().x > 0 && measured.LargestExtent().y > 0) {
            window = measured.LargestExtent();
            // Without a usable size from a placeable header, the window's units are taken as
            // pixels at 96 to the inch: 192 gives 5080.
            if (width <= 0 || height <= 0) {
                width = window.x * 2540.0 / 96.0;
                height = window.y * 2540.0 / 96.0;
            }
        }
    }
    // Up to five metres a side.
    return width >= 1 && height >= 1 && width <= 500000 && height <= 500000;
}

bool PlayMetafileFile(QPainter& painter, const MetafileFile& file, LPoint window, const LRect& rect)
{
    if (file.metafile.kind == MetafileKind::Enhanced) {
        MetafilePlayer player(&painter);
        return PlayEnhancedMetafile(file.metafile, player, rect);
    }
    // Subtracts in 64 bits, since edges near opposite ends of the 32-bit range are further apart
    // than it can hold.
    const auto extent = [](std::int32_t from, std::int32_t to) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{to} - from, INT32_MIN, INT32_MAX));
    };
    const LPoint size{extent(rect.left, rect.right), extent(rect.top, rect.bottom)};
    // Without a window, one logical unit becomes one unit of the rectangle.
    if (window.x == 0 || window.y == 0) window = size;
    // Mode 8 scales the axes separately, so the window fills the rectangle even when their
    // proportions differ. Mapping records in the metafile can still change this while it plays.
    MetafilePlayer player(&painter, {8, {0, 0}, window, {rect.left, rect.top}, size});
    return PlayMetafile(file.metafile, player);
}

}  // namespace lwp
