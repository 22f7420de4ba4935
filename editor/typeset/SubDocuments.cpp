/*
 * Decides from the parent link near the top of a file whether it is a subdocument of a given
 * master. ReadParentLink extracts the link in its numbered or older form, and the other link
 * functions build on it: the numbered form is checked by folder levels, the older one by the
 * master's root folder. Paths are compared as normalized text without regard to case, so links on
 * disk are not resolved.
 */
#include "SubDocuments.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "AsciiText.h"

namespace lw::typeset {

namespace fs = std::filesystem;

const char* const kNumberedParentMarker = "%WYRDATA{LaTeXparent=";
const char* const kOlderParentMarker = "\\LaTeXparent{";

namespace {

std::string Lower(std::string s) { return asciitext::Lowered(std::move(s)); }

// "/w/ch" has depth 2, and a trailing slash adds nothing because its empty part is skipped. A
// leading ".." in a relative path counts as -1.
int Depth(const fs::path& folder)
{
    int depth = 0;
    for (const auto& part : fs::path(folder).lexically_normal().relative_path()) {
        if (part.empty() || part == ".") continue;
        depth += part == ".." ? -1 : 1;
    }
    return depth;
}

std::string WithTexExtension(const std::string& name) { return Lower(name).find(".tex") == std::string::npos ? name + ".tex" : name; }

bool SamePath(const fs::path& a, const fs::path& b) { return Lower(a.lexically_normal().string()) == Lower(b.lexically_normal().string()); }

}  // namespace

bool ReadParentLink(const std::string& file, std::string& link, bool& numbered)
{
    std::ifstream in(file, std::ios::binary);
    std::string line;
    // Only the first five lines are searched, and the marker must stand at the very start of a
    // line.
    for (int n = 0; n < 5 && in && std::getline(in, line); ++n) {
        for (const bool isNumbered : {true, false}) {
            const std::string marker = isNumbered ? kNumberedParentMarker : kOlderParentMarker;
            if (line.compare(0, marker.size(), marker) != 0) continue;
            const std::size_t close = line.find('}', marker.size());
            link = line.substr(marker.size(), close == std::string::npos ? std::string::npos : close - marker.size());
            numbered = isNumbered;
            if (close == std::string::npos) return false;
            // A semicolon is allowed only in the older form. The link and numbered are filled in
            // even when the answer is false.
            return !isNumbered || link.find(';') == std::string::npos;
        }
    }
    return false;
}

int MasterLevel(const std::string& file)
{
    std::string link;
    bool numbered = false;
    if (!ReadParentLink(file, link, numbered) || !numbered) return 0;
    // Conversion stops at the first comma, so "2,1,book.tex" gives level 2.
    return std::atoi(link.c_str());
}

std::string RootFolder(const std::string& master)
{
    fs::path folder = fs::path(master).parent_path();
    // A master "/w/a/b/m.tex" of level 2 gives "/w". The climb ends early at the file system root,
    // whatever level the link claims.
    for (int levels = MasterLevel(master); levels > 0 && folder.has_relative_path(); --levels) folder = folder.parent_path();
    return folder.string();
}

bool IsSubDocumentOf(const std::string& master, const std::string& file, bool& otherMaster)
{
    otherMaster = false;
    std::string link;
    bool numbered = false;
    if (!ReadParentLink(file, link, numbered)) return false;
    const fs::path m = fs::path(master).parent_path();
    const fs::path f = fs::path(file).parent_path();
    // Take the master "/w/book.tex" without a link (level 0) and the file "/w/ch/one.tex" with
    // "1,1,book.tex". The file lies one folder deeper, so root must be 0 + 1 and parent 1, and
    // both match. With "1,1,other.tex" the answer is still true, but otherMaster is set.
    if (numbered) {
        const std::size_t c1 = link.find(',');
        const std::size_t c2 = c1 == std::string::npos ? std::string::npos : link.find(',', c1 + 1);
        if (c2 == std::string::npos) return false;
        const int root = std::atoi(link.c_str());
        const int parent = std::atoi(link.c_str() + c1 + 1);
        const int below = Depth(f) - Depth(m);
        if (root != MasterLevel(master) + below || parent != below) return false;
        otherMaster = !SamePath(m / link.substr(c2 + 1), master);
        return true;
    }
    const std::size_t semicolon = link.find(';');
    // Text before the first semicolon is skipped and the name follows the last comma: "x;a,book"
    // gives "book.tex".
    const std::string rest = semicolon == std::string::npos ? link : link.substr(semicolon + 1);
    const std::size_t comma = rest.rfind(',');
    const std::string name = WithTexExtension(comma == std::string::npos ? rest : rest.substr(comma + 1));
    if (!SamePath(f, RootFolder(master))) return false;
    otherMaster = !SamePath(m / name, master);
    return true;
}

bool SubDocumentName(const std::string& typed, const std::string& master, std::string& name)
{
    name = fs::path(typed).stem().string();
    if (name.empty()) return false;
    // A name equal to the master's own, ignoring case, folder and extension, is refused, though
    // name is already filled in.
    return Lower(name) != Lower(fs::path(master).stem().string());
}

}  // namespace lw::typeset
