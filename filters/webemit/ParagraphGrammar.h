// Lexing and parsing of one paragraph token of the HTML writer: the
// lexer's lists, the classification of control sequences by the command
// table, and the list changes that reductions make. The translator
// receives every reduction by its production number.
#pragma once

#include <string>
#include <string_view>

#include "CommandRecord.h"
#include "ParagraphLexer.h"
#include "Reduction.h"

namespace webemit::grammar {

using writerframe::Span;
using writerframe::Symbols;

// Token kinds the translator and the tests name: the lexer's.
namespace Kind {
constexpr int kEof = writerframe::tok::kEof;
constexpr int kError = -2;
constexpr int kSpace = writerframe::tok::SPACE;
constexpr int kLetter = writerframe::tok::LETTER;
constexpr int kTheEnd = writerframe::tok::THEEND;
}  // namespace Kind

// The productions whose reduction changes what the lexer reads next, by the
// rule of Paragraph.y that hands over the number (R(n)); the numbers are the
// translator's too, so they stay as the grammar writes them.
namespace Production {
constexpr int kParaStart = 46;  // paraStart: before a nested paragraph's header
constexpr int kSpecialStart = 53;  // specialStart: before a frame's keys
constexpr int kVerbatimCount = 71;  // verbatimCount: the count of a kept text
constexpr int kBibTeX = 108;  // the QBIBTEX command with its two arguments
constexpr int kNestedStart = 156;  // nestedStart
constexpr int kNestedEnd = 157;  // nestedEnd
constexpr int kRawCommandCount = 225;  // rawCommandCount: the count of a raw command's text
constexpr int kVerbatimCharsNone = 226;  // verbatimChars: empty
constexpr int kVerbatimCharsMore = 227;  // verbatimChars: one more character
constexpr int kRawArg = 236;  // rawArg
constexpr int kLinkArg = 237;  // linkArg
constexpr int kRawStart = 238;  // rawStart
constexpr int kRawEnd = 239;  // rawEnd
}  // namespace Production

// The name of a token kind, for diagnostics ("SSLexTokenNotFound" for an
// unknown number).
inline const char* TokenName(int kind) { return writerframe::ParagraphTokenName(kind); }

class ParseState {
public:
    // The text is copied; commands and sink may be null.
    ParseState(std::string_view text, const writerframe::CommandMap* commands, writerframe::ReductionSink* sink);

    void SetSink(writerframe::ReductionSink* sink) { sink_ = sink; }
    // Runs the parser to the end of the text; false when it stopped early.
    bool Parse();

    std::string_view Text(Span span) const { return lexer_.Text(span); }
    std::string_view Whole() const { return lexer_.Whole(); }
    // The OR of the kind flags of every command met.
    int CommandFlags() const { return lexer_.CommandFlags(); }
    void AddCommandFlags(int flags) { lexer_.AddCommandFlags(flags); }
    // Where the last token made begins.
    int LastTokenStart() const { return lexer_.LastTokenStart(); }
    // The characters of a raw argument are being read.
    bool InRawArgument() const { return lexer_.InRawArgument(); }

    // Used by the generated parser.
    int NextToken(Span& span);
    int Reduced(int production, const Span& span, int& lookahead, const int* values, const Span* spans, int count);

private:
    writerframe::ParagraphLexer lexer_;
    writerframe::ReductionSink* sink_;
};

using writerframe::LeadingNumber;

}  // namespace webemit::grammar
