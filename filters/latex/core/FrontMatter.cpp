// Front matter collection and fragment conversion.
#include "FrontMatter.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "ByteBuffer.h"
#include "DocumentState.h"
#include "EnvironmentStack.h"
#include "TokenAssembly.h"
#include "AsciiText.h"

namespace {

constexpr int kCodeAnd = 8;
constexpr int kCodeBegin = 1023;
constexpr int kCodeEnd = 1076;
constexpr int kCodeLineBreak = 1383;
constexpr int kCodeLineBreakStar = 1384;
constexpr int kCodeTeXButton = 1524;

constexpr std::string_view kEndANameMarker = "%EndAName";

// Offsets are inclusive at both ends, so an argument of one byte has end equal to start.
bool Present(const ArgumentExtent& extent) { return extent.kind != ArgumentKind::kEnd && extent.start >= 0 && extent.end >= extent.start; }

// The inside of a delimited argument, or the whole of a single token.
std::string_view Inside(const char* text, const ArgumentExtent& extent)
{
    // An absent argument gives a view with null data and size 0, which ConvertFragment,
    // SplitAuthors and ConvertAddressLines all take as empty input, not as a failure.
    if (!Present(extent)) return {};
    const char first = text[extent.start];
    if (first == '{' || first == '[' || first == '(') {
        // For "{ab}" with start 4 and end 7 this gives 7 - 4 - 1 = 2 bytes from offset 5.
        return {text + extent.start + 1, static_cast<std::size_t>(extent.end - extent.start - 1)};
    }
    return {text + extent.start, static_cast<std::size_t>(extent.end - extent.start + 1)};
}

using asciitext::IsBlank;

// The last byte of a command: its last present argument, else its name.
int CommandEnd(int end, const ArgumentExtent* arguments)
{
    // An argument that is not present is passed over without ending the loop, since a present one
    // may follow it; only kEnd or the maximum stops the search.
    for (int i = 0; i < CommandScanner::kMaxArguments && arguments[i].kind != ArgumentKind::kEnd; ++i) {
        if (Present(arguments[i]) && arguments[i].end > end) end = arguments[i].end;
    }
    return end;
}

}  // namespace

FrontMatterCollector::FrontMatterCollector(CommandScanner& scanner, const DocumentState& document) : scanner_(scanner), document_(document)
{}

// Only nodes still held are freed here. ReleaseList clears head_, so a list it handed out belongs
// to its caller.
FrontMatterCollector::~FrontMatterCollector() { FreeTextNodeList(head_); }

void FrontMatterCollector::Attach(FragmentReader* reader, ReaderScopes* scopes)
{
    reader_ = reader;
    scopes_ = scopes;
}

void FrontMatterCollector::Reset()
{
    // The attached reader and scopes stay in place; only what one import gathered is dropped.
    // Clearing letters_ lets each noted command be added again.
    FreeTextNodeList(head_);
    head_ = tail_ = nullptr;
    letters_.Empty();
    authorCounter_ = 1;
    frontMatterDepth_ = 0;
}

TextNode* FrontMatterCollector::ReleaseList()
{
    TextNode* list = head_;
    // Both pointers must go together: with tail_ left set, the next Append would link its node
    // onto a list the caller now owns. The noted letters and the author counter are kept until
    // Reset.
    head_ = tail_ = nullptr;
    return list;
}

// Adds a node at the end of the list with its own copy of the text. The text may hold zero bytes,
// as an author block does, so length counts and not the terminator. Null means an allocation
// failed and the list is unchanged; text may be null when length is 0.
TextNode* FrontMatterCollector::Append(int code, const char* text, int length)
{
    if (length < 0) length = 0;
    TextNode* node = TextNode::New(0);
    if (node == nullptr) return nullptr;
    char* copy = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
    if (copy == nullptr) {
        TextNode::Free(node);
        return nullptr;
    }
    if (length > 0) std::memcpy(copy, text, static_cast<std::size_t>(length));
    copy[length] = 0;
    node->next = nullptr;
    node->code = code;
    node->length = length;
    node->text = copy;
    // head_ and tail_ are either both null or both set, so a null tail_ means that this is the
    // first node.
    if (tail_ != nullptr) {
        tail_->next = node;
    } else {
        head_ = node;
    }
    tail_ = node;
    return node;
}

// ------------------------------------------------------------ fragments

bool FrontMatterCollector::ConvertFragment(const char* text, int length, int flags, TextString& out)
{
    out.Empty();
    if (text == nullptr || length <= 0) return true;
    if (reader_ == nullptr) {
        out.AssignBytes(length, text);
        return true;
    }
    // The reader's front-matter switch is on while a front-matter argument
    // is converted.
    const bool frontMatter = (flags & FragmentFlag::kFrontMatter) != 0;
    // A depth and not a flag: if a conversion inside this one ends first, FrontMatterSwitch stays
    // on until the outermost one is done.
    if (frontMatter) ++frontMatterDepth_;
    ByteBuffer token;
    int position = 0;
    // The scope opens in the scanner's present math mode, which SplitAuthors sets to 0 beforehand.
    // Without scopes depth stays 0, and the matching PopScope below is skipped.
    const int depth = scopes_ != nullptr ? scopes_->PushScope(ScopeKind::kArgument, 0, 0, nullptr, scanner_.mathMode, false) : 0;
    const bool converted = reader_->ReadFragment(text, length, flags | FragmentFlag::kFragment, token, position);
    if (depth > 0) scopes_->PopScope(true, token, position, true);
    if (frontMatter) --frontMatterDepth_;
    // The position is cut to the bytes the buffer holds, so that the copy below cannot read past
    // its end. The copy is made after a failed run too, which leaves the caller what was
    // converted.
    if (position > static_cast<int>(token.GetLength())) position = static_cast<int>(token.GetLength());
    if (position > 0 && token.GetData() != nullptr) out.AssignBytes(position, token.GetData());
    return converted;
}

bool FrontMatterCollector::ConvertAddressLines(const char* text, int length, TextString& out)
{
    if (text == nullptr || length <= 0) {
        out.Empty();
        return true;
    }
    if (!document_.IsRevtexClass()) return ConvertFragment(text, length, FragmentFlag::kFrontMatter, out);

    // Under REVTeX an address is written one line per address line.
    std::string lines;
    lines.reserve(static_cast<std::size_t>(length) + 16);
    int i = 0;
    while (i < length) {
        const char c = text[i];
        if (c != '\n' && c != '\r') {
            lines.push_back(c);
            ++i;
            continue;
        }
        // A CR LF pair is one line end; counted as two it would be handled as an extra empty line.
        const int lineEnd = (c == '\r' && i + 1 < length && text[i + 1] == '\n') ? 2 : 1;
        int next = i + lineEnd;
        while (next < length && (text[next] == ' ' || text[next] == '\t')) ++next;
        bool rest = false;  // only a line end inside the text counts
        for (int k = next; k < length && !rest; ++k) rest = !IsBlank(text[k]);
        // Nothing but blanks follows, so the rest is dropped and no break is written after the
        // last address line.
        if (!rest) break;
        // The blanks before the line end are only measured here. They are cut when a break is
        // added, and stay when the line already has one.
        std::size_t last = lines.size();
        while (last > 0 && (lines[last - 1] == ' ' || lines[last - 1] == '\t')) --last;
        const bool endsWithBreak = last >= 2 && lines[last - 2] == '\\' && lines[last - 1] == '\\';
        if (endsWithBreak) {
            // An empty line comes here as well: for "a", LF, LF, "b" the first line end writes the
            // break, and the second finds it and is copied as it stands, so the breaks do not
            // double.
            lines.append(text + i, static_cast<std::size_t>(lineEnd));
        } else {
            lines.resize(last);
            lines.append("\\\\");
        }
        i = next;
    }
    return ConvertFragment(lines.data(), static_cast<int>(lines.size()), FragmentFlag::kFrontMatter, out);
}

// Starting from counter 1, "Ann\\Lab \and Cy" gives the entries (1, 0, "Ann"), (1, 1, "Lab") and
// (2, 0, "Cy"), if conversion leaves the words as they are. The counter ends at 3, and an address
// that follows takes 3 - 1 = 2, which is Cy.
bool FrontMatterCollector::SplitAuthors(const char* text, int length, std::string& block)
{
    block.clear();
    if (text == nullptr || length <= 0) {
        // An empty list still counts as one author, so a following address gets a number of its
        // own.
        ++authorCounter_;
        return true;
    }
    // The scanner may cut comments out of the text: it works on a copy.
    std::string copy(text, static_cast<std::size_t>(length));
    char* buffer = copy.data();
    // NextCommand is handed this end and may move it when it cuts text. From then on it is the
    // valid length, not copy.size().
    int bufferEnd = length;
    // Looked up before scanning, because the marker starts with a percent sign and could be cut as
    // a comment. When it occurs, only a line break followed by it ends a name.
    const bool marker = copy.find(kEndANameMarker) != std::string::npos;
    bool converted = true;

    // Writes one entry in the block's layout. An entry that is empty after trimming leaves no
    // bytes, yet the author counter still rises at the \and, so later authors keep their numbers.
    auto addEntry = [&](int from, int to, bool continuation) {
        if (to > bufferEnd) to = bufferEnd;
        // Trailing blanks go; a blank escaped by a backslash stays.
        while (to > from && IsBlank(buffer[to - 1]) && !(to - 2 >= from && buffer[to - 2] == '\\')) --to;
        if (to <= from) return;
        TextString entry;
        if (!ConvertFragment(buffer + from, to - from, FragmentFlag::kFrontMatter, entry)) converted = false;
        block.push_back(static_cast<char>(authorCounter_ & 0xFF));
        block.push_back(continuation ? 1 : 0);
        block.append(entry.view());
        block.push_back('\0');
    };

    // Names are scanned and converted as text, whatever mode the caller was in; the mode is put
    // back before the return.
    const int savedMathMode = scanner_.mathMode;
    scanner_.mathMode = 0;
    int depth = 0;
    int entryStart = SkipBlanks(buffer, 0);
    bool continuation = false;  // the current entry continues its author
    bool nameEnded = false;  // this author's name was already split off
    int position = entryStart;
    ArgumentExtent arguments[CommandScanner::kMaxArguments + 1];
    while (position < bufferEnd) {
        int start = 0;
        int end = 0;
        const int code = scanner_.NextCommand(buffer, position, true, start, end, arguments, bufferEnd, CommandScanner::kLineModeNormal);
        if (code == ScanCode::kEndOfText) break;
        const int last = CommandEnd(end, arguments);
        bool isAnd = code == kCodeAnd;
        // An \and may also come wrapped as the first argument of this command, and separates
        // authors there too.
        if (code == kCodeTeXButton && Present(arguments[0])) { isAnd = Inside(buffer, arguments[0]).starts_with("\\and"); }
        if (isAnd) {
            addEntry(entryStart, start, continuation);
            // Raised only after the entry is written, so that the entry carries the number of the
            // author it belongs to.
            ++authorCounter_;
            entryStart = SkipBlanks(buffer, last + 1);
            continuation = false;
            nameEnded = false;
            position = entryStart;
            continue;
        }
        // Line breaks inside an environment, such as the rows of a tabular, must not split the
        // name, so the nesting is counted. An \and is honoured at any depth.
        if (code == kCodeBegin) {
            ++depth;
        } else if (code == kCodeEnd) {
            // An unmatched \end must not take the depth below 0, or later line breaks would fail
            // the depth test.
            if (depth > 0) --depth;
        } else if ((code == kCodeLineBreak || code == kCodeLineBreakStar) && depth == 0 && !nameEnded) {
            int after = last + 1;
            bool split = true;
            // The break must be followed by the marker, with only blanks between, and the next
            // entry then starts behind the marker. A break that fails this stays in the entry, and
            // a later one may still split.
            if (marker) {
                int p = after;
                while (p < bufferEnd && IsBlank(buffer[p])) ++p;
                split = std::string_view(buffer + p, static_cast<std::size_t>(bufferEnd - p)).starts_with(kEndANameMarker);
                if (split) after = p + static_cast<int>(kEndANameMarker.size());
            }
            if (split) {
                addEntry(entryStart, start, continuation);
                while (after < bufferEnd && IsBlank(buffer[after])) ++after;
                entryStart = after;
                continuation = true;
                nameEnded = true;
                position = after;
                continue;
            }
        }
        position = (code == ScanCode::kComment || last < start) ? end + 1 : last + 1;
        // Each round must get past the command just found, or the loop would meet it again without
        // end.
        if (position <= start) position = start + 1;
    }
    // The last entry is closed by the end of the text and not by an \and, so it is added here.
    addEntry(entryStart, bufferEnd, continuation);
    ++authorCounter_;
    scanner_.mathMode = savedMathMode;
    return converted;
}

// ------------------------------------------------------------ items

bool KernelTitleClass(std::string_view name)
{
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front()))) name.remove_prefix(1);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.remove_suffix(1);
    // Names are compared whole and case-sensitively once the blanks around them are gone.
    static constexpr std::string_view kStandard[] = {"article", "report",   "book",     "amsart",  "amsbook",
                                                     "amsproc", "scrartcl", "scrreprt", "scrbook", "memoir"};
    return std::find(std::begin(kStandard), std::end(kStandard), name) != std::end(kStandard);
}

bool FrontMatterCollector::ConvertArgument(const char* text, const ArgumentExtent& extent, bool unbraceGroup, TextString& out)
{
    std::string_view inside = Inside(text, extent);
    // With unbraceGroup one more pair of braces goes: for "[{ab}]" Inside gives "{ab}" and this
    // leaves "ab".
    if (unbraceGroup && IsBracedGroup(inside.data(), static_cast<int>(inside.size()))) { inside = inside.substr(1, inside.size() - 2); }
    return ConvertFragment(inside.data(), static_cast<int>(inside.size()), FragmentFlag::kFrontMatter, out);
}

int FrontMatterCollector::AddFrontMatterItem(int code, const char* text, int commandEnd, const ArgumentExtent* arguments)
{
    // Stands for a missing argument, so that both pointers can be followed without a null test. It
    // relies on Present answering false for a default extent.
    const ArgumentExtent none{};
    const ArgumentExtent* optional = &none;
    const ArgumentExtent* braced = &none;
    int consumed = commandEnd + 1;
    for (int i = 0; arguments != nullptr && i < CommandScanner::kMaxArguments && arguments[i].kind != ArgumentKind::kEnd; ++i) {
        const ArgumentExtent& extent = arguments[i];
        if (!Present(extent)) continue;
        if (extent.end + 1 > consumed) consumed = extent.end + 1;
        // The optional argument is known by its opening byte, not by its kind. Further bracketed
        // ones are ignored but still count towards consumed.
        if (text[extent.start] == '[') {
            if (optional == &none) optional = &extent;
        } else if (extent.kind == ArgumentKind::kBraced) {
            braced = &extent;
        }
    }

    bool ok = true;
    TextString main;
    TextString extra;
    using namespace FrontMatterCode;
    if (code == kTitle) {
        ok = ConvertArgument(text, *braced, false, main);
        Append(code, main.c_str(), main.GetLength());
        if (Present(*optional)) {
            // The conversion stands before "&& ok" so that it runs even when an earlier one
            // failed.
            ok = ConvertArgument(text, *optional, false, extra) && ok;
            Append(kShortTitle, extra.c_str(), extra.GetLength());
        }
    } else if (code == kAuthor) {
        // The names go over as raw LaTeX, because SplitAuthors has to find the \and commands
        // before it converts each entry.
        const std::string_view names = Inside(text, *braced);
        std::string block;
        ok = SplitAuthors(names.data(), static_cast<int>(names.size()), block);
        // The block holds zero bytes between its entries, so its size is passed on and not a
        // string length.
        Append(code, block.data(), static_cast<int>(block.size()));
        if (Present(*optional)) {
            ok = ConvertArgument(text, *optional, false, extra) && ok;
            Append(kShortAuthor, extra.c_str(), extra.GetLength());
        }
    } else if ((code >= kAddress && code <= kSubject) || code == kDate) {
        std::string item;
        // Codes 102 to 104 use the entry layout of an author block, with two leading bytes and a
        // closing zero. Subject and date are plain text.
        if (code <= kEmail) {
            // The author this address belongs to, and the mark of a
            // continuation entry.
            item.push_back(static_cast<char>((authorCounter_ - 1) & 0xFF));
            item.push_back(1);
        }
        if (Present(*optional)) {
            const std::string_view inside = Inside(text, *optional);
            ok = ConvertAddressLines(inside.data(), static_cast<int>(inside.size()), extra) && ok;
            // Kept in its brackets: the writer gives it back as the
            // optional argument ("\\subjclass[2010]{...}").
            item.push_back('[');
            item.append(extra.view());
            item.push_back(']');
        }
        const std::string_view inside = Inside(text, *braced);
        ok = ConvertAddressLines(inside.data(), static_cast<int>(inside.size()), main) && ok;
        item.append(main.view());
        // An entry of an author's block ends with its zero byte.
        if (code <= kEmail) item.push_back('\0');
        Append(code, item.data(), static_cast<int>(item.size()));
    } else if (code == kDedicatory || code == kThanks || code == kKeywords) {
        ok = ConvertArgument(text, *braced, false, main);
        Append(code, main.c_str(), main.GetLength());
    } else if (code == kPacs) {
        // The codes are stored as written; no conversion runs, so this branch cannot fail.
        const std::string_view inside = Inside(text, *braced);
        Append(code, inside.data(), static_cast<int>(inside.size()));
    } else if (code >= kOtherCommands) {
        ok = ConvertArgument(text, *braced, false, main);
        TextNode* node = Append(code, main.c_str(), main.GetLength());
        if (Present(*optional)) {
            ok = ConvertArgument(text, *optional, true, extra) && ok;
            if (node != nullptr) {
                // The optional text travels with its own item, unlike a short title or short
                // author, which gets a separate node.
                node->buffer = new ByteBuffer();
                node->buffer->Append(extra.c_str(), static_cast<std::uint32_t>(extra.GetLength()));
            }
        }
    } else {
        // The remaining codes, such as kAbstract and kMakeTitle, only record that the command
        // occurred. Their arguments are not stored, though consumed still passes over them.
        Append(code, nullptr, 0);
    }
    return ok ? consumed : -1;
}

bool FrontMatterCollector::AddFrontMatterText(int code, const char* text, int length)
{
    if (text == nullptr || length < 0) length = 0;
    // The value stands for the braced argument of the command form.
    std::string braced;
    braced.reserve(static_cast<std::size_t>(length) + 2);
    braced.push_back('{');
    braced.append(text != nullptr ? text : "", static_cast<std::size_t>(length));
    braced.push_back('}');
    ArgumentExtent arguments[2];
    arguments[0].kind = ArgumentKind::kBraced;
    arguments[0].start = 0;
    arguments[0].end = static_cast<int>(braced.size()) - 1;
    arguments[1].kind = ArgumentKind::kEnd;
    // With -1 as command end, consumed starts at 0 and ends at the size of the braced text, at
    // least 2, so a negative answer can only mean a failed conversion.
    return AddFrontMatterItem(code, braced.c_str(), -1, arguments) >= 0;
}

bool FrontMatterCollector::NoteFrontMatterCommand(char letter, int code)
{
    // The letters outlive ReleaseList, so a command noted before the list was handed over is not
    // added again until Reset.
    if (letters_.Find(letter) >= 0) return false;
    letters_.AppendChar(letter);
    return Append(code, nullptr, 0) != nullptr;
}
