/*
 * Holds one index entry as a set of element lists and moves it between three forms: the braced
 * makeindex text, an engine request and a label drawn in the line. ReadContent cuts the text into
 * pieces and parses them into lists; WriteEntry is the reverse, and GetRangeText prefers the kept
 * source while WriteEntry still gives what it gave at reading. SetEntryFromRequest and MakeRequest
 * use the same slot numbers, 2 to 9. PlaceOnLine must have filled the record for a device before
 * Draw shows anything on it.
 */
#include "text/IndexEntryNode.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "DrawFacade.h"
#include "EngineRequest.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "MarkupText.h"
#include "NodeFactory.h"
#include "TextDrawState.h"
#include "TextRun.h"
#include "text/ObjectText.h"
#include "FontMetricIds.h"
#include "RequestCodes.h"

namespace {

constexpr std::int32_t kObjectStructure = 12;
constexpr const char* kVertText = "\\TEXTsymbol{\\vert}";

// The index entry's record: the button record with the label width and
// the entry offset.
class IndexEntryRecord : public KeyedValueRecord {
public:
    explicit IndexEntryRecord(DeviceKey key) : KeyedValueRecord(key) {}
    std::unique_ptr<KeyedRecord> Clone() const override
    {
        // The copy is made field by field, so a new layout field must be added here too, or a
        // cloned record would lose it.
        auto copy = std::make_unique<IndexEntryRecord>(key);
        copy->extent = extent;
        for (int i = 0; i < 3; ++i) copy->values[i] = values[i];
        copy->labelWidth = labelWidth;
        copy->entryOffset = entryOffset;
        return copy;
    }
    std::int32_t labelWidth = 0;
    std::int32_t entryOffset = 0;
};

// Copies the stretches between hits and puts the replacement in for each hit. The search goes on
// behind the hit in the source, so replacement text is never searched again. The text to find must
// not be empty: it would be found at the same place forever.
TextString ReplaceAll(const TextString& text, const char* from, const char* to)
{
    const std::string f(from), t(to);
    std::string s = text.str();
    std::string out;
    size_t at = 0;
    for (;;) {
        const size_t hit = s.find(f, at);
        if (hit == std::string::npos) break;
        out.append(s, at, hit - at);
        out += t;
        at = hit + f.size();
    }
    out.append(s, at, std::string::npos);
    return TextString(out.data(), static_cast<int>(out.size()));
}

// A piece of makeindex text from pos: its end (exclusive) and whether it
// holds quoted pairs.
int ScanPiece(const char* text, int length, int pos, bool& quoted)
{
    quoted = false;
    int depth = 0;
    int i = pos;
    while (i < length) {
        const char c = text[i];
        // A quote counts only before one of the four special characters, and the pair is stepped
        // over whole. In a"!b!c the scan passes the first exclamation mark and stops at the
        // second, index 4, with quoted set.
        if (c == '"' && i + 1 < length && (text[i + 1] == '!' || text[i + 1] == '"' || text[i + 1] == '@' || text[i + 1] == '|')) {
            quoted = true;
            i += 2;
            continue;
        }
        if (c == '\\' && i + 1 < length) {
            i += 2;  // a control symbol never ends the piece
            continue;
        }
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            // A closing brace at depth 0 is the entry's own and ends the piece. Separators inside
            // inner braces are plain text.
            if (depth == 0) break;
            --depth;
        } else if (depth == 0 && (c == '@' || c == '|' || c == '!' || c == '"')) {
            break;
        }
        ++i;
    }
    return i;
}

}  // namespace

IndexEntryNode::IndexEntryNode(std::int32_t code, std::uint16_t argument) : TexButtonNode(code, argument) {}

IndexEntryNode::IndexEntryNode(DocumentContext* context, std::uint16_t argument, EngineRequest& request)
    : TexButtonNode(context, argument, request)
{
    code_ = texobj::kIndexEntry;
    stringId_ = texobj::kIdIndex;
    // The entry's text lives in lists_, and that is what GetRangeText writes, so the button's own
    // name and body are left empty.
    name_.Empty();
    body_.Empty();
    SetEntryFromRequest(context, request);
}

IndexEntryNode::IndexEntryNode(const IndexEntryNode& other)
    : TexButtonNode(other), pageFormat_(other.pageFormat_), otherFormat_(other.otherFormat_), kept_(other.kept_)
{
    // The lists are owned, so each one is cloned. kept_ points to constant data and is shared
    // between the copies.
    for (int i = 0; i < kListCount; ++i)
        if (other.lists_[i]) lists_[i] = other.lists_[i]->Clone(nullptr);
}

IndexEntryNode::~IndexEntryNode() = default;

std::unique_ptr<Element> IndexEntryNode::Clone(DocumentContext*) const { return std::make_unique<IndexEntryNode>(*this); }

// PlaceOnLine and Draw cast the node's records to this type without a check, so this must keep
// returning it.
std::unique_ptr<KeyedRecord> IndexEntryNode::NewRecord(DeviceKey key) const { return std::make_unique<IndexEntryRecord>(key); }

TextString IndexEntryNode::Quote(const TextString& text)
{
    // Quotes are doubled first; done later, this step would double the quotes that the other
    // replacements put in. The text a"b@c becomes a""b"@c. The last replacement turns the
    // written-out bar symbol into a quoted bar, which Unquote gives back as a plain bar.
    TextString out = ReplaceAll(text, "\"", "\"\"");
    out = ReplaceAll(out, "@", "\"@");
    out = ReplaceAll(out, "!", "\"!");
    out = ReplaceAll(out, "|", "\"|");
    out = ReplaceAll(out, kVertText, "\"|");
    return out;
}

TextString IndexEntryNode::Unquote(const TextString& text)
{
    // One pass, so that a quoted quote is never read as the start of a pair.
    std::string out;
    const std::string s = text.str();
    for (size_t i = 0; i < s.size(); ++i) {
        // A quote before any other character, or at the very end of the text, is kept as it is.
        if (s[i] == '"' && i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '@' || s[i + 1] == '!' || s[i + 1] == '|')) {
            out.push_back(s[++i]);
        } else {
            out.push_back(s[i]);
        }
    }
    return TextString(out.data(), static_cast<int>(out.size()));
}

void IndexEntryNode::SetEntryFromRequest(DocumentContext* context, EngineRequest& request)
{
    // All lists are dropped first, so a slot that the request leaves out clears that part of the
    // entry.
    for (auto& list : lists_) list.reset();
    auto text = [&](int slot, List which) {
        TextString value;
        if (request.GetTextString(slot, value)) lists_[which] = objtext::ParseMarkup(value, context, 1, nullptr);
    };
    auto list = [&](int slot, List which) {
        void* pointer = nullptr;
        if (request.GetPointer(slot, pointer) && pointer) {
            // The request keeps its own element and the entry takes a clone. An empty list is not
            // stored, since WriteEntry writes the at sign for any display list that exists.
            std::unique_ptr<Element> clone = static_cast<Element*>(pointer)->Clone(context);
            if (clone && !clone->IsEmpty()) lists_[which] = std::move(clone);
        }
    };
    text(2, kKey1);
    list(3, kDisplay1);
    text(4, kKey2);
    // A deeper level needs its key: without key 2, slots 5 to 7 are not looked at, and without key
    // 3, slot 7 is not. WriteEntry nests its levels in the same way.
    if (lists_[kKey2]) {
        list(5, kDisplay2);
        text(6, kKey3);
        if (lists_[kKey3]) list(7, kDisplay3);
    }
    list(8, kSee);
    std::int32_t format = 0;
    pageFormat_ = request.GetInteger(9, format) ? format : 0;
    // A cross reference or a format set here replaces the one as written.
    if (lists_[kSee] || pageFormat_ != 0) otherFormat_.Empty();
}

// Works on the scanner's text by index and sets the scanner's position only at the end. With
// {a@b!c|textbf} the first level gets key a and display b, the second gets key c, and pageFormat_
// becomes 1; the scanner then stands just after the closing brace.
std::uint16_t IndexEntryNode::ReadContent(DocumentContext* context, std::uint16_t, TextRun* scanner)
{
    if (!scanner) return kReadMalformed;
    stringId_ = texobj::kIdIndex;
    kept_.reset();
    const char* text = scanner->Text();
    const int length = scanner->Length();
    int pos = scanner->Position();
    while (pos < length && text[pos] == ' ') ++pos;
    if (pos >= length || text[pos] != '{') return kReadMalformed;
    const int open = pos;
    ++pos;
    auto readPiece = [&](List which) {
        bool quoted = false;
        const int end = ScanPiece(text, length, pos, quoted);
        // Nothing is parsed for an empty piece. Unquoting comes before parsing, so a quoted
        // separator reaches the parser as the plain character.
        if (end > pos) {
            TextString piece(text + pos, end - pos);
            if (quoted) piece = Unquote(piece);
            lists_[which] = objtext::ParseMarkup(piece, context, 1, scanner);
        }
        pos = end;
    };
    auto readLevel = [&](List key, List display) {
        readPiece(key);
        if (pos < length && text[pos] == '@') {
            ++pos;
            readPiece(display);
        }
    };
    readLevel(kKey1, kDisplay1);
    if (pos < length && text[pos] == '!') {
        ++pos;
        readLevel(kKey2, kDisplay2);
        if (pos < length && text[pos] == '!') {
            ++pos;
            readLevel(kKey3, kDisplay3);
        }
    }
    pageFormat_ = 0;
    otherFormat_.Empty();
    if (pos < length && text[pos] == '|') {
        ++pos;
        // The word alone: "seealso" is not "see".
        auto startsWith = [&](const char* word) {
            const int n = static_cast<int>(std::char_traits<char>::length(word));
            return pos + n <= length && TextString(text + pos, n) == word &&
                   !(pos + n < length && std::isalpha(static_cast<unsigned char>(text[pos + n])));
        };
        if (startsWith("see")) {
            pos += 3;
            // A group tag may stand between the word and its brace; its 11 characters are stepped
            // over.
            if (startsWith("\\QTR{group}")) pos += 11;
            bool quoted = false;
            const int end = ScanPiece(text, length, pos, quoted);
            // For a braced argument pos is at the opening brace and end is just past the closing
            // one, so the text between them is end - pos - 2 characters long: for {cat}, 5 - 2 =
            // 3.
            if (end - pos > 1) {
                TextString piece(text + pos + 1, end - pos - 2);
                if (quoted) piece = Unquote(piece);
                lists_[kSee] = objtext::ParseMarkup(piece, context, 1, scanner);
            }
            pos = end;
        } else if (startsWith("textbf")) {
            pageFormat_ = 1;
            pos += 6;
        } else if (startsWith("textit")) {
            pageFormat_ = 2;
            pos += 6;
        } else {
            // Any other format is the entry's own, kept to its end.
            const int from = pos;
            int depth = 0;
            while (pos < length && !(text[pos] == '}' && depth == 0)) {
                if (text[pos] == '\\' && pos + 1 < length) ++pos;
                else if (text[pos] == '{') ++depth;
                else if (text[pos] == '}') --depth;
                ++pos;
            }
            // Kept raw, with its quotes and braces, which is why WriteEntry puts it back without
            // quoting it.
            if (pos > from) otherFormat_ = TextString(text + from, std::min(pos, length) - from);
        }
    }
    // Whatever is left before the closing brace (an unknown page format)
    // is passed over; an entry that never closes is malformed.
    int depth = 0;
    while (pos < length && !(text[pos] == '}' && depth == 0)) {
        // An escaped character is stepped over together with its backslash, so \} does not close
        // the entry.
        if (text[pos] == '\\' && pos + 1 < length) ++pos;
        else if (text[pos] == '{') ++depth;
        else if (text[pos] == '}') --depth;
        ++pos;
    }
    if (pos >= length) {
        scanner->SetPosition(length);
        return kReadMalformed;
    }
    scanner->SetPosition(pos + 1);
    // The entry is written out at once and that writing is stored beside the source. GetRangeText
    // compares a new writing with it later: if they are equal, nothing that shows in the text has
    // changed, and the source is used.
    if (StoredTextReading::Active()) {
        ByteBuffer written;
        WriteEntry(written);
        kept_ = KeptSourceForm::ForWritten(std::string_view(text + open, static_cast<std::size_t>(pos + 1 - open)),
                                           std::string_view(written.GetData() ? written.GetData() : "", written.GetLength()));
    }
    return 0;
}

// The range ends are ignored, so the entry is written whole even when a range is asked for.
int IndexEntryNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain*, AttrChain*)
{
    const std::uint32_t before = buffer.GetLength();
    state.separator = 0;
    objtext::AppendControlWord(buffer, texobj::kIndexEntry);
    ByteBuffer entry;
    WriteEntry(entry);
    const std::string_view form(entry.GetData() ? entry.GetData() : "", entry.GetLength());
    if (kept_ && kept_->MatchesWritten(form)) buffer.Append(kept_->Source().data(), static_cast<std::uint32_t>(kept_->Source().size()));
    else if (!form.empty()) buffer.Append(form.data(), static_cast<std::uint32_t>(form.size()));
    state.separator = 0;
    return static_cast<int>(buffer.GetLength() - before);
}

void IndexEntryNode::WriteEntry(ByteBuffer& buffer) const
{
    buffer.AppendByte('{');
    auto write = [&](List which) { objtext::Append(buffer, Quote(objtext::ListText(lists_[which].get()))); };
    auto level = [&](List key, List display) {
        write(key);
        if (lists_[display]) {
            buffer.AppendByte('@');
            write(display);
        }
    };
    level(kKey1, kDisplay1);
    if (lists_[kKey2]) {
        buffer.AppendByte('!');
        level(kKey2, kDisplay2);
        if (lists_[kKey3]) {
            buffer.AppendByte('!');
            level(kKey3, kDisplay3);
        }
    }
    // One format at most follows the bar, and the order of the tests decides which. A
    // cross-reference is written only with page format 0, and otherFormat_ only when none of the
    // branches before it applied.
    if (pageFormat_ == 0 && lists_[kSee]) {
        buffer.AppendText("|see{");
        write(kSee);
        buffer.AppendByte('}');
    } else if (pageFormat_ == 1) {
        buffer.AppendText("|textbf");
    } else if (pageFormat_ == 2) {
        buffer.AppendText("|textit");
    } else if (!otherFormat_.IsEmpty()) {
        buffer.AppendByte('|');
        objtext::Append(buffer, otherFormat_);
    }
    buffer.AppendByte('}');
}

void IndexEntryNode::PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line, void*)
{
    auto* record = static_cast<IndexEntryRecord*>(GetRecord(key));
    // A record holds for the style it was measured in. A changed style measures again even while
    // the record is still marked valid.
    if (record->valid && style == Argument()) {
        if (line) line->AddWidth(record->extent.width);
    } else {
        SetArgument(style);
        display_ = texobj::LabelText(stringId_);
        Extent measured;
        record->labelWidth = 0;
        record->entryOffset = 0;
        if (drawState) {
            DrawExtent label;
            objtext::MeasureLabel(*drawState, display_, label);
            measured = Extent{label.height, label.depth, label.width};
            if (label.width > 0) {
                const std::int32_t gap = drawState->Facade()
                                             ? drawState->Facade()->FontMetric(key, drawState->Font(), fontmetric::kFrameMargin)
                                             : 0;
                // The gap counts as part of the label's width, so Draw can start the entry right
                // after labelWidth.
                record->labelWidth = label.width + gap;
                measured.width = record->labelWidth;
                // Only the first level is laid out: its display list if there is one, otherwise
                // its key.
                if (Element* entry = EntryList()) {
                    LineState fresh;
                    fresh.Init();
                    entry->PlaceOnLine(key, drawState, style, nullptr, &fresh, nullptr);
                    Extent entryExtent;
                    entry->GetExtent(entryExtent, key);
                    // The label is lowered by the depth that the entry has beyond the label's own,
                    // and it is never raised. Depths of 7 and 3 give 4; depths of 2 and 3 give 0.
                    record->entryOffset = std::max(0, entryExtent.depth - label.depth);
                    Extent::Extend(measured, entryExtent);
                }
            }
        }
        record->SetExtent(measured, 1);
        if (line) {
            line->useWidthB = 1;
            line->widthB = 0;
        }
    }
    if (extent) extent->Set(*record->GetExtent(), 0, 0, 0);
}

void IndexEntryNode::Draw(TextDrawState* state, DrawPoint& origin, AttrChain*, std::int32_t& skip, std::int32_t& room)
{
    auto* record = static_cast<IndexEntryRecord*>(FindRecord(state ? state->Key() : 0));
    const std::int32_t width = record ? record->extent.width : 0;
    // A label width of 0 means that no label was measured. Then neither label nor entry is drawn,
    // but the origin still moves on by the record's width.
    if (state && state->Facade() && record && record->labelWidth > 0) {
        const std::u16string wide = objtext::Widen(display_);
        const DrawExtent box{record->extent.height, record->extent.depth, record->labelWidth};
        state->RealizeFont();
        state->Facade()->DrawTextAt(state->Key(), state->Font(), DrawPoint{origin.x, origin.y + record->entryOffset}, wide.data(),
                                    static_cast<int>(wide.size()), &box);
        if (Element* entry = EntryList()) {
            DrawPoint at{origin.x + record->labelWidth, origin.y};
            std::int32_t innerSkip = 0, innerRoom = width;
            entry->Draw(state, at, nullptr, innerSkip, innerRoom);
        }
    }
    origin.x += width;
    // The skip is used up here and only the rest of the width is taken from the room: with a width
    // of 30 and a skip of 10, room falls by 20.
    room += skip - width;
    skip = 0;
}

std::uint16_t IndexEntryNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                             DocumentContext* context, TextDrawState* tagState, bool* modified, int a,
                                             AttrChain** outPosition, std::uint32_t* flags)
{
    IdPair pair;
    std::int32_t kind = 0;
    // Kinds 7 and 8 are the two that MakeRequest sends, 8 when there is a second level. Both
    // replace the whole entry, and the records are then marked invalid so that the label is
    // measured anew.
    if (request.Code() == req::ReqModifyObject && request.GetPair(0, pair) && pair.First() == kObjectStructure && pair.Second() == 1 &&
        request.GetInteger(1, kind) && (kind == 7 || kind == 8)) {
        SetEntryFromRequest(context, request);
        SetRecordValueTree(0, 0, true);
        if (modified) *modified = true;
        return 1;
    }
    return TexButtonNode::ApplyRequestAt(request, where, position, style, context, tagState, modified, a, outPosition, flags);
}

std::unique_ptr<EngineRequest> IndexEntryNode::MakeRequest(DocumentContext* context, AttrChain*, std::int32_t, std::int32_t, std::int32_t)
{
    auto request = std::make_unique<EngineRequest>(req::ReqIndexEntryProperties, nullptr);
    request->SetInteger(0, 1);
    request->SetInteger(1, lists_[kKey2] ? 8 : 7);
    // Keys travel as plain text. The other lists travel as clones whose ownership passes to the
    // request, so a receiver that edits them does not touch this entry.
    auto plain = [&](int slot, List which) {
        if (!lists_[which]) return;
        const std::u16string wide = objtext::Widen(objtext::ListText(lists_[which].get()));
        request->SetWideString(slot, wide.data(), static_cast<int>(wide.size()));
    };
    auto clone = [&](int slot, List which) {
        if (lists_[which]) request->SetOwnedPointer(slot, lists_[which]->Clone(context));
    };
    plain(2, kKey1);
    clone(3, kDisplay1);
    plain(4, kKey2);
    clone(5, kDisplay2);
    plain(6, kKey3);
    clone(7, kDisplay3);
    clone(8, kSee);
    request->SetInteger(9, pageFormat_);
    return request;
}

void IndexEntryNode::SetRecordValueTree(DeviceKey key, std::uint8_t valid, bool deep)
{
    TexButtonNode::SetRecordValueTree(key, valid, deep);
    if (deep) {
        // PlaceOnLine lays out only one of the two first-level lists, so the deeper levels have no
        // measurements from here that could go stale.
        if (lists_[kKey1]) lists_[kKey1]->SetRecordValueTree(key, valid, deep);
        if (lists_[kDisplay1]) lists_[kDisplay1]->SetRecordValueTree(key, valid, deep);
    }
}

std::int32_t IndexEntryNode::FindPattern(Element* pattern, std::int32_t, std::uint32_t, AttrChain*, AttrChain*, AttrChain** outStart,
                                         AttrChain** outEnd, DocumentContext*)
{
    auto* other = dynamic_cast<IndexEntryNode*>(pattern);
    if (!other || other->SubKind() != SubKind()) return 0;
    // Levels are compared by what is printed: the display text if there is one, otherwise the key.
    // So an entry a@b matches a plain b at that level.
    auto level = [](const IndexEntryNode& n, List key, List display) {
        return objtext::ListText(n.lists_[display] ? n.lists_[display].get() : n.lists_[key].get());
    };
    std::int32_t answer = level(*this, kKey1, kDisplay1) == level(*other, kKey1, kDisplay1) ? 2 : 0;
    if (answer == 2 && lists_[kKey2]) {
        answer = other->lists_[kKey2] && level(*this, kKey2, kDisplay2) == level(*other, kKey2, kDisplay2) ? 2 : 0;
    }
    if (answer == 2) {
        // A match is the node as a whole, with no place inside it, so old positions are deleted
        // and set to null. The caller must therefore pass in null or a chain that may be deleted.
        if (outStart) {
            delete *outStart;
            *outStart = nullptr;
        }
        if (outEnd) {
            delete *outEnd;
            *outEnd = nullptr;
        }
    }
    return answer;
}
