// The embedded equation object's native data: a small structured-storage
// (compound) file of our own writing, version 3 with 512-byte sectors,
// every stream held in the mini stream (64-byte mini sectors, streams
// under 4096 bytes).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rtfemit {

using Bytes = std::vector<std::uint8_t>;

struct StorageStream {
    std::string name;  // narrow characters only; written as UTF-16
    Bytes data;
};

// The file with the root storage's class identifier and its streams (at
// most 64 mini sectors of data and four streams per directory sector);
// empty when the streams do not fit that layout.
Bytes WriteCompoundFile(const std::array<std::uint8_t, 16>& rootClass, const std::vector<StorageStream>& streams);

// The 28-byte header of an "Equation Native" stream for `length` bytes of
// equation data.
Bytes EquationHeader(std::uint32_t length);

// The 3072-byte equation template: the storage of an "Equation.3" object
// holding the placeholder equation.
const Bytes& EquationTemplate();

// The template with its "Equation Native" stream rewritten from the
// hexadecimal equation data (header, then the bytes; the template's bytes
// beyond a shorter new end stay); the compound file as hexadecimal lines.
std::string MakeEquationObject(std::string_view hex);

// Hexadecimal text, lower-case, two digits a byte: in lines (CR LF after
// every 126th byte) or unbroken.
std::string RtfBytesToHex(const std::uint8_t* bytes, std::size_t count);
std::string BytesToHexUnbroken(const std::uint8_t* bytes, std::size_t count);

}  // namespace rtfemit
