#include "RtfWriter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "AsciiText.h"
#include "AuthorTex.h"
#include "BodyDefinitions.h"
#include "Citations.h"
#include "DocumentKeys.h"
#include "ByteBuffer.h"
#include "DocumentKeys.h"
#include "FrontMatter.h"
#include "PrintedText.h"
#include "FileSpec.h"
#include "FileUtil.h"
#include "FontCommands.h"
#include "FilterInfo.h"
#include "OutputFile.h"
#include "Parser.h"
#include "Pictures.h"
#include "Restructure.h"
#include "RtfTables.h"
#include "KeptTables.h"
#include "PlainLoops.h"
#include "LengthAssignments.h"
#include "ShortEquations.h"
#include "StyleSections.h"
#include "TextAccents.h"
#include "TheoremTitles.h"
#include "TexUnits.h"
#include "TextString.h"
#include "platform/fs/FileSystem.h"

namespace rtfemit {

namespace {

constexpr int kStyleFileSlot = 26;
constexpr int kPreambleSlot = 5;
constexpr const char* kDefaultStyleFile = "lumenwrite.cst";
constexpr const char* kPressEscText = "Press Esc to cancel export.";
constexpr const char* kCancelledText = "Export cancelled";
constexpr const char* kWritingParagraphText = "Writing paragraph ";
// The root's entry for a paragraph that could not be parsed.
constexpr const char* kUnreadName = "UNREAD";

struct ExportState {
    std::unique_ptr<filtercore::OutputFile> out;
    std::string styleFolder;
    // The folder of the document exported (its own packages are there).
    std::string documentFolder;
    std::string documentPath;  // the document's source file
    std::unique_ptr<Composite> root;
    ProgressCallback progress = nullptr;
    ProgressCallback openingProgress = nullptr;
    EscapeTest escape = nullptr;
    int listCounter = 0;
    std::string listText;  // the last "\\lsN" made; kept while loaded
    unsigned long random = 1;  // the list identifiers' generator, never seeded
    int keptText = 0;  // inside text the reader kept as written (RtfWriteKeptTextItem)
    int tableDepth = 0;  // tables being written, one inside another's cell
    // Where the row being written starts its first cell: the text written
    // into and its length there (null: in no row's first cell).
    const std::string* rowStartText = nullptr;
    std::size_t rowStartLength = 0;
};

ExportState& S()
{
    static ExportState state;
    return state;
}

// While text the reader kept as written (or an expansion) is written.
struct KeptTextInside {
    KeptTextInside() { ++S().keptText; }
    ~KeptTextInside() { --S().keptText; }
    KeptTextInside(const KeptTextInside&) = delete;
    KeptTextInside& operator=(const KeptTextInside&) = delete;
};

void Report(const std::string& text)
{
    if (S().progress) S().progress(text.c_str());
}

const std::string& ParagraphTag(const Composite* paragraph)
{
    static const std::string none;
    const auto* tag = dynamic_cast<const KeyValueNode*>(paragraph->ChildAt(2));
    return tag ? tag->Value() : none;
}

// The integer after the first "\fs" of a style text; 0 without one.
int FontSizeOf(const std::string& styleText)
{
    const std::size_t at = styleText.find("\\fs");
    return at == std::string::npos ? 0 : std::atoi(styleText.c_str() + at + 3);
}

void ContentOfArgument(const Composite* node, int n, std::string& out)
{
    if (const auto* arg = dynamic_cast<const Composite*>(node->ChildAt(n))) RtfWriteContent(arg, 0, out);
}

// The paragraphs of an environment inside a note, in order, through its
// items and nested environments. The environment writers write to the
// file, not into the note being built, so the note keeps the paragraphs
// without the list or lead-in formatting.
void AppendNoteEnvironment(const Composite* environment, std::string& out)
{
    for (int n = 2; n <= environment->Count(); ++n) {
        const auto* child = dynamic_cast<const Composite*>(environment->ChildAt(n));
        if (!child) continue;
        if (dynamic_cast<const EnvironmentNode*>(child) || dynamic_cast<const ItemNode*>(child)) AppendNoteEnvironment(child, out);
        else RtfParagraphToBuffer(child, out);
    }
}

void WriteNote(const Composite* argument, std::string& out)
{
    out += "{\\chftn{\\footnote\\chftn ";
    if (argument) {
        for (const Node* child : argument->Children()) {
            if (const auto* environment = dynamic_cast<const EnvironmentNode*>(child)) AppendNoteEnvironment(environment, out);
            else if (const auto* paragraph = dynamic_cast<const Composite*>(child); paragraph && !dynamic_cast<const ItemNode*>(child))
                RtfParagraphToBuffer(paragraph, out);
        }
    }
    out += "\\par}}";
}

void WriteTextItem(const Node* item, int fontSize, std::string& out)
{
    if (const auto* c = dynamic_cast<const CharNode*>(item)) {
        out += static_cast<char>(c->Char());
    } else if (const auto* kv = dynamic_cast<const KeyValueNode*>(item)) {
        // A numbered display is set row by row, each row's number beside it.
        if (kv->Name() == "FLATMATH")
            for (const filtercore::NumberedRow& row : filtercore::DisplayRowsWithNumbers(kv->Value()))
                RtfWriteFormula(out, row.display, fontSize, row.number);
        if (kv->Name() == "GRAPHIC") out += kv->Value();
    } else if (item) {
        RtfWriteContent(item, 0, out);
    }
}

// Verbatim bytes as RTF text: RTF's own control characters escaped, line
// ends as blanks (a \verb holds none; a broken one must not end the paragraph).
// \verb* shows each blank as a visible space sign.
std::string VerbatimText(const std::string& text, bool visibleSpaces)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '{' || c == '}') out += '\\';
        if (c == ' ' && visibleSpaces) out += "\\uc0\\u9251 ";
        else out += c == '\r' || c == '\n' ? ' ' : c;
    }
    return out;
}

// A picture environment's text: what its boxes print (the braced text after
// "\put(x,y)", "\makebox(w,h)" ...), not its coordinates, line lengths or
// drawing commands.
void WritePictureText(const Composite* content, bool inBox, std::string& out)
{
    std::string last;  // the command whose coordinates and text may follow
    bool coordinates = false;
    for (const Node* child : content->Children()) {
        const auto* c = dynamic_cast<const Composite*>(child);
        if (const auto* ch = dynamic_cast<const CharNode*>(child)) {
            if (!last.empty() && (coordinates || ch->Char() == '(' || ch->Char() == ' ')) {
                if (ch->Char() == '(') coordinates = true;
                if (ch->Char() == ')') coordinates = false;
                continue;
            }
            last.clear();
            if (inBox) WriteTextItem(child, 0, out);
        } else if (!c) {
            if (inBox) WriteTextItem(child, 0, out);
        } else if (c->Name() == "group") {
            // Inside a box's text, a group that follows no drawing command
            // (a package command's argument: a scale's unit) is text too.
            static const std::set<std::string, std::less<>> kDrawing = {
                "\\line", "\\vector", "\\circle", "\\oval",     "\\qbezier",   "\\bezier", "\\linethickness",
                "\\rule", "\\hspace", "\\vspace", "\\multiput", "\\setlength", "\\color"};
            if (last == "\\put" || last == "\\makebox" || last == "\\framebox" || last == "\\dashbox" ||
                (inBox && kDrawing.count(last) == 0)) {
                const std::size_t before = out.size();
                WritePictureText(c, true, out);
                if (out.size() > before) out += ' ';
            }
            last.clear();
        } else if (c->Name() == "TEXT") {
            WritePictureText(c, inBox, out);
        } else {
            if (inBox) RtfWriteContent(c, 0, out);
            last = c->Name();
        }
    }
}

// Texts of the commands without arguments that write something.
const char* SimpleCommandText(const std::string& name)
{
    static const std::pair<const char*, const char*> table[] = {
        {"\\ ", " "},
        {"\\{", "\\{"},
        {"\\}", "\\}"},
        {"\\%", "%"},
        {"\\$", "$"},
        {"\\#", "#"},
        {"\\&", "&"},
        {"\\_", "_"},
        {"\\LaTeX", "LaTeX"},
        {"\\TeX", "TeX"},
        // The logo's epsilon is lowered, as TeX sets it.
        {"\\LaTeXe", "LaTeX\\~2{\\sub\\uc0\\u949 }"},
        {"\\AmS", "AMS"},
        {"\\slash", "/"},
        {"~", " "},
        {"\\thinspace", " "},
        {"\\space", " "},
        {"\\pagebreak", "\\page "},
        {"\\newpage", "\\page "},
        {"\\euro", "\\'80"},
        {"\\texteuro", "\\'80"},
        {"\\textfranc", "\\u8355"},
        {"\\textlira", "\\u8356\\'a3"},
        // The text forms of the characters TeX reserves.
        {"\\textbackslash", "\\\\"},
        {"\\textbar", "|"},
        {"\\textless", "<"},
        {"\\textgreater", ">"},
        {"\\textasciitilde", "~"},
        {"\\textasciicircum", "^"},
        {"\\textunderscore", "_"},
    };
    for (const auto& [command, text] : table)
        if (name == command) return text;
    return nullptr;
}

// The character a text symbol command prints (\textemdash, \textcopyright,
// met in a kept command's expansion), one of 16 bits; 0 for any other.
std::uint32_t TextSymbolCharacter(const std::string& name)
{
    std::uint32_t character = PunctuationCommandCharacter(name);
    if (character == 0) character = TextFormCharacter(name);
    return character <= 0xFFFF ? character : 0;
}

// Whether xspace's \xspace sets a blank before what follows it in its
// text (null: the end of the text, where a group closes or the paragraph
// ends): not before a blank, a sign of punctuation, a closing bracket or
// dash, a group, a note or an explicit space.
bool XspaceSetsBlank(const Node* next)
{
    if (!next) return false;
    if (const auto* ch = dynamic_cast<const CharNode*>(next))
        return ch->Char() > ' ' && std::string_view(",.'/?;:!~-)]}").find(static_cast<char>(ch->Char())) == std::string_view::npos;
    const auto* c = dynamic_cast<const Composite*>(next);
    if (!c) return true;
    const std::string& name = c->Name();
    if (name == "group" || name == "\\FOOTNOTE" || name == "\\footnote" || name == "\\ " || name == "\\/" || name == "\\space")
        return false;
    if (name == "\\QTR" || name == "\\QTO") {
        const std::string kept = RtfKeptCommandName(c);
        return kept != "group" && kept != "footnote" && kept != "footnotemark";
    }
    return true;
}

// Whether text ends with xspace's \xspace, which looks at what follows
// it: the command itself, one the reader kept alone (\QTO{xspace}{\xspace}),
// or a document macro's expansion (\QEXP) or kept command ending with it.
bool EndsWithXspace(const Node* node)
{
    const auto* c = dynamic_cast<const Composite*>(node);
    if (!c) return false;
    if (c->Name() == "\\xspace") return true;
    const Composite* content = c->Name() == "TEXT"     ? c
                               : c->Name() == "\\QEXP" ? dynamic_cast<const Composite*>(c->ChildAt(1))
                               : c->Name() == "\\QTO"  ? dynamic_cast<const Composite*>(c->ChildAt(2))
                                                       : nullptr;
    if (!content) return false;
    const auto& children = content->Children();
    for (std::size_t i = children.size(); i-- > 0;) {
        const auto* ch = dynamic_cast<const CharNode*>(children[i]);
        if (ch && ch->Char() == ' ') continue;
        return EndsWithXspace(children[i]);
    }
    return false;
}

// LaTeX's commands whose argument is a length, a name or a setting, which
// prints nothing.
bool SilentArgument(const std::string& name)
{
    static const char* const names[] = {
        "\\vspace",
        "\\addvspace",
        "\\label",
        "\\ref",
        "\\pageref",
        "\\eqref",
        "\\setlength",
        "\\addtolength",
        "\\settowidth",
        "\\addtocounter",
        "\\stepcounter",
        "\\refstepcounter",
        "\\rule",
        "\\phantom",
        "\\hphantom",
        "\\vphantom",
        "\\includegraphics",
        "\\color",
        "\\pagestyle",
        "\\thispagestyle",
        "\\linespread",
        "\\fontsize",
        "\\newcommand",
        "\\renewcommand",
        "\\providecommand",
        "\\newenvironment",
        "\\renewenvironment",
        "\\newcounter",
        "\\newlength",
        "\\let",
        "\\penalty",
        "\\kern",
        "\\hskip",
        "\\vskip",
        // Running heads, settings, file and package names, index entries:
        // nothing of them prints where they stand.
        "\\markboth",
        "\\markright",
        "\\pagenumbering",
        "\\setcounter",
        "\\numberwithin",
        "\\theoremstyle",
        "\\newtheorem",
        "\\hyphenation",
        "\\enlargethispage",
        "\\hypersetup",
        "\\mathversion",
        "\\definecolor",
        "\\fontfamily",
        "\\fontseries",
        "\\fontshape",
        "\\usefont",
        "\\bibliographystyle",
        "\\index",
        "\\glossary",
        "\\nocite",
        "\\addcontentsline",
        "\\addtocontents",
        "\\usepackage",
        "\\RequirePackage",
        "\\documentclass",
        "\\DeclareMathOperator",
        "\\NewDocumentCommand",
        "\\RenewDocumentCommand",
        "\\DeclareRobustCommand",
        "\\settoheight",
        "\\settodepth",
        "\\graphicspath",
        "\\captionsetup",
        "\\geometry",
        "\\input",
        "\\include",
        "\\includeonly",
        // A note the reader kept as written is one LaTeX does not set (in a table).
        "\\footnote",
    };
    for (const char* silent : names)
        if (name == silent) return true;
    return false;
}

// TeX's primitives that are followed by a dimension, glue or number (not a
// braced argument): "\\kern-.05em", "\\hskip 1em plus 0.5em minus 0.4em".
bool TakesDimension(const std::string& name)
{
    static const char* const names[] = {"\\kern",    "\\hskip", "\\vskip", "\\mskip",    "\\mkern",
                                        "\\penalty", "\\raise", "\\lower", "\\moveleft", "\\moveright"};
    for (const char* command : names)
        if (name == command) return true;
    return false;
}

// The TeX a composite's children came from, spelled out: characters and
// bare commands; none when it holds anything else.
std::optional<std::string> SpelledSource(const Composite* content)
{
    std::string source;
    for (const Node* child : content->Children()) {
        if (const auto* ch = dynamic_cast<const CharNode*>(child)) {
            source += static_cast<char>(ch->Char());
            continue;
        }
        const auto* c = dynamic_cast<const Composite*>(child);
        if (!c || c->Count() != 0 || c->Name().size() < 2) return std::nullopt;
        source += c->Name();
    }
    return source;
}

// The length of a horizontal space (\hspace{1em}, \hspace*{1em}) at
// children[i], or null: the command table gives \hspace one argument, so
// a star is that argument and the length is the group after it (last
// then names the group, which the caller passes over).
const Composite* HorizontalSpaceLength(const std::vector<Node*>& children, std::size_t i, std::size_t& last)
{
    last = i;
    const auto* c = dynamic_cast<const Composite*>(children[i]);
    if (!c || c->Name() != "\\hspace") return nullptr;
    const auto* argument = dynamic_cast<const Composite*>(c->ChildAt(1));
    const auto* star = argument && argument->Count() == 1 ? dynamic_cast<const CharNode*>(argument->ChildAt(1)) : nullptr;
    if (!star || star->Char() != '*') return argument;
    const auto* group = i + 1 < children.size() ? dynamic_cast<const Composite*>(children[i + 1]) : nullptr;
    if (!group || group->Name() != "group") return nullptr;
    last = i + 1;
    return dynamic_cast<const Composite*>(group->ChildAt(1));
}

// A horizontal space as wide as a blank between words, or wider, reads as
// a blank: the words on either side stay apart (\hspace* too, whose
// space TeX keeps at a line's start as well).
void WriteHorizontalSpace(const Composite* length, std::string& out)
{
    const std::optional<std::string> source = length ? SpelledSource(length) : std::nullopt;
    if (source && filtercore::SetsBlank("\\hskip " + *source)) out += " ";
}

// Whether a command the reader kept (\QTO) is a length assigned or
// skipped and nothing else ("\parindent 0pt", "\setlength{\gap}{2cm}"),
// which prints nothing (blank: a horizontal space as wide as a blank
// between words, which prints one): its text spelled out as the source it
// came from (characters and bare commands; anything else is no such
// assignment).
bool KeptLengthAssignment(const Composite* kept, bool& blank)
{
    blank = false;
    if (filtercore::IsLengthCommand("\\" + RtfKeptCommandName(kept))) return true;
    const auto* content = dynamic_cast<const Composite*>(kept->ChildAt(2));
    const std::optional<std::string> source = content ? SpelledSource(content) : std::nullopt;
    if (!source) return false;
    blank = filtercore::SetsBlank(*source);
    return filtercore::IsLengthAssignment(*source);
}

// The place after the dimension or glue that starts at "at" (blanks before
// it included), read by TeX's rule for a quantity in source text; "at"
// itself when none starts there. A register ("\\parskip") is a command
// node of its own here, so the nodes from "at" on are spelled out as the
// source they came from (up to the first node that is neither a character
// nor a bare command), and the end mapped back to a node.
std::size_t SkipDimension(const std::vector<Node*>& items, std::size_t at, bool numberOnly = false)
{
    std::string source;
    std::vector<std::size_t> nodeOf;  // the node each character of source comes from
    for (std::size_t i = at; i < items.size(); ++i) {
        if (const auto* ch = dynamic_cast<const CharNode*>(items[i])) {
            source += static_cast<char>(ch->Char());
            nodeOf.push_back(i);
            continue;
        }
        const auto* c = dynamic_cast<const Composite*>(items[i]);
        if (!c || c->Count() != 0 || c->Name().size() < 2) break;
        source += c->Name();
        nodeOf.insert(nodeOf.end(), c->Name().size(), i);
    }
    const std::size_t end = texunits::QuantityEnd(source, 0, numberOnly ? texunits::Quantity::kNumber : texunits::Quantity::kGlue);
    if (end == 0) return at;
    // A command spelled out is taken whole or not at all.
    return end < source.size() ? nodeOf[end] : nodeOf.back() + 1;
}

// "\\begin{name}" of an environment whose arguments are its layout (a
// width, a column format, a widest label), which prints nothing.
bool LayoutEnvironment(const Composite* begin)
{
    std::string environment;
    if (const auto* name = dynamic_cast<const Composite*>(begin->ChildAt(1)))
        for (const Node* child : name->Children())
            if (const auto* ch = dynamic_cast<const CharNode*>(child)) environment += static_cast<char>(ch->Char());
    static const char* const names[] = {"minipage",   "tabular",         "tabular*",   "tabularx",  "array", "multicols",
                                        "multicols*", "thebibliography", "wrapfigure", "wraptable", "list",  "picture",
                                        "longtable",  "supertabular",    "figure",     "table"};
    for (const char* layout : names)
        if (environment == layout) return true;
    return false;
}

// What \ref{key} in kept text prints when the class's or a package's code
// sets the label (DocumentCode::LabelText): the key is the group after the
// command at children[at].
std::optional<std::string> KeptReferenceText(const std::vector<Node*>& children, std::size_t at)
{
    if (!RtfTables().documentCode.IsReset()) return std::nullopt;
    // The key is the command's own argument, or the group after it.
    const auto* command = dynamic_cast<const Composite*>(children[at]);
    const auto* group = command && command->Count() > 0 ? dynamic_cast<const Composite*>(command->ChildAt(1))
                        : at + 1 < children.size()      ? dynamic_cast<const Composite*>(children[at + 1])
                                                        : nullptr;
    if (!group) return std::nullopt;
    std::string key;
    for (const Node* child : group->Children()) {
        const auto* ch = dynamic_cast<const CharNode*>(child);
        if (!ch || ch->Char() > 0x7f) return std::nullopt;
        key.push_back(static_cast<char>(ch->Char()));
    }
    return RtfTables().documentCode.LabelText(key);
}

// The text of TeX that the reader left as written (a document macro's
// expansion, \\QEXP, or a command it keeps, \\QTO): its braces are TeX's
// groups, whose text prints, but not the arguments (braced, starred or in
// brackets) of a command whose arguments print nothing, the layout
// arguments of an environment ("\\begin{minipage}[t]{5cm}") nor the
// dimension after \\kern or \\hskip; a definition made there prints nothing.
void WriteExpansion(const Composite* content, std::string& out)
{
    const KeptTextInside inside;
    bool silent = false;  // the arguments that follow print nothing
    bool definition = false;  // after \def: its name and its body print nothing
    bool linkTarget = false;  // after \href: its first group (the address) prints nothing
    bool bookmarkNext = false;  // after \texorpdfstring: its second group prints nothing
    const auto& children = content->Children();
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Node* child = children[i];
        const auto* c = dynamic_cast<const Composite*>(child);
        const std::string name = c ? c->Name() : std::string();
        if (!c) {
            const auto* ch = dynamic_cast<const CharNode*>(child);
            if (silent && ch && ch->Char() == '*') continue;
            if (silent && ch && ch->Char() == '[') {
                // An optional argument: up to its closing bracket.
                while (i + 1 < children.size()) {
                    const auto* next = dynamic_cast<const CharNode*>(children[++i]);
                    if (next && next->Char() == ']') break;
                }
                continue;
            }
            // A bare "%" opens a comment, which prints nothing; the reader has
            // turned its line end into a blank already, so only the sign is
            // dropped. An environment's arguments stand on its line.
            if (ch && ch->Char() == '%') {
                silent = false;
                continue;
            }
            // TeX sets a run of blanks (line ends among them) as one.
            if (ch && ch->Char() == ' ' && i > 0 && children[i - 1] == child) continue;
            WriteTextItem(child, 0, out);
            definition = false;
            silent = false;
        } else if (name == "\\def" || name == "\\gdef" || name == "\\edef" || name == "\\xdef") {
            definition = true;
        } else if (name == "\\string" && i + 1 < children.size()) {
            // \string makes characters of the next token: a command's name
            // prints as written (a manual's \string\nonumber).
            const auto* next = dynamic_cast<const Composite*>(children[++i]);
            if (next && next->Name().size() > 1 && next->Name()[0] == '\\') out += VerbatimText(next->Name(), false);
            else WriteTextItem(children[i], 0, out);
        } else if (name == "\\href") {
            linkTarget = true;
        } else if (const std::optional<std::string> set = name == "\\ref" ? KeptReferenceText(children, i) : std::nullopt) {
            // A reference written in kept text (a table's cell) to a label
            // the class's or a package's code sets prints that label.
            out += VerbatimText(*set, false);
            if (c->Count() == 0) ++i;
        } else if (name == "\\xspace") {
            if (XspaceSetsBlank(i + 1 < children.size() ? children[i + 1] : nullptr)) out += ' ';
        } else if (name == "group" || name == "TEXT") {
            if (!definition && !silent && !linkTarget) WriteExpansion(c, out);
            if (name == "group") definition = false;
            if (name == "group" && linkTarget) linkTarget = false;
            // hyperref's \texorpdfstring{text}{bookmark}: the text prints,
            // the PDF bookmark's form does not.
            if (name == "group" && bookmarkNext) {
                bookmarkNext = false;
                silent = true;
                continue;
            }
        } else if (!definition && TakesDimension(name)) {
            i = SkipDimension(children, i + 1, name == "\\penalty") - 1;
            silent = false;
        } else if (std::size_t last = i; !definition && HorizontalSpaceLength(children, i, last) != nullptr && last > i) {
            WriteHorizontalSpace(HorizontalSpaceLength(children, i, last), out);
            i = last;
        } else {
            if (!definition) RtfWriteContent(c, 0, out);
            if (!definition && EndsWithXspace(c) && XspaceSetsBlank(i + 1 < children.size() ? children[i + 1] : nullptr)) out += ' ';
            silent = (c->Count() == 0 && SilentArgument(name)) || (name == "\\begin" && LayoutEnvironment(c));
            bookmarkNext = c->Count() == 0 && name == "\\texorpdfstring";
        }
    }
}

// hyperref's \nameref{key} (or \nameref*) kept by the reader prints the
// title of the heading its label belongs to; false, nothing written, when
// the label has none or its title is more than plain text.
bool WriteNamerefTitle(const Composite* c, std::string& out)
{
    const std::string kept = RtfKeptCommandName(c);
    if (kept != "nameref" && kept != "nameref*") return false;
    const auto* content = dynamic_cast<const Composite*>(c->ChildAt(2));
    if (!content) return false;
    std::string key;
    WriteExpansion(content, key);
    std::string_view k = asciitext::TrimView(key);
    if (k.starts_with('*')) k = asciitext::TrimView(k.substr(1));  // the star of \nameref*
    const std::string* title = RtfTables().numbers.LabelTitle(k);
    if (!title || title->find('$') != std::string::npos) return false;
    // Its words: the title's text styles (\emph{outer}) print their text.
    std::string text;
    for (std::size_t i = 0; i < title->size(); ++i) {
        const char ch = (*title)[i];
        if (ch == '{' || ch == '}') continue;
        if (ch == '\\') {
            std::size_t e = i + 1;
            while (e < title->size() && asciitext::IsLetter((*title)[e])) ++e;
            if (e == i + 1) {
                if (e < title->size()) text += (*title)[e];  // an escaped sign
                i = e;
            } else {
                const std::string_view word = std::string_view(*title).substr(i + 1, e - i - 1);
                i = e - 1;
                while (i + 1 < title->size() && (*title)[i + 1] == ' ') ++i;
                // The editor's style (\QTR{em}{outer}) names itself first.
                if ((word == "QTR" || word == "QTO") && i + 1 < title->size() && (*title)[i + 1] == '{') {
                    const std::size_t close = title->find('}', i + 1);
                    if (close != std::string::npos) i = close;
                }
            }
            continue;
        }
        text += ch;
    }
    out += RtfEncodeText(text);
    return true;
}

// TeX's box ("\\hbox to 3pt{text}") prints the text of its group, not its size.
void WriteBoxText(const Composite* content, std::string& out)
{
    for (const Node* child : content->Children())
        if (const auto* c = dynamic_cast<const Composite*>(child); c && c->Name() == "group") return WriteExpansion(c, out);
}

// An unparsed paragraph: its author's TeX (the editor's markup taken
// apart) as plain text, RTF's own characters escaped and line breaks as
// blanks.
void WriteUnreadParagraph(const std::string& text)
{
    std::string out = "{\\pard ";
    const std::string tex = filtercore::AuthorTex(text);
    for (std::size_t i = 0; i < tex.size(); ++i) {
        const char c = tex[i];
        // A character the editor keeps as \U{hex} is that character.
        if (tex.compare(i, 3, "\\U{") == 0) {
            const std::size_t close = tex.find('}', i + 3);
            char* end = nullptr;
            const unsigned long code = close == std::string::npos ? 0 : std::strtoul(tex.c_str() + i + 3, &end, 16);
            if (code > 0 && code <= 0x10FFFF && end == tex.c_str() + close) {
                const auto unit = [&out](unsigned long u) {
                    out += "\\uc0\\u" + std::to_string(static_cast<int>(static_cast<std::int16_t>(u))) + " ";
                };
                if (code < 0x10000) {
                    unit(code);
                } else {
                    unit(0xD800 + ((code - 0x10000) >> 10));
                    unit(0xDC00 + ((code - 0x10000) & 0x3FF));
                }
                i = close;
                continue;
            }
        }
        if (c == '\\' || c == '{' || c == '}') out += '\\';
        out += (c == '\r' || c == '\n') ? ' ' : c;
    }
    WriteText(out + "\\par}\n");
}

// The label of a paragraph's own lead-in ("\\item[b)]", a theorem's
// "[Pythagoras]") when no list item took it, or null.
const Composite* OwnLabel(const Composite* paragraph)
{
    const auto* list = dynamic_cast<const Composite*>(paragraph->ChildAt(4));
    const auto* leadIn = list && list->Count() > 0 ? dynamic_cast<const Composite*>(list->ChildAt(list->Count())) : nullptr;
    if (!leadIn || (leadIn->Name() != "\\QLS" && leadIn->Name() != "\\QLI" && leadIn->Name() != "\\QBI")) return nullptr;
    return dynamic_cast<const Composite*>(leadIn->ChildAt(1));
}

// A label is the writer's own text: it opens the paragraph, in bold as
// LaTeX sets a term.
void AppendLabel(const Composite* label, std::string& out)
{
    if (!label || label->Count() == 0) return;
    out += "{\\b ";
    RtfWriteContent(label, 0, out);
    out += "} ";
}

void AppendParagraph(const Composite* paragraph, bool retryStar, std::string& out)
{
    out += "{\\pard ";
    std::string style;
    if (dynamic_cast<const KeyValueNode*>(paragraph->ChildAt(2))) {
        const std::string& tag = ParagraphTag(paragraph);
        style = StyleTextOf(tag);
        if (style.empty() && retryStar && !tag.empty() && tag.back() == '*') style = StyleTextOf(tag.substr(0, tag.size() - 1));
    }
    out += style;
    AppendLabel(OwnLabel(paragraph), out);
    if (const auto* text = dynamic_cast<const Composite*>(paragraph->ChildAt(5))) RtfWriteContent(text, FontSizeOf(style), out);
    out += "\\par}\n";
}

}  // namespace

// ------------------------------------------------------------ output file

bool OpenOutputFile(const std::string& path)
{
    ExportState& s = S();
    s.out = std::make_unique<filtercore::OutputFile>();
    const std::optional<std::string> target = lwp::ToNativePath(path);
    if (!target || target->empty() || !s.out->Open(*target)) {
        s.out->Abandon();
        s.out.reset();
        return false;
    }
    return true;
}

void WriteText(const std::string& text)
{
    if (S().out) S().out->Write(text);
}

bool CloseOutputFile()
{
    ExportState& s = S();
    if (!s.out) return false;
    // A file that could not be written whole is not left behind.
    const bool written = !s.out->Failed() && s.out->Commit();
    if (!written) s.out->Abandon();
    s.out.reset();
    return written;
}

void DiscardOutput()
{
    ExportState& s = S();
    if (!s.out) return;
    s.out->Abandon();
    s.out.reset();
}

// ------------------------------------------------------------ driver

void RtfSetProgressCallback(ProgressCallback callback) { S().openingProgress = callback; }

int RtfOpenOutput(const FileSpec& path, const FileSpec&, const TextString& styleFolder, const TextString& sourcePath, const TextString&)
{
    if (!OpenOutputFile(path.GetText().str())) return 0;
    S().documentFolder.clear();
    S().documentPath.clear();
    if (const auto source = lwp::ToNativePath(sourcePath.str()); source && !sourcePath.IsEmpty()) {
        S().documentPath = *source;
        if (const std::size_t slash = source->rfind('/'); slash != std::string::npos) S().documentFolder = source->substr(0, slash);
    }
    // Without a style folder of the settings the program's own "styles"
    // folder serves, as it does for the document's tags; without a style
    // file headings, lists and theorems would all be plain paragraphs.
    S().styleFolder = styleFolder.IsEmpty() && !ProgramFolder().empty() ? ProgramFolder() + "styles/" : styleFolder.str();
    const bool begun = RtfWriterBegin(S().openingProgress);
    WriteText(RtfDocumentStart());
    return begun ? 1 : 0;
}

std::uint8_t RtfPutDocInfo(FilterInfo* info)
{
    if (!info) return 0;
    const char* name = info->Text(kStyleFileSlot);
    const TextString file = name && *name ? name : kDefaultStyleFile;
    // Without a style folder there is no style path (a bare name would be
    // looked for in whatever the working folder is).
    if (!S().styleFolder.empty()) {
        const FileSpec stylePath(FileSpec(TextString(S().styleFolder.c_str())), file);
        if (!stylePath.IsEmpty() && FileExists(stylePath) && LoadStyleSections(stylePath)) RtfBuildTables();
    }
    const char* preamble = info->Text(kPreambleSlot);
    RtfTables().preamble = preamble ? preamble : "";
    // The packages the document loads define commands as its own
    // definitions do (a formula's \dv of a package the reader knows).
    const char* packages = info->Text(FilterInfo::kPackageLines);
    RtfTables().macros = filtercore::DocumentMacros::ForDocument(
        (packages ? std::string(packages) + "\n" : std::string()) + RtfTables().preamble, S().documentFolder);
    const char* classLine = info->Text(FilterInfo::kClassLine);
    RtfTables().classLine = classLine ? classLine : "";
    RtfTables().packageLines = packages ? packages : "";
    RtfTables().installed.Reset((packages ? std::string(packages) + "\n" : std::string()) + RtfTables().preamble,
                                classLine ? classLine : "", S().documentFolder);
    RtfTables().documentCode.Reset((packages ? std::string(packages) + "\n" : std::string()) + RtfTables().preamble,
                                   classLine ? classLine : "", S().documentFolder, S().documentPath);
    RtfTables().documentBegun = false;
    RtfTables().titleBlockAsked = false;
    {
        // The verbatim environments the document or its own packages define
        // (fancyvrb's \DefineVerbatimEnvironment) show their lines as
        // written inside kept text too, as the reader reads them.
        const std::string head = (packages ? std::string(packages) + "\n" : std::string()) + RtfTables().preamble;
        VerbatimEnvironmentList() = TextString(
            (VerbatimDefinitionNames(head) + filtercore::OwnPackageVerbatimNames(head, S().documentFolder)).c_str());
    }
    RtfTables().firstHeader.clear();
    RtfTables().numbers.Begin(classLine ? classLine : "", RtfTables().preamble);
    RtfAddTheoremStyles();
    return 0;
}

namespace {

// Whether an expansion hands over to internal commands: a control word
// with "@" in its name, which only code read with "@" as a letter (a
// package, a preamble after \makeatletter) can name. What those print
// only TeX can tell; written here they would be pieces of their names.
bool HoldsInternalCommands(std::string_view expansion)
{
    for (std::size_t at = expansion.find('\\'); at != std::string_view::npos; at = expansion.find('\\', at + 1)) {
        std::size_t end = at + 1;
        bool internal = false, letter = false;
        for (; end < expansion.size() && (std::isalpha(static_cast<unsigned char>(expansion[end])) || expansion[end] == '@'); ++end)
            (expansion[end] == '@' ? internal : letter) = true;
        if (internal && letter) return true;
        at = std::max(at, end - 1);
    }
    return false;
}

// A command or environment of the document's own that the reader kept
// (\QTO{name}{\name...}, or \QTO{name}{arguments} where an instance of
// the environment begins) prints the text of its expansion, written as
// \QEXP{...}. A definition the expansion makes (a \def in an environment's
// begin code) serves the rest of the document. What only TeX computes
// (conditionals, \detokenize) stays as the reader kept it.
void ExpandKeptCommands(std::string& text, filtercore::DocumentMacros& macros)
{
    constexpr std::string_view kKept = "\\QTO{";
    for (std::size_t at = text.find(kKept); at != std::string::npos; at = text.find(kKept, at + 1)) {
        const std::size_t nameEnd = text.find('}', at + kKept.size());
        if (nameEnd == std::string::npos) return;
        const std::string name = text.substr(at + kKept.size(), nameEnd - at - kKept.size());
        if (nameEnd + 1 >= text.size() || text[nameEnd + 1] != '{' || name.empty() || !macros.Defines(name)) continue;
        const std::size_t end = filtercore::BraceGroupEnd(text, nameEnd + 1);
        if (end == std::string::npos) continue;
        std::string kept = text.substr(nameEnd + 2, end - nameEnd - 3);
        if (!macros.ExpandKept(name, kept) || HoldsInternalCommands(kept)) continue;
        text.replace(at, end - at, "\\QEXP{" + kept + "}");
    }
}

// Text a class's code printed holds its characters in UTF-8 (an accent or a
// named letter it set, "Übungsblatt"); in kept text the writer reads a
// character in the reader's own form, \U{hex}.
std::string CharactersAsKept(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        if (more == 0 || i + static_cast<std::size_t>(more) >= text.size()) {
            out += text[i++];
            continue;
        }
        char32_t c = lead & (0x3F >> more);
        bool whole = true;
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) whole = false;
            c = (c << 6) | (next & 0x3F);
        }
        if (!whole) {
            out += text[i++];
            continue;
        }
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "\\U{%x}", static_cast<unsigned>(c));
        out += buffer;
        i += static_cast<std::size_t>(more) + 1;
    }
    return out;
}

// The calls of the class's and packages' own commands and environments
// in kept TeX (\QTO{name}{kept}) print what their code prints
// (filtercore::PrintClassCalls), in the document's order, where they print
// words (a call that prints only space keeps the writer's own reading); the
// document's own commands (its head's) are its macros'.
void PrintKeptClassCalls(std::string& text)
{
    static constexpr std::string_view kKept = "\\QTO{";
    filtercore::ClassCodeEvaluator* evaluator = nullptr;
    // The next kept command, or a counter command the text holds as it
    // stands (\stepcounter{lap}): the counter changes for the calls after it.
    const auto next = [&text, &evaluator](std::size_t from) {
        for (std::size_t at = text.find('\\', from); at != std::string::npos; at = text.find('\\', at + 1)) {
            if (text.compare(at, kKept.size(), kKept) == 0) return at;
            std::size_t end = at + 1;
            while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
            if (!filtercore::ClassCodeEvaluator::ChangesCounter(std::string_view(text).substr(at + 1, end - at - 1))) {
                at = end - 1;
                continue;
            }
            if (evaluator == nullptr) evaluator = &RtfTables().documentCode.Evaluator();
            std::size_t length = 0;
            evaluator->EvaluateCall(std::string_view(text).substr(at, 400), length);
            at = std::max(end, at + length) - 1;
        }
        return std::string::npos;
    };
    for (std::size_t at = next(0); at != std::string::npos; at = next(at + 1)) {
        const std::size_t nameEnd = text.find('}', at + kKept.size());
        if (nameEnd == std::string::npos) return;
        if (nameEnd + 1 >= text.size() || text[nameEnd + 1] != '{') continue;
        const std::size_t end = filtercore::BraceGroupEnd(text, nameEnd + 1);
        if (end == std::string::npos) continue;
        std::string kept = text.substr(nameEnd + 2, end - nameEnd - 3);
        if (kept.find('\\') == std::string::npos) {
            at = end - 1;
            continue;
        }
        if (evaluator == nullptr) evaluator = &RtfTables().documentCode.Evaluator();
        const std::string before = kept;
        filtercore::PrintClassCalls(
            kept, *evaluator, [evaluator](std::string_view name, bool environment) { return evaluator->FilesDefine(name, environment); },
            true);
        // Each call once: the kept commands inside this one were its text.
        // What they print is written as an expansion's text (\QEXP), not
        // read again as the kept command.
        if (kept == before) {
            at = end - 1;
            continue;
        }
        const std::string printed = "\\QEXP{" + CharactersAsKept(kept) + "}";
        text.replace(at, end - at, printed);
        at += printed.size() - 1;
    }
}

// The end of a counted block of text kept as written (\QTv{N}{...},
// \QTvs, \QCOM) whose braces start at i; i when it is none.
std::size_t CountedBlockEnd(std::string_view text, std::size_t i)
{
    if (i >= text.size() || text[i] != '{') return i;
    const std::size_t close = text.find('}', i);
    if (close == std::string_view::npos || close == i + 1 || close + 1 >= text.size() || text[close + 1] != '{') return i;
    std::size_t count = 0;
    for (std::size_t d = i + 1; d < close; ++d) {
        if (text[d] < '0' || text[d] > '9') return i;
        count = std::min(text.size(), count * 10 + static_cast<std::size_t>(text[d] - '0'));
    }
    return std::min(text.size(), close + 2 + count + 1);
}

// An environment whose body TeX takes as characters, not as commands.
bool KeptAsCharacters(std::string_view name)
{
    if (!name.empty() && name.back() == '*') name.remove_suffix(1);
    return name == "verbatim" || name == "Verbatim" || name == "lstlisting" || name == "minted" || name == "BVerbatim" ||
           name == "LVerbatim";
}

// The verbatim environments inside kept text (\QTO{name}{...}: a listing
// in a kept minipage) are set aside while the token's text is prepared
// (their displays and accents are the listing's characters, not TeX to
// convert), each replaced by a mark, and put back as their lines.
constexpr std::string_view kKeptLinesMark = "lwkeptlines";

std::vector<std::string> SetKeptVerbatimAsideInToken(std::string& text)
{
    constexpr std::string_view kKept = "\\QTO{";
    std::vector<std::string> bodies;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '\\') {
            ++i;
            continue;
        }
        std::size_t word = i + 1;
        while (word < text.size() && std::isalpha(static_cast<unsigned char>(text[word]))) ++word;
        const std::string_view name = std::string_view(text).substr(i + 1, word - i - 1);
        if (name == "QTv" || name == "QTvs" || name == "QCOM") {
            i = std::max(CountedBlockEnd(text, word), word);
            continue;
        }
        if (text.compare(i, kKept.size(), kKept) != 0) {
            i = std::max(word, i + 2);
            continue;
        }
        const std::size_t nameEnd = text.find('}', word);
        const std::size_t end = nameEnd == std::string::npos || nameEnd + 1 >= text.size() || text[nameEnd + 1] != '{'
                                    ? std::string::npos
                                    : filtercore::BraceGroupEnd(text, nameEnd + 1);
        if (end == std::string::npos) {
            i = word;
            continue;
        }
        const std::size_t before = bodies.size();
        const std::string content = SetKeptVerbatimAside(std::string_view(text).substr(nameEnd + 2, end - nameEnd - 3), kKeptLinesMark,
                                                         bodies);
        if (bodies.size() == before) {
            i = word;  // kept commands inside it are met in their turn
            continue;
        }
        text.replace(nameEnd + 2, end - nameEnd - 3, content);
        i = nameEnd + 2 + content.size() + 1;
    }
    return bodies;
}

// Each verbatim environment set aside, where its mark stands: its lines on
// lines of their own, each the editor's verbatim text in the typewriter
// style, as TeX prints them.
void PutKeptVerbatimLines(std::string& text, const std::vector<std::string>& bodies)
{
    for (std::size_t n = 0; n < bodies.size(); ++n) {
        std::string lines = "\\QTR{tt}{\\newline{}";
        std::size_t from = 0;
        for (;;) {
            const std::size_t lineEnd = bodies[n].find('\n', from);
            std::string line = bodies[n].substr(from, lineEnd == std::string::npos ? std::string::npos : lineEnd - from);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) lines += "\\QTv{" + std::to_string(line.size()) + "}{" + line + "}";
            lines += "\\newline{}";
            if (lineEnd == std::string::npos) break;
            from = lineEnd + 1;
        }
        lines += "}";
        const std::string mark = " " + std::string(kKeptLinesMark) + std::to_string(n) + "x ";
        if (const std::size_t at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), lines);
    }
}

// A command of a loaded package that the reader kept alone, with no
// arguments (\mdash), prints what the package's definition gives when
// that is the package's user-level text (\textemdash), not its internals.
bool PackageTextCommand(const std::string& name, std::string& kept)
{
    // TeX's \char prints the character of its number.
    if (name == "char") {
        std::string character = CharCommandText(kept);
        if (character.empty()) return false;
        kept = std::move(character);
        return true;
    }
    const std::size_t last = kept.find_last_not_of(" \t\r\n");
    if (kept.compare(0, name.size() + 1, "\\" + name) != 0 || last != name.size()) return false;
    std::string expansion = kept;
    if (!RtfTables().installed.ExpandKept(name, expansion) || expansion.find_first_of("@#") != std::string::npos) return false;
    kept = std::move(expansion);
    return true;
}

// The paragraph's text as TeX reads it, in order: a definition written in
// it sets no text, so it is taken out and read where it stands; a command
// or environment of the document's own the reader kept prints its
// expansion (ExpandKeptCommands) with the meaning in force there, not with
// that of a definition later in the paragraph. A formula's definitions are
// read too; text kept as written (verbatim, comments) is passed over.
void ReadInOrder(std::string& text, filtercore::DocumentMacros& macros)
{
    const std::size_t header = text.find('>');
    std::size_t i = header == std::string::npos ? 0 : header + 1;
    std::size_t expansionEnd = 0;  // inside an expansion its definitions stay: the expansion read them
    while (i < text.size()) {
        if (text[i] == '$') {
            const bool display = text.compare(i, 2, "$$") == 0;
            std::size_t close = i + (display ? 2 : 1);
            while (close < text.size() && text[close] != '$') close += text[close] == '\\' ? 2 : 1;
            const std::size_t end = std::min(text.size(), close + (display ? 2 : 1));
            macros.Read(std::string_view(text).substr(i, end - i));
            i = end;
            continue;
        }
        if (text[i] != '\\' || i + 1 >= text.size()) {
            ++i;
            continue;
        }
        std::size_t word = i + 1;
        while (word < text.size() && std::isalpha(static_cast<unsigned char>(text[word]))) ++word;
        const std::string_view name = std::string_view(text).substr(i + 1, std::max<std::size_t>(word, i + 2) - i - 1);
        if (name == "QTv" || name == "QTvs" || name == "QCOM") {
            i = std::max(CountedBlockEnd(text, word), word);
            continue;
        }
        if (name == "EQN") {
            std::size_t end = word;
            while (end < text.size() && text[end] == '{') {
                const std::size_t close = filtercore::BraceGroupEnd(text, end);
                if (close == std::string::npos) break;
                end = close;
            }
            macros.Read(std::string_view(text).substr(i, end - i));
            i = end;
            continue;
        }
        if (name == "QTO" && word < text.size() && text[word] == '{') {
            const std::size_t nameEnd = text.find('}', word);
            if (nameEnd != std::string::npos && nameEnd + 1 < text.size() && text[nameEnd + 1] == '{') {
                const std::string kept = text.substr(word + 1, nameEnd - word - 1);
                const std::size_t end = filtercore::BraceGroupEnd(text, nameEnd + 1);
                // A kept listing's lines are characters: a definition shown in
                // one (a manual's \let\overbrace\aoverbrace) defines nothing.
                if (end != std::string::npos && KeptAsCharacters(kept) &&
                    text.compare(nameEnd + 2, 7 + kept.size() + 1, "\\begin{" + kept + "}") == 0) {
                    i = end;
                    continue;
                }
                std::string expansion = end == std::string::npos ? std::string() : text.substr(nameEnd + 2, end - nameEnd - 3);
                // One whose expansion hands over to internal commands prints
                // the text it was given, as one the writer cannot expand.
                const std::string given = expansion;
                const bool expanded = end != std::string::npos && !kept.empty() &&
                                      ((macros.Defines(kept) && macros.ExpandKept(kept, expansion)) || PackageTextCommand(kept, expansion));
                if (expanded && HoldsInternalCommands(expansion)) expansion = given;
                else if (expanded) {
                    const std::string shown = "\\QEXP{" + expansion + "}";
                    text.replace(i, end - i, shown);
                    expansionEnd = std::max(expansionEnd, i + shown.size());
                    // Kept commands inside it are met in their turn.
                    i += 6;
                    continue;
                }
            }
            i = word;
            continue;
        }
        if (i >= expansionEnd) {
            if (const std::size_t end = filtercore::BodyDefinitionEnd(text, i); end != std::string::npos) {
                macros.Read(std::string_view(text).substr(i, end - i));
                // The blanks around it are one blank of the text.
                std::size_t blanks = end;
                if (i > 0 && (text[i - 1] == ' ' || text[i - 1] == '\n'))
                    while (blanks < text.size() && (text[blanks] == ' ' || text[blanks] == '\n')) ++blanks;
                text.erase(i, blanks - i);
                continue;
            }
        }
        i = std::max(word, i + 2);
    }
}

// A header attribute's value (tag="section"), or empty.
std::string_view HeaderValue(std::string_view header, std::string_view key)
{
    const std::string opening = " " + std::string(key) + "=\"";
    const std::size_t at = header.find(opening);
    if (at == std::string_view::npos) return {};
    const std::size_t from = at + opening.size();
    const std::size_t end = header.find('"', from);
    return end == std::string_view::npos ? std::string_view() : header.substr(from, end - from);
}

// The reader leaves the document's own macros as written in a heading and
// in a front-matter paragraph (a title, an author); elsewhere it keeps them
// as \QTO or turns them into its own markup.
bool HoldsMacrosAsWritten(std::string_view header)
{
    if (HeaderValue(header, "et").substr(0, 2) == "f_") return true;
    const std::string_view tag = HeaderValue(header, "tag");
    const auto& styles = RtfTables().styleText;
    const auto style = styles.find(std::string(tag));
    return style != styles.end() && style->second.find("\\outlinelevel") != std::string::npos;
}

// The reader leaves the document's own macros as written in a list item's
// or a theorem's label (\item[\opt{subnum}]): they print their expansion.
void ExpandMacrosInLabels(std::string& text)
{
    for (const std::string_view lead : {std::string_view("\\QLS{"), std::string_view("\\QLI{")}) {
        for (std::size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + 1)) {
            const std::size_t open = at + lead.size() - 1;
            const std::size_t end = filtercore::BraceGroupEnd(text, open);
            if (end == std::string::npos) continue;
            const std::string label = text.substr(open + 1, end - open - 2);
            std::string expanded = label;
            if (!RtfTables().macros.Expand(expanded) || expanded == label || filtercore::HoldsConditional(expanded)) continue;
            expanded = "\\QEXP{" + expanded + "}";
            text.replace(open + 1, end - open - 2, expanded);
        }
    }
}

}  // namespace

namespace {

// Lines of a listing as verbatim text, one a line (\QTv with \newline
// between): RTF shows them as written, never reads them as TeX.
std::string VerbatimLines(std::string_view body)
{
    const std::string lines = filtercore::AuthorTex(RestoreUnpairedBraces(body));
    std::string out;
    for (std::size_t from = 0; from <= lines.size();) {
        std::size_t lineEnd = lines.find('\n', from);
        if (lineEnd == std::string::npos) lineEnd = lines.size();
        std::string line = lines.substr(from, lineEnd - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (from > 0) out += "\\newline{}";
        out += "\\QTv{" + std::to_string(line.size()) + "}{" + line + "}";
        from = lineEnd + 1;
    }
    return out;
}

// A short \verb inside kept text: TeX prints its characters as they
// stand, so they become verbatim text before the kept text is read as TeX.
// (Verbatim environments there were set aside before the text was
// prepared: SetKeptVerbatimAsideInToken.)
void KeptVerbatimAsLines(std::string& text)
{
    constexpr std::string_view kKept = "\\QTO{", kCounted = "\\QTv{";
    for (std::size_t at = text.find(kKept); at != std::string::npos; at = text.find(kKept, at + 1)) {
        const std::size_t nameEnd = filtercore::BraceGroupEnd(text, at + kKept.size() - 1);
        if (nameEnd == std::string::npos || nameEnd >= text.size() || text[nameEnd] != '{') continue;
        std::size_t end = filtercore::BraceGroupEnd(text, nameEnd);
        if (end == std::string::npos) continue;
        for (std::size_t i = nameEnd + 1; i + 1 < end;) {
            // Counted verbatim text is passed over whole.
            if (text.compare(i, kCounted.size(), kCounted) == 0) {
                const std::size_t close = text.find('}', i);
                const std::size_t count = close == std::string::npos ? 0 : std::strtoul(text.c_str() + i + kCounted.size(), nullptr, 10);
                i = close == std::string::npos ? end : close + 2 + count + 1;
                continue;
            }
            // A short \verb|…| prints its characters too.
            if (text.compare(i, 5, "\\verb") == 0 && i + 6 < end && !std::isalpha(static_cast<unsigned char>(text[i + 5]))) {
                const std::size_t open = text[i + 5] == '*' ? i + 6 : i + 5;
                const std::size_t close = text.find(text[open], open + 1);
                if (close == std::string::npos || close >= end || text.find('\n', open) < close) {
                    i = open + 1;
                    continue;
                }
                const std::string block = VerbatimLines(std::string_view(text).substr(open + 1, close - open - 1));
                text.replace(i, close + 1 - i, block);
                end = end - (close + 1 - i) + block.size();
                i += block.size();
                continue;
            }
            ++i;
        }
    }
}

// A kept environment of a package that reads its lines as they stand (a
// code listing) prints them as written: its lines become verbatim text,
// one a line, in place of the environment, or after it when its code also
// runs them through TeX (code shown beside its picture).
void KeptListingsAsVerbatim(std::string& text)
{
    using Reading = filtercore::DocumentCode::TextReading;
    constexpr std::string_view kKept = "\\QTO{";
    for (std::size_t at = text.find(kKept); at != std::string::npos; at = text.find(kKept, at + 1)) {
        const std::size_t nameEnd = filtercore::BraceGroupEnd(text, at + kKept.size() - 1);
        if (nameEnd == std::string::npos || nameEnd >= text.size() || text[nameEnd] != '{') continue;
        const std::size_t end = filtercore::BraceGroupEnd(text, nameEnd);
        if (end == std::string::npos) continue;
        const std::string name = text.substr(at + kKept.size(), nameEnd - at - kKept.size() - 1);
        std::string_view kept = std::string_view(text).substr(nameEnd + 1, end - nameEnd - 2);
        kept.remove_prefix(std::min(kept.size(), kept.find_first_not_of(" \r\n")));
        const std::string begin = "\\begin{" + name + "}";
        const std::size_t close = kept.rfind("\\end{" + name + "}");
        if (!kept.starts_with(begin) || close == std::string_view::npos || close < begin.size()) continue;
        const Reading reading = RtfTables().documentCode.EnvironmentTextReading(name);
        if (reading == Reading::kAsTex) continue;
        std::string_view body = kept.substr(begin.size(), close - begin.size());
        // The rest of the opening line (blank, or the environment's option
        // list) is no line of the listing.
        if (const std::size_t lineEnd = body.find('\n'); lineEnd != std::string_view::npos) {
            const std::string_view opening = asciitext::TrimView(body.substr(0, lineEnd));
            if (opening.empty() || (opening.starts_with('[') && opening.ends_with(']'))) body.remove_prefix(lineEnd + 1);
        }
        while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.remove_suffix(1);
        const std::string listing = " " + VerbatimLines(body);
        // What the lines typeset is their text read as TeX (the
        // environment's options are no part of it).
        const std::string typeset = "\\QTO{" + name + "}{" + begin + "\n" + std::string(body) + "\\end{" + name + "}}";
        const std::string replacement = (reading == Reading::kListingAndTypeset ? typeset : std::string()) + listing;
        text.replace(at, end - at, replacement);
        at += replacement.size() - 1;
    }
}

}  // namespace

std::string RtfExpandDocumentMacros(const std::string& tex)
{
    std::string expanded = tex;
    if (!RtfTables().macros.Expand(expanded) || expanded == tex || filtercore::HoldsConditional(expanded)) return tex;
    return "\\QEXP{" + expanded + "}";
}

namespace {

void PutParagraph(const char* text)
{
    {
        try {
            // The reader's short displays (\EQN{body}{label}) in the full
            // form the command table reads; the tree points into this copy
            // only while the paragraph is added.
            std::string full(text);
            // The title block a class sets itself as the document begins
            // (a document whose first paragraph gives no title of its
            // own): a paragraph before the first.
            if (!RtfTables().titleBlockAsked && RtfTables().documentCode.IsReset()) {
                RtfTables().titleBlockAsked = true;
                RtfTables().documentCode.NoteFrontMatter(full);
                if (auto title = RtfTables().documentCode.ClassTitleBlock()) {
                    KeptFootnotesAsNotes(*title);
                    PutParagraph(("038<p type=\"texpara\" tag=\"Body Text\" >" + CharactersAsKept(*title)).c_str());
                }
            }
            // What the class's and packages' \AtBeginDocument code prints
            // (an exam's header line) leads the first paragraph after the
            // front matter (whose date it may print).
            if (!RtfTables().documentBegun && RtfTables().documentCode.IsReset() && !RtfTables().documentCode.NoteFrontMatter(full)) {
                RtfTables().documentBegun = true;
                const auto header = RtfTables().documentCode.Evaluator().BeginDocument();
                const std::size_t open = full.find('>');
                if (header && !header->empty() && header->find_first_of("\\${}") == std::string::npos && open != std::string::npos)
                    full.insert(open + 1, *header + " ");
            }
            // An inline listing is its characters, not TeX read from them.
            KeptInlineListingsAsVerbatim(full);
            // So is a URL's ("%" and "$" in it are characters).
            KeptUrlsAsCharacters(full, [](std::string_view name) { return RtfTables().documentCode.ReadsUrl("\\" + std::string(name)); });
            // A command of the document's own that makes a footnote makes a note.
            filtercore::KeptCallsAsFootnotes(full, RtfTables().macros);
            // amsrefs' citations (\cite{k}*{note}, \cites) are the editor's.
            if (filtercore::LoadsAmsrefs(RtfTables().packageLines)) filtercore::AmsrefsCitationsAsEditors(full);
            // A verbatim environment inside kept text (a listing in a kept
            // minipage) prints its lines as they stand: set aside while the
            // text is prepared, put back before it is read.
            const std::vector<std::string> keptLines = std::string_view(text, std::strcspn(text, ">")).find("tag=\"verbatim") ==
                                                               std::string_view::npos
                                                           ? SetKeptVerbatimAsideInToken(full)
                                                           : std::vector<std::string>();
            // A footnote of kept text is a note, as the reader makes one
            // of the document's text.
            if (std::string_view(text, std::strcspn(text, ">")).find("tag=\"verbatim") == std::string_view::npos)
                KeptFootnotesAsNotes(full);
            filtercore::ExpandShortEquations(full);
            // A package's command called with signs after its name (\ex.)
            // takes them, and the rest of its paragraph when its code reads that.
            if (RtfTables().documentCode.IsReset()) filtercore::JoinDelimitedCalls(full, RtfTables().documentCode);
            // A saved box prints where it is used, not where it is saved.
            if (RtfTables().documentCode.IsReset()) RtfTables().documentCode.PlaceSavedBoxes(full);
            // A register's value printed with \the (\the\textwidth) is the
            // value the class's code gave it.
            if (RtfTables().documentCode.IsReset() && full.find("\\QTO{the}") != std::string::npos)
                filtercore::PrintKeptRegisterValues(full, RtfTables().documentCode.Evaluator());
            // An equation object links nowhere: numbered cases whose words
            // refer to a number stay text.
            filtercore::KeptDisplaysAsEquations(full, false,
                                                full.find("\\(") == std::string::npos || !RtfTables().documentCode.Redefines("\\("));
            // A table the reader kept as written is set as a table, as is an
            // environment of the document's packages that opens a tabular.
            filtercore::KeptTablesAsTables(
                full, [](std::string_view name) { return RtfTables().documentCode.EnvironmentOpensTabular(name); },
                &RtfTables().documentCode, &RtfTables().macros);
            // A comment environment TeX skips (its verbatim lines too).
            filtercore::DropDiscardedEnvironments(full, RtfTables().packageLines, RtfTables().preamble);
            // A comment line in kept text prints nothing.
            filtercore::DropCommentLines(full);
            // A class's or package's own command or environment the reader
            // kept prints what its code prints (a question part's label).
            if (RtfTables().documentCode.IsReset() &&
                std::string_view(text, std::strcspn(text, ">")).find("tag=\"verbatim") == std::string_view::npos)
                PrintKeptClassCalls(full);
            // A tabular in what those calls printed (its column format
            // made by a call before it) is set as a table too.
            filtercore::KeptTablesAsTables(full);
            // The arguments a class's or package's own command or
            // environment takes and does not print show nothing.
            // (A verbatim paragraph's lines are characters.)
            if (RtfTables().documentCode.IsReset() &&
                std::string_view(text, std::strcspn(text, ">")).find("tag=\"verbatim") == std::string_view::npos)
                filtercore::DropUnprintedKeptArguments(full, RtfTables().documentCode);
            KeptListingsAsVerbatim(full);
            KeptVerbatimAsLines(full);
            // A loop over a list written out (a picture's labels at each
            // anchor) prints its body once per item.
            filtercore::WriteOutPlainLoops(full);
            // Letters the author wrote as TeX (na\"\i ve, \ae) are RTF's characters.
            filtercore::TextAccentsAsCharacters(full);
            // Numbered in document order: each numbered row gets its number.
            RtfTables().numbers.NumberToken(full);
            PutKeptVerbatimLines(full, keptLines);
            // A definition in the body serves the equation objects as one in
            // the preamble does (verbatim text defines nothing).
            const std::string_view header(text, std::strcspn(text, ">"));
            std::string expanded;
            if (std::string_view(text).find("tag=\"verbatim") == std::string_view::npos) {
                expanded = full;
                ReadInOrder(expanded, RtfTables().macros);
                filtercore::TextAccentsAsCharacters(expanded);  // those of the expansions
            } else if (header.find("tag=\"verbatim") == std::string_view::npos) {
                expanded = full;
                ExpandKeptCommands(expanded, RtfTables().macros);
            }
            if (!expanded.empty()) {
                ExpandMacrosInLabels(expanded);
                if (HoldsMacrosAsWritten(header) && header.size() < expanded.size())
                    expanded = expanded.substr(0, header.size() + 1) + RtfExpandDocumentMacros(expanded.substr(header.size() + 1));
            }
            // A style whose group runs past the paragraph is read as the
            // style over the rest of it.
            filtercore::CloseOpenGroups(full);
            if (!expanded.empty()) filtercore::CloseOpenGroups(expanded);
            Parser parser;
            Composite* tree = nullptr;
            try {
                // An expansion the reader cannot read leaves the kept commands as they were.
                if (!expanded.empty() && expanded != full) tree = parser.Parse(expanded.c_str());
            } catch (const std::exception&) {
                tree = nullptr;
            }
            Parser asKept;
            Composite* added = tree ? tree : asKept.Parse(full.c_str());
            if (added && !RtfTables().numbers.TheoremNumber().empty())
                RtfTables().theoremNumbers[added] = RtfTables().numbers.TheoremNumber();
            RtfAddTokenTree(added);
        } catch (const std::exception&) {
            // A paragraph that cannot be read keeps its place as the text
            // after its header, so that nothing of the document is lost.
            const char* body = std::strchr(text, '>');
            RtfAddTokenTree(nullptr);
            S().root->AddChild(new KeyValueNode(kUnreadName, body ? body + 1 : text));
        }
    }
}

}  // namespace

int RtfPutToken(ByteBuffer* token, int, int)
{
    if (!token) return 1;
    const char* text = token->LockRead();
    if (text) {
        // The first paragraph's header serves the closing words of the
        // class's \AtEndDocument code as a paragraph of their own.
        if (RtfTables().firstHeader.empty())
            RtfTables().firstHeader = std::string(text, std::strcspn(text, ">") + (std::strchr(text, '>') ? 1 : 0));
        PutParagraph(text);
        token->UnlockRead();
    }
    return 1;
}

int RtfCloseOutput(int*)
{
    // A file that could not be written is a failed export (negative), not
    // a success; a cancel is not a failure.
    int result = 1;
    // What the \AtEndDocument code prints (the notes a class collected)
    // comes after the last paragraph.
    if (RtfTables().documentCode.IsReset() && RtfTables().firstHeader.find('>') != std::string::npos)
        if (const auto closing = RtfTables().documentCode.Evaluator().EndDocument();
            closing && !closing->empty() && closing->find_first_of("\\${}") == std::string::npos)
            PutParagraph((RtfTables().firstHeader + *closing).c_str());
    if (RtfWriterFinish()) {
        WriteText(RtfDocumentEnd());
        if (!CloseOutputFile()) result = -1;
    }
    RtfWriterEnd();
    return result;
}

// ------------------------------------------------------------ document writer

void RtfSetEscapeTest(EscapeTest test) { S().escape = test; }

bool RtfWriterBegin(ProgressCallback callback)
{
    ExportState& s = S();
    s.progress = callback;
    RtfTables().numbers.Begin("", "");
    RtfTables().theoremNumbers.clear();
    s.root = std::make_unique<Composite>("<DOCUMENT>");
    // Without the equation library the export goes on: formulas are then
    // written as pictures alone.
    RtfLoadEquationLibrary();
    return true;
}

const char* RtfDocumentStart() { return "{\\rtf\\ansi "; }
const char* RtfDocumentEnd() { return "}"; }

void RtfAddTokenTree(Composite* tree)
{
    ExportState& s = S();
    if (!s.root) s.root = std::make_unique<Composite>("<DOCUMENT>");
    if (!tree) return;
    s.root->AddChild(tree);
    FlattenMath(tree);
    RtfConvertFrames(tree);
}

bool RtfWriterFinish()
{
    ExportState& s = S();
    if (!s.root) s.root = std::make_unique<Composite>("<DOCUMENT>");
    Report("Preparing document ...");
    RtfHoldTitleBlock(s.root.get(), RtfTables().preamble);
    RtfBuildEnvironments(s.root.get());
    RtfRestructureNotes(s.root.get());
    RtfBuildTableNodes(s.root.get());
    Report("Writing document ...");
    const RtfTableState& t = RtfTables();
    WriteText(t.fontTable + t.colourTable + t.styleSheet + "\\ftnbj\n");
    std::string lists, overrides;
    RtfBuildListTables(s.root.get(), lists, overrides);
    WriteText(lists);
    WriteText(overrides);
    s.listCounter = 0;
    const int count = s.root->Count();
    for (int n = 1; n <= count; ++n) {
        if (s.escape && s.escape()) {
            Report(kCancelledText);
            DiscardOutput();
            s.root.reset();
            return false;
        }
        Report(kWritingParagraphText + std::to_string(n) + "/" + std::to_string(count) + ". " + kPressEscText);
        const Node* child = s.root->ChildAt(n);
        if (const auto* environment = dynamic_cast<const EnvironmentNode*>(child)) RtfWriteEnvironment(environment, 0);
        else if (const auto* paragraph = dynamic_cast<const Composite*>(child); paragraph && !dynamic_cast<const ItemNode*>(child))
            RtfWriteParagraph(paragraph);
        else if (const auto* unread = dynamic_cast<const KeyValueNode*>(child); unread && unread->Name() == kUnreadName)
            WriteUnreadParagraph(unread->Value());
    }
    return true;
}

void RtfWriterEnd()
{
    ExportState& s = S();
    s.root.reset();
    RtfDropTitleBlock();
    RtfReleaseEquationLibrary();
    // An export that was never finished leaves no file behind.
    DiscardOutput();
}

// ------------------------------------------------------------ paragraphs

void FlattenMath(Composite* node)
{
    if (!node) return;
    for (int n = 1; n <= node->Count(); ++n) {
        auto* child = dynamic_cast<Composite*>(node->ChildAt(n));
        if (!child) continue;
        if (child->Name() == "INLINE MATH") node->ReplaceChild(n, new KeyValueNode("FLATMATH", "$" + GetSourceText(child) + "$"));
        else if (child->Name() == "\\EQN" || child->Name() == "\\MATRIX")
            node->ReplaceChild(n, new KeyValueNode("FLATMATH", child->Name() + GetSourceText(child)));
        else FlattenMath(child);
    }
}

void RtfWriteParagraph(const Composite* paragraph)
{
    std::string out;
    out.reserve(30000);
    AppendParagraph(paragraph, true, out);
    WriteText(out);
}

void RtfWriteItemParagraph(const Composite* paragraph)
{
    std::string out;
    out.reserve(30000);
    out += "{";
    const std::string& style = StyleTextOf(ParagraphTag(paragraph));
    if (const auto* text = dynamic_cast<const Composite*>(paragraph->ChildAt(5))) RtfWriteContent(text, FontSizeOf(style), out);
    out += "\\par}\n";
    WriteText(out);
}

void RtfParagraphToBuffer(const Composite* paragraph, std::string& out) { AppendParagraph(paragraph, false, out); }

void RtfWriteTextItem(const Node* item, int fontSize, std::string& out) { WriteTextItem(item, fontSize, out); }

void RtfWriteKeptTextItem(const Node* item, std::string& out)
{
    const KeptTextInside inside;
    WriteTextItem(item, 0, out);
}

void RtfWriteContent(const Node* node, int fontSize, std::string& out)
{
    const auto* c = dynamic_cast<const Composite*>(node);
    if (!c) return;
    if (out.capacity() - out.size() < 1000) out.reserve(out.capacity() * 2);
    const std::string& name = c->Name();
    if (name == "TEXT") {
        // LaTeX's dashes: "---" and "--" are one character each (written as
        // hyphens, they glue the words around them into one).
        const auto& children = c->Children();
        const auto isHyphen = [&children](std::size_t at) {
            const auto* ch = at < children.size() ? dynamic_cast<const CharNode*>(children[at]) : nullptr;
            return ch && ch->Char() == '-';
        };
        for (std::size_t i = 0; i < children.size(); ++i) {
            std::size_t run = 0;
            while (run < 3 && isHyphen(i + run)) ++run;
            std::size_t last = i;
            if (run >= 2) {
                out += run == 3 ? "\\emdash " : "\\endash ";
                i += run - 1;
            } else if (const Composite* length = HorizontalSpaceLength(children, i, last); last > i) {
                WriteHorizontalSpace(length, out);
                i = last;
            } else if (EndsWithXspace(children[i])) {
                WriteTextItem(children[i], fontSize, out);
                if (XspaceSetsBlank(i + 1 < children.size() ? children[i + 1] : nullptr)) out += ' ';
            } else {
                WriteTextItem(children[i], fontSize, out);
                // A command that takes a length, kept alone (\\raise,
                // \\lower): the length after it is no text. One kept with its
                // length (\\hskip 2em) has none after it: what follows is text.
                const auto* kept = dynamic_cast<const Composite*>(children[i]);
                bool blank = false;
                if (kept && kept->Name() == "\\QTO" && TakesDimension("\\" + RtfKeptCommandName(kept)) &&
                    !KeptLengthAssignment(kept, blank))
                    i = SkipDimension(children, i + 1, RtfKeptCommandName(kept) == "penalty") - 1;
            }
        }
    } else if (name == "\\QTR") {
        out += "{" + StyleTextOf(RtfKeptCommandName(c));
        ContentOfArgument(c, 2, out);
        out += "}";
    } else if (name == "\\texttt") {
        // As the reader's \QTR{tt}{...}: met in a document macro's expansion.
        out += "{" + StyleTextOf("tt");
        ContentOfArgument(c, 1, out);
        out += "}";
    } else if (name == "\\QTSN") {
        const auto* a1 = dynamic_cast<const Composite*>(c->ChildAt(1));
        const auto* first = a1 ? dynamic_cast<const CharNode*>(a1->ChildAt(1)) : nullptr;
        const bool ref = first && first->Char() == 'r', eqref = first && first->Char() == 'e';
        if ((ref || eqref) && dynamic_cast<const Composite*>(c->ChildAt(2))) {
            // A reference to an equation prints its number (in parentheses
            // for \eqref); one to anything else its label, as before, unless
            // code of the class or a package sets that label.
            std::string key;
            ContentOfArgument(c, 2, key);
            // A label the class's or a package's code sets prints what TeX's
            // earlier run wrote for it to the .aux.
            const std::string* number = RtfTables().numbers.LabelNumber(key);
            // A key the paragraph's reading took apart (full_one: its "_" a
            // subscript) is the label its source text names.
            if (!number) {
                std::string source = GetSourceText(c->ChildAt(2));
                if (source.size() >= 2 && source.front() == '{' && source.back() == '}') source = source.substr(1, source.size() - 2);
                if ((number = RtfTables().numbers.LabelNumber(source)) == nullptr && !source.empty()) key = source;
            }
            const std::optional<std::string> set = number || !ref || !RtfTables().documentCode.IsReset()
                                                       ? std::nullopt
                                                       : RtfTables().documentCode.LabelText(key);
            if (number) out += (eqref ? "(" : "") + VerbatimText(*number, false) + (eqref ? ")" : "");
            else if (set) out += VerbatimText(*set, false);
            else if (ref) out += key;
        }
    } else if (name == "\\QCITE") {
        if (dynamic_cast<const Composite*>(c->ChildAt(3))) {
            out += "[";
            ContentOfArgument(c, 3, out);
            // The citation's note ("p. 3") is the writer's own text.
            if (const auto* note = dynamic_cast<const Composite*>(c->ChildAt(2)); note && note->Count() > 0) {
                out += ", ";
                ContentOfArgument(c, 2, out);
            }
            out += "]";
        }
    } else if (const auto* table = dynamic_cast<const TableNode*>(c)) {
        RtfWriteTable(table, out);
    } else if (name == "\\QTO" && RtfWriteKeptFrontMatter(c, RtfKeptCommandName(c), out)) {
        // Front matter: written here, or held for the \\maketitle.
    } else if (name == "\\maketitle") {
        RtfWriteTitleBlock(out);
    } else if (name == "\\QTO" && filtercore::DiscardedEnvironment(RtfKeptCommandName(c), RtfTables().packageLines, RtfTables().preamble)) {
        // A comment environment: TeX skips its lines.
    } else if (bool blank = false; name == "\\QTO" && KeptLengthAssignment(c, blank)) {
        // A length assigned or skipped (\parindent 0pt, \vskip 2mm) sets no
        // text; a wide horizontal space sets a blank.
        if (blank) out += " ";
    } else if (name == "\\QTO" && WriteNamerefTitle(c, out)) {
        // hyperref's \nameref: the title of the label's heading.
    } else if (name == "\\QTO" && RtfKeptCommandName(c) == "footnotemark") {
        // A note mark kept with the number TeX computes for it
        // (\footnotemark[\value{footnote}]): its argument is no text.
    } else if (name == "\\QTO" || name == "\\CELL" || name == "\\QTv" || name == "\\QTvs") {
        // Verbatim text arrives as its counted bytes, not as a composite.
        const std::string kept = name == "\\QTO" ? RtfKeptCommandName(c) : std::string();
        const auto* content = dynamic_cast<const Composite*>(c->ChildAt(2));
        if (const auto* verbatim = dynamic_cast<const KeyValueNode*>(c->ChildAt(2)); verbatim && name != "\\QTO")
            out += VerbatimText(verbatim->Value(), name == "\\QTvs");
        else if (content && kept == "picture") WritePictureText(content, false, out);
        else if (content && (kept == "hbox" || kept == "vbox" || kept == "vtop")) WriteBoxText(content, out);
        else if (content && (kept == "textsuperscript" || kept == "textsubscript")) {
            // A raised or lowered word (an ordinal's "th", a note's mark) keeps
            // its place off the line, as TeX sets it.
            out += kept == "textsuperscript" ? "{\\super " : "{\\sub ";
            WriteExpansion(content, out);
            out += "}";
        } else if (content && name == "\\QTO") {
            // A theorem declared by a package the reader does not know
            // (thmtools) is headed by its title, as LaTeX heads it.
            if (const auto title = filtercore::DeclaredTheoremTitle(RtfTables().preamble, kept))
                out += "{\\b " + RtfEncodeText(*title) + ".} ";
            // The theorem package's proof (an AMS class, or amsthm) is
            // headed "Proof." in italics, or by the title its optional
            // argument gives.
            else if (kept == "proof" && filtercore::ProofsHeaded(RtfTables().classLine, RtfTables().packageLines)) {
                std::string text;
                WriteExpansion(content, text);
                std::string head = "Proof";
                const std::size_t from = text.find_first_not_of(" \r\n");
                if (from != std::string::npos && text[from] == '[') {
                    const std::size_t close = text.find(']', from);
                    if (close != std::string::npos) {
                        head = text.substr(from + 1, close - from - 1);
                        text.erase(0, close + 1);
                    }
                }
                out += "{\\i " + head + ".} " + text;
                return;
            }
            WriteExpansion(content, out);  // a command the writer does not know: its groups' text, as TeX prints it
        } else if (content && name == "\\CELL") {
            // A cell holds its LaTeX as written (a kept table's): the groups
            // after a command the writer does not know are text TeX prints.
            WriteExpansion(content, out);
        } else ContentOfArgument(c, 2, out);
    } else if (name == "\\HREF" || name == "\\HYPERDEF") {
        // A link keeps its text (the target has no place in the running text).
        ContentOfArgument(c, 3, out);
    } else if (name == "\\HYPERLINK" || name == "\\HYPERTARGET" || name == "\\HREFTOLABEL") {
        ContentOfArgument(c, 2, out);
    } else if (name == "\\FOOTNOTE") {
        WriteNote(dynamic_cast<const Composite*>(c->ChildAt(3)), out);
    } else if (name == "\\marginpar") {
        WriteNote(dynamic_cast<const Composite*>(c->ChildAt(1)), out);
    } else if (name == "\\CustomNote") {
        WriteNote(dynamic_cast<const Composite*>(c->ChildAt(2)), out);
    } else if (name == "\\TEXTsymbol") {
        const auto* arg = dynamic_cast<const Composite*>(c->ChildAt(1));
        if (!arg) return;
        const Node* first = arg->ChildAt(1);
        std::string key = NameOf(first);
        if (const auto* cn = dynamic_cast<const CharNode*>(first)) key = std::string(1, static_cast<char>(cn->Char()));
        if (key == "\\backslash") out += "\\\\";
        if (key == "<" || key == ">") out += key;
        if (key == "\\vert") out += "|";
    } else if (name == "\\symbol") {
        const auto* kv = dynamic_cast<const KeyValueNode*>(c->ChildAt(1));
        if (kv && kv->Value() == "94") out += "^";
        if (kv && kv->Value() == "126") out += "~";
    } else if (name == "\\underline") {
        if (dynamic_cast<const Composite*>(c->ChildAt(1))) {
            out += "{\\ul ";
            ContentOfArgument(c, 1, out);
            out += "}";
        }
    } else if (name == "\\hspace") {
        // Met alone: a starred one's length is the group after it, which
        // the loops over a text's items read (HorizontalSpaceLength).
        const auto* length = dynamic_cast<const Composite*>(c->ChildAt(1));
        WriteHorizontalSpace(length, out);
    } else if (name == "\\quad") {
        out += " ";
    } else if (name == "\\qquad") {
        out += "  ";
    } else if (name == "\\medskip" || name == "\\bigskip" || name == "\\smallskip") {
        const char* space = name == "\\medskip" ? "200" : name == "\\bigskip" ? "260" : "140";
        out += std::string("\n{\\pard\\sb") + space + "\\par}\n";
    } else if (name == "\\newline") {
        // The command table gives \newline an argument: without braces that
        // is the next word's first letter, which must not be lost.
        out += "\\line ";
        ContentOfArgument(c, 1, out);
    } else if (name == "\\linebreak") {
        // LaTeX's \linebreak ends the line where it stands: the words
        // around it are two, never one.
        out += "\\line ";
    } else if (name == "\\ZKSHYPERREF" || name == "\\text" || name == "\\mbox" || name == "\\fbox") {
        // A box prints its text on the line (\mbox{$*$-form}); a frame
        // around it has no place in the running text.
        ContentOfArgument(c, 1, out);
    } else if (name == "\\QEXP") {
        if (const auto* content = dynamic_cast<const Composite*>(c->ChildAt(1))) WriteExpansion(content, out);
    } else if (name == "group" && S().keptText > 0) {
        // A group of kept text (\textsf{cases} of a macro in a title's
        // note): TeX prints its text.
        WriteExpansion(c, out);
    } else if (name == "\\multicolumn") {
        // A spanning cell of a table kept as TeX: its text (its span and
        // column format print nothing).
        ContentOfArgument(c, 3, out);
    } else if (name == "\\U") {
        const Node* arg = c->ChildAt(1);
        const auto* kv = dynamic_cast<const KeyValueNode*>(arg);
        const std::string& value = kv ? kv->Value() : std::string();
        const std::string& key = NameOf(arg);
        // One hexadecimal digit is written as two: "\\'" reads exactly two.
        if (key == "DIGITS") out += "{\\'" + (value.size() == 1 ? "0" + value : value) + "}";
        else if (key == "HEX") out += "\\uc0\\u" + value + " ";
        else out += "[" + value + "]";
    } else if (c->Count() == 0) {
        if (const char* text = SimpleCommandText(name)) out += text;
        else if (const std::uint32_t character = TextSymbolCharacter(name)) out += "\\uc0\\u" + std::to_string(character) + " ";
    }
}

// ------------------------------------------------------------ environments

namespace {

std::string TagTypeOf(const std::string& tag)
{
    const char* type = GetProperty(FindTagSection(tag), "TAG_TYPE");
    return type ? type : "";
}

void WriteTheorem(const EnvironmentNode* environment)
{
    const std::string& tag = environment->Tag();
    const StyleSection* section = FindTagSection(tag);
    const auto property = [section](const char* key) {
        const char* value = GetProperty(section, key);
        return std::string(value ? value : "");
    };
    RtfTableState& t = RtfTables();
    std::string out = "{" + StyleTextOf(tag) + "{";
    out += t.fontIndex[property("LEADIN_FONT_FACE")];
    out += "\\fs" + std::to_string(2 * std::atoi(property("FONT_SIZE").c_str())) + " ";
    out += t.colourIndex[property("FONT_COLOR")];
    if (property("FONT_WEIGHT") == "700") out += "\\b ";
    std::string head = property("TAG_LEADIN");
    // A numbered theorem's head prints its number after the title.
    if (const auto number = environment->Count() >= 2 ? t.theoremNumbers.find(environment->ChildAt(2)) : t.theoremNumbers.end();
        number != t.theoremNumbers.end() && !head.empty())
        head += " " + number->second;
    out += " " + RtfEncodeText(head) + " }";
    WriteText(out);
    RtfWriteChildren(environment->Children(), 1);
    WriteText("}");
}

void WriteItem(const ItemNode* item, const std::string& indent, const std::string& itemText, int level)
{
    const auto writeChild = [level](const Node* child) {
        const std::string& name = NameOf(child);
        if (name == "<PARAGRAPH>") RtfWriteItemParagraph(static_cast<const Composite*>(child));
        else if (const auto* environment = dynamic_cast<const EnvironmentNode*>(child)) RtfWriteEnvironment(environment, level + 1);
    };
    if (item->Count() < 2) return;
    WriteText("\\pard\\fi-360" + indent + itemText);
    if (const auto* leadIn = dynamic_cast<const Composite*>(item->ChildAt(1))) {
        std::string label;
        AppendLabel(dynamic_cast<const Composite*>(leadIn->ChildAt(1)), label);
        WriteText(label);
    }
    writeChild(item->ChildAt(2));
    for (int n = 3; n <= item->Count(); ++n) {
        WriteText("\\pard" + indent);
        writeChild(item->ChildAt(n));
    }
}

void WriteList(const EnvironmentNode* environment, int level)
{
    ExportState& s = S();
    static const char* const kIndents[] = {"\\li360", "\\li720", "\\li1080", "\\li1440"};
    const std::string indent = level >= 0 && level < 4 ? kIndents[level] : "";
    const std::string& tag = environment->Tag();
    if ((tag == "enumerate" || tag == "itemize") && level == 0) s.listText = "\\ls" + std::to_string(++s.listCounter);
    std::string itemText = s.listText;
    if (level >= 1 && level <= 3) itemText += "\\ilvl" + std::to_string(level);
    itemText += "\n";
    for (int n = 2; n <= environment->Count(); ++n) {
        const Node* child = environment->ChildAt(n);
        if (const auto* item = dynamic_cast<const ItemNode*>(child)) WriteItem(item, indent, itemText, level);
        else if (const auto* paragraph = dynamic_cast<const Composite*>(child)) RtfWriteParagraph(paragraph);
    }
}

// Twips a cell needs: 120 a character, 100 for each level of grouping.
int CellEstimate(const Node* node)
{
    // A table in a cell is as wide as its columns side by side, each as
    // wide as its widest cell: not all its text in one line.
    if (const auto* table = dynamic_cast<const TableNode*>(node)) {
        const auto* rows = dynamic_cast<const Composite*>(table->ChildAt(1));
        int width = 100;
        for (int j = 1; j <= table->Columns(); ++j) {
            int column = 0;
            for (int i = 1; rows && i <= rows->Count(); ++i)
                if (const auto* row = dynamic_cast<const Composite*>(rows->ChildAt(i)))
                    column = std::max(column, CellEstimate(row->ChildAt(j)));
            width += column;
        }
        return width;
    }
    const auto* c = dynamic_cast<const Composite*>(node);
    // Verbatim text (\verb|\TimedFailures|) is as wide as its characters.
    if (const auto* verbatim = dynamic_cast<const KeyValueNode*>(node))
        return 120 * static_cast<int>(std::min<std::size_t>(verbatim->Value().size(), 100));
    if (!c) return 100;
    int estimate = 100;
    for (const Node* child : c->Children())
        estimate += dynamic_cast<const Composite*>(child) || dynamic_cast<const KeyValueNode*>(child) ? CellEstimate(child) : 120;
    return estimate;
}

int NextListIdentifier()
{
    unsigned long& r = S().random;
    r = r * 1103515245UL + 12345UL;
    return static_cast<int>((r / 65536UL) % 32768UL);
}

std::string ListTemplate(bool enumerate)
{
    struct Level {
        int bulletN;
        const char* bulletT;
        const char* bulletU;
        const char* bulletF;
        int enumN;
        const char* enumT;
        const char* enumU;
        int indent;
    };
    static const Level kLevels[9] = {
        {0, "\\'01\\u-3913 ?", "", "\\f1", 0, "\\'02\\'00)", "\\'01", 360},
        {4, "\\'01o", "", "\\f1", 4, "\\'02\\'01)", "\\'01", 720},
        {2, "\\'01\\u-3929 ?", "", "\\f1", 2, "\\'02\\'02)", "\\'01", 1080},
        {0, "\\'01\\u-3913 ?", "", "\\f1", 0, "\\'03(\\'03)", "\\'02", 1440},
        {4, "\\'01\\u-3913 ?", "", "\\f1", 4, "\\'03(\\'04)", "\\'02", 1800},
        {2, "\\'03(\\'05)", "\\'02", "", 2, "\\'03(\\'05)", "\\'02", 2160},
        {0, "\\'02\\'06.", "\\'01", "", 0, "\\'02\\'06.", "\\'01", 2520},
        {4, "\\'02\\'07.", "\\'01", "", 4, "\\'02\\'07.", "\\'01", 2880},
        {2, "\\'02\\'08.", "\\'01", "", 2, "\\'02\\'08.", "\\'01", 3240},
    };
    std::string out;
    for (const Level& l : kLevels) {
        const std::string indent = std::to_string(l.indent);
        out += "{\\listlevel\\levelnfc" + std::to_string(enumerate ? l.enumN : l.bulletN) +
               "\\leveljc0\\levelfollow0\\levelstartat1\\levelspace0\\levelindent0{\\leveltext" + (enumerate ? l.enumT : l.bulletT) +
               ";}{\\levelnumbers" + (enumerate ? l.enumU : l.bulletU) + ";}" + (enumerate ? "" : l.bulletF) + "\\fi-360\\li" + indent +
               "\\jclisttab\\tx" + indent + " }\n";
    }
    return out + "{\\listname ;}\\listid";
}

void CollectLists(const Node* node, bool insideList, int& count, std::string& lists, std::string& overrides)
{
    const auto* c = dynamic_cast<const Composite*>(node);
    if (!c) return;
    if (const auto* environment = dynamic_cast<const EnvironmentNode*>(c)) {
        const std::string type = TagTypeOf(environment->Tag());
        if (type != "LISTENV" && type != "BIBENV") {
            insideList = false;
        } else if (!insideList) {
            ++count;
            lists += "{\\list\\listtemplateid" + std::to_string(NextListIdentifier()) + "\n";
            lists += ListTemplate(environment->Tag() == "enumerate");
            const std::string id = std::to_string(NextListIdentifier());
            lists += id + "}\n";
            overrides += "{\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + std::to_string(count) + "}\n";
            insideList = true;
        }
    }
    for (const Node* child : c->Children()) CollectLists(child, insideList, count, lists, overrides);
}

}  // namespace

void RtfBuildListTables(const Composite* root, std::string& lists, std::string& overrides)
{
    lists = "{\\*\\listtable\n";
    overrides = "{\\*\\listoverridetable\n";
    int count = 0;
    CollectLists(root, false, count, lists, overrides);
    lists += "}\n";
    overrides += "}\n";
}

void RtfWriteEnvironment(const EnvironmentNode* environment, int level)
{
    const std::string type = TagTypeOf(environment->Tag());
    if (type == "LISTENV" || type == "BIBENV") WriteList(environment, level);
    else if (type == "FIELD" || type == "PARA") RtfWriteChildren(environment->Children(), 1);
    else WriteTheorem(environment);
}

void RtfWriteChildren(const std::vector<Node*>& children, std::size_t from)
{
    for (std::size_t i = from; i < children.size(); ++i) {
        const Node* child = children[i];
        if (const auto* environment = dynamic_cast<const EnvironmentNode*>(child)) RtfWriteEnvironment(environment, 0);
        else if (dynamic_cast<const ItemNode*>(child)) continue;
        else if (const auto* paragraph = dynamic_cast<const Composite*>(child)) RtfWriteParagraph(paragraph);
    }
}

namespace {

// The text a column's format sets before (">{...}", field 4 of its
// group) or after ("<{...}", field 5) every cell of the column; null without.
const Node* ColumnText(const TableNode* table, int column, int field)
{
    const Composite* formats = table->ColumnFormats();
    const auto* group = formats ? dynamic_cast<const Composite*>(formats->ChildAt(column)) : nullptr;
    if (!group) return nullptr;
    int at = 0;
    for (const Node* child : group->Children()) {
        if (const auto* ch = dynamic_cast<const CharNode*>(child); ch && ch->Char() == ',') ++at;
        const auto* braced = dynamic_cast<const Composite*>(child);
        if (at == field && braced && braced->Name() == "group") return braced->ChildAt(1);
    }
    return nullptr;
}

// The text of a node of a column format as written (a width: "1.95in",
// "0.9\textwidth").
void AppendFormatText(const Node* node, std::string& out)
{
    if (const auto* ch = dynamic_cast<const CharNode*>(node)) out += static_cast<char>(ch->Char());
    const auto* c = dynamic_cast<const Composite*>(node);
    if (!c) return;
    if (c->Name() != "group" && c->Name() != "TEXT") out += c->Name();
    for (const Node* child : c->Children()) AppendFormatText(child, out);
}

// The width in twips a column's format declares (p{1.95in}, m{0.3\textwidth}:
// field 3 of its group), the text's width standing for \textwidth and its
// kin; 0 without one.
int DeclaredColumnWidth(const TableNode* table, int column, long textWidth)
{
    const Composite* formats = table->ColumnFormats();
    const auto* group = formats ? dynamic_cast<const Composite*>(formats->ChildAt(column)) : nullptr;
    if (!group) return 0;
    int at = 0;
    bool parbox = false;  // after p, m or b
    for (const Node* child : group->Children()) {
        const auto* ch = dynamic_cast<const CharNode*>(child);
        if (ch && ch->Char() == ',') ++at;
        if (at != 3) continue;
        if (ch) {
            parbox = ch->Char() == 'p' || ch->Char() == 'm' || ch->Char() == 'b';
            continue;
        }
        const auto* braced = dynamic_cast<const Composite*>(child);
        if (!parbox || !braced || braced->Name() != "group") continue;
        std::string width;
        AppendFormatText(braced, width);
        texunits::Length length;
        if (texunits::ReadLength(width, length) && texunits::IsAbsolute(length.unit))
            // Twips are twentieths of a big point (1/72 in), TeX's points 1/72.27 in.
            return static_cast<int>(std::lround(
                std::clamp(length.value * texunits::Points(length.unit) / texunits::Points(texunits::kBp) * 20.0, 0.0, 20000.0)));
        for (const std::string_view whole : {"\\textwidth", "\\linewidth", "\\columnwidth", "\\hsize"}) {
            const std::size_t named = width.find(whole);
            if (named == std::string::npos || width.find_first_not_of(" ", named + whole.size()) != std::string::npos) continue;
            const std::string factor = width.substr(0, named);
            const double share = factor.find_first_not_of(" ") == std::string::npos ? 1.0 : std::atof(factor.c_str());
            return static_cast<int>(std::clamp(share, 0.0, 1.0) * static_cast<double>(textWidth));
        }
        return 0;
    }
    return 0;
}

// A cell with a format of its own (\multicolumn) takes none of its column's text.
bool HasOwnFormat(const Node* cell)
{
    const auto* c = dynamic_cast<const Composite*>(cell);
    const auto* format = c ? dynamic_cast<const Composite*>(c->ChildAt(1)) : nullptr;
    return format && format->Count() > 0;
}

}  // namespace

bool RtfAtRowStart(const std::string& out)
{
    // Only a table of its own: a nested table's row starts inside a cell
    // of the table round it.
    return S().tableDepth == 1 && S().rowStartText == &out && out.size() == S().rowStartLength;
}

void RtfWriteTable(const TableNode* table, std::string& out)
{
    // A table inside a table's cell is nested as RTF nests tables (its
    // paragraphs at their depth, its cells and rows ended by \nestcell and
    // \nestrow): written as a table of its own, word processors read its
    // rows as rows of the table around it, or as no table.
    struct Depth {
        Depth() { ++S().tableDepth; }
        ~Depth() { --S().tableDepth; }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;
    } inside;
    const int depth = S().tableDepth;
    const auto* rows = dynamic_cast<const Composite*>(table->ChildAt(1));
    // A table wider than the text of a page (RTF's default: 12240 twips
    // of paper, 1800 of margin each side) is narrowed to it in proportion;
    // wider, readers cut off its last columns.
    constexpr long kTextWidth = 12240 - 2 * 1800;
    std::vector<int> widths;
    long total = 0;
    for (int j = 1; j <= table->Columns(); ++j) {
        // A paragraph column is as wide as its format says; another as its
        // widest cell, estimated.
        int width = DeclaredColumnWidth(table, j, kTextWidth);
        if (width == 0) {
            width = 1000;
            for (int i = 1; rows && i <= rows->Count(); ++i)
                if (const auto* row = dynamic_cast<const Composite*>(rows->ChildAt(i)))
                    width = std::max(width, CellEstimate(row->ChildAt(j)));
            width = std::min(width, 5000);
        }
        widths.push_back(std::max(width, 200));
        total += widths.back();
    }
    // TeX never breaks a row across pages (a tabular is one box): neither
    // may a word processor.
    std::string properties = "\\trowd\\trkeep\\trql";
    long edge = 0;
    for (int width : widths) {
        edge += total > kTextWidth ? width * kTextWidth / total : width;
        properties += "\\cellx" + std::to_string(edge);
    }
    out += "\\par";
    if (depth == 1) out += properties;
    const std::string cellStart = depth == 1 ? "\n\\pard\\intbl " : "\n\\pard\\intbl\\itap" + std::to_string(depth) + " ";
    for (int i = 1; rows && i <= table->Rows(); ++i) {
        const auto* row = dynamic_cast<const Composite*>(rows->ChildAt(i));
        for (int j = 1; j <= table->Columns(); ++j) {
            out += cellStart;
            const Node* cell = row ? row->ChildAt(j) : nullptr;
            const bool columnText = cell && !HasOwnFormat(cell);
            S().rowStartText = j == 1 ? &out : nullptr;
            S().rowStartLength = out.size();
            if (columnText) RtfWriteContent(ColumnText(table, j, 4), 0, out);
            RtfWriteContent(cell, 0, out);
            if (columnText) RtfWriteContent(ColumnText(table, j, 5), 0, out);
            S().rowStartText = nullptr;
            out += depth == 1 ? "\\cell" : "\\nestcell";
        }
        if (depth == 1) out += "\\row\n";
        else out += "{\\*\\nesttableprops" + properties + "\\nestrow}{\\nonesttables\\par}\n";
    }
    // The cell around a nested table goes on at its own depth.
    out += depth == 1 ? "\\pard" : depth == 2 ? "\\pard\\intbl " : "\\pard\\intbl\\itap" + std::to_string(depth - 1) + " ";
}

}  // namespace rtfemit
