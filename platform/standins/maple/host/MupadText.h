// The engine host's MuPAD side: MuPAD statements are rewritten into the
// host's own (Maple) reading before the algebra sees them, and the printed
// results are rewritten into MuPAD's spelling before they go back. The
// algebra, its output forms and its errors are the Maple side's; only the
// words differ.
#pragma once

#include <string>
#include <string_view>

namespace lw::enginehost {

// One MuPAD command (statements ended by ';' or ':') in the host's reading:
// library-qualified names ("linalg::det") by the host's names, PI, E,
// DIGITS, TRUE/FALSE/UNKNOWN, hold(f), testtype/bool, "delete a, b" and
// fread("file"); the settings statements of the kernel client
// ("Pref::...(..)") do nothing.
std::string MupadToHostInput(std::string_view command);

// A printed result in MuPAD's words: PI, TRUE, FALSE, gamma, zeta, sign,
// fact, surd, the Bessel functions in lower case.
std::string HostToMupadOutput(std::string_view printed);

}  // namespace lw::enginehost
