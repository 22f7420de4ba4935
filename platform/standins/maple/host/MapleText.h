// Text-level pieces of the engine host's Maple reading and writing that do
// not need the algebra: splitting a command into statements, rewriting the
// Maple names the algebra spells differently, and tidying printed output
// into the forms the editor's reply parser reads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lw::enginehost {

struct Statement {
    std::string text;  // without its terminator
    bool showResult = false;  // ended by ';' (or by nothing at the end)
};

// Splits at ';' and ':' outside brackets, strings, back-quoted names,
// comments ('#' to the end of the line) and proc/if/do/module bodies; ":="
// and "::" are not terminators. Empty statements are dropped.
std::vector<Statement> SplitStatements(std::string_view command);

// When the statement is `read <name>` (the name back-quoted or in double
// quotes), the file name; empty otherwise.
std::string ReadFileName(std::string_view statement);

// Maple input in the spelling the algebra reads: infinity is the positive
// one, linalg[f] and LinearAlgebra[f] are the plain functions (Determinant,
// MatrixInverse under their short names), Matrix is matrix, ** is ^.
std::string TranslateInput(std::string_view statement);

// Printed output in Maple's forms: "+infinity" standing alone is
// "infinity", "undef" is "undefined", the exponent of a float carries no
// '+', and no exponent has leading zeros.
std::string TidyOutput(std::string_view printed);

// A printed procedure on one line as Maple writes it: "x -> x^2",
// "(x, y) -> x*y", "proc(x) local y; ... end".
std::string ProcedureForm(std::string_view printed);

}  // namespace lw::enginehost
