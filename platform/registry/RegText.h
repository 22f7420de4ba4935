// The text form of registry files (REGEDIT4): the reading and writing of
// their lines, shared by the registry's own hive files and by the registry
// tools' exported files, so that both take and refuse the same lines.
//
// A file is a "REGEDIT4" line, then for each key an empty line, the key
// line "[path]" and the key's values, one line each: "name"= or @= (the
// default value), then the data: a quoted text, dword:%08x, hex: bytes or
// hex(type): bytes. Bytes are two hexadecimal digits each, separated by
// commas; a long value goes on on the next line after a backslash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lwp::regtext {

enum class LineKind {
    kKey,  // "[path]": keyPath is the text between "[" and the last "]"
    kValue,  // a value line: value is filled
    kContinues,  // a value that goes on on the next line (JoinContinued)
    kBadKey,  // "[" without a closing "]": a damaged key line, which ends the key before it
    kBad,  // anything else: the header line, empty lines, damaged values
};

struct ValueLine {
    std::string name;  // empty for the default value
    std::uint32_t type = 0;  // 1 a quoted text, 4 dword, 3 hex:, else the type of hex(type):
    std::vector<std::uint8_t> data;  // a text ends in one zero byte; "dword:" alone holds no data
};

// Reads one line (leading blanks allowed). keyPath and value are changed
// only when the answer is kKey or kValue.
LineKind ParseLine(std::string_view line, std::string& keyPath, ValueLine& value);

// Joins the next line to a line that ParseLine answered kContinues for.
void JoinContinued(std::string& line, std::string_view next);

// A text in double quotes, with a backslash before every backslash and
// double quote.
std::string Quoted(std::string_view text);

// The start of a value line: the quoted name and "=", or "@=".
std::string NamePart(std::string_view name);

// "dword:" and the little-endian value of the first four bytes as eight
// hexadecimal digits; "dword:" alone when there are no bytes.
std::string DwordData(const std::vector<std::uint8_t>& data);

// "hex:" (binary) or "hex(type):" and the bytes. count is the length of the
// line's name part: before a byte, once the running count has reached 80,
// the line is ended with a backslash and the bytes go on on the next line.
void AppendHexData(std::string& line, std::uint32_t type, const std::vector<std::uint8_t>& bytes, std::size_t count);

}  // namespace lwp::regtext
