/*
 * Reads, searches and writes a paged lexicon file. Open loads the header and the first word of the
 * pages, and the lookups then use those first words to pick a page. Decoded keeps a page's words
 * for bisecting, while ForEachInGroup walks the raw page, and both go through the same ScanPage
 * decoder. Accepts ties it together: it normalises the typed word, looks up its key, and weighs
 * the stored classes against the typed case. Search relies on words lying in unsigned byte order
 * of their keys, and WriteLexiconWords must produce exactly the layout the reader expects.
 */
#include "lexspell/lexicon/Lexicon.h"

#include "lexspell/charset/Charsets.h"
#include "lexspell/lexicon/CoreLexicon.h"
#include "lexspell/phon/Phonetic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>

namespace lexspell {

namespace {

constexpr int kFixedKeys = 0x0002, kCompactMasks = 0x0200, kExtensionByte = 0x0400, kSuffixTables = 0x0800, kDefaultCapital = 0x1000;
constexpr uint8_t kInfo = 255;
// The checkpoint spacing our writer puts in the header (the distance bytes
// add to it).
constexpr size_t kCheckpointSpacing = 110;
// Indexed by bit number: bit 0 of a compact mask stands for class 1, bit 3 for class 5, bit 10 for
// class 20. DecodeInfo tests 11 bits, so the length of this table and that loop must agree.
const int kMaskClasses[] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 16, 20};

// Header numbers are stored low byte first, whatever the machine: bytes 0x00 0x05 give 1280.
uint16_t Get16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | (b[1] << 8)); }
void Put16(std::string& b, int v)
{
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}

// The comparable part of a stored word: up to its first information byte.
std::string Comparable(const std::string& w)
{
    // A key holds no information bytes, so a stored word has to lose its own before the two can be
    // compared.
    size_t at = w.find(static_cast<char>(kInfo));
    return at == std::string::npos ? w : w.substr(0, at);
}

}  // namespace

// The offset counts units of 1024 bytes, and only its low 24 bits are used. On failure the result
// is null and the reason goes to `error`, which may itself be null. The pool and the phonetic
// module are kept as plain pointers, so both must outlive the lexicon.
std::unique_ptr<Lexicon> Lexicon::Open(const std::string& path, long offset, MemPool* pool, const PhoneticModule* phon, int* error)
{
    int dummy;
    if (!error) error = &dummy;
    *error = kErrNone;
    if (!pool || !phon) {
        *error = kErrOpen;
        return nullptr;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *error = kErrOpen;
        return nullptr;
    }
    std::unique_ptr<Lexicon> lex(new (std::nothrow) Lexicon);
    if (!lex) {
        std::fclose(f);
        *error = kErrMemory;
        return nullptr;
    }
    // The handle passes to the page file here, which is why the later error returns do not call
    // fclose.
    lex->file_ = std::make_unique<StdioPageFile>(f, false);
    lex->pool_ = pool;
    lex->phon_ = phon;
    lex->codes_ = phon->CodeCount();
    long base = (offset & 0xFFFFFF) * 1024L;
    uint8_t header[16];
    if (!lex->file_->ReadAt(base + 256, header, sizeof header)) {
        *error = kErrRead;
        return nullptr;
    }
    uint16_t h[8];
    for (int i = 0; i < 8; ++i) h[i] = Get16(header + 2 * i);
    lex->language_ = h[0] & 0xFF;
    if (lex->language_ != phon->Language()) {
        *error = kErrLanguage;
        return nullptr;
    }
    // The comparison is signed, so a field of 0x8000 or more counts as negative and is refused
    // along with the values below 1280.
    if (static_cast<int16_t>(h[1]) < 1280) {
        *error = kErrKind;
        return nullptr;
    }
    lex->flags_ = h[2];
    lex->spacing_ = h[3];
    int ns = h[4], nd = h[5], np = h[6];
    size_t stringBytes = h[7];
    // One read fetches three tables that lie back to back: ns drop counts, nd pairs of letters,
    // then the zero-ended strings.
    std::vector<uint8_t> tables(static_cast<size_t>(ns) + 2u * nd + stringBytes);
    if (!tables.empty() && !lex->file_->ReadAt(base + 256 + 16, tables.data(), tables.size())) {
        *error = kErrRead;
        return nullptr;
    }
    lex->drops_.assign(tables.begin(), tables.begin() + ns);
    for (int i = 0; i < nd; ++i)
        lex->digrams_.emplace_back(tables[static_cast<size_t>(ns + 2 * i)], tables[static_cast<size_t>(ns + 2 * i + 1)]);
    size_t at = static_cast<size_t>(ns) + 2u * nd, end = tables.size();
    // Takes the next zero-ended string and moves past its zero. A string whose zero is not inside
    // the block gives false, so a wrong count or length in the header ends as a read error.
    auto next = [&](std::string* s) {
        size_t z = at;
        while (z < end && tables[z] != 0) ++z;
        if (z >= end) return false;
        s->assign(tables.begin() + static_cast<long>(at), tables.begin() + static_cast<long>(z));
        at = z + 1;
        return true;
    };
    // The strings come in one run: the first ns are the substitution tails, matching drops_ by
    // index, and the np after them are the first words of the pages.
    for (int i = 0; i < ns + np; ++i) {
        std::string s;
        if (!next(&s)) {
            *error = kErrRead;
            return nullptr;
        }
        (i < ns ? lex->substitutions_ : lex->pageFirst_).push_back(s);
    }
    // Runs parallel to pageFirst_, without the information bytes, so that the page searches can
    // compare with a bare key.
    for (const std::string& w : lex->pageFirst_) lex->pageLetters_.push_back(Comparable(w));
    long stringEnd = base + 256 + 16 + static_cast<long>(tables.size());
    // Rounds up to a page boundary: an end at exactly kPageSize gives page 1, one byte more gives
    // page 2. The number counts from the start of the file, not from the base, because that is how
    // the pool is asked for pages.
    lex->firstPage_ = static_cast<int32_t>((stringEnd + kPageSize - 1) / kPageSize);
    if ((lex->flags_ & kSuffixTables) &&
        !lex->ReadSuffixTables((lex->firstPage_ + static_cast<long>(lex->pageFirst_.size())) * kPageSize)) {
        *error = kErrRead;
        return nullptr;
    }
    return lex;
}

// Tells whether bit i is set in the row of paradigm p. The remainder by 64 takes off the 0x40 flag
// that Accepts tests. With width 4, p = 0x42 and i = 10, the row is 2, the byte is 2 * 4 + 1 = 9
// and the bit is 2. Whatever falls outside the table is not admitted.
bool SuffixTables::Admits(int p, size_t i) const
{
    if (rows <= 0 || p < 0) return false;
    size_t at = static_cast<size_t>(p % 64) * static_cast<size_t>(width) + i / 8;
    return p % 64 < rows && i / 8 < static_cast<size_t>(width) && at < bits.size() && (bits[at] >> (i % 8)) & 1;
}

// Reads the block after the last data page: a header, the bit table, then four runs of strings.
// Byte 1 of the header is its own length, so a longer header still leads to the right start of the
// data.
bool Lexicon::ReadSuffixTables(long at)
{
    uint8_t h[16];
    if (!file_->ReadAt(at, h, sizeof h)) return false;
    size_t size = Get16(h + 2);
    std::vector<uint8_t> data(size);
    if (h[1] < sizeof h || (size && !file_->ReadAt(at + h[1], data.data(), size))) return false;
    SuffixTables& t = suffixes_;
    t.rows = h[8];
    t.width = h[9];
    t.lead1 = h[12];
    t.lead2 = h[13];
    t.correction[0] = Get16(h + 10);
    t.correction[1] = Get16(h + 14);
    size_t pos = static_cast<size_t>(t.rows) * static_cast<size_t>(t.width);
    if (pos > size) return false;
    t.bits.assign(data.begin(), data.begin() + static_cast<long>(pos));
    // The lead bytes are stepped over before the search for the closing zero, so they may be zero
    // themselves: with lead 2, the bytes 0 0 'a' 0 make a string of three bytes.
    auto strings = [&](size_t count, int lead, std::vector<std::string>* out) {
        for (size_t i = 0; i < count; ++i) {
            size_t start = pos;
            pos += static_cast<size_t>(lead);
            while (pos < size && data[pos] != 0) ++pos;
            if (pos >= size) return false;
            out->emplace_back(data.begin() + static_cast<long>(start), data.begin() + static_cast<long>(pos));
            ++pos;
        }
        return true;
    };
    size_t l1 = Get16(h + 4), l2 = Get16(h + 6);
    // The calls share `pos`, so their order is the order in the file: l1 strings with lead bytes,
    // l1 without, then the same for l2.
    if (!strings(l1, t.lead1, &t.firstLead) || !strings(l1, 0, &t.first) || !strings(l2, t.lead2, &t.secondLead) ||
        !strings(l2, 0, &t.second))
        return false;
    hasSuffixes_ = true;
    return true;
}

Lexicon::~Lexicon()
{
    // The pool's pages are tied to this file object, so they are flushed while it still exists;
    // file_ itself is destroyed after this body.
    if (pool_ && file_) pool_->FlushFile(file_.get());
}

// Decodes one data page word by word: `visit` gets each stored word and
// answers false to stop. From checkpoint `from` (0 to 6) the walk starts
// at that checkpoint's word; with -1 at the page's first word. A lookup
// stops at the first word not less than its key and keeps no copy of the
// words.
bool Lexicon::ReadPage(int dataPage, PageView& view)
{
    if (dataPage < 0 || dataPage >= static_cast<int>(pageFirst_.size())) return false;
    uint8_t* page = pool_->GetPage(firstPage_ + dataPage, file_.get(), kReadFromFile | 2);
    if (!page) return false;
    view.index = dataPage;
    view.bytes = page;
    // Checkpoints also sets dataStart_, so it has to run before the line that copies that member
    // into the view.
    view.count = Checkpoints(page, view.checkpoints);
    view.dataStart = dataStart_;
    return true;
}

// Reads the page and walks it with a buffer of its own and no key. False means the page could not
// be read or was found damaged.
template <class Visit> bool Lexicon::ScanPage(int dataPage, Visit&& visit, int from)
{
    PageView view;
    if (!ReadPage(dataPage, view)) return false;
    std::string word;
    return ScanPage(view, visit, from, word, {});
}

namespace {

// The word a page walk decodes: bytes in a buffer that only grows (a
// lookup reuses it), where the word's information starts (the first 255),
// and how many of its first bytes agree with a lookup's key. Both are kept
// as the bytes come, so that a stored word is set against the key without
// searching or comparing it again.
class WordBuffer {
public:
    // The size of `store` is the room available and length_ is the part in use, so clearing the
    // word frees nothing and a reused buffer soon stops growing.
    WordBuffer(std::string& store, std::string_view key) : store_(store), key_(key) {}
    void Clear() { length_ = 0, letters_ = kNone, agree_ = 0; }
    void Assign(const std::string& w)
    {
        Clear();
        Append(w.data(), w.size());
    }
    void Push(char c)
    {
        if (length_ == store_.size()) Grow();
        if (c == static_cast<char>(kInfo) && letters_ == kNone) letters_ = length_;
        // The count grows only while every earlier byte agreed too, so it stays the length of the
        // common start.
        if (agree_ == length_ && length_ < key_.size() && key_[length_] == c) ++agree_;
        store_[length_++] = c;
    }
    void Append(const char* b, size_t n)
    {
        for (size_t i = 0; i < n; ++i) Push(b[i]);
    }
    void Drop(size_t n)
    {
        // A damaged page may ask to drop more than there is; the limit makes that an empty word
        // instead of a wrapped length.
        length_ -= std::min(n, length_);
        // When the first 255 itself is dropped, the word is all letters again until another one is
        // pushed.
        if (letters_ != kNone && letters_ >= length_) letters_ = kNone;
        agree_ = std::min(agree_, length_);
    }
    // The stored word and how many of its bytes come before its information.
    std::string_view Word() const { return {store_.data(), length_}; }
    size_t Letters() const { return letters_ == kNone ? length_ : letters_; }
    // The word's letters against the key, as a comparison of the two.
    int Order() const
    {
        const size_t letters = Letters(), same = std::min(agree_, letters);
        if (same == letters) return same == key_.size() ? 0 : -1;
        if (same == key_.size()) return 1;
        return static_cast<unsigned char>(store_[same]) < static_cast<unsigned char>(key_[same]) ? -1 : 1;
    }

private:
    // Kept out of line so that Push stays small. The size goes from 0 to 64 and then to 192, so it
    // also works from an empty store.
    [[gnu::noinline]] void Grow() { store_.resize(store_.size() * 2 + 64); }

    static constexpr size_t kNone = static_cast<size_t>(-1);
    std::string& store_;
    std::string_view key_;
    size_t length_ = 0;
    size_t letters_ = kNone;
    size_t agree_ = 0;
};

}  // namespace

template <class Visit> bool Lexicon::ScanPage(const PageView& view, Visit&& visit, int from, std::string& store, std::string_view key)
{
    const uint8_t* page = view.bytes;
    const size_t* checkpoints = view.checkpoints;
    const size_t count = view.count;
    size_t at = 0;
    WordBuffer word(store, key);
    size_t nextCheckpoint = 0;
    if (from < 0) {
        // The first word of a page is not in the page but in the string block of the header, and
        // the first entry's drop count refers to it.
        word.Assign(pageFirst_[static_cast<size_t>(view.index)]);
        if (!visit(word)) return true;
        at = view.dataStart;
    } else {
        if (static_cast<size_t>(from) >= count) return true;
        at = checkpoints[from];
        // Makes the checkpoint test in the loop succeed at once, so the walk starts with an empty
        // word.
        nextCheckpoint = static_cast<size_t>(from);
    }
    // Splits the byte values into ranges. With n1 = 40 and ns = 10: below 40 are letter codes, 40
    // to 54 drop 0 to 14 letters, 55 is a long drop, 56 to 65 are substitutions, 66 to 254 are
    // digrams and 255 marks information.
    int n1 = codes_, f = n1 + 16, ns = static_cast<int>(drops_.size());
    // True while a decoded word has not been visited yet. The end of a word shows only when the
    // next transition, a checkpoint or the closing 0 comes.
    bool inEntry = false;
    while (at < kPageSize) {
        if (nextCheckpoint < count && at == checkpoints[nextCheckpoint]) {
            // A word starts afresh here: the one before is complete.
            if (inEntry && !visit(word)) return true;
            // The transition that opens the checkpoint's entry would otherwise visit the finished
            // word a second time.
            inEntry = false;
            word.Clear();
            ++nextCheckpoint;
        }
        int t = page[at++];
        if (t == 0) break;
        bool transition = (t >= n1 && t < f + ns);
        if (transition) {
            if (inEntry && !visit(word)) return true;
            inEntry = true;
            size_t drop;
            if (t < n1 + 15) {
                drop = static_cast<size_t>(t - n1);
            } else if (t == n1 + 15) {
                if (at >= kPageSize) return false;
                // The second byte is offset by n1 as well: with n1 = 40, the bytes 55 and 45 drop
                // 15 + 5 = 20.
                drop = 15 + static_cast<size_t>(page[at++] - n1);
            } else {
                // One token does two things: it drops as many bytes as drops_ says and then adds
                // the tail at the same index in substitutions_.
                drop = drops_[static_cast<size_t>(t - f)];
            }
            word.Drop(drop);
            if (t >= f) {
                const std::string& tail = substitutions_[static_cast<size_t>(t - f)];
                word.Append(tail.data(), tail.size());
            }
        } else if (t == kInfo) {
            if (at >= kPageSize) return false;
            word.Push(static_cast<char>(kInfo));
            // The byte after a 255 is taken as it is, so here a 0 does not end the page and a high
            // value is not a transition.
            word.Push(static_cast<char>(page[at++]));
        } else if (t >= f + ns) {
            size_t d = static_cast<size_t>(t - f - ns);
            if (d >= digrams_.size()) return false;
            word.Push(static_cast<char>(digrams_[d].first));
            word.Push(static_cast<char>(digrams_[d].second));
        } else {
            word.Push(static_cast<char>(t));
            if (t == 4) {
                // Literal bytes up to a 255 (the information that follows).
                while (at < kPageSize && page[at] != kInfo && page[at] != 0) word.Push(static_cast<char>(page[at++]));
            }
        }
    }
    // The last word has no transition after it, so it is visited here.
    if (inEntry) visit(word);
    return true;
}

// A page is decoded once and kept: the files are only read, and a lookup
// then bisects the page's words instead of walking its prefix-coded
// entries from a checkpoint (the walk is most of a lookup's work). A
// damaged page keeps the words before the damage (a walk found those
// too); a page the pool could not read is tried again next time.
const Lexicon::DecodedPage* Lexicon::Decoded(int dataPage)
{
    if (dataPage < 0 || dataPage >= static_cast<int>(pageFirst_.size())) return nullptr;
    // Takes effect on the first call only, since pageFirst_ is fixed after Open; pointers handed
    // out earlier therefore stay valid. Decoding changes decoded_, scratch_ and dataStart_, so
    // threads sharing one lexicon need a lock even for lookups.
    if (decoded_.size() != pageFirst_.size()) decoded_.resize(pageFirst_.size());
    DecodedPage& d = decoded_[static_cast<size_t>(dataPage)];
    if (!d.ready) {
        PageView view;
        if (!ReadPage(dataPage, view)) return nullptr;
        // There is one more start than there are words: "ab" and "abc" give the bytes "ababc" and
        // the starts 0, 2, 5, so a word ends where the next begins.
        d.starts.assign(1, 0);
        ScanPage(view,
                 [&](const WordBuffer& w) {
                     d.bytes.append(w.Word());
                     d.starts.push_back(static_cast<uint32_t>(d.bytes.size()));
                     d.letters.push_back(static_cast<uint32_t>(w.Letters()));
                     return true;
                 },
                 -1, scratch_, {});
        d.ready = true;
    }
    return &d;
}

// The page's checkpoints (offsets in the page) and where its data starts
// (kept in dataStart_); the number of checkpoints.
size_t Lexicon::Checkpoints(const uint8_t* page, size_t* out)
{
    size_t at = 0;
    int extension = 0;
    // Bit k of this optional byte adds 256 to distance k, for stretches that one byte cannot
    // express.
    if (flags_ & kExtensionByte) extension = page[at++];
    int distances[7];
    size_t count = 0;
    for (int k = 0; k < 7 && at < kPageSize; ++k) {
        int d = page[at++];
        // A 0 ends a list of fewer than seven distances; a full list has no end mark.
        if (d == 0) break;
        distances[count++] = d + ((extension >> k) & 1 ? 256 : 0);
    }
    dataStart_ = at;
    size_t sum = 0;
    size_t kept = 0;
    for (size_t k = 0; k < count; ++k) {
        // Distances are counted from the checkpoint before. With spacing 110, the bytes 5 and 20
        // put checkpoints 115 and 245 bytes after the data start.
        sum += static_cast<size_t>(spacing_ + distances[k]);
        if (at + sum >= kPageSize) break;  // beyond the page: a damaged page
        out[kept++] = at + sum;
    }
    return kept;
}

bool Lexicon::DecodeInfo(std::string_view word, Found* found) const
{
    found->classes.clear();
    found->paradigm = -1;
    std::vector<uint8_t> info;
    // The search resumes two bytes on, past the value, so that a value of 255 is not taken for
    // another mark.
    for (size_t i = word.find(static_cast<char>(kInfo)); i != std::string::npos && i + 1 < word.size();
         i = word.find(static_cast<char>(kInfo), i + 2))
        info.push_back(static_cast<uint8_t>(word[i + 1]));
    // A word without information has the default class, which the header flag chooses;
    // WriteLexiconWords leaves class 1 unwritten on the strength of this.
    if (info.empty()) {
        found->classes.push_back(flags_ & kDefaultCapital ? 2 : 1);
        return true;
    }
    size_t last = info.size() - 1;
    for (size_t i = 0; i < info.size(); ++i) {
        uint8_t b = info[i];
        // Values from 128 up carry a paradigm number in their low seven bits; smaller ones are
        // about classes.
        if (b >= 128) {
            found->paradigm = b & 0x7F;
            continue;
        }
        // With compact masks the last byte holds a count in its low half and mask bits in its high
        // half: 0x52 means two classes, mask 5, so bits 0 and 2, which are classes 1 and 3.
        if ((flags_ & kCompactMasks) && i == last) {
            int count = b & 0x0F;
            int mask = b >> 4;
            // Mask bits 4 to 11 in the byte just before the final 255.
            if (count > 4 && word.size() >= 3) {
                size_t lastInfo = word.rfind(static_cast<char>(kInfo));
                if (lastInfo > 0) mask |= static_cast<uint8_t>(word[lastInfo - 1]) << 4;
            }
            for (int bit = 0; bit < 11 && count > 0; ++bit)
                if (mask & (1 << bit)) {
                    found->classes.push_back(kMaskClasses[bit]);
                    --count;
                }
            continue;
        }
        found->classes.push_back(b);
    }
    // Reached with no class when the information was a paradigm alone, for instance; the default
    // then applies.
    if (found->classes.empty()) found->classes.push_back(flags_ & kDefaultCapital ? 2 : 1);
    return true;
}

// `accent` works both ways: on entry true allows a match that differs by accents, on return it
// tells whether such a match was used. An exact match is tried first and leaves it false.
bool Lexicon::Lookup(const std::string& normalised, Found* found, int caseClass, bool* accent)
{
    bool tolerant = accent && *accent;
    if (accent) *accent = false;
    std::string key = phon_->WordKey(normalised, flags_ & kFixedKeys);
    // The last page whose first word is not greater than the key.
    auto it = std::upper_bound(pageLetters_.begin(), pageLetters_.end(), key);
    // A key before the first page's first word cannot be stored, so the exact search is skipped
    // and only the accent search remains.
    if (it != pageLetters_.begin()) {
        const DecodedPage* page = Decoded(static_cast<int>(it - pageLetters_.begin()) - 1);
        if (!page) return false;
        // The first stored word whose letters are not less than the key.
        size_t low = 0, high = page->letters.size();
        while (low < high) {
            const size_t k = low + (high - low) / 2;
            if (page->Word(k).substr(0, page->letters[k]) < key) low = k + 1;
            else high = k;
        }
        if (low < page->letters.size() && page->Word(low).substr(0, page->letters[low]) == key && DecodeInfo(page->Word(low), found))
            return true;
    }
    if (!tolerant || !AccentMarker(language_) || !AccentGate(normalised, caseClass, language_)) return false;
    // Words that differ by accents share the two phonetic-key bytes: walk
    // that group while the comparison says "further".
    bool matched = false;
    // Both a match and a negative result end the walk. The visitor's Found is reused for the next
    // word, so the match is copied out.
    ForEachInGroup(key.substr(0, 2), [&](const std::string& stored, const Found& f) {
        int r = phon_->AccentCompare(key, caseClass, stored);
        if (r == 0) {
            matched = true;
            *found = f;
        }
        return r > 0;
    });
    *accent = matched;
    return matched;
}

bool Lexicon::FixedKeys() const { return flags_ & kFixedKeys; }

// Visits the stored words that begin with `group`, in order, until the visitor answers false. It
// gives false only for a page that failed, not for a group without words.
bool Lexicon::ForEachInGroup(const std::string& group, const std::function<bool(const std::string&, const Found&)>& visit)
{
    auto first = std::lower_bound(pageLetters_.begin(), pageLetters_.end(), group);
    // The group may begin inside the page before. With pages starting at "aa", "abx" and "b", the
    // group "ab" finds the second page, yet "aba" would lie at the end of the first.
    int page = first == pageLetters_.begin() ? 0 : static_cast<int>(first - pageLetters_.begin()) - 1;
    bool more = true;
    Found f;
    std::string c;
    for (; more && page < static_cast<int>(pageFirst_.size()); ++page) {
        if (!ScanPage(page, [&](const WordBuffer& w) {
                c.assign(w.Word().data(), w.Letters());
                if (c < group) return true;
                // Words are sorted, so the first one past the group ends the whole search; `more`
                // stops the page loop as well as this page.
                if (c.compare(0, group.size(), group) != 0) return more = false;
                DecodeInfo(w.Word(), &f);
                return more = visit(c, f);
            }))
            return false;
    }
    return true;
}

// `value` gets the class that accepted the word, or the first stored class when only the case was
// wrong, or 0 when no entry or rule settled it.
bool Lexicon::Accepts(const std::string& typed, int* value, bool* accent)
{
    *value = 0;
    Normalised n = Normalise(typed, language_);
    if (!n.caseClass) {
        if (accent) *accent = false;
        return false;
    }
    Found f;
    bool found = Lookup(n.form, &f, n.caseClass, accent);
    // A form that only stands with an ending is not a word by itself.
    if (found && hasSuffixes_ && f.paradigm >= 0 && !(f.paradigm & 0x40)) return false;
    if (found && (language_ == 11 || language_ == 12)) {
        // Clearing `found` instead of returning gives RuleLookup its turn with the word.
        if (f.paradigm == 1 || f.paradigm == 2) found = false;
        if (f.paradigm == 25) f.classes = {2};
    }
    if (!found) {
        if (n.caseClass & (kCaseDotted | kCaseIrregular) || !RuleLookup(n.form, n.caseClass, &f)) return false;
        // Lookup may have set the flag for an entry that the language test above then discarded;
        // the rule's result does not rest on it.
        if (accent) *accent = false;
    }
    for (int c : f.classes)
        if (ClassAccepts(n.caseClass, c)) {
            *value = c;
            return true;
        }
    *value = f.classes.empty() ? 0 : f.classes.front();
    return false;
}

// Fills all 256 bytes of `buffer`, which must have that room, and returns the number of line feeds
// in the text. A failure also returns 0 and leaves the buffer untouched, so `error` is what tells
// the two apart.
int LexCopyright(const std::string& path, long offset, char* buffer, int* error)
{
    int dummy;
    if (!error) error = &dummy;
    *error = kErrNone;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *error = kErrOpen;
        return 0;
    }
    uint8_t block[256];
    bool ok = std::fseek(f, (offset & 0xFFFFFF) * 1024L, SEEK_SET) == 0 && std::fread(block, 1, 256, f) == 256;
    std::fclose(f);
    if (!ok) {
        *error = kErrRead;
        return 0;
    }
    // Without a zero in the block, the caller's buffer would not be an ended string.
    const void* zero = std::memchr(block, 0, 256);
    if (!zero) {
        *error = kErrSignature;
        return 0;
    }
    int lines = 0;
    for (size_t i = 0; i < 256; ++i) {
        uint8_t c = block[i];
        if (c == '\r' || c == 26) c = ' ';
        // Only line feeds before the first zero count: "A\r\nB" gives one line and the text "A
        // \nB".
        if (c == '\n' && i < static_cast<size_t>(static_cast<const uint8_t*>(zero) - block)) ++lines;
        buffer[i] = static_cast<char>(c);
    }
    return lines;
}

std::string WriteLexicon(const std::vector<std::string>& words, const PhoneticModule& phon, const std::string& copyright, bool fixedKeys)
{
    std::vector<LexiconWord> plain;
    plain.reserve(words.size());
    // A paradigm of -1 means the word has none.
    for (const std::string& w : words) plain.push_back({w, -1});
    return WriteLexiconWords(plain, phon, copyright, fixedKeys);
}

// Returns the whole file as bytes, or an empty string when something does not fit the format.
// Words that Normalise gives no case class are left out without notice.
std::string WriteLexiconWords(const std::vector<LexiconWord>& words, const PhoneticModule& phon, const std::string& copyright,
                              bool fixedKeys, const SuffixTables* suffixes)
{
    const int n1 = phon.CodeCount();
    // Key -> classes (in order met) and paradigm code.
    struct Entry {
        std::vector<int> classes;
        int paradigm = -1;
    };
    // The map sorts by key in unsigned byte order, the order the reader bisects by. Words with the
    // same key become one entry: their classes gather, and the last paradigm given wins.
    std::map<std::string, Entry> entries;
    for (const LexiconWord& w : words) {
        Normalised n = Normalise(w.word, phon.Language());
        if (!n.caseClass) continue;
        Entry& e = entries[phon.WordKey(n.form, fixedKeys)];
        if (std::find(e.classes.begin(), e.classes.end(), n.caseClass) == e.classes.end()) e.classes.push_back(n.caseClass);
        if (w.paradigm >= 0) e.paradigm = w.paradigm & 0x7F;
    }
    // At least 5 codes are needed for code 4 to be one of them; the upper limit leaves room below
    // 255 for the transition bytes.
    if (n1 < 5 || n1 > 200) return "";
    std::vector<std::string> stored;
    for (const auto& [key, entry] : entries) {
        const std::vector<int>& classes = entry.classes;
        // Bytes of the key are code tokens (below N1) up to a code 4,
        // literals after it.
        size_t literal = key.find('\x04');
        for (size_t i = 0; i < key.size(); ++i) {
            auto b = static_cast<uint8_t>(key[i]);
            // These bytes would be misread on a page: 255 as information, 0 as the end, and n1 or
            // more before a code 4 as a transition. Without a 4, `literal` is npos and the whole
            // key is checked.
            if (b == kInfo || b == 0 || (i < literal && b >= n1)) return "";
        }
        std::string s = key;
        if (!(classes.size() == 1 && classes[0] == 1))
            for (int c : classes) {
                s += static_cast<char>(kInfo);
                s += static_cast<char>(c);
            }
        if (entry.paradigm >= 0) {
            s += static_cast<char>(kInfo);
            s += static_cast<char>(0x80 | entry.paradigm);
        }
        stored.push_back(s);
    }
    // Pages: the first word of each goes to the string block; the others
    // are entries: a transition (drop count) and the new bytes. Every
    // kCheckpointSpacing bytes or so an entry is a checkpoint: it drops
    // nothing from an empty word and holds its word in full, so that a
    // lookup decodes one stretch of the page only.
    std::vector<std::string> pageFirst, pages;
    size_t i = 0;
    constexpr size_t kDistances = 7;
    while (i < stored.size()) {
        pageFirst.push_back(stored[i]);
        std::string data;  // after the distance bytes
        std::vector<uint8_t> distances;
        size_t lastCheckpoint = 0;
        std::string prev = stored[i++];
        while (i < stored.size()) {
            const std::string& w = stored[i];
            const size_t since = data.size() - lastCheckpoint;
            // The stretch must be 111 to 365 bytes, so that the stored distance is 1 to 255; a 0
            // would end the distance list. A stretch of 130 bytes is stored as 20.
            const bool checkpoint = distances.size() < kDistances && since > kCheckpointSpacing && since - kCheckpointSpacing <= 255;
            size_t same = 0;
            if (!checkpoint) {
                while (same < prev.size() && same < w.size() && prev[same] == w[same]) ++same;
                // An information pair is kept whole, and literal bytes are
                // read only after their code 4: a shared part that reaches
                // into them starts again at the 4.
                while (same > 0 && same < prev.size() && static_cast<uint8_t>(prev[same - 1]) == kInfo) --same;
                // For "ab\4xy" followed by "ab\4xz" four bytes are shared, but only two are kept,
                // so the 4 is written again and puts the reader back into literal bytes.
                size_t four = prev.find('\x04');
                if (four != std::string::npos && four < same) same = four;
            }
            size_t drop = checkpoint ? 0 : prev.size() - same;
            std::string entry;
            if (drop < 15) {
                entry += static_cast<char>(n1 + static_cast<int>(drop));
            } else {
                // The second byte must stay below 255, so the longest drop is 269 - n1, or 69 when
                // n1 is 200. On a new page the word is held in full and needs no drop.
                if (drop - 15 + static_cast<size_t>(n1) > 254) break;  // cannot say it: new page
                entry += static_cast<char>(n1 + 15);
                entry += static_cast<char>(static_cast<int>(drop) - 15 + n1);
            }
            entry += w.substr(same);
            // Room for the distance bytes and the closing 0.
            if (kDistances + data.size() + entry.size() + 1 > static_cast<size_t>(kPageSize)) break;
            // Recorded only after the entry is known to fit; a word that moves to the next page
            // must leave no distance behind here.
            if (checkpoint) {
                distances.push_back(static_cast<uint8_t>(since - kCheckpointSpacing));
                lastCheckpoint = data.size();
            }
            data += entry;
            prev = w;
            ++i;
        }
        std::string page(distances.begin(), distances.end());
        if (distances.size() < kDistances) page += '\0';
        page += data;
        page += '\0';
        page.resize(kPageSize, '\0');
        pages.push_back(page);
    }
    std::string strings;
    for (const std::string& s : pageFirst) strings += s + '\0';
    // The header holds both numbers in 16 bits.
    if (strings.size() > 0xFFFF || pages.size() > 0xFFFF) return "";
    std::string out(256, '\0');
    // At most 255 bytes are copied, so the block keeps the closing zero that LexCopyright insists
    // on.
    std::copy(copyright.begin(), copyright.begin() + static_cast<long>(std::min<size_t>(255, copyright.size())), out.begin());
    // The eight numbers follow the order in which Open reads them. The two zeros say that there
    // are no substitutions and no digrams, so the pages hold letter codes, literals, plain drops
    // and information.
    Put16(out, phon.Language());
    Put16(out, 1280);
    Put16(out, (fixedKeys ? kFixedKeys : 0) | (suffixes ? kSuffixTables : 0));
    Put16(out, static_cast<int>(kCheckpointSpacing));
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<int>(pages.size()));
    Put16(out, static_cast<int>(strings.size()));
    out += strings;
    // Fills up to a page boundary, because Open rounds the end of the strings up to find the first
    // page.
    out.resize((out.size() + kPageSize - 1) / kPageSize * kPageSize, '\0');
    for (const std::string& p : pages) out += p;
    if (suffixes) {
        const SuffixTables& t = *suffixes;
        std::string data(t.bits.begin(), t.bits.end());
        data.resize(static_cast<size_t>(t.rows) * static_cast<size_t>(t.width), '\0');
        auto strings = [&](const std::vector<std::string>& lead, const std::vector<std::string>& plainList, int leadBytes) {
            for (size_t i = 0; i < plainList.size(); ++i) {
                // A missing lead string is made from filler bytes and the plain string: with two
                // lead bytes, "s" becomes 1 1 's'. Short ones are filled up too, since the reader
                // steps over that many bytes before it looks for the zero.
                std::string l = i < lead.size() ? lead[i] : std::string(static_cast<size_t>(leadBytes), '\1') + plainList[i];
                if (l.size() < static_cast<size_t>(leadBytes)) l.resize(static_cast<size_t>(leadBytes), '\1');
                data += l + '\0';
            }
            for (const std::string& p : plainList) data += p + '\0';
        };
        strings(t.firstLead, t.first, t.lead1);
        strings(t.secondLead, t.second, t.lead2);
        // Every string takes at least its closing zero, so the limit on the data also keeps the
        // two string counts within 16 bits.
        if (data.size() > 0xFFFF || t.rows > 255 || t.width > 255) return "";
        std::string h(16, '\0');
        h[1] = 16;
        h[2] = static_cast<char>(data.size() & 0xFF);
        h[3] = static_cast<char>(data.size() >> 8);
        h[4] = static_cast<char>(t.first.size() & 0xFF);
        h[5] = static_cast<char>(t.first.size() >> 8);
        h[6] = static_cast<char>(t.second.size() & 0xFF);
        h[7] = static_cast<char>(t.second.size() >> 8);
        h[8] = static_cast<char>(t.rows);
        h[9] = static_cast<char>(t.width);
        h[10] = static_cast<char>(t.correction[0] & 0xFF);
        h[11] = static_cast<char>(t.correction[0] >> 8);
        h[12] = static_cast<char>(t.lead1);
        h[13] = static_cast<char>(t.lead2);
        h[14] = static_cast<char>(t.correction[1] & 0xFF);
        h[15] = static_cast<char>(t.correction[1] >> 8);
        // Goes directly after the last page, where Open looks for it when the flag is set.
        out += h + data;
    }
    return out;
}

}  // namespace lexspell
