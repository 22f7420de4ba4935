// DrawFacade: the one object through which the editing layer, the text
// drawing state and the nodes measure and paint on a view. It keeps no
// state of its own: values derived from the view's drawing record
// (DeviceMetricsList) are computed from it, drawing ends on the record's
// device context, and everything that belongs to the view, its document or
// the application is asked of the view through CLumenwriteView.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "DeviceMetrics.h"

class EditController;
class PaneEditorFactory;
class DocumentCommandTarget;
class TextDrawState;
struct DrawExtent;

// What the facade needs of the view (the view, its document, its frame and
// the application). The view class derives from it.
class CLumenwriteView {
public:
    virtual ~CLumenwriteView();

    // The view's drawing record for a device key (one record per view).
    virtual DeviceMetricsList* GetDrawContext(DeviceKey key) = 0;
    // The key of the view's own editing controller (its screen device).
    virtual DeviceKey OwnControllerKey() = 0;
    // The document is loading, saving or printing.
    virtual bool IsDocumentBusy() = 0;
    // The controller's own test of whether it may not draw now.
    virtual bool ControllerTest(EditController* controller) = 0;
    virtual bool IsAlertSinkBatching() = 0;
    virtual std::uint32_t MainFrameOptions() = 0;
    virtual DocumentCommandTarget* DocumentModel() = 0;
    virtual std::uint32_t DocumentKind() = 0;
    virtual bool IsFrameActive() = 0;
    virtual DrawPoint PointerPoint(DeviceKey key) = 0;
    virtual void FlushMouseClicks() = 0;
    virtual void UpdateWindow() = 0;
    virtual void Redraw() = 0;
    virtual void InvalidateRect(const DrawRect& rect) = 0;
    // The screen image changed in the rectangle (logical units) outside
    // the drawing of the lines, as the range's highlight is: the window
    // must show it.
    virtual void ImageChanged(const DrawRect& rect) { InvalidateRect(rect); }
    // NotifyObserversBrief of the controller of the key.
    virtual void NotifyObserversBrief(DeviceKey key) = 0;
    virtual void SetScrollBar(bool vertical, std::int32_t position, std::int32_t page) = 0;
    virtual void FreeDrawContexts(DeviceKey key) = 0;
    // The application's current colour (0x00BBGGRR).
    virtual std::int32_t DefaultColour() = 0;
    // Value of the mathematics parameter id (0-18 but 12) as a 16.16
    // fraction of the font's ascent + descent.
    virtual std::int32_t MathParameter(int id) = 0;
    // A number from the settings database; false when it has none.
    virtual bool GetIntSetting(int section, int key, std::int32_t& out) = 0;
    // Shows a pointer: one of PointerCursor, with the resource id for
    // kCursorResource.
    virtual void SetCursor(int cursor, int resourceId) = 0;
    virtual void CreateSystemCaret(std::int32_t width, std::int32_t height, bool mathematics) = 0;
    virtual void ShowSystemCaret(DrawPoint point) = 0;
    virtual void HideSystemCaret() = 0;
    virtual std::int32_t CaretWidth() = 0;
    virtual void KillTimer(int id) = 0;
    // Glyphs that grow with what they enclose (fences, radicals, wide
    // accents, multiple integrals): the box the glyph takes to span the
    // box asked for (its height and depth the span, its width the width
    // so far), and drawing it in a box. False when the view has no such
    // glyph for the code.
    // The font of a description on the key's device: the device's own
    // handle for it unless the view keeps a font cache.
    virtual int ChooseFont(DeviceKey key, lwp::DeviceContext& dc, const lwp::FontSpec& spec);
    virtual bool MeasureStretchyGlyph(DeviceKey, int, char16_t, DrawExtent&) { return false; }
    virtual bool DrawStretchyGlyph(DeviceKey, int, char16_t, DrawPoint, const DrawExtent&) { return false; }
    // What makes the editors of a printed page's panes; null when the view
    // makes none.
    virtual PaneEditorFactory* PaneEditors() { return nullptr; }
    // The glyph a combining mark is set with over or under its base: the
    // mathematics font tables' accent mapping (a spacing accent for most
    // marks); the mark itself when the view has no tables.
    virtual char16_t AccentGlyph(char16_t mark) { return mark; }
    // The face the mathematics font tables draw a character with; empty
    // when they give it none (or the view has no tables).
    virtual std::string TableFace(char32_t) { return {}; }
};

enum PointerCursor : int {
    kCursorHidden = 0,
    kCursorArrow,
    kCursorBeam,
    kCursorWait,
    kCursorResource,
    kCursorSizeNESW,
    kCursorSizeNS,
    kCursorSizeNWSE,
    kCursorSizeWE,
    kCursorCross,
};

// Height above the baseline, depth below it and width; the line extent
// puts its third value in width.
struct DrawExtent {
    std::int32_t height = 0;
    std::int32_t depth = 0;
    std::int32_t width = 0;
};

// A pen as the drawing calls pass it: width (0 is 1), style (0 solid,
// 1 dotted, 2 dashed) and colour (negative is black).
struct PenRecord {
    std::int32_t width = 0;
    std::int32_t style = 0;
    std::int32_t colour = 0;
};

// A frame's place and size as the facade reports them for a device: the
// sizes in hundredths of a millimetre at the zoom given.
struct FrameMetricsRecord {
    DrawPoint position;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int16_t zoom = 100;
    std::int32_t value = 0;
};

// Scroll actions of ScrollStep.
enum ScrollAction : int {
    kScrollLineUp = 0,
    kScrollLineDown = 1,
    kScrollPageUp = 2,
    kScrollPageDown = 3,
    kScrollToPosition = 4,
};

class DrawFacade {
public:
    explicit DrawFacade(CLumenwriteView* view);
    virtual ~DrawFacade();
    DrawFacade(const DrawFacade&) = delete;
    DrawFacade& operator=(const DrawFacade&) = delete;

    CLumenwriteView* View() const { return view; }
    void SetOwnsView(bool owns) { ownsView = owns ? 1 : 0; }
    static DeviceKey KeyOf(const EditController* controller) { return reinterpret_cast<DeviceKey>(controller); }

    // ---- Measuring and scale -------------------------------------------------
    virtual std::int32_t OriginX(DeviceKey key);
    virtual std::int32_t OriginYMagnitude(DeviceKey key);
    virtual std::int32_t LeftEdge(DeviceKey key);
    virtual std::int32_t NegatedMargin(DeviceKey key);
    virtual std::int16_t ZoomPercent(DeviceKey key);
    virtual void PageOrigin(DrawPoint& out, DeviceKey key);
    virtual void SetPageOrigin(DeviceKey key, DrawPoint point);
    virtual void SetOrigin(DeviceKey key, DrawPoint point);
    virtual void ViewRect(DrawRect& out, DeviceKey key);
    virtual std::int32_t Scale(DeviceKey key);
    virtual std::int32_t ScaleRounded(DeviceKey key);
    virtual std::int32_t Resolution(DeviceKey key);
    virtual std::int32_t PointsToDevice(DeviceKey key, std::int32_t value);
    virtual std::int32_t DeviceToPoints(DeviceKey key, std::int32_t value);
    virtual std::int32_t ScaleToDevice(DeviceKey key, std::int32_t value);
    virtual void LogicalToDevice(DrawPoint& out, DeviceKey key, DrawPoint point);
    // The position after a scroll action from position amount (type 4: to
    // the position amount), moving in steps of a twentieth of the page
    // height (a page action by the visible height in whole steps) and kept
    // within 0 and the page height. Other types leave the position.
    virtual std::int32_t ScrollStep(DeviceKey key, int type, std::int32_t amount);
    // A frame's position, and its width and height scaled by
    // 2540 / (resolution x 72 / 65536) and, on screen, by 100 / zoom (print
    // devices count as 100 %); the zoom that applied and value.
    virtual void FrameMetrics(FrameMetricsRecord& out, DeviceKey key, DrawPoint position, std::int32_t width, std::int32_t height,
                              std::int32_t value);
    virtual bool IsPrintDevice(DeviceKey key);
    // The device context that drawing for the key ends on (pictures are
    // painted on it directly); null when there is none.
    virtual lwp::DeviceContext* DeviceOf(DeviceKey key) { return Device(key); }
    virtual bool PrintingDeviceKind(DeviceKey key);
    virtual bool ControllerDrawTest(EditController* controller);
    virtual bool MayActNow();
    virtual std::int32_t QueryZero(void* p);
    virtual void DeviceFlags(DeviceKey key, bool read, std::uint32_t& flags);
    virtual bool HasNoFlag(DeviceKey key, std::uint32_t mask);
    virtual bool SetCurrentKey(DeviceKey key);
    virtual lwp::DeviceContext* GetDC(DeviceKey key);
    virtual DocumentCommandTarget* DocumentModel();
    virtual bool IsFrameActive(EditController* controller);
    virtual void PointerPoint(DeviceKey key, DrawPoint& out);
    virtual void FlushMouseClicks();
    virtual void UpdateWindow();
    virtual void Invalidate(DeviceKey key);
    virtual void InvalidateRange(DeviceKey key, DrawPoint from, DrawPoint to);
    virtual void SetScrollBar(EditController* controller, bool vertical, std::int32_t position, std::int32_t page);
    virtual void FreeDrawContexts(DeviceKey key);
    virtual std::uint32_t DocumentKind();

    // ---- Fonts and text ---------------------------------------------------------
    // An empty name and negative style values keep those of the current font.
    virtual int SelectFont(DeviceKey key, const char* name, std::int32_t slant, std::int32_t weight, std::int32_t size);
    virtual std::int32_t FontMetric(DeviceKey key, int font, int id);
    virtual std::int32_t DoubleMetric13(DeviceKey key, int font);
    virtual void LineExtent(DrawExtent& out, DeviceKey key, int font, bool withExtra);
    virtual void TextExtent(DrawExtent& out, DeviceKey key, int font, const char16_t* text, int length);
    virtual int CharExtent(DeviceKey key, int font, char16_t code, DrawExtent& out);
    // How far the character's ink reaches past its advance (its italic
    // correction, as the font's glyph shows it); 0 when it does not.
    virtual std::int32_t Overhang(DeviceKey key, int font, char16_t code);
    // How far the character's ink reaches above and below the baseline
    // (below is negative for a mark that floats above it); false when the
    // device cannot tell.
    virtual bool GlyphInkHeight(DeviceKey key, int font, char16_t code, std::int32_t& above, std::int32_t& below);
    virtual void SpaceMetrics(DrawExtent& out, DeviceKey key, char16_t code, bool flag);
    // A character's ink box and advance (its height and depth as told by
    // GlyphInkHeight); false when nothing is known of the character.
    bool GlyphBox(DeviceKey key, int font, char16_t code, lwp::GlyphInk& out);
    // The glyph a combining mark is set with (the view's accent mapping).
    char16_t AccentGlyph(char16_t mark);
    // The font a character of a run set in the font is drawn with: the font
    // itself when its face has the glyph; else the face the mathematics
    // font tables give the character, at the font's size, weight and
    // slant, when that face has it; else the font (the font system then
    // borrows a glyph of a face of its own choosing). Kept per device, font
    // and character.
    // A character beyond the first plane is given whole (a half alone
    // stays with the font).
    int FontHolding(DeviceKey key, int font, char32_t code);
    // Where a combining mark goes: 1 above its base, 2 below, 4 overlaid,
    // 5 enclosing, 0 no mark.
    static int MarkClass(char16_t code);
    // The character that a private-use character of the mathematics fonts
    // is drawn with when it is not stretched (itself when it is none).
    static char16_t DrawnCharacter(char16_t code);
    // 128 for the characters that mathematics sets in a text font of its
    // own (letters of the Latin, Greek lower-case and Cyrillic alphabets,
    // the wide East Asian characters and surrogate halves), else 0.
    static int NeedsTextFont(char16_t code);
    // The font selector that applies to a character of a run set with the
    // selector: 0 (the run's own font) for decimal digits and characters
    // that need no text font, else the selector's size (16 bits).
    static int FontSelectorFor(std::int32_t selector, char16_t code);
    virtual void SetTextColour(DeviceKey key, std::int32_t colour);
    // The colour text is drawn in now (0x00BBGGRR).
    std::int32_t TextColour(DeviceKey key) const;
    virtual void SetBackColour(DeviceKey key, std::int32_t colour);
    virtual void ResetBackColour(DeviceKey key);
    virtual std::int32_t DefaultColour();
    // Text at a baseline point; each returns the width drawn.
    virtual std::int32_t DrawChars(DeviceKey key, int font, DrawPoint point, const char16_t* text, int length);
    virtual std::int32_t DrawCharAt(DeviceKey key, int font, DrawPoint point, char16_t code);
    virtual std::int32_t DrawStyledText(DeviceKey key, int font, DrawPoint point, const char16_t* text, int length, std::int32_t styleFlag);
    // Nothing when the text's box (extent, measured when null) lies outside
    // the visible rectangle.
    virtual void DrawTextAt(DeviceKey key, int font, DrawPoint point, const char16_t* text, int length, const DrawExtent* extent);
    // A run in the font that the drawing state has in force on its device
    // (realized first); the width drawn.
    virtual std::int32_t DrawTextRun(TextDrawState& state, DrawPoint point, const char16_t* text, int length);
    // Text in the program's code page; the width drawn.
    virtual std::int32_t DrawBytes(DeviceKey key, int font, DrawPoint point, const char* bytes, int length);
    // The extent of a label text; when a clip rectangle is given and the
    // record has a device, the text is also painted inside it (its top at
    // the top of the rectangle) and cut off at its edges.
    virtual void DrawTextClipped(DrawExtent& out, DeviceKey key, int font, const char16_t* text, int length, const DrawRect* clip);
    // How many leading characters of the text fit into the width.
    virtual int FitText(DeviceKey key, int font, const char16_t* text, int length, std::int32_t width);
    // The same, and the text is cut to them (a zero written behind the
    // last one kept when the text was longer).
    virtual int FitTextShrink(DeviceKey key, int font, char16_t* text, int& length, std::int32_t width);

    // ---- Lines, boxes and graphics ------------------------------------------------
    virtual void MoveTo(DeviceKey key, DrawPoint point);
    virtual void LineTo(DeviceKey key, DrawPoint point);
    // A rule from its left end on the baseline with the extent's height,
    // depth and width: filled with the pen colour in mode 0, outlined with
    // the pen otherwise.
    virtual void DrawRule(DeviceKey key, DrawPoint point, const DrawExtent& extent, const PenRecord& pen, std::uint32_t flags, int mode);
    // Type 4 fills the box with the colour, every other type frames it.
    virtual void DrawBox(DeviceKey key, DrawPoint point, const DrawExtent& extent, std::int32_t colour, int type);
    // The points are taken from the span alone, so a caller cannot ask for
    // more than it holds. Rectangles: each pair of corners is one (an odd
    // last corner is ignored).
    virtual void DrawRects(DeviceKey key, std::span<const DrawPoint> corners, const PenRecord* pen, std::int32_t brush, int raster);
    // Connected: one line through every point in turn; otherwise each pair
    // of points is a segment of its own (an odd last point is ignored).
    virtual void DrawLines(DeviceKey key, std::span<const DrawPoint> points, const PenRecord* pen, int raster, bool connected);
    virtual void DrawUnderRule(DeviceKey key, DrawPoint point, const DrawExtent& extent);
    // A stretchy glyph (fences U+E080-U+E096, U+E099-U+E0A0, the radical
    // U+E0A1, multiple integrals) through the view: Measure adjusts the
    // box (in: the span asked for and the width so far), Draw draws it in
    // the box at the baseline point. False when the view has none.
    virtual bool MeasureStretchy(DeviceKey key, int font, char16_t code, DrawExtent& box);
    virtual bool DrawStretchy(DeviceKey key, int font, char16_t code, DrawPoint point, const DrawExtent& box);
    virtual void FillRange(DeviceKey key, DrawPoint from, DrawPoint to);
    virtual void InvertRange(DeviceKey key, DrawPoint from, DrawPoint to);
    // Stores the application's drawing mode (the application-wide flag).
    virtual void SetGlobalMode(std::uint8_t value);

    // ---- Caret and pointer ----------------------------------------------------------
    virtual void CreateCaret(EditController* controller, const DrawRect& box, bool mathematics);
    virtual void ShowCaretAt(EditController* controller, DrawPoint point);
    virtual void HideCaret(EditController* controller);
    virtual void CaretSize(DrawPoint& out, EditController* controller);
    virtual std::int32_t SetPointerShape(EditController* controller, std::int32_t shape);
    // The caret box drawn by inversion, with a nesting counter: the box is
    // on the device while the counter is above 0. Save sets the box from
    // its top-left point and size (a height of 0 takes the rounded scale
    // less one); restore counts up and draws the box when it comes from 0;
    // hide counts down and takes the box off when it reaches 0.
    virtual void SaveCaretBox(DeviceKey key, DrawPoint point, DrawPoint size);
    virtual void RestoreCaret(DeviceKey key);
    virtual void HideCaretNested(DeviceKey key);
    virtual bool CaretHidden(EditController* controller);
    virtual void SetCaretHidden(EditController* controller, std::int32_t count);
    virtual void KillBlinkTimer();

private:
    DeviceMetricsList* Record(DeviceKey key) const;
    lwp::DeviceContext* Device(DeviceKey key) const;
    std::int32_t MeasuredMetric(DeviceMetricsList& record, int font, int id);

    CLumenwriteView* view;
    std::uint8_t ownsView = 0;
};
