// Lexing and parsing of one paragraph token: the lexer's lists, the
// retyping of control sequences by the command table, and the list
// changes that reductions make. The translator receives every reduction
// by its production number with the span of text it covers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CommandRecord.h"
#include "Reduction.h"

namespace ltxport::grammar {

using writerframe::ReductionSink;
using writerframe::Span;
using writerframe::Symbols;

// Token kinds the translator and the tests name.
namespace Kind {
constexpr int kEof = 0;
constexpr int kUnknownChar = 52;
constexpr int kSpace = 54;
constexpr int kLetter = 55;
constexpr int kUnknownCC = 81;
constexpr int kCs = 84;
constexpr int kOper = 95;
constexpr int kUnknownCs = 96;
constexpr int kFrame = 136;
constexpr int kComment = 150;
constexpr int kVerbChar = 154;
constexpr int kUrlChar = 155;
constexpr int kTheEndSec = 159;
constexpr int kTheEnd = 160;
}  // namespace Kind

// Tag kinds: 0 plain, 1 sectioning, 2 verbatim, 3 environment; a tag not
// in the table is plain.
int TagKind(std::string_view tag);

// The name of a token kind, for diagnostics.
const char* DocumentTokenName(int kind);

// The command table hashed by name, its keys viewing the table's own: the
// lexer and the translation look up every control word.
using CommandIndex = std::unordered_map<std::string_view, const writerframe::CommandRecord*>;
CommandIndex IndexCommands(const writerframe::CommandMap& commands);

class ParseState {
public:
    // The text is copied; commands and sink may be null.
    ParseState(std::string_view text, const writerframe::CommandMap* commands, ReductionSink* sink);

    void SetSink(ReductionSink* sink) { sink_ = sink; }
    // Looks the commands up here rather than in the table (the index of
    // that same table).
    void SetCommandIndex(const CommandIndex* index) { index_ = index; }
    // Runs the parser to the end of the text; false on a syntax error.
    bool Parse();

    std::string_view Text(Span span) const;
    std::string_view ParagraphTag() const { return tag_; }
    int CommandFlags() const { return commandFlags_; }
    bool LastTokenWasSpace() const { return lastWasSpace_; }
    void SetNoClassification(bool on) { noClassification_ = on; }

    // Used by the generated parser. runs: the parser takes a run of
    // letters as one LETTER token here (1), and a blank and a run (2).
    int NextToken(Span& span, int runs = 0);
    int Reduced(int production, const Span& span, int& lookahead, const int* values, const Span* spans, int count);
    // The token read ahead when the last reduction ran (0 at the end).
    int Lookahead() const { return lookahead_; }
    // Switches the lexer's no-classification flag (raw arguments).

private:
    int Lex(Span& span, int runs);
    int ControlWord(std::string_view word);
    int Classify(std::string_view name);
    void ReplaceList(int list) { lists_.back() = list; }

    std::string text_;
    const char* cursor_ = nullptr;
    const char* limit_ = nullptr;
    const writerframe::CommandMap* commands_;
    const CommandIndex* index_ = nullptr;
    ReductionSink* sink_;
    std::vector<int> lists_{0};
    std::string tag_;
    bool section_ = false;
    bool suppress_ = false;
    bool lastTheEndSuppressed_ = false;
    bool noClassification_ = false;
    bool lastWasSpace_ = false;
    int commandFlags_ = 0;
    long verbatimLeft_ = 0;
    // The bytes of the token lexed last.
    std::int32_t lastTokenBytes_ = 1;
    int lookahead_ = 0;
    // The token lexed last is a run of letters after a blank.
    bool blankRun_ = false;
};

}  // namespace ltxport::grammar
