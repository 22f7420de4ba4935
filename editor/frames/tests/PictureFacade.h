// A drawing facade over a raster device at 96 dots per inch for the
// tests and benchmarks of pictures in documents: logical units are 16 a
// point (12 a pixel), pictures are painted on the device, and the boxes
// and lines of placeholders are painted as well as recorded.
#pragma once

#include <cstdint>

#include "FixedMetricsDevice.h"
#include "platform/gdi/DeviceContext.h"

constexpr std::int32_t kUnitsPerPixel = 12;
class PictureFacade : public FixedMetricsFacade {
public:
    explicit PictureFacade(lwp::DeviceContext& dc) : dc_(dc) {}
    std::int32_t PointsToDevice(DeviceKey, std::int32_t value) override
    {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(value) * 65536 / 16);
    }
    std::int32_t DeviceToPoints(DeviceKey, std::int32_t value) override
    {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(value) * 16 / 65536);
    }
    lwp::DeviceContext* DeviceOf(DeviceKey) override { return &dc_; }
    void DrawBox(DeviceKey key, DrawPoint point, const DrawExtent& extent, std::int32_t colour, int type) override
    {
        FixedMetricsFacade::DrawBox(key, point, extent, colour, type);
        ++placeholders;
        dc_.SetPen({0, lwp::PenStyle::Solid, static_cast<lwp::Colour>(colour)});
        dc_.SetBrush({true, 0});
        dc_.Rectangle({point.x, point.y - extent.height, point.x + extent.width, point.y + extent.depth});
    }
    void DrawLines(DeviceKey, std::span<const DrawPoint> points, const PenRecord* pen, int, bool connected) override
    {
        dc_.SetPen({0, lwp::PenStyle::Solid, static_cast<lwp::Colour>(pen ? pen->colour : 0)});
        for (std::size_t i = 0; i + 1 < points.size(); i += connected ? 1 : 2) {
            dc_.MoveTo({points[i].x, points[i].y});
            dc_.LineTo({points[i + 1].x, points[i + 1].y});
        }
    }
    int placeholders = 0;

private:
    lwp::DeviceContext& dc_;
};
