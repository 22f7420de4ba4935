// EngineManager: the one instance through which the editor reaches the
// computation engine: whether one runs and of which kind, evaluation of a
// ComputeContext, the option words of the computation commands, the
// engine's own options, definitions saved to a file, restored and cleared,
// and the error state. The engine itself stays behind ComputeEngine.
//
// ComputeContext: one evaluation, made from a computation request: the
// command id (integer argument 4), the mathematics text the runner put in,
// a failure flag, and the reply, rendered as marked-up text for the
// document.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ComputeEngine.h"
#include "TextString.h"

class DocumentCommandTarget;
class DocumentProperties;
class EngineRequest;

class ComputeContext {
public:
    // Render mode bit: the result replaces the mathematics.
    static constexpr std::uint32_t kRenderReplace = 0x8000;
    // Render option switched off for a changed range in result mode 2.
    static constexpr std::uint32_t kRenderWithSource = 0x0001;

    explicit ComputeContext(const EngineRequest& request);

    std::int32_t CommandId() const { return commandId_; }
    // Fails at once for a request without a command id.
    bool Failed() const { return failed_; }
    void SetFailed() { failed_ = true; }
    const TextString& Text() const { return text_; }
    void SetText(const TextString& text) { text_ = text; }
    const TextString& Reply() const { return reply_; }
    void SetReply(const TextString& reply) { reply_ = reply; }
    void SwitchOff(std::uint32_t option) { options_ &= ~option; }
    std::uint32_t Options() const { return options_; }
    // The reply as marked-up text: with kRenderReplace the result alone,
    // otherwise "=" and the result, to follow the mathematics.
    TextString Render(std::uint32_t modeWord) const;

private:
    std::int32_t commandId_ = 0;
    bool failed_ = false;
    std::uint32_t options_ = kRenderWithSource;
    TextString text_;
    TextString reply_;
};

class EngineManager {
public:
    static constexpr int kOptionCount = 7;

    static EngineManager& Instance();

    // Starts an engine (replacing the running one); null stops it.
    void Start(std::unique_ptr<ComputeEngine> engine);
    void Stop() { Start(nullptr); }
    bool IsRunning() const { return engine_ != nullptr; }
    // 0 when no engine runs, else its kind.
    int EngineKind() const { return engine_ ? engine_->Kind() : 0; }

    // Evaluates the context's text; the reply goes into the context. False
    // (and the error state set) when no engine runs, the context failed or
    // the engine refused.
    bool Evaluate(ComputeContext& context);
    bool ErrorState() const { return error_; }
    void ResetError();

    // Option words 0 to 6 of the computation commands; 0 outside.
    std::int32_t GetOption(int index, DocumentCommandTarget* context) const;
    void SetOption(int index, std::int32_t value);
    // An option code for the running engine (nothing without one).
    void SetEngineOption(std::int32_t code, std::int32_t value);

    // Definitions. Save writes a temporary file beside the target and
    // renames it over, so a failed write leaves the old file.
    bool Define(const TextString& text);
    bool Forget(const TextString& name);
    void ClearDefinitions();
    bool SaveDefinitions(const char* path);
    bool RestoreDefinitions(const char* path);
    // Whether the definitions changed since the engine started or a
    // document last took them (DefinitionsForSave).
    bool DefinitionsChanged() const { return definitionsChanged_; }
    // Before a document is saved: whether the engine's definitions are to
    // go into it, by option 1: 2 always, 1 only when they changed and the
    // user agrees (alert 5321), 0 never. True, with the definitions (one a
    // line) in out, when they go; they then count as unchanged.
    bool DefinitionsForSave(TextString& out);

    // Document-information slots of the computation definitions: the
    // definitions (one zero-terminated line each, "1" or "2" before a line
    // giving its mode) and the function bindings of each engine kind.
    static constexpr int kDefinitionsSlot = 19;
    static constexpr int kOptionsSlot = 44;
    // The binding slot of an engine kind (1: 20, 2: 21, 4: 22); -1 for
    // any other kind.
    static int BindingSlot(int kind);
    // After a document was opened: when its definitions slot or the
    // running engine's binding slot holds data, option 0 of the document
    // decides whether they go into the engine: 2 always, 1 when the user
    // agrees to alert 5320 (asked once, with the title), 0 never. What is
    // read counts as loaded with the document, not as a change. True when
    // the engine took any line.
    bool RestoreOnOpen(const TextString& title, const DocumentProperties& properties);
    // Hands a block of zero-terminated lines to the running engine: kind 0
    // reads definitions (a line holding "\leftrightarrow" is a binding of
    // kind 1), another kind binding lines of that kind, which only the
    // running engine of that kind takes. The number of lines the engine
    // took; 0 without an engine.
    int ReadDefinitionLines(const char* block, int length, int kind);
    // An option as a document sees it: options 0 and 1 come from the
    // document's slot 44 ("flag,option 0,option 1") when its flag reads
    // 0, else from the program's values.
    std::int32_t DocumentOption(int index, const DocumentProperties* properties) const;
    // The name table of the documents follows the engine's definitions;
    // counted so that callers can tell it ran.
    void UpdateNameTable() { ++nameTableUpdates_; }
    int NameTableUpdates() const { return nameTableUpdates_; }

private:
    EngineManager() = default;
    bool ReadDefinitionLine(const std::string& line);
    bool ReadBindingLine(const std::string& line, int kind);

    std::unique_ptr<ComputeEngine> engine_;
    std::int32_t options_[kOptionCount] = {};
    bool error_ = false;
    bool definitionsChanged_ = false;
    int nameTableUpdates_ = 0;
};
