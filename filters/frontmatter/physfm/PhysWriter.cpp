// The front matter of the physics-journal classes: every author, e-mail,
// thanks and affiliation paragraph is one command of its own, written in
// document order; classification numbers are "\pacs" commands.
#include <string>

#include "FrontMatterInterface.h"
#include "FrontMatterWriter.h"

namespace frontmatter {
namespace {

class PhysWriter final : public FrontMatterWriter {
public:
    PhysWriter() : FrontMatterWriter(kTexts) {}

private:
    enum { kPacsText = kShared, kTexts };

    void OwnParagraph(int code, const std::string& p, std::string_view preamble) override
    {
        switch (code) {
        case kAuthor: EnterCreated(Command("\\author{", p)); return;
        case kEmail: EnterCreated(Command("\\email{", p)); return;
        case kThanks: EnterCreated(Command("\\thanks{", p)); return;
        case kUrl: EnterCreated(Command("\\affiliation{", p)); return;
        case kSubjectClass: Grow(kSubjectText, "\\subjclass" + WithOptionalArgument(p)); return;
        case kDate: Grow(kDateText, "\\date" + WithOptionalArgument(p)); return;
        case kPhysicsClass: Grow(kPacsText, "\r\n" + Command("\\pacs{", p)); return;
        case kKeywords: {
            std::string& keywords = T(kKeywordsText);
            if (keywords.empty()) {
                keywords = "\\keywords{" + (Adds(p) ? p : std::string()) + "}";
                Enter(kKeywordsText);
            } else {
                keywords.pop_back();
                keywords += " " + (Adds(p) ? p : std::string()) + "}";
            }
            return;
        }
        default:
            if (code < kFirstUserTag) return;
            if (const auto def = FindTagDefinition(preamble, code, true)) {
                const std::string head = "\\" + def->name;
                if (def->third == "O") EnterCreated(head + WithOptionalArgument(p) + "\r\n");
                else if (def->noArgument) EnterCreated(head + "\r\n");
                else EnterCreated(head + "{" + p + "}\r\n");
            }
            return;
        }
    }

    // head, P (when it adds anything), "}" CR LF.
    static std::string Command(const char* head, const std::string& p) { return head + (Adds(p) ? p : std::string()) + "}\r\n"; }

    // The text grows with every paragraph of its code and is entered at
    // the first.
    void Grow(int text, const std::string& more)
    {
        T(text) += more;
        EnterOnce(text);
    }

    std::string OwnEntry(int) const override { return {}; }
    void ClearOwn() override {}
};

}  // namespace

FrontMatterWriter& TheWriter()
{
    static PhysWriter writer;
    return writer;
}

}  // namespace frontmatter
