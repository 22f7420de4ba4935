/*
 * Stores strings back to back in one array of character codes and finds a control sequence's table
 * entry by its name. Characters are appended to an open string at the end of the pool; closing it
 * gives a number, which the table keeps as the entry's text. Lookups expect the newest string,
 * because a name already known is flushed from the end again. Entries hold pool numbers, so
 * resetting the pool alone would leave them pointing at the wrong text.
 */
#include "mathprep/tokens/StringPool.h"

#include <algorithm>

namespace mathprep {

StringPool g_pool;
ControlSequenceTable g_cstable;
ActiveCharTable g_active;

StringPool::StringPool() : chars_(kPoolSize, 0), start_(kMaxStrings + 2, 0) {}

void StringPool::Reset()
{
    std::fill(start_.begin(), start_.end(), 0);
    poolPtr_ = 0;
    count_ = 0;
}

void StringPool::AppendChar(uint32_t code)
{
    if (poolPtr_ >= kPoolSize) throw TeXException("String area overflow");
    chars_[poolPtr_++] = code;
}

StrNumber StringPool::MakeString()
{
    // The table of string starts is fixed; running out of it is an overflow
    // of the same kind as running out of characters.
    if (count_ >= kMaxStrings) throw TeXException("String area overflow");
    StrNumber s = count_;
    ++count_;
    // String s runs from start_[s] up to start_[s + 1], so this end is also where the next string
    // begins.
    start_[count_] = poolPtr_;
    return s;
}

void StringPool::FlushString()
{
    if (count_ == 0) return;
    --count_;
    // Characters still pending behind the dropped string go with it.
    poolPtr_ = start_[count_];
}

StrNumber StringPool::MakeStringFrom(std::string_view text)
{
    for (unsigned char c : text) AppendChar(c);
    return MakeString();
}

bool StringPool::StringsEqual(StrNumber s, StrNumber t) const
{
    int n = StringLength(s);
    if (n != StringLength(t)) return false;
    const uint32_t* a = &chars_[start_[s]];
    const uint32_t* b = &chars_[start_[t]];
    return std::equal(a, a + n, b);
}

std::string StringPool::ToBytes(StrNumber s) const
{
    std::string out;
    if (s < 0) return out;
    int n = StringLength(s);
    out.reserve(n);
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>(StringChar(s, i) & 0xFF));
    return out;
}

ControlSequenceTable::ControlSequenceTable() : entries_(kSize) {}

void ControlSequenceTable::Reset()
{
    std::fill(entries_.begin(), entries_.end(), Entry{});
    highestFree_ = kSize - 1;
}

int ControlSequenceTable::HashName(StrNumber s) const
{
    int h = 0;
    int n = g_pool.StringLength(s);
    // For "par" (112, 97, 114) h runs 112, 321, 756. The result stays below kHashPrime, so entries
    // from 9973 up are reached only through chains.
    for (int i = 0; i < n; ++i) h = static_cast<int>((g_pool.StringChar(s, i) + 2u * static_cast<uint32_t>(h)) % kHashPrime);
    return h;
}

int ControlSequenceTable::LookupControlSequence(StrNumber s, bool insert)
{
    int e = HashName(s);
    for (;;) {
        // An unused entry's text counts as empty.
        StrNumber t = entries_[e].text;
        bool equal = t == kNoString ? g_pool.StringLength(s) == 0 : g_pool.StringsEqual(t, s);
        if (equal) {
            g_pool.FlushString();
            return e;
        }
        if (entries_[e].next < 0) break;
        e = entries_[e].next;
    }
    // Index 0 is also a valid entry, and s is still in the pool for the caller to flush.
    if (!insert) return 0;
    if (entries_[e].text != kNoString) {
        while (entries_[highestFree_].text != kNoString) {
            --highestFree_;
            if (highestFree_ <= 0) throw TeXException("");
        }
        // The free entry taken may be the hash position of another name. Chains can therefore
        // merge, which is why each step of the search compares whole names.
        entries_[e].next = highestFree_;
        e = highestFree_;
    }
    entries_[e].text = s;
    return e;
}

int ControlSequenceTable::LookupName(std::string_view name, bool insert)
{
    StrNumber s = g_pool.MakeStringFrom(name);
    int index = LookupControlSequence(s, insert);
    // A name that was neither found nor entered leaves its string behind.
    if (g_pool.StringCount() == s + 1 && entries_[index].text != s) g_pool.FlushString();
    return index;
}

void ControlSequenceTable::DefinePrimitiveName(std::string_view text, SymbolData* meaning)
{
    int index = LookupName(text, true);
    SetMeaning(index, meaning);
}

}  // namespace mathprep
