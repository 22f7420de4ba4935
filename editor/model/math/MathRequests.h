// The answers of the mathematics structures to editing requests (the
// requests themselves are named in RequestCodes.h) and the small steps they
// share: the style their parts take, a part written as a braced group, and
// a structure dissolved into its part's content.
#pragma once

#include <cstdint>
#include <memory>

class AttrChain;
class ByteBuffer;
class DocumentContext;
class Element;
class EngineRequest;
class ListNode;
struct TextWriterState;

namespace mathreq {

// Answers of the editing requests.
inline constexpr std::uint16_t kHandled = 1;
inline constexpr std::uint16_t kNewPosition = 9;
inline constexpr std::uint16_t kReplaceByPart = 32;

}  // namespace mathreq

namespace mathparts {

// The style of the parts of a structure in mathematics: the style's
// mathematical style (text style when it has none) with the mathematics
// level.
std::uint16_t MathChildStyle(std::uint16_t style);

// "{", the part's text (nothing for a missing or empty part), "}".
void WriteGroup(ByteBuffer& buffer, TextWriterState& state, ListNode* part);

// Hands a part out of its structure so that the container puts its
// content in the structure's place: a position into the part (at its
// start or end) goes to outPosition, which then owns the part. The answer
// is 32, or 0 (nothing moved) without a part or an out position.
std::uint16_t DissolveInto(std::unique_ptr<ListNode> part, bool atEnd, AttrChain** outPosition);

}  // namespace mathparts

namespace mathparts {

// A prime (U+2032) as a special-character node of the style, or null when
// the special-character kind is not registered.
std::unique_ptr<Element> MakePrime(std::uint16_t style, DocumentContext* context);

// Whether the request types an apostrophe: pair (1, 8) with the wide text
// "'" in slot 1, or the character pair (39, 0).
bool TypesPrime(const EngineRequest& request);

}  // namespace mathparts
