// Command codes of the filter core: the lookup from a control sequence or a
// special character to its 16-bit code, the tables keyed by code (argument
// patterns, argument masks, starred forms, raw-TeX commands, accent marks)
// and the reader's definitions dictionary.
//
// One table of codes serves the reader and the writer, so codes never
// change. Lookups are exact and case-sensitive over the given length; none
// of them allocates.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "NameTable.h"
#include "TextString.h"

using CommandCode = std::uint16_t;

// Codes that stand for a class of names; the consumer looks at the name.
namespace CommandClass {
constexpr CommandCode kEuro = 648;  // \euro, \texteuro
constexpr CommandCode kTextStyle = 1405;  // \emph, \textbf ...
constexpr CommandCode kMathAlphabet = 1406;  // \mathbb, \boldsymbol ...; \Bbb{ \cal{ \frak{ in math
constexpr CommandCode kUnicode = 1575;  // \U, \UNICODE
constexpr CommandCode kPlainSymbol = 8407;  // Greek letters, relations, arrows, text symbols
constexpr CommandCode kAmsSymbol = 8506;  // symbols of the AMS symbol fonts
constexpr CommandCode kAmsMath = 8594;  // \And, \dotsb, \implies ...
}  // namespace CommandClass

// Which table a name lives in (the short table holds names of up to 9
// characters after the backslash, the long one 10 or more).
enum class KeywordTable : std::uint8_t { Special, Symbol, Short, Long };

struct KeywordEntry {
    const char* name;  // as written in a document, backslash included
    CommandCode code;
    KeywordTable table;
};

// Every name the lookups know, in table order. For tests and for the
// writer's reverse questions; not used on the lookup path.
std::span<const KeywordEntry> AllKeywordEntries();

// --- Lookups by name -------------------------------------------------------
//
// `available` is the number of bytes readable from `text`. The lookups look
// at one byte after the name only in two places (a "{" after "{", and a "{"
// after \Bbb, \cal, \frak in mathematics); when `available` does not reach
// past the name that byte counts as absent. Nothing beyond it is read.

// SymbolCode first, then KeywordCode; KeywordCode results set the reader's
// feature flags (ReaderFeatureFlags).
CommandCode LookupCommandCode(const char* text, int length, bool math, int available = 0);
// Text with its backslash; an apostrophe alone gives 419.
CommandCode SymbolCode(const char* text, int length);
// Special characters, comments and keywords.
CommandCode KeywordCode(const char* text, int length, bool math, int available = 0);
// Name without its backslash, at most 9 characters.
CommandCode KeywordCodeShort(const char* name, int length, bool math, int available = 0);
// Name without its backslash, 10 characters or more.
CommandCode KeywordCodeLong(const char* name, int length);

// --- Tables keyed by code ----------------------------------------------------

// Octal digits, first argument lowest: 1 braced, 2 parenthesised,
// 3 bracketed; +4 marks a moving argument. 0 when none is described.
std::uint32_t CommandArgPattern(int code);
bool IsKeptAsTeX(int code);
std::uint32_t CommandArgMask(int code);
int StarredFormCode(int code);
// Unicode combining mark (private-use points from U+E0C0 for the
// mathematics-only accents); 0 for codes that are not accents.
std::uint32_t AccentCombiningMark(int code);
bool IsLeftOrRight(int code);
bool IsAMSMathCode(int code);

// Reader feature bits set by LookupCommandCode.
namespace ReaderFeature {
constexpr std::uint32_t kTableOfContents = 0x02;
constexpr std::uint32_t kListOfFigures = 0x04;
constexpr std::uint32_t kListOfTables = 0x08;
constexpr std::uint32_t kReferences = 0x10;
constexpr std::uint32_t kCitations = 0x20;
constexpr std::uint32_t kBibliography = 0x40;
constexpr std::uint32_t kIndex = 0x80;
}  // namespace ReaderFeature

// The feature bit a code sets, 0 for most codes.
std::uint32_t FeatureFlagOfCode(int code);
// The reader's feature flags (FilterInfo slot 16 and the close's value);
// the reader's open resets them to 0.
std::uint32_t& ReaderFeatureFlags();

// --- The reader's definitions dictionary ------------------------------------

namespace DictionaryKind {
constexpr std::int32_t kMacro = 2;  // MacroRecord
constexpr std::int32_t kEnvironment = 3;  // EnvironmentDefinition
constexpr std::int32_t kTag = 6;  // TagDefinition
constexpr std::int32_t kAny = NameTable::kAnyTag;
}  // namespace DictionaryKind

// Base of every value the dictionary owns. The serial number orders the
// entries for scoping (Mark / RollBack).
struct DictionaryValue {
    virtual ~DictionaryValue() = default;
    std::uint32_t serial = 0;
};

// A user macro (\newcommand, \def, \EXPAND, \qnewcommand, \NOEXPAND).
struct MacroRecord : DictionaryValue {
    std::uint8_t keep = 0;  // 1: calls are kept as raw TeX
    int argumentCount = 0;  // 0..9
    bool firstOptional = false;  // the first argument is optional ([] may be empty)
    TextString defaultText;  // the optional argument's default
    TextString body;  // empty: none
    // The parameter text of a \def whose parameters are delimited ("#1."
    // of \def\upto#1.{[#1]}), whose calls are kept as written: a kept call
    // reaches to its last delimiter. Empty for the others.
    TextString parameterText;
    // Defined in the preamble or at the top of the body, where the
    // document keeps its definitions for the view (which shows what a kept
    // call prints by them).
    bool listed = false;
};

// An environment-like definition (\newtheorem, \newfield, \newenvironment,
// \newlist, \newverbatim). Argument texts are kept with their delimiters,
// each followed by a zero byte, in one text area.
struct EnvironmentDefinition : DictionaryValue {
    static constexpr int kSortTheorem = 1;
    static constexpr int kSortField = 2;
    static constexpr int kSortEnvironment = 3;
    static constexpr int kSortList = 4;
    static constexpr int kSortVerbatim = 6;

    int sort = 0;
    std::uint8_t flag = 0;
    int argumentOffsets[4] = {-1, -1, -1, -1};
    std::vector<char> text;

    // The argument's zero-terminated text, null when absent.
    const char* ArgumentText(int index) const;
    // Appends an argument (delimiters included) and records its offset.
    void SetArgument(int index, const char* argument, int length);
};

// A tag definition from \QTagDef.
struct TagDefinition : DictionaryValue {
    int number = 0;
    int argumentCount = 1;
    TextString options;  // empty: none
};

// A NameTable of 31 buckets, exact byte names, owning its values.
class ReaderDictionary {
public:
    ReaderDictionary();
    ~ReaderDictionary();
    ReaderDictionary(const ReaderDictionary&) = delete;
    ReaderDictionary& operator=(const ReaderDictionary&) = delete;

    // Stores the value under (name, kind), replacing an entry of the same
    // name and kind. False only for an empty name, a kind of kAny or no value.
    bool Add(const char* name, int length, std::int32_t kind, std::unique_ptr<DictionaryValue> value);
    // The value of (name, kind), null when absent; kind kAny matches any.
    DictionaryValue* Find(const char* name, int length, std::int32_t kind) const;
    bool Remove(const char* name, int length, std::int32_t kind);

    // A mark; RollBack removes every entry added after it.
    std::uint32_t Mark() const { return nextSerial_; }
    void RollBack(std::uint32_t mark);

    NameTable& Table() { return table_; }
    const NameTable& Table() const { return table_; }

private:
    NameTable table_;
    std::uint32_t nextSerial_ = 1;
};

// The reader's definitions dictionary: made by the reader's open, freed by
// its close; null while no reader is open.
ReaderDictionary* ReaderDefinitions();
ReaderDictionary& CreateReaderDefinitions();  // replaces any existing one
void FreeReaderDefinitions();

// Argument pattern of an environment's \begin line: built-in environments
// first, then the definitions dictionary (the entry found goes to
// *dictionaryValue when that is given; null when none).
std::uint32_t EnvironmentArgPattern(const char* name, int length, DictionaryValue** dictionaryValue);
