/*
 * Keeps a chain of heap nodes that point at positions; the nodes are deleted here, the positions
 * are not. Add and Remove walk a pointer to the link itself, so the first node needs no special
 * case, and both keep the count in step with the chain.
 */
#include "PositionList.h"

#include <new>

PositionList::~PositionList() { Clear(); }

bool PositionList::Add(EditPosition* position)
{
    // The count is 16-bit: a list that is full refuses rather than wraps.
    if (!position || count == UINT16_MAX) return false;
    // One pass both looks for a duplicate and ends at the null link that takes the new node.
    Node** link = &head;
    while (*link) {
        if ((*link)->position == position) return false;
        link = &(*link)->next;
    }
    Node* node = new (std::nothrow) Node{position, nullptr};
    if (!node) return false;
    *link = node;
    ++count;
    return true;
}

bool PositionList::Remove(EditPosition* position)
{
    for (Node** link = &head; *link; link = &(*link)->next) {
        if ((*link)->position == position) {
            Node* node = *link;
            *link = node->next;
            delete node;
            --count;
            return true;
        }
    }
    return false;
}

PositionList::Node* PositionList::Find(const EditPosition* position) const
{
    for (Node* node = head; node; node = node->next) {
        if (node->position == position) return node;
    }
    return nullptr;
}

void PositionList::Clear()
{
    while (head) {
        // Read before the delete, as the node is gone afterwards.
        Node* next = head->next;
        delete head;
        head = next;
    }
    count = 0;
}
