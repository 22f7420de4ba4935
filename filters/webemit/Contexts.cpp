// Paragraph contexts and tag elements: the element texts of a tag entry,
// containers and items, closing environment levels (the abstract's text
// goes to the front matter), the end of a paragraph and the translation
// mode that a command's arguments are read in.
#include <algorithm>
#include <cstdio>
#include <set>

#include "Translator.h"
#include "AsciiText.h"

namespace webemit {

using writerframe::OutputText;

namespace {

std::string Element(const std::string& element, const std::string& className)
{
    if (element.empty()) return {};
    if (className.empty()) return "<" + element + ">";
    return "<" + element + " class=\"" + className + "\">";
}

std::string ElementEnd(const std::string& element) { return element.empty() ? std::string() : "</" + element + ">"; }

}  // namespace

std::string ElementStart(const TagEntry& e) { return Element(e.paragraphElement, e.className); }
std::string FirstParagraphStart(const TagEntry& e) { return Element(e.paragraphElement, e.firstParaClass); }
std::string ParagraphEnd(const TagEntry& e) { return ElementEnd(e.paragraphElement); }
std::string ContainerStart(const TagEntry& e) { return Element(e.blockElement, e.className); }
std::string ContainerEnd(const TagEntry& e) { return ElementEnd(e.blockElement); }
std::string ItemStart(const TagEntry& e) { return Element(e.itemElement, e.className); }
std::string ItemEnd(const TagEntry& e) { return ElementEnd(e.itemElement); }

namespace {

// The class a \documentclass line names, blanks around it dropped.
std::string_view ClassName(std::string_view classLine)
{
    const std::size_t open = classLine.find('{');
    const std::size_t close = classLine.find('}', open == std::string_view::npos ? 0 : open);
    if (open == std::string_view::npos || close == std::string_view::npos) return {};
    std::string_view name = classLine.substr(open + 1, close - open - 1);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return name;
}

}  // namespace

std::string BibliographyName(std::string_view classLine)
{
    static const std::set<std::string_view> kBooks = {"book", "report", "amsbook", "memoir", "scrbook", "scrreprt"};
    return kBooks.count(ClassName(classLine)) ? "Bibliography" : "References";
}

bool ClassDatesTitle(std::string_view classLine)
{
    static const std::set<std::string_view> kDating = {"article", "report", "book", "memoir", "scrartcl", "scrreprt", "scrbook"};
    return kDating.count(ClassName(classLine)) > 0;
}

bool ClassDatesTitle(const ExportState& st)
{
    return st.classDatesTitle || (st.documentCode != nullptr && st.documentCode->TitleShowsDate());
}

TitleStyle ClassTitleStyle(std::string_view classLine)
{
    static const std::set<std::string_view> kAms = {"amsart", "amsproc", "amsbook"};
    const std::string_view name = ClassName(classLine);
    if (name == "aomart") return TitleStyle::kAnnals;
    if (name.substr(0, 6) == "revtex") return TitleStyle::kRevtex;
    return kAms.count(name) ? TitleStyle::kAms : TitleStyle::kPlain;
}

std::string ClassEnvironmentWords(std::string_view classLine, std::string_view environment)
{
    struct Words {
        std::string_view className, environment, html;
    };
    static constexpr Words kWords[] = {
        {"IEEEtran", "IEEEkeywords", "<em>Index Terms</em>&#8212;"},
    };
    const std::string_view name = ClassName(classLine);
    for (const Words& w : kWords)
        if (w.className == name && w.environment == environment) return std::string(w.html);
    return {};
}

void Translator::OpenContainer(const std::string& tag, const std::string& attributes)
{
    writerframe::ForceLineBreak();
    const TagEntry& entry = Entry(tag);
    // The bibliography's heading is the class's, not the document's text:
    // LaTeX sets it over the list.
    if (entry.name == "thebibliography") {
        st_.lists.bibliographyItems = 0;
        current_->Write("<h2 class=\"thebibliography\">" + EscapeHtml(st_.bibliographyName) + "</h2>");
        writerframe::ForceLineBreak();
    }
    std::string start = ContainerStart(entry);
    if (!start.empty()) start.insert(start.size() - 1, attributes);
    current_->Write(start);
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

void CloseItemOf(Translator& t, writerframe::ParagraphContext& context)
{
    if (context.environmentTags.empty()) return;
    // Only an item element that was written is closed.
    context.itemOpen.resize(context.environmentTags.size(), false);
    if (!context.itemOpen.back()) return;
    context.itemOpen.back() = false;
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
        writerframe::ParagraphContext& after = st_.contexts.OpenContext();
        after.environmentTags.pop_back();
        after.itemOpen.resize(after.environmentTags.size());
    }
}

bool Translator::WriteLeadIn(const TagEntry& entry, const OutputText& label)
{
    // A numbered theorem's head prints its number after the title.
    std::string s = entry.leadin;
    if (entry.kind == kTagTheoremEnv && !s.empty() && !st_.theoremNumber.empty()) s += " " + st_.theoremNumber;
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

namespace {

bool IsNameChar(char c) { return asciitext::IsLetter(c) || (c >= '0' && c <= '9'); }

// Elements HTML allows only where flow content may stand: inside a
// paragraph or a span they end the paragraph early in a browser.
bool IsBlockElement(std::string_view name)
{
    static constexpr std::string_view kBlocks[] = {"address", "blockquote", "center", "dd",  "div",     "dl",    "dt", "fieldset",
                                                   "figure",  "h1",         "h2",     "h3",  "h4",      "h5",    "h6", "hr",
                                                   "li",      "ol",         "p",      "pre", "section", "table", "ul"};
    return std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks);
}

bool IsVoidElement(std::string_view name)
{
    static constexpr std::string_view kVoid[] = {"area",  "base", "br",   "col",    "embed", "hr", "img",
                                                 "input", "link", "meta", "source", "track", "wbr"};
    return std::find(std::begin(kVoid), std::end(kVoid), name) != std::end(kVoid);
}

}  // namespace

// A paragraph or span that holds block content (a table, a frame, nested
// paragraphs, a list) is written as a div with the same class: the page
// keeps the structure the paragraph had, and the element is valid HTML.
void WriteBlockHoldersAsDivisions(OutputText& out)
{
    struct Open {
        std::string name;
        std::int32_t namePosition;
        bool holdsBlock = false;
    };
    struct Edit {
        std::int32_t position;
        std::int32_t length;
    };
    std::vector<Open> open;
    std::vector<Edit> edits;
    const std::string& t = out.text;
    std::size_t i = 0;
    while ((i = t.find('<', i)) != std::string::npos) {
        if (t.compare(i, 4, "<!--") == 0) {
            const std::size_t end = t.find("-->", i + 4);
            if (end == std::string::npos) break;
            i = end + 3;
            continue;
        }
        const bool closing = i + 1 < t.size() && t[i + 1] == '/';
        const std::size_t nameStart = i + (closing ? 2 : 1);
        std::size_t nameEnd = nameStart;
        while (nameEnd < t.size() && IsNameChar(t[nameEnd])) ++nameEnd;
        if (nameEnd == nameStart) {
            ++i;
            continue;
        }
        std::string name = t.substr(nameStart, nameEnd - nameStart);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        // The tag's end, past quoted attribute values.
        std::size_t end = nameEnd;
        char quote = 0;
        for (; end < t.size(); ++end) {
            if (quote) {
                if (t[end] == quote) quote = 0;
            } else if (t[end] == '"' || t[end] == '\'') {
                quote = t[end];
            } else if (t[end] == '>') {
                break;
            }
        }
        if (end == t.size()) break;
        const auto at = static_cast<std::int32_t>(nameStart);
        const auto length = static_cast<std::int32_t>(nameEnd - nameStart);
        if (closing) {
            const auto match = std::find_if(open.rbegin(), open.rend(), [&](const Open& o) { return o.name == name; });
            if (match != open.rend()) {
                if (match->holdsBlock) edits.push_back({at, length});
                for (auto o = open.rbegin(); o != std::next(match); ++o)
                    if (o->holdsBlock) edits.push_back({o->namePosition, static_cast<std::int32_t>(o->name.size())});
                open.erase(std::next(match).base(), open.end());
            }
        } else {
            if (IsBlockElement(name))
                for (Open& o : open)
                    if (o.name == "p" || o.name == "span") o.holdsBlock = true;
            if (t[end - 1] != '/' && !IsVoidElement(name)) open.push_back({name, at, false});
        }
        i = end + 1;
    }
    for (const Open& o : open)
        if (o.holdsBlock) edits.push_back({o.namePosition, static_cast<std::int32_t>(o.name.size())});
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.position > b.position; });
    for (const Edit& e : edits) out.ReplaceText(e.position, e.length, "div");
}

namespace {

// Calls mend on the value of every attribute of the page's text that
// begins with prefix (" id=\"", " href=\"#" ...); mend edits the value
// or returns false to drop the whole attribute.
template <typename Mend> void MendAttributes(std::string& html, std::string_view prefix, Mend mend)
{
    std::size_t at = 0;
    while ((at = html.find(prefix, at)) != std::string::npos) {
        // Only an attribute: text holds no bare "<" or ">", so the last of
        // them before the place says whether it is inside a tag.
        const std::size_t open = html.rfind('<', at);
        const std::size_t close = html.rfind('>', at);
        const std::size_t valueStart = at + prefix.size();
        const std::size_t valueEnd = html.find('"', valueStart);
        if (open == std::string::npos || (close != std::string::npos && close > open) || valueEnd == std::string::npos) {
            at = valueStart;
            continue;
        }
        std::string value = html.substr(valueStart, valueEnd - valueStart);
        if (!mend(value)) {
            html.erase(at, valueEnd + 1 - at);
            continue;
        }
        html.replace(valueStart, valueEnd - valueStart, value);
        at = valueStart + value.size() + 1;
    }
}

}  // namespace

void MendIds(std::string& html, std::set<std::string>& ids)
{
    // The command table's label and reference templates write the label as
    // it stands; the page's ids and the links to them are made here.
    MendAttributes(html, " href=\"#", [](std::string& v) {
        v = HtmlId(v);
        return true;
    });
    MendAttributes(html, " name=\"", [](std::string& v) {
        v = HtmlId(v);
        return true;
    });
    MendAttributes(html, " id=\"", [&](std::string& v) {
        v = HtmlId(v);
        return ids.insert(v).second;
    });
}

void Translator::FinishParagraph(const OutputText& header, const OutputText& body)
{
    const std::string& h = header.text;
    if (body.text.empty() && h.size() > 2 && h.compare(h.size() - 3, 3, "<p>") == 0) {
        current_->Write(std::string_view(h).substr(0, h.size() - 3));
        // The empty paragraph that ends the export still writes a block
        // of front matter that nothing followed.
        if (context_.frontMatterCode == 0) WritePendingFrontMatter();
        // The levels and the item the header opened stay open for the
        // next paragraph, which must know them to continue or close them.
        if (!openedEnds_.empty()) openedEnds_.pop_back();
        st_.contexts.StoreOpenContext(context_);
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
        while (p < preamble.size() && (preamble[p] == ' ' || preamble[p] == '\t' || preamble[p] == '\r' || preamble[p] == '\n')) ++p;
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
    for (std::size_t at = preamble.find(kDeclare); at != std::string_view::npos; at = preamble.find(kDeclare, at + 1)) {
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
                while (i + 1 < title.size() && asciitext::IsLetter(title[i + 1])) ++i;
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
