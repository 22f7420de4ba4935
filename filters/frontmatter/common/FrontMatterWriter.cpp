/*
 * Collects front-matter paragraphs and joins them into one LaTeX block. Paragraph stores text by
 * its code and notes in order_ where each piece belongs; codes it does not handle itself go to
 * OwnParagraph. EndAbstract closes the abstract after its last paragraph, and Make finishes the
 * title, writes the pieces in the order noted and empties the state. The free functions tidy
 * paragraph text, look up tag definitions in the preamble and split off an optional argument.
 */
#include "FrontMatterWriter.h"

#include <algorithm>
#include <charconv>

#include "FrontMatterInterface.h"

namespace frontmatter {

// Drops leading line breaks, but keeps them when a % follows. Text with nothing but line breaks
// becomes a single space, so the result is never empty; Adds treats that space as no content.
std::string EnterParagraph(std::string_view text)
{
    const auto other = text.find_first_not_of("\r\n");
    if (other == std::string_view::npos) text = {};
    else if (text[other] != '%') text.remove_prefix(other);
    return text.empty() ? std::string(" ") : std::string(text);
}

bool Adds(std::string_view p) { return !p.empty() && p != " "; }

namespace {
// The text between the first "{" at or after from and the "}" after it;
// npos in end when there is none.
struct Braced {
    std::size_t open = std::string_view::npos;
    std::size_t close = std::string_view::npos;
};
// Nesting is not counted: the first closing brace after the opening one ends the span.
Braced NextBraced(std::string_view text, std::size_t from)
{
    Braced b;
    b.open = text.find('{', from);
    if (b.open != std::string_view::npos) b.close = text.find('}', b.open + 1);
    return b;
}
}  // namespace

// Returns the first definition whose number equals code - 100. For code 201,
// \QTagDef{Foo}{101}{bar} matches with the name Foo and, if withThird is set, the third part bar.
std::optional<TagDefinition> FindTagDefinition(std::string_view preamble, int code, bool withThird)
{
    constexpr std::string_view kDef = "\\QTagDef{";
    std::size_t from = 0;
    for (;;) {
        const auto at = preamble.find(kDef, from);
        if (at == std::string_view::npos) return std::nullopt;
        const std::size_t nameStart = at + kDef.size();
        const auto nameEnd = preamble.find('}', nameStart);
        if (nameEnd == std::string_view::npos) return std::nullopt;
        const Braced number = NextBraced(preamble, nameStart);
        if (number.close == std::string_view::npos) return std::nullopt;
        TagDefinition def;
        def.name = std::string(preamble.substr(nameStart, nameEnd - nameStart));
        // The [0] must stand directly before the number's brace. The test for 3 or more keeps the
        // subtraction from wrapping around.
        def.noArgument = number.open >= 3 && preamble.substr(number.open - 3, 3) == "[0]";
        // The search resumes behind the parts already read, so a definition that does not match is
        // not found again.
        from = number.close + 1;
        if (withThird) {
            const Braced third = NextBraced(preamble, number.close + 1);
            if (third.close != std::string_view::npos) {
                def.third = std::string(preamble.substr(third.open + 1, third.close - third.open - 1));
                from = third.close + 1;
            }
        }
        const std::string_view digits = preamble.substr(number.open + 1, number.close - number.open - 1);
        int value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // Digits at the start are enough: 4x reads as 4, while empty or non-numeric text is an
        // error and the search goes on.
        if (error == std::errc() && end != digits.data() && value == code - 100) return def;
    }
}

// Turns [Short]Long into [Short]{Long} and a line break. A bracket that is not closed stays inside
// the braces, and a blank text gives empty braces.
std::string WithOptionalArgument(std::string p)
{
    std::string out;
    if (!p.empty() && p[0] == '[') {
        const auto close = p.find(']');
        if (close != std::string::npos) {
            out = p.substr(0, close + 1);
            p.erase(0, close + 1);
        }
    }
    out += Adds(p) ? "{" + p + "}\r\n" : "{}\r\n";
    return out;
}

// Keeps a text that grows over several paragraphs at the place of its first one, so Make writes it
// once.
void FrontMatterWriter::EnterOnce(int text)
{
    const bool entered = std::any_of(order_.begin(), order_.end(),
                                     [text](const Entry& e) { return e.kind == Entry::kText && e.index == text; });
    if (!entered) Enter(text);
}

void FrontMatterWriter::Paragraph(int code, std::string& text, std::string_view preamble)
{
    // The caller's string is rewritten too, and p refers to it, so every case below sees at least
    // one character.
    text = EnterParagraph(text);
    const std::string& p = text;
    switch (code) {
    case kTitle:
        if (!T(kTitleText).empty()) T(kTitleText) += "\\\\";
        T(kTitleText) += p;
        EnterOnce(kTitleText);
        return;
    // Takes no place in order_, because Make writes it as the optional argument of the title. A
    // later short title replaces an earlier one.
    case kShortTitle: T(kShortTitleText) = p; return;
    case kDedication:
        if (T(kDedicationText).empty()) {
            T(kDedicationText) = "\\dedicatory{" + p + "}";
            Enter(kDedicationText);
        } else {
            // Removes the closing brace to add another line: \dedicatory{A} followed by B becomes
            // \dedicatory{A\\B}.
            T(kDedicationText).pop_back();
            T(kDedicationText) += "\\\\" + p + "}";
        }
        return;
    case kAbstract: {
        std::string& abstract = T(kAbstractText);
        // Tested before anything is added, so the abstract takes its place with its first
        // paragraph.
        if (abstract.empty()) EnterOnce(kAbstractText);
        if (abstract.empty() || abstract.back() != '\n') abstract += "\r\n";
        abstract += p + "\r\n\r\n";
        return;
    }
    case kMakeTitle:
    case kListOfFigures:
    case kListOfTables:
    case kTableOfContents: {
        static constexpr const char* kCommands[] = {"\\maketitle\r\n", "\\listoffigures\r\n", "\\listoftables\r\n",
                                                    "\\tableofcontents\r\n"};
        // The four codes are consecutive, and the text indexes from kMakeTitleText on must keep
        // the same order: kTableOfContents is 3 above kMakeTitle and so takes the fourth command.
        const int text = kMakeTitleText + (code - kMakeTitle);
        T(text) = kCommands[code - kMakeTitle];
        Enter(text);
        return;
    }
    default: OwnParagraph(code, p, preamble); return;
    }
}

void FrontMatterWriter::EndAbstract(std::string_view text)
{
    std::string& abstract = T(kAbstractText);
    if (abstract.empty() || abstract.back() != '\n') abstract += "\r\n";
    abstract += text;
    // Not needed when text is empty, since the break added above is then still last. Either way
    // \end{abstract} starts on its own line.
    if (abstract.empty() || abstract.back() != '\n') abstract += "\r\n";
    abstract += "\\end{abstract}\r\n";
}

std::string FrontMatterWriter::Make()
{
    // The title is wrapped only now because its short form may arrive after it. Title B with short
    // title A gives \title[A]{B}, written back so that it comes out at its place in order_.
    std::string& title = T(kTitleText);
    if (!title.empty()) {
        std::string command = "\\title";
        if (!T(kShortTitleText).empty()) command += "[" + T(kShortTitleText) + "]";
        command += title == " " ? "{}\r\n" : "{" + title + "}\r\n";
        title = std::move(command);
    }
    std::string block;
    for (const Entry& e : order_) {
        switch (e.kind) {
        case Entry::kText: block += T(e.index); break;
        case Entry::kCreated: block += e.created; break;
        case Entry::kOwn: block += OwnEntry(e.index); break;
        }
    }
    // The block is already a separate string, so clearing the state does not touch it and the next
    // front matter starts empty.
    Initialize();
    return block;
}

void FrontMatterWriter::Initialize()
{
    order_.clear();
    for (std::string& t : texts_) t.clear();
    ClearOwn();
}

}  // namespace frontmatter
