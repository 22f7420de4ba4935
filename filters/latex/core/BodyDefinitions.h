// The definitions and TeX switches a paragraph's body may hold (\newcommand,
// \def, \let, a register, \makeatletter, an \iffalse … \fi block): they set
// no text, and the exports read each definition where it stands, so that a
// call before it prints the meaning in force there.
#pragma once

#include <cstddef>
#include <string_view>

namespace filtercore {

// From text[at] (a backslash): the end of the definition or switch written
// there, TeX's prefixes before it included (\global\def, \long\def); npos
// when none starts there or it is not whole in the text (it is then left as
// it stands).
std::size_t BodyDefinitionEnd(std::string_view text, std::size_t at);

// Whether the control word (without its backslash) defines a command:
// \newcommand and its kin, \DeclareMathOperator, \NewDocumentCommand and
// its kin.
bool DefinesCommand(std::string_view word);

}  // namespace filtercore
