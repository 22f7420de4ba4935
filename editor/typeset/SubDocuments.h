// Sub-documents of a master LaTeX document: the parent link in a file's
// first lines, the root folder of a master, and whether a file is a
// sub-document of a master.
#pragma once

#include <string>

namespace lw::typeset {

// The markers of a numbered parent link ("root levels,parent levels,master
// name") and of an older one (a parent list "path;...,name").
extern const char* const kNumberedParentMarker;
extern const char* const kOlderParentMarker;

// The link of a file's first five lines; numbered tells which kind. False
// when none is there (or the file cannot be read), when the numbered link
// holds a ";", or when the link has no closing "}".
bool ReadParentLink(const std::string& file, std::string& link, bool& numbered);
// The root levels of the file's numbered link; 0 without one.
int MasterLevel(const std::string& file);
// The folder as many levels above the master's folder as its numbered link's
// root levels; the master's folder otherwise.
std::string RootFolder(const std::string& master);
// The consistency check of a file's parent link with a master; otherMaster
// is set when the link, though consistent, names another master.
bool IsSubDocumentOf(const std::string& master, const std::string& file, bool& otherMaster);
// The typed name without its extension; false when it is empty or is the
// master's own name (any case, any extension).
bool SubDocumentName(const std::string& typed, const std::string& master, std::string& name);

}  // namespace lw::typeset
