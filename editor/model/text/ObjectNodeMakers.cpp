/*
 * Turns a node seed into a new inline object and hands the functions that do so to the node
 * factory. The makers are local to this code and reachable only through the pointers that
 * RegisterObjectNodeMakers sets, so that call has to come before the factory can use them. Each
 * maker branches on whether the seed carries a request: with one, the node is built with a
 * context; without one, from the style and at most a code or value.
 */
#include "text/ObjectNodeMakers.h"

#include "DocumentContext.h"
#include "EngineRequest.h"
#include "NodeFactory.h"
#include "text/FormFieldNode.h"
#include "text/IndexEntryNode.h"
#include "text/LabelNode.h"
#include "text/ResultItem.h"
#include "text/TargetNode.h"
#include "text/TexButtonNode.h"
#include "text/TexLinkNode.h"
#include "text/ZksLinkNode.h"

namespace {

// The document context a request names in its pointer argument 7, else
// the one the factory was given.
DocumentContext* RequestContext(NodeSeed& seed)
{
    // The pointer arrives untyped, so whoever fills argument 7 must store a DocumentContext there.
    // A missing request, a failed read and a null pointer all fall back to the seed's own context.
    void* pointer = nullptr;
    if (seed.request && seed.request->GetPointer(7, pointer) && pointer) return static_cast<DocumentContext*>(pointer);
    return seed.context;
}

std::unique_ptr<Element> MakeTexButton(NodeSeed& seed)
{
    if (seed.request) return std::make_unique<TexButtonNode>(seed.context, seed.style, *seed.request);
    // Code 0 stands for no code here and selects the constructor that takes the style alone.
    if (seed.code == 0) return std::make_unique<TexButtonNode>(seed.style);
    return std::make_unique<TexButtonNode>(seed.code, seed.style);
}

std::unique_ptr<Element> MakeIndexEntry(NodeSeed& seed)
{
    if (seed.request) return std::make_unique<IndexEntryNode>(seed.context, seed.style, *seed.request);
    return std::make_unique<IndexEntryNode>(seed.code, seed.style);
}

std::unique_ptr<Element> MakeNote(NodeSeed& seed)
{
    if (seed.request) return std::make_unique<ResultNode>(seed.context, seed.style, *seed.request);
    return std::make_unique<ResultNode>(seed.code, seed.style);
}

std::unique_ptr<Element> MakeTexLink(NodeSeed& seed)
{
    // The context goes through RequestContext because a link's request may name another document
    // context than the seed's.
    if (seed.request) return std::make_unique<TexLinkNode>(RequestContext(seed), seed.style, *seed.request, seed.drawState);
    return std::make_unique<TexLinkNode>(seed.style);
}

std::unique_ptr<Element> MakeZksLink(NodeSeed& seed)
{
    if (seed.request) return std::make_unique<ZksLinkNode>(RequestContext(seed), seed.style, *seed.request, seed.drawState);
    return std::make_unique<ZksLinkNode>(seed.style);
}

std::unique_ptr<Element> MakeTarget(NodeSeed& seed)
{
    if (seed.request) return std::make_unique<TargetNode>(seed.context, seed.style, *seed.request);
    return std::make_unique<TargetNode>(seed.style);
}

std::unique_ptr<Element> MakeLabel(NodeSeed& seed)
{
    // The request only decides whether the context is passed on; the label's value comes from
    // values[1] either way, so the seed must have that entry filled.
    if (seed.request) return std::make_unique<LabelNode>(seed.context, seed.values[1], seed.style);
    return std::make_unique<LabelNode>(seed.values[1], seed.style);
}

std::unique_ptr<Element> MakeFormField(NodeSeed& seed)
{
    if (seed.request) return std::make_unique<FormFieldNode>(seed.context, seed.style, *seed.request, seed.drawState);
    return std::make_unique<FormFieldNode>(seed.style);
}

}  // namespace

void RegisterObjectNodeMakers()
{
    SetNodeMaker(NodeClass::FormField, &MakeFormField);
    SetNodeMaker(NodeClass::Label, &MakeLabel);
    SetNodeMaker(NodeClass::TexButton, &MakeTexButton);
    SetNodeMaker(NodeClass::IndexEntry, &MakeIndexEntry);
    SetNodeMaker(NodeClass::ComputeResult, &MakeNote);
    SetNodeMaker(NodeClass::TexLink, &MakeTexLink);
    SetNodeMaker(NodeClass::ZksLink, &MakeZksLink);
    SetNodeMaker(NodeClass::Target, &MakeTarget);
}
