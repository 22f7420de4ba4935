// The equation library "eqbridge.so": the RTF export filter loads it from the
// program folder and finds these three entry points by name. It turns the
// TeX of one formula into the binary equation data of an "Equation.3"
// object and hands that data back as lower-case hexadecimal digits through
// the output callback (codes below 1000); codes from 1000 on carry messages.
#pragma once

#include <cstdint>

extern "C" {

// Receives the library's output: a code and a zero-terminated text.
// Codes below 1000: hexadecimal equation data, to be appended in order.
// Codes 1000 and above: a message (why a formula was not converted).
typedef int (*EqBridgeOutput)(int code, const char* text);

// The conversion argument block: the paragraph's font size in half-points
// (0 at initialisation), then three values the caller passes through.
struct EqBridgeArguments {
    std::int32_t fontSize;
    std::int32_t values[3];
};

// folder: the program folder with its trailing separator; prefix: "mml:";
// reserved: 0; text: the caller's equation text; kind: the equation kind.
// Answers 0 when the library is ready.
typedef int (*EqBridgeInitialize)(const char* folder, const char* prefix, int reserved, const char* text, int kind,
                                  const EqBridgeArguments* arguments);

// tex: a modifiable zero-terminated copy of the formula's TeX ("$...$" for
// an inline formula, the editor's "\EQN..." or "\MATRIX..." markup for a
// display). Delivers the equation data, or nothing when the formula cannot
// be converted. The answer carries no meaning for the caller.
typedef int (*EqBridgeConvert)(char* tex, EqBridgeOutput output, const EqBridgeArguments* arguments);

}  // extern "C"

// Message codes of the library (the caller ignores them).
inline constexpr int kEqBridgeDataCode = 0;
inline constexpr int kEqBridgeRefusedCode = 1001;
