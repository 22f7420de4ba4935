// Lengths in the body of a document: an assignment of one of TeX's length
// registers ("\parindent 0pt", "\tabcolsep=2pt", "\advance\parskip by 1pt")
// or a skip by a length ("\vskip 2mm", "\kern-1pt") sets no text, its
// length included. The reader keeps such a command with its length as
// written; the exports print nothing of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace filtercore {

// Whether the control word (with its backslash) is a length register of
// TeX or of LaTeX's kernel and standard classes (\parindent, \baselineskip,
// \tabcolsep, \leftmargini...). Registers a class or package allocates are
// asked of its code (DocumentCode::AllocatesLength).
bool IsKernelLengthRegister(std::string_view command);

// Whether the control word is a primitive or plain TeX command that takes a
// length after it and sets nothing of it as text (\vskip, \hskip, \kern,
// \mskip, \mkern, \hglue, \vglue).
bool TakesLengthAfter(std::string_view command);

// Whether the control word is one of TeX's integer parameters a document
// may set in its text (\hangafter, \tolerance) or \penalty: a number
// follows it.
bool IsIntegerParameter(std::string_view command);

// The LaTeX commands whose arguments are a length register and a length,
// or a register and text measured (\setlength, \addtolength, \settowidth):
// they print nothing.
bool IsLengthCommand(std::string_view command);

// Where the length after a register or a skip command ends in text (at is
// just after the command's name): TeX's syntax of a length, an optional
// "=", a number and unit or a register, "plus" and "minus" parts, and the
// blank TeX takes after it. After \advance (at just after "\advance"): the
// register, an optional "by" and the length. number: a number (no unit)
// follows instead (IsIntegerParameter). at when none follows.
std::size_t LengthEnd(std::string_view text, std::size_t at, bool advance = false, bool number = false);

// Whether the TeX a reader kept as written is one such assignment or skip
// and nothing else: a length command with its arguments, or a control word
// and a length after it (one that holds a number, or after a register or
// skip command of the lists above: "\string\label" assigns nothing). Such
// kept TeX prints nothing.
bool IsLengthAssignment(std::string_view kept);

// Whether such kept TeX is a horizontal space in a line of text (\hskip,
// \hglue, \kern) as wide as a blank between words, or wider: the words
// on either side of it read apart, as a blank. A space thinner than that,
// or a negative one, joins them.
bool SetsBlank(std::string_view kept);

// In TeX text a document's macro brought in (a logo made of letters moved
// by \kern and \lower), each skip by a length and each lift (\raise,
// \lower, \moveleft, \moveright) with its length is kept as written
// (\QTO{kern}{\kern-.1em}), as the reader keeps those of the text: the
// length is no text. Formulas, verbatim text and commands kept already
// stay as they are.
void KeepLengthsWithTheirCommands(std::string& tex);

}  // namespace filtercore
