// The picture cache's lookups and drawing, and the symbol commands'
// characters, as the palettes and the documents' buttons use them.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>

#include "AppResources.h"
#include "PictureCache.h"
#include "QtBenchmarkMain.h"
#include "SymbolChars.h"
#include "platform/res/Resources.h"

namespace {

// Resources 11800 to 11999, each a small picture.
std::unique_ptr<lwp::ResModule> Pictures()
{
    std::vector<lwp::BundleItem> items;
    QImage image(16, 15, QImage::Format_ARGB32);
    image.fill(qRgb(40, 80, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    for (std::uint32_t id = 11800; id < 12000; ++id)
        items.push_back({lwp::kResTypeBitmap, id, std::vector<unsigned char>(bytes.begin(), bytes.end())});
    return lwp::LoadResourceModuleBytes(lwp::BuildBundle(items));
}

// Two hundred pictures held, each acquired again and released.
void BM_AcquireHeldPictures(benchmark::State& state)
{
    auto module = Pictures();
    SetAppResourceHandle(module.get());
    PictureCache cache;
    for (std::uint16_t id = 11800; id < 12000; ++id) cache.Acquire(nullptr, PictureKey::Resource(id));
    for (auto _ : state) {
        for (std::uint16_t id = 11800; id < 12000; ++id) {
            const int handle = cache.Acquire(nullptr, PictureKey::Resource(id));
            cache.Release(handle);
        }
    }
    state.SetItemsProcessed(state.iterations() * 200);
    SetAppResourceHandle(nullptr);
}
BENCHMARK(BM_AcquireHeldPictures);

// A made picture drawn on a screen image again and again.
void BM_DrawCachedPicture(benchmark::State& state)
{
    auto module = Pictures();
    SetAppResourceHandle(module.get());
    PictureCache cache;
    auto dc = lwp::DeviceContext::CreateRaster(200, 100, 96);
    const int handle = cache.Acquire(dc.get(), PictureKey::Resource(11800));
    for (auto _ : state) benchmark::DoNotOptimize(cache.Draw(handle, *dc, {0, 0, 192, 180}));
    SetAppResourceHandle(nullptr);
}
BENCHMARK(BM_DrawCachedPicture);

void BM_SymbolCommandToChar(benchmark::State& state)
{
    for (auto _ : state)
        for (unsigned command = viewcmd::kFirstSymbolCommand; command <= viewcmd::kLastSymbolCommand; ++command)
            benchmark::DoNotOptimize(SymbolCommandToChar(command));
    state.SetItemsProcessed(state.iterations() * kSymbolCount);
}
BENCHMARK(BM_SymbolCommandToChar);

}  // namespace

int main(int argc, char** argv) { return bench_qt::Main(argc, argv); }
