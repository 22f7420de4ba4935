// The string pool and the control-sequence table of the TeX engine.
//
// Names and texts are built one character at a time in one pool, as TeX
// does; a finished string is either kept (a control-sequence name) or
// flushed again (a temporary text). The control-sequence table maps names
// to meanings through a fixed chained hash table.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mathprep {

class SymbolData;

// Raised when one of the engine's fixed tables overflows or a capacity limit
// stops a runaway; the program reports it and writes what it has.
class TeXException : public std::runtime_error {
public:
    explicit TeXException(const std::string& message) : std::runtime_error(message) {}
};

using StrNumber = int32_t;
constexpr StrNumber kNoString = -1;

class StringPool {
public:
    static constexpr int kPoolSize = 50000;
    static constexpr int kMaxStrings = 10000;

    StringPool();
    void Reset();

    void AppendChar(uint32_t code);
    StrNumber MakeString();
    void FlushString();
    StrNumber MakeStringFrom(std::string_view text);

    int StringLength(StrNumber s) const { return start_[s + 1] - start_[s]; }
    uint32_t StringChar(StrNumber s, int i) const { return chars_[start_[s] + i]; }
    bool StringsEqual(StrNumber s, StrNumber t) const;
    // The string's codes as bytes (codes above 255 keep their low byte).
    std::string ToBytes(StrNumber s) const;

    // Pending characters (those of the string being built).
    int PendingLength() const { return poolPtr_ - start_[count_]; }
    // Drops the pending characters.
    void DropPending() { poolPtr_ = start_[count_]; }
    int PoolPointer() const { return poolPtr_; }
    int StringCount() const { return count_; }

private:
    std::vector<uint32_t> chars_;
    std::vector<int32_t> start_;
    int poolPtr_ = 0;
    int count_ = 0;
};

class ControlSequenceTable {
public:
    static constexpr int kSize = 12000;
    static constexpr int kHashPrime = 9973;

    ControlSequenceTable();
    void Reset();

    int HashName(StrNumber s) const;
    // Looks up the newest string of the pool; see the .cpp for the rules.
    int LookupControlSequence(StrNumber s, bool insert);
    // Looks up a name given as text (entered into the pool first).
    int LookupName(std::string_view name, bool insert);

    SymbolData* GetMeaning(int index) const { return entries_[index].meaning; }
    void SetMeaning(int index, SymbolData* meaning) { entries_[index].meaning = meaning; }
    SymbolData** MeaningSlot(int index) { return &entries_[index].meaning; }
    StrNumber Text(int index) const { return entries_[index].text; }
    int HighestFree() const { return highestFree_; }

    void DefinePrimitiveName(std::string_view text, SymbolData* meaning);

private:
    struct Entry {
        StrNumber text = kNoString;
        SymbolData* meaning = nullptr;
        int next = -1;
    };
    std::vector<Entry> entries_;
    int highestFree_ = kSize - 1;
};

class ActiveCharTable {
public:
    static constexpr int kSize = 65556;
    ActiveCharTable() : slots_(kSize, nullptr) {}
    void Reset() { std::fill(slots_.begin(), slots_.end(), nullptr); }
    SymbolData* Get(uint32_t code) const { return code < kSize ? slots_[code] : nullptr; }
    void Set(uint32_t code, SymbolData* m)
    {
        if (code < kSize) slots_[code] = m;
    }
    SymbolData** Slot(uint32_t code) { return code < kSize ? &slots_[code] : &overflow_; }

private:
    std::vector<SymbolData*> slots_;
    SymbolData* overflow_ = nullptr;
};

extern StringPool g_pool;
extern ControlSequenceTable g_cstable;
extern ActiveCharTable g_active;

}  // namespace mathprep
