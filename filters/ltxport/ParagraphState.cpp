// The portable LaTeX writer's paragraph parse: the shared paragraph lexer
// read as this grammar reads it, and the lexer's list changes that this
// grammar's reductions make.
#include <map>

#include "ParagraphGrammar.h"
#include "Paragraph.tab.hpp"

namespace ltxport::grammar {

namespace {

// The portable writer's grammar skips the header's opening, reads a star
// after a control word as a character of its own and takes every control
// symbol as unknown: the command table names words only.
constexpr writerframe::LexerRules kRules{};

}  // namespace

int TagKind(std::string_view tag)
{
    static const std::map<std::string_view, int> kinds = {
        {"Body Text", 0},      {"part", 1},         {"chapter", 1},       {"section", 1},    {"subsection", 1}, {"subsubsection", 1},
        {"paragraph", 1},      {"subparagraph", 1}, {"part*", 1},         {"chapter*", 1},   {"section*", 1},   {"subsection*", 1},
        {"subsubsection*", 1}, {"paragraph*", 1},   {"subparagraph*", 1}, {"verbatim", 2},   {"quote", 3},      {"quotation", 3},
        {"center", 3},         {"verse", 3},        {"flushleft", 3},     {"flushright", 3},
    };
    auto it = kinds.find(tag);
    return it == kinds.end() ? 0 : it->second;
}

ParseState::ParseState(std::string_view text, const writerframe::CommandMap* commands, ReductionSink* sink)
    : lexer_(text, commands, kRules), sink_(sink)
{}

int ParseState::NextToken(Span& span, int runs)
{
    int kind = lexer_.Next(span, runs);
    if (kind == Kind::kTheEnd) {
        lastTheEndSuppressed_ = suppress_;
        if (section_ && !suppress_) kind = Kind::kTheEndSec;
        suppress_ = false;
    }
    return kind;
}

int ParseState::Reduced(int production, const Span& span, int& lookahead, const int* values, const Span* spans, int count)
{
    using namespace writerframe::lexlist;
    // A run that begins with a blank is, to the translation, the blank
    // that comes next.
    lookahead_ = lookahead == Kind::kLetter && lexer_.BlankRun() ? Kind::kSpace : lookahead;
    switch (production) {
    case Production::kAttribute: {
        std::string_view attribute = Text(span);
        const auto eq = attribute.find('=');
        const std::string_view name = attribute.substr(0, eq);
        std::string_view value = eq == std::string_view::npos ? "" : attribute.substr(eq + 1);
        while (!value.empty() && value.front() != '"') value.remove_prefix(1);
        if (value.size() >= 2) value = value.substr(1, value.size() - 2);
        if (name.substr(0, name.find_first_of(" \t\r\n")) == "tag") {
            tag_ = value;
            section_ = TagKind(tag_) == 1;
            if (lookahead == K_THEEND && section_ && !lastTheEndSuppressed_) lookahead = K_THEEND_SEC;
        }
        break;
    }
    case Production::kParaStart:
        lexer_.ReplaceList(kStart);
        suppress_ = true;
        break;
    case Production::kSpecialStart: lexer_.ReplaceList(kFrameKeys); break;
    case Production::kVerbatimCount:
    case Production::kRawCommandCount: lexer_.StartVerbatim(Text(span)); break;
    // Each step counts the lookahead, a character of the kept text.
    case Production::kVerbatimCharsNone:
    case Production::kVerbatimCharsMore: lexer_.CountVerbatimCharacter(); break;
    case Production::kNestedStart: lexer_.PushList(kNested); break;
    case Production::kNestedEnd: lexer_.PopList(); break;
    case Production::kUrlStart: lexer_.ReplaceList(kAddress); break;
    case Production::kUrlEnd: lexer_.ReplaceList(kBody); break;
    default: break;
    }
    if (!sink_) return -1;
    return sink_->Reduce(production, span, Symbols{values, spans, count});
}

bool ParseState::Parse() { return ltxparparse(*this) == 0; }

}  // namespace ltxport::grammar
