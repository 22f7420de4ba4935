// The page buffer pool of lexspell: lexicon files and user word lists are
// read and written in pages of 1024 bytes through one shared ring of page
// slots, most recently used first, with write-back of modified pages and a
// priority that keeps the pages of small, busy files from being pushed out
// by lexicon pages. And the word cache, a block of sorted entries searched
// by bisection.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace lexspell {

constexpr int kPageSize = 1024;

// A file read and written by pages (page n is bytes n*1024 to n*1024+1023).
class PageFile {
public:
    virtual ~PageFile() = default;
    // False on a failed or short read.
    virtual bool ReadPage(int32_t page, uint8_t* buffer) = 0;
    virtual bool WritePage(int32_t page, const uint8_t* buffer) = 0;
    virtual bool Flush() = 0;
};

// A page file on a stdio stream (owned, closed with it). `writable` false
// makes page writes fail.
class StdioPageFile : public PageFile {
public:
    StdioPageFile(std::FILE* f, bool writable) : f_(f), writable_(writable) {}
    ~StdioPageFile() override;
    bool ReadPage(int32_t page, uint8_t* buffer) override;
    bool WritePage(int32_t page, const uint8_t* buffer) override;
    bool Flush() override;
    // Bytes at an offset; false when they are not all there.
    bool ReadAt(long at, uint8_t* out, size_t n);
    long Size();

private:
    std::FILE* f_;
    bool writable_;
};

// The bytes of a file from an offset on; false with error 2 (cannot open)
// or 3 (cannot seek).
bool ReadFileFrom(const std::string& path, long offset, std::string* bytes, int* error);

// Page request flags.
enum PageRequest : int {
    kPriorityMask = 0x0F,
    kWillModify = 0x10,
    kReadFromFile = 0x20,
};

class MemPool {
public:
    // MemAlloc: 0 buffers means 1, 0 slots means 100. Null when the pool,
    // its slots or its first buffer cannot be had.
    static std::unique_ptr<MemPool> Alloc(int buffers, int slots);
    // Writes back every modified page (MemFree's result).
    bool WriteBackAll();

    // The buffer of (file, page), made current; null on failure.
    uint8_t* GetPage(int32_t page, PageFile* file, int flags);
    // Writes the current page back when it is modified; false when it is not
    // modified or the write fails.
    bool FlushCurrent();
    // Writes back and frees every slot of the file; with no file, writes
    // back every modified page and frees nothing. False at the first
    // failed write.
    bool FlushFile(PageFile* file);
    // Gives a cached page a new number; true when it was in the pool.
    bool Renumber(PageFile* file, int32_t oldPage, int32_t newPage);

    int BuffersAllocated() const { return buffersAllocated_; }
    int SlotCount() const { return static_cast<int>(slots_.size()); }

private:
    struct Slot {
        PageFile* file = nullptr;
        std::unique_ptr<uint8_t[]> buffer;
        int32_t page = -1;
        int flags = 0;
        int priority = 127;
        int prev = 0, next = 0;
    };
    static constexpr int kModified = 0x10;

    void FreeSlot(int i, bool releaseBuffer);
    bool WriteBack(Slot& s);
    bool GiveBuffer(Slot& s);
    void MakeCurrent(int i);
    int FindVictim(int priority);

    std::vector<Slot> slots_;
    int current_ = 0;
    int buffersAllocated_ = 0;
    int buffersAtCreation_ = 0;
};

// The word cache (kind 1): zero-terminated entries sorted in byte order of
// their part from the word offset on; the bytes before it are information.
class WordCache {
public:
    static std::unique_ptr<WordCache> Alloc(size_t size, size_t wordOffset, int language);
    int Language() const { return language_; }
    // Replaces the contents with the given entries (sorted here); false when
    // they do not fit. Used to load the language word lists.
    bool Fill(std::vector<std::string> entries);
    // True when an entry's word equals the word; `place` gets the entry's
    // start, or where the word would be inserted.
    bool Lookup(const std::string& word, size_t* place = nullptr) const;
    size_t Used() const { return used_; }

private:
    int Compare(const std::string& key, size_t entry) const;
    size_t EntryStart(size_t at) const;
    std::vector<uint8_t> buffer_;
    size_t used_ = 0;
    size_t wordOffset_ = 0;
    int language_ = 0;
};

}  // namespace lexspell
