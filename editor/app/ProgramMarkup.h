// The markup services of the running program: character names from the
// application's name table (id table 13000), the document layer's TeX
// writers, the keyboard code page, the accent setting and the model's
// operator characters and space objects. The application installs one at
// start-up; the editing layer reaches it through GetMarkupServices.
#pragma once

#include "MarkupText.h"

class IniDbase;

class ProgramMarkup : public MarkupServices {
public:
    // settings: the program's settings database (not owned; may be null,
    // and then every setting is at its default).
    explicit ProgramMarkup(IniDbase* settings);

    std::uint16_t NameToChar(const char* name, int length, int& font) const override;
    bool CharToEntry(std::uint16_t code, TextString* name, int& font) const override;
    int AppendTextAsTeX(ByteBuffer& buffer, char16_t ch, int option) const override;
    int AppendAccentedAsTeX(ByteBuffer& buffer, const char16_t* accents, int count, int option, bool math) const override;
    int WideToKeyboardBytes(char16_t ch, char* buffer, int size) const override;
    bool AccentDecomposition() const override;
    bool AccentReplacesBase() const override;
    char16_t CompatibilityChar(char16_t code) const override;
    std::int32_t OperatorNumber(std::uint16_t code) const override;
    SpaceSpec* MakeSpaceSpec(int kind) const override;
    void DestroySpaceSpec(SpaceSpec* spec) const override;

private:
    IniDbase* settings_;
};
