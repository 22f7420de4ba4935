// ObjectList: an owning, doubly linked list of polymorphic objects with one
// cursor and a small cursor state, so that a walker can move forward and
// back, insert in front of the cursor, append at the end and remove the
// current object while walking. The line layout of a window keeps its line
// boxes in one.
#pragma once

#include <functional>
#include <memory>

class ListObject {
public:
    virtual ~ListObject();
};

class ObjectList {
public:
    // Cursor states.
    static constexpr int kBeforeStart = 0;
    static constexpr int kOnObject = 1;
    static constexpr int kAfterRemoval = 2;
    static constexpr int kPastEnd = 3;

    // Makes the object of a kind (0 a line layout, 1 a line box); the
    // layer that owns those classes installs it. Null: no objects are made.
    using Maker = std::function<std::unique_ptr<ListObject>(int kind)>;
    static void SetMaker(Maker maker);
    static std::unique_ptr<ListObject> CreateItem(int kind);

    ObjectList() = default;
    ~ObjectList();
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;

    int Count() const { return count_; }
    int State() const { return state_; }
    ListObject* Reset();
    bool Next();
    bool Previous();
    ListObject* Current() const;
    int CurrentIndex() const;
    bool Seek(int index);
    // Inserts a new object of a kind in front of the cursor (after the
    // tail past the end); it becomes current. Null when none was made.
    ListObject* InsertNew(int kind);
    ListObject* AppendNew(int kind);
    // The same with an object made by the caller.
    ListObject* Insert(std::unique_ptr<ListObject> object);
    ListObject* Append(std::unique_ptr<ListObject> object);
    bool RemoveCurrent();
    bool IsPastEnd() const { return state_ == kPastEnd || count_ == 0; }
    bool IsBeforeStart() const { return state_ == kBeforeStart || count_ == 0; }

private:
    struct Node {
        Node* previous = nullptr;
        Node* next = nullptr;
        std::unique_ptr<ListObject> object;
    };
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    Node* cursor_ = nullptr;
    int state_ = kBeforeStart;
    int count_ = 0;
};
