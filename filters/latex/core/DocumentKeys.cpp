// Document-information keys, class families and environment families.
#include "DocumentKeys.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "CommandScanner.h"
#include "FilterFile.h"
#include "TextConvert.h"

namespace {

// Turns names found in LaTeX text and in paragraph tokens into integer codes, yes-or-no answers or
// extracted names. Fixed names are looked up in constant tables, while the tests for class
// families take their entries from the current filter file. The one piece of changeable state is
// the verbatim list: callers fill it through VerbatimEnvironmentList, and VerbatimEnvironmentCode
// and TagSetsEnvironment know the document's own environments only once that is done.
// VerbatimDefinitionNames finds such environments with the help of GroupEnd and HasControlWord and
// returns them in the "name|name|" form the list is read in.
struct NamedCode {
    std::string_view name;
    int code;
};

// Keys are compared whole and with case, so "LaTeX" (5) and "LaTeXstyle" (3) stay apart.
// "Comments" carries 0, the same answer an unknown key gets.
constexpr NamedCode kDocInfoKeys[] = {
    {"LaTeXstyle", 3},   {"LaTeX", 5},       {"Description", 9}, {"Created", 10},
    {"LastRevised", 11}, {"Typist", 12},     {"Language", 14},   {"Front Matter Setup", 17},
    {"Title", 100},      {"Author(s)", 101}, {"Subject", 105},   {"Date", 107},
    {"Keywords", 109},   {"Abstract", 110},  {"PACS", 116},      {"Comments", 0},
};

constexpr NamedCode kListEnvironments[] = {
    {"list", 1}, {"itemize", 2}, {"trivlist", 3}, {"enumerate", 4}, {"description", 5}, {"thebibliography", 6},
};

// A name's position is its kind (equation 0, align 2, split 14), so reordering or inserting names
// changes the codes callers see. The views cover string literals, which lets DisplayMathName hand
// out data() as a terminated string.
constexpr std::string_view kDisplayMathNames[] = {
    "equation", "eqnarray", "align",   "alignat",   "gather",   "multline",  "equation*", "eqnarray*",
    "align*",   "alignat*", "gather*", "multline*", "xalignat", "xxalignat", "split",
};

// Null text and a zero or negative length all become an empty view, so the lookups built on it
// need no checks of their own.
std::string_view View(const char* text, int length)
{
    if (text == nullptr || length <= 0) return {};
    return std::string_view(text, static_cast<std::size_t>(length));
}

// Shared by the whole program and kept until a caller changes it. An entry counts only when its
// closing "|" is there.
TextString g_verbatimList;

bool ContainsAnyEntry(const ClassNameList* list, std::string_view text)
{
    if (list == nullptr) return false;
    for (const TextString& entry : list->Entries()) {
        // Entries match anywhere inside the text, not just as whole names. Empty entries are
        // passed over because find would report them in any text.
        if (!entry.IsEmpty() && text.find(entry.view()) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace

int DocInfoKeyCode(const char* key, int length)
{
    const std::string_view name = View(key, length);
    for (const auto& entry : kDocInfoKeys) {
        if (entry.name == name) return entry.code;
    }
    return 0;
}

int ListEnvironmentKind(const char* name, bool references)
{
    if (name == nullptr) return 0;
    const std::string_view key(name);
    for (const auto& entry : kListEnvironments) {
        if (entry.name == key) return entry.code;
    }
    // "references" is kept out of the table because it counts only on request; it then shares code
    // 6 with thebibliography.
    if (references && key == "references") return 6;
    return 0;
}

const char* const kDefaultTheoremLines[10] = {
    "\\newtheorem{axiom}{Axiom}",           "\\newtheorem{lemma}{Lemma}",
    "\\newtheorem{remark}{Remark}",         "\\newtheorem{theorem}{Theorem}",
    "\\newtheorem{example}{Example}",       "\\newtheorem{exercise}{Exercise}",
    "\\newtheorem{corollary}{Corollary}",   "\\newtheorem{conjecture}{Conjecture}",
    "\\newtheorem{definition}{Definition}", "\\newtheorem{proposition}{Proposition}",
};

// Takes what lies between the first "{" and the next "}". In "\newtheorem{axiom}{Axiom}" these
// stand at 11 and 17, so 5 characters from 12 on give "axiom". The line must not be null.
std::string_view DefaultTheoremName(const char* line)
{
    const std::string_view text(line);
    const std::size_t open = text.find('{');
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
    if (close == std::string_view::npos) return {};
    return text.substr(open + 1, close - open - 1);
}

int TextEnvironmentCode(const char* name, int length)
{
    const std::string_view key = View(name, length);
    if (key.empty()) return -1;
    // These three are matched whole. "quotation" would not be caught by the "quote" prefix below,
    // as it differs at the fifth letter.
    if (key.size() == 9) {
        if (key == "Body Text") return 0;
        if (key == "quotation") return 31;
        if (key == "flushleft") return 35;
    }
    // "Body TextC" gives 'C' - 'A' + 1 = 3. A ten-character name ending in A to J is decided here
    // and never reaches the prefix tests; "flushright" also has ten characters but ends in a small
    // letter, so it goes on.
    if (key.size() == 10 && key[9] >= 'A' && key[9] <= 'J') { return key.substr(0, 9) == "Body Text" ? key[9] - 'A' + 1 : -1; }
    // Compared by prefix: whatever follows the environment's name.
    if (key.starts_with("quote")) return 30;
    if (key.starts_with("center")) return 32;
    if (key.starts_with("verse")) return 33;
    if (key.starts_with("flushright")) return 36;
    return -1;
}

// Looks through the document's own list first, then tries the two built-in names, which therefore
// work with an empty list too.
int VerbatimEnvironmentCode(const char* name, int length)
{
    const std::string_view key = View(name, length);
    if (key.empty()) return -1;
    const std::string_view list = g_verbatimList.view();
    std::size_t pos = 0;
    while (pos < list.size()) {
        const std::size_t bar = list.find('|', pos);
        // The scan stops at the first empty entry or at a last entry without its bar: in
        // "code|demo" only "code" is seen. Whoever adds names must keep both rules, or the entries
        // behind are lost.
        if (bar == std::string_view::npos || bar == pos) break;  // no "|" or empty entry
        if (list.substr(pos, bar - pos) == key) return kVerbatimEnvironmentCode;
        pos = bar + 1;
    }
    if (key == "verbatim" || key == "verbatim*") return kVerbatimEnvironmentCode;
    return -1;
}

// Hands out the list itself, not a copy, so a change shows in the next VerbatimEnvironmentCode
// call.
TextString& VerbatimEnvironmentList() { return g_verbatimList; }

// at must lie inside the text, since substr throws when at + 1 is past its end. "\foo@bar1" gives
// "foo@bar", and "\%x" gives "%".
std::string_view ControlWordAt(std::string_view text, std::size_t at)
{
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '@'; };
    std::size_t e = at + 1;
    while (e < text.size() && letter(text[e])) ++e;
    if (e == at + 1 && e < text.size()) ++e;
    return text.substr(at + 1, e - at - 1);
}

std::size_t SkipBlanks(std::string_view text, std::size_t i)
{
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    return i;
}

// open should be the position of a "{", which brings the depth to 1; the "}" that brings it back
// to 0 is the answer. In "{a\}b}" the backslash skips the brace at 3, so the result is 5.
std::size_t GroupEnd(std::string_view text, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == '{') ++depth;
        else if (text[i] == '}' && --depth == 0) return i;
    }
    return std::string_view::npos;
}

bool ContinuesAsText(std::string_view text)
{
    if (text.empty()) return false;
    // Text that does not begin with a command is judged by its first character through the other
    // overload.
    if (text[0] != '\\') return ContinuesAsText(text[0]);
    std::size_t end = 1;
    while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
    // A control symbol is one character long.
    if (end == 1 && text.size() > 1) end = 2;
    static constexpr std::string_view kTextCommands[] = {"\\textbf", "\\textit", "\\textsl", "\\textsc",     "\\textup", "\\textmd",
                                                         "\\textrm", "\\textsf", "\\texttt", "\\textnormal", "\\emph",   "\\underline",
                                                         "\\verb",   "\\'",      "\\`",      "\\^",          "\\\"",     "\\~",
                                                         "\\=",      "\\.",      "\\c",      "\\u",          "\\v",      "\\H"};
    // The whole command name is compared, so "\verb|x|" goes on as text while "\verbatim" does
    // not. A lone backslash matches nothing.
    const std::string_view name = text.substr(0, end);
    for (std::string_view command : kTextCommands) {
        if (name == command) return true;
    }
    return false;
}

std::string SameEnvironmentAgainMark(std::string_view name) { return "\\QTO{" + std::string(name) + "}{}"; }

std::string_view HeaderTag(std::string_view token)
{
    constexpr std::string_view kTag = " tag=\"";
    const std::size_t end = token.find('>');
    // The search ends at the first ">" so that a tag=" in the paragraph's own text is not taken
    // for the header's. Without a ">" the whole token is searched.
    const std::size_t at = token.substr(0, end).find(kTag);
    if (at == std::string_view::npos) return {};
    const std::size_t start = at + kTag.size();
    const std::size_t close = token.find('"', start);
    return close == std::string_view::npos ? std::string_view() : token.substr(start, close - start);
}

// Stricter than TextEnvironmentCode: shape names must match whole, so a tag that merely begins
// with "center" does not count as that shape. Plain "Body Text" gives false; only the forms with A
// to J set an environment.
bool TagSetsEnvironment(std::string_view tag)
{
    for (std::string_view shape : {"quote", "quotation", "center", "verse", "flushleft", "flushright", "verbatim", "verbatim*"}) {
        if (tag == shape) return true;
    }
    if (tag.size() == 10 && tag.starts_with("Body Text") && tag[9] >= 'A' && tag[9] <= 'J') return true;
    return VerbatimEnvironmentCode(tag.data(), static_cast<int>(tag.size())) == kVerbatimEnvironmentCode;
}

bool EndsInCommentSign(std::string_view text)
{
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    constexpr std::string_view kSign = "%\r\n}";
    // The text must be longer than the sign because the character before it is read next.
    if (!text.ends_with(kSign) || text.size() == kSign.size()) return false;
    const char before = text[text.size() - kSign.size() - 1];
    // "{" before the sign means the comment holds nothing else, as in "\QCOM{00003}{%\r\n}"; a
    // line end means the sign stands alone on the last line. After "abc%" the character is "c" and
    // the answer is false.
    return (before == '{' || before == '\n') && text.rfind("\\QCOM{") != std::string_view::npos;
}

bool HasControlWord(std::string_view text, std::string_view word)
{
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const std::size_t after = at + word.size();
        // A letter after the word means a longer command, and the search goes on: in "\titlepage
        // \title{X}" the first hit is passed over and the second counts. The end of the text also
        // ends a word.
        if (after >= text.size() || !std::isalpha(static_cast<unsigned char>(text[after]))) return true;
    }
    return false;
}

namespace {

// The names of the environments that a defining command made (its first
// braced argument after the command, a star and blanks skipped), each
// followed by "|": fancyvrb's and listings' own ways to declare a
// verbatim environment.
std::string NamesDefinedBy(std::string_view definitions, std::string_view command)
{
    std::string names;
    for (std::size_t at = definitions.find(command); at != std::string_view::npos; at = definitions.find(command, at + 1)) {
        std::size_t p = at + command.size();
        // A letter here means the hit is only the beginning of a longer command name.
        if (p < definitions.size() && std::isalpha(static_cast<unsigned char>(definitions[p]))) continue;
        if (p < definitions.size() && definitions[p] == '*') ++p;
        while (p < definitions.size() && std::isspace(static_cast<unsigned char>(definitions[p]))) ++p;
        if (p >= definitions.size() || definitions[p] != '{') continue;
        const std::size_t close = GroupEnd(definitions, p);
        if (close == std::string_view::npos) continue;
        std::string_view name = definitions.substr(p + 1, close - p - 1);
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front()))) name.remove_prefix(1);
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.remove_suffix(1);
        // A "|" in a name would split the list entry, and an empty name would end
        // VerbatimEnvironmentCode's scan early, so both are left out, as are names holding TeX's
        // special characters.
        if (name.empty() || name.find_first_of("\\{}|%") != std::string_view::npos) continue;
        names.append(name);
        names.push_back('|');
    }
    return names;
}

// Whether an environment's opening code starts TeX reading its text as it
// stands: the verbatim package's \verbatim, fancyvrb's \Verbatim (or
// \VerbatimEnvironment before its \begin{Verbatim}).
bool OpensVerbatim(std::string_view opening)
{
    // \VerbatimEnvironment needs a test of its own because HasControlWord refuses \Verbatim when a
    // letter follows. The \begin forms have no backslash before the name, so they are searched as
    // plain text.
    return HasControlWord(opening, "\\verbatim") || HasControlWord(opening, "\\Verbatim") ||
           HasControlWord(opening, "\\VerbatimEnvironment") || opening.find("\\begin{verbatim}") != std::string_view::npos ||
           opening.find("\\begin{Verbatim}") != std::string_view::npos;
}

}  // namespace

// For "\newenvironment{code}[1][x]{\small\verbatim}{\endverbatim}" the name is "code", both
// brackets are skipped, the opening code holds \verbatim and "code|" is added. The closing code is
// not looked at.
std::string VerbatimDefinitionNames(std::string_view definitions)
{
    constexpr std::string_view kCommand = "\\newenvironment";
    std::string names = NamesDefinedBy(definitions, "\\DefineVerbatimEnvironment") + NamesDefinedBy(definitions, "\\lstnewenvironment");
    // Each search resumes one character after the last hit, not behind the parsed arguments, so a
    // malformed definition costs only itself and definitions nested in another are still found.
    for (std::size_t at = definitions.find(kCommand); at != std::string_view::npos; at = definitions.find(kCommand, at + 1)) {
        std::size_t p = at + kCommand.size();
        // Blanks, and comments that end a line between two arguments (a
        // package's definitions spread over lines, each ending in "%").
        auto blanks = [&]() {
            for (;;) {
                while (p < definitions.size() && std::isspace(static_cast<unsigned char>(definitions[p]))) ++p;
                // Skipping a comment stops at its line end, which the next round takes as a blank,
                // so several comment lines in a row are passed. The end of the text leaves the
                // loop here.
                if (p >= definitions.size() || definitions[p] != '%') return;
                while (p < definitions.size() && definitions[p] != '\n') ++p;
            }
        };
        if (p < definitions.size() && definitions[p] == '*') ++p;
        blanks();
        if (p >= definitions.size() || definitions[p] != '{') continue;
        const std::size_t nameEnd = GroupEnd(definitions, p);
        if (nameEnd == std::string_view::npos) continue;
        const std::string_view name = definitions.substr(p + 1, nameEnd - p - 1);
        p = nameEnd + 1;
        blanks();
        // The number of arguments and the default of the first.
        while (p < definitions.size() && definitions[p] == '[') {
            const std::size_t close = definitions.find(']', p);
            // Without a closing bracket p stays on the "[", and the brace test below then drops
            // this definition.
            if (close == std::string_view::npos) break;
            p = close + 1;
            blanks();
        }
        if (p >= definitions.size() || definitions[p] != '{') continue;
        const std::size_t openEnd = GroupEnd(definitions, p);
        if (openEnd == std::string_view::npos || name.empty()) continue;
        // The closing brace is left out; a command standing last in the opening code then ends at
        // the end of the text, which HasControlWord accepts.
        const std::string_view opening = definitions.substr(p, openEnd - p);
        if (OpensVerbatim(opening)) {
            names.append(name);
            names.push_back('|');
        }
    }
    return names;
}

bool IsAMSBasedClass(const char* text, int length, const ArgumentExtent* arguments, bool skip)
{
    std::string_view view = View(text, length);
    if (skip) {
        // With skip set, arguments must hold at least two entries, and start is an offset into
        // text. A missing second argument, or one beyond the text, gives false instead of a search
        // of the whole line, where an option could match.
        if (arguments == nullptr || arguments[1].start < 0 || static_cast<std::size_t>(arguments[1].start) >= view.size()) { return false; }
        view.remove_prefix(static_cast<std::size_t>(arguments[1].start));
    }
    if (view.empty()) return false;
    return ContainsAnyEntry(CurrentFilterFile().ClassNames(SettingsTable::AmsBasedStyles), view);
}

bool IsREVTeX4Class(const TextString& text)
{
    if (text.IsEmpty()) return false;
    return ContainsAnyEntry(CurrentFilterFile().ClassNames(SettingsTable::Revtex4Style), text.view());
}

bool IsCasesOrMatrix(const char* name, int length)
{
    const std::string_view key = View(name, length);
    switch (key.size()) {
    case 5: return key == "cases";
    case 6: return key == "matrix";
    // strchr also finds the terminating zero of its string, so a name beginning with a zero byte
    // has to be ruled out separately.
    case 7: return std::strchr("BVbpv", key[0]) != nullptr && key[0] != '\0' && key.substr(1) == "matrix";
    case 11: return key == "smallmatrix";
    default: return false;
    }
}

bool IsArrayEnvironment(const char* name, int length, bool includeMatrices)
{
    const std::string_view key = View(name, length);
    if (key == "array" || key == "arrax" || key == "tabular" || key == "tabulax" || key == "tabular*") { return true; }
    // cases and the matrix family count only when the caller asks for them.
    return includeMatrices && IsCasesOrMatrix(name, length);
}

int DisplayMathKind(const char* name, int length)
{
    const std::string_view key = View(name, length);
    for (int kind = 0; kind < static_cast<int>(std::size(kDisplayMathNames)); ++kind) {
        if (kDisplayMathNames[kind] == key) return kind;
    }
    return kNoDisplayMath;
}

bool IsDisplayMath(const char* name, int length) { return DisplayMathKind(name, length) != kNoDisplayMath; }

const char* DisplayMathName(int kind)
{
    // kNoDisplayMath lies outside the table, so passing on the result for an unknown name gives
    // null, which the caller must check.
    if (kind < 0 || kind >= static_cast<int>(std::size(kDisplayMathNames))) return nullptr;
    return kDisplayMathNames[kind].data();
}

bool IsPreambleMacroInput(const char* text, int length)
{
    const std::string_view view = View(text, length);
    std::string compact;
    compact.reserve(view.size());
    for (char c : view) {
        // The unsigned comparison keeps bytes from 128 up, which a signed char would make negative
        // and drop. "\input {wyrlatex}" and "\input wyrlatex" shrink to the two forms searched for
        // below.
        if (static_cast<unsigned char>(c) > 32) compact.push_back(c);
    }
    return compact.find("\\input{wyrlatex}") != std::string::npos || compact.find("\\inputwyrlatex") != std::string::npos;
}

int ParseVersionNumber(const TextString& text)
{
    const int major = TextToInt(text.c_str());
    // The minor number is read from a fixed place in the text, not by looking for a separator, so
    // it relies on the major number having its usual width.
    const TextString minorText = text.MidCount(2, 2);
    const int minor = TextToInt(minorText.c_str());
    // Wide arithmetic: a garbled version text must not overflow.
    const long long version = static_cast<long long>(major) * 100 + minor;
    // Major 5 and minor 50 give 550; major 3 and minor 0 give 300 and so 351. Negative results end
    // here too, leaving only the upper limit to check.
    if (version < 400) return 351;
    return version > INT32_MAX ? INT32_MAX : static_cast<int>(version);
}
