#include "EnginePlotFrame.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <memory>
#include <vector>

#include "AppAlerts.h"
#include "DocumentPlotHandler.h"
#include "PlotAttrMapper.h"
#include "PlotFileRegistry.h"
#include "ComputeContext.h"
#include "EngineManager.h"
#include "EngineWrapper.h"
#include "EngineRequest.h"
#include "EngineBase.h"
#include "MathTranslator.h"
#include "MaplePlotCommand.h"
#include "MupadPlotCommand.h"
#include "MupadPlotSpec.h"
#include "maple/PlotSceneDrawing.h"
#include "mupad/MupadEngine.h"
#include "MupadPlotSession.h"
#include "PlotObject.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiUnits.h"

// Qt last: its keyword macros must not reach our headers.
#include <QImage>

namespace {

constexpr unsigned kAlertCannotWrite = 5096;
constexpr unsigned kAlertNoPlot = 5322;

// TeX lengths of the frame in inches ("3in", "7.62cm", "216pt"); 0 when
// the unit is not one of these.
double Inches(const std::string& length)
{
    char* end = nullptr;
    const double v = std::strtod(length.c_str(), &end);
    const std::string unit = end ? end : "";
    if (unit == "in") return v;
    if (unit == "cm") return v / 2.54;
    if (unit == "mm") return v / 25.4;
    if (unit == "pt") return v / 72.27;
    return 0;
}

// Writes the image to a temporary file beside the path, then renames it
// onto the path, so a failed write leaves no half-written picture.
bool SavePicture(const QImage& image, const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    const std::string temporary = path + ".part";
    if (!image.save(QString::fromStdString(temporary), "PNG")) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) std::filesystem::remove(temporary, ec);
    return !ec;
}

// The item as the MuPAD plot call takes it: its record and its
// strings, zero-terminated (a parametric curve's components one each).
void MupadItem(EnginePlotKind kind, const std::string& engineText, PlotItemRanges& r, std::string& strings)
{
    r = PlotItemRanges{};
    strings.clear();
    switch (kind) {
    case EnginePlotKind::Parametric: {
        r.kind = plotkind::kFunctionImage;
        r.strings = 0;
        int depth = 0;
        std::string piece;
        for (std::size_t i = 0; i <= engineText.size(); ++i) {
            const char c = i < engineText.size() ? engineText[i] : ',';
            if (c == '(' || c == '[' || c == '{') ++depth;
            if (c == ')' || c == ']' || c == '}') --depth;
            if (c == ',' && depth == 0) {
                strings.append(piece).push_back('\0');
                piece.clear();
                ++r.strings;
            } else {
                piece += c;
            }
        }
        return;
    }
    case EnginePlotKind::Implicit: r.kind = plotkind::kEquality; r.parameters = 2; break;
    case EnginePlotKind::Points: r.kind = plotkind::kExplicitList; r.parameters = 0; break;
    case EnginePlotKind::Surface: r.kind = plotkind::kFunctionGraph; r.parameters = 2; r.dimension = 3; break;
    default: break;
    }
    strings.append(kind == EnginePlotKind::Points ? "[" + engineText + "]" : engineText).push_back('\0');
}

// The whole file as text; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The plot drawn over a raster of the frame's size and written as the
// frame's picture; false when there is no such raster or the drawing or
// the picture failed.
template <typename Draw>
bool SaveSnapshot(const std::string& width, const std::string& height, int dpi, const std::string& picturePath, Draw draw)
{
    const double wide = Inches(width), high = Inches(height);
    if (dpi <= 0) dpi = 150;
    if (wide <= 0 || high <= 0) return false;
    std::unique_ptr<lwp::DeviceContext> device =
        lwp::DeviceContext::CreateRaster(static_cast<int>(wide * dpi + 0.5), static_cast<int>(high * dpi + 0.5), dpi);
    if (!device) return false;
    const lwp::LRect box{0, 0, static_cast<std::int32_t>(wide * lwp::kLogicalPerInch),
                         static_cast<std::int32_t>(high * lwp::kLogicalPerInch)};
    return draw(*device, box) && device->Image() && SavePicture(*device->Image(), picturePath);
}

}  // namespace

bool TranslatePlotItem(const std::string& tex, int plotType, int number, std::string& out)
{
    // A computation of the plot command's code for the type: the item's
    // mathematics read and written in the running engine's syntax.
    EngineRequest request(140, nullptr);
    request.SetInteger(0, 1);
    request.SetInteger(4, MathTranslator::kPlotCommandBase + plotType);
    ComputeContext context(request, &EngineManager::Instance());
    context.SetDocument(static_cast<std::uint16_t>(number));
    TextString text;
    if (context.Failed() || !context.SetText(TextString(("$" + tex + "$").c_str())) ||
        context.WriteCommand(2, text) <= 0 || context.Failed())
        return false;
    out = text.str();
    return !out.empty();
}

int EnginePlotType(EnginePlotKind kind)
{
    switch (kind) {
    case EnginePlotKind::Parametric: return 19;
    case EnginePlotKind::Implicit: return 12;
    case EnginePlotKind::Surface: return 5;
    default: return 4;
    }
}

namespace {

// The items' variables are the plot's when they name none (a reopened
// plot keeps its variables once, for all items).
void FillItemVariables(PlotObject& plot)
{
    for (int i = 1; i <= plot.ItemCount(); ++i)
        for (int slot = 0; slot < 2; ++slot)
            if (plot.GetItemVariableText(i, slot).empty() && !plot.varNames[static_cast<std::size_t>(slot)].empty())
                plot.SetItemText(i, slot + 1, plot.varNames[static_cast<std::size_t>(slot)]);
}

}  // namespace

bool RedrawEnginePlot(EngineBase& engine, PlotObject& plot, const std::string& width, const std::string& height,
                      int dpi, const std::string& picturePath, int number, const std::string& engineText)
{
    if (plot.mustRecompute || plot.GetEngineHandle(plotengine::kFirst) < 0) {
        FillItemVariables(plot);
        MaplePlotItems items;
        for (int i = 1; i <= plot.ItemCount(); ++i) {
            std::string text = i == 1 ? engineText : std::string();
            const PlotItem* item = plot.GetItem(i);
            if (text.empty() && (!item || !TranslatePlotItem(item->function, plot.plotType, number, text))) {
                ShowAlert(1, kAlertNoPlot);
                return false;
            }
            // A point list (an item without variable) goes as one
            // bracketed list of its points.
            if (item && item->variableTexts[0].empty()) text = "[" + text + "]";
            items.expressions.push_back(std::move(text));
        }
        plot.SetMustRecompute(true);
        RenderMaplePlot(engine, plot, items, number);
    }
    const int handle = plot.GetEngineHandle(plotengine::kFirst);
    if (handle < 0) return false;

    // The snapshot: the plot drawn over the whole frame.
    const bool saved = SaveSnapshot(width, height, dpi, picturePath, [&](lwp::DeviceContext& device, const lwp::LRect& box) {
        DrawMaplePlot(engine, plot, device, box);
        return true;
    });
    // The frame shows the snapshot; the engine's plot is not kept.
    engine.DisposePlot(handle);
    plot.SetEngineHandle(plotengine::kFirst, -1);
    if (!saved) {
        ShowAlert(1, kAlertCannotWrite, picturePath.c_str());
        return false;
    }
    return true;
}

namespace {

// A plot file path the kernel may be told to write: no quote, no
// backslash and nothing unprintable (it stands inside the plot call).
bool SafeKernelPath(const std::string& path)
{
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') return false;
    return true;
}

// The file moved to target (its folder made): renamed, or copied beside
// the target and renamed onto it, so that no half file is left there.
bool MoveFileInto(const std::string& file, const std::string& target)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(fs::path(target).parent_path(), ec);
    fs::rename(file, target, ec);
    if (!ec) return true;
    const std::string temporary = target + ".part";
    ec.clear();
    fs::copy_file(file, temporary, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(temporary, target, ec);
    if (ec) fs::remove(temporary, ec);
    return !ec;
}

// MuPAD: the kernel prepares the item and writes the plot as a scene file
// at target (empty: a file of its choice, deleted afterwards); the
// snapshot is that scene drawn over the whole frame.
bool DrawMupadPlot(EngineBase& engine, PlotObject& plot, EnginePlotKind kind, const std::string& engineText,
                   const std::string& width, const std::string& height, int dpi, const std::string& picturePath,
                   int number, const std::string& target)
{
    plot.lastEngine = plotengine::kThird;
    std::vector<PlotItemRanges> records(1);
    std::string strings;
    MupadItem(kind, engineText, records[0], strings);
    // The kernel names the item's kind and variables (and may rewrite
    // its expression) before the plot is written.
    std::string expression = engineText;
    if (!PrepareMupadPlotItem(engine, plot, 1, records[0], expression, "q" + std::to_string(static_cast<std::uint16_t>(number)))) {
        ShowAlert(1, kAlertNoPlot);
        return false;
    }
    if (expression != engineText) {
        PlotItemRanges unused;
        MupadItem(kind, expression, unused, strings);
    }
    if (!target.empty() && !SafeKernelPath(target)) {
        ShowAlert(1, kAlertCannotWrite, target.c_str());
        return false;
    }
    const PlotSpecFrame frame{static_cast<int>(Inches(width) * 2540 + 0.5), static_cast<int>(Inches(height) * 2540 + 0.5),
                              true};
    // The kernel writes the target itself when its folder is there; else
    // its own file is moved there once the plot is made, so that a plot
    // that fails makes no folder.
    std::error_code ec;
    const bool direct = !target.empty() && std::filesystem::is_directory(std::filesystem::path(target).parent_path(), ec);
    std::string plotFile;
    if (!RenderMupadPlot(engine, plot, records, strings, number, frame, plotFile, direct ? target : std::string()))
        return false;

    const bool saved = SaveSnapshot(width, height, dpi, picturePath, [&](lwp::DeviceContext& device, const lwp::LRect& box) {
        std::string scene, error;
        return ReadWholeFile(plotFile, scene) && DrawPlotSceneText(scene, device, box, error);
    });
    if (saved && !target.empty() && !direct && !MoveFileInto(plotFile, target)) {
        ShowAlert(1, kAlertCannotWrite, target.c_str());
        return false;
    }
    if (target.empty() || !direct) std::filesystem::remove(plotFile, ec);
    if (!saved) {
        ShowAlert(1, kAlertCannotWrite, picturePath.c_str());
        return false;
    }
    return true;
}

MupadPlotSession* SessionOf(EngineBase& engine)
{
    auto* mupad = dynamic_cast<MupadEngine*>(&engine);
    return mupad ? dynamic_cast<MupadPlotSession*>(mupad->PlotSession()) : nullptr;
}

// The kind of a plot read back from its frame.
EnginePlotKind KindOfPlot(const PlotObject& plot)
{
    switch (plot.plotType) {
    case 19: return EnginePlotKind::Parametric;
    case 12: return EnginePlotKind::Implicit;
    case 5: return EnginePlotKind::Surface;
    default: break;
    }
    const PlotItem* item = plot.GetItem(1);
    return item && item->variableTexts[0].empty() ? EnginePlotKind::Points : EnginePlotKind::Function;
}

bool MakeMupadSnapshot(EngineBase& engine, PlotObject& plot, const EnginePlotRequest& request, int number)
{
    std::string engineText = request.engineText;
    if (engineText.empty() && !TranslatePlotItem(request.expressionTex, plot.plotType, number, engineText)) {
        ShowAlert(1, kAlertNoPlot);
        return false;
    }
    // The plot file stays beside the picture; the document's store takes
    // it over when the frame is read into the document.
    std::string target = request.plotFilePath, name = request.plotFileName;
    if (target.empty()) target = std::filesystem::path(request.picturePath).replace_extension(".xvz").string();
    if (name.empty()) name = std::filesystem::path(request.pictureName).replace_extension(".xvz").string();
    std::error_code ec;
    const bool existed = std::filesystem::exists(target, ec);
    if (!DrawMupadPlot(engine, plot, request.kind, engineText, request.width, request.height, request.dpi,
                       request.picturePath, number, target)) {
        // A plot that is not made leaves no file behind.
        if (!existed) std::filesystem::remove(target, ec);
        return false;
    }
    plot.viewerFile = name;
    plot.viewerFileIsAlias = false;
    return true;
}

}  // namespace

bool OpenMupadPlotInViewer(EngineBase& engine, PlotObject& plot, const std::string& picture)
{
    MupadPlotSession* session = SessionOf(engine);
    if (!session) return false;
    int handle = plot.GetEngineHandle(plotengine::kThird);
    if (handle < 0 || !session->Item(handle)) {
        handle = session->CreatePlot(KindOfPlot(plot) == EnginePlotKind::Surface ? 3 : 2, false);
        plot.SetEngineHandle(plotengine::kThird, handle);
    }
    return session->OpenInViewer(plot, picture);
}

bool CanRedrawMupadPlots(EngineBase& engine) { return SessionOf(engine) != nullptr; }

bool RedrawMupadPlot(EngineBase& engine, PlotObject& plot, const std::string& width, const std::string& height,
                     int dpi, const std::string& picturePath, int number)
{
    MupadPlotSession* session = SessionOf(engine);
    FillItemVariables(plot);
    const PlotItem* item = plot.GetItem(1);
    std::string engineText;
    if (!session || !item || !TranslatePlotItem(item->function, plot.plotType, number, engineText)) {
        ShowAlert(1, kAlertNoPlot);
        return false;
    }
    if (KindOfPlot(plot) == EnginePlotKind::Points) engineText = "[" + engineText + "]";
    // A plot that must be computed again gets a new handle; the session
    // names the file the kernel writes (the store's file of the plot's
    // key, made private first when it is shared).
    int handle = plot.GetEngineHandle(plotengine::kThird);
    if (handle < 0 || plot.mustRecompute || !session->Item(handle)) {
        if (handle >= 0) session->Remove(handle);
        handle = session->CreatePlot(KindOfPlot(plot) == EnginePlotKind::Surface ? 3 : 2, false);
        plot.SetEngineHandle(plotengine::kThird, handle);
    }
    bool copied = false;
    const std::string target = session->PlotFileTarget(plot, nullptr, nullptr, plot.engineChanged, false, copied);
    if (copied || session->IsViewerStale(handle)) session->ReleaseViewer(handle);
    if (target.empty()) {
        ShowAlert(1, kAlertNoPlot);
        return false;
    }
    const bool drawn =
        DrawMupadPlot(engine, plot, KindOfPlot(plot), engineText, width, height, dpi, picturePath, number, target);
    if (!drawn) {
        session->Remove(handle);
        plot.SetEngineHandle(plotengine::kThird, -1);
    }
    session->SetPictureOutdated(handle, !drawn);
    return drawn;
}

std::string MakeEnginePlotFrame(EngineBase& engine, const EnginePlotRequest& request, int number)
{
    PlotObject plot;
    plot.plotType = EnginePlotType(request.kind);
    plot.lastEngine = plotengine::kFirst;
    const bool twoVariables = request.kind == EnginePlotKind::Implicit || request.kind == EnginePlotKind::Surface;
    PlotItem item;
    item.function = request.expressionTex;
    // Points have no variable: the list is drawn as it stands.
    if (request.kind != EnginePlotKind::Points) item.variableTexts[0] = plot.varNames[0] = request.variables[0];
    if (twoVariables) item.variableTexts[1] = plot.varNames[1] = request.variables[1];
    plot.AppendItem(std::move(item));
    if (plot.ItemCount() != 1) return {};
    plot.SetRangeText(0, 1, request.lower[0], request.upper[0], false);
    if (twoVariables) plot.SetRangeText(1, 1, request.lower[1], request.upper[1], false);
    plot.axisNames[0] = request.kind == EnginePlotKind::Parametric ? "x" : request.variables[0];
    plot.axisNames[1] = request.kind == EnginePlotKind::Parametric || !twoVariables ? "y" : request.variables[1];
    if (request.kind == EnginePlotKind::Surface) plot.axisNames[2].assign(1, 'z');
    plot.SetMustRecompute(true);

    if (dynamic_cast<MupadEngine*>(&engine) != nullptr) {
        if (!MakeMupadSnapshot(engine, plot, request, number))
            return {};
    } else if (!RedrawEnginePlot(engine, plot, request.width, request.height, request.dpi, request.picturePath, number,
                                 request.engineText)) {
        return {};
    }
    plot.ForgetEngine();
    plot.engineMarker = 0;
    std::string keys;
    plot.WriteProperties(keys);
    return "\\FRAME{itbpF}{" + request.width + "}{" + request.height + "}{0pt}{}{}{}{\\special{language \"Lumenwrite\";"
           "type \"MAPLEPLOT\";width " + request.width + ";height " + request.height + ";depth 0pt;display \"PICT\";"
           "plot_snapshots TRUE;" + keys + "valid_file \"P\";filename '" + request.pictureName +
           "';file-properties \"XNPEU\";}}";
}

bool EnginePlotKindOf(std::int32_t command, EnginePlotKind& kind)
{
    switch (command - MathTranslator::kPlotCommandBase) {
    case 4: kind = EnginePlotKind::Function; return true;
    case 5: kind = EnginePlotKind::Surface; return true;
    case 12: kind = EnginePlotKind::Implicit; return true;
    case 19: kind = EnginePlotKind::Parametric; return true;
    default: return false;
    }
}

namespace {

// The names of the engine manager's plot variables ("[x,y,z]").
std::vector<std::string> PlotVariableNames()
{
    std::vector<std::string> names;
    std::string name;
    for (char c : EngineManager::Instance().PlotVariables() + ",") {
        if (c == '[' || c == ']' || c == ' ') continue;
        if (c != ',') {
            name += c;
        } else if (!name.empty()) {
            names.push_back(name);
            name.clear();
        }
    }
    return names;
}

}  // namespace

std::string MakeSelectionPlotFrame(std::int32_t command, const std::string& tex, const std::string& documentPath,
                                   int number, DocumentGraphics* graphics)
{
    EngineManager& manager = EngineManager::Instance();
    EnginePlotKind kind;
    EngineWrapper* wrapper = manager.CurrentWrapper();
    EngineBase* engine = wrapper ? wrapper->Engine() : nullptr;
    const int running = manager.EngineKind();
    if (!EnginePlotKindOf(command, kind) || !engine || (running != plotengine::kFirst && running != plotengine::kThird)) {
        ShowAlert(1, kAlertNoPlot);
        return {};
    }
    EnginePlotRequest request;
    request.kind = kind;
    // The selection is the formula or a part of one.
    std::string expression = tex;
    while (!expression.empty() && (expression.front() == '$' || expression.front() == ' ')) expression.erase(0, 1);
    while (!expression.empty() && (expression.back() == '$' || expression.back() == ' ')) expression.pop_back();
    if (expression.empty()) {
        ShowAlert(1, kAlertNoPlot);
        return {};
    }
    request.expressionTex = expression;
    const std::vector<std::string> names = PlotVariableNames();
    for (std::size_t i = 0; i < 2 && i < names.size(); ++i) request.variables[i] = names[i];
    // A parametric curve runs over its parameter.
    if (kind == EnginePlotKind::Parametric) request.variables[0] = "t";

    // The snapshot beside the document, under a name not taken.
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path document(documentPath);
    const bool saved = !documentPath.empty() && document.has_parent_path();
    const fs::path folder = saved ? document.parent_path() : fs::temp_directory_path(ec);
    const std::string stem = saved ? document.stem().string() : "untitled";
    for (int serial = 1; serial < 100000; ++serial) {
        const std::string name = stem + "-plot" + std::to_string(serial) + ".png";
        // The MuPAD plot file goes beside the picture under its name.
        const fs::path plotFile = fs::path(folder / name).replace_extension(".xvz");
        if (fs::exists(folder / name, ec) || fs::exists(folder / (name + ".part"), ec) || fs::exists(plotFile, ec))
            continue;
        request.picturePath = (folder / name).string();
        request.pictureName = saved ? name : request.picturePath;
        break;
    }
    if (request.picturePath.empty()) {
        ShowAlert(1, kAlertCannotWrite, folder.string().c_str());
        return {};
    }
    // A MuPAD plot's file is the document's store's from the start.
    auto* mapper = running == plotengine::kThird ? dynamic_cast<PlotAttrMapper*>(GetDocumentPlotHandler(running)) : nullptr;
    std::string key;
    if (mapper && graphics) {
        request.plotFilePath = mapper->NewEntryWithWorkingFile(graphics, nullptr, key);
        request.plotFileName = mapper->DocumentPathText(key);
    }
    const std::string frame = MakeEnginePlotFrame(*engine, request, number);
    if (frame.empty() && !key.empty()) {
        mapper->ClearWorkingFile(key);
        if (PlotFileRegistry* registry = mapper->Registry()) registry->Purge();
    }
    return frame;
}
