/*
 * Reads a profile file into a list of named sections and offers the small text helpers its callers
 * parse the lines with. ReadProfileSections copies each section's lines unsplit, and a caller then
 * passes them to SplitKeyValue, which trims both halves. Sections are appended to the caller's
 * vector, so what it already holds stays.
 */
#include "ProfileSections.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstring>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "ProfileFile.h"
#include "TextString.h"

namespace webemit {

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n\f\v";
    const std::size_t b = text.find_first_not_of(blanks);
    if (b == std::string::npos) return std::string();
    return text.substr(b, text.find_last_not_of(blanks) - b + 1);
}

bool EqualsNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

bool SplitKeyValue(const std::string& line, std::string& key, std::string& value)
{
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';') return false;
    // The first "=" splits, so "a = b=c" gives "a" and "b=c"; "=x" still returns true, with an
    // empty key.
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

bool ReadProfileSections(const std::string& path, std::vector<ProfileSection>& sections)
{
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    ProfileFile file(FileSpec(TextString(path.c_str())), true);
    if (!file.Open(ProfileFile::kOpenRead)) return false;
    int iterator = 0;
    TextString name;
    ByteBuffer buffer;
    while (file.NextSection(iterator, name, buffer)) {
        ProfileSection section;
        section.name = name.str();
        const char* data = buffer.GetData();
        const std::uint32_t size = buffer.GetLength();
        // Entries lie back to back, each ended by a zero byte: "A=1" at 0 moves pos to 4. strnlen
        // stops at the buffer's end.
        for (std::uint32_t pos = 0; data && pos < size;) {
            const std::size_t n = strnlen(data + pos, size - pos);
            if (n == 0) break;  // the empty entry ends the lines
            section.lines.emplace_back(data + pos, n);
            pos += static_cast<std::uint32_t>(n) + 1;
        }
        sections.push_back(std::move(section));
    }
    file.Close();
    return true;
}

}  // namespace webemit
