// The byte map a line passes through before it joins a paragraph: for each
// of the 256 byte values, copy, white, drop, one other byte or a string
// (a LaTeX command for a character of the source's code page). Read from
// the filter's ".dat" file; without one the built-in default applies.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class FileSpec;

namespace lwinput {

class CharMap {
public:
    enum Class : std::uint8_t { kPass = 0, kWhite = 1, kDrop = 2, kChar = 3, kString = 4, kSpecial = 5 };

    // The default map; calculator adds the special class for bytes 170
    // ("^2") and 175 ("\theta").
    explicit CharMap(bool calculator = false);

    // Builds the map from the settings file, or the default when the file
    // is missing or does not open.
    void Load(const FileSpec& settings);
    // Parses one map line (ignored when it does not parse).
    void ApplyLine(const char* line, int length);

    // Translates length bytes of line into out; writes at most capacity
    // bytes (the rest of a longer result is cut) and answers the count.
    int Translate(const char* line, int length, char* out, int capacity) const;

    Class ClassOf(unsigned char byte) const { return static_cast<Class>(classes_[byte] & 0xFF); }

private:
    void SetDefaults();

    bool calculator_;
    std::array<std::uint32_t, 256> classes_{};  // low byte class, second byte its argument
    std::array<std::uint32_t, 256> offsets_{};  // class 4: offset of the string in the pool
    std::string pool_;  // the replacement strings, back to back
};

}  // namespace lwinput
