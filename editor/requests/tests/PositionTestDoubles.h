// Test doubles for edit positions: a document file whose parts are numbered
// and whose positions are plain offsets inside a part. Every table counts
// what is live and records handles freed twice or unknown, so that leaks and
// double releases show up as failed expectations.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "PartContext.h"
#include "DocumentFile.h"
#include "EngineRequest.h"
#include "OptionSlots.h"

namespace positiontest {

// Mark handles start at 1 and only count up, so 0 is never a mark and a freed number does not come
// back. That is what lets a second free be recognised.
struct Ledger {
    int badFrees = 0;  // handles freed that were not live
    int liveMarks() const { return static_cast<int>(marks.size()); }
    struct MarkRecord {
        // Taken from the position at the moment the mark is made, or -1 when that handle is
        // unknown.
        int offset;
        int sides;
        bool lost;  // the restore fails for this mark
    };
    // Marks are shared by all parts so that a joined part can restore
    // another's marks, as after a merge.
    std::map<MarkHandle, MarkRecord> marks;
    MarkHandle nextMark = 1;
};

// A part without text: only its length matters, and a position is an offset kept in a map under
// its handle. Anchors have a map and numbering of their own, so an anchor and a position may carry
// the same number. The ledger is held by reference and must outlive the part.
class FakePart : public PartContext {
public:
    FakePart(Ledger& ledger, int index, int length) : ledger(ledger), index(index), length(length) {}

    // The -1 for a handle that is not live keeps it apart from a position at the start, which is
    // 0.
    int Offset(PositionHandle h) const
    {
        auto it = positions.find(h);
        return it == positions.end() ? -1 : it->second;
    }
    // Sets the offset without a range check. An unknown handle becomes a live position and is
    // counted as one.
    void Place(PositionHandle h, int offset) { positions[h] = offset; }
    int LivePositions() const { return static_cast<int>(positions.size()); }
    int LiveAnchors() const { return static_cast<int>(anchors.size()); }

    bool IsDiscarded() const override { return discarded; }
    bool IsBlank(bool, TextDrawState*) override { return length == 0; }

    PositionHandle NewPosition() override
    {
        // Handles start at 1, which leaves 0 free to mean no position, as CopyPosition reads it.
        positions[next] = 0;
        return next++;
    }
    PositionHandle CopyPosition(PositionHandle h) override
    {
        // Handle 0 gives a new position at the start. An unknown handle does the same, because its
        // -1 is raised to 0.
        const int offset = h ? Offset(h) : 0;
        positions[next] = offset < 0 ? 0 : offset;
        return next++;
    }
    void FreePosition(PositionHandle h) override
    {
        // erase returns how many entries it removed, so 0 means the handle was already freed or
        // never made.
        if (!positions.erase(h)) ++ledger.badFrees;
    }
    bool StepForward(PositionHandle h, TextDrawState*, bool& atEdge, bool, bool) override
    {
        // The edge is tested before moving. With length 10 a step from 9 reaches 10, and the next
        // call sets atEdge, returns false and leaves the position at 10.
        atEdge = Offset(h) >= length;
        if (atEdge) return false;
        ++positions[h];
        return true;
    }
    bool StepBackward(PositionHandle h, TextDrawState*, bool& atEdge, bool, bool) override
    {
        // An unknown handle gives -1 and so counts as being at the edge, which keeps the decrement
        // from adding it to the map.
        atEdge = Offset(h) <= 0;
        if (atEdge) return false;
        --positions[h];
        return true;
    }
    // The model has no lines, so vertical steps fail and move nothing.
    bool StepUp(PositionHandle, TextDrawState*) override { return false; }
    bool StepDown(PositionHandle, TextDrawState*) override { return false; }
    void MoveToEdge(PositionHandle h, bool toStart) override { positions[h] = toStart ? 0 : length; }
    bool IsAtEdge(PositionHandle h, bool start) override { return Offset(h) == (start ? 0 : length); }

    // 1 means a comes first, 2 that both are equal, 3 that a comes later. The document's cursors
    // are compared with it too, and 0 stays free for pairs that cannot be compared.
    static int Order(int a, int b) { return a < b ? 1 : a == b ? 2 : 3; }
    int ComparePositions(PositionHandle a, PositionHandle b) override
    {
        // Must come first, since the -1 of a dead handle would otherwise sort before every real
        // offset.
        if (Offset(a) < 0 || Offset(b) < 0) return 0;
        return Order(Offset(a), Offset(b));
    }
    // The anchor has to be live: operator[] would add an unknown one at 0, and LiveAnchors would
    // count it.
    bool CompareWithAnchor(PositionHandle h, AnchorHandle a) override { return Offset(h) <= anchors[a]; }
    bool AnchorAtOrBefore(AnchorHandle a, PositionHandle h) override { return anchors[a] <= Offset(h); }
    int RangeStatus(PositionHandle h, PositionHandle first, PositionHandle second) override
    {
        // Keeps the handles and not their offsets, so a test can see which positions were passed
        // and in which order.
        lastRangeArgs = {static_cast<int>(h), static_cast<int>(first), static_cast<int>(second)};
        return 7;
    }
    bool AnchorsCover(PositionHandle h, AnchorHandle a, AnchorHandle b) override
    {
        // Without a second anchor the range is a single point. Otherwise both ends belong to it:
        // anchors at 2 and 5 cover the offsets 2 to 5.
        if (!b) return Offset(h) == anchors[a];
        return anchors[a] <= Offset(h) && Offset(h) <= anchors[b];
    }
    bool PointOf(PositionHandle, AnchorHandle, DrawPoint&, DrawExtent&) override { return true; }

    MarkHandle MakeMark(PositionHandle h, int sides) override
    {
        // The offset is fixed here; moving the position later does not move the mark.
        ledger.marks[ledger.nextMark] = {Offset(h), sides, false};
        return ledger.nextMark++;
    }
    MarkHandle CopyMark(PositionHandle h, MarkHandle source) override
    {
        auto it = ledger.marks.find(source);
        // The place comes from h and the sides from the source mark. A source that is not live
        // gives sides 0, and the copy starts as not lost even if its source is.
        ledger.marks[ledger.nextMark] = {Offset(h), it == ledger.marks.end() ? 0 : it->second.sides, false};
        return ledger.nextMark++;
    }
    bool RestoreFromMark(MarkHandle mark, PositionHandle, PositionHandle, PositionHandle h) override
    {
        auto it = ledger.marks.find(mark);
        // The mark must be live and not lost, and h must be live; otherwise the position stays as
        // it was.
        if (it == ledger.marks.end() || it->second.lost || positions.find(h) == positions.end()) return false;
        // The restoring part applies its own shift, whichever part made the mark: offset 4 with a
        // shift of 3 lands at 7.
        positions[h] = it->second.offset + restoreShift;
        return true;
    }
    void FreeMark(MarkHandle mark) override
    {
        if (!ledger.marks.erase(mark)) ++ledger.badFrees;
    }

    // The location is the plain decimal offset, which ReadLocation takes back. An unknown handle
    // writes -1, and the minus sign makes ReadLocation refuse it.
    TextString WriteLocation(PositionHandle h) override { return TextString(std::to_string(Offset(h)).c_str()); }
    bool ReadLocation(PositionHandle h, const char* text) override
    {
        // Digits are checked before stoi, which throws when it finds no number. The position
        // changes only on success, and the offset is not compared with the length.
        if (!text || !*text || std::string(text).find_first_not_of("0123456789") != std::string::npos) return false;
        positions[h] = std::stoi(text);
        return true;
    }

    AnchorHandle MakeAnchor(PositionHandle h, bool copyPath) override
    {
        // Without copyPath the anchor sits at 0, so for a position past the start a test can tell
        // whether the flag was passed on.
        anchors[nextAnchor] = copyPath ? Offset(h) : 0;
        return nextAnchor++;
    }
    AnchorHandle CopyAnchor(AnchorHandle a) override
    {
        anchors[nextAnchor] = anchors[a];
        return nextAnchor++;
    }
    void FreeAnchor(AnchorHandle a) override
    {
        if (!anchors.erase(a)) ++ledger.badFrees;
    }
    PositionHandle PositionFromAnchor(AnchorHandle a) override
    {
        // count keeps an unknown anchor from being added by the lookup; the position then starts
        // at 0. The caller has to free it, since it counts as live.
        positions[next] = anchors.count(a) ? anchors[a] : 0;
        return next++;
    }

    bool HasObject(PositionHandle, LayoutKey) override { return false; }
    std::uint32_t ObjectBits(PositionHandle h, PositionHandle other) override
    {
        // Both offsets go into one number to show that both arguments arrived: 3 and 5 give 305,
        // and 3 without a second position gives 399.
        return static_cast<std::uint32_t>(Offset(h) * 100 + (other ? Offset(other) : 99));
    }
    std::uint32_t ItemFeedbackAt(LayoutKey, PositionHandle, EngineRequest*) override { return 0; }
    void DiscardViewItemAt(PositionHandle, LayoutKey) override {}
    std::uint32_t TagOperation(PositionHandle, PositionHandle, PositionHandle, PositionHandle, EngineRequest*, void*) override
    {
        ++operations;
        return operationAnswer;
    }
    std::uint32_t TextOperation(PositionHandle h, PositionHandle a, PositionHandle b, PositionHandle c, EngineRequest* r,
                                void* out) override
    {
        // Shares the counter and the answer with TagOperation, so a test sees one total for both
        // kinds.
        return TagOperation(h, a, b, c, r, out);
    }
    std::uint32_t CachedGeometry(PositionHandle, DrawPoint&, DrawExtent&) override { return 0; }
    std::uint32_t SetCachedPoint(PositionHandle, DrawPoint, std::uint32_t flags) override { return flags; }
    void SetCachedBox(PositionHandle, const DrawExtent&) override {}
    std::uint32_t ScrollCachedPoint(PositionHandle, DrawPoint, DrawPoint, DrawPoint, DrawPoint, DrawPoint) override
    {
        // The running number is shared with MaskCachedBox: the first call to either gives 1, the
        // next 2, which shows the order of calls.
        return ++geometryCalls;
    }
    std::uint32_t MaskCachedBox(PositionHandle, DrawPoint, DrawPoint, std::uint32_t) override { return ++geometryCalls; }

    bool PositionProperties(PositionHandle, OptionSlots& properties, TextDrawState*) override
    {
        // Slot 3 is the trace of the part, while the document writes slot 7, so a test can tell
        // which of them contributed.
        properties.SetValue(3, 9);
        return true;
    }
    bool RangeProperties(PositionHandle, PositionHandle, OptionSlots&, TextDrawState*) override { return true; }
    // The cast needs the other part to be a FakePart as well.
    int MatchTags(PartContext& other) override { return static_cast<FakePart&>(other).tagMatch; }
    // Adding 1000 leaves a visible trace even when bits is 0.
    void EnterTags(OptionSlots& properties, int bits) override { properties.SetSecond(0, 1000 + bits); }
    int IsEditableTo(PositionHandle, PositionHandle) override { return 1; }

    Ledger& ledger;
    int index;
    int length;
    bool discarded = false;
    int restoreShift = 0;
    int tagMatch = 3;  // what MatchTags answers when this part is compared
    std::uint32_t operationAnswer = 0;
    int operations = 0;
    std::uint32_t geometryCalls = 0;
    std::vector<int> lastRangeArgs;

private:
    std::map<PositionHandle, int> positions;
    std::map<AnchorHandle, int> anchors;
    PositionHandle next = 1;
    AnchorHandle nextAnchor = 1;
};

// A cursor is nothing more than an index into the vector of parts. The document owns its parts,
// and whatever it hands out as a part pointer stays valid only as long as the document does.
class FakeDocument : public DocumentFile {
public:
    explicit FakeDocument(int partCount, int partLength = 10)
    {
        for (int i = 0; i < partCount; ++i) parts.push_back(std::make_unique<FakePart>(ledger, i, partLength));
    }

    FakePart& Part(int i) { return *parts[static_cast<size_t>(i)]; }
    int LiveCursors() const { return static_cast<int>(cursors.size()); }
    int LivePositions() const
    {
        int n = 0;
        for (const auto& part : parts) n += part->LivePositions();
        return n;
    }
    int LiveAnchors() const
    {
        int n = 0;
        for (const auto& part : parts) n += part->LiveAnchors();
        return n;
    }

    CursorHandle OpenCursor(CursorOwner, TagProperties*) override
    {
        cursors[nextCursor] = 0;
        return nextCursor++;
    }
    CursorHandle DuplicateCursor(CursorHandle cursor) override
    {
        auto it = cursors.find(cursor);
        // Answers 0 for a cursor that is not live, a number no cursor gets because handles start
        // at 1.
        if (it == cursors.end()) return 0;
        cursors[nextCursor] = it->second;
        return nextCursor++;
    }
    void ReleaseCursor(CursorHandle cursor) override
    {
        if (!cursors.erase(cursor)) ++ledger.badFrees;
    }
    bool MoveCursor(CursorHandle cursor, CursorMove move) override
    {
        const int count = static_cast<int>(parts.size());
        int& at = cursors[cursor];
        int to = move == kMoveFirst ? 0 : move == kMoveLast ? count - 1 : move == kMoveNext ? at + 1 : at - 1;
        // The target is checked before it is stored, so a move past either end fails and the
        // cursor stays on its part. With no parts, first gives 0 and last gives -1, and both are
        // refused.
        if (to < 0 || to >= count) return false;
        at = to;
        return true;
    }
    bool IsValidCursor(CursorHandle cursor) override { return cursors.count(cursor) && !parts.empty(); }
    int CompareCursors(CursorHandle a, CursorHandle b) override
    {
        if (!cursors.count(a) || !cursors.count(b)) return 0;
        return FakePart::Order(cursors[a], cursors[b]);
    }
    bool StepCursor(CursorHandle cursor, bool forward) override { return MoveCursor(cursor, forward ? kMoveNext : kMovePrevious); }
    PartContext* LoadPart(CursorHandle cursor, TagProperties*) override
    {
        auto it = cursors.find(cursor);
        if (it == cursors.end() || it->second >= static_cast<int>(parts.size())) return nullptr;
        // Only loads that succeed are counted. ReturnPart counts the other side, so equal numbers
        // at the end show that each loaded part was handed back.
        ++loads;
        return parts[static_cast<size_t>(it->second)].get();
    }
    void ReturnPart(CursorHandle, PartContext*) override { ++returns; }
    bool DropPartIfEmpty(CursorHandle, PartContext*) override { return false; }
    // Trusts the index stored in the part, so the part must be a FakePart belonging to this
    // document.
    void SeekPart(CursorHandle cursor, PartContext* part) override { cursors[cursor] = static_cast<FakePart*>(part)->index; }
    void MarkModified(CursorHandle) override { ++modified; }
    void TrimLoadedParts(CursorHandle, TagProperties*) override {}
    TextString ElementReference(CursorHandle cursor) override { return TextString(("P" + std::to_string(cursors[cursor])).c_str()); }
    bool SeekReference(CursorHandle cursor, const char* reference, int length) override
    {
        // Takes exactly length characters, so the reference may be the front of a longer text.
        const std::string text(reference, static_cast<size_t>(length));
        // Wants P followed by digits only, the form ElementReference writes. With two parts P1
        // moves the cursor, while P, P1a and P2 fail and leave it in place.
        if (text.size() < 2 || text[0] != 'P' || text.find_first_not_of("0123456789", 1) != std::string::npos) return false;
        const int index = std::stoi(text.substr(1));
        if (index >= static_cast<int>(parts.size())) return false;
        cursors[cursor] = index;
        return true;
    }
    void ElementText(CursorHandle cursor, TagProperties*, ByteBuffer& buffer) override
    {
        buffer.AppendText(ElementReference(cursor).c_str());
    }
    int PartRecordText(CursorHandle, ByteBuffer&) override { return 0; }
    int PartHeaderText(CursorHandle, ByteBuffer&) override { return 0; }
    void AddDocumentProperties(CursorHandle, OptionSlots& properties) override { properties.SetValue(7, 77); }
    int SetStoreMode(int) override { return 0; }
    int StoreMode() override { return 0; }
    // No undo is kept: taking a step fails and there is no record to fetch, so code using this
    // double sees an empty undo state.
    bool TakeUndoStep(CursorHandle, UndoStep*, CursorHandle, CursorHandle, MarkSpecList*) override { return false; }
    bool HasUndoStep() override { return false; }
    void DiscardUndoStep() override {}
    void SetUndoStepFlags(std::uint32_t) override {}
    UndoStep* UndoStepRecord() override { return nullptr; }
    void BeginBatch(int) override {}
    void EndBatch(int) override {}
    void NotifyBatchStart() override {}
    void NotifyBatchEnd() override {}

    // Declared before the parts, which refer to it, so that it is built before them and destroyed
    // after them.
    Ledger ledger;
    std::vector<std::unique_ptr<FakePart>> parts;
    std::map<CursorHandle, int> cursors;
    CursorHandle nextCursor = 1;
    int loads = 0;
    int returns = 0;
    int modified = 0;
};

}  // namespace positiontest
