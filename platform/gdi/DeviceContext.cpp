/*
 * Draws text, shapes and images in logical units onto a white raster image, a PDF file, or a page
 * or vector device handed in by the caller. The creation functions build one shared state object,
 * start its painter and set the transform that maps logical units to device units. Setters for
 * pen, brush, colours and raster operation only store values, which the drawing calls load into
 * the painter when they run. Fonts are created once, then addressed by handle for measuring and
 * drawing. Finish ends the painter and, for a PDF file, moves the finished temporary file to its
 * final path; after it nothing more is drawn.
 */
#include "platform/gdi/DeviceContext.h"

#include "platform/gdi/FontSubst.h"
#include "platform/gdi/GdiUnits.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRawFont>

#include <memory>
#include <unordered_map>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lwp {

void EnsureGuiApplication()
{
    // An application object made by the host program is used as it is, so a second one is never
    // created.
    if (QGuiApplication::instance()) return;
    // Without a display Qt would abort; draw off screen instead.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps references to argc and argv for its whole life, so these must be
    // static rather than locals.
    static int argc = 1;
    static char name[] = "lumenwrite";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends: Qt's own globals outlive any owner here.
    new QGuiApplication(argc, argv);
}

namespace {

// Longest side of a raster in pixels: 32768 is accepted, 32769 refused.
constexpr int kMaxPixels = 32768;

// One created font. Its handle is its index in the list plus one, and entries are not removed, so
// a handle stays good for the life of the context. The mutable members are caches that const
// queries fill on first use.
struct FontEntry {
    FontSpec spec;
    QFont font;
    // The font-wide metrics, measured once (ascent + descent 0: not yet).
    mutable FontMetrics metrics;
    // The face the font system serves, made when first asked whether it
    // holds a character, and its answers so far.
    mutable std::shared_ptr<QRawFont> raw;
    // Keyed by the character actually drawn, so codes that are drawn alike share one answer.
    mutable std::unordered_map<char32_t, bool> holds;
};

QColor ToQColor(Colour c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

Colour FromQColor(QRgb rgb) { return Rgb(qRed(rgb), qGreen(rgb), qBlue(rgb)); }

bool SameSpec(const FontSpec& a, const FontSpec& b)
{
    return a.face == b.face && a.height == b.height && a.weight == b.weight && a.italic == b.italic;
}

// Maps the operations that mix with the pixels underneath. Copy, black and white fall to the
// default: for black and white the pen and brush builders swap the colour instead, and the no-op
// is stopped before it gets here. With the xor pen, white on white gives 0xFFFFFF ^ 0xFFFFFF = 0,
// black.
QPainter::CompositionMode ModeOf(int code)
{
    switch (code) {
    case kRopNotMergePen: return QPainter::RasterOp_NotSourceAndNotDestination;
    case kRopMaskNotPen: return QPainter::RasterOp_NotSourceAndDestination;
    case kRopNotCopyPen: return QPainter::RasterOp_NotSource;
    case kRopMaskPenNot: return QPainter::RasterOp_SourceAndNotDestination;
    case kRopNot: return QPainter::RasterOp_NotDestination;
    case kRopXorPen: return QPainter::RasterOp_SourceXorDestination;
    case kRopNotMaskPen: return QPainter::RasterOp_NotSourceOrNotDestination;
    case kRopMaskPen: return QPainter::RasterOp_SourceAndDestination;
    case kRopNotXorPen: return QPainter::RasterOp_NotSourceXorDestination;
    case kRopMergeNotPen: return QPainter::RasterOp_NotSourceOrDestination;
    case kRopMergePenNot: return QPainter::RasterOp_SourceOrNotDestination;
    case kRopMergePen: return QPainter::RasterOp_SourceOrDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
std::int32_t Round(double v) { return static_cast<std::int32_t>(std::lround(v)); }

// Counting starts at 1, and the atomic increment keeps numbers distinct when contexts are created
// on several threads.
std::uint64_t NextSerial()
{
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

}  // namespace

// Kept on the heap and never moved, because the painter holds a pointer to the image inside it;
// moving the owning pointer leaves that address unchanged.
struct DeviceContext::Impl {
    std::uint64_t serial = NextSerial();
    // True for every non-raster target, printers and vector devices included: one device unit is
    // one logical unit and there are no pixels to read back.
    bool pdf = false;
    int dpi = 0;
    QImage image;
    // Set only when the context writes its own file; Finish uses this to tell a file from a
    // borrowed device.
    std::unique_ptr<QPdfWriter> writer;
    // The device pages are added to: the writer, or a printer not owned.
    QPagedPaintDevice* paged = nullptr;
    // Stored and reported to callers only; drawing is not shifted by it.
    LRect unprintable{0, 0, 0, 0};
    std::string path;
    // Non-empty while a temporary file still has to be renamed or removed.
    std::string tempPath;
    QPainter painter;
    bool finished = false;
    std::int32_t pageWidth = 0;
    std::int32_t pageHeight = 0;
    LPoint origin;
    // The pen position in logical units, so a change of origin does not alter it.
    LPoint position;
    std::vector<FontEntry> fonts;
    // 0 means no font selected, which the handle lookup answers with null.
    int currentFont = 0;
    PenSpec pen;
    BrushSpec brush;
    Colour textColour = 0;
    Colour backColour = 0xFFFFFF;
    bool backOpaque = false;
    int rop = kRopCopyPen;

    // The painter must end before the writer it paints on is destroyed, and the writer must close
    // its file before that is removed. A PDF that was never finished successfully thus leaves no
    // temporary file behind.
    ~Impl()
    {
        if (painter.isActive()) painter.end();
        writer.reset();
        if (!tempPath.empty()) std::remove(tempPath.c_str());
    }

    bool Drawing() const { return !finished && painter.isActive(); }
    // Counts drawing calls that reached the painter, not changed pixels: a shape with neither pen
    // nor brush still adds one.
    std::uint64_t drawn = 0;

    // Device = factor * (logical - origin). QTransform applies the last added step first, so the
    // translation is in logical units: with origin 100 and factor 0.1, logical 150 lands on device
    // 5. The painter's earlier transform is replaced, not added to.
    void ApplyTransform()
    {
        QTransform t;
        const double f = pdf ? 1.0 : PixelsPerLogical(dpi);
        t.scale(f, f);
        t.translate(-origin.x, -origin.y);
        painter.setTransform(t);
    }

    // Logical units of one device pixel.
    double OnePixel() const { return pdf ? 1.0 : static_cast<double>(kLogicalPerInch) / dpi; }

    // Handles run from 1 to the number of fonts; others give null. The pointer goes into a vector,
    // so it must not be kept across a CreateFont call, which may reallocate it.
    const FontEntry* Font(int handle) const
    {
        if (handle < 1 || handle > static_cast<int>(fonts.size())) return nullptr;
        return &fonts[static_cast<size_t>(handle - 1)];
    }

    QPen MakePen() const
    {
        if (pen.style == PenStyle::None) return QPen(Qt::NoPen);
        // Black and white operations ignore the chosen colour, so they are done as a plain copy of
        // a fixed one.
        QPen p(ToQColor(rop == kRopBlack ? 0 : rop == kRopWhite ? 0xFFFFFF : pen.colour));
        p.setWidthF(pen.width > 0 ? pen.width : 0.0);  // 0: one device pixel
        p.setStyle(pen.style == PenStyle::Dot ? Qt::DotLine : pen.style == PenStyle::Dash ? Qt::DashLine : Qt::SolidLine);
        // A flat cap stops the line at its end points; a square one would lengthen it by half the
        // pen width at both ends.
        p.setCapStyle(Qt::FlatCap);
        return p;
    }

    QBrush MakeBrush() const
    {
        if (brush.none) return QBrush(Qt::NoBrush);
        return QBrush(ToQColor(rop == kRopBlack ? 0 : rop == kRopWhite ? 0xFFFFFF : brush.colour));
    }

    // Pen and brush drawing honours the raster operation; false when it
    // draws nothing at all.
    bool BeginShape()
    {
        if (!Drawing() || rop == kRopNop) return false;
        ++drawn;
        // Vector output has no destination pixels to combine with, so there the pen and brush
        // colours are painted plainly whatever the mixing operation.
        painter.setCompositionMode(pdf ? QPainter::CompositionMode_SourceOver : ModeOf(rop));
        painter.setPen(MakePen());
        painter.setBrush(MakeBrush());
        return true;
    }
};

DeviceContext::DeviceContext(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}
// Defined here because destroying the state object needs its complete type.
DeviceContext::~DeviceContext() = default;

std::unique_ptr<DeviceContext> DeviceContext::CreateRaster(int widthPixels, int heightPixels, int dpi)
{
    // The resolution limit also keeps the dots per metre within an int: 100000 / 0.0254 is about
    // 3.9 million.
    if (widthPixels <= 0 || heightPixels <= 0 || widthPixels > kMaxPixels || heightPixels > kMaxPixels || dpi <= 0 || dpi > 100000)
        return nullptr;
    // Qt's font classes need an application object, so it has to exist before anything is drawn or
    // measured.
    EnsureGuiApplication();
    auto impl = std::make_unique<Impl>();
    impl->dpi = dpi;
    // Raster operations need an image without alpha.
    impl->image = QImage(widthPixels, heightPixels, QImage::Format_RGB32);
    if (impl->image.isNull()) return nullptr;
    // A new QImage holds undefined pixels until it is filled.
    impl->image.fill(Qt::white);
    // An inch is 0.0254 metres: 96 dpi gives 3779.53, stored as 3780.
    const int perMetre = static_cast<int>(std::lround(dpi / 0.0254));
    impl->image.setDotsPerMeterX(perMetre);
    impl->image.setDotsPerMeterY(perMetre);
    if (!impl->painter.begin(&impl->image)) return nullptr;
    impl->ApplyTransform();
    return std::unique_ptr<DeviceContext>(new DeviceContext(std::move(impl)));
}

std::unique_ptr<DeviceContext> DeviceContext::CreatePdf(const std::string& path, std::int32_t pageWidth, std::int32_t pageHeight)
{
    if (path.empty() || pageWidth <= 0 || pageHeight <= 0) return nullptr;
    EnsureGuiApplication();
    auto impl = std::make_unique<Impl>();
    impl->pdf = true;
    impl->dpi = kLogicalPerInch;
    impl->path = path;
    impl->pageWidth = pageWidth;
    impl->pageHeight = pageHeight;
    // The temporary file sits beside the target, so the final rename stays within one directory
    // and replaces the target in one step. mkstemp rewrites the six X characters in place, hence
    // the writable, null-terminated buffer.
    std::string pattern = path + ".tmpXXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = mkstemp(buf.data());
    if (fd < 0) return nullptr;
    // Only the unique name is needed; the writer opens the file itself by path.
    close(fd);
    // Recorded before anything else can fail, so that the destructor removes the file on an early
    // return.
    impl->tempPath = buf.data();
    impl->writer = std::make_unique<QPdfWriter>(QString::fromStdString(impl->tempPath));
    // One device unit of the writer is one logical unit.
    impl->writer->setResolution(kLogicalPerInch);
    // An exact match keeps the requested size; the fuzzy default could snap it to a standard paper
    // size a few points away. Size and margins are set before the painter begins, since that is
    // when the first page takes its layout.
    impl->writer->setPageSize(QPageSize(QSizeF(pageWidth / double(kLogicalPerPoint), pageHeight / double(kLogicalPerPoint)),
                                        QPageSize::Point, QString(), QPageSize::ExactMatch));
    impl->writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    impl->paged = impl->writer.get();
    if (!impl->painter.begin(impl->writer.get())) return nullptr;
    impl->ApplyTransform();
    return std::unique_ptr<DeviceContext>(new DeviceContext(std::move(impl)));
}

std::unique_ptr<DeviceContext> DeviceContext::CreateOnPagedDevice(QPagedPaintDevice* device, std::int32_t pageWidth,
                                                                  std::int32_t pageHeight, const LRect& unprintable)
{
    if (!device || pageWidth <= 0 || pageHeight <= 0) return nullptr;
    EnsureGuiApplication();
    // Drawing is in device units: they must be the logical ones.
    if (device->logicalDpiX() != kLogicalPerInch || device->logicalDpiY() != kLogicalPerInch) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->pdf = true;
    impl->dpi = kLogicalPerInch;
    impl->pageWidth = pageWidth;
    impl->pageHeight = pageHeight;
    // Borrowed, not owned: the device must outlive the painting on it. With no writer set, Finish
    // ends the painter and touches no file.
    impl->paged = device;
    impl->unprintable = unprintable;
    if (!impl->painter.begin(device)) return nullptr;
    impl->ApplyTransform();
    return std::unique_ptr<DeviceContext>(new DeviceContext(std::move(impl)));
}

std::unique_ptr<DeviceContext> DeviceContext::CreateOnVectorDevice(QPaintDevice* device, std::int32_t width, std::int32_t height)
{
    if (!device || width <= 0 || height <= 0) return nullptr;
    EnsureGuiApplication();
    if (device->logicalDpiX() != kLogicalPerInch || device->logicalDpiY() != kLogicalPerInch) return nullptr;
    auto impl = std::make_unique<Impl>();
    // Drawn in logical units as on a page, but with no pages to add.
    impl->pdf = true;
    impl->dpi = kLogicalPerInch;
    impl->pageWidth = width;
    impl->pageHeight = height;
    if (!impl->painter.begin(device)) return nullptr;
    impl->ApplyTransform();
    // The paged device stays null here, which makes NewPage return false.
    return std::unique_ptr<DeviceContext>(new DeviceContext(std::move(impl)));
}

bool DeviceContext::IsPdf() const { return d_->pdf; }
LRect DeviceContext::UnprintableMargins() const { return d_->unprintable; }
std::uint64_t DeviceContext::Serial() const { return d_->serial; }
int DeviceContext::Dpi() const { return d_->dpi; }

// The visible area in logical units, moved along with the origin: a 2000 by 3000 page with origin
// (100, 0) gives left 100, top 0, right 2100, bottom 3000.
LRect DeviceContext::LogicalBounds() const
{
    std::int32_t w = d_->pageWidth, h = d_->pageHeight;
    if (!d_->pdf) {
        w = static_cast<std::int32_t>(PixelsToLogical(d_->image.width(), d_->dpi));
        h = static_cast<std::int32_t>(PixelsToLogical(d_->image.height(), d_->dpi));
    }
    return {d_->origin.x, d_->origin.y, d_->origin.x + w, d_->origin.y + h};
}

void DeviceContext::SetWindowOrigin(LPoint origin)
{
    // Stored even after Finish, because the coordinate conversions use it without a painter.
    d_->origin = origin;
    if (d_->Drawing()) d_->ApplyTransform();
}
LPoint DeviceContext::WindowOrigin() const { return d_->origin; }

LPoint DeviceContext::LogicalToDevice(LPoint p) const
{
    if (d_->pdf) return {p.x - d_->origin.x, p.y - d_->origin.y};
    // Widened to 64 bits first, since the difference of two 32-bit coordinates may not fit in 32.
    return {static_cast<std::int32_t>(LogicalToPixels(std::int64_t{p.x} - d_->origin.x, d_->dpi)),
            static_cast<std::int32_t>(LogicalToPixels(std::int64_t{p.y} - d_->origin.y, d_->dpi))};
}

// The inverse mapping, exact for vector targets; for a raster, rounding can make a round trip
// differ from the starting point.
LPoint DeviceContext::DeviceToLogical(LPoint p) const
{
    if (d_->pdf) return {p.x + d_->origin.x, p.y + d_->origin.y};
    return {static_cast<std::int32_t>(PixelsToLogical(p.x, d_->dpi) + d_->origin.x),
            static_cast<std::int32_t>(PixelsToLogical(p.y, d_->dpi) + d_->origin.y)};
}

// Normalises the request, then returns the handle of an equal font or adds a new one. Because
// normalising comes first, heights -240 and 240 share a handle. A height over 50000 is lowered to
// 50000 and still gets a handle; a weight below 1 becomes 400.
int DeviceContext::CreateFont(const FontSpec& spec)
{
    FontSpec s = spec;
    s.height = s.height < 0 ? -s.height : s.height;
    if (s.height == 0) s.height = static_cast<std::int32_t>(PointsToLogical(12));
    // Sizes beyond a metre of type are refused rather than rasterised.
    if (s.height > 50000) s.height = 50000;
    if (s.weight < 1) s.weight = 400;
    if (s.weight > 1000) s.weight = 1000;
    for (size_t i = 0; i < d_->fonts.size(); ++i)
        if (SameSpec(d_->fonts[i].spec, s)) return static_cast<int>(i + 1);
    QFont font(QString::fromStdString(ResolveFaceName(s.face)));
    // The pixel size is given in logical units, since the painter's transform scales the text.
    // Measurements therefore come out in logical units at any resolution: at a factor of 0.1, a
    // height of 240 is drawn about 24 pixels high.
    font.setPixelSize(s.height);
    font.setWeight(static_cast<QFont::Weight>(s.weight));
    font.setItalic(s.italic);
    d_->fonts.push_back({s, font, {}, {}, {}});
    return static_cast<int>(d_->fonts.size());
}

bool DeviceContext::SelectFont(int handle)
{
    const FontEntry* f = d_->Font(handle);
    // An unknown handle leaves the current selection in place.
    if (!f) return false;
    d_->currentFont = handle;
    if (d_->Drawing()) d_->painter.setFont(f->font);
    return true;
}

int DeviceContext::CurrentFont() const { return d_->currentFont; }

// Gives the normalised spec, which can differ from the one passed to CreateFont; an unknown handle
// gives a default one.
FontSpec DeviceContext::SpecOf(int handle) const
{
    const FontEntry* f = d_->Font(handle);
    return f ? f->spec : FontSpec{};
}

std::string DeviceContext::ServedFace(int handle) const
{
    const FontEntry* f = d_->Font(handle);
    if (!f) return {};
    // Asks for the face that was really matched, which may not be the requested one; the font info
    // answer serves when no raw font can be had.
    const QRawFont raw = QRawFont::fromFont(f->font);
    return (raw.isValid() ? raw.familyName() : QFontInfo(f->font).family()).toStdString();
}

FontMetrics DeviceContext::Metrics(int handle) const
{
    const FontEntry* f = d_->Font(handle);
    if (!f) return {};
    if (f->metrics.ascent + f->metrics.descent > 0) return f->metrics;
    const QFontMetricsF fm(f->font);
    // Rounded once and kept, so later calls return the same values without measuring again.
    f->metrics = {Round(fm.ascent()), Round(fm.descent()), Round(fm.leading()), Round(fm.averageCharWidth())};
    return f->metrics;
}

namespace {

// The text as the faces draw it (see DrawnCharacter).
QString DrawnText(std::u16string_view text)
{
    // Copies the text, so the caller's view need not outlive the call. Replacement goes one UTF-16
    // unit for one, which keeps the length unchanged.
    QString s = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    for (QChar& c : s) c = QChar(DrawnCharacter(c.unicode()));
    return s;
}

}  // namespace

bool DeviceContext::HoldsCharacter(int handle, char32_t code) const
{
    const FontEntry* f = d_->Font(handle);
    if (!f) return false;
    // Only codes that fit one UTF-16 unit go through the drawing substitution; higher ones are
    // looked up as they are.
    const char32_t drawn = code <= 0xFFFF ? DrawnCharacter(static_cast<char16_t>(code)) : code;
    if (const auto known = f->holds.find(drawn); known != f->holds.end()) return known->second;
    if (!f->raw) f->raw = std::make_shared<QRawFont>(QRawFont::fromFont(f->font));
    const bool holds = f->raw->isValid() && f->raw->supportsCharacter(static_cast<uint>(drawn));
    f->holds.emplace(drawn, holds);
    return holds;
}

TextSize DeviceContext::MeasureText(int handle, std::u16string_view text) const
{
    const FontEntry* f = d_->Font(handle);
    if (!f) return {};
    const QFontMetricsF fm(f->font);
    // The same substitution as in DrawText, so measured and drawn widths agree. The width is the
    // advance, not the extent of the ink.
    const QString s = DrawnText(text);
    return {Round(fm.horizontalAdvance(s)), Round(fm.ascent()), Round(fm.descent())};
}

GlyphInk DeviceContext::MeasureGlyph(int handle, char16_t code) const
{
    const FontEntry* f = d_->Font(handle);
    if (!f) return {};
    const QFontMetricsF fm(f->font);
    const QChar ch(DrawnCharacter(code));
    const QRectF box = fm.boundingRect(ch);
    // The box is relative to the baseline origin with y running down, so its top is negated to
    // give a height above the baseline: top -12 and bottom 3 yield 12 and 3.
    return {Round(box.left()), Round(box.right()), Round(-box.top()), Round(box.bottom()), Round(fm.horizontalAdvance(ch))};
}

// Takes effect at the next shape, which builds its pen and brush anew from the stored values.
void DeviceContext::SetPen(const PenSpec& pen) { d_->pen = pen; }
void DeviceContext::SetBrush(const BrushSpec& brush) { d_->brush = brush; }
// Keeps the low 24 bits: 0xFF112233 is stored as 0x112233.
void DeviceContext::SetTextColour(Colour c) { d_->textColour = c & 0xFFFFFF; }
Colour DeviceContext::TextColour() const { return d_->textColour; }
void DeviceContext::SetBackColour(Colour c) { d_->backColour = c & 0xFFFFFF; }
Colour DeviceContext::BackColour() const { return d_->backColour; }
void DeviceContext::SetBackOpaque(bool opaque) { d_->backOpaque = opaque; }

// Relies on black being the lowest code and white the highest; a code outside that range selects
// the plain copy.
void DeviceContext::SetRasterOp(int code) { d_->rop = (code >= kRopBlack && code <= kRopWhite) ? code : kRopCopyPen; }
int DeviceContext::RasterOp() const { return d_->rop; }

void DeviceContext::SetClipRect(const LRect& r)
{
    if (!d_->Drawing()) return;
    // Replaces an earlier clip rather than narrowing it, and is read in logical units under the
    // origin in force at this moment.
    d_->painter.setClipRect(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top));
}

void DeviceContext::ClearClip()
{
    if (d_->Drawing()) d_->painter.setClipping(false);
}

// Draws with the selected font and returns the advance width. The width is returned even when
// drawing is over, so callers can go on laying out text; without a font it is 0.
std::int32_t DeviceContext::DrawText(LPoint baseline, std::u16string_view text, double turn)
{
    const FontEntry* f = d_->Font(d_->currentFont);
    if (!f) return 0;
    const QString s = DrawnText(text);
    const QFontMetricsF fm(f->font);
    const double width = fm.horizontalAdvance(s);
    if (d_->Drawing()) {
        ++d_->drawn;
        QPainter& p = d_->painter;
        // Text ignores the raster operation, and a mixing mode left by an earlier shape must not
        // affect it.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // A NaN or infinite angle is treated as no turn, as it would spoil the transform.
        const bool turned = turn != 0 && std::isfinite(turn);
        QPointF at(baseline.x, baseline.y);
        if (turned) {
            // Logical y runs down: counter-clockwise is a negative angle.
            p.save();
            p.translate(at);
            // The painter's origin now lies at the start of the baseline, so the text pivots
            // there: a turn of 90 degrees makes it run straight up.
            p.rotate(-turn);
            at = QPointF(0, 0);
        }
        // Painted before the glyphs and over the full line height: baseline 100, ascent 12 and
        // descent 4 fill from 88 to 104.
        if (d_->backOpaque) p.fillRect(QRectF(at.x(), at.y() - fm.ascent(), width, fm.ascent() + fm.descent()), ToQColor(d_->backColour));
        p.setFont(f->font);
        p.setPen(ToQColor(d_->textColour));
        p.drawText(at, s);
        if (turned) p.restore();
    }
    return Round(width);
}

void DeviceContext::MoveTo(LPoint p) { d_->position = p; }
LPoint DeviceContext::CurrentPosition() const { return d_->position; }

void DeviceContext::LineTo(LPoint p)
{
    if (d_->BeginShape()) d_->painter.drawLine(QPointF(d_->position.x, d_->position.y), QPointF(p.x, p.y));
    // The position advances even when nothing was drawn, so a chain of lines keeps its place under
    // the no-op operation.
    d_->position = p;
}

void DeviceContext::Rectangle(const LRect& r)
{
    // The size is tested first, so an empty rectangle neither draws nor counts.
    if (r.right <= r.left || r.bottom <= r.top || !d_->BeginShape()) return;
    QPainter& p = d_->painter;
    const QRectF area(r.left, r.top, r.right - r.left, r.bottom - r.top);
    // The outline lies inside the rectangle and the brush fills what it
    // leaves, so that under a raster operation no pixel is touched twice.
    const QPen pen = p.pen();
    // A pen of width 0 draws one device pixel, so its thickness in logical units depends on the
    // resolution.
    const double w = pen.style() == Qt::NoPen ? 0.0 : pen.widthF() > 0 ? pen.widthF() : d_->OnePixel();
    p.setPen(Qt::NoPen);
    // For an area from 0 to 100 and a pen of 10, the fill covers 10 to 90. If the outline leaves
    // no room inside, the fill is skipped.
    if (area.width() > 2 * w && area.height() > 2 * w) p.drawRect(area.adjusted(w, w, -w, -w));
    if (w > 0) {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The pen straddles its path, so the path is inset by half a width: running from 5 to 95
        // with a pen of 10, it inks 0 to 10 and 90 to 100.
        p.drawRect(area.adjusted(w / 2, w / 2, -w / 2, -w / 2));
    }
}

void DeviceContext::Polyline(const LPoint* points, int count)
{
    if (!points || count < 2 || !d_->BeginShape()) return;
    QPolygonF line;
    for (int i = 0; i < count; ++i) line << QPointF(points[i].x, points[i].y);
    d_->painter.drawPolyline(line);
    d_->position = points[count - 1];
}

void DeviceContext::Polygon(const LPoint* points, int count)
{
    if (!points || count < 3 || !d_->BeginShape()) return;
    QPolygonF shape;
    for (int i = 0; i < count; ++i) shape << QPointF(points[i].x, points[i].y);
    // The last point is joined to the first by Qt, so callers need not repeat it; the pen position
    // is left alone.
    d_->painter.drawPolygon(shape);
}

void DeviceContext::PolyBezierTo(const LPoint* points, int count)
{
    if (!points || count < 3) return;
    // Curves take three points each, two controls and an end, and leftovers are dropped: 7 points
    // make 2 curves from the first 6.
    const int used = count - count % 3;
    if (d_->BeginShape()) {
        QPainterPath path(QPointF(d_->position.x, d_->position.y));
        for (int i = 0; i + 2 < used; i += 3)
            path.cubicTo(QPointF(points[i].x, points[i].y), QPointF(points[i + 1].x, points[i + 1].y),
                         QPointF(points[i + 2].x, points[i + 2].y));
        // Drawing a path also fills it, and an open curve would be filled as if closed by a
        // straight line.
        d_->painter.setBrush(Qt::NoBrush);
        d_->painter.drawPath(path);
    }
    // The end of the last whole curve, set even if nothing was drawn; dropped points do not count.
    d_->position = points[used - 1];
}

void DeviceContext::FillRect(const LRect& r, Colour c)
{
    if (r.right <= r.left || r.bottom <= r.top || !d_->Drawing()) return;
    ++d_->drawn;
    d_->painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QRectF rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (!d_->pdf) {
        // A rule thinner than a pixel still covers one pixel; otherwise it
        // would vanish from images at screen resolutions.
        const double onePixel = 1.0 / PixelsPerLogical(d_->dpi);
        if (rect.width() < onePixel) rect.setWidth(onePixel);
        if (rect.height() < onePixel) rect.setHeight(onePixel);
    }
    d_->painter.fillRect(rect, ToQColor(c));
}

void DeviceContext::InvertRect(const LRect& r)
{
    // Inverting needs the pixels underneath: images only.
    if (d_->pdf || r.right <= r.left || r.bottom <= r.top || !d_->Drawing()) return;
    ++d_->drawn;
    // The result depends only on the pixels underneath, so the fill colour is irrelevant and a
    // second call on the same area restores it.
    d_->painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    d_->painter.fillRect(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top), Qt::black);
    d_->painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void DeviceContext::DrawImage(const LRect& target, const LRect& clip, const RasterImage& image)
{
    // The product is formed in size_t because width times height can overflow an int; a buffer
    // with too few pixels is refused, as the wrapper would read past its end.
    if (target.right <= target.left || target.bottom <= target.top || image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) || !d_->Drawing())
        return;
    ++d_->drawn;
    // Wraps the caller's pixels without copying, so they must stay alive and unchanged during the
    // call. Rows are packed at four bytes a pixel, and alpha is not premultiplied.
    const QImage wrapped(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height, image.width * 4,
                         QImage::Format_ARGB32);
    d_->painter.save();
    d_->painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    d_->painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Intersecting keeps a clip set earlier in force; the restore below brings that clip back
    // along with the render hint.
    d_->painter.setClipRect(QRectF(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top), Qt::IntersectClip);
    d_->painter.drawImage(QRectF(target.left, target.top, target.right - target.left, target.bottom - target.top), wrapped);
    d_->painter.restore();
}

bool DeviceContext::PaintWith(const LRect& clip, const std::function<bool(QPainter&)>& draw)
{
    if (!draw || !d_->Drawing()) return false;
    // Counted before the callback runs, so the count rises even if it reports that it drew
    // nothing.
    ++d_->drawn;
    d_->painter.save();
    d_->painter.setClipRect(QRectF(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top), Qt::IntersectClip);
    // The callback paints in logical units with the window origin applied. It must balance its own
    // saves and restores, or the restore below would undo the wrong level.
    const bool drawn = draw(d_->painter);
    d_->painter.restore();
    return drawn;
}

std::uint64_t DeviceContext::DrawCount() const { return d_->drawn; }

bool DeviceContext::ResizeRaster(int widthPixels, int heightPixels)
{
    if (d_->pdf || d_->finished || widthPixels <= 0 || heightPixels <= 0 || widthPixels > kMaxPixels || heightPixels > kMaxPixels)
        return false;
    // An equal size keeps the picture; any other accepted size starts again from a white image.
    if (d_->image.width() == widthPixels && d_->image.height() == heightPixels) return true;
    QImage image(widthPixels, heightPixels, QImage::Format_RGB32);
    if (image.isNull()) return false;
    image.fill(Qt::white);
    image.setDotsPerMeterX(d_->image.dotsPerMeterX());
    image.setDotsPerMeterY(d_->image.dotsPerMeterY());
    // The painter has to let go of the old image before that is replaced.
    if (d_->painter.isActive()) d_->painter.end();
    d_->image = std::move(image);
    if (!d_->painter.begin(&d_->image)) return false;
    // A newly begun painter has default state, so the transform and font are set again; an earlier
    // clip is gone and must be set anew by the caller.
    d_->ApplyTransform();
    if (const FontEntry* f = d_->Font(d_->currentFont)) d_->painter.setFont(f->font);
    return true;
}

// Changes the scale but keeps the pixels: an image 800 pixels wide covers half as many logical
// units at 192 dpi as at 96.
bool DeviceContext::SetRasterDpi(int dpi)
{
    if (d_->pdf || d_->finished || dpi <= 0 || dpi > 100000) return false;
    if (d_->dpi == dpi) return true;
    d_->dpi = dpi;
    if (d_->painter.isActive()) d_->painter.end();
    const int perMetre = static_cast<int>(std::lround(dpi / 0.0254));
    d_->image.setDotsPerMeterX(perMetre);
    d_->image.setDotsPerMeterY(perMetre);
    if (!d_->painter.begin(&d_->image)) return false;
    d_->ApplyTransform();
    if (const FontEntry* f = d_->Font(d_->currentFont)) d_->painter.setFont(f->font);
    return true;
}

// Points at the context's own image, so it is valid only while the context lives, and its content
// changes with further drawing or resizing.
const QImage* DeviceContext::Image() const { return d_->pdf ? nullptr : &d_->image; }

// Needed only between pages, since beginning the painter already opens the first one.
bool DeviceContext::NewPage()
{
    if (!d_->pdf || !d_->paged || !d_->Drawing()) return false;
    return d_->paged->newPage();
}

bool DeviceContext::Finish()
{
    if (d_->finished) return false;
    // Set before the work, so a second call returns false even if this one fails.
    d_->finished = true;
    if (!d_->pdf) {
        if (d_->painter.isActive()) d_->painter.end();
        return true;
    }
    // The painter must end first: the writer can complete the document only after that.
    const bool ended = d_->painter.isActive() && d_->painter.end();
    // A printer's job ends with its painter; the file is the writer's.
    if (!d_->writer) return ended;
    d_->writer.reset();  // flushes and closes the file
    struct stat st {};
    // An incomplete or empty result never replaces an existing target; the temporary name is kept,
    // so the destructor removes the file.
    if (!ended || stat(d_->tempPath.c_str(), &st) != 0 || st.st_size == 0) return false;
    if (std::rename(d_->tempPath.c_str(), d_->path.c_str()) != 0) return false;
    // The file now belongs to the caller, so the destructor must have nothing to remove.
    d_->tempPath.clear();
    return true;
}

// Takes device pixels, not logical units, and ignores the window origin. On false the output is
// untouched; it still works after Finish, as the image is kept.
bool DeviceContext::PixelAt(int x, int y, Colour& out) const
{
    if (d_->pdf || x < 0 || y < 0 || x >= d_->image.width() || y >= d_->image.height()) return false;
    out = FromQColor(d_->image.pixel(x, y));
    return true;
}

int DeviceContext::WidthPixels() const { return d_->pdf ? 0 : d_->image.width(); }
int DeviceContext::HeightPixels() const { return d_->pdf ? 0 : d_->image.height(); }

}  // namespace lwp
