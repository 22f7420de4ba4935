/*
 * Turns a note's body text into a chain of items, each a header and a parsed content list, and
 * turns the chain back into text. The node keeps both forms, body_ and items_. Reading or setting
 * the body rebuilds the items, while edits made inside the items reach the body only through
 * BodyFromItems, which therefore runs before the body is written out or put into a request. Each
 * item owns the next one, so a chain is handed around by its head and copied item by item.
 */
#include "text/ResultItem.h"

#include <cstring>

#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "EngineRequest.h"
#include "ListNode.h"
#include "NodeFactory.h"
#include "TextRun.h"
#include "text/ObjectText.h"

namespace {

// The item control word with its backslash ("\PARA").
TextString ItemWord()
{
    // Empty when the code has no control word; ReadResultItems then reads nothing, since a
    // zero-length word would match at any position.
    const TextString name = objtext::ControlWordOf(kResultItemCode);
    return name.IsEmpty() ? TextString() : TextString("\\") + name;
}

int CountOccurrences(const TextString& text, const char* what)
{
    int count = 0;
    for (int at = text.FindText(what); at >= 0; at = text.FindText(what, at + 1)) ++count;
    return count;
}

}  // namespace

ResultItem::ResultItem(const char* text, int length, DocumentContext* context, TagProperties* properties)
{
    SetText(text, length, context, properties);
}

// The move detaches the rest of the chain before the current item is deleted, so each of those
// destructors finds next_ already null.
ResultItem::~ResultItem()
{
    // A long chain is freed without recursion.
    std::unique_ptr<ResultItem> next = std::move(next_);
    while (next) next = std::move(next->next_);
}

void ResultItem::SetText(const char* text, int length, DocumentContext* context, TagProperties* properties)
{
    header_.Empty();
    // The list is made before the early return, so an item built from null or empty text gets one
    // too.
    content_ = MakeListOfKind(kKindList, 1, context, nullptr);
    if (!text || length <= 0) return;
    int n = 0;
    // Any character other than 1 to 9 counts as 0, so "012" gives 12 and the header is the first
    // 12 characters, these three included. Three characters without such a digit give 0: the
    // header is empty and the whole text becomes content. A number beyond the text is cut to its
    // length.
    for (int i = 0; i < 3 && i < length; ++i) n = n * 10 + ((text[i] >= '1' && text[i] <= '9') ? text[i] - '0' : 0);
    if (n > length) n = length;
    header_ = TextString(text, n);
    if (length - n <= 0) return;
    TextRun stream(text + n, length - n, properties);
    stream.SetAux(CountOccurrences(header_, "et"));
    content_->ReadContent(context, 1, &stream);
}

// Copies this item alone; next_ stays null and CloneChain does the linking.
std::unique_ptr<ResultItem> ResultItem::Clone(DocumentContext* context) const
{
    auto copy = std::make_unique<ResultItem>(nullptr, 0, context, nullptr);
    copy->header_ = header_;
    if (content_) {
        std::unique_ptr<Element> clone = content_->Clone(context);
        if (auto* list = dynamic_cast<ListNode*>(clone.get())) {
            // Ownership passes from clone to content_. A clone that is not a ListNode is deleted
            // instead, and the copy keeps the empty list from its constructor.
            clone.release();
            copy->content_.reset(list);
        }
    }
    return copy;
}

std::uint32_t ResultItem::ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context)
{
    return content_ ? content_->ForEachChildUntil(a, b, flags, context) : 0;
}

bool ResultItem::ContainsMatch(const NodeMatcher& matcher)
{
    if (!content_) return false;
    AttrChain* found = content_->FindNode(nullptr, matcher, true, 0);
    const bool any = found != nullptr;
    delete found;
    return any;
}

std::unique_ptr<ResultItem> CloneChain(const ResultItem* first, DocumentContext* context)
{
    std::unique_ptr<ResultItem> head;
    ResultItem* tail = nullptr;
    for (const ResultItem* item = first; item; item = item->Next()) {
        std::unique_ptr<ResultItem> copy = item->Clone(context);
        // Taken before the move, which leaves copy null.
        ResultItem* raw = copy.get();
        if (tail) tail->SetNext(std::move(copy));
        else head = std::move(copy);
        tail = raw;
    }
    return head;
}

std::unique_ptr<ResultItem> ReadResultItems(const char* text, int length, DocumentContext* context, TagProperties* properties)
{
    const TextString word = ItemWord();
    const int w = word.GetLength();
    std::unique_ptr<ResultItem> head;
    ResultItem* tail = nullptr;
    int pos = 0;
    if (!text || w == 0) return nullptr;
    while (pos < length) {
        while (pos < length && (text[pos] == ' ' || text[pos] == '\r' || text[pos] == '\n')) ++pos;
        // The length test comes first and keeps the comparison inside the text. Anything but an
        // item word ends the reading, and the items found so far are returned.
        if (pos + w > length || std::strncmp(text + pos, word.c_str(), static_cast<size_t>(w)) != 0) break;
        int at = pos + w;
        TextString group;
        if (!objtext::ReadBracedArgument(text, length, at, group, false)) break;
        auto item = std::make_unique<ResultItem>(group.c_str(), group.GetLength(), context, properties);
        ResultItem* raw = item.get();
        if (tail) tail->SetNext(std::move(item));
        else head = std::move(item);
        tail = raw;
        pos = at;
    }
    return head;
}

int WriteResultItems(ByteBuffer& buffer, const ResultItem* first, TextWriterState* state)
{
    TextWriterState fresh;
    fresh.first = 1;
    fresh.taggedRun = 1;
    fresh.math = 1;
    TextWriterState& s = state ? *state : fresh;
    const std::uint32_t before = buffer.GetLength();
    for (const ResultItem* item = first; item; item = item->Next()) {
        objtext::AppendControlWord(buffer, kResultItemCode);
        buffer.AppendByte('{');
        // An item must keep a header for its text to read back: an empty one
        // is written as a header holding only its own length.
        if (item->Header().IsEmpty()) buffer.AppendText("003");
        else objtext::Append(buffer, item->Header());
        if (item->Content() && !item->Content()->IsEmpty()) item->Content()->GetRangeText(buffer, s, nullptr, nullptr);
        buffer.AppendByte('}');
        // One state serves the whole chain, so the separator left by one item's content is cleared
        // before the next item starts.
        s.separator = 0;
    }
    return static_cast<int>(buffer.GetLength() - before);
}

// ---- ResultNode -----------------------------------------------------------------------------------

ResultNode::ResultNode(DocumentContext* context, std::uint16_t argument, EngineRequest& request) : TexButtonNode(context, argument, request)
{
    BuildAttached(context, nullptr);
}

ResultNode::ResultNode(const ResultNode& other) : TexButtonNode(other), items_(CloneChain(other.items_.get(), nullptr)) {}

ResultNode::~ResultNode() = default;

std::unique_ptr<Element> ResultNode::Clone(DocumentContext* context) const
{
    auto copy = std::make_unique<ResultNode>(*this);
    // The copy constructor has cloned the items with a null context; they are replaced by clones
    // made with the caller's.
    copy->items_ = CloneChain(items_.get(), context);
    return copy;
}

void ResultNode::BuildAttached(DocumentContext* context, TagProperties* properties)
{
    items_ = ReadResultItems(body_.c_str(), body_.GetLength(), context, properties);
}

void ResultNode::FreeAttached()
{
    items_.reset();
    body_.Empty();
}

void ResultNode::BodyFromItems()
{
    // Without items the body is left alone, so text that did not parse as items is kept and not
    // emptied.
    if (!items_) return;
    ByteBuffer items;
    WriteResultItems(items, items_.get(), nullptr);
    body_ = items.GetLength() ? TextString(items.GetData(), static_cast<int>(items.GetLength())) : TextString();
}

std::uint16_t ResultNode::ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner)
{
    const std::uint16_t answer = TexButtonNode::ReadContent(context, style, scanner);
    // A malformed read leaves the items as they were.
    if (answer != kReadMalformed) BuildAttached(context, scanner ? scanner->Tags() : nullptr);
    return answer;
}

void ResultNode::SetBody(const TextString& text)
{
    TexButtonNode::SetBody(text);
    BuildAttached(nullptr, nullptr);
}

int ResultNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end)
{
    BodyFromItems();
    return TexButtonNode::GetRangeText(buffer, state, start, end);
}

std::unique_ptr<EngineRequest> ResultNode::MakeRequest(DocumentContext* context, AttrChain* position, std::int32_t a, std::int32_t b,
                                                       std::int32_t c)
{
    // The note made again from the request must carry its paragraphs as
    // edited, not as they were read.
    BodyFromItems();
    return TexButtonNode::MakeRequest(context, position, a, b, c);
}

bool ResultNode::MatchesAttached(const NodeMatcher& matcher)
{
    for (ResultItem* item = items_.get(); item; item = item->Next())
        if (item->ContainsMatch(matcher)) return true;
    return false;
}

std::uint32_t ResultNode::ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context)
{
    // The items are offered the call before the node's own children; when
    // one of them flags something the caller also learns that it came from
    // an item.
    std::uint32_t items = 0;
    // Every item is visited, even after one has set a bit, and the return values are dropped: only
    // the flag word counts. If an item sets 2, the caller's flags gain 0x8002.
    for (ResultItem* item = items_.get(); item; item = item->Next()) item->ForEachChildUntil(a, b, &items, context);
    if (items) items |= kItemFlagged;
    if (flags) *flags |= items;
    return items | TexButtonNode::ForEachChildUntil(a, b, flags, context);
}
