// The desktop's registration files, written by us: a desktop entry, a
// shared-mime-info package and the [Default Applications] of mimeapps.list.
#include "DesktopTypes.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <unistd.h>

#include "platform/proc/Process.h"

namespace lw::desktop {
namespace {

namespace fs = std::filesystem;

// Registers the editor for its document types in the user's XDG folders and takes that
// registration out again. Register first settles which MIME types to claim, asking the installed
// glob tables whether an extension already has a type, and builds the MIME package, the desktop
// entry and the default-application entries from that one list. The package goes to disk before
// the cache is rebuilt, because the rebuild reads it. Unregister removes the two files and edits
// the defaults. No state is kept in memory between calls: the files themselves tell what is
// already in place.
constexpr const char* kMimePrefix = "application/x-lumenwrite-";
constexpr const char* kPackageName = "lumenwrite.xml";
constexpr const char* kDefaultsSection = "[Default Applications]";

// Goes through unsigned char because std::tolower is undefined for negative values, which bytes
// above 127 can be where char is signed.
std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A variable that is set but empty counts as unset, as the XDG base directory rules ask.
std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

// Empty parts are dropped, so "a;;b;" gives "a" and "b", and a trailing separator adds nothing.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// A missing or unreadable file gives no lines, which callers treat like an empty file.
std::vector<std::string> ReadLines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Temporary file beside the target, then a rename: a reader never sees half
// a file.
bool WriteAtomically(const fs::path& path, const std::string& text)
{
    std::error_code error;
    // A failure here is not checked on its own; it shows when the temporary file cannot be opened.
    fs::create_directories(path.parent_path(), error);
    // The process id keeps two running instances from writing to the same temporary file. Staying
    // in the target's folder keeps the rename within one file system.
    const fs::path temporary = path.string() + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        // Flushing brings a late write error, such as a full disk, to light before the target is
        // replaced.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temporary, error);
            return false;
        }
    }
    fs::rename(temporary, path, error);
    if (error) fs::remove(temporary, error);
    return !error;
}

// True when the file already holds exactly this text: the program registers
// itself at every start, and rewriting unchanged files (and rebuilding the
// MIME cache after them) would only slow the start down.
bool Holds(const fs::path& path, const std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return held == text;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Each character of the table replaced by its text.
std::string Escaped(const std::string& text, std::initializer_list<std::pair<char, const char*>> table)
{
    // Works in one pass over the input and never rescans what it has inserted, so the "&" of an
    // inserted "&lt;" is not escaped again.
    std::string out;
    for (char c : text) {
        auto found = std::find_if(table.begin(), table.end(), [c](const auto& entry) { return entry.first == c; });
        if (found == table.end()) out += c;
        else out += found->second;
    }
    return out;
}

// A string value of a desktop entry: the escapes of the entry format.
std::string EntryValue(const std::string& text) { return Escaped(text, {{'\\', "\\\\"}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}}); }

// Quotes are escaped too, because the result is also used inside attribute values.
std::string XmlText(const std::string& text) { return Escaped(text, {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}}); }

// Brings the MIME cache of the user's data folder up to date; the program
// is run from an argument vector.
void UpdateMimeCache(const XdgFolders& folders)
{
    proc::StartOptions options;
    options.argv = {"update-mime-database", (fs::path(folders.dataHome) / "mime").string()};
    // Without the tool the cache is left as it is. Neither that nor a failed start reaches the
    // caller, so the registration result does not depend on it.
    if (proc::FindProgram(options.argv[0]).empty()) return;
    if (auto process = proc::Process::Start(options)) process->Wait(30000);
}

struct TypeEntry {
    std::string mimeType;
    std::string comment;
    std::vector<std::string> ownGlobs;  // only for the editor's own types
};

// Rewrites the [Default Applications] section of the user's mimeapps.list:
// adds the editor for each wanted type that has no entry yet (an entry
// naming another program stays), or takes the editor out of every entry.
bool EditDefaults(const XdgFolders& folders, const std::vector<std::string>& wanted, bool remove)
{
    const fs::path path = fs::path(folders.configHome) / "mimeapps.list";
    std::vector<std::string> lines = ReadLines(path);
    // Starts as the full wish list and shrinks with each type found in the section; what is left
    // at the end needs a new line.
    std::vector<std::string> missing = wanted;
    std::vector<std::string> out;
    bool inDefaults = false;
    // Position in out just past the section's last line; npos means that the file has no such
    // section.
    size_t sectionEnd = std::string::npos;
    for (const std::string& line : lines) {
        if (!line.empty() && line.front() == '[') {
            // The next header closes the section. With the section header at 0, one entry at 1 and
            // another header at 2, this becomes 2, and new entries go in before that other header.
            if (inDefaults) sectionEnd = out.size();
            inDefaults = line == kDefaultsSection;
        } else if (inDefaults) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos) {
                const std::string type = line.substr(0, equals);
                std::vector<std::string> apps = Split(line.substr(equals + 1), ';');
                // The key alone decides: an entry counts as present whichever programs it names.
                missing.erase(std::remove(missing.begin(), missing.end(), type), missing.end());
                if (remove) {
                    const size_t before = apps.size();
                    apps.erase(std::remove(apps.begin(), apps.end(), kDesktopFileName), apps.end());
                    // With no program left the whole line is dropped rather than kept as a key
                    // without a value.
                    if (apps.empty()) continue;
                    // Only a line that named the editor is rebuilt; others fall through and are
                    // copied unchanged, keeping their exact spelling.
                    if (apps.size() != before) {
                        std::string value;
                        for (const std::string& app : apps) value += app + ";";
                        out.push_back(type + "=" + value);
                        continue;
                    }
                }
            }
        }
        out.push_back(line);
    }
    // The section may be the last in the file, where no later header closes it.
    if (inDefaults) sectionEnd = out.size();
    if (!remove && !missing.empty()) {
        std::vector<std::string> added;
        for (const std::string& type : missing) added.push_back(type + "=" + kDesktopFileName + ";");
        if (sectionEnd == std::string::npos) {
            out.push_back(kDefaultsSection);
            out.insert(out.end(), added.begin(), added.end());
        } else {
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(sectionEnd), added.begin(), added.end());
        }
    }
    // Nothing changed, so nothing is written; removing from a file that does not exist therefore
    // succeeds without creating it.
    if (out == lines) return true;
    return WriteAtomically(path, JoinLines(out));
}

}  // namespace

XdgFolders XdgFolders::FromEnvironment()
{
    XdgFolders folders;
    const std::string home = EnvOr("HOME", "/");
    folders.dataHome = EnvOr("XDG_DATA_HOME", home + "/.local/share");
    folders.configHome = EnvOr("XDG_CONFIG_HOME", home + "/.config");
    folders.dataDirs = Split(EnvOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), ':');
    return folders;
}

// Builds the editor's own MIME type from a type id: lower case, with everything except letters,
// digits and "-" turned into "-". "My Type.2" ends in "my-type-2". Different ids can end up with
// the same type, which Register merges into one entry.
std::string OwnMimeType(const std::string& typeId)
{
    std::string name;
    for (char c : Lower(typeId)) name += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '-';
    return kMimePrefix + name;
}

// Looks up which type the installed MIME data gives an extension, or returns an empty string. The
// extension carries its own dot, as ".abc" is looked up as "*.abc". The highest weight wins over
// all folders.
std::string ExtensionMimeType(const std::string& extension, const XdgFolders& folders)
{
    const std::string glob = "*" + Lower(extension);
    // The user's folder comes first, so it wins when weights are equal.
    std::vector<std::string> dirs{folders.dataHome};
    dirs.insert(dirs.end(), folders.dataDirs.begin(), folders.dataDirs.end());
    std::string best;
    int bestWeight = -1;
    for (const std::string& dir : dirs) {
        // globs2 lines: weight:type:glob[:flags]
        for (const std::string& line : ReadLines(fs::path(dir) / "mime" / "globs2")) {
            if (line.empty() || line.front() == '#') continue;
            const std::vector<std::string> fields = Split(line, ':');
            // The editor's own types are passed over. After the first registration they appear in
            // these tables themselves; counting them as existing would make the next run drop
            // their globs from the package.
            if (fields.size() < 3 || Lower(fields[2]) != glob || fields[1].rfind(kMimePrefix, 0) == 0) continue;
            const int weight = std::atoi(fields[0].c_str());
            // Strictly greater, so the first match of a given weight stays. Starting from -1 lets
            // even weight 0 match.
            if (weight > bestWeight) bestWeight = weight, best = fields[1];
        }
    }
    return best;
}

// Turns one argument into a word for an Exec line. A "%" is doubled because a single one starts a
// field code, so "50%" becomes "50%%". Quotes are added only where needed: "/opt/a b" gets them,
// "/opt/ab" does not. The caller still applies EntryValue to the whole line, which doubles each
// backslash added here.
std::string ExecWord(const std::string& word)
{
    static const std::string kReserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string escaped;
    for (char c : word) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') escaped += '\\';
        escaped += c;
        if (c == '%') escaped += '%';
    }
    // An empty word needs quotes as well, or the argument would vanish from the line. Each
    // character that gets a backslash is also in the reserved set, so escapes always end up inside
    // quotes.
    const bool quote = word.empty() || word.find_first_of(kReserved) != std::string::npos;
    return quote ? "\"" + escaped + "\"" : escaped;
}

bool Register(const Registration& registration, const XdgFolders& folders)
{
    std::vector<TypeEntry> entries;
    std::vector<std::string> mimeTypes;
    // Points into registration.types, which outlives this call; it stays null when no type has an
    // id.
    const DocumentType* first = nullptr;
    auto addMime = [&](const std::string& type) {
        // Keeps the order of first appearance and drops repeats, as several extensions may lead to
        // the same type.
        if (std::find(mimeTypes.begin(), mimeTypes.end(), type) == mimeTypes.end()) mimeTypes.push_back(type);
    };
    for (const DocumentType& type : registration.types) {
        if (type.typeId.empty()) continue;
        if (!first) first = &type;
        const std::string own = OwnMimeType(type.typeId);
        // Ids that map to the same MIME type share one entry, which keeps the first one's comment
        // and collects the globs of all.
        auto entry = std::find_if(entries.begin(), entries.end(), [&](const TypeEntry& e) { return e.mimeType == own; });
        if (entry == entries.end()) {
            entries.push_back({own, type.typeName.empty() ? type.typeId : type.typeName, {}});
            entry = entries.end() - 1;
        }
        addMime(own);
        if (type.extension.empty()) continue;
        const std::string existing = ExtensionMimeType(type.extension, folders);
        // An extension nobody else claims becomes a glob of the editor's own type. Otherwise the
        // existing type joins the list, so the editor is offered for those files without
        // redefining what they are.
        if (existing.empty()) {
            entry->ownGlobs.push_back("*" + Lower(type.extension));
        } else {
            addMime(existing);
        }
    }
    // With no usable type nothing is written, and this counts as success. It also guarantees that
    // entries.front() exists below.
    if (!first) return true;
    // These extensions have no type of their own, so unclaimed ones go to the first entry; claimed
    // ones are left out and their types are not added.
    for (const std::string& extension : registration.furtherExtensions)
        if (ExtensionMimeType(extension, folders).empty()) entries.front().ownGlobs.push_back("*" + Lower(extension));

    std::string package = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const TypeEntry& entry : entries) {
        package += "  <mime-type type=\"" + XmlText(entry.mimeType) + "\">\n";
        package += "    <comment>" + XmlText(entry.comment) + "</comment>\n";
        package += "    <sub-class-of type=\"text/plain\"/>\n";
        for (const std::string& glob : entry.ownGlobs) package += "    <glob pattern=\"" + XmlText(glob) + "\"/>\n";
        package += "  </mime-type>\n";
    }
    package += "</mime-info>\n";

    // The command lines of the first registered type serve the entry.
    std::string command = ExecWord(registration.program);
    // Plain commands get neither the settings argument nor /dde, but the print action below still
    // adds /p.
    if (!first->plainCommands) {
        if (!registration.altSettings.empty()) command += " /I " + ExecWord(registration.altSettings);
        command += " /dde";
    }
    std::string types;
    // Each type ends in ";", the list form of desktop entries.
    for (const std::string& type : mimeTypes) types += type + ";";
    const std::string entryText = std::string("[Desktop Entry]\nType=Application\nName=Lumenwrite") +
                                  "\nExec=" + EntryValue(command + " %F") +
                                  "\nIcon=" + EntryValue(registration.icon.empty() ? "lumenwrite" : registration.icon) +
                                  "\nTerminal=false\nCategories=Office;Science;Math;\nMimeType=" + types +
                                  "\nActions=Print;\n\n[Desktop Action Print]\nName=Print\nExec=" + EntryValue(command + " /p %f") + "\n";

    const fs::path packagePath = fs::path(folders.dataHome) / "mime" / "packages" / kPackageName;
    bool ok = true;
    std::error_code error;
    // A missing cache also triggers the write, even when the package is unchanged, because the
    // rebuild happens only on this path.
    if (!Holds(packagePath, package) || !fs::exists(fs::path(folders.dataHome) / "mime" / "mime.cache", error)) {
        ok = WriteAtomically(packagePath, package);
        if (ok) UpdateMimeCache(folders);
    }
    const fs::path entryPath = fs::path(folders.dataHome) / "applications" / kDesktopFileName;
    // The write stands before "&& ok", so it is still tried after the package has failed; the
    // defaults below follow the same order.
    if (!Holds(entryPath, entryText)) ok = WriteAtomically(entryPath, entryText) && ok;
    return EditDefaults(folders, mimeTypes, false) && ok;
}

bool Unregister(const XdgFolders& folders)
{
    std::error_code error;
    bool ok = true;
    const fs::path package = fs::path(folders.dataHome) / "mime" / "packages" / kPackageName;
    if (fs::exists(package, error)) {
        ok = fs::remove(package, error) && ok;
        // The cache still lists the removed types until it is rebuilt, so this has to follow the
        // removal.
        UpdateMimeCache(folders);
    }
    fs::remove(fs::path(folders.dataHome) / "applications" / kDesktopFileName, error);
    // Removing a file that is not there sets no error, so unregistering twice still succeeds; only
    // a real failure counts.
    if (error) ok = false;
    return EditDefaults(folders, {}, true) && ok;
}

}  // namespace lw::desktop
