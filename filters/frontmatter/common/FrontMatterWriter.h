// What the two front-matter plug-ins share: the entry of a paragraph, the
// title and the abstract, the fixed commands, the order list and the
// search for a user-defined front-matter tag in the preamble.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frontmatter {

// The leading carriage returns and line feeds go unless a "%" follows
// them; an empty text becomes " ".
std::string EnterParagraph(std::string_view text);
// Whether a rule that adds P adds anything ("" and " " are skipped).
bool Adds(std::string_view p);

// A "\QTagDef{name}...{number}{third}" definition of the preamble.
struct TagDefinition {
    std::string name;
    bool noArgument = false;  // "[0]" just before the number
    std::string third;  // empty when the definition has none
};
// The first definition whose number is code - 100. withThird: the search
// goes on after a third argument instead of after the number.
std::optional<TagDefinition> FindTagDefinition(std::string_view preamble, int code, bool withThird);

// "[" part "]" taken off the front of p when it has one, then "{p}" CR LF
// ("{}" when p is "" or " ").
std::string WithOptionalArgument(std::string p);

// The state of one plug-in; each library holds one, made by the function
// below that the library defines.
class FrontMatterWriter;
FrontMatterWriter& TheWriter();

class FrontMatterWriter {
public:
    virtual ~FrontMatterWriter() = default;

    void Paragraph(int code, std::string& text, std::string_view preamble);
    void EndAbstract(std::string_view text);
    std::string Make();
    void Initialize();

protected:
    // The texts both plug-ins keep; a plug-in adds its own after kShared.
    enum Text {
        kTitleText,
        kShortTitleText,
        kSubjectText,
        kKeywordsText,
        kDedicationText,
        kDateText,
        kAbstractText,
        kMakeTitleText,
        kFiguresText,
        kTablesText,
        kContentsText,
        kShared
    };

    explicit FrontMatterWriter(int texts) : texts_(static_cast<std::size_t>(texts)) {}

    // Files what the shared rules do not (codes it does not know are
    // ignored).
    virtual void OwnParagraph(int code, const std::string& p, std::string_view preamble) = 0;
    // The text of an entry that stands for something of the plug-in's own.
    virtual std::string OwnEntry(int entry) const = 0;
    virtual void ClearOwn() = 0;

    std::string& T(int text) { return texts_[static_cast<std::size_t>(text)]; }
    const std::string& T(int text) const { return texts_[static_cast<std::size_t>(text)]; }
    // The order list: the block is written entry by entry.
    void Enter(int text) { order_.push_back(Entry{Entry::kText, text, {}}); }
    // Enters the text unless it is there already.
    void EnterOnce(int text);
    // A text made for one paragraph, owned by its entry.
    void EnterCreated(std::string text) { order_.push_back(Entry{Entry::kCreated, 0, std::move(text)}); }
    // Something of the plug-in's own, written by OwnEntry.
    void EnterOwn(int entry) { order_.push_back(Entry{Entry::kOwn, entry, {}}); }

private:
    struct Entry {
        enum Kind { kText, kCreated, kOwn } kind;
        int index;
        std::string created;
    };
    std::vector<std::string> texts_;
    std::vector<Entry> order_;
};

}  // namespace frontmatter
