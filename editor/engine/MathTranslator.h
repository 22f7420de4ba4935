// MathTranslator: the state of one translation between document
// mathematics and engine syntax: the command, the document whose names
// are translated, the variables and targets the command works on, the
// packages the engine must load, and the flags the expression nodes read
// and set while they write engine input or read a reply.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ComputeOperations.h"
#include "expr/EngineExpr.h"

class ComputeContext;
class EngineManager;

class MathTranslator {
public:
    static constexpr int kPackageSlots = 37;

    MathTranslator();
    ~MathTranslator();
    MathTranslator(const MathTranslator&) = delete;
    MathTranslator& operator=(const MathTranslator&) = delete;

    void Reset(ComputeContext* context);
    ComputeContext* Context() const { return context_; }
    void SetFailed(bool failed) { failed_ = failed; }
    bool Failed() const { return failed_; }

    void SetCommand(std::int32_t command) { command_ = command; }
    std::int32_t Command() const { return command_; }
    // The items of a plot command are read and written bare: a matrix as
    // its rows of points, a function without its arguments.
    bool UnderPlotCommand() const { return compute::IsPlot(command_); }
    void SetDocument(std::uint16_t document) { document_ = document; }
    std::uint16_t Document() const { return document_; }
    void SetManager(EngineManager* manager) { manager_ = manager; }
    EngineManager* Manager() const { return manager_; }
    void SetEngineVariables(std::string list) { engineVariables_ = std::move(list); }
    const std::string& EngineVariables() const { return engineVariables_; }

    void NeedPackage(int package);
    bool NeedsPackage(int package) const;
    int NeedCount() const;

    // Variables and targets of the command (names: character nodes).
    void AddVariable(const EngineExprNode& node);
    bool AddTarget(const EngineExprNode& node);
    unsigned VariableCount() const { return variables_ ? variables_->ChildCount() : 0; }
    EngineExprNode* VariableAt(unsigned index) const { return variables_ ? variables_->ChildAt(index) : nullptr; }
    EngineExprNode* FirstTarget() const { return targets_ ? targets_->ChildAt(1) : nullptr; }
    bool IsRangeCommand() const;
    static bool IsNotRelation(const EngineExprNode& node);
    // Appends "\allowbreak " when the result text grew by more than 30
    // characters since the last break.
    void MaybeBreak(int kind, std::size_t length, std::size_t& lastBreak, std::string& out) const;

    // The name a letter or name is written as in the engine: "q<doc>name"
    // for names the document defined, else empty (the plain name).
    std::string RegisteredName(const std::string& documentName) const;
    // Names coming back: "q<doc>" stripped.
    std::string DocumentName(const std::string& engineName) const;

    // A reply that said the problem has no solution.
    void SetNoSolution(bool set) { noSolution_ = set; }
    bool NoSolution() const { return noSolution_; }
    // 1 while names are compared with the name being defined.
    void SetComparisonMode(int mode) { comparisonMode_ = mode; }
    int ComparisonMode() const { return comparisonMode_; }
    // The placeholder number of the names this translation invents.
    int PlaceholderNumber() const { return document_; }

    // The result message id of a reply translation.
    void SetResultMessage(std::int32_t id) { resultMessage_ = id; }
    std::int32_t ResultMessage() const { return resultMessage_; }

    // ---- Kept for the node readers ----
    // The node a reader that gave itself up (result 3) leaves for its
    // caller to put in its place.
    void SetReplacement(std::unique_ptr<EngineExprNode> node);
    std::unique_ptr<EngineExprNode> TakeReplacement();
    // Takes the last variable out again (an integral's differential is its
    // own bound variable, not one of the command's).
    std::unique_ptr<EngineExprNode> TakeLastVariable();

    // ---- Flags and nodes the command forms and the node writers read ----
    // Set by Reset: 'e' is Euler's number unless the document says not.
    struct Flags {
        bool exp = true;  // e written exp(1)
        bool iImaginary = false;  // i is the imaginary unit
        bool jImaginary = false;  // j is the imaginary unit
        bool grouping = false;  // the root list groups its items
        bool usesDefinitions = false;  // the selection uses defined names
        bool splitRelations = false;  // a < b < c written a < b and b < c
        bool colonBrace = false;  // a "{" waits for its "}" at a comma
        bool initialValues = false;  // the initial values of an ODE follow
        int closingBracket = 0;  // 1 ']', 2 ')', 0 other
        int definitionState = 0;  // 0 none, 1 head written, 2 reading or writing
        int listKind = 0;  // the kind of the list being written
        std::uint16_t resultMode = 0;  // the command's result-mode value
        bool chain = false;  // the result continues an equation
        bool assignment = false;  // a definition's value follows ":=" bare
        bool definitionWord = false;  // ":=" and its word were written
        bool defineSuffix = false;  // a definition ends with word 11028
        int derivativeOrder = 0;  // primes after the next dependent variable (bracket syntax)
    };
    Flags& Flag() { return flags_; }
    const Flags& Flag() const { return flags_; }
    // The modulus of modular arithmetic, the reference name of an implicit
    // derivative (kImplicitDiff), the dependent and independent variables of
    // differential equations, the arbitrary constants a reply brought and
    // the option text of the vector-analysis commands.
    void SetModulus(std::unique_ptr<EngineExprNode> node) { modulus_ = std::move(node); }
    const EngineExprNode* Modulus() const { return modulus_.get(); }
    // The bracket syntax's recurrence variable (the single variable of a
    // recurrence name's argument under kSolveRecursion) and the argument of
    // a variable applied under kSolveODESeries.
    void SetRecurrenceVariable(std::unique_ptr<EngineExprNode> node) { recurrence_ = std::move(node); }
    const EngineExprNode* RecurrenceVariable() const { return recurrence_.get(); }
    void SetAppliedArgument(std::unique_ptr<EngineExprNode> list) { appliedArgument_ = std::move(list); }
    const EngineExprNode* AppliedArgument() const { return appliedArgument_.get(); }
    void SetReferenceName(std::unique_ptr<EngineExprNode> node) { reference_ = std::move(node); }
    const EngineExprNode* ReferenceName() const { return reference_.get(); }
    EngineExprList& Dependents() { return dependents_; }
    const EngineExprList& Dependents() const { return dependents_; }
    EngineExprList& Independents() { return independents_; }
    const EngineExprList& Independents() const { return independents_; }
    EngineExprList& Constants() { return constants_; }
    const EngineExprList& Constants() const { return constants_; }
    void SetOptionText(std::string text) { optionText_ = std::move(text); }
    const std::string& OptionText() const { return optionText_; }
    // Distinct expressions (the arguments of a reply's arbitrary
    // constants): the 1-based number of the kept one equal to the node,
    // a copy kept first when there is none.
    unsigned DistinctExpression(const EngineExprNode& node);

    // ---- Flags of the function, matrix and vector nodes ----
    // A piecewise matrix was written (the result is a piecewise form).
    void SetPiecewise(bool on) { piecewise_ = on; }
    bool Piecewise() const { return piecewise_; }
    // Features of the engine the input uses (bit n for feature n; 2:
    // matrices or vectors).
    void SetUsedFeature(int feature) { usedFeatures_ |= 1u << (feature & 31); }
    bool UsedFeature(int feature) const { return (usedFeatures_ >> (feature & 31)) & 1u; }
    // The fence around the matrix the computation started from: 0 none,
    // 1 square brackets, any other value round brackets (the default: the
    // editor's matrices stand in round brackets).
    void SetMatrixFence(int fence) { matrixFence_ = fence; }
    int MatrixFence() const { return matrixFence_; }
    // Vectors are written as matrices (inside a matrix expression).
    void SetMatrixContext(bool on) { matrixContext_ = on; }
    bool MatrixContext() const { return matrixContext_; }
    // '=' is written as a rule ("->").
    void SetRule(bool on) { rule_ = on; }
    bool Rule() const { return rule_; }
    // Lists end with the word that marks where a reply is cut ("killme").
    void SetSentinel(bool on) { sentinel_ = on; }
    bool Sentinel() const { return sentinel_; }
    // While a function's arguments (or a product's operands) are written.
    void SetArgumentsFlag(bool on) { argumentsFlag_ = on; }
    bool ArgumentsFlag() const { return argumentsFlag_; }
    void SetProductFlag(bool on) { productFlag_ = on; }
    bool ProductFlag() const { return productFlag_; }
    // The transform being read or written (0 none).
    void SetTransformCode(int code) { transformCode_ = code; }
    int TransformCode() const { return transformCode_; }
    // Units: a unit was read; every unit read so far is a temperature;
    // units are written as names of their own.
    void SetUnitsFlag(bool on) { unitsFlag_ = on; }
    bool UnitsFlag() const { return unitsFlag_; }
    void SetTemperatureFlag(bool on) { temperatureFlag_ = on; }
    bool TemperatureFlag() const { return temperatureFlag_; }
    void SetUnitsAsNames(bool on) { unitsAsNames_ = on; }
    bool UnitsAsNames() const { return unitsAsNames_; }

private:
    Flags flags_;
    std::unique_ptr<EngineExprNode> modulus_;
    std::unique_ptr<EngineExprNode> reference_;
    std::unique_ptr<EngineExprNode> recurrence_;
    std::unique_ptr<EngineExprNode> appliedArgument_;
    EngineExprList dependents_{25};
    EngineExprList independents_{25};
    EngineExprList constants_{25};
    EngineExprList distinct_{25};
    std::string optionText_;
    bool piecewise_ = false;
    std::uint32_t usedFeatures_ = 0;
    int matrixFence_ = 2;
    bool matrixContext_ = false;
    bool rule_ = false;
    bool sentinel_ = false;
    bool argumentsFlag_ = false;
    bool productFlag_ = false;
    int transformCode_ = 0;
    bool unitsFlag_ = false;
    bool temperatureFlag_ = true;
    bool unitsAsNames_ = false;
    std::unique_ptr<EngineExprNode> replacement_;
    bool failed_ = false;
    bool replaceableTarget_ = false;
    bool packages_[kPackageSlots] = {};
    ComputeContext* context_ = nullptr;
    std::int32_t command_ = 0;
    std::uint16_t document_ = 0;
    EngineManager* manager_ = nullptr;
    std::string engineVariables_;
    std::unique_ptr<EngineExprList> variables_;
    std::unique_ptr<EngineExprList> targets_;
    std::int32_t resultMessage_ = 0;
    bool noSolution_ = false;
    int comparisonMode_ = 0;
};
