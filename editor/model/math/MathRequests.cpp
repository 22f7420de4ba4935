/*
 * Supplies small steps for the editing requests of the mathematics structures: the style of their
 * parts, a part written in braces, a structure replaced by its part, and the typed apostrophe with
 * its prime node. The functions keep no state of their own.
 */
#include "math/MathRequests.h"

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "Element.h"
#include "ListNode.h"

namespace mathparts {

// Style 0 becomes 0x0302; 0x0501 lacks the mathematics bit, so its level is replaced and it
// becomes 0x0502.
std::uint16_t MathChildStyle(std::uint16_t style)
{
    const int m = style >> 8;
    const int level = (style & 2) ? (style & 0xFF) : 2;
    return static_cast<std::uint16_t>((m == 0 ? 3 : m) * 256 + level);
}

void WriteGroup(ByteBuffer& buffer, TextWriterState& state, ListNode* part)
{
    buffer.AppendByte('{');
    if (part && !part->IsEmpty()) {
        state.first = 0;
        part->GetRangeText(buffer, state, nullptr, nullptr);
    }
    buffer.AppendByte('}');
    state.separator = 0;
}

std::uint16_t DissolveInto(std::unique_ptr<ListNode> part, bool atEnd, AttrChain** outPosition)
{
    if (!part || !outPosition) return 0;
    part->SetRecordValueTree(0, 0, true);
    // The index is taken while the part is still owned here; release() then hands it to the new
    // chain.
    const int index = atEnd ? part->ChildCount() : 0;
    delete *outPosition;
    *outPosition = new AttrChain(part.release(), index);
    return mathreq::kReplaceByPart;
}

}  // namespace mathparts

#include "EngineRequest.h"
#include "NodeFactory.h"
#include "WordText.h"

namespace mathparts {

std::unique_ptr<Element> MakePrime(std::uint16_t style, DocumentContext* context)
{
    NodeMaker maker = GetNodeMaker(NodeClass::SpecChar);
    if (!maker) return nullptr;
    NodeSeed seed;
    seed.nodeClass = NodeClass::SpecChar;
    seed.style = style;
    seed.context = context;
    seed.chars[0] = 0x2032;
    seed.charCount = 1;
    return maker(seed);
}

bool TypesPrime(const EngineRequest& request)
{
    IdPair pair;
    if (!request.GetPair(0, pair)) return false;
    // The character pair is tested first because the other form needs slot 1 as well.
    if (pair.First() == 39 && pair.Second() == 0) return true;
    if (pair.First() != 8 || pair.Second() != 1) return false;
    char16_t text[4] = {};
    return request.GetWideString(1, text, 4) && text[0] == u'\'' && text[1] == 0;
}

}  // namespace mathparts
