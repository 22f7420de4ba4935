// Lexer of the HTML writer's paragraph tokens. Lists: 0 start of the text,
// 1 body, 2 white space after a control word, 3 verbatim characters,
// 4 header attributes, 5 key and value pairs of a frame, 6 nested text.
#include <algorithm>
#include <cstring>
#include <map>

#include "OutputText.h"

#include "CommandTable.h"
#include "ParagraphGrammar.h"
#include "Paragraph.tab.hpp"

namespace webemit::grammar {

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
    {"ZKSHYPERREF", 121}, {"HTMLButton", 122}, {"QIT", 123}, {"QES", 124}, {"QLI", 125},
    {"QLN", 126}, {"QLS", 127}, {"QBI", 128}, {"special", 129}, {"EQN", 130}, {"RD", 131},
    {"CELL", 132}, {"TABLE", 133}, {"MATRIX", 134}, {"VR", 135}, {"HR", 136}, {"FRAME", 137},
    {"QTv", 138}, {"QTvs", 168}, {"QCOM", 139}, {"PARA", 140}, {"FOOTNOTE", 141}, {"CustomNote", 142},
    {"marginpar", 143}, {"qExtCall", 144}, {"QBIBTEX", 145}, {"Sp", 146}, {"Sb", 147},
    {"symbol", 148}, {"@setsize", 149}, {"lbrack", 150}, {"rbrack", 151}, {"TEXUX", 166},
};

const std::map<std::string_view, int>& ControlWordKinds()
{
    static const std::map<std::string_view, int> kinds = [] {
        std::map<std::string_view, int> m;
        for (const NamedKind& k : kControlWords) m.emplace(k.name, k.kind);
        return m;
    }();
    return kinds;
}

}  // namespace

const char* TokenName(int kind)
{
    static const std::map<int, const char*> names = {
        {-2, "%error"}, {-1, "eof"}, {51, "OPENHEADER"}, {52, "UNKNOWNCHAR"}, {53, "NEWLINE"},
        {54, "SPACE"}, {55, "LETTER"}, {56, "DIGIT"}, {57, "["}, {58, "]"}, {59, "+"},
        {60, "-"}, {61, "."}, {62, "*"}, {63, "|"}, {64, "@"}, {65, "&"}, {66, "="},
        {67, "("}, {68, ")"}, {69, "SRQUOTE"}, {70, "SLQUOTE"}, {71, "DQUOTE"}, {72, ","},
        {73, "<"}, {74, ">"}, {75, "$"}, {76, "{"}, {77, "}"}, {78, "#"}, {79, "^"},
        {80, "_"}, {81, "UNKNOWNCC"}, {82, "\\{"}, {83, "\\}"}, {84, "CS"}, {85, "CSRT"},
        {86, "CSOT"}, {87, "CSOTRT"}, {88, "CSRTRT"}, {89, "CSRTST"}, {90, "CSRTRTRT"},
        {91, "CSOTRTRT"}, {92, "CSRTRTRTRT"}, {93, "CSRTRTRTRTRT"}, {94, "CSRTRTRTRTRTRT"},
        {95, "OPER"}, {96, "UNKNOWNCS"}, {152, "COMMENT"}, {153, "WYRDATA"}, {154, "LITERAL"},
        {156, "VERBCHAR"}, {158, "IDENT"}, {159, "ATTRIBSTR"}, {160, "THEEND_SEC"},
        {161, "THEEND"}, {162, ";"}, {164, "KEY"}, {165, "VALUE"}, {167, "NESTEDSTUFF"},
    };
    static const std::map<int, std::string> words = [] {
        std::map<int, std::string> m;
        for (const NamedKind& k : kControlWords) m.emplace(k.kind, std::string("\\") + k.name);
        return m;
    }();
    if (auto w = words.find(kind); w != words.end()) return w->second.c_str();
    auto it = names.find(kind);
    return it == names.end() ? "SSLexTokenNotFound" : it->second;
}

long LeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), 1L << 30);
    return negative ? -value : value;
}

ParseState::ParseState(std::string_view text, const writerframe::CommandMap* commands,
                       writerframe::ReductionSink* sink)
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

int ParseState::NextToken(Span& span)
{
    const int kind = Lex(span);
    lastTokenStart_ = span.begin;
    // The writer never marks a paragraph as sectioning, so THEEND stays
    // THEEND; the nested paragraph's flag is cleared with it.
    if (kind == Kind::kTheEnd) secondFlag_ = false;
    return kind < 0 ? W_WEBPARUNDEF : kind;
}

int ParseState::Classify(std::string_view name)
{
    const int unknown = name.size() == 2 && !writerframe::IsAsciiLetter(name[1]) && name[1] != '@'
                            ? Kind::kUnknownCC
                            : Kind::kUnknownCs;
    if (!commands_) return unknown;
    auto it = commands_->find(name);
    if (it == commands_->end()) return unknown;
    const writerframe::CommandRecord& r = *it->second;
    commandFlags_ |= r.flags;
    if (noClassification_) return unknown;
    if (r.symbol) return Kind::kLetter;
    return writerframe::CommandTokenKind(r, unknown);
}

int ParseState::ControlWord(std::string_view word)
{
    const auto& kinds = ControlWordKinds();
    auto it = kinds.find(word.substr(1));
    const int kind = it != kinds.end() ? it->second : Classify(word);
    // White space after a control word is not text, except after \FRAME,
    // whose arguments follow.
    if (kind != Kind::kFrame) lists_.push_back(2);
    return kind;
}

int ParseState::Lex(Span& span)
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
        if (list == 0) {
            /*!re2c
            [0-9]{3} "<"   { ReplaceList(4); return token(Kind::kOpenHeader); }
            utf8 | [^]     { return token(Kind::kError); }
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
            [\t\n\r ]                  { continue; }
            [A-Za-z][A-Za-z0-9]*       { return token(158); }
            "\"" [^"\x00]* "\""        { return token(159); }
            "="                        { return token(66); }
            ">"                        { ReplaceList(1); return token(Kind::kTheEnd); }
            utf8 | [^]                 { return token(Kind::kError); }
            $                          { return token(Kind::kEof); }
            */
        } else if (list == 5) {
            /*!re2c
            " "                        { continue; }
            "TRUE" | "FALSE"           { return token(165); }
            [A-Za-z][A-Za-z0-9_-]+     { return token(164); }
            "\"" [^"\x00]* "\"" | "'" [^'\x00]* "'"   { return token(165); }
            [+-]? [0-9]+ ("." [0-9]+)? ([A-Za-z]{2})? { return token(165); }
            ";"                        { return token(162); }
            "{"                        { return token(76); }
            "}"                        { ReplaceList(1); return token(77); }
            "\\TEXUX"                  { return token(166); }
            utf8 | [^]                 { return token(Kind::kError); }
            $                          { return token(Kind::kEof); }
            */
        } else if (list == 6) {
            // Runs of ordinary characters make one token: the translation
            // writes each as it stands, so the text is the same. A
            // backslash takes the character after it ("\\}" is a line break
            // and a closing brace), and a comment runs to its line's end:
            // its braces are not counted, as TeX does not count them.
            /*!re2c
            [^\\{}%\x00]+ | "\\" [\\{}%]? { return token(Kind::kNestedStuff); }
            "%" [^\r\n\x00]*          { return token(Kind::kNestedStuff); }
            [\x00]                     { return token(Kind::kNestedStuff); }
            "{"                        { return token(76); }
            "}"                        { return token(77); }
            $                          { return token(Kind::kEof); }
            */
        } else {
            /*!re2c
            [A-Za-z]                   { return token(Kind::kLetter); }
            [0-9]                      { return token(56); }
            [\t ]                      { return token(Kind::kSpace); }
            "\r\n" | "\n\r" | "\r" | "\n" { return token(Kind::kNewline); }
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
            "\\" [@A-Za-z]+ "*"* {
                return token(ControlWord(std::string_view(start, static_cast<std::size_t>(cursor_ - start))));
            }
            "\\" (utf8 | [^\x00]) {
                return token(Classify(std::string_view(start, static_cast<std::size_t>(cursor_ - start))));
            }
            "\\"  { return token(Kind::kUnknownChar); }
            "%WYRDATA" [^\n\x00]* { return token(Kind::kWyrData); }
            "%" [^\n\x00]* {
                // In a raw argument (a link's address, a label) the sign is
                // a character: the editor writes "%20" there as it stands,
                // and a comment would run over the argument's closing brace.
                if (inRawArgument_) {
                    cursor_ = start + 1;
                    return token(Kind::kUnknownChar);
                }
                // A literal block runs from "%LITERAL" to the last
                // "ENDLITERAL" of the text; without one it is a comment.
                const std::string_view line(start, static_cast<std::size_t>(cursor_ - start));
                if (line.rfind("%LITERAL", 0) == 0) {
                    const std::string_view rest(start + 8, static_cast<std::size_t>(limit_ - start - 8));
                    const std::size_t end = rest.rfind("ENDLITERAL");
                    if (end != std::string_view::npos) {
                        cursor_ = start + 8 + end + 10;
                        return token(Kind::kLiteral);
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
    (void)lookahead;
    switch (production) {
    case 46:
        // The nested paragraph begins with its own header.
        ReplaceList(0);
        secondFlag_ = true;
        break;
    case 53: ReplaceList(5); break;
    case 71:
    case 225:
    {
        std::string_view count = Text(span);
        while (!count.empty() && (count.front() == ' ' || count.front() == '{')) count.remove_prefix(1);
        verbatimLeft_ = std::max(0L, LeadingNumber(count));
    }
        if (verbatimLeft_ > 0) ReplaceList(3);
        break;
    case 226:
        if (verbatimLeft_ > 0 && --verbatimLeft_ < 1) ReplaceList(1);
        break;
    case 227:
        if (--verbatimLeft_ < 1) ReplaceList(1);
        break;
    case 108: commandFlags_ |= writerframe::CommandFlag::kBibliography; break;
    case 156: lists_.push_back(6); break;
    case 157:
        if (lists_.size() > 1) lists_.pop_back();
        break;
    case 238:
        noClassification_ = inRawArgument_ = true;
        break;
    case 236:
    case 237:
    case 239: noClassification_ = inRawArgument_ = false; break;
    default: break;
    }
    if (!sink_) return -1;
    return sink_->Reduce(production, span, Symbols{values, spans, count});
}

bool ParseState::Parse() { return webparparse(*this) == 0; }

}  // namespace webemit::grammar
