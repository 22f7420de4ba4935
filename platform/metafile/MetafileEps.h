// Encapsulated PostScript from a metafile file: the picture is played
// through our player onto a PDF page of its size (Qt's PDF writer keeps it
// as vectors), and Ghostscript's EPS writer, run with -dSAFER from an
// argument vector and a time limit, turns that page into the EPS file.
#pragma once

#include <string>

namespace lwp {

// Writes output (through a temporary file beside it) from the metafile
// file input; false with why otherwise (input not a whole metafile, no
// size, no Ghostscript, Ghostscript failing or taking longer than
// timeoutMs).
bool ConvertMetafileFileToEps(const std::string& input, const std::string& output, std::string* why, int timeoutMs = 45000);

}  // namespace lwp
