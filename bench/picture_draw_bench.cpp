// A 12-megapixel photograph drawn into a view at screen size by the
// graphics service: cold (read from the file) and from the memory cache.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <filesystem>
#include <unistd.h>

#include "GraphicsService.h"
#include "QtBenchmarkMain.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiUnits.h"

namespace {

namespace fs = std::filesystem;

// 4000 x 3000 pixels with gradients and noise, so that the JPEG is of a
// photograph's size rather than a flat field's.
const std::string& PhotoPath() {
    static const std::string path = [] {
        const fs::path file = fs::temp_directory_path() / ("lw-photo-" + std::to_string(::getpid()) + ".jpg");
        QImage image(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&image);
        QRadialGradient gradient(1500, 1200, 2600);
        gradient.setColorAt(0, QColor(240, 200, 120));
        gradient.setColorAt(0.5, QColor(60, 120, 200));
        gradient.setColorAt(1, QColor(20, 40, 30));
        painter.fillRect(image.rect(), gradient);
        painter.end();
        std::uint32_t seed = 12345;
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int n = static_cast<int>(seed >> 28) - 8;
                const QRgb p = row[x];
                row[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255),
                              std::clamp(qBlue(p) + n, 0, 255));
            }
        }
        image.save(QString::fromStdString(file.string()), "JPEG", 90);
        return file.string();
    }();
    return path;
}

// A full-HD view; the picture fills its height.
constexpr int kViewWidth = 1920, kViewHeight = 1080;
constexpr lwp::LRect kView{0, 0, kViewWidth, kViewHeight};
constexpr lwp::LRect kPicture{240, 0, 240 + 1440, 1080};

void BM_DrawPhotoCold(benchmark::State& state) {
    auto dc = lwp::DeviceContext::CreateRaster(kViewWidth, kViewHeight, lwp::kLogicalPerInch);
    const FileSpec file(TextString(PhotoPath().c_str()));
    GraphicsService service(nullptr, "", "");
    for (auto _ : state) {
        const std::int32_t id = service.AcquireGraphic(FileSpec(), 0, file, kFileKeep4, 1);
        if (!service.DrawGraphic(id, *dc, kView, kPicture)) state.SkipWithError("not drawn");
        // Released: the next round reads the file again.
        service.ReleaseGraphic(id, 1);
    }
}
BENCHMARK(BM_DrawPhotoCold)->Unit(benchmark::kMillisecond);

void BM_DrawPhotoCached(benchmark::State& state) {
    auto dc = lwp::DeviceContext::CreateRaster(kViewWidth, kViewHeight, lwp::kLogicalPerInch);
    GraphicsService service(nullptr, "", "");
    const std::int32_t id = service.AcquireGraphic(FileSpec(), 0, FileSpec(TextString(PhotoPath().c_str())), kFileKeep4, 1);
    service.DrawGraphic(id, *dc, kView, kPicture);
    for (auto _ : state)
        if (!service.DrawGraphic(id, *dc, kView, kPicture)) state.SkipWithError("not drawn");
}
BENCHMARK(BM_DrawPhotoCached)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_qt::Main(argc, argv, [] { fs::remove(PhotoPath()); });
}
