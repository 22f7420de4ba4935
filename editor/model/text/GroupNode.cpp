/*
 * Reads and writes a braced run of children as one list node. The base list class does the reading
 * and writing of the children; the overrides here add the braces, set the scanner's sequence flag
 * around the read and narrow the end codes. MakeGroup, once registered for NodeClass::Group,
 * builds the node from a seed's style alone.
 */
#include "GroupNode.h"

#include "ByteBuffer.h"
#include "NodeFactory.h"
#include "TextRun.h"

namespace {

std::unique_ptr<Element> MakeGroup(NodeSeed& seed) { return std::make_unique<GroupNode>(seed.style); }

}  // namespace

GroupNode::GroupNode(std::uint16_t argument) : ListNode(kKindGroup, argument) {}

std::unique_ptr<Element> GroupNode::Clone(DocumentContext* context) const
{
    return std::unique_ptr<Element>(new GroupNode(*this, context));
}

std::uint16_t GroupNode::ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner)
{
    if (!scanner) return kReadMalformed;
    // The opening brace is the scanner's current token.
    if (scanner->Token().kind == kTokGroupOpen) scanner->Token().consumed = 1;
    // The flag belongs to the shared scanner and groups nest, so the caller's value is put back
    // after the children are read.
    const bool saved = ScannerReadsSequence(*scanner);
    SetScannerReadsSequence(*scanner, true);
    const std::uint16_t code = ListNode::ReadContent(context, style, scanner);
    SetScannerReadsSequence(*scanner, saved);
    return code == kReadOk || code == kReadGroupEnd ? code : static_cast<std::uint16_t>(kReadMalformed);
}

int GroupNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end)
{
    const std::uint32_t before = buffer.GetLength();
    if (start && end) {
        ListNode::GetRangeText(buffer, state, start, end);
    } else {
        buffer.AppendByte('{');
        if (PeekChildCount() > 0) ListNode::GetRangeText(buffer, state, nullptr, nullptr);
        buffer.AppendByte('}');
    }
    state.separator = 0;
    return static_cast<int>(buffer.GetLength() - before);
}

void RegisterGroupNodeMaker() { SetNodeMaker(NodeClass::Group, &MakeGroup); }
