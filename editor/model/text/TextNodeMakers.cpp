#include "TextNodeMakers.h"

#include "GroupNode.h"
#include "LeadinNode.h"
#include "MathNode.h"
#include "ObjectNodeMakers.h"
#include "SpaceNode.h"
#include "SpecCharNode.h"

void RegisterTextNodeMakers() {
    RegisterGroupNodeMaker();
    RegisterLeadinNodeMaker();
    RegisterMathNodeMaker();
    RegisterObjectNodeMakers();
    RegisterSpaceNodeMaker();
    RegisterSpecCharNodeMaker();
}
