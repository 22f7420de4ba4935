// The construct dispatch: paragraph structure and plain markup.
#include <cctype>
#include "ConstructDispatch.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <functional>

#include "AsciiText.h"
#include "ByteBuffer.h"
#include "DocumentKeys.h"
#include "DocumentMacros.h"
#include "EnvironmentStack.h"
#include "FilterFile.h"
#include "FilterInterface.h"
#include "FloatsOnRead.h"
#include "DocumentState.h"
#include "FontCommands.h"
#include "FrontMatter.h"
#include "KeywordTables.h"
#include "LengthAssignments.h"
#include "NotesOnRead.h"
#include "PrintedText.h"
#include "ReaderDriver.h"
#include "ShortEquations.h"
#include "TableReader.h"
#include "TokenText.h"

namespace {

constexpr int kMaxSpan = 0x40000;
constexpr int kActionSlots = 1001;

std::array<ConstructAction, kActionSlots>& Actions()
{
    static std::array<ConstructAction, kActionSlots> table{};
    return table;
}

using asciitext::IsLetter;

// Length of the control sequence at text[start] (backslash included, a
// trailing "*" included); 1 for a character that is not a backslash.
int NameLengthAt(const char* text, int start, int end)
{
    if (start > end || text[start] != '\\') return 1;
    int p = start + 1;
    if (p > end) return 1;
    if (!IsLetter(text[p])) return 2;
    while (p <= end && IsLetter(text[p])) ++p;
    if (p <= end && text[p] == '*') ++p;
    return p - start;
}

bool IsBlankText(const char* text, int length)
{
    for (int i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(text[i]) >= '!') return false;
    }
    return true;
}

// The line end that a blank line follows in [from, to); -1 when none.
int FindBlankLine(const char* text, int from, int to)
{
    for (int p = from; p < to; ++p) {
        if (text[p] != '\n') continue;
        int q = p + 1;
        while (q < to && (text[q] == ' ' || text[q] == '\t' || text[q] == '\r')) ++q;
        if (q < to && text[q] == '\n') return p;
    }
    return -1;
}

// Only blanks and then an empty line follow from.
bool FollowedByEmptyLine(const char* text, int from, int to)
{
    int p = from;
    while (p < to && (text[p] == ' ' || text[p] == '\t' || text[p] == '\r')) ++p;
    return p < to && text[p] == '\n' && FindBlankLine(text, p, to) == p;
}

// The command is followed by blanks and an empty line; the line after it
// is read in when the buffer ends at its line end.
bool DeclarationEndsParagraph(ConstructStep& step)
{
    const int from = step.CommandEnd() + 1;
    int p = from;
    while (p < step.call.length && (step.Text()[p] == ' ' || step.Text()[p] == '\t' || step.Text()[p] == '\r')) ++p;
    if (p >= step.call.length || step.Text()[p] != '\n') return false;
    if (FollowedByEmptyLine(step.Text(), from, step.call.length)) return true;
    if (p + 1 < step.call.length || !step.call.IsLineBuffer() || step.reader.scanner == nullptr) return false;
    if (step.reader.scanner->ReadMoreInput() == CommandScanner::kInputEnd) return false;
    step.call.length = step.reader.scanner->Length();
    return FollowedByEmptyLine(step.Text(), from, step.call.length);
}

// The line after a command that ends its line in a line buffer is read in.
void ReadLineAfterControlWord(ConstructStep& step)
{
    int p = step.CommandStart() + static_cast<int>(step.Name().size());
    while (p < step.call.length && (step.Text()[p] == ' ' || step.Text()[p] == '\t' || step.Text()[p] == '\r')) ++p;
    if (p + 1 != step.call.length || step.Text()[p] != '\n' || !step.call.IsLineBuffer() || step.reader.scanner == nullptr) return;
    if (step.reader.scanner->ReadMoreInput() != CommandScanner::kInputEnd) step.call.length = step.reader.scanner->Length();
}

// A blank that a line end left before closing braces goes.
void DropTrailingBlank(ConstructStep& step)
{
    const char* data = step.Token().GetData();
    int& length = step.TokenLength();
    while (length > 1 && data[length - 1] == ' ' && data[length - 2] != '\\') --length;
    step.Token().SetLength(static_cast<std::uint32_t>(length));
}

// Marks the scope of a font declaration made outside any group.
constexpr int kFontDeclarationMark = 0x46444543;
// The extra value of a shaping environment's scope made an environment
// level around its paragraphs (its first paragraph is a verbatim one).
constexpr int kShapeAsEnvironmentMark = 0x53484145;

bool IsGroupScope(int kind)
{
    switch (kind) {
    case ScopeKind::kTextTag:
    case ScopeKind::kBraceGroup:
    case ScopeKind::kArgument:
    case ScopeKind::kTableCell:
    case DispatchScope::kFontGroup:
    case DispatchScope::kRootGroup:
    case DispatchScope::kNoteLevel:
    case MathScope::kInline: return true;
    default: return false;
    }
}

// Scopes an environment's end closes on its way: font declarations and
// groups left open inside it.
bool IsSoftScope(const ReaderScope& scope)
{
    return (scope.kind == DispatchScope::kEnvironmentTag && scope.extra == kFontDeclarationMark) || scope.kind == ScopeKind::kTextTag ||
           scope.kind == ScopeKind::kClosedTextTag || scope.kind == DispatchScope::kFontGroup;
}

// Pops the soft scopes above the innermost scope of the kind, when there is
// one within them; answers whether that scope is now on top.
bool IsTarget(const ReaderScope& scope, int kind)
{
    if (scope.kind != kind) return false;
    return kind != DispatchScope::kEnvironmentTag || scope.extra != kFontDeclarationMark;
}

bool InsideShapeEnvironment(ReaderScopes& scopes)
{
    for (int at = scopes.Depth() - 1; at >= 0; --at) {
        if (IsTarget(*scopes.At(at), DispatchScope::kEnvironmentTag)) return true;
    }
    return false;
}

// The \end met closes a shaping environment kept as an environment level
// around its paragraphs (KeepShapeAroundVerbatim): the innermost scope
// apart from font declarations and groups is that level, of this name.
bool ClosesShapeKeptAsEnvironment(ConstructStep& step)
{
    ReaderScopes& scopes = *step.reader.scopes;
    int at = scopes.Depth() - 1;
    while (at >= 0 && IsSoftScope(*scopes.At(at))) --at;
    if (at < 0) return false;
    const ReaderScope& scope = *scopes.At(at);
    if (scope.kind != DispatchScope::kListEnvironment || scope.extra != kShapeAsEnvironmentMark) return false;
    const EnvironmentStack& environments = *step.reader.environments;
    const char* open = environments.NameAt(environments.Count() - 1);
    return open != nullptr && step.environmentName != nullptr && std::strcmp(open, step.environmentName) == 0;
}

bool UncoverScope(ConstructStep& step, int kind)
{
    ReaderScopes& scopes = *step.reader.scopes;
    int at = scopes.Depth() - 1;
    while (at >= 0 && !IsTarget(*scopes.At(at), kind) && IsSoftScope(*scopes.At(at))) --at;
    if (at < 0 || !IsTarget(*scopes.At(at), kind)) return false;
    const bool header = *step.call.paragraphState != ParagraphHeader::kNone && *step.call.paragraphState != ParagraphHeader::kEndedEmpty;
    while (scopes.Depth() - 1 > at) {
        ReaderScope* top = scopes.Top();
        if (top->kind == ScopeKind::kTextTag) {
            if (step.reader.openParagraphGroups > 0) --step.reader.openParagraphGroups;
        }
        const bool close = header && top->kind != ScopeKind::kClosedTextTag;
        if (close) DropTrailingBlank(step);
        scopes.PopScope(close, step.Token(), step.TokenLength(), close);
    }
    return true;
}

// Font declarations made since the innermost group or environment end
// with it.
void PopFontDeclarations(ConstructStep& step)
{
    ReaderScopes& scopes = *step.reader.scopes;
    const bool close = *step.call.paragraphState != ParagraphHeader::kNone && *step.call.paragraphState != ParagraphHeader::kEndedEmpty;
    for (ReaderScope* top = scopes.Top();
         top != nullptr && top->kind == DispatchScope::kEnvironmentTag && top->extra == kFontDeclarationMark; top = scopes.Top()) {
        if (close) DropTrailingBlank(step);
        scopes.PopScope(close, step.Token(), step.TokenLength(), close);
    }
}

// ------------------------------------------------------------ structure actions

// 3: \par.
int ActionPar(ConstructStep& step)
{
    const int state = *step.call.paragraphState;
    step.Consume();
    ReaderScopes& scopes = *step.reader.scopes;
    if (scopes.nesting == 0 && !step.call.ArgumentMode()) {
        if (state != ParagraphHeader::kNone) return SpanResult::kParagraphEnds;
        return SpanResult::kContinue;
    }
    ReaderScope* top = scopes.Top();
    if (top != nullptr && top->kind == DispatchScope::kNoteLevel) {
        if (state != ParagraphHeader::kNone) {
            step.Write("}");
            *step.call.paragraphState = ParagraphHeader::kNone;
        }
        step.reader.SetMathMode(0);
        return SpanResult::kContinue;
    }
    if (step.call.ArgumentMode()) {
        step.Write("\\QTO{\\par}{\\par}");
        return SpanResult::kContinue;
    }
    return state != ParagraphHeader::kNone ? SpanResult::kParagraphEnds : SpanResult::kContinue;
}

// A heading command that the document's class or a package makes
// something else (an exam class's \part, which numbers a question's part)
// prints what they make it print: the command is theirs, its name kept as
// written; its arguments are theirs too, so what follows is read as text.
// -1 for a heading of LaTeX's.
int KeepClassOwnHeading(ConstructStep& step)
{
    if (!IsHeadingCode(step.code)) return -1;
    // The name as written, a star included (the class's command reads it).
    std::string_view written = step.Name();
    while (!written.empty() && (written.back() == ' ' || written.back() == '\t')) written.remove_suffix(1);
    std::string_view command = written;
    while (!command.empty() && (command.back() == '*' || command.back() == ' ' || command.back() == '\t')) command.remove_suffix(1);
    if (!DocumentCodeOf(step.reader).DefinesOtherThanHeading(command)) return -1;
    step.EnsureHeader();
    step.Write("\\QTO{");
    step.Write(command.substr(1));
    step.Write("}{");
    step.Write(written);
    step.Write("}");
    step.ConsumeTo(step.CommandStart() + static_cast<int>(written.size()));
    return SpanResult::kContinue;
}

// 4: sectioning commands.
int ActionHeading(ConstructStep& step)
{
    if (const int kept = KeepClassOwnHeading(step); kept >= 0) return kept;
    if (step.call.ArgumentMode() || step.reader.scopes->nesting > 0) {
        if (*step.call.paragraphState == ParagraphHeader::kNone) {
            step.reader.scopes->BeginParagraphToken(3, step.Token(), step.TokenLength());
            *step.call.paragraphState = ParagraphHeader::kHeading;
        }
        // The title's words stay: the arguments are translated in place.
        step.ConvertCommandArguments(0);
        step.Consume();
        return SpanResult::kContinue;
    }
    int result = 0;
    if (!step.AtParagraphStart(result)) return result;
    std::string tag;
    for (char c : step.Name().substr(1)) {
        if (c != ' ' && c != '\t') tag.push_back(c);
    }
    ReaderScopes& scopes = *step.reader.scopes;
    scopes.pendingTag = TextString(tag.data(), static_cast<int>(tag.size()));
    scopes.BeginParagraphToken(3, step.Token(), step.TokenLength());
    *step.call.paragraphState = ParagraphHeader::kHeading;
    for (int i = 0; i < CommandScanner::kMaxArguments; ++i) {
        const ArgumentExtent& a = step.Argument(i);
        if (a.kind == ArgumentKind::kEnd) break;
        if (!step.HasArgument(i)) continue;
        const bool optional = step.Text()[a.start] == '[';
        if (optional) step.Write("[");
        const std::string_view inside = step.ArgumentInside(i);
        if (!step.TranslateInto(inside.data(), static_cast<int>(inside.size()))) return SpanResult::kFailed;
        if (optional) step.Write("]");
    }
    step.reader.headingTitleEnd = step.TokenLength();
    step.Consume();
    step.SkipBlanksAfter();
    // A comment line right after the heading belongs to nobody.
    int p = *step.call.start;
    while (p < step.call.length && (step.Text()[p] == '\r' || step.Text()[p] == '\n')) ++p;
    if (p < step.call.length && step.Text()[p] == '%') {
        while (p < step.call.length && step.Text()[p] != '\n') ++p;
        if (p < step.call.length) ++p;
        step.ConsumeTo(p);
    }
    return SpanResult::kParagraphEnds;
}

// A verbatim environment begins right inside a group of font declarations
// ("{\small" before "\begin{verbatim}"): its paragraph takes no text tags,
// so the declarations would be lost with the paragraph before it when that
// holds nothing else. The group is kept as written instead, its braces as
// commands of their own (the closing one where it stands) and each
// declaration as its command, as a declaration after "\bgroup" reads.
void KeepFontGroupAroundVerbatim(ConstructStep& step)
{
    ReaderScopes& scopes = *step.reader.scopes;
    ReaderScope* top = scopes.Top();
    if (top == nullptr || top->kind != DispatchScope::kFontGroup || !top->ownTextTags || scopes.nesting != 0 || !step.HeaderWritten())
        return;
    const std::vector<TextString>& tags = scopes.TextTagsInForce();
    if (tags.empty()) return;
    // The declarations' tags, opened in this paragraph one after the other.
    std::string opening;
    for (const TextString& tag : tags) opening += "\\QTR{" + std::string(tag.view()) + "}{";
    ByteBuffer& token = step.Token();
    const std::string_view written(token.GetData(), static_cast<std::size_t>(step.TokenLength()));
    const std::size_t at = written.rfind(opening);
    if (at == std::string_view::npos || at < static_cast<std::size_t>(std::max(top->value, 0)) ||
        written.find("\\QTR{", at + opening.size()) != std::string_view::npos)
        return;
    std::string kept(kKeptGroupBegin);
    for (const TextString& tag : tags) { kept += "\\" + std::string(tag.view()) + " "; }
    if (!token.Splice(static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(opening.size()), kept.data(),
                      static_cast<std::uint32_t>(kept.size())))
        return;
    step.TokenLength() += static_cast<int>(kept.size()) - static_cast<int>(opening.size());
    scopes.ForgetTextTagsInForce();
    top->kind = ScopeKind::kClosedTextTag;
    top->extra = kGroupKeptOpenMark;
}

// The text without an empty comment at its end (a "%" that only hides
// its line end, as the reader keeps it).
std::string_view WithoutEmptyComment(std::string_view text)
{
    static constexpr std::string_view kOpen = "\\QCOM{";
    const std::size_t at = text.rfind(kOpen);
    if (at == std::string_view::npos || !text.ends_with('}')) return text;
    const std::size_t body = text.find('{', at + kOpen.size());
    if (body == std::string_view::npos ||
        text.substr(at + kOpen.size() - 1, body - at - kOpen.size() + 1).find('}') == std::string_view::npos)
        return text;
    const std::string_view comment = text.substr(body + 1, text.size() - body - 2);
    if (comment.empty() || comment.front() != '%' || comment.substr(1).find_first_not_of("\r\n") != std::string_view::npos) return text;
    return text.substr(0, at);
}

// A verbatim environment opens the first paragraph of one of LaTeX's
// shaping environments ("\begin{quote}" then "\begin{verbatim}"): the
// paragraph's one tag is the verbatim's, so the shape would be lost and
// its margins with it. The shape becomes an environment level around its
// paragraphs instead, as a list or a block environment of the document's
// own is; its \end closes that level (ActionEndShape). Returns whether
// the shape's paragraphs before the listing were read with its tag: the
// level goes on from them (kVerbatimGoesOnInShape).
// A list opens the shape's first paragraph in the same way: the list's
// paragraphs take the list's level, and the shape's tag would end before
// the list does (its \end written inside the list). With listFollows the
// shape becomes a level only when the list opens it.
bool KeepShapeAroundVerbatim(ConstructStep& step, bool listFollows = false)
{
    NativeReaderState& reader = step.reader;
    ReaderScopes& scopes = *reader.scopes;
    // Font declarations made at its start ("\footnotesize" before the
    // listing) stay in force inside it.
    int at = scopes.Depth() - 1;
    while (at >= 0 && IsSoftScope(*scopes.At(at))) --at;
    if (at < 0) return false;
    ReaderScope* shape = scopes.At(at);
    if (shape->kind != DispatchScope::kEnvironmentTag || shape->extra != 0 || shape->tagName.IsEmpty()) return false;
    const std::string name(shape->tagName.view());
    if (TextEnvironmentCode(name.c_str(), static_cast<int>(name.size())) < kFirstListShapeCode) return false;
    // Not the shape's first paragraph: what stood before the listing (an
    // empty line) is inside the shape and stays.
    const bool goesOn = shape->paragraphStart >= 0 && shape->paragraphStart != reader.lastParagraphStart &&
                        *step.call.paragraphState == ParagraphHeader::kNone;
    // A list after the shape's first paragraph (an empty line, or text of
    // the paragraph before it): the paragraphs before keep the shape's tag
    // and the shape goes on as the list's level; with the tag on the
    // list's paragraphs the shape would end inside the list.
    const bool firstParagraph = shape->paragraphStart < 0 || shape->paragraphStart == reader.lastParagraphStart;
    const bool textGoesOn = listFollows && !firstParagraph && *step.call.paragraphState == ParagraphHeader::kWritten;
    // A font declaration made at the shape's start ("\footnotesize" on the
    // line before the listing) wrote the paragraph's header and opened its
    // tag, and nothing else was written: the listing takes no text tags,
    // so the declaration is kept as written in a paragraph of its own
    // before it, where TeX reads it, and is no longer a tag of the
    // paragraphs after.
    std::vector<TextString> declared;
    std::string opening;
    // "\\noindent" alone before the list or listing ("\\begin{quote}", a
    // comment line, "\\noindent") is kept as written in the same way.
    std::string keptText;
    if (textGoesOn) {
        // The paragraph before the list stays as it is, with its tag.
    } else if (*step.call.paragraphState == ParagraphHeader::kWritten && at + 1 == scopes.Depth()) {
        const std::string_view written(step.Token().GetData(), static_cast<std::size_t>(step.TokenLength()));
        const std::size_t headerEnd = written.find('>', static_cast<std::size_t>(std::max(shape->value, 0)));
        std::string_view text = headerEnd == std::string_view::npos ? std::string_view() : written.substr(headerEnd + 1);
        while (text.ends_with(' ')) text.remove_suffix(1);
        text = WithoutEmptyComment(text);
        while (text.ends_with(' ')) text.remove_suffix(1);
        // Comment lines before it stay with it.
        std::string_view rest = text;
        while (rest.starts_with("\\QCOM{")) {
            const std::size_t close = rest.find('}');
            const int count = close == std::string_view::npos ? -1 : std::atoi(std::string(rest.substr(6, close - 6)).c_str());
            if (count < 0 || close + 2 + static_cast<std::size_t>(count) >= rest.size() || rest[close + 1] != '{') return false;
            rest.remove_prefix(close + 2 + static_cast<std::size_t>(count) + 1);
            while (rest.starts_with(' ')) rest.remove_prefix(1);
        }
        // Before a list any text of the shape's first paragraph is kept
        // so: the paragraph takes the level the list's items take (with
        // the shape's tag it would end inside the list).
        if (rest != "\\noindent" && !listFollows) return false;
        keptText = std::string(text) + " ";
        step.Token().SetLength(static_cast<std::uint32_t>(shape->value));
        step.TokenLength() = shape->value;
        *step.call.paragraphState = ParagraphHeader::kNone;
    } else if (*step.call.paragraphState != ParagraphHeader::kNone) {
        const ReaderScope* declaration = scopes.Top();
        if (at + 2 != scopes.Depth() || declaration->kind != DispatchScope::kEnvironmentTag || declaration->extra != kFontDeclarationMark ||
            !declaration->ownTextTags || *step.call.paragraphState != ParagraphHeader::kWritten ||
            reader.declarationHeaderEnd < shape->value)
            return false;
        declared = scopes.TextTagsInForce();
        for (const TextString& tag : declared) opening += "\\QTR{" + std::string(tag.view()) + "}{";
        std::string_view written(step.Token().GetData(), static_cast<std::size_t>(step.TokenLength()));
        // The line end after the declaration is a blank, or a comment sign
        // hides it ("\\small%", as the writer ends the line before the list).
        while (written.ends_with(' ')) written.remove_suffix(1);
        written = WithoutEmptyComment(written);
        if (declared.empty() || written.size() != static_cast<std::size_t>(reader.declarationHeaderEnd) + opening.size() ||
            !written.ends_with(opening))
            return false;
        // The header is written again, with the shape's level.
        step.Token().SetLength(static_cast<std::uint32_t>(shape->value));
        step.TokenLength() = shape->value;
        *step.call.paragraphState = ParagraphHeader::kNone;
    }
    shape->kind = DispatchScope::kListEnvironment;
    shape->tagName = TextString();
    shape->extra = kShapeAsEnvironmentMark;
    reader.environments->Push(name.c_str());
    scopes.currentEnvironmentTag = reader.environments->Count() - 1;
    scopes.MarkListStart();
    if (listFollows && (goesOn || textGoesOn)) reader.listGoesOnInShape = true;
    if (goesOn || textGoesOn) return true;
    // What stood before the shape (an empty line, a listing) is before
    // its level: the listing starts the level.
    reader.emptyLinesBefore = 0;
    reader.verbatimBefore.clear();
    if (!keptText.empty()) {
        step.EnsureHeader();
        step.Write(keptText);
        return false;
    }
    if (declared.empty()) return false;
    step.EnsureHeader();
    std::string kept;
    for (const TextString& tag : declared) kept += "\\" + std::string(tag.view()) + " ";
    ByteBuffer& token = step.Token();
    const std::string_view written(token.GetData(), static_cast<std::size_t>(step.TokenLength()));
    if (written.ends_with(opening)) {
        const std::size_t from = written.size() - opening.size();
        if (token.Splice(static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(opening.size()), kept.data(),
                         static_cast<std::uint32_t>(kept.size()))) {
            step.TokenLength() += static_cast<int>(kept.size()) - static_cast<int>(opening.size());
        }
    } else {
        step.Write(kept);
    }
    scopes.ForgetTextTagsInForce();
    reader.declarationHeaderEnd = -1;
    return false;
}

// A font declaration made in the paragraph right before a verbatim
// environment ("\\bgroup\\footnotesize" on the line before the listing, in
// a list item): the listing takes no text tags, so the declaration's tags
// would end with the paragraph before it and the listing would be saved
// without it. The declaration is kept as written where it stands, where
// TeX reads it, and is no longer a tag of the paragraphs after.
void KeepDeclarationBeforeVerbatim(ConstructStep& step)
{
    ReaderScopes& scopes = *step.reader.scopes;
    const ReaderScope* top = scopes.Top();
    if (top == nullptr || top->kind != DispatchScope::kEnvironmentTag || top->extra != kFontDeclarationMark || !top->ownTextTags ||
        *step.call.paragraphState != ParagraphHeader::kWritten)
        return;
    const std::vector<TextString>& tags = scopes.TextTagsInForce();
    if (tags.empty()) return;
    std::string opening;
    for (const TextString& tag : tags) opening += "\\QTR{" + std::string(tag.view()) + "}{";
    ByteBuffer& token = step.Token();
    std::string_view written(token.GetData(), static_cast<std::size_t>(step.TokenLength()));
    // The line end after the declaration is a blank.
    while (written.ends_with(' ')) written.remove_suffix(1);
    if (!written.ends_with(opening)) return;
    const std::size_t from = written.size() - opening.size();
    if (from < static_cast<std::size_t>(std::max(top->value, 0))) return;
    std::string kept;
    for (const TextString& tag : tags) kept += "\\" + std::string(tag.view()) + " ";
    const std::uint32_t replaced = static_cast<std::uint32_t>(step.TokenLength()) - static_cast<std::uint32_t>(from);
    if (!token.Splice(static_cast<std::uint32_t>(from), replaced, kept.data(), static_cast<std::uint32_t>(kept.size()))) return;
    step.TokenLength() = static_cast<int>(from + kept.size());
    scopes.ForgetTextTagsInForce();
    step.reader.declarationHeaderEnd = -1;
}

// The text after a verbatim-like environment's name on its \begin line,
// as the mark that the writer puts back there. Only text that a mark can
// hold whole: with its braces paired and no comment sign (TeX passes over
// the rest of that line: a comment, an unpaired brace is not kept).
void KeepVerbatimArguments(ConstructStep& step, std::string_view text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.find_first_not_of(" \t") == std::string_view::npos || text.find_first_of("%\r\n") != std::string_view::npos) return;
    int depth = 0;
    for (std::size_t i = 0; i < text.size() && depth >= 0; ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == '{') ++depth;
        else if (text[i] == '}') --depth;
    }
    if (depth != 0) return;
    step.Write(std::string(kVerbatimArgumentsMark) + std::string(text) + "}");
}

// 5: \begin of a verbatim environment.
int ActionBeginVerbatim(ConstructStep& step)
{
    bool inShape = false;
    if (!step.call.ArgumentMode()) {
        KeepFontGroupAroundVerbatim(step);
        inShape = KeepShapeAroundVerbatim(step);
    }
    if (!step.call.ArgumentMode() && !inShape) KeepDeclarationBeforeVerbatim(step);
    int result = 0;
    if (!step.call.ArgumentMode() && !step.AtParagraphStart(result)) return result;
    const std::string_view name = step.environmentName ? std::string_view(step.environmentName) : std::string_view("verbatim");
    const std::string copy(name);
    // Read before the header is written (it may begin the paragraph).
    const bool written = step.HeaderWritten();
    step.reader.scopes->PushScope(DispatchScope::kEnvironmentTag, step.TokenLength(), 0, copy.c_str(), step.reader.MathMode(), false);
    step.EnsureHeader();
    // What the writer would not put back by itself: an empty line after
    // text, or the start of a second environment after one of its name.
    NativeReaderState& reader = step.reader;
    if (!written && !step.call.ArgumentMode()) {
        if (inShape) step.Write(kVerbatimGoesOnInShape);
        if (reader.emptyLinesBefore > 0 && (inShape || !reader.shapeTextBefore)) {
            step.Write(kVerbatimAfterEmptyLine);
        } else if (reader.verbatimBefore == copy) {
            step.Write(SameEnvironmentAgainMark(copy));
        }
    }
    reader.emptyLinesBefore = 0;
    reader.verbatimBefore.clear();
    step.reader.rawEndName = TextString(copy.data(), static_cast<int>(copy.size()));
    step.reader.classifier->rawEnvironment = step.reader.rawEndName;
    step.reader.SetRawMode(RawMode::kVerbatim);
    step.Consume();
    // The rest of the \begin line is not part of the verbatim text, with
    // two exceptions: LaTeX's own verbatim prints what stands there, and an
    // environment that ends on that line ends there (its \end is not
    // looked for in the lines after, which would make the rest of the
    // document verbatim).
    const int from = *step.call.start;
    int p = from;
    while (p < step.call.length && step.Text()[p] != '\n') ++p;
    const std::string_view rest(step.Text() + from, static_cast<std::size_t>(p - from));
    const bool kernel = copy == "verbatim" || copy == "verbatim*";
    if (kernel && rest.find_first_not_of(" \t\r") != std::string_view::npos) return SpanResult::kContinue;
    // The arguments an environment of the document or a package takes
    // there (\begin{source}{label}) are kept as written: without them TeX
    // stops at the saved file, or prints another label.
    int nameEnd = step.CommandStart();
    while (nameEnd < from && step.Text()[nameEnd] != '}') ++nameEnd;
    const std::size_t end = rest.find("\\end{" + copy + "}");
    const int keptEnd = end != std::string_view::npos ? from : p;
    if (!step.call.ArgumentMode() && nameEnd < keptEnd)
        KeepVerbatimArguments(step, std::string_view(step.Text() + nameEnd + 1, static_cast<std::size_t>(keptEnd - nameEnd - 1)));
    if (end != std::string_view::npos) {
        step.ConsumeTo(from + static_cast<int>(end));
        return SpanResult::kContinue;
    }
    if (p < step.call.length) ++p;
    step.ConsumeTo(p);
    return SpanResult::kContinue;
}

bool IsTheoremLike(std::string_view name)
{
    ReaderDictionary* definitions = ReaderDefinitions();
    if (definitions == nullptr) return false;
    auto* value = dynamic_cast<EnvironmentDefinition*>(
        definitions->Find(name.data(), static_cast<int>(name.size()), DictionaryKind::kEnvironment));
    return value != nullptr && value->sort == EnvironmentDefinition::kSortTheorem;
}

// An environment the document defines itself (\newenvironment) that
// does not open a list: a list's items mark where each one starts.
bool IsOwnBlockEnvironment(std::string_view name)
{
    ReaderDictionary* definitions = ReaderDefinitions();
    if (definitions == nullptr) return false;
    auto* value = dynamic_cast<EnvironmentDefinition*>(
        definitions->Find(name.data(), static_cast<int>(name.size()), DictionaryKind::kEnvironment));
    if (value == nullptr || value->sort != EnvironmentDefinition::kSortEnvironment) return false;
    // The list's own commands, as whole control words or environment names
    // (\lstinputlisting, \itemsep or \listoffigures open none).
    auto opensList = [](std::string_view code) {
        for (std::string_view list : {"itemize", "enumerate", "description", "list", "trivlist"}) {
            if (code.find("\\begin{" + std::string(list) + "}") != std::string_view::npos) return true;
        }
        for (std::string_view word : {"\\item", "\\list", "\\trivlist", "\\itemize", "\\enumerate", "\\description"}) {
            for (std::size_t at = code.find(word); at != std::string_view::npos; at = code.find(word, at + 1)) {
                const std::size_t end = at + word.size();
                if (end >= code.size() || !std::isalpha(static_cast<unsigned char>(code[end]))) return true;
            }
        }
        return false;
    };
    for (int i = 0; i < 4; ++i) {
        const char* code = value->ArgumentText(i);
        if (code != nullptr && opensList(code)) return false;
    }
    return true;
}

// A list or theorem with no empty line before it: TeX takes it as part of
// the paragraph (no paragraph skip above it). The paragraph ends in a
// comment sign, as a file can have it, that says so.
void MarkParagraphGoesOn(ConstructStep& step)
{
    ByteBuffer& token = step.Token();
    int& position = step.TokenLength();
    MacroReader& macros = *step.reader.macros;
    const std::string_view written(token.GetData() ? token.GetData() : "", static_cast<std::size_t>(position));
    // Comment lines read last may still be open: the sign joins them.
    const bool open = macros.CommentBlockOpen();
    const bool hasSign = open ? written.ends_with("\n%\r\n") || written.ends_with("{%\r\n") : EndsInCommentSign(written);
    // "\QCOM{NNNNN}{" and the length of its text.
    constexpr std::size_t kOpener = 13;
    const std::size_t last = written.rfind("\\QCOM{");
    std::size_t blockLength = 0;
    bool closedAtEnd = !open && last != std::string_view::npos && last + kOpener < written.size();
    for (std::size_t i = last + 6; closedAtEnd && i < last + 11; ++i) {
        closedAtEnd = std::isdigit(static_cast<unsigned char>(written[i])) != 0;
        if (closedAtEnd) blockLength = blockLength * 10 + static_cast<std::size_t>(written[i] - '0');
    }
    closedAtEnd = closedAtEnd && last + kOpener + blockLength + 1 == written.size();
    if (hasSign) {
        macros.CloseCommentBlock(token, position);
    } else if (closedAtEnd) {
        // The comment lines that end the paragraph take the sign.
        char digits[6];
        std::snprintf(digits, sizeof digits, "%05zu", blockLength + 3);
        std::memcpy(token.GetData() + last + 6, digits, 5);
        token.SetLength(static_cast<std::uint32_t>(--position));
        macros.AppendTokenText("%\r\n}", 4, token, position, AppendMode::kVerbatim);
    } else {
        // The line end before the environment was read as a blank.
        if (written.ends_with(' ')) token.SetLength(static_cast<std::uint32_t>(--position));
        macros.AppendTokenText("%\n", 2, token, position, AppendMode::kComment);
        macros.CloseCommentBlock(token, position);
    }
}

// 7, 114: \begin of a list-like or theorem-like environment.
// An environment of the class's or packages' own that is read as a
// block or list (ReadAsTextBlock: a definition of no text of the
// document's): its arguments, as the files' definition takes them, belong
// to its \begin, kept with it (an export leaves out those the definition
// does not print, a list's widest label), not read as text of its first
// paragraph.
void TakeFilesEnvironmentArguments(ConstructStep& step, const std::string& name)
{
    ReaderDictionary* definitions = ReaderDefinitions();
    if (definitions == nullptr || name.empty()) return;
    auto* value = dynamic_cast<EnvironmentDefinition*>(
        definitions->Find(name.data(), static_cast<int>(name.size()), DictionaryKind::kEnvironment));
    if (value == nullptr || (value->sort != EnvironmentDefinition::kSortEnvironment && value->sort != EnvironmentDefinition::kSortList) ||
        !value->text.empty())
        return;
    filtercore::DocumentCode& code = DocumentCodeOf(step.reader);
    const auto parameters = code.Parameters(name, true);
    if (!parameters) return;
    std::size_t end = static_cast<std::size_t>(step.CommandEnd()) + 1;
    for (const filtercore::DocumentCode::Parameter& parameter : *parameters) {
        // An argument on the line after the \begin (as the file is written
        // again) is read in when the buffer ends at its line end.
        if (end + 2 >= static_cast<std::size_t>(step.call.length) && step.call.IsLineBuffer() && step.reader.scanner != nullptr &&
            step.reader.scanner->ReadMoreInput() != CommandScanner::kInputEnd)
            step.call.length = step.reader.scanner->Length();
        const std::string_view text(step.Text(), static_cast<std::size_t>(step.call.length));
        // Blanks and one line end may stand before an argument, as TeX
        // reads them (the file is written with the arguments on a line of
        // their own); an empty line ends the search.
        std::size_t at = end;
        int lineEnds = 0;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n') &&
               (text[at] != '\n' || ++lineEnds < 2))
            ++at;
        const char open = parameter.kind == 'o' ? '[' : parameter.kind == 's' ? '*' : '{';
        if (at >= text.size() || text[at] != open) {
            if (parameter.kind == 'm') break;  // a token alone, or past the text at hand
            continue;
        }
        const std::size_t close = open == '*' ? at + 1 : open == '[' ? text.find(']', at) : filtercore::BraceGroupEnd(text, at);
        if (close == std::string_view::npos) break;
        end = open == '[' ? close + 1 : close;
    }
    step.command.end = static_cast<int>(end) - 1;
}

int ActionBeginList(ConstructStep& step)
{
    if (!step.call.ArgumentMode()) KeepShapeAroundVerbatim(step, true);
    int result = 0;
    if (!step.AtParagraphStart(result)) {
        MarkParagraphGoesOn(step);
        return result;
    }
    NativeReaderState& reader = step.reader;
    ReaderScopes& scopes = *reader.scopes;
    std::string name = step.environmentName ? step.environmentName : "";
    if (name == "references") name = "thebibliography";
    TakeFilesEnvironmentArguments(step, name);
    if (name == "list" || name == "trivlist") {
        ParagraphState state;
        state.header = *step.call.paragraphState == ParagraphHeader::kNone ? ParagraphState::kHeaderNone : ParagraphState::kHeaderWritten;
        int argumentsAt = step.CommandStart();
        // The label and declaration arguments follow "\begin{list}".
        while (argumentsAt <= step.CommandEnd() && step.Text()[argumentsAt] != '}') ++argumentsAt;
        ++argumentsAt;
        if (name == "list") {
            if (!scopes.WriteListLabel(step.Text(), argumentsAt, step.Token(), step.TokenLength(), !step.call.IsLineBuffer(), state)) {
                return SpanResult::kFailed;
            }
            *step.call.paragraphState = ParagraphHeader::kWritten;
        }
    }
    scopes.PushScope(DispatchScope::kListEnvironment, step.TokenLength(), 0, nullptr, reader.MathMode(), false);
    reader.environments->Push(name.c_str());
    scopes.currentEnvironmentTag = reader.environments->Count() - 1;
    if (!IsTheoremLike(name)) scopes.MarkListStart();
    if (name == "abstract") {
        reader.partName = "Abstract";
        reader.frontMatterCollector->AddFrontMatterText(FrontMatterCode::kAbstract, "", 0);
    } else if (name == "thebibliography" && reader.document->bibliographyScheme == 0) {
        reader.document->bibliographyScheme = 1;
    }
    // A theorem's note is consumed with it.
    if (IsTheoremLike(name)) {
        // A theorem's note opens the title line of its first paragraph; a
        // theorem without one is marked too, so that the next theorem of the
        // same kind starts a theorem of its own.
        std::string_view note;
        for (int i = 1; i <= CommandScanner::kMaxArguments; ++i) {
            const ArgumentExtent& a = step.Argument(i);
            if (a.kind == ArgumentKind::kEnd) break;
            if (a.start >= 0 && step.Text()[a.start] == '[') {
                note = step.ArgumentInside(i);
                break;
            }
        }
        scopes.AppendQitLine('I', note.data(), static_cast<int>(note.size()), 'L', nullptr, 0);
    }
    // Other arguments (an environment the document defined with arguments,
    // a list's options, a bibliography's widest label) have no place in the
    // paragraph header: they are kept as raw TeX at the start of the first
    // paragraph, which is where the file is written with them again.
    // (REVTeX's "references" takes none.)
    const bool references = name == "thebibliography" && step.environmentName != nullptr &&
                            std::string_view(step.environmentName) == "references";
    if (name != "list" && name != "trivlist" && name != "abstract" && !references && !IsTheoremLike(name)) {
        int from = step.CommandStart();
        while (from <= step.CommandEnd() && step.Text()[from] != '}') ++from;
        ++from;
        while (from <= step.CommandEnd() && static_cast<unsigned char>(step.Text()[from]) <= ' ') ++from;
        if (from <= step.CommandEnd()) {
            const std::string arguments(step.Text() + from, static_cast<std::size_t>(step.CommandEnd() + 1 - from));
            step.EnsureHeader();
            // The text goes on after the arguments as it does after the
            // environment's line, whether the file had a line end there.
            step.Consume();
            const int after = *step.call.start;
            step.SkipBlanksAfter();
            int p = *step.call.start;
            if (p < step.call.length && step.Text()[p] == '\r') ++p;
            if (p < step.call.length && step.Text()[p] == '\n') step.ConsumeTo(p + 1);
            step.SkipBlanksAfter();
            // A blank or line end after the last argument is a space that
            // TeX prints when the arguments left it in a paragraph
            // ("\begin{boxed}{A}" then "First" on the next line); it is
            // kept as the blank that ends the kept text.
            p = *step.call.start;
            const bool blank = p > after && (p >= step.call.length || step.Text()[p] != '%');
            step.Write("\\QTO{" + name + "}{" + arguments + (blank ? " }" : "}"));
            return SpanResult::kContinue;
        }
        if (IsOwnBlockEnvironment(name)) {
            // No arguments: an empty kept group still marks where this one
            // starts, so that two in a row stay two.
            step.EnsureHeader();
            step.Write("\\QTO{" + name + "}{}");
        }
    }
    step.Consume();
    step.SkipBlanksAfter();
    // The line end after "\\begin{name}" is not a blank of the first
    // paragraph (TeX skips it, and a blank on that line is skipped too).
    int after = *step.call.start;
    if (after < step.call.length && step.Text()[after] == '\r') ++after;
    if (after < step.call.length && step.Text()[after] == '\n') step.ConsumeTo(after + 1);
    step.SkipBlanksAfter();
    if (name == "list" || name == "trivlist") {
        return *step.call.paragraphState != ParagraphHeader::kNone ? SpanResult::kParagraphEnds : SpanResult::kContinue;
    }
    return SpanResult::kContinue;
}

// 8, 115: \end of such an environment.
// list: the environment is a list to TeX (words right after its end go
// on unindented).
int EndListLevel(ConstructStep& step, bool list)
{
    NativeReaderState& reader = step.reader;
    ReaderScopes& scopes = *reader.scopes;
    // A list that ends without a paragraph of its own leaves no shape
    // going on to the paragraphs after it.
    reader.listGoesOnInShape = false;
    std::string name = step.environmentName ? step.environmentName : "";
    if (name == "references") name = "thebibliography";
    step.Consume();
    // Only a list scope is closed here: a stray \end leaves other scopes alone.
    if (UncoverScope(step, DispatchScope::kListEnvironment)) {
        scopes.PopScope(true, step.Token(), step.TokenLength(), false);
        reader.environments->Pop(nullptr);
        scopes.currentEnvironmentTag = reader.environments->Count() - 1;
    }
    scopes.CloseQitBlock();
    if (name == "abstract" || step.action == 115) {
        reader.clearPartAfterToken = true;
        reader.emptyTokenFlag = true;
        if (step.call.ArgumentMode()) return SpanResult::kContinue;
        reader.blockEndedParagraph = step.action == 115;
        return SpanResult::kParagraphEnds;
    }
    if (step.call.ArgumentMode()) return SpanResult::kContinue;
    if (*step.call.paragraphState == ParagraphHeader::kNone) {
        *step.call.paragraphState = ParagraphHeader::kEndedEmpty;
        // Its last paragraph ended before (a verbatim environment's): the
        // next one still begins right after a list's end.
        if (list) reader.blockEndedParagraph = true;
        return SpanResult::kCallAgain;
    }
    *step.call.paragraphState = ParagraphHeader::kEnvironmentEnded;
    reader.listJustEnded = list;
    return SpanResult::kContinue;
}

int ActionEndList(ConstructStep& step) { return EndListLevel(step, step.action == 8); }

int ActionCopy(ConstructStep& step);

// 9: \item, \bibitem.
int ActionItem(ConstructStep& step)
{
    int result = 0;
    if (!step.call.ArgumentMode() && !step.AtParagraphStart(result)) return result;
    if (step.call.ArgumentMode()) {
        // No paragraph begins inside an argument: the item stays as written.
        return ActionCopy(step);
    }
    ParagraphState state;
    step.reader.scopes->AddQitLine(step.Text() + step.CommandStart(), step.Text(), step.command.arguments, state);
    // The item is a paragraph even when no text follows it before the next
    // item: TeX prints its label.
    step.EnsureHeader();
    step.Consume();
    step.SkipBlanksAfter();
    return SpanResult::kContinue;
}

// 10, 60: \verb, \verb*.
int ActionVerb(ConstructStep& step)
{
    const char* t = step.Text();
    // A short verb ("|\\rm|") is its own delimiter.
    const bool shortForm = t[step.CommandStart()] != '\\';
    int p = step.CommandStart() + (shortForm ? 0 : 5);
    // TeX passes over the blanks after the command's name, and \verb over
    // those after its star: the delimiter is the first character after
    // them ("\verb |x|" prints "x"). Where that character does not come
    // again on the line (a document written for a \verb that took the
    // blank as its delimiter, which TeX now stops at), the blank stays the
    // delimiter, as the document was read before.
    auto skipBlanks = [&](bool beforeStar) {
        if (shortForm) return;
        int q = p;
        while (q < step.call.length && (t[q] == ' ' || t[q] == '\t')) ++q;
        if (q == p || q >= step.call.length) return;
        if (beforeStar && t[q] == '*') {
            p = q;
            return;
        }
        int again = q + 1;
        while (again < step.call.length && t[again] != t[q] && t[again] != '\n') ++again;
        if (again < step.call.length && t[again] == t[q]) p = q;
    };
    skipBlanks(true);
    const bool starred = !shortForm && (step.action == 60 || (p < step.call.length && t[p] == '*'));
    if (starred && p < step.call.length && t[p] == '*') ++p;
    skipBlanks(false);
    if (p >= step.call.length) {
        step.CopyCommand();
        step.Consume();
        return SpanResult::kContinue;
    }
    const char delimiter = t[p];
    int close = p + 1;
    while (close < step.call.length && t[close] != delimiter && t[close] != '\n') ++close;
    if (close >= step.call.length || t[close] != delimiter) {
        // No closing delimiter on the line: the command stays as written.
        step.EnsureHeader();
        step.WriteText(std::string_view(t + step.CommandStart(), static_cast<std::size_t>(close - step.CommandStart())),
                       AppendMode::kBlanks);
        step.ConsumeTo(close);
        return SpanResult::kContinue;
    }
    const int count = close - p - 1;
    step.EnsureHeader();
    if (shortForm && step.reader.scanner && step.reader.scanner->ShortVerbByHand()) {
        // The document's own short verb prints its text its own way (its
        // blanks visible, as the specials made other): kept as written.
        step.Write("\\QTO{verb}{");
        step.WriteText(MarkUnpairedBraces(std::string_view(t + p, static_cast<std::size_t>(close + 1 - p))), AppendMode::kVerbatim);
        step.Write("}");
        step.ConsumeTo(close + 1);
        return SpanResult::kContinue;
    }
    std::string out = starred ? "\\QTvs{" : "\\QTv{";
    out += std::to_string(count);
    out += "}{";
    out.append(t + p + 1, static_cast<std::size_t>(count));
    out += "}";
    step.Write(out);
    step.ConsumeTo(close + 1);
    return SpanResult::kContinue;
}

// 11: \end{document}.
int ActionEndDocument(ConstructStep& step)
{
    // What the paragraph wrote is closed by its end; the scopes still open
    // (the document's, declarations that lasted to its end) go quietly.
    ReaderScopes& scopes = *step.reader.scopes;
    const bool close = *step.call.paragraphState != ParagraphHeader::kNone && *step.call.paragraphState != ParagraphHeader::kEndedEmpty;
    if (close) DropTrailingBlank(step);
    while (scopes.Depth() > 1) {
        const bool closed = scopes.Top()->kind == ScopeKind::kClosedTextTag;
        scopes.PopScope(close && !closed, step.Token(), step.TokenLength(), close && !closed);
    }
    step.reader.headState = HeadState::kEnded;
    step.ConsumeTo(step.call.length);
    return SpanResult::kParagraphEnds;
}

// 13: a comment.
int ActionComment(ConstructStep& step)
{
    const char* t = step.Text();
    const int s = step.CommandStart();
    int e = s;
    while (e < step.call.length && t[e] != '\n') ++e;
    if (e < step.call.length) ++e;
    if (*step.call.paragraphState == ParagraphHeader::kNone && !step.call.ArgumentMode()) {
        // A comment before any text is kept with the paragraph that follows.
        step.EnsureHeader();
    }
    const int length = step.TokenLength();
    const char* data = step.Token().GetData();
    // A comment written right after a word ("keys---%" at a line's end)
    // joins it to the next line's: no blank comes between them.
    const bool glued = s > 0 && t[s - 1] != ' ' && t[s - 1] != '\t' && t[s - 1] != '\n' && t[s - 1] != '\r';
    if (!glued && !step.reader.macros->CommentBlockOpen() && length > 0 && data != nullptr && data[length - 1] != ' ' &&
        data[length - 1] != '>' && data[length - 1] != '{') {
        step.Write(" ");
    }
    step.WriteText(std::string_view(t + s, static_cast<std::size_t>(e - s)), AppendMode::kComment);
    // When a blank line follows (read ahead into the buffer), the comment's
    // line end stays to make it one: the paragraph ends there, as it does
    // when the blank line is read on its own.
    int q = e;
    while (q < step.call.length && (t[q] == ' ' || t[q] == '\t' || t[q] == '\r')) ++q;
    const bool blankLineFollows = e > s && t[e - 1] == '\n' && q < step.call.length && t[q] == '\n';
    step.ConsumeTo(blankLineFollows && !step.call.ArgumentMode() ? e - 1 : e);
    return SpanResult::kContinue;
}

// 14: \protect.
int ActionDrop(ConstructStep& step)
{
    step.Consume();
    return SpanResult::kContinue;
}

// 19: "{".
int ActionOpenGroup(ConstructStep& step)
{
    NativeReaderState& reader = step.reader;
    ReaderScopes& scopes = *reader.scopes;
    ReaderScope* top = scopes.Top();
    const int at = step.CommandStart();
    step.ConsumeTo(at + 1);
    if (top != nullptr && top->kind == DispatchScope::kQqaBefore) {
        top->kind = DispatchScope::kQqaAfter;
        step.Write("{");
        return SpanResult::kContinue;
    }
    step.EnsureHeader();
    if (reader.MathMode() != 0) {
        step.Write("{");
        scopes.PushScope(ScopeKind::kBraceGroup, step.TokenLength(), 0, nullptr, reader.MathMode(), false);
        return SpanResult::kContinue;
    }
    // What the group starts with decides its form.
    int p = SkipBlanks(step.Text(), at + 1);
    // "{\\protect\\Large ...}" (as the writer guards a size in a moving
    // argument) is the size's group.
    if (p + 8 < step.call.length && std::strncmp(step.Text() + p, "\\protect", 8) == 0 &&
        !std::isalpha(static_cast<unsigned char>(step.Text()[p + 8]))) {
        p = SkipBlanks(step.Text(), p + 8);
    }
    if (p < step.call.length && step.Text()[p] == '\\') {
        const int n = NameLengthAt(step.Text(), p, step.call.length - 1);
        std::string_view name(step.Text() + p + 1, static_cast<std::size_t>(n - 1));
        if (name == "sqrt" || name == "root") {
            scopes.PushScope(DispatchScope::kRootGroup, step.TokenLength(), 0, nullptr, reader.MathMode(), false);
            return SpanResult::kContinue;
        }
        bool isSize = false;
        if (FontCommandCode(name.data(), static_cast<int>(name.size()), &isSize) != 0) {
            scopes.PushScope(DispatchScope::kFontGroup, step.TokenLength(), 0, nullptr, reader.MathMode(), true);
            return SpanResult::kContinue;
        }
    }
    step.Write("\\QTR{group}{");
    scopes.PushScope(ScopeKind::kTextTag, step.TokenLength(), 0, nullptr, reader.MathMode(), false);
    ++scopes.openTextTags;
    if (!step.call.ArgumentMode() && scopes.nesting == 0) ++reader.openParagraphGroups;
    return SpanResult::kContinue;
}

// Declarations right before a group's closing brace ("{\\titlerule
// \\Huge}") set no text in the group, but the group may be an argument of
// a command kept as written, which puts them before text of its own (a
// title format's): they stay as written rather than being dropped as empty
// tags.
void KeepDeclarationsEndingGroup(ConstructStep& step, const ReaderScope& group)
{
    ReaderScopes& scopes = *step.reader.scopes;
    std::string kept;
    while (static_cast<int>(scopes.TextTagsInForce().size()) > group.textTagMark) {
        const std::string name(scopes.TextTagsInForce().back().view());
        const std::string opened = "\\QTR{" + name + "}{";
        const std::string_view written(step.Token().GetData(), static_cast<std::size_t>(step.TokenLength()));
        if (name.empty() || !written.ends_with(opened) || static_cast<int>(written.size() - opened.size()) < group.value) break;
        step.Token().SetLength(static_cast<std::uint32_t>(written.size() - opened.size()));
        step.TokenLength() = static_cast<int>(written.size() - opened.size());
        scopes.ForgetLastTextTag();
        kept.insert(0, "\\QTO{" + name + "}{\\" + name + "}");
    }
    if (!kept.empty()) step.Write(kept);
}

// The end of a group whose begin a paragraph's end left kept as written.
void WriteKeptGroupEnd(ConstructStep& step)
{
    step.EnsureHeader();
    step.Write(kKeptGroupEnd);
}

// 20: "}".
int ActionCloseGroup(ConstructStep& step)
{
    NativeReaderState& reader = step.reader;
    ReaderScopes& scopes = *reader.scopes;
    PopFontDeclarations(step);
    ReaderScope* top = scopes.Top();
    if (top == nullptr || top->kind == ScopeKind::kBase || top->kind == ScopeKind::kArgument || top->kind == ScopeKind::kTableCell ||
        top->kind == DispatchScope::kListEnvironment) {
        // A brace nobody opened here: kept as text.
        step.EnsureHeader();
        step.Write("}");
        step.Consume();
        return SpanResult::kContinue;
    }
    if (top->kind == ScopeKind::kFloat) return EndFloatOrNote(step);
    step.Consume();
    const int kind = top->kind;
    if (*step.call.paragraphState == ParagraphHeader::kNone && kind != DispatchScope::kNoteLevel) {
        // The group began in an earlier paragraph, whose end closed what it
        // had written; nothing of it is open in this one.
        if (kind == ScopeKind::kTextTag && reader.openParagraphGroups > 0) --reader.openParagraphGroups;
        const bool kept = top->extra == kGroupKeptOpenMark;
        scopes.PopScope(false, step.Token(), step.TokenLength(), false);
        if (kept) WriteKeptGroupEnd(step);
        return SpanResult::kContinue;
    }
    if (kind == DispatchScope::kNoteLevel) {
        // The inner paragraph's text tags, the paragraph, then the note.
        const bool inner = *step.call.paragraphState != ParagraphHeader::kNone;
        const int outer = scopes.PopScope(inner, step.Token(), step.TokenLength(), inner);
        if (inner) step.Write("}");
        step.Write("}");
        *step.call.paragraphState = outer;
        return SpanResult::kContinue;
    }
    if (kind == ScopeKind::kTextTag) {
        if (!step.call.ArgumentMode() && scopes.nesting == 0 && reader.openParagraphGroups > 0) { --reader.openParagraphGroups; }
        KeepDeclarationsEndingGroup(step, *top);
        scopes.PopScope(true, step.Token(), step.TokenLength(), true);
        return SpanResult::kContinue;
    }
    if (kind == ScopeKind::kClosedTextTag) {
        const bool kept = top->extra == kGroupKeptOpenMark;
        scopes.PopScope(false, step.Token(), step.TokenLength(), false);
        if (kept) WriteKeptGroupEnd(step);
        return SpanResult::kContinue;
    }
    if (kind == DispatchScope::kFontGroup) {
        // A group of declarations only ("{\small}") sets nothing, but it is
        // there, often as an argument of a command kept as written (a
        // title format's last one): dropped, the command would take what
        // follows as that argument. It stays as written.
        std::string opened;
        std::string kept = "{";
        if (top->ownTextTags) {
            for (const TextString& tag : scopes.TextTagsInForce()) {
                opened += "\\QTR{" + std::string(tag.view()) + "}{";
                kept += (kept.size() > 1 ? " \\" : "\\") + std::string(tag.view());
            }
        }
        const std::string_view written(step.Token().GetData(), static_cast<std::size_t>(step.TokenLength()));
        if (!opened.empty() && written.ends_with(opened) && static_cast<int>(written.size() - opened.size()) >= top->value) {
            scopes.ForgetTextTagsInForce();
            step.Token().SetLength(static_cast<std::uint32_t>(written.size() - opened.size()));
            step.TokenLength() = static_cast<int>(written.size() - opened.size());
            scopes.PopScope(true, step.Token(), step.TokenLength(), true);
            kept += "}";
            const std::size_t name = kept.find_first_not_of("{\\");
            step.Write("\\QTO{" + kept.substr(name, kept.find_first_of(" }", name) - name) + "}{" + kept + "}");
            return SpanResult::kContinue;
        }
        scopes.PopScope(true, step.Token(), step.TokenLength(), true);
        return SpanResult::kContinue;
    }
    if (kind == ScopeKind::kBraceGroup || kind == DispatchScope::kQqaAfter) {
        scopes.PopScope(true, step.Token(), step.TokenLength(), true);
        if (kind == DispatchScope::kQqaAfter) step.Write("}");
        return SpanResult::kContinue;
    }
    scopes.PopScope(true, step.Token(), step.TokenLength(), true);
    return SpanResult::kContinue;
}

}  // namespace

int EndFloatOrNote(ConstructStep& step)
{
    NativeReaderState& reader = step.reader;
    if (!reader.floats.closed) {
        reader.floats.closed = true;
        step.ConsumeTo(step.CommandStart());
        return SpanResult::kParagraphEnds;
    }
    // The inner paragraphs closed their own text tags.
    reader.scopes->PopScope(true, step.Token(), step.TokenLength(), false);
    step.Write("}");
    reader.floats.closed = false;
    if (FloatNode* node = reader.floats.Current()) node->finished = true;
    step.Consume();
    // The paragraph around the note goes on.
    *step.call.paragraphState = ParagraphHeader::kWritten;
    return SpanResult::kContinue;
}

bool InsideNote()
{
    NativeReaderState& reader = ReaderState();
    if (!reader.scopes) return false;
    for (int i = reader.scopes->Depth() - 1; i >= 0; --i) {
        const ReaderScope* scope = reader.scopes->At(i);
        if (scope->kind == ScopeKind::kFloat && scope->extra == kNoteScopeMark) return true;
        if (scope->kind == DispatchScope::kNoteLevel) return true;
    }
    return false;
}

// The innermost table cell is one whose note texts TeX drops (a note or
// another table inside it decides for itself).
bool InsideNoteDroppingCell()
{
    NativeReaderState& reader = ReaderState();
    if (!reader.scopes) return false;
    for (int i = reader.scopes->Depth() - 1; i >= 0; --i) {
        const ReaderScope* scope = reader.scopes->At(i);
        if (scope->kind == ScopeKind::kTableCell) return scope->extra == kNotesDroppedMark;
        if (scope->kind == DispatchScope::kNoteLevel || (scope->kind == ScopeKind::kFloat && scope->extra == kNoteScopeMark)) return false;
    }
    return false;
}

namespace {

// The innermost scope is a plain group that stands right after a command
// or a group (blanks between): an argument of a command kept as written.
bool DeclarationInArgumentGroup(ConstructStep& step)
{
    const ReaderScope* top = step.reader.scopes->Top();
    if (top == nullptr || top->kind != ScopeKind::kTextTag) return false;
    constexpr std::string_view kOpened = "\\QTR{group}{";
    const std::string_view written(step.Token().GetData(), static_cast<std::size_t>(step.TokenLength()));
    if (top->value < static_cast<int>(kOpened.size()) || static_cast<std::size_t>(top->value) > written.size() ||
        written.substr(static_cast<std::size_t>(top->value) - kOpened.size(), kOpened.size()) != kOpened)
        return false;
    std::size_t before = static_cast<std::size_t>(top->value) - kOpened.size();
    while (before > 0 && (written[before - 1] == ' ' || written[before - 1] == '\n')) --before;
    return before > 0 && written[before - 1] == '}';
}

// 21, 24: font declarations.
int ActionFont(ConstructStep& step)
{
    NativeReaderState& reader = step.reader;
    ReaderScopes& scopes = *reader.scopes;
    std::string name;
    if (step.action == 24 && step.environmentName != nullptr) {
        name = step.environmentName;
    } else {
        name = std::string(step.Name().substr(1));
    }
    if (step.action == 21 && reader.MathMode() == 0 && !step.call.ArgumentMode() && reader.unrecognisedNesting == 0 &&
        scopes.Top() != nullptr && scopes.Top()->kind == ScopeKind::kDocument) {
        // A declaration at the body's own level lasts to the document's
        // end and stays as written: a group around it would end the local
        // settings made under it before the last page is shipped out.
        return ActionCopy(step);
    }
    if (step.action == 21 && reader.MathMode() == 0 && !step.call.ArgumentMode() && reader.unrecognisedNesting == 0 &&
        scopes.Top() != nullptr && scopes.Top()->kind == DispatchScope::kListEnvironment && scopes.ListAwaitsFirstItem()) {
        // Before a list's first \item a declaration sets the whole list,
        // its spacing and labels too: it stays where it stands, as written
        // (a group around each item's text would set the text only).
        return ActionCopy(step);
    }
    if (step.action == 21 && reader.MathMode() == 0 && !step.call.ArgumentMode() && reader.unrecognisedNesting == 0 &&
        scopes.Top() != nullptr && scopes.Top()->kind == DispatchScope::kEnvironmentTag && !scopes.Top()->tagName.IsEmpty() &&
        DeclarationEndsParagraph(step)) {
        // A declaration that ends a paragraph of a shape sets the paragraphs
        // after it up to the shape's end, a listing among them: it stays as
        // written (a group around each paragraph's text leaves the listing
        // out).
        return ActionCopy(step);
    }
    if (step.action == 21 && reader.MathMode() == 0 && DeclarationInArgumentGroup(step)) {
        // A declaration inside a group that follows a command kept as
        // written (or another of its arguments) may set more than the
        // group's text: the command takes the braces off and its own code
        // goes on under the declaration (a title format's label, its line
        // spacing at the paragraph's end). It stays as written; a group
        // around the text after it would end the declaration there.
        return ActionCopy(step);
    }
    step.Consume();
    if (step.action == 21) {
        for (const TextString& tag : scopes.TextTagsInForce()) {
            if (tag == name.c_str()) return SpanResult::kContinue;
        }
        if (reader.MathMode() != 0) {
            // Inside mathematics a declaration stays as written.
            step.EnsureHeader();
            step.Write("\\");
            step.Write(name);
            step.Write(" ");
            return SpanResult::kContinue;
        }
    }
    if (!step.HeaderWritten() || *step.call.paragraphState == ParagraphHeader::kEndedEmpty) {
        step.EnsureHeader();
        reader.declarationHeaderEnd = step.TokenLength();
    }
    ReaderScope* top = scopes.Top();
    // Inside a group the declaration ends with the group, which closes it;
    // elsewhere it lasts to the end of the enclosing environment.
    const bool inGroup = top != nullptr && step.action == 21 && IsGroupScope(top->kind);
    if (!inGroup) {
        scopes.PushScope(DispatchScope::kEnvironmentTag, step.TokenLength(), step.action == 21 ? kFontDeclarationMark : 0, nullptr,
                         reader.MathMode(), true);
    }
    scopes.AddTextTag(name);
    step.Write("\\QTR{");
    step.Write(name);
    step.Write("}{");
    // "{\tt" that ends its line: TeX skips the line end and the next
    // line's indentation ("{\tt" then "  bp}" sets "bp").
    if (step.action == 21) {
        int p = *step.call.start;
        while (p < step.call.length && (step.Text()[p] == ' ' || step.Text()[p] == '\t')) ++p;
        if (p < step.call.length && step.Text()[p] == '\r') ++p;
        if (p + 1 == step.call.length && step.Text()[p] == '\n') {
            step.ConsumeTo(p + 1);
            reader.macros->SkipNextLinesIndent();
        }
    }
    return SpanResult::kContinue;
}

// 25: \end of a font environment.
int ActionEndFont(ConstructStep& step)
{
    step.Consume();
    if (UncoverScope(step, DispatchScope::kEnvironmentTag)) {
        const bool close = step.HeaderWritten() && *step.call.paragraphState != ParagraphHeader::kEndedEmpty;
        step.reader.scopes->PopScope(close, step.Token(), step.TokenLength(), close);
    }
    return SpanResult::kContinue;
}

// A scope that names a paragraph tag is in force, up to the argument or
// float that starts its own level.
bool InsideShapeTag(ReaderScopes& scopes)
{
    for (int at = scopes.Depth() - 1; at >= 0; --at) {
        const ReaderScope* scope = scopes.At(at);
        if (scope->kind == ScopeKind::kArgument || scope->kind == ScopeKind::kFloat) return false;
        if (scope->kind == DispatchScope::kEnvironmentTag && !scope->tagName.IsEmpty()) return true;
    }
    return false;
}

// An environment of the document's class or packages that sets a block
// of the document's text (a list of one item in other margins): read as
// the document's own environments are, its paragraphs, headings and tables
// as any other; kept whole, they would be one run of raw TeX. Its \end is
// then the end of that level.
bool ReadAsTextBlock(ConstructStep& step, const std::string& name)
{
    ReaderDictionary* definitions = ReaderDefinitions();
    if (definitions == nullptr || name.empty() || step.call.ArgumentMode() || step.reader.MathMode() != 0) return false;
    filtercore::DocumentCode& code = DocumentCodeOf(step.reader);
    // A list whose labelled items the text gives stays kept as written for
    // now: the reader's lists lose a comment before their first item and an
    // item's empty label, which such lists hold often.
    if (!code.EnvironmentIsTextBlock(name)) return false;
    auto definition = std::make_unique<EnvironmentDefinition>();
    definition->sort = EnvironmentDefinition::kSortEnvironment;
    return definitions->Add(name.data(), static_cast<int>(name.size()), DictionaryKind::kEnvironment, std::move(definition));
}

// 22: \begin of an unrecognised environment.
int ActionBeginUnknown(ConstructStep& step)
{
    NativeReaderState& reader = step.reader;
    const std::string name = step.environmentName ? step.environmentName : "";
    if (step.action == BodyAction::kBeginUnknownEnvironment && ReadAsTextBlock(step, name)) return ActionBeginList(step);
    step.EnsureHeader();
    step.Write("\\QTO{");
    step.Write(name);
    step.Write("}{");
    reader.keptEnvironmentStart = step.TokenLength();
    step.WriteText(step.CommandText(), AppendMode::kLines);
    step.Consume();
    reader.unrecognisedNesting = 1;
    reader.rawEndName = TextString(name.data(), static_cast<int>(name.size()));
    reader.classifier->rawEnvironment = reader.rawEndName;
    reader.SetRawMode(RawMode::kEnvironment);
    return SpanResult::kContinue;
}

// 26: array, tabular and alignment environments.
int ActionTable(ConstructStep& step)
{
    NativeReaderState& reader = step.reader;
    const char* name = step.environmentName ? step.environmentName : "";
    // The whole environment must be in the text.
    int limit = FindEnvironmentEnd(step.Text(), step.CommandStart(), step.call.length, [&](int& length) -> char* {
        if (!step.call.IsLineBuffer()) return nullptr;
        if (reader.scanner->ReadMoreInput() == CommandScanner::kInputEnd) return nullptr;
        step.call.length = reader.scanner->Length();
        length = step.call.length;
        return step.call.text;
    });
    if (limit < 0) {
        // The document ends inside the table: what is there is kept.
        step.EnsureHeader();
        step.Write("\\QTO{");
        step.Write(name);
        step.Write("}{");
        step.WriteText(
            std::string_view(step.Text() + step.CommandStart(), static_cast<std::size_t>(step.call.length - step.CommandStart())),
            AppendMode::kLines);
        step.Write("}");
        step.ConsumeTo(step.call.length);
        return SpanResult::kContinue;
    }
    ArrayReader table(step.Text(), step.CommandStart(), limit);
    if (!table.CanRepresent()) {
        step.EnsureHeader();
        step.Write("\\QTO{");
        step.Write(name);
        step.Write("}{");
        step.WriteText(std::string_view(step.Text() + step.CommandStart(), static_cast<std::size_t>(limit - step.CommandStart())),
                       AppendMode::kLines);
        step.Write("}");
        step.ConsumeTo(limit);
        return SpanResult::kContinue;
    }
    step.EnsureHeader();
    ReaderScopes& scopes = *reader.scopes;
    const int savedMode = reader.MathMode();
    scopes.PushScope(MathScope::kTableObject, step.TokenLength(), 0, nullptr, savedMode, false);
    if (table.KindLetter() == 't') reader.SetMathMode(0);
    const bool ok = scopes.WriteCellTable(table, step.Token(), step.TokenLength());
    scopes.PopScope(true, step.Token(), step.TokenLength(), true);
    reader.SetMathMode(savedMode);
    if (!ok) return SpanResult::kFailed;
    const int consumed = table.ConsumedLength();
    // The table never reaches past its own \end.
    step.ConsumeTo(consumed > 0 ? std::min(step.CommandStart() + consumed, limit) : limit);
    return SpanResult::kContinue;
}

// 27: a macro the document defined.
// Whether the expansion of a document's macro in a formula stands as a
// whole of its own, so that the call can be kept as written where it stood
// and drawn as its expansion: no alignment, row, paragraph or numbering
// marks, no environment, no delimiter that pairs with one outside, no
// conditional only TeX decides, and nothing at its edges that reaches past
// it (a script mark, a command that takes the text after it as its
// argument: \newcommand{\bb}{\mathbb}). The braces it holds pair.
bool KeepsCallInFormula(std::string_view expansion)
{
    std::size_t from = 0, to = expansion.size();
    while (from < to && static_cast<unsigned char>(expansion[from]) <= ' ') ++from;
    while (to > from && static_cast<unsigned char>(expansion[to - 1]) <= ' ') --to;
    const std::string_view text = expansion.substr(from, to - from);
    if (text.empty() || text.front() == '^' || text.front() == '_' || text.back() == '^' || text.back() == '_' || text.back() == '\\') {
        return false;
    }
    if (text.find_first_of("&$#%") != std::string_view::npos || filtercore::HoldsConditional(text)) return false;
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{') ++depth;
        else if (text[i] == '}' && --depth < 0) return false;
        if (text[i] != '\\') continue;
        std::size_t end = i + 1;
        while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
        const std::string_view word = text.substr(i + 1, end - i - 1);
        if (word.empty()) {
            // "\\" (a row's end) and escaped characters.
            if (i + 1 < text.size() && text[i + 1] == '\\') return false;
            ++i;
            continue;
        }
        for (std::string_view refused : {"begin", "end", "left", "right", "middle", "label", "tag", "nonumber", "notag", "par", "cr",
                                         "intertext", "shortintertext", "displaybreak", "over", "atop", "choose", "above"}) {
            if (word == refused) return false;
        }
        if (end == text.size()) {
            // A control word at the end must take no argument: a symbol.
            const std::string name = "\\" + std::string(word);
            if (SymbolCode(name.c_str(), static_cast<int>(name.size())) == 0) return false;
        }
        i = end - 1;
    }
    return depth == 0;
}

// Whether the reader writes the expansion as the editor reads it drawn in
// the call's place (the editor's markup of it, blanks aside): otherwise the
// call is read as its expansion, which shows as the reader writes it.
bool ReadAsWritten(const ConstructStep& step, std::string_view expansion)
{
    ByteBuffer translated;
    const std::string copy(expansion);
    if (!step.TranslateToBuffer(copy.c_str(), static_cast<int>(copy.size()), translated)) return false;
    const auto unblanked = [](std::string_view text) {
        std::string out;
        for (char c : text)
            if (static_cast<unsigned char>(c) > ' ') out.push_back(c);
        return out;
    };
    const std::string_view read(translated.GetData() ? translated.GetData() : "", translated.GetLength());
    return unblanked(read) == unblanked(filtercore::FormulaInEditorMarkup(expansion));
}

// A call in a formula's argument read on its own (a script's group, the
// parts of a fraction or a root): the argument is a copy the input buffer
// does not hold, so the expansion cannot take the call's place there. It
// is made apart and read in the call's place, or the call is kept as written
// where a formula keeps it. Left as written, the call showed as TeX the
// editor did not know.
// Calls inside such an expansion go the same way, so a macro that calls
// itself ends at a depth.
constexpr int kArgumentExpansionDepth = 32;
constexpr int kKeptCallDepth = 3;

// How deep the reading is in the arguments of text font commands
// (\texttt{...}) read on their own.
int& StyledArgumentDepth()
{
    static int depth = 0;
    return depth;
}

int ExpandInFormulaArgument(ConstructStep& step, const MacroRecord& record, const std::function<void(std::string_view)>& keepCall)
{
    static int depth = 0;
    NativeReaderState& reader = step.reader;
    std::string expansion;
    int replacedEnd = step.CommandEnd();
    if (depth >= kArgumentExpansionDepth ||
        !reader.macros->ExpansionOf(step.Text(), step.CommandStart(), step.CommandEnd(), step.command.arguments, record, step.call.length,
                                    static_cast<std::size_t>(reader.scanner->Capacity()), expansion, replacedEnd)) {
        step.EnsureHeader();
        step.CopyCommand();
        step.Consume();
        return SpanResult::kContinue;
    }
    int callEnd = step.CommandEnd();
    while (callEnd > step.CommandStart() && static_cast<unsigned char>(step.Text()[callEnd]) < '!') --callEnd;
    const std::string call(step.Text() + step.CommandStart(), static_cast<std::size_t>(callEnd + 1 - step.CommandStart()));
    const std::string skipped = reader.macros->LastSkippedBlanks();
    ++depth;
    // Whether the call may be kept is asked by reading its expansion, which
    // may hold calls again: asked a few levels deep only, or a macro whose
    // expansion holds itself twice would be read twice at every level.
    // In a text font command's argument, a call of the document's own is
    // kept as written (\texttt{\meta{name}}): the file keeps the call,
    // and an export prints it by the document's definition.
    const bool kept = depth <= kKeptCallDepth && record.listed &&
                      (reader.MathMode() == 0 || (KeepsCallInFormula(expansion) && ReadAsWritten(step, expansion)));
    bool ok = true;
    if (kept) {
        keepCall(call + skipped);
    } else {
        step.EnsureHeader();
        ok = step.TranslateInto(expansion.data(), static_cast<int>(expansion.size()));
    }
    --depth;
    if (!ok) return SpanResult::kFailed;
    step.ConsumeTo(replacedEnd + 1);
    return SpanResult::kContinue;
}

int ActionMacro(ConstructStep& step)
{
    NativeReaderState& reader = step.reader;
    const auto* record = dynamic_cast<const MacroRecord*>(step.command.record);
    // The name before an expansion takes the call's place in the text.
    const std::string name(step.Name().substr(1));
    const auto keepCall = [&step, &name](std::string_view call) {
        step.EnsureHeader();
        step.Write("\\QTO{");
        step.Write(name);
        step.Write("}{");
        step.WriteText(call, AppendMode::kBlanks);
        step.Write("}");
    };
    if (record != nullptr && record->keep == 1) {
        // A call of a macro with delimited parameters reaches to its last
        // delimiter ("\upto z." of \def\upto#1.{..}): the view shows what
        // the whole call prints.
        int end = step.CommandEnd();
        if (!record->parameterText.IsEmpty()) {
            ArgumentExtent matched[CommandScanner::kMaxArguments + 1];
            int callEnd = 0;
            const int nameEnd = step.CommandStart() + static_cast<int>(step.Name().size());
            if (MacroReader::MatchDelimitedCall(step.Text(), nameEnd, step.call.length, record->parameterText.view(), matched, callEnd))
                end = std::max(end, callEnd);
        }
        keepCall(std::string_view(step.Text() + step.CommandStart(), static_cast<std::size_t>(end + 1 - step.CommandStart())));
        step.ConsumeTo(end + 1);
        return SpanResult::kContinue;
    }
    // A call inside an argument read on its own (a formula's, or a text
    // font command's: \texttt{\meta{name}}) is expanded there too; other
    // arguments (a table kept as written) keep it as written.
    if (record != nullptr && !record->body.IsEmpty() && (reader.MathMode() != 0 || StyledArgumentDepth() > 0) &&
        !reader.scanner->IsInBuffer(step.Text())) {
        return ExpandInFormulaArgument(step, *record, keepCall);
    }
    if (record != nullptr && !record->body.IsEmpty()) {
        // A control word alone at the end of a line: whether TeX skips the
        // line end after it (the next line goes on) or a paragraph ends
        // there is seen with the next line.
        if (record->argumentCount == 0 && record->parameterText.IsEmpty()) ReadLineAfterControlWord(step);
        // The call as written, without the blanks after it (they stay in
        // place behind the expansion unless TeX skips them).
        int callEnd = step.CommandEnd();
        while (callEnd > step.CommandStart() && static_cast<unsigned char>(step.Text()[callEnd]) < '!') --callEnd;
        const std::string call(step.Text() + step.CommandStart(), static_cast<std::size_t>(callEnd + 1 - step.CommandStart()));
        int bufferEnd = step.call.length;
        reader.macros->ExpandMacro(step.Text(), step.CommandStart(), step.CommandEnd(), step.command.arguments, *record, bufferEnd);
        if (bufferEnd != step.call.length || reader.scanner->Error() == 0) {
            const bool changed = bufferEnd != step.call.length || std::string_view(step.Text() + step.CommandStart(), 1) != "\\";
            // The blanks TeX skips after a control word went with the call.
            const std::string& skipped = reader.macros->LastSkippedBlanks();
            const int expansionLength = static_cast<int>(call.size() + skipped.size()) + bufferEnd - step.call.length;
            step.call.length = bufferEnd;
            // In running text, a call of a macro of the document's lists
            // that prints plain text is kept as the author wrote it: the
            // view shows that text by the same definition, and the file
            // keeps the call instead of its expansion (\swap{x}{y}, not
            // "yx").
            std::string printed;
            if (record->listed && reader.MathMode() == 0 && !step.call.ArgumentMode() && reader.macros->LastExpansionDone() &&
                expansionLength > 0 &&
                filtercore::PlainPrintedText(std::string_view(step.Text() + step.CommandStart(), static_cast<std::size_t>(expansionLength)),
                                             printed)) {
                keepCall(call + skipped);
                step.ConsumeTo(step.CommandStart() + expansionLength);
                return SpanResult::kContinue;
            }
            // In a formula, a call of such a macro whose expansion is more
            // than plain text (\vect{v} for \mathbf{v}, \R for \mathbb{R})
            // is kept as written too: the view draws the expansion by the
            // same definition, and saving keeps the call.
            if (record->listed && reader.MathMode() != 0 && reader.macros->LastExpansionDone() && expansionLength > 0 &&
                KeepsCallInFormula(std::string_view(step.Text() + step.CommandStart(), static_cast<std::size_t>(expansionLength))) &&
                ReadAsWritten(step, std::string_view(step.Text() + step.CommandStart(), static_cast<std::size_t>(expansionLength)))) {
                keepCall(call + skipped);
                step.ConsumeTo(step.CommandStart() + expansionLength);
                return SpanResult::kContinue;
            }
            if (changed || reader.scanner->expansions > 0) {
                // The expansion is read next, from where the call stood.
                step.ConsumeTo(step.CommandStart());
                return SpanResult::kContinue;
            }
        }
    }
    step.EnsureHeader();
    step.CopyCommand();
    step.Consume();
    return SpanResult::kContinue;
}

// 28, 29: \newcommand, \qnewcommand.
// A definition in the body stays where it stands (a call kept as written
// needs it, and a \renewcommand changes what the calls after it print);
// the calls after it are expanded with its meaning.
int ActionNewCommand(ConstructStep& step)
{
    const bool ok = step.reader.macros->DefineMacro(step.action == 29 ? 1 : 0, step.Text(), step.CommandStart(), step.command.arguments);
    (void)ok;  // a body that cannot be used leaves the calls as written
    if (step.action == 28) {
        step.EnsureHeader();
        step.CopyCommand();
    }
    step.Consume();
    return SpanResult::kContinue;
}

// 55: paragraph-shaping environments.
int ActionBeginShape(ConstructStep& step)
{
    // A paragraph has one tag: a shape inside another ("center" in a
    // "quotation") would take the outer one's place and be written outside
    // it, at another width. The inner one is kept as written.
    if (!step.call.ArgumentMode() && InsideShapeTag(*step.reader.scopes)) return ActionBeginUnknown(step);
    int result = 0;
    if (!step.call.ArgumentMode() && !step.AtParagraphStart(result)) {
        MarkParagraphGoesOn(step);
        return result;
    }
    const std::string name = step.environmentName ? step.environmentName : "quote";
    if (step.reader.scopes->PushScope(DispatchScope::kEnvironmentTag, step.TokenLength(), 0, name.c_str(), step.reader.MathMode(), false) !=
        0)
        step.reader.scopes->Top()->paragraphStart = step.reader.lastParagraphStart;
    // Right after one of its name: a block of its own, not the same one's
    // next paragraph (TeX sets the space of a new block between them).
    step.reader.scopes->shapeAgain = !step.call.ArgumentMode() && step.reader.shapeBefore == name ? name : std::string();
    step.reader.shapeBefore.clear();
    step.Consume();
    step.SkipBlanksAfter();
    return SpanResult::kContinue;
}

// 56: their \end.
int ActionEndShape(ConstructStep& step)
{
    if (!step.call.ArgumentMode() && ClosesShapeKeptAsEnvironment(step)) {
        // LaTeX's shapes are lists to TeX.
        return EndListLevel(step, true);
    }
    step.Consume();
    const bool written = *step.call.paragraphState != ParagraphHeader::kNone;
    if (UncoverScope(step, DispatchScope::kEnvironmentTag)) {
        step.reader.scopes->PopScope(written, step.Token(), step.TokenLength(), written);
    }
    if (step.call.ArgumentMode()) return SpanResult::kContinue;
    // LaTeX's own (quote, center, ...) are lists to TeX; the editor's
    // "Body Text" environments are not.
    const char* name = step.environmentName ? step.environmentName : "";
    step.reader.blockEndedParagraph = written && TextEnvironmentCode(name, static_cast<int>(std::strlen(name))) >= kFirstListShapeCode;
    if (step.reader.blockEndedParagraph) step.reader.shapeJustEnded = name;
    return written ? SpanResult::kParagraphEnds : SpanResult::kContinue;
}

// 58: \QSubDoc.
int ActionSubDocument(ConstructStep& step)
{
    step.EnsureHeader();
    std::string command(step.CommandText());
    const std::size_t qtp = command.find("\\QTP");
    if (command.find("Exclude") != std::string::npos && qtp != std::string::npos) {
        const std::size_t open = command.find('{', qtp);
        const std::size_t close = open == std::string::npos ? open : command.find('}', open);
        if (close != std::string::npos) command.insert(close + 1, "\\QEXCLUDE");
    }
    step.WriteText(command, AppendMode::kBlanks);
    step.Consume();
    return SpanResult::kContinue;
}

// 73, 74: expansion blocks.
int ActionExpansion(ConstructStep& step)
{
    step.EnsureHeader();
    const char* t = step.Text();
    int e = step.CommandStart();
    while (e < step.call.length && t[e] != '\n') ++e;
    if (e < step.call.length) ++e;
    step.ConsumeTo(e);
    step.reader.SetRawMode(step.action == 73 ? RawMode::kExpansion : RawMode::kNone);
    return SpanResult::kContinue;
}

// 30, 41, 43, 53, 72, 119 and kept commands: copied with every argument translated.
int ActionConvertArguments(ConstructStep& step)
{
    if (step.action == 72 && step.reader.scanner) {
        // A markup macro line in running text reads as the call it holds, its
        // expansion block dropped, as inside arguments: the writer makes the
        // line and the block again from the call. Copied as a comment, the
        // text after it would be a comment to TeX and the block's text would
        // stay beside the call.
        const int before = step.call.length;
        if (step.reader.scanner->ReadMacroLine(step.call.text, step.CommandStart(), step.call.length, CommandScanner::kMacroLineArgument,
                                               !step.call.IsLineBuffer()) == 0 &&
            (step.call.length != before || step.call.text[step.CommandStart()] != '%')) {
            *step.call.start = step.CommandStart();
            return SpanResult::kContinue;
        }
    }
    step.EnsureHeader();
    NativeReaderState& reader = step.reader;
    const std::string_view name = step.Name();
    const bool text = name == "\\text" && reader.MathMode() != 0;
    const int saved = reader.MathMode();
    if (text) reader.SetMathMode(0);
    const bool ok = step.ConvertCommandArguments(0xFFFFFFFFu);
    if (text) reader.SetMathMode(saved);
    if (!ok) return SpanResult::kFailed;
    step.Consume();
    return SpanResult::kContinue;
}

// 100: text styles and math alphabets.
// The token so far ends in a control word, bare or as the whole of a
// kept command ("\\QTO{LaTeX}{\\LaTeX}").
bool EndsInControlWord(const ConstructStep& step)
{
    const char* data = step.call.token->GetData();
    int end = std::min<int>(*step.call.position, static_cast<int>(step.call.token->GetLength()));
    if (data == nullptr || end <= 0) return false;
    const bool kept = data[end - 1] == '}';
    if (kept) --end;
    int p = end;
    while (p > 0 && std::isalpha(static_cast<unsigned char>(data[p - 1]))) --p;
    if (p == end || p == 0 || data[p - 1] != '\\') return false;
    return !kept || (p >= 2 && data[p - 2] == '{');
}

int ActionTextStyle(ConstructStep& step)
{
    NativeReaderState& reader = step.reader;
    const std::string_view name = step.Name().substr(1);
    const bool math = reader.MathMode() != 0;
    const char* style = MathAlphabetStyle(name.data(), static_cast<int>(name.size()), math);
    int index = 0;
    while (index < CommandScanner::kMaxArguments && step.Argument(index).kind != ArgumentKind::kEnd &&
           !(step.Argument(index).start >= 0 && step.Text()[step.Argument(index).start] == '{')) {
        ++index;
    }
    const std::string_view inside = step.ArgumentInside(index);
    if (style == nullptr) return ActionConvertArguments(step);
    // A text font command in mathematics sets its argument as text (a
    // comma without the space after it, blanks kept): the mathematics font
    // of the same name would not. Kept as written.
    if (math && name.size() > 4 && name.starts_with("text")) return KeepCommandAsWritten(step);
    if (inside.empty() || IsBlankText(inside.data(), static_cast<int>(inside.size()))) {
        step.Consume();
        // In text a blank argument ("ease\\texttt{ }the") is still the
        // blank between two words.
        if (!inside.empty() && !math) {
            step.EnsureHeader();
            // After a control word ("\\LaTeX\\texttt{ }form") a bare blank
            // would be swallowed by it: "{}" keeps it printed.
            if (std::strcmp(style, "\\text") == 0) {
                step.Write(EndsInControlWord(step) ? "{} " : " ");
            } else {
                step.Write("\\QTR{");
                step.Write(style);
                step.Write("}{ }");
            }
        }
        return SpanResult::kContinue;
    }
    step.EnsureHeader();
    const bool textStyle = std::strcmp(style, "\\text") == 0;
    if (textStyle) {
        step.Write("\\text{");
    } else {
        step.Write("\\QTR{");
        step.Write(style);
        step.Write("}{");
    }
    const int saved = reader.MathMode();
    if (textStyle) reader.SetMathMode(0);
    ++StyledArgumentDepth();
    const bool ok = step.TranslateInto(inside.data(), static_cast<int>(inside.size()));
    --StyledArgumentDepth();
    reader.SetMathMode(saved);
    if (!ok) return SpanResult::kFailed;
    step.Write("}");
    step.Consume();
    return SpanResult::kContinue;
}

// Commands without an action and stray ends of tables and displays.
int ActionCopy(ConstructStep& step)
{
    step.EnsureHeader();
    step.CopyCommand();
    step.Consume();
    return SpanResult::kContinue;
}

// 1000: a failure reported by the classifier.
int ActionFailure(ConstructStep&) { return SpanResult::kFailed; }

// The mathematics and float families, through their context.
// Words read in the body outside the abstract, or a command kept as
// written there (whether it prints is not known: \abstract{...} in a class
// without the command does): front-matter commands after them stay in
// place, \maketitle and the abstract included.
void NoteBodyText(const SpanCall& call, NativeReaderState& reader)
{
    if (!call.ArgumentMode() && reader.document && reader.partName.IsEmpty()) reader.document->bodyTextRead = true;
}

// Whether the text at `from` begins with a character printed as text (not
// a blank, nor one that starts a command or a group).
bool StartsWithWord(const SpanCall& call, int from)
{
    while (from < call.length && static_cast<unsigned char>(call.text[from]) <= ' ') ++from;
    if (from >= call.length) return false;
    return std::string_view("\\{}$%&~#^_").find(call.text[from]) == std::string_view::npos;
}

ReadActionContext MakeContext(ConstructStep& step)
{
    NativeReaderState& reader = step.reader;
    ReadActionContext context;
    context.text = step.call.text;
    context.start = step.call.start;
    context.length = &step.call.length;
    context.noRead = !step.call.IsLineBuffer();
    context.argumentMode = step.call.ArgumentMode();
    context.token = step.call.token;
    context.position = step.call.position;
    context.scanner = reader.scanner.get();
    context.macros = reader.macros.get();
    context.scopes = reader.scopes.get();
    context.record = reader.token.get();
    context.math = &reader.math;
    context.floats = &reader.floats;
    context.skipBlankLines = &reader.skipBlankLines;
    context.bibliographyScheme = &reader.document->bibliographyScheme;
    context.htmlPackage = reader.document->htmlPackage;
    context.hasVersionNumber = DocumentVersionNumber() != 0;
    context.frontMatterField = reader.frontMatterCollector != nullptr && reader.frontMatterCollector->FrontMatterSwitch();
    return context;
}

// Where a package or the document gives \( its own meaning (a program
// box whose lines are a program's), what stands up to the \) is that
// meaning's, line ends included: read as a formula and written with
// dollars, TeX set a formula instead. One past the "\)", or -1 when \(
// means a formula or no \) follows.
int RedefinedParenthesisEnd(ConstructStep& step)
{
    const char* text = step.Text();
    int n = step.call.length;
    const int start = step.CommandStart();
    if (start + 1 >= n || text[start] != '\\' || text[start + 1] != '(') return -1;
    if (!DocumentCodeOf(step.reader).Redefines("\\(")) return -1;
    int p = start + 2;
    for (;;) {
        if (p + 1 >= n) {
            if (!step.call.IsLineBuffer() || step.reader.scanner == nullptr ||
                step.reader.scanner->ReadMoreInput() == CommandScanner::kInputEnd) {
                return -1;
            }
            step.call.length = step.reader.scanner->Length();
            text = step.Text();
            n = step.call.length;
            continue;
        }
        if (text[p] == '%') {
            while (p < n && text[p] != '\n') ++p;
            continue;
        }
        if (text[p] == '\\') {
            if (text[p + 1] == ')') return p + 2;
            p += 2;
            continue;
        }
        ++p;
    }
}

int FamilyAction(ConstructStep& step)
{
    if (step.action == BodyAction::kEndFloat) PopFontDeclarations(step);
    if (step.action == BodyAction::kEndFloat && !step.reader.floats.closed) {
        const ReaderScope* top = step.reader.scopes->Top();
        if (top == nullptr || top->kind != ScopeKind::kFloat) {
            // The end of a float that is not open (a stray brace closed it,
            // or it never began): nothing to close.
            step.Consume();
            return SpanResult::kContinue;
        }
    }
    if ((step.action == 1 || step.action == 2) && !step.call.ArgumentMode()) {
        // An infix fraction moves the group's text into its numerator; a
        // group that began before this paragraph's text gives it nothing
        // of earlier paragraphs.
        step.EnsureHeader();
        ReaderScope* top = step.reader.scopes->Top();
        int floor = step.reader.paragraphTokenStart;
        const char* data = step.Token().GetData();
        if (floor + 3 < step.TokenLength() && data[floor + 3] == '<') floor += ReadLength3(data, floor);
        if (top != nullptr && top->value < floor) top->value = std::min(floor, step.TokenLength());
    }
    if (step.action == 15) {
        if (const int end = RedefinedParenthesisEnd(step); end > 0) {
            step.EnsureHeader();
            step.Write("\\QTO{(}{");
            step.WriteText(std::string_view(step.Text() + step.CommandStart(), static_cast<std::size_t>(end - step.CommandStart())),
                           AppendMode::kVerbatim);
            step.Write("}");
            step.ConsumeTo(end);
            return SpanResult::kContinue;
        }
    }
    ReadActionContext context = MakeContext(step);
    // Text that the family writes starts a paragraph.
    const bool quiet = step.action == 38 || step.action == 63 || step.action == 62 || step.action == 95 || step.action == 57 ||
                       step.action == 96 || step.action == 97 || step.action == 91;
    if (!quiet) step.EnsureHeader();
    const int before = step.TokenLength();
    const bool headerBefore = step.HeaderWritten();
    int result = SpanResult::kNotHandled;
    const bool floatWasClosed = step.reader.floats.closed;
    if (IsMathAction(step.action)) {
        result = PerformMathAction(context, step.action, step.command);
    } else if (IsFloatAction(step.action)) {
        result = PerformFloatAction(context, step.action, step.command);
    }
    if (result == SpanResult::kNotHandled) return KeepCommandAsWritten(step);
    if (quiet && !headerBefore && step.TokenLength() > before && step.action != BodyAction::kEndFloat) {
        // The action wrote text where no paragraph had begun: the header
        // goes in front of it.
        const std::string written(step.Token().GetData() + before, static_cast<std::size_t>(step.TokenLength() - before));
        step.TokenLength() = before;
        step.Token().SetLength(static_cast<std::uint32_t>(before));
        step.EnsureHeader();
        step.Write(written);
    }
    if (step.action == BodyAction::kEndFloat && floatWasClosed && !step.reader.floats.closed) {
        // The float closed: the paragraph around it goes on.
        *step.call.paragraphState = ParagraphHeader::kWritten;
    }
    return result;
}

}  // namespace

// ------------------------------------------------------------ ConstructStep

bool SpanCall::IsLineBuffer() const
{
    const NativeReaderState& reader = ReaderState();
    return reader.scanner && text == reader.scanner->Buffer() && (flags & SpanFlag::kPrivateCopy) == 0;
}

std::string_view ConstructStep::CommandText() const
{
    const int s = command.start;
    const int e = std::min(command.end, call.length - 1);
    if (e < s) return {};
    return {call.text + s, static_cast<std::size_t>(e - s + 1)};
}

std::string_view ConstructStep::Name() const
{
    const int n = NameLengthAt(call.text, command.start, std::min(command.end, call.length - 1));
    return {call.text + command.start, static_cast<std::size_t>(n)};
}

const ArgumentExtent& ConstructStep::Argument(int index) const
{
    static const ArgumentExtent kAbsent{};
    if (index < 0 || index >= CommandScanner::kMaxArguments) return kAbsent;
    for (int i = 0; i < index; ++i) {
        if (command.arguments[i].kind == ArgumentKind::kEnd) return kAbsent;
    }
    return command.arguments[index];
}

bool ConstructStep::HasArgument(int index) const
{
    const ArgumentExtent& a = Argument(index);
    return a.kind != ArgumentKind::kEnd && a.start >= 0 && a.end >= a.start && a.end < call.length;
}

std::string_view ConstructStep::ArgumentInside(int index) const
{
    if (!HasArgument(index)) return {};
    const ArgumentExtent& a = Argument(index);
    const char open = call.text[a.start];
    if (open == '{' || open == '[' || open == '(') {
        if (a.end - a.start < 1) return {};
        return {call.text + a.start + 1, static_cast<std::size_t>(a.end - a.start - 1)};
    }
    return {call.text + a.start, static_cast<std::size_t>(a.end - a.start + 1)};
}

void ConstructStep::Consume() const { ConsumeTo(command.end + 1); }

void ConstructStep::ConsumeTo(int position) const { *call.start = std::clamp(position, 0, call.length); }

void ConstructStep::SkipBlanksAfter() const
{
    int p = *call.start;
    while (p < call.length && (call.text[p] == ' ' || call.text[p] == '\t')) ++p;
    *call.start = p;
}

void ConstructStep::Write(std::string_view text) const
{
    reader.macros->AppendTokenText(text.data(), static_cast<int>(text.size()), *call.token, *call.position, AppendMode::kVerbatim);
}

void ConstructStep::WriteText(std::string_view text, int mode) const
{
    reader.macros->AppendTokenText(text.data(), static_cast<int>(text.size()), *call.token, *call.position, mode);
}

void ConstructStep::CopyCommand() const { WriteText(CommandText(), AppendMode::kBlanks); }

bool ConstructStep::HeaderWritten() const { return *call.paragraphState != ParagraphHeader::kNone; }

void ConstructStep::EnsureHeader() const
{
    if (*call.paragraphState != ParagraphHeader::kNone && *call.paragraphState != ParagraphHeader::kEndedEmpty) { return; }
    ReaderScopes& scopes = *reader.scopes;
    ReaderScope* top = scopes.Top();
    const bool note = top != nullptr && top->kind == DispatchScope::kNoteLevel;
    if (note) Write("\\PARA{");
    const int headerAt = *call.position;
    scopes.BeginParagraphToken(call.paragraphKind ? *call.paragraphKind : 3, *call.token, *call.position);
    *call.paragraphState = ParagraphHeader::kWritten;
    if (reader.listGoesOnInShape && !note) {
        // Right after the header, before the styles in force open (the
        // item's marks go before it), as the saved file reads back.
        const std::string_view written(call.token->GetData(), static_cast<std::size_t>(*call.position));
        const std::size_t end = written.find('>', static_cast<std::size_t>(std::max(headerAt, 0)));
        if (end != std::string_view::npos && call.token->Splice(static_cast<std::uint32_t>(end + 1), 0, kVerbatimGoesOnInShape.data(),
                                                                static_cast<std::uint32_t>(kVerbatimGoesOnInShape.size())))
            *call.position += static_cast<int>(kVerbatimGoesOnInShape.size());
    }
    reader.listGoesOnInShape = false;
    if (reader.continuesUnindented && !note) Write(kGoesOnAfterEnvironment);
    if (reader.continuesAsWritten && !note) Write(kGoesOnAsWritten);
    reader.continuesUnindented = false;
    reader.continuesAsWritten = false;
    // The note's text begins after its paragraph's header.
    if (note) scopes.Top()->value = *call.position;
}

bool ConstructStep::AtParagraphStart(int& result) const
{
    if (*call.paragraphState == ParagraphHeader::kNone || call.ArgumentMode()) return true;
    if (*call.paragraphState == ParagraphHeader::kEndedEmpty) {
        *call.paragraphState = ParagraphHeader::kNone;
        return true;
    }
    ReaderScope* top = reader.scopes->Top();
    if (top != nullptr && top->kind == DispatchScope::kNoteLevel) {
        Write("}");
        *call.paragraphState = ParagraphHeader::kNone;
        return true;
    }
    ConsumeTo(command.start);
    result = SpanResult::kParagraphEnds;
    return false;
}

bool ConstructStep::ConvertCommandArguments(std::uint32_t mask) const
{
    const int from = command.start;
    const int to = std::min(command.end, call.length - 1);
    if (to < from) return true;
    const int consumed = reader.scopes->ConvertArguments(call.text, from, to, mask, command.arguments, *call.token, *call.position);
    return consumed >= 0;
}

bool ConstructStep::TranslateInto(const char* text, int length) const
{
    if (length <= 0) return true;
    ReaderScopes& scopes = *reader.scopes;
    scopes.PushScope(ScopeKind::kArgument, *call.position, 0, nullptr, reader.MathMode(), false);
    ++scopes.nesting;
    const bool ok = TranslateFragment(text, length, *call.token, *call.position,
                                      call.flags & (SpanFlag::kFootnoteContext | SpanFlag::kFragment));
    --scopes.nesting;
    scopes.PopScope(true, *call.token, *call.position, true);
    return ok;
}

bool ConstructStep::TranslateToBuffer(const char* text, int length, ByteBuffer& out) const
{
    int position = static_cast<int>(out.GetLength());
    ReaderScopes& scopes = *reader.scopes;
    scopes.PushScope(ScopeKind::kArgument, position, 0, nullptr, reader.MathMode(), false);
    ++scopes.nesting;
    const bool ok = length <= 0 || TranslateFragment(text, length, out, position, call.flags & SpanFlag::kFootnoteContext);
    --scopes.nesting;
    scopes.PopScope(true, out, position, true);
    return ok;
}

// ------------------------------------------------------------ registry

void RegisterConstructAction(int actionClass, ConstructAction action)
{
    if (actionClass >= 0 && actionClass < kActionSlots) Actions()[static_cast<std::size_t>(actionClass)] = action;
}

ConstructAction FindConstructAction(int actionClass)
{
    if (actionClass < 0 || actionClass >= kActionSlots) return nullptr;
    return Actions()[static_cast<std::size_t>(actionClass)];
}

// An unknown command written right against a control word that takes
// nothing after it ("\cmd\rm\ ", "\cmd\section\marg", "\cmd\def{}": a
// manual naming commands) most likely takes that word as its argument: the
// word is kept with it, not read as a heading, definition or font. The end
// of the word, or -1.
int NamedCommandEnd(const ConstructStep& step)
{
    const std::string_view own = step.CommandText();
    if (own.size() < 2 || own != step.Name() || !IsLetter(own.back())) return -1;
    const char* text = step.Text();
    int p = step.CommandEnd() + 1;
    if (p + 1 >= step.call.length || text[p] != '\\' || !IsLetter(text[p + 1])) return -1;
    ++p;
    while (p < step.call.length && IsLetter(text[p])) ++p;
    if (p < step.call.length && text[p] == '\\') return p;
    if (p + 1 < step.call.length && text[p] == '{' && text[p + 1] == '}') return p;
    return -1;
}

// "\let" takes the two tokens after it ("\let\alph=\arabic", an "=" and one
// blank between them allowed): the second is not called, so it takes no
// argument (read as a call, \arabic took the next paragraph's first letter
// and the empty line before it). from: just after "\let". One past the
// second token, or -1.
int LetAssignmentEnd(const ConstructStep& step, int from)
{
    const char* text = step.Text();
    const int n = step.call.length;
    auto token = [&](int p) {
        if (p >= n || text[p] == '\n' || text[p] == '\r') return -1;
        if (text[p] != '\\') return p + 1;
        if (p + 1 >= n) return -1;
        if (!IsLetter(text[p + 1])) return p + 2;
        int q = p + 1;
        while (q < n && IsLetter(text[q])) ++q;
        return q;
    };
    int p = from;
    while (p < n && (text[p] == ' ' || text[p] == '\t')) ++p;
    p = token(p);
    if (p < 0) return -1;
    while (p < n && (text[p] == ' ' || text[p] == '\t')) ++p;
    if (p < n && text[p] == '=') {
        ++p;
        if (p < n && text[p] == ' ') ++p;
    }
    return token(p);
}

// After \obeylines every line end of its group or environment is a
// paragraph's end to TeX, so those lines are kept as written up to that
// group's or environment's end (or an empty line): joined or broken
// elsewhere, they print other lines. One past the kept text, or -1.
int ObeyedLinesEnd(ConstructStep& step)
{
    if (step.Name() != "\\obeylines" || !step.call.IsLineBuffer() || step.reader.scanner == nullptr) return -1;
    const char* text = step.Text();
    int n = step.call.length;
    int braces = 0;
    int environments = 0;
    int p = step.CommandEnd() + 1;
    for (;;) {
        if (p >= n) {
            if (step.reader.scanner->ReadMoreInput() == CommandScanner::kInputEnd) return n;
            step.call.length = step.reader.scanner->Length();
            text = step.Text();
            n = step.call.length;
            continue;
        }
        const char c = text[p];
        if (c == '\\') {
            const std::string_view rest(text + p, static_cast<std::size_t>(n - p));
            if (rest.starts_with("\\begin{")) ++environments;
            if (rest.starts_with("\\end{") && environments-- == 0) return p;
            p += 2;
            continue;
        }
        if (c == '%') {
            while (p < n && text[p] != '\n') ++p;
            continue;
        }
        if (c == '{') ++braces;
        if (c == '}' && braces-- == 0) return p;
        if (c == '\n') {
            int q = p + 1;
            while (q < n && (text[q] == ' ' || text[q] == '\t' || text[q] == '\r')) ++q;
            if (q < n && text[q] == '\n') return p + 1;
        }
        ++p;
    }
}

// The end of "\glossary(key){term}{text}", a class's own form, taken as
// written to its last group (a "\\" in it is not a line break, and the
// groups go to the glossary file as they stand): one past its end, or -1.
// The groups may stand on the lines after the key: they are read in.
int ParenthesisedKeyEnd(ConstructStep& step)
{
    if (step.Name() != "\\glossary") return -1;
    const char* text = step.Text();
    int n = step.call.length;
    auto readMore = [&]() {
        if (!step.call.IsLineBuffer() || step.reader.scanner == nullptr) return false;
        if (step.reader.scanner->ReadMoreInput() == CommandScanner::kInputEnd) return false;
        step.call.length = step.reader.scanner->Length();
        text = step.Text();
        n = step.call.length;
        return true;
    };
    int p = step.CommandStart() + static_cast<int>(step.Name().size());
    if (p >= n || text[p] != '(') return -1;
    while (p < n && text[p] != ')' && text[p] != '\n') ++p;
    if (p >= n || text[p] != ')') return -1;
    int end = p + 1;
    for (int group = 0; group < 2; ++group) {
        // Blanks, comments and line ends before the group; an empty line
        // ends the command.
        int q = end;
        int lineEnds = 0;
        while (lineEnds < 2) {
            if (q >= n) {
                if (!readMore()) break;
                continue;
            }
            if (text[q] == '%') {
                while (q < n && text[q] != '\n') ++q;
                lineEnds = 0;
            } else if (text[q] == '\n') {
                ++lineEnds;
                ++q;
            } else if (text[q] == ' ' || text[q] == '\t' || text[q] == '\r') {
                ++q;
            } else {
                break;
            }
        }
        if (lineEnds >= 2 || q >= n || text[q] != '{') break;
        int depth = 0;
        int r = q;
        bool closed = false;
        while (!closed) {
            if (r >= n) {
                if (!readMore()) break;
                continue;
            }
            if (text[r] == '\\') {
                r += 2;
                continue;
            }
            // A brace in a comment is nothing to TeX.
            if (text[r] == '%') {
                while (r < n && text[r] != '\n') ++r;
                continue;
            }
            if (text[r] == '{') ++depth;
            if (text[r] == '}' && --depth == 0) closed = true;
            ++r;
        }
        if (!closed) break;
        end = r;
    }
    return end;
}

// The end of an inline listing or verbatim ("\lstinline[options]!code!",
// the code in braces, "\Verb*[options]+code+"), taken as written: its
// blanks are printed as they stand and its text cannot go across a line.
// One past its end, or -1.
int InlineListingEnd(const ConstructStep& step)
{
    const bool verb = step.Name() == "\\Verb" || step.Name() == "\\Verb*";
    if (!verb && step.Name() != "\\lstinline") return -1;
    const char* text = step.Text();
    const int n = step.call.length;
    int p = step.CommandStart() + static_cast<int>(step.Name().size());
    if (verb && p < n && text[p] == '*') ++p;
    if (p < n && text[p] == '[') {
        while (p < n && text[p] != ']' && text[p] != '\n') ++p;
        if (p >= n || text[p] != ']') return -1;
        ++p;
    }
    if (p >= n || IsLetter(text[p]) || text[p] == ' ' || text[p] == '\n' || text[p] == '\r' || text[p] == '\t') return -1;
    if (verb && text[p] == '{') return -1;  // \Verb takes no braces
    const char close = text[p] == '{' ? '}' : text[p];
    for (int q = p + 1; q < n && text[q] != '\n' && text[q] != '\r'; ++q) {
        if (text[q] == close) return q + 1;
    }
    return -1;
}

// The end of the argument of a command that reads a URL ("\url{...}",
// "\doi|...|" of a package's \DeclareUrlCommand), taken as written: its
// characters are printed as they stand ("%" and "$" among them), its
// braces pair, and it cannot go across a line. One past its end, or -1.
int UrlArgumentEnd(ConstructStep& step)
{
    if (step.code != ScanCode::kUnknown || step.reader.MathMode() != 0) return -1;
    const std::string_view name = step.Name();
    if (name.size() < 2 || name[0] != '\\' || !IsLetter(name[1]) || !DocumentCodeOf(step.reader).ReadsUrl(name)) return -1;
    const char* text = step.Text();
    const int n = step.call.length;
    int p = step.CommandStart() + static_cast<int>(name.size());
    while (p < n && (text[p] == ' ' || text[p] == '\t')) ++p;
    if (p >= n || IsLetter(text[p]) || text[p] == '\\' || text[p] == '\n' || text[p] == '\r' || text[p] == ' ') return -1;
    if (text[p] != '{') {
        for (int q = p + 1; q < n && text[q] != '\n' && text[q] != '\r'; ++q)
            if (text[q] == text[p]) return q + 1;
        return -1;
    }
    int depth = 0;
    for (int q = p; q < n && text[q] != '\n' && text[q] != '\r'; ++q) {
        if (text[q] == '{') ++depth;
        else if (text[q] == '}' && --depth == 0) return q + 1;
    }
    return -1;
}

// A command the reader does not know, written in a formula right against a
// short name between two full stops ("\diff.D'.\rho t": a package's variant
// of its command, chosen by that name): the name is part of the call, kept
// with it as written (read as mathematics, its prime became a superscript
// and the call no longer matched the package's definition). One past the
// second full stop, or -1.
int VariantNameEnd(const ConstructStep& step)
{
    if (step.code != ScanCode::kUnknown || step.reader.scanner == nullptr || step.reader.scanner->mathMode == 0) return -1;
    const std::string_view name = step.Name();
    if (name.size() < 2 || name[0] != '\\' || !IsLetter(name[1])) return -1;
    const char* text = step.Text();
    const int n = step.call.length;
    const int open = step.CommandStart() + static_cast<int>(name.size());
    if (open >= n || text[open] != '.') return -1;
    constexpr int kLongestName = 8;
    for (int p = open + 1; p < n && p <= open + 1 + kLongestName; ++p) {
        const char c = text[p];
        if (c == '.') return p > open + 1 ? p + 1 : -1;
        if (c == '\\' || c == '{' || c == '}' || c == '$' || c == '%' || c == '&' || static_cast<unsigned char>(c) <= ' ') return -1;
    }
    return -1;
}

// The control sequence \string makes characters of ("\string\label" in a
// manual, printing the name): it goes with \string, kept as written; read
// on its own it was the command itself (a \label without its argument,
// which took the text after it). One past its name, or -1.
int StringifiedNameEnd(const ConstructStep& step)
{
    const char* text = step.Text();
    const int n = step.call.length;
    int p = step.CommandStart() + 7;
    if (p + 1 >= n || text[p] != '\\') return -1;
    ++p;
    if (!IsLetter(text[p])) return p + 1;
    while (p < n && IsLetter(text[p])) ++p;
    return p;
}

// An assignment of a length register ("\\parindent 0pt", "\\tabcolsep2pt",
// "\\advance\\parskip by 1pt", a register a class or package allocates), of
// an integer parameter ("\\hangafter=1") or a skip by a length ("\\vskip
// 2mm", "\\kern-1pt") or a box moved by one ("\\lower.5ex") in text: the length goes
// with the command, kept as written; left behind, it printed as words
// ("0pt") in every export. A formula keeps its own reading. One past the
// length (and the blank TeX takes after it), or -1.
int AssignedLengthEnd(ConstructStep& step)
{
    if (step.reader.MathMode() != 0) return -1;
    const std::string_view name = step.Name();
    if (name.size() < 2 || name[0] != '\\' || !IsLetter(name[1])) return -1;
    const std::string_view text(step.Text(), static_cast<std::size_t>(step.call.length));
    const std::size_t nameEnd = static_cast<std::size_t>(step.CommandStart()) + name.size();
    if (nameEnd > text.size() || (nameEnd < text.size() && IsLetter(text[nameEnd]))) return -1;
    // \the\parindent prints the register's value: what follows is text.
    std::size_t before = static_cast<std::size_t>(step.CommandStart());
    while (before > 0 && asciitext::IsBlank(text[before - 1])) --before;
    for (const std::string_view reader : {std::string_view("\\the"), std::string_view("\\showthe"), std::string_view("\\number")})
        if (before >= reader.size() && text.substr(before - reader.size(), reader.size()) == reader &&
            (before == reader.size() || text[before - reader.size() - 1] != '\\'))
            return -1;
    const bool advance = name == "\\advance";
    const bool number = filtercore::IsIntegerParameter(name);
    const std::size_t end = filtercore::LengthEnd(text, nameEnd, advance, number);
    if (end == nameEnd) return -1;
    const auto isLength = [&step](std::string_view command) {
        return filtercore::IsKernelLengthRegister(command) || DocumentCodeOf(step.reader).AllocatesLength(command);
    };
    if (advance) {
        std::size_t target = nameEnd;
        while (target < text.size() && asciitext::IsBlank(text[target])) ++target;
        std::size_t targetEnd = target + 1;
        while (targetEnd < text.size() && IsLetter(text[targetEnd])) ++targetEnd;
        if (!isLength(text.substr(target, targetEnd - target))) return -1;
    } else if (!number && !filtercore::TakesLengthAfter(name) && !isLength(name) && name != "\\raise" && name != "\\lower" &&
               name != "\\moveleft" && name != "\\moveright") {
        // A box moved by a length (a logo's lowered letter: "\lower.5ex\hbox{M}")
        // takes it too.
        return -1;
    }
    return static_cast<int>(end);
}

int KeepCommandAsWritten(ConstructStep& step)
{
    if (const int kept = KeepClassOwnHeading(step); kept >= 0) return kept;
    step.EnsureHeader();
    const std::string_view name = step.Name();
    // A backslash that ends a line is TeX's control space, as "\ " is.
    if (name.size() == 2 && name[0] == '\\' && (name[1] == '\n' || name[1] == '\r')) {
        step.Write("\\ ");
        step.Consume();
        int p = *step.call.start;
        if (name[1] == '\r' && p < step.call.length && step.Text()[p] == '\n') ++p;
        while (p < step.call.length && (step.Text()[p] == ' ' || step.Text()[p] == '\t')) ++p;
        step.ConsumeTo(p);
        return SpanResult::kContinue;
    }
    step.Write("\\QTO{");
    step.Write(name.size() > 1 && name[0] == '\\' ? name.substr(1) : name);
    step.Write("}{");
    int taken = name == "\\let" ? -1 : step.code == ScanCode::kUnknown ? NamedCommandEnd(step) : -1;
    if (name == "\\let") {
        taken = LetAssignmentEnd(step, step.CommandStart() + 4);
    } else if (taken >= 4 && std::string_view(step.Text() + taken - 4, 4) == "\\let") {
        // "\global\let": the prefix took the \let with it.
        if (const int let = LetAssignmentEnd(step, taken); let > 0) taken = let;
    }
    if (name == "\\string") {
        if (const int named = StringifiedNameEnd(step); named > 0) taken = named;
    }
    // \char goes with the number of its character ("\char`\{"): left
    // behind, the number printed as text.
    if (std::size_t length = 0;
        name == "\\char" && CharCommandCharacter(std::string_view(step.Text() + step.CommandStart(),
                                                                  static_cast<std::size_t>(step.call.length - step.CommandStart())),
                                                 &length) != 0)
        taken = step.CommandStart() + static_cast<int>(length);
    if (taken < 0) taken = AssignedLengthEnd(step);
    if (taken < 0) taken = ParenthesisedKeyEnd(step);
    if (taken < 0) taken = VariantNameEnd(step);
    int listing = -1;
    if (taken < 0) {
        taken = ObeyedLinesEnd(step);
        listing = taken;  // its line ends are kept as they are
    }
    if (taken < 0) {
        listing = InlineListingEnd(step);
        taken = listing;
    }
    // A URL's argument ends where its braces pair, even where the scanner,
    // reading a "%" in it as a comment, took the command further.
    bool url = false;
    if (taken < 0) {
        listing = UrlArgumentEnd(step);
        taken = listing;
        url = listing > 0;
    }
    if (taken > step.CommandEnd() || url) {
        const std::string_view text(step.Text() + step.CommandStart(), static_cast<std::size_t>(taken - step.CommandStart()));
        if (listing > 0) {
            // A listing's text is characters: a brace in it ("\lstinline|x{|")
            // pairs with nothing, and taken as one it ended the kept field.
            step.WriteText(MarkUnpairedBraces(text), AppendMode::kVerbatim);
        } else {
            step.WriteText(text, AppendMode::kBlanks);
        }
        step.Write("}");
        step.ConsumeTo(taken);
        return SpanResult::kContinue;
    }
    // A control word that ends its line takes the line end as the blank
    // that ends it, as it takes a blank ("\\mdash" then a line end reads as
    // "\\mdash "): TeX skips either, and the saved line reads back alike.
    bool lineEnd = false;
    const std::string_view written = step.CommandText();
    int p = step.CommandStart() + static_cast<int>(name.size());
    if (written.substr(0, name.size()) == name && written.find_first_not_of(" \t\r\n", name.size()) == std::string_view::npos &&
        name.size() > 1 && std::isalpha(static_cast<unsigned char>(name[1]))) {
        while (p < step.call.length && (step.Text()[p] == ' ' || step.Text()[p] == '\t')) ++p;
        if (p < step.call.length && step.Text()[p] == '\r') ++p;
        lineEnd = p < step.call.length && step.Text()[p] == '\n';
    }
    step.WriteText(lineEnd ? name : written, AppendMode::kBlanks);
    step.Write(lineEnd ? " }" : "}");
    step.Consume();
    if (lineEnd) {
        step.ConsumeTo(std::max(p + 1, *step.call.start));
        step.SkipBlanksAfter();
    }
    return SpanResult::kContinue;
}

void InstallConstructActions()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    RegisterConstructAction(3, ActionPar);
    RegisterConstructAction(4, ActionHeading);
    RegisterConstructAction(5, ActionBeginVerbatim);
    RegisterConstructAction(7, ActionBeginList);
    RegisterConstructAction(114, ActionBeginList);
    RegisterConstructAction(8, ActionEndList);
    RegisterConstructAction(115, ActionEndList);
    RegisterConstructAction(9, ActionItem);
    RegisterConstructAction(10, ActionVerb);
    RegisterConstructAction(60, ActionVerb);
    RegisterConstructAction(11, ActionEndDocument);
    RegisterConstructAction(12, KeepCommandAsWritten);
    RegisterConstructAction(13, ActionComment);
    RegisterConstructAction(14, ActionDrop);
    RegisterConstructAction(19, ActionOpenGroup);
    RegisterConstructAction(20, ActionCloseGroup);
    RegisterConstructAction(21, ActionFont);
    RegisterConstructAction(24, ActionFont);
    RegisterConstructAction(25, ActionEndFont);
    RegisterConstructAction(22, ActionBeginUnknown);
    RegisterConstructAction(26, ActionTable);
    RegisterConstructAction(27, ActionMacro);
    RegisterConstructAction(28, ActionNewCommand);
    RegisterConstructAction(29, ActionNewCommand);
    RegisterConstructAction(55, ActionBeginShape);
    RegisterConstructAction(56, ActionEndShape);
    RegisterConstructAction(58, ActionSubDocument);
    RegisterConstructAction(73, ActionExpansion);
    RegisterConstructAction(74, ActionExpansion);
    for (int c : {41, 43, 53, 72}) RegisterConstructAction(c, ActionConvertArguments);
    RegisterConstructAction(100, ActionTextStyle);
    for (int c : {31, 32, 45, 46, 57, 95, 116, 117, 121}) RegisterConstructAction(c, ActionCopy);
    RegisterConstructAction(1000, ActionFailure);
    InstallNoteActions();
}

// ------------------------------------------------------------ the dispatch

void CloseKeptEnvironment(NativeReaderState& reader, ByteBuffer& token, int& position)
{
    const int start = reader.keptEnvironmentStart;
    if (start >= 0 && start <= position && token.GetData() != nullptr) {
        const std::string_view text(token.GetData() + start, static_cast<std::size_t>(position - start));
        const std::string marked = MarkUnpairedBraces(text);
        if (marked.size() != text.size()) {
            token.SetLength(static_cast<std::uint32_t>(start));
            position = start;
            reader.macros->AppendTokenText(marked.data(), static_cast<int>(marked.size()), token, position, AppendMode::kVerbatim);
        }
    }
    reader.macros->AppendTokenText("}", 1, token, position, AppendMode::kVerbatim);
    reader.unrecognisedNesting = 0;
    reader.keptEnvironmentStart = -1;
    reader.SetRawMode(RawMode::kNone);
}

namespace {

// The first occurrence of what at or after from that no comment sign
// before it on its line hides (a commented-out \begin of a picture does
// not open one); npos when there is none.
std::size_t FindOutsideComments(std::string_view text, std::string_view what, std::size_t from)
{
    for (std::size_t at = text.find(what, from); at != std::string_view::npos; at = text.find(what, at + 1)) {
        std::size_t line = text.rfind('\n', at);
        line = line == std::string_view::npos ? 0 : line + 1;
        bool comment = false;
        for (std::size_t i = line; i < at && !comment; ++i) {
            if (text[i] == '\\') ++i;
            else comment = text[i] == '%';
        }
        if (!comment) return at;
    }
    return std::string_view::npos;
}

// One step of a raw mode; the result, or -1 to go on.
int RawStep(SpanCall& call, NativeReaderState& reader)
{
    MacroReader& macros = *reader.macros;
    const int mode = reader.RawModeValue();
    BodyCommand command;
    int bufferEnd = call.length;
    int action = reader.classifier->ClassifyRawCommand(call.text, *call.start, bufferEnd, !call.IsLineBuffer(), command);
    call.length = bufferEnd;
    if (action == BodyAction::kBadControl) return SpanResult::kFailed;
    if (mode == RawMode::kEnvironment && action != BodyAction::kBeginUnknownEnvironment && action != BodyAction::kEndUnknownEnvironment &&
        action != BodyAction::kEndRawRegion) {
        // A command passed over with its arguments must not swallow the
        // environment's own \begin or \end (an unbalanced brace in the
        // copied text would carry its argument past them).
        const int to = action == BodyAction::kEndOfText ? call.length : std::min(command.end + 1, call.length);
        std::string_view all(call.text, static_cast<std::size_t>(to));
        const std::string name = reader.rawEndName.str();
        const std::string begin = "\\begin{" + name + "}";
        const std::string end = "\\end{" + name + "}";
        const std::size_t b = FindOutsideComments(all, begin, static_cast<std::size_t>(*call.start));
        const std::size_t e = FindOutsideComments(all, end, static_cast<std::size_t>(*call.start));
        const std::size_t first = std::min(b, e);
        if (first != std::string_view::npos) {
            const bool isBegin = first == b;
            command.start = static_cast<int>(first);
            command.end = command.start + static_cast<int>((isBegin ? begin : end).size()) - 1;
            action = isBegin ? BodyAction::kBeginUnknownEnvironment : BodyAction::kEndUnknownEnvironment;
        }
    }
    int stop = action == BodyAction::kEndOfText ? call.length : command.start;
    stop = std::clamp(stop, *call.start, call.length);
    const int count = stop - *call.start;
    if (count > 0) {
        if (*call.paragraphState == ParagraphHeader::kNone) {
            reader.scopes->BeginParagraphToken(3, *call.token, *call.position);
            *call.paragraphState = ParagraphHeader::kWritten;
        }
        if (mode == RawMode::kVerbatim) {
            ByteBuffer escaped;
            int outLength = 0;
            int inputLength = 0;
            ConvertTextEscapes(1, call.text + *call.start, count, escaped, outLength, inputLength);
            // The escaping drops a final CR LF; a line of the environment
            // keeps its end whichever line ends the file has.
            const char* raw = call.text + *call.start;
            const std::uint32_t escapedLength = escaped.GetLength();
            if (count >= 2 && raw[count - 2] == '\r' && raw[count - 1] == '\n' &&
                (escapedLength == 0 || escaped.GetData()[escapedLength - 1] != '\n')) {
                escaped.Append("\n", 1);
            }
            macros.AppendTokenText(escaped.GetData(), static_cast<int>(escaped.GetLength()), *call.token, *call.position,
                                   AppendMode::kLines);
        } else {
            macros.AppendTokenText(call.text + *call.start, count, *call.token, *call.position, AppendMode::kLines);
        }
    }
    *call.start = stop;
    if (action == BodyAction::kEndOfText || action == BodyAction::kRawLine) return -1;
    const int end = std::clamp(command.end, stop, call.length - 1);
    auto copyCommand = [&]() {
        macros.AppendTokenText(call.text + stop, end - stop + 1, *call.token, *call.position, AppendMode::kLines);
        *call.start = end + 1;
    };
    if (mode == RawMode::kVerbatim && action == BodyAction::kEndRawRegion) {
        *call.start = end + 1;
        reader.SetRawMode(RawMode::kNone);
        ReaderScope* top = reader.scopes->Top();
        if (top != nullptr && top->kind == DispatchScope::kEnvironmentTag) {
            reader.scopes->PopScope(true, *call.token, *call.position, true);
        }
        if (*call.paragraphState != ParagraphHeader::kNone) {
            reader.blockEndedParagraph = true;
            reader.verbatimJustEnded = reader.rawEndName.str();
            return SpanResult::kParagraphEnds;
        }
        if (call.depthOut) *call.depthOut = reader.scopes->Depth();
        return -1;
    }
    if (mode == RawMode::kExpansion) {
        if (action == BodyAction::kEndExpansion) {
            int e = end;
            while (e < call.length && call.text[e] != '\n') ++e;
            *call.start = std::min(e + 1, call.length);
            reader.SetRawMode(RawMode::kNone);
        } else {
            copyCommand();
        }
        return -1;
    }
    if (mode == RawMode::kEnvironment) {
        if (action == BodyAction::kBeginUnknownEnvironment) {
            ++reader.unrecognisedNesting;
            copyCommand();
        } else if (action == BodyAction::kEndUnknownEnvironment || action == BodyAction::kEndRawRegion) {
            copyCommand();
            if (--reader.unrecognisedNesting <= 0) {
                // The line end after the \end goes with the environment: a
                // verbatim-like one drops whatever follows on its line.
                int p = *call.start;
                while (p < call.length && (call.text[p] == ' ' || call.text[p] == '\t')) ++p;
                // The line end itself is left to be read as the text's own
                // (an empty line after it still ends the paragraph).
                if (p < call.length && (call.text[p] == '\n' || call.text[p] == '\r')) {
                    macros.AppendTokenText("\r\n", 2, *call.token, *call.position, AppendMode::kVerbatim);
                } else if (p < call.length && DocumentCodeOf(reader).EnvironmentDropsLineEnds(reader.rawEndName.str())) {
                    // An environment that makes TeX read lines without their
                    // ends reads the line of its \end so: the rest of that
                    // line and its end stay with it as written (the next
                    // line joins this one with no blank to TeX; a blank
                    // written there would print one).
                    int lineEnd = p;
                    while (lineEnd < call.length && call.text[lineEnd] != '\n') ++lineEnd;
                    if (lineEnd < call.length) {
                        int restEnd = lineEnd;
                        if (restEnd > *call.start && call.text[restEnd - 1] == '\r') --restEnd;
                        macros.AppendTokenText(call.text + *call.start, restEnd - *call.start, *call.token, *call.position,
                                               AppendMode::kLines);
                        macros.AppendTokenText("\r\n", 2, *call.token, *call.position, AppendMode::kVerbatim);
                        *call.start = lineEnd + 1;
                    }
                }
                CloseKeptEnvironment(reader, *call.token, *call.position);
            }
        } else {
            copyCommand();
        }
        return -1;
    }
    copyCommand();
    return -1;
}

}  // namespace

int TranslateSpan(SpanCall& call)
{
    if (call.length < 0 || call.length > kMaxSpan || call.text == nullptr) return SpanResult::kContinue;
    NativeReaderState& reader = ReaderState();
    if (!reader.scopes || !reader.classifier) return SpanResult::kFailed;

    std::vector<char> copy;
    char* callerText = call.text;
    const int callerLength = call.length;
    if ((call.flags & SpanFlag::kPrivateCopy) != 0) {
        copy.assign(static_cast<std::size_t>(call.length) + 4097, '\0');
        std::memcpy(copy.data(), call.text, static_cast<std::size_t>(call.length));
        call.text = copy.data();
    }

    int result = -1;
    int guard = 0;
    while (*call.start < call.length && result < 0) {
        if (reader.scanner->Error() != 0 && reader.scanner->Error() != CommandScanner::kErrorBufferFull) {
            result = SpanResult::kFailed;
            break;
        }
        if (reader.RawModeValue() != RawMode::kNone) {
            result = RawStep(call, reader);
            continue;
        }
        const int before = *call.start;
        BodyCommand command;
        int bufferEnd = call.length;
        int classifyFlags = call.IsLineBuffer() ? 0 : ClassifyFlag::kNoRead;
        if ((call.flags & SpanFlag::kFootnoteContext) != 0 || InsideNote()) { classifyFlags |= ClassifyFlag::kInFootnote; }
        if (!call.ArgumentMode() && reader.document && reader.document->bodyTextRead) classifyFlags |= ClassifyFlag::kAfterBodyText;
        // Words before the next command count too (the classifier notes
        // front matter as it classifies, so they are noted before it).
        if ((classifyFlags & ClassifyFlag::kAfterBodyText) == 0 && StartsWithWord(call, *call.start)) {
            NoteBodyText(call, reader);
            if (!call.ArgumentMode() && reader.document && reader.document->bodyTextRead) classifyFlags |= ClassifyFlag::kAfterBodyText;
        }
        if (InsideNoteDroppingCell()) classifyFlags |= ClassifyFlag::kInNoteDroppingCell;
        if (InsideShapeEnvironment(*reader.scopes)) classifyFlags |= ClassifyFlag::kInShapeEnvironment;
        int action = reader.classifier->ClassifyCommand(call.text, *call.start, bufferEnd, classifyFlags, command);
        call.length = bufferEnd;
        // A title block command the class or a package makes print at its
        // call (an exam class's \author naming a question's setter in the
        // margin) is their command, kept: what it prints is the paragraph's
        // text, no item of a title.
        if (action == BodyAction::kTitle || action == BodyAction::kAuthor || action == BodyAction::kDate) {
            int nameEnd = command.start + 1;
            while (nameEnd < call.length && asciitext::IsLetter(call.text[nameEnd])) ++nameEnd;
            if (DocumentCodeOf(reader).TitleCommandPrintsAtCall(
                    std::string_view(call.text + command.start, static_cast<std::size_t>(nameEnd - command.start))))
                action = BodyAction::kKeepAsTeX;
        }
        // A heading prints its title and number.
        if (action == BodyAction::kKeepAsTeX || action == BodyAction::kSectioning) NoteBodyText(call, reader);
        // After an environment ended, anything but another end starts a new paragraph.
        if (*call.paragraphState == ParagraphHeader::kEnvironmentEnded && !call.ArgumentMode() && action != BodyAction::kEndList &&
            action != BodyAction::kEndTagEnvironment) {
            int p = *call.start;
            while (p < call.length && static_cast<unsigned char>(call.text[p]) < '!') ++p;
            if (p < call.length) {
                *call.start = p;
                // Words right after a list's end, with no empty line
                // between, go on unindented in TeX.
                reader.continuesUnindented = reader.listJustEnded &&
                                             ContinuesAsTextAsRead(
                                                 reader, std::string_view(call.text + p, static_cast<std::size_t>(call.length - p)));
                // Comment lines first: the line after them decides.
                if (reader.listJustEnded && call.text[p] == '%') reader.blockEndedParagraph = true;
                reader.listJustEnded = false;
                result = SpanResult::kParagraphEnds;
                break;
            }
        }
        const bool atEnd = action == ClassifierAction::kEndOfText || command.start < *call.start || command.start >= call.length;
        // Lines read ahead (by an argument that ran on) may hold a blank
        // line: the paragraph ends there.
        if (!call.ArgumentMode() && call.IsLineBuffer()) {
            const int blankAt = FindBlankLine(call.text, *call.start, atEnd ? call.length : command.start);
            if (blankAt >= 0) {
                const int count = blankAt - *call.start;
                if (count > 0 && !IsBlankText(call.text + *call.start, count)) {
                    NoteBodyText(call, reader);
                    ConstructStep plain{call, command, 0, 0, nullptr, reader};
                    plain.EnsureHeader();
                    reader.macros->AppendTokenText(call.text + *call.start, count, *call.token, *call.position, AppendMode::kBlanks);
                }
                *call.start = blankAt + 1;
                if (*call.paragraphState != ParagraphHeader::kNone) {
                    result = SpanResult::kParagraphEnds;
                    break;
                }
                continue;
            }
        }
        if (atEnd) {
            const int count = call.length - *call.start;
            const bool blank = count > 0 && IsBlankText(call.text + *call.start, count);
            const bool afterEnvironment = *call.paragraphState == ParagraphHeader::kEnvironmentEnded ||
                                          *call.paragraphState == ParagraphHeader::kEndedEmpty;
            if (count > 0 && !(blank && afterEnvironment) && (*call.paragraphState != ParagraphHeader::kNone || !blank)) {
                if (!blank) NoteBodyText(call, reader);
                ConstructStep plain{call, command, 0, 0, nullptr, reader};
                plain.EnsureHeader();
                reader.macros->AppendTokenText(call.text + *call.start, count, *call.token, *call.position, AppendMode::kBlanks);
            }
            *call.start = call.length;
            break;
        }
        const int count = command.start - *call.start;
        if (count > 0 && !IsBlankText(call.text + *call.start, count)) NoteBodyText(call, reader);
        if (count > 0) {
            if (*call.paragraphState != ParagraphHeader::kNone && *call.paragraphState != ParagraphHeader::kEndedEmpty) {
                reader.macros->AppendTokenText(call.text + *call.start, count, *call.token, *call.position, AppendMode::kBlanks);
            } else if (!IsBlankText(call.text + *call.start, count)) {
                ConstructStep plain{call, command, action, 0, nullptr, reader};
                plain.EnsureHeader();
                reader.macros->AppendTokenText(call.text + *call.start, count, *call.token, *call.position, AppendMode::kBlanks);
            }
            *call.start = command.start;
        }

        // A comment block belongs to the text before the command; actions
        // that convert text elsewhere must not find it open.
        if (action != BodyAction::kComment && reader.macros->CommentBlockOpen()) {
            reader.macros->CloseCommentBlock(*call.token, *call.position);
        }
        ConstructStep step{
            call, command, action, command.code, command.environmentName.IsEmpty() ? nullptr : command.environmentName.c_str(), reader};

        int answer;
        if (action > 1000) {
            answer = ActionCopy(step);
        } else if (ConstructAction handler = FindConstructAction(action)) {
            answer = handler(step);
        } else {
            answer = FamilyAction(step);
        }
        if (answer == SpanResult::kNotHandled) answer = KeepCommandAsWritten(step);
        if (answer != SpanResult::kContinue) {
            result = answer;
            break;
        }
        // A step that consumed nothing would never end: the command is copied.
        if (*call.start <= before && reader.RawModeValue() == RawMode::kNone) {
            if (++guard > 4) {
                ActionCopy(step);
                if (*call.start <= before) *call.start = before + 1;
                guard = 0;
            }
        } else {
            guard = 0;
        }
    }
    if (result < 0) result = SpanResult::kContinue;
    if (reader.scanner->Error() == MacroReader::kErrorExpansionLoop) result = SpanResult::kFailed;

    if ((call.flags & SpanFlag::kPrivateCopy) != 0) {
        call.text = callerText;
        call.length = callerLength;
    }
    return result;
}
