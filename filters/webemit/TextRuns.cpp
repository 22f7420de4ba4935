// How consecutive paragraphs nest: which environment levels stay open,
// which close and open, where list items start, the paragraph's own
// element; and the plain text runs of a body.
#include "Translator.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>

#include "AuthorTex.h"
#include "DocumentKeys.h"
#include "DocumentMacros.h"
#include "FontCommands.h"
#include "LengthAssignments.h"
#include "MathOutput.h"
#include "PlainLoops.h"
#include "PrintedText.h"
#include "TexUnits.h"
#include "TheoremTitles.h"
#include "AsciiText.h"

namespace webemit {

using writerframe::OutputText;

namespace {

bool IsBulletOrNumberList(const TagEntry& e) { return e.kind == kTagListEnv && (e.listType == 1 || e.listType == 2); }

}  // namespace

void Translator::OpenParagraph()
{
    const TagEntry& own = Entry(context_.tagName);
    if (own.kind == kTagVerbatim) mode_.SetMode(2);
    const auto& tags = context_.environmentTags;
    const auto& items = context_.items;
    {
        const writerframe::ParagraphContext& open = st_.contexts.OpenContext();
        const std::size_t m = open.environmentTags.size();
        for (std::size_t i = 0; i < m; ++i) {
            const bool restarts = i < items.size() && (items[i].itemKind == 1 || items[i].itemKind == 4);
            if (i >= tags.size() || tags[i] != st_.contexts.OpenContext().environmentTags[i] || restarts) {
                CloseLevelsFrom(i);
                break;
            }
        }
    }
    const std::size_t shared = st_.contexts.OpenContext().environmentTags.size();
    if (context_.number > 1) {
        if (st_.contexts.Size() > 1 || own.kind == kTagPara) writerframe::ForceLineBreak();
        else current_->Write("\r\n");
    }
    const TagEntry inner = tags.empty() ? TagEntry{} : Entry(tags.back());
    const OutputText lastLabel = items.empty() ? OutputText{} : items.back().label;
    bool labelWritten = false;
    bool pendingBreak = false;
    // Which levels have their item element open: each item is opened with
    // its own level's element, so that closing the level closes it.
    std::vector<bool> itemOpen = st_.contexts.OpenContext().itemOpen;
    itemOpen.resize(tags.size(), false);
    // A definition list's item (dd) follows its term (dt): an item
    // without a label of its own gets an empty term, as LaTeX sets none.
    bool termWritten = false;
    // counted: the item takes the list's next number, which a label the
    // list's options give shows in place of the list's own.
    auto itemStart = [&](std::size_t level, bool counted = false) {
        const TagEntry& entry = Entry(tags[level]);
        if (entry.blockElement == "dl" && !termWritten)
            current_->Write("<" + entry.leadinElement + " class=\"leadin\"></" + entry.leadinElement + ">");
        termWritten = false;
        std::string start = ItemStart(entry);
        itemOpen[level] = !start.empty();
        if (counted && level < st_.listLabels.size() && !st_.listLabels[level].format.empty() && !start.empty()) {
            ExportState::ListLabel& list = st_.listLabels[level];
            start.insert(start.size() - 1, " style=\"list-style-type:none\"");
            start += EscapeHtml(ListLabelText(list.format, ++list.number)) + " ";
        } else if (counted && level < st_.listLabels.size() && !st_.listLabels[level].classCounter.empty() && !start.empty() &&
                   st_.documentCode != nullptr) {
            // A nested enumerate's label as the class prints it ("(b)"),
            // where it holds letters a list's own numbering does not show.
            ExportState::ListLabel& list = st_.listLabels[level];
            const std::string& counter = list.classCounter;
            const std::optional<std::string> label = st_.documentCode->Evaluator().Evaluate(
                "\\setcounter{" + counter + "}{" + std::to_string(++list.number) + "}\\label" + counter);
            if (label && label->find_first_of("\\$") == std::string::npos &&
                std::any_of(label->begin(), label->end(), [](char c) { return asciitext::IsLetter(c); })) {
                start.insert(start.size() - 1, " style=\"list-style-type:none\"");
                start += EscapeHtml(*label) + " ";
            }
        }
        current_->Write(start);
    };
    auto bibliographyItem = [&](const writerframe::ParagraphItem& item, std::size_t level) {
        current_->Write("<li");
        if (!item.identifier.text.empty()) current_->Write(" id=\"" + EscapeHtml(HtmlId(item.identifier.text)) + "\"");
        current_->Write(">");
        itemOpen[level] = true;
        RecordBibliographyItem(item.identifier.text, item.label.text);
        writerframe::ForceLineBreak();
        writerframe::SetLastMarkIndent(3);
        if (!item.label.text.empty()) WriteOptionalArgument(item.label);
        writerframe::SeparateCurrent();
        pendingBreak = true;
    };
    // An item's label goes before its element, except in a list that may
    // hold nothing but items (ul, ol): there it is the item's first text.
    auto labelledItem = [&](std::size_t level, const OutputText& label) {
        const std::string& block = Entry(tags[level]).blockElement;
        const bool labelInside = block == "ul" || block == "ol";
        if (labelInside) itemStart(level, label.text.empty());
        labelWritten = WriteLeadIn(inner, label);
        termWritten = labelWritten;
        if (!labelInside) itemStart(level);
    };
    auto listItem = [&](std::size_t level) {
        if (IsBulletOrNumberList(inner) && !lastLabel.text.empty()) {
            // An item with a label of its own (\item[b)]) shows that label
            // in place of the list's bullet or number, as LaTeX does.
            const TagEntry& list = Entry(tags[level]);
            current_->Write("<" + list.itemElement + (list.className.empty() ? std::string() : " class=\"" + list.className + "\"") +
                            " style=\"list-style-type:none\">");
            itemOpen[level] = !list.itemElement.empty();
            current_->Append(lastLabel);
            current_->Write(" ");
            pendingBreak = true;
        } else if (IsBulletOrNumberList(inner)) {
            itemStart(level, true);
            pendingBreak = true;
        } else {
            labelledItem(level, lastLabel);
        }
        writerframe::ForceLineBreak();
        writerframe::SetLastMarkIndent(3);
    };
    if (shared > 0 && shared - 1 < items.size()) {
        const writerframe::ParagraphItem& item = items[shared - 1];
        if (item.itemKind == 0 || item.itemKind == 3) {
            // The open context holds exactly the shared levels now.
            CloseOpenItem();
            itemOpen[shared - 1] = false;
            if (item.itemKind == 0) listItem(shared - 1);
            else bibliographyItem(item, shared - 1);
        }
    }
    for (std::size_t i = shared; i < tags.size(); ++i) {
        if (pendingBreak) {
            writerframe::ForceLineBreak();
            pendingBreak = false;
        }
        // The options filed for this list: its label, its first number.
        if (st_.listLabels.size() <= i) st_.listLabels.resize(i + 1);
        st_.listLabels[i] = {};
        std::string attributes;
        if (Entry(tags[i]).blockElement == "ol" && st_.pendingListDepth != i + 1) {
            // The depth among the enumerates open: LaTeX's enumi ... enumiv.
            std::size_t depth = 0;
            for (std::size_t k = 0; k <= i; ++k)
                if (Entry(tags[k]).blockElement == "ol") ++depth;
            static constexpr std::string_view kCounters[] = {"enumii", "enumiii", "enumiv"};
            if (depth >= 2 && depth <= 4) st_.listLabels[i].classCounter = std::string(kCounters[depth - 2]);
        }
        if (st_.pendingListDepth == i + 1) {
            st_.listLabels[i] = st_.pendingList;
            const long start = st_.pendingList.start;
            if (start > 0) {
                st_.listLabels[i].number = start - 1;
                if (Entry(tags[i]).blockElement == "ol") attributes = " start=\"" + std::to_string(start) + "\"";
            }
        }
        OpenContainer(tags[i], attributes);
        const int kind = i < items.size() ? items[i].itemKind : -1;
        if (kind < 0) {
            // An environment without an item of its own at this level
            // still shows its tag's lead-in (the abstract's heading).
            const TagEntry& opened = Entry(tags[i]);
            if (opened.kind == kTagEnv && !opened.leadin.empty()) {
                labelWritten = WriteLeadIn(opened, {});
                current_->Write(" ");
            }
        }
        switch (kind) {
        case 0:
            listItem(i);
            pendingBreak = true;
            break;
        case 1:
        case 2:
            if (kind == 1) writerframe::ForceLineBreak();
            labelledItem(i, items[i].label);
            writerframe::ForceLineBreak();
            writerframe::SetLastMarkIndent(3);
            pendingBreak = true;
            break;
        case 3: bibliographyItem(items[i], i); break;
        case 4:
            if (Entry(tags[i]).kind == kTagListEnv && !ItemStart(Entry(tags[i])).empty()) {
                labelledItem(i, items[i].label);
                writerframe::ForceLineBreak();
                writerframe::SetLastMarkIndent(3);
                pendingBreak = true;
            } else {
                labelWritten = WriteLeadIn(inner, items[i].label);
            }
            break;
        default: break;
        }
        // A list holds only items: a paragraph that opens a list level
        // without an item of its own (text before the first item, a label
        // only) starts an item there.
        const TagEntry& level = Entry(tags[i]);
        if (!itemOpen[i] && level.kind == kTagListEnv && !ItemStart(level).empty()) {
            itemStart(i);
            writerframe::ForceLineBreak();
            writerframe::SetLastMarkIndent(3);
            pendingBreak = true;
        }
    }
    // Options filed for a list no paragraph opened belong to none.
    st_.pendingListDepth = 0;
    context_.itemOpen = itemOpen;
    OpenParagraphElement(labelWritten);
}

void Translator::OpenParagraphElement(bool labelWritten)
{
    const TagEntry& own = Entry(context_.tagName);
    switch (own.kind) {
    case kTagStructure:
        current_->Write(HeadingStart(own));
        st_.indentLevel = 0;
        mode_.SetMode(0);
        return;
    case kTagVerbatim:
        OpenContainer(context_.tagName);
        mode_.SetMode(2);
        return;
    default: break;
    }
    mode_.SetMode(0);
    if (own.kind != kTagPara || context_.frontMatterCode != 0) return;
    // The element opened is remembered so that the paragraph closes the
    // element it opened (an environment's element may be missing).
    if (!context_.environmentTags.empty()) {
        const TagEntry& e = Entry(context_.environmentTags.back());
        if (e.kind == kTagTheoremEnv || e.kind == kTagEnv) {
            std::string start = ItemStart(e);
            std::string end = ItemEnd(e);
            if (start.empty()) {
                start = labelWritten ? FirstParagraphStart(e) : ElementStart(e);
                end = ParagraphEnd(e);
            }
            current_->Write(start);
            openedEnds_.push_back(end);
        } else {
            current_->Write(ElementStart(e));
            openedEnds_.push_back(ParagraphEnd(e));
        }
    } else {
        current_->Write(ElementStart(own));
        openedEnds_.push_back(ParagraphEnd(own));
    }
    writerframe::ForceLineBreak();
    writerframe::SetLastMarkIndent(3);
}

void Translator::CloseParagraph()
{
    if (CollectFrontMatter()) return;
    WritePendingFrontMatter();
    const TagEntry& own = Entry(context_.tagName);
    switch (own.kind) {
    case kTagStructure:
        RecordHeading(own);
        current_->Write(ParagraphEnd(own));
        writerframe::ForceLineBreak();
        break;
    case kTagVerbatim: current_->Write(ParagraphEnd(own)); break;
    case kTagPara: {
        std::string end = ParagraphEnd(own);
        if (!openedEnds_.empty()) {
            end = openedEnds_.back();
            openedEnds_.pop_back();
        }
        writerframe::ForceLineBreak();
        writerframe::SetLastMarkIndent(-3);
        current_->Write(end);
        break;
    }
    default: break;
    }
    WriteBlockHoldersAsDivisions(*current_);
    st_.contexts.StoreOpenContext(context_);
}

void Translator::EnterNestedContext()
{
    st_.contexts.Push(context_);
    st_.contexts.Push(writerframe::ParagraphContext{});
    context_ = writerframe::ParagraphContext{};
    context_.number = 0;
}

void Translator::LeaveNestedContext()
{
    CloseLevelsFrom(0);
    st_.contexts.Pop();
    context_ = st_.contexts.OpenContext();
    st_.contexts.Pop();
}

void Translator::AppendControlSymbolText(std::string_view token)
{
    if (token.size() < 2) {
        current_->Write(token);
        return;
    }
    const std::string_view rest = token.substr(1);
    static constexpr std::string_view kAccents = "'`^\"~=.";
    static constexpr const char* kMarks[] = {"&#x301;", "&#x300;", "&#x302;", "&#x308;", "&#x303;", "&#x304;", "&#x307;"};
    const bool verbatim = Entry(context_.tagName).kind == kTagVerbatim;
    if (!verbatim && rest.size() == 1 && kAccents.find(rest[0]) != std::string_view::npos && mode_.Mode() == 0) {
        // TeX sets the accent on the letter that follows: a letter right
        // after it takes the accent as its combining mark instead.
        pendingAccent_ = kMarks[kAccents.find(rest[0])];
        accentReduction_ = reductions_;
    }
    if (verbatim) current_->Write(rest);
    else if (rest[0] == '\r' || rest[0] == '\n') current_->Write(" ");
    else if (rest == "<") current_->Write("&lt;");  // markup characters stay text
    else if (rest == ">") current_->Write("&gt;");
    else if (rest == "&") current_->Write("&amp;");
    else if (rest != "/") current_->Write(rest);
}

void Translator::AppendNewlineText()
{
    if (parse_.InRawArgument()) writerframe::ForceLineBreak();
    else if (Entry(context_.tagName).kind == kTagVerbatim) current_->Write("\r\n");
    else writerframe::SeparateCurrent();
}

void Translator::AppendControlSequence(std::string_view text)
{
    // In text a control word the table does not know sets nothing a page
    // can show (a document's macro the editor kept, a TeX primitive): its
    // arguments, which follow as groups, are the text. Mathematics and
    // preformatted text keep it.
    if (Mode() == 0 && text.size() > 1 && text[0] == '\\' && asciitext::IsLetter(text[1])) return;
    // \@ only sets the space after a capital ("NASA\@."): nothing to show.
    if (Mode() == 0 && text == "\\@") return;
    current_->Write(text);
    current_->pendingControlWord = true;
    if (text != "\\begin" && text != "\\end") writerframe::AllowLineBreak();
}

void Translator::WriteSuperscript(const OutputText& arg)
{
    current_->Write("<sup>");
    current_->Append(arg);
    current_->Write("</sup>");
}

void Translator::WriteSubscript(const OutputText& arg)
{
    current_->Write("<sub>");
    current_->Append(arg);
    current_->Write("</sub>");
}

namespace {

// Text TeX's own environments and built names make: a page would show the
// names themselves.
bool BuildsWithTeX(std::string_view latex)
{
    for (std::size_t at = latex.find('\\'); at != std::string_view::npos; at = latex.find('\\', at + 1)) {
        std::size_t e = at + 1;
        while (e < latex.size() && asciitext::IsLetter(latex[e])) ++e;
        const std::string_view word = latex.substr(at + 1, e - at - 1);
        if (word.empty()) {
            ++at;  // an escaped character
            continue;
        }
        if (word == "begin" || word == "end" || word == "csname" || word == "expandafter") return true;
        // The name \string prints (\string\begin) is characters.
        if (word == "string" && e < latex.size() && latex[e] == '\\') at = e;
    }
    return false;
}

// The text of an environment kept as written, between its opening line
// and its end (KeptEnvironmentLines: as its author wrote it); none when
// the kept text is not the whole environment. With options, an option
// list ([…]) the opening line ends with is the environment's, no line of
// its text.
std::optional<std::string_view> KeptEnvironmentBody(std::string_view name, std::string_view latex, bool options = false)
{
    while (!latex.empty() && (latex.front() == ' ' || latex.front() == '\r' || latex.front() == '\n')) latex.remove_prefix(1);
    const std::string begin = "\\begin{" + std::string(name) + "}";
    const std::size_t end = latex.rfind("\\end{" + std::string(name) + "}");
    if (!latex.starts_with(begin) || end == std::string_view::npos || end < begin.size()) return std::nullopt;
    std::string_view body = latex.substr(begin.size(), end - begin.size());
    // The rest of the opening line, when blank, is no line of the body.
    const std::size_t lineEnd = body.find('\n');
    std::string_view opening = lineEnd == std::string_view::npos ? std::string_view() : asciitext::TrimView(body.substr(0, lineEnd));
    if (options && opening.starts_with('[') && opening.ends_with(']')) opening = {};
    if (lineEnd != std::string_view::npos && opening.empty()) body.remove_prefix(lineEnd + 1);
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.remove_suffix(1);
    return body;
}

std::optional<std::string> KeptEnvironmentLines(std::string_view name, std::string_view latex, bool options = false)
{
    const auto body = KeptEnvironmentBody(name, latex, options);
    if (!body) return std::nullopt;
    return RestoreUnpairedBraces(*body);
}

// The lines of an environment kept as written (\begin{name} … \end{name})
// whose braces do not pair (the reader marks such a brace): TeX reads that
// body only as it stands, so it is a verbatim environment of a package the
// page cannot see, and the page shows its lines as written. None for any
// other kept text.
std::optional<std::string> UnpairedVerbatimBody(std::string_view name, std::string_view latex)
{
    if (latex.find("\\QOB{}") == std::string_view::npos && latex.find("\\QCB{}") == std::string_view::npos) return std::nullopt;
    return KeptEnvironmentLines(name, latex);
}

// The verbatim environments inside kept text are set aside with this mark
// (SetKeptVerbatimAside) and written back as their lines.
constexpr std::string_view kVerbatimMark = "lwkeptlines";

// The lines of verbatim text as a line of the page each, in the text's
// own characters: blanks TeX keeps (at a line's start, several together)
// stay.
std::string VerbatimLines(std::string_view body)
{
    std::string out = "<code class=\"verb\">";
    bool blankBefore = true;
    for (const char c : body) {
        if (c == '\r') continue;
        if (c == '\n') {
            out += "</code><br/><code class=\"verb\">";
            blankBefore = true;
            continue;
        }
        if (c == ' ') {
            out += blankBefore ? "&#xA0;" : " ";
            blankBefore = true;
            continue;
        }
        blankBefore = false;
        out += EscapeHtml(std::string(1, c));
    }
    return out + "</code>";
}

// Puts the verbatim text set aside back where its marks are.
void PutVerbatimBack(std::string& html, const std::vector<std::string>& bodies)
{
    for (std::size_t n = bodies.size(); n-- > 0;) {
        const std::string mark = std::string(kVerbatimMark) + std::to_string(n) + "x";
        if (const std::size_t at = html.find(mark); at != std::string::npos) html.replace(at, mark.size(), VerbatimLines(bodies[n]));
    }
}

std::size_t SkipBlanks(std::string_view text, std::size_t i)
{
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    return i;
}

// The end (past its closing character) of the bracketed, parenthesized or
// braced part that starts at text[i]; npos when none starts there or it
// does not close.
std::size_t PartEnd(std::string_view text, std::size_t i, std::string_view opens)
{
    if (i >= text.size() || opens.find(text[i]) == std::string_view::npos) return std::string_view::npos;
    if (text[i] == '{') {
        const std::size_t close = GroupEnd(text, i);
        return close == std::string_view::npos ? close : close + 1;
    }
    const std::size_t close = text.find(text[i] == '[' ? ']' : ')', i);
    return close == std::string_view::npos ? close : close + 1;
}

}  // namespace

void KeptTexAsEditorBlocks(std::string& latex)
{
    constexpr std::string_view kVerb = "\\verb";
    for (std::size_t at = latex.find_first_of("\\%"); at != std::string::npos; at = latex.find_first_of("\\%", at + 1)) {
        // A comment is not read by TeX (a \verb there is its text): it
        // becomes the editor's comment block, shown as comment lines as
        // the comments the reader kept are, never as the page's text.
        if (latex[at] == '%') {
            const std::size_t lineEnd = latex.find('\n', at);
            const std::size_t end = lineEnd == std::string::npos ? latex.size() : lineEnd + 1;
            char count[8];
            std::snprintf(count, sizeof count, "%05zu", end - at);
            const std::string block = "\\QCOM{" + std::string(count) + "}{" + latex.substr(at, end - at) + "}";
            latex.replace(at, end - at, block);
            at += block.size() - 1;
            continue;
        }
        // The editor's own verbatim and comment blocks stand as they are.
        if (latex.compare(at, 5, "\\QTv{") == 0 || latex.compare(at, 6, "\\QTvs{") == 0 || latex.compare(at, 6, "\\QCOM{") == 0) {
            const std::size_t count = latex.find('{', at);
            const std::size_t n = std::strtoul(latex.c_str() + count + 1, nullptr, 10);
            const std::size_t text = latex.find("}{", count);
            if (text != std::string::npos && text + 2 + n < latex.size()) at = text + 2 + n;
            continue;
        }
        // An address's "%" is its character (a%20b), no comment.
        if (latex.compare(at, 5, "\\url{") == 0 || latex.compare(at, 6, "\\href{") == 0) {
            const std::size_t close = GroupEnd(latex, latex.find('{', at));
            if (close != std::string_view::npos) at = close;
            continue;
        }
        // listings' inline listing is shown as \verb's text is: its
        // options first ([language=C]), its text between two signs or in
        // braces.
        constexpr std::string_view kListing = "\\lstinline";
        if (latex.compare(at, kListing.size(), kListing) == 0 &&
            !(at + kListing.size() < latex.size() && asciitext::IsLetter(latex[at + kListing.size()]))) {
            std::size_t p = at + kListing.size();
            if (p < latex.size() && latex[p] == '[') {
                const std::size_t options = latex.find(']', p);
                if (options == std::string::npos) continue;
                p = options + 1;
            }
            if (p >= latex.size() || asciitext::IsLetter(latex[p]) || latex[p] == ' ' || latex[p] == '\n' || latex[p] == '\r') continue;
            const std::size_t close = latex[p] == '{' ? GroupEnd(latex, p) : latex.find(latex[p], p + 1);
            if (close == std::string::npos || latex.find('\n', p + 1) < close) continue;
            const std::string body = RestoreUnpairedBraces(std::string_view(latex).substr(p + 1, close - p - 1));
            const std::string block = "\\QTv{" + std::to_string(body.size()) + "}{" + body + "}";
            latex.replace(at, close + 1 - at, block);
            at += block.size() - 1;
            continue;
        }
        if (latex.compare(at, kVerb.size(), kVerb) != 0) {
            ++at;  // an escaped character ("\\" or "\%") is no command
            continue;
        }
        std::size_t p = at + kVerb.size();
        if (p < latex.size() && latex[p] == '*') ++p;
        // \verb's delimiter is any character but a letter (\verbatim is
        // another word) or a blank; the text ends at its next one, on the
        // same line.
        if (p >= latex.size() || asciitext::IsLetter(latex[p]) || latex[p] == ' ' || latex[p] == '\n' || latex[p] == '\r') continue;
        const std::size_t close = latex.find(latex[p], p + 1);
        if (close == std::string::npos || latex.find('\n', p + 1) < close) continue;
        const std::string body = RestoreUnpairedBraces(std::string_view(latex).substr(p + 1, close - p - 1));
        const std::string block = "\\QTv{" + std::to_string(body.size()) + "}{" + body + "}";
        latex.replace(at, close + 1 - at, block);
        at += block.size() - 1;
    }
}

// A box command's size, position and lift (\hbox to 3pt, \makebox[2cm][l],
// \raisebox{2pt}, \parbox[t][2em][c]), a kern or lift by a length and \@
// set no text: they are taken out, the box's text stays. A box that only stores its text (\savebox, \sbox)
// prints nothing where it stands.
void DropBoxDimensions(std::string& latex)
{
    for (std::size_t at = latex.find('\\'); at != std::string::npos; at = latex.find('\\', at + 1)) {
        std::size_t e = at + 1;
        while (e < latex.size() && asciitext::IsLetter(latex[e])) ++e;
        const std::string word = latex.substr(at + 1, e - at - 1);
        if (word.empty()) {
            // \@ (the space factor after a capital) sets nothing.
            if (latex.compare(at, 2, "\\@") == 0 && !(at + 2 < latex.size() && asciitext::IsLetter(latex[at + 2]))) {
                latex.erase(at, 2);
                --at;
                continue;
            }
            ++at;  // an escaped character
            continue;
        }
        if (word == "kern" || word == "mkern" || word == "raise" || word == "lower" || word == "hskip" || word == "moveleft" ||
            word == "moveright") {
            // A space or a lift by a length (\kern-.1667em, \raise.3ex):
            // the command and its length set no text (a logo's pieces).
            latex.erase(at, texunits::QuantityEnd(latex, e) - at);
            --at;
            continue;
        }
        if (word == "hbox" || word == "vbox" || word == "vtop") {
            // "to <dimen>" or "spread <dimen>" up to the box's text.
            const std::size_t open = latex.find('{', e);
            if (open != std::string::npos && latex.find('}', e) > open) {
                const std::size_t from = SkipBlanks(latex, e);
                if (latex.compare(from, 2, "to") == 0 || latex.compare(from, 6, "spread") == 0) latex.erase(e, open - e);
            }
            continue;
        }
        // The parts after the word that set no text, in order: the
        // brackets each may open with, and whether it may repeat.
        struct Part {
            std::string_view opens;
            bool repeats;
        };
        std::vector<Part> parts;
        bool stored = false;
        if (word == "makebox" || word == "framebox") parts = {{"[(", true}};
        else if (word == "parbox") parts = {{"[", true}};  // its width and text are the command table's
        else if (word == "raisebox") parts = {{"{", false}, {"[", true}};
        else if (word == "savebox") parts = {{"{", false}, {"[(", true}, {"{", false}}, stored = true;
        else if (word == "sbox") parts = {{"{", false}, {"{", false}}, stored = true;
        else if (word == "begin" && latex.compare(e, 10, "{minipage}") == 0) {
            // A minipage's placement, height and width.
            e += 10;
            parts = {{"[", true}, {"{", false}};
        } else continue;
        std::size_t p = e;
        for (const Part& part : parts) {
            do {
                const std::size_t end = PartEnd(latex, SkipBlanks(latex, p), part.opens);
                if (end == std::string::npos) break;
                p = end;
            } while (part.repeats);
        }
        latex.erase(stored ? at : e, p - (stored ? at : e));
        if (stored) --at;
    }
}

void EscapeAddressCharacters(std::string& latex)
{
    for (std::size_t at = latex.find("\\url"); at != std::string::npos; at = latex.find("\\url", at + 1)) {
        const std::size_t open = SkipBlanks(latex, at + 4);
        if (open >= latex.size() || latex[open] != '{' || (at + 4 < latex.size() && asciitext::IsLetter(latex[at + 4]))) continue;
        const std::size_t close = GroupEnd(latex, open);
        if (close == std::string::npos) continue;
        std::string address;
        for (std::size_t i = open + 1; i < close; ++i) {
            const char c = latex[i];
            if (c == '\\' && i + 1 < close) {
                address.append(latex, i, 2);
                ++i;
            } else if (c == '~') {
                address += "\\~{}";
            } else if (c == '^') {
                address += "\\^{}";
            } else if (c == '_' || c == '#' || c == '&' || c == '$') {
                address += '\\';
                address += c;
            } else {
                address += c;
            }
        }
        latex.replace(open + 1, close - open - 1, address);
        at = open;
    }
}

void PrintClassCalls(std::string& latex, filtercore::DocumentCode& code, const std::function<bool(std::string_view)>& tableKnows)
{
    filtercore::ClassCodeEvaluator& evaluator = code.Evaluator();
    filtercore::PrintClassCalls(
        latex, evaluator,
        [&](std::string_view name, bool environment) {
            // The document's own definitions are read where they stand; a
            // command the page's table knows is the table's; a call that
            // prints no word (\xspace, a space) keeps the page's own reading.
            return evaluator.FilesDefine(name, environment) && (environment || !tableKnows("\\" + std::string(name)));
        },
        true);
}

// What a document's own environment or kept command prints, where its
// definition is simple (the document's macros, conditionals left to TeX);
// other code stays as the editor kept it.
void ExpandOwnDefinitions(std::string_view name, std::string& latex)
{
    std::string text = latex;
    if (!CurrentMathServices().macros.ExpandKept(name, text)) return;
    // An environment of LaTeX's that only lays its text out (\begin{center}
    // in the environment's opening code) prints no text of its own: the
    // text it frames is what the page shows.
    for (const std::string_view layout : {"center", "flushleft", "flushright", "quote", "quotation", "verse"})
        for (const std::string_view end : {"\\begin{", "\\end{"}) {
            const std::string word = std::string(end) + std::string(layout) + "}";
            for (std::size_t at; (at = text.find(word)) != std::string::npos;) text.erase(at, word.size());
        }
    if (BuildsWithTeX(text)) return;
    latex = std::move(text);
}


namespace {

// The end of the group of the kind open..close that starts at i (after its
// closing sign); npos when it does not start there or does not end.
std::size_t DelimitedEnd(std::string_view text, std::size_t i, char open, char close)
{
    if (i >= text.size() || text[i] != open) return std::string_view::npos;
    int depth = 0;
    for (std::size_t k = i; k < text.size(); ++k) {
        if (text[k] == '\\') {
            ++k;
        } else if (text[k] == open) {
            ++depth;
        } else if (text[k] == close && --depth == 0) {
            return k + 1;
        }
    }
    return std::string_view::npos;
}

// What a picture environment prints: the texts of its boxes (\put,
// \multiput, and \makebox, \framebox, \dashbox given a size in
// parentheses), each read the same way, and its other text; not its
// coordinates, sizes or drawing commands (\line, \vector, \circle, \oval,
// \qbezier...). Kept as TeX for the page's translation. A piece it cannot
// read (a group that does not end) stays as written from there.
std::string PictureText(std::string_view tex, int depth = 0)
{
    std::string out;
    // Each argument kind in order: '(' a pair, 'p' a pair that may be
    // absent, '[' an optional argument, '{' a group that prints nothing,
    // 'T' the box's text, 'N' a repetition count.
    static const std::map<std::string_view, std::string_view, std::less<>> kCommands = {
        {"put", "(T"},       {"multiput", "((NT"}, {"line", "({"},      {"vector", "({"},         {"circle", "{"},     {"circle*", "{"},
        {"oval", "[(["},     {"qbezier", "[((("},  {"bezier", "{((("},  {"linethickness", "{"},   {"thicklines", ""},  {"thinlines", ""},
        {"dashbox", "{([T"}, {"makebox", "([T"},   {"framebox", "([T"}, {"begin{picture}", "(p"}, {"end{picture}", ""}};
    for (std::size_t i = 0; i < tex.size();) {
        const char c = tex[i];
        if (c == '%') {
            const std::size_t end = tex.find('\n', i);
            i = end == std::string_view::npos ? tex.size() : end + 1;
            continue;
        }
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < tex.size() && std::isalpha(static_cast<unsigned char>(tex[j]))) ++j;
        std::string name(tex.substr(i + 1, j - i - 1));
        if ((name == "begin" || name == "end") && tex.substr(j, 9) == "{picture}") {
            name += "{picture}";
            j += 9;
        } else if (name == "circle" && j < tex.size() && tex[j] == '*') {
            name += '*';
            ++j;
        }
        const auto command = kCommands.find(name);
        // The text forms of \makebox and \framebox ([width]{text}) are text.
        const bool pictureForm = command != kCommands.end() &&
                                 !((name == "makebox" || name == "framebox") && tex.substr(SkipBlanks(tex, j), 1) != "(");
        if (!pictureForm || depth > 8) {
            out.append(tex, i, std::max(j, i + 2) - i);
            i = std::max(j, i + 2);
            continue;
        }
        std::size_t k = j;
        long count = 1;
        bool read = true;
        for (const char kind : command->second) {
            k = SkipBlanks(tex, k);
            const char open = kind == '(' || kind == 'p' ? '(' : kind == '[' ? '[' : '{';
            const std::size_t end = DelimitedEnd(tex, k, open, open == '(' ? ')' : open == '[' ? ']' : '}');
            if (end == std::string_view::npos) {
                if (kind == '[' || kind == 'p') continue;
                read = false;
                break;
            }
            if (kind == 'N') count = std::clamp(std::strtol(std::string(tex.substr(k + 1, end - k - 2)).c_str(), nullptr, 10), 1L, 50L);
            if (kind == 'T') {
                const std::string text = PictureText(tex.substr(k + 1, end - k - 2), depth + 1);
                for (long n = 0; n < count; ++n) out += "{" + text + "} ";
            }
            k = end;
        }
        if (!read) {
            out.append(tex, i);
            break;
        }
        i = k;
    }
    return out;
}

// The kept text of a command after its name (\name{group} gives
// "{group}"), or nothing when the text does not begin with the name.
std::optional<std::string> TextAfterName(std::string_view name, std::string_view latex)
{
    const std::size_t from = latex.find_first_not_of(asciitext::kBlanks);
    if (from == std::string_view::npos || latex.compare(from, 1, "\\") != 0 || latex.compare(from + 1, name.size(), name) != 0)
        return std::nullopt;
    const std::size_t end = from + 1 + name.size();
    if (!asciitext::IsCommandLetter(name.back())) return std::string(latex.substr(end));
    if (end < latex.size() && asciitext::IsCommandLetter(latex[end])) return std::nullopt;
    // The blanks after a control word end the word.
    return std::string(asciitext::TrimView(latex.substr(end)).empty() ? std::string_view()
                                                                      : latex.substr(latex.find_first_not_of(asciitext::kBlanks, end)));
}

}  // namespace

void Translator::WriteTextObjectSpan(std::string_view name, const OutputText& content)
{
    // The object's content is LaTeX as written: it is translated as a
    // paragraph of its own, so that what the command table knows becomes
    // HTML and nothing in it is read as markup.
    // TeX's \char prints the character of its number ("\char`\{").
    if (name == "char") {
        if (const std::string character = CharCommandText(content.text); !character.empty()) {
            current_->Write("<span class=\"QTO:char\">" + TranslateLatex(character, false) + "</span>");
            return;
        }
    }
    // A comment environment: TeX skips its lines.
    if (filtercore::DiscardedEnvironment(name, st_.packageLines, st_.preambleData)) return;
    // A length assigned or skipped (\parindent 0pt, \setlength{\gap}{2cm},
    // \vskip 2mm) sets no text, its length included; a wide horizontal
    // space sets a blank.
    if (filtercore::IsLengthAssignment(content.text)) {
        if (filtercore::SetsBlank(content.text)) current_->Write(" ");
        return;
    }
    // An environment a package or the document builds on a picture (a ball
    // of TikZ's with its own drawing commands): the page shows the picture
    // TeX draws, its words and formulas where the drawing places them; its
    // code, which the page's translation cannot read, would print as raw
    // TeX. (The drawing environments themselves are read as text, their
    // nodes' words and formulas kept.)
    if (st_.documentCode != nullptr && !filtercore::IsDrawingEnvironment(name) && st_.documentCode->EnvironmentDrawsPicture(name)) {
        const std::string tex(asciitext::TrimView(content.text));
        if (tex.starts_with("\\begin{" + std::string(name) + "}") && tex.ends_with("\\end{" + std::string(name) + "}") &&
            WriteDrawnPicture(tex))
            return;
    }
    if (const auto body = UnpairedVerbatimBody(name, content.text)) {
        current_->Write("<span class=\"QTO:" + std::string(name) + "\"><pre>" + EscapeHtml(filtercore::AuthorTex(*body)) + "</pre></span>");
        return;
    }
    // An environment of a package that reads its text as it stands prints
    // it as a listing; one that also runs that text through TeX (code shown
    // beside its picture) shows what it typesets, then the listing.
    using TextReading = filtercore::DocumentCode::TextReading;
    if (const auto lines = st_.documentCode ? KeptEnvironmentLines(name, content.text, true) : std::nullopt) {
        if (const TextReading reading = st_.documentCode->EnvironmentTextReading(name); reading != TextReading::kAsTex) {
            const std::string listing = "<pre>" + EscapeHtml(filtercore::AuthorTex(*lines)) + "</pre>";
            // What the lines typeset is their text read as TeX (the
            // environment's options and code are no part of it).
            std::string body(reading == TextReading::kListing ? std::string_view() : *KeptEnvironmentBody(name, content.text, true));
            // A loop over a list written out (a picture's labels at each
            // anchor) prints its body once per item.
            filtercore::WriteOutPlainLoops(body);
            const std::string typeset = reading == TextReading::kListing ? std::string() : TranslateLatex(body, false);
            current_->Write("<span class=\"QTO:" + std::string(name) + "\">" + typeset + listing + "</span>");
            return;
        }
    }
    std::vector<std::string> verbatims;
    std::string latex = SetKeptVerbatimAside(content.text, kVerbatimMark, verbatims);
    EscapeAddressCharacters(latex);
    if (name == "maketitle" && WriteTitleBlockHere()) return;
    filtercore::DropCommentLines(latex);
    // LaTeX's picture environment prints the texts of its boxes.
    if (name == "picture") latex = PictureText(latex);
    // A footnote kept as a command of its own is one whose text TeX loses.
    if (name != "footnote") KeptFootnotesAsNotes(latex);
    // hyperref's \nameref{key} (or \nameref*) prints the title of the
    // heading its label belongs to (no link: it often stands inside one).
    if (name == "nameref" || name == "nameref*") {
        if (const std::optional<std::string> after = TextAfterName(name, latex); after && after->size() >= 2 && after->front() == '{') {
            const std::string key(asciitext::TrimView(std::string_view(*after).substr(1, after->find('}') - 1)));
            if (const std::string* title = st_.equationNumbers.LabelTitle(key)) {
                current_->Write("<span class=\"QTO:" + std::string(name) + "\">" + TranslateLatex(*title, false) + "</span>");
                return;
            }
        }
    }
    if (WriteNatbibCitation(name, latex)) return;
    if (FileKeptFrontMatter(name, latex)) return;
    // A kept command the table writes as nothing sets no text in any of
    // its forms (memoir's \glossary(key){term}{text}, kept as written);
    // one the translation acts on itself (\today, a list's place, an index
    // entry) is translated.
    // One that takes no argument (a declaration: \scshape{Zeta}) is only
    // its name: the groups the reader kept after it are text TeX prints.
    if (const writerframe::CommandRecord* record = Command("\\" + std::string(name));
        record && record->translations[0].text.empty() && !ActsBeyondTheTable("\\" + std::string(name))) {
        // A counter it changes is changed for the calls after it all the same.
        if (st_.documentCode != nullptr && filtercore::ClassCodeEvaluator::ChangesCounter(name)) {
            std::string counted = latex;
            filtercore::PrintClassCalls(counted, st_.documentCode->Evaluator(), [](std::string_view, bool) { return false; });
        }
        const std::optional<std::string> after = record->parameterCount == 0 ? TextAfterName(name, latex) : std::nullopt;
        latex = after ? *after : std::string();
    }
    // A proof of the theorem package (the AMS classes load it) is headed
    // "Proof." or by the title its optional argument gives; a theorem
    // declared by a package the reader does not know (thmtools) by its
    // title, with the note its optional argument gives.
    std::string head;
    std::optional<std::string> declared = filtercore::DeclaredTheoremTitle(st_.preambleData, name);
    if (declared) *declared = EscapeHtml(*declared);
    if (declared || (name == "proof" && filtercore::ProofsHeaded(st_.classLine, st_.packageLines))) {
        // The kept text starts with the environment's opening as written.
        const std::string kBegin = "\\begin{" + std::string(name) + "}";
        std::size_t from = latex.find_first_not_of(" \t\r\n");
        if (from != std::string::npos && latex.compare(from, kBegin.size(), kBegin) == 0)
            from = latex.find_first_not_of(" \t\r\n", from + kBegin.size());
        head = declared ? *declared : "Proof";
        if (from != std::string::npos && latex[from] == '[') {
            int depth = 0;
            for (std::size_t i = from; i < latex.size(); ++i) {
                if (latex[i] == '{') ++depth;
                else if (latex[i] == '}') --depth;
                else if (latex[i] == ']' && depth == 0) {
                    const std::string given = TranslateLatex(latex.substr(from + 1, i - from - 1), false);
                    head = declared ? *declared + " (" + given + ")" : given;
                    latex.erase(from, i + 1 - from);
                    break;
                }
            }
        }
    }
    // The class's and packages' own commands and environments in it print
    // what their code prints (a question part's label, a total).
    // What they print is the text: the kept command's own expansion (of
    // the document's macros) is then no longer at its start.
    const std::string asKept = latex;
    if (st_.documentCode != nullptr)
        PrintClassCalls(latex, *st_.documentCode, [this](std::string_view command) { return Command(command) != nullptr; });
    if (latex == asKept) ExpandOwnDefinitions(name, latex);
    // The arguments the class's or packages' own definitions take and do
    // not print (a space, a list of options) show nothing.
    if (st_.documentCode != nullptr) st_.documentCode->DropUnprintedArguments(latex, name);
    // xspace's \xspace (a document's command that ends with it, or kept
    // alone) sets a blank unless a sign follows: what follows is known
    // only once the paragraph is written (SetXspaceBlanks).
    // \xspace takes no argument: a group the reader kept after it prints,
    // with no blank before it (xspace adds none before a group).
    if (name == "xspace") {
        const std::optional<std::string> after = TextAfterName(name, latex);
        const std::size_t first = after ? after->find_first_not_of(asciitext::kBlanks) : std::string::npos;
        if (first == std::string::npos || (*after)[first] != '{') current_->Write(std::string(kXspaceMark));
        if (first == std::string::npos) return;
        latex = *after;
    }
    bool xspace = false;
    for (std::size_t end = latex.find_last_not_of(" \t\r\n");
         !xspace && end != std::string::npos && end + 1 >= 7 && latex.compare(end + 1 - 7, 7, "\\xspace") == 0;) {
        latex.erase(end + 1 - 7);
        xspace = true;
    }
    if (xspace) latex.erase(latex.find_last_not_of(" \t\r\n") + 1);
    filtercore::WriteOutPlainLoops(latex);
    DropBoxDimensions(latex);
    ShowPrintedCommandNames(latex);
    TextSymbolsAsCharacters(latex);
    std::string shown = TranslateLatex(latex, false);
    // What the translation kept as written shows its author's TeX, never
    // the editor's markup (verbatim text in a kept environment's body).
    if (shown.find('\\') != std::string::npos) shown = filtercore::AuthorTex(shown);
    PutVerbatimBack(shown, verbatims);
    while (!shown.empty() && (shown.front() == '\r' || shown.front() == '\n')) shown.erase(0, 1);
    // An environment of the class prints its own words before its text.
    shown.insert(0, ClassEnvironmentWords(st_.classLine, name));
    if (!head.empty())
        shown.insert(0, declared ? "<span class=\"leadin\">" + head + ".</span> " : "<em class=\"proof-head\">" + head + ".</em> ");
    // A \date kept as written dates the title; a kept \maketitle of a
    // class that dates its title shows the day when the document gave none.
    ExportState::FrontMatter& fm = st_.frontMatter;
    if (name == "maketitle" && !fm.dated && ClassDatesTitle(st_)) shown += "<span class=\"Date\">" + TodayText() + "</span>";
    if (name == "date" || name == "maketitle") fm.dated = true;
    // Nothing follows the span: a blank after it would be one TeX does not
    // set (the blank after a control word ends the word), and the source's
    // own blanks follow as text ("\LaTeX -preamble" is "LaTeX-preamble").
    current_->Write("<span class=\"QTO:" + std::string(name) + "\">" + shown + "</span>" + (xspace ? std::string(kXspaceMark) : ""));
}

void SetXspaceBlanks(std::string& html, bool all)
{
    for (std::size_t at = html.find(kXspaceMark); at != std::string::npos; at = html.find(kXspaceMark, at)) {
        // What follows, past the ends of the elements the mark closes.
        std::size_t next = at + kXspaceMark.size();
        while (html.compare(next, 2, "</") == 0) {
            const std::size_t close = html.find('>', next);
            if (close == std::string::npos) break;
            next = close + 1;
        }
        if (next >= html.size() && !all) {
            at += kXspaceMark.size();  // the text that follows is written later
            continue;
        }
        // xspace adds no blank before a blank, a sign of punctuation, a
        // closing bracket or a dash, nor at the paragraph's end.
        const char c = next < html.size() ? html[next] : ' ';
        const bool blank = !(c == ' ' || c == '\r' || c == '\n' || c == '\t' ||
                             std::string_view(",.'/?;:!~-)]}").find(c) != std::string_view::npos);
        html.replace(at, kXspaceMark.size(), blank ? " " : "");
    }
}

void Translator::WriteVerbatim(std::string_view characters)
{
    current_->Write("<code class=\"verb\">");
    // Text kept as written that holds the editor's markup (a command whose
    // argument is a display) shows its author's TeX.
    current_->Write(characters.find("\\") == std::string_view::npos ? std::string(characters) : filtercore::AuthorTex(characters));
    current_->Write("</code>");
}

void Translator::WriteUnicodeCharacter(std::string_view command, const OutputText& digits)
{
    const std::string full = std::string(command) + "{" + digits.text + "}";
    if (Command(full)) {
        TranslateCommand(full, nullptr, 0);
        return;
    }
    if (const writerframe::CommandRecord* u = Command("\\U")) {
        const OutputText* args[1] = {&digits};
        ExpandTemplate(u->translations[static_cast<std::size_t>(std::clamp(Mode(), 0, 2))].text, args, 1);
        return;
    }
    current_->Write("<strong>[?]</strong>");
}

}  // namespace webemit
