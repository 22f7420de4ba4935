// The settings file of the portable LaTeX filter ("ltxport.dat"), made
// from its template ("ltxport.tpl") with the \U block chosen by the author:
// with the macro kept the filter writes "\U{...}", otherwise a small rule.
#pragma once

#include <string>

namespace lw::typeset {

class PassSettings;

// The default macro lines of settings (751, 767) and (751, 768).
extern const char* const kUmacroBoxLine;
extern const char* const kUmacroKeepLine;

// Whether the \U switch can be offered: the template's folder (or, with
// only "ltxport.dat" there, its folder after the template was made as its
// copy) is writable and the template can be written. folder holds both.
bool PrepareUmacroTemplate(const std::string& folder);

// Writes "ltxport.dat" from the template with the keeping line active when
// keep is set, else the box line; the other line is commented out. Every
// other line outside the block is copied, line ends as CR LF. False on a
// failure (no template, a block without its end marker, a failed write):
// "ltxport.dat" is then a plain copy of the template.
bool RegenerateUmacroFile(const std::string& folder, bool keep, const std::string& keepLine, const std::string& boxLine);

// The OK step of the general typesetting settings for the \U switch: when
// the switch differs from (751, 766), stores it and regenerates the file
// with the lines of (751, 768) and (751, 767) (defaults when empty). False
// when nothing had to change or the regeneration failed.
bool ApplyUmacroSwitch(PassSettings& settings, const std::string& folder, bool keep);

}  // namespace lw::typeset
