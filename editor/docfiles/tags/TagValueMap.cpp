/*
 * Keeps a tag's properties in a table of 16-bit keys whose entries hold one or two 32-bit numbers.
 * Plain numbers pass straight through to the table, while a factor is cut into two halves on the
 * way in and joined again on the way out, so both directions must agree on which half comes first.
 */
#include "TagValueMap.h"

#include <cstring>

namespace {

void SplitFactor(double value, std::int32_t& low, std::int32_t& high)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The bit pattern is kept exactly, without rounding: 1.0 is 0x3FF0000000000000, so low is 0
    // and high is 0x3FF00000.
    low = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
    high = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32));
}

double JoinFactor(std::int32_t low, std::int32_t high)
{
    // Both halves pass through uint32_t first; a negative low would otherwise be sign-extended and
    // overwrite the high half with ones.
    const std::uint64_t bits = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | static_cast<std::uint32_t>(low);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

TagValueMap::TagValueMap(std::int32_t ownerTag, int buckets) : owner_(ownerTag), table_(std::make_unique<ShortKeyTable>(this, buckets)) {}

TagValueMap::TagValueMap(std::int32_t ownerTag, std::unique_ptr<ShortKeyTable> table) : owner_(ownerTag), table_(std::move(table)) {}

TagValueMap::~TagValueMap() = default;

bool TagValueMap::GetNumber(std::uint16_t id, std::int32_t& out) const { return table_->Get1(id, out); }

bool TagValueMap::GetFactor(std::uint16_t id, double& out) const
{
    std::int32_t low, high;
    if (!table_->Get2(id, low, high)) return false;
    out = JoinFactor(low, high);
    return true;
}

bool TagValueMap::Has(std::uint16_t id) const
{
    std::int32_t value;
    return table_->Get1(id, value);
}

bool TagValueMap::SetNumber(std::uint16_t id, std::int32_t value) { return table_->Set1(id, value); }

bool TagValueMap::SetFactor(std::uint16_t id, double value)
{
    std::int32_t low, high;
    SplitFactor(value, low, high);
    return table_->Set2(id, low, high);
}

bool TagValueMap::Remove(std::uint16_t id) { return table_->Remove(id); }

std::unique_ptr<TagValueMap> TagValueMap::Clone(std::int32_t newOwner) const
{
    auto copy = table_->Clone(nullptr);
    if (!copy) return nullptr;
    // Uses new directly because make_unique cannot reach the private constructor.
    return std::unique_ptr<TagValueMap>(new TagValueMap(newOwner, std::move(copy)));
}

void TagValueMap::GetNumbers(int count, const std::uint16_t* ids, std::int32_t* out, bool* found) const
{
    for (int i = 0; i < count; ++i) found[i] = GetNumber(ids[i], out[i]);
}

bool TagValueMap::GetValue(std::uint16_t key, std::int32_t& value) const { return GetNumber(key, value); }

bool TagValueMap::GetPair(std::uint16_t key, std::int32_t& first, std::int32_t& second) const { return table_->Get2(key, first, second); }
