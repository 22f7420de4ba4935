/*
 * Cuts a text into LINK entries and looks up their addresses by relation. The constructor turns
 * the REL words into bits once, while HREF is read from the kept text when asked for, so an entry
 * can be rebuilt from its text alone. Entries own one another through next_, and ParseList and
 * CopyList keep a pointer to the empty end of the chain, which preserves the order without walking
 * the list for each new entry.
 */
#include "DocumentLink.h"

#include <cstring>
#include <string_view>

namespace {

// The first occurrence (any case) of name that is followed by a blank or "=".
int FindAttribute(const TextString& text, const char* name)
{
    // The result is the position after the name. The test of the next character passes over longer
    // names, so REL is not found in RELATED=.
    const int nameLength = TextLength(name);
    for (int at = text.FindTextNoCase(name, 0); at >= 0; at = text.FindTextNoCase(name, at + 1)) {
        const int after = at + nameLength;
        if (after < text.GetLength() && (text[after] == ' ' || text[after] == '=')) return after;
    }
    return -1;
}

// The text between the next two double quotes from position on.
TextString QuotedFrom(const TextString& text, int position)
{
    if (position < 0) return TextString();
    const int open = text.Find('"', position);
    if (open < 0) return TextString();
    const int close = text.Find('"', open + 1);
    if (close < 0) return TextString();
    return text.MidCount(open + 1, close - open - 1);
}

struct RelationWord {
    const char* word;
    int bit;
};

// Some words share a bit: begin and first are 3, end and last 4, top and origin 10.
constexpr RelationWord kRelationWords[] = {
    {"contents", 0},     {"index", 1},         {"navigate", 2},  {"begin", 3},       {"first", 3},      {"end", 4},     {"last", 4},
    {"next", 5},         {"previous", 6},      {"parent", 7},    {"child", 8},       {"sibling", 9},    {"top", 10},    {"origin", 10},
    {"biblioentry", 11}, {"bibliography", 12}, {"citation", 13}, {"definition", 14}, {"glossary", 15},  {"author", 16}, {"copyright", 17},
    {"disclaimer", 18},  {"editor", 19},       {"meta", 20},     {"publisher", 21},  {"trademark", 22}, {"made", 23},
};

std::uint32_t RelationBit(const TextString& word)
{
    for (const RelationWord& entry : kRelationWords)
        if (word.CompareNoCase(entry.word) == 0) return 1u << entry.bit;
    return 0;
}

}  // namespace

DocumentLink::DocumentLink(const TextString& entry) : text_(entry)
{
    const TextString value = QuotedFrom(text_, FindAttribute(text_, " REL"));
    int start = 0;
    // REL="next parent" gives bits 5 and 7, together 0xA0. Doubled or trailing blanks yield empty
    // words, which match nothing and add 0.
    while (start <= value.GetLength()) {
        int space = value.Find(' ', start);
        if (space < 0) space = value.GetLength();
        relations_ |= RelationBit(value.MidCount(start, space - start));
        start = space + 1;
    }
}

DocumentLink::~DocumentLink()
{
    // Moving next_ out of a node before the node is freed leaves it nothing to destroy in turn, so
    // a long list does not deepen the stack.
    std::unique_ptr<DocumentLink> rest = std::move(next_);
    while (rest) rest = std::move(rest->next_);
}

void DocumentLink::Append(std::unique_ptr<DocumentLink>& list, std::unique_ptr<DocumentLink> link)
{
    std::unique_ptr<DocumentLink>* end = &list;
    while (*end) end = &(*end)->next_;
    *end = std::move(link);
}

std::unique_ptr<DocumentLink> DocumentLink::CopyList(const DocumentLink* list)
{
    std::unique_ptr<DocumentLink> copy;
    std::unique_ptr<DocumentLink>* end = &copy;
    for (const DocumentLink* link = list; link; link = link->Next()) {
        *end = std::make_unique<DocumentLink>(link->text_);
        end = &(*end)->next_;
    }
    return copy;
}

int DocumentLink::TotalLength(const DocumentLink* list)
{
    int total = 0;
    for (const DocumentLink* link = list; link; link = link->Next()) total += link->text_.GetLength();
    return total;
}

std::unique_ptr<DocumentLink> DocumentLink::ParseList(const char* text, int length)
{
    std::unique_ptr<DocumentLink> list;
    if (text == nullptr || length <= 0) return list;
    // strnlen ends the text at its first zero even when length reaches further.
    const TextString all(text, static_cast<int>(strnlen(text, static_cast<std::size_t>(length))));
    std::unique_ptr<DocumentLink>* end = &list;
    int at = all.FindTextNoCase("<LINK ", 0);
    while (at >= 0) {
        // The search starts one past at, since from at itself it would find the same entry again.
        const int next = all.FindTextNoCase("<LINK ", at + 1);
        const int stop = next >= 0 ? next : all.GetLength();
        *end = std::make_unique<DocumentLink>(all.MidCount(at, stop - at));
        end = &(*end)->next_;
        at = next;
    }
    return list;
}

// A link matches when it has at least one of the bits. The first match decides, even if its HREF
// is empty.
TextString DocumentLink::FindHref(const DocumentLink* list, std::uint32_t bits)
{
    for (const DocumentLink* link = list; link; link = link->Next())
        if ((link->relations_ & bits) != 0) return link->Href();
    return TextString();
}

TextString DocumentLink::Href() const { return QuotedFrom(text_, FindAttribute(text_, " HREF")); }
