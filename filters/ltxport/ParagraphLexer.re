// Lexer of paragraph tokens. Lists: 0 paragraph start, 1 body, 2 white
// space after a control word, 3 verbatim characters, 4 address
// characters, 5 header attributes, 6 frame keys, 7 nested raw text.
#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include "CommandTable.h"
#include "ParagraphGrammar.h"
#include "Paragraph.tab.hpp"

namespace ltxport::grammar {

namespace {

struct NamedKind {
    const char* name;
    int kind;
};

// Control words the grammar knows by name.
constexpr NamedKind kControlWords[] = {
    {"UNICODE", 97}, {"U", 98}, {"QTR", 99}, {"QTO", 100}, {"Qct", 101}, {"Qcb", 102},
    {"Qlt", 103}, {"Qlb", 104}, {"limits", 105}, {"nolimits", 106}, {"left", 107},
    {"right", 108}, {"hline", 109}, {"cline", 110}, {"root", 111}, {"of", 112},
    {"newtheorem", 113}, {"QTagDef", 114}, {"HYPERREF", 115}, {"HREF", 116},
    {"HREFTOLABEL", 117}, {"HYPERLINK", 118}, {"HYPERTARGET", 119}, {"HYPERDEF", 120},
    {"ZKSHYPERREF", 121}, {"QIT", 122}, {"QES", 123}, {"QLI", 124}, {"QLN", 125},
    {"QLS", 126}, {"QBI", 127}, {"special", 128}, {"EQN", 129}, {"RD", 130}, {"CELL", 131},
    {"TABLE", 132}, {"MATRIX", 133}, {"VR", 134}, {"HR", 135}, {"FRAME", 136}, {"QTv", 137}, {"QTvs", 167},
    {"QCOM", 138}, {"PARA", 139}, {"FOOTNOTE", 140}, {"marginpar", 141}, {"qExtCall", 142},
    {"QBIBTEX", 143}, {"Sp", 144}, {"Sb", 145}, {"symbol", 146}, {"@setsize", 147},
    {"lbrack", 148}, {"rbrack", 149},
};

const std::unordered_map<std::string_view, int>& ControlWordKinds()
{
    static const std::unordered_map<std::string_view, int> kinds = [] {
        std::unordered_map<std::string_view, int> m;
        for (const NamedKind& k : kControlWords) m.emplace(k.name, k.kind);
        return m;
    }();
    return kinds;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

int TagKind(std::string_view tag)
{
    static const std::map<std::string_view, int> kinds = {
        {"Body Text", 0}, {"part", 1}, {"chapter", 1}, {"section", 1}, {"subsection", 1},
        {"subsubsection", 1}, {"paragraph", 1}, {"subparagraph", 1}, {"part*", 1},
        {"chapter*", 1}, {"section*", 1}, {"subsection*", 1}, {"subsubsection*", 1},
        {"paragraph*", 1}, {"subparagraph*", 1}, {"verbatim", 2}, {"quote", 3},
        {"quotation", 3}, {"center", 3}, {"verse", 3}, {"flushleft", 3}, {"flushright", 3},
    };
    auto it = kinds.find(tag);
    return it == kinds.end() ? 0 : it->second;
}

const char* DocumentTokenName(int kind)
{
    static const std::map<int, const char*> names = [] {
        std::map<int, const char*> m = {
            {-2, "%error"}, {-1, "eof"}, {0, "eof"}, {52, "UNKNOWNCHAR"}, {53, "NEWLINE"},
            {54, "SPACE"}, {55, "LETTER"}, {56, "DIGIT"}, {57, "["}, {58, "]"}, {59, "+"},
            {60, "-"}, {61, "."}, {62, "*"}, {63, "|"}, {64, "@"}, {65, "&"}, {66, "="},
            {67, "("}, {68, ")"}, {69, "SRQUOTE"}, {70, "SLQUOTE"}, {71, "DQUOTE"}, {72, ","},
            {73, "<"}, {74, ">"}, {75, "$"}, {76, "{"}, {77, "}"}, {78, "#"}, {79, "^"},
            {80, "_"}, {81, "UNKNOWNCC"}, {82, "\\{"}, {83, "\\}"}, {84, "CS"}, {85, "CSRT"},
            {86, "CSOT"}, {87, "CSOTRT"}, {88, "CSRTRT"}, {89, "CSRTST"}, {90, "CSRTRTRT"},
            {91, "CSOTRTRT"}, {92, "CSRTRTRTRT"}, {93, "CSRTRTRTRTRT"}, {94, "CSRTRTRTRTRTRT"},
            {95, "OPER"}, {96, "UNKNOWNCS"}, {150, "COMMENT"}, {151, "WYRDATA"},
            {152, "LITERAL"}, {154, "VERBCHAR"}, {155, "URLCHAR"}, {157, "IDENT"},
            {158, "ATTRIBSTR"}, {159, "THEEND_SEC"}, {160, "THEEND"}, {161, ";"}, {163, "KEY"},
            {164, "VALUE"}, {165, "\\TEXUX"}, {166, "NESTEDSTUFF"},
        };
        return m;
    }();
    static const std::map<int, std::string> words = [] {
        std::map<int, std::string> m;
        for (const NamedKind& k : kControlWords) m.emplace(k.kind, std::string("\\") + k.name);
        return m;
    }();
    if (auto w = words.find(kind); w != words.end()) return w->second.c_str();
    auto it = names.find(kind);
    return it == names.end() || !it->second ? "SSLexTokenNotFound" : it->second;
}

ParseState::ParseState(std::string_view text, const writerframe::CommandMap* commands,
                       ReductionSink* sink)
    : text_(text), commands_(commands), sink_(sink)
{
    cursor_ = text_.c_str();
    limit_ = cursor_ + text_.size();
}

std::string_view ParseState::Text(Span span) const
{
    const auto size = static_cast<std::int32_t>(text_.size());
    const std::int32_t b = std::clamp<std::int32_t>(span.begin, 0, size);
    const std::int32_t e = std::clamp<std::int32_t>(span.end, b, size);
    return std::string_view(text_).substr(static_cast<std::size_t>(b),
                                          static_cast<std::size_t>(e - b));
}

int ParseState::NextToken(Span& span, int runs)
{
    blankRun_ = false;
    int kind = Lex(span, runs);
    lastWasSpace_ = kind == Kind::kSpace;
    if (kind == Kind::kTheEnd) {
        lastTheEndSuppressed_ = suppress_;
        if (section_ && !suppress_) kind = Kind::kTheEndSec;
        suppress_ = false;
    }
    return kind;
}

CommandIndex IndexCommands(const writerframe::CommandMap& commands)
{
    CommandIndex index(commands.size() * 2);
    for (const auto& [name, record] : commands) index.emplace(name, record.get());
    return index;
}

int ParseState::Classify(std::string_view name)
{
    if (!commands_) return Kind::kUnknownCs;
    const writerframe::CommandRecord* record = nullptr;
    if (index_) {
        if (auto it = index_->find(name); it != index_->end()) record = it->second;
    } else if (auto it = commands_->find(name); it != commands_->end()) {
        record = it->second.get();
    }
    if (!record) return Kind::kUnknownCs;
    const writerframe::CommandRecord& r = *record;
    commandFlags_ |= r.flags;
    if (noClassification_) return Kind::kUnknownCs;
    return writerframe::CommandTokenKind(r, Kind::kUnknownCs);
}

int ParseState::ControlWord(std::string_view word)
{
    const auto& kinds = ControlWordKinds();
    auto it = kinds.find(word.substr(1));
    const int kind = it != kinds.end() ? it->second : Classify(word);
    // White space after a control word is not part of the text, except
    // after \FRAME, whose arguments follow.
    if (kind != Kind::kFrame) lists_.push_back(2);
    return kind;
}

int ParseState::Lex(Span& span, int runs)
{
    const char* marker = nullptr;
    for (;;) {
        const char* start = cursor_;
        auto token = [&](int kind) {
            span.begin = static_cast<std::int32_t>(start - text_.c_str());
            span.end = static_cast<std::int32_t>(cursor_ - text_.c_str());
            lastTokenBytes_ = span.end - span.begin;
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
        if (list == 0) {
            /*!re2c
            [0-9]{3} "<"   { ReplaceList(5); continue; }
            utf8 | [^]     { return token(Kind::kUnknownChar); }
            $              { return token(Kind::kEof); }
            */
        } else if (list == 2) {
            while (cursor_ < limit_ && (*cursor_ == ' ' || *cursor_ == '\t' || *cursor_ == '\n' ||
                                        *cursor_ == '\r'))
                ++cursor_;
            lists_.pop_back();
            continue;
        } else if (list == 3) {
            /*!re2c
            utf8 | [^]     { return token(Kind::kVerbChar); }
            $              { return token(Kind::kEof); }
            */
        } else if (list == 4) {
            /*!re2c
            "{"            { return token(76); }
            "}"            { return token(77); }
            "%\n"          { return token(Kind::kComment); }
            "%" [0-9]+     { return token(Kind::kUrlChar); }
            utf8 | [^]     { return token(Kind::kUrlChar); }
            $              { return token(Kind::kEof); }
            */
        } else if (list == 5) {
            /*!re2c
            [\t\n\r ]                  { continue; }
            [A-Za-z][A-Za-z0-9]*       { return token(157); }
            "\"" [^"\x00]* "\""        { return token(158); }
            "="                        { return token(66); }
            ">"                        { ReplaceList(1); return token(Kind::kTheEnd); }
            utf8 | [^]                 { return token(Kind::kUnknownChar); }
            $                          { return token(Kind::kEof); }
            */
        } else if (list == 6) {
            /*!re2c
            " "                        { continue; }
            "TRUE" | "FALSE"           { return token(164); }
            [A-Za-z][A-Za-z0-9_-]*     { return token(163); }
            "\"" [^"\x00]* "\"" | "'" [^'\x00]* "'"   { return token(164); }
            [+-]? [0-9]+ ("." [0-9]+)? ([A-Za-z]{2})? { return token(164); }
            ";"                        { return token(161); }
            "{"                        { return token(76); }
            "}"                        { ReplaceList(1); return token(77); }
            "\\TEXUX"                  { return token(165); }
            utf8 | [^]                 { return token(Kind::kUnknownChar); }
            $                          { return token(Kind::kEof); }
            */
        } else if (list == 7) {
            // A comment runs to its line's end: its braces are not counted.
            /*!re2c
            [^\\{}%\x00]+ | "\\" [\\{}%]? { return token(166); }
            "%" [^\r\n\x00]*        { return token(166); }
            "{"                        { return token(76); }
            "}"                        { return token(77); }
            [\x00]                     { return token(166); }
            $                          { return token(Kind::kEof); }
            */
        } else {
            const bool blank = *cursor_ == ' ' || *cursor_ == '\t';
            if (list == 1 && (((runs & 1) && IsLetter(*cursor_)) ||
                              ((runs & 2) && blank && IsLetter(cursor_[1])))) {
                blankRun_ = blank;
                do ++cursor_;
                while (cursor_ < limit_ && IsLetter(*cursor_));
                return token(Kind::kLetter);
            }
            /*!re2c
            [A-Za-z]                   { return token(Kind::kLetter); }
            [0-9]                      { return token(56); }
            [\t ]                      { return token(Kind::kSpace); }
            "\r\n" | "\n\r" | "\r" | "\n" { return token(53); }
            "\""  { return token(71); }
            "#"   { return token(78); }
            "$"   { return token(75); }
            "&"   { return token(65); }
            "'"   { return token(69); }
            "("   { return token(67); }
            ")"   { return token(68); }
            "*"   { return token(62); }
            "+"   { return token(59); }
            ","   { return token(72); }
            "-"   { return token(60); }
            "."   { return token(61); }
            "<"   { return token(73); }
            "="   { return token(66); }
            ">"   { return token(74); }
            "@"   { return token(64); }
            "["   { return token(57); }
            "]"   { return token(58); }
            "^"   { return token(79); }
            "_"   { return token(80); }
            "`"   { return token(70); }
            "{"   { return token(76); }
            "|"   { return token(63); }
            "}"   { return token(77); }
            "\\{" { return token(82); }
            "\\}" { return token(83); }
            "\\UNICODE[m]" { lists_.push_back(2); return token(97); }
            "\\" [@A-Za-z]+ {
                const int kind = ControlWord(std::string_view(start, static_cast<std::size_t>(cursor_ - start)));
                return token(kind);
            }
            "\\" (utf8 | [^\x00]) { return token(Kind::kUnknownCC); }
            "\\" [\x00] { return token(Kind::kUnknownCC); }
            "%WYRDATA" [^\n\x00]* { return token(151); }
            "%" [^\n\x00]* {
                // A literal block runs from "%LITERAL" to the first
                // "ENDLITERAL", over lines; the longer of it and the
                // comment line wins, the literal on a tie.
                const std::string_view line(start, static_cast<std::size_t>(cursor_ - start));
                if (line.rfind("%LITERAL", 0) == 0) {
                    const char* from = start + 8;
                    const char* end = static_cast<const char*>(memmem(
                        from, static_cast<std::size_t>(limit_ - from), "ENDLITERAL", 10));
                    if (end && end + 10 >= cursor_) {
                        cursor_ = end + 10;
                        return token(152);
                    }
                }
                return token(Kind::kComment);
            }
            utf8 | [^]            { return token(Kind::kUnknownChar); }
            $                     { return token(Kind::kEof); }
            */
        }
    }
}

int ParseState::Reduced(int production, const Span& span, int& lookahead, const int* values,
                        const Span* spans, int count)
{
    // A run that begins with a blank is, to the translation, the blank
    // that comes next.
    lookahead_ = lookahead == Kind::kLetter && blankRun_ ? Kind::kSpace : lookahead;
    switch (production) {
    case 11: {
        std::string_view attribute = Text(span);
        const auto eq = attribute.find('=');
        const std::string_view name = attribute.substr(0, eq);
        std::string_view value = eq == std::string_view::npos ? "" : attribute.substr(eq + 1);
        while (!value.empty() && value.front() != '"') value.remove_prefix(1);
        if (value.size() >= 2) value = value.substr(1, value.size() - 2);
        if (name.substr(0, name.find_first_of(" \t\r\n")) == "tag") {
            tag_ = value;
            section_ = TagKind(tag_) == 1;
            if (lookahead == K_THEEND && section_ && !lastTheEndSuppressed_)
                lookahead = K_THEEND_SEC;
        }
        break;
    }
    case 37:
        ReplaceList(0);
        suppress_ = true;
        break;
    case 45: ReplaceList(6); break;
    case 63:
    case 218: {
        verbatimLeft_ = 0;
        for (char c : Text(span))
            if (c >= '0' && c <= '9') verbatimLeft_ = std::min(verbatimLeft_ * 10 + (c - '0'), 1L << 30);
        if (verbatimLeft_ > 0) ReplaceList(3);
        break;
    }
    case 219:
    case 220: {
        // Each step counts the lookahead, a character of the kept text; the
        // reader counts its bytes, so one of several (UTF-8) counts as many.
        const long bytes = std::max<long>(1, lastTokenBytes_);
        if (verbatimLeft_ > 0 && (verbatimLeft_ = std::max(0L, verbatimLeft_ - bytes)) == 0) ReplaceList(1);
        break;
    }
    case 148: lists_.push_back(7); break;
    case 149:
        if (lists_.size() > 1) lists_.pop_back();
        break;
    case 234: ReplaceList(4); break;
    case 235: ReplaceList(1); break;
    default: break;
    }
    if (!sink_) return -1;
    return sink_->Reduce(production, span, Symbols{values, spans, count});
}

bool ParseState::Parse() { return ltxparparse(*this) == 0; }

}  // namespace ltxport::grammar
