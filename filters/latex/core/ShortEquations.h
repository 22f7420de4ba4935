// The latex reader writes a displayed equation in a short form,
// \EQN{body}{label}; the writers read the full form with rows. Shared by
// every writer filter that parses paragraph tokens.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace filtercore {

// The end (after the closing brace) of the brace group that opens at
// `open`, or npos when it is not closed.
std::size_t BraceGroupEnd(std::string_view text, std::size_t open);
// The first position from i on that is no blank or tab.
std::size_t SkipBlanks(std::string_view text, std::size_t i);

// Rewrites each \EQN{body}{label} (a body that is not a number) to
// \EQN{0}{1}{label}{}{\RD{\CELL{body}}{1}{}{}{}}: kind 0, one row of one cell
// (a row without a number, type 0, when the body calls \nonumber or \notag).
void ExpandShortEquations(std::string& text);

// Rewrites each display written as TeX (\[ body \] or $$ body $$, or a
// display environment of LaTeX or amsmath) inside a
// command or environment the reader kept as written (\QTO{name}{...}, a
// theorem of a package's declaring, a class's exercise) to the full form
// \EQN{6}{1}{}{}{\RD{\CELL{body}}{1}{}{}{}}, so that a writer converts it
// as any display instead of setting its TeX as text. A display of several
// rows becomes one formula of one cell (aligned, gathered...),
// without its rows' labels and numbers. An in-line formula written as
// \( body \) there becomes $ body $, the form the writers read, unless the
// document's code gives \( a meaning of its own (inlineParens false). The cases package's numbered cases
// become one formula too, unless a case's words hold a reference and the
// writer's formulas cannot link (references false).
// A verbatim environment there (verbatim, Verbatim, lstlisting, or one of
// VerbatimEnvironmentList: the document's own, fancyvrb's
// \DefineVerbatimEnvironment) shows its lines as written: a display in it
// is no formula.
void KeptDisplaysAsEquations(std::string& text, bool references = true, bool inlineParens = true);

}  // namespace filtercore
