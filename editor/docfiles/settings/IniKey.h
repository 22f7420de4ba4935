// IniKey: the address of one setting.
//
// A setting lives in a section and under a key; each is named either by a
// user-interface string id (whose text is the registry name) or by a name
// of its own, which wins when it is not empty. Repeated sections and keys
// carry an instance number, written as a suffix ".0003" behind the name,
// and a value that holds a comma-separated record can be addressed one
// field at a time.
#pragma once

#include "TextString.h"

class IniKey {
public:
    // Parts of SetPart and Instance.
    static constexpr int kSection = 0;
    static constexpr int kKey = 1;
    static constexpr int kField = 2;
    static constexpr int kNone = -1;

    // Bits of Compare.
    static constexpr int kDiffersSection = 16;
    static constexpr int kDiffersSectionInstance = 8;
    static constexpr int kDiffersKey = 4;
    static constexpr int kDiffersKeyInstance = 2;
    static constexpr int kDiffersField = 1;

    IniKey(int sectionId = 0, int keyId = 0);
    IniKey(const IniKey& other);
    IniKey& operator=(const IniKey& other);
    ~IniKey();

    // Ids 0, names empty, instances and field index -1.
    void Clear();
    // Part 0: the section name (when text is given) and the section
    // instance; part 1: the key name (when given) and the key instance;
    // part 2: the field index.
    void SetPart(int part, const char* text, int number);
    // 0 the section instance, 1 the key instance, else -1.
    int Instance(int which) const;
    int FieldIndex() const { return fieldIndex_; }
    int SectionId() const { return sectionId_; }
    int KeyId() const { return keyId_; }

    // The own name when not empty, else the text of the id's string (empty
    // for id 0 or a missing string).
    void SectionName(TextString& out) const;
    void KeyName(TextString& out) const;
    bool HasSection() const;
    bool HasKey() const;

    // Appends "section.0001:key.0002" (withSection) or "key.0002"; a suffix
    // only for an instance that is set, the key part only when the key name
    // is not empty.
    void Format(TextString& out, bool withSection) const;

    void Assign(const IniKey& other);
    // The Compare bits of every part in which the keys differ.
    int Compare(const IniKey& other) const;

    // ".0003" for instance 3, ".12345" for 12345; empty for no instance.
    static TextString InstanceSuffix(int instance);

private:
    int sectionId_;
    TextString sectionName_;
    int sectionInstance_;
    int keyId_;
    TextString keyName_;
    int keyInstance_;
    int fieldIndex_;
};
