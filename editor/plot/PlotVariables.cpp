// A plot's variables as mathematics: the nodes of the items' and the
// plot's variable slots, read from TeX text through the model's reader.
#include <algorithm>

#include "Element.h"
#include "ListNode.h"
#include "PlotObject.h"
#include "PlotStrings.h"
#include "TextRun.h"
#include "text/ObjectText.h"

PlotNode::PlotNode() = default;
PlotNode::PlotNode(std::unique_ptr<Element> node) : node_(std::move(node)) {}
// Copies are deep: each PlotNode owns its own element, cloned without a document context.
PlotNode::PlotNode(const PlotNode& other) : node_(other.Copy(nullptr)) {}
PlotNode::PlotNode(PlotNode&& other) noexcept = default;
PlotNode& PlotNode::operator=(PlotNode&& other) noexcept = default;
// Defined here, where Element.h is included, because std::unique_ptr needs the complete Element
// type to delete it.
PlotNode::~PlotNode() = default;

PlotNode& PlotNode::operator=(const PlotNode& other)
{
    if (this != &other) node_ = other.Copy(nullptr);
    return *this;
}

void PlotNode::Reset(std::unique_ptr<Element> node) { node_ = std::move(node); }

std::unique_ptr<Element> PlotNode::Copy(DocumentContext* context) const { return node_ ? node_->Clone(context) : nullptr; }

// An empty text gives an empty list, not null; null comes back only if the list could not be made.
// Callers that want to know whether there is content must therefore ask IsEmpty as well. The
// caller owns the result.
std::unique_ptr<Element> ReadPlotNode(const std::string& text, DocumentContext* context, TextRun* tags)
{
    std::unique_ptr<ListNode> list = MakeListOfKind(kKindList, 0, context, nullptr);
    if (!list) return nullptr;
    // A malformed text keeps what was read before the fault.
    if (!text.empty()) {
        TextRun stream(text.c_str(), static_cast<int>(text.size()), tags != nullptr ? tags->Tags() : nullptr);
        list->ReadContent(context, 0, &stream);
    }
    return list;
}

std::string PlotNodeText(const Element* node)
{
    if (node == nullptr) return {};
    const TextString tex = objtext::ListText(const_cast<Element*>(node));
    std::string text(tex.c_str(), static_cast<std::size_t>(tex.GetLength()));
    // Dropping the dollar signs and backslashes turns a formula into a bare name, so the TeX for
    // theta in math mode reads as "theta".
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '$' || c == '\\'; }), text.end());
    return plottext::TrimCopy(text);
}

namespace {
bool IsSlot(int slot) { return slot >= 0 && slot <= 3; }
}  // namespace

void PlotObject::SetItemVariableNodeFromText(int item, int slot, const std::string& text, TextRun* tags)
{
    if (item < 1 || item > ItemCount() || slot < 0 || slot > 4) return;
    // Slot 4 is accepted as a second way to name slot 0, since 4 % 4 is 0; the other functions
    // here take 0 to 3 only. Only the node is replaced, so variableTexts keeps its old text.
    items[static_cast<std::size_t>(item)].variables[static_cast<std::size_t>(slot % 4)].Reset(ReadPlotNode(text, context, tags));
}

std::unique_ptr<Element> PlotObject::CopyItemVariableNode(int item, int slot) const
{
    if (item < 1 || item > ItemCount() || !IsSlot(slot)) return nullptr;
    return items[static_cast<std::size_t>(item)].variables[static_cast<std::size_t>(slot)].Copy(context);
}

// The item's own node wins if it has content; an empty one counts as not given and the plot's node
// is used. An item out of range, such as 0, goes straight to the plot's node. The result is a
// clone the caller owns, or null.
std::unique_ptr<Element> PlotObject::GetVariableNode(int item, int slot) const
{
    if (!IsSlot(slot)) return nullptr;
    if (item >= 1 && item <= ItemCount()) {
        const Element* own = items[static_cast<std::size_t>(item)].variables[static_cast<std::size_t>(slot)].Get();
        if (own != nullptr && !own->IsEmpty()) return own->Clone(context);
    }
    return variableNodes[static_cast<std::size_t>(slot)].Copy(context);
}

// The temporary clone lives until the whole expression ends, so the pointer stays valid while its
// text is read.
std::string PlotObject::GetVariableText(int item, int slot) const { return PlotNodeText(GetVariableNode(item, slot).get()); }

void PlotObject::PermuteItemVariables(int item, const std::array<int, 4>& order)
{
    if (item >= 1 && item <= ItemCount()) {
        PlotItem& it = items[static_cast<std::size_t>(item)];
        // Both arrays are copied first because a write can land on a slot that has not been read
        // yet. order[k] is the destination of slot k: {1,0,2,3} swaps the first two. A slot that
        // no entry names keeps its content.
        const std::array<std::string, 4> texts = it.variableTexts;
        const std::array<PlotNode, 4> nodes = it.variables;
        for (std::size_t k = 0; k < 4; ++k) {
            const int to = order[k];
            if (to == static_cast<int>(k) || !IsSlot(to)) continue;
            it.variableTexts[static_cast<std::size_t>(to)] = texts[k];
            it.variables[static_cast<std::size_t>(to)] = nodes[k];
        }
    }
    UpdateAxisNamesFromItems();
}

std::unique_ptr<Element> PlotObject::CopyPlotVariableNode(int slot, DocumentContext* in) const
{
    // A null `in` means the plot's own context, not a copy without one.
    return IsSlot(slot) ? variableNodes[static_cast<std::size_t>(slot)].Copy(in != nullptr ? in : context) : nullptr;
}

void PlotObject::SetPlotVariableNodeFromText(int slot, const std::string& text, TextRun* tags)
{
    if (IsSlot(slot)) variableNodes[static_cast<std::size_t>(slot)].Reset(ReadPlotNode(text, context, tags));
}

void PlotObject::SetPlotVariableNode(int slot, const Element* node)
{
    // A null node clears the slot.
    if (IsSlot(slot)) variableNodes[static_cast<std::size_t>(slot)].Reset(node != nullptr ? node->Clone(nullptr) : nullptr);
}

// For each slot, the first item with a text names the axis, and a slot for which no item has a
// text keeps its name. The mask holds the slots still open: 3 for a plane plot, 15 for an animated
// one in space.
void PlotObject::UpdateAxisNamesFromItems()
{
    unsigned mask = 0x3u | (IsPlane() ? 0u : 0x4u) | (animated ? 0x8u : 0u);
    for (int i = 1; i <= ItemCount() && mask != 0; ++i) {
        const PlotItem& item = items[static_cast<std::size_t>(i)];
        const bool parametric = GetItemKind(i).ParametricItem();
        for (std::size_t slot = 0; slot < 4; ++slot) {
            // A parametric item's variables are not the plot's axes, so it can supply only slot 3.
            if (!(mask & (1u << slot)) || (parametric && slot != 3)) continue;
            const std::string& text = item.variableTexts[slot];
            if (text.empty()) continue;
            // The slot is closed even when the name is already right; otherwise a later item could
            // replace it.
            mask &= ~(1u << slot);
            if (text != axisNames[slot]) {
                axisNames[slot] = text;
                // The node changes together with the name, so the two stay in step.
                variableNodes[slot] = item.variables[slot];
            }
        }
    }
}
