#include "TexLog.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace lw::typeset {

TexError FirstTexError(const std::string& logText)
{
    TexError error;
    std::size_t at = 0;
    // An error line begins with "! " at the start of a line.
    while (at < logText.size()) {
        const std::size_t end = logText.find('\n', at);
        const std::size_t stop = end == std::string::npos ? logText.size() : end;
        if (stop - at >= 2 && logText.compare(at, 2, "! ") == 0) {
            error.found = true;
            error.message = logText.substr(at + 2, stop - at - 2);
            while (!error.message.empty() && (error.message.back() == '\r' || error.message.back() == ' ')) error.message.pop_back();
            // Leaves at on the line break, because the second loop starts each line at at + 1.
            at = stop;
            break;
        }
        at = stop + 1;
    }
    if (!error.found) return error;
    // The context lines follow; "l.N" names the line TeX was reading. A
    // later error does not count.
    while (at < logText.size()) {
        const std::size_t begin = at + 1;
        if (begin >= logText.size()) break;
        const std::size_t end = logText.find('\n', begin);
        const std::size_t stop = end == std::string::npos ? logText.size() : end;
        if (logText.compare(begin, 2, "! ") == 0) break;
        if (logText.compare(begin, 2, "l.") == 0) {
            // atoi stops at the first character that is no digit: "l.12 \foo" gives 12.
            error.line = std::atoi(logText.c_str() + begin + 2);
            break;
        }
        at = stop;
    }
    return error;
}

TexError FirstTexErrorOfFile(const std::string& logPath)
{
    std::ifstream in(logPath, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return FirstTexError(text.str());
}

}  // namespace lw::typeset
