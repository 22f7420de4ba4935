/*
 * Keeps one inline object of a text, such as raw TeX, a button, a reference, a citation, a note, a
 * logo or verbatim text, as a code with a name, an option and a body. An object is built from a
 * creation request or read from native text; ReadObject and WriteObject handle the same form and
 * have to change together. LearnPrintedText asks the document what a raw command prints, then
 * PlaceOnLine has MeasureObject choose the shown form and store an extent and a second value in
 * the device's record. Draw and the hit tests use that record and the members measuring left
 * behind, so measuring comes first. MakeRequest, ApplyProperties and the request constructor share
 * one numbering of slots, and labels report changes of their key to the document through Notify.
 */
#include "text/TexButtonNode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "AsciiText.h"
#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DimenDevice.h"
#include "DocumentContext.h"
#include "DrawFacade.h"
#include "EditContext.h"
#include "EngineRequest.h"
#include "LineLayout.h"
#include "ListNodeLayout.h"
#include "ListNode.h"
#include "MarkupText.h"
#include "NodeFactory.h"
#include "OptionSlots.h"
#include "RequestRouting.h"
#include "TextConvert.h"
#include "TextDrawState.h"
#include "TextRun.h"
#include "math/Delimiters.h"
#include "math/MathParts.h"
#include "text/ObjectAppearance.h"
#include "text/ObjectText.h"
#include "FontMetricIds.h"
#include "TagPropertyIds.h"
#include "RequestCodes.h"

using namespace texobj;

namespace {

// Handled in ApplyRequestAt, where words 0 and 1 of the request carry the point to test.
constexpr std::int32_t kReqClick = req::ReqNodeAction121;
// AddToRequest puts this in slot 0, and a modify request is accepted here when its slot 0 holds
// the pair of this number and 1.
constexpr std::int32_t kObjectStructure = 12;
// The table in which ReadObject looks up a label's key. A click on a reference sends the same
// number, written as 60, with the key.
constexpr int kLabelTable = 60;
// The frame of a button's label: mid grey.
constexpr std::int32_t kButtonFrameColour = 0x808080;
// The name class put in each NameKeyRecord made below; the records differ in key, old key and the
// detail sent with them.
constexpr std::int32_t kLabelNameClass = 4;

// The appearance a request carries in its argument 9: owned copies of the
// node's font and box, freed with the request.
struct CarriedAppearance : AttachedAttributes {
    // The font and box pointers of the base point at what these two members own, so they have to
    // live as long as the carried appearance itself.
    std::unique_ptr<FontHandleSet> ownedFont;
    std::unique_ptr<DimenTriple> ownedBox;
};

// The request keeps the pointer as void*, made from an AttachedAttributes*. It therefore has to be
// cast back to that type first and then down to the derived one; deleting the derived type also
// frees the owned font and box.
void DeleteCarriedAppearance(void* pointer) { delete static_cast<CarriedAppearance*>(static_cast<AttachedAttributes*>(pointer)); }

// One row serves three lookups: LabelText finds a label by id, CommandWordOf a word by id, and
// IdOfCommandWord an id by word.
struct IdWord {
    unsigned id;
    const char* word;
    const char* label;
};
// The nine command words and the built-in label texts.
constexpr IdWord kCommandWords[] = {
    {kIdCite, "cite", "cite: "},
    {kIdLabel, "label", "label: "},
    {kIdGlossary, "glossary", "glossary: "},
    {kIdRef, "ref", "ref: "},
    {kIdPageref, "pageref", "pageref: "},
    {kIdNocite, "nocite", "nocite: "},
    {kIdRefStar, "ref*", "ref*: "},
    {kIdPagerefStar, "pageref*", "pageref*: "},
    {kIdAutoref, "autoref", "autoref: "},
};

// Kind number of creation requests -> code and string id.
struct KindEntry {
    // The number in slot 1 of creation and modify requests; ApplyProperties also compares it with
    // literals such as 2, 9, 10 and 14.
    std::int32_t kind;
    // Becomes code_, the member that nearly all later decisions of the node switch on.
    std::int32_t code;
    // Becomes stringId_; 0 stands for an object without a built-in label, whose name comes from
    // the request.
    unsigned id;
    char16_t nameCode;  // the private character whose name a new object takes
};
// A kind without a row, such as 12 or 13, is found by neither lookup. Kinds 7 and 8 share a code
// and an id, so going back from those gives 7. The reference rows have distinct ids, which lets
// MakeRequest recover their kind: kind 4 becomes kReference with kIdPageref, and that pair gives 4
// again.
constexpr KindEntry kKinds[] = {
    {1, kButton, 0, 0},
    {2, kCitation, kIdCite, 63173},
    {3, kReference, kIdLabel, 63174},
    {4, kReference, kIdPageref, 63175},
    {5, kReference, kIdRef, 63176},
    {6, kReference, kIdGlossary, 63177},
    {7, kIndexEntry, kIdIndex, 0},
    {8, kIndexEntry, kIdIndex, 0},
    {9, kFootnote, kIdFootnote, 0},
    {10, kMarginNote, kIdMarginNote, 0},
    {11, kCustomNote, 0, 0},
    {14, kFieldWithExtra, 0, 0},
    {15, kField, 0, 0},
    {16, kNocite, kIdNocite, 63178},
    {17, 63156, 4204, 0},
    {18, 63157, 4205, 0},
    {19, 63158, 4206, 0},
    {20, 63159, 4207, 0},
    {21, kReference, kIdRefStar, 63271},
    {22, kReference, kIdPagerefStar, 63272},
    {23, kReference, kIdAutoref, 63273},
    {24, kHtmlButton, 0, 0},
};

// Null for a kind without a row. The request constructor then makes raw TeX, while ApplyProperties
// leaves a reference's code and id as they are.
const KindEntry* KindOf(std::int32_t kind)
{
    for (const KindEntry& e : kKinds)
        if (e.kind == kind) return &e;
    return nullptr;
}

// The way back from a stored code and id to the kind, first match first, and 0 when no row fits.
// MakeRequest uses it for references.
std::int32_t KindOfId(std::int32_t code, unsigned id)
{
    for (const KindEntry& e : kKinds)
        if (e.code == code && e.id == id) return e.kind;
    return 0;
}

// An absent slot and an empty text both come back as an empty string; a caller for which the
// difference matters, such as one that keeps the old name when none is sent, passes present.
TextString RequestText(EngineRequest& request, int slot, bool* present = nullptr)
{
    TextString out;
    const bool has = request.GetTextString(slot, out);
    if (present) *present = has;
    return has ? out : TextString();
}

// The argument is taken by value, so trimming leaves the caller's text, often body_, with its
// blanks.
TextString Trimmed(TextString text)
{
    text.Trim();
    return text;
}

// \nocite is left out on purpose of the code: GetKeyText refuses it, and a click on it sends no
// link request although its body holds keys as well.
bool IsRefOrCitation(std::int32_t code) { return code == kReference || code == kCitation; }

// The last line of the text holds a "%" that no backslash escapes.
bool LastLineHasComment(const TextString& text)
{
    // One past the last newline; a not-found result of -1 gives 0, so a text of one line is
    // searched from its start.
    const int start = text.ReverseFind('\n') + 1;
    for (int i = start; i < text.GetLength(); ++i) {
        // A backslash takes the next character with it. In "50\%" the percent sign is passed over,
        // while in "a\\%" the second backslash is the one passed over and the percent sign counts.
        if (text[i] == '\\') {
            ++i;
            continue;
        }
        if (text[i] == '%') return true;
    }
    return false;
}

// The parsed decimal value at text[at..], skipping blanks; 0 without digits.
std::int32_t DecimalAt(const char* text, int length, int at)
{
    while (at < length && text[at] == ' ') ++at;
    // The bound on value stops after nine significant digits. The largest value that may still
    // grow is 99999999, which gives at most 999999999 and so stays inside 32 bits.
    std::int32_t value = 0;
    while (at < length && text[at] >= '0' && text[at] <= '9' && value < 100000000) value = value * 10 + (text[at++] - '0');
    return value;
}

}  // namespace

// ---- Labels and command words ----------------------------------------------------------------

TextString texobj::LabelText(unsigned id)
{
    // The command words are tried first, then the other built-in texts. An id in neither gives an
    // empty text, and MeasureObject replaces an empty display with the text of kIdEmptyDisplay.
    for (const IdWord& w : kCommandWords)
        if (w.id == id) return objtext::UiText(id, w.label);
    switch (id) {
    case kIdUnknownCommand: return objtext::UiText(id, "TeX");
    case kIdNoGroup: return objtext::UiText(id, "TeX field");
    case kIdIndex: return objtext::UiText(id, "index: ");
    case kIdFootnote: return objtext::UiText(id, "footnote");
    case kIdMarginNote: return objtext::UiText(id, "margin note");
    case kIdCountedFirst: return objtext::UiText(id, "TeX");
    case kIdCountedSecond: return objtext::UiText(id, "TeX");
    case 4204: return objtext::UiText(id, "TeX");
    case 4205: return objtext::UiText(id, "LaTeX");
    case 4206: return objtext::UiText(id, "LaTeX2e");
    case 4207: return objtext::UiText(id, "BibTeX");
    case kIdEmptyDisplay: return objtext::UiText(id, "?");
    default: return TextString();
    }
}

// Gives an empty string and not null for an unknown id, so the result can be assigned to a
// TextString directly. It stands in when the character table has no name for a reference or
// citation.
const char* texobj::CommandWordOf(unsigned id)
{
    for (const IdWord& w : kCommandWords)
        if (w.id == id) return w.word;
    return "";
}

namespace {

using asciitext::IsBlank;
using asciitext::IsLetter;

// Other names LaTeX and amsmath give characters the character table names
// (the "smart" \dots as the low dots it gives in running text and lists).
struct TwinWord {
    // Written without the backslash and compared with the whole control word, so "le" does not
    // catch \left.
    std::string_view word;
    const char* twin;
};
// ShownFormOf passes the twin to the character table, which is asked for names like "leq" and not
// "le". A word added here must not be handled by an earlier test there, such as the silent words,
// \boxed or \not, as those return first.
constexpr TwinWord kTwinWords[] = {
    {"dots", "ldots"},
    {"dotso", "ldots"},
    {"dotsc", "ldots"},
    {"hdots", "ldots"},
    {"textellipsis", "ldots"},
    {"mathellipsis", "ldots"},
    {"dotsb", "cdots"},
    {"dotsm", "cdots"},
    {"dotsi", "cdots"},
    {"le", "leq"},
    {"ge", "geq"},
    {"ne", "neq"},
    {"to", "rightarrow"},
    {"gets", "leftarrow"},
    {"land", "wedge"},
    {"lor", "vee"},
    {"lnot", "neg"},
    {"owns", "ni"},
    {"lbrace", "{"},
    {"rbrace", "}"},
    // Other names the AMS fonts give characters the table names.
    {"dag", "dagger"},
    {"ddag", "ddagger"},
    {"hslash", "hbar"},
    {"varnothing", "emptyset"},
    {"square", "Box"},
    {"triangle", "bigtriangleup"},
    {"lhd", "vartriangleleft"},
    {"rhd", "vartriangleright"},
    {"unlhd", "trianglelefteq"},
    {"unrhd", "trianglerighteq"},
    {"restriction", "upharpoonright"},
    {"doublecap", "Cap"},
    {"doublecup", "Cup"},
    {"iff", "Longleftrightarrow"},
    {"leadsto", "rightsquigarrow"},
    {"smallsetminus", "setminus"},
    {"shortmid", "mid"},
    {"shortparallel", "parallel"},
    {"smallfrown", "frown"},
    {"smallsmile", "smile"},
    {"thicksim", "sim"},
    {"thickapprox", "approx"},
    {"gggtr", "ggg"},
    {"llless", "lll"},
    {"varpropto", "propto"},
    {"Join", "bowtie"},
    {"varsubsetneq", "subsetneq"},
    {"varsupsetneq", "supsetneq"},
    {"varsubsetneqq", "subsetneqq"},
    {"varsupsetneqq", "supsetneqq"},
    {"lvertneqq", "lneqq"},
    {"gvertneqq", "gneqq"},
};

// Commands that put nothing on the page where they stand: running heads
// and page styles, definitions, counter and length settings.
constexpr std::string_view kSilentWords[] = {
    "markboth",   "markright",    "pagestyle", "thispagestyle", "newcommand",  "renewcommand", "providecommand",      "def",
    "gdef",       "edef",         "xdef",      "let",           "newtheorem",  "theoremstyle", "DeclareMathOperator", "newcounter",
    "setcounter", "addtocounter", "newlength", "setlength",     "addtolength", "numberwithin",
};

// The size step of \big, \Big, \bigg, \Bigg, with or without the l, r or
// m that says where the delimiter stands; 0 for other words.
int SizedDelimiterStep(std::string_view word)
{
    // At most one position letter is taken off, so "bigl" gives 1 and "Biggr" gives 4, while
    // "bigll" is left as "bigl" and gives 0. The test for an empty word is needed because a
    // control symbol reaches this with no letters.
    if (!word.empty() && (word.back() == 'l' || word.back() == 'r' || word.back() == 'm')) word.remove_suffix(1);
    if (word == "big") return 1;
    if (word == "Big") return 2;
    if (word == "bigg") return 3;
    if (word == "Bigg") return 4;
    return 0;
}

}  // namespace

// Tells how a raw command can be shown without its name label. The tests run in a fixed order and
// each returns, so a result holds one form at most (a delimiter comes with its step). An untouched
// ShownForm means that no form fits, and MeasureObject goes on to the printed text, the expansion
// or the name.
ShownForm texobj::ShownFormOf(const TextString& tex)
{
    ShownForm shown;
    const char* text = tex.c_str();
    const int length = tex.GetLength();
    int at = 0;
    while (at < length && IsBlank(text[at])) ++at;
    // Plain text, an empty body or a body that starts with a group has no command to judge.
    if (at >= length || text[at] != '\\') return shown;
    const int wordStart = ++at;
    while (at < length && IsLetter(text[at])) ++at;
    // The word is empty for a control symbol such as "\,". It then matches no list, and the
    // delimiter test gives 0.
    const std::string_view word(text + wordStart, static_cast<std::size_t>(at - wordStart));
    // Only the command and its own operand: anything after it is TeX the
    // view cannot show as one symbol.
    auto restIsEmpty = [&](int from) {
        while (from < length && IsBlank(text[from])) ++from;
        // One empty group may follow the command, so "\le{}" is shown as "\le" is. A second group
        // or any other character makes the rest count as not empty.
        if (from + 1 < length && text[from] == '{' && text[from + 1] == '}') from += 2;
        while (from < length && IsBlank(text[from])) ++from;
        return from >= length;
    };
    // The operands are not looked at: "\setcounter{page}{1}" is shown as the mark whatever its
    // groups hold.
    for (const std::string_view silent : kSilentWords) {
        if (silent == word) {
            shown.quietMark = u'\\';
            return shown;
        }
    }
    if (word == "hbox" || word == "vbox" || word == "mbox") {
        // "to" or "spread" and a width, then the box's group; only a group
        // of plain text (no command, formula or group in it) is shown as
        // its text, and only when nothing follows it.
        int p = at;
        while (p < length && IsBlank(text[p])) ++p;
        // The scan for the group stops at a backslash too. "\hbox to 3cm{abc}" reaches its brace
        // and shows "abc"; "\hbox to\hsize{abc}" stops at \hsize, and the test for a brace then
        // refuses it.
        if (word != "mbox" && (std::string_view(text + p, static_cast<std::size_t>(length - p)).starts_with("to") ||
                               std::string_view(text + p, static_cast<std::size_t>(length - p)).starts_with("spread")))
            while (p < length && text[p] != '{' && text[p] != '\\') ++p;
        if (p >= length || text[p] != '{') return shown;
        const int open = p + 1;
        int close = open;
        // Stops at the first character that makes the content more than plain text. Only a stop at
        // the closing brace is accepted below, so a nested group, a command, a formula or a
        // comment ends without a form, as does an empty group.
        while (close < length && text[close] != '}' && text[close] != '{' && text[close] != '\\' && text[close] != '$' &&
               text[close] != '%')
            ++close;
        if (close >= length || text[close] != '}' || close == open) return shown;
        int after = close + 1;
        while (after < length && IsBlank(text[after])) ++after;
        // "\mbox{a} b" keeps its name label: showing "a" would hide the rest of the body.
        if (after < length) return shown;
        shown.boxText = TextString(text + open, close - open);
        return shown;
    }
    if (word == "boxed") {
        // amsmath's \boxed{formula}: the formula in a frame, when nothing
        // follows its group.
        int p = at;
        while (p < length && IsBlank(text[p])) ++p;
        if (p >= length || text[p] != '{') return shown;
        // Counts braces from the opening one. In "\boxed{a_{1}}" the depth goes 1, 2, 1, 0, so the
        // loop ends at the last brace and the formula is "a_{1}". A backslash skips the next
        // character, which keeps "\}" out of the count.
        int depth = 0;
        int close = p;
        for (; close < length; ++close) {
            if (text[close] == '\\') ++close;
            else if (text[close] == '{') ++depth;
            else if (text[close] == '}' && --depth == 0) break;
        }
        // Refuses a group that does not close, text after the group and an empty formula.
        if (close >= length || !restIsEmpty(close + 1) || close == p + 1) return shown;
        shown.framedFormula = TextString(text + p + 1, close - p - 1);
        return shown;
    }
    if (word == "not") {
        // TeX's \not is a slash of no width that falls on the relation after it.
        if (restIsEmpty(at)) shown.overlay = u'/';
        return shown;
    }
    // A matching word ends the search even when something follows it; "\le x" gets no form, since
    // one symbol could not stand for both.
    for (const TwinWord& twin : kTwinWords) {
        if (twin.word == word) {
            if (restIsEmpty(at)) shown.character = objtext::CodeOfName(twin.twin, static_cast<int>(std::strlen(twin.twin)));
            return shown;
        }
    }
    const int step = SizedDelimiterStep(word);
    if (step == 0) return shown;
    // The scanner begins right after the control word, so blanks before the delimiter are left to
    // ReadDelimiter.
    TextRun scanner(text + at, length - at, nullptr);
    const std::uint16_t delimiter = ReadDelimiter(scanner);
    if (delimiter == 0) return shown;
    // After the delimiter nothing but blanks may stand before the end. Each blank is marked
    // consumed before the next token is asked for; another token means the body is more than one
    // sized delimiter.
    for (int kind = scanner.Next(); kind != kTokEnd && kind != kTokNone; kind = scanner.Next()) {
        if (kind != kTokSpace) return shown;
        scanner.Token().consumed = 1;
    }
    // Set together and after the checks, so that no result carries a step without its delimiter.
    shown.delimiter = delimiter;
    shown.step = step;
    return shown;
}

// Goes line by line: a line may be blank or begin, after blanks, with a percent sign. "% a"
// followed by an empty line is accepted, "% a" followed by "x" is not, and a text of blank lines
// gives false because no comment was met.
bool texobj::IsOnlyComments(const TextString& tex)
{
    const char* text = tex.c_str();
    const int length = tex.GetLength();
    bool comment = false;
    for (int at = 0; at < length;) {
        while (at < length && (text[at] == ' ' || text[at] == '\t')) ++at;
        if (at < length && text[at] == '%') comment = true;
        else if (at < length && text[at] != '\r' && text[at] != '\n') return false;
        while (at < length && text[at] != '\n') ++at;
        ++at;
    }
    return comment;
}

// Builds the bracketed text shown for a citation. Keys "a, b,,c" with the note " p. 5" give "[a,
// b, c, p. 5]": keys are trimmed, empty ones are dropped, and the note joins as a last entry.
// Without keys and note the result is "[]".
TextString texobj::CitationText(const TextString& keys, const TextString& note)
{
    TextString out("[");
    bool first = true;
    const char* text = keys.c_str();
    const int length = keys.GetLength();
    for (int at = 0; at <= length;) {
        int end = at;
        while (end < length && text[end] != ',') ++end;
        TextString key(text + at, end - at);
        key.Trim();
        if (!key.IsEmpty()) {
            if (!first) out += ", ";
            out += key;
            first = false;
        }
        at = end + 1;
    }
    TextString trimmed = note;
    trimmed.Trim();
    if (!trimmed.IsEmpty()) {
        if (!first) out += ", ";
        out += trimmed;
    }
    out += "]";
    return out;
}

// An exact comparison with case, and 0 for other words. ReadObject takes the 0 as a sign to leave
// stringId_ alone.
unsigned texobj::IdOfCommandWord(const TextString& word)
{
    for (const IdWord& w : kCommandWords)
        if (word == w.word) return w.id;
    return 0;
}

// ---- Life ---------------------------------------------------------------------------------------

TexButtonNode::TexButtonNode(std::int32_t code, std::uint16_t argument) : Element(kKindTexButton, argument), code_(code)
{
    // kKinds pairs the codes 63156 to 63159 with the ids 4204 to 4207, so the distance from the
    // first logo code gives the id. Logos get their name here because a logo writes its control
    // word alone and has no name group to read back.
    if (IsLogo()) {
        stringId_ = 4204 + static_cast<unsigned>(code - kLogoFirst);
        name_ = LabelText(stringId_);
    }
}

// The form used for a command that is not known. The id kIdUnknownCommand is a marker as well as a
// label: ReadContent tests it to take the whole command as raw TeX instead of reading the object's
// native groups.
TexButtonNode::TexButtonNode(std::uint16_t argument) : Element(kKindTexButton, argument), code_(kRawTex), stringId_(kIdUnknownCommand) {}

// Fills the node from a creation request. Slot 1 is the kind, and the meaning of the next slots
// depends on it: references use 2 and 3 for body and option, notes 2 to 6 for number, option,
// body, name and options, other objects 2, 3 and 8 for name, body and extra text. Slots 9 and 10
// carry an appearance and its content. MakeRequest fills the same numbers, apart from the content.
TexButtonNode::TexButtonNode(DocumentContext* context, std::uint16_t argument, EngineRequest& request) : Element(kKindTexButton, argument)
{
    std::int32_t kind = 0;
    const KindEntry* entry = request.GetInteger(1, kind) ? KindOf(kind) : nullptr;
    // A request without a kind, or with one that has no row, makes raw TeX. ApplyProperties makes
    // the same choice when no kind is sent for a field.
    code_ = entry ? entry->code : kRawTex;
    stringId_ = entry ? entry->id : 0;
    bool has = false;
    if (entry && (code_ == kReference || code_ == kCitation || code_ == kNocite)) {
        // The name written back for a reference is the character table's, with the built-in
        // command word as the fallback.
        name_ = objtext::CharacterName(entry->nameCode);
        if (name_.IsEmpty()) name_ = CommandWordOf(stringId_);
        body_ = RequestText(request, 2);
        TextString option = RequestText(request, 3, &has);
        if (has) option_ = option;
    } else if (IsNote()) {
        if (code_ == kFootnote) {
            std::int32_t number = 0;
            number_ = request.GetInteger(2, number) ? number : 0;
            TextString option = RequestText(request, 3, &has);
            if (has) option_ = option;
        }
        // A custom note brings its own name in slot 5; footnotes and margin notes take the fixed
        // label.
        name_ = code_ == kCustomNote ? RequestText(request, 5) : LabelText(stringId_);
        body_ = RequestText(request, 4);
        void* options = nullptr;
        // The options stay the request's property, so the node keeps a clone that outlives the
        // request.
        if (code_ == kCustomNote && request.GetPointer(6, options) && options)
            noteOptions_ = static_cast<Element*>(options)->Clone(context);
    } else if (IsLogo()) {
        name_ = LabelText(stringId_);
    } else {
        name_ = RequestText(request, 2);
        body_ = RequestText(request, 3);
        TextString extra = RequestText(request, 8, &has);
        if (has) extra_ = extra;
    }
    // An appearance given with the request marks the node as having its own. From then on
    // PlaceOnLine does not take a note's picture from its tag, and MakeRequest hands the font and
    // box on.
    void* attributes = nullptr;
    if (request.GetPointer(9, attributes) && attributes) {
        void* content = nullptr;
        request.GetPointer(10, content);
        ApplyAttachedAttributes(static_cast<Element*>(content), static_cast<const AttachedAttributes*>(attributes), nullptr, context);
        ownAppearance_ = 1;
    }
    // The notice has to come after body_ is filled, because LabelKey is read from it.
    if (IsLabel()) {
        objtext::NameKeyRecord record{LabelKey(), kLabelNameClass, TextString(), false};
        objtext::Notify(context, objtext::kChangeNames, objtext::kNameNew, &record);
    }
}

// The text members and cached display forms are copied, and the owned font, box, tag and options
// are duplicated below. framed_ is not copied, as MeasureObject can build it again from the body's
// form or from formula_.
TexButtonNode::TexButtonNode(const TexButtonNode& other)
    : Element(other), name_(other.name_), option_(other.option_), body_(other.body_), code_(other.code_), stringId_(other.stringId_),
      number_(other.number_), ownAppearance_(other.ownAppearance_), display_(other.display_), shown_(other.shown_),
      printed_(other.printed_), counted_(other.counted_), formula_(other.formula_), inMath_(other.inMath_)
{
    if (other.font_) font_ = other.font_->Clone();
    if (other.box_) box_ = std::make_unique<DimenTriple>(*other.box_);
    if (other.tag_) tag_ = std::make_unique<TagRef>(*other.tag_);
    // A copy keeps what the object writes: the extra text and the custom
    // note's options are part of its native text.
    extra_ = other.extra_;
    // Cloned without a document context, which a copy constructor does not have.
    if (other.noteOptions_) noteOptions_ = other.noteOptions_->Clone(nullptr);
}

TexButtonNode::~TexButtonNode() = default;

// The context is not used, and copying a label announces no name here; ForEachChildUntil sends the
// notice for a label when it is called with the matching step.
std::unique_ptr<Element> TexButtonNode::Clone(DocumentContext*) const { return std::make_unique<TexButtonNode>(*this); }

// The record needs a second value beside the extent. By the form measured, it holds the picture's
// margin, the label's inset, the space before the slash of \not or the half height of a large
// delimiter, and Draw reads it the same way.
std::unique_ptr<KeyedRecord> TexButtonNode::NewRecord(DeviceKey key) const { return std::make_unique<KeyedValueRecord>(key); }

// ---- Tests and simple answers ---------------------------------------------------------------------

bool TexButtonNode::IsLabel() const { return code_ == kReference && stringId_ == kIdLabel; }

// Covers the references that show a number or page, and so leaves out \label and \glossary, which
// share their code. It decides which references get an appearance tag in PlaceOnLine and which
// dialog code MakeRequest sends.
bool TexButtonNode::IsPageReference() const
{
    return code_ == kReference && (stringId_ == kIdRef || stringId_ == kIdPageref || stringId_ == kIdRefStar ||
                                   stringId_ == kIdPagerefStar || stringId_ == kIdAutoref);
}

// Trimmed here and not when read, so the body is written back with its blanks. Other objects give
// an empty key.
TextString TexButtonNode::LabelKey() const { return IsLabel() ? Trimmed(body_) : TextString(); }

// The key whose number may be shown instead of the command. \ref and \ref* use their body; a raw
// field named eqref has its key taken out of the TeX and sets parenthesised. Page references,
// \autoref and all else give an empty text.
TextString TexButtonNode::CountedReferenceKey(bool* parenthesised) const
{
    if (parenthesised) *parenthesised = false;
    if (code_ == kReference) return stringId_ == kIdRef || stringId_ == kIdRefStar ? Trimmed(body_) : TextString();
    if (code_ != kRawTex || name_ != TextString("eqref")) return TextString();
    // "\eqref{key}" and nothing after it.
    const std::string text = Trimmed(body_).str();
    // The length of "\eqref"; a shorter body fails the comparison.
    std::size_t at = 6;
    if (text.compare(0, at, "\\eqref") != 0) return TextString();
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
    if (at >= text.size() || text[at] != '{' || text.back() != '}') return TextString();
    // Takes what lies between the brace at position at and the last character. "\eqref{eq:one}"
    // has 14 characters and its brace at 6, so 14 - 6 - 2 gives the six characters "eq:one".
    const std::string key = text.substr(at + 1, text.size() - at - 2);
    // Catches bodies that merely end in a brace: "\eqref{a}\eqref{b}" would otherwise give the key
    // "a}\eqref{b".
    if (key.find_first_of("{}\\") != std::string::npos) return TextString();
    if (parenthesised) *parenthesised = true;
    return Trimmed(TextString(key.c_str(), static_cast<int>(key.size())));
}

// True tells the caller that the shown number changed. Nothing is measured here; display_ takes
// the number when MeasureObject runs again, so the record has to be marked stale by then.
bool TexButtonNode::SetCountedNumber(const TextString& number)
{
    if (number == counted_) return false;
    counted_ = number;
    return true;
}

void TexButtonNode::ClearBody() { body_.Empty(); }

// Everything derived from the old body goes with it. A framed_ left in place would be drawn again,
// as MeasureObject builds one only when there is none. The argument must not be this node's own
// body_, which is emptied before the copy.
void TexButtonNode::SetBody(const TextString& text)
{
    ClearBody();
    body_ = text;
    printed_.Empty();
    counted_.Empty();
    formula_.Empty();
    framed_.reset();
}

// Asks the document what a raw command prints: plain text goes to printed_, a fuller expansion to
// formula_. The question carries name_, body_ and inMath_, so call it after all three are set. The
// old answers are cleared first, which leaves both empty for other codes, without a context, for
// an empty body or when the answer is not 1.
void TexButtonNode::LearnPrintedText(DocumentContext* context)
{
    printed_.Empty();
    formula_.Empty();
    framed_.reset();
    if (code_ != kRawTex || !context || body_.IsEmpty()) return;
    KeptCommandQuestion question{name_, body_, TextString(), inMath_, TextString()};
    if (objtext::Notify(context, kKeptCommandQuestion, 0, &question) == 1) {
        printed_ = question.printed;
        formula_ = question.formula;
    }
}

std::u16string TexButtonNode::ShownText() const
{
    // Works on a widened copy, so display_ and the body keep their real blanks. Verbatim text is
    // measured from this same string, which keeps its width in step with what is drawn.
    std::u16string wide = objtext::Widen(display_);
    // \verb* prints each blank as the visible-space sign.
    if (code_ == kCountedThird) std::replace(wide.begin(), wide.end(), u' ', u'\u2423');
    return wide;
}

// Decides between bare text and a framed label. MeasureObject gives bare text no inset and Draw
// gives it no box, so both have to ask here; a different test in one of them would shift the text
// inside its measured width.
bool TexButtonNode::ShowsPrintedText() const
{
    return IsLogo() || code_ == kCountedSecond || code_ == kCountedThird || (code_ == kRawTex && !shown_.boxText.IsEmpty());
}

bool TexButtonNode::UsesPlainStyle(TextDrawState*) const
{
    // References and citations leave the plain style once they have a tag, which PlaceOnLine makes
    // on their first layout with a draw state.
    if (IsRefOrCitation(code_)) return tag_ == nullptr;
    return true;
}

// 0 for a device on which the node has no record yet.
std::int32_t TexButtonNode::Width(DeviceKey key) const
{
    const KeyedRecord* record = FindRecord(key);
    return record ? record->extent.width : 0;
}

// The record's second value under another name; PositionFromPoint uses it as the dividing point
// for objects with a picture or options.
std::int32_t TexButtonNode::AttachedWidth(DeviceKey key)
{
    const KeyedRecord* record = FindRecord(key);
    return record ? record->Value2() : 0;
}

// Keeps a copy, so the caller's tag may go away. With null the tag is dropped, and the next layout
// of a page reference or citation makes a new one.
void TexButtonNode::SetTag(const TagRef* tag) { tag_ = tag ? std::make_unique<TagRef>(*tag) : nullptr; }

// Gives the body as it stands, untrimmed, and for a citation the whole list of keys with its
// commas; a click cuts out the first key itself.
bool TexButtonNode::GetKeyText(TextString& out) const
{
    if (!IsRefOrCitation(code_)) return false;
    out = body_;
    return true;
}

// The objects that are taken as one unit. Their answer sets slot 7 in the two mode methods below
// and makes RequestAtPositionEx reply for the node itself.
bool TexButtonNode::InsertsWhole() const { return IsRefOrCitation(code_) || IsNote(); }

void TexButtonNode::SetAttachedFont(std::unique_ptr<FontHandleSet> font) { font_ = std::move(font); }

void TexButtonNode::SetAttachedBox(std::unique_ptr<DimenTriple> box)
{
    if (!box) {
        box_.reset();
    } else if (box_) {
        // An existing box takes over the new values and stays the same object; the one passed in
        // is freed on return.
        box_->Assign(*box);
    } else {
        box_ = std::move(box);
    }
}

std::int32_t TexButtonNode::AttachedMargin(TextDrawState* state)
{
    // Without a font of its own the object has no picture and so no margin. The state's font is
    // realised before the metric is asked for, as the metric is that font's.
    if (!font_ || !state || !state->Facade()) return 0;
    state->RealizeFont();
    return state->Facade()->FontMetric(state->Key(), state->Font(), fontmetric::kPictureMargin);
}

bool TexButtonNode::AddToRequest(EngineRequest& request, std::int32_t, std::int32_t, std::int32_t)
{
    // Slots already filled belong to an earlier answer and are left alone, so a second object does
    // not overwrite what the first one reported.
    if (request.SlotType(0) != 0 || request.SlotType(1) != 0) return false;
    request.SetInteger(0, kObjectStructure);
    return true;
}

// Neither argument is read. The answer says whether the node already holds what its code needs: a
// name for fields, logos and simple notes, a body for verbatim text, an id for references and
// index entries, a filled option list for a custom note.
bool TexButtonNode::SetContentFrom(Element*, DocumentContext*)
{
    switch (code_) {
    case kRawTex:
    case kCountedFirst:
    case kButton:
    case kFootnote:
    case kMarginNote:
    case 63156:
    case 63157:
    case 63158:
    case 63159:
    case kFieldWithExtra:
    case kField: return !name_.IsEmpty();
    case kCountedSecond:
    case kCountedThird: return !body_.IsEmpty();
    case kReference:
    case kCitation:
    case kIndexEntry:
    case kNocite: return stringId_ != 0;
    case kCustomNote: return noteOptions_ && !noteOptions_->IsEmpty();
    default: return false;
    }
}

bool TexButtonNode::ApplyRangeMode(OptionSlots& slots, AttrChain* start, AttrChain* end)
{
    // Set before the base method runs, so that it finds the mark in slot 7.
    if (InsertsWhole()) slots.SetValue(7, 1);
    return Element::ApplyRangeMode(slots, start, end);
}

bool TexButtonNode::ApplyPositionMode(OptionSlots& slots, AttrChain* position)
{
    if (InsertsWhole()) slots.SetValue(7, 1);
    return Element::ApplyPositionMode(slots, position);
}

void TexButtonNode::SetRecordValueTree(DeviceKey key, std::uint8_t valid, bool deep)
{
    Element::SetRecordValueTree(key, valid, deep);
    // The option list keeps records of its own. Without this a note marked stale could be laid out
    // again over options whose records still claim to be valid.
    if (noteOptions_) noteOptions_->SetRecordValueTree(key, valid, deep);
}

std::uint16_t TexButtonNode::AdjustRangeForRequest(EngineRequest& request, AttrChain** start, AttrChain** end)
{
    // With either end of a range given, the base class decides. The flags below are for a request
    // that reaches the node without a range.
    if ((start && *start) || (end && *end)) return Element::AdjustRangeForRequest(request, start, end);
    std::int32_t flags = 0;
    request.GetInteger(3, flags);
    std::int32_t wanted = 0;
    request.GetInteger(1, wanted);
    bool added = false;
    // Bit 0x8000 clears all the flags and leaves the decision to the base class. Otherwise a note
    // answers a wish for 4 and a label a wish for 8. With 12 wanted and flags 0, a label sets the
    // flags to 8 and returns 1.
    if (flags & 0x8000) {
        flags = 0;
    } else if (IsNote() && (wanted & 4)) {
        flags |= 4;
        added = true;
    } else if (IsLabel() && (wanted & 8)) {
        flags |= 8;
        added = true;
    }
    // Written back in every case that gets this far, so slot 3 holds a number for the base class
    // even when the request came without one.
    request.SetInteger(3, flags);
    if (added) return 1;
    return Element::AdjustRangeForRequest(request, start, end);
}

// The base class acts first; a label then reports its key according to b: 1 as removed, 2 as new,
// 3 and 4 as updated. Other values of b send no notice.
std::uint32_t TexButtonNode::ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context)
{
    const std::uint32_t answer = Element::ForEachChildUntil(a, b, flags, context);
    if (IsLabel() && b >= 1 && b <= 4) {
        // Indexed by b itself. Entry 0 is a filler that the range test keeps from being used.
        static constexpr std::int32_t kDetails[5] = {0, objtext::kNameRemoved, objtext::kNameNew, objtext::kNameUpdated,
                                                     objtext::kNameUpdated};
        objtext::NameKeyRecord record{LabelKey(), kLabelNameClass, TextString(), false};
        objtext::Notify(context, objtext::kChangeNames, kDetails[b], &record);
    }
    return answer;
}

// ---- Reading --------------------------------------------------------------------------------------

namespace {

using asciitext::IsLetter;

// The end of the control sequence at pos (a backslash), or pos when there is none.
int ControlSequenceEnd(const char* text, int length, int pos)
{
    // A backslash that is the last character has nothing to name, so it counts as no control
    // sequence.
    if (pos + 1 >= length || text[pos] != '\\') return pos;
    int q = pos + 1;
    // A control symbol is one character long: for "\%x" the end is pos + 2, whereas "\ab1" runs
    // over the letters and ends before the digit.
    if (!IsLetter(text[q])) return q + 1;
    while (q < length && IsLetter(text[q])) ++q;
    return q;
}

// \newcommand and its kin, starred or not.
bool IsCommandDefiner(std::string_view name)
{
    // The star may already belong to the command's name; one that stands after it is handled in
    // TakeCommandArguments.
    if (name.ends_with('*')) name.remove_suffix(1);
    return name == "\\newcommand" || name == "\\renewcommand" || name == "\\providecommand" || name == "\\DeclareRobustCommand";
}

}  // namespace

// What a command the editor does not know takes after its name, as written:
// its groups and its optional arguments in brackets, and for the plain
// definitions (\def and its kin) the name defined and the parameter text.
// Kept whole in the raw TeX, so that a definition such as
// "\renewcommand*{\x}[1]{[#1]}" or "\def\x#1{#1}" is written back as it
// was read rather than its brackets and parameters becoming text.
TextString TexButtonNode::TakeCommandArguments(TextRun& scanner, const TextString& command)
{
    const char* text = scanner.Text();
    const int length = scanner.Length();
    // Remembered so that the result is the exact stretch of source between the first and last
    // position, blanks and line ends included.
    const int start = scanner.Position();
    int pos = start;
    const std::string_view name(command.c_str(), static_cast<std::size_t>(command.GetLength()));
    // For "\def" followed by "\x#1{#1}", the name ends after "\x", the scan passes "#1" and stops
    // at the brace, and the loop below takes the group, so all of "\x#1{#1}" is returned.
    if (name == "\\def" || name == "\\gdef" || name == "\\edef" || name == "\\xdef") {
        const int nameEnd = ControlSequenceEnd(text, length, pos);
        if (nameEnd == pos) return TextString();
        int q = nameEnd;
        while (q < length && text[q] != '{' && text[q] != '}' && text[q] != '\\' && text[q] != '%') ++q;
        // A parameter text that meets a closing brace, a command, a percent sign or the end before
        // its group is not taken at all: the scanner stays where it was and the command is kept
        // without arguments.
        if (q >= length || text[q] != '{') return TextString();
        pos = q;
    } else if (IsCommandDefiner(name)) {
        // The name defined may stand bare, without braces ("\newcommand\n{..}"):
        // it belongs to the definition, or its body would be read as text.
        int q = pos;
        // The star is taken even when no bare name follows. With "*{\x}[1]{..}" pos stands at the
        // first brace, and the loop below takes the name as an ordinary group.
        if (q < length && text[q] == '*') pos = ++q;
        while (q < length && (text[q] == ' ' || text[q] == '\t')) ++q;
        const int nameEnd = ControlSequenceEnd(text, length, q);
        if (nameEnd != q) pos = nameEnd;
    }
    for (;;) {
        // Blanks are passed with a second index, and pos moves on only after a group was read. In
        // "{a} b" the group is taken and the blank before "b" stays in the text.
        int q = pos;
        while (q < length && (text[q] == ' ' || text[q] == '\t' || text[q] == '\r' || text[q] == '\n')) ++q;
        if (q >= length || (text[q] != '{' && text[q] != '[')) break;
        TextString group;
        // An argument that cannot be read ends the taking, and those accepted before it are kept.
        if (!objtext::ReadBracedArgument(text, length, q, group, false, true)) break;
        pos = q;
    }
    // Leaves the scanner behind the last accepted argument, so that none of what is returned is
    // read again as text.
    scanner.SetPosition(pos);
    return TextString(text + start, pos - start);
}

// Entry point of the reader, which sends the two forms different ways: a node still carrying the
// unknown-command marker takes the command and its arguments whole, any other node goes to
// ReadObject with its code already set.
std::uint16_t TexButtonNode::ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner)
{
    if (!scanner) return kReadMalformed;
    // Bit 2 of the style stands for a formula. It is kept for LearnPrintedText, which runs at the
    // end of both reading paths and again after a later edit.
    inMath_ = (style & 2) != 0;
    TextToken& token = scanner->Token();
    if (stringId_ == kIdUnknownCommand) {
        // A command the editor does not know: kept as raw TeX with its groups.
        stringId_ = 0;
        if (token.kind == kTokControlWord) {
            // The field shows the command's name, as it does for a command
            // the reader kept ("TeX" alone said nothing of which it was).
            body_ = TextString(token.text, token.textLength);
            // A view into body_, so name_ has to be made from it before the arguments are added to
            // body_ below. "\foo " gives the name "foo" while the body keeps the blank.
            std::string_view word = body_.view();
            while (!word.empty() && word.front() == '\\') word.remove_prefix(1);
            while (!word.empty() && static_cast<unsigned char>(word.back()) <= ' ') word.remove_suffix(1);
            // Only a control word names itself: a kept character (an
            // alignment tab) keeps the field's "TeX".
            const bool named = !word.empty() && asciitext::IsLetter(word.front());
            name_ = named ? TextString(word.data(), static_cast<int>(word.size())) : LabelText(kIdUnknownCommand);
        } else {
            const TextString name = objtext::CharacterName(token.command);
            // Without a name there is nothing to write back. Name and body are emptied, which
            // makes GetRangeText write nothing for the node, and the token is consumed so that
            // reading can go on.
            if (name.IsEmpty()) {
                name_.Empty();
                body_.Empty();
                token.consumed = 1;
                return kReadMalformed;
            }
            name_ = name;
            body_ = TextString("\\") + name;
        }
        token.consumed = 1;
        // body_ is the bare command at this point, which is how TakeCommandArguments can tell a
        // definition from other commands; the arguments are then joined to it.
        body_ += TakeCommandArguments(*scanner, body_);
        LearnPrintedText(context);
        return 0;
    }
    return ReadObject(context, *scanner);
}

// Reads the native form: an optional part before the first brace, the name group, for a citation a
// group with its note, then the body. What the groups mean depends on code_, and a margin note has
// the body group alone. The scanner is moved at the end or on failure; until then pos is the
// working position.
std::uint16_t TexButtonNode::ReadObject(DocumentContext* context, TextRun& scanner)
{
    const char* text = scanner.Text();
    const int length = scanner.Length();
    int pos = scanner.Position();
    // Gives length when there is no further brace, so the loops that run up to it still end.
    auto nextBrace = [&]() {
        int p = pos;
        while (p < length && text[p] != '{') ++p;
        return p;
    };
    // 1. What stands before the first group.
    if (code_ == kFootnote) {
        const int brace = nextBrace();
        // In "[3]{..." the number becomes 3. A later bracket replaces the number of an earlier
        // one, and without brackets number_ keeps its value.
        for (int p = pos; p < brace; ++p)
            if (text[p] == '[') number_ = DecimalAt(text, length, p + 1);
        pos = brace;
    } else if (code_ == kMarginNote) {
        const int brace = nextBrace();
        // Whatever stands before the brace is kept unparsed, and WriteObject puts it back in the
        // same place.
        option_ = TextString(text + pos, brace - pos);
        pos = brace;
    } else if (code_ == kCustomNote) {
        const int brace = nextBrace();
        int p = pos;
        while (p < brace) {
            TextString inner;
            int q = p;
            // The argument reader is given the brace as its end, so a bracket that does not close
            // before it cannot reach into the note's groups; such a bracket is stepped over as a
            // single character.
            if (text[p] == '[' && objtext::ReadBracedArgument(text, brace, q, inner, false, true)) {
                std::unique_ptr<Element> options = objtext::ParseMarkup(inner, context, 1, &scanner);
                noteOptions_ = std::move(options);
                // Brackets whose content gives no list still get an empty one, because WriteObject
                // writes the brackets back when noteOptions_ exists.
                if (!noteOptions_) noteOptions_ = MakeListOfKind(kKindList, 1, context, nullptr);
                p = q;
            } else {
                ++p;
            }
        }
        pos = brace;
    }
    // 2. The first group.
    std::int32_t count = 0;
    // A margin note has no name group. Reading one here would take the note's body for its name.
    if (code_ == kMarginNote) {
        name_ = LabelText(kIdMarginNote);
    } else {
        TextString group;
        if (objtext::ReadBracedArgument(text, length, pos, group, false)) {
            if (code_ == kRawTex || code_ == kButton) {
                name_ = EscapesToCodePage(group);
            } else if (code_ == kFootnote) {
                // A footnote's first group holds its option; the name is the fixed label and is
                // not written out.
                option_ = group;
                name_ = LabelText(kIdFootnote);
            } else {
                name_ = group;
            }
            if (code_ == kCountedFirst || code_ == kCountedSecond || code_ == kCountedThird) {
                // For counted objects the group holds the length of the body and no name.
                // "{00005}{a}b%c}" gives 5, and the body is then "a}b%c", whatever braces or
                // percent signs it holds.
                count = DecimalAt(name_.c_str(), name_.GetLength(), 0);
                stringId_ = code_ == kCountedFirst ? kIdCountedFirst : kIdCountedSecond;
                name_ = LabelText(stringId_);
            } else if (code_ == kReference || code_ == kCitation || code_ == kNocite) {
                // A word that is not in the table leaves the id the node had.
                if (const unsigned id = IdOfCommandWord(name_)) stringId_ = id;
            }
        } else if (code_ == kRawTex) {
            name_ = LabelText(kIdNoGroup);
        }
    }
    // 3. A citation's note.
    if (code_ == kCitation) {
        // This group stands between the name and the keys. WriteObject writes it even when the
        // note is empty; leaving it out would make the reader take the keys for the note.
        TextString group;
        if (objtext::ReadBracedArgument(text, length, pos, group, false)) option_ = group;
    }
    // 4. The body.
    std::uint16_t answer = 0;
    if (count > 0) {
        int p = pos;
        while (p < length && text[p] == ' ') ++p;
        // The full count has to fit in the text that is left. Otherwise the scanner is sent to the
        // end, as there is no telling where the object stops.
        if (p >= length || text[p] != '{' || p + 1 + count > length) {
            scanner.SetPosition(length);
            return kReadMalformed;
        }
        body_ = TextString(text + p + 1, count);
        // The body ends where the count says, without a search for a brace, and a closing brace is
        // then passed when it is there. A count of 0, written as an empty group, goes to the other
        // branch and reads "{}" as usual.
        pos = p + 1 + count;
        if (pos < length && text[pos] == '}') ++pos;
    } else {
        TextString group;
        // TeX kept as written whose unpaired braces are marked (\QOB{},
        // \QCB{}: the reader marks them counting every brace, those of
        // comments too) is read counting every brace; any other body with
        // its comments passed over.
        bool marked = false;
        if (code_ == kRawTex || code_ == kButton) {
            int end = pos;
            TextString plain;
            // Tried on a copy of the position, so an attempt that fails or finds no marker leaves
            // pos for the ordinary reading below.
            if (objtext::ReadMarkedBracedArgument(text, length, end, plain) &&
                (std::strstr(plain.c_str(), "\\QOB{}") || std::strstr(plain.c_str(), "\\QCB{}"))) {
                group = plain;
                pos = end;
                marked = true;
            }
        }
        if (!marked && !objtext::ReadBracedArgument(text, length, pos, group, false)) {
            scanner.SetPosition(pos);
            return kReadMalformed;
        }
        // The same three codes whose bodies WriteObject turns into escapes. The two lists must
        // agree, or a text would change each time it is written and read.
        if (code_ == kRawTex || code_ == kButton || code_ == kCitation) group = EscapesToCodePage(group);
        // The body keeps its bytes (a blank behind a control word stays, so
        // that the text is written back as it was read); keys are trimmed
        // where they are used.
        body_ = group;
        if (IsLabel()) {
            objtext::NameKeyRecord record{LabelKey(), kLabelNameClass, TextString(), false};
            // An answer of 1 is not yet a refusal. When the edit context finds the key in its
            // label table, the notice is sent once more, and a second 1 marks the problem. Without
            // an edit context, or when the key is not found, the first 1 is enough.
            if (objtext::Notify(context, objtext::kChangeNames, objtext::kNameRead, &record) == 1) {
                EditContext* edit = objtext::AsEditContext(context);
                if (!edit || !edit->FindLabel(LabelKey(), kLabelTable) ||
                    objtext::Notify(context, objtext::kChangeNames, objtext::kNameRead, &record) == 1)
                    answer = kReadProblem;
            }
        }
        // The extra text is the first group inside the body. It is copied out while the body stays
        // whole, so the group is written back with it.
        if (code_ == kFieldWithExtra) {
            int at = 0;
            TextString extra;
            const int brace = body_.Find('{');
            if (brace >= 0) {
                at = brace;
                if (objtext::ReadBracedArgument(body_.c_str(), body_.GetLength(), at, extra, false)) extra_ = extra;
            }
        }
    }
    // 5. Notes are refused where the reader says so.
    if (IsNote() && (scanner.Mode() & 0x40)) answer = kReadProblem;
    // Runs after name, body and formula flag are final, since the question to the document is made
    // from them.
    LearnPrintedText(context);
    scanner.SetPosition(pos);
    return answer;
}

// ---- Writing --------------------------------------------------------------------------------------

int TexButtonNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain*, AttrChain*)
{
    // The return value is the number of bytes added, taken as a difference because the buffer may
    // already hold other text.
    const std::uint32_t before = buffer.GetLength();
    // A logo is a bare control word followed by a blank, and it is the one case here that leaves
    // the separator flag at 1.
    if (IsLogo()) {
        objtext::AppendControlWord(buffer, static_cast<char16_t>(code_));
        buffer.AppendByte(' ');
        state.separator = 1;
        return static_cast<int>(buffer.GetLength() - before);
    }
    // An object with neither name nor body writes not even its control word, so a node emptied by
    // a failed read leaves no trace in the text.
    if (name_.IsEmpty() && body_.IsEmpty()) {
        state.separator = 0;
        return 0;
    }
    WriteObject(buffer, state);
    state.separator = 0;
    return static_cast<int>(buffer.GetLength() - before);
}

// Writes what ReadObject reads, in the same order: the part before the first brace, the name or
// count, a citation's note, the body. The checks on code_ mirror those of the reader, so a change
// in one needs its counterpart in the other.
void TexButtonNode::WriteObject(ByteBuffer& buffer, TextWriterState& state)
{
    objtext::AppendControlWord(buffer, static_cast<char16_t>(code_));
    // 0 means that the footnote has no number of its own, and the brackets are then left out.
    if (code_ == kFootnote && number_ != 0) {
        char digits[16];
        // The longest result, "[-2147483648]", takes 14 bytes with its end mark, so it fits.
        std::snprintf(digits, sizeof digits, "[%d]", number_);
        buffer.AppendText(digits);
    } else if (code_ == kMarginNote && !option_.IsEmpty()) {
        objtext::Append(buffer, option_);
    } else if (noteOptions_) {
        state.separator = 0;
        buffer.AppendByte('[');
        objtext::Append(buffer, objtext::ListText(noteOptions_.get()));
        buffer.AppendByte(']');
    }
    buffer.AppendByte('{');
    // A margin note goes straight to its body; the others close a first group here and open the
    // next.
    if (code_ != kMarginNote) {
        if (code_ == kRawTex || code_ == kButton) {
            objtext::Append(buffer, CodePageToEscapes(name_));
        } else if (IsCounted()) {
            // The reader of the native format takes the count as five digits.
            if (body_.GetLength() > 0) {
                char digits[16];
                // A body of 12 characters gives "00012". An empty body writes no digits, which the
                // reader takes as a count of 0.
                std::snprintf(digits, sizeof digits, "%05d", body_.GetLength());
                buffer.AppendText(digits);
            }
        } else if (code_ == kFootnote) {
            objtext::Append(buffer, option_);
        } else {
            objtext::Append(buffer, name_);
        }
        buffer.AppendText("}{");
    }
    if (code_ == kCitation) {
        // The group is written also for an empty note, so that the number of groups does not vary.
        objtext::Append(buffer, option_);
        buffer.AppendText("}{");
    }
    if (!body_.IsEmpty()) {
        // The braces are marked after the escapes are made, on the text as it will stand in the
        // file; ReadObject looks for these marks to decide how to count braces.
        if (code_ == kRawTex || code_ == kButton) objtext::Append(buffer, objtext::MarkBracesInComments(CodePageToEscapes(body_)));
        else if (code_ == kCitation) objtext::Append(buffer, CodePageToEscapes(body_));
        else objtext::Append(buffer, body_);
    }
    // Counted bodies are read by length, so nothing may be added to them.
    if (!IsCounted()) {
        // A comment on the last line would swallow the closing brace, as in "x % note}". The line
        // break ends the comment first.
        if (LastLineHasComment(body_)) buffer.AppendText("\r\n");
        // A body that ends in a backslash would turn the closing brace into "\}". The blank keeps
        // the two apart.
        if (body_.GetLength() > 0 && body_[body_.GetLength() - 1] == '\\') buffer.AppendByte(' ');
    }
    buffer.AppendByte('}');
}

// ---- Layout and drawing -------------------------------------------------------------------------------

void TexButtonNode::PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line, void*)
{
    KeyedRecord* record = GetRecord(key);
    // Judged before SetArgument stores the new style further down; afterwards the comparison would
    // hold for any style.
    const bool current = record->valid && style == Argument();
    if (drawState && (IsPageReference() || code_ == kCitation)) {
        // References that show a page or number and citations are drawn
        // with the tag of their appearance.
        if (!tag_) {
            // The first layout makes the tag. Later ones refresh its properties only when the
            // record is stale or the style differs.
            tag_ = objtext::ObjectTag(*this, drawState);
        } else if (!current) {
            objtext::ObjectTagProperty(*this, drawState, *tag_);
        }
    }
    // The tag's picture is used only where nothing more specific exists: no appearance given by a
    // request, no box and no options on the note itself.
    if (IsNote() && tag_ && tag_->store && !ownAppearance_ && !box_ && !noteOptions_) {
        // A note's tag may show it as a picture in a box of its own.
        TextString text;
        if (!font_ && tag_->store->TagTextProperty(tag_->tagId, TagProp::kPictureText, text) && !text.IsEmpty())
            SetAttachedFont(objtext::MakePictureSet(text, false));
        text = TextString();
        if (tag_->store->TagTextProperty(tag_->tagId, TagProp::kPictureBox, text) && !text.IsEmpty())
            SetAttachedBox(std::make_unique<DimenTriple>(text));
    }
    // The class of what stands before the object, read now because extent is overwritten with this
    // object's own values at the end.
    const std::int32_t before = extent ? extent->code : 0;
    // A record can be used again only behind a neighbour of the same class: the space kept for
    // \not depends on that class, so the same object may need another width after a move.
    if (record->valid && style == Argument() && before == previousClass_) {
        if (line) line->AddWidth(record->extent.width);
    } else {
        SetArgument(style);
        previousClass_ = before;
        if (drawState) MeasureObject(*drawState, *record);
        if (drawState && shown_.overlay != 0 && (style & 2)) {
            // \not is a relation: the space before a relation stands before
            // its slash, none between it and the relation it negates.
            std::int32_t space = 0, unused = 0;
            MathLayout::ClassSpacing(before, AtomClass(), 8, space, unused, style, drawState);
            // In a formula the slash itself has no width, so the whole extent becomes the space
            // before the relation. The space is also stored as the second value, which tells Draw
            // how far to shift the slash.
            Extent slash = record->extent;
            slash.width = space;
            record->SetExtent(slash, 1);
            record->SetValue2(space);
        }
        record->valid = 1;
        if (noteOptions_) noteOptions_->SetRecordValueTree(key, 1, true);
        if (line) {
            line->useWidthB = 1;
            line->widthB = 0;
        }
    }
    if (extent) extent->Set(*record->GetExtent(), 0, 0, 0);
}

std::int32_t TexButtonNode::AtomClass() const
{
    constexpr std::int32_t kRelation = 3;
    // Worked out from the body and not from shown_, which is filled only by measuring, so the
    // class is right before the first layout too. A node shown as a picture is no relation.
    return code_ == kRawTex && !font_ && texobj::ShownFormOf(body_).overlay != 0 ? kRelation : 0;
}

// Chooses the shown form and stores its extent. The order is picture, framed or expanded formula,
// single character, large delimiter, then text; each of the first four returns once it has set the
// record. Draw goes by the members set here, so a new form needs a branch in both.
void TexButtonNode::MeasureObject(TextDrawState& state, KeyedRecord& record)
{
    Extent measured;
    if (font_) {
        DimenDevice device(state);
        MeasureAttachedBox(measured, &device);
        // The margin stands on both sides of the picture and is kept as the second value, from
        // which Draw finds the inner width again.
        const std::int32_t margin = AttachedMargin(&state);
        measured.width += 2 * margin;
        record.SetValue2(margin);
        record.SetExtent(measured, 1);
        return;
    }
    // Worked out anew on each measuring, so an edited body cannot keep the form of the old one.
    shown_ = code_ == kRawTex ? ShownFormOf(body_) : ShownForm{};
    // An object holding nothing but comments prints nothing, so it shrinks to a small percent
    // sign.
    if (code_ == kCountedFirst && IsOnlyComments(body_)) shown_.quietMark = u'%';
    // A command of the document's own that prints plain text shows that
    // text as TeX prints it, as a box of text does.
    if (code_ == kRawTex && !shown_.Shown() && !printed_.IsEmpty()) shown_.boxText = printed_;
    // A command of the document's own in a formula whose expansion is more
    // than text is drawn as that expansion.
    const bool expansion = code_ == kRawTex && !shown_.Shown() && printed_.IsEmpty() && !formula_.IsEmpty();
    // Cleared before the attempt, so that Draw does not use a formula from an earlier measuring
    // when this one ends in another form.
    drawsFormula_ = false;
    if (!shown_.framedFormula.IsEmpty() || expansion) {
        // The formula as a frame around mathematics, read with the
        // document's tags; the frame and the formula's layout are the
        // model's own (the decoration of \fbox).
        if (!framed_) {
            // "\boxed{a+b}" is read as "\fbox{$a+b$}", and an expansion "x^2" as "$x^2$".
            const TextString framed = expansion ? TextString("$") + formula_ + "$" : TextString("\\fbox{$") + shown_.framedFormula + "$}";
            // An expansion is set in the style the call stands in (a call
            // in a subscript is drawn at the script's size): its list passes
            // the style on to the formula, as the content of a decoration
            // does.
            framed_ = MakeListOfKind(expansion ? kKindDecored : kKindList, 1, nullptr, nullptr);
            TextRun stream(framed.c_str(), framed.GetLength(), state.Tags());
            if (framed_) {
                const std::uint16_t answer = framed_->ReadContent(nullptr, 1, &stream);
                // A formula that cannot be read, or that comes out empty, is dropped. The node
                // then falls through to the forms below and shows its name.
                if ((answer != kReadOk && answer != kReadEndOfText) || framed_->IsEmpty()) framed_.reset();
            }
        }
        if (framed_) {
            // Measured again whenever the object is (a new zoom, a new font).
            framed_->SetRecordValueTree(state.Key(), 0, true);
            LineState line;
            line.Init();
            framed_->PlaceOnLine(state.Key(), &state, expansion ? Argument() : framed_->Argument(), nullptr, &line, nullptr);
            Extent box;
            framed_->GetExtent(box, state.Key());
            record.SetExtent(box, 1);
            record.SetValue2(0);
            drawsFormula_ = true;
            return;
        }
        // The form was not usable, so it is cleared, and the choices below go on as if the body
        // had none.
        shown_.framedFormula = TextString();
    }
    // ShownFormOf sets one of the three at most, so the order matters little; 0 in all of them
    // leads on to the delimiter and the text.
    const char16_t single = shown_.quietMark != 0 ? shown_.quietMark : shown_.overlay != 0 ? shown_.overlay : shown_.character;
    if (single != 0) {
        // One character in the font of the text around it, as typed
        // characters are: the small grey mark of a comment or of a command
        // that prints nothing (so it is not a field in the running text),
        // the slash of \not (of no width: it falls on the relation after
        // it), or the character a command names.
        // A character the text's face lacks is set in the face that holds
        // it, as a typed one is; the line keeps the text's height.
        state.RealizeFont();
        DrawExtent one;
        if (DrawFacade* facade = state.Facade()) {
            const int font = facade->FontHolding(state.Key(), state.Font(), single);
            facade->TextExtent(one, state.Key(), font, &single, 1);
            if (font != state.Font()) {
                // Another face may be taller or deeper than the text's. Taking height and depth
                // from the text's line keeps one borrowed character from spreading the lines.
                DrawExtent line;
                facade->LineExtent(line, state.Key(), state.Font(), false);
                one.height = line.height;
                one.depth = line.depth;
            }
        }
        record.SetExtent(Extent{one.height, one.depth, shown_.overlay != 0 ? 0 : one.width}, 1);
        record.SetValue2(0);
        return;
    }
    if (shown_.delimiter != 0) {
        // The delimiter at 1.2, 1.8, 2.4 or 3 times its own height for
        // \big, \Big, \bigg and \Bigg, centred on the axis as a fence's
        // delimiters are.
        const std::int32_t axis = mathparts::FontMetric(&state, fontmetric::kMathAxis);
        const Extent own = mathdelim::Measure(&state, shown_.delimiter, Extent{});
        // Half of the enlarged height. With an own height of 100 in all, step 2 gives 100 * 9 / 10
        // = 90 on each side of the axis, 180 together, which is 1.8 times the original.
        const std::int32_t half = (own.height + own.depth) * (3 + 3 * shown_.step) / 10;
        const Extent grown = mathdelim::Measure(&state, shown_.delimiter, Extent{half, half, 0});
        // The grown delimiter may differ from the size asked for, so its measured size is halved
        // again. With a reach of 90 and an axis of 25 the extent is 115 up and 65 down, 180 in
        // all.
        const std::int32_t reach = (grown.height + grown.depth) / 2;
        record.SetValue2(reach);
        record.SetExtent(Extent{reach + axis, reach - axis, grown.width}, 1);
        return;
    }
    // The remaining objects are shown as one line of text. display_ is kept in the node because
    // Draw uses it without working it out again.
    switch (code_) {
    case kCountedSecond:
    case kCountedThird: display_ = body_; break;
    case kButton:
    case kFieldWithExtra:
    case kField:
    // A button named "Run" is shown as "[Run]". Without a name no empty brackets are made, and the
    // fallback for an empty display applies.
    case kHtmlButton: display_ = name_.IsEmpty() ? TextString() : TextString("[") + name_ + "]"; break;
    case kCitation: display_ = CitationText(body_, option_); break;
    // A reference whose label the document numbers shows the number TeX
    // prints for it ("2.1"; "(3)" for \eqref).
    case kReference: display_ = !counted_.IsEmpty() ? counted_ : LabelText(stringId_) + body_; break;
    case kIndexEntry:
    case kNocite: display_ = LabelText(stringId_) + body_; break;
    case kRawTex:
        // Raw TeX has a counted number when it is an \eqref, and the number then goes before boxed
        // text and name.
        if (!counted_.IsEmpty()) display_ = TextString("(") + counted_ + ")";
        else display_ = shown_.boxText.IsEmpty() ? name_ : shown_.boxText;
        break;
    case kCountedFirst:
    case kFootnote:
    case kMarginNote:
    case kCustomNote: display_ = name_; break;
    default: display_ = IsLogo() ? name_ : TextString(); break;
    }
    // An empty text would leave nothing to see or to click on.
    if (display_.IsEmpty()) display_ = LabelText(kIdEmptyDisplay);
    DrawExtent text;
    if (IsVerbatimText() && state.Facade()) {
        // Measured in the face that Draw uses for verbatim text; the text's own font would give a
        // width that does not fit.
        const int typewriter = state.TypewriterFont();
        const std::u16string wide = ShownText();
        state.Facade()->DrawTextClipped(text, state.Key(), typewriter, wide.data(), static_cast<int>(wide.size()), nullptr);
    } else {
        objtext::MeasureLabel(state, display_, text);
    }
    measured.height = text.height;
    measured.depth = text.depth;
    measured.width = text.width;
    // A button's label sits inside a frame, a little away from its sides,
    // so that it is never read as words of the text around it. Logos and
    // verbatim text show what TeX prints: no frame.
    const std::int32_t inset = ShowsPrintedText() ? 0 : std::max<std::int32_t>(1, text.height / 6);
    measured.width += 2 * inset;
    // Draw moves the label in by this value, and PointOnNode leaves the same strip out at both
    // sides.
    record.SetValue2(inset);
    record.SetExtent(measured, 1);
}

// Repeats the choice made in MeasureObject from the members it left, then moves origin on by the
// measured width, whichever branch ran. Without a record the width is 0 and nothing is drawn.
void TexButtonNode::Draw(TextDrawState* state, DrawPoint& origin, AttrChain*, std::int32_t& skip, std::int32_t& room)
{
    const KeyedRecord* record = FindRecord(state ? state->Key() : 0);
    const std::int32_t width = record ? record->extent.width : 0;
    if (state && record && !font_ && framed_ && drawsFormula_) {
        // The inner list gets its own skip, room and origin, as drawing changes them; the values
        // of the line are settled once, at the end.
        std::int32_t framedSkip = 0, framedRoom = width;
        DrawPoint at = origin;
        framed_->Draw(state, at, nullptr, framedSkip, framedRoom);
    } else if (state && state->Facade() && record && !font_ && shown_.overlay != 0) {
        // Centred over the width of a relation, as TeX's slash falls.
        state->RealizeFont();
        DrawFacade* facade = state->Facade();
        DrawExtent slash;
        DrawExtent relation;
        const char16_t equals = u'=';
        // No width is asked for in this branch, because the slash may have none and still has to
        // be drawn.
        const int slashFont = facade->FontHolding(state->Key(), state->Font(), shown_.overlay);
        facade->TextExtent(slash, state->Key(), slashFont, &shown_.overlay, 1);
        facade->TextExtent(relation, state->Key(), state->Font(), &equals, 1);
        // With a stored space of 8, an equals sign 30 wide and a slash 10 wide, the slash starts 8
        // + 10 = 18 to the right of the origin.
        const DrawPoint at{origin.x + record->Value2() + (relation.width - slash.width) / 2, origin.y};
        facade->DrawChars(state->Key(), slashFont, at, &shown_.overlay, 1);
    } else if (state && state->Facade() && record && width > 0 && !font_ && shown_.quietMark != 0) {
        state->RealizeFont();
        DrawFacade* facade = state->Facade();
        // The colour is saved and put back, since the text that follows on the line is drawn
        // through the same facade.
        const std::int32_t colour = facade->TextColour(state->Key());
        facade->SetTextColour(state->Key(), 0x00B4B4B4);
        facade->DrawChars(state->Key(), state->Font(), origin, &shown_.quietMark, 1);
        facade->SetTextColour(state->Key(), colour);
    } else if (state && state->Facade() && record && width > 0 && !font_ && shown_.character != 0) {
        state->RealizeFont();
        DrawFacade* facade = state->Facade();
        facade->DrawChars(state->Key(), facade->FontHolding(state->Key(), state->Font(), shown_.character), origin, &shown_.character, 1);
    } else if (state && state->Facade() && record && width > 0 && !font_ && shown_.delimiter != 0) {
        const std::int32_t reach = record->Value2();
        // The height was stored as reach plus axis, so taking reach away leaves the axis, and the
        // centre lies that far above the baseline.
        const std::int32_t centreY = origin.y - (record->extent.height - reach);
        mathdelim::Draw(state, shown_.delimiter, origin.x, centreY, reach, width);
    } else if (state && state->Facade() && record && width > 0 && !font_) {
        const std::u16string wide = ShownText();
        const DrawExtent box{record->extent.height, record->extent.depth, width};
        state->RealizeFont();
        // Under an overlay a logo is drawn as bare characters, without the box that DrawTextAt is
        // given.
        if (IsLogo() && state->HasOverlay()) {
            state->Facade()->DrawChars(state->Key(), state->Font(), origin, wide.data(), static_cast<int>(wide.size()));
        } else if (ShowsPrintedText()) {
            // Verbatim text is set in the typewriter face, as TeX sets it.
            const int font = IsVerbatimText() ? state->TypewriterFont() : state->Font();
            state->Facade()->DrawTextAt(state->Key(), font, origin, wide.data(), static_cast<int>(wide.size()), &box);
        } else {
            // A button: its label in a grey frame.
            const std::int32_t inset = record->Value2();
            state->Facade()->DrawBox(state->Key(), origin, box, kButtonFrameColour, 0);
            // The label may use the width between the insets, which is the text width
            // MeasureObject started from.
            const DrawExtent label{box.height, box.depth, width - 2 * inset};
            state->Facade()->DrawTextAt(state->Key(), state->Font(), DrawPoint{origin.x + inset, origin.y}, wide.data(),
                                        static_cast<int>(wide.size()), &label);
        }
    } else if (state && record && width > 0 && font_) {
        // The picture, inside the inset on both sides unless it has a box.
        const std::int32_t inset = record->Value2();
        font_->DrawInto(*state, DrawPoint{origin.x + inset, origin.y},
                        Extent{record->extent.height, record->extent.depth, box_ ? width : width - 2 * inset});
    }
    // With a width of 40, a skip of 5 and a room of 100, the room left is 100 + 5 - 40 = 65. The
    // skip is used up by this object and is 0 for the next.
    origin.x += width;
    room += skip - width;
    skip = 0;
}

std::uint32_t TexButtonNode::RequestAtPositionEx(PositionRequestBlock& block)
{
    std::int32_t probe = 0;
    // Slot 3 has to hold a number; a request without one gets no answer from this node.
    if (!block.request || !block.request->GetInteger(3, probe)) return 0;
    // Objects inserted whole (references, labels, citations, notes) answer
    // for themselves; the others as any leaf.
    if (!InsertsWhole()) return Element::RequestAtPositionEx(block);
    // The request is about one spot, so a range with two different ends is not answered.
    if (block.position && block.second && AttrChain::Compare(block.position, block.second) != kPositionEqual) return 0;
    EngineRequest& request = *block.request;
    void* pointer = nullptr;
    // The state in slot 5 goes before the block's own. Without a state, or on a device where the
    // node has no record, the base class answers.
    auto* state = request.GetPointer(5, pointer) ? static_cast<TextDrawState*>(pointer) : block.drawState;
    if (!state || !FindRecord(state->Key())) return Element::RequestAtPositionEx(block);
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    request.GetWord(1, x);
    request.GetWord(2, y);
    const DrawPoint point{static_cast<std::int32_t>(x) - block.origin.x, static_cast<std::int32_t>(y) - block.origin.y};
    if (PointOnNode(point, state, nullptr)) {
        std::uint32_t answer = 0;
        std::int32_t mode = 0;
        // Slot 6 is replaced only when the request brought one, and bit 1 of the answer tells the
        // caller that it was.
        if (request.GetInteger(6, mode)) {
            request.SetInteger(6, 11);
            answer |= 1;
        }
        TextString key;
        const bool label = stringId_ == kIdLabel;
        // Bit 0x10000 says that slot 9 was set. A label stays silent under state flag 0x10, while
        // references and citations hand over their key regardless of it.
        if ((!label || !(state->Flags() & 0x10)) && GetKeyText(key)) {
            request.SetTextString(9, key);
            answer |= 0x10000;
        }
        return answer;
    }
    // On a miss slot 9 is emptied, and the bit is still set, so the caller does not go on with a
    // key left from another object.
    request.SetTextString(9, TextString());
    return 0x10000 | Element::RequestAtPositionEx(block);
}

bool TexButtonNode::PointOnNode(DrawPoint point, TextDrawState* state, AttrChain* position)
{
    const KeyedRecord* record = FindRecord(state ? state->Key() : 0);
    if (!record) return false;
    if (position) {
        OffsetPair offset;
        RangeOffset(offset, state, nullptr, position);
        point.x += offset.first;
    } else {
        // Without a position the point is taken from the node's right edge. With a width of 50 and
        // an inset of 4, x = -20 becomes 30, which lies between 4 and 46 and counts as a hit.
        point.x += record->extent.width;
    }
    const std::int32_t inset = record->Value2();
    // The edges themselves do not count, and neither do the strips of the second value at the left
    // and right.
    return point.x > inset && point.x < record->extent.width - inset && point.y > -record->extent.depth && point.y < record->extent.height;
}

AttrChain* TexButtonNode::PositionFromPoint(HitPoint& point, AttrChain*, TextDrawState* state, std::int32_t, std::int32_t, std::int32_t& q,
                                            Extent*)
{
    std::int32_t& x = point.x;
    const DeviceKey key = state ? state->Key() : 0;
    const std::int32_t value = Width(key);
    // A point left of the dividing line belongs before the object, any other after it. With a
    // width of 40 the line is at 20: x = 10 becomes -30, while x = 25 stays and q grows by 40.
    const std::int32_t split = (font_ || noteOptions_) ? AttachedWidth(key) : value / 2;
    if (x < split) x -= value;
    else q += value;
    // The object has no inner positions, so there is no chain to give; the caller learns the side
    // from x and q.
    return nullptr;
}

// ---- Requests -----------------------------------------------------------------------------------------

bool TexButtonNode::ApplyProperties(EngineRequest& request, DocumentContext* context)
{
    bool changed = false;
    std::int32_t kind = 0;
    const bool hasKind = request.GetInteger(1, kind);
    // Goes through a comparison so that a dialog confirmed without edits leaves changed false, and
    // with it the tag and the records.
    auto set = [&changed](TextString& field, const TextString& value) {
        if (!(field == value)) {
            field = value;
            changed = true;
        }
    };
    if (code_ == kReference || code_ == kCitation || code_ == kNocite) {
        // Read before anything is changed, as the notice of a renamed label has to name the old
        // key too.
        const TextString oldKey = LabelKey();
        if (hasKind) {
            const KindEntry* entry = KindOf(kind);
            // A reference can turn into another kind of reference, and a citation and \nocite into
            // each other. A kind from the other side of that line is ignored, and only the texts
            // are taken over.
            if (entry && (entry->code == kReference) == (code_ == kReference)) {
                if (code_ != kReference) code_ = kind == 2 ? kCitation : kNocite;
                if (entry->code == code_ && stringId_ != entry->id) {
                    stringId_ = entry->id;
                    TextString word = objtext::CharacterName(entry->nameCode);
                    if (word.IsEmpty()) word = CommandWordOf(stringId_);
                    word.Trim();
                    name_ = word;
                    changed = true;
                }
            }
        }
        set(body_, RequestText(request, 2));
        if (code_ == kCitation) set(option_, RequestText(request, 3));
        // Sent after the body is replaced, so the record holds the new key beside the old one.
        if (IsLabel() && changed) {
            objtext::NameKeyRecord record{LabelKey(), kLabelNameClass, oldKey, true};
            objtext::Notify(context, objtext::kChangeNames, objtext::kNameChanged, &record);
        }
    } else if (IsNote()) {
        // Kinds other than 9 and 10 mean a custom note, but the code changes only if the request
        // names a kind at all.
        const std::int32_t newCode = kind == 9 ? kFootnote : kind == 10 ? kMarginNote : kCustomNote;
        if (hasKind && newCode != code_) {
            code_ = newCode;
            stringId_ = code_ == kFootnote ? kIdFootnote : code_ == kMarginNote ? kIdMarginNote : 0;
            // A custom note gets its name from slot 5 further down, so no fixed label is set for
            // it.
            if (code_ != kCustomNote) name_ = LabelText(stringId_);
            changed = true;
        }
        if (code_ == kFootnote) {
            std::int32_t number = 0;
            // A missing slot leaves number at 0, which removes the footnote's own number;
            // MakeRequest leaves the slot out for exactly that value.
            request.GetInteger(2, number);
            if (number != number_) {
                number_ = number;
                changed = true;
            }
            set(option_, RequestText(request, 3));
        }
        bool has = false;
        const TextString body = RequestText(request, 4, &has);
        // Unlike a reference's body, a note's is kept when the request has no slot 4.
        if (has && !(body == body_)) {
            SetBody(body);
            changed = true;
        }
        if (code_ == kCustomNote) {
            set(name_, RequestText(request, 5));
            void* options = nullptr;
            if (request.GetPointer(6, options) && options) {
                // The request keeps its own list. New options count as a change without being
                // compared with the old ones.
                noteOptions_ = static_cast<Element*>(options)->Clone(context);
                changed = true;
            }
        }
    } else if (IsLogo()) {
        // A logo has nothing that could be edited.
        return false;
    } else {
        // Counted objects keep their code whatever kind is sent, because their native form depends
        // on it.
        if (!IsCounted()) {
            // Argument 1 is the dialog's show-label box, as in a new object:
            // unticked keeps (or makes) plain TeX, so that an object edited
            // with the box left as it was keeps its form.
            const std::int32_t newCode = !hasKind || kind == 0 ? kRawTex
                                         : kind == 14          ? kFieldWithExtra
                                         : kind == 15          ? kField
                                         : kind == 24          ? kHtmlButton
                                                               : kButton;
            if (newCode != code_) {
                code_ = newCode;
                changed = true;
            }
        }
        bool has = false;
        const TextString name = RequestText(request, 2, &has);
        if (has) set(name_, name);
        set(body_, RequestText(request, 3));
        // With this code the extra text follows from the body, so it is taken out of the new body
        // again; for the others it comes from slot 8, and a missing slot leaves it alone.
        if (code_ == kFieldWithExtra) {
            int at = body_.Find('{');
            TextString extra;
            if (at >= 0 && objtext::ReadBracedArgument(body_.c_str(), body_.GetLength(), at, extra, false)) set(extra_, extra);
        } else {
            const TextString extra = RequestText(request, 8, &has);
            if (has) set(extra_, extra);
        }
    }
    void* attributes = nullptr;
    if (request.GetPointer(9, attributes) && attributes) {
        ApplyAttachedAttributes(nullptr, static_cast<const AttachedAttributes*>(attributes), nullptr, context);
        ownAppearance_ = 1;
        changed = true;
    } else if (changed) {
        // A change that brings no appearance gives up the node's own by applying an empty set. A
        // note may then take its picture from its tag again in PlaceOnLine.
        ownAppearance_ = 0;
        AttachedAttributes none;
        ApplyAttachedAttributes(nullptr, &none, nullptr, context);
    }
    if (changed) {
        // The tag was made for the old content, and layout makes a new one for page references and
        // citations. The document is asked again what the command prints, and only then are the
        // records marked stale for the next layout.
        tag_.reset();
        LearnPrintedText(context);
        SetRecordValueTree(0, 0, false);
    }
    return changed;
}

std::uint16_t TexButtonNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain*, std::uint16_t, DocumentContext* context,
                                            TextDrawState* tagState, bool* modified, int, AttrChain**, std::uint32_t*)
{
    IdPair pair;
    switch (request.Code()) {
    case req::ReqModifyObject:
        // A modify request is meant for this node only with the pair 12 and 1. It then counts as
        // handled even when nothing changed; modified tells the two apart.
        if (request.GetPair(0, pair) && pair.First() == kObjectStructure && pair.Second() == 1) {
            if (ApplyProperties(request, context) && modified) *modified = true;
            return 1;
        }
        return 0;
    case req::ReqProperties: {
        // Logos make no request, so the properties command reports them as not handled.
        std::unique_ptr<EngineRequest> made = MakeRequest(context, nullptr, 0, 0, 0);
        if (!made) return 0;
        RouteRequest(*made, true);
        return 1;
    }
    case req::ReqQueryObjectKind: return AddToRequest(request, 0, 0, 0) ? 1 : 0;
    case kReqClick: {
        if (where != 1 && where != 2) return 0;
        std::uint32_t px = 0, py = 0;
        // A click beside the object is answered with 1 and does nothing more. Without coordinates
        // or a draw state the test is left out, and the click counts as on the object.
        if (request.GetWord(0, px) && request.GetWord(1, py) && tagState &&
            !PointOnNode(DrawPoint{static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)}, tagState, nullptr))
            return 1;
        if (IsRefOrCitation(code_)) {
            EngineRequest go(req::ReqGoToLink, request.Context());
            go.SetTextString(0, TextString());
            TextString key = body_;
            if (code_ == kCitation) {
                // A citation may hold several keys and the link goes to the first: "knuth,lamport"
                // sends "knuth".
                const int comma = key.Find(',');
                if (comma >= 0) key = key.Left(comma);
            }
            go.SetTextString(1, key);
            // Tells the receiver which table the key belongs to: 60 for labels, as in kLabelTable,
            // and 2 for citations.
            go.SetInteger(2, code_ == kCitation ? 2 : 60);
            RouteRequest(go, false);
            return 1;
        }
        if (IsNote()) {
            std::unique_ptr<EngineRequest> made = MakeRequest(context, nullptr, 0, 0, 0);
            if (made) {
                // MakeRequest puts 1 in this slot; a click sends 2 instead, so the receiver can
                // tell it from the properties command.
                made->SetInteger(0, 2);
                RouteRequest(*made, true);
            }
            return 1;
        }
        return 0;
    }
    case req::ReqDeleteRight:
    case req::ReqDeleteLeft:
    default: return 0;
    }
}

// Describes the node in the slots that ApplyProperties reads, with the request code naming the
// dialog for its family. Empty names and a footnote number of 0 are left out, so the receiver has
// to treat a missing slot as not given.
std::unique_ptr<EngineRequest> TexButtonNode::MakeRequest(DocumentContext*, AttrChain*, std::int32_t, std::int32_t, std::int32_t)
{
    if (IsLogo()) return nullptr;
    auto request = std::make_unique<EngineRequest>(req::ReqTexFieldProperties, nullptr);
    request->SetInteger(0, 1);
    if (code_ == kReference || code_ == kCitation || code_ == kNocite) {
        const bool reference = IsPageReference();
        request->SetCode(reference ? 75 : 74);
        // Citation and \nocite have one kind each, while a reference's kind depends on its id, so
        // that one is looked up.
        request->SetInteger(1, code_ == kCitation ? 2 : code_ == kNocite ? 16 : KindOfId(code_, stringId_));
        request->SetTextString(2, body_);
        if (code_ == kCitation) request->SetTextString(3, option_);
    } else if (IsNote()) {
        request->SetCode(req::ReqNote);
        request->SetInteger(1, code_ == kFootnote ? 9 : code_ == kMarginNote ? 10 : 11);
        if (code_ == kFootnote) {
            if (number_ != 0) request->SetInteger(2, number_);
            request->SetTextString(3, option_);
        }
        request->SetTextString(4, body_);
        request->SetTextString(5, name_);
        // The request gets a clone of its own and frees it, so the dialog can change the options
        // without touching the note.
        if (noteOptions_) request->SetOwnedPointer(6, noteOptions_->Clone(nullptr));
    } else if (code_ == kFieldWithExtra) {
        request->SetCode(req::ReqEditSubDocument);
        request->SetInteger(1, 14);
        request->SetTextString(8, extra_);
        if (!name_.IsEmpty()) request->SetTextString(2, name_);
        request->SetTextString(3, body_);
    } else if (code_ == kField) {
        request->SetCode(req::ReqEditBibliography);
        request->SetInteger(1, 15);
        if (!name_.IsEmpty()) request->SetTextString(2, name_);
        request->SetTextString(3, body_);
    } else if (code_ == kHtmlButton) {
        request->SetCode(req::ReqHtmlFieldProperties);
        if (!name_.IsEmpty()) request->SetTextString(2, name_);
        request->SetTextString(3, body_);
        request->SetInteger(7, code_);
    } else {
        request->SetInteger(7, code_);
        // Raw TeX sends no kind, and ApplyProperties reads a missing kind as raw TeX, so the
        // object keeps its form.
        if (code_ == kButton) request->SetInteger(1, 1);
        if (!name_.IsEmpty()) request->SetTextString(2, name_);
        request->SetTextString(3, body_);
    }
    // A node shown in an appearance of its own hands it on, so that the
    // node made again from the request keeps its font and box.
    if (ownAppearance_ && font_) {
        auto carried = std::make_unique<CarriedAppearance>();
        carried->ownedFont = font_->Clone();
        // The plain pointers that receivers read refer to the copies held in the same object, so
        // they stay good for as long as the request does.
        carried->font = carried->ownedFont.get();
        if (box_) {
            carried->ownedBox = std::make_unique<DimenTriple>(*box_);
            carried->box = carried->ownedBox.get();
        }
        // Ownership passes to the request together with the deleter. The pointer is stored as the
        // base type because DeleteCarriedAppearance casts it back from that type.
        AttachedAttributes* attributes = carried.release();
        request->SetOwnedPointer(9, attributes, DeleteCarriedAppearance);
    }
    return request;
}

// ---- Searching --------------------------------------------------------------------------------------------

std::int32_t TexButtonNode::FindPattern(Element* pattern, std::int32_t, std::uint32_t, AttrChain*, AttrChain*, AttrChain**, AttrChain**,
                                        DocumentContext*)
{
    auto* other = dynamic_cast<TexButtonNode*>(pattern);
    // Objects are compared only with objects of the same code; a button does not match raw TeX
    // with an equal body.
    if (!other || other->Kind() != kKindTexButton || other->code_ != code_) return 0;
    // Bodies match where the other's body is at least as long as this one's
    // start; names without case over this object's name.
    auto bodies = [&] {
        // This node's body has to be the beginning of the pattern's. "sec" here matches "sec:one"
        // in the pattern, but not the other way round, and an empty body here matches any.
        return other->body_.GetLength() >= body_.GetLength() &&
               std::strncmp(other->body_.c_str(), body_.c_str(), static_cast<size_t>(body_.GetLength())) == 0;
    };
    auto names = [&] {
        // The length is tested first, and then the pattern's name is cut to this length, so both
        // sides compare equally many characters.
        return other->name_.GetLength() >= name_.GetLength() &&
               TextString(other->name_.Left(name_.GetLength())).CompareNoCase(name_.c_str()) == 0;
    };
    bool match = false;
    switch (code_) {
    case kRawTex:
    case kCountedFirst:
    case kCountedSecond:
    case kCountedThird:
    case kNocite: match = bodies(); break;
    case kButton:
    case kCustomNote:
    case kFieldWithExtra:
    case kField: match = bodies() && names(); break;
    case kReference: match = stringId_ == other->stringId_ && bodies(); break;
    case kCitation: match = bodies() && option_ == other->option_; break;
    case kFootnote:
        // Footnote numbers stand in the way only when both are set and differ; 0 on either side
        // fits any number. An empty option here fits any option in the same manner.
        match = !(number_ != other->number_ && number_ != 0 && other->number_ != 0) && bodies() &&
                (option_.IsEmpty() || option_ == other->option_);
        break;
    default: match = IsLogo() ? names() : false; break;
    }
    // The object matches as a whole or not at all, so no start or end position is filled in.
    return match ? 2 : 0;
}
