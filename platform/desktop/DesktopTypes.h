// The editor's document types made known to the desktop the freedesktop
// way, so that a file manager opens documents in the editor: a desktop
// entry "lumenwrite.desktop", a shared-mime-info package for the types no
// other program has described, and the default application of each type.
// Everything is written below the user's own XDG folders, never into the
// system's, and every file through a temporary file and a rename.
#pragma once

#include <string>
#include <vector>

namespace lw::desktop {

struct DocumentType {
    std::string typeId;  // e.g. "Lumenwrite.Document"; empty: not registered
    std::string typeName;  // shown by the desktop; the id when empty
    std::string extension;  // e.g. ".tex"; empty: no association
    // Documents are named on the command line as they stand; otherwise the
    // program is told with "/dde" that another instance may take them.
    bool plainCommands = true;
};

struct Registration {
    std::string program;  // the program's full path
    std::string altSettings;  // "/I" file, empty when none
    std::string icon;  // icon path or theme name
    std::vector<DocumentType> types;
    // Further extensions given the first type's MIME type when no other
    // program's type claims them.
    std::vector<std::string> furtherExtensions;
};

struct XdgFolders {
    std::string dataHome;  // $XDG_DATA_HOME, else ~/.local/share
    std::string configHome;  // $XDG_CONFIG_HOME, else ~/.config
    std::vector<std::string> dataDirs;  // $XDG_DATA_DIRS, else /usr/local/share:/usr/share
    static XdgFolders FromEnvironment();
};

inline constexpr const char* kDesktopFileName = "lumenwrite.desktop";

// The MIME type the editor gives a type id of its own.
std::string OwnMimeType(const std::string& typeId);

// The MIME type another package already gives files with this extension
// (".tex"), read from the globs of the XDG data folders; empty when none.
std::string ExtensionMimeType(const std::string& extension, const XdgFolders& folders);

// Writes the registration. A type whose extension has a MIME type already
// is listed in the desktop entry under that type; an extension without one
// gets the editor's own type. The default application of a type is set
// only when the user has none for it or it is the editor already: another
// program's association stays. False when a file could not be written
// (what was written stays; a later start writes it again).
bool Register(const Registration& registration, const XdgFolders& folders);

// Removes the desktop entry, the MIME package and the defaults naming the
// editor; other programs' entries stay.
bool Unregister(const XdgFolders& folders);

// One word of a desktop entry's Exec value, quoted as the desktop entry
// rules ask when it holds a blank or a reserved character.
std::string ExecWord(const std::string& word);

}  // namespace lw::desktop
