/*
 * Turns single characters, combining marks and delimiters into TeX source appended to a byte
 * buffer, and finds or lists ".frg" files below a folder. The writers share one lookup in the
 * character table; where it gives no usable control word, most of them fall back to an escape
 * holding the hexadecimal code. Accents come before their base character and open groups, whose
 * count can be passed to AppendTextAsTeX to have them closed. The run state tells the next
 * character whether the output ended in a control word. Searching and listing read folders in the
 * same sorted order.
 */
#include "TexText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "AppResources.h"
#include "AsciiText.h"
#include "services/CharacterNames.h"
#include "platform/fs/FileSystem.h"

namespace {

constexpr unsigned kFolderLabelText = 4712;

// The name of a character, when the table has one.
bool ControlWord(unsigned code, char* name, int size, int& font)
{
    // Cleared first, so a lookup that writes nothing counts as no name. A name with font 0 still
    // returns true.
    name[0] = '\0';
    font = CharToControlWord(code, name, size);
    return name[0] != '\0';
}

// "\" and the control word of a code whose name the output format fixes.
void AppendControlWordOf(ByteBuffer& buffer, unsigned code)
{
    char name[128];
    int font = 0;
    if (ControlWord(code, name, sizeof name, font)) {
        buffer.AppendByte('\\');
        buffer.AppendText(name);
    } else {
        AppendCodeAsTeX(buffer, code);
    }
}

// These are written by name in text as well as in math. AppendTextAsTeX asks this before its test
// for codes up to 0x017F, which would otherwise write U+00B1 or U+00D7 as a code escape.
bool OnNamedList(unsigned code)
{
    switch (code) {
    case 0x00AC:
    case 0x00B1:
    case 0x00B7:
    case 0x00D7:
    case 0x00F7:
    case 0x201A:
    case 0x201D:
    case 0x201E:
    case 0x2020:
    case 0x2021:
    case 0x2022:
    case 0x2026:
    case 0x20A3:
    case 0x20A4:
    case 0x20AC:
    case 0x2112:
    case 0x2122:
    case 0x2131:
    case 0x2423:
    case 0xE0D1: return true;
    default: return false;
    }
}

std::string Native(const FileSpec& spec)
{
    const std::optional<std::string> native = lwp::ToNativePath(spec.GetText().str());
    return native ? *native : std::string();
}

std::string Lower(std::string text) { return asciitext::Lowered(std::move(text)); }

// The entries of a folder in name order: files and folders apart.
void ReadFolder(const std::string& folder, std::vector<std::filesystem::path>& files, std::vector<std::filesystem::path>& folders)
{
    // The error_code forms do not throw: an unreadable folder gives empty lists, and an error
    // midway keeps the entries read so far.
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kindError;
        // is_directory follows links, so a linked folder is walked too and may lead back to
        // itself; the depth limit in FindIn and ListIn ends that.
        if (it->is_directory(kindError)) folders.push_back(it->path());
        else if (it->is_regular_file(kindError)) files.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes the first match and the listing repeatable.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
}

// extension() starts at the last dot: "Sum.v2.FRG" is a fragment named "Sum.v2", while a file
// called just ".frg" has no extension and is passed over.
bool IsFragment(const std::filesystem::path& file) { return Lower(file.extension().string()) == ".frg"; }

bool FindIn(const std::string& folder, const std::string& wanted, std::string& found, int depth)
{
    // A guard against folder loops made of links.
    if (depth > 64) return false;
    std::vector<std::filesystem::path> files;
    std::vector<std::filesystem::path> folders;
    ReadFolder(folder, files, folders);
    // wanted must already be in lower case. The folder's own files are tried before its
    // subfolders, so a match here wins over a deeper one.
    for (const auto& file : files) {
        if (IsFragment(file) && Lower(file.stem().string()) == wanted) {
            found = file.string();
            return true;
        }
    }
    for (const auto& sub : folders)
        if (FindIn(sub.string(), wanted, found, depth + 1)) return true;
    return false;
}

void ListIn(FragmentListSink& list, const std::string& folder, int depth, const TextString& label)
{
    // Depth is both the indentation and the loop guard: a folder found at depth 64 still gets its
    // own line, but its content is left out.
    if (depth > 64) return;
    std::vector<std::filesystem::path> files;
    std::vector<std::filesystem::path> folders;
    ReadFolder(folder, files, folders);
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    for (const auto& file : files)
        if (IsFragment(file)) list.AddLine(TextString((indent + file.stem().string()).c_str()));
    for (const auto& sub : folders) {
        std::string line = indent + std::string(static_cast<std::size_t>(depth) + 1, '+') + sub.filename().string() + " " + label.str();
        list.AddLine(TextString(line.c_str()));
        ListIn(list, sub.string(), depth + 1, label);
    }
}

}  // namespace

FragmentListSink::~FragmentListSink() = default;

void AppendCodeAsTeX(ByteBuffer& buffer, unsigned code)
{
    char name[128];
    int font = 0;
    buffer.AppendByte('\\');
    // The code escape is part of the native format; its name stands even
    // without a character table.
    buffer.AppendText(ControlWord(kTexCodeEscape, name, sizeof name, font) ? name : "U");
    char number[24];
    std::snprintf(number, sizeof number, "{%x}", code);
    buffer.AppendText(number);
}

void AppendCharAsTeX(ByteBuffer& buffer, unsigned code)
{
    char name[128];
    int font = 0;
    // A name without a font is not enough here and gives the code escape; AppendControlWordOf
    // takes the name alone.
    if (ControlWord(code, name, sizeof name, font) && font != 0) {
        buffer.AppendByte('\\');
        buffer.AppendText(name);
    } else {
        AppendCodeAsTeX(buffer, code);
    }
}

void AppendCharNumberAsTeX(ByteBuffer& buffer, int number)
{
    AppendCharAsTeX(buffer, kTexNumberEscape);
    char text[24];
    std::snprintf(text, sizeof text, "{%d}", number);
    buffer.AppendText(text);
}

int AppendTextAsTeX(ByteBuffer& buffer, unsigned code, bool mathMode, TexRunState& state, int openBraces)
{
    const std::uint32_t start = buffer.GetLength();
    // Read before the reset, since the flag speaks of the output just before this character and
    // holds for one character.
    const bool afterControlWord = state.afterControlWord != 0;
    state.afterControlWord = 0;
    int braces = std::max(openBraces, 0);
    // A control word takes a space after it when no group is open; a
    // character written by its code ends in "}" and must not, since the
    // space would be printed.
    auto named = [&](unsigned which) {
        char name[128];
        int font = 0;
        // The same test as in AppendCharAsTeX; if the two differed, a code escape could get a
        // space that prints, or a control word could run into the next letter.
        const bool word = ControlWord(which, name, sizeof name, font) && font != 0;
        AppendCharAsTeX(buffer, which);
        if (word && braces == 0) {
            buffer.AppendByte(' ');
            state.afterControlWord = 1;
        }
    };

    if (code < 0x80) {
        const char c = static_cast<char>(code);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            buffer.AppendByte(static_cast<std::uint8_t>(c));
        } else if (std::strchr("#$%&_{}", c) != nullptr && c != '\0') {
            // strchr also finds the closing null of its list, hence the test for '\0' above; code
            // 0 goes on to the last branch and is written as it is.
            buffer.AppendByte('\\');
            buffer.AppendByte(static_cast<std::uint8_t>(c));
        } else if (c == '<' || c == '>' || c == '|' || c == '\\') {
            if (mathMode) {
                if (c == '\\') named(code);
                else buffer.AppendByte(static_cast<std::uint8_t>(c));
            } else {
                // In text these signs go into a group opened by the math word. It is counted in
                // braces, so the loop at the end closes it: "<" gives the control word and then
                // "{<}".
                AppendControlWordOf(buffer, kTexMathInText);
                buffer.AppendByte('{');
                ++braces;
                if (c == '<' || c == '>') buffer.AppendByte(static_cast<std::uint8_t>(c));
                else AppendCharAsTeX(buffer, code);
            }
        } else if (c == '[') {
            // TeX skips the space after a control word, so a "[" following one could still be read
            // as the start of an optional argument.
            if (state.protectBracket != 0 || afterControlWord) named(code);
            else buffer.AppendByte('[');
        } else if (c == '^' || c == '~') {
            // "\^" and "\~" are accent commands in TeX, so a backslash will not do; "^" becomes
            // the number escape and "{94}".
            AppendCharNumberAsTeX(buffer, static_cast<int>(code));
        } else if (code == 0x7F) {
            AppendCodeAsTeX(buffer, code);
        } else {
            buffer.AppendByte(static_cast<std::uint8_t>(c));
        }
    } else if (code <= 0x9F) {
        // C1 control characters are dropped.
    } else if (OnNamedList(code)) {
        named(code);
    } else if (code == 0x0131) {
        named(mathMode ? code : kTexTextDotlessI);
    } else if (code <= 0x017F) {
        AppendCodeAsTeX(buffer, code);
    } else if (code == 0x2013) {
        buffer.AppendText("--");
    } else if (code == 0x2014) {
        buffer.AppendText("---");
    } else if (code == 0x2018) {
        buffer.AppendByte('`');
    } else if (code == 0x2019) {
        buffer.AppendByte('\'');
    } else if (code == 0x201C) {
        if (mathMode) buffer.AppendText("``");
        else named(code);
    } else if (code == 0xE042) {
        named(mathMode ? code : kTexTextDotlessJ);
    } else if (mathMode) {
        named(code);
    } else {
        AppendCodeAsTeX(buffer, code);
    }

    for (; braces > 0; --braces) {
        buffer.AppendByte('}');
        state.afterControlWord = 0;
    }
    // Counts the closing braces as well: a dropped control character with openBraces 2 appends
    // "}}" and returns 2.
    return static_cast<int>(buffer.GetLength() - start);
}

// Decides which marks AppendAccentedAsTeX writes in math mode. U+0323, U+0327 and U+E0C9, for
// example, are not among them and have commands in text only.
bool IsAccentOverMark(unsigned code)
{
    return (code >= 0x0300 && code <= 0x0304) || (code >= 0x0306 && code <= 0x0308) || code == 0x030A || code == 0x030C || code == 0x0338 ||
           code == 0x20D7 || code == 0x20DB || code == 0x20DC || (code >= 0xE0C0 && code <= 0xE0C8) || code == 0xE0CA;
}

namespace {

// The blank returned for an unknown mark still gets the caller's "{" after it, so the count of
// open groups stays right.
const char* TextAccent(unsigned mark)
{
    switch (mark) {
    case 0x0300:
    case 0xE0C4: return "\\`";
    case 0x0301:
    case 0xE0C0: return "\\'";
    case 0x0302:
    case 0xE0C7: return "\\^";
    case 0x0303:
    case 0xE0C8: return "\\~";
    case 0x0304:
    case 0xE0C1: return "\\=";
    case 0x0306:
    case 0xE0C2: return "\\u";
    case 0x0307:
    case 0xE0C5: return "\\.";
    case 0x0308:
    case 0xE0C6: return "\\\"";
    case 0x030A: return "\\r";
    case 0x030B: return "\\H";
    case 0x030C:
    case 0xE0C3: return "\\v";
    case 0x0323: return "\\d";
    case 0x0327: return "\\c";
    case 0x0328: return "\\k";
    case 0x0331: return "\\b";
    case 0xE0C9: return "\\t";
    default: return " ";
    }
}

}  // namespace

int AppendAccentedAsTeX(ByteBuffer& buffer, const unsigned* marks, int count, bool mathMode, int& groups, bool notFlag)
{
    const std::uint32_t start = buffer.GetLength();
    // Runs from the last mark to the first, so the first ends up nearest the base: in text, U+0302
    // followed by U+0301 gives "\'{\^{" and raises groups by 2. The count is added to, not reset.
    for (int i = count - 1; marks != nullptr && i >= 0; --i) {
        const unsigned mark = marks[i];
        if (mark == 0x0338) {
            if (notFlag) {
                buffer.AppendText("\\not");
            } else {
                buffer.AppendText("\\NEG{");
                ++groups;
            }
            continue;
        }
        if (mathMode) {
            char name[128];
            int font = 0;
            // A mark the table cannot name is left out rather than written
            // as a group that no command opens.
            if (!IsAccentOverMark(mark) || !ControlWord(mark, name, sizeof name, font)) continue;
            buffer.AppendByte('\\');
            buffer.AppendText(name);
            buffer.AppendByte('{');
            ++groups;
            continue;
        }
        buffer.AppendText(TextAccent(mark));
        buffer.AppendByte('{');
        ++groups;
    }
    return static_cast<int>(buffer.GetLength() - start);
}

void AppendPrivateSymbolAsTeX(ByteBuffer& buffer, unsigned code)
{
    struct Delimiter {
        unsigned code;
        const char* text;  // null: the named character below
        unsigned named;
    };
    // Rows with a text write it as it stands; "." is TeX's empty delimiter. The other rows go
    // through AppendCharAsTeX, so U+E083 becomes the control word of U+2329, or its code escape if
    // the table gives it no font.
    static constexpr Delimiter kDelimiters[] = {
        {0xE080, "(", 0},          {0xE081, "[", 0},          {0xE082, "\\{", 0},        {0xE083, nullptr, 0x2329},
        {0xE084, nullptr, 0x230A}, {0xE085, nullptr, 0x2308}, {0xE086, nullptr, '|'},    {0xE087, nullptr, 0x2016},
        {0xE088, "/", 0},          {0xE089, nullptr, '\\'},   {0xE08A, nullptr, 0x2195}, {0xE08B, ".", 0},
        {0xE08C, nullptr, 0x21D5}, {0xE08D, nullptr, 0x2191}, {0xE08E, nullptr, 0x21D1}, {0xE08F, nullptr, 0x2193},
        {0xE090, nullptr, 0x21D3}, {0xE091, nullptr, 0x2309}, {0xE092, nullptr, 0x230B}, {0xE093, nullptr, 0x232A},
        {0xE094, "\\}", 0},        {0xE095, "]", 0},          {0xE096, ")", 0},
    };
    bool written = false;
    for (const Delimiter& delimiter : kDelimiters) {
        if (delimiter.code != code) continue;
        if (delimiter.text) buffer.AppendText(delimiter.text);
        else AppendCharAsTeX(buffer, delimiter.named);
        written = true;
        break;
    }
    if (!written) AppendCharAsTeX(buffer, 0);
    // Ends a control word, so that a letter written next is not taken into its name.
    buffer.AppendByte(' ');
}

bool FindFragmentFile(const TextString& name, const FileSpec& folder, FileSpec& path)
{
    TextString wanted = name;
    wanted.TrimLeft();
    const std::string root = Native(folder);
    // When this or the search returns false, path keeps its old value.
    if (wanted.IsEmpty() || root.empty()) return false;
    std::string found;
    if (!FindIn(root, Lower(wanted.str()), found, 0)) return false;
    path = FileSpec(TextString(found.c_str()));
    return true;
}

void ListFragmentFiles(FragmentListSink& list, const FileSpec& folder, int depth)
{
    const std::string root = Native(folder);
    if (root.empty()) return;
    char label[256] = {};
    LoadResString(GetAppResourceHandle(), kFolderLabelText, label, sizeof label);
    // A negative depth would become a huge size in the cast that makes the indent, so it counts as
    // 0.
    ListIn(list, root, std::max(depth, 0), TextString(label));
}
