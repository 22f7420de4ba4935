// LaTeX parent documents: a file may name the file that includes it, in one
// of its first five lines ("%WYRDATA{LaTeXparent=x,n,path}" or
// "\LaTeXparent{prefix;name}"). A document with a parent shows the chain of
// parent names in front of its own name in its title.
#pragma once

#include <string>

#include "FileSpec.h"
#include "TextString.h"

// The parentText text of the file's parent line and its form (A: the
// %WYRDATA form); false when none of the first five lines names a parent.
bool ReadLatexParentLine(const FileSpec& file, std::string& parentText, bool& formA);

// The parent file that the text of a %WYRDATA parent line ("x,levels,
// name.tex") names for the file, and the parent's name without extension;
// empty when the text names none.
FileSpec LatexParentFile(const FileSpec& file, const std::string& parentText, std::string* name = nullptr);

// Walks from the file to its top parent: file becomes the last parent found
// and the answer is the parents' names, outermost first, each followed by
// ",". A parent of the second form ends the walk.
TextString WalkLatexParents(FileSpec& file);
