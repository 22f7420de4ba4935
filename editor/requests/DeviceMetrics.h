// The drawing record of a view (DeviceMetricsList) with its per-device
// entries, the device object of a print page or preview (PrintDevice) and
// the record of where a document is saved or typeset (SaveTarget).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <optional>
#include <vector>

#include "FileSpec.h"
#include "TextString.h"

namespace lwp {
class DeviceContext;
struct FontSpec;
struct GlyphInk;
}  // namespace lwp

// The value that names one device context of a view: the identity of the
// editing controller for the screen, a print or preview device otherwise.
// As wide as a pointer.
using DeviceKey = std::uintptr_t;

struct DrawPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

inline bool operator==(const DrawPoint& a, const DrawPoint& b) { return a.x == b.x && a.y == b.y; }

// Right and bottom are exclusive.
struct DrawRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// Device kinds with any of these bits are print or preview devices.
inline constexpr std::int32_t kPrintDeviceKinds = 0x1e;

struct DeviceEntry {
    static constexpr std::uint16_t kPagePointSet = 0x01;
    static constexpr std::uint16_t kOriginSet = 0x02;

    std::unique_ptr<DeviceEntry> next;
    DeviceKey key = 0;
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    std::unique_ptr<DrawPoint> pagePoint;
    std::int32_t kind = 0;
    std::uint16_t flags = 0;
    std::unique_ptr<DrawPoint> mark1;
    std::unique_ptr<DrawPoint> mark2;
};

// Metrics of the font selected through the record, with the per-font
// cache of the measured font metrics (ids 19 to 44).
struct FontMetricCache {
    const lwp::DeviceContext* dc = nullptr;  // the device the values were measured on
    struct Item {
        int font;
        int id;
        std::int32_t value;
    };
    std::vector<Item> items;
    // The font each character of a font is drawn with (DrawFacade::
    // FontHolding), by font and character: asked for every character of a
    // formula laid out, so looked up by hash.
    std::unordered_map<std::uint64_t, int> glyphFonts;
    bool Find(const lwp::DeviceContext* device, int font, int id, std::int32_t& value) const;
    void Store(const lwp::DeviceContext* device, int font, int id, std::int32_t value);
    bool FindGlyphFont(const lwp::DeviceContext* device, int font, char32_t code, int& out) const;
    void StoreGlyphFont(const lwp::DeviceContext* device, int font, char32_t code, int chosen);

private:
    void ForDevice(const lwp::DeviceContext* device);
};

struct DrawFontMetrics {
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    std::int32_t leading = 0;
    std::unique_ptr<FontMetricCache> font;  // made at construction
    int currentFont = 0;
};

class DeviceMetricsList {
public:
    DeviceMetricsList();
    ~DeviceMetricsList();
    DeviceMetricsList(const DeviceMetricsList&) = delete;
    DeviceMetricsList& operator=(const DeviceMetricsList&) = delete;

    DeviceEntry* FindDevice(DeviceKey key) const;
    // The entry's origin and flags; the default origin and flags 0 without one.
    DrawPoint Origin(DeviceKey key, std::uint16_t& flags) const;
    // Key 0 sets the default origin; any other key its entry's origin,
    // making the entry (first in the list) when missing.
    void SetOrigin(DeviceKey key, DrawPoint point, bool explicitly);
    DrawPoint PageOrigin(DeviceKey key, std::uint16_t& flags) const;
    bool SetPagePoint(DeviceKey key, DrawPoint point, bool explicitly);
    bool HasDevice(DeviceKey key, std::uint16_t& flags) const;
    void RemoveDevice(DeviceKey key);
    void ClearFlags(DeviceKey key);
    std::int32_t DeviceKind(DeviceKey key) const;
    bool SetDeviceKind(DeviceKey key, std::int32_t kind);
    bool SetMark1(DeviceKey key, DrawPoint point);
    bool SetMark2(DeviceKey key, DrawPoint point);
    bool Mark1(DeviceKey key, DrawPoint& out) const;
    bool Mark2(DeviceKey key, DrawPoint& out) const;
    bool ClearMarks(DeviceKey key);
    bool SetCurrentKey(DeviceKey key);
    DeviceKey CurrentKey() const { return currentKey; }

    void* ValueA(bool second) const { return second ? valueA1 : valueA0; }
    bool SetValueA(void* value, bool second);
    std::int32_t ValueB(bool second) const { return second ? valueB1 : valueB0; }
    bool SetValueB(std::int32_t value, bool second);
    void* ValueC(bool second) const { return second ? valueC1 : valueC0; }
    bool SetValueC(void* value, bool second);

    // The view's fields, in the order the view keeps them.
    lwp::DeviceContext* dc = nullptr;  // not owned
    std::int16_t leftMargin = 0;
    std::unique_ptr<std::int32_t> textColourHolder;
    std::unique_ptr<std::int32_t> backColourHolder;
    std::unique_ptr<std::int32_t> defaultBackHolder;
    DrawFontMetrics metrics;
    std::int32_t valueB0 = 0;
    void* valueC0 = nullptr;
    void* valueA0 = nullptr;
    std::int32_t valueB1 = 0;
    void* valueC1 = nullptr;
    void* valueA1 = nullptr;
    std::int32_t pointerShape = 1;
    std::int16_t zoom = 100;
    std::uint32_t displayFlags = 0;
    DrawPoint defaultOrigin;  // x and the record's height
    std::int32_t scale = 0;  // 16.16
    std::int32_t resolution = 0;  // 16.16
    std::unique_ptr<DeviceEntry> devices;
    DeviceKey currentKey = 0;
    // The colour of range highlights (0x00BBGGRR).
    std::int32_t highlightColour = 0xD77800;
    // The caret box drawn by the facade's nesting operations, and its
    // counter: the box is on the device while the counter is above 0.
    DrawRect caretBox;
    std::int32_t caretCount = 0;

private:
    DeviceEntry* MakeDevice(DeviceKey key);
};

// The page layout of a print job, which the print code of the view makes;
// PrintDevice forwards to it.
class PageLayout {
public:
    virtual ~PageLayout();

    virtual bool PlaceText(std::int32_t a, const TextString& text) = 0;
    virtual std::int32_t FirstPage() = 0;
    virtual std::int32_t PageCount() = 0;
    virtual void GoToPage(std::int32_t n) = 0;
    virtual void SetLayoutValue(std::int32_t n) = 0;
    // The margins for a page; none when the layout has none.
    virtual std::optional<std::int32_t> TopMargin(std::int32_t count) = 0;
    virtual std::optional<std::int32_t> BottomMargin(std::int32_t count) = 0;
    virtual std::uint32_t Flags() = 0;
    virtual void StoreLocation(const TextString& location, std::int16_t page) = 0;
    virtual bool SuppressesLineBreaks() = 0;
    virtual bool NoLineBoxes() = 0;
    virtual bool NoBoxes() = 0;
    virtual bool IsPageDevice() = 0;
    virtual bool NoVerticalAlignment() = 0;
    virtual std::uint32_t LayoutDisplayFlags() = 0;
    virtual std::int32_t LayoutZoom() = 0;
    virtual bool HasOverlay() = 0;
    virtual bool HasSecondOverlay() = 0;

    // The layout's table of four values per row; false (nothing stored) for
    // a negative row or a column outside 0-3.
    bool SetCell(std::int32_t row, std::int32_t column, std::int32_t value);
    std::int32_t Cell(std::int32_t row, std::int32_t column) const;

private:
    std::vector<std::int32_t> cells_;
};

class PrintDevice {
public:
    explicit PrintDevice(PageLayout* layout = nullptr) : layout(layout) {}

    bool PlaceText(std::int32_t a, const TextString& text);
    std::int32_t FirstPage();
    std::int32_t PageCount();
    void GoToPage(std::int32_t n);
    void SetLayoutValue(std::int32_t n);
    std::optional<std::int32_t> TopMargin(std::int32_t count);
    std::optional<std::int32_t> BottomMargin(std::int32_t count);
    std::uint32_t Flags();
    void StoreLocation(const TextString& location);
    bool SuppressesLineBreaks();
    bool NoLineBoxes();
    bool NoBoxes();
    bool IsPageDevice();
    bool NoVerticalAlignment();
    std::uint32_t LayoutDisplayFlags();
    std::int32_t LayoutZoom();
    bool KeepsMargins();
    bool HasOverlay();
    bool HasSecondOverlay();

    std::int16_t page = 0;  // nonzero while a given page is printed
    PageLayout* layout = nullptr;  // not owned
};

class SaveTarget {
public:
    static constexpr std::uint32_t kUseAlternate = 0x40;

    SaveTarget();
    SaveTarget(const SaveTarget& other);
    SaveTarget& operator=(const SaveTarget& other);
    ~SaveTarget();

    void Clear();
    void Assign(const SaveTarget& other);
    const FileSpec& EffectiveFile() const;

    std::int16_t code1 = 0;
    std::int16_t code2 = 0;
    TextString text1;
    TextString text2;
    TextString text3;
    TextString text4;
    std::uint32_t flags = 0;
    FileSpec primary;
    FileSpec alternate;
};
