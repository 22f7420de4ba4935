// Loading the front-matter plug-in a document names with "\plugindll{".
//
// A document chooses the library, and loading a library runs its code, so
// only a bare library name is honoured ("societyfm.dll", "physfm"): no
// folder, no "..", no path separator, looked up only in the program's own
// folder. Any other name is refused and the writer builds its own front
// matter, as when no plug-in is named. A library, once loaded, stays
// loaded for the program's life.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/dynlib/DynLib.h"

namespace frontmatter {

// The text between the first "\plugindll{" of the preamble declarations
// and the next "}"; none when there is no such text or it is empty.
std::optional<std::string> PluginName(std::string_view preamble);

// Whether name may be loaded: a bare library file name.
bool IsBarePluginName(std::string_view name);

// The folder of the library (or program) that holds this code: the
// program folder, where the plug-ins are installed.
std::string ProgramFolder();

// The plug-in the preamble names, loaded from folder; null when none is
// named, the name is refused or the library cannot be loaded. Cached by
// path: a library is loaded once and never unloaded.
lwp::LibraryHandle LoadFrontMatterPlugin(std::string_view preamble, const std::string& folder = ProgramFolder());

// An export of the plug-in, looked up by name at each use; null without a
// plug-in or such an export.
template <typename Proc> Proc PluginExport(lwp::LibraryHandle plugin, const char* name)
{
    return plugin ? reinterpret_cast<Proc>(lwp::GetProcByName(plugin, name)) : nullptr;
}

}  // namespace frontmatter
