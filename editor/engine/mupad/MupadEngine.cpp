/*
 * Sends command text to a MuPAD kernel and turns what comes back into a reply, a log entry or a
 * failure. Start makes the handler, the kernel and the plot session, in that order, and Shutdown
 * takes session and kernel down again. In between, EvaluateRaw numbers each command, lets the
 * kernel fill the handler during Input, and reads the handler once Input returns. The kernel's
 * callbacks only set flags on the engine, which EvaluateRaw acts on afterwards.
 */
#include "MupadEngine.h"

#include <cstdio>
#include <string>

#include "AppAlerts.h"
#include "AppResources.h"
#include "ComputeContext.h"
#include "EngineWrapper.h"
#include "RequestRouting.h"
#include "platform/standins/mupad/MupadKernel.h"
#include "AlertIds.h"

namespace {

constexpr unsigned kSupportLibraryName = 4562;
constexpr int kEngineKind = 4;

// A local static is built at its first use, so the test can be installed at any time, even during
// static initialization.
std::function<bool()>& InterruptTest()
{
    static std::function<bool()> test;
    return test;
}

}  // namespace

// The kernel's output for the running command, by channel. Output of an
// older command (one whose wait was given up) is not taken.
class MupadClientHandler : public lw::mupad::MessageHandler {
public:
    void Output(int number, lw::mupad::Channel channel, const std::string& text) override
    {
        if (number != commandNumber) return;
        switch (channel) {
        case lw::mupad::Channel::Result: resultText += text; break;
        case lw::mupad::Channel::Error:
            errorFlag = true;
            // Several messages of one command are joined by line breaks: "a" then "b" gives
            // "a\nb", with no break before the first.
            errorText += errorText.empty() ? text : "\n" + text;
            break;
        case lw::mupad::Channel::Warning:
            warningFlag = true;
            warningText += warningText.empty() ? text : "\n" + text;
            break;
        // A later plot replaces an earlier one, unlike the other channels, which append.
        case lw::mupad::Channel::Plot: plotText = text; break;
        }
    }
    void Done(int number) override
    {
        if (number != commandNumber) return;
        done = true;
        // Moving the number on at once makes Output drop whatever still arrives under the finished
        // number.
        ++commandNumber;
    }
    // The command number is left alone: setting it back would let output of an older command pass
    // as the running one's.
    void Clear()
    {
        done = false;
        resultText.clear();
        errorFlag = false;
        errorText.clear();
        warningFlag = false;
        warningText.clear();
        plotText.clear();
    }

    int commandNumber = 1;
    bool done = false;
    std::string resultText;
    bool errorFlag = false;
    std::string errorText;
    bool warningFlag = false;
    std::string warningText;
    std::string plotText;
    std::string folder;
    bool inProcess = true;
};

void MupadEngine::SetInterruptTest(std::function<bool()> test) { InterruptTest() = std::move(test); }

MupadEngine::MupadEngine(EngineWrapper* owner) : EngineBase(owner) {}

MupadEngine::~MupadEngine() { Shutdown(); }

bool MupadEngine::KernelRunning() const { return kernel_ && kernel_->Running(); }

int MupadEngine::KernelPid() const { return kernel_ ? kernel_->Pid() : 0; }

int MupadEngine::EventEntry(void* data)
{
    auto* self = static_cast<MupadEngine*>(data);
    // The first test is for an installed function; calling an empty std::function throws.
    const bool stop = InterruptTest() && InterruptTest()();
    if (stop) self->interrupted_ = true;
    return stop ? 1 : 0;
}

// Only a flag is set, because EvaluateRaw still uses the kernel until Input returns; it then calls
// KernelFailure, which destroys the kernel.
void MupadEngine::FatalExit(void* data) { static_cast<MupadEngine*>(data)->fatalExit_ = true; }

bool MupadEngine::Start(const TextString&, const TextString& mupadFolder)
{
    // Only the kernel in the editor's own process exists here: the COM
    // kernel's class is never registered, so the user's preference for it
    // (964, 972) leaves the in-process kernel in use.
    inProcess_ = true;
    fatalExit_ = false;
    // The handler must exist before the kernel, which is given a plain pointer to it.
    handler_ = std::make_unique<MupadClientHandler>();
    handler_->folder = mupadFolder.str();
    handler_->inProcess = inProcess_;
    std::string why;
    kernel_ = lw::mupad::Kernel::Get(handler_.get(), handler_->folder, &why);
    if (!kernel_) {
        ShowAlert(AlertWarning, alertid::kMupadStartFailed, why.c_str());
        return false;
    }
    kernel_->SetEventFunction(&EventEntry, this);
    kernel_->SetFatalExitFunction(&FatalExit, this);
    handler_->Clear();
    // A session left from before is kept, as after a kernel failure without Shutdown; Shutdown
    // clears it, so the next Start makes a new one.
    if (!session_) session_ = MakeEnginePlotSession();
    return true;
}

void MupadEngine::DisposePlot(int handle)
{
    if (session_) session_->Remove(handle);
}

// Without a session the answer is -1, the same as for ranges that were not written.
int MupadEngine::WritePlotView(int handle, std::string& out) { return session_ ? session_->WriteRangesText(handle, out) : -1; }

bool MupadEngine::Initialize(const TextString&, const TextString&)
{
    std::string format;
    if (!Template(11043, 80, format)) return false;
    char command[96];
    std::snprintf(command, sizeof command, format.c_str(), "\"e\"");
    ByteBuffer buffer(command);
    return EvaluateRaw(buffer, false);
}

// Also run by the destructor. Each pointer is tested and then reset, so a second call finds
// nothing to do.
void MupadEngine::Shutdown()
{
    // The session ends with the engine: its viewers are stopped.
    if (session_) session_->RemoveAll();
    session_.reset();
    if (kernel_) kernel_->Quit();
    kernel_.reset();
}

// Until Start makes a new kernel, the null kernel_ makes EvaluateRaw answer false at once.
void MupadEngine::KernelFailure()
{
    ShowAlert(AlertWarning, alertid::kMupadKernelFailure);
    // The application stops the engine and starts it again (request ReqEngineEvent
    // with the engine kind).
    QueueEngineEvent(kEngineKind, true);
    kernel_.reset();
}

// The buffer carries the command in and the reply out: "2+3" with showResult goes out as "2+3;"
// and comes back holding the reply. Except when no kernel runs, which leaves it untouched, a
// failure returns it empty.
bool MupadEngine::EvaluateRaw(ByteBuffer& text, bool showResult)
{
    if (!kernel_ || !kernel_->Running()) return false;
    // Decided once, before the command: EventEntry may set interrupted_ while it runs, and
    // SetBusyOff must still match SetBusyOn.
    const bool busy = !interrupted_ && !batch_;
    if (busy) SetBusyOn();
    text.AppendByte(showResult ? ';' : ':');
    const std::string command(text.GetData() ? text.GetData() : "", text.GetLength());
    if (owner_) owner_->LogCommand(TextString(command.c_str()));
    handler_->Clear();
    fatalExit_ = false;
    const bool accepted = kernel_->Input(handler_->commandNumber, command);
    bool ok = false;
    text = ByteBuffer();
    // Tested first, since a dead kernel outweighs whatever it had already reported.
    if (fatalExit_) {
        KernelFailure();
    } else if (accepted && handler_->errorFlag) {
        if (owner_) owner_->LogError(TextString(handler_->errorText.c_str()));
    } else if (accepted) {
        if (handler_->warningFlag && owner_) owner_->LogWarning(TextString(handler_->warningText.c_str()));
        std::string reply = handler_->resultText;
        // A plot takes the place of any result text of the same command.
        if (!handler_->plotText.empty()) {
            reply = handler_->plotText;
            handler_->plotText.clear();
        }
        text = ByteBuffer(reply.c_str());
        if (owner_) owner_->LogReply(TextString(reply.c_str()));
        ok = true;
    }
    if (handler_) handler_->Clear();
    if (busy) SetBusyOff();
    return ok;
}

// Packages are all loaded in the kernel; nothing is sent for them.
bool MupadEngine::LoadPackage(int, const char*) { return true; }

void MupadEngine::LoadSupportLibrary(const ComputeContext* context, const TextString& supportFolder)
{
    // The flag is set only by a successful read, so a missing file or a failed read is tried again
    // at the next call.
    if (!libraryLoaded_) {
        const std::string path = JoinPath(supportFolder.str(), ResString(kSupportLibraryName));
        if (!FileReadable(path)) ShowAlert(AlertWarning, alertid::kLibraryMissing, path.c_str());
        else libraryLoaded_ = EvaluateText("fread(\"" + path + "\")", false);
    }
    const int count = context ? context->NeedCount() : 0;
    for (int i = 0; i < count; ++i) LoadPackage(context->NeedAt(i), nullptr);
}

void MupadEngine::SetNumericSetting2(int value)
{
    std::string format;
    if (!Template(11026, 80, format)) return;
    char command[96];
    std::snprintf(command, sizeof command, format.c_str(), value);
    EvaluateText(command, false);
}

void MupadEngine::SetNumericSetting1(int value)
{
    // No digits at all is no setting: the kernel keeps its own.
    std::string format;
    if (value <= 0 || !Template(11025, 80, format)) return;
    char command[96];
    std::snprintf(command, sizeof command, format.c_str(), value);
    EvaluateText(command, false);
}

void MupadEngine::SetEngineFlagA(int value) { EvaluateText("wyrMaxDegree:=" + std::to_string(value), false); }

// Only 1 switches it on; 2, for example, sends FALSE just as 0 does.
void MupadEngine::SetEngineFlagB(int value) { EvaluateText(value == 1 ? "wyrPrincipalValue:=TRUE" : "wyrPrincipalValue:=FALSE", false); }

void MupadEngine::SetEngineFlagC(int value)
{
    EvaluateText(value == 1 ? "wyrIgnoreSpecialCases:=TRUE" : "wyrIgnoreSpecialCases:=FALSE", false);
}

void MupadEngine::SetPlotDigits(int value) { EvaluateText("lwxPlotDigits:=" + std::to_string(value), false); }

void MupadEngine::ReportFailure(const TextString& text)
{
    if (owner_) owner_->LogError(text);
}

bool MupadEngine::Unassign(const char* name, int, int)
{
    std::string format;
    if (!Template(11017, 80, format)) return false;
    ByteBuffer buffer((format + " " + (name ? name : "")).c_str());
    return EvaluateRaw(buffer, true);
}

bool MupadEngine::IsScalar(const char* expression)
{
    ByteBuffer buffer((std::string("testtype(") + (expression ? expression : "") + ", scalar)").c_str());
    // EvaluateRaw has replaced the question by the reply, so the first letter tells TRUE from
    // FALSE.
    return EvaluateRaw(buffer, true) && buffer.GetLength() > 0 && buffer.GetData()[0] == 'T';
}

// Answers 0 for no matrix, 18 for a single row or column and 2 for other matrices: 1 by 3 gives
// 18, 2 by 2 gives 2. If the second question fails, the answer is also 2.
int MupadEngine::ClassifyMatrix(const char* name)
{
    const std::string n = name ? name : "";
    ByteBuffer first(("testtype(eval(" + n + "),Dom::Matrix)").c_str());
    if (!EvaluateRaw(first, true) || first.GetLength() == 0 || first.GetData()[0] != 'T') return 0;
    ByteBuffer second(("bool(linalg::nrows(eval(" + n + "))=1) or bool(linalg::ncols(eval(" + n + "))=1)").c_str());
    return EvaluateRaw(second, true) && second.GetLength() > 0 && second.GetData()[0] == 'T' ? 18 : 2;
}
