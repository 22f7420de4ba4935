// FunctionNode (kind 19 FUNCTION): a named function or operator (sin, log,
// lim ...) drawn upright; an Op atom. A function that takes limits owns its
// subscript (part 2) and superscript (part 1), set beside it or, in display
// style or on request, below and above it. Typing "h" right after cos, cot,
// sin or tan makes the hyperbolic form; a blank typed right after a name
// ends it. Native text: the function's control word (custom names with
// their name in braces), then for a function with limits an optional
// limits word and its scripts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "math/ScriptNode.h"

class FunctionRecord : public KeyedRecord {
public:
    explicit FunctionRecord(DeviceKey key) : KeyedRecord(key) {}
    std::unique_ptr<KeyedRecord> Clone() const override;
    Extent name;
    std::int32_t nameX = 0;
    std::int32_t decorHalf = 0;
    DrawPoint subAt;  // (x, raise)
    DrawPoint supAt;
};

class FunctionNode : public PartPairNode {
public:
    static constexpr std::uint16_t kFirstCode = 63191;
    static constexpr std::uint16_t kCustom = 63229;
    static constexpr std::uint16_t kCustomLimits = 63230;
    static constexpr std::uint16_t kCustomText = 63231;

    // Made by the text reader; the name and scripts are read by
    // ReadContent (the command's own text, for the named functions).
    FunctionNode(std::uint16_t code, const TextString& commandText, std::uint16_t argument);
    // Made from a request: the name given (or the table's), the limits mode.
    FunctionNode(std::uint16_t code, const std::u16string& name, std::int32_t limitsMode, std::uint16_t argument);
    FunctionNode(const FunctionNode& other, DocumentContext* context);

    std::uint16_t FunctionCode() const { return code_; }
    const std::u16string& Name() const { return name_; }
    bool TakesLimits() const { return takesLimits_; }
    std::int32_t LimitsMode() const { return limitsMode_; }
    bool SuffixOpen() const { return suffix_; }
    // The name shown for a code whose name is not its control word (the
    // lim family), else empty.
    static std::u16string ShownName(std::uint16_t code);
    static bool CodeTakesLimits(std::uint16_t code);

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    std::int32_t ItemValue(int) const override { return code_; }
    std::uint16_t ChildStyle(std::uint16_t style) const override;
    bool IsEmpty() const override;
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;
    std::unique_ptr<EngineRequest> MakeRequest(DocumentContext* context, AttrChain* position, std::int32_t a, std::int32_t b,
                                               std::int32_t c) override;
    bool AddToRequest(EngineRequest& request, std::int32_t a, std::int32_t b, std::int32_t c) override;
    AttrChain* CreatePosition(std::int32_t atStart, std::int32_t a, std::int32_t b) override;
    void PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                     void* extra) override;
    void Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room) override;
    std::int32_t FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain* from, AttrChain* to, AttrChain** outStart,
                             AttrChain** outEnd, DocumentContext* context) override;
    // Takes the parts of a non-empty script node: its material is appended
    // to a script this node has, a script it lacks is taken over whole.
    // True when a whole part was taken over. Only a function that takes
    // limits has scripts to give them.
    bool AttachScripts(Element* node, DocumentContext* context) override;
    // A script node that lands right after a function with limits joins
    // it (flag 0 only): answer 1, the caret (out position) at the seam in
    // the superscript, else the subscript.
    std::uint16_t MergeWith(Element* other, DocumentContext* context, std::int32_t flag, AttrChain** outPosition) override;
    // A point above the axis goes to the superscript, one below it to the
    // subscript (beside the name, a point over the name stays outside).
    AttrChain* PositionFromPoint(HitPoint& point, AttrChain* position, TextDrawState* state, std::int32_t a, std::int32_t b,
                                 std::int32_t& q, Extent* extent) override;
    // The positions near an offset come from the scripts: the one that
    // holds the position, else the one under the offset (the superscript
    // first); none over the name when the scripts stand beside it.
    std::uint16_t PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                      AttrChain** before, AttrChain** after) override;
    void RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* from, AttrChain* to) override;
    bool PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin, PositionBoxResult& out,
                     TextDrawState* state, std::int32_t a, std::int32_t b) override;

    void Layout(FunctionRecord& record, TextDrawState* state, std::uint16_t style, void* extra);

protected:
    std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const override;

private:
    void InitForCode(std::uint16_t code);
    bool LimitsPlacement(std::uint16_t style) const;

    std::u16string name_;
    std::int32_t prevClass_ = -1;
    std::int32_t nextClass_ = -1;
    bool takesLimits_ = false;
    std::int32_t limitsMode_ = 0;
    std::uint16_t code_ = kFirstCode;
    bool suffix_ = false;
};
