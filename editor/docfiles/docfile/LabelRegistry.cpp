/*
 * Keeps entries by name in a map for lookup, beside a list that remembers the order in which the
 * names came. Both hold the same names: Add enters a new one in both, and DropIfEmpty takes it out
 * of both once Remove or RemoveIf has taken its last entry. ForEach follows the list and raises a
 * count meanwhile, which makes Add, Remove, Rename and MakeUnique refuse. Changes to the entries
 * set the changed flag, by which the document decides whether to write its label records.
 */
#include "LabelRegistry.h"

#include <algorithm>
#include <cstdio>

namespace {

// Holds the registry's iteration count up while a walk runs.
class IterationGuard {
public:
    explicit IterationGuard(int& count) : count_(count) { ++count_; }
    ~IterationGuard() { --count_; }
    // A copy would lower the count a second time when it is destroyed.
    IterationGuard(const IterationGuard&) = delete;
    IterationGuard& operator=(const IterationGuard&) = delete;

private:
    int& count_;
};

}  // namespace

// 0x04 and 0x08 clash because both meet 0x3D, and 0x02 clashes with 0x02 because they are equal;
// 0x02 and 0x04 can share a name.
bool LabelRegistry::Clashes(std::uint32_t a, std::uint32_t b) { return a == b || ((a & kClashMask) != 0 && (b & kClashMask) != 0); }

std::vector<LabelRegistry::Entry>* LabelRegistry::ListOf(const TextString& name)
{
    auto it = names_.find(name.str());
    return it == names_.end() ? nullptr : &it->second;
}

const std::vector<LabelRegistry::Entry>* LabelRegistry::ListOf(const TextString& name) const
{
    auto it = names_.find(name.str());
    return it == names_.end() ? nullptr : &it->second;
}

void LabelRegistry::DropIfEmpty(const std::string& key)
{
    auto it = names_.find(key);
    if (it == names_.end() || !it->second.empty()) return;
    // The key must be the caller's own string, not the one inside the map, because it is still
    // needed for the list after this erase.
    names_.erase(it);
    order_.erase(std::remove(order_.begin(), order_.end(), key), order_.end());
}

int LabelRegistry::Add(const TextString& name, std::uint32_t kind, const ElementRef& element, bool force)
{
    if (iterating_ > 0 || name.IsEmpty()) return kRefused;
    const std::string key = name.str();
    auto it = names_.find(key);
    if (it == names_.end()) {
        order_.push_back(key);
        names_[key].push_back(Entry{kind, element});
        changed_ = true;
        return kAdded;
    }
    bool clash = false;
    for (const Entry& entry : it->second) clash = clash || Clashes(entry.kind, kind);
    if (clash && !force) return kTaken;
    it->second.push_back(Entry{kind, element});
    changed_ = true;
    return clash ? kTaken : kAdded;
}

// The pointer given out leads into the registry's own list, so it holds only until the entries of
// that name change.
bool LabelRegistry::Find(const TextString& name, std::uint32_t mask, const Entry** out) const
{
    const std::vector<Entry>* list = ListOf(name);
    if (!list) return false;
    for (const Entry& entry : *list) {
        if ((entry.kind & mask) != 0) {
            if (out) *out = &entry;
            return true;
        }
    }
    return false;
}

std::uint32_t LabelRegistry::KindsOf(const TextString& name) const
{
    std::uint32_t kinds = 0;
    if (const std::vector<Entry>* list = ListOf(name))
        for (const Entry& entry : *list) kinds |= entry.kind;
    return kinds;
}

// The kind must be equal, not just share a bit, and an entry without an element is never matched.
bool LabelRegistry::Remove(const TextString& name, std::uint32_t kind, const ElementRef& element)
{
    if (iterating_ > 0) return false;
    std::vector<Entry>* list = ListOf(name);
    if (!list) return false;
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (it->kind == kind && SameElement(&element, &*it)) {
            list->erase(it);
            DropIfEmpty(name.str());
            changed_ = true;
            return true;
        }
    }
    return false;
}

bool LabelRegistry::Rename(const TextString& oldName, const TextString& newName, std::uint32_t kind, const ElementRef& element)
{
    // The new name is tested before the removal, since an Add refused afterwards would lose the
    // entry. The Add is forced for the same reason: a clash does not drop it.
    if (oldName.IsEmpty() || newName.IsEmpty()) return false;
    if (!Remove(oldName, kind, element)) return false;
    return Add(newName, kind, element, true) != kRefused;
}

bool LabelRegistry::Relink(const TextString& name, std::uint32_t mask, const ElementRef& element)
{
    std::vector<Entry>* list = ListOf(name);
    if (!list) return false;
    for (Entry& entry : *list) {
        if ((entry.kind & mask) != 0) {
            entry.element.Assign(element);
            changed_ = true;
            return true;
        }
    }
    return false;
}

bool LabelRegistry::MakeUnique(TextString& name, std::uint32_t kind) const
{
    if (iterating_ > 0) return false;
    TextString base = name;
    if (base.IsEmpty()) base = (kind & kLabelKinds) != 0 ? "label" : (kind & kBibItem) != 0 ? "bibItem" : "target";
    // An earlier copy suffix is cut off first, so "fig copy(3)" is tried as "fig" and then as "fig
    // copy(1)", not as a copy of a copy.
    const int copy = base.FindText(" copy(", 1);
    if (copy > 0) base = base.Left(copy);
    // A name is free when none of its entries shares a bit with kind; an unknown name has kinds 0
    // and is free.
    if ((KindsOf(base) & kind) == 0) {
        name = base;
        return true;
    }
    for (int n = 1; n <= kMaxCopies; ++n) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "%s%i%s", " copy(", n, ")");
        TextString candidate = TextString::ConcatText(base, suffix);
        if ((KindsOf(candidate) & kind) == 0) {
            name = candidate;
            return true;
        }
    }
    return false;
}

void LabelRegistry::ForEach(const std::function<void(const TextString& name, const Entry& entry)>& visit) const
{
    IterationGuard guard(iterating_);
    for (const std::string& key : order_) {
        auto it = names_.find(key);
        if (it == names_.end()) continue;
        const TextString name(key.data(), static_cast<int>(key.size()));
        for (const Entry& entry : it->second) visit(name, entry);
    }
}

int LabelRegistry::RemoveIf(const std::function<bool(const TextString& name, const Entry& entry)>& pick)
{
    int removed = 0;
    // Emptied names are dropped after the walk, because erasing one from the map inside the loop
    // would break the loop's iterator.
    std::vector<std::string> emptied;
    for (auto& [key, list] : names_) {
        const TextString name(key.data(), static_cast<int>(key.size()));
        const auto end = std::remove_if(list.begin(), list.end(), [&](const Entry& e) { return pick(name, e); });
        removed += static_cast<int>(list.end() - end);
        list.erase(end, list.end());
        if (list.empty()) emptied.push_back(key);
    }
    for (const std::string& key : emptied) DropIfEmpty(key);
    if (removed > 0) changed_ = true;
    return removed;
}

int LabelRegistry::EntryCount() const
{
    int n = 0;
    for (const auto& [key, list] : names_) n += static_cast<int>(list.size());
    return n;
}

void LabelRegistry::Clear()
{
    names_.clear();
    order_.clear();
    changed_ = true;
}

// A null pointer or an unset element on either side gives false, so two unset elements are not the
// same.
bool SameElement(const ElementRef* ref, const LabelRegistry::Entry* entry)
{
    return ref && entry && ref->IsSet() && entry->element.IsSet() && ref->Compare(entry->element) == ElementRef::kSame;
}
