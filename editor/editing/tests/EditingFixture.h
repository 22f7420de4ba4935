// Test doubles for the editing layer: a document file that keeps its
// paragraphs in memory (real DocumentContexts behind ParagraphParts, read
// from and written to native token text), its cursor table and its list of
// undo records; and a view made of it: the fixed-metrics device, an edit
// display and an editing executor.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "DocumentContextFixture.h"
#include "EditController.h"
#include "EditDisplay.h"
#include "FixedMetricsDevice.h"
#include "ParagraphPart.h"
#include "ParagraphTestSupport.h"
#include "UndoRecords.h"

namespace editing_test {

// Stands in for the document, its view and the drawing device, so that edits sent through the
// controller can be checked as plain text. The document file owns its paragraphs and keeps their
// order in a separate list; cursors are numbered slots that point at those paragraphs. A view
// fills the file, builds a display and a controller over it and turns each edit into a request.
// The result is read back as the file's text, and the facade's event list tells what was drawn.
// Code that changes the paragraph order must also mark the index stale, because cursor moves,
// comparisons and references look places up there.
class MemoryDocumentFile : public DocumentFile {
public:
    // Only a reference to the document is kept, so the document must live longer than the file.
    // View meets this by declaring document before file.
    explicit MemoryDocumentFile(paragraph_test::NamedDocument& document) : document_(document) {}
    ~MemoryDocumentFile() override
    {
        // Positions still registered (views not yet gone) must not outlive
        // the parts they name.
        Positions().Clear();
    }

    // The content is wrapped in a token under the given tag and goes through the same loader as
    // ReadTokenInto. The returned pointer stays good for the life of the file, even after the
    // paragraph is dropped, because owned_ is never shortened.
    ParagraphPart* AddParagraph(const std::string& content, std::initializer_list<const char*> textTags = {}, const char* tag = "Body")
    {
        auto part = MakePart();
        doccontext_test::LoadToken(*part->Context(), document_.named, doccontext_test::Token(tag, textTags, content));
        ParagraphPart* raw = part.get();
        order_.push_back(raw);
        owned_.push_back(std::move(part));
        orderDirty_ = true;
        return raw;
    }
    int PartCount() const { return static_cast<int>(order_.size()); }
    // The index is not checked; callers keep it from 0 to PartCount() - 1.
    ParagraphPart* PartAt(int index) const { return order_[static_cast<std::size_t>(index)]; }
    std::string Text(int index) const { return doccontext_test::Content(*PartAt(index)->Context()); }
    // Every paragraph's written text, one line each.
    std::string AllText() const
    {
        std::string out;
        for (std::size_t i = 0; i < order_.size(); ++i) {
            if (i) out += "\n";
            out += doccontext_test::Content(*order_[i]->Context());
        }
        return out;
    }
    int UndoCount() const { return static_cast<int>(undo_.size()); }

    // ---- Cursors ----
    CursorHandle OpenCursor(CursorOwner, TagProperties*) override
    {
        // A new cursor stands on the first paragraph, or on null when the document has none. A
        // null cursor is live but fails IsValidCursor.
        cursors_.push_back(order_.empty() ? nullptr : order_.front());
        live_.push_back(true);
        // The handle is the slot's index plus one, so 0 is free to mean no cursor. Slots are only
        // added, so a released handle is not given out again.
        return static_cast<CursorHandle>(cursors_.size());
    }
    CursorHandle DuplicateCursor(CursorHandle cursor) override
    {
        if (!Valid(cursor)) return 0;
        cursors_.push_back(cursors_[cursor - 1]);
        live_.push_back(true);
        return static_cast<CursorHandle>(cursors_.size());
    }
    void ReleaseCursor(CursorHandle cursor) override
    {
        // The slot is marked dead but not removed; erasing it would shift the slots behind it and
        // make their handles name other cursors.
        if (Valid(cursor)) live_[cursor - 1] = false;
    }
    bool MoveCursor(CursorHandle cursor, CursorMove move) override
    {
        if (!Valid(cursor) || order_.empty()) return false;
        // The place is -1 when the cursor's paragraph is null. The first and last moves still work
        // from there, while next and previous are refused.
        const int at = IndexOf(cursors_[cursor - 1]);
        int to = -1;
        switch (move) {
        case kMoveFirst: to = 0; break;
        case kMoveLast: to = PartCount() - 1; break;
        // A move off either end fails and leaves the cursor where it was: with three paragraphs,
        // next from 1 goes to 2, and next from 2 gives -1 and returns false.
        case kMoveNext: to = at < 0 || at + 1 >= PartCount() ? -1 : at + 1; break;
        case kMovePrevious: to = at <= 0 ? -1 : at - 1; break;
        }
        if (to < 0) return false;
        cursors_[cursor - 1] = order_[static_cast<std::size_t>(to)];
        return true;
    }
    // Stricter than Valid: the slot must be live and its paragraph must also still have a place in
    // the order.
    bool IsValidCursor(CursorHandle cursor) override { return Valid(cursor) && IndexOf(cursors_[cursor - 1]) >= 0; }
    int CompareCursors(CursorHandle a, CursorHandle b) override
    {
        if (!Valid(a) || !Valid(b)) return 0;
        const int x = IndexOf(cursors_[a - 1]), y = IndexOf(cursors_[b - 1]);
        if (x < 0 || y < 0) return 0;
        // The answer is 1 when a stands before b, 2 when both are on the same paragraph and 3 when
        // a stands after b. The 0 returned above means that the two can't be compared.
        return x < y ? 1 : x == y ? 2 : 3;
    }
    bool StepCursor(CursorHandle cursor, bool forward) override { return MoveCursor(cursor, forward ? kMoveNext : kMovePrevious); }

    // ---- Parts ----
    PartContext* LoadPart(CursorHandle cursor, TagProperties*) override { return IsValidCursor(cursor) ? cursors_[cursor - 1] : nullptr; }
    void ReturnPart(CursorHandle, PartContext*) override {}
    bool DropPartIfEmpty(CursorHandle, PartContext* part) override
    {
        auto* paragraph = dynamic_cast<ParagraphPart*>(part);
        const int at = IndexOf(paragraph);
        // A null part, or one of another type, has no index, so the first test also guards the
        // dereference in the second.
        if (at < 0 || !paragraph->Context()->IsBlank(false, nullptr)) return false;
        // The part leaves the order but stays in owned_, so pointers to it that are still held
        // elsewhere do not dangle.
        order_.erase(order_.begin() + at);
        orderDirty_ = true;
        paragraph->Context()->Discard();
        // Cursors on the dropped part go to the one before it, or to the new first part when the
        // first was dropped. Dropping place 2 gives place 1; dropping place 0 gives what used to
        // be place 1. With nothing left they become null.
        ParagraphPart* home = order_.empty() ? nullptr : order_[static_cast<std::size_t>(std::max(0, at - 1))];
        for (auto& c : cursors_)
            if (c == paragraph) c = home;
        return true;
    }
    void SeekPart(CursorHandle cursor, PartContext* part) override
    {
        auto* paragraph = dynamic_cast<ParagraphPart*>(part);
        // A part that has no place in the document is ignored, so a cursor can't be set on a
        // dropped one.
        if (Valid(cursor) && IndexOf(paragraph) >= 0) cursors_[cursor - 1] = paragraph;
    }
    void MarkModified(CursorHandle cursor) override
    {
        if (IsValidCursor(cursor)) cursors_[cursor - 1]->Context()->MarkModified();
    }
    PartContext* NewPartAfter(CursorHandle cursor, TagProperties*) override
    {
        if (!IsValidCursor(cursor)) return nullptr;
        auto part = MakePart();
        part->Context()->LoadContent(1, nullptr, 0, 0, nullptr);
        ParagraphPart* raw = part.get();
        // The new part goes directly behind the cursor's: with the cursor at 0 of two parts it
        // lands at 1 and the old 1 becomes 2. The index is looked up before the insertion, and the
        // cursor itself does not move.
        order_.insert(order_.begin() + IndexOf(cursors_[cursor - 1]) + 1, raw);
        owned_.push_back(std::move(part));
        orderDirty_ = true;
        return raw;
    }
    void TrimLoadedParts(CursorHandle, TagProperties*) override {}
    // A part is referred to by its place in the document: undo takes the
    // document back through the same shapes in reverse, so a reference
    // written after an edit names the same part when that edit is undone,
    // even when the part was made again.
    TextString ElementReference(CursorHandle cursor) override
    {
        if (!IsValidCursor(cursor)) return TextString();
        // The place counts from 0, so the third paragraph is "p2". SeekReference reads the same
        // form back.
        return TextString(("p" + std::to_string(IndexOf(cursors_[cursor - 1]))).c_str());
    }
    bool SeekReference(CursorHandle cursor, const char* reference, int length) override
    {
        // Two characters are the least a reference can have, the "p" and one digit.
        if (!Valid(cursor) || length < 2 || reference[0] != 'p') return false;
        // The text comes with a length and need not end in a null, so exactly the characters after
        // the "p" are copied before they are converted.
        const int index = std::atoi(std::string(reference + 1, static_cast<std::size_t>(length - 1)).c_str());
        if (index < 0 || index >= PartCount()) return false;
        cursors_[cursor - 1] = order_[static_cast<std::size_t>(index)];
        return true;
    }
    void ElementText(CursorHandle, TagProperties*, ByteBuffer&) override {}
    // The part's token as a document keeps it (its header and native text)
    // when recordTexts is set: the view counts the equations from these.
    // Without it a part reads as having none (the benchmarks' documents).
    bool recordTexts = false;
    // Counts the reads that returned a record, not the refused ones. A test takes the value before
    // and after a step to show whether the step walked the whole document.
    int recordTextReads = 0;
    int PartRecordText(CursorHandle cursor, ByteBuffer& buffer) override
    {
        if (!recordTexts || !IsValidCursor(cursor)) return 0;
        ++recordTextReads;
        // The record is built in a buffer of its own, so the returned length covers this record
        // alone even when the caller's buffer already holds something.
        ByteBuffer token;
        PartHeaderText(cursor, token);
        std::int32_t handled = 0;
        std::uint32_t length = 0;
        cursors_[cursor - 1]->Context()->WriteContent(handled, token, token.GetLength(), length);
        buffer.AppendBuffer(token);
        return static_cast<int>(token.GetLength());
    }
    int PartHeaderText(CursorHandle cursor, ByteBuffer& buffer) override
    {
        if (!IsValidCursor(cursor)) return 0;
        DocumentContext& context = *cursors_[cursor - 1]->Context();
        // The length beforehand is subtracted at the end, so the result is what the header added
        // and not the size of the whole buffer.
        const std::uint32_t before = buffer.GetLength();
        TaggedStreamWriter header(&buffer);
        const TagRef* tag = context.ParagraphTag();
        header.BeginParagraph(kHeaderTextPara, tag ? document_.named.Name(*tag).c_str() : nullptr);
        // Each of the paragraph's text tags becomes one "et" attribute, in the order the context
        // holds them.
        for (int i = 0; i < context.GetTagCount(); ++i) header.AddAttribute("et", document_.named.Name(*context.GetTagAt(i)).c_str());
        return static_cast<int>(buffer.GetLength() - before);
    }
    bool ReadTokenInto(PartContext* part, const char* text, int length, TagProperties*) override
    {
        auto* paragraph = dynamic_cast<ParagraphPart*>(part);
        // A part that is no longer in the order is refused, as is a negative length, which would
        // turn into a huge size in the cast below.
        if (!paragraph || IndexOf(paragraph) < 0 || length < 0) return false;
        return doccontext_test::LoadToken(*paragraph->Context(), document_.named, std::string(text, static_cast<std::size_t>(length)));
    }
    void AddDocumentProperties(CursorHandle, OptionSlots&) override {}

    // ---- Files to insert: tokens by path ----
    struct InsertToken {
        int code;
        std::string text;
        bool continuation = false;
    };
    // Tests fill this before a file is inserted; the key is the path exactly as the request passes
    // it.
    std::map<std::string, std::vector<InsertToken>> insertFiles;
    std::vector<std::string> openedFilters;
    std::unique_ptr<InsertTokenSource> OpenInsertSource(const char* path, const char* filterPath) override
    {
        // The filter is noted before the path is looked up, so an attempt to open an unknown file
        // is recorded too. A null filter is kept as an empty string.
        openedFilters.push_back(filterPath ? filterPath : "");
        auto file = insertFiles.find(path ? path : "");
        if (file == insertFiles.end()) return nullptr;
        struct Source : InsertTokenSource {
            // The source refers to the token list inside insertFiles and does not copy it, so that
            // entry must stay unchanged while the source is being read.
            explicit Source(const std::vector<InsertToken>& t) : tokens(t) {}
            bool Next(int& code, const char*& text, int& length, bool& continuation) override
            {
                if (next >= tokens.size()) return false;
                const InsertToken& token = tokens[next++];
                code = token.code;
                // The pointer leads into the stored token, so it remains good after further calls
                // to Next.
                text = token.text.c_str();
                length = static_cast<int>(token.text.size());
                continuation = token.continuation;
                return true;
            }
            const std::vector<InsertToken>& tokens;
            std::size_t next = 0;
        };
        return std::make_unique<Source>(file->second);
    }

    // ---- Store and undo records ----
    int SetStoreMode(int mode) override
    {
        // The former mode is returned so that a caller can put it back afterwards.
        const int old = storeMode_;
        storeMode_ = mode;
        return old;
    }
    int StoreMode() override { return storeMode_; }
    bool TakeUndoStep(CursorHandle, UndoStep* step, CursorHandle, CursorHandle, MarkSpecList*) override
    {
        if (!step) return false;
        // The list takes ownership of the step. A null step is refused above and leaves the list
        // and the flags alone.
        undo_.emplace_back(step);
        // The flags belong to the newest step, so a new one starts without those set for the step
        // before it.
        locked_ = 0;
        return true;
    }
    bool HasUndoStep() override { return !undo_.empty(); }
    void DiscardUndoStep() override
    {
        // A step with any flag set is kept; only an unflagged newest step is discarded.
        if (!undo_.empty() && locked_ == 0) undo_.pop_back();
    }
    void SetUndoStepFlags(std::uint32_t flags) override { locked_ = flags; }
    // The record stays owned by the list, so the pointer is good only until that step is
    // discarded.
    UndoStep* UndoStepRecord() override { return undo_.empty() ? nullptr : undo_.back().get(); }
    void BeginBatch(int) override { ++batches; }
    void EndBatch(int) override {}
    void NotifyBatchStart() override {}
    void NotifyBatchEnd() override {}

    // Batches are counted when they begin. They group nothing here, so every step taken is a
    // separate entry in undo_.
    int batches = 0;

private:
    std::unique_ptr<ParagraphPart> MakePart()
    {
        // The part belongs to no list yet. The caller must add it to both order_ and owned_ and
        // mark the index stale.
        auto part = std::make_unique<ParagraphPart>(
            std::make_unique<DocumentContext>(DocumentContext::kParagraphContextKind, nullptr, &document_));

        return part;
    }
    // The range is tested before live_ is read, because handles count from 1 and come from
    // outside.
    bool Valid(CursorHandle cursor) const { return cursor >= 1 && cursor <= cursors_.size() && live_[cursor - 1]; }
    int IndexOf(const ParagraphPart* part) const
    {
        if (!part) return -1;
        // The index is rebuilt at the first lookup after a change, so a run of lookups does not
        // search the list each time. A change to order_ without orderDirty_ would give old places
        // here.
        if (orderDirty_) {
            index_.clear();
            for (std::size_t i = 0; i < order_.size(); ++i) index_[order_[i]] = static_cast<int>(i);
            orderDirty_ = false;
        }
        auto it = index_.find(part);
        return it == index_.end() ? -1 : it->second;
    }

    paragraph_test::NamedDocument& document_;
    // Holds every part made, dropped ones included, in the order of making. The document's own
    // order is in order_.
    std::vector<std::unique_ptr<ParagraphPart>> owned_;
    std::vector<ParagraphPart*> order_;
    mutable std::unordered_map<const ParagraphPart*, int> index_;
    mutable bool orderDirty_ = true;
    std::vector<ParagraphPart*> cursors_;
    // Runs parallel to cursors_: both grow together, and one index serves both.
    std::vector<bool> live_;
    std::vector<std::unique_ptr<UndoStep>> undo_;
    std::uint32_t locked_ = 0;
    int storeMode_ = 0;
};

// The fixed-metrics facade that also records the caret, the highlight
// inversions and the pointer, and answers for the pointer's place and the
// frame's activity.
class RecordingFacade : public FixedMetricsFacade {
public:
    // What a and b hold depends on the event: two corners for "create", the two ends for "invert"
    // and "invalidate", and for "fill" a point and a size. The colour is set by "fill" alone.
    struct Event {
        std::string what;
        DrawPoint a;
        DrawPoint b;
        std::int32_t colour = 0;
    };
    std::vector<Event> events;
    DrawPoint pointer{-1, 1};
    bool frameActive = false;
    std::int32_t shape = 1;
    int shapeQueries = 0;

    void CreateCaret(EditController*, const DrawRect& box, bool) override
    {
        events.push_back({"create", {box.left, box.top}, {box.right, box.bottom}});
    }
    void ShowCaretAt(EditController*, DrawPoint point) override { events.push_back({"show", point, {}}); }
    void HideCaret(EditController*) override { events.push_back({"hide", {}, {}}); }
    void InvertRange(DeviceKey, DrawPoint from, DrawPoint to) override { events.push_back({"invert", from, to}); }
    // A filled box: its baseline's left end, its width and its height
    // above and depth below the baseline.
    void DrawBox(DeviceKey key, DrawPoint point, const DrawExtent& extent, std::int32_t colour, int type) override
    {
        FixedMetricsFacade::DrawBox(key, point, extent, colour, type);
        // The size's second value is the whole height: a height of 10 and a depth of 2 are
        // recorded as 12. Boxes of other types reach the base class but leave no event.
        if (type == 4) events.push_back({"fill", point, {extent.width, extent.height + extent.depth}, colour});
    }
    void InvalidateRange(DeviceKey, DrawPoint from, DrawPoint to) override { events.push_back({"invalidate", from, to}); }
    bool IsFrameActive(EditController*) override { return frameActive; }
    void PointerPoint(DeviceKey, DrawPoint& out) override { out = pointer; }
    std::int32_t SetPointerShape(EditController*, std::int32_t value) override
    {
        const std::int32_t previous = shape;
        // The value 15 asks for the shape without changing it and is counted; 0 to 14 set it. The
        // shape from before the call is returned in each case.
        if (value == 15) ++shapeQueries;
        else if (value >= 0 && value < 15) shape = value;
        return previous;
    }
    int Count(const std::string& what) const
    {
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.what == what; }));
    }
    const Event* Last(const std::string& what) const
    {
        // The search runs from the newest event back. The pointer leads into events, so it must
        // not be kept across a call that records another one.
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->what == what) return &*it;
        return nullptr;
    }
    // The inverted area that remains (each inversion toggles), as spans of
    // x per line top.
    std::map<std::int32_t, std::vector<std::pair<std::int32_t, std::int32_t>>> Highlight() const
    {
        std::map<std::int32_t, std::map<std::int32_t, bool>> cells;
        for (const Event& e : events) {
            if (e.what != "invert") continue;
            // Each x from the smaller end up to, but not including, the larger one is flipped,
            // whichever way the range was drawn. Inverting 10 to 30 and then 20 to 30 leaves 10 to
            // 20.
            for (std::int32_t x = std::min(e.a.x, e.b.x); x < std::max(e.a.x, e.b.x); ++x) cells[e.a.y][x] = !cells[e.a.y][x];
        }
        std::map<std::int32_t, std::vector<std::pair<std::int32_t, std::int32_t>>> spans;
        for (const auto& [top, row] : cells) {
            for (const auto& [x, on] : row) {
                if (!on) continue;
                auto& line = spans[top];
                // The map gives x in rising order, so a lit x that equals the end of the last span
                // extends it, and a gap starts a new one. Lines with nothing lit get no entry.
                if (!line.empty() && line.back().second == x) line.back().second = x + 1;
                else line.push_back({x, x + 1});
            }
        }
        return spans;
    }
};

// A view: the document, its display and executor over the fixed-metrics
// device, laid out 400 units wide and 200 high.
struct View {
    explicit View(const std::vector<std::string>& paragraphs, bool attach = true) : file(document)
    {
        for (const std::string& text : paragraphs) file.AddParagraph(text);
        display = std::make_unique<EditDisplay>(&file, &device.tags, &facade, 1, FixedMetricsDevice::kKey);
        controller = std::make_unique<EditController>(display.get(), false);
        // Without attach a test can still set up the file first, such as its recordTexts, and
        // attach the controller itself.
        if (attach) controller->Attach(&facade, ViewExtent{200, 0, 400});
    }
    ~View()
    {
        // The controller was built on the display and the display on the file and facade, so they
        // go in that order while the members they use still exist.
        controller.reset();
        display.reset();
    }

    bool Run(EngineRequest& request) { return controller->Execute(request); }
    bool Run(std::int32_t code)
    {
        EngineRequest request(code, nullptr);
        return Run(request);
    }
    bool RunInt(std::int32_t code, std::int32_t value)
    {
        EngineRequest request(code, nullptr);
        request.SetInteger(0, value);
        return Run(request);
    }
    bool Type(const std::u16string& text)
    {
        EngineRequest request(10, nullptr);
        // Slot 1 holds the length in UTF-16 units, so a character outside the basic plane counts
        // as two.
        request.SetInteger(1, static_cast<std::int32_t>(text.size()));
        request.SetWideString(2, text.data(), static_cast<int>(text.size()));
        return Run(request);
    }
    // The caret to the start of the document, then right by count stops.
    void CaretAt(int count)
    {
        // Starting from the document's edge makes the count independent of where the caret was. A
        // paragraph's end is a stop as well: after "ab one", six moves reach the end and the
        // seventh enters the next paragraph.
        RunInt(67, 1);
        for (int i = 0; i < count; ++i) Run(31);
    }
    void Select(int from, int count)
    {
        CaretAt(from);
        // Each request extends the range one stop to the right, so Select(3, 5) on "ab ab ab ab"
        // takes the "ab ab" in the middle.
        for (int i = 0; i < count; ++i) RunInt(39, 2);
    }
    // The selected text, by copying it; empty without a selection.
    std::string Selected()
    {
        if (controller->RangeState() == 0) return "";
        EngineRequest copy(41, nullptr);
        copy.SetInteger(3, 3);
        if (!Run(copy)) return "";
        TextString text;
        // The copied text comes back in slot 4 of the same request, so it is read only after the
        // request has succeeded.
        copy.GetTextString(4, text);
        return text.c_str();
    }

    doccontext_test::SpaceMaker spaces;
    paragraph_test::AppAlertRecorder alerts;
    paragraph_test::NamedDocument document;
    FixedMetricsDevice device;
    RecordingFacade facade;
    // Must come after document, device and facade and before display and controller: members are
    // built in this order, and the later ones are handed pointers to the earlier ones.
    MemoryDocumentFile file;
    std::unique_ptr<EditDisplay> display;
    std::unique_ptr<EditController> controller;
};

}  // namespace editing_test
