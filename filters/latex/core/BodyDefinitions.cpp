#include "BodyDefinitions.h"

#include <array>

#include "DocumentKeys.h"

namespace filtercore {

namespace {

// One token from i on (after blanks): a control sequence, a brace group or
// a character; the position after it, npos when there is none (the text's
// end, or a closing brace: the group the definition stands in ends).
std::size_t TokenEnd(std::string_view text, std::size_t i)
{
    i = SkipBlanks(text, i);
    if (i >= text.size() || text[i] == '}') return std::string_view::npos;
    if (text[i] == '\\') return i + 1 + ControlWordAt(text, i).size();
    if (text[i] == '{') {
        const std::size_t close = GroupEnd(text, i);
        return close == std::string_view::npos ? close : close + 1;
    }
    return i + 1;
}

// Bracketed arguments from i on, each after optional blanks.
std::size_t SkipBrackets(std::string_view text, std::size_t i)
{
    for (;;) {
        const std::size_t b = SkipBlanks(text, i);
        if (b >= text.size() || text[b] != '[') return i;
        const std::size_t close = text.find(']', b);
        if (close == std::string_view::npos) return i;
        i = close + 1;
    }
}

// The end of a group that must come next (after blanks), npos otherwise.
std::size_t GroupAfter(std::string_view text, std::size_t i)
{
    i = SkipBlanks(text, i);
    if (i >= text.size() || text[i] != '{') return std::string_view::npos;
    const std::size_t close = GroupEnd(text, i);
    return close == std::string_view::npos ? close : close + 1;
}

enum class Shape { kNewCommand, kNewEnvironment, kDef, kLet, kRegister, kAlone, kIfFalse, kDocumentCommand };

struct Definer {
    std::string_view name;
    Shape shape;
};

constexpr std::array kDefiners = {
    Definer{"newcommand", Shape::kNewCommand},
    Definer{"renewcommand", Shape::kNewCommand},
    Definer{"providecommand", Shape::kNewCommand},
    Definer{"DeclareRobustCommand", Shape::kNewCommand},
    Definer{"DeclareMathOperator", Shape::kNewCommand},
    Definer{"newenvironment", Shape::kNewEnvironment},
    Definer{"renewenvironment", Shape::kNewEnvironment},
    Definer{"def", Shape::kDef},
    Definer{"gdef", Shape::kDef},
    Definer{"edef", Shape::kDef},
    Definer{"xdef", Shape::kDef},
    Definer{"let", Shape::kLet},
    Definer{"newdimen", Shape::kRegister},
    Definer{"newcount", Shape::kRegister},
    Definer{"newskip", Shape::kRegister},
    Definer{"newtoks", Shape::kRegister},
    Definer{"newlength", Shape::kRegister},
    Definer{"newif", Shape::kRegister},
    Definer{"makeatletter", Shape::kAlone},
    Definer{"makeatother", Shape::kAlone},
    Definer{"iffalse", Shape::kIfFalse},
    Definer{"NewDocumentCommand", Shape::kDocumentCommand},
    Definer{"RenewDocumentCommand", Shape::kDocumentCommand},
    Definer{"ProvideDocumentCommand", Shape::kDocumentCommand},
    Definer{"DeclareDocumentCommand", Shape::kDocumentCommand},
};

// Prefixes TeX allows before a definition.
bool IsPrefix(std::string_view word) { return word == "global" || word == "long" || word == "outer" || word == "protected"; }

// The end of an \iffalse block that starts after `from`: its matching \fi
// (conditionals inside nest); npos when the paragraph does not hold it.
std::size_t IfFalseEnd(std::string_view text, std::size_t from)
{
    int depth = 1;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] != '\\') continue;
        const std::string_view word = ControlWordAt(text, i);
        if (word == "fi" && --depth == 0) return i + 3;
        if (word.size() > 2 && word.substr(0, 2) == "if") ++depth;
        i += word.size();
    }
    return std::string_view::npos;
}

// The end of the definition whose command word ends at i; npos when it is
// not complete in the paragraph (it is then left as it stands).
std::size_t DefinitionEnd(std::string_view text, std::size_t i, Shape shape)
{
    switch (shape) {
    case Shape::kAlone: return i;
    case Shape::kIfFalse: return IfFalseEnd(text, i);
    case Shape::kRegister: return TokenEnd(text, i);
    case Shape::kLet: {
        std::size_t e = TokenEnd(text, i);
        if (e == std::string_view::npos) return e;
        e = SkipBlanks(text, e);
        if (e < text.size() && text[e] == '=') ++e;
        return TokenEnd(text, e);
    }
    case Shape::kDef: {
        const std::size_t name = TokenEnd(text, i);
        if (name == std::string_view::npos) return name;
        const std::size_t open = text.find('{', name);
        if (open == std::string_view::npos) return open;
        // A body the reader wrote as a plain or styled group
        // (\QTR{group}{...}): the style's name, then the body.
        if (open >= name + 4 && text.substr(open - 4, 4) == "\\QTR") {
            const std::size_t style = GroupAfter(text, open);
            return style == std::string_view::npos ? style : GroupAfter(text, style);
        }
        return GroupAfter(text, open);
    }
    case Shape::kDocumentCommand: {
        // The name, its argument kinds, its body.
        const std::size_t name = TokenEnd(text, i);
        if (name == std::string_view::npos) return name;
        const std::size_t kinds = GroupAfter(text, name);
        return kinds == std::string_view::npos ? kinds : GroupAfter(text, kinds);
    }
    case Shape::kNewCommand:
    case Shape::kNewEnvironment: {
        std::size_t e = SkipBlanks(text, i);
        if (e < text.size() && text[e] == '*') ++e;
        e = TokenEnd(text, e);
        if (e == std::string_view::npos) return e;
        e = GroupAfter(text, SkipBrackets(text, e));
        if (shape == Shape::kNewEnvironment && e != std::string_view::npos) e = GroupAfter(text, e);
        return e;
    }
    }
    return std::string_view::npos;
}

const Definer* FindDefiner(std::string_view word)
{
    for (const Definer& d : kDefiners)
        if (d.name == word) return &d;
    return nullptr;
}

}  // namespace

std::size_t BodyDefinitionEnd(std::string_view text, std::size_t at)
{
    if (at >= text.size() || text[at] != '\\') return std::string_view::npos;
    // Prefixes belong to the definition they stand before.
    std::string_view definer = ControlWordAt(text, at);
    std::size_t i = at + 1 + definer.size();
    while (IsPrefix(definer)) {
        i = SkipBlanks(text, i);
        if (i >= text.size() || text[i] != '\\') return std::string_view::npos;
        definer = ControlWordAt(text, i);
        i += 1 + definer.size();
    }
    const Definer* d = FindDefiner(definer);
    return d ? DefinitionEnd(text, i, d->shape) : std::string_view::npos;
}

bool DefinesCommand(std::string_view word)
{
    const Definer* d = FindDefiner(word);
    return d && (d->shape == Shape::kNewCommand || d->shape == Shape::kDocumentCommand);
}

}  // namespace filtercore
