// MathNode: the runs a paragraph's content is divided into. One container
// class holds all four, told apart by kind:
//
//   57 TAGDRUN     text in a named text tag (the node holds the tag)
//   58 NOTAGSLIST  a list that carries no tags
//   59 MATH        a mathematics zone (an inline formula)
//   60 TEXT        text inside mathematics
//
// The run decides the mode (mathematics or text) of everything inside it.
// Bit 0 of the argument marks a mathematics zone written between dollar
// signs, bit 1 the mathematics style.
#pragma once

#include <cstdint>
#include <memory>

#include "KeptSourceForm.h"
#include "ListNode.h"
#include "TagRef.h"
#include "TextString.h"

class MathNode : public ListNode {
public:
    // Run modes of the constructors (and of the factory's seed code).
    enum RunMode : std::int32_t { kText = 1, kMath = 2, kTagged = 4, kNoTags = 8 };
    // Conversion modes of ConvertRun.
    enum ConvertMode : std::int32_t { kTakeOutMath = 0, kTakeOutText = 1, kDissolve = 2 };

    // Mode 1 makes a TEXT run, 2 MATH, 4 TAGDRUN, 8 NOTAGSLIST; any other
    // mode MATH. A tagged run gets a copy of the tag.
    MathNode(std::int32_t mode, std::uint16_t argument, const TagRef* tag = nullptr);
    ~MathNode() override;

    // The name the tag was read under when the document's tag store does
    // not know it (kept so that the run is written back as it was read).
    const TextString& TagName() const { return tagName_; }
    // The tag's name: from the tag store, else the name it was read under.
    TextString WrittenTagName() const;

    // Takes the run's children out into a new LIST (kind 27); the caller
    // puts it in the run's place. Mode 2 dissolves a tagged run or a
    // mathematics zone; mode 1 takes out the text runs of a mathematics
    // zone or tagged run, mode 0 the mathematics zones of a text run or
    // tagged run. Null when there is nothing to convert (the run is
    // unchanged). A position handed in is carried into the new list.
    std::unique_ptr<Element> ConvertRun(std::int32_t mode, DocumentContext* context, AttrChain* position);

    // ---- Element operations ----
    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    AttrChain* NewPosition(std::int32_t a) override;
    std::int32_t GetMode() override;
    // true: the text runs of a mathematics zone (the dissolving of a tagged
    // run); false: the mathematics zones of a text run or tagged run.
    std::unique_ptr<Element> ConvertGroup(bool toText, DocumentContext* context, AttrChain* position) override;
    std::int32_t SubKind() const override;
    bool IsSameKind(const Element* other) const override;
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    // The text a formula ($...$) was read from, written back in its place
    // while the formula writes what it wrote when read.
    void KeepSourceForm(std::string_view source);
    bool ReplaceRange(AttrChain* from, AttrChain* to, Element* list, DocumentContext* context) override;
    std::uint16_t MergeWith(Element* other, DocumentContext* context, std::int32_t flag, AttrChain** outPosition) override;
    std::unique_ptr<EngineRequest> MakeRequest(DocumentContext* context, AttrChain* position, std::int32_t a, std::int32_t b,
                                               std::int32_t c) override;
    bool ApplyRangeMode(OptionSlots& slots, AttrChain* start, AttrChain* end) override;
    bool ApplyPositionMode(OptionSlots& slots, AttrChain* position) override;
    bool ApplyLeafMode(OptionSlots& collector) override;
    TagRef* GetTag() const override;
    void SetTag(const TagRef* tag) override;

protected:
    MathNode(const MathNode& source, DocumentContext* context);

private:
    // Writes the whole run with its markers.
    void WriteWhole(ByteBuffer& buffer, TextWriterState& state);
    void WriteChildren(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end);
    std::unique_ptr<Element> Dissolve(DocumentContext* context);
    std::unique_ptr<Element> TakeOut(std::int32_t wantedKind, DocumentContext* context, AttrChain* position);

    std::unique_ptr<TagRef> tag_;
    TextString tagName_;
    std::unique_ptr<KeptSourceForm> kept_;
};

// Registers the run maker (TEXT, MATH and TAGDRUN runs) with the node
// factory; the list factory then makes runs of this class too.
void RegisterMathNodeMaker();
