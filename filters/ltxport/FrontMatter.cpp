// Front-matter paragraphs are collected and written as one block before
// the first ordinary paragraph that follows them; BibTeX bibliographies.
#include <algorithm>

#include "FrontMatterInterface.h"
#include "FrontMatterPlugin.h"
#include "FrontMatterWriter.h"
#include "LineLayout.h"
#include "PluginLoader.h"
#include "TextString.h"
#include "Translator.h"

namespace ltxport {

using writerframe::OutputText;

namespace {
using FM = ExportState::FrontMatter;

void List(FM& fm, int line)
{
    if (std::find(fm.order.begin(), fm.order.end(), line) == fm.order.end()) fm.order.push_back(line);
}

void DropLast(std::string& line)
{
    if (!line.empty()) line.pop_back();
}

bool EndsWith(std::string_view t, std::string_view end) { return t.size() >= end.size() && t.substr(t.size() - end.size()) == end; }

bool LastLineIsComment(std::string_view t)
{
    const auto lineEnd = t.find_last_of('\n');
    const std::string_view last = lineEnd == std::string_view::npos ? t : t.substr(lineEnd + 1);
    for (std::size_t i = 0; i < last.size(); ++i) {
        if (last[i] == '\\') ++i;
        else if (last[i] == '%') return true;
    }
    return false;
}

bool GivesTitle(std::string_view preamble)
{
    constexpr std::string_view kTitle = "\\title";
    for (auto at = preamble.find(kTitle); at != std::string_view::npos; at = preamble.find(kTitle, at + 1)) {
        auto p = at + kTitle.size();
        while (p < preamble.size() && (preamble[p] == ' ' || preamble[p] == '*')) ++p;
        if (p < preamble.size() && (preamble[p] == '{' || preamble[p] == '[')) return true;
    }
    return false;
}

// The front-matter items only some classes have a command for (the
// AMS and physics classes): written where the class has it, so that
// neither the item is lost nor an undefined command stops TeX.
const char* ClassItemCommand(int code)
{
    switch (code) {
    case 103: return "curraddr";
    case 104: return "email";
    case 105: return "subjclass";
    case 106: return "dedicatory";
    case 109: return "keywords";
    case 116: return "pacs";
    default: return nullptr;
    }
}

// The title line with the short title for a class whose \title reads an
// optional argument, the plain line for any other (article's \title would
// take "[" as the title). TeX tells them apart when it reads the block: a
// \title without parameters that is not the kernel's robust wrapper (its
// expansion does not begin with \protect) looks for the bracket itself.
std::string TitleWithShortTitle(const std::string& title, const std::string& shortTitle)
{
    constexpr std::string_view kOpen = "\\title{";
    if (!title.starts_with(kOpen)) return title;
    const bool bracket = shortTitle.find(']') != std::string::npos;
    const std::string optional = "[" + (bracket ? "{" + shortTitle + "}" : shortTitle) + "]";
    return "\\begingroup\\def\\zksa{0}\\def\\zkspre#1>#2\\zksend{#1>}"
           "\\edef\\zksm{\\expandafter\\zkspre\\meaning\\title>\\zksend}\\edef\\zksn{\\detokenize{macro:->}}"
           "\\ifx\\zksm\\zksn\\def\\zksfirst#1#2\\zksend{\\def\\zksm{#1}}\\expandafter\\zksfirst\\title{}\\zksend"
           "\\def\\zksn{\\protect}\\ifx\\zksm\\zksn\\else\\def\\zksa{1}\\fi\\fi"
           "\\expandafter\\endgroup\\ifnum\\zksa=1\r\n\\title" +
           optional + title.substr(kOpen.size() - 1) + "\r\n\\else\r\n" + title + "\r\n\\fi";
}

}  // namespace

namespace {
template <typename Proc> Proc PluginCall(const std::string& preamble, const char* name)
{
    return frontmatter::PluginExport<Proc>(frontmatter::LoadFrontMatterPlugin(preamble), name);
}

// The writer's strings, with the room the plug-ins count on.
TextString RoomyText(const std::string& text)
{
    TextString s(text.data(), static_cast<int>(text.size()));
    s.GetBuffer(std::max(5000, s.GetLength()));
    return s;
}
}  // namespace

bool PluginFrontMatterPara(const std::string& preamble, int code, const std::string& label, std::string text)
{
    const auto para = PluginCall<frontmatter::FrontMatterParaProc>(preamble, frontmatter::kFrontMatterPara);
    if (!para) return false;
    text.erase(0, text.find_first_not_of("\r\n"));
    if (!label.empty()) text = "[" + label + "]" + text;
    TextString paragraph = RoomyText(text);
    para(code, paragraph, TextString(preamble.data(), static_cast<int>(preamble.size())));
    return true;
}

bool PluginEndAbstract(const std::string& preamble, const std::string& text)
{
    const auto end = PluginCall<frontmatter::EndAbstractProc>(preamble, frontmatter::kEndAbstract);
    if (!end) return false;
    end(RoomyText(text));
    return true;
}

std::optional<std::string> PluginFrontMatter(const std::string& preamble)
{
    const auto make = PluginCall<frontmatter::MakeFrontMatterProc>(preamble, frontmatter::kMakeFrontMatter);
    if (!make) return std::nullopt;
    TextString block = RoomyText("");
    make(block);
    block.ReleaseBuffer();
    return block.str();
}

std::string CollectedFrontMatter(const ExportState& state)
{
    std::string block;
    const FM& fm = state.frontMatter;
    for (int line : fm.order) {
        block += "\r\n";
        if (line == FM::kAuthor && fm.hasAddress) {
            // A class that sets addresses apart (in its own place and
            // style) gets them so; any other the joined author line.
            block += "\\ifx\\address\\undefined\r\n" + fm.lines[line] + "\r\n\\else\r\n" + fm.classAuthors + "\r\n\\fi";
        } else if (line == FM::kTitle && !fm.shortTitle.empty()) {
            block += TitleWithShortTitle(fm.lines[line], fm.shortTitle);
        } else {
            block += fm.Line(line);
        }
    }
    return block;
}

void Translator::CollectFrontMatterPara()
{
    OutputText& cur = *current_;
    ExportState::FrontMatter& fm = st_.frontMatter;
    const int code = context_.frontMatterCode;
    const std::string label = context_.items.empty() ? std::string() : context_.items.front().label.text;
    if (code != 0 && PluginFrontMatterPara(st_.preamble, code, label, cur.text)) {
        cur = OutputText{};
    } else if (code != 0) {
        std::string t = cur.text;
        const auto other = t.find_first_not_of("\r\n");
        if (other == std::string::npos) t.clear();
        else if (t[other] != '%') t.erase(0, other);
        if (t.empty()) t = " ";
        // A text whose last line is a comment would swallow the brace that
        // closes its command.
        if (LastLineIsComment(t)) t += "\r\n";
        // An empty author or address adds no line: "\\" with nothing
        // before it stops TeX ("no line here to end").
        const bool blank = t.find_first_not_of(" \r\n") == std::string::npos;
        switch (code) {
        case 100:
            if (fm.lines[FM::kTitle].empty()) {
                fm.lines[FM::kTitle] = "\\title{" + t + "}";
                List(fm, FM::kTitle);
            } else {
                DropLast(fm.lines[FM::kTitle]);
                fm.lines[FM::kTitle] += "\\\\" + t + "}";
            }
            break;
        case 101:
            if (fm.lines[FM::kAuthor].empty()) {
                fm.lines[FM::kAuthor] = "\\author{" + t + "}";
                List(fm, FM::kAuthor);
            } else if (!blank) {
                DropLast(fm.lines[FM::kAuthor]);
                fm.lines[FM::kAuthor] += "\r\n\\and " + t + "}";
            }
            if (!blank || fm.classAuthors.empty()) fm.classAuthors += (fm.classAuthors.empty() ? "" : "\r\n") + ("\\author{" + t + "}");
            break;
        case 102:
            if (blank) break;
            DropLast(fm.lines[FM::kAuthor]);
            fm.lines[FM::kAuthor] += "\\\\" + t + "}";
            fm.classAuthors += "\\address{" + t + "}";
            fm.hasAddress = true;
            break;
        case 117:
            if (!blank) fm.shortTitle = t;
            break;
        case 107:
            if (fm.lines[FM::kDate].empty()) {
                fm.lines[FM::kDate] = "\\date{" + (blank ? std::string() : t) + "}";
                List(fm, FM::kDate);
            } else {
                DropLast(fm.lines[FM::kDate]);
                fm.lines[FM::kDate] += "\\\\\r\n" + t + "}";
            }
            break;
        case 108:
            fm.lines[FM::kAuthor] += "\\thanks{" + t + "}";
            fm.classAuthors += "\\thanks{" + t + "}";
            break;
        case 110:
            List(fm, FM::kAbstract);
            if (fm.lines[FM::kAbstract].empty() || fm.lines[FM::kAbstract].back() != '\n') fm.lines[FM::kAbstract] += "\r\n";
            fm.lines[FM::kAbstract] += t + "\r\n\r\n";
            break;
        case 111:
            // An empty title keeps \maketitle from stopping; a title the
            // document's preamble gives stands (some classes take \title
            // only there).
            if (fm.lines[FM::kTitle].empty() && !GivesTitle(st_.preambleData)) {
                fm.lines[FM::kTitle] = "\\title{}";
                List(fm, FM::kTitle);
            }
            fm.lines[FM::kMakeTitle] = "\\maketitle";
            List(fm, FM::kMakeTitle);
            fm.makeTitleWritten = true;
            break;
        case 112:
            fm.lines[FM::kFigures] = "\\listoffigures";
            List(fm, FM::kFigures);
            st_.resultFlags |= 0x04;
            break;
        case 113:
            fm.lines[FM::kTables] = "\\listoftables";
            List(fm, FM::kTables);
            st_.resultFlags |= 0x08;
            break;
        case 114:
            fm.lines[FM::kContents] = "\\tableofcontents";
            List(fm, FM::kContents);
            st_.resultFlags |= 0x02;
            break;
        default:
            if (const char* name = ClassItemCommand(code)) {
                std::string& line = fm.lines[FM::kClassItems];
                if (!line.empty()) line += "\r\n";
                // The reader keeps an optional argument at the text's start.
                std::string optional;
                if (t.starts_with('[')) {
                    const auto close = t.find(']');
                    if (close != std::string::npos) {
                        optional = t.substr(0, close + 1);
                        t.erase(0, close + 1);
                    }
                }
                line += std::string("\\ifx\\") + name + "\\undefined\\else\\" + name + optional + "{" + t + "}\\fi";
                List(fm, FM::kClassItems);
            } else if (code >= 200) {
                // A tag the document defines with \QTagDef: one line of its
                // own for each paragraph, in the order met.
                if (const auto def = frontmatter::FindTagDefinition(st_.preamble, code, false)) {
                    fm.tagLines.push_back("\\" + def->name + (def->noArgument ? std::string() : "{" + t + "}"));
                    fm.order.push_back(FM::kLines + static_cast<int>(fm.tagLines.size()) - 1);
                }
            }
            break;
        }
        cur = OutputText{};
    } else {
        if (st_.contexts.OpenContext().frontMatterCode != 0) {
            std::optional<std::string> block = PluginFrontMatter(st_.preamble);
            const std::string& date = fm.lines[FM::kDate];
            if (!block && st_.headOpen && date.starts_with("\\date{")) {
                // The body opens with the title block: its date is also
                // stored in the head, where a class that prints it from its
                // \AtBeginDocument code (a header) reads it. The kernel's
                // store, not the class's \date (which may need the body).
                st_.headFields = "\\expandafter\\gdef\\csname @date\\endcsname" + date.substr(5);
            }
            if (!block) block = CollectedFrontMatter(st_);
            for (writerframe::DeferredPatch* a : cur.anchors) a->position += static_cast<std::int32_t>(block->size());
            cur.text.insert(0, *block);
            // Written once: front matter met later starts a block of its own
            // rather than repeating this one (a second \maketitle).
            for (std::string& line : fm.lines) line.clear();
            fm.tagLines.clear();
            fm.order.clear();
            fm.classAuthors.clear();
            fm.hasAddress = false;
            fm.shortTitle.clear();
        }
        if (KindOfTag(context_.tagName) == 1) {
            if (EndsWith(cur.text, "EndExpansion")) cur.text += "\r\n";
            context_.tagClosed = true;
        }
    }
    context_.subequationsOpenWhenStored = st_.subequationsOpen;
    st_.contexts.StoreOpenContext(context_);
}

void Translator::WriteBibliography(std::string_view text)
{
    OutputText& cur = *current_;
    const auto comma = text.find(',');
    const std::string_view style = comma == std::string_view::npos ? "" : text.substr(0, comma);
    const std::string_view databases = comma == std::string_view::npos ? text : text.substr(comma + 1);
    Brk(true, true, false, 1);
    // "plain" is also what the reader gives a document that names no style,
    // where the class's own default (a journal class sets one) is what the
    // original's bibliography is typeset in: it applies only where the class
    // set none, which leaves an ordinary class's document as it was.
    const bool classDefault = style == "plain";
    if (classDefault) cur.Write("\\expandafter\\ifx\\csname @bibstyle\\endcsname\\relax");
    cur.WriteControlWord("bibliographystyle");
    WriteBracedText(style);
    if (classDefault) cur.Write("\\fi");
    Brk(true, true, false, 1);
    cur.WriteControlWord("bibliography");
    WriteBracedText(databases);
    Brk(true, true, false, 1);
}

}  // namespace ltxport
