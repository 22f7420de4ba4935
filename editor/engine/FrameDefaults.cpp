/*
 * Turns the default frame settings into placement letters or alignment bits. FormatPlacement and
 * LoadAlignment first refill the record through the installed loader, while FloatLetters works on
 * the record as it stands.
 */
#include "FrameDefaults.h"

namespace {

FrameDefaults::Loader& TheLoader()
{
    static FrameDefaults::Loader loader;
    return loader;
}

}  // namespace

void FrameDefaults::SetLoader(Loader loader) { TheLoader() = std::move(loader); }

bool FrameDefaults::Load(const DocumentSlots* document)
{
    // Without a loader the record keeps its values and counts as not from the document.
    fromDocument_ = TheLoader() ? TheLoader()(*this, document) : false;
    return fromDocument_;
}

void FrameDefaults::FormatPlacement(const DocumentSlots* document, int kind, TextString& out)
{
    // Leaves before loading, so other kinds change neither the text nor the record.
    if (kind != 1 && kind != 2) return;
    Load(document);
    std::string text;
    if (kind == 1) {
        text = "f";
        if (verticalPlacement == 1) text += "bc";
        else if (verticalPlacement == 2) text += "c";
        else if (verticalPlacement == 3) text += "b";
        if (plotFlag1) text += "s";
        if (fromDocument_) text += "D";
    } else {
        text = FloatLetters().c_str();
    }
    out = TextString(text.c_str());
}

int FrameDefaults::LoadAlignment(const DocumentSlots* document)
{
    Load(document);
    // Vertical placement 1 with wrap placement 3 gives 3, then 11 with bit 8, then 27 with 0x10.
    int bits = verticalPlacement == 1 ? 3 : verticalPlacement == 2 ? 2 : verticalPlacement == 3 ? 1 : 0;
    bits |= 8;
    if (plotFlag1) bits |= 0x3000;
    if (wrapPlacement == 1) bits |= 0x20;
    else if (wrapPlacement == 3 || wrapPlacement == 4) bits |= 0x10;
    return bits;
}

TextString FrameDefaults::FloatLetters() const
{
    // The letter order is fixed: float placement 1, here, top and wrap placement 4 give "ihtw".
    std::string text;
    if (floatPlacement == 1) text += "i";
    else if (floatPlacement == 2) text += "d";
    else if (floatPlacement == 3) text += "f";
    if (here) text += "h";
    if (page) text += "p";
    if (top) text += "t";
    if (bottom) text += "b";
    if (wrapPlacement == 1) text += "X";
    else if (wrapPlacement == 3) text += "Xw";
    else if (wrapPlacement == 4) text += "w";
    return TextString(text.c_str());
}
