// Live positions: the carets and line marks that a paragraph's document
// context keeps are chains into its tree, and they do not follow edits by
// themselves. After a container of the paragraph changed, the code that
// changed it calls one of these so that every stored position either still
// names the same place or is dropped. A dropped line mark loses its
// position (its chain destroyed), so that its line is broken again. A caret
// belongs to a view and is never lost this way: where a mark would be
// dropped, the caret is pulled up to a boundary of the container (clamped
// to its children), or, when the container itself goes, to the level above
// it; only a caret whose top level is that container loses its position.
//
// A stored position "passes through" a container when one of its levels
// names that container; the rules below look at that level only.
#pragma once

#include <cstdint>

class DocumentContext;
class Element;

// Children were inserted (delta > 0) or removed (delta < 0) at boundary
// index of container. Nothing happens when delta is 0, without a context or
// when the container is not a paragraph kind (PARA, TAGDRUN, MATH).
// At the container's level, index k of a stored position:
// - k < index stays;
// - k == index: with dropDeeper a position that goes deeper is dropped;
//   otherwise it stays when k is 0, atEdge is clear, it goes deeper, or it
//   is a caret (not a line mark) at the top level at or beyond the root's
//   child count;
// - a removal (delta < 0) drops positions with index >= k + delta;
// - every other position moves by delta.
void ShiftLivePositions(Element* container, int index, int delta, DocumentContext* context, bool atEdge, bool dropDeeper);

// Children from..to of container were replaced and the ones behind moved by
// delta. At the container's level: k < from stays; from <= k <= to drops the
// position (k == 0 stays); k > to moves by delta, except that with drop a
// position is dropped when this level is not its top level or it goes
// deeper.
void ShiftLivePositionsInRange(Element* container, int from, int to, int delta, DocumentContext* context, bool drop);

// Only for a paragraph context (kind 2). With all, every stored position
// through the container is dropped (the container is about to go). Else,
// for index > 0: the reference is the latest stored position through the
// container that lies at or before the boundary index; every stored
// position whose level in the container is index (or index - 1 when index
// is at least 2) and that goes no deeper is dropped unless it lies after
// the reference. The answer is the handle last visited (carets are visited
// before line marks; 0 when none was).
int DropLivePositionsAt(Element* container, int index, DocumentContext* context, bool all);
