#include "DocumentClassSpec.h"

#include <algorithm>
#include <cstring>

#include "FilterInfo.h"
#include "MarkupText.h"

namespace {

// DocumentProperties.cpp uses the same slot numbers and leaves slots 3, 4 and 25 to WriteClassLine
// when it holds a spec, so the two sets must agree.
constexpr int kSlotClassLine = 3;
constexpr int kSlotPackages = 4;
constexpr int kSlotCarried = 25;

bool StartsWith(const char* text, int length, const char* prefix)
{
    const int n = TextLength(prefix);
    return length >= n && std::memcmp(text, prefix, static_cast<std::size_t>(n)) == 0;
}

// Writes the length low byte first, then the bytes: a length of 300 gives 2C 01. The count has 16
// bits, so a text above 65535 bytes is cut to that.
void AppendCounted(ByteBuffer& buffer, const char* text, int length)
{
    const int n = std::min(length, 0xFFFF);
    const std::uint8_t size[2] = {static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>((n >> 8) & 0xFF)};
    buffer.Append(size, 2);
    if (n > 0) buffer.Append(text, static_cast<std::uint32_t>(n));
}

// On success text points into the buffer, without a copy or a closing zero, and position stands
// after it.
bool ReadCounted(const ByteBuffer& buffer, std::uint32_t& position, const char*& text, int& length)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(buffer.GetData());
    // The length is tested first, as GetLength() - 2 would wrap round for a shorter buffer and let
    // nearly any position through.
    if (buffer.GetLength() < 2 || position > buffer.GetLength() - 2) return false;
    length = data[position] | (data[position + 1] << 8);
    position += 2;
    if (static_cast<std::uint32_t>(length) > buffer.GetLength() - position) return false;
    text = buffer.GetData() + position;
    position += static_cast<std::uint32_t>(length);
    return true;
}

}  // namespace

DocumentClassSpec& DocumentClassSpec::operator=(const DocumentClassSpec& other)
{
    // Copy uses memcpy on the fixed fields, which must not be given the same memory as source and
    // target.
    if (this != &other) Copy(other);
    return *this;
}

void DocumentClassSpec::Init()
{
    kind_ = kKindClass;
    carried_.Empty();
    marker_[0] = '\0';
    className_[0] = '\0';
    release_[0] = '\0';
    options_.Empty();
    packages_.Empty();
    for (TextString& text : extra_) text.Empty();
    hyperref_ = 0;
}

void DocumentClassSpec::Free() { Init(); }

void DocumentClassSpec::Copy(const DocumentClassSpec& other)
{
    kind_ = other.kind_;
    carried_ = other.carried_;
    std::memcpy(marker_, other.marker_, sizeof marker_);
    std::memcpy(className_, other.className_, sizeof className_);
    std::memcpy(release_, other.release_, sizeof release_);
    options_ = other.options_;
    packages_ = other.packages_;
    for (int i = 0; i < 3; ++i) extra_[i] = other.extra_[i];
    hyperref_ = other.hyperref_;
}

// Copies at most size - 1 bytes and closes with a zero: 12 characters for the marker of size 10
// leave 9. Null text or a length below 1 gives an empty field.
void DocumentClassSpec::SetField(char* field, int size, const char* text, int length)
{
    const int n = text ? std::max(0, std::min(length, size - 1)) : 0;
    if (n > 0) std::memcpy(field, text, static_cast<std::size_t>(n));
    field[n] = '\0';
}

void DocumentClassSpec::FromText(const char* text)
{
    Init();
    Parse(text, 0);
}

void DocumentClassSpec::FromFilterInfo(const FilterInfo& info)
{
    // Parse leaves the carried text, the packages and the dialog texts alone, so without Init they
    // would survive from the earlier content.
    Init();
    const char* line = info.Text(kSlotClassLine);
    // A slot's value is the length of its text. strnlen stops at that count or at a zero, and a
    // negative count is raised to 0 first, since as size_t it would be huge.
    Parse(line
              ? TextString(line, static_cast<int>(strnlen(line, static_cast<std::size_t>(std::max(0, info.Value(kSlotClassLine)))))).c_str()
              : "",
          0);
    if (const char* carried = info.Text(kSlotCarried))
        carried_ = TextString(carried, static_cast<int>(strnlen(carried, static_cast<std::size_t>(std::max(0, info.Value(kSlotCarried))))));
    if (const char* packages = info.Text(kSlotPackages))
        ParsePackages(packages, static_cast<int>(strnlen(packages, static_cast<std::size_t>(std::max(0, info.Value(kSlotPackages))))));
}

// Example: \documentclass[qq1,12pt]{article}[v2] gives kind 2, marker qq1, options 12pt, class
// article and release v2. The packages are left as they are.
void DocumentClassSpec::Parse(const char* text, int kind)
{
    if (text == nullptr) text = "";
    const int length = TextLength(text);
    if (kind != 0) kind_ = static_cast<std::int16_t>(kind);
    else kind_ = std::strstr(text, "\\documentclass") ? kKindClass : kKindStyle;
    marker_[0] = '\0';
    className_[0] = '\0';
    release_[0] = '\0';
    options_.Empty();

    // Up to the first "}": the last "[", the last "]" and the last "{".
    int openBracket = -1;
    int closeBracket = -1;
    int openBrace = -1;
    int closeBrace = -1;
    // Stopping at the first } keeps the brackets after the class name out of the options; they are
    // looked for separately below.
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '}') {
            closeBrace = i;
            break;
        }
        if (c == '[') openBracket = i;
        else if (c == ']') closeBracket = i;
        else if (c == '{') openBrace = i;
    }

    if (openBrace < 0) {
        SetField(className_, kClassNameSize, text, length);
    } else {
        // A "{" without its "}" names the class by the rest of the line.
        const int nameEnd = closeBrace >= 0 ? closeBrace : length;
        SetField(className_, kClassNameSize, text + openBrace + 1, nameEnd - openBrace - 1);
        if (closeBrace >= 0) {
            const char* release = std::strchr(text + closeBrace + 1, '[');
            const char* releaseEnd = release ? std::strchr(release + 1, ']') : nullptr;
            if (release && releaseEnd) SetField(release_, kReleaseSize, release + 1, static_cast<int>(releaseEnd - release - 1));
        }
    }
    if (openBracket >= 0 && closeBracket > openBracket) ParseOptions(text + openBracket + 1, closeBracket - openBracket - 1, false);
    UpdateHyperref();
}

// Moves a single marker out of the options: qq1,12pt,,twoside gives marker qq1 and options
// 12pt,twoside. With no marker, with a second one or with keepMarkers set, the text is kept whole,
// empty segments included, and the marker stays empty.
void DocumentClassSpec::ParseOptions(const char* text, int length, bool keepMarkers)
{
    marker_[0] = '\0';
    if (text == nullptr || length <= 0) {
        options_.Empty();
        UpdateHyperref();
        return;
    }
    TextString collected;
    int markers = 0;
    int start = 0;
    while (start < length) {
        int end = start;
        while (end < length && text[end] != ',') ++end;
        const char* segment = text + start;
        const int segmentLength = end - start;
        start = end + 1;
        if (segmentLength == 0) continue;
        const bool isMarker = !keepMarkers && (StartsWith(segment, segmentLength, "qq") || StartsWith(segment, segmentLength, "lwz20"));
        if (isMarker) {
            if (++markers > 1) break;
            int n = 0;
            while (n < segmentLength && static_cast<unsigned char>(segment[n]) >= '!') ++n;
            SetField(marker_, kMarkerSize, segment, n);
            continue;
        }
        if (!collected.IsEmpty()) collected += ',';
        collected.AppendBytes(segmentLength, segment);
    }
    if (markers == 1) {
        options_ = collected;
    } else {
        marker_[0] = '\0';
        options_ = TextString(text, length);
    }
    UpdateHyperref();
}

void DocumentClassSpec::ParsePackages(const char* text, int length)
{
    packages_.Empty();
    const char* cursor = text;
    int left = text ? length : 0;
    while (left > 0) {
        const char* start = cursor;
        int at = 0;
        while (at < left && cursor[at] != '[' && cursor[at] != '{') ++at;
        if (at >= left) break;
        TextString options;
        TextString name;
        if (cursor[at] == '[') {
            ReadGroup(cursor, left, &options, false);
            left -= static_cast<int>(cursor - start);
            const char* afterOptions = cursor;
            // The name group must follow the options.
            int skip = 0;
            while (skip < left && cursor[skip] != '{' && cursor[skip] != '[' && cursor[skip] != '\\') ++skip;
            // Options count only when a name group comes before the next [ or backslash. Otherwise
            // they are dropped and the search goes on from here, so they cannot attach to the name
            // of the next command.
            if (skip >= left || cursor[skip] != '{') continue;
            ReadGroup(cursor, left, &name, false);
            left -= static_cast<int>(cursor - afterOptions);
        } else {
            ReadGroup(cursor, left, &name, false);
            left -= static_cast<int>(cursor - start);
        }
        if (name.IsEmpty()) continue;
        if (!packages_.IsEmpty()) packages_ += ';';
        if (!options.IsEmpty()) {
            packages_ += '[';
            packages_ += options;
            packages_ += ']';
        }
        packages_ += '{';
        packages_ += name;
        packages_ += '}';
    }
    UpdateHyperref();
}

// The braces in {hyperref} make the package test match a whole name, whereas hyper may stand
// anywhere in the options.
void DocumentClassSpec::UpdateHyperref()
{
    if (std::strcmp(className_, "stylesmithbase") == 0 && options_.FindText("hyper") >= 0) hyperref_ = 1;
    else hyperref_ = packages_.FindText("{hyperref}") >= 0 ? 1 : 0;
}

void DocumentClassSpec::WriteClassLine(FilterInfo& info) const
{
    TextString line = kind_ == kKindClass ? "\\documentclass" : "\\documentstyle";
    // The marker is written last: options 12pt and marker qq1 give [12pt,qq1]. With both empty the
    // brackets are left out.
    if (marker_[0] != '\0' || !options_.IsEmpty()) {
        line += '[';
        line += options_;
        if (marker_[0] != '\0' && !options_.IsEmpty()) line += ',';
        line += marker_;
        line += ']';
    }
    line += '{';
    line += className_;
    line += '}';
    info.SetText(kSlotClassLine, line.c_str(), line.GetLength());
    if (!carried_.IsEmpty()) info.SetText(kSlotCarried, carried_.c_str(), carried_.GetLength());
    if (packages_.IsEmpty()) {
        info.SetText(kSlotPackages, nullptr, 0);
    } else {
        TextString list;
        WriteList(list, "\\usepackage", "\r\n");
        info.SetText(kSlotPackages, list.c_str(), list.GetLength());
    }
}

// Cuts the list at a ; outside brackets and braces: [a;b]{x};{y} is two items, not three.
void DocumentClassSpec::WriteList(TextString& out, const char* prefix, const char* separator) const
{
    out.Empty();
    int depth = 0;
    int start = 0;
    const int length = packages_.GetLength();
    // Runs one step past the end, where an assumed ; closes the last item even if a bracket in it
    // is still open.
    for (int i = 0; i <= length; ++i) {
        const char c = i < length ? packages_[i] : ';';
        if (c == '[' || c == '{') ++depth;
        else if ((c == ']' || c == '}') && depth > 0) --depth;
        if (c != ';' || (depth > 0 && i < length)) continue;
        if (i > start) {
            if (!out.IsEmpty()) out += separator;
            out += prefix;
            out += packages_.MidCount(start, i - start);
        }
        start = i + 1;
    }
}

TextString DocumentClassSpec::Text(int part) const
{
    switch (part) {
    case 0: return carried_;
    case 1: return TextString(marker_);
    case 2: return TextString(className_);
    case 3: return options_;
    case 4: return TextString(release_);
    case 5: return packages_;
    case 6:
    case 7:
    case 8: return extra_[part - 6];
    default: return TextString();
    }
}

bool DocumentClassSpec::GetText(int part, char* buffer, int size) const
{
    if (buffer == nullptr || size <= 0 || part < 0 || part >= kPartCount) return false;
    const TextString text = Text(part);
    if (text.IsEmpty()) return false;
    const int n = std::min(text.GetLength(), size - 1);
    std::memcpy(buffer, text.c_str(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return true;
}

void DocumentClassSpec::SetText(const char* text, int part)
{
    const int length = TextLength(text);
    switch (part) {
    case 0: carried_ = text; break;
    case 1: SetField(marker_, kMarkerSize, text, length); break;
    case 2: SetField(className_, kClassNameSize, text, length); break;
    case 3:
        options_ = text;
        UpdateHyperref();
        break;
    case 4: SetField(release_, kReleaseSize, text, length); break;
    case 5: packages_ = text; break;
    case 6:
    case 7:
    case 8: extra_[part - 6] = text; break;
    default: break;
    }
}

// Starts with 3 bytes, then puts a 2-byte length before each of the nine texts, so a spec with
// empty texts takes 3 + 9 * 2 = 21 bytes. Read must use the same order, with part 4 before part 3.
void DocumentClassSpec::Write(ByteBuffer& buffer) const
{
    const std::uint8_t head[3] = {static_cast<std::uint8_t>(kind_ & 0xFF), static_cast<std::uint8_t>((kind_ >> 8) & 0xFF), hyperref_};
    buffer.Append(head, 3);
    static constexpr int kOrder[kPartCount] = {0, 1, 2, 4, 3, 5, 6, 7, 8};
    for (int part : kOrder) {
        const TextString text = Text(part);
        AppendCounted(buffer, text.c_str(), text.GetLength());
    }
}

// Resets the object first, so after a failure it holds the parts read up to that point and
// defaults for the rest.
bool DocumentClassSpec::Read(const ByteBuffer& buffer, std::uint32_t& position)
{
    Init();
    if (buffer.GetLength() < 3 || position > buffer.GetLength() - 3) return false;
    const auto* data = reinterpret_cast<const std::uint8_t*>(buffer.GetData());
    kind_ = static_cast<std::int16_t>(data[position] | (data[position + 1] << 8));
    hyperref_ = data[position + 2];
    position += 3;
    static constexpr int kOrder[kPartCount] = {0, 1, 2, 4, 3, 5, 6, 7, 8};
    for (int part : kOrder) {
        const char* text = nullptr;
        int length = 0;
        if (!ReadCounted(buffer, position, text, length)) return false;
        // Nonzero for the parts in fixed fields. A marker of 9 bytes is kept, while one of 10
        // would leave no room for its zero.
        const int fieldSize = part == 1 ? kMarkerSize : part == 2 ? kClassNameSize : part == 4 ? kReleaseSize : 0;
        if (fieldSize != 0) {
            // A text that does not fit its field is read as empty.
            SetField(part == 1 ? marker_ : part == 2 ? className_ : release_, fieldSize, text, length < fieldSize ? length : 0);
            continue;
        }
        if (length > 0) {
            const TextString value(text, length);
            switch (part) {
            case 0: carried_ = value; break;
            case 3: options_ = value; break;
            case 5: packages_ = value; break;
            default: extra_[part - 6] = value; break;
            }
        }
    }
    return true;
}
