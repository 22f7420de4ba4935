// Plot 2D of a function through Maple (argument 1) and MuPAD (argument 4),
// from the request to the frame drawn:
// the plot command evaluated by the engine host, the plot drawn into its
// snapshot picture and written, the frame's text read into a paragraph with
// the document's graphics table, and the frame drawn onto a screen device.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "DocumentGraphics.h"
#include "EnginePlotFrame.h"
#include "EngineWrapper.h"
#include "GraphicsService.h"
#include "HostEngine.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "ParagraphTestSupport.h"
#include "PictureFacade.h"
#include "PlotFrameNode.h"
#include "TextDrawState.h"
#include "TextNodeMakers.h"
#include "TextTestNames.h"
#include "platform/gdi/DeviceContext.h"

namespace fs = std::filesystem;

namespace {

// The lookup hook is a plain function pointer and can carry no data, so the benchmark's local
// table reaches TableOf through this global.
DocumentGraphics* gTable = nullptr;
FrameGraphicsTable* TableOf(DocumentContext*) { return gTable; }

// Prepares the engine, folder, graphics table and raster device once, then times the path from
// request to drawn frame. The argument picks the engine.
void BM_Plot2DRequestToFrameDrawn(benchmark::State& state)
{
    lwp::EnsureGuiApplication();
    RegisterTextNodeMakers();
    RegisterPlotFrameNodeMaker();
    text_test::TextNames names;
    host_test::FolderSettings settings;
    const int kind = static_cast<int>(state.range(0));
    if (!host_test::StartEngine(settings, kind)) {
        state.SkipWithError("the engine does not start");
        // Returning is fine here because the hook and folder are not set up yet; later exits must
        // go through the cleanup at the end.
        return;
    }
    EngineBase* engine = EngineManager::Instance().CurrentWrapper()->Engine();
    const fs::path root = fs::temp_directory_path() / ("lw-plotbench-" + std::to_string(::getpid()));
    fs::create_directories(root);
    GraphicsService service(nullptr, "", "");
    DocumentGraphics table(nullptr, &service);
    gTable = &table;
    // Keeps the former hook for restoring. gTable is set beforehand, so a lookup through the hook
    // finds the table.
    const FrameGraphicsLookup previous = std::exchange(Services().frameGraphics, &TableOf);
    table.SetGraphicsFolders(TextString((root / "doc.tex").string().c_str()), TextString());
    std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreateRaster(600, 400, 96);
    PictureFacade facade(*dc);
    int n = 0;
    for (auto _ : state) {
        EnginePlotRequest request;
        request.expressionTex = "\\sin x";
        request.engineText = "sin(q1x)";
        request.lower[0] = "0";
        // The range 0 to 2π covers one full period of the sine.
        request.upper[0] = "6.283185307179586";
        // A new name in each iteration (plots/p0.png, plots/p1.png and so on), so no pass meets a
        // picture written by an earlier one. The name is relative to the document's folder;
        // picturePath is the full path of the same file.
        request.pictureName = "plots/p" + std::to_string(n++) + ".png";
        request.picturePath = (root / request.pictureName).string();
        const std::string text = MakeEnginePlotFrame(*engine, request, 1);
        std::unique_ptr<ListNode> list = paragraph_test::ReadList(kKindPara, text);
        // The cast gives null if the text was read as something other than a plot frame. The list
        // owns the frame, so it must outlive the drawing below.
        auto* frame = dynamic_cast<PlotFrameNode*>(list->ChildAt(1));
        if (!frame) {
            state.SkipWithError("no plot frame");
            // Leaves by break, not return, so that the hook is restored and the engine stopped
            // below.
            break;
        }
        TextDrawState draw(nullptr, &facade, 1);
        ExtentRecord extent;
        frame->PlaceOnLine(draw.Key(), &draw, 1, &extent, nullptr, nullptr);
        std::int32_t skip = 0, room = 0;
        // 10 pixels from the left and 300 down, converted to layout units; this lies inside the
        // 600 by 400 raster.
        DrawPoint origin{10 * kUnitsPerPixel, 300 * kUnitsPerPixel};
        frame->Draw(&draw, origin, nullptr, skip, room);
        benchmark::DoNotOptimize(dc->Image());
    }
    // The hook goes back before the function ends, because table is a local and a later lookup
    // would reach a destroyed object.
    Services().frameGraphics = previous;
    gTable = nullptr;
    host_test::StopEngine(kind);
    fs::remove_all(root);
}
BENCHMARK(BM_Plot2DRequestToFrameDrawn)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
