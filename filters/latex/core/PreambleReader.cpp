// The head reader of the native format.
#include "PreambleReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ByteBuffer.h"
#include "DocumentKeys.h"
#include "DocumentMacros.h"
#include "DocumentState.h"
#include "FilterFile.h"
#include "FilterInfo.h"
#include "FrontMatter.h"
#include "InputEncoding.h"
#include "KeywordTables.h"
#include "MacroReader.h"
#include "NativeReader.h"
#include "TextConvert.h"
#include "TextFile.h"
#include "TokenAssembly.h"
#include "AsciiText.h"

namespace {

namespace Code {
// These numbers must equal the ones NextCommand of the scanner returns. ClassifyPreambleLine
// switches on them, and a command whose number matches no case there is passed over and kept as
// plain text of the head.
constexpr int kQnewcommand = 514;
constexpr int kProtected = 551;
constexpr int kWyrEnd = 567;
constexpr int kAddress = 1002;
constexpr int kAuthor = 1018;
constexpr int kBegin = 1023;
constexpr int kDate = 1059;
constexpr int kDocumentStyle = 1070;
constexpr int kInput = 1121;
constexpr int kNewcommand = 1172;
constexpr int kNewenvironment = 1174;
constexpr int kNewtheorem = 1180;
constexpr int kSetCounter = 1240;
constexpr int kTitle = 1284;
constexpr int kNeedsTeXFormat = 1334;
constexpr int kUsePackage = 1335;
constexpr int kDocumentClass = 1336;
constexpr int kNewverbatim = 1346;
constexpr int kNewtheoremStar = 1404;
constexpr int kDef = 1509;
constexpr int kQQQ = 1518;
constexpr int kExpand = 1549;
constexpr int kNoExpand = 1550;
constexpr int kNewfield = 1553;
constexpr int kLatexParent = 1554;
constexpr int kWyrMacro = 1559;
constexpr int kQTagDef = 1562;
constexpr int kWyrData = 1568;
constexpr int kNewlist = 1569;
}  // namespace Code

constexpr int kReadMode = TextFile::kModeRead | TextFile::kModeText;
constexpr int kNestedBufferSize = 4096;
// Counted in bytes and without the closing zero: StoreClassName cuts first and StoreInfoText adds
// the zero after it, so the stored name takes at most 32 bytes.
constexpr int kClassNameLimit = 31;
// Taken by HandleDataLine at the first data line of the document's own head while the version is
// still 0; a "Version=" line replaces it.
constexpr int kDefaultVersion = 351;

// Zero means that no version is known yet. HandleDataLine puts the default in only over a zero, so
// a value left by an earlier document would be kept: it has to be zero when a new head is begun.
int g_documentVersion = 0;

// Both ends of an extent are inclusive, so one byte has end equal to start. An optional argument
// that was not given can still hold a place in the list, told by a negative start or an end before
// the start.
bool Present(const ArgumentExtent& extent) { return extent.kind != ArgumentKind::kEnd && extent.start >= 0 && extent.end >= extent.start; }

// The view points into the scanner's buffer and is good only until the buffer is refilled. With
// "{ab}" at bytes 4 to 7 it starts at 5 and has length 7 - 4 - 1 = 2. Only the first byte is
// looked at: after an opening bracket the last byte is taken to be the closing one and left out.
std::string_view Inside(const char* text, const ArgumentExtent& extent)
{
    if (!Present(extent)) return {};
    const char first = text[extent.start];
    if (first == '{' || first == '[' || first == '(') {
        // An opening bracket with no closing one (a document that ends
        // inside the argument) has nothing inside.
        if (extent.end - extent.start < 1) return {};
        return {text + extent.start + 1, static_cast<std::size_t>(extent.end - extent.start - 1)};
    }
    // An argument without brackets, a single token for instance, is returned whole; the end is
    // inclusive, hence the 1 added.
    return {text + extent.start, static_cast<std::size_t>(extent.end - extent.start + 1)};
}

using asciitext::IsSpaceOrTab;

// A tab (9) counts as a control byte here, so in the line splitters below it ends an entry just as
// a line end does. The cast keeps bytes from 0x80 up from turning negative where char is signed
// and being taken for control bytes.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20; }

// Narrows the view without copying, so the result lives as long as the text passed in. Text of
// blanks alone gives an empty view.
std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsTrimSpace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && IsTrimSpace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // The casts are needed: tolower is undefined for a negative value other than EOF, and
        // bytes from 0x80 up are negative where char is signed.
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) { return false; }
    }
    return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

std::size_t FindNoCase(std::string_view text, std::string_view part, std::size_t from = 0)
{
    // The bound is written as a sum because the sizes are unsigned: text.size() - part.size()
    // would wrap to a huge number for a text shorter than the part.
    for (std::size_t i = from; i + part.size() <= text.size(); ++i) {
        if (StartsWithNoCase(text.substr(i), part)) return i;
    }
    return std::string_view::npos;
}

// The copy gives TextToInt the closing zero that a view into the middle of the buffer lacks.
int DecimalValue(std::string_view text) { return TextToInt(std::string(text).c_str()); }

// The last byte of a command: its last present argument, else its name.
int CommandEnd(int nameEnd, const ArgumentExtent* arguments)
{
    int end = nameEnd;
    for (int i = 0; i < CommandScanner::kMaxArguments && arguments[i].kind != ArgumentKind::kEnd; ++i) {
        if (Present(arguments[i]) && arguments[i].end > end) end = arguments[i].end;
    }
    return end;
}

// With IsReplacedSlot this divides the slots 0 to 88 without overlap: here a new piece is added to
// the old text, there it takes its place. StoreInfoText drops text for a slot that is in neither
// list, so a new slot has to be entered in one of them.
bool IsAccumulatingSlot(int slot)
{
    return slot == 0 || slot == 2 || slot == 4 || slot == 5 || slot == 6 || (slot >= 18 && slot <= 22) || slot == 27 || slot == 33 ||
           (slot >= 37 && slot <= 40);
}

bool IsReplacedSlot(int slot)
{
    return slot == 1 || slot == 3 || (slot >= 7 && slot <= 17) || (slot >= 23 && slot <= 26) || (slot >= 28 && slot <= 32) ||
           (slot >= 34 && slot <= 36) || (slot >= 41 && slot <= 88);
}

// These slots hold a number and no text, and the number travels in the length argument of
// StoreInfoText. Each is also in IsReplacedSlot, but StoreInfoText must test for a number first,
// or the value would be read as a byte count.
bool IsNumberSlot(int slot)
{
    return slot == 30 || slot == 34 || slot == 35 || slot == 41 || slot == 75 || slot == 81 || slot == 82 || slot == 83;
}

// Whether head text changes a character's category code for the code read
// after it: \catcode, or a short verb of shortvrb, fancyvrb or listings.
// A "%" comments out the rest of its line.
bool ChangesCategoryCodes(std::string_view text)
{
    static constexpr std::string_view kCommands[] = {"\\catcode",         "\\MakeShortVerb",    "\\DefineShortVerb", "\\lstMakeShortInline",
                                                     "\\DeleteShortVerb", "\\UndefineShortVerb"};
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\') {
                ++i;  // a control symbol ("\%") comments nothing out
            } else if (line[i] == '%') {
                // Cutting the view leaves the search below only the part of the line that TeX
                // reads.
                line = line.substr(0, i);
                break;
            }
        }
        for (std::string_view command : kCommands) {
            for (std::size_t at = line.find(command); at != std::string_view::npos; at = line.find(command, at + 1)) {
                const std::size_t end = at + command.size();
                // A letter after the name means a longer command: "\catcodetable" does not count,
                // while "\catcode`" and "\MakeShortVerb*" do. The search then goes on along the
                // line, since a true hit may follow a false one.
                if (end >= line.size() || !asciitext::IsLetter(line[end])) return true;
            }
        }
        lineStart = lineEnd + 1;
    }
    return false;
}

// Slots whose pieces are joined without a line break between them.
bool IsJoinedSlot(int slot) { return (slot >= 19 && slot <= 22) || slot == 33 || (slot >= 37 && slot <= 40); }

// A page-header line "text,NNNNNsparagraph..." written as "\PARA{...}"
// groups: each record is a five-digit length (the digits and one separator
// counted), the separator and the paragraph text.
bool RewritePageLine(std::string_view line, std::string& out)
{
    const std::size_t comma = line.find(',');
    // A line without a comma, or one already in the "\PARA" form, is refused here; the caller then
    // stores its own text and ignores whatever is in out.
    if (comma == std::string_view::npos || line.substr(comma + 1).starts_with("\\PARA")) return false;
    out.assign(line.substr(0, comma + 1));
    std::size_t p = comma + 1;
    while (p + 5 <= line.size()) {
        // Traced on "head,00009 abc00008 de": the first record starts at 5, its text at 5 + 6 = 11
        // with 9 - 6 = 3 bytes, "abc"; the next starts at 14 and gives 8 - 6 = 2 bytes, "de". The
        // result is "head,\PARA{abc}\PARA{de}".
        int length = 0;
        bool digits = true;
        for (std::size_t i = p; i < p + 5; ++i) {
            if (line[i] < '0' || line[i] > '9') {
                digits = false;
                break;
            }
            length = length * 10 + (line[i] - '0');
        }
        if (!digits || length < 1) break;
        const std::size_t textStart = p + 6;
        if (textStart > line.size()) break;
        // The length counts the five digits and the separator, so anything up to 6 means an empty
        // paragraph and must not wrap below zero. A length running past the line is cut to what
        // the line holds.
        const std::size_t textLength = std::min<std::size_t>(length > 6 ? static_cast<std::size_t>(length - 6) : 0,
                                                             line.size() - textStart);
        out.append("\\PARA{");
        out.append(line.substr(textStart, textLength));
        out.push_back('}');
        // Moves on by at least the 6 bytes of digits and separator, so the loop ends even for
        // records without text.
        p = textStart + textLength;
    }
    // Text that is not in the length form (a header of plain text) is
    // kept as it stands rather than dropped.
    return p > comma + 1;
}

// Code page 65001 is not in this list, as UTF-8 characters can be longer than two bytes;
// ReadMultibyteHeader turns the second conversion table on for it by a test of its own.
bool IsDoubleByteCodePageNumber(unsigned codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 1361;
}

}  // namespace

// Handed out by reference because HandleDataLine also assigns through it. The value is one for the
// whole program, not one for each reader.
int& DocumentVersionNumber() { return g_documentVersion; }

PreambleReader::PreambleReader(CommandScanner& scanner, MacroReader& macros, DocumentState& document, FrontMatterCollector& frontMatter)
    : scanner_(scanner), macros_(macros), document_(document), frontMatter_(frontMatter)
{}

PreambleReader::~PreambleReader()
{
    // The scanner was given a bare pointer to the line source, which dies with this reader, so it
    // is taken away before the members are destroyed.
    if (source_ && file_ != nullptr) scanner_.SetSource(nullptr);
}

namespace {

// Whether the whole file is well-formed UTF-8 holding at least one
// character beyond ASCII (read apart from the reader's own position).
bool IsMultibyteUtf8(TextFile& file)
{
    constexpr int kChunk = 1 << 16;
    // Up to three bytes of a character cut at the end of one chunk stand in front of the next, so
    // the buffer must be a little larger than a chunk.
    std::vector<unsigned char> buffer(kChunk + 4);
    std::int32_t offset = 0;
    int pending = 0;  // bytes of a character cut at the chunk's end
    bool multibyte = false;
    for (;;) {
        int count = 0;
        // An error that still delivered bytes does not stop the loop: those bytes are checked like
        // any others.
        if (file.ReadAt(offset, buffer.data() + pending, kChunk, count) != 0 && count == 0) break;
        if (count <= 0) break;
        offset += count;
        const int end = pending + count;
        int i = 0;
        while (i < end) {
            const unsigned char lead = buffer[static_cast<std::size_t>(i)];
            if (lead < 0x80) {
                ++i;
                continue;
            }
            // The leads 0xC0 and 0xC1 could only start overlong forms and those from 0xF5 up would
            // pass U+10FFFF. They give 0 here, as does a continuation byte standing where a lead
            // should be, and the file is then not UTF-8.
            const int n = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
            if (n == 0) return false;
            // For the three bytes E2 82 AC cut after E2, i stays on the lead and one byte is
            // pending: it moves to the buffer's front, the next read lands behind it, and the
            // character is checked whole.
            if (i + n > end) break;  // completed by the next chunk
            const unsigned char second = buffer[static_cast<std::size_t>(i + 1)];
            // No overlong form, no surrogate, nothing past U+10FFFF.
            const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
            if (second < low || second > high) return false;
            for (int k = 2; k < n; ++k) {
                const unsigned char next = buffer[static_cast<std::size_t>(i + k)];
                if (next < 0x80 || next > 0xBF) return false;
            }
            multibyte = true;
            i += n;
        }
        pending = end - i;
        // memmove rather than memcpy, as the two ranges may overlap when little has been consumed.
        std::memmove(buffer.data(), buffer.data() + i, static_cast<std::size_t>(pending));
    }
    // Plain ASCII gives false, so such a file does not have its code page changed. Bytes still
    // pending at the end are a character cut off by the end of the file, which makes it
    // ill-formed.
    return multibyte && pending == 0;
}

// The character the preamble makes a short \verb ("\MakeShortVerb{\|}",
// "\MakeShortVerb\|",
// on a line of its own that no "%" comments out), 0 for none; byHand says
// that the preamble made it itself rather than through \MakeShortVerb;
// fromBody that the character is made active in the head (its own lines,
// the \catcode line among them, hold the character as it was), so that it
// is a short verb from the body on.
char PreambleShortVerb(TextFile& file, bool& byHand, bool& fromBody)
{
    byHand = false;
    fromBody = false;
    // Only the first 262144 bytes are searched. ReadAt takes an offset of its own, which lets
    // HandleClassLine look ahead over the rest of the head without losing its place in the
    // reading.
    constexpr int kLimit = 1 << 18;
    std::string head(kLimit, '\0');
    int count = 0;
    if (file.ReadAt(0, head.data(), kLimit, count) != 0 && count <= 0) return 0;
    head.resize(static_cast<std::size_t>(std::max(count, 0)));
    const std::size_t body = head.find("\\begin{document}");
    // What comes after the head must not count: a \MakeShortVerb shown or used in the body says
    // nothing about how the head's lines are to be read.
    if (body != std::string::npos) head.resize(body);
    char found = 0;
    // The loop does not stop at a hit, so of several short verbs in the head the last one is
    // returned.
    for (std::size_t at = head.find("\\MakeShortVerb"); at != std::string::npos; at = head.find("\\MakeShortVerb", at + 1)) {
        const std::size_t line = head.rfind('\n', at);
        const std::size_t from = line == std::string::npos ? 0 : line + 1;
        // The first "%" from the line's start standing before the command rules the command out;
        // when there is none, find gives npos, which is never smaller than a position.
        if (head.find('%', from) < at) continue;
        std::size_t p = at + 14;
        if (p < head.size() && head[p] == '*') ++p;
        // The character as a control symbol, in braces or not ("\\MakeShortVerb\\|"),
        // or as itself ("\\MakeShortVerb\"").
        while (p < head.size() && head[p] == ' ') ++p;
        // For "\MakeShortVerb{\|}" p moves over the brace and the backslash to "|", and the "}"
        // right after it confirms a single character. A braced argument holding more than that is
        // not taken.
        const bool braced = p < head.size() && head[p] == '{';
        if (braced) ++p;
        if (p < head.size() && head[p] == '\\') ++p;
        if (p >= head.size() || std::isalnum(static_cast<unsigned char>(head[p])) || static_cast<unsigned char>(head[p]) <= ' ' ||
            static_cast<unsigned char>(head[p]) >= 0x80 || std::string_view("{}%").find(head[p]) != std::string_view::npos)
            continue;
        if (!braced || (p + 1 < head.size() && head[p + 1] == '}')) found = head[p];
    }
    // A character named through \MakeShortVerb wins over one made by hand, and is returned with
    // both flags still false.
    if (found) return found;
    // The same made by hand: the character made active ("\catcode`\|=\active")
    // and defined as \verb, or to read its text with the specials made other, as \verb
    // does ("\def|{\begingroup \let\do\@makeother \dospecials ...}").
    for (std::size_t at = head.find("\\catcode`"); at != std::string::npos; at = head.find("\\catcode`", at + 1)) {
        const std::size_t line = head.rfind('\n', at);
        const std::size_t from = line == std::string::npos ? 0 : line + 1;
        if (head.find('%', from) < at) continue;
        std::size_t p = at + 10;
        if (p < head.size() && head[p] == '\\') ++p;
        if (p + 1 >= head.size()) break;
        const char c = head[p];
        // Characters with a fixed meaning in TeX, letters, digits, blanks and bytes beyond ASCII
        // are passed over: a head that changes their category does so for other ends, and reading
        // them as a short verb would swallow ordinary text.
        if (c == '\\' || c == '{' || c == '}' || c == '%' || c == '#' || c == '$' || c == '&' || c == '^' || c == '_' || c == '~' ||
            static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x80 || std::isalnum(static_cast<unsigned char>(c)))
            continue;
        std::size_t q = p + 1;
        while (q < head.size() && head[q] == ' ') ++q;
        if (q < head.size() && head[q] == '=') ++q;
        while (q < head.size() && head[q] == ' ') ++q;
        // 13 is TeX's number for the active category, so both spellings say the same. The
        // comparison is by prefix: what follows the value on the line does not matter.
        if (head.compare(q, 7, "\\active") != 0 && head.compare(q, 2, "13") != 0) continue;
        // Only a definition without parameters, with the brace right after the character, is
        // looked for, and only after the category change.
        const std::string definition = std::string("\\def") + c + "{";
        const std::size_t def = head.find(definition, q);
        if (def == std::string::npos) continue;
        // The definition is judged by its first line alone, from "\def" to the line's end.
        const std::size_t end = head.find('\n', def);
        const std::string_view body(head.data() + def, (end == std::string::npos ? head.size() : end) - def);
        // Defined as \verb itself with the character as its delimiter
        // ("\def|{\verb|}"): \MakeShortVerb's short verb, text and all.
        fromBody = true;
        // Tested before the next case, so that a character that simply stands for \verb is
        // returned with byHand still false. When no case fits, fromBody may stay true while 0 is
        // returned at the end; the caller looks at it only together with a character.
        if (body.starts_with(definition + "\\verb" + c)) return c;
        if (body.find("\\dospecials") != std::string_view::npos || body.find("\\@makeother") != std::string_view::npos) {
            byHand = true;
            return c;
        }
    }
    return 0;
}

}  // namespace

// Switches the scanner to another file, or to none for null. The reader keeps only a pointer, so
// the file must outlive its use here. The scanner's position is not reset: whoever switches files,
// as HandleParent and ReadScreenTagSection do, must reset it to where the file stands when
// switching back.
void PreambleReader::SetInput(TextFile* file)
{
    file_ = file;
    source_ = file != nullptr ? std::make_unique<TextFileLineSource>(*file) : nullptr;
    scanner_.SetSource(source_.get());
}

// ------------------------------------------------------------ filing

void PreambleReader::StoreInfoText(int slot, const char* text, int length, bool terminate)
{
    // Without a record of document information nothing is stored, but the head is still read for
    // its definitions, class and packages.
    if (info_ == nullptr) return;
    // The screen-tag section's text is kept apart, whatever it holds.
    if (screenTagSection_) slot = 27;
    // The number is passed in length and text is null. This comes after the screen-tag test on
    // purpose, as a number key in that section must not overwrite the document's own number.
    if (IsNumberSlot(slot)) {
        info_->SetText(slot, nullptr, length);
        return;
    }
    const bool accumulating = IsAccumulatingSlot(slot);
    if (!accumulating && !IsReplacedSlot(slot)) return;
    // A number key of the screen-tag section arrives here as slot 27 with null text and its value
    // in length; setting the length to zero keeps that value from being used as a byte count.
    if (text == nullptr || length < 0) length = 0;

    std::string piece(text != nullptr ? text : "", static_cast<std::size_t>(length));
    // A package loaded after the head changed what a character is (made
    // it a short verb, active or a letter) reads its own code and options
    // under that change: it stays after the change, where it stood.
    if (slot == 5 && ChangesCategoryCodes(piece)) ownDefinitionSeen_ = true;
    if (slot >= 37 && slot <= 40) {
        std::string rewritten;
        if (RewritePageLine(piece, rewritten)) piece = std::move(rewritten);
    }
    // The zero becomes part of the stored bytes and of their length. A slot such as 19 is thus a
    // row of entries each closed by a zero, and IsJoinedSlot keeps line breaks from being set
    // between them.
    if (terminate) piece.push_back('\0');

    if (!accumulating) {
        // The last piece wins in such a slot; the text it held before is given up.
        info_->SetText(slot, piece.data(), static_cast<int>(piece.size()));
        return;
    }
    std::string combined;
    const char* old = info_->Text(slot);
    // For a text slot Value gives the length of the text, which can hold zeros within it and so
    // cannot be measured by strlen.
    const int oldLength = old != nullptr ? info_->Value(slot) : 0;
    if (oldLength > 0) {
        combined.assign(old, static_cast<std::size_t>(oldLength));
        // "ab" followed by "cd" becomes "ab\r\ncd", while "ab\n" followed by "cd" gets no second
        // break. joinNext_ leaves the break out for one piece, where a line end would put a blank
        // into what TeX sets.
        if (old[oldLength - 1] != '\n' && !IsJoinedSlot(slot) && !joinNext_) combined.append("\r\n");
    }
    combined.append(piece);
    // Good for one stored piece only, whichever accumulating slot it goes to.
    joinNext_ = false;
    info_->SetText(slot, combined.data(), static_cast<int>(combined.size()));
}

void PreambleReader::StoreLines(int slot, const char* text, int from, int to)
{
    // Cuts the range at control bytes into entries of their own, drops blanks before each and
    // makes none for an empty line: "a", a line end and "  b" give the entries "a" and "b". The
    // page slots are filled this way, so StoreInfoText rewrites each line by itself.
    int p = from;
    while (p < to) {
        while (p < to && IsControl(text[p])) ++p;
        while (p < to && IsSpaceOrTab(text[p])) ++p;
        int end = p;
        while (end < to && !IsControl(text[end])) ++end;
        if (end > p) StoreInfoText(slot, text + p, end - p, true);
        p = end;
    }
}

void PreambleReader::StoreMacroLines(const char* text, int from, int to)
{
    int p = from;
    while (p < to) {
        while (p < to && IsControl(text[p])) ++p;
        while (p < to && IsSpaceOrTab(text[p])) ++p;
        int end = p;
        while (end < to && !IsControl(text[end])) ++end;
        if (end > p) {
            // Unicode characters go in the short form the editor reads.
            const std::string_view line(text + p, static_cast<std::size_t>(end - p));
            // "\UNICODE[0x3b1]{0x3b1}" becomes "\U{3b1}": the bracketed part is skipped, and
            // copying goes on behind the "{0x", so the digits and the closing brace come along
            // with the text after them.
            std::string out;
            std::size_t q = 0;
            while (q < line.size()) {
                const std::size_t at = line.find("\\UNICODE", q);
                if (at == std::string_view::npos) break;
                std::size_t r = at + 8;
                if (r < line.size() && line[r] == '[') {
                    const std::size_t close = line.find(']', r);
                    // A bracket left open puts r at the line's end, where no "{0x" can follow; the
                    // command is then copied as it stands.
                    r = close == std::string_view::npos ? line.size() : close + 1;
                }
                if (line.substr(r).starts_with("{0x")) {
                    out.append(line.substr(q, at - q));
                    out.append("\\U{");
                    q = r + 3;
                } else {
                    out.append(line.substr(q, at + 8 - q));
                    // Stepping over the command just copied lets the search go on to the next one
                    // instead of finding the same one again.
                    q = at + 8;
                }
            }
            out.append(line.substr(q));
            StoreInfoText(19, out.data(), static_cast<int>(out.size()), true);
        }
        p = end;
    }
}

bool PreambleReader::StoreMathDefinitions(const char* text, int from, int to, int kind)
{
    int slot = 19;
    switch (kind) {
    case MathDefinitionKind::kCompute: slot = 19; break;
    case MathDefinitionKind::kMaple: slot = 20; break;
    case MathDefinitionKind::kMathematica: slot = 21; break;
    case MathDefinitionKind::kMuPad: slot = 22; break;
    default: return false;
    }
    bool converted = true;
    int p = from;
    while (p < to) {
        while (p < to && static_cast<unsigned char>(text[p]) <= ' ') ++p;
        if (p >= to) break;
        // An entry is the text up to a formula, the formula, and the rest of the formula's line.
        // For "f: $x^2$ note" the part "f: $x^2$" is converted and "note" is added behind it
        // unconverted, without the blank that stood between.
        std::string fragment;
        std::string trailing;
        int q = p;
        while (q < to && text[q] != '$') {
            if (!IsControl(text[q])) fragment.push_back(text[q]);
            ++q;
        }
        if (q >= to) {
            // No mathematics in what is left: it is one entry as it stands.
            p = to;
        } else {
            fragment.push_back('$');
            ++q;
            while (q < to && text[q] != '$') {
                const char c = text[q];
                // A carriage return with a bell byte after it makes one blank, not two. A line
                // feed is dropped, so a "\r\n" inside a formula also comes out as a single blank.
                if (c == '\r' && q + 1 < to && text[q + 1] == '\a') {
                    fragment.push_back(' ');
                    ++q;
                } else if (c == '\t' || c == '\a' || c == '\r') {
                    fragment.push_back(' ');
                } else if (c != '\n') {
                    fragment.push_back(c);
                }
                ++q;
            }
            // Added even when the range ended inside the formula, so the converter is given a pair
            // of dollar signs in either case.
            fragment.push_back('$');
            p = q < to ? q + 1 : to;
            if (p < to && !IsControl(text[p])) {
                int r = p;
                while (r < to && IsSpaceOrTab(text[r])) ++r;
                int end = r;
                while (end < to && !IsControl(text[end])) ++end;
                trailing.assign(text + r, static_cast<std::size_t>(end - r));
                p = end;
            }
        }
        TextString token;
        // A failed fragment does not stop the loop: whatever the converter left in token is still
        // stored, the following entries are read, and only the return value tells that something
        // failed.
        if (!frontMatter_.ConvertFragment(fragment.data(), static_cast<int>(fragment.size()), 0, token)) { converted = false; }
        std::string entry(token.view());
        entry.append(trailing);
        StoreInfoText(slot, entry.data(), static_cast<int>(entry.size()), true);
    }
    return converted;
}

void PreambleReader::StoreClassName(int slot, const char* text, int length)
{
    std::string_view rest(text, static_cast<std::size_t>(length > 0 ? length : 0));
    const std::size_t close = rest.find('}');
    // The text begins right after the command's name: from "[12pt]{article}" the first "}" and the
    // last "{" before it enclose "article". Without such a pair the text itself is used, after its
    // leading blanks.
    if (close != std::string_view::npos) {
        const std::size_t open = rest.substr(0, close).rfind('{');
        if (open != std::string_view::npos) rest = rest.substr(open + 1, close - open - 1);
    }
    while (!rest.empty() && IsSpaceOrTab(rest.front())) rest.remove_prefix(1);
    if (rest.size() > kClassNameLimit) rest = rest.substr(0, kClassNameLimit);
    StoreInfoText(slot, rest.data(), static_cast<int>(rest.size()), true);
}

void PreambleReader::ReadMultibyteHeader(const char* text, int length)
{
    // Only the first header counts, be it from a comment line or made up by HandleClassLine or
    // HandlePackage. The flag is set before the value is read, so a header that names no usable
    // code page still closes the matter.
    if (document_.multibyteHeaderSeen) return;
    document_.multibyteHeaderSeen = true;
    const std::string_view header(text, static_cast<std::size_t>(length > 0 ? length : 0));
    const std::size_t at = header.find("CodePage:");
    if (at == std::string_view::npos) return;
    // "CodePage: 65001" leaves " 65001" after the nine bytes of the key, which is trimmed and read
    // as 65001. That page is not double-byte, yet it turns the second conversion table on.
    const int value = DecimalValue(TrimBlanks(header.substr(at + 9)));
    if (value <= 0) return;
    const unsigned codePage = static_cast<unsigned>(value);
    document_.codePage = codePage;
    document_.doubleByteCodePage = IsDoubleByteCodePageNumber(codePage);
    document_.secondConversionTable = document_.doubleByteCodePage || codePage == 65001;
    // From here on characters are measured and converted by this code page.
    scanner_.SetCodePage(codePage, document_.doubleByteCodePage);
    CurrentFilterFile().SetCodePageState(codePage, document_.doubleByteCodePage, IsValidCodePageId(codePage));
}

TextString PreambleReader::GetQuotedAttribute(std::string_view text, const char* name)
{
    // The blank in front makes the name match only as a whole word: " NAME=" is not found inside
    // "FILENAME=". Letter case is ignored, and a missing attribute or quote gives an empty string.
    const std::string pattern = std::string(" ") + name + "=";
    const std::size_t at = FindNoCase(text, pattern);
    if (at == std::string_view::npos) return TextString();
    const std::size_t open = text.find('"', at + pattern.size());
    if (open == std::string_view::npos) return TextString();
    const std::size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) return TextString();
    return TextString(text.data() + open + 1, static_cast<int>(close - open - 1));
}

FileSpec PreambleReader::ResolveDocumentPath(TextString& name)
{
    FileSpec result;
    const std::string_view value = name.view();
    const bool folderForm = value.find(':') != std::string_view::npos || value.find(';') != std::string_view::npos;
    // The fields are counted from 0, so in "0,1,main.tex" the levels are "1" and the path is
    // "main.tex", looked up from the ancestor folder of the present document.
    if (!folderForm) {
        // "unused,levels,relative path"
        const TextString levels = GetDelimitedField(name, 1, ',');
        TextString relative = GetDelimitedField(name, 2, ',');
        relative.Trim();
        FileSpec folder = documentPath_.GetAncestor(TextToInt(levels.c_str()));
        folder.AddTrailingSeparator();
        result = FileSpec(folder, relative);
    } else {
        const FileSpec folder = documentPath_.GetDirectory();
        const std::size_t semicolon = value.find(';');
        std::string stem;
        std::string rest;
        // The folder written before the semicolon is not used: "C:\docs;main.tex" gives the stem
        // "main", and "main.TEX" is sought in the folder of the present document.
        if (semicolon != std::string_view::npos) {
            rest.assign(value.substr(semicolon + 1));
            stem = rest.substr(0, rest.find_first_of(",."));
        } else {
            const FileSpec given(name);
            stem = given.GetFileName(true).GetText().str();
            rest = given.GetFileName(false).GetText().str();
        }
        result = FileSpec(folder, TextString((stem + ".TEX").c_str()));
        FileSpec bare = folder;
        bare.RemoveTrailingSeparator();
        // The name is changed for the caller too: it now carries the folder in which the file is
        // sought, then a semicolon and the rest.
        name = bare.GetText() + ";" + TextString(rest.c_str());
    }
    // From here on relative names count from the file just resolved, no longer from the document
    // that named it.
    documentPath_ = result;
    return result;
}

// ------------------------------------------------------------ classifying

namespace {

// Whether the command at `start` comes right after an \expandafter (blanks
// between them allowed).
bool AfterExpandafter(const char* text, int start)
{
    constexpr std::string_view kExpandafter = "\\expandafter";
    int p = start;
    while (p > 0 && static_cast<unsigned char>(text[p - 1]) <= ' ') --p;
    const int from = p - static_cast<int>(kExpandafter.size());
    // The sign test has to come first: too little text before the command makes from negative, and
    // the view would begin ahead of the buffer.
    return from >= 0 && std::string_view(text + from, kExpandafter.size()) == kExpandafter;
}

}  // namespace

// Steps from command to command until one is known to the head reader. Commands passed on the way
// are not reported: ReadPreamble sees them as the text between the buffer's start and
// command.start. The end stored is the last byte itself, not one past it, and bufferEnd is updated
// by the scanner, so a caller must take the buffer and length afresh afterwards.
int PreambleReader::ClassifyPreambleLine(char* text, int from, int& bufferEnd, PreambleCommand& command)
{
    using namespace PreambleLine;
    int position = from < 0 ? 0 : from;
    for (;;) {
        // Cleared on each turn, so that no argument of a command just passed over is left for the
        // next.
        command = PreambleCommand{};
        int start = 0;
        int end = 0;
        const int code = scanner_.NextCommand(text, position, false, start, end, command.arguments, bufferEnd,
                                              CommandScanner::kLineModeNormal);
        command.code = code;
        command.start = start;
        command.nameEnd = end;
        // A comment has no arguments, so the end the scanner reports for it is used alone.
        command.end = code == ScanCode::kComment ? end : CommandEnd(end, command.arguments);
        command.record = scanner_.LastRecord();
        int kind = -1;
        switch (code) {
        case ScanCode::kEndOfText: command.start = command.nameEnd = command.end = bufferEnd; return command.kind = kNone;
        case Code::kDocumentStyle: kind = kDocumentStyle; break;
        case Code::kDocumentClass: kind = kDocumentClass; break;
        case Code::kNeedsTeXFormat: kind = kNeedsTeXFormat; break;
        case Code::kNewtheorem:
        case Code::kNewtheoremStar: kind = kNewtheorem; break;
        case Code::kNewfield: kind = kNewfield; break;
        case Code::kNewenvironment: kind = kNewenvironment; break;
        case Code::kNewlist: kind = kNewlist; break;
        case Code::kNewverbatim: kind = kNewverbatim; break;
        case Code::kNewcommand:
        case Code::kDef:
        case Code::kExpand: kind = kNewcommand; break;
        case Code::kQnewcommand:
        case Code::kNoExpand: kind = kQnewcommand; break;
        case Code::kQTagDef: kind = kQTagDef; break;
        case Code::kTitle:
        case Code::kAuthor:
            // A title or author with a bracket in a class other than the
            // AMS and REVTeX ones is the class's own command (it may be
            // allowed only here): it and the front matter after it stay
            // where they stand, in their order.
            if (!document_.IsRevtexClass() && !document_.amsClass) {
                int p = end + 1;
                while (p < bufferEnd && (text[p] == ' ' || text[p] == '\t')) ++p;
                // Once set, this lasts for the rest of the head: later \title, \author and \date
                // commands get no kind and fall into the text kept as written.
                if (p < bufferEnd && text[p] == '[') classFrontMatter_ = true;
            }
            if (!classFrontMatter_) kind = code == Code::kTitle ? kTitle : kAuthor;
            break;
        case Code::kAddress:
            // Only the AMS and REVTeX classes know \address as front
            // matter (so the body reads it): in another class it is the
            // class's own command, kept where it stands.
            if (document_.IsRevtexClass() || document_.amsClass) kind = kAddress;
            break;
        case Code::kDate:
            if (!classFrontMatter_) kind = kDate;
            break;
        case ScanCode::kTagCommand: kind = kTagCommand; break;
        case Code::kQQQ: kind = kQQQ; break;
        case Code::kProtected: kind = kProtected; break;
        case Code::kUsePackage:
            // Expanded by a construct around it (\expandafter\usepackage
            // \expandafter{\csname ...}): it stays in its place.
            if (!AfterExpandafter(text, start)) kind = kUsePackage;
            break;
        case Code::kSetCounter: kind = kSetCounter; break;
        case Code::kInput: kind = kInput; break;
        case ScanCode::kComment: kind = kComment; break;
        case Code::kWyrMacro: kind = kWyrMacro; break;
        case Code::kWyrData: kind = kWyrData; break;
        case Code::kLatexParent: kind = kLatexParent; break;
        case Code::kWyrEnd: kind = kWyrEnd; break;
        case ScanCode::kBeginPreambleData: kind = kBeginPreambleData; break;
        case ScanCode::kEndPreambleData: kind = kEndPreambleData; break;
        case Code::kBegin: {
            const std::string_view name = Inside(text, command.arguments[0]);
            if (name == "document") {
                kind = kBeginDocument;
            } else if (name == "filecontents" || name == "filecontents*") {
                kind = kBeginFileContents;
            }
            break;
        }
        default: break;
        }
        // A kind left at -1, also where a case chose not to set one, sends the command on with the
        // unknown text.
        if (kind >= 0) return command.kind = kind;
        // Not a command the head reader knows: the scan goes on along the line.
        position = command.end + 1 > start ? command.end + 1 : start + 1;
    }
}

// ------------------------------------------------------------ reading

bool PreambleReader::Reposition(int position)
{
    if (file_ == nullptr) return false;
    // Blanks after a command on its line are passed over; a position at a
    // line's start keeps the line's indentation, as a line read afresh does
    // (a comment line moved out of the head between a line ending in "%"
    // and an indented line must not change how that line is kept).
    position = std::min(position, scanner_.Length());
    const char* text = scanner_.Buffer();
    const int at = position > 0 && text[position - 1] == '\n' ? position : SkipBlanks(text, position);
    // The file offset must be asked for before the scanner is reset, since it is worked out from
    // the buffer that is in place now. After the reset, positions taken in the old buffer mean
    // nothing.
    const std::int32_t offset = scanner_.FilePosition(at);
    scanner_.Reset(offset);
    return file_->Seek(offset) == 0;
}

void PreambleReader::Rewind(std::int32_t offset)
{
    // Takes an offset in the file, not in the buffer. File and scanner have to move together, or
    // the scanner's later file positions would be wrong.
    if (file_ != nullptr) file_->Seek(offset);
    scanner_.Reset(offset);
}

void PreambleReader::AppendCommandText(int slot, int from, int to, bool escapes)
{
    // The range is half open, so callers holding an inclusive command.end pass command.end + 1. An
    // empty range stores nothing, not even a line break.
    if (to <= from) return;
    const char* text = scanner_.Buffer() + from;
    const int length = to - from;
    if (escapes) {
        ByteBuffer converted;
        // The converted text is used only when the call returns something other than 0; otherwise
        // the original bytes are stored below.
        if (AppendUnicodeEscapes(text, length, converted) != 0) {
            StoreInfoText(slot, converted.GetData(), static_cast<int>(converted.GetLength()), false);
            return;
        }
    }
    StoreInfoText(slot, text, length, false);
}

// Each turn reads from the file's present position, classifies the first known command, stores the
// text before it, lets HandleCommand act and repositions behind what was consumed. nested is 0 for
// the document's own head and the screen-tag section and 1 for a parent's. The method calls itself
// through HandleParent and ReadScreenTagSection, and depth_ tells the outermost call, which alone
// hands over the front matter.
bool PreambleReader::ReadPreamble(int nested)
{
    if (file_ == nullptr) return true;
    ++depth_;
    bool result = true;
    const std::int32_t headStart = file_->Tell();
    bool restOfLine = false;
    for (;;) {
        // The position is asked of the file on each turn, so wherever a handler or a repositioning
        // left it is where reading goes on.
        const std::int32_t lineStart = file_->Tell();
        scanner_.Reset(lineStart);
        const int read = scanner_.ReadMoreInput();
        const bool midLine = restOfLine;
        restOfLine = false;
        if (read == CommandScanner::kInputEnd) {
            // No "\begin{document}": the body reader reads all of it again.
            Rewind(headStart);
            break;
        }
        char* text = scanner_.Buffer();
        int bufferEnd = scanner_.Length();
        const std::string_view line(text, static_cast<std::size_t>(bufferEnd));
        // Tested before blank lines are skipped, so the blank lines of an embedded file are kept
        // with it. The line with the \end is stored as well.
        if (fileContents_) {
            StoreInfoText(2, text, bufferEnd, false);
            if (Contains(line, "\\end{filecontents}") || Contains(line, "\\end{filecontents*}")) { fileContents_ = false; }
            continue;
        }
        if (read == CommandScanner::kBlankLine) continue;
        if (document_.preambleData) {
            if (Contains(line, "%EndZKSPreambleData")) document_.preambleData = false;
            continue;
        }

        PreambleCommand command;
        ClassifyPreambleLine(text, 0, bufferEnd, command);
        // Marks the first line of the document's own text, whether it holds a known command or
        // not; data lines, comments and the parent command do not count. If a parent line follows,
        // HandleParent starts the body at this offset.
        if (depth_ == 1 && nested == 0 && !screenTagSection_ && ownTextStart_ < 0 && command.kind != PreambleLine::kWyrData &&
            command.kind != PreambleLine::kComment && command.kind != PreambleLine::kLatexParent) {
            ownTextStart_ = lineStart;
        }
        // What the line holds before its first known command (all of it
        // when there is none).
        const std::string_view unknown = TrimBlanks(std::string_view(
            scanner_.Buffer(), static_cast<std::size_t>(command.kind == PreambleLine::kNone ? scanner_.Length() : command.start)));
        if (authorLast_ && !unknown.empty() && command.kind != PreambleLine::kComment) {
            authorLast_ = false;
            // An unknown command directly after \author in a class other than the AMS and REVTeX
            // ones is taken for front matter of that class. The items put aside so far then go
            // back into the kept text, so that they stay together and in order with it.
            if (unknown.size() > 1 && unknown[0] == '\\' && std::isalpha(static_cast<unsigned char>(unknown[1])) &&
                !document_.IsRevtexClass() && !document_.amsClass)
                KeepFrontMatterAsWritten();
        }
        if (command.kind == PreambleLine::kNone) {
            // No known command was found, so the whole buffer goes to the kept text and there is
            // no rest of a line to go back to.
            StoreInfoText(5, scanner_.Buffer(), scanner_.Length(), false);
            continue;
        }
        // A bare "%" right after a command on its line (the command's
        // own line end, eaten).
        const bool bareSign = midLine && unknown.empty() && command.kind == PreambleLine::kComment && command.end >= command.start &&
                              TrimBlanks(std::string_view(scanner_.Buffer() + command.start,
                                                          static_cast<std::size_t>(command.end + 1 - command.start))) == "%";
        if (command.kind == PreambleLine::kComment && (!unknown.empty() || bareSign) && command.end >= command.start) {
            // A comment after text on its line stays with that text: a "%"
            // at a line's end joins it to the next line (no blank between,
            // which in a definition's code would be set as a space).
            joinNext_ = bareSign;
            StoreInfoText(5, scanner_.Buffer(), command.end + 1, false);
            joinNext_ = false;
            if (!Reposition(command.end + 1)) break;
            continue;
        }
        // Stored before the command is handled, so the kept text has its parts in the order of the
        // document.
        if (command.start > 0) {
            const std::string_view before(scanner_.Buffer(), static_cast<std::size_t>(command.start));
            if (!TrimBlanks(before).empty()) {
                StoreInfoText(5, before.data(), command.start, false);
                // A definition kept beside it goes on on its line: a line
                // end between them would be a blank of the text before.
                using namespace PreambleLine;
                const int k = command.kind;
                joinNext_ = k == kNewcommand || k == kQnewcommand || k == kNewtheorem || k == kNewfield || k == kNewenvironment ||
                            k == kNewlist || k == kNewverbatim;
            }
        }
        // A comment leaves the mark as it is, so an unknown command after "\author{...} % note"
        // still counts as following the author.
        if (command.kind != PreambleLine::kComment) authorLast_ = command.kind == PreambleLine::kAuthor;
        int consumed = command.end + 1;
        const Next next = HandleCommand(command, nested, consumed, result);
        // The command may have stored nothing, and the joining must not pass to a later, unrelated
        // line.
        joinNext_ = false;
        if (next == Next::Return) break;
        // What follows on the command's line is read next as a line of its own.
        restOfLine = consumed > 0 && consumed < scanner_.Length() && scanner_.Buffer()[consumed - 1] != '\n';
        if (!Reposition(consumed)) break;
    }
    // A head that ends without \begin{document} (a parent's, or none).
    if (depth_ == 1) AddPendingFrontMatter();
    // Lowered only after the front matter has been dealt with, as that test and the one in
    // HandleParent rely on it.
    --depth_;
    return result;
}

// consumed comes in as the byte after the command and may be changed; the caller repositions there
// after Next::Line. Next::Return ends the reading of this head, and the branches that return it
// have already positioned the file themselves.
PreambleReader::Next PreambleReader::HandleCommand(PreambleCommand& command, int nested, int& consumed, bool& result)
{
    using namespace PreambleLine;
    char* text = scanner_.Buffer();
    const int lineEnd = scanner_.Length();
    auto wholeLine = [&]() {
        // The rest of the line goes with the command.
        int end = command.end + 1;
        while (end < lineEnd && text[end] != '\n') ++end;
        consumed = end < lineEnd ? end + 1 : lineEnd;
    };
    auto define = [&](int sort) {
        macros_.DefineEnvironment(sort, text, command.arguments);
        macros_.theoremsDefined = true;
    };

    switch (command.kind) {
    case kDocumentStyle:
    case kDocumentClass: HandleClassLine(command); break;
    case kNeedsTeXFormat:
        document_.readerFlags |= ReaderFlag::kLatex2e;
        if (command.end >= command.start) StoreInfoText(1, text + command.start, command.end + 1 - command.start, false);
        break;
    case kNewtheorem:
    case kNewfield:
    case kNewenvironment:
    case kNewlist: {
        const int sort = command.kind == kNewtheorem ? EnvironmentDefinition::kSortTheorem
                         : command.kind == kNewfield ? EnvironmentDefinition::kSortField
                         : command.kind == kNewlist  ? EnvironmentDefinition::kSortList
                                                     : EnvironmentDefinition::kSortEnvironment;
        // An environment that starts verbatim reading takes its text as
        // it stands, as the verbatim environment does.
        const bool verbatim = command.kind == kNewenvironment && command.end >= command.start &&
                              !VerbatimDefinitionNames(
                                   std::string_view(text + command.start, static_cast<std::size_t>(command.end + 1 - command.start)))
                                   .empty();
        // One that makes TeX read its lines without their ends is
        // kept as written where it is used, as an environment of a
        // package is: read as paragraphs, its line ends became blanks.
        const bool dropsLineEnds = command.kind == kNewenvironment && command.end >= command.start &&
                                   filtercore::DropsLineEnds(
                                       std::string_view(text + command.start, static_cast<std::size_t>(command.end + 1 - command.start)));
        // An environment left undefined is unknown to the reader where it is used. Its definition
        // is stored below all the same, so the document still carries it.
        if (!dropsLineEnds) define(verbatim ? EnvironmentDefinition::kSortVerbatim : sort);
        // From now on HandlePackage leaves packages in their place among the kept text instead of
        // collecting them in slot 4.
        ownDefinitionSeen_ = true;
        AppendCommandText(5, command.start, command.end + 1, true);
        break;
    }
    case kNewverbatim:
        define(EnvironmentDefinition::kSortVerbatim);
        AppendCommandText(5, command.start, command.end + 1, false);
        break;
    case kNewcommand:
    case kQnewcommand: {
        const int keep = command.kind == kQnewcommand ? 1 : 0;
        // A body that cannot be used (a note in it, say) leaves its calls
        // as written; the rest of the document still reads.
        macros_.SetListedDefinitions(true);
        macros_.DefineMacro(keep, text, command.start, command.arguments);
        macros_.SetListedDefinitions(false);
        ownDefinitionSeen_ = true;
        AppendCommandText(5, command.start, command.end + 1, false);
        break;
    }
    case kQTagDef:
        AppendCommandText(18, command.start, command.end + 1, false);
        macros_.DefineTag(text, command.arguments);
        break;
    case kTitle:
    case kAuthor:
    case kAddress:
    case kDate: {
        const int code = command.kind == kTitle     ? FrontMatterCode::kTitle
                         : command.kind == kAuthor  ? FrontMatterCode::kAuthor
                         : command.kind == kAddress ? FrontMatterCode::kAddress
                                                    : FrontMatterCode::kDate;
        DeferFrontMatterItem(code, command);
        break;
    }
    case kTagCommand: {
        const auto* tag = dynamic_cast<const TagDefinition*>(command.record);
        // Shifts the tag's number by the base, which lets it share one code argument with the
        // fixed front matter items.
        if (tag != nullptr) DeferFrontMatterItem(FrontMatterCode::kTagBase + tag->number, command);
        break;
    }
    case kQQQ: HandleQQQ(command); break;
    case kProtected:
        document_.protectedDocument = true;
        document_.readerFlags |= ReaderFlag::kProtected;
        break;
    case kUsePackage: HandlePackage(command); break;
    case kSetCounter: {
        const std::string_view counter = Inside(text, command.arguments[0]);
        // A \setcounter of MaxMatrixCols is read and not kept; any other counter goes into the
        // kept text with a line end of its own.
        if (!Contains(counter, "MaxMatrixCols") && command.end >= command.start) {
            std::string kept(text + command.start, static_cast<std::size_t>(command.end + 1 - command.start));
            kept.append("\r\n");
            StoreInfoText(5, kept.data(), static_cast<int>(kept.size()), false);
        }
        break;
    }
    case kInput: {
        // The file name: a braced group, or the text up to the first
        // blank, control character or backslash.
        int end = command.nameEnd;
        const ArgumentExtent& name = command.arguments[0];
        if (Present(name) && text[name.start] == '{') {
            end = name.end;
        } else {
            // From "\input macros \title{A}" the name is "macros": p stops at the blank, end is
            // the "s", and "\input macros" is stored. Reading resumes right after it, so the
            // \title is still found.
            int p = SkipBlanks(text, command.nameEnd + 1);
            while (p < lineEnd && !IsSpaceOrTab(text[p]) && !IsControl(text[p]) && text[p] != '\\') ++p;
            end = p - 1;
        }
        AppendCommandText(5, command.start, end + 1, false);
        consumed = end + 1;
        break;
    }
    case kComment: HandleComment(command); break;
    case kWyrMacro: {
        const ArgumentExtent& argument = command.arguments[0];
        if (Present(argument)) {
            // argument.end is passed as the limit and is itself not read, which leaves the closing
            // brace out.
            const int from = text[argument.start] == '{' ? argument.start + 1 : argument.start;
            StoreMacroLines(text, from, argument.end);
        }
        break;
    }
    case kWyrData: {
        // The data is copied: a parent's head read from here reuses the buffer.
        const std::string data(Inside(text, command.arguments[0]));
        const bool parent = std::string_view(data).starts_with("LaTeXparent=");
        // Must come before the data line is handled: HandleParent notes the file's position and
        // returns to it once the parent has been read.
        if (parent) Reposition(consumed);
        bool endsHead = false;
        HandleDataLine(data, nested, endsHead);
        if (endsHead) return Next::Return;
        if (parent) consumed = 0;  // already positioned
        break;
    }
    case kBeginFileContents:
        // Stores everything to the end of the buffer, the rest of the \begin line included, and
        // wholeLine then steps past that rest so it is not read a second time.
        StoreInfoText(2, text + command.start, lineEnd - command.start, false);
        fileContents_ = true;
        wholeLine();
        break;
    case kBeginDocument:
        scanner_.inBody = true;
        // Put off from the class line until here, because the head's own lines, the one that
        // defines the character among them, use it with its ordinary meaning.
        if (bodyShortVerb_ != 0) scanner_.SetShortVerb(bodyShortVerb_, bodyShortVerbByHand_);
        // The file is set to the start of the body before EndOfHead, which may read the screen-tag
        // section from another file and then resets the scanner to this position.
        Reposition(consumed);
        result = EndOfHead(result);
        return Next::Return;
    case kLatexParent: {
        const std::string_view written = Inside(text, command.arguments[0]);
        // Copied out before the repositioning, since the view points into a buffer that is about
        // to be refilled.
        const TextString name(written.data(), static_cast<int>(written.size()));
        Reposition(consumed);
        HandleParent(name, true);
        return Next::Return;
    }
    case kWyrEnd:
        wholeLine();
        Reposition(consumed);
        return Next::Return;
    case kBeginPreambleData:
    case kEndPreambleData:
        document_.preambleData = command.kind == kBeginPreambleData;
        wholeLine();
        break;
    default: break;
    }
    return Next::Line;
}

// Settles what the rest of the head depends on: the keyword set, the short verbs, the code page
// and whether the class is an AMS or REVTeX one. ClassifyPreambleLine asks the last of these for
// each title, author and address, so those are judged by the class line read before them.
void PreambleReader::HandleClassLine(const PreambleCommand& command)
{
    const char* text = scanner_.Buffer();
    const int length = command.end + 1;
    if (command.kind == PreambleLine::kDocumentClass) {
        document_.keywordMode = KeywordMode::kLatex2e;
        document_.readerFlags |= ReaderFlag::kLatex2e;
    } else {
        document_.keywordMode = KeywordMode::kLatex209;
    }
    const ArgumentExtent& classArgument = command.arguments[1];
    if (Present(classArgument)) {
        // The extent is taken with its braces, which is why the names below are compared in
        // braces; only a class argument without blanks or further names matches.
        const std::string_view written(text + classArgument.start, static_cast<std::size_t>(classArgument.end - classArgument.start + 1));
        if (written == "{revtex}") document_.revtex = true;
        document_.revtex4 = IsREVTeX4Class(TextString(written.data(), static_cast<int>(written.size())));
        // The classes of LaTeX's own guides and of the amsmath guide make
        // "|" a short \verb.
        if (written == "{ltxguide}" || written == "{ltxdoc}" || written == "{amsldoc}") scanner_.SetShortVerb('|');
    }
    // The head is searched ahead at the class line, so that the scanner knows the character before
    // it meets lines that use it.
    if (file_ != nullptr) {
        bool byHand = false;
        bool fromBody = false;
        if (const char c = PreambleShortVerb(*file_, byHand, fromBody)) {
            if (fromBody) {
                bodyShortVerb_ = c;
                bodyShortVerbByHand_ = byHand;
            } else {
                scanner_.SetShortVerb(c, byHand);
            }
        }
    }
    // LaTeX reads a document as UTF-8 unless it loads inputenc with another
    // encoding: a file that is UTF-8 throughout is read so from its class
    // line on (an inputenc line after it still chooses its own table).
    if (command.kind == PreambleLine::kDocumentClass && !document_.multibyteHeaderSeen && ActiveInputEncoding() == nullptr &&
        file_ != nullptr && IsMultibyteUtf8(*file_)) {
        // A header as a converter would write it is made up here, so the code page is set by the
        // same steps as for a real one, and a later header is ignored.
        const std::string header = "CodePage: 65001";
        ReadMultibyteHeader(header.data(), static_cast<int>(header.size()));
    }
    const bool ams = IsAMSBasedClass(text, length, command.arguments, true);
    document_.amsClass = ams;
    // Only ever turned on: ams may also come from a package, whereas amsClass is decided by the
    // class alone.
    if (ams) document_.ams = true;
    StoreInfoText(3, text + command.start, length - command.start, true);
    StoreClassName(32, text + command.nameEnd + 1, length - command.nameEnd - 1);
}

// Sets the document's flags first and then chooses where the line is kept; the flags are needed in
// either case, so the early return for a package after a definition stands below them.
void PreambleReader::HandlePackage(const PreambleCommand& command)
{
    const char* text = scanner_.Buffer();
    const ArgumentExtent& names = command.arguments[1];
    if (!Present(names)) return;
    const std::string_view packages = TrimBlanks(Inside(text, names));
    if (packages.empty()) return;
    const ArgumentExtent& options = command.arguments[0];
    if (Contains(packages, "inputenc") && Present(options)) {
        const std::string optionText(Inside(text, options));
        // The table chosen applies to what is read after this line. The scanner is told whether
        // one is active now, which may also turn an earlier one off.
        SelectInputEncoding(optionText.c_str(), InputEncoding::kReading);
        scanner_.SetInputEncodingActive(ActiveInputEncoding() != nullptr);
        // "utf8" names no 8-bit table: the file is UTF-8 text, read as the
        // converter's header for code page 65001 would have it read (under
        // the system code page every character would become two or three).
        if (ActiveInputEncoding() == nullptr && !document_.multibyteHeaderSeen && Contains(optionText, "utf8")) {
            const std::string header = "CodePage: 65001";
            ReadMultibyteHeader(header.data(), static_cast<int>(header.size()));
        }
    }
    if (Contains(packages, "amsmath") || Contains(packages, "amstex")) {
        document_.ams = true;
    } else if (Contains(packages, "html")) {
        document_.htmlPackage = true;
    } else if (Contains(packages, "hyperref")) {
        document_.hyperrefPackage = true;
    }
    // After a definition of the document's own a package stays where it
    // stands: it may define the same name (\providecommand), and moved
    // above the definition it would make TeX stop at it.
    if (ownDefinitionSeen_ && command.end >= command.start) {
        AppendCommandText(5, command.start, command.end + 1, false);
        return;
    }
    const int open = text[names.start] == '{' ? names.start + 1 : names.start;
    std::string line(text + command.start, static_cast<std::size_t>(open - command.start));
    line.append(packages);
    line.push_back('}');
    StoreInfoText(4, line.data(), static_cast<int>(line.size()), false);
}

void PreambleReader::HandleComment(const PreambleCommand& command)
{
    const char* text = scanner_.Buffer();
    if (command.start < 0 || command.end < command.start) return;
    std::string_view comment(text + command.start, static_cast<std::size_t>(command.end + 1 - command.start));
    while (!comment.empty() && (comment.back() == '\n' || comment.back() == '\r')) comment.remove_suffix(1);
    // A comment made only of percent signs and blanks, a ruled line for instance, is not kept.
    bool content = false;
    for (char c : comment) content = content || (c != '%' && !IsTrimSpace(static_cast<unsigned char>(c)));
    if (!content) return;
    const std::string_view after = comment.substr(comment.find('%') + 1);
    const std::size_t converter = after.find("mbconvert");
    // A converter's header is acted on and not stored as a comment: it describes the bytes of the
    // file as it is now.
    if (converter != std::string_view::npos && after.find("CodePage", converter) != std::string_view::npos) {
        ReadMultibyteHeader(after.data(), static_cast<int>(after.size()));
        return;
    }
    // The text goes to slot 0 without its first "%"; a second one, as in "%% note", stays part of
    // it.
    StoreInfoText(0, after.data(), static_cast<int>(after.size()), false);
}

void PreambleReader::HandleQQQ(const PreambleCommand& command)
{
    const char* text = scanner_.Buffer();
    const std::string_view key = Inside(text, command.arguments[0]);
    const int code = DocInfoKeyCode(key.data(), static_cast<int>(key.size()));
    if (code <= 0) return;
    std::string_view value = Inside(text, command.arguments[1]);
    while (!value.empty() && IsTrimSpace(static_cast<unsigned char>(value.front()))) value.remove_prefix(1);
    // The key's code tells where the value belongs: 1 to 99 is a slot of the document information,
    // 100 and up a front matter code. A key that is not known gives nothing above 0 and has been
    // left out before this.
    if (code < 100) {
        StoreInfoText(code, value.data(), static_cast<int>(value.size()), false);
    } else {
        frontMatter_.AddFrontMatterText(code, value.data(), static_cast<int>(value.size()));
    }
}

void PreambleReader::HandleMetaData(std::string_view data)
{
    const TextString name = GetQuotedAttribute(data, "NAME");
    const TextString content = GetQuotedAttribute(data, "CONTENT");
    struct NamedSlot {
        std::string_view name;
        int slot;
        bool number;
    };
    static constexpr NamedSlot kMeta[] = {
        {"PrintOptions", 34, true},     {"PrintViewPercent", 35, true}, {"ViewSettings", 30, true}, {"ViewPercent", 41, true},
        {"NoteViewSettings", 82, true}, {"NoteViewPercent", 83, true},  {"GraphicsSave", 75, true}, {"SaveForMode", 81, true},
        {"Title", 76, false},           {"DocumentShell", 78, false},
    };
    for (const NamedSlot& entry : kMeta) {
        // The whole name has to match, in any letter case, so "ViewPercent" is not taken for
        // "PrintViewPercent". A name that is not in the table is ignored.
        if (!EqualsNoCase(name.view(), entry.name)) continue;
        if (entry.number) {
            StoreInfoText(entry.slot, nullptr, TextToInt(content.c_str()), false);
        } else {
            StoreInfoText(entry.slot, content.c_str(), content.GetLength(), false);
        }
        return;
    }
}

// Handles one line of the editor's data. Tags in angle brackets are settled first, then the keys
// that need steps of their own, then the table. A line that fits none of these is dropped.
// endsHead becomes true only for a parent line, after the parent has been read.
void PreambleReader::HandleDataLine(std::string_view data, int nested, bool& endsHead)
{
    endsHead = false;
    // A parent's data lines must not set the version of the document being imported, so this and
    // the "Version=" key below look at nested.
    if (nested == 0 && DocumentVersionNumber() == 0) DocumentVersionNumber() = kDefaultVersion;
    if (data.starts_with("<")) {
        if (StartsWithNoCase(data, "<LINK ")) {
            StoreInfoText(33, data.data(), static_cast<int>(data.size()), false);
        } else if (StartsWithNoCase(data, "<META ")) {
            HandleMetaData(data);
        } else if (StartsWithNoCase(data, "<FORM ")) {
            StoreInfoText(74, data.data(), static_cast<int>(data.size()), false);
        }
        return;
    }

    // The form decides how the second column of the table is read: as a slot for most, as a
    // MathDefinitionKind for Math and as a reader flag for Flag.
    enum class Form { Value, Trimmed, Number, Lines, Macros, Math, Flag };
    struct Key {
        std::string_view key;
        int slot;  // or flag, or math kind
        Form form;
    };
    // Keys are matched as prefixes and the first hit wins. The "=" at the end keeps one key from
    // matching a longer one, so a key added without it must not be the beginning of a key further
    // down.
    static constexpr Key kKeys[] = {
        {"Typist=", 12, Form::Value},
        {"Created=", 10, Form::Value},
        {"LastRevised=", 11, Form::Value},
        {"Translator=", 13, Form::Value},
        {"Language=", 14, Form::Value},
        {"CSTFile=", 31, Form::Value},
        {"Codepage=", 80, Form::Value},
        {"OutputFilter=", 77, Form::Value},
        {"PageSetup=", 36, Form::Value},
        {"Counters=", 42, Form::Value},
        {"EvenPages=", 37, Form::Lines},
        {"OddPages=", 38, Form::Lines},
        {"FirstPage=", 39, Form::Lines},
        {"AllPages=", 40, Form::Lines},
        {"ViewSettings=", 30, Form::Number},
        {"GraphicsSave=", 75, Form::Number},
        {"MapleDefs=", 19, Form::Macros},
        {"ComputeDefs=", MathDefinitionKind::kCompute, Form::Math},
        {"MathDefs=", MathDefinitionKind::kCompute, Form::Math},
        {"MapleMappings=", MathDefinitionKind::kMaple, Form::Math},
        {"MathematicaMappings=", MathDefinitionKind::kMathematica, Form::Math},
        {"MuPadMappings=", MathDefinitionKind::kMuPad, Form::Math},
        {"MapleDefsState=", 44, Form::Trimmed},
        {"ComputeGeneralSettings=", 43, Form::Trimmed},
        {"ComputePlotFSettings=", 45, Form::Trimmed},
        {"ComputePlot2DSettings=", 46, Form::Trimmed},
        {"ComputePlot3DSettings=", 47, Form::Trimmed},
        {"ComputePlotGenSettings=", 48, Form::Trimmed},
        {"PlotRng2DRectangular=", 49, Form::Trimmed},
        {"PlotRng2DParametric=", 50, Form::Trimmed},
        {"PlotRng2DImplicit=", 51, Form::Trimmed},
        {"PlotRng2DPolar=", 52, Form::Trimmed},
        {"PlotRng2DVectorField=", 53, Form::Trimmed},
        {"PlotRng2DConformal=", 54, Form::Trimmed},
        {"PlotRng3DRectangular=", 55, Form::Trimmed},
        {"PlotRng3DSpherical=", 56, Form::Trimmed},
        {"PlotRng3DImplicit=", 57, Form::Trimmed},
        {"PlotRng3DCylindrical=", 58, Form::Trimmed},
        {"PlotRng3DVectorField=", 59, Form::Trimmed},
        {"PlotRng3DTube=", 60, Form::Trimmed},
        {"Plot2DRectangularAnimSet=", 62, Form::Trimmed},
        {"Plot2DParametricAnimSet=", 63, Form::Trimmed},
        {"Plot2DImplicitAnimSet=", 64, Form::Trimmed},
        {"Plot2DPolarAnimSet=", 65, Form::Trimmed},
        {"Plot2DVectorFieldAnimSet=", 66, Form::Trimmed},
        {"Plot2DConformalAnimSet=", 67, Form::Trimmed},
        {"Plot3DRectangularAnimSet=", 68, Form::Trimmed},
        {"Plot3DSphericalAnimSet=", 69, Form::Trimmed},
        {"Plot3DImplicitAnimSet=", 70, Form::Trimmed},
        {"Plot3DCylindricalAnimSet=", 71, Form::Trimmed},
        {"Plot3DVectorFieldAnimSet=", 72, Form::Trimmed},
        {"Plot3DTubeAnimSet=", 73, Form::Trimmed},
        {"CompPlotApproxSettings=", 84, Form::Trimmed},
        {"CompPlotInequalitySettings=", 85, Form::Trimmed},
        {"PlotRng2DInequality=", 86, Form::Trimmed},
        {"Plot2DInequalityAnimSet=", 87, Form::Trimmed},
        {"CompPlotConformalSettings=", 88, Form::Trimmed},
        {"FastLoad", static_cast<int>(ReaderFlag::kFastLoad), Form::Flag},
        {"FastSave", static_cast<int>(ReaderFlag::kFastSave), Form::Flag},
        {"DisableOutput", static_cast<int>(ReaderFlag::kDisableOutput), Form::Flag},
        {"DisableCompute", static_cast<int>(ReaderFlag::kDisableCompute), Form::Flag},
        {"SuppressPackageManagement", static_cast<int>(ReaderFlag::kSuppressPackageManagement), Form::Flag},
        {"SuppressIncGfxExt", static_cast<int>(ReaderFlag::kSuppressIncGfxExt), Form::Flag},
    };

    if (data.starts_with("Description=")) {
        std::string value(data.substr(12));
        // The two characters "\n" in the value stand for a line end and are replaced by CR and LF.
        // The search resumes 2 bytes on, behind what was just put in.
        for (std::size_t at = value.find("\\n"); at != std::string::npos; at = value.find("\\n", at + 2)) { value.replace(at, 2, "\r\n"); }
        const std::string_view trimmed = TrimBlanks(value);
        StoreInfoText(9, trimmed.data(), static_cast<int>(trimmed.size()), false);
        return;
    }
    if (data.starts_with("LaTeXparent=")) {
        const std::string_view value = data.substr(12);
        // Only the document's own parent is stored. HandleParent is told that this is not the
        // command form, so it does not write slot 15 again.
        if (nested == 0) StoreInfoText(15, value.data(), static_cast<int>(value.size()), false);
        HandleParent(TextString(value.data(), static_cast<int>(value.size())), false);
        endsHead = true;
        return;
    }
    if (data.starts_with("WYRstyle=")) {
        // The whole line is stored here, key included, unlike the other keys, of which only the
        // value is kept.
        StoreInfoText(25, data.data(), static_cast<int>(data.size()), true);
        return;
    }
    if (data.starts_with("Version=")) {
        if (nested != 0) return;
        const std::string_view value = data.substr(8);
        StoreInfoText(79, value.data(), static_cast<int>(value.size()), false);
        // Replaces the default that the start of this method may have set a moment ago for the
        // same line.
        DocumentVersionNumber() = ParseVersionNumber(TextString(value.data(), static_cast<int>(value.size())));
        return;
    }
    if (data.starts_with("BibliographyScheme=")) {
        const std::string_view value = data.substr(19);
        // The longer name is tested first because it contains the shorter: "BibTeX1" gives 3,
        // "BibTeX" gives 2 and anything else 1.
        document_.bibliographyScheme = Contains(value, "BibTeX1") ? 3 : Contains(value, "BibTeX") ? 2 : 1;
        return;
    }
    for (const Key& entry : kKeys) {
        if (!data.starts_with(entry.key)) continue;
        const std::string_view value = data.substr(entry.key.size());
        // The line splitters take offsets, so the value is turned back into a range of data: for
        // "OddPages=x" it runs from 9 to 10.
        const int from = static_cast<int>(value.data() - data.data());
        const int to = static_cast<int>(data.size());
        switch (entry.form) {
        case Form::Value: StoreInfoText(entry.slot, value.data(), static_cast<int>(value.size()), false); break;
        case Form::Trimmed: {
            const std::string_view trimmed = TrimBlanks(value);
            StoreInfoText(entry.slot, trimmed.data(), static_cast<int>(trimmed.size()), false);
            break;
        }
        case Form::Number: StoreInfoText(entry.slot, nullptr, DecimalValue(value), false); break;
        case Form::Lines: StoreLines(entry.slot, data.data(), from, to); break;
        case Form::Macros: StoreMacroLines(data.data(), from, to); break;
        case Form::Math: StoreMathDefinitions(data.data(), from, to, entry.slot); break;
        // A flag line can only turn its flag on; whatever follows the word on the line is not
        // looked at.
        case Form::Flag: document_.readerFlags |= static_cast<std::uint32_t>(entry.slot); break;
        }
        return;
    }
}

// ------------------------------------------------------------ the end of the head

void PreambleReader::OpenDocumentScope()
{
    // Both EndOfHead and HandleParent call this, and a parent with a \begin{document} of its own
    // leads to both calls for one document, so only the first may open the scope. The end-of-head
    // action runs before the scope is pushed and, like it, only when there is a scope stack.
    if (documentScopeOpened_ || scopes_ == nullptr) return;
    documentScopeOpened_ = true;
    if (headEndAction_) headEndAction_();
    scopes_->PushScope(ScopeKind::kDocument, 0, 0, nullptr, scanner_.mathMode, false);
}

void PreambleReader::ReadScreenTagSection()
{
    if (!screenTagOpener_ || info_ == nullptr || screenTagSection_) return;
    std::unique_ptr<TextFile> section = screenTagOpener_(*info_);
    if (!section || !section->IsOpen()) return;
    TextFile* document = file_;
    SetInput(section.get());
    // While this is set, StoreInfoText sends everything to slot 27, HandleParent follows no
    // parent, and the end of that section's head neither opens the document's scope nor reads the
    // section again.
    screenTagSection_ = true;
    ReadPreamble(0);
    screenTagSection_ = false;
    // The document's file has to be back in place before section goes out of scope, as the reader
    // and its line source hold only pointers to it.
    SetInput(document);
    // The document's file kept its position while the other was read, so the scanner takes up
    // again exactly there.
    scanner_.Reset(document != nullptr ? document->Tell() : 0);
}

bool PreambleReader::EndOfHead(bool result)
{
    ReadScreenTagSection();
    if (info_ != nullptr) {
        auto holds = [&](int slot, const char* part) {
            const char* text = info_->Text(slot);
            return text != nullptr && Contains(std::string_view(text, static_cast<std::size_t>(std::max(info_->Value(slot), 0))), part);
        };
        // The class line and the package lines are searched for these names as plain text; a style
        // whose name contains one of them brings its theorem environments without any \newtheorem
        // in the head.
        if (holds(3, "thms") || holds(4, "thms") || holds(4, "thmdefs")) macros_.DefineDefaultTheorems();
    }
    // In a parent's head the items wait: they are handed over when the outermost ReadPreamble
    // ends.
    if (depth_ == 1) AddPendingFrontMatter();
    if (!screenTagSection_) OpenDocumentScope();
    return result;
}

void PreambleReader::DeferFrontMatterItem(int code, const PreambleCommand& command)
{
    const char* text = scanner_.Buffer();
    PendingFrontItem item;
    item.code = code;
    const int from = command.start;
    // Copied, because the buffer is refilled long before the items are handed over.
    item.text.assign(text + from, static_cast<std::size_t>(std::max(command.end + 1 - from, 0)));
    item.nameEnd = command.nameEnd - from;
    // The list has room for one more entry than kMaxArguments, the closing kEnd, which is copied
    // before the loop stops so that the item's own list is ended too.
    for (int i = 0; i <= CommandScanner::kMaxArguments; ++i) {
        ArgumentExtent extent = command.arguments[i];
        if (extent.start >= 0) {
            // The copy starts at the command, so positions are shifted with it: for a command at
            // 10, an argument at 16 to 20 becomes 6 to 10. Negative starts mark absent arguments
            // and stay as they are.
            extent.start -= from;
            extent.end -= from;
        }
        item.arguments[i] = extent;
        if (extent.kind == ArgumentKind::kEnd) break;
    }
    pendingFront_.push_back(std::move(item));
}

void PreambleReader::KeepFrontMatterAsWritten()
{
    // Set so that the front matter still to come is kept as written as well and does not part from
    // the items put back here.
    classFrontMatter_ = true;
    for (const PendingFrontItem& item : pendingFront_) {
        const std::string kept = item.text + "\r\n";
        StoreInfoText(5, kept.data(), static_cast<int>(kept.size()), false);
    }
    pendingFront_.clear();
}

void PreambleReader::AddPendingFrontMatter()
{
    for (const PendingFrontItem& item : pendingFront_) {
        // The items go over in the order in which they were met. The list is emptied afterwards,
        // so the second call, which ReadPreamble makes after EndOfHead has already made one, adds
        // nothing.
        frontMatter_.AddFrontMatterItem(item.code, item.text.c_str(), item.nameEnd, item.arguments);
    }
    pendingFront_.clear();
}

// Reads the parent's head in place of one the child lacks, then sets the file where the child's
// body begins and opens the document's scope. The present file and its position are put aside for
// the time and restored whether or not the parent could be opened.
void PreambleReader::HandleParent(const TextString& name, bool commandForm)
{
    // Only the document's own parent is followed: a parent naming a parent
    // of its own (or the document itself) must not lead the reader round,
    // nor describe the document being imported.
    if (depth_ != 1 || screenTagSection_) return;
    // A child document has no head of its own: what stands before its parent
    // line besides data lines (text, macro calls with their expansions) is
    // the start of its body, read as such, not kept in head slots that a
    // child's head never writes back.
    const std::int32_t bodyStart = ownTextStart_;
    if (bodyStart >= 0 && info_ != nullptr) {
        // What these slots gathered from the child is read again as body text from bodyStart. They
        // are cleared before the parent is read, so that what the parent stores in them remains.
        info_->SetText(5, nullptr, 0);
        info_->SetText(19, nullptr, 0);
    }
    TextString rewritten = name;
    const FileSpec path = ResolveDocumentPath(rewritten);
    bool read = false;
    {
        TextFile parent(path, kReadMode, kNestedBufferSize);
        // Judging the kind of the file may move its position, so it is set back to the start
        // before the head is read.
        if (parent.IsOpen() && DocumentKind(parent, 0) > 0 && parent.Seek(0) == 0) {
            TextFile* child = file_;
            const std::int32_t childPosition = child != nullptr ? child->Tell() : 0;
            SetInput(&parent);
            // With nested 1 the parent's version and its own parent line are not recorded for the
            // child.
            ReadPreamble(1);
            // Has to happen inside this block: parent is destroyed at its end, and the scanner
            // must not be left with a source reading from it.
            SetInput(child);
            if (child != nullptr) child->Seek(childPosition);
            scanner_.Reset(childPosition);
            read = true;
        }
    }
    if (commandForm) {
        // Brings the command's bare name into the three-field form of the data line, so "main.tex"
        // is stored as "0,0,main.tex".
        const TextString value = TextString("0,0,") + name;
        StoreInfoText(15, value.c_str(), value.GetLength(), false);
    }
    // Goes back to the child's first own text if there was some before the parent line; otherwise
    // reading continues right after that line.
    if (bodyStart >= 0 && file_ != nullptr && file_->Seek(bodyStart) == 0) scanner_.Reset(bodyStart);
    document_.readerFlags |= ReaderFlag::kChildDocument;
    if (!read) document_.readerFlags |= ReaderFlag::kParentUnreadable;
    // A child document has no "\begin{document}": its body starts here.
    OpenDocumentScope();
}
