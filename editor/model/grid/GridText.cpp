/*
 * Scans and splits the native text of grids, and looks up font metrics for their measuring. The
 * scanners work on a pointer and an explicit length, and the group and field scans step over a
 * backslash together with its next byte, so an escaped brace or comma never counts as structure.
 * No function keeps state between calls; ReadNumber hands its place back through pos.
 */
#include "grid/GridText.h"

#include "ByteBuffer.h"
#include "DrawFacade.h"
#include "TextDrawState.h"
#include "TextString.h"
#include "text/ObjectText.h"

namespace gridtext {

void AppendCode(ByteBuffer& out, char16_t code) { objtext::AppendControlWord(out, code); }

void Append(ByteBuffer& out, const std::string& text)
{
    if (!text.empty()) out.Append(text.data(), static_cast<std::uint32_t>(text.size()));
}

int FindClose(const char* text, int length, int open, char opener, char closer)
{
    int depth = 0;  // brace depth inside the group
    for (int i = open + 1; i < length; ++i) {
        const char c = text[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            // With another closer, such as "]", a stray "}" at depth 0 is passed over. In
            // "[a{]}b]" the "]" at 3 lies at depth 1, so the result is 6.
            if (depth == 0 && closer == '}') return i;
            if (depth > 0) --depth;
        } else if (c == closer && depth == 0) {
            return i;
        }
        (void)opener;
    }
    return -1;
}

void EdgeBlanks(const char* text, int length, std::string& lead, std::string& trail)
{
    lead.clear();
    trail.clear();
    if (!text || length <= 0) return;
    auto blank = [&](int i) { return static_cast<unsigned char>(text[i]) < '!'; };
    int first = 0;
    while (first < length && blank(first)) ++first;
    lead.assign(text, static_cast<std::size_t>(first));
    if (first == length) return;
    int last = length;
    while (last > first && blank(last - 1)) --last;
    int slashes = 0;
    while (last - 1 - slashes >= first && text[last - 1 - slashes] == '\\') ++slashes;
    // An odd run of backslashes means the last one escapes the first blank: "a\" and two blanks
    // leave one blank in trail.
    if (slashes % 2 == 1 && last < length) ++last;
    trail.assign(text + last, static_cast<std::size_t>(length - last));
}

std::vector<std::string> SplitFields(const char* text, int length)
{
    // Starting with one field makes empty text yield one empty field.
    std::vector<std::string> fields(1);
    int depth = 0;
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < length) {
            fields.back().push_back(c);
            fields.back().push_back(text[++i]);
            continue;
        }
        if (c == '{') ++depth;
        if (c == '}' && depth > 0) --depth;
        if (c == ',' && depth == 0) {
            fields.emplace_back();
            continue;
        }
        fields.back().push_back(c);
    }
    return fields;
}

std::u16string Widen(const std::string& text)
{
    const std::u16string wide = objtext::Widen(TextString(text.c_str(), static_cast<int>(text.size())));
    return wide;
}

std::int32_t FontMetric(TextDrawState* state, int id)
{
    if (!state || !state->Facade()) return 0;
    state->RealizeFont();
    return state->Facade()->FontMetric(state->Key(), state->Font(), id);
}

int ReadNumber(const char* text, int length, int& pos)
{
    while (pos < length && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    // On -1, pos has still moved past the blanks.
    if (pos >= length || text[pos] < '0' || text[pos] > '9') return -1;
    long value = 0;
    while (pos < length && text[pos] >= '0' && text[pos] <= '9') {
        // Stops growing at seven digits to avoid overflow, while pos passes the rest: "123456789"
        // gives 1234567.
        if (value < 1000000) value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return static_cast<int>(value);
}

}  // namespace gridtext
