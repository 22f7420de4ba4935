// 8-bit input encodings declared through the inputenc package, and the
// conversion of code-page text of the open file into Unicode.
//
// One encoding is in force at a time (ActiveInputEncoding). Reading maps
// bytes to code points; writing maps code points to a byte together with
// the mode in which the byte may stand: "T" text, "]" mathematics.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class ByteBuffer;

// One record of an encoding table as the library's resources 6000-6019
// hold them: byte code (128-255), code point, mode (0x54 or 0x5D). A record
// whose byte code is 0 ends the table.
struct EncodingRecord {
    std::uint16_t byte;
    std::uint16_t codePoint;
    std::uint16_t mode;
};

constexpr std::uint16_t kEncodingModeText = 0x54;  // 'T'
constexpr std::uint16_t kEncodingModeMath = 0x5D;  // ']'

// The records of resource id, end record included; empty when the library
// has no such resource. The tables are compiled into the library.
std::span<const EncodingRecord> EncodingResource(int resourceId);

class InputEncoding {
public:
    static constexpr int kReading = 0;
    static constexpr int kWriting = 1;

    // Loads the table of encoding number (1-21) for the direction; a
    // missing table or another direction leaves the maps empty.
    InputEncoding(int number, int direction);

    // Resource id of an encoding number; 0 outside 1-21.
    static int ResourceId(int number);

    int Number() const { return number_; }
    int Direction() const { return direction_; }

    // Reading map; codePoint is 0 when the byte has no entry.
    bool ToUnicode(std::uint8_t byte, std::uint16_t& codePoint) const;
    // Writing map; both outputs are 0 when the code point has no entry.
    bool ToByte(std::uint32_t codePoint, std::uint8_t& byte, char& mode) const;

private:
    int number_;
    int direction_;
    std::array<std::uint16_t, 256> toUnicode_{};  // 0: no entry
    std::vector<std::uint32_t> toByte_;  // sorted: code point << 16 | mode << 8 | byte
};

// Chooses the encoding named in an inputenc option text (substring search
// in a fixed order) and replaces the global instance; a text naming none
// leaves no encoding. Choosing one resets the open file's code page to the
// system's ANSI code page.
void SelectInputEncoding(const char* optionText, int direction);
// The encoding in force, null when none.
const InputEncoding* ActiveInputEncoding();
// Frees the encoding in force (the reader's and the writer's close).
void FreeInputEncoding();

// The number of the encoding an option text names (1-21), 0 when none.
int InputEncodingNumber(const char* optionText);

// Lead-byte test under the open file's code page.
bool CodePageIsLeadByte(std::uint8_t byte);
// Converts text of the open file's code page to UTF-16. Returns the units
// written, 0 on failure, for a null buffer or a capacity of 0.
int CodePageToUnicode(const char* text, int byteCount, char16_t* out, int capacity);
// Empties out and appends the text with every character outside ASCII (and
// every zero) as "\U{%x}". 1 when text was converted, 0 for none.
int AppendUnicodeEscapes(const char* text, int length, ByteBuffer& out);
