/*
 * Builds the records of a Windows or an enhanced metafile in one byte buffer and puts the header
 * in front at the end. A record is opened by Begin, which leaves its size blank, and closed by
 * End, which pads it and fills the size in; records cannot be nested, since one start position is
 * kept. Small helpers choose the record number, field width and field order by kind, so callers
 * use the same calls for both. Meanwhile the writer gathers what the header needs: record count,
 * largest record, drawn bounds and object numbers. Finish is the last call, as it empties the
 * buffer but keeps those counters.
 */
#include "MetafileWriter.h"

#include <QPainter>
#include <algorithm>
#include <cstdint>

namespace lwp {
namespace {

// Coordinates and their differences are worked out in 64 bits and clamped
// to the record's field, 16 bits in a Windows metafile, 32 in an enhanced
// one: the edges of the 32-bit range neither overflow nor wrap round.
std::int16_t Clamp16(std::int64_t v) { return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX)); }
std::int32_t Clamp32(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }
// The sign is kept: a mirrored target from 100 to 40 gives -60.
std::int64_t Span(std::int32_t from, std::int32_t to) { return std::int64_t{to} - from; }

}  // namespace

// Returns a bitmap header followed by the pixels. The image is painted onto white first because
// 24-bit pixels hold no alpha; transparent parts come out white.
std::vector<std::uint8_t> PackDib24(const QImage& source)
{
    QImage image(source.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.drawImage(0, 0, source);
    }
    const int w = image.width();
    const int h = image.height();
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, (15 + 3) & ~3 = 16, so
    // one zero byte follows.
    const std::uint32_t stride = (static_cast<std::uint32_t>(w) * 3 + 3) & ~3u;
    std::vector<std::uint8_t> dib;
    dib.reserve(40 + static_cast<std::size_t>(stride) * static_cast<std::size_t>(h));
    // The 40 bytes of a BITMAPINFOHEADER, whose length StretchDib relies on for its offsets. The
    // positive height means that the bottom row comes first, as the loop below writes it. 3780
    // pixels per metre are about 96 per inch.
    PutU32(dib, 40);
    PutU32(dib, static_cast<std::uint32_t>(w));
    PutU32(dib, static_cast<std::uint32_t>(h));
    PutU16(dib, 1);
    PutU16(dib, 24);
    PutU32(dib, 0);
    PutU32(dib, stride * static_cast<std::uint32_t>(h));
    PutU32(dib, 3780);
    PutU32(dib, 3780);
    PutU32(dib, 0);
    PutU32(dib, 0);
    for (int y = h - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            dib.push_back(static_cast<std::uint8_t>(qBlue(row[x])));
            dib.push_back(static_cast<std::uint8_t>(qGreen(row[x])));
            dib.push_back(static_cast<std::uint8_t>(qRed(row[x])));
        }
        for (std::uint32_t pad = static_cast<std::uint32_t>(w) * 3; pad < stride; ++pad) dib.push_back(0);
    }
    return dib;
}

MetafileWriter::MetafileWriter(MetafileKind kind) : kind_(kind) {}

// An enhanced record starts with its type and then its size in bytes, a Windows record with its
// size in 16-bit words and then a 16-bit function. The blank size is therefore at offset 4 or 0,
// where End fills it in.
void MetafileWriter::Begin(std::uint32_t type)
{
    recordStart_ = body_.size();
    if (kind_ == MetafileKind::Enhanced) {
        PutU32(body_, type);
        PutU32(body_, 0);
    } else {
        PutU32(body_, 0);
        PutU16(body_, static_cast<std::uint16_t>(type));
    }
}

// The size counts the record's own header and the padding. A Windows escape with 3 data bytes has
// 6 + 4 + 3 = 13 bytes, is padded to 14 and gets the size 7. An enhanced record is padded to a
// multiple of four bytes.
void MetafileWriter::End()
{
    if (kind_ == MetafileKind::Enhanced) {
        while ((body_.size() - recordStart_) % 4) body_.push_back(0);
        const auto size = static_cast<std::uint32_t>(body_.size() - recordStart_);
        for (int i = 0; i < 4; ++i) body_[recordStart_ + 4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    } else {
        if ((body_.size() - recordStart_) % 2) body_.push_back(0);
        const auto words = static_cast<std::uint32_t>((body_.size() - recordStart_) / 2);
        for (int i = 0; i < 4; ++i) body_[recordStart_ + i] = static_cast<std::uint8_t>(words >> (8 * i));
        largest_ = std::max(largest_, words);
    }
    ++records_;
}

// Values out of range stop at the limit instead of wrapping: 40000 is written as 32767, where a
// plain cast would put the point at -25536.
void MetafileWriter::Word(std::int64_t v) { PutU16(body_, static_cast<std::uint16_t>(Clamp16(v))); }
void MetafileWriter::Long(std::int64_t v) { PutU32(body_, static_cast<std::uint32_t>(Clamp32(v))); }

// The first rectangle replaces the initial box; joining the two would pull the origin into the
// bounds of a picture drawn far from it.
void MetafileWriter::Widen(const LRect& r)
{
    if (!hasBounds_) {
        bounds_ = r;
        hasBounds_ = true;
        return;
    }
    bounds_.left = std::min(bounds_.left, r.left);
    bounds_.top = std::min(bounds_.top, r.top);
    bounds_.right = std::max(bounds_.right, r.right);
    bounds_.bottom = std::max(bounds_.bottom, r.bottom);
}

// Does two jobs: it widens the picture's bounds and writes the points' box into the open record,
// so it has to follow Begin directly. Poly and PolyPolygon call it for enhanced metafiles, whose
// records carry such a box. An empty list gives 0, 0, 0, 0.
void MetafileWriter::Bounds(const std::vector<LPoint>& points)
{
    LRect r{0, 0, 0, 0};
    if (!points.empty()) r = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (const LPoint& p : points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    Widen(r);
    Long(r.left);
    Long(r.top);
    Long(r.right);
    Long(r.bottom);
}

// In a list of points x comes before y in both kinds, unlike the single point that Point writes.
void MetafileWriter::Points(const std::vector<LPoint>& points)
{
    for (const LPoint& p : points) {
        if (kind_ == MetafileKind::Enhanced) {
            Long(p.x);
            Long(p.y);
        } else {
            Word(p.x);
            Word(p.y);
        }
    }
}

void MetafileWriter::Value(std::uint32_t enhanced, std::uint32_t windows, std::int32_t v)
{
    Begin(kind_ == MetafileKind::Enhanced ? enhanced : windows);
    kind_ == MetafileKind::Enhanced ? Long(v) : Word(v);
    End();
}

// A point: x then y in an enhanced metafile, y then x in a Windows one.
void MetafileWriter::Point(std::uint32_t enhanced, std::uint32_t windows, LPoint p)
{
    const bool emf = kind_ == MetafileKind::Enhanced;
    Begin(emf ? enhanced : windows);
    if (emf) {
        Long(p.x);
        Long(p.y);
    } else {
        Word(p.y);
        Word(p.x);
    }
    End();
}

// A rectangle: left, top, right, bottom in an enhanced metafile, the other
// way round in a Windows one.
void MetafileWriter::Box(std::uint32_t enhanced, std::uint32_t windows, const LRect& r)
{
    const bool emf = kind_ == MetafileKind::Enhanced;
    Begin(emf ? enhanced : windows);
    const std::int32_t forward[4] = {r.left, r.top, r.right, r.bottom};
    for (int i = 0; i < 4; ++i) emf ? Long(forward[i]) : Word(forward[3 - i]);
    End();
}

// The index is put unsigned rather than through Long: a stock object's handle has its top bit set,
// and Long would clamp 0x80000008 to 0x7FFFFFFF.
void MetafileWriter::Index(std::uint32_t enhanced, std::uint32_t windows, std::uint32_t index)
{
    Begin(kind_ == MetafileKind::Enhanced ? enhanced : windows);
    kind_ == MetafileKind::Enhanced ? PutU32(body_, index) : PutU16(body_, static_cast<std::uint16_t>(index));
    End();
}

// In this group the first number is the enhanced record type and the second the Windows function.
void MetafileWriter::SetMapMode(int mode) { Value(17, 0x0103, mode); }
void MetafileWriter::SetWindowOrg(std::int32_t x, std::int32_t y) { Point(10, 0x020B, {x, y}); }
void MetafileWriter::SetWindowExt(std::int32_t x, std::int32_t y) { Point(9, 0x020C, {x, y}); }
void MetafileWriter::SetViewportOrg(std::int32_t x, std::int32_t y) { Point(12, 0x020D, {x, y}); }
void MetafileWriter::SetViewportExt(std::int32_t x, std::int32_t y) { Point(11, 0x020E, {x, y}); }
// A negative level counts back from the latest save: -1 undoes the last SaveDC.
void MetafileWriter::RestoreDC(std::int32_t level) { Value(34, 0x0127, level); }
void MetafileWriter::SetBkMode(int mode) { Value(18, 0x0102, mode); }
void MetafileWriter::SetPolyFillMode(int mode) { Value(19, 0x0106, mode); }
void MetafileWriter::SetStretchBltMode(int mode) { Value(21, 0x0107, mode); }

void MetafileWriter::SaveDC()
{
    Begin(kind_ == MetafileKind::Enhanced ? 33 : 0x001E);
    End();
}

// A Windows create record does not tell its index: the player puts the object into the lowest free
// slot, so the same choice has to be made here. With slots 0 to 2 taken and 1 deleted, the next
// object gets 1 and the one after it 3. An enhanced record names its handle, so numbers simply
// count up and are not used again.
std::uint32_t MetafileWriter::NewObject()
{
    if (kind_ == MetafileKind::Enhanced) return nextHandle_++;
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (!slots_[i]) {
            slots_[i] = true;
            return static_cast<std::uint32_t>(i);
        }
    slots_.push_back(true);
    return static_cast<std::uint32_t>(slots_.size() - 1);
}

std::uint32_t MetafileWriter::CreatePen(int style, std::int32_t width, Colour colour)
{
    const std::uint32_t index = NewObject();
    if (kind_ == MetafileKind::Enhanced) {
        Begin(38);
        Long(static_cast<std::int32_t>(index));
        Long(style);
        // The width is stored as a point whose y is unused, hence the 0 after it.
        Long(width);
        Long(0);
        Long(static_cast<std::int32_t>(colour));
    } else {
        Begin(0x02FA);
        Word(style);
        Word(width);
        Word(0);
        PutU32(body_, colour);
    }
    End();
    return index;
}

std::uint32_t MetafileWriter::CreateBrush(int style, Colour colour)
{
    const std::uint32_t index = NewObject();
    if (kind_ == MetafileKind::Enhanced) {
        Begin(39);
        Long(static_cast<std::int32_t>(index));
        Long(style);
        Long(static_cast<std::int32_t>(colour));
        Long(0);
    } else {
        Begin(0x02FC);
        Word(style);
        PutU32(body_, colour);
        Word(0);
    }
    End();
    return index;
}

// A Windows metafile cannot name stock objects, so a pen with the null style is created and takes
// a slot like any other. The caller may pass either result to DeleteObject, which ignores stock
// handles.
std::uint32_t MetafileWriter::NullPen() { return kind_ == MetafileKind::Enhanced ? kStockNullPen : CreatePen(5, 0, 0); }

std::uint32_t MetafileWriter::NullBrush() { return kind_ == MetafileKind::Enhanced ? kStockNullBrush : CreateBrush(1, 0); }

std::uint32_t MetafileWriter::CreatePalette(const std::vector<Colour>& entries)
{
    const std::uint32_t index = NewObject();
    // Entries past 256 are dropped, and the count written is the shortened one, so that it agrees
    // with the entries that follow.
    const std::size_t count = std::min<std::size_t>(entries.size(), 256);
    Begin(kind_ == MetafileKind::Enhanced ? 49 : 0x00F7);
    if (kind_ == MetafileKind::Enhanced) Long(static_cast<std::int32_t>(index));
    PutU16(body_, 0x300);
    PutU16(body_, static_cast<std::uint16_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        body_.push_back(static_cast<std::uint8_t>(RedOf(entries[i])));
        body_.push_back(static_cast<std::uint8_t>(GreenOf(entries[i])));
        body_.push_back(static_cast<std::uint8_t>(BlueOf(entries[i])));
        body_.push_back(0);
    }
    End();
    return index;
}

void MetafileWriter::SelectObject(std::uint32_t index) { Index(37, 0x012D, index); }

void MetafileWriter::DeleteObject(std::uint32_t index)
{
    if (index & 0x80000000u) return;
    Index(40, 0x01F0, index);
    // The slot is freed along with the record, just as the player frees it; otherwise later
    // indices would no longer match the player's.
    if (kind_ == MetafileKind::Windows && index < slots_.size()) slots_[index] = false;
}

void MetafileWriter::SelectPalette(std::uint32_t index, bool background)
{
    // The enhanced record has no background flag: a palette it selects
    // is always played as a background palette.
    (void)background;
    Index(48, 0x0234, index);
}

void MetafileWriter::RealizePalette()
{
    Begin(kind_ == MetafileKind::Enhanced ? 52 : 0x0035);
    End();
}

void MetafileWriter::MoveTo(LPoint p) { Point(27, 0x0214, p); }

void MetafileWriter::LineTo(LPoint p)
{
    Widen({p.x, p.y, p.x, p.y});
    Point(54, 0x0213, p);
}

void MetafileWriter::Poly(std::uint32_t enhanced, std::uint32_t windows, const std::vector<LPoint>& points)
{
    if (kind_ == MetafileKind::Enhanced) {
        Begin(enhanced);
        Bounds(points);
        PutU32(body_, static_cast<std::uint32_t>(points.size()));
        Points(points);
    } else {
        // A count is a 16-bit value: longer runs are cut.
        const std::size_t count = std::min<std::size_t>(points.size(), 32767);
        Begin(windows);
        Word(static_cast<std::int32_t>(count));
        Points(std::vector<LPoint>(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(count)));
    }
    End();
}

void MetafileWriter::Polygon(const std::vector<LPoint>& points) { Poly(3, 0x0324, points); }
void MetafileWriter::Polyline(const std::vector<LPoint>& points) { Poly(4, 0x0325, points); }

void MetafileWriter::PolyPolygon(const std::vector<std::vector<LPoint>>& polygons)
{
    // The counts of the polygons come first, then the points of them all in one run. A polygon of
    // 4 points and one of 3 write 2, 7, 4, 3 in an enhanced metafile and 2, 4, 3 in a Windows one,
    // then seven points.
    std::vector<LPoint> all;
    for (const auto& polygon : polygons) all.insert(all.end(), polygon.begin(), polygon.end());
    if (kind_ == MetafileKind::Enhanced) {
        Begin(8);
        Bounds(all);
        PutU32(body_, static_cast<std::uint32_t>(polygons.size()));
        PutU32(body_, static_cast<std::uint32_t>(all.size()));
        for (const auto& polygon : polygons) PutU32(body_, static_cast<std::uint32_t>(polygon.size()));
    } else {
        // A shape too big for the 16-bit counts is left out whole, before Begin, so no
        // half-written record stays in the buffer.
        if (polygons.size() > 32767 || all.size() > 32767) return;
        Begin(0x0538);
        Word(static_cast<std::int32_t>(polygons.size()));
        for (const auto& polygon : polygons) Word(static_cast<std::int32_t>(polygon.size()));
    }
    Points(all);
    End();
}

void MetafileWriter::Rectangle(const LRect& r)
{
    Widen(r);
    Box(43, 0x041B, r);
}

void MetafileWriter::Ellipse(const LRect& r)
{
    Widen(r);
    Box(42, 0x0418, r);
}

void MetafileWriter::IntersectClipRect(const LRect& r) { Box(30, 0x0416, r); }

void MetafileWriter::StretchDib(const LRect& target, const LRect& source, const QImage& image, std::uint32_t rop)
{
    const std::vector<std::uint8_t> dib = PackDib24(image);
    Widen(target);
    if (kind_ == MetafileKind::Enhanced) {
        Begin(81);
        // The bounds must have their edges in order, while the target keeps a mirrored direction
        // through the sign of its spans below.
        const LRect box{std::min(target.left, target.right), std::min(target.top, target.bottom), std::max(target.left, target.right),
                        std::max(target.top, target.bottom)};
        Long(box.left);
        Long(box.top);
        Long(box.right);
        Long(box.bottom);
        Long(target.left);
        Long(target.top);
        // The source's y counts from the bottom row of the packed bitmap.
        Long(source.left);
        // In an image 100 rows high, a source from row 10 to row 30 starts 100 - 30 = 70 rows from
        // the bottom.
        Long(Span(source.bottom, image.height()));
        Long(Span(source.left, source.right));
        Long(Span(source.top, source.bottom));
        // Offsets from the start of the record: its fixed fields take 80 bytes, so the bitmap
        // header is at 80 and the pixels are at 80 + 40 = 120. A field added or removed here
        // changes both.
        PutU32(body_, 80);
        PutU32(body_, 40);
        PutU32(body_, 120);
        PutU32(body_, static_cast<std::uint32_t>(dib.size() - 40));
        PutU32(body_, 0);
        PutU32(body_, rop);
        Long(Span(target.left, target.right));
        Long(Span(target.top, target.bottom));
    } else {
        // The Windows record lists its values backwards, height before width and y before x, with
        // the source ahead of the target.
        Begin(0x0F43);
        PutU32(body_, rop);
        Word(0);
        Word(Span(source.top, source.bottom));
        Word(Span(source.left, source.right));
        Word(Span(source.bottom, image.height()));
        Word(source.left);
        Word(Span(target.top, target.bottom));
        Word(Span(target.left, target.right));
        Word(target.top);
        Word(target.left);
    }
    body_.insert(body_.end(), dib.begin(), dib.end());
    End();
}

void MetafileWriter::Escape(std::uint16_t function, const std::vector<std::uint8_t>& data)
{
    // An enhanced metafile gets no record from this call. The length written is that of the data
    // alone, without the byte End may add.
    if (kind_ != MetafileKind::Windows) return;
    Begin(0x0626);
    PutU16(body_, function);
    PutU16(body_, static_cast<std::uint16_t>(data.size()));
    body_.insert(body_.end(), data.begin(), data.end());
    End();
}

Metafile MetafileWriter::Finish(const LRect& frame, LPoint devicePixels, LPoint deviceMicrometres, const std::vector<Colour>& palette)
{
    Metafile m;
    m.kind = kind_;
    constexpr std::uint32_t kHeaderSize = 108;
    if (kind_ == MetafileKind::Enhanced) {
        // The closing record has to be written before the header, which counts it in the size and
        // the number of records. The palette starts at 16, after four 32-bit fields, and the
        // record's size is repeated at its end: 20 bytes without a palette, 20 + 4 * 256 = 1044
        // with a full one.
        Begin(14);
        const std::size_t count = std::min<std::size_t>(palette.size(), 256);
        PutU32(body_, static_cast<std::uint32_t>(count));
        PutU32(body_, 16);
        for (std::size_t i = 0; i < count; ++i) {
            body_.push_back(static_cast<std::uint8_t>(RedOf(palette[i])));
            body_.push_back(static_cast<std::uint8_t>(GreenOf(palette[i])));
            body_.push_back(static_cast<std::uint8_t>(BlueOf(palette[i])));
            body_.push_back(0);
        }
        PutU32(body_, static_cast<std::uint32_t>(20 + 4 * count));
        End();
        std::vector<std::uint8_t>& out = m.bytes;
        // The bounds were widened by edge coordinates; the header's are
        // inclusive (the last pixel drawn).
        const LRect b = hasBounds_ ? LRect{bounds_.left, bounds_.top,
                                           Clamp32(std::max<std::int64_t>(bounds_.left, std::int64_t{bounds_.right} - 1)),
                                           Clamp32(std::max<std::int64_t>(bounds_.top, std::int64_t{bounds_.bottom} - 1))}
                                   : LRect{0, 0, -1, -1};
        // The header is itself the first record, but it goes straight to the output because its
        // values are known only now. That is why its 108 bytes and one more record are added
        // below. The fields written must come to exactly kHeaderSize.
        PutU32(out, 1);
        PutU32(out, kHeaderSize);
        for (std::int32_t v : {b.left, b.top, b.right, b.bottom, frame.left, frame.top, frame.right, frame.bottom})
            PutU32(out, static_cast<std::uint32_t>(v));
        PutU32(out, kEmfSignature);
        PutU32(out, 0x10000);
        PutU32(out, static_cast<std::uint32_t>(kHeaderSize + body_.size()));
        PutU32(out, records_ + 1);
        PutU16(out, static_cast<std::uint16_t>(std::min<std::uint32_t>(nextHandle_, 0xFFFF)));
        PutU16(out, 0);
        PutU32(out, 0);
        PutU32(out, 0);
        PutU32(out, static_cast<std::uint32_t>(count));
        // Millimetres, then (after the pixel-format fields) the exact size
        // in micrometres.
        for (std::int32_t v :
             {devicePixels.x, devicePixels.y, Clamp32((std::int64_t{deviceMicrometres.x} + 500) / 1000),
              Clamp32((std::int64_t{deviceMicrometres.y} + 500) / 1000), 0, 0, 0, deviceMicrometres.x, deviceMicrometres.y})
            PutU32(out, static_cast<std::uint32_t>(v));
    } else {
        // The closing record has no data and is 3 words long.
        Begin(0);
        End();
        std::vector<std::uint8_t>& out = m.bytes;
        PutU16(out, 1);
        PutU16(out, 9);
        PutU16(out, 0x0300);
        // Sizes are in words and include the 18-byte header: with just the closing record, (18 +
        // 6) / 2 = 12. End keeps the body's length even, so nothing is lost in the division.
        PutU32(out, static_cast<std::uint32_t>((18 + body_.size()) / 2));
        // Slots are reused but not removed, so this is the largest number of objects that existed
        // at once, the table size a player needs.
        PutU16(out, static_cast<std::uint16_t>(slots_.size()));
        PutU32(out, largest_);
        PutU16(out, 0);
    }
    m.bytes.insert(m.bytes.end(), body_.begin(), body_.end());
    body_.clear();
    return m;
}

}  // namespace lwp
