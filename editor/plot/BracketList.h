// Comma-separated lists in square brackets or parentheses, as the plot's
// camera, light and text settings hold them ("[1,2,3]"). Groups in
// brackets, parentheses or braces nest: their commas do not cut.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Finds the first `closer` at the top level from `position`; an opening
// bracket skips its whole group (an unclosed one is stepped over), a closing
// bracket of another kind is passed over. False when the text ends first.
bool FindClosing(const std::string& text, std::size_t& position, char closer);

// Splits the list that opens at `position` ("[" or "(") into at most
// `expected` elements and moves `position` past its closer; without a
// bracket or its closer the rest of the text is one element. True when the
// list holds exactly `expected` elements.
bool SplitBracketedList(const std::string& text, std::size_t& position, std::vector<std::string>& elements, std::size_t expected);

// Three numbers in a bracketed list; all three are 0 unless it holds three.
bool ParseTriple(const std::string& text, std::size_t& position, double& x, double& y, double& z);
