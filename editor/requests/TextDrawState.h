// TextDrawState: the current text style of one view or print device while
// its document is laid out and painted. Nodes ask it for the style of a
// piece of text by mode, size kind and colour class; it reads the answers
// from the document's tag properties through its tag context and selects a
// font on the device (through the DrawFacade) only when something changed.
#pragma once

#include <cstdint>
#include <memory>

#include "DeviceMetrics.h"
#include "DrawFacade.h"
#include "TextString.h"

struct TagRef;
class TextDrawState;

// What the drawing state needs of the document's tag property store. The
// store derives from it.
class TagProperties {
public:
    // The read's default flag: read the document-wide entry instead of the
    // tags in force.
    static constexpr int kReadDefault = 1;

    virtual ~TagProperties();

    // A new tag context (a handle, 0 when none could be made) and its release.
    virtual int OpenContext() = 0;
    virtual void ReleaseContextEntry(int context) = 0;
    // Around a part's pushing of its tags (PushTagStyle) into a context.
    virtual void BeginContextUpdate(int context) = 0;
    virtual void EndContextUpdate(int context) = 0;
    virtual bool GetIntForContext(int context, int id, std::int32_t& out, const TagRef* tag, int flags) = 0;
    virtual bool GetTextForContext(int context, int id, TextString& out, const TagRef* tag, int flags) = 0;
    virtual bool GetDefaultInt(int id, std::int32_t& out, int flags) = 0;
    // A real-valued property (a scale factor) in force in the context;
    // false when neither the tags in force nor the document give one.
    virtual bool GetFactorForContext(int, int, double&) { return false; }
    // The lookups by name in a context.
    virtual std::int32_t PropertyByName(int context, int id, const TextString& name) = 0;
    virtual bool PropertyByNameOut(int context, int id, const TextString& name, TextString& out) = 0;
    virtual bool TestProperty(int context, int id, const void* object) = 0;
    // Makes a tag's style the innermost of a context while a node that
    // carries the tag is laid out; PopContextStyle undoes it. false: nothing
    // was pushed (a store without a style stack pushes nothing).
    virtual bool PushTagStyle(int, const TagRef&) { return false; }
    // Whether a tag in force in the context gives the property itself (the
    // document's defaults and the property's fallbacks do not count).
    virtual bool GivenByTagInForce(int, int) const { return false; }
    // Of the tags in force in the context, the innermost one named in the
    // list: its index there; -1 when none of them is in force.
    virtual int InnermostTagNamed(int, const char* const*, int) const { return -1; }
    virtual bool PopContextStyle(int) { return false; }
};

// The part of a document whose tags are in force (a document context);
// it pushes its tags into the state's tag context.
class TaggedPart {
public:
    virtual ~TaggedPart();
    virtual void ApplyTags(TextDrawState& state) = 0;
};

class TextDrawState {
public:
    TextDrawState(TagProperties* tags, DrawFacade* facade, DeviceKey key = 0, PrintDevice* device = nullptr);
    ~TextDrawState();
    TextDrawState(const TextDrawState&) = delete;
    TextDrawState& operator=(const TextDrawState&) = delete;

    TagProperties* Tags() const { return tags; }
    int Context() const { return context; }
    DrawFacade* Facade() const { return facade; }
    DeviceKey Key() const { return key; }
    PrintDevice* Device() const { return device; }
    TaggedPart* Part() const { return part; }
    int Font() const { return font; }
    bool IsDirty() const { return dirty != 0; }
    std::uint32_t Flags() const { return flags; }

    void SetPart(TaggedPart* newPart);
    void SetDirty(bool reload);
    // Size in points of the text so selected.
    std::int32_t ApplyTextProps(int mode, int sizeKind, int colourClass, const TagRef* tag, bool useDefaults);
    void RealizeFont();
    // The slanted (italic) form of the font in force, for the letters of
    // mathematics; the state's own font stays selected on the device.
    int SlantedFont();
    // The font of a letter in mathematics: italic, unless a tag in force
    // gives the slant of its mathematics (a bold or roman alphabet sets its
    // letters upright, as TeX does); then the font in force.
    int MathLetterFont();
    // The typewriter (monospace) form of the font in force, for verbatim
    // text; the state's own font stays selected on the device.
    int TypewriterFont();
    void SetFlags(std::uint32_t value) { flags = value; }

    // The tag waiting to be applied; owned (the maker supplies its deleter).
    void SetPendingTag(std::shared_ptr<const TagRef> tag) { pendingTag = std::move(tag); }
    const TagRef* PendingTag() const { return pendingTag.get(); }
    // After the caret moved: the flags are cleared and the pending tag dropped.
    void ClearAfterCaretMove();
    // What the next character typed waits for (the switch to mathematics,
    // a tag chosen before it), taken and put back around a request that
    // only asks about the caret's place.
    struct Typing {
        std::uint32_t flags = 0;
        std::shared_ptr<const TagRef> pendingTag;
    };
    Typing SavedTyping() const { return {flags, pendingTag}; }
    void RestoreTyping(Typing typing)
    {
        flags = typing.flags;
        pendingTag = std::move(typing.pendingTag);
    }

    void DrawUnderline(DrawPoint point, std::int32_t width);
    // The mark of a page break: a thin grey rule across the width, its
    // bottom at the point (device coordinates, y downward).
    void DrawBreakMark(DrawPoint point, std::int32_t width);
    int CharExtent(char16_t code, DrawExtent& out);
    void DrawChar(DrawPoint point, char16_t code);
    std::uint32_t DeviceDisplayFlags();
    void LineExtent(DrawExtent& out, bool withExtra);
    void UnitBox(DrawPoint& out);
    std::int32_t PageMarginOffset(bool bottom);
    bool IsScreen();
    bool IsPrintDevice();
    bool PlaceText(std::int32_t a, const TextString& text);
    bool HasOverlay();
    bool HasSecondOverlay();
    std::int32_t TagProperty(int id, const TextString& name);
    bool TagPropertyOut(int id, const TextString& name, TextString& out);
    bool TestTagProperty(int id, const void* object);
    std::int32_t DrawStyledText(DrawExtent& out, DrawPoint point, const char16_t* text, int length);

private:
    bool ReadInt(int id, int fallback, const TagRef* tag, bool useDefaults, std::int32_t& out);
    void ReadFace(int mode, const TagRef* tag, bool useDefaults, TextString& out);
    void SetColour(int colourClass, const TagRef* tag, bool useDefaults);
    void PushPartTags();

    std::uint32_t flags = 0;
    std::shared_ptr<const TagRef> pendingTag;
    DeviceKey key = 0;
    TagProperties* tags = nullptr;
    int context = 0;
    DrawFacade* facade = nullptr;
    TaggedPart* part = nullptr;
    std::uint8_t dirty = 1;
    int font = 0;
    std::int16_t colourClass = 0;
    std::int16_t mode = 0;
    std::int16_t size = 0;
    PrintDevice* device = nullptr;
};
