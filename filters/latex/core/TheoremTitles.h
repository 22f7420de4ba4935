// The title LaTeX heads a theorem-like environment with, for the
// declarations the reader does not read itself: \declaretheorem (thmtools)
// gives its name= or title= option, else the environment's name with a
// capital. Shared by the writers that print the head of such an
// environment kept as written.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace filtercore {

// None when the preamble does not declare the name so.
std::optional<std::string> DeclaredTheoremTitle(std::string_view preamble, std::string_view name);

// Whether a proof environment is the theorem package's, which heads it
// "Proof." (an AMS class, or amsthm loaded).
bool ProofsHeaded(std::string_view classLine, std::string_view packageLines);

// Whether an environment kept as written prints nothing: the comment
// environment of the comment or verbatim package, or one the preamble
// declares with the comment package's \excludecomment.
bool DiscardedEnvironment(std::string_view name, std::string_view packageLines, std::string_view preamble);
// Takes each such environment kept as written (\QTO{comment}{...}) out of a
// paragraph's token text.
void DropDiscardedEnvironments(std::string& text, std::string_view packageLines, std::string_view preamble);

}  // namespace filtercore
