// Paragraph contexts and tag elements: the element texts of a tag entry,
// containers and items, closing environment levels (the abstract's text
// goes to the front matter), the end of a paragraph and the translation
// mode that a command's arguments are read in.
#include <cstdio>

#include "Translator.h"

namespace webemit {

using writerframe::OutputText;

namespace {

std::string Element(const std::string& element, const std::string& className)
{
    if (element.empty()) return {};
    if (className.empty()) return "<" + element + ">";
    return "<" + element + " class=\"" + className + "\">";
}

std::string ElementEnd(const std::string& element)
{
    return element.empty() ? std::string() : "</" + element + ">";
}

}  // namespace

std::string ElementStart(const TagEntry& e) { return Element(e.paragraphElement, e.className); }
std::string FirstParagraphStart(const TagEntry& e) { return Element(e.paragraphElement, e.firstParaClass); }
std::string ParagraphEnd(const TagEntry& e) { return ElementEnd(e.paragraphElement); }
std::string ContainerStart(const TagEntry& e) { return Element(e.blockElement, e.className); }
std::string ContainerEnd(const TagEntry& e) { return ElementEnd(e.blockElement); }
std::string ItemStart(const TagEntry& e) { return Element(e.itemElement, e.className); }
std::string ItemEnd(const TagEntry& e) { return ElementEnd(e.itemElement); }

void Translator::OpenContainer(const std::string& tag)
{
    writerframe::ForceLineBreak();
    current_->Write(ContainerStart(Entry(tag)));
    writerframe::ForceLineBreak();
    writerframe::SetLastMarkIndent(3);
}

void Translator::CloseContainer(const TagEntry& entry)
{
    writerframe::ForceLineBreak();
    if (entry.className != "abstract") {
        writerframe::SetLastMarkIndent(-3);
        current_->Write(ContainerEnd(entry));
        writerframe::ForceLineBreak();
        return;
    }
    // The abstract leaves the page: its text goes to the front matter.
    EndAbstract(current_->text, ContainerEnd(entry));
    current_->Clear();
}

namespace {

void CloseItemOf(Translator& t, const writerframe::ParagraphContext& context)
{
    if (context.environmentTags.empty()) return;
    const TagEntry& e = t.Entry(context.environmentTags.back());
    writerframe::ForceLineBreak();
    writerframe::SetLastMarkIndent(-3);
    writerframe::CurrentFragment()->Write(ItemEnd(e));
    writerframe::ForceLineBreak();
}

}  // namespace

void Translator::CloseCurrentItem() { CloseItemOf(*this, context_); }

void Translator::CloseOpenItem() { CloseItemOf(*this, st_.contexts.OpenContext()); }

void Translator::CloseLevelsFrom(std::size_t n)
{
    for (;;) {
        writerframe::ParagraphContext& open = st_.contexts.OpenContext();
        if (open.environmentTags.empty() || n >= open.environmentTags.size()) return;
        CloseOpenItem();
        // The entry is looked up before the tag leaves the context.
        const TagEntry entry = Entry(open.environmentTags.back());
        CloseContainer(entry);
        st_.contexts.OpenContext().environmentTags.pop_back();
    }
}

bool Translator::WriteLeadIn(const TagEntry& entry, const OutputText& label)
{
    const std::string& s = entry.leadin;
    if (label.text.empty() && s.empty()) return false;
    current_->Write(Element(entry.leadinElement, "leadin"));
    if (label.text.empty()) {
        current_->Write(s);
    } else if (entry.kind == kTagTheoremEnv) {
        current_->Write(s);
        current_->Write(" (");
        current_->Append(label);
        current_->Write(")");
    } else {
        current_->Append(label);
    }
    current_->Write(ElementEnd(entry.leadinElement));
    return true;
}

void Translator::FinishParagraph(const OutputText& header, const OutputText& body)
{
    const std::string& h = header.text;
    if (body.text.empty() && h.size() > 2 && h.compare(h.size() - 3, 3, "<p>") == 0) {
        current_->Write(std::string_view(h).substr(0, h.size() - 3));
        // The empty paragraph that ends the export still writes a block
        // of front matter that nothing followed.
        if (context_.frontMatterCode == 0) WritePendingFrontMatter();
        return;
    }
    current_->Append(header);
    current_->Append(body);
    CloseParagraph();
    LayOutLines(*current_, Entry(context_.tagName).kind, st_.indentLevel);
}

void Translator::EnterCommandMode(std::string_view command)
{
    if (!st_.commands) return;
    mode_.EnterCommandMode(*st_.commands, command);
}

void Translator::LeaveCommandMode(std::string_view command)
{
    if (!st_.commands) return;
    mode_.LeaveCommandMode(*st_.commands, command);
}

std::optional<std::string> TheoremTitle(std::string_view preamble, std::string_view name)
{
    constexpr std::string_view kDeclare = "\\newtheorem";
    const auto skipBlanks = [&preamble](std::size_t p) {
        while (p < preamble.size() && (preamble[p] == ' ' || preamble[p] == '\t' || preamble[p] == '\r' || preamble[p] == '\n'))
            ++p;
        return p;
    };
    // The text of the group that opens at p ("{" or "["), or npos.
    const auto group = [&preamble](std::size_t p, char open, char close, std::string_view& inside) {
        if (p >= preamble.size() || preamble[p] != open) return std::string_view::npos;
        int depth = 0;
        for (std::size_t i = p; i < preamble.size(); ++i) {
            if (preamble[i] == '\\') {
                ++i;
            } else if (preamble[i] == open) {
                ++depth;
            } else if (preamble[i] == close && --depth == 0) {
                inside = preamble.substr(p + 1, i - p - 1);
                return i + 1;
            }
        }
        return std::string_view::npos;
    };
    for (std::size_t at = preamble.find(kDeclare); at != std::string_view::npos;
         at = preamble.find(kDeclare, at + 1)) {
        std::size_t p = at + kDeclare.size();
        if (p < preamble.size() && preamble[p] == '*') ++p;
        std::string_view declared, title, counter;
        p = group(skipBlanks(p), '{', '}', declared);
        if (p == std::string_view::npos || declared != name) continue;
        p = skipBlanks(p);
        if (p < preamble.size() && preamble[p] == '[') p = skipBlanks(group(p, '[', ']', counter));
        if (p == std::string_view::npos || group(p, '{', '}', title) == std::string_view::npos) continue;
        // Commands of the title (font changes) are dropped, their
        // arguments' text kept.
        std::string text;
        for (std::size_t i = 0; i < title.size(); ++i) {
            const char c = title[i];
            if (c == '\\') {
                while (i + 1 < title.size() && writerframe::IsAsciiLetter(title[i + 1])) ++i;
                continue;
            }
            if (c == '{' || c == '}' || c == '~') {
                if (c == '~') text += ' ';
                continue;
            }
            text += c;
        }
        const std::size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos) return std::nullopt;
        text = text.substr(first, text.find_last_not_of(' ') - first + 1);
        return EscapeHtml(text);
    }
    return std::nullopt;
}

}  // namespace webemit
