/*
 * Supplies the text around an exported page's body: configured sections, inline templates, meta
 * lines and title. HtmlConfig parses its file lazily into one cached section list, which both
 * ReadSection and LoadSpecificTranslations search by prefixed name. HeadEnd builds its lines
 * through MetaTag, which asks the InfoText callback for a slot and escapes the answer with
 * EscapeHtml. The caller must already have written the opening head tag, since HeadEnd closes it
 * and opens the body.
 */
#include "HtmlHead.h"

#include <vector>

#include "ProfileSections.h"

namespace webemit {

HtmlConfig::HtmlConfig(std::string configPath, const std::string& exportDescription)
    : path_(std::move(configPath)), prefix_(exportDescription + " ")
{}

// Defined here because the header only forward-declares ProfileSection, and destroying the vector
// needs the complete type.
HtmlConfig::~HtmlConfig() = default;

const std::vector<ProfileSection>* HtmlConfig::Sections() const
{
    // A failed read uses up the flag too: the pointer stays null and later calls don't try the
    // file again.
    std::call_once(read_, [this] {
        auto sections = std::make_unique<std::vector<ProfileSection>>();
        if (ReadProfileSections(path_, *sections)) sections_ = std::move(sections);
    });
    return sections_.get();
}

bool HtmlConfig::ReadSection(const std::string& fixedName, std::string& out) const
{
    const std::vector<ProfileSection>* sections = Sections();
    if (!sections) return false;
    const std::string name = prefix_ + fixedName;
    for (const ProfileSection& s : *sections) {
        if (s.name != name) continue;
        // Appends to what out already holds; nothing clears it first.
        for (const std::string& line : s.lines) out += line + "\r\n";
        return true;
    }
    return false;
}

std::string HtmlConfig::Section(const std::string& fixedName) const
{
    std::string out;
    // The result is dropped, so a missing section and an empty one both give "". Call ReadSection
    // where the difference matters.
    ReadSection(fixedName, out);
    return out;
}

SpecificTranslations HtmlConfig::LoadSpecificTranslations() const
{
    SpecificTranslations map;
    if (const std::vector<ProfileSection>* sections = Sections()) {
        for (const ProfileSection& s : *sections) {
            if (s.name != prefix_ + "SPECIFIC TRANSLATIONS") continue;
            for (const std::string& line : s.lines) {
                std::string key, value;
                // A key given twice keeps its last value; lines that don't split are skipped.
                if (SplitKeyValue(line, key, value)) map[key] = value;
            }
            break;
        }
    }
    // A size attribute of HTML is a number of pixels without a unit ("11px"
    // is no valid width).
    map.emplace("inlineMathGraphics", "<span class=\"inline-math-graphics\"><img width=\"%d\" height=\"%d\" "
                                      "src=\"%s\" alt=\"%s\" style=\"vertical-align:%dpx\"/></span>|<width>|<height>|"
                                      "<graphicSource>|<graphicAltText>|<minusDepth>");
    // emplace leaves an existing key alone, so a template from the file wins over this default.
    map.emplace("inlineGraphics", "<img src=\"%s\" alt=\"%s\">|<graphicSource>|<graphicAltText>");
    return map;
}

std::string HtmlId(std::string_view label)
{
    std::string id(label);
    for (char& c : id)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') c = '_';
    return id;
}

std::string EscapeHtml(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // A single pass, so the "&" of an inserted entity isn't escaped again; input already
        // holding "&lt;" becomes "&amp;lt;".
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string MetaTag(const InfoText& info, const char* format, int slot, const std::string& outputName)
{
    constexpr int kTitleSlot = 76;
    // Returns before info is called, so a fixed line needs no slot.
    if (slot < 0) return format;
    const char* raw = info(slot);
    std::string text = raw ? raw : "";
    if (text.empty()) {
        if (slot != kTitleSlot) return std::string();
        text = outputName.empty() ? "No title" : outputName;
    }
    std::string flat;
    // Line breaks are removed, not turned into blanks: "a\nb" gives "ab".
    for (const char c : text)
        if (c != '\n' && c != '\r') flat += c;
    const std::string escaped = EscapeHtml(flat);
    const std::string f = format;
    const std::size_t at = f.find("%s");
    // Spliced rather than printed, so a "%" in the text stays literal. With a slot of 0 or more,
    // format must contain "%s"; the 2 skips it.
    return f.substr(0, at) + escaped + f.substr(at + 2);
}

std::string TitleElement(const InfoText& info, const std::string& outputName) { return MetaTag(info, "<title>%s</title>", 76, outputName); }

std::string HeadEnd(const InfoText& info, const std::string& outputName)
{
    std::string out;
    // The CR LF belongs to the format, so an empty slot leaves no blank line.
    out += MetaTag(info, "<meta name=\"COMMENTS\" content=\"%s\"/>\r\n", 0, outputName);
    out += MetaTag(info, "<meta name=\"DESCRIPTION\" content=\"%s\"/>\r\n", 9, outputName);
    out += MetaTag(info, "<meta name=\"CREATED\" content=\"%s\"/>\r\n", 10, outputName);
    out += MetaTag(info, "<meta name=\"REVISED\" content=\"%s\"/>\r\n", 11, outputName);
    out += MetaTag(info, "<meta name=\"GENERATOR\" content=\"Lumenwrite\"/>\r\n", -1, outputName);
    out += TitleElement(info, outputName);
    out += "\r\n</head>\r\n<body >\r\n";
    return out;
}

}  // namespace webemit
