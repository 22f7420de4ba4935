/*
 * Turns a fraction's bar kind, size form and delimiters into a code and a part style, and computes
 * where its pieces go. Set packs the delimiter pair into one word, which PlaceFraction splits
 * again. PlaceFraction first stacks the two parts about the axis, then, only for codes that
 * PlacesDelimiters accepts, measures the delimiters, shifts the parts right and replaces the
 * extent.
 */
#include "math/FractionLayout.h"

#include <algorithm>

#include "math/MathParts.h"
#include "FontMetricIds.h"

void FractionSettings::Set(std::int32_t newForm, std::int32_t newBarKind, std::uint16_t newCode, std::uint32_t left, std::uint32_t right,
                           std::unique_ptr<DimenValue> newThickness)
{
    form = newForm;
    barKind = newBarKind;
    code = newCode;
    thickness = std::move(newThickness);
    const std::uint32_t l = left & 0xFFFF, r = right & 0xFFFF;
    delimiters = (l != 0 && r != 0) ? (l << 16) | r : 0;
}

std::uint16_t FractionSettings::CodeFor(std::int32_t barKind, std::uint16_t left, std::uint16_t right)
{
    if (barKind == 0 && left == 0xE080 && right == 0xE096) return kFractionBinomial;
    std::uint16_t code = barKind == 0 ? kFractionNoBar : (barKind == 2 ? kFractionThickBar : kFractionBar);
    if (left != 0 && right != 0) {
        if (code == kFractionBar) code = kFractionBarDelimited;
        else if (code == kFractionNoBar) code = kFractionNoBarDelimited;
        else code = kFractionThickDelimited;
    }
    return code;
}

bool FractionSettings::PlacesDelimiters(std::uint16_t code)
{
    return code == kFractionBinomial || code == kFractionBarDelimited || code == kFractionNoBarDelimited || code == kFractionThickDelimited;
}

std::uint16_t FractionSettings::PartStyle(std::uint16_t style) const
{
    const std::int32_t low = style & 0xFF;
    std::int32_t m = style >> 8;
    // The high byte keeps its parity: form 1 maps it to 1 or 2, form 2 to 3 or 4, form 0 leaves
    // it, and zero counts as 3. With form 2 the style 0x0100 becomes 0x0302, because a low byte
    // lacking the bit of value 2 is replaced by 2.
    if (m == 0) m = 3;
    if (form == 1) m = (m & 1) ? 1 : 2;
    else if (form == 2) m = (m & 1) ? 3 : 4;
    const std::int32_t level = (low & 2) ? low : 2;
    return static_cast<std::uint16_t>(m * 256 + level);
}

std::unique_ptr<KeyedRecord> FractionRecord::Clone() const
{
    // The copy starts from the defaults, so a field added to the record must be copied here too.
    auto copy = std::make_unique<FractionRecord>(key);
    copy->extent = extent;
    copy->flags = flags;
    copy->barLength = barLength;
    copy->numX = numX;
    copy->numBase = numBase;
    copy->denomX = denomX;
    copy->denomBase = denomBase;
    copy->leftWidth = leftWidth;
    copy->leftHalf = leftHalf;
    copy->rightWidth = rightWidth;
    copy->rightHalf = rightHalf;
    copy->rightX = rightX;
    return copy;
}

FractionMetrics FractionMetrics::Read(TextDrawState* state)
{
    FractionMetrics m;
    m.axis = mathparts::FontMetric(state, fontmetric::kMathAxis);
    m.gap = mathparts::FontMetric(state, fontmetric::kFractionGap);
    m.numGap = mathparts::FontMetric(state, fontmetric::kFractionNumeratorGap);
    m.denGap = mathparts::FontMetric(state, fontmetric::kFractionDenominatorGap);
    return m;
}

void PlaceFraction(FractionRecord& r, const FractionSettings& settings, const FractionMetrics& metrics, const Extent& num,
                   const Extent& den, DelimiterMeasure measure, void* context)
{
    const std::int32_t g = metrics.gap;
    const std::int32_t w = std::max(num.width, den.width);
    // The narrower part is centred over the wider. With widths 30 and 50 and a gap of 4, denomX is
    // 8, numX 18, the bar 58 long and the whole 66 wide.
    if (num.width < den.width) {
        r.denomX = 2 * g;
        r.numX = 2 * g + (den.width - num.width) / 2;
    } else {
        r.numX = 2 * g;
        r.denomX = 2 * g + (num.width - den.width) / 2;
    }
    r.barLength = w + 2 * g;
    r.numBase = metrics.axis + metrics.numGap + num.depth;
    r.denomBase = metrics.axis - metrics.denGap - den.height;
    r.extent.width = w + 4 * g;
    r.extent.height = r.numBase + num.height;
    r.extent.depth = den.depth - r.denomBase;
    if (!FractionSettings::PlacesDelimiters(settings.code) || measure == nullptr) return;

    // The delimiters cover the fraction's reach above or below the axis,
    // whichever is larger, on both sides of the axis.
    const std::int32_t reach = std::max(r.extent.height - metrics.axis, r.extent.depth + metrics.axis);
    Extent cover{reach, reach, r.extent.width};
    const Extent left = measure(context, static_cast<char16_t>(settings.delimiters >> 16), cover);
    const Extent right = measure(context, static_cast<char16_t>(settings.delimiters & 0xFFFF), cover);
    Extent both;
    Extent::Union(both, left, right);
    Extent::Extend(cover, both);
    r.numX += left.width;
    r.denomX += left.width;
    // The right delimiter starts where the bare fraction ends, moved by the left one's width.
    // barLength and the base heights need no change.
    r.rightX = left.width + w + 4 * g;
    r.leftWidth = left.width;
    r.leftHalf = (left.height + left.depth) / 2;
    r.rightWidth = right.width;
    r.rightHalf = (right.height + right.depth) / 2;
    r.SetExtent(cover, 1);
    // The cover was measured about the axis, the record counts from the baseline. With an axis of
    // 5, 17 each way becomes height 22 and depth 12.
    r.extent.height += metrics.axis;
    r.extent.depth -= metrics.axis;
}
