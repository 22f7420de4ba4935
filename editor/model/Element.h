// Element: the base of every node of a document tree, and the keyed records
// in which a node keeps its layout separately for each drawing context.
//
// A node has a kind (one of 61 numbered kinds with fixed names), a 16-bit
// style code (`argument`: low byte a level, high byte the TeX mathematical
// style, 0 in text) and a chain of keyed records. Every request that views,
// the editing executor and the node classes make of a node goes through the
// one table of virtual operations declared here, in its fixed order. The
// defaults serve leaves and the mathematics structures with fixed parts
// (fractions, radicals, scripts ...): those walk their parts through
// NextPartIndex, PeekChild and ChildAt and hand the work to the part
// concerned. Node classes override what they give a meaning.
//
// Ownership: a node owns its records; a container owns its children. Nodes
// and positions handed out as raw pointers by "new ..." operations belong to
// the caller. Nothing here throws for bad input; answers are small codes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "DeviceMetrics.h"
#include "TextString.h"

class AttrChain;
class ByteBuffer;
class ClipRecord;
class DimenDeviceContext;
class DimenTriple;
class DocumentContext;
class EngineRequest;
class Element;
class FindState;
class FontHandleSet;
class OptionSlots;
class TexGlue;
class TextDrawState;
class TextRun;
struct ExtentRecord;
struct LineState;
struct TagRef;

// Appends one UTF-16 code unit to the buffer as UTF-8.
void AppendUtf8(ByteBuffer& out, char16_t code);

// ---- Node kinds ------------------------------------------------------------

enum ElementKind : std::int32_t {
    kKindNone = 0,
    kKindWord = 1,
    kKindSpecChar = 2,
    kKindLetter = 3,
    kKindTexButton = 4,
    kKindFrame = 5,
    kKindLeadin = 6,
    kKindGeoSpace = 7,
    kKindTempItem = 8,
    kKindClient = 9,
    kKindWyrInput = 10,
    kKindSpace = 11,
    kKindUbSpace = 12,
    kKindFraction = 13,
    kKindRadical = 14,
    kKindFence = 15,
    kKindMatrix = 16,
    kKindScript = 17,
    kKindOperator = 18,
    kKindFunction = 19,
    kKindDecor = 20,
    kKindLabel = 21,
    kKindMlSub = 22,
    kKindMlSuper = 23,
    kKindDisplay = 24,
    kKindTable = 25,
    kKindFormula = 26,
    kKindList = 27,
    kKindUndoList = 28,
    kKindPasteList = 29,
    kKindMatrixList = 30,
    kKindPara = 31,
    kKindMatchList = 32,
    kKindTexLink = 33,
    kKindTarget = 34,
    kKindZksLink = 35,
    kKindLeadinText = 36,
    kKindNum = 37,
    kKindDenom = 38,
    kKindSub = 39,
    kKindSuper = 40,
    kKindEntry = 41,
    kKindRadicand = 42,
    kKindRootId = 43,
    kKindLabeled = 44,
    kKindLblOver = 45,
    kKindLblUnder = 46,
    kKindFenced = 47,
    kKindDecored = 48,
    kKindUnderlined = 49,
    kKindDisplayed = 50,
    kKindFramed = 51,
    kKindTableCell = 52,
    kKindFormulaList = 53,
    kKindButtonList = 54,
    kKindTextInputList = 55,
    kKindGroup = 56,
    kKindTagdRun = 57,
    kKindNoTagsList = 58,
    kKindMath = 59,
    kKindText = 60,
};
inline constexpr int kKindCount = 61;

// ---- Style codes -------------------------------------------------------------
// Low byte a level, high byte the TeX mathematical style (1 display,
// 2 display cramped, 3 text, 4 text cramped, 5 script, 6 script cramped,
// 7 scriptscript, 8 scriptscript cramped; 0 outside mathematics).

inline constexpr std::uint16_t kStyleMathBase = 0x0300;  // text style in mathematics
inline constexpr std::uint16_t kStyleDisplayPart = 0x0102;  // what a DISPLAY gives its part
inline constexpr int StyleLevel(std::uint16_t style) { return style & 0xFF; }
inline constexpr int StyleMathStyle(std::uint16_t style) { return style >> 8; }

// ---- HitPoint ----------------------------------------------------------------

// The point a hit test looks for. x is the horizontal distance still to cover
// from the node's left edge (the search along a line uses it up as it passes
// nodes); y is the height above the baseline of the node asked (negative
// below it). A node that hands the point to a part raised or lowered by some
// offset moves y by that offset first.
struct HitPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// ---- Extent ------------------------------------------------------------------

// Height above the baseline, depth below it, width (device units of the
// drawing context). A missing record reads as the zero extent.
struct Extent {
    std::int32_t height = 0;
    std::int32_t depth = 0;
    std::int32_t width = 0;

    // In place: the larger height, the larger depth, the widths added.
    static void Extend(Extent& extent, const Extent& other);
    // The same combination of a and b into out (out may be a or b).
    static void Union(Extent& out, const Extent& a, const Extent& b);

    bool operator==(const Extent& other) const = default;
};

// ---- Keyed records -------------------------------------------------------------

// One record per drawing context that has measured the node. The key is the
// identity of the drawing context (0 is "no key"); it is compared, never
// dereferenced. `next` links the owner's chain; it does not own.
class KeyedRecord {
public:
    explicit KeyedRecord(DeviceKey key = 0) : key(key) {}
    // Destroys this record only: the successor is not touched.
    virtual ~KeyedRecord();
    KeyedRecord(const KeyedRecord&) = delete;
    KeyedRecord& operator=(const KeyedRecord&) = delete;

    // A new record of the same type with the same extent and key; flags 0,
    // not valid, no successor.
    virtual std::unique_ptr<KeyedRecord> Clone() const;
    virtual Extent* GetExtent() { return &extent; }
    virtual void SetExtent(const Extent& value, std::uint8_t isValid);
    virtual std::uint16_t GetFlags() const { return flags; }
    // flags := (flags | set) & ~clear.
    virtual void UpdateFlags(std::uint16_t set, std::uint16_t clear);
    // Three extra 32-bit values (0 and ignored in the base record).
    virtual std::int32_t Value1() const { return 0; }
    virtual std::int32_t Value2() const { return 0; }
    virtual std::int32_t Value3() const { return 0; }
    virtual void SetValue1(std::int32_t) {}
    virtual void SetValue2(std::int32_t) {}
    virtual void SetValue3(std::int32_t) {}

    Extent extent;
    std::uint16_t flags = 0;
    DeviceKey key = 0;
    KeyedRecord* next = nullptr;
    std::uint8_t valid = 0;

protected:
    // For Clone of derived records: extent and key of the source.
    void CopyBaseFrom(const KeyedRecord& source)
    {
        extent = source.extent;
        key = source.key;
    }
};

// The shared record shape with three extra 32-bit values.
class KeyedValueRecord : public KeyedRecord {
public:
    explicit KeyedValueRecord(DeviceKey key = 0) : KeyedRecord(key) {}
    std::unique_ptr<KeyedRecord> Clone() const override;
    std::int32_t Value1() const override { return values[0]; }
    std::int32_t Value2() const override { return values[1]; }
    std::int32_t Value3() const override { return values[2]; }
    void SetValue1(std::int32_t v) override { values[0] = v; }
    void SetValue2(std::int32_t v) override { values[1] = v; }
    void SetValue3(std::int32_t v) override { values[2] = v; }

    std::int32_t values[3] = {0, 0, 0};
};

// The shared record shape with three values and a further pointer (not
// owned by the record).
class KeyedValuePointerRecord : public KeyedValueRecord {
public:
    explicit KeyedValuePointerRecord(DeviceKey key = 0) : KeyedValueRecord(key) {}
    std::unique_ptr<KeyedRecord> Clone() const override;

    void* pointer = nullptr;
};

// The keyed-record part of a node (and of a few model classes that are not
// nodes). Copying an owner never copies its records.
class KeyedRecordOwner {
public:
    KeyedRecordOwner() = default;
    KeyedRecordOwner(const KeyedRecordOwner&) {}
    KeyedRecordOwner& operator=(const KeyedRecordOwner&) { return *this; }
    // Detaches and destroys every record.
    virtual ~KeyedRecordOwner();

    // 1. Destroys every record of the key (every record for key 0); the
    //    others stay in order.
    virtual void DetachRecords(DeviceKey key);
    // 2. The first record of the key, or null.
    virtual KeyedRecord* FindRecord(DeviceKey key) const;
    // 3. FindRecord, else a new record of the class's own type (made by
    //    NewRecord) attached at the head.
    virtual KeyedRecord* GetRecord(DeviceKey key);
    // 4. The head of the chain.
    virtual KeyedRecord* FirstRecord() const { return records; }
    // 5. Takes ownership and puts the record at the head, unless it is in
    //    the chain already.
    virtual void AttachRecord(KeyedRecord* record);
    // 6. Stores the validity byte in every record of the key (of all, key 0).
    //    kReleaseRecords instead destroys them: a device that is done (a
    //    finished print job) leaves nothing behind in the nodes, through the
    //    same deep walk (SetRecordValueTree) that reaches every part.
    virtual void SetRecordValue(DeviceKey key, std::uint8_t valid);
    static constexpr std::uint8_t kReleaseRecords = 0xFF;

protected:
    // The record type of the class; GetRecord calls it for a missing key.
    virtual std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const;

private:
    KeyedRecord* records = nullptr;
};

// ---- Records that travel with node operations --------------------------------------

// Search criterion of the find operations: kind, and when not -1 the type
// code (SubKind) and the value of item 0 (ItemValue(0)).
class NodeMatcher {
public:
    NodeMatcher(std::int32_t kind, std::int32_t value1 = -1, std::int32_t value2 = -1) : kind(kind), value1(value1), value2(value2) {}
    virtual ~NodeMatcher();
    virtual bool Matches(const Element* node) const;
    // The document context's matcher compares texts here; false in the base.
    virtual bool MatchesText(const Element* node) const;

    std::int32_t kind;
    std::int32_t value1;
    std::int32_t value2;
};

// The writer state of GetRangeText: five flag bytes and a column count.
struct TextWriterState {
    std::uint8_t first = 0;  // cleared by containers as they write children
    std::uint8_t prevClass = 0;  // SeparatorClass of the item written before
    std::uint8_t taggedRun = 0;  // tagged runs written with their markers
    std::uint8_t math = 0;  // mathematics zones written with their dollars
    std::uint8_t separator = 0;  // 1: a control word and its blank were written last; 2: a control word alone
    std::uint16_t columns = 0;  // above 0 inside an alignment
};

// The state of AppendPlainText; the leaves set these bytes.
struct PlainTextState {
    std::uint8_t failure = 0;
    std::uint8_t endsWithPeriod = 0;
    std::uint8_t specialBlank = 0;
};

// Two running measures (a width and a second measure).
struct OffsetPair {
    std::int32_t first = 0;
    std::int32_t second = 0;
};

// A range as NormalizeRange takes it.
struct PositionRange {
    AttrChain* start = nullptr;
    AttrChain* end = nullptr;
    std::int32_t mode = 0;
};

// The block of RequestAtPosition and RequestAtPositionEx.
struct PositionRequestBlock {
    AttrChain* position = nullptr;
    AttrChain* second = nullptr;
    AttrChain* third = nullptr;
    AttrChain* fourth = nullptr;
    EngineRequest* request = nullptr;
    TextDrawState* drawState = nullptr;
    std::int32_t value = 0;
    // The caret's point relative to its line, when the caller knows it.
    DrawPoint origin;
};

// The record that MarkRange walks with.
struct MarkWalkRecord {
    std::uint8_t first = 0;
    std::uint8_t state = 0;  // bits 0-2; 7 ends the walk
    std::uint8_t endFlag = 0;
    std::int32_t widthA = 0;
    std::int32_t widthB = 0;
};

struct MarkRangeBlock {
    AttrChain* first = nullptr;
    AttrChain* second = nullptr;
    std::int32_t value = 0;
    MarkWalkRecord* record = nullptr;
    std::int32_t direction = 0;
    std::uint16_t style = 0;
};

// The attributes record of ApplyAttachedAttributes: a font (none: both
// attachments are dropped), three dimension values and their unit. A box
// given whole (each dimension keeping its own unit) stands for the values.
struct AttachedAttributes {
    const FontHandleSet* font = nullptr;
    std::int32_t values[3] = {0, 0, 0};
    std::int32_t unit = 0;
    const DimenTriple* box = nullptr;
};

// The answer of PositionBox: the vertical box and the point of a position,
// and the left and right offsets of a range.
struct PositionBoxResult {
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    DrawPoint point;
};

// ---- Element -------------------------------------------------------------------

class Element : public KeyedRecordOwner {
public:
    Element(std::int32_t kind, std::uint16_t argument) : kind_(kind), argument_(argument) {}
    // Same kind and argument, no records.
    Element(const Element& other) : KeyedRecordOwner(other), kind_(other.kind_), argument_(other.argument_) {}
    Element& operator=(const Element&) = delete;
    ~Element() override;

    std::int32_t Kind() const { return kind_; }
    void SetKind(std::int32_t kind) { kind_ = kind; }
    std::uint16_t Argument() const { return argument_; }
    void SetArgument(std::uint16_t argument) { argument_ = argument; }

    // The name of the node's kind ("WORD", "PARA" ...).
    TextString KindName() const;
    // The name of a kind; the empty text for a number outside 0-60.
    static const TextString& KindNameOf(std::int32_t kind);

    // 7. Destroys the node with its records; bit 0 of flags frees it. A
    //    node without bit 0 only lets go of its records (a live object
    //    cannot be torn down without being freed).
    void Destroy(int flags);

    // ---- The table of operations, in order (1-6 are KeyedRecordOwner's) ----

    // 8. Places a node (or a list's children) into this container.
    virtual bool PlaceNodes(Element* node, int index, DocumentContext* context, AttrChain** position, int mode, bool replace,
                            bool destroyReplaced, bool keepSource);
    // 9. An editing request at a position (where: 1 start, 2 end, 3 the
    //    position); the editing result word, 0 not handled.
    virtual std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                         DocumentContext* context, TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition,
                                         std::uint32_t* flags);
    // 10. An editing request over a range; the handled flag in the low half.
    virtual std::uint32_t ApplyRequestToRange(EngineRequest& request, AttrChain* start, AttrChain* end, std::uint16_t style,
                                              TextDrawState* tagState, DocumentContext* context, bool* modified, AttrChain** outPosition,
                                              std::uint32_t* flags);
    // 11-17. The part lists of a structure.
    virtual Element* LowerList() const;
    virtual Element* UpperList() const;
    virtual Element* IndexList() const;
    virtual Element* PartList4() const;
    virtual Element* BodyList() const;
    virtual Element* PartList6() const;
    virtual Element* PartList7() const;
    // 18. The plain text of the range as 16-bit units, high byte first.
    virtual bool AppendPlainText(ByteBuffer& buffer, PlainTextState& state, AttrChain* start, AttrChain* end);
    // 19. Takes the parts of a following non-empty SCRIPT node.
    virtual bool AttachScripts(Element* node, DocumentContext* context);
    // 20.
    virtual bool IsTextInputList() const;
    // 21. PARA, TAGDRUN, MATH.
    virtual bool IsParagraphKind() const;
    // 22. A test at a position (frames and tables); forwards to the item.
    virtual bool TestAtPosition(AttrChain* position, std::int32_t value);
    // 23.
    virtual std::uint16_t JustifyClass(std::int32_t a);
    // 24.
    virtual bool IsSingleItemRange(AttrChain* start, AttrChain* end);
    // 25.
    virtual bool CanHoldPosition(AttrChain* position);
    // 26.
    virtual bool PointOnNode(DrawPoint point, TextDrawState* drawState, AttrChain* position);
    // 27. Deletes every UBSPACE of sub-kind 11 in the tree.
    virtual void RemoveMarkedSpaces();
    // 28.
    virtual void DissolveGroups(DocumentContext* context, bool all);
    // 29. Sets a value at a position (frames and tables); asks the part.
    virtual void SetAtPosition(AttrChain* position, std::int32_t value);
    // 30.
    virtual std::int32_t PartRole() const;
    // 31. Boundary flags of a range; a TAGDRUN gives its tag through out.
    virtual std::uint16_t RangeBoundaryFlags(AttrChain* start, AttrChain* end, TagRef** out);
    // 32.
    virtual std::int32_t DeleteAtEdge(AttrChain* position, std::int32_t value);
    // 33.
    virtual bool RemoveChild(int index, bool destroy, bool descend);
    // 34.
    virtual std::int32_t RangeDepth(AttrChain* start, AttrChain* end);
    // 35.
    virtual bool IsDroppable() const;
    // 36. The extent of the key's record, or the zero extent.
    virtual void GetExtent(Extent& out, DeviceKey key);
    // 37.
    virtual std::int32_t RangeItemCount(AttrChain* start, AttrChain* end);
    // 38. A copy of the node (without records), or null.
    virtual std::unique_ptr<Element> Clone(DocumentContext* context) const;
    // 39.
    virtual bool IsEmpty() const;
    // 40. A new position for the caret in a newly made node, or null.
    virtual AttrChain* NewPosition(std::int32_t a);
    // 41. 2 when ChildStyle(1) has a mathematical style, else 0.
    virtual std::int32_t GetMode();
    // 42.
    virtual bool EdgeIsMath(AttrChain* position, std::int32_t a, std::int32_t b);
    // 43. A new position of the next node that matches, or null.
    virtual AttrChain* FindNode(AttrChain* from, const NodeMatcher& matcher, bool deep, std::int32_t flags);
    // 44.
    virtual bool ContainsMatch(const NodeMatcher& matcher, bool deep);
    // 45.
    virtual bool LocateInRange(AttrChain* start, AttrChain* end, AttrChain** outPosition, TextDrawState* state, std::int32_t a,
                               std::int32_t b, OffsetPair& pair, std::int32_t c);
    // 46. The computation-result node's test of a source.
    virtual bool IsResultSource(const void* source);
    // 47.
    virtual std::uint16_t AdjustRangeForRequest(EngineRequest& request, AttrChain** start, AttrChain** end);
    // 48. A new position of the temporary item with that id (removed when
    //     asked), or null.
    virtual AttrChain* FindTempItem(std::int32_t id, std::int32_t a, bool remove);
    // 49.
    virtual AttrChain* FirstContentPosition(DocumentContext* context);
    // 50.
    virtual std::unique_ptr<Element> ConvertGroup(bool toText, DocumentContext* context, AttrChain* position);
    // 51.
    virtual void Hook51(std::intptr_t a, std::intptr_t b, std::intptr_t c);
    // 52. A value asked of the part at the position's index (the last part
    //     without a position); 0 at index 0 or for a missing part.
    virtual std::int32_t PartValueAt(AttrChain* position);
    // 53. The same for a range that covers at most one item.
    virtual std::int32_t RangePartValue(AttrChain* start, AttrChain* end);
    // 54.
    virtual std::int32_t RangePartValueEx(AttrChain* start, AttrChain* end, std::int32_t a, std::int32_t b);
    // 55. The font of a node shown as a labelled box, or null.
    virtual FontHandleSet* AttachedFont() const;
    // 56. Its box size, or null.
    virtual DimenTriple* AttachedBox() const;
    // 57.
    virtual std::int32_t AttachedWidth(DeviceKey key);
    // 58. The part or child at a 1-based index, without moving any cache.
    virtual Element* PeekChild(int index) const;
    // 59.
    virtual int PeekChildCount() const;
    // 60.
    virtual std::uint16_t FrameCode();
    // 61.
    virtual bool NormalizeRange(PositionRange& range);
    // 62. The value of an item (a character code, a delimiter).
    virtual std::int32_t ItemValue(int index) const;
    // 63.
    virtual bool GetKeyText(TextString& out) const;
    // 64.
    virtual void GlueComponent(TexGlue& out, std::int32_t flag);
    // 65.
    virtual std::int32_t SkipPairWord();
    // 66. The class-specific type code.
    virtual std::int32_t SubKind() const;
    // 67. The next (previous) present part after index; 0 when none.
    virtual int NextPartIndex(int index, bool forward) const;
    // 68.
    virtual bool PlainSkipsFor(std::int32_t order);
    // 69.
    virtual bool RangeContainsKind(std::int32_t kind, AttrChain* start, AttrChain* end, bool deep);
    // 70.
    virtual bool EdgeFlag(AttrChain* position, std::int32_t value);
    // 71.
    virtual std::int32_t EdgeCode(AttrChain* position, std::int32_t value);
    // 72.
    virtual std::int32_t CountInRange(AttrChain* start, AttrChain* end);
    // 73.
    virtual bool EdgeHasCode(AttrChain* position, std::int32_t a, std::int32_t b);
    // 74.
    virtual bool ContainsMath();
    // 75. x minus the offset of the node's range up to a.
    virtual std::int32_t OffsetInRange(AttrChain* a, std::int32_t& x, std::int32_t mode, TextDrawState* state, std::uint16_t style,
                                       std::int32_t flag);
    // 76.
    virtual bool InsertChild(Element* node, int index, DocumentContext* context);
    // 77. A node answering true is inserted whole and stays one item.
    virtual bool InsertsWhole() const;
    // 78. Kinds 27-55.
    virtual bool IsPlainListKind() const;
    // 79. Kind 1 (the arguments are not used).
    virtual bool IsWordKind(std::int32_t a = 0, std::int32_t b = 0) const;
    // 80. IsWordKind with the two width words of the record.
    virtual bool IsWordKindAt(const MarkWalkRecord& record) const;
    // 81.
    virtual bool WrapsSameKind(const Element* other) const;
    // 82.
    virtual bool WantsStretchAfter() const;
    // 83. Kinds 37-55.
    virtual bool IsPartListKind() const;
    // 84.
    virtual bool IsOpaque() const;
    // 85.
    virtual bool HasKeyText() const;
    // 86. Kinds 27-60.
    virtual bool IsListKind() const;
    // 87.
    virtual bool IsSameKind(const Element* other) const;
    // 88. Kinds 56-60.
    virtual bool IsGroupKind() const;
    // 89. Kinds 13-26.
    virtual bool IsMathKind() const;
    // 90.
    virtual bool RangeRecordsFlagged(AttrChain* from, AttrChain* to, DeviceKey key);
    // 91. The record's validity for the key; deep: every part's too.
    virtual bool TestRecordTree(DeviceKey key, bool deep);
    // 92.
    virtual void DropTextRuns(std::int32_t a);
    // 93.
    virtual AttrChain* LastContentPosition(DocumentContext* context);
    // 94. The node's kind (a word answers 3).
    virtual std::int32_t ClassCode(std::int32_t a);
    // 95.
    virtual Element* FirstLeaf();
    // 96.
    virtual int ChildCount() const;
    // 97.
    virtual void RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* start, AttrChain* end);
    // 98. Sets a value in the part at the position's index (frames).
    virtual std::int32_t PartSetAt(AttrChain* position, std::int32_t value);
    // 99. A step asked of the part at the position's index.
    virtual std::uint32_t PartStepAt(std::int32_t a, AttrChain* position, std::int32_t b);
    // 100.
    virtual void SetDiscarded(DeviceKey key, bool on);
    // 101. The style code that this node gives its parts.
    virtual std::uint16_t ChildStyle(std::uint16_t style) const;
    // 102, 104.
    virtual std::uint32_t RequestAtPosition(PositionRequestBlock& block);
    // 103.
    virtual bool ApplyAttachedAttributes(Element* content, const AttachedAttributes* attributes, TextDrawState* state,
                                         DocumentContext* context);
    virtual std::uint32_t RequestAtPositionEx(PositionRequestBlock& block);
    // 105. direction 1 backwards, anything else forwards.
    virtual bool MovePosition(AttrChain** position, std::int32_t direction, std::int32_t a, std::int32_t b, std::int32_t c);
    // 106. Destroys both positions and sets them to null.
    virtual void ReleasePositions(AttrChain** first, AttrChain** second);
    // 107.
    virtual AttrChain* CreatePosition(std::int32_t atStart, std::int32_t a, std::int32_t b);
    // 108.
    virtual std::uint32_t ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context);
    // What the document tells its nodes (code 1 saved, 2 reverted, 3 and 4
    // moved into another document): every part hears it; the answer is the
    // change word of the parts, and a changed part clears the records.
    virtual std::uint32_t OnDocumentNotification(std::int32_t code, std::uint32_t* change, DocumentContext* context);
    // 109. The part or child at a 1-based index; null when missing.
    virtual Element* ChildAt(int index);
    // 110. Reads the rest of the node's native text: 0 success, 47
    //      malformed, 48 accepted with a problem (and the run end codes).
    virtual std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner);
    // 111.
    virtual bool ApplyProperty(const void* item);
    // 112. Reads an attached font (and box) from the text; the number of
    //      characters consumed.
    virtual int ReadAttachedText(TextRun* stream, const char* text, int length);
    // 113.
    virtual std::int16_t BreakPenalty();
    // 114.
    virtual std::int32_t SeparatorClass();
    // 115.
    virtual std::uint32_t ClassifyPosition(AttrChain* position, AttrChain* start, AttrChain* end);
    // 116.
    virtual std::int16_t PenaltyAfter();
    // 117, 118. replacement: the collecting list (made when empty).
    virtual bool ConvertToMath(DocumentContext* context, std::unique_ptr<Element>& replacement, bool force);
    virtual bool ConvertToText(DocumentContext* context, std::unique_ptr<Element>& replacement, bool force);
    // 119. The number of characters written.
    virtual int WriteAttachedText(ByteBuffer& out);
    // 120. Appends the native text of the range; the bytes appended.
    virtual int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end);
    // 121.
    virtual bool DeleteAt(AttrChain* position);
    // 122.
    virtual void Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room);
    // 123.
    virtual std::int32_t ReplaceMatch(AttrChain* start, AttrChain* end, Element* pattern, std::unique_ptr<Element>& replacement,
                                      FindState* state, DocumentContext* context);
    // 124.
    virtual bool ReplaceRange(AttrChain* start, AttrChain* end, Element* list, DocumentContext* context);
    // 125.
    virtual bool ReplaceChild(Element* node, int index, bool destroy);
    // 126.
    virtual void ContentExtent(Extent& out, DeviceKey key);
    // 127. The node's request (properties, characters), or null.
    virtual std::unique_ptr<EngineRequest> MakeRequest(DocumentContext* context, AttrChain* position, std::int32_t a, std::int32_t b,
                                                       std::int32_t c);
    // 128.
    virtual void Hook128(std::intptr_t a, std::intptr_t b, std::intptr_t c);
    // 129. Adds the node's width to the line and raises its height and depth.
    virtual void AccumulateLine(DeviceKey key, LineState* line, std::int32_t x, AttrChain* from, AttrChain* to);
    // 130, 131.
    virtual void Hook130(std::intptr_t a, std::intptr_t b, std::intptr_t c, std::intptr_t d);
    virtual void Hook131(std::intptr_t a, std::intptr_t b);
    // 132. 1 joined, 0 refused.
    virtual std::uint16_t MergeWith(Element* other, DocumentContext* context, std::int32_t flag, AttrChain** outPosition);
    // 133.
    virtual Element* LastLeaf();
    // 134.
    virtual bool ApplyToRange(AttrChain* start, AttrChain* end, std::uint32_t* flags, Element** content, std::int32_t mode,
                              DocumentContext* context, TextDrawState* drawState, ClipRecord* clipRecord);
    // 135.
    virtual bool PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin,
                             PositionBoxResult& out, TextDrawState* state, std::int32_t a, std::int32_t b);
    // 136. The range under a point (a double click selecting the word or
    // object there): the positions before and after it. The point is
    // taken as in PositionFromPoint, x from the node's left edge and y
    // upwards from its baseline; x counts down as a list passes its
    // children. 0xFFFF: none.
    virtual std::uint16_t PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                              AttrChain** before, AttrChain** after);
    // 137.
    virtual void SetChildren(Element* node, DocumentContext* context, std::int32_t flag);
    // 138. Measures or places the node on the line being built.
    virtual void PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                             void* extra);
    // 139.
    virtual void ApplyExtent(DeviceKey key, const Extent& extent);
    // 140.
    virtual void SetSealed(std::uint8_t value);
    // 141, 142. Classes with an attachment take ownership.
    virtual void SetAttachedFont(std::unique_ptr<FontHandleSet> font);
    virtual void SetAttachedBox(std::unique_ptr<DimenTriple> box);
    // 143.
    virtual std::int32_t AttachedMargin(TextDrawState* state);
    // 144. The extent of the attached box for the context.
    virtual void MeasureAttachedBox(Extent& out, const DimenDeviceContext* context);
    // 145.
    virtual void MarkRecord(DeviceKey key);
    // 146, 147.
    virtual void SetFrameOption(std::int32_t a);
    virtual void SetInParagraph(std::int32_t a);
    // 148.
    virtual bool AddToRequest(EngineRequest& request, std::int32_t a, std::int32_t b, std::int32_t c);
    // 149.
    virtual bool SetContentFrom(Element* list, DocumentContext* context);
    // 150-152. Mode answers into option slots.
    virtual bool ApplyRangeMode(OptionSlots& slots, AttrChain* start, AttrChain* end);
    virtual bool ApplyPositionMode(OptionSlots& slots, AttrChain* position);
    virtual bool ApplyLeafMode(OptionSlots& collector);
    // 153. SetRecordValue here and, deep, in the parts. (0, 0, false) is the
    //      standard mark that the node changed.
    virtual void SetRecordValueTree(DeviceKey key, std::uint8_t valid, bool deep);
    // 154.
    virtual std::uint16_t FrameQuery(std::int32_t a, std::int32_t b);
    // 155. The part after the position, split off as a new node.
    virtual std::unique_ptr<Element> SplitOff(AttrChain* position, DocumentContext* context, std::int32_t a);
    // 156. The step by which MovePosition moves between a structure's parts.
    virtual bool StepBetweenParts(AttrChain** position, std::int32_t direction, std::int32_t a, std::int32_t b);
    // 157.
    virtual bool IsValidIndex(int index) const;
    // 158. The hit test of a node within a line.
    virtual AttrChain* PositionFromPoint(HitPoint& point, AttrChain* position, TextDrawState* state, std::int32_t a, std::int32_t b,
                                         std::int32_t& q, Extent* extent);
    // 159. The width in the key's record, 0 without one.
    virtual std::int32_t RecordValue(DeviceKey key);
    // 160.
    virtual std::uint16_t Hook160(std::intptr_t a, std::intptr_t b, std::intptr_t c, std::intptr_t d, std::intptr_t e, std::intptr_t f,
                                  std::intptr_t g, std::intptr_t h);
    // 161. SPACE and DISPLAY.
    virtual bool IsSpaceOrDisplayKind(std::int32_t a = 0) const;
    // 162.
    virtual bool EndsLineBefore(std::int32_t a);
    // 163, 164.
    virtual TagRef* GetTag() const;
    virtual void SetTag(const TagRef* tag);
    // 165.
    virtual std::int32_t FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain* from, AttrChain* to,
                                     AttrChain** outStart, AttrChain** outEnd, DocumentContext* context);
    // 166.
    virtual std::int32_t Hook166(std::intptr_t a, std::intptr_t b, std::intptr_t c, std::intptr_t d, std::intptr_t e, std::intptr_t f,
                                 std::intptr_t g);
    // 167.
    virtual bool StepCharacter(AttrChain** position, DocumentContext* context, bool forward, std::int32_t b);
    // 168. The selection-marking walk.
    virtual void MarkRange(MarkRangeBlock& block);
    // 169.
    virtual int LeafCount() const;
    // The atom class (TeX's numbering: 0 ordinary ... 7 inner) that the node
    // shows its neighbours in a row of mathematics; ordinary by default.
    virtual std::int32_t AtomClass() const { return 0; }

protected:
    // The parts that the record-tree walks visit: none for the leaves,
    // parts 1 and 2 for the two-part structures, else 1, 2, ... until one
    // is missing.
    int RecordTreePartLimit() const;
    // The kinds whose parts NextPartIndex walks: 2 for the two-part
    // structures, 1 for the one-part ones, 0 for the others.
    int FixedPartCount() const;

    std::int32_t kind_;
    std::uint16_t argument_;
};

// Hands a property item to the node (ApplyProperty); the frame property
// reader calls it.
bool ApplyPropertyCallback(Element* node, const void* item);

// Installs the maker of attached fonts from their names (the graphics layer
// does at start-up); without one, fonts read from native text are dropped.
void SetFontHandleMaker(std::function<std::unique_ptr<FontHandleSet>(const TextString&)> maker);
