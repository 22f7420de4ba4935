/*
 * Fills one process-wide map of sections from a profile and answers property lookups from it, with
 * Defaults filling the gaps. Loading has to come first. The lookups hand out raw pointers into the
 * map, which go stale when a section of the same name is loaded again. Nothing here empties the
 * map, so a second load adds to the first.
 */
#include "StyleSections.h"

#include <strings.h>

#include "FileSpec.h"
#include "ProfileFile.h"
#include "TextString.h"

namespace rtfemit {

namespace {

const char* kDefaults = "Defaults";

StyleSection* DefaultsSection()
{
    const auto it = StyleSections().find(kDefaults);
    return it == StyleSections().end() ? nullptr : it->second.get();
}

}  // namespace

StyleSectionMap& StyleSections()
{
    static StyleSectionMap sections;
    return sections;
}

bool LoadStyleSections(const FileSpec& path)
{
    ProfileFile file(path, true);
    if (!file.Open(ProfileFile::kOpenRead)) return false;
    int iterator = 0;
    TextString name;
    std::int32_t offset = 0;
    while (file.NextSectionAt(iterator, name, offset)) {
        if (strcasecmp(name.c_str(), "fkeys") == 0) continue;
        // SECTIONNAME goes in before the entries are read, so an entry with that key in the
        // profile replaces it.
        auto section = std::make_unique<StyleSection>();
        (*section)["SECTIONNAME"] = name.c_str();
        std::int32_t entry = offset;
        TextString key, value;
        while (file.NextKeyValue(name, entry, key, value)) {
            key.Trim();
            value.Trim();
            if (key.IsEmpty() || value.IsEmpty()) continue;
            (*section)[key.c_str()] = value.c_str();
        }
        StyleSections()[name.c_str()] = std::move(section);
    }
    file.Close();
    return true;
}

StyleSection* FindTagSection(const std::string& tag)
{
    std::string name = tag;
    if (!name.empty() && name.back() == '*') name.pop_back();
    const auto it = StyleSections().find(name);
    if (it != StyleSections().end()) return it->second.get();
    return DefaultsSection();
}

const char* GetProperty(const StyleSection* section, const char* key)
{
    const StyleSection* defaults = DefaultsSection();
    if (!section) section = defaults;
    if (!section || !key) return nullptr;
    const auto it = section->find(key);
    if (it != section->end() && !it->second.empty()) return it->second.c_str();
    if (std::string_view(key) == "TAGLEVEL") return nullptr;
    if (!defaults) return nullptr;
    const auto d = defaults->find(key);
    // A key that Defaults lacks too gives "", not null, so callers can tell it from a missing
    // Defaults section.
    return d == defaults->end() ? "" : d->second.c_str();
}

void SetProperty(StyleSection* section, const char* key, const char* value)
{
    if (section && key && value) (*section)[key] = value;
}

}  // namespace rtfemit
