// MupadEngine: the engine class that drives the MuPAD kernel through its
// client (on this system the engine host in its MuPAD wording, run as a
// child process: platform/standins/mupad). The kernel talks back through a
// message handler that collects its output by channel for the running
// command. A kernel that dies during a command is a kernel failure: the
// user is told, the application is asked to start the engine again and
// the command answers false. The engine owns its plot session (made when
// the kernel starts) and forwards its plot operations to it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "EngineBase.h"
#include "EnginePlotSession.h"

namespace lw::mupad {
class Kernel;
}

// What the kernel said about the running command.
class MupadClientHandler;

class MupadEngine : public EngineBase {
public:
    explicit MupadEngine(EngineWrapper* owner);
    ~MupadEngine() override;

    // The user's request to stop a long computation (shared with the Maple
    // engine's test when the application installs one).
    static void SetInterruptTest(std::function<bool()> test);

    bool Start(const TextString& firstPath, const TextString& mupadFolder) override;
    bool Initialize(const TextString& folder, const TextString& supportFolder) override;
    void Shutdown() override;
    bool EvaluateRaw(ByteBuffer& text, bool showResult) override;
    bool PackageName(int, TextString&) override { return false; }
    bool LoadPackage(int package, const char* engineName) override;
    void LoadSupportLibrary(const ComputeContext* context, const TextString& supportFolder) override;
    void SetNumericSetting2(int value) override;
    void SetEngineFlagA(int value) override;
    void SetEngineFlagB(int value) override;
    void SetEngineFlagC(int value) override;
    void SetNumericSetting1(int value) override;
    void SetPlotDigits(int value) override;
    void ReadLibraryFunction(const char*) override {}
    void ReportFailure(const TextString& text) override;
    bool Unassign(const char* name, int kind, int value) override;
    void ParseNumberList(const char*, const char*) override {}
    bool IsScalar(const char* expression) override;
    int ClassifyMatrix(const char* name) override;

    void DisposePlot(int handle) override;
    int WritePlotView(int handle, std::string& out) override;
    // The plot session; null before the kernel started.
    EnginePlotSession* PlotSession() const { return session_.get(); }

    bool InProcess() const { return inProcess_; }
    bool KernelRunning() const;
    // The kernel's process (0 without one); for tests of a dying kernel.
    int KernelPid() const;

private:
    friend class MupadClientHandler;
    static void FatalExit(void* data);
    static int EventEntry(void* data);
    void KernelFailure();

    bool inProcess_ = true;
    std::unique_ptr<MupadClientHandler> handler_;
    std::unique_ptr<lw::mupad::Kernel> kernel_;
    bool fatalExit_ = false;
    std::unique_ptr<EnginePlotSession> session_;
};
