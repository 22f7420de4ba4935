// FormFieldNode (kind 10 WYR_INPUT): an inline input element of an HTML-like
// form in a paragraph: a check box, a text field, an image button, a text
// area, a radio button, a push button or a rich input field whose value is
// document markup. In native text it is one attribute tag behind the
// field's marker: {<INPUT TYPE="..." NAME="..." VALUE="..." ...>}. Every
// change of its data is reported to the document, which keeps its table
// of fields from these reports.
#pragma once

#include <cstdint>
#include <memory>

#include "Element.h"
#include "MarkupText.h"
#include "TagRef.h"
#include "TexDimension.h"

class ListNode;

// The attributes of a form field.
struct FormFieldData {
    TextString name;  // NAME
    TextString value;  // VALUE
    TextString source;  // SRC: the picture file of an image button
    TextString engineForm;  // the answer as the computation engine reads it
    std::uint8_t checked = 0;
    std::uint8_t grade = 0;
    std::uint8_t math = 0;
    std::int32_t type = 0;  // 4141-4147, 0 when the type text named none
    std::uint32_t size = 0;  // characters of a content field; 0 means 20

    // SRC from a file name; VALUE is emptied (nothing for an empty text).
    void SetSource(const TextString& text);
};

namespace formfield {
inline constexpr std::int32_t kCheckBox = 4141;
inline constexpr std::int32_t kTextField = 4142;
inline constexpr std::int32_t kImageButton = 4143;
inline constexpr std::int32_t kTextArea = 4144;
inline constexpr std::int32_t kRadioButton = 4145;
inline constexpr std::int32_t kPushButton = 4146;
inline constexpr std::int32_t kRichInput = 4147;
// The marker: the private code the node factory reads a field from.
inline constexpr char16_t kMarkerCode = 63257;

// The TYPE text of a kind, and the kind of a TYPE text (case ignored; 0
// for none).
TextString TypeText(std::int32_t type);
std::int32_t TypeFromText(const TextString& text);

// The attribute parser: an opening tag word, then keys, each alone or with
// "=" and a bare word, a quoted string or an empty quoted string, and ">".
// Pairs go to the head of the list (quotation marks removed from values);
// a text that breaks the grammar ends the list at the pairs read so far.
// False when the text broke the grammar.
bool ParseFieldAttributes(const TextString& text, AttributeList& out);
}  // namespace formfield

class FormFieldNode : public Element {
public:
    explicit FormFieldNode(std::uint16_t argument);
    FormFieldNode(DocumentContext* context, std::uint16_t argument, EngineRequest& request, TextDrawState* state);
    FormFieldNode(const FormFieldNode& other, DocumentContext* context);
    ~FormFieldNode() override;

    const FormFieldData* Data() const { return data_.get(); }
    ListNode* Content() const { return content_.get(); }
    bool HasContentKind() const;
    bool IsTextLike() const;
    virtual bool SetFromRequest(EngineRequest& request, DocumentContext* context, TextDrawState* state);

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    bool IsEmpty() const override;
    Element* BodyList() const override;
    Element* ChildAt(int index) override;
    int ChildCount() const override { return content_ ? 1 : 1; }
    std::uint16_t ChildStyle(std::uint16_t style) const override;
    std::int32_t RangeDepth(AttrChain* from, AttrChain* to) override;
    AttrChain* CreatePosition(std::int32_t atStart, std::int32_t a, std::int32_t b) override;
    bool PointOnNode(DrawPoint point, TextDrawState* state, AttrChain* position) override;
    // At a caret: a field with content hands the request to it; a point
    // inside the frame of one without answers its mode (11 in integer 6).
    std::uint32_t RequestAtPositionEx(PositionRequestBlock& block) override;
    FontHandleSet* AttachedFont() const override { return font_.get(); }
    DimenTriple* AttachedBox() const override { return box_.get(); }
    std::int32_t AttachedWidth(DeviceKey key) override;
    void SetAttachedFont(std::unique_ptr<FontHandleSet> font) override;
    void SetAttachedBox(std::unique_ptr<DimenTriple> box) override;
    std::int32_t AttachedMargin(TextDrawState* state) override;
    TagRef* GetTag() const override { return tag_.get(); }
    void SetTag(const TagRef* tag) override;
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;
    std::uint16_t AdjustRangeForRequest(EngineRequest& request, AttrChain** start, AttrChain** end) override;
    bool ApplyToRange(AttrChain* from, AttrChain* to, std::uint32_t* flags, Element** content, std::int32_t mode, DocumentContext* context,
                      TextDrawState* drawState, ClipRecord* clipRecord) override;
    std::unique_ptr<EngineRequest> MakeRequest(DocumentContext* context, AttrChain* position, std::int32_t a, std::int32_t b,
                                               std::int32_t c) override;
    std::uint32_t ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context) override;
    void PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                     void* extra) override;
    void Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room) override;
    bool ApplyRangeMode(OptionSlots& slots, AttrChain* start, AttrChain* end) override;
    bool ApplyPositionMode(OptionSlots& slots, AttrChain* position) override;
    AttrChain* PositionFromPoint(HitPoint& point, AttrChain* position, TextDrawState* state, std::int32_t a, std::int32_t b,
                                 std::int32_t& q, Extent* extent) override;
    // Places inside the content, measured from the field's left edge (the
    // content sits one inset in).
    void RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* start, AttrChain* end) override;
    bool PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin, PositionBoxResult& out,
                     TextDrawState* state, std::int32_t a, std::int32_t b) override;
    // Breaks only inside the content of a text area or rich input field.
    std::uint16_t PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                      AttrChain** before, AttrChain** after) override;

protected:
    std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const override;

private:
    // The content's whole text form (between dollar signs in mathematics).
    TextString ContentText() const;
    // VALUE follows the content after an edit; the document is told.
    void SyncValue(DocumentContext* context);
    // The VALUE shown by a text field or push button.
    TextString ShownText() const;
    void MakeContent(std::uint16_t argument, DocumentContext* context, TextRun* like);

    std::unique_ptr<FontHandleSet> font_;
    std::unique_ptr<DimenTriple> box_;
    std::unique_ptr<FormFieldData> data_;
    std::unique_ptr<ListNode> content_;
    std::unique_ptr<TagRef> tag_;
};
