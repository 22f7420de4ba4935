#include "ProgramMarkup.h"

#include <QChar>
#include <QString>

#include "AsciiText.h"
#include "ByteBuffer.h"
#include "NodeFactory.h"
#include "RequestRouting.h"
#include "services/CharacterNames.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "texconv/TexText.h"
#include "text/SpaceSpec.h"

namespace {

// Whether an accent added to a letter replaces it by its base letter first
// (0 appends the mark to those the letter holds).
constexpr int kAccentSection = 934;
constexpr int kAccentKey = 935;

// The keyboard conversion checks its answer (bit 0) and tries the keyboard's
// code page before the system's (bit 1).
constexpr std::uint32_t kKeyboardFlags = 3;

using asciitext::IsLetter;

// The classes of the punctuation and symbols that have no control word, so
// no entry in the character-name table (its entries need a name): the
// reader takes each as a special character of its class. 2 binary
// operators, 3 relations, 4 opening and 5 closing delimiters, 6
// punctuation, 13 other symbols.
struct UnnamedClass {
    char16_t code;
    std::uint8_t charClass;
};
constexpr UnnamedClass kUnnamedClasses[] = {
    {u'!', 13},   {u'"', 13},   {u'(', 4},    {u')', 5},    {u'*', 2},   {u'+', 2},    {u',', 6},   {u'-', 2},   {u'.', 6},
    {u'/', 13},   {u':', 6},    {u';', 6},    {u'<', 3},    {u'=', 3},   {u'>', 3},    {u'?', 13},  {u'@', 13},  {u']', 5},
    {0x00A1, 13}, {0x00BF, 13}, {0x2013, 13}, {0x2014, 13}, {0x2018, 6}, {0x2019, 6},  {0x201C, 6}, {0x201D, 6}, {0x20AC, 13},
    {0x2212, 2},  {0xE0A2, 4},  {0xE0A3, 5},  {0xE0A4, 4},  {0xE0A5, 5}, {0x4E2D, 13},
};

int UnnamedClassOf(char16_t code)
{
    for (const UnnamedClass& entry : kUnnamedClasses)
        if (entry.code == code) return entry.charClass;
    return 0;
}

}  // namespace

ProgramMarkup::ProgramMarkup(IniDbase* settings) : settings_(settings) {}

std::uint16_t ProgramMarkup::NameToChar(const char* name, int length, int& font) const
{
    if (!name || length <= 0) return 0;
    return static_cast<std::uint16_t>(::NameToChar(name, length, font));
}

bool ProgramMarkup::CharToEntry(std::uint16_t code, TextString* name, int& font) const
{
    TextString found;
    CharToName(code, found);
    int kind = 0;
    ::CharToEntry(code, kind, font);
    if (found.IsEmpty() && font == 0) font = UnnamedClassOf(code);
    if (found.IsEmpty() && font == 0) return false;
    if (name) *name = found;
    return true;
}

int ProgramMarkup::AppendTextAsTeX(ByteBuffer& buffer, char16_t ch, int option) const
{
    TexRunState state;
    return ::AppendTextAsTeX(buffer, ch, option != 0, state);
}

int ProgramMarkup::AppendAccentedAsTeX(ByteBuffer& buffer, const char16_t* accents, int count, int option, bool math) const
{
    // The document layer's writer opens a group after each command for the
    // base character; the model writes the base (or its own group) right
    // after the command, so the command stands alone: a control word gets
    // its separating blank, a control symbol ("\'") needs none.
    int written = 0;
    for (int i = count - 1; accents && i >= 0; --i) {
        const unsigned mark = accents[i];
        ByteBuffer piece;
        int groups = 0;
        ::AppendAccentedAsTeX(piece, &mark, 1, math, groups, math);
        std::string text(piece.GetData() ? piece.GetData() : "", piece.GetLength());
        for (; groups > 0 && !text.empty() && text.back() == '{'; --groups) text.pop_back();
        if (text.size() < 2 || text[0] != '\\') {
            // No accent command for the mark: it is written as a character,
            // so that nothing is lost.
            written += AppendTextAsTeX(buffer, static_cast<char16_t>(mark), option);
            continue;
        }
        if (IsLetter(text.back())) text.push_back(' ');
        buffer.AppendText(text.c_str());
        written += static_cast<int>(text.size());
    }
    return written;
}

int ProgramMarkup::WideToKeyboardBytes(char16_t ch, char* buffer, int size) const
{
    return ::WideToKeyboardBytes(ch, buffer, size, kKeyboardFlags);
}

bool ProgramMarkup::AccentDecomposition() const
{
    // The program keeps accented letters precomposed; no setting asks for
    // their decomposition.
    return false;
}

bool ProgramMarkup::AccentReplacesBase() const
{
    // As the special characters read the setting: on unless it says 0.
    int value = 1;
    if (settings_ && !settings_->GetInt(kAccentSection, kAccentKey, value, RegistryStore::kHiveUserThenMachine)) value = 1;
    return value != 0;
}

char16_t ProgramMarkup::CompatibilityChar(char16_t code) const
{
    if (!((code >= 0xF900 && code <= 0xFA2D) || (code >= 0xFE30 && code <= 0xFE6F))) return 0;
    const QString parts = QChar(code).decomposition();
    return parts.size() == 1 ? static_cast<char16_t>(parts.at(0).unicode()) : 0;
}

std::int32_t ProgramMarkup::OperatorNumber(std::uint16_t code) const
{
    // The character of a big operator's code; the node is made from it.
    const char16_t ch = BigOperatorCharacter(code);
    return ch == code ? 0 : static_cast<std::int32_t>(ch);
}

SpaceSpec* ProgramMarkup::MakeSpaceSpec(int kind) const
{
    auto* spec = new SpaceSpec();
    spec->SetType(kind);
    return spec;
}

void ProgramMarkup::DestroySpaceSpec(SpaceSpec* spec) const { delete spec; }
