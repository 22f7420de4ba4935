// The item list of a plot and the items' expressions and radii as
// mathematics. The texts stay what the property block holds; a node is
// kept only when an operation hands one in, so a copy of an item or a
// plot copies both.
#include <algorithm>

#include "Element.h"
#include "PlotAttributes.h"
#include "PlotDefaults.h"
#include "PlotObject.h"
#include "text/ObjectText.h"

std::string PlotNodeTex(const Element* node)
{
    if (node == nullptr || node->IsEmpty()) return {};
    // With the dollars of its mathematics, so the text reads back into
    // the same node.
    const TextString tex = objtext::ListText(const_cast<Element*>(node), true);
    return std::string(tex.c_str(), static_cast<std::size_t>(tex.GetLength()));
}

PlotItem* PlotObject::GetItem(int n) { return n >= 1 && n <= ItemCount() ? &items[static_cast<std::size_t>(n)] : nullptr; }

const PlotItem* PlotObject::GetItem(int n) const { return n >= 1 && n <= ItemCount() ? &items[static_cast<std::size_t>(n)] : nullptr; }

void PlotObject::AppendItem(PlotItem item)
{
    if (item.HasExpression()) items.push_back(std::move(item));
}

void PlotObject::RemoveItem(int n)
{
    if (n < 0 || n > ItemCount() || ItemCount() == 0) return;
    items.erase(items.begin() + std::max(n, 1));
}

namespace {

// Item n for the operations that count 0 as the first item.
template <typename Plot> auto WalkedItem(Plot& plot, int n) -> decltype(plot.GetItem(1))
{
    return n >= 0 && n <= plot.ItemCount() ? plot.GetItem(n == 0 ? 1 : n) : nullptr;
}

// A new item of the plot's default kind with the settings' defaults; the
// caller gives it its expression.
PlotItem NewItem(const PlotObject& plot, const DocumentSlots* document)
{
    PlotItem item;
    ApplyItemDefaults(document, plot.plotType, ItemShapeForType(plot.plotType, plot.animated), item.store, plot.lastEngine);
    if (plot.plotType == 13) item.radiusNode.Reset(ReadPlotNode("$0$", nullptr, nullptr));
    item.radius = PlotNodeTex(item.radiusNode.Get());
    return item;
}

}  // namespace

void PlotObject::AddItemWithExpression(std::unique_ptr<Element> node, const DocumentSlots* document)
{
    PlotItem item = NewItem(*this, document);
    if (!node) node = ReadPlotNode({}, context, nullptr);
    item.function = PlotNodeTex(node.get());
    item.expression.Reset(std::move(node));
    const int before = ItemCount();
    AppendItem(std::move(item));
    if (ItemCount() > before) InheritItemRanges(ItemCount());
}

void PlotObject::AddItemFromText(const std::string& text, DocumentContext* in, TextRun* tags, const DocumentSlots* document)
{
    std::unique_ptr<Element> node = ReadPlotNode(text, in != nullptr ? in : context, tags);
    if (!node) return;
    // The item keeps the text as read, as the block's reader does.
    AddItemWithExpression(std::move(node), document);
    if (PlotItem* item = GetItem(ItemCount()); item != nullptr) item->function = text;
}

void PlotObject::AddItemFromSource(const Element* source, DocumentContext* in, const DocumentSlots* document)
{
    AddItemWithExpression(source != nullptr ? source->Clone(in) : nullptr, document);
}

void PlotObject::AddItemFromDialog(const Element* source, const DocumentSlots* document) { AddItemFromSource(source, context, document); }

std::unique_ptr<Element> PlotObject::CopyItemNode(int n, DocumentContext* in) const
{
    const PlotItem* item = WalkedItem(*this, n);
    if (item == nullptr) return nullptr;
    DocumentContext* where = in != nullptr ? in : context;
    return item->expression.Get() != nullptr ? item->expression.Copy(where) : ReadPlotNode(item->function, where, nullptr);
}

std::unique_ptr<Element> PlotObject::CopyItemRadiusNode(int n, DocumentContext* in) const
{
    const PlotItem* item = WalkedItem(*this, n);
    if (item == nullptr) return nullptr;
    DocumentContext* where = in != nullptr ? in : context;
    if (item->radiusNode.Get() != nullptr) return item->radiusNode.Copy(where);
    return item->radius.empty() ? nullptr : ReadPlotNode(item->radius, where, nullptr);
}

void PlotObject::SetItemNode(int n, std::unique_ptr<Element> node)
{
    PlotItem* item = WalkedItem(*this, n);
    if (item == nullptr) return;
    // Every item has an expression: no node is an empty one.
    if (!node) node = ReadPlotNode({}, context, nullptr);
    item->function = PlotNodeTex(node.get());
    item->expression.Reset(std::move(node));
}

void PlotObject::SetItemRadiusNode(int n, std::unique_ptr<Element> node)
{
    PlotItem* item = WalkedItem(*this, n);
    if (item == nullptr) return;
    item->radius = PlotNodeTex(node.get());
    item->radiusNode.Reset(std::move(node));
}

void PlotObject::SetItemRadiusFromText(int n, const std::string& text, TextRun* tags)
{
    PlotItem* item = WalkedItem(*this, n);
    if (item == nullptr) return;
    item->radiusNode.Reset(ReadPlotNode(text, context, tags));
    item->radius = text;
}

void PlotObject::SetItemDefaultRadius(int n)
{
    if (WalkedItem(*this, n) != nullptr) SetItemRadiusNode(n, ReadPlotNode("$0$", context, nullptr));
}
