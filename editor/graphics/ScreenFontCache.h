// The fonts of the screen rendering: a font is asked for by a small value
// record (FontChoice: face, character set, size, italic, weight); the cache
// interns face names, turns a choice at a scale into a font of a drawing
// device, keeps up to 80 such fonts with their metrics, and decides which
// character set a face is asked for so that the characters to be drawn are
// covered. One cache serves the process (ScreenFonts()).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "platform/gdi/DeviceContext.h"

class ScreenFontCache;

struct FontChoice {
    const char* face = nullptr;  // interned (ScreenFontCache::InternFaceName), or none
    std::uint8_t charset = 1;  // 1: the cache chooses; 2 (symbol) is never replaced
    std::int32_t size = 0;  // the low 16 bits are the size a font is made at
    std::int16_t italic = 0;
    std::int16_t weight = 0;

    bool Equals(const FontChoice& other) const;
    bool operator==(const FontChoice& other) const { return Equals(other); }
    bool operator!=(const FontChoice& other) const { return !Equals(other); }
    // Takes what is given (an empty face, a size of 0, italic or weight -1
    // and a negative charset keep the current value; a new face resets the
    // charset to 1); with charset 1 and wanted code pages the cache chooses
    // the charset. True when anything changed.
    bool Update(ScreenFontCache& cache, lwp::DeviceContext* dc, const char* faceName, std::int32_t size, std::int16_t italic,
                std::int16_t weight, int charset, std::uint32_t wantedCodePages);
};

// The description of a font for a choice at a scale: height scale x size,
// the face cut to 31 characters.
lwp::FontSpec CreateChoiceFont(const FontChoice& choice, int scale);

class ScreenFontCache {
public:
    static constexpr int kMaxFonts = 80;
    static constexpr int kFaceSlots = 32;
    static constexpr int kItalicSlots = 4;
    static constexpr int kWeightSlots = 16;
    static constexpr int kCharsetSlots = 32;
    // Alerts of full slot tables.

    // The system code pages: those of every installed face; all of the
    // table's when no face can be asked.
    ScreenFontCache();
    ScreenFontCache(const ScreenFontCache&) = delete;
    ScreenFontCache& operator=(const ScreenFontCache&) = delete;

    // The pooled copy of the name (exact match), added when new; null for
    // a missing or empty name. The copy lives as long as the cache.
    const char* InternFaceName(const char* name);

    // The font (a handle of dc) for the choice at the scale; 0 when a slot
    // table is full (with its alert) or all 80 fonts are in use.
    int GetFont(lwp::DeviceContext* dc, const FontChoice& choice, int scale);
    // References to a font selected into a device; an unreferenced font
    // may give its place to a new one. AddRef: false when no entry holds it.
    bool AddRef(const lwp::DeviceContext* dc, int font);
    void Release(const lwp::DeviceContext* dc, int font);
    // Ascent, descent and overhang of a font; false until stored (or when
    // ascent plus descent is not positive).
    bool GetBasicMetrics(const lwp::DeviceContext* dc, int font, std::int32_t& ascent, std::int32_t& descent, std::int32_t& overhang) const;
    void SetBasicMetrics(const lwp::DeviceContext* dc, int font, std::int32_t ascent, std::int32_t descent, std::int32_t overhang);
    // Metric ids 19-21 (the basic metrics) and 22-44 (stored by SetMetric);
    // false and 0 for others or unknown values.
    bool GetMetric(const lwp::DeviceContext* dc, int font, int id, std::int32_t& value) const;
    void SetMetric(const lwp::DeviceContext* dc, int font, int id, std::int32_t value);
    // Drops every font made for the device (it goes away); by the device's
    // serial when the device may be gone already.
    void ForgetDC(const lwp::DeviceContext* dc);
    void ForgetDevice(std::uint64_t serial);
    int Count() const { return count_; }

    // The charset for a choice whose charset is 1, from the face's code
    // pages (asked once per face) and the wanted ones.
    std::uint8_t ChooseCharsetForFace(const FontChoice& choice, std::uint32_t wanted);
    // The keyboard's charset when the mask is 0 or shares a bit with the
    // keyboard's code pages, else the first charset of the mask in the
    // table's order, else the keyboard's.
    static std::uint8_t ChooseCharset(std::uint32_t mask, std::uint8_t keyboardCharset, std::uint32_t keyboardMask);
    // The code-page bit of a charset; -1 for none.
    static int CharsetCodePageBit(std::uint8_t charset);
    // The keyboard layout's charset and code pages (Western by default).
    void SetKeyboard(std::uint8_t charset, std::uint32_t codePages);
    std::uint32_t SystemCodePages() const { return systemCodePages_; }

private:
    struct Entry {
        int font = 0;
        std::uint64_t device = 0;  // the device's serial
        std::uint32_t key = 0;
        int scale = 0;
        std::uint32_t stamp = 0;
        std::int16_t references = 0;
        std::int32_t ascent = 0, descent = 0, overhang = 0;
        std::unique_ptr<std::array<std::int32_t, 23>> derived;  // ids 22-44, -1 unknown
    };
    // The slot of a value, assigning the first free one; -1 when full.
    template <class T, std::size_t N> static int Slot(std::array<T, N>& slots, T value, T freeValue, bool& assigned);
    Entry* Find(const lwp::DeviceContext* dc, int font);
    const Entry* Find(const lwp::DeviceContext* dc, int font) const;

    std::deque<std::string> faces_;  // stable addresses
    std::array<const char*, kFaceSlots> faceSlots_{};
    std::array<std::int16_t, kItalicSlots> italicSlots_;
    std::array<std::int16_t, kWeightSlots> weightSlots_;
    std::array<std::int16_t, kCharsetSlots> charsetSlots_;
    std::array<Entry, kMaxFonts> entries_;
    int count_ = 0;
    std::uint32_t useCounter_ = 0;
    std::map<std::string, std::uint32_t> faceCodePages_;
    std::uint32_t systemCodePages_ = 0;
    std::uint8_t keyboardCharset_ = 0;
    std::uint32_t keyboardCodePages_ = 1;
};

// The process's cache.
ScreenFontCache& ScreenFonts();
