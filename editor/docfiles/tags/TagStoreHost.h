// What the tag property store needs of the program around it, kept narrow
// so that the store does not reach into the settings database, the
// document's properties or the application directly.
#pragma once

#include <utility>
#include <vector>

#include "TextString.h"

class KeyedStringTable;

// The settings the store reads and writes.
class TagStoreSettings {
public:
    // Settings sections the store uses.
    static constexpr int kStyleFolderSection = 726;
    static constexpr int kStyleFolderKey = 727;
    static constexpr int kFunctionKeySection = 1039;
    static constexpr int kTagValuesA = 1032;
    static constexpr int kTagValuesB = 1035;

    virtual ~TagStoreSettings();
    // The style folder (section 726, key 727); empty when not set.
    virtual TextString StyleFolder() = 0;
    // Every value of a settings section as (key name, value) in order.
    virtual void SectionValues(int sectionId, std::vector<std::pair<TextString, TextString>>& out) = 0;
    // Writes a value into a section; an empty value deletes it.
    virtual bool WriteSectionValue(int sectionId, const TextString& key, const TextString& value) = 0;
};

// The three slots of the document's properties that choose its screen-tag
// file.
class StyleFileSlots {
public:
    static constexpr int kStyleFile = 26;
    static constexpr int kTagFile = 31;
    static constexpr int kClassName = 32;

    virtual ~StyleFileSlots();
    virtual TextString SlotText(int slot) const = 0;
    virtual void SetSlotText(int slot, const TextString& text) = 0;
};

// Services handed to a store when it is made; either may be null (no
// settings: an empty style folder and no settings sections; no application
// table: function keys are looked up in the store's own table only).
struct TagStoreServices {
    TagStoreSettings* settings = nullptr;
    KeyedStringTable* appKeys = nullptr;
};
