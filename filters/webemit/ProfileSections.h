// The sections of a profile file in file order, as the HTML writer reads
// its screen-tag file, its configuration file and "cssGen.dat".
#pragma once

#include <string>
#include <vector>

namespace webemit {

struct ProfileSection {
    std::string name;
    std::vector<std::string> lines;  // comment and blank lines left out
};

// False when the file cannot be opened (or is no file).
bool ReadProfileSections(const std::string& path, std::vector<ProfileSection>& sections);
// A key=value line split and trimmed; false for a comment line or a line
// without "=".
bool SplitKeyValue(const std::string& line, std::string& key, std::string& value);
std::string Trim(const std::string& text);
bool EqualsNoCase(const std::string& a, const char* b);

}  // namespace webemit
