// Source lines of the portable LaTeX output: a finished paragraph's
// fragment is broken into lines of at most 78 columns at its marks, never
// letting a line end add a space to the typeset text, keeping comment
// regions commented and lines that begin with \index whole.
#pragma once

#include "OutputText.h"

namespace ltxport {

// Marks as this writer makes them: (forced, space allowed, comment toggle,
// line ends).
void AddMark(writerframe::OutputText& fragment, bool forced, bool spaceAllowed, bool commentToggle, int lineEnds);
void AddMarkToCurrent(bool forced, bool spaceAllowed, bool commentToggle, int lineEnds);

// Writes the fragment in braces into the current fragment; a line may end
// after the group, but only with a "%".
void WriteGroup(const writerframe::OutputText& group);

// Tag kinds of the paragraph grammar's tag table; kind 2 paragraphs keep
// their text and line ends as they are.
constexpr int kVerbatimTagKind = 2;

// Lays out the fragment in place.
void LayOutLines(writerframe::OutputText& fragment, int tagKind);

}  // namespace ltxport
