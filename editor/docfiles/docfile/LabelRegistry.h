// LabelRegistry: the labels, bibliography items and targets of a document,
// by name. Each name holds a list of entries {kind bits, element}; kind bit
// 0x02 is a bibliography item, 0x01 and 0x04 to 0x20 are target and label
// kinds. Within one name two entries clash when their kind bits are equal
// or when both have any of 0x3D.
//
// Names keep the order in which they were first added, so that the records
// written from the registry come out the same on every save.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ElementRef.h"
#include "TextString.h"

class LabelRegistry {
public:
    static constexpr std::uint32_t kBibItem = 0x02;
    static constexpr std::uint32_t kClashMask = 0x3D;
    static constexpr std::uint32_t kLabelKinds = 0x3C;
    static constexpr int kMaxCopies = 100;

    // Answers of Add.
    static constexpr int kAdded = 0;
    static constexpr int kTaken = 1;
    static constexpr int kRefused = 2;

    struct Entry {
        std::uint32_t kind = 0;
        ElementRef element;
    };

    // 0 added; 1 the name is taken by a clashing entry (added all the same
    // when forced); 2 refused while an iteration is under way or for an
    // empty name.
    int Add(const TextString& name, std::uint32_t kind, const ElementRef& element, bool force);
    // The first entry of the name whose kind bits meet the mask.
    bool Find(const TextString& name, std::uint32_t mask, const Entry** out = nullptr) const;
    std::uint32_t KindsOf(const TextString& name) const;
    // The entry of that name and kind whose element names the same record.
    bool Remove(const TextString& name, std::uint32_t kind, const ElementRef& element);
    bool Rename(const TextString& oldName, const TextString& newName, std::uint32_t kind, const ElementRef& element);
    // A free name for the kind (see the .cpp); false while an iteration is
    // under way or when the hundred numbered copies are all taken.
    bool MakeUnique(TextString& name, std::uint32_t kind) const;
    // Points the first entry of the name meeting the mask at element.
    bool Relink(const TextString& name, std::uint32_t mask, const ElementRef& element);

    // Every entry (names in first-added order); the visitor may not change
    // the registry (Add answers 2 meanwhile).
    void ForEach(const std::function<void(const TextString& name, const Entry& entry)>& visit) const;
    // Removes every entry the predicate picks (collected first, then removed).
    int RemoveIf(const std::function<bool(const TextString& name, const Entry& entry)>& pick);

    int NameCount() const { return static_cast<int>(order_.size()); }
    int EntryCount() const;
    bool IsChanged() const { return changed_; }
    void SetChanged(bool changed) { changed_ = changed; }
    void Clear();

private:
    static bool Clashes(std::uint32_t a, std::uint32_t b);
    std::vector<Entry>* ListOf(const TextString& name);
    const std::vector<Entry>* ListOf(const TextString& name) const;
    void DropIfEmpty(const std::string& key);

    std::map<std::string, std::vector<Entry>> names_;
    std::vector<std::string> order_;
    bool changed_ = false;
    mutable int iterating_ = 0;
};

// Both given and the entry's element names the same record as ref.
bool SameElement(const ElementRef* ref, const LabelRegistry::Entry* entry);
