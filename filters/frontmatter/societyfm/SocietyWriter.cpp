// The front matter of the society article classes: authors are records
// (name, short name, address, current address, e-mail, URL) written as
// one block; subject classes, keywords, date and thanks are commands.
#include <array>
#include <string>
#include <vector>

#include "FrontMatterInterface.h"
#include "FrontMatterWriter.h"

namespace frontmatter {
namespace {

class SocietyWriter final : public FrontMatterWriter {
public:
    SocietyWriter() : FrontMatterWriter(kTexts) {}

private:
    // Numbering goes on from kShared, so the thanks text gets the slot after the shared ones and
    // kTexts is the size handed to the base class.
    enum { kThanksText = kShared, kTexts };
    enum Field { kName, kShortName, kAddressField, kCurrentAddressField, kEmailField, kUrlField, kFields };
    using Author = std::array<std::string, kFields>;
    static constexpr int kAuthorBlock = 0;

    void OwnParagraph(int code, const std::string& p, std::string_view preamble) override
    {
        switch (code) {
        case kAuthor:
            authors_.emplace_back();
            authors_.back()[kName] = p;
            // Only the first author puts an entry in the order list. OwnEntry later writes all
            // authors there, so a second author after the title still lands in the first one's
            // block.
            if (!authorBlockEntered_) EnterOwn(kAuthorBlock);
            authorBlockEntered_ = true;
            return;
        case kAddress:
        case kCurrentAddress:
            // Details belong to the latest author; before the first one there is no record to take
            // them, and back() on an empty vector would be undefined.
            if (authors_.empty()) return;
            {
                std::string& field = authors_.back()[code == kAddress ? kAddressField : kCurrentAddressField];
                // Repeated address paragraphs become lines of one address: X then Y gives "X\\", a
                // line end, "Y". E-mail, short name and URL are replaced instead.
                if (!field.empty()) field += "\\\\\r\n";
                field += p;
            }
            return;
        case kEmail:
        case kShortAuthor:
        case kUrl:
            if (authors_.empty()) return;
            authors_.back()[code == kEmail ? kEmailField : code == kShortAuthor ? kShortName : kUrlField] = p;
            return;
        case kSubjectClass: {
            std::string optional;
            std::string argument = p;
            // "[2000]C" splits into 2000 and C and gives "\subjclass[2000]{C}". Without a closing
            // bracket the whole paragraph stays the argument.
            if (!p.empty() && p[0] == '[') {
                const auto close = p.find(']');
                if (close != std::string::npos) {
                    optional = p.substr(1, close - 1);
                    argument = p.substr(close + 1);
                }
            }
            T(kSubjectText) += "\\subjclass";
            if (!optional.empty()) T(kSubjectText) += "[" + optional + "]";
            T(kSubjectText) += "{" + argument + "}\r\n";
            EnterOnce(kSubjectText);
            return;
        }
        case kDate: Command(kDateText, "\\date{", p, true); return;
        // Thanks are gathered but not entered, because OwnEntry appends them after the author
        // block.
        case kThanks: Command(kThanksText, "\\thanks{", p, false); return;
        case kKeywords: Command(kKeywordsText, "\\keywords{", p, true); return;
        default:
            if (code < kFirstUserTag) return;
            // The definition's number is the code less 100, so code 205 looks for 105. A code with
            // no definition adds nothing.
            if (const auto def = FindTagDefinition(preamble, code, false)) {
                std::string item = "\\" + def->name;
                if (!def->noArgument) item += "{" + p + "}";
                EnterCreated(item + "\r\n");
            }
            return;
        }
    }

    // Appends head, P (when it adds anything), "}" CR LF to the text.
    void Command(int text, const char* head, const std::string& p, bool enter)
    {
        T(text) += head;
        if (Adds(p)) T(text) += p;
        T(text) += "}\r\n";
        if (enter) EnterOnce(text);
    }

    static std::string Braced(const std::string& field) { return Adds(field) ? "{" + field + "}\r\n" : "{}\r\n"; }

    // The entry number is ignored since kAuthorBlock is the only one ever entered.
    std::string OwnEntry(int) const override
    {
        static constexpr const char* kCommands[] = {"\\address", "\\curraddr", "\\email", "\\urladdr"};
        // Runs parallel to kCommands: the same index must name the command and its field.
        static constexpr Field kOrder[] = {kAddressField, kCurrentAddressField, kEmailField, kUrlField};
        std::string block;
        for (const Author& a : authors_) {
            block += "\\author";
            if (!a[kShortName].empty()) block += "[" + a[kShortName] + "]";
            block += Braced(a[kName]);
            for (int i = 0; i < 4; ++i) {
                std::string field = a[kOrder[i]];
                if (field.empty()) continue;
                block += kCommands[i];
                const auto close = field.find(']');
                if (field[0] == '[' && close != std::string::npos) {
                    block += field.substr(0, close + 1);
                    field.erase(0, close + 1);
                }
                block += Braced(field);
            }
        }
        return block + T(kThanksText);
    }

    void ClearOwn() override
    {
        // The flag must fall together with the records; left set, the next document's authors
        // would be gathered without an entry to write them.
        authors_.clear();
        authorBlockEntered_ = false;
    }

    std::vector<Author> authors_;
    bool authorBlockEntered_ = false;
};

}  // namespace

FrontMatterWriter& TheWriter()
{
    // Built at the first call and kept between calls, which is how paragraphs handed over one by
    // one add up to a block.
    static SocietyWriter writer;
    return writer;
}

}  // namespace frontmatter
