/*
 * Keeps the drawing state of a view per device, the font values measured there, the print device
 * and the save target. Requests name a device by key: the list looks up its entry, and reads fall
 * back on default values when there is none. SetOrigin makes an entry for a new nonzero key, while
 * page points, kinds and marks need an entry that already exists. The two font caches share one
 * device pointer and are emptied together when a value arrives from another device. PrintDevice
 * passes calls to a layout it does not own and answers with neutral values without one.
 */
#include "DeviceMetrics.h"

// On a miss value is left untouched, so the caller must measure it. A different device is a miss
// too, but does not empty the cache; only storing does that.
bool FontMetricCache::Find(const lwp::DeviceContext* device, int font, int id, std::int32_t& value) const
{
    if (device != dc) return false;
    for (const Item& item : items)
        if (item.font == font && item.id == id) {
            value = item.value;
            return true;
        }
    return false;
}

// Both store methods call this before they write, which keeps entries of two devices from mixing.
// Font handles are only compared within one device, so the glyph fonts have to go along with the
// metrics.
void FontMetricCache::ForDevice(const lwp::DeviceContext* device)
{
    // Values measured on another device no longer hold.
    if (device == dc) return;
    items.clear();
    glyphFonts.clear();
    dc = device;
}

void FontMetricCache::Store(const lwp::DeviceContext* device, int font, int id, std::int32_t value)
{
    ForDevice(device);
    // Appends without looking for an older item, and Find returns the first match, so store only
    // after Find has missed: a second value for the same font and id would never be read.
    items.push_back({font, id, value});
}

namespace {

// A Unicode code point needs at most 21 bits, so the font sits above them and no two pairs share a
// key. Font 3 with character 0x41 gives 0x600000 | 0x41 = 0x600041. The step through 32 unsigned
// bits keeps a negative handle from being sign-extended.
std::uint64_t GlyphFontKey(int font, char32_t code) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(font)) << 21 | code; }

}  // namespace

bool FontMetricCache::FindGlyphFont(const lwp::DeviceContext* device, int font, char32_t code, int& out) const
{
    if (device != dc) return false;
    const auto found = glyphFonts.find(GlyphFontKey(font, code));
    if (found == glyphFonts.end()) return false;
    out = found->second;
    return true;
}

void FontMetricCache::StoreGlyphFont(const lwp::DeviceContext* device, int font, char32_t code, int chosen)
{
    ForDevice(device);
    // Unlike Store, a second call for the same font and character replaces the first choice.
    glyphFonts[GlyphFontKey(font, code)] = chosen;
}

DeviceMetricsList::DeviceMetricsList() { metrics.font = std::make_unique<FontMetricCache>(); }

DeviceMetricsList::~DeviceMetricsList()
{
    // Unlink iteratively so that a long list cannot exhaust the stack.
    while (devices) devices = std::move(devices->next);
}

DeviceEntry* DeviceMetricsList::FindDevice(DeviceKey key) const
{
    // Key 0 stands for the default origin and never has an entry, so it is answered without a
    // search.
    if (key == 0) return nullptr;
    for (DeviceEntry* e = devices.get(); e; e = e->next.get())
        if (e->key == key) return e;
    return nullptr;
}

// Does not check for an entry with the same key; the caller must have searched first. Entries live
// on the heap, so the returned pointer stays good when others are added, until RemoveDevice or the
// destructor frees it.
DeviceEntry* DeviceMetricsList::MakeDevice(DeviceKey key)
{
    auto entry = std::make_unique<DeviceEntry>();
    entry->key = key;
    // The old list has to move into the new entry before devices takes that entry, or the
    // assignment would free the whole list.
    entry->next = std::move(devices);
    devices = std::move(entry);
    return devices.get();
}

DrawPoint DeviceMetricsList::Origin(DeviceKey key, std::uint16_t& flags) const
{
    if (const DeviceEntry* e = FindDevice(key)) {
        flags = e->flags;
        return {e->originX, e->originY};
    }
    flags = 0;
    return defaultOrigin;
}

void DeviceMetricsList::SetOrigin(DeviceKey key, DrawPoint point, bool explicitly)
{
    if (key == 0) {
        defaultOrigin = point;
        return;
    }
    DeviceEntry* e = FindDevice(key);
    if (!e) e = MakeDevice(key);
    e->originX = point.x;
    e->originY = point.y;
    // The flag records only how the latest origin was given: a later call with explicitly false
    // clears it again.
    if (explicitly) e->flags |= DeviceEntry::kOriginSet;
    else e->flags &= static_cast<std::uint16_t>(~DeviceEntry::kOriginSet);
}

DrawPoint DeviceMetricsList::PageOrigin(DeviceKey key, std::uint16_t& flags) const
{
    if (const DeviceEntry* e = FindDevice(key)) {
        flags = e->flags;
        // A point from SetPagePoint wins. Otherwise the page starts at x 0 and the negated origin:
        // an originY of -500 gives {0, 500}, and the entry's originX plays no part.
        if (e->pagePoint) return *e->pagePoint;
        return {0, -e->originY};
    }
    flags = 0;
    return {0, -defaultOrigin.y};
}

bool DeviceMetricsList::SetPagePoint(DeviceKey key, DrawPoint point, bool explicitly)
{
    DeviceEntry* e = FindDevice(key);
    // Unlike SetOrigin this makes no entry, so the point is dropped and false returned until the
    // device is known.
    if (!e) return false;
    if (!e->pagePoint) e->pagePoint = std::make_unique<DrawPoint>();
    *e->pagePoint = point;
    if (explicitly) e->flags |= DeviceEntry::kPagePointSet;
    else e->flags &= static_cast<std::uint16_t>(~DeviceEntry::kPagePointSet);
    return true;
}

bool DeviceMetricsList::HasDevice(DeviceKey key, std::uint16_t& flags) const
{
    const DeviceEntry* e = FindDevice(key);
    flags = e ? e->flags : 0;
    return e != nullptr;
}

void DeviceMetricsList::RemoveDevice(DeviceKey key)
{
    if (key == 0) return;
    // link points at the pointer that owns the current entry, be it the list head or a next field,
    // so the first entry needs no case of its own.
    for (std::unique_ptr<DeviceEntry>* link = &devices; *link; link = &(*link)->next) {
        if ((*link)->key == key) {
            // gone keeps the entry alive while its next is moved into the link, then frees it on
            // return. Pointers got earlier from FindDevice for this key are dangling afterwards.
            std::unique_ptr<DeviceEntry> gone = std::move(*link);
            *link = std::move(gone->next);
            return;
        }
    }
}

void DeviceMetricsList::ClearFlags(DeviceKey key)
{
    // Here key 0 means all entries, not the default origin as elsewhere in the class.
    for (DeviceEntry* e = devices.get(); e; e = e->next.get())
        if (key == 0 || e->key == key) e->flags = 0;
}

std::int32_t DeviceMetricsList::DeviceKind(DeviceKey key) const
{
    const DeviceEntry* e = FindDevice(key);
    return e ? e->kind : 0;
}

bool DeviceMetricsList::SetDeviceKind(DeviceKey key, std::int32_t kind)
{
    DeviceEntry* e = FindDevice(key);
    if (!e) return false;
    e->kind = kind;
    return true;
}

namespace {
bool SetMark(DeviceEntry* e, std::unique_ptr<DrawPoint> DeviceEntry::*mark, DrawPoint point)
{
    // A mark is written once: while one is set, further calls return false and keep the first
    // point, until ClearMarks empties it. The member pointer lets one function serve both marks.
    if (!e || e->*mark) return false;
    e->*mark = std::make_unique<DrawPoint>(point);
    return true;
}
bool GetMark(const DeviceEntry* e, std::unique_ptr<DrawPoint> DeviceEntry::*mark, DrawPoint& out)
{
    if (!e || !(e->*mark)) return false;
    out = *(e->*mark);
    return true;
}
}  // namespace

bool DeviceMetricsList::SetMark1(DeviceKey key, DrawPoint point) { return SetMark(FindDevice(key), &DeviceEntry::mark1, point); }
bool DeviceMetricsList::SetMark2(DeviceKey key, DrawPoint point) { return SetMark(FindDevice(key), &DeviceEntry::mark2, point); }
bool DeviceMetricsList::Mark1(DeviceKey key, DrawPoint& out) const { return GetMark(FindDevice(key), &DeviceEntry::mark1, out); }
bool DeviceMetricsList::Mark2(DeviceKey key, DrawPoint& out) const { return GetMark(FindDevice(key), &DeviceEntry::mark2, out); }

bool DeviceMetricsList::ClearMarks(DeviceKey key)
{
    DeviceEntry* e = FindDevice(key);
    if (!e) return false;
    // Must be read before the resets; the result tells whether at least one mark was there.
    const bool had = e->mark1 || e->mark2;
    e->mark1.reset();
    e->mark2.reset();
    return had;
}

bool DeviceMetricsList::SetCurrentKey(DeviceKey key)
{
    const bool changed = key != currentKey;
    currentKey = key;
    return changed;
}

// Returns whether the slot was empty before the call, not whether the value changed. The replaced
// pointer is not freed, so its owner has to keep track of it.
bool DeviceMetricsList::SetValueA(void* value, bool second)
{
    void*& slot = second ? valueA1 : valueA0;
    const bool wasNull = slot == nullptr;
    slot = value;
    return wasNull;
}

bool DeviceMetricsList::SetValueB(std::int32_t value, bool second)
{
    std::int32_t& slot = second ? valueB1 : valueB0;
    // Zero counts as empty here, so storing 0 makes the next call return true again.
    const bool wasZero = slot == 0;
    slot = value;
    return wasZero;
}

bool DeviceMetricsList::SetValueC(void* value, bool second)
{
    void*& slot = second ? valueC1 : valueC0;
    const bool wasNull = slot == nullptr;
    slot = value;
    return wasNull;
}

// ---- PageLayout and PrintDevice ----------------------------------------------

PageLayout::~PageLayout() = default;

bool PageLayout::SetCell(std::int32_t row, std::int32_t column, std::int32_t value)
{
    // A row number beyond a million is no page table's; refuse it rather than allocate.
    if (row < 0 || row > 1000000 || column < 0 || column > 3) return false;
    // Rows lie one after another, four values each: row 2, column 1 is index 9, and storing there
    // grows the table to 12 values with the new ones 0.
    const size_t index = static_cast<size_t>(row) * 4 + static_cast<size_t>(column);
    if (index >= cells_.size()) cells_.resize((static_cast<size_t>(row) + 1) * 4, 0);
    cells_[index] = value;
    return true;
}

std::int32_t PageLayout::Cell(std::int32_t row, std::int32_t column) const
{
    // A row past the end needs no limit of its own, since an index outside the table reads as 0,
    // just like a cell never set.
    if (row < 0 || column < 0 || column > 3) return 0;
    const size_t index = static_cast<size_t>(row) * 4 + static_cast<size_t>(column);
    return index < cells_.size() ? cells_[index] : 0;
}

bool PrintDevice::PlaceText(std::int32_t a, const TextString& text) { return layout && layout->PlaceText(a, text); }
std::int32_t PrintDevice::FirstPage() { return layout ? layout->FirstPage() : 0; }
// Without a layout there is still one page, whereas FirstPage gives 0.
std::int32_t PrintDevice::PageCount() { return layout ? layout->PageCount() : 1; }

void PrintDevice::GoToPage(std::int32_t n)
{
    // Ignored while a given page is printed, so the layout cannot be moved away from it;
    // SetLayoutValue follows the same rule.
    if (layout && page == 0) layout->GoToPage(n);
}

void PrintDevice::SetLayoutValue(std::int32_t n)
{
    if (layout && page == 0) layout->SetLayoutValue(n);
}

std::optional<std::int32_t> PrintDevice::TopMargin(std::int32_t count) { return layout ? layout->TopMargin(count) : std::nullopt; }

std::optional<std::int32_t> PrintDevice::BottomMargin(std::int32_t count) { return layout ? layout->BottomMargin(count) : std::nullopt; }

std::uint32_t PrintDevice::Flags()
{
    const std::uint32_t flags = layout ? layout->Flags() : 0;
    // Bit 0 is added to the layout's flags while a given page is printed, even without a layout.
    return page != 0 ? (flags | 1u) : flags;
}

void PrintDevice::StoreLocation(const TextString& location)
{
    if (layout) layout->StoreLocation(location, page);
}

bool PrintDevice::SuppressesLineBreaks() { return layout && layout->SuppressesLineBreaks(); }
bool PrintDevice::NoLineBoxes() { return layout && layout->NoLineBoxes(); }
bool PrintDevice::NoBoxes() { return layout && layout->NoBoxes(); }
bool PrintDevice::IsPageDevice() { return layout && layout->IsPageDevice(); }
bool PrintDevice::NoVerticalAlignment() { return layout && layout->NoVerticalAlignment(); }
std::uint32_t PrintDevice::LayoutDisplayFlags() { return layout ? layout->LayoutDisplayFlags() : 0; }
std::int32_t PrintDevice::LayoutZoom() { return layout ? layout->LayoutZoom() : 0; }
// Needs a page device whose layout has bit 0x200 clear; without a layout IsPageDevice is false and
// so is this.
bool PrintDevice::KeepsMargins() { return IsPageDevice() && (LayoutDisplayFlags() & 0x200) == 0; }
bool PrintDevice::HasOverlay() { return layout && layout->HasOverlay(); }
bool PrintDevice::HasSecondOverlay() { return layout && layout->HasSecondOverlay(); }

// ---- SaveTarget ---------------------------------------------------------------

SaveTarget::SaveTarget() = default;
// The members start at their defaults and Assign fills them, so a new field must be added to
// Assign and to Clear or copies will lose it.
SaveTarget::SaveTarget(const SaveTarget& other) { Assign(other); }
SaveTarget::~SaveTarget() = default;

SaveTarget& SaveTarget::operator=(const SaveTarget& other)
{
    if (this != &other) Assign(other);
    return *this;
}

void SaveTarget::Clear()
{
    code1 = code2 = 0;
    flags = 0;
    text1.Empty();
    text2.Empty();
    text3.Empty();
    text4.Empty();
    primary.Clear();
    alternate.Clear();
}

void SaveTarget::Assign(const SaveTarget& other)
{
    if (this == &other) return;
    code1 = other.code1;
    code2 = other.code2;
    text1 = other.text1;
    text2 = other.text2;
    text3 = other.text3;
    text4 = other.text4;
    flags = other.flags;
    primary = other.primary;
    alternate = other.alternate;
}

const FileSpec& SaveTarget::EffectiveFile() const
{
    // Both conditions are needed: with the flag set but an empty alternate name, the primary file
    // still applies. The reference points into this object and must not outlive it.
    if ((flags & kUseAlternate) && !alternate.GetText().IsEmpty()) return alternate;
    return primary;
}
