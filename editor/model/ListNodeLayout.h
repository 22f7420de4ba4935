// What the container layout asks of the mathematics layout: selecting the
// font of a node for the drawing state around measuring and drawing it. The
// line breaker, the container's drawing and the paragraph's document
// context (around line breaking and caret measuring) call it in pairs.
#pragma once

#include <cstdint>
#include <string>

#include "DeviceMetrics.h"

class Element;
class ListNode;
class TextDrawState;
struct Extent;
struct DrawExtent;
struct DrawPoint;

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
    static void ClassSpacing(std::int32_t before, std::int32_t own, std::int32_t after, std::int32_t& spaceBefore, std::int32_t& spaceAfter,
                             std::uint16_t style, TextDrawState* state);
    // Whether mathematics sets the character in the italic of the run's
    // font: letters (Latin, Greek lower case, ...), whether they stand in a
    // word or are characters of their own; digits, signs, punctuation and
    // Greek capitals stay upright. Written in text/MathSpacing.cpp.
    static bool SlantedLetter(char16_t code);
    // The letters of a word under an alphabet that no face of the body has
    // (blackboard, calligraphic, fraktur): each one as the character of
    // that alphabet (UTF-16); true when such an alphabet is in force, and
    // then every character of the word is upright. Written in
    // text/MathSpacing.cpp.
    static bool AlphabetLetters(TextDrawState& state, const char16_t* chars, int count, std::u16string& out);
    // Characters in a font, measured and drawn at the point when one is
    // given: a mark drawn above after another one stands over it, a rule's
    // thickness above its ink (the font would set both at one height, the
    // second covering the first, where TeX raises each accent over the one
    // below). Written in text/MathSpacing.cpp.
    static DrawExtent StackedMarks(TextDrawState& state, int font, const char16_t* chars, int count, const DrawPoint* at);

    // ---- The shared layout of the mathematics nodes (math/MathLayoutRules.cpp) ----
    // Dimensions are numbered metrics of the current math font; points
    // answered by the placements are (x, raise): y grows upwards, a
    // negative raise lies below the baseline.

    // A metric of the drawing state's current font (0 without a state).
    static std::int32_t Metric(TextDrawState* state, int id);
    // Selects the font of a node for a style (enter) or the plain font of
    // the style (leave: pass the outer style).
    static void ScriptShift(Element* node, TextDrawState* state, std::uint16_t style, bool enter);
    // A subscript (with limits: a lower limit) below the base box, which
    // grows to hold it; the part must have been laid out for the key.
    static DrawPoint PlaceLower(bool limits, Extent& box, Element* node, TextDrawState* state, std::uint16_t style, std::int32_t kern,
                                bool simpleBase);
    // A superscript (with limits: an upper limit) above the base box.
    static DrawPoint PlaceUpper(bool limits, Extent& box, Element* node, TextDrawState* state, std::uint16_t style, bool simpleBase);
    // Both scripts at once, kept apart by TeX's gap rule.
    static void PlaceScripts(bool limits, Extent& box, Element* sub, Element* sup, TextDrawState* state, std::uint16_t style,
                             std::int32_t kern, DrawPoint& subAt, DrawPoint& supAt, bool simpleBase);
    // The spaces an atom of class cls puts before and after itself between
    // atoms of the classes prev and next (0 also for no neighbour; 10 a
    // fence, Open towards what follows and Close towards what precedes).
    static void AtomSpacing(std::int32_t prev, std::int32_t cls, std::int32_t next, std::int32_t& before, std::int32_t& after,
                            std::uint16_t style, TextDrawState* state);
    // One entry of TeX's table of spaces between atoms, as a width.
    static std::int32_t InterAtomSpace(std::int32_t left, std::int32_t right, TextDrawState* state, std::uint16_t style);
    // The shift of glyphs that a tag asks of text in mathematics (tag
    // property 5550 while 5633 is set), 0 otherwise.
    static std::int32_t MathAdjustment(TextDrawState* state);
};

// The style whose font a list's content is measured and drawn in: a
// smaller style for the parts that set their content smaller (numerators,
// denominators, scripts, labels, root indexes), else the list's own.
std::uint16_t ListFontStyle(const ListNode& list, std::uint16_t style);
