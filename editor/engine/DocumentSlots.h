// DocumentSlots: the document properties as the computation layer sees
// them (the definitions slot 19, the binding slots 20-22, the option slots
// 43 and 44). The document layer implements it over its properties; the
// engine never includes the document layer.
#pragma once

class TextString;

class DocumentSlots {
public:
    static constexpr int kKindBlock = 6;

    virtual ~DocumentSlots();
    // The slot's data, length and kind; false when the slot is absent.
    virtual bool ReadSlot(int index, const void*& data, int& length, int& kind) const = 0;
    virtual bool ReadSlotText(int index, TextString& out) const = 0;
    // Replaces the slot by a copy of the bytes (kind as given).
    virtual bool WriteSlot(int index, const void* data, int length, int kind) = 0;
};
