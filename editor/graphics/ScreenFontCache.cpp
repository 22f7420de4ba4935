/*
 * Turns font choices into fonts of a drawing device and keeps them, with their metrics, until
 * their place is needed or their device goes. FontChoice::Update interns the face name and settles
 * the charset; GetFont then maps each attribute to a small slot number, packs the numbers into a
 * key and looks for an entry of that key, scale and device before it creates a font. The reference
 * and metric calls find the entry again by font handle and device serial. A font in use has to be
 * held with AddRef, because GetFont may hand the place of an unreferenced entry to another font.
 */
#include "ScreenFontCache.h"

#include <algorithm>
#include <cstring>

#include "AppAlerts.h"
#include "platform/gdi/FontSubst.h"
#include "AlertIds.h"

namespace {

// The face slot's value of a choice without a face.
constexpr char kNoFace[] = "";

// Every code-page bit of the charset table.
constexpr std::uint32_t kAllCodePages = 0x3F01FF;

}  // namespace

bool FontChoice::Equals(const FontChoice& other) const
{
    // Faces are compared as pointers, so two choices are equal only when both faces were interned
    // by the same cache.
    return face == other.face && charset == other.charset && size == other.size && italic == other.italic && weight == other.weight;
}

bool FontChoice::Update(ScreenFontCache& cache, lwp::DeviceContext*, const char* faceName, std::int32_t newSize, std::int16_t newItalic,
                        std::int16_t newWeight, int newCharset, std::uint32_t wanted)
{
    bool changed = false;
    // A null or empty name interns to null and leaves the face alone. The charset goes back to 1
    // before newCharset is looked at, so a charset given together with a new face still wins, even
    // when the old face was a symbol one.
    const char* interned = cache.InternFaceName(faceName);
    if (interned && interned != face) {
        face = interned;
        charset = 1;
        changed = true;
    } else if (charset == 2) {
        // A symbol face keeps its charset.
        newCharset = -1;
    }
    if (newSize != 0 && newSize != size) {
        size = newSize;
        changed = true;
    }
    if (newWeight != -1 && newWeight != weight) {
        weight = newWeight;
        changed = true;
    }
    if (newItalic != -1 && newItalic != italic) {
        italic = newItalic;
        changed = true;
    }
    if (newCharset >= 0 && newCharset != charset) {
        charset = static_cast<std::uint8_t>(newCharset);
        changed = true;
    }
    // Runs last, so that it sees the final face and any charset given by the caller; only a
    // charset still at 1 is chosen here.
    if (charset == 1 && wanted != 0) {
        charset = cache.ChooseCharsetForFace(*this, wanted);
        changed = true;
    }
    return changed;
}

lwp::FontSpec CreateChoiceFont(const FontChoice& choice, int scale)
{
    lwp::FontSpec spec;
    if (choice.face) spec.face = std::string(choice.face).substr(0, 31);
    // Only the low 16 bits of the size count, as in GetFont's key, so sizes that differ above them
    // share a font: size 0x1000C at scale 2 gives 12 x 2 = 24.
    spec.height = scale * static_cast<std::int32_t>(static_cast<std::uint32_t>(choice.size) & 0xFFFF);
    spec.weight = choice.weight;
    spec.italic = choice.italic != 0;
    return spec;
}

ScreenFontCache::ScreenFontCache()
{
    // -1 marks a free slot. The charset slots are 16 bits wide so that no 8-bit charset can be
    // mistaken for it; the face slots start as null instead.
    italicSlots_.fill(-1);
    weightSlots_.fill(-1);
    charsetSlots_.fill(-1);
    const std::uint32_t installed = lwp::FaceCodePageMask("");
    systemCodePages_ = installed ? installed : kAllCodePages;
}

const char* ScreenFontCache::InternFaceName(const char* name)
{
    if (!name || !*name) return nullptr;
    // Returned pointers stay good because a deque does not move its elements when one is added at
    // the end; in a vector, a growing pool would invalidate the faces held by choices and slots.
    for (const std::string& face : faces_)
        if (face == name) return face.c_str();
    faces_.emplace_back(name);
    return faces_.back().c_str();
}

// Slots fill from the front and are not given back, so the first free one ends the search. The
// value must differ from freeValue, or the first free slot would match without being claimed.
// assigned is only ever set, which lets one flag gather the result of several calls.
template <class T, std::size_t N> int ScreenFontCache::Slot(std::array<T, N>& slots, T value, T freeValue, bool& assigned)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (slots[i] == value) return static_cast<int>(i);
        if (slots[i] == freeValue) {
            slots[i] = value;
            assigned = true;
            return static_cast<int>(i);
        }
    }
    return -1;
}

int ScreenFontCache::GetFont(lwp::DeviceContext* dc, const FontChoice& choice, int scale)
{
    if (!dc) return 0;
    bool assigned = false;
    // A full slot table shows its alert, and there is no font.
    const auto full = [](int slot, unsigned alert) {
        if (slot < 0) ShowAlert(AlertWarning, alert);
        return slot < 0;
    };
    // The slot holds the pointer, not the text, so the face must be an interned one. A choice
    // without a face uses kNoFace because null already means a free slot.
    const int face = Slot<const char*, kFaceSlots>(faceSlots_, choice.face ? choice.face : kNoFace, nullptr, assigned);
    if (full(face, alertid::kFontFacesFull)) return 0;
    const int italic = Slot<std::int16_t, kItalicSlots>(italicSlots_, choice.italic, -1, assigned);
    if (full(italic, alertid::kFontItalicsFull)) return 0;
    const int weight = Slot<std::int16_t, kWeightSlots>(weightSlots_, choice.weight, -1, assigned);
    if (full(weight, alertid::kFontWeightsFull)) return 0;
    const int charset = Slot<std::int16_t, kCharsetSlots>(charsetSlots_, choice.charset, -1, assigned);
    if (full(charset, alertid::kFontCharsetsFull)) return 0;
    // The slot counts fix the packing: face takes bits 0-4, italic 5-6, weight 7-10, charset 11-15
    // and the size the upper 16. Slots 3, 1, 2 and 1 give 3 + 32 + 256 + 2048 = 2339. Raising a
    // slot count without moving the factors would make different choices share a key.
    const std::uint32_t key = (static_cast<std::uint32_t>(choice.size) << 16) |
                              static_cast<std::uint32_t>(face + 32 * italic + 128 * weight + 2048 * charset);
    Entry* entry = nullptr;
    // A slot assigned just now means that no entry can have this key yet, so the search is
    // skipped.
    if (!assigned)
        for (int i = 0; i < count_ && !entry; ++i)
            // The scale is matched too: a font of the same key at another
            // scale has another size.
            if (entries_[i].key == key && entries_[i].scale == scale && entries_[i].device == dc->Serial()) entry = &entries_[i];
    if (!entry) {
        if (count_ < kMaxFonts) {
            entry = &entries_[count_++];
        } else {
            // The least recently used font that no device holds.
            for (Entry& e : entries_)
                if (e.references < 1 && (!entry || e.stamp < entry->stamp)) entry = &e;
            if (!entry) return 0;
        }
        // A reused entry must lose everything of its former font; zeroed basic metrics and no
        // derived ones read as not yet measured.
        entry->font = dc->CreateFont(CreateChoiceFont(choice, scale));
        entry->key = key;
        entry->scale = scale;
        entry->device = dc->Serial();
        entry->references = 0;
        entry->ascent = entry->descent = entry->overhang = 0;
        entry->derived.reset();
    }
    entry->stamp = ++useCounter_;
    return entry->font;
}

ScreenFontCache::Entry* ScreenFontCache::Find(const lwp::DeviceContext* dc, int font)
{
    // A font handle counts only together with its device's serial. A null device finds nothing, so
    // the callers need no check of their own.
    for (int i = 0; dc && i < count_; ++i)
        if (entries_[i].font == font && entries_[i].device == dc->Serial()) return &entries_[i];
    return nullptr;
}

const ScreenFontCache::Entry* ScreenFontCache::Find(const lwp::DeviceContext* dc, int font) const
{
    return const_cast<ScreenFontCache*>(this)->Find(dc, font);
}

bool ScreenFontCache::AddRef(const lwp::DeviceContext* dc, int font)
{
    Entry* entry = Find(dc, font);
    if (entry) ++entry->references;
    return entry != nullptr;
}

void ScreenFontCache::Release(const lwp::DeviceContext* dc, int font)
{
    if (Entry* entry = Find(dc, font)) --entry->references;
}

bool ScreenFontCache::GetBasicMetrics(const lwp::DeviceContext* dc, int font, std::int32_t& ascent, std::int32_t& descent,
                                      std::int32_t& overhang) const
{
    const Entry* entry = Find(dc, font);
    if (!entry) return false;
    ascent = entry->ascent;
    descent = entry->descent;
    overhang = entry->overhang;
    // A new entry has zeros here and so answers false until SetBasicMetrics. The three outputs are
    // written even then, but stay untouched when no entry is found.
    return ascent + descent > 0;
}

void ScreenFontCache::SetBasicMetrics(const lwp::DeviceContext* dc, int font, std::int32_t ascent, std::int32_t descent,
                                      std::int32_t overhang)
{
    if (Entry* entry = Find(dc, font)) {
        entry->ascent = ascent;
        entry->descent = descent;
        entry->overhang = overhang;
    }
}

bool ScreenFontCache::GetMetric(const lwp::DeviceContext* dc, int font, int id, std::int32_t& value) const
{
    value = 0;
    const Entry* entry = Find(dc, font);
    if (!entry) return false;
    if (id >= 19 && id <= 21) {
        if (entry->ascent < 1) return false;
        value = id == 19 ? entry->ascent : id == 20 ? entry->descent : entry->overhang;
        return true;
    }
    // Ids 22 to 44 map to places 0 to 22. A negative value means unknown, so a negative metric
    // cannot be read back.
    if (id < 22 || id > 44 || !entry->derived || (*entry->derived)[static_cast<std::size_t>(id - 22)] < 0) return false;
    value = (*entry->derived)[static_cast<std::size_t>(id - 22)];
    return true;
}

void ScreenFontCache::SetMetric(const lwp::DeviceContext* dc, int font, int id, std::int32_t value)
{
    if (!dc || id < 22 || id > 44) return;
    for (int i = 0; i < count_; ++i) {
        Entry& entry = entries_[i];
        if (entry.font != font || entry.device != dc->Serial()) continue;
        if (!entry.derived) {
            entry.derived = std::make_unique<std::array<std::int32_t, 23>>();
            entry.derived->fill(-1);
        }
        (*entry.derived)[static_cast<std::size_t>(id - 22)] = value;
    }
}

void ScreenFontCache::ForgetDC(const lwp::DeviceContext* dc)
{
    if (dc) ForgetDevice(dc->Serial());
}

void ScreenFontCache::ForgetDevice(std::uint64_t serial)
{
    // Closes the gaps in one pass and keeps the order: with devices A, B, A, C, forgetting A moves
    // B to 0 and C to 1 and leaves a count of 2. Entries change places, so no Entry pointer may be
    // kept across this call.
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
        if (entries_[i].device == serial) continue;
        if (kept != i) entries_[kept] = std::move(entries_[i]);
        ++kept;
    }
    for (int i = kept; i < count_; ++i) entries_[i] = Entry{};
    count_ = kept;
}

int ScreenFontCache::CharsetCodePageBit(std::uint8_t charset)
{
    // Maps Windows charset numbers to bits of the code-page mask; the bits used, 0-8 and 16-21,
    // are exactly those of kAllCodePages.
    switch (charset) {
    case 0: return 0;
    case 238: return 1;
    case 204: return 2;
    case 161: return 3;
    case 162: return 4;
    case 177: return 5;
    case 178: return 6;
    case 186: return 7;
    case 163: return 8;
    case 222: return 16;
    case 128: return 17;
    case 134: return 18;
    case 129: return 19;
    case 136: return 20;
    case 130: return 21;
    default: return -1;
    }
}

std::uint8_t ScreenFontCache::ChooseCharset(std::uint32_t mask, std::uint8_t keyboardCharset, std::uint32_t keyboardMask)
{
    if (mask == 0 || (mask & keyboardMask) != 0) return keyboardCharset;
    // The order decides, not the bit number: mask 0x20002 (bits 1 and 17) gives 128, which stands
    // before 238. Each charset listed needs a bit in CharsetCodePageBit, since a shift by -1 is
    // undefined.
    static constexpr std::uint8_t kOrder[] = {0, 128, 238, 204, 186, 136, 134, 129, 130, 177, 178, 161, 162, 163, 222};
    for (const std::uint8_t charset : kOrder)
        if (mask & (1u << CharsetCodePageBit(charset))) return charset;
    return keyboardCharset;
}

std::uint8_t ScreenFontCache::ChooseCharsetForFace(const FontChoice& choice, std::uint32_t wanted)
{
    if (choice.charset != 1) return choice.charset;
    const std::string face = choice.face ? choice.face : "";
    auto it = faceCodePages_.find(face);
    // The answer is kept even when it is 0, so a face is asked for once. An empty name is not
    // passed on, because the constructor uses it to ask for all faces together.
    if (it == faceCodePages_.end()) it = faceCodePages_.emplace(face, face.empty() ? 0u : lwp::FaceCodePageMask(face)).first;
    std::uint32_t mask = it->second & wanted;
    // When the face covers none of the wanted pages, the installed faces as a whole decide; if
    // they cover none either, the mask stays 0 and the keyboard's charset results.
    if (mask == 0) mask = wanted & systemCodePages_;
    return ChooseCharset(mask, keyboardCharset_, keyboardCodePages_);
}

void ScreenFontCache::SetKeyboard(std::uint8_t charset, std::uint32_t codePages)
{
    keyboardCharset_ = charset;
    keyboardCodePages_ = codePages;
}

ScreenFontCache& ScreenFonts()
{
    // Built at the first call, which is also when the system code pages are asked for.
    static ScreenFontCache cache;
    return cache;
}
