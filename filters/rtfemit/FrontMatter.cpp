#include "FrontMatter.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "AsciiText.h"
#include "FontCommands.h"
#include "Parser.h"
#include "RtfTables.h"
#include "RtfWriter.h"

namespace rtfemit {

namespace {

// The front-matter commands whose arguments are the document's own words.
constexpr std::array<std::string_view, 14> kFrontMatterNames = {"title",      "author",   "date",      "thanks",  "address",
                                                                "curraddr",   "email",    "urladdr",   "affil",   "affiliation",
                                                                "dedicatory", "keywords", "subjclass", "abstract"};

bool IsFrontMatterName(std::string_view name)
{
    for (std::string_view n : kFrontMatterNames)
        if (n == name) return true;
    return false;
}

// Front-matter paragraphs the reader marks "f_0" (title), "f_1" (author),
// "f_7" (date); "f_11" is the \maketitle itself.
constexpr std::string_view kMakeTitleEnvironment = "f_11";
bool IsTitleBlockEnvironment(std::string_view e) { return e == "f_0" || e == "f_1" || e == "f_7"; }
bool IsTitleBlockCommand(std::string_view name) { return name == "title" || name == "author" || name == "date" || name == "thanks"; }

using OwnedParagraph = std::unique_ptr<Composite, void (*)(Composite*)>;

// In the order LaTeX sets them: the paragraphs that came before the
// \maketitle, the kept commands met on the way to it, the preamble's.
struct HeldTitleBlock {
    bool waiting = false;  // a \maketitle is still to be written
    std::vector<OwnedParagraph> paragraphs;
    std::string kept;
    std::vector<OwnedParagraph> preamble;
    // The lines of the class's own title commands (a subtitle), set before
    // and after the title as the head gives them.
    std::vector<OwnedParagraph> beforeTitle, afterTitle;
};

HeldTitleBlock& Held()
{
    static HeldTitleBlock held;
    return held;
}

void DeleteComposite(Composite* c) { DeleteNode(c); }

// The environment of a paragraph's outermost level ("" at the top).
std::string OuterEnvironment(const Node* paragraph)
{
    const auto* p = dynamic_cast<const Composite*>(paragraph);
    const auto* list = p ? dynamic_cast<const Composite*>(p->ChildAt(3)) : nullptr;
    const auto* kv = list ? dynamic_cast<const KeyValueNode*>(list->ChildAt(1)) : nullptr;
    return kv ? kv->Value() : std::string();
}

// Whether a node holds a \maketitle: the command itself, or kept as
// \QTO{maketitle}{...}.
bool HoldsMakeTitle(const Node* node)
{
    const auto* c = dynamic_cast<const Composite*>(node);
    if (!c) return false;
    if (c->Name() == "\\maketitle") return true;
    if (c->Name() == "\\QTO") return RtfKeptCommandName(c) == "maketitle";
    for (const Node* child : c->Children())
        if (HoldsMakeTitle(child)) return true;
    return false;
}

bool IsMakeTitleParagraph(const Node* paragraph)
{
    if (OuterEnvironment(paragraph) == kMakeTitleEnvironment) return true;
    const auto* p = dynamic_cast<const Composite*>(paragraph);
    return p && HoldsMakeTitle(p->ChildAt(5));
}

// The end of a balanced group opened at text[at]; npos when it never closes.
std::size_t GroupEnd(std::string_view text, std::size_t at, char open, char close)
{
    int depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
            continue;
        }
        if (text[i] == open) ++depth;
        if (text[i] == close && --depth == 0) return i;
    }
    return std::string_view::npos;
}

using asciitext::IsLetter;

// A command the document defines itself is its own, not the class's front
// matter (a letter's \address that only stores its text).
bool DefinedByDocument(std::string_view preamble, std::string_view name)
{
    const std::string command = "\\" + std::string(name);
    for (const std::string& form : {"command{" + command + "}", "command" + command, "\\def" + command})
        if (preamble.find(form) != std::string_view::npos) return true;
    return false;
}

// The mandatory argument of each front-matter command of the preamble, in
// order, as the paragraph text it is.
std::vector<std::string> PreambleFrontMatter(std::string_view preamble)
{
    std::vector<std::string> texts;
    for (std::size_t at = preamble.find('\\'); at != std::string_view::npos; at = preamble.find('\\', at + 1)) {
        std::size_t end = at + 1;
        while (end < preamble.size() && IsLetter(preamble[end])) ++end;
        const std::string_view name = preamble.substr(at + 1, end - at - 1);
        if (name.empty() || !IsFrontMatterName(name) || DefinedByDocument(preamble, name)) continue;
        while (end < preamble.size() && (preamble[end] == ' ' || preamble[end] == '\n' || preamble[end] == '\r')) ++end;
        if (end < preamble.size() && preamble[end] == '[') {
            const std::size_t close = GroupEnd(preamble, end, '[', ']');
            if (close == std::string_view::npos) continue;
            end = close + 1;
        }
        if (end >= preamble.size() || preamble[end] != '{') continue;
        const std::size_t close = GroupEnd(preamble, end, '{', '}');
        if (close == std::string_view::npos) continue;
        texts.emplace_back(preamble.substr(end + 1, close - end - 1));
        at = close;
    }
    return texts;
}

// The argument of each call in the preamble of the class's own commands
// that keep their text for the title block (DocumentCode::
// TitleBlockCommands), in order, and whether the block prints it after
// the title.
std::vector<std::pair<std::string, bool>> ClassTitleFields(std::string_view preamble, filtercore::DocumentCode& code)
{
    const std::vector<std::string> names = code.TitleBlockCommands();
    std::vector<std::pair<std::string, bool>> fields;
    for (std::size_t at = preamble.find('\\'); at != std::string_view::npos; at = preamble.find('\\', at + 1)) {
        std::size_t end = at + 1;
        while (end < preamble.size() && IsLetter(preamble[end])) ++end;
        const std::string_view name = preamble.substr(at + 1, end - at - 1);
        if (name.empty() || std::find(names.begin(), names.end(), name) == names.end()) continue;
        const bool afterTitle = code.TitleBlockLineAfterTitle("\\" + std::string(name));
        while (end < preamble.size() && (preamble[end] == ' ' || preamble[end] == '\n' || preamble[end] == '\r')) ++end;
        if (end >= preamble.size() || preamble[end] != '{') continue;
        const std::size_t close = GroupEnd(preamble, end, '{', '}');
        if (close == std::string_view::npos) continue;
        fields.emplace_back(std::string(preamble.substr(end + 1, close - end - 1)), afterTitle);
        at = close;
    }
    return fields;
}

// The text style commands of TeX text (\textbf{...}, \emph{...}) as the
// editor's styled runs, which the paragraph reader knows; the other
// commands stay as written.
std::string TextStylesAsRuns(std::string_view tex)
{
    std::string out;
    out.reserve(tex.size());
    for (std::size_t i = 0; i < tex.size();) {
        if (tex[i] != '\\' || i + 1 >= tex.size() || !IsLetter(tex[i + 1])) {
            // A control symbol ("\\", "\{") is copied whole.
            const std::size_t n = tex[i] == '\\' && i + 1 < tex.size() ? 2 : 1;
            out.append(tex.substr(i, n));
            i += n;
            continue;
        }
        std::size_t end = i + 1;
        while (end < tex.size() && IsLetter(tex[end])) ++end;
        const std::string_view name = tex.substr(i + 1, end - i - 1);
        const char* style = name.starts_with("text") || name == "emph"
                                ? MathAlphabetStyle(name.data(), static_cast<int>(name.size()), false)
                                : nullptr;
        std::size_t open = end;
        while (open < tex.size() && tex[open] == ' ') ++open;
        if (style != nullptr && open < tex.size() && tex[open] == '{' && StyleCommandName(style, false, true) != nullptr &&
            name == StyleCommandName(style, false, true)) {
            out += "\\QTR{" + std::string(style) + "}";
            i = open;
        } else {
            out.append(tex.substr(i, end - i));
            i = end;
        }
    }
    return out;
}

Composite* ParagraphOf(const std::string& text)
{
    const std::string header = "<p type=\"texpara\" tag=\"Body Text\" >";
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03zu", header.size() + 3);
    // The document's own macros print their text (a title's \pkg{name});
    // an expansion the reader cannot read leaves the argument as written.
    const std::string expanded = TextStylesAsRuns(RtfExpandDocumentMacros(text));
    for (const std::string* tex : {&expanded, &text}) {
        try {
            Parser parser;
            return parser.Parse((digits + header + *tex).c_str());
        } catch (const std::exception&) {}
        if (expanded == text) break;
    }
    return nullptr;  // a broken argument is left out, as LaTeX would stop on it
}

}  // namespace

std::string RtfKeptCommandName(const Composite* command)
{
    std::string name;
    if (const auto* arg = dynamic_cast<const Composite*>(command->ChildAt(1)))
        for (const Node* ch : arg->Children())
            if (const auto* cn = dynamic_cast<const CharNode*>(ch)) name += static_cast<char>(cn->Char());
    return name;
}

void RtfHoldTitleBlock(Composite* root, const std::string& preamble)
{
    RtfDropTitleBlock();
    if (!root) return;
    HeldTitleBlock& held = Held();
    int anchor = 0;
    for (int n = 1; n <= root->Count() && anchor == 0; ++n)
        if (IsMakeTitleParagraph(root->ChildAt(n))) anchor = n;
    if (anchor == 0) return;
    held.waiting = true;
    if (RtfTables().documentCode.IsReset())
        for (const auto& [text, after] : ClassTitleFields(preamble, RtfTables().documentCode))
            if (Composite* p = ParagraphOf(text)) (after ? held.afterTitle : held.beforeTitle).emplace_back(p, &DeleteComposite);
    // The reader's own \maketitle paragraph has no text: the mark where the
    // block is written. The reader has then put the front-matter paragraphs
    // in the class's order already (an amsart abstract given before the
    // \maketitle is set after the authors); only a kept \maketitle gathers them.
    if (OuterEnvironment(root->ChildAt(anchor)) == kMakeTitleEnvironment) {
        if (auto* text = dynamic_cast<Composite*>(static_cast<Composite*>(root->ChildAt(anchor))->ChildAt(5)))
            text->AddChild(new Composite("\\maketitle"));
        // \maketitle sets the title, the authors and the date in that
        // order, whatever order the document gave them in (\author before
        // \title): their paragraphs change places among themselves.
        std::vector<int> places;
        std::vector<Node*> heads;
        for (int n = 1; n < anchor; ++n) {
            if (!IsTitleBlockEnvironment(OuterEnvironment(root->ChildAt(n)))) continue;
            places.push_back(n);
            heads.push_back(root->TakeChild(n));
        }
        const auto rank = [](const Node* p) {
            const std::string e = OuterEnvironment(p);
            return e == "f_0" ? 0 : e == "f_1" ? 1 : 2;
        };
        std::stable_sort(heads.begin(), heads.end(), [&](const Node* a, const Node* b) { return rank(a) < rank(b); });
        for (std::size_t k = 0; k < places.size(); ++k) root->ReplaceChild(places[k], heads[k]);
        // The class's own lines (a subtitle) beside the title's paragraph.
        for (std::size_t k = 0; k < places.size(); ++k) {
            if (OuterEnvironment(heads[k]) != "f_0") continue;
            int at = places[k];
            for (OwnedParagraph& p : held.beforeTitle) root->InsertChild(at++, p.release());
            ++at;
            for (OwnedParagraph& p : held.afterTitle) root->InsertChild(at++, p.release());
            held.beforeTitle.clear();
            held.afterTitle.clear();
            break;
        }
        anchor = 1;
    }
    for (int n = 1; n < anchor; ++n)
        if (IsTitleBlockEnvironment(OuterEnvironment(root->ChildAt(n))))
            held.paragraphs.emplace_back(static_cast<Composite*>(root->TakeChild(n)), &DeleteComposite);
    root->DropEmptyEntries();
    for (const std::string& text : PreambleFrontMatter(preamble))
        if (Composite* p = ParagraphOf(text)) held.preamble.emplace_back(p, &DeleteComposite);
}

void RtfWriteTitleBlock(std::string& out)
{
    if (!Held().waiting) return;
    // Taken out first: a piece that holds a \maketitle of its own writes nothing again.
    const HeldTitleBlock block = std::move(Held());
    RtfDropTitleBlock();
    const auto write = [&out](const std::vector<OwnedParagraph>& paragraphs) {
        for (const auto& p : paragraphs) {
            RtfWriteContent(p->ChildAt(5), 0, out);
            out += "\\par ";
        }
    };
    // The class's own lines stand before and after the title's paragraph;
    // without one, before the block's other lines.
    const bool titled = std::any_of(block.paragraphs.begin(), block.paragraphs.end(),
                                    [](const OwnedParagraph& p) { return OuterEnvironment(p.get()) == "f_0"; });
    if (!titled) {
        write(block.beforeTitle);
        write(block.afterTitle);
    }
    for (const auto& p : block.paragraphs) {
        const bool title = OuterEnvironment(p.get()) == "f_0";
        if (title) write(block.beforeTitle);
        RtfWriteContent(p->ChildAt(5), 0, out);
        out += "\\par ";
        if (title) write(block.afterTitle);
    }
    out += block.kept;
    for (const auto& p : block.preamble) {
        RtfWriteContent(p->ChildAt(5), 0, out);
        out += "\\par ";
    }
}

void RtfDropTitleBlock() { Held() = HeldTitleBlock(); }

bool RtfWriteKeptFrontMatter(const Composite* kept, const std::string& name, std::string& out)
{
    if (!IsFrontMatterName(name)) return false;
    const auto* source = dynamic_cast<const Composite*>(kept->ChildAt(2));
    if (!source) return true;
    std::string text;
    const auto& items = source->Children();
    for (std::size_t n = 0; n < items.size(); ++n) {
        const std::string& item = NameOf(items[n]);
        // The command's own name, an environment's begin and end and the
        // optional argument (a short form or a scheme's year) are no words.
        if (item == "\\" + name || item == "\\begin" || item == "\\end") {
            const auto* open = n + 1 < items.size() ? dynamic_cast<const CharNode*>(items[n + 1]) : nullptr;
            if (open && open->Char() == '[') {
                while (n + 1 < items.size()) {
                    const auto* c = dynamic_cast<const CharNode*>(items[++n]);
                    if (c && c->Char() == ']') break;
                }
            }
        } else if (item == "group") {
            if (const auto* arg = dynamic_cast<const Composite*>(static_cast<const Composite*>(items[n])->ChildAt(1))) {
                if (!text.empty() && text.back() != ' ') text += ' ';
                RtfWriteKeptTextItem(arg, text);
            }
        } else if (const auto* c = dynamic_cast<const CharNode*>(items[n]); c && (c->Char() == '\n' || c->Char() == '\r')) {
            text += ' ';  // a line end of the source is a blank; RTF would drop it
        } else {
            RtfWriteKeptTextItem(items[n], text);
        }
    }
    HeldTitleBlock& held = Held();
    std::string& to = held.waiting && IsTitleBlockCommand(name) ? held.kept : out;
    if (name == "thanks") to += "{\\chftn{\\footnote\\chftn " + text + "\\par}}";
    else if (&to == &held.kept) to += text + "\\par ";
    else to += text + " ";
    return true;
}

}  // namespace rtfemit
