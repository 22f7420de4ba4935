// EngineWrapper: owns one engine of one kind, creates and starts it with
// the paths of the settings, keeps the options the user set (so a new
// engine gets them again), owns the engine's command templates and its
// name table, forwards every operation with a check for the engine, and
// writes the engine transcript.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "ByteBuffer.h"
#include "EngineBase.h"
#include "EngineNameTable.h"
#include "TextString.h"
#include "platform/res/Resources.h"

class ComputeContext;
class EngineSettings;
class ResIdSource;
class ResIdTable;

class EngineWrapper {
public:
    // Makes the engine object of a kind for CreateEngine (the application
    // installs the Maple binding's maker; tests may install their own).
    using EngineMaker = std::function<std::unique_ptr<EngineBase>(int kind, EngineWrapper* owner)>;
    static void SetEngineMaker(EngineMaker maker);

    EngineWrapper(int kind, lwp::ModuleHandle module);
    ~EngineWrapper();
    EngineWrapper(const EngineWrapper&) = delete;
    EngineWrapper& operator=(const EngineWrapper&) = delete;

    int Kind() const { return kind_; }
    EngineBase* Engine() const { return engine_.get(); }
    EngineNameTable& Names() { return names_; }

    bool CreateEngine(EngineSettings* settings);
    // Installs an engine object made by the caller and starts it as
    // CreateEngine would (paths from the settings).
    bool AdoptEngine(std::unique_ptr<EngineBase> engine, EngineSettings* settings);
    void ShutdownEngine();
    bool Initialize(const TextString& extraPath, const TextString& programFolder);
    void ApplyStoredOptions();
    int SetOption(int code, std::int32_t value);
    std::int32_t Option(int code) const;
    bool TranscriptOn() const { return transcript_; }
    void SetTranscriptOn(bool on) { transcript_ = on; }
    void SetTranscriptPath(const TextString& path) { transcriptPath_ = path; }
    const TextString& TranscriptPath() const { return transcriptPath_; }

    bool GetTemplate(unsigned id, char* buffer, int capacity, int* value = nullptr);
    ResIdTable* Templates() const { return templates_.get(); }

    // Forwarders: neutral answers without an engine.
    bool Evaluate(ByteBuffer& text, bool showResult);
    bool LoadPackage(int package, const char* name);
    void LoadSupportLibrary(const ComputeContext* context, const TextString& folder);
    bool ReadLibraryFunction(const char* name);
    bool Unassign(const char* name, int kind, int value);
    void ParseNumberList(const char* list, const char* name);
    bool IsScalar(const char* expression);
    int ClassifyMatrix(const char* name);
    bool PackageName(int package, TextString& out);
    int PlotQueryValue(int value);
    void SetBatch(bool on);

    // Transcript entries; the engines call these.
    void LogMessage(const TextString& text, unsigned alertId);
    void LogError(const TextString& text) { LogMessage(text, 5290); }
    void LogWarning(const TextString& text) { LogMessage(text, 5291); }
    void LogCommand(const TextString& text);
    void LogReply(const TextString& text);

    bool AddBinding(const char* documentText, const char* engineText, const char* documentFunction, const char* engineName,
                    const char* packages, const char* file, std::uint16_t document, bool withArguments, bool loaded);
    bool ReadFileAndPackages(const char* file, const char* packages, const char* engineName);
    void ResendBindings(std::uint16_t document);

private:
    void Append(const std::string& text);
    std::string TimeStamp() const;

    std::unique_ptr<ResIdSource> templateSource_;
    std::unique_ptr<ResIdTable> templates_;
    std::int32_t options_[9] = {};  // codes 8 to 16
    bool transcript_ = false;
    EngineNameTable names_;
    int kind_;
    std::unique_ptr<EngineBase> engine_;
    TextString transcriptPath_;
};
