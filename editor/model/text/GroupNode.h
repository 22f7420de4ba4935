// GroupNode: a brace group of the native text, "{" ... "}". The token
// reader makes one for an opening brace; a group that ends up with one
// child is replaced by that child, and a container that reads a group
// splices its children into itself, so groups rarely survive reading. One
// that does writes itself back between braces.
#pragma once

#include <cstdint>
#include <memory>

#include "ListNode.h"

class GroupNode : public ListNode {
public:
    explicit GroupNode(std::uint16_t argument);

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    // Reads up to the closing brace: 46 then; 0 as it comes; any other
    // end (the text ran out, a mathematics zone closed inside) is 47.
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    // With both range ends the range; otherwise "{", the children, "}".
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;

protected:
    GroupNode(const GroupNode& source, DocumentContext* context) : ListNode(source, context) {}
};

// Registers the group maker with the node factory.
void RegisterGroupNodeMaker();
