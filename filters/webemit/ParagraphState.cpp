// The web page writer's paragraph parse: the shared paragraph lexer read
// as this grammar reads it, and the lexer's list changes that this
// grammar's reductions make.
#include "ParagraphGrammar.h"
#include "Paragraph.tab.hpp"

namespace webemit::grammar {

namespace {

// The page's grammar reads the header's opening as a token, a starred
// control word as one word, control symbols through the command table and
// its own control words; a character out of place stops the parse.
constexpr writerframe::LexerRules kRules{true, true, true, true, Kind::kError};

}  // namespace

ParseState::ParseState(std::string_view text, const writerframe::CommandMap* commands, writerframe::ReductionSink* sink)
    : lexer_(text, commands, kRules), sink_(sink)
{}

int ParseState::NextToken(Span& span)
{
    const int kind = lexer_.Next(span);
    return kind < 0 ? W_WEBPARUNDEF : kind;
}

int ParseState::Reduced(int production, const Span& span, int& lookahead, const int* values, const Span* spans, int count)
{
    using namespace writerframe::lexlist;
    (void)lookahead;
    switch (production) {
    case Production::kParaStart:
        // The nested paragraph begins with its own header.
        lexer_.ReplaceList(kStart);
        break;
    case Production::kSpecialStart: lexer_.ReplaceList(kFrameKeys); break;
    case Production::kVerbatimCount:
    case Production::kRawCommandCount: lexer_.StartVerbatim(Text(span)); break;
    // Each step counts the lookahead, a character of the kept text.
    case Production::kVerbatimCharsNone:
    case Production::kVerbatimCharsMore: lexer_.CountVerbatimCharacter(); break;
    case Production::kBibTeX: lexer_.AddCommandFlags(writerframe::CommandFlag::kBibliography); break;
    case Production::kNestedStart: lexer_.PushList(kNested); break;
    case Production::kNestedEnd: lexer_.PopList(); break;
    case Production::kRawStart: lexer_.SetRawArgument(true); break;
    case Production::kRawArg:
    case Production::kLinkArg:
    case Production::kRawEnd: lexer_.SetRawArgument(false); break;
    default: break;
    }
    if (!sink_) return -1;
    return sink_->Reduce(production, span, Symbols{values, spans, count});
}

bool ParseState::Parse() { return webparparse(*this) == 0; }

}  // namespace webemit::grammar
