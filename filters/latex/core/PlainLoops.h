// pgf's \foreach over a list written out in the text: the loop prints its
// body once for each item, the loop's variables standing for the item's
// parts (a picture's labels drawn at each of a list of anchors).
#pragma once

#include <string>

namespace filtercore {

// Writes out each \foreach of TeX text whose list is given as it stands
// ("\foreach \a/\b in {north/above, south/below} \draw ... node[\b]
// {\a};", the body a group or one path up to its ";"): the body once per
// item, in order, each variable (a control word) replaced by its part of
// the item. A loop with options ([count=\i]), a list of ranges ("1,...,9")
// or held in a macro, items whose parts do not match the variables, or a
// result past a bound stays as written (only TeX can say what it
// prints). Formulas and verbatim text are left alone. Whether any loop
// was written out.
bool WriteOutPlainLoops(std::string& tex);

}  // namespace filtercore
