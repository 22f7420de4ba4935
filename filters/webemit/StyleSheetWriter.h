// Writes the CSS style sheet of a document from its screen-tag file and
// fills the tag table the paragraph translation chooses elements from.
#pragma once

#include <map>
#include <string>

#include "CssTranslation.h"
#include "TagTable.h"

namespace webemit {

// A rule target: a bit with an empty class, or 0 with a class name.
struct RuleKey {
    int target = 0;
    std::string className;
    bool operator<(const RuleKey& o) const
    {
        if ((target == 0) != (o.target == 0)) return target != 0;
        if (target != o.target) return target < o.target;
        return className < o.className;
    }
};

struct CssRule {
    std::string selector;
    std::string declarations;
    int count = 0;
    void Add(const std::string& declaration);
};

class RuleSet {
public:
    std::map<RuleKey, CssRule> rules;
    // The first of environment, listItem, normal with a selector; 0 for none.
    int PrimaryTarget() const;
    const CssRule* Rule(int target) const;
    // The rule of target (created for a named target); null when a bit
    // target has no rule with a selector.
    CssRule* Target(const RuleKey& key);
    std::string Text() const;
};

RuleSet BuildSelectors(const std::string& prefix, const TagEntry& entry);

class StyleSheetWriter {
public:
    // cssPath empty: no style sheet is written, the tag table is still
    // filled. programFolder holds "cssGen.dat" when there is one.
    StyleSheetWriter(const std::string& screenTagPath, const std::string& cssPath, TagTable* tags, const std::string& programFolder);
    ~StyleSheetWriter();
    StyleSheetWriter(const StyleSheetWriter&) = delete;
    StyleSheetWriter& operator=(const StyleSheetWriter&) = delete;

    // False only when the screen-tag file cannot be read.
    bool WriteStyleSheet();
    // The style sheet text written (also without a file).
    const std::string& Text() const { return text_; }

private:
    void WriteTagRules(const std::string& name, const std::vector<std::string>& lines);
    void WriteDefaultsRules(const std::vector<std::string>& lines);
    void WriteNestedFontSizes();
    void NestedRules(const AttributeTranslation& t);
    void AddDeclarations(const SectionMap& values, RuleSet& rules, const TagEntry& entry, const std::string& context);
    void AddBoxModel(const SectionMap& values, RuleSet& rules, const TagEntry& entry);
    std::string RatioDeclarations(const std::string& outer, const std::string& inner, const AttributeTranslation& t) const;
    std::string FileValue(const std::string& section, const std::string& key) const;
    SectionMap& ReadValues(const std::string& name, const std::vector<std::string>& lines);

    std::string screenTagPath_;
    std::string cssPath_;
    TagTable* tags_;
    std::map<std::string, SectionMap> sections_;
    // The file's own values, for the nested rules: the last section of a name.
    std::map<std::string, SectionMap> fileValues_;
    CssTranslator translator_;
    std::map<std::string, RuleSet> nested_;
    std::string text_;
};

// The style sheet of screenTagPath: its text, and the tag entries into tags.
// Used by the head writer; the file is written through a temporary file.
bool WriteStyleSheetFile(const std::string& screenTagPath, const std::string& cssPath, TagTable* tags, const std::string& programFolder);

}  // namespace webemit
