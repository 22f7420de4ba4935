// The counter start values of a document typeset as part of a larger one
// (a document with a LaTeX parent): where its counters start, kept in slot
// 7 of the document information ("name:value,..." in the author's terms)
// and written as \setcounter lines at the end of its preamble (slot 5),
// below a marker line that every change rewrites.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace counterstart {

struct Counter {
    std::string name;
    std::uint16_t value = 0;
    bool operator==(const Counter&) const = default;
};
using CounterList = std::vector<Counter>;

// The resource texts the rules use (the strings 4607 to 4622).
struct Texts {
    std::string firstBare, laterBare;  // names of items given as bare numbers
    std::vector<std::string> standard;  // the standard counter names
    std::string defineCommand, theoremCommand;  // preamble commands that define counters (without "\")
    std::string marker;  // the marker line, with its line end
    std::string lineFormat;  // printf format of one line: name, start value
    static Texts FromResources();
};

// Counter names are bounded: a longer name is cut.
constexpr std::size_t kMaxName = 79;
// The text of a missing slot 7.
constexpr char kMissingList[] = "1,1";

// Slot 7's text as a list: "name:value" items and bare numbers (named by
// the texts), separated by ",".
CounterList ParseList(const std::string& slot, const Texts& texts);
// The names of the counters the preamble defines, in order (each once).
std::vector<std::string> DefinedCounters(const std::string& preamble, const Texts& texts);
// The list the list dialog shows: the list, then the standard names and
// the preamble's counters it lacks, at 1.
CounterList CompleteList(const CounterList& list, const std::string& preamble, const Texts& texts);

struct Rewritten {
    std::string preamble;
    std::string slot;
};
// The preamble kept up to its marker line, the marker and one line per
// counter; and slot 7's new text. first and second are the two values the
// author typed for the first two counters; a later counter at 1 is left out.
Rewritten Rewrite(const std::string& preamble, const CounterList& list, int first, int second, const Texts& texts);

}  // namespace counterstart
