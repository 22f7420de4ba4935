/*
 * Runs a computation engine on behalf of the editor: works out its paths, starts it, passes
 * operations on to it and records the traffic. CreateEngine has the installed maker build an
 * engine, and AdoptEngine resolves the paths, starts it and goes through Initialize, which ends by
 * sending the stored options. The option array outlives each engine, so values set while there is
 * none reach the next one. Options 13 to 15 are read here rather than sent, and steer what the Log
 * methods show and append to the transcript. The EngineBase helpers at the top reach templates
 * back through the owning wrapper.
 */
#include "EngineWrapper.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "AppAlerts.h"
#include "AppResources.h"
#include "EngineSettings.h"
#include "RequestRouting.h"
#include "ResIdTable.h"
#include "TextFile.h"
#include "AlertIds.h"

EngineBase::~EngineBase() = default;

// Clears the two state flags first, so nothing left from an earlier evaluation affects this one;
// the engine's own work is in EvaluateRaw.
bool EngineBase::Evaluate(ByteBuffer& text, bool showResult)
{
    interrupted_ = false;
    busyHeld_ = false;
    return EvaluateRaw(text, showResult);
}

bool EngineBase::EvaluateText(const std::string& command, bool showResult, std::string* reply)
{
    // The buffer carries the command in and the reply out: after Evaluate its contents are taken
    // as the answer. A failed or empty evaluation sets the reply to an empty string, so the caller
    // never keeps an old one.
    ByteBuffer buffer(command.c_str());
    const bool ok = Evaluate(buffer, showResult);
    if (reply) *reply = ok && buffer.GetLength() ? std::string(buffer.GetData(), buffer.GetLength()) : std::string();
    return ok;
}

std::string EngineBase::JoinPath(const std::string& folder, const std::string& name)
{
    // An empty folder must not give "/name", which would point at the root. A folder that already
    // ends in a slash gets no second one: "/a" and "/a/" with "b" both give "/a/b".
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool EngineBase::FileReadable(const std::string& path)
{
    // Opening the file tests the actual right to read, not just that the name exists.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

std::string EngineBase::ResString(unsigned id)
{
    // Holds at most 511 bytes and the ending null. Starting zeroed, it gives an empty string if
    // nothing is written to it.
    char text[512] = {};
    LoadResString(GetAppResourceHandle(), id, text, sizeof text);
    return text;
}

bool EngineBase::Template(unsigned id, int capacity, std::string& out) const
{
    // The template is written into a string of the full capacity, then copied up to its first
    // null, so out doesn't keep the unused zero bytes. On failure out is left as it was.
    std::string buffer(static_cast<std::size_t>(capacity), '\0');
    if (!owner_ || !owner_->GetTemplate(id, buffer.data(), capacity)) return false;
    out = buffer.c_str();
    return true;
}

namespace {

constexpr unsigned kResourceTypeIdTable = 256;
constexpr unsigned kMapleTemplates = 13001;
constexpr unsigned kMupadTemplates = 13004;
constexpr unsigned kEngineLibraryName = 4540;

// The error levels (option 13).
constexpr std::int32_t kLevelSilent = 0, kLevelBeep = 1, kLevelStatusLine = 2, kLevelAlert = 3;

EngineWrapper::EngineMaker& Maker()
{
    // A local static is built at first use, so a maker can be installed during start-up whatever
    // the order in which the files' globals are initialized.
    static EngineWrapper::EngineMaker maker;
    return maker;
}

// Option codes and where each is stored.
int OptionSlot(int code) { return code >= 8 && code <= 16 ? code - 8 : -1; }

// The first bytes of a text, at most count, not cutting a character of
// several bytes.
std::string Lead(const std::string& text, std::size_t count)
{
    // Continuation bytes of UTF-8 have the form 10xxxxxx, so the cut moves back to the start of a
    // character. With count 100 and a two-byte character at bytes 99 and 100, the end moves from
    // 100 to 99 and the character is left out whole.
    if (text.size() <= count) return text;
    std::size_t end = count;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

void EngineWrapper::SetEngineMaker(EngineMaker maker) { Maker() = std::move(maker); }

EngineWrapper::EngineWrapper(int kind, lwp::ModuleHandle module) : kind_(kind)
{
    options_[OptionSlot(10)] = 3;
    // Settings that name no error level leave failures told on the status
    // line.
    options_[OptionSlot(13)] = kLevelStatusLine;
    // Other kinds, or a missing module, get no templates, and GetTemplate then answers false.
    const unsigned id = kind == 1 ? kMapleTemplates : kind == 4 ? kMupadTemplates : 0;
    if (id && module) {
        templateSource_ = std::make_unique<ResIdSource>(id, module, kResourceTypeIdTable);
        templates_ = std::make_unique<ResIdTable>(*templateSource_);
    }
}

EngineWrapper::~EngineWrapper()
{
    // The engine goes first, while the templates it can ask its owner for still exist. The table
    // is built on the source, so it's released before it.
    if (engine_) engine_->Shutdown();
    engine_.reset();
    templates_.reset();
    templateSource_.reset();
}

bool EngineWrapper::CreateEngine(EngineSettings* settings)
{
    if (kind_ != 1 && kind_ != 4) return false;
    // The maker gets this wrapper as the owner. If there is no maker, or it returns null, the
    // method leaves before AdoptEngine, so an engine already running stays in place.
    std::unique_ptr<EngineBase> made = Maker() ? Maker()(kind_, this) : nullptr;
    if (!made) return false;
    return AdoptEngine(std::move(made), settings);
}

bool EngineWrapper::AdoptEngine(std::unique_ptr<EngineBase> engine, EngineSettings* settings)
{
    // The old engine is shut down before the new one is started, so the two are never run side by
    // side by this wrapper.
    if (engine_) {
        engine_->Shutdown();
        engine_.reset();
    }
    TextString first;
    TextString second;
    TextString programFolder;
    if (settings) programFolder = settings->ProgramFolder();
    if (kind_ == 1) {
        // The engine's library and its kernel files are built into the
        // program's own "maple" folder; the settings may name others.
        const std::string ownFolder = EngineBase::JoinPath(programFolder.str(), "maple");
        TextString folder;
        // A setting that is absent and one that is empty are treated alike: both fall back to the
        // program's own folder. The library's folder and the second path are looked up separately,
        // so one may be overridden without the other.
        if (!settings || !settings->GetText(980, 987, folder) || folder.IsEmpty()) folder = TextString(ownFolder.c_str());
        char name[260] = {};
        LoadResString(GetAppResourceHandle(), kEngineLibraryName, name, sizeof name);
        first = TextString(EngineBase::JoinPath(folder.str(), name).c_str());
        if (!settings || !settings->GetText(980, 988, second) || second.IsEmpty()) second = TextString(ownFolder.c_str());
    } else if (kind_ == 4 && settings) {
        // The MuPAD folder; without a setting the program's own "mupad".
        if (!settings->GetText(964, 971, second) || second.IsEmpty())
            second = TextString(EngineBase::JoinPath(programFolder.str(), "mupad").c_str());
        // JoinPath adds no slash at the end and a setting may lack one, so it's added here. The
        // empty test also guards the index of the last character.
        if (!second.IsEmpty() && second[second.GetLength() - 1] != '/') second.AppendChar('/');
    }
    if (settings) {
        TextString folder = settings->TranscriptFolder();
        char name[260] = {};
        // Without settings or a file name in the resources, the transcript path set earlier stays
        // in force.
        if (LoadResString(GetAppResourceHandle(), 4535, name, sizeof name) > 0)
            transcriptPath_ = TextString(EngineBase::JoinPath(folder.str(), name).c_str());
    }
    engine_ = std::move(engine);
    if (!engine_->Start(first, second)) return false;
    return Initialize(second, programFolder);
}

void EngineWrapper::ShutdownEngine()
{
    if (!engine_) return;
    engine_->Shutdown();
    engine_.reset();
}

bool EngineWrapper::Initialize(const TextString& extraPath, const TextString& programFolder)
{
    // Options are sent only to an engine that has initialized successfully.
    if (!engine_ || !engine_->Initialize(extraPath, programFolder)) return false;
    ApplyStoredOptions();
    return true;
}

void EngineWrapper::ApplyStoredOptions()
{
    if (!engine_) return;
    // Codes 13, 14 and 15 are absent because the wrapper reads them itself through Option when it
    // logs.
    engine_->SetNumericSetting2(options_[OptionSlot(9)]);
    engine_->SetNumericSetting1(options_[OptionSlot(8)]);
    engine_->SetEngineFlagA(options_[OptionSlot(10)]);
    engine_->SetEngineFlagB(options_[OptionSlot(11)]);
    engine_->SetEngineFlagC(options_[OptionSlot(12)]);
    engine_->SetPlotDigits(options_[OptionSlot(16)]);
}

int EngineWrapper::SetOption(int code, std::int32_t value)
{
    const int slot = OptionSlot(code);
    if (slot < 0) return 0;
    // The value is stored before the engine is looked for, so it's kept for ApplyStoredOptions.
    // The answer 1 means that a running engine was given the value; 0 doesn't mean that it was
    // lost.
    options_[slot] = value;
    if (!engine_) return 0;
    switch (code) {
    case 8: engine_->SetNumericSetting1(value); return 1;
    case 9: engine_->SetNumericSetting2(value); return 1;
    case 10: engine_->SetEngineFlagA(value); return 1;
    case 11: engine_->SetEngineFlagB(value); return 1;
    case 12: engine_->SetEngineFlagC(value); return 1;
    case 16: engine_->SetPlotDigits(value); return 1;
    default: return 0;
    }
}

std::int32_t EngineWrapper::Option(int code) const
{
    const int slot = OptionSlot(code);
    return slot < 0 ? 0 : options_[slot];
}

bool EngineWrapper::GetTemplate(unsigned id, char* buffer, int capacity, int* value)
{
    if (!buffer || capacity <= 0) return false;
    // The buffer is ended at once, so a caller that ignores the answer still finds a valid empty
    // string. A template of length zero counts as not found.
    buffer[0] = 0;
    return templates_ && templates_->GetTextInto(id, buffer, capacity, value) > 0;
}

bool EngineWrapper::Evaluate(ByteBuffer& text, bool showResult) { return engine_ && engine_->Evaluate(text, showResult); }

bool EngineWrapper::LoadPackage(int package, const char* name) { return engine_ && engine_->LoadPackage(package, name); }

void EngineWrapper::LoadSupportLibrary(const ComputeContext* context, const TextString& folder)
{
    if (engine_) engine_->LoadSupportLibrary(context, folder);
}

bool EngineWrapper::ReadLibraryFunction(const char* name)
{
    if (!engine_) return false;
    // True says only that an engine was there to take the request; the call's own outcome isn't
    // reported.
    engine_->ReadLibraryFunction(name);
    return true;
}

bool EngineWrapper::Unassign(const char* name, int kind, int value)
{
    // Kind 15 counts as done even without an engine, and the engine isn't told.
    if (kind == 15) return true;
    return engine_ && engine_->Unassign(name, kind, value);
}

void EngineWrapper::ParseNumberList(const char* list, const char* name)
{
    if (engine_) engine_->ParseNumberList(list, name);
}

bool EngineWrapper::IsScalar(const char* expression) { return engine_ && engine_->IsScalar(expression); }
int EngineWrapper::ClassifyMatrix(const char* name) { return engine_ ? engine_->ClassifyMatrix(name) : 0; }
bool EngineWrapper::PackageName(int package, TextString& out) { return engine_ && engine_->PackageName(package, out); }
int EngineWrapper::PlotQueryValue(int value) { return engine_ ? engine_->PlotQueryValue(value) : 0; }

void EngineWrapper::SetBatch(bool on)
{
    if (engine_) engine_->SetBatch(on);
}

// ---- Transcript ---------------------------------------------------------------------------

std::string EngineWrapper::TimeStamp() const
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Both parts come from the same reading of the clock, so the milliseconds belong to the second
    // printed. At 7 milliseconds the tail is ".007" and two spaces.
    const long millis = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[128];
    const std::size_t n = std::strftime(text, sizeof text, "%c", &local);
    char tail[16];
    std::snprintf(tail, sizeof tail, ".%03ld  ", millis);
    return std::string(text, n) + tail;
}

void EngineWrapper::Append(const std::string& text)
{
    if (transcriptPath_.IsEmpty()) return;
    // Failures of the transcript are ignored.
    if (std::FILE* file = std::fopen(transcriptPath_.c_str(), "ab")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

void EngineWrapper::LogMessage(const TextString& text, unsigned alertId)
{
    // The error level: 0 says nothing, 1 beeps and writes the status
    // line, 3 shows the message in an alert box; any other level writes
    // the status line, so that a computation that left the document as it
    // was is not silent unless the user asked for silence.
    const std::int32_t level = Option(13);
    if (level == kLevelBeep) std::fputc('\a', stderr);
    // An empty message can still beep, but shows and records nothing.
    if (text.IsEmpty()) return;
    if (level == kLevelAlert) {
        ShowAlert(AlertWarning, alertId, text.c_str());
    } else if (level != kLevelSilent) {
        // The alert's resource text serves as a frame: the message replaces its first "%s", or the
        // whole text when it has none. The replacement is done by hand and the result passed as an
        // argument, so percent signs in the message aren't read as formats.
        std::string shown = EngineBase::ResString(alertId);
        const std::size_t at = shown.find("%s");
        if (at == std::string::npos) shown = text.str();
        else shown.replace(at, 2, text.str());
        ShowStatusText("%s", shown.c_str());
    }
    // Option 15 is a bit set: 1 records messages, 2 replies, 4 commands, and 8 adds the time to
    // commands and replies. The error level doesn't matter here, so a silenced message is still
    // recorded.
    if (transcript_ && (Option(15) & 1)) Append(text.str() + "\n");
}

void EngineWrapper::LogCommand(const TextString& text)
{
    const std::int32_t bits = Option(15);
    if (!transcript_ || !(bits & 4)) return;
    std::string out;
    const std::string all = text.str();
    std::size_t at = 0;
    bool first = true;
    // Writes one entry line per command line, the first marked "<<" and the others "&<". Without
    // the time, "a\r\nb" gives "<<  a" and "&<b". The test allows at to equal the size, so an
    // empty command still logs one line.
    while (at <= all.size()) {
        std::size_t end = all.find_first_of("\r\n", at);
        if (end == std::string::npos) end = all.size();
        const std::string line = all.substr(at, end - at);
        if (first) out += "<<" + ((bits & 8) ? TimeStamp() : std::string("  ")) + line + "\n";
        else out += "&<" + line + "\n";
        first = false;
        if (end >= all.size()) break;
        // A carriage return followed by a line feed is one line end, so both are skipped;
        // otherwise an empty line would appear between the two. A line end that closes the text
        // adds no further entry.
        at = end + (all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n' ? 2 : 1);
        if (at >= all.size()) break;
    }
    Append(out);
}

void EngineWrapper::LogReply(const TextString& text)
{
    // How replies are shown: 1 the start of the reply on the status line,
    // 2 its first 1000 bytes in an alert box, any other value not at all.
    const std::int32_t show = Option(14);
    if (show == 1 && !text.IsEmpty()) ShowStatusText("%s", Lead(text.str(), 100).c_str());
    if (show == 2 && !text.IsEmpty()) ShowAlert(AlertInfo, alertid::kEngineAnswer, Lead(text.str(), 1000).c_str());
    const std::int32_t bits = Option(15);
    // The transcript gets the whole reply, even where the display was cut.
    if (transcript_ && (bits & 2)) Append(((bits & 8) ? TimeStamp() : std::string()) + text.str() + "\n");
}

// ---- Bindings -----------------------------------------------------------------------------

bool EngineWrapper::AddBinding(const char* documentText, const char* engineText, const char* documentFunction, const char* engineName,
                               const char* packages, const char* file, std::uint16_t document, bool withArguments, bool loaded)
{
    // The name table decides first: if it refuses the binding, nothing is sent to the engine.
    if (!names_.AddBinding(documentText, engineText, documentFunction, engineName, packages, file, document, withArguments, loaded))
        return false;
    return ReadFileAndPackages(file, packages, engineName);
}

bool EngineWrapper::ReadFileAndPackages(const char* file, const char* packages, const char* engineName)
{
    bool ok = true;
    if (file && *file) {
        // The file name is quoted in the engine's own syntax: double quotes in a call for kind 4,
        // backquotes otherwise.
        std::string command = kind_ == 4 ? std::string("read(\"") + file + "\")" : std::string("read `") + file + "`";
        ByteBuffer text(command.c_str());
        ok = Evaluate(text, true);
    }
    if (ok && packages && *packages) {
        // Packages are numbers separated by commas: "12,7" loads 12, then 7. Reading stops at the
        // first package that fails or at text that isn't a number, and a failed file read skips
        // them all. With neither file nor packages the answer is true.
        const char* at = packages;
        while (ok && *at) {
            char* end = nullptr;
            const long number = std::strtol(at, &end, 10);
            if (end == at) break;
            ok = LoadPackage(static_cast<int>(number), engineName);
            at = *end == ',' ? end + 1 : end;
        }
    }
    return ok;
}

void EngineWrapper::ResendBindings(std::uint16_t document)
{
    const auto* bindings = names_.Bindings();
    if (!bindings) return;
    // Results are ignored, so one binding that fails doesn't keep the others from being sent.
    for (const auto& [key, binding] : *bindings)
        if (binding.document == document) ReadFileAndPackages(binding.file.c_str(), binding.packages.c_str(), binding.engineName.c_str());
}
