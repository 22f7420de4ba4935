// Paragraph structure: what closes and opens between two paragraphs
// (environments, items, the tag's own construct), and the small writers
// every construct translator uses.
#include <algorithm>

#include "DocumentMacros.h"
#include "AsciiText.h"
#include "DocumentKeys.h"
#include "FrontMatterPlugin.h"
#include "LineLayout.h"
#include "Translator.h"

namespace ltxport {

using writerframe::OutputText;

namespace {
constexpr int kBibliographyField = 99;

void WriteItemHead(Translator& t, const writerframe::ParagraphItem& item)
{
    OutputText& cur = t.Cur();
    cur.WriteControlWord("item");
    if (!item.label.text.empty()) {
        t.WriteOptional(&item.label, true);
        cur.AddSeparatorSpace();
    } else {
        cur.AddSeparatorSpace();
        // A text that begins with "[" must not become the item's label.
        cur.protectBracket = true;
    }
}

// A list of the document's own: enumitem's \newlist, or an environment
// whose opening code begins a list.
bool IsOwnList(std::string_view name, std::string_view preamble)
{
    if (preamble.find("\\newlist{" + std::string(name) + "}") != std::string_view::npos) return true;
    const auto skipBlanks = [&preamble](std::size_t& p) {
        while (p < preamble.size() && (preamble[p] == ' ' || preamble[p] == '\t' || preamble[p] == '\r' || preamble[p] == '\n')) ++p;
    };
    const std::string braced = "{" + std::string(name) + "}";
    for (std::string_view definer : {"\\newenvironment", "\\renewenvironment"}) {
        for (std::size_t at = preamble.find(definer); at != std::string_view::npos; at = preamble.find(definer, at + 1)) {
            std::size_t p = at + definer.size();
            if (p < preamble.size() && preamble[p] == '*') ++p;
            skipBlanks(p);
            if (preamble.substr(p, braced.size()) != braced) continue;
            p += braced.size();
            // The number of arguments and the default of the first.
            for (int k = 0; k < 2; ++k) {
                skipBlanks(p);
                if (p < preamble.size() && preamble[p] == '[') {
                    p = preamble.find(']', p);
                    if (p == std::string_view::npos) return false;
                    ++p;
                }
            }
            skipBlanks(p);
            if (p >= preamble.size() || preamble[p] != '{') continue;
            const std::size_t start = p;
            for (int depth = 0; p < preamble.size(); ++p) {
                if (preamble[p] == '\\') ++p;
                else if (preamble[p] == '{') ++depth;
                else if (preamble[p] == '}' && --depth == 0) break;
            }
            const std::string_view opening = preamble.substr(start, p - start);
            for (std::string_view opener : {"\\begin{itemize}", "\\begin{enumerate}", "\\begin{description}", "\\begin{list}",
                                            "\\begin{trivlist}", "\\itemize", "\\enumerate", "\\description", "\\list{", "\\trivlist"})
                if (opening.find(opener) != std::string_view::npos) return true;
        }
    }
    return false;
}

// Environments whose items are \item; in any other (a theorem, say) an
// item's label is the environment's optional argument, since an \item
// there would not typeset.
bool IsListEnvironment(std::string_view name, std::string_view preamble, filtercore::DocumentCode* code)
{
    return name == "itemize" || name == "enumerate" || name == "description" || name == "list" || name == "trivlist" ||
           IsOwnList(name, preamble) || (code != nullptr && code->EnvironmentIsItemList(name));
}

// A bibliography item's label is written to the auxiliary file: a
// command in it that is not robust (a citation package's \citeauthoryear)
// breaks there unless \protect stands before it, as the author wrote it.
// Whether a command is robust is not known here, and \protect does no harm
// before one that is.
OutputText ProtectedLabel(const OutputText& label)
{
    OutputText out = label;
    std::string& text = out.text;
    constexpr std::string_view kProtect = "\\protect";
    for (std::size_t at = text.find('\\'); at != std::string::npos; at = text.find('\\', at + 1)) {
        std::size_t end = at + 1;
        while (end < text.size() && asciitext::IsLetter(text[end])) ++end;
        if (end == at + 1) {
            ++at;  // a control symbol ("\\" too) is no command to protect
            continue;
        }
        std::string_view before = std::string_view(text).substr(0, at);
        while (!before.empty() && before.back() == ' ') before.remove_suffix(1);
        const bool protectedAlready = std::string_view(text).substr(at, end - at) == kProtect || before.ends_with(kProtect);
        if (!protectedAlready) {
            text.insert(at, kProtect);
            end += kProtect.size();
        }
        at = end - 1;
    }
    return out;
}

void WriteBibliographyItem(Translator& t, const writerframe::ParagraphItem& item)
{
    OutputText& cur = t.Cur();
    cur.WriteControlWord("bibitem");
    ++t.st_.bibliographyItems;
    if (!item.label.text.empty()) {
        const OutputText label = ProtectedLabel(item.label);
        t.WriteOptional(&label, true);
        t.st_.longestBibliographyLabel = std::max(t.st_.longestBibliographyLabel, static_cast<int>(item.label.text.size()));
    } else {
        cur.AddSeparatorSpace();
    }
    WriteGroup(item.identifier);
}
}  // namespace

std::string_view Translator::TakeBibliographyLabel(std::string_view text)
{
    std::size_t p = 0;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\r' || text[p] == '\n')) ++p;
    if (p >= text.size() || text[p] != '{') return text;
    const std::size_t open = p;
    for (int depth = 0; p < text.size(); ++p) {
        if (text[p] == '\\') ++p;
        else if (text[p] == '{') ++depth;
        else if (text[p] == '}' && --depth == 0) break;
    }
    if (p >= text.size()) return text;
    const std::string_view label = text.substr(open + 1, p - open - 1);
    if (!label.empty()) st_.ownBibliographyLabel = std::string(label);
    text.remove_prefix(p + 1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\r' || text.front() == '\n')) text.remove_prefix(1);
    return text;
}

std::string BibliographyWidthText(const ExportState& state)
{
    if (!state.ownBibliographyLabel.empty() && state.ownBibliographyLabel.size() + 2 <= static_cast<std::size_t>(kBibliographyField))
        return "{" + state.ownBibliographyLabel + "}";
    int digits = 0;
    for (int n = state.bibliographyItems; n > 0; n /= 10) ++digits;
    const int nines = std::min(std::max(digits, state.longestBibliographyLabel), kBibliographyField - 2);
    return "{" + std::string(static_cast<std::size_t>(nines), '9') + "}";
}

bool Translator::LevelHasItem(std::size_t level) const { return level < st_.levelItems.size() && st_.levelItems[level]; }

void Translator::MarkLevelItem(std::size_t level)
{
    if (st_.levelItems.size() <= level) st_.levelItems.resize(level + 1);
    st_.levelItems[level] = true;
}

void Translator::Brk(bool forced, bool spaceAllowed, bool toggle, int lineEnds)
{
    AddMark(*current_, forced, spaceAllowed, toggle, lineEnds);
}

void Translator::WriteOptional(const OutputText* o, bool tight)
{
    if (!o || o->text.empty()) return;
    OutputText& cur = *current_;
    cur.Write("[");
    if (o->text.find(']') != std::string::npos) WriteGroup(*o);
    else cur.Append(*o);
    cur.Write("]");
    cur.hasBracketArgument = true;
    Brk(false, !tight, false, 1);
}

void Translator::WriteBracedText(std::string_view t)
{
    current_->Write("{");
    current_->Write(t);
    current_->Write("}");
}

void Translator::WriteCommandText(std::string_view t)
{
    // A control symbol (\@ before "diku" in "kris\@diku") ends at its sign:
    // a blank or a line break after it would be a blank TeX sets.
    if (t.size() == 2 && t[0] == '\\' && !asciitext::IsLetter(t[1])) {
        current_->Write(t);
        return;
    }
    current_->Write(t);
    current_->pendingControlWord = true;
    if (t != "\\begin" && t != "\\end") Brk(false, true, false, 1);
}

void Translator::WriteControlSymbol(std::string_view t)
{
    if (tagKind_ == kVerbatimTagKind && t.size() > 1) t.remove_prefix(1);
    current_->Write(t);
}

void Translator::WriteLineEnd()
{
    if (st_.keepLineEnds) Brk(true, true, false, 1);
    else if (tagKind_ == kVerbatimTagKind) current_->Write("\r\n");
    else current_->AddSeparatorSpace();
}

void Translator::CloseSubequationsStrict(std::string_view name)
{
    // The group's own begin and end are not closed ahead of themselves.
    if (name != "subequations" && Command("\\STRICT_SUBEQUATIONS") && st_.subequationsOpen && !st_.noteFlag) {
        current_->Write("\r\n\\end{subequations}\r\n");
        st_.subequationsOpen = false;
    }
}

void Translator::BeginEnvironment(std::string_view name)
{
    OutputText& cur = *current_;
    Brk(true, true, false, 1);
    CloseSubequationsStrict(name);
    if (st_.protect) cur.WriteControlWord("protect");
    cur.WriteControlWord("begin");
    WriteBracedText(name);
    if (name == "list") {
        // LaTeX's list takes its label and declarations always.
        cur.Write(st_.listArguments.empty() ? "{}{}" : st_.listArguments);
        st_.listArguments.clear();
    }
    if (name == "thebibliography") {
        if (st_.preamble.find("\\portkluwer") != std::string::npos) {
            cur.Write("{}");
        } else {
            // The width depends on every item of the export: a field of
            // blanks that the driver overwrites when the file closes.
            auto patch = std::make_unique<WidthPatch>();
            patch->position = static_cast<std::int32_t>(cur.text.size());
            patch->width = kBibliographyField;
            cur.anchors.push_back(patch.get());
            patches_.push_back(std::move(patch));
            std::string field = "{9}";
            field.resize(kBibliographyField, ' ');
            cur.Write(field);
            cur.Write("%");
        }
    }
    Brk(true, true, false, 1);
}

void Translator::EndEnvironment(std::string_view name, bool spaceAfter)
{
    OutputText& cur = *current_;
    Brk(true, true, false, 1);
    CloseSubequationsStrict(name);
    if (name != "abstract") {
        if (st_.protect) cur.WriteControlWord("protect");
        cur.WriteControlWord("end");
        WriteBracedText(name);
        Brk(true, spaceAfter, false, 1);
        return;
    }
    // The abstract goes to the front matter, never where it stood.
    if (PluginEndAbstract(st_.preamble, cur.text)) {
        *current_ = OutputText{};
        return;
    }
    std::string& line = st_.frontMatter.lines[ExportState::FrontMatter::kAbstract];
    if (line.empty() || line.back() != '\n') line += "\r\n";
    line += cur.text;
    if (line.back() != '\n') line += "\r\n";
    line += "\\end{abstract}";
    *current_ = OutputText{};
}

void Translator::OpenParagraphTag()
{
    mode_.SetMode(0);
    switch (KindOfTag(context_.tagName)) {
    case 0: break;
    case 1: current_->WriteControlWord(context_.tagName); break;
    case 2:
        BeginEnvironment(context_.tagName);
        current_->Write("\r\n");
        mode_.SetMode(2);
        break;
    case 3: BeginEnvironment(context_.tagName); break;
    default: Brk(true, true, false, 1); break;
    }
}

void Translator::CloseContextTag()
{
    writerframe::ParagraphContext& top = st_.contexts.OpenContext();
    if (top.tagClosed) return;
    const std::string tag = top.tagName;
    switch (KindOfTag(tag)) {
    case 1: {
        const std::string& t = current_->text;
        constexpr std::string_view kEnd = "%EndExpansion";
        if (t.size() >= kEnd.size() && t.compare(t.size() - kEnd.size(), kEnd.size(), kEnd) == 0) Brk(true, true, false, 1);
        Brk(true, true, false, 1);
        break;
    }
    case 2:
        // The block's last line ends here, unless it ended with the
        // paragraph before (the writer ends every paragraph's output with
        // a line end): a second line end would be typeset as an empty line.
        if (current_->text.empty()) joinedToPrevious_ = true;
        else current_->Write("\r\n");
        EndEnvironment(tag);
        break;
    case 3: EndEnvironment(tag); break;
    default: break;
    }
    st_.contexts.OpenContext().tagClosed = true;
}

int Translator::CloseEnvironmentsTo(std::size_t n)
{
    while (st_.contexts.OpenContext().environmentTags.size() > n) {
        writerframe::ParagraphContext& top = st_.contexts.OpenContext();
        if (!top.subequationsOpenWhenStored && st_.subequationsOpen && !st_.noteFlag) {
            current_->Write("\r\n\\end{subequations}\r\n");
            st_.subequationsOpen = false;
        }
        const std::string name = top.environmentTags.back();
        EndEnvironment(name);
        st_.contexts.OpenContext().environmentTags.pop_back();
    }
    if (st_.levelItems.size() > n) st_.levelItems.resize(n);
    return static_cast<int>(n);
}

namespace {

// The environment a paragraph begins anew: its body starts with the
// reader's mark of an environment's beginning, "\QTO{name}{...}" with the
// environment's kept arguments, or with an empty group when the name is the
// innermost environment of the paragraph. Empty when it begins none.
std::string_view EnvironmentBegunAgain(std::string_view body, const std::vector<std::string>& environments)
{
    constexpr std::string_view kMark = "\\QTO{";
    if (body.substr(0, kMark.size()) != kMark) return {};
    const std::size_t close = body.find('}', kMark.size());
    if (close == std::string_view::npos || close + 2 >= body.size() || body[close + 1] != '{') return {};
    const std::string_view name = body.substr(kMark.size(), close - kMark.size());
    const char first = body[close + 2];
    if (first == '[' || first == '{') return name;
    if (first == '}' && !environments.empty() && environments.back() == name) return name;
    return {};
}

}  // namespace

void Translator::StartParagraph(std::string_view body)
{
    const writerframe::ParagraphContext top = st_.contexts.OpenContext();
    const std::size_t f = context_.environmentTags.size();
    const std::size_t l = top.environmentTags.size();
    const bool tagChanged = context_.tagName != top.tagName;
    tagKind_ = KindOfTag(context_.tagName);
    if (tagKind_ == kVerbatimTagKind) mode_.SetMode(2);

    // The reader marks a verbatim block that begins right after another of
    // its name ("\QTO{verbatim}{}"), or after an empty line ("\QTO{par}{}"):
    // the two stay two, the empty line between them kept.
    const bool afterEmptyLine = tagKind_ == kVerbatimTagKind && body.starts_with("\\QTO{par}{}");
    const bool verbatimAgain = afterEmptyLine ||
                               (tagKind_ == kVerbatimTagKind && !tagChanged && body.starts_with("\\QTO{" + context_.tagName + "}{}"));
    const bool restartVerbatim = verbatimAgain && !tagChanged && !top.tagClosed;
    if (l == 0 && (tagChanged || restartVerbatim)) {
        CloseContextTag();
        if (restartVerbatim && afterEmptyLine) current_->Write("\r\n");
    }
    // A tag written as an environment (verbatim, quote, center...) inside
    // an environment (a verbatim block in a document's own environment, a
    // quote in a list item) is an environment of its own there: it ends
    // before the tag or the environments change, and begins anew.
    bool blockOpen = l > 0 && KindOfTag(top.tagName) >= kVerbatimTagKind && !top.tagClosed;
    if (blockOpen && (tagChanged || restartVerbatim || f != l || top.environmentTags != context_.environmentTags)) {
        CloseContextTag();
        blockOpen = false;
    }
    // Two environments of one name in a row stay two: the one the paragraph
    // begins again is closed with what it holds and opened anew.
    const std::string_view again = EnvironmentBegunAgain(body, context_.environmentTags);
    std::size_t againLevel = f;
    if (!again.empty())
        for (std::size_t i = f; i-- > 0;)
            if (context_.environmentTags[i] == again) {
                againLevel = i;
                break;
            }
    for (std::size_t i = 0; i < l; ++i) {
        // An item that restarts its level does so only after an item was
        // written there: a list that begins with other material (a
        // \renewcommand, say) would otherwise be closed with no \item.
        const int kind = i < context_.items.size() ? context_.items[i].itemKind : -1;
        // A labelled item of an environment that is no list (a theorem's
        // \QLI, with or without its note) begins a new one of that name.
        const bool statement = kind == 0 && i < f && !IsListEnvironment(context_.environmentTags[i], st_.preambleData, st_.documentCode);
        const bool restart = kind == 4 || (kind == 1 && LevelHasItem(i)) || statement || i == againLevel;
        if (i >= f || top.environmentTags[i] != context_.environmentTags[i] || restart) {
            CloseEnvironmentsTo(i);
            break;
        }
    }
    st_.protect = tagKind_ == 1;
    const std::size_t e = st_.contexts.OpenContext().environmentTags.size();

    if (context_.number > 1) {
        // Where the original had no empty line, the reader marks it: text
        // that ran into an environment ends in a comment sign, text that
        // goes on after one begins with its own (before its \noindent), and
        // a verbatim block begins after an empty line only when marked so.
        // An empty line there would add the space around a display that
        // begins a paragraph, and move what follows.
        const bool opens = e < f || (tagChanged && tagKind_ != 0);
        const bool closed = e < l || (tagChanged && KindOfTag(top.tagName) != 0);
        // A display right after an environment's end carries no mark either
        // way (the reader gives the same paragraph with an empty line
        // between and without): it follows on the next line, as TeX sets
        // it, without an empty paragraph line and its space before it.
        const bool joined = (st_.endedInCommentSign && opens) ||
                            (closed && (body.starts_with(kGoesOnAfterEnvironment) || body.starts_with("\\EQN{")));
        if (st_.contexts.Size() > 1) {
            Brk(true, true, false, 1);
            current_->WriteControlWord("par");
            Brk(true, true, false, 1);
        } else if (tagKind_ == kVerbatimTagKind) {
            // After an environment that ends here: on a line of its own,
            // after an empty line as the reader reads it back.
            if (restartVerbatim) current_->Write("\r\n");
            else if (closed) current_->Write("\r\n\r\n");
            else if (afterEmptyLine) current_->Write("\r\n");
        } else if (!joined) {
            Brk(true, true, false, 2);
        } else if (e < l || (tagChanged && KindOfTag(top.tagName) != 0)) {
            // After the environment's end, written in this paragraph. A
            // \noindent there would also take the indentation of a class
            // whose environment starts a new paragraph after it (amsthm's
            // theorems).
            Brk(true, true, false, 1);
            if (body.starts_with(kGoesOnAfterEnvironment)) goesOnMark_ = 1;
        } else {
            joinedToPrevious_ = true;
        }
    }

    bool itemWritten = false;
    if (e > 0 && e - 1 < context_.items.size()) {
        const writerframe::ParagraphItem& item = context_.items[e - 1];
        if ((item.itemKind == 0 || item.itemKind == 1) &&
            IsListEnvironment(context_.environmentTags[e - 1], st_.preambleData, st_.documentCode)) {
            WriteItemHead(*this, item);
            itemWritten = true;
        } else if (item.itemKind == 3) {
            WriteBibliographyItem(*this, item);
            itemWritten = true;
        }
        if (itemWritten) MarkLevelItem(e - 1);
    }
    for (std::size_t i = e; i < f; ++i) {
        if (itemWritten) {
            Brk(true, true, false, 1);
            itemWritten = false;
        }
        const std::string& name = context_.environmentTags[i];
        BeginEnvironment(name);
        st_.contexts.OpenContext().environmentTags.push_back(name);
        st_.levelItems.resize(i + 1);
        st_.levelItems[i] = false;
        if (i >= context_.items.size()) continue;
        const writerframe::ParagraphItem& item = context_.items[i];
        switch (item.itemKind) {
        case 0:
        case 1:
            if (!IsListEnvironment(name, st_.preambleData, st_.documentCode)) {
                WriteOptional(&item.label, true);
                break;
            }
            WriteItemHead(*this, item);
            itemWritten = true;
            break;
        case 2:
            if (name == "enumerate" || name == "itemize" || name == "description") WriteItemHead(*this, item);
            itemWritten = true;
            break;
        case 3:
            WriteBibliographyItem(*this, item);
            itemWritten = true;
            break;
        case 4: WriteOptional(&item.label, true); break;
        default: break;
        }
        if (itemWritten) MarkLevelItem(i);
    }
    if (tagKind_ == 1 || (f == 0 && (l > 0 || tagChanged || restartVerbatim)) || (f > 0 && tagKind_ >= kVerbatimTagKind && !blockOpen))
        OpenParagraphTag();
}

void Translator::PushParagraphContext()
{
    // The enclosing paragraph's state is kept below an empty open context
    // that the nested block's first paragraph compares itself with.
    writerframe::ParagraphContext saved = context_;
    saved.number = context_.number;
    st_.contexts.Push(saved);
    writerframe::ParagraphContext fresh;
    fresh.tagClosed = true;
    st_.contexts.Push(fresh);
    context_ = writerframe::ParagraphContext{};
    context_.number = 0;
    st_.savedLevelItems.push_back(std::move(st_.levelItems));
    st_.levelItems.clear();
    savedTagKinds_.push_back(tagKind_);
}

void Translator::PopParagraphContext()
{
    CloseEnvironmentsTo(0);
    CloseContextTag();
    st_.contexts.Pop();
    context_ = st_.contexts.OpenContext();
    st_.contexts.Pop();
    if (!st_.savedLevelItems.empty()) {
        st_.levelItems = std::move(st_.savedLevelItems.back());
        st_.savedLevelItems.pop_back();
    }
    if (!savedTagKinds_.empty()) {
        tagKind_ = savedTagKinds_.back();
        savedTagKinds_.pop_back();
    }
}

}  // namespace ltxport
