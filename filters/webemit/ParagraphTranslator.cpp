// The switchboard of the HTML writer: for every production of the
// paragraph grammar, which translator runs with which pieces of the right
// side, and which fragment becomes the value of the left side.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>

#include "AuthorTex.h"
#include "Citations.h"
#include "DocumentKeys.h"
#include "FontCommands.h"
#include "MathOutput.h"
#include "ParagraphPreparation.h"
#include "DocumentMacros.h"
#include "KeptTables.h"
#include "ShortEquations.h"
#include "TextAccents.h"
#include "Translator.h"
#include "AsciiText.h"

namespace webemit {

using writerframe::OutputText;

Translator::Translator(ExportState& state, grammar::ParseState& parse) : st_(state), parse_(parse)
{
    context_.number = st_.paragraphCount;
    context_.frontMatterCode = 0;
}

std::string_view Translator::Lexeme(const grammar::Symbols& rhs, int k) const
{
    if (k >= rhs.count) return {};
    return parse_.Text(rhs.spans[k]);
}

long Translator::Number(const grammar::Symbols& rhs, int k) { return grammar::LeadingNumber(Frag(rhs, k).text); }

void Translator::Append(const grammar::Symbols& rhs, int k) { current_->Append(Frag(rhs, k)); }

const writerframe::CommandRecord* Translator::Command(std::string_view name) const
{
    if (!st_.commands) return nullptr;
    auto it = st_.commands->find(name);
    return it == st_.commands->end() ? nullptr : it->second.get();
}

TagTable& Translator::Tags()
{
    static TagTable fallback;
    return st_.tags ? *st_.tags : fallback;
}

const TagEntry& Translator::Entry(const std::string& tag)
{
    TagTable& table = Tags();
    // A missing name gets an entry of no kind, whose elements are empty;
    // the built-in tags keep their elements even when the document's
    // screen-tag file cannot be read.
    auto it = table.find(tag);
    if (it == table.end()) {
        const auto builtin = BuiltinTags().find(tag);
        TagEntry entry = builtin == BuiltinTags().end() ? TagEntry{} : builtin->second;
        // A theorem-like environment the document declares itself (its
        // screen tags do not name it): its paragraphs are led in by the
        // declared title, as the typeset document heads them.
        if (builtin == BuiltinTags().end()) {
            if (const auto title = TheoremTitle(st_.preambleData, tag))
                entry = BuildTagEntry(tag, {{"TAG_TYPE", "THEOREMENV"}, {"TAG_LEADIN", *title}});
            // The abstract, which the screen tags do not name: a block of
            // its own headed as the typeset document heads it.
            else if (tag == "abstract") entry = BuildTagEntry(tag, {{"TAG_TYPE", "ENV"}, {"TAG_LEADIN", "Abstract"}});
            // A list of the class's or a package's whose items the text
            // gives, each led in by its label (KOMA's labeling): a
            // description list.
            else if (st_.documentCode != nullptr && st_.documentCode->EnvironmentIsItemList(tag)) {
                entry = BuiltinTags().at("description");
                entry.name = tag;
            }
            // LaTeX's headings, which screen tags that cannot be read do
            // not name: headings of the levels the command table gives them.
            else if (const int level = SectioningLevel(tag); level > 0)
                entry = BuildTagEntry(tag, {{"TAG_TYPE", "STRUCTURE"}, {"TAGLEVEL", std::to_string(level)}});
            // An environment the document defines to read its text as it
            // stands (its opening code starts \verbatim): a verbatim block,
            // whose lines TeX prints as written.
            else if (("|" + VerbatimDefinitionNames(st_.preambleData) + st_.packageVerbatimNames).find("|" + tag + "|") !=
                     std::string::npos) {
                entry = BuiltinTags().at("verbatim");
                entry.name = tag;
            }
        }
        it = table.emplace(tag, std::move(entry)).first;
    }
    return it->second;
}

bool Translator::WriteDash(std::int32_t at)
{
    // TeX's ligatures of text: "---" an em dash, "--" an en dash, taken
    // from the left. A page would show the hyphens themselves.
    const std::string_view whole = parse_.Whole();
    if (Mode() != 0 || parse_.InRawArgument() || Entry(context_.tagName).kind == kTagVerbatim || at < 0 ||
        static_cast<std::size_t>(at) >= whole.size())
        return false;
    std::size_t first = static_cast<std::size_t>(at);
    while (first > 0 && whole[first - 1] == '-') --first;
    std::size_t last = static_cast<std::size_t>(at);
    while (last + 1 < whole.size() && whole[last + 1] == '-') ++last;
    const std::size_t length = last - first + 1;
    if (length == 1) return false;
    const std::size_t k = static_cast<std::size_t>(at) - first;
    for (std::size_t offset = 0; offset < length;) {
        const std::size_t size = std::min<std::size_t>(3, length - offset);
        if (k < offset + size) {
            if (k == offset) current_->Write(size == 3 ? "&#8212;" : size == 2 ? "&#8211;" : "-");
            return true;
        }
        offset += size;
    }
    return true;
}

int Translator::Reduce(int production, grammar::Span span, const grammar::Symbols& rhs)
{
    BeginReduction();
    ++reductions_;
    Action(production, span, rhs);
    return EndReduction(rhs);
}

void Translator::CommandWithArguments(const grammar::Symbols& rhs, int count)
{
    const std::string command = Frag(rhs, 0).text;
    LeaveCommandMode(command);
    const OutputText* args[6] = {};
    const int n = std::min(count, 6);
    rawArguments_.clear();
    for (int i = 0; i < n; ++i) {
        args[i] = &Frag(rhs, i + 1);
        rawArguments_.emplace_back(Lexeme(rhs, i + 1));
    }
    TranslateCommand(command, args, n);
    rawArguments_.clear();
}

namespace {

std::string_view TrimBlanks(std::string_view t)
{
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    return t;
}

// The text with each of the reader's kept commands (\QTO{name}{text})
// replaced by its text.
std::string WithoutKeptCommands(std::string_view text)
{
    std::string out(text);
    for (std::size_t at; (at = out.find("\\QTO{")) != std::string::npos;) {
        const std::size_t nameEnd = GroupEnd(out, at + 4);
        const std::size_t open = nameEnd == std::string::npos ? nameEnd : nameEnd + 1;
        const std::size_t close = open < out.size() && out[open] == '{' ? GroupEnd(out, open) : std::string::npos;
        if (close == std::string::npos) break;
        out.replace(at, close + 1 - at, out.substr(open + 1, close - open - 1));
    }
    return out;
}

std::string Alphabetic(long n, char first)
{
    std::string letters;
    for (; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>(first + (n - 1) % 26));
    return letters;
}

std::string Roman(long n, bool upper)
{
    static constexpr std::pair<int, const char*> kDigits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                              {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                              {5, "v"},    {4, "iv"},   {1, "i"}};
    std::string out;
    for (const auto& [value, digits] : kDigits)
        for (; n >= value; n -= value) out += digits;
    if (upper)
        for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string ListLabelText(std::string_view format, long n)
{
    static const std::pair<std::string_view, std::function<std::string(long)>> kCounters[] = {
        {"\\alph*", [](long k) { return Alphabetic(k, 'a'); }},
        {"\\Alph*", [](long k) { return Alphabetic(k, 'A'); }},
        {"\\arabic*", [](long k) { return std::to_string(k); }},
        {"\\roman*", [](long k) { return Roman(k, false); }},
        {"\\Roman*", [](long k) { return Roman(k, true); }}};
    std::string text(format);
    for (const auto& [word, shown] : kCounters)
        for (std::size_t at; (at = text.find(word)) != std::string::npos;) text.replace(at, word.size(), shown(n));
    // Other commands of the format (a font change) and its braces set no
    // characters of the label.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            std::size_t e = i + 1;
            while (e < text.size() && asciitext::IsLetter(text[e])) ++e;
            if (e == i + 1 && e < text.size()) out += text[e++];  // an escaped character
            i = e - 1;
        } else if (text[i] != '{' && text[i] != '}') {
            out += text[i];
        }
    }
    return std::string(TrimBlanks(out));
}

bool FileListOptions(ExportState& state, std::string_view token)
{
    if (token.size() < 4 || !std::isdigit(static_cast<unsigned char>(token[0]))) return false;
    const auto headerLength = static_cast<std::size_t>(std::atoi(std::string(token.substr(0, 3)).c_str()));
    if (headerLength > token.size()) return false;
    const std::string_view header = token.substr(0, headerLength);
    const std::string_view body = TrimBlanks(token.substr(headerLength));
    if (body.size() < 2 || body.front() != '[' || body.back() != ']' || body.find("\\QIT") != std::string_view::npos) return false;
    std::size_t depth = 0;
    std::string list;
    constexpr std::string_view kEnvironment = "et=\"";
    for (std::size_t at = header.find(kEnvironment); at != std::string_view::npos; at = header.find(kEnvironment, at + 1)) {
        const std::size_t from = at + kEnvironment.size();
        const std::size_t end = header.find('"', from);
        if (end == std::string_view::npos) return false;
        list = std::string(header.substr(from, end - from));
        ++depth;
    }
    const bool isList = list == "enumerate" || list == "itemize" || list == "description" ||
                        (state.tags && state.tags->count(list) && state.tags->at(list).kind == kTagListEnv);
    if (!isList) return false;
    ExportState::ListLabel options;
    const std::string text = WithoutKeptCommands(body.substr(1, body.size() - 2));
    int braces = 0;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '\\') {
            ++i;
            continue;
        }
        if (i < text.size() && text[i] == '{') ++braces;
        if (i < text.size() && text[i] == '}') --braces;
        if (i < text.size() && (text[i] != ',' || braces > 0)) continue;
        const std::string_view option = std::string_view(text).substr(from, i - from);
        from = i + 1;
        const std::size_t equals = option.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = TrimBlanks(option.substr(0, equals));
        std::string_view value = TrimBlanks(option.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '{' && value.back() == '}') value = value.substr(1, value.size() - 2);
        if (key == "label") options.format = std::string(value);
        else if (key == "start") options.start = std::atol(std::string(value).c_str());
    }
    // The enumerate package's form, a label alone ("[(a)]"): its first a,
    // A, i, I or 1 outside braces stands for the item's number.
    if (text.find('=') == std::string::npos) {
        static constexpr std::pair<char, std::string_view> kCounters[] = {
            {'a', "\\alph*"}, {'A', "\\Alph*"}, {'i', "\\roman*"}, {'I', "\\Roman*"}, {'1', "\\arabic*"}};
        int depth = 0;
        for (std::size_t i = 0; i < text.size() && options.format.empty(); ++i) {
            if (text[i] == '{') ++depth;
            else if (text[i] == '}') --depth;
            else if (depth == 0)
                for (const auto& [letter, counter] : kCounters)
                    if (text[i] == letter) {
                        options.format = text.substr(0, i) + std::string(counter) + text.substr(i + 1);
                        break;
                    }
        }
    }
    state.pendingList = options;
    state.pendingListDepth = depth;
    return true;
}

std::string TranslateParagraph(ExportState& state, std::string_view token, int& flags)
{
    if (FileListOptions(state, token)) return std::string();
    std::string text(token);
    // An inline listing shows its characters, not TeX read from them.
    KeptInlineListingsAsVerbatim(text);
    // So does a URL's argument ("%" and "$" in it are characters).
    KeptUrlsAsCharacters(text, [&state](std::string_view name) {
        return state.documentCode != nullptr && state.documentCode->ReadsUrl("\\" + std::string(name));
    });
    // A command of the document's own that makes a footnote makes a note.
    filtercore::KeptCallsAsFootnotes(text, CurrentMathServices().macros);
    ExpandDocumentMacrosInText(text);
    if (filtercore::LoadsAmsrefs(state.packageLines)) filtercore::AmsrefsCitationsAsEditors(text);
    // An \xspace the expansion left in the text is set as a kept one is.
    constexpr std::string_view kXspace = "\\xspace", kKeptXspace = "\\QTO{xspace}{";
    for (std::size_t at = text.find(kXspace); at != std::string::npos; at = text.find(kXspace, at + 1)) {
        const std::size_t end = at + kXspace.size();
        if ((end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ||
            (at >= kKeptXspace.size() && text.compare(at - kKeptXspace.size(), kKeptXspace.size(), kKeptXspace) == 0))
            continue;
        const std::string kept = std::string(kKeptXspace) + "\\xspace}";
        text.replace(at, kXspace.size(), kept);
        at += kept.size() - 1;
    }
    // A package's command called with signs after its name (\ex.) takes
    // them, and the rest of its paragraph when its code reads that.
    if (state.documentCode != nullptr) filtercore::JoinDelimitedCalls(text, *state.documentCode);
    // A saved box prints where it is used, not where it is saved.
    if (state.documentCode != nullptr) state.documentCode->PlaceSavedBoxes(text);
    // A register's value printed with \the (\the\textwidth) is the value the
    // class's code gave it.
    if (state.documentCode != nullptr && text.find("\\QTO{the}") != std::string::npos)
        filtercore::PrintKeptRegisterValues(text, state.documentCode->Evaluator());
    // Letters the author wrote as TeX (na\"\i ve, \ae) are the page's characters.
    filtercore::TextAccentsAsCharacters(text);
    // A table the reader kept as written is set as a table (its rules
    // are then prepared as any table's), as is an environment of the
    // document's packages that opens a tabular.
    filtercore::KeptTablesAsTables(
        text,
        [&state](std::string_view name) { return state.documentCode != nullptr && state.documentCode->EnvironmentOpensTabular(name); },
        state.documentCode, &CurrentMathServices().macros);
    writerframe::PrepareParagraph(text);
    // A display a kept command holds is converted as any display.
    // (\( as LaTeX's own in-line formula, unless the document's code
    // gives it a meaning of its own.)
    filtercore::KeptDisplaysAsEquations(
        text, true, text.find("\\(") == std::string::npos || state.documentCode == nullptr || !state.documentCode->Redefines("\\("));
    TakeShortTitle(state, text);
    if (!state.sharesDefinitions) {
        state.pendingDefinitions.clear();
        state.pendingDefinitionsRead = 0;
    }
    SetAsideDefinitions(text, state.pendingDefinitions, state.documentCode);
    JoinCommandNameArguments(text);
    // A style whose group runs past the paragraph is read as the style
    // over the rest of it.
    filtercore::CloseOpenGroups(text);
    grammar::ParseState parse(text, state.commands, nullptr);
    Translator translator(state, parse);
    parse.SetSink(&translator);
    const bool complete = parse.Parse();
    // Those the translation did not meet serve the paragraphs after it.
    if (!state.sharesDefinitions) ReadPendingDefinitions(state, std::string_view());
    flags |= parse.CommandFlags();
    if (complete) {
        std::string html = translator.Output().text;
        SetXspaceBlanks(html, !state.withoutParagraph);
        if (!state.withoutParagraph) MendIds(html, state.ids);
        return html;
    }
    const std::size_t header = token.find('>');
    // A paragraph the grammar cannot read shows its author's TeX, never
    // the editor's markup.
    const std::string body = filtercore::AuthorTex(header == std::string_view::npos ? token : token.substr(header + 1));
    if (state.withoutParagraph) return EscapeHtml(body);
    return "\r\n<p>" + EscapeHtml(body) + "</p>";
}

void Translator::ConvertFormula(std::vector<FormulaSpan>& spans, bool display, const std::string& id)
{
    if (spans.empty()) return;
    const FormulaSpan f = spans.back();
    const std::uint32_t flags = CurrentMathServices().exportFlags2;
    // With neither choice the formula writes nothing and its span stays.
    if (flags & kMathAsMathMLBit) ConvertMath(parse_.Whole(), f.start, f.end, display, id);
    else if (flags & kMathAsPictures) MathAsImage(st_.headerStart, st_.headerEnd, f.start, f.end, parse_.Whole(), display, id, {});
    else return;
    spans.pop_back();
}

namespace {

// A piece of a display cut at its rows of text: an \EQN of the rows
// between two texts (and their labels), or the LaTeX of a text row.
struct DisplayPiece {
    bool text = false;
    std::string source;
    std::vector<std::string> labels;
};

// The groups after a command (blanks before each skipped) from i on, up to
// count of them; the position after the last, npos when one is missing.
std::size_t GroupsAfter(std::string_view text, std::size_t i, std::string_view* groups, int count)
{
    for (int k = 0; k < count; ++k) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\r' || text[i] == '\n')) ++i;
        if (i >= text.size() || text[i] != '{') return std::string_view::npos;
        const std::size_t close = GroupEnd(text, i);
        if (close == std::string_view::npos) return close;
        groups[k] = text.substr(i + 1, close - i - 1);
        i = close + 1;
    }
    return i;
}

// The editor's display \EQN{kind}{numbering}{tag}{subequations}{rows} cut at
// each row of text (the reader's \RD{\intertext{words}}…): the rows before,
// the words, the rows after, each run of rows an \EQN of the display's kind
// with its rows as they stand (their numbers and labels with them). Empty
// for a display without text rows.
std::vector<DisplayPiece> DisplayCutAtTextRows(std::string_view eqn)
{
    std::string_view head[5];
    if (eqn.compare(0, 4, "\\EQN") != 0) return {};
    const std::size_t headEnd = GroupsAfter(eqn, 4, head, 5);
    if (headEnd == std::string_view::npos) return {};
    const std::string_view rows = head[4];
    const std::string opening = std::string(eqn.substr(0, static_cast<std::size_t>(rows.data() - eqn.data())));
    std::vector<DisplayPiece> pieces;
    DisplayPiece current;
    bool cut = false;
    const auto close = [&] {
        if (!current.source.empty()) {
            current.source = opening + current.source + "}";
            pieces.push_back(std::move(current));
        }
        current = DisplayPiece{};
    };
    for (std::size_t at = rows.find("\\RD"); at != std::string_view::npos; at = rows.find("\\RD", at)) {
        std::string_view row[5];
        const std::size_t end = GroupsAfter(rows, at + 3, row, 5);
        if (end == std::string_view::npos) return {};
        std::string_view words;
        for (const std::string_view command : {"\\intertext", "\\shortintertext"})
            if (row[0].substr(0, command.size()) == command) {
                std::string_view argument[1];
                if (GroupsAfter(row[0], command.size(), argument, 1) != std::string_view::npos) words = argument[0];
                else return {};
            }
        if (words.data() != nullptr) {
            close();
            pieces.push_back(DisplayPiece{true, std::string(words), {}});
            cut = true;
        } else {
            current.source.append(rows.substr(at, end - at));
            if (!row[3].empty()) current.labels.emplace_back(row[3]);
        }
        at = end;
    }
    close();
    if (!cut) return {};
    return pieces;
}

}  // namespace

bool Translator::ConvertDisplayCutAtTextRows(const std::vector<std::string>& anchors)
{
    if (st_.equations.empty() || !(CurrentMathServices().exportFlags2 & kMathAsMathMLBit)) return false;
    const FormulaSpan f = st_.equations.back();
    const std::string_view whole = parse_.Whole();
    if (f.start < 0 || f.end < f.start || static_cast<std::size_t>(f.end) >= whole.size()) return false;
    const std::vector<DisplayPiece> pieces = DisplayCutAtTextRows(
        whole.substr(static_cast<std::size_t>(f.start), static_cast<std::size_t>(f.end - f.start + 1)));
    if (pieces.empty()) return false;
    for (const std::string& label : anchors)
        if (!label.empty()) current_->Write("<a id=\"" + EscapeHtml(HtmlId(label)) + "\"></a>");
    for (const DisplayPiece& piece : pieces) {
        if (piece.text) {
            // The words are the page's text, as LaTeX sets them between the rows.
            std::string shown = TranslateLatex(piece.source, false);
            while (!shown.empty() && (shown.front() == '\r' || shown.front() == '\n')) shown.erase(0, 1);
            current_->Write("<span class=\"intertext\">" + shown + "</span>");
            continue;
        }
        // Each run of rows carries its last label as its id, the others as
        // anchors before it: a reference reaches the rows it names.
        const std::string id = piece.labels.empty() ? std::string() : piece.labels.back();
        for (std::size_t k = 0; k + 1 < piece.labels.size(); ++k)
            if (piece.labels[k] != id) current_->Write("<a id=\"" + EscapeHtml(HtmlId(piece.labels[k])) + "\"></a>");
        ConvertMath(piece.source, 0, static_cast<int>(piece.source.size()) - 1, true, id);
    }
    st_.equations.pop_back();
    return true;
}

namespace {

// The HTML text of one verbatim character.
void WriteEscapedChar(OutputText& out, std::string_view c)
{
    if (c == "&") out.Write("&amp;");
    else if (c == "<") out.Write("&lt;");
    else if (c == ">") out.Write("&gt;");
    else if (c == "'") out.Write("&apos;");
    else if (c == "\"") out.Write("&quot;");
    else out.Write(c);
}

}  // namespace

void Translator::Action(int p, grammar::Span, const grammar::Symbols& rhs)
{
    // Adopting a child's value (the "take" of a row) can change the
    // current fragment: no reference to it is kept across an Adopt.
    switch (p) {
    // Paragraph, header and item descriptors.
    case 1:
        FinishParagraph(Frag(rhs, 0), Frag(rhs, 1));
        output_.Swap(*current_);
        current_->Clear();
        break;
    case 2:
    case 4:
    case 3: {
        // Never reached: the writer does not mark sectioning paragraphs.
        writerframe::ForceLineBreak();
        Append(rhs, 0);
        Append(rhs, p == 3 ? 1 : 4);
        CloseParagraph();
        writerframe::ForceLineBreak();
        LayOutLines(*current_, Entry(context_.tagName).kind, st_.indentLevel);
        output_.Swap(*current_);
        current_->Clear();
        break;
    }
    case 5:
    case 6:
    case 7: OpenParagraph(); break;
    case 8: st_.headerStart = parse_.LastTokenStart(); break;
    case 9: st_.headerEnd = parse_.LastTokenStart(); break;
    case 10: writerframe::ResetContext(context_); break;
    case 13: writerframe::ApplyHeaderAttribute(context_, Lexeme(rhs, 0), Lexeme(rhs, 2)); break;
    case 18: writerframe::AddItem(context_, 4, &Frag(rhs, 1), nullptr); break;
    case 19: writerframe::AddItem(context_, 0, &Frag(rhs, 1), nullptr); break;
    case 20: writerframe::AddItem(context_, 2, nullptr, nullptr); break;
    case 21: writerframe::AddItem(context_, 1, &Frag(rhs, 1), nullptr); break;
    case 22: writerframe::AddItem(context_, 3, &Frag(rhs, 1), &Frag(rhs, 2)); break;

    // Text, groups and characters.
    case 23: current_->text.reserve(5000); break;
    case 24:
    case 26:
    case 28:
    case 30:
    case 40:
    case 45:
    case 184:
    case 189:
    case 241:
        Adopt(rhs, 0);
        Append(rhs, 1);
        break;
    case 25:
    case 29: {
        const std::string_view letter = Lexeme(rhs, 1);
        Adopt(rhs, 0);
        const bool accented = !pendingAccent_.empty() && reductions_ == accentReduction_ + 2 && !current_->text.empty() &&
                              std::string_view("'`^\"~=.").find(current_->text.back()) != std::string_view::npos;
        if (accented) current_->text.pop_back();
        if (!letter.empty()) writerframe::WriteLetterToCurrent(letter[0]);
        if (accented) current_->Write(pendingAccent_);
        pendingAccent_.clear();
        break;
    }
    case 31:
        if (Frag(rhs, 0).text == "~") writerframe::SeparateCurrent();
        else Adopt(rhs, 0);
        break;
    case 32: writerframe::SeparateCurrent(); break;
    case 33:
    case 82:
    case 83:
    case 117:
    case 118:
    case 249:
    case 250:
    case 251:
    case 252:
    case 253:
    case 254:
    case 255:
    case 256:
    case 257:
    case 271: AppendControlSequence(Lexeme(rhs, 0)); break;
    case 34:
    case 101:
    case 102: AppendControlSymbolText(Lexeme(rhs, 0)); break;
    case 35:
        if (!Frag(rhs, 1).text.empty()) {
            current_->Write("<span class=\"group\">");
            Append(rhs, 1);
            current_->Write("</span>");
        }
        break;
    case 41: {
        const std::string_view letter = Lexeme(rhs, 1);
        Adopt(rhs, 0);
        if (!letter.empty()) current_->WriteChar(letter[0]);
        break;
    }
    case 109: current_->WriteChar('['); break;
    case 110: current_->WriteChar(']'); break;
    case 69:
    case 70:
    case 80:
    case 81:
    case 174:
    case 212:
    case 213:
    case 214:
    case 215:
    case 216:
    case 217:
    case 218:
    case 219:
    case 220:
    case 221:
    case 222:
    case 223:
    case 244:
    case 245:
    case 246:
    case 247:
    case 248:
    case 262:
    case 263:
    case 264:
    case 265:
    case 316:
    case 273:
    case 274:
    case 275:
    case 276:
    case 309: current_->Write(Lexeme(rhs, 0)); break;
    case 260:
    case 267: {
        const std::string_view letter = Lexeme(rhs, 0);
        if (!letter.empty()) writerframe::WriteLetterToCurrent(letter[0]);
        break;
    }
    case 269:
    case 270:
    case 272: {
        const std::string_view t = Lexeme(rhs, 0);
        current_->Write(t.size() >= 2 && t[0] == '\\' && t[1] == '\r' ? std::string_view("\\ ") : t);
        break;
    }
    case 291:
    case 292:
    case 293:
    case 294:
    case 295:
    case 296:
    case 297:
    case 298:
    case 299:
    case 300:
    case 301:
    case 302:
    case 303:
    case 304:
    case 305:
    case 306:
    case 307: {
        // "<" and ">" of the text are text, never markup; a raw argument
        // keeps its characters (its user escapes them if it must).
        const std::string_view c = Lexeme(rhs, 0);
        if (c == "-" && WriteDash(rhs.spans[0].begin)) break;
        if (parse_.InRawArgument() || st_.markupInText) {
            current_->Write(c);
            break;
        }
        current_->Write(c == "<" ? std::string_view("&lt;") : c == ">" ? std::string_view("&gt;") : c);
        break;
    }
    case 308: AppendNewlineText(); break;

    // Mathematics: the formula's source is converted as a whole.
    case 37: st_.inlineFormulas.push_back({parse_.LastTokenStart(), -1}); break;
    case 38:
        if (!st_.inlineFormulas.empty()) st_.inlineFormulas.back().end = parse_.LastTokenStart();
        break;
    case 36: ConvertFormula(st_.inlineFormulas, false, {}); break;
    case 72:
        st_.equations.push_back({parse_.LastTokenStart(), -1});
        equations_.BeginEquation(mode_);
        break;
    case 73:
        if (!st_.equations.empty()) st_.equations.back().end = parse_.LastTokenStart();
        mode_.Pop();
        equations_.EndEquation();
        break;
    case 42: {
        // A row's label, else the equation's own (the editor's short form
        // of a one-row display carries it there): the anchor of \ref links.
        std::string id = equations_.EquationLabel();
        const std::string& own = Frag(rhs, 4).text;
        if (id.empty()) id = own;
        // The display's other labels are anchors before it: a reference
        // to any row of the display reaches it.
        std::vector<std::string> others = equations_.RowLabels();
        others.push_back(own);
        // A subequations group's label ("{1,name}") is its first display's.
        const std::string_view group = Lexeme(rhs, 5);
        std::string groupLabel;
        if (group.size() > 3 && (group[1] == '1' || group[1] == '3') && group[2] == ',')
            groupLabel = std::string(group.substr(3, group.size() - 4));
        if (!groupLabel.empty()) others.push_back(groupLabel);
        if (ConvertDisplayCutAtTextRows({own, groupLabel})) {
            equations_.ClearEquationLabel();
            break;
        }
        for (const std::string& label : others)
            if (!label.empty() && label != id) current_->Write("<a id=\"" + EscapeHtml(HtmlId(label)) + "\"></a>");
        ConvertFormula(st_.equations, true, id);
        equations_.ClearEquationLabel();
        break;
    }
    case 95: WriteSuperscript(Frag(rhs, 1)); break;
    case 96: WriteSubscript(Frag(rhs, 1)); break;
    case 97: equations_.WriteAmpersand(); break;
    case 98: equations_.WriteRoot(Frag(rhs, 1), Frag(rhs, 4)); break;
    case 99: equations_.WriteStackedSuperscript(Frag(rhs, 2)); break;
    case 100: equations_.WriteStackedSubscript(Frag(rhs, 2)); break;
    case 111: equations_.WriteSetSize(Frag(rhs, 1), Frag(rhs, 2)); break;
    case 112: equations_.WriteSymbol(Frag(rhs, 1)); break;
    case 113: equations_.WriteNewTheorem(Frag(rhs, 1), Frag(rhs, 2), Frag(rhs, 3), st_.preamble); break;
    case 115: ConvertBracedArrayToCases(Frag(rhs, 1), Frag(rhs, 2), Frag(rhs, 4)); break;
    case 116: {
        const std::string op = Frag(rhs, 0).text;
        LeaveCommandMode(op);
        TranslateOperator(op, Frag(rhs, 1), Frag(rhs, 2));
        break;
    }
    case 120:
    case 121: {
        Adopt(rhs, 0);
        if (p == 120) WriteSubscript(Frag(rhs, 2));
        else WriteSuperscript(Frag(rhs, 2));
        break;
    }
    case 122:
    case 123: {
        Adopt(rhs, 0);
        if (p == 122) equations_.WriteStackedSubscript(Frag(rhs, 3));
        else equations_.WriteStackedSuperscript(Frag(rhs, 3));
        break;
    }
    case 200:
    case 201:
    case 202: break;
    case 203: equations_.SetEquationKind(static_cast<int>(Number(rhs, 0))); break;
    case 205:
        Adopt(rhs, 0);
        equations_.AppendEquationRow(Frag(rhs, 1));
        break;
    case 206: equations_.WriteEquationRow(Frag(rhs, 2), static_cast<int>(Number(rhs, 4)), Frag(rhs, 5), Frag(rhs, 6), Frag(rhs, 7)); break;
    case 315: {
        // The formula converter has no \intertext: the words stand as the
        // row's text, unnumbered, where the display sets them.
        OutputText words;
        words.Write("\\text{");
        words.Append(Frag(rhs, 3));
        words.Write("}");
        equations_.WriteEquationRow(words, 0, OutputText{}, OutputText{}, Frag(rhs, 8));
        break;
    }
    case 207: equations_.BeginRowCells(); break;
    case 208:
        Adopt(rhs, 0);
        equations_.WriteRowCell(Frag(rhs, 1));
        break;
    case 209:
    case 210: Adopt(rhs, 1); break;
    case 211:
        Adopt(rhs, 0);
        current_->Write("\\\\");
        Append(rhs, 2);
        break;

    // Nested paragraphs.
    case 43: {
        Adopt(rhs, 3);
        Append(rhs, 4);
        CloseParagraph();
        break;
    }
    case 44: Adopt(rhs, 0); break;
    case 74: EnterNestedContext(); break;
    case 75: LeaveNestedContext(); break;
    case 228: Adopt(rhs, 3); break;
    case 229: Adopt(rhs, 1); break;
    case 230:
        Adopt(rhs, 3);
        Append(rhs, 4);
        break;

    // Tables and matrices.
    case 76:
        mode_.Push(1);
        tables_.BeginTable("array");
        break;
    case 78:
        mode_.Push(0);
        tables_.BeginTable("tabular");
        break;
    case 77:
    case 79: mode_.Pop(); break;
    case 47: tables_.WriteTableOrMatrix(&Frag(rhs, 2), Frag(rhs, 4), Tags()); break;
    case 48: tables_.WriteTableOrMatrix(nullptr, Frag(rhs, 3), Tags()); break;
    case 162: tables_.SetColumnCount(static_cast<int>(Number(rhs, 0))); break;
    case 163:
        tables_.SetRowCount(static_cast<int>(Number(rhs, 0)));
        tables_.SetUpColumns();
        break;
    case 164: tables_.SetPositionArgument(Frag(rhs, 0)); break;
    case 165: tables_.SetColumnSpecification(Frag(rhs, 1)); break;
    case 167: {
        const long rules = Number(rhs, 2);
        const std::string align = Frag(rhs, 6).text;
        Adopt(rhs, 0);
        tables_.WriteColumn(static_cast<int>(rules), align);
        tables_.AddColumnTexts(Frag(rhs, 4), Frag(rhs, 10), Frag(rhs, 12));
        break;
    }
    case 169: Adopt(rhs, 0); break;
    case 172: Adopt(rhs, 1); break;
    case 176: tables_.WriteColumnType(Lexeme(rhs, 0), Frag(rhs, 1)); break;
    case 178:
    case 180: Adopt(rhs, 1); break;
    case 182: tables_.AddRowSpecification(Frag(rhs, 0)); break;
    case 183: tables_.AddRowSpecification(Frag(rhs, 2)); break;
    case 186: tables_.WriteRowSpacing(Frag(rhs, 1)); break;
    case 187: tables_.WriteRowSpacing(Frag(rhs, 2)); break;
    case 190: tables_.WriteHline(); break;
    case 191: tables_.WriteCline(Frag(rhs, 1)); break;
    case 193:
    case 197:
        Adopt(rhs, 0);
        tables_.CloseCell(Frag(rhs, 1));
        tables_.EndRowIfComplete();
        break;
    case 194:
    case 198:
        Adopt(rhs, 1);
        Append(rhs, 2);
        break;
    case 195:
    case 199: tables_.OpenCell(Frag(rhs, 1)); break;
    case 266:
        tables_.WriteCellWithOptions(static_cast<int>(Number(rhs, 1)), static_cast<int>(Number(rhs, 3)), static_cast<int>(Number(rhs, 5)),
                                     static_cast<int>(Number(rhs, 7)), static_cast<int>(Number(rhs, 9)), static_cast<int>(Number(rhs, 11)),
                                     Frag(rhs, 13).text, Frag(rhs, 15).text, Frag(rhs, 17).text);
        break;
    case 259: {
        const std::string piece = Frag(rhs, 1).text;
        Adopt(rhs, 0);
        current_->Write(piece);
        break;
    }
    case 261:
    case 268:
    case 278: Adopt(rhs, 0); break;
    case 277: {
        const std::string_view digit = Lexeme(rhs, 1);
        Adopt(rhs, 0);
        current_->Write(digit);
        break;
    }
    case 279:
    case 280: Adopt(rhs, 2); break;
    case 281: Adopt(rhs, 1); break;
    case 283: current_->Write(Lexeme(rhs, 1)); break;
    case 312:
    case 314: current_->Write(Lexeme(rhs, 2)); break;
    case 313: current_->Write(Lexeme(rhs, 1)); break;
    case 285: Adopt(rhs, 2); break;
    case 287: tables_.WriteColumnType(Lexeme(rhs, 1), Frag(rhs, 2)); break;

    // Frames and \special properties.
    case 51: frames_.BeginFrame(); break;
    case 49:
        frames_.WriteGraphicFrame(Frag(rhs, 2), Frag(rhs, 3), Frag(rhs, 4), Frag(rhs, 5), Frag(rhs, 6), Frag(rhs, 7), Frag(rhs, 8),
                                  Frag(rhs, 13), st_.headerStart, st_.headerEnd, parse_.Whole());
        break;
    case 50:
        frames_.WriteTextFrame(Frag(rhs, 2), Frag(rhs, 3), Frag(rhs, 4), Frag(rhs, 5), Frag(rhs, 6), Frag(rhs, 7), Frag(rhs, 8),
                               Frag(rhs, 11), Frag(rhs, 12), st_.headerStart, st_.headerEnd, parse_.Whole());
        break;
    case 55:
    case 56:
    case 62:
    case 63: Adopt(rhs, 1); break;
    case 57:
    case 58:
    case 64:
    case 65:
        Adopt(rhs, 1);
        Append(rhs, 2);
        break;
    case 59: frames_.SetBottomCaption(Frag(rhs, 1), Frag(rhs, 2)); break;
    case 60: frames_.SetTopCaption(Frag(rhs, 1), Frag(rhs, 2)); break;
    case 66:
    case 67:
        if (p == 66) frames_.SetBottomLabel(Frag(rhs, 1));
        else frames_.SetTopLabel(Frag(rhs, 1));
        current_->Write(Lexeme(rhs, 0));
        WriteBracedArgument(Frag(rhs, 1));
        break;
    case 151: frames_.ResetSpecialProperties(); break;
    case 152:
        Adopt(rhs, 0);
        frames_.WriteSpecialItem(Frag(rhs, 1));
        break;
    case 153: frames_.WriteSpecialProperty(Lexeme(rhs, 0), Lexeme(rhs, 1)); break;
    case 154: frames_.WriteSpecialProperty(Lexeme(rhs, 0), Frag(rhs, 1).text); break;
    case 155:
        current_->WriteControlWord("TEXUX");
        WriteBracedArgument(Frag(rhs, 3));
        break;
    case 159: {
        const std::string_view stuff = Lexeme(rhs, 1);
        Adopt(rhs, 0);
        current_->Write(stuff);
        break;
    }
    case 160: {
        const OutputText inner = Frag(rhs, 2);
        Adopt(rhs, 0);
        WriteBracedArgument(inner);
        break;
    }

    // Verbatim text, comments and pass-through lines.
    case 227: {
        const std::string_view c = Lexeme(rhs, 1);
        Adopt(rhs, 0);
        WriteEscapedChar(*current_, c);
        break;
    }
    case 68:
    case 310: WriteVerbatim(Frag(rhs, 3).text); break;
    case 224: {
        // A comment between two words joins them, as TeX reads the line
        // end it hides: the page must not part them either.
        const std::string_view whole = parse_.Whole();
        const auto before = static_cast<std::size_t>(rhs.spans[0].begin);
        const auto after = static_cast<std::size_t>(rhs.spans[rhs.count - 1].end);
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
        const bool joins = before > 0 && before <= whole.size() && !blank(whole[before - 1]) && after < whole.size() &&
                           !blank(whole[after]);
        WriteCommentLines(Frag(rhs, 3).text, joins);
        ReadPendingDefinitions(st_, Frag(rhs, 3).text);
        break;
    }
    case 92: WriteDataLine(Lexeme(rhs, 0)); break;
    case 93: WriteCommentText(Lexeme(rhs, 0)); break;
    case 94: WriteLiteral(Lexeme(rhs, 0)); break;

    // Links, notes and raw HTML.
    case 84: WriteDocumentLink(Frag(rhs, 1), Frag(rhs, 4), Frag(rhs, 5)); break;
    case 85: WriteHyperref(Frag(rhs, 1), Frag(rhs, 2), Frag(rhs, 3), Frag(rhs, 4)); break;
    case 86: WriteHref(Frag(rhs, 1), Frag(rhs, 2), Frag(rhs, 3)); break;
    case 87:
    case 88: WriteLabelLink(Frag(rhs, 1), Frag(rhs, 2)); break;
    case 89: WriteAnchor(Frag(rhs, 1), Frag(rhs, 2)); break;
    case 90: WriteCategoryAnchor(Frag(rhs, 1), Frag(rhs, 2), Frag(rhs, 3)); break;
    case 91: WriteRawHtml(Frag(rhs, 4).text); break;
    case 103: WriteNote(OutputText{}, {}, Frag(rhs, 4)); break;
    case 105: WriteNote(OutputText{}, {}, Frag(rhs, 2)); break;
    case 106: WriteNote(Frag(rhs, 1), Frag(rhs, 2).text, Frag(rhs, 3)); break;
    case 107: WriteTextObjectSpan(Frag(rhs, 1).text, Frag(rhs, 4)); break;
    case 108: WriteBibliographyPlace(Frag(rhs, 2).text); break;

    // Commands and arguments.
    case 139:
    case 141:
    case 142:
    case 143:
    case 144:
    case 145:
    case 146:
    case 147:
    case 148:
    case 149:
    case 150:
        current_->Write(Lexeme(rhs, 0));
        EnterCommandMode(Lexeme(rhs, 0));
        break;
    case 140:
        current_->Write(Lexeme(rhs, 0));
        WriteBracedArgument(Frag(rhs, 1));
        EnterCommandMode(current_->text);
        break;
    case 136: TranslateCommand(Lexeme(rhs, 0), nullptr, 0); break;
    case 137: WriteUnicodeCharacter("\\UNICODE", Frag(rhs, 1)); break;
    case 138: WriteUnicodeCharacter("\\U", Frag(rhs, 1)); break;
    case 125: Adopt(rhs, 0); break;
    case 126:
    case 127: CommandWithArguments(rhs, 1); break;
    case 128:
    case 129:
    case 130: CommandWithArguments(rhs, 2); break;
    case 131:
    case 132: CommandWithArguments(rhs, 3); break;
    case 133: CommandWithArguments(rhs, 4); break;
    case 134: CommandWithArguments(rhs, 5); break;
    case 135: CommandWithArguments(rhs, 6); break;
    case 231: {
        const std::string command = Frag(rhs, 1).text;
        LeaveCommandMode(command);
        const OutputText* args[2] = {&Frag(rhs, 2), &Frag(rhs, 3)};
        TranslateCommand(command, args, 2);
        break;
    }
    case 233: Adopt(rhs, 2); break;
    case 234: Adopt(rhs, 0); break;
    case 236: Adopt(rhs, 2); break;
    case 237:
        Adopt(rhs, 2);
        current_->ClearMarks();
        break;
    case 242: Append(rhs, 0); break;
    case 243: WriteBracedArgument(Frag(rhs, 1)); break;

    // Everything else leaves the fresh, empty fragment: list changes only
    // (46, 71, 156, 157, 225, 226, 238, 239), absent optional parts, the
    // \QTagDef definition, which the page does not show, and a table's
    // width (311), which the page leaves to the browser.
    default: break;
    }
}

}  // namespace webemit
