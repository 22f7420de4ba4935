/*
 * Turns style attribute values into CSS text. Rows of comma-separated text, read from a data file
 * or from the table in the code, are parsed into AttributeTranslation entries that the translator
 * keeps by key. For one attribute, Find gives its row, ConvertValue brings the raw value into CSS
 * form by the row's value kind and flags, and FormatDeclarations sets the result into the row's
 * formats. Rows have to be loaded before any lookup, since relative sizes fall back on defaults
 * held in them as well as on the profile sections given to the constructor. Paragraph boxes and
 * nested list styles are computed apart from the table, straight from a section's values.
 */
#include "CssTranslation.h"

#include <cstdio>
#include <cstring>

#include "ProfileSections.h"
#include "TextConvert.h"

namespace webemit {

namespace {

// The numbers land in AttributeTranslation::valueKind, which ConvertValue compares with the
// k...Value and kFont... constants, so the two sets must stay in step.
const std::map<std::string, int>& ValueKindNames()
{
    static const std::map<std::string, int> m = {{"stringValue", 0}, {"colorValue", 1},        {"lengthValue", 2}, {"fontSize", 3},
                                                 {"fontName", 4},    {"fontSlant", 5},         {"textAlign", 6},   {"leadinValue", 7},
                                                 {"constValue", 8},  {"fontRelativeLength", 9}};
    return m;
}

// Each plain target is a single bit and the combined names are sums of them: firstParaNormalAndEnv
// is 32 + 1 + 4 = 37. ParseTranslationRow takes the sums apart again.
const std::map<std::string, int>& TargetNames()
{
    static const std::map<std::string, int> m = {{"normal", 1},
                                                 {"math", 2},
                                                 {"environment", 4},
                                                 {"listItem", 8},
                                                 {"leadin", 16},
                                                 {"firstPara", 32},
                                                 {"normalAndEnv", 5},
                                                 {"normalAndListItem", 9},
                                                 {"listItemAndEnv", 12},
                                                 {"firstParaAndNormal", 33},
                                                 {"firstParaNormalAndEnv", 37}};
    return m;
}

// Single bits that ParseTranslationRow ORs together; they must agree with the kOutput... and
// kMandatoryForOuterLevel masks tested further down.
const std::map<std::string, int>& FlagNames()
{
    static const std::map<std::string, int> m = {{"noFlags", 0},
                                                 {"outputRelativeRatio", 1},
                                                 {"outputFontRelativeInEx", 2},
                                                 {"outputFontRelativeInEm", 4},
                                                 {"mandatoryForOuterLevel", 4096}};
    return m;
}

// Returns 0 for a letter that forms no escape; callers take that as "keep the backslash as it
// stands". Octal and hexadecimal escapes are not among those known here.
char EscapeChar(char c)
{
    switch (c) {
    case 'r': return '\r';
    case 'n': return '\n';
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 't': return '\t';
    case 'v': return '\v';
    case '"':
    case '\'':
    case '?':
    case '\\': return c;
    default: return 0;
    }
}

// Yields at least one entry, an empty one for an empty field. Quotes are not looked at, so a bar
// inside a quoted format splits it too.
std::vector<std::string> SplitBars(const std::string& field)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = field.find('|', start);
        // Without a further bar the count is npos - start, which substr cuts down to the rest of
        // the field.
        out.push_back(Trim(field.substr(start, bar - start)));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return out;
}

// A quoted token loses its quotes, then its C escapes and doubled quotes.
std::string Unquote(const std::string& token)
{
    // Needs a token of two characters or more, which IsQuoted checks before the callers come here.
    std::string s = token.substr(1, token.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && EscapeChar(s[i + 1])) {
            out += EscapeChar(s[++i]);
        } else {
            out += s[i];
        }
    }
    // Doubled quotes are joined in a second pass, after the escapes, so two quotes that came from
    // escapes are joined as well.
    std::string result;
    for (std::size_t i = 0; i < out.size(); ++i) {
        result += out[i];
        if (out[i] == '"' && i + 1 < out.size() && out[i + 1] == '"') ++i;
    }
    return result;
}

bool IsQuoted(const std::string& t) { return t.size() >= 2 && t.front() == '"' && t.back() == '"'; }

// Only the first %s is filled in. A format without one is returned unchanged, which is how
// constant declarations such as "border: none" work.
std::string FormatOne(const std::string& format, const std::string& value)
{
    const std::size_t at = format.find("%s");
    if (at == std::string::npos) return format;
    return format.substr(0, at) + value + format.substr(at + 2);
}

std::string Pt(int v) { return std::to_string(v) + "pt"; }

}  // namespace

// Reads one field from pos on and leaves pos behind the comma that ended it. The quotes stay in
// the field, because ParseTranslationRow tells quoted tokens from plain names by them.
bool SplitCsvField(const std::string& text, std::size_t& pos, std::string& field)
{
    field.clear();
    if (pos >= text.size()) return false;
    bool quoting = false;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '"') {
            field += c;
            if (quoting && pos + 1 < text.size() && text[pos + 1] == '"') {
                ++pos;  // the doubled quote is copied once
            } else {
                // A comma met while quoting belongs to the field, so a font list inside a format
                // does not end it.
                quoting = !quoting;
            }
            ++pos;
        } else if (c == ',' && !quoting) {
            ++pos;
            break;
        } else if (c == '\\' && quoting && pos + 1 < text.size() && EscapeChar(text[pos + 1])) {
            // Escapes are decoded here and once more in Unquote, so one backslash in the final
            // format takes four in the row: four become two here and one there.
            field += EscapeChar(text[pos + 1]);
            pos += 2;
        } else {
            field += c;
            ++pos;
        }
    }
    field = Trim(field);
    // An empty field still counts while text follows it, as between the two commas of
    // "outputRelativeRatio,,12pt"; an empty one at the very end reports that the row is over.
    return !field.empty() || pos < text.size();
}

// The field's position decides its meaning: formats, targets, value kind, flags, reference key,
// default value. A short row leaves the remaining members as they were, and fields after the sixth
// are ignored.
void ParseTranslationRow(AttributeTranslation& row, const std::string& text)
{
    std::size_t pos = 0;
    std::string field;
    for (int n = 1; n <= 6 && SplitCsvField(text, pos, field); ++n) {
        switch (n) {
        case 1:
            for (const std::string& t : SplitBars(field)) row.formats.push_back(IsQuoted(t) ? Unquote(t) : t);
            break;
        case 2:
            for (const std::string& t : SplitBars(field)) {
                const auto it = TargetNames().find(t);
                if (it != TargetNames().end()) {
                    // A combined name becomes one target per bit: normalAndEnv is 5 and gives the
                    // targets 1 and 4.
                    for (int bit = 1; bit <= 256; bit <<= 1)
                        if (it->second & bit) row.targets.emplace_back(bit, std::string());
                } else if (IsQuoted(t)) {
                    // A quoted target is a name of its own and is stored with bit 0, as
                    // "hyperlink" is in the built-in rows. An unquoted name that TargetNames lacks
                    // is dropped.
                    row.targets.emplace_back(0, Unquote(t));
                }
            }
            break;
        case 3: {
            const auto it = ValueKindNames().find(field);
            if (it != ValueKindNames().end()) row.valueKind = it->second;
            break;
        }
        case 4:
            // Names that FlagNames lacks add nothing, so a field of "0" means the same as noFlags.
            row.flags = 0;
            for (const std::string& t : SplitBars(field)) {
                const auto it = FlagNames().find(t);
                if (it != FlagNames().end()) row.flags |= it->second;
            }
            break;
        case 5: row.referenceKey = field; break;
        case 6: row.defaultValue = field; break;
        }
    }
}

// Accepts the three channel letters in any order and case: "B10R20G30" gives rgb(20,30,10). If
// fewer than three letters are found the result is black.
std::string ColorValue(const std::string& value)
{
    // An empty result makes FormatDeclarations write nothing, so a transparent colour leaves no
    // declaration.
    if (EqualsNoCase(value, "transparent")) return std::string();
    std::size_t at[3];
    std::size_t from = 0;
    for (int i = 0; i < 3; ++i) {
        at[i] = value.find_first_of("RGBrgb", from);
        if (at[i] == std::string::npos) return "rgb(0,0,0)";
        from = at[i] + 1;
    }
    int channel[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        std::size_t start = at[i] + 1;
        if (start < value.size() && value[start] == ':') ++start;
        // A channel's digits run up to the next letter, the last one's to the end of the value. In
        // "R:255G:128B:0" the letters stand at 0, 5 and 10, so red is the text from 2 to 4.
        const std::size_t end = i < 2 ? at[i + 1] : value.size();
        const std::string text = start < end ? value.substr(start, end - start) : std::string();
        // Setting bit 0x20 makes an ASCII letter lower case, so one comparison covers both cases.
        const char letter = static_cast<char>(value[at[i]] | 0x20);
        channel[letter == 'r' ? 0 : letter == 'g' ? 1 : 2] = TextToInt(text.c_str());
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "rgb(%d,%d,%d)", channel[0], channel[1], channel[2]);
    return buf;
}

std::string RelativeRatio(const std::string& value, const std::string& reference)
{
    const double a = TextToDouble(value.c_str());
    double b = TextToDouble(reference.c_str());
    // A zero reference is replaced by the value itself, giving 100%; the next test then catches
    // the case where both are zero, before the division.
    if (b == 0) b = a;
    if (b == 0) return "0%";
    return std::to_string(static_cast<int>(a / b * 100 + 0.5)) + "%";
}

// Multiplies the factor by the reference and keeps the reference's unit: 1.5 with "12pt" gives
// "18pt". A zero reference gives an empty string, hence no declaration.
std::string FontRelativeLength(const std::string& value, const std::string& reference)
{
    const double a = TextToDouble(value.c_str());
    const double b = TextToDouble(reference.c_str());
    const std::size_t at = reference.find_first_not_of("0123456789.");
    // The unit starts at the first character that is neither digit nor point; a reference that
    // does not begin with a number has none.
    const std::string unit = at != std::string::npos && at > 0 ? Trim(reference.substr(at)) : std::string();
    if (b == 0) return std::string();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", b * a);
    return buf + unit;
}

std::string FormatDeclarations(const AttributeTranslation& t, const std::string& value)
{
    // A constant row takes nothing from the value, so it alone is written when the value is empty.
    if (value.empty() && t.valueKind != kConstValue) return std::string();
    std::string out;
    for (const std::string& f : t.formats) {
        if (f.empty()) continue;
        // The separator goes before each declaration but the first, so the text ends without a
        // semicolon and the caller has to supply what follows.
        if (!out.empty()) out += ";\n  ";
        out += FormatOne(f, value);
    }
    return out;
}

// The companion row is kept apart from table_, because it shares its key with the ordinary
// BKGROUND_COLOR row and would otherwise replace it or be replaced.
CssTranslator::CssTranslator(const std::map<std::string, SectionMap>& sections) : sections_(sections)
{
    AttributeTranslation companion;
    companion.key = "BKGROUND_COLOR";
    ParseTranslationRow(companion, "\"border: none\",normalAndEnv,constValue,0");
    companions_[companion.key] = companion;
}

// A row stored later replaces an earlier one of the same key in table_. The key and flags are read
// before the row's contents are moved away.
void CssTranslator::Store(AttributeTranslation row)
{
    if (row.flags & kMandatoryForOuterLevel) mandatory_.push_back(row.key);
    table_[row.key] = std::move(row);
}

// Returns true only if at least one row was stored; on false the table is as it was before the
// call.
bool CssTranslator::LoadTranslationFile(const std::string& folder)
{
    std::vector<ProfileSection> sections;
    if (!ReadProfileSections(folder + "/cssGen.dat", sections)) return false;
    bool any = false;
    for (const ProfileSection& s : sections) {
        if (s.name != "CST attribute translation data") continue;
        for (const std::string& line : s.lines) {
            std::string key, value;
            // A line without both a key and a value is skipped without failing the load.
            if (!SplitKeyValue(line, key, value) || key.empty() || value.empty()) continue;
            AttributeTranslation row;
            row.key = key;
            ParseTranslationRow(row, value);
            Store(std::move(row));
            any = true;
        }
    }
    return any;
}

void CssTranslator::LoadBuiltinTranslations()
{
    // The fields are in the order ParseTranslationRow expects. LEADIN_FONT_SIZE and
    // HYPERLINK_FONT_SIZE name FONT_SIZE as their reference key, so their percentages are taken
    // against that attribute.
    static const char* const rows[][2] = {
        {"FONT_SIZE", "\"font-size: %s\",firstParaNormalAndEnv,fontSize,outputRelativeRatio,,12pt"},
        {"FONT_FACE", "\"font-family: %s\",firstParaNormalAndEnv,fontName,noFlags"},
        {"FONT_WEIGHT", "\"font-weight: %s\",firstParaNormalAndEnv,stringValue,noFlags"},
        {"TEXT_COLOR", "\"color: %s\",firstParaNormalAndEnv,colorValue,noFlags"},
        {"MATH_FACE", "\"font-family: %s\",math,fontName,noFlags"},
        {"MATH_COLOR", "\"color: %s\",math,colorValue,noFlags"},
        {"BKGROUND_COLOR", "\"background-color: %s\",firstParaNormalAndEnv,colorValue,noFlags"},
        {"FONT_SLANT", "\"font-style: %s\",firstParaAndNormal,fontSlant,noFlags"},
        {"LINE_JUSTIFICATION", "\"text-align: %s\",firstParaAndNormal,textAlign,noFlags"},
        {"LEADIN_FONT_FACE", "\"font-family: %s\",leadin,fontName,noFlags"},
        {"LEADIN_TEXT_COLOR", "\"color: %s\",leadin,colorValue,noFlags"},
        {"LEADIN_BACKGROUND_COLOR", "\"background-color: %s\",leadin,colorValue,noFlags"},
        {"LEADIN_FONT_SLANT", "\"font-style: %s\",leadin,fontSlant,noFlags"},
        {"LEADIN_FONT_SIZE", "\"font-size: %s\",leadin,fontSize,outputRelativeRatio,FONT_SIZE"},
        {"LEADIN_FONT_WEIGHT", "\"font-weight: %s\",leadin,stringValue,noFlags"},
        {"HYPERLINK_FONT_FACE", "\"font-family: %s\",\"hyperlink\",fontName,noFlags"},
        {"HYPERLINK_TEXT_COLOR", "\"color: %s\",\"hyperlink\",colorValue,noFlags"},
        {"HYPERLINK_BKGROUND_COLOR", "\"background-color: %s\",\"hyperlink\",colorValue,noFlags"},
        {"HYPERLINK_FONT_SIZE", "\"font-size: %s\",\"hyperlink\",fontSize,outputRelativeRatio,FONT_SIZE"},
        {"HYPERLINK_FONT_WEIGHT", "\"font-weight: %s\",\"hyperlink\",stringValue,noFlags"},
        {"HYPERLINK_FONT_SLANT", "\"font-style: %s\",\"hyperlink\",fontSlant,noFlags"},
    };
    for (const auto& r : rows) {
        AttributeTranslation row;
        row.key = r[0];
        ParseTranslationRow(row, r[1]);
        Store(std::move(row));
    }
}

// Returns null for a key without a row. The pointer leads into table_, so storing the same key
// again changes the row it shows.
const AttributeTranslation* CssTranslator::Find(const std::string& key) const
{
    const auto it = table_.find(key);
    return it == table_.end() ? nullptr : &it->second;
}

const AttributeTranslation* CssTranslator::Companion(const std::string& key) const
{
    const auto it = companions_.find(key);
    return it == companions_.end() ? nullptr : &it->second;
}

// The "Defaults" section comes before the row's own default, even when its value is empty. With
// skipDefaults only the row's default counts, and a key without a row gives an empty string.
std::string CssTranslator::DefaultValue(const std::string& key, bool skipDefaults) const
{
    if (!skipDefaults) {
        const auto s = sections_.find("Defaults");
        if (s != sections_.end()) {
            const auto v = s->second.find(key);
            if (v != s->second.end()) return v->second;
        }
    }
    const AttributeTranslation* t = Find(key);
    return t ? t->defaultValue : std::string();
}

// A key with no default counts as different, so its value is not lost. Otherwise the two are
// compared as numbers, not as text.
bool CssTranslator::DiffersFromDefault(const std::string& key, const std::string& value) const
{
    const std::string d = DefaultValue(key, false);
    if (d.empty()) return true;
    return TextToDouble(d.c_str()) != TextToDouble(value.c_str());
}

// Finds what a relative size is measured against, under the reference key or else the row's own
// key: first in the context's section, then through DefaultValue. With skipDefaults both sections
// are passed over, so a FONT_SIZE of 10 is set against the built-in 12pt and gives 83%.
std::string CssTranslator::ReferenceValue(const std::string& context, const AttributeTranslation& t, bool skipDefaults) const
{
    const std::string& r = t.referenceKey.empty() ? t.key : t.referenceKey;
    if (!skipDefaults && !context.empty() && !EqualsNoCase(context, "Defaults")) {
        const auto s = sections_.find(context);
        if (s != sections_.end()) {
            const auto v = s->second.find(r);
            if (v != s->second.end()) return v->second;
        }
    }
    return DefaultValue(r, skipDefaults);
}

std::string CssTranslator::ConvertValue(const std::string& value, const AttributeTranslation& t, const std::string& context,
                                        bool skipDefaults) const
{
    switch (t.valueKind) {
    case kColorValue: return ColorValue(value);
    case kFontSlant: {
        const int v = TextToInt(value.c_str());
        return v == 1 ? "italic" : v == 2 ? "oblique" : "normal";
    }
    case kTextAlign: {
        const int v = TextToInt(value.c_str());
        return v == 2 ? "center" : v == 3 ? "right" : v == 4 ? "justify" : "left";
    }
    // These two markers give an empty value, so no declaration comes of them.
    case kLeadinValue: return value == "#" || value == "\xB7" ? std::string() : value;
    case kConstValue: return std::string();
    case kLengthValue:
    case kFontSize:
    case kFontRelativeLength:
        // The ratio flag is tested first and wins if a row sets several output flags; a row with
        // none of them gets whole points.
        if (t.flags & kOutputRelativeRatio) return RelativeRatio(value, ReferenceValue(context, t, skipDefaults));
        if (t.flags & (kOutputFontRelativeInEx | kOutputFontRelativeInEm))
            return FontRelativeLength(value, ReferenceValue(context, t, true));
        return Pt(TextToInt(value.c_str()));
    default: return value;
    }
}

// Builds the box from six paragraph attributes, a missing one counting as 0. If none of them is
// set, present stays false and no declarations are made.
BoxModel ComputeBoxModel(const SectionMap& values, const TagEntry& entry)
{
    static const char* const keys[] = {"PARAGRAPH_INDENT_LEFT",   "PARAGRAPH_LEADING_BEFORE", "PARAGRAPH_INDENT_RIGHT",
                                       "PARAGRAPH_LEADING_AFTER", "PARAGRAPH_INDENT_FIRST",   "PARAGRAPH_INDENT_REST"};
    BoxModel box;
    int v[6];
    for (int i = 0; i < 6; ++i) {
        const auto it = values.find(keys[i]);
        v[i] = it == values.end() ? 0 : TextToInt(it->second.c_str());
        if (it != values.end()) box.present = true;
    }
    if (!box.present) return box;
    // List environments get no left margin of their own; the clamp on the indent below then works
    // with 0 as well.
    const int marginLeft = entry.kind == kTagListEnv ? 0 : v[0];
    const int paddingRight = v[2] < 0 ? 0 : v[2];
    int indent = v[4] - v[5];
    // The first line may hang left by no more than the margin. With margin 10, first 0 and rest 30
    // the indent would be -30 and is held at -10.
    if (indent + marginLeft < 0) indent = -marginLeft;
    box.declarations = {"margin-left: " + Pt(marginLeft),
                        "margin-top: 0pt",
                        "margin-right: 0pt",
                        "margin-bottom: 0pt",
                        "padding-left: " + Pt(v[5]),
                        "padding-top: " + Pt(v[1]),
                        "padding-right: " + Pt(paddingRight),
                        "padding-bottom: " + Pt(v[3])};
    // Index 5 is the padding-top entry, so the order of the list above must not change without
    // this line.
    box.paddingTop = box.declarations[5];
    box.textIndent = indent;
    return box;
}

// The value lists one numbering or bullet name per nesting level. "ARABIC,LOWERCASE" with selector
// "ol" gives a decimal rule for "ol" and a lower-alpha rule for "ol ol".
std::string ListStyleRules(const SectionMap& values, const std::string& key, const std::string& baseSelector)
{
    static const std::map<std::string, const char*> names = {{"ARABIC", "decimal"},
                                                             {"ROMAN", "upper-roman"},
                                                             {"SMALLROMAN", "lower-roman"},
                                                             {"UPPERCASE", "upper-alpha"},
                                                             {"LOWERCASE", "lower-alpha"},
                                                             {"ARABICNODOT", "decimal"},
                                                             {"ROMANNODOT", "upper-roman"},
                                                             {"SMALLROMANNODOT", "lower-roman"},
                                                             {"UPPERCASENODOT", "upper-alpha"},
                                                             {"LOWERCASENODOT", "lower-alpha"},
                                                             {"BULLET", "disc"},
                                                             {"PLUS", "disc"},
                                                             {"ASTERISK", "disc"},
                                                             {"MINUS", "disc"},
                                                             {"DAGGER", "square"},
                                                             {"DOT", "disc"},
                                                             {"RIGHTARROWHEAD", "circle"},
                                                             {"LEFTARROWHEAD", "circle"},
                                                             {"BIGBULLET", "disc"},
                                                             {"BOX", "square"},
                                                             {"BIGBOX", "square"},
                                                             {"CIRCLE", "circle"}};
    const auto it = values.find(key);
    if (it == values.end()) return std::string();
    std::string value = it->second;
    // One leading comma is dropped, since the empty field before it would end the loop at once.
    if (!value.empty() && value[0] == ',') value.erase(0, 1);
    std::string out, selector = baseSelector;
    std::size_t start = 0;
    // A start equal to the size is allowed: after a trailing comma substr gives an empty field and
    // the loop ends there.
    while (start <= value.size()) {
        const std::size_t comma = value.find(',', start);
        const std::string field = Trim(value.substr(start, comma - start));
        if (field.empty()) break;
        const auto n = names.find(field);
        if (n != names.end()) out += "\n" + selector + " {\n  list-style-type: " + n->second + "\n}";
        // The selector grows even for an unknown name, so the levels after it keep their depth.
        selector += " " + baseSelector;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

}  // namespace webemit
