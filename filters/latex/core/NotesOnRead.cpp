// Notes, front matter and document commands on read.
#include "NotesOnRead.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ConstructDispatch.h"
#include "DocumentState.h"
#include "EnvironmentStack.h"
#include "FilterInfo.h"
#include "FrontMatter.h"
#include "PreambleReader.h"
#include "ReaderDriver.h"

namespace {

constexpr int kTranslatorSlot = 13;
constexpr int kBodyDefinitionsSlot = 6;
constexpr int kChildDefaultsSlot = 7;

// "%0*d<p ...>" with width 3 and 38: the header of a note's empty paragraph.
std::string EmptyNoteParagraph(const char* kind)
{
    char header[64];
    std::snprintf(header, sizeof header, "%0*d<p type=\"texpara\" tag=\"Body Text\" >", 3, 38);
    return std::string("{") + kind + "}{\\PARA{" + header + "}}";
}

// The digits of a note's optional number, "[n]"; empty when absent.
std::string NoteNumber(const ConstructStep& step)
{
    for (int i = 0; i < CommandScanner::kMaxArguments; ++i) {
        const ArgumentExtent& a = step.Argument(i);
        if (a.kind == ArgumentKind::kEnd) break;
        if (a.start >= 0 && step.Text()[a.start] == '[') {
            std::string digits;
            for (char c : step.ArgumentInside(i)) {
                if (c >= '0' && c <= '9') digits.push_back(c);
            }
            return "[" + digits + "]";
        }
    }
    return {};
}

// Index of the last present braced argument; -1 when none.
int LastBraced(const ConstructStep& step)
{
    int found = -1;
    for (int i = 0; i < CommandScanner::kMaxArguments; ++i) {
        const ArgumentExtent& a = step.Argument(i);
        if (a.kind == ArgumentKind::kEnd) break;
        if (a.start >= 0 && step.Text()[a.start] == '{') found = i;
    }
    return found;
}

int FirstOptional(const ConstructStep& step)
{
    for (int i = 0; i < CommandScanner::kMaxArguments; ++i) {
        const ArgumentExtent& a = step.Argument(i);
        if (a.kind == ArgumentKind::kEnd) break;
        if (a.start >= 0 && step.Text()[a.start] == '[') return i;
    }
    return -1;
}

// Opens a note whose paragraphs follow: outside an argument the driver
// gathers them into this token (a float-like scope); inside an argument a
// note level writes them in place. The text argument's opening brace is
// consumed; its closing brace ends the note.
int OpenNote(ConstructStep& step, const std::string& opening, int textArgument)
{
    step.EnsureHeader();
    NativeReaderState& reader = step.reader;
    ReaderScopes& scopes = *reader.scopes;
    if (textArgument < 0) {
        // No text: an empty note.
        step.Write(opening);
        step.Write("}");
        step.Consume();
        return SpanResult::kContinue;
    }
    const ArgumentExtent& text = step.Argument(textArgument);
    step.Write(opening);
    if (step.call.ArgumentMode() || scopes.nesting > 0) {
        scopes.PushScope(DispatchScope::kNoteLevel, step.TokenLength(), *step.call.paragraphState, nullptr, reader.MathMode(), true);
        *step.call.paragraphState = ParagraphHeader::kNone;
        reader.SetMathMode(0);
        step.ConsumeTo(text.start + 1);
        return SpanResult::kContinue;
    }
    if (scopes.PushScope(ScopeKind::kFloat, step.TokenLength(), kNoteScopeMark, nullptr, reader.MathMode(), true) == 0) {
        return SpanResult::kFailed;
    }
    step.ConsumeTo(text.start + 1);
    step.SkipBlanksAfter();
    return SpanResult::kFloatOpened;
}

// 64: \footnote, \QQfnmark.
int ActionFootnote(ConstructStep& step) { return OpenNote(step, "\\FOOTNOTE" + NoteNumber(step) + "{b}{", LastBraced(step)); }

// Whether a note's optional number is something other than digits (a
// counter's value, "\value{footnote}"): which number it prints only TeX
// can tell.
bool ComputedNoteNumber(const ConstructStep& step)
{
    const int optional = FirstOptional(step);
    if (optional < 0) return false;
    for (char c : step.ArgumentInside(optional)) {
        if ((c < '0' || c > '9') && c != ' ') return true;
    }
    return false;
}

// 65: \footnotemark.
int ActionFootnoteMark(ConstructStep& step)
{
    // A mark of a computed number is kept as written: as an empty mark it
    // would step the counter and print the next number.
    if (ComputedNoteNumber(step)) return KeepCommandAsWritten(step);
    step.EnsureHeader();
    step.Write("\\FOOTNOTE" + NoteNumber(step) + EmptyNoteParagraph("m"));
    ++step.reader.deferredMarks;
    step.Consume();
    return SpanResult::kContinue;
}

// 66: \footnotetext. The text of an earlier mark takes that mark; it is
// still kept as a note of its own ("t"), so that its words are not lost
// and the file is written back with the same mark and text.
int ActionFootnoteText(ConstructStep& step)
{
    if (step.reader.deferredMarks > 0) --step.reader.deferredMarks;
    return OpenNote(step, "\\FOOTNOTE" + NoteNumber(step) + "{t}{", LastBraced(step));
}

// 98: \marginpar.
int ActionMarginNote(ConstructStep& step)
{
    std::string opening = "\\marginpar";
    const int optional = FirstOptional(step);
    if (optional >= 0) opening += "[" + std::string(step.ArgumentInside(optional)) + "]";
    return OpenNote(step, opening + "{", LastBraced(step));
}

// 68: a note in the single-paragraph form.
int ActionSingleParagraphNote(ConstructStep& step)
{
    step.EnsureHeader();
    const int braced = LastBraced(step);
    std::string form = EmptyNoteParagraph("b");
    if (braced < 0) {
        step.Write("\\FOOTNOTE" + form);
        step.Consume();
        return SpanResult::kContinue;
    }
    form.resize(form.size() - 2);  // without its final "}}"
    step.Write("\\FOOTNOTE" + form);
    const std::string_view inside = step.ArgumentInside(braced);
    TextString converted;
    if (!step.reader.frontMatterCollector->ConvertFragment(inside.data(), static_cast<int>(inside.size()), 0, converted)) {
        return SpanResult::kFailed;
    }
    step.Write(converted.view());
    step.Write("}}");
    step.Consume();
    return SpanResult::kContinue;
}

// 107: \CustomNote[opt]{kind}{text}.
int ActionCustomNote(ConstructStep& step)
{
    step.EnsureHeader();
    int optional = -1;
    std::vector<int> braced;
    for (int i = 0; i < CommandScanner::kMaxArguments; ++i) {
        const ArgumentExtent& a = step.Argument(i);
        if (a.kind == ArgumentKind::kEnd) break;
        if (a.start < 0) continue;
        if (step.Text()[a.start] == '[' && optional < 0) optional = i;
        if (step.Text()[a.start] == '{') braced.push_back(i);
    }
    step.Write("\\CustomNote");
    if (optional >= 0) {
        step.Write("[");
        const std::string_view inside = step.ArgumentInside(optional);
        if (!step.TranslateInto(inside.data(), static_cast<int>(inside.size()))) return SpanResult::kFailed;
        step.Write("]");
    }
    if (braced.empty()) {
        step.Consume();
        return SpanResult::kContinue;
    }
    const ArgumentExtent& kind = step.Argument(braced.front());
    step.Write(std::string_view(step.Text() + kind.start, static_cast<std::size_t>(kind.end - kind.start + 1)));
    return OpenNote(step, "{", braced.size() > 1 ? braced.back() : -1);
}

// 67, 87: consumed.
int ActionConsume(ConstructStep& step)
{
    step.Consume();
    return SpanResult::kContinue;
}

int FrontMatterCodeOf(int action)
{
    switch (action) {
    case 69: return FrontMatterCode::kTitle;
    case 70: return FrontMatterCode::kAuthor;
    case 71: return FrontMatterCode::kDate;
    case 75: return FrontMatterCode::kAddress;
    case 76: return FrontMatterCode::kPacs;
    case 77: return FrontMatterCode::kCurrentAddress;
    case 78: return FrontMatterCode::kEmail;
    case 80: return FrontMatterCode::kSubject;
    case 81: return FrontMatterCode::kDedicatory;
    case 82: return FrontMatterCode::kKeywords;
    case 83: return FrontMatterCode::kThanks;
    default: return 0;
    }
}

// An empty \title (no short title) under a standard class, before any
// other title: the writer's guard for a \maketitle of a document with no
// title (the kernel's stops without one), which the writer puts back. Read
// as a title it was an empty title paragraph the document never had.
bool EmptyKernelTitle(ConstructStep& step)
{
    if (FirstOptional(step) >= 0) return false;
    const int braced = LastBraced(step);
    if (braced < 0) return false;
    const std::string_view inside = step.ArgumentInside(braced);
    if (inside.find_first_not_of(" \t\r\n") != std::string_view::npos) return false;
    const NativeReaderState& reader = step.reader;
    const char* className = reader.info ? reader.info->Text(32) : nullptr;
    if (className == nullptr || !KernelTitleClass(className)) return false;
    for (const TextNode* item = reader.frontMatterCollector->List(); item != nullptr; item = item->next) {
        if (item->code == FrontMatterCode::kTitle) return false;
    }
    return true;
}

// 69-83: front-matter commands.
int ActionFrontMatter(ConstructStep& step)
{
    // \thanks inside an argument (an author's or a title's) is that entry's
    // footnote, which is how the writer gives a front-matter footnote back;
    // only a \thanks of its own is an entry.
    if (step.action == 83 && step.call.ArgumentMode()) return ActionSingleParagraphNote(step);
    int result = 0;
    if (!step.AtParagraphStart(result)) return result;
    NativeReaderState& reader = step.reader;
    if (step.action == 79) {
        const int braced = LastBraced(step);
        if (braced >= 0 && reader.info) {
            const std::string_view inside = step.ArgumentInside(braced);
            reader.info->SetText(kTranslatorSlot, inside.data(), static_cast<int>(inside.size()));
        }
        step.Consume();
        step.SkipBlanksAfter();
        return SpanResult::kContinue;
    }
    const int code = FrontMatterCodeOf(step.action);
    if (code == FrontMatterCode::kTitle && EmptyKernelTitle(step)) {
        step.Consume();
        step.SkipBlanksAfter();
        return SpanResult::kContinue;
    }
    const int end = std::min(step.CommandEnd(), step.call.length - 1);
    const int next = reader.frontMatterCollector->AddFrontMatterItem(code, step.Text(), end, step.command.arguments);
    step.Consume();
    step.SkipBlanksAfter();
    return next < 0 ? SpanResult::kFailed : SpanResult::kContinue;
}

// 84: \def in the body.
int ActionBodyDefinition(ConstructStep& step)
{
    NativeReaderState& reader = step.reader;
    const bool inParagraph = *step.call.paragraphState != ParagraphHeader::kNone && !step.call.ArgumentMode();
    // Inside a group or a formula the definition holds only up to its end:
    // taken to the top of the body it would hold for the whole text.
    const bool local = step.call.ArgumentMode() || reader.scanner->mathMode != 0;
    // After printed text: that text may have used the command where the
    // reader cannot see it (\section prints \thesection), so TeX printed the
    // old meaning there.
    const bool afterText = reader.document && reader.document->bodyTextRead;
    if (inParagraph || local || afterText) {
        // Inside a paragraph TeX defines it where it stands and the paragraph
        // goes on: it stays there, as a \newcommand in the body does (taken
        // to the top of the body it split the paragraph in two).
        // A local one's calls are kept as written everywhere: the reader does
        // not know where the group ends, and TeX picks the meaning in force.
        // So are the calls of one after printed text, which stays where it
        // stands: the meaning they print is the one in force where they are.
        reader.macros->DefineMacro(local || (afterText && !inParagraph) ? 1 : 0, step.Text(), step.CommandStart(), step.command.arguments);
        if (!inParagraph) step.EnsureHeader();
        step.CopyCommand();
        step.Consume();
        return SpanResult::kContinue;
    }
    int result = 0;
    if (!step.AtParagraphStart(result)) return result;
    // Not listed: the exports do not carry the body's definitions, so a
    // call kept as written would reach them undefined; such calls are read
    // as their expansion.
    reader.macros->DefineMacro(0, step.Text(), step.CommandStart(), step.command.arguments);
    const std::string_view text = step.CommandText();
    if (reader.preamble) { reader.preamble->StoreInfoText(kBodyDefinitionsSlot, text.data(), static_cast<int>(text.size()), false); }
    step.Consume();
    step.SkipBlanksAfter();
    return SpanResult::kContinue;
}

// 86: a command defined by \QTagDef.
int ActionTagCommand(ConstructStep& step)
{
    int result = 0;
    if (!step.AtParagraphStart(result)) return result;
    const auto* tag = dynamic_cast<const TagDefinition*>(step.command.record);
    if (tag != nullptr) {
        const int end = std::min(step.CommandEnd(), step.call.length - 1);
        step.reader.frontMatterCollector->AddFrontMatterItem(FrontMatterCode::kTagBase + tag->number, step.Text(), end,
                                                             step.command.arguments);
    }
    step.Consume();
    step.SkipBlanksAfter();
    return SpanResult::kContinue;
}

// 40: \QTP{name}.
int ActionParagraphTag(ConstructStep& step)
{
    if (*step.call.paragraphState == ParagraphHeader::kNone) {
        const int braced = LastBraced(step);
        if (braced >= 0) {
            const std::string_view name = step.ArgumentInside(braced);
            step.reader.scopes->pendingTag = TextString(name.data(), static_cast<int>(name.size()));
        }
    }
    step.Consume();
    step.SkipBlanksAfter();
    return SpanResult::kContinue;
}

// 85: \bold.
int ActionBold(ConstructStep& step)
{
    step.EnsureHeader();
    const int braced = LastBraced(step);
    step.Write("\\QTR{bf}{");
    if (braced >= 0) step.WriteText(step.ArgumentInside(braced), AppendMode::kBlanks);
    step.Write("}");
    step.Consume();
    return SpanResult::kContinue;
}

// 88: \ChildDefaults, "%WYRDATA{ChildDefaults=".
int ActionChildDefaults(ConstructStep& step)
{
    NativeReaderState& reader = step.reader;
    std::string value;
    const std::string_view text = step.CommandText();
    if (!text.empty() && text.front() == '%') {
        const std::size_t key = text.find("ChildDefaults=");
        if (key != std::string_view::npos) {
            std::string_view rest = text.substr(key + 14);
            const std::size_t close = rest.rfind('}');
            if (close != std::string_view::npos) rest = rest.substr(0, close);
            value.assign(rest);
        }
    } else {
        const int braced = LastBraced(step);
        if (braced >= 0) value.assign(step.ArgumentInside(braced));
    }
    if (reader.info) {
        value.push_back('\0');
        reader.info->SetText(kChildDefaultsSlot, value.data(), static_cast<int>(value.size()));
    }
    step.Consume();
    return SpanResult::kContinue;
}

// 89: \bibliographystyle{s}.
int ActionBibliographyStyle(ConstructStep& step)
{
    const int braced = LastBraced(step);
    if (braced >= 0) {
        const std::string_view style = step.ArgumentInside(braced);
        const bool first = step.reader.bibliographyStyle.IsEmpty();
        step.reader.bibliographyStyle = TextString(style.data(), static_cast<int>(style.size()));
        // A style given just after \bibliography (as LaTeX allows) belongs
        // to the bibliography written a moment ago with the default style.
        ByteBuffer& token = step.Token();
        const int length = *step.call.position;
        if (first && token.GetData() != nullptr && length > 0 && static_cast<std::uint32_t>(length) <= token.GetLength()) {
            std::string text(token.GetData(), static_cast<std::size_t>(length));
            static constexpr std::string_view kDefault = "\\QBIBTEX{BIBTEX}{plain,";
            const std::size_t at = text.rfind(kDefault);
            const std::size_t close = at == std::string::npos ? at : text.find('}', at + kDefault.size());
            bool last = close != std::string::npos;
            for (std::size_t i = last ? close + 1 : text.size(); i < text.size(); ++i)
                last = last && static_cast<unsigned char>(text[i]) <= ' ';
            if (last) {
                text.replace(at + kDefault.size() - 6, 5, style);
                token.SetLength(0);
                token.Append(text.data(), static_cast<std::uint32_t>(text.size()));
                *step.call.position = static_cast<int>(text.size());
            }
        }
    }
    step.Consume();
    step.SkipBlanksAfter();
    return SpanResult::kContinue;
}

// 90: \bibliography{files}.
int ActionBibliography(ConstructStep& step)
{
    NativeReaderState& reader = step.reader;
    step.EnsureHeader();
    const int braced = LastBraced(step);
    std::string out = "\\QBIBTEX{BIBTEX}{";
    out += reader.bibliographyStyle.IsEmpty() ? std::string("plain") : reader.bibliographyStyle.str();
    out += ",";
    if (braced >= 0) out += step.ArgumentInside(braced);
    out += "}";
    step.Write(out);
    if (reader.document->bibliographyScheme == 0) reader.document->bibliographyScheme = 2;
    step.Consume();
    return SpanResult::kContinue;
}

}  // namespace

void InstallNoteActions()
{
    RegisterConstructAction(64, ActionFootnote);
    RegisterConstructAction(65, ActionFootnoteMark);
    RegisterConstructAction(66, ActionFootnoteText);
    RegisterConstructAction(98, ActionMarginNote);
    RegisterConstructAction(68, ActionSingleParagraphNote);
    RegisterConstructAction(107, ActionCustomNote);
    RegisterConstructAction(67, ActionConsume);
    RegisterConstructAction(87, ActionConsume);
    RegisterConstructAction(44, ActionConsume);
    for (int c = 69; c <= 83; ++c) {
        if (c != 72 && c != 73 && c != 74) RegisterConstructAction(c, ActionFrontMatter);
    }
    RegisterConstructAction(84, ActionBodyDefinition);
    RegisterConstructAction(86, ActionTagCommand);
    RegisterConstructAction(40, ActionParagraphTag);
    RegisterConstructAction(85, ActionBold);
    RegisterConstructAction(88, ActionChildDefaults);
    RegisterConstructAction(89, ActionBibliographyStyle);
    RegisterConstructAction(90, ActionBibliography);
}
