// Translation of screen-tag keys into CSS declarations: a table of rows,
// built in or read as a whole from "cssGen.dat" beside the program.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "TagTable.h"

namespace webemit {

// Rule targets of a tag (bits); a named target is (0, class name).
enum CssTarget {
    kTargetNormal = 1,
    kTargetMath = 2,
    kTargetEnvironment = 4,
    kTargetListItem = 8,
    kTargetLeadin = 16,
    kTargetFirstPara = 32,
};

enum CssValueKind {
    kStringValue = 0,
    kColorValue = 1,
    kLengthValue = 2,
    kFontSize = 3,
    kFontName = 4,
    kFontSlant = 5,
    kTextAlign = 6,
    kLeadinValue = 7,
    kConstValue = 8,
    kFontRelativeLength = 9,
};

enum CssFlags {
    kOutputRelativeRatio = 1,
    kOutputFontRelativeInEx = 2,
    kOutputFontRelativeInEm = 4,
    kMandatoryForOuterLevel = 4096,
};

struct AttributeTranslation {
    std::string key;
    std::vector<std::string> formats;
    std::vector<std::pair<int, std::string>> targets;
    int valueKind = kStringValue;
    int flags = 0;
    std::string referenceKey;
    std::string defaultValue;
};

using TranslationTable = std::map<std::string, AttributeTranslation>;

// One comma-separated field from position pos (moved past it); false when
// there is none. Quotes stay in the field.
bool SplitCsvField(const std::string& text, std::size_t& pos, std::string& field);
void ParseTranslationRow(AttributeTranslation& row, const std::string& text);

std::string ColorValue(const std::string& value);
std::string RelativeRatio(const std::string& value, const std::string& reference);
std::string FontRelativeLength(const std::string& value, const std::string& reference);
std::string FormatDeclarations(const AttributeTranslation& t, const std::string& value);

// The translation tables of one style sheet and the look-ups that need the
// sections read so far.
class CssTranslator {
public:
    // sections: the values of the sections read so far, by section name.
    explicit CssTranslator(const std::map<std::string, SectionMap>& sections);

    // "cssGen.dat" in folder; true when it gave at least one row.
    bool LoadTranslationFile(const std::string& folder);
    void LoadBuiltinTranslations();

    const TranslationTable& Translations() const { return table_; }
    const AttributeTranslation* Find(const std::string& key) const;
    const AttributeTranslation* Companion(const std::string& key) const;
    const std::vector<std::string>& MandatoryKeys() const { return mandatory_; }

    std::string ConvertValue(const std::string& value, const AttributeTranslation& t, const std::string& context, bool skipDefaults) const;
    std::string DefaultValue(const std::string& key, bool skipDefaults) const;
    bool DiffersFromDefault(const std::string& key, const std::string& value) const;

private:
    std::string ReferenceValue(const std::string& context, const AttributeTranslation& t, bool skipDefaults) const;
    void Store(AttributeTranslation row);

    const std::map<std::string, SectionMap>& sections_;
    TranslationTable table_;
    TranslationTable companions_;
    std::vector<std::string> mandatory_;
};

// The eight margin/padding declarations and text-indent of the paragraph keys.
struct BoxModel {
    bool present = false;
    std::vector<std::string> declarations;  // margins and paddings, output order
    std::string paddingTop;
    int textIndent = 0;
};
BoxModel ComputeBoxModel(const SectionMap& values, const TagEntry& entry);

// list-style-type rules of LISTNUMBERING ("ol") or LISTBULLETING ("ul").
std::string ListStyleRules(const SectionMap& values, const std::string& key, const std::string& baseSelector);

}  // namespace webemit
