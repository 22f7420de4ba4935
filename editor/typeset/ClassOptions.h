// The option groups of a LaTeX class or package, read from an option
// description file, and the option text they edit: a comma-separated list
// of option names in which choosing an option adds its value and leaving it
// removes it, while options typed by hand stay where they are.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace lw::typeset {

struct ClassOption {
    std::string label;
    std::string value;
    bool hasLabel = false;
    bool chosen = false;
};

struct ClassOptionGroup {
    std::string label;
    bool hasLabel = false;
    bool multiple = false;
    std::vector<ClassOption> options;
};

// The groups of the section "[name]" of a description file; none when the
// name is empty or the file has no such section. Options whose value is one
// of the pieces of optionText start chosen.
std::vector<ClassOptionGroup> ReadClassOptions(std::istream& file, const std::string& name, const std::string& optionText);

// The author changed the selection of a group's options to selected
// (indexes). A single-choice group keeps only the option that became
// chosen. Returns false when nothing changed; otherwise the text is rebuilt.
bool ChangeSelection(ClassOptionGroup& group, const std::vector<int>& selected, std::string& optionText);

}  // namespace lw::typeset
