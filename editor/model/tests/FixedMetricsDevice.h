// A drawing device with fixed metrics for layout, line-breaking and drawing
// tests: every character is charWidth wide, ascent high and descent deep;
// the extra of a line extent (one blank) is blankWidth wide; one device
// unit is one point. Every drawing call is recorded in order, so a test can
// check what was drawn, where and in which order.
//
// Usage:
//     FixedMetricsDevice device;               // key FixedMetricsDevice::kKey
//     root.FindLineEnd(device.Key(), &device.state, ...);
//     device.tags.ints[5659] = 3;               // a tag property in force
//     device.facade.DrawnTexts();               // the texts drawn, in order
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "DrawFacade.h"
#include "TagRef.h"
#include "TextDrawState.h"

// One recorded drawing call.
struct RecordedDraw {
    enum Kind { kChars, kCharAt, kTextRun, kTextAt, kBox, kRule };
    Kind kind = kChars;
    DrawPoint point;
    std::u16string text;  // the characters drawn (text calls)
    DrawExtent extent;  // the box or rule drawn (box and rule calls)
    std::int32_t value = 0;  // box: the type; rule: the mode
};

class FixedMetricsFacade : public DrawFacade {
public:
    FixedMetricsFacade() : DrawFacade(nullptr) {}
    // Lines, rectangles and fills end on the view's device.
    explicit FixedMetricsFacade(CLumenwriteView* view) : DrawFacade(view) {}

    std::int32_t charWidth = 10;
    std::int32_t ascent = 8;
    std::int32_t descent = 2;
    std::int32_t blankWidth = 10;
    std::int32_t xHeight = 5;
    std::vector<RecordedDraw> calls;

    // The texts of the recorded text calls, in order.
    std::vector<std::u16string> DrawnTexts() const
    {
        std::vector<std::u16string> texts;
        for (const RecordedDraw& call : calls) {
            if (call.kind != RecordedDraw::kBox && call.kind != RecordedDraw::kRule) texts.push_back(call.text);
        }
        return texts;
    }

    // ---- Fonts and measuring ----
    int SelectFont(DeviceKey, const char*, std::int32_t, std::int32_t, std::int32_t) override { return 1; }
    bool SetCurrentKey(DeviceKey) override { return false; }
    std::int32_t FontMetric(DeviceKey, int, int id) override
    {
        switch (id) {
        case 28:
        case 31: return blankWidth;
        case 30: return blankWidth / 2;
        case 32: return blankWidth + blankWidth / 2;
        case 33: return charWidth;
        case 44: return xHeight;
        case 13: return 1;
        default: return charWidth / 4;
        }
    }
    void LineExtent(DrawExtent& out, DeviceKey, int, bool withExtra) override { out = {ascent, descent, withExtra ? blankWidth : 0}; }
    void TextExtent(DrawExtent& out, DeviceKey, int, const char16_t*, int length) override
    {
        out = {ascent, descent, charWidth * (length > 0 ? length : 0)};
    }
    int CharExtent(DeviceKey, int, char16_t, DrawExtent& out) override
    {
        out = {ascent, descent, charWidth};
        return charWidth;
    }
    // How far a glyph's ink reaches right of its advance (the italic
    // correction): overhang for the letter 'f', none for the others.
    std::int32_t overhang = 0;
    std::int32_t Overhang(DeviceKey, int, char16_t code) override { return code == u'f' ? overhang : 0; }
    // A mark drawn above floats 6 to 9 over the baseline; other glyphs
    // fill the line's height.
    bool GlyphInkHeight(DeviceKey, int, char16_t code, std::int32_t& above, std::int32_t& below) override
    {
        const bool mark = MarkClass(code) == 1;
        above = mark ? 9 : ascent;
        below = mark ? -6 : descent;
        return true;
    }
    int FitText(DeviceKey, int, const char16_t*, int length, std::int32_t width) override
    {
        if (charWidth <= 0 || width <= 0) return 0;
        const std::int32_t fit = width / charWidth;
        return fit < length ? static_cast<int>(fit) : length;
    }
    // A device unit is a point: scaled points are 65536 per unit.
    std::int32_t PointsToDevice(DeviceKey, std::int32_t value) override { return value * 65536; }
    std::int32_t DeviceToPoints(DeviceKey, std::int32_t value) override { return value / 65536; }
    // Tag lengths (points) on the device: pointScale units a point.
    std::int32_t pointScale = 1;
    std::int32_t ScaleToDevice(DeviceKey, std::int32_t value) override { return value * pointScale; }
    std::int32_t DefaultColour() override { return 0; }
    void SetTextColour(DeviceKey, std::int32_t) override {}
    void SetBackColour(DeviceKey, std::int32_t) override {}

    // ---- Drawing (recorded) ----
    std::int32_t DrawChars(DeviceKey, int, DrawPoint point, const char16_t* text, int length) override
    {
        return Record(RecordedDraw::kChars, point, text, length);
    }
    std::int32_t DrawCharAt(DeviceKey, int, DrawPoint point, char16_t code) override
    {
        return Record(RecordedDraw::kCharAt, point, &code, 1);
    }
    std::int32_t DrawTextRun(TextDrawState&, DrawPoint point, const char16_t* text, int length) override
    {
        return Record(RecordedDraw::kTextRun, point, text, length);
    }
    void DrawTextAt(DeviceKey, int, DrawPoint point, const char16_t* text, int length, const DrawExtent*) override
    {
        Record(RecordedDraw::kTextAt, point, text, length);
    }
    void DrawBox(DeviceKey, DrawPoint point, const DrawExtent& extent, std::int32_t, int type) override
    {
        RecordShape(RecordedDraw::kBox, point, extent, type);
    }
    void DrawRule(DeviceKey, DrawPoint point, const DrawExtent& extent, const PenRecord&, std::uint32_t, int mode) override
    {
        RecordShape(RecordedDraw::kRule, point, extent, mode);
    }

private:
    std::int32_t Record(RecordedDraw::Kind kind, DrawPoint point, const char16_t* text, int length)
    {
        RecordedDraw call;
        call.kind = kind;
        call.point = point;
        if (text != nullptr && length > 0) call.text.assign(text, static_cast<std::size_t>(length));
        calls.push_back(call);
        return charWidth * (length > 0 ? length : 0);
    }
    void RecordShape(RecordedDraw::Kind kind, DrawPoint point, const DrawExtent& extent, std::int32_t value)
    {
        RecordedDraw call;
        call.kind = kind;
        call.point = point;
        call.extent = extent;
        call.value = value;
        calls.push_back(call);
    }
};

// Integer and text tag properties by id; the same answers for the tags in
// force and the document-wide defaults.
class FixedTagProperties : public TagProperties {
public:
    std::map<int, std::int32_t> ints;
    std::map<int, std::string> texts;
    // Integer properties of single tags (by tag id), in force only while
    // the tag's style is pushed; the pushed tag ids, innermost last.
    std::map<std::int32_t, std::map<int, std::int32_t>> tagInts;
    std::vector<std::int32_t> pushed;

    bool PushTagStyle(int, const TagRef& tag) override
    {
        pushed.push_back(tag.tagId);
        return true;
    }
    bool PopContextStyle(int) override
    {
        if (pushed.empty()) return false;
        pushed.pop_back();
        return true;
    }

    int OpenContext() override { return 1; }
    void ReleaseContextEntry(int) override {}
    void BeginContextUpdate(int) override {}
    void EndContextUpdate(int) override {}
    bool GetIntForContext(int, int id, std::int32_t& out, const TagRef*, int) override
    {
        for (auto tag = pushed.rbegin(); tag != pushed.rend(); ++tag) {
            auto own = tagInts.find(*tag);
            if (own == tagInts.end()) continue;
            auto value = own->second.find(id);
            if (value == own->second.end()) continue;
            out = value->second;
            return true;
        }
        auto it = ints.find(id);
        if (it == ints.end()) return false;
        out = it->second;
        return true;
    }
    bool GetTextForContext(int, int id, TextString& out, const TagRef*, int) override
    {
        auto it = texts.find(id);
        if (it == texts.end()) return false;
        out = it->second.c_str();
        return true;
    }
    bool GetDefaultInt(int id, std::int32_t& out, int flags) override { return GetIntForContext(0, id, out, nullptr, flags); }
    std::int32_t PropertyByName(int, int, const TextString&) override { return 0; }
    bool PropertyByNameOut(int, int, const TextString&, TextString&) override { return false; }
    bool TestProperty(int, int, const void*) override { return false; }
};

// The facade, its tag store and a drawing state on them.
struct FixedMetricsDevice {
    static constexpr DeviceKey kKey = 1;

    FixedMetricsFacade facade;
    FixedTagProperties tags;
    TextDrawState state{&tags, &facade, kKey};

    DeviceKey Key() const { return kKey; }
};
