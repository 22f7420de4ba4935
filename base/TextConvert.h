// Text conversions and formatting: numbers to text and back, numbering
// formats (Roman, letters, digits in any base up to 62), hexadecimal byte
// text, string resources, printf-style formatting into a TextString,
// delimited fields, UTF-16 comparison, code pages and system error texts.
//
// Everything works on 8-bit ANSI text unless it says UTF-16. Nothing here
// throws: bad input gives 0, false or an empty text.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "TextString.h"

namespace lwp {
class ResModule;
}

// ---- Numbers to text ------------------------------------------------------

TextString IntToText(int value);  // "%d"
TextString UIntToText(unsigned value);  // "%u"
// digits lower-case hex digits, zero-padded (more when the value needs
// more); with the prefix a leading "0x" (none for 0, as "%#x" does).
TextString HexToText(unsigned value, int digits, bool withPrefix = false);
TextString DoubleToText(double value);  // "%g"
TextString CharToText(char character);
// Digits in any base up to 62; alphabet null = 0-9, A-Z, a-z. width <= 0
// means a field of 32; pad fills the whole field with leading zero digits.
TextString IntToDigits(int value, int base, const char* alphabet = nullptr, int width = 0, bool pad = false);
TextString IntToRoman(int value, bool upperCase = false);
TextString IntToLetters(int value, bool upperCase = false);

// ---- Text to numbers (never fail: no number gives 0) ------------------------

int TextToInt(const char* text);
int HexTextToInt(const char* text);
int TextToIntAuto(const char* text);
double TextToDouble(const char* text);

// ---- Hexadecimal byte text --------------------------------------------------

unsigned char HexPairToByte(char high, char low);
TextString ByteToHex(unsigned char byte);  // two upper-case digits
TextString TextToHex(const TextString& text);  // every byte, zeros included
TextString HexToTextBytes(const TextString& hexText);

// ---- String resources -------------------------------------------------------
// The module is the application's resource module (GetAppResourceHandle)
// unless one is given.

bool LoadResText(TextString& target, unsigned id);
bool LoadResTextFrom(TextString& target, unsigned id, lwp::ResModule* module);
TextString GetResText(unsigned id);
TextString FormatResText(unsigned id, ...);

// ---- Formatting -------------------------------------------------------------

TextString FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
TextString FormatTextV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
// Estimate of the formatted length made by scanning the format (the
// arguments of "*", strings and floating-point values are read from args,
// which is left untouched: a copy is used).
int FormatLengthEstimate(const char* format, va_list args);

// Converters of FormatTextArgs: each turns one argument field into a value.
#pragma pack(push, 1)
struct FormatArgConverters {
    char delimiter;
    // (output buffer or null, in/out length, field, user data): with a null
    // buffer stores the length it needs; with a buffer writes the text
    // (at most *length characters including the zero).
    void (*stringConverter)(char* buffer, int* length, const TextString& field, uintptr_t userData);
    void (*intConverter)(int32_t* value, const TextString& field, uintptr_t userData);
    void (*unsignedConverter)(uint32_t* value, const TextString& field, uintptr_t userData);
    void (*charConverter)(char* value, const TextString& field, uintptr_t userData);
    void (*doubleConverter)(double* value, const TextString& field, uintptr_t userData);
    void (*pointerConverter)(void** value, const TextString& field, uintptr_t userData);
    void (*wideCharConverter)(char16_t* value, const TextString& field, uintptr_t userData);
    uintptr_t userData;
};
#pragma pack(pop)

using FormatStringConverter = void (*)(char*, int*, const TextString&, uintptr_t);

// Formats the format that is the first field of argumentText with the
// values of the following fields; the result is appended to target. A
// conversion without a field (or with an empty one) takes its value from
// the extra arguments, of which there are extraCount (in the order of a
// printf argument list); when they run out, the value is 0 or empty.
void FormatTextArgs(const FormatArgConverters& converters, TextString& target, const TextString& argumentText, int extraCount = 0, ...);

// ---- Splitting and small text functions -------------------------------------

class TextTokenizer {
public:
    TextTokenizer(const TextString& source, char delimiter);
    // The next trimmed token; false (and an empty target) at the end.
    bool Next(TextString& target);
    int GetPosition() const { return position_; }

private:
    int32_t position_;
    int32_t delimiter_;
    const TextString* source_;
};

TextString GetDelimitedField(const TextString& source, int index, char delimiter);
void StripAngleBrackets(TextString& text);
// Copies text and its zero into buffer (size bytes, allocated with new[]);
// a buffer too small is deleted and replaced by one of length + 1.
void CopyTextToBuffer(const TextString& text, char*& buffer, int size);
const char* TextOf(const TextString* string);
void FillSizedText(FormatStringConverter converter, TextString& target, const TextString& field, uintptr_t userData);

// ---- Wide characters and code pages -----------------------------------------

int WideCompare(const char16_t* a, const char16_t* b, int count);
int WideCompareNoCase(const char16_t* a, const char16_t* b, int count);
char16_t FoldWideUpper(char16_t unit);
// byteCount -1: up to and including the zero. outputCount 0: only measure.
// Code page 0 is the ANSI code page. Returns the UTF-16 units, 0 on failure.
int MultiByteToWide(const char* text, int byteCount, char16_t* output, int outputCount, unsigned codePage);
bool IsDbcsCodePage(unsigned codePage);
bool IsValidCodePageId(unsigned codePage);
bool IsLeadByte(unsigned char byte, unsigned codePage);
// The system's message for an error code (0: the thread's last error),
// with its line break; empty when there is none.
TextString SystemErrorText(unsigned code);
