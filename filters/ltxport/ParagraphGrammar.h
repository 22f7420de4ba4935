// Lexing and parsing of one paragraph token: the lexer's lists, the
// retyping of control sequences by the command table, and the list
// changes that reductions make. The translator receives every reduction
// by its production number with the span of text it covers.
#pragma once

#include <string>
#include <string_view>

#include "CommandRecord.h"
#include "ParagraphLexer.h"
#include "Reduction.h"

namespace ltxport::grammar {

using writerframe::ReductionSink;
using writerframe::Span;
using writerframe::Symbols;

// Token kinds the translator and the tests name: the lexer's.
namespace Kind {
constexpr int kEof = writerframe::tok::kEof;
constexpr int kSpace = writerframe::tok::SPACE;
constexpr int kLetter = writerframe::tok::LETTER;
constexpr int kTheEndSec = writerframe::tok::THEEND_SEC;
constexpr int kTheEnd = writerframe::tok::THEEND;
}  // namespace Kind

// The productions whose reduction changes what the lexer reads next, by the
// rule of Paragraph.y that hands over the number (R(n)); the numbers are the
// translator's too, so they stay as the grammar writes them.
namespace Production {
constexpr int kAttribute = 11;  // attribute: IDENT = "value" of the header
constexpr int kParaStart = 37;  // paraStart: before a nested paragraph's header
constexpr int kSpecialStart = 45;  // specialStart: before a frame's keys
constexpr int kVerbatimCount = 63;  // verbatimCount: the count of a kept text
constexpr int kNestedStart = 148;  // nestedStart
constexpr int kNestedEnd = 149;  // nestedEnd
constexpr int kRawCommandCount = 218;  // rawCommandCount: the count of a raw command's text
constexpr int kVerbatimCharsNone = 219;  // verbatimChars: empty
constexpr int kVerbatimCharsMore = 220;  // verbatimChars: one more character
constexpr int kUrlStart = 234;  // urlStart
constexpr int kUrlEnd = 235;  // urlEnd
}  // namespace Production

// Tag kinds: 0 plain, 1 sectioning, 2 verbatim, 3 environment; a tag not
// in the table is plain.
int TagKind(std::string_view tag);

// The name of a token kind, for diagnostics.
inline const char* DocumentTokenName(int kind) { return writerframe::ParagraphTokenName(kind); }

using writerframe::CommandIndex;
using writerframe::IndexCommands;

class ParseState {
public:
    // The text is copied; commands and sink may be null.
    ParseState(std::string_view text, const writerframe::CommandMap* commands, ReductionSink* sink);

    void SetSink(ReductionSink* sink) { sink_ = sink; }
    // Looks the commands up here rather than in the table (the index of
    // that same table).
    void SetCommandIndex(const CommandIndex* index) { lexer_.SetCommandIndex(index); }
    // Runs the parser to the end of the text; false on a syntax error.
    bool Parse();

    std::string_view Text(Span span) const { return lexer_.Text(span); }
    std::string_view ParagraphTag() const { return tag_; }
    int CommandFlags() const { return lexer_.CommandFlags(); }
    bool LastTokenWasSpace() const { return lexer_.LastWasSpace(); }
    // Switches the lexer's no-classification flag (raw arguments).
    void SetNoClassification(bool on) { lexer_.SetNoClassification(on); }

    // Used by the generated parser. runs: the parser takes a run of
    // letters as one LETTER token here (1), and a blank and a run (2).
    int NextToken(Span& span, int runs = 0);
    int Reduced(int production, const Span& span, int& lookahead, const int* values, const Span* spans, int count);
    // The token read ahead when the last reduction ran (0 at the end).
    int Lookahead() const { return lookahead_; }

private:
    writerframe::ParagraphLexer lexer_;
    ReductionSink* sink_;
    std::string tag_;
    bool section_ = false;
    bool suppress_ = false;
    bool lastTheEndSuppressed_ = false;
    int lookahead_ = 0;
};

}  // namespace ltxport::grammar
