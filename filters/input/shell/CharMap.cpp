/*
 * Turns the raw bytes of a line into text through a table of 256 words, each holding a class in
 * its low byte and an argument above it. Load starts from the defaults and, when the settings file
 * opens, rebuilds the table line by line through ApplyLine. Replacement strings share one pool,
 * which entries reach by offset and length. Translate only reads this state, so the map has to be
 * filled before lines pass through it.
 */
#include "CharMap.h"

#include <cstring>

#include "AsciiText.h"
#include "TextFile.h"
#include "TextString.h"

namespace lwinput {

namespace {

constexpr int kMapLineLimit = 127;

using asciitext::IsDigit;

// Reads a decimal number at line[at]; false when there is none or it is
// beyond any byte value.
bool ReadNumber(const char* line, int length, int& at, int& value)
{
    if (at >= length || !IsDigit(line[at])) return false;
    long n = 0;
    while (at < length && IsDigit(line[at])) {
        // Growth stops once n reaches 100000, so a long run of digits cannot overflow, yet the
        // value stays far above 255 and ApplyLine ignores the line.
        if (n < 100000) n = n * 10 + (line[at] - '0');
        ++at;
    }
    value = static_cast<int>(n);
    return true;
}

}  // namespace

CharMap::CharMap(bool calculator) : calculator_(calculator) { SetDefaults(); }

void CharMap::SetDefaults()
{
    pool_.clear();
    for (int b = 0; b < 256; ++b) classes_[b] = b <= 32 ? kWhite : b <= 127 ? kPass : kDrop;
    if (calculator_) classes_[170] = classes_[175] = kSpecial;
}

void CharMap::Load(const FileSpec& settings)
{
    SetDefaults();
    TextFile file(settings, TextFile::kModeRead, 4096);
    if (!file.IsOpen()) return;
    // Once the file opens, nothing of the default survives: a byte that no line names is dropped,
    // the calculator's special entries included.
    classes_.fill(kDrop);
    TextString line;
    while (file.ReadLine(line) == TextFile::kOk) {
        const int length = line.GetLength() < kMapLineLimit ? line.GetLength() : kMapLineLimit;
        if (length > 0 && IsDigit(line.c_str()[0])) ApplyLine(line.c_str(), length);
    }
}

void CharMap::ApplyLine(const char* line, int length)
{
    int at = 0;
    int first = 0;
    if (!ReadNumber(line, length, at, first)) return;
    int last = first;
    // A run of dots makes a range: "65..90 S" gives first 65 and last 90. Without dots, last stays
    // equal to first.
    if (at < length && line[at] == '.') {
        while (at < length && line[at] == '.') ++at;
        if (!ReadNumber(line, length, at, last)) return;
    }
    // A number beyond the table names no entry: the whole line is ignored.
    if (first > 255 || last > 255) return;
    while (at < length && line[at] >= 1 && line[at] <= 32) ++at;
    if (at >= length) return;
    const char kind = line[at];
    if (kind == 'S' || kind == 'W') {
        for (int b = first; b <= last; ++b) classes_[b] = kind == 'S' ? kPass : kWhite;
        return;
    }
    if (kind != '"') return;
    // The search runs backwards, so the text may itself contain quotes. With no closing quote,
    // close stops at the opening one, the text stays empty and the entry is left alone.
    int close = length - 1;
    while (close > at && line[close] != '"') --close;
    std::string text;
    for (int i = at + 1; i < close; ++i) {
        // A backslash and exactly three digits stand for that byte value.
        if (line[i] == '\\' && i + 3 < close && IsDigit(line[i + 1]) && IsDigit(line[i + 2]) && IsDigit(line[i + 3])) {
            text += static_cast<char>(((line[i + 1] - '0') * 100 + (line[i + 2] - '0') * 10 + (line[i + 3] - '0')) % 256);
            i += 3;
        } else {
            text += line[i];
        }
    }
    if (text.empty()) return;
    if (text.size() == 1) {
        // Quoted text sets the entry of first alone, even after a range. For "A" the word is 3 +
        // 65 * 256 = 16643.
        classes_[first] = kChar | (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 8);
        return;
    }
    classes_[first] = kString | (static_cast<std::uint32_t>(text.size()) << 8);
    offsets_[first] = static_cast<std::uint32_t>(pool_.size());
    pool_ += text;
}

int CharMap::Translate(const char* line, int length, char* out, int capacity) const
{
    int n = 0;
    const auto put = [&](char c) {
        if (n < capacity) out[n++] = c;
    };
    for (int i = 0; i < length; ++i) {
        const unsigned char byte = static_cast<unsigned char>(line[i]);
        const std::uint32_t word = classes_[byte];
        switch (word & 0xFF) {
        case kPass: put(static_cast<char>(byte)); break;
        case kWhite:
            // Testing the output rather than the input drops leading white and also avoids a
            // second space after a replacement that ended in one.
            if (n > 0 && out[n - 1] != ' ') put(' ');
            break;
        case kChar: put(static_cast<char>((word >> 8) & 0xFF)); break;
        case kString: {
            const char* text = pool_.data() + offsets_[byte];
            int size = static_cast<int>((word >> 8) & 0xFF);
            // Two pieces of mathematics that touch become one piece.
            const bool openDollar = n > 0 && out[n - 1] == '$' && (n == 1 || out[n - 2] != '\\');
            // After "$\alpha$", the string "$\beta$" gives up its opening dollar and the output
            // its closing one, leaving "$\alpha\beta$". A dollar preceded by a backslash is a
            // literal character and stays.
            if (openDollar && size > 0 && text[0] == '$') {
                --n;
                ++text;
                --size;
            }
            for (int k = 0; k < size; ++k) put(text[k]);
            break;
        }
        case kSpecial:
            if (byte == 170) {
                put('^');
                put('2');
            } else if (byte == 175) {
                for (const char* t = "\\theta"; *t; ++t) put(*t);
            }
            break;
        default: break;
        }
    }
    return n;
}

}  // namespace lwinput
