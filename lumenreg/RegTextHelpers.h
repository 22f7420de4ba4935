// Text helpers of the library: 16-bit text comparison and case folding,
// widening of byte text, and string lists from a data resource.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/WideString.h"
#include "platform/res/Resources.h"

// Compare zero-terminated 16-bit texts unit by unit: -1, 0 or 1 (a null
// text is empty). The bounded forms look at most at n units.
int WideTextCompare(const lwp::WideChar* a, const lwp::WideChar* b);
int WideTextCompareN(const lwp::WideChar* a, const lwp::WideChar* b, std::size_t n);
int WideTextCompareNoCase(const lwp::WideChar* a, const lwp::WideChar* b);
int WideTextCompareNoCaseN(const lwp::WideChar* a, const lwp::WideChar* b, std::size_t n);

// Case folding of the Latin-1 letters and of the three Latin Extended-A
// pairs that 8-bit code pages hold (ÿ/Ÿ, ź/Ź).
lwp::WideChar WideToUpper(lwp::WideChar unit);
lwp::WideChar WideToLower(lwp::WideChar unit);

// Copies the bytes of a zero-terminated text into 16-bit units, at most
// targetSize - 1 of them, and ends with a zero unit; returns the count.
std::size_t WidenText(lwp::WideChar* target, std::size_t targetSize, const char* source);

// The zero-separated strings (at most maxCount, up to the first empty one)
// of the data resource id of a module; false when there is no such
// resource.
bool LoadStringList(lwp::ModuleHandle module, std::uint32_t id, std::size_t maxCount, std::vector<std::string>& strings);
