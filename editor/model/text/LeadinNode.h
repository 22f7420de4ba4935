// LeadinNode (kind 6 LEADIN): the generated lead of a paragraph whose text
// tags ask for one, such as a section number or a numbered statement name
// with its title. It holds one entry per tag level (at most four); each
// entry keeps its lead-in code, the user's content for the level and, for a
// titled level, the user's text, and builds the text it shows at layout
// time from the tag and the document. The paragraph keeps the lead-in as
// its first child; in native text it is the control word of U+F69C and a
// group with one control word (and its arguments) per level.
#pragma once

#include <cstdint>
#include <memory>

#include "DocumentContextRequests.h"
#include "Element.h"
#include "TagRef.h"

class EditContext;
class ListNode;

// What a lead-in needs of the document's tag store to draw its levels in a
// style of their own: a tag made after a level's tag (its name followed by
// a suffix), properties set on it, and its style pushed onto a drawing
// state and taken off again. The document's tag store implements it beside
// ContextTagStore; the lead-in finds it there.
class LeadinTagStyles {
public:
    virtual ~LeadinTagStyles();
    // The tag of the level's tag name followed by the suffix, made when
    // missing; false when none can be made.
    virtual bool MakeStyleTag(const TagRef& tag, const TextString& suffix, TagRef& out) = 0;
    virtual bool SetTagInt(const TagRef& tag, int id, std::int32_t value) = 0;
    virtual bool SetTagText(const TagRef& tag, int id, const TextString& value) = 0;
    // Pushes the tag's appearance onto the state's tag context; true when
    // anything was pushed (and must be popped).
    virtual bool PushStyle(TextDrawState& state, const TagRef& tag) = 0;
    virtual void PopStyle(TextDrawState& state) = 0;
};

namespace leadin {
// Lead-in codes.
inline constexpr char16_t kLeadinCommand = 0xF69C;  // the lead-in itself
inline constexpr char16_t kOuterLevel = 0xF69D;  // a level that shows nothing
inline constexpr char16_t kContentFirst = 0xF69E;  // levels with content
inline constexpr char16_t kContentSecond = 0xF69F;
inline constexpr char16_t kContentThird = 0xF6A0;
inline constexpr char16_t kTitledLevel = 0xF6A1;  // content and a text
inline constexpr int kLevels = 4;

// The settings request owns its array of kLevels level lists (Element*,
// null for none) with this deleter, which frees the lists with the array.
void DestroyLevelLists(void* lists);

// The lead-in code a tag gives its level: a tag of kind 8 (a text with the
// counter) a titled level, kinds 5 and 7 (counters with a title) the first
// and second content codes, any other tag the third when its lead-in flags
// (5736) hold NUMBERED, else the outer code that shows nothing.
char16_t LeadinCodeOf(const TagRef& tag);
// The tag asks the user for a lead-in text (kinds 5, 7 and 8).
bool WantsLeadinText(const TagRef& tag);
}  // namespace leadin

// One level of a lead-in.
class LeadinEntry : public KeyedRecordOwner {
public:
    // The layout words of an entry's record.
    struct Record : KeyedRecord {
        explicit Record(DeviceKey key) : KeyedRecord(key) {}
        std::unique_ptr<KeyedRecord> Clone() const override;
        std::int32_t columnStart = 0;
        std::int32_t columnWidth = 0;
        std::int32_t need = 0;  // content width plus inner margin, at least minWidth
        std::int32_t content = 0;  // content width plus inner margin alone
        std::int32_t colour = -1;  // box colour, -1 none
        std::int32_t margin = 0;  // inner margin
        std::int32_t gap = 0;  // property 5647
        std::int32_t widthA = 0;  // property 5653
        std::int32_t widthB = 0;  // property 5654
        std::int32_t minWidth = 0;  // property 5648
    };

    LeadinEntry() = default;
    LeadinEntry(const LeadinEntry& other, DocumentContext* context);
    ~LeadinEntry() override;

    // The display goes; with all the code, content and text as well.
    void Clear(bool all);
    // The content becomes a LEADIN_TEXT list read from the text.
    void SetContent(const TextString& text, DocumentContext* context, TextRun* like);
    void SetContentList(std::unique_ptr<ListNode> list);
    // Builds the shown text of the level from the tag, the document and the
    // user's content and text.
    void BuildDisplay(int level, EditContext* context, DocumentContext* documentContext, const TagRef* tag, TextDrawState* state);
    // The layout properties of the level's tag; its lengths (5647, 5648,
    // 5653, 5654) converted for the drawing state's device.
    void ReadLayoutProperties(DeviceKey key, TextDrawState* state, const TagRef* tag, const TextString& tagName);
    // The entry's style tag: the level's tag name and string 4074, with the
    // tag's lead-in drawing properties copied in.
    void SetStyleTag(const TagRef& tag, LeadinTagStyles& styles);
    // Copies the tag's lead-in faces, colours, sizes and style number into
    // the style tag as its own text properties (each one the tag has).
    void CopyTagProperties(const TagRef& tag, LeadinTagStyles& styles);
    // Lays the display out in the entry's style; the entry's record takes
    // its need and width.
    void Layout(DeviceKey key, TextDrawState* state, LeadinTagStyles* styles = nullptr);
    void Draw(TextDrawState* state, DrawPoint pen, LeadinTagStyles* styles = nullptr);
    Record* EntryRecord(DeviceKey key) { return static_cast<Record*>(GetRecord(key)); }

    char16_t code = 0;
    std::unique_ptr<ListNode> content;
    std::unique_ptr<ListNode> display;
    TextString text;
    std::int32_t alignment = 3;
    std::int32_t columnMode = 0;
    // The tag the entry is drawn with; null until first laid out.
    std::unique_ptr<TagRef> styleTag;

protected:
    std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const override;
};

class LeadinNode : public Element, public LeadinControl {
public:
    // Made by the token reader: inactive until read.
    explicit LeadinNode(std::uint16_t argument);
    // Made for a paragraph (factory request type 15, the document context):
    // entries from the context's tags; hidden: not shown (a continued
    // lead-in).
    LeadinNode(DocumentContext* context, std::uint16_t argument, EngineRequest* request, bool hidden);
    LeadinNode(const LeadinNode& other, DocumentContext* context);
    ~LeadinNode() override;

    bool Active() const { return active_ != 0; }
    LeadinEntry* Entry(int level) const { return level >= 0 && level < leadin::kLevels ? entries_[level].get() : nullptr; }
    // Visible: shown, or active and the drawing state asks for lead-ins.
    bool IsVisible(TextDrawState* state) const;
    bool LevelWantsContent(int level) const;
    bool HasContentLevels(int count) const;
    // The properties request of the lead-in (ReqLeadinSettings, or ReqLeadinTitle for a titled
    // single level).
    std::unique_ptr<EngineRequest> BuildRequest(DocumentContext* context) const;

    // ---- LeadinControl ----
    bool RefreshFromContext(DocumentContext* context, DocumentServices* services) override;
    bool SetLevelsFromContext(DocumentContext* context, DocumentServices* services, std::int32_t value) override;
    std::uint8_t Shown() const override { return shown_; }
    void SetShown(std::uint8_t shown) override { shown_ = shown; }

    // ---- Element operations ----
    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    bool IsEmpty() const override;
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;
    bool AddToRequest(EngineRequest& request, std::int32_t a, std::int32_t b, std::int32_t c) override;
    std::uint32_t ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context) override;
    bool TestRecordTree(DeviceKey key, bool deep) override;
    void SetRecordValueTree(DeviceKey key, std::uint8_t valid, bool deep) override;
    void PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                     void* extra) override;
    void Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room) override;
    bool PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin, PositionBoxResult& out,
                     TextDrawState* state, std::int32_t a, std::int32_t b) override;
    AttrChain* PositionFromPoint(HitPoint& point, AttrChain* position, TextDrawState* state, std::int32_t a, std::int32_t b,
                                 std::int32_t& q, Extent* extent) override;

protected:
    std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const override;

private:
    int TagCount() const;
    const TagRef* TagAt(int level) const;
    void MakeEntries();
    void DropEntries();
    // Asks the user for the lead-in text when the last tag wants one.
    void AskForText(EngineRequest* request);
    void AlignColumns(DeviceKey key, TextDrawState* state);
    // The style side of the document's tag store, or null.
    LeadinTagStyles* TagStyles() const;

    std::uint8_t active_ = 0;
    std::uint8_t shown_ = 0;
    std::unique_ptr<LeadinEntry> entries_[leadin::kLevels];
    DocumentContext* context_ = nullptr;
};

// Installs the lead-in's maker in the node factory.
void RegisterLeadinNodeMaker();
