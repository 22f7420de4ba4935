// The macro reader: definitions, expansion and comment blocks.
#include "MacroReader.h"

#include <utility>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "AsciiText.h"
#include "ByteBuffer.h"
#include "DocumentKeys.h"

namespace {

// Length of the "\QCOM{00000}{" opener and the offset of its digits.
constexpr int kCommentOpenerLength = 13;
constexpr int kCommentDigitsOffset = 6;
// The five digits say how long a block's text is; a longer comment goes on
// in a new block.
constexpr int kCommentBlockLimit = 99999;

bool Present(const ArgumentExtent& extent) { return extent.kind != ArgumentKind::kEnd && extent.start >= 0; }

// Number of extents before the closing kEnd.
int ArgumentCount(const ArgumentExtent* arguments)
{
    int n = 0;
    while (n < CommandScanner::kMaxArguments && arguments[n].kind != ArgumentKind::kEnd) ++n;
    return n;
}

// The inside of a delimited argument ("[...]", "{...}", "(...)"), or the
// whole of an undelimited one.
std::string_view Inside(const char* text, const ArgumentExtent& extent)
{
    if (!Present(extent) || extent.end < extent.start) return {};
    if (extent.kind == ArgumentKind::kUpToDelimiter) return {text + extent.start, static_cast<std::size_t>(extent.end - extent.start + 1)};
    const char first = text[extent.start];
    if (first == '{' || first == '[' || first == '(') {
        if (extent.end - extent.start < 1) return {};
        return {text + extent.start + 1, static_cast<std::size_t>(extent.end - extent.start - 1)};
    }
    return {text + extent.start, static_cast<std::size_t>(extent.end - extent.start + 1)};
}

int DecimalValue(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 100000000) { value = value * 10 + (text[i++] - '0'); }
    return static_cast<int>(negative ? -value : value);
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

using asciitext::IsLetter;

// Whether the text ends in a control word ("\alpha"; not the letters after
// a control symbol such as "\\" or after plain text): a letter put after it
// would become part of its name.
bool EndsInControlWord(std::string_view text)
{
    std::size_t i = text.size();
    while (i > 0 && IsLetter(text[i - 1])) --i;
    if (i == text.size() || i == 0 || text[i - 1] != '\\') return false;
    std::size_t slashes = 0;
    while (i > 0 && text[i - 1] == '\\') {
        --i;
        ++slashes;
    }
    return slashes % 2 == 1;
}

// One past the blanks TeX skips after a control word, from at on: spaces
// and tabs, and a line end with the blanks that begin the next line unless
// that line is empty (the paragraph ends there) or not in the text yet.
int ControlWordBlanksEnd(const char* text, int at, int end)
{
    const auto blank = [text](int i) { return text[i] == ' ' || text[i] == '\t'; };
    while (at < end && blank(at)) ++at;
    if (at >= end || (text[at] != '\r' && text[at] != '\n')) return at;
    int next = at + 1;
    if (text[at] == '\r' && next < end && text[next] == '\n') ++next;
    while (next < end && blank(next)) ++next;
    if (next >= end || text[next] == '\r' || text[next] == '\n' || text[next] == '\0') return at;
    return next;
}

}  // namespace

MacroReader::MacroReader(CommandScanner& scanner, ReaderDictionary& dictionary) : scanner_(scanner), dictionary_(dictionary) {}

void MacroReader::Reset()
{
    theoremsDefined = false;
    commentStart_ = -1;
    scanner_.expansions = 0;
    scanner_.redefinitionCount = 0;
}

// ------------------------------------------------------------ definitions

bool MacroReader::IsUsableMacroBody(const char* body, int length)
{
    if (body == nullptr || length <= 0) return true;
    const std::string_view text(body, static_cast<std::size_t>(length));
    if (Contains(text, "\\marginpar") || Contains(text, "\\footnote")) return false;
    // Internal names ("\\@addtoreset", "\\c@equation") are letters only
    // where the definition stood (after \\makeatletter or in a package);
    // in the body they would be read apart and printed.
    if (Contains(text, "@")) return false;
    // A paragraph end inside the body (\\par, an empty line) would end the
    // paragraph the call stands in while the body's groups are still open.
    for (std::size_t at = text.find("\\par"); at != std::string_view::npos; at = text.find("\\par", at + 1)) {
        if (at + 4 >= text.size() || !IsLetter(text[at + 4])) return false;
    }
    // A conditional (\\ifx ... \\fi) is decided by TeX: expanded here both
    // branches would be written into the text.
    for (std::size_t at = text.find("\\fi"); at != std::string_view::npos; at = text.find("\\fi", at + 1)) {
        if (at + 3 >= text.size() || !IsLetter(text[at + 3])) return false;
    }
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
        std::size_t next = at + 1;
        while (next < text.size() && (text[next] == ' ' || text[next] == '\t' || text[next] == '\r')) ++next;
        if (next < text.size() && text[next] == '\n') return false;
    }
    for (std::string_view only : {std::string_view("\\begin{array}"), std::string_view("\\begin{tabular}"),
                                  std::string_view("\\end{array}"), std::string_view("\\end{tabular}")}) {
        if (Contains(text, only)) return text == only;
    }
    return true;
}

bool MacroReader::DefineMacro(int keep, const char* text, int commandStart, const ArgumentExtent* arguments)
{
    const bool isDef = std::strncmp(text + commandStart, "\\def", 4) == 0;
    const int count = ArgumentCount(arguments);
    for (int i = 0; i < count; ++i) {
        if (Present(arguments[i]) && arguments[i].end < arguments[i].start) {
            scanner_.RaiseError(kErrorBadExtent);
            return false;
        }
    }
    const ArgumentExtent none{};
    const ArgumentExtent& nameArgument = count > 0 ? arguments[0] : none;
    const ArgumentExtent& countArgument = count > 1 ? arguments[1] : none;
    const ArgumentExtent& defaultArgument = (!isDef && count > 2) ? arguments[2] : none;
    const ArgumentExtent& bodyArgument = isDef ? (count > 2 ? arguments[2] : none) : (count > 3 ? arguments[3] : none);

    auto record = std::make_unique<MacroRecord>();
    record->keep = static_cast<std::uint8_t>(keep != 0 ? 1 : 0);
    record->listed = listedDefinitions_;
    if (isDef) {
        if (Present(countArgument)) {
            // Parameters "#1#2...", in order; anything else between them (or
            // before them) delimits them, and a call is then matched
            // against that text when it is expanded.
            bool delimited = false;
            int count = 0;
            for (int p = countArgument.start; p <= countArgument.end; ++p) {
                if (text[p] == '#') {
                    if (p + 1 > countArgument.end || text[p + 1] != '1' + count) record->keep = 1;
                    ++count;
                    ++p;
                } else if (text[p] != ' ' || count > 0) {
                    delimited = true;
                }
            }
            // The editor keeps a call of such a macro as written: its
            // expansion would be what the document saves in its place.
            record->argumentCount = count;
            if (delimited) {
                record->keep = 1;
                if (count > 0) record->parameterText = TextString(text + countArgument.start, countArgument.end - countArgument.start + 1);
            }
        }
    } else if (Present(countArgument) && countArgument.end > countArgument.start + 1) {
        record->argumentCount = text[countArgument.start + 1] - '0';
    }
    record->argumentCount = std::clamp(record->argumentCount, 0, 9);

    if (!isDef) {
        // "[]" gives an optional first argument whose default is empty.
        record->firstOptional = Present(defaultArgument);
        const std::string_view value = Inside(text, defaultArgument);
        if (!value.empty()) record->defaultText = TextString(value.data(), static_cast<int>(value.size()));
    }
    std::string_view body;
    if (Present(bodyArgument)) {
        body = text[bodyArgument.start] == '{'
                   ? Inside(text, bodyArgument)
                   : std::string_view(text + bodyArgument.start, static_cast<std::size_t>(bodyArgument.end - bodyArgument.start + 1));
    }
    if (!body.empty()) record->body = TextString(body.data(), static_cast<int>(body.size()));
    // A body that cannot stand inside a paragraph (a note, a bare array
    // opening) is never expanded: its calls are kept as written.
    const bool usable = IsUsableMacroBody(body.data(), static_cast<int>(body.size()));
    if (!usable) record->keep = 1;

    // The name, without "{\" or its backslash (and the blanks after a bare name).
    std::string_view name;
    const char* backslash = nullptr;
    if (Present(nameArgument)) {
        name = Inside(text, nameArgument);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
        if (!name.empty() && name.front() == '\\') {
            backslash = name.data();
            name.remove_prefix(1);
        }
    }
    if (!name.empty()) {
        const int length = static_cast<int>(name.size());
        dictionary_.Add(name.data(), length, DictionaryKind::kMacro, std::move(record));
        if (backslash != nullptr) {
            CommandCode code = SymbolCode(backslash, length + 1);
            if (code == 0) code = KeywordCode(backslash, length + 1, false, length + 1);
            if (code != 0) ++scanner_.redefinitionCount;
        }
    }
    return usable;
}

bool MacroReader::DefineEnvironment(int sort, const char* text, const ArgumentExtent* arguments)
{
    const int count = ArgumentCount(arguments);
    if (count < 1 || !Present(arguments[0])) return false;
    for (int i = 0; i < count && i < 5; ++i) {
        if (Present(arguments[i]) && arguments[i].end < arguments[i].start) {
            scanner_.RaiseError(kErrorBadExtent);
            return false;
        }
    }
    const std::string_view name = Inside(text, arguments[0]);
    if (name.empty()) return false;
    auto definition = std::make_unique<EnvironmentDefinition>();
    definition->sort = sort;
    for (int i = 1; i < count && i <= 4; ++i) {
        if (!Present(arguments[i])) continue;
        definition->SetArgument(i - 1, text + arguments[i].start, arguments[i].end - arguments[i].start + 1);
    }
    return dictionary_.Add(name.data(), static_cast<int>(name.size()), DictionaryKind::kEnvironment, std::move(definition));
}

bool MacroReader::DefineVerbatimEnvironment(std::string_view name)
{
    if (name.empty()) return false;
    const int length = static_cast<int>(name.size());
    if (dictionary_.Find(name.data(), length, DictionaryKind::kEnvironment) != nullptr) return false;
    auto definition = std::make_unique<EnvironmentDefinition>();
    definition->sort = EnvironmentDefinition::kSortVerbatim;
    return dictionary_.Add(name.data(), length, DictionaryKind::kEnvironment, std::move(definition));
}

void MacroReader::DefineDefaultTheorems()
{
    theoremsDefined = true;
    for (const char* theorem : kDefaultTheoremLines) {
        const std::string_view name = DefaultTheoremName(theorem);
        auto definition = std::make_unique<EnvironmentDefinition>();
        definition->sort = EnvironmentDefinition::kSortTheorem;
        const std::string_view rest(name.data() + name.size() + 1);
        definition->SetArgument(1, rest.data(), static_cast<int>(rest.size()));
        dictionary_.Add(name.data(), static_cast<int>(name.size()), DictionaryKind::kEnvironment, std::move(definition));
    }
}

bool MacroReader::DefineTag(const char* text, const ArgumentExtent* arguments)
{
    const int count = ArgumentCount(arguments);
    if (count < 1 || !Present(arguments[0])) return false;
    const std::string_view name = Inside(text, arguments[0]);
    if (name.empty()) return false;
    auto tag = std::make_unique<TagDefinition>();
    if (count > 2) tag->number = DecimalValue(Inside(text, arguments[2]));
    if (count > 3) {
        const std::string_view options = Inside(text, arguments[3]);
        if (!options.empty()) tag->options = TextString(options.data(), static_cast<int>(options.size()));
    }
    if (count > 1 && Present(arguments[1])) {
        tag->argumentCount = std::clamp(DecimalValue(Inside(text, arguments[1])), 0, 9);
    } else {
        tag->argumentCount = tag->options.Find('O') >= 0 ? 2 : 1;
    }
    return dictionary_.Add(name.data(), static_cast<int>(name.size()), DictionaryKind::kTag, std::move(tag));
}

// ------------------------------------------------------------ expansion

int MacroReader::ExpandMacro(char* text, int callStart, int callEnd, const ArgumentExtent* arguments, const MacroRecord& record,
                             int& bufferEnd)
{
    lastExpansionDone_ = false;
    if (!scanner_.IsInBuffer(text) || callStart < 0 || callEnd < callStart || callEnd >= bufferEnd) { return 0; }
    if (++scanner_.expansions > kExpansionLimit) {
        scanner_.RaiseError(kErrorExpansionLoop);
        return 0;
    }
    std::string result;
    int replacedEnd = callEnd;
    if (!ExpansionOf(text, callStart, callEnd, arguments, record, bufferEnd, static_cast<std::size_t>(scanner_.Capacity()), result,
                     replacedEnd)) {
        return 0;
    }
    const int offset = static_cast<int>(text - scanner_.Buffer());
    const int callLength = replacedEnd - callStart + 1;
    if (!scanner_.ReplaceText(offset + callStart, callLength, result)) return 0;
    const int change = static_cast<int>(result.size()) - callLength;
    bufferEnd += change;
    lastExpansionDone_ = true;
    return change;
}

bool MacroReader::ExpansionOf(const char* text, int callStart, int callEnd, const ArgumentExtent* arguments, const MacroRecord& record,
                              int bufferEnd, std::size_t limit, std::string& result, int& replacedEnd)
{
    result.clear();
    skippedBlanks_.clear();
    if (text == nullptr || callStart < 0 || callEnd < callStart || callEnd >= bufferEnd) return false;
    int end = callEnd;
    // Blanks and control characters after the last argument stay in place.
    while (end > callStart && static_cast<unsigned char>(text[end]) < '!') --end;

    const int argumentCount = ArgumentCount(arguments);
    const std::string_view body = record.body.view();
    result.reserve(body.size() + 64);
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '\\') {
            result.push_back(c);
            if (i + 1 < body.size()) result.push_back(body[++i]);
            continue;
        }
        if (c == '#' && i + 1 < body.size() && body[i + 1] >= '1' && body[i + 1] <= '9' && body[i + 1] - '1' < argumentCount) {
            const ArgumentExtent& extent = arguments[body[i + 1] - '1'];
            const std::string_view value = Present(extent) ? Inside(text, extent) : record.defaultText.view();
            // A control word in the body must not run into the argument
            // (TeX skips the blank after it); plain letters and an argument
            // before it stay joined ("un#1", "#1#1").
            if (!value.empty() && IsLetter(value.front()) && EndsInControlWord(result)) result.push_back(' ');
            result.append(value);
            ++i;
            if (result.size() > limit) {
                scanner_.RaiseError(CommandScanner::kErrorBufferFull);
                return false;
            }
            continue;
        }
        // A comment of the definition is nothing TeX reads: it takes the
        // line end and the blanks that begin the next line with it. Kept,
        // it would end the text a paragraph is read from at a line end
        // inside the expansion ("{%" then "\begin{center}" on the next
        // line), and the rest of the expansion was lost.
        if (c == '%') {
            while (i + 1 < body.size() && body[i + 1] != '\n') ++i;
            if (i + 1 < body.size()) ++i;
            while (i + 1 < body.size() && (body[i + 1] == ' ' || body[i + 1] == '\t' || body[i + 1] == '\r')) ++i;
            continue;
        }
        result.push_back(c);
    }
    // A blank after the call's last argument is a space TeX prints in text;
    // after a control word ending the body it would be skipped ("\meta{x} by").
    if (scanner_.mathMode == 0 && argumentCount > 0 && text[end] == '}' && end + 1 < bufferEnd &&
        (text[end + 1] == ' ' || text[end + 1] == '\t' || text[end + 1] == '\n' || text[end + 1] == '\r') && EndsInControlWord(result)) {
        result += "{}";
    }
    // The blanks after a call that is a control word alone (\bare of
    // \newcommand\bare{B}) are TeX's to skip, not a space it prints
    // ("\bare text" prints "Btext"): they go with the call, unless a control
    // word ends the expansion (they keep it from the text after it).
    replacedEnd = end;
    if (argumentCount == 0 && record.parameterText.IsEmpty() && IsLetter(text[end]) &&
        EndsInControlWord(std::string_view(text + callStart, static_cast<std::size_t>(end + 1 - callStart))) &&
        !EndsInControlWord(result)) {
        replacedEnd = ControlWordBlanksEnd(text, end + 1, bufferEnd) - 1;
        skippedBlanks_.assign(text + end + 1, static_cast<std::size_t>(replacedEnd - end));
    }
    // Nor may a control word that ends the expansion run into a letter
    // right after the call ("\\tc{tool}and" of \\tn and, with \\tc's body
    // ending in \\xspace): the blank between is TeX's to skip.
    if (replacedEnd + 1 < bufferEnd && IsLetter(text[replacedEnd + 1]) && EndsInControlWord(result)) result.push_back(' ');
    // Nor may a control word written before the call run into the text that
    // takes its place ("a\\Rightarrow\\keep{b}").
    const std::string_view before(text, static_cast<std::size_t>(callStart));
    // "\\" (read as a line break, a control word of its own) skips the
    // blank after it as well.
    const bool lineBreak = before.size() >= 2 && before.substr(before.size() - 2) == "\\\\" &&
                           !EndsInControlWord(before.substr(0, before.size() - 1));
    if (!result.empty() && IsLetter(result.front()) && (lineBreak || EndsInControlWord(before))) { result.insert(result.begin(), ' '); }
    return true;
}

namespace {

// Blanks TeX skips after a control word and before an undelimited
// argument: spaces, tabs and one line end (a second one is a paragraph's
// end, which no argument crosses).
int SkipCallBlanks(const char* text, int at, int end)
{
    bool lineEnd = false;
    while (at < end && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) {
        if (text[at] == '\n') {
            if (lineEnd) return at;
            lineEnd = true;
        }
        ++at;
    }
    return at;
}

// The end (one past) of the brace group opening at text[open]; -1 when it
// does not close before end.
int GroupEnd(const char* text, int open, int end)
{
    int depth = 0;
    for (int i = open; i < end; ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == '{') ++depth;
        else if (text[i] == '}' && --depth == 0) return i + 1;
    }
    return -1;
}

}  // namespace

bool MacroReader::MatchDelimitedCall(const char* text, int from, int bufferEnd, std::string_view pattern, ArgumentExtent* arguments,
                                     int& callEnd)
{
    // The parameter text as a prefix, then parameter after parameter with
    // the text that delimits it (empty: an undelimited one).
    std::size_t at = pattern.find('#');
    if (at == std::string_view::npos) return false;
    std::string_view prefix = pattern.substr(0, at);
    while (!prefix.empty() && prefix.back() == ' ') prefix.remove_suffix(1);
    int p = SkipCallBlanks(text, from, bufferEnd);
    if (!prefix.empty()) {
        if (std::string_view(text + p, static_cast<std::size_t>(std::max(bufferEnd - p, 0))).substr(0, prefix.size()) != prefix)
            return false;
        p += static_cast<int>(prefix.size());
    }
    int n = 0;
    while (at != std::string_view::npos && n < CommandScanner::kMaxArguments) {
        const std::size_t next = pattern.find('#', at + 2);
        const std::string_view delimiter = pattern.substr(at + 2, (next == std::string_view::npos ? pattern.size() : next) - at - 2);
        ArgumentExtent& argument = arguments[n++];
        if (delimiter.empty()) {
            // One token or one group.
            p = SkipCallBlanks(text, p, bufferEnd);
            if (p >= bufferEnd || text[p] == '}' || (text[p] == '\n' && p > from)) return false;
            int last = p;
            if (text[p] == '{') {
                const int close = GroupEnd(text, p, bufferEnd);
                if (close < 0) return false;
                last = close - 1;
            } else if (text[p] == '\\' && p + 1 < bufferEnd) {
                last = p + 1;
                while (last + 1 < bufferEnd && std::isalpha(static_cast<unsigned char>(text[last + 1])) &&
                       std::isalpha(static_cast<unsigned char>(text[p + 1])))
                    ++last;
            }
            argument = {ArgumentKind::kBraced, p, last};
            p = last + 1;
        } else {
            // The text up to the delimiter at brace depth 0; a group that
            // is the whole argument loses its braces, as in TeX.
            int q = p;
            int depth = 0;
            bool lineEnd = false;
            for (;; ++q) {
                if (q + static_cast<int>(delimiter.size()) > bufferEnd) return false;
                const char c = text[q];
                if (depth == 0 && std::string_view(text + q, delimiter.size()) == delimiter) break;
                if (c == '\n') {
                    if (lineEnd) return false;  // an empty line: the paragraph ends first
                    lineEnd = true;
                } else if (c != ' ' && c != '\t' && c != '\r') {
                    lineEnd = false;
                }
                if (c == '\\') ++q;
                else if (c == '{') ++depth;
                else if (c == '}' && --depth < 0) return false;
            }
            if (q > p && text[p] == '{' && GroupEnd(text, p, q) == q) argument = {ArgumentKind::kBraced, p, q - 1};
            else argument = {ArgumentKind::kUpToDelimiter, p, q - 1};
            p = q + static_cast<int>(delimiter.size());
        }
        at = next;
    }
    arguments[n].kind = ArgumentKind::kEnd;
    if (p <= from) return false;
    callEnd = p - 1;
    return true;
}

bool MacroReader::SkipToMatchingCommand(char* text, int& position, int& bufferEnd, int openAction, int closeAction, int count,
                                        CommandClassifier& classifier)
{
    int depth = count;
    ClassifiedCommand command;
    while (depth > 0) {
        if (scanner_.Error() != 0) return false;
        const int from = position;
        const int action = classifier.Classify(text, from, bufferEnd, command);
        if (action == ClassifierAction::kEndOfText) {
            if (scanner_.ReadInto(text, false, bufferEnd) == CommandScanner::kInputEnd) {
                position = bufferEnd;
                return false;
            }
            continue;
        }
        if (action == ClassifierAction::kBadControl) {
            scanner_.SetInputExhausted(true);
            position = std::min(command.end + 1, bufferEnd);
            return false;
        }
        int next = command.end + 1;
        bool rescan = false;
        if (action == closeAction) {
            --depth;
        } else if (action == openAction) {
            ++depth;
        } else if (action == ClassifierAction::kExpandMacro && command.record != nullptr) {
            const auto* macro = static_cast<const MacroRecord*>(command.record);
            // A kept macro stays as written (one of delimited parameters
            // comes here too).
            if (!macro->body.IsEmpty() && macro->keep != 1) {
                ExpandMacro(text, command.start, command.end, command.arguments, *macro, bufferEnd);
                if (scanner_.Error() != 0) return false;
                rescan = lastExpansionDone_;  // calls inside the expansion are expanded in turn
            }
        } else if (action == ClassifierAction::kMarkupMacro || action == ClassifierAction::kBeginExpansion) {
            rescan = scanner_.ReadMacroLine(text, command.start, bufferEnd, CommandScanner::kMacroLineArgument, false) == 0;
        }
        if (rescan) {
            next = command.start;
        } else if (next <= from) {
            next = from + 1;  // a classifier that stands still cannot hold the walk
        }
        position = std::min(next, bufferEnd);
    }
    return true;
}

// ------------------------------------------------------------ token text

void MacroReader::CloseCommentBlock(ByteBuffer& token, int& position)
{
    if (commentStart_ < 0) return;
    const int textStart = commentStart_ + kCommentOpenerLength;
    char* data = token.GetData();
    bool blank = true;
    for (int p = textStart; p < position && data != nullptr; ++p) {
        if (static_cast<unsigned char>(data[p]) > ' ') {
            blank = false;
            break;
        }
    }
    if (blank || data == nullptr || position < textStart) {
        position = commentStart_;
        token.SetLength(static_cast<std::uint32_t>(position));
    } else {
        int length = position - textStart;
        for (int i = 4; i >= 0; --i) {
            data[commentStart_ + kCommentDigitsOffset + i] = static_cast<char>('0' + length % 10);
            length /= 10;
        }
        token.SetLength(static_cast<std::uint32_t>(position));
        token.AppendByte('}');
        position = static_cast<int>(token.GetLength());
        closedCommentToken_ = &token;
        closedCommentStart_ = commentStart_;
        closedCommentEnd_ = position;
    }
    commentStart_ = -1;
}

bool MacroReader::ReopenCommentBlock(ByteBuffer& token, int& position)
{
    if (&token != closedCommentToken_ || position != closedCommentEnd_ || closedCommentStart_ < 0 ||
        position > static_cast<int>(token.GetLength()))
        return false;
    const char* data = token.GetData();
    const int textStart = closedCommentStart_ + kCommentOpenerLength;
    if (data == nullptr || textStart >= position || std::string_view(data + closedCommentStart_, kCommentDigitsOffset) != "\\QCOM{" ||
        data[position - 1] != '}')
        return false;
    int length = 0;
    for (int i = 0; i < 5; ++i) length = length * 10 + (data[closedCommentStart_ + kCommentDigitsOffset + i] - '0');
    if (length != position - 1 - textStart) return false;
    --position;
    token.SetLength(static_cast<std::uint32_t>(position));
    commentStart_ = closedCommentStart_;
    closedCommentToken_ = nullptr;
    return true;
}

namespace {

// Whether the text so far (the token, then out) ends in a blank that is
// not a control space.
bool EndsInBlank(const std::string& out, const ByteBuffer& token, int position)
{
    auto at = [&](int back) -> char {
        const int n = static_cast<int>(out.size());
        if (back <= n) return out[static_cast<std::size_t>(n - back)];
        const int p = position - (back - n);
        return p >= 0 && token.GetData() != nullptr ? token.GetData()[p] : '\0';
    };
    return at(1) == ' ' && at(2) != '\\';
}

}  // namespace

void MacroReader::AppendTokenText(const char* text, int length, ByteBuffer& token, int& position, int mode)
{
    if (text == nullptr) length = 0;
    if (length < 0) length = static_cast<int>(std::strlen(text));
    if (std::exchange(skipIndent_, false) && mode == AppendMode::kBlanks) {
        int blanks = 0;
        while (blanks < length && (text[blanks] == ' ' || text[blanks] == '\t')) ++blanks;
        text += blanks;
        length -= blanks;
        if (length == 0) return;
    }
    if (commentStart_ >= 0 && (mode == AppendMode::kBlanks || mode == AppendMode::kLines)) {
        // An open block ended its line: blanks that start the next line
        // are nothing to TeX, and an indented comment line after them
        // joins the block as it does unindented.
        bool blanks = true;
        for (int i = 0; i < length && blanks; ++i) blanks = text[i] == ' ' || text[i] == '\t';
        if (blanks) return;
    }
    if (mode != AppendMode::kComment && commentStart_ >= 0) CloseCommentBlock(token, position);
    token.SetLength(static_cast<std::uint32_t>(position));
    position = static_cast<int>(token.GetLength());

    if (mode == AppendMode::kVerbatim) {
        if (length > 0) token.Append(text, static_cast<std::uint32_t>(length));
        position = static_cast<int>(token.GetLength());
        return;
    }
    auto lastByte = [&]() -> char { return position > 0 && token.GetData() ? token.GetData()[position - 1] : '\0'; };
    std::string out;
    out.reserve(static_cast<std::size_t>(length) + 8);
    char last = lastByte();
    auto openBlock = [&]() {
        token.Append(out.data(), static_cast<std::uint32_t>(out.size()));
        position = static_cast<int>(token.GetLength());
        out.clear();
        commentStart_ = position;
        token.Append("\\QCOM{00000}{", kCommentOpenerLength);
        position = static_cast<int>(token.GetLength());
    };
    // Comment lines that follow a block with nothing left between them (a
    // caption or label between them was taken out of the float's text)
    // join it: written one after the other they read back as one block.
    if (mode == AppendMode::kComment && commentStart_ < 0 && !ReopenCommentBlock(token, position)) openBlock();

    // A comment inside the text keeps the line end that ends it: joined to
    // the next line it would take that line's text (a closing brace, say).
    bool inComment = false;
    bool escaped = false;
    for (int i = 0; i < length; last = text[i], ++i) {
        const char c = text[i];
        const unsigned char u = static_cast<unsigned char>(c);
        switch (mode) {
        case AppendMode::kBlanks:
            if (u < '!') {
                int lineEnds = c == '\n' ? 1 : 0;
                while (i + 1 < length && static_cast<unsigned char>(text[i + 1]) < '!') {
                    if (text[i + 1] == '\n') ++lineEnds;
                    ++i;
                }
                // An empty line is TeX's \par, inside an argument too
                // (a side note of two paragraphs): one blank would run
                // them together.
                const bool emptyLine = lineEnds >= 2;
                if (inComment && lineEnds > 0) {
                    out.append("\r\n");
                    inComment = false;
                    if (emptyLine) out.append("\\par ");
                } else if (emptyLine) {
                    if (!EndsInBlank(out, token, position)) out.push_back(' ');
                    out.append("\\par ");
                } else if (!EndsInBlank(out, token, position)) {
                    // A line end and the blanks that start the next line
                    // are one blank to TeX, whichever call brings them.
                    out.push_back(' ');
                }
                escaped = false;
            } else {
                if (c == '%' && !escaped) inComment = true;
                escaped = c == '\\' && !escaped;
                out.push_back(c);
            }
            break;
        case AppendMode::kPrintable:
            if (u >= '!') out.push_back(c);
            break;
        default:  // lines and comments
            if (c == '\r' || c == '\0') break;
            if (mode == AppendMode::kComment &&
                position + static_cast<int>(out.size()) - (commentStart_ + kCommentOpenerLength) >= kCommentBlockLimit) {
                token.Append(out.data(), static_cast<std::uint32_t>(out.size()));
                position = static_cast<int>(token.GetLength());
                out.clear();
                CloseCommentBlock(token, position);
                openBlock();
            }
            if (c == '\n') {
                out.append("\r\n");
            } else if (c == ' ' && dropIndent && last == '\n') {
                // the blank that indents a new line is dropped
            } else {
                out.push_back(c);
            }
            break;
        }
    }
    token.Append(out.data(), static_cast<std::uint32_t>(out.size()));
    position = static_cast<int>(token.GetLength());
}
