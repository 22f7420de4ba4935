// Lexing and parsing of one paragraph token of the HTML writer: the
// lexer's lists, the classification of control sequences by the command
// table, and the list changes that reductions make. The translator
// receives every reduction by its production number.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "CommandRecord.h"
#include "Reduction.h"

namespace webemit::grammar {

using writerframe::Span;
using writerframe::Symbols;

// Token kinds the translator and the tests name.
namespace Kind {
constexpr int kEof = 0;
constexpr int kError = -2;
constexpr int kOpenHeader = 51;
constexpr int kUnknownChar = 52;
constexpr int kNewline = 53;
constexpr int kSpace = 54;
constexpr int kLetter = 55;
constexpr int kUnknownCC = 81;
constexpr int kCs = 84;
constexpr int kCsRtRt = 88;
constexpr int kOper = 95;
constexpr int kUnknownCs = 96;
constexpr int kFrame = 137;
constexpr int kComment = 152;
constexpr int kWyrData = 153;
constexpr int kLiteral = 154;
constexpr int kVerbChar = 156;
constexpr int kTheEnd = 161;
constexpr int kNestedStuff = 167;
}  // namespace Kind

// The name of a token kind, for diagnostics ("SSLexTokenNotFound" for an
// unknown number).
const char* TokenName(int kind);

class ParseState {
public:
    // The text is copied; commands and sink may be null.
    ParseState(std::string_view text, const writerframe::CommandMap* commands, writerframe::ReductionSink* sink);

    void SetSink(writerframe::ReductionSink* sink) { sink_ = sink; }
    // Runs the parser to the end of the text; false when it stopped early.
    bool Parse();

    std::string_view Text(Span span) const;
    std::string_view Whole() const { return text_; }
    // The OR of the kind flags of every command met.
    int CommandFlags() const { return commandFlags_; }
    void AddCommandFlags(int flags) { commandFlags_ |= flags; }
    // Where the last token made begins.
    int LastTokenStart() const { return lastTokenStart_; }
    // The characters of a raw argument are being read.
    bool InRawArgument() const { return inRawArgument_; }

    // Used by the generated parser.
    int NextToken(Span& span);
    int Reduced(int production, const Span& span, int& lookahead, const int* values, const Span* spans, int count);

private:
    int Lex(Span& span);
    int ControlWord(std::string_view word);
    int Classify(std::string_view name);
    void ReplaceList(int list) { lists_.back() = list; }

    std::string text_;
    const char* cursor_ = nullptr;
    const char* limit_ = nullptr;
    const writerframe::CommandMap* commands_;
    writerframe::ReductionSink* sink_;
    std::vector<int> lists_{0};
    bool secondFlag_ = false;
    bool noClassification_ = false;
    bool inRawArgument_ = false;
    int commandFlags_ = 0;
    long verbatimLeft_ = 0;
    int lastTokenStart_ = 0;
};

// The number a text starts with: leading blanks skipped, an optional
// sign, then digits; 0 when no digit follows.
long LeadingNumber(std::string_view text);

}  // namespace webemit::grammar
