/*
 * Runs the separate registrations of the node kinds in turn; a kind whose call is left out here is
 * not registered by RegisterTextNodeMakers.
 */
#include "TextNodeMakers.h"

#include "FrameNode.h"

#include "GroupNode.h"
#include "LeadinNode.h"
#include "MathNode.h"
#include "ObjectNodeMakers.h"
#include "SpaceNode.h"
#include "SpecCharNode.h"

void RegisterTextNodeMakers()
{
    RegisterGroupNodeMaker();
    RegisterLeadinNodeMaker();
    RegisterMathNodeMaker();
    RegisterObjectNodeMakers();
    RegisterSpaceNodeMaker();
    RegisterSpecCharNodeMaker();
    // Pictures stand in paragraphs as frames.
    RegisterFrameNodeMaker();
}
