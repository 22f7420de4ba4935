#include "DocumentMacros.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include <sys/stat.h>

#include "AsciiText.h"
#include "AuthorTex.h"
#include "DocumentKeys.h"
#include "FrontMatter.h"
#include "MacroReader.h"
#include "ShortEquations.h"
#include "TexFileAnswers.h"
#include "TexFileStore.h"
#include "platform/proc/Process.h"
#include "AsciiText.h"

namespace filtercore {
namespace {

constexpr int kMaxExpansions = 2000;
constexpr std::size_t kMaxLength = 64 * 1024;

// "@" is a letter in package code and where a preamble says \makeatletter,
// which is where definitions that use it are made; a formula of the body
// has it after a control word hardly ever.
using asciitext::IsCommandLetter;

// The control word's name at text[at] (a backslash), or empty.
std::string_view WordAt(std::string_view text, std::size_t at)
{
    if (at >= text.size() || text[at] != '\\') return {};
    std::size_t e = at + 1;
    while (e < text.size() && IsCommandLetter(text[e])) ++e;
    return text.substr(at + 1, e - at - 1);
}

// Does text end with a control word (a backslash and letters)?
bool EndsWithControlWord(std::string_view text)
{
    std::size_t i = text.size();
    while (i > 0 && IsCommandLetter(text[i - 1])) --i;
    if (i == text.size() || i == 0 || text[i - 1] != '\\') return false;
    // An escaped backslash before the letters is no control word.
    std::size_t slashes = 0;
    while (i > slashes && text[i - 1 - slashes] == '\\') ++slashes;
    return slashes % 2 == 1;
}

// Does an argument end in a control word of the editor's own markup
// (\QCOM of a comment block whose count and text follow it)? Such an
// argument takes the block apart: TeX would read the pieces, and the
// block's name would reach the export as text.
bool EndsInEditorBlockName(std::string_view argument)
{
    while (!argument.empty() && std::isspace(static_cast<unsigned char>(argument.back()))) argument.remove_suffix(1);
    if (!EndsWithControlWord(argument)) return false;
    std::size_t i = argument.size();
    while (i > 0 && IsCommandLetter(argument[i - 1])) --i;
    return IsInternalMarkupCommand(argument.substr(i));
}

// The "]" that closes the bracket at text[open], braces counted; npos
// when there is none.
std::size_t BracketEnd(std::string_view text, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == '{') ++depth;
        else if (text[i] == '}') --depth;
        else if (text[i] == ']' && depth == 0) return i;
    }
    return std::string_view::npos;
}

// The CLOSE that ends the argument opened at text[open]: brace groups
// and escaped characters passed over, a nested OPEN ... CLOSE counted when
// the two differ (\qty(f(x))); npos when there is none.
std::size_t DelimitedEnd(std::string_view text, std::size_t open, char close)
{
    const char opener = text[open];
    int depth = 0, nested = 0;
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == '{') ++depth;
        else if (text[i] == '}') --depth;
        else if (depth == 0 && text[i] == close && nested == 0) return i;
        else if (depth == 0 && text[i] == close) --nested;
        else if (depth == 0 && text[i] == opener && opener != close) ++nested;
    }
    return std::string_view::npos;
}

// One argument from i on: a brace group (its inside) or one token.
// Answers false when there is none.
bool ReadArgument(std::string_view text, std::size_t& i, std::string& argument)
{
    i = SkipBlanks(text, i);
    while (i < text.size() && (text[i] == '\n' || text[i] == '\r')) i = SkipBlanks(text, i + 1);
    // A closer or markup is no argument (the formula's own end, a cell's, a script's).
    if (i >= text.size() || std::string_view("}$&#^_%").find(text[i]) != std::string_view::npos) return false;
    if (text[i] == '{') {
        const std::size_t end = BraceGroupEnd(text, i);
        if (end == std::string_view::npos) return false;
        argument.assign(text.substr(i + 1, end - i - 2));
        i = end;
        return true;
    }
    std::size_t end = i + 1;
    if (text[i] == '\\') {
        const std::string_view word = WordAt(text, i);
        end = word.empty() ? std::min(text.size(), i + 2) : i + 1 + word.size();
    }
    argument.assign(text.substr(i, end - i));
    i = end;
    return true;
}

// Whether TeX text makes a definition (\def, \gdef, \newcommand...).
bool MakesDefinition(std::string_view tex)
{
    for (std::size_t at = tex.find('\\'); at != std::string_view::npos; at = tex.find('\\', at + 1)) {
        const std::string_view word = WordAt(tex, at);
        if (word == "def" || word == "gdef" || word == "newcommand" || word == "renewcommand" || word == "DeclareRobustCommand")
            return true;
    }
    return false;
}

// Whether the control word at text[at] is the name a definition gives
// (\def\name, \let\name, \newcommand\name), not a call.
bool AfterDefiner(std::string_view text, std::size_t at)
{
    std::size_t i = at;
    while (i > 0 && (text[i - 1] == ' ' || text[i - 1] == '{' || text[i - 1] == '*')) --i;
    std::size_t start = i;
    while (start > 0 && IsCommandLetter(text[start - 1])) --start;
    if (start == 0 || text[start - 1] != '\\' || start == i) return false;
    const std::string_view word = text.substr(start, i - start);
    return word == "def" || word == "gdef" || word == "edef" || word == "xdef" || word == "let" || word == "newcommand" ||
           word == "renewcommand" || word == "providecommand" || word == "DeclareRobustCommand";
}

// The parameter text of \def: #1#2… in order, with (delimited) or
// without text between them; count is set either way.
bool OrderedParameters(std::string_view params, int& count)
{
    count = 0;
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (params[i] != '#') continue;
        if (i + 1 >= params.size() || params[i + 1] != '1' + count) return false;
        ++count;
        ++i;
    }
    return count > 0 && count <= 9;
}

// The parameter text of \def: #1#2… in order, nothing else.
bool PlainParameters(std::string_view params, int& count)
{
    count = 0;
    for (std::size_t i = 0; i < params.size(); i += 2) {
        if (params[i] != '#' || i + 1 >= params.size() || params[i + 1] != '1' + count) return false;
        ++count;
    }
    return count <= 9;
}

// Blanks, line ends and comments between the arguments of a command: TeX
// drops a comment with its line end and the next line's leading blanks.
std::size_t SkipFiller(std::string_view text, std::size_t i)
{
    for (;;) {
        i = SkipBlanks(text, i);
        if (i < text.size() && (text[i] == '\n' || text[i] == '\r')) {
            ++i;
        } else if (i < text.size() && text[i] == '%') {
            const std::size_t end = text.find('\n', i);
            i = end == std::string_view::npos ? text.size() : end + 1;
        } else {
            return i;
        }
    }
}

// A TeX conditional that ends with \fi (\ifx, \ifdim, a switch of
// \newif); not \iff (a relation) nor \ifthenelse (braced arguments).
bool IsIfWord(std::string_view word) { return word.substr(0, 2) == "if" && word != "iff" && word != "ifthenelse"; }

// One token of the text from i on: a control sequence (the blanks after a
// control word are its own), or a character. Empty at the text's end and
// at a brace (a group is no token \ifx compares here).
std::string_view TokenAt(std::string_view text, std::size_t i, std::size_t& end)
{
    if (i >= text.size() || text[i] == '{' || text[i] == '}') return {};
    if (text[i] == '\\') {
        const std::string_view word = WordAt(text, i);
        if (!word.empty()) {
            end = SkipBlanks(text, i + 1 + word.size());
            return text.substr(i, 1 + word.size());
        }
        if (i + 1 >= text.size()) return {};
        end = i + 2;
        return text.substr(i, 2);
    }
    if (text[i] == ' ' || text[i] == '\t') {
        end = SkipBlanks(text, i);
        return " ";
    }
    end = i + 1;
    return text.substr(i, 1);
}

// Whether \ifx holds for the tokens a and b; false when it cannot be
// told from the text: two different commands may mean the same (\let),
// and a few commands stand for a character (\bgroup).
bool CompareTokens(std::string_view a, std::string_view b, bool& holds)
{
    if (a == b) return holds = true;
    const auto command = [](std::string_view t) { return t.size() > 1 && t[0] == '\\'; };
    if (command(a) && command(b)) return false;
    for (const std::string_view t : {a, b})
        for (const std::string_view alias : {"\\bgroup", "\\egroup", "\\sp", "\\sb", "\\@sptoken"})
            if (t == alias) return false;
    holds = false;
    return true;
}

// The \else and \fi that close a conditional whose test ends before i,
// nested conditionals passed over; false when the text does not hold the
// \fi or the conditional has more branches (\or).
bool BranchEnds(std::string_view text, std::size_t i, std::size_t& elseAt, std::size_t& fiAt)
{
    int depth = 0;
    elseAt = std::string_view::npos;
    for (; i < text.size(); ++i) {
        if (text[i] != '\\') continue;
        const std::string_view word = WordAt(text, i);
        if (word.empty()) {
            ++i;
            continue;
        }
        if (IsIfWord(word)) ++depth;
        else if (word == "or" && depth == 0) return false;
        else if (word == "else" && depth == 0) elseAt = i;
        else if (word == "fi" && depth-- == 0) {
            fiAt = i;
            return true;
        }
        i += word.size();
    }
    return false;
}

// The braced (or one-token) argument from i on, after filler; false when
// there is none.
bool GroupArgument(std::string_view text, std::size_t& i, std::string_view& argument)
{
    i = SkipFiller(text, i);
    if (i >= text.size() || text[i] == '}') return false;
    if (text[i] == '{') {
        const std::size_t end = BraceGroupEnd(text, i);
        if (end == std::string_view::npos) return false;
        argument = text.substr(i + 1, end - i - 2);
        i = end;
        return true;
    }
    std::size_t end = i;
    argument = TokenAt(text, i, end);
    if (argument.empty()) return false;
    i = i + argument.size();
    return true;
}

// \@ifnextchar c{yes}{no} at text[at]: TeX looks at the character that
// follows (blanks skipped) and goes on with yes when it is c. Decided where
// c is a character and the text goes on; false, unchanged, otherwise.
bool DecideNextCharacter(std::string& text, std::size_t at)
{
    constexpr std::string_view kTest = "\\@ifnextchar";
    if (text.compare(at, kTest.size(), kTest) != 0) return false;
    std::size_t i = SkipBlanks(text, at + kTest.size());
    if (i >= text.size() || text[i] == '\\' || text[i] == '{' || text[i] == '}') return false;
    const char wanted = text[i];
    ++i;
    std::string_view yes, no;
    if (!GroupArgument(text, i, yes) || !GroupArgument(text, i, no)) return false;
    const std::size_t next = SkipBlanks(text, i);
    if (next >= text.size()) return false;
    const std::string branch(next < text.size() && text[next] == wanted ? yes : no);
    text.replace(at, i - at, branch);
    return true;
}

// \@ifstar{yes}{no} at text[at]: a star next (blanks skipped) is taken
// and yes follows, no otherwise. Decided where the text goes on; false,
// unchanged, otherwise.
bool DecideStar(std::string& text, std::size_t at)
{
    constexpr std::string_view kTest = "\\@ifstar";
    if (text.compare(at, kTest.size(), kTest) != 0 || IsCommandLetter(at + kTest.size() < text.size() ? text[at + kTest.size()] : ' '))
        return false;
    std::size_t i = at + kTest.size();
    std::string_view yes, no;
    if (!GroupArgument(text, i, yes) || !GroupArgument(text, i, no)) return false;
    const std::size_t next = SkipBlanks(text, i);
    if (next >= text.size()) return false;
    const bool star = text[next] == '*';
    std::string branch(star ? yes : no);
    const std::size_t after = star ? next + 1 : i;
    // The branch's control word must not run into a letter after it.
    if (after < text.size() && IsCommandLetter(text[after]) && EndsWithControlWord(branch)) branch += ' ';
    text.replace(at, after - at, branch);
    return true;
}

// A scratch macro a body defines only to test it (\def\@tempa{#2}
// \ifx\@tempa\empty …\fi): when every later use of the name in the text
// is an operand of \ifx, the definition prints nothing and each test is
// decided by comparing what the two names hold (\empty and \@empty hold
// nothing). Answers whether the text changed.
bool DecideScratchTests(std::string& text)
{
    bool changed = false;
    std::size_t at = text.find('\\');
    while (at != std::string::npos) {
        const std::string_view definer = WordAt(text, at);
        const std::size_t next = text.find('\\', at + (definer.empty() ? 2 : 1));
        // Not \edef: what its body expands to only TeX can tell.
        if (definer != "def") {
            at = next;
            continue;
        }
        std::size_t i = SkipBlanks(text, at + 1 + definer.size());
        const std::string name(WordAt(text, i));
        i += 1 + name.size();
        const std::size_t end = !name.empty() && i < text.size() && text[i] == '{' ? BraceGroupEnd(text, i) : std::string::npos;
        if (end == std::string::npos) {
            at = next;
            continue;
        }
        const std::string body = text.substr(i + 1, end - i - 2);
        const std::string command = "\\" + name;
        // Each later use of the name: the \ifx it is an operand of, and
        // whether that test holds.
        std::vector<std::pair<std::size_t, bool>> tests;
        bool onlyTests = body.find('#') == std::string::npos && !HoldsConditional(body);
        for (std::size_t use = text.find(command, end); onlyTests && use != std::string::npos; use = text.find(command, use + 1)) {
            if (WordAt(text, use) != name) continue;
            const std::size_t ifx = text.rfind("\\ifx", use);
            std::size_t first = 0, second = 0;
            const std::string_view a = ifx == std::string::npos || WordAt(text, ifx) != "ifx"
                                           ? std::string_view()
                                           : TokenAt(text, SkipBlanks(text, ifx + 4), first);
            const std::string_view b = a.empty() ? a : TokenAt(text, first, second);
            if (b.empty() || (SkipBlanks(text, ifx + 4) != use && first != use)) {
                onlyTests = false;
                break;
            }
            const std::string_view other = SkipBlanks(text, ifx + 4) == use ? b : a;
            std::size_t elseAt = 0, fiAt = 0;
            if ((other != command && other != "\\empty" && other != "\\@empty") || !BranchEnds(text, second, elseAt, fiAt))
                onlyTests = false;
            tests.emplace_back(ifx, other == command || body.empty());
            use = second - 1;
        }
        if (!onlyTests) {
            at = next;
            continue;
        }
        // From the last test to the first, so that the earlier positions hold.
        for (auto t = tests.rbegin(); t != tests.rend(); ++t) {
            std::size_t first = 0, second = 0, elseAt = 0, fiAt = 0;
            TokenAt(text, SkipBlanks(text, t->first + 4), first);
            TokenAt(text, first, second);
            BranchEnds(text, second, elseAt, fiAt);  // found when the tests were gathered
            std::string branch;
            if (t->second) branch = text.substr(second, (elseAt == std::string::npos ? fiAt : elseAt) - second);
            else if (elseAt != std::string::npos) branch = text.substr(elseAt + 5, fiAt - elseAt - 5);
            // The line end after the test's last control word is no blank.
            branch.erase(0, branch.find_first_not_of(" \t\r\n"));
            text.replace(t->first, SkipBlanks(text, fiAt + 3) - t->first, branch);
        }
        text.erase(at, end - at);
        changed = true;
        at = text.find('\\', at);
    }
    return changed;
}

// Whether TeX text defines a macro (whose body runs later, not now).
bool Defining(std::string_view text)
{
    for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at + 1)) {
        const std::string_view word = WordAt(text, at);
        for (const std::string_view definer : {"def", "edef", "gdef", "xdef", "newcommand", "renewcommand", "providecommand",
                                               "DeclareRobustCommand", "NewDocumentCommand", "RenewDocumentCommand"})
            if (word == definer) return true;
        if (word.empty()) ++at;
    }
    return false;
}

// What \NewDocumentCommand passes for an optional argument not given.
constexpr std::string_view kNoValue = "-NoValue-";

// \IfNoValueTF and its kin: the test's name, then which forms it has.
bool DecideArgumentTest(std::string_view word, std::string_view argument, bool& holds)
{
    std::string_view test = word;
    for (const std::string_view form : {"TF", "T", "F"})
        if (test.size() > form.size() && test.substr(test.size() - form.size()) == form) {
            test.remove_suffix(form.size());
            break;
        }
    std::size_t first = 0;
    while (first < argument.size() && std::isspace(static_cast<unsigned char>(argument[first]))) ++first;
    const std::string_view trimmed = argument.substr(first);
    if (test == "IfNoValue" || test == "IfValue") {
        holds = (trimmed == kNoValue) == (test == "IfNoValue");
        return true;
    }
    if (test == "IfBlank") {
        holds = trimmed.empty();
        return true;
    }
    if (test == "IfBoolean" && (trimmed == "\\BooleanTrue" || trimmed == "\\BooleanFalse")) {
        holds = trimmed == "\\BooleanTrue";
        return true;
    }
    return false;
}

// Whether text holds a comma outside its groups.
bool HoldsTopLevelComma(std::string_view text)
{
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == '{') ++depth;
        else if (text[i] == '}') --depth;
        else if (text[i] == ',' && depth == 0) return true;
    }
    return false;
}

// A definition's body as TeX stores it: TeX reads the definition's lines
// before it keeps the body, so a comment sign takes the rest of its line,
// the line end with it, and the blanks that start the next line ("Alpha%
// <line end>  Beta" is AlphaBeta). A sign after a backslash (\%) is a
// character; one after an escaped backslash (\\%) starts a comment.
std::string WithoutComments(std::string_view body)
{
    if (body.find('%') == std::string_view::npos) return std::string(body);
    std::string out;
    out.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\\' && i + 1 < body.size()) {
            out.append(body, i, 2);
            ++i;
            continue;
        }
        if (body[i] != '%') {
            out += body[i];
            continue;
        }
        std::size_t end = body.find('\n', i);
        if (end == std::string_view::npos) break;
        i = end + 1;
        while (i < body.size() && (body[i] == ' ' || body[i] == '\t')) ++i;
        --i;
    }
    return out;
}

}  // namespace

void DecideConditionals(std::string& text, bool inMath)
{
    for (std::size_t at = text.find('\\'); at != std::string::npos; at = text.find('\\', at)) {
        const std::string_view word = WordAt(text, at);
        if (word.empty()) {
            at += 2;
            continue;
        }
        std::size_t next = at + 1 + word.size();
        if (word == "ifmmode" && inMath) {
            std::size_t elseAt = 0, fiAt = 0;
            if (!BranchEnds(text, next, elseAt, fiAt)) {
                at = next;
                continue;
            }
            const std::size_t from = SkipBlanks(text, next);
            text.replace(at, SkipBlanks(text, fiAt + 3) - at, text.substr(from, (elseAt == std::string::npos ? fiAt : elseAt) - from));
            continue;
        }
        if (word == "ifx") {
            std::size_t second = 0, after = 0, elseAt = 0, fiAt = 0;
            const std::string_view a = TokenAt(text, SkipBlanks(text, next), second);
            const std::string_view b = a.empty() ? a : TokenAt(text, second, after);
            bool holds = false;
            if (b.empty() || !CompareTokens(a, b, holds) || !BranchEnds(text, after, elseAt, fiAt)) {
                at = next;
                continue;
            }
            std::string branch;
            if (holds) branch = text.substr(after, (elseAt == std::string::npos ? fiAt : elseAt) - after);
            else if (elseAt != std::string::npos) branch = text.substr(SkipBlanks(text, elseAt + 5), fiAt - SkipBlanks(text, elseAt + 5));
            text.replace(at, SkipBlanks(text, fiAt + 3) - at, branch);
            continue;  // the branch may hold conditionals of its own
        }
        const bool both = word.size() > 2 && word.substr(word.size() - 2) == "TF";
        if (word.substr(0, 2) != "If" || (!both && word.back() != 'T' && word.back() != 'F')) {
            at = next;
            continue;
        }
        std::string_view argument, yes, no;
        bool holds = false;
        std::size_t end = next;
        if (!GroupArgument(text, end, argument) || !DecideArgumentTest(word, argument, holds) ||
            ((both || word.back() == 'T') && !GroupArgument(text, end, yes)) ||
            ((both || word.back() == 'F') && !GroupArgument(text, end, no))) {
            at = next;
            continue;
        }
        std::string branch(holds ? yes : no);
        // A control word before the test must not run into a letter the
        // branch (or, with an empty branch, the text after it) starts with.
        const char following = !branch.empty() ? branch.front() : end < text.size() ? text[end] : ' ';
        if (IsCommandLetter(following) && EndsWithControlWord(text.substr(0, at))) branch.insert(branch.begin(), ' ');
        text.replace(at, end - at, branch);
    }
}

namespace {

// What the commands of a package print in a formula, written as a document
// would define them: a formula reader knows the standard commands only.
// Derivatives are set with an upright d, as both packages set them.
struct PackageDefinitions {
    std::string_view package;
    std::string_view definitions;
};

constexpr PackageDefinitions kPackageDefinitions[] = {
    {"physics",
     R"(\NewDocumentCommand\qty{d() d[] d|| g}{\IfNoValueTF{#1}{\IfNoValueTF{#2}{\IfNoValueTF{#3}{\left\{#4\right\}}{\left|#3\right|}}{\left[#2\right]}}{\left(#1\right)}}
\NewDocumentCommand\abs{s m}{\left\lvert #2\right\rvert}
\NewDocumentCommand\norm{s m}{\left\lVert #2\right\rVert}
\NewDocumentCommand\eval{d() d[] d|| g}{\left.\IfNoValueTF{#4}{}{#4}\right|}
\NewDocumentCommand\order{m}{\mathcal{O}\left(#1\right)}
\NewDocumentCommand\vb{s m}{\mathbf{#2}}
\NewDocumentCommand\va{s m}{\vec{#2}}
\NewDocumentCommand\vu{s m}{\hat{\mathbf{#2}}}
\newcommand\vdot{\cdot}
\newcommand\cross{\times}
\newcommand\grad{\nabla}
\newcommand\curl{\nabla\times}
\newcommand\laplacian{\nabla^{2}}
\NewDocumentCommand\dd{o g}{\mathrm{d}\IfNoValueTF{#1}{}{^{#1}}\IfNoValueTF{#2}{}{#2}}
\NewDocumentCommand\dv{s o m g}{\IfNoValueTF{#4}{\frac{\mathrm{d}\IfNoValueTF{#2}{}{^{#2}}}{\mathrm{d}#3\IfNoValueTF{#2}{}{^{#2}}}}{\frac{\mathrm{d}\IfNoValueTF{#2}{}{^{#2}}#3}{\mathrm{d}#4\IfNoValueTF{#2}{}{^{#2}}}}}
\NewDocumentCommand\pdv{s o m g}{\IfNoValueTF{#4}{\frac{\partial\IfNoValueTF{#2}{}{^{#2}}}{\partial #3\IfNoValueTF{#2}{}{^{#2}}}}{\frac{\partial\IfNoValueTF{#2}{}{^{#2}}#3}{\partial #4\IfNoValueTF{#2}{}{^{#2}}}}}
\NewDocumentCommand\bra{m}{\left\langle #1\right|}
\NewDocumentCommand\ket{m}{\left|#1\right\rangle}
\NewDocumentCommand\braket{m g}{\left\langle #1\middle|\IfNoValueTF{#2}{#1}{#2}\right\rangle}
\NewDocumentCommand\expval{m}{\left\langle #1\right\rangle}
\NewDocumentCommand\comm{m m}{\left[#1,#2\right]}
\NewDocumentCommand\qq{m}{\quad\text{#1}\quad}
\DeclareMathOperator\tr{tr}
\DeclareMathOperator\Tr{Tr}
\DeclareMathOperator\rank{rank}
)"},
    // Quantities: the number as written, the unit upright after a thin
    // space; a unit's commands print their symbols (a "per" as a slash).
    {"siunitx",
     R"(\newcommand\num[2][]{#2}
\newcommand\si[2][]{\mathrm{#2}}
\newcommand\unit[2][]{\mathrm{#2}}
\newcommand\SI[3][]{#2\,\mathrm{#3}}
\newcommand\qty[3][]{#2\,\mathrm{#3}}
\newcommand\ang[2][]{#2^{\circ}}
\newcommand\numrange[3][]{#2\text{--}#3}
\newcommand\SIrange[4][]{#2\,\mathrm{#4}\text{--}#3\,\mathrm{#4}}
\newcommand\per{/}
\newcommand\squared{^{2}}
\newcommand\cubed{^{3}}
\newcommand\percent{\%}
\newcommand\degree{^{\circ}}
\newcommand\celsius{^{\circ}C}
\newcommand\ohm{\Omega}
\newcommand\micro{\mu}
\newcommand\kilo{k}
\newcommand\mega{M}
\newcommand\giga{G}
\newcommand\milli{m}
\newcommand\centi{c}
\newcommand\nano{n}
\newcommand\metre{m}
\newcommand\meter{m}
\newcommand\second{s}
\newcommand\gram{g}
\newcommand\kilogram{kg}
\newcommand\kelvin{K}
\newcommand\ampere{A}
\newcommand\mole{mol}
\newcommand\candela{cd}
\newcommand\newton{N}
\newcommand\joule{J}
\newcommand\watt{W}
\newcommand\volt{V}
\newcommand\hertz{Hz}
\newcommand\pascal{Pa}
\newcommand\coulomb{C}
\newcommand\electronvolt{eV}
\newcommand\litre{L}
\newcommand\minute{min}
\newcommand\hour{h}
)"},
    // Braces whose shape an optional argument describes: the brace itself,
    // as amsmath sets it; those arguments (where its tips and labels go)
    // shape nothing else, and the scripts after it are the brace's.
    {"abraces",
     R"(\NewDocumentCommand\aoverbrace{o m o}{\overbrace{#2}}
\NewDocumentCommand\aunderbrace{o m o}{\underbrace{#2}}
)"},
    // Symbols the package draws as pictures: the pictures' characters (a
    // jack-o'-lantern, a skull, a ghost, a witch, a bat, a cloud) in their
    // classes (operation, large operator, ordinary symbol); its arrows of
    // brooms, pitchforks, ghosts and bats as the arrows they extend.
    {"halloweenmath",
     R"(\newcommand\pumpkin{\mathbin{\unicode{x1F383}}}
\newcommand\bigpumpkin{\mathop{\unicode{x1F383}}}
\newcommand\greatpumpkin{\mathop{\unicode{x1F383}}}
\newcommand\skull{\mathbin{\unicode{x1F480}}}
\newcommand\bigskull{\mathop{\unicode{x1F480}}}
\newcommand\mathghost{\mathord{\unicode{x1F47B}}}
\newcommand\mathleftghost{\mathord{\unicode{x1F47B}}}
\newcommand\mathrightghost{\mathord{\unicode{x1F47B}}}
\NewDocumentCommand\mathwitch{s}{\mathop{\unicode{x1F9D9}}}
\NewDocumentCommand\reversemathwitch{s}{\mathop{\unicode{x1F9D9}}}
\newcommand\mathbat{\mathord{\unicode{x1F987}}}
\newcommand\mathleftbat{\mathord{\unicode{x1F987}}}
\newcommand\mathrightbat{\mathord{\unicode{x1F987}}}
\newcommand\mathcloud{\mathord{\unicode{x2601}}}
\newcommand\reversemathcloud{\mathord{\unicode{x2601}}}
\newcommand\rightbroom{\mathrel{\rightarrow}}
\newcommand\leftbroom{\mathrel{\leftarrow}}
\newcommand\hmrightpitchfork{\mathrel{\rightarrow}}
\newcommand\hmleftpitchfork{\mathrel{\leftarrow}}
\newcommand\overbat[1]{\overset{\unicode{x1F987}}{#1}}
\newcommand\underbat[1]{\underset{\unicode{x1F987}}{#1}}
\NewDocumentCommand\xrightwitchonbroom{s o m}{\xrightarrow[\IfNoValueTF{#2}{}{#2}]{#3}}
\NewDocumentCommand\overrightwitchonbroom{s m}{\overrightarrow{#2}}
\NewDocumentCommand\underrightwitchonbroom{s m}{\underrightarrow{#2}}
\NewDocumentCommand\xrightwitchonpitchfork{s o m}{\xrightarrow[\IfNoValueTF{#2}{}{#2}]{#3}}
\NewDocumentCommand\overrightwitchonpitchfork{s m}{\overrightarrow{#2}}
\NewDocumentCommand\underrightwitchonpitchfork{s m}{\underrightarrow{#2}}
\NewDocumentCommand\xrightswishingghost{s o m}{\xrightarrow[\IfNoValueTF{#2}{}{#2}]{#3}}
\NewDocumentCommand\overrightswishingghost{s m}{\overrightarrow{#2}}
\NewDocumentCommand\underrightswishingghost{s m}{\underrightarrow{#2}}
\NewDocumentCommand\xrightflutteringbat{s o m}{\xrightarrow[\IfNoValueTF{#2}{}{#2}]{#3}}
\NewDocumentCommand\overrightflutteringbat{s m}{\overrightarrow{#2}}
\NewDocumentCommand\underrightflutteringbat{s m}{\underrightarrow{#2}}
\NewDocumentCommand\xrightbroom{s o m}{\xrightarrow[\IfNoValueTF{#2}{}{#2}]{#3}}
\NewDocumentCommand\overrightbroom{s m}{\overrightarrow{#2}}
\NewDocumentCommand\underrightbroom{s m}{\underrightarrow{#2}}
\NewDocumentCommand\xrightpitchfork{s o m}{\xrightarrow[\IfNoValueTF{#2}{}{#2}]{#3}}
\NewDocumentCommand\overrightpitchfork{s m}{\overrightarrow{#2}}
\NewDocumentCommand\underrightpitchfork{s m}{\underrightarrow{#2}}
\NewDocumentCommand\overscriptrightbroom{s m}{\overrightarrow{#2}}
\NewDocumentCommand\underscriptrightbroom{s m}{\underrightarrow{#2}}
\NewDocumentCommand\overscriptrightpitchfork{s m}{\overrightarrow{#2}}
\NewDocumentCommand\underscriptrightpitchfork{s m}{\underrightarrow{#2}}
\NewDocumentCommand\overscriptrightarrow{s m}{\overrightarrow{#2}}
\NewDocumentCommand\underscriptrightarrow{s m}{\underrightarrow{#2}}
\NewDocumentCommand\xleftwitchonbroom{s o m}{\xleftarrow[\IfNoValueTF{#2}{}{#2}]{#3}}
\NewDocumentCommand\overleftwitchonbroom{s m}{\overleftarrow{#2}}
\NewDocumentCommand\underleftwitchonbroom{s m}{\underleftarrow{#2}}
\NewDocumentCommand\xleftwitchonpitchfork{s o m}{\xleftarrow[\IfNoValueTF{#2}{}{#2}]{#3}}
\NewDocumentCommand\overleftwitchonpitchfork{s m}{\overleftarrow{#2}}
\NewDocumentCommand\underleftwitchonpitchfork{s m}{\underleftarrow{#2}}
\NewDocumentCommand\xleftswishingghost{s o m}{\xleftarrow[\IfNoValueTF{#2}{}{#2}]{#3}}
\NewDocumentCommand\overleftswishingghost{s m}{\overleftarrow{#2}}
\NewDocumentCommand\underleftswishingghost{s m}{\underleftarrow{#2}}
\NewDocumentCommand\xleftflutteringbat{s o m}{\xleftarrow[\IfNoValueTF{#2}{}{#2}]{#3}}
\NewDocumentCommand\overleftflutteringbat{s m}{\overleftarrow{#2}}
\NewDocumentCommand\underleftflutteringbat{s m}{\underleftarrow{#2}}
\NewDocumentCommand\xleftbroom{s o m}{\xleftarrow[\IfNoValueTF{#2}{}{#2}]{#3}}
\NewDocumentCommand\overleftbroom{s m}{\overleftarrow{#2}}
\NewDocumentCommand\underleftbroom{s m}{\underleftarrow{#2}}
\NewDocumentCommand\xleftpitchfork{s o m}{\xleftarrow[\IfNoValueTF{#2}{}{#2}]{#3}}
\NewDocumentCommand\overleftpitchfork{s m}{\overleftarrow{#2}}
\NewDocumentCommand\underleftpitchfork{s m}{\underleftarrow{#2}}
\NewDocumentCommand\overscriptleftbroom{s m}{\overleftarrow{#2}}
\NewDocumentCommand\underscriptleftbroom{s m}{\underleftarrow{#2}}
\NewDocumentCommand\overscriptleftpitchfork{s m}{\overleftarrow{#2}}
\NewDocumentCommand\underscriptleftpitchfork{s m}{\underleftarrow{#2}}
\NewDocumentCommand\overscriptleftarrow{s m}{\overleftarrow{#2}}
\NewDocumentCommand\underscriptleftarrow{s m}{\underleftarrow{#2}}
\NewDocumentCommand\overscriptleftrightarrow{s m}{\overleftrightarrow{#2}}
\NewDocumentCommand\underscriptleftrightarrow{s m}{\underleftrightarrow{#2}}
)"},
    // Commands that follow the surrounding font (bold, italic, sans serif
    // text around the formula): a formula of the body is set in its upright
    // medium roman, which decides each of them.
    {"maybemath",
     R"(\newcommand\maybebm[1]{{#1}}
\newcommand\mayberm[1]{{\mathrm{#1}}}
\newcommand\maybeit[1]{{#1}}
\newcommand\maybeitrm[1]{{\mathrm{#1}}}
\newcommand\maybeitsubscript[1]{{#1}}
\newcommand\maybesf[1]{{#1}}
\newcommand\maybebmsf[1]{{#1}}
)"},
    // The symbols of the process algebra and of the Z notation,
    // which the package takes from symbol fonts or builds of pieces: the
    // characters they print, in their classes; an operator's name in
    // brackets after it as the package sets it.
    {"zed-csp",
     R"(\newcommand\spot{\mathrel{\bullet}}
\newcommand\nat{\mathbb{N}}
\newcommand\num{\mathbb{Z}}
\newcommand\rat{\mathbb{Q}}
\newcommand\real{\mathbb{R}}
\newcommand\power{\mathbb{P}}
\newcommand\finset{\mathbb{F}}
\newcommand\tick{\checkmark}
\newcommand\at{\mathord{@}}
\NewDocumentCommand\then{o}{\IfNoValueTF{#1}{\mathrel{\rightarrow}}{\mathrel{\stackrel{#1}{\rightarrow}}}}
\newcommand\barchoice{\mathrel{\mid}}
\newcommand\intchoice{\mathrel{\sqcap}}
\newcommand\extchoice{\mathrel{\Box}}
\newcommand\interrupt{\mathrel{\triangle}}
\NewDocumentCommand\timeout{o}{\mathrel{\triangleright\IfNoValueTF{#1}{}{\{#1\}}}}
\NewDocumentCommand\transfer{o}{\mathrel{\swarrow\IfNoValueTF{#1}{}{\{#1\}}}}
\newcommand\interleave{\mathrel{\mid\mid\mid}}
\newcommand\chain{\mathrel{\gg}}
\newcommand\Intchoice{\mathop{\sqcap}\nolimits}
\newcommand\Extchoice{\mathop{\Box}\nolimits}
\newcommand\Parallel{\mathop{\parallel}\nolimits}
\newcommand\Interleave{\mathop{\mid\mid\mid}\nolimits}
\newcommand\Bottom{\mathord{\perp}}
\newcommand\Chaos{{Chaos}}
\newcommand\Stop{{Stop}}
\newcommand\Skip{{Skip}}
\NewDocumentCommand\Semantics{o}{{semantics}\IfNoValueTF{#1}{}{\,\llbracket #1\rrbracket}}
\NewDocumentCommand\Traces{o}{{traces}\IfNoValueTF{#1}{}{\,\llbracket #1\rrbracket}}
\NewDocumentCommand\Failures{o}{{failures}\IfNoValueTF{#1}{}{\,\llbracket #1\rrbracket}}
\NewDocumentCommand\TimedTraces{o}{{timed\,traces}\IfNoValueTF{#1}{}{\,\llbracket #1\rrbracket}}
\NewDocumentCommand\TimedFailures{o}{{timed\,failures}\IfNoValueTF{#1}{}{\,\llbracket #1\rrbracket}}
\NewDocumentCommand\Divergences{o}{{divergences}\IfNoValueTF{#1}{}{\,\llbracket #1\rrbracket}}
\NewDocumentCommand\Infinites{o}{{infinites}\IfNoValueTF{#1}{}{\,\llbracket #1\rrbracket}}
)"},
    // A proof tree's inference: the premises (separated by "&") in a row
    // over the rule's line, the conclusion under it, the rule's name
    // beside it.
    // An exam class's marks for a part, set in the margin beside a
    // display: after the formula here.
    {"exam-n", R"(\NewDocumentCommand\partmarks{s o m}{\qquad[#3]}
)"},
    {"proof",
     R"(\NewDocumentCommand\infer{s o m m}{\frac{\begin{matrix}#4\end{matrix}}{#3}\IfNoValueTF{#2}{}{\,{\scriptstyle #2}}}
\NewDocumentCommand\deduce{o m m}{\begin{matrix}\begin{matrix}#3\end{matrix}\\\IfNoValueTF{#1}{}{#1\\}#2\end{matrix}}
)"},
    // Derivatives as fractions: the operator upright d (a partial's the
    // partial sign), the order over it and on the variable, the point of
    // evaluation after a bar. A variant named between full stops
    // (\diff.D.) sets its own operator: those of the variant file the
    // package ships (\difdef, as a document declares more); an unknown one
    // leaves the call as written. f is the fraction form of \diff, fp of
    // \diffp.
    {"diffcoeff",
     R"(\NewDocumentCommand\diff{d.. s o m m o}{\IfNoValueTF{#6}{}{\left.}\IfBooleanTF{#2}{\frac{\IfNoValueTF{#1}{\mathrm{d}}{{#1}}\IfNoValueTF{#3}{}{^{#3}}}{\IfNoValueTF{#1}{\mathrm{d}}{{#1}} #5\IfNoValueTF{#3}{}{^{#3}}}#4}{\frac{\IfNoValueTF{#1}{\mathrm{d}}{{#1}}\IfNoValueTF{#3}{}{^{#3}} #4}{\IfNoValueTF{#1}{\mathrm{d}}{{#1}} #5\IfNoValueTF{#3}{}{^{#3}}}}\IfNoValueTF{#6}{}{\right|_{#6}}}
\NewDocumentCommand\diffp{d.. s o m m o}{\IfNoValueTF{#6}{}{\left.}\IfBooleanTF{#2}{\frac{\IfNoValueTF{#1}{\partial}{{#1}}\IfNoValueTF{#3}{}{^{#3}}}{\IfNoValueTF{#1}{\partial}{{#1}} #5\IfNoValueTF{#3}{}{^{#3}}}#4}{\frac{\IfNoValueTF{#1}{\partial}{{#1}}\IfNoValueTF{#3}{}{^{#3}} #4}{\IfNoValueTF{#1}{\partial}{{#1}} #5\IfNoValueTF{#3}{}{^{#3}}}}\IfNoValueTF{#6}{}{\right|_{#6}}}
\difdef{f, s}{D}{op-symbol = \mathrm{D}}
\difdef{f, s, c}{d'}{op-symbol = d}
\difdef{f, s, c}{D'}{op-symbol = D}
\difdef{f, s}{gd}{op-symbol = \delta}
\difdef{f, s}{gD}{op-symbol = \Delta}
)"},
    {"derivative",
     R"(\NewDocumentCommand\odv{s o m m}{\frac{\mathrm{d}\IfNoValueTF{#2}{}{^{#2}}#3}{\mathrm{d}#4\IfNoValueTF{#2}{}{^{#2}}}}
\NewDocumentCommand\pdv{s o m m}{\frac{\partial\IfNoValueTF{#2}{}{^{#2}}#3}{\partial #4\IfNoValueTF{#2}{}{^{#2}}}}
\NewDocumentCommand\fdv{s o m m}{\frac{\delta\IfNoValueTF{#2}{}{^{#2}}#3}{\delta #4\IfNoValueTF{#2}{}{^{#2}}}}
\NewDocumentCommand\mdv{s o m m}{\frac{\mathrm{D}\IfNoValueTF{#2}{}{^{#2}}#3}{\mathrm{D}#4\IfNoValueTF{#2}{}{^{#2}}}}
)"},
};

// The names of the packages the preamble loads (\usepackage and
// \RequirePackage, several names in one list), read after the macros known
// so far are expanded: \expandafter\usepackage\expandafter{\name} loads the
// package \name holds. A name that could reach outside TeX's folders (a
// path) is left out.
std::vector<std::string> PackagesLoaded(std::string preamble, const DocumentMacros* macros)
{
    if (macros) macros->Expand(preamble);
    std::vector<std::string> names;
    // A LaTeX 2.09 document loads its style options as packages
    // (\documentstyle[proof,12pt]{article}); an option that names no
    // package finds no definitions.
    if (const std::size_t at = preamble.find("\\documentstyle"); at != std::string::npos) {
        const std::size_t open = SkipBlanks(preamble, at + 14);
        if (open < preamble.size() && preamble[open] == '[') {
            const std::size_t close = BracketEnd(preamble, open);
            std::string name;
            for (std::size_t k = open + 1; close != std::string::npos && k <= close; ++k) {
                const char c = preamble[k];
                if (c == ',' || k == close) {
                    if (!name.empty() && name.find_first_of("\\/{}%") == std::string::npos && name.find("..") == std::string::npos)
                        names.push_back(name);
                    name.clear();
                } else if (!std::isspace(static_cast<unsigned char>(c))) {
                    name += c;
                }
            }
        }
    }
    for (const std::string_view loader : {"\\usepackage", "\\RequirePackage"}) {
        for (std::size_t at = preamble.find(loader); at != std::string::npos; at = preamble.find(loader, at + 1)) {
            std::size_t i = at + loader.size();
            if (i < preamble.size() && IsCommandLetter(preamble[i])) continue;
            // Options, and the \expandafter that reaches the names.
            for (;;) {
                i = SkipBlanks(preamble, i);
                while (i < preamble.size() && (preamble[i] == '\n' || preamble[i] == '\r')) i = SkipBlanks(preamble, i + 1);
                if (preamble.compare(i, 12, "\\expandafter") == 0) {
                    i += 12;
                } else if (i < preamble.size() && preamble[i] == '[') {
                    const std::size_t close = BracketEnd(preamble, i);
                    if (close == std::string::npos) break;
                    i = close + 1;
                } else {
                    break;
                }
            }
            if (i >= preamble.size() || preamble[i] != '{') continue;
            const std::size_t close = preamble.find('}', i);
            if (close == std::string::npos) continue;
            std::string name;
            for (std::size_t k = i + 1; k <= close; ++k) {
                const char c = preamble[k];
                if (c == ',' || c == '}') {
                    if (!name.empty() && name.find_first_of("\\/{}%") == std::string::npos && name.find("..") == std::string::npos)
                        names.push_back(name);
                    name.clear();
                } else if (!std::isspace(static_cast<unsigned char>(c))) {
                    name += c;
                }
            }
        }
    }
    return names;
}

// The fields of a key=value list ("name={x}, text=y"): each value with
// the one pair of braces around it taken away.
std::map<std::string, std::string> KeyValues(std::string_view list)
{
    std::map<std::string, std::string> fields;
    std::size_t i = 0;
    while (i < list.size()) {
        std::size_t end = i;
        int depth = 0;
        for (; end < list.size() && !(depth == 0 && list[end] == ','); ++end) {
            if (list[end] == '\\') {
                ++end;
            } else if (list[end] == '{') {
                ++depth;
            } else if (list[end] == '}') {
                --depth;
            }
        }
        end = std::min(end, list.size());
        const std::string_view item = list.substr(i, end - i);
        if (const std::size_t equals = item.find('='); equals != std::string_view::npos) {
            std::string key(item.substr(0, equals));
            std::erase_if(key, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
            std::string_view value = item.substr(equals + 1);
            while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.remove_prefix(1);
            while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.remove_suffix(1);
            if (value.size() >= 2 && value.front() == '{' && BraceGroupEnd(value, 0) == value.size())
                value = value.substr(1, value.size() - 2);
            if (!key.empty()) fields[key] = std::string(value);
        }
        i = end + 1;
    }
    return fields;
}

// The glossary commands that print an entry's field, with the field and
// whether the first letter is made a capital.
struct GlossaryCommand {
    std::string_view command;
    std::string_view field;
    bool capital;
};
constexpr GlossaryCommand kGlossaryCommands[] = {
    {"gls", "text", false},
    {"Gls", "text", true},
    {"glspl", "plural", false},
    {"Glspl", "plural", true},
    {"glstext", "text", false},
    {"Glstext", "text", true},
    {"glsname", "name", false},
    {"Glsname", "name", true},
    {"glssymbol", "symbol", false},
    {"Glssymbol", "symbol", true},
    {"glsfirst", "first", false},
    {"Glsfirst", "first", true},
    {"glsdesc", "description", false},
    {"Glsdesc", "description", true},
    {"acrshort", "text", false},
    {"acrlong", "long", false},
    {"acrfull", "first", false},
};

}  // namespace

DocumentMacros DocumentMacros::FromPreamble(std::string_view preamble)
{
    DocumentMacros result;
    for (const std::string& package : PackagesLoaded(std::string(preamble), nullptr))
        for (const PackageDefinitions& known : kPackageDefinitions)
            if (known.package == package) result.Read(known.definitions);
    result.Read(preamble);
    return result;
}

DocumentMacros DocumentMacros::ForDocument(std::string_view preamble, std::string_view documentFolder)
{
    DocumentMacros result = FromPreamble(preamble);
    if (documentFolder.empty()) return result;
    std::string packages;
    for (const std::string& name : PackagesLoaded(std::string(preamble), &result)) {
        std::ifstream in(std::string(documentFolder) + "/" + name + ".sty", std::ios::binary);
        if (!in) continue;
        std::ostringstream text;
        text << in.rdbuf();
        packages += text.str();
        packages += "\n";
    }
    if (!packages.empty()) result = FromPreamble(packages + std::string(preamble));
    return result;
}

namespace {

// The packages whose commands a formula reader knows as its own (\frac,
// \binom, \text, \boldsymbol...): their files' definitions are TeX's
// internals (\Ustack, \@@over), which no reader takes.
bool FormulaReaderKnows(std::string_view package)
{
    for (const std::string_view known : {"amsmath", "amssymb", "amsfonts", "amstext", "amsbsy", "amsopn", "amsgen", "amscd"})
        if (package == known) return true;
    return false;
}

// The standard classes: what they define for formulas is the old font
// switches (\cal, \rm, \bf) a formula reader knows; their code is read
// only for the packages it loads.
bool StandardClass(std::string_view name)
{
    for (const std::string_view standard : {"article", "report", "book", "letter", "proc", "slides", "minimal", "amsart", "amsbook",
                                            "amsproc", "scrartcl", "scrreprt", "scrbook", "scrlttr2", "memoir"})
        if (name == standard) return true;
    return false;
}

std::string ReadTexFile(const std::string& path)
{
    // A package is a few thousand lines at most; a file far larger is no
    // package of simple commands worth reading for a formula.
    constexpr std::streamoff kLargestPackage = 512 * 1024;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const std::streamoff size = in.tellg();
    if (size <= 0 || size > kLargestPackage) return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    in.read(text.data(), size);
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// The class's name of a \documentclass line.
std::string ClassName(std::string_view classLine)
{
    const std::size_t at = classLine.find("\\documentclass");
    if (at == std::string_view::npos) return {};
    std::size_t i = SkipBlanks(classLine, at + 14);
    if (i < classLine.size() && classLine[i] == '[') {
        const std::size_t close = BracketEnd(classLine, i);
        if (close == std::string_view::npos) return {};
        i = SkipBlanks(classLine, close + 1);
    }
    if (i >= classLine.size() || classLine[i] != '{') return {};
    const std::size_t close = classLine.find('}', i);
    if (close == std::string_view::npos) return {};
    std::string name(classLine.substr(i + 1, close - i - 1));
    std::erase_if(name, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
    return name;
}

bool IsTexFileName(const std::string& name)
{
    return !name.empty() && name.front() != '-' && name.find_first_of("\\/{}%") == std::string::npos &&
           name.find("..") == std::string::npos;
}

}  // namespace

namespace {

// TeX's file search is a child process (tens of milliseconds, more on a
// cold disk) that every open and export would otherwise start again for
// the same class and packages: its answers are kept for the program's run
// (TexFileAnswers.h: one copy in the process, shared by the reader and the
// export filters), a file it does not find too (an installation does not
// change under a running program). It also looks in the working folder
// first: a file found there ("./name") is no installed one and is asked
// for again each time, and all answers are forgotten when the working
// folder changes. The files beside a document are not looked up here: the
// callers read them from the document's folder themselves.
TexFileAnswers& KeptAnswers() { return KeptTexFileAnswers(); }

std::string WorkingFolder()
{
    std::error_code failed;
    return std::filesystem::current_path(failed).string();
}

// Runs TeX's file search with the arguments; false when it did not run to
// its end.
bool RunTexSearch(const std::vector<std::string>& arguments, std::string& output)
{
    lw::proc::StartOptions options;
    options.argv = {"kpsewhich"};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.pipeStdout = true;
    const std::unique_ptr<lw::proc::Process> search = lw::proc::Process::Start(options);
    if (!search) return false;
    bool ended = false;
    for (int waited = 0; !ended && waited < 100; ++waited) ended = !search->ReadStdout(output, 100);
    search->Stop(100);
    return ended;
}

// Asks TeX's file search for the names, all in one run; answered is false
// when the search did not run to its end (its answers are then not kept).
std::map<std::string, std::string> SearchTexFiles(const std::vector<std::string>& names, bool& answered)
{
    std::map<std::string, std::string> found;
    answered = false;
    if (names.empty()) return found;
    std::string paths;
    answered = RunTexSearch(names, paths);
    for (std::size_t from = 0; from < paths.size();) {
        std::size_t end = paths.find('\n', from);
        if (end == std::string::npos) end = paths.size();
        const std::string path = paths.substr(from, end - from);
        const std::size_t slash = path.rfind('/');
        if (slash != std::string::npos) found.emplace(path.substr(slash + 1), path);
        from = end + 1;
    }
    return found;
}

bool InWorkingFolder(std::string_view path) { return path.empty() || path.front() != '/'; }

}  // namespace

std::map<std::string, std::string> FindTexFiles(const std::vector<std::string>& files)
{
    std::map<std::string, std::string> found;
    std::vector<std::string> unknown;
    TexFileAnswers& kept = KeptAnswers();
    {
        const std::lock_guard<std::mutex> lock(kept.mutex);
        if (std::string folder = WorkingFolder(); folder != kept.workingFolder) {
            kept.paths.clear();
            kept.workingFolder = std::move(folder);
        }
        for (const std::string& file : files) {
            if (!IsTexFileName(file) || found.count(file) != 0 || std::find(unknown.begin(), unknown.end(), file) != unknown.end())
                continue;
            const auto answer = kept.paths.find(file);
            if (answer == kept.paths.end()) unknown.push_back(file);
            else if (answer->second) found.emplace(file, *answer->second);
        }
    }
    if (unknown.empty()) return found;
    // The answers kept from earlier runs while the installation is unchanged.
    const std::map<std::string, std::optional<std::string>> stored = StoredTexFileAnswers(unknown);
    if (!stored.empty()) {
        const std::lock_guard<std::mutex> lock(kept.mutex);
        const bool sameFolder = WorkingFolder() == kept.workingFolder;
        for (const auto& [file, path] : stored) {
            if (path) found.emplace(file, *path);
            if (sameFolder) kept.paths.emplace(file, path);
        }
        std::erase_if(unknown, [&](const std::string& file) { return stored.count(file) != 0; });
        if (unknown.empty()) return found;
    }
    StampTexInstallation(unknown, RunTexSearch);
    bool answered = false;
    const std::map<std::string, std::string> searched = SearchTexFiles(unknown, answered);
    std::map<std::string, std::optional<std::string>> installed;
    {
        const std::lock_guard<std::mutex> lock(kept.mutex);
        for (const std::string& file : unknown) {
            const auto path = searched.find(file);
            if (path != searched.end()) found.emplace(file, path->second);
            if (!answered) continue;
            if (path == searched.end()) installed.emplace(file, std::nullopt);
            else if (!InWorkingFolder(path->second)) installed.emplace(file, path->second);
            if (WorkingFolder() != kept.workingFolder) continue;
            if (path == searched.end()) kept.paths.emplace(file, std::nullopt);
            else if (!InWorkingFolder(path->second)) kept.paths.emplace(file, path->second);
        }
    }
    StoreTexFileAnswers(installed);
    return found;
}

namespace {

// Whether every name has a kept answer of TeX's file search (found or not).
bool TexFilesAnswered(const std::vector<std::string>& files)
{
    TexFileAnswers& kept = KeptAnswers();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    if (WorkingFolder() != kept.workingFolder) return files.empty();
    return std::all_of(files.begin(), files.end(), [&](const std::string& file) { return kept.paths.count(file) != 0; });
}

}  // namespace

void InstalledPackageMacros::Reset(std::string preamble, std::string classLine, std::string documentFolder)
{
    preamble_ = std::move(preamble);
    classLine_ = std::move(classLine);
    documentFolder_ = std::move(documentFolder);
    read_ = false;
    macros_ = DocumentMacros();
}

bool InstalledPackageMacros::Expand(std::string& text)
{
    ReadFiles();
    const std::string before = text;
    return macros_.Expand(text, true) && text != before;
}

bool InstalledPackageMacros::ExpandKept(std::string_view name, std::string& kept)
{
    ReadFiles();
    return macros_.ExpandKept(name, kept);
}

void InstalledPackageMacros::ReadFiles()
{
    if (!read_) {
        read_ = true;
        const DocumentMacros own = DocumentMacros::ForDocument(preamble_, documentFolder_);
        std::vector<std::string> names = PackagesLoaded(preamble_, &own);
        // The packages the class loads count as the document's.
        const std::string className = ClassName(classLine_);
        // The class's own commands (a derivative it defines) come after
        // the packages it loads.
        std::string classCode;
        if (IsTexFileName(className)) {
            const std::map<std::string, std::string> found = FindTexFiles({className + ".cls"});
            if (const auto cls = found.find(className + ".cls"); cls != found.end()) {
                classCode = ReadTexFile(cls->second);
                for (std::string& name : PackagesLoaded(classCode, nullptr)) names.push_back(std::move(name));
                if (StandardClass(className)) classCode.clear();
            }
        }
        // The style options of a LaTeX 2.09 class line are packages too.
        for (std::string& name : PackagesLoaded(classLine_, nullptr)) names.push_back(std::move(name));
        std::vector<std::string> files;
        std::string loads = "\\usepackage{";
        // A known package's own file is read too, for the simple commands
        // the table leaves out; the table's definitions come after it and
        // replace those of the file that a converter cannot read.
        std::string known;
        for (const std::string& name : names) {
            loads += name + ",";
            if (!FormulaReaderKnows(name)) files.push_back(name + ".sty");
            for (const PackageDefinitions& p : kPackageDefinitions)
                if (p.package == name) known += std::string(p.definitions) + "\n";
        }
        for (const PackageDefinitions& p : kPackageDefinitions)
            if (p.package == className) known += std::string(p.definitions) + "\n";
        loads += "}\n";
        std::string packages;
        for (const auto& [file, path] : FindTexFiles(files)) packages += ReadTexFile(path) + "\n";
        macros_ = DocumentMacros::ForDocument(loads + packages + classCode + "\n" + known + preamble_, documentFolder_);
    }
}

std::string OwnPackageVerbatimNames(std::string_view head, std::string_view documentFolder)
{
    if (documentFolder.empty()) return {};
    // A package loads another at most once, as LaTeX does; the bound keeps
    // a folder of packages loading each other from running on.
    constexpr std::size_t kMostPackages = 64;
    std::vector<std::string> pending = PackagesLoaded(std::string(head), nullptr);
    std::vector<std::string> seen;
    std::string names;
    while (!pending.empty() && seen.size() < kMostPackages) {
        const std::string name = pending.front();
        pending.erase(pending.begin());
        if (!IsTexFileName(name) || std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        seen.push_back(name);
        const std::string code = ReadTexFile(std::string(documentFolder) + "/" + name + ".sty");
        if (code.empty()) continue;
        names += ::VerbatimDefinitionNames(code);
        for (std::string& loaded : PackagesLoaded(code, nullptr)) pending.push_back(std::move(loaded));
    }
    return names;
}

void DocumentCode::Reset(std::string head, std::string classLine, std::string documentFolder, std::string sourcePath)
{
    sourcePath_ = std::move(sourcePath);
    head_ = std::move(head);
    classLine_ = std::move(classLine);
    folder_ = std::move(documentFolder);
    if (pending_.valid()) pending_.wait();
    pending_ = {};
    reset_ = true;
    read_ = false;
    evaluator_.reset();
    setsMathCodes_.reset();
    boxes_.Clear();
    titleShowsDate_.reset();
    titleGiven_ = false;
    files_.clear();
    headings_.clear();
    printsAtCall_.clear();
    textBlocks_.clear();
    parameters_.clear();
    lengths_.clear();
    textReadings_.clear();
    tabulars_.clear();
}

// A class's, a package's or a head's code and what the questions of
// DocumentCode have found in it, found once: the reader asks at every
// heading, every \( and every unknown environment of a document, and a
// search of the code for each name (a package is up to a hundred
// kilobytes) read it all again every time. The definitions are found by
// their defining words; whether one stands inside another definition's
// body is worked out by one walk through the groups, taken only as far as
// a question needs.
class CodeFile {
public:
    explicit CodeFile(std::string text) : text_(std::move(text)) {}
    CodeFile(const CodeFile&) = delete;
    CodeFile& operator=(const CodeFile&) = delete;

    const std::string& Text() const { return text_; }
    // A definition of a command: its name (\section) and where it stands,
    // and the word that defines it.
    struct Site {
        std::string_view name;
        std::size_t at;
        std::string_view definer;
    };
    // The file's last definition of the command (\def, \let, \newcommand...
    // of it) outside other definitions' bodies, none when there is none;
    // false for a name that is no control word or symbol, which is
    // searched for instead.
    bool LastDefinition(std::string_view command, std::optional<Site>& last) const;
    // Where the file's last \newenvironment or \renewenvironment of the
    // environment ends its braced name, none when there is none; false for
    // a name holding a closing brace, which is searched for instead.
    bool LastEnvironment(std::string_view name, std::optional<std::size_t>& end) const;
    // DropsLineEnds of the code.
    bool DropsLineEnds() const;
    // The packages the file loads itself (\RequirePackage, \usepackage),
    // read once.
    const std::vector<std::string>& PackagesItLoads() const;

private:
    void FindDefinitions() const;
    void WalkTo(std::size_t site) const;

    const std::string text_;
    mutable std::mutex mutex_;
    mutable bool found_ = false;
    // Every place a defining word defines a name, in order, and whether
    // the walk found it inside a definition's body (-1: not walked yet).
    // A few hundred in a large package: a question looks through them.
    mutable std::vector<Site> sites_;
    mutable std::vector<signed char> inside_;
    // Every brace after \newenvironment or \renewenvironment, in order:
    // the name up to the next closing brace, and the place after it.
    mutable std::vector<std::pair<std::string_view, std::size_t>> environments_;
    // The walk through the groups: the next place it reads, the groups
    // open there (whether each is a definition's body) and how many of
    // them are bodies, and the next site it has to note.
    mutable std::size_t walked_ = 0;
    mutable std::vector<bool> groups_;
    mutable std::size_t openBodies_ = 0;
    mutable std::size_t nextSite_ = 0;
    mutable signed char dropsLineEnds_ = -1;
    mutable std::optional<std::vector<std::string>> loads_;
};

const std::vector<std::string>& CodeFile::PackagesItLoads() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!loads_) loads_ = PackagesLoaded(text_, nullptr);
    return *loads_;
}

namespace {

// The code of class and package files, kept for the run for each state of
// a file (the same file, size and times of change): every document that
// loads article.cls shares one copy, and what the questions worked out
// from it stays worked out. A file that changes is read again; one that
// could not be read whole is not kept. Past a bound, what is kept is
// dropped (documents keep the code they hold).
struct KeptCodeFile {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {};
    struct timespec changed = {};
    std::shared_ptr<const CodeFile> code;
};

struct KeptCodeFiles {
    std::mutex mutex;
    std::map<std::string, KeptCodeFile, std::less<>> files;
    std::size_t bytes = 0;
};

KeptCodeFiles& KeptCode()
{
    static KeptCodeFiles kept;
    return kept;
}

bool SameTime(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool SameFileState(const KeptCodeFile& kept, const struct stat& state)
{
    return kept.device == state.st_dev && kept.inode == state.st_ino && kept.size == state.st_size &&
           SameTime(kept.modified, state.st_mtim) && SameTime(kept.changed, state.st_ctim);
}

// The code of the file at path as ReadTexFile reads it (empty for a file
// too large); null when there is no such file.
std::shared_ptr<const CodeFile> ReadCodeFile(const std::string& path)
{
    struct stat state = {};
    if (::stat(path.c_str(), &state) != 0 || !S_ISREG(state.st_mode)) return nullptr;
    KeptCodeFiles& kept = KeptCode();
    {
        const std::lock_guard<std::mutex> lock(kept.mutex);
        const auto known = kept.files.find(path);
        if (known != kept.files.end() && SameFileState(known->second, state)) return known->second.code;
    }
    auto code = std::make_shared<const CodeFile>(ReadTexFile(path));
    const std::size_t size = code->Text().size();
    if (static_cast<off_t>(size) != state.st_size) return code;
    constexpr std::size_t kMostKeptBytes = 32u << 20;
    const std::lock_guard<std::mutex> lock(kept.mutex);
    if (const auto old = kept.files.find(path); old != kept.files.end()) {
        kept.bytes -= old->second.code->Text().size();
        kept.files.erase(old);
    }
    if (kept.bytes + size > kMostKeptBytes) {
        kept.files.clear();
        kept.bytes = 0;
    }
    kept.files.emplace(path, KeptCodeFile{state.st_dev, state.st_ino, state.st_size, state.st_mtim, state.st_ctim, code});
    kept.bytes += size;
    return code;
}

// The files of the class and the packages a head loads (name.cls,
// name.sty).
std::vector<std::string> CodeFileNames(const std::string& head, const std::string& classLine)
{
    std::vector<std::string> names;
    const std::string className = ClassName(classLine);
    if (IsTexFileName(className)) names.push_back(className + ".cls");
    for (const std::string& name : PackagesLoaded(head, nullptr)) names.push_back(name + ".sty");
    return names;
}

// Whether TeX's file search has still to be asked about some file of the
// head's: one beside the document is read from there, one the search has
// answered for is known.
bool NeedsFileSearch(const std::string& head, const std::string& classLine, const std::string& folder)
{
    std::vector<std::string> asked;
    for (const std::string& name : CodeFileNames(head, classLine)) {
        std::error_code failed;
        if (!IsTexFileName(name) || (!folder.empty() && std::filesystem::is_regular_file(folder + "/" + name, failed))) continue;
        asked.push_back(name);
    }
    return !TexFilesAnswered(asked);
}

// The names of the companion files a class's or package's code reads in
// where it stands (\input{name.ext} of a file TeX's input search finds:
// a package's table of labels in its languages), and where each call
// stands, in order.
std::vector<std::pair<std::size_t, std::size_t>> CompanionInputs(std::string_view code, std::vector<std::string>& names)
{
    // Only the kinds of file a package keeps beside itself: a document's
    // own .tex parts are no package code, and a class's option files
    // (fleqn.clo) lay out what the evaluator does not follow.
    static const std::vector<std::string_view> kKinds = {".sty", ".def"};
    constexpr std::string_view kInput = "\\input{";
    std::vector<std::pair<std::size_t, std::size_t>> sites;
    for (std::size_t at = code.find(kInput); at != std::string_view::npos; at = code.find(kInput, at + 1)) {
        const std::size_t close = code.find('}', at + kInput.size());
        if (close == std::string_view::npos) break;
        // A commented-out line reads nothing.
        const std::size_t line = code.rfind('\n', at);
        const std::size_t lineStart = line == std::string_view::npos ? 0 : line + 1;
        if (code.substr(lineStart, at - lineStart).find('%') != std::string_view::npos) continue;
        std::string name(asciitext::TrimView(code.substr(at + kInput.size(), close - at - kInput.size())));
        if (!IsTexFileName(name) || std::none_of(kKinds.begin(), kKinds.end(), [&](std::string_view k) { return name.ends_with(k); }))
            continue;
        sites.emplace_back(at, close + 1);
        names.push_back(std::move(name));
    }
    return sites;
}

// The file's code with each companion file it reads in (CompanionInputs)
// in place of its \input, as TeX reads it there; the file itself when it
// reads none that is found. One level: a companion's own inputs stay.
std::shared_ptr<const CodeFile> WithCompanions(std::shared_ptr<const CodeFile> file, const std::string& folder)
{
    std::vector<std::string> names;
    const std::vector<std::pair<std::size_t, std::size_t>> sites = CompanionInputs(file->Text(), names);
    if (sites.empty()) return file;
    constexpr std::size_t kMostCompanions = 8;
    std::map<std::string, std::shared_ptr<const CodeFile>> companions;
    std::vector<std::string> installed;
    for (std::size_t i = 0; i < names.size() && i < kMostCompanions; ++i) {
        if (companions.count(names[i])) continue;
        std::shared_ptr<const CodeFile> own = folder.empty() ? nullptr : ReadCodeFile(folder + "/" + names[i]);
        if (own && !own->Text().empty()) companions[names[i]] = std::move(own);
        else installed.push_back(names[i]);
    }
    for (const auto& [name, path] : FindTexFiles(installed))
        if (std::shared_ptr<const CodeFile> code = ReadCodeFile(path)) companions[name] = std::move(code);
    std::string text;
    std::size_t from = 0;
    for (std::size_t i = 0; i < sites.size(); ++i) {
        const auto found = companions.find(names[i]);
        if (found == companions.end() || found->second->Text().empty()) continue;
        text.append(file->Text(), from, sites[i].first - from);
        // An \endinput ends the companion's reading, not the file's: the
        // rest of its line is read, the lines after it are not. The last
        // line ends as the end of a file ends it.
        const std::string& companion = found->second->Text();
        std::size_t kept = companion.size();
        std::size_t resumed = companion.size();
        for (std::size_t at = companion.find("\\endinput"); at != std::string::npos; at = companion.find("\\endinput", at + 1)) {
            const std::size_t line = companion.rfind('\n', at);
            const std::size_t lineStart = line == std::string::npos ? 0 : line + 1;
            const std::size_t after = at + 9;
            if (companion.substr(lineStart, at - lineStart).find('%') != std::string::npos ||
                (after < companion.size() && std::isalpha(static_cast<unsigned char>(companion[after]))))
                continue;
            kept = at;
            resumed = std::min(companion.find('\n', at), companion.size());
            break;
        }
        text.append(companion, 0, kept);
        if (kept + 9 < resumed) text.append(companion, kept + 9, resumed - kept - 9);
        text += '\n';
        from = sites[i].second;
    }
    if (from == 0) return file;
    text.append(file->Text(), from);
    return std::make_shared<const CodeFile>(std::move(text));
}

// The code of the class and packages a head loads (a file beside the
// document first, else TeX's installed one), the head last. The packages
// a class or package loads itself (\RequirePackage) come before it, as TeX
// reads them (two levels down: a package's command often hands its
// arguments on to one of a package it loads).
GatheredCode GatherDocumentCode(const std::string& head, const std::string& classLine, const std::string& folder)
{
    struct Loaded {
        std::shared_ptr<const CodeFile> code;
        std::vector<std::string> loads;  // name.sty of each package it loads
    };
    std::map<std::string, Loaded> loaded;
    const std::vector<std::string> top = CodeFileNames(head, classLine);
    constexpr int kLevels = 3;
    constexpr std::size_t kMostFiles = 64;
    std::vector<std::string> names = top;
    for (int level = 0; level < kLevels && !names.empty() && loaded.size() < kMostFiles; ++level) {
        std::vector<std::string> installed;
        for (const std::string& name : names) {
            if (loaded.count(name)) continue;
            loaded[name];
            if (!folder.empty() && IsTexFileName(name)) {
                std::shared_ptr<const CodeFile> own = ReadCodeFile(folder + "/" + name);
                if (own && !own->Text().empty()) {
                    loaded[name].code = std::move(own);
                    continue;
                }
            }
            installed.push_back(name);
        }
        const std::map<std::string, std::string> found = FindTexFiles(installed);
        for (const std::string& name : installed) {
            const auto path = found.find(name);
            if (path != found.end()) loaded[name].code = ReadCodeFile(path->second);
        }
        for (const std::string& name : names)
            if (Loaded& file = loaded[name]; file.code) file.code = WithCompanions(file.code, folder);
        std::vector<std::string> next;
        for (const std::string& name : names) {
            Loaded& file = loaded[name];
            if (!file.code || !file.loads.empty() || level + 1 >= kLevels) continue;
            for (const std::string& package : file.code->PackagesItLoads()) {
                if (package.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.") != std::string::npos)
                    continue;
                const std::string sty = package + ".sty";
                if (sty == name) continue;
                file.loads.push_back(sty);
                if (!loaded.count(sty)) next.push_back(sty);
            }
        }
        names = std::move(next);
    }
    GatheredCode gathered;
    std::set<std::string> placed;
    const std::function<void(const std::string&, bool)> place = [&](const std::string& name, bool byAnother) {
        if (!placed.insert(name).second) return;
        const auto file = loaded.find(name);
        if (file == loaded.end() || !file->second.code) return;
        for (const std::string& package : file->second.loads) place(package, true);
        gathered.files.push_back(file->second.code);
        gathered.loadedByAnother.push_back(byAnother);
    };
    for (const std::string& name : top) place(name, false);
    gathered.files.push_back(std::make_shared<const CodeFile>(head));
    gathered.loadedByAnother.push_back(false);
    return gathered;
}

}  // namespace

void DocumentCode::Prefetch()
{
    if (read_ || pending_.valid()) return;
    // Reading the files waits for nothing once the search has answered for
    // them: they are read when a question needs them, most opens never.
    if (!NeedsFileSearch(head_, classLine_, folder_)) return;
    pending_ = std::async(std::launch::async, GatherDocumentCode, head_, classLine_, folder_);
}

namespace {

bool InComment(std::string_view code, std::size_t at);

// What TeX's first run of the document writes to the .aux: the head's
// writes (the evaluator has run the head), and, where a file's code
// writes to the .aux at all, those of the calls of the body of the
// document's source file, run in their order through a copy of the
// evaluator (what they print is not wanted).
std::string AuxOfFirstRun(const ClassCodeEvaluator& evaluator, const std::string& sourcePath,
                          const std::vector<std::shared_ptr<const CodeFile>>& files)
{
    const bool writes = std::any_of(files.begin(), files.end(), [](const auto& file) {
        if (!file) return false;
        const std::string_view code = file->Text();
        for (std::size_t at = code.find("\\@auxout"); at != std::string_view::npos; at = code.find("\\@auxout", at + 1)) {
            const std::string_view before = code.substr(at < 24 ? 0 : at - 24, at < 24 ? at : 24);
            if (before.find("write") != std::string_view::npos) return true;
        }
        return false;
    });
    if (!writes || sourcePath.empty()) return evaluator.AuxWritten();
    std::ifstream in(sourcePath, std::ios::binary);
    if (!in) return evaluator.AuxWritten();
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr std::string_view kBegin = "\\begin{document}";
    std::size_t body = std::string::npos;
    for (std::size_t at = source.find(kBegin); at != std::string::npos; at = source.find(kBegin, at + 1))
        if (!InComment(source, at)) {
            body = at + kBegin.size();
            break;
        }
    if (body == std::string::npos) return evaluator.AuxWritten();
    source.erase(0, body);
    const std::unique_ptr<ClassCodeEvaluator> first = evaluator.Copy();
    PrintClassCalls(
        source, *first, [&first](std::string_view name, bool environment) { return first->FilesDefine(name, environment); }, true);
    return first->AuxWritten();
}

}  // namespace

ClassCodeEvaluator& DocumentCode::Evaluator()
{
    if (!evaluator_) {
        Read();
        // The packages the class and packages load themselves (an exam
        // class's amsmath, whose booleans its commands test) give their
        // booleans, registers and the definitions that start their lines
        // first; running their other code would change the meaning of the
        // class's own commands under the evaluator's narrow reading.
        // The head is the last file; the evaluator reads it as the document's.
        std::vector<std::string_view> files, requiredCode;
        for (std::size_t i = 0; i + 1 < files_.size(); ++i) (loadedByAnother_[i] ? requiredCode : files).push_back(files_[i]->Text());
        evaluator_ = EvaluatorOfDocument(classLine_, head_, files, requiredCode);
        evaluator_->ReadAux(AuxOfFirstRun(*evaluator_, sourcePath_, files_));
    }
    return *evaluator_;
}

std::optional<std::string> DocumentCode::LabelText(std::string_view key)
{
    if (key.empty() || key.find_first_of("{}%") != std::string_view::npos) return std::nullopt;
    std::optional<std::string> text = Evaluator().Evaluate("\\ref{" + std::string(key) + "}");
    if (!text || text->empty() || text->find_first_of("\\$") != std::string::npos) return std::nullopt;
    return text;
}

bool DocumentCode::ExpandMathActive(std::string& formula)
{
    if (!setsMathCodes_) {
        Read();
        setsMathCodes_ = std::any_of(files_.begin(), files_.end(),
                                     [](const auto& file) { return file && file->Text().find("\\mathcode") != std::string_view::npos; });
    }
    return *setsMathCodes_ && Evaluator().MakesMathActive() && Evaluator().ExpandMathActive(formula);
}

bool DocumentCode::NoteFrontMatter(std::string_view paragraph)
{
    const std::size_t open = paragraph.find('>');
    if (open == std::string_view::npos) return false;
    const std::string_view header = paragraph.substr(0, open);
    constexpr std::string_view kMark = "et=\"f_";
    const std::size_t at = header.find(kMark);
    if (at == std::string_view::npos) return false;
    const std::size_t from = at + kMark.size();
    const std::size_t end = header.find('"', from);
    if (end != std::string_view::npos)
        for (const int code : {FrontMatterCode::kTitle, FrontMatterCode::kAuthor, FrontMatterCode::kMakeTitle})
            if (header.substr(from, end - from) == std::to_string(code - 100)) titleGiven_ = true;
    if (end == std::string_view::npos || header.substr(from, end - from) != std::to_string(FrontMatterCode::kDate - 100)) return true;
    std::string_view text = paragraph.substr(open + 1);
    // A date that holds the editor's markup is not TeX the evaluator reads.
    if (text.find('<') != std::string_view::npos) return true;
    Evaluator().Evaluate("\\date{" + std::string(text) + "}");
    return true;
}

std::optional<std::string> DocumentCode::ClassTitleBlock()
{
    if (titleGiven_) return std::nullopt;
    return Evaluator().ClassTitleBlock();
}

void DocumentCode::Read()
{
    if (read_) return;
    read_ = true;
    GatheredCode gathered = pending_.valid() ? pending_.get() : GatherDocumentCode(head_, classLine_, folder_);
    files_ = std::move(gathered.files);
    loadedByAnother_ = std::move(gathered.loadedByAnother);
}

namespace {

// Whether the text before at on its line holds a comment sign.
bool InComment(std::string_view code, std::size_t at)
{
    std::size_t line = code.rfind('\n', at);
    line = line == std::string_view::npos ? 0 : line + 1;
    for (std::size_t i = line; i < at; ++i) {
        if (code[i] == '\\') ++i;
        else if (code[i] == '%') return true;
    }
    return false;
}

// The control word or symbol that ends just before at ("\def" of
// "\def\("), blanks, a "{" and a "*" skipped; empty when none does.
std::string_view WordBefore(std::string_view code, std::size_t at)
{
    std::size_t end = at;
    while (end > 0 && (code[end - 1] == ' ' || code[end - 1] == '{' || code[end - 1] == '*')) --end;
    std::size_t start = end;
    while (start > 0 && IsCommandLetter(code[start - 1])) --start;
    if (start == 0 || code[start - 1] != '\\' || start == end) return {};
    return code.substr(start - 1, end - start + 1);
}

// The occurrences of a control sequence as a whole (a control word not
// followed by a letter), outside comments.
template <typename Visit> bool AnyOccurrence(std::string_view code, std::string_view name, Visit visit)
{
    const bool word = name.size() > 1 && IsCommandLetter(name.back());
    for (std::size_t at = code.find(name); at != std::string_view::npos; at = code.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        if (word && end < code.size() && IsCommandLetter(code[end])) continue;
        if (InComment(code, at)) continue;
        if (visit(at, end)) return true;
    }
    return false;
}

bool IsDefiningWord(std::string_view word)
{
    static constexpr std::string_view kWords[] = {"\\def",
                                                  "\\gdef",
                                                  "\\edef",
                                                  "\\xdef",
                                                  "\\let",
                                                  "\\newcommand",
                                                  "\\renewcommand",
                                                  "\\providecommand",
                                                  "\\DeclareRobustCommand",
                                                  "\\NewDocumentCommand",
                                                  "\\RenewDocumentCommand",
                                                  "\\DeclareDocumentCommand",
                                                  "\\ProvideDocumentCommand"};
    return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

}  // namespace

namespace {

// The start of the group that ends just before end ("{...}", nested groups
// matched), or npos.
std::size_t GroupStartBefore(std::string_view code, std::size_t end)
{
    int depth = 0;
    for (std::size_t i = end; i > 0; --i) {
        const char c = code[i - 1];
        if (i >= 2 && code[i - 2] == '\\') {
            --i;
            continue;
        }
        if (c == '}') ++depth;
        else if (c == '{' && --depth == 0) return i - 1;
    }
    return std::string_view::npos;
}

// Whether the character at is the name a definition gives a meaning
// (\def%{…} of a package that made "%" active in a group): no comment sign.
bool DefinesActiveCharacter(std::string_view code, std::size_t at)
{
    const std::string_view word = WordBefore(code, at);
    return word == "\\def" || word == "\\gdef" || word == "\\edef" || word == "\\xdef" || word == "\\let";
}

// Whether the "{" at open starts the body of a definition (\def\name#1{,
// \newcommand{\name}[1][x]{, \newenvironment{name}{begin}{): what stands
// in it runs when the macro is used, not when the file is read. Walks back
// over the parameter text, the name and the other arguments to the
// defining word.
bool OpensDefinitionBody(std::string_view code, std::size_t open)
{
    static constexpr std::string_view kBodies[] = {"\\newenvironment", "\\renewenvironment", "\\NewDocumentEnvironment",
                                                   "\\RenewDocumentEnvironment", "\\DeclareDocumentEnvironment"};
    std::size_t at = open;
    for (int pieces = 0; pieces < 12 && at > 0; ++pieces) {
        const char c = code[at - 1];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '*') {
            --at;
            --pieces;
            continue;
        }
        if (at >= 2 && code[at - 2] == '#' && std::isdigit(static_cast<unsigned char>(c))) {
            at -= 2;  // a parameter
            continue;
        }
        if (c == ']') {
            const std::size_t bracket = code.rfind('[', at - 1);
            if (bracket == std::string_view::npos) return false;
            at = bracket;
            continue;
        }
        if (c == '}') {
            const std::size_t start = GroupStartBefore(code, at);
            if (start == std::string_view::npos) return false;
            at = start;
            continue;
        }
        const std::string_view word = WordBefore(code, at);
        if (word.empty()) {
            // A control symbol (\( of \def\(#1\){) stands for a name too.
            if (at >= 2 && code[at - 2] == '\\') {
                at -= 2;
                continue;
            }
            return false;
        }
        // The group right after the defining word is the name's.
        if ((IsDefiningWord(word) && word != "\\let") || std::find(std::begin(kBodies), std::end(kBodies), word) != std::end(kBodies))
            return pieces > 0;
        at -= word.size();
    }
    return false;
}

// Whether code[at] lies in the body of a definition (see above), where a
// definition of another command is that macro's (hyperref's address
// escapes define \( inside a group of a macro), not the file's.
bool InsideDefinitionBody(std::string_view code, std::size_t at)
{
    std::vector<bool> bodies;
    for (std::size_t i = 0; i < at && i < code.size(); ++i) {
        const char c = code[i];
        if (c == '\\') {
            ++i;
        } else if (c == '%' && !DefinesActiveCharacter(code, i)) {
            while (i + 1 < at && code[i + 1] != '\n') ++i;
        } else if (c == '{') {
            bodies.push_back(OpensDefinitionBody(code, i));
        } else if (c == '}' && !bodies.empty()) {
            bodies.pop_back();
        }
    }
    return std::find(bodies.begin(), bodies.end(), true) != bodies.end();
}

}  // namespace

namespace {

// Whether a control word whose first two letters are these could be a
// defining word of IsDefiningWord or \newenvironment / \renewenvironment:
// most control words of a package are none.
bool MayDefine(char first, char second)
{
    switch (first) {
    case 'd':
    case 'l':
    case 'n':
    case 'r':
    case 'D':
    case 'N':
    case 'R': return second == 'e';
    case 'g':
    case 'e':
    case 'x': return second == 'd';
    case 'p':
    case 'P': return second == 'r';
    default: return false;
    }
}

}  // namespace

// Finds every place a defining word stands before a control sequence
// (IsDefiningWord of WordBefore) and every brace after \newenvironment or
// \renewenvironment (WordBefore of the place after it): what AnyOccurrence
// meets of a name, found from the defining words' side. A control word is
// noted with all its letters, a control symbol with its one character, as
// AnyOccurrence finds them. Comments are told when a question asks.
void CodeFile::FindDefinitions() const
{
    found_ = true;
    const std::string_view code = text_;
    const char* const start = code.data();
    const char* const stop = start + code.size();
    for (const char* at = start; (at = static_cast<const char*>(std::memchr(at, '\\', static_cast<std::size_t>(stop - at)))) != nullptr;
         ++at) {
        const std::size_t p = static_cast<std::size_t>(at - start);
        if (p + 2 >= code.size() || !MayDefine(code[p + 1], code[p + 2])) continue;
        std::size_t e = p + 3;
        while (e < code.size() && IsCommandLetter(code[e])) ++e;
        // The lengths of the defining words, backslash included.
        constexpr std::uint32_t kDefiningLengths = 1u << 4 | 1u << 5 | 1u << 11 | 1u << 13 | 1u << 15 | 1u << 17 | 1u << 19 | 1u << 21 |
                                                   1u << 23;
        if (e - p > 23 || (kDefiningLengths >> (e - p) & 1u) == 0) continue;
        const std::string_view word = code.substr(p, e - p);
        const bool environment = word == "\\newenvironment" || word == "\\renewenvironment";
        if (!environment && !IsDefiningWord(word)) continue;
        std::size_t q = e;
        while (q < code.size() && (code[q] == ' ' || code[q] == '{' || code[q] == '*')) ++q;
        if (environment) {
            for (std::size_t i = e; i < q; ++i) {
                if (code[i] != '{') continue;
                const std::size_t close = code.find('}', i + 1);
                if (close != std::string_view::npos) environments_.emplace_back(code.substr(i + 1, close - i - 1), i);
            }
            continue;
        }
        if (q + 1 >= code.size() || code[q] != '\\') continue;
        std::size_t end = q + 1;
        while (end < code.size() && IsCommandLetter(code[end])) ++end;
        if (end == q + 1) end = q + 2;
        sites_.push_back(Site{code.substr(q, end - q), q, word});
    }
    inside_.assign(sites_.size(), -1);
}

// Walks on through the groups, as InsideDefinitionBody does from the
// start for one place, up to the site's place, noting for each site it
// passes whether it stands inside a definition's body.
void CodeFile::WalkTo(std::size_t site) const
{
    const std::string_view code = text_;
    for (; nextSite_ <= site; ++nextSite_) {
        const std::size_t stop = sites_[nextSite_].at;
        while (walked_ < stop) {
            const char c = code[walked_];
            if (c == '\\') {
                walked_ += 2;
            } else if (c == '%' && !DefinesActiveCharacter(code, walked_)) {
                while (walked_ + 1 < code.size() && code[walked_ + 1] != '\n') ++walked_;
                ++walked_;
            } else if (c == '{') {
                // Inside a body, whether a group opens another body tells
                // nothing: the outer body closes after it.
                groups_.push_back(openBodies_ == 0 && OpensDefinitionBody(code, walked_));
                if (groups_.back()) ++openBodies_;
                ++walked_;
            } else if (c == '}' && !groups_.empty()) {
                if (groups_.back()) --openBodies_;
                groups_.pop_back();
                ++walked_;
            } else {
                ++walked_;
            }
        }
        // A place the walk skipped (after a backslash, in a comment) has
        // the groups of the place before it.
        inside_[nextSite_] = openBodies_ > 0 ? 1 : 0;
    }
}

bool CodeFile::LastDefinition(std::string_view command, std::optional<Site>& last) const
{
    // A control symbol, or a control word of letters alone.
    if (command.size() < 2 || command[0] != '\\') return false;
    if (command.size() > 2 && !std::all_of(command.begin() + 1, command.end(), [](char c) { return IsCommandLetter(c); })) return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!found_) FindDefinitions();
    last.reset();
    for (std::size_t k = sites_.size(); k-- > 0;) {
        if (sites_[k].name != command || InComment(text_, sites_[k].at)) continue;
        WalkTo(k);
        if (inside_[k] == 0) {
            last = sites_[k];
            break;
        }
    }
    return true;
}

bool CodeFile::LastEnvironment(std::string_view name, std::optional<std::size_t>& end) const
{
    if (name.find('}') != std::string_view::npos) return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!found_) FindDefinitions();
    end.reset();
    for (auto site = environments_.rbegin(); site != environments_.rend(); ++site) {
        if (site->first != name || InComment(text_, site->second)) continue;
        end = site->second + name.size() + 2;
        break;
    }
    return true;
}

bool CodeFile::DropsLineEnds() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (dropsLineEnds_ < 0) dropsLineEnds_ = filtercore::DropsLineEnds(text_) ? 1 : 0;
    return dropsLineEnds_ != 0;
}

namespace {

// A definition of a command in one of the files: where its name ends and
// the word that defines it.
struct DefinitionSite {
    std::string_view code;
    std::size_t nameEnd = 0;
    std::string_view definer;
};

using CodeFiles = std::vector<std::shared_ptr<const CodeFile>>;

// The command's last definition outside other definitions' bodies, the
// files read in order (as TeX reads them); none when no file defines it.
std::optional<DefinitionSite> LastDefinition(const CodeFiles& files, std::string_view command)
{
    std::optional<DefinitionSite> last;
    for (const std::shared_ptr<const CodeFile>& file : files) {
        const std::string_view code = file->Text();
        if (std::optional<CodeFile::Site> site; file->LastDefinition(command, site)) {
            if (site) last = DefinitionSite{code, site->at + site->name.size(), site->definer};
            continue;
        }
        AnyOccurrence(code, command, [&](std::size_t at, std::size_t end) {
            const std::string_view word = WordBefore(code, at);
            if (IsDefiningWord(word) && !InsideDefinitionBody(code, at)) last = DefinitionSite{code, end, word};
            return false;
        });
    }
    return last;
}

// The last \newenvironment or \renewenvironment of the environment, the
// files read in order: the file's text and where its braced name ends.
struct EnvironmentSite {
    std::string_view code;
    std::size_t end = 0;
};

std::optional<EnvironmentSite> LastEnvironmentDefinition(const CodeFiles& files, std::string_view name)
{
    std::optional<EnvironmentSite> last;
    const std::string braced = "{" + std::string(name) + "}";
    for (const std::shared_ptr<const CodeFile>& file : files) {
        const std::string_view code = file->Text();
        if (std::optional<std::size_t> end; file->LastEnvironment(name, end)) {
            if (end) last = EnvironmentSite{code, *end};
            continue;
        }
        AnyOccurrence(code, braced, [&](std::size_t at, std::size_t end) {
            const std::string_view word = WordBefore(code, at + 1);
            if (word == "\\newenvironment" || word == "\\renewenvironment") last = EnvironmentSite{code, end};
            return false;
        });
    }
    return last;
}

// The body of the definition whose name ends at site.nameEnd: the group
// after the parameter text (\def), the argument count and default
// (\newcommand) or the argument pattern (\NewDocumentCommand); the
// target of a \let. None when it cannot be told.
std::optional<std::string_view> DefinitionBody(const DefinitionSite& site)
{
    const std::string_view code = site.code;
    std::size_t i = site.nameEnd;
    if (site.definer == "\\let") {
        while (i < code.size() && (code[i] == ' ' || code[i] == '=' || code[i] == '}')) ++i;
        const std::string_view target = WordAt(code, i);
        return code.substr(i, target.empty() ? std::min<std::size_t>(2, code.size() - i) : target.size() + 1);
    }
    if (site.definer == "\\def" || site.definer == "\\gdef" || site.definer == "\\edef" || site.definer == "\\xdef") {
        i = code.find('{', i);
    } else {
        const bool document = site.definer.find("Document") != std::string_view::npos;
        for (;;) {
            while (i < code.size() &&
                   (code[i] == ' ' || code[i] == '\t' || code[i] == '\r' || code[i] == '\n' || code[i] == '}' || code[i] == '%'))
                ++i;
            if (i < code.size() && code[i] == '[') {
                const std::size_t close = BracketEnd(code, i);
                if (close == std::string_view::npos) return std::nullopt;
                i = close + 1;
                continue;
            }
            break;
        }
        if (document && i < code.size() && code[i] == '{') {
            i = BraceGroupEnd(code, i);
            if (i == std::string_view::npos) return std::nullopt;
            i = SkipBlanks(code, i);
        }
    }
    if (i == std::string_view::npos || i >= code.size() || code[i] != '{') return std::nullopt;
    const std::size_t end = BraceGroupEnd(code, i);
    if (end == std::string_view::npos) return std::nullopt;
    return code.substr(i + 1, end - i - 2);
}

// The names the files save the command's meaning under (\let\old@part\part,
// \LetLtxMacro, \NewCommandCopy), wherever they do it.
std::vector<std::string> SavedCopies(const CodeFiles& files, std::string_view command)
{
    std::vector<std::string> copies;
    for (const std::shared_ptr<const CodeFile>& file : files) {
        const std::string_view code = file->Text();
        AnyOccurrence(code, command, [&](std::size_t at, std::size_t) {
            std::size_t i = at;
            while (i > 0 && (code[i - 1] == ' ' || code[i - 1] == '=' || code[i - 1] == '{' || code[i - 1] == '}')) --i;
            std::size_t start = i;
            while (start > 0 && IsCommandLetter(code[start - 1])) --start;
            if (start == 0 || start == i || code[start - 1] != '\\') return false;
            const std::string_view copy = code.substr(start - 1, i - start + 1);
            const std::string_view word = WordBefore(code, start - 1);
            if ((word == "\\let" || word == "\\LetLtxMacro" || word == "\\NewCommandCopy") && copy != command) copies.emplace_back(copy);
            return false;
        });
    }
    return copies;
}

// The question of DefinesOtherThanHeading for one command: the files, the
// command's saved copies (looked for only when a body calls a command that
// is no heading command) and the commands already followed.
struct HeadingQuestion {
    const CodeFiles& files;
    std::string_view command;
    std::optional<std::vector<std::string>> copies;
    std::vector<std::string> seen;

    bool IsSavedCopy(std::string_view word)
    {
        if (!copies) copies = SavedCopies(files, command);
        return std::find(copies->begin(), copies->end(), word) != copies->end();
    }
};

// Whether a definition's body makes a heading: it starts one through
// LaTeX's sectioning code or another heading command, calls a saved copy,
// or calls a command of the files whose own definition does (a few levels
// deep).
bool MakesHeading(HeadingQuestion& question, std::string_view body, int depth)
{
    static constexpr std::string_view kHeadingWords[] = {
        "\\@startsection", "\\secdef", "\\@dblarg", "\\@sect",   "\\@ssect",     "\\@part",         "\\@spart",    "\\@chapter",
        "\\@schapter",     "\\part",   "\\chapter", "\\section", "\\subsection", "\\subsubsection", "\\paragraph", "\\subparagraph"};
    for (std::size_t at = body.find('\\'); at != std::string_view::npos; at = body.find('\\', at + 1)) {
        const std::string_view name = WordAt(body, at);
        if (name.empty()) {
            ++at;
            continue;
        }
        const std::string_view word = body.substr(at, name.size() + 1);
        if (std::find(std::begin(kHeadingWords), std::end(kHeadingWords), word) != std::end(kHeadingWords) || question.IsSavedCopy(word))
            return true;
        std::vector<std::string>& seen = question.seen;
        if (depth <= 0 || std::find(seen.begin(), seen.end(), word) != seen.end()) continue;
        seen.emplace_back(word);
        if (const auto site = LastDefinition(question.files, word))
            if (const auto inner = DefinitionBody(*site); inner && MakesHeading(question, *inner, depth - 1)) return true;
        at += name.size();
    }
    return false;
}

}  // namespace

bool DocumentCode::Redefines(std::string_view command)
{
    if (command.size() < 2 || command[0] != '\\') return false;
    Read();
    return LastDefinition(files_, command).has_value();
}

bool DocumentCode::TitleCommandPrintsAtCall(std::string_view command)
{
    if (command.size() < 2 || !ClassCodeEvaluator::KeptForTitle(command.substr(1)) || !Redefines(command)) return false;
    if (const auto known = printsAtCall_.find(command); known != printsAtCall_.end()) return known->second;
    // Only a definition that prints its argument where it stands is run
    // (running the files' code costs an open milliseconds): the AMS
    // classes' and REVTeX's, which keep it, are not.
    const auto parameters = Parameters(command.substr(1), false);
    if (!parameters || std::none_of(parameters->begin(), parameters->end(), [](const Parameter& p) { return p.kind == 'm' && p.prints; })) {
        printsAtCall_.emplace(std::string(command), false);
        return false;
    }
    const bool words = PrintedAroundArgument(Evaluator(), command.substr(1)).has_value();
    printsAtCall_.emplace(std::string(command), words);
    return words;
}

bool DocumentCode::DefinesOtherThanHeading(std::string_view command)
{
    if (command.size() < 2 || command[0] != '\\') return false;
    Read();
    if (const auto known = headings_.find(command); known != headings_.end()) return known->second;
    bool other = false;
    // A definition that cannot be read is left to the heading it was.
    if (const auto site = LastDefinition(files_, command))
        if (const auto body = DefinitionBody(*site)) {
            HeadingQuestion question{files_, command, std::nullopt, {std::string(command)}};
            constexpr int kLevels = 3;
            other = !MakesHeading(question, *body, kLevels);
        }
    headings_.emplace(command, other);
    return other;
}

namespace {

// Blanks and comments from at on skipped.
std::size_t SkipTexBlanks(std::string_view body, std::size_t at)
{
    for (;;) {
        while (at < body.size() && std::isspace(static_cast<unsigned char>(body[at]))) ++at;
        if (at >= body.size() || body[at] != '%') return at;
        while (at < body.size() && body[at] != '\n') ++at;
    }
}

// Whether body[at..] holds nothing but groups and macro parameters (#1):
// the arguments a call passes on.
bool OnlyArguments(std::string_view body, std::size_t at)
{
    for (at = SkipTexBlanks(body, at); at < body.size(); at = SkipTexBlanks(body, at)) {
        if (body[at] == '#' && at + 1 < body.size() && std::isdigit(static_cast<unsigned char>(body[at + 1]))) {
            at += 2;
        } else if (body[at] == '{') {
            at = BraceGroupEnd(body, at);
            if (at == std::string_view::npos) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Whether a definition's body is one definition of a command and nothing
// else (\def\x{…}, \@namedef{name}, \newcommand{\x}[1]{…}, \let\a\b, after
// \global or \expandafter), or one call of a command of the files whose own
// body is, with the arguments passed on (a few levels deep). Such a command
// prints nothing: it makes something later text uses.
bool BodyOnlyDefines(const CodeFiles& files, std::string_view body, std::vector<std::string>& seen, int depth)
{
    static constexpr std::string_view kPrefixes[] = {"\\global", "\\long", "\\protected", "\\relax"};
    static constexpr std::string_view kNamed[] = {"\\@namedef", "\\csdef", "\\csgdef", "\\csedef", "\\csxdef"};
    std::size_t at = SkipTexBlanks(body, 0);
    std::string_view word;
    for (;;) {
        if (at >= body.size() || body[at] != '\\') return false;
        const std::string_view name = WordAt(body, at);
        if (name.empty()) return false;
        word = body.substr(at, name.size() + 1);
        at += word.size();
        if (std::find(std::begin(kPrefixes), std::end(kPrefixes), word) == std::end(kPrefixes)) break;
        at = SkipTexBlanks(body, at);
    }
    if (word == "\\expandafter") {
        // \expandafter\def\csname name\endcsname{…}
        at = SkipTexBlanks(body, at);
        const std::string_view name = WordAt(body, at);
        word = body.substr(at, name.size() + 1);
        if (word != "\\def" && word != "\\gdef" && word != "\\edef" && word != "\\xdef") return false;
        const std::size_t end = body.find("\\endcsname", at);
        if (end == std::string_view::npos) return false;
        const std::size_t open = body.find('{', end);
        const std::size_t close = open == std::string_view::npos ? open : BraceGroupEnd(body, open);
        return close != std::string_view::npos && SkipTexBlanks(body, close) >= body.size();
    }
    if (std::find(std::begin(kNamed), std::end(kNamed), word) != std::end(kNamed)) return OnlyArguments(body, at);
    if (word == "\\def" || word == "\\gdef" || word == "\\edef" || word == "\\xdef") {
        if (WordAt(body, at).empty()) return false;
        const std::size_t open = body.find('{', at);
        const std::size_t close = open == std::string_view::npos ? open : BraceGroupEnd(body, open);
        return close != std::string_view::npos && SkipTexBlanks(body, close) >= body.size();
    }
    if (word == "\\let") {
        for (int k = 0; k < 2; ++k) {
            at = SkipTexBlanks(body, at);
            if (k == 1 && at < body.size() && body[at] == '=') at = SkipTexBlanks(body, at + 1);
            const std::string_view name = WordAt(body, at);
            at += name.empty() ? 2 : name.size() + 1;
        }
        return SkipTexBlanks(body, std::min(at, body.size())) >= body.size();
    }
    if (IsDefiningWord(word)) {
        // \newcommand{\x}[n][default]{…} or \newcommand\x…
        at = SkipTexBlanks(body, at);
        if (at < body.size() && body[at] == '*') ++at;
        at = SkipTexBlanks(body, at);
        if (at < body.size() && body[at] == '{') at = BraceGroupEnd(body, at);
        else if (const std::string_view name = WordAt(body, at); !name.empty()) at += name.size() + 1;
        else return false;
        for (at = SkipTexBlanks(body, at); at < body.size() && body[at] == '['; at = SkipTexBlanks(body, at)) {
            at = BracketEnd(body, at);
            if (at == std::string_view::npos) return false;
            ++at;
        }
        if (at >= body.size() || body[at] != '{') return false;
        const std::size_t close = BraceGroupEnd(body, at);
        return close != std::string_view::npos && SkipTexBlanks(body, close) >= body.size();
    }
    if (depth <= 0 || std::find(seen.begin(), seen.end(), word) != seen.end() || !OnlyArguments(body, at)) return false;
    seen.emplace_back(word);
    const auto site = LastDefinition(files, word);
    const auto inner = site ? DefinitionBody(*site) : std::nullopt;
    return inner && BodyOnlyDefines(files, *inner, seen, depth - 1);
}

}  // namespace

bool DocumentCode::OnlyDefines(std::string_view command)
{
    if (command.size() < 2 || command[0] != '\\') return false;
    Read();
    if (const auto known = definers_.find(command); known != definers_.end()) return known->second;
    bool defines = false;
    if (const auto site = LastDefinition(files_, command))
        if (const auto body = DefinitionBody(*site)) {
            std::vector<std::string> seen{std::string(command)};
            constexpr int kLevels = 3;
            defines = BodyOnlyDefines(files_, *body, seen, kLevels);
        }
    definers_.emplace(command, defines);
    return defines;
}

bool DocumentCode::EnvironmentDropsLineEnds(std::string_view name)
{
    if (name.empty()) return false;
    Read();
    const std::string braced = "{" + std::string(name) + "}";
    const std::string command = "\\" + std::string(name);
    for (const std::shared_ptr<const CodeFile>& file : files_) {
        if (!file->DropsLineEnds()) continue;
        const std::string_view code = file->Text();
        const bool defines = AnyOccurrence(code, braced,
                                           [&](std::size_t at, std::size_t) {
                                               const std::string_view word = WordBefore(code, at + 1);
                                               return word == "\\newenvironment" || word == "\\renewenvironment" ||
                                                      word == "\\NewDocumentEnvironment" || word == "\\RenewDocumentEnvironment" ||
                                                      word == "\\DeclareDocumentEnvironment" || word == "\\ProvideDocumentEnvironment";
                                           }) ||
                             AnyOccurrence(code, command,
                                           [&](std::size_t at, std::size_t) { return IsDefiningWord(WordBefore(code, at)); });
        if (defines) return true;
    }
    return false;
}

namespace {

// The begin code of a \newenvironment whose name's braces close just
// before at: after the argument count and default, the next braced group
// (without its braces, comments taken out); empty when there is none.
std::string EnvironmentBeginCode(std::string_view code, std::size_t at)
{
    std::size_t i = at;
    auto skip = [&]() {
        for (;;) {
            while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i]))) ++i;
            if (i < code.size() && code[i] == '%') {
                while (i < code.size() && code[i] != '\n') ++i;
                continue;
            }
            return;
        }
    };
    for (int optional = 0; optional < 2; ++optional) {
        skip();
        if (i >= code.size() || code[i] != '[') break;
        const std::size_t close = code.find(']', i);
        if (close == std::string_view::npos) return {};
        i = close + 1;
    }
    skip();
    if (i >= code.size() || code[i] != '{') return {};
    std::string begin;
    int depth = 0;
    for (; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '\\' && i + 1 < code.size()) {
            if (depth > 0) begin.append(code.substr(i, 2));
            ++i;
            continue;
        }
        if (c == '%') {
            while (i + 1 < code.size() && code[i + 1] != '\n') ++i;
            continue;
        }
        if (c == '{' && depth++ == 0) continue;
        if (c == '}' && --depth == 0) return begin;
        begin.push_back(c == '\n' || c == '\t' ? ' ' : c);
    }
    return {};
}

bool IsTextBlockCode(std::string code)
{
    auto trim = [&]() {
        while (!code.empty() && code.back() == ' ') code.pop_back();
        std::size_t lead = 0;
        while (lead < code.size() && code[lead] == ' ') ++lead;
        code.erase(0, lead);
    };
    trim();
    auto startsWithWord = [&](std::string_view word) {
        return code.starts_with(word) && (code.size() == word.size() || !IsCommandLetter(code[word.size()]));
    };
    for (std::string_view block : {"quote", "quotation", "center", "flushleft", "flushright"}) {
        if (code.starts_with("\\begin{" + std::string(block) + "}") || startsWithWord("\\" + std::string(block))) return true;
    }
    if (!code.starts_with("\\begin{list}") && !code.starts_with("\\begin{trivlist}") && !startsWithWord("\\list") &&
        !startsWithWord("\\trivlist"))
        return false;
    // The list's one item, taken by the begin code: "\item[]", "\item\relax".
    for (;;) {
        if (code.ends_with("\\relax")) code.resize(code.size() - 6);
        else if (code.ends_with("[]")) code.resize(code.size() - 2);
        else break;
        trim();
    }
    return code.ends_with("\\item");
}

// Whether an environment's begin code opens LaTeX's list and leaves its
// items to the text (\list{}{settings} at its end, after definitions and
// settings of its own): the document's \item[label] lines are the list's
// entries, each led in by its label (KOMA's labeling).
bool IsItemListCode(std::string_view code)
{
    std::size_t open = std::string_view::npos;
    for (std::size_t at = code.find("\\list"); at != std::string_view::npos; at = code.find("\\list", at + 1))
        if (at + 5 >= code.size() || !IsCommandLetter(code[at + 5])) open = at + 5;
    if (const std::size_t at = code.rfind("\\begin{list}"); at != std::string_view::npos && (open == std::string_view::npos || at > open))
        open = at + 12;
    if (open == std::string_view::npos) return false;
    // The list's two arguments: the default label and the settings. A list
    // with a default label of its own (a numbered or marked list) is the
    // class's: its code prints the labels, not the text.
    std::size_t i = open;
    for (int argument = 0; argument < 2; ++argument) {
        while (i < code.size() && code[i] == ' ') ++i;
        if (i >= code.size() || code[i] != '{') return false;
        const std::size_t start = i;
        i = BraceGroupEnd(code, i);
        if (i == std::string_view::npos) return false;
        if (argument == 0 && code.substr(start + 1, i - start - 2).find_first_not_of(" \t\n%") != std::string_view::npos) return false;
    }
    std::string_view rest = code.substr(i);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '%')) rest.remove_prefix(1);
    if (rest.starts_with("\\relax")) rest.remove_prefix(6);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    return rest.empty();
}

}  // namespace

bool DocumentCode::EnvironmentIsTextBlock(std::string_view name)
{
    if (name.empty()) return false;
    // Asked at every \begin of an environment the reader does not know: the
    // answer is the same for the whole document.
    if (const auto known = textBlocks_.find(name); known != textBlocks_.end()) return known->second;
    Read();
    // The last definition read is the one in force.
    const auto site = LastEnvironmentDefinition(files_, name);
    const bool textBlock = site && IsTextBlockCode(EnvironmentBeginCode(site->code, site->end));
    textBlocks_.emplace(std::string(name), textBlock);
    return textBlock;
}

bool IsDrawingEnvironment(std::string_view name)
{
    // pgf's picture and TikZ's built on it (in code tikz.sty reads with
    // \input, which is not gathered), LaTeX's picture and PSTricks'.
    for (std::string_view drawing : {"pgfpicture", "tikzpicture", "picture", "pspicture"})
        if (name == drawing) return true;
    return false;
}

bool DocumentCode::EnvironmentDrawsPicture(std::string_view name) { return DrawsPicture(name, 4); }

bool DocumentCode::DrawsPicture(std::string_view name, int depth)
{
    if (name.empty()) return false;
    if (IsDrawingEnvironment(name)) return true;
    if (const auto known = pictures_.find(name); known != pictures_.end()) return known->second;
    if (depth <= 0) return false;
    Read();
    // Asked again while answering (an environment that opens itself): no.
    pictures_.emplace(std::string(name), false);
    // The begin code: \newenvironment's, or the body of \def\name.
    std::string begin;
    if (const auto site = LastEnvironmentDefinition(files_, name)) {
        begin = EnvironmentBeginCode(site->code, site->end);
    } else if (const auto command = LastDefinition(files_, "\\" + std::string(name))) {
        if (const auto body = DefinitionBody(*command)) begin = std::string(*body);
    }
    // It draws when its code opens an environment that draws, by \begin
    // (\begin{tikzpicture}) or by its command (\pgfpicture: a command the
    // files give an end command too).
    bool draws = false;
    for (std::size_t at = begin.find('\\'); at != std::string::npos && !draws; at = begin.find('\\', at + 1)) {
        const std::string_view word = WordAt(begin, at);
        if (word.empty()) {
            ++at;  // an escaped character
            continue;
        }
        if (word == "begin") {
            if (begin.compare(at + 6, 1, "{") != 0) continue;
            const std::size_t close = begin.find('}', at + 7);
            if (close == std::string::npos) break;
            draws = DrawsPicture(std::string_view(begin).substr(at + 7, close - at - 7), depth - 1);
        } else if (word == "pgfpicture" || word == "tikzpicture" || word == "pspicture" ||
                   LastDefinition(files_, "\\end" + std::string(word))) {
            draws = DrawsPicture(word, depth - 1);
        }
    }
    pictures_[std::string(name)] = draws;
    return draws;
}

bool DocumentCode::EnvironmentIsItemList(std::string_view name)
{
    if (name.empty()) return false;
    if (const auto known = itemLists_.find(name); known != itemLists_.end()) return known->second;
    Read();
    // The last definition read is the one in force.
    const auto site = LastEnvironmentDefinition(files_, name);
    const bool list = site && IsItemListCode(EnvironmentBeginCode(site->code, site->end));
    itemLists_.emplace(std::string(name), list);
    return list;
}

namespace {

// Commands whose arguments are values, not text: a length, a counter, a
// list of options, a test, a message for the log. Each with whether its
// bracketed arguments are values and how many of its braced arguments
// are (from the first).
struct ValueCommand {
    std::string_view name;
    bool brackets;
    int braced;
};
constexpr ValueCommand kValueCommands[] = {
    {"\\vspace", true, 1},        {"\\hspace", true, 1},          {"\\setlength", true, 2},       {"\\addtolength", true, 2},
    {"\\settowidth", true, 2},    {"\\settoheight", true, 2},     {"\\settodepth", true, 2},      {"\\setcounter", true, 2},
    {"\\addtocounter", true, 2},  {"\\stepcounter", true, 1},     {"\\refstepcounter", true, 1},  {"\\setkeys", true, 2},
    {"\\setkeys*", true, 2},      {"\\presetkeys", true, 3},      {"\\kvsetkeys", true, 2},       {"\\pgfkeys", true, 1},
    {"\\pgfqkeys", true, 2},      {"\\tikzset", true, 1},         {"\\label", true, 1},           {"\\pagebreak", true, 0},
    {"\\nopagebreak", true, 0},   {"\\linebreak", true, 0},       {"\\nolinebreak", true, 0},     {"\\enlargethispage", true, 1},
    {"\\rule", true, 2},          {"\\parbox", true, 1},          {"\\makebox", true, 0},         {"\\framebox", true, 0},
    {"\\raisebox", true, 1},      {"\\includegraphics", true, 0}, {"\\ifthenelse", false, 1},     {"\\typeout", false, 1},
    {"\\message", false, 1},      {"\\wlog", false, 1},           {"\\ClassWarning", false, 2},   {"\\ClassWarningNoLine", false, 2},
    {"\\ClassError", false, 3},   {"\\ClassInfo", false, 2},      {"\\PackageWarning", false, 2}, {"\\PackageWarningNoLine", false, 2},
    {"\\PackageError", false, 3}, {"\\PackageInfo", false, 2},    {"\\GenericWarning", false, 2}, {"\\write", false, 1},
    {"\\addvspace", false, 1},    {"\\addpenalty", false, 1},     {"\\@namedef", false, 2},       {"\\special", false, 1},
};

// Words after which a parameter is a value TeX reads (a glue, a number,
// a dimension, a condition's operand), not text.
constexpr std::string_view kValueWords[] = {"\\vskip",  "\\hskip",    "\\kern",      "\\mkern", "\\mskip", "\\penalty", "\\ifnum",
                                            "\\ifdim",  "\\ifx",      "\\ifcase",    "\\ifodd", "\\if",    "\\advance", "\\multiply",
                                            "\\divide", "\\moveleft", "\\moveright", "\\raise", "\\lower"};

// The start of the bracket or group whose closer stands just before end
// ("]" or "}"), or npos.
std::size_t OpenerBefore(std::string_view code, std::size_t end)
{
    if (end == 0) return std::string_view::npos;
    if (code[end - 1] == '}') return GroupStartBefore(code, end);
    if (code[end - 1] != ']') return std::string_view::npos;
    int depth = 0;
    for (std::size_t i = end - 1; i > 0; --i) {
        const char c = code[i - 1];
        if (i >= 2 && code[i - 2] == '\\') continue;
        if (c == '}') ++depth;
        else if (c == '{') --depth;
        else if (c == '[' && depth == 0) return i - 1;
    }
    return std::string_view::npos;
}

// What the files' other definitions tell of an argument handed on to
// them: the parameters of a command of the files, and whether a macro an
// argument is stored in (\def\name{#1}) is only ever tested (\ifx\name
// \empty), never printed.
struct InnerCode {
    std::function<std::optional<std::vector<DocumentCode::Parameter>>(std::string_view)> parameters;
    std::function<bool(std::string_view)> onlyTested;
};

// Whether the argument that is the last of pieces (the arguments from the
// command on, true for one in brackets) is one the parameters print;
// none when the pieces do not match the parameters.
std::optional<bool> PrintsPiece(const std::vector<DocumentCode::Parameter>& parameters, const std::vector<bool>& pieces)
{
    std::size_t k = 0;
    for (const DocumentCode::Parameter& p : parameters) {
        if (k >= pieces.size()) return std::nullopt;
        if (p.kind == 's') continue;
        if (p.kind == 'o' && !pieces[k]) continue;  // an optional argument not given
        if (p.kind != 'o' && pieces[k]) return std::nullopt;
        if (k + 1 == pieces.size()) return p.prints;
        ++k;
    }
    return std::nullopt;
}

// Whether the group opening at code[open] is the new value of a token
// register: one given as a parameter ("#1\expandafter{\the#1#2}"), or any
// assigned globally ("\global\names\expandafter{...}").
bool IsRegisterValueGroup(std::string_view code, std::size_t open)
{
    std::size_t p = open;
    bool expanded = false;
    for (;;) {
        while (p > 0 && (code[p - 1] == ' ' || code[p - 1] == '%' || code[p - 1] == '\n')) --p;
        const std::string_view word = WordBefore(code, p);
        if (word != "\\expandafter" || code.substr(p - word.size(), word.size()) != word) break;
        p -= word.size();
        expanded = true;
    }
    std::size_t q = p;
    const bool parameter = p >= 2 && code[p - 2] == '#' && code[p - 1] >= '1' && code[p - 1] <= '9';
    if (parameter) {
        q = p - 2;
    } else {
        const std::string_view word = WordBefore(code, p);
        if (word.empty() || code.substr(p - word.size(), word.size()) != word) return false;
        q = p - word.size();
    }
    while (q > 0 && code[q - 1] == ' ') --q;
    const bool global = q >= 7 && code.substr(q - 7, 7) == "\\global";
    return global || (parameter && expanded);
}

// Whether the parameter at code[at] ("#1") stands where TeX takes it as a
// value: inside an argument of a value command (its own group or
// bracket, the arguments before it walked back over), after a word that
// reads a value or after a register's "=". With the files' other
// definitions (inner): inside an argument a command of the files does not
// print, in the value of a token register, or stored in a macro that is
// only tested.
bool ParameterIsValue(std::string_view code, std::size_t at, const InnerCode* inner = nullptr)
{
    // Right before it: blanks skipped.
    std::size_t before = at;
    while (before > 0 && (code[before - 1] == ' ' || code[before - 1] == '\t')) --before;
    if (before > 0 && code[before - 1] == '=') {
        std::size_t b = before - 1;
        while (b > 0 && code[b - 1] == ' ') --b;
        // \count@=#1, \markgoal=#2 (a register); not \@for\x:=#1 nor
        // the text "x=#1".
        std::size_t start = b;
        while (start > 0 && IsCommandLetter(code[start - 1])) --start;
        if (start < b && start > 0 && code[start - 1] == '\\') return true;
    }
    // \hbox to #1, \advance\count@ by #1.
    for (const std::string_view word : {std::string_view("to"), std::string_view("spread"), std::string_view("by")}) {
        if (before < word.size() || code.substr(before - word.size(), word.size()) != word) continue;
        const std::size_t wordStart = before - word.size();
        if (wordStart > 0 && IsCommandLetter(code[wordStart - 1])) continue;
        const std::string_view owner = WordBefore(code, wordStart);
        if (word == "by" ? !owner.empty() : (owner == "\\hbox" || owner == "\\vbox" || owner == "\\vtop")) return true;
    }
    if (before > 0 && IsCommandLetter(code[before - 1])) {
        const std::string_view word = WordBefore(code, before);
        if (std::find(std::begin(kValueWords), std::end(kValueWords), word) != std::end(kValueWords)) return true;
    }
    // The groups and brackets that hold it, innermost first.
    std::vector<std::size_t> stack;
    for (std::size_t i = 0; i < at; ++i) {
        const char c = code[i];
        if (c == '\\') ++i;
        else if (c == '{' || c == '[') stack.push_back(i);
        else if (c == '}') {
            while (!stack.empty() && code[stack.back()] == '[') stack.pop_back();  // a "[" that was text
            if (!stack.empty()) stack.pop_back();
        } else if (c == ']' && !stack.empty() && code[stack.back()] == '[') stack.pop_back();
    }
    for (auto open = stack.rbegin(); open != stack.rend(); ++open) {
        // Back over the arguments before this one to the command.
        const bool bracket = code[*open] == '[';
        int braced = bracket ? 0 : 1;
        if (inner != nullptr && !bracket && IsRegisterValueGroup(code, *open)) return true;
        std::vector<bool> pieces{bracket};  // the arguments, last first
        std::size_t p = *open;
        for (int count = 0; count < 8; ++count) {
            while (p > 0 && (code[p - 1] == ' ' || code[p - 1] == '\t' || code[p - 1] == '\n')) --p;
            if (p == 0 || (code[p - 1] != '}' && code[p - 1] != ']')) break;
            const std::size_t start = OpenerBefore(code, p);
            if (start == std::string_view::npos) break;
            if (code[p - 1] == '}') ++braced;
            pieces.push_back(code[p - 1] == ']');
            p = start;
        }
        std::size_t wordEnd = p;
        while (wordEnd > 0 && (code[wordEnd - 1] == ' ' || code[wordEnd - 1] == '*')) --wordEnd;
        if (wordEnd == 0 || !IsCommandLetter(code[wordEnd - 1])) continue;
        const std::string_view word = WordBefore(code, wordEnd);
        if (word.empty()) continue;
        const bool starred = code.substr(wordEnd, p - wordEnd).find('*') != std::string_view::npos;
        for (const ValueCommand& command : kValueCommands) {
            if (command.name != word && !(starred && command.name.size() == word.size() + 1 && command.name.starts_with(word))) continue;
            if (bracket ? command.brackets : braced <= command.braced) return true;
        }
        if (inner == nullptr) continue;
        // Handed on to a command of the files that does not print it.
        if (const auto parameters = inner->parameters(word.substr(1))) {
            std::reverse(pieces.begin(), pieces.end());
            if (const std::optional<bool> prints = PrintsPiece(*parameters, pieces); prints && !*prints) return true;
        }
        // Stored in a macro (\def\name{#1}) that the files only test.
        if (!bracket && pieces.size() == 1) {
            const std::string_view definer = WordBefore(code, wordEnd - word.size());
            if ((definer == "\\def" || definer == "\\gdef" || definer == "\\edef" || definer == "\\xdef") && inner->onlyTested(word))
                return true;
        }
        // The body of a definition of another macro (\def\@tempa{#1}) is
        // no value: what it keeps is printed where that macro is used (a
        // class's \subjclass keeps its text for \maketitle), and the text
        // shows it where the command stands.
    }
    return false;
}

// Whether a definition's body prints its parameter number (1-9) where the
// macro is used: some use of it is no value (above). A body that never
// uses it prints nothing of it.
bool BodyPrintsParameter(std::string_view body, int number, const InnerCode* inner = nullptr)
{
    const std::string parameter = "#" + std::to_string(number);
    for (std::size_t at = body.find(parameter); at != std::string_view::npos; at = body.find(parameter, at + 1)) {
        if (at > 0 && body[at - 1] == '#') continue;  // ##1: a parameter of a macro the body defines
        if (!ParameterIsValue(body, at, inner)) return true;
    }
    return false;
}

// Whether a definition's body runs a loop over its parameter number as a
// comma list: LaTeX's \@for\x:=#1\do or pgf's \foreach\x in {#1}.
bool BodyLoopsOverParameter(std::string_view body, int number)
{
    const std::string parameter = "#" + std::to_string(number);
    for (std::size_t at = body.find(parameter); at != std::string_view::npos; at = body.find(parameter, at + 1)) {
        std::size_t before = at;
        while (before > 0 && (body[before - 1] == ' ' || body[before - 1] == '{')) --before;
        const std::string_view head = body.substr(0, before);
        std::size_t after = at + parameter.size();
        while (after < body.size() && (body[after] == ' ' || body[after] == '}')) ++after;
        if (head.ends_with(":=") && body.substr(after).starts_with("\\do")) {
            const std::size_t loop = head.rfind("\\@for");
            if (loop != std::string_view::npos && head.substr(loop).find('{') == std::string_view::npos) return true;
        }
        if (head.ends_with(" in") || head.ends_with("\tin")) {
            const std::size_t loop = head.rfind("\\foreach");
            if (loop != std::string_view::npos && head.substr(loop).find('{') == std::string_view::npos) return true;
        }
    }
    return false;
}

// The kinds of a \NewDocumentCommand argument pattern ("O{} m s"); false
// for a kind that is not read here.
bool PatternKinds(std::string_view pattern, std::vector<char>& kinds)
{
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '+' || c == '!') continue;
        if (c == 'm') kinds.push_back('m');
        else if (c == 'o') kinds.push_back('o');
        else if (c == 's') kinds.push_back('s');
        else if (c == 'g') kinds.push_back('g');
        else if (c == 'O' || c == 'G') {
            const std::size_t open = SkipBlanks(pattern, i + 1);
            if (open >= pattern.size() || pattern[open] != '{') return false;
            const std::size_t end = BraceGroupEnd(pattern, open);
            if (end == std::string_view::npos) return false;
            kinds.push_back(c == 'O' ? 'o' : 'g');
            i = end - 1;
        } else if ((c == 'd' || c == 'D') && i + 2 < pattern.size() && pattern[i + 1] == '[' && pattern[i + 2] == ']') {
            kinds.push_back('o');
            i += 2;
            if (c == 'D') {
                const std::size_t open = SkipBlanks(pattern, i + 1);
                if (open >= pattern.size() || pattern[open] != '{') return false;
                const std::size_t end = BraceGroupEnd(pattern, open);
                if (end == std::string_view::npos) return false;
                i = end - 1;
            }
        } else return false;
    }
    return true;
}

// Whether a body looks ahead at what follows the command (an optional
// argument or a star it then hands over to another command).
bool LooksAhead(std::string_view body)
{
    for (const std::string_view word : {"\\futurelet", "\\@ifnextchar", "\\kernel@ifnextchar", "\\@ifstar"})
        if (AnyOccurrence(body, word, [](std::size_t, std::size_t) { return true; })) return true;
    return false;
}

}  // namespace

namespace {

// The arguments \newcommand and \newenvironment give after the name:
// "[n]" of them, the first optional when a default "[...]" follows; their
// kinds appended ('o', 'm'). The count.
int CountedArgumentKinds(std::string_view code, std::size_t i, std::vector<char>& kinds)
{
    int count = 0;
    bool optional = false;
    if (i < code.size() && code[i] == '[') {
        count = std::clamp(std::atoi(std::string(code.substr(i + 1, 1)).c_str()), 0, 9);
        const std::size_t close = code.find(']', i);
        i = close == std::string_view::npos ? code.size() : SkipBlanks(code, close + 1);
        optional = i < code.size() && code[i] == '[';
    }
    for (int k = 0; k < count; ++k) kinds.push_back(k == 0 && optional ? 'o' : 'm');
    return count;
}

}  // namespace

std::optional<std::vector<DocumentCode::Parameter>> DocumentCode::Parameters(std::string_view name, bool environment)
{
    if (name.empty()) return std::nullopt;
    const std::string key = environment ? "{" + std::string(name) + "}" : "\\" + std::string(name);
    if (const auto known = parameters_.find(key); known != parameters_.end()) return known->second;
    Read();
    // Asked again while answering (a body that hands over to itself): none.
    parameters_.emplace(key, std::nullopt);
    std::optional<std::vector<Parameter>> answer;
    std::vector<char> kinds;
    std::string body;
    bool read = false;
    if (environment) {
        // The last \newenvironment (or \NewDocumentEnvironment) of the name.
        const std::string* file = nullptr;
        std::size_t end = 0;
        std::string_view definer;
        for (const std::shared_ptr<const CodeFile>& codeFile : files_) {
            const std::string& code = codeFile->Text();
            AnyOccurrence(code, key, [&](std::size_t at, std::size_t after) {
                const std::string_view word = WordBefore(code, at + 1);
                if ((word == "\\newenvironment" || word == "\\renewenvironment" || word == "\\NewDocumentEnvironment" ||
                     word == "\\RenewDocumentEnvironment" || word == "\\DeclareDocumentEnvironment" ||
                     word == "\\ProvideDocumentEnvironment") &&
                    !InsideDefinitionBody(code, at))
                    file = &code, end = after, definer = word;
                return false;
            });
        }
        if (file != nullptr) {
            const std::string_view code = *file;
            std::size_t i = SkipBlanks(code, end);
            if (definer.find("Document") != std::string_view::npos) {
                if (i < code.size() && code[i] == '{') {
                    const std::size_t close = BraceGroupEnd(code, i);
                    if (close != std::string_view::npos && PatternKinds(code.substr(i + 1, close - i - 2), kinds)) {
                        body = EnvironmentBeginCode(code, close);
                        read = true;
                    }
                }
            } else {
                const int count = CountedArgumentKinds(code, i, kinds);
                body = EnvironmentBeginCode(code, end);
                read = !body.empty() || count == 0;
            }
        }
    } else if (const auto site = LastDefinition(files_, key)) {
        const std::string_view code = site->code;
        const std::string_view definer = site->definer;
        if (definer == "\\def" || definer == "\\gdef" || definer == "\\edef" || definer == "\\xdef") {
            const std::size_t open = code.find('{', site->nameEnd);
            int count = 0;
            if (open != std::string_view::npos) {
                std::string params(code.substr(site->nameEnd, open - site->nameEnd));
                params.erase(std::remove_if(params.begin(), params.end(), [](char c) { return c == ' ' || c == '\n' || c == '\r'; }),
                             params.end());
                // "[#1]#2": the first in brackets, as LaTeX's own commands
                // take an optional argument behind \@ifnextchar.
                const bool bracketed = params.starts_with("[#1]");
                std::string plain = bracketed ? "#1" + params.substr(4) : params;
                if (PlainParameters(plain, count)) {
                    kinds.assign(static_cast<std::size_t>(count), 'm');
                    if (bracketed && count > 0) kinds.front() = 'o';
                    read = true;
                }
            }
        } else if (definer.find("Document") != std::string_view::npos) {
            std::size_t i = SkipBlanks(code, site->nameEnd);
            while (i < code.size() && (code[i] == '}' || code[i] == ' ')) ++i;
            if (i < code.size() && code[i] == '{') {
                const std::size_t close = BraceGroupEnd(code, i);
                read = close != std::string_view::npos && PatternKinds(code.substr(i + 1, close - i - 2), kinds);
            }
        } else if (definer != "\\let") {
            std::size_t i = site->nameEnd;
            while (i < code.size() && (code[i] == '}' || code[i] == ' ')) ++i;
            CountedArgumentKinds(code, i, kinds);
            read = true;
        }
        if (read) {
            const auto inside = DefinitionBody(*site);
            if (inside) body = WithoutComments(*inside);
            else read = false;
        }
    }
    if (read) {
        // A command whose meaning a file switches with \let (threeparttable's
        // \TPToverlap: nothing outside a tabular, its argument inside one)
        // has no one definition to follow.
        const InnerCode inner{[this](std::string_view command) -> std::optional<std::vector<Parameter>> {
                                  if (LetElsewhere("\\" + std::string(command))) return std::nullopt;
                                  return Parameters(command, false);
                              },
                              [this](std::string_view command) { return OnlyTested(command); }};
        std::vector<Parameter> list;
        int number = 0;
        for (const char kind : kinds) {
            Parameter p;
            p.kind = kind;
            ++number;
            p.prints = kind != 's' && BodyPrintsParameter(body, number, &inner);
            p.list = p.prints && BodyLoopsOverParameter(body, number);
            list.push_back(p);
        }
        // A body without parameters that looks ahead and hands over to
        // commands of the files taking an optional argument first: the
        // optional argument is the command's, printed when one of them
        // prints it.
        // The arguments after the optional one that the commands handed
        // over to all take (\@ifnextchar[{\@opt}{\@plain}, \@opt[#1]#2#3
        // and \@plain#1#2) are the command's too, each printed when one
        // of them prints it.
        if (list.empty() && !environment && LooksAhead(body)) {
            bool found = false, prints = false;
            std::optional<std::vector<Parameter>> tail;
            std::vector<std::vector<Parameter>> plain;  // handed over to without an optional argument
            for (std::size_t at = body.find('\\'); at != std::string::npos; at = body.find('\\', at + 1)) {
                const std::string_view word = WordAt(body, at);
                if (word.empty() || word == name) continue;
                const auto inner = Parameters(word, false);
                at += word.size();
                if (!inner || inner->empty()) continue;
                if (inner->front().kind != 'o') {
                    if (std::all_of(inner->begin(), inner->end(), [](const Parameter& p) { return p.kind == 'm'; }))
                        plain.push_back(*inner);
                    continue;
                }
                found = true;
                prints = prints || inner->front().prints;
                const std::vector<Parameter> rest(inner->begin() + 1, inner->end());
                if (!tail) {
                    tail = rest;
                } else if (tail->size() != rest.size()) {
                    tail = std::vector<Parameter>();  // the commands disagree: none taken
                } else {
                    for (std::size_t k = 0; k < rest.size(); ++k) (*tail)[k].prints = (*tail)[k].prints || rest[k].prints;
                }
            }
            // A star it looks for (\@ifstar, a test for "*") is the call's.
            if (found && (body.find('*') != std::string::npos || body.find("\\@ifstar") != std::string::npos)) list.push_back({'s', false});
            if (found) list.push_back({'o', prints});
            if (found && tail && std::all_of(tail->begin(), tail->end(), [](const Parameter& p) { return p.kind == 'm'; })) {
                for (const std::vector<Parameter>& other : plain) {
                    if (other.size() != tail->size()) continue;
                    for (std::size_t k = 0; k < other.size(); ++k) (*tail)[k].prints = (*tail)[k].prints || other[k].prints;
                }
                list.insert(list.end(), tail->begin(), tail->end());
            }
        }
        answer = std::move(list);
    }
    parameters_[key] = answer;
    return answer;
}

namespace {

// The end of the argument of the kind at text[i] (blanks before it
// skipped into start), or npos when it is not there.
std::size_t ArgumentAt(std::string_view text, std::size_t i, char kind, std::size_t& start)
{
    start = i;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n' || text[start] == '\r')) ++start;
    if (start >= text.size()) return std::string_view::npos;
    const char c = text[start];
    if (kind == 's') return c == '*' ? start + 1 : std::string_view::npos;
    if (kind == 'o') {
        if (c != '[') return std::string_view::npos;
        const std::size_t close = BracketEnd(text, start);
        return close == std::string_view::npos ? close : close + 1;
    }
    if (c == '{') return BraceGroupEnd(text, start);
    if (kind == 'g' || c == '}' || c == '%' || c == '&' || c == '#') return std::string_view::npos;
    if (c == '\\') {
        const std::string_view word = WordAt(text, start);
        return std::min(text.size(), start + 1 + (word.empty() ? 1 : word.size()));
    }
    return start + 1;
}


}  // namespace

std::vector<bool> FormulaOrVerbatimBytes(std::string_view tex)
{
    static constexpr std::string_view kVerbatims[] = {"verbatim", "Verbatim", "lstlisting", "minted", "alltt"};
    static constexpr std::string_view kDisplays[] = {"equation", "align",    "gather",      "multline", "flalign",
                                                     "alignat",  "eqnarray", "displaymath", "math"};
    std::vector<bool> math(tex.size() + 1, false);
    bool dollar = false, dollars = false;
    std::size_t openedAt = 0;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (std::size_t i = 0; i < tex.size(); ++i) {
        const char c = tex[i];
        if (c == '$') {
            const bool two = i + 1 < tex.size() && tex[i + 1] == '$';
            if (two && !dollar) {
                if (dollars) ranges.emplace_back(openedAt, i + 2);
                else openedAt = i;
                dollars = !dollars;
                ++i;
            } else if (!dollars) {
                if (dollar) ranges.emplace_back(openedAt, i + 1);
                else openedAt = i;
                dollar = !dollar;
            }
            continue;
        }
        if (c != '\\' || i + 1 >= tex.size()) continue;
        const char next = tex[i + 1];
        if (next == '(' || next == '[') {
            const std::size_t close = tex.find(next == '(' ? "\\)" : "\\]", i + 2);
            const std::size_t end = close == std::string_view::npos ? tex.size() : close + 2;
            ranges.emplace_back(i, end);
            i = end - 1;
            continue;
        }
        const std::string_view word = WordAt(tex, i);
        if ((word == "QTv" || word == "QTvs" || word == "QCOM") && i + 1 + word.size() < tex.size() && tex[i + 1 + word.size()] == '{') {
            // {N}{N characters}
            const std::size_t open = i + 1 + word.size();
            const std::size_t close = tex.find('}', open);
            std::size_t count = 0;
            bool digits = close != std::string_view::npos && close > open + 1;
            for (std::size_t d = open + 1; digits && d < close; ++d) {
                if (tex[d] < '0' || tex[d] > '9') digits = false;
                else count = std::min(tex.size(), count * 10 + static_cast<std::size_t>(tex[d] - '0'));
            }
            const std::size_t end = digits && close + 1 < tex.size() && tex[close + 1] == '{' ? std::min(tex.size(), close + 2 + count + 1)
                                                                                              : i + 1 + word.size();
            ranges.emplace_back(i, end);
            i = end - 1;
            continue;
        }
        if ((word == "verb" || word == "lstinline") && i + 1 + word.size() < tex.size()) {
            std::size_t open = i + 1 + word.size();
            if (tex[open] == '*') ++open;
            if (open < tex.size() && tex[open] != '{' && !IsCommandLetter(tex[open])) {
                const std::size_t close = tex.find(tex[open], open + 1);
                const std::size_t end = close == std::string_view::npos ? tex.size() : close + 1;
                ranges.emplace_back(i, end);
                i = end - 1;
                continue;
            }
        }
        if (word == "begin" && i + 6 < tex.size() && tex[i + 6] == '{') {
            const std::size_t close = tex.find('}', i + 7);
            std::string_view name = close == std::string_view::npos ? std::string_view() : tex.substr(i + 7, close - i - 7);
            if (!name.empty() && name.back() == '*') name.remove_suffix(1);
            if (std::find(std::begin(kVerbatims), std::end(kVerbatims), name) != std::end(kVerbatims)) {
                const std::string end = "\\end{" + std::string(tex.substr(i + 7, close - i - 7)) + "}";
                const std::size_t at = tex.find(end, close);
                const std::size_t stop = at == std::string_view::npos ? tex.size() : at + end.size();
                ranges.emplace_back(i, stop);
                i = stop - 1;
                continue;
            }
        }
        if (word == "EQN") {
            std::size_t end = i + 4;
            while (end < tex.size() && tex[end] == '{') {
                const std::size_t close = BraceGroupEnd(tex, end);
                if (close == std::string_view::npos) {
                    end = tex.size();
                    break;
                }
                end = close;
            }
            ranges.emplace_back(i, end);
            i = end - 1;
            continue;
        }
        if (word == "begin" && i + 6 < tex.size() && tex[i + 6] == '{') {
            const std::size_t close = tex.find('}', i + 7);
            if (close == std::string_view::npos) continue;
            std::string_view name = tex.substr(i + 7, close - i - 7);
            if (!name.empty() && name.back() == '*') name.remove_suffix(1);
            if (std::find(std::begin(kDisplays), std::end(kDisplays), name) == std::end(kDisplays)) continue;
            const std::string end = "\\end{" + std::string(tex.substr(i + 7, close - i - 7)) + "}";
            const std::size_t at = tex.find(end, close);
            const std::size_t stop = at == std::string_view::npos ? tex.size() : at + end.size();
            ranges.emplace_back(i, stop);
            i = stop - 1;
            continue;
        }
        if (!word.empty()) i += word.size();
        else ++i;
    }
    if (dollar || dollars) ranges.emplace_back(openedAt, tex.size());
    for (const auto& [from, to] : ranges)
        for (std::size_t k = from; k < to && k < math.size(); ++k) math[k] = true;
    return math;
}

bool DocumentCode::LetElsewhere(std::string_view command)
{
    if (const auto known = lets_.find(command); known != lets_.end()) return known->second;
    Read();
    bool let = false;
    for (const std::shared_ptr<const CodeFile>& file : files_) {
        const std::string_view code = file->Text();
        let = let || AnyOccurrence(code, command, [&](std::size_t at, std::size_t) {
                  const std::string_view before = WordBefore(code, at);
                  return before == "\\let" && code.substr(at - std::min(at, before.size()), before.size()) == before;
              });
    }
    lets_.emplace(std::string(command), let);
    return let;
}

bool DocumentCode::OnlyTested(std::string_view command)
{
    if (const auto known = tested_.find(command); known != tested_.end()) return known->second;
    Read();
    bool tested = false, other = false;
    for (const std::shared_ptr<const CodeFile>& file : files_) {
        const std::string_view code = file->Text();
        other = AnyOccurrence(code, command, [&](std::size_t at, std::size_t) {
            const std::string_view before = WordBefore(code, at);
            if (IsDefiningWord(before)) return false;  // its own definition
            // The first operand of \ifx, or the second after another
            // control sequence.
            std::size_t start = at;
            while (start > 0 && code[start - 1] == ' ') --start;
            if (before == "\\ifx" && start >= 4 && code.substr(start - 4, 4) == "\\ifx") {
                tested = true;
                return false;
            }
            start -= std::min(start, before.size());
            if (!before.empty() && code.substr(start, before.size()) == before && WordBefore(code, start) == "\\ifx") {
                tested = true;
                return false;
            }
            return true;
        });
        if (other) break;
    }
    const bool answer = tested && !other;
    tested_.emplace(std::string(command), answer);
    return answer;
}

void DocumentCode::PlaceSavedBoxes(std::string& text)
{
    if (text.find("box") == std::string::npos) return;
    boxes_.Place(text, reset_ ? &Evaluator() : nullptr);
}

void DocumentCode::DropUnprintedArguments(std::string& tex, std::string_view environment)
{
    const std::vector<bool> formula = FormulaOrVerbatimBytes(tex);
    // The places of the arguments to take out, found first, taken out last
    // to first.
    std::vector<std::pair<std::size_t, std::size_t>> drops;
    // The commas between the items of a list argument (blanks instead).
    std::vector<std::size_t> separators;
    auto collect = [&](const std::vector<Parameter>& parameters, std::size_t from) {
        std::vector<std::pair<std::size_t, std::size_t>> found;
        std::vector<std::size_t> commas;
        std::size_t i = from;
        for (const Parameter& p : parameters) {
            std::size_t start = 0;
            const std::size_t end = ArgumentAt(tex, i, p.kind, start);
            if (end == std::string::npos) {
                // An optional argument or star may be absent; a mandatory
                // one that is not there leaves the call as it stands.
                if (p.kind == 'o' || p.kind == 's' || p.kind == 'g') continue;
                return;
            }
            if (!p.prints) found.emplace_back(start, end);
            // The list's own commas: at its top level, outside formulas.
            if (p.list && start < end && tex[start] == '{') {
                int depth = 0;
                for (std::size_t c = start + 1; c + 1 < end; ++c) {
                    if (formula[c]) continue;
                    if (tex[c] == '\\') ++c;
                    else if (tex[c] == '{') ++depth;
                    else if (tex[c] == '}') --depth;
                    else if (tex[c] == ',' && depth == 0) commas.push_back(c);
                }
            }
            i = end;
        }
        drops.insert(drops.end(), found.begin(), found.end());
        separators.insert(separators.end(), commas.begin(), commas.end());
    };
    if (!environment.empty()) {
        const std::size_t first = tex.find_first_not_of(" \t\r\n");
        if (first != std::string::npos && (tex[first] == '[' || tex[first] == '{'))
            if (const auto parameters = Parameters(environment, true)) collect(*parameters, first);
    }
    for (std::size_t at = tex.find('\\'); at != std::string::npos; at = tex.find('\\', at + 1)) {
        const std::string_view word = WordAt(tex, at);
        if (word.empty()) {
            ++at;
            continue;
        }
        std::size_t after = at + 1 + word.size();
        if (formula[at]) {
            at = after - 1;
            continue;
        }
        // A command the reader kept inside this text (\QTO{name}{kept})
        // is read where it is written out, once.
        if (word == "QTO" && after < tex.size() && tex[after] == '{') {
            const std::size_t name = BraceGroupEnd(tex, after);
            const std::size_t end = name != std::string::npos && name < tex.size() && tex[name] == '{' ? BraceGroupEnd(tex, name) : name;
            if (end == std::string::npos) break;
            at = end - 1;
            continue;
        }
        if (word == "begin" && after < tex.size() && tex[after] == '{') {
            const std::size_t close = tex.find('}', after);
            if (close != std::string::npos)
                if (const auto parameters = Parameters(std::string_view(tex).substr(after + 1, close - after - 1), true))
                    collect(*parameters, close + 1);
        } else if (const auto parameters = Parameters(word, false)) {
            collect(*parameters, after);
        }
        at = after - 1;
    }
    for (const std::size_t comma : separators) tex[comma] = ' ';
    std::sort(drops.begin(), drops.end());
    for (auto it = drops.rbegin(); it != drops.rend(); ++it) {
        // An argument inside one taken out already is gone with it.
        if (std::next(it) != drops.rend() && std::next(it)->second >= it->second) continue;
        // A control word before and a letter after stay apart.
        const bool joins = it->first > 0 && IsCommandLetter(tex[it->first - 1]) && it->second < tex.size() &&
                           IsCommandLetter(tex[it->second]);
        tex.replace(it->first, it->second - it->first, joins ? "{}" : "");
    }
}

void DropUnprintedKeptArguments(std::string& token, DocumentCode& code)
{
    constexpr std::string_view kKept = "\\QTO{";
    if (token.find(kKept) == std::string::npos) return;
    // A command kept inside a formula is the formula's (its TeX is what
    // an export shows when it cannot convert the formula).
    // A command kept inside another is read on its own (the outer one's
    // reading passes over it).
    std::vector<bool> formula = FormulaOrVerbatimBytes(token);
    for (std::size_t at = token.find(kKept); at != std::string::npos; at = token.find(kKept, at + 1)) {
        const std::size_t nameEnd = token.find('}', at + kKept.size());
        if (nameEnd == std::string::npos) return;
        if (nameEnd + 1 >= token.size() || token[nameEnd + 1] != '{' || formula[at]) continue;
        const std::size_t end = BraceGroupEnd(token, nameEnd + 1);
        if (end == std::string::npos) continue;
        std::string kept = token.substr(nameEnd + 2, end - nameEnd - 3);
        const std::size_t size = kept.size();
        code.DropUnprintedArguments(kept, std::string_view(token).substr(at + kKept.size(), nameEnd - at - kKept.size()));
        if (kept.size() == size) continue;
        token.replace(nameEnd + 2, size, kept);
        formula = FormulaOrVerbatimBytes(token);
    }
}

void JoinDelimitedCalls(std::string& token, DocumentCode& code)
{
    constexpr std::string_view kKept = "\\QTO{";
    if (token.find(kKept) == std::string::npos) return;
    std::vector<bool> apart = FormulaOrVerbatimBytes(token);
    for (std::size_t at = token.find(kKept); at != std::string::npos; at = token.find(kKept, at + 1)) {
        const std::size_t nameEnd = token.find('}', at + kKept.size());
        if (nameEnd == std::string::npos) return;
        if (nameEnd + 1 >= token.size() || token[nameEnd + 1] != '{' || apart[at]) continue;
        const std::size_t end = BraceGroupEnd(token, nameEnd + 1);
        if (end == std::string::npos) continue;
        const std::string name = token.substr(at + kKept.size(), nameEnd - at - kKept.size());
        // The reader kept the command's name alone: the signs after it are
        // read as text.
        if (asciitext::TrimView(std::string_view(token).substr(nameEnd + 2, end - nameEnd - 3)) != "\\" + name) continue;
        const auto call = code.DelimitedParameters(name);
        if (!call || token.compare(end, call->delimiter.size(), call->delimiter) != 0) continue;
        std::string kept = "\\" + name + call->delimiter;
        std::size_t taken = end + call->delimiter.size();
        if (call->toParagraphEnd) {
            // The rest of the paragraph is the call's argument: the package's
            // code reads it as its author wrote it, and what it prints is the
            // paragraph's. Given no answer, the paragraph stays as the reader
            // kept it (its text read as text, not as the call's TeX).
            kept += AuthorTex(std::string_view(token).substr(taken));
            std::size_t length = 0;
            const std::optional<std::string> printed = code.Evaluator().EvaluateCall(kept, length);
            if (!printed) continue;
            kept = *printed + kept.substr(std::min(length, kept.size()));
            taken = token.size();
        }
        const std::string joined = std::string(kKept) + name + "}{" + kept + "}";
        token.replace(at, taken - at, joined);
        apart = FormulaOrVerbatimBytes(token);
        at += joined.size() - 1;
    }
}

bool DocumentCode::AllocatesLength(std::string_view command)
{
    if (command.size() < 2 || command[0] != '\\') return false;
    if (const auto known = lengths_.find(command); known != lengths_.end()) return known->second;
    Read();
    bool allocated = false;
    for (const std::shared_ptr<const CodeFile>& file : files_) {
        const std::string& code = file->Text();
        allocated = allocated || AnyOccurrence(code, command, [&](std::size_t at, std::size_t) {
                        const std::string_view word = WordBefore(code, at);
                        return word == "\\newlength" || word == "\\newdimen" || word == "\\newskip" || word == "\\newmuskip";
                    });
    }
    lengths_.emplace(std::string(command), allocated);
    return allocated;
}

bool KeptCallsAsFootnotes(std::string& text, const DocumentMacros& macros)
{
    constexpr std::string_view kKept = "\\QTO{", kNote = "\\footnote", kGroup = "\\QTR{group}";
    bool changed = false;
    for (std::size_t at = text.find(kKept); at != std::string::npos; at = text.find(kKept, at + 1)) {
        const std::size_t nameEnd = text.find('}', at + kKept.size());
        if (nameEnd == std::string::npos || nameEnd + 1 >= text.size() || text[nameEnd + 1] != '{') continue;
        if (!macros.Defines(std::string_view(text).substr(at + kKept.size(), nameEnd - at - kKept.size()))) continue;
        std::size_t end = BraceGroupEnd(text, nameEnd + 1);
        if (end == std::string::npos) continue;
        std::string expansion = text.substr(nameEnd + 2, end - nameEnd - 3);
        if (!macros.Expand(expansion)) continue;
        const std::size_t first = expansion.find_first_not_of(" \t\r\n");
        const std::size_t last = expansion.find_last_not_of(" \t\r\n");
        if (first == std::string::npos || expansion.compare(first, kNote.size(), kNote) != 0) continue;
        const std::size_t afterName = first + kNote.size();
        std::string note;
        if (afterName > last) {
            // \footnote alone: its text is the group after the call.
            std::size_t open = SkipBlanks(text, end);
            if (text.compare(open, kGroup.size(), kGroup) == 0) open += kGroup.size();
            const std::size_t close = open < text.size() && text[open] == '{' ? BraceGroupEnd(text, open) : std::string::npos;
            if (close == std::string::npos) continue;
            note = text.substr(open + 1, close - open - 2);
            end = close;
        } else {
            // A whole footnote, its group the rest of the expansion.
            const std::size_t open = SkipBlanks(expansion, afterName);
            if (open >= expansion.size() || expansion[open] != '{' || BraceGroupEnd(expansion, open) != last + 1) continue;
            note = expansion.substr(open + 1, last - open - 1);
        }
        const std::string footnote = "\\FOOTNOTE{b}{\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >" + note + "}}";
        text.replace(at, end - at, footnote);
        at += footnote.size() - 1;
        changed = true;
    }
    return changed;
}

bool DocumentCode::ReadsUrl(std::string_view command)
{
    if (command == "\\url" || command == "\\nolinkurl") return true;
    if (command.size() < 2 || command[0] != '\\') return false;
    if (const auto known = urls_.find(command); known != urls_.end()) return known->second;
    Read();
    bool declared = false;
    for (const std::shared_ptr<const CodeFile>& file : files_) {
        const std::string& code = file->Text();
        declared = declared ||
                   AnyOccurrence(code, command, [&](std::size_t at, std::size_t) { return WordBefore(code, at) == "\\DeclareUrlCommand"; });
    }
    urls_.emplace(std::string(command), declared);
    return declared;
}

namespace {

// The commands a definition made while another character was the escape
// character calls (\catcode`|=0, then |gdef|find@x#1\end{x}[|endofx[#1]]):
// the words after that character on the rest of the definition's line.
std::vector<std::string> CallsUnderOtherEscape(const CodeFiles& files, std::string_view command)
{
    std::vector<std::string> calls;
    const std::string_view name = command.substr(1);
    for (const std::shared_ptr<const CodeFile>& file : files) {
        const std::string& code = file->Text();
        for (std::size_t at = code.find(name); at != std::string::npos; at = code.find(name, at + 1)) {
            const std::size_t end = at + name.size();
            if (at < 5 || (end < code.size() && IsCommandLetter(code[end]))) continue;
            const char escape = code[at - 1];
            if (escape == '\\' || IsCommandLetter(escape) || escape == ' ') continue;
            const std::size_t def = code.rfind("def", at - 1);
            if (def == std::string::npos || def + 4 != at || def < 1) continue;
            const std::size_t mark = code[def - 1] == escape ? def - 1
                                                             : (def >= 2 && code[def - 2] == escape ? def - 2 : std::string::npos);
            if (mark == std::string::npos) continue;
            const std::size_t lineEnd = std::min(code.find('\n', end), code.size());
            for (std::size_t i = code.find(escape, end); i < lineEnd; i = code.find(escape, i + 1)) {
                std::size_t e = i + 1;
                while (e < lineEnd && IsCommandLetter(code[e])) ++e;
                if (e > i + 1) calls.push_back("\\" + code.substr(i + 1, e - i - 1));
            }
        }
    }
    return calls;
}

// Whether code, or the code of a command it calls (a few levels deep),
// uses one of the words.
bool ReachesWord(const CodeFiles& files, std::string_view body, std::initializer_list<std::string_view> words,
                 std::vector<std::string>& seen, int depth)
{
    for (std::size_t at = body.find('\\'); at != std::string_view::npos; at = body.find('\\', at + 1)) {
        const std::string_view name = WordAt(body, at);
        if (name.empty()) {
            ++at;
            continue;
        }
        const std::string_view word = body.substr(at, name.size() + 1);
        if (std::find(words.begin(), words.end(), word) != words.end()) return true;
        at += name.size();
        if (depth <= 0 || std::find(seen.begin(), seen.end(), word) != seen.end()) continue;
        seen.emplace_back(word);
        if (const auto site = LastDefinition(files, word)) {
            if (const auto inner = DefinitionBody(*site); inner && ReachesWord(files, *inner, words, seen, depth - 1)) return true;
        } else {
            for (const std::string& call : CallsUnderOtherEscape(files, word))
                if (ReachesWord(files, call, words, seen, depth - 1)) return true;
        }
    }
    return false;
}

}  // namespace

DocumentCode::TextReading DocumentCode::EnvironmentTextReading(std::string_view name)
{
    if (name.empty()) return TextReading::kAsTex;
    if (const auto known = textReadings_.find(name); known != textReadings_.end()) return known->second;
    Read();
    // The begin code in force: the last \def of its command (where LaTeX
    // keeps an environment's begin code; a package may define it so
    // directly), else the last \newenvironment of the name.
    std::string begin;
    if (const auto site = LastEnvironmentDefinition(files_, name)) begin = EnvironmentBeginCode(site->code, site->end);
    if (const auto site = LastDefinition(files_, "\\" + std::string(name)))
        if (const auto body = DefinitionBody(*site)) begin = std::string(*body);
    TextReading reading = TextReading::kAsTex;
    constexpr int kLevels = 3;
    std::vector<std::string> seen;
    if (!begin.empty() && ReachesWord(files_, begin, {"\\dospecials"}, seen, 1)) {
        seen.clear();
        reading = ReachesWord(files_, begin, {"\\scantokens"}, seen, kLevels) ? TextReading::kListingAndTypeset : TextReading::kListing;
    }
    textReadings_.emplace(std::string(name), reading);
    return reading;
}

bool DocumentCode::TitleShowsDate()
{
    if (titleShowsDate_) return *titleShowsDate_;
    Read();
    // A class may define only the block's inner part and take \maketitle
    // from the class it loads, which calls that part.
    bool shows = false;
    for (const std::string_view command : {"\\maketitle", "\\@maketitle"})
        if (const auto site = LastDefinition(files_, command))
            if (const auto body = DefinitionBody(*site)) {
                std::vector<std::string> seen{std::string(command)};
                constexpr int kLevels = 3;
                shows = shows || ReachesWord(files_, *body, {"\\@date"}, seen, kLevels);
            }
    titleShowsDate_ = shows;
    return shows;
}

namespace {

// The parameter text of a \def of the command ("\\ex"), its blanks and
// line ends taken out; none for another kind of definition or none.
std::optional<std::string> DefParameterText(const CodeFiles& files, std::string_view command,
                                            std::optional<DefinitionSite>* where = nullptr)
{
    const auto site = LastDefinition(files, command);
    if (!site || (site->definer != "\\def" && site->definer != "\\gdef" && site->definer != "\\edef" && site->definer != "\\xdef"))
        return std::nullopt;
    const std::size_t open = site->code.find('{', site->nameEnd);
    if (open == std::string_view::npos) return std::nullopt;
    std::string params(site->code.substr(site->nameEnd, open - site->nameEnd));
    std::erase_if(params, [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; });
    if (where != nullptr) *where = site;
    return params;
}

// Whether the parameter text of the command's \def, or of a command its
// body calls (a few levels deep) whose parameter text begins as its own
// does (\a. handing over to \trivex.), ends with \par: a call reads the
// rest of its paragraph as an argument.
bool ReadsToParagraphEnd(const CodeFiles& files, std::string_view command, std::vector<std::string>& seen, int depth)
{
    std::optional<DefinitionSite> site;
    const std::optional<std::string> params = DefParameterText(files, command, &site);
    if (!params) return false;
    if (params->ends_with("\\par")) return true;
    const auto body = DefinitionBody(*site);
    if (!body || depth <= 0) return false;
    const std::string delimiter = params->substr(0, params->find('#'));
    for (std::size_t at = body->find('\\'); at != std::string_view::npos; at = body->find('\\', at + 1)) {
        const std::string_view name = WordAt(*body, at);
        if (name.empty()) {
            ++at;
            continue;
        }
        const std::string word(body->substr(at, name.size() + 1));
        at += name.size();
        if (std::find(seen.begin(), seen.end(), word) != seen.end()) continue;
        if (body->substr(at + 1, delimiter.size()) != delimiter) continue;
        seen.push_back(word);
        if (ReadsToParagraphEnd(files, word, seen, depth - 1)) return true;
    }
    return false;
}

// Where the control word ("\\name") first stands in code as a word of its
// own (not the start of a longer name); npos when it does not.
std::size_t FindWord(std::string_view code, std::string_view word)
{
    for (std::size_t at = code.find(word); at != std::string_view::npos; at = code.find(word, at + 1))
        if (at + word.size() >= code.size() || !IsCommandLetter(code[at + word.size()])) return at;
    return std::string_view::npos;
}

}  // namespace

std::optional<DocumentCode::DelimitedCall> DocumentCode::DelimitedParameters(std::string_view command)
{
    if (command.empty()) return std::nullopt;
    if (const auto known = delimited_.find(command); known != delimited_.end()) return known->second;
    Read();
    std::optional<DelimitedCall> answer;
    const std::string word = "\\" + std::string(command);
    if (const std::optional<std::string> params = DefParameterText(files_, word)) {
        const std::string delimiter = params->substr(0, params->find('#'));
        // A delimiter of signs (a full stop after the name): letters would
        // be part of the name, a bracket is LaTeX's optional argument.
        if (!delimiter.empty() && delimiter.size() <= 4 && std::none_of(delimiter.begin(), delimiter.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '[' || c == '\\' || c == '{';
            })) {
            std::vector<std::string> seen{word};
            constexpr int kLevels = 3;
            answer = DelimitedCall{delimiter, ReadsToParagraphEnd(files_, word, seen, kLevels)};
        }
    }
    delimited_.emplace(std::string(command), answer);
    return answer;
}

bool DocumentCode::KeepsForTitleBlock(std::string_view command)
{
    if (command.size() < 2 || command[0] != '\\' || ClassCodeEvaluator::KeptForTitle(command.substr(1))) return false;
    if (const auto known = titleFields_.find(command); known != titleFields_.end()) return known->second != 0;
    Read();
    bool keeps = false;
    // Its last definition is one definition of a macro with the argument
    // (\gdef\@subtitle{#1}) ...
    std::string stored;
    if (const auto site = LastDefinition(files_, command))
        if (const auto body = DefinitionBody(*site)) {
            std::size_t at = SkipTexBlanks(*body, 0);
            const std::string_view definer = WordAt(*body, at);
            if (definer == "def" || definer == "gdef" || definer == "xdef" || definer == "edef") {
                at = SkipTexBlanks(*body, at + 1 + definer.size());
                const std::string_view name = WordAt(*body, at);
                const std::size_t open = name.empty() ? std::string_view::npos : SkipTexBlanks(*body, at + 1 + name.size());
                const std::size_t close = open < body->size() && (*body)[open] == '{' ? BraceGroupEnd(*body, open) : std::string_view::npos;
                if (close != std::string_view::npos && SkipTexBlanks(*body, close) >= body->size() &&
                    body->substr(open, close - open).find("#1") != std::string_view::npos)
                    stored = "\\" + std::string(name);
            }
        }
    // ... that the title block (\maketitle, or its inner part \@maketitle,
    // and what they call) prints.
    if (!stored.empty())
        for (const std::string_view block : {"\\maketitle", "\\@maketitle"})
            if (const auto site = LastDefinition(files_, block))
                if (const auto body = DefinitionBody(*site)) {
                    std::vector<std::string> seen{std::string(block)};
                    constexpr int kLevels = 3;
                    keeps = keeps || ReachesWord(files_, *body, {stored}, seen, kLevels);
                }
    // Where the block prints it: before the title or after it, as the
    // block's own code names the two (after, when it cannot tell).
    bool after = true;
    if (keeps)
        for (const std::string_view block : {"\\@maketitle", "\\maketitle"})
            if (const auto site = LastDefinition(files_, block))
                if (const auto body = DefinitionBody(*site)) {
                    const std::size_t field = FindWord(*body, stored), title = FindWord(*body, "\\@title");
                    if (field == std::string_view::npos || title == std::string_view::npos) continue;
                    after = field > title;
                    break;
                }
    titleFields_.emplace(std::string(command), keeps ? (after ? 2 : 1) : 0);
    return keeps;
}

bool DocumentCode::TitleBlockLineAfterTitle(std::string_view command)
{
    if (!KeepsForTitleBlock(command)) return false;
    return titleFields_.find(command)->second == 2;
}

std::vector<std::string> DocumentCode::TitleBlockCommands()
{
    std::vector<std::string> names;
    for (std::size_t at = head_.find('\\'); at != std::string::npos; at = head_.find('\\', at + 1)) {
        const std::string_view name = WordAt(head_, at);
        if (name.empty()) {
            ++at;
            continue;
        }
        const std::size_t open = SkipTexBlanks(head_, at + 1 + name.size());
        if (open < head_.size() && head_[open] == '{' && std::find(names.begin(), names.end(), name) == names.end() &&
            KeepsForTitleBlock("\\" + std::string(name)))
            names.emplace_back(name);
        at += name.size();
    }
    return names;
}

bool DocumentCode::EnvironmentOpensTabular(std::string_view name)
{
    if (name.empty()) return false;
    if (const auto known = tabulars_.find(name); known != tabulars_.end()) return known->second;
    Read();
    // The last definition read is the one in force.
    bool opens = false;
    if (const auto site = LastEnvironmentDefinition(files_, name)) {
        const std::string_view code = site->code;
        std::size_t next = site->end;
        for (;;) {
            while (next < code.size() && std::isspace(static_cast<unsigned char>(code[next]))) ++next;
            if (next >= code.size() || code[next] != '%') break;
            next = code.find('\n', next);
        }
        std::string begin = EnvironmentBeginCode(code, site->end);
        while (!begin.empty() && begin.back() == ' ') begin.pop_back();
        opens = next < code.size() && code[next] == '{' && (begin.ends_with("\\begin{tabular}") || begin.ends_with("\\tabular"));
    }
    tabulars_.emplace(std::string(name), opens);
    return opens;
}

bool DropsLineEnds(std::string_view code)
{
    return AnyOccurrence(code, "\\endlinechar", [&](std::size_t, std::size_t end) {
        std::size_t i = SkipBlanks(code, end);
        if (i < code.size() && code[i] == '=') i = SkipBlanks(code, i + 1);
        if (i >= code.size()) return false;
        if (code[i] == '-' || code.compare(i, 5, "\\m@ne") == 0) return true;
        std::size_t digits = i;
        while (digits < code.size() && std::isdigit(static_cast<unsigned char>(code[digits]))) ++digits;
        return digits > i && code.substr(i, digits - i) != "13";
    });
}

// \let\name\target or \let\name=\target: the target's definition when
// it is one of ours, else the name stands for the target.
void DocumentMacros::ReadLet(std::string_view text, std::size_t i)
{
    i = SkipBlanks(text, i);
    const std::string_view name = WordAt(text, i);
    if (name.empty()) return;
    i = SkipBlanks(text, i + 1 + name.size());
    if (i < text.size() && text[i] == '=') i = SkipBlanks(text, i + 1);
    const std::string_view target = WordAt(text, i);
    if (target.empty() || target == name) return;
    const auto known = macros_.find(target);
    Macro macro;
    if (known != macros_.end()) macro = known->second;
    else macro.body = "\\" + std::string(target);
    macros_[std::string(name)] = std::move(macro);
}

namespace {

// The symbols of the symbol fonts whose characters every formula reader
// knows by name: the AMS fonts (msa, msb) as amsfonts and amssymb name
// their slots, and LaTeX's own lasy as latexsym names them. A package that
// declares a symbol of its own into one of those slots
// (\DeclareMathSymbol{\project}{\mathrel}{AMSa}{"16}) means that
// character. By font, then slot.
struct FontSlot {
    std::string_view font;
    int slot;
    std::string_view name;
};
constexpr FontSlot kFontSlots[] = {{"lasy", 0x01, "lhd"},
                                   {"lasy", 0x02, "unlhd"},
                                   {"lasy", 0x03, "rhd"},
                                   {"lasy", 0x04, "unrhd"},
                                   {"lasy", 0x30, "mho"},
                                   {"lasy", 0x31, "Join"},
                                   {"lasy", 0x32, "Box"},
                                   {"lasy", 0x33, "Diamond"},
                                   {"lasy", 0x3B, "leadsto"},
                                   {"lasy", 0x3C, "sqsubset"},
                                   {"lasy", 0x3D, "sqsupset"},
                                   {"msa", 0x00, "boxdot"},
                                   {"msa", 0x01, "boxplus"},
                                   {"msa", 0x02, "boxtimes"},
                                   {"msa", 0x03, "square"},
                                   {"msa", 0x04, "blacksquare"},
                                   {"msa", 0x05, "centerdot"},
                                   {"msa", 0x06, "lozenge"},
                                   {"msa", 0x07, "blacklozenge"},
                                   {"msa", 0x08, "circlearrowright"},
                                   {"msa", 0x09, "circlearrowleft"},
                                   {"msa", 0x0A, "rightleftharpoons"},
                                   {"msa", 0x0B, "leftrightharpoons"},
                                   {"msa", 0x0C, "boxminus"},
                                   {"msa", 0x0D, "Vdash"},
                                   {"msa", 0x0E, "Vvdash"},
                                   {"msa", 0x0F, "vDash"},
                                   {"msa", 0x10, "twoheadrightarrow"},
                                   {"msa", 0x11, "twoheadleftarrow"},
                                   {"msa", 0x12, "leftleftarrows"},
                                   {"msa", 0x13, "rightrightarrows"},
                                   {"msa", 0x14, "upuparrows"},
                                   {"msa", 0x15, "downdownarrows"},
                                   {"msa", 0x16, "upharpoonright"},
                                   {"msa", 0x17, "downharpoonright"},
                                   {"msa", 0x18, "upharpoonleft"},
                                   {"msa", 0x19, "downharpoonleft"},
                                   {"msa", 0x1A, "rightarrowtail"},
                                   {"msa", 0x1B, "leftarrowtail"},
                                   {"msa", 0x1C, "leftrightarrows"},
                                   {"msa", 0x1D, "rightleftarrows"},
                                   {"msa", 0x1E, "Lsh"},
                                   {"msa", 0x1F, "Rsh"},
                                   {"msa", 0x20, "rightsquigarrow"},
                                   {"msa", 0x21, "leftrightsquigarrow"},
                                   {"msa", 0x22, "looparrowleft"},
                                   {"msa", 0x23, "looparrowright"},
                                   {"msa", 0x24, "circeq"},
                                   {"msa", 0x25, "succsim"},
                                   {"msa", 0x26, "gtrsim"},
                                   {"msa", 0x27, "gtrapprox"},
                                   {"msa", 0x28, "multimap"},
                                   {"msa", 0x29, "therefore"},
                                   {"msa", 0x2A, "because"},
                                   {"msa", 0x2B, "doteqdot"},
                                   {"msa", 0x2C, "triangleq"},
                                   {"msa", 0x2D, "precsim"},
                                   {"msa", 0x2E, "lesssim"},
                                   {"msa", 0x2F, "lessapprox"},
                                   {"msa", 0x30, "eqslantless"},
                                   {"msa", 0x31, "eqslantgtr"},
                                   {"msa", 0x32, "curlyeqprec"},
                                   {"msa", 0x33, "curlyeqsucc"},
                                   {"msa", 0x34, "preccurlyeq"},
                                   {"msa", 0x35, "leqq"},
                                   {"msa", 0x36, "leqslant"},
                                   {"msa", 0x37, "lessgtr"},
                                   {"msa", 0x38, "backprime"},
                                   {"msa", 0x3A, "risingdotseq"},
                                   {"msa", 0x3B, "fallingdotseq"},
                                   {"msa", 0x3C, "succcurlyeq"},
                                   {"msa", 0x3D, "geqq"},
                                   {"msa", 0x3E, "geqslant"},
                                   {"msa", 0x3F, "gtrless"},
                                   {"msa", 0x40, "sqsubset"},
                                   {"msa", 0x41, "sqsupset"},
                                   {"msa", 0x42, "vartriangleright"},
                                   {"msa", 0x43, "vartriangleleft"},
                                   {"msa", 0x44, "trianglerighteq"},
                                   {"msa", 0x45, "trianglelefteq"},
                                   {"msa", 0x46, "bigstar"},
                                   {"msa", 0x47, "between"},
                                   {"msa", 0x48, "blacktriangledown"},
                                   {"msa", 0x49, "blacktriangleright"},
                                   {"msa", 0x4A, "blacktriangleleft"},
                                   {"msa", 0x4D, "vartriangle"},
                                   {"msa", 0x4E, "blacktriangle"},
                                   {"msa", 0x4F, "triangledown"},
                                   {"msa", 0x50, "eqcirc"},
                                   {"msa", 0x51, "lesseqgtr"},
                                   {"msa", 0x52, "gtreqless"},
                                   {"msa", 0x53, "lesseqqgtr"},
                                   {"msa", 0x54, "gtreqqless"},
                                   {"msa", 0x56, "Rrightarrow"},
                                   {"msa", 0x57, "Lleftarrow"},
                                   {"msa", 0x59, "veebar"},
                                   {"msa", 0x5A, "barwedge"},
                                   {"msa", 0x5B, "doublebarwedge"},
                                   {"msa", 0x5C, "angle"},
                                   {"msa", 0x5D, "measuredangle"},
                                   {"msa", 0x5E, "sphericalangle"},
                                   {"msa", 0x5F, "varpropto"},
                                   {"msa", 0x60, "smallsmile"},
                                   {"msa", 0x61, "smallfrown"},
                                   {"msa", 0x62, "Subset"},
                                   {"msa", 0x63, "Supset"},
                                   {"msa", 0x64, "Cup"},
                                   {"msa", 0x65, "Cap"},
                                   {"msa", 0x66, "curlywedge"},
                                   {"msa", 0x67, "curlyvee"},
                                   {"msa", 0x68, "leftthreetimes"},
                                   {"msa", 0x69, "rightthreetimes"},
                                   {"msa", 0x6A, "subseteqq"},
                                   {"msa", 0x6B, "supseteqq"},
                                   {"msa", 0x6C, "bumpeq"},
                                   {"msa", 0x6D, "Bumpeq"},
                                   {"msa", 0x6E, "lll"},
                                   {"msa", 0x6F, "ggg"},
                                   {"msa", 0x73, "circledS"},
                                   {"msa", 0x74, "pitchfork"},
                                   {"msa", 0x75, "dotplus"},
                                   {"msa", 0x76, "backsim"},
                                   {"msa", 0x77, "backsimeq"},
                                   {"msa", 0x7B, "complement"},
                                   {"msa", 0x7C, "intercal"},
                                   {"msa", 0x7D, "circledcirc"},
                                   {"msa", 0x7E, "circledast"},
                                   {"msa", 0x7F, "circleddash"},
                                   {"msb", 0x00, "lvertneqq"},
                                   {"msb", 0x01, "gvertneqq"},
                                   {"msb", 0x02, "nleq"},
                                   {"msb", 0x03, "ngeq"},
                                   {"msb", 0x04, "nless"},
                                   {"msb", 0x05, "ngtr"},
                                   {"msb", 0x06, "nprec"},
                                   {"msb", 0x07, "nsucc"},
                                   {"msb", 0x08, "lneqq"},
                                   {"msb", 0x09, "gneqq"},
                                   {"msb", 0x0A, "nleqslant"},
                                   {"msb", 0x0B, "ngeqslant"},
                                   {"msb", 0x0C, "lneq"},
                                   {"msb", 0x0D, "gneq"},
                                   {"msb", 0x0E, "npreceq"},
                                   {"msb", 0x0F, "nsucceq"},
                                   {"msb", 0x10, "precnsim"},
                                   {"msb", 0x11, "succnsim"},
                                   {"msb", 0x12, "lnsim"},
                                   {"msb", 0x13, "gnsim"},
                                   {"msb", 0x14, "nleqq"},
                                   {"msb", 0x15, "ngeqq"},
                                   {"msb", 0x16, "precneqq"},
                                   {"msb", 0x17, "succneqq"},
                                   {"msb", 0x18, "precnapprox"},
                                   {"msb", 0x19, "succnapprox"},
                                   {"msb", 0x1A, "lnapprox"},
                                   {"msb", 0x1B, "gnapprox"},
                                   {"msb", 0x1C, "nsim"},
                                   {"msb", 0x1D, "ncong"},
                                   {"msb", 0x1E, "diagup"},
                                   {"msb", 0x1F, "diagdown"},
                                   {"msb", 0x20, "varsubsetneq"},
                                   {"msb", 0x21, "varsupsetneq"},
                                   {"msb", 0x22, "nsubseteqq"},
                                   {"msb", 0x23, "nsupseteqq"},
                                   {"msb", 0x24, "subsetneqq"},
                                   {"msb", 0x25, "supsetneqq"},
                                   {"msb", 0x26, "varsubsetneqq"},
                                   {"msb", 0x27, "varsupsetneqq"},
                                   {"msb", 0x28, "subsetneq"},
                                   {"msb", 0x29, "supsetneq"},
                                   {"msb", 0x2A, "nsubseteq"},
                                   {"msb", 0x2B, "nsupseteq"},
                                   {"msb", 0x2C, "nparallel"},
                                   {"msb", 0x2D, "nmid"},
                                   {"msb", 0x2E, "nshortmid"},
                                   {"msb", 0x2F, "nshortparallel"},
                                   {"msb", 0x30, "nvdash"},
                                   {"msb", 0x31, "nVdash"},
                                   {"msb", 0x32, "nvDash"},
                                   {"msb", 0x33, "nVDash"},
                                   {"msb", 0x34, "ntrianglerighteq"},
                                   {"msb", 0x35, "ntrianglelefteq"},
                                   {"msb", 0x36, "ntriangleleft"},
                                   {"msb", 0x37, "ntriangleright"},
                                   {"msb", 0x38, "nleftarrow"},
                                   {"msb", 0x39, "nrightarrow"},
                                   {"msb", 0x3A, "nLeftarrow"},
                                   {"msb", 0x3B, "nRightarrow"},
                                   {"msb", 0x3C, "nLeftrightarrow"},
                                   {"msb", 0x3D, "nleftrightarrow"},
                                   {"msb", 0x3E, "divideontimes"},
                                   {"msb", 0x3F, "varnothing"},
                                   {"msb", 0x40, "nexists"},
                                   {"msb", 0x60, "Finv"},
                                   {"msb", 0x61, "Game"},
                                   {"msb", 0x66, "mho"},
                                   {"msb", 0x67, "eth"},
                                   {"msb", 0x68, "eqsim"},
                                   {"msb", 0x69, "beth"},
                                   {"msb", 0x6A, "gimel"},
                                   {"msb", 0x6B, "daleth"},
                                   {"msb", 0x6C, "lessdot"},
                                   {"msb", 0x6D, "gtrdot"},
                                   {"msb", 0x6E, "ltimes"},
                                   {"msb", 0x6F, "rtimes"},
                                   {"msb", 0x70, "shortmid"},
                                   {"msb", 0x71, "shortparallel"},
                                   {"msb", 0x72, "smallsetminus"},
                                   {"msb", 0x73, "thicksim"},
                                   {"msb", 0x74, "thickapprox"},
                                   {"msb", 0x75, "approxeq"},
                                   {"msb", 0x76, "succapprox"},
                                   {"msb", 0x77, "precapprox"},
                                   {"msb", 0x78, "curvearrowleft"},
                                   {"msb", 0x79, "curvearrowright"},
                                   {"msb", 0x7A, "digamma"},
                                   {"msb", 0x7B, "varkappa"},
                                   {"msb", 0x7C, "Bbbk"},
                                   {"msb", 0x7D, "hslash"},
                                   {"msb", 0x7E, "hbar"},
                                   {"msb", 0x7F, "backepsilon"}};

std::string_view SlotSymbol(std::string_view font, int slot)
{
    for (const FontSlot& known : kFontSlots)
        if (known.font == font && known.slot == slot) return known.name;
    return {};
}

// A math character's class as \DeclareMathSymbol takes it (\mathrel or
// its number, 0 to 7): the command that gives a symbol that class, empty
// for an ordinary symbol.
std::string_view ClassCommand(std::string_view mathClass)
{
    static constexpr std::string_view kClasses[] = {"mathord",  "mathop",    "mathbin",   "mathrel",
                                                    "mathopen", "mathclose", "mathpunct", "mathalpha"};
    std::string_view name = mathClass;
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '7') name = kClasses[name[0] - '0'];
    else if (!name.empty() && name[0] == '\\') name.remove_prefix(1);
    else return {};
    if (name == "mathord" || name == "mathalpha") return {};
    for (const std::string_view known : kClasses)
        if (known == name) return known;
    return {};
}

// A slot number as TeX reads it: "hex, 'octal or decimal.
int SlotNumber(std::string_view text)
{
    int base = 10;
    if (!text.empty() && (text[0] == '"' || text[0] == '\'')) {
        base = text[0] == '"' ? 16 : 8;
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 3) return -1;
    int value = 0;
    for (const char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
        if (digit >= base) return -1;
        value = value * base + digit;
    }
    return value < 256 ? value : -1;
}

}  // namespace

// \DeclareSymbolFont{name}{encoding}{family}{series}{shape}: the name
// stands for that family's font from here on.
void DocumentMacros::ReadSymbolFont(std::string_view text, std::size_t i)
{
    std::string name, encoding, family;
    if (!ReadArgument(text, i, name) || !ReadArgument(text, i, encoding) || !ReadArgument(text, i, family)) return;
    symbolFonts_[name] = family;
}

// \DeclareMathSymbol{\name}{class}{font}{slot}: where the font is one whose
// slots a formula reader knows by name, the name is that symbol, with the
// class declared.
void DocumentMacros::ReadMathSymbol(std::string_view text, std::size_t i)
{
    std::string name, mathClass, font, slot;
    if (!ReadArgument(text, i, name) || !ReadArgument(text, i, mathClass) || !ReadArgument(text, i, font) || !ReadArgument(text, i, slot))
        return;
    // An unbraced slot ("16 after the font) is its sign and the digits after it.
    if (slot == "\"" || slot == "'")
        while (i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i]))) slot += text[i++];
    name = asciitext::Trimmed(name);
    if (name.size() < 2 || name[0] != '\\') return;
    name.erase(0, 1);
    const auto family = symbolFonts_.find(asciitext::Trimmed(font));
    const std::string_view symbol = family == symbolFonts_.end() ? std::string_view()
                                                                 : SlotSymbol(family->second, SlotNumber(asciitext::Trimmed(slot)));
    if (symbol.empty()) return;
    Macro macro;
    macro.body = "\\" + std::string(symbol);
    if (const std::string_view command = ClassCommand(asciitext::Trimmed(mathClass)); !command.empty())
        macro.body = "\\" + std::string(command) + "{" + macro.body + "}";
    // A symbol that is the slot's own name stays the reader's.
    if (name == symbol) return;
    macros_[name] = std::move(macro);
}

// \chardef\name=`c, =`\c or =number: the name prints that character, as
// the text a writer reads (a character TeX gives a meaning to escaped).
void DocumentMacros::ReadCharDef(std::string_view text, std::size_t i)
{
    i = SkipBlanks(text, i);
    const std::string_view name = WordAt(text, i);
    if (name.empty()) return;
    i = SkipBlanks(text, i + 1 + name.size());
    if (i < text.size() && text[i] == '=') i = SkipBlanks(text, i + 1);
    int code = -1;
    if (i + 1 < text.size() && text[i] == '`') {
        std::size_t c = i + 1;
        if (text[c] == '\\' && c + 1 < text.size() && !IsCommandLetter(text[c + 1])) ++c;
        else if (text[c] == '\\') return;  // a control word: no character
        code = static_cast<unsigned char>(text[c]);
    } else {
        std::size_t end = i;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        if (end == i || end - i > 3) return;
        code = std::atoi(std::string(text.substr(i, end - i)).c_str());
    }
    if (code <= ' ' || code > '~') return;
    Macro macro;
    const char c = static_cast<char>(code);
    if (c == '\\') macro.body = "\\textbackslash{}";
    else if (c == '~') macro.body = "\\textasciitilde{}";
    else if (c == '^') macro.body = "\\textasciicircum{}";
    else if (std::string_view("#$%&_{}").find(c) != std::string_view::npos) macro.body = std::string("\\") + c;
    else macro.body = std::string(1, c);
    macros_[std::string(name)] = std::move(macro);
}

void DocumentMacros::Read(std::string_view preamble)
{
    for (std::size_t at = preamble.find('\\'); at != std::string_view::npos; at = preamble.find('\\', at + 1)) {
        const std::string_view command = WordAt(preamble, at);
        if (command == "let") {
            ReadLet(preamble, at + 4);
            continue;
        }
        if (command == "chardef") {
            ReadCharDef(preamble, at + 8);
            continue;
        }
        if (command == "DeclareSymbolFont") {
            ReadSymbolFont(preamble, at + 1 + command.size());
            continue;
        }
        if (command == "DeclareMathSymbol") {
            ReadMathSymbol(preamble, at + 1 + command.size());
            continue;
        }
        if (command == "newenvironment" || command == "renewenvironment") {
            at = ReadEnvironment(preamble, at + 1 + command.size());
            continue;
        }
        if (command == "difdef") {
            at = ReadVariant(preamble, at + 1 + command.size()) - 1;
            continue;
        }
        if (command == "newglossaryentry" || command == "newacronym") {
            at = ReadGlossaryEntry(preamble, at + 1 + command.size(), command == "newacronym") - 1;
            continue;
        }
        if (command == "NewDocumentCommand" || command == "RenewDocumentCommand" || command == "ProvideDocumentCommand" ||
            command == "DeclareDocumentCommand") {
            const std::size_t end = ReadDocumentCommand(preamble, at + 1 + command.size());
            if (end != std::string_view::npos && command == "ProvideDocumentCommand") continue;
            if (end != std::string_view::npos) at = end - 1;
            continue;
        }
        // A call of the document's own macro whose body defines a macro
        // (\address{..} of \newcommand{\address}[1]{\gdef\theaddress{#1}})
        // makes that definition, as TeX runs it.
        if (const auto known = macros_.find(command);
            known != macros_.end() && callDepth_ < 8 && !AfterDefiner(preamble, at) && MakesDefinition(known->second.body)) {
            std::size_t end = at + 1 + command.size();
            std::string argument;
            for (int n = 0; n < known->second.arguments; ++n) {
                const std::size_t next = SkipBlanks(preamble, end);
                if (n == 0 && known->second.optional && next < preamble.size() && preamble[next] == '[') {
                    const std::size_t close = BracketEnd(preamble, next);
                    if (close == std::string_view::npos) break;
                    end = close + 1;
                    continue;
                }
                if (!ReadArgument(preamble, end, argument)) break;
            }
            std::string call(preamble.substr(at, end - at));
            if (Expand(call) && !HoldsConditional(call)) {
                ++callDepth_;
                Read(call);
                --callDepth_;
            }
            continue;
        }
        const bool def = command == "def" || command == "gdef";
        const bool op = command == "DeclareMathOperator";
        // A robust command is an ordinary one to everything but TeX's
        // moving arguments.
        if (!def && !op && command != "newcommand" && command != "renewcommand" && command != "providecommand" &&
            command != "DeclareRobustCommand")
            continue;
        std::size_t i = SkipBlanks(preamble, at + 1 + command.size());
        const bool starred = i < preamble.size() && preamble[i] == '*';
        if (starred) i = SkipBlanks(preamble, i + 1);
        const bool braced = !def && i < preamble.size() && preamble[i] == '{';
        if (braced) i = SkipBlanks(preamble, i + 1);
        const std::string_view name = WordAt(preamble, i);
        if (name.empty()) continue;
        i += 1 + name.size();
        if (braced) {
            i = SkipBlanks(preamble, i);
            if (i >= preamble.size() || preamble[i] != '}') continue;
            ++i;
        }
        i = SkipBlanks(preamble, i);
        Macro macro;
        if (def) {
            const std::size_t open = preamble.find('{', i);
            if (open == std::string_view::npos) continue;
            const std::string_view parameters = preamble.substr(i, open - i);
            if (!PlainParameters(parameters, macro.arguments)) {
                if (!OrderedParameters(parameters, macro.arguments)) continue;
                macro.delimited.assign(parameters);
            }
            i = open;
        } else if (!op && !ReadArgumentCount(preamble, i, macro)) {
            continue;
        }
        if (i >= preamble.size() || preamble[i] != '{') continue;
        const std::size_t end = BraceGroupEnd(preamble, i);
        if (end == std::string_view::npos) continue;
        macro.body = WithoutComments(preamble.substr(i + 1, end - i - 2));
        // An operator's name is set upright, its limits as the star says.
        if (op) macro.body = (starred ? "\\operatorname*{" : "\\operatorname{") + macro.body + "}";
        if (command == "providecommand" && macros_.count(name)) continue;
        macros_[std::string(name)] = std::move(macro);
        at = end - 1;
    }
}

// \difdef{forms}{name}{settings} from i on (after the command's name): the
// derivative variant name of the forms listed (f the fraction of \diff, fp
// that of \diffp), whose operator the settings' op-symbol gives (the
// form's own when they give none). Answers where the declaration ends (i
// itself and one more when it is not whole).
std::size_t DocumentMacros::ReadVariant(std::string_view text, std::size_t i)
{
    std::size_t end = i;
    std::string forms, name, settings;
    if (!ReadArgument(text, end, forms) || !ReadArgument(text, end, name) || !ReadArgument(text, end, settings)) return i + 1;
    const auto trimmed = [](std::string_view v) {
        while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front()))) v.remove_prefix(1);
        while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.remove_suffix(1);
        return std::string(v);
    };
    std::string symbol;
    const std::map<std::string, std::string> fields = KeyValues(settings);
    if (const auto found = fields.find("op-symbol"); found != fields.end()) symbol = trimmed(found->second);
    for (std::size_t from = 0; from <= forms.size();) {
        std::size_t comma = forms.find(',', from);
        if (comma == std::string::npos) comma = forms.size();
        const std::string form = trimmed(std::string_view(forms).substr(from, comma - from));
        from = comma + 1;
        const char* command = form == "f" ? "diff" : form == "fp" ? "diffp" : nullptr;
        const auto macro = command ? macros_.find(command) : macros_.end();
        if (macro == macros_.end()) continue;
        macro->second.variants[trimmed(name)] = symbol.empty() ? (form == "f" ? "\\mathrm{d}" : "\\partial") : symbol;
    }
    return end;
}

// \newglossaryentry{key}{fields} or \newacronym[options]{key}{short}{long},
// from i on (after the command's name): the entry's fields, those the
// glossary package derives filled in. Answers where the definition ends
// (i itself when it is not whole).
std::size_t DocumentMacros::ReadGlossaryEntry(std::string_view text, std::size_t i, bool acronym)
{
    std::size_t end = SkipBlanks(text, i);
    if (acronym && end < text.size() && text[end] == '[') {
        const std::size_t close = BracketEnd(text, end);
        if (close == std::string_view::npos) return i + 1;
        end = close + 1;
    }
    std::string key, first, second;
    if (!ReadArgument(text, end, key) || !ReadArgument(text, end, first)) return i + 1;
    std::map<std::string, std::string> fields;
    if (acronym) {
        if (!ReadArgument(text, end, second)) return i + 1;
        fields = {{"name", first}, {"text", first}, {"long", second}, {"first", second + " (" + first + ")"}};
    } else {
        fields = KeyValues(first);
    }
    if (!fields.count("name")) return end;
    fields.try_emplace("text", fields["name"]);
    fields.try_emplace("first", fields["text"]);
    fields.try_emplace("plural", fields["text"] + "s");
    glossary_[key] = std::move(fields);
    return end;
}

// A glossary command's text at `at` (\gls[options]{key}[insert],
// \glslink[options]{key}{text}): the entry's field, or the text given;
// false when it names no entry of the document's (or that field is not
// there). end receives where the call ends.
bool DocumentMacros::GlossaryText(std::string_view out, std::size_t at, std::string_view name, std::string& text, std::size_t& end) const
{
    const bool given = name == "glslink" || name == "glsdisp";
    const GlossaryCommand* command = nullptr;
    for (const GlossaryCommand& c : kGlossaryCommands)
        if (c.command == name) command = &c;
    if (!given && !command) return false;
    std::size_t i = at + 1 + name.size();
    if (i < out.size() && out[i] == '*') ++i;
    const std::size_t b = SkipBlanks(out, i);
    if (b < out.size() && out[b] == '[') {
        const std::size_t close = BracketEnd(out, b);
        if (close == std::string_view::npos) return false;
        i = close + 1;
    }
    std::string key;
    if (!ReadArgument(out, i, key)) return false;
    const auto entry = glossary_.find(key);
    if (entry == glossary_.end()) return false;
    if (given) {
        if (!ReadArgument(out, i, text)) return false;
        end = i;
        return true;
    }
    const auto field = entry->second.find(std::string(command->field));
    if (field == entry->second.end()) return false;
    text = field->second;
    if (command->capital && !text.empty() && text.front() >= 'a' && text.front() <= 'z')
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    // What the final optional argument inserts follows the entry's text.
    if (const std::size_t c = i; c < out.size() && out[c] == '[') {
        const std::size_t close = BracketEnd(out, c);
        if (close == std::string_view::npos) return false;
        text.append(out.substr(c + 1, close - c - 1));
        i = close + 1;
    }
    end = i;
    return true;
}

// "[n]" and "[default]" of a definition, from i on (nothing is no arguments).
bool DocumentMacros::ReadArgumentCount(std::string_view text, std::size_t& i, Macro& macro)
{
    if (i >= text.size() || text[i] != '[') return true;
    const std::size_t close = text.find(']', i);
    if (close != i + 2 || !std::isdigit(static_cast<unsigned char>(text[i + 1]))) return false;
    macro.arguments = text[i + 1] - '0';
    i = SkipBlanks(text, close + 1);
    if (i < text.size() && text[i] == '[') {  // the first argument's default
        const std::size_t end = BracketEnd(text, i);
        if (end == std::string_view::npos || macro.arguments == 0) return false;
        macro.optional = true;
        macro.optionalDefault.assign(text.substr(i + 1, end - i - 1));
        i = SkipBlanks(text, end + 1);
    }
    return true;
}

// \newenvironment{name}[n][default]{begin}{end} from i (after the command's
// name) on: as LaTeX defines it, the macros \name (the begin code, with the
// arguments) and \endname. Answers where reading goes on.
std::size_t DocumentMacros::ReadEnvironment(std::string_view text, std::size_t i)
{
    i = SkipBlanks(text, i);
    if (i >= text.size() || text[i] != '{') return i;
    std::size_t e = i + 1;
    while (e < text.size() && IsCommandLetter(text[e])) ++e;
    if (e == i + 1 || e >= text.size() || text[e] != '}') return i;
    const std::string name(text.substr(i + 1, e - i - 1));
    i = SkipBlanks(text, e + 1);
    Macro begin;
    if (!ReadArgumentCount(text, i, begin)) return i;
    std::string code[2];
    for (std::string& part : code) {
        i = SkipBlanks(text, i);
        const std::size_t end = i < text.size() && text[i] == '{' ? BraceGroupEnd(text, i) : std::string_view::npos;
        if (end == std::string_view::npos) return i;
        part = WithoutComments(text.substr(i + 1, end - i - 2));
        i = end;
    }
    begin.body = std::move(code[0]);
    Macro end;
    end.body = std::move(code[1]);
    macros_[name] = std::move(begin);
    macros_["end" + name] = std::move(end);
    return i - 1;
}

// The argument kinds of \NewDocumentCommand ("m!o", "sO{x}m") from i (an
// opening brace) on; false for a kind other than m, o, O and s.
bool DocumentMacros::ReadParameters(std::string_view text, std::size_t& i, Macro& macro)
{
    const std::size_t end = i < text.size() && text[i] == '{' ? BraceGroupEnd(text, i) : std::string_view::npos;
    if (end == std::string_view::npos) return false;
    bool blanksBefore = true;
    for (std::size_t k = i + 1; k + 1 < end; ++k) {
        const char c = text[k];
        if (std::isspace(static_cast<unsigned char>(c)) || c == '+') continue;  // + allows \par: no matter here
        if (c == '!') {
            blanksBefore = false;
            continue;
        }
        if (c != 'm' && c != 'o' && c != 'O' && c != 's' && c != 'd' && c != 'g') return false;
        Macro::Parameter parameter;
        parameter.kind = c;
        parameter.blanksBefore = blanksBefore;
        blanksBefore = true;
        if (c == 'd') {
            // d<open><close>: an optional argument between two characters.
            if (k + 3 >= end) return false;
            parameter.open = text[k + 1];
            parameter.close = text[k + 2];
            k += 2;
        }
        if (c == 'O') {
            const std::size_t open = SkipBlanks(text, k + 1);
            const std::size_t close = open < end && text[open] == '{' ? BraceGroupEnd(text, open) : std::string_view::npos;
            if (close == std::string_view::npos || close >= end) return false;
            parameter.fallback.assign(text.substr(open + 1, close - open - 2));
            k = close - 1;
        }
        macro.parameters.push_back(std::move(parameter));
    }
    if (macro.parameters.size() > 9) return false;
    macro.arguments = static_cast<int>(macro.parameters.size());
    i = end;
    return true;
}

// \NewDocumentCommand{\name}{kinds}{body} (or \name unbraced) from i (after
// the command's name) on; the position after it, npos when it is no
// definition read here (the name is then not touched).
std::size_t DocumentMacros::ReadDocumentCommand(std::string_view text, std::size_t i)
{
    i = SkipBlanks(text, i);
    const bool braced = i < text.size() && text[i] == '{';
    if (braced) i = SkipBlanks(text, i + 1);
    const std::string_view name = WordAt(text, i);
    if (name.empty()) return std::string_view::npos;
    i += 1 + name.size();
    if (braced) {
        i = SkipBlanks(text, i);
        if (i >= text.size() || text[i] != '}') return std::string_view::npos;
        ++i;
    }
    Macro macro;
    i = SkipFiller(text, i);
    if (!ReadParameters(text, i, macro)) return std::string_view::npos;
    i = SkipFiller(text, i);
    const std::size_t end = i < text.size() && text[i] == '{' ? BraceGroupEnd(text, i) : std::string_view::npos;
    if (end == std::string_view::npos) return end;
    macro.body = WithoutComments(text.substr(i + 1, end - i - 2));
    macros_[std::string(name)] = std::move(macro);
    return end;
}

bool DocumentMacros::Defines(std::string_view name) const { return macros_.count(name) != 0; }

namespace {

// \expandafter\@gobble\string\name at text[at]: the characters \string
// makes of the name with the first (the backslash) gobbled, written as
// text the reader prints as such, and where the name ends (blanks after a
// control word are no text, as TeX reads them); nothing for other uses of
// \expandafter.
std::optional<std::pair<std::string, std::size_t>> NameWithoutEscape(std::string_view text, std::size_t at)
{
    const std::size_t gobble = SkipBlanks(text, at + 12);
    if (WordAt(text, gobble) != "@gobble") return std::nullopt;
    const std::size_t string = SkipBlanks(text, gobble + 8);
    if (WordAt(text, string) != "string") return std::nullopt;
    const std::size_t name = SkipBlanks(text, string + 7);
    if (name + 1 >= text.size() || text[name] != '\\') return std::nullopt;
    if (const std::string_view word = WordAt(text, name); !word.empty())
        return std::pair{std::string(word), SkipBlanks(text, name + 1 + word.size())};
    // A control symbol: its one character, those TeX reads as markup escaped.
    const char c = text[name + 1];
    std::string character(1, c);
    if (std::string_view("{}$&#_%").find(c) != std::string_view::npos) character.insert(0, "\\");
    else if (c == '\\') character = "\\textbackslash{}";
    else if (c == '~') character = "\\textasciitilde{}";
    else if (c == '^') character = "\\textasciicircum{}";
    return std::pair{character, name + 2};
}

}  // namespace

bool HoldsConditional(std::string_view tex)
{
    for (std::size_t at = tex.find('\\'); at != std::string_view::npos; at = tex.find('\\', at + 1)) {
        const std::string_view word = WordAt(tex, at);
        if (IsIfWord(word) || word == "ifthenelse" || word.substr(0, 2) == "If") return true;
        // A look at what follows (\@ifnextchar, \@ifstar, \futurelet) and a
        // test of LaTeX's own (\@ifundefined) are conditionals too.
        if (word.find("@if") != std::string_view::npos || word == "futurelet") return true;
        if (at + 1 < tex.size() && tex[at + 1] == '\\') ++at;  // an escaped backslash
    }
    return false;
}

bool DocumentMacros::ExpandKept(std::string_view name, std::string& kept)
{
    if (name.empty() || !Defines(name)) return false;
    std::string text = kept;
    const std::string command = "\\" + std::string(name);
    if (text.rfind(command, 0) != 0) text.insert(0, command);  // an environment's arguments
    if (!Expand(text) || HoldsConditional(text)) return false;
    Read(text);
    kept = std::move(text);
    return true;
}

bool DocumentMacros::Expand(std::string& text, bool inMath) const
{
    if (macros_.empty() && glossary_.empty()) return true;
    std::string out = text;
    int expansions = 0;
    for (std::size_t at = out.find('\\'); at != std::string::npos; at = out.find('\\', at)) {
        const std::string_view name = WordAt(out, at);
        if (name.empty()) {
            at += 2;  // an escaped character
            continue;
        }
        if (name == "QTO") {  // the reader's kept command: \QTO{name}{\name…}
            std::size_t i = SkipBlanks(out, at + 4);
            const std::size_t kept = i < out.size() && out[i] == '{' ? BraceGroupEnd(out, i) : std::string::npos;
            if (kept != std::string::npos && macros_.count(std::string_view(out).substr(i + 1, kept - i - 2))) {
                const std::size_t open = SkipBlanks(out, kept);
                const std::size_t close = open < out.size() && out[open] == '{' ? BraceGroupEnd(out, open) : open;
                if (close != std::string::npos && close != open) {
                    out.replace(at, close - at, out.substr(open + 1, close - open - 2));
                    continue;
                }
            }
            at += 4;
            continue;
        }
        if (name == "verb") {
            // Verbatim text prints its characters: a macro's name in it is
            // no use of the macro (\hbox{\verb|a \at t|} in a display).
            std::size_t open = at + 5;
            if (open < out.size() && out[open] == '*') ++open;
            const std::size_t close = open < out.size() ? out.find(out[open], open + 1) : std::string::npos;
            at = close == std::string::npos ? out.size() : close + 1;
            continue;
        }
        if (name == "QTv" || name == "QTvs") {
            // The reader's verbatim text, \QTv{length}{characters}: counted,
            // since its braces need not pair.
            const std::size_t open = at + 1 + name.size();
            const std::size_t close = open < out.size() && out[open] == '{' ? out.find('}', open) : std::string::npos;
            std::size_t length = 0;
            bool counted = close != std::string::npos && close > open + 1 && close + 1 < out.size() && out[close + 1] == '{';
            for (std::size_t d = open + 1; counted && d < close; ++d) {
                counted = asciitext::IsDigit(out[d]);
                length = std::min(out.size(), length * 10 + static_cast<std::size_t>(out[d] - '0'));
            }
            at = counted ? std::min(out.size(), close + 2 + length + 1) : open;
            continue;
        }
        if (name == "expandafter") {
            // \expandafter\@gobble\string\name: the characters of the name
            // without its backslash (a manual's \cmd{\cite}, built on it,
            // prints "cite" after a backslash of its own).
            if (auto gobbled = NameWithoutEscape(out, at)) {
                // Characters of text: a control word before them does not take them in.
                if (IsCommandLetter(gobbled->first.front()) && EndsWithControlWord(std::string_view(out).substr(0, at)))
                    gobbled->first.insert(0, " ");
                out.replace(at, gobbled->second - at, gobbled->first);
                at += gobbled->first.size();
                continue;
            }
            at += 12;
            continue;
        }
        if (name == "string") {
            // \string makes the next token characters: a macro's name after
            // it is printed, not expanded (a manual's \string\section).
            std::size_t next = SkipBlanks(out, at + 7);
            if (next < out.size() && out[next] == '\\') next += 1 + std::max<std::size_t>(WordAt(out, next).size(), 1);
            else if (next < out.size()) ++next;
            at = std::min(next, out.size());
            continue;
        }
        if (name == "def" || name == "gdef" || name == "edef" || name == "xdef" || name == "let" || name == "newcommand" ||
            name == "renewcommand" || name == "providecommand") {
            // The name a definition gives is not a use of the macro (a second
            // definition of a known name).
            std::size_t i = SkipBlanks(out, at + 1 + name.size());
            if (i < out.size() && out[i] == '*') i = SkipBlanks(out, i + 1);
            if (i < out.size() && out[i] == '{') i = SkipBlanks(out, i + 1);
            const std::string_view defined = WordAt(out, i);
            at = defined.empty() ? at + 1 + name.size() : i + 1 + defined.size();
            continue;
        }
        const auto found = macros_.find(name);
        if (found == macros_.end()) {
            // A glossary entry's reference prints the entry's text, which
            // may hold the document's macros in turn.
            std::string entry;
            std::size_t end = 0;
            if (!glossary_.empty() && GlossaryText(out, at, name, entry, end)) {
                if (++expansions > kMaxExpansions) return false;
                out.replace(at, end - at, "{" + entry + "}");
                if (out.size() > kMaxLength) return false;
                continue;
            }
            at += 1 + name.size();
            continue;
        }
        if (++expansions > kMaxExpansions) return false;
        const Macro& macro = found->second;
        std::size_t i = at + 1 + name.size();
        std::string arguments[9];
        bool complete = true;
        int first = 0;
        if (!macro.parameters.empty()) {
            // \NewDocumentCommand's kinds: an optional argument not given is
            // its default (-NoValue- for o), a star not given \BooleanFalse.
            for (const Macro::Parameter& parameter : macro.parameters) {
                std::string& argument = arguments[first++];
                if (parameter.kind == 'm') {
                    if (!(complete = ReadArgument(out, i, argument))) break;
                    continue;
                }
                std::size_t b = i;
                if (parameter.blanksBefore)
                    while (b < out.size() && std::isspace(static_cast<unsigned char>(out[b]))) ++b;
                if (parameter.kind == 's') {
                    const bool star = b < out.size() && out[b] == '*';
                    argument = star ? "\\BooleanTrue" : "\\BooleanFalse";
                    if (star) i = b + 1;
                    continue;
                }
                if (parameter.kind == 'g' || parameter.kind == 'd') {
                    // An optional brace group, or an argument between the
                    // kind's two characters; -NoValue- when not given.
                    std::size_t end = std::string::npos;
                    if (parameter.kind == 'g' && b < out.size() && out[b] == '{') {
                        if (const std::size_t after = BraceGroupEnd(out, b); after != std::string::npos) end = after - 1;
                    } else if (parameter.kind == 'd' && b < out.size() && out[b] == parameter.open) {
                        end = DelimitedEnd(out, b, parameter.close);
                    }
                    if (end == std::string::npos) {
                        argument = kNoValue;
                    } else {
                        argument.assign(out, b + 1, end - b - 1);
                        i = end + 1;
                        if (parameter.open == '.' && parameter.close == '.') {
                            // A named variant sets its operator; one not declared stays as written.
                            const auto variant = macro.variants.find(argument);
                            if (!(complete = variant != macro.variants.end())) break;
                            argument = variant->second;
                        }
                    }
                    continue;
                }
                const std::size_t end = b < out.size() && out[b] == '[' ? BracketEnd(out, b) : std::string::npos;
                if (end != std::string::npos) {
                    argument.assign(out, b + 1, end - b - 1);
                    i = end + 1;
                } else {
                    argument = parameter.kind == 'o' ? std::string(kNoValue) : parameter.fallback;
                }
            }
            // A derivative of several variables (\diffp{F}{x,y}) is no one
            // fraction: its call stays as written.
            const bool derivative = macro.parameters.front().kind == 'd' && macro.parameters.front().open == '.';
            for (int k = 0; complete && derivative && k < macro.arguments; ++k) complete = !HoldsTopLevelComma(arguments[k]);
            first = macro.arguments;
        } else if (macro.optional) {
            // Given in brackets, or the default.
            const std::size_t b = SkipBlanks(out, i);
            const std::size_t end = b < out.size() && out[b] == '[' ? BracketEnd(out, b) : std::string::npos;
            if (end != std::string::npos) {
                arguments[0].assign(out, b + 1, end - b - 1);
                i = end + 1;
            } else {
                arguments[0] = macro.optionalDefault;
            }
            first = 1;
        }
        if (!macro.delimited.empty()) {
            // Matched against the definition's parameter text, as TeX does.
            ArgumentExtent matched[CommandScanner::kMaxArguments + 1];
            int end = 0;
            complete = MacroReader::MatchDelimitedCall(out.data(), static_cast<int>(i), static_cast<int>(out.size()), macro.delimited,
                                                       matched, end);
            for (int k = 0; complete && k < macro.arguments && matched[k].kind != ArgumentKind::kEnd; ++k) {
                const ArgumentExtent& e = matched[k];
                const bool group = e.kind == ArgumentKind::kBraced && out[static_cast<std::size_t>(e.start)] == '{';
                if (e.end >= e.start)
                    arguments[k].assign(out, static_cast<std::size_t>(e.start + (group ? 1 : 0)),
                                        static_cast<std::size_t>(e.end - e.start + 1 - (group ? 2 : 0)));
            }
            if (complete) i = static_cast<std::size_t>(end + 1);
            first = macro.arguments;
        }
        for (int k = first; k < macro.arguments && complete; ++k) complete = ReadArgument(out, i, arguments[k]);
        // The editor's blocks are never a macro's argument: the call stays
        // as written.
        for (int k = 0; k < macro.arguments && complete; ++k) complete = !EndsInEditorBlockName(arguments[k]);
        if (!complete) {
            // A call an expansion made whose arguments the text does not
            // give (a command's arguments TeX takes after a look ahead the
            // export left out): only TeX's reading of the whole text could
            // go on, so nothing is expanded.
            if (text.find("\\" + std::string(name)) == std::string::npos) return false;
            at += 1 + name.size();
            continue;
        }
        if (macro.arguments == 0) i = SkipBlanks(out, i);  // blanks after a control word belong to it
        std::string replacement;
        for (std::size_t b = 0; b < macro.body.size(); ++b) {
            const char c = macro.body[b];
            if (c == '#' && b + 1 < macro.body.size()) {
                const char d = macro.body[b + 1];
                if (d >= '1' && d < '1' + macro.arguments) {
                    // TeX read the body's control word before the argument
                    // came: a letter must not join it (\lvert#1 with z).
                    const std::string& argument = arguments[d - '1'];
                    if (!argument.empty() && IsCommandLetter(argument.front()) && EndsWithControlWord(replacement)) replacement += ' ';
                    replacement += argument;
                    ++b;
                    continue;
                }
                if (d == '#') ++b;
            }
            replacement += c;
        }
        // A conditional of the body that its arguments decide (\ifx\relax#1\relax,
        // \IfNoValueTF{#2}) prints its branch; a body that defines does not
        // run its conditionals now.
        if (HoldsConditional(replacement)) DecideScratchTests(replacement);
        if (HoldsConditional(replacement) && !Defining(replacement)) DecideConditionals(replacement, inMath);
        // A control word at the body's end must not run into a following letter.
        if (i < out.size() && IsCommandLetter(out[i]) && !replacement.empty() && EndsWithControlWord(replacement)) replacement += ' ';
        // Nor a letter the body starts with into a control word before it
        // (\mu, expanded from one macro, and s from the next).
        if (!replacement.empty() && IsCommandLetter(replacement.front()) && EndsWithControlWord(std::string_view(out).substr(0, at)))
            replacement.insert(replacement.begin(), ' ');
        out.replace(at, i - at, replacement);
        if (out.size() > kMaxLength) return false;
        // A command that looks at what follows it (\then[t] or \then)
        // takes its branch now that the text after it is there.
        // So does one that looks for a star (\@ifstar).
        if (!DecideNextCharacter(out, at)) DecideStar(out, at);
    }
    text = std::move(out);
    return true;
}

}  // namespace filtercore
