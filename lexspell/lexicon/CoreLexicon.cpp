/*
 * Reads, searches and writes a compact word list in which words of one length lie in groups, each
 * word after a group's first stored as its changed tail. FromBytes checks the header and the
 * offset tables, decodes the groups through DecodeGroup and fills a map from lowered word to case
 * class, which is what lookups use. CoreNormalise serves both sides: the writer stores the lowered
 * form and class it gives, and StoredClass searches by the same form. WriteCoreLexicon lays out
 * the same sections in the same order, so a change to one side needs its counterpart in the other.
 */
#include "lexspell/lexicon/CoreLexicon.h"

#include "lexspell/charset/Charsets.h"
#include "lexspell/pool/PagePool.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <new>

namespace lexspell {

namespace {

// The least number of words in a group, except for the last group of a length; a group grows
// beyond it until it can end on a word of class 1.
constexpr int kGroupWords = 16;
constexpr size_t kLengthSlots = kCoreMaxLetters + 1;  // D[0..16]

uint16_t Get16(const std::string& b, size_t at)
{
    // Low byte first. The casts to uint8_t keep bytes above 127 from being sign-extended into the
    // high half.
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
void Put16(std::string& b, uint16_t v)
{
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
}

// Reads 4-bit nibbles, high nibble first.
struct NibbleReader {
    const std::vector<uint8_t>& block;
    size_t pos;  // in nibbles
    size_t end;  // in nibbles
    bool Next(int* v)
    {
        // The end is the end of the group, so damaged data cannot make a group read on into the
        // next one.
        if (pos >= end) return false;
        uint8_t b = block[pos / 2];
        *v = pos % 2 == 0 ? b >> 4 : b & 0x0F;
        ++pos;
        return true;
    }
    bool Letter(const std::vector<uint8_t>& alphabet, uint8_t* out)
    {
        // An index is the sum of its nibbles up to the first that is not 15: 7 is stored as 7, 15
        // as 15 0, and 20 as 15 5.
        int sum = 0, v = 0;
        do {
            if (!Next(&v)) return false;
            sum += v;
        } while (v == 15);
        // An index outside the alphabet means damage, and DecodeGroup stops there.
        if (sum >= static_cast<int>(alphabet.size())) return false;
        *out = alphabet[static_cast<size_t>(sum)];
        return true;
    }
};

struct NibbleWriter {
    std::string bytes;
    bool high = true;
    void Put(int v)
    {
        // The first nibble of a byte appends it with a low half of 0, the second fills that half
        // in. high is true exactly when the next nibble starts a new byte.
        if (high) bytes += static_cast<char>(v << 4);
        else bytes.back() = static_cast<char>(bytes.back() | v);
        high = !high;
    }
    void Letter(int index)
    {
        // The comparison includes 15 itself, because a nibble of 15 tells the reader that more
        // follows.
        while (index >= 15) {
            Put(15);
            index -= 15;
        }
        Put(index);
    }
};

}  // namespace

int CoreNormalise(const std::string& word, int language, std::string* lowered)
{
    const GroupTables* g = TablesOfGroup(GroupOf(language));
    // The length stays below kCoreMaxLetters, and the writer relies on it to keep the count of
    // changed letters within one nibble.
    if (!g || word.empty() || word.size() >= kCoreMaxLetters) return 0;
    std::string low;
    int uppers = 0, cased = 0;
    bool firstUpper = false;
    for (size_t i = 0; i < word.size(); ++i) {
        auto c = static_cast<uint8_t>(word[i]);
        // These signs are kept as they are and do not count as cased, so they do not keep a word
        // from being all capitals.
        if (c == '\'' || c == '-' || (GroupOf(language) == 1 && c == 250)) {
            low += static_cast<char>(c);
            continue;
        }
        uint8_t k = g->cls[c];
        if (!(k & (kLowerLetter | kUpperLetter | kCaselessLetter))) return 0;
        if (k & (kLowerLetter | kUpperLetter)) ++cased;
        if (k & kUpperLetter) {
            ++uppers;
            if (i == 0) firstUpper = true;
        }
        low += static_cast<char>(g->lower[c]);
    }
    int cls;
    // The order matters for a single capital letter: uppers and cased are both 1, so it gets class
    // 3 and not 2. Mixed spellings such as a capital in the middle get 0 and are refused.
    if (uppers == 0) cls = 1;
    else if (uppers == cased) cls = 3;
    else if (uppers == 1 && firstUpper) cls = 2;
    else return 0;
    if (lowered) *lowered = low;
    return cls;
}

std::unique_ptr<CoreLexicon> CoreLexicon::Open(const std::string& path, long offset, int* error)
{
    int dummy;
    if (!error) error = &dummy;
    std::string bytes;
    if (!ReadFileFrom(path, offset, &bytes, error)) return nullptr;
    return FromBytes(bytes, error);
}

std::unique_ptr<CoreLexicon> CoreLexicon::FromBytes(const std::string& b, int* error)
{
    int dummy;
    if (!error) error = &dummy;
    *error = kErrNone;
    if (b.size() < 14) {
        *error = kErrRead;
        return nullptr;
    }
    if (b[0] != 0) {
        *error = kErrKind;
        return nullptr;
    }
    int language = static_cast<uint8_t>(b[1]);
    if (language < 1 || language > kMaxLanguage) {
        *error = kErrLanguage;
        return nullptr;
    }
    uint16_t g[6];
    for (int i = 0; i < 6; ++i) g[i] = Get16(b, 2 + 2 * static_cast<size_t>(i));
    // The header of 14 bytes is followed by the alphabet, the block, G4 + 1 group offsets, G1
    // length entries and the class table. The sum is taken in size_t, and bytes after it are
    // ignored.
    size_t need = 14 + size_t{g[3]} + g[5] + 2 * (size_t{g[4]} + 1) + 2 * size_t{g[1]} + g[2];
    if (b.size() < need) {
        *error = kErrRead;
        return nullptr;
    }
    std::unique_ptr<CoreLexicon> lex(new (std::nothrow) CoreLexicon);
    if (!lex) {
        *error = kErrMemory;
        return nullptr;
    }
    lex->language_ = language;
    size_t at = 14;
    lex->alphabet_.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + g[3]));
    at += g[3];
    lex->block_.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + g[5]));
    at += g[5];
    // One offset more than there are groups: the last marks the end of the last group, so
    // DecodeGroup can read entry group + 1.
    for (size_t i = 0; i <= g[4]; ++i, at += 2) lex->groupOffsets_.push_back(Get16(b, at));
    for (size_t i = 0; i < g[1]; ++i, at += 2) lex->lengthGroups_.push_back(Get16(b, at));
    lex->classes_.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + g[2]));
    // Offsets that point outside the block, or groups out of order, would
    // read past it: the file is damaged.
    for (size_t i = 0; i < lex->groupOffsets_.size(); ++i) {
        if (lex->groupOffsets_[i] > g[5] || (i > 0 && lex->groupOffsets_[i] < lex->groupOffsets_[i - 1])) {
            *error = kErrRead;
            return nullptr;
        }
    }
    for (size_t i = 0; i < lex->lengthGroups_.size(); ++i) {
        if (lex->lengthGroups_[i] > g[4] || (i > 0 && lex->lengthGroups_[i] < lex->lengthGroups_[i - 1])) {
            *error = kErrRead;
            return nullptr;
        }
    }
    // Every lookup asks the core lexicon first: its words are kept decoded
    // (it is small, and decoding a group was most of a lookup's work). The
    // first of two equal words counts, as a walk of the groups finds it.
    for (auto& [w, c] : lex->Words()) lex->classOf_.emplace(w, c);
    return lex;
}

// Decodes group `group` into `all`, up to its end or to damage.
void CoreLexicon::DecodeGroup(int group, std::vector<std::pair<std::string, int>>* all) const
{
    size_t begin = groupOffsets_[static_cast<size_t>(group)];
    size_t end = groupOffsets_[static_cast<size_t>(group) + 1];
    NibbleReader r{block_, begin * 2, end * 2};
    // The length of the group's words: the length slot that holds it.
    size_t length = 0;
    // Lengths without words have equal neighbouring entries and match no group. A group that
    // belongs to no length keeps 0 and yields nothing.
    for (size_t n = 0; n + 1 < lengthGroups_.size(); ++n)
        if (group >= lengthGroups_[n] && group < lengthGroups_[n + 1]) length = n;
    if (length == 0) return;
    std::string word(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = 0;
        if (!r.Letter(alphabet_, &c)) return;
        word[i] = static_cast<char>(c);
    }
    for (;;) {
        // Each round stores the word at hand and then builds the next. A K above 0 says how many
        // last letters change; a 0 announces a class index before K; class 1 has no mark.
        int k = 0, wordClass = 1;
        bool more = r.Next(&k);
        if (more && k == 0) {
            int e = 0;
            // A 0 that is the group's last nibble pads its last byte.
            if (!r.Next(&e)) {
                more = false;
            } else {
                if (e >= static_cast<int>(classes_.size())) return;
                wordClass = classes_[static_cast<size_t>(e)];
                if (!r.Next(&k)) more = false;
            }
        }
        // K cannot be 0 after a class index, nor exceed the word length. Either one is damage, and
        // the word is dropped with the rest of the group.
        if (more && (k == 0 || static_cast<size_t>(k) > length)) return;
        all->emplace_back(word, wordClass);
        if (!more) return;
        // Only the last K letters are read again: after "car", K = 1 and the letter t give "cat".
        for (size_t i = length - static_cast<size_t>(k); i < length; ++i) {
            uint8_t c = 0;
            if (!r.Letter(alphabet_, &c)) return;
            word[i] = static_cast<char>(c);
        }
    }
}

int CoreLexicon::StoredClass(const std::string& word, int* typed) const
{
    std::string low;
    // *typed is set even for a refused word, where it is 0, so a caller can tell a bad spelling
    // from a word that is not in the list.
    int t = CoreNormalise(word, language_, &low);
    if (typed) *typed = t;
    if (!t) return 0;
    auto it = classOf_.find(low);
    return it == classOf_.end() ? 0 : it->second;
}

bool CoreLexicon::Accepts(const std::string& word) const
{
    int typed = 0;
    int stored = StoredClass(word, &typed);
    return stored && ClassAccepts(typed, stored);
}

std::vector<std::pair<std::string, int>> CoreLexicon::Words() const
{
    std::vector<std::pair<std::string, int>> all;
    for (size_t gi = 0; gi + 1 < groupOffsets_.size(); ++gi) DecodeGroup(static_cast<int>(gi), &all);
    return all;
}

std::vector<std::pair<std::string, int>> CoreLexicon::WordsOfLength(size_t n) const
{
    std::vector<std::pair<std::string, int>> all;
    // Entry n + 1 is needed as the end of the range, so lengths beyond the table give an empty
    // list.
    if (n + 1 >= lengthGroups_.size()) return all;
    for (int gi = lengthGroups_[n]; gi < lengthGroups_[n + 1]; ++gi) DecodeGroup(gi, &all);
    return all;
}

std::string WriteCoreLexicon(const std::vector<std::string>& words, int language, std::vector<std::string>* refused)
{
    // Lowered form -> the most accepting class (1 accepts every typing).
    std::map<std::pair<size_t, std::string>, int> entries;
    for (const std::string& w : words) {
        std::string low;
        int cls = CoreNormalise(w, language, &low);
        if (!cls) {
            if (refused) refused->push_back(w);
            continue;
        }
        // The length comes first in the key, so the entries are sorted by length and then by
        // bytes, which puts words with a common beginning next to each other.
        auto key = std::make_pair(low.size(), low);
        auto it = entries.find(key);
        if (it == entries.end() || cls < it->second) entries[key] = cls;
    }
    // Letters by frequency: the most frequent get one nibble.
    std::map<uint8_t, long> freq;
    for (const auto& e : entries)
        for (char c : e.first.second) ++freq[static_cast<uint8_t>(c)];
    std::vector<std::pair<long, uint8_t>> byFreq;
    // The negated count sorts the most frequent letter first, and ties go by byte value, so equal
    // input gives equal output. Indexes 0 to 14 take one nibble, 15 to 29 two.
    for (const auto& f : freq) byFreq.emplace_back(-f.second, f.first);
    std::sort(byFreq.begin(), byFreq.end());
    std::string alphabet;
    int index[256];
    std::fill(std::begin(index), std::end(index), -1);
    for (const auto& f : byFreq) {
        index[f.second] = static_cast<int>(alphabet.size());
        alphabet += static_cast<char>(f.second);
    }
    // Classes other than 1, by nibble.
    std::string classTable;
    auto classIndex = [&](int cls) {
        size_t at = classTable.find(static_cast<char>(cls));
        if (at == std::string::npos) {
            at = classTable.size();
            classTable += static_cast<char>(cls);
        }
        return static_cast<int>(at);
    };
    // Words by length; a class other than 1 cannot end a length's last
    // group, so such trailing words are refused.
    std::vector<std::vector<std::pair<std::string, int>>> byLength(kLengthSlots);
    for (const auto& e : entries) byLength[e.first.first].emplace_back(e.first.second, e.second);
    NibbleWriter block;
    std::vector<uint16_t> groupOffsets;
    std::vector<uint16_t> lengthGroups(kLengthSlots + 1, 0);
    for (size_t n = 0; n < kLengthSlots; ++n) {
        auto& list = byLength[n];
        // The class of a group's last word is not written and reads back as 1. Removing such words
        // here also guarantees that the search for a group's end below finds a word of class 1.
        while (!list.empty() && list.back().second != 1) {
            if (refused) refused->push_back(Recapitalise(list.back().first, list.back().second, language));
            list.pop_back();
        }
        lengthGroups[n] = static_cast<uint16_t>(groupOffsets.size());
        size_t i = 0;
        while (i < list.size()) {
            // A group ends after kGroupWords words at the first word of
            // class 1 (the last word of a group has class 1).
            size_t end = std::min(list.size(), i + kGroupWords);
            while (end < list.size() && list[end - 1].second != 1) ++end;
            // Offsets are 16 bits wide, so a block that has outgrown them makes the writer give
            // up.
            if (block.bytes.size() > 0xFFFF) return "";
            // Groups start on a whole byte because offsets count bytes. The reader takes a lone 0
            // at the end of a group as padding.
            if (!block.high) block.Put(0);
            groupOffsets.push_back(static_cast<uint16_t>(block.bytes.size()));
            for (char c : list[i].first) block.Letter(index[static_cast<uint8_t>(c)]);
            for (size_t j = i; j + 1 < end; ++j) {
                const std::string& a = list[j].first;
                const std::string& b = list[j + 1].first;
                size_t same = 0;
                while (same < n && a[same] == b[same]) ++same;
                int k = static_cast<int>(n - same);
                // The class belongs to word j, but it is written after its letters and before the
                // K of word j + 1, which is where DecodeGroup expects it.
                if (list[j].second != 1) {
                    block.Put(0);
                    block.Put(classIndex(list[j].second));
                }
                // K is one nibble: a longer change is written as replacing
                // more letters than differ, at most 15.
                block.Put(k);
                for (size_t m = same; m < n; ++m) block.Letter(index[static_cast<uint8_t>(b[m])]);
            }
            i = end;
        }
    }
    if (!block.high) block.Put(0);
    // The entry after the last length closes its range, as the block size added below closes the
    // last group.
    lengthGroups[kLengthSlots] = static_cast<uint16_t>(groupOffsets.size());
    if (block.bytes.size() > 0xFFFF || classTable.size() > 16) return "";
    groupOffsets.push_back(static_cast<uint16_t>(block.bytes.size()));
    std::string out;
    out += '\0';
    out += static_cast<char>(language);
    Put16(out, 0);  // G0
    Put16(out, static_cast<uint16_t>(lengthGroups.size()));  // G1
    Put16(out, static_cast<uint16_t>(classTable.size()));  // G2
    Put16(out, static_cast<uint16_t>(alphabet.size()));  // G3
    Put16(out, static_cast<uint16_t>(groupOffsets.size() - 1));  // G4
    Put16(out, static_cast<uint16_t>(block.bytes.size()));  // G5
    out += alphabet;
    out += block.bytes;
    for (uint16_t v : groupOffsets) Put16(out, v);
    for (uint16_t v : lengthGroups) Put16(out, v);
    out += classTable;
    return out;
}

}  // namespace lexspell
