// EngineManager: the one object through which the editor reaches the
// computation engine. It keeps one EngineWrapper per engine kind that was
// ever started, knows which kind runs, holds the computation options of
// the documents, forwards evaluation and support-library loading to the
// running engine, and keeps the definitions that documents made (the
// definitions store). Without an engine every forwarding operation does
// nothing and answers false, 0 or -1; nothing here starts an engine on its
// own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ByteBuffer.h"
#include "ComputeContext.h"
#include "DefinitionCounts.h"
#include "DocumentPlotHandler.h"
#include "DocumentSlots.h"
#include "EngineBase.h"
#include "EnginePlotDriver.h"
#include "EngineSettings.h"
#include "EngineWrapper.h"
#include "TextString.h"

class DocumentCommandTarget;
class ResIdSource;
class ResIdTable;

struct DefinitionRecord {
    int kind = 0;
    std::uint16_t document = 0;
    int mode = 0;
    int value2 = 0;
    int engineValue = 0;
    std::string text;
};

class EngineManager {
public:
    static constexpr int kOptionCount = 8;
    static constexpr int kDefinitionsSlot = 19;
    static constexpr int kOptionsSlot = 44;
    static constexpr int kMoreOptionsSlot = 43;

    static EngineManager& Instance();
    // The program's resource module changed (a program starts or ends in
    // this process): the engines stop, and the template tables read from
    // the old module go with the wrappers that hold them; the neutral
    // table is read again from the module now set, if any.
    void ResourcesChanged();

    // The settings database and folders; null reads nothing. Options 0-7
    // are read from it at once (section 953).
    void SetSettings(EngineSettings* settings);
    EngineSettings* Settings() const { return settings_; }
    void LoadOptions();

    // ---- Engine choice ----
    bool SelectEngine(int kind);
    int StopEngine(int kind);
    // Starts an engine object made by the caller for a kind, through the
    // wrapper of that kind as SelectEngine would.
    bool StartEngine(int kind, std::unique_ptr<EngineBase> engine);
    void Stop() { StopEngine(currentKind_); }
    bool IsRunning() const { return current_ != nullptr && current_->Engine() != nullptr; }
    int EngineKind() const { return IsRunning() ? currentKind_ : 0; }
    EngineWrapper* CurrentWrapper() const { return current_; }
    EngineWrapper* WrapperOf(int kind) const;
    void ApplyEngineSettings(EngineWrapper& wrapper, int kind);
    int Generation() const { return generation_; }
    void CountGeneration() { ++generation_; }

    // ---- Options ----
    std::int32_t GetOption(int index, DocumentCommandTarget* context) const;
    // An option as a document sees it: its slot 44 (options 0, 1) or 43
    // (options 2-7) when the slot's first field reads 0.
    std::int32_t DocumentOption(int index, const DocumentSlots* document) const;
    // The options of a document by its number, as DocumentOption gives
    // them: while a computation for a document runs, GetOption answers
    // with the document's own values. Installed by the layer that knows
    // the documents; without it every computation takes the user's.
    using DocumentOptions = std::function<std::int32_t(std::uint16_t document, int index)>;
    void SetDocumentOptions(DocumentOptions options) { documentOptions_ = std::move(options); }
    void SetOption(int index, std::int32_t value);
    void SetEngineOption(std::int32_t code, std::int32_t value);
    bool IsTranscriptOn() const { return current_ && current_->TranscriptOn(); }
    void SetTranscriptOn(bool on);

    // ---- Evaluation ----
    // The buffer holds the command on entry and the reply on return.
    bool Evaluate(ByteBuffer& command, bool showResult);
    // A whole computation: the context writes the command, the support
    // library is loaded, the engine evaluates and the reply is read back
    // into the context. A need word comes back as the reply. False (and
    // the error state set) when no engine runs or anything failed; the
    // context's reply is then empty.
    bool Evaluate(ComputeContext& context);
    void LoadSupportLibrary(ComputeContext* context);
    ResIdTable* GetTemplateTable(bool engineSpecific);
    bool ErrorState() const { return error_; }
    void ResetError();
    const std::string& PlotVariables() const { return plotVariables_; }
    void SetPlotVariables(const std::string& text) { plotVariables_ = text; }
    // Plot 2D and Plot 3D of a selection: the text of a plot frame showing
    // the plot that the plot command (kPlotBase + plot type) makes of the
    // selected mathematics (TeX), empty when no plot is made (the alert has
    // been shown then). The layer that knows plot frames installs the maker;
    // without one nothing is plotted.
    using PlotFrameMaker = std::function<std::string(std::int32_t command, const std::string& tex, DocumentCommandTarget* document)>;
    void SetPlotFrameMaker(PlotFrameMaker maker) { plotFrameMaker_ = std::move(maker); }
    std::string MakePlotFrame(std::int32_t command, const std::string& tex, DocumentCommandTarget* document) const
    {
        return plotFrameMaker_ ? plotFrameMaker_(command, tex, document) : std::string();
    }

    // ---- Plots ----
    // Every plot operation goes to the running engine through the plot
    // driver of its kind; without an engine, or a driver for its kind,
    // each answers as below and nothing is drawn or changed. Drivers are
    // registered by kind (null removes one) and live to the end of the
    // program.
    void SetPlotDriver(int kind, EnginePlotDriver* driver);
    EnginePlotDriver* PlotDriverOf(int kind) const;
    // Whether the running engine draws plots again: false without one.
    bool CanRedrawPlots() const;
    // The plot drawn by the running engine into the target's picture;
    // false without an engine (nothing told) or when no picture is made.
    bool RedrawPlot(PlotObject& plot, const PlotPictureTarget& target);
    void DisposePlot(PlotObject& plot);
    // -1 without an engine or when the engine holds no copy of the plot.
    int WritePlotView(PlotObject& plot, std::string& out);
    // A point of the plot's picture as plot coordinates, read by the
    // running engine (see EnginePlotDriver); -1 without one.
    int QueryPlotView(const PlotObject& plot, double px, double py, double width, double height, std::string& out, bool polar);
    int PlotQueryValue(int value);
    bool OpenPlotInViewer(PlotObject& plot, const std::string& picture, DocumentCommandTarget* context);
    // The plot attribute mapper of an engine kind (the document plot
    // handler that keeps its plot files), null when the kind has none.
    DocumentPlotHandler* MapperFor(int kind) const { return GetDocumentPlotHandler(kind); }

    // ---- Definitions store ----
    void DefineName(const char* name, int kind, const char* text, int mode, int engineValue, int value2, std::uint16_t document,
                    bool loaded);
    int LookupName(const char* name, int length, std::uint16_t document) const;
    int DefinitionEngineValue(const char* name) const;
    int DefinitionValue(const char* name, int length) const;
    bool RemoveDefinition(const char* name);
    void ClearDocumentDefinitions(std::uint16_t document);
    void ForgetDocument(std::uint16_t document);
    int WriteDefinitions(ByteBuffer& out, std::uint16_t document) const;
    bool HasDefinitions(std::uint16_t document) const;
    int SaveDefinitions(DocumentSlots& properties, std::uint16_t document);
    bool SaveOnClose(std::uint16_t document, const TextString& title, DocumentSlots& properties);
    bool RestoreOnOpen(const TextString& title, const DocumentSlots& properties, std::uint16_t document = 0);
    bool ReloadDefinitions(std::uint16_t document, const DocumentSlots& properties);
    void RestoreAfterEngineSwitch(std::uint16_t document, const TextString& title, const DocumentSlots& properties);
    int ReadDefinitionLines(const char* block, int length, int kind, std::uint16_t document = 0);
    // ---- Matrix and vector settings of the translation ----
    // The shape of the vector the selection held: 0 column, 1 row, 2 in
    // round brackets, 3 in square brackets.
    void SetVectorShape(int shape) { vectorShape_ = shape; }
    int VectorShape() const { return vectorShape_; }
    // The style of the matrices results are written in: 1 b, 2 B, 5 p,
    // 7 s, 8 m (the letter of the matrix markup), other values none.
    void SetMatrixStyle(int style) { matrixStyle_ = style; }
    int MatrixStyle() const { return matrixStyle_; }
    // The number of columns the fill command builds its matrix with.
    void SetFillColumns(int columns) { fillColumns_ = columns; }
    int FillColumns() const { return fillColumns_; }
    const std::map<std::string, DefinitionRecord>* Definitions() const { return definitions_.get(); }
    // Pending definition of the command being translated.
    void SetPendingName(const std::string& name) { pendingName_ = name; }
    void SetPendingText(const char* text, int length);
    void SetPendingFlag(bool on) { pendingFlag_ = on; }
    void SetPendingKind(int kind) { pendingKind_ = kind; }
    void SetPendingMode(int mode) { pendingMode_ = mode; }
    void ClearPending();
    // Numeric solutions of differential equations: the counter that
    // numbers their procedures, and the variable of the last one written.
    int DefinitionsCounter() const { return definitionsCounter_; }
    void SetDefinitionsCounter(int counter) { definitionsCounter_ = counter; }
    int SolutionVariable() const { return solutionVariable_; }
    void SetSolutionVariable(int character) { solutionVariable_ = character; }
    const std::string& PendingName() const { return pendingName_; }
    const std::string& PendingText() const { return pendingText_; }
    bool PendingFlag() const { return pendingFlag_; }
    int PendingKind() const { return pendingKind_; }
    int PendingMode() const { return pendingMode_; }
    // Records the pending definition (DefineName) and clears it.
    void RecordPending(std::uint16_t document, bool loaded);

    // The editing commands' definition requests on the document text of a
    // definition ("a = 4") and of a name: a definition command through
    // the whole path, and its removal.
    bool Define(const TextString& text, std::uint16_t document = 0);
    bool Forget(const TextString& name, std::uint16_t document = 0);
    // Binds the document's function of the head (its TeX text, "$f(x)$" or
    // "\\func{name}(x)") to the engine's function (the engine name before
    // "("), found in the library of that code or read from the file (null
    // or empty: none). False without a running engine or a usable name.
    bool DefineEngineName(const std::string& head, const std::string& engineName, const char* libraryCode, const char* file,
                          std::uint16_t document);
    // The engine's function a document function (its key, with the
    // document's prefix) is bound to; empty when it is bound to none.
    std::string BoundEngineName(const std::string& key) const;
    void ClearDefinitions(std::uint16_t document = 0) { ClearDocumentDefinitions(document); }
    // Before a document is saved: whether its definitions go into it, by
    // option 1: 2 always, 1 when they changed and the user agrees (alert
    // 5321), 0 never. True, with the lines of slot 19 in out (one a line),
    // when they go.
    bool DefinitionsForSave(TextString& out, std::uint16_t document = 0);
    static int BindingSlot(int kind);
    void UpdateNameTable() { ++nameTableUpdates_; }
    int NameTableUpdates() const { return nameTableUpdates_; }

private:
    EngineManager();
    ~EngineManager();
    bool ReadBindingLine(const std::string& line, int kind, std::uint16_t document);
    bool ReEvaluateDefinition(const std::string& line, std::uint16_t document);
    void RefreshMatrixKinds(std::uint16_t document);
    bool BindEngineFunction(const std::string& documentName, const std::string& engineText, const std::string& packages,
                            const std::string& file, std::uint16_t document, bool loaded);
    void DropFunctionDefinition(const std::string& text, const std::string& name, std::uint16_t document);
    bool SendCommand(std::int32_t command, const std::string& text, std::uint16_t document);
    bool StartWrapper(int kind, const std::function<bool(EngineWrapper&)>& start);

    struct WrapperNode {
        int kind;
        std::unique_ptr<EngineWrapper> wrapper;
    };
    std::vector<WrapperNode> wrappers_;  // newest first
    int currentKind_ = 0;
    EngineWrapper* current_ = nullptr;
    std::unique_ptr<std::map<std::string, DefinitionRecord>> definitions_;
    void ReadNeutralTemplates();
    std::unique_ptr<ResIdSource> neutralSource_;
    std::unique_ptr<ResIdTable> neutralTemplates_;
    std::int32_t options_[kOptionCount] = {};
    int vectorShape_ = 0;
    int matrixStyle_ = 0;
    int fillColumns_ = 0;
    DefinitionCounts counts_;
    std::string plotVariables_ = "[x,y,z]";
    PlotFrameMaker plotFrameMaker_;
    int generation_ = 0;
    std::string pendingName_;
    std::string pendingText_;
    bool pendingFlag_ = false;
    int pendingKind_ = 0;
    int pendingMode_ = 0;
    int definitionsCounter_ = 0;
    int solutionVariable_ = 0;
    EngineSettings* settings_ = nullptr;
    bool error_ = false;
    DocumentOptions documentOptions_;
    // The document whose computation runs (its options apply), if any.
    bool computing_ = false;
    std::uint16_t computingDocument_ = 0;
    bool evaluating_ = false;  // an evaluation is under way (the program polls meanwhile)
    int nameTableUpdates_ = 0;
    std::map<int, EnginePlotDriver*> plotDrivers_;
    // The driver and engine of the running kind; false when either is missing.
    bool RunningPlotDriver(EnginePlotDriver*& driver, EngineBase*& engine) const;
};
