// The request runners of the editing layer: a request at one position
// (RunAt) or over the range from a position to another (RunOnRange), with
// the undo records they leave with the document file and the refresh of
// the view's display; paste, computation in place and undo of the last
// step. They reach a part through its ParagraphPart; the document file
// keeps the records (its current one is the last).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "EditorServices.h"
#include "ByteBuffer.h"
#include "EditPosition.h"
#include "EngineRequest.h"
#include "TagRef.h"
#include "UndoRecords.h"

class EditDisplay;
class FrameBaseNode;
class TextDrawState;

// One undo record of the executor. The pieces are the paragraphs' own undo
// texts (UndoStep of the model, chained by next); the record adds where
// they belong as location texts.
class EditUndoStep : public UndoStep {
public:
    // Kinds.
    static constexpr std::int32_t kDeleteForward = 1;
    static constexpr std::int32_t kDeleteBackward = 2;
    static constexpr std::int32_t kReplace = 3;
    static constexpr std::int32_t kModeChange = 4;
    static constexpr std::int32_t kParagraphOp = 5;
    static constexpr std::int32_t kPaste = 6;
    // A drag of the range dropped: moved (7) or copied (8).
    static constexpr std::int32_t kMoveDrop = 7;
    static constexpr std::int32_t kCopyDrop = 8;
    static constexpr std::int32_t kTypeOver = 9;
    // The whole document replaced by one empty part (ReqClearDocument).
    static constexpr std::int32_t kClearDocument = 10;
    // An object's properties changed in place.
    static constexpr std::int32_t kPropertyChange = 11;
    // A part split in two at the caret (a new paragraph): the part's text
    // from before and the one part made after it.
    static constexpr std::int32_t kSplit = 12;

    std::unique_ptr<UndoStep> pieces;
    TextString startText;
    TextString endText;
    TextString extraTexts[2];
    std::uint8_t crossesParts = 0;
    std::int32_t state = 0;
    // Insertions (typing, pasted text) keep the paragraph's native text as
    // it was before them: location texts cannot tell the edges of text that
    // merged with the words around it.
    TextString partText;
    bool hasPartText = false;
    // A deletion that joined parts also keeps the parts it took after the
    // first (the parts between the ends and the end's), as tokens with
    // their tags.
    TextString joinedText;
    bool hasJoinedText = false;
    // Parts a paste of several parts made after the first; undo drops them.
    std::int32_t madeParts = 0;
    // Further parts an edit over several parts changed in place (replace
    // all): where each part starts and its text from before the edit.
    struct PartText {
        TextString location;
        TextString text;
    };
    std::vector<PartText> moreParts;
    // Paragraph operations keep the tags of every part they changed, put
    // back before the parts' texts.
    struct PartTags {
        TextString location;
        bool hasParagraphTag = false;
        TagRef paragraphTag{};
        std::vector<TagRef> textTags;
    };
    std::vector<PartTags> partTags;
    // A cleared document keeps its parts as tokens ("\n\t\n" before each).
    TextString clearedParts;

    // True when no piece holds a text.
    bool PiecesEmpty() const;
};

// The clipboard the copy and paste requests use. The application installs
// the system's; without one the process keeps its own.
class EditClipboard {
public:
    virtual ~EditClipboard();
    // Places marked-up text (plain: as plain text only); false when the
    // clipboard cannot be opened.
    virtual bool SetText(const char* bytes, std::uint32_t length, bool plain) = 0;
    // The marked-up text on the clipboard; false when there is none.
    virtual bool GetText(ByteBuffer& out) = 0;
    // The form of that kind (1 the editor's own, 2 or 12 text; the text
    // when the own form is missing), read as markup, or with asText as
    // characters turned into markup. The process's clipboard has one form.
    virtual bool GetTextOfKind(ByteBuffer& out, int kind, bool asText);
    // The best kind of data offered: 4 the editor's own, 3 Unicode text,
    // 2 text, 1 a picture only, 0 nothing.
    virtual int BestType();
    // The picture on the clipboard written to a file of its own: its path,
    // or empty (the reason told to the user) when there is none to take.
    // The process's clipboard holds no pictures.
    virtual TextString PastePicture();
};
// The installed clipboard (Services().clipboard), or the process's own.
EditClipboard& GetEditClipboard();

// The largest text a copy may take.
inline constexpr std::uint32_t kCopyLimit = 0x8ffff;
// The program's folder of filter libraries.
inline constexpr int kFilterFolder = 10004;

bool RunAt(EditPosition& at, EngineRequest& request, EditDisplay& display);
// `end` is updated; most codes leave it equal to `start` afterwards.
bool RunOnRange(EditPosition& start, EditPosition& end, EngineRequest& request, EditDisplay& display);
// Find and replace (ReqFindReplace, the find record in pointer slot 2, the pattern
// and replacement paragraphs in slots 0 and 1): each part's find step from
// `start`, part by part in the record's direction, until an occurrence is
// found or replaced or `limit` is reached; replace all (mode 3) goes on to
// the limit. Changed parts are recorded as one undo record.
// Find next (ReqFind): the part's search step from `start`, part by part
// in document order, until a piece the request's matcher accepts or
// `limit` (null: the document's end). On a hit `start` and `end` take the
// piece's ends.
bool FindInRange(EditPosition& start, EditPosition& end, const EditPosition* limit, EngineRequest& request, EditDisplay& display);
// The new-paragraph step: the part is split at the position, which moves
// to the start of the new part.
bool SplitPart(EditPosition& at, EngineRequest& request, EditDisplay& display, bool force);

bool GetPasteText(EngineRequest& request, ByteBuffer& buffer, bool& isFile);
// Appends one part of a copy of several parts: kind 2 the whole part, kind
// 3 its header and the text of the range from `from` to `to` (the first or
// last part), kind 1 nothing (answer 3). 1 done; 2 the copy grew too large
// (alert 5025 with 575); 3 the part alone is too large.
int AppendPartText(int kind, const EditPosition* from, const EditPosition* to, PartCursor& cursor, ByteBuffer& buffer);
bool PasteText(EditPosition& at, ByteBuffer& buffer, EngineRequest& request, TextDrawState* drawState, EditPosition& keep);
// Inserts the document file named by string argument 0, read through the
// filter library named by string argument 4 (a file name in the program's
// filter folder), at the position: the part is split there, each token
// becomes a part after it, and the position ends behind what came in.
// Argument 5 receives the change flags, integer 9 the count of parts made.
bool InsertFile(EditPosition& at, EngineRequest& request, TextDrawState* drawState, EditPosition& keep);
// Moves a copy of a refresh range's end over the following parts whose
// numbered lead-ins follow from the position's part (mode 1 after a lead-in
// came or a part was split, 2 after a deletion that took one or joined
// parts, 3 and 4 after paragraph operations 28 and 22, 5 after a paste or
// an undo); extra becomes 2. True when any part continued the run.
bool ExtendOverParts(EditPosition& position, std::int32_t& extra, int mode);
// Whether ExtendOverParts has anything to do at the position (its part
// leads in with a number, or mode 4): a caller can then leave its range's
// end uncopied.
bool MayExtendOverParts(const EditPosition& position, int mode);
void ClassifyPlacement(const EngineRequest& request, int& placement, bool& inPlace);
bool ComputeOnRange(EditPosition& start, EditPosition& end, EngineRequest& request, EditDisplay& display, std::uint32_t& flags);
// The native text of the part that a location text names.
bool PartTextAt(const EditPosition& from, const TextString& location, TextString& text);
// A run of consecutive parts as redo puts it back: the first part's text
// and tags (their location left empty), and the parts after it as tokens
// with their tags.
struct PartRun {
    TextString first;
    EditUndoStep::PartTags tags;
    TextString following;
    int count = 0;
};
// The count parts from the one a location text names; false when there
// are fewer.
bool ReadPartRun(const EditPosition& from, const TextString& location, int count, PartRun& run);
// How many parts the record's undo leaves where its edit was: the first
// part and the parts a join took. The edit itself left 1 + madeParts.
int PartsAfterUndo(const EditUndoStep& step);
// The `replaced` parts from the one location names give way to the run
// (a redone edit, whether it joined, split or made parts), recorded for
// undo as one step; the position goes to caretLocation.
bool ReplacePartRun(EditPosition& at, const TextString& location, int replaced, const PartRun& run, const TextString& caretLocation,
                    EditDisplay& display);
// Puts text back into the part that location names, recording what it
// replaced as an undo record; the position goes to caretLocation.
bool ReplacePartText(EditPosition& at, const TextString& location, const TextString& text, const TextString& caretLocation,
                     EditDisplay& display);
// A mouse event over a frame in the part of `at` (x, y in frame
// coordinates, a tracker event code) handed to the frame's trackers with
// the display's drawing state. When the trackers change the frame, the
// part's text from before becomes one undo record and the view is
// refreshed. The trackers' status word.
std::uint32_t TrackFrameAt(EditPosition& at, FrameBaseNode& frame, std::int32_t x, std::int32_t y, std::int32_t code, EditDisplay& display);
// Undoes the document file's current record; the caret takes its start and
// otherEnd (made when needed) its end for a range record.
bool UndoLastStep(EditPosition& caret, std::unique_ptr<EditPosition>& otherEnd, EditDisplay& display);
