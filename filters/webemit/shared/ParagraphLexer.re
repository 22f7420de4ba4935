// The paragraph lexer of the export filters (see ParagraphLexer.h).
#include "ParagraphLexer.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "AsciiText.h"
#include "CommandTable.h"
#include "OutputText.h"

namespace writerframe {

namespace {

struct NamedKind {
    const char* name;
    int kind;
    // Only the web page's grammar has this word.
    bool page = false;
};

// Control words the grammars know by name.
constexpr NamedKind kControlWords[] = {
    {"UNICODE", tok::UNICODE}, {"U", tok::U}, {"QTR", tok::QTR}, {"QTO", tok::QTO}, {"Qct", tok::Qct},
    {"Qcb", tok::Qcb}, {"Qlt", tok::Qlt}, {"Qlb", tok::Qlb}, {"limits", tok::LIMITS},
    {"nolimits", tok::NOLIMITS}, {"left", tok::LEFT}, {"right", tok::RIGHT}, {"hline", tok::HLINE},
    {"cline", tok::CLINE}, {"root", tok::ROOT}, {"of", tok::OF}, {"newtheorem", tok::NEWTHEOREM},
    {"QTagDef", tok::QTagDef}, {"HYPERREF", tok::HYPERREF}, {"HREF", tok::HREF},
    {"HREFTOLABEL", tok::HREFTOLABEL}, {"HYPERLINK", tok::HYPERLINK}, {"HYPERTARGET", tok::HYPERTARGET},
    {"HYPERDEF", tok::HYPERDEF}, {"ZKSHYPERREF", tok::ZKSHYPERREF}, {"HTMLButton", tok::HTMLButton, true},
    {"QIT", tok::QIT}, {"QES", tok::QES}, {"QLI", tok::QLI}, {"QLN", tok::QLN}, {"QLS", tok::QLS},
    {"QBI", tok::QBI}, {"special", tok::SPECIAL}, {"EQN", tok::EQN}, {"RD", tok::RD}, {"CELL", tok::CELL},
    {"TABLE", tok::TABLE}, {"MATRIX", tok::MATRIX}, {"VR", tok::VR}, {"HR", tok::HR}, {"FRAME", tok::FRAME},
    {"QTv", tok::QTv}, {"QTvs", tok::QTvs}, {"QCOM", tok::QCOM}, {"PARA", tok::PARA},
    {"FOOTNOTE", tok::FOOTNOTE}, {"CustomNote", tok::CustomNote, true}, {"marginpar", tok::MARGINPAR},
    {"qExtCall", tok::QEXTCALL}, {"QBIBTEX", tok::QBIBTEX}, {"Sp", tok::Sp}, {"Sb", tok::Sb},
    {"symbol", tok::SYMBOL}, {"@setsize", tok::SETSIZE}, {"lbrack", tok::LBRACK}, {"rbrack", tok::RBRACK},
    {"TEXUX", tok::TEXUX, true},
};

const NamedKind* FindControlWord(std::string_view name)
{
    static const std::unordered_map<std::string_view, const NamedKind*> kinds = [] {
        std::unordered_map<std::string_view, const NamedKind*> m;
        for (const NamedKind& k : kControlWords) m.emplace(k.name, &k);
        return m;
    }();
    auto it = kinds.find(name);
    return it == kinds.end() ? nullptr : it->second;
}

}  // namespace

const char* ParagraphTokenName(int kind)
{
    static const std::map<int, std::string> names = [] {
        std::map<int, std::string> m = {{-2, "%error"}, {-1, "eof"}, {0, "eof"}};
#define LW_PARAGRAPH_TOKEN(name, number) m.emplace(number, #name);
#include "ParagraphTokens.def"
#undef LW_PARAGRAPH_TOKEN
        // Diagnostics name the characters and control words as they stand.
        const std::map<int, const char*> shown = {
            {tok::LBRACKET, "["}, {tok::RBRACKET, "]"}, {tok::PLUS, "+"}, {tok::MINUS, "-"},
            {tok::DOT, "."}, {tok::STAR, "*"}, {tok::BAR, "|"}, {tok::AT, "@"}, {tok::AMP, "&"},
            {tok::EQUALS, "="}, {tok::LPAREN, "("}, {tok::RPAREN, ")"}, {tok::COMMA, ","},
            {tok::LESS, "<"}, {tok::GREATER, ">"}, {tok::DOLLAR, "$"}, {tok::LBRACE, "{"},
            {tok::RBRACE, "}"}, {tok::HASH, "#"}, {tok::CARET, "^"}, {tok::UNDERSCORE, "_"},
            {tok::ESC_LBRACE, "\\{"}, {tok::ESC_RBRACE, "\\}"}, {tok::SEMICOLON, ";"},
        };
        for (const auto& [kind, text] : shown) m[kind] = text;
        for (const NamedKind& k : kControlWords) m[k.kind] = std::string("\\") + k.name;
        return m;
    }();
    auto it = names.find(kind);
    return it == names.end() ? "SSLexTokenNotFound" : it->second.c_str();
}

long LeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '{')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), 1L << 30);
    return negative ? -value : value;
}

CommandIndex IndexCommands(const CommandMap& commands)
{
    CommandIndex index(commands.size() * 2);
    for (const auto& [name, record] : commands) index.emplace(name, record.get());
    return index;
}

ParagraphLexer::ParagraphLexer(std::string_view text, const CommandMap* commands, LexerRules rules)
    : text_(text), commands_(commands), rules_(rules)
{
    cursor_ = text_.c_str();
    limit_ = cursor_ + text_.size();
}

std::string_view ParagraphLexer::Text(Span span) const
{
    const auto size = static_cast<std::int32_t>(text_.size());
    const std::int32_t b = std::clamp<std::int32_t>(span.begin, 0, size);
    const std::int32_t e = std::clamp<std::int32_t>(span.end, b, size);
    return std::string_view(text_).substr(static_cast<std::size_t>(b), static_cast<std::size_t>(e - b));
}

void ParagraphLexer::StartVerbatim(std::string_view count)
{
    verbatimLeft_ = std::max(0L, LeadingNumber(count));
    if (verbatimLeft_ > 0) ReplaceList(lexlist::kVerbatim);
}

void ParagraphLexer::CountVerbatimCharacter()
{
    const long bytes = std::max<long>(1, lastTokenBytes_);
    if (verbatimLeft_ > 0 && (verbatimLeft_ = std::max(0L, verbatimLeft_ - bytes)) == 0) ReplaceList(lexlist::kBody);
}

int ParagraphLexer::Next(Span& span, int runs)
{
    blankRun_ = false;
    const int kind = Lex(span, runs);
    lastTokenStart_ = span.begin;
    lastTokenBytes_ = span.end - span.begin;
    lastWasSpace_ = kind == tok::SPACE;
    return kind;
}

int ParagraphLexer::Classify(std::string_view name)
{
    const int unknown =
        name.size() == 2 && !asciitext::IsLetter(name[1]) && name[1] != '@' ? tok::UNKNOWNCC : tok::UNKNOWNCS;
    if (!commands_) return unknown;
    const CommandRecord* record = nullptr;
    if (index_) {
        if (auto it = index_->find(name); it != index_->end()) record = it->second;
    } else if (auto it = commands_->find(name); it != commands_->end()) {
        record = it->second.get();
    }
    if (!record) return unknown;
    commandFlags_ |= record->flags;
    if (noClassification_) return unknown;
    if (record->symbol) return tok::LETTER;
    return CommandTokenKind(*record, unknown);
}

int ParagraphLexer::ControlWord(std::string_view word)
{
    const NamedKind* named = FindControlWord(word.substr(1));
    const int kind = named && (rules_.pageWords || !named->page) ? named->kind : Classify(word);
    // White space after a control word is not text, except after \FRAME,
    // whose arguments follow.
    // \@ is a control symbol: TeX keeps the blank after it ("kris\@ diku").
    if (kind != tok::FRAME && word != "\\@") PushList(lexlist::kBlanks);
    return kind;
}

int ParagraphLexer::Lex(Span& span, int runs)
{
    const char* marker = nullptr;
    for (;;) {
        const char* start = cursor_;
        auto token = [&](int kind) {
            span.begin = static_cast<std::int32_t>(start - text_.c_str());
            span.end = static_cast<std::int32_t>(cursor_ - text_.c_str());
            return kind;
        };
        const int list = lists_.back();
        /*!re2c
        re2c:define:YYCTYPE = "unsigned char";
        re2c:define:YYCURSOR = cursor_;
        re2c:define:YYMARKER = marker;
        re2c:define:YYLIMIT = limit_;
        re2c:yyfill:enable = 0;
        re2c:eof = 0;
        re2c:api:style = free-form;
        utf8 = [\xc0-\xff][\x80-\xbf]*;
        */
        if (list == lexlist::kStart) {
            /*!re2c
            [0-9]{3} "<"   {
                ReplaceList(lexlist::kAttributes);
                if (!rules_.headerToken) continue;
                return token(tok::OPENHEADER);
            }
            utf8 | [^]     { return token(rules_.strayKind); }
            $              { return token(tok::kEof); }
            */
        } else if (list == lexlist::kBlanks) {
            while (cursor_ < limit_ && (*cursor_ == ' ' || *cursor_ == '\t' || *cursor_ == '\n' || *cursor_ == '\r'))
                ++cursor_;
            lists_.pop_back();
            continue;
        } else if (list == lexlist::kVerbatim) {
            /*!re2c
            utf8 | [^]     { return token(tok::VERBCHAR); }
            $              { return token(tok::kEof); }
            */
        } else if (list == lexlist::kAddress) {
            /*!re2c
            "{"            { return token(tok::LBRACE); }
            "}"            { return token(tok::RBRACE); }
            "%\n"          { return token(tok::COMMENT); }
            "%" [0-9]+     { return token(tok::URLCHAR); }
            utf8 | [^]     { return token(tok::URLCHAR); }
            $              { return token(tok::kEof); }
            */
        } else if (list == lexlist::kAttributes) {
            /*!re2c
            [\t\n\r ]                  { continue; }
            [A-Za-z][A-Za-z0-9]*       { return token(tok::IDENT); }
            "\"" [^"\x00]* "\""        { return token(tok::ATTRIBSTR); }
            "="                        { return token(tok::EQUALS); }
            ">"                        { ReplaceList(lexlist::kBody); return token(tok::THEEND); }
            utf8 | [^]                 { return token(rules_.strayKind); }
            $                          { return token(tok::kEof); }
            */
        } else if (list == lexlist::kFrameKeys) {
            /*!re2c
            " "                        { continue; }
            "TRUE" | "FALSE"           { return token(tok::VALUE); }
            [A-Za-z][A-Za-z0-9_-]*     { return token(tok::KEY); }
            "\"" [^"\x00]* "\"" | "'" [^'\x00]* "'"   { return token(tok::VALUE); }
            [+-]? [0-9]+ ("." [0-9]+)? ([A-Za-z]{2})? { return token(tok::VALUE); }
            ";"                        { return token(tok::SEMICOLON); }
            "{"                        { return token(tok::LBRACE); }
            "}"                        { ReplaceList(lexlist::kBody); return token(tok::RBRACE); }
            "\\TEXUX"                  { return token(tok::TEXUX); }
            utf8 | [^]                 { return token(rules_.strayKind); }
            $                          { return token(tok::kEof); }
            */
        } else if (list == lexlist::kNested) {
            // Runs of ordinary characters make one token: the translation
            // writes each as it stands, so the text is the same. A
            // backslash takes the character after it ("\\}" is a line break
            // and a closing brace), and a comment runs to its line's end:
            // its braces are not counted, as TeX does not count them.
            /*!re2c
            [^\\{}%\x00]+ | "\\" [\\{}%]? { return token(tok::NESTEDSTUFF); }
            "%" [^\r\n\x00]*           { return token(tok::NESTEDSTUFF); }
            [\x00]                     { return token(tok::NESTEDSTUFF); }
            "{"                        { return token(tok::LBRACE); }
            "}"                        { return token(tok::RBRACE); }
            $                          { return token(tok::kEof); }
            */
        } else {
            const bool blank = *cursor_ == ' ' || *cursor_ == '\t';
            if (list == lexlist::kBody &&
                (((runs & 1) && asciitext::IsLetter(*cursor_)) || ((runs & 2) && blank && asciitext::IsLetter(cursor_[1])))) {
                blankRun_ = blank;
                do ++cursor_;
                while (cursor_ < limit_ && asciitext::IsLetter(*cursor_));
                return token(tok::LETTER);
            }
            /*!re2c
            [A-Za-z]                   { return token(tok::LETTER); }
            [0-9]                      { return token(tok::DIGIT); }
            [\t ]                      { return token(tok::SPACE); }
            "\r\n" | "\n\r" | "\r" | "\n" { return token(tok::NEWLINE); }
            "\""  { return token(tok::DQUOTE); }
            "#"   { return token(tok::HASH); }
            "$"   { return token(tok::DOLLAR); }
            "&"   { return token(tok::AMP); }
            "'"   { return token(tok::SRQUOTE); }
            "("   { return token(tok::LPAREN); }
            ")"   { return token(tok::RPAREN); }
            "*"   { return token(tok::STAR); }
            "+"   { return token(tok::PLUS); }
            ","   { return token(tok::COMMA); }
            "-"   { return token(tok::MINUS); }
            "."   { return token(tok::DOT); }
            "<"   { return token(tok::LESS); }
            "="   { return token(tok::EQUALS); }
            ">"   { return token(tok::GREATER); }
            "@"   { return token(tok::AT); }
            "["   { return token(tok::LBRACKET); }
            "]"   { return token(tok::RBRACKET); }
            "^"   { return token(tok::CARET); }
            "_"   { return token(tok::UNDERSCORE); }
            "`"   { return token(tok::SLQUOTE); }
            "{"   { return token(tok::LBRACE); }
            "|"   { return token(tok::BAR); }
            "}"   { return token(tok::RBRACE); }
            "\\{" { return token(tok::ESC_LBRACE); }
            "\\}" { return token(tok::ESC_RBRACE); }
            "\\UNICODE[m]" { PushList(lexlist::kBlanks); return token(tok::UNICODE); }
            "\\" [@A-Za-z]+ "*"* {
                // Without starred words the stars are characters of their
                // own, read next.
                if (!rules_.starredWords)
                    while (cursor_[-1] == '*') --cursor_;
                return token(ControlWord(std::string_view(start, static_cast<std::size_t>(cursor_ - start))));
            }
            "\\" (utf8 | [^\x00]) {
                if (!rules_.classifySymbols) return token(tok::UNKNOWNCC);
                return token(Classify(std::string_view(start, static_cast<std::size_t>(cursor_ - start))));
            }
            "\\"  { return token(tok::UNKNOWNCHAR); }
            "%WYRDATA" [^\n\x00]* { return token(tok::WYRDATA); }
            "%" [^\n\x00]* {
                // In a raw argument (a link's address, a label) the sign is
                // a character: the editor writes "%20" there as it stands,
                // and a comment would run over the argument's closing brace.
                if (rawArgument_) {
                    cursor_ = start + 1;
                    return token(tok::UNKNOWNCHAR);
                }
                // A literal block runs from "%LITERAL" to the first
                // "ENDLITERAL", over lines; the longer of it and the
                // comment line wins, the literal on a tie.
                const std::string_view line(start, static_cast<std::size_t>(cursor_ - start));
                if (line.rfind("%LITERAL", 0) == 0) {
                    const char* from = start + 8;
                    const char* end =
                        static_cast<const char*>(memmem(from, static_cast<std::size_t>(limit_ - from), "ENDLITERAL", 10));
                    if (end && end + 10 >= cursor_) {
                        cursor_ = end + 10;
                        return token(tok::LITERAL);
                    }
                }
                return token(tok::COMMENT);
            }
            utf8 | [^]            { return token(tok::UNKNOWNCHAR); }
            $                     { return token(tok::kEof); }
            */
        }
    }
}

}  // namespace writerframe
