// Finished formulas: converted to MathML through the mlbridge library, kept
// as TeX, or dropped, as the formula's route says.
#pragma once

#include <string>
#include <vector>

namespace mathprep {

void BeginInlineMath();
void BeginDisplayMath();
void ConvertInlineMath();
void ConvertDisplayMath();
void ConvertPlainMath();
bool LoadMathMLLibrary();
// Formulas are handed to a converter that takes many at once in batches;
// this converts those still waiting and puts their MathML in place. Called
// before the lists are written.
void FinishFormulas();

// The folder the library is loaded from (the program's own by default).
void SetMathMLLibraryFolder(const std::string& folder);

// Counts of the run, for the program's summary and the tests.
struct FormulaStats {
    int converted = 0;  // came back as MathML
    int kept = 0;  // route "pass"
    int dropped = 0;  // any other route
    int unconverted = 0;  // route "kqv" but the converter was not there
    int withErrors = 0;  // converted, with a message from the converter
    int empty = 0;  // only its delimiters: nothing to convert
    int nested = 0;  // inside another formula: kept as TeX there
};
extern FormulaStats g_formulaStats;
void ResetFormulas();
// Whether the converter lacks the command \name (it shows it as an unknown
// command): asked of the converter itself once per name and run. False when
// no converter is loaded.
bool ConverterLacksCommand(const std::string& name);
// Asks the converter about all these commands at once, so that the calls
// of ConverterLacksCommand for them that follow need no round trip each.
void AskConverterAboutCommands(const std::vector<std::string>& names);

}  // namespace mathprep
