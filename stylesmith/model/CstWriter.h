// The screen-tag file (".cst") of a style, through which the editor shows
// the style's tags, and the shell document (".shl") new documents start from.
#pragma once

#include <string>

class StyleItemSet;

// Brings the screen-tag file of the style saved at stylePath up to date in
// the screen-tag folder; starts it as a copy of the standard file. Silent.
void WriteCstFile(const std::string& stylePath, StyleItemSet& style);
// The colour text of a text tag ("R:1 G:2 B:3") in the tag file's form.
std::string ScreenColorToTagColor(const std::string& text);
// Writes the shell document of the style into the shells folder.
void WriteShellFile(const std::string& shellName, const std::string& stylePath, StyleItemSet& style);
