/*
 * Keeps one direction of a picture consistent while its scale, visible length or crop changes. The
 * stored state is the crop window, as two fractions, and full, the shown length of the uncropped
 * picture; visible length, ratio and percentage are worked out from these when asked for. A setter
 * turns the given value into a candidate, compares it with maximum and minimum and reports what
 * happened as bits. The linked setters try both axes on copies first. Init has to come first,
 * since later steps divide by natural and full.
 */
#include "PictureAxis.h"

#include "DateStamp.h"

void PictureAxis::Init(std::int32_t naturalLength, std::int32_t maximumLength, std::int32_t minimumLength, std::int32_t windowStart,
                       std::int32_t windowEnd, std::int32_t visible)
{
    natural = naturalLength;
    maximum = maximumLength;
    minimum = minimumLength;
    cropStart = windowStart;
    cropEnd = windowEnd;
    // The visible length divided by the window's share gives the whole: 3000 twips through a
    // window of 32768 makes 6000. An empty window has no share to divide by.
    full = cropEnd == cropStart ? maximum : MulDivRound(visible, kWhole, Window());
    // Ratio and Percentage divide by natural, so it must not stay 0; with full in its place the
    // picture counts as 100 per cent.
    if (natural == 0) natural = full;
}

std::int32_t PictureAxis::Visible() const { return MulDivRound(Window(), full, kWhole); }
std::int32_t PictureAxis::Ratio() const { return MulDivRound(full, kWhole, natural); }
std::int32_t PictureAxis::Percentage() const { return MulDivRound(full, 100, natural); }

std::uint16_t PictureAxis::SetScale(std::int32_t& ratio)
{
    const std::int32_t window = Window();
    std::int32_t length = MulDivRound(natural, ratio, kWhole);
    const std::int32_t visible = MulDivRound(length, window, kWhole);
    std::uint16_t result = 0;
    // With a window of at most the whole, full is the larger length and meets the maximum, while
    // the visible part meets the minimum. A minimum of 300 seen through a window of 16384 needs a
    // full length of 1200.
    if (window <= kWhole) {
        if (length > maximum) {
            length = maximum;
            result = kHitMaximum;
        } else if (visible < minimum) {
            length = MulDivRound(minimum, kWhole, window);
            result = kHitMinimum;
        }
    } else {
        // A window wider than the picture: the visible length is the larger.
        if (visible > maximum) {
            length = MulDivRound(maximum, kWhole, window);
            result = kHitMaximum;
        } else if (length < minimum) {
            length = minimum;
            result = kHitMinimum;
        }
    }
    full = length;
    if (result != 0) ratio = Ratio();
    return result;
}

std::uint16_t PictureAxis::SetVisible(std::int32_t& length)
{
    const std::int32_t window = Window();
    const std::int32_t whole = MulDivRound(length, kWhole, window);
    std::uint16_t result = 0;
    if (window <= kWhole) {
        if (whole > maximum) {
            result = kHitMaximum;
            length = MulDivRound(maximum, window, kWhole);
        } else if (length < minimum) {
            result = kHitMinimum;
            length = minimum;
        }
    } else {
        if (length > maximum) {
            result = kHitMaximum;
            length = maximum;
        } else if (whole < minimum) {
            result = kHitMinimum;
            length = MulDivRound(minimum, window, kWhole);
        }
    }
    full = MulDivRound(length, kWhole, window);
    return result;
}

std::uint16_t PictureAxis::SetCropStart(std::int32_t amount)
{
    std::uint16_t result = 0;
    // The cut becomes a fraction of the shown length: 500 of 2000 is 16384. A negative amount
    // gives a negative start, which widens the window beyond the picture.
    std::int32_t start = MulDivRound(amount, kWhole, full);
    if (start > kWhole) {
        start = kWhole;
        result = kHitMaximum;
    }
    cropStart = start;
    const std::int32_t visible = MulDivRound(full, cropEnd - start, kWhole);
    if (visible < minimum) {
        cropEnd = cropStart + MulDivRound(minimum, kWhole, full);
        result = kMovedEnd;
    } else if (visible > maximum) {
        cropEnd = cropStart + MulDivRound(maximum, kWhole, full);
        result = kMovedStart;
    }
    return result;
}

std::uint16_t PictureAxis::SetCropEnd(std::int32_t amount)
{
    std::uint16_t result = 0;
    std::int32_t end = kWhole - MulDivRound(amount, kWhole, full);
    if (end < 0) {
        end = 0;
        result = kHitMinimum;
    }
    cropEnd = end;
    const std::int32_t visible = MulDivRound(full, end - cropStart, kWhole);
    if (visible < minimum) {
        cropStart = cropEnd - MulDivRound(minimum, kWhole, full);
        result |= kMovedStart;
    } else if (visible > maximum) {
        cropStart = cropEnd - MulDivRound(maximum, kWhole, full);
        result |= kMovedEnd;
    }
    return result;
}

std::uint16_t PictureAxis::SetCropWindow(std::int32_t length, int mode)
{
    const std::int32_t window = MulDivRound(length, kWhole, full);
    // excess is what the window must lose, negative when it grows. From 0 to 65536, a length of
    // half of full leaves 32768 to 65536 in mode 1, 0 to 32768 in mode 2 and 16384 to 49152 in
    // mode 3; full stays as it was.
    const std::int32_t excess = Window() - window;
    if (mode == 2) {
        cropEnd = cropStart + window;
    } else if (mode == 1) {
        cropStart += excess;
    } else if (mode == 3) {
        cropStart += excess >> 1;
        cropEnd = cropStart + window;
    }
    return 0;
}

std::uint16_t PictureAxis::ResetToNatural()
{
    // Uncropping first makes the visible and the full length equal, so one length is checked
    // against both limits.
    Uncrop();
    std::uint16_t result = 0;
    full = natural;
    if (natural > maximum) {
        full = maximum;
        result = kHitMaximum;
    } else if (natural < minimum) {
        full = minimum;
        result = kHitMinimum;
    }
    return result;
}

void PictureAxis::Uncrop()
{
    cropStart = 0;
    cropEnd = kWhole;
}

int PictureAxis::CompareScales(const PictureAxis& other) const
{
    const std::int32_t difference = Ratio() - other.Ratio();
    if (difference > 256) return 2;
    if (-difference > 256) return 1;
    return 0;
}

bool PictureAxis::IsNaturalScale(bool exact) const
{
    // exact looks at the rounded whole per cent, so 996 of 1000 still passes as 100; the other
    // test allows a ratio off by up to 256, which 996 of 1000 misses at 65274.
    if (exact) return Percentage() == 100;
    const std::int32_t difference = Ratio() - kWhole;
    return difference <= 256 && difference >= -256;
}

std::uint16_t PictureAxis::SetVisibleLinked(std::int32_t& length, PictureAxis& other)
{
    PictureAxis mine = *this;
    PictureAxis theirs = other;
    const std::uint16_t own = mine.SetVisible(length);
    std::int32_t ratio = mine.Ratio();
    const std::uint16_t linked = theirs.SetScale(ratio);
    // The other axis limited the ratio: this one must take the limited ratio
    // too, or neither changes.
    if (linked == 0 || mine.SetScale(ratio) == 0) {
        *this = mine;
        other = theirs;
    }
    const std::uint16_t result = own | linked;
    // Read from this axis after the decision, so a refused change hands back the length still in
    // force.
    if (result != 0) length = Visible();
    return result;
}

std::uint16_t PictureAxis::SetScaleLinked(std::int32_t& ratio, PictureAxis& other)
{
    std::int32_t length = MulDivRound(MulDivRound(natural, ratio, kWhole), Window(), kWhole);
    std::uint16_t result = SetVisibleLinked(length, other);
    if (CompareScales(other) != 0) result |= kScalesDiffer;
    if (result != 0) ratio = Ratio();
    return result;
}
