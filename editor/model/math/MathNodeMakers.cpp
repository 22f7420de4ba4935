/*
 * Builds the mathematics nodes from a NodeSeed on behalf of the node factory. Most makers branch
 * on seed.request: with a request the node is complete from the seed's values, without one it is
 * made bare from the command's code or values, as when text is read. The same slot of seed.values
 * can therefore mean different things on the two paths. RegisterMathNodeMakers puts the makers
 * into the factory, and a kind has to be registered before the factory is asked for it.
 */
#include "math/MathNodeMakers.h"

#include "EngineRequest.h"
#include "NodeFactory.h"
#include "WordText.h"
#include "math/DecorNode.h"
#include "math/FenceNode.h"
#include "math/FormulaNode.h"
#include "math/FractionNode.h"
#include "math/FunctionNode.h"
#include "math/RadicalNode.h"
#include "math/SpanEditor.h"
#include "math/OperatorNode.h"
#include "math/ScriptNode.h"

namespace {

std::unique_ptr<Element> MakeScript(NodeSeed& seed)
{
    if (seed.request) return std::make_unique<ScriptNode>(seed.context, seed.flag, seed.style);
    return std::make_unique<ScriptNode>(seed.style);
}

std::unique_ptr<Element> MakeOperator(NodeSeed& seed)
{
    const auto character = static_cast<char16_t>(seed.values[1]);
    // A request carries character, limits and size in slots 1 to 3, the order
    // OperatorNode::MakeRequest writes. On the text path slot 2 is the size, and the limits are
    // set later by ReadContent.
    if (seed.request) return std::make_unique<OperatorNode>(seed.context, character, seed.values[2], seed.values[3], seed.style);
    return std::make_unique<OperatorNode>(character, seed.values[2], seed.style);
}

std::unique_ptr<Element> MakeDecor(NodeSeed& seed)
{
    // The accent character comes from slot 1 of a request but is the command code itself when text
    // is read.
    if (seed.request) return std::make_unique<DecorNode>(seed.context, static_cast<char16_t>(seed.values[1]), seed.flag, seed.style);
    return std::make_unique<DecorNode>(static_cast<char16_t>(seed.code), seed.flag, seed.style);
}

std::unique_ptr<Element> MakeFraction(NodeSeed& seed)
{
    if (seed.request)
        return std::make_unique<FractionNode>(seed.context, seed.values[1], seed.values[2], static_cast<std::uint16_t>(seed.values[3]),
                                              static_cast<std::uint16_t>(seed.values[4]), seed.style);
    return std::make_unique<FractionNode>(seed.code, seed.style);
}

std::unique_ptr<Element> MakeFence(NodeSeed& seed)
{
    // The opening command reads its body; anything else (a request, a
    // closing command without a delimiter) makes an empty fence.
    if (!seed.request && seed.code == FenceNode::kOpenCode)
        return std::make_unique<FenceNode>(static_cast<char16_t>(seed.values[1]), seed.style);
    return std::make_unique<FenceNode>(seed.context, static_cast<char16_t>(seed.values[1]), static_cast<char16_t>(seed.values[2]),
                                       seed.style);
}

std::unique_ptr<Element> MakeRadical(NodeSeed& seed)
{
    if (seed.request) return std::make_unique<RadicalNode>(seed.context, seed.values[1] != 0, seed.style);
    return std::make_unique<RadicalNode>(seed.code, seed.style);
}

std::unique_ptr<Element> MakeFunction(NodeSeed& seed)
{
    if (seed.request) {
        std::u16string name;
        // The length is passed along with the characters, so the name does not depend on a
        // terminating zero.
        if (seed.array) name.assign(seed.array->Chars(), static_cast<size_t>(seed.array->Units()));
        // The range is tested on the full integer before it is narrowed to 16 bits; otherwise a
        // larger value could wrap into the valid range. Codes outside it become kCustom.
        const auto code = static_cast<std::uint16_t>(
            seed.values[2] >= FunctionNode::kFirstCode && seed.values[2] <= FunctionNode::kCustomText ? seed.values[2]
                                                                                                      : FunctionNode::kCustom);
        return std::make_unique<FunctionNode>(code, name, seed.values[3], seed.style);
    }
    return std::make_unique<FunctionNode>(static_cast<std::uint16_t>(seed.code), seed.texts[1], seed.style);
}

std::unique_ptr<Element> MakeFormula(NodeSeed& seed)
{
    if (seed.request) {
        // The getters' answers are not checked, so these initial values stand wherever a getter
        // writes nothing: the default computation, no clone, a null source.
        std::int32_t code = FormulaNode::kDefaultComputation, clone = 0;
        void* source = nullptr;
        seed.request->GetInteger(2, code);
        seed.request->GetInteger(3, clone);
        seed.request->GetPointer(1, source);
        // The cast from void* holds if the sender stored the pointer as an Element*.
        return std::make_unique<FormulaNode>(seed.context, static_cast<Element*>(source), clone != 0, code, seed.style);
    }
    return std::make_unique<FormulaNode>(seed.style);
}

}  // namespace

void RegisterMathNodeMakers()
{
    SetNodeMaker(NodeClass::Fraction, &MakeFraction);
    SetNodeMaker(NodeClass::Fence, &MakeFence);
    SetNodeMaker(NodeClass::Radical, &MakeRadical);
    SetNodeMaker(NodeClass::Function, &MakeFunction);
    SetNodeMaker(NodeClass::Formula, &MakeFormula);
    SpanEditor::Install();
    SetNodeMaker(NodeClass::Script, &MakeScript);
    SetNodeMaker(NodeClass::Operator, &MakeOperator);
    SetNodeMaker(NodeClass::Decor, &MakeDecor);
}
