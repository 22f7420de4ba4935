// Paste lists: the PASTELIST containers that carry content into a
// paragraph from outside its tree (marked-up text, a node handed over, the
// selection's own text), checked against the nesting limit and fitted to
// the typing context before the paste request takes their children.
#include <memory>

#include "AppAlerts.h"
#include "AttrChain.h"
#include "ByteBuffer.h"
#include "CaretRecord.h"
#include "DocumentContext.h"
#include "EngineRequest.h"
#include "NodeFactory.h"
#include "RequestCodes.h"
#include "TextDrawState.h"
#include "TextRun.h"
#include "text/SpaceNode.h"
#include "AlertIds.h"

namespace {

// The deepest a position may reach once the paste is in.
constexpr int kMaxPasteDepth = 41;
// Pasted nesting up to this depth costs nothing against the limit.
constexpr int kFreePasteDepth = 3;

// Request arguments of pastes at a caret.
constexpr int kArgText = 0;
constexpr int kArgTextOffset = 1;
constexpr int kArgFitToContext = 2;
constexpr int kArgNode = 3;
constexpr int kArgKeepNode = 4;
constexpr int kArgSecondCaret = 6;
constexpr int kArgConsumed = 9;

bool IsLeadin(const Element* node) { return node != nullptr && node->Kind() == kKindLeadin; }

Element* OnlyChild(ListNode& list) { return list.ChildCount() == 1 ? list.ChildAt(1) : nullptr; }

// Pasted text is read as text, where a blank is a space of its own; in
// mathematics blanks are passed over (a formula reads "x + y" as "x+y"), and
// a text blank kept there is written so that it reads back as nothing, or as
// a control blank after a control word ("\alpha\ "). The blanks the text
// reading made at the list's own level go; control blanks, ties and the
// blanks inside groups and text stay.
void DropMathBlanks(ListNode& list)
{
    for (int i = list.ChildCount(); i >= 1; --i) {
        const auto* space = dynamic_cast<const SpaceNode*>(list.PeekChild(i));
        if (space != nullptr && space->Kind() == kKindSpace && space->Type() == 0 && (space->Argument() & 2) == 0)
            list.RemoveChild(i, true, false);
    }
}

}  // namespace

std::unique_ptr<ListNode> DocumentContext::ReadPasteList(const char* text, std::uint32_t length, EngineRequest* request,
                                                         TextDrawState* drawState)
{
    auto list = std::make_unique<ListNode>(kKindPasteList, 1);
    if (text == nullptr || length == 0) {
        if (request) request->SetInteger(kArgConsumed, 0);
        return list;
    }
    TextRun reader(text, static_cast<int>(length), drawState ? drawState->Tags() : nullptr);
    if (list->ReadContent(this, 1, &reader) == kReadMalformed) {
        ShowAlert(AlertInfo, static_cast<unsigned>(alertid::kTextUnreadable));
        return nullptr;
    }
    if (request) request->SetInteger(kArgConsumed, reader.Position());
    return list;
}

std::unique_ptr<ListNode> DocumentContext::ReadPasteList(ByteBuffer* buffer, std::uint32_t offset, EngineRequest* request,
                                                         TextDrawState* drawState)
{
    if (buffer == nullptr) return nullptr;
    const std::uint32_t length = buffer->GetLength();
    if (offset > length) offset = length;
    if (length == 0 || buffer->GetData() == nullptr) return ReadPasteList(static_cast<const char*>(nullptr), 0, request, drawState);
    // Nobody may change the text while it is read.
    char* data = buffer->LockWrite();
    if (data == nullptr) return nullptr;
    std::unique_ptr<ListNode> list = ReadPasteList(data + offset, length - offset, request, drawState);
    buffer->UnlockWrite();
    return list;
}

Element* DocumentContext::SingleMatrixPaste(ListNode& list)
{
    Element* math = OnlyChild(list);
    if (math == nullptr || math->Kind() != kKindMath || math->ChildCount() != 1) return nullptr;
    const Element* inner = math->ChildAt(1);
    return inner != nullptr && inner->Kind() == kKindMatrix ? math : nullptr;
}

Element* DocumentContext::SingleGridPaste(ListNode& list)
{
    Element* only = OnlyChild(list);
    if (only == nullptr) return nullptr;
    if (only->Kind() == kKindTable) return only;
    if (only->Kind() != kKindMath || only->ChildCount() != 1) return nullptr;
    Element* inner = only->ChildAt(1);
    if (inner != nullptr && (inner->Kind() == kKindMatrix || inner->Kind() == kKindTable)) return inner;
    return nullptr;
}

bool DocumentContext::PasteDepthAllowed(ListNode& list, const AttrChain& position)
{
    const int depth = list.RangeDepth(nullptr, nullptr);
    const int extra = depth > kFreePasteDepth ? depth - kFreePasteDepth : 0;
    return position.Depth() + extra <= kMaxPasteDepth;
}

void DocumentContext::FitPasteList(std::unique_ptr<ListNode>& list, const AttrChain& position, TextDrawState* drawState)
{
    if (!list) return;
    std::uint32_t flags = drawState ? drawState->Flags() : 0;
    std::unique_ptr<TagRef> pending;
    if (drawState && drawState->PendingTag()) pending = std::make_unique<TagRef>(*drawState->PendingTag());
    if (flags == 0) {
        TagRef* runTag = nullptr;
        flags = position.ContextFlags(&runTag);
        if ((flags & kZoneTaggedRun) && runTag != nullptr) pending = std::make_unique<TagRef>(*runTag);
    }
    // The list's children go into a new group, which becomes its only child.
    auto wrap = [&](std::unique_ptr<ListNode> group) {
        if (!group) return;
        group->SetChildren(list.get(), this, 1);
        if (list->InsertChild(group.get(), 1, this)) group.release();
    };
    if (flags & kZoneTaggedRun) {
        wrap(MakeListOfKind(kKindTagdRun, 1, this, pending.get()));
        pending.reset();
        if (drawState) drawState->SetPendingTag(nullptr);
    }
    if (flags & kZoneMath) {
        wrap(MakeListOfKind(kKindMath, 1, this, nullptr));
    } else if (flags & kZoneText) {
        const std::uint16_t style = position.StyleAt(1);
        if (style & 2) wrap(MakeListOfKind(kKindText, style, this, nullptr));
    }
}

std::unique_ptr<ListNode> DocumentContext::BuildPasteList(int caret, EngineRequest& request, TextDrawState* drawState)
{
    AttrChain* position = CaretPosition(caret);
    if (position == nullptr) return nullptr;

    // 1. The list from its source.
    std::unique_ptr<ListNode> list;
    const bool fromText = request.Code() == req::ReqPaste;
    if (fromText) {
        void* source = nullptr;
        if (!request.GetPointer(kArgText, source) || source == nullptr) return nullptr;
        std::int32_t offset = 0;
        request.GetInteger(kArgTextOffset, offset);
        list = ReadPasteList(static_cast<ByteBuffer*>(source), offset < 0 ? 0u : static_cast<std::uint32_t>(offset), &request, drawState);
    } else if (request.Code() == req::ReqInsertContent) {
        void* source = nullptr;
        if (!request.GetPointer(kArgNode, source) || source == nullptr) return nullptr;
        auto* given = static_cast<Element*>(source);
        std::unique_ptr<Element> copy = given->Clone(this);
        if (copy && copy->IsListKind()) {
            list.reset(static_cast<ListNode*>(copy.release()));
        } else {
            // A single node travels in a paste list of its own.
            list = std::make_unique<ListNode>(kKindPasteList, 1);
            if (copy && list->InsertChild(copy.get(), 1, this)) copy.release();
        }
        std::int32_t keep = 0;
        if (!request.GetInteger(kArgKeepNode, keep) || keep == 0) {
            given->Destroy(1);
            request.ClearSlot(kArgNode);
        }
        request.SetCode(req::ReqPaste);
    } else {
        return nullptr;
    }
    if (!list) return nullptr;

    // 2. A paste never goes before the lead-in.
    if (position->Index() == 0 && root_->ChildCount() > 1 && IsLeadin(root_->PeekChild(1))) position->SetIndex(1);

    // 3. A second caret receives the start of the pasted content.
    std::int32_t second = 0;
    if (request.GetInteger(kArgSecondCaret, second) && second != 0) {
        CaretRecord* other = carets_->At(second);
        if (other != nullptr && other->Position() != nullptr) {
            other->flags = 0;
            request.SetPointer(kArgSecondCaret, other->Position());
        } else {
            request.ClearSlot(kArgSecondCaret);
        }
    }

    // 4. Nesting limit.
    if (!PasteDepthAllowed(*list, *position)) {
        ShowAlert(AlertWarning, static_cast<unsigned>(alertid::kTooDeep));
        return nullptr;
    }

    // 5. Fitting to the typing context.
    // A paste that brings formulas of its own is text, wherever the caret
    // stands (just behind a formula counts as in it).
    std::int32_t ownFormulas = 0;
    request.GetInteger(kPasteArgKeepFormula, ownFormulas);
    if (fromText && ownFormulas == 0 && (position->ContextFlags(nullptr) & kZoneMath)) DropMathBlanks(*list);
    if (request.SlotType(kArgFitToContext) != kSlotEmpty) FitPasteList(list, *position, drawState);
    return list;
}
