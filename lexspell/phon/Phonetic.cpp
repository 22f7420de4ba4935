/*
 * Turns words into phonetic keys and back, by rules read from a binary module, and writes such
 * modules. Open fetches the bytes, and FromBytes checks and unpacks them into tables that the
 * const methods then share. Transcribe applies the longest matching rule at each position and
 * yields a string of letter and code bytes; Skeleton and Key reduce that string to a two-byte
 * group, and WordKey puts the group before the packed pairs from PairCodes. LettersOfKey goes the
 * other way, while AccentCompare and AccentGate decide where accents may differ. WritePhoneticFile
 * lays out the blocks in the order FromBytes reads them, so the two must change together.
 */
#include "lexspell/phon/Phonetic.h"

#include "lexspell/charset/Charsets.h"
#include "lexspell/charset/Errors.h"
#include "lexspell/pool/PagePool.h"

#include <algorithm>
#include <new>
#include <set>

namespace lexspell {

namespace {

// Both marks are ordinary capital letters, so Transcribe tests the position as well: Y is the mark
// only at index 0 and Z only at the last index.
constexpr uint8_t kStartMark = 'Y', kEndMark = 'Z';
// kNoCode fills the code byte of a letter that got no code from a rule, kSameLetter in the letter
// byte repeats the letter before it, and kNoValue marks a trie state where no rule ends.
constexpr uint8_t kNoCode = 11, kSameLetter = 9, kNoValue = 127;
// A check byte no walk can ask for: it stands for the character 0, which
// never is in a working string.
constexpr uint8_t kFreeCheck = 168;

// Low byte first: 0x34 0x12 gives 0x1234. The casts to unsigned keep bytes above 127 from being
// sign-extended into the high half. The caller must have checked that at + 1 is inside the string.
uint16_t Get16(const std::string& b, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
void Put16(std::string& b, int v)
{
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}

}  // namespace

// The error pointer may be null; a local then takes the code, so the code below can write it
// unconditionally.
std::unique_ptr<PhoneticModule> PhoneticModule::Open(const std::string& path, long offset, int* error)
{
    int dummy;
    if (!error) error = &dummy;
    std::string bytes;
    if (!ReadFileFrom(path, offset, &bytes, error)) return nullptr;
    return FromBytes(bytes, error);
}

// Gives null with an error code on bad input. The header is checked before any block is touched,
// and the sum of the block sizes is compared with the input once, so the copies further down need
// no bounds checks of their own.
std::unique_ptr<PhoneticModule> PhoneticModule::FromBytes(const std::string& b, int* error)
{
    int dummy;
    if (!error) error = &dummy;
    *error = kErrNone;
    // 36 bytes are the fixed part: version, language, the two signature letters and sixteen 16-bit
    // header words.
    if (b.size() < 36) {
        *error = kErrRead;
        return nullptr;
    }
    if (b[2] != 'P' || b[3] != 'H') {
        *error = kErrSignature;
        return nullptr;
    }
    int version = static_cast<uint8_t>(b[0]);
    if (version != 1 && version != 2) {
        *error = kErrKind;
        return nullptr;
    }
    int language = static_cast<uint8_t>(b[1]);
    if (language < 1 || language > kMaxLanguage) {
        *error = kErrLanguage;
        return nullptr;
    }
    std::unique_ptr<PhoneticModule> p(new (std::nothrow) PhoneticModule);
    if (!p) {
        *error = kErrMemory;
        return nullptr;
    }
    p->version_ = version;
    p->language_ = language;
    // Rule values below this limit are codes for a letter; values from it upwards are positions in
    // the replacement block, see Transcribe.
    p->limit_ = version == 1 ? 10 : 16;
    for (size_t i = 0; i < 16; ++i) p->h_[i] = Get16(b, 4 + 2 * i);
    const auto& h = p->h_;
    size_t need = 36;
    // Header words 7 to 15 are the byte sizes of the nine blocks, in file order.
    for (int i = 7; i <= 15; ++i) need += h[static_cast<size_t>(i)];
    // Blocks shorter than their counts, or counts the reader cannot use
    // (the rule arrays' sizes must fit their number of entries), are a
    // damaged file.
    if (b.size() < need || h[9] > 256 || h[10] > 512 || h[11] > 512 || h[3] == 0 || size_t{h[12]} != 2u * h[5] || h[13] != h[5] ||
        h[14] != h[5] || h[8] % 2 != 0) {
        *error = kErrRead;
        return nullptr;
    }
    size_t at = 36;
    // Skeleton strings: H0 zero-terminated strings in H7 bytes.
    {
        // A string must find its zero inside the block, otherwise the load fails. Bytes left over
        // after the last counted string are skipped by the jump to the block's end.
        size_t end = at + h[7], s = at;
        for (int i = 0; i < h[0]; ++i) {
            size_t z = s;
            while (z < end && b[z] != 0) ++z;
            if (z >= end) {
                *error = kErrRead;
                return nullptr;
            }
            p->skeletons_.push_back(b.substr(s, z - s));
            s = z + 1;
        }
        at = end;
    }
    p->pairs_.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + h[8]));
    // The index of each (letter, code) pair, the first where one repeats.
    p->pairIndex_.assign(65536, static_cast<int16_t>(-1));
    // Going backwards lets an earlier pair overwrite a later equal one. Six bytes give k = 6, 4, 2
    // and so the indexes 2, 1, 0. The block size is even and at most 65534, so the highest index,
    // 32766, still fits the 16-bit entry.
    for (size_t k = p->pairs_.size() & ~size_t{1}; k >= 2; k -= 2)
        p->pairIndex_[static_cast<size_t>(p->pairs_[k - 2]) << 8 | p->pairs_[k - 1]] = static_cast<int16_t>((k - 2) / 2);
    at += h[8];
    // This block is stepped over without being kept; its size still counts, since the weight
    // tables start behind it.
    at += h[9];
    for (int t = 0; t < 2; ++t) {
        size_t n = h[10 + static_cast<size_t>(t)];
        std::array<uint8_t, 512> w{};
        for (size_t i = 0; i < n; ++i) w[i] = static_cast<uint8_t>(b[at + i]);
        at += n;
        // A table of at most 256 entries has its upper half filled in here, for symbols 256 + 16 *
        // j + k. With j = 2, symbol 290 (k = 2) gets 0, symbol 288 (k = 0) gets 54 or 45, and the
        // others of that row get 36 or 27. Symbols 256 to 271 stay 0, because j starts at 1.
        if (n <= 256) {
            for (int j = 1; j <= 15; ++j)
                for (int k = 0; k <= 15; ++k)
                    w[static_cast<size_t>(256 + 16 * j + k)] = static_cast<uint8_t>(k == 0   ? (t == 0 ? 54 : 45)
                                                                                    : k == j ? 0
                                                                                             : (t == 0 ? 36 : 27));
        }
        // Each byte holds two weights, the low three bits and the five above them: 54 splits into
        // 6 and 6, 27 into 3 and 3.
        for (size_t i = 0; i < 512; ++i) {
            p->low_[static_cast<size_t>(t)][i] = w[i] & 7;
            p->high_[static_cast<size_t>(t)][i] = w[i] >> 3;
        }
    }
    for (size_t i = 0; i < h[5]; ++i) p->base_.push_back(Get16(b, at + 2 * i));
    at += h[12];
    p->check_.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + h[13]));
    at += h[13];
    p->value_.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + h[14]));
    at += h[14];
    p->replacements_.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + h[15]));
    return p;
}

// A symbol outside 0 to 511 weighs 0 instead of reading past the table; WeightHigh does the same.
uint8_t PhoneticModule::WeightLow(bool tableA, int symbol) const
{
    return symbol >= 0 && symbol < 512 ? low_[tableA ? 0 : 1][static_cast<size_t>(symbol)] : 0;
}
uint8_t PhoneticModule::WeightHigh(bool tableA, int symbol) const
{
    return symbol >= 0 && symbol < 512 ? high_[tableA ? 0 : 1][static_cast<size_t>(symbol)] : 0;
}

// The longest rule matching at `at`: its length and value.
bool PhoneticModule::Match(const std::string& w, size_t at, size_t* length, int* value) const
{
    // Walks the double-array trie from state 0, the root. When nothing matches, the two outputs
    // are left as they were, so the caller must look at the result first.
    int state = 0;
    bool found = false;
    for (size_t i = at; i < w.size(); ++i) {
        if (state < 0 || static_cast<size_t>(state) >= base_.size()) break;
        int offset = base_[static_cast<size_t>(state)];
        // Offset 0 means a state without children; the writer hands out offsets from 88 up, so it
        // cannot be a real one.
        if (offset == 0) break;
        // Labels run from -88 to 167. Negative ones are compared as wrapped bytes: 'A' is 65,
        // label -23, check byte 233. The writer wraps them the same way.
        int label = static_cast<int>(static_cast<uint8_t>(w[i])) - 88;
        int next = offset + label;
        if (next < 0 || next >= static_cast<int>(base_.size())) break;
        if (check_[static_cast<size_t>(next)] != static_cast<uint8_t>(label)) break;
        // The walk goes on after a hit, so a longer rule replaces a shorter one found on the way.
        if (value_[static_cast<size_t>(next)] != kNoValue) {
            found = true;
            *length = i - at + 1;
            *value = value_[static_cast<size_t>(next)];
        }
        state = next;
    }
    return found;
}

// The result is a run of letter and code bytes, which PairCodes, Skeleton and Key read two at a
// time. Only the part before a two-part separator goes through the rules.
std::string PhoneticModule::Transcribe(const std::string& word) const
{
    const GroupTables* g = TablesOfGroup(GroupOf(language_));
    const uint8_t* alpha = AlphabetOf(language_);
    std::string w(1, static_cast<char>(kStartMark));
    size_t sep = word.find(static_cast<char>(kTwoPartSeparator));
    std::string head = word.substr(0, sep);
    for (char ch : head) {
        auto c = static_cast<uint8_t>(ch);
        // A character of the language's words stays as it is, accents included; otherwise its
        // lower case is tried, and last its base letter from the group table.
        if (alpha[c] & kInWords) w += static_cast<char>(c);
        else if (alpha[g->lower[c]] & kInWords) w += static_cast<char>(g->lower[c]);
        else w += static_cast<char>(g->base[c]);
    }
    w += static_cast<char>(kEndMark);
    std::string out;
    auto pair = [&](uint8_t letter, uint8_t code) {
        out += static_cast<char>(letter);
        out += static_cast<char>(code);
    };
    size_t i = 0;
    while (i < w.size()) {
        size_t length = 0;
        int v = 0;
        bool matched = Match(w, i, &length, &v);
        auto c = static_cast<uint8_t>(w[i]);
        // Without a rule a letter is kept with kNoCode. The start mark is dropped, and the end
        // mark ends the loop.
        if (!matched) {
            if (c == kEndMark && i + 1 == w.size()) break;
            if (!(c == kStartMark && i == 0)) pair(c, kNoCode);
            ++i;
            continue;
        }
        // A code belongs to the first letter of the match, and normally just that letter is
        // consumed, so the rest of a longer match serves as context and is matched again from its
        // own position. The code is stored raised by 16: value 3 becomes 19.
        if (v < limit_) {
            // The start mark is context too. It is taken off the length, so that a mark and one
            // letter do not pass for a two-letter match below.
            if (c == kStartMark && i == 0) {
                ++i;
                --length;
            }
            if (i >= w.size() || (static_cast<uint8_t>(w[i]) == kEndMark && i + 1 == w.size())) break;
            pair(static_cast<uint8_t>(w[i]), static_cast<uint8_t>(v + 16));
            ++i;
            // A two-letter match consumes its second letter as well, written as a repeat of the
            // first: a rule for "ll" with value 3 gives l, 19, 9, 11.
            if (length == 2 && i < w.size() && !(static_cast<uint8_t>(w[i]) == kEndMark && i + 1 == w.size())) {
                pair(kSameLetter, kNoCode);
                ++i;
            }
            continue;
        }
        // Two-character matches and all other lengths use separate ranges of the replacement
        // block, the second starting h_[6] bytes in. The length here includes any marks. With
        // limit 16 and h_[6] = 100, value 20 starts at 4 for length 2 and at 104 for length 3.
        size_t start = static_cast<size_t>(v - limit_) + (length == 2 ? 0 : h_[6]);
        // A replacement that starts with 'A' or higher is ready output, copied up to its zero.
        // Otherwise it holds one code for each matched character, marks included.
        if (start < replacements_.size() && replacements_[start] >= 'A') {
            for (size_t k = start; k < replacements_.size() && replacements_[k] != 0; ++k) out += static_cast<char>(replacements_[k]);
        } else {
            for (size_t k = 0; k < length; ++k) {
                auto m = static_cast<uint8_t>(w[i + k]);
                uint8_t code = start + k < replacements_.size() ? replacements_[start + k] : kNoCode;
                bool startMark = m == kStartMark && i + k == 0;
                bool endMark = m == kEndMark && i + k + 1 == w.size();
                // The start mark's code is passed over but still takes up its place, as k moves
                // on. The end mark writes its code without a letter, which can leave an odd last
                // byte; PairCodes reads that byte as a letter with kNoCode.
                if (startMark) continue;
                if (!endMark) out += static_cast<char>(m);
                out += static_cast<char>(code);
            }
        }
        i += length;
    }
    // The part after the separator is appended as typed, without codes, and PairCodes copies it
    // unchanged in turn.
    if (sep != std::string::npos) {
        pair(kTwoPartSeparator, kNoCode);
        out += word.substr(sep + 1);
    }
    return out;
}

std::string PhoneticModule::PairCodes(const std::string& t) const
{
    std::string out;
    for (size_t i = 0; i < t.size(); i += 2) {
        auto letter = static_cast<uint8_t>(t[i]);
        uint8_t code = i + 1 < t.size() ? static_cast<uint8_t>(t[i + 1]) : kNoCode;
        int index = pairIndex_[static_cast<size_t>(letter) << 8 | code];
        // A pair the module does not list becomes the absent-pair code h_[4], so its letter cannot
        // be recovered from the key.
        out += static_cast<char>(index < 0 ? h_[4] : index);
        if (letter == kTwoPartSeparator) {
            out += t.substr(i + 2);
            break;
        }
    }
    return out;
}

// Builds the string that chooses the group. Codes outside 17 to 31 are passed over without ending
// a run, so 18, 11, 18 gives a single 18.
std::string PhoneticModule::Skeleton(const std::string& t) const
{
    std::string skeleton;
    uint8_t letter = 0;
    int previous = 16;
    for (size_t i = 0; i + 1 < t.size(); i += 2) {
        auto l = static_cast<uint8_t>(t[i]);
        auto code = static_cast<uint8_t>(t[i + 1]);
        if (l == 0 || l == kTwoPartSeparator) break;
        if (l != kNoCode) letter = l;
        if (code < 17 || code > 31) continue;
        // Code 25 is written each time and is not remembered, so 18, 25, 18 gives 18, 25. Codes
        // 24, 30 and 31 are remembered but not written, so 18, 24, 18 gives 18 twice.
        if (code != 25) {
            if (code == previous) continue;
            previous = code;
            if (code == 24 || code == 30 || code == 31) continue;
        }
        // Languages 2 and 14 group by the letters themselves; the code just decides whether a
        // letter is written.
        bool byLetter = (language_ == 2 || language_ == 14) && code != 25;
        skeleton += static_cast<char>(byLetter ? letter : code);
    }
    return skeleton;
}

// The two bytes name the group of words that sound alike by their skeleton, as a position in the
// sorted skeleton list.
std::array<uint8_t, 2> PhoneticModule::Key(const std::string& transcription) const
{
    std::string t = transcription;
    if (language_ >= 3 && language_ <= 17 && language_ != 6 && language_ != 14) {
        // Accents do not change the group: the base letters are transcribed
        // again.
        const GroupTables* g = TablesOfGroup(GroupOf(language_));
        std::string letters;
        uint8_t last = 0;
        for (size_t i = 0; i + 1 < t.size(); i += 2) {
            auto l = static_cast<uint8_t>(t[i]);
            if (l == 0 || l == kTwoPartSeparator) break;
            if (l == kNoCode) continue;
            // A repeat marker is resolved to the base letter before it, since Transcribe must be
            // given real letters.
            uint8_t b = l == kSameLetter ? last : g->base[l];
            letters += static_cast<char>(b);
            last = b;
        }
        t = Transcribe(letters);
    }
    std::string skeleton = Skeleton(t);
    // The last skeleton string not greater than it (0 when all are).
    size_t index = 0;
    // The search needs the skeletons in ascending byte order. With a, c, e in the list, "d" stops
    // at e and steps back to c, index 1.
    auto it = std::upper_bound(skeletons_.begin(), skeletons_.end(), skeleton);
    if (it != skeletons_.begin()) index = static_cast<size_t>(it - skeletons_.begin()) - 1;
    // The index is written as two digits of radix h_[3], each raised by h_[2]. With radix 10 and
    // first byte 65, index 23 becomes 67, 68. FromBytes rejects radix 0, which would divide by
    // zero here.
    return {static_cast<uint8_t>(index / h_[3] + h_[2]), static_cast<uint8_t>(index % h_[3] + h_[2])};
}

std::string PhoneticModule::WordKey(const std::string& word, bool fixedKey) const
{
    std::string t = Transcribe(word);
    std::string out;
    // Fixed keys give every word the bytes of group 0, so the order rests on the pair codes alone.
    // In both cases the pair codes come from the first transcription and keep the accents that Key
    // may have removed.
    if (fixedKey) {
        out += static_cast<char>(h_[2]);
        out += static_cast<char>(h_[2]);
    } else {
        auto k = Key(t);
        out += static_cast<char>(k[0]);
        out += static_cast<char>(k[1]);
    }
    return out + PairCodes(t);
}

std::pair<uint8_t, uint8_t> PhoneticModule::PairAt(int index) const
{
    size_t at = static_cast<size_t>(index) * 2;
    // Letter 0 tells callers that there is no such pair; LettersOfKey skips it and AccentCompare
    // refuses to match it.
    if (index < 0 || at + 1 >= pairs_.size()) return {0, 0};
    return {pairs_[at], pairs_[at + 1]};
}

// Compares like strcmp, 0 meaning equal or differing only where accents are tolerated. The group
// bytes must agree exactly before any tolerance applies.
int PhoneticModule::AccentCompare(const std::string& typedKey, int typedClass, const std::string& storedKey) const
{
    for (size_t i = 0; i < 2; ++i) {
        int t = i < typedKey.size() ? static_cast<uint8_t>(typedKey[i]) : 0;
        int s = i < storedKey.size() ? static_cast<uint8_t>(storedKey[i]) : 0;
        if (t != s) return t - s;
    }
    const char marker = AccentMarker(language_);
    const uint8_t* alpha = AlphabetOf(language_);
    const GroupTables* g = TablesOfGroup(GroupOf(language_));
    const bool capitalised = (typedClass & kCaseUpper) == kCaseCapital;
    const bool upper = (typedClass & kCaseUpper) == kCaseUpper;
    auto letter = [&](int code) { return code ? PairAt(code).first : uint8_t{0}; };
    auto tolerant = [&](uint8_t c) { return (alpha[c] & kMatchesBase) != 0; };
    bool tolerated = false;
    int previous = 0;
    size_t n = std::max(typedKey.size(), storedKey.size());
    for (size_t i = 2; i < n; ++i) {
        int t = i < typedKey.size() ? static_cast<uint8_t>(typedKey[i]) : 0;
        int s = i < storedKey.size() ? static_cast<uint8_t>(storedKey[i]) : 0;
        if (t == 5) t = previous;  // the typed code before it again
        previous = t;
        // Code 4 counts as the end of the key, so a key with trailing 4s equals the shorter one.
        if (t == 4) t = 0;
        if (s == 4) s = 0;
        bool first = i == 2;
        uint8_t tl = letter(t), sl = letter(s);
        if (t == s) {
            if (marker == 'A' && t && tolerant(tl)) tolerated = true;
            continue;
        }
        bool match = false;
        if (marker == 'A' && alpha && g) {
            // Here the typed letter must be the base of the stored one. In a word with just a
            // capital first letter this holds for the first letter alone.
            match = (first || !capitalised) && tl && sl != tl && tolerant(sl) && g->base[sl] == tl;
        } else if (marker == 'B' && alpha && g) {
            // Works in both directions: a typed accented letter may meet its stored base in any
            // case, but a typed plain letter meets a stored accented one only if it is a capital
            // first letter or the word is all upper case.
            match = (tl > 127 && (alpha[tl] & kAccentMayGo) && sl && g->base[tl] == sl) ||
                    (tl && tl < 128 && sl != tl && tolerant(sl) && g->base[sl] == tl && (first ? (typedClass & kCaseCapital) != 0 : upper));
        }
        if (match) {
            tolerated = true;
            continue;
        }
        // After a tolerated letter a later difference gives 1, whatever its direction, so the sign
        // then no longer tells the order of the keys.
        return tolerated ? 1 : t - s;
    }
    return 0;
}

// Tells from the word and its case class alone whether accent tolerance can come into play,
// without a stored key. Languages with neither marker, and empty words, give false.
bool AccentGate(const std::string& w, int caseClass, int language)
{
    const char marker = AccentMarker(language);
    const uint8_t* alpha = AlphabetOf(language);
    if (!alpha || w.empty()) return false;
    const bool upper = (caseClass & kCaseUpper) == kCaseUpper;
    auto plainTolerant = [&](uint8_t c) { return c < 128 && (alpha[c] & kMatchesBase); };
    auto optional = [&](uint8_t c) { return c > 127 && (alpha[c] & kAccentMayGo); };
    const uint8_t head = static_cast<uint8_t>(w[0]);
    if (marker == 'A') {
        if (!(caseClass & kCaseCapital)) return false;
        if (plainTolerant(head)) return true;
        // Past the first letter a plain letter counts only in a word typed all in upper case.
        if (upper)
            for (size_t i = 1; i < w.size(); ++i)
                if (plainTolerant(static_cast<uint8_t>(w[i]))) return true;
        return false;
    }
    if (marker == 'B') {
        if (caseClass & kCaseIrregular) return false;
        // An accented letter that may lose its accent counts in any case class but the irregular
        // one; a plain letter needs a capital at the head, and full upper case after it.
        if (optional(head) || (plainTolerant(head) && (caseClass & kCaseCapital))) return true;
        for (size_t i = 1; i < w.size(); ++i) {
            uint8_t c = static_cast<uint8_t>(w[i]);
            if (optional(c) || (plainTolerant(c) && upper)) return true;
        }
    }
    return false;
}

std::string PhoneticModule::LettersOfKey(const std::string& key) const
{
    std::string out;
    uint8_t previous = 0;
    // In the first half of a two-part word a character without a pair of
    // its own (the absent-pair code) is kept, as code 11, so that the
    // enumeration can show where it was.
    bool twoPart = false;
    // The whole key is scanned first, because the absent-pair code is treated differently from the
    // first letter on in a two-part word.
    for (size_t i = 2; i < key.size() && !twoPart; ++i) twoPart = PairAt(static_cast<uint8_t>(key[i])).first == kTwoPartSeparator;
    for (size_t i = 2; i < key.size(); ++i) {
        if (twoPart && static_cast<uint8_t>(key[i]) == h_[4]) {
            out += static_cast<char>(kNoCode);
            continue;
        }
        uint8_t letter = PairAt(static_cast<uint8_t>(key[i])).first;
        if (letter == kTwoPartSeparator) {
            out += static_cast<char>(kTwoPartSeparator);
            out += key.substr(i + 1);
            break;
        }
        if (letter == kNoCode || letter == 0) continue;
        // The pairs l, 19 and 9, 11 become "ll" again.
        if (letter == kSameLetter) letter = previous;
        out += static_cast<char>(letter);
        previous = letter;
    }
    return out;
}

// Builds the rules into a trie, places it in arrays and writes header and blocks. If the same rule
// is given twice, the later value stands.
std::string WritePhoneticFile(const PhoneticData& data)
{
    // The rules as a double-array trie over bytes (character - 88): each
    // state's children at its offset plus their labels. Offsets are unique
    // per state, so a check byte (the label) can only be met from its own
    // parent; free slots hold a check no walk asks for.
    struct Node {
        std::map<int, int> children;  // label -> node
        int value = kNoValue;
    };
    std::vector<Node> nodes(1);
    for (const auto& [match, v] : data.rules) {
        int n = 0;
        for (char ch : match) {
            int label = static_cast<int>(static_cast<uint8_t>(ch)) - 88;
            auto it = nodes[static_cast<size_t>(n)].children.find(label);
            if (it == nodes[static_cast<size_t>(n)].children.end()) {
                // Adding a node can move the whole vector, so nodes are addressed by index again
                // afterwards and no reference is held across this call.
                nodes.push_back({});
                int child = static_cast<int>(nodes.size()) - 1;
                nodes[static_cast<size_t>(n)].children[label] = child;
                n = child;
            } else {
                n = it->second;
            }
        }
        nodes[static_cast<size_t>(n)].value = v;
    }
    std::vector<int> base(1, 0), pos(nodes.size(), -1);
    std::vector<uint8_t> check(1, kFreeCheck), value(1, kNoValue);
    std::vector<bool> used(1, true);
    std::set<int> offsets;
    pos[0] = 0;
    // Breadth first: a node is queued once its slot is known, as its offset is stored in that
    // slot. The loop goes by index because the queue grows while it runs.
    std::vector<int> queue{0};
    for (size_t q = 0; q < queue.size(); ++q) {
        int n = queue[q];
        const Node& node = nodes[static_cast<size_t>(n)];
        // A leaf keeps offset 0, at which Match stops.
        if (node.children.empty()) continue;
        // Starting at 88 keeps every slot at or above 0, as the lowest label is -88. The letter
        // 'a' (97, label 9) lands in slot 97 at this offset.
        int offset = 88;
        for (;; ++offset) {
            // If two states shared offset 88, one with child 'a' and the other with 'b', the first
            // would also find slot 98 with a fitting check byte and follow a rule that is not its
            // own.
            if (offsets.count(offset)) continue;
            bool free = true;
            for (const auto& c : node.children) {
                size_t p = static_cast<size_t>(offset + c.first);
                // Slots beyond the arrays count as free, so the search is sure to end.
                if (p < used.size() && used[p]) free = false;
            }
            if (free) break;
        }
        offsets.insert(offset);
        base[static_cast<size_t>(pos[static_cast<size_t>(n)])] = offset;
        for (const auto& [label, child] : node.children) {
            size_t p = static_cast<size_t>(offset + label);
            // The four arrays grow together; FromBytes rejects a file whose offset, check and
            // value blocks disagree on the number of states.
            if (p >= used.size()) {
                used.resize(p + 1, false);
                base.resize(p + 1, 0);
                check.resize(p + 1, kFreeCheck);
                value.resize(p + 1, kNoValue);
            }
            used[p] = true;
            check[p] = static_cast<uint8_t>(label);
            value[p] = static_cast<uint8_t>(nodes[static_cast<size_t>(child)].value);
            pos[static_cast<size_t>(child)] = static_cast<int>(p);
            queue.push_back(child);
        }
    }
    std::string skeletons;
    for (const std::string& s : data.skeletons) skeletons += s + '\0';
    std::string out;
    out += static_cast<char>(data.version);
    out += static_cast<char>(data.language);
    out += "PH";
    // The order matches the header words FromBytes reads. Word 9, the block it steps over, is
    // written as empty.
    int h[16] = {static_cast<int>(data.skeletons.size()),
                 static_cast<int>(data.pairs.size()),
                 data.firstKeyByte,
                 data.radix,
                 data.absentCode,
                 static_cast<int>(base.size()),
                 data.longMatchOffset,
                 static_cast<int>(skeletons.size()),
                 static_cast<int>(data.pairs.size() * 2),
                 0,
                 static_cast<int>(data.weightsA.size()),
                 static_cast<int>(data.weightsB.size()),
                 static_cast<int>(base.size() * 2),
                 static_cast<int>(base.size()),
                 static_cast<int>(base.size()),
                 static_cast<int>(data.replacements.size())};
    // Each word keeps 16 bits, so counts and block sizes must not exceed 65535.
    for (int v : h) Put16(out, v);
    out += skeletons;
    for (const auto& [letter, code] : data.pairs) {
        out += static_cast<char>(letter);
        out += static_cast<char>(code);
    }
    out += data.weightsA;
    out += data.weightsB;
    for (int v : base) Put16(out, v);
    out.append(check.begin(), check.end());
    out.append(value.begin(), value.end());
    out += data.replacements;
    return out;
}

}  // namespace lexspell
