#include "TagTable.h"

#include <algorithm>
#include <cstdio>

#include "TextConvert.h"

namespace webemit {

int TagKindFromName(const std::string& name)
{
    static const std::map<std::string, int> kinds = {
        {"TEXT", kTagText},   {"STRUCTURE", kTagStructure},   {"LISTENV", kTagListEnv}, {"PARA", kTagPara},
        {"FIELD", kTagField}, {"THEOREMENV", kTagTheoremEnv}, {"ENV", kTagEnv},         {"NOTE", kTagNote}};
    const auto it = kinds.find(name);
    return it == kinds.end() ? kTagNone : it->second;
}

std::string ClassFromName(const std::string& name)
{
    std::string out;
    for (const char c : name) {
        if (c == ' ' || c == '_') out += '-';
        else if (c == '*') out += "-star";
        else out += c;
    }
    return out;
}

const TagTable& BuiltinTags()
{
    static const TagTable table = [] {
        struct Row {
            const char *name, *para, *block, *item, *cls;
            int kind, listType;
            const char* leadin = "";
        };
        const Row rows[] = {
            {"Body Text", "p", "", "", "", kTagPara, 0},
            {"verbatim", "pre", "pre", "", "", kTagVerbatim, 0},
            {"em", "em", "", "", "", kTagText, 0},
            {"large", "span", "", "", "large1", kTagText, 0},
            {"Large", "span", "", "", "large2", kTagText, 0},
            {"LARGE", "span", "", "", "large3", kTagText, 0},
            {"huge", "span", "", "", "huge1", kTagText, 0},
            {"Huge", "span", "", "", "huge2", kTagText, 0},
            {"bf", "strong", "", "", "", kTagText, 0},
            {"enumerate", "p", "ol", "li", "", kTagListEnv, 2},
            {"thebibliography", "p", "ol", "li", "thebibliography", kTagListEnv, 2},
            {"itemize", "p", "ul", "li", "", kTagListEnv, 1},
            // LaTeX's description list: each item's label is the term (dt)
            // of a definition list, its text the definition (dd).
            {"description", "p", "dl", "dd", "description", kTagListEnv, 3, "dt"},
        };
        TagTable t;
        for (const Row& r : rows) {
            TagEntry& e = t[r.name];
            e.name = r.name;
            e.paragraphElement = r.para;
            e.blockElement = r.block;
            e.itemElement = r.item;
            e.className = r.cls;
            e.firstParaClass = r.cls;
            e.kind = r.kind;
            e.listType = r.listType;
            e.leadinElement = r.leadin;
        }
        return t;
    }();
    return table;
}

namespace {

const std::string* Find(const SectionMap& values, const char* key)
{
    const auto it = values.find(key);
    return it == values.end() ? nullptr : &it->second;
}

void SetClass(TagEntry& e, const std::string& name)
{
    e.className = ClassFromName(name);
    if (e.firstParaClass.empty()) e.firstParaClass = e.className;
}

bool IsNoLeadin(const std::string& v) { return v == "#" || v == "\xB7"; }

}  // namespace

TagEntry BuildTagEntry(const std::string& name, const SectionMap& values)
{
    TagEntry e;
    if (const std::string* type = Find(values, "TAG_TYPE")) e.kind = TagKindFromName(*type);
    const auto builtin = BuiltinTags().find(name);
    if (builtin != BuiltinTags().end()) {
        e = builtin->second;
        e.name = name;
    }
    const std::string* leadin = Find(values, "TAG_LEADIN");
    switch (e.kind) {
    case kTagText:
        if (e.paragraphElement.empty()) {
            e.paragraphElement = "span";
            e.name = name;
            SetClass(e, name);
        }
        break;
    case kTagStructure: {
        e.name = name;
        const std::string* level = Find(values, "TAGLEVEL");
        e.level = level ? TextToInt(level->c_str()) : 1;
        if (e.paragraphElement.empty()) {
            e.paragraphElement = "h" + std::to_string(std::clamp(e.level, 1, 6));
            SetClass(e, name);
        }
        break;
    }
    case kTagPara:
        e.name = name;
        if (e.paragraphElement.empty()) {
            e.paragraphElement = "p";
            SetClass(e, name);
        }
        if (leadin) e.leadin = *leadin;
        break;
    case kTagEnv:
    case kTagField:
    case kTagTheoremEnv:
        e.name = name;
        if (e.paragraphElement.empty()) {
            e.blockElement = "div";
            e.paragraphElement = "p";
            e.leadinElement = "span";
            SetClass(e, name);
            e.firstParaClass = e.className + "-FirstPara";
        }
        if (leadin && !IsNoLeadin(*leadin)) e.leadin = *leadin;
        break;
    case kTagListEnv:
        if (!e.paragraphElement.empty()) break;
        e.name = name;
        e.paragraphElement = "p";
        if (Find(values, "LISTNUMBERING")) {
            e.listType = 2;
            e.blockElement = "ol";
            e.itemElement = "li";
        } else if (!Find(values, "LISTBULLETING")) {
            e.listType = 3;
            e.blockElement = "dl";
            e.itemElement = "dd";
            e.leadinElement = "dt";
            e.blockAttributes = "compact=\"true\"";
        } else {
            e.listType = 1;
            e.blockElement = "ul";
            e.itemElement = "li";
        }
        SetClass(e, name);
        break;
    default:  // 2, 7, 9, 10
        if (e.paragraphElement.empty()) {
            e.name = name;
            SetClass(e, name);
        }
        break;
    }
    return e;
}

}  // namespace webemit
