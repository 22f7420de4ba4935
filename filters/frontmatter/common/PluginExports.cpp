// The four exports of a front-matter plug-in, over the library's one
// writer. Compiled into each plug-in library.
#include <string>

#include "FrontMatterInterface.h"
#include "FrontMatterWriter.h"
#include "TextString.h"
#include "platform/dynlib/OrdinalTable.h"

#define LW_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A string of the caller that still points at its library's shared empty
// text must not be freed by this library's copy of the string code: it is
// made this library's empty string first (nothing to free either way).
void Detach(TextString& s)
{
    if (s.GetCapacity() == 0) s.SetEmpty();
}

std::string Read(const TextString& s) { return s.str(); }

}  // namespace

LW_EXPORT void EndAbstract(const TextString& text) { frontmatter::TheWriter().EndAbstract(Read(text)); }

LW_EXPORT void frontMatterPara(int code, TextString& paragraph, const TextString& preamble)
{
    std::string text = Read(paragraph);
    frontmatter::TheWriter().Paragraph(code, text, Read(preamble));
    Detach(paragraph);
    paragraph.AssignBytes(static_cast<int>(text.size()), text.data());
}

LW_EXPORT void initialize() { frontmatter::TheWriter().Initialize(); }

LW_EXPORT void makeFrontMatter(TextString& output)
{
    const std::string block = frontmatter::TheWriter().Make();
    Detach(output);
    output.AppendBytes(static_cast<int>(block.size()), block.data());
}

namespace {
using Proc = void (*)(void);
const Proc kProcs[] = {reinterpret_cast<Proc>(&EndAbstract), reinterpret_cast<Proc>(&frontMatterPara), reinterpret_cast<Proc>(&initialize),
                       reinterpret_cast<Proc>(&makeFrontMatter)};
const LwOrdinalTable kTable = {4, kProcs};
}  // namespace

LW_EXPORT const LwOrdinalTable* lw_ordinals(void) { return &kTable; }
