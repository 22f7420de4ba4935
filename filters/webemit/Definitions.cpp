// The document's own definitions and TeX's internal switches written in a
// paragraph's body (\newcommand, \def, \let, \makeatletter, a register,
// an \iffalse … \fi block): a page cannot run them and they set no text,
// so each becomes a comment line of the page, as the editor's own kept
// commands (\QCOM) do, instead of raw TeX among the words. A macro defined
// so still reaches the formulas after it.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "AuthorTex.h"
#include "BodyDefinitions.h"
#include "DocumentKeys.h"
#include "FontCommands.h"
#include "MathOutput.h"
#include "TexPictures.h"
#include "Translator.h"
#include "AsciiText.h"

namespace webemit {

namespace {

using asciitext::IsCommandLetter;

// The end of a group that must come next (after blanks), npos otherwise.
std::size_t GroupAfter(std::string_view text, std::size_t i)
{
    i = SkipBlanks(text, i);
    if (i >= text.size() || text[i] != '{') return std::string_view::npos;
    const std::size_t close = GroupEnd(text, i);
    return close == std::string_view::npos ? close : close + 1;
}

// The editor's kept-command block of a text: "\QCOM{NNNNN}{text}".
std::string CommentBlock(std::string_view text)
{
    char count[8];
    std::snprintf(count, sizeof count, "%05zu", text.size());
    return "\\QCOM{" + std::string(count) + "}{" + std::string(text) + "}";
}

// A definition whose command the reader does not know, kept in two
// pieces: the command alone, then the name it defines with the rest
// (\QTO{NewDocumentCommand}{\NewDocumentCommand}\QTO{foo}{\foo{m}{…}}).
// From at (the first \QTO) on: the definition as written and where the
// pieces end; npos when they are no such pair.
std::size_t KeptDefinitionEnd(std::string_view text, std::size_t at, std::string& definition)
{
    std::string_view kept[2];
    std::size_t i = at;
    for (std::string_view& piece : kept) {
        if (text.compare(i, 5, "\\QTO{") != 0) return std::string_view::npos;
        const std::size_t name = GroupAfter(text, i + 4);
        const std::size_t close = name == std::string_view::npos ? name : GroupAfter(text, name);
        if (close == std::string_view::npos) return close;
        piece = text.substr(name + 1, close - name - 2);
        i = close;
    }
    if (kept[0].size() < 2 || kept[0][0] != '\\') return std::string_view::npos;
    const std::string_view definer = ControlWordAt(kept[0], 0);
    if (kept[0].size() != definer.size() + 1 || !filtercore::DefinesCommand(definer)) return std::string_view::npos;
    definition = std::string(kept[0]) + std::string(kept[1]);
    if (filtercore::BodyDefinitionEnd(definition, 0) != definition.size()) return std::string_view::npos;
    return i;
}

// The text \detokenize prints of TeX: each control word followed by a
// blank, runs of blanks as one, a "#" doubled.
std::string Detokenized(std::string_view tex)
{
    std::string shown;
    for (std::size_t i = 0; i < tex.size();) {
        if (tex[i] == '\\' && i + 1 < tex.size()) {
            const std::string_view word = ControlWordAt(tex, i);
            shown.append(tex, i, 1 + word.size());
            i += 1 + word.size();
            if (IsCommandLetter(word[0])) {
                shown += ' ';
                i = SkipBlanks(tex, i);
            }
        } else if (tex[i] == ' ' || tex[i] == '\t' || tex[i] == '\r' || tex[i] == '\n') {
            shown += ' ';
            i = SkipBlanks(tex, i);
        } else {
            shown += tex[i] == '#' ? "##" : std::string(1, tex[i]);
            ++i;
        }
    }
    return shown;
}

// \detokenize{…} (or \detokenize\expandafter{\macro…}, the document's macro
// expanded first) as the reader keeps it, in one piece or two, from at on:
// the text it prints and where the kept pieces end; npos for other text.
std::size_t DetokenizedEnd(std::string_view text, std::size_t at, std::string& shown)
{
    std::string tex;
    std::size_t i = at;
    while (text.compare(i, 5, "\\QTO{") == 0) {
        const std::size_t name = GroupAfter(text, i + 4);
        const std::size_t close = name == std::string_view::npos ? name : GroupAfter(text, name);
        if (close == std::string_view::npos) return close;
        tex += text.substr(name + 1, close - name - 2);
        i = close;
        if (tex != "\\detokenize") break;  // the command alone: its argument was kept apart
    }
    constexpr std::string_view kCommand = "\\detokenize";
    if (tex.compare(0, kCommand.size(), kCommand) != 0) return std::string_view::npos;
    std::size_t open = SkipBlanks(tex, kCommand.size());
    const bool expandFirst = tex.compare(open, 12, "\\expandafter") == 0;
    if (expandFirst) open = SkipBlanks(tex, open + 12);
    if (open >= tex.size() || tex[open] != '{' || GroupAfter(tex, open) != tex.size()) return std::string_view::npos;
    std::string argument = tex.substr(open + 1, tex.size() - open - 2);
    if (expandFirst && !CurrentMathServices().macros.Expand(argument)) return std::string_view::npos;
    shown = Detokenized(argument);
    return i;
}

}  // namespace

// Skips a counted block (\QTv{N}{…}, \QTvs, \QCOM) whose word ends at i;
// answers the position after it, or i when it is no such block.
std::size_t CountedBlockEnd(std::string_view text, std::size_t i)
{
    if (i >= text.size() || text[i] != '{') return i;
    const std::size_t close = text.find('}', i);
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != '{') return i;
    std::size_t count = 0;
    for (std::size_t d = i + 1; d < close; ++d) {
        if (text[d] < '0' || text[d] > '9') return i;
        // A count past the text's end is the text's end.
        count = std::min(text.size(), count * 10 + static_cast<std::size_t>(text[d] - '0'));
    }
    return std::min(text.size(), close + 2 + count + 1);
}

// The end of a paragraph token's header ("NNN<p …>", NNN its length with
// the digits), which is not scanned; 0 for text without one.
static std::size_t HeaderEnd(std::string_view text)
{
    if (text.size() <= 3 || !std::isdigit(static_cast<unsigned char>(text[0]))) return 0;
    return std::min(text.size(), static_cast<std::size_t>(std::atoi(std::string(text.substr(0, 3)).c_str())));
}

namespace {

// Whether the kept command \QTO{name}{\name} stands without the argument
// it takes: \string, or a macro of the document's (or of a package beside
// it) that its kept text alone does not expand. The reader keeps the
// command name such a command takes as its argument (\cmd\bibitem,) apart
// when it knows that name itself.
bool WantsItsArgument(std::string_view name)
{
    if (name == "string") return true;
    const filtercore::DocumentMacros& macros = CurrentMathServices().macros;
    if (name.empty() || !macros.Defines(name)) return false;
    std::string alone = "\\" + std::string(name);
    return macros.Expand(alone) && alone == "\\" + std::string(name);
}

// The kept command \QTO{name}{kept} at text[at]: its name, its kept text and
// the position after it; false for other text.
bool KeptCommandAt(std::string_view text, std::size_t at, std::string_view& name, std::string_view& kept, std::size_t& end)
{
    if (text.compare(at, 5, "\\QTO{") != 0) return false;
    const std::size_t nameEnd = GroupAfter(text, at + 4);
    const std::size_t keptEnd = nameEnd == std::string_view::npos ? nameEnd : GroupAfter(text, nameEnd);
    if (keptEnd == std::string_view::npos || text[nameEnd] != '{') return false;
    name = text.substr(at + 5, nameEnd - at - 6);
    kept = text.substr(nameEnd + 1, keptEnd - nameEnd - 2);
    end = keptEnd;
    return true;
}

}  // namespace

void JoinCommandNameArguments(std::string& text)
{
    std::size_t i = HeaderEnd(text);
    for (i = text.find("\\QTO{", i); i != std::string::npos; i = text.find("\\QTO{", i + 1)) {
        std::string_view name, kept;
        std::size_t end = 0;
        if (!KeptCommandAt(text, i, name, kept, end) || kept != "\\" + std::string(name) || !WantsItsArgument(name)) continue;
        const std::size_t next = SkipBlanks(text, end);
        std::string_view otherName, otherKept;
        std::size_t otherEnd = 0;
        std::string argument, rest;
        if (KeptCommandAt(text, next, otherName, otherKept, otherEnd) && otherKept.size() > otherName.size() &&
            otherKept.compare(0, otherName.size() + 1, "\\" + std::string(otherName)) == 0) {
            // The next kept command's name is the argument; what the reader
            // kept after that name is text after it.
            argument = "\\" + std::string(otherName);
            rest = std::string(otherKept.substr(otherName.size() + 1));
        } else if (next + 1 < text.size() && text[next] == '\\' && !IsCommandLetter(text[next + 1])) {
            // A control symbol (\\, \[) the reader left in the text.
            argument = text.substr(next, 2);
            otherEnd = next + 2;
        } else {
            continue;
        }
        const std::string joined = "\\QTO{" + std::string(name) + "}{\\" + std::string(name) + argument + "}" + rest;
        text.replace(i, otherEnd - i, joined);
    }
}

void ShowPrintedCommandNames(std::string& latex)
{
    constexpr std::string_view kString = "\\string";
    for (std::size_t at = latex.find(kString); at != std::string::npos; at = latex.find(kString, at + 1)) {
        std::size_t i = at + kString.size();
        if (i < latex.size() && IsCommandLetter(latex[i])) continue;  // a longer word
        if (i < latex.size() && latex[i] == ' ') i = SkipBlanks(latex, i);
        if (i >= latex.size()) break;
        std::size_t end = i + 1;
        if (latex[i] == '\\') end = i + 1 + std::max<std::size_t>(ControlWordAt(latex, i).size(), 1);
        end = std::min(end, latex.size());
        // The characters \string makes of the token, as verbatim text is shown.
        const std::string shown = latex.substr(i, end - i);
        const std::string verbatim = "\\QTv{" + std::to_string(shown.size()) + "}{" + shown + "}";
        latex.replace(at, end - at, verbatim);
        at += verbatim.size() - 1;
    }
}

void TextSymbolsAsCharacters(std::string& latex)
{
    for (std::size_t i = 0; i < latex.size(); ++i) {
        if (latex[i] != '\\') continue;
        const std::string_view word = ControlWordAt(latex, i);
        // Counted verbatim text (a name \string made characters) is passed over whole.
        if (word == "QTv" || word == "QTvs") {
            const std::size_t close = latex.find('}', i);
            if (close == std::string::npos) return;
            i = std::min(latex.size(), close + 2 + std::strtoul(latex.c_str() + i + word.size() + 2, nullptr, 10));
            continue;
        }
        const std::uint32_t character = word.empty() ? 0 : ::TextFormCharacter("\\" + std::string(word));
        if (character == 0) {
            i += std::max<std::size_t>(word.size(), 1);
            continue;
        }
        // TeX skips the blanks after a control word.
        const std::size_t end = SkipBlanks(latex, i + 1 + word.size());
        char code[24];
        std::snprintf(code, sizeof code, "\\U{%x}", character);
        latex.replace(i, end - i, code);
    }
}

std::size_t VerbatimEnvironmentEnd(std::string_view text, std::size_t at)
{
    const std::size_t open = at + 7;
    if (text.compare(at, 7, "\\begin{") != 0) return std::string_view::npos;
    const std::size_t close = text.find('}', open);
    if (close == std::string_view::npos) return close;
    const std::string name(text.substr(open, close - open));
    if (VerbatimEnvironmentCode(name.c_str(), static_cast<int>(name.size())) != kVerbatimEnvironmentCode && name != "Verbatim" &&
        name != "lstlisting")
        return std::string_view::npos;
    const std::string endText = "\\end{" + name + "}";
    const std::size_t end = text.find(endText, close + 1);
    return end == std::string_view::npos ? end : end + endText.size();
}

namespace {

// A package command kept as written, \QTO{name}{\name…}, at text[at], that
// the package's code makes a definition and nothing else: its end, and
// the command as written in definition; npos for any other.
std::size_t KeptDefinerEnd(std::string_view text, std::size_t at, filtercore::DocumentCode* code, std::string& definition)
{
    if (!code || !code->IsReset() || text.compare(at, 5, "\\QTO{") != 0) return std::string_view::npos;
    const std::size_t name = GroupAfter(text, at + 4);
    const std::size_t close = name == std::string_view::npos ? name : GroupAfter(text, name);
    if (close == std::string_view::npos) return close;
    const std::string command = "\\" + std::string(text.substr(at + 5, name - at - 6));
    const std::string_view kept = text.substr(name + 1, close - name - 2);
    if (kept.substr(0, command.size()) != command || (kept.size() > command.size() && asciitext::IsCommandLetter(kept[command.size()])) ||
        !code->OnlyDefines(command))
        return std::string_view::npos;
    definition = filtercore::AuthorTex(kept);
    return close;
}

}  // namespace

void SetAsideDefinitions(std::string& text, std::vector<std::string>& definitions, filtercore::DocumentCode* code)
{
    std::size_t i = HeaderEnd(text);
    std::string out = text.substr(0, i);
    bool changed = false;
    while (i < text.size()) {
        const char c = text[i];
        std::size_t next = i + 1;
        if (c == '%') {
            // A comment, or a literal block to its end marker.
            const bool literal = text.compare(i, 8, "%LITERAL") == 0;
            const std::size_t end = literal ? text.find("ENDLITERAL", i) : text.find('\n', i);
            next = end == std::string::npos ? text.size() : end + (literal ? 10 : 1);
        } else if (c == '$') {
            // A formula is the converter's: definitions there stay.
            const bool display = text.compare(i, 2, "$$") == 0;
            std::size_t close = i + (display ? 2 : 1);
            while (close < text.size() && text[close] != '$') close += text[close] == '\\' ? 2 : 1;
            next = std::min(text.size(), close + (display ? 2 : 1));
        } else if (c == '\\') {
            const std::string_view word = ControlWordAt(text, i);
            next = i + 1 + word.size();
            std::string kept;
            if (word == "QTv" || word == "QTvs" || word == "QCOM") {
                next = CountedBlockEnd(text, next);
            } else if (const std::size_t end = word == "begin" ? VerbatimEnvironmentEnd(text, i) : std::string::npos;
                       end != std::string::npos) {
                // A listing shows definitions; it makes none.
                next = end;
            } else if (const std::size_t end = word == "QTO" ? DetokenizedEnd(text, i, kept) : std::string::npos;
                       end != std::string::npos) {
                // Text TeX prints as it is written: shown as verbatim text is.
                out += "\\QTv{" + std::to_string(kept.size()) + "}{" + kept + "}";
                changed = true;
                i = end;
                continue;
            } else if (const std::size_t end = word == "QTO" ? KeptDefinitionEnd(text, i, kept) : std::string::npos;
                       end != std::string::npos) {
                out += CommentBlock(kept);
                definitions.push_back(kept);
                changed = true;
                i = end;
                continue;
            } else if (word == "QTO" && KeptDefinerEnd(text, i, code, kept) != std::string::npos) {
                // What it makes (a brace piece, a named sign) serves TeX's
                // pictures of the paragraph's formulas. It stays in the text:
                // the page reads some such commands itself (a class's \date
                // stores the date its title block prints).
                if (TexFormulaPictures* pictures = CurrentMathServices().texPictures) pictures->AddBodyDefinition(kept);
            } else if (word == "EQN") {
                while (next < text.size() && text[next] == '{') {
                    const std::size_t close = GroupEnd(text, next);
                    if (close == std::string::npos) break;
                    next = close + 1;
                }
            } else if (const std::size_t end = filtercore::BodyDefinitionEnd(text, i); end != std::string::npos) {
                const std::string_view definition = std::string_view(text).substr(i, end - i);
                out += CommentBlock(definition);
                definitions.emplace_back(definition);
                changed = true;
                i = end;
                continue;
            }
        }
        out.append(text, i, next - i);
        i = next;
    }
    if (changed) text = std::move(out);
}

void ReadPendingDefinitions(ExportState& state, std::string_view block)
{
    const std::vector<std::string>& pending = state.pendingDefinitions;
    std::size_t upTo = pending.size();
    if (!block.empty()) {
        upTo = state.pendingDefinitionsRead;
        // The block's characters reach the translation escaped for the page.
        while (upTo < pending.size() && pending[upTo] != block && EscapeHtml(pending[upTo]) != block) ++upTo;
        if (upTo == pending.size()) return;  // a comment block of the reader's own
        ++upTo;
    }
    for (; state.pendingDefinitionsRead < upTo; ++state.pendingDefinitionsRead) AddDocumentMacros(pending[state.pendingDefinitionsRead]);
}

}  // namespace webemit
