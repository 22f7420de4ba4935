/*
 * Keeps a TeX link as a command plus three target strings (url, category and name), with the
 * link's visible text held as list content. Reading takes the braced groups behind the command
 * apart into these fields, and writing puts them back in the same order, so both sides must agree
 * on which groups each command has. A properties request carries the same fields out and in, with
 * category and name joined by a dot. Reading and applying a request both end by rebuilding the
 * description that serves as key text. A click becomes a go-to-link request carrying the url and
 * the joined target.
 */
#include "text/TexLinkNode.h"

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "EngineRequest.h"
#include "NodeFactory.h"
#include "RequestRouting.h"
#include "TextRun.h"
#include "text/ObjectText.h"
#include "RequestCodes.h"

using namespace linkcode;

namespace {

constexpr std::int32_t kReqClick = req::ReqNodeAction121;
constexpr int kGoToLink = 61;

// A missing slot and a blank one both give empty text, so a request without slot 2 clears the url.
TextString RequestText(EngineRequest& request, int slot)
{
    TextString out;
    if (!request.GetTextString(slot, out)) return TextString();
    out.Trim();
    return out;
}

}  // namespace

// category is input as well as output: its old value settles where a target with several dots
// splits. With "a.b" passed in, "a.b.c" gives name "c" and leaves the category; with an empty one
// it gives "a" and "b.c".
void SplitTargetText(const TextString& text, TextString& category, TextString& name)
{
    const int i = text.Find('.');
    // No dot, or a dot in first place, means no category: ".x" is all name.
    if (i <= 0) {
        category.Empty();
        name = text;
        return;
    }
    const bool secondDot = text.Find('.', i + 1) >= 0;
    if (secondDot && !category.IsEmpty()) {
        const TextString prefix = category + ".";
        if (text.GetLength() > prefix.GetLength() && text.Left(prefix.GetLength()) == prefix) {
            name = text.Mid(prefix.GetLength());
            return;
        }
    }
    category = text.Left(i);
    name = text.Mid(i + 1);
}

// Each percent sign of the target is doubled: "a%20b" appears as "a%%20b".
TextString LinkDescription(const TextString& target)
{
    TextString out = objtext::UiText(4099, "Link to ");
    for (int i = 0; i < target.GetLength(); ++i) {
        out += target[i];
        if (target[i] == '%') out += '%';
    }
    return out;
}

// Answers 0 for other requests and 1 for every click, whether or not the link is followed.
std::uint16_t LinkClick(LinkNode& link, EngineRequest& request, TextDrawState* state, const TextString& document, const TextString& target)
{
    if (request.Code() != kReqClick) return 0;
    std::uint32_t px = 0, py = 0;
    // A click beside the link is used up without following it. Without coordinates or a draw state
    // there is no hit test, and the link is followed.
    if (request.GetWord(0, px) && request.GetWord(1, py) && state &&
        !link.PointOnNode(DrawPoint{static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)}, state, nullptr))
        return 1;
    EngineRequest go(req::ReqGoToLink, request.Context());
    go.SetTextString(0, document);
    go.SetTextString(1, target);
    go.SetInteger(2, kGoToLink);
    RouteRequest(go, false);
    return 1;
}

// ---- Life ----------------------------------------------------------------------------------------------

TexLinkNode::TexLinkNode(std::uint16_t argument) : LinkNode(kKindTexLink, argument) {}

TexLinkNode::TexLinkNode(DocumentContext* context, std::uint16_t argument, EngineRequest& request, TextDrawState* state)
    : LinkNode(kKindTexLink, argument)
{
    SetFromRequest(request, context, state);
}

TexLinkNode::TexLinkNode(const TexLinkNode& source, DocumentContext* context)
    : LinkNode(source, context), command_(source.command_), url_(source.url_), category_(source.category_), name_(source.name_)
{}

TexLinkNode::~TexLinkNode() = default;

std::unique_ptr<Element> TexLinkNode::Clone(DocumentContext* context) const
{
    return std::unique_ptr<Element>(new TexLinkNode(*this, context));
}

// The cast is unchecked, so other must be a TexLinkNode. The link text plays no part in the
// comparison.
bool TexLinkNode::SameTarget(const LinkNode& other) const
{
    const auto& link = static_cast<const TexLinkNode&>(other);
    return link.command_ == command_ && link.url_ == url_ && link.category_ == category_ && link.name_ == name_;
}

TextString TexLinkNode::TargetKey() const { return category_.IsEmpty() ? name_ : category_ + "." + name_; }

bool TexLinkNode::GetKeyText(TextString& out) const
{
    if (!description_) return false;
    out = *description_;
    return true;
}

// Must run after any change to url, category or name, since GetKeyText returns the stored text.
// Url "u", category "sec" and name "1" give "u#sec.1"; the "#" and the dot appear only between
// parts that exist.
void TexLinkNode::UpdateDescription()
{
    TextString target = url_;
    if (!url_.IsEmpty() && (!category_.IsEmpty() || !name_.IsEmpty())) target += "#";
    target += category_;
    if (!category_.IsEmpty() && !name_.IsEmpty()) target += ".";
    target += name_;
    description_ = std::make_unique<TextString>(LinkDescription(target));
}

// ---- Native text ---------------------------------------------------------------------------------------

std::uint16_t TexLinkNode::ReadContent(DocumentContext* context, std::uint16_t, TextRun* scanner)
{
    if (!scanner) return kReadMalformed;
    if (scanner->Token().kind == kTokCommand) command_ = scanner->Token().command;
    TextString group;
    // kHref is followed by url, name and text, kHyperref by url, category, name and text, other
    // commands by name and text. GetRangeText writes the same groups.
    const bool urlFirst = command_ == kHref || command_ == kHyperref;
    if (urlFirst && objtext::ReadBracedArgument(*scanner, group, true)) url_ = group;
    if (command_ == kHyperref && objtext::ReadBracedArgument(*scanner, group, true)) category_ = group;
    if (objtext::ReadBracedArgument(*scanner, group, urlFirst)) name_ = group;
    TextString text;
    // A link with no text shows its control word instead, cut to 64 characters, so that there is
    // something to see and click.
    if (!objtext::ReadBracedArgument(*scanner, text, false) || text.IsEmpty()) {
        text = objtext::ControlWordOf(static_cast<char16_t>(command_)).Left(64);
    }
    const std::uint16_t answer = ReadLinkText(text, context, scanner);
    UpdateDescription();
    return answer == kReadMalformed ? answer : static_cast<std::uint16_t>(0);
}

// With both range ends given, only the link's text is written, without command or target.
// Otherwise the whole link is written, and the command may first change for good to one that has
// groups for the fields in use.
int TexLinkNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end)
{
    if (start && end) return ListNode::GetRangeText(buffer, state, start, end);
    const std::uint32_t before = buffer.GetLength();
    if (command_ == kUnset) command_ = kHref;
    if (!url_.IsEmpty() && (command_ == kHrefToLabel || command_ == kHyperlink)) command_ = kHref;
    // Comes last because only kHyperref writes a category group; under any other command the
    // category would be lost.
    if (!category_.IsEmpty()) command_ = kHyperref;
    objtext::AppendControlWord(buffer, static_cast<char16_t>(command_));
    auto group = [&buffer](const TextString& text) {
        buffer.AppendByte('{');
        objtext::Append(buffer, text);
        buffer.AppendByte('}');
    };
    if (command_ == kHref || command_ == kHyperref) group(url_);
    if (command_ == kHyperref) group(category_);
    group(name_);
    buffer.AppendByte('{');
    if (Attached()) {
        // The attached font is the link's text; the reader takes it back.
        WriteAttachedText(buffer);
    } else if (!ListNode::IsEmpty()) {
        state.first = 0;
        ListNode::GetRangeText(buffer, state, nullptr, nullptr);
    }
    buffer.AppendByte('}');
    state.separator = 0;
    return static_cast<int>(buffer.GetLength() - before);
}

// ---- Requests ------------------------------------------------------------------------------------------

bool TexLinkNode::SetFromRequest(EngineRequest& request, DocumentContext* context, TextDrawState* state)
{
    void* content = nullptr;
    if (request.GetPointer(1, content)) ApplyAttachedAttributes(static_cast<Element*>(content), nullptr, state, context);
    url_ = RequestText(request, 2);
    const TextString target = RequestText(request, 3);
    std::int32_t c = kUnset;
    if (!request.GetInteger(4, c)) c = kUnset;
    // Undoes the swap in MakeRequest, which reports kHrefToLabel as kHyperref. The test needs the
    // new url but the old category, so it must stand between the two assignments. A link without
    // either keeps its short form, and a target "sec.1" then stays whole as the name.
    if ((command_ == kHrefToLabel || command_ == kUnset) && c == kHyperref && url_.IsEmpty() && category_.IsEmpty()) c = kHrefToLabel;
    command_ = c;
    if (c == kHyperref) {
        // category_ still holds the old value here, which lets an unchanged target split as
        // before.
        SplitTargetText(target, category_, name_);
    } else {
        category_.Empty();
        name_ = target;
    }
    UpdateDescription();
    return true;
}

std::unique_ptr<EngineRequest> TexLinkNode::MakeRequest(DocumentContext* context, AttrChain*, std::int32_t, std::int32_t, std::int32_t)
{
    auto request = std::make_unique<EngineRequest>(req::ReqTexLinkProperties, nullptr);
    request->SetOwnedPointer(1, ContentCopy(context));
    request->SetTextString(2, url_);
    request->SetTextString(3, TargetKey());
    // An unset command leaves slot 4 empty, which SetFromRequest reads back as kUnset.
    if (command_ != kUnset) request->SetInteger(4, command_ == kHrefToLabel ? kHyperref : command_);
    return request;
}

std::uint16_t TexLinkNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                          DocumentContext* context, TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition,
                                          std::uint32_t* flags)
{
    const std::int32_t code = request.Code();
    // Clicks are answered here and never reach LinkNode.
    if (code == kReqClick) return LinkClick(*this, request, tagState, url_, TargetKey());
    std::uint16_t answer = LinkNode::ApplyRequestAt(request, where, position, style, context, tagState, modified, a, outPosition, flags);
    // A delete that leaves the link empty answers 0 instead of 1, so the caller can tell it from
    // one that left text behind.
    if (answer == 1 && (code == req::ReqCaretDelete || code == req::ReqDeleteRight || code == req::ReqDeleteLeft) && IsEmpty()) answer = 0;
    return answer;
}
