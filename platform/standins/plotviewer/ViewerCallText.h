// The lines the editor and the plot viewer exchange for the viewer's view
// values: one call or answer a line, its fields separated by tabs.
#pragma once

#include <string>
#include <vector>

namespace plotviewer {

inline std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == '\t') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

}  // namespace plotviewer
