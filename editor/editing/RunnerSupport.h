// The helpers the position runners share: records for undo, the
// paragraph text as it stands, the common tail of a request and the
// document-wide operations several runners reach. Internal to the
// editing layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PositionRunners.h"

class DocumentContext;
class PartCursor;
class TextDrawState;

namespace runners {

DocumentContext* ContextOf(const EditPosition& position);

TextDrawState* DrawStateOf(EditDisplay& display);

// The change flags of a paragraph's redraw answer.
std::uint32_t FlagsOfRedraw(std::int32_t redraw);

// extendMode: the refresh also reaches over the following parts whose
// numbers follow from this one (ExtendOverParts), 0 for none.
void CommonTail(EditPosition& from, const EditPosition* to, std::uint32_t flags, EditDisplay& display, int extendMode = 0);

// Hands a record to the document file; a refused one is freed.
void Record(EditPosition& at, std::unique_ptr<EditUndoStep> step);

EditUndoStep* CurrentRecord(EditPosition& at);

void DropRecord(EditPosition& at);

// The paragraph's native text as it stands.
TextString ContentText(DocumentContext* context);

// Records an insertion from `start` (a location text) to the position,
// with the paragraph's text from before it. Each typing request is a step
// of its own: undo takes back what one key (or one committed input text)
// typed.
void RecordInsertion(EditPosition& at, const TextString& start, std::int32_t kind, const TextString& before, std::int32_t state = 0,
                     const TextString* rangeEnd = nullptr);

// Pasted paragraphs may give the position's part another paragraph's tags
// (a heading pasted where the part had nothing before the position): the
// record just made keeps the tags from before.
void KeepTagsForUndo(EditPosition& at, const ByteBuffer& pasted, EditUndoStep::PartTags tags);

// Records a change of an object's properties in the part that starts at
// `where`, with the part's text from before it.
void RecordPropertyChange(EditPosition& at, const TextString& where, const TextString& before);

// The location text of the start of the position's part.
TextString PartStartLocation(const EditPosition& at);

// The paragraph tag and text tags of the position's part, with the location
// of the part's start; without it (withLocation false) when only the tags
// are wanted: writing a location walks the part.
EditUndoStep::PartTags CaptureTags(const EditPosition& at, bool withLocation = true);

void RestoreTags(DocumentContext* context, const EditUndoStep::PartTags& tags);

// The part at the cursor as a token of a text of several parts ("\n\t\n",
// its header with its tags, its native text); false for a part that is no
// paragraph.
bool AppendPartToken(PartCursor& walk, ByteBuffer& out);

// Every part of the document as tokens, each after "\n\t\n".
void AllPartsText(const EditPosition& at, ByteBuffer& out);

// The tokens of a text of several parts.
std::vector<std::string> SplitTokens(const char* text, std::size_t length);

// Puts a paragraph's native text back; carets and line marks of the part
// lose their places (the caller places what it keeps).
// With the part's cursor, the labels read enter the document's key list
// as pasted ones do (the cursor's batch of kind 1).
void ReloadContent(DocumentContext* context, const TextString& text, PartCursor* cursor = nullptr);

bool ApplyAt(EditPosition& at, EngineRequest& request, EditDisplay& display, std::uint32_t& flags, UndoStep* piece);

bool ApplyRange(EditPosition& start, EditPosition& end, EngineRequest& request, EditDisplay& display, std::uint32_t& flags,
                UndoStep* piece);

// A paragraph operation (22 remove a text tag, 28 add one, 29 the
// paragraph tag) at `start` and, for a range over several parts, at the
// start of every following part up to `end`'s. One record keeps each
// changed part's tags and text from before.
bool ParagraphOpOverParts(EditPosition& start, EditPosition& end, EngineRequest& request, EditDisplay& display);

// Every part goes; one empty part is left, and every position of the
// document moves into it. The record keeps the parts as tokens.
bool ClearDocument(EditPosition& at, EditDisplay& display);

// The parts a cleared document had come back in front of its empty part,
// which goes. False (nothing changed) when a part cannot be made or read.
bool UndoClearDocument(EditPosition& caret, const EditUndoStep& step, EditDisplay& display);

// Go to a link target (ReqGoToLink): the parts from the position on (from the
// next part when argument 3 is given) are asked in turn; the first that
// finds the target named by argument 1 places the position there.
bool GoToLink(EditPosition& at, EngineRequest& request, EditDisplay& display);

// Go to an item of the document's outline (ReqGoToChosenPart): the parts whose
// paragraph tag has an outline level (tag property 5675) from 1 to 3,
// numbered from 0 in document order. Argument 0 = 1: the item after the
// index of argument 1 (0xFFFF: the first); another non-zero value the one
// before it; 0 the item at that index. False past either end.
bool GoToOutlineItem(EditPosition& at, EngineRequest& request);

// The range's text, copied to the clipboard or into the request (formats 3
// and 4); alert 5025 for a text too large.
bool CopyRange(EditPosition& start, EditPosition& end, EngineRequest& request);

// Deletes the range without recording (undo's own edits).
bool DeleteQuietly(EditPosition& start, EditPosition& end, EditDisplay& display);

// A heading's short title is printed nowhere in its title: a join that
// turns the heading into the text of another paragraph would lose it unseen,
// so its words stay in the text at the caret, where the title's began.
void KeepShortTitleAsText(DocumentContext* context, int caret, const std::string& shortTitle, EngineRequest& request,
                          TextDrawState* drawState);

}  // namespace runners
