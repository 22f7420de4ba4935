/*
 * Keeps a frame's settings as one editable record and reports through the setters' results whether
 * an edit altered anything. Setters compare before storing, except those for the file name and
 * minimum size, while the picture size setters also adjust the crop. Lengths exist in two scales,
 * and the converted flag tells which one the fields hold, so code reading them has to know which
 * scaling call ran last. Captions are handed in and out as copies made for the block's context.
 */
#include "FrameProperties.h"

#include "FrameCaption.h"
#include "ListNode.h"

#include <cstring>
#include <string>

#include "FileSpec.h"

namespace {

// The product is formed in 64 bits so that two 32-bit factors can't overflow it. With a positive
// divisor halves round away from zero, and a zero divisor gives 0.
std::int32_t MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c)
{
    if (c == 0) return 0;
    const std::int64_t p = a * b;
    return static_cast<std::int32_t>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

// value x 144000 / (resolution x 7227), the resolution fixed at 16.
std::int32_t ToTwips(std::int32_t v) { return MulDivRound(v, 144000, 16 * 7227); }
// Rounds to whole units: 1440 twips give 1156.32, stored as 1156, which ToTwips turns back into
// 1440.
std::int32_t FromTwips(std::int32_t v) { return MulDivRound(v, 16 * 7227, 144000); }

}  // namespace

FrameProperties::FrameProperties(void* owner_, std::uint16_t frameClass_, DocumentContext* context_)
    : frameClass(frameClass_), context(context_), owner(owner_)
{}

bool FrameProperties::SetPlacementText(const char* text, const char* defaultText)
{
    std::string wanted = text && *text ? text : (defaultText ? defaultText : "");
    if (wanted.size() > 19) wanted.resize(19);
    // The comparison uses the text after defaulting and cutting to 19 characters. A null text
    // reports a change even when the default is already stored.
    if (!placementText_.empty() && text && placementText_ == wanted) return false;
    placementText_ = wanted;
    return true;
}

bool FrameProperties::SetLabelIfDifferent(const TextString* text)
{
    // Null and empty count as the same label, so clearing an empty one is no change.
    const bool given = text && !text->IsEmpty();
    const bool different = given ? label.str() != text->str() : !label.IsEmpty();
    if (!different) return false;
    label = given ? *text : TextString();
    return true;
}

bool FrameProperties::SetNameIfDifferent(const TextString* text)
{
    const bool different = text ? name.str() != text->str() : !name.IsEmpty();
    if (!different) return false;
    name = text ? *text : TextString();
    return true;
}

void FrameProperties::SetFileName(const TextString* text)
{
    fileBase.reset();
    fileExtension.reset();
    if (!text) return;
    const FileSpec spec(*text);
    const TextString extension = spec.GetExtension().GetText();
    const TextString full = spec.GetText();
    fileExtension = std::make_unique<TextString>(extension);
    // Assumes the extension is the tail of the full text. For "a.eps" with extension "eps" the cut
    // starts at 2, moves to 1 over the dot, and gives "a" and ".eps", which GetFileName joins
    // again.
    int cut = full.GetLength() - extension.GetLength();
    // The extension carries its dot or follows one.
    if (!extension.IsEmpty() && extension[0] != '.' && cut > 0 && full[cut - 1] == '.') {
        --cut;
        *fileExtension = TextString(".") + extension;
    }
    fileBase = std::make_unique<TextString>(full.Left(cut));
}

TextString FrameProperties::GetFileName() const
{
    TextString out = fileBase ? *fileBase : TextString();
    if (fileExtension) out += *fileExtension;
    return out;
}

void FrameProperties::SetMinSize(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    // Absolute differences, so the edges may come in either order.
    minWidth = right > left ? right - left : left - right;
    minHeight = top > bottom ? top - bottom : bottom - top;
}

bool FrameProperties::SetCrop(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    const bool changed = left != cropLeft || top != cropTop || right != cropRight || bottom != cropBottom;
    cropLeft = left;
    cropTop = top;
    cropRight = right;
    cropBottom = bottom;
    return changed;
}

// The picture's size along one axis changes; the crop span (far edge minus
// near edge, 16.16 fractions of the whole picture) is rescaled so the same
// part stays shown, moving the far edge. True when the span changed.
static bool RescaleCropSpan(std::int32_t& size, std::int32_t& farEdge, std::int32_t nearEdge, std::int32_t newSize)
{
    const std::int32_t d = farEdge - nearEdge;
    if (d == 0) {
        size = newSize;
        return false;
    }
    // The full size follows from the visible part: size 1000 with span 0x8000 means 2000, so a new
    // size of 500 gives span 0x4000. If the full size comes out 0, the span stays as it was.
    const std::int32_t full = MulDivRound(size, 0x10000, d);
    const std::int32_t f = full ? MulDivRound(newSize, 0x10000, full) : d;
    size = newSize;
    farEdge += f - d;
    return f != d;
}

bool FrameProperties::SetPictureWidth(std::int32_t w) { return RescaleCropSpan(pictureWidth, cropRight, cropLeft, w); }

// Top is the far edge here, since the vertical fractions grow upwards from the bottom.
bool FrameProperties::SetPictureHeight(std::int32_t h) { return RescaleCropSpan(pictureHeight, cropTop, cropBottom, h); }

void FrameProperties::ScalePointsToTwips()
{
    // Guards against scaling twice. A new length field must join the lists of both functions; the
    // crop stays out because it holds fractions.
    if (converted) return;
    for (std::int32_t* v : {&width, &height, &depth, &pictureWidth, &pictureHeight, &naturalWidth, &naturalHeight, &minWidth, &minHeight,
                            &maxWidth, &maxHeight})
        *v = ToTwips(*v);
    unit = unit == 0 ? 1 : (unit == 1 || unit == 2) ? 2 : unit == 3 ? 3 : 4;
    converted = 1;
}

void FrameProperties::ScaleTwipsToPoints()
{
    if (!converted) return;
    for (std::int32_t* v : {&width, &height, &depth, &pictureWidth, &pictureHeight, &naturalWidth, &naturalHeight, &minWidth, &minHeight,
                            &maxWidth, &maxHeight})
        *v = FromTwips(*v);
    // Units 1 and 2 were merged into 2 on the way out, so both return as 1.
    unit = unit == 1 ? 0 : unit == 2 ? 1 : unit == 3 ? 3 : 4;
    converted = 0;
}

// Defined here, where FrameCaption is complete, as the unique_ptr members need that to delete it.
FrameProperties::~FrameProperties() = default;

FrameCaption* FrameProperties::CaptionAt(bool above) const { return above ? captionAbove.get() : captionBelow.get(); }

std::unique_ptr<ListNode> FrameProperties::CaptionCall(bool above, bool shortList) const
{
    const FrameCaption* caption = CaptionAt(above);
    return caption ? caption->CloneList(shortList, context) : nullptr;
}

void FrameProperties::SetCaption(const ListNode* source, bool above, bool shortList)
{
    std::unique_ptr<FrameCaption>& caption = above ? captionAbove : captionBelow;
    if (source) {
        if (!caption) caption = std::make_unique<FrameCaption>();
        caption->SetList(shortList, source, context);
        return;
    }
    if (!caption) return;
    caption->SetList(shortList, nullptr, context);
    // Dropping the caption invalidates pointers obtained earlier from CaptionAt.
    if (caption->IsEmpty(true)) caption.reset();
}
