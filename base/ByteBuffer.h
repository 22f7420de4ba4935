// ByteBuffer: the growable block of bytes that carries raw data and text
// between the parts of the system.
//
// Unlike a plain vector, access to the storage goes through a write flag and
// a count of readers: while somebody holds a pointer from LockRead, every
// write is refused, so that pointer stays valid. These guard against
// re-entrant use on one thread only; a buffer is used by one thread at a time.
//
// Two growth modes: assignment and construction allocate exactly what is
// needed, appends double the capacity whenever they reach it.
// The bytes are not terminated: text put in without its zero has none.
#pragma once

#include <cstdint>

class TextString;

class ByteBuffer {
public:
    // Lock kinds for IsLocked.
    static constexpr int kLockRead = 4;
    static constexpr int kLockWrite = 8;
    static constexpr int kLockReadWrite = 12;

    // Mode bits of Put.
    static constexpr int kPutReplace = 1;
    static constexpr int kPutDouble = 2;

    ByteBuffer();
    explicit ByteBuffer(int initialCapacity);  // 0 or less: empty; else exactly that capacity
    ByteBuffer(const ByteBuffer& other);  // empty when the other is write-locked
    explicit ByteBuffer(const char* text);  // bytes without the zero; null: empty
    ByteBuffer(ByteBuffer&& other) noexcept;
    ~ByteBuffer();

    // Copy assignment is Assign (refused silently while locked).
    ByteBuffer& operator=(const ByteBuffer& other);
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;

    // Fields.
    std::uint32_t GetLength() const { return length_; }
    std::uint32_t GetCapacity() const { return capacity_; }
    bool IsEmpty() const { return length_ == 0; }
    int GetReaderCount() const { return readers_; }

    // Locking. A null result means the lock was refused.
    bool IsLocked(int kind) const;
    char* LockWrite();
    const char* LockRead() const;
    void UnlockWrite();
    int UnlockRead() const;  // the new reader count, never below 0
    char* GetData() const { return data_; }  // no lock taken

    // Writing. Put modes: bit 1 replace, bit 2 grow by doubling.
    void Put(const void* source, std::uint32_t count, int mode);
    void Append(const void* source, std::uint32_t count);
    void AppendBuffer(const ByteBuffer& other);
    void AppendText(const char* text);  // without the zero
    void AppendTextZ(const char* text);  // with the zero
    void AppendByte(std::uint8_t byte);
    void AssignText(const char* text);  // without the zero
    void Assign(const ByteBuffer& other);
    bool Reserve(std::uint32_t n);  // exact; false when locked or out of memory
    bool SetLength(std::uint32_t n);  // min(n, capacity); true when n fitted
    bool Splice(std::uint32_t position, std::uint32_t count, const void* source, std::uint32_t sourceCount);
    bool SwapBytes16(std::uint32_t words);  // at most length / 2 words; false when locked

    // Reading.
    bool Equals(const ByteBuffer& other) const;

private:
    bool ReserveWorker(std::uint32_t target, int mode);

    char* data_;
    std::uint32_t length_;
    std::uint32_t capacity_;
    mutable bool writeLocked_;
    mutable int readers_;
};

// Readers that walk a buffer with a caller-held position (0-based byte
// offset). A negative position reads nothing.

// One zero-terminated string at position; true when a non-empty text was read.
bool ReadBufferText(const ByteBuffer& buffer, int& position, TextString& target);

// One record of a buffer whose records are separated by "\n\t\n". The
// separator flag is set (never cleared) when a separator was skipped at the
// position; with keepSeparator the record then keeps those three bytes in
// front. True when the target is not empty.
bool ReadBufferRecord(const ByteBuffer& buffer, int& position, ByteBuffer& target, bool& separatorFlag, bool keepSeparator);

// True when one of the zero-terminated strings of the buffer begins with text.
bool BufferFindsPrefix(const ByteBuffer& buffer, const char* text);
// First position of text in the buffer; 0 for a null or empty text; -1 when absent.
int FindTextInBuffer(const ByteBuffer& buffer, const char* text);
bool BufferStartsWith(const ByteBuffer& buffer, const char* text);
bool BufferEqualsText(const ByteBuffer& buffer, const char* text);
// Position of the first byte with that value; -1 when absent.
int FindByteInBuffer(const ByteBuffer& buffer, std::uint8_t byte);
