#include "PlainLoops.h"

#include "ShortEquations.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace filtercore {

namespace {

// Written out, all the loops of one text together stay under this size:
// a loop's text past it is left to TeX.
constexpr std::size_t kMostWrittenBytes = 1u << 20;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '@'; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t SkipBlanks(std::string_view text, std::size_t i)
{
    while (i < text.size() && IsBlank(text[i])) ++i;
    return i;
}

// The control word at text[at] without its backslash; empty for none.
std::string_view WordAt(std::string_view text, std::size_t at)
{
    if (at >= text.size() || text[at] != '\\') return {};
    std::size_t end = at + 1;
    while (end < text.size() && IsLetter(text[end])) ++end;
    return text.substr(at + 1, end - at - 1);
}

// The pieces of text between the separator at the top level (outside
// groups), blanks around each taken off; an item that is one group is its
// inside.
std::vector<std::string> TopLevelPieces(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    int depth = 0;
    std::size_t from = 0;
    const auto take = [&](std::size_t to) {
        std::size_t b = SkipBlanks(text, from), e = to;
        while (e > b && IsBlank(text[e - 1])) --e;
        std::string_view piece = text.substr(b, e - b);
        if (piece.size() >= 2 && piece.front() == '{' && BraceGroupEnd(piece, 0) == piece.size()) piece = piece.substr(1, piece.size() - 2);
        pieces.emplace_back(piece);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == '{') ++depth;
        else if (text[i] == '}') --depth;
        else if (text[i] == separator && depth == 0) {
            take(i);
            from = i + 1;
        }
    }
    take(text.size());
    return pieces;
}

struct Loop {
    std::vector<std::string> variables;  // control words, without their backslash
    std::vector<std::vector<std::string>> items;  // each item's parts, one per variable
    std::string_view body;
    bool statement = false;  // a path up to its ";", not a group
    bool nested = false;  // a loop inside, whole
    std::size_t end = 0;
};

// The \foreach at text[at] when its list is written out (see the header).
std::optional<Loop> ReadLoop(std::string_view text, std::size_t at)
{
    Loop loop;
    std::size_t i = SkipBlanks(text, at + 8);
    for (;;) {
        const std::string_view variable = WordAt(text, i);
        if (variable.empty()) return std::nullopt;
        loop.variables.emplace_back(variable);
        i = SkipBlanks(text, i + 1 + variable.size());
        if (i >= text.size() || text[i] != '/') break;
        i = SkipBlanks(text, i + 1);
    }
    // Options ([count=\i], [evaluate=...]) compute what only TeX can.
    if (text.compare(i, 2, "in") != 0) return std::nullopt;
    i = SkipBlanks(text, i + 2);
    if (i >= text.size() || text[i] != '{') return std::nullopt;
    const std::size_t listEnd = BraceGroupEnd(text, i);
    if (listEnd == std::string_view::npos) return std::nullopt;
    const std::string_view list = text.substr(i + 1, listEnd - i - 2);
    if (list.find("...") != std::string_view::npos) return std::nullopt;  // a range pgf counts out
    for (std::string& item : TopLevelPieces(list, ',')) {
        if (item.empty()) continue;  // a comma ending the list
        std::vector<std::string> parts = loop.variables.size() == 1 ? std::vector<std::string>{item} : TopLevelPieces(item, '/');
        if (parts.size() != loop.variables.size()) return std::nullopt;
        loop.items.push_back(std::move(parts));
    }
    i = SkipBlanks(text, listEnd);
    if (i >= text.size()) return std::nullopt;
    if (text[i] == '{') {
        const std::size_t end = BraceGroupEnd(text, i);
        if (end == std::string_view::npos) return std::nullopt;
        loop.body = text.substr(i + 1, end - i - 2);
        loop.end = end;
        return loop;
    }
    if (WordAt(text, i) == "foreach") {
        // A loop inside: its whole extent is the body.
        const std::optional<Loop> inner = ReadLoop(text, i);
        if (!inner) return std::nullopt;
        loop.body = text.substr(i, inner->end - i);
        loop.nested = true;
        loop.end = inner->end;
        return loop;
    }
    // One path up to its ";" outside groups and brackets.
    int depth = 0;
    for (std::size_t k = i; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '\\') ++k;
        else if (c == '{' || c == '[') ++depth;
        else if (c == '}' || c == ']') --depth;
        else if (c == ';' && depth == 0) {
            loop.body = text.substr(i, k + 1 - i);
            loop.statement = true;
            loop.end = k + 1;
            return loop;
        }
        if (depth < 0) return std::nullopt;
    }
    return std::nullopt;
}

// The body with each variable replaced by its value; TeX skips the blanks
// after a control word, so they go with it.
std::string Substituted(std::string_view body, const Loop& loop, const std::vector<std::string>& values)
{
    std::string out;
    for (std::size_t i = 0; i < body.size();) {
        const std::string_view word = WordAt(body, i);
        if (word.empty()) {
            out += body[i];
            if (body[i] == '\\' && i + 1 < body.size()) out += body[++i];
            ++i;
            continue;
        }
        std::size_t k = 0;
        while (k < loop.variables.size() && loop.variables[k] != word) ++k;
        if (k == loop.variables.size()) {
            out.append(body, i, 1 + word.size());
        } else {
            out += values[k];
            std::size_t after = i + 1 + word.size();
            while (after < body.size() && (body[after] == ' ' || body[after] == '\t')) ++after;
            i = after;
            continue;
        }
        i += 1 + word.size();
    }
    return out;
}

// One past verbatim text starting at text[at] (the editor's counted blocks
// \QTv{n}{...}, \QTvs, \QCOM, a \verb, a verbatim environment); at when
// none starts there.
std::size_t VerbatimEnd(std::string_view text, std::size_t at, std::string_view word)
{
    if (word == "QTv" || word == "QTvs" || word == "QCOM") {
        std::size_t open = at + 1 + word.size();
        if (open >= text.size() || text[open] != '{') return at;
        std::size_t count = 0, k = open + 1;
        for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) count = count * 10 + static_cast<std::size_t>(text[k] - '0');
        if (k + 1 >= text.size() || text[k] != '}' || text[k + 1] != '{') return at;
        return std::min(text.size(), k + 2 + count + 1);
    }
    if (word == "verb") {
        std::size_t d = at + 5;
        if (d < text.size() && text[d] == '*') ++d;
        if (d >= text.size()) return at;
        const std::size_t close = text.find(text[d], d + 1);
        return close == std::string_view::npos ? text.size() : close + 1;
    }
    if (word == "begin") {
        for (const std::string_view name : {"verbatim", "Verbatim", "lstlisting", "minted"}) {
            const std::string begin = "\\begin{" + std::string(name);
            if (text.compare(at, begin.size(), begin) != 0) continue;
            const std::size_t close = text.find('}', at + begin.size());
            if (close == std::string_view::npos) return text.size();
            const std::string end = "\\end{" + std::string(text.substr(at + 7, close - at - 7)) + "}";
            const std::size_t stop = text.find(end, close);
            return stop == std::string_view::npos ? text.size() : stop + end.size();
        }
    }
    return at;
}

}  // namespace

bool WriteOutPlainLoops(std::string& tex)
{
    if (tex.find("\\foreach") == std::string::npos) return false;
    bool changed = false;
    std::size_t written = 0;
    for (std::size_t at = tex.find('\\'); at != std::string::npos; at = tex.find('\\', at)) {
        const std::string_view word = WordAt(tex, at);
        if (word.empty()) {
            at += 2;
            continue;
        }
        if (const std::size_t verbatim = VerbatimEnd(tex, at, word); verbatim != at) {
            at = verbatim;
            continue;
        }
        if (word != "foreach") {
            at += 1 + word.size();
            continue;
        }
        const std::optional<Loop> loop = ReadLoop(tex, at);
        std::string out;
        bool fits = loop.has_value();
        for (std::size_t k = 0; fits && k < loop->items.size(); ++k) {
            const std::string body = Substituted(loop->body, *loop, loop->items[k]);
            if (loop->statement) out += (k ? "\n" : "") + body;
            else if (loop->nested) out += body;
            else out += "{" + body + "}";
            fits = written + out.size() <= kMostWrittenBytes;
        }
        if (!fits) {
            at += 8;
            continue;
        }
        written += out.size();
        tex.replace(at, loop->end - at, out);
        changed = true;
        // A loop in the body is written out in turn, from here on.
    }
    return changed;
}

}  // namespace filtercore
