// The TeX macro engine: meanings, command codes, registers, parameters,
// code tables, save levels, groups, and the operations of the scanners,
// macros, conditionals, assignments, main control and alignments.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mathprep/tokens/Tokens.h"

namespace mathprep {

// ------------------------------------------------------------ meanings

enum class MeaningKind : uint8_t { Primitive, Expandable, Macro };

class SymbolData {
public:
    explicit SymbolData(MeaningKind k) : kind(k) {}
    virtual ~SymbolData() = default;
    MeaningKind kind;
};

class Primitive : public SymbolData {
public:
    Primitive(int32_t c, uint8_t flag = 0, int32_t n = 0, void* p = nullptr)
        : SymbolData(MeaningKind::Primitive), cmd(c), internal(flag), num(n), ptr(p)
    {}
    int32_t cmd;
    uint8_t internal;
    int32_t num;  // a number or character code
    void* ptr;  // the address of a parameter or register, or a Token
};

class Expandable;
// Returns true when it stored a replacement token and meaning.
using ExpandFn = bool (*)(Expandable* self, Token& tok, SymbolData*& meaning);

class Expandable : public SymbolData {
public:
    Expandable(ExpandFn f, intptr_t d, MeaningKind k = MeaningKind::Expandable) : SymbolData(k), fn(f), data(d) {}
    bool Expand(Token& tok, SymbolData*& meaning) { return fn(this, tok, meaning); }
    ExpandFn fn;
    intptr_t data;
};

class MacroDef : public Expandable {
public:
    explicit MacroDef(TokenListRef l);
    TokenListRef list;
    // Defined while the document was read (the author's own macro), not by
    // the format.
    bool fromDocument = false;
};

// Every meaning made while the engine runs is kept until the engine is
// reset: slots and restorations share them freely.
void KeepMeaning(std::unique_ptr<SymbolData> m);
template <class T, class... A> T* NewMeaning(A&&... args)
{
    auto m = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = m.get();
    KeepMeaning(std::move(m));
    return raw;
}

// Command codes that the engine tests by number.
enum Cmd : int32_t {
    kLetter = 2,
    kOther = 3,
    kCharGiven = 5,
    kMathGiven = 6,
    kSpacer = 7,
    kLeftBrace = 38,
    kRightBrace = 39,
    kFontId = 53,
    kRelax = 60,
    kPrefix = 64,
    kLetCopy = 86,
    kMathShift = 101,
    kSubMark = 103,
    kSupMark = 104,
    kTabMark = 107,
    kEndTemplate = 111,
    kEndRow = 112,
    kUndefined = 113,
};

extern SymbolData* g_curMeaning;
extern int32_t g_curCmd;

// ------------------------------------------------------ code tables etc.

constexpr int kCodeTableSize = 65556;
extern std::vector<int32_t> g_catcode, g_uccode, g_lccode, g_mathcode;
inline int32_t* CodeSlot(std::vector<int32_t>& table, int32_t c, int32_t& scratch)
{
    if (c < 0 || c >= kCodeTableSize) {
        scratch = 0;
        return &scratch;
    }
    return &table[c];
}

int32_t* CountRegister(int32_t n);
int32_t* DimenRegister(int32_t n);
int32_t* SkipRegister(int32_t n);
TokenListRef* ToksRegister(int32_t n);

// Parameters the engine itself reads.
struct EngineParams {
    int32_t globaldefs = 0, escapechar = 0, dobraces = 0, dollar = 0, output = 0;
    // The character that printing turns into a line end (verbatim text).
    int32_t newlinechar = -1;
    // Not 0 when the document's bytes are UTF-8 (by the -c option or the
    // document's input encoding): formulas reach the converter as UTF-8.
    int32_t utf8 = 0;
    TokenListRef everypar, everymath, everydisplay, zksEverypar;
    TokenListRef cellStart, cellEnd, rowStart, rowEnd, inlineProc;
    // The packages the document loads, as "[options]{names}" items.
    TokenListRef packages;
};
extern EngineParams g_params;

// ---------------------------------------------------------- save levels

class Restoration {
public:
    Restoration(void* loc, const char* text) : location(loc), description(text) {}
    virtual ~Restoration() = default;
    virtual void Restore() = 0;
    void* location;
    const char* description;
};

class IntRestoration : public Restoration {
public:
    IntRestoration(int32_t* loc, const char* text) : Restoration(loc, text), saved(*loc) {}
    void Restore() override { *static_cast<int32_t*>(location) = saved; }
    int32_t saved;
};

class DefRestoration : public Restoration {
public:
    DefRestoration(SymbolData** loc, const char* text) : Restoration(loc, text), saved(*loc) {}
    void Restore() override { *static_cast<SymbolData**>(location) = saved; }
    SymbolData* saved;
};

void PushSaveLevel();
void RecordRestoration(std::unique_ptr<Restoration> r, bool global);
void PopSaveLevel();
size_t SaveLevelCount();

// Local or global assignments through restorations.
void AssignInt(int32_t* loc, int32_t value, const char* text, bool global);
void AssignMeaning(SymbolData** slot, SymbolData* value, bool global);

// --------------------------------------------------------------- groups

enum GroupKind : int32_t {
    SimpleGroup = 0,
    SemiSimpleGroup = 1,
    AlignGroup = 2,
    HBoxGroup = 3,
    VBoxGroup = 4,
    MathShiftGroup = 5,
    DisplayMathGroup = 6,
    MathBraceGroup = 7,
    ExtProcGroup = 8,
};
constexpr int kMaxGroups = 400;
bool PushGroup(GroupKind kind);
void PopGroup();
bool CurrentGroupIs(GroupKind kind);
bool GroupOpen(GroupKind kind);
int GroupDepth();
void AddAfterGroupToken(const Token& t);

// --------------------------------------------------------------- reading

void GetNext();
bool GetExpandedToken();
void ClassifyToken();
void GetNonBlank();  // expanded
void GetNonBlankNonRelax();  // expanded
// The meaning of a token (control sequence, active character, tab).
SymbolData* MeaningOf(const Token& t);
SymbolData** MeaningSlotOf(const Token& t);

// ------------------------------------------------------------- scanning

struct InternalValue {
    int type = 0;  // 0 integer, 1 dimension, 2 glue, 5 token list
    int32_t value = 0;
    TokenList* list = nullptr;
};
int ScanSigns();
void ScanOptionalEquals();
void SkipOptionalSpace();
void ScanLeftBrace();
bool ScanKeyword(const char* keyword);
int32_t ScanInt();
int32_t ScanDimen(bool allowFil);
void ScanGlue();
void ScanRuleSpec(bool vertical);
void ScanToks(TokenList* list, bool expand);
InternalValue ScanInternal();
void ScanBoxSpec();
void InitKeywords();

// --------------------------------------------------------------- macros

void ScanDef(int code, int bits);
void ScanEdef(int code, int bits);
bool MacroExpand(Expandable* self, Token& tok, SymbolData*& meaning);
void PrintToken(const Token& t, int& matchCount);
void PrintTokenList(const TokenList& list);
void PrintInt(int64_t n);
void PrintScaled(int32_t s);
TokenList* StringToTokens(StrNumber s);
std::string TokenListText(const TokenList& list);
void InitExpandablePrimitives();
// The tokens \the gives for the current token (an internal quantity), or
// null; a new list has no references yet.
TokenList* TheTokens();
bool ExpandThe(Expandable*, Token&, SymbolData*&);
void InitConditionals();
void InitPrimitives();
void InitCodeTables();
// The file-name reader of \input, \openin, \openout and \zksextproc.
void ScanFileName(class FileName& name);
// The environments that a package's text defines with \verbatim or
// \Verbatim in their begin code.
std::vector<std::string> VerbatimEnvironmentsOf(const std::string& packageText);
void WriteDefinition(const TokenList& list);
// Set by the program: the input file name from the command line, the
// definitions file, its reference name.
struct RunFiles {
    std::string inputName;
    std::string referenceName;
    std::string* definitions = nullptr;  // text written to the definitions file
    bool referenced = false;
    bool readingDocument = false;  // the format is read; the document is being read
};
extern RunFiles g_run;
// Files read by \input live until the end of the run.
InputFileChain* KeepInputFile(std::unique_ptr<InputFileChain> chain);

// --------------------------------------------------------- conditionals

bool IsConditionalTest(const SymbolData* m);

// ---------------------------------------------------------- main control

void MainControl();
// Ends the formulas still open (at a paragraph end or the end of the
// document, neither of which can be part of a formula).
void EndOpenFormulas();
void PrefixedCommand(int bits);
void CollectPrefixes();
void BeginParagraph(int inlineFlag);
void InsertHook(const std::string& name);
void ReportUndefined(const Token& t, bool define);
extern Token g_afterAssignment;
bool AfterAssignmentIsNone();

// ------------------------------------------------------------ alignments

void InitAlign();
bool ExpandTab(Expandable* self, Token& tok, SymbolData*& meaning);
bool ExpandCr(Expandable* self, Token& tok, SymbolData*& meaning);
void AlignEndTemplate();
void AlignEndRow();
void ResetAlignments();
bool AlignmentActive();
void ResetMainControl();

// ------------------------------------------------------ limits, messages

// Capacity limits that stop a runaway.
struct CapacityLimits {
    int64_t expansions = 20'000'000;
    size_t tokenListLength = 4'000'000;
    size_t nodes = 8'000'000;
};
extern CapacityLimits g_limits;
constexpr size_t kMaxOpenFiles = 64;
void CountExpansion();
void CheckListLength(const TokenList& list);
// " (file, l.N)" for the innermost file being read, or empty.
std::string Location();
// Writes "\n! text" with the location.
void Diagnostic(const std::string& text);

// Fresh engine: every table, stack and list back to the state at start,
// with the primitives entered.
void ResetEngine();

}  // namespace mathprep
