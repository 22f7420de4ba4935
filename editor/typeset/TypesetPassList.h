// The pass records of one kind in ascending id order, as the print command
// and the typesetting options keep them while they are open.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "TypesetPass.h"

namespace lw::typeset {

class TypesetPassList {
public:
    using Entries = std::list<std::unique_ptr<TypesetPass>>;

    explicit TypesetPassList(int kind, PassSettings* settings = nullptr) : kind_(kind), settings_(settings) {}

    // Every value of (section, key) with an instance above 0 becomes a
    // record with that instance as its id; the cursor is then the first.
    void Load(int section = 0, int key = 0);
    // A record of the list's kind made from a definition, linked before the
    // first record that does not precede it; the next free id rises above it.
    TypesetPass& Insert(int id, const std::string& definition, int section = 0);
    Entries::iterator Erase(Entries::iterator first, Entries::iterator last);
    void Clear();

    Entries& Records() { return entries_; }
    std::size_t Count() const { return entries_.size(); }
    int NextFreeId() const { return nextFree_; }
    int Kind() const { return kind_; }
    // The record with that id, null when none.
    TypesetPass* Find(int id);
    // The first record whose output kind is that one ("dvi", "pdf").
    TypesetPass* FirstOfOutputKind(const std::string& kind);

    Entries::iterator Cursor() { return cursor_; }
    void SetCursor(Entries::iterator at) { cursor_ = at; }
    void CursorBack()
    {
        if (cursor_ != entries_.begin()) --cursor_;
    }

private:
    int kind_;
    PassSettings* settings_;
    Entries entries_;
    Entries::iterator cursor_ = entries_.end();
    int nextFree_ = 1;
};

}  // namespace lw::typeset
