/*
 * Keeps at most one wrapper per engine kind, remembers which one is current, and routes
 * computations, options and plot requests to it. A computation enters through the Evaluate that
 * takes a context: the context writes the command, a pending definition is recorded, the other
 * Evaluate exchanges the buffer with the engine, and the context reads the reply. StartWrapper
 * sets the current wrapper and kind together, and StopEngine clears them together. Settings have
 * to be given before an engine is started, because a new wrapper receives its options from them
 * only when it is made.
 */
#include "EngineManager.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AppAlerts.h"
#include "AppResources.h"
#include "ComputeOperations.h"
#include "EngineRequest.h"
#include "RequestRouting.h"
#include "ResIdTable.h"

DocumentSlots::~DocumentSlots() = default;
EngineSettings::~EngineSettings() = default;

namespace {

constexpr unsigned kNeutralTemplates = 13002;
constexpr unsigned kResourceTypeIdTable = 256;
constexpr int kOptionsSection = 953;
constexpr unsigned kUntranslatable = 5306;
constexpr unsigned kNoAnswer = 5357;
constexpr unsigned kEngineBusy = 5307;
// The position in this array is the option index, so index 0 is read from key 958 and index 2 from
// key 955. Reordering the entries would load values into the wrong options.
constexpr int kOptionKeys[EngineManager::kOptionCount] = {958, 959, 955, 956, 957, 961, 962, 963};

// The comma fields of a slot's text (1-based as the documents count them).
std::vector<std::string> Fields(const std::string& text)
{
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = text.find(',', at);
        // The piece is stored before the end test, so empty fields and the last one are kept:
        // "0,,5" gives "0", "" and "5". Empty text gives one empty field, never an empty list.
        fields.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return fields;
}

}  // namespace

EngineManager& EngineManager::Instance()
{
    static EngineManager manager;
    return manager;
}

EngineManager::EngineManager() { ReadNeutralTemplates(); }

void EngineManager::ReadNeutralTemplates()
{
    // The table is built over the source object, so it is released first, and below it is created
    // second. Without a module both stay null, and GetTemplateTable can then return null.
    neutralTemplates_.reset();
    neutralSource_.reset();
    if (lwp::ModuleHandle module = GetAppResourceHandle()) {
        neutralSource_ = std::make_unique<ResIdSource>(kNeutralTemplates, module, kResourceTypeIdTable);
        neutralTemplates_ = std::make_unique<ResIdTable>(*neutralSource_);
    }
}

void EngineManager::ResourcesChanged()
{
    Stop();
    // current_ is a plain pointer to a wrapper owned by wrappers_, so it is cleared before the
    // list destroys its target.
    current_ = nullptr;
    currentKind_ = 0;
    // Each wrapper shuts its engine down and drops its template table.
    wrappers_.clear();
    ReadNeutralTemplates();
}

EngineManager::~EngineManager()
{
    current_ = nullptr;
    wrappers_.clear();
}

void EngineManager::SetSettings(EngineSettings* settings)
{
    settings_ = settings;
    LoadOptions();
}

void EngineManager::LoadOptions()
{
    if (!settings_) return;
    for (int i = 0; i < kOptionCount; ++i) {
        std::int32_t value = 0;
        // The value is copied only when the key was found; a missing key leaves the option as it
        // was.
        if (settings_->GetInt(kOptionsSection, kOptionKeys[i], value)) options_[i] = value;
    }
}

// ---- Engine choice --------------------------------------------------------------------------

EngineWrapper* EngineManager::WrapperOf(int kind) const
{
    for (const WrapperNode& node : wrappers_)
        if (node.kind == kind) return node.wrapper.get();
    return nullptr;
}

void EngineManager::ApplyEngineSettings(EngineWrapper& wrapper, int kind)
{
    if (!settings_) return;
    struct Key {
        int key;
        int code;
    };
    // Each pair maps a settings key to an engine option code. The two engines use different keys
    // for the same codes 8 to 15, and the second table adds code 16.
    static const Key kMaple[] = {{981, 8}, {982, 9}, {983, 13}, {984, 14}, {985, 15}, {989, 10}, {990, 11}, {991, 12}};
    static const Key kMupad[] = {{965, 8}, {966, 9}, {967, 13}, {968, 14}, {969, 15}, {973, 10}, {974, 11}, {975, 12}, {976, 16}};
    const int section = kind == 1 ? 980 : 964;
    std::int32_t transcriptBits = 0;
    auto apply = [&](const Key* keys, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            std::int32_t value = 0;
            // A missing key sends nothing, so the wrapper keeps its own value for that code.
            if (!settings_->GetInt(section, keys[i].key, value)) continue;
            wrapper.SetOption(keys[i].code, value);
            if (keys[i].code == 15) transcriptBits = value;
        }
    };
    if (kind == 1) apply(kMaple, std::size(kMaple));
    else if (kind == 4) apply(kMupad, std::size(kMupad));
    // The transcript follows the 16 bit of the value read for code 15: 16 or 24 turns it on, 15
    // turns it off. If that key was missing, the bits are 0 and it is off.
    wrapper.SetTranscriptOn((transcriptBits & 16) != 0);
}

bool EngineManager::SelectEngine(int kind)
{
    if (kind == 0) {
        // Kind 0 means no engine: the current one is stopped, and the call succeeds even if none
        // was current.
        StopEngine(currentKind_);
        return true;
    }
    SetBusyOn();
    const bool created = StartWrapper(kind, [this](EngineWrapper& wrapper) { return wrapper.CreateEngine(settings_); });
    SetBusyOff();
    return created;
}

bool EngineManager::StartEngine(int kind, std::unique_ptr<EngineBase> engine)
{
    // A null engine is refused before the running one is touched.
    if (kind == 0 || !engine) return false;
    // An engine of another kind is stopped first. One of the same kind is left to its wrapper,
    // which StartWrapper reuses.
    if (currentKind_ && currentKind_ != kind) StopEngine(currentKind_);
    return StartWrapper(kind, [this, &engine](EngineWrapper& wrapper) {
        // The owner is set while the pointer is still held here; the move on the next line hands
        // the engine over.
        engine->SetOwner(&wrapper);
        if (wrapper.AdoptEngine(std::move(engine), settings_)) return true;
        // The wrapper may be a reused one that stays in the list, so it is shut down after a
        // refused adoption.
        wrapper.ShutdownEngine();
        return false;
    });
}

// The wrapper of the kind (a new one with the settings applied when the
// kind never ran) starts its engine; a new wrapper is kept only when it
// did, a reused one stays either way.
bool EngineManager::StartWrapper(int kind, const std::function<bool(EngineWrapper&)>& start)
{
    EngineWrapper* wrapper = WrapperOf(kind);
    std::unique_ptr<EngineWrapper> made;
    if (!wrapper) {
        made = std::make_unique<EngineWrapper>(kind, GetAppResourceHandle());
        ApplyEngineSettings(*made, kind);
        wrapper = made.get();
    }
    const bool started = start(*wrapper);
    if (started) {
        // Moving the owning pointer into the list does not move the wrapper itself, so the plain
        // pointer stored in current_ stays valid.
        if (made) wrappers_.insert(wrappers_.begin(), WrapperNode{kind, std::move(made)});
        current_ = wrapper;
        currentKind_ = kind;
        error_ = false;
    } else {
        // After a failure no engine is current, whatever was current before. A wrapper made for
        // this call is destroyed on return.
        current_ = nullptr;
        currentKind_ = 0;
    }
    return started;
}

int EngineManager::StopEngine(int kind)
{
    if (kind == 0) return 0;
    // Definitions kept only for the running engine go with it.
    if (definitions_) {
        // Erasing ends the use of the iterator, so the scan starts again from the beginning after
        // each removal and finishes with a pass that finds nothing.
        for (bool again = true; again;) {
            again = false;
            for (auto it = definitions_->begin(); it != definitions_->end(); ++it) {
                if (it->second.kind != 4) continue;
                // The engine is told before the erase, because the name and engine value passed
                // here live in the entry.
                if (current_) current_->Unassign(it->first.c_str(), 4, it->second.engineValue);
                definitions_->erase(it);
                again = true;
                break;
            }
        }
    }
    EngineWrapper* wrapper = WrapperOf(kind);
    if (!wrapper) return 0;
    // Only the engine ends; the wrapper stays in the list, so a later start of this kind reuses it
    // and its options.
    wrapper->ShutdownEngine();
    if (kind == currentKind_) {
        current_ = nullptr;
        currentKind_ = 0;
    }
    return kind;
}

// ---- Options --------------------------------------------------------------------------------

std::int32_t EngineManager::GetOption(int index, DocumentCommandTarget*) const
{
    if (index < 0 || index >= kOptionCount) return 0;
    // During a computation the value comes from the callback for the computing document;
    // otherwise, or without a callback, the program-wide option is used.
    if (computing_ && documentOptions_) return documentOptions_(computingDocument_, index);
    return options_[index];
}

std::int32_t EngineManager::DocumentOption(int index, const DocumentSlots* document) const
{
    if (index < 0 || index >= kOptionCount) return 0;
    TextString text;
    // Options 0 and 1 are fields 2 and 3 of one slot; from option 2 on, the field number in the
    // other slot equals the index. With "0,5,7" in the first slot, option 1 is field 3, so 7.
    const int slot = index <= 1 ? kOptionsSlot : kMoreOptionsSlot;
    if (document && document->ReadSlotText(slot, text)) {
        const std::vector<std::string> fields = Fields(text.str());
        const std::size_t field = index <= 1 ? static_cast<std::size_t>(index) + 2 : static_cast<std::size_t>(index);
        // Field 1 (the flag) reads 0: the document's own values.
        if (!fields.empty() && std::atoi(fields[0].c_str()) == 0 && field - 1 < fields.size()) return std::atoi(fields[field - 1].c_str());
    }
    return options_[index];
}

void EngineManager::SetOption(int index, std::int32_t value)
{
    // Indexes below kOptionCount are stored here; the remaining codes up to 16 go to the current
    // wrapper and are dropped when there is none.
    if (index >= 0 && index < kOptionCount) options_[index] = value;
    else if (index >= 8 && index <= 16 && current_) current_->SetOption(index, value);
}

void EngineManager::SetEngineOption(std::int32_t code, std::int32_t value)
{
    if (IsRunning()) current_->SetOption(code, value);
}

void EngineManager::SetTranscriptOn(bool on)
{
    if (current_) current_->SetTranscriptOn(on);
}

// ---- Evaluation -----------------------------------------------------------------------------

bool EngineManager::Evaluate(ByteBuffer& command, bool showResult)
{
    if (!IsRunning()) return false;
    // While an evaluation runs the program still serves its clients; one of
    // them asking for another evaluation is told the engine is busy.
    if (evaluating_) {
        FormatMessageText(kEngineBusy);
        return false;
    }
    evaluating_ = true;
    // The buffer works both ways: it carries the command in, and the caller reads the reply from
    // it afterwards.
    const bool done = current_->Evaluate(command, showResult);
    evaluating_ = false;
    return done;
}

void EngineManager::LoadSupportLibrary(ComputeContext* context)
{
    if (!IsRunning()) return;
    current_->LoadSupportLibrary(context, settings_ ? settings_->ProgramFolder() : TextString());
}

ResIdTable* EngineManager::GetTemplateTable(bool engineSpecific)
{
    // The running engine's own table is preferred; the neutral one stands in when that is missing.
    if (engineSpecific && IsRunning() && current_->Templates()) return current_->Templates();
    return neutralTemplates_.get();
}

bool EngineManager::Evaluate(ComputeContext& context)
{
    // The document's own options hold while its command is written and
    // its reply read.
    struct Computing {
        EngineManager& manager;
        bool was;
        std::uint16_t document;
        // The former values are put back on every return path, rather than reset to false, so a
        // computation started inside another one leaves the outer document's options in force.
        ~Computing() { manager.computing_ = was, manager.computingDocument_ = document; }
    } computing{*this, computing_, computingDocument_};
    computing_ = true;
    computingDocument_ = context.Document();
    // Whatever fails, the context's reply holds no result.
    context.SetReply(TextString());
    if (!IsRunning() || context.Failed()) {
        // The message is shown only when an engine runs and the context had already failed; a
        // missing engine just sets the error flag.
        if (IsRunning()) FormatMessageText(kUntranslatable);
        error_ = true;
        return false;
    }
    TextString command;
    context.WriteCommand(2, command);
    // The undefine, and the variables of plots, were done while the
    // command was written: nothing goes to the engine.
    if (command.IsEmpty() && (context.CommandId() == compute::kUndefine || context.CommandId() == compute::kVectorBasis) &&
        !context.Failed())
        return true;
    if (command.IsEmpty()) {
        // Input the engine cannot be given is told, not dropped silently.
        FormatMessageText(kUntranslatable);
        context.SetFailed();
        error_ = true;
        // The pending definition is dropped, so that it is not recorded by a later computation.
        ClearPending();
        return false;
    }
    // Only the first four characters are compared. The return comes before the library is loaded
    // and before a pending definition is recorded.
    if (std::strncmp(command.c_str(), "need", 4) == 0) {
        // The command asks the user first: the need word is the reply.
        context.SetReply(command);
        return true;
    }
    LoadSupportLibrary(&context);
    // A definition is recorded before it is sent: recording unassigns the
    // name's former value in the engine. One the engine refuses is
    // dropped again.
    const std::string defined = pendingFlag_ ? pendingName_ : std::string();
    if (pendingFlag_) RecordPending(context.Document(), false);
    ByteBuffer buffer(command.c_str());
    // This also fails when another evaluation is already running, and the definition just recorded
    // is then removed as well.
    if (!Evaluate(buffer, true)) {
        if (!defined.empty()) RemoveDefinition(defined.c_str());
        context.SetFailed();
        error_ = true;
        ClearPending();
        return false;
    }
    const TextString reply(buffer.GetData() ? buffer.GetData() : "", static_cast<int>(buffer.GetLength()));
    // A definition or its removal shows no result.
    if (context.CommandId() == compute::kNewDefinition || context.CommandId() == compute::kUndefine) return true;
    // An empty answer (an operator without its operand: "\int" alone) is
    // no result: it is told, and nothing is put into the document.
    if (std::all_of(reply.c_str(), reply.c_str() + reply.GetLength(),
                    [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; })) {
        FormatMessageText(kNoAnswer);
        context.SetFailed();
        error_ = true;
        return false;
    }
    if (!context.ReadReply(reply)) {
        context.SetFailed();
        error_ = true;
        return false;
    }
    return true;
}

// A successful evaluation does not clear the flag; it is cleared here or when an engine starts.
void EngineManager::ResetError() { error_ = false; }

EnginePlotDriver::~EnginePlotDriver() = default;

void EngineManager::SetPlotDriver(int kind, EnginePlotDriver* driver)
{
    // Registering null removes the kind's driver. The driver is not owned here, so it must outlive
    // its registration.
    if (driver) plotDrivers_[kind] = driver;
    else plotDrivers_.erase(kind);
}

EnginePlotDriver* EngineManager::PlotDriverOf(int kind) const
{
    const auto found = plotDrivers_.find(kind);
    return found == plotDrivers_.end() ? nullptr : found->second;
}

bool EngineManager::RunningPlotDriver(EnginePlotDriver*& driver, EngineBase*& engine) const
{
    engine = IsRunning() ? current_->Engine() : nullptr;
    // Drivers are looked up by the current engine kind. On a false return the driver is null, but
    // the engine may still be set when only the driver is missing.
    driver = engine ? PlotDriverOf(currentKind_) : nullptr;
    return driver != nullptr;
}

bool EngineManager::CanRedrawPlots() const
{
    EnginePlotDriver* driver = nullptr;
    EngineBase* engine = nullptr;
    return RunningPlotDriver(driver, engine) && driver->CanRedraw(*engine);
}

bool EngineManager::RedrawPlot(PlotObject& plot, const PlotPictureTarget& target)
{
    EnginePlotDriver* driver = nullptr;
    EngineBase* engine = nullptr;
    // CanRedraw is asked again here, so a caller need not have called CanRedrawPlots first.
    return RunningPlotDriver(driver, engine) && driver->CanRedraw(*engine) && driver->RedrawPlot(*engine, plot, target);
}

void EngineManager::DisposePlot(PlotObject& plot)
{
    EnginePlotDriver* driver = nullptr;
    EngineBase* engine = nullptr;
    if (RunningPlotDriver(driver, engine)) driver->DisposePlot(*engine, plot);
}

int EngineManager::WritePlotView(PlotObject& plot, std::string& out)
{
    EnginePlotDriver* driver = nullptr;
    EngineBase* engine = nullptr;
    // Without a running engine and its driver the answer is -1, and the output string is left
    // untouched.
    return RunningPlotDriver(driver, engine) ? driver->WritePlotView(*engine, plot, out) : -1;
}

int EngineManager::QueryPlotView(const PlotObject& plot, double px, double py, double width, double height, std::string& out, bool polar)
{
    EnginePlotDriver* driver = nullptr;
    EngineBase* engine = nullptr;
    return RunningPlotDriver(driver, engine) ? driver->QueryPlotView(*engine, plot, px, py, width, height, out, polar) : -1;
}

// This goes straight to the engine, so it needs no registered plot driver.
int EngineManager::PlotQueryValue(int value) { return IsRunning() ? current_->Engine()->PlotQueryValue(value) : 0; }

bool EngineManager::OpenPlotInViewer(PlotObject& plot, const std::string& picture, DocumentCommandTarget* context)
{
    EnginePlotDriver* driver = nullptr;
    EngineBase* engine = nullptr;
    return RunningPlotDriver(driver, engine) && driver->OpenInViewer(*engine, plot, picture, context);
}
