// The calls between a LaTeX or HTML writer and a front-matter plug-in.
//
// A plug-in exports these four functions by name (and gives them the
// ordinals 1 to 4 in this order). Every text crosses as a TextString that
// the writer owns; both sides link the same TextString code and the
// process's one malloc, so the plug-in may grow or rewrite the writer's
// strings and the writer frees them later.
#pragma once

#include "TextString.h"

namespace frontmatter {

// Closes the abstract with the text still pending at its end.
using EndAbstractProc = void (*)(const TextString& text);
// Files one front-matter paragraph of the given code; the paragraph text
// may be rewritten in place.
using FrontMatterParaProc = void (*)(int code, TextString& paragraph, const TextString& preamble);
// Empties the plug-in's whole state.
using InitializeProc = void (*)();
// Appends the finished block to output, then empties the state.
using MakeFrontMatterProc = void (*)(TextString& output);

inline constexpr const char* kEndAbstract = "EndAbstract";
inline constexpr const char* kFrontMatterPara = "frontMatterPara";
inline constexpr const char* kInitialize = "initialize";
inline constexpr const char* kMakeFrontMatter = "makeFrontMatter";

// The front-matter codes the writers pass with a paragraph.
enum Code {
    kTitle = 100,
    kAuthor = 101,
    kAddress = 102,
    kCurrentAddress = 103,
    kEmail = 104,
    kSubjectClass = 105,
    kDedication = 106,
    kDate = 107,
    kThanks = 108,
    kKeywords = 109,
    kAbstract = 110,
    kMakeTitle = 111,
    kListOfFigures = 112,
    kListOfTables = 113,
    kTableOfContents = 114,
    kPhysicsClass = 116,
    kShortTitle = 117,
    kShortAuthor = 118,
    kUrl = 200,  // the physics classes read it as an affiliation
    kFirstUserTag = 201,
};

}  // namespace frontmatter
