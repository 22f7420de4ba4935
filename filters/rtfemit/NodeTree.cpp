/*
 * Keeps the ownership rules of the paragraph tree and a few helpers that read runs of character
 * nodes. Character nodes come from one static table and are recognised by address, so DeleteNode
 * passes over them; the composite's destructor and ReplaceChild free children through it. A place
 * emptied by TakeChild stays in the list as null.
 */
#include "NodeTree.h"

#include <array>
#include <functional>
#include <utility>

namespace rtfemit {

namespace {

template <std::size_t... I> std::array<CharNode, sizeof...(I)> MakeCharNodes(std::index_sequence<I...>)
{
    return {CharNode(static_cast<unsigned char>(I))...};
}

// Made once and never destroyed: trees that other static objects hold may
// be destroyed at exit after any static object of this file.
std::array<CharNode, 256>& SharedChars()
{
    static auto* const table = new std::array<CharNode, 256>(MakeCharNodes(std::make_index_sequence<256>()));
    return *table;
}

// By address: a shared node is never read to find out what it is.
bool IsSharedChar(const Node* node)
{
    // std::less_equal orders pointers even when they do not point into one array, which the
    // built-in operators do not promise.
    const std::array<CharNode, 256>& table = SharedChars();
    const std::less_equal<const Node*> le;
    return le(&table.front(), node) && le(node, &table.back());
}

}  // namespace

Composite::~Composite()
{
    for (Node* child : children_) DeleteNode(child);
}

Node* Composite::ChildAt(int n) const
{
    if (n < 1 || n > Count()) return nullptr;
    return children_[static_cast<std::size_t>(n - 1)];
}

Node* Composite::TakeChild(int n)
{
    if (n < 1 || n > Count()) return nullptr;
    Node* child = children_[static_cast<std::size_t>(n - 1)];
    // The null keeps the later children's numbers and stops the destructor from freeing a node the
    // caller now owns.
    children_[static_cast<std::size_t>(n - 1)] = nullptr;
    return child;
}

void Composite::ReplaceChild(int n, Node* node)
{
    if (n < 1 || n > Count()) {
        // The node is owned from the call on, so it is freed even when there is no such place.
        DeleteNode(node);
        return;
    }
    DeleteNode(TakeChild(n));
    children_[static_cast<std::size_t>(n - 1)] = node;
}

const std::string& NameOf(const Node* node)
{
    static const std::string empty;
    if (const auto* c = dynamic_cast<const Composite*>(node)) return c->Name();
    if (const auto* kv = dynamic_cast<const KeyValueNode*>(node)) return kv->Name();
    return empty;
}

CharNode* CharNodeFor(char c) { return &SharedChars()[static_cast<unsigned char>(c)]; }

void DeleteNode(Node* node)
{
    // Every character node is one of the shared ones.
    if (node && !IsSharedChar(node)) delete node;
}

std::string GetSourceText(const Node* node)
{
    if (!node || !node->Start() || !node->End() || node->End() < node->Start()) return {};
    // The end is inclusive: bytes 4 to 6 make three. An empty stretch ends one byte before its
    // start and is caught above.
    return std::string(node->Start(), static_cast<std::size_t>(node->End() - node->Start() + 1));
}

void ReadNumber(const std::vector<Node*>& children, std::size_t& position, int& value)
{
    value = 0;
    while (position < children.size()) {
        const auto* c = dynamic_cast<const CharNode*>(children[position]);
        if (!c || c->Char() < '0' || c->Char() > '9') return;
        // For '1', '2', 'a' the value goes 1, 12 and position stops at the 'a'; without a digit it
        // is 0 and position stays.
        value = value * 10 + (c->Char() - '0');
        ++position;
    }
}

void ExpectCharNode(const std::vector<Node*>& children, std::size_t& position, char c)
{
    if (position >= children.size()) throw ParseError();
    const auto* node = dynamic_cast<const CharNode*>(children[position]);
    if (!node || node->Char() != static_cast<unsigned char>(c)) throw ParseError();
    ++position;
}

}  // namespace rtfemit
