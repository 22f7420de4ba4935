// The records that travel with Element::PlaceOnLine while a container lays
// its children out into lines: the ExtentRecord in which a child reports the
// extent it took, and the LineState that accumulates a line's extent, widths
// and glue and that the line breaker saves and restores when it tries a
// break. Beside them BoxMetrics, the measured box of an attached font.
#pragma once

#include <cstdint>
#include <memory>

#include "Element.h"
#include "TexDimension.h"

// ---- Unit conversion of the view ----------------------------------------------
// Converts count values in place between device units and the view's
// measure: forward each value becomes MulDivRound(value, 144000, d * 7227),
// back MulDivRound(value, d * 7227, 144000), d being the view's resolution.
void UnitConvertForward(std::int32_t* values, int count);
void UnitConvertBack(std::int32_t* values, int count);
// The resolution the application keeps for the view (dots per inch; 96
// until set). Values below 1 are ignored.
void SetUnitConvertResolution(std::int32_t dotsPerInch);
std::int32_t UnitConvertResolution();

// ---- Attached fonts -------------------------------------------------------------

// A set of display handles of the graphics manager (fonts and pictures)
// with which a node shown as a labelled box draws its text. The graphics
// layer implements it; the model holds owned copies.
class FontHandleSet {
public:
    virtual ~FontHandleSet();
    // An independent copy (each handle's use count raised).
    virtual std::unique_ptr<FontHandleSet> Clone() const = 0;
    // Takes the other's index, handles and name.
    virtual void CopyFrom(const FontHandleSet& other) = 0;
    // The same number of handles, equal handles in order.
    virtual bool Equals(const FontHandleSet& other) const = 0;
    // Width and height of the set's text (characters from..to, to -1 for
    // all) in the font for a drawing context; false when it cannot measure.
    virtual bool MeasureText(const DimenDeviceContext* context, Extent& out, int from, int to) const = 0;
    // The same from the font metrics of a device.
    virtual bool GetMetrics(const DimenDeviceContext* device, Extent& out, int flag) const = 0;
    // The text form written into native text (the font's name).
    virtual TextString Name() const = 0;
    // A picture set holds several pictures of which one is shown (a check
    // box's two states); a font is a set of one.
    virtual int Count() const { return 1; }
    virtual int CurrentIndex() const { return 0; }
    virtual void SetCurrentIndex(int) {}
    // Draws the current picture (or the text) into the box whose left end
    // of the baseline is at; false when the set cannot draw.
    virtual bool DrawInto(TextDrawState&, DrawPoint, const Extent&) const { return false; }
};

// ---- ExtentRecord ---------------------------------------------------------------

struct ExtentRecord {
    std::uint8_t flag = 0;  // words report 1, most other leaves 0
    std::int32_t code = 0;
    std::uint32_t reserved = 0;  // never written by Set
    // In a formula: the italic correction of the last letter of the item
    // placed before (a script takes it from there); never written by Set.
    std::int32_t italic = 0;
    Extent extent;
    std::int32_t value = 0;

    void Set(const Extent& newExtent, std::int32_t newValue, std::int32_t newCode, std::uint8_t newFlag)
    {
        extent = newExtent;
        value = newValue;
        code = newCode;
        flag = newFlag;
    }
};

// ---- LineState --------------------------------------------------------------------

// The state of the line being built. The six glues are owned; a state made
// with Init holds all six, all zero. Copying a state copies its glues.
struct LineState {
    LineState();
    LineState(const LineState& other);
    LineState& operator=(const LineState& other);
    ~LineState();

    // Makes the six glues (all zero); those present are zeroed.
    void Init();
    // Destroys the six glues.
    void Free();
    void Reset();
    // glueA, glueB, countA, countB, counter; with all the saved glues and
    // savedCounter as well.
    void ClearGlue(bool all);
    void ClearPending(bool addPending, bool clearSaved);
    void CopyGlueFrom(const LineState& other);
    // Keeps the other's progress in this state's saved fields.
    void SaveFrom(const LineState& other);
    // Takes the other's saved progress as the current progress.
    void RestoreFrom(const LineState& other);
    // glue null: zero; count null: unchanged.
    void SetGlueA(const TexGlue* glue, const std::int32_t* count);
    void SetGlueB(const TexGlue* glue, const std::int32_t* count);
    void AddGlueA(const TexGlue* glue, const std::int32_t* count);
    void AddGlueB(const TexGlue* glue, const std::int32_t* count);
    void CommitPending();

    // Adds a leaf's width to widthB when useWidthB is set, else to widthA.
    void AddWidth(std::int32_t width)
    {
        if (useWidthB) widthB += width;
        else widthA += width;
    }

    std::int32_t lineBase = 0;
    Extent lineExtent;
    std::uint8_t useWidthB = 0;
    std::int32_t counter = 0;
    std::int32_t widthA = 0;
    std::int32_t widthB = 0;
    std::int32_t lineValue = 0;
    std::uint16_t lineFlags = 0;
    std::unique_ptr<TexGlue> glueA;
    std::unique_ptr<TexGlue> glueB;
    std::int32_t countA = 0;
    std::int32_t countB = 0;
    std::uint8_t markA = 0;
    std::uint8_t markB = 0;

    Extent savedExtent;
    std::uint8_t savedUseWidthB = 0;
    std::int32_t savedCounter = 0;
    std::int32_t savedWidthA = 0;
    std::int32_t savedWidthB = 0;
    std::uint8_t breakMark = 0;

    std::unique_ptr<TexGlue> savedGlueA;
    std::unique_ptr<TexGlue> savedGlueB;
    std::unique_ptr<TexGlue> pendingGlue;
    std::unique_ptr<TexGlue> savedPendingGlue;

    std::int32_t pendingWidth = 0;
    std::int32_t carriedWidth = 0;
    std::uint16_t pendingFlags = 0;
    std::uint8_t pendingMark = 0;  // a commit discards the pending width

    std::int32_t savedPendingWidth = 0;
    std::int32_t savedCarriedWidth = 0;
    std::uint16_t savedPendingFlags = 0;
    std::uint8_t savedPendingMark = 0;
};

// ---- BoxMetrics ----------------------------------------------------------------------

// The measured box of an attached font: width, height and depth in device
// units for the drawing context it was measured for.
class BoxMetrics {
public:
    BoxMetrics() = default;
    // All fields zero, then Update.
    BoxMetrics(const FontHandleSet* font, const DimenTriple* box, const DimenDeviceContext* context);
    BoxMetrics(const BoxMetrics&) = delete;
    BoxMetrics& operator=(const BoxMetrics&) = delete;
    ~BoxMetrics();

    // True when anything changed.
    bool Update(const FontHandleSet* font, const DimenTriple* box, const DimenDeviceContext* context);
    bool UpdateForDevice(const FontHandleSet* font, const DimenTriple* box, const DimenDeviceContext* device);
    // Once, while not converted: converts the three values forward.
    bool Normalize();
    // Frees the font copy.
    void Release();

    const FontHandleSet* Font() const { return font_.get(); }

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 0;
    const DimenDeviceContext* context = nullptr;
    std::int32_t unit = 0;
    std::uint8_t converted = 0;

private:
    bool UpdateWith(const FontHandleSet* font, const DimenTriple* box, const DimenDeviceContext* context, bool onDevice);
    bool TakeFont(const FontHandleSet* font);

    std::unique_ptr<FontHandleSet> font_;
};
