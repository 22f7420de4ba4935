#include "TexFileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

extern char** environ;

namespace filtercore {
namespace {

constexpr std::string_view kHeader = "lumenwrite tex file answers 1";
constexpr const char* kFileName = "tex-files";
// A store larger than this is no store of ours.
constexpr off_t kLargestStore = 4 * 1024 * 1024;
// The folders walked without a database are a user's own few; an
// installation that has thousands of them is asked each run instead.
constexpr std::size_t kMostWalkedFolders = 2000;

struct Store {
    std::mutex mutex;
    bool read = false;
    // The stamps below describe the installation as it is now.
    bool trusted = false;
    // The installation could not be stamped: not asked again in this run.
    bool unstamped = false;
    std::string environment;
    std::vector<std::pair<std::string, std::string>> stamps;  // path, signature
    std::map<std::string, std::optional<std::string>> answers;
};

Store& TheStore()
{
    static Store store;
    return store;
}

bool Absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string CacheFolder()
{
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && Absolute(cache)) return std::string(cache) + "/lumenwrite";
    if (const char* home = std::getenv("HOME"); home != nullptr && Absolute(home)) return std::string(home) + "/.cache/lumenwrite";
    return {};
}

// Owned by this user (or by root, where allowed) and writable by no one
// else.
bool OwnedAndClosed(const struct stat& st, bool rootToo)
{
    return (st.st_uid == geteuid() || (rootToo && st.st_uid == 0)) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The store's folder and the folder holding it belong to this user (the
// second may be root's) and no one else can write them.
bool FolderTrusted(const std::string& folder)
{
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !OwnedAndClosed(st, false)) return false;
    const std::string parent = std::filesystem::path(folder).parent_path().string();
    return lstat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && OwnedAndClosed(st, true);
}

// The search program the PATH finds; empty when a relative folder comes
// first (its answer would depend on the working folder) or none is found.
std::string SearchProgram()
{
    const char* path = std::getenv("PATH");
    if (path == nullptr) return {};
    std::string_view rest(path);
    for (;;) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        if (!Absolute(folder)) return {};
        const std::string program = std::string(folder) + "/kpsewhich";
        if (access(program.c_str(), X_OK) == 0) return program;
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
}

// What changes when a file or folder is replaced, written or removed.
std::string Signature(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "none";
    char text[160];
    std::snprintf(text, sizeof text, "%c %lld.%09ld %lld %llu %llu",
                  S_ISDIR(st.st_mode)   ? 'd'
                  : S_ISREG(st.st_mode) ? 'f'
                                        : 'o',
                  static_cast<long long>(st.st_mtim.tv_sec), static_cast<long>(st.st_mtim.tv_nsec), static_cast<long long>(st.st_size),
                  static_cast<unsigned long long>(st.st_ino), static_cast<unsigned long long>(st.st_dev));
    return text;
}

bool OneLine(std::string_view text) { return text.find_first_of("\t\n\r") == std::string_view::npos; }

// The search program and the variables it reads, as one line; empty when
// they cannot be kept (no program, a tab or line break in a value).
std::string EnvironmentKey()
{
    std::string key = SearchProgram();
    if (key.empty()) return {};
    std::vector<std::string_view> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        const std::string_view name = variable.substr(0, variable.find('='));
        if (name.starts_with("TEX") || name.starts_with("KPSE") || name.find("TEXMF") != std::string_view::npos ||
            name.ends_with("INPUTS") || name.starts_with("SELFAUTO") || name == "HOME")
            variables.push_back(variable);
    }
    std::sort(variables.begin(), variables.end());
    for (const std::string_view variable : variables) {
        if (!OneLine(variable)) return {};
        key += '\t';
        key += variable;
    }
    return key;
}

std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    for (;;) {
        const std::size_t at = text.find(separator);
        if (!text.substr(0, at).empty()) parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

void ReadStore(Store& store)
{
    store.read = true;
    const std::string folder = CacheFolder();
    const std::string environment = EnvironmentKey();
    if (folder.empty() || environment.empty() || !FolderTrusted(folder)) return;
    const int fd = open((folder + "/" + kFileName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    std::string text;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && OwnedAndClosed(st, false) && st.st_size < kLargestStore) {
        text.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
    }
    close(fd);
    const std::vector<std::string_view> lines = Split(text, '\n');
    // A store cut short (written when the machine stopped) has no end line.
    if (lines.size() < 3 || lines.front() != kHeader || lines.back() != "end") return;
    Store read;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::vector<std::string_view> fields = Split(lines[i], '\t');
        if (i == 1 && lines[i].starts_with("env\t")) {
            read.environment = std::string(lines[i].substr(4));
        } else if (fields.size() == 2 && fields[0] == "missing") {
            read.answers.emplace(std::string(fields[1]), std::nullopt);
        } else if (fields.size() == 3 && fields[0] == "found" && Absolute(fields[2])) {
            read.answers.emplace(std::string(fields[1]), std::string(fields[2]));
        } else if (fields.size() == 3 && fields[0] == "stamp") {
            read.stamps.emplace_back(std::string(fields[1]), std::string(fields[2]));
        } else {
            return;
        }
    }
    if (read.environment != environment || read.stamps.empty()) return;
    for (const auto& [path, signature] : read.stamps)
        if (Signature(path) != signature) return;
    store.environment = std::move(read.environment);
    store.stamps = std::move(read.stamps);
    store.answers = std::move(read.answers);
    store.trusted = true;
}

// Asks the search what decides its answers and stamps it: the databases
// and configuration files of its trees, and every folder it walks without
// a database. False when that cannot be known or kept.
bool StampInstallation(Store& store, const TexSearchRun& run)
{
    store.environment = EnvironmentKey();
    if (store.environment.empty()) return false;
    std::string trees, walked;
    if (!run({"-expand-path=$TEXMFCNF:$TEXMFDBS"}, trees) || !run({"-show-path=tex"}, walked)) return false;
    std::set<std::string> paths = {SearchProgram()};
    std::size_t databases = 0;
    for (const std::string_view tree : Split(trees, ':')) {
        if (!Absolute(tree)) return false;
        for (const char* file : {"/ls-R", "/ls-r", "/texmf.cnf"}) paths.insert(std::string(tree) + file);
        ++databases;
    }
    if (databases == 0) return false;
    std::size_t folders = 0;
    for (std::string_view entry : Split(walked, ':')) {
        // "!!": searched only through its database; ".": the working
        // folder, asked at each use.
        if (entry == "." || entry.starts_with("!!")) continue;
        if (!Absolute(entry)) return false;
        const bool recursive = entry.ends_with("//");
        while (entry.size() > 1 && entry.back() == '/') entry.remove_suffix(1);
        const std::string folder(entry);
        paths.insert(folder);
        std::error_code failed;
        if (!recursive || !std::filesystem::is_directory(folder, failed)) continue;
        for (std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied, failed),
             end;
             !failed && it != end; it.increment(failed)) {
            if (!it->is_directory(failed)) continue;
            if (++folders > kMostWalkedFolders) return false;
            paths.insert(it->path().string());
        }
        if (failed) return false;
    }
    store.stamps.clear();
    for (const std::string& path : paths) {
        if (!OneLine(path)) return false;
        store.stamps.emplace_back(path, Signature(path));
    }
    store.answers.clear();
    return true;
}

bool MakeFolder(const std::string& folder)
{
    const std::string parent = std::filesystem::path(folder).parent_path().string();
    if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return FolderTrusted(folder);
}

// Writes the store through a file of its own and a rename. No sync: a store
// lost or cut short by a stop of the machine is read as none.
void WriteStore(const Store& store)
{
    const std::string folder = CacheFolder();
    if (folder.empty() || !MakeFolder(folder)) return;
    std::string text(kHeader);
    text += "\nenv\t" + store.environment + "\n";
    for (const auto& [path, signature] : store.stamps) text += "stamp\t" + path + "\t" + signature + "\n";
    for (const auto& [name, path] : store.answers) text += path ? "found\t" + name + "\t" + *path + "\n" : "missing\t" + name + "\n";
    text += "end\n";
    std::string temporary = folder + "/.tex-files-XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return;
    bool written = fchmod(fd, 0600) == 0;
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<std::size_t>(n);
    }
    written = close(fd) == 0 && written;
    if (!written || rename(temporary.c_str(), (folder + "/" + kFileName).c_str()) != 0) unlink(temporary.c_str());
}

// Whether a name that can go into the store: one line, a file of TeX's
// input search (.sty, .cls, ...): other kinds are searched along other
// paths the stamps do not cover.
bool Keepable(const std::string& name)
{
    static constexpr std::string_view kKinds[] = {".sty", ".cls", ".clo", ".def", ".cfg", ".fd", ".ldf", ".tex"};
    if (name.empty() || !OneLine(name)) return false;
    return std::any_of(std::begin(kKinds), std::end(kKinds), [&](std::string_view kind) { return name.ends_with(kind); });
}

}  // namespace

std::map<std::string, std::optional<std::string>> StoredTexFileAnswers(const std::vector<std::string>& names)
{
    std::map<std::string, std::optional<std::string>> found;
    Store& store = TheStore();
    const std::lock_guard<std::mutex> lock(store.mutex);
    if (!store.read) ReadStore(store);
    if (!store.trusted) return found;
    for (const std::string& name : names) {
        const auto answer = store.answers.find(name);
        if (answer == store.answers.end() || !Keepable(name)) continue;
        struct stat st {};
        // The search finds a file in the working folder first.
        if (stat(name.c_str(), &st) == 0) continue;
        if (answer->second && stat(answer->second->c_str(), &st) != 0) continue;
        found.emplace(name, answer->second);
    }
    return found;
}

void StampTexInstallation(const std::vector<std::string>& names, const TexSearchRun& run)
{
    Store& store = TheStore();
    const std::lock_guard<std::mutex> lock(store.mutex);
    if (!store.read) ReadStore(store);
    if (store.trusted || store.unstamped || std::none_of(names.begin(), names.end(), Keepable)) return;
    // A folder that cannot hold a store is not worth the search's time.
    const std::string folder = CacheFolder();
    struct stat st {};
    store.trusted = !folder.empty() && (lstat(folder.c_str(), &st) != 0 || FolderTrusted(folder)) && StampInstallation(store, run);
    store.unstamped = !store.trusted;
}

void StoreTexFileAnswers(const std::map<std::string, std::optional<std::string>>& answers)
{
    Store& store = TheStore();
    const std::lock_guard<std::mutex> lock(store.mutex);
    if (!store.trusted) return;
    bool changed = false;
    for (const auto& [name, path] : answers) {
        if (!Keepable(name) || (path && (!Absolute(*path) || !OneLine(*path)))) continue;
        const auto kept = store.answers.find(name);
        if (kept != store.answers.end() && kept->second == path) continue;
        store.answers[name] = path;
        changed = true;
    }
    if (changed) WriteStore(store);
}

void ForgetStoredTexFileAnswers()
{
    Store& store = TheStore();
    const std::lock_guard<std::mutex> lock(store.mutex);
    store.read = store.trusted = store.unstamped = false;
    store.environment.clear();
    store.stamps.clear();
    store.answers.clear();
}

}  // namespace filtercore
