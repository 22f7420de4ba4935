/*
 * Three independent scans that share no state, each walking its text once from left to right. They
 * differ in what they do with input they cannot handle: the plain-text test gives up and returns
 * false, the formula rewrite copies the command unchanged, and the comment filter leaves the whole
 * text alone.
 */
#include "PrintedText.h"

#include <algorithm>
#include <cctype>

#include "FontCommands.h"


namespace filtercore {

// The result is built in a local string and moved out at the end, so on false the caller's string
// keeps its old value.
bool PlainPrintedText(std::string_view expansion, std::string& printed, bool environmentMarks)
{
    std::string out;
    bool blank = false;
    for (std::size_t i = 0; i < expansion.size(); ++i) {
        const char c = expansion[i];
        if (environmentMarks && c == '\\') {
            std::size_t end = i + 1;
            while (end < expansion.size() && std::isalpha(static_cast<unsigned char>(expansion[end]))) ++end;
            const std::string_view word = expansion.substr(i + 1, end - i - 1);
            if ((word == "begin" || word == "end") && end < expansion.size() && expansion[end] == '{') {
                const std::size_t close = expansion.find('}', end);
                if (close == std::string_view::npos) return false;
                i = close;
                // A mark counts as a blank, but only once text has been written: "a\begin{x}b"
                // gives "a b", while a leading mark gives nothing.
                blank = blank || !out.empty();
                continue;
            }
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blank = !out.empty();
            continue;
        }
        const unsigned char byte = static_cast<unsigned char>(c);
        // Bytes TeX gives a meaning of their own or reads as a ligature
        // ("``", "--", "?`", "<" in the default font encoding).
        if (byte < '!' || byte >= 0x7F || std::string_view("\\{}$%#^_&~`'\"<>|").find(c) != std::string_view::npos) return false;
        const char next = i + 1 < expansion.size() ? expansion[i + 1] : '\0';
        if ((c == '-' && next == '-') || ((c == '?' || c == '!') && next == '`')) return false;
        if (blank) out.push_back(' ');
        blank = false;
        out.push_back(c);
    }
    if (out.empty()) return false;
    // A blank at the end is a space TeX prints (the line end after an
    // environment's arguments).
    if (blank) out.push_back(' ');
    printed = std::move(out);
    return true;
}

std::string FormulaInEditorMarkup(std::string_view tex)
{
    std::string out;
    out.reserve(tex.size() + 16);
    for (std::size_t i = 0; i < tex.size(); ++i) {
        if (tex[i] != '\\') {
            out.push_back(tex[i]);
            continue;
        }
        std::size_t end = i + 1;
        while (end < tex.size() && std::isalpha(static_cast<unsigned char>(tex[end]))) ++end;
        const std::string_view word = tex.substr(i + 1, end - i - 1);
        std::size_t group = end;
        while (group < tex.size() && (tex[group] == ' ' || tex[group] == '\t' || tex[group] == '\n' || tex[group] == '\r')) ++group;
        if (word == "operatorname") {
            // \operatorname{name} is a function name, starred one with limits.
            const bool star = group < tex.size() && tex[group] == '*';
            out.append(star ? "\\limfunc" : "\\func");
            // The loop's own increment follows, so this stops one short. For "\operatorname{per}"
            // end is 13 and i becomes 12, so the brace is read next; in the starred form i lands
            // on the star, which is thereby dropped.
            i = (star ? group + 1 : end) - 1;
            continue;
        }
        const char* style = (word.starts_with("math") || word == "boldsymbol") && group < tex.size() && tex[group] == '{'
                                ? ::MathAlphabetStyle(word.data(), static_cast<int>(word.size()), true)
                                : nullptr;
        if (style == nullptr) {
            // The command as written (a control symbol with its character).
            const std::size_t to = end > i + 1 ? end : std::min(i + 2, tex.size());
            // Taking a control symbol as a pair keeps the second backslash of a "\\" line break
            // from being read as the start of a command. The min covers a lone backslash at the
            // end of the text.
            out.append(tex.substr(i, to - i));
            i = to - 1;
            continue;
        }
        // A style that begins with a backslash is a complete command and stands alone; any other
        // is a tag name for \QTR.
        if (style[0] == '\\') {
            out.append(style);
        } else {
            out.append("\\QTR{");
            out.append(style);
            out.append("}");
        }
        // Blanks between name and brace are lost here: "\mathbf {v}" has group 8, so reading
        // resumes at the brace.
        i = group - 1;  // the group is copied on, its content read in turn
    }
    return out;
}

void DropCommentLines(std::string& tex)
{
    if (tex.find('%') == std::string::npos) return;
    for (const std::string_view verbatim : {std::string_view("\\verb"), std::string_view("\\QTv"), std::string_view("verbatim"),
                                            std::string_view("lstlisting"), std::string_view("\\QCOM")})
        if (tex.find(verbatim) != std::string::npos) return;
    std::string out;
    for (std::size_t from = 0; from < tex.size();) {
        std::size_t end = tex.find('\n', from);
        end = end == std::string::npos ? tex.size() : end + 1;
        const std::size_t first = tex.find_first_not_of(" \t", from);
        // A blank line stays, since TeX ends a paragraph there, and so does a line with text
        // before its "%".
        if (first == std::string::npos || first >= end || tex[first] != '%') out.append(tex, from, end - from);
        from = end;
    }
    tex = std::move(out);
}

}  // namespace filtercore
