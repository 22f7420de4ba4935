// Code pages: multibyte text to UTF-16 and back, lead bytes, and the ANSI
// code page of the process (a setting: 1252 unless LW_ANSI_CODEPAGE names
// another valid code page, or the program sets one).
//
// Code pages are Windows numbers: 874 and 1250-1258 (single byte), 932,
// 936, 949, 950 and 1361 (double byte), 65001 (UTF-8), and whatever other
// number ICU knows as "windows-N", "cpN" or "ibm-N".
#pragma once

#include <cstdint>

namespace lwp {

constexpr unsigned kCodePageAnsi = 0;  // stands for the ANSI code page
constexpr unsigned kCodePageUtf8 = 65001;
constexpr unsigned kDefaultAnsiCodePage = 1252;

// The ANSI code page in force.
unsigned GetAnsiCodePage();
// Sets it; false (and no change) when the code page is not valid.
bool SetAnsiCodePage(unsigned codePage);

bool IsValidCodePage(unsigned codePage);
// True for the double-byte code pages 932, 936, 949, 950 and 1361.
bool IsDbcsCodePage(unsigned codePage);
// Whether byte starts a two-byte character in that code page (0 = ANSI).
// Single-byte pages and UTF-8 have no lead bytes.
bool IsDbcsLeadByte(unsigned char byte, unsigned codePage);

// Converts byteCount bytes (-1: up to and including the terminating zero)
// into at most outputCount UTF-16 units. outputCount 0 measures only.
// Returns the units written (or needed); 0 on failure: unknown code page,
// bad arguments, or an output too small. Malformed input becomes U+FFFD.
int MultiByteToWide(unsigned codePage, const char* text, int byteCount, char16_t* output, int outputCount);
// The reverse; unmappable characters become "?".
int WideToMultiByte(unsigned codePage, const char16_t* text, int unitCount, char* output, int outputCount);
// The reverse as the system's conversion without flags does it: a
// character the code page lacks is written as its best fit when there is
// one (the code page's own fallback mapping, else the base characters of
// its compatibility decomposition, so that U+0100 becomes "A" in 1252),
// and only otherwise as the default character "?". usedDefaultChar, when
// given, tells whether the default character was written. Counts and
// failures as WideToMultiByte.
int WideToMultiByteBestFit(unsigned codePage, const char16_t* text, int unitCount, char* output, int outputCount, bool* usedDefaultChar);

}  // namespace lwp
