// Edit positions: every caret, selection end, search point and insertion
// point of the editor. A position names a part of the document through a
// PartCursor and a place inside that part through a position handle the part
// hands out. Placed positions register with their document file, which moves
// them through marks when it removes, splits or merges parts.
//
// A PositionAnchor is the durable form: it keeps an anchor of the part,
// which survives edits of the part, instead of a transient handle.
#pragma once

#include <cstdint>
#include <memory>

#include "PartContext.h"
#include "DocumentFile.h"
#include "MarkSpecList.h"
#include "TextString.h"

class ByteBuffer;
class EngineRequest;
class OptionSlots;
class TagProperties;
class TextDrawState;
class UndoStep;

// Order codes of positions and cursors.
enum OrderCode : int {
    kOrderNone = 0,  // not comparable
    kOrderBefore = 1,
    kOrderEqual = 2,  // same place, or same part for cursors
    kOrderAfter = 3,
};

// A cursor over the parts of a document: a handle in the document file's
// cursor table. Every operation forwards to the document file.
class PartCursor {
public:
    PartCursor(DocumentFile* document, CursorOwner owner, TagProperties* tags);
    // A new handle at the other's part.
    PartCursor(const PartCursor& other);
    ~PartCursor();
    PartCursor& operator=(const PartCursor&) = delete;

    // Takes a new handle at the other's part with its document and owner;
    // the tags stay. Nothing for null or for itself.
    void Assign(const PartCursor* other);

    bool ToFirst();
    bool ToLast();
    bool ToNext();
    bool ToPrevious();
    // The current part, loaded when needed; null for an invalid handle.
    PartContext* LoadPart();
    void ReturnPart(PartContext* part);
    bool DropPartIfEmpty(PartContext* part);
    void SeekPart(PartContext* part);
    bool Step(bool forward);
    bool IsValid() const;

    int Compare(const PartCursor& other) const;
    bool PrecedesOrSame(const PartCursor& other) const;
    bool Follows(const PartCursor& other) const;
    bool SamePart(const PartCursor& other) const;

    void MarkModified();
    void TrimLoadedParts(TagProperties* tags);
    // The previous mode; -1 without a document.
    int SetRecordingMode(int mode);
    int RecordingMode();
    // False when the document file did not take the step (the caller frees it).
    bool RecordUndo(UndoStep* step, const PartCursor* firstMiddle, const PartCursor* lastMiddle, MarkSpecList* markSpecs);
    bool HasUndoStep();
    void DiscardUndoStep();
    void SetUndoStepFlags(std::uint32_t flags);
    UndoStep* UndoStepRecord();
    void BeginBatch(int kind);
    void EndBatch(int kind);
    void NotifyBatchStart();
    void NotifyBatchEnd();

    bool MarkPositionsInRange(const EditPosition* first, const EditPosition* second, PositionList& list, MarkSpecList& markSpecs);
    void ReanchorPositions(PositionList& list, MarkSpecList& markSpecs, EditPosition* first, EditPosition* second);
    // The document file's registered positions; null without a document.
    PositionList* Positions();

    int PartRecordText(ByteBuffer& buffer);
    int PartHeaderText(ByteBuffer& buffer);
    TextString ElementReference();
    bool SeekReference(const char* reference, int length);

    DocumentFile* Document() const { return document; }
    TagProperties* Tags() const { return tags; }
    CursorHandle Handle() const { return handle; }
    CursorOwner Owner() const { return owner; }

private:
    bool Move(DocumentFile::CursorMove move);

    DocumentFile* document = nullptr;
    TagProperties* tags = nullptr;
    CursorHandle handle = 0;
    CursorOwner owner = 0;
};

// A mark set on a position while the document file restructures parts.
struct PositionMark {
    MarkSpec* spec = nullptr;
    MarkHandle markHandle = 0;
};

class PositionAnchor;

// What the clipboard offers, for CanPaste.
class ClipboardFormats {
public:
    // The standard clipboard format numbers the paste test asks for.
    static constexpr unsigned kText = 1;
    static constexpr unsigned kBitmap = 2;
    static constexpr unsigned kMetafilePict = 3;
    static constexpr unsigned kOemText = 7;
    static constexpr unsigned kDib = 8;
    static constexpr unsigned kEnhMetafile = 14;
    static constexpr unsigned kDspBitmap = 130;
    static constexpr unsigned kDspMetafilePict = 131;
    static constexpr unsigned kDspEnhMetafile = 142;

    virtual ~ClipboardFormats();
    // The format number the application registered for its documents.
    virtual unsigned DocumentFormat() = 0;
    virtual bool IsFormatAvailable(unsigned format) = 0;
};

class EditPosition {
public:
    // Side bits of a mark.
    static constexpr int kSideNeither = 12;

    EditPosition();
    EditPosition(const PartCursor* cursor, PartContext* part, LayoutKey layoutKey);
    // The mark is not copied.
    EditPosition(const EditPosition& other);
    explicit EditPosition(const PositionAnchor& anchor);
    ~EditPosition();
    // Copies place and key; a mark of the other is copied at this position.
    EditPosition& operator=(const EditPosition& other);

    // Places the position: takes (a copy of) the cursor, seeks it to part and
    // registers; a null cursor drops the cursor. The handle becomes the
    // part's copy of sourceHandle (its start for 0).
    void Set(const PartCursor* cursor, PartContext* part, LayoutKey layoutKey, PositionHandle sourceHandle);

    PartCursor* Cursor() const { return cursor.get(); }
    PartContext* Part() const { return part; }
    PositionHandle Handle() const { return handle; }
    LayoutKey Key() const { return layoutKey; }
    const PositionMark* Mark() const { return mark.get(); }
    bool IsEmpty() const { return part == nullptr; }

    bool StepForward(TextDrawState* drawState, bool& atEdge, bool includeSpaces, bool flag);
    bool StepBackward(TextDrawState* drawState, bool& atEdge, bool includeSpaces, bool flag);
    bool StepUp(TextDrawState* drawState);
    bool StepDown(TextDrawState* drawState);
    bool MoveToPartEdge(bool toStart);
    bool IsAtPartEdge(bool start) const;
    bool IsBesideFormula() const;
    bool SeekDocumentEdge(bool toStart);
    bool IsAtDocumentEdge(bool start) const;
    bool IsSolePartBlank(bool flag, TextDrawState* drawState) const;
    bool MoveToAdjacentPart(bool next);

    // Comparisons; positions of different views (cursor owners) never compare.
    bool PrecedesOrEquals(const EditPosition* other) const;
    bool Precedes(const EditPosition* other) const;
    bool Differs(const EditPosition* other) const;
    bool Equals(const EditPosition* other) const;
    bool CompareWithAnchor(const PositionAnchor& anchor) const;
    int RangeStatus(const EditPosition* first, const EditPosition* second) const;
    bool IsInsideAnchors(const PositionAnchor& anchor, const PositionAnchor* other, bool wholeAnchor) const;
    bool PointOf(const PositionAnchor& anchor, DrawPoint& point, DrawExtent& box) const;

    // Marks around a structural edit (first and second are the range ends).
    bool SetMark(MarkSpec* spec, const EditPosition* first, const EditPosition* second);
    bool ReanchorFromMark(const EditPosition* first, const EditPosition* second, bool freeMark);
    void FreeMark();

    // Location text: "0x" and 4 hexadecimal digits giving the length of the
    // part reference, the part reference, then the part's own place text.
    TextString WriteLocation() const;
    bool ReadLocation(const char* text);

    bool HasObject() const;
    std::uint32_t ObjectBits(const EditPosition* other) const;
    std::uint32_t ItemFeedback(EngineRequest* request) const;
    std::uint32_t TagOperation(const EditPosition* first, const EditPosition* second, const EditPosition* third, EngineRequest& request,
                               void* out);
    std::uint32_t TextOperation(const EditPosition* first, const EditPosition* second, const EditPosition* third, EngineRequest& request,
                                void* out);
    std::uint32_t CachedGeometry(DrawPoint& point, DrawExtent& box) const;
    std::uint32_t SetCachedPoint(DrawPoint point, std::uint32_t flags);
    void SetCachedBox(const DrawExtent& box);
    bool PositionProperties(OptionSlots& properties, TextDrawState* drawState);
    bool RangeProperties(const EditPosition& other, OptionSlots& properties, TextDrawState* drawState);
    int IsEditableTo(const EditPosition& other) const;
    bool DescribeLocation(TagProperties* tags, ByteBuffer& buffer, bool withPlace) const;
    void ReleaseViewState();

    static bool CanPaste(bool textOnly, ClipboardFormats& clipboard);

private:
    bool Comparable(const EditPosition* other) const;
    bool SamePart(const EditPosition* other) const { return part && other && other->part == part; }
    PositionHandle HandleIn(const EditPosition* other) const { return SamePart(other) ? other->handle : 0; }
    void ReleaseHandle();
    void Unregister();
    std::uint32_t RunPartOperation(bool tags, const EditPosition* first, const EditPosition* second, const EditPosition* third,
                                   EngineRequest& request, void* out);

    std::unique_ptr<PartCursor> cursor;
    PartContext* part = nullptr;
    PositionHandle handle = 0;
    LayoutKey layoutKey = 0;
    std::unique_ptr<PositionMark> mark;
};

// Forwards a controller's notifications to the cached geometry of one
// position; another controller's notifications are ignored.
struct PartObserver {
    PartContext* part = nullptr;
    PositionHandle handle = 0;
    const void* controller = nullptr;

    int Notify(const void* from, DrawPoint rectFrom, DrawPoint rectTo, DrawPoint offset, DrawPoint visibleFrom, DrawPoint visibleTo);
    int NotifyBrief(const void* from, DrawPoint rectFrom, DrawPoint rectTo, std::uint32_t mask);
};

class PositionAnchor {
public:
    PositionAnchor() = default;
    // An anchor of the part from the position's handle (none for a position
    // without one); copyPath keeps the place, else the part's start.
    PositionAnchor(const EditPosition& position, bool copyPath);
    PositionAnchor(const PositionAnchor& other);
    ~PositionAnchor();
    PositionAnchor& operator=(const PositionAnchor& other);

    // True when the anchor lies at or before the position.
    bool IsAtOrBefore(const EditPosition& position) const;

    PartContext* Part() const { return part; }
    PartCursor* Cursor() const { return cursor.get(); }
    AnchorHandle Anchor() const { return anchor; }
    LayoutKey Key() const { return layoutKey; }

private:
    void CopyFrom(const PositionAnchor& other);
    void Release();

    PartContext* part = nullptr;
    std::unique_ptr<PartCursor> cursor;
    AnchorHandle anchor = 0;
    LayoutKey layoutKey = 0;
};
