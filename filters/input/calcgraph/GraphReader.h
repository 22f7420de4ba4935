// The reader of the second calculator family's text files: a function, a
// program or a matrix, the whole file one paragraph. Names written between
// backslashes become LaTeX commands and E exponents powers of ten.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "InputShell.h"

namespace lwinput {

class GraphReader {
public:
    enum Kind { kFunction = 0, kProgram = 1, kMatrix = 2 };

    // Opens the file and decides the kind from its first non-empty line
    // (that line is consumed). False when the file does not open.
    bool Open(const FileSpec& path);
    bool IsOpen() const { return file_ != nullptr; }
    // The whole rest of the file as one token (code 0 once at the end).
    TokenRecord* ReadAll(TokenFrame& frame);

    Kind kind() const { return kind_; }

private:
    void AddRow(const std::string& line);
    std::string MatrixText() const;

    std::unique_ptr<TextFile> file_;
    Kind kind_ = kMatrix;
    std::string head_;
    std::vector<std::string> cells_;
    int rows_ = 0;
    int columns_ = 0;
    bool rectangular_ = true;
};

// The special names between backslashes closed with a space, and numbers
// with a capital E exponent written as powers of ten.
std::string ConvertGraphLine(std::string text);

}  // namespace lwinput
