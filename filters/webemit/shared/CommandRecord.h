// One record per command of an export filter's command table: parameters,
// mode, the passes a document using it needs, and a translation template
// per translation mode (text, mathematics, verbatim).
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>

namespace writerframe {

constexpr int kMaxCommandParameters = 10;

namespace CommandKind {
constexpr int kModeless = 0;
constexpr int kMathMode = 1;
constexpr int kMathOperator = 2;
constexpr int kTextMode = 3;
constexpr int kSectioning = 4;
}  // namespace CommandKind

namespace CommandFlag {
constexpr int kTableOfContents = 0x02;
constexpr int kListOfFigures = 0x04;
constexpr int kListOfTables = 0x08;
constexpr int kReference = 0x10;
constexpr int kCitation = 0x20;
constexpr int kBibliography = 0x40;
constexpr int kIndex = 0x80;
constexpr int kLabel = 0x100;
constexpr int kSubdocument = 0x200;
}  // namespace CommandFlag

struct CommandTranslation {
    std::string text;
    bool breakBefore = false;
    bool breakAfter = false;
    // 1 arguments read in text mode, 0 in mathematics mode, 2 unchanged.
    int argumentMode = 2;
    bool editorMacro = false;
    // The template ends in a control word: a letter after it needs a blank.
    bool endsInControlWord = false;
};

struct CommandRecord {
    std::string name;
    int kind = CommandKind::kModeless;
    bool starred = false;
    bool fragile = false;
    int flags = 0;
    int parameterCount = 0;
    std::array<bool, kMaxCommandParameters> optional{};
    std::array<bool, kMaxCommandParameters> moving{};
    std::array<bool, kMaxCommandParameters> string{};
    bool symbol = false;
    std::array<CommandTranslation, 3> translations;
};

using CommandMap = std::map<std::string, std::unique_ptr<CommandRecord>, std::less<>>;

}  // namespace writerframe
