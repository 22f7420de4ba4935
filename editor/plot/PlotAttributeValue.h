// One setting of a plot (a style, a colour, a range, the camera, the
// lights, a font ...): the attribute id it belongs to, one payload kind,
// and either a single element or a list of them. A value owns its
// elements; copies are deep (the element types are plain values).
#pragma once

#include <cstdint>
#include <map>
#include <string>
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


class PlotAttributeValue {
public:
    // The fixed ids of the coordinate-system and animation setters.
    static constexpr int kCoordinateSystemId = 46, kAnimationId = 66;

    // Choices, numbers and words share the integer elements.
    using Elements = std::variant<std::vector<std::int32_t>, std::vector<std::string>, std::vector<double>,
                                  std::vector<PlotValueList>, std::vector<NumberValue>, std::vector<PlotFixedPair>,
                                  std::vector<std::uint8_t>, std::vector<PlotLight>, std::vector<PlotCamera>,
                                  std::vector<PlotCoordinateSystem>, std::vector<PlotAnimation>,
                                  std::vector<PlotText>, std::vector<PlotFont>>;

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
    void SetColourText(int id, const std::string& text);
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
    template <class T>
    void SetList(int id, std::uint32_t kind, const T* source, int n);
    // Stores element at position, growing the list with defaults; nothing
    // for another kind or a single value.
    template <class T>
    void SetElement(std::uint32_t kind, int position, const T& element);
    // Appends n elements (defaults without source); a single value becomes
    // element 0. False, and nothing changed, for another kind.
    template <class T>
    bool AppendElements(std::uint32_t kind, int n, const T* source);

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
    const PlotColourEntry* FirstColourEntry() const;

    const PlotValueList* GetColour() const { return First<PlotValueList>(plotvalue::kColor); }
    const PlotAnimation* GetAnimation() const { return First<PlotAnimation>(plotvalue::kAnimation); }
    const PlotText* GetPlotText() const { return First<PlotText>(plotvalue::kPlotText); }
    const PlotFont* GetFont() const { return First<PlotFont>(plotvalue::kFont); }
    const PlotCoordinateSystem* GetCoordinateSystem() const
    {
        return First<PlotCoordinateSystem>(plotvalue::kCoordinates);
    }
    PlotCamera* GetCamera() { return const_cast<PlotCamera*>(First<PlotCamera>(plotvalue::kCamera)); }
    PlotAnimation* GetAnimation() { return const_cast<PlotAnimation*>(First<PlotAnimation>(plotvalue::kAnimation)); }
    std::int32_t* GetNumbers(int& count)
    {
        return const_cast<std::int32_t*>(std::as_const(*this).GetNumbers(count));
    }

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
    template <class T>
    const T* Get(std::uint32_t kinds, int& count) const;
    template <class T>
    const T* First(std::uint32_t kind) const
    {
        int n = 0;
        const T* p = Get<T>(kind, n);
        return n > 0 ? p : nullptr;
    }
    template <class T>
    void Reset(int id, std::uint32_t kind, std::vector<T> elements);
    static Elements EmptyFor(std::uint32_t kind);
    template <class T>
    static bool KindHolds(std::uint32_t kind);

    int attributeId_ = 0;
    std::uint32_t kind_ = plotvalue::kText;
    int count_ = 0;  // elements of a list; 0 for a single value
    bool isList_ = false;
    // A single value holds 0 or 1 element; a list holds count_ elements or
    // none (cleared).
    Elements elements_ = std::vector<std::string>{};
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
