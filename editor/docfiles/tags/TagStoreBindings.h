// The tag store's narrow needs met by the document layer: the settings
// database (style folder, function keys and the values kept for two tags)
// and the document's properties (the slots that choose its screen-tag file).
#pragma once

#include "TagStoreHost.h"

class DocumentProperties;
class IniDbase;

class IniTagSettings : public TagStoreSettings {
public:
    explicit IniTagSettings(IniDbase& settings) : settings_(settings) {}
    TextString StyleFolder() override;
    void SectionValues(int sectionId, std::vector<std::pair<TextString, TextString>>& out) override;
    bool WriteSectionValue(int sectionId, const TextString& key, const TextString& value) override;

private:
    IniDbase& settings_;
};

class DocumentStyleSlots : public StyleFileSlots {
public:
    explicit DocumentStyleSlots(DocumentProperties& properties) : properties_(properties) {}
    TextString SlotText(int slot) const override;
    void SetSlotText(int slot, const TextString& text) override;

private:
    DocumentProperties& properties_;
};
