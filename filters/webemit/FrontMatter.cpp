// Front matter: paragraphs marked as front matter are not written where
// they stand but collected (by the document's front-matter plug-in when it
// names one, else into the built-in store), and the whole block is written
// once in front of the next ordinary paragraph.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "FileSpec.h"
#include "FrontMatterInterface.h"
#include "MathOutput.h"
#include "PluginLoader.h"
#include "TextString.h"
#include "Translator.h"

namespace webemit {

using writerframe::OutputText;
using FM = ExportState::FrontMatter;

namespace {

template <typename Proc> Proc PluginCall(const std::string& preamble, const char* name)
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

// The AMS classes set parts of the front matter away from the title block.
bool SetsApart(TitleStyle style) { return style == TitleStyle::kAms || style == TitleStyle::kAnnals; }

// REVTeX's date line.
std::string DatedLine(const std::string& date) { return "<p class=\"Date\">(Dated: " + date + ")</p>"; }

bool Blank(const std::string& t) { return t.find_first_not_of(" \t\r\n") == std::string::npos; }

// The lines of the first page's foot, in the order amsart sets them.
enum FootLine { kFootDate, kFootSubject, kFootKeywords, kFootThanks, kFootCopyright };

void AddExtraLine(FM& fm, const std::string& line)
{
    fm.extra.push_back(line);
    fm.order.push_back(FM::kLines + static_cast<int>(fm.extra.size()) - 1);
}

// The code of a front-matter command the AMS classes know by name (a
// document's own tag for \urladdr, say); 0 for other names.
int AmsCode(std::string_view name)
{
    static const std::pair<std::string_view, int> kNames[] = {
        {"address", frontmatter::kAddress}, {"curraddr", frontmatter::kCurrentAddress}, {"email", frontmatter::kEmail},
        {"urladdr", frontmatter::kUrl},     {"subjclass", frontmatter::kSubjectClass},  {"keywords", frontmatter::kKeywords},
        {"thanks", frontmatter::kThanks},   {"dedicatory", frontmatter::kDedication},   {"date", frontmatter::kDate}};
    for (const auto& [n, code] : kNames)
        if (n == name) return code;
    return 0;
}

// "A", "A and B", "A, B, and C": how the AMS classes list the authors.
std::string JoinedAuthors(const std::vector<std::string>& authors)
{
    std::string line;
    for (std::size_t i = 0; i < authors.size(); ++i) {
        if (i > 0) line += authors.size() == 2 ? " and " : i + 1 == authors.size() ? ", and " : ", ";
        line += authors[i];
    }
    return line;
}

// A note of the front matter, filed now, and the link to it.
std::string NoteLink(ExportState& st, const std::string& text)
{
    const auto [file, anchor] = st.notes.Write("<p class=\"thanks\">" + text + "</p>");
    const TextString link = MakeFileUrl(FileSpec(TextString(file.c_str())), FileSpec(TextString(st.notes.mainPath.c_str())));
    return "<a href=\"" + std::string(link.str()) + (st.notes.perNote ? "" : "#" + anchor) + "\">" + anchor + "</a>";
}

// The note of the first page's foot, filed now, and the link to it; empty
// when there is none or it went out already.
std::string FootNoteLink(ExportState& st)
{
    FM& fm = st.frontMatter;
    if (fm.footWritten) return {};
    std::string text;
    for (const std::string& l : fm.footLines)
        if (!l.empty()) text += (text.empty() ? "" : " ") + l;
    if (text.empty()) return {};
    fm.footWritten = true;
    return NoteLink(st, text);
}

// Files an item as the AMS classes set it; false for an item they set as
// the plain classes do (the title, the abstract, \maketitle).
bool FileAmsItem(ExportState& st, int code, const std::string& t)
{
    FM& fm = st.frontMatter;
    // An empty field prints nothing: the classes test for it.
    const bool blank = Blank(t);
    auto end = [&](const char* cls, const std::string& label) {
        if (!blank) fm.endLines.push_back("<p class=\"" + std::string(cls) + "\">" + label + t + "</p>");
    };
    auto foot = [&](FootLine line, const std::string& text) {
        if (blank) return;
        std::string& l = fm.footLines[line];
        l += (l.empty() ? "" : " ") + text;
    };
    switch (code) {
    case frontmatter::kAuthor: {
        if (blank) return true;
        if (fm.authors.empty()) fm.order.push_back(FM::kAuthor);
        fm.authors.push_back(t);
        const char* by = st.titleStyle == TitleStyle::kAnnals ? "By " : "";
        fm.lines[FM::kAuthor] = "<p class=\"Author\">" + std::string(by) + JoinedAuthors(fm.authors) + "</p>";
        return true;
    }
    case frontmatter::kAddress: end("address", ""); return true;
    case frontmatter::kCurrentAddress: end("address", "<em>Current address</em>: "); return true;
    case frontmatter::kEmail: end("email", "<em>Email address</em>: "); return true;
    case frontmatter::kUrl: end("email", "<em>URL</em>: "); return true;
    case frontmatter::kDate:
        fm.dated = true;
        foot(kFootDate, "<em>Date</em>: " + t + ".");
        return true;
    case frontmatter::kSubjectClass: {
        // The optional argument names the scheme's year ("[2010]Primary").
        std::string year = "2020";
        std::string classes = t;
        const std::size_t open = classes.find_first_not_of(' ');
        if (open != std::string::npos && classes[open] == '[') {
            const std::size_t close = classes.find(']', open);
            if (close != std::string::npos) {
                year = classes.substr(open + 1, close - open - 1);
                classes.erase(0, close + 1);
            }
        }
        foot(kFootSubject, "<em>" + year + " Mathematics Subject Classification.</em> " + classes + ".");
        return true;
    }
    case frontmatter::kKeywords: foot(kFootKeywords, "<em>Key words and phrases.</em> " + t + "."); return true;
    case frontmatter::kThanks: foot(kFootThanks, t); return true;
    case frontmatter::kDedication:
        if (!blank) AddExtraLine(fm, "<p class=\"dedication\">" + t + "</p>");
        return true;
    case frontmatter::kMakeTitle: {
        // \maketitle sets the foot's note: it is filed now, ahead of the
        // notes of the text that follows, and linked from the title block.
        const std::string link = FootNoteLink(st);
        if (!link.empty()) AddExtraLine(fm, "<p class=\"thanks\">" + link + "</p>");
        return true;
    }
    default: return false;
    }
}

// A front-matter command of the document's head as written: the reader
// keeps there what a class writes in its own form (\title[short]{...},
// authblk's \author[1]{...} and \affil[1]{...}), for \maketitle to print.
struct HeadItem {
    std::string name;
    std::string optional;
    std::string argument;
};

bool IsWordLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The end of the group opened at text[open] ('{' or '[', whose "]" counts
// outside braces only), npos when it stays open.
std::size_t GroupClose(std::string_view text, std::size_t open)
{
    const bool bracket = text[open] == '[';
    int depth = 0;
    for (std::size_t i = open + (bracket ? 1 : 0); i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') ++i;
        else if (c == '{') ++depth;
        else if (c == '}' && --depth == 0 && !bracket) return i;
        else if (c == ']' && bracket && depth == 0) return i;
        if (depth < 0) return std::string_view::npos;
    }
    return std::string_view::npos;
}

// The commands of these names that stand at the head's top level, in
// their order.
template <std::size_t N>
std::vector<HeadItem> HeadCommands(std::string_view head, const std::string_view (&kNames)[N], const std::vector<std::string>& more = {})
{
    std::vector<HeadItem> items;
    int depth = 0;
    std::string_view before;  // the control word before this one
    for (std::size_t i = 0; i < head.size(); ++i) {
        const char c = head[i];
        if (c == '%') {
            while (i < head.size() && head[i] != '\n') ++i;
            continue;
        }
        if (c == '{') ++depth;
        if (c == '}') --depth;
        if (c != '\\') continue;
        std::size_t e = i + 1;
        while (e < head.size() && IsWordLetter(head[e])) ++e;
        const std::string_view word = head.substr(i + 1, e - i - 1);
        if (word.empty()) {
            ++i;
            continue;
        }
        const std::string_view previous = before;
        before = word;
        // Only a command that stands at the head's top level is one of the
        // document's front matter; the name a definition gives is none.
        const bool named = std::find(std::begin(kNames), std::end(kNames), word) != std::end(kNames) ||
                           std::find(more.begin(), more.end(), word) != more.end();
        if (depth != 0 || !named || previous == "def" || previous == "gdef" || previous == "let" || previous == "renewcommand" ||
            previous == "newcommand" || previous == "providecommand") {
            i = e - 1;
            continue;
        }
        HeadItem item{std::string(word), {}, {}};
        std::size_t at = e;
        while (at < head.size() && (head[at] == ' ' || head[at] == '\t')) ++at;
        if (at < head.size() && head[at] == '[') {
            const std::size_t close = GroupClose(head, at);
            if (close == std::string_view::npos) break;
            item.optional = head.substr(at + 1, close - at - 1);
            at = close + 1;
            while (at < head.size() && (head[at] == ' ' || head[at] == '\t' || head[at] == '\n')) ++at;
        }
        if (at >= head.size() || head[at] != '{') {
            i = e - 1;
            continue;
        }
        const std::size_t close = GroupClose(head, at);
        if (close == std::string_view::npos) break;
        item.argument = head.substr(at + 1, close - at - 1);
        items.push_back(std::move(item));
        i = close;
    }
    return items;
}

// (more: the class's own commands that keep their text for the title
// block, DocumentCode::TitleBlockCommands.)
std::vector<HeadItem> HeadFrontMatter(std::string_view head, const std::vector<std::string>& more)
{
    static const std::string_view kNames[] = {"title", "author", "address", "curraddr",   "email",    "urladdr",
                                              "affil", "date",   "thanks",  "dedicatory", "keywords", "subjclass"};
    return HeadCommands(head, kNames, more);
}

// The Annals' class sets its copyright note at the first page's foot:
// \copyrightnote's text, by default the year (\copyrightyear, else
// \publicationyear, else XXXX) and the department's name.
std::optional<std::string> AnnalsCopyrightNote(std::string_view head)
{
    static const std::string_view kNames[] = {"copyrightnote", "copyrightyear", "publicationyear"};
    std::optional<std::string> note;
    std::string year;
    std::string published = "XXXX";
    for (const HeadItem& item : HeadCommands(head, kNames)) {
        if (item.name == "copyrightnote") note = item.argument;
        else if (item.name == "copyrightyear") year = item.argument;
        else published = item.argument;
    }
    if (!note) note = "\\copyright~" + (year.empty() ? published : year) + "~Department of Mathematics, Princeton University";
    if (Blank(*note)) return std::nullopt;
    return note;
}

}  // namespace

std::string EndOfArticleMatter(ExportState& state)
{
    std::string block;
    const std::string link = FootNoteLink(state);
    if (!link.empty()) block += "\r\n<p class=\"thanks\">" + link + "</p>";
    for (const std::string& line : state.frontMatter.endLines) block += "\r\n" + line;
    return block;
}

std::string CollectedFrontMatter(const ExportState& state)
{
    std::string block;
    for (int line : state.frontMatter.order) {
        block += "\r\n";
        block += line < FM::kLines ? state.frontMatter.lines[line] : state.frontMatter.extra[static_cast<std::size_t>(line - FM::kLines)];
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
        // A document's own tag for a command the class knows by name.
        int known = code;
        const bool ams = SetsApart(st_.titleStyle);
        if (code >= 200 && ams) {
            const auto line = TagDefinitionLine(st_.preamble, code, "");
            const auto data = line ? line : TagDefinitionLine(st_.preambleData, code, "");
            if (data) known = AmsCode(std::string_view(*data).substr(1, data->find('{') - 1));
            if (known == 0) known = code;
        }
        if (ams && known == frontmatter::kMakeTitle) {
            FileMakeTitle();
            current_->Clear();
            st_.contexts.StoreOpenContext(context_);
            return true;
        }
        if (ams && FileAmsItem(st_, known, t)) {
            current_->Clear();
            st_.contexts.StoreOpenContext(context_);
            return true;
        }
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
            if (fm.lines[FM::kDate].empty() && t != " ") {
                if (st_.titleStyle == TitleStyle::kRevtex) {
                    fm.lines[FM::kDate] = DatedLine(t);
                    fm.order.push_back(FM::kDate);
                } else {
                    JoinLine(fm, FM::kDate, "Date", t, true);
                }
            }
            break;
        case frontmatter::kMakeTitle: FileMakeTitle(); break;
        case frontmatter::kThanks:
            // A note at the page's foot, marked where the title block
            // stands.
            if (!Blank(t)) AddExtraLine(fm, "<p class=\"thanks\">" + NoteLink(st_, t) + "</p>");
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

void Translator::FileHeadFrontMatter()
{
    FM& fm = st_.frontMatter;
    if (fm.headFiled) return;
    fm.headFiled = true;
    const bool ams = SetsApart(st_.titleStyle);
    const filtercore::DocumentMacros& own = CurrentMathServices().macros;
    auto shown = [&](const std::string& latex) {
        std::string html = TranslateLatex(latex, false);
        while (!html.empty() && (html.front() == '\r' || html.front() == '\n' || html.front() == ' ')) html.erase(0, 1);
        while (!html.empty() && (html.back() == '\r' || html.back() == '\n' || html.back() == ' ')) html.pop_back();
        return html;
    };
    // The plain classes (and authblk) list the authors on one line, each
    // with the mark of its affiliations, and the affiliations under them.
    std::vector<std::string> authors;
    std::vector<std::string> affiliations;
    const std::vector<std::string> classFields = st_.documentCode != nullptr ? st_.documentCode->TitleBlockCommands()
                                                                             : std::vector<std::string>();
    std::vector<std::pair<int, bool>> classLines;  // a class's own lines, and whether after the title
    for (const HeadItem& item : HeadFrontMatter(st_.preambleData, classFields)) {
        // A document's own command of the name is no front matter: what it
        // does is the document's (\address storing \theaddress).
        if (own.Defines(item.name)) continue;
        const std::string t = shown(item.argument);
        if (item.name == "title") {
            if (fm.lines[FM::kTitle].empty() && !Blank(t)) JoinLine(fm, FM::kTitle, "title", t, true);
            continue;
        }
        const int code = item.name == "author" ? frontmatter::kAuthor : AmsCode(item.name);
        if (ams && code != 0) {
            const std::string year = code == frontmatter::kSubjectClass && !item.optional.empty() ? "[" + item.optional + "]"
                                                                                                  : std::string();
            FileAmsItem(st_, code, year + t);
            continue;
        }
        const std::string mark = item.optional.empty() ? std::string() : "<sup>" + shown(item.optional) + "</sup>";
        // An empty date prints none, and no day either.
        if (code == frontmatter::kDate) fm.dated = true;
        if (Blank(t)) continue;
        if (item.name == "author") {
            authors.push_back(t + mark);
        } else if (item.name == "affil" || code == frontmatter::kAddress || code == frontmatter::kCurrentAddress) {
            affiliations.push_back("<p class=\"address\">" + mark + t + "</p>");
        } else if (code == frontmatter::kEmail || code == frontmatter::kUrl) {
            affiliations.push_back("<p class=\"email\">" + t + "</p>");
        } else if (code == frontmatter::kDate) {
            if (fm.lines[FM::kDate].empty()) JoinLine(fm, FM::kDate, "Date", t, true);
        } else if (code == frontmatter::kThanks) {
            AddExtraLine(fm, "<p class=\"thanks\">" + NoteLink(st_, t) + "</p>");
        } else if (code == frontmatter::kDedication) {
            AddExtraLine(fm, "<p class=\"dedication\">" + t + "</p>");
        } else if (code == frontmatter::kKeywords) {
            AddExtraLine(fm, "<p class=\"keywords\">" + t + "</p>");
        } else if (std::find(classFields.begin(), classFields.end(), item.name) != classFields.end()) {
            // A line the class's title block prints (a subtitle): set
            // beside the title below.
            AddExtraLine(fm, "<p class=\"" + item.name + "\">" + t + "</p>");
            classLines.emplace_back(fm.order.back(), st_.documentCode->TitleBlockLineAfterTitle("\\" + item.name));
            fm.order.pop_back();
        }
    }
    if (!authors.empty()) JoinLine(fm, FM::kAuthor, "Author", JoinedAuthors(authors), true);
    for (const std::string& line : affiliations) AddExtraLine(fm, line);
    // The class's own lines stand where its block prints them: before the
    // title or after it (in the head's order among themselves).
    auto title = std::find(fm.order.begin(), fm.order.end(), FM::kTitle);
    std::size_t before = title == fm.order.end() ? 0 : static_cast<std::size_t>(title - fm.order.begin());
    std::size_t after = title == fm.order.end() ? 0 : before + 1;
    for (const auto& [line, afterTitle] : classLines) {
        fm.order.insert(fm.order.begin() + static_cast<std::ptrdiff_t>(afterTitle ? after : before), line);
        ++after;
        if (!afterTitle) ++before;
    }
}

void Translator::FileMakeTitle()
{
    FileHeadFrontMatter();
    FM& fm = st_.frontMatter;
    if (SetsApart(st_.titleStyle)) {
        if (st_.titleStyle == TitleStyle::kAnnals && !fm.footWritten)
            if (const auto note = AnnalsCopyrightNote(st_.preambleData)) {
                std::string shown = TranslateLatex(*note, false);
                while (!shown.empty() && (shown.front() == '\r' || shown.front() == '\n')) shown.erase(0, 1);
                std::string& l = fm.footLines[kFootCopyright];
                l += (l.empty() ? "" : " ") + shown + ".";
            }
        FileAmsItem(st_, frontmatter::kMakeTitle, "");
        return;
    }
    // The title block the class sets shows the day it is typeset when the
    // document gives no date.
    if (!fm.dated && ClassDatesTitle(st_)) JoinLine(fm, FM::kDate, "Date", TodayText(), true);
    fm.dated = true;
    // The plain classes print an abstract and the lists of contents where
    // they stand: those given before \maketitle come before its block.
    if (st_.titleStyle != TitleStyle::kPlain) return;
    const std::string lists[] = {PageListPlace("contents"), PageListPlace("figures"), PageListPlace("tables")};
    std::stable_partition(fm.order.begin(), fm.order.end(), [&](int line) {
        if (line == FM::kAbstract) return true;
        if (line < FM::kLines) return false;
        const std::string& extra = fm.extra[static_cast<std::size_t>(line - FM::kLines)];
        return std::find(std::begin(lists), std::end(lists), extra) != std::end(lists);
    });
    // \maketitle prints the title, the authors and the date in that order,
    // whatever order the document gave them in (\author before \title).
    std::vector<std::size_t> places;
    std::vector<int> heads;
    for (std::size_t i = 0; i < fm.order.size(); ++i) {
        if (fm.order[i] != FM::kTitle && fm.order[i] != FM::kAuthor && fm.order[i] != FM::kDate) continue;
        places.push_back(i);
        heads.push_back(fm.order[i]);
    }
    std::sort(heads.begin(), heads.end());
    for (std::size_t k = 0; k < places.size(); ++k) fm.order[places[k]] = heads[k];
}

bool Translator::WriteTitleBlockHere()
{
    // A \maketitle the reader kept in a paragraph sets the title block
    // where it stands, after what the paragraph gives before it (an
    // abstract, key words): LaTeX prints them in that order.
    writerframe::ParagraphContext& open = st_.contexts.OpenContext();
    FM& fm = st_.frontMatter;
    const std::size_t before = fm.order.size();
    FileMakeTitle();
    std::string block;
    if (open.frontMatterCode != 0) {
        open.frontMatterCode = 0;
        block = FrontMatterBlock();
    } else {
        // The block went out already: only what this \maketitle adds.
        for (std::size_t i = before; i < fm.order.size(); ++i) {
            const int line = fm.order[i];
            block += "\r\n";
            block += line < FM::kLines ? fm.lines[line] : fm.extra[static_cast<std::size_t>(line - FM::kLines)];
        }
    }
    if (block.empty()) return false;
    current_->Write(block + "\r\n");
    return true;
}

std::string Translator::FrontMatterBlock()
{
    const auto make = PluginCall<frontmatter::MakeFrontMatterProc>(st_.preamble, frontmatter::kMakeFrontMatter);
    if (!make) return CollectedFrontMatter(st_);
    TextString text = RoomyText("", 5000);
    make(text);
    text.ReleaseBuffer();
    return TranslateLatex(text.str(), true);
}

void Translator::WritePendingFrontMatter()
{
    // The open context's code tells whether a front-matter run just ended.
    writerframe::ParagraphContext& open = st_.contexts.OpenContext();
    if (open.frontMatterCode == 0) return;
    open.frontMatterCode = 0;
    const std::string block = FrontMatterBlock();
    OutputText merged;
    merged.Write(block);
    merged.Append(*current_);
    current_->Swap(merged);
}

std::string TranslateDetached(ExportState& st, const std::string& latex, bool markupInText)
{
    // A paragraph of no tag: it writes no element of its own.
    ExportState scratch;
    scratch.commands = st.commands;
    scratch.tags = st.tags;
    scratch.documentCode = st.documentCode;
    scratch.options = st.options;
    scratch.classLine = st.classLine;
    scratch.markupInText = markupInText;
    scratch.withoutParagraph = true;
    // Notes inside it are the export's: they continue its numbering and file.
    scratch.notes.SetUp(st.notes.mainPath, st.notes.headText, st.notes.perNote);
    scratch.notes.styleSheetName = st.notes.styleSheetName;
    scratch.notes.count = st.notes.count;
    // So are the page's lists: an index entry, a heading or a citation in
    // it is the page's, numbered after those before it (an index entry of
    // a kept environment numbered from 1 again gave its place's id twice).
    scratch.lists = std::move(st.lists);
    const std::string header = "<p tag=\"\">";
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03zu", header.size() + 3);
    int flags = 0;
    // The definitions the paragraph set aside are read where this text
    // writes them; those it sets aside itself are read when it ends.
    scratch.pendingDefinitions = st.pendingDefinitions;
    scratch.pendingDefinitionsRead = st.pendingDefinitionsRead;
    scratch.sharesDefinitions = true;
    const std::size_t shared = st.pendingDefinitions.size();
    std::string text = latex;
    KeptTexAsEditorBlocks(text);
    std::string html = TranslateParagraph(scratch, digits + header + text, flags);
    st.pendingDefinitionsRead = std::min(shared, scratch.pendingDefinitionsRead);
    for (std::size_t k = std::max(shared, scratch.pendingDefinitionsRead); k < scratch.pendingDefinitions.size(); ++k)
        AddDocumentMacros(scratch.pendingDefinitions[k]);
    st.notes.count = scratch.notes.count;
    st.lists = std::move(scratch.lists);
    return html;
}

std::string Translator::TranslateLatex(const std::string& latex, bool markupInText)
{
    std::string html = TranslateDetached(st_, latex, markupInText);
    writerframe::SetCurrentFragment(current_);
    return html;
}

bool Translator::FileKeptFrontMatter(std::string_view name, const std::string& latex)
{
    const int code = AmsCode(name);
    // The plain classes set only \thanks apart: a note at the page's foot.
    const bool plain = !SetsApart(st_.titleStyle);
    const bool dated = st_.titleStyle == TitleStyle::kRevtex && code == frontmatter::kDate;
    // A plain class's \date before the \maketitle of a pending title block
    // dates that block: \maketitle prints it, not the place it stands.
    const bool blockDate = st_.titleStyle == TitleStyle::kPlain && code == frontmatter::kDate &&
                           st_.contexts.OpenContext().frontMatterCode != 0;
    if (code == 0 || (plain && code != frontmatter::kThanks && !dated && !blockDate)) return false;
    // \name[optional]{argument}: the optional argument names the subject
    // classes' year; the argument is the item's text.
    std::size_t at = latex.find('\\' + std::string(name));
    if (at == std::string::npos) return false;
    at += name.size() + 1;
    while (at < latex.size() && latex[at] == ' ') ++at;
    std::string optional;
    if (at < latex.size() && latex[at] == '[') {
        const std::size_t close = latex.find(']', at);
        if (close == std::string::npos) return false;
        optional = latex.substr(at, close - at + 1);
        at = close + 1;
    }
    while (at < latex.size() && latex[at] == ' ') ++at;
    if (at >= latex.size() || latex[at] != '{') return false;
    std::size_t end = at;
    int depth = 0;
    for (; end < latex.size(); ++end) {
        if (latex[end] == '\\') {
            ++end;
            continue;
        }
        if (latex[end] == '{') ++depth;
        if (latex[end] == '}' && --depth == 0) break;
    }
    if (end >= latex.size()) return false;
    std::string shown = TranslateLatex(latex.substr(at + 1, end - at - 1), false);
    while (!shown.empty() && (shown.front() == '\r' || shown.front() == '\n')) shown.erase(0, 1);
    if (blockDate) {
        FM& fm = st_.frontMatter;
        fm.dated = true;
        if (!Blank(shown) && fm.lines[FM::kDate].empty()) JoinLine(fm, FM::kDate, "Date", shown, true);
        return true;
    }
    if (dated) {
        st_.frontMatter.dated = true;
        if (!Blank(shown)) current_->Write(DatedLine(shown));
        return true;
    }
    if (plain) {
        if (!Blank(shown)) current_->Write(" " + NoteLink(st_, shown) + " ");
        return true;
    }
    return FileAmsItem(st_, code, (code == frontmatter::kSubjectClass ? optional : std::string()) + shown);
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
