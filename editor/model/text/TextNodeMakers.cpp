#include "TextNodeMakers.h"

#include "GroupNode.h"
#include "MathNode.h"
#include "ObjectNodeMakers.h"
#include "SpaceNode.h"
#include "SpecCharNode.h"

void RegisterTextNodeMakers() {
    RegisterGroupNodeMaker();
    RegisterMathNodeMaker();
    RegisterObjectNodeMakers();
    RegisterSpaceNodeMaker();
    RegisterSpecCharNodeMaker();
}
