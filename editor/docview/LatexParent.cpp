/*
 * Follows the parent markers that LaTeX files carry in their first lines, from a file up towards
 * its outermost parent. The walk reads one marker per file, resolves it to the parent's path and
 * repeats from there, while the names collected on the way become a comma-separated prefix. The
 * caller's file is moved along, so it ends as the last parent reached.
 */
#include "LatexParent.h"

#include <fstream>
#include <set>

#include "LumenwriteDoc.h"
#include "TextConvert.h"

namespace {

constexpr char kFormA[] = "%WYRDATA{LaTeXparent=";
constexpr char kFormB[] = "\\LaTeXparent{";
constexpr int kLinesRead = 5;

// Matches anywhere in the text, not just at its end; mixed case such as ".Tex" does not count.
bool HasTexExtension(const std::string& name) { return name.find(".tex") != std::string::npos || name.find(".TEX") != std::string::npos; }

}  // namespace

// Both outputs are written only when a marker is found; on false they keep their earlier values.
bool ReadLatexParentLine(const FileSpec& file, std::string& parentText, bool& formA)
{
    std::ifstream in(NativePath(file).str(), std::ios::binary);
    if (!in) return false;
    // Lines of any ending: "\n", "\r\n" or "\r".
    std::string line;
    int lines = 0;
    char c = 0;
    const auto check = [&]() {
        for (const auto& [marker, isA] : {std::pair<std::string, bool>{kFormA, true}, {kFormB, false}}) {
            if (line.find(marker) == std::string::npos) continue;
            // The text is taken from the marker's fixed position.
            const std::string rest = line.size() > marker.size() ? line.substr(marker.size()) : std::string();
            parentText = rest.substr(0, rest.find('}'));
            formA = isA;
            return true;
        }
        return false;
    };
    while (lines < kLinesRead && in.get(c)) {
        if (c == '\n' || c == '\r') {
            // Takes "\r\n" as one ending; otherwise the "\n" would count as an extra empty line
            // towards the limit.
            if (c == '\r' && in.peek() == '\n') in.get(c);
            if (check()) return true;
            line.clear();
            ++lines;
        } else {
            line.push_back(c);
        }
    }
    // A last line without an ending has not been checked in the loop.
    return lines < kLinesRead && !line.empty() && check();
}

// For "x,1,main.tex" the level count is 1, the path "main.tex" and the name "main". Without two
// commas and a later dot the result is empty.
FileSpec LatexParentFile(const FileSpec& file, const std::string& parentText, std::string* name)
{
    const size_t a = parentText.find(',');
    const size_t b = a == std::string::npos ? a : parentText.find(',', a + 1);
    const size_t c = b == std::string::npos ? b : parentText.find('.', b + 1);
    if (b == std::string::npos || c == std::string::npos) return {};
    const int levels = TextToInt(parentText.substr(a + 1, b - a - 1).c_str());
    FileSpec parent = file.GetAncestor(levels);
    if (parent.IsEmpty()) return {};
    parent.AppendPath(FileSpec(TextString(parentText.substr(b + 1).c_str())));
    if (name) *name = parentText.substr(b + 1, c - b - 1);
    return parent;
}

TextString WalkLatexParents(FileSpec& file)
{
    std::string prefix;
    std::set<std::string> seen;  // a chain that names itself again ends
    std::string parentText;
    bool formA = false;
    while (seen.insert(file.GetText().str()).second && ReadLatexParentLine(file, parentText, formA)) {
        if (formA) {
            std::string name;
            FileSpec parent = LatexParentFile(file, parentText, &name);
            if (parent.IsEmpty()) break;
            // Outer names go in front: a file under b under a gives "a,b,".
            prefix = name + "," + prefix;
            file = parent;
            continue;
        }
        const size_t semicolon = parentText.find(';');
        if (semicolon == std::string::npos) break;
        const std::string rest = parentText.substr(semicolon + 1);
        std::string title = rest;
        std::string name = rest;
        const size_t comma = rest.rfind(',');
        if (comma != std::string::npos) {
            // "title,file.tex": the file after the comma; "title,x": the
            // title's own ".tex".
            title = rest.substr(0, comma);
            name = HasTexExtension(rest) ? rest.substr(comma + 1) : title + ".tex";
        } else if (!HasTexExtension(rest)) {
            // "x;main" gives the title "main" and the file "main.tex".
            name = rest + ".tex";
        }
        FileSpec parent = file.GetDirectory();
        parent.AppendPath(FileSpec(TextString(name.c_str())));
        prefix = title + "," + prefix;
        file = parent;
        // This form ends the walk: the parent's own marker is not read.
        break;
    }
    return TextString(prefix.c_str());
}
