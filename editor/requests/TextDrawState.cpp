/*
 * Turns a request for a text style (mode, size kind, colour class) into a colour and a font
 * selected on the device, using the document's tag properties. A part's tags are pushed into the
 * tag context the state opened; ApplyTextProps reads from there and remembers mode, class and
 * size, and RealizeFont rebuilds the same font from those remembered values when the state is
 * dirty or the device changed. The dirty mark links the two: whoever alters the tags or borrows
 * the device's font sets it, and a font selection clears it. Measuring and drawing calls go
 * through RealizeFont first where they depend on the font. Store, facade and device may each be
 * null.
 */
#include "TextDrawState.h"

#include <string>

#include "TagPropertyIds.h"

namespace {

using namespace TagProp;

// Mode 4 reads the spacing font's ids, mode 2 those of the mathematics, any other mode the tag's
// own text. The four helpers must split the modes alike, or one font would mix attributes of two
// element kinds.
int FaceId(int mode) { return mode == 4 ? kSpacingFace : mode == 2 ? kSecondFace : kFace; }
int SizeId(int mode) { return mode == 4 ? kSpacingSize : mode == 2 ? kSecondSize : kSize; }
int SlantId(int mode) { return mode == 4 ? kSpacingSlant : mode == 2 ? kSecondSlant : kSlant; }
int WeightId(int mode) { return mode == 4 ? kSpacingWeight : mode == 2 ? kSecondWeight : kWeight; }

// The colour class is chosen apart from the mode: classes 3 to 5 are the three colours of
// mathematics, and an unknown class falls back to the text colour.
int ColourId(int colourClass)
{
    switch (colourClass) {
    case 2: return kSpacingTextColour;
    case 3: return kMathColour;
    case 4: return kMathColour2;
    case 5: return kMathColour3;
    default: return kTextColour;
    }
}

// Percentage of the size for size kinds 3-6; 0 for the kinds at full size.
int PercentId(int sizeKind) { return sizeKind >= 3 && sizeKind <= 6 ? kFirstSizePercent + (sizeKind - 3) : 0; }

}  // namespace

TagProperties::~TagProperties() = default;
TaggedPart::~TaggedPart() = default;

TextDrawState::TextDrawState(TagProperties* tags, DrawFacade* facade, DeviceKey key, PrintDevice* device)
    : key(key), tags(tags), facade(facade), device(device)
{
    // Without a store the context stays 0, which the destructor takes as nothing to release.
    if (tags) context = tags->OpenContext();
}

TextDrawState::~TextDrawState()
{
    if (tags && context) tags->ReleaseContextEntry(context);
}

// The part writes its tags between the begin and end calls and finds the context through the state
// it is handed. Without a part the update still runs, with nothing pushed.
void TextDrawState::PushPartTags()
{
    if (!tags) return;
    tags->BeginContextUpdate(context);
    if (part) part->ApplyTags(*this);
    tags->EndContextUpdate(context);
}

void TextDrawState::SetPart(TaggedPart* newPart)
{
    // The same part again is a no-op, so tags changed inside it need SetDirty(true) to be pushed
    // anew.
    if (newPart == part) return;
    part = newPart;
    PushPartTags();
    // The remembered values belong to the old part's tags. Size 0 makes RealizeFont use 12 until
    // ApplyTextProps sets a real size.
    mode = colourClass = size = 0;
    dirty = 1;
}

// With reload false the tags in the context stay as they are and just the font and colour are
// selected again; with true the part's tags are pushed again as well.
void TextDrawState::SetDirty(bool reload)
{
    dirty = 1;
    if (reload) PushPartTags();
}

void TextDrawState::ClearAfterCaretMove()
{
    flags = 0;
    pendingTag.reset();
}

// Two steps: the property itself, for the tag or the tags in force, then the fallback id from the
// document-wide entry. A fallback of 0 means no second step. A value of 0 that was found counts as
// found here, and callers set their own value when the result is false.
bool TextDrawState::ReadInt(int id, int fallback, const TagRef* tag, bool useDefaults, std::int32_t& out)
{
    if (!tags) return false;
    if (tags->GetIntForContext(context, id, out, tag, useDefaults ? TagProperties::kReadDefault : 0)) return true;
    return fallback != 0 && tags->GetIntForContext(context, fallback, out, nullptr, TagProperties::kReadDefault);
}

// An empty face counts as missing. The last resort is the document-wide face of the tag's own
// text, also for mathematics and spacing.
void TextDrawState::ReadFace(int forMode, const TagRef* tag, bool useDefaults, TextString& out)
{
    out.Empty();
    if (!tags) return;
    if (tags->GetTextForContext(context, FaceId(forMode), out, tag, useDefaults ? TagProperties::kReadDefault : 0) && !out.IsEmpty())
        return;
    out.Empty();
    tags->GetTextForContext(context, kFace, out, nullptr, TagProperties::kReadDefault);
}

void TextDrawState::SetColour(int forClass, const TagRef* tag, bool useDefaults)
{
    std::int32_t colour = 0;
    if (!ReadInt(ColourId(forClass), kTextColour, tag, useDefaults, colour)) colour = 0;
    if (facade) facade->SetTextColour(key, colour);
}

// Works in three steps: colour, size, then the font if something differs. The remembered values
// are compared before they are replaced, so the order matters.
std::int32_t TextDrawState::ApplyTextProps(int newMode, int sizeKind, int newClass, const TagRef* tag, bool useDefaults)
{
    if (newClass != colourClass || dirty || useDefaults) {
        SetColour(newClass, tag, useDefaults);
        colourClass = static_cast<std::int16_t>(newClass);
    }

    // Unlike in ReadInt, a size of 0 counts as not given; the document-wide size of the tag's own
    // text then stands in, whatever the mode.
    std::int32_t newSize = 0;
    if (!tags || !tags->GetIntForContext(context, SizeId(newMode), newSize, tag, useDefaults ? TagProperties::kReadDefault : 0) ||
        newSize == 0) {
        newSize = 0;
        ReadInt(kSize, 0, nullptr, true, newSize);
    }

    // Size kind 3 reads id 5660 and size kind 6 reads 5663. The percentage is skipped when
    // defaults are asked for.
    const int percentId = PercentId(sizeKind);
    if (percentId && !useDefaults && tags) {
        // No fallback: without a percentage the size stays whole.
        std::int32_t percent = 0;
        // A size of 12 at 70 percent gives 840 / 100 = 8, rounded down. The product is formed in
        // 64 bits so that it cannot overflow.
        if (tags->GetIntForContext(context, percentId, percent, tag, 0))
            newSize = static_cast<std::int32_t>(static_cast<std::int64_t>(percent) * newSize / 100);
    }

    // This test sees mode and size alone. A changed face, weight or slant under the same mode
    // takes effect after SetDirty or SetPart.
    if (newMode == mode && newSize == size && !dirty && !useDefaults) return newSize;

    TextString face;
    // When just the size changed, slant and weight go to SelectFont as -1 and the face stays
    // empty, which saves reading their properties.
    std::int32_t slant = -1;
    std::int32_t weight = -1;
    if (newMode != mode || dirty || useDefaults) {
        slant = 0;
        weight = 0;
        if (!tags || !tags->GetIntForContext(context, SlantId(newMode), slant, tag, useDefaults ? TagProperties::kReadDefault : 0) ||
            slant == 0) {
            slant = 0;
            ReadInt(kSlant, 0, nullptr, true, slant);
        }
        if (!tags || !tags->GetIntForContext(context, WeightId(newMode), weight, tag, useDefaults ? TagProperties::kReadDefault : 0) ||
            weight == 0) {
            weight = 0;
            ReadInt(kWeight, 0, nullptr, true, weight);
        }
        ReadFace(newMode, tag, useDefaults, face);
    }
    if (facade) font = facade->SelectFont(key, face.c_str(), slant, weight, newSize);
    size = static_cast<std::int16_t>(newSize);
    mode = static_cast<std::int16_t>(newMode);
    dirty = 0;
    return newSize;
}

// Repeats the selection from the remembered mode, class and size, without a tag. A missing slant
// or weight falls back to the document's own text, then to 0.
void TextDrawState::RealizeFont()
{
    // SetCurrentKey is asked every time: it also tells of a device change.
    const bool deviceChanged = facade && facade->SetCurrentKey(key);
    if (!dirty && !deviceChanged) return;
    SetColour(colourClass, nullptr, false);
    std::int32_t slant = 0, weight = 0;
    if (!ReadInt(SlantId(mode), kSlant, nullptr, false, slant)) slant = 0;
    if (!ReadInt(WeightId(mode), kWeight, nullptr, false, weight)) weight = 0;
    TextString face;
    ReadFace(mode, nullptr, false, face);
    if (facade) font = facade->SelectFont(key, face.c_str(), slant, weight, size == 0 ? 12 : size);
    dirty = 0;
}

// The first RealizeFont makes the device and the state's font current, the second one puts them
// back after the slanted font was selected. If no slanted font could be had (0), the caller gets
// the state's own.
int TextDrawState::SlantedFont()
{
    RealizeFont();
    if (!facade) return font;
    const int slanted = facade->SelectFont(key, "", 1, -1, size == 0 ? 12 : size);
    // Back to the state's own font, so that the request of the caller survives.
    dirty = 1;
    RealizeFont();
    return slanted ? slanted : font;
}

int TextDrawState::MathLetterFont()
{
    RealizeFont();
    // The mode decides which slant is asked for: in mode 2 it is the slant of the mathematics
    // (5640), not that of the text.
    if (tags && tags->GivenByTagInForce(context, SlantId(mode))) return font;
    return SlantedFont();
}

int TextDrawState::TypewriterFont()
{
    RealizeFont();
    if (!facade) return font;
    // The face's name is mapped to the installed monospace face.
    const int typewriter = facade->SelectFont(key, "Courier New", -1, -1, size == 0 ? 12 : size);
    dirty = 1;
    RealizeFont();
    return typewriter ? typewriter : font;
}

void TextDrawState::DrawUnderline(DrawPoint point, std::int32_t width)
{
    if (!facade) return;
    if (dirty) RealizeFont();
    const std::int32_t y = point.y + facade->ScaleRounded(key);
    const DrawPoint line[2] = {{point.x, y}, {point.x + width, y}};
    const PenRecord pen{1, 0, facade->DefaultColour()};
    facade->DrawLines(key, line, &pen, 0, true);
}

void TextDrawState::DrawBreakMark(DrawPoint point, std::int32_t width)
{
    if (!facade || width <= 0) return;
    constexpr std::int32_t kGrey = 0x808080;
    constexpr int kFilled = 0;
    DrawExtent rule;
    rule.height = 1;
    rule.width = width;
    facade->DrawRule(key, point, rule, PenRecord{1, 0, kGrey}, 0, kFilled);
}

// A suppressed line feed measures zero; DrawChar makes the same test, so what is measured matches
// what is drawn.
int TextDrawState::CharExtent(char16_t code, DrawExtent& out)
{
    out = {};
    if (code == 10 && device && device->SuppressesLineBreaks()) return 0;
    if (!facade) return 0;
    RealizeFont();
    return facade->CharExtent(key, font, code, out);
}

void TextDrawState::DrawChar(DrawPoint point, char16_t code)
{
    if (code == 10 && device && device->SuppressesLineBreaks()) return;
    if (!facade) return;
    RealizeFont();
    facade->DrawCharAt(key, font, point, code);
}

std::uint32_t TextDrawState::DeviceDisplayFlags()
{
    if (!facade) return 0;
    RealizeFont();
    std::uint32_t value = 0;
    facade->DeviceFlags(key, true, value);
    return value;
}

void TextDrawState::LineExtent(DrawExtent& out, bool withExtra)
{
    out = {};
    if (!facade || (device && device->NoLineBoxes())) return;
    RealizeFont();
    facade->LineExtent(out, key, font, withExtra);
}

void TextDrawState::UnitBox(DrawPoint& out)
{
    out = {};
    if (!facade || (device && device->NoBoxes())) return;
    const std::int32_t v = facade->DeviceToPoints(key, 0x10000);
    out = {v, v};
}

// The page's margin in device units. If the device keeps margins of its own, the result is the
// device's margin plus what the tags add to the default: tags 100, device 60, default 80 give 100
// + 60 - 80 = 80.
std::int32_t TextDrawState::PageMarginOffset(bool bottom)
{
    if (!facade) return 0;
    const int id = bottom ? kBottomMargin : kTopMargin;
    std::int32_t value = 0;
    ReadInt(id, 0, nullptr, false, value);
    std::int32_t offset = facade->ScaleToDevice(key, value);
    if (device && device->KeepsMargins()) {
        const std::int32_t count = device->PageCount();
        const std::optional<std::int32_t> margin = bottom ? device->BottomMargin(count) : device->TopMargin(count);
        std::int32_t byDefault = 0;
        if (tags) tags->GetDefaultInt(id, byDefault, 0);
        offset += margin.value_or(0) - facade->ScaleToDevice(key, byDefault);
    }
    return offset;
}

// Without a device the state draws for the screen.
bool TextDrawState::IsScreen() { return !device || !device->IsPageDevice(); }
bool TextDrawState::IsPrintDevice() { return facade && facade->IsPrintDevice(key); }
bool TextDrawState::PlaceText(std::int32_t a, const TextString& text) { return device && device->PlaceText(a, text); }
bool TextDrawState::HasOverlay() { return device && device->HasOverlay(); }
bool TextDrawState::HasSecondOverlay() { return device && device->HasSecondOverlay(); }

std::int32_t TextDrawState::TagProperty(int id, const TextString& name) { return tags ? tags->PropertyByName(context, id, name) : 0; }

bool TextDrawState::TagPropertyOut(int id, const TextString& name, TextString& out)
{
    return tags && tags->PropertyByNameOut(context, id, name, out);
}

bool TextDrawState::TestTagProperty(int id, const void* object)
{
    // A device without boxes or line boxes answers these ids itself, before the store is asked.
    if ((id == 2 || id == 3) && device && device->NoBoxes()) return true;
    if (id == 6 && device && device->NoLineBoxes()) return true;
    return tags && tags->TestProperty(context, id, object);
}

// The extent goes to out, while the return value is the facade's own result of the drawing.
std::int32_t TextDrawState::DrawStyledText(DrawExtent& out, DrawPoint point, const char16_t* text, int length)
{
    out = {};
    if (!facade) return 0;
    std::int32_t styleFlag = 0;
    ReadInt(kStyleFlag, 0, nullptr, false, styleFlag);
    RealizeFont();
    facade->TextExtent(out, key, font, text, length);
    return facade->DrawStyledText(key, font, point, text, length, styleFlag);
}
