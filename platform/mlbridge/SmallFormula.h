// Small formulas converted in the caller's own process, as MathJax converts
// them, byte for byte: most formulas of a document are a letter, a letter
// with a script, a short sum or a number, and each costs MathJax little but
// a round trip to a converter process (and the first one, a process start).
//
// Only a strictly defined grammar is taken: ASCII letters and numbers; the
// signs + - = < > , ; : ! . ( ) [ ] | /; ^ and _ with a letter, a digit,
// a sign + or -, a symbol command or a braced group; primes; braced groups;
// Greek letters and a table of common symbol commands; \frac \dfrac \tfrac,
// \binom \dbinom \tbinom and \sqrt of such arguments, \sqrt with an index
// in brackets and TeX's \root..\of; amsmath's matrix environments (matrix,
// pmatrix, bmatrix, Bmatrix, vmatrix, Vmatrix) of such cells and the
// editor's own matrices of those kinds; the large operators sum, prod, int
// and their kin, and the named ones with limits (\lim \max \min \sup \inf
// \det \gcd \Pr); the spacing commands \, \: \; \! \quad \qquad and "\ ";
// one letter in \mathrm, \mathbf, \mathbb, \mathcal, \mathit, \mathfrak,
// \mathsf or \mathtt (or the editor's tagged run of those fonts); a short
// plain text in \text or \textrm; the accents \hat \vec \tilde \bar \check
// \dot \ddot \breve \acute \grave, \overline and \underline; \left and
// \right with parentheses, brackets, braces, bars, double bars and angle
// brackets. Anything else (another command, a character beyond ASCII, a
// line break, a comment, a double script, an unbalanced brace...) is
// refused, and the formula goes to MathJax as before.
#pragma once

#include <string>
#include <string_view>

namespace mlbridge {

// The formula as the converter receives it: an inline one with or without
// its dollars; a display as the editor's one-row equation, unnumbered or
// LaTeX's equation with its number (\EQN{6 or 0}{..}{..}{..}{\RD{\CELL{...}}
// {1}{}{}{}} or {2}{number}{}{}), or between dollars.
// prefix: the namespace prefix of the element names. On success the MathML
// MathJax writes for it (without the math element) is in `mathml`.
bool SmallFormulaMathML(std::string_view tex, bool display, const std::string& prefix, std::string& mathml);

}  // namespace mlbridge
