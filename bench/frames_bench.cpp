// Opening and first painting of a 50-page document with 100 pictures:
// every paragraph read into its nodes (frames with their property lists
// and links on the graphics table) and laid out; the first page drawn (the
// first paint), or every page. Cold: a new graphics service each time, so
// every picture drawn is read from its file; warm: the pictures read once
// are kept.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DocumentGraphics.h"
#include "FrameNode.h"
#include "GraphicsService.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "ParagraphTestSupport.h"
#include "PictureFacade.h"
#include "TextDrawState.h"
#include "TextTestNames.h"

#include <QColor>
#include <QImage>

namespace fs = std::filesystem;

namespace {

// OpenAndPaint does the timed work for both benchmarks: it builds a DocumentGraphics, publishes it
// in gTable, reads each page of the shared Corpus, places its frames and draws those on the first
// pagesDrawn pages. TableOf hands out gTable; it is installed as Services().frameGraphics before
// OpenAndPaint runs and the former lookup is put back afterwards. The benchmarks differ in the
// life of the GraphicsService: one for each iteration, or one for the whole run.
DocumentGraphics* gTable = nullptr;
FrameGraphicsTable* TableOf(DocumentContext*) { return gTable; }

struct Corpus {
    fs::path folder;
    std::vector<std::string> pages;  // one paragraph of native text a page
    Corpus()
    {
        lwp::EnsureGuiApplication();
        folder = fs::temp_directory_path() / "lw-frames-bench";
        fs::create_directories(folder / "pics");
        for (int i = 0; i < 100; ++i) {
            const fs::path file = folder / "pics" / ("p" + std::to_string(i) + ".png");
            // A picture left by an earlier run is used again as it is, so a new size or colour
            // shows only once the old files are deleted.
            if (!fs::exists(file)) {
                QImage image(640, 480, QImage::Format_RGB32);
                // The three parts stay within 0 to 255: the last picture, i = 99, gets 198, 57 and
                // 79 (3663 % 256).
                image.fill(QColor(i * 2, 255 - i * 2, (i * 37) % 256));
                image.save(QString::fromStdString(file.string()));
            }
        }
        for (int page = 0; page < 50; ++page) {
            std::string text;
            for (int k = 0; k < 2; ++k) {
                const int n = page * 2 + k;
                // The original size is the picture's at 96 dots an inch: 640 / 96 = 6.6667 and 480
                // / 96 = 5. The frame's 3in by 2.25in keeps the same 4:3 shape.
                text += "\\FRAME{itbpF}{3in}{2.25in}{0pt}{}{}{}{\\special{language \"Lumenwrite\";type "
                        "\"GRAPHIC\";display \"PICT\";valid_file \"F\";width 3in;height 2.25in;depth 0pt;"
                        "original-width 6.6667in;original-height 5in;cropleft \"0\";croptop \"1\";cropright "
                        "\"1\";cropbottom \"0\";filename 'pics/p" +
                        std::to_string(n) +
                        ".png';file-properties "
                        "\"XNPEU\";}}";
            }

            pages.push_back(text);
        }
    }
};

const Corpus& TheCorpus()
{
    static const Corpus corpus;
    return corpus;
}

void OpenAndPaint(GraphicsService& service, lwp::DeviceContext& dc, benchmark::State& state, int pagesDrawn)
{
    const Corpus& corpus = TheCorpus();
    DocumentGraphics table(nullptr, &service);
    table.SetGraphicsFolders(TextString((corpus.folder / "doc.tex").string().c_str()), TextString());
    // Set before the first page is read and cleared at the end: the table is local, and TableOf
    // must not hand out a pointer to it after the return.
    gTable = &table;
    PictureFacade facade(dc);
    TextDrawState drawState(nullptr, &facade, 1);
    int frames = 0;
    int pageNumber = 0;
    for (const std::string& page : corpus.pages) {
        // With pagesDrawn 1 only page 0 is drawn; the other 49 are still read and their frames
        // placed.
        const bool drawn = pageNumber++ < pagesDrawn;
        std::unique_ptr<ListNode> list = paragraph_test::ReadList(kKindPara, page);
        DrawPoint origin{200, 400};
        for (int i = 1; i <= list->ChildCount(); ++i) {
            auto* frame = dynamic_cast<FrameNode*>(list->ChildAt(i));
            if (!frame) continue;
            ExtentRecord extent;
            frame->PlaceOnLine(drawState.Key(), &drawState, 1, &extent, nullptr, nullptr);
            std::int32_t skip = 0, room = 0;
            DrawPoint at{origin.x, origin.y + 3000 * i};
            if (drawn) frame->Draw(&drawState, at, nullptr, skip, room);
            ++frames;
        }
    }
    gTable = nullptr;
    // Two frames on each of 50 pages; a text that failed to read would otherwise pass for a fast
    // run.
    if (frames != 100) state.SkipWithError("the document did not read 100 frames");
}

void BM_OpenAndFirstPaintCold(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    text_test::TextNames names;
    const FrameGraphicsLookup previous = std::exchange(Services().frameGraphics, &TableOf);
    std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreateRaster(816, 1056, 96);
    for (auto _ : state) {
        // Made inside the loop, so its construction and destruction are timed too.
        GraphicsService service(nullptr, "", "");
        OpenAndPaint(service, *dc, state, pages);
    }
    Services().frameGraphics = previous;
}
// Arguments: the pages drawn (1: the first paint; 50: every page).
BENCHMARK(BM_OpenAndFirstPaintCold)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenAndPaintWarm(benchmark::State& state)
{
    text_test::TextNames names;
    const FrameGraphicsLookup previous = std::exchange(Services().frameGraphics, &TableOf);
    std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreateRaster(816, 1056, 96);
    // Outlives the calls below, while each call still makes a new DocumentGraphics.
    GraphicsService service(nullptr, "", "");
    OpenAndPaint(service, *dc, state, 50);  // the pictures are read once
    for (auto _ : state) OpenAndPaint(service, *dc, state, 50);
    Services().frameGraphics = previous;
}
BENCHMARK(BM_OpenAndPaintWarm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
