// The calls to the front-matter plug-in that the document's preamble
// declarations name with "\plugindll{" (see PluginLoader.h for which names
// are loaded). Each returns false (none) when there is no plug-in or it
// lacks the export; the writer then does the step itself.
#pragma once

#include <optional>
#include <string>

namespace ltxport {

// Hands one front-matter paragraph to the plug-in: the leading line ends
// go, a non-empty first item label comes first in brackets.
bool PluginFrontMatterPara(const std::string& preamble, int code, const std::string& label, std::string text);
// Closes the plug-in's abstract with the text pending at its end.
bool PluginEndAbstract(const std::string& preamble, const std::string& text);
// The plug-in's finished block.
std::optional<std::string> PluginFrontMatter(const std::string& preamble);

}  // namespace ltxport
