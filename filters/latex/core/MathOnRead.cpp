// Mathematics on read.
#include <cctype>
#include "MathOnRead.h"

#include <unicode/unorm2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "AsciiText.h"
#include "ByteBuffer.h"
#include "DocumentKeys.h"
#include "FilterFile.h"
#include "FilterInterface.h"
#include "FloatsOnRead.h"
#include "FontCommands.h"
#include "InputEncoding.h"
#include "KeywordTables.h"
#include "TableReader.h"
#include "TextConvert.h"

namespace {

using asciitext::IsLetter;

bool IsDelimiter(char c) { return c == '{' || c == '[' || c == '('; }

int CodeOf(const ReadActionContext& context, std::string_view name)
{
    if (name.empty()) return 0;
    const int available = *context.length - static_cast<int>(name.data() - context.text);
    return LookupCommandCode(name.data(), static_cast<int>(name.size()), context.scanner->mathMode != 0, available);
}

void ConsumeCommand(ReadActionContext& context, const ClassifiedCommand& command) { context.Consume(command.end + 1); }

// "$", "\(" and "\)" are one or two characters; "\begin{math}" and
// "\end{math}" are read whole (taking two characters left "egin{math}" as
// text).
void ConsumeInlineDelimiter(ReadActionContext& context, const ClassifiedCommand& command)
{
    const char* at = context.text + command.start;
    if (at[0] == '$') {
        context.Consume(command.start + 1);
    } else if (at[0] == '\\' && (at[1] == '(' || at[1] == ')')) {
        context.Consume(command.start + 2);
    } else {
        ConsumeCommand(context, command);
    }
}

TextString Trimmed(std::string_view view)
{
    TextString text(view.data(), static_cast<int>(view.size()));
    text.Trim();
    return text;
}

int InnermostKind(ReadActionContext& context)
{
    ReaderScope* top = context.scopes->Top();
    return top == nullptr ? 0 : top->kind;
}

// Pops the innermost scope and gives back the math mode it saved.
void PopMathScope(ReadActionContext& context, bool close)
{
    ReaderScope* top = context.scopes->Top();
    if (top == nullptr) return;
    const int saved = top->mathMode;
    context.scopes->PopScope(close, *context.token, *context.position, close);
    context.scanner->mathMode = saved;
}

bool PushMathScope(ReadActionContext& context, int kind, int mode)
{
    const int depth = context.scopes->PushScope(kind, *context.position, 0, nullptr, context.scanner->mathMode, false);
    if (depth == 0) return false;
    context.scanner->mathMode = mode;
    return true;
}

// A delimiter after \left or \right at position: its text and the
// position after it.
std::string Delimiter(const ReadActionContext& context, int& position)
{
    const char* text = context.text;
    const int limit = *context.length;
    while (position < limit && (text[position] == ' ' || text[position] == '\t')) ++position;
    if (position >= limit) return {};
    const int first = position;
    if (text[position] == '\\') {
        ++position;
        if (position < limit && IsLetter(text[position])) {
            while (position < limit && IsLetter(text[position])) ++position;
        } else if (position < limit) {
            ++position;
        }
    } else {
        ++position;
    }
    std::string delimiter(text + first, static_cast<std::size_t>(position - first));
    if (delimiter == "\\lvert" || delimiter == "\\rvert") {
        // Where "|" makes a short \verb it cannot stand for the bar.
        return context.scanner != nullptr && context.scanner->ShortVerb() == '|' ? "\\vert" : "|";
    }
    if (delimiter == "\\lVert" || delimiter == "\\rVert") return "\\|";
    return delimiter;
}

// A dimension text that stands for zero thickness ("0pt", "0", "0.0em").
bool IsZeroDimension(const TextString& text)
{
    if (text.IsEmpty()) return false;
    const char* s = text.c_str();
    if (!(s[0] >= '0' && s[0] <= '9') && s[0] != '.') return false;
    return TextToDouble(s) == 0.0;
}

// --- The actions ----------------------------------------------------------

int InfixFraction(ReadActionContext& context, const ClassifiedCommand& command)
{
    ReaderScope* top = context.scopes->Top();
    if (top == nullptr) return SpanResult::kFailed;
    if (top->pendingBraces > 0) {
        context.Write("}");
        --top->pendingBraces;
    }
    const int code = CodeOf(context, context.CommandName(command));
    if (!context.scopes->ConvertGeneralFraction(context.text, code, command.arguments, *context.token, *context.position)) {
        return SpanResult::kFailed;
    }
    top = context.scopes->Top();
    if (top != nullptr) ++top->pendingBraces;
    ConsumeCommand(context, command);
    return SpanResult::kContinue;
}

// Remembers where the numbering digit of a display written from `from`
// on stands, when the display belongs to a subequations group: "\EQN",
// three groups, then the digit.
void NoteGroupDisplay(ReadActionContext& context, int from)
{
    ReaderMathState& math = *context.math;
    if (math.subNumbering == 0) return;
    math.groupDigitAt = -1;
    const char* data = context.token->GetData();
    const int end = *context.position;
    constexpr std::string_view kOpen = "\\EQN";
    if (data == nullptr || from < 0 || end - from < static_cast<int>(kOpen.size()) ||
        std::string_view(data + from, kOpen.size()) != kOpen) {
        return;
    }
    int p = from + static_cast<int>(kOpen.size());
    for (int group = 0; group < 3; ++group) {
        if (p >= end || data[p] != '{') return;
        int depth = 0;
        do {
            if (data[p] == '\\' && p + 1 < end) {
                ++p;
            } else if (data[p] == '{') {
                ++depth;
            } else if (data[p] == '}') {
                --depth;
            }
            ++p;
        } while (p < end && depth > 0);
    }
    if (p + 1 < end && data[p] == '{' && (data[p + 1] == '1' || data[p + 1] == '2')) {
        math.groupDigitAt = p + 1;
        math.groupDigitBuffer = context.token;
    }
}

// At the group's end: its latest display, when it is in the paragraph being
// read, is marked the group's last (digit 1 becomes 3, 2 becomes 4).
// False when there is no such display to mark.
bool MarkGroupEnd(ReadActionContext& context)
{
    ReaderMathState& math = *context.math;
    const int at = math.groupDigitAt;
    math.groupDigitAt = -1;
    if (at < 0 || math.groupDigitBuffer != context.token || at >= *context.position) return false;
    char* data = context.token->GetData();
    if (data == nullptr || (data[at] != '1' && data[at] != '2')) return false;
    data[at] = static_cast<char>(data[at] + 2);
    return true;
}

// The group's end when its last display is in an earlier paragraph (an
// empty line, or more paragraphs, before the end): kept as written where it
// stands, so that the group still closes there and the labels and text
// between stay inside it as TeX reads them.
void KeepGroupEnd(ReadActionContext& context, const ClassifiedCommand& command)
{
    const int end = std::min(command.end, *context.length - 1);
    if (end < command.start) return;
    context.Write("\\QTO{end}{");
    context.Write(std::string_view(context.text + command.start, static_cast<std::size_t>(end - command.start + 1)));
    context.Write("}");
}

int DisplayOpen(ReadActionContext& context, const ClassifiedCommand& command)
{
    ReaderMathState& math = *context.math;
    std::string head = "\\EQN{6}{1}{}{";
    head.push_back(static_cast<char>('0' + std::clamp(math.subNumbering, 0, 2)));
    head += "}{\\RD{\\CELL{";
    const int from = *context.position;
    context.Write(head);
    NoteGroupDisplay(context, from);
    if (math.subNumbering == 1) math.subNumbering = 2;
    if (!PushMathScope(context, MathScope::kDisplay, MathMode::kDisplay)) return SpanResult::kFailed;
    ConsumeCommand(context, command);
    // Blanks and the line end after "\[" are nothing in mathematics: the
    // display reads alike whether its text starts on the same line.
    int blank = *context.start;
    while (blank < *context.length && (context.text[blank] == ' ' || context.text[blank] == '\t')) ++blank;
    if (blank < *context.length && context.text[blank] == '\r') ++blank;
    if (blank < *context.length && context.text[blank] == '\n') context.Consume(blank + 1);
    // A command that ends the line buffer: blank lines before the next
    // line are not a paragraph end.
    int rest = *context.start;
    while (rest < *context.length && static_cast<unsigned char>(context.text[rest]) <= ' ') ++rest;
    if (rest >= *context.length && context.skipBlankLines != nullptr) *context.skipBlankLines = true;
    return SpanResult::kContinue;
}

int DisplayClose(ReadActionContext& context, const ClassifiedCommand& command)
{
    if (InnermostKind(context) == MathScope::kDisplay) {
        PopMathScope(context, true);
    } else {
        context.scanner->mathMode = MathMode::kText;
    }
    context.Write("}}{1}{}{}{}}");
    ConsumeCommand(context, command);
    return SpanResult::kContinue;
}

// Classes 94 (and the cases and matrix environments the classifier hands
// to it): the environment is read to its end and written as an object.
int DisplayEnvironment(ReadActionContext& context, const ClassifiedCommand& command)
{
    ReaderMathState& math = *context.math;
    int length = *context.length;
    char* text = context.text;
    ReadMoreText readMore;
    if (!context.noRead) {
        readMore = [&context](int& newLength) -> char* {
            int end = *context.length;
            if (context.scanner->ReadInto(context.text, context.noRead, end) == CommandScanner::kInputEnd) { return nullptr; }
            *context.length = end;
            newLength = end;
            return context.text;
        };
    }
    const int limit = FindEnvironmentEnd(text, command.start, length, readMore);
    if (limit < 0) return SpanResult::kFailed;  // the input ends inside the environment
    length = *context.length;
    text = context.text;

    TokenRecord* record = context.record;
    LabelSink labels = [record](const TextString& key) { AddTokenMark(record, key, kMarkLabel); };
    std::unique_ptr<DisplayLayout> display = MakeDisplayLayout(text, command.start, limit, math.subNumbering, math.keptLabel.c_str(),
                                                               labels);
    if (display != nullptr) {
        if (math.subNumbering == 1) math.subNumbering = 2;
        // A display inside an equation (split, aligned) gives the equation
        // back its mode: a \label after it is still the equation's.
        const int outer = context.scanner->mathMode == MathMode::kEquation ? MathMode::kEquation : MathMode::kText;
        if (!PushMathScope(context, MathScope::kDisplay, MathMode::kDisplay)) return SpanResult::kFailed;
        const int from = *context.position;
        const bool ok = context.scopes->WriteMatrixRows(*display, *context.token, *context.position);
        PopMathScope(context, true);
        context.scanner->mathMode = outer;
        if (!ok) return SpanResult::kFailed;
        NoteGroupDisplay(context, from);
        context.Consume(command.start + display->ConsumedLength());
        return SpanResult::kContinue;
    }
    std::unique_ptr<TableLayout> table = MakeTableLayout(text, command.start, limit);
    if (table != nullptr && table->CanRepresent()) {
        const int saved = context.scanner->mathMode;
        if (!PushMathScope(context, MathScope::kTableObject, saved)) return SpanResult::kFailed;
        if (table->KindLetter() == 't') context.scanner->mathMode = MathMode::kText;
        const bool ok = context.scopes->WriteCellTable(*table, *context.token, *context.position);
        PopMathScope(context, true);
        context.scanner->mathMode = saved;
        if (!ok) return SpanResult::kFailed;
        context.Consume(command.start + table->ConsumedLength());
        return SpanResult::kContinue;
    }
    // Not representable: the environment stays as written.
    const TextString name = BeginEnvironmentName(text, command.start, limit);
    context.Write("\\QTO{");
    context.Write(name.view());
    context.Write("}{");
    context.macros->AppendTokenText(text + command.start, limit - command.start, *context.token, *context.position, AppendMode::kLines);
    context.Write("}");
    context.Consume(limit);
    return SpanResult::kContinue;
}

// "'" in mathematics: primes, with a superscript that follows joined in.
int Primes(ReadActionContext& context, const ClassifiedCommand& command)
{
    const char* text = context.text;
    const int limit = *context.length;
    int i = command.start;
    std::string out = "^{";
    while (i < limit && text[i] == '\'') {
        out += "\\prime ";
        ++i;
    }
    context.Write(out);
    int j = i;
    while (j < limit && (text[j] == ' ' || text[j] == '\t')) ++j;
    if (j < limit && text[j] == '^') {
        ++j;
        while (j < limit && (text[j] == ' ' || text[j] == '\t')) ++j;
        if (j < limit && text[j] == '{') {
            int depth = 0;
            int k = j;
            for (; k < limit; ++k) {
                if (text[k] == '\\') {
                    ++k;
                } else if (text[k] == '{') {
                    ++depth;
                } else if (text[k] == '}' && --depth == 0) {
                    break;
                }
            }
            if (k < limit) {
                ArgumentExtent extent{ArgumentKind::kBraced, j, k};
                if (!context.TranslateInside(extent)) return SpanResult::kFailed;
                i = k + 1;
            }
        } else if (j < limit) {
            int k = j;
            if (text[k] == '\\') {
                ++k;
                if (k < limit && IsLetter(text[k])) {
                    while (k < limit && IsLetter(text[k])) ++k;
                } else {
                    ++k;
                }
            } else {
                ++k;
            }
            k = std::min(k, limit);
            if (!context.TranslateRange(j, k - 1)) return SpanResult::kFailed;
            i = k;
        }
    }
    context.Write("}");
    context.Consume(std::max(i, command.start + 1));
    return SpanResult::kContinue;
}

int Genfrac(ReadActionContext& context, const ClassifiedCommand& command)
{
    const ArgumentExtent* a = command.arguments;
    for (int k = 0; k < 6; ++k) {
        if (a[k].kind == ArgumentKind::kEnd) return SpanResult::kFailed;
    }
    const TextString left = Trimmed(context.Inside(a[0]));
    const TextString right = Trimmed(context.Inside(a[1]));
    const TextString thickness = Trimmed(context.Inside(a[2]));
    const bool delimited = !left.IsEmpty() || !right.IsEmpty();
    const bool zero = IsZeroDimension(thickness);
    std::string prefix;
    const std::string delimiters = std::string(left.view()) + " " + std::string(right.view()) + " {";
    if (!delimited) {
        if (thickness.IsEmpty()) {
            prefix = "\\frac{";
        } else if (zero) {
            prefix = "\\QATOP{";
        } else {
            prefix = "\\QABOVE{" + std::string(thickness.view()) + "}{";
        }
    } else if (zero && left == "(" && right == ")") {
        prefix = "\\binom{";
    } else if (zero) {
        prefix = "\\QATOPD " + delimiters;
    } else if (thickness.IsEmpty()) {
        prefix = "\\QOVERD " + delimiters;
    } else {
        prefix = "\\QABOVED " + delimiters + std::string(thickness.view()) + "}{";
    }
    context.Write(prefix);
    if (!context.TranslateInside(a[4])) return SpanResult::kFailed;
    context.Write("}{");
    if (!context.TranslateInside(a[5])) return SpanResult::kFailed;
    context.Write("}");
    ConsumeCommand(context, command);
    return SpanResult::kContinue;
}

// The letter an accent command stands on: a braced single character, the
// dotless i, or a \UNICODE form; 0 when there is none.
std::uint32_t AccentLetter(const ReadActionContext& context, const ClassifiedCommand& command)
{
    std::string_view inside = context.Inside(command.arguments[0]);
    if (!ArgumentPresent(command.arguments[0])) {
        // "\'e": the character after the name.
        const std::string_view name = context.CommandName(command);
        const int after = command.start + static_cast<int>(name.size());
        if (after < *context.length) inside = std::string_view(context.text + after, 1);
    }
    const TextString letter = Trimmed(inside);
    if (letter.GetLength() == 1) return static_cast<unsigned char>(letter[0]);
    if (letter == "\\i") return 305;
    if (letter.view().starts_with("\\UNICODE") || letter.view().starts_with("\\U{")) {
        const int open = letter.Find('{');
        if (open < 0) return 0;
        TextString digits = letter.Mid(open + 1);
        digits = digits.Left(std::max(digits.Find('}'), 0));
        digits.Trim();
        if (digits.view().starts_with("0x") || digits.view().starts_with("0X")) digits = digits.Mid(2);
        return HexCode(digits.c_str(), digits.GetLength());
    }
    return 0;
}

int Accent(ReadActionContext& context, const ClassifiedCommand& command)
{
    if (context.scanner->mathMode == MathMode::kText) {
        const int code = CodeOf(context, context.CommandName(command));
        const std::uint32_t composed = ComposeAccentOnLetter(code, AccentLetter(context, command));
        if (composed != 0) {
            TextString out;
            AppendUnicodeEscape(composed, out);
            context.Write(out.view());
            ConsumeCommand(context, command);
            return SpanResult::kContinue;
        }
    }
    // Copied with its text escapes.
    if (context.scopes->ConvertArguments(context.text, command.start, command.end, 0, command.arguments, *context.token,
                                         *context.position) < 0) {
        return SpanResult::kFailed;
    }
    ConsumeCommand(context, command);
    return SpanResult::kContinue;
}

int CopyWithArguments(ReadActionContext& context, const ClassifiedCommand& command, std::uint32_t mask)
{
    if (command.end < command.start) {
        context.Consume(command.start + 1);
        return SpanResult::kContinue;
    }
    if (context.scopes->ConvertArguments(context.text, command.start, command.end, mask, command.arguments, *context.token,
                                         *context.position) < 0) {
        return SpanResult::kFailed;
    }
    ConsumeCommand(context, command);
    return SpanResult::kContinue;
}

// "_" or "^" whose group starts with \substack: a stacked-rows script.
int StackedScript(ReadActionContext& context, const ClassifiedCommand& command)
{
    const char* text = context.text;
    const int limit = *context.length;
    const bool subscript = text[command.start] == '_';
    int i = ArgumentPresent(command.arguments[0]) ? command.arguments[0].start : command.start + 1;
    while (i < limit && text[i] != '{') ++i;
    ++i;
    for (;;) {
        while (i < limit && static_cast<unsigned char>(text[i]) <= ' ') ++i;
        if (std::string_view(text + i, static_cast<std::size_t>(std::max(limit - i, 0))).starts_with("\\protect")) {
            i += 8;
            continue;
        }
        break;
    }
    const std::string_view rest(text + i, static_cast<std::size_t>(std::max(limit - i, 0)));
    if (!rest.starts_with("\\substack")) return CopyWithArguments(context, command, 1);
    i += 9;
    while (i < limit && text[i] != '{') ++i;
    if (i >= limit) return CopyWithArguments(context, command, 1);
    if (!PushMathScope(context, MathScope::kScriptGroup, context.scanner->mathMode) ||
        !PushMathScope(context, MathScope::kCellList, context.scanner->mathMode)) {
        return SpanResult::kFailed;
    }
    context.Write(subscript ? "\\Sb{\\CELL{" : "\\Sp{\\CELL{");
    context.Consume(i + 1);
    return SpanResult::kContinue;
}

// The paragraph read so far sets its lines ragged or centred, or is a
// verse (whose "\\" starts a line of its own, with the verse's hanging
// indent for a line that runs on; "\newline" has none).
bool ParagraphSetsRaggedLines(const ReadActionContext& context)
{
    if (context.token == nullptr || context.position == nullptr || context.token->GetData() == nullptr) return false;
    const std::string_view written(context.token->GetData(), static_cast<std::size_t>(*context.position));
    const std::size_t header = written.rfind("<p type=");
    const std::string_view paragraph = header == std::string_view::npos ? written : written.substr(header);
    const std::string_view headerText = paragraph.substr(0, paragraph.find('>'));
    if (header != std::string_view::npos && headerText.find("tag=\"verse\"") != std::string_view::npos) return true;
    for (const std::string_view declaration : {"\\raggedleft", "\\raggedright", "\\centering"}) {
        const std::size_t at = paragraph.find(declaration);
        if (at == std::string_view::npos) continue;
        const std::size_t after = at + declaration.size();
        if (after >= paragraph.size() || !std::isalpha(static_cast<unsigned char>(paragraph[after]))) return true;
    }
    return false;
}

// Whether the code uses a control word that neither the reader nor the
// document defines (a class's own command, a primitive): what it does to
// the environment's body is unknown.
bool UsesUnknownCommand(std::string_view code, const ReaderDictionary& dictionary)
{
    for (std::size_t at = code.find('\\'); at != std::string_view::npos; at = code.find('\\', at + 1)) {
        std::size_t end = at + 1;
        while (end < code.size() && (std::isalpha(static_cast<unsigned char>(code[end])) || code[end] == '@')) ++end;
        if (end == at + 1) {
            ++at;  // a control symbol ("\\\\" takes both backslashes)
            continue;
        }
        const int length = static_cast<int>(end - at);
        if (KeywordCode(code.data() + at, length, false, length) == 0 && SymbolCode(code.data() + at, length) == 0 &&
            FontCommandCode(code.data() + at + 1, length - 1, nullptr) == 0 &&
            dictionary.Find(code.data() + at + 1, length - 1, DictionaryKind::kMacro) == nullptr &&
            dictionary.Find(code.data() + at, length, DictionaryKind::kMacro) == nullptr)
            return true;
        at = end - 1;
    }
    return false;
}

// The paragraph is the body of an environment of the document's own whose
// definition opens an alignment (a box made of a one-column tabular, as
// memoir's manual has), or calls a command the reader cannot see into (a
// class's declaration box, itself a tabular): there "\\" may end a row,
// and "\newline" would break a line inside the cell instead. It stays as
// written, which TeX reads alike either way.
bool ParagraphInOwnAlignment(const ReadActionContext& context)
{
    if (context.token == nullptr || context.position == nullptr || context.token->GetData() == nullptr) return false;
    const std::string_view written(context.token->GetData(), static_cast<std::size_t>(*context.position));
    const std::size_t header = written.rfind("<p type=");
    if (header == std::string_view::npos) return false;
    const std::string_view headerText = written.substr(header, written.find('>', header) - header);
    // The reader names the environment a paragraph stands in as et="...".
    const std::size_t tag = headerText.find(" et=\"");
    if (tag == std::string_view::npos) return false;
    const std::string_view name = headerText.substr(tag + 5, headerText.find('"', tag + 5) - (tag + 5));
    const ReaderDictionary* dictionary = ReaderDefinitions();
    if (dictionary == nullptr || name.empty()) return false;
    const auto* definition = dynamic_cast<const EnvironmentDefinition*>(
        dictionary->Find(name.data(), static_cast<int>(name.size()), DictionaryKind::kEnvironment));
    if (definition == nullptr) return false;
    const std::string_view code(definition->text.data(), definition->text.size());
    for (const std::string_view alignment : {"\\begin{tabular", "\\begin{array}", "\\begin{longtable}"})
        if (code.find(alignment) != std::string_view::npos) return true;
    return UsesUnknownCommand(code, *dictionary);
}

// The paragraph begins with a command kept as written that neither the
// reader nor the document defines: it may read the paragraph's lines up to
// a "\\" as its arguments (a gloss's lines), which "\newline" is not.
bool ParagraphBeginsWithUnknownCommand(const ReadActionContext& context)
{
    if (context.token == nullptr || context.position == nullptr || context.token->GetData() == nullptr) return false;
    const std::string_view written(context.token->GetData(), static_cast<std::size_t>(*context.position));
    const std::size_t header = written.rfind("<p type=");
    if (header == std::string_view::npos) return false;
    const std::size_t headerEnd = written.find('>', header);
    if (headerEnd == std::string_view::npos) return false;
    std::string_view paragraph = written.substr(headerEnd + 1);
    while (!paragraph.empty() && (paragraph.front() == ' ' || paragraph.front() == '\n')) paragraph.remove_prefix(1);
    constexpr std::string_view kKept = "\\QTO{";
    const ReaderDictionary* dictionary = ReaderDefinitions();
    if (dictionary == nullptr || !paragraph.starts_with(kKept)) return false;
    const std::size_t close = paragraph.find('}', kKept.size());
    return close != std::string_view::npos &&
           UsesUnknownCommand("\\" + std::string(paragraph.substr(kKept.size(), close - kKept.size())), *dictionary);
}

int LineBreak(ReadActionContext& context, const ClassifiedCommand& command, int action)
{
    if (InnermostKind(context) == MathScope::kCellList) {
        context.Write("}\\CELL{");
        ConsumeCommand(context, command);
        return SpanResult::kContinue;
    }
    const std::string_view name = context.CommandName(command);
    // A line break of a front-matter field (not inside a group of its own)
    // parts the field's lines, which the editor keeps as paragraphs of
    // their own and writes back joined by "\\".
    const ReaderScope* top = context.scopes->Top();
    bool optional = false;
    for (int k = 0; k < CommandScanner::kMaxArguments && command.arguments[k].kind != ArgumentKind::kEnd; ++k) {
        const ArgumentExtent& extent = command.arguments[k];
        if (ArgumentPresent(extent) && context.text[extent.start] == '[') optional = true;
    }
    if (context.frontMatterField && action == 52 && name == "\\\\" && !optional && top != nullptr && top->kind == ScopeKind::kArgument &&
        context.scanner->mathMode == MathMode::kText) {
        context.Write("\\\\");
        ConsumeCommand(context, command);
        return SpanResult::kContinue;
    }
    // Right after a control word "\\" may be that command's argument
    // (\string\\, a manual's \cmd\\ that prints the command's name): it
    // stays as written, which is what TeX reads either way.
    if (name == "\\\\" && !optional && command.start > 1 && context.scanner->mathMode == MathMode::kText) {
        // After "`" it is the backslash's character code ("\char`\\").
        if (context.text[command.start - 1] == '`') {
            context.Write("\\\\");
            ConsumeCommand(context, command);
            return SpanResult::kContinue;
        }
        int p = command.start;
        while (p > 0 && std::isalpha(static_cast<unsigned char>(context.text[p - 1]))) --p;
        if (p < command.start && p > 0 && context.text[p - 1] == '\\') {
            context.Write("\\\\");
            ConsumeCommand(context, command);
            return SpanResult::kContinue;
        }
    }
    // Under \raggedleft, \raggedright or \centering "\\" ends the line
    // without the fill that "\newline" adds (which pushes a ragged-left
    // line to the left): in a paragraph that set one it stays as written.
    if (name == "\\\\" && !optional && context.scanner->mathMode == MathMode::kText &&
        (ParagraphSetsRaggedLines(context) || ParagraphInOwnAlignment(context) || ParagraphBeginsWithUnknownCommand(context))) {
        context.Write("\\\\");
        ConsumeCommand(context, command);
        return SpanResult::kContinue;
    }
    std::string out = "\\newline";
    if (action == 105 || name.ends_with("*")) out += "*";
    for (int k = 0; k < CommandScanner::kMaxArguments && command.arguments[k].kind != ArgumentKind::kEnd; ++k) {
        const ArgumentExtent& extent = command.arguments[k];
        if (ArgumentPresent(extent) && context.text[extent.start] == '[') {
            out += "{" + std::string(context.Inside(extent)) + "}";
            break;
        }
    }
    // Letters right after the break (a macro's expansion put there) must
    // not become part of the control word; TeX skips a blank after it.
    if (out.back() != '}' && command.end + 1 < *context.length && std::isalpha(static_cast<unsigned char>(context.text[command.end + 1]))) {
        out += ' ';
    }
    context.Write(out);
    ConsumeCommand(context, command);
    return SpanResult::kContinue;
}

int Root(ReadActionContext& context, const ClassifiedCommand& command)
{
    const ArgumentExtent* index = nullptr;
    const ArgumentExtent* radicand = nullptr;
    for (int k = 0; k < CommandScanner::kMaxArguments && command.arguments[k].kind != ArgumentKind::kEnd; ++k) {
        const ArgumentExtent& extent = command.arguments[k];
        if (!ArgumentPresent(extent)) continue;
        if (context.text[extent.start] == '[' && index == nullptr && radicand == nullptr) {
            index = &extent;
        } else if (radicand == nullptr) {
            radicand = &extent;
        }
    }
    context.Write("\\root{");
    if (index != nullptr && !context.TranslateInside(*index)) return SpanResult::kFailed;
    context.Write("} \\of{");
    if (radicand != nullptr && !context.TranslateInside(*radicand)) return SpanResult::kFailed;
    context.Write("}");
    ConsumeCommand(context, command);
    // The root was a braced group's first item: that group ends with it.
    const int kind = InnermostKind(context);
    if (kind == MathScope::kRootGroup || kind == MathScope::kLeftGroup) {
        int i = *context.start;
        while (i < *context.length && static_cast<unsigned char>(context.text[i]) <= ' ') ++i;
        if (i < *context.length && context.text[i] == '}') {
            PopMathScope(context, false);
            context.Consume(i + 1);
        }
    }
    return SpanResult::kContinue;
}

int Stacked(ReadActionContext& context, const ClassifiedCommand& command, const char* opener)
{
    const ArgumentExtent* first = nullptr;
    const ArgumentExtent* second = nullptr;
    for (int k = 0; k < CommandScanner::kMaxArguments && command.arguments[k].kind != ArgumentKind::kEnd; ++k) {
        if (!ArgumentPresent(command.arguments[k])) continue;
        if (first == nullptr) {
            first = &command.arguments[k];
        } else if (second == nullptr) {
            second = &command.arguments[k];
        }
    }
    context.Write(opener);
    if (first != nullptr && !context.TranslateInside(*first)) return SpanResult::kFailed;
    context.Write("}{");
    if (second != nullptr && !context.TranslateInside(*second)) return SpanResult::kFailed;
    context.Write("}");
    ConsumeCommand(context, command);
    return SpanResult::kContinue;
}

int LeftRight(ReadActionContext& context, const ClassifiedCommand& command, bool left)
{
    const std::string_view name = context.CommandName(command);
    int position = command.start + static_cast<int>(name.size());
    const std::string delimiter = Delimiter(context, position);
    if (!left && InnermostKind(context) == MathScope::kLeftGroup) PopMathScope(context, true);
    context.Write(std::string(left ? "\\left" : "\\right") + delimiter);
    if (left && !PushMathScope(context, MathScope::kLeftGroup, context.scanner->mathMode)) { return SpanResult::kFailed; }
    context.Consume(position);
    return SpanResult::kContinue;
}

// The operator's name is copied as written, whether it is read from
// \operatorname or from the editor's own \func and \limfunc in a saved file:
// the editor's function holds it as its name, and a name set with commands
// (\operatorname{\textsc{small}}) converted on one reading only would make
// the second save differ.
int OperatorName(ReadActionContext& context, const ClassifiedCommand& command, const char* form)
{
    const ArgumentExtent& argument = command.arguments[0];
    std::string out = form;
    if (ArgumentPresent(argument)) {
        out.append(context.text + argument.start, static_cast<std::size_t>(argument.end - argument.start + 1));
    }
    context.Write(out);
    ConsumeCommand(context, command);
    return SpanResult::kContinue;
}

int EnsureMath(ReadActionContext& context, const ClassifiedCommand& command)
{
    const ArgumentExtent& argument = command.arguments[0];
    if (context.scanner->mathMode == MathMode::kText) {
        context.Write("$");
        if (!PushMathScope(context, MathScope::kInline, MathMode::kInline)) return SpanResult::kFailed;
        const bool ok = context.TranslateInside(argument);
        PopMathScope(context, true);
        if (!ok) return SpanResult::kFailed;
        context.Write("$");
    } else {
        if (!context.TranslateInside(argument)) return SpanResult::kFailed;
        context.Write(" ");
    }
    ConsumeCommand(context, command);
    return SpanResult::kContinue;
}

int UnicodeCommand(ReadActionContext& context, const ClassifiedCommand& command)
{
    const ArgumentExtent* argument = NthArgument(context, command, '{', 0);
    TextString digits = argument != nullptr ? Trimmed(context.Inside(*argument)) : TextString();
    if (digits.view().starts_with("0x") || digits.view().starts_with("0X")) digits = digits.Mid(2);
    std::string out = "\\U{";
    for (char c : digits.view()) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) out.push_back(c);
    }
    out += "}";
    context.Write(out);
    ConsumeCommand(context, command);
    return SpanResult::kContinue;
}

int HighByte(ReadActionContext& context, const ClassifiedCommand& command)
{
    const int at = std::max(command.start, *context.start);
    if (at >= *context.length) return SpanResult::kContinue;
    TextString out;
    const int taken = AppendHighByteCharacter(context.text + at, *context.length - at, out);
    context.macros->AppendTokenText(out.c_str(), out.GetLength(), *context.token, *context.position, AppendMode::kVerbatim);
    context.Consume(at + std::max(taken, 1));
    return SpanResult::kContinue;
}

int CopyCommand(ReadActionContext& context, const ClassifiedCommand& command)
{
    const int end = std::min(command.end, *context.length - 1);
    if (end >= command.start) {
        context.Write(std::string_view(context.text + command.start, static_cast<std::size_t>(end - command.start + 1)));
    }
    context.Consume(std::max(end + 1, command.start + 1));
    return SpanResult::kContinue;
}

}  // namespace


// ------------------------------------------------------------ context

bool ArgumentPresent(const ArgumentExtent& extent)
{
    return extent.kind != ArgumentKind::kEnd && extent.start >= 0 && extent.end >= extent.start;
}

const ArgumentExtent* NthArgument(const ReadActionContext& context, const ClassifiedCommand& command, char opener, int n)
{
    for (int k = 0; k < CommandScanner::kMaxArguments && command.arguments[k].kind != ArgumentKind::kEnd; ++k) {
        const ArgumentExtent& extent = command.arguments[k];
        if (!ArgumentPresent(extent) || extent.start >= *context.length) continue;
        if (context.text[extent.start] == opener && n-- == 0) return &extent;
    }
    return nullptr;
}

void ReadActionContext::Write(std::string_view piece)
{
    macros->AppendTokenText(piece.data(), static_cast<int>(piece.size()), *token, *position, AppendMode::kBlanks);
}

void ReadActionContext::Consume(int next) { *start = std::clamp(next, *start, *length); }

std::string_view ReadActionContext::Inside(const ArgumentExtent& extent) const
{
    if (!ArgumentPresent(extent) || extent.end >= *length) return {};
    int first = extent.start;
    int last = extent.end;
    if (IsDelimiter(text[first])) {
        ++first;
        --last;
    }
    if (last < first) return {};
    return std::string_view(text + first, static_cast<std::size_t>(last - first + 1));
}

bool ReadActionContext::TranslateRange(int first, int last)
{
    if (last < first) return true;
    // Delimiters at the ends of the stretch are copied as they stand, so
    // the stretch comes out whole.
    ArgumentExtent arguments[2];
    arguments[0].kind = ArgumentKind::kBraced;
    arguments[0].start = first;
    arguments[0].end = last;
    return scopes->ConvertArguments(text, first, last, 1, arguments, *token, *position) >= 0;
}

bool ReadActionContext::TranslateInside(const ArgumentExtent& extent)
{
    const std::string_view inside = Inside(extent);
    if (inside.empty()) return true;
    const int first = static_cast<int>(inside.data() - text);
    return TranslateRange(first, first + static_cast<int>(inside.size()) - 1);
}

std::string_view ReadActionContext::CommandName(const ClassifiedCommand& command) const
{
    int i = command.start;
    if (i < 0 || i >= *length || text[i] != '\\') return {};
    ++i;
    if (i < *length && IsLetter(text[i])) {
        while (i < *length && IsLetter(text[i])) ++i;
        if (i < *length && text[i] == '*') ++i;
    } else if (i < *length) {
        ++i;
    }
    return std::string_view(text + command.start, static_cast<std::size_t>(i - command.start));
}

// ------------------------------------------------------------ helpers

std::uint32_t ComposeAccented(std::uint32_t letter, std::uint32_t mark)
{
    if (letter == 0x0131) letter = 'i';
    if (letter >= 0x80 || !IsLetter(static_cast<char>(letter))) return 0;
    const bool handled = (mark >= 0x0300 && mark <= 0x0304) || (mark >= 0x0306 && mark <= 0x0308) || (mark >= 0x030A && mark <= 0x030C) ||
                         mark == 0x0327 || mark == 0x0328;
    if (!handled) return 0;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status) || nfc == nullptr) return 0;
    const UChar32 composed = unorm2_composePair(nfc, static_cast<UChar32>(letter), static_cast<UChar32>(mark));
    return composed < 0 ? 0 : static_cast<std::uint32_t>(composed);
}

std::uint32_t ComposeAccentOnLetter(int accentCode, std::uint32_t letter)
{
    const std::uint32_t mark = AccentCombiningMark(accentCode);
    if (mark == 0 || letter == 0) return 0;
    return ComposeAccented(letter, mark);
}

std::uint32_t TextSymbolCharacter(int code)
{
    switch (code) {
    case 8507: return 0x00A2;
    case 8508: return 0x00A5;
    case 8610: return 0x00A4;
    case 8611: return 0x20A7;
    case 648: return 0x20AC;  // \texteuro (\euro is not read as the sign)
    default: break;
    }
    static constexpr std::uint32_t kFrom8614[] = {
        0x0141, 0x0142, 0x00D8, 0x00F8, 0x00B6, 0x00A7, 0x00C5, 0x00E5, 0x00C6, 0x00E6, 0x00D0, 0x00F0, 0x0110, 0x0111, 0x00DE,
        0x00FE, 0x00DF, 0x014A, 0x014B, 0x0152, 0x0153, 0x00A3, 0x00A9, 0x00AE, 0x00AB, 0x00BB, 0x2039, 0x203A, 0x00A1, 0x00BF,
    };
    static_assert(std::size(kFrom8614) == 8643 - 8614 + 1);
    if (code >= 8614 && code <= 8643) return kFrom8614[code - 8614];
    return 0;
}

void AppendUnicodeEscape(std::uint32_t character, TextString& out)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "\\U{%x}", character);
    out += buffer;
}

namespace {

// Bytes of the character that starts with this byte under the open file's
// code page (1 when the span is too short).
int CharacterLength(const unsigned char* bytes, int available)
{
    const FilterFileState& file = CurrentFilterFile();
    int length = 1;
    if (file.CodePage() == 65001) {
        const unsigned char b = bytes[0];
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
        }
    } else if (CodePageIsLeadByte(bytes[0])) {
        length = 2;
    }
    return length <= available ? length : 1;
}

// Converts one character; a replacement character the converter put in
// for bytes it could not read counts as no conversion.
int ConvertCharacter(const char* text, int length, char16_t* units)
{
    const int count = CodePageToUnicode(text, length, units, 4);
    if (count == 1 && units[0] == 0xFFFD && std::string_view(text, static_cast<std::size_t>(length)) != "\xEF\xBF\xBD") { return 0; }
    return count;
}

}  // namespace

int AppendHighByteCharacter(const char* text, int available, TextString& out)
{
    if (text == nullptr || available <= 0) return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (const InputEncoding* encoding = ActiveInputEncoding()) {
        std::uint16_t codePoint = 0;
        if (encoding->ToUnicode(bytes[0], codePoint) && codePoint != 0) {
            if (codePoint < 0xA0) {
                out.AppendChar(static_cast<char>(codePoint));
            } else {
                AppendUnicodeEscape(codePoint, out);
            }
            return 1;
        }
    }
    const int length = CharacterLength(bytes, available);
    char16_t units[4] = {};
    int count = ConvertCharacter(text, length, units);
    int taken = length;
    if (count <= 0) {
        // A sequence that does not convert counts as its first byte.
        out.AppendChar(text[0]);
        return 1;
    }
    if (count == 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "\\U{%x}\\U{%x}", static_cast<unsigned>(units[0]), static_cast<unsigned>(units[1]));
        out += buffer;
        return taken;
    }
    const std::uint32_t character = units[0];
    if (character < 0xA0) {
        out.AppendChar(static_cast<char>(character));
    } else if (character < 0xD800 || character > 0xDFFF) {
        AppendUnicodeEscape(character, out);
    } else {
        out.AppendChar(text[0]);
        taken = 1;
    }
    return taken;
}

void AppendEscapedText(const char* text, int length, TextString& out)
{
    if (text == nullptr || length <= 0) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::string result;
    result.reserve(static_cast<std::size_t>(length) * 6);
    for (int i = 0; i < length;) {
        if (bytes[i] < 0x80) {
            result.push_back(text[i++]);
            continue;
        }
        const int n = CharacterLength(bytes + i, length - i);
        char16_t units[4] = {};
        const int count = ConvertCharacter(text + i, n, units);
        char buffer[40];
        if (count == 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF) {
            std::snprintf(buffer, sizeof buffer, "\\U{%x}\\U{%x}", static_cast<unsigned>(units[0]), static_cast<unsigned>(units[1]));
            result += buffer;
        } else if (count == 1 && units[0] > 0xFF) {
            std::snprintf(buffer, sizeof buffer, "\\U{%x}", static_cast<unsigned>(units[0]));
            result += buffer;
        } else if (count == 1) {
            result.push_back(static_cast<char>(units[0]));
        } else {
            result.push_back(text[i]);
            ++i;
            continue;
        }
        i += n;
    }
    out.AppendBytes(static_cast<int>(result.size()), result.data());
}

// ------------------------------------------------------------ dispatch

bool IsMathAction(int action)
{
    switch (action) {
    case 1:
    case 2:
    case 15:
    case 16:
    case 17:
    case 18:
    case 30:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 39:
    case 42:
    case 49:
    case 50:
    case 51:
    case 52:
    case 59:
    case 92:
    case 93:
    case 94:
    case 95:
    case 96:
    case 97:
    case 99:
    case 104:
    case 105:
    case 106:
    case 110:
    case 111:
    case 112:
    case 113:
    case 120:
    case 123:
    case 130: return true;
    default: return false;
    }
}

int PerformMathAction(ReadActionContext& context, int action, const ClassifiedCommand& command)
{
    if (!IsMathAction(action)) return SpanResult::kNotHandled;
    if (context.text == nullptr || context.start == nullptr || context.length == nullptr || context.token == nullptr ||
        context.position == nullptr || context.scanner == nullptr || context.macros == nullptr || context.scopes == nullptr ||
        context.math == nullptr || command.start < 0 || command.start >= *context.length) {
        return SpanResult::kFailed;
    }
    ReaderMathState& math = *context.math;
    switch (action) {
    case 1:
    case 2: return InfixFraction(context, command);
    case 15:
        context.Write("$");
        if (!PushMathScope(context, MathScope::kInline, MathMode::kInline)) return SpanResult::kFailed;
        ConsumeInlineDelimiter(context, command);
        return SpanResult::kContinue;
    case 17:
        if (InnermostKind(context) == MathScope::kInline) {
            PopMathScope(context, true);
        } else {
            context.scanner->mathMode = MathMode::kText;
        }
        context.Write("$");
        ConsumeInlineDelimiter(context, command);
        return SpanResult::kContinue;
    case 16: return DisplayOpen(context, command);
    case 18: return DisplayClose(context, command);
    case 36:
        // Inside a subequations group the equation is read as a display
        // object, which carries the group's numbering: the short form
        // has no place for it, and the group would be lost.
        if (math.subNumbering != 0) return DisplayEnvironment(context, command);
        context.Write("\\EQN{");
        if (!PushMathScope(context, MathScope::kEquation, MathMode::kEquation)) return SpanResult::kFailed;
        ConsumeCommand(context, command);
        return SpanResult::kContinue;
    case 37:
        if (InnermostKind(context) == MathScope::kEquation) PopMathScope(context, true);
        context.scanner->mathMode = MathMode::kText;
        {
            // A label on a line of its own left the blanks of both its
            // line ends: the equation's text ends in one, as it does
            // with the label elsewhere.
            const char* data = context.token->GetData();
            int& position = *context.position;
            while (data != nullptr && position >= 2 && data[position - 1] == ' ' && data[position - 2] == ' ' &&
                   (position < 3 || data[position - 3] != '\\')) {
                context.token->SetLength(static_cast<std::uint32_t>(--position));
            }
        }
        if (!math.equationLabel.IsEmpty()) {
            context.Write("}{");
            context.Write(math.equationLabel.view());
            context.Write("}");
            math.equationLabel.Empty();
        } else {
            context.Write("}{}");
        }
        ConsumeCommand(context, command);
        return SpanResult::kContinue;
    case 94: return DisplayEnvironment(context, command);
    case 95:
        // An \end that no environment reader consumed: kept as written.
        return CopyCommand(context, command);
    case 96:
        if (++math.groupNesting == 1) math.subNumbering = 1;
        ConsumeCommand(context, command);
        return SpanResult::kContinue;
    case 97:
        if (math.groupNesting > 0 && --math.groupNesting == 0) {
            // subNumbering 2: the group has a display, written by now.
            if (!MarkGroupEnd(context) && math.subNumbering == 2) KeepGroupEnd(context, command);
            math.subNumbering = 0;
            math.keptLabel.Empty();
        }
        ConsumeCommand(context, command);
        return SpanResult::kContinue;
    case 30:
    case 33: return CopyWithArguments(context, command, action == 30 ? 0xFFFFFFFFu : 0);
    case 112: return StackedScript(context, command);
    case 50:
    case 99: {
        const bool environment = action == 99;
        std::string opener;
        if (environment) {
            const TextString name = BeginEnvironmentName(context.text, command.start, *context.length);
            opener = "\\" + std::string(name.view().substr(0, 2));
        } else {
            opener = std::string(context.CommandName(command).substr(0, 3));
        }
        if (!PushMathScope(context, MathScope::kCellList, context.scanner->mathMode)) { return SpanResult::kFailed; }
        context.Write(opener + "{\\CELL{");
        ConsumeCommand(context, command);
        return SpanResult::kContinue;
    }
    case 51:
        if (InnermostKind(context) == MathScope::kCellList) {
            PopMathScope(context, true);
            context.Write("}");
        }
        ConsumeCommand(context, command);
        return SpanResult::kContinue;
    case 52:
    case 105:
    case 106: return LineBreak(context, command, action);
    case 34: return Root(context, command);
    case 35: return Stacked(context, command, "\\overset{");
    case 42: return Stacked(context, command, "\\underset{");
    case 39: return Primes(context, command);
    case 49:
        // \QQA stays; its group is told apart by the scope.
        if (!PushMathScope(context, MathScope::kQqaBefore, context.scanner->mathMode)) { return SpanResult::kFailed; }
        context.Write("\\QQA");
        context.Consume(command.start + static_cast<int>(context.CommandName(command).size()));
        return SpanResult::kContinue;
    case 92: return LeftRight(context, command, true);
    case 93: return LeftRight(context, command, false);
    case 110: return OperatorName(context, command, "\\func");
    case 111: return OperatorName(context, command, "\\limfunc");
    case 113: return Genfrac(context, command);
    case 120: return Accent(context, command);
    case 123: return EnsureMath(context, command);
    case 130: {
        std::uint32_t character = TextSymbolCharacter(CodeOf(context, context.CommandName(command)));
        if (character == 0) character = PunctuationCommandCharacter(context.CommandName(command));
        if (character == 0) character = TextFormCharacter(context.CommandName(command));
        if (character != 0) {
            TextString out;
            AppendUnicodeEscape(character, out);
            context.Write(out.view());
        }
        ConsumeCommand(context, command);
        // TeX skips the line end after a control word ("\S" at a line's
        // end): written as the character it would be a blank.
        if (character != 0 && IsLetter(context.text[command.start + 1])) {
            int p = command.end + 1;
            while (p < *context.length && (context.text[p] == ' ' || context.text[p] == '\t')) ++p;
            if (p < *context.length && context.text[p] == '\r') ++p;
            if (p < *context.length && context.text[p] == '\n') context.Consume(p + 1);
        }
        return SpanResult::kContinue;
    }
    case 104: return UnicodeCommand(context, command);
    case 59: return HighByte(context, command);
    default: return SpanResult::kNotHandled;
    }
}
