// The answers of TeX's file search kept for the program's run, one copy
// per process whichever library asks (the reader, an export filter, the
// editor itself).
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace filtercore {

struct TexFileAnswers {
    std::mutex mutex;
    // The working folder the answers were given in: a file found there is
    // no installed one, so a change of folder forgets them all.
    std::string workingFolder;
    std::map<std::string, std::optional<std::string>, std::less<>> paths;  // nullopt: not found
};

// The process's answers; hold the mutex while reading or changing them.
TexFileAnswers& KeptTexFileAnswers();

}  // namespace filtercore
