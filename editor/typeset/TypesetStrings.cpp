/*
 * Looks up a text by id, first in the resource module and then in a table built into the program.
 * An id found in neither place gives an empty string, so a caller cannot tell an unknown id from
 * an empty text.
 */
#include "TypesetStrings.h"

#include <map>

#include "AppResources.h"

namespace lw::typeset {

namespace {

// The built-in texts; the resource bundle holds the same ones.
const std::map<unsigned, const char*>& BuiltIn()
{
    // Built once, on the first call, and shared by later ones.
    static const std::map<unsigned, const char*> texts = {
        {4166, "All files (*.*)|*.*"},
        {4167, "Programs (*)|*"},
        {4260, "FILE:"},
        {4354, ".aux|.bbl|.idx|.ind|.toc|.lof|.lot|"},
        {4355, ".aux|.bbl|.blg|.idx|.ilg|.ind|.toc|.lof|.lot|.out|.log|"},
        {4356, ".aux|.bbl|.idx|.ind|.toc|.lof|.lot|"},
        {4346, "Printer files (*.prn)|*.prn|All files (*.*)|*.*"},
        {4358, "All files (*.*)|*.*"},
        {4363, "%VAR:"},
        {4364, "%DIR:"},
        {4365, "%PROG:"},
        {4366, "Print to File"},
        {4382, "|!/#;:^~"},
        {4383, "\"%,"},
        {4625, "LaTeX"},
        {4715, "BibTeX"},
        {4716, "BibTeX"},
        {4717, "MakeIndex"},
        {4718, "MakeIndex"},
    };
    return texts;
}

}  // namespace

std::string UiText(unsigned id)
{
    char buffer[1024];
    if (lwp::ModuleHandle module = GetAppResourceHandle()) {
        const int n = LoadResString(module, id, buffer, sizeof buffer);
        // A result of zero or less falls through to the table, just as a null module does: 4260
        // still gives "FILE:".
        if (n > 0) return std::string(buffer, static_cast<std::size_t>(n));
    }
    const auto& texts = BuiltIn();
    const auto it = texts.find(id);
    return it == texts.end() ? std::string() : std::string(it->second);
}

}  // namespace lw::typeset
