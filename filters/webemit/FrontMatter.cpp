// Front matter: paragraphs marked as front matter are not written where
// they stand but collected (by the document's front-matter plug-in when it
// names one, else into the built-in store), and the whole block is written
// once in front of the next ordinary paragraph.
#include <algorithm>
#include <cstdio>

#include "FrontMatterInterface.h"
#include "PluginLoader.h"
#include "TextString.h"
#include "Translator.h"

namespace webemit {

using writerframe::OutputText;
using FM = ExportState::FrontMatter;

namespace {

template <typename Proc>
Proc PluginCall(const std::string& preamble, const char* name)
{
    return frontmatter::PluginExport<Proc>(frontmatter::LoadFrontMatterPlugin(preamble), name);
}

// The writer's strings, with the room the plug-ins count on.
TextString RoomyText(const std::string& text, int room)
{
    TextString s(text.data(), static_cast<int>(text.size()));
    s.GetBuffer(std::max(room, s.GetLength()));
    return s;
}

// Sets a line when it is empty (listing it), else joins T into it.
void JoinLine(FM& fm, int line, const std::string& cls, const std::string& t, bool list)
{
    std::string& l = fm.lines[line];
    if (l.empty()) {
        l = "<p class=\"" + cls + "\">" + t + "</p>";
        if (list) fm.order.push_back(line);
        return;
    }
    if (l.size() >= 4) l.erase(l.size() - 4);
    l += " " + t + "</p>";
}

}  // namespace

std::string CollectedFrontMatter(const ExportState& state)
{
    std::string block;
    for (int line : state.frontMatter.order) {
        block += "\r\n";
        block += line < FM::kLines ? state.frontMatter.lines[line]
                                   : state.frontMatter.extra[static_cast<std::size_t>(line - FM::kLines)];
    }
    return block;
}

std::optional<std::string> TagDefinitionLine(std::string_view preamble, int code, std::string_view text)
{
    constexpr std::string_view kTagDef = "\\QTagDef{";
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = preamble.find(kTagDef, from);
        if (at == std::string_view::npos) return std::nullopt;
        const std::size_t s = at + kTagDef.size();
        const std::size_t brace = preamble.find('{', s);
        if (brace == std::string_view::npos) return std::nullopt;
        const bool noArgument = brace >= 3 && preamble.substr(brace - 3, 3) == "[0]";
        const std::size_t close = preamble.find('}', brace + 1);
        if (close == std::string_view::npos) return std::nullopt;
        if (grammar::LeadingNumber(preamble.substr(brace + 1, close - brace - 1)) != code - 100) {
            from = close;
            continue;
        }
        const std::size_t nameEnd = preamble.find('}', s);
        std::string line = "\\" + std::string(preamble.substr(s, nameEnd - s));
        if (!noArgument) line += "{" + std::string(text) + "}";
        return line;
    }
}

bool Translator::CollectFrontMatter()
{
    const int code = context_.frontMatterCode;
    if (code == 0) return false;
    FM& fm = st_.frontMatter;
    const auto para = PluginCall<frontmatter::FrontMatterParaProc>(st_.preamble, frontmatter::kFrontMatterPara);
    if (para) {
        TextString paragraph = RoomyText(current_->text, 1000);
        para(code, paragraph, TextString(st_.preamble.data(), static_cast<int>(st_.preamble.size())));
    } else {
        const std::string t = current_->text.empty() ? std::string(" ") : current_->text;
        switch (code) {
        case frontmatter::kTitle: JoinLine(fm, FM::kTitle, "title", t, true); break;
        case frontmatter::kAuthor: JoinLine(fm, FM::kAuthor, "Author", t, true); break;
        case frontmatter::kAddress: {
            std::string& l = fm.lines[FM::kAuthor];
            if (l.size() >= 4) l.erase(l.size() - 4);
            else l.clear();
            l += " " + t + "</p>";
            break;
        }
        case frontmatter::kDate:
            fm.dated = true;
            if (fm.lines[FM::kDate].empty() && t != " ") JoinLine(fm, FM::kDate, "Date", t, true);
            break;
        case frontmatter::kMakeTitle:
            // The title block the class sets shows the day it is typeset
            // when the document gives no date.
            if (!fm.dated && st_.classDatesTitle) JoinLine(fm, FM::kDate, "Date", TodayText(), true);
            fm.dated = true;
            break;
        case frontmatter::kAbstract:
            if (fm.lines[FM::kAbstract].empty()) fm.order.push_back(FM::kAbstract);
            fm.lines[FM::kAbstract] += t;
            break;
        case frontmatter::kTableOfContents:
        case frontmatter::kListOfFigures:
        case frontmatter::kListOfTables:
            // The list stands in the block where the document asks for it.
            fm.extra.push_back(PageListPlace(code == frontmatter::kTableOfContents ? "contents"
                                             : code == frontmatter::kListOfFigures ? "figures"
                                                                                    : "tables"));
            fm.order.push_back(FM::kLines + static_cast<int>(fm.extra.size()) - 1);
            break;
        default:
            if (code < 200) break;
            if (auto line = TagDefinitionLine(st_.preamble, code, t)) {
                fm.extra.push_back(*line);
                fm.order.push_back(FM::kLines + static_cast<int>(fm.extra.size()) - 1);
            }
            break;
        }
    }
    current_->Clear();
    st_.contexts.StoreOpenContext(context_);
    return true;
}

void Translator::WritePendingFrontMatter()
{
    // The open context's code tells whether a front-matter run just ended.
    writerframe::ParagraphContext& open = st_.contexts.OpenContext();
    if (open.frontMatterCode == 0) return;
    open.frontMatterCode = 0;
    std::string block;
    const auto make = PluginCall<frontmatter::MakeFrontMatterProc>(st_.preamble, frontmatter::kMakeFrontMatter);
    if (make) {
        TextString text = RoomyText("", 5000);
        make(text);
        text.ReleaseBuffer();
        block = TranslateLatex(text.str(), true);
    } else {
        block = CollectedFrontMatter(st_);
    }
    OutputText merged;
    merged.Write(block);
    merged.Append(*current_);
    current_->Swap(merged);
}

std::string Translator::TranslateLatex(const std::string& latex, bool markupInText)
{
    // A paragraph of no tag: it writes no element of its own.
    ExportState scratch;
    scratch.commands = st_.commands;
    scratch.tags = st_.tags;
    scratch.options = st_.options;
    scratch.markupInText = markupInText;
    scratch.withoutParagraph = true;
    // Notes inside it are the export's: they continue its numbering and file.
    scratch.notes.SetUp(st_.notes.mainPath, st_.notes.headText, st_.notes.perNote);
    scratch.notes.styleSheetName = st_.notes.styleSheetName;
    scratch.notes.count = st_.notes.count;
    const std::string header = "<p tag=\"\">";
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03zu", header.size() + 3);
    int flags = 0;
    std::string html = TranslateParagraph(scratch, digits + header + latex, flags);
    st_.notes.count = scratch.notes.count;
    writerframe::SetCurrentFragment(current_);
    return html;
}

void Translator::EndAbstract(const std::string& text, const std::string& containerEnd)
{
    if (const auto end = PluginCall<frontmatter::EndAbstractProc>(st_.preamble, frontmatter::kEndAbstract)) {
        end(RoomyText(text, 0));
        return;
    }
    FM& fm = st_.frontMatter;
    if (fm.lines[FM::kAbstract].empty()) fm.order.push_back(FM::kAbstract);
    fm.lines[FM::kAbstract] += text + containerEnd;
}

}  // namespace webemit
