// TeX dimensions: lengths kept in scaled points (1/65536 pt) together with
// the unit in which they were entered, so that a length shows as it was
// typed. DimenValue is the plain value (and DimenTriple three of them, for
// the box sizes of labelled boxes); TexDimension adds the infinite fil units
// and makes up TexGlue (natural size, "plus" stretch, "minus" shrink).
#pragma once

#include <cstdint>

#include "TextString.h"

// Unit codes. Bit 15 of a stored unit is the "true" flag; every conversion
// takes the code without it.
enum DimenUnit : std::int32_t {
    kUnitIn = 0,
    kUnitCm = 1,
    kUnitMm = 2,
    kUnitPc = 3,
    kUnitPt = 4,
    kUnitBp = 5,
    kUnitSp = 6,
    kUnitCc = 7,
    kUnitDd = 8,
    kUnitEm = 9,
    kUnitEx = 10,
    kUnitFil = 11,
    kUnitFill = 12,
    kUnitFilll = 13,
};
constexpr std::int32_t kUnitTrueFlag = 0x8000;

// Kinds of a DimenValue.
constexpr std::int16_t kDimenUnset = 0;
constexpr std::int16_t kDimenAbsolute = 1;  // absolute length, or a fil factor
constexpr std::int16_t kDimenFontRelative = 3;  // em, ex

// What a dimension needs of the drawing context it is measured for: the
// conversions between device units and scaled points of the drawing facade,
// and the width of a letter in the context's current font. The drawing
// layer implements it over its text drawing state.
class DimenDeviceContext {
public:
    virtual ~DimenDeviceContext();
    virtual std::int32_t DeviceToScaled(std::int32_t deviceLength, bool trueFlag) const = 0;
    virtual std::int32_t ScaledToDevice(std::int32_t scaledLength, bool trueFlag) const = 0;
    // Width in device units of one character in the current font.
    virtual std::int32_t CharWidth(char16_t ch) const = 0;
};

// A 16.16 number in a unit converted to scaled points, and back.
std::int32_t DimenToScaled(std::int32_t unit, std::int32_t value);
std::int32_t DimenFromScaled(std::int32_t unit, std::int32_t scaled);

class DimenValue {
public:
    DimenValue();
    // Kind 0; parses the text when it is not empty, else 0 pt.
    DimenValue(const char* text, int length);
    // Parses from position when it lies inside the text, else 0 pt.
    DimenValue(const TextString& text, int position);
    DimenValue(std::int32_t deviceLength, std::int32_t unit, const DimenDeviceContext* context);
    DimenValue(const DimenValue& other) = default;
    DimenValue& operator=(const DimenValue& other) = default;
    virtual ~DimenValue();

    virtual void Assign(const DimenValue& other);
    // The unit, the value (16.16 in that unit) converted to scaled points,
    // kind 1.
    virtual void SetValue(std::int32_t unit, std::int32_t value);
    // Parses from position to the end of the text; the new position.
    virtual int ParseText(const TextString& text, int position);
    virtual void Parse(const char* text, int& position, int end);
    virtual void SetFromDevice(std::int32_t deviceLength, std::int32_t unit, const DimenDeviceContext* context);
    virtual std::int32_t ToDeviceCopy(const DimenDeviceContext* context) const;
    virtual std::int32_t ToDevice(const DimenDeviceContext* context) const;
    // The text form, e.g. "1.5pt" ("1.5" with withoutUnit).
    virtual void FormatText(TextString& target, bool withoutUnit) const;
    // The same into a buffer of size characters (never more, zero included);
    // the length of the number, +2 when the unit was appended.
    virtual int FormatInto(char* buffer, int size, bool withoutUnit) const;
    // The value in its own unit.
    virtual double ToUnitValue() const;

    bool SetUnit(std::int32_t unit);
    void CopyFrom(const DimenValue& other);

    std::int32_t Unit() const { return unit_; }
    std::int32_t UnitCode() const { return unit_ & ~kUnitTrueFlag; }
    bool HasTrueFlag() const { return (unit_ & kUnitTrueFlag) != 0; }
    std::int32_t Value() const { return value_; }
    std::int16_t Kind() const { return kind_; }

protected:
    std::int32_t unit_;
    std::int32_t value_;
    std::int16_t kind_;
};

class TexDimension : public DimenValue {
public:
    TexDimension();
    TexDimension(const TexDimension& other) = default;
    TexDimension& operator=(const TexDimension& other) = default;

    int ParseText(const TextString& text, int position) override;
    void Parse(const char* text, int& position, int end) override;
    void FormatText(TextString& target, bool withoutUnit) const override;
    int FormatInto(char* buffer, int size, bool withoutUnit) const override;

    // Parses from position (blanks skipped); the position where the unit
    // starts. The "true" prefix is read and dropped.
    int Parse(const TextString& text, int position);
    // Parses text[position, end) as a text of its own; nothing moves.
    void ParseRange(const char* text, int position, int end);
    // The text form, with the fil units ("sp" for an unknown unit).
    void Format(TextString& target, bool withoutUnit) const;

    void AssignComponent(const TexDimension& other);
    // The unit, the value in scaled points, kind 1; the fil order follows
    // the unit when orderFromUnit is set, else it is order.
    virtual void SetValueEx(std::int32_t unit, std::int32_t value, bool orderFromUnit, std::int16_t order);
    virtual void SetFromDeviceEx(std::int32_t deviceLength, std::int32_t unit, const DimenDeviceContext* context);
    virtual std::int32_t ToDeviceEx(const DimenDeviceContext* context, const TexDimension* other, std::int32_t length) const;
    // value * length / other's value for dimensions of one fil order; else 0.
    virtual std::int32_t Ratio(const TexDimension* other, std::int32_t length) const;
    // The fil units: their share of length against other; the others: the
    // device length.
    virtual std::int32_t ToDeviceOrRatio(const DimenDeviceContext* context, const TexDimension* other, std::int32_t length) const;

    void SetFilOrder(std::int16_t order);
    void CopyFrom(const TexDimension& other);
    // Adds another stretch or shrink: a higher fil order wins, equal orders
    // add up.
    void AddStretch(const TexDimension& other);

    std::int16_t FilOrder() const { return order_; }

private:
    std::int16_t order_;
};

class TexGlue {
public:
    TexGlue();
    TexGlue(std::int32_t unit, std::int32_t value);
    TexGlue(const TexGlue& other) = default;
    TexGlue& operator=(const TexGlue& other) = default;

    // Parses "<natural> [plus <stretch>] [minus <shrink>]" from position;
    // the position behind the unit of the last component read.
    int Parse(const TextString& text, int position);
    void Format(TextString& target, bool withoutUnit) const;
    void Add(const TexGlue& other);
    void SetValue(std::int32_t unit, std::int32_t value);
    void SetFromDevice(std::int32_t deviceLength, std::int32_t unit, const DimenDeviceContext* context);

    TexDimension& Natural() { return natural_; }
    TexDimension& Stretch() { return stretch_; }
    TexDimension& Shrink() { return shrink_; }
    const TexDimension& Natural() const { return natural_; }
    const TexDimension& Stretch() const { return stretch_; }
    const TexDimension& Shrink() const { return shrink_; }

private:
    TexDimension natural_;
    TexDimension stretch_;
    TexDimension shrink_;
};

// Device lengths of a triple, in the order the box code reads them.
struct DimenTripleDevice {
    std::int32_t second;
    std::int32_t third;
    std::int32_t first;
};

class DimenTriple {
public:
    DimenTriple(const TextString& first, const TextString& second, const TextString& third);
    // "first,second,third", split at the first two commas.
    explicit DimenTriple(const TextString& text);
    DimenTriple(std::int32_t first, std::int32_t second, std::int32_t third, std::int32_t unit);
    DimenTriple(const DimenTriple& other) = default;
    DimenTriple& operator=(const DimenTriple& other) = default;
    virtual ~DimenTriple();

    void Assign(const DimenTriple& other);
    void SetFromDevice(std::int32_t first, std::int32_t second, std::int32_t third, std::int32_t unit, const DimenDeviceContext* context);
    virtual DimenTripleDevice ToDevice(const DimenDeviceContext* context) const;

    const DimenValue& First() const { return first_; }
    const DimenValue& Second() const { return second_; }
    const DimenValue& Third() const { return third_; }

private:
    void ShareFirstUnit();

    DimenValue first_;
    DimenValue second_;
    DimenValue third_;
};
