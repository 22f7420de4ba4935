// A 12-megapixel photograph drawn into a view at screen size by the
// graphics service: cold (read from the file) and from the memory cache,
// through the converter of the picture types the program ships and through
// the program's own decoder (types no list names).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <filesystem>
#include <unistd.h>

#include "AppResources.h"
#include "GraphicsService.h"
#include "ImageConverters.h"
#include "QtBenchmarkMain.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiUnits.h"
#include "platform/registry/Registry.h"
#include "platform/res/Resources.h"
#include "settings/IniDbase.h"
#include "settings/SettingsStartup.h"

namespace {

namespace fs = std::filesystem;

// 4000 x 3000 pixels with gradients and noise, so that the JPEG is of a
// photograph's size rather than a flat field's.
const std::string& PhotoPath()
{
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
                row[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255), std::clamp(qBlue(p) + n, 0, 255));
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

// The settings database as the program makes it on a first start (its
// schema's defaults, among them the picture types), in a scratch folder.
struct ProgramSettings {
    ProgramSettings()
    {
        folder = fs::temp_directory_path() / ("lw-draw-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (folder / "user.reg").c_str());
        lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), (folder / "machine.reg").c_str());
        module = lwp::LoadResourceModuleFile(std::string(LW_RUNTIME_DIR) + "/" + lwp::BundleFileName("lwz550ENU"));
        SetAppResourceHandle(module.get());
        LoadSettingsSchema(schema);
        database = std::make_unique<IniDbase>(schema.GetLength() ? &schema : nullptr, FileSpec(), FileSpec(), FileSpec(),
                                              TextString("Software\\Lumenwrite Bench"), TextString("1.0"));
        RegisterImageConverters(LW_RUNTIME_DIR, "", database.get());
    }
    ~ProgramSettings()
    {
        database.reset();
        SetAppResourceHandle(nullptr);
        std::error_code e;
        fs::remove_all(folder, e);
    }
    fs::path folder;
    std::unique_ptr<lwp::ResModule> module;
    ByteBuffer schema;
    std::unique_ptr<IniDbase> database;
};

IniDbase* Shipped()
{
    static ProgramSettings settings;
    return settings.database.get();
}

// state.range(0): 1 the shipped picture types, 0 none (the own decoder).
IniDbase* SettingsOf(const benchmark::State& state) { return state.range(0) ? Shipped() : nullptr; }

void BM_DrawPhotoCold(benchmark::State& state)
{
    auto dc = lwp::DeviceContext::CreateRaster(kViewWidth, kViewHeight, lwp::kLogicalPerInch);
    const FileSpec file(TextString(PhotoPath().c_str()));
    GraphicsService service(SettingsOf(state), LW_RUNTIME_DIR, "");
    for (auto _ : state) {
        const std::int32_t id = service.AcquireGraphic(FileSpec(), 0, file, kFileKeep4, 1);
        if (!service.DrawGraphic(id, *dc, kView, kPicture)) state.SkipWithError("not drawn");
        // Released: the next round reads the file again.
        service.ReleaseGraphic(id, 1);
    }
}
BENCHMARK(BM_DrawPhotoCold)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_DrawPhotoCached(benchmark::State& state)
{
    auto dc = lwp::DeviceContext::CreateRaster(kViewWidth, kViewHeight, lwp::kLogicalPerInch);
    GraphicsService service(SettingsOf(state), LW_RUNTIME_DIR, "");
    const std::int32_t id = service.AcquireGraphic(FileSpec(), 0, FileSpec(TextString(PhotoPath().c_str())), kFileKeep4, 1);
    service.DrawGraphic(id, *dc, kView, kPicture);
    for (auto _ : state)
        if (!service.DrawGraphic(id, *dc, kView, kPicture)) state.SkipWithError("not drawn");
}
BENCHMARK(BM_DrawPhotoCached)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return bench_qt::Main(argc, argv, [] { fs::remove(PhotoPath()); });
}
