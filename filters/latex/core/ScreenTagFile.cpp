// Finding the screen-tag file and its filter section.
#include "ScreenTagFile.h"

#include <string>
#include <string_view>
#include <vector>

#include "DirScan.h"
#include "FileSpec.h"
#include "FileUtil.h"
#include "FilterInfo.h"

namespace {

constexpr int kSectionBufferSize = 4096;

TextString Slashes(const TextString& text)
{
    TextString out = text;
    out.Replace("\\", "/");
    return out;
}

// A slot's text. The reader keeps the terminating zero of a text in the
// slot's length (the class name, a package line), and an accumulated slot
// holds one such zero after each of its pieces: a zero ends a line here,
// and the zeros at the end are dropped. Kept in the name, a zero would cut
// every path built from it at the name.
TextString Slot(const FilterInfo& info, int index)
{
    const char* text = info.Text(index);
    if (text == nullptr || info.Value(index) <= 0) return {};
    std::string value(text, static_cast<std::size_t>(info.Value(index)));
    while (!value.empty() && value.back() == '\0') value.pop_back();
    for (char& c : value) {
        if (c == '\0') c = '\n';
    }
    return TextString(value.c_str());
}

TextString Join(const TextString& folder, const TextString& name)
{
    TextString path = folder;
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '/') path += "/";
    path += name;
    return path;
}

// The path with ".cst" in place of the extension of its last name.
TextString WithExtension(const TextString& path, const TextString& extension)
{
    const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    const int dot = path.ReverseFind('.');
    TextString out = dot > slash ? path.Left(dot) : path;
    out += extension;
    return out;
}

bool IsAbsoluteName(const TextString& name)
{
    const FileSpec spec(name);
    return !spec.IsEmpty() && !spec.IsRelative();
}

}  // namespace

TagFileLocator::TagFileLocator(const TextString& styleFolder, const TextString& secondFolder, const TextString& documentPath)
    : extension_(".cst"), styleFolder_(Slashes(styleFolder)), secondFolder_(Slashes(secondFolder)), documentPath_(Slashes(documentPath))
{}

bool TagFileLocator::Candidate(const TextString& path, TextString& result) const
{
    if (path.IsEmpty()) return false;
    const TextString candidate = WithExtension(path, extension_);
    if (!FileExists(FileSpec(candidate)) || IsDirectory(FileSpec(candidate))) return false;
    result = candidate;
    return true;
}

bool TagFileLocator::FindTagFile(FilterInfo& info, TextString& result) const
{
    const TextString& s = styleFolder_;
    const TextString special = Join(s, "[Special]");
    TextString style = Slot(info, kSlotStyleName);
    style.Trim();
    TextString tagName = Slashes(Slot(info, kSlotTagFileName));
    tagName.Trim();
    TextString found;
    bool ok = false;

    // 1. The style and the tag file named in the head.
    if (!style.IsEmpty() && !tagName.IsEmpty()) {
        ok = Candidate(IsAbsoluteName(tagName) ? tagName : Join(Join(s, style), tagName), found);
    }
    // 2. The tag file alone: the special folder, then beside the document.
    if (!ok && !tagName.IsEmpty()) {
        ok = Candidate(IsAbsoluteName(tagName) ? tagName : Join(special, tagName), found);
        if (!ok) {
            const int slash = documentPath_.ReverseFind('/');
            const TextString folder = slash >= 0 ? documentPath_.Left(slash + 1) : TextString();
            ok = Candidate(Join(folder, tagName), found);
        }
    }
    // 3. The third field of slot 25.
    if (!ok && !style.IsEmpty()) {
        const TextString fields = Slot(info, kSlotStyleFields);
        const int first = fields.Find(',');
        const int second = first >= 0 ? fields.Find(',', first + 1) : -1;
        if (second >= 0) {
            TextString third = fields.Mid(second + 1);
            const int end = third.Find(',');
            if (end >= 0) third = third.Left(end);
            third.Trim();
            third = Slashes(third);
            if (!third.IsEmpty()) { ok = Candidate(Join(Join(s, style), third), found) || Candidate(Join(special, third), found); }
        }
    }
    // 4. The packages, last brace group first, last name first.
    if (!ok) {
        const TextString packages = Slot(info, kSlotPackages);
        std::vector<TextString> groups;
        for (int i = 0; i < packages.GetLength(); ++i) {
            if (packages[i] != '{') continue;
            const int close = packages.Find('}', i + 1);
            if (close < 0) break;
            groups.push_back(packages.MidCount(i + 1, close - i - 1));
            i = close;
        }
        for (auto group = groups.rbegin(); !ok && group != groups.rend(); ++group) {
            std::vector<TextString> names;
            TextString rest = *group;
            for (;;) {
                const int comma = rest.Find(',');
                TextString name = comma >= 0 ? rest.Left(comma) : rest;
                name.Trim();
                if (!name.IsEmpty()) names.push_back(name);
                if (comma < 0) break;
                rest = rest.Mid(comma + 1);
            }
            for (auto name = names.rbegin(); !ok && name != names.rend(); ++name) { ok = Candidate(Join(special, *name), found); }
        }
    }
    // 5. The style's own file, then any tag file of the style.
    if (!ok && !style.IsEmpty()) {
        const TextString folder = Join(s, style);
        ok = Candidate(Join(folder, style), found);
        if (!ok) {
            DirScan scan;
            TextString name;
            for (bool more = scan.FindFirst(Join(folder, "*.cst"), name); more && !ok; more = scan.FindNext(name)) {
                if (!scan.IsDirectoryEntry()) ok = Candidate(Join(folder, name), found);
            }
        }
    }
    // 6. The editor's own tag file.
    if (!ok) ok = Candidate(Join(s, "lumenwrite"), found);

    if (!ok) {
        info.SetText(kSlotTagFilePath, nullptr, 0);
        return false;
    }
    info.SetText(kSlotTagFilePath, found.c_str(), found.GetLength());
    result = found;
    return true;
}

std::unique_ptr<TextFile> TagFileLocator::OpenFilterSection(FilterInfo& info) const
{
    if (styleFolder_.IsEmpty()) return nullptr;
    TextString path;
    if (!FindTagFile(info, path)) return nullptr;
    auto file = std::make_unique<TextFile>(FileSpec(path), TextFile::kModeRead, kSectionBufferSize);
    if (!file->IsOpen()) return nullptr;
    TextString line;
    while (file->ReadLine(line) == TextFile::kOk) {
        if (line.view().starts_with("[FILTER]")) return file;
    }
    return nullptr;  // no section: the file closes with its object
}

std::unique_ptr<TextFile> OpenScreenTagFilterSection(FilterInfo& info, const TextString& styleFolder, const TextString& documentPath)
{
    const TagFileLocator locator(styleFolder, TextString(), documentPath);
    return locator.OpenFilterSection(info);
}
