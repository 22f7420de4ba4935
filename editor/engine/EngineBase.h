// EngineBase: what every computation engine class fulfils. The engine
// wrapper owns one and calls it only through these operations; commands
// travel in a ByteBuffer that holds the command on entry and the reply on
// return. Plot drawing operations belong to the engine plots and are not
// declared here yet.
#pragma once

#include <cstdint>
#include <string>

#include "ByteBuffer.h"
#include "TextString.h"

class ComputeContext;
class EngineWrapper;
namespace lwp {
class DeviceContext;
}

class EngineBase {
public:
    static constexpr int kPackageCount = 35;

    explicit EngineBase(EngineWrapper* owner) : owner_(owner) {}
    virtual ~EngineBase();
    EngineBase(const EngineBase&) = delete;
    EngineBase& operator=(const EngineBase&) = delete;

    // Loads and starts the engine from the two paths of the settings.
    virtual bool Start(const TextString& firstPath, const TextString& secondPath) = 0;
    // First set-up after a start.
    virtual bool Initialize(const TextString& secondPath, const TextString& programFolder) = 0;
    // Ends the session; called before deletion, also after a failed start.
    virtual void Shutdown() = 0;
    // Clears the interrupted flag, then EvaluateRaw.
    virtual bool Evaluate(ByteBuffer& text, bool showResult);
    virtual bool EvaluateRaw(ByteBuffer& text, bool showResult) = 0;
    virtual bool PackageName(int package, TextString& out) = 0;
    virtual bool LoadPackage(int package, const char* engineName) = 0;
    virtual void LoadSupportLibrary(const ComputeContext* context, const TextString& programFolder) = 0;
    virtual int PlotQueryValue(int) { return 0; }
    virtual void SetNumericSetting2(int value) = 0;
    virtual void SetEngineFlagA(int value) = 0;
    virtual void SetEngineFlagB(int value) = 0;
    virtual void SetEngineFlagC(int value) = 0;
    virtual void SetNumericSetting1(int value) = 0;
    virtual void SetPlotDigits(int) {}
    virtual void ReadLibraryFunction(const char* name) = 0;
    virtual void ReportFailure(const TextString& text) = 0;
    virtual bool Unassign(const char* name, int kind, int value) = 0;
    virtual void ParseNumberList(const char* list, const char* name) = 0;
    virtual bool IsScalar(const char* expression) = 0;
    // 2 a matrix, 18 a matrix of one row or column, 0 otherwise.
    virtual int ClassifyMatrix(const char* name) = 0;

    // ---- Engine plots (an engine that makes none keeps the failure forms) ----
    // The plot the last command made (its index), and none from then on.
    virtual int TakeLastCreatedPlot() { return -1; }
    virtual void DisposePlot(int) {}
    // The plot's rectangle on the device, in its logical units.
    virtual void SelectPlotObject(int, int, int, int, int) {}
    virtual void SetPlotObjectValue(int, void*) {}
    // Draws the plot into the output device, measuring with the attribute
    // device (often the same).
    virtual void DrawPlotIntoContexts(int, lwp::DeviceContext*, lwp::DeviceContext*) {}
    // The plot's axis ranges as text; -1 when there is no such plot.
    virtual int WritePlotView(int, std::string&) { return -1; }
    virtual void CollectGarbage() {}
    // The kernel failed: plots are neither built nor drawn.
    virtual bool PlotKernelFailed() const { return false; }
    // Set by a plot command right before its own evaluation.
    void SetBusyHeld(bool on) { busyHeld_ = on; }
    bool BusyHeld() const { return busyHeld_; }
    // Helpers of the engines' files: folder/name, whether a file can be
    // read, a string of the program's resources.
    static std::string JoinPath(const std::string& folder, const std::string& name);
    static bool FileReadable(const std::string& path);
    static std::string ResString(unsigned id);

    EngineWrapper* Owner() const { return owner_; }
    void SetOwner(EngineWrapper* owner) { owner_ = owner; }
    void SetBatch(bool on) { batch_ = on; }
    bool Batch() const { return batch_; }
    bool Interrupted() const { return interrupted_; }
    bool LibraryLoaded() const { return libraryLoaded_; }

protected:
    // Evaluates a command given as text (the reply, when asked for, empty
    // after a failure).
    bool EvaluateText(const std::string& command, bool showResult, std::string* reply = nullptr);
    // The owner's command template of an id, read into at most capacity
    // bytes; false without an owner or template.
    bool Template(unsigned id, int capacity, std::string& out) const;

    EngineWrapper* owner_;
    bool batch_ = false;
    bool interrupted_ = false;
    bool libraryLoaded_ = false;
    bool busyHeld_ = false;
    bool packageLoaded_[kPackageCount] = {};
};
