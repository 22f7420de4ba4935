// Pictures and equation objects: formulas and graphics frames become RTF
// pictures that the host renders, and each formula the equation library
// converts is wrapped into an embedded "Equation.3" object around its
// picture, so that a word processor can edit it.
#pragma once

#include <cstdint>
#include <string>

#include "NodeTree.h"
#include "platform/standins/eqbridge/EqBridge.h"

struct FilterOptions;

namespace rtfemit {

// The options record of the export being opened (null: none).
void RtfSetFilterOptions(FilterOptions* options);

// The equation library's three entry points, of the types the library
// declares (a call through a pointer of another type is undefined).
using EquationOutputProc = EqBridgeOutput;
using EquationInitializeProc = EqBridgeInitialize;
using EquationConvertProc = EqBridgeConvert;
struct EquationEntryPoints {
    EquationInitializeProc initialize = nullptr;
    EquationConvertProc convertInline = nullptr;
    EquationConvertProc convertDisplay = nullptr;
};

// Loads "eqbridge.so" from the program's folder and initialises it; false
// when it is missing, lacks "Initialize" or that fails.
bool RtfLoadEquationLibrary();
// The folder of the running program, with a trailing "/" (empty when it
// cannot be told).
std::string ProgramFolder();
// Uses the given entry points as the loaded library (null initialize:
// none) and initialises them; for hosts and tests that carry their own.
bool RtfUseEquationEntryPoints(const EquationEntryPoints& entries);
void RtfReleaseEquationLibrary();

// Replaces the "\FRAME" commands in a paragraph's child list by "GRAPHIC"
// nodes holding their rendered pictures.
void RtfConvertFrames(Composite* list);
// The RTF for one formula (TeX source; "$..." is inline). A display with a
// number is centred on a tab stop with its number at the right of the text.
void RtfWriteFormula(std::string& out, const std::string& tex, int fontSize, const std::string& number = {});

// Pieces, exposed for their tests.
std::string BlipKeyword(const std::string& extension);
std::string ForceDisplayPict(const std::string& special);
std::string RtfPictureFileToHex(const std::string& path);
// The "{\object...}" group around a picture group for kind and equation data.
std::string EquationObjectGroup(int kind, const std::string& hex, const std::string& pictureGroup);

}  // namespace rtfemit
