// Two small containers of the filter core.
//
// EnvironmentStack records the environments around the current paragraph:
// names are pushed at \begin and popped at \end, and the names of the top
// level become the paragraph header's "et" attributes. Levels keep nested
// structures (lists, groups) apart. All names share one fixed pool of 256
// bytes; a level holds at most 32 names. Nothing is allocated after
// construction except a new level.
//
// TextNode is the element of the core's singly linked lists of coded texts,
// among them the front-matter list handed to the host.
#pragma once

#include <cstdint>

class ByteBuffer;
class TextString;

class EnvironmentStack {
public:
    static constexpr int kNamesPerLevel = 32;
    static constexpr int kPoolSize = 256;

    EnvironmentStack();
    ~EnvironmentStack();
    EnvironmentStack(const EnvironmentStack&) = delete;
    EnvironmentStack& operator=(const EnvironmentStack&) = delete;

    // The stored name, or null when it does not fit (33rd name of the
    // level, or the pool would reach 256 bytes).
    const char* Push(const char* name);
    // Removes the top level's last name and answers its index (the new
    // count); -1 when the level is empty. The pool's use goes back only when
    // name is null or equals the stored name.
    int Pop(const char* name);
    // Names on the top level.
    int Count() const;
    // The name at index, null unless 0 <= index < Count().
    const char* NameAt(int index) const;
    // Empties out, then copies the name at index when index <= Count(); the
    // name just popped can still be read under the index Pop answered until
    // the next Push overwrites it.
    void GetName(int index, TextString& out) const;
    // The top level holds exactly index + 1 names and the last equals name.
    bool IsLastName(int index, const char* name) const;

    void PushLevel();
    // Removes the top level; the bottom level always stays.
    void PopLevel();

private:
    struct Level {
        Level* next = nullptr;
        std::int32_t count = 0;
        std::int32_t offsets[kNamesPerLevel] = {};
        // Entries at or below this index have held a name at some time, so
        // their offsets may be read back after a pop.
        std::int32_t recorded = 0;
    };

    Level* bottom_ = nullptr;
    Level* top_ = nullptr;
    char* pool_ = nullptr;
    std::int32_t poolSize_ = kPoolSize;
    std::int32_t used_ = 0;
};

// One heap block: the fields, then an inline text area of size + 2 bytes.
struct TextNode {
    TextNode* next;  // not set by New: the caller links the node
    std::int32_t code;  // kind of the entry (front matter: 100 and up; 0 emptied)
    std::int32_t length;  // length of the text
    char* text;  // heap text owned by the node (malloc), or null
    ByteBuffer* buffer;  // buffer owned by the node, or null
    std::uint8_t flag;  // free for the list's owner
    char inlineText[];  // size + 2 bytes, zero-terminated (allocated with the node)

    // Inline area of at least 2 bytes; code, length, text, buffer, flag
    // and the first inline byte are 0.
    static TextNode* New(int size);
    // Frees the text, the buffer and the node; accepts null; answers 0.
    static int Free(TextNode* node);
};

// Frees every node following next; accepts null; answers 0.
int FreeTextNodeList(TextNode* first);
