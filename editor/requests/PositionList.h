// PositionList: a singly linked list of edit positions that it does not own
// (the document file's registry of live positions, and the positions a
// structural edit has marked). A position is listed at most once.
#pragma once

#include <cstdint>

class EditPosition;

class PositionList {
public:
    struct Node {
        EditPosition* position;
        Node* next;
    };

    PositionList() = default;
    ~PositionList();
    PositionList(const PositionList&) = delete;
    PositionList& operator=(const PositionList&) = delete;

    // Appends at the end; false when the position is already listed, is
    // null, or no node could be made.
    bool Add(EditPosition* position);
    // False when the position is not listed.
    bool Remove(EditPosition* position);
    Node* Find(const EditPosition* position) const;
    void Clear();

    Node* Head() const { return head; }
    std::uint16_t Count() const { return count; }
    bool IsEmpty() const { return head == nullptr; }

private:
    Node* head = nullptr;
    std::uint16_t count = 0;
};
