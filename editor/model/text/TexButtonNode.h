// TexButtonNode: an inline object of a paragraph that stands for a piece of
// LaTeX the editor does not render as text: a TeX button, a citation, a
// reference or label, a glossary entry, a footnote, a margin note, a custom
// note, a nocite, an HTML button, a logo, counted raw TeX (comments kept as
// written) and raw TeX held for a command the editor does not know. Which
// object a node is follows from its object code, a character of the
// editor's private range; on screen it is a labelled box, in native text
// its marker (the code's control word) followed by braced arguments.
//
// Kind 4 (TEXBUTTON). Index entries and notes derive from it.
#pragma once

#include <cstdint>
#include <memory>

#include "Element.h"
#include "TagRef.h"
#include "TexDimension.h"

class FontHandleSet;
class ListNode;

// Object codes.
namespace texobj {
inline constexpr char16_t kRawTex = 63122;
inline constexpr char16_t kCountedFirst = 63125;
inline constexpr char16_t kCountedSecond = 63126;
inline constexpr char16_t kCountedThird = 63127;
inline constexpr char16_t kButton = 63139;
inline constexpr char16_t kReference = 63145;
inline constexpr char16_t kCitation = 63146;
inline constexpr char16_t kIndexEntry = 63147;
inline constexpr char16_t kFootnote = 63153;
inline constexpr char16_t kMarginNote = 63154;
inline constexpr char16_t kCustomNote = 63155;
inline constexpr char16_t kLogoFirst = 63156;
inline constexpr char16_t kLogoLast = 63159;
inline constexpr char16_t kFieldWithExtra = 63161;
inline constexpr char16_t kField = 63162;
inline constexpr char16_t kNocite = 63163;
inline constexpr char16_t kHtmlButton = 63258;

// Label string ids (and, for the reference family, citations and nocites,
// the ids of their command words).
inline constexpr unsigned kIdUnknownCommand = 4048;
inline constexpr unsigned kIdNoGroup = 4157;
inline constexpr unsigned kIdCite = 4190;
inline constexpr unsigned kIdLabel = 4191;
inline constexpr unsigned kIdIndex = 4193;
inline constexpr unsigned kIdGlossary = 4194;
inline constexpr unsigned kIdRef = 4195;
inline constexpr unsigned kIdPageref = 4196;
inline constexpr unsigned kIdFootnote = 4197;
inline constexpr unsigned kIdMarginNote = 4198;
inline constexpr unsigned kIdCountedFirst = 4200;
inline constexpr unsigned kIdCountedSecond = 4201;
inline constexpr unsigned kIdNocite = 4203;
inline constexpr unsigned kIdLogoFirst = 4204;
inline constexpr unsigned kIdEmptyDisplay = 4385;
inline constexpr unsigned kIdRefStar = 4698;
inline constexpr unsigned kIdPagerefStar = 4699;
inline constexpr unsigned kIdAutoref = 4700;

// The label text of a string id (the resources' text, else a built-in one).
TextString LabelText(unsigned id);

// Raw TeX of a command the document defines asks its document what it
// prints: a report of this type to ContextDocument::OnContentChange with a
// KeptCommandQuestion as its item, answered 1 when the document filled in
// the printed text (plain text only: "[z]" for "\upto z." of
// \def\upto#1.{[#1]}, the arguments of an environment's beginning).
inline constexpr std::int32_t kKeptCommandQuestion = 4;
struct KeptCommandQuestion {
    TextString name;  // the kept command's name
    TextString kept;  // its TeX as written
    TextString printed;
    // In a formula: the document answers the call's expansion (formula),
    // which the view draws in the call's place, when it is more than plain
    // text (\vect{v} of \newcommand{\vect}[1]{\mathbf{#1}}: \mathbf{v}).
    bool inMath = false;
    TextString formula;
};

// What raw TeX stands for when the editor can show it although
// it keeps the TeX as written: another name of a character the character
// table names (\dots, \le, \to ...) shows that character, a sized
// delimiter (\bigl( ... \Biggr\}) its delimiter grown by its step (1 for
// \big, 2 \Big, 3 \bigg, 4 \Bigg), \not its slash over the character
// after it, and TeX that puts nothing on the page where it stands (a
// running head, a page style, a definition, a counter or length setting)
// a quiet mark. None set: shown as a field.
// A box of plain text (\hbox, \vbox, \mbox, with or without "to" or
// "spread" and a width) shows its text as TeX prints it; a boxed formula
// (\boxed{..}) its formula in a frame.
struct ShownForm {
    char16_t character = 0;
    char16_t delimiter = 0;  // a stretchy delimiter code (0xE080-0xE096)
    int step = 0;
    char16_t overlay = 0;  // drawn over the next character, of no width
    char16_t quietMark = 0;  // drawn small and grey
    TextString boxText;  // the text of a box, printed as text
    TextString framedFormula;  // the formula of \boxed, drawn framed
    bool Shown() const
    {
        return character != 0 || delimiter != 0 || overlay != 0 || quietMark != 0 || !boxText.IsEmpty() || !framedFormula.IsEmpty();
    }
};
ShownForm ShownFormOf(const TextString& tex);
// Whether kept TeX holds only comments (each line blank or a "%" line).
bool IsOnlyComments(const TextString& tex);
// How a citation reads on the typeset page when its number is not known:
// its keys in brackets, with the note after them ("[knuth84, p. 5]").
TextString CitationText(const TextString& keys, const TextString& note);
// The command word of a string id of the reference family, citations and
// nocites ("ref", "cite" ...); empty for other ids.
const char* CommandWordOf(unsigned id);
// The id of a command word; 0 when it is none of the nine.
unsigned IdOfCommandWord(const TextString& word);
}  // namespace texobj

class TexButtonNode : public Element {
public:
    // Made by the token reader for an object code; the rest is read by
    // ReadContent. Logos take their name from their label string.
    TexButtonNode(std::int32_t code, std::uint16_t argument);
    // Made for a command the editor does not know (raw TeX, string 4048).
    explicit TexButtonNode(std::uint16_t argument);
    // Made from an insert request of structure type 12.
    TexButtonNode(DocumentContext* context, std::uint16_t argument, EngineRequest& request);
    TexButtonNode(const TexButtonNode& other);
    ~TexButtonNode() override;

    std::int32_t Code() const { return code_; }
    unsigned StringId() const { return stringId_; }
    const TextString& Name() const { return name_; }
    const TextString& Option() const { return option_; }
    const TextString& Body() const { return body_; }
    const TextString& Extra() const { return extra_; }
    const TextString& Display() const { return display_; }
    std::int32_t Number() const { return number_; }
    Element* NoteOptions() const { return noteOptions_.get(); }
    bool OwnAppearance() const { return ownAppearance_ != 0; }

    bool IsLabel() const;
    bool IsPageReference() const;
    bool IsReferenceFamily() const { return code_ == texobj::kReference; }
    bool IsNote() const { return code_ >= texobj::kFootnote && code_ <= texobj::kCustomNote; }
    bool IsLogo() const { return code_ >= texobj::kLogoFirst && code_ <= texobj::kLogoLast; }
    // A logo or verbatim text: drawn as the text TeX prints, not as a
    // framed label.
    bool ShowsPrintedText() const;
    // Inline verbatim text (\verb, \verb*).
    // The text drawn for the object (its label, or the verbatim text as
    // printed).
    std::u16string ShownText() const;
    bool IsVerbatimText() const { return code_ == texobj::kCountedSecond || code_ == texobj::kCountedThird; }
    // In mathematics \not is a relation of no width: the relation it
    // negates follows it with no space between, so its slash falls on it.
    std::int32_t AtomClass() const override;
    bool IsCounted() const { return code_ >= texobj::kCountedFirst && code_ <= texobj::kCountedThird; }
    // The body trimmed for a label, else empty.
    TextString LabelKey() const;
    // The label a reference that prints a number refers to (\ref, \ref*,
    // and \eqref kept as written, which prints it in parentheses); empty
    // for any other object.
    TextString CountedReferenceKey(bool* parenthesised = nullptr) const;
    // The number the document's count gives that label ("2.1", "3a"), shown
    // in the field in place of the command and its key; empty when the
    // label is not known or numbers nothing. True when it changed (the
    // object must be measured again).
    bool SetCountedNumber(const TextString& number);
    const TextString& CountedNumber() const { return counted_; }

    // ---- Own operations ----
    virtual void ClearBody();
    virtual void SetBody(const TextString& text);
    // Measures the object into the record (PlaceOnLine calls it).
    virtual void MeasureObject(TextDrawState& state, KeyedRecord& record);
    virtual bool UsesPlainStyle(TextDrawState* state) const;

    // ---- Element operations ----
    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;
    bool PointOnNode(DrawPoint point, TextDrawState* state, AttrChain* position) override;
    // A point over an object inserted whole, at a caret, answers its mode
    // (11 in integer 6) and its key text (string 9).
    std::uint32_t RequestAtPositionEx(PositionRequestBlock& block) override;
    std::uint16_t AdjustRangeForRequest(EngineRequest& request, AttrChain** start, AttrChain** end) override;
    FontHandleSet* AttachedFont() const override { return font_.get(); }
    DimenTriple* AttachedBox() const override { return box_.get(); }
    std::int32_t AttachedWidth(DeviceKey key) override;
    std::int32_t SubKind() const override { return code_; }
    TagRef* GetTag() const override { return tag_.get(); }
    void SetTag(const TagRef* tag) override;
    bool GetKeyText(TextString& out) const override;
    bool InsertsWhole() const override;
    std::uint32_t ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context) override;
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    void Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room) override;
    std::unique_ptr<EngineRequest> MakeRequest(DocumentContext* context, AttrChain* position, std::int32_t a, std::int32_t b,
                                               std::int32_t c) override;
    void PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                     void* extra) override;
    void SetAttachedFont(std::unique_ptr<FontHandleSet> font) override;
    void SetAttachedBox(std::unique_ptr<DimenTriple> box) override;
    std::int32_t AttachedMargin(TextDrawState* state) override;
    bool AddToRequest(EngineRequest& request, std::int32_t a, std::int32_t b, std::int32_t c) override;
    bool SetContentFrom(Element* list, DocumentContext* context) override;
    bool ApplyRangeMode(OptionSlots& slots, AttrChain* start, AttrChain* end) override;
    bool ApplyPositionMode(OptionSlots& slots, AttrChain* position) override;
    void SetRecordValueTree(DeviceKey key, std::uint8_t valid, bool deep) override;
    AttrChain* PositionFromPoint(HitPoint& point, AttrChain* position, TextDrawState* state, std::int32_t a, std::int32_t b,
                                 std::int32_t& q, Extent* extent) override;
    std::int32_t FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain* from, AttrChain* to, AttrChain** outStart,
                             AttrChain** outEnd, DocumentContext* context) override;

protected:
    std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const override;
    // The record value (width) of the key, 0 without a record.
    std::int32_t Width(DeviceKey key) const;
    // Applies an insert request of structure type 12 in place; true when
    // something changed.
    bool ApplyProperties(EngineRequest& request, DocumentContext* context);
    // Reads the groups behind the marker (the reading of every object but
    // the unknown command); the read code.
    std::uint16_t ReadObject(DocumentContext* context, TextRun& scanner);
    // Asks the document what kept raw TeX of a command of its own prints
    // (printed_); nothing for other objects or without a document.
    void LearnPrintedText(DocumentContext* context);
    static TextString TakeCommandArguments(TextRun& scanner, const TextString& command);
    // Writes the object's groups behind its marker (not for logos).
    void WriteObject(ByteBuffer& buffer, TextWriterState& state);

    TextString name_;
    TextString option_;
    TextString body_;
    std::int32_t code_ = texobj::kRawTex;
    unsigned stringId_ = 0;
    std::int32_t number_ = 0;
    TextString extra_;
    std::unique_ptr<FontHandleSet> font_;
    std::unique_ptr<DimenTriple> box_;
    std::uint8_t ownAppearance_ = 0;
    std::unique_ptr<TagRef> tag_;
    TextString display_;
    std::unique_ptr<Element> noteOptions_;
    // Raw TeX the view shows by its meaning (set when measured).
    texobj::ShownForm shown_;
    // What raw TeX of a command the document defines prints, when that is
    // plain text (a macro call kept as written: "[z]" for "\upto z."); shown
    // in place of a field, the TeX written back as it stands.
    TextString printed_;
    // The number of the label a reference refers to, by the document's
    // count (see SetCountedNumber).
    TextString counted_;
    // What kept raw TeX of a command the document defines stands for in a
    // formula, when that is more than plain text: its expansion, drawn as a
    // formula in its place (framed_ holds it read), the TeX written back as
    // it stands.
    TextString formula_;
    bool inMath_ = false;  // read inside a formula
    bool drawsFormula_ = false;  // framed_ is drawn (a boxed formula or formula_)
    // What a boxed formula shows: the formula read into nodes inside a
    // frame, made when the object is measured (the TeX stays the object's).
    std::unique_ptr<ListNode> framed_;
    // The class of the item before, as last laid out (spaces \not).
    std::int32_t previousClass_ = 0;
};
