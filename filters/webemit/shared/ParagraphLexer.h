// The lexer of a paragraph token of the export filters: one set of lists,
// one numbering of the tokens and one classification of control sequences
// by a filter's command table, for the portable LaTeX writer's grammar and
// the web page writer's. Where the two grammars read a paragraph apart
// (the header's opening, starred control words, control symbols), the
// grammar's LexerRules say which reading it takes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CommandRecord.h"
#include "Reduction.h"

namespace writerframe {

namespace tok {
#define LW_PARAGRAPH_TOKEN(name, number) constexpr int name = number;
#include "ParagraphTokens.def"
#undef LW_PARAGRAPH_TOKEN
constexpr int kEof = 0;
}  // namespace tok

// The name of a token (a control word the lexer knows by name as "\name"),
// for diagnostics; "SSLexTokenNotFound" for a number that is none.
const char* ParagraphTokenName(int kind);

// The lists of the lexer: what it reads next.
namespace lexlist {
constexpr int kStart = 0;  // the paragraph's first characters
constexpr int kBody = 1;  // the text in the editor's markup
constexpr int kBlanks = 2;  // blanks after a control word (skipped)
constexpr int kVerbatim = 3;  // the counted characters of a short verbatim
constexpr int kAddress = 4;  // a link's address, character by character
constexpr int kAttributes = 5;  // the header's attributes
constexpr int kFrameKeys = 6;  // a frame's keys and values
constexpr int kNested = 7;  // nested raw text, in runs
}  // namespace lexlist

struct LexerRules {
    // The header's opening ("NNN<") is a token of the grammar; otherwise it
    // is skipped.
    bool headerToken = false;
    // A control word takes the stars after it (\section* is one word).
    bool starredWords = false;
    // A control symbol (\, or \;) is looked up in the command table;
    // otherwise it is UNKNOWNCC.
    bool classifySymbols = false;
    // The web page's own control words (\HTMLButton, \CustomNote, \TEXUX)
    // are tokens of the grammar.
    bool pageWords = false;
    // The token of a character the start, the header or a frame's keys
    // cannot hold.
    int strayKind = tok::UNKNOWNCHAR;
};

// The command table hashed by name, its keys viewing the table's own: the
// lexer and the translation look up every control word.
using CommandIndex = std::unordered_map<std::string_view, const CommandRecord*>;
CommandIndex IndexCommands(const CommandMap& commands);

class ParagraphLexer {
public:
    // The text is copied; commands may be null.
    ParagraphLexer(std::string_view text, const CommandMap* commands, LexerRules rules);

    // The next token and its span. runs: the parser takes a run of letters
    // as one LETTER token here (1), and a blank and a run (2).
    int Next(Span& span, int runs = 0);

    std::string_view Text(Span span) const;
    std::string_view Whole() const { return text_; }

    // Looks the commands up here rather than in the table (the index of
    // that same table).
    void SetCommandIndex(const CommandIndex* index) { index_ = index; }
    // The OR of the kind flags of every command met.
    int CommandFlags() const { return commandFlags_; }
    void AddCommandFlags(int flags) { commandFlags_ |= flags; }
    // Control words are not classified by the table (raw arguments).
    void SetNoClassification(bool on) { noClassification_ = on; }
    // The characters of a raw argument (a link's address, a label) are
    // being read: a "%" is a character there, not a comment.
    void SetRawArgument(bool on) { noClassification_ = rawArgument_ = on; }
    bool InRawArgument() const { return rawArgument_; }

    void ReplaceList(int list) { lists_.back() = list; }
    void PushList(int list) { lists_.push_back(list); }
    void PopList()
    {
        if (lists_.size() > 1) lists_.pop_back();
    }

    // A short verbatim's count of characters (the text of its count
    // argument) starts the verbatim list; a count of 0 leaves it.
    void StartVerbatim(std::string_view count);
    // The parser took a character of the verbatim text: the reader counts
    // bytes, so a character of several (UTF-8) counts as many.
    void CountVerbatimCharacter();

    // Where the last token begins; whether it was a blank; whether it was a
    // run of letters that began with a blank.
    int LastTokenStart() const { return lastTokenStart_; }
    bool LastWasSpace() const { return lastWasSpace_; }
    bool BlankRun() const { return blankRun_; }

private:
    int Lex(Span& span, int runs);
    int ControlWord(std::string_view word);
    int Classify(std::string_view name);

    std::string text_;
    const char* cursor_ = nullptr;
    const char* limit_ = nullptr;
    const CommandMap* commands_;
    const CommandIndex* index_ = nullptr;
    LexerRules rules_;
    std::vector<int> lists_{lexlist::kStart};
    bool noClassification_ = false;
    bool rawArgument_ = false;
    bool lastWasSpace_ = false;
    bool blankRun_ = false;
    int commandFlags_ = 0;
    long verbatimLeft_ = 0;
    std::int32_t lastTokenStart_ = 0;
    std::int32_t lastTokenBytes_ = 1;
};

// The number a text starts with: leading blanks skipped, an optional
// sign, then digits; 0 when no digit follows.
long LeadingNumber(std::string_view text);

}  // namespace writerframe
