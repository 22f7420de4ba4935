// Formulas as Office Math in RTF control words ("{\mmath{\*\moMath ...}}"),
// for the places where a word processor drops an embedded equation object
// (LibreOffice drops every object in a table cell, but keeps the Office
// Math there). The formula is read from the equation data the equation
// library made for the object (format version 3), so that what a formula
// is stays one rule: the library's reading of its TeX.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rtfemit {

// "{\*\moMath ...}" for the equation data (the bytes of an "Equation
// Native" stream after its header); empty when the data holds a record or
// template this writer cannot carry, or is cut short.
std::string OfficeMathFromEquationData(const std::vector<std::uint8_t>& data);
// The same for the data as hexadecimal digits (as the library hands it).
std::string OfficeMathFromHex(std::string_view hex);

// The Office Math group of a formula: its "{\*\moMath ...}" and, for
// readers without Office Math, what stands for it otherwise (an equation
// object, a picture or the TeX text), which readers of Office Math skip.
std::string OfficeMathGroup(const std::string& oMath, const std::string& fallback);

}  // namespace rtfemit
