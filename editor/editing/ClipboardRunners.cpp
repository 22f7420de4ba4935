// The clipboard of the runners and the paste of text, parts and files.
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
#include "RequestCodes.h"
#include "RequestRouting.h"
#include "RunnerSupport.h"
#include "AlertIds.h"

using namespace runners;

// ---- Records and the clipboard ------------------------------------------------------------------

bool EditUndoStep::PiecesEmpty() const
{
    for (const UndoStep* piece = pieces.get(); piece; piece = piece->next.get())
        if (piece->clipText.GetLength() > 0 || piece->tagStateText.GetLength() > 0) return false;
    return true;
}

EditClipboard::~EditClipboard() = default;

bool EditClipboard::GetTextOfKind(ByteBuffer& out, int, bool) { return GetText(out); }

int EditClipboard::BestType()
{
    ByteBuffer text;
    return GetText(text) ? 4 : 0;
}

TextString EditClipboard::PastePicture() { return {}; }

namespace {

class ProcessClipboard : public EditClipboard {
public:
    bool SetText(const char* bytes, std::uint32_t length, bool) override
    {
        text_.SetLength(0);
        text_.Append(bytes, length);
        has_ = true;
        return true;
    }
    bool GetText(ByteBuffer& out) override
    {
        if (!has_) return false;
        out.SetLength(0);
        out.Append(text_.GetData(), text_.GetLength());
        return true;
    }

private:
    ByteBuffer text_;
    bool has_ = false;
};


}  // namespace


EditClipboard& GetEditClipboard()
{
    static ProcessClipboard own;
    return Services().clipboard ? *Services().clipboard : own;
}


// ---- Paste --------------------------------------------------------------------------------------

bool GetPasteText(EngineRequest& request, ByteBuffer& buffer, bool& isFile)
{
    isFile = false;
    buffer.SetLength(0);
    std::int32_t source = 0;
    request.GetInteger(3, source);
    switch (source & 7) {
    case req::paste::kFromClipboard: break;
    case req::paste::kFromText: {
        TextString text;
        if (!request.GetTextString(4, text)) return false;
        buffer.Append(text.c_str(), static_cast<std::uint32_t>(text.GetLength()));
        return true;
    }
    case req::paste::kFromBytes: {
        std::int32_t count = 0;
        if (!request.GetInteger(7, count) || count <= 0 || request.SlotSize(4) < count) return false;
        std::string bytes(static_cast<std::size_t>(count), '\0');
        request.GetString(4, bytes.data(), count);
        buffer.Append(bytes.data(), static_cast<std::uint32_t>(count));
        return true;
    }
    default: isFile = true; return true;
    }
    request.SetInteger(8, 1);
    // Paste special names the form (argument 10) and whether text is read
    // as markup (argument 11 = 1) or as characters.
    std::int32_t kind = 0, option = 1;
    if (request.GetInteger(10, kind)) {
        request.GetInteger(11, option);
        return GetEditClipboard().GetTextOfKind(buffer, kind, option != 1);
    }
    return GetEditClipboard().GetText(buffer);
}

int AppendPartText(int kind, const EditPosition* from, const EditPosition* to, PartCursor& cursor, ByteBuffer& buffer)
{
    if (kind == 1) return 3;
    ByteBuffer part;
    if (kind == 2) {
        cursor.PartHeaderText(part);
        DocumentContext* context = ParagraphPart::ContextOf(cursor.LoadPart());
        if (!context) return 3;
        std::int32_t handled = 0;
        std::uint32_t length = 0;
        context->WriteContent(handled, part, part.GetLength(), length);
    } else {
        if (!from || !to || !ContextOf(*from)) return 3;
        cursor.PartHeaderText(part);
        // A heading copied from its start carries its short title.
        if (from->IsAtPartEdge(true)) {
            const std::string& shortTitle = ContextOf(*from)->ShortTitle();
            part.Append(shortTitle.data(), static_cast<std::uint32_t>(shortTitle.size()));
        }
        std::int32_t done = 0;
        ContextOf(*from)->CopyRangeText(static_cast<int>(from->Handle()), static_cast<int>(to->Handle()), done, part, part.GetLength());
    }
    if (part.GetLength() + 3 >= kCopyLimit) return 3;
    if (buffer.GetLength() + part.GetLength() + 3 > 0x8fffe) {
        ShowAlert(AlertError, alertid::kCopyTooLarge, 575);
        return 2;
    }
    buffer.Append("\n\t\n", 3);
    buffer.AppendBuffer(part);
    return 1;
}

namespace {

// Text of several parts ("\n\t\n" before each part's token): the part is
// split at the position, the first token's content joins the part, the
// tokens between become parts of their own and the last one's content takes
// the split-off rest. The parts made are counted into `made`.
bool PasteParts(EditPosition& at, const ByteBuffer& buffer, EngineRequest& request, TextDrawState* drawState, std::int32_t& made)
{
    DocumentFile* document = at.Cursor()->Document();
    TagProperties* tags = at.Cursor()->Tags();
    std::vector<std::string> tokens;
    const std::string text(buffer.GetData(), buffer.GetLength());
    for (std::size_t from = 3; from <= text.size();) {
        const std::size_t next = text.find("\n\t\n", from);
        tokens.push_back(text.substr(from, next == std::string::npos ? std::string::npos : next - from));
        if (next == std::string::npos) break;
        from = next + 3;
    }
    DocumentContext* context = ContextOf(at);
    // 1. The rest behind the position goes into a part of its own.
    PartContext* rest = document->NewPartAfter(at.Cursor()->Handle(), tags);
    DocumentContext* restContext = ParagraphPart::ContextOf(rest);
    if (!restContext || !context->SplitAtCaret(static_cast<int>(at.Handle()), restContext, &request)) {
        if (rest) {
            PartCursor drop(*at.Cursor());
            drop.SeekPart(rest);
            drop.DropPartIfEmpty(rest);
        }
        PostAlertString(AlertError, alertid::kCannotSplit);
        return false;
    }
    // 2. Each token is read into a part after the last one. Pasted where
    // the position's part has nothing before it, the first token is read
    // into that part itself: a heading copied whole comes back a heading,
    // with its tags and short title (joined into the empty part it became
    // body text and lost its short title).
    const bool intoEmpty = !tokens.empty() && ContentText(context).GetLength() == 0 &&
                           document->ReadTokenInto(at.Part(), tokens[0].data(), static_cast<int>(tokens[0].size()), tags);
    PartCursor walk(*at.Cursor());
    walk.SeekPart(at.Part());
    PartContext* last = at.Part();
    bool failed = false;
    for (std::size_t i = intoEmpty ? 1 : 0; i < tokens.size(); ++i) {
        PartContext* part = document->NewPartAfter(walk.Handle(), tags);
        if (!part) break;
        if (!document->ReadTokenInto(part, tokens[i].data(), static_cast<int>(tokens[i].size()), tags)) {
            walk.SeekPart(part);
            walk.DropPartIfEmpty(part);
            walk.SeekPart(last);
            failed = true;
            continue;
        }
        walk.SeekPart(part);
        last = part;
        ++made;
    }
    // 3. The first part read joins the position's part, the rest joins the
    // last part read.
    auto join = [&](PartContext* into, PartContext* next) {
        DocumentContext* target = ParagraphPart::ContextOf(into);
        DocumentContext* source = ParagraphPart::ContextOf(next);
        if (!target || !source) return false;
        const std::string shortTitle = source->ShortTitle();
        const int caret = target->NewCaret();
        target->MoveCaretToEdge(caret, false);
        const bool joined = target->JoinNext(caret, source, &request, 2, 0, 0);
        if (joined) KeepShortTitleAsText(target, caret, shortTitle, request, drawState);
        target->DeleteCaret(caret);
        if (joined) {
            PartCursor drop(*at.Cursor());
            drop.SeekPart(next);
            drop.DropPartIfEmpty(next);
        }
        return joined;
    };
    PartCursor after(*at.Cursor());
    after.SeekPart(at.Part());
    PartContext* firstRead = !intoEmpty && made > 0 && after.ToNext() ? after.LoadPart() : nullptr;
    if (firstRead && firstRead != rest && join(at.Part(), firstRead)) {
        --made;
        if (last == firstRead) last = at.Part();
    }
    // The position ends behind what was pasted.
    PartCursor end(*at.Cursor());
    end.SeekPart(last);
    at.Set(&end, last, at.Key(), 0);
    at.MoveToPartEdge(false);
    const TextString where = at.WriteLocation();
    if (join(last, rest)) {
        at.ReadLocation(where.c_str());
    } else {
        // A rest that cannot join stays a part of its own (an empty one
        // goes).
        PartCursor drop(*at.Cursor());
        drop.SeekPart(rest);
        if (!drop.DropPartIfEmpty(rest)) ++made;
    }
    drawState->SetDirty(false);
    if (failed) ShowAlert(AlertError, alertid::kPastedPartUnreadable);
    return true;
}

}  // namespace

bool PasteText(EditPosition& at, ByteBuffer& buffer, EngineRequest& request, TextDrawState* drawState, EditPosition& keep)
{
    DocumentContext* context = ContextOf(at);
    if (!context) return false;
    if (buffer.GetLength() >= 3 && std::memcmp(buffer.GetData(), "\n\t\n", 3) == 0) {
        std::int32_t noSplit = 0;
        request.GetInteger(1, noSplit);
        if (noSplit) {
            PostAlertString(AlertError, alertid::kCannotSplit);
            return false;
        }
        std::int32_t made = 0;
        if (!PasteParts(at, buffer, request, drawState, made)) return false;
        request.SetInteger(9, made);
        request.SetInteger(5, 0x4001 | 32);
        return true;
    }
    std::int32_t pasteFlags = 0x4001;
    request.GetInteger(5, pasteFlags);
    EngineRequest paste(req::ReqPaste, request.Context());
    paste.SetPointer(0, &buffer);
    paste.SetInteger(1, 0);
    std::int32_t keepFormula = 0;
    if (request.GetInteger(kPasteArgKeepFormula, keepFormula) && keepFormula != 0) paste.SetInteger(kPasteArgKeepFormula, 1);
    if (keep.Part() == at.Part() && keep.Handle() != at.Handle()) paste.SetInteger(6, static_cast<std::int32_t>(keep.Handle()));
    std::int32_t redraw = 0;
    at.Cursor()->BeginBatch(1);
    const bool done = context->ApplyRequestAtCaret(static_cast<int>(at.Handle()), paste, redraw, drawState, nullptr);
    at.Cursor()->EndBatch(1);
    if (!done) return false;
    request.SetInteger(5, pasteFlags | static_cast<std::int32_t>(FlagsOfRedraw(redraw)) | 0x4001);
    return true;
}
