/*
 * Compares, folds and widens wide text, and reads lists of strings from a module's resources. The
 * four comparisons share one loop and differ only in the limit and the fold they hand to it.
 */
#include "RegTextHelpers.h"

#include <cstring>

namespace {

// A null text compares as an empty one. The closing zero takes part in the comparison: "ab"
// against "abc" gives -1 at index 2, where 0 meets c.
template <typename Fold> int CompareUnits(const lwp::WideChar* a, const lwp::WideChar* b, std::size_t n, Fold fold)
{
    static const lwp::WideChar kEmpty[1] = {0};
    if (!a) a = kEmpty;
    if (!b) b = kEmpty;
    for (std::size_t i = 0; i < n; ++i) {
        const lwp::WideChar x = fold(a[i]);
        const lwp::WideChar y = fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
    return 0;
}

lwp::WideChar Same(lwp::WideChar unit) { return unit; }

}  // namespace

int WideTextCompare(const lwp::WideChar* a, const lwp::WideChar* b) { return CompareUnits(a, b, SIZE_MAX, Same); }

int WideTextCompareN(const lwp::WideChar* a, const lwp::WideChar* b, std::size_t n) { return CompareUnits(a, b, n, Same); }

int WideTextCompareNoCase(const lwp::WideChar* a, const lwp::WideChar* b) { return CompareUnits(a, b, SIZE_MAX, WideToUpper); }

int WideTextCompareNoCaseN(const lwp::WideChar* a, const lwp::WideChar* b, std::size_t n) { return CompareUnits(a, b, n, WideToUpper); }

lwp::WideChar WideToUpper(lwp::WideChar unit)
{
    // Small letters in these ranges lie 32 above their capitals: 228 becomes 196. 247 is left out
    // and stays as it is, and 255 has its capital at 376, which the offset cannot reach.
    if ((unit >= u'a' && unit <= u'z') || (unit >= 224 && unit <= 246) || (unit >= 248 && unit <= 254))
        return static_cast<lwp::WideChar>(unit - 32);
    if (unit == 255) return 376;
    if (unit == 378) return 377;
    return unit;
}

lwp::WideChar WideToLower(lwp::WideChar unit)
{
    if ((unit >= u'A' && unit <= u'Z') || (unit >= 192 && unit <= 214) || (unit >= 216 && unit <= 222))
        return static_cast<lwp::WideChar>(unit + 32);
    if (unit == 376) return 255;
    if (unit == 377) return 378;
    return unit;
}

std::size_t WidenText(lwp::WideChar* target, std::size_t targetSize, const char* source)
{
    if (!target || targetSize == 0) return 0;
    std::size_t count = 0;
    // One unit is kept for the closing zero: a target of 4 takes "abc" from "abcdef" and the
    // answer is 3. The cast keeps bytes above 127 from turning negative.
    if (source)
        for (; count + 1 < targetSize && source[count]; ++count) target[count] = static_cast<unsigned char>(source[count]);
    target[count] = 0;
    return count;
}

bool LoadStringList(lwp::ModuleHandle module, std::uint32_t id, std::size_t maxCount, std::vector<std::string>& strings)
{
    strings.clear();
    if (!module) return false;
    const lwp::ResourceHandle found = lwp::FindResource(module, id, lwp::kResTypeRcData);
    if (!found) return false;
    const unsigned char* bytes = lwp::LockResource(lwp::LoadResource(module, found));
    const std::size_t size = lwp::SizeofResource(module, found);
    if (!bytes && size) return false;
    const char* text = reinterpret_cast<const char*>(bytes);
    std::size_t start = 0;
    while (start < size && strings.size() < maxCount) {
        // An empty string ends the list. The search stops at the end of the resource, so a last
        // string without its closing zero is still taken.
        const std::size_t n = strnlen(text + start, size - start);
        if (n == 0) break;
        strings.emplace_back(text + start, n);
        start += n + 1;
    }
    return true;
}
