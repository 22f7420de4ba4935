// The configuration file "webemit.cfg" of the HTML writer and the document
// head written before the first paragraph.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace webemit {

struct ProfileSection;

using SpecificTranslations = std::map<std::string, std::string>;

// Sections of "webemit.cfg", looked up as the export-type description, one
// blank and the section's fixed name; the first section of a name counts.
// The file is read once, at the first question: one export reads one
// state of it however many sections it asks for.
class HtmlConfig {
public:
    // configPath: the configuration file (it need not exist).
    HtmlConfig(std::string configPath, const std::string& exportDescription);
    ~HtmlConfig();

    // The section's lines, each followed by CR LF; false when the file or
    // the section is missing (out unchanged).
    bool ReadSection(const std::string& fixedName, std::string& out) const;
    std::string Section(const std::string& fixedName) const;
    // The section's key=value lines over the two built-in templates.
    SpecificTranslations LoadSpecificTranslations() const;
    const std::string& Prefix() const { return prefix_; }

private:
    // The file's sections, or null when it cannot be read.
    const std::vector<ProfileSection>* Sections() const;

    std::string path_;
    std::string prefix_;
    mutable std::once_flag read_;
    mutable std::unique_ptr<std::vector<ProfileSection>> sections_;
};

std::string EscapeHtml(const std::string& text);

// The id (and link fragment) a label names on the page: an id holds no
// blank, so each whitespace character of the label becomes "_". Every
// writer of an anchor or of a link to one goes through it, so that links
// still reach their anchors.
std::string HtmlId(std::string_view label);

// The document information the head reads, by slot (text, or null).
using InfoText = std::function<const char*(int slot)>;

// One meta line: format unchanged for slot -1; nothing for an empty slot
// but the title, which falls back to outputName and then "No title".
std::string MetaTag(const InfoText& info, const char* format, int slot, const std::string& outputName);
// The meta lines, GENERATOR, the title, the head's end and the body start.
// The page's title element; the notes pages carry it too.
std::string TitleElement(const InfoText& info, const std::string& outputName);
std::string HeadEnd(const InfoText& info, const std::string& outputName);

}  // namespace webemit
