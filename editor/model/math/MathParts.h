// Helpers shared by the mathematics kinds with script-like parts
// (operators, scripts) and decorations: making and copying part lists,
// reading the "_" and "^" parts that follow a base or an operator, writing
// them back, and placing parts against a base box.
#pragma once

#include <cstdint>
#include <memory>

#include "Element.h"

class ByteBuffer;
class DocumentContext;
class ListNode;
class TextDrawState;
class TextRun;
struct TextWriterState;

namespace mathparts {

// The private codes of the limits words of an operator.
inline constexpr char16_t kLimitsAboveCode = 0xF6BC;
inline constexpr char16_t kLimitsBesideCode = 0xF6BD;
// The answer of ReadScriptParts after a reading error.
inline constexpr std::int32_t kScriptReadError = 0xFFFF;

std::unique_ptr<ListNode> NewPart(std::int32_t kind, std::uint16_t style, DocumentContext* context);
std::unique_ptr<ListNode> ClonePart(const ListNode* part, DocumentContext* context);

// Reads the parts after the current position: with allowLimits an
// optional limits word first (its answer 1 above and below, 2 beside),
// then any number of "_" and "^" parts, each one item (usually a braced
// group). Material for a part that exists already is appended to it.
// Answers the limits (0, 1, 2), or kScriptReadError when a part cannot be
// read; what was read stays.
std::int32_t ReadScriptParts(DocumentContext* context, std::uint16_t partStyle, TextRun& scanner, std::unique_ptr<ListNode>& lower,
                             std::unique_ptr<ListNode>& upper, bool allowLimits);

// Writes "_{lower}" and "^{upper}" for the parts that exist. In running
// text (inText) a part of one letter, digit or sign is written without braces,
// as such labels are written there ("first_set" inside a program package's
// bars): "_{s}et" is read the same but typeset otherwise by the package.
void WriteScriptParts(ByteBuffer& buffer, TextWriterState& state, ListNode* lower, ListNode* upper, bool inText = false);

// Reads one argument of a command into its part, as TeX takes it: a braced
// group or a command whole, and without braces one character ("\frac12"
// is a half, "\sqrt2x" the root of 2 times x). The read code of the part.
std::uint16_t ReadArgumentPart(ListNode& part, DocumentContext* context, std::uint16_t style, TextRun& scanner);

// A font metric of the drawing state's current font (0 without a facade).
std::int32_t FontMetric(TextDrawState* state, int id);

// Offsets (from the script's origin, y downwards) of the parts placed
// against a base box that ends at x = box.width: a subscript lowered, a
// superscript raised, both kept apart by four rule thicknesses. The box
// grows to hold them: its width by the wider part.
struct ScriptPlacement {
    DrawPoint lower;
    DrawPoint upper;
};
// italic is the italic correction of the base's last letter: as in TeX,
// the superscript stands that much further right, the subscript does not.
ScriptPlacement PlaceScripts(Extent& box, const Extent* lower, const Extent* upper, TextDrawState* state, std::int32_t italic = 0);

}  // namespace mathparts
