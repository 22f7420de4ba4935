#include "math/MathParts.h"

#include <algorithm>
#include <string_view>

#include "ByteBuffer.h"
#include "DrawFacade.h"
#include "ListNode.h"
#include "NodeFactory.h"
#include "TextDrawState.h"
#include "TextRun.h"
#include "FontMetricIds.h"

namespace mathparts {

std::unique_ptr<ListNode> NewPart(std::int32_t kind, std::uint16_t style, DocumentContext* context)
{
    std::unique_ptr<ListNode> part = MakeListOfKind(kind, style, context, nullptr);
    part->SetArgument(style);
    return part;
}

std::unique_ptr<ListNode> ClonePart(const ListNode* part, DocumentContext* context)
{
    if (!part) return nullptr;
    std::unique_ptr<Element> clone = part->Clone(context);
    if (auto* list = dynamic_cast<ListNode*>(clone.get())) {
        clone.release();
        return std::unique_ptr<ListNode>(list);
    }
    return nullptr;
}

namespace {

// A character that stands alone as a script's part without braces: a
// letter, a digit or a sign that TeX reads as one token.
bool StandsBare(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    for (const char sign : std::string_view("=+-*/<>()[].,;:!?|@")) {
        if (c == sign) return true;
    }
    return false;
}


int ModeOfStyle(std::uint16_t style)
{
    if (!(style & 2)) return 0;
    return (style >> 8) < 3 ? 2 : 1;
}

// Moves the children of from to the end of to.
void AppendChildren(ListNode& to, ListNode& from, DocumentContext* context)
{
    while (from.ChildCount() > 0) {
        Element* child = from.ChildAt(1);
        if (!from.RemoveChild(1, false, false)) break;
        if (!to.InsertChild(child, to.ChildCount() + 1, context)) {
            delete child;
            break;
        }
    }
}

// The position of the next character that is not a blank.
int SkipBlanks(const TextRun& scanner)
{
    int at = scanner.Position();
    while (at < scanner.Length() && scanner.Text()[at] == ' ') ++at;
    return at;
}

// The byte length of the one character that forms a script's part when no
// brace opens it: a letter, digit or sign (one UTF-8 sequence); 0 when a
// group, a command or nothing follows (the reader takes those as they are).
int SingleCharacterArgument(const TextRun& scanner)
{
    const int at = SkipBlanks(scanner);
    if (at >= scanner.Length()) return 0;
    const auto c = static_cast<unsigned char>(scanner.Text()[at]);
    if (c == '{' || c == '}' || c == '\\' || c == '$' || c == '_' || c == '^' || c == '%' || c < 0x20) return 0;
    int length = 1;
    if (c >= 0xC0) length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    return at + length <= scanner.Length() ? length : 0;
}

}  // namespace

std::uint16_t ReadArgumentPart(ListNode& part, DocumentContext* context, std::uint16_t style, TextRun& scanner)
{
    const bool sequence = ScannerReadsSequence(scanner);
    SetScannerReadsSequence(scanner, false);
    std::uint16_t answer = kReadOk;
    // A token the scanner already holds is read as it stands.
    const int single = scanner.Token().consumed ? SingleCharacterArgument(scanner) : 0;
    if (single > 0) {
        const int at = SkipBlanks(scanner);
        TextRun one(scanner.Text() + at, single, scanner.Tags());
        one.SetMathMode(scanner.MathMode());
        SetScannerReadsSequence(one, false);
        answer = part.ReadContent(context, style, &one);
        if (answer == kReadEndOfText) answer = kReadOk;
        scanner.SetPosition(at + single);
    } else {
        answer = part.ReadContent(context, style, &scanner);
    }
    SetScannerReadsSequence(scanner, sequence);
    return answer;
}

std::int32_t ReadScriptParts(DocumentContext* context, std::uint16_t partStyle, TextRun& scanner, std::unique_ptr<ListNode>& lower,
                             std::unique_ptr<ListNode>& upper, bool allowLimits)
{
    std::int32_t limits = 0;
    bool first = true;
    const bool sequence = ScannerReadsSequence(scanner);
    const int outerMode = scanner.MathMode();
    for (;;) {
        // In running text a blank after a part is the word space that
        // follows the script (a tree's node label "NP_i [" lost it), not a
        // blank before another part.
        if (!first && outerMode == 0 && scanner.Position() < scanner.Length() && scanner.Text()[scanner.Position()] == ' ') break;
        scanner.SetMathMode(ModeOfStyle(partStyle));
        const int kind = scanner.Next();
        TextToken& token = scanner.Token();
        if (first && allowLimits && kind == kTokCommand && (token.command == kLimitsAboveCode || token.command == kLimitsBesideCode)) {
            token.consumed = 1;
            limits = token.command == kLimitsAboveCode ? 1 : 2;
            first = false;
            continue;
        }
        first = false;
        if (kind != kTokSubscript && kind != kTokSuperscript) break;
        token.consumed = 1;
        const bool sub = kind == kTokSubscript;
        std::unique_ptr<ListNode> read = NewPart(sub ? kKindSub : kKindSuper, partStyle, context);
        SetScannerReadsSequence(scanner, false);
        const int before = scanner.Position();
        std::uint16_t answer = kReadOk;
        const int single = SingleCharacterArgument(scanner);
        if (single > 0) {
            // A part without braces is one character, as in TeX ("x_ij" is
            // x_{i}j): the word reader would take the whole word.
            const int at = SkipBlanks(scanner);
            TextRun one(scanner.Text() + at, single, scanner.Tags());
            one.SetMathMode(ModeOfStyle(partStyle));
            SetScannerReadsSequence(one, false);
            answer = read->ReadContent(context, partStyle, &one);
            if (answer == kReadEndOfText) answer = kReadOk;
            scanner.SetPosition(at + single);
        } else {
            answer = read->ReadContent(context, partStyle, &scanner);
        }
        SetScannerReadsSequence(scanner, sequence);
        // Nothing read (the text ends, or a closing brace follows) is as
        // broken as a part that cannot be read.
        const bool broken = answer != kReadOk || (read->ChildCount() == 0 && scanner.Position() == before);
        std::unique_ptr<ListNode>& part = sub ? lower : upper;
        if (!part) {
            part = std::move(read);
        } else {
            AppendChildren(*part, *read, context);
        }
        if (broken) {
            // A closing brace that ended the part belongs to the reader
            // around it.
            if (answer == kReadGroupEnd || answer == kReadMathEnd) { token.consumed = 0; }
            return kScriptReadError;
        }
    }
    return limits;
}

void WriteScriptParts(ByteBuffer& buffer, TextWriterState& state, ListNode* lower, ListNode* upper, bool inText)
{
    auto write = [&](ListNode* part, const char* open, std::int32_t bareKind) {
        if (!part) return;
        if (inText && part->ChildCount() == 1) {
            ByteBuffer one;
            TextWriterState oneState = state;
            oneState.first = 0;
            part->GetRangeText(one, oneState, nullptr, nullptr);
            if (one.GetLength() == 1 && StandsBare(one.GetData()[0])) {
                buffer.AppendByte(static_cast<std::uint8_t>(open[0]));
                buffer.AppendByte(one.GetData()[0]);
                state = oneState;
                return;
            }
        }
        const bool bare = part->ChildCount() == 1 && part->PeekChild(1)->Kind() == bareKind;
        if (!bare) buffer.AppendText(open);
        if (!part->IsEmpty()) {
            state.first = 0;
            part->GetRangeText(buffer, state, nullptr, nullptr);
        }
        if (!bare) buffer.AppendByte('}');
    };
    write(lower, "_{", kKindMlSub);
    write(upper, "^{", kKindMlSuper);
}

std::int32_t FontMetric(TextDrawState* state, int id)
{
    if (!state || !state->Facade()) return 0;
    state->RealizeFont();
    return state->Facade()->FontMetric(state->Key(), state->Font(), id);
}

ScriptPlacement PlaceScripts(Extent& box, const Extent* lower, const Extent* upper, TextDrawState* state, std::int32_t italic)
{
    ScriptPlacement out;
    const std::int32_t rule = std::max<std::int32_t>(FontMetric(state, fontmetric::kRuleThickness), 1);
    const std::int32_t xHeight = FontMetric(state, fontmetric::kXHeight);
    std::int32_t down = 0, up = 0;
    if (lower) down = std::max(FontMetric(state, fontmetric::kLowerLimitGap), lower->height - xHeight * 4 / 5);
    if (upper) up = std::max(FontMetric(state, fontmetric::kUpperLimitGap), upper->depth + xHeight / 4);
    if (lower && upper) {
        // The two parts keep four rule thicknesses between them.
        const std::int32_t gap = (up - upper->depth) - (lower->height - down);
        if (gap < 4 * rule) down += 4 * rule - gap;
    }
    const std::int32_t x = box.width;
    std::int32_t width = 0;
    if (lower) {
        out.lower = {x, down};
        box.depth = std::max(box.depth, down + lower->depth);
        box.height = std::max(box.height, lower->height - down);
        width = std::max(width, lower->width);
    }
    if (upper) {
        out.upper = {x + italic, -up};
        box.height = std::max(box.height, up + upper->height);
        box.depth = std::max(box.depth, upper->depth - up);
        width = std::max(width, italic + upper->width);
    }
    box.width += width;
    return out;
}

}  // namespace mathparts
