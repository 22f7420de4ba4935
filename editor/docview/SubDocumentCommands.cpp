// Sub-documents and the bibliography button. A parent document pulls a
// sub-document in through a button whose TeX text is its "\input" line (or
// "\QEXCLUDE" to leave it out); the sub-document's file starts with a
// parent line that says where its parent and the top document of the chain
// lie, so that it can be typeset in their context.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "AppAlerts.h"
#include "DocumentProperties.h"
#include "LatexParent.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "StringIds.h"
#include "SubDocumentFiles.h"
#include "TextConvert.h"
#include "ViewCommands.h"
#include "ViewDialogs.h"
#include "ViewFiles.h"
#include "AlertIds.h"

namespace {

constexpr char kParentMarker[] = "%WYRDATA{LaTeXparent=";
constexpr char kOldParentMarker[] = "\\LaTeXparent{";

std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string FolderPart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string NamePart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int Depth(const std::string& folder)
{
    int depth = 0;
    for (char c : WithSlash(folder))
        if (c == '/') ++depth;
    return depth;
}

// The folder n levels above folder (n < 0: none above).
std::string Ancestor(std::string folder, int levels)
{
    folder = WithSlash(folder);
    for (int i = 0; i < levels; ++i) {
        folder.pop_back();
        const std::size_t slash = folder.rfind('/');
        if (slash == std::string::npos) return "/";
        folder.erase(slash + 1);
    }
    return folder;
}

}  // namespace

std::string SubDocumentSpec::Path() const
{
    std::string path = WithSlash(folder) + name;
    std::string extension = GetResText(stringid::kDocumentExtension).c_str();
    if (extension.empty()) extension = ".tex";
    if ((path.size() < extension.size() || path.compare(path.size() - extension.size(), extension.size(), extension) != 0))
        path += extension;
    return path;
}

std::string SubDocumentSpec::TopFolder() const
{
    const std::string parentFolder = WithSlash(FolderPart(parentPath));
    std::string text;
    bool formA = false;
    if (ReadLatexParentLine(FileSpec(TextString(parentPath.c_str())), text, formA) && formA) {
        const int up = TextToInt(text.substr(0, text.find(',')).c_str());
        if (up > 0) return Ancestor(parentFolder, up);
    }
    return parentFolder;
}

std::string SubDocumentSpec::InputName() const
{
    // The path relative to the top folder, "../" for each folder above it.
    const std::string top = TopFolder();
    const std::string path = Path();
    std::size_t common = 0;
    for (std::size_t i = 0; i < top.size() && i < path.size() && top[i] == path[i]; ++i)
        if (top[i] == '/') common = i + 1;
    std::string relative;
    for (std::size_t i = common; i < top.size(); ++i)
        if (top[i] == '/') relative += "../";
    return relative + path.substr(common);
}

std::string SubDocumentSpec::ParentLine() const
{
    const int d1 = Depth(TopFolder());
    const int d2 = Depth(FolderPart(parentPath));
    const int d3 = Depth(FolderPart(Path()));
    return std::string(kParentMarker) + std::to_string(d3 - d1) + "," + std::to_string(d3 - d2) + "," + NamePart(parentPath) + "}";
}

bool ReplaceParentLine(const std::string& file, const std::string& line)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return true;
    // Read-only as the file's attribute says (the owner may not write it),
    // whoever runs the program.
    struct stat info {};
    if (stat(file.c_str(), &info) != 0 || (info.st_mode & S_IWUSR) == 0) return false;
    // A free temporary name: the extension replaced by ".000" ... ".999".
    const std::size_t dot = file.rfind('.');
    const std::string stem = dot == std::string::npos || dot < file.rfind('/') ? file : file.substr(0, dot);
    std::string temporary;
    for (int n = 0; n <= 999; ++n) {
        char extension[8];
        std::snprintf(extension, sizeof extension, ".%03d", n);
        temporary = stem + extension;
        if (access(temporary.c_str(), F_OK) != 0) break;
    }
    std::ostringstream out;
    std::string current;
    bool replaced = false;
    std::vector<std::string> lines;
    while (std::getline(in, current)) {
        if (!current.empty() && current.back() == '\r') current.pop_back();
        lines.push_back(current);
    }
    in.close();
    for (const std::string& text : lines) {
        if (!replaced && (text.find("%WYRDATA{LaTeXparent") != std::string::npos || text.find(kOldParentMarker) != std::string::npos)) {
            out << line << "\r\n";
            replaced = true;
            continue;
        }
        out << text << "\r\n";
    }
    std::string written = out.str();
    // A file without a parent line keeps all its lines after the new one.
    if (!replaced) written = line + "\r\n" + written;
    return viewfiles::WriteWhole(file, temporary, written);
}

void LumenwriteView::EditSubDocument(EngineRequest* invoking)
{
    // The dialog chooses among the files of the document's folders, in a
    // library above this one; it hands its answer to PlaceSubDocument.
    OpenViewDialogFor(*this, viewcmd::kSubDocument, invoking);
}

SubDocumentSpec LumenwriteView::SubDocumentToEdit(const EngineRequest* invoking)
{
    SubDocumentSpec spec;
    spec.parentPath = document_.GetPathName().c_str();
    spec.folder = FolderPart(spec.parentPath);
    TextString text;
    if (!invoking) return spec;
    if (invoking->GetTextString(3, text)) spec.exclude = std::string(text.c_str()).find("\\QEXCLUDE") != std::string::npos;
    if (invoking->GetTextString(8, text) && !text.IsEmpty()) {
        const std::string path = text.c_str();
        std::string name = NamePart(path);
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos) name.erase(dot);
        if (!name.empty()) spec.name = name;
        if (!FolderPart(path).empty()) spec.folder = FolderPart(path);
    }
    return spec;
}

void LumenwriteView::PlaceSubDocument(const SubDocumentSpec& spec, bool update, bool editing)
{
    if (spec.name.empty()) return;
    const std::string path = spec.Path();
    const std::string line = spec.ParentLine();
    if (access(path.c_str(), F_OK) != 0) {
        // A new sub-document holds its parent line alone.
        std::ofstream created(path, std::ios::binary);
        created << line;
    } else if (update && !ReplaceParentLine(path, line)) {
        ShowAlert(AlertInfo, alertid::kSubDocumentReadOnly, path.c_str());
        return;
    }
    EngineRequest request(editing ? 14 : 11, document_.CommandTarget());
    request.SetPair(0, IdPair(12, 1));
    request.SetInteger(1, 14);
    request.SetTextString(2, TextString((spec.caption + " " + spec.name).c_str()));
    request.SetTextString(3, TextString(((spec.exclude ? "\\QEXCLUDE{" : "\\input{") + spec.InputName() + "}").c_str()));
    ExecuteRequest(request);
}

void LumenwriteView::EditBibliography(EngineRequest* invoking)
{
    // The style and databases are chosen from the BibTeX folders, in a
    // dialog made above this library.
    OpenViewDialogFor(*this, viewcmd::kBibliography, invoking);
}
