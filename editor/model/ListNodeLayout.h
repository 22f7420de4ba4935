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
    // The vertical raise that the drawing state's current tag asks for
    // (0 without a state or tag).
    static std::int32_t TagRaise(TextDrawState* state);
    // The spacing of mathematics between classes: the space to put before
    // and after an item of class own between neighbours of the classes
    // before and after (8: no neighbour); both 0 when none. Written in
    // text/MathSpacing.cpp.
    static void ClassSpacing(std::int32_t before, std::int32_t own, std::int32_t after, std::int32_t& spaceBefore,
                             std::int32_t& spaceAfter, std::uint16_t style, TextDrawState* state);
};
