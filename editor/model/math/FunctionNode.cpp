/*
 * Models a function name in a formula together with up to two script parts, covering reading,
 * writing, editing, matching, layout and drawing. A constructor or ReadContent settles the code
 * and name, and InitForCode derives from the code whether scripts are allowed and whether a suffix
 * may still follow. PlaceOnLine runs Layout into a record held per device key; drawing, hit
 * testing and the box queries only look that record up, and give up when there is none. Edits
 * therefore end by resetting the records through SetRecordValueTree, so that the next PlaceOnLine
 * measures again.
 */
#include "math/FunctionNode.h"

#include <algorithm>
#include <cstring>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DrawFacade.h"
#include "EngineRequest.h"
#include "LineLayout.h"
#include "ListNodeLayout.h"
#include "NodeFactory.h"
#include "RequestRouting.h"
#include "TextDrawState.h"
#include "TextRun.h"
#include "math/Delimiters.h"
#include "math/MathParts.h"
#include "math/MathRequests.h"
#include "math/OperatorRecord.h"
#include "math/PartPlaces.h"
#include "math/PartsNode.h"
#include "text/ObjectText.h"
#include "FontMetricIds.h"
#include "RequestCodes.h"

using namespace mathreq;

namespace {

// Address of the integer setting that ReadContent consults when the text gives neither scripts nor
// a limits word.
constexpr int kLimitsSection = 1027;
constexpr int kLimitsKey = 1030;

// The decoration of the var-limit names and whether it stands above.
char16_t DecorationOf(std::uint16_t code, bool& above)
{
    // 63226 and 63227 share one glyph, so this flag is all that tells the mark below the name from
    // the mark above it.
    above = code == 63227;
    switch (code) {
    case 63225: return 0xE09B;
    case 63226: return 0xE099;
    case 63227: return 0xE099;
    case 63228: return 0xE09A;
    // Layout and Draw test the result directly, so 0 means the name carries no decoration.
    default: return 0;
    }
}

std::u16string Widen(const TextString& text) { return objtext::Widen(text); }

void AppendName(ByteBuffer& buffer, const std::u16string& name)
{
    for (char16_t ch : name) AppendUtf8(buffer, ch);
}

}  // namespace

std::unique_ptr<KeyedRecord> FunctionRecord::Clone() const
{
    // The copy starts as a fresh record holding only the key, so a field added to FunctionRecord
    // has to be copied here as well.
    auto copy = std::make_unique<FunctionRecord>(key);
    copy->extent = extent;
    copy->flags = flags;
    copy->name = name;
    copy->nameX = nameX;
    copy->decorHalf = decorHalf;
    copy->subAt = subAt;
    copy->supAt = supAt;
    return copy;
}

// An empty result tells the caller to find the name elsewhere: the control word, the given name or
// the request's string. The last four codes share one text and differ only in what DecorationOf
// adds.
std::u16string FunctionNode::ShownName(std::uint16_t code)
{
    switch (code) {
    case 63207: return Widen(objtext::UiText(4091, "inj lim"));
    case 63211: return Widen(objtext::UiText(4092, "lim inf"));
    case 63212: return Widen(objtext::UiText(4093, "lim sup"));
    case 63218: return Widen(objtext::UiText(4094, "proj lim"));
    case 63225:
    case 63226:
    case 63227:
    case 63228: return Widen(objtext::UiText(4095, "lim"));
    default: return {};
    }
}

// Answers for the code alone. A node's own takesLimits_ can differ from this after a
// ReqModifyObject request.
bool FunctionNode::CodeTakesLimits(std::uint16_t code)
{
    OperatorRecord op;
    op.SetCharacter(code);
    return op.hasLimits != 0;
}

void FunctionNode::InitForCode(std::uint16_t code)
{
    // The operator record says which codes take limits and which four
    // (cos, cot, sin, tan) stay open for a suffix.
    OperatorRecord op;
    // Overwrites takesLimits_ with the table's value, so a caller that wants to keep the node's
    // own setting must save it first, as ReqModifyObject does.
    op.SetCharacter(code);
    code_ = code;
    suffix_ = op.integralLike != 0;
    takesLimits_ = op.hasLimits != 0;
}

FunctionNode::FunctionNode(std::uint16_t code, const TextString& commandText, std::uint16_t argument)
    : PartPairNode(kKindFunction, argument)
{
    InitForCode(code);
    name_ = ShownName(code);
    // Codes from kCustom up stay nameless here, because ReadContent takes their name from the text
    // that follows.
    if (name_.empty() && code < kCustom) {
        // The name shown is the function's control word.
        name_ = Widen(objtext::ControlWordOf(code));
        if (name_.empty()) name_ = Widen(commandText);
    }
}

FunctionNode::FunctionNode(std::uint16_t code, const std::u16string& name, std::int32_t limitsMode, std::uint16_t argument)
    : PartPairNode(kKindFunction, argument)
{
    InitForCode(code);
    name_ = ShownName(code);
    // The given name counts only when the code has no shown name of its own; a code of the lim
    // family ignores it.
    if (name_.empty()) name_ = name;
    // Keeps the mode within 0 to 2, so 5 becomes 2, and holds it at 0 for a function that takes no
    // limits.
    limitsMode_ = takesLimits_ ? std::clamp<std::int32_t>(limitsMode, 0, 2) : 0;
}

// prevClass_ and nextClass_ are not carried over. They start at -1 in the copy, so PlaceOnLine
// lays it out anew as soon as it is given other neighbour classes.
FunctionNode::FunctionNode(const FunctionNode& other, DocumentContext* context)
    : PartPairNode(other, context), name_(other.name_), takesLimits_(other.takesLimits_), limitsMode_(other.limitsMode_),
      code_(other.code_), suffix_(other.suffix_)
{}

std::unique_ptr<Element> FunctionNode::Clone(DocumentContext* context) const { return std::make_unique<FunctionNode>(*this, context); }

// The static casts in PlaceOnLine, Draw and the point and box queries rely on each record of this
// node being a FunctionRecord.
std::unique_ptr<KeyedRecord> FunctionNode::NewRecord(DeviceKey key) const { return std::make_unique<FunctionRecord>(key); }

std::uint16_t FunctionNode::ChildStyle(std::uint16_t style) const { return mathparts::MathChildStyle(style); }

bool FunctionNode::IsEmpty() const { return PartPairNode::IsEmpty(); }

AttrChain* FunctionNode::CreatePosition(std::int32_t atStart, std::int32_t a, std::int32_t b)
{
    // Without a script there is nowhere inside the function for a caret to stand, so the answer is
    // null.
    if (a || b || (!upper_ && !lower_)) return nullptr;
    return PartPairNode::CreatePosition(atStart, a, b);
}

// ---- Native text -------------------------------------------------------------------------------------------

std::uint16_t FunctionNode::ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner)
{
    if (!scanner) return kReadMalformed;
    // Named functions already got their name in the constructor; only custom codes read one here.
    if (code_ >= kCustom) {
        // The name follows: a braced group, or the letters up to the next
        // non-letter.
        TextString text;
        if (objtext::ReadBracedArgument(*scanner, text, false)) {
            name_ = Widen(text);
        } else {
            // Unbraced form: skip blanks, then take letters, with | 0x20 folding upper case to
            // lower for the test only. From "  Foo2" at position 0, first becomes 2 and at stops
            // at 5, so the name is "Foo" and the scanner goes on at the 2.
            const char* s = scanner->Text();
            int at = scanner->Position();
            while (s && at < scanner->Length() && s[at] == ' ') ++at;
            const int first = at;
            while (s && at < scanner->Length() && ((s[at] | 0x20) >= 'a' && (s[at] | 0x20) <= 'z')) ++at;
            // Also catches a null text, since neither loop then moves at.
            if (at == first) return kReadProblem;
            name_ = Widen(TextString(s + first, at - first));
            scanner->SetPosition(at);
        }
        // A braced group can be read successfully and still be empty; a custom function without a
        // name is refused.
        if (name_.empty()) return kReadProblem;
    }
    // The flags are derived again and old parts dropped, so nothing from an earlier state of the
    // node survives the read.
    InitForCode(code_);
    upper_.reset();
    lower_.reset();
    limitsMode_ = 0;
    // Scripts after a function without limits stay unread in the scanner.
    if (!takesLimits_) return kReadOk;
    const std::int32_t limits = mathparts::ReadScriptParts(context, ChildStyle(style), *scanner, lower_, upper_, true);
    if (limits == mathparts::kScriptReadError) return kReadMalformed;
    limitsMode_ = limits;
    // The setting applies only when the text says nothing at all. A script or a limits word makes
    // the text's own mode stand, even if that mode is 0.
    if (!upper_ && !lower_ && limits == 0) {
        std::int32_t setting = 0;
        if (GetNodeFactoryServices().GetIntSetting(kLimitsSection, kLimitsKey, setting))
            limitsMode_ = std::clamp<std::int32_t>(setting, 0, 2);
    }
    return kReadOk;
}

int FunctionNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end)
{
    // The return value is the number of bytes added, measured against this starting length.
    const std::uint32_t before = buffer.GetLength();
    // A range lying within one script writes just that script's text, without the function's
    // control word. Both ends must be in the same part and reach into it; otherwise the whole
    // function is written.
    if (takesLimits_ && start && end && start->Index() == end->Index() && start->Next() && end->Next()) {
        if (Element* part = PeekChild(start->Index())) part->GetRangeText(buffer, state, start->Next(), end->Next());
        return static_cast<int>(buffer.GetLength() - before);
    }
    objtext::AppendControlWord(buffer, code_);
    if (code_ >= kCustom) {
        // The braces match the first form ReadContent tries, so names with blanks or digits can be
        // read back, which the bare letter form could not do.
        buffer.AppendByte('{');
        AppendName(buffer, name_);
        buffer.AppendByte('}');
    }
    const bool scripts = takesLimits_ && (upper_ || lower_);
    // The blank keeps a following letter from being read as part of the control word. Custom names
    // end with their brace and do not need it.
    if (code_ < kCustom && !scripts) buffer.AppendByte(' ');
    if (scripts) {
        // Mode 0 has no word of its own. A mode is written only along with scripts, so a function
        // without them gets its mode from the setting when read again.
        if (limitsMode_ == 1) objtext::AppendControlWord(buffer, mathparts::kLimitsAboveCode);
        if (limitsMode_ == 2) objtext::AppendControlWord(buffer, mathparts::kLimitsBesideCode);
        mathparts::WriteScriptParts(buffer, state, lower_.get(), upper_.get());
    }
    state.separator = 0;
    return static_cast<int>(buffer.GetLength() - before);
}

// ---- Requests ----------------------------------------------------------------------------------------------

std::uint16_t FunctionNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                           DocumentContext* context, TextDrawState* tagState, bool* modified, int a,
                                           AttrChain** outPosition, std::uint32_t* flags)
{
    // The part holding the caret gets the request first; the function acts only on what the part
    // leaves unanswered with 0.
    if (where == 3) {
        const std::uint16_t answer = PassToPart(request, position, style, context, tagState, modified, a, outPosition, flags);
        if (answer) return answer;
    }
    bool changed = false;
    std::uint16_t answer = 0;
    const std::int32_t code = request.Code();
    // True only when the position really reaches into a part, which the cases below need before
    // they use its index.
    const bool inside = where == 3 && position && position->Next();
    IdPair pair;
    const bool hasPair = request.GetPair(0, pair);
    switch (code) {
    case req::ReqDeleteRight:
    case req::ReqDeleteLeft:
        if (inside && takesLimits_) {
            std::unique_ptr<ListNode>& part = position->Index() == 1 ? upper_ : lower_;
            // A part with content is kept and the request just counts as handled. Only an empty
            // part is removed, which puts the caret back on the function.
            if (part && !part->IsEmpty()) {
                answer = kHandled;
            } else {
                part.reset();
                // The rest of the chain pointed into the part just destroyed, so it must go too.
                position->DropNext();
                changed = true;
                answer = 5;
            }
        }
        break;
    case req::ReqInsertNode:
        if (inside) {
            // Inserting inside a part is the part's own business; what is left here is to pass on
            // one bit of flags as the answer.
            answer = flags ? static_cast<std::uint16_t>(*flags & 8) : 0;
            break;
        }
        if (!hasPair) break;
        if (where == 2 && takesLimits_ && pair.Second() == 1 && (pair.First() == 0 || pair.First() == 1)) {
            // A subscript or superscript typed after the name goes into
            // the function's own part.
            const int index = pair.First() == 0 ? 2 : 1;
            // Has to be asked before EnsurePart, after which the part exists in either case.
            // Entering an existing part changes nothing, so the records stay as they are.
            if (!PeekChild(index)) changed = true;
            ListNode* part = EnsurePart(index, context);
            if (outPosition) {
                auto* at = new AttrChain(this, index);
                at->SetNext(part->CreatePosition(0, 0, 0));
                // The caller's old chain is freed here, and the new one, leading from this
                // function into the part, becomes the caller's.
                delete *outPosition;
                *outPosition = at;
            }
            answer = kNewPosition;
        } else if (where == 2 && takesLimits_ && mathparts::TypesPrime(request)) {
            // A prime goes to the end of the superscript, which is made first if missing.
            ListNode* part = EnsurePart(1, context);
            if (std::unique_ptr<Element> prime = mathparts::MakePrime(part->ChildStyle(part->Argument()), context)) {
                // On success the part owns the prime, so the pointer lets go of it; on failure the
                // pointer still owns it and frees it.
                if (part->InsertChild(prime.get(), part->ChildCount() + 1, context)) prime.release();
            }
            // The part's own records are reset here, those of the function at the end through
            // changed.
            part->SetRecordValueTree(0, 0, false);
            changed = true;
            answer = kHandled;
        } else if (pair.Second() == 1 && pair.First() == 10) {
            std::int32_t value = 0;
            // A missing slot 1 counts the same as a zero one. changed stays false because suffix_
            // affects neither the text written nor the layout.
            if (where == 2 && flags && *flags == 0 && suffix_ && !(request.GetInteger(1, value) && value != 0)) {
                suffix_ = false;
                answer = kHandled;
            }
        } else if (pair.Second() == 0 && pair.First() == 32) {
            // The first blank only closes the suffix and is used up by that. A second one finds
            // suffix_ false and gets answer 0.
            if (flags && *flags == 0 && suffix_) {
                suffix_ = false;
                answer = kHandled;
            }
        } else if (pair.Second() == 0 && pair.First() == u'h' && where == 2 && suffix_) {
            // With "sin" open, h gives the name "sinh" and the next code up. This needs each
            // hyperbolic code to follow directly after its plain one.
            name_ += u'h';
            code_ = static_cast<std::uint16_t>(code_ + 1);
            suffix_ = false;
            changed = true;
            answer = kHandled;
        }
        break;
    case req::ReqModifyObject: {
        if (where != 2 || !hasPair || !(pair == IdPair(7, 1))) break;
        std::int32_t newCode = code_;
        const bool hasCode = request.GetInteger(2, newCode);
        // A custom function goes through here even with its code unchanged, since its name may be
        // what changed.
        if ((hasCode && newCode != code_) || code_ >= kCustom) {
            std::u16string name = ShownName(static_cast<std::uint16_t>(newCode));
            if (name.empty()) {
                // Without a usable name the request is refused before any member has been touched.
                const int size = request.SlotSize(1);
                if (size <= 0) return 0;
                std::string bytes(static_cast<size_t>(size), '\0');
                if (!request.GetString(1, bytes.data(), size)) return 0;
                // Cuts at the first zero byte, so a terminator counted in the slot size does not
                // end up in the name.
                name = Widen(TextString(bytes.data(), static_cast<int>(std::strlen(bytes.c_str()))));
                if (name.empty()) return 0;
            }
            name_ = name;
            // InitForCode would replace this flag by the table's value, but here slot 3 decides
            // about limits, whatever the code.
            const bool limits = takesLimits_;
            InitForCode(static_cast<std::uint16_t>(newCode));
            takesLimits_ = limits;
            changed = true;
        }
        std::int32_t mode = 0;
        // The presence of slot 3 turns limits on. Its absence takes them away together with both
        // scripts.
        if (request.GetInteger(3, mode)) {
            if (!takesLimits_ || mode != limitsMode_) changed = true;
            takesLimits_ = true;
            limitsMode_ = std::clamp<std::int32_t>(mode, 0, 2);
            answer = kHandled;
        } else if (takesLimits_) {
            upper_.reset();
            lower_.reset();
            takesLimits_ = false;
            limitsMode_ = 0;
            changed = true;
            // The scripts are gone, so a caret that stood in one of them has to come back to the
            // function.
            if (position) position->DropNext();
            answer = kNewPosition;
        } else {
            answer = kHandled;
        }
        break;
    }
    case req::ReqMoveUp:
    case req::ReqMoveDown: {
        if (!inside) break;
        const int from = position->Index();
        const int to = code == req::ReqMoveUp ? 1 : 2;
        // Already at the target or no part there: the request stays unanswered, and unlike
        // ReqNextField no part is created.
        if (from == to || !PeekChild(to)) break;
        // The inner chain belongs to the part being left, so it is dropped before the index
        // changes.
        position->DropNext();
        position->SetIndex(to);
        position->SetNext(PeekChild(to)->CreatePosition(1, 0, 0));
        answer = kHandled;
        break;
    }
    case req::ReqNextField:
    case req::ReqPreviousField: {
        if (!inside || !takesLimits_) break;
        // Swaps the two parts: 3 - 1 = 2 and 3 - 2 = 1.
        const int other = 3 - position->Index();
        if (!PeekChild(other)) changed = true;
        ListNode* part = EnsurePart(other, context);
        position->DropNext();
        position->SetIndex(other);
        position->SetNext(part->CreatePosition(1, 0, 0));
        answer = kHandled;
        break;
    }
    case req::ReqProperties:
        if (where != 2) break;
        if (std::unique_ptr<EngineRequest> made = MakeRequest(context, position, 0, 0, 0)) RouteRequest(*made, true);
        answer = kHandled;
        break;
    case req::ReqQueryObjectKind:
        AddToRequest(request, 0, 0, 0);
        // The slots are filled from either place, but only a caret inside a part ends the query
        // here.
        answer = where == 3 ? kHandled : 0;
        break;
    default: break;
    }
    // Shared end for the cases that set changed: the caller learns of the modification and the old
    // measurements are given up.
    if (changed) {
        if (modified) *modified = true;
        SetRecordValueTree(0, 0, false);
    }
    return answer;
}

std::unique_ptr<EngineRequest> FunctionNode::MakeRequest(DocumentContext*, AttrChain*, std::int32_t, std::int32_t, std::int32_t)
{
    auto request = std::make_unique<EngineRequest>(req::ReqFunctionProperties, nullptr);
    request->SetInteger(0, 1);
    ByteBuffer name;
    AppendName(name, name_);
    // An empty name can leave the buffer without data, so an empty string stands in for the null
    // pointer.
    request->SetString(1, name.GetData() ? name.GetData() : "", static_cast<int>(name.GetLength()));
    request->SetInteger(2, code_);
    // Slot 3 is left out for a function without limits, the same form in which ReqModifyObject
    // reads "no limits".
    if (takesLimits_) request->SetInteger(3, limitsMode_);
    return request;
}

bool FunctionNode::AddToRequest(EngineRequest& request, std::int32_t, std::int32_t, std::int32_t)
{
    // A request whose first two slots are already in use is left alone, so an earlier answer is
    // not overwritten.
    if (request.SlotType(0) != 0 || request.SlotType(1) != 0) return false;
    request.SetInteger(0, 7);
    ByteBuffer name;
    AppendName(name, name_);
    request.SetString(1, name.GetData() ? name.GetData() : "", static_cast<int>(name.GetLength()));
    request.SetInteger(2, code_);
    // 3 lies outside the modes 0 to 2 and marks a function that takes no limits.
    request.SetInteger(3, takesLimits_ ? limitsMode_ : 3);
    return true;
}

std::int32_t FunctionNode::FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain*, AttrChain*,
                                       AttrChain** outStart, AttrChain** outEnd, DocumentContext* context)
{
    auto* other = dynamic_cast<FunctionNode*>(pattern);
    if (!other || other->code_ != code_) return 0;
    // Custom functions share a code, so only the name tells them apart.
    if (code_ >= kCustom && other->name_ != name_) return 0;
    // The scripts pairwise: a part on one side only fails.
    for (int i = 1; i <= 2; ++i) {
        Element* mine = PeekChild(i);
        Element* theirs = other->PeekChild(i);
        if ((mine == nullptr) != (theirs == nullptr)) return 0;
        if (!mine) continue;
        AttrChain* s = nullptr;
        AttrChain* e = nullptr;
        // Only success counts here; the positions found inside the scripts are freed at once. The
        // match is always the whole function, and outStart and outEnd are left untouched.
        const std::int32_t r = mine->FindPattern(theirs, 0, flags, nullptr, nullptr, &s, &e, context);
        delete s;
        delete e;
        if (r == 0) return 0;
    }
    (void)mode;
    (void)outStart;
    (void)outEnd;
    return 2;
}

// ---- Layout and drawing ------------------------------------------------------------------------------------

bool FunctionNode::LimitsPlacement(std::uint16_t style) const
{
    // The high byte of the style decides only in mode 0: style 0x0100 gives m = 1 and so limits
    // below and above. Mode 1 places them there in any style, mode 2 in none.
    const int m = style >> 8;
    return limitsMode_ == 1 || (limitsMode_ != 2 && (m == 1 || m == 2));
}

void FunctionNode::Layout(FunctionRecord& record, TextDrawState* state, std::uint16_t style, void* extra)
{
    // The name is measured between this shift and its undoing below. Draw wraps its output in the
    // same pair, so the drawn name matches the measured one.
    MathLayout::ScriptShift(this, state, style, true);
    DrawExtent text{0, 0, 0};
    if (state && state->Facade()) {
        state->RealizeFont();
        state->Facade()->TextExtent(text, state->Key(), state->Font(), name_.data(), static_cast<int>(name_.size()));
    }
    MathLayout::ScriptShift(this, state, style, false);
    const Extent name{text.height, text.depth, text.width};
    bool above = false;
    record.decorHalf = 0;
    Extent box = name;
    if (const char16_t decoration = DecorationOf(code_, above)) {
        const Extent mark = mathdelim::Measure(state, decoration, name);
        // Half the mark's full height: a mark of height 5 and depth 1 gives 3. Draw uses it to
        // find the middle of the mark.
        record.decorHalf = (mark.height + mark.depth) / 2;
        // The box takes the decoration's room on its side.
        const std::int32_t room = mark.height + mark.depth + 2 * MathLayout::Metric(state, fontmetric::kRuleThickness);
        if (above) box.height += room;
        else box.depth += room;
    }
    // Keeps the bare name's size while box goes on growing; Draw and the hit tests need the name
    // without decoration and scripts.
    record.name = name;
    record.nameX = 0;
    record.subAt = record.supAt = {0, 0};
    if (takesLimits_ && (upper_ || lower_)) {
        const DeviceKey key = state ? state->Key() : record.key;
        // The parts are laid out before anything asks for their extents under this key.
        for (ListNode* part : {lower_.get(), upper_.get()}) {
            if (!part) continue;
            LineState line;
            line.Init();
            part->PlaceOnLine(key, state, ChildStyle(style), nullptr, &line, extra);
        }
        const bool limits = LimitsPlacement(style);
        if (limits) {
            Extent e;
            if (lower_) {
                lower_->GetExtent(e, key);
                // The script keeps at least the gap as distance. With a drop of 12 and a gap of 3,
                // a script of height 7 adds 5, while one of height 10 would add 2 and so gets 3.
                box.depth += std::max(MathLayout::Metric(state, fontmetric::kLowerLimitDrop) - e.height,
                                      MathLayout::Metric(state, fontmetric::kLowerLimitGap));
            }
            if (upper_) {
                upper_->GetExtent(e, key);
                box.height += std::max(MathLayout::Metric(state, fontmetric::kUpperLimitRise) - e.depth,
                                       MathLayout::Metric(state, fontmetric::kUpperLimitGap));
            }
        }
        if (upper_ && lower_) {
            MathLayout::PlaceScripts(limits, box, lower_.get(), upper_.get(), state, ChildStyle(style), 0, record.subAt, record.supAt,
                                     true);
        } else if (upper_) {
            record.supAt = MathLayout::PlaceUpper(limits, box, upper_.get(), state, ChildStyle(style), true);
        } else {
            record.subAt = MathLayout::PlaceLower(limits, box, lower_.get(), state, ChildStyle(style), 0, true);
        }
        if (limits) {
            Extent e;
            if (lower_) lower_->GetExtent(e, key);
            Extent u;
            if (upper_) upper_->GetExtent(u, key);
            // When a script is as wide as the whole box, the name is centred on it: a script of 30
            // over a name of 20 gives nameX 5. The lower script is tried first.
            if (lower_ && e.width == box.width) record.nameX = (e.width - name.width) / 2;
            else if (upper_ && u.width == box.width) record.nameX = (u.width - name.width) / 2;
        }
        // Added above and below whenever there is a script, whichever one it is and also when it
        // stands beside the name.
        const std::int32_t extra18 = MathLayout::Metric(state, fontmetric::kLimitClearance);
        box.height += extra18;
        box.depth += extra18;
    }
    std::int32_t before = 0, after = 0;
    // A neighbour class of -1, meaning not set yet, is passed as 0.
    MathLayout::AtomSpacing(prevClass_ < 0 ? 0 : prevClass_, 1, nextClass_ < 0 ? 0 : nextClass_, before, after, style, state);
    // Name and scripts move together by the leading space, so their places relative to each other
    // hold. With before 2, after 3 and a width of 20, the box becomes 25 wide and the name starts
    // at 2.
    record.nameX += before;
    record.subAt.x += before;
    record.supAt.x += before;
    box.width += before + after;
    record.SetExtent(box, 1);
}

void FunctionNode::PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                               void* extra)
{
    auto* record = static_cast<FunctionRecord*>(GetRecord(key));
    // On entry the extent carries the classes of the two neighbours. They must be read now,
    // because the same object is overwritten with the result at the end.
    const std::int32_t before = extent ? extent->code : 0;
    const std::int32_t after = extent ? static_cast<std::int32_t>(extent->reserved) : 0;
    // The spacing depends on style and neighbours, so a valid record is reused only if all three
    // are the same as at the last layout.
    if (record->valid && style == Argument() && before == prevClass_ && after == nextClass_) {
        if (line) line->AddWidth(record->extent.width);
    } else {
        SetArgument(style);
        prevClass_ = before;
        nextClass_ = after;
        Layout(*record, drawState, style, extra);
        SetRecordValueTree(key, 1, false);
        if (line) {
            line->useWidthB = 1;
            line->widthB = 0;
        }
    }
    if (extent) extent->Set(record->extent, 0, 1, 0);
}

void FunctionNode::Draw(TextDrawState* state, DrawPoint& origin, AttrChain*, std::int32_t& skip, std::int32_t& room)
{
    auto* record = static_cast<FunctionRecord*>(FindRecord(state ? state->Key() : 0));
    if (!record) return;
    MathLayout::ScriptShift(this, state, Argument(), true);
    if (state->Facade()) {
        state->RealizeFont();
        state->Facade()->DrawChars(state->Key(), state->Font(), {origin.x + record->nameX, origin.y}, name_.data(),
                                   static_cast<int>(name_.size()));
    }
    MathLayout::ScriptShift(this, state, Argument(), false);
    bool above = false;
    if (const char16_t decoration = DecorationOf(code_, above)) {
        const std::int32_t t = MathLayout::Metric(state, fontmetric::kRuleThickness);
        // Reaches exactly the edge of the box Layout reserved. With a name height of 10, a
        // thickness of 1 and decorHalf 3, the middle lies 15 above the baseline and the mark spans
        // 12 to 18, as 10 + 6 + 2 gives.
        const std::int32_t y = above ? origin.y - record->name.height - 2 * t - record->decorHalf
                                     : origin.y + record->name.depth + 2 * t + record->decorHalf;
        mathdelim::Draw(state, decoration, origin.x + record->nameX, y, record->decorHalf, record->name.width);
    }
    // The record stores raises, positive upwards, while DrawParts takes offsets that run down,
    // hence the changed signs.
    if (takesLimits_) { DrawParts(state, origin, {record->subAt.x, -record->subAt.y}, {record->supAt.x, -record->supAt.y}); }
    AdvancePen(origin, skip, room, record->extent.width);
}

// ---- Points, offsets and boxes -----------------------------------------------------------------------------

namespace {

// Part 1 (the superscript) at the superscript point, part 2 at the
// subscript point.
partplaces::PlaceOf PlacesOf(const FunctionRecord& record, ListNode* upper, ListNode* lower)
{
    // The returned function holds the record by reference and must not outlive it; the callers
    // here hand it straight to a partplaces call.
    return [&record, upper, lower](int index, DrawPoint& at) -> ListNode* {
        at = index == 1 ? record.supAt : record.subAt;
        return index == 1 ? upper : index == 2 ? lower : nullptr;
    };
}

}  // namespace

AttrChain* FunctionNode::PositionFromPoint(HitPoint& point, AttrChain*, TextDrawState* state, std::int32_t a, std::int32_t b,
                                           std::int32_t& q, Extent* extent)
{
    const auto* record = static_cast<const FunctionRecord*>(FindRecord(state ? state->Key() : 0));
    if (!record) return nullptr;
    const std::int32_t width = record->extent.width;
    const bool above = point.y > MathLayout::Metric(state, fontmetric::kMathAxis);
    int index = 0;
    if (takesLimits_) {
        if (LimitsPlacement(Argument())) {
            // With limits, each side of the axis belongs to its own script alone: a point above a
            // function that has only a lower script misses.
            if (upper_ && above) index = 1;
            else if (!above && lower_) index = 2;
        } else if (point.x >= record->nameX + record->name.width) {
            // Beside the name, a lone script takes the point on either side of the axis; only when
            // both exist does the axis choose.
            if (upper_ && (above || !lower_)) index = 1;
            else if (lower_) index = 2;
        }
    }
    if (index) return partplaces::HitPart(this, index, point, state, a, b, q, extent, PlacesOf(*record, Upper(), Lower()));
    partplaces::MissNode(point, width, q);
    return nullptr;
}

std::uint16_t FunctionNode::PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                                AttrChain** before, AttrChain** after)
{
    const auto* record = static_cast<const FunctionRecord*>(FindRecord(key));
    if (!record || !takesLimits_) return 0xFFFF;
    // Scripts above and below span the name, so offsets count from 0; beside it they begin where
    // the name ends.
    const std::int32_t from = LimitsPlacement(Argument()) ? 0 : record->nameX + record->name.width;
    // The function's script places are raises; the pair's offsets run
    // downwards.
    const DrawPoint lowerAt{record->subAt.x, -record->subAt.y};
    const DrawPoint upperAt{record->supAt.x, -record->supAt.y};
    return NearOffsetInParts(point, position, key, a, b, before, after, lowerAt, upperAt, from);
}

void FunctionNode::RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* from, AttrChain* to)
{
    // Cleared first, so that a missing record leaves a zero result instead of old values.
    out = OffsetPair{};
    const auto* record = static_cast<const FunctionRecord*>(FindRecord(state ? state->Key() : 0));
    if (!record) return;
    partplaces::RangeOffset(out, state, from, to, record->extent.width, PlacesOf(*record, Upper(), Lower()));
}

bool FunctionNode::PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin,
                               PositionBoxResult& out, TextDrawState* state, std::int32_t a, std::int32_t b)
{
    const auto* record = static_cast<const FunctionRecord*>(FindRecord(state ? state->Key() : 0));
    if (!record) return false;
    return partplaces::PositionBox(from, to, boxFrom, boxTo, origin, out, state, a, b, record->extent, PlacesOf(*record, Upper(), Lower()));
}

// ---- Taking over the scripts of a script node ----------------------------------------------------------------

namespace {

// Moves the children of from to the end of into; the index in into before
// the first moved child.
int AppendChildren(ListNode& into, ListNode& from, DocumentContext* context)
{
    // With 3 children in into and 2 in from, the seam is 3 and into ends up with 5.
    const int seam = into.ChildCount();
    while (from.ChildCount() > 0) {
        // Removal moves the rest up, so the next child is at index 1 again.
        Element* child = from.ChildAt(1);
        if (!child || !from.RemoveChild(1, false, false)) break;
        if (!into.InsertChild(child, into.ChildCount() + 1, context)) {
            // Between removal and insertion the child belongs to this loop, so a refused one is
            // freed here. The children not yet moved stay in from.
            delete child;
            break;
        }
    }
    return seam;
}

}  // namespace

bool FunctionNode::AttachScripts(Element* node, DocumentContext* context)
{
    auto* script = dynamic_cast<ScriptNode*>(node);
    // All checks come before the parts are taken, so a refused script node is left as it was.
    if (!takesLimits_ || !script || script->Kind() != kKindScript || script->IsEmpty()) return false;
    bool whole = false;
    std::unique_ptr<ListNode> upper = script->TakeUpper();
    std::unique_ptr<ListNode> lower = script->TakeLower();
    for (auto* pair : {&upper, &lower}) {
        std::unique_ptr<ListNode>& incoming = *pair;
        if (!incoming) continue;
        std::unique_ptr<ListNode>& mine = pair == &upper ? upper_ : lower_;
        if (mine) {
            // Only the children move; the emptied list is handed back to the script below and does
            // not count as taken over whole.
            AppendChildren(*mine, *incoming, context);
        } else {
            mine = std::move(incoming);
            whole = true;
        }
    }
    // What was appended leaves the script its emptied lists.
    script->SetParts(std::move(upper), std::move(lower));
    SetRecordValueTree(0, 0, false);
    return whole;
}

std::uint16_t FunctionNode::MergeWith(Element* other, DocumentContext* context, std::int32_t flag, AttrChain** outPosition)
{
    auto* script = dynamic_cast<ScriptNode*>(other);
    // Unlike AttachScripts this accepts an empty script node, and it does not give the emptied
    // lists back.
    if (flag != 0 || !takesLimits_ || !script || script->Kind() != kKindScript) return 0;
    std::unique_ptr<ListNode> upper = script->TakeUpper();
    std::unique_ptr<ListNode> lower = script->TakeLower();
    AttrChain* at = nullptr;
    // The superscript goes first, and only the first part found sets the caret.
    for (int index : {1, 2}) {
        std::unique_ptr<ListNode>& incoming = index == 1 ? upper : lower;
        if (!incoming) continue;
        std::unique_ptr<ListNode>& mine = index == 1 ? upper_ : lower_;
        // Stays 0 for a part taken over whole, which puts the caret at its front. Appending to a
        // part with 2 children puts it at 2, between old and new.
        int seam = 0;
        if (mine) {
            seam = AppendChildren(*mine, *incoming, context);
            incoming.reset();
        } else {
            mine = std::move(incoming);
        }
        if (outPosition && !at) {
            at = new AttrChain(this, index);
            at->SetNext(new AttrChain(mine.get(), seam));
        }
    }
    SetRecordValueTree(0, 0, false);
    if (outPosition) {
        // The old chain is replaced even when the script had no parts; the caller then gets null.
        delete *outPosition;
        *outPosition = at;
    }
    return 1;
}
