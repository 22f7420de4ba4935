// SpaceSpec: the plain settings record that carries a space between the
// document model and the user interface. The space dialogs and commands
// fill one, a request carries it to the node, the factory builds a space
// from one, and a space describes itself in one for its properties dialog.
//
// The dialogs know fewer types than the node: every horizontal space
// (explicit, fill, rule fill, dot fill) is type 17 here, told apart by
// isFill and leader; NodeType turns the record back into the node's type.
#pragma once

#include <cstdint>

#include "TextString.h"

class SpaceNode;

class SpaceSpec {
public:
    static constexpr std::int32_t kUnitFactor = 0x10000;  // 1.0 in 16.16

    // Type 0, empty texts, fillFactor 1.0, no star, no fill, no leader.
    SpaceSpec();

    // The settings of a space node.
    static SpaceSpec FromNode(const SpaceNode& node);

    // Stores a node type the way the dialogs see it (below 17, 17 for every
    // horizontal space, 1 for the types the dialogs do not offer).
    void SetType(std::int32_t newType);
    // The node type the record stands for.
    std::int32_t NodeType() const;
    // The record's type offers the star form.
    bool StarApplies() const;
    // The record describes a plain fill of 1.0 fill.
    bool IsFill() const;
    // The record's type carries settings.
    bool IsSpecialType() const;

    std::int32_t type = 0;
    TextString firstText;  // 21, 17: natural width; 34: the rule's width
    TextString secondText;  // 34: the rule's height
    TextString thirdText;  // 28, 39: natural amount; 34: the rule's lift
    std::int32_t fillFactor = kUnitFactor;
    std::uint8_t starred = 0;
    std::uint8_t isFill = 0;
    std::uint16_t leader = 0;  // 0 nothing, 1 a rule, 2 dots
};
