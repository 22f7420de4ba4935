/*
 * Converts between native text, character codes, 16-bit units and node lists for the inline
 * objects. The two group readers scan from an opener, keep a nesting depth and move the caller's
 * position only when the group closes; they differ in what hides a brace. MarkBracesInComments
 * uses the stricter reader to decide whether a body needs marks, then walks it with the skipping
 * rules of the other. ParseMarkup and ListText go in opposite directions between text and a list.
 * No state is kept between calls.
 */
#include "text/ObjectText.h"

#include <cstring>
#include "AsciiText.h"
#include "CountedBlocks.h"

#include "DocumentContext.h"
#include "DrawFacade.h"
#include "EditContext.h"
#include "Element.h"
#include "ListNode.h"
#include "MarkupText.h"
#include "TextConvert.h"
#include "TextDrawState.h"
#include "TextRun.h"

namespace objtext {

namespace {

using asciitext::IsBlank;
using asciitext::IsHexDigit;


}  // namespace

int AppendControlWord(ByteBuffer& out, char16_t code)
{
    const std::uint32_t before = out.GetLength();
    const TextString name = ControlWordOf(code);
    if (!name.IsEmpty()) {
        out.AppendByte('\\');
        out.AppendText(name.c_str());
    } else {
        AppendUtf8(out, code);
    }
    // The answer is the growth of the buffer, so it covers both branches: a table name "alpha"
    // gives 6 bytes with its backslash, while a plain character counts its UTF-8 bytes.
    return static_cast<int>(out.GetLength() - before);
}

TextString ControlWordOf(char16_t code)
{
    TextString name;
    int font = 0;
    if (!GetMarkupServices().CharToEntry(code, &name, font)) return TextString();
    return name;
}

std::uint16_t CodeOfName(const char* name, int length)
{
    if (!name || length <= 0) return 0;
    int font = 0;
    return GetMarkupServices().NameToChar(name, length, font);
}

void Append(ByteBuffer& out, const TextString& text)
{
    if (text.GetLength() > 0) out.Append(text.c_str(), static_cast<std::uint32_t>(text.GetLength()));
}

void Append(ByteBuffer& out, const char* text)
{
    if (text) out.AppendText(text);
}

bool ReadBracedArgument(const char* text, int length, int& pos, TextString& out, bool urlMode, bool allowBracket)
{
    if (!text || pos < 0) return false;
    // The scan runs on a copy, so pos stays where it was on each false return.
    int p = pos;
    while (p < length && IsBlank(text[p])) ++p;
    if (p >= length) return false;
    const char open = text[p];
    if (open != '{' && !(allowBracket && open == '[')) return false;
    const bool brackets = open == '[';
    int depth = 0;
    for (int q = p; q < length; ++q) {
        const char c = text[q];
        if (c == '\\') {
            // A counted block is stepped over whole, so braces inside it leave the depth alone. An
            // end before q means that no block starts here.
            if (const int end = CountedBlockEnd(text, length, q); end >= q) {
                q = end;
                continue;
            }
            // "\verb" keeps its delimited argument whole. Followed by a
            // brace it is a command's argument (\cmd{\verb}), where TeX
            // reads it as a control word only; nor does its text run past
            // the end of its line.
            if (q + 5 < length && std::strncmp(text + q + 1, "verb", 4) == 0 &&
                !((text[q + 5] >= 'a' && text[q + 5] <= 'z') || (text[q + 5] >= 'A' && text[q + 5] <= 'Z'))) {
                // The letter test above keeps longer words such as \verbatim out. In \verb|}| the
                // delimiter is the bar at q + 5 and q jumps to the second bar, so the brace
                // between them is not counted. If no second delimiter stands on the line, the
                // backslash is handled as an ordinary escape below.
                int r = q + 5;
                if (r < length && text[r] == '*') ++r;
                if (r < length && text[r] != '{' && text[r] != '}') {
                    const char delimiter = text[r];
                    int s = r + 1;
                    while (s < length && text[s] != delimiter && text[s] != '\n') ++s;
                    if (s < length && text[s] == delimiter) {
                        q = s;
                        continue;
                    }
                }
            }
            ++q;  // the escaped character never counts
            continue;
        }
        if (c == '%') {
            // In URL mode %7D is three characters of the address, so q skips its two digits.
            // Otherwise the comment runs up to the line end, and a closer inside it cannot end the
            // group.
            if (urlMode && q + 2 < length && IsHexDigit(text[q + 1]) && IsHexDigit(text[q + 2])) {
                q += 2;
                continue;
            }
            while (q < length && text[q] != '\n') ++q;
            continue;
        }
        const bool opens = c == '{' || (brackets && c == '[');
        const bool closes = c == '}' || (brackets && c == ']');
        if (opens) ++depth;
        // For {a{b}c} the depth goes 1, 2, 1, 0; the last brace is at offset 6, so out is the 5
        // bytes a{b}c and pos becomes 7.
        if (closes && --depth == 0) {
            out = TextString(text + p + 1, q - p - 1);
            pos = q + 1;
            return true;
        }
    }
    return false;
}

bool ReadMarkedBracedArgument(const char* text, int length, int& pos, TextString& out)
{
    if (!text || pos < 0) return false;
    int p = pos;
    while (p < length && IsBlank(text[p])) ++p;
    if (p >= length || text[p] != '{') return false;
    int depth = 0;
    for (int q = p; q < length; ++q) {
        const char c = text[q];
        if (c == '\\') {
            // Unlike ReadBracedArgument, this reader has no case for \verb or for a comment sign,
            // so braces in either are counted.
            if (const int end = CountedBlockEnd(text, length, q); end >= q) q = end;
            else ++q;
            continue;
        }
        if (c == '{') ++depth;
        if (c == '}' && --depth == 0) {
            out = TextString(text + p + 1, q - p - 1);
            pos = q + 1;
            return true;
        }
    }
    return false;
}

TextString MarkBracesInComments(const TextString& tex)
{
    const char* text = tex.c_str();
    const int length = tex.GetLength();
    // A body whose braces pair up counting every one is written as it is.
    {
        // Wrapping the body in one more pair tests the whole of it: the group must end exactly at
        // the last byte. For "a}b{c" the wrapped text closes after 3 of 7 bytes, so equal numbers
        // of braces alone do not pass.
        const std::string wrapped = "{" + tex.str() + "}";
        int end = 0;
        TextString inner;
        if (ReadMarkedBracedArgument(wrapped.c_str(), static_cast<int>(wrapped.size()), end, inner) &&
            end == static_cast<int>(wrapped.size()))
            return tex;
    }
    std::string out;
    bool marked = false;
    for (int q = 0; q < length; ++q) {
        const char c = text[q];
        if (c == '\\') {
            // Read as the reader of a braced argument reads it: counted
            // blocks and \verb's text whole, else the escaped character.
            int end = CountedBlockEnd(text, length, q);
            if (end < q && q + 5 < length && std::strncmp(text + q + 1, "verb", 4) == 0 &&
                !((text[q + 5] >= 'a' && text[q + 5] <= 'z') || (text[q + 5] >= 'A' && text[q + 5] <= 'Z'))) {
                int r = q + 5;
                if (r < length && text[r] == '*') ++r;
                if (r < length && text[r] != '{' && text[r] != '}') {
                    int s = r + 1;
                    while (s < length && text[s] != text[r] && text[s] != '\n') ++s;
                    if (s < length && text[s] == text[r]) end = s;
                }
            }
            // With no block or \verb text found, the backslash and the character after it are
            // copied together. The limit keeps a backslash at the very end from reading past the
            // text.
            if (end < q) end = std::min(q + 1, length - 1);
            out.append(text + q, static_cast<std::size_t>(end - q + 1));
            q = end;
            continue;
        }
        if (c == '%') {
            for (; q < length && text[q] != '\n'; ++q) {
                if (text[q] == '\\' && q + 6 <= length &&
                    (std::strncmp(text + q, "\\QOB{}", 6) == 0 || std::strncmp(text + q, "\\QCB{}", 6) == 0)) {
                    // Marked before: kept.
                    out.append(text + q, 6);
                    // A mark is 6 bytes; 5 are skipped here and the loop adds the last. Without
                    // this check the mark's own braces would be marked again on a second pass.
                    q += 5;
                } else if (text[q] == '{' || text[q] == '}') {
                    out += text[q] == '{' ? "\\QOB{}" : "\\QCB{}";
                    marked = true;
                } else {
                    out += text[q];
                }
            }
            // The inner loop stops on the line break without copying it, so it is added here; the
            // outer loop then moves past it.
            if (q < length) out += text[q];
            continue;
        }
        out += c;
    }
    // A body that failed the test above but has no unmarked brace in a comment is returned
    // unchanged.
    return marked ? TextString(out.data(), static_cast<int>(out.size())) : tex;
}

bool ReadBracedArgument(TextRun& scanner, TextString& out, bool urlMode, bool allowBracket)
{
    int pos = scanner.Position();
    if (!ReadBracedArgument(scanner.Text(), scanner.Length(), pos, out, urlMode, allowBracket)) return false;
    // The scanner moves only after a complete group, so a caller can try another reading from the
    // same place after a false answer.
    scanner.SetPosition(pos);
    return true;
}

TextString UiText(unsigned id, const char* fallback)
{
    TextString text;
    // A string that loads but is empty also gives way to the fallback.
    if (LoadResText(text, id) && !text.IsEmpty()) return text;
    return TextString(fallback);
}

std::u16string Widen(const TextString& text)
{
    std::u16string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.c_str());
    const int n = text.GetLength();
    for (int i = 0; i < n;) {
        const unsigned char c = s[i];
        // Sequences are joined only when their following bytes are present and have the form
        // 10xxxxxx. E2 82 AC gives 0x2000 + 0x80 + 0x2C = 0x20AC, and C3 A9 gives 0xC0 + 0x29 =
        // 0xE9. A byte that starts no such sequence becomes a unit of its own value, so the scan
        // always advances.
        if (c >= 0xE0 && i + 2 < n && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80) {
            out.push_back(static_cast<char16_t>(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F)));
            i += 3;
        } else if (c >= 0xC0 && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
            out.push_back(static_cast<char16_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F)));
            i += 2;
        } else {
            out.push_back(static_cast<char16_t>(c));
            ++i;
        }
    }
    return out;
}

void MeasureLabel(TextDrawState& state, const TextString& text, DrawExtent& out)
{
    // The extent is reset before the early return, so empty text or a state without a facade
    // yields a default extent and not the caller's old one.
    out = DrawExtent{};
    state.RealizeFont();
    DrawFacade* facade = state.Facade();
    if (!facade || text.IsEmpty()) return;
    const std::u16string wide = Widen(text);
    facade->DrawTextClipped(out, state.Key(), state.Font(), wide.data(), static_cast<int>(wide.size()), nullptr);
}

// The conversion to the base class needs the full type of DocumentContext, which the header only
// declares. A null context stays null.
EditContext* AsEditContext(DocumentContext* context) { return context; }

std::int32_t Notify(DocumentContext* context, std::int32_t type, std::int32_t code, void* item, void* extra)
{
    return NotifyContextChange(AsEditContext(context), type, code, item, extra);
}

std::unique_ptr<Element> ParseMarkup(const TextString& text, DocumentContext* context, std::uint16_t argument, TextRun* like)
{
    if (text.IsEmpty()) return nullptr;
    std::unique_ptr<ListNode> list = MakeListOfKind(kKindList, argument, context, nullptr);
    if (!list) return nullptr;
    // The run given as like lends only its tags; its text and position are not touched.
    TextRun stream(text.c_str(), text.GetLength(), like ? like->Tags() : nullptr);
    list->ReadContent(context, argument, &stream);
    if (list->IsEmpty()) return nullptr;
    return list;
}

TextString ListText(Element* list, bool mathDollars)
{
    if (!list) return TextString();
    ByteBuffer buffer;
    TextWriterState state;
    state.taggedRun = 1;
    state.math = 1;
    // The dollars are written even around an empty list, which then gives "$$"; a null list has
    // already returned empty text.
    if (mathDollars) buffer.AppendByte('$');
    if (!list->IsEmpty()) list->GetRangeText(buffer, state, nullptr, nullptr);
    if (mathDollars) buffer.AppendByte('$');
    if (buffer.GetLength() == 0) return TextString();
    return TextString(buffer.GetData(), static_cast<int>(buffer.GetLength()));
}

}  // namespace objtext
