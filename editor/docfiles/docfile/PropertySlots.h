// PropertySlots: a document's properties as the computation layer reads
// and writes them (DocumentSlots, declared by the engine below).
#pragma once

#include "DocumentProperties.h"
#include "DocumentSlots.h"

class PropertySlots : public DocumentSlots {
public:
    explicit PropertySlots(DocumentProperties& properties) : properties_(properties) {}
    bool ReadSlot(int index, const void*& data, int& length, int& kind) const override
    {
        return properties_.GetSlot(index, data, length, kind);
    }
    bool ReadSlotText(int index, TextString& out) const override { return properties_.GetSlotString(index, out); }
    bool WriteSlot(int index, const void* data, int length, int kind) override
    {
        return properties_.SetSlot(index, data, length, kind, true);
    }

private:
    DocumentProperties& properties_;
};
