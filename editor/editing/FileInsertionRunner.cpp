// A file inserted at the caret.
#include "PositionRunners.h"

#include <algorithm>
#include <cstring>

#include "AppAlerts.h"
#include "CommandTarget.h"
#include "DocumentContext.h"
#include "EditDisplay.h"
#include "EngineManager.h"
#include "FindReplaceRecord.h"
#include "FrameNode.h"
#include "ListNode.h"
#include "MarkupText.h"
#include "ParagraphPart.h"
#include "RequestRouting.h"
#include "RunnerSupport.h"
#include "AlertIds.h"

using namespace runners;

// ---- File insertion -----------------------------------------------------------------------------

namespace {

// Codes of the filter's tokens that end or skip the reading.
constexpr int kTokenMalformed = 9997;
constexpr int kTokenBadHead = 9998;
constexpr int kTokenTooLarge = 9999;
constexpr int kTokenEmpty = 7777;

// The length test runs before any character is read, and a null text fails. "012<" passes, while
// "12<a" fails at its third character.
bool LooksLikeToken(const char* text, int length)
{
    return text && length >= 4 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9' && text[2] >= '0' &&
           text[2] <= '9' && text[3] == '<';
}

// A filter named by a request is a plain file name in the filter folder:
// no folder parts, so that a request cannot load a library from elsewhere.
bool IsPlainFileName(const TextString& name)
{
    // These names hold no separator, so the loop below would let them through; they are refused
    // here.
    if (name.GetLength() == 0 || name == "." || name == "..") return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        const char c = name.c_str()[i];
        if (c == '/' || c == '\\' || c == ':') return false;
    }
    return true;
}

void DropPart(EditPosition& at, PartContext* part)
{
    // The seek is made on a copy, so the cursor of at stays where it is.
    PartCursor drop(*at.Cursor());
    drop.SeekPart(part);
    drop.DropPartIfEmpty(part);
}

}  // namespace

// False is returned only before the document changes. Once the source is open the answer is true
// even if reading stops early, and slot 9 tells how many parts were made.
bool InsertFile(EditPosition& at, EngineRequest& request, TextDrawState* drawState, EditPosition& keep)
{
    DocumentContext* context = ContextOf(at);
    if (!context) return false;
    TextString path, filterName;
    request.GetTextString(0, path);
    request.GetTextString(4, filterName);
    std::int32_t flags = 0x4001;
    request.GetInteger(5, flags);
    // Slot 9 is cleared first, so that every failure return after it reports no parts.
    request.SetInteger(9, 0);
    if (path.GetLength() == 0 || !IsPlainFileName(filterName)) {
        ShowAlert(AlertError, alertid::kFilterCannotWrite, filterName.c_str(), path.c_str());
        return false;
    }
    TextString filterPath = GetAppFolderPath(kFilterFolder);
    if (filterPath.GetLength() > 0 && filterPath.c_str()[filterPath.GetLength() - 1] != '/') filterPath.Append("/");
    filterPath.Append(filterName.c_str());

    DocumentFile* document = at.Cursor()->Document();
    TagProperties* tags = at.Cursor()->Tags();
    // The file is opened before anything changes: a file that cannot be
    // read leaves the document as it was.
    std::unique_ptr<InsertTokenSource> source = document->OpenInsertSource(path.c_str(), filterPath.c_str());
    if (!source) {
        ShowAlert(AlertError, alertid::kFilterCannotWrite, filterName.c_str(), path.c_str());
        return false;
    }

    PositionList listed;
    MarkSpecList specs;
    // Positions are listed while the text is still in place. The split and the join below move
    // content between parts, and ReanchorPositions needs these lists at the end.
    at.Cursor()->MarkPositionsInRange(&keep, &at, listed, specs);

    // What follows the position goes into a part of its own (the rest).
    PartContext* rest = document->NewPartAfter(at.Cursor()->Handle(), tags);
    DocumentContext* restContext = ParagraphPart::ContextOf(rest);
    // A failed split does not end the insertion: the new parts then follow the unsplit part, and
    // rest is null for all later steps.
    if (!restContext || !context->SplitAtCaret(static_cast<int>(at.Handle()), restContext, &request)) {
        if (rest) DropPart(at, rest);
        rest = nullptr;
        restContext = nullptr;
    } else {
        specs.Note(at.Part(), MarkSpec::kSecondEnd, true, rest, MarkSpec::kTypeReplaced, 0);
    }

    // The rest counts as a made part until it is dropped. Three whole tokens put inside a
    // paragraph with text on both sides give 1 + 3 = 4. In a blank paragraph, with the first one
    // joined, they give 1 + 2 - 1 = 2.
    std::int32_t made = rest ? 1 : 0;
    int count = 0;
    bool first = true;
    PartContext* last = at.Part();
    for (;;) {
        int code = 0;
        const char* text = nullptr;
        int length = 0;
        bool continuation = false;
        if (!source->Next(code, text, length, continuation)) break;
        // This comes before the shape check, which would otherwise turn a skipped token into a
        // malformed one.
        if (code == kTokenEmpty) continue;
        // The source's own two error codes keep their value here, so each gets its own alert
        // below.
        if (code != kTokenBadHead && code != kTokenTooLarge && !LooksLikeToken(text, length)) code = kTokenMalformed;
        if (code == kTokenMalformed || code == kTokenBadHead || code == kTokenTooLarge) {
            ShowAlert(AlertError, code == kTokenMalformed ? alertid::kPartUnreadable
                                  : code == kTokenBadHead ? alertid::kBadHead
                                                          : alertid::kTooLarge);
            // Leaving the loop rather than the function keeps the parts read so far and still runs
            // the placing of the caret and the reanchoring.
            break;
        }
        PartCursor after(*at.Cursor());
        // Each new part goes behind the last one kept, which preserves the order of the file.
        after.SeekPart(last);
        PartContext* part = document->NewPartAfter(after.Handle(), tags);
        if (!part) break;
        if (!document->ReadTokenInto(part, text, length, tags)) {
            DropPart(at, part);
            ShowAlert(AlertError, alertid::kReadingStopped, count);
            break;
        }
        // A continuation adds to made but not to count, so count is the number shown if reading
        // stops. It is raised only after a successful read and leaves out the token that failed.
        if (!continuation) ++count;
        // A blank part at the insertion point takes the first part's
        // content and tags.
        if (first && last == at.Part() && context->IsBlank(false, nullptr)) {
            first = false;
            const int caret = context->NewCaret();
            context->MoveCaretToEdge(caret, false);
            const bool joined = context->JoinNext(caret, ParagraphPart::ContextOf(part), &request, 0, 0, 0);
            // The helper caret is removed whether or not the join worked. If it failed, the part
            // stays as an ordinary new part.
            context->DeleteCaret(caret);
            if (joined) {
                DropPart(at, part);
                flags |= 32;
                continue;
            }
        }
        first = false;
        // A joined part never gets here, so a dropped part is never the anchor for the next one.
        last = part;
        ++made;
    }
    ShowStatusText("%s", "");

    // A blank rest goes.
    if (restContext && restContext->IsBlank(false, nullptr)) {
        DropPart(at, rest);
        --made;
        rest = nullptr;
    }
    PartCursor end(*at.Cursor());
    end.SeekPart(last);
    at.Set(&end, last, at.Key(), 0);
    // With a rest behind it, the position goes to the end of the last inserted part. It has to be
    // final before the reanchoring, which takes it as an argument.
    if (rest) at.MoveToPartEdge(false);
    at.Cursor()->ReanchorPositions(listed, specs, &keep, &at);
    if (drawState) drawState->SetDirty(false);
    request.SetInteger(5, flags);
    request.SetInteger(9, made);
    return true;
}
