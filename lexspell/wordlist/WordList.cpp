/*
 * Stores a user word list as a paged search tree in one file, each entry pairing a phonetic key
 * with a case class. Words are turned into keys, Search walks from page 0 to a leaf, and Insert
 * writes the change back, splitting pages upwards as needed. Leaves are chained through their
 * links, which group scans and enumeration follow. Deleting stores class 0 and leaves the entry in
 * place, so readers must treat 0 as absent. The error bit in the shared state is sticky: once a
 * page operation sets it, lookups, scans, enumeration and inserts refuse to work.
 */
#include "lexspell/wordlist/WordList.h"

#include "lexspell/charset/Charsets.h"
#include "lexspell/charset/Errors.h"
#include "lexspell/phon/Phonetic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace lexspell {

namespace {

// Ends the chain of pages on one level. It must differ from 0, because a zero link marks a
// reserved page that is not in use.
constexpr uint16_t kNoLink = 0xFFFF;
// Shares a 16-bit word with the number of bytes used, which therefore has only the lower 15 bits.
constexpr uint16_t kLeafBit = 0x8000;
// Files are written with kind 6. Kind 5 is still accepted on opening, and its header is rewritten
// as 6 when the file is writable.
constexpr int kKind = 6, kOldKind = 5;
constexpr size_t kSplitOffset = 512;
// An internal page with more room than this takes one more entry without
// splitting.
constexpr int kRoomForOneMore = 133;

// Low byte first, whatever the host's byte order: kind 6 with language 2 is the word 0x0206 and
// lies in the file as 06 02.
uint16_t Get16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | (b[1] << 8)); }
void Put16(uint8_t* b, uint16_t v)
{
    b[0] = static_cast<uint8_t>(v & 0xFF);
    b[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// The order of entries in every page, so searches and inserts must both use it. Take two keys with
// the same first two bytes, then 10 02 20 in one and 10 18 in the other (hex): the mark 02 is
// skipped, 20 is compared with 18, and the first key sorts later, though plain byte order would
// put it earlier.
bool KeyLess(const std::string& a, const std::string& b)
{
    // The two phonetic-key bytes, then the codes: the marks 1 to 3 do not
    // order words before the separator byte 4, nor the codes 4 to 7 after
    // it, so that words differing only by marks sit together. Keys equal
    // so far are ordered byte by byte.
    constexpr uint8_t kSeparator = 4;
    size_t i = 0, j = 0;
    bool afterA = false, afterB = false;
    auto ignored = [](uint8_t c, bool after) { return after ? c >= 4 && c <= 7 : c >= 1 && c <= 3; };
    for (;;) {
        while (i >= 2 && i < a.size() && ignored(static_cast<uint8_t>(a[i]), afterA)) ++i;
        while (j >= 2 && j < b.size() && ignored(static_cast<uint8_t>(b[j]), afterB)) ++j;
        if (i >= a.size() || j >= b.size()) break;
        const auto x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[j]);
        if (x != y) return x < y;
        if (i >= 2 && x == kSeparator && !afterA) afterA = true;
        if (j >= 2 && y == kSeparator && !afterB) afterB = true;
        ++i;
        ++j;
    }
    // The key that runs out first sorts first. If both run out together they differ at most in
    // skipped bytes, and the plain comparison decides, so two keys count as equal only when they
    // are identical.
    if ((i >= a.size()) != (j >= b.size())) return i >= a.size();
    return a < b;
}

// Builds the page's bytes: a four-byte header, then for each entry the value, the count of bytes
// to drop from the end of the key before it, the new bytes, and a zero. After "abcd", the key
// "abxy" is stored as drop 2 and "xy". The result may exceed the page size; callers compare its
// length to learn whether the page fits.
std::string WordList::Image(const Page& page)
{
    std::string out(4, '\0');
    std::string prev;
    for (size_t i = 0; i < page.entries.size(); ++i) {
        const Entry& e = page.entries[i];
        size_t same = 0;
        if (i > 0) {
            while (same < prev.size() && same < e.key.size() && prev[same] == e.key[same]) ++same;
            // The drop count is one byte: a key that shares too little with
            // a much longer one before it (only a damaged file holds such
            // keys) cannot be written, and the image says so by not fitting.
            if (prev.size() - same > 255) return std::string(kPageSize + 1, '\0');
        }
        size_t drop = i > 0 ? prev.size() - same : 0;
        out += static_cast<char>(e.value & 0xFF);
        out += static_cast<char>(e.value >> 8);
        out += static_cast<char>(drop);
        out += e.key.substr(i > 0 ? same : 0);
        out += '\0';
        // Entries start at even offsets; ReadPage skips the same padding byte.
        if (out.size() % 2) out += '\0';
        prev = e.key;
    }
    auto* b = reinterpret_cast<uint8_t*>(out.data());
    Put16(b, page.link);
    // The header is filled in last, when the size is known. Capping the size at 0x7FFF keeps an
    // oversized image from spilling into the leaf bit.
    Put16(b + 2, static_cast<uint16_t>(std::min<size_t>(out.size(), 0x7FFF) | (page.leaf ? kLeafBit : 0)));
    return out;
}

bool WordList::ReadPage(int32_t n, Page* page)
{
    uint8_t* b = pool_->GetPage(n, file_.get(), kReadFromFile | (n == 0 ? 0 : 1));
    if (!b) {
        state_ |= kError;
        return false;
    }
    page->link = Get16(b);
    uint16_t used = Get16(b + 2);
    page->leaf = used & kLeafBit;
    // The stored size is capped at the page size, so a damaged header cannot send the loop beyond
    // the buffer.
    size_t end = std::min<size_t>(used & 0x7FFF, kPageSize);
    page->entries.clear();
    std::string prev;
    size_t at = 4;
    while (at + 3 < end) {
        uint16_t value = Get16(b + at);
        size_t drop = b[at + 2];
        at += 3;
        size_t z = at;
        while (z < end && b[z] != 0) ++z;
        // An entry without its closing zero inside the used area is dropped, along with whatever
        // follows it.
        if (z >= end) break;
        // A drop count larger than the previous key leaves an empty prefix instead of wrapping
        // around.
        std::string key = prev.substr(0, prev.size() - std::min(drop, prev.size()));
        key.append(reinterpret_cast<const char*>(b + at), z - at);
        at = z + 1;
        if (at % 2) ++at;
        page->entries.push_back({value, key});
        prev = key;
    }
    return true;
}

bool WordList::WritePage(int32_t n, const Page& page)
{
    std::string image = Image(page);
    // Checked before the pool is asked for the page, so an image that does not fit leaves the
    // stored page untouched.
    if (image.size() > static_cast<size_t>(kPageSize)) {
        state_ |= kError;
        return false;
    }
    // The whole page is rewritten: it need not be read first.
    uint8_t* b = pool_->GetPage(n, file_.get(), kWillModify | (n == 0 ? 0 : 1));
    if (!b) {
        state_ |= kError;
        return false;
    }
    std::memset(b, 0, kPageSize);
    std::memcpy(b, image.data(), image.size());
    if (!pool_->FlushCurrent()) {
        state_ |= kError;
        return false;
    }
    return true;
}

// Writes zeroed pages past the end for all the splits an insert may cause, before any page of the
// tree changes. If the file cannot grow, the insert fails with the tree as it was. The page count
// is not advanced here; Insert does that as it takes the pages.
bool WordList::ReserveForSplit(const std::vector<int32_t>& path)
{
    int count = 2;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        Page page;
        if (!ReadPage(path[i], &page)) return false;
        // An internal page with room absorbs the split below it, so only that split's one new page
        // is needed. A full page adds one more. With a full root over the leaf the count is 2 + 1
        // = 3: the leaf's right half and both halves of the root.
        count = kPageSize - static_cast<int>(Image(page).size()) > kRoomForOneMore ? 1 : count + 1;
    }
    for (int i = 0; i < count; ++i) {
        uint8_t* b = pool_->GetPage(pages_ + i, file_.get(), kWillModify | 1);
        if (!b) {
            state_ |= kError;
            return false;
        }
        std::memset(b, 0, kPageSize);
        if (!pool_->FlushCurrent()) {
            state_ |= kError;
            return false;
        }
    }
    return true;
}

// Returns null with the reason in the error argument. The pool and the phonetic module are kept as
// plain pointers, so they must outlive the list.
std::unique_ptr<WordList> WordList::Open(const std::string& path, int flags, MemPool* pool, const PhoneticModule* phon, int* error)
{
    int dummy;
    if (!error) error = &dummy;
    *error = kErrNone;
    if (!pool || !phon) {
        *error = kErrOpen;
        return nullptr;
    }
    std::unique_ptr<WordList> list(new (std::nothrow) WordList);
    if (!list) {
        *error = kErrMemory;
        return nullptr;
    }
    list->pool_ = pool;
    list->phon_ = phon;
    list->language_ = phon->Language();
    list->state_ = flags & kListSequential ? kSequential : 0;
    if (flags & kListCreate) {
        std::FILE* f = std::fopen(path.c_str(), "w+b");
        if (!f) {
            *error = kErrOpen;
            return nullptr;
        }
        list->file_ = std::make_unique<StdioPageFile>(f, true);
        Page root;
        root.link = static_cast<uint16_t>(kKind | (list->language_ << 8));
        root.leaf = true;
        // The sentinel keeps a new root from being empty, and its value 0 makes enumeration pass
        // over it.
        std::string sentinel(2, static_cast<char>(phon->FirstKeyByte()));
        root.entries.push_back({0, sentinel});
        list->pages_ = 1;
        if (!list->WritePage(0, root)) {
            *error = kErrRead;
            return nullptr;
        }
        return list;
    }
    std::FILE* f = nullptr;
    // A file that cannot be opened for writing is tried again for reading, and the list then
    // behaves as read-only even though the caller did not ask for that.
    if (!(flags & kListReadOnly)) f = std::fopen(path.c_str(), "r+b");
    if (!f) {
        f = std::fopen(path.c_str(), "rb");
        list->state_ |= kReadOnly;
    }
    if (!f) {
        *error = kErrOpen;
        return nullptr;
    }
    list->file_ = std::make_unique<StdioPageFile>(f, !(list->state_ & kReadOnly));
    long size = list->file_->Size();
    if (size < kPageSize) {
        *error = kErrRead;
        return nullptr;
    }
    list->pages_ = static_cast<int32_t>(size / kPageSize);
    // Reserved pages (link 0) at the end are not in use.
    uint8_t buffer[kPageSize];
    // Pages in use carry a nonzero link, either a neighbour's number or the end mark, so zero
    // links at the end are left over from reservations. Page 0 is kept in any case.
    while (list->pages_ > 1) {
        if (!list->file_->ReadPage(list->pages_ - 1, buffer)) {
            *error = kErrRead;
            return nullptr;
        }
        if (Get16(buffer) != 0) break;
        --list->pages_;
    }
    if (!list->file_->ReadPage(0, buffer)) {
        *error = kErrRead;
        return nullptr;
    }
    int kind = buffer[0], language = buffer[1];
    if (buffer[1] == 0) {
        // The older layout: the first byte is the language.
        if (flags & kListRefuseOld) {
            *error = kErrKind;
            return nullptr;
        }
        kind = kOldKind;
        language = buffer[0];
    }
    if (kind != kKind && kind != kOldKind) {
        *error = kErrKind;
        return nullptr;
    }
    if (language != list->language_) {
        *error = kErrLanguage;
        return nullptr;
    }
    // The upgraded header goes straight to the file, before any page of it has been requested from
    // the pool.
    if (kind == kOldKind && !(list->state_ & kReadOnly)) {
        buffer[0] = kKind;
        buffer[1] = static_cast<uint8_t>(language);
        if (!list->file_->WritePage(0, buffer) || !list->file_->Flush()) {
            *error = kErrRead;
            return nullptr;
        }
    }
    return list;
}

WordList::~WordList() { Close(); }

bool WordList::Close()
{
    if (!file_) return true;
    // Changed pages may still be in the pool, so they are flushed while the file object exists.
    // Closing again does nothing and reports success.
    bool ok = pool_->FlushFile(file_.get());
    file_.reset();
    return ok;
}

std::string WordList::KeyOf(const std::string& word, int* cls) const
{
    Normalised n = Normalise(word, language_);
    *cls = n.caseClass;
    if (!n.caseClass) return "";
    return phon_->WordKey(n.form, false);
}

// Follows the last child whose key is not greater than the one sought. The optional path receives
// the page numbers from the root down to the leaf, the order in which Insert climbs back. The leaf
// returned is where the key belongs, whether or not it is there.
bool WordList::Search(const std::string& key, std::vector<int32_t>* path, Page* leaf)
{
    int32_t n = 0;
    for (int depth = 0; depth < 64; ++depth) {
        if (path) path->push_back(n);
        Page page;
        if (!ReadPage(n, &page)) return false;
        if (page.leaf) {
            *leaf = page;
            return true;
        }
        int32_t child = -1;
        for (const Entry& e : page.entries) {
            if (KeyLess(key, e.key)) break;
            child = e.value;
        }
        if (child < 0) {
            if (page.entries.empty()) return false;
            // A key that sorts before the first entry still goes to the first child.
            child = page.entries.front().value;
        }
        n = child;
    }
    state_ |= kError;  // a cycle: the file is damaged
    return false;
}

// Sets the value of a key, overwriting an existing entry or adding a new one. Each pass of the
// loop handles one level: if the page splits, the right half's first key and page number become
// the entry to insert in the parent.
bool WordList::Insert(const std::string& key, uint16_t value)
{
    if (state_ & (kError | kReadOnly)) return false;
    // A change can move entries between pages, so a running enumeration starts over from the
    // beginning.
    enumerating_ = false;
    std::vector<int32_t> path;
    Page leaf;
    if (!Search(key, &path, &leaf)) return false;
    std::string newKey = key;
    uint16_t newValue = value;
    for (size_t level = path.size(); level-- > 0;) {
        int32_t n = path[level];
        Page page;
        if (!ReadPage(n, &page)) return false;
        auto it = std::lower_bound(page.entries.begin(), page.entries.end(), newKey,
                                   [](const Entry& e, const std::string& k) { return KeyLess(e.key, k); });
        const bool atEnd = it == page.entries.end();
        if (!atEnd && it->key == newKey) it->value = newValue;
        else page.entries.insert(it, {newValue, newKey});
        if (Image(page).size() <= static_cast<size_t>(kPageSize)) return WritePage(n, page);
        if (level + 1 == path.size() && !ReserveForSplit(path)) return false;
        // Split: from the first entry (after the first) that ends beyond
        // the split offset, the entries go to a new page at the end.
        const size_t splitOffset = atEnd && (state_ & kSequential) ? kPageSize : kSplitOffset;
        // With entries of 20 bytes each and offset 512, 25 entries take 504 bytes and 26 take 524,
        // so the cut is 25: entries 0 to 24 stay and the rest move. Both halves keep at least one
        // entry.
        size_t cut = 1;
        for (; cut < page.entries.size(); ++cut) {
            Page head = page;
            head.entries.resize(cut + 1);
            if (Image(head).size() > splitOffset) break;
        }
        cut = std::min(cut, page.entries.size() - 1);
        Page right;
        right.leaf = page.leaf;
        // The new page takes over the old successor: if 3 linked to 7 and the new page is 9, then
        // 9 links to 7 and 3 to 9. Page 0 has no successor to pass on, since its link holds kind
        // and language.
        right.link = n == 0 ? kNoLink : page.link;
        right.entries.assign(page.entries.begin() + static_cast<long>(cut), page.entries.end());
        page.entries.resize(cut);
        int32_t rightPage = pages_++;
        if (n == 0) {
            // The root splits: its left half moves to a new page and page 0
            // becomes an internal root over the two halves.
            int32_t leftPage = pages_++;
            Page left = page;
            left.link = static_cast<uint16_t>(rightPage);
            Page root;
            root.link = static_cast<uint16_t>(kKind | (language_ << 8));
            root.leaf = false;
            root.entries.push_back({static_cast<uint16_t>(leftPage), left.entries.front().key});
            root.entries.push_back({static_cast<uint16_t>(rightPage), right.entries.front().key});
            // The halves are written before the root that points to them. The root stays at page
            // 0, where Search starts.
            return WritePage(rightPage, right) && WritePage(leftPage, left) && WritePage(0, root);
        }
        page.link = static_cast<uint16_t>(rightPage);
        if (!WritePage(rightPage, right) || !WritePage(n, page)) return false;
        newKey = right.entries.front().key;
        newValue = static_cast<uint16_t>(rightPage);
    }
    return false;
}

// Fills the first half's key, separator included, only for a word of type 3 that contains the
// separator; otherwise that string is left alone, so callers must pass it empty.
std::string WordList::ListKeyOf(const std::string& word, int* cls, std::string* firstHalf) const
{
    Normalised n = NormaliseListWord(word, language_);
    *cls = n.caseClass;
    if (!n.caseClass) return "";
    size_t sep = n.form.find(static_cast<char>(kTwoPartSeparator));
    if (sep != std::string::npos && WordType(word) == 3) *firstHalf = phon_->WordKey(n.form.substr(0, sep + 1), false);
    return phon_->WordKey(n.form, false);
}

bool WordList::DropTwoPart(const std::string& firstHalf)
{
    // The keys are gathered first because Insert rewrites the pages that the scan is reading.
    std::vector<std::string> live;
    ForEachInGroup(firstHalf, [&](const std::string& key, int value) {
        if (value) live.push_back(key);
        return true;
    });
    for (const std::string& key : live)
        if (!Insert(key, 0)) return false;
    // The scan returns nothing, so a read error during it shows only in the state; without this
    // check a partly dropped group would pass as success.
    return !(state_ & kError);
}

bool WordList::Add(const std::string& word)
{
    int cls = 0;
    std::string firstHalf;
    std::string key = ListKeyOf(word, &cls, &firstHalf);
    if (!cls || key.empty()) return false;
    // One entry per first half: the pair added last replaces the one before.
    if (!firstHalf.empty() && !DropTwoPart(firstHalf)) return false;
    return Insert(key, static_cast<uint16_t>(cls));
}

bool WordList::Delete(const std::string& word)
{
    int cls = 0;
    std::string firstHalf;
    std::string key = ListKeyOf(word, &cls, &firstHalf);
    if (!cls || key.empty()) return false;
    // A two-part word is deleted by its first half, whatever its second.
    if (!firstHalf.empty()) return DropTwoPart(firstHalf);
    // An absent word also gets an entry with value 0, and the call succeeds.
    return Insert(key, 0);
}

// Returns the stored class, or 0 when the word is absent or deleted. On entry the accent flag says
// whether tolerance is allowed; on return, whether it was used. An exact key ends the lookup even
// with value 0, so a deleted word is not looked for again through its accents.
int WordList::Lookup(const std::string& word, int* typed, bool* accent)
{
    bool tolerant = accent && *accent;
    if (accent) *accent = false;
    int cls = 0;
    std::string key = KeyOf(word, &cls);
    if (typed) *typed = cls;
    if (!cls || (state_ & kError)) return 0;
    Page leaf;
    if (!Search(key, nullptr, &leaf)) return 0;
    for (const Entry& e : leaf.entries)
        if (e.key == key) return e.value;
    if (!tolerant || !AccentMarker(language_) || !AccentGate(Normalise(word, language_).form, cls, language_)) return 0;
    int value = 0;
    // The first two key bytes narrow the scan to one group. A positive comparison moves on to the
    // next stored key; a match or a negative result ends the scan.
    ForEachInGroup(key.substr(0, 2), [&](const std::string& stored, int v) {
        int r = phon_->AccentCompare(key, cls, stored);
        if (r == 0) {
            *accent = true;
            value = v;
        }
        return r > 0;
    });
    return value;
}

// Visits stored keys that begin with the group, deleted ones with value 0 included, until the
// visitor answers false.
void WordList::ForEachInGroup(const std::string& group, const std::function<bool(const std::string&, int)>& visit)
{
    Page leaf;
    std::vector<int32_t> path;
    if ((state_ & kError) || !Search(group, &path, &leaf)) return;
    int32_t page = path.back();
    for (int guard = 0; guard < 1 << 16; ++guard) {
        for (const Entry& e : leaf.entries) {
            // The leaf found may begin with smaller keys, and the group itself may start only in
            // the next leaf, so these are skipped, not taken as the end.
            if (KeyLess(e.key, group)) continue;
            if (e.key.compare(0, group.size(), group) != 0 || !visit(e.key, e.value)) return;
        }
        // When the root is itself the leaf, its link is kind and language and must not be followed
        // as a page number.
        if (page == 0 || leaf.link == kNoLink || leaf.link == 0) return;
        page = leaf.link;
        if (!ReadPage(page, &leaf)) return;
    }
}

// Rebuilds the word from its key, with the capitals its class calls for. In a two-part word only
// the bytes before the separator are changed to '#'.
std::string WordList::Shown(const Entry& e) const
{
    std::string word = Recapitalise(phon_->LettersOfKey(e.key), e.value, language_);
    size_t sep = word.find(static_cast<char>(kTwoPartSeparator));
    if (sep == std::string::npos) return word;
    std::replace(word.begin(), word.begin() + static_cast<long>(sep), '\x0b', '#');
    return word;
}

void WordList::Rewind() { enumerating_ = false; }

// Gives the next live word in key order. Only the page number and index are remembered between
// calls, and the page is read again each time.
bool WordList::Next(std::string* word)
{
    if (state_ & kError) return false;
    Page page;
    if (!enumerating_) {
        // The leftmost leaf: the first child all the way down.
        int32_t n = 0;
        for (int depth = 0; depth < 64; ++depth) {
            if (!ReadPage(n, &page)) return false;
            if (page.leaf) break;
            if (page.entries.empty()) return false;
            n = page.entries.front().value;
        }
        enumerating_ = true;
        enumPage_ = n;
        enumIndex_ = 0;
        // Entry 0 of the leftmost leaf is looked at too (the sentinel has
        // value 0).
        if (!page.entries.empty() && page.entries[0].value != 0) {
            *word = Shown(page.entries[0]);
            return true;
        }
    } else if (!ReadPage(enumPage_, &page)) {
        return false;
    }
    for (int guard = 0; guard < 1 << 16; ++guard) {
        // The index is advanced before use, because the entry it points at was already dealt with,
        // either by the previous call or just after the page was entered.
        if (++enumIndex_ < page.entries.size()) {
            const Entry& e = page.entries[enumIndex_];
            if (e.value == 0) continue;
            *word = Shown(e);
            return true;
        }
        if (enumPage_ == 0 || page.link == kNoLink || page.link == 0) return false;
        enumPage_ = page.link;
        enumIndex_ = 0;
        if (!ReadPage(enumPage_, &page)) return false;
        if (!page.entries.empty() && page.entries[0].value != 0) {
            const Entry& e = page.entries[0];
            *word = Shown(e);
            return true;
        }
    }
    return false;
}

}  // namespace lexspell
