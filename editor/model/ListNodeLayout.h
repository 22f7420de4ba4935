// What the container layout asks of the mathematics layout: selecting the
// font of a node for the drawing state around measuring and drawing it. The
// line breaker, the container's drawing and the paragraph's document
// context (around line breaking and caret measuring) call it in pairs.
#pragma once

#include <cstdint>

class Element;
class TextDrawState;

class MathLayout {
public:
    // enter 1: makes the drawing state's font the one of the node's kind
    // and style (text or mathematics; script and scriptscript sizes for
    // the smaller mathematical styles). enter 0: returns the state to the
    // style's normal font. Nothing without a state.
    static void SelectNodeFont(Element* node, TextDrawState* state, std::uint16_t style, int enter);
};
