// Windows face names, as documents, style files and settings name them,
// mapped to the faces installed here. The table is the only place that
// knows the installed names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lwp {

struct FaceSubstitute {
    const char* requested;  // the name a document asks for (compared without case)
    const char* installed;  // the family fontconfig serves
};

// The substitution table, ending with a null entry.
const FaceSubstitute* FaceSubstitutes();

// The installed family for a requested face: the table's entry when it has
// one, the default text face for an empty name, else the name unchanged
// (fontconfig then picks its own nearest face).
std::string ResolveFaceName(std::string_view requested);

// The family that the font system actually serves for the name (after
// fontconfig's own matching); needs a QGuiApplication. Empty without one.
std::string ServedFamily(std::string_view family);

// The character sets a face is installed in, as code-page bits (bit 0
// Western, 1 Central European, 2 Cyrillic, 3 Greek, 4 Turkish, 5 Hebrew,
// 6 Arabic, 7 Baltic, 8 Vietnamese, 16 Thai, 17 Japanese, 18 Simplified
// Chinese, 19 Korean, 20 Traditional Chinese, 21 Korean Johab), from the
// writing systems fontconfig reports for it; an empty face: those of every
// installed face. Needs a QGuiApplication; 0 without one or for a face
// that is not installed.
std::uint32_t FaceCodePageMask(std::string_view face);

// The character drawn for a code the document stores: the private codes of
// the mathematics fonts (fences U+E080-U+E096, arrows and wide accents
// U+E099-U+E0A0, the forms of ( ) [ ] { } U+E0A2-U+E0A7), which no
// installed face has, are drawn as the characters they stand for; any
// other code as it is.
char16_t DrawnCharacter(char16_t code);

}  // namespace lwp
