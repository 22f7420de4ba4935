// TagValueMap: a tag's appearance, every property of the tag other than the
// fields of its record, keyed by the 16-bit property id: a 32-bit number
// (numbers, colours, pool-text offsets and word values) or a decimal factor.
// It is the property table that a drawing context's style stack holds, and
// knows the tag it belongs to.
#pragma once

#include <cstdint>
#include <memory>

#include "ShortKeyTable.h"
#include "StyleStack.h"

class TagValueMap : public PropertyTable {
public:
    static constexpr int kMinimumSize = 7;

    explicit TagValueMap(std::int32_t ownerTag, int buckets = kMinimumSize);
    ~TagValueMap() override;
    TagValueMap(const TagValueMap&) = delete;
    TagValueMap& operator=(const TagValueMap&) = delete;

    std::int32_t OwnerTag() const { return owner_; }
    void SetOwnerTag(std::int32_t tag) { owner_ = tag; }

    // False when the property is absent. Which of the two a property holds
    // follows from its form (only the factor ids hold factors).
    bool GetNumber(std::uint16_t id, std::int32_t& out) const;
    bool GetFactor(std::uint16_t id, double& out) const;
    bool Has(std::uint16_t id) const;
    bool SetNumber(std::uint16_t id, std::int32_t value);
    bool SetFactor(std::uint16_t id, double value);
    bool Remove(std::uint16_t id);
    // A copy belonging to another tag; null when it could not be made.
    std::unique_ptr<TagValueMap> Clone(std::int32_t newOwner) const;
    // For each id: out[i] the number when found, found[i] whether it was.
    void GetNumbers(int count, const std::uint16_t* ids, std::int32_t* out, bool* found) const;

    // PropertyTable
    bool GetValue(std::uint16_t key, std::int32_t& value) const override;
    bool GetPair(std::uint16_t key, std::int32_t& first, std::int32_t& second) const override;

private:
    TagValueMap(std::int32_t ownerTag, std::unique_ptr<ShortKeyTable> table);

    std::int32_t owner_;
    std::unique_ptr<ShortKeyTable> table_;
};
