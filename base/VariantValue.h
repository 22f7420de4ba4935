// A tagged value used as a key of keyed caches and as the data of table
// cells: none, a 16-bit number, an owned text or a 32-bit value that is not
// owned; and a named, counted array of such values built from a list of
// 16-bit numbers.
#pragma once

#include <cstdint>
#include <memory>

#include "TextString.h"

struct VariantValue {
    enum Type { kNone = 0, kNumber = 1, kText = 2, kWord = 3 };

    VariantValue() = default;
    ~VariantValue() { Clear(); }
    VariantValue(const VariantValue&) = delete;
    VariantValue& operator=(const VariantValue&) = delete;

    void SetNumber(std::uint16_t n);
    // A copy of the text is owned; null when none could be made.
    void SetText(const TextString& text);
    void SetWord(std::uint32_t word);
    void Assign(const VariantValue& other);
    // Frees an owned text; the value becomes type none.
    void Clear();
    // Texts are equal only when they are the same text object.
    bool Equals(const VariantValue& other) const;
    bool Less(const VariantValue& other) const;

    int type = kNone;
    std::uint32_t word = 0;  // type 1: the number in the low half; type 3: the value
    TextString* text = nullptr;  // type 2

private:
    void DropText();
};

struct NamedPairArray {
    NamedPairArray(std::uint16_t count, const std::uint16_t* values, const char* name);
    // values ends with 0.
    NamedPairArray(const std::uint16_t* values, const char* name);
    NamedPairArray(const NamedPairArray& other);
    NamedPairArray& operator=(const NamedPairArray&) = delete;

    std::uint16_t count = 0;
    std::unique_ptr<VariantValue[]> entries;
    TextString name;
};
