// The font table, colour table and style sheet at the head of the RTF
// file, built from the style sections, and the formatting text of every
// style that the paragraph and text-tag writers put before their text.
#pragma once

#include <map>
#include <string>

#include "DocumentMacros.h"
#include "EquationNumbers.h"

namespace rtfemit {

class Node;

struct RtfTableState {
    std::string fontTable;
    std::map<std::string, std::string> fontIndex;  // face -> "\fN"
    std::string colourTable;
    std::map<std::string, std::string> colourIndex;  // value -> "\cfN"
    std::string styleSheet;
    std::map<std::string, std::string> styleText;  // tag -> formatting and number
    int styleCounter = 0;  // never reset while loaded
    std::string preamble;
    filtercore::DocumentMacros macros;  // the preamble's own, for equation objects
    filtercore::InstalledPackageMacros installed;  // the loaded packages', for a formula refused
    // The code TeX reads before the body (the class's and packages'): the
    // arguments their own commands take and do not print.
    filtercore::DocumentCode documentCode;
    bool documentBegun = false;
    bool titleBlockAsked = false;  // whether the class's own title block was looked for
    std::string
        firstHeader;  // the first paragraph's header (its "<p ...>")  // what \AtBeginDocument prints is written (before the first paragraph)
    std::string classLine, packageLines;  // the document's \documentclass and \usepackage lines
    // The number of the theorem-like environment a paragraph begins, by
    // the paragraph's node (counted as the paragraphs came).
    std::map<const Node*, std::string> theoremNumbers;
    filtercore::EquationNumbering numbers;  // the export's equation numbers and labels
};

// The tables of the loaded library (process-wide).
RtfTableState& RtfTables();

// Font table, colour table and style sheet from StyleSections().
void RtfBuildTables();
// Theorem styles declared by "\newtheorem" lines of the preamble.
void RtfAddTheoremStyles();
// Characters of the ANSI code page that are not one byte below 255 in
// UTF-16 become "\uc0\uN ".
std::string RtfEncodeText(const std::string& text);
// "\redR\greenG\blueB" from "R:r G:g B:b" or "Rr,Gg,Bb"; "" otherwise.
std::string RtfColor(const std::string& value);
// The style text of a tag; a miss leaves the tag with an empty text.
const std::string& StyleTextOf(const std::string& tag);

}  // namespace rtfemit
