#include "KeptSourceForm.h"
#include "AsciiText.h"

namespace {

thread_local bool gStoredReading = false;

using asciitext::IsLetter;

// A byte that the reading turns into a character the writer gives another
// form ("<" is written \TEXTsymbol{<}: a package may give the bare
// character a meaning of its own, as a short \verb does "|").
constexpr bool FormByte(unsigned char c)
{
    return c >= 0x80 || c == '\\' || c == '`' || c == '\'' || c == '"' || c == '-' || c == '~' || c == '<' || c == '>' || c == '|';
}

// FormByte of every byte, looked up: every word of every paragraph read
// is asked.
struct FormBytes {
    bool is[256] = {};
    constexpr FormBytes()
    {
        for (int c = 0; c < 256; ++c) is[c] = FormByte(static_cast<unsigned char>(c));
    }
};
constexpr FormBytes kFormBytes;

bool HasFormByte(std::string_view source)
{
    for (const char c : source)
        if (kFormBytes.is[static_cast<unsigned char>(c)]) return true;
    return false;
}

using asciitext::IsHexDigit;

// Text that reads back as it was read: groups closed, no control bytes, no
// backslash at the end, every character code complete and within 16 bits.
// Anything else the scanner repaired on reading, and the repaired form is
// the one to write.
bool WellFormed(std::string_view source)
{
    int depth = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(source[i]);
        if (c < 0x20 || c == 0x7F) return false;
        if (c == '{') ++depth;
        if (c == '}' && --depth < 0) return false;
        if (c != '\\') continue;
        if (i + 1 == source.size()) return false;
        if (source.compare(i + 1, 2, "U{") == 0) {
            std::size_t j = i + 3;
            while (j < source.size() && IsHexDigit(source[j])) ++j;
            if (j == i + 3 || j - (i + 3) > 4 || j >= source.size() || source[j] != '}') return false;
        }
        ++i;  // an escaped brace opens or closes no group
    }
    return depth == 0;
}

// A backslash and letters at the end, the backslash not itself escaped.
bool EndsWithControlWord(std::string_view source)
{
    std::size_t letters = source.size();
    while (letters > 0 && IsLetter(static_cast<unsigned char>(source[letters - 1]))) --letters;
    if (letters == source.size() || letters == 0 || source[letters - 1] != '\\') return false;
    std::size_t slashes = 0;
    while (slashes < letters && source[letters - 1 - slashes] == '\\') ++slashes;
    return slashes % 2 == 1;
}

}  // namespace

std::unique_ptr<KeptSourceForm> KeptSourceForm::For(std::string_view source, std::u16string_view units)
{
    if (source.empty() || units.empty()) return nullptr;
    if (!HasFormByte(source) || !WellFormed(source)) return nullptr;
    std::unique_ptr<KeptSourceForm> kept(new KeptSourceForm(source, units));
    kept->endsInControlWord_ = EndsWithControlWord(source);
    return kept;
}

std::unique_ptr<KeptSourceForm> KeptSourceForm::ForWritten(std::string_view source, std::string_view written)
{
    if (source.empty() || source == written || !WellFormed(source)) return nullptr;
    return std::unique_ptr<KeptSourceForm>(new KeptSourceForm(source, written));
}

StoredTextReading::StoredTextReading() : previous_(gStoredReading) { gStoredReading = true; }

StoredTextReading::~StoredTextReading() { gStoredReading = previous_; }

bool StoredTextReading::Active() { return gStoredReading; }
