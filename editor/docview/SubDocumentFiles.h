// A sub-document as its dialog describes it, and the parent line at the
// head of its file: "%WYRDATA{LaTeXparent=" up "," levels "," parent "}",
// up being how many folders the sub-document lies below the top document
// of the chain, levels how many below its parent, parent the parent's file
// name.
#pragma once

#include <string>

struct SubDocumentSpec {
    std::string caption;
    std::string name;  // without extension
    std::string folder;  // without a trailing separator
    std::string parentPath;  // the parent document's file
    bool exclude = false;

    // The folder, the name and the sub-document extension.
    std::string Path() const;
    // The top document's folder (with a trailing separator): as many
    // levels above the parent's folder as the parent's own parent line
    // says, else the parent's folder.
    std::string TopFolder() const;
    // The path relative to the top folder, with "/" and "../".
    std::string InputName() const;
    std::string ParentLine() const;
};

// Puts line in place of the file's first parent line (a file without one
// gets it on top), through a temporary copy: true when done or when the
// file cannot be opened; false when the file is read-only or the copy
// cannot be written (the file then stays as it was).
bool ReplaceParentLine(const std::string& file, const std::string& line);
