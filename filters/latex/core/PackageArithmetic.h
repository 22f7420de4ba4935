// Arithmetic that packages do in TeX's macros, computed as they compute it,
// for the class code evaluator: the fixed-point numbers of the fp package
// (eighteen decimals, each result cut, not rounded, to them) and a count
// multiplied by a decimal factor as TeX scales a register (calc's \real).
// Each answer is none where the package would stop with an error (a
// division by zero, a number TeX cannot hold) or the text is no number:
// the caller then gives no answer either.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace filtercore {

// The operations of fp the evaluator follows, by the command's name
// without "FP": "add", "sub", "mul", "div" take two numbers; "round" and
// "trunc" a number and a count of decimals (0 to 18); "clip" one number.
// The answer is the text fp defines its result macro to: "-1.500000000000000000"
// (eighteen decimals) for the four operations, "2.35" for \FPround{2.345}{2},
// "1.5" for \FPclip{1.500}.
std::optional<std::string> FixedPointOperation(std::string_view operation, std::string_view first, std::string_view second = {});

// Whether fp has an operation of that name the evaluator follows.
bool IsFixedPointOperation(std::string_view operation);

// A count register's value times a decimal factor as TeX computes
// <factor><count register> for a length in scaled points (the factor's
// fraction rounded to 1/65536, the product cut towards zero): calc's
// \setcounter{c}{7 * \real{1.1}} gives 7. None past TeX's largest length.
std::optional<long> CountTimesDecimal(long count, std::string_view factor);

}  // namespace filtercore
