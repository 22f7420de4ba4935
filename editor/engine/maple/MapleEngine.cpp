/*
 * Drives a Maple kernel in a library loaded at run time. The calls must come in order: Start binds
 * the entry points, Initialize checks the library header and starts the kernel, then commands can
 * be evaluated, and Shutdown quits and unloads. EvaluateRaw sends a command, and while it waits
 * the kernel calls back into the object with text, errors, status and interrupt queries; the reply
 * is gathered from these calls. The binding is shared by the whole process, so two engine objects
 * would use the same kernel.
 */
#include "MapleEngine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AppAlerts.h"
#include "AppResources.h"
#include "ComputeContext.h"
#include "EngineRequest.h"
#include "EngineWrapper.h"
#include "MaplePlotBinding.h"
#include "RequestRouting.h"
#include "ResIdTable.h"
#include "platform/dynlib/DynLib.h"
#include "platform/standins/maple/MapleLibrary.h"
#include "AlertIds.h"

namespace {

constexpr unsigned kSupportLibraryName = 4541;
constexpr unsigned kStatusFormat = 5294;
constexpr unsigned kBuiltinTexts = 10014;

// The process-wide state of the binding.
struct Binding {
    lwp::LibraryHandle library = nullptr;
    long kernel = 0;
    MapleInitializeFn initialize = nullptr;
    MapleEvaluateFn evaluate = nullptr;
    MapleQuitFn quit = nullptr;
    PlotDisposeFn plotDispose = nullptr;
    PlotGetAxisRangesFn plotAxisRanges = nullptr;
    PlotRenderFn plotRender = nullptr;
    PlotGetFontFn plotFont = nullptr;
    lwp::LibraryProc plotSet = nullptr;
    lwp::LibraryProc plotGet = nullptr;
    lwp::LibraryProc plotDimensions = nullptr;
};
Binding g_binding;

// The function-local static exists from its first use on, so the test can be set before an engine
// is made. Unset, it counts as no interrupt.
std::function<bool()>& InterruptTest()
{
    static std::function<bool()> test;
    return test;
}

// The kernel calls plain functions, so the data pointer given to evaluate carries the engine
// object. It must be a MapleEngine pointer, as the cast back is unchecked.
MapleEngine* Self(void* data) { return static_cast<MapleEngine*>(data); }

void TextEntry(void* data, int kind, const char* text) { Self(data)->OnText(kind, text); }
void ErrorEntry(void* data, long, const char* text) { Self(data)->OnError(text); }
void StatusEntry(void* data, long a, long b, long, long) { Self(data)->OnStatus(a, b); }
void NewPlotEntry(void* data, void* plot) { Self(data)->OnNewPlot(plot); }
int InterruptEntry(void* data) { return Self(data)->OnInterruptQuery() ? 1 : 0; }

}  // namespace

void MapleEngine::SetInterruptTest(std::function<bool()> test) { InterruptTest() = std::move(test); }

void MapleEngine::Install()
{
    EngineWrapper::SetEngineMaker([](int kind, EngineWrapper* owner) -> std::unique_ptr<EngineBase> {
        if (kind == 1) return std::make_unique<MapleEngine>(owner);
        return nullptr;
    });
}

MapleEngine::MapleEngine(EngineWrapper* owner) : EngineBase(owner)
{
    // The braces zero the table, so callbacks not set below are null. The member holds it as plain
    // bytes, which is why the destructor releases it and deletes it under its real type.
    auto* table = new MapleCallbacks{};
    table->text = &TextEntry;
    table->error = &ErrorEntry;
    table->status = &StatusEntry;
    table->newPlot = &NewPlotEntry;
    table->interrupt = &InterruptEntry;
    kernelCallbacks_.reset(reinterpret_cast<unsigned char*>(table));
}

MapleEngine::~MapleEngine() { delete reinterpret_cast<MapleCallbacks*>(kernelCallbacks_.release()); }

// ---- Binding and start ----------------------------------------------------------------------

bool MapleEngine::Start(const TextString& libraryPath, const TextString&)
{
    // The library is named as this platform names it, also in messages.
    const std::string path = lwp::MapLibraryName(libraryPath.str());
    lwp::LibraryHandle library = lwp::LoadLibraryPath(path);
    if (!library) {
        ShowAlert(AlertWarning, alertid::kNoLibrary, path.c_str(), lwp::LastLibraryError().c_str());
        return false;
    }
    // Filled apart from g_binding, which is replaced only when all ten entry points were found; a
    // failed start leaves the earlier binding as it was.
    Binding b;
    b.library = library;
    b.initialize = reinterpret_cast<MapleInitializeFn>(lwp::GetProcByName(library, "MapleInitialize"));
    b.evaluate = reinterpret_cast<MapleEvaluateFn>(lwp::GetProcByName(library, "MapleEvaluate"));
    b.quit = reinterpret_cast<MapleQuitFn>(lwp::GetProcByName(library, "MapleQuit"));
    b.plotSet = lwp::GetProcByName(library, "PlotSetAttribute");
    b.plotGet = lwp::GetProcByName(library, "PlotGetAttribute");
    b.plotDimensions = lwp::GetProcByName(library, "PlotGetDimensions");
    b.plotDispose = reinterpret_cast<PlotDisposeFn>(lwp::GetProcByName(library, "PlotDispose"));
    b.plotAxisRanges = reinterpret_cast<PlotGetAxisRangesFn>(lwp::GetProcByName(library, "PlotGetAxisRanges"));
    b.plotRender = reinterpret_cast<PlotRenderFn>(lwp::GetProcByName(library, "PlotRender"));
    b.plotFont = reinterpret_cast<PlotGetFontFn>(lwp::GetProcByName(library, "PlotGetFont"));
    if (!b.initialize || !b.evaluate || !b.quit || !b.plotSet || !b.plotGet || !b.plotDimensions || !b.plotDispose || !b.plotAxisRanges ||
        !b.plotRender || !b.plotFont) {
        // Read before FreeLibrary, which could replace the error text.
        const std::string why = lwp::LastLibraryError();
        lwp::FreeLibrary(library);
        ShowAlert(AlertWarning, alertid::kNoLibrary, path.c_str(), why.c_str());
        return false;
    }
    g_binding = b;
    library_ = library;
    kernelFailed_ = false;
    return true;
}

void MapleEngine::Unbind()
{
    for (bool& loaded : packageLoaded_) loaded = false;
    if (g_binding.library) lwp::FreeLibrary(g_binding.library);
    g_binding = Binding{};
    library_ = nullptr;
}

// Returns true only if the kernel started and the support library file is readable. That file is
// looked for even after a failed start, so both troubles are told in one run.
bool MapleEngine::Initialize(const TextString& libraryFolder, const TextString& supportFolder)
{
    const std::string folder = libraryFolder.str();
    std::string header = JoinPath(folder, "maple.ind");
    if (!FileReadable(header)) header = JoinPath(folder, "maple.lib");
    bool started = false;
    if (!FileReadable(header)) {
        ShowAlert(AlertWarning, alertid::kLibraryMissing, header.c_str());
    } else {
        // A release-5 library: bytes 2 to 4 "MVR", byte 5 the digit 5.
        char bytes[5] = {};
        std::size_t got = 0;
        if (std::FILE* file = std::fopen(header.c_str(), "rb")) {
            got = std::fread(bytes, 1, sizeof bytes, file);
            std::fclose(file);
        }
        if (got == 5 && std::memcmp(bytes + 1, "MVR", 3) == 0 && bytes[4] == '5') {
            char maple[] = "maple";
            char batch[] = "-b";
            std::string folderArgument = folder;
            char* argv[] = {maple, batch, folderArgument.data(), nullptr};
            char error[256] = {};
            const long handle = g_binding.initialize ? g_binding.initialize(3, argv, error) : 0;
            if (handle > 0) {
                g_binding.kernel = handle;
                started = true;
            } else {
                // A failed start is always told, whatever the error level.
                ShowAlert(AlertWarning, alertid::kEngineError, error[0] ? error : "the kernel did not start");
            }
        } else {
            ShowAlert(AlertWarning, alertid::kEngineError, (header + " is not a release-5 library header").c_str());
        }
    }
    // Without a kernel the library is of no use: unloading it clears evaluate, so later calls to
    // EvaluateRaw return false.
    if (!started) Unbind();
    const std::string support = JoinPath(supportFolder.str(), ResString(kSupportLibraryName));
    if (!FileReadable(support)) {
        ShowAlert(AlertWarning, alertid::kLibraryMissing, support.c_str());
        return false;
    }
    return started;
}

const MaplePlotEntries& BoundPlotEntries()
{
    static MaplePlotEntries entries;
    // Refreshed on each call, since a restart changes the entries and Unbind nulls them. Callers
    // get a reference to the one static, so pointers copied from it do not outlast the loaded
    // library.
    entries = MaplePlotEntries{g_binding.plotDispose, g_binding.plotAxisRanges, g_binding.plotRender, g_binding.plotFont};
    return entries;
}

bool InterruptRequested() { return InterruptTest() && InterruptTest()(); }

void MapleEngine::Shutdown()
{
    // The order matters: plots go while the library's functions are still loaded, then the kernel
    // quits, then the library is unloaded.
    DisposeAllPlots();
    if (g_binding.library && g_binding.quit && g_binding.kernel > 0) g_binding.quit(g_binding.kernel);
    if (g_binding.library) Unbind();
}

// ---- Evaluation -----------------------------------------------------------------------------

void MapleEngine::OnText(int kind, const char* text)
{
    if (!text) return;
    // Text can come in several pieces, so it is appended; EvaluateRaw empties reply_ beforehand.
    // Warnings go to the log and do not fail the command; other kinds are dropped.
    if (kind == kMapleTextResult || kind == kMapleTextPrinted) reply_.AppendText(text);
    else if (kind == kMapleTextWarning && owner_) owner_->LogWarning(TextString(text));
}

void MapleEngine::OnError(const char* text)
{
    if (owner_) owner_->LogError(TextString(text ? text : ""));
    // Makes EvaluateRaw report failure even when the kernel's own answer is 0.
    evaluationFailed_ = true;
}

void MapleEngine::OnStatus(long a, long b)
{
    const std::string format = ResString(kStatusFormat);
    char text[256];
    std::snprintf(text, sizeof text, format.empty() ? "%ld %ld" : format.c_str(), a, b);
    statusText_ = TextString(text);
}

bool MapleEngine::OnInterruptQuery()
{
    const bool stop = InterruptTest() && InterruptTest()();
    if (stop) interrupted_ = true;
    return stop;
}

void MapleEngine::KernelFailure()
{
    ShowAlert(AlertWarning, alertid::kKernelFailure);
    // The active document has the application stop the engine and start
    // it again (request ReqEngineEvent with the engine kind).
    QueueEngineEvent(1, true);
    // From here EvaluateRaw refuses commands until Start clears the flag.
    kernelFailed_ = true;
}

// The buffer is both input and output: on success it holds the reply, while a failed call leaves
// the command there, with the terminator once that has been added. Use a fresh buffer for each
// command.
bool MapleEngine::EvaluateRaw(ByteBuffer& text, bool showResult)
{
    if (kernelFailed_ || !g_binding.evaluate || g_binding.kernel <= 0) return false;
    // Kept in a variable because the interrupt callback can set interrupted_ during the call;
    // testing again afterwards would leave the busy state on.
    const bool busy = !interrupted_ && !batch_;
    if (busy) SetBusyOn();
    // The statement's terminator, then the zero byte.
    text.AppendByte(showResult ? ';' : ':');
    std::string command(text.GetData() ? text.GetData() : "", text.GetLength());
    if (owner_) owner_->LogCommand(TextString(command.c_str()));
    reply_ = ByteBuffer();
    evaluationFailed_ = false;
    const int answer = g_binding.evaluate(g_binding.kernel, command.c_str(),
                                          reinterpret_cast<const MapleCallbacks*>(kernelCallbacks_.get()), this);
    if (answer == kMapleEvaluateKernelFailed) {
        // The kernel died during the call: the library's failure.
        evaluationFailed_ = true;
        KernelFailure();
    } else if (answer != 0) {
        evaluationFailed_ = true;
    }
    if (!evaluationFailed_) {
        text = reply_;
        if (owner_) owner_->LogReply(TextString(reply_.GetData() ? reply_.GetData() : "", static_cast<int>(reply_.GetLength())));
    }
    if (busy) SetBusyOff();
    return !evaluationFailed_;
}

// ---- Packages and the support library -------------------------------------------------------

bool MapleEngine::LookupBuiltinText(unsigned id, TextString& out) { return LoadRcDataText(kBuiltinTexts, id & 0xFFFF, out); }

bool MapleEngine::PackageName(int package, TextString& out) { return LookupBuiltinText(static_cast<unsigned>(package), out); }

// Package 0 means none, and 32 stands for a single library function, read by the given name on
// each call and not remembered. For other packages the name is set into a command template and the
// outcome is stored, so a loaded one is not sent again and a failed one can be retried.
bool MapleEngine::LoadPackage(int package, const char* engineName)
{
    if (package == 0) return false;
    if (package == 32) {
        if (!engineName || !*engineName) return false;
        ReadLibraryFunction(engineName);
        return true;
    }
    if (package > 0 && package < kPackageCount && packageLoaded_[package]) return true;
    TextString name;
    if (!LookupBuiltinText(static_cast<unsigned>(package), name)) return false;
    std::string format;
    if (!Template(11052, 32, format)) return false;
    char command[160];
    std::snprintf(command, sizeof command, format.c_str(), name.c_str());
    const bool ok = EvaluateText(command, false);
    if (package > 0 && package < kPackageCount) packageLoaded_[package] = ok;
    return ok;
}

void MapleEngine::LoadSupportLibrary(const ComputeContext* context, const TextString& supportFolder)
{
    int count = context ? context->NeedCount() : 0;
    if (count == 0 && libraryLoaded_) return;
    // If the library is still to be read, the count becomes 1 even with no needs; without a
    // context the loop below then asks for package 0, which LoadPackage turns down.
    if (count == 0) count = 1;
    if (!libraryLoaded_) {
        const std::string path = JoinPath(supportFolder.str(), ResString(kSupportLibraryName));
        if (!FileReadable(path)) ShowAlert(AlertWarning, alertid::kLibraryMissing, path.c_str());
        else libraryLoaded_ = EvaluateText("read `" + path + "`", false);
    }
    for (int i = 0; i < count; ++i) LoadPackage(context ? context->NeedAt(i) : 0, nullptr);
}

// ---- Options --------------------------------------------------------------------------------

void MapleEngine::SetNumericSetting2(int value)
{
    std::string format;
    if (!Template(11026, 48, format)) return;
    char tail[16];
    std::snprintf(tail, sizeof tail, " %d", value);
    EvaluateText(format + tail, true);
}

void MapleEngine::SetNumericSetting1(int value)
{
    // No digits at all is no setting: the engine keeps its own.
    if (value <= 0) return;
    std::string format;
    if (!Template(11025, 20, format)) return;
    EvaluateText(format + std::to_string(value), true);
}

void MapleEngine::SetEngineFlagA(int value)
{
    EvaluateText(std::string("_EnvExplicit:=") + (value == 4 ? "true" : value == 1 ? "false" : "NULL"), false);
}

void MapleEngine::SetEngineFlagB(int value) { EvaluateText(std::string("_EnvAllSolutions:=") + (value == 1 ? "NULL" : "true"), false); }

// ---- Names and tests ------------------------------------------------------------------------

void MapleEngine::ReadLibraryFunction(const char* name)
{
    char command[160];
    std::snprintf(command, sizeof command, "readlib(%s)", name ? name : "");
    ByteBuffer buffer(command);
    EvaluateRaw(buffer, true);
}

void MapleEngine::ReportFailure(const TextString& text)
{
    if (owner_) owner_->LogError(text);
}

// Kind 4 has a procedure to remove first: value 3 sends "wyrdelodeproc(3)", and if that fails the
// name is not touched.
bool MapleEngine::Unassign(const char* name, int kind, int value)
{
    if (kind == 4) {
        char command[64];
        std::snprintf(command, sizeof command, "wyrdelodeproc(%d)", value);
        ByteBuffer buffer(command);
        if (!EvaluateRaw(buffer, true)) return false;
    }
    std::string format;
    if (!Template(11017, 80, format)) return false;
    // The single quotes keep Maple from replacing the name by its value before the command sees
    // it.
    ByteBuffer buffer((format + "('" + (name ? name : "") + "')").c_str());
    return EvaluateRaw(buffer, true);
}

// Walks a list such as "5,32,7": of these numbers 32 alone has an effect, reading the named
// library function. Text that is no number ends the walk, since strtol would not advance and the
// loop would not end.
void MapleEngine::ParseNumberList(const char* list, const char* name)
{
    const char* at = list;
    while (at && *at) {
        char* end = nullptr;
        const long number = std::strtol(at, &end, 10);
        if (end == at) break;
        if (number == 32) ReadLibraryFunction(name);
        at = *end == ',' ? end + 1 : end;
    }
}

// Maple answers "true" or "false", so the first letter decides; a failed evaluation counts as no.
bool MapleEngine::IsScalar(const char* expression)
{
    ByteBuffer buffer((std::string("type(") + (expression ? expression : "") + ", scalar)").c_str());
    return EvaluateRaw(buffer, true) && buffer.GetLength() > 0 && buffer.GetData()[0] == 't';
}

// Gives 0 when the name is no matrix or the first test fails, 18 for a single row or column, else
// 2. A 1 by 3 matrix has rowdim 1 and gives 18, a 2 by 2 one gives 2. eval is needed because Maple
// leaves a matrix name unevaluated.
int MapleEngine::ClassifyMatrix(const char* name)
{
    const std::string n = name ? name : "";
    ByteBuffer first(("type(eval(" + n + "),matrix)").c_str());
    if (!EvaluateRaw(first, true) || first.GetLength() == 0 || first.GetData()[0] != 't') return 0;
    ByteBuffer second(("testeq(rowdim(eval(" + n + "))=1) or testeq(coldim(eval(" + n + "))=1)").c_str());
    return EvaluateRaw(second, true) && second.GetLength() > 0 && second.GetData()[0] == 't' ? 18 : 2;
}

void MapleEngine::ShowKernelStatus(bool asAlert)
{
    // The command is run for its status report: OnStatus stores what arrives during the call in
    // statusText_, and the alert shows the text held then.
    ByteBuffer buffer("gc()");
    EvaluateRaw(buffer, true);
    // "The computation engine answers: %s".
    if (asAlert) ShowAlert(AlertInfo, alertid::kEngineAnswer, statusText_.c_str());
}
