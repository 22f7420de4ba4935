/*
 * Keeps a stack of names grouped in levels, and builds and frees list nodes that carry text. Every
 * level writes into one shared pool, with used_ marking its first free byte, so levels hold
 * offsets rather than strings. Push appends at used_ and only Pop moves it back, which makes the
 * pool work as a stack too and relies on names being popped in reverse order.
 */
#include "EnvironmentStack.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ByteBuffer.h"
#include "TextString.h"

EnvironmentStack::EnvironmentStack() : bottom_(new Level), top_(bottom_), pool_(new char[kPoolSize]()) {}

EnvironmentStack::~EnvironmentStack()
{
    Level* level = bottom_;
    while (level) {
        Level* next = level->next;
        delete level;
        level = next;
    }
    delete[] pool_;
}

const char* EnvironmentStack::Push(const char* name)
{
    if (!name || top_->count >= kNamesPerLevel) return nullptr;
    // With used_ at 250, a five-letter name fills bytes 250 to 255 and is accepted; a six-letter
    // one is refused.
    const size_t length = std::strlen(name);
    // The name and its zero must stay below the pool's size.
    if (static_cast<size_t>(used_) + length >= static_cast<size_t>(poolSize_)) return nullptr;
    char* stored = pool_ + used_;
    std::memcpy(stored, name, length + 1);
    top_->offsets[top_->count] = used_;
    ++top_->count;
    // Never lowered by Pop, so GetName can tell a popped entry from one never written.
    if (top_->count > top_->recorded) top_->recorded = top_->count;
    used_ += static_cast<std::int32_t>(length) + 1;
    return stored;
}

int EnvironmentStack::Pop(const char* name)
{
    if (top_->count == 0) return -1;
    const int index = --top_->count;
    const std::int32_t offset = top_->offsets[index];
    // On a mismatch the entry is still gone but its bytes stay taken, until a matching Pop of an
    // earlier name sets used_ back to that lower offset.
    if (!name || std::strcmp(pool_ + offset, name) == 0) used_ = offset;
    return index;
}

int EnvironmentStack::Count() const { return top_->count; }

const char* EnvironmentStack::NameAt(int index) const
{
    if (index < 0 || index >= top_->count) return nullptr;
    return pool_ + top_->offsets[index];
}

void EnvironmentStack::GetName(int index, TextString& out) const
{
    out.Empty();
    // Index = count reads the entry just popped, when the level ever held one there.
    if (index < 0 || index > top_->count || index >= top_->recorded) return;
    const std::int32_t offset = top_->offsets[index];
    // The bytes may have been overwritten since; stay inside the pool.
    const size_t length = strnlen(pool_ + offset, static_cast<size_t>(poolSize_ - offset));
    out = TextString(pool_ + offset, static_cast<int>(length));
}

bool EnvironmentStack::IsLastName(int index, const char* name) const
{
    if (!name || index < 0 || top_->count != index + 1) return false;
    return std::strcmp(pool_ + top_->offsets[index], name) == 0;
}

void EnvironmentStack::PushLevel()
{
    Level* level = new (std::nothrow) Level;
    if (!level) return;
    top_->next = level;
    top_ = level;
}

void EnvironmentStack::PopLevel()
{
    if (top_ == bottom_) return;
    // Levels link only upwards, so the one below is found by walking from the bottom.
    Level* below = bottom_;
    while (below->next != top_) below = below->next;
    delete top_;
    below->next = nullptr;
    top_ = below;
}

TextNode* TextNode::New(int size)
{
    const size_t area = static_cast<size_t>(size < 1 ? 0 : size) + 2;
    const size_t bytes = offsetof(TextNode, inlineText) + area;
    // Tail padding can make the struct larger than the offset plus a small text area, so the block
    // is never smaller than the struct.
    void* block = std::malloc(bytes < sizeof(TextNode) ? sizeof(TextNode) : bytes);
    if (!block) return nullptr;
    TextNode* node = static_cast<TextNode*>(block);
    node->code = 0;
    node->length = 0;
    node->text = nullptr;
    node->buffer = nullptr;
    node->flag = 0;
    node->inlineText[0] = 0;
    return node;
}

int TextNode::Free(TextNode* node)
{
    if (!node) return 0;
    // The text may have been pointed at the node's own inline area.
    if (node->text != node->inlineText) std::free(node->text);
    delete node->buffer;
    std::free(node);
    return 0;
}

int FreeTextNodeList(TextNode* first)
{
    while (first) {
        // Read the link before Free releases the node holding it.
        TextNode* next = first->next;
        TextNode::Free(first);
        first = next;
    }
    return 0;
}
