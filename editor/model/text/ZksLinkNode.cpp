/*
 * Keeps a link as visible text in the base list plus two optional element lists, a document and a
 * name. This state comes in through markup (ReadContent) or a request (SetFromRequest) and goes
 * out through GetRangeText and MakeRequest, so each pair must agree on the order of the groups or
 * on slots 1 to 5. Both ways in end with UpdateDescription, which builds the text that GetKeyText
 * hands out. Clicks go to the shared LinkClick, other requests to LinkNode.
 */
#include "text/ZksLinkNode.h"

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "EngineRequest.h"
#include "NodeFactory.h"
#include "TextRun.h"
#include "text/ObjectText.h"
#include "text/TexLinkNode.h"
#include "RequestCodes.h"

namespace {

constexpr std::int32_t kReqClick = req::ReqNodeAction121;

// A slot that cannot be read gives an empty text, not whatever the failed call may have left in
// out.
TextString RequestText(EngineRequest& request, int slot)
{
    TextString out;
    if (!request.GetTextString(slot, out)) return TextString();
    out.Trim();
    return out;
}

}  // namespace

ZksLinkNode::ZksLinkNode(std::uint16_t argument) : LinkNode(kKindZksLink, argument) {}

ZksLinkNode::ZksLinkNode(DocumentContext* context, std::uint16_t argument, EngineRequest& request, TextDrawState* state)
    : LinkNode(kKindZksLink, argument)
{
    SetFromRequest(request, context, state);
}

// Clones both lists, so that source and copy own separate elements and can be edited
// independently.
ZksLinkNode::ZksLinkNode(const ZksLinkNode& source, DocumentContext* context)
    : LinkNode(source, context), targetDocument_(source.targetDocument_), targetName_(source.targetName_)
{
    if (source.partList1_) partList1_ = source.partList1_->Clone(context);
    if (source.partList2_) partList2_ = source.partList2_->Clone(context);
}

ZksLinkNode::~ZksLinkNode() = default;

std::unique_ptr<Element> ZksLinkNode::Clone(DocumentContext* context) const
{
    return std::unique_ptr<Element>(new ZksLinkNode(*this, context));
}

// The cast is unchecked, so other must be a ZksLinkNode. The lists are compared by their written
// text, since equal lists are still separate elements; the visible link text takes no part.
bool ZksLinkNode::SameTarget(const LinkNode& other) const
{
    const auto& link = static_cast<const ZksLinkNode&>(other);
    return link.targetDocument_ == targetDocument_ && link.targetName_ == targetName_ &&
           objtext::ListText(link.partList1_.get()) == objtext::ListText(partList1_.get()) &&
           objtext::ListText(link.partList2_.get()) == objtext::ListText(partList2_.get());
}

bool ZksLinkNode::GetKeyText(TextString& out) const
{
    if (!description_) return false;
    out = *description_;
    return true;
}

// Document "a" with name "b" gives the target "a#b"; without a document it is just "b". Must run
// after either text changes, or GetKeyText keeps returning the old description.
void ZksLinkNode::UpdateDescription()
{
    TextString target = targetDocument_;
    if (!targetDocument_.IsEmpty()) target += "#";
    target += targetName_;
    description_ = std::make_unique<TextString>(LinkDescription(target));
}

std::uint16_t ZksLinkNode::ReadContent(DocumentContext* context, std::uint16_t, TextRun* scanner)
{
    if (!scanner) return kReadMalformed;
    TextString text;
    // A missing or empty first group still gets visible text: the command's own control word, cut
    // to 30 characters.
    if (!objtext::ReadBracedArgument(*scanner, text, false) || text.IsEmpty())
        text = objtext::ControlWordOf(static_cast<char16_t>(linkcode::kZksHyperref)).Left(30);
    const std::uint16_t answer = ReadLinkText(text, context, scanner);
    TextString group;
    if (objtext::ReadBracedArgument(*scanner, group, false) && !group.IsEmpty())
        partList1_ = objtext::ParseMarkup(group, context, Argument(), scanner);
    if (objtext::ReadBracedArgument(*scanner, group, false) && !group.IsEmpty())
        partList2_ = objtext::ParseMarkup(group, context, Argument(), scanner);
    if (objtext::ReadBracedArgument(*scanner, group, true)) targetDocument_ = group;
    if (objtext::ReadBracedArgument(*scanner, group, true)) targetName_ = group;
    UpdateDescription();
    // The later groups are read even when the link text was malformed; an answer other than
    // kReadMalformed becomes 0.
    return answer == kReadMalformed ? answer : static_cast<std::uint16_t>(0);
}

// With both ends given, only that range of the content is written, without the command. Otherwise
// the whole command is written and the result is the number of bytes added; an unattached, empty
// link adds none.
int ZksLinkNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end)
{
    if (start && end) return ListNode::GetRangeText(buffer, state, start, end);
    if (!Attached() && IsEmpty()) return 0;
    const std::uint32_t before = buffer.GetLength();
    objtext::AppendControlWord(buffer, static_cast<char16_t>(linkcode::kZksHyperref));
    buffer.AppendByte('{');
    if (Attached()) {
        WriteAttachedText(buffer);
    } else {
        state.first = 0;
        ListNode::GetRangeText(buffer, state, nullptr, nullptr);
    }
    // The braces are written even for an absent list, because ReadContent tells the groups apart
    // by position: text "t", document "d" and name "n" give {t}{}{}{d}{n}.
    buffer.AppendText("}{");
    if (partList1_) {
        partList1_->SetArgument(Argument());
        objtext::Append(buffer, objtext::ListText(partList1_.get()));
    }
    buffer.AppendText("}{");
    if (partList2_) {
        partList2_->SetArgument(Argument());
        objtext::Append(buffer, objtext::ListText(partList2_.get()));
    }
    buffer.AppendText("}{");
    objtext::Append(buffer, targetDocument_);
    buffer.AppendText("}{");
    objtext::Append(buffer, targetName_);
    buffer.AppendByte('}');
    state.separator = 0;
    return static_cast<int>(buffer.GetLength() - before);
}

// Replaces the whole target: a list slot that is absent or null clears the old list, and an
// unreadable text slot empties its text. Lists are cloned, so the request's own elements stay with
// it.
bool ZksLinkNode::SetFromRequest(EngineRequest& request, DocumentContext* context, TextDrawState* state)
{
    void* content = nullptr;
    if (request.GetPointer(1, content)) ApplyAttachedAttributes(static_cast<Element*>(content), nullptr, state, context);
    void* list = nullptr;
    partList1_ = request.GetPointer(2, list) && list ? static_cast<Element*>(list)->Clone(context) : nullptr;
    list = nullptr;
    partList2_ = request.GetPointer(3, list) && list ? static_cast<Element*>(list)->Clone(context) : nullptr;
    targetDocument_ = RequestText(request, 4);
    targetName_ = RequestText(request, 5);
    UpdateDescription();
    return true;
}

// Fills the slots that SetFromRequest reads, with copies owned by the request, so that the link
// can change while the request is in use. An absent list leaves its slot unset, which reads back
// as no list.
std::unique_ptr<EngineRequest> ZksLinkNode::MakeRequest(DocumentContext* context, AttrChain*, std::int32_t, std::int32_t, std::int32_t)
{
    auto request = std::make_unique<EngineRequest>(req::ReqZksLinkProperties, nullptr);
    request->SetOwnedPointer(1, ContentCopy(context));
    if (partList1_) request->SetOwnedPointer(2, partList1_->Clone(context));
    if (partList2_) request->SetOwnedPointer(3, partList2_->Clone(context));
    request->SetTextString(4, targetDocument_);
    request->SetTextString(5, targetName_);
    return request;
}

std::uint16_t ZksLinkNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                          DocumentContext* context, TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition,
                                          std::uint32_t* flags)
{
    const std::int32_t code = request.Code();
    if (code == kReqClick) return LinkClick(*this, request, tagState, targetDocument_, targetName_);
    std::uint16_t answer = LinkNode::ApplyRequestAt(request, where, position, style, context, tagState, modified, a, outPosition, flags);
    // A delete that LinkNode answered with 1 but that leaves the link empty is answered with 0
    // instead.
    if (answer == 1 && (code == req::ReqCaretDelete || code == req::ReqDeleteRight || code == req::ReqDeleteLeft) && IsEmpty()) answer = 0;
    return answer;
}

void ZksLinkNode::PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                              void* extra)
{
    // Only a bit that is new in style converts the lists, math (2) before text (1): Argument() 1
    // with style 3 converts to math, Argument() 2 with style 3 to text.
    if (style != Argument()) {
        for (std::unique_ptr<Element>* part : {&partList1_, &partList2_}) {
            if (!*part) continue;
            std::unique_ptr<Element> replacement;
            if ((style & 2) && !(Argument() & 2)) (*part)->ConvertToMath(nullptr, replacement, false);
            else if ((style & 1) && !(Argument() & 1)) (*part)->ConvertToText(nullptr, replacement, false);
            // Without a replacement the present list stays in place.
            if (replacement) *part = std::move(replacement);
        }
    }
    LinkNode::PlaceOnLine(key, drawState, style, extent, line, extra);
}
