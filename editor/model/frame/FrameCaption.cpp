/*
 * Turns caption text into node lists, writes them back, and measures and draws one of the two.
 * ParseCaptions walks the whole text with a cursor that each FrameCaption::Read moves on, and
 * sorts the results into above and below. Measure stores its choice of list in showShort_, and
 * Shown and Draw follow it, so Measure has to run before Draw with the same device key.
 */
#include "FrameCaption.h"

#include <algorithm>
#include <cstring>

#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "ObjectText.h"
#include "TextDrawState.h"
#include "TextRun.h"

namespace {

std::unique_ptr<ListNode> ReadList(const TextString& text, DocumentContext* context)
{
    std::unique_ptr<ListNode> list = MakeListOfKind(kKindList, 1, context, nullptr);
    // An empty text still gives a list, just one with nothing read into it; a null from
    // MakeListOfKind is passed on, which is why EmptyList treats null and empty alike.
    if (!list || text.IsEmpty()) return list;
    // Read with the document's tags: without them a caption's text tags
    // (\textbf, \emph ...) would not be known and would be lost.
    TextRun stream(text.c_str(), text.GetLength(), context ? context->DocumentTags() : nullptr);
    list->ReadContent(context, 1, &stream);
    return list;
}

bool EmptyList(const ListNode* list) { return !list || list->IsEmpty(); }

void AppendList(ByteBuffer& out, ListNode* list)
{
    TextWriterState state;
    list->GetRangeText(out, state, nullptr, nullptr);
}

}  // namespace

FrameCaption::FrameCaption() = default;

FrameCaption::FrameCaption(const FrameCaption& other, DocumentContext* context)
    : long_(CopyList(other.long_.get(), context)), short_(CopyList(other.short_.get(), context)), showShort_(other.showShort_)
{}

FrameCaption::~FrameCaption() = default;

void FrameCaption::Read(const char* text, int length, int& pos, DocumentContext* context)
{
    int at = pos;
    TextString group;
    while (at < length) {
        int skip = at;
        while (skip < length && (text[skip] == ' ' || text[skip] == '\t' || text[skip] == '\n' || text[skip] == '\r')) ++skip;
        if (skip >= length || (text[skip] != '[' && text[skip] != '{')) break;
        const bool bracket = text[skip] == '[';
        if (!objtext::ReadBracedArgument(text, length, at, group, false, true)) break;
        if (bracket) {
            // Each further bracket group replaces the one before: "[a][b]{c}" ends with short b
            // and long c.
            short_ = ReadList(group, context);
            continue;
        }
        long_ = ReadList(group, context);
        // The caller's cursor moves only once a brace group is read. Until then pos marks the
        // caption's start, so the fallback below takes "[a] b" whole, bracket included.
        pos = at;
        return;
    }
    // No long group: the rest is the long caption, as written.
    long_ = ReadList(TextString(text + pos, length - pos), context);
    pos = length;
}

void FrameCaption::Write(ByteBuffer& out, bool floating) const
{
    if (floating && !EmptyList(short_.get())) {
        out.AppendText("[");
        AppendList(out, short_.get());
        out.AppendText("]");
    }
    out.AppendText("{");
    // With only a short list "a", a frame that does not float still writes "{a}".
    if (!EmptyList(long_.get())) AppendList(out, long_.get());
    else if (!EmptyList(short_.get())) AppendList(out, short_.get());
    out.AppendText("}");
}

bool FrameCaption::IsEmpty(bool includeShort) const { return EmptyList(long_.get()) && (!includeShort || EmptyList(short_.get())); }

void FrameCaption::SetList(bool shortList, const ListNode* node, DocumentContext* context)
{
    (shortList ? short_ : long_) = CopyList(node, context);
}

std::unique_ptr<ListNode> FrameCaption::CloneList(bool shortList, DocumentContext* context) const
{
    return CopyList(List(shortList), context);
}

Extent FrameCaption::Measure(DeviceKey key, TextDrawState* state, std::int32_t width, bool floating)
{
    auto measure = [&](ListNode* list) {
        Extent extent;
        if (EmptyList(list)) return extent;
        LineState line;
        list->PlaceOnLine(key, state, list->Argument(), nullptr, &line, nullptr);
        if (const KeyedRecord* record = list->FindRecord(key)) extent = record->extent;
        return extent;
    };
    // Cleared before Shown() is asked; otherwise an earlier short choice would be measured again
    // and a wider frame would never get its long caption back.
    showShort_ = false;
    Extent extent = measure(Shown());
    // With width 200, a long list of 300 and a short one of 120, a floating frame switches to 120;
    // a fixed frame returns 300. The short list is not itself checked against the width.
    if (extent.width > width && floating && !EmptyList(long_.get()) && !EmptyList(short_.get())) {
        showShort_ = true;
        extent = measure(short_.get());
    }
    return extent;
}

ListNode* FrameCaption::Shown() const
{
    // SetList can clear the short list while showShort_ is still set, hence the pointer test.
    if (showShort_ && short_) return short_.get();
    return EmptyList(long_.get()) ? short_.get() : long_.get();
}

void FrameCaption::Draw(TextDrawState* state, DrawPoint pen) const
{
    ListNode* shown = Shown();
    if (!state || EmptyList(shown)) return;
    std::int32_t skip = 0;
    std::int32_t room = 0;
    // The width comes from the record Measure left under this key; without one, room stays 0.
    if (const KeyedRecord* record = shown->FindRecord(state->Key())) room = record->extent.width;
    shown->Draw(state, pen, nullptr, skip, room);
}

void ParseCaptions(const TextString& text, DocumentContext* context, std::unique_ptr<FrameCaption>& above,
                   std::unique_ptr<FrameCaption>& below)
{
    above.reset();
    below.reset();
    const char* s = text.c_str();
    const int length = text.GetLength();
    int pos = 0;
    while (pos < length) {
        while (pos < length && (s[pos] == ' ' || s[pos] == '\n' || s[pos] == '\r' || s[pos] == '\t')) ++pos;
        if (pos >= length) break;
        // Only this marker selects above; an unmarked caption goes below. A later caption for the
        // same side replaces the earlier one, so "{A}{B}" leaves B below.
        const bool top = std::strncmp(s + pos, "\\Qct", 4) == 0;
        if (top || std::strncmp(s + pos, "\\Qcb", 4) == 0) pos += 4;
        auto caption = std::make_unique<FrameCaption>();
        const int before = pos;
        caption->Read(s, length, pos, context);
        // The loop needs progress on every round. A marker at the very end leaves Read nothing to
        // take, and this ends the walk.
        if (pos <= before) pos = length;
        if (caption->IsEmpty(true)) caption.reset();
        (top ? above : below) = std::move(caption);
    }
}
