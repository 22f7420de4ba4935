// Metafiles as pictures are shown and exported: a drawing of a few
// thousand shapes and a bitmap played onto a view-sized image, and the
// bitmap-to-metafile-to-bitmap conversion of a photograph-sized picture.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "MetafileConversion.h"
#include "QtBenchmarkMain.h"
#include "platform/metafile/MetafilePlayer.h"
#include "platform/metafile/MetafileRecorder.h"

namespace {

// The same fixed arithmetic drives every call, so both metafile kinds are recorded from identical
// drawing commands and their playback times can be compared.
lwp::Metafile Drawing(lwp::MetafileKind kind)
{
    lwp::MetafileRecorder recorder(kind, 1000, 750, 96);
    QPainter p(&recorder);
    // The remainder of i by 3 picks the shape, giving 1000 each of rectangles, ellipses and lines.
    // The moduli keep shapes inside the 1000 by 750 picture: a rectangle starts at x 949 at most
    // and is 40 wide, so it ends by 989.
    for (int i = 0; i < 3000; ++i) {
        p.setPen(QColor::fromHsv(i % 360, 200, 200));
        p.setBrush(QColor::fromHsv((i * 7) % 360, 120, 240));
        if (i % 3 == 0) p.drawRect((i * 37) % 950, (i * 53) % 700, 40, 30);
        else if (i % 3 == 1) p.drawEllipse((i * 41) % 950, (i * 29) % 700, 35, 35);
        else p.drawLine((i * 13) % 1000, (i * 17) % 750, (i * 19) % 1000, (i * 23) % 750);
    }
    QImage photo(320, 240, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    p.drawImage(QRect(300, 200, 400, 300), photo);
    // Painting must end before Finish, because p would otherwise stay active on the recorder until
    // after the return value is made.
    p.end();
    return recorder.Finish();
}

void BM_PlayDrawing(benchmark::State& state)
{
    // Recorded once outside the loop, so only playback is timed.
    const lwp::Metafile m = Drawing(state.range(0) ? lwp::MetafileKind::Enhanced : lwp::MetafileKind::Windows);
    for (auto _ : state) {
        const QImage image = RenderMetafile(m, 1000, 750, 0xFFFFFF);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(state.range(0) ? "enhanced" : "windows");
}
BENCHMARK(BM_PlayDrawing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BitmapThroughMetafile(benchmark::State& state)
{
    QImage photo(2000, 1500, QImage::Format_RGB32);
    photo.fill(Qt::darkYellow);
    auto dc = lwp::DeviceContext::CreateRaster(16, 16, 96);
    for (auto _ : state) {
        PicturePlacement placement;
        // Multiplying first keeps precision in integer arithmetic: 2000 * 2540 / 96 gives 52916,
        // while 2540 / 96 taken first would truncate to 26 and give 52000.
        placement.width = 2000 * 2540 / 96;
        placement.height = 1500 * 2540 / 96;
        std::uint32_t background = 0xFFFFFF;
        const lwp::Metafile m = BitmapToMetafile(placement, *dc, photo, nullptr, background);
        auto holder = MetafileToBitmap(placement, m, *dc, background);
        benchmark::DoNotOptimize(holder.get());
    }
}
BENCHMARK(BM_BitmapThroughMetafile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_qt::Main(argc, argv); }
