/*
 * Keeps a source expression together with the result last computed for it, and shows only the
 * result. The source is written out as text, sent to the engine with the computation code, and the
 * reply is read back into a list that becomes part 1. recompute_ marks that result as stale:
 * reading and modifying set it, placing on a line then invalidates the record, and Layout rebuilds
 * before it measures. Layout has no document context, so the document's number is stored whenever
 * a context is at hand. If no answer comes, the former result or the source is shown instead.
 */
#include "math/FormulaNode.h"

#include <cstdlib>
#include <cstring>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "DrawFacade.h"
#include "EngineManager.h"
#include "EngineRequest.h"
#include "LineLayout.h"
#include "ListNodeLayout.h"
#include "NodeFactory.h"
#include "RequestRouting.h"
#include "TextDrawState.h"
#include "TextRun.h"
#include "math/MathParts.h"
#include "math/MathRequests.h"
#include "text/ObjectText.h"
#include "RequestCodes.h"

using namespace mathreq;

namespace {

std::string DefaultName(std::int32_t code) { return std::to_string(code); }

std::int32_t DefaultCode(const std::string& name)
{
    // At most nine digits are taken, so the largest value, 999999999, fits 32 bits. "42" gives 42,
    // while "12a", "-5" and an empty name give the default code.
    if (name.empty() || name.size() > 9) return FormulaNode::kDefaultComputation;
    for (char c : name) {
        if (c < '0' || c > '9') return FormulaNode::kDefaultComputation;
    }
    return static_cast<std::int32_t>(std::strtol(name.c_str(), nullptr, 10));
}

// The display flag of devices that hide helper frames (the formula's
// among them), and the room each side of the result gets while its frame
// is shown.
constexpr std::uint32_t kHideFramesFlag = 0x02;
constexpr std::int32_t kFrameRoom = 10;

// Shared by all formulas and never null, since SetComputationNames puts the defaults back for a
// null argument; callers therefore call through them unchecked.
FormulaNode::NameOfCode gNameOf = &DefaultName;
FormulaNode::CodeOfName gCodeOf = &DefaultCode;

// A FORMULALIST read from a text; null when the text cannot be read.
// The tags are those of the text it came from (null for an engine's answer).
std::unique_ptr<ListNode> ReadList(const TextString& text, std::uint16_t style, DocumentContext* context, TagProperties* tags = nullptr)
{
    std::unique_ptr<ListNode> list = mathparts::NewPart(kKindFormulaList, style, context);
    // Empty text is no failure: it gives an empty list, while null is kept for text that cannot be
    // read.
    if (text.IsEmpty()) return list;
    TextRun scanner(text.c_str(), text.GetLength(), tags);
    SetScannerReadsSequence(scanner, true);
    const std::uint16_t answer = list->ReadContent(context, style, &scanner);
    // Nothing closes this text as a command closes a fence's body, so running out of text is as
    // good an end as kReadOk.
    if (answer != kReadOk && answer != kReadEndOfText) return nullptr;
    return list;
}

std::string TextOf(Element* node)
{
    if (!node || node->IsEmpty()) return {};
    ByteBuffer buffer;
    TextWriterState state;
    state.taggedRun = 1;
    state.math = 1;
    node->GetRangeText(buffer, state, nullptr, nullptr);
    // The length is passed on explicitly, so the buffer needs no terminating zero.
    return std::string(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength());
}

}  // namespace

void FormulaNode::SetComputationNames(NameOfCode nameOf, CodeOfName codeOf)
{
    gNameOf = nameOf ? nameOf : &DefaultName;
    gCodeOf = codeOf ? codeOf : &DefaultCode;
}

FormulaNode::FormulaNode(DocumentContext* context, Element* source, bool clone, std::int32_t code, std::uint16_t argument)
    : PartsNode(kKindFormula, argument, 1), code_(code)
{
    source_ = mathparts::NewPart(kKindFormulaList, ChildStyle(argument), context);
    if (source) {
        std::unique_ptr<Element> node = clone ? source->Clone(context) : nullptr;
        Element* put = clone ? node.get() : source;
        // A true answer from InsertChild means that the list now owns the node, so the clone is
        // released. A refused clone is deleted with its pointer; without cloning, node is null and
        // the release does nothing.
        if (put && source_->InsertChild(put, 1, context)) node.release();
    }
}

FormulaNode::FormulaNode(std::uint16_t argument) : PartsNode(kKindFormula, argument, 1) {}

// recompute_ is not copied and starts out true, so the copy is computed again at its first layout.
// It keeps the other formula's document number unless its own context supplies one.
FormulaNode::FormulaNode(const FormulaNode& other, DocumentContext* context)
    : PartsNode(other, context), source_(mathparts::ClonePart(other.source_.get(), context)), code_(other.code_), document_(other.document_)
{
    TakeDocument(context);
}

void FormulaNode::TakeDocument(DocumentContext* context)
{
    // Without a context or document the number stays as it was, which is what Layout's null
    // context relies on.
    if (const ContextDocument* document = context ? context->Document() : nullptr) document_ = document->EngineDocumentNumber();
}

std::unique_ptr<Element> FormulaNode::Clone(DocumentContext* context) const { return std::make_unique<FormulaNode>(*this, context); }

// With no position to create and no step that succeeds, the caret cannot get inside, and a range
// over the formula counts as one item.
bool FormulaNode::IsSingleItemRange(AttrChain*, AttrChain*) { return true; }
AttrChain* FormulaNode::NewPosition(std::int32_t) { return nullptr; }
AttrChain* FormulaNode::CreatePosition(std::int32_t, std::int32_t, std::int32_t) { return nullptr; }
bool FormulaNode::StepCharacter(AttrChain**, DocumentContext*, bool, std::int32_t) { return false; }

std::uint16_t FormulaNode::ChildStyle(std::uint16_t style) const { return mathparts::MathChildStyle(style); }

// ---- Native text -------------------------------------------------------------------------------------------

std::uint16_t FormulaNode::ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner)
{
    if (!scanner) return kReadMalformed;
    const std::uint16_t childStyle = ChildStyle(style);
    TextString texts[3];
    // All three groups are read before any member changes, so a missing group leaves the formula
    // untouched.
    for (TextString& text : texts) {
        if (!objtext::ReadBracedArgument(*scanner, text, false)) return kReadMalformed;
    }
    // An empty group leaves the part null on purpose. Since ReadList also answers null for
    // unreadable text, the next line tests the text again to tell the two apart.
    source_ = texts[0].IsEmpty() ? nullptr : ReadList(texts[0], childStyle, context, scanner->Tags());
    if (!texts[0].IsEmpty() && !source_) return kReadMalformed;
    parts_[0] = texts[1].IsEmpty() ? nullptr : ReadList(texts[1], childStyle, context, scanner->Tags());
    if (!texts[1].IsEmpty() && !parts_[0]) return kReadMalformed;
    code_ = gCodeOf(std::string(texts[2].c_str(), static_cast<size_t>(texts[2].GetLength())));
    // The result just read still counts as stale. It remains useful, because RebuildResult shows
    // it when no new one can be computed.
    recompute_ = true;
    TakeDocument(context);
    return kReadOk;
}

int FormulaNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain*, AttrChain*)
{
    // The range is ignored and the whole formula is written, in the order ReadContent expects:
    // source, result, name. With the default names, code 3 ends the text as {3}.
    const std::uint32_t before = buffer.GetLength();
    objtext::AppendControlWord(buffer, kCommandCode);
    mathparts::WriteGroup(buffer, state, source_.get());
    mathparts::WriteGroup(buffer, state, Result());
    buffer.AppendByte('{');
    buffer.AppendText(gNameOf(code_).c_str());
    buffer.AppendByte('}');
    state.separator = 0;
    return static_cast<int>(buffer.GetLength() - before);
}

// ---- Result ------------------------------------------------------------------------------------------------

bool FormulaNode::ComputeResult(DocumentContext* context)
{
    // The program installs its engines; without them nothing is computed.
    if (!Services().engines) return false;
    EngineManager& engine = *Services().engines;
    const std::string source = TextOf(source_.get());
    // An empty source is not worth a request, and here as at each later failure the former result
    // stays in place.
    if (!engine.IsRunning() || source.empty()) return false;
    EngineRequest request(req::ReqSendMathString, nullptr);
    request.SetInteger(0, 1);
    request.SetInteger(2, 1);
    request.SetInteger(4, code_);
    ComputeContext compute(request);
    // This must come before SetDocument, so that the number sent belongs to the present context if
    // there is one.
    TakeDocument(context);
    compute.SetDocument(document_);
    compute.SetText(TextString(source.c_str(), static_cast<int>(source.size())));
    if (!engine.Evaluate(compute)) return false;
    // An engine that asks for more (the need words) has no result to show.
    const TextString& reply = compute.Reply();
    if (reply.IsEmpty() || std::strncmp(reply.c_str(), "need", 4) == 0) return false;
    std::unique_ptr<ListNode> result = ReadList(reply, ChildStyle(Argument()), context);
    if (!result || result->IsEmpty()) return false;
    // The old result is replaced only now that the new one has been read and is not empty;
    // RebuildResult may still need the old one's text.
    parts_[0] = std::move(result);
    return true;
}

void FormulaNode::RebuildResult(DocumentContext* context)
{
    if (ComputeResult(context)) {
        recompute_ = false;
        SetRecordValueTree(0, 0, false);
        return;
    }
    // Without an engine the result shows the expression: the former
    // result's text when there is one, else the source's. The lists hold
    // mathematics, so their text is read back as mathematics (the "$"
    // signs of a zone are the list's own).
    std::string text = Result() && !Result()->IsEmpty() ? TextOf(Result()) : TextOf(source_.get());
    // ReadList would give an empty list for empty text, so a single space is read instead. The
    // same space stands in below when the text cannot be read as mathematics.
    if (text.empty()) text.push_back(' ');
    std::unique_ptr<ListNode> result = ReadList(TextString(text.c_str(), static_cast<int>(text.size())), ChildStyle(Argument()), context);
    if (!result) result = ReadList(TextString(" "), ChildStyle(Argument()), context);
    parts_[0] = std::move(result);
    // The flag is cleared although nothing was computed; otherwise each layout would ask the
    // engine again. Recompute sets it anew.
    recompute_ = false;
    SetRecordValueTree(0, 0, false);
}

void FormulaNode::Recompute(DocumentContext* context)
{
    recompute_ = true;
    RebuildResult(context);
}

std::uint32_t FormulaNode::ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context)
{
    std::uint32_t own = 0;
    // The recompute comes before the result is passed the event, so the new result hears it and
    // not the one being replaced. If the parts then answer 1, the caller gets 0x101.
    if (b == 7 || b == 8) {
        Recompute(context);
        own = 0x100;
    }
    std::uint32_t parts = 0;
    if (Result()) Result()->ForEachChildUntil(a, b, &parts, context);
    // A flag from inside the result means its size may have changed, and the formula's extent
    // depends on it.
    if (parts) SetRecordValueTree(0, 0, false);
    if (flags) *flags |= own | parts;
    return own | parts;
}

// ---- Requests ----------------------------------------------------------------------------------------------

std::uint16_t FormulaNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t, DocumentContext* context,
                                          TextDrawState*, bool* modified, int, AttrChain**, std::uint32_t*)
{
    switch (request.Code()) {
    case req::ReqModifyObject: {
        IdPair pair;
        // The formula is changed only from the places beside it and only by the pair (22, 1), 22
        // being the number AddToRequest reports. Slot 1 holds the new source node, slot 2 the code
        // and slot 3 the clone flag.
        if ((where != 1 && where != 2) || !request.GetPair(0, pair) || !(pair == IdPair(22, 1))) return 0;
        std::int32_t code = code_;
        request.GetInteger(2, code);
        void* pointer = nullptr;
        std::int32_t clone = 0;
        request.GetInteger(3, clone);
        Element* node = request.GetPointer(1, pointer) ? static_cast<Element*>(pointer) : nullptr;
        code_ = code;
        TakeDocument(context);
        source_ = mathparts::NewPart(kKindFormulaList, ChildStyle(Argument()), context);
        if (node) {
            std::unique_ptr<Element> copy = clone ? node->Clone(context) : nullptr;
            // With the clone flag set the list takes the copy and the request's node is left
            // alone; without it the node itself goes into the list. copy is released only on
            // success and is otherwise deleted.
            if (source_->InsertChild(clone ? copy.get() : node, 1, context)) copy.release();
        }
        // The old result belongs to the old source. Were it kept, RebuildResult would prefer its
        // text and show the old expression whenever no engine answers.
        parts_[0].reset();
        recompute_ = true;
        if (modified) *modified = true;
        SetRecordValueTree(0, 0, false);
        return kHandled;
    }
    case req::ReqProperties:
        if (where == 0 || where == 1) return 0;
        if (std::unique_ptr<EngineRequest> made = MakeRequest(context, position, 0, 0, 0)) RouteRequest(*made, true);
        return kHandled;
    case req::ReqQueryObjectKind:
        // The answer stays 0 even when the request was filled. A surrounding fence may then be
        // asked too, but its AddToRequest leaves filled slots alone.
        if (where == 1 || where == 2) AddToRequest(request, 0, 0, 0);
        return 0;
    default: return 0;
    }
}

std::unique_ptr<EngineRequest> FormulaNode::MakeRequest(DocumentContext* context, AttrChain*, std::int32_t, std::int32_t, std::int32_t)
{
    auto request = std::make_unique<EngineRequest>(req::ReqFormulaProperties, nullptr);
    request->SetInteger(0, 1);
    // A copy of the source whose content sits in a MATH list.
    if (source_) {
        std::unique_ptr<ListNode> copy = mathparts::ClonePart(source_.get(), context);
        auto math = std::make_unique<ListNode>(kKindMath, Argument());
        // The first child is taken each time and appended, so a, b, c keep their order. A failed
        // removal must end the loop, since the child count would no longer fall.
        while (copy && copy->ChildCount() > 0) {
            Element* child = copy->ChildAt(1);
            if (!copy->RemoveChild(1, false, false)) break;
            // Once removed from the copy, the child has no owner, so one that the new list refuses
            // is deleted here.
            if (!math->InsertChild(child, math->ChildCount() + 1, context)) delete child;
        }
        if (copy && copy->InsertChild(math.get(), 1, context)) math.release();
        // The request owns the copy, so the formula's own source is not touched by whoever edits
        // it.
        request->SetOwnedPointer(1, std::move(copy));
    }
    request->SetInteger(2, code_);
    return request;
}

bool FormulaNode::AddToRequest(EngineRequest& request, std::int32_t, std::int32_t, std::int32_t)
{
    if (request.SlotType(0) != 0 || request.SlotType(1) != 0) return false;
    request.SetInteger(0, 22);
    return true;
}

std::int32_t FormulaNode::FindPattern(Element* pattern, std::int32_t, std::uint32_t flags, AttrChain*, AttrChain*, AttrChain**, AttrChain**,
                                      DocumentContext* context)
{
    auto* other = dynamic_cast<FormulaNode*>(pattern);
    if (!other || other->code_ != code_) return 0;
    // Two formulas that both lack a source match; one with a source and one without do not. The
    // results are never compared.
    if (!source_ || !other->source_) return source_ == other->source_ ? 2 : 0;
    AttrChain* s = nullptr;
    AttrChain* e = nullptr;
    const std::int32_t r = source_->FindPattern(other->source_.get(), 0, flags, nullptr, nullptr, &s, &e, context);
    // The two positions the search hands back are owned here and not needed, so the caller's
    // outStart and outEnd are left as they are.
    delete s;
    delete e;
    return r == 2 ? 2 : 0;
}

// ---- Layout and drawing ------------------------------------------------------------------------------------

void FormulaNode::PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                              void* extra)
{
    // A stale result needs a new layout even where the record is still marked valid, as Layout is
    // what rebuilds it.
    if (recompute_) SetRecordValue(key, 0);
    PartsNode::PlaceOnLine(key, drawState, style, extent, line, extra);
}

void FormulaNode::Layout(KeyedRecord& record, TextDrawState* state, std::uint16_t style, std::int32_t, std::int32_t, void* extra)
{
    const std::uint16_t tau = ChildStyle(style);
    if (source_ && state) {
        // The source is placed on a line of its own that is then dropped, so it adds nothing to
        // the formula's extent.
        LineState line;
        line.Init();
        source_->PlaceOnLine(state->Key(), state, tau, nullptr, &line, extra);
    }
    // This has to happen before LayoutPart, since it replaces part 1. The null context makes the
    // computation use the stored document number.
    if (!Result() || recompute_) RebuildResult(nullptr);
    Extent extent = LayoutPart(1, state, tau, extra);
    // A device that shows the frames (display flag 2 clear) gives them
    // room around the result; one that hides them gives none.
    if (Result() && state && state->Facade() && (state->DeviceDisplayFlags() & kHideFramesFlag) == 0) {
        // A result 200 wide, 80 high and 20 deep becomes 220 wide, 90 high and 30 deep.
        extent.width += 2 * kFrameRoom;
        extent.height += kFrameRoom;
        extent.depth += kFrameRoom;
    }
    record.SetExtent(extent, 1);
}

void FormulaNode::Draw(TextDrawState* state, DrawPoint& origin, AttrChain*, std::int32_t& skip, std::int32_t& room)
{
    KeyedRecord* record = FindRecord(state ? state->Key() : 0);
    if (!record) return;
    if (Result() && state->Facade()) {
        // The box takes the full recorded extent, frame room included. With 220 recorded for a
        // result of 200, the result is drawn 10 to the right of the origin; with no room given,
        // the offset is 0.
        const DrawExtent box{record->extent.height, record->extent.depth, record->extent.width};
        state->Facade()->DrawBox(state->Key(), origin, box, static_cast<std::int32_t>(0x80000000u), 6);
        // The result stands in the middle of the room the frame was given.
        DrawPart(1, state, origin.x + (record->extent.width - Result()->RecordValue(state->Key())) / 2, origin.y);
    }
    // The pen moves on by the recorded width even when there was no result or facade to draw with,
    // so what follows keeps its place.
    AdvancePen(origin, skip, room, record->extent.width);
}
