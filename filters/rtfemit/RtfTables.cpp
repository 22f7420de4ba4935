/*
 * Builds the font table, colour table and style sheet from the style sections and keeps them in
 * one process-wide state that the writers read. Fonts and colours come first, because their maps
 * supply the \fN and \cfN words that the style entries look up by face name and colour value.
 * AddStyle makes two results from one section: an entry of the style sheet and the formatting text
 * that StyleTextOf later hands out by tag. Theorem styles come from the stored preamble, so
 * RtfAddTheoremStyles needs it set beforehand.
 */
#include "RtfTables.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "StyleSections.h"
#include "platform/codepage/CodePage.h"

namespace rtfemit {

namespace {

// Only values under these keys enter the colour table; their order here decides the numbering
// within a section.
constexpr const char* kColourKeys[] = {
    "TEXT_COLOR",
    "MATH_COLOR",
    "UNIT_COLOR",
    "FORMULA_COLOR",
    "FORMULA_FUNCTION_COLOR",
    "FORMULA_TEXT_COLOR",
    "FORMULA_MATH_COLOR",
    "LEADIN_TEXT_COLOR",
    "LEADIN_BACKGROUND_COLOR",
    "LEADIN_FUNCTION_COLOR",
    "LEADIN_UNIT_COLOR",
    "BKGROUND_COLOR",
    "FUNCTION_COLOR",
    "HYPERLINK_TEXT_COLOR",
    "HYPERLINK_MATH_COLOR",
    "REFERENCE_BKGROUND_COLOR",
    "CITATION_BKGROUND_COLOR",
    "PLOTTEXT_COLOR",
};

std::string Property(const StyleSection* section, const char* key)
{
    const char* value = GetProperty(section, key);
    return value ? value : "";
}

// An unknown key gives an empty string, which simply leaves the control word out; operator[] also
// adds the key to the map.
std::string Lookup(std::map<std::string, std::string>& map, const std::string& key) { return map[key]; }

enum class StyleKind { Character, Paragraph, None };

StyleKind KindOf(const StyleSection* section)
{
    const std::string type = Property(section, "TAG_TYPE");
    if (type == "TEXT") return StyleKind::Character;
    for (const char* p : {"PARA", "FIELD", "STRUCTURE", "BIBENV", "NOTE", "THEOREMENV"})
        if (type == p) return StyleKind::Paragraph;
    return StyleKind::None;
}

std::string CharacterFormatting(RtfTableState& t, const StyleSection* section)
{
    std::string out = Lookup(t.fontIndex, Property(section, "FONT_FACE"));
    // RTF counts font sizes in half points, so a size of 12 becomes \fs24.
    out += "\\fs" + std::to_string(2 * std::atoi(Property(section, "FONT_SIZE").c_str())) + " ";
    out += Lookup(t.colourIndex, Property(section, "FONT_COLOR"));
    if (Property(section, "FONT_WEIGHT") == "700") out += "\\b ";
    if (Property(section, "FONT_SLANT") == "1") out += "\\i ";
    return out;
}

std::string ParagraphFormatting(RtfTableState& t, const StyleSection* section)
{
    std::string out = Property(section, "LINE_JUSTIFICATION") == "2" ? "\\qc " : "\\ql ";
    out += "\\li0\\ri0";
    out += CharacterFormatting(t, section);
    // Tag levels count from 1 and RTF outline levels from 0, so level 1 becomes \outlinelevel0.
    // HoldsMacrosAsWritten in the writer also recognises headings by this word.
    if (const char* level = GetProperty(section, "TAGLEVEL")) out += "\\outlinelevel" + std::to_string(std::atoi(level) - 1) + " ";
    return out;
}

// Numbers a section, stores its style text under tag and writes its entry.
void AddStyle(RtfTableState& t, const std::string& tag, StyleSection* section)
{
    const StyleKind kind = KindOf(section);
    const std::string counter = std::to_string(t.styleCounter);
    std::string number;
    if (kind == StyleKind::Character) number = "\\*\\cs" + counter + " ";
    if (kind == StyleKind::Paragraph) number = "\\s" + counter + " ";
    SetProperty(section, "RTF_STYLE_NUM", number.c_str());
    // Counts even a section that gets no entry, so the numbers in the style sheet can have gaps.
    ++t.styleCounter;
    if (kind == StyleKind::None) return;
    const std::string formatting = kind == StyleKind::Character ? CharacterFormatting(t, section) : ParagraphFormatting(t, section);
    // In the text a character style is "\cs N": the "\*" of the style
    // sheet's entry marks a destination, which a reader may skip whole with
    // the words after it.
    t.styleText[tag] = formatting + (kind == StyleKind::Character ? "\\cs" + counter + " " : number);
    t.styleSheet += "{" + Property(section, "RTF_STYLE_NUM") + formatting;
    // Formatting can end in a word like \cf3; without the blank, a style name starting with a
    // digit would extend its number.
    if (t.styleSheet.back() != ' ') t.styleSheet += ' ';
    std::string name = Property(section, "ALIAS");
    if (name == "Body Text") name = "Normal";
    if (name.empty()) name = Property(section, "SECTIONNAME");
    t.styleSheet += RtfEncodeText(name) + ";}\n";
}

void BuildFontTable(RtfTableState& t)
{
    t.fontIndex.clear();
    t.fontTable = "{\\fonttbl\n";
    int number = 0;
    std::set<std::string> entered;
    // Gives each new face the next number and skips empty or repeated ones. With Body Text in
    // Georgia and another style in Arial, Georgia is \f0, Arial \f2, and \f1 stays with Symbol.
    const auto add = [&](const StyleSection* section) {
        const std::string face = Property(section, "FONT_FACE");
        if (face.empty() || !entered.insert(face).second) return;
        t.fontTable += "{\\f" + std::to_string(number) + "\\froman\\fcharset0\\fprq2 " + RtfEncodeText(face) + ";}\n";
        t.fontIndex[face] = "\\f" + std::to_string(number);
        ++number;
    };
    // "Body Text" is font 0 and Symbol font 1, which the bullet levels use.
    const auto body = StyleSections().find("Body Text");
    if (body != StyleSections().end()) add(body->second.get());
    // Without a face of its own the body's text is in font 0 all the same
    // (the text that names no font): a reader that finds no font 0 takes
    // another of the table, and Symbol sets the words as Greek letters.
    if (number == 0) t.fontTable += "{\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}\n";
    t.fontTable += "{\\f1\\froman\\fcharset0\\fprq2 Symbol;}";
    // Symbol is \f1 even when "Body Text" has no face; the faces after it
    // must not take its number again.
    number = 2;
    for (const auto& [name, section] : StyleSections()) add(section.get());
    t.fontTable += "}";
}

void BuildColourTable(RtfTableState& t)
{
    t.colourIndex.clear();
    t.colourTable = "{\\colortbl;";
    // The semicolon after \colortbl is entry 0, the reader's default colour, so the first real
    // colour is \cf1.
    int number = 1;
    std::set<std::string> seen;
    for (const auto& [name, section] : StyleSections()) {
        for (const char* key : kColourKeys) {
            const auto it = section->find(key);
            // Repeats are found by the text of the value, so one colour written in both forms that
            // RtfColor reads gets two entries.
            if (it == section->end() || it->second.empty() || !seen.insert(it->second).second) continue;
            const std::string entry = RtfColor(it->second);
            // An unreadable value takes no number, and styles using it carry no colour word.
            if (entry.empty()) continue;
            t.colourTable += entry + ";\n";
            t.colourIndex[it->second] = "\\cf" + std::to_string(number++);
        }
    }
    t.colourTable += "}";
}

void BuildStyleSheet(RtfTableState& t)
{
    t.styleText.clear();
    t.styleSheet = "{\\stylesheet\n";
    const auto body = StyleSections().find("Body Text");
    if (body != StyleSections().end()) AddStyle(t, body->first, body->second.get());
    for (const auto& [name, section] : StyleSections()) {
        if (name == "Body Text") continue;
        StyleSection copy = *section;  // the style number stays recorded only for "Body Text"
        AddStyle(t, name, &copy);
    }
    t.styleSheet += "}";
}

}  // namespace

RtfTableState& RtfTables()
{
    static RtfTableState state;
    return state;
}

void RtfBuildTables()
{
    RtfTableState& t = RtfTables();
    BuildFontTable(t);
    BuildColourTable(t);
    BuildStyleSheet(t);
}

// Reads one declaration per line: \newtheorem{lem}[thm]{Lemma} gives the name lem and the lead-in
// Lemma, as the search for the second brace passes over the bracket.
void RtfAddTheoremStyles()
{
    const std::string& preamble = RtfTables().preamble;
    // Line by line, the last one too (a preamble need not end in a line end).
    for (std::size_t pos = 0, end = 0; pos < preamble.size(); pos = end + 1) {
        end = std::min(preamble.find('\n', pos), preamble.size());
        const std::string line = preamble.substr(pos, end - pos);
        const std::size_t at = line.find("\\newtheorem");
        if (at == std::string::npos) continue;
        const std::size_t open1 = line.find('{', at);
        // A missing brace carries npos through the chain, so testing close2 alone covers them all.
        const std::size_t close1 = open1 == std::string::npos ? open1 : line.find('}', open1);
        const std::size_t open2 = close1 == std::string::npos ? close1 : line.find('{', close1);
        const std::size_t close2 = open2 == std::string::npos ? open2 : line.find('}', open2);
        if (close2 == std::string::npos) continue;
        const std::string name = line.substr(open1 + 1, close1 - open1 - 1);
        const std::string leadIn = line.substr(open2 + 1, close2 - open2 - 1);
        auto& sections = StyleSections();
        // A style the sections already define wins over the preamble.
        if (sections.count(name)) continue;
        auto section = std::make_unique<StyleSection>();
        (*section)["SECTIONNAME"] = name;
        (*section)["TAG_TYPE"] = "THEOREMENV";
        (*section)["LEADIN"] = leadIn;
        (*section)["TAG_LEADIN"] = leadIn;
        sections[name] = std::move(section);
    }
}

std::string RtfEncodeText(const std::string& text)
{
    const unsigned codePage = lwp::GetAnsiCodePage();
    std::string out;
    out.reserve(text.size() * 16 + 2);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = i + 1 < text.size() && lwp::IsDbcsLeadByte(static_cast<unsigned char>(text[i]), codePage) ? 2 : 1;
        char16_t unit = 0;
        if (lwp::MultiByteToWide(codePage, text.data() + i, static_cast<int>(length), &unit, 1) == 1) {
            if (unit >= 255) out += "\\uc0\\u" + std::to_string(static_cast<unsigned>(unit)) + " ";
            else out += static_cast<char>(unit);
        } else {
            out += text[i];
        }
        i += length;
    }
    return out;
}

std::string RtfColor(const std::string& value)
{
    int r = 0, g = 0, b = 0;
    // All three numbers must be read in one form: "R255,G0,B0" fails the first pattern, matches
    // the second and gives \red255\green0\blue0.
    if (std::sscanf(value.c_str(), "R:%d G:%d B:%d", &r, &g, &b) != 3 && std::sscanf(value.c_str(), "R%d,G%d,B%d", &r, &g, &b) != 3)
        return {};
    return "\\red" + std::to_string(r) + "\\green" + std::to_string(g) + "\\blue" + std::to_string(b);
}

// A map keeps its elements in place, so the reference survives later lookups until the next build
// clears the styles.
const std::string& StyleTextOf(const std::string& tag) { return RtfTables().styleText[tag]; }

}  // namespace rtfemit
