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

}  // namespace webemit
