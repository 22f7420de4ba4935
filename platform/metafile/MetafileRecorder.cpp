/*
 * Turns a QPainter's calls into metafile records through a paint engine that writes into the
 * recorder's MetafileWriter. updateState keeps the transform, pen, brush and clip box; the draw
 * calls map their shapes with that transform, make a new pen or brush object when the selected one
 * no longer fits, and write the shape. begin saves a state that a clip change returns to and end
 * restores, so the two calls have to stay paired. Finish comes after the painter has ended and
 * gives the picture its physical size.
 */
#include "MetafileRecorder.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace lwp {
namespace {

// Device coordinates become 32-bit record values: whatever the painter's
// transform made of them is kept far outside any picture but in range.
constexpr double kFar = 1 << 24;

// Clamping comes before the rounding and the cast, so the result fits 32 bits: 1e12 becomes
// 16777216. Halves round away from zero, -2.5 to -3, and a NaN or an infinity becomes 0.
std::int32_t Coordinate(double v) { return std::isfinite(v) ? static_cast<std::int32_t>(std::lround(std::clamp(v, -kFar, kFar))) : 0; }

LRect Box(const QRectF& r) { return {Coordinate(r.left()), Coordinate(r.top()), Coordinate(r.right()), Coordinate(r.bottom())}; }

}  // namespace

// Writes what the painter hands over, transformed into device pixels.
// Pens and brushes are created when a shape first needs them and deleted
// when replaced; a clip change restores the saved state and saves it again.
class MetafilePaintEngine : public QPaintEngine {
public:
    // scale: recorded units per unit of the painter's device.
    MetafilePaintEngine(MetafileWriter& writer, double scale)
        : QPaintEngine(QPaintEngine::AllFeatures), w_(writer), scale_(QTransform::fromScale(scale, scale))
    {}

    bool begin(QPaintDevice*) override
    {
        w_.SaveDC();
        penValid_ = brushValid_ = false;
        return true;
    }
    bool end() override
    {
        ReleaseObjects();
        w_.RestoreDC(-1);
        return true;
    }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override
    {
        const QPaintEngine::DirtyFlags flags = state.state();
        // The painter's transform applies first, then the resolution scale: with dpi 96 and
        // recordedDpi 1440 the scale is 15, and x 10 moved by 5 is recorded as 225.
        if (flags & DirtyTransform) transform_ = state.transform() * scale_;
        if (flags & DirtyPen) {
            pen_ = state.pen();
            penValid_ = false;
        }
        if (flags & DirtyBrush) {
            brush_ = state.brush();
            brushValid_ = false;
        }
        // A clip is kept as the upright box around it, so a rotated or curved clip also lets
        // through the corners of that box. When just the enabled flag changed, the last box is
        // used again.
        if (flags & (DirtyClipRegion | DirtyClipPath | DirtyClipEnabled)) {
            bool enabled = state.isClipEnabled();
            if (flags & DirtyClipRegion) {
                clipBox_ = Box((state.transform() * scale_).mapRect(QRectF(state.clipRegion().boundingRect())));
                enabled = state.clipOperation() != Qt::NoClip;
            } else if (flags & DirtyClipPath) {
                clipBox_ = Box((state.transform() * scale_).mapRect(state.clipPath().boundingRect()));
                enabled = state.clipOperation() != Qt::NoClip;
            }
            SetClip(enabled);
        }
    }

    void drawPath(const QPainterPath& path) override
    {
        // Mapping comes before the curves are flattened, so the flattening is as fine as the
        // recorded units. The fill goes out first without an outline, then the outline over it as
        // polylines: a polygon record would also draw the closing edge of an open subpath.
        const QPainterPath mapped = transform_.map(path);
        if (brush_.style() != Qt::NoBrush) {
            std::vector<std::vector<LPoint>> polygons;
            for (const QPolygonF& polygon : mapped.toFillPolygons()) polygons.push_back(Convert(polygon));
            if (!polygons.empty()) {
                SelectPen(true);
                SelectBrush(false);
                w_.SetPolyFillMode(path.fillRule() == Qt::WindingFill ? 2 : 1);
                w_.PolyPolygon(polygons);
            }
        }
        if (pen_.style() != Qt::NoPen) {
            SelectPen(false);
            for (const QPolygonF& polygon : mapped.toSubpathPolygons()) w_.Polyline(Convert(polygon));
        }
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        QPolygonF polygon;
        for (int i = 0; i < count; ++i) polygon << transform_.map(points[i]);
        if (mode == PolylineMode) {
            if (pen_.style() == Qt::NoPen) return;
            SelectPen(false);
            w_.Polyline(Convert(polygon));
            return;
        }
        SelectPen(false);
        SelectBrush(brush_.style() == Qt::NoBrush);
        w_.SetPolyFillMode(mode == WindingMode ? 2 : 1);
        w_.Polygon(Convert(polygon));
    }

    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override { drawImage(r, pm.toImage(), sr, Qt::AutoColor); }

    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override
    {
        if (image.isNull()) return;
        const LRect target = Box(transform_.mapRect(r));
        const QRectF wanted = sr.intersected(QRectF(image.rect()));
        if (target.right <= target.left || target.bottom <= target.top || wanted.isEmpty()) return;
        // Partly covered pixels are taken whole: a source from 0.5 to 2.5 becomes 0 to 3. Edges
        // are worked out from the size because QRect's right() and bottom() lie one short of them.
        const QRect source = wanted.toAlignedRect();
        w_.SetStretchBltMode(3);
        w_.StretchDib(target, {source.left(), source.top(), source.left() + source.width(), source.top() + source.height()}, image);
    }

    void ReleaseObjects()
    {
        if (penValid_) w_.DeleteObject(penIndex_);
        if (brushValid_) w_.DeleteObject(brushIndex_);
        penValid_ = brushValid_ = false;
    }

private:
    static Colour ColourOf(const QColor& c) { return Rgb(c.red(), c.green(), c.blue()); }

    std::vector<LPoint> Convert(const QPolygonF& polygon) const
    {
        std::vector<LPoint> out;
        out.reserve(static_cast<std::size_t>(polygon.size()));
        for (const QPointF& p : polygon) out.push_back({Coordinate(p.x()), Coordinate(p.y())});
        return out;
    }

    // The pen (or the null pen) selected, made anew when it changed.
    void SelectPen(bool none)
    {
        const bool wantNone = none || pen_.style() == Qt::NoPen;
        if (penValid_ && penNone_ == wantNone) return;
        const std::uint32_t old = penIndex_;
        const bool hadOld = penValid_;
        if (wantNone) {
            penIndex_ = w_.NullPen();
        } else {
            // The determinant's root is the mean scale of both axes, resolution included: scaling
            // by 2 and 8 gives 4, so a pen 1.5 wide is recorded as 6. A cosmetic pen gets 0, which
            // GDI draws one pixel wide.
            const double scale = std::sqrt(std::abs(transform_.determinant()));
            const auto width = pen_.isCosmetic() ? 0 : Coordinate(pen_.widthF() * scale);
            penIndex_ = w_.CreatePen(0, width, ColourOf(pen_.color()));
        }
        w_.SelectObject(penIndex_);
        if (hadOld) w_.DeleteObject(old);
        penValid_ = true;
        penNone_ = wantNone;
    }

    void SelectBrush(bool none)
    {
        const bool wantNone = none || brush_.style() == Qt::NoBrush;
        if (brushValid_ && brushNone_ == wantNone) return;
        const std::uint32_t old = brushIndex_;
        const bool hadOld = brushValid_;
        if (wantNone) {
            brushIndex_ = w_.NullBrush();
        } else {
            QColor colour = brush_.color();
            // The brush record holds one colour, so a gradient is filled with that of its first
            // stop.
            if (brush_.gradient() && !brush_.gradient()->stops().isEmpty()) colour = brush_.gradient()->stops().first().second;
            brushIndex_ = w_.CreateBrush(0, ColourOf(colour));
        }
        w_.SelectObject(brushIndex_);
        if (hadOld) w_.DeleteObject(old);
        brushValid_ = true;
        brushNone_ = wantNone;
    }

    void SetClip(bool enabled)
    {
        // Objects are lost with the restored state; they are made again
        // when next needed.
        ReleaseObjects();
        // An intersection can only shrink the clipping, so a wider or disabled clip needs the
        // return to the saved state. Saving again at once keeps a level for the next change and
        // for end. The fill and stretch modes lost here are written again before the shapes that
        // use them.
        w_.RestoreDC(-1);
        w_.SaveDC();
        if (enabled) w_.IntersectClipRect(clipBox_);
    }

    MetafileWriter& w_;
    const QTransform scale_;
    QTransform transform_;
    QPen pen_;
    QBrush brush_;
    LRect clipBox_;
    std::uint32_t penIndex_ = 0;
    std::uint32_t brushIndex_ = 0;
    bool penValid_ = false;
    bool brushValid_ = false;
    bool penNone_ = false;
    bool brushNone_ = false;
};

// Members are initialised in the order the header declares them, and the code needs that order:
// recordedDpi_ falls back on dpi_, and the engine takes the finished writer and both resolutions.
MetafileRecorder::MetafileRecorder(MetafileKind kind, int width, int height, int dpi, int recordedDpi)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), dpi_(dpi > 0 ? dpi : 96),
      recordedDpi_(recordedDpi > 0 ? recordedDpi : dpi_), writer_(std::make_unique<MetafileWriter>(kind)),
      engine_(std::make_unique<MetafilePaintEngine>(*writer_, static_cast<double>(recordedDpi_) / dpi_))
{
    if (kind == MetafileKind::Windows) {
        // The mode comes first because GDI ignores a window extent set while a fixed mapping mode
        // is in force.
        writer_->SetMapMode(8);
        writer_->SetWindowOrg(0, 0);
        const LPoint size = RecordedSize();
        writer_->SetWindowExt(size.x, size.y);
    }
}

LPoint MetafileRecorder::RecordedSize() const
{
    // Rounded up in 64 bits, so a large size does not overflow: 101 pixels at 96 dpi recorded at
    // 72 are 75.75 units, and (7272 + 95) / 96 gives 76.
    const auto recorded = [this](int units) {
        return static_cast<std::int32_t>(std::max<std::int64_t>(1, (std::int64_t{units} * recordedDpi_ + dpi_ - 1) / dpi_));
    };
    return {recorded(width_), recorded(height_)};
}

MetafileRecorder::~MetafileRecorder() = default;

QPaintEngine* MetafileRecorder::paintEngine() const { return engine_.get(); }

MetafileWriter& MetafileRecorder::Writer() { return *writer_; }

Metafile MetafileRecorder::Finish(const std::vector<Colour>& palette)
{
    // The frame's right and bottom are inclusive, hence the less one: 96 pixels at 96 dpi are 2540
    // hundredths of a millimetre and the frame ends at 2539.
    const auto hundredths = [this](int pixels) { return static_cast<std::int32_t>(std::lround(pixels * 2540.0 / dpi_)); };
    const LRect frame{0, 0, hundredths(width_) - 1, hundredths(height_) - 1};
    // 960 pixels at 96 dpi recorded at 1440 are 14400 units over 254000 micrometres, ten inches,
    // from which a player gets 1440 per inch again.
    const LPoint um{static_cast<std::int32_t>(std::lround(width_ * 25400.0 / dpi_)),
                    static_cast<std::int32_t>(std::lround(height_ * 25400.0 / dpi_))};
    // The reference device is the recorded one: its size and pixels give
    // the resolution back to whoever plays the picture.
    return writer_->Finish(frame, RecordedSize(), um, palette);
}

int MetafileRecorder::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth: return width_;
    case PdmHeight: return height_;
    case PdmWidthMM: return static_cast<int>(width_ * 25.4 / dpi_);
    case PdmHeightMM: return static_cast<int>(height_ * 25.4 / dpi_);
    case PdmNumColors: return 0x7FFFFFFF;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return dpi_;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
    default: return QPaintDevice::metric(metric);
    }
}

}  // namespace lwp
