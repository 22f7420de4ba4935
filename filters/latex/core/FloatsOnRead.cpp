// Floats, labels, references and links on read.
#include "FloatsOnRead.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "DocumentKeys.h"
#include "FilterFile.h"
#include "FilterInterface.h"
#include "FontCommands.h"
#include "LinksOnRead.h"
#include "TexUnits.h"

namespace {


// Turns LaTeX float, caption, label, citation, index, link, rule and spacing commands into the
// editor's token text as a document is read. PerformFloatAction checks the context once and picks
// a handler by action number; the handler writes at the token position, moves the input past the
// command and returns a SpanResult code. Floats need an order of calls: FloatBegin pushes the
// float's scope, Caption and Label then fill the current FloatNode instead of writing, and
// FloatEnd must be met twice, first to end the paragraph and then to close the scope and frame.
// FloatReadState owns the nodes, and TokenRecord gathers marks for labels and link targets.
TextString Text(std::string_view view) { return TextString(view.data(), static_cast<int>(view.size())); }

TextString Trimmed(std::string_view view)
{
    TextString text = Text(view);
    text.Trim();
    return text;
}

// The next unread position is one past the command's inclusive end, but at least one past its
// start. An extent with start 10 and end 9 thus moves to 11, so the reader cannot stand still on
// the same command.
void ConsumeCommand(ReadActionContext& context, const ClassifiedCommand& command)
{
    context.Consume(std::max(command.end + 1, command.start + 1));
}

std::string_view CommandText(const ReadActionContext& context, const ClassifiedCommand& command)
{
    // The end is inclusive, so it is clamped to the last character of the span: start 4 and end 9
    // give six characters. An end before the start yields an empty view rather than a negative
    // size cast to a huge one.
    const int end = std::min(command.end, *context.length - 1);
    if (end < command.start) return {};
    return std::string_view(context.text + command.start, static_cast<std::size_t>(end - command.start + 1));
}

// The command's name without its backslash.
std::string_view BareName(const ReadActionContext& context, const ClassifiedCommand& command)
{
    // Removing a prefix from an empty view is undefined, hence the test before the backslash is
    // dropped.
    std::string_view name = context.CommandName(command);
    if (!name.empty()) name.remove_prefix(1);
    return name;
}

// The inside of the first braced argument.
std::string_view FirstBraced(const ReadActionContext& context, const ClassifiedCommand& command)
{
    // A missing argument and an empty "{}" both come back as an empty view; handlers that must
    // tell them apart call NthArgument themselves.
    const ArgumentExtent* argument = NthArgument(context, command, '{', 0);
    return argument != nullptr ? context.Inside(*argument) : std::string_view();
}

// The file offset of a span position (the span is the input buffer), else
// the position itself.
std::int32_t FilePositionOf(const ReadActionContext& context, int position)
{
    // The pointers are compared, not the contents: only positions in the scanner's own buffer can
    // be mapped to file offsets.
    if (context.scanner->Buffer() == context.text) return context.scanner->FilePosition(position);
    return position;
}

int CopyCommand(ReadActionContext& context, const ClassifiedCommand& command)
{
    context.Write(CommandText(context, command));
    ConsumeCommand(context, command);
    return SpanResult::kContinue;
}

// Copied with its arguments translated (mask: the arguments translated).
int CopyTranslated(ReadActionContext& context, const ClassifiedCommand& command, std::uint32_t mask)
{
    if (command.end < command.start) return CopyCommand(context, command);
    // The translated text goes straight into the token, and the position passed by reference moves
    // with it; a negative result means failure. Callers pass 0xFFFFFFFF to have every argument
    // translated.
    if (context.scopes->ConvertArguments(context.text, command.start, command.end, mask, command.arguments, *context.token,
                                         *context.position) < 0) {
        return SpanResult::kFailed;
    }
    ConsumeCommand(context, command);
    return SpanResult::kContinue;
}

// "\QTO{name}{command}": a command kept as written.
int KeepAsWritten(ReadActionContext& context, const ClassifiedCommand& command)
{
    // For instance, "\caption{A}" outside a float becomes "\QTO{caption}{\caption{A}}": the bare
    // name in the first group, the whole command with its backslash in the second.
    context.Write("\\QTO{");
    context.Write(BareName(context, command));
    context.Write("}{");
    context.macros->AppendTokenText(CommandText(context, command).data(), static_cast<int>(CommandText(context, command).size()),
                                    *context.token, *context.position, AppendMode::kBlanks);
    context.Write("}");
    ConsumeCommand(context, command);
    return SpanResult::kContinue;
}

bool InsideFloat(ReadActionContext& context)
{
    // Callers dereference floats->Current() as soon as this returns true, so both null tests must
    // stay ahead of the scope search. A current node alone is not enough: a kFloat scope must also
    // be open at some depth, not necessarily the innermost.
    if (context.floats == nullptr || context.floats->Current() == nullptr) return false;
    for (int i = context.scopes->Depth() - 1; i >= 0; --i) {
        if (context.scopes->At(i)->kind == ScopeKind::kFloat) return true;
    }
    return false;
}

// The reader run over a link's texts, through the scopes of the dispatch.
class ScopeTextConverter final : public LinkTextConverter {
public:
    // Holds a reference only, so it must not outlive the context; Link and ProgramCall build one
    // on the stack for a single call.
    explicit ScopeTextConverter(ReadActionContext& context) : context_(context) {}
    bool Convert(const char* text, int length, ByteBuffer& token, int& position) override
    {
        // An empty text is a success that writes nothing; without this the extent below would end
        // at -1.
        if (length <= 0) return true;
        ArgumentExtent arguments[2];
        // The whole text is presented as one braced argument running from 0 to its last character,
        // and mask 1 selects just that first argument for translation.
        arguments[0].kind = ArgumentKind::kBraced;
        arguments[0].start = 0;
        arguments[0].end = length - 1;
        return context_.scopes->ConvertArguments(text, 0, length - 1, 1, arguments, token, position) >= 0;
    }

private:
    ReadActionContext& context_;
};

// --- The actions ----------------------------------------------------------

int FloatBegin(ReadActionContext& context, const ClassifiedCommand& command)
{
    // Inside an argument the float is not opened yet. Consuming up to the command's own start
    // leaves it unread, so it can be met again after the paragraph has ended.
    if (context.argumentMode) {
        context.Consume(command.start);
        return SpanResult::kParagraphEnds;
    }
    const char* text = context.text;
    const int limit = *context.length;
    // "\begin{name}" and the placement after it.
    int i = command.start;
    while (i < limit && text[i] != '{') ++i;
    const int nameStart = i + 1;
    while (i < limit && text[i] != '}') ++i;
    const int nameEnd = i;
    // Without a closing brace in the span there is no environment name to open a frame with, and
    // nothing has been written or pushed so far.
    if (i >= limit) return SpanResult::kFailed;
    ++i;
    // A second index looks ahead for the placement, and i moves only once a complete "[...]" is
    // found. An unclosed bracket therefore stays in the input as text.
    int j = i;
    while (j < limit && (text[j] == ' ' || text[j] == '\t')) ++j;
    std::string_view placement;
    if (j < limit && text[j] == '[') {
        int k = j + 1;
        while (k < limit && text[k] != ']') ++k;
        if (k < limit) {
            // For "[ht]" with "[" at j and "]" at j + 3, the length is 3 - 1 = 2, giving "ht", and
            // reading goes on after the bracket.
            placement = std::string_view(text + j + 1, static_cast<std::size_t>(k - j - 1));
            i = k + 1;
        }
    }
    // With no placement the view's data pointer is null and its size 0, which FloatFrameOpening
    // accepts.
    const TextString opening = FloatFrameOpening(text + nameStart, nameEnd - nameStart, placement.data(),
                                                 static_cast<int>(placement.size()));
    // An open comment block has to be closed first, or the frame would be written inside it.
    context.macros->CloseCommentBlock(*context.token, *context.position);
    context.macros->AppendTokenText(opening.c_str(), opening.GetLength(), *context.token, *context.position, AppendMode::kVerbatim);
    // Pushed after the opening is written, so the position given to the scope lies just behind the
    // frame's last open brace. FloatEnd later looks for this kFloat scope to know where to stop
    // popping.
    if (context.scopes->PushScope(ScopeKind::kFloat, *context.position, 0, nullptr, context.scanner->mathMode, false) == 0) {
        return SpanResult::kFailed;
    }
    while (i < limit && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    // Blanks, line ends and other control characters after the opening are skipped too. The larger
    // position wins, so the input cannot fall back into the command when its extent reaches
    // further than the scan.
    context.Consume(std::max(i, command.end + 1));
    // A result of its own rather than kContinue, as the caller has to learn that a float began; no
    // FloatNode is created here.
    return SpanResult::kFloatOpened;
}

int FloatEnd(ReadActionContext& context, const ClassifiedCommand& command)
{
    // Dereferenced without a test because PerformFloatAction rejects actions 61, 62 and 63 when
    // floats is null. The closed flag tells the first meeting of the same end command from the
    // second.
    FloatReadState& floats = *context.floats;
    if (!floats.closed) {
        // The first meeting ends the inner paragraph at the command. The
        // end is marked here too: a note that closed in the same paragraph
        // is still the innermost node, and the caption's place (above or
        // below) is measured from this end.
        floats.closed = true;
        if (FloatNode* node = floats.Current()) node->end = FilePositionOf(context, command.start);
        // The command stays unread, which is what brings about the second meeting; closed is
        // already set by then, so the part below runs.
        context.Consume(command.start);
        return SpanResult::kParagraphEnds;
    }
    // The second: the float's scope (and whatever is still open in it)
    // closes, with the frame's closing brace.
    while (context.scopes->Depth() > 0) {
        // Scopes are popped from the innermost outwards up to and including the float's. The kind
        // is read before the pop, since top points at the scope being removed. If no float scope
        // is open, the loop ends when the stack is empty.
        ReaderScope* top = context.scopes->Top();
        const bool isFloat = top->kind == ScopeKind::kFloat;
        context.scopes->PopScope(true, *context.token, *context.position, true);
        if (isFloat) break;
    }
    // Matches the brace that FloatFrameOpening leaves open as its last character.
    context.Write("}");
    // Reset so that the next float's end starts again with its first meeting.
    floats.closed = false;
    if (FloatNode* node = floats.Current()) node->finished = true;
    // A float may also be ended by a bare closing brace; then that single character is consumed
    // instead of a command extent.
    if (context.text[command.start] == '}') {
        context.Consume(command.start + 1);
    } else {
        ConsumeCommand(context, command);
    }
    return SpanResult::kContinue;
}

int Caption(ReadActionContext& context, const ClassifiedCommand& command)
{
    // Past this line a current node is certain, which the dereference below relies on.
    if (!InsideFloat(context)) return KeepAsWritten(context, command);
    FloatNode& node = *context.floats->Current();
    context.macros->CloseCommentBlock(*context.token, *context.position);
    // The caption is converted into a buffer of its own because it belongs to the node, not to the
    // running text at this point.
    ByteBuffer converted;
    int length = 0;
    if (context.scopes->ConvertArguments(context.text, command.start, command.end, 0xFFFFFFFFu, command.arguments, converted, length) < 0) {
        return SpanResult::kFailed;
    }
    // ConvertArguments reports the written length through its position argument, so the buffer's
    // own length is set to match before it is moved into the node.
    converted.SetLength(static_cast<std::uint32_t>(length));
    // Decides whether an earlier caption gives way to this one. It needs printed matter before the
    // first caption, no second caption yet, and an insertion point that still lies within the text
    // written so far.
    if (node.hasCaption && !node.hasSecondCaption && node.printedBeforeCaption && node.captionTokenAt >= 0 &&
        node.captionTokenAt <= *context.position) {
        // The first caption followed printed matter and another caption
        // follows it: it stays where it stands, as written (with the label
        // read after it), and this one is the float's caption.
        std::string kept = node.captionKept;
        const std::string_view label = node.labelText.view();
        // Label stores its text as "\Qlx{...}"; five characters are cut in front and one behind.
        // "\Qlx{fig:a}" has 11, so substr(5, 5) gives "fig:a" and "\QTSN{label}{fig:a}" is
        // appended.
        if (label.starts_with("\\Qlx{") && label.ends_with("}")) {
            kept += "\\QTSN{label}{" + std::string(label.substr(5, label.size() - 6)) + "}";
        }
        ByteBuffer& token = *context.token;
        // The position, not the buffer's length, marks the end of what is written, so the length
        // is brought into line before the search and the insertion.
        token.SetLength(static_cast<std::uint32_t>(*context.position));
        // Inside the float's paragraph it stood in, which has ended since.
        int at = node.captionTokenAt;
        // A view into the token, valid only until Splice changes the buffer; all lookups through
        // it come before that call.
        const std::string_view written(token.GetData() != nullptr ? token.GetData() : "", static_cast<std::size_t>(*context.position));
        // Searches backwards from the paragraph header noted with the first caption, finding the
        // "\PARA{" that encloses that header. A negative note means no header was found then, and
        // the insertion point stays unadjusted.
        const std::size_t paragraph = node.captionParagraphAt < 0
                                          ? std::string_view::npos
                                          : written.rfind("\\PARA{", static_cast<std::size_t>(node.captionParagraphAt));
        // GroupEnd is given the index of the opening brace, five characters into "\PARA{".
        const std::size_t paragraphEnd = paragraph == std::string_view::npos ? paragraph : GroupEnd(written, paragraph + 5);
        // A point behind the paragraph's closing brace is pulled back onto it, so the kept caption
        // is inserted just before the brace and stays inside the paragraph.
        if (paragraphEnd != std::string_view::npos && static_cast<std::size_t>(at) > paragraphEnd) at = static_cast<int>(paragraphEnd);
        // Removes nothing and inserts the kept text. Only on success is the first caption's slot
        // freed, which sends this caption through the block below as the first one; on failure it
        // becomes the second caption.
        if (token.Splice(static_cast<std::uint32_t>(at), 0, kept.data(), static_cast<std::uint32_t>(kept.size()))) {
            *context.position += static_cast<int>(kept.size());
            node.hasCaption = false;
            node.labelText.Empty();
            node.captionAfterDeclarations = false;
        }
    }
    // Reached for a float's first caption and for one that has just taken over that place; the
    // measurements must be made anew in both cases, as they describe the text before this caption.
    if (!node.hasCaption) {
        // The float's paragraph so far (after its header) opens with
        // declarations whose sizes are still in force: the caption is set
        // under them, above the table or below it.
        const char* data = context.token->GetData();
        const std::string_view written(data != nullptr ? data : "", static_cast<std::size_t>(*context.position));
        // The last paragraph header is the one still being filled. Without a complete header the
        // flags in the node are left as they were.
        const std::size_t header = written.rfind("<p type=\"texpara\"");
        const std::size_t close = header == std::string_view::npos ? header : written.find('>', header);
        if (close != std::string_view::npos) {
            const std::string_view so = written.substr(close + 1);
            const OpeningDeclarations opening = ReadOpeningDeclarations(so);
            // Starts false when no declaration opens the paragraph, and stays false once one size
            // is found to be no longer in force.
            bool inForce = !opening.commands.empty();
            for (const int run : opening.sizeRuns) {
                // Skips the five characters of "\QTR{"; for "\QTR{small}{" the name runs up to the
                // next "}", giving "small", which is looked for among the tags in force.
                const std::size_t name = static_cast<std::size_t>(run) + 5;
                const std::string_view size = so.substr(name, so.find('}', name) - name);
                const auto& tags = context.scopes->TextTagsInForce();
                inForce = inForce && std::any_of(tags.begin(), tags.end(), [&](const TextString& tag) { return tag.view() == size; });
            }
            // A "\centering" before text stays before the caption below it
            // as written anyway: only one with nothing after it is marked.
            const bool onlyDeclarations = so.find_first_not_of(' ', static_cast<std::size_t>(opening.end)) == std::string_view::npos;
            // Once the opening holds a size run, later text does not matter as long as all sizes
            // are in force; with alignment commands alone, nothing but blanks may follow them.
            node.captionAfterDeclarations = inForce && (!opening.sizeRuns.empty() || onlyDeclarations);
            // Printed matter before it: an earlier paragraph of the float,
            // or text after the opening declarations other than comments.
            const std::size_t frame = written.rfind("\\FRAME{");
            // Since header is the last paragraph header, another one between the frame and it
            // proves an earlier paragraph. The test header > frame comes first so that the
            // subtraction cannot wrap around.
            bool printed = frame != std::string_view::npos && header > frame &&
                           written.substr(frame, header - frame).find("<p type=\"texpara\"") != std::string_view::npos;
            // Looks through what follows the declarations until something other than blanks, line
            // ends or comments turns up.
            std::size_t at = static_cast<std::size_t>(opening.end);
            while (!printed && at < so.size()) {
                if (so[at] == ' ' || so[at] == '\r' || so[at] == '\n') {
                    ++at;
                } else if (so.substr(at).starts_with("\\QCOM{")) {
                    // "\QCOM" carries two groups: first is the closing brace of one, and the next
                    // opens directly after it. If either is unclosed the scan stops with printed
                    // still false.
                    const std::size_t first = GroupEnd(so, at + 5);
                    const std::size_t second = first == std::string_view::npos ? first : GroupEnd(so, first + 1);
                    if (second == std::string_view::npos) break;
                    at = second + 1;
                } else {
                    printed = true;
                }
            }
            // Read when another caption arrives, to decide whether this one stays in the text.
            node.printedBeforeCaption = printed;
            node.captionParagraphAt = static_cast<int>(header);
        }
        // Nothing is written for the caption here; this is the place where its kept form would be
        // inserted later.
        node.captionTokenAt = *context.position;
        ByteBuffer kept;
        int keptLength = 0;
        const std::string_view source = CommandText(context, command);
        // The as-written form is built now, while the command's source is at hand, although it is
        // used only if another caption takes over.
        kept.AppendText("\\QTO{");
        kept.AppendText(std::string(BareName(context, command)).c_str());
        kept.AppendText("}{");
        // The prefix length seeds the position, so that AppendTokenText continues after
        // "\QTO{name}{" instead of writing over it.
        keptLength = static_cast<int>(kept.GetLength());
        context.macros->AppendTokenText(source.data(), static_cast<int>(source.size()), kept, keptLength, AppendMode::kBlanks);
        kept.SetLength(static_cast<std::uint32_t>(keptLength));
        node.captionKept.assign(kept.GetData() ? kept.GetData() : "", kept.GetLength());
        node.captionKept += "}";
    }
    const std::int32_t start = FilePositionOf(context, command.start);
    const std::int32_t end = FilePositionOf(context, command.end);
    // The first caption fills the main fields. Any later one fills the second set, where a third
    // replaces the second and clears the label that belonged to it.
    if (!node.hasCaption) {
        node.hasCaption = true;
        node.captionStart = start;
        node.captionText = std::move(converted);
        node.captionEnd = end;
    } else {
        node.hasSecondCaption = true;
        node.secondCaptionStart = start;
        node.secondCaptionText = std::move(converted);
        node.secondCaptionEnd = end;
        node.secondLabelText.Empty();
    }
    ConsumeCommand(context, command);
    return SpanResult::kContinue;
}

int Reference(ReadActionContext& context, const ClassifiedCommand& command, std::string_view argument)
{
    // "\ref{eq:1}" becomes "\QTSN{ref}{eq:1}". The argument comes from the caller because Label
    // passes a name whose line ends have been replaced.
    context.Write("\\QTSN{");
    context.Write(BareName(context, command));
    context.Write("}{");
    context.Write(argument);
    context.Write("}");
    ConsumeCommand(context, command);
    return SpanResult::kContinue;
}

int Label(ReadActionContext& context, const ClassifiedCommand& command)
{
    // The label goes to the first match in this order: a numbering group, the current equation,
    // the float's caption, and otherwise the running text as a reference. The first three store it
    // and write nothing to the token.
    TextString label = Text(FirstBraced(context, command));
    ReplaceLineEnds(label);
    ReaderMathState* math = context.math;
    const int mode = context.scanner->mathMode;
    // The group's own label stands before its first display; one after it
    // (a heading's inside the group) is an ordinary label.
    if (math != nullptr && math->subNumbering == 1 && mode != MathMode::kEquation) {
        math->keptLabel = label;
        ConsumeCommand(context, command);
        return SpanResult::kContinue;
    }
    if (math != nullptr && mode == MathMode::kEquation) {
        math->equationLabel = label;
        ConsumeCommand(context, command);
        return SpanResult::kContinue;
    }
    // A label read before any caption of the float falls through and is written as an ordinary
    // one.
    if (InsideFloat(context) && context.floats->Current()->hasCaption) {
        FloatNode& node = *context.floats->Current();
        const TextString text = TextString("\\Qlx{") + label + "}";
        // A label right after the caption (only blanks between) is part of
        // it where the caption's place in the float is measured: a caption
        // below a picture with its label after it is below.
        int before = command.start;
        while (before > 0 && std::isspace(static_cast<unsigned char>(context.text[before - 1]))) --before;
        // At the start of the line buffer, the caption ended the line before
        // (its line end, CR LF or LF, between).
        const std::int32_t captionEnd = node.hasSecondCaption ? node.secondCaptionEnd : node.captionEnd;
        // With the caption ending at offset 99 and LF at 100, the buffer starts at 101 and the gap
        // is 101 - 99 - 1 = 1; with CR LF it starts at 102 and the gap is 2. Zero stands for the
        // case where text precedes the label in the buffer.
        const std::int32_t gap = before > 0 ? 0 : FilePositionOf(context, 0) - captionEnd - 1;
        // Outside the scanner's buffer FilePositionOf returns plain span positions, which cannot
        // be compared with file offsets, so such a label does not count as adjacent.
        const bool adjacent = context.scanner->Buffer() == context.text &&
                              (before > 0 ? FilePositionOf(context, before - 1) == captionEnd : gap >= 1 && gap <= 2);
        if (node.hasSecondCaption) {
            node.secondLabelText = text;
            // The stored end moves to the label's end, so a further label directly behind this one
            // is adjacent as well.
            if (adjacent) node.secondCaptionEnd = FilePositionOf(context, command.end);
        } else {
            node.labelText = text;
            if (adjacent) node.captionEnd = FilePositionOf(context, command.end);
        }
        // Marked with a kind of its own, so labels held by a caption can be told from those
        // written into the text.
        AddTokenMark(context.record, label, kMarkLabelAfterCaption);
        ConsumeCommand(context, command);
        return SpanResult::kContinue;
    }
    AddTokenMark(context.record, label, kMarkLabel);
    return Reference(context, command, label.view());
}

int Cite(ReadActionContext& context, const ClassifiedCommand& command)
{
    // "\cite[see]{knuth}" gives "\QCITE{cite}{see}{knuth}". Without the optional argument the
    // middle group is still written, empty, so the keys remain in the third.
    context.Write("\\QCITE{");
    context.Write(BareName(context, command));
    context.Write("}{");
    if (const ArgumentExtent* optional = NthArgument(context, command, '[', 0)) {
        // Writes the translated note directly into the token, so it has to run between the two
        // writes around it.
        if (!context.TranslateInside(*optional)) return SpanResult::kFailed;
    }
    context.Write("}{");
    const std::string_view keys = FirstBraced(context, command);
    TextString escaped;
    // Keys are names, not text: they are escaped rather than run through the reader.
    AppendEscapedText(keys.data(), static_cast<int>(keys.size()), escaped);
    context.Write(escaped.view());
    context.Write("}");
    ConsumeCommand(context, command);
    return SpanResult::kContinue;
}

int Index(ReadActionContext& context, const ClassifiedCommand& command, bool sub)
{
    const ArgumentExtent* a = NthArgument(context, command, '{', 0);
    const ArgumentExtent* b = NthArgument(context, command, '{', 1);
    const ArgumentExtent* c = NthArgument(context, command, '{', 2);
    // With arguments missing no entry can be built, so the command is kept whole.
    if (a == nullptr || b == nullptr || (sub && c == nullptr)) return KeepAsWritten(context, command);
    // Arguments a and b give "\index{a@b}"; the sub form adds the third as both sort key and text,
    // "\index{a@b!c@c}".
    std::string out = "\\index{" + std::string(context.Inside(*a)) + "@" + std::string(context.Inside(*b));
    if (sub) {
        const std::string third(context.Inside(*c));
        out += "!" + third + "@" + third;
    }
    out += "}";
    context.Write(out);
    ConsumeCommand(context, command);
    return SpanResult::kContinue;
}

// \hyperdef and \hypertarget: the target, then the text in braces.
int Target(ReadActionContext& context, const ClassifiedCommand& command, bool withCategory)
{
    const ArgumentExtent* first = NthArgument(context, command, '{', 0);
    const ArgumentExtent* second = NthArgument(context, command, '{', 1);
    // The text to show is the third argument for a target with a category and the second for one
    // without.
    const ArgumentExtent* third = withCategory ? NthArgument(context, command, '{', 2) : second;
    const TextString category = withCategory && first ? Trimmed(context.Inside(*first)) : TextString();
    const TextString name = withCategory ? (second ? Trimmed(context.Inside(*second)) : TextString())
                                         : (first ? Trimmed(context.Inside(*first)) : TextString());
    // One of the two names is enough. "\hyperdef{sec}{one}{Text}" gives
    // "\HYPERDEF{sec}{one}{Text}" and the mark "sec.one"; with both empty no target or mark is
    // made, but the text below is still translated.
    if (withCategory && (!category.IsEmpty() || !name.IsEmpty())) {
        context.Write("\\HYPERDEF{");
        context.Write(category.view());
        context.Write("}{");
        context.Write(name.view());
        context.Write("}");
        AddTokenMark(context.record, category.IsEmpty() ? name : category + "." + name, kMarkHyperTarget);
    } else if (!withCategory && !name.IsEmpty()) {
        context.Write("\\HYPERTARGET{");
        context.Write(name.view());
        context.Write("}");
        AddTokenMark(context.record, name, kMarkHyperTarget);
    }
    if (third != nullptr) {
        const std::string_view inside = context.Inside(*third);
        // Text that already opens with a brace gets no second pair around it.
        const bool braced = !inside.empty() && inside.front() == '{';
        if (!braced) context.Write("{");
        if (!context.TranslateInside(*third)) return SpanResult::kFailed;
        if (!braced) context.Write("}");
    }
    ConsumeCommand(context, command);
    return SpanResult::kContinue;
}

int Link(ReadActionContext& context, const ClassifiedCommand& command, int kind)
{
    context.macros->CloseCommentBlock(*context.token, *context.position);
    ScopeTextConverter converter(context);
    // Counts the backslash too, as CommandName includes it.
    const int nameLength = static_cast<int>(context.CommandName(command).size());
    const int consumed = ConvertHyperlink(context.text, command.start, std::min(command.end, *context.length - 1), nameLength,
                                          command.arguments, *context.token, *context.position, converter, kind, context.htmlPackage,
                                          context.hasVersionNumber);
    // The returned count serves only to detect failure; the input is advanced by the command's own
    // extent.
    if (consumed < 0) return SpanResult::kFailed;
    ConsumeCommand(context, command);
    return SpanResult::kContinue;
}

int ProgramCall(ReadActionContext& context, const ClassifiedCommand& command)
{
    context.macros->CloseCommentBlock(*context.token, *context.position);
    ScopeTextConverter converter(context);
    if (ConvertProgramCall(context.text, command.start, std::min(command.end, *context.length - 1), command.arguments, *context.token,
                           *context.position, converter) < 0) {
        return SpanResult::kFailed;
    }
    ConsumeCommand(context, command);
    return SpanResult::kContinue;
}

int Special(ReadActionContext& context, const ClassifiedCommand& command)
{
    const FilterOptions* options = CurrentFilterFile().Options();
    const ArgumentExtent* argument = NthArgument(context, command, '{', 0);
    // A converter supplied with the filter options may rewrite the argument. Without options,
    // converter or argument, or when the converter leaves its output empty, the command is copied
    // unchanged.
    if (options != nullptr && options->convertSpecial != nullptr && argument != nullptr) {
        const std::string_view inside = context.Inside(*argument);
        ByteBuffer input;
        input.Append(inside.data(), static_cast<std::uint32_t>(inside.size()));
        ByteBuffer output;
        options->convertSpecial(options->convertUserData, &input, &output, static_cast<int>(CurrentFilterFile().CodePage()));
        if (output.GetLength() > 0 && output.GetData() != nullptr) {
            // Everything in front of the argument is kept as written, and the converter's output
            // stands for the argument from its start on.
            context.Write(std::string_view(context.text + command.start, static_cast<std::size_t>(argument->start - command.start)));
            context.macros->AppendTokenText(output.GetData(), static_cast<int>(output.GetLength()), *context.token, *context.position,
                                            AppendMode::kBlanks);
            ConsumeCommand(context, command);
            return SpanResult::kContinue;
        }
    }
    return CopyCommand(context, command);
}

// The value of an attribute in an HTML tag text (any case), quotes removed.
TextString AttributeValue(const TextString& tag, const char* name)
{
    // Takes the first occurrence of the name and allows blanks on both sides of "=". 'Type =
    // "text"' gives "text". A name not followed by "=" yields an empty value.
    const int at = tag.FindTextNoCase(name);
    if (at < 0) return {};
    int i = at + static_cast<int>(std::char_traits<char>::length(name));
    const int n = tag.GetLength();
    while (i < n && tag[i] == ' ') ++i;
    if (i >= n || tag[i] != '=') return {};
    ++i;
    while (i < n && tag[i] == ' ') ++i;
    char quote = 0;
    if (i < n && (tag[i] == '"' || tag[i] == '\'')) quote = tag[i++];
    // A quoted value runs to the same kind of quote, an unquoted one to a blank or ">"; either
    // stops at the end of the tag if its closing character is missing.
    const int first = i;
    while (i < n && (quote ? tag[i] != quote : (tag[i] != ' ' && tag[i] != '>'))) ++i;
    return tag.MidCount(first, i - first);
}

int Html(ReadActionContext& context, const ClassifiedCommand& command)
{
    const TextString argument = Trimmed(FirstBraced(context, command));
    // Seven characters are compared so that the blank after the tag name counts: a longer name
    // that merely begins with INPUT does not match.
    if (argument.GetLength() >= 7 && argument.Left(7).CompareNoCase("<INPUT ") == 0) {
        // Each INPUT tag is recorded as a form field, whatever its type; the type only decides
        // whether the command is translated or copied.
        if (context.record != nullptr) context.record->formFields.push_back(argument);
        if (AttributeValue(argument, "Type").CompareNoCase("Text") == 0) { return CopyTranslated(context, command, 0xFFFFFFFFu); }
    }
    return CopyCommand(context, command);
}

// A rule's size the editor's rule can hold: a plain length ("0.5ex",
// "-2 pt") and nothing after it. A multiple of a register
// ("1\linewidth") or an expression stays as written.
bool IsPlainLength(std::string_view text)
{
    // One enclosing pair of braces is allowed, so "{0.5ex}" is judged as "0.5ex".
    if (text.size() >= 2 && IsBracedGroup(text.data(), static_cast<int>(text.size()))) text = text.substr(1, text.size() - 2);
    texunits::Length length;
    // Relies on the order of the unit values: kFil and those after it are refused, those before it
    // are accepted.
    if (!texunits::ReadLength(text, length) || length.unit >= texunits::kFil) return false;
    return text.find_first_not_of(" \t\r\n", length.end) == std::string_view::npos;
}

int Rule(ReadActionContext& context, const ClassifiedCommand& command)
{
    const ArgumentExtent* sizes[3] = {NthArgument(context, command, '[', 0), NthArgument(context, command, '{', 0),
                                      NthArgument(context, command, '{', 1)};
    for (int n = 0; n < 3; ++n) {
        // The raise in brackets (n = 0) may be missing; width and height may not. Any size that is
        // not a plain length has the whole rule copied, before anything is written.
        if (sizes[n] == nullptr ? n > 0 : !IsPlainLength(context.Inside(*sizes[n]))) return CopyCommand(context, command);
    }
    // "\rule[2pt]{1cm}{3pt}" becomes "\RULE{2pt}{1cm}{3pt}". Without a raise the first group is
    // written empty, so width and height keep their places.
    std::string out = "\\RULE{";
    if (const ArgumentExtent* raise = NthArgument(context, command, '[', 0)) {
        std::string_view inside = context.Inside(*raise);
        // The raise gets its braces from the code around it, so its own pair is removed; "[{2pt}]"
        // would otherwise give a doubled group.
        if (inside.size() >= 2 && IsBracedGroup(inside.data(), static_cast<int>(inside.size()))) {
            inside = inside.substr(1, inside.size() - 2);
        }
        out += inside;
    }
    out += "}";
    for (int n = 0; n < 2; ++n) {
        if (const ArgumentExtent* extent = NthArgument(context, command, '{', n)) {
            // Copies the whole extent from start to end, both included, so the groups bring their
            // own braces.
            out.append(context.text + extent->start, static_cast<std::size_t>(extent->end - extent->start + 1));
        }
    }
    context.Write(out);
    ConsumeCommand(context, command);
    return SpanResult::kContinue;
}

int Space(ReadActionContext& context, const ClassifiedCommand& command)
{
    const std::string_view name = context.CommandName(command);
    // The name and what follows it are written in different modes: the name as printable text, a
    // braced argument verbatim.
    context.macros->AppendTokenText(name.data(), static_cast<int>(name.size()), *context.token, *context.position, AppendMode::kPrintable);
    const int from = command.start + static_cast<int>(name.size());
    const int end = std::min(command.end, *context.length - 1);
    if (const ArgumentExtent* argument = NthArgument(context, command, '{', 0)) {
        context.macros->AppendTokenText(context.text + argument->start, argument->end - argument->start + 1, *context.token,
                                        *context.position, AppendMode::kVerbatim);
    } else if (end >= from) {
        context.Write(std::string_view(context.text + from, static_cast<std::size_t>(end - from + 1)));
    }
    ConsumeCommand(context, command);
    return SpanResult::kContinue;
}

int Unit(ReadActionContext& context, const ClassifiedCommand& command)
{
    const TextString unit = Trimmed(FirstBraced(context, command));
    // Stays null unless the unit is one of the spellings with a Unicode character of its own:
    // prime (2032), double prime (2033) or the angstrom sign (212B), the last reached from both
    // "\U{c5}" and "\AA". Other units are translated in the normal way.
    const char* form = nullptr;
    if (unit == "'") {
        form = "\\unit{\\U{2032}}";
    } else if (unit == "\"") {
        form = "\\unit{\\U{2033}}";
    } else if (unit == "\\U{c5}" || unit == "\\AA") {
        form = "\\unit{\\U{212b}}";
    }
    if (form == nullptr) return CopyTranslated(context, command, 0xFFFFFFFFu);
    context.Write(form);
    ConsumeCommand(context, command);
    return SpanResult::kContinue;
}

}  // namespace

// ------------------------------------------------------------ floats

OpeningDeclarations ReadOpeningDeclarations(std::string_view text)
{
    // Walks over alignment commands and size runs at the start of the text and stops at the first
    // thing that is neither. For "\QTO{centering}{\centering }\QTR{small}{Table" it finds the
    // commands "\centering\small", one size run at 28 and an end of 40, just before "Table".
    OpeningDeclarations found;
    std::size_t p = 0;
    for (;;) {
        while (p < text.size() && text[p] == ' ') ++p;
        const std::string_view rest = text.substr(p);
        bool matched = false;
        for (const std::string_view name : {"centering", "raggedright", "raggedleft"}) {
            // Kept with the blank that ended it, or without.
            const std::string kept = "\\QTO{" + std::string(name) + "}{\\" + std::string(name);
            if (rest.starts_with(kept + "}") || rest.starts_with(kept + " }")) {
                found.commands += "\\" + std::string(name);
                // The matched prefix guarantees a character at this index: a blank means two
                // characters to skip (" }"), otherwise one.
                p += kept.size() + (rest[kept.size()] == ' ' ? 2 : 1);
                matched = true;
                break;
            }
        }
        if (!matched && rest.starts_with("\\QTR{")) {
            const std::size_t close = rest.find('}', 5);
            bool size = false;
            // The run counts only if its tag is a known font command that sets a size; a run in
            // another font ends the search.
            if (close != std::string_view::npos && close + 1 < rest.size() && rest[close + 1] == '{' &&
                FontCommandCode(rest.data() + 5, static_cast<int>(close - 5), &size) != 0 && size) {
                found.commands += "\\" + std::string(rest.substr(5, close - 5));
                found.sizeRuns.push_back(static_cast<int>(p));
                // Steps past "}{" into the run's text without looking for its end, so declarations
                // nested inside the run are found as well.
                p += close + 2;
                matched = true;
            }
        }
        if (!matched) break;
        // Advanced only after a match, so blanks behind the last declaration are not included.
        found.end = static_cast<int>(p);
    }
    return found;
}

FloatNode& FloatReadState::Open(std::int32_t filePosition)
{
    // Each node is allocated separately, so the returned reference stays valid when further floats
    // make the vector grow, until the node itself is removed.
    nodes.push_back(std::make_unique<FloatNode>());
    nodes.back()->start = filePosition;
    return *nodes.back();
}

void FloatReadState::CloseInnermost()
{
    // Destroys the node, so whatever is needed from it must be taken before. A call with no float
    // open does nothing.
    if (!nodes.empty()) nodes.pop_back();
}

TextString FloatFrameOpening(const char* environmentName, int nameLength, const char* placement, int placementLength)
{
    const std::string_view name = environmentName != nullptr && nameLength > 0
                                      ? std::string_view(environmentName, static_cast<std::size_t>(nameLength))
                                      : std::string_view();
    // The places take four letters or more: "!htbp" keeps all five. A
    // float written without any takes the class's default, which is not
    // "tbp" in every class: none are filled in.
    std::string places = placement != nullptr && placementLength > 0 ? std::string(placement, static_cast<std::size_t>(placementLength))
                                                                     : std::string();
    // Shorter placements are padded with blanks to four and longer ones are not cut. "figure*"
    // with "ht" gives "\FRAME{fht  xF*}" followed by six empty groups and one open brace.
    if (places.size() < 4) places.resize(4, ' ');
    std::string frame = "\\FRAME{f" + places + "x";
    // Any name that does not begin with "figure" counts as a table; a trailing star is recorded in
    // the next place, with a blank otherwise.
    frame += name.starts_with("figure") ? 'F' : 'T';
    frame += name.ends_with("*") ? '*' : ' ';
    frame += "}{}{}{}{}{}{}{";
    return Text(frame);
}

void AddTokenMark(TokenRecord* record, const TextString& name, int kind)
{
    // Marks are optional: without a record they are dropped, so handlers can call this without a
    // test of their own.
    if (record == nullptr) return;
    TokenMark mark;
    mark.text = name;
    mark.kind = kind;
    record->marks.push_back(std::move(mark));
}

bool IsFloatAction(int action)
{
    // This list must agree with the switch in PerformFloatAction, which asks here first: a number
    // added only there would not be reached.
    switch (action) {
    case 38:
    case 47:
    case 48:
    case 54:
    case 61:
    case 62:
    case 63:
    case 91:
    case 101:
    case 102:
    case 103:
    case 108:
    case 109:
    case 118:
    case 119:
    case 122:
    case 124:
    case 125:
    case 126:
    case 127:
    case 128:
    case 129:
    case 131:
    case 132:
    case 133: return true;
    default: return false;
    }
}

int PerformFloatAction(ReadActionContext& context, int action, const ClassifiedCommand& command)
{
    // Answered before the context is checked, so a foreign action is reported as not handled
    // rather than as a failure.
    if (!IsFloatAction(action)) return SpanResult::kNotHandled;
    // The handlers use these pointers without testing them again. The math state, token record and
    // bibliography scheme may be null and are tested where they are used.
    if (context.text == nullptr || context.start == nullptr || context.length == nullptr || context.token == nullptr ||
        context.position == nullptr || context.scanner == nullptr || context.macros == nullptr || context.scopes == nullptr ||
        command.start < 0 || command.start >= *context.length) {
        return SpanResult::kFailed;
    }
    // Only the float's begin, end and caption need the float state; labels can be read without it,
    // as InsideFloat tests for null.
    if ((action == 61 || action == 62 || action == 63) && context.floats == nullptr) { return SpanResult::kFailed; }
    switch (action) {
    case 61: return FloatBegin(context, command);
    case 62: return FloatEnd(context, command);
    case 63: return Caption(context, command);
    case 38: return Label(context, command);
    case 47: return Reference(context, command, FirstBraced(context, command));
    case 48: return Cite(context, command);
    case 91:
        // Only a scheme still at 0 is changed; one that already has another value is kept.
        if (context.bibliographyScheme != nullptr && *context.bibliographyScheme == 0) { *context.bibliographyScheme = 2; }
        context.Write("\\QNOCITE{");
        context.Write(BareName(context, command));
        context.Write("}{");
        context.Write(FirstBraced(context, command));
        context.Write("}");
        ConsumeCommand(context, command);
        return SpanResult::kContinue;
    case 102: return Index(context, command, false);
    case 103: return Index(context, command, true);
    // The name is recorded as a mark, while the command itself stays in the text unchanged.
    case 118: AddTokenMark(context.record, Trimmed(FirstBraced(context, command)), kMarkCaptionLabel); return CopyCommand(context, command);
    case 119: return CopyTranslated(context, command, 0xFFFFFFFFu);
    case 124: return Link(context, command, LinkKind::kHyperref);
    case 125: return Link(context, command, LinkKind::kHref);
    case 126: return Link(context, command, LinkKind::kHyperlink);
    case 131: return Link(context, command, LinkKind::kQhyperref);
    case 127: return Target(context, command, true);
    case 128: return Target(context, command, false);
    case 129: return ProgramCall(context, command);
    case 108: return Special(context, command);
    case 109: return Html(context, command);
    case 54: return CopyCommand(context, command);
    case 132:
        // Kept as written: as a TeX button it came back wrapped in
        // its expansion lines, which grew on every save. Before a letter
        // ("kris\@diku.dk", where "@" is no letter) it is kept as a command
        // of its own: the letters after it are text, not part of a name.
        if (command.start + 2 < *context.length && std::isalpha(static_cast<unsigned char>(context.text[command.start + 2])))
            context.Write("\\QTO{@}{\\@}");
        else context.Write("\\@");
        // Exactly the two characters "\@" are consumed, whatever the command's extent says, so the
        // letters behind them are read as text.
        context.Consume(command.start + 2);
        return SpanResult::kContinue;
    case 101: return Rule(context, command);
    case 133: return Space(context, command);
    case 122: return Unit(context, command);
    default: return SpanResult::kNotHandled;
    }
}
