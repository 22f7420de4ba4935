// Tags of the screen-tag file as the HTML writer sees them: which elements
// and which CSS class a paragraph or text run of a tag is written with.
#pragma once

#include <map>
#include <string>

namespace webemit {

// Tag kinds; 2 is the built-in verbatim, 7 is never produced by the reader
// but counted among the block kinds, 10 is "no kind".
enum TagKind {
    kTagText = 0,
    kTagStructure = 1,
    kTagVerbatim = 2,
    kTagEnv = 3,
    kTagPara = 4,
    kTagField = 5,
    kTagTheoremEnv = 6,
    kTagBlock7 = 7,
    kTagListEnv = 8,
    kTagNote = 9,
    kTagNone = 10,
};

struct TagEntry {
    int kind = kTagNone;
    int listType = 0;  // 1 bulleted, 2 numbered, 3 description
    int level = 0;
    std::string name;
    std::string paragraphElement;
    std::string blockAttributes;
    std::string itemElement;
    std::string blockElement;
    std::string leadinElement;
    std::string className;
    std::string leadin;
    std::string extra;  // left empty by the reader
    std::string firstParaClass;
};

using TagTable = std::map<std::string, TagEntry>;
using SectionMap = std::map<std::string, std::string>;

// The kind of a TAG_TYPE name; kTagNone for an unknown one.
int TagKindFromName(const std::string& name);
// Blanks and "_" become "-", "*" becomes "-star".
std::string ClassFromName(const std::string& name);
// The tags whose elements the file cannot change.
const TagTable& BuiltinTags();
// The entry of section name from its key=value pairs.
TagEntry BuildTagEntry(const std::string& name, const SectionMap& values);
// Kinds written as a block of paragraphs (div with a first paragraph).
inline bool IsBlockKind(int kind) { return kind == kTagEnv || kind == kTagField || kind == kTagTheoremEnv || kind == kTagBlock7; }

}  // namespace webemit
