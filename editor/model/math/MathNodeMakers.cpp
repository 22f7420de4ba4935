#include "math/MathNodeMakers.h"

#include "NodeFactory.h"
#include "math/DecorNode.h"
#include "math/OperatorNode.h"
#include "math/ScriptNode.h"

namespace {

std::unique_ptr<Element> MakeScript(NodeSeed& seed) {
    if (seed.request) return std::make_unique<ScriptNode>(seed.context, seed.flag, seed.style);
    return std::make_unique<ScriptNode>(seed.style);
}

std::unique_ptr<Element> MakeOperator(NodeSeed& seed) {
    const auto character = static_cast<char16_t>(seed.values[1]);
    if (seed.request)
        return std::make_unique<OperatorNode>(seed.context, character, seed.values[2], seed.values[3], seed.style);
    return std::make_unique<OperatorNode>(character, seed.values[2], seed.style);
}

std::unique_ptr<Element> MakeDecor(NodeSeed& seed) {
    if (seed.request)
        return std::make_unique<DecorNode>(seed.context, static_cast<char16_t>(seed.values[1]), seed.flag, seed.style);
    return std::make_unique<DecorNode>(static_cast<char16_t>(seed.code), seed.flag, seed.style);
}

}  // namespace

void RegisterMathNodeMakers() {
    SetNodeMaker(NodeClass::Script, &MakeScript);
    SetNodeMaker(NodeClass::Operator, &MakeOperator);
    SetNodeMaker(NodeClass::Decor, &MakeDecor);
}
