// The writer's spine: open and close, the tokens of the two bins, the
// paragraphs with their environment transitions, and the front matter.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "ByteBuffer.h"
#include "DocumentKeys.h"
#include "FileSpec.h"
#include "FilterFile.h"
#include "FilterInfo.h"
#include "FontCommands.h"
#include "KeywordTables.h"
#include "TextString.h"
#include "TokenText.h"
#include "WriterInternal.h"
#include "platform/fs/FileSystem.h"

namespace nativewriter {

using namespace PieceFlag;

WriterState& W()
{
    static WriterState state;
    return state;
}

void ResetWriterState()
{
    WriterState& w = W();
    w.out.Abandon();
    w.~WriterState();
    new (&w) WriterState();
}

bool HeaderAttribute(const std::string& header, const char* name, int occurrence, std::string& value)
{
    TaggedStreamWriter reader(header.c_str());
    TextString text;
    if (!reader.GetAttribute(name, occurrence, text)) return false;
    value = text.str();
    return true;
}

namespace {

constexpr const char* kBreak = "\r\n";

// The environments (et) of a paragraph's header, outermost first. A
// paragraph asks more than once (whether it ends an environment's level,
// then for the transitions after its text): the last header's list is
// kept, as the writer's state is. The list is good until the next call.
const std::vector<std::string>& EnvironmentList(const std::string& header)
{
    static std::string listedHeader;
    static std::vector<std::string> list;
    static bool listed = false;
    if (listed && header == listedHeader) return list;
    list.clear();
    for (int i = 1; i < 64; ++i) {
        std::string value;
        if (!HeaderAttribute(header, "et", i, value)) break;
        list.push_back(value);
    }
    listedHeader = header;
    listed = true;
    return list;
}

// One level of the item markers: "\QLN", "\QLI{label}", "\QBI{label}{key}".
struct ItemMarker {
    char line = 'L';
    char kind = 'N';
    std::string label;
    std::string key;
    bool hasKey = false;
};

std::vector<ItemMarker> ParseMarkers(const std::string& markers)
{
    std::vector<ItemMarker> out;
    const char* t = markers.c_str();
    const int n = static_cast<int>(markers.size());
    int p = 0;
    while (p + 3 < n + 1) {
        while (p < n && t[p] != '\\') ++p;
        if (p + 3 >= n + 1 || t[p + 1] != 'Q') break;
        ItemMarker m;
        m.line = t[p + 2];
        m.kind = p + 3 < n ? t[p + 3] : 'N';
        p += 4;
        if (m.kind != 'N') {
            Arg a = NextMarkupBraced(t, p, n);
            if (a.Present()) {
                m.label = std::string(a.Inner(t));
                p = a.end + 1;
                if (m.line == 'B') {
                    Arg b = NextMarkupBraced(t, p, n);
                    if (b.Present()) {
                        m.key = std::string(b.Inner(t));
                        m.hasKey = true;
                        p = b.end + 1;
                    }
                }
            }
        }
        out.push_back(std::move(m));
    }
    return out;
}

int ListKind(const std::string& name)
{
    const WriterState& w = W();
    const int kind = ListEnvironmentKind(name.c_str(), w.revtexMode);
    if (kind != 0) return kind;
    if (w.definitions.count({name, 4})) return 7;
    return 0;
}

std::string EnvironmentNameOut(const std::string& name) { return (W().revtexMode && name == "thebibliography") ? "references" : name; }

// The codes ClassifyTag gives the shaping environments (quote to
// flushright; the verbatim code lies between).
constexpr int kFirstShapeTag = 30;
constexpr int kLastShapeTag = 36;

int ClassifyTag(const std::string& tag)
{
    if (tag.empty()) return 0;
    const int length = static_cast<int>(tag.size());
    if (tag == "verbatim" || tag == "verbatim*") return kVerbatimEnvironmentCode;
    if (VerbatimEnvironmentCode(tag.c_str(), length) == kVerbatimEnvironmentCode) return kVerbatimEnvironmentCode;
    if (tag == "Body Text") return 0;
    if (length == 10 && tag.compare(0, 9, "Body Text") == 0 && tag[9] >= 'A' && tag[9] <= 'J') return tag[9] - 'A' + 1;
    if (tag == "quote") return 30;
    if (tag == "quotation") return 31;
    if (tag == "center") return 32;
    if (tag == "verse") return 33;
    if (tag == "flushleft") return 35;
    if (tag == "flushright") return 36;
    const std::string command = "\\" + tag;
    const CommandCode code = LookupCommandCode(command.c_str(), static_cast<int>(command.size()), false, static_cast<int>(command.size()));
    if (code >= 2000 && code < 3000) return -2;
    return -1;
}

// Whether an environment level open before the paragraph ends before it
// (the paragraph's levels are not the open ones' start).
bool EndsEnvironmentLevel(const std::vector<std::string>& levels)
{
    const std::vector<std::string>& open = W().environments.back();
    return open.size() > levels.size() || !std::equal(open.begin(), open.end(), levels.begin());
}

constexpr std::string_view kNoindent = "\\noindent ";

// goesOn: the paragraph goes on after an environment that ends before it,
// with no empty line between; afterComments: it begins with comment lines;
// asWritten: it is written as it stood (nothing put before it).
void EnvironmentTransitions(int nestedIndex, int nestingFlags, bool goesOn, bool afterComments = false, bool asWritten = false)
{
    WriterState& w = W();
    std::vector<std::string>& S = w.environments.back();
    const std::vector<std::string> E = EnvironmentList(w.header);
    const std::vector<ItemMarker> markers = ParseMarkers(w.itemMarkers);
    auto marker = [&](std::size_t level) -> const ItemMarker* {
        // Markers are given for the levels of the et list, outermost first.
        return level < markers.size() ? &markers[level] : nullptr;
    };
    std::size_t k = 0;
    while (k < S.size() && k < E.size() && S[k] == E[k]) {
        const ItemMarker* m = marker(k);
        // An item that starts a list closes the one open at its level,
        // unless that list holds only what stood before its first item.
        if (m && m->kind == 'S' && !(w.leadingOpen && k + 1 == E.size())) break;
        // A theorem's mark starts a theorem: two in a row stay two.
        if (m && m->kind == 'I' && w.theorems.count(E[k])) break;
        // The arguments of the innermost environment start a new one of
        // the same name (two in a row, not one).
        if (k + 1 == E.size() && E[k] == w.reopened) break;
        ++k;
    }
    // The shape the paragraphs before were tagged with goes on as the
    // listing's (or the list's) level: neither ended nor begun again.
    bool joinsShape = false;
    if (w.verbatimInShape && w.prevTag > 0 && k == S.size() && k < E.size() && E[k] == w.prevEnv && ClassifyTag(E[k]) == w.prevTag) {
        S.push_back(E[k]);
        ++k;
        joinsShape = true;
    }
    const bool close = !joinsShape && w.prevTag > 0 &&
                       (w.curTag != w.prevTag || k < S.size() || k + 1 < E.size() ||
                        (w.curTag == kVerbatimEnvironmentCode && w.prevTag == kVerbatimEnvironmentCode &&
                         (w.prevEnv != w.curEnv || w.verbatimStart != 0)) ||
                        w.shapeAgain);
    const bool percent = (nestingFlags & 1) != 0;
    std::string closing;
    int closingFlags = kNewLine | kHasLineBreaks;
    if (close) {
        if (percent && !closing.empty()) closing += "%";
        if (w.prevTag == kVerbatimEnvironmentCode && !w.prevVerbatimEndBlanks.empty()) {
            closing += w.prevVerbatimEndBlanks;
            closingFlags |= kKeepLeadingSpaces;
        }
        closing += "\\end{" + w.prevEnv + "}" + kBreak;
    } else if (w.prevTag == kVerbatimEnvironmentCode && !w.prevVerbatimEndBlanks.empty()) {
        // The listing goes on in this paragraph: its line of blanks stays.
        AddPiece(2, w.prevVerbatimEndBlanks, kNewLine | kKeepLeadingSpaces);
    }
    while (S.size() > k) {
        if (percent) closing += "%";
        closing += "\\end{" + EnvironmentNameOut(S.back()) + "}" + kBreak;
        S.pop_back();
    }
    w.lastPieceKind = 5;
    if (w.depth > 0) {
        // A listing after an empty line takes the empty line, which reads
        // back as one (TeX ends the paragraph at either); a paragraph that
        // goes on as written after an environment takes no break.
        if (nestedIndex > 0 && !(goesOn && asWritten))
            closing += w.curTag == kVerbatimEnvironmentCode && w.verbatimStart == 1 ? std::string(kBreak) : std::string("\\par") + kBreak;
    } else if (goesOn && !closing.empty() && k == E.size()) {
        // Joined to the environment again. Text that would not read back
        // as going on (it is written starting with a command: a short
        // \verb, an accent) keeps its \noindent after a lone comment sign,
        // which reads back the same.
        for (Piece& p : w.pieces) {
            if (asWritten) break;
            // Comment lines between say nothing of how the text begins
            // (and set it apart themselves).
            if (p.key != 3 || p.text.empty() || p.text.front() == '%') continue;
            const std::size_t at = p.text.find_first_not_of(' ');
            if (at != std::string::npos && !ContinuesAsText(std::string_view(p.text).substr(at))) {
                if (!afterComments) closing += std::string("%") + kBreak;
                p.text.insert(at, "\\noindent ");
            }
            break;
        }
    } else if ((w.verbatimStart == 2 || w.shapeAgain) && close) {
        // Right after the one before, as it stood.
    } else if (!(nestedIndex == 0 && (nestingFlags & 2)) &&
               !(w.prevEndedInCommentSign && closing.empty() && (k < E.size() || (w.curTag > 0 && w.curTag != w.prevTag)))) {
        closing += std::string(percent ? "%" : "") + kBreak;
    }
    std::string tag;
    HeaderAttribute(w.header, "tag", 1, tag);
    if (w.curTag == -1) closing += "\\QTP{" + tag + "}" + kBreak;
    // A verbatim paragraph goes on from the text before it unless an empty
    // line stood between; one that opens an environment level begins after
    // a paragraph break like any other (the text before it ends in a
    // comment sign when it goes on).
    const bool loneBreak = closing == kBreak;
    if (!closing.empty() && !(loneBreak && w.curTag == kVerbatimEnvironmentCode && w.verbatimStart != 1 && k == E.size()))
        AddPiece(2, closing, closingFlags);

    // Items. A paragraph without a marker that opens a list with a
    // bracket, a group or a command is what stood before its first \item
    // (the list's arguments, a \renewcommand of its labels): an item made
    // of it would print it.
    bool leading = false;
    if (markers.empty()) {
        for (const Piece& p : w.pieces) {
            if (p.key != 3) continue;
            const std::size_t at = p.text.find_first_not_of(' ');
            leading = at != std::string::npos && (p.text[at] == '[' || p.text[at] == '{' || p.text[at] == '\\');
            break;
        }
    }

    // New levels.
    const bool savedOverride = w.keyOverride;
    w.keyOverride = true;
    std::vector<bool> opened(E.size(), false);
    for (std::size_t i = k; i < E.size(); ++i) {
        S.push_back(E[i]);
        opened[i] = true;
        const int list = ListKind(E[i]);
        AddPiece(2, "\\begin{" + EnvironmentNameOut(E[i]) + "}", kNewLine);
        if (list == 6) {
            // A widest label read with the bibliography stands first in
            // the text before its first item.
            if (!w.revtexMode && !(leading && i + 1 == E.size())) {
                std::string widest = w.widestLabel;
                if (widest.empty()) { widest = std::string(std::to_string(std::max(w.bibCount, 1)).size(), '9'); }
                AddPiece(2, "{" + widest + "}", 0);
            }
        } else if (list == 0) {
            const ItemMarker* m = marker(i);
            if (m && m->kind == 'I' && !m->label.empty()) {
                AddPiece(2, "[", 0, 0, 0, PieceKind::kOpenBracket);
                ConvertText(m->label, 0);
                AddPiece(2, "]", 0, 0, 0, PieceKind::kCloseBracket);
            }
        }
        AddPiece(2, "", kLineBreakAfter);
    }
    w.leadingOpen = leading && std::find(opened.begin(), opened.end(), true) != opened.end();
    bool itemOnTextLine = false;
    for (std::size_t i = 0; i < E.size(); ++i) {
        const int list = ListKind(E[i]);
        const ItemMarker* m = marker(i);
        const bool makes = (m && (m->kind == 'I' || m->kind == 'S')) || (opened[i] && list != 0 && !leading);
        // An environment of the document's own that the reader found items
        // in (\newenvironment around a list, enumitem's \newlist) is a list
        // too; the label of one just opened is its argument instead.
        const bool ownList = list == 0 && m && !w.theorems.count(E[i]) &&
                             (m->kind == 'S' || (m->kind == 'I' && (!opened[i] || m->label.empty())));
        if (!makes || (list == 0 && !ownList)) continue;
        const bool innermost = i + 1 == E.size();
        std::string item;
        if (list == 6) {
            item = "\\bibitem";
            if (m && !m->label.empty()) {
                AddPiece(2, item, 0);
                AddPiece(2, "[", 0, 0, 0, PieceKind::kOpenBracket);
                ConvertText(m->label, 0);
                AddPiece(2, "]", 0, 0, 0, PieceKind::kCloseBracket);
                item.clear();
            }
            item += "{" + (m ? m->key : std::string()) + "} ";
        } else if (m && !m->label.empty()) {
            AddPiece(2, "\\item", 0);
            AddPiece(2, "[", 0, 0, 0, PieceKind::kOpenBracket);
            ConvertText(m->label, 0);
            AddPiece(2, "]", 0, 0, 0, PieceKind::kCloseBracket);
            item = " ";
        } else {
            item = "\\item ";
        }
        AddPiece(2, item, innermost ? 0 : kLineBreakAfter, 0, 0, PieceKind::kItemOrSection);
        if (innermost) itemOnTextLine = true;
    }
    // A marker that no list of the paragraph holds (an item command met in
    // running text): written as the command it was read from, so that its
    // label, its key and the paragraph break it made come back.
    for (std::size_t i = E.size(); i < markers.size(); ++i) {
        const ItemMarker& m = markers[i];
        if (m.kind != 'I' && m.kind != 'S') continue;
        const bool bib = m.line == 'B';
        AddPiece(2, bib ? "\\bibitem" : "\\item", 0);
        if (!m.label.empty()) {
            AddPiece(2, "[", 0, 0, 0, PieceKind::kOpenBracket);
            ConvertText(m.label, 0);
            AddPiece(2, "]", 0, 0, 0, PieceKind::kCloseBracket);
        }
        // A key read as a lone control word ("\bibitem\verb") goes back
        // unbraced: in braces "\verb}" would take the closing brace.
        std::string key = "{" + m.key + "} ";
        if (bib && m.key.size() > 1 && m.key[0] == '\\' &&
            std::all_of(m.key.begin() + 1, m.key.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); })) {
            key = m.key + " ";
        }
        AddPiece(2, bib ? key : std::string(" "), 0, 0, 0, PieceKind::kItemOrSection);
        itemOnTextLine = true;
    }
    w.keyOverride = savedOverride;
    if (w.curTag > 0 && (w.curTag != w.prevTag || close)) {
        const std::string arguments = w.curTag == kVerbatimEnvironmentCode ? w.verbatimArguments : std::string();
        AddPiece(2, "\\begin{" + w.curEnv + "}" + arguments, kNewLine | kLineBreakAfter);
    }
    if (itemOnTextLine) {
        // The paragraph's text follows its item command on the same line.
        for (Piece& p : w.pieces) {
            if (p.key == 3) {
                p.flags &= ~kNewLine;
                // The item command ends in its blank already.
                const std::size_t text = p.text.find_first_not_of(' ');
                p.text.erase(0, text == std::string::npos ? p.text.size() : text);
                break;
            }
        }
    }
}

}  // namespace

// ------------------------------------------------------------ paragraphs

bool WriteParagraphToken(const char* body, int length, bool moving, int nestedIndex, int nestingFlags)
{
    WriterState& w = W();
    w.prevTag = w.curTag;
    w.prevEnv = w.curEnv;
    w.prevVerbatimEndBlanks = std::move(w.verbatimEndBlanks);
    w.verbatimEndBlanks.clear();
    w.pieces.clear();
    w.lastBody = 0;
    w.lastPieceKind = 0;
    w.itemMarkers.clear();
    w.moving = moving;
    w.reopened.clear();
    w.prevEndedInCommentSign = w.endedInCommentSign;
    w.endedInCommentSign = EndsInCommentSign(std::string_view(body, static_cast<std::size_t>(length)));
    if (length > 5 && std::strncmp(body, "\\QTO{", 5) == 0) {
        const int close = MatchGroup(body, 4, length);
        // Kept arguments begin with a bracket or a group; a kept command
        // of the same name begins with its backslash.
        if (close > 5 && close + 2 < length && body[close + 1] == '{' && (body[close + 2] == '[' || body[close + 2] == '{')) {
            w.reopened.assign(body + 5, static_cast<std::size_t>(close - 5));
        } else if (close > 5 && close + 2 < length && body[close + 1] == '{' && body[close + 2] == '}') {
            // An environment without arguments marks its start with an
            // empty group: it starts a new one and writes nothing itself.
            const std::string name(body + 5, static_cast<std::size_t>(close - 5));
            const std::vector<std::string>& environments = EnvironmentList(w.header);
            if (!environments.empty() && environments.back() == name) {
                w.reopened = name;
                body += close + 3;
                length -= close + 3;
                // Only the comment sign that joined it to the block after
                // it: the block starts on the next line as it stood (the
                // environment may write its body to a file verbatim, where
                // a comment line is a line of the listing).
                const std::string_view rest(body, static_cast<std::size_t>(length));
                if (rest.starts_with("\\QCOM{") && rest.ends_with("}{%\r\n}") && rest.size() == sizeof("\\QCOM{00003}{%\r\n}") - 1)
                    length = 0;
            }
        }
    }

    std::string tag;
    HeaderAttribute(w.header, "tag", 1, tag);
    std::string et;
    const bool hasEt = HeaderAttribute(w.header, "et", 1, et);
    // Inside environments (et) a tag still makes its environment or its
    // heading: a centred paragraph or a heading in a theorem stays one (a
    // verbatim paragraph in a list keeps its text as the environment's). Only
    // a tag without a form of its own ("\QTP") is left to the environments.
    const int tagClass = ClassifyTag(tag);
    w.curTag = hasEt && tagClass == -1 ? 0 : tagClass;
    if (w.curTag > 0 || w.curTag == -1 || w.curTag == -2) w.curEnv = tag.substr(0, 39);
    else w.curEnv.clear();
    if (w.curTag > 0) w.curEnv = tag;
    w.verbatimStart = 0;
    w.verbatimInShape = false;
    w.verbatimArguments.clear();
    // A list's first paragraph in a shape that goes on from the paragraphs
    // tagged with it (as a listing's, below); the mark follows its item's
    // marks and the styles the paragraph opens with.
    std::string withoutShapeMark;
    if (w.curTag != kVerbatimEnvironmentCode) {
        const std::string_view text(body, static_cast<std::size_t>(length));
        auto rest = [&](int at) { return text.substr(static_cast<std::size_t>(at)); };
        int items = text.starts_with("\\QIT{") ? std::max(MatchGroup(body, 4, length) + 1, 0) : 0;
        while (rest(items).starts_with("\\QTR{")) {
            const int name = MatchGroup(body, items + 4, length);
            if (name < 0 || name + 1 >= length || body[name + 1] != '{') break;
            items = name + 2;
        }
        if (rest(items).starts_with(kVerbatimGoesOnInShape)) {
            w.verbatimInShape = true;
            withoutShapeMark = std::string(text.substr(0, static_cast<std::size_t>(items))) +
                               std::string(text.substr(static_cast<std::size_t>(items) + kVerbatimGoesOnInShape.size()));
            body = withoutShapeMark.c_str();
            length = static_cast<int>(withoutShapeMark.size());
        }
    }
    if (w.curTag == kVerbatimEnvironmentCode) {
        std::string_view text(body, static_cast<std::size_t>(length));
        if (text.starts_with(kVerbatimGoesOnInShape)) {
            w.verbatimInShape = true;
            body += kVerbatimGoesOnInShape.size();
            length -= static_cast<int>(kVerbatimGoesOnInShape.size());
            text.remove_prefix(kVerbatimGoesOnInShape.size());
        }
        const std::string again = SameEnvironmentAgainMark(w.curEnv);
        std::size_t mark = 0;
        if (text.starts_with(kVerbatimAfterEmptyLine)) {
            w.verbatimStart = 1;
            mark = kVerbatimAfterEmptyLine.size();
        } else if (text.starts_with(again)) {
            w.verbatimStart = 2;
            mark = again.size();
        }
        body += mark;
        length -= static_cast<int>(mark);
        text.remove_prefix(mark);
        if (text.starts_with(kVerbatimArgumentsMark)) {
            const int open = static_cast<int>(kVerbatimArgumentsMark.size()) - 1;
            const int close = MatchGroup(text.data(), open, static_cast<int>(text.size()));
            if (close > open) {
                w.verbatimArguments = std::string(
                    text.substr(static_cast<std::size_t>(open) + 1, static_cast<std::size_t>(close - open - 1)));
                body += close + 1;
                length -= close + 1;
            }
        }
    }
    // A shaping environment right after one of its name is a block of its
    // own: the one before ends and this one begins.
    w.shapeAgain = false;
    if (w.curTag >= kFirstShapeTag && w.curTag <= kLastShapeTag && w.curTag != kVerbatimEnvironmentCode) {
        const std::string again = SameEnvironmentAgainMark(w.curEnv);
        if (std::string_view(body, static_cast<std::size_t>(length)).starts_with(again)) {
            w.shapeAgain = true;
            body += again.size();
            length -= static_cast<int>(again.size());
        }
    }
    // Text that went on after an environment is joined to it again, as
    // long as one ends before it; else its \noindent stays, after an
    // empty line.
    bool goesOn = false;
    bool afterComments = false;
    bool asWritten = false;
    std::string joined;
    // Asked only where a mark or comment lines make it matter: most
    // paragraphs have neither.
    const auto afterEnvironment = [&w] { return w.curTag == 0 && (w.prevTag > 0 || EndsEnvironmentLevel(EnvironmentList(w.header))); };
    {
        const std::string_view text(body, static_cast<std::size_t>(length));
        const std::size_t comments = CommentLinesBeforeNoindent(text);
        const bool markAfterComments = comments > 0 && text.substr(comments).starts_with(kGoesOnAsWritten);
        if (w.depth == 0 && text.starts_with(kGoesOnAfterEnvironment) && afterEnvironment()) {
            goesOn = true;
            body += kGoesOnAfterEnvironment.size();
            length -= static_cast<int>(kGoesOnAfterEnvironment.size());
        } else if (text.starts_with(kGoesOnAsWritten) || markAfterComments) {
            // Written as it stood, right after the environment's end (the
            // mark itself never, in a frame's paragraphs too).
            goesOn = asWritten = afterEnvironment();
            const std::size_t from = markAfterComments ? comments : 0;
            joined = std::string(text.substr(0, from)) + std::string(text.substr(from + kGoesOnAsWritten.size()));
            body = joined.data();
            length = static_cast<int>(joined.size());
        } else if (comments > 0 && w.depth == 0 && afterEnvironment()) {
            // The comment lines stay where they stood, right after the
            // environment's end; the reader's \noindent after them goes (and
            // comes back before text that would not read back as going on).
            goesOn = true;
            afterComments = true;
            joined = std::string(text.substr(0, comments)) + std::string(text.substr(comments + kNoindent.size()));
            body = joined.data();
            length = static_cast<int>(joined.size());
        }
    }

    if (w.curTag == -2) {
        std::string_view rest(body, static_cast<std::size_t>(length));
        const bool savedMoving = w.moving;
        w.moving = true;
        // Leading \QIT markers belong to no list here.
        AddBody("\\" + tag, kNewLine);
        std::string_view optional;
        if (!rest.empty() && rest.front() == '[') {
            const int close = MatchGroup(rest.data(), 0, static_cast<int>(rest.size()));
            if (close > 0) {
                optional = rest.substr(1, static_cast<std::size_t>(close - 1));
                rest.remove_prefix(static_cast<std::size_t>(close + 1));
            }
        } else if (rest.substr(0, 7) == "\\lbrack") {
            const std::size_t close = rest.find("\\rbrack");
            if (close != std::string_view::npos) {
                optional = rest.substr(7, close - 7);
                rest.remove_prefix(close + 7);
            }
        }
        if (!optional.empty() || (!rest.empty() && body[0] == '[')) {
            AddBody("[", 0, PieceKind::kOpenBracket);
            ConvertText(optional, kBreakable | kPercentAfter);
            AddBody("]", 0, PieceKind::kCloseBracket);
        }
        const bool group = rest.size() >= 2 && rest.front() == '{' &&
                           MatchGroup(rest.data(), 0, static_cast<int>(rest.size())) == static_cast<int>(rest.size()) - 1;
        if (!group) AddBody("{", 0);
        ConvertText(rest, kBreakable | kPercentAfter);
        if (!group) AddBody("}", 0);
        w.moving = savedMoving;
        EnvironmentTransitions(nestedIndex, nestingFlags, goesOn, afterComments, asWritten);
        w.lastPieceKind = 4;
    } else {
        if (w.curTag == kVerbatimEnvironmentCode) {
            // Only a construct at the very start is converted; the rest is
            // the environment's text.
            ConvertVerbatim(body, length);
        } else {
            ConvertText(body, length, kNewLine | kBreakable);
        }
        EnvironmentTransitions(nestedIndex, nestingFlags, goesOn, afterComments, asWritten);
    }

    if (w.depth == 0) {
        const bool ok = FlushPieces(w.pieces, false, 0, w.lastPieceKind);
        w.pieces.clear();
        w.lastBody = 0;
        return ok;
    }
    PieceList& slot = w.slots[static_cast<std::size_t>(w.depth)];
    if (w.pieces.empty() && !slot.empty()) slot.push_back(Piece{3, "", 0, 0, 0, 0, ""});
    for (Piece& p : w.pieces) slot.push_back(std::move(p));
    w.pieces.clear();
    w.lastBody = 0;
    return true;
}

void PushWriterContext()
{
    WriterState& w = W();
    if (w.depth + 1 >= static_cast<int>(w.slots.size())) {
        // Deeper nesting shares the last slot.
        ++w.depth;
        w.environments.emplace_back();
        return;
    }
    ++w.depth;
    w.environments.emplace_back();
    ParagraphState& s = w.saved[static_cast<std::size_t>(w.depth)];
    s.header = w.header;
    s.itemMarkers = w.itemMarkers;
    s.pieces = std::move(w.pieces);
    s.lastPieceKind = w.lastPieceKind;
    s.moving = w.moving;
    s.mathState = w.mathState;
    s.curTag = w.curTag;
    s.prevTag = w.prevTag;
    s.curEnv = w.curEnv;
    s.prevEnv = w.prevEnv;
    s.lastBody = w.lastBody;
    s.endedInCommentSign = w.endedInCommentSign;
    s.prevEndedInCommentSign = w.prevEndedInCommentSign;
    s.verbatimEndBlanks = std::move(w.verbatimEndBlanks);
    s.prevVerbatimEndBlanks = std::move(w.prevVerbatimEndBlanks);
    w.verbatimEndBlanks.clear();
    w.prevVerbatimEndBlanks.clear();
    w.endedInCommentSign = false;
    w.prevEndedInCommentSign = false;
    w.pieces.clear();
    w.lastBody = 0;
    w.slots[static_cast<std::size_t>(w.depth)].clear();
    w.curTag = 0;
    w.prevTag = 0;
    w.curEnv.clear();
    w.prevEnv.clear();
    w.itemMarkers.clear();
    w.mathState = 0;
}

void PopWriterContext()
{
    WriterState& w = W();
    if (w.depth <= 0) return;
    if (w.depth >= static_cast<int>(w.slots.size())) {
        --w.depth;
        if (w.environments.size() > 1) w.environments.pop_back();
        return;
    }
    PieceList gathered = std::move(w.slots[static_cast<std::size_t>(w.depth)]);
    w.slots[static_cast<std::size_t>(w.depth)].clear();
    for (Piece& p : w.pieces) gathered.push_back(std::move(p));
    ParagraphState& s = w.saved[static_cast<std::size_t>(w.depth)];
    w.header = s.header;
    w.itemMarkers = s.itemMarkers;
    w.pieces = std::move(s.pieces);
    w.lastPieceKind = s.lastPieceKind;
    w.moving = s.moving;
    w.mathState = s.mathState;
    w.curTag = s.curTag;
    w.prevTag = s.prevTag;
    w.curEnv = s.curEnv;
    w.prevEnv = s.prevEnv;
    w.lastBody = s.lastBody;
    w.endedInCommentSign = s.endedInCommentSign;
    w.prevEndedInCommentSign = s.prevEndedInCommentSign;
    w.verbatimEndBlanks = std::move(s.verbatimEndBlanks);
    w.prevVerbatimEndBlanks = std::move(s.prevVerbatimEndBlanks);
    --w.depth;
    if (w.environments.size() > 1) w.environments.pop_back();
    // The inner pieces join the enclosing paragraph's body in order.
    for (Piece& p : gathered) {
        p.key = 3;
        w.pieces.push_back(std::move(p));
    }
    if (!gathered.empty()) w.lastBody = w.pieces.size();
}

bool CloseTopEnvironments(bool all)
{
    WriterState& w = W();
    PieceList& target = w.depth > 0 && w.depth < static_cast<int>(w.slots.size()) ? w.slots[static_cast<std::size_t>(w.depth)] : w.pieces;
    if (w.curTag > 0) {
        std::string blanks;
        if (w.curTag == kVerbatimEnvironmentCode) blanks = std::move(w.verbatimEndBlanks);
        w.verbatimEndBlanks.clear();
        target.push_back(Piece{3, blanks + "\\end{" + w.curEnv + "}",
                               kNewLine | kLineBreakAfter | (blanks.empty() ? 0 : kKeepLeadingSpaces), 0, 0, 0, ""});
        w.curTag = 0;
        w.curEnv.clear();
    }
    if (all) {
        std::vector<std::string>& S = w.environments.back();
        while (!S.empty()) {
            target.push_back(Piece{3, "\\end{" + EnvironmentNameOut(S.back()) + "}", kNewLine | kLineBreakAfter, 0, 0, 0, ""});
            S.pop_back();
        }
    }
    return true;
}

// ------------------------------------------------------------ tokens

int PutTokenText(ByteBuffer* token, int bin, int pass)
{
    WriterState& w = W();
    if (!w.open || token == nullptr) return 0;
    const char* data = token->GetData();
    int n = data ? static_cast<int>(token->GetLength()) : 0;
    while (n > 0 && data[n - 1] == '\0') --n;
    if (n < 5 || data[3] != '<' || data[4] != 'p') return 0;
    const int headerLength = ReadLength3(data, 0);
    if (headerLength < 5 || headerLength > n) return 0;
    std::string header(data, static_cast<std::size_t>(headerLength));
    std::string body(data + headerLength, static_cast<std::size_t>(n - headerLength));

    std::string tag;
    HeaderAttribute(header, "tag", 1, tag);
    // Empty paragraphs of the main bin write nothing (an empty verbatim
    // line excepted); in the abstract bin they are front matter such as
    // "\maketitle", which has no text of its own.
    // An empty heading is written as one ("\section{}"): it is read back
    // as a paragraph of its own, which a dropped one would not be.
    if (body.empty() && bin != 1) {
        std::string etProbe;
        const bool heading = ClassifyTag(tag) == -2 && !HeaderAttribute(header, "et", 1, etProbe);
        if (!heading && ClassifyTag(tag) != kVerbatimEnvironmentCode) return 1;
        if (!heading) body = " ";
    }
    std::string type;
    if (!HeaderAttribute(header, "type", 1, type)) return 0;
    std::string et;
    const bool hasEt = HeaderAttribute(header, "et", 1, et);

    if (bin == 1) {
        const int code = hasEt ? FrontMatterCode(et) : 0;
        if (code == 0) return 1;
        std::string stored;
        bool store = code == 110;
        if (code == 110) stored = std::string(data, static_cast<std::size_t>(n));
        if (code != 110) {
            const std::string def = FindTagDefinition(et, code - 100);
            const std::string options = def.empty() ? std::string() : DefinitionArgument(def, 3);
            if (options.find('E') != std::string::npos) {
                // Stored with its et naming the defined environment.
                ByteBuffer copy;
                copy.Append(data, static_cast<std::uint32_t>(n));
                TaggedStreamWriter editor(&copy);
                editor.SetAttribute("et", 1, DefinitionArgument(def, 0).c_str());
                stored.assign(copy.GetData(), copy.GetLength());
                store = true;
            }
        }
        AppendFrontMatterNode(code, body, store ? &stored : nullptr);
        return 1;
    }

    w.header = header;
    const bool bibliography = hasEt && et == "thebibliography";
    if (pass == 1 && w.bibState < 2) {
        if (bibliography) {
            const bool firstSeen = w.bibState == 0;
            if (firstSeen) w.bibState = 1;
            ++w.bibCount;
            const std::size_t at = body.find("\\QB");
            if (at != std::string::npos) {
                std::size_t p = at + 3;
                while (p < body.size() && std::isalpha(static_cast<unsigned char>(body[p]))) ++p;
                Arg a = NextBraced(body.c_str(), static_cast<int>(p), static_cast<int>(body.size()));
                if (a.Present()) {
                    std::string label(a.Inner(body.c_str()));
                    if (label.size() >= 2 && label.front() == '{' && label.back() == '}') label = label.substr(1, label.size() - 2);
                    if (label.size() > w.widestLabel.size()) w.widestLabel = label;
                }
            }
            return firstSeen ? 2 : 1;
        }
        if (w.bibState == 1) {
            w.bibState = 2;
            return 3;
        }
    }
    w.mathState = 0;
    w.inEquation = false;
    return WriteParagraphToken(body.c_str(), static_cast<int>(body.size()), false, 0, 0) ? 1 : 0;
}

bool ChangeBin(int from, int to)
{
    WriterState& w = W();
    if (!w.open) return false;
    if (to == 1) {
        w.bin = 1;
        w.inAbstract = true;
    }
    if (from != 1) return true;
    bool ok;
    if (w.revtexMode) ok = WriteRevtexFrontMatter();
    else if (w.amsClass) ok = WriteAmsFrontMatter();
    else ok = WriteNativeFrontMatter();
    w.bin = 0;
    w.inAbstract = false;
    return ok;
}

// ------------------------------------------------------------ front matter

int FrontMatterCode(const std::string& et)
{
    if (et.size() > 2 && et.compare(0, 2, "f_") == 0 &&
        std::all_of(et.begin() + 2, et.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        return 100 + std::atoi(et.c_str() + 2);
    }
    if (et.compare(0, 8, "abstract") == 0 && et.size() >= 8) return 110;
    const std::string def = FindTagDefinition(et, -1);
    if (!def.empty()) {
        const int number = std::atoi(DefinitionArgument(def, 2).c_str());
        if (number > 0) return 100 + number;
    }
    return 0;
}

void AppendFrontMatterNode(int code, std::string body, const std::string* token)
{
    WriterState& w = W();
    bool merge = false;
    if (!w.front.empty() && code == w.lastFrontCode && w.front.back().code == code) {
        if ((code >= 100 && code <= 109) || (code >= 116 && code <= 118)) {
            merge = body.compare(0, 12, "\\QIT{\\QLS{}}") != 0;
            if (code == 101 && w.amsBased) merge = false;
        } else if (code >= 200) {
            merge = token == nullptr && body.compare(0, 10, "\\QIT{\\QLS{") != 0 && body.compare(0, 10, "\\QIT{\\QES{") != 0 &&
                    !w.front.back().hasToken;
        }
    }
    if (merge) {
        FrontNode& last = w.front.back();
        if (!body.empty()) last.text += (code == 101 ? " \\and " : "\\\\") + body;
    } else {
        FrontNode node;
        node.code = code;
        node.text = std::move(body);
        if (token && (code == 110 || code >= 200)) {
            node.token = *token;
            node.hasToken = true;
        }
        w.front.push_back(std::move(node));
    }
    w.lastFrontCode = code;
}

namespace {

// A leading "[...]" of the text (after a \QIT block) as the optional argument.
void TakeLeadingOptional(FrontNode& node)
{
    std::string& t = node.text;
    std::size_t p = 0;
    if (t.compare(0, 5, "\\QIT{") == 0) {
        const int close = MatchGroup(t.c_str(), 4, static_cast<int>(t.size()));
        if (close > 0) p = static_cast<std::size_t>(close + 1);
    }
    while (p < t.size() && t[p] == ' ') ++p;
    if (p >= t.size() || t[p] != '[') return;
    const int close = MatchGroup(t.c_str(), static_cast<int>(p), static_cast<int>(t.size()));
    if (close < 0) return;
    node.optional = t.substr(p + 1, static_cast<std::size_t>(close) - p - 1);
    node.hasOptional = true;
    t.erase(p, static_cast<std::size_t>(close) + 1 - p);
}

const char* FrontCommand(int code)
{
    switch (code) {
    case 100: return "\\title";
    case 101: return "\\author";
    case 102: return "\\address";
    case 103: return "\\curraddr";
    case 104: return "\\email";
    case 105: return "\\subjclass";
    case 106: return "\\dedicatory";
    case 107: return "\\date";
    case 108: return "\\thanks";
    case 109: return "\\keywords";
    case 116: return "\\pacs";
    default: return nullptr;
    }
}

// Strips a leading \QIT{...} block (the caption of the first paragraph).
std::string WithoutItemBlock(const std::string& text)
{
    if (text.compare(0, 5, "\\QIT{") != 0) return text;
    const int close = MatchGroup(text.c_str(), 4, static_cast<int>(text.size()));
    return close > 0 ? text.substr(static_cast<std::size_t>(close + 1)) : text;
}

bool ReplayToken(const std::string& token)
{
    WriterState& w = W();
    ByteBuffer buffer;
    buffer.Append(token.data(), static_cast<std::uint32_t>(token.size()));
    const int savedBin = w.bin;
    w.bin = 2;
    const int result = PutTokenText(&buffer, 0, 0);
    w.bin = savedBin;
    return result != 0;
}

bool CloseReplayedGroup(bool& open)
{
    if (!open) return true;
    open = false;
    WriterState& w = W();
    CloseTopEnvironments(true);
    w.curTag = w.prevTag = 0;
    w.curEnv.clear();
    w.prevEnv.clear();
    w.prevFlushKind = 1;
    const bool ok = FlushPieces(w.pieces, false, 0, 1) && WriteOutputLine({}, 1);
    w.pieces.clear();
    w.lastBody = 0;
    return ok;
}

bool WriteSimpleLine(const char* text)
{
    WriterState& w = W();
    w.pieces.clear();
    w.prevFlushKind = 1;
    AddBody(text, kNewLine | kLineBreakAfter);
    const bool ok = FlushPieces(w.pieces, false, 0, 1);
    w.pieces.clear();
    w.lastBody = 0;
    return ok;
}

// Writes the user front-matter tag of a node without a stored token.
bool WriteUserFrontMatter(const FrontNode& node)
{
    WriterState& w = W();
    const std::string def = FindTagDefinition(std::string(), node.code - 100);
    if (def.empty()) return true;
    const std::string options = DefinitionArgument(def, 3);
    if (options.find('E') != std::string::npos) return true;
    const std::string name = DefinitionArgument(def, 0);
    const std::string braces = DefinitionArgument(def, -1);
    const bool noBraces = braces == "0";
    w.pieces.clear();
    w.prevFlushKind = 1;
    AddBody("\\" + name, kNewLine);
    std::string text = node.text;
    if (options.find('O') != std::string::npos && text.compare(0, 10, "\\QIT{\\QLS{") == 0 && text.size() > 10 && text[10] != '}') {
        const int close = MatchGroup(text.c_str(), 9, static_cast<int>(text.size()));
        if (close > 0) {
            AddBody("[", 0, PieceKind::kOpenBracket);
            ConvertText(std::string_view(text).substr(10, static_cast<std::size_t>(close - 10)), 0);
            AddBody("]", 0, PieceKind::kCloseBracket);
        }
    }
    text = WithoutItemBlock(text);
    if (!text.empty()) {
        if (!noBraces) AddBody("{", 0);
        ConvertText(text, kBreakable | kPercentAfter);
        if (!noBraces) AddBody("}", 0);
    }
    const bool ok = FlushPieces(w.pieces, false, 0, 1);
    w.pieces.clear();
    w.lastBody = 0;
    return ok;
}

// The loop every variant shares; allow tells which codes it writes.
bool WriteFrontMatterList(int variant)
{
    WriterState& w = W();
    std::vector<FrontNode>& nodes = w.front;
    // 0 native, 1 REVTeX, 2 AMS.
    // An author with a short form of its own ("\author[1]{...}", as
    // authblk numbers them) was an \author of its own and starts one again;
    // the authors after it without one were joined to it by \and.
    const auto ownShortForm = [&nodes](std::size_t i) {
        for (std::size_t j = i + 1; j < nodes.size() && nodes[j].code != 101; ++j)
            if (nodes[j].code == 118) return true;
        return false;
    };
    if (variant == 0 && !w.revtex4) {
        std::size_t first = nodes.size();
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].code != 101) continue;
            if (first == nodes.size() || ownShortForm(i)) {
                first = i;
                continue;
            }
            nodes[first].text += " \\and " + nodes[i].text;
            nodes[i].code = 0;
        }
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].code != 102) continue;
            // An address after an author goes into the author's argument
            // (past the author's short form and addresses already taken).
            std::size_t j = i;
            while (j > 0 && (nodes[j - 1].code == 0 || nodes[j - 1].code == 117 || nodes[j - 1].code == 118)) --j;
            if (j > 0 && nodes[j - 1].code == 101) {
                nodes[j - 1].text += " \\\\ \\QCOM{8}{EndAName}" + nodes[i].text;
                nodes[i].code = 0;
            }
        }
    }
    bool ok = true;
    bool titleWritten = false;
    bool groupOpen = false;
    for (std::size_t i = 0; ok && i < nodes.size(); ++i) {
        FrontNode& node = nodes[i];
        const int code = node.code;
        if (code == 0) continue;
        if (groupOpen && code != 110 && !(code >= 200 && node.hasToken)) ok = CloseReplayedGroup(groupOpen);
        if (!ok) break;
        if (code == 110 || (code >= 200 && node.hasToken)) {
            if (variant == 1 && code >= 200) continue;
            ok = ReplayToken(node.token);
            groupOpen = true;
            continue;
        }
        if (code == 100 || code == 101) {
            // The short form from a later 117 / 118 node.
            const int shortCode = code == 100 ? 117 : 118;
            for (std::size_t j = i + 1; j < nodes.size(); ++j) {
                if (code == 101 && nodes[j].code == 101) break;
                if (nodes[j].code == shortCode) {
                    node.optional = WithoutItemBlock(nodes[j].text);
                    node.hasOptional = !node.optional.empty();
                    nodes[j].code = 0;
                    break;
                }
            }
        }
        switch (code) {
        case 100:
        case 101:
        case 102:
        case 107:
        case 116:
        case 103:
        case 104:
        case 105:
        case 106:
        case 108:
        case 109: {
            if (variant == 1 && !(code <= 102 || code == 107 || code == 116)) break;
            if (variant == 2 && code == 116) break;
            const char* command = FrontCommand(code);
            if (code >= 102 && code <= 109 && !node.hasOptional) TakeLeadingOptional(node);
            ok = WriteFrontMatterCommand(node, command);
            if (code == 100) titleWritten = true;
            break;
        }
        case 111:
            // \maketitle needs a title; an author the document never gave
            // is left out (an empty one would be a line TeX prints). A
            // title the head gives as written is the title.
            if (!titleWritten && !w.headTitle) ok = WriteSimpleLine("\\title{}");
            if (ok) ok = WriteSimpleLine("\\maketitle");
            titleWritten = true;
            break;
        case 112:
            if (variant == 1) break;
            ok = WriteSimpleLine("\\listoffigures");
            w.resultFlags |= WriterResult::kListOfFigures;
            break;
        case 113:
            if (variant == 1) break;
            ok = WriteSimpleLine("\\listoftables");
            w.resultFlags |= WriterResult::kListOfTables;
            break;
        case 114:
            if (variant == 1) break;
            ok = WriteSimpleLine("\\tableofcontents");
            w.resultFlags |= WriterResult::kTableOfContents;
            break;
        case 115:
            if (variant == 1) ok = WriteSimpleLine("\\draft");
            break;
        default:
            if (code >= 200 && variant != 1) ok = WriteUserFrontMatter(node);
            break;
        }
    }
    if (ok) ok = CloseReplayedGroup(groupOpen);
    nodes.clear();
    w.lastFrontCode = 0;
    return ok;
}

}  // namespace

bool WriteFrontMatterCommand(const FrontNode& node, const char* command)
{
    WriterState& w = W();
    const bool inAbstract = w.inAbstract;
    w.inAbstract = true;
    w.pieces.clear();
    w.lastBody = 0;
    w.prevFlushKind = 1;
    AddBody(command, kNewLine);
    if (node.hasOptional) {
        AddBody("[", 0, PieceKind::kOpenBracket);
        ConvertText(node.optional, kBreakable | kPercentAfter);
        AddBody("]", 0, PieceKind::kCloseBracket);
    }
    AddBody("{", 0);
    ConvertText(WithoutItemBlock(node.text), kBreakable | kPercentAfter);
    AddBody("}", kPercentAfter | kLineBreakAfter);
    w.inAbstract = inAbstract;
    const bool ok = FlushPieces(w.pieces, false, 0, 1);
    w.pieces.clear();
    w.lastBody = 0;
    return ok;
}

bool WriteNativeFrontMatter() { return WriteFrontMatterList(0); }

bool WriteRevtexFrontMatter() { return WriteFrontMatterList(1); }

bool WriteAmsFrontMatter() { return WriteFrontMatterList(2); }

// ------------------------------------------------------------ open and close

int OpenWriter(const FileSpec& path, const FileSpec& settings, const TextString&, const TextString&, const TextString&)
{
    ResetWriterState();
    WriterState& w = W();
    (void)settings;
    VerbatimEnvironmentList().Empty();
    DoubleStruckLetterCount() = 0;
    w.saveMode = CurrentFilterFile().SaveMode();
    const std::optional<std::string> target = lwp::ToNativePath(path.GetText().str());
    if (!target || target->empty() || !w.out.Open(*target)) {
        w.out.Abandon();
        return 0;
    }
    w.open = true;
    return 1;
}

int CloseWriter(int* resultFlags)
{
    WriterState& w = W();
    if (!w.open) {
        if (resultFlags) *resultFlags = 0;
        return -1;
    }
    // A file whose head was never written is no document: nothing replaces
    // the target.
    bool ok = !w.out.Failed() && w.headWritten;
    // Whatever is still open.
    w.pieces.clear();
    w.lastBody = 0;
    std::string closing;
    if (w.curTag == kVerbatimEnvironmentCode && !w.verbatimEndBlanks.empty())
        closing += (w.column > 0 ? std::string("\r\n") : std::string()) + w.verbatimEndBlanks;
    if (w.curTag > 0) closing += "\\end{" + w.curEnv + "}\r\n";
    std::vector<std::string>& S = w.environments.front();
    while (!S.empty()) {
        closing += "\\end{" + EnvironmentNameOut(S.back()) + "}\r\n";
        S.pop_back();
    }
    if (w.subequations) closing += w.revtexMode ? "\\end{mathletters}\r\n" : "\\end{subequations}\r\n";
    if (ok && !closing.empty()) ok = WriteRaw(closing);
    if (w.childDocument) {
        ok = ok && w.out.Flush();
        ok = ok && FinishHead(w.latex2e);
    } else {
        ok = ok && WriteOutputLine({}, 1);
        if (ok) FlushDeferredFootnotes(true);
        ok = ok && !w.out.Failed();
        ok = ok && WriteOutputLine("\\end{document}", 1);
        ok = ok && w.out.Flush();
        ok = ok && FinishHead(w.latex2e);
    }
    ok = ok && !w.out.Failed() && w.out.CommitInserting(w.reservedOffset, w.headInsert);
    if (!ok) w.out.Abandon();
    if (resultFlags) *resultFlags = w.resultFlags | WriterResult::kAlways;
    VerbatimEnvironmentList().Empty();
    ResetWriterState();
    return ok ? 0 : -1;
}

void RegisterWriter()
{
    static const NativeWriterEntry entry = {&OpenWriter, &CloseWriter};
    CurrentFilterFile().SetNativeWriter(&entry);
}

}  // namespace nativewriter

// The exported names outside the namespace.
int OpenNativeWriter(const FileSpec& path, const FileSpec& settings, const TextString& text1, const TextString& text2,
                     const TextString& extra)
{
    return nativewriter::OpenWriter(path, settings, text1, text2, extra);
}
int PutNativeText(ByteBuffer* token, int bin, int pass) { return nativewriter::PutTokenText(token, bin, pass); }
bool ChangeOutputBin(int from, int to) { return nativewriter::ChangeBin(from, to); }
int CloseNativeWriter(int* resultFlags) { return nativewriter::CloseWriter(resultFlags); }
void RegisterNativeWriter() { nativewriter::RegisterWriter(); }

std::size_t CommentLinesBeforeNoindent(std::string_view text)
{
    constexpr std::string_view kComment = "\\QCOM{";
    if (!text.starts_with(kComment)) return 0;
    const std::size_t countEnd = text.find('}', kComment.size());
    if (countEnd == std::string_view::npos || countEnd + 1 >= text.size() || text[countEnd + 1] != '{') return 0;
    const std::string_view digits = text.substr(kComment.size(), countEnd - kComment.size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    // A count past the text's end is no block (and never overflows).
    std::size_t count = 0;
    for (const char digit : digits) {
        count = count * 10 + static_cast<std::size_t>(digit - '0');
        if (count >= text.size()) return 0;
    }
    const std::size_t close = countEnd + 2 + count;
    if (close >= text.size() || text[close] != '}' ||
        !(text.substr(close + 1).starts_with(nativewriter::kNoindent) || text.substr(close + 1).starts_with(kGoesOnAsWritten)))
        return 0;
    const std::string_view lines = text.substr(countEnd + 2, count);
    for (std::size_t at = 0; at < lines.size();) {
        if (lines[at] != '%') return 0;
        const std::size_t lf = lines.find('\n', at);
        if (lf == std::string_view::npos) break;
        at = lf + 1;
    }
    return close + 1;
}
