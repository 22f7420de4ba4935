// OptionSlots: the editing context at the caret or over a range. Nodes fill
// it when they describe a position, a range or themselves; the application
// shows it (tags in the status bar and tag box, the text/mathematics mode,
// the caret shape) and the main frame builds the context menu from its keys.
#pragma once

#include <cstdint>

#include "TextString.h"

class OptionSlots {
public:
    static constexpr int kValueCount = 8;
    static constexpr int kSecondCount = 3;
    static constexpr int kMaxKeys = 13;

    OptionSlots();
    explicit OptionSlots(std::int32_t device);
    OptionSlots(const OptionSlots& other);
    OptionSlots& operator=(const OptionSlots& other);
    ~OptionSlots();

    // Every field zero except the device; the message is kept.
    void Reset(std::int32_t device);

    // Context values 0-7 (value 0 set: the position is in mathematics;
    // values 5 and 6: a tag id and its flags). Indexes outside are ignored
    // (and read as 0).
    void SetValue(int index, std::int32_t value);
    std::int32_t Value(int index) const;
    // The three tag ids in force.
    void SetSecond(int index, std::int32_t value);
    std::int32_t Second(int index) const;

    // Appends a key while fewer than 13 are held; the new count (13 when
    // full, and the key is then dropped).
    int AddKey(std::int32_t key);
    bool HasKey(std::int32_t key) const;
    // Key index (0 up to KeyCount); 0 outside.
    std::int32_t Key(int index) const { return index >= 0 && index < keyCount_ ? keys_[index] : 0; }
    int KeyCount() const { return keyCount_; }

    std::int32_t Device() const { return device_; }
    std::int32_t ContextKind() const { return contextKind_; }
    void SetContextKind(std::int32_t kind) { contextKind_ = kind; }
    void SetMessage(const TextString& message) { message_ = message; }

    void Assign(const OptionSlots& other);
    bool Differs(const OptionSlots& other) const;
    void Message(TextString& out) const { out = message_; }

private:
    void ClearFields();

    std::int32_t values_[kValueCount];
    std::int32_t device_;
    std::int32_t seconds_[kSecondCount];
    std::int32_t keys_[kMaxKeys];
    std::int32_t keyCount_;
    std::int32_t contextKind_;
    TextString message_;
};
