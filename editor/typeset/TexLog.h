// What a TeX pass wrote to its log: the first error and the line of the
// document where TeX met it.
#pragma once

#include <string>

namespace lw::typeset {

struct TexError {
    bool found = false;
    std::string message;  // the error line without its "! "
    int line = 0;  // the document line ("l.N"); 0 when TeX gave none
};

// Reads the first error of a log text.
TexError FirstTexError(const std::string& logText);
// Reads the log file; an unreadable or missing log has no error.
TexError FirstTexErrorOfFile(const std::string& logPath);

}  // namespace lw::typeset
