// Names the reader and the writer recognise kinds of things by: document-
// information keys of \QQQ, class families (AMS-based, REVTeX 4), list,
// paragraph, verbatim and display-mathematics environments, arrays and
// matrices, the line that inputs the editor's macro file, and the document
// version number.
#pragma once

#include <string>
#include <string_view>

#include "TextString.h"

struct ArgumentExtent;

// FilterInfo slot (below 100) or front-matter code (100 and more) of a
// \QQQ key; 0 when the value is not kept.
int DocInfoKeyCode(const char* key, int length);

// 1 list, 2 itemize, 3 trivlist, 4 enumerate, 5 description,
// 6 thebibliography (and references when asked); 0 for any other name.
int ListEnvironmentKind(const char* name, bool references);

constexpr int kVerbatimEnvironmentCode = 34;
// "Body Text" 0, "Body Text" + A..J 1-10, quote 30, quotation 31,
// center 32, verse 33, flushleft 35, flushright 36; -1 for others.
int TextEnvironmentCode(const char* name, int length);

// The theorems the editor's own theorem options ("thms", "thmdefs") define:
// "\\newtheorem{name}{Title}" lines, for the reader's definitions and the
// writer's knowledge of which environments are theorems.
extern const char* const kDefaultTheoremLines[10];
// The name of such a line ("axiom"), empty for a line of another form.
std::string_view DefaultTheoremName(const char* line);
// The first of those codes that LaTeX builds as a list (quote onwards).
constexpr int kFirstListShapeCode = 30;
// 34 for verbatim, verbatim* and the document's own verbatim environments;
// -1 for others.
int VerbatimEnvironmentCode(const char* name, int length);
// The document's verbatim environments: entries each followed by "|"
// (collected by the writer's document head; emptied by its close).
TextString& VerbatimEnvironmentList();
// The environments that definitions in the text make verbatim-like, so
// that TeX reads their text as it stands (a \newenvironment whose opening
// code starts \verbatim or \Verbatim, fancyvrb's
// \DefineVerbatimEnvironment, listings' \lstnewenvironment), each
// followed by "|".
std::string VerbatimDefinitionNames(std::string_view definitions);
// Whether a paragraph's text ends in a comment block whose last line is a
// lone comment sign (the paragraph goes on into the environment after it).
bool EndsInCommentSign(std::string_view text);
// Whether a paragraph whose first character is `c` goes on as text after an
// environment TeX ends without a new paragraph (words or mathematics; a
// command, a comment or a group may start something else, e.g. a heading).
inline bool ContinuesAsText(char c) { return c != '\\' && c != '%' && c != '{' && c != '}'; }
// The same for the text that starts such a paragraph: a command that sets
// words (a font change, an accent, a short verbatim) goes on as they do;
// any other (a \label, an \index, a skip, a heading) may not.
bool ContinuesAsText(std::string_view text);

// The end of the group opened at text[open] (a backslash takes the
// character after it); npos when it does not close.
std::size_t GroupEnd(std::string_view text, std::size_t open);
// The control word at text[at] (a backslash), without the backslash, its
// letters those of a package's code (with @); for a control symbol its one
// character; empty at the text's end.
std::string_view ControlWordAt(std::string_view text, std::size_t at);
// The position of the first character from i on that is not a blank, a
// tab or a line end.
std::size_t SkipBlanks(std::string_view text, std::size_t i);
// How a paragraph that goes on after an environment, with no empty line
// between (TeX does not indent it), begins: a lone comment sign ahead of
// the \noindent sets it apart from a \noindent of the user's own, so the
// writer joins it to the environment again.
inline constexpr std::string_view kGoesOnAfterEnvironment = "\\QCOM{00003}{%\r\n}\\noindent ";
// The same where the paragraph begins with a command rather than text (a
// \noindent before it could begin a paragraph of its own), right after the
// environment's end or after comment lines there: the paragraph is written
// right after the end again, as it stood.
inline constexpr std::string_view kGoesOnAsWritten = "\\QTO{goes on}{}";
// How a verbatim paragraph that begins an environment of its own begins
// (its text cannot begin so: a backslash in it is written escaped). After
// an empty line, which TeX sets apart with more space than a line end, and
// which the writer otherwise leaves out before a verbatim environment:
inline constexpr std::string_view kVerbatimAfterEmptyLine = "\\QTO{par}{}";
// Inside a shaping environment (quote, flushleft, ...) whose paragraphs
// before it were read with the shape as their tag: the shape made an
// environment level at the listing goes on from them, one environment,
// ahead of any other mark:
inline constexpr std::string_view kVerbatimGoesOnInShape = "\\QTO{shape}{}";
// Right after another verbatim or shaping environment of the same name,
// which the writer otherwise joins to it, with no empty line between:
// "\QTO{verbatim}{}", "\QTO{center}{}".
std::string SameEnvironmentAgainMark(std::string_view name);
// What stands after a verbatim-like environment's name on its \begin line
// (the arguments it declares), kept as written after the marks above:
// "\QTO{arguments}{" + the text + "}".
inline constexpr std::string_view kVerbatimArgumentsMark = "\\QTO{arguments}{";
// The tag a paragraph token's header names ("" without one).
std::string_view HeaderTag(std::string_view token);
// Whether paragraphs of the tag are written as an environment of their own
// (a shape environment, a verbatim one, an indented body text), which the
// writer sets apart from what follows with an empty line.
bool TagSetsEnvironment(std::string_view tag);
// Whether the text holds the control word ("\\title", not "\\titlepage").
bool HasControlWord(std::string_view text, std::string_view word);

// Whether the text contains an entry of "AMSBasedStyles"; with skip set the
// text is taken from the start of the second argument (the class argument
// of a \documentclass or \documentstyle line) onward.
bool IsAMSBasedClass(const char* text, int length, const ArgumentExtent* arguments, bool skip);
// Whether the text contains an entry of "REVTeX4Style".
bool IsREVTeX4Class(const TextString& text);

bool IsCasesOrMatrix(const char* name, int length);
bool IsArrayEnvironment(const char* name, int length, bool includeMatrices);

constexpr int kNoDisplayMath = 18;
// 0 equation ... 14 split; 18 for any other name.
int DisplayMathKind(const char* name, int length);
bool IsDisplayMath(const char* name, int length);
// Null outside 0-14.
const char* DisplayMathName(int kind);

// Whether the text inputs the editor's macro file ("\input{wyrlatex}" or
// "\inputwyrlatex" once blanks and control characters are left out).
bool IsPreambleMacroInput(const char* text, int length);

// major * 100 + minor, results below 400 become 351.
int ParseVersionNumber(const TextString& text);
