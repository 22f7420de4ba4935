/*
 * Walks and edits a doubly linked list that owns its objects, using one shared cursor. A position
 * is cursor_ and state_ together: the state tells whether the cursor's node is current, still to
 * be visited, or already passed. Each walking or editing method reads and updates both, so they
 * must change together. InsertNew and AppendNew get their objects from the maker, which has to be
 * installed first.
 */
#include "ObjectList.h"

ListObject::~ListObject() = default;

namespace {

ObjectList::Maker& TheMaker()
{
    // Built on first use, so it is ready even if SetMaker is called during static initialisation
    // elsewhere.
    static ObjectList::Maker maker;
    return maker;
}

}  // namespace

void ObjectList::SetMaker(Maker maker) { TheMaker() = std::move(maker); }

std::unique_ptr<ListObject> ObjectList::CreateItem(int kind)
{
    if ((kind != 0 && kind != 1) || !TheMaker()) return nullptr;
    return TheMaker()(kind);
}

ObjectList::~ObjectList()
{
    Reset();
    while (head_) {
        Node* next = head_->next;
        delete head_;
        head_ = next;
    }
}

// Returns the first object but does not make it current; Current stays null until Next is called.
// A walk is therefore Reset, then Next before each object.
ListObject* ObjectList::Reset()
{
    state_ = kBeforeStart;
    cursor_ = head_;
    return head_ ? head_->object.get() : nullptr;
}

bool ObjectList::Next()
{
    if (state_ == kPastEnd || count_ == 0) return false;
    if (state_ == kOnObject) {
        if (cursor_ == tail_) {
            state_ = kPastEnd;
            return false;
        }
        cursor_ = cursor_->next;
        return true;
    }
    // Before the start and after a removal the cursor already stands on the node to visit, so only
    // the state changes. After B is removed from A, B, C, this gives C.
    state_ = kOnObject;
    return true;
}

bool ObjectList::Previous()
{
    if (state_ == kBeforeStart) return false;
    if (count_ == 0) {
        state_ = kBeforeStart;
        return false;
    }
    if (state_ == kOnObject || state_ == kAfterRemoval) {
        if (cursor_ == head_) {
            state_ = kBeforeStart;
            return false;
        }
        cursor_ = cursor_->previous;
    }
    // Past the end the cursor is still on the tail, so stepping back makes the tail current
    // without moving.
    state_ = kOnObject;
    return true;
}

ListObject* ObjectList::Current() const { return state_ == kOnObject && cursor_ ? cursor_->object.get() : nullptr; }

int ObjectList::CurrentIndex() const
{
    int index = 0;
    for (Node* node = head_; node && node != cursor_; node = node->next) ++index;
    return index;
}

bool ObjectList::Seek(int index)
{
    if (index < 0 || index >= count_) return false;
    Node* node = head_;
    for (int i = 0; i < index; ++i) node = node->next;
    cursor_ = node;
    state_ = kOnObject;
    return true;
}

ListObject* ObjectList::InsertNew(int kind) { return Insert(CreateItem(kind)); }

ListObject* ObjectList::AppendNew(int kind) { return Append(CreateItem(kind)); }

ListObject* ObjectList::Append(std::unique_ptr<ListObject> object)
{
    if (count_ > 0) {
        // The cursor moves before Insert looks at the object, so a null object also leaves it past
        // the end.
        cursor_ = tail_;
        state_ = kPastEnd;
    } else {
        Reset();
    }
    return Insert(std::move(object));
}

ListObject* ObjectList::Insert(std::unique_ptr<ListObject> object)
{
    if (!object) return nullptr;
    Node* node = new Node;
    node->object = std::move(object);
    if (count_ == 0) {
        head_ = tail_ = node;
    } else if (state_ == kPastEnd) {
        node->previous = tail_;
        tail_->next = node;
        tail_ = node;
    } else {
        // After a removal the cursor is on the following node, so the new object takes the place
        // of the removed one.
        Node* before = cursor_ ? cursor_ : head_;
        node->next = before;
        node->previous = before->previous;
        if (before->previous) before->previous->next = node;
        else head_ = node;
        before->previous = node;
    }
    cursor_ = node;
    state_ = kOnObject;
    ++count_;
    return node->object.get();
}

// Destroys the object with its node, so pointers to it end here. The cursor goes to the following
// node, or past the end if the tail was removed.
bool ObjectList::RemoveCurrent()
{
    if (state_ != kOnObject || !cursor_) return false;
    Node* node = cursor_;
    if (count_ == 1) {
        delete node;
        head_ = tail_ = cursor_ = nullptr;
        count_ = 0;
        state_ = kBeforeStart;
        return true;
    }
    state_ = kAfterRemoval;
    if (node->previous) node->previous->next = node->next;
    else head_ = node->next;
    if (node->next) {
        node->next->previous = node->previous;
        cursor_ = node->next;
    } else {
        tail_ = node->previous;
        cursor_ = tail_;
        state_ = kPastEnd;
    }
    delete node;
    --count_;
    return true;
}
