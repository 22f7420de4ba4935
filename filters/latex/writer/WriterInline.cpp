// The inline writer: a paragraph body with the editor's markup becomes
// output pieces of plain LaTeX, with the markup kept in comments where
// LaTeX has no form for it, and the packages the body needs counted.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "ByteBuffer.h"
#include "Utf8Text.h"
#include "FilterFile.h"
#include "FontCommands.h"
#include "KeywordTables.h"
#include "WriterInternal.h"

namespace nativewriter {

// ------------------------------------------------------------ arguments

int MatchGroup(const char* text, int open, int end)
{
    if (open < 0 || open >= end) return -1;
    const char o = text[open];
    const char c = o == '{' ? '}' : (o == '[' ? ']' : (o == '(' ? ')' : '\0'));
    if (c == '\0') return -1;
    int depth = 0;
    for (int i = open; i < end; ++i) {
        const char ch = text[i];
        if (ch == '\\') {
            if (i + 1 < end && text[i + 1] != '\0') {
                const int skip = SkipCountedCommand(text + i, end - i);
                i += std::max(skip, 1) - 1;
                // A control word's letters hold no delimiters.
            }
            continue;
        }
        if (ch == o) ++depth;
        else if (ch == c && --depth == 0) return i;
    }
    return -1;
}

namespace {

int SkipBlanks(const char* text, int pos, int end)
{
    while (pos < end && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    return pos;
}

}  // namespace

Arg NextBraced(const char* text, int pos, int end)
{
    Arg a;
    pos = SkipBlanks(text, pos, end);
    if (pos >= end || text[pos] != '{') return a;
    const int close = MatchGroup(text, pos, end);
    if (close < 0) return a;
    a.start = pos;
    a.end = close;
    return a;
}

bool NextBracedRun(const char* text, int pos, int end, Arg* args, int count)
{
    for (int i = 0; i < count; ++i) {
        args[i] = NextBraced(text, pos, end);
        if (!args[i].Present()) return false;
        pos = args[i].end + 1;
    }
    return true;
}

Arg NextMarkupBraced(const char* text, int pos, int end)
{
    Arg a;
    pos = SkipBlanks(text, pos, end);
    if (pos >= end || text[pos] != '{') return a;
    int depth = 0;
    for (int i = pos; i < end; ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '{') {
            ++depth;
        } else if (text[i] == '}' && --depth == 0) {
            a.start = pos;
            a.end = i;
            return a;
        }
    }
    return a;
}

Arg NextOptional(const char* text, int pos, int end)
{
    Arg a;
    pos = SkipBlanks(text, pos, end);
    if (pos >= end || text[pos] != '[') return a;
    const int close = MatchGroup(text, pos, end);
    if (close < 0) return a;
    a.start = pos;
    a.end = close;
    return a;
}

namespace {

// Counted argument: {n}{text of n bytes}; the second's extent.
bool CountedArgument(const char* text, int pos, int end, Arg& count, Arg& body)
{
    count = NextBraced(text, pos, end);
    if (!count.Present()) return false;
    long n = 0;
    for (int i = count.start + 1; i < count.end; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        n = n * 10 + (text[i] - '0');
        if (n > end) return false;
    }
    const int open = count.end + 1;
    if (open >= end || text[open] != '{' || open + 1 + n >= end || text[open + 1 + n] != '}') { return false; }
    body.start = open;
    body.end = static_cast<int>(open + 1 + n);
    return true;
}

bool InMath()
{
    const WriterState& w = W();
    return w.mathState != 0 || w.inEquation;
}

// The piece flags of the next text piece.
struct TextFlow {
    explicit TextFlow(int flags) : firstFlags(flags) {}

    int firstFlags;
    bool first = true;
    std::string run;

    int Take()
    {
        if (first) {
            first = false;
            return firstFlags;
        }
        return PieceFlag::kBreakable | PieceFlag::kPercentAfter;
    }
    void Flush()
    {
        if (run.empty()) return;
        AddBody(std::move(run), Take());
        run.clear();
    }
    void Piece(std::string text, int flags, int kind = 0)
    {
        Flush();
        if (first) first = false;
        AddBody(std::move(text), flags, kind);
    }
};

void CountCommand(const char* name, int length)
{
    WriterState& w = W();
    const CommandCode code = LookupCommandCode(name, length, InMath(), length);
    if (code == CommandClass::kEuro) ++w.euro;
    else if (code == CommandClass::kAmsSymbol) ++w.amsSymbols;
    else if ((code == CommandClass::kAmsMath || IsAMSMathCode(code)) && !w.amsBased) ++w.amsMath;
    const std::string_view n(name, static_cast<std::size_t>(length));
    // amsmath's operator names: the editor writes its author's functions
    // with them, and plain LaTeX has neither.
    if ((n == "\\dddot" || n == "\\ddddot" || n == "\\operatorname" || n == "\\operatornamewithlimits") && !w.amsBased) ++w.amsMath;
    if (n == "\\Bbb" || n == "\\frak") ++w.bbbFrak;
}

// Converts an argument into pieces in a moving context when asked.
void ConvertArgument(std::string_view inner, bool moving)
{
    WriterState& w = W();
    const bool saved = w.moving;
    if (moving) w.moving = true;
    ConvertText(inner, PieceFlag::kBreakable | PieceFlag::kPercentAfter);
    w.moving = saved;
}

bool IsSizeStyle(std::string_view style)
{
    static const char* const kSizes[] = {"tiny",  "scriptsize", "footnotesize", "small", "normalsize",
                                         "large", "Large",      "LARGE",        "huge",  "Huge"};
    return std::any_of(std::begin(kSizes), std::end(kSizes), [&](const char* s) { return style == s; });
}

// A text that is one braced group from its first to its last character.
bool IsOneGroup(std::string_view text)
{
    if (text.size() < 2 || text.front() != '{') return false;
    return MatchGroup(text.data(), 0, static_cast<int>(text.size())) == static_cast<int>(text.size()) - 1;
}

// A comment in raw TeX ends its line: text the paragraph joined onto a "%"
// line is put back on the next line, so that the comment does not take it
// (or a closing brace).
void EndCommentLines(std::string& body)
{
    for (std::size_t k = 0; k < body.size(); ++k) {
        if (body[k] == '\\') {
            ++k;
        } else if (body[k] == '%') {
            const std::size_t lf = body.find('\n', k);
            if (lf == std::string::npos) {
                body.insert(k + 1, "\r\n");
                k += 2;
            } else {
                k = lf;
            }
        }
    }
}

std::string VerbDelimiter(std::string_view body)
{
    if (W().indexArgument > 0) {
        // makeindex takes "|", "!", "@" and the quote sign as its own
        // marks wherever they stand in an entry, \verb text included.
        for (const char c : std::string_view("+=/;:.,-")) {
            if (body.find(c) == std::string_view::npos) return std::string(1, c);
        }
    }
    for (int c = '|';;) {
        if (body.find(static_cast<char>(c)) == std::string_view::npos) return std::string(1, static_cast<char>(c));
        if (c == '|') c = '!';
        else if (c == ')') c = '+';
        else ++c;
        if (c > '~') return "|";
    }
}

// A control word alone ("\scshape"), which the reader took without
// arguments.
bool IsBareControlWord(std::string_view body)
{
    if (body.size() < 2 || body[0] != '\\') return false;
    return std::all_of(body.begin() + 1, body.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// A symbol the reader knows (\textbackslash, \alpha): it takes no
// argument, so a group after it is read back as the text it is.
bool IsArgumentlessSymbol(std::string_view body)
{
    if (!IsBareControlWord(body)) return false;
    const CommandCode code = SymbolCode(body.data(), static_cast<int>(body.size()));
    return code == CommandClass::kPlainSymbol || code == CommandClass::kAmsSymbol;
}

// The control word that ends a text ("\foo" of "x\foo"), empty when the
// text does not end in one.
std::string_view LastControlWord(std::string_view body)
{
    std::size_t i = body.size();
    while (i > 0 && std::isalpha(static_cast<unsigned char>(body[i - 1]))) --i;
    if (i == body.size() || i == 0 || body[i - 1] != '\\') return {};
    std::size_t slashes = 0;
    for (std::size_t k = i; k > 0 && body[k - 1] == '\\'; --k) ++slashes;
    if (slashes % 2 == 0) return {};  // "\\\\word": a line break and a word
    return body.substr(i - 1);
}

// The markup at pos is a style written as a group (a plain group or a
// size). A brace of the text itself is not: the reader met it after the
// command without taking it, and does so again.
bool GroupFollows(const char* text, int pos, int length)
{
    while (pos < length && text[pos] == ' ') ++pos;
    if (pos + 5 > length || std::strncmp(text + pos, "\\QTR{", 5) != 0) return false;
    const Arg style = NextBraced(text, pos + 4, length);
    if (!style.Present()) return false;
    const std::string_view name = style.Inner(text);
    return name == "group" || IsSizeStyle(name);
}

void WriteStyleIn(TextFlow& flow, std::string_view style, std::string_view body);

// Writes "\QTR{style}{text}". textInMath: it stands in the argument of a
// text command in a formula, where TeX reads text: it takes its text
// command (\textsc has no mathematics form), and so does what it holds.
void WriteStyle(TextFlow& flow, std::string_view style, std::string_view body, bool textInMath = false)
{
    WriterState& w = W();
    if (!textInMath) {
        WriteStyleIn(flow, style, body);
        return;
    }
    const int mathState = w.mathState;
    const bool inEquation = w.inEquation;
    w.mathState = 0;
    w.inEquation = false;
    WriteStyleIn(flow, style, body);
    w.mathState = mathState;
    w.inEquation = inEquation;
}

void WriteStyleIn(TextFlow& flow, std::string_view style, std::string_view body)
{
    WriterState& w = W();
    flow.Flush();
    if (style == "group") {
        AddBody("{", 0);
        ConvertArgument(body, false);
        AddBody("}", 0);
        return;
    }
    if (IsSizeStyle(style)) {
        std::string open = "{";
        if (w.moving) open += "\\protect";
        open += "\\" + std::string(style);
        if (body.empty() || body.front() != ' ') open += " ";
        AddBody(open, 0);
        ConvertArgument(body, false);
        AddBody("}", 0);
        return;
    }
    const std::string styleText(style);
    const char* command = StyleCommandName(styleText.c_str(), InMath(), w.latex2e);
    if (command == nullptr && !w.latex2e) command = StyleCommandName(styleText.c_str(), InMath(), true);
    if (style == "Bbb" || style == "frak") ++w.bbbFrak;
    if (command == nullptr) {
        AddBody("\\QTR{" + styleText + "}{", 0);
        ConvertArgument(body, false);
        AddBody("}", 0);
        return;
    }
    const bool commandForm = w.latex2e || std::string_view(command) != styleText;
    if (commandForm) {
        AddBody("\\" + std::string(command) + "{", 0);
        if (IsOneGroup(body)) body = body.substr(1, body.size() - 2);
    } else {
        AddBody("{\\" + std::string(command) + " ", 0);
    }
    ConvertArgument(body, false);
    AddBody("}", 0);
}

// Kept TeX that holds the editor's own markup: a formula's text argument
// that the model keeps as TeX carries what the reader made of its inside
// (a declaration kept as written, a style). Written as it stands, that
// markup read back as commands nobody defines, wrapped once more on each
// save, and TeX set the letters of what it held apart. A kept piece gives
// its TeX back, a style its text command (the argument is text).
// The editor's rule (lift, width, height) as TeX's \rule, the lift its
// optional argument.
std::string RuleAsTeX(std::string_view lift, std::string_view width, std::string_view height)
{
    std::string out = "\\rule";
    if (!lift.empty()) out += "[" + std::string(lift) + "]";
    return out + "{" + std::string(width) + "}{" + std::string(height) + "}";
}

// Whether a kept text holds any of the editor's markup that
// KeptMarkupAsTeX gives back as TeX (most hold none).
bool HoldsEditorMarkup(std::string_view body)
{
    for (std::size_t at = body.find('\\'); at != std::string_view::npos; at = body.find('\\', at + 1)) {
        const std::string_view rest = body.substr(at + 1);
        if (rest.starts_with("QT") || rest.starts_with("RULE{")) return true;
    }
    return false;
}

std::string KeptMarkupAsTeX(std::string_view body)
{
    if (!HoldsEditorMarkup(body)) return std::string(body);
    const char* text = body.data();
    const int length = static_cast<int>(body.size());
    std::string out;
    int i = 0;
    while (i < length) {
        // A rule the model keeps as TeX (a dimension it does not read, such
        // as "1\linewidth") still holds the editor's rule.
        if (body.compare(static_cast<std::size_t>(i), 6, "\\RULE{") == 0) {
            const Arg lift = NextBraced(text, i + 5, length);
            const Arg width = lift.Present() ? NextBraced(text, lift.end + 1, length) : Arg{};
            const Arg height = width.Present() ? NextBraced(text, width.end + 1, length) : Arg{};
            if (height.Present()) {
                out += RuleAsTeX(lift.Inner(text), width.Inner(text), height.Inner(text));
                i = height.end + 1;
                continue;
            }
        }
        const bool kept = body.compare(static_cast<std::size_t>(i), 5, "\\QTO{") == 0;
        const bool style = body.compare(static_cast<std::size_t>(i), 5, "\\QTR{") == 0;
        if (kept || style) {
            const Arg name = NextBraced(text, i + 4, length);
            const Arg inside = name.Present() ? NextBraced(text, name.end + 1, length) : Arg{};
            if (inside.Present()) {
                const std::string tex = KeptMarkupAsTeX(inside.Inner(text));
                const std::string styleName(name.Inner(text));
                const char* command = style ? StyleCommandName(styleName.c_str(), false, true) : nullptr;
                if (kept) {
                    out += RestoreUnpairedBraces(tex);
                } else if (styleName == "group") {
                    out += "{" + tex + "}";
                } else if (IsSizeStyle(styleName)) {
                    out += "{\\" + styleName + " " + tex + "}";
                } else if (command != nullptr) {
                    out += "\\" + std::string(command) + "{" + tex + "}";
                } else {
                    out.append(text + i, static_cast<std::size_t>(inside.end + 1 - i));
                }
                i = inside.end + 1;
                continue;
            }
        }
        if (text[i] == '\\' && i + 1 < length) {
            out.append(text + i, 2);
            i += 2;
            continue;
        }
        out.push_back(text[i++]);
    }
    return out;
}

void AppendUtf8(std::string& out, std::uint32_t cp) { utf8text::Append(out, static_cast<char32_t>(cp)); }

// Whether a text character is written as its UTF-8 bytes; textForm is the
// character's TeX text form (empty when it has none). In a document TeX
// reads as UTF-8 a character read from the file stays the character it was:
// a times sign is not set as mathematics, a no-break space is not a tie.
bool WritesAsUtf8(std::uint32_t cp, std::string_view textForm)
{
    switch (W().characters) {
    case CharacterWriting::kCommands: return false;
    // Characters LaTeX's utf8 reading sets in text (those with a TeX form,
    // the Latin letters and the punctuation block); others keep the
    // editor's escape, as a document of the editor's own writes them.
    case CharacterWriting::kUtf8: return !textForm.empty() || (cp >= 0xA0 && cp < 0x250) || (cp >= 0x2000 && cp < 0x2070) || cp == 0x20AC;
    case CharacterWriting::kUtf8WhereNoTextForm: break;
    }
    // Without inputenc only the characters whose TeX form would not read
    // back as the same character (a formula, a tie, a hyphen), which reach
    // the editor as characters alone: an accent or quotation command of
    // the file reads as the same character and is written back as a
    // command, and a character without a form keeps the editor's escape
    // (which a code page conversion of the file sets down in its bytes).
    return textForm.find('$') != std::string_view::npos || textForm == "~" || textForm == "-";
}

// next: the character after the symbol in the paragraph's text.
// math: the character stands in mathematics (not in a text argument there).
void WriteUnicode(TextFlow& flow, std::string_view hex, char next, bool math)
{
    WriterState& w = W();
    const std::uint16_t cp = HexCode(hex.data(), static_cast<int>(hex.size()));
    const char* latex = nullptr;
    int length = 0;
    bool separator = false;
    const bool form = cp != 0 && UnicodeToLaTeX(cp, latex, length, math, separator) && length > 0;
    if (!math && cp >= 0x80 && WritesAsUtf8(cp, form ? std::string_view(latex, static_cast<std::size_t>(length)) : std::string_view())) {
        AppendUtf8(flow.run, cp);
        return;
    }
    if (form) {
        std::string text(latex, static_cast<std::size_t>(length));
        if (cp == 240 && math && !w.revtexMode) ++w.amsSymbols;
        if (cp == 174 && w.moving) text = "\\protect" + text;
        // Forms written with the blank that ends their control word
        // ("\\euro "): that blank is not text.
        if (text.size() > 2 && text.back() == ' ' && std::isalpha(static_cast<unsigned char>(text[text.size() - 2]))) text.pop_back();
        const bool endsWord = text.size() > 1 && std::isalpha(static_cast<unsigned char>(text.back())) &&
                              text.find('\\') != std::string::npos;
        // A control word takes the letters after it into its name and
        // swallows the blank after it: "\\S{} mark", not "\\S mark".
        const bool followedByLetter = std::isalpha(static_cast<unsigned char>(next)) != 0;
        // A dash or quotation mark command keeps "{}" before a letter: a
        // line broken at a blank there would be read back as a blank.
        const bool braces = separator || PunctuationCommandCharacter(text) != 0;
        if (endsWord && followedByLetter) text += (braces ? "{}" : " ");
        if (endsWord && (next == ' ' || next == '\t' || next == '\r' || next == '\n')) text += "{}";
        flow.run += text;
        return;
    }
    flow.run += "\\U{" + std::string(hex) + "}";
}

}  // namespace

// ------------------------------------------------------------ verbatim

void ConvertVerbatim(const char* text, int length)
{
    ByteBuffer out;
    int outLength = 0;
    int inputLength = 0;
    ConvertTextEscapes(0, text, length, out, outLength, inputLength);
    std::string body(out.GetData() ? out.GetData() : "", static_cast<std::size_t>(outLength));
    // The conversion ends the text with a line break of its own.
    if (body.size() >= 2 && body.compare(body.size() - 2, 2, "\r\n") == 0) body.resize(body.size() - 2);
    // A last line of blanks only stood before the environment's \end,
    // which is written after them again.
    const std::size_t lastLine = body.rfind("\r\n");
    if (lastLine != std::string::npos && lastLine + 2 < body.size() && body.find_first_not_of(" \t", lastLine + 2) == std::string::npos) {
        W().verbatimEndBlanks = body.substr(lastLine + 2);
        body.resize(lastLine);
    }
    AddBody(std::move(body), PieceFlag::kKeepLeadingSpaces | PieceFlag::kHasLineBreaks);
}

// ------------------------------------------------------------ ConvertText

// Commands whose argument TeX sets as text, in mathematics too.
bool IsTextArgumentCommand(std::string_view name)
{
    static constexpr std::string_view kNames[] = {"\\text",   "\\mbox",   "\\hbox",   "\\textrm", "\\textit", "\\textbf",
                                                  "\\textsf", "\\texttt", "\\textsl", "\\textsc", "\\textup", "\\textnormal"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

int ConvertText(const char* text, int length, int firstFlags)
{
    WriterState& w = W();
    TextFlow flow{firstFlags};
    int pos = 0;
    int textArgumentEnd = -1;  // the end of a text command's argument in mathematics
    auto letterAt = [&](int i) { return i < length && std::isalpha(static_cast<unsigned char>(text[i])); };
    while (pos < length) {
        const char c = text[pos];
        if (c == '\0') {
            ++pos;
            continue;
        }
        if (c == '$') {
            const bool dbl = pos + 1 < length && text[pos + 1] == '$';
            if (dbl && (w.mathState == 0 || w.mathState == 2)) {
                flow.Piece("$$",
                           PieceFlag::kPercentAfter | PieceFlag::kPercentBeforeNext | PieceFlag::kNewLine | PieceFlag::kLineBreakAfter);
                w.mathState = w.mathState == 0 ? 2 : 0;
                pos += 2;
            } else if (w.mathState == 1) {
                flow.Piece("$", PieceFlag::kPercentBeforeNext);
                w.mathState = 0;
                ++pos;
            } else {
                flow.Piece("$", PieceFlag::kPercentAfter);
                w.mathState = 1;
                ++pos;
            }
            continue;
        }
        if (c != '\\') {
            // Plain text goes over a stretch at a time, up to the next sign
            // read above; blanks in a row are one blank to TeX and to the
            // reader.
            int from = pos;
            for (; pos < length && text[pos] != '\\' && text[pos] != '$' && text[pos] != '\0'; ++pos) {
                if (text[pos] != ' ') continue;
                const bool afterBlank = pos > from ? text[pos - 1] == ' ' : !flow.run.empty() && flow.run.back() == ' ';
                if (!afterBlank) continue;
                flow.run.append(text + from, static_cast<std::size_t>(pos - from));
                from = pos + 1;
            }
            flow.run.append(text + from, static_cast<std::size_t>(pos - from));
            continue;
        }
        // A control sequence.
        int nameEnd = pos + 1;
        if (letterAt(nameEnd)) {
            while (letterAt(nameEnd)) ++nameEnd;
        } else if (nameEnd < length) {
            ++nameEnd;
        }
        const std::string_view name(text + pos, static_cast<std::size_t>(nameEnd - pos));
        const bool starred = nameEnd < length && text[nameEnd] == '*';
        // The argument of a text command in mathematics is text: its
        // characters take their text forms ("\\text{\\i}", not "\\imath").
        if (InMath() && nameEnd < length && text[nameEnd] == '{' && IsTextArgumentCommand(name))
            textArgumentEnd = std::max(textArgumentEnd, MatchGroup(text, nameEnd, length));

        // The editor's model writes a line break as \lbreakskip{glue}
        // (starred: no page break): it is LaTeX's \\, \\* or \\[glue],
        // which the reader reads back as the line break it was.
        std::string lineBreak;
        int breakEnd = nameEnd;
        if (name == "\\\\") {
            lineBreak = "\\\\";
        } else if (name == "\\lbreakskip") {
            int p = nameEnd + (starred ? 1 : 0);
            Arg glue = NextBraced(text, p, length);
            if (glue.Present()) {
                lineBreak = starred ? "\\\\*" : "\\\\";
                const std::string_view amount = glue.Inner(text);
                if (!amount.empty()) lineBreak += "[" + std::string(amount) + "]";
                breakEnd = glue.end + 1;
            }
        }
        if (!lineBreak.empty()) {
            if (w.inAbstract && !w.moving) {
                flow.Piece(lineBreak, PieceFlag::kPercentAfter | PieceFlag::kPercentBeforeNext | PieceFlag::kLineBreakAfter);
            } else {
                if (w.moving) flow.run += "\\protect";
                flow.run += lineBreak;
            }
            pos = breakEnd;
            continue;
        }
        if (name == "\\QCOM") {
            Arg count, body;
            if (CountedArgument(text, nameEnd, length, count, body)) {
                std::string_view inner = body.Inner(text);
                std::string comment;
                std::size_t p = 0;
                while (p < inner.size()) {
                    std::size_t lf = inner.find('\n', p);
                    std::string_view line = inner.substr(p, lf == std::string_view::npos ? std::string_view::npos : lf - p);
                    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                    // Comment lines keep the "%" they were read with.
                    if (line.empty() || line.front() != '%') comment.push_back('%');
                    comment += line;
                    comment += "\r\n";
                    p = lf == std::string_view::npos ? inner.size() : lf + 1;
                }
                bool printable = false;
                for (char ch : flow.run) printable = printable || static_cast<unsigned char>(ch) > ' ';
                flow.Flush();
                if (!w.pieces.empty() && w.lastBody > 0) printable = true;
                AddBody(std::move(comment), PieceFlag::kHasLineBreaks | (printable ? PieceFlag::kPercentAfter : 0));
                flow.first = false;
                pos = body.end + 1;
                continue;
            }
        }
        if (name == "\\QIT") {
            Arg a = NextMarkupBraced(text, nameEnd, length);
            if (a.Present()) {
                w.itemMarkers = std::string(a.Inner(text));
                pos = a.end + 1;
                continue;
            }
        }
        if (name == "\\QTO") {
            Arg a = NextBraced(text, nameEnd, length);
            Arg b = a.Present() ? NextBraced(text, a.end + 1, length) : Arg{};
            if (b.Present()) {
                const std::string_view kept = b.Inner(text);
                std::string body = HoldsEditorMarkup(kept) ? RestoreUnpairedBraces(KeptMarkupAsTeX(kept)) : RestoreUnpairedBraces(kept);
                if (body.empty()) body = std::string(a.Inner(text));
                // The editor's model does not know the item marks the
                // reader gave a list item or a theorem: once the paragraph
                // is edited they come back as a TeX field. They are still
                // the paragraph's item marks (written raw, the list would
                // lose its items and TeX would stop at \QIT).
                if (body.compare(0, 5, "\\QIT{") == 0) {
                    Arg marks = NextMarkupBraced(body.c_str(), 4, static_cast<int>(body.size()));
                    if (marks.Present() && static_cast<std::size_t>(marks.end) + 1 == body.size()) {
                        w.itemMarkers = std::string(marks.Inner(body.c_str()));
                        pos = b.end + 1;
                        continue;
                    }
                }
                if (w.inEquation && a.Inner(text) == "eqno") w.eqno = true;
                // A numbering group's end kept where the document has it
                // (its last display in an earlier paragraph) closes the
                // group the displays opened; with none open (displays
                // deleted) it would end a group TeX never began.
                if (a.Inner(text) == "end" && (body == "\\end{subequations}" || body == "\\end{mathletters}")) {
                    if (w.subequations == 0) {
                        pos = b.end + 1;
                        continue;
                    }
                    w.subequations = 0;
                }
                if (w.moving && body.size() > 1 && body[0] == '\\') {
                    int e = 1;
                    while (e < static_cast<int>(body.size()) && std::isalpha(static_cast<unsigned char>(body[e]))) ++e;
                    if (e == 1) e = 2;
                    const bool prevProtect = flow.run.size() >= 8 && flow.run.compare(flow.run.size() - 8, 8, "\\protect") == 0;
                    if (NeedsProtect(body.c_str(), e) && !prevProtect) body = "\\protect" + body;
                }
                pos = b.end + 1;
                // The blank that ends a control word is read into the
                // command when it is a blank and after it when it is a line
                // end: either way it is written as a blank of the text, so
                // that both readings are written alike.
                bool blankAfter = false;
                while (body.size() > 1 && body.back() == ' ' && body[body.size() - 2] != '\\') {
                    body.pop_back();
                    blankAfter = true;
                }
                // A control word at the end needs a blank before a letter;
                // a letter of an argument ("\input b") does not.
                if (IsBareControlWord(LastControlWord(body)) && letterAt(pos)) blankAfter = true;
                // A command read without arguments that a group follows
                // ("\scshape" and a style written as "{...}") would take the
                // group as its argument when read back; the reader takes no
                // argument across a line end, so the line ends after it
                // (not after a symbol, which takes none: the line end would
                // only part "\textbackslash{[}" for the reader).
                // The same holds after a kept command with arguments
                // (an evaluation command with its options, and a group on
                // the next line).
                // A control symbol kept as written ("\0" of a tree) is read
                // with what follows it on its line as a word command is.
                const bool command = body.size() > 1 && body[0] == '\\' &&
                                     (std::isalpha(static_cast<unsigned char>(body[1])) || body.size() == 2);
                // A bracket after a kept command stood on the next line (on
                // the same line it would have been read as its argument):
                // the line ends there again, and TeX still takes it as the
                // command's optional argument.
                int next = pos;
                while (next < length && text[next] == ' ') ++next;
                const bool bracketFollows = command && next < length && text[next] == '[';
                const bool breakAfter = command && ((GroupFollows(text, pos, length) && !IsArgumentlessSymbol(body)) || bracketFollows);
                EndCommentLines(body);
                const bool lines = body.find('\n') != std::string::npos;
                // A \verb or an inline listing inside the command's text
                // ends at its line end: such a text is never broken across
                // lines.
                const bool verb = body.find("\\verb") != std::string::npos || body.find("\\Verb") != std::string::npos ||
                                  body.find("\\lstinline") != std::string::npos;
                flow.Piece(std::move(body),
                           (lines ? (PieceFlag::kPercentAfter | PieceFlag::kHasLineBreaks)
                                  : ((verb ? 0 : PieceFlag::kBreakable) | PieceFlag::kPercentAfter)) |
                               (breakAfter ? PieceFlag::kLineBreakAfter : 0),
                           bracketFollows ? PieceKind::kPlain : PieceKind::kItemOrSection);
                if (blankAfter && !breakAfter) flow.run.push_back(' ');
                continue;
            }
        }
        if (name == "\\QTV" || name == "\\QTVs" || name == "\\QTv" || name == "\\QTvs") {
            Arg count, body;
            if (CountedArgument(text, nameEnd, length, count, body)) {
                const std::string inner(body.Inner(text));
                const bool star = name.back() == 's';
                if (name[3] == 'V') {
                    const std::string env = star ? "verbatim*" : "verbatim";
                    flow.Piece("\\begin{" + env + "}", PieceFlag::kNewLine | PieceFlag::kLineBreakAfter);
                    AddBody(inner, PieceFlag::kNewLine | PieceFlag::kKeepLeadingSpaces | PieceFlag::kHasLineBreaks);
                    AddBody("\\end{" + env + "}", PieceFlag::kNewLine | PieceFlag::kLineBreakAfter);
                } else {
                    const std::string d = VerbDelimiter(inner);
                    // The \verb text is one piece that is never broken.
                    flow.Piece(std::string(star ? "\\verb*" : "\\verb") + d + inner + d, 0);
                }
                pos = body.end + 1;
                continue;
            }
        }
        if (name == "\\NEG") {
            flow.run += w.revtexMode ? "\\not" : "\\NEG";
            pos = nameEnd;
            continue;
        }
        if (name == "\\char") {
            int e = nameEnd;
            while (e < length && std::isdigit(static_cast<unsigned char>(text[e]))) ++e;
            if (e > nameEnd) {
                flow.run += "\\symbol{" + std::string(text + nameEnd, static_cast<std::size_t>(e - nameEnd)) + "}";
                pos = e;
                continue;
            }
        }
        if (name == "\\root") {
            Arg n = NextBraced(text, nameEnd, length);
            int p = n.Present() ? SkipBlanks(text, n.end + 1, length) : -1;
            if (p >= 0 && p + 3 <= length && std::strncmp(text + p, "\\of", 3) == 0 && !letterAt(p + 3)) {
                Arg x = NextBraced(text, p + 3, length);
                if (x.Present()) {
                    flow.Flush();
                    AddBody("\\sqrt[", 0);
                    ConvertArgument(n.Inner(text), false);
                    AddBody("]{", 0);
                    ConvertArgument(x.Inner(text), false);
                    AddBody("}", 0);
                    pos = x.end + 1;
                    continue;
                }
            }
        }
        if (name == "\\overset" || name == "\\underset") {
            const bool over = name == "\\overset";
            std::string command = over ? (w.revtexMode ? "\\stackrel" : "\\overset") : "\\underset";
            if (over ? !w.revtexMode : !(w.revtexMode && w.amsBased)) {
                if (!w.amsBased) ++w.amsMath;
            }
            if (w.moving && !(w.revtexMode && !over)) command = "\\protect" + command;
            flow.run += command;
            pos = nameEnd;
            continue;
        }
        if (name == "\\EQN") {
            flow.Flush();
            pos = WriteEquation(text, pos, length);
            flow.first = false;
            continue;
        }
        if (name == "\\matrix") {
            flow.Flush();
            pos = WritePlainMatrix(text, pos, length);
            flow.first = false;
            continue;
        }
        if (name == "\\QTR") {
            Arg a = NextBraced(text, nameEnd, length);
            Arg b = a.Present() ? NextBraced(text, a.end + 1, length) : Arg{};
            if (a.Present() && !b.Present()) {
                // A style left open at the paragraph's end (the group went
                // on in the source) closes with the paragraph: an open
                // brace would take in every paragraph after it.
                const int open = SkipBlanks(text, a.end + 1, length);
                if (open < length && text[open] == '{') {
                    b.start = open;
                    b.end = length;
                }
            }
            if (b.Present()) {
                WriteStyle(flow, a.Inner(text), b.Inner(text), InMath() && pos <= textArgumentEnd);
                flow.first = false;
                pos = b.end + 1;
                continue;
            }
        }
        if (name == "\\QTSN") {
            Arg a = NextBraced(text, nameEnd, length);
            Arg b = a.Present() ? NextBraced(text, a.end + 1, length) : Arg{};
            if (b.Present()) {
                w.resultFlags |= WriterResult::kNamedSymbol;
                std::string command = "\\" + std::string(a.Inner(text));
                if (w.moving && NeedsProtect(command.c_str(), static_cast<int>(command.size()))) command = "\\protect" + command;
                std::string argument(text + b.start, static_cast<std::size_t>(b.end - b.start + 1));
                EndCommentLines(argument);
                if (argument.find('\n') != std::string::npos) {
                    flow.Piece(command + argument, PieceFlag::kHasLineBreaks);
                    pos = b.end + 1;
                    continue;
                }
                flow.run += command + argument;
                pos = b.end + 1;
                continue;
            }
        }
        if (name == "\\QCITE" || name == "\\QNOCITE") {
            const bool cite = name == "\\QCITE";
            Arg a = NextBraced(text, nameEnd, length);
            Arg b = a.Present() ? NextBraced(text, a.end + 1, length) : Arg{};
            Arg k = (cite && b.Present()) ? NextBraced(text, b.end + 1, length) : b;
            if (k.Present()) {
                w.resultFlags |= WriterResult::kCitations;
                flow.Flush();
                std::string command = "\\" + std::string(a.Inner(text));
                if (w.moving) command = "\\protect" + command;
                AddBody(command, 0);
                if (cite && !b.Inner(text).empty()) {
                    AddBody("[", 0, PieceKind::kOpenBracket);
                    ConvertArgument(b.Inner(text), false);
                    AddBody("]", 0, PieceKind::kCloseBracket);
                }
                std::string keys(k.Inner(text));
                EndCommentLines(keys);
                AddBody("{" + keys + "}", keys.find('\n') != std::string::npos ? PieceFlag::kHasLineBreaks : 0);
                flow.first = false;
                pos = k.end + 1;
                continue;
            }
        }
        if (name == "\\TeXButton" || name == "\\HTMLButton") {
            Arg a = NextBraced(text, nameEnd, length);
            Arg b = a.Present() ? NextBraced(text, a.end + 1, length) : Arg{};
            if (b.Present()) {
                const int code = name == "\\TeXButton" ? 1000 : 2002;
                flow.Flush();
                AddPiece(3, std::string(name) + "{" + std::string(a.Inner(text)) + "}{", 0, code, 0);
                AddBody(std::string(b.Inner(text)), PieceFlag::kPercentAfter | PieceFlag::kPercentBeforeNext | PieceFlag::kHasLineBreaks);
                AddPiece(3, "}", 0, 0, code);
                flow.first = false;
                pos = b.end + 1;
                continue;
            }
        }
        if (name == "\\TABLE" || name == "\\MATRIX") {
            flow.Flush();
            char letter = 't';
            int p = nameEnd;
            if (name == "\\MATRIX") {
                letter = 'a';
                Arg o = NextOptional(text, p, length);
                if (o.Present() && o.end == o.start + 2) {
                    letter = text[o.start + 1];
                    p = o.end + 1;
                }
            }
            if (!w.inAbstract) ++w.noteDeferDepth;
            const int reached = WriteTable(text, p, length, letter);
            if (!w.inAbstract) --w.noteDeferDepth;
            if (w.noteDeferDepth == 0) FlushDeferredFootnotes(false);
            flow.first = false;
            if (reached > p) {
                pos = reached;
                continue;
            }
            flow.run += std::string(name);
            pos = nameEnd;
            continue;
        }
        if (name == "\\FRAME") {
            // Eight braced arguments.
            Arg args[8];
            int p = nameEnd;
            bool ok = true;
            for (Arg& a : args) {
                a = NextBraced(text, p, length);
                if (!a.Present()) {
                    ok = false;
                    break;
                }
                p = a.end + 1;
            }
            if (ok) {
                const std::string_view body = args[7].Inner(text);
                flow.Flush();
                // A float holds paragraphs; an empty one ("f" for its kind)
                // is still a float.
                const bool emptyFloat = body.empty() && args[0].Inner(text).substr(0, 1) == "f";
                if ((body.size() > 7 && body.substr(0, 5) == "\\PARA") || emptyFloat || w.revtexMode) {
                    WriteFloat(text, pos, length);
                } else if ((w.saveMode & 2) && body.find("\\special") != std::string_view::npos &&
                           body.find("Lumenwrite") != std::string_view::npos) {
                    ++w.noteDeferDepth;
                    WriteGraphicsFrame(text, pos, p);
                    --w.noteDeferDepth;
                } else {
                    // A graphic: kept as the editor's markup, which its
                    // macro file typesets.
                    ++w.graphics;
                    ++w.noteDeferDepth;
                    AddBody(std::string(text + pos, static_cast<std::size_t>(p - pos)), 0);
                    --w.noteDeferDepth;
                    if (w.noteDeferDepth == 0) FlushDeferredFootnotes(false);
                }
                flow.first = false;
                pos = p;
                continue;
            }
        }
        if (name == "\\FOOTNOTE") {
            flow.Flush();
            const int reached = WriteFootnote(text, pos, length);
            flow.first = false;
            if (reached > pos) {
                pos = reached;
                continue;
            }
        }
        if (name == "\\marginpar") {
            flow.Flush();
            const int reached = WriteMarginNote(text, pos, length);
            flow.first = false;
            if (reached > pos) {
                pos = reached;
                continue;
            }
        }
        if (name == "\\CustomNote") {
            flow.Flush();
            const int reached = WriteCustomNote(text, pos, length);
            flow.first = false;
            if (reached > pos) {
                pos = reached;
                continue;
            }
        }
        if (name == "\\QSubDoc") {
            Arg a = NextBraced(text, nameEnd, length);
            Arg b = a.Present() ? NextBraced(text, a.end + 1, length) : Arg{};
            if (b.Present()) {
                w.resultFlags |= WriterResult::kChildIncluded;
                const int code = b.Inner(text).substr(0, 2) == "\\Q" ? 1002 : 1001;
                flow.Flush();
                AddPiece(3, std::string(text + pos, static_cast<std::size_t>(b.end + 1 - pos)), 0, code, code);
                flow.first = false;
                pos = b.end + 1;
                continue;
            }
        }
        if (name == "\\QBIBTEX") {
            Arg a = NextBraced(text, nameEnd, length);
            Arg b = a.Present() ? NextBraced(text, a.end + 1, length) : Arg{};
            if (b.Present()) {
                const std::string_view both = b.Inner(text);
                const std::size_t comma = both.find(',');
                const std::string style(both.substr(0, comma));
                const std::string files(comma == std::string_view::npos ? std::string_view() : both.substr(comma + 1));
                w.resultFlags |= WriterResult::kBibTeX;
                flow.Piece("\\bibliographystyle{" + style + "}", PieceFlag::kNewLine | PieceFlag::kLineBreakAfter);
                AddBody("\\bibliography{" + files + "}", PieceFlag::kNewLine | PieceFlag::kLineBreakAfter);
                pos = b.end + 1;
                continue;
            }
        }
        if (name == "\\Sb" || name == "\\Sp") {
            Arg a = NextBraced(text, nameEnd, length);
            if (a.Present()) {
                const bool sub = name == "\\Sb";
                flow.Flush();
                std::string open, close;
                if (w.revtexMode) {
                    open = std::string(name) + " ";
                    close = sub ? " \\endSb " : " \\endSp ";
                } else if (w.latex2e) {
                    open = std::string(sub ? "_{" : "^{") + (w.moving ? "\\protect" : "") + "\\substack{";
                    close = "}}";
                    if (!w.amsBased) ++w.amsMath;
                } else {
                    open = sub ? "\\begin{Sb}" : "\\begin{Sp}";
                    close = sub ? " \\end{Sb} " : " \\end{Sp} ";
                }
                AddBody(open, 0);
                // Rows are \CELL arguments.
                const std::string_view inner = a.Inner(text);
                int p = 0;
                bool firstRow = true;
                while (true) {
                    p = SkipBlanks(inner.data(), p, static_cast<int>(inner.size()));
                    if (inner.compare(static_cast<std::size_t>(p), 5, "\\CELL") != 0) break;
                    Arg cell = NextBraced(inner.data(), p + 5, static_cast<int>(inner.size()));
                    if (!cell.Present()) break;
                    if (!firstRow) AddBody(" \\\\ ", 0);
                    firstRow = false;
                    ConvertArgument(cell.Inner(inner.data()), false);
                    p = cell.end + 1;
                }
                if (firstRow) ConvertArgument(inner, false);
                AddBody(close, 0);
                flow.first = false;
                pos = a.end + 1;
                continue;
            }
        }
        if (name == "\\U" || name == "\\UNICODE") {
            Arg a = NextBraced(text, nameEnd, length);
            if (a.Present()) {
                WriteUnicode(flow, a.Inner(text), a.end + 1 < length ? text[a.end + 1] : '\0', InMath() && pos > textArgumentEnd);
                pos = a.end + 1;
                continue;
            }
        }
        if (name == "\\index") {
            Arg a = NextBraced(text, nameEnd, length);
            if (a.Present()) {
                w.resultFlags |= WriterResult::kIndex;
                flow.Piece("\\index{", PieceFlag::kNewLine | PieceFlag::kPercentAfter | PieceFlag::kPercentBeforeNext);
                const std::size_t first = W().pieces.size();
                ++w.indexArgument;
                ConvertArgument(a.Inner(text), false);
                --w.indexArgument;
                for (std::size_t k = first; k < W().pieces.size(); ++k)
                    W().pieces[k].flags = (W().pieces[k].flags & ~PieceFlag::kBreakable) | PieceFlag::kNeverMove;
                AddBody("}", PieceFlag::kNeverMove);
                pos = a.end + 1;
                continue;
            }
        }
        if (name == "\\RULE" || name == "\\rule") {
            // The editor's rule: lift, width, height (its \rule as well, with
            // an empty lift group for no lift); the lift becomes the optional
            // argument of TeX's \rule, which takes two groups.
            Arg a = NextBraced(text, nameEnd, length);
            Arg b = a.Present() ? NextBraced(text, a.end + 1, length) : Arg{};
            Arg h = b.Present() ? NextBraced(text, b.end + 1, length) : Arg{};
            if (h.Present()) {
                flow.run += RuleAsTeX(a.Inner(text), b.Inner(text), h.Inner(text));
                pos = h.end + 1;
                continue;
            }
        }
        if (name == "\\newline") {
            int after = nameEnd + (starred ? 1 : 0);
            Arg a = NextBraced(text, after, length);
            std::string out;
            if (a.Present()) {
                out = std::string(starred ? "\\\\*" : "\\\\") + "[" + std::string(a.Inner(text)) + "]";
                after = a.end + 1;
            } else if (w.curEnv == "center") {
                // The centred line's own break; the empty skip only where
                // what follows would read as its optional argument.
                int next = after;
                while (next < length && text[next] == ' ') ++next;
                const bool guard = next < length && (text[next] == '[' || text[next] == '*');
                out = std::string(starred ? "\\\\*" : "\\\\") + (guard ? "[0pt]" : "");
            } else {
                out = starred ? "\\newline*" : "\\newline";
            }
            flow.Piece(out, PieceFlag::kPercentAfter | PieceFlag::kPercentBeforeNext | PieceFlag::kLineBreakAfter);
            pos = after;
            continue;
        }
        if (name == "\\HREF") {
            Arg u = NextBraced(text, nameEnd, length);
            Arg an = u.Present() ? NextBraced(text, u.end + 1, length) : Arg{};
            Arg t = an.Present() ? NextBraced(text, an.end + 1, length) : Arg{};
            if (t.Present()) {
                std::string url(u.Inner(text));
                // Escaped, the "#" also stands inside a note's argument, where
                // a bare one is a parameter; hyperref reads both the same.
                if (!an.Inner(text).empty()) url += "\\#" + std::string(an.Inner(text));
                flow.Flush();
                AddBody("\\href{" + url + "}{", 0);
                ConvertArgument(t.Inner(text), false);
                AddBody("}", 0);
                flow.first = false;
                pos = t.end + 1;
                continue;
            }
        }
        if (name == "\\ZKSHYPERREF") {
            // The editor's own cross-document link: \hyperref with the address
            // and its anchor joined again.
            Arg a[5];
            if (NextBracedRun(text, nameEnd, length, a, 5)) {
                flow.Flush();
                AddBody("\\hyperref{", 0);
                for (int i = 0; i < 3; ++i) {
                    ConvertArgument(a[i].Inner(text), false);
                    AddBody("}{", 0);
                }
                // The anchor's "#" escaped, as for \href: a bare one is a
                // parameter character wherever the address is printed (the
                // macro package prints it), and the reader takes both.
                std::string address(a[3].Inner(text));
                if (!a[4].Inner(text).empty()) address += "\\#" + std::string(a[4].Inner(text));
                AddBody(address + "}", 0);
                flow.first = false;
                pos = a[4].end + 1;
                continue;
            }
        }
        if (name == "\\HYPERREF") {
            // A \hyperref link as written in the document: written back in the
            // form it was read from (its arguments were kept as plain text).
            Arg a[4];
            if (NextBracedRun(text, nameEnd, length, a, 4)) {
                flow.Flush();
                std::string link = "\\hyperref";
                for (const Arg& arg : a) link += "{" + std::string(arg.Inner(text)) + "}";
                AddBody(link, 0);
                flow.first = false;
                pos = a[3].end + 1;
                continue;
            }
        }
        if (name == "\\HYPERTARGET" || name == "\\HYPERDEF") {
            const bool def = name == "\\HYPERDEF";
            Arg cat = def ? NextBraced(text, nameEnd, length) : Arg{};
            Arg n = NextBraced(text, def ? (cat.Present() ? cat.end + 1 : length) : nameEnd, length);
            Arg t = n.Present() ? NextBraced(text, n.end + 1, length) : Arg{};
            if (t.Present()) {
                flow.Flush();
                std::string open = w.moving ? "\\protect" : "";
                open += def ? "\\hyperdef{" + std::string(cat.Inner(text)) + "}{" : "\\hypertarget{";
                AddBody(open + std::string(n.Inner(text)) + "}{", 0);
                ConvertArgument(t.Inner(text), false);
                AddBody("}", 0);
                flow.first = false;
                pos = t.end + 1;
                continue;
            }
        }
        if (name == "\\HREFTOLABEL" || name == "\\HYPERLINK") {
            Arg n = NextBraced(text, nameEnd, length);
            Arg t = n.Present() ? NextBraced(text, n.end + 1, length) : Arg{};
            if (t.Present()) {
                const std::string target(n.Inner(text));
                const LinkTargetMap* map = CurrentFilterFile().LinkTargets();
                const bool isTarget = map && map->TestBit0(target.c_str());
                const bool isLabel = map && map->TestBits2to5(target.c_str());
                // A link to a label (\hyperref[..]) stays one unless the name
                // is only a hypertarget: a label the document's map does not
                // hold (set in a part read apart, or by a package) is still a
                // label, and \hyperlink would look for an anchor of that name.
                const bool asRef = name == "\\HYPERLINK" ? (isLabel && !isTarget) : !(isTarget && !isLabel);
                flow.Flush();
                AddBody(asRef ? "\\hyperref[" + target + "]{" : "\\hyperlink{" + target + "}{", 0);
                ConvertArgument(t.Inner(text), false);
                AddBody("}", 0);
                flow.first = false;
                pos = t.end + 1;
                continue;
            }
        }

        // Any other control sequence: counted, protected in moving
        // arguments, and copied; its arguments are met by the scan.
        int wordEnd = nameEnd;
        if (starred && name.size() > 2) ++wordEnd;
        // Accents take the next character.
        if (name.size() == 2 && std::strchr("\"'.=^`~", name[1]) != nullptr && wordEnd < length && text[wordEnd] != '{' &&
            text[wordEnd] != '\\') {
            ++wordEnd;
        }
        CountCommand(text + pos, nameEnd - pos);
        std::string command(text + pos, static_cast<std::size_t>(wordEnd - pos));
        if (w.moving && NeedsProtect(text + pos, nameEnd - pos)) {
            const bool prevProtect = flow.run.size() >= 8 && flow.run.compare(flow.run.size() - 8, 8, "\\protect") == 0;
            if (!prevProtect) command = "\\protect" + command;
        }
        if ((name == "\\left" || name == "\\right") && wordEnd < length && (text[wordEnd] == '[' || text[wordEnd] == ']')) {
            flow.Piece(command + text[wordEnd], 0, PieceKind::kNeedsBraces);
            pos = wordEnd + 1;
            continue;
        }
        flow.run += command;
        pos = wordEnd;
    }
    flow.Flush();
    return pos;
}

}  // namespace nativewriter
