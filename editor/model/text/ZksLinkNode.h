// ZksLinkNode (kind 35 ZKSLINK): the editor's cross-document link,
// \ZKSHYPERREF{text}{list1}{list2}{document}{name}.
#pragma once

#include "text/LinkNode.h"

// Holds a link whose target is a document and a name, with two further element lists beside the
// visible text that LinkNode keeps. A node made from the argument alone has no target until
// ReadContent or SetFromRequest fills it. The node owns its lists, and copies are made through
// Clone, which duplicates them.
class ZksLinkNode : public LinkNode {
public:
    explicit ZksLinkNode(std::uint16_t argument);
    ZksLinkNode(DocumentContext* context, std::uint16_t argument, EngineRequest& request, TextDrawState* state);
    ~ZksLinkNode() override;

    // The node keeps ownership, and the result is null when there is no list. SetFromRequest,
    // ReadContent and PlaceOnLine can replace the element, so the pointer must not be kept across
    // them.
    Element* PartList1() const { return partList1_.get(); }
    Element* PartList2() const { return partList2_.get(); }
    const TextString& TargetDocument() const { return targetDocument_; }
    const TextString& TargetName() const { return targetName_; }

    bool SetFromRequest(EngineRequest& request, DocumentContext* context, TextDrawState* state) override;
    void UpdateDescription() override;
    bool SameTarget(const LinkNode& other) const override;

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    bool GetKeyText(TextString& out) const override;
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    std::unique_ptr<EngineRequest> MakeRequest(DocumentContext* context, AttrChain* position, std::int32_t a, std::int32_t b,
                                               std::int32_t c) override;
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;
    void PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                     void* extra) override;

private:
    ZksLinkNode(const ZksLinkNode& source, DocumentContext* context);

    // Null stands for an empty group in the markup.
    std::unique_ptr<Element> partList1_;
    std::unique_ptr<Element> partList2_;
    TextString targetDocument_;
    TextString targetName_;
};
