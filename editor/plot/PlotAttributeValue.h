// One setting of a plot (a style, a colour, a range, the camera, the
// lights, a font ...): the attribute id it belongs to, one payload kind,
// and either a single element or a list of them. A value owns its
// elements; copies are deep (the element types are plain values).
#pragma once

#include <cstdint>
#include <map>
#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "NumberText.h"
#include "PlotAttributes.h"
#include "PlotCamera.h"
#include "PlotColour.h"
#include "PlotLights.h"
#include "PlotTexts.h"

// A position as two 16.16 fixed-point words.
using PlotFixedPair = std::pair<std::int32_t, std::int32_t>;

// The elements of a value. Most values are a choice, a number, a flag or
// a grid's few sizes: small plain elements are kept in place, so reading
// a block does not allocate for each of them; others, and longer lists,
// are kept on the heap.
template <class T, bool Small = std::is_trivially_copyable_v<T> && sizeof(T) <= 8> class PlotElementList : public std::vector<T> {
public:
    PlotElementList() = default;
    explicit PlotElementList(const T& element) : std::vector<T>{element} {}
    explicit PlotElementList(T&& element) { this->push_back(std::move(element)); }
    void append(const T* first, const T* last) { this->insert(this->end(), first, last); }
};

template <class T> class PlotElementList<T, true> {
public:
    PlotElementList() = default;
    explicit PlotElementList(const T& element) : size_(1) { inline_[0] = element; }
    PlotElementList(const PlotElementList&) = default;
    PlotElementList& operator=(const PlotElementList&) = default;
    // A list moved from is left empty, never sized over an emptied heap.
    PlotElementList(PlotElementList&& other) noexcept { *this = std::move(other); }
    PlotElementList& operator=(PlotElementList&& other) noexcept
    {
        if (this == &other) return *this;
        size_ = other.size_;
        onHeap_ = other.onHeap_;
        std::copy(other.inline_, other.inline_ + kInline, inline_);
        heap_ = std::move(other.heap_);
        other.size_ = 0;
        other.onHeap_ = false;
        other.heap_.clear();
        return *this;
    }

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    T* data() { return onHeap_ ? heap_.data() : inline_; }
    const T* data() const { return onHeap_ ? heap_.data() : inline_; }
    T& operator[](std::size_t i) { return data()[i]; }
    T& front() { return data()[0]; }

    void assign(const T* first, const T* last)
    {
        PlotElementList fresh;
        fresh.append(first, last);
        *this = std::move(fresh);
    }
    void resize(std::size_t n, const T& fill)
    {
        if (n <= size_) {
            size_ = n;
            if (onHeap_) heap_.resize(n);
            return;
        }
        const std::vector<T> more(n - size_, fill);
        append(more.data(), more.data() + more.size());
    }
    // The source may lie in this list.
    void append(const T* first, const T* last)
    {
        const auto n = static_cast<std::size_t>(last - first);
        if (!onHeap_ && size_ + n <= kInline) {
            std::copy(first, last, inline_ + size_);
        } else if (onHeap_) {
            std::vector<T> grown(heap_);
            grown.insert(grown.end(), first, last);
            heap_ = std::move(grown);
        } else {
            std::vector<T> grown(inline_, inline_ + size_);
            grown.insert(grown.end(), first, last);
            heap_ = std::move(grown);
            onHeap_ = true;
        }
        size_ += n;
    }

private:
    static constexpr std::size_t kInline = 16 / sizeof(T);
    std::size_t size_ = 0;
    bool onHeap_ = false;
    T inline_[kInline] = {};
    std::vector<T> heap_;
};


class PlotAttributeValue {
public:
    // The fixed ids of the coordinate-system and animation setters.
    static constexpr int kCoordinateSystemId = 46, kAnimationId = 66;

    // Choices, numbers and words share the integer elements.
    template <class T> using List = PlotElementList<T>;
    using Elements = std::variant<List<std::int32_t>, List<std::string>, List<double>, List<PlotValueList>, List<NumberValue>,
                                  List<PlotFixedPair>, List<std::uint8_t>, List<PlotLight>, List<PlotCamera>, List<PlotCoordinateSystem>,
                                  List<PlotAnimation>, List<PlotText>, List<PlotFont>>;

    int AttributeId() const { return attributeId_; }
    std::uint32_t Kind() const { return kind_; }
    bool IsList() const { return isList_; }
    int Count() const { return count_; }

    // Drops the payload; id, kind, count and list form stay, so a cleared
    // list reads as empty until it is grown again.
    void Clear();

    void SetText(int id, const std::string& text);
    void SetInteger(int id, int position);  // a list choice
    void SetNumber(int id, int n);
    void SetFlag(int id, int flag);
    void SetReal(int id, double x);
    void SetColour(int id, const PlotValueList& colour);
    void SetColourText(int id, std::string_view text);
    void SetColourFromRGB(int id, const std::uint32_t* rgb, int n, int scheme, std::uint32_t axes);
    // Codes 1-5: the surface colour choices; others give a flat colour.
    void SetShading(int id, int code, const std::uint32_t* rgb, int n);
    void SetRange(int id, const NumberValue& range);
    // Lower bound from the start of text, upper bound after the separator
    // when there is one; spans for 3 significant digits.
    static void ParseRangeText(const std::string& text, NumberValue& range, const char* separator);
    void SetCoordinateSystem(const PlotCoordinateSystem& system);
    void SetCoordinateKind(int kind);
    void SetCoordinateSystemText(const std::string& text);
    PlotCamera& SetDefaultCamera(int id);
    void SetAnimation(const PlotAnimation& animation);
    void SetPlotText(int id, const PlotText& text);
    void SetFont(int id, const PlotFont& font);
    // A lights list, a built-in scheme number or a scheme name; false (and
    // nothing changed) when the text is none of them.
    bool SetLighting(int id, const std::string& text);

    // n elements of the kind: copies of source, or element defaults when
    // source is null.
    template <class T> void SetList(int id, std::uint32_t kind, const T* source, int n);
    // Stores element at position, growing the list with defaults; nothing
    // for another kind or a single value.
    template <class T> void SetElement(std::uint32_t kind, int position, const T& element);
    // Appends n elements (defaults without source); a single value becomes
    // element 0. False, and nothing changed, for another kind.
    template <class T> bool AppendElements(std::uint32_t kind, int n, const T* source);

    // The first element and the number of elements, for the kinds named;
    // null with count 0 for others.
    const std::int32_t* GetNumbers(int& count) const { return Get<std::int32_t>(plotvalue::kNumber | plotvalue::kList, count); }
    const std::int32_t* GetChoices(int& count) const { return Get<std::int32_t>(plotvalue::kList, count); }
    const std::string* GetTexts(int& count) const { return Get<std::string>(plotvalue::kText, count); }
    const double* GetReals(int& count) const { return Get<double>(plotvalue::kReal, count); }
    const PlotValueList* GetColours(int& count) const { return Get<PlotValueList>(plotvalue::kColor, count); }
    const NumberValue* GetRanges(int& count) const { return Get<NumberValue>(plotvalue::kRange, count); }
    const std::uint8_t* GetFlags(int& count) const { return Get<std::uint8_t>(plotvalue::kFlag, count); }
    const PlotLight* GetLights(int& count) const { return Get<PlotLight>(plotvalue::kLights, count); }
    const PlotCamera* GetCameras(int& count) const { return Get<PlotCamera>(plotvalue::kCamera, count); }
    const PlotFixedPair* GetPositions(int& count) const { return Get<PlotFixedPair>(plotvalue::kPosition, count); }
    const PlotColourEntry* FirstColourEntry() const;

    const PlotValueList* GetColour() const { return First<PlotValueList>(plotvalue::kColor); }
    const PlotAnimation* GetAnimation() const { return First<PlotAnimation>(plotvalue::kAnimation); }
    const PlotText* GetPlotText() const { return First<PlotText>(plotvalue::kPlotText); }
    const PlotFont* GetFont() const { return First<PlotFont>(plotvalue::kFont); }
    const PlotCoordinateSystem* GetCoordinateSystem() const { return First<PlotCoordinateSystem>(plotvalue::kCoordinates); }
    PlotCamera* GetCamera() { return const_cast<PlotCamera*>(First<PlotCamera>(plotvalue::kCamera)); }
    PlotAnimation* GetAnimation() { return const_cast<PlotAnimation*>(First<PlotAnimation>(plotvalue::kAnimation)); }
    std::int32_t* GetNumbers(int& count) { return const_cast<std::int32_t*>(std::as_const(*this).GetNumbers(count)); }

    // Texts give their (first) text, choices the name of their position;
    // false for other kinds, out untouched.
    bool GetText(std::string& out) const;
    // The value name of the chosen position; empty when there is none.
    std::string GetChoiceName() const;
    // Flags give their (first) flag; a choice reads as set.
    bool GetFlag(bool& out) const;

    // The text the lighting holds: the built-in scheme's name, or the lights.
    std::string GetLightsText() const;
    // Built-in scheme number; -1 for lights of no built-in scheme or no lights.
    int GetLightingSchemeIndex() const;

private:
    template <class T> const T* Get(std::uint32_t kinds, int& count) const;
    template <class T> const T* First(std::uint32_t kind) const
    {
        int n = 0;
        const T* p = Get<T>(kind, n);
        return n > 0 ? p : nullptr;
    }
    template <class T> void Reset(int id, std::uint32_t kind, List<T> elements);
    static Elements EmptyFor(std::uint32_t kind);
    template <class T> static bool KindHolds(std::uint32_t kind);

    int attributeId_ = 0;
    std::uint32_t kind_ = plotvalue::kText;
    int count_ = 0;  // elements of a list; 0 for a single value
    bool isList_ = false;
    // A single value holds 0 or 1 element; a list holds count_ elements or
    // none (cleared).
    Elements elements_ = List<std::string>{};
};

// A plot's or an item's values, by attribute id.
class PlotAttributeStore {
public:
    PlotAttributeValue* Find(int id);
    const PlotAttributeValue* Find(int id) const;
    // Inserts a copy, or replaces the value under the same id. Inserting
    // moves the values held: pointers found before do not survive it.
    PlotAttributeValue& Set(const PlotAttributeValue& value);
    // The value under id, made empty (kind text) when absent.
    PlotAttributeValue& Slot(int id);
    bool Remove(int id);
    bool Empty() const { return values_.empty(); }
    const std::vector<std::pair<int, PlotAttributeValue>>& Values() const { return values_; }  // by id

private:
    std::vector<std::pair<int, PlotAttributeValue>> values_;
};

#include "PlotAttributeValue.inl"
