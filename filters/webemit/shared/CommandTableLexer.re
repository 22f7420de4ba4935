// Lexer of the export filters' command tables: list 0 between entries,
// list 1 inside a quoted translation.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "CommandTable.h"
#include "CommandTable.tab.hpp"

namespace writerframe::table {

// A character no rule knows: the parser rejects it.
constexpr int kUnknownToken = 257;

int NextToken(Lexer& lx, std::string_view& text)
{
    const char* marker = nullptr;
    for (;;) {
        const char* start = lx.cursor;
        auto token = [&](int kind) {
            text = std::string_view(start, static_cast<std::size_t>(lx.cursor - start));
            return kind;
        };
        if (lx.lists.back() == 1) {
            /*!re2c
            re2c:define:YYCTYPE = char;
            re2c:define:YYCURSOR = lx.cursor;
            re2c:define:YYMARKER = marker;
            re2c:define:YYLIMIT = lx.limit;
            re2c:yyfill:enable = 0;
            re2c:eof = 0;
            re2c:api:style = free-form;

            "#" [0-9]  { return token(TK_PARAM); }
            "\"\""     { return token(TK_ESC_QUOTE); }
            "\""       { lx.lists.pop_back(); return token(TK_QUOTE); }
            [^]        { return token(TK_CHAR); }
            $          { return 0; }
            */
        }
        /*!re2c
        re2c:define:YYCTYPE = char;
        re2c:define:YYCURSOR = lx.cursor;
        re2c:define:YYMARKER = marker;
        re2c:define:YYLIMIT = lx.limit;
        re2c:yyfill:enable = 0;
        re2c:eof = 0;
        re2c:api:style = free-form;

        [ \t\r\n]+          { continue; }
        "%" [^\n\x00]*      { continue; }
        "\\" [#$]           { return token(TK_CMDNAME); }
        "\\" [^ #$\t\r\n]*  { return token(TK_CMDNAME); }
        "#" [0-9]           { return token(TK_PARAM); }
        "$" [0-9]           { return token(TK_OPTPARAM); }
        "#m" [0-9]          { return token(TK_MOVING_PARAM); }
        "$m" [0-9]          { return token(TK_MOVING_OPTPARAM); }
        "#s" [0-9]          { return token(TK_STRING_PARAM); }
        "modeless"          { return token(TK_MODELESS); }
        "mathmode"          { return token(TK_MATHMODE); }
        "textmode"          { return token(TK_TEXTMODE); }
        "mathop"            { return token(TK_MATHOP); }
        "sectioning"        { return token(TK_SECTIONING); }
        "fragile"           { return token(TK_FRAGILE); }
        "symbol"            { return token(TK_SYMBOL); }
        "textarg"           { return token(TK_TEXTARG); }
        "matharg"           { return token(TK_MATHARG); }
        "wyrmacro"          { return token(TK_WYRMAC); }
        "TOC"               { return token(TK_TOC); }
        "LOF"               { return token(TK_LOF); }
        "LOT"               { return token(TK_LOT); }
        "CIT"               { return token(TK_CIT); }
        "REF"               { return token(TK_REF); }
        "LAB"               { return token(TK_LAB); }
        "BIB"               { return token(TK_BIB); }
        "IND"               { return token(TK_IND); }
        "SUB"               { return token(TK_SUB); }
        "!"                 { return token(TK_EXCLAM); }
        "*"                 { return token(TK_STAR); }
        ","                 { return token(TK_COMMA); }
        "|"                 { return token(TK_BAR); }
        "&"                 { return token(TK_AMP); }
        [0-9]               { return token(TK_DIGIT); }
        "\""                { lx.lists.push_back(1); return token(TK_QUOTE); }
        [^]                 { return token(kUnknownToken); }
        $                   { return 0; }
        */
    }
}

}  // namespace writerframe::table

namespace writerframe {


bool ReadCommandTable(std::string_view text, writerframe::CommandMap& map)
{
    // The lexer stops at the NUL after the text.
    const std::string buffer(text);
    table::Lexer lexer;
    lexer.cursor = buffer.c_str();
    lexer.limit = buffer.c_str() + buffer.size();
    table::Builder builder{map, nullptr, {}};
    return ltxcmdparse(lexer, builder) == 0;
}

bool ReadCommandTableFile(const std::string& path, writerframe::CommandMap& map)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return false;
    return ReadCommandTable(text.str(), map);
}

std::optional<std::string> AddedCommandTable(std::string_view preamble, const std::string& folder)
{
    constexpr std::string_view kAdd = "\\cmdtableadd{";
    const auto start = preamble.find(kAdd);
    if (start == std::string_view::npos) return std::nullopt;
    const auto nameStart = start + kAdd.size();
    const auto close = preamble.find('}', nameStart);
    if (close == std::string_view::npos) return std::nullopt;
    std::string joined = folder;
    if (!joined.empty() && joined.back() != '/' && joined.back() != '\\') joined += '/';
    joined += preamble.substr(nameStart, close - nameStart);
    return joined;
}

int CommandTokenKind(const CommandRecord& r, int unknown)
{
    if (r.kind == CommandKind::kMathOperator) return 95;
    const auto& opt = r.optional;
    switch (r.parameterCount) {
    case 0: return 84;
    case 1: return opt[0] ? 86 : 85;
    case 2:
        if (!opt[0] && !opt[1]) return r.string[1] ? 89 : 88;
        if (opt[0] && !opt[1]) return 87;
        return unknown;
    case 3:
        if (opt[1] || opt[2]) return unknown;
        return opt[0] ? 91 : 90;
    case 4: return opt[0] || opt[1] || opt[2] || opt[3] ? unknown : 92;
    case 5: return 93;
    case 6: return 94;
    default: return unknown;
    }
}

const char* CommandTableTokenName(int token)
{
    switch (token) {
    case TK_CMDNAME: return "CMDNAME";
    case TK_EXCLAM: return "EXCLAM";
    case TK_DIGIT: return "DIGIT";
    case TK_STAR: return "STAR";
    case TK_COMMA: return "COMMA";
    case TK_WYRMAC: return "WYRMAC";
    case TK_MODELESS: return "MODELESS";
    case TK_MATHMODE: return "MATHMODE";
    case TK_MATHOP: return "MATHOP";
    case TK_FRAGILE: return "FRAGILE";
    case TK_TEXTMODE: return "TEXTMODE";
    case TK_TEXTARG: return "TEXTARG";
    case TK_MATHARG: return "MATHARG";
    case TK_SECTIONING: return "SECTIONING";
    case TK_QUOTE: return "QUOTE";
    case TK_PARAM: return "PARAM";
    case TK_MOVING_PARAM: return "MOVING_PARAM";
    case TK_STRING_PARAM: return "STRING_PARAM";
    case TK_OPTPARAM: return "OPTPARAM";
    case TK_MOVING_OPTPARAM: return "MOVING_OPTPARAM";
    case TK_LOF: return "LOF";
    case TK_LOT: return "LOT";
    case TK_TOC: return "TOC";
    case TK_REF: return "REF";
    case TK_CIT: return "CIT";
    case TK_BIB: return "BIB";
    case TK_LAB: return "LAB";
    case TK_IND: return "IND";
    case TK_SUB: return "SUB";
    case TK_BAR: return "BAR";
    case TK_CHAR: return "CHAR";
    case TK_ESC_QUOTE: return "ESC_QUOTE";
    case TK_AMP: return "AMP";
    case TK_SYMBOL: return "SYMBOL";
    default: return "SSLexTokenNotFound";
    }
}

}  // namespace writerframe
