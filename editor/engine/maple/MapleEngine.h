// MapleEngine: the engine class that drives the Maple engine library, an
// outside library loaded at run time and bound by name (on this system our
// stand-in "lwmaple" over the engine host). One kernel per process: the
// kernel handle and the bound entry points are process-wide, and at most
// one MapleEngine exists at a time. Its plots are kept in a process-wide
// table of plot records (MaplePlotDrawing.cpp) and drawn through the
// library's render callbacks.
#pragma once

#include <functional>
#include <memory>

#include "EngineBase.h"

class MapleEngine : public EngineBase {
public:
    explicit MapleEngine(EngineWrapper* owner);
    ~MapleEngine() override;

    // The user's request to stop a long computation (the application
    // installs its interrupt test); without one nothing interrupts.
    static void SetInterruptTest(std::function<bool()> test);
    // Makes the engine of kind 1 for the engine wrapper.
    static void Install();

    bool Start(const TextString& libraryPath, const TextString& libraryFolder) override;
    bool Initialize(const TextString& libraryFolder, const TextString& supportFolder) override;
    void Shutdown() override;
    bool EvaluateRaw(ByteBuffer& text, bool showResult) override;
    bool PackageName(int package, TextString& out) override;
    bool LoadPackage(int package, const char* engineName) override;
    void LoadSupportLibrary(const ComputeContext* context, const TextString& supportFolder) override;
    void SetNumericSetting2(int value) override;
    void SetEngineFlagA(int value) override;
    void SetEngineFlagB(int value) override;
    void SetEngineFlagC(int) override {}
    void SetNumericSetting1(int value) override;
    void ReadLibraryFunction(const char* name) override;
    void ReportFailure(const TextString& text) override;
    bool Unassign(const char* name, int kind, int value) override;
    void ParseNumberList(const char* list, const char* name) override;
    bool IsScalar(const char* expression) override;
    int ClassifyMatrix(const char* name) override;

    int TakeLastCreatedPlot() override;
    void DisposePlot(int index) override;
    void SelectPlotObject(int index, int left, int top, int right, int bottom) override;
    void SetPlotObjectValue(int index, void* window) override;
    void DrawPlotIntoContexts(int index, lwp::DeviceContext* output, lwp::DeviceContext* attribute) override;
    int WritePlotView(int index, std::string& out) override;
    void CollectGarbage() override;
    bool PlotKernelFailed() const override { return kernelFailed_; }
    // The kernel made a plot during the running evaluation.
    void OnNewPlot(void* plot);
    // Disposes of every plot record (at shut-down).
    static void DisposeAllPlots();

    // The built-in text of an id (the package names, resource 10014).
    bool LookupBuiltinText(unsigned id, TextString& out);
    bool KernelFailed() const { return kernelFailed_; }
    const TextString& StatusText() const { return statusText_; }
    // The kernel's status through the status callback; shown as alert
    // 5393 or in the status line.
    void ShowKernelStatus(bool asAlert);

    // Callback entries (called by the library with this engine).
    void OnText(int kind, const char* text);
    void OnError(const char* text);
    void OnStatus(long a, long b);
    bool OnInterruptQuery();

private:
    void Unbind();
    void KernelFailure();
    // Runs a plot library call; an exception inside is a kernel failure.
    template <typename Fn> bool GuardedPlotCall(Fn&& call);

    void* library_ = nullptr;
    std::unique_ptr<unsigned char[]> kernelCallbacks_;
    bool kernelFailed_ = false;
    bool evaluationFailed_ = false;
    ByteBuffer reply_;
    TextString statusText_;
};
