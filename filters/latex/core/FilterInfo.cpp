/*
 * Keeps the numbers and texts in one heap table of slots, and releases a slot's old text whenever
 * it is set, adopted into or copied over. If the table could not be allocated, reads answer 0 or
 * null and writes answer false.
 */
#include "FilterInfo.h"

#include <cstdlib>
#include <cstring>

namespace {

bool InRange(int index) { return index >= 0 && index < FilterInfo::kSlotCount; }

}  // namespace

FilterInfo::FilterInfo() : slots_(static_cast<Slot*>(std::calloc(kSlotCount, sizeof(Slot)))) { Reset(); }

FilterInfo::~FilterInfo()
{
    FreeTexts();
    std::free(slots_);
}

// Overwrites the text pointers without freeing them, so FreeTexts must run first wherever slots
// may hold texts.
void FilterInfo::Reset()
{
    if (!slots_) return;
    for (int i = 0; i < kSlotCount; ++i) slots_[i] = Slot{nullptr, 0};
    slots_[kViewSettings].value = -1;
    slots_[kNoteViewSettings].value = -1;
    slots_[kGraphicsSave].value = 32;
    slots_[kSaveForMode].value = 1;
}

void FilterInfo::FreeTexts()
{
    if (!slots_) return;
    for (int i = 0; i < kSlotCount; ++i) {
        std::free(slots_[i].text);
        slots_[i].text = nullptr;
    }
}

int FilterInfo::Value(int index) const { return InRange(index) && slots_ ? slots_[index].value : 0; }

const char* FilterInfo::Text(int index) const { return InRange(index) && slots_ ? slots_[index].text : nullptr; }

bool FilterInfo::SetText(int index, const char* source, int length)
{
    if (!InRange(index) || !slots_ || (source && length < 0)) return false;
    // The copy is made before the old text is freed: a failed malloc leaves the slot unchanged,
    // and source may even be the slot's own text.
    char* copy = nullptr;
    if (source) {
        copy = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
        if (!copy) return false;
        std::memcpy(copy, source, static_cast<size_t>(length));
        copy[length] = 0;
    }
    std::free(slots_[index].text);
    slots_[index].text = copy;
    slots_[index].value = length;
    return true;
}

bool FilterInfo::TakeText(int index, char* text, int value)
{
    if (!InRange(index) || !slots_) return false;
    std::free(slots_[index].text);
    slots_[index].text = text;
    slots_[index].value = value;
    return true;
}

bool FilterInfo::CopyFrom(const FilterInfo& other)
{
    // A self-copy would otherwise free the very texts it is about to read.
    if (&other == this) return true;
    FreeTexts();
    std::free(slots_);
    slots_ = static_cast<Slot*>(std::calloc(kSlotCount, sizeof(Slot)));
    Reset();
    if (!slots_ || !other.slots_) return slots_ != nullptr && other.slots_ != nullptr;
    for (int i = 0; i < kSlotCount; ++i) {
        const Slot& from = other.slots_[i];
        if (from.text) {
            const int length = from.value < 0 ? 0 : from.value;
            if (!SetText(i, from.text, length)) {
                FreeTexts();
                Reset();
                return false;
            }
            // SetText stored the clamped length, so the original value is put back: a text with
            // value -1 is copied as an empty text and still ends with -1.
            slots_[i].value = from.value;
        } else {
            slots_[i].value = from.value;
        }
    }
    return true;
}
