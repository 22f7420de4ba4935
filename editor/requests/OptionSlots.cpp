/*
 * Holds a record of the editing context in fixed arrays, beside a device, a context kind and a
 * message. The first two constructors go through Reset and both copy operations through Assign, so
 * a record never has unset fields. Reset leaves the message alone, while Differs compares
 * everything that Assign copies. A new field therefore has to be entered in ClearFields, Assign
 * and Differs together.
 */
#include "OptionSlots.h"

#include <algorithm>

OptionSlots::OptionSlots() { Reset(0); }

OptionSlots::OptionSlots(std::int32_t device) { Reset(device); }

OptionSlots::OptionSlots(const OptionSlots& other) { Assign(other); }

OptionSlots& OptionSlots::operator=(const OptionSlots& other)
{
    if (this != &other) Assign(other);
    return *this;
}

OptionSlots::~OptionSlots() { message_.Empty(); }

void OptionSlots::ClearFields()
{
    std::fill(std::begin(values_), std::end(values_), 0);
    std::fill(std::begin(seconds_), std::end(seconds_), 0);
    std::fill(std::begin(keys_), std::end(keys_), 0);
    keyCount_ = 0;
    contextKind_ = 0;
}

void OptionSlots::Reset(std::int32_t device)
{
    ClearFields();
    device_ = device;
}

void OptionSlots::SetValue(int index, std::int32_t value)
{
    if (index >= 0 && index < kValueCount) values_[index] = value;
}

std::int32_t OptionSlots::Value(int index) const { return (index >= 0 && index < kValueCount) ? values_[index] : 0; }

void OptionSlots::SetSecond(int index, std::int32_t value)
{
    if (index >= 0 && index < kSecondCount) seconds_[index] = value;
}

std::int32_t OptionSlots::Second(int index) const { return (index >= 0 && index < kSecondCount) ? seconds_[index] : 0; }

int OptionSlots::AddKey(std::int32_t key)
{
    // Duplicates are kept: adding 7 twice to an empty record gives a count of 2.
    if (keyCount_ < kMaxKeys) keys_[keyCount_++] = key;
    return keyCount_;
}

// Searches only the filled part, so key 0 is not found in the zeroed slots behind it.
bool OptionSlots::HasKey(std::int32_t key) const { return std::find(keys_, keys_ + keyCount_, key) != keys_ + keyCount_; }

void OptionSlots::Assign(const OptionSlots& other)
{
    std::copy(std::begin(other.values_), std::end(other.values_), values_);
    device_ = other.device_;
    std::copy(std::begin(other.seconds_), std::end(other.seconds_), seconds_);
    std::copy(std::begin(other.keys_), std::end(other.keys_), keys_);
    keyCount_ = other.keyCount_;
    contextKind_ = other.contextKind_;
    message_ = other.message_;
}

bool OptionSlots::Differs(const OptionSlots& other) const
{
    // Unused key slots are compared too, which works because they stay zero until AddKey fills
    // them. The same keys in another order count as a difference.
    return !std::equal(std::begin(values_), std::end(values_), other.values_) || device_ != other.device_ ||
           !std::equal(std::begin(seconds_), std::end(seconds_), other.seconds_) ||
           !std::equal(std::begin(keys_), std::end(keys_), other.keys_) || keyCount_ != other.keyCount_ || !(message_ == other.message_) ||
           contextKind_ != other.contextKind_;
}
