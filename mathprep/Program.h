// The mathprep run: command line, format file, input document, output.
#pragma once

#include <string>
#include <vector>

namespace mathprep {

// Runs mathprep with the arguments after the program name; returns the
// exit code.
int RunMathprep(const std::vector<std::string>& args);

// Runs the engine over a format text and a document text held in memory
// (the tests, the benchmarks and the fuzz target); returns the output text.
// The definitions written go to *definitions when it is given.
std::string RunOnTexts(const std::string& format, const std::string& document, std::string* definitions = nullptr,
                       const std::string& inputName = "doc.tex");

}  // namespace mathprep
