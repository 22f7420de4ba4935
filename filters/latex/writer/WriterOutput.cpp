// The output file, the two line primitives and the piece list with its
// flush into lines of at most 77 columns.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "WriterInternal.h"

namespace nativewriter {

namespace {
constexpr const char* kBreak = "\r\n";
}  // namespace


// ------------------------------------------------------------ primitives

bool WriteRaw(std::string_view text)
{
    WriterState& w = W();
    if (text.empty()) return !w.out.Failed();
    if (!w.out.Write(text)) return false;
    const std::size_t lf = text.rfind('\n');
    if (lf == std::string_view::npos) {
        w.column += static_cast<int>(text.size());
    } else {
        w.column = static_cast<int>(text.size() - lf - 1);
        w.lineCount += std::count(text.begin(), text.end(), '\n');
    }
    w.lastChar = text.back();
    return true;
}

bool LineBreak()
{
    W().out.TrimTrailingBlanks();
    return WriteRaw(kBreak);
}

bool WriteOutputLine(std::string_view text, int lineBreaks)
{
    if (!text.empty() && !WriteRaw(text)) return false;
    for (int i = 0; i < lineBreaks; ++i) {
        if (!WriteRaw(kBreak)) return false;
    }
    return !W().out.Failed();
}

bool WriteTextBlock(std::string_view text, bool comment, bool join, bool finalEmptyLine, long* byteCounter)
{
    std::size_t pos = 0;
    bool skippingEmpty = false;
    while (pos < text.size()) {
        std::size_t lf = text.find('\n', pos);
        const bool last = lf == std::string_view::npos;
        std::size_t end = last ? text.size() : lf;
        std::size_t lineEnd = end;
        if (lineEnd > pos && text[lineEnd - 1] == '\r') --lineEnd;
        std::string line(text.substr(pos, lineEnd - pos));
        pos = last ? text.size() : lf + 1;
        if (join && skippingEmpty && line.empty()) continue;
        skippingEmpty = false;
        std::string out;
        if (comment) out.push_back('%');
        out += line;
        const bool more = pos < text.size();
        if (join && more) {
            if (!(line.size() >= 2 && line.compare(line.size() - 2, 2, "\\\\") == 0)) out += "\\\\";
            skippingEmpty = true;
        }
        if (!WriteOutputLine(out, 1)) return false;
        if (byteCounter) *byteCounter += static_cast<long>(out.size() + 2);
    }
    if (finalEmptyLine && !WriteOutputLine({}, 1)) return false;
    return true;
}

// ------------------------------------------------------------ pieces

void AddPiece(int key, std::string text, int flags, int macroCode, int macroEnd, int kind)
{
    WriterState& w = W();
    if (key == 3 && w.keyOverride) key = 2;
    PieceList& list = w.pieces;
    if (key <= 1) {
        for (const Piece& p : list)
            if (p.key == key) return;
    }
    Piece piece;
    piece.key = key;
    piece.text = std::move(text);
    piece.flags = flags;
    piece.macroCode = macroCode;
    piece.macroEnd = macroEnd;
    piece.kind = kind;
    // After the last piece whose key is not greater.
    std::size_t at = list.size();
    while (at > 0 && list[at - 1].key > key) --at;
    if (at < list.size() && w.lastBody > at) ++w.lastBody;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(piece));
    if (key == 3) w.lastBody = at + 1;
}

void AddBody(std::string text, int flags, int kind) { AddPiece(3, std::move(text), flags, 0, 0, kind); }

}  // namespace nativewriter

int BreakPosition(const char* text, int length, int column)
{
    const int room = kLineWidth - column;
    if (room <= 0) return 0;
    if (length <= room) return length;
    for (int i = room - 1; i > 0; --i) {
        if (text[i] == ' ') return i;
    }
    if (room < 20) return 0;
    for (int i = room - 1; i >= 0; --i) {
        if (text[i] == '\\') {
            int at = i;
            if (at > 0 && text[at - 1] == '\\') --at;
            if (at < 2) return column == 0 ? length : 0;
            return at;
        }
    }
    return column == 0 ? length : 0;
}

namespace nativewriter {

namespace {

struct FlushCursor {
    int prevFlags = 0;
    int mode = 0;
};

// Ends the line. The reader keeps every comment it meets, an empty one at
// a line end too, so a line that would have to end in "%" (no blank wanted
// there) is not ended: it runs on past the usual width instead.
bool EndLine(bool percent)
{
    if (percent) return true;
    return LineBreak();
}

// A blank between a closing brace or bracket and an opening brace: what
// follows is the next argument of the call before it.
bool ArgumentFollows(char before, char after) { return after == '{' && (before == '}' || before == ']'); }

// The text before position i ends in a control word (\baslash): a group
// after it and a blank is the command's argument as TeX reads it, which a
// line end between them would leave as text to the reader (a command the
// reader does not know keeps only the groups on its own line).
bool EndsInControlWord(std::string_view text, std::size_t i)
{
    std::size_t start = i;
    while (start > 0 && std::isalpha(static_cast<unsigned char>(text[start - 1]))) --start;
    if (start == i || start == 0 || text[start - 1] != '\\') return false;
    std::size_t slashes = 0;
    for (std::size_t k = start; k > 0 && text[k - 1] == '\\'; --k) ++slashes;
    return slashes % 2 == 1;
}

// The last blank among the first room characters that a break may take (not
// one escaped by a backslash), or the first such blank after them; npos
// when there is none.
std::size_t BlankToBreakAt(std::string_view text, int room)
{
    // Not before "[", nor between two arguments ("} {") or a control word
    // and a group (\cmd {): a command's
    // argument on the next line would be read back as text (a kept call
    // with its arguments; a group after an unknown command).
    auto breaks = [&](std::size_t i) {
        return text[i] == ' ' && text[i - 1] != '\\' &&
               (i + 1 >= text.size() ||
                (text[i + 1] != '[' && !ArgumentFollows(text[i - 1], text[i + 1]) && !(text[i + 1] == '{' && EndsInControlWord(text, i))));
    };
    const std::size_t limit = std::min(text.size(), static_cast<std::size_t>(std::max(room, 0)));
    for (std::size_t i = limit; i-- > 1;) {
        if (breaks(i)) return i;
    }
    for (std::size_t i = std::max<std::size_t>(limit, 1); i < text.size(); ++i) {
        if (breaks(i)) return i;
    }
    return std::string_view::npos;
}

// Writes the text as the start of a line when the column is 0: leading
// spaces dropped unless kept, "%" in comment mode or for comment lines.
bool WriteAtLineStart(std::string_view& text, int flags, int mode)
{
    WriterState& w = W();
    if (w.column != 0) return true;
    if (!(flags & PieceFlag::kKeepLeadingSpaces)) {
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
    if ((flags & PieceFlag::kCommentLine) || (mode & 1)) return WriteRaw("%");
    return true;
}

bool WriteInComment(std::string_view text, int flags, int mode)
{
    // In comment mode every line that the text starts gets its "%".
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t lf = text.find('\n', pos);
        std::string_view part = text.substr(pos, lf == std::string_view::npos ? text.size() - pos : lf + 1 - pos);
        if (!WriteAtLineStart(part, flags, mode)) return false;
        if (!WriteRaw(part)) return false;
        pos += (lf == std::string_view::npos ? text.size() - pos : lf + 1 - pos);
    }
    return true;
}

std::string ExpandDefinition(const std::string& definition, const std::vector<std::string>& args)
{
    std::string out;
    for (std::size_t i = 0; i < definition.size(); ++i) {
        const char c = definition[i];
        if (c == '#' && i + 1 < definition.size() && definition[i + 1] >= '1' && definition[i + 1] <= '9') {
            const std::size_t n = static_cast<std::size_t>(definition[i + 1] - '1');
            if (n < args.size()) out += args[n];
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The braced arguments after the command at the start of the macro text.
std::vector<std::string> MacroArguments(const std::string& text)
{
    std::vector<std::string> args;
    int pos = 0;
    const int end = static_cast<int>(text.size());
    if (pos < end && text[0] == '\\') {
        ++pos;
        while (pos < end && std::isalpha(static_cast<unsigned char>(text[pos]))) ++pos;
        if (pos < end && text[pos] == '*') ++pos;
    }
    for (;;) {
        while (pos < end && (text[pos] == ' ' || text[pos] == '\r' || text[pos] == '\n')) ++pos;
        if (pos >= end || (text[pos] != '{' && text[pos] != '[')) break;
        const int close = MatchGroup(text.c_str(), pos, end);
        if (close < 0) break;
        if (text[pos] == '{') args.emplace_back(text.substr(pos + 1, close - pos - 1));
        pos = close + 1;
    }
    return args;
}

// Replaces the macro run starting at index i with its comment piece and
// its expansion; answers the index after the inserted pieces.
std::size_t ExpandMacroRun(PieceList& list, std::size_t i, int mode)
{
    const int code = list[i].macroCode;
    std::size_t j = i;
    int nesting = 0;
    for (; j < list.size(); ++j) {
        if (j > i && list[j].macroCode == code) ++nesting;
        if (list[j].macroEnd == code) {
            if (nesting == 0) break;
            --nesting;
        }
    }
    if (j >= list.size()) j = list.size() - 1;

    std::string macro;
    for (std::size_t k = i; k <= j; ++k) {
        const Piece& p = list[k];
        if ((p.flags & PieceFlag::kNewLine) && k > i) {
            if (macro.empty() || macro.back() != '%') macro.push_back('%');
            macro += kBreak;
        }
        macro += p.text;
        if (p.flags & PieceFlag::kLineBreakAfter) macro += kBreak;
    }
    while (!macro.empty() && (macro.back() == '\n' || macro.back() == '\r')) macro.pop_back();
    std::string expansionText = list[i].expansion;
    const bool followBlank = j + 1 < list.size() && !list[j + 1].text.empty() && static_cast<unsigned char>(list[j + 1].text[0]) <= ' ';

    // The comment line(s).
    std::string comment;
    const bool bare = (mode & 4) != 0;
    const bool multiLine = macro.find('\n') != std::string::npos;
    if (multiLine || 10 + macro.size() >= 75) {
        comment = bare ? "%" : "%WYRMACRO{%";
        comment += kBreak;
        std::size_t pos = 0;
        while (pos <= macro.size()) {
            std::size_t lf = macro.find('\n', pos);
            std::string line = macro.substr(pos, lf == std::string::npos ? std::string::npos : lf - pos);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            comment += "%" + line;
            if (lf == std::string::npos) break;
            comment += kBreak;
            pos = lf + 1;
        }
    } else {
        comment = (bare ? "%" : "%WYRMACRO{") + macro;
    }
    if (!bare) {
        if (followBlank) comment.push_back(' ');
        comment += "}";
    }
    comment += "%";
    comment += kBreak;

    Piece commentPiece;
    commentPiece.key = 3;
    commentPiece.text = std::move(comment);
    commentPiece.flags = PieceFlag::kNewLine | PieceFlag::kHasLineBreaks | PieceFlag::kPercentAfter;

    Piece replacement;
    replacement.key = 3;
    if ((mode & 1) != 0 || (code >= 2000 && code < 3000)) {
        replacement.text.clear();
    } else if (code >= 3000 && code < 4000) {
        // The run stays after the comment line, written as it is.
        PieceList run(list.begin() + static_cast<std::ptrdiff_t>(i), list.begin() + static_cast<std::ptrdiff_t>(j) + 1);
        for (Piece& p : run) p.macroCode = p.macroEnd = 0;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i), list.begin() + static_cast<std::ptrdiff_t>(j) + 1);
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), run.begin(), run.end());
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), std::move(commentPiece));
        return i + 1;
    } else {
        std::string definition;
        if (code >= 4000) {
            definition = expansionText;
        } else if (const char* entry = MacroExpansionEntry(code)) {
            definition = entry + 1;
        }
        const std::string expanded = ExpandDefinition(definition, MacroArguments(macro));
        replacement.text = "%BeginExpansion";
        replacement.text += kBreak;
        replacement.text += expanded;
        if (!followBlank) replacement.text.push_back('%');
        replacement.text += kBreak;
        replacement.text += "%EndExpansion";
        replacement.text += kBreak;
        replacement.flags = PieceFlag::kNewLine | PieceFlag::kHasLineBreaks;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i), list.begin() + static_cast<std::ptrdiff_t>(j) + 1);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), std::move(replacement));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), std::move(commentPiece));
    return i;
}

// Index of the kind 2 piece closing the optional argument opened at i.
bool BracketGroupNeedsBraces(const PieceList& list, std::size_t i, std::size_t& close)
{
    bool needs = false;
    for (std::size_t k = i + 1; k < list.size(); ++k) {
        if (list[k].kind == PieceKind::kCloseBracket) {
            close = k;
            return needs;
        }
        if (list[k].kind == PieceKind::kNeedsBraces) needs = true;
        if (list[k].text.find_first_of("[]") != std::string::npos) needs = true;
    }
    return false;
}

}  // namespace

bool FlushPieces(PieceList& list, bool noFinalBreak, int mode, int flushKind)
{
    WriterState& w = W();
    using namespace PieceFlag;
    // Separation from the previous paragraph. The ends of the environments
    // the previous paragraph leaves come first, on the lines that follow it:
    // an empty line before "\end{verbatim}" would be a line of its text.
    const bool endsFirst = !list.empty() && list.front().key == 2 && list.front().text.rfind("\\end{", 0) == 0;
    if (!list.empty() && !list.front().text.empty() && !(list.front().flags & kKeepLeadingSpaces) && !endsFirst && flushKind != 5 &&
        w.prevFlushKind != 1 && w.prevFlushKind != 3 && !(w.prevFlushKind == 2 && flushKind == 3)) {
        if (!LineBreak()) return false;
    }
    w.prevFlushKind = flushKind;

    int prevFlags = 0;
    int prevKind = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].macroCode != 0) {
            i = ExpandMacroRun(list, i, mode);
            if (i >= list.size()) break;
        }
        Piece& piece = list[i];
        std::string text = piece.text;
        int flags = piece.flags;

        // A leading "[" after an item or a sectioning command is escaped.
        if (prevKind == PieceKind::kItemOrSection && piece.kind != PieceKind::kItemOrSection) {
            std::size_t at = text.find_first_not_of(' ');
            if (at != std::string::npos && text[at] == '[') {
                const bool spaceAfter = at + 1 < text.size() && text[at + 1] == ' ';
                text.replace(at, 1, spaceAfter ? "\\lbrack\\" : "\\lbrack ");
            }
        }
        // Blanks in a row are one blank to TeX and to the reader.
        if (w.column > 0 && w.lastChar == ' ' && !(flags & kKeepLeadingSpaces) && !(mode & 1)) {
            const std::size_t words = text.find_first_not_of(' ');
            text.erase(0, words == std::string::npos ? text.size() : words);
        }
        if (!text.empty() && text.front() == ' ') {
            flags &= ~kPercentAfter;
            prevFlags &= ~kPercentBeforeNext;
        }
        if (!text.empty() && text.back() == ' ') flags &= ~kPercentBeforeNext;

        const bool wantPercent = ((flags & kPercentAfter) || (prevFlags & kPercentBeforeNext)) && w.lastChar != ' ';
        if (((flags & (kNewLine | kCommentLine)) || (prevFlags & kNextOnNewLine)) && w.column > 0) {
            bool percent = wantPercent;
            if (!percent && (prevFlags & kNextOnNewLine) && !(text.size() && text[0] == ' ')) percent = true;
            if (!EndLine(percent)) return false;
        }

        if (piece.kind == PieceKind::kOpenBracket) {
            std::size_t close = 0;
            if (BracketGroupNeedsBraces(list, i, close)) {
                text += "{";
                list[close].text = "}]";
            }
        }

        if (!(flags & kBreakable)) {
            if (w.column > 0 && w.column + static_cast<int>(text.size()) > kLineWidth && !(flags & kNeverMove) &&
                text.find('\n') == std::string::npos) {
                const bool blankAround = w.lastChar == ' ' || (!text.empty() && text.front() == ' ');
                if (!EndLine(!blankAround)) return false;
            }
            std::string_view view(text);
            if (mode & 1) {
                if (!WriteInComment(view, flags, mode)) return false;
            } else {
                if (!WriteAtLineStart(view, flags, mode)) return false;
                if (!WriteRaw(view)) return false;
            }
        } else {
            std::string_view rest(text);
            while (!rest.empty()) {
                if (w.column == 0) {
                    if (!WriteAtLineStart(rest, flags, mode)) return false;
                    if (rest.empty()) break;
                }
                // Text with line breaks of its own is written up to the
                // next one first.
                const std::size_t lf = rest.find('\n');
                const std::string_view line = lf == std::string_view::npos ? rest : rest.substr(0, lf + 1);
                const int room = kLineWidth - w.column;
                if (lf == std::string_view::npos && !line.empty() && line.back() == ' ' && static_cast<int>(line.size()) <= room + 1 &&
                    i + 1 < list.size() && w.lastChar != '\\' && !(mode & 1)) {
                    // The blank that ends this piece is the line's last
                    // chance to break when the next word would not fit.
                    const std::string& next = list[i + 1].text;
                    std::size_t word = next.find(' ');
                    if (word == std::string::npos) word = next.size();
                    const bool breakNext = !next.empty() && next.front() != ' ' &&
                                           !(line.size() >= 2 && ArgumentFollows(line[line.size() - 2], next.front())) &&
                                           !(list[i + 1].flags & (kNewLine | kNeverMove)) && next.find('\n') == std::string::npos;
                    if (breakNext && w.column + static_cast<int>(line.size()) - 1 + static_cast<int>(word) > kLineWidth) {
                        if (line.size() > 1 && !WriteRaw(line.substr(0, line.size() - 1))) return false;
                        rest.remove_prefix(line.size());
                        if (w.column > 0 && !LineBreak()) return false;
                        continue;
                    }
                }
                if (static_cast<int>(line.size()) <= room || lf != std::string_view::npos) {
                    if (static_cast<int>(line.size()) <= room || line.size() <= 1) {
                        if (!WriteRaw(line)) return false;
                        rest.remove_prefix(line.size());
                        continue;
                    }
                }
                const std::size_t at = BlankToBreakAt(line, room);
                if (at == std::string_view::npos) {
                    if (!WriteRaw(line)) return false;
                    rest.remove_prefix(line.size());
                    continue;
                }
                if (static_cast<int>(at) > room && w.column > 0 && w.lastChar == ' ' && !(mode & 1)) {
                    // Nothing fits behind a blank: the line ends there.
                    if (!LineBreak()) return false;
                    continue;
                }
                if (!WriteRaw(rest.substr(0, at))) return false;
                rest.remove_prefix(at + 1);  // the blank becomes the line break
                if (!LineBreak()) return false;
            }
        }
        if ((flags & (kLineBreakAfter | kCommentLine)) && w.column > 0) {
            if (!LineBreak()) return false;
        }
        prevFlags = flags;
        prevKind = piece.kind;
    }
    if (w.column > 0 && !noFinalBreak && !LineBreak()) return false;
    list.clear();
    return !w.out.Failed();
}

}  // namespace nativewriter

// ------------------------------------------------------------ macro names

namespace {
struct MacroName {
    const char* name;
    int code;
    const char* expansion;
};

const MacroName kEditorMacros[] = {
    {"QATOP", 1, "2{#1 \\atop #2}"},
    {"binom", 2, "2{#1 \\choose #2}"},
    {"dfrac", 3, "2{\\displaystyle{#1 \\over #2}}"},
    {"tfrac", 4, "2{\\textstyle{#1 \\over #2}}"},
    {"QABOVE", 5, "3{#2 \\above#1 #3}"},
    {"QATOPD", 6, "4{#3 \\atopwithdelims#1#2 #4}"},
    {"QDATOP", 7, "2{\\displaystyle{#1 \\atop #2}}"},
    {"QOVERD", 8, "4{#3 \\overwithdelims#1#2 #4}"},
    {"QTATOP", 9, "2{\\textstyle{#1 \\atop #2}}"},
    {"dbinom", 10, "2{\\displaystyle{#1 \\choose #2}}"},
    {"tbinom", 11, "2{\\textstyle{#1 \\choose #2}}"},
    {"QABOVED", 12, "5{#4 \\abovewithdelims#1#2#3 #5}"},
    {"QDABOVE", 13, "3{\\displaystyle{#2 \\above#1 #3}}"},
    {"QDATOPD", 14, "4{\\displaystyle{#3 \\atopwithdelims#1#2 #4}}"},
    {"QDOVERD", 15, "4{\\displaystyle{#3 \\overwithdelims#1#2 #4}}"},
    {"QTABOVE", 16, "3{\\textstyle{#2 \\above#1 #3}}"},
    {"QTATOPD", 17, "4{\\textstyle{#3 \\atopwithdelims#1#2 #4}}"},
    {"QTOVERD", 18, "4{\\textstyle{#3 \\overwithdelims#1#2 #4}}"},
    {"QDABOVED", 19, "5{\\displaystyle{#4 \\abovewithdelims#1#2#3 #5}}"},
    {"QTABOVED", 20, "5{\\textstyle{#4 \\abovewithdelims#1#2#3 #5}}"},
    {"BF", 21, "1{\\bf {#1}}"},
    {"NEG", 22, "1{\\rlap/#1}"},
    {"tint", 23, "0\\textstyle\\int"},
    {"toint", 24, "0\\textstyle\\oint"},
    {"tsum", 25, "0\\mathop{\\textstyle\\sum}"},
    {"tprod", 26, "0\\mathop{\\textstyle\\prod}"},
    {"tbigcap", 27, "0\\mathop{\\textstyle\\bigcap}"},
    {"tbigwedge", 28, "0\\mathop{\\textstyle\\bigwedge}"},
    {"tbigoplus", 29, "0\\mathop{\\textstyle\\bigoplus}"},
    {"tbigodot", 30, "0\\mathop{\\textstyle\\bigodot}"},
    {"tbigsqcup", 31, "0\\mathop{\\textstyle\\bigsqcup}"},
    {"tcoprod", 32, "0\\mathop{\\textstyle\\coprod}"},
    {"tbigcup", 33, "0\\mathop{\\textstyle\\bigcup}"},
    {"tbigvee", 34, "0\\mathop{\\textstyle\\bigvee}"},
    {"tbigotimes", 35, "0\\mathop{\\textstyle\\bigotimes}"},
    {"tbiguplus", 36, "0\\mathop{\\textstyle\\biguplus}"},
    {"dint", 37, "0\\displaystyle\\int "},
    {"doint", 38, "0\\displaystyle\\oint "},
    {"dsum", 39, "0\\mathop{\\displaystyle\\sum}"},
    {"dprod", 40, "0\\mathop{\\displaystyle\\prod}"},
    {"dbigcap", 41, "0\\mathop{\\displaystyle\\bigcap}"},
    {"dbigwedge", 42, "0\\mathop{\\displaystyle\\bigwedge}"},
    {"dbigoplus", 43, "0\\mathop{\\displaystyle\\bigoplus}"},
    {"dbigodot", 44, "0\\mathop{\\displaystyle\\bigodot}"},
    {"dbigsqcup", 45, "0\\mathop{\\displaystyle\\bigsqcup}"},
    {"dcoprod", 46, "0\\mathop{\\displaystyle\\coprod}"},
    {"dbigcup", 47, "0\\mathop{\\displaystyle\\bigcup}"},
    {"dbigvee", 48, "0\\mathop{\\displaystyle\\bigvee}"},
    {"dbigotimes", 49, "0\\mathop{\\displaystyle\\bigotimes}"},
    {"dbiguplus", 50, "0\\mathop{\\displaystyle\\biguplus}"},
    {"stackunder", 51, "2\\mathrel{\\mathop{#2}\\limits_{#1}}"},
    {"FILENAME", 52, "1#1"},
    {"GRAPHICSHP", 53, "1include #1"},
    {"func", 54, "1\\mathop{\\rm #1}"},
    {"limfunc", 55, "1\\mathop{\\rm #1}"},
    {"unit", 56, "1\\mathop{\\rm #1}"},
    {"QQQ", 57, "2\\long\\expandafter\\def\\csname#1\\endcsname{#2}"},
    {"QTR", 58, "2{\\csname#1\\endcsname #2}"},
    {"TeXButton", 59, "2#2"},
    {"QQfnmark", 60, "1\\footnotemark"},
    {"QQfntext", 61, "2\\addtocounter{footnote}{#1}\\footnotetext{#2}"},
    {"TEXTsymbol", 62, "1\\mbox{$#1$}"},
    {"degree", 63, "0{}^{\\circ}"},
    {"cents", 64, "0\\hbox{\\rm\\rlap/c}"},
    {"miss", 65, "0\\hbox{\\vrule height2\\p@ width 2\\p@ depth\\z@}"},
    {"vvert", 66, "0\\Vert"},
    {"dB", 67, "0\\hbox{{}}"},
    {"mB", 68, "1\\hbox{$#1$}"},
    {"nB", 69, "1\\hbox{#1}"},
    {"note", 70, "0$^{\\dag}"},
    {"underset", 71, "2\\mathrel{\\mathop{#2}\\limits_{#1}}"},
    {"EXPAND", 2001, nullptr},
    {"NOEXPAND", 2002, nullptr},
    {"PROTECTED", 2003, nullptr},
    {"LaTeXparent", 2004, nullptr},
    {"QTP", 2005, nullptr},
    {"QWE", 2006, nullptr},
    {"QQA", 2007, nullptr},
};

// Codes 1000 to 1999: the editor's buttons and child documents, whose
// expansion is one of their arguments.
const char* SecondTableEntry(int code)
{
    switch (code) {
    case 1000: return "2#2";  // \TeXButton{name}{code}
    case 1001:
    case 1002: return "2#2";  // \QSubDoc{...}{\input{...}}
    default: return nullptr;
    }
}
}  // namespace

int EditorMacroCode(const char* text, int length)
{
    if (text == nullptr || length < 3 || length > 12 || text[0] != '\\') return 0;
    const std::string_view name(text + 1, static_cast<std::size_t>(length - 1));
    for (const MacroName& m : kEditorMacros) {
        if (name == m.name) return m.code;
    }
    return 0;
}

const char* MacroExpansionEntry(int code)
{
    if (code >= 1000) return SecondTableEntry(code);
    for (const MacroName& m : kEditorMacros) {
        if (m.code == code) return m.expansion;
    }
    return nullptr;
}


const std::vector<std::string_view>& InternalMarkupCommands()
{
    static const std::vector<std::string_view> kNames = {
        // formulas and their rows and cells
        "EQN", "RD", "CELL", "RDSKIP", "MALIGN", "MULTICELL", "MATRIX",
        // kept commands, verbatim text, comment blocks and the export's own marks
        "QTO", "QTR", "QTv", "QTvs", "QTV", "QTVs", "QTSN", "QCOM", "QEXP", "QIT", "QLWaside",
        // a brace of kept text that pairs with nothing
        "QOB", "QCB",
        // citations, child documents, buttons and notes
        "QCITE", "QNOCITE", "QBIBTEX", "QSubDoc", "TeXButton", "HTMLButton", "CustomNote", "QQfnmark", "QQfntext", "QQQ",
        // frames, tables and links
        "FRAME", "TABLE", "HYPERLINK", "HYPERDEF", "HYPERREF", "HYPERTARGET", "HREFTOLABEL", "ZKSHYPERREF"};
    return kNames;
}
