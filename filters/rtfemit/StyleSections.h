// The RTF filter's copy of the document's screen-tag file: one section per
// tag, with the "Defaults" section as the fallback for missing values.
#pragma once

#include <map>
#include <memory>
#include <string>

class FileSpec;

namespace rtfemit {

// Key -> value, ordered by byte comparison; holds "SECTIONNAME" too.
using StyleSection = std::map<std::string, std::string>;
using StyleSectionMap = std::map<std::string, std::unique_ptr<StyleSection>>;

// The sections of the export in progress (process-wide, one export at a time).
StyleSectionMap& StyleSections();

// Reads the file into StyleSections(); false when it cannot be opened.
// A section named "fkeys" (any case) is skipped; a repeated section name
// replaces the earlier section.
bool LoadStyleSections(const FileSpec& path);
// The tag's section (a trailing "*" dropped), else "Defaults", else null.
StyleSection* FindTagSection(const std::string& tag);
// A property with the "Defaults" fallback (null section: "Defaults"). Null
// without a "Defaults" section, and for "TAGLEVEL" when the section lacks it.
const char* GetProperty(const StyleSection* section, const char* key);
// Stores a copy of value; nothing when any of the three is null.
void SetProperty(StyleSection* section, const char* key, const char* value);

}  // namespace rtfemit
