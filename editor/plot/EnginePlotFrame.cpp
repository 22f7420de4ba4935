#include "EnginePlotFrame.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "AppAlerts.h"
#include "ByteBuffer.h"
#include "DocumentPlotHandler.h"
#include "PlotAttrMapper.h"
#include "PlotFileRegistry.h"
#include "ComputeContext.h"
#include "EngineManager.h"
#include "EngineWrapper.h"
#include "EngineRequest.h"
#include "EngineBase.h"
#include "MathTranslator.h"
#include "ComputeOperations.h"
#include "MaplePlotCommand.h"
#include "MupadPlotCommand.h"
#include "MupadPlotSpec.h"
#include "TexUnits.h"
#include "maple/PlotSceneDrawing.h"
#include "mupad/MupadEngine.h"
#include "MupadPlotSession.h"
#include "PlotAttributes.h"
#include "PlotDefaults.h"
#include "PlotObject.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiUnits.h"

// Qt last: its keyword macros must not reach our headers.
#include <QImage>
#include "AlertIds.h"
#include "RequestCodes.h"

namespace {


// TeX lengths of the frame in inches ("3in", "7.62cm", "216pt"); 0 when
// the unit is not one of these.
double Inches(const std::string& length)
{
    texunits::Length read;
    if (!texunits::ReadLength(length, read) || read.end != length.size()) return 0;
    switch (read.unit) {
    case texunits::kIn:
    case texunits::kCm:
    case texunits::kMm:
    case texunits::kPt: return read.value * texunits::Points(read.unit) / texunits::Points(texunits::kIn);
    default: return 0;
    }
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

// The pieces of a list at its top level, separated by commas (a
// surrounding bracket pair taken off first).
std::vector<std::string> TopLevelPieces(std::string text)
{
    const std::size_t a = text.find_first_not_of(' '), b = text.find_last_not_of(' ');
    text = a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        int depth = 0;
        bool whole = true;
        for (std::size_t i = 0; i + 1 < text.size() && whole; ++i) {
            depth += text[i] == '(' || text[i] == '[' || text[i] == '{' ? 1 : text[i] == ')' || text[i] == ']' || text[i] == '}' ? -1 : 0;
            whole = depth > 0;
        }
        if (whole) text = text.substr(1, text.size() - 2);
    }
    std::vector<std::string> pieces;
    int depth = 0;
    std::string piece;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : ',';
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') --depth;
        if (c == ',' && depth == 0) {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    return pieces;
}

// The item becomes an image in space of its parameters (1: a space curve,
// 2: a parametric surface); its variables past them are dropped.
void TakeImageKind(PlotObject& plot, int item, int parameters)
{
    PlotItemShape shape = plot.GetItemKind(item);
    if (shape.dimension != 3 || parameters < 1 || parameters > 2) return;
    shape.objectKind = plotkind::kFunctionImage;
    shape.variables = parameters;
    // Its variables are parameters, not the axes' names.
    shape.parametric = true;
    PlotItemDefaults defaults;
    defaults.gridSizes = parameters;
    defaults.gridSize = {parameters == 1 ? 50 : 20, 20, 0};
    plot.SetItemKind(item, shape, defaults);
    for (int slot = parameters; slot < 3; ++slot) plot.SetItemText(item, slot + 1, {});
}

// The item as the MuPAD plot call takes it: its record and its strings,
// zero-terminated (a parametric curve's and a vector field's components
// one each; a tube's curve, then its radius).
void MupadItem(EnginePlotKind kind, const std::string& engineText, const std::string& radiusText, PlotItemRanges& r, std::string& strings)
{
    r = PlotItemRanges{};
    strings.clear();
    auto each = [&](const std::vector<std::string>& pieces) {
        for (const std::string& piece : pieces) strings.append(piece).push_back('\0');
        r.strings = static_cast<int>(pieces.size());
    };
    if (!PlotObject::IsPlaneType(EnginePlotType(kind))) r.dimension = 3;
    r.parameters = EnginePlotVariables(kind);
    switch (kind) {
    case EnginePlotKind::Parametric:
        r.kind = plotkind::kFunctionImage;
        each(TopLevelPieces(engineText));
        return;
    case EnginePlotKind::Implicit:
    case EnginePlotKind::Implicit3D: r.kind = plotkind::kEquality; break;
    case EnginePlotKind::Points:
        r.kind = plotkind::kExplicitList;
        strings.append("[" + engineText + "]").push_back('\0');
        return;
    case EnginePlotKind::Boxes: r.kind = plotkind::kStepped; break;
    case EnginePlotKind::Conformal:
        r.kind = plotkind::kComplexImage;
        r.complex = true;
        break;
    case EnginePlotKind::Gradient:
    case EnginePlotKind::Gradient3D:
        r.kind = plotkind::kVectorField;
        r.op = 1;
        break;
    case EnginePlotKind::Field:
    case EnginePlotKind::Field3D:
        r.kind = plotkind::kVectorField;
        each(TopLevelPieces(engineText));
        return;
    case EnginePlotKind::Tube:
        r.kind = plotkind::kCurviLinear;
        each({"[" + engineText + "]", radiusText});
        return;
    default: break;
    }
    strings.append(engineText).push_back('\0');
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
    std::unique_ptr<lwp::DeviceContext> device = lwp::DeviceContext::CreateRaster(static_cast<int>(wide * dpi + 0.5),
                                                                                  static_cast<int>(high * dpi + 0.5), dpi);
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
    EngineRequest request(req::ReqRestoreDefinitions, nullptr);
    request.SetInteger(0, 1);
    request.SetInteger(4, compute::kPlotBase + plotType);
    ComputeContext context(request, &EngineManager::Instance());
    context.SetDocument(static_cast<std::uint16_t>(number));
    TextString text;
    if (context.Failed() || !context.SetText(TextString(("$" + tex + "$").c_str())) || context.WriteCommand(2, text) <= 0 ||
        context.Failed())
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
    case EnginePlotKind::Boxes: return 3;
    case EnginePlotKind::Ode: return 6;
    case EnginePlotKind::OdePhase: return 7;
    case EnginePlotKind::Conformal: return 9;
    case EnginePlotKind::Gradient: return 10;
    case EnginePlotKind::Field: return 11;
    case EnginePlotKind::Tube: return 13;
    case EnginePlotKind::Gradient3D: return 16;
    case EnginePlotKind::Field3D: return 17;
    case EnginePlotKind::Implicit3D: return 18;
    case EnginePlotKind::Polar: return 8;
    case EnginePlotKind::Cylinder: return 14;
    case EnginePlotKind::Sphere: return 15;
    default: return 4;
    }
}

int EnginePlotVariables(EnginePlotKind kind)
{
    switch (kind) {
    case EnginePlotKind::Points: return 0;
    case EnginePlotKind::Implicit:
    case EnginePlotKind::Surface:
    case EnginePlotKind::Gradient:
    case EnginePlotKind::Field:
    case EnginePlotKind::Cylinder:
    case EnginePlotKind::Sphere: return 2;
    case EnginePlotKind::Gradient3D:
    case EnginePlotKind::Field3D:
    case EnginePlotKind::Implicit3D: return 3;
    default: return 1;
    }
}

namespace {

// The items' variables are the plot's when they name none (a reopened
// plot keeps its variables once, for all items); an image (a space curve)
// has only as many as its parameters.
void FillItemVariables(PlotObject& plot)
{
    for (int i = 1; i <= plot.ItemCount(); ++i) {
        const PlotItemShape shape = plot.GetItemKind(i);
        const int used = shape.objectKind == plotkind::kFunctionImage && shape.dimension == 3 ? shape.variables : 3;
        for (int slot = 0; slot < 3; ++slot) {
            if (slot >= used) {
                if (!plot.GetItemVariableText(i, slot).empty()) plot.SetItemText(i, slot + 1, {});
            } else if (plot.GetItemVariableText(i, slot).empty() && !plot.varNames[static_cast<std::size_t>(slot)].empty()) {
                plot.SetItemText(i, slot + 1, plot.varNames[static_cast<std::size_t>(slot)]);
            }
        }
    }
}

// A list of three in space in its sorted document names: one is a space
// curve in it, two a parametric surface in them, unless they are the
// variables the plot offered.
void TakeListVariables(PlotObject& plot, int item, std::vector<std::string> names)
{
    if (names.empty() || names.size() > 2) return;
    // A surface in the variables offered stays as it is.
    const std::string x = plot.GetItemVariableText(item, 0), y = plot.GetItemVariableText(item, 1);
    if (names.size() == 2 && ((names[0] == x && names[1] == y) || (names[0] == y && names[1] == x))) return;
    if (names.size() == 2 && names[1] == x) std::swap(names[0], names[1]);
    TakeImageKind(plot, item, static_cast<int>(names.size()));
    for (std::size_t slot = 0; slot < names.size(); ++slot) plot.SetItemText(item, static_cast<int>(slot) + 1, names[slot]);
}

// The first engine names the document names of an item in space that is
// a list of three (its sorted names, "[q1t]"): one is a space curve in it,
// two a parametric surface in them, whatever variables the plot offered.
void PrepareSpaceList(EngineBase& engine, PlotObject& plot, int item, const std::string& text, int number)
{
    if (plot.plotType != 5 && plot.plotType != 14 && plot.plotType != 15) return;
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos || text[first] != '[' || TopLevelPieces(text).size() != 3) return;
    // The procedure is the support library's.
    EngineManager::Instance().LoadSupportLibrary(nullptr);
    ByteBuffer command(("wyrsortedindets(" + text + ")").c_str());
    if (!engine.EvaluateRaw(command, true) || !command.GetData()) return;
    const std::string prefix = "q" + std::to_string(static_cast<std::uint16_t>(number));
    std::vector<std::string> names;
    for (std::string name : TopLevelPieces(std::string(command.GetData(), command.GetLength()))) {
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
            !std::isdigit(static_cast<unsigned char>(name[prefix.size()])))
            names.push_back(name.substr(prefix.size()));
    }
    TakeListVariables(plot, item, names);
}

}  // namespace

void FindSpaceItemKinds(PlotObject& plot, int number)
{
    if (plot.plotType != 5 && plot.plotType != 14 && plot.plotType != 15) return;
    if (!EngineManager::Instance().IsRunning()) return;
    FillItemVariables(plot);
    const std::string prefix = "q" + std::to_string(static_cast<std::uint16_t>(number));
    for (int i = 1; i <= plot.ItemCount(); ++i) {
        const PlotItem* item = plot.GetItem(i);
        std::string text;
        if (!item || item->function.empty() || !TranslatePlotItem(item->function, plot.plotType, number, text)) continue;
        // Only a list of three can be an image; a graph stays one.
        const std::size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos || text[first] != '[' || TopLevelPieces(text).size() != 3) continue;
        // The document names the engine text has, as the engine writes
        // them (prefixed); a name applied to arguments is a function.
        std::vector<std::string> names;
        for (std::size_t at = 0; at < text.size();) {
            if (!std::isalpha(static_cast<unsigned char>(text[at])) && text[at] != '_') {
                ++at;
                continue;
            }
            std::size_t end = at;
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
            const std::string word = text.substr(at, end - at);
            const bool applied = end < text.size() && text[end] == '(';
            if (!applied && word.size() > prefix.size() && word.compare(0, prefix.size(), prefix) == 0 &&
                !std::isdigit(static_cast<unsigned char>(word[prefix.size()])) &&
                std::find(names.begin(), names.end(), word.substr(prefix.size())) == names.end())
                names.push_back(word.substr(prefix.size()));
            at = end;
        }
        std::sort(names.begin(), names.end());
        TakeListVariables(plot, i, names);
    }
}

bool RedrawEnginePlot(EngineBase& engine, PlotObject& plot, const std::string& width, const std::string& height, int dpi,
                      const std::string& picturePath, int number, const std::string& engineText, const std::string& radiusText)
{
    if (plot.mustRecompute || plot.GetEngineHandle(plotengine::kFirst) < 0) {
        FillItemVariables(plot);
        MaplePlotItems items;
        for (int i = 1; i <= plot.ItemCount(); ++i) {
            std::string text = i == 1 ? engineText : std::string();
            const PlotItem* item = plot.GetItem(i);
            if (text.empty() && (!item || !TranslatePlotItem(item->function, plot.plotType, number, text))) {
                ShowAlert(AlertWarning, alertid::kNoPlot);
                return false;
            }
            // A point list (an item without variable) goes as one
            // bracketed list of its points.
            if (item && item->variableTexts[0].empty()) text = "[" + text + "]";
            else PrepareSpaceList(engine, plot, i, text, number);
            items.expressions.push_back(std::move(text));
            if (plot.plotType == 13) {
                std::string radius = i == 1 ? radiusText : std::string();
                if (radius.empty() && (!item || !TranslatePlotItem(item->radius, plot.plotType, number, radius))) {
                    ShowAlert(AlertWarning, alertid::kNoPlot);
                    return false;
                }
                items.radii.push_back(std::move(radius));
            }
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
        ShowAlert(AlertWarning, alertid::kLibraryMissing, picturePath.c_str());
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
// snapshot is that scene drawn over the whole frame, by draw when given
// (the plot session, which draws the plot's file).
using SceneDrawer = std::function<bool(lwp::DeviceContext&, const lwp::LRect&)>;
bool DrawMupadPlot(EngineBase& engine, PlotObject& plot, EnginePlotKind kind, const std::string& engineText, const std::string& radiusText,
                   const std::string& width, const std::string& height, int dpi, const std::string& picturePath, int number,
                   const std::string& target, const SceneDrawer& draw = nullptr)
{
    plot.lastEngine = plotengine::kThird;
    std::vector<PlotItemRanges> records(1);
    std::string strings;
    MupadItem(kind, engineText, radiusText, records[0], strings);
    // An animated plot's item runs over the animation parameter too.
    records[0].animated = plot.animated;
    // The kernel names the item's kind and variables (and may rewrite
    // its expression) before the plot is written.
    std::string expression = engineText;
    const std::array<std::string, 4> axes = plot.axisNames;
    const std::array<PlotNode, 4> axisNodes = plot.variableNodes;
    if (!PrepareMupadPlotItem(engine, plot, 1, records[0], expression, "q" + std::to_string(static_cast<std::uint16_t>(number)))) {
        ShowAlert(AlertWarning, alertid::kNoPlot);
        return false;
    }
    if (expression != engineText) {
        PlotItemRanges unused;
        MupadItem(kind, expression, radiusText, unused, strings);
    }
    // A list the kernel found to be an image in space (a space curve, a
    // parametric surface) goes component by component, and the item takes
    // that kind, so its page shows what it draws.
    if (records[0].kind == plotkind::kFunctionImage && records[0].dimension == 3 && kind != EnginePlotKind::Tube) {
        strings.clear();
        const std::vector<std::string> pieces = TopLevelPieces(expression);
        for (const std::string& piece : pieces) strings.append(piece).push_back('\0');
        records[0].strings = static_cast<int>(pieces.size());
        TakeImageKind(plot, 1, records[0].parameters);
        // The axes keep their names: the curve's parameter names none.
        plot.axisNames = axes;
        plot.variableNodes = axisNodes;
    }
    if (!target.empty() && !SafeKernelPath(target)) {
        ShowAlert(AlertWarning, alertid::kLibraryMissing, target.c_str());
        return false;
    }
    const PlotSpecFrame frame{static_cast<int>(Inches(width) * 2540 + 0.5), static_cast<int>(Inches(height) * 2540 + 0.5), true};
    // The kernel writes the target itself when its folder is there; else
    // its own file is moved there once the plot is made, so that a plot
    // that fails makes no folder.
    std::error_code ec;
    const bool direct = !target.empty() && std::filesystem::is_directory(std::filesystem::path(target).parent_path(), ec);
    std::string plotFile;
    if (!RenderMupadPlot(engine, plot, records, strings, number, frame, plotFile, direct ? target : std::string())) return false;

    if (!target.empty() && !direct) {
        if (!MoveFileInto(plotFile, target)) {
            std::filesystem::remove(plotFile, ec);
            ShowAlert(AlertWarning, alertid::kLibraryMissing, target.c_str());
            return false;
        }
        plotFile = target;
    }
    const bool saved = SaveSnapshot(width, height, dpi, picturePath, [&](lwp::DeviceContext& device, const lwp::LRect& box) {
        std::string error;
        return draw ? draw(device, box) : DrawPlotSceneFile(plotFile, device, box, error);
    });
    if (target.empty()) std::filesystem::remove(plotFile, ec);
    if (!saved) {
        ShowAlert(AlertWarning, alertid::kLibraryMissing, picturePath.c_str());
        return false;
    }
    return true;
}

MupadPlotSession* SessionOf(EngineBase& engine)
{
    auto* mupad = dynamic_cast<MupadEngine*>(&engine);
    return mupad ? dynamic_cast<MupadPlotSession*>(mupad->PlotSession()) : nullptr;
}

// The kind of a plot read back from its frame: the kind whose plot type
// it has (a function and a point list share one; the list has no
// variable; the boxes of types 1 to 3 are drawn alike).
EnginePlotKind KindOfPlot(const PlotObject& plot)
{
    if (plot.plotType == 1 || plot.plotType == 2) return EnginePlotKind::Boxes;
    for (int k = static_cast<int>(EnginePlotKind::Parametric); k <= static_cast<int>(EnginePlotKind::OdePhase); ++k) {
        const auto kind = static_cast<EnginePlotKind>(k);
        if (kind != EnginePlotKind::Points && EnginePlotType(kind) == plot.plotType) return kind;
    }
    const PlotItem* item = plot.GetItem(1);
    return item && item->variableTexts[0].empty() ? EnginePlotKind::Points : EnginePlotKind::Function;
}

bool MakeMupadSnapshot(EngineBase& engine, PlotObject& plot, const EnginePlotRequest& request, int number)
{
    std::string engineText = request.engineText;
    if (engineText.empty() && !TranslatePlotItem(request.expressionTex, plot.plotType, number, engineText)) {
        ShowAlert(AlertWarning, alertid::kNoPlot);
        return false;
    }
    std::string radiusText = request.radiusText;
    if (request.kind == EnginePlotKind::Tube && radiusText.empty() &&
        !TranslatePlotItem(request.radiusTex, plot.plotType, number, radiusText)) {
        ShowAlert(AlertWarning, alertid::kNoPlot);
        return false;
    }
    // The plot file stays beside the picture; the document's store takes
    // it over when the frame is read into the document.
    std::string target = request.plotFilePath, name = request.plotFileName;
    if (target.empty()) target = std::filesystem::path(request.picturePath).replace_extension(".xvz").string();
    if (name.empty()) name = std::filesystem::path(request.pictureName).replace_extension(".xvz").string();
    std::error_code ec;
    const bool existed = std::filesystem::exists(target, ec);
    if (!DrawMupadPlot(engine, plot, request.kind, engineText, radiusText, request.width, request.height, request.dpi, request.picturePath,
                       number, target)) {
        // A plot that is not made leaves no file behind.
        if (!existed) std::filesystem::remove(target, ec);
        return false;
    }
    plot.viewerFile = name;
    plot.viewerFileIsAlias = false;
    return true;
}

}  // namespace

bool OpenMupadPlotInViewer(EngineBase& engine, PlotObject& plot, const std::string& picture, DocumentCommandTarget* context)
{
    MupadPlotSession* session = SessionOf(engine);
    if (!session) return false;
    int handle = plot.GetEngineHandle(plotengine::kThird);
    if (handle < 0 || !session->Item(handle)) {
        handle = session->CreatePlot(PlotObject::IsPlaneType(plot.plotType) ? 2 : 3, false);
        plot.SetEngineHandle(plotengine::kThird, handle);
    }
    return session->OpenInViewer(plot, picture, context);
}

bool CanRedrawMupadPlots(EngineBase& engine) { return SessionOf(engine) != nullptr; }

bool RedrawMupadPlot(EngineBase& engine, PlotObject& plot, const std::string& width, const std::string& height, int dpi,
                     const std::string& picturePath, int number)
{
    MupadPlotSession* session = SessionOf(engine);
    FillItemVariables(plot);
    const PlotItem* item = plot.GetItem(1);
    std::string engineText;
    if (!session || !item || !TranslatePlotItem(item->function, plot.plotType, number, engineText)) {
        ShowAlert(AlertWarning, alertid::kNoPlot);
        return false;
    }
    const EnginePlotKind kind = KindOfPlot(plot);
    std::string radiusText;
    if (kind == EnginePlotKind::Tube && !TranslatePlotItem(item->radius, plot.plotType, number, radiusText)) {
        ShowAlert(AlertWarning, alertid::kNoPlot);
        return false;
    }
    // A plot that must be computed again gets a new handle; the session
    // names the file the kernel writes (the store's file of the plot's
    // key, made private first when it is shared).
    int handle = plot.GetEngineHandle(plotengine::kThird);
    if (handle < 0 || plot.mustRecompute || !session->Item(handle)) {
        if (handle >= 0) session->Remove(handle);
        handle = session->CreatePlot(PlotObject::IsPlaneType(plot.plotType) ? 2 : 3, false);
        plot.SetEngineHandle(plotengine::kThird, handle);
    }
    bool copied = false;
    const std::string target = session->PlotFileTarget(plot, nullptr, nullptr, plot.engineChanged, false, copied);
    if (copied || session->IsViewerStale(handle)) session->ReleaseViewer(handle);
    if (target.empty()) {
        ShowAlert(AlertWarning, alertid::kNoPlot);
        return false;
    }
    const bool drawn = DrawMupadPlot(engine, plot, kind, engineText, radiusText, width, height, dpi, picturePath, number, target,
                                     [&](lwp::DeviceContext& device, const lwp::LRect& box) {
                                         PlotFrameMetrics metrics;
                                         metrics.device = &device;
                                         metrics.box = box;
                                         return session->DrawPlot(plot, metrics);
                                     });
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
    const int variables = EnginePlotVariables(request.kind);
    PlotItem item;
    if (request.itemDefaults)
        ApplyItemDefaults(request.document, plot.plotType, ItemShapeForType(plot.plotType, plot.animated), item.store, plot.lastEngine);
    item.function = request.expressionTex;
    if (request.kind == EnginePlotKind::Tube) item.radius = request.radiusTex;
    // Points have no variable: the list is drawn as it stands.
    for (int i = 0; i < variables; ++i)
        item.variableTexts[static_cast<std::size_t>(i)] = plot.varNames[static_cast<std::size_t>(i)] = request.variables[i];
    plot.AppendItem(std::move(item));
    if (plot.ItemCount() != 1) return {};
    const int ranges = request.kind == EnginePlotKind::Conformal ? 2 : std::max(variables, 1);
    for (int i = 0; i < ranges; ++i) plot.SetRangeText(i, 1, request.lower[i], request.upper[i], false);
    if (request.kind == EnginePlotKind::Boxes) {
        plot.SetNumApproxIntBoxes(1, request.boxes);
        plot.SetApproxIntBoxType(1, request.boxKind);
    }
    // Curves and surfaces in other coordinates: the item's system.
    if (request.kind == EnginePlotKind::Polar || request.kind == EnginePlotKind::Cylinder || request.kind == EnginePlotKind::Sphere)
        plot.SetCoordinateSystemText(1, request.kind == EnginePlotKind::Polar      ? "polar"
                                        : request.kind == EnginePlotKind::Cylinder ? "cylindrical"
                                                                                   : "spherical");
    // The axes are named by the variables of a graph, else x, y (and z).
    const bool other = request.kind == EnginePlotKind::Cylinder || request.kind == EnginePlotKind::Sphere;
    const bool graph = (variables >= 2 && !other) || request.kind == EnginePlotKind::Function || request.kind == EnginePlotKind::Boxes ||
                       request.kind == EnginePlotKind::Ode;
    plot.axisNames[0] = graph ? request.variables[0] : "x";
    plot.axisNames[1] = graph && variables >= 2 ? request.variables[1] : "y";
    if (!plot.IsPlane()) plot.axisNames[2] = variables == 3 && !other ? request.variables[2] : "z";
    plot.SetMustRecompute(true);

    if (dynamic_cast<MupadEngine*>(&engine) != nullptr) {
        if (!MakeMupadSnapshot(engine, plot, request, number)) return {};
    } else if (!RedrawEnginePlot(engine, plot, request.width, request.height, request.dpi, request.picturePath, number, request.engineText,
                                 request.radiusText)) {
        return {};
    }
    plot.ForgetEngine();
    plot.engineMarker = 0;
    std::string keys;
    plot.WriteProperties(keys);
    return "\\FRAME{" + request.placement + "}{" + request.width + "}{" + request.height + "}{" + request.depth +
           "}{}{}{}{\\special{language \"Lumenwrite\";type \"MAPLEPLOT\";width " + request.width + ";height " + request.height + ";depth " +
           request.depth +
           ";display \"PICT\";"
           "plot_snapshots TRUE;" +
           keys + "valid_file \"P\";filename '" + request.pictureName + "';file-properties \"XNPEU\";}}";
}

bool EnginePlotKindOf(std::int32_t command, EnginePlotKind& kind)
{
    switch (command) {
    case compute::kPlot2DApproxInt: kind = EnginePlotKind::Boxes; return true;
    case compute::kPlot2DRect: kind = EnginePlotKind::Function; return true;
    case compute::kPlot3DRect: kind = EnginePlotKind::Surface; return true;
    case compute::kPlot2DODE: kind = EnginePlotKind::Ode; return true;
    case compute::kPlot2DODEPhase: kind = EnginePlotKind::OdePhase; return true;
    case compute::kPlot2DPolar: kind = EnginePlotKind::Polar; return true;
    case compute::kPlot2DConformal: kind = EnginePlotKind::Conformal; return true;
    case compute::kPlot2DGradient: kind = EnginePlotKind::Gradient; return true;
    case compute::kPlot2DVectorField: kind = EnginePlotKind::Field; return true;
    case compute::kPlot2DImplicit: kind = EnginePlotKind::Implicit; return true;
    case compute::kPlot3DTube: kind = EnginePlotKind::Tube; return true;
    case compute::kPlot3DCylinder: kind = EnginePlotKind::Cylinder; return true;
    case compute::kPlot3DSphere: kind = EnginePlotKind::Sphere; return true;
    case compute::kPlot3DGradient: kind = EnginePlotKind::Gradient3D; return true;
    case compute::kPlot3DVectorField: kind = EnginePlotKind::Field3D; return true;
    case compute::kPlot3DImplicit: kind = EnginePlotKind::Implicit3D; return true;
    case compute::kPlot2DParametric: kind = EnginePlotKind::Parametric; return true;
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

std::string MakeSelectionPlotFrame(std::int32_t command, const std::string& tex, const std::string& documentPath, int number,
                                   DocumentGraphics* graphics, const DocumentSlots* documentSlots)
{
    EngineManager& manager = EngineManager::Instance();
    EnginePlotKind kind;
    EngineWrapper* wrapper = manager.CurrentWrapper();
    EngineBase* engine = wrapper ? wrapper->Engine() : nullptr;
    const int running = manager.EngineKind();
    if (!EnginePlotKindOf(command, kind) || !engine || (running != plotengine::kFirst && running != plotengine::kThird)) {
        ShowAlert(AlertWarning, alertid::kNoPlot);
        return {};
    }
    EnginePlotRequest request;
    request.kind = kind;
    // The selection is the formula or a part of one.
    std::string expression = tex;
    while (!expression.empty() && (expression.front() == '$' || expression.front() == ' ')) expression.erase(0, 1);
    while (!expression.empty() && (expression.back() == '$' || expression.back() == ' ')) expression.pop_back();
    if (expression.empty()) {
        ShowAlert(AlertWarning, alertid::kNothingToPlot);
        return {};
    }
    request.expressionTex = expression;
    // The variables: the engine's plot variables (the user's choice of
    // the rectangular names), except where the plot type names its own
    // (a parametric curve's and a tube's parameter t, a conformal map's
    // complex z).
    const int plotType = EnginePlotType(kind);
    const PlotItemShape shape = ItemShapeForType(plotType, false);
    const std::vector<std::string> names = PlotVariableNames();
    for (int i = 0; i < 3; ++i) {
        std::string own = GetAxisLabelTeX(plotType, shape, i + 1, running);
        own.erase(std::remove(own.begin(), own.end(), '$'), own.end());
        const bool letter = own.size() == 1 && std::isalpha(static_cast<unsigned char>(own[0]));
        if (letter && own != "x" && own != "y" && own != "z") request.variables[i] = own;
        else if (static_cast<std::size_t>(i) < names.size()) request.variables[i] = names[static_cast<std::size_t>(i)];
        if (kind == EnginePlotKind::Conformal && i == 0) request.variables[0] = "z";
    }
    // The styles of new items, where the settings (or the document) hold
    // them; without any the engine's own stay.
    std::string width;
    GetPlotSetting(documentSlots, 2, !PlotObject::IsPlaneType(plotType), &width);
    request.itemDefaults = !width.empty();
    request.document = documentSlots;
    // The ranges: the defaults of the plot type, the document's own when
    // it keeps them (a conformal map's rectangle: its real and imaginary
    // ranges).
    for (int i = 0; i < 3; ++i) {
        std::string low, high;
        if (!GetDefaultRangeTexts(documentSlots, plotType, i, low, high)) continue;
        request.lower[i] = low;
        request.upper[i] = high;
    }

    // The frame's size, baseline offset and placement, and the snapshot's
    // resolution: the document's frame and plot defaults, else the user's.
    FrameDefaults defaults;
    defaults.LoadAlignment(documentSlots);
    FillFrameDefaults(defaults);
    request.width = TwipsLength(defaults.width, defaults.unit);
    request.height = TwipsLength(defaults.height, defaults.unit);
    request.depth = TwipsLength(defaults.extraValue, defaults.unit);
    request.dpi = defaults.plotNumber > 0 ? defaults.plotNumber : request.dpi;
    request.placement = std::string(defaults.FloatLetters().c_str()) + "F";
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
        if (fs::exists(folder / name, ec) || fs::exists(folder / (name + ".part"), ec) || fs::exists(plotFile, ec)) continue;
        request.picturePath = (folder / name).string();
        request.pictureName = saved ? name : request.picturePath;
        break;
    }
    if (request.picturePath.empty()) {
        ShowAlert(AlertWarning, alertid::kLibraryMissing, folder.string().c_str());
        return {};
    }
    // A MuPAD plot's file is the document's store's from the start.
    auto* mapper = running == plotengine::kThird ? dynamic_cast<PlotAttrMapper*>(EngineManager::Instance().MapperFor(running)) : nullptr;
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

namespace {

// What both engines' plots share: the engine's copy of a plot is its
// handle for the kind.
class HandlePlotDriver : public EnginePlotDriver {
public:
    explicit HandlePlotDriver(int kind) : kind_(kind) {}
    void DisposePlot(EngineBase& engine, PlotObject& plot) override
    {
        const int handle = plot.GetEngineHandle(kind_);
        if (handle < 0) return;
        engine.DisposePlot(handle);
        plot.SetEngineHandle(kind_, -1);
    }
    int WritePlotView(EngineBase& engine, PlotObject& plot, std::string& out) override
    {
        const int handle = plot.GetEngineHandle(kind_);
        return handle < 0 ? -1 : engine.WritePlotView(handle, out);
    }
    // The engine draws a plot's area inside margins of its own.
    int QueryPlotView(EngineBase&, const PlotObject& plot, double px, double py, double width, double height, std::string& out,
                      bool polar) override
    {
        return PlotPointText(plot, kind_, px, py, width, height, out, polar);
    }

private:
    int kind_;
};

class MaplePlotDriver : public HandlePlotDriver {
public:
    MaplePlotDriver() : HandlePlotDriver(plotengine::kFirst) {}
    bool CanRedraw(EngineBase&) const override { return true; }
    bool RedrawPlot(EngineBase& engine, PlotObject& plot, const PlotPictureTarget& target) override
    {
        return RedrawEnginePlot(engine, plot, target.width, target.height, target.dpi, target.path, target.number);
    }
    // The first engine has no plot viewer.
    bool OpenInViewer(EngineBase&, PlotObject&, const std::string&, DocumentCommandTarget*) override { return false; }
};

class MupadPlotDriver : public HandlePlotDriver {
public:
    MupadPlotDriver() : HandlePlotDriver(plotengine::kThird) {}
    bool CanRedraw(EngineBase& engine) const override { return CanRedrawMupadPlots(engine); }
    bool RedrawPlot(EngineBase& engine, PlotObject& plot, const PlotPictureTarget& target) override
    {
        return RedrawMupadPlot(engine, plot, target.width, target.height, target.dpi, target.path, target.number);
    }
    bool OpenInViewer(EngineBase& engine, PlotObject& plot, const std::string& picture, DocumentCommandTarget* context) override
    {
        return OpenMupadPlotInViewer(engine, plot, picture, context);
    }
};

}  // namespace

void RegisterEnginePlotDrivers()
{
    static MaplePlotDriver maple;
    static MupadPlotDriver mupad;
    EngineManager& manager = EngineManager::Instance();
    if (manager.PlotDriverOf(plotengine::kFirst) == nullptr) manager.SetPlotDriver(plotengine::kFirst, &maple);
    if (manager.PlotDriverOf(plotengine::kThird) == nullptr) manager.SetPlotDriver(plotengine::kThird, &mupad);
}
