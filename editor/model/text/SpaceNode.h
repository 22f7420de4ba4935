// SpaceNode: every horizontal or vertical space, forced or forbidden break,
// discretionary hyphen, rule and fill in text or mathematics. The node
// holds its space type (0-42) and an owned SpaceKind that keeps the data
// the type needs and does the type-dependent measuring. Its kind is SPACE
// (11), or UBSPACE (12) for the unbreakable types, and follows the type
// when the type changes.
//
// Bits 0 and 1 of the argument's low byte select text forms and break
// behaviour (bit 1 is set in mathematics).
#pragma once

#include <cstdint>
#include <memory>

#include "Element.h"
#include "SpaceKinds.h"

class SpaceSpec;

class SpaceNode : public Element {
public:
    // Makes the type's SpaceKind; with a SpaceSpec it is built from it
    // (which stays the caller's), else the type's defaults are stored.
    SpaceNode(std::int32_t type, std::uint16_t argument, const SpaceSpec* spec = nullptr);
    SpaceNode(const SpaceNode& other);
    ~SpaceNode() override;

    std::int32_t Type() const { return type_; }
    const SpaceKind& GetSpaceKind() const { return *kind_; }
    SpaceKind& GetSpaceKind() { return *kind_; }

    // The settings request of the space: slot 1 the new type, slot 2 a
    // SpaceSpec pointer (read, never freed: the request keeps it). changes
    // gets 4 when a break type was replaced, else 1.
    virtual std::uint16_t ApplySpec(EngineRequest& request, std::int32_t a, std::int32_t* changes, std::int32_t b, std::int32_t c);
    virtual void SetStarred(std::uint8_t flag);

    void UpdateKind();
    bool IsBreakType() const;
    // A line break that fills the rest of its line (\\, \newline), as
    // TeX's \hfil\break: the line before it is not stretched.
    bool FillsLineBefore() const { return type_ == 37 || type_ == 39; }
    bool CanSkipOver() const;
    bool StaysAtLineEnd() const;
    void SetDefaults();
    void SetNoBreakCharacter(bool on) { noBreakCharacter_ = on && type_ == 2; }
    bool IsNoBreakCharacter() const { return noBreakCharacter_; }
    std::unique_ptr<SpaceKind> MakeDefaultKind() const;
    // Replaces the SpaceKind by one built from the SpaceSpec; nothing for null.
    void MakeKindFromSpec(const SpaceSpec* spec);
    void ResetRecords();
    // The justification class for a drawing state (records bit 2 of the
    // state's record as a side effect).
    std::uint16_t JustifyClassFor(TextDrawState* drawState);

    static bool IsUnbreakableType(std::int32_t type);
    static std::unique_ptr<SpaceKind> MakeKindForType(std::int32_t type);
    // The request code of MakeRequest for a type (0: none).
    static std::int32_t RequestCodeForType(std::int32_t type);

    // ---- Element operations ----
    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    void GetExtent(::Extent& out, DeviceKey key) override;
    void ContentExtent(::Extent& out, DeviceKey key) override;
    std::int32_t RecordValue(DeviceKey key) override;
    void AccumulateLine(DeviceKey key, LineState* line, std::int32_t x, AttrChain* from, AttrChain* to) override;
    void MarkRecord(DeviceKey key) override;
    void SetDiscarded(DeviceKey key, bool on) override;
    void GlueComponent(TexGlue& out, std::int32_t flag) override;
    bool AppendPlainText(ByteBuffer& buffer, PlainTextState& state, AttrChain* start, AttrChain* end) override;
    std::int32_t FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain* from, AttrChain* to, AttrChain** outStart,
                             AttrChain** outEnd, DocumentContext* context) override;
    std::int16_t BreakPenalty() override;
    std::int16_t PenaltyAfter() override;
    bool IsSpaceOrDisplayKind(std::int32_t a = 0) const override;
    std::int32_t GetMode() override;
    // a: not 0 when the drawing context shows nonprinting marks.
    std::uint16_t JustifyClass(std::int32_t a) override;
    bool IsWordKind(std::int32_t a = 0, std::int32_t b = 0) const override;
    bool IsDroppable() const override;
    std::int32_t SubKind() const override;
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    void Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room) override;
    void PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                     void* extra) override;
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;
    std::unique_ptr<EngineRequest> MakeRequest(DocumentContext* context, AttrChain* position, std::int32_t a, std::int32_t b,
                                               std::int32_t c) override;
    bool AddToRequest(EngineRequest& request, std::int32_t a, std::int32_t b, std::int32_t c) override;

protected:
    std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const override;

private:
    std::int32_t type_;
    std::unique_ptr<SpaceKind> kind_;
    // The space a forced line break adds below its line ("\\[2pt]", held
    // as "{2pt}" after the break's word), as read: written back the same.
    TextString lineSpace_;
    // A no-break space read as the character U+00A0 (not as a tie): written
    // back as the character, which the document's writer sets down in the
    // document's encoding.
    bool noBreakCharacter_ = false;
};

// Appends "\" and the character.
void AppendEscapedChar(ByteBuffer& buffer, char c);

// Registers the space maker with the node factory (blanks, space commands
// and space requests become SpaceNodes). Done once at start; may be called
// again.
void RegisterSpaceNodeMaker();
