/*
 * Translates between raw index-file bytes and the values the program works with. ParseHeader works
 * out the file's byte order and stores it in the IndexHeader, and FormatHeader writes the record
 * back in that same order. The key functions take the order as a flag: CompareKeys reads the
 * stored key in file order and the target in machine order, so a search needs no conversion, while
 * SwapKey converts a key in place. Both walk compound keys part by part, using KeyLength to find
 * where each part ends. Nothing here keeps state between calls.
 */
#include "IndexFormat.h"

#include <cmath>

namespace keyindex {

namespace {

constexpr char kLetters[8] = {'V', 'A', 'L', 'I', 'D', 'A', 'T', '2'};
// Each letter fills a whole 32-bit field, and the letters sit between the numeric fields: the one
// at 16 follows the root at 12, for instance.
constexpr int kLetterOffsets[8] = {4, 16, 20, 24, 32, 40, 48, 56};

}  // namespace

// A table outside 1..20 is looked up in tree 0, whose root and height have fields of their own.
// When the result is false, neither output has been written, so callers must test it first.
bool IndexHeader::TreeOf(int table, std::int32_t* rootOut, std::int32_t* heightOut) const
{
    const int tree = (table >= 1 && table <= kMaxTable) ? treeOf[table] : 0;
    if (tree > kMaxTable) return false;
    if (tree == 0) {
        *rootOut = root;
        *heightOut = height;
    } else {
        *rootOut = roots[tree];
        *heightOut = heights[tree];
    }
    return true;
}

void IndexHeader::SetTree(int table, std::int32_t newRoot, std::int32_t newHeight)
{
    const int tree = (table >= 1 && table <= kMaxTable) ? treeOf[table] : 0;
    if (tree == 0) {
        root = newRoot;
        height = newHeight;
    } else if (tree <= kMaxTable) {
        roots[tree] = newRoot;
        // Trees 1..20 keep their height in a single byte of the record, while the height of tree 0
        // is a full 32-bit field.
        heights[tree] = static_cast<std::uint8_t>(newHeight);
    }
}

int ParseHeader(const std::uint8_t* raw, IndexHeader* h)
{
    // Only the exact bytes 1, 0, 0, 0 select little-endian; everything else is read as big-endian.
    // The letter check then runs in the chosen order, and a mismatch returns before the header has
    // been changed.
    const bool be = !(raw[8] == 1 && raw[9] == 0 && raw[10] == 0 && raw[11] == 0);
    for (int i = 0; i < 8; ++i)
        if (LoadI32(raw + kLetterOffsets[i], be) != kLetters[i]) return -5;
    h->bigEndian = be;
    h->changeCounter = LoadI32(raw + 0, be);
    h->root = LoadI32(raw + 12, be);
    h->height = LoadI32(raw + 28, be);
    h->pagesUsed = LoadI32(raw + 36, be);
    h->nextNumber = LoadI32(raw + 44, be);
    h->pagesInFile = LoadI32(raw + 52, be);
    h->firstFree = LoadI32(raw + 60, be);
    h->reserved64 = LoadI32(raw + 64, be);
    h->reserved68 = LoadI32(raw + 68, be);
    std::int32_t ua = LoadI32(raw + 72, be);
    // A length outside 1..80 counts as no user area. This bounds the copy below, which may reach
    // at most offset 172, where the key types begin.
    if (ua < 1 || ua > kUserAreaSize) ua = 0;
    h->userAreaLength = ua;
    std::memset(h->userArea, 0, sizeof h->userArea);
    std::memcpy(h->userArea, raw + 92, static_cast<std::size_t>(ua));
    std::memcpy(h->keyTypes, raw + 172, 21);
    std::memset(h->treeOf, 0, sizeof h->treeOf);
    // Entries for tables and trees 1..20 are packed from the first byte, so table 1 is at 198.
    // Index 0 of the arrays has no place in the file and is zeroed.
    std::memcpy(h->treeOf + 1, raw + 198, 20);
    std::memset(h->heights, 0, sizeof h->heights);
    std::memcpy(h->heights + 1, raw + 220, 20);
    h->roots[0] = 0;
    // The first root is at 236 + 4 = 240 and the last at 236 + 80 = 316, ending right where the
    // reserved bytes at 320 start.
    for (int a = 1; a <= kMaxTable; ++a) h->roots[a] = LoadI32(raw + 236 + 4 * a, be);
    std::memcpy(h->reserved320, raw + 320, 4);
    std::memcpy(h->reserved324, raw + 324, 4);
    return 0;
}

void FormatHeader(const IndexHeader& h, std::uint8_t* raw)
{
    const bool be = h.bigEndian;
    // Clears the gaps between fields, so the output depends on the header alone. Only the first
    // 328 bytes are touched; the lock bytes and the update marker lie beyond them.
    std::memset(raw, 0, kHeaderRecordSize);
    auto put = [&](int offset, std::int32_t v) { Store32(raw + offset, static_cast<std::uint32_t>(v), be); };
    put(0, h.changeCounter);
    for (int i = 0; i < 8; ++i) put(kLetterOffsets[i], kLetters[i]);
    // The number 1 in the file's own byte order, which is what ParseHeader tests to recognise that
    // order.
    if (be) raw[11] = 1;
    else raw[8] = 1;
    put(12, h.root);
    put(28, h.height);
    put(36, h.pagesUsed);
    put(44, h.nextNumber);
    put(52, h.pagesInFile);
    put(60, h.firstFree);
    put(64, h.reserved64);
    put(68, h.reserved68);
    const int ua = (h.userAreaLength >= 1 && h.userAreaLength <= kUserAreaSize) ? h.userAreaLength : 0;
    put(72, ua);
    std::memcpy(raw + 92, h.userArea, static_cast<std::size_t>(ua));
    std::memcpy(raw + 172, h.keyTypes, 21);
    std::memcpy(raw + 198, h.treeOf + 1, 20);
    std::memcpy(raw + 220, h.heights + 1, 20);
    for (int a = 1; a <= kMaxTable; ++a) put(236 + 4 * a, h.roots[a]);
    std::memcpy(raw + 320, h.reserved320, 4);
    std::memcpy(raw + 324, h.reserved324, 4);
}

void InitEmptyPage(std::uint8_t* page, int level, bool be)
{
    std::memset(page, 0, kPageSize);
    PageFields::SetFirstChild(page, 0, be);
    // Here -1 means no neighbour, because 0 is a valid page number: page 0 lies directly after the
    // header block.
    PageFields::SetRight(page, -1, be);
    PageFields::SetLeft(page, -1, be);
    PageFields::SetLevel(page, level, be);
    PageFields::SetCount(page, 0, be);
    PageFields::SetFree(page, kPageRoom, be);
}

int KeyLength(int type, const std::uint8_t* key, int limit)
{
    switch (type) {
    case 0:
    case 1: {
        // The length includes the zero byte: "abc" gives 4. A limit of zero or less searches
        // nothing and returns limit + 1.
        const void* zero = std::memchr(key, 0, static_cast<std::size_t>(limit > 0 ? limit : 0));
        return zero ? static_cast<int>(static_cast<const std::uint8_t*>(zero) - key) + 1 : limit + 1;
    }
    case 3:
    case 5:
    case 6: return 4;
    case 4:
    case 10: return 2;
    case 7: return 8;
    case 9: return 6;
    case 2:
    case 8:
    case 16:
    case 17:
    case 18:
    case 19:
    // The first byte counts the bytes after it, so a count of 3 gives length 4. The result can
    // exceed limit, and callers must check for that before using the key's bytes.
    case 20: return limit < 1 ? 1 : key[0] + 1;
    default: return 0;
    }
}

namespace {

template <typename T> int Sign(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

// A NaN on either side yields -1, so a key holding one never compares equal, not even to itself.
int FloatOrder(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) return -1;
    return Sign(a, b);
}

double LoadDouble(const std::uint8_t* p, bool be)
{
    // A big-endian double: two swapped 32-bit halves in exchanged order.
    std::uint64_t bits;
    // The first four bytes hold the high half: 3F F0 followed by six zero bytes becomes
    // 0x3FF0000000000000, which is 1.0.
    if (be) bits = (std::uint64_t(Load32(p, true)) << 32) | Load32(p + 4, true);
    else std::memcpy(&bits, p, 8);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

float LoadFloat(const std::uint8_t* p, bool be)
{
    const std::uint32_t bits = Load32(p, be);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Multi-byte numbers are loaded from s in file order and from t in machine order, so swapping the
// two arguments is wrong for a big-endian file.
int CompareSimple(int type, const std::uint8_t* s, const std::uint8_t* t, bool be, bool* invalid)
{
    switch (type) {
    case 0:
        for (int i = 0;; ++i) {
            if (s[i] != t[i]) return s[i] < t[i] ? -1 : 1;
            if (s[i] == 0) return 0;
        }
    case 1:
        for (int i = 0;; ++i) {
            // Only A to Z are folded; bytes above 127 compare by their plain value.
            const int a = (s[i] >= 'A' && s[i] <= 'Z') ? s[i] + 32 : s[i];
            const int b = (t[i] >= 'A' && t[i] <= 'Z') ? t[i] + 32 : t[i];
            if (a != b) return a < b ? -1 : 1;
            if (a == 0) return 0;
        }
    case 2:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20: {
        const int n = s[0] < t[0] ? s[0] : t[0];
        const int c = std::memcmp(s + 1, t + 1, static_cast<std::size_t>(n));
        // When the shared bytes agree, the shorter key comes first: "ab" against "abc" gives 2 - 3
        // = -1. The size of the result carries no meaning, only its sign.
        if (c != 0) return c;
        return int(s[0]) - int(t[0]);
    }
    case 3:
    case 5: return Sign(LoadI32(s, be), LoadI32(t, false));
    case 4: return Sign(LoadI16(s, be), LoadI16(t, false));
    case 10: return Sign(Load16(s, be), Load16(t, false));
    case 6: return FloatOrder(LoadFloat(s, be), LoadFloat(t, false));
    case 7: return FloatOrder(LoadDouble(s, be), LoadDouble(t, false));
    case 9: {
        const int c = std::memcmp(s, t, 6);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default: *invalid = true; return 0;
    }
}

}  // namespace

int CompareKeys(int type, const std::uint8_t* stored, const std::uint8_t* target, bool be, const KeySegmentDescriptor* parts, bool* invalid)
{
    if (type != 8) return CompareSimple(type, stored, target, be, invalid);
    if (parts == nullptr) return 0;
    int leftS = stored[0];
    int leftT = target[0];
    const std::uint8_t* s = stored + 1;
    const std::uint8_t* t = target + 1;
    for (int i = 0; i < kMaxKeyParts; ++i) {
        const int partType = parts[i].bytes[0];
        // Running out of bytes on either side counts as equal, so a shortened target matches by
        // its leading parts. With a first part of type 3 and a target count of 4, that part uses
        // all four bytes and the next round returns 0.
        if (partType == kSegmentListEnd || leftS <= 0 || leftT <= 0) return 0;
        if (partType == 8) {  // a compound part inside a compound key has no list of its own
            *invalid = true;
            return 0;
        }
        const int ls = KeyLength(partType, s, leftS);
        const int lt = KeyLength(partType, t, leftT);
        if (ls <= 0 || lt <= 0 || ls > leftS || lt > leftT) {
            // A part that overruns its key cannot be compared.
            if (ls <= 0 || lt <= 0) *invalid = true;
            return 0;
        }
        int c = CompareSimple(partType, s, t, be, invalid);
        if (c != 0) {
            c = c < 0 ? -1 : 1;
            // The result was reduced to -1 or 1 first, so a descending part only has to flip the
            // sign.
            return parts[i].bytes[6] ? -c : c;
        }
        s += ls;
        t += lt;
        leftS -= ls;
        leftT -= lt;
    }
    return 0;
}

namespace {

void SwapBytes(std::uint8_t* p, int n)
{
    for (int i = 0; i < n / 2; ++i) {
        const std::uint8_t c = p[i];
        p[i] = p[n - 1 - i];
        p[n - 1 - i] = c;
    }
}

void SwapSimple(int type, std::uint8_t* key)
{
    switch (type) {
    case 3:
    case 5:
    case 6: SwapBytes(key, 4); break;
    case 4:
    case 10: SwapBytes(key, 2); break;
    case 7: {
        // Two swapped halves in exchanged order: a full reversal.
        SwapBytes(key, 8);
        break;
    }
    default: break;
    }
}

}  // namespace

void SwapKey(int type, std::uint8_t* key, bool be, const KeySegmentDescriptor* parts)
{
    // A little-endian file already matches the machine's order.
    if (!be) return;
    if (type != 8) {
        SwapSimple(type, key);
        return;
    }
    if (parts == nullptr) return;
    int left = key[0];
    std::uint8_t* p = key + 1;
    for (int i = 0; i < kMaxKeyParts && left > 0; ++i) {
        const int partType = parts[i].bytes[0];
        if (partType == kSegmentListEnd || partType == 8) return;
        // Lengths come out the same before and after a swap, since numeric types have fixed
        // lengths and the count and text bytes are never moved. That is what lets a second call
        // undo the first.
        const int len = KeyLength(partType, p, left);
        // Stops at a part that would overrun the key; the parts before it stay converted.
        if (len <= 0 || len > left) return;
        SwapSimple(partType, p);
        p += len;
        left -= len;
    }
}

}  // namespace keyindex
