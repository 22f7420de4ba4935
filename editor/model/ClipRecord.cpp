/*
 * Holds content that an edit took out, or a paragraph tag, together with its two positions, and
 * converts the whole to one text and back. The record owns what its pointers name, so Clear
 * decides whether they are destroyed or merely forgotten, and the destructor goes through it.
 * WriteText emits a four-character prefix and three fields, each a length followed by that many
 * bytes: payload, start, end. ReadText walks the same order with one running offset and rebuilds
 * the positions against a given root.
 */
#include "ClipRecord.h"

#include <cctype>
#include <cstring>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "Element.h"
#include "ListNode.h"
#include "NodeFactory.h"
#include "TagRef.h"
#include "TextRun.h"
#include "TextString.h"
#include "UndoRecords.h"

ClipRecord::~ClipRecord() { Clear(true); }

void ClipRecord::Clear(bool free)
{
    kind = 0;
    partial = 0;
    if (free) {
        if (list) { list->Destroy(1); }
        delete start;
        delete end;
        delete tag;
    }
    list = nullptr;
    start = nullptr;
    end = nullptr;
    tag = nullptr;
}

// The earlier pointers are overwritten, not destroyed, so a record that still owns something needs
// Clear first. The partial flag keeps its value, which lets CopyFrom set it beforehand.
void ClipRecord::Set(std::int32_t newKind, Element* newList, AttrChain* newStart, AttrChain* newEnd)
{
    kind = newKind;
    list = newList;
    start = newStart;
    end = newEnd;
    tag = nullptr;
}

void ClipRecord::CopyFrom(const ClipRecord& other)
{
    // Without this test Clear would destroy the very objects about to be taken over.
    if (&other == this) return;
    Clear(true);
    partial = other.partial;
    if (other.kind == kParagraphTag) {
        kind = other.kind;
        tag = other.tag;
    } else {
        Set(other.kind, other.list, other.start, other.end);
    }
}

// ---- Text form ---------------------------------------------------------------------------------

namespace {

const char* const kTagPrefix = "TAG:";
const char* const kListPrefix = "LST:";
constexpr int kPrefixLength = 4;
constexpr std::uint32_t kPayloadBufferSize = 1024;

// The writer state of the storage text: options 0, 0, 1, 1, 0, 0.
TextWriterState StorageState()
{
    TextWriterState state;
    state.taggedRun = 1;
    state.math = 1;
    return state;
}

bool AppendField(TextString& out, const char* bytes, std::uint32_t length)
{
    if (!AppendUndoLength(out, length)) return false;
    if (length > 0) out.AppendBytes(static_cast<int>(length), bytes);
    return true;
}

bool AppendPositionField(TextString& out, const AttrChain* position)
{
    // No position and a zero length stand for each other; ReadPositionField turns the zero back
    // into null.
    if (position == nullptr) return AppendUndoLength(out, 0);
    const TextString text = position->ToText();
    return AppendField(out, text.c_str(), static_cast<std::uint32_t>(text.GetLength()));
}

// "NAME:digits" levels joined by ",": the only shape a position text has.
bool IsPositionText(const char* text, std::uint32_t length)
{
    std::uint32_t i = 0;
    // "A:3,B:12" passes at the end of its second level. "A:3," fails because the loop runs out
    // behind the comma and reaches the last return, as does an empty text. "A:123456" fails on the
    // limit of five digits.
    while (i < length) {
        const std::uint32_t nameStart = i;
        while (i < length && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
        if (i == nameStart || i >= length || text[i] != ':') return false;
        ++i;
        const std::uint32_t digitStart = i;
        while (i < length && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        if (i == digitStart || i - digitStart > 5) return false;
        if (i == length) return true;
        if (text[i] != ',') return false;
        ++i;
    }
    return false;
}

// Reads the position field at text[at]: none for length 0, else a chain
// resolved on root. False when cut short or not resolvable.
bool ReadPositionField(const TextString& text, std::uint32_t& at, Element* root, AttrChain*& out)
{
    out = nullptr;
    std::uint32_t length = 0;
    if (!ReadUndoLength(text, at, length)) return false;
    at += kUndoLengthWidth;
    if (length == 0) return true;
    const auto total = static_cast<std::uint32_t>(text.GetLength());
    // The length is compared with what remains, since at + length could wrap around for a huge
    // value and pass.
    if (length > total - at) return false;
    const char* bytes = text.c_str() + at;
    at += length;
    // An empty field has returned earlier, so a null root is a failure just for a record that does
    // carry a position.
    if (root == nullptr || !IsPositionText(bytes, length)) return false;
    const TextString positionText(bytes, static_cast<int>(length));
    auto position = std::make_unique<AttrChain>(root, 0);
    if (!position->FromText(positionText.c_str(), root)) return false;
    // Resolving goes by the numbers alone: the names must still be those of
    // the nodes found, or the record was made for another tree.
    if (!(position->ToText() == positionText)) return false;
    out = position.release();
    return true;
}

}  // namespace

TextString ClipRecord::WriteText() const
{
    TextString out;
    if (kind == kParagraphTag) {
        TextString name;
        if (tag == nullptr || !TagNameOf(*tag, name)) return TextString();
        out = kTagPrefix;
        if (!AppendField(out, name.c_str(), static_cast<std::uint32_t>(name.GetLength()))) return TextString();
    } else {
        out = kListPrefix;
        ByteBuffer payload(static_cast<int>(kPayloadBufferSize));
        // A null list still gets its field, with length zero, and ReadText makes an empty list of
        // that.
        if (list != nullptr) {
            TextWriterState state = StorageState();
            list->GetRangeText(payload, state, nullptr, nullptr);
        }
        if (!AppendField(out, payload.GetData(), payload.GetLength())) return TextString();
    }
    if (!AppendPositionField(out, start) || !AppendPositionField(out, end)) return TextString();
    return out;
}

bool ClipRecord::ReadText(const TextString& text, DocumentContext* context, TagProperties* tagProperties, Element* root)
{
    const auto total = static_cast<std::uint32_t>(text.GetLength());
    // Length and prefix are checked before Clear, so a text refused here leaves the record as it
    // was; from Clear on, each failure goes through fail and empties it.
    if (total < static_cast<std::uint32_t>(kPrefixLength)) return false;
    const bool isTag = std::memcmp(text.c_str(), kTagPrefix, kPrefixLength) == 0;
    if (!isTag && std::memcmp(text.c_str(), kListPrefix, kPrefixLength) != 0) return false;
    Clear(true);
    auto fail = [this] {
        Clear(true);
        return false;
    };

    std::uint32_t at = kPrefixLength;
    std::uint32_t payloadLength = 0;
    if (!ReadUndoLength(text, at, payloadLength)) return fail();
    at += kUndoLengthWidth;
    if (payloadLength > total - at) return fail();
    const char* payload = text.c_str() + at;
    at += payloadLength;

    if (isTag) {
        TagRef found{};
        if (!TagOfName(TextString(payload, static_cast<int>(payloadLength)), tagProperties, context, found)) return fail();
        tag = new TagRef(found);
    } else {
        // The list belongs to this local pointer until reading has succeeded, so a malformed
        // payload frees it on the way out.
        auto read = std::make_unique<ListNode>(kKindList, 1);
        if (payloadLength > 0) {
            TextRun reader(payload, static_cast<int>(payloadLength), tagProperties);
            if (read->ReadContent(context, 1, &reader) == kReadMalformed) return fail();
        }
        list = read.release();
    }
    if (!ReadPositionField(text, at, root, start)) return fail();
    if (!ReadPositionField(text, at, root, end)) return fail();
    if (at != total) return fail();
    // The text tells a tag from a list but does not carry the record's kind. To have a tag copied
    // or written again the caller must set kind to kParagraphTag, because CopyFrom and WriteText
    // choose by kind and not by the tag pointer.
    kind = 0;
    return true;
}
