// AttrChain: a place in the document tree (a caret, a selection end, the
// start of a line). A position is a chain of levels; each level names a node
// and a boundary between two of its children (0 = before the first child,
// ChildCount = after the last). When a level has a sub-position, that
// sub-position lies inside child number `index` (1-based) of the level's
// node, one level further down.
//
// Ownership: a level owns its sub-position; deleting the top level deletes
// the whole chain. Nodes are never owned. The back pointer names the owner
// of a level (the level above it, or the record that holds a top level) and
// is informational only.
//
// Positions do not follow edits by themselves: a position may name nodes
// that have been freed once the tree changed, and must not be used then.
#pragma once

#include <cstdint>
#include <memory>

#include "DeviceMetrics.h"
#include "TextString.h"

class ByteBuffer;
class Element;
class SpanEditorState;
struct Extent;
struct TagRef;

// The answers of AttrChain::Compare.
enum PositionOrder : int {
    kPositionUnrelated = 0,  // a null position, or different nodes at a level compared
    kPositionAfter = 1,  // a lies after b
    kPositionBefore = 2,  // a lies before b
    kPositionEqual = 3,
};

// The zone flags of AttrChain::ContextFlags.
enum PositionZoneFlag : std::uint32_t {
    kZoneText = 1,  // inside a TEXT run
    kZoneMath = 2,  // inside a MATH zone
    kZoneTaggedRun = 4,  // inside a TAGDRUN
    kZoneMathNode = 8,  // inside a mathematics node
};

class AttrChain {
public:
    // A level on node at index, with no sub-position and no back pointer.
    AttrChain(Element* node, std::int32_t index);
    // Destroys the sub-position chain (level by level, without recursion),
    // then this level.
    virtual ~AttrChain();
    AttrChain(const AttrChain&) = delete;
    AttrChain& operator=(const AttrChain&) = delete;

    // The first three operations of the table: the first answers 0; the
    // other two are handed down the chain and answer false and 0 at the
    // deepest level. No class gives them a meaning.
    virtual std::int32_t LevelCode() const;
    virtual bool ForwardPair(std::intptr_t a, std::intptr_t b);
    virtual std::int32_t ForwardValue(std::uint16_t value);

    Element* Node() const { return node_; }
    void SetNode(Element* node) { node_ = node; }
    std::int32_t Index() const { return index_; }
    void SetIndex(std::int32_t index) { index_ = index; }
    AttrChain* Next() const { return next_.get(); }
    void* Back() const { return back_; }
    void SetBack(void* back) { back_ = back; }

    // ---- Building and copying ----

    // Makes sub the sub-position (taking ownership) and points its back
    // pointer at this level; returns sub. A former sub-position other than
    // sub is destroyed.
    AttrChain* SetNext(AttrChain* sub);
    // Gives up the sub-position to the caller (its back pointer cleared).
    AttrChain* TakeNext();
    // Destroys the sub-position, if any.
    void DropNext();
    // Puts the position at index of node with sub (owned) below it: a new
    // level when the position is null, else its level moved to the index
    // and its former sub-position destroyed.
    static void Enter(AttrChain*& position, Element* node, std::int32_t index, AttrChain* sub);

    // A deep copy of the chain from this level down (node and index of
    // every level; back pointers of the copied sub-levels set). Owned by
    // the caller.
    AttrChain* Clone() const;
    // Static form: null for a null chain.
    static AttrChain* Clone(const AttrChain* chain);

    // Node and index from source. With move, or when the source has no
    // sub-position, this level's sub-position is replaced by the source's
    // (which the source gives up), and with move the source level itself is
    // destroyed. Otherwise the source's sub-position is copied into this
    // level's (assigned level by level where one exists, cloned where not).
    // Returns this level's sub-position. A null source, this level itself,
    // or a source whose chain holds this level changes nothing.
    AttrChain* Assign(AttrChain* source, bool move);

    // The number of levels.
    int Depth() const;
    // The deepest level.
    AttrChain* Deepest();
    const AttrChain* Deepest() const;
    // The first level, from this one down, that names node; null when none.
    AttrChain* Find(const Element* node);

    // ---- Order ----

    // 0 unrelated, 1 a after b, 2 a before b, 3 equal (PositionOrder).
    // Indices compare as unsigned, level by level; a position inside child
    // i comes before the boundary after child i.
    static int Compare(const AttrChain* a, const AttrChain* b);
    bool IsBefore(const AttrChain* b) const { return Compare(this, b) == kPositionBefore; }
    bool IsAfter(const AttrChain* b) const { return Compare(this, b) == kPositionAfter; }
    // Equal indices at every level and the same depth (nodes not compared).
    bool IsEqual(const AttrChain* b) const;
    bool Differs(const AttrChain* b) const { return !IsEqual(b); }
    bool IsBeforeOrEqual(const AttrChain* b) const { return IsBefore(b) || IsEqual(b); }
    bool IsAfterOrEqual(const AttrChain* b) const { return IsAfter(b) || IsEqual(b); }

    // ---- The surroundings (at the deepest level unless said otherwise) ----

    // Every level stands after its node's last child.
    bool IsAtEnd() const;
    // The child before (after) the deepest boundary; null at the edge.
    Element* ItemBefore() const;
    Element* ItemAfter() const;
    // The same, gone down through lists to their last (first) leaf.
    Element* LeafBefore() const;
    Element* LeafAfter() const;
    // direction 1: ClassCode(2) of the item before the boundary (0 at
    // index 0); otherwise ClassCode(1) of the item after it (0 at the end).
    std::int32_t NeighbourClass(int direction) const;
    // ChildStyle applied level by level from the top.
    std::uint16_t StyleAt(std::uint16_t style) const;
    // The extent for key of the innermost plain list on the chain that is
    // not a PARA; false (out untouched) when there is none.
    bool InnerListExtent(Extent& out, DeviceKey key) const;
    // The zone flags at the position (PositionZoneFlag); the tag of the
    // tagged run in force goes to tag (null when none; tag may be null).
    std::uint32_t ContextFlags(TagRef** tag) const;
    // A node on the chain, from this level down, is a TEXT_INPUT_LIST.
    // With another position, both must agree on the index at every level
    // passed on the way, and the other must reach as deep.
    bool InTextInputList(const AttrChain* other) const;
    // Pushes the zones along the chain onto the run-nesting stack.
    void PushZones(SpanEditorState& stack) const;

    // ---- Text forms ----

    // "KIND:index" per level, top first, joined by "," (e.g. "PARA:3,WORD:5").
    TextString ToText() const;
    // Rebuilds the chain from this level down on node from a text of the
    // ToText form (the kind names are ignored). False when a level names
    // no child (the levels read so far stay attached) or the last index is
    // not valid in its node.
    bool FromText(const char* text, Element* node);
    // "%d,%d;" per level (kind number, index), top first, the last piece
    // with its terminating zero. False, nothing written, when a level has no
    // node.
    bool WriteNumbers(ByteBuffer& out) const;

private:
    Element* node_;
    std::int32_t index_;
    std::unique_ptr<AttrChain> next_;
    void* back_;
};
