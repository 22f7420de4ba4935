// DocumentFile: what the editing layer needs of a document file: its table
// of part cursors, its store of parts and undo records, and the registry of
// live edit positions that it moves when parts are removed, split or merged.
// The document file derives from it and supplies the cursor table and the
// store; the registry and its re-anchoring are kept here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "PartContext.h"
#include "PositionList.h"

class ByteBuffer;
class EditPosition;
class MarkSpecList;
class TagProperties;
class UndoStep;

using CursorHandle = std::uint32_t;

// The tokens of another document file read through its filter library, for
// inserting that file into a document.
class InsertTokenSource {
public:
    virtual ~InsertTokenSource();
    // The next token: the filter's code and the token's text (valid until
    // the next call); continuation: the token goes on the one before it.
    // False at the end of the file.
    virtual bool Next(int& code, const char*& text, int& length, bool& continuation) = 0;
};
using CursorOwner = std::uintptr_t;

class DocumentFile {
public:
    // The store's cursor moves.
    enum CursorMove : int { kMoveFirst = 1, kMoveLast = 2, kMoveNext = 3, kMovePrevious = 4 };

    DocumentFile() = default;
    virtual ~DocumentFile();
    DocumentFile(const DocumentFile&) = delete;
    DocumentFile& operator=(const DocumentFile&) = delete;

    // Cursor table: 1-based handles, 0 when none could be made.
    virtual CursorHandle OpenCursor(CursorOwner owner, TagProperties* tags) = 0;
    virtual CursorHandle DuplicateCursor(CursorHandle cursor) = 0;
    virtual void ReleaseCursor(CursorHandle cursor) = 0;
    virtual bool MoveCursor(CursorHandle cursor, CursorMove move) = 0;
    virtual bool IsValidCursor(CursorHandle cursor) = 0;
    // Order of the two cursors' parts: 1, 2 (same part), 3; 0 for a handle
    // the table does not know.
    virtual int CompareCursors(CursorHandle a, CursorHandle b) = 0;
    // Moves one part forward or backward and tells the document's views.
    virtual bool StepCursor(CursorHandle cursor, bool forward) = 0;

    // Parts: loaded on demand, handed back after use.
    virtual PartContext* LoadPart(CursorHandle cursor, TagProperties* tags) = 0;
    virtual void ReturnPart(CursorHandle cursor, PartContext* part) = 0;
    virtual bool DropPartIfEmpty(CursorHandle cursor, PartContext* part) = 0;
    virtual void SeekPart(CursorHandle cursor, PartContext* part) = 0;
    virtual void MarkModified(CursorHandle cursor) = 0;
    // Makes a new empty part after the cursor's part (the cursor stays);
    // null when the document file cannot.
    virtual PartContext* NewPartAfter(CursorHandle cursor, TagProperties* tags);
    // Reads one token of the native format (a part's header and content)
    // into a part made for it; false for a token that cannot be read.
    virtual bool ReadTokenInto(PartContext* part, const char* text, int length, TagProperties* tags);
    // Opens the document file at `path` for reading through the filter
    // library at `filterPath`, with the filter's settings file beside it;
    // null when either cannot be opened.
    virtual std::unique_ptr<InsertTokenSource> OpenInsertSource(const char* path, const char* filterPath);
    virtual void TrimLoadedParts(CursorHandle cursor, TagProperties* tags) = 0;
    // Every loaded part forgets what it measured and placed for the key
    // (a print job's or another finished device's).
    virtual void ReleaseRecords(DeviceKey) {}

    // The element reference of the cursor's part as location texts carry it,
    // and the seek back from one.
    virtual TextString ElementReference(CursorHandle cursor) = 0;
    virtual bool SeekReference(CursorHandle cursor, const char* reference, int length) = 0;
    // The element text of the cursor's part, appended to a buffer.
    virtual void ElementText(CursorHandle cursor, TagProperties* tags, ByteBuffer& buffer) = 0;
    virtual int PartRecordText(CursorHandle cursor, ByteBuffer& buffer) = 0;
    virtual int PartHeaderText(CursorHandle cursor, ByteBuffer& buffer) = 0;
    // The document-level entries of a property record.
    virtual void AddDocumentProperties(CursorHandle cursor, OptionSlots& properties) = 0;
    // What numbering equations depends on outside the paragraphs: the
    // class line and the rest of the preamble (both empty when unknown).
    virtual void NumberingSetting(std::string& classLine, std::string& preamble);

    // Store and undo records.
    virtual int SetStoreMode(int mode) = 0;
    virtual int StoreMode() = 0;
    virtual bool TakeUndoStep(CursorHandle cursor, UndoStep* step, CursorHandle firstMiddle, CursorHandle lastMiddle,
                              MarkSpecList* markSpecs) = 0;
    virtual bool HasUndoStep() = 0;
    virtual void DiscardUndoStep() = 0;
    virtual void SetUndoStepFlags(std::uint32_t flags) = 0;
    virtual UndoStep* UndoStepRecord() = 0;
    virtual void BeginBatch(int kind) = 0;
    virtual void EndBatch(int kind) = 0;
    virtual void NotifyBatchStart() = 0;
    virtual void NotifyBatchEnd() = 0;

    // The registry of live positions.
    bool RegisterPosition(EditPosition* position) { return positions.Add(position); }
    bool UnregisterPosition(EditPosition* position) { return positions.Remove(position); }
    PositionList& Positions() { return positions; }

    // Before a structural edit over the range first..second: lists and marks
    // every other registered position inside it. True when any was listed.
    bool MarkPositionsInRange(const EditPosition* first, const EditPosition* second, PositionList& list, MarkSpecList& markSpecs);
    // After the edit: moves the listed positions back through their marks.
    void ReanchorPositions(PositionList& list, MarkSpecList& markSpecs, EditPosition* first, EditPosition* second);

private:
    PositionList positions;
};
