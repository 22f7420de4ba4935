// The editing view's paint: the program started in the process with a
// 300-page document (bench/LongDocument.h) and its view, a real widget
// offscreen at 1000 x 700 pixels, repainted whole: the document's visible
// lines drawn into the screen's image and the image shown in the window.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPixmap>

#include <string>

#include "LongDocument.h"
#include "LumenwriteApp.h"
#include "LumenwriteView.h"

namespace {

void BM_WholeWindowRepaint(benchmark::State& state)
{
    const bench_document::ProgramFolder folder;
    LumenwriteApp app;
    app.m_lpCmdLine = "/Q \"" + folder.document + "\"";
    LumenwriteView* view = app.InitInstance() ? app.ActiveView() : nullptr;
    if (!view) {
        state.SkipWithError("the document did not open");
        return;
    }
    view->resize(1000, 700);
    QPixmap window(view->size());
    view->render(&window);  // the first paint lays the window out
    // A blank window would time nothing worth knowing.
    const QImage first = window.toImage();
    bool inked = false;
    for (int y = 0; y < first.height() && !inked; y += 4)
        for (int x = 0; x < first.width() && !inked; ++x) inked = (first.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    if (!inked) state.SkipWithError("the window shows nothing");
    for (auto _ : state) {
        view->render(&window);
        benchmark::DoNotOptimize(window);
    }
}
BENCHMARK(BM_WholeWindowRepaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return bench_document::RunWindowBenchmarks(argc, argv); }
