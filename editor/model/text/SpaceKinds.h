// SpaceKind: what a space node keeps and does by its type. The base class
// serves the types that are only a width; the derived classes add a glue,
// a break penalty, a penalty with a glue, a page-break value, a character,
// a vertical glue or the three dimensions of a rule. They measure the space
// for a drawing context into its keyed record (a ListRecord: word 1 the
// justification share of a glue, word 2 the vertical amount, word 3 the
// negated depth of the line a vertical space was last added to), add it to
// the line the paragraph layout builds, and read and store its argument.
#pragma once

#include <cstdint>
#include <memory>

#include "EditorServices.h"
#include "DrawFacade.h"
#include "Element.h"
#include "TexDimension.h"

class SpaceNode;
class SpaceSpec;
class TextDrawState;
struct LineState;

// Flag bits of a space's keyed record.
enum SpaceRecordBits : std::uint16_t {
    kSpaceRecordMarked = 1,  // set by MarkRecord
    kSpaceRecordShowsMarks = 2,  // measured while marks are shown (or starred)
    kSpaceRecordDiscard = 4,  // discard request: the width counts as 0
    kSpaceRecordDiscardSeen = 8,  // the discard state at the last placing
};

// What measuring and drawing a space asks of the view beyond the facade:
// the view's width for a type, whether nonprinting marks are shown, the
// view's conversion of a tag amount, and the mark of a type. The view
// installs one; without it a space is as wide as the facade's metrics make
// it, no marks are shown and nothing but the leaders is drawn.
class SpaceViewServices {
public:
    virtual ~SpaceViewServices();
    virtual std::int32_t SpaceWidth(TextDrawState& state, std::int32_t type);
    virtual bool ShowsMarks(TextDrawState& state);
    virtual std::int32_t ViewCallC(TextDrawState& state, std::int32_t amount);
    virtual void DrawSpace(TextDrawState& state, DrawPoint pen, const Extent& extent, std::int32_t type);
};
// Installs the services (not owned; null goes back to the defaults).
SpaceViewServices& GetSpaceViewServices();

// The tag property that gives the vertical amount of types 31-33.
constexpr int kSpaceTagAmountProperty = 5635;

class SpaceKind {
public:
    SpaceKind() = default;
    virtual ~SpaceKind();

    // 1. A copy of the same class with all fields.
    virtual std::unique_ptr<SpaceKind> Clone() const;
    // 2. The extent the space takes on its line.
    virtual void Extent(::Extent& out, const KeyedRecord& record) const;
    // 3. The extent that is drawn.
    virtual void VisibleExtent(::Extent& out, const KeyedRecord& record) const;
    // 4. Adds the glue to the line's glue when any part is set.
    virtual bool AddGlueTo(TexGlue& lineGlue) const;
    // 5. The stretch component as the flag asks (0 pt otherwise).
    virtual void StretchComponent(TexDimension& out, std::int32_t flag) const;
    // 6. Back to the reset state; the record's extent zero, not valid.
    virtual void ResetRecord(KeyedRecord& record);
    // 7.
    virtual void MarkRecord(KeyedRecord& record);
    // 8. The stretch component takes the unit and the 16.16 value.
    virtual bool SetStretch(std::int32_t unit, std::int32_t value);
    // 9.
    virtual bool PrepareUnits(TextDrawState* drawState);
    // 10. A finite unit sets the natural component, an infinite one the
    //     stretch (the natural component becomes 0 pt).
    virtual bool SetNatural(std::int32_t unit, std::int32_t value);
    // 11, 12.
    virtual bool IsStarred() const;
    virtual bool SetStarred(std::uint8_t flag);
    // 13. Reads the argument text from position (advanced); false when the
    //     class takes no argument.
    virtual bool ParseArgument(const SpaceNode& node, const TextString& text, int& position);
    // 14. Adds the space to the line and repairs the line's edge measures.
    virtual void AccumulateLine(const SpaceNode& node, KeyedRecord& record, LineState& line, std::int32_t& edge, std::int32_t a,
                                std::int32_t b);
    // 15. Measures the space into the record.
    virtual void Measure(SpaceNode& node, KeyedRecord& record, TextDrawState& drawState, std::uint16_t argument, LineState* line);
    // 16.
    virtual bool FillWeight(std::int32_t& out) const;
    // 17, 18.
    virtual bool SetPenalty(std::int16_t value);
    virtual bool GetPenalty(std::int16_t& out) const;

    // The glue of the classes that have one (null otherwise).
    virtual const TexGlue* Glue() const { return nullptr; }

protected:
    // The common step of AccumulateLine.
    void AddToLineEdges(const KeyedRecord& record, LineState& line, std::int32_t& edge, std::int32_t a, std::int32_t b,
                        std::int32_t widthBefore) const;
    // The base measuring by type.
    void MeasureBase(const SpaceNode& node, KeyedRecord& record, TextDrawState& drawState, bool starred);
};

// The kinds that hold a glue of their own and a star: horizontal and
// vertical skips set, parse and add their glue the same way.
class GlueHolderKind : public SpaceKind {
public:
    bool AddGlueTo(TexGlue& lineGlue) const override;
    bool SetStretch(std::int32_t unit, std::int32_t value) override;
    bool SetNatural(std::int32_t unit, std::int32_t value) override;
    bool IsStarred() const override { return starred != 0; }
    bool SetStarred(std::uint8_t flag) override;
    bool ParseArgument(const SpaceNode& node, const TextString& text, int& position) override;
    const TexGlue* Glue() const override { return &glue; }

    TexGlue glue;
    std::uint8_t starred = 0;
};

class GlueSpaceKind : public GlueHolderKind {
public:
    // Made from settings (types 21, 23, 25, 26 read them).
    static std::unique_ptr<GlueSpaceKind> FromSpec(std::int32_t type, const SpaceSpec& spec);

    std::unique_ptr<SpaceKind> Clone() const override;
    void Extent(::Extent& out, const KeyedRecord& record) const override;
    void StretchComponent(TexDimension& out, std::int32_t flag) const override;
    void ResetRecord(KeyedRecord& record) override;
    void AccumulateLine(const SpaceNode& node, KeyedRecord& record, LineState& line, std::int32_t& edge, std::int32_t a,
                        std::int32_t b) override;
    void Measure(SpaceNode& node, KeyedRecord& record, TextDrawState& drawState, std::uint16_t argument, LineState* line) override;
    bool FillWeight(std::int32_t& out) const override;
};

class PenaltySpaceKind : public SpaceKind {
public:
    // 0 for 12 and 36, 10000 for 35, -10000 for every other type.
    static std::int16_t PenaltyForType(std::int32_t type);
    static std::unique_ptr<PenaltySpaceKind> FromSpec(std::int32_t type);

    std::unique_ptr<SpaceKind> Clone() const override;
    bool ParseArgument(const SpaceNode& node, const TextString& text, int& position) override;
    void Measure(SpaceNode& node, KeyedRecord& record, TextDrawState& drawState, std::uint16_t argument, LineState* line) override;
    bool SetPenalty(std::int16_t value) override;
    bool GetPenalty(std::int16_t& out) const override;

    std::int16_t penalty = 0;
};

class BreakSkipSpaceKind : public PenaltySpaceKind {
public:
    static std::unique_ptr<BreakSkipSpaceKind> FromSpec(std::int32_t type, const SpaceSpec& spec);

    std::unique_ptr<SpaceKind> Clone() const override;
    void Extent(::Extent& out, const KeyedRecord& record) const override;
    void VisibleExtent(::Extent& out, const KeyedRecord& record) const override;
    bool AddGlueTo(TexGlue& lineGlue) const override;
    void ResetRecord(KeyedRecord& record) override;
    bool SetStretch(std::int32_t unit, std::int32_t value) override;
    bool PrepareUnits(TextDrawState* drawState) override;
    bool SetNatural(std::int32_t unit, std::int32_t value) override;
    bool IsStarred() const override { return starred != 0; }
    bool SetStarred(std::uint8_t flag) override;
    bool ParseArgument(const SpaceNode& node, const TextString& text, int& position) override;
    void AccumulateLine(const SpaceNode& node, KeyedRecord& record, LineState& line, std::int32_t& edge, std::int32_t a,
                        std::int32_t b) override;
    void Measure(SpaceNode& node, KeyedRecord& record, TextDrawState& drawState, std::uint16_t argument, LineState* line) override;
    const TexGlue* Glue() const override { return &glue; }

    std::uint32_t word = 0;
    TexGlue glue;
    std::uint8_t starred = 0;
};

class PageBreakSpaceKind : public SpaceKind {
public:
    std::unique_ptr<SpaceKind> Clone() const override;
    void ResetRecord(KeyedRecord& record) override;
    void Measure(SpaceNode& node, KeyedRecord& record, TextDrawState& drawState, std::uint16_t argument, LineState* line) override;
    bool SetPenalty(std::int16_t value) override;

    std::uint16_t value = 0;
};

class CharSpaceKind : public SpaceKind {
public:
    std::unique_ptr<SpaceKind> Clone() const override;
    void ResetRecord(KeyedRecord& record) override;

    std::uint8_t character = '?';
};

class VerticalSpaceKind : public GlueHolderKind {
public:
    static std::unique_ptr<VerticalSpaceKind> FromSpec(std::int32_t type, const SpaceSpec& spec);

    std::unique_ptr<SpaceKind> Clone() const override;
    void Extent(::Extent& out, const KeyedRecord& record) const override;
    void VisibleExtent(::Extent& out, const KeyedRecord& record) const override;
    void StretchComponent(TexDimension& out, std::int32_t flag) const override;
    void ResetRecord(KeyedRecord& record) override;
    void AccumulateLine(const SpaceNode& node, KeyedRecord& record, LineState& line, std::int32_t& edge, std::int32_t a,
                        std::int32_t b) override;
    void Measure(SpaceNode& node, KeyedRecord& record, TextDrawState& drawState, std::uint16_t argument, LineState* line) override;

    std::uint32_t word = 0;
};

class RuleSpaceKind : public SpaceKind {
public:
    static std::unique_ptr<RuleSpaceKind> FromSpec(const SpaceSpec& spec);

    std::unique_ptr<SpaceKind> Clone() const override;
    void ResetRecord(KeyedRecord& record) override;
    bool PrepareUnits(TextDrawState* drawState) override;
    void Measure(SpaceNode& node, KeyedRecord& record, TextDrawState& drawState, std::uint16_t argument, LineState* line) override;
    // The ink of the rule for a drawing context, from the baseline: empty
    // (all zero) when its width or height is not positive, as TeX sets an
    // invisible strut then.
    DrawExtent Ink(TextDrawState& drawState) const;

    DimenValue height;
    DimenValue lift;
    DimenValue width;
};
